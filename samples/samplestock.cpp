// Creates products in the database "business" of the working directory; starts and stops the
// engine itself instead of defining a root object.
// Usage: samplestock [product count]
#include <cstdlib>
#include <iostream>

#include "business.h"

int main(int argc, char **argv)
{
    int count = argc > 1 ? std::atoi(argv[1]) : 1;
    oTessel::init();
    try {
        d_Database database;
        d_Transaction transaction;
        database.open("business");
        transaction.begin();
        for (int i = 0; i < count; ++i) {
            Product *product = new (&database, "Product") Product;
            product->name = "PC Completo serie A";
            product->price = d_ULong(i + 1400000);
        }
        transaction.commit();
    } catch (const d_Error &error) {
        std::cout << "Database error: " << error.what() << std::endl;
    } catch (...) {
        std::cout << "Generic error" << std::endl;
    }
    oTessel::deinit();
    return 0;
}
