// An application of a schema whose names have digits: it stores two Item2 objects, or, in a later
// process, runs each predicate of its command line through its class's extent.
// Usage: stock_program fill <database> | stock_program select <database> <predicate>...
#include <cstring>
#include <iostream>

#include "stock.h"

oTessel tesselApplication;

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    try {
        d_Database database;
        database.open(argv[2]);
        d_Transaction transaction;
        transaction.begin();
        if (std::strcmp(argv[1], "fill") == 0) {
            const struct {
                d_Long size2;
                d_ULong code;
                d_Long balance;
            } items[] = {{7, 3000000000u, -1294967296}, {8, 5, 5}};
            for (const auto &each : items) {
                Item2 *item = new (&database, "Item2") Item2;
                item->size2 = each.size2;
                item->code = each.code;
                item->balance = each.balance;
            }
        } else {
            // The count, the first match's size2, then every match's size2.
            d_Extent<Item2> items(&database);
            for (int i = 3; i < argc; ++i) {
                std::cout << argv[i] << ": ";
                try {
                    unsigned long count = items.count(argv[i]);
                    d_Ref<Item2> first = items.select_element(argv[i]);
                    std::cout << count << " first " << (first.is_null() ? 0 : first->size2) << " all";
                    d_Iterator<d_Ref<Item2>> walk = items.select(argv[i]);
                    d_Ref<Item2> each;
                    while (walk.next(each))
                        std::cout << " " << each->size2;
                } catch (const d_Error &error) {
                    std::cout << "d_Error " << error.get_kind() << " " << error.what();
                }
                std::cout << "\n";
            }
        }
        transaction.commit();
    } catch (const d_Error &error) {
        std::cout << "d_Error " << error.get_kind() << " " << error.what() << "\n";
        return 1;
    }
    return 0;
}
