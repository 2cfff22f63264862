// An application of a schema whose members are named like d_Object's own fields: it stores books
// and shelves that refer to each other, or, in a later process, selects them by each of those
// members, follows their references, changes one, deletes one and counts them again.
// Usage: names_program fill|check|count <database>
#include <iostream>

#include "names.h"

#include "ProgramMain.h"

oTessel tesselApplication;

namespace {

Shelf *newShelf(d_Database &database, const char *description, d_Long state, const char *image,
                d_ULong transaction)
{
    Shelf *shelf = new (&database, "Shelf") Shelf;
    shelf->description = description;
    shelf->state = state;
    shelf->image = image;
    shelf->transaction = transaction;
    return shelf;
}

Book *newBook(d_Database &database, const char *description, d_Long state, const char *image, d_Long transaction,
              d_Long oid, d_Boolean pinned, d_Short outTrans, Shelf *shelf)
{
    Book *book = new (&database, "Book") Book;
    book->description = description;
    book->state = state;
    book->image = image;
    book->transaction = transaction;
    book->oid = oid;
    book->pinned = pinned;
    book->outTrans = outTrans;
    book->shelf = shelf;
    return book;
}

// Every member of the book, and of its shelf through the book's reference.
void show(d_Ref<Book> &book)
{
    std::cout << book->description << " " << book->state << " " << book->image << " " << book->transaction << " "
              << book->oid << " " << int(book->pinned) << " " << book->outTrans << " on " << book->shelf->description
              << "\n";
}

void fill(d_Database &database, const std::vector<std::string> &)
{
    Shelf *fiction = newShelf(database, "fiction", 9, "oak", 70);
    Shelf *poetry = newShelf(database, "poetry", 6, "pine", 71);
    Book *dune = newBook(database, "Dune", 3, "dune.png", 41, 7, true, 2, fiction);
    // A state of the value that marks a deleted object in d_Object's own state.
    Book *emma = newBook(database, "Emma", 6, "emma.png", 42, 8, false, 5, poetry);
    newBook(database, "Gone", 4, "gone.png", 43, 9, false, 0, poetry);
    fiction->oid = dune;
    poetry->oid = emma;
    // Followed before the commit, through the reference's cached object.
    d_Ref<Book> kept(emma);
    std::cout << "before commit: ";
    show(kept);
}

void check(d_Database &database, const std::vector<std::string> &)
{
    d_Extent<Book> books(&database);
    for (const char *predicate :
         {"Book.description = 'Dune'", "Book.state = 6", "Book.image = 'emma.png'", "Book.transaction = 41",
          "Book.oid = 8", "Book.pinned", "Book.outTrans = 5", "Book->shelf->state = 9", "Book->shelf->oid->oid = 8"}) {
        d_Iterator<d_Ref<Book>> found = books.select(predicate);
        d_Ref<Book> book;
        while (found.next(book)) {
            std::cout << predicate << ": ";
            show(book);
        }
    }
    d_Extent<Shelf> shelves(&database);
    for (const char *predicate : {"Shelf.description = 'poetry'", "Shelf.state = 9", "Shelf.image = 'pine'",
                                  "Shelf.transaction = 70", "Shelf->oid->state = 6"}) {
        d_Ref<Shelf> shelf = shelves.select_element(predicate);
        std::cout << predicate << ": " << shelf->description << " " << shelf->state << " " << shelf->image << " "
                  << shelf->transaction << " holds ";
        show(shelf->oid);
    }
    d_Ref<Book> emma = books.select_element("Book.description = 'Emma'");
    emma->mark_modified();
    emma->state = 5;
    d_Ref<Book> gone = books.select_element("Book.description = 'Gone'");
    // Only a resolved reference deletes its object.
    gone.ptr();
    gone.delete_object();
}

// What the check's commit left.
void count(d_Database &database, const std::vector<std::string> &)
{
    d_Extent<Book> books(&database);
    std::cout << "after commit: " << books.count("Book.state = 5") << " of state 5, " << books.count("") << " books\n";
}

} // namespace

int main(int argc, char **argv)
{
    return programMain(argc, argv, {{"fill", fill}, {"check", check}, {"count", count}});
}
