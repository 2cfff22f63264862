// Lists one customer, or all of them.
// Usage: samplelist [customer code]
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "business.h"

// Builds a code predicate from the argument, or leaves it empty to match every customer, then
// walks the extent's selection in one transaction and prints each customer's fields.
oTessel tesselApplication;

int main(int argc, char **argv)
{
    char predicate[100] = "";
    // A non-numeric argument becomes code 0.
    if (argc > 1)
        std::snprintf(predicate, sizeof predicate, "Customer.code = %d", std::atoi(argv[1]));
    try {
        d_Database database;
        d_Transaction transaction;
        database.open("database/business");
        transaction.begin();
        d_Ref<Customer> customer;
        d_Iterator<d_Ref<Customer>> found;
        d_Extent<Customer> customers(&database, true);
        found = customers.select(predicate);
        // next fills customer until the selection is exhausted; each field starts with its own
        // line break, and none follows the last.
        while (found.next(customer)) {
            std::cout << "\nCode......: " << customer->code;
            std::cout << "\nName......: " << customer->name;
            std::cout << "\nSurname...: " << customer->surname;
            std::cout << "\nAge.......: " << customer->age;
            std::cout << "\nNotes.....: " << customer->notes;
        }
        transaction.commit();
    } catch (const d_Error &error) {
        std::cout << "Database error: " << error.what() << std::endl;
    } catch (...) {
        std::cout << "Generic error" << std::endl;
    }
    return 0;
}
