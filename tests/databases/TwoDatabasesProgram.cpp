// An application of the sample schema that holds several databases at once. A database is filled
// alone: customers coded from a first code on and named "c" and the code, an invoice numbered as
// the first code for the first customer with one product, and the names "first" and "invoice"
// bound to those two.
// Usage: two_databases fill <database> <first code> <customers>
//        two_databases alone <database>            what the database holds
//        two_databases change <database>           the change of `both`, made alone
//        two_databases both <database> <database>  both open, in that order: what each holds, the
//                                                  change made to each in one transaction, and
//                                                  what each holds afterwards
//        two_databases foreign <database> <database>  a reference to an object of the second
//                                                  stored in the first (in a member, as a
//                                                  list's first element, by a name), then mended
//        two_databases spellings <database> <path>...  the database opened again by each path, and
//                                                  used on by the last once the first is closed
// Status 2 for an unknown action or too few arguments.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ProgramMain.h"
#include "business.h"

oTessel tesselApplication;

namespace {

typedef std::vector<std::string> Paths;

void fill(const Paths &arguments)
{
    d_Database database;
    database.open(arguments[0].c_str());
    d_ULong from = std::stoul(arguments[1]);
    d_ULong count = std::stoul(arguments[2]);
    d_Transaction transaction;
    transaction.begin();
    d_Ref<Customer> first;
    for (d_ULong code = from; code < from + count; ++code) {
        d_Ref<Customer> customer = new (&database, "Customer") Customer;
        customer->code = code;
        customer->name = ("c" + std::to_string(code)).c_str();
        if (code == from)
            first = customer;
    }
    d_Ref<Invoice> invoice = new (&database, "Invoice") Invoice;
    invoice->number = from;
    invoice->ownCustomer = first;
    d_Ref<Product> product = new (&database, "Product") Product;
    product->name = ("p" + std::to_string(from)).c_str();
    product->price = from;
    invoice->products.insert_element(product);
    database.set_object_name(first, "first");
    database.set_object_name(invoice, "invoice");
    transaction.commit();
}

// The object bound to the name, or a null reference when none is.
d_Ref_Any named(d_Database &database, const char *name)
{
    try {
        return database.lookup_object(name);
    } catch (const d_Error &error) {
        if (error.get_kind() != 1005)
            throw;
        return d_Ref_Any();
    }
}

// "<label>: customers <code>(<name>) ..., count <n>; first <code>; invoice <number> for <code>
// with <product> ...; added <price>", the last only when a product is named so.
void report(const std::string &label, d_Database &database)
{
    d_Transaction transaction;
    transaction.begin();
    d_Extent<Customer> customers(&database);
    d_Iterator<d_Ref<Customer>> found = customers.select("");
    std::cout << label << ": customers";
    d_Ref<Customer> customer;
    while (found.next(customer))
        std::cout << " " << customer->code << "(" << customer->name << ")";
    std::cout << ", count " << customers.count("Customer.code >= 0");
    std::cout << "; first " << d_Ref<Customer>(named(database, "first"))->code;
    d_Ref<Invoice> invoice(named(database, "invoice"));
    std::cout << "; invoice " << invoice->number << " for " << invoice->ownCustomer->code << " with";
    d_Iterator<d_Ref<Product>> products = invoice->products.create_iterator();
    d_Ref<Product> product;
    while (products.next(product))
        std::cout << " " << product->name;
    d_Ref<Product> added(named(database, "added"));
    if (!added.is_null())
        std::cout << "; added " << added->price;
    std::cout << "\n";
    transaction.commit();
}

// Through the invoice's reference, its customer's name changes; a product is added to the
// invoice's list and named "added".
void change(d_Database &database)
{
    d_Ref<Invoice> invoice(database.lookup_object("invoice"));
    d_Ref<Customer> customer = invoice->ownCustomer;
    customer->mark_modified();
    customer->name = (std::string(customer->name.c_str()) + " changed").c_str();
    d_Ref<Product> added = new (&database, "Product") Product;
    added->name = "added";
    added->price = invoice->number + 1;
    invoice->mark_modified();
    invoice->products.insert_element(added);
    database.set_object_name(added, "added");
}

void alone(const Paths &arguments)
{
    d_Database database;
    database.open(arguments[0].c_str());
    report(arguments[0], database);
}

void changeAlone(const Paths &arguments)
{
    d_Database database;
    database.open(arguments[0].c_str());
    d_Transaction transaction;
    transaction.begin();
    change(database);
    transaction.commit();
}

void both(const Paths &arguments)
{
    d_Database first, second;
    first.open(arguments[0].c_str());
    second.open(arguments[1].c_str());
    report(arguments[0], first);
    report(arguments[1], second);
    d_Transaction transaction;
    transaction.begin();
    change(first);
    change(second);
    transaction.commit();
    report(arguments[0], first);
    report(arguments[1], second);
}

// Each way of storing the second database's customer or product in the first: the commit's answer,
// and the commit's again once the program has mended what it refused; then the first's invoices.
void foreign(const Paths &arguments)
{
    d_Database first, second;
    first.open(arguments[0].c_str());
    second.open(arguments[1].c_str());
    d_Transaction transaction;
    transaction.begin();
    d_Ref<Invoice> invoice = new (&first, "Invoice") Invoice;
    invoice->number = 7;
    invoice->ownCustomer = d_Ref<Customer>(second.lookup_object("first"));
    commitStep("member", transaction);
    invoice->ownCustomer = d_Ref<Customer>(first.lookup_object("first"));
    commitStep("member mended", transaction);

    transaction.begin();
    invoice = new (&first, "Invoice") Invoice;
    invoice->number = 8;
    d_Ref<Invoice> strangers(second.lookup_object("invoice"));
    invoice->products.insert_element(*strangers->products.create_iterator());
    commitStep("element", transaction);
    invoice->products.create_iterator().remove_element();
    commitStep("element mended", transaction);

    transaction.begin();
    step("name", [&] { first.set_object_name(d_Ref<Customer>(second.lookup_object("first")), "stranger"); });
    commitStep("name refused", transaction);

    transaction.begin();
    d_Extent<Invoice> extent(&first);
    d_Iterator<d_Ref<Invoice>> invoices = extent.select("");
    std::cout << "invoices";
    while (invoices.next(invoice)) {
        std::cout << " " << invoice->number << " for ";
        if (invoice->ownCustomer.is_null())
            std::cout << "nobody";
        else
            std::cout << invoice->ownCustomer->code;
        d_Iterator<d_Ref<Product>> products = invoice->products.create_iterator();
        int count = 0;
        for (d_Ref<Product> product; products.next(product);)
            ++count;
        std::cout << " with " << count << " products;";
    }
    std::cout << " stranger " << (named(first, "stranger").is_null() ? "unbound" : "bound") << "\n";
    transaction.commit();
}

// The database is held by the handle that opens it and by one attached by the last path; each path
// then attaches it in a handle of its own, which ends at once. Once the first handle is closed, the
// last one goes on with the database: a new invoice with a product in a new block.
void spellings(const Paths &arguments)
{
    d_Database first, last;
    first.open(arguments[0].c_str());
    last.open(arguments.back().c_str());
    for (size_t i = 1; i < arguments.size(); ++i)
        step(arguments[i], [&] {
            std::unique_ptr<d_Database> again(new d_Database);
            again->open(arguments[i].c_str());
            d_Transaction transaction;
            transaction.begin();
            std::cout << arguments[i] << ": " << again->getName() << ", customers "
                      << d_Extent<Customer>(again.get()).count("") << "\n";
            transaction.commit();
        });
    first.close();
    d_Transaction transaction;
    transaction.begin();
    d_Ref<Invoice> invoice = new (&last, "Invoice") Invoice;
    invoice->number = 9;
    d_Ref<Product> product = new (&last, "Product") Product;
    product->name = "p9";
    invoice->products.insert_element(product);
    transaction.commit();
    transaction.begin();
    invoice = d_Extent<Invoice>(&last).select_element("Invoice.number = 9");
    std::cout << "invoice " << invoice->number << " with " << (*invoice->products.create_iterator())->name << "\n";
    transaction.commit();
}

} // namespace

int main(int argc, char **argv)
{
    const struct {
        const char *name;
        size_t arguments;
        void (*action)(const Paths &);
    } actions[] = {{"fill", 3, fill},    {"alone", 1, alone},     {"change", 1, changeAlone},
                   {"both", 2, both},    {"foreign", 2, foreign}, {"spellings", 1, spellings}};
    Paths arguments(argv + (argc > 1 ? 2 : argc), argv + argc);
    for (const auto &action : actions)
        if (argc > 1 && std::string(argv[1]) == action.name && arguments.size() >= action.arguments) {
            step("program", [&] { action.action(arguments); });
            return 0;
        }
    return 2;
}
