// An application of the sample business schema that has a backup restored over its database while
// it holds it open: it fills the database, or opens it, queries it, keeps a reference to a
// customer, copies the files of a backup onto the database's files in place (as cp and rsync
// --inplace do), loads the customer and queries it again, printing what each query found or the
// error that ended it.
// Usage: restore_program fill <database> <customers> [<notes of each>]
//        restore_program restore <database> <backup directory>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "business.h"

#include "ProgramMain.h"

oTessel tesselApplication;

namespace {

// More customers, coded on from those there, with the notes given.
void fill(d_Database &database, int count, const char *notes)
{
    d_Transaction transaction;
    transaction.begin();
    d_ULong first = d_Extent<Customer>(&database).cardinality();
    for (d_ULong code = first; code < first + d_ULong(count); ++code) {
        Customer *customer = new (&database, "Customer") Customer;
        customer->code = code;
        customer->notes = notes;
    }
    transaction.commit();
}

// Every file of the backup written over the database's file of the same name: the same files,
// with the backup's bytes.
void copyOnto(const std::string &backup, const std::string &database)
{
    std::filesystem::path directory = std::filesystem::path(database).parent_path();
    for (const auto &entry : std::filesystem::directory_iterator(backup)) {
        std::ifstream from(entry.path(), std::ios::binary);
        std::ofstream onto(directory / entry.path().filename(), std::ios::binary | std::ios::trunc);
        onto << from.rdbuf();
    }
}

// A reference to the customer coded 2, not loaded, kept beyond its transaction.
d_Ref<Customer> keep(d_Database &database)
{
    d_Transaction transaction;
    transaction.begin();
    d_Ref<Customer> kept = d_Extent<Customer>(&database).select_element("Customer.code = 2");
    transaction.commit();
    return kept;
}

// The queries, each way into the stored records, in a transaction of their own whose first read,
// when a reference is given, loads the customer it names.
void query(d_Database &database, const d_Ref<Customer> *kept)
{
    d_Transaction transaction;
    transaction.begin();
    if (kept)
        step("kept", [&] {
            d_ULong code = (*kept)->code;
            std::cout << "kept " << code << "\n";
        });
    d_Extent<Customer> customers(&database);
    step("count", [&] {
        uint32_t count = customers.count("");
        std::cout << "count " << count << "\n";
    });
    step("select", [&] {
        d_Iterator<d_Ref<Customer>> found = customers.select("Customer.code < 2");
        std::cout << "select";
        d_Ref<Customer> customer;
        while (found.next(customer))
            std::cout << " " << customer->code;
        std::cout << "\n";
    });
    step("first", [&] {
        d_Ref<Customer> first = customers.select_element("Customer.code = 1");
        std::cout << "first " << first->code << "\n";
    });
    transaction.commit();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    try {
        d_Database database;
        database.open(argv[2]);
        if (std::string(argv[1]) == "fill") {
            fill(database, std::stoi(argv[3]), argc > 4 ? argv[4] : "");
            return 0;
        }
        query(database, nullptr);
        d_Ref<Customer> kept = keep(database);
        copyOnto(argv[3], argv[2]);
        query(database, &kept);
    } catch (const d_Error &error) {
        std::cout << "d_Error " << error.get_kind() << " " << error.what() << "\n";
        return 1;
    }
    return 0;
}
