// An application of the sample business schema, built once per variant of it (as in the samples,
// and with a member of Customer added, removed or of another type): it fills a database or reads
// it back, printing what each step read or the error that ended it.
// Usage: schema_probe_<variant> fill|read <database>
#include <iostream>

#include SCHEMA_HEADER

#include "ProgramMain.h"

oTessel tesselApplication;

namespace {

void fill(d_Database &database, const std::vector<std::string> &)
{
    step("person", [&] {
        Person *person = new (&database, "Person") Person;
        person->name = "Ada";
        person->age = 36;
    });
    step("customer", [&] {
        Customer *customer = new (&database, "Customer") Customer;
        customer->name = "Mira";
        customer->surname = "Holt";
        customer->age = 32;
    });
}

void read(d_Database &database, const std::vector<std::string> &)
{
    step("person", [&] {
        d_Extent<Person> people(&database);
        // Loaded before anything of its line is printed.
        Person *person = people.select_element("").operator->();
        std::cout << "person " << person->name << " " << person->age << "\n";
    });
    step("customer", [&] {
        d_Extent<Customer> customers(&database);
        Customer *customer = customers.select_element("").operator->();
        std::cout << "customer " << customer->name << " " << customer->surname << " " << customer->age << "\n";
    });
}

} // namespace

int main(int argc, char **argv)
{
    return programMain(argc, argv, {{"fill", fill}, {"read", read}});
}
