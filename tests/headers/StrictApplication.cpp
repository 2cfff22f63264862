// An application's translation unit that uses the public interface broadly, so that every header
// and every template it instantiates is compiled under the warnings applications turn on. The
// road schema's headers hold every literal type, methods with parameters and inverses; the names
// schema's members are named like the engine's fields of every object.
#include <iostream>

#include "business.h"
#include "names.h"
#include "road.h"
// The public headers that tessdb.h does not bring in.
#include "oDataSeg.h"
#include "oFile.h"
#include "oParameters.h"
#include "oQuery.h"
#include "oRefSeg.h"
#include "oSQLQuery.h"
#include "oSchema.h"
#include "oSchemaManager.h"
#include "oSegment.h"
#include "oStorage.h"

oTessel tesselApplication;

namespace {

// Reads through references it may not change, as the standard binding lets it.
d_ULong totalPrice(const d_Ref<Invoice> &invoice)
{
    d_ULong total = 0;
    d_Iterator<d_Ref<Product>> products = (*invoice).products.create_iterator();
    d_Ref<Product> product;
    while (products.next(product)) {
        const d_Ref<Product> &seen = product;
        total += seen->price + (seen.ptr() ? 0 : 1);
    }
    return invoice->number > 0 ? total : 0;
}

void bill(d_Database &database, d_Extent<Customer> &customers)
{
    d_Ref<Invoice> invoice = new (&database, "Invoice") Invoice;
    invoice->number = 1;
    invoice->ownCustomer = customers.select_element("Customer.code = 0 - 5 OR Customer.age < 18");
    d_Ref<Product> product = new (&database, "Product") Product;
    product->name = "pen";
    product->price = 3;
    invoice->products.insert_element(product);
    invoice.ptr()->mark_modified();
    database.set_object_name(invoice, "first");
    d_Ref<Invoice> named(database.lookup_object("first"));
    database.rename_object("first", "second");
    std::cout << totalPrice(named) << (named.is_null() ? "" : " billed") << std::endl;
}

void walk(d_Extent<Customer> &customers)
{
    d_Iterator<d_Ref<Customer>> found = customers.select("Customer.name = 'Mira' AND Customer.code > 0");
    for (; found.not_done(); found.advance()) {
        d_Ref<Customer> customer = *found;
        d_String line = customer->name + " " + customer->surname;
        line += '!';
        std::cout << line << " " << customer->age << " " << customer->code << std::endl;
    }
    std::cout << customers.count("") << " of " << customers.cardinality() << std::endl;
}

void catalogue(d_Database &database)
{
    d_Ref<d_Dictionary<d_String, d_Ref_Any>> names = database.names;
    d_Dictionary<d_String, d_Ref<Product>> products;
    d_Ref<Product> product = new (&database, "Product") Product;
    products.bind("pen", product);
    if (products.contains_key("pen"))
        products.lookup("pen").delete_object();
    products.unbind("pen");
    d_Varray<d_Ref<Product>> empty;
    d_Iterator<d_Ref<Product>> none = empty.create_iterator();
    if (none.not_done())
        none.remove_element();
    empty.remove_all();
    std::cout << (names.is_null() ? 0 : 1) << std::endl;
}

void assemble(d_Database &database)
{
    d_Ref<Kit> kit = new (&database, "Kit") Kit;
    kit->notes.insert_element(d_String("boxed"));
    kit->stamp = kit->ul + 1;
    kit->owner->kits.insert_element(kit);
    std::cout << kit->code << std::endl;
}

void shelve(d_Database &database)
{
    d_Ref<Book> book = new (&database, "Book") Book;
    book->state = 6;
    book->oid = 1;
    d_Ref<Shelf> shelf = new (&database, "Shelf") Shelf;
    shelf->oid = book;
    book->shelf = shelf;
    std::cout << shelf->oid->description << std::endl;
    book.delete_object();
}

} // namespace

int main(int argc, char **argv)
{
    oTessel::setCacheSize(1024);
    try {
        d_Database database;
        database.open(argc > 1 ? argv[1] : "database/business");
        d_Transaction transaction;
        transaction.begin();
        d_Extent<Customer> customers(&database, true);
        bill(database, customers);
        walk(customers);
        catalogue(database);
        assemble(database);
        shelve(database);
        transaction.commit();
    } catch (const d_Error &error) {
        std::cout << error.get_kind() << ": " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
