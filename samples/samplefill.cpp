// Creates customers with codes from 0.
// Usage: samplefill [customer count]
#include <cstdlib>
#include <iostream>

#include "business.h"

// Makes the requested number of Customer objects in one transaction, all with the same name, notes
// and age, and commits them together; errors are printed and the exit status is 0 either way.
oTessel tesselApplication;

int main(int argc, char **argv)
{
    // A non-numeric or negative argument makes no customers.
    int count = argc > 1 ? std::atoi(argv[1]) : 1;
    try {
        d_Database database;
        d_Transaction transaction;
        database.open("database/business");
        transaction.begin();
        d_Ref<Customer> customer;
        for (int i = 0; i < count; ++i) {
            customer = new (&database, "Customer") Customer;
            customer->code = d_ULong(i);
            customer->name = "Mira";
            customer->surname = "Holt";
            customer->notes = "This is a test";
            customer->age = 32;
        }
        transaction.commit();
    } catch (const d_Error &error) {
        std::cout << "Database error: " << error.what() << std::endl;
    } catch (...) {
        std::cout << "Generic error" << std::endl;
    }
    return 0;
}
