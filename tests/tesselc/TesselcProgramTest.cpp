/*
 * Runs the built tesselc as a separate process, each test in a fresh temporary directory, and
 * checks its exact output, exit status and the files it leaves. The tests cover usage and help,
 * missing sources, syntax errors, and every schema or database name the compiler refuses before
 * writing anything. For names it accepts, a child process opens the new database and stores and
 * queries an object. Others check the generated headers, and that each header's schema key equals
 * the key the engine computes for the stored class.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "OdlTestSupport.h"
#include "TempDir.h"
#include "tessdb.h"

namespace {

// The banner that begins the output of every run in these tests.
const char cBanner[] = "Tessel ODBMS ODL Compiler v. 1.0.5b\n";

// Runs the built compiler in a fresh directory that may hold a source file.
class TesselcProgram : public ::testing::Test {
protected:
    TempDir dir;

    void writeSource(const std::string &name, const std::string &text)
    {
        std::ofstream(dir.file(name), std::ios::binary) << text;
    }
    ChildRun tesselc(const std::vector<std::string> &arguments)
    {
        return runProgram(TESSELC_PATH, arguments, dir.path());
    }
    // Entry names, sorted so the comparison does not depend on directory order.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(TesselcProgram, TooFewArgumentsShowTheUsage)
{
    // No arguments, or a source without a database name, print the usage and exit with status 1.
    for (const std::vector<std::string> &arguments : {std::vector<std::string>{}, {"shop.odl"}}) {
        ChildRun run = tesselc(arguments);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.output, std::string(cBanner) + "Format: tesselc <odl file> <database name>\n");
    }
}

TEST_F(TesselcProgram, HelpShowsTheUsageAndSucceeds)
{
    // "-h" or "--help" as the first argument prints the usage and exits with 0 whatever follows.
    // No file is created.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--help", "shop"}, {"-h", "shop.odl", "shop"}}) {
        ChildRun run = tesselc(arguments);
        EXPECT_EQ(run.exitStatus, 0) << arguments[0];
        EXPECT_EQ(run.output, std::string(cBanner) + "Format: tesselc <odl file> <database name>\n");
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(TesselcProgram, MissingSourceIsReported)
{
    ChildRun run = tesselc({"missing.odl", "shop"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, std::string(cBanner) + "ERROR: Source file missing.odl not found.\n");
    EXPECT_TRUE(entries().empty());

    // A directory with the source's name is reported the same way as a missing file.
    std::filesystem::create_directory(dir.file("folder.odl"));
    run = tesselc({"folder.odl", "shop"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, std::string(cBanner) + "ERROR: Source file folder.odl not found.\n");
}

TEST_F(TesselcProgram, SyntaxErrorEndsTheRunBeforeAnyHeader)
{
    writeSource("bad.odl", "class A {};\nclass B { attribute long x };\n");
    ChildRun run = tesselc({"bad.odl", "shop"});
    EXPECT_EQ(run.exitStatus, 1);
    // The error is on the second line. The trailing blank in the context is the final line feed
    // shown as a blank. No header or database exists afterwards.
    EXPECT_EQ(run.output, std::string(cBanner) +
                              "\nODL: Parsing input file...\n\n"
                              "   { attribute long x }; \n"
                              "  --------------------^\n"
                              "  ERROR: Line 2 = Missing character ';'\n"
                              "\n"
                              "  1 error(s) found. Abort compilation.\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"bad.odl"});
}

TEST_F(TesselcProgram, EachSchemaThatCannotBeHonouredIsRefusedBeforeAnythingIsWritten)
{
    const struct {
        const char *source;
        const char *database;
        const char *line;
    } cases[] = {
        {"class Counter { attribute string name; attribute int hits; };", "data/shop",
         "Type int of member hits of class Counter not found."},
        {"class A { attribute void v; };", "data/shop", "Type void of member v of class A not found."},
        {"class A { attribute set<Item> items; }; class Item {};", "data/shop",
         "Type Item of member items of class A is a class: only a relationship can collect it."},
        {"class A { attribute set<Thing> things; };", "data/shop", "Type Thing of member things of class A not found."},
        {"class Person { attribute Address home; }; class Address {};", "data/shop",
         "Type Address of member home of class Person must be defined before Person."},
        {"class Order { relationship Customer buyer; };", "data/shop",
         "Class Customer of member buyer of class Order not found."},
        {"class Order { relationship list<Item> items; };", "data/shop",
         "Class Item of member items of class Order not found."},
        {"class Order { relationship long total; };", "data/shop",
         "Class long of member total of class Order not found."},
        {"class A {}; class B {}; class A {};", "data/shop", "Class A defined twice."},
        {"class A { attribute long x; long x(); };", "data/shop", "Member x of class A defined twice."},
        {"class A { attribute long x; }; class B extends A {}; class C extends B { relationship A x; };", "data/shop",
         "Member x of class C already defined in base class A."},
        {"class d_Object {};", "data/shop", "Class name d_Object is reserved."},
        {"class oArray {};", "data/shop", "Class name oArray is reserved."},
        {"class pClass {};", "data/shop", "Class name pClass is reserved."},
        // A class's table would be made of the files of the engine's own objects.
        {"class System { attribute long x; };", "data/shop", "Class name System is reserved."},
        {"class A {}; class SYSTEM {};", "data/shop", "Class name SYSTEM is reserved."},
        {"class A { attribute long x; };", "data/System", "Database name System is reserved."},
        // Names that Windows keeps for devices, whatever the suffix.
        {"class Nul {};", "data/shop", "Class name Nul is reserved."},
        {"class A { attribute long x; };", "data/com1", "Database name com1 is reserved."},
        {"class union {};", "data/shop", "Class name union is reserved."},
        {"class A { attribute string d_Ref; };", "data/shop", "Member name d_Ref of class A is reserved."},
        {"class A { attribute long mark_modified; };", "data/shop",
         "Member name mark_modified of class A is reserved."},
        {"class A { attribute long cSchemaKey; };", "data/shop", "Member name cSchemaKey of class A is reserved."},
        {"class A { attribute long delete; };", "data/shop", "Member name delete of class A is reserved."},
        {"class Item { attribute long Item; };", "data/shop", "Member name Item of class Item is reserved."},
        {"class B extends A {}; class A {};", "data/shop", "Base class A of class B not found."},
        // An inverse is a relationship of the target class that can hold an object of the class.
        {"class A { relationship B b inverse C::a; }; class B { relationship A a; };", "data/shop",
         "Class C of the inverse of member b of class A not found."},
        {"class A { relationship B b inverse A::b; }; class B { relationship A a; };", "data/shop",
         "Inverse A::b of member b of class A is not a member of class B."},
        {"class A { relationship set<B> bs inverse B::owner; }; class B { relationship A a; };", "data/shop",
         "Inverse B::owner of member bs of class A not found."},
        {"class A { relationship B b inverse B::a; }; class B { attribute long a; };", "data/shop",
         "Inverse B::a of member b of class A is not a relationship to class A."},
        {"class A { relationship B b inverse B::f; }; class B { relationship A a; A f(); };", "data/shop",
         "Inverse B::f of member b of class A is not a relationship to class A."},
        {"class A { relationship B b inverse B::c; }; class B { relationship C c; }; class C {};", "data/shop",
         "Inverse B::c of member b of class A is not a relationship to class A."},
        // Not every A is a D.
        {"class A { relationship set<B> bs inverse B::d; }; class D extends A {}; class B { relationship D d; };",
         "data/shop", "Inverse B::d of member bs of class A is not a relationship to class A."},
        {"class A {}; class D extends A { relationship B b; }; class B { relationship A a inverse D::b; };",
         "data/shop", "Inverse D::b of member a of class B is not a member of class A."},
        {"class A extends d_Varray {};", "data/shop", "Base class d_Varray of class A not found."},
        {"class A { attribute long x; };", "", "Database path <> has no database name."},
        {"class A { attribute long x; };", "data/", "Database path <data/> has no database name."},
    };
    // The data directory exists, so every refusal below comes from the schema or the name rather
    // than the path.
    std::filesystem::create_directory(dir.file("data"));
    for (const auto &c : cases) {
        writeSource("schema.odl", c.source);
        ChildRun run = tesselc({"schema.odl", c.database});
        EXPECT_EQ(run.exitStatus, 1) << c.source;
        // Parsing succeeds in each case, and the check that follows prints one error line and
        // exits with 1.
        EXPECT_EQ(run.output, std::string(cBanner) + "\nODL: Parsing input file...done\n  0 error(s) found.\n" +
                                  "ERROR: " + c.line + "\n");
        // Nothing is written: only the source and the empty data directory remain.
        EXPECT_EQ(entries(), (std::vector<std::string>{"data", "schema.odl"})) << c.source;
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("data"))) << c.source;
    }
}

// In a later process, opens the database, stores an object of the class with the member set to 7
// and counts the objects that a predicate on the member finds then; the error's text on failure.
std::string storeAndFind(const std::string &directory, const std::string &database, const std::string &cls,
                         const std::string &member)
{
    // Runs in a child, so the database and engine state of each case stay in their own process.
    // The result is whatever the child writes to std::cout.
    return runInChild([&] {
        try {
            // Opened by the path it was made with: a long name fits that path only.
            if (chdir(directory.c_str()) != 0)
                return;
            d_Database opened;
            opened.open(database.c_str());
            d_Transaction transaction;
            transaction.begin();
            oInterface *stored = opened.getDomain()->searchInterface(cls.c_str());
            oMember *value = stored ? stored->searchMember(member.c_str()) : nullptr;
            d_Object *block = opened.newObject(cls.c_str());
            // A class or member that was not found, a member that is not a long, or no new block
            // all print "no Class::member" instead of storing anything.
            if (!value || value->getType() != oMember::tLong || !block) {
                std::cout << "no " << cls << "::" << member;
                return;
            }
            // The block takes the class's members at their offsets.
            ::new (static_cast<void *>(block)) d_Object;
            const d_Long seven = 7;
            // Writes the long 7 at the member's offset inside the block.
            std::memcpy(reinterpret_cast<char *>(block) + value->mOffset, &seven, sizeof seven);
            // The first transaction is committed so the second one can count the stored object
            // with the predicate "Class.member = 7".
            transaction.commit();
            transaction.begin();
            std::cout << oSQLLanguage::countObjects(&opened, stored->getId(), (cls + "." + member + " = 7").c_str());
            transaction.commit();
        } catch (const d_Error &error) {
            // An engine error prints its text instead of a count.
            std::cout << error.what();
        }
    }).output;
}

// Each name sits close to a refused one: another letter case, an added suffix or underscore, or
// the longest stem allowed. Each must compile into a database in which one stored object can be
// found.
TEST_F(TesselcProgram, EveryNameItAcceptsMakesADatabaseThatOpens)
{
    // Names as long as a file's stem may be: the directory and the name have 251 characters.
    const std::string longest(248, 'L');
    const struct {
        std::string source, database, cls, member;
    } cases[] = {
        {"class Systems { attribute long n; };", "shop", "Systems", "n"},
        {"class System_ { attribute long n; };", "shop", "System_", "n"},
        {"class d_object { attribute long n; };", "shop", "d_object", "n"},
        {"class TESSDB { attribute long tessdb_x; };", "shop", "TESSDB", "tessdb_x"},
        {"class Book { attribute long description; attribute long state; attribute long oid; };", "shop", "Book",
         "state"},
        {"class " + longest + " { attribute long n; };", "shop", longest, "n"},
        {"class Book { attribute long n; };", "system", "Book", "n"},
        {"class Book { attribute long n; };", "Systems", "Book", "n"},
        {"class Book { attribute long n; };", "d_Dictionary", "Book", "n"},
        {"class Book { attribute long n; };", "Book", "Book", "n"},
        {"class Book { attribute long n; };", "shop.v2", "Book", "n"},
        {"class Console { attribute long n; };", "COM10", "Console", "n"},
        {"class Book { attribute long n; };", longest, "Book", "n"},
    };
    int index = 0;
    for (const auto &c : cases) {
        // One database per directory, each named with two characters.
        std::string directory = {'d', char('a' + index++)};
        // 2 + 1 + 248 = 251, the length this test takes as the longest allowed for a database
        // path's directory and name.
        ASSERT_EQ(directory.size() + 1 + longest.size(), 251u);
        std::filesystem::create_directory(dir.file(directory));
        writeSource("schema.odl", c.source);
        ChildRun run = tesselc({"schema.odl", directory + "/" + c.database});
        EXPECT_EQ(run.exitStatus, 0) << c.source << " " << c.database << "\n" << run.output;
        // "1" means the object stored with the value 7 was found by the query.
        EXPECT_EQ(storeAndFind(dir.path(), directory + "/" + c.database, c.cls, c.member), "1")
            << c.source << " " << c.database;
    }
}

TEST_F(TesselcProgram, ValidSourceGivesTheHeaders)
{
    writeSource("shop.odl", "class Customer { relationship set<Order> orders inverse Order::buyer; };\n"
                            "class Order { relationship Customer buyer inverse Customer::orders; };");
    std::filesystem::create_directory(dir.file("data"));
    // The third argument is ignored. One header is generated per class in ODL order, then the
    // database header, and the catalogue is created in data.
    ChildRun run = tesselc({"shop.odl", "data/shop", "ignored"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, std::string(cBanner) +
                              "\nODL: Parsing input file...done\n"
                              "  0 error(s) found.\n"
                              "\nCPP: Composing output files...\n"
                              "  Generating header file <Customer.h>\n"
                              "  Generating header file <Order.h>\n"
                              "\n  Generating database header file <shop.h>\n");
    EXPECT_EQ(entries(), (std::vector<std::string>{"Customer.h", "Order.h", "data", "shop.h", "shop.odl"}));
    EXPECT_TRUE(std::filesystem::exists(dir.file("data/shop.rdd")));
    std::string database = readFile(dir.file("shop.h"));
    // The generated header uses CRLF line endings. It declares every class before including each
    // class's header.
    EXPECT_NE(database.find("class Customer;\r\nclass Order;\r\n\r\n// INCLUSION OF ALL DATABASE CLASS HEADERS\r\n"
                            "#include \"Customer.h\"\r\n#include \"Order.h\"\r\n"),
              std::string::npos);
    // A relationship to one object becomes a d_Ref member.
    EXPECT_NE(readFile(dir.file("Order.h")).find("\td_Ref<Customer>\t\tbuyer;\r\n"), std::string::npos);
}

// A program is refused a class whose key differs from the stored class's, so the key that tesselc
// writes into a header must be the one the engine works out from the class it stores, for every
// kind of member, at every level of bases and through embedded classes.
TEST_F(TesselcProgram, EveryGeneratedKeyIsTheKeyOfTheStoredClass)
{
    // The schema covers every kind of attribute, collections, relationships to one and to many, a
    // method, an embedded class and three levels of bases.
    writeSource("keys.odl",
                "class Address { attribute string street; attribute unsigned short zip; };\n"
                "class Person { attribute string name; attribute Address home; attribute list<string> notes;\n"
                "  relationship Person partner; relationship set<Person> friends; };\n"
                "class Customer extends Person { attribute short s; attribute long l; attribute unsigned long u;\n"
                "  attribute float f; attribute double d; attribute boolean b; attribute octet o; attribute char c;\n"
                "  attribute date day; attribute time hour; attribute timestamp stamp; attribute interval span;\n"
                "  attribute bag<long> amounts; relationship Order last inverse Order::buyer;"
                " long total(in long x); };\n"
                "class Vip extends Customer { attribute Address office; };\n"
                "class Order { relationship Customer buyer inverse Customer::last; };\n");
    std::filesystem::create_directory(dir.file("data"));
    ASSERT_EQ(tesselc({"keys.odl", "data/keys"}).exitStatus, 0);
    d_Database database;
    // Opening the database lets oInterfaceManager find its stored classes under the database name
    // "keys".
    database.open(dir.file("data/keys").c_str());
    for (const char *name : {"Address", "Person", "Customer", "Vip", "Order"}) {
        std::string header = readFile(dir.file(std::string(name) + ".h"));
        std::string::size_type key = header.find("TESSDB_SCHEMA_KEY(0x");
        ASSERT_NE(key, std::string::npos) << name;
        oInterface *stored = oInterfaceManager::searchInterface("keys", name);
        ASSERT_NE(stored, nullptr) << name;
        // key + 20 skips "TESSDB_SCHEMA_KEY(0x". The next 16 hex digits are read as the 64-bit key
        // and compared with the stored class's membersKey().
        EXPECT_EQ(std::stoull(header.substr(key + 20, 16), nullptr, 16), stored->membersKey()) << name;
    }
    database.close();
}

} // namespace
