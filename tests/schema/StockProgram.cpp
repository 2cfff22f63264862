// An application of a schema whose names have digits: it stores two Item2 objects, or, in a later
// process, runs each predicate of its command line through its class's extent.
// Usage: stock_program fill <database> | stock_program select <database> <predicate>...
#include <iostream>
#include <string>

#include "stock.h"

#include "ProgramMain.h"

oTessel tesselApplication;

namespace {

void fill(d_Database &database, const std::vector<std::string> &)
{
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
}

// For each predicate the count, the first match's size2, then every match's size2.
void selectEach(d_Database &database, const std::vector<std::string> &predicates)
{
    d_Extent<Item2> items(&database);
    for (const std::string &predicate : predicates)
        step(predicate, [&] {
            unsigned long count = items.count(predicate.c_str());
            d_Ref<Item2> first = items.select_element(predicate.c_str());
            std::string line = predicate + ": " + std::to_string(count) + " first " +
                               std::to_string(first.is_null() ? 0 : first->size2) + " all";
            d_Iterator<d_Ref<Item2>> walk = items.select(predicate.c_str());
            d_Ref<Item2> each;
            while (walk.next(each))
                line += " " + std::to_string(each->size2);
            std::cout << line << "\n";
        });
}

} // namespace

int main(int argc, char **argv)
{
    return programMain(argc, argv, {{"fill", fill}, {"select", selectEach}});
}
