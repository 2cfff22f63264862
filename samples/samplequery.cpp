// Prints the invoices of one customer with their products' prices.
// Usage: samplequery [customer code]
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "business.h"

// Selects the invoices whose ownCustomer reference has the given code, following the reference
// inside the predicate, and prints each invoice's number, its customer's code and every product's
// price, all in one transaction.
oTessel tesselApplication;

int main(int argc, char **argv)
{
    // Without an argument, or with a non-numeric one, customer 0 is asked for.
    int code = argc > 1 ? std::atoi(argv[1]) : 0;
    try {
        d_Database database;
        d_Transaction transaction;
        database.open("database/business");
        transaction.begin();
        d_Extent<Invoice> invoices(&database, true);
        char predicate[100];
        std::snprintf(predicate, sizeof predicate, "Invoice->ownCustomer->code = %d", code);
        d_Iterator<d_Ref<Invoice>> found = invoices.select(predicate);
        d_Ref<Invoice> invoice;
        while (found.next(invoice)) {
            std::cout << std::endl << std::endl << "INVOICE:" << std::endl << "Number....: " << invoice->number;
            std::cout << std::endl << std::endl << "CUSTOMER:" << std::endl
                      << "Code......: " << invoice->ownCustomer->code;
            std::cout << std::endl << std::endl << "PRODUCT:";
            // Each invoice gets a fresh iterator over its own products.
            d_Iterator<d_Ref<Product>> products = invoice->products.create_iterator();
            d_Ref<Product> product;
            while (products.next(product))
                std::cout << std::endl << "\tPrice...: " << product->price;
        }
        // Ends the last price line, since every printed item begins with its own line break.
        std::cout << std::endl;
        transaction.commit();
    } catch (const d_Error &error) {
        std::cout << "d_Error " << error.what() << std::endl;
    } catch (...) {
        std::cout << "ERRORE" << std::endl;
    }
    return 0;
}
