// An application of the shelf schema, built once per version of it: the original, and versions
// whose classes keep their sizes while their members change (a member in padding, a second
// boolean, two members swapped, one renamed, one retyped). It fills a database or reads it back,
// printing what each class's step did or the error that ended it. The original also sets and
// prints every member, and keeps an application class derived from Book that adds no members.
// Usage: shelf_probe_<version> fill|read|links <database>; the original also
// fill-links|fill-derived|read-derived|mistyped
#include <iostream>

#include SCHEMA_HEADER

#include "ProgramMain.h"

oTessel tesselApplication;

namespace {

#ifdef SHELF_ORIGINAL
class ShelfBook : public Book {
public:
    bool d_afterNew() override { return year > 0; }
};

void set(Place &place)
{
    place.room = 3;
    place.shelf = 12;
}
void set(Item &item)
{
    item.title = "Dune";
    item.price = 9.5;
    item.lent = true;
    set(item.place);
}
void set(Book &book)
{
    set(static_cast<Item &>(book));
    book.inked = true;
    book.year = 1965;
}
void set(Note &note)
{
    note.text = "return by Friday";
}

void print(const Place &place)
{
    std::cout << " " << place.room << " " << place.shelf;
}
void print(const Item &item)
{
    std::cout << " " << item.title << " " << item.price << " " << item.lent;
    print(item.place);
}
void print(const Book &book)
{
    print(static_cast<const Item &>(book));
    std::cout << " " << book.inked << " " << book.year;
}
void print(const Note &note)
{
    std::cout << " " << note.text;
}
#else
template <class T> void set(T &) {}
template <class T> void print(const T &)
{
    std::cout << " ok";
}
#endif

// The object's line: the step's name, then what print shows of it.
template <class T> void show(const char *name, const T &object)
{
    std::cout << name;
    print(object);
    std::cout << "\n";
}

template <class T> void fillOne(d_Database &database, const char *name, const char *className)
{
    step(name, [&] { set(*new (&database, className) T); });
}

template <class T> void readOne(d_Database &database, const char *name)
{
    step(name, [&] {
        d_Extent<T> extent(&database);
        show(name, *extent.select_element("").operator->());
    });
}

void fill(d_Database &database, const std::vector<std::string> &)
{
    fillOne<Place>(database, "place", "Place");
    fillOne<Item>(database, "item", "Item");
    fillOne<Book>(database, "book", "Book");
    fillOne<Note>(database, "note", "Note");
}

void read(d_Database &database, const std::vector<std::string> &)
{
    readOne<Place>(database, "place");
    readOne<Item>(database, "item");
    readOne<Book>(database, "book");
    readOne<Note>(database, "note");
}

// Book as a collection's element and as a named object.
void links(d_Database &database, const std::vector<std::string> &)
{
    step("listed", [&] {
        d_Extent<Case> cases(&database);
        d_Iterator<d_Ref<Book>> books = cases.select_element("").operator->()->books.create_iterator();
        show("listed", *(*books).operator->());
    });
    step("named", [&] { show("named", *d_Ref<Book>(database.lookup_object("favourite")).operator->()); });
}

#ifdef SHELF_ORIGINAL
void fillLinks(d_Database &database, const std::vector<std::string> &)
{
    step("links", [&] {
        d_Extent<Book> books(&database);
        d_Ref<Book> book = books.select_element("");
        (new (&database, "Case") Case)->books.insert_element(book);
        database.set_object_name(book, "favourite");
    });
}

// The derived class: filled apart from the others, found by its year.
void fillDerived(d_Database &database, const std::vector<std::string> &)
{
    step("derived", [&] {
        ShelfBook *book = new (&database, "Book") ShelfBook;
        set(*book);
        book->year = 1999;
    });
}

void readDerived(d_Database &database, const std::vector<std::string> &)
{
    step("derived", [&] {
        d_Extent<Book> books(&database);
        d_Ref<ShelfBook> book(d_Ref_Any(books.select_element("Book.year = 1999")));
        show("derived", *book.operator->());
    });
}

// The book of fill-links taken for an object of another class: by its name, as a query result and
// as a collection's element.
void mistyped(d_Database &database, const std::vector<std::string> &)
{
    step("named", [&] { show("named", *d_Ref<Note>(database.lookup_object("favourite")).operator->()); });
    step("found", [&] {
        d_Extent<Book> books(&database);
        show("found", *d_Ref<Item>(d_Ref_Any(books.select_element(""))).operator->());
    });
    step("listed", [&] {
        d_Extent<Case> cases(&database);
        d_Iterator<d_Ref<Book>> books = cases.select_element("").operator->()->books.create_iterator();
        show("listed", *d_Ref<Place>(d_Ref_Any(*books)).operator->());
    });
    step("made", [&] { d_Ref<Note> made = new (&database, "Book") Note; });
}
#endif

} // namespace

int main(int argc, char **argv)
{
    return programMain(argc, argv,
                       {{"fill", fill},
                        {"read", read},
                        {"links", links},
#ifdef SHELF_ORIGINAL
                        {"fill-links", fillLinks},
                        {"fill-derived", fillDerived},
                        {"read-derived", readDerived},
                        {"mistyped", mistyped},
#endif
                       });
}
