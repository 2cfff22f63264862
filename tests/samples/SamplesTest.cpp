/*
 * Runs the compiled sample programs as child processes in a fresh temporary directory, whose
 * business database the schema compiler makes in SetUp, and compares what they print with the
 * expected text. Samples::run expects exit status 0, so every error message expected here comes
 * from a program that still ends successfully. Some tests open the database in this process
 * between two runs, inside oTessel::init and deinit, to delete or read objects by oid. Further
 * tests check why a database is refused and whether the engine's offsets and sizes match the
 * compiled business classes.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "ChildProcess.h"
#include "TempDir.h"
#include "business.h"

namespace {

// A fresh working directory holding the sample database, made by the schema compiler.
class Samples : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The samples open database/business relative to their working directory, as the
        // missing-database messages below show, so the compiler writes the database there.
        std::filesystem::create_directory(dir.file("database"));
        ASSERT_EQ(runProgram(TESSELC_PATH, {BUSINESS_ODL, "database/business"}, dir.path()).exitStatus, 0);
    }

    std::string run(const std::string &sample, const std::vector<std::string> &arguments = {})
    {
        // The output is returned even on a nonzero status, so the failed status expectation and
        // the output comparison both report.
        ChildRun result = runProgram(std::string(SAMPLES_DIR) + "/" + sample, arguments, dir.path());
        EXPECT_EQ(result.exitStatus, 0) << sample;
        return result.output;
    }

    // The block samplelist prints for one customer. Every filled customer has the same person data
    // and only the code differs, so customer(1) begins "\nCode......: 1".
    static std::string customer(int code)
    {
        return "\nCode......: " + std::to_string(code) +
               "\nName......: Mira\nSurname...: Holt\nAge.......: 32\nNotes.....: This is a test";
    }

    // The invoice numbered n belongs to customer n and has one tab-indented price line per
    // product. invoice(0, {}) ends at the PRODUCT heading.
    static std::string invoice(int number, std::vector<int> prices)
    {
        std::string text = "\n\nINVOICE:\nNumber....: " + std::to_string(number) + "\n\nCUSTOMER:\nCode......: " +
                           std::to_string(number) + "\n\nPRODUCT:";
        for (int price : prices)
            text += "\n\tPrice...: " + std::to_string(price);
        return text;
    }

    TempDir dir;
};

// Filling 3 makes codes 0, 1 and 2. An argument selects one code, and a code with no customer
// prints nothing.
TEST_F(Samples, FilledCustomersAreListedAllOrOne)
{
    EXPECT_EQ(run("samplelist"), "");
    EXPECT_EQ(run("samplefill", {"3"}), "");
    EXPECT_EQ(run("samplelist"), customer(0) + customer(1) + customer(2));
    EXPECT_EQ(run("samplelist", {"1"}), customer(1));
    EXPECT_EQ(run("samplelist", {"7"}), "");
}

// With no arguments, fill and bill make a single customer and one invoice without products. A
// query argument that is not a number finds the same invoice 0.
TEST_F(Samples, BillingWithDefaultsMakesOneInvoiceWithoutProducts)
{
    run("samplefill");
    EXPECT_EQ(run("samplebill"), "");
    EXPECT_EQ(run("samplequery"), invoice(0, {}) + "\n");
    EXPECT_EQ(run("samplequery", {"not a number"}), invoice(0, {}) + "\n");
    EXPECT_EQ(run("samplescan"), "");
}

// Both queried invoices hold the two products priced 1400000 and 1400001. A number with no invoice
// prints only the trailing newline.
TEST_F(Samples, BilledProductsCarryTheirPrices)
{
    run("samplefill", {"3"});
    EXPECT_EQ(run("samplebill", {"3", "2"}), "");
    EXPECT_EQ(run("samplequery", {"1"}), invoice(1, {1400000, 1400001}) + "\n");
    EXPECT_EQ(run("samplequery", {"2"}), invoice(2, {1400000, 1400001}) + "\n");
    EXPECT_EQ(run("samplequery", {"5"}), "\n");
    EXPECT_EQ(run("samplescan"), "");
}

// With 2 customers, billing 5 stops at customer 2, and not even invoices 0 and 1 remain.
TEST_F(Samples, AMissingCustomerDiscardsTheWholeRun)
{
    run("samplefill", {"2"});
    EXPECT_EQ(run("samplebill", {"5"}), "\nCustomer 2 not found!\n");
    EXPECT_EQ(run("samplequery", {"0"}), "\n");
    EXPECT_EQ(run("samplequery", {"1"}), "\n");
}

TEST_F(Samples, TallyCountsSlotsOrMatches)
{
    run("samplefill", {"3"});
    EXPECT_EQ(run("sampletally"), "Total objects in <Customer> class are: 3\n");
    // The database is opened and closed within this scope, and deinit follows, before the next
    // run. A database held open by another process is refused, as
    // AProgramRefusedItsDatabaseSaysWhy shows.
    oTessel::init();
    {
        d_Database database;
        database.open(dir.file("database/business").c_str());
        d_Transaction transaction;
        transaction.begin();
        d_Ref<Customer> doomed;
        // Class id 101 is Customer's, as EngineOffsetsEqualTheCompiledClasses asserts. The
        // reference is loaded with ptr() before delete_object.
        doomed.setOid(1, 0, 101, 1);
        doomed.ptr();
        doomed.delete_object();
        transaction.commit();
    }
    oTessel::deinit();
    // After the deletion, the tally with no predicate still says 3 while a predicate counts only
    // the 2 objects that match, which is the slots-or-matches split the test name states.
    EXPECT_EQ(run("sampletally"), "Total objects in <Customer> class are: 3\n");
    EXPECT_EQ(run("sampletally", {"Customer.code < 100"}), "Total objects in <Customer> class are: 2\n");
    // The prefix is printed before the bad predicate fails, and the program still exits 0.
    EXPECT_EQ(run("sampletally", {"Customer.code = 1 %"}),
              "Total objects in <Customer> class are: Database error: Syntax error in query predicate. "
              "Unknow symbol <%>.\n");
}

TEST_F(Samples, StockGoesToTheDatabaseOfTheWorkingDirectory)
{
    // samplestock opens business in its working directory, not database/business, so a second
    // database is compiled there.
    ASSERT_EQ(runProgram(TESSELC_PATH, {BUSINESS_ODL, "business"}, dir.path()).exitStatus, 0);
    EXPECT_EQ(run("samplestock", {"2"}), "");
    oTessel::init();
    {
        d_Database database;
        database.open(dir.file("business").c_str());
        d_Transaction transaction;
        transaction.begin();
        // The two products are expected in slots 0 and 1 of class 103, each priced 1400000 plus
        // its slot.
        for (uint32_t slot = 0; slot < 2; ++slot) {
            d_Ref<Product> product;
            product.setOid(1, 0, 103, slot);
            EXPECT_STREQ(product->name.c_str(), "PC Completo serie A");
            EXPECT_EQ(product->price, 1400000 + slot);
        }
        // An empty predicate counts every object of class 103, here 2.
        EXPECT_EQ(oSQLLanguage::countObjects(&database, 103, ""), 2u);
        transaction.commit();
    }
    oTessel::deinit();
}

TEST_F(Samples, EveryProgramReportsAMissingDatabaseAndEndsWithZero)
{
    // Without the directory every open fails. The prefix differs by program, d_Error or Database
    // error, but each program exits 0 as run expects.
    std::filesystem::remove_all(dir.file("database"));
    const std::string cannot = "Cannot open the database <database/business>: no such database\n";
    const struct {
        const char *sample;
        std::string output;
    } cases[] = {
        {"samplequery", "d_Error " + cannot},        {"samplescan", "d_Error " + cannot},
        {"samplebill", "d_Error " + cannot},         {"sampletally", "Database error: " + cannot},
        {"samplelist", "Database error: " + cannot}, {"samplefill", "Database error: " + cannot},
        {"samplestock", "Database error: Cannot open the database <business>: no such database\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(c.sample), c.output) << c.sample;
}

// A process of its own that holds the database open, as another program would, until it is let
// go; its byte says whether it opened it.
std::unique_ptr<ReadyChild> holderOf(const std::string &path)
{
    // The child writes 1 only after open succeeded, so a ready byte of 1 means the database is
    // being held.
    return std::make_unique<ReadyChild>([&](int ready) {
        oTessel::init();
        char opened = 0;
        try {
            // Held until the child ends.
            (new d_Database)->open(path.c_str());
            opened = 1;
        } catch (const d_Error &) {
        }
        // The byte goes to the ready descriptor. If that write fails, the child ends with status 1
        // instead.
        if (write(ready, &opened, 1) != 1)
            _exit(1);
    });
}

// The cases run in order and depend on each other: the holder is released before the catalogue is
// overwritten, the permission case needs that file to exist, and the last case removes everything.
TEST_F(Samples, AProgramRefusedItsDatabaseSaysWhy)
{
    const std::string catalogue = dir.file("database/business.rdd");
    std::unique_ptr<ReadyChild> holder;
    const struct {
        const char *what;
        std::function<void()> arrange;
        bool unprivileged;
        std::string reason;
    } cases[] = {
        {"held by another process",
         [&] {
             holder = holderOf(dir.file("database/business"));
             ASSERT_EQ(holder->readyByte(), 1);
         },
         false, "the database is open in another program"},
        {"a catalogue of garbage",
         [&] {
             // The holder is reset first, so this case faces only the bad catalogue.
             holder.reset();
             std::ofstream(catalogue, std::ios::binary | std::ios::trunc) << "no catalogue";
         },
         false, "not a database"},
        {"a catalogue the user may not read",
         [&] { std::filesystem::permissions(catalogue, std::filesystem::perms::none); }, true, "Permission denied"},
        {"missing", [&] { std::filesystem::remove_all(dir.file("database")); }, false, "no such database"},
    };
    bool switched = true;
    for (const auto &c : cases) {
        c.arrange();
        // Only the permission case runs unprivileged, because a privileged user could still read a
        // file with no permissions.
        ChildRun listed = (c.unprivileged ? runProgramUnprivileged : runProgram)(
            std::string(SAMPLES_DIR) + "/samplelist", {}, dir.path());
        // When the child could not change user, that case is skipped. The other cases are still
        // checked, and the test then ends as skipped.
        if (listed.exitStatus == cCannotSwitch) {
            switched = false;
            continue;
        }
        EXPECT_EQ(listed.exitStatus, 0) << c.what;
        EXPECT_EQ(listed.output, "Database error: Cannot open the database <database/business>: " + c.reason + "\n")
            << c.what;
    }
    if (!switched)
        GTEST_SKIP() << "this process cannot run a program as another user";
}

// Compares the engine's member offsets, rounded sizes and stream sizes for the business classes
// with the layout compiled into this binary. The stream sizes are fixed numbers, while the rounded
// sizes must equal sizeof.
TEST(SampleSchema, EngineOffsetsEqualTheCompiledClasses)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("database"));
    ASSERT_EQ(runProgram(TESSELC_PATH, {BUSINESS_ODL, "database/business"}, dir.path()).exitStatus, 0);
    oTessel::init();
    {
        d_Database database;
        database.open(dir.file("database/business").c_str());
        oDomain *domain = database.getDomain();
        const struct {
            const char *cls;
            const char *member;
            size_t compiled;
        } members[] = {
            {"Person", "name", offsetof(Person, name)},
            {"Person", "surname", offsetof(Person, surname)},
            {"Person", "age", offsetof(Person, age)},
            {"Customer", "code", offsetof(Customer, code)},
            {"Customer", "notes", offsetof(Customer, notes)},
            {"Customer", "name", offsetof(Customer, name)},
            {"Invoice", "number", offsetof(Invoice, number)},
            {"Invoice", "ownCustomer", offsetof(Invoice, ownCustomer)},
            {"Invoice", "products", offsetof(Invoice, products)},
            {"Product", "name", offsetof(Product, name)},
            {"Product", "price", offsetof(Product, price)},
        };
        for (const auto &m : members)
            EXPECT_EQ(oInterfaceManager::searchInterface(domain, m.cls)->searchMember(m.member)->mOffset, m.compiled)
                << m.cls << "::" << m.member;
        const struct {
            const char *cls;
            size_t compiled;
            uint32_t streamSize;
        } classes[] = {{"Person", sizeof(Person), 18},
                       {"Customer", sizeof(Customer), 30},
                       {"Invoice", sizeof(Invoice), 20},
                       {"Product", sizeof(Product), 12}};
        for (const auto &c : classes) {
            oInterface *cls = oInterfaceManager::searchInterface(domain, c.cls);
            EXPECT_EQ(cls->getRoundedSize(), c.compiled) << c.cls;
            EXPECT_EQ(cls->getStreamSize(), c.streamSize) << c.cls;
        }
        // Customer's class id 101 is the one TallyCountsSlotsOrMatches passes to setOid.
        EXPECT_EQ(oInterfaceManager::searchInterface(domain, "Customer")->getId(), 101);
    }
    oTessel::deinit();
}

} // namespace
