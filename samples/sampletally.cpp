// Counts the customers: every record slot of the class, or those that satisfy a predicate.
// Usage: sampletally [predicate]
#include <iostream>

#include "business.h"

oTessel tesselApplication;

int main(int argc, char **argv)
{
    try {
        d_Database database;
        d_Transaction transaction;
        database.open("database/business");
        transaction.begin();
        d_Extent<Customer> customers(&database, true);
        std::cout << "Total objects in <Customer> class are: ";
        unsigned long total = argc == 1 ? customers.cardinality() : customers.count(argv[1]);
        std::cout << total << std::endl;
        transaction.commit();
    } catch (const d_Error &error) {
        std::cout << "Database error: " << error.what() << std::endl;
    } catch (...) {
        std::cout << "Generic error" << std::endl;
    }
    return 0;
}
