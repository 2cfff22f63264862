// An application compiled against the headers that tesselc generated from road.odl: it fills a
// database with objects of every class, linked both ways, and reads them back in a later run.
#include <cstddef>
#include <cstring>
#include <iostream>
#include <string>

#include "road.h"

// Defined at namespace scope, so it is constructed before main opens the database and lasts for
// the whole run.
oTessel tesselApplication;

namespace {

// One expected placement: the class and member names to look up in the engine's schema, and the
// offset the compiler gave that member in the generated header.
struct MemberOffset {
    const char *cls;
    const char *member;
    size_t compiled;
};

// Stringizes both arguments, so one mention gives the lookup names and the offset; OFFSET(Part, s)
// becomes {"Part", "s", offsetof(Part, s)}.
#define OFFSET(C, M) {#C, #M, offsetof(C, M)}

// Every member of every generated class must sit where the engine reads and writes it.
const MemberOffset offsets[] = {
    OFFSET(Part, s),     OFFSET(Part, l),     OFFSET(Part, ul),       OFFSET(Part, us),       OFFSET(Part, f),
    OFFSET(Part, d),     OFFSET(Part, b),     OFFSET(Part, o),        OFFSET(Part, c),        OFFSET(Part, text),
    OFFSET(Part, when),  OFFSET(Part, at),    OFFSET(Part, stamp),    OFFSET(Part, span),     OFFSET(Part, notes),
    OFFSET(Part, parent), OFFSET(Part, children), OFFSET(Kit, owner), OFFSET(Kit, code),      OFFSET(Owner, name),
    OFFSET(Owner, kits),
};

// Counts the differences between the engine's schema for the open database and this binary's
// compiled layout, printing one line for each. main turns a nonzero count into exit status 1, so a
// misplaced member fails the run even when fill or check succeeded.
int layout(d_Database &database)
{
    int wrong = 0;
    for (const MemberOffset &entry : offsets) {
        oInterface *cls = oInterfaceManager::searchInterface(database.getDomain(), entry.cls);
        // A class the engine does not know gives a null member, which is reported as misplaced and
        // not dereferenced.
        oMember *member = cls ? cls->searchMember(entry.member) : nullptr;
        if (!member || member->mOffset != entry.compiled) {
            std::cout << "misplaced " << entry.cls << "::" << entry.member << "\n";
            ++wrong;
        }
    }
    // The whole object must agree too: the engine's rounded size has to equal sizeof, trailing
    // padding included.
    const struct {
        const char *cls;
        size_t compiled;
    } sizes[] = {{"Part", sizeof(Part)}, {"Kit", sizeof(Kit)}, {"Owner", sizeof(Owner)}};
    for (const auto &entry : sizes)
        if (oInterfaceManager::searchInterface(database.getDomain(), entry.cls)->getRoundedSize() != entry.compiled) {
            std::cout << "size of " << entry.cls << " differs\n";
            ++wrong;
        }
    return wrong;
}

// Creates every object inside one transaction, so the objects, their links and their names are
// stored together at commit.
void fill(d_Database &database)
{
    d_Transaction transaction;
    transaction.begin();
    // Placement new with the database and a class name makes the object a persistent instance of
    // that class.
    Part *root = new (&database, "Part") Part;
    root->s = -2;
    root->l = -70000;
    // 4000000000 is above 2147483647 and 65000 is above 32767, so a member stored as a signed type
    // would read back different.
    root->ul = 4000000000u;
    root->us = 65000;
    root->f = 1.5f;
    root->d = 2.25;
    root->b = true;
    root->o = 200;
    root->c = 'q';
    root->text = "root";
    root->when = "2026-12-17";
    root->at = "12:00";
    root->stamp = 1798000000u;
    root->span = "1h";
    root->notes.insert_element(d_String("first"));
    root->notes.insert_element(d_String("second"));
    // A reference from the root to itself; check reports it by comparing oids.
    root->parent = root;
    Part *child = new (&database, "Part") Part;
    child->text = "child";
    child->parent = root;
    root->children.insert_element(d_Ref<Part>(child));
    Owner *owner = new (&database, "Owner") Owner;
    owner->name = "Olga";
    // Each kit refers to its owner and to the root, and the owner's collection refers back to the
    // kit, so links are stored in both directions.
    for (d_Long code = 1; code <= 2; ++code) {
        Kit *kit = new (&database, "Kit") Kit;
        kit->text = "kit";
        kit->code = code;
        kit->owner = owner;
        kit->parent = root;
        owner->kits.insert_element(d_Ref<Kit>(kit));
    }
    // These names are check's only ways into the stored objects, so they must match its
    // lookup_object calls.
    database.set_object_name(d_Ref<Part>(root), "root");
    database.set_object_name(d_Ref<Owner>(owner), "owner");
    transaction.commit();
}

void check(d_Database &database)
{
    d_Transaction transaction;
    transaction.begin();
    d_Ref<Part> root(database.lookup_object("root"));
    // o is cast to int so that it prints as the number 200.
    std::cout << root->s << ' ' << root->l << ' ' << root->ul << ' ' << root->us << ' ' << root->f << ' ' << root->d
              << ' ' << root->b << ' ' << int(root->o) << ' ' << root->c << ' ' << root->text << ' ' << root->when
              << ' ' << root->at << ' ' << root->stamp << ' ' << root->span << "\n";
    d_Iterator<d_String> notes = root->notes.create_iterator();
    d_String note;
    while (notes.next(note))
        std::cout << "note " << note << "\n";
    // Compares oids instead of loaded objects, so true means it is the same stored object.
    std::cout << "root is its own parent: " << (root->parent.oid == root.oid) << "\n";
    d_Iterator<d_Ref<Part>> children = root->children.create_iterator();
    d_Ref<Part> child;
    while (children.next(child))
        std::cout << "child " << child->text << " of " << child->parent->text << "\n";
    d_Ref<Owner> owner(database.lookup_object("owner"));
    d_Iterator<d_Ref<Kit>> kits = owner->kits.create_iterator();
    d_Ref<Kit> kit;
    while (kits.next(kit))
        std::cout << "kit " << kit->code << " owned by " << kit->owner->name << " under " << kit->parent->text
                  << "\n";
    transaction.commit();
}

} // namespace

// Expects an action (fill or check) and a database path, and exits with 2 when either is missing.
// Any other action only opens the database and checks its layout.
int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    try {
        d_Database database;
        database.open(argv[2]);
        if (std::strcmp(argv[1], "fill") == 0)
            fill(database);
        else if (std::strcmp(argv[1], "check") == 0)
            check(database);
        // The layout is checked after either action, so exit status 0 needs both the action and
        // the layout to be right.
        return layout(database) == 0 ? 0 : 1;
    } catch (const d_Error &error) {
        // Engine errors go to stdout, where the caller reads the output, and end the program with
        // status 1.
        std::cout << "Database error: " << error.what() << "\n";
        return 1;
    }
}
