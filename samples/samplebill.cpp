// Creates invoices numbered from 0, each bound to the customer whose code is its number, each
// with the given number of products. A missing customer discards the whole run.
// Usage: samplebill [invoice count] [products per invoice]
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "business.h"

oTessel tesselApplication;

int main(int argc, char **argv)
{
    int invoiceCount = argc > 1 ? std::atoi(argv[1]) : 1;
    int productCount = argc > 2 ? std::atoi(argv[2]) : 0;
    try {
        d_Database database;
        d_Transaction transaction;
        database.open("database/business");
        transaction.begin();
        d_Extent<Customer> customers(&database, true);
        d_Ref<Invoice> invoice;
        d_Ref<Product> product;
        for (int i = 0; i < invoiceCount; ++i) {
            invoice = new (&database, "Invoice") Invoice;
            invoice->number = d_ULong(i);
            char predicate[100];
            std::snprintf(predicate, sizeof predicate, "Customer.code = %d", i);
            invoice->ownCustomer = customers.select_element(predicate);
            if (invoice->ownCustomer.is_null()) {
                std::cout << std::endl << "Customer " << i << " not found!" << std::endl;
                transaction.abort();
                break;
            }
            for (int j = 0; j < productCount; ++j) {
                product = new (&database, "Product") Product;
                product->name = "PC Completo serie A";
                product->price = d_ULong(j + 1400000);
                invoice->products.insert_element(product);
            }
        }
        transaction.commit();
    } catch (const d_Error &error) {
        std::cout << "d_Error " << error.what() << std::endl;
    } catch (...) {
        std::cout << "ERRORE" << std::endl;
    }
    return 0;
}
