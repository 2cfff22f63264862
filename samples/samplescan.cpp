// Walks every invoice, loading its customer and each of its products.
// Usage: samplescan
#include <iostream>

#include "business.h"

// Reads every invoice and resolves its references without printing anything, committing the
// read-only transaction once the walk ends; only a caught error produces output.
oTessel tesselApplication;

int main()
{
    try {
        d_Database database;
        d_Transaction transaction;
        database.open("database/business");
        transaction.begin();
        d_Extent<Invoice> invoices(&database, true);
        d_Iterator<d_Ref<Invoice>> all = invoices.select("");
        d_Ref<Invoice> invoice;
        while (all.next(invoice)) {
            // ptr() makes the customer load; its result is unused.
            invoice->ownCustomer.ptr();
            d_Iterator<d_Ref<Product>> products = invoice->products.create_iterator();
            d_Ref<Product> product;
            while (products.next(product))
                product.ptr();
        }
        transaction.commit();
    } catch (const d_Error &error) {
        std::cout << "d_Error " << error.what() << std::endl;
    } catch (...) {
        std::cout << "ERRORE" << std::endl;
    }
    return 0;
}
