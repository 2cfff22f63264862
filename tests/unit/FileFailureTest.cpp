// The file layer when the platform refuses: the seam fails the Nth file call of a scenario that
// creates a database, commits to it twice, closes it and opens it again, for every N the scenario
// reaches; full disks, made small on purpose; and a schema of more classes than the process has
// descriptors. Every refusal must be reported in its step's error, with nothing crashing, and the
// database must then open and read what was committed before it (or, when its creation failed,
// have left nothing behind).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include "ChildProcess.h"
#endif

#include "FileBytes.h"
#include "PlatformFiles.h"
#include "ShopSchema.h"
#include "StepOutcome.h"
#include "TempDir.h"
#include "oFileSystem.h"
#include "oStorage.h"

namespace {

// Lets every file call through to the platform but the one numbered failing (counting from 0),
// which answers failure, once, noting an input/output error as its reason. A refused close still
// closes, as the platform's does.
class FailingFiles : public oFileSystem {
public:
    explicit FailingFiles(long failing) : countdown(failing) {}

    bool reached() const { return countdown < 0; }

    bool open(const char *path, oFile::accesses access, bool create, oFile::Handle &handle) override
    {
        return !refuse() && real.open(path, access, create, handle);
    }
    bool close(oFile::Handle handle) override
    {
        bool closed = real.close(handle);
        return !refuse() && closed;
    }
    bool getSize(oFile::Handle handle, uint32_t &size) override { return !refuse() && real.getSize(handle, size); }
    bool setSize(oFile::Handle handle, uint32_t size) override { return !refuse() && real.setSize(handle, size); }
    char *map(oFile::Handle handle, oFile::accesses access, uint32_t length) override
    {
        return refuse() ? nullptr : real.map(handle, access, length);
    }
    bool unmap(char *address, uint32_t length) override { return !refuse() && real.unmap(address, length); }
    bool sync(char *address, uint32_t length) override { return !refuse() && real.sync(address, length); }
#ifndef _WIN32
    char *remap(char *address, uint32_t length, uint32_t newLength) override
    {
        return refuse() ? nullptr : real.remap(address, length, newLength);
    }
    bool lock(oFile::Handle handle) override { return !refuse() && real.lock(handle); }
    bool identify(oFile::Handle handle, oFile::Identity &identity) override
    {
        return !refuse() && real.identify(handle, identity);
    }
    bool describe(const char *path, oFile::Identity &identity, uint64_t &length) override
    {
        return !refuse() && real.describe(path, identity, length);
    }
#endif
    bool remove(const char *path) override { return !refuse() && real.remove(path); }
    bool list(const char *directory, std::vector<std::string> &names) override
    {
        return !refuse() && real.list(directory, names);
    }

private:
    bool refuse()
    {
        if (countdown-- != 0)
            return false;
        noteFailedCall(EIO);
        return true;
    }

    long countdown;
    oFileSystem &real = oFileSystem::platform();
};

const char *const cNote =
    "a note long enough that a few hundred of them grow the data file many times over its steps..";

// The item named "base", in a commit of its own.
void commitBase(d_Database &database)
{
    d_Transaction transaction;
    transaction.begin();
    Item *base = made(new (&database, "Item") Item);
    base->name = "base";
    base->price = 1;
    database.set_object_name(d_Ref<Item>(base), "base");
    transaction.commit();
}

// Items with long names, priced from first on, in the running transaction.
void addItems(d_Database &database, int count, d_Long first)
{
    for (int i = 0; i < count; ++i) {
        Item *item = made(new (&database, "Item") Item);
        item->name = cNote;
        item->price = first + i;
    }
}

// Items with long names in one commit, enough of them to grow the files.
void commitItems(d_Database &database, int count)
{
    d_Transaction transaction;
    transaction.begin();
    addItems(database, count, 100);
    transaction.commit();
}

// The price of the item named "base" and the number of items that read back whole.
struct Contents {
    long base = -1;
    int items = 0;
};

Contents readBack(d_Database &database)
{
    Contents contents;
    d_Transaction transaction;
    transaction.begin();
    d_Ref<Item> base(database.lookup_object("base"));
    contents.base = base->price;
    d_Extent<Item> items(&database);
    d_Iterator<d_Ref<Item>> walk = items.select("");
    d_Ref<Item> item;
    while (walk.next(item))
        if (item->price >= 100 && std::string(item->name.c_str()) == cNote)
            ++contents.items;
    transaction.commit();
    return contents;
}

// Starts the engine afresh, as a later process would, opens the database at the path and runs the
// body on it; answers how that ended.
long openAfresh(const std::string &path, const std::function<void(d_Database &)> &body)
{
    long kind;
    oTessel::init();
    {
        d_Database database;
        kind = run([&] {
            database.open(path.c_str());
            body(database);
        });
    }
    oTessel::deinit();
    return kind;
}

class FileFailure : public ::testing::Test {
protected:
    void SetUp() override { preferMemoryBackedTemp(); }
};

TEST_F(FileFailure, EveryRefusedFileCallIsReportedAndTheCommittedDatabaseStillReads)
{
    const int fill = 250;
    long n = 0;
    for (;; ++n) {
        TempDir temp;
        std::string path = temp.file("shop");
        FailingFiles files(n);
        long created, first = cDone, second = cDone, reopened;
        std::string refusal;
        {
            FilesInUse failing(files);
            oTessel::init();
            registerShop("shop");
            {
                d_Database database;
                d_Project project;
                created = run([&] {
                    try {
                        database.create(project, path.c_str(), 4096, 4096, 4096, 4096);
                    } catch (const d_Error &error) {
                        refusal = error.what();
                        throw;
                    }
                });
                if (created == cDone)
                    first = run([&] { commitBase(database); });
                if (created == cDone && first == cDone)
                    second = run([&] { commitItems(database, fill); });
            }
            oTessel::deinit();
            reopened = openAfresh(path, [](d_Database &database) { readBack(database); });
        }
        EXPECT_TRUE((std::set<long>{cDone, 3102}).count(created)) << "refusal " << n << ": " << created;
        if (created == 3102) {
            EXPECT_EQ(refusal, "Cannot create the database <" + path + ">: " + std::strerror(EIO)) << "refusal " << n;
        }
        // A commit that cannot write raises 3600; a table that cannot grow gives no object.
        EXPECT_TRUE((std::set<long>{cDone, 3600, cNoObject}).count(first)) << "refusal " << n << ": " << first;
        EXPECT_TRUE((std::set<long>{cDone, 3600, cNoObject}).count(second)) << "refusal " << n << ": " << second;
        // A name the failed first commit did not bind is not found (1005).
        EXPECT_TRUE((std::set<long>{cDone, 3100, 1005}).count(reopened)) << "refusal " << n << ": " << reopened;

        Contents contents;
        long after = openAfresh(path, [&](d_Database &database) {
            if (first == cDone)
                contents = readBack(database);
        });
        if (created != cDone) {
            EXPECT_EQ(after, 3100) << "refusal " << n;
            EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "refusal " << n;
        } else {
            EXPECT_EQ(after, cDone) << "refusal " << n;
            if (first == cDone) {
                EXPECT_EQ(contents.base, 1) << "refusal " << n;
            }
            if (second == cDone) {
                EXPECT_EQ(contents.items, fill) << "refusal " << n;
            }
        }
        if (!files.reached())
            break;
    }
    // Every call of the scenario, some hundreds, was refused once.
    EXPECT_GT(n, 200);
}

// The work of one transaction over items priced from 100 on: 300 new ones priced from 2000 on,
// listed first so that they are written first; then those below 250 rewritten with a longer
// name, and those from 450 on deleted (more than a ghost file's first 4096 bytes hold).
void workOnItems(d_Database &database)
{
    addItems(database, 300, 2000);
    d_Extent<Item> items(&database);
    d_Iterator<d_Ref<Item>> walk = items.select("Item.price >= 100 AND Item.price < 2000");
    d_Ref<Item> item;
    while (walk.next(item)) {
        if (item->price < 250) {
            item->mark_modified();
            item->name = (std::string(cNote) + cNote).c_str();
        } else if (item->price >= 450) {
            item.delete_object();
        }
    }
}

// Whether the database holds each item the work leaves exactly once, each with its name, and
// nothing else.
bool holdsTheWorkOnce(const std::string &path)
{
    std::map<d_Long, std::string> expected{{1, "base"}};
    for (d_Long price = 100; price < 450; ++price)
        expected[price] = price < 250 ? std::string(cNote) + cNote : cNote;
    for (d_Long price = 2000; price < 2300; ++price)
        expected[price] = cNote;
    std::map<d_Long, std::string> found;
    bool once = false;
    long read = openAfresh(path, [&](d_Database &database) { once = itemsOnce(database, found); });
    return read == cDone && once && found == expected;
}

// How a commit of the work ended, and how the commit run again after it ended.
struct CommitOutcome {
    long first = cDone;
    long again = cDone;
    bool refused = false;
};

// Opens the database, does the work and commits it with the file call numbered failing refused,
// then commits again when that failed.
CommitOutcome commitTheWork(const std::string &path, long failing)
{
    CommitOutcome commit;
    FailingFiles files(failing);
    oTessel::init();
    {
        d_Database database;
        database.open(path.c_str());
        d_Transaction transaction;
        transaction.begin();
        workOnItems(database);
        FilesInUse refusing(files);
        commit.first = run([&] { transaction.commit(); });
        if (commit.first != cDone)
            commit.again = run([&] { transaction.commit(); });
        commit.refused = failing >= 0 && files.reached();
    }
    oTessel::deinit();
    return commit;
}

void copyFiles(const std::string &from, const std::string &to)
{
    for (const auto &file : std::filesystem::directory_iterator(from))
        std::filesystem::copy_file(file.path(), to + "/" + file.path().filename().string());
}

TEST_F(FileFailure, ACommitRunAgainAfterAnyRefusedFileCallWritesEachObjectOnceAsIfNothingFailed)
{
    TempDir base;
    createShopDatabase(base.file("shop"));
    long filled = openAfresh(base.file("shop"), [](d_Database &database) {
        commitBase(database);
        commitItems(database, 1400);
    });
    ASSERT_EQ(filled, cDone);
    TempDir unfailed;
    copyFiles(base.path(), unfailed.path());
    ASSERT_EQ(commitTheWork(unfailed.file("shop"), -1).first, cDone);
    ASSERT_TRUE(holdsTheWorkOnce(unfailed.file("shop")));

    long n = 0;
    int failed = 0;
    for (;; ++n) {
        TempDir copy;
        copyFiles(base.path(), copy.path());
        CommitOutcome commit = commitTheWork(copy.file("shop"), n);
        failed += commit.first != cDone;
        EXPECT_TRUE(commit.first == cDone || commit.first == 3600) << "refusal " << n << ": " << commit.first;
        EXPECT_EQ(commit.again, cDone) << "refusal " << n;
        // A refusal that a commit outlives (a growth ahead of need, a file that keeps a longer
        // length) may leave the files otherwise than a commit that met none.
        if (commit.first != cDone) {
            EXPECT_EQ(differingFiles(copy.path(), unfailed.path()), std::vector<std::string>{}) << "refusal " << n;
        }
        EXPECT_TRUE(holdsTheWorkOnce(copy.file("shop"))) << "refusal " << n;
        if (!commit.refused)
            break;
    }
    // The commit's growths (the data file's, once, and a ghost file's) make ten calls; a refused
    // one of the ghost file's fails the commit.
    EXPECT_GE(n, 10);
    EXPECT_GT(failed, 0);
}

TEST_F(FileFailure, ACreationThatCannotMakeEveryClassTableFailsAndLeavesOnlyWhatWasThere)
{
    TempDir temp;
    std::ofstream(temp.file("notes.txt")) << "kept";
    // One character more than a stem of the directory may hold.
    std::string longName(252 - temp.dir().size(), 'C');
    oTessel::init();
    for (const char *name : {"Short", longName.c_str()}) {
        oClass *cls = new oClass(name);
        cls->makePersistent();
        cls->addProperty("value", oMember::tLong, oMember::stored, d_String(""));
        oInterfaceManager::registerInterface("long", cls);
    }
    {
        d_Database database;
        d_Project project;
        try {
            database.create(project, temp.file("long").c_str(), 100000, 50000, 10000, 5000);
            ADD_FAILURE() << "created";
        } catch (const d_Error &error) {
            EXPECT_EQ(std::string(error.what()), "Cannot create the database <" + temp.file("long") +
                                                     ">: File name too long <" + temp.file(longName) + ">");
        }
        EXPECT_EQ(database.storage, nullptr);
        EXPECT_EQ(oObjectManager::storages.getCount(), 0u);
    }
    oTessel::deinit();
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(temp.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
}

// A database damaged so that it cannot be opened, and mended again.
struct Mend {
    const char *what;
    const char *file;
    std::function<void(const std::string &path)> damage;
};

std::ostream &operator<<(std::ostream &out, const Mend &mend)
{
    return out << mend.what;
}

class FailedOpen : public FileFailure, public ::testing::WithParamInterface<Mend> {};

TEST_P(FailedOpen, LeavesNothingRegisteredAndTheMendedDatabaseOpensInTheSameProcess)
{
    TempDir temp;
    std::string path = temp.file("shop");
    createShopDatabase(path);
    std::string file = temp.file(GetParam().file);
    std::string whole = readBytes(file);
    GetParam().damage(file);
    oTessel::init();
    {
        d_Database database;
        EXPECT_EQ(run([&] { database.open(path.c_str()); }), 3100);
        EXPECT_EQ(database.storage, nullptr);
        EXPECT_EQ(oInterfaceManager::searchDomain("shop"), nullptr);
        EXPECT_EQ(oObjectManager::storages.getCount(), 0u);

        std::ofstream(file, std::ios::binary | std::ios::trunc) << whole;
        EXPECT_EQ(run([&] {
                      database.open(path.c_str());
                      d_Transaction transaction;
                      transaction.begin();
                      database.lookup_object("nothing");
                  }),
                  1005);
        ASSERT_NE(database.getDomain(), nullptr);
        EXPECT_EQ(database.getDomain()->getCount(), 4u);
    }
    oTessel::deinit();
}

INSTANTIATE_TEST_SUITE_P(
    Damages, FailedOpen,
    ::testing::Values(Mend{"ghost file missing", "System.erg", [](const std::string &f) { std::filesystem::remove(f); }},
                      // The storage opens; the stored schema's root lies outside the data file.
                      Mend{"schema unreadable", "System.erd", [](const std::string &f) { patchU32(f, 20 + 8, 9000); }}));

#ifndef _WIN32
// What a fresh start of the engine reads back from the database at the path; base stays -1 when
// it cannot be opened or read whole.
Contents readBackAfresh(const std::string &path)
{
    Contents contents;
    openAfresh(path, [&](d_Database &database) { contents = readBack(database); });
    return contents;
}

// A disk of the given size for the child that runs a scenario in the directory; false when this
// process cannot have one.
struct SmallDisk {
    const char *what;
    bool (*make)(const std::string &directory, uint32_t size);
    uint32_t size;
    const char *refusal; // the system's reason for refusing a database there, null when one fits
};

std::ostream &operator<<(std::ostream &out, const SmallDisk &disk)
{
    return out << disk.what;
}

bool writeText(const char *path, const std::string &text)
{
    std::ofstream file(path);
    return bool(file << text << std::flush);
}

// A user namespace where the process is root, mapped to the user it was, for the right to mount.
bool namespaceAsRoot()
{
    std::string user = std::to_string(::getuid());
    std::string group = std::to_string(::getgid());
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeText("/proc/self/setgroups", "deny") &&
           writeText("/proc/self/uid_map", "0 " + user + " 1") && writeText("/proc/self/gid_map", "0 " + group + " 1");
}

// A file system of the child's own: a mount namespace keeps it from every other process and it
// goes with the child.
bool fileSystemOfItsOwn(const std::string &directory, uint32_t size)
{
    if (::unshare(CLONE_NEWNS) != 0 && !namespaceAsRoot())
        return false;
    std::string options = "size=" + std::to_string(size);
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Files may not grow past the size, which the platform reports as a full disk does.
bool fileSizeLimit(const std::string &, uint32_t size)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{size, size};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

class FullDisk : public FileFailure, public ::testing::WithParamInterface<SmallDisk> {};

// The child prints how creation ended, then on a created database the number of commits of 50
// items that went through and how the next one ended, then the base's price and the items that
// read back after opening the database again; "no disk" when it cannot have its small disk.
TEST_P(FullDisk, FailsTheCommitOrTheCreationAndKeepsWhatWasCommitted)
{
    const SmallDisk &disk = GetParam();
    TempDir temp;
    std::string directory = temp.file("disk");
    std::filesystem::create_directory(directory);
    std::string path = directory + "/shop";
    ChildRun child = runInChild([&] {
        if (!disk.make(directory, disk.size)) {
            std::printf("no disk");
            return;
        }
        oTessel::init();
        registerShop("shop");
        {
            d_Database database;
            d_Project project;
            try {
                database.create(project, path.c_str(), 4096, 4096, 4096, 4096);
            } catch (const d_Error &error) {
                std::printf("%s", error.what());
                return;
            }
            std::printf("%ld", cDone);
            commitBase(database);
            int commits = 0;
            long failed;
            while ((failed = run([&] { commitItems(database, 50); })) == cDone)
                ++commits;
            std::printf(" %d %ld", commits * 50, failed);
        }
        oTessel::deinit();
        oTessel::init();
        {
            d_Database database;
            database.open(path.c_str());
            Contents contents = readBack(database);
            std::printf(" %ld %d", contents.base, contents.items);
        }
        oTessel::deinit();
    });
    if (child.output == "no disk")
        GTEST_SKIP() << "no " << disk.what << " here";
    // Ended normally: no signal for a write that found no room.
    ASSERT_EQ(child.exitStatus, 0) << child.output;
    if (disk.refusal) {
        EXPECT_EQ(child.output, "Cannot create the database <" + path + ">: " + disk.refusal);
        EXPECT_TRUE(std::filesystem::is_empty(directory));
        return;
    }
    long created = 0, failed = 0, base = 0;
    int committed = 0, items = 0;
    ASSERT_EQ(std::sscanf(child.output.c_str(), "%ld %d %ld %ld %d", &created, &committed, &failed, &base, &items), 5)
        << child.output;
    EXPECT_EQ(created, cDone);
    EXPECT_GT(committed, 0);
    EXPECT_TRUE(failed == 3600 || failed == cNoObject) << failed;
    EXPECT_EQ(base, 1);
    // A commit cut short may have written some of its objects: there is no journal.
    EXPECT_GE(items, committed);
}

// Lets every file call through, but once armed opens a file that is not being created by the name
// it has with ".copy" appended: to growth, which opens a mapped file again, the files look replaced
// by their byte-identical copies.
class ReplacedFiles : public PlatformFiles {
public:
    bool open(const char *path, oFile::accesses access, bool create, oFile::Handle &handle) override
    {
        std::string opened = armed && !create ? std::string(path) + ".copy" : path;
        return PlatformFiles::open(opened.c_str(), access, create, handle);
    }

    bool armed = false;
};

TEST_F(FileFailure, AFileReplacedByACopyIsNotGrownAndTheCommitGoesThroughOnceItIsBack)
{
    TempDir temp;
    std::string path = temp.file("shop");
    createShopDatabase(path);
    ReplacedFiles files;
    FilesInUse replaced(files);
    oTessel::init();
    {
        d_Database database;
        database.open(path.c_str());
        commitBase(database);
        std::map<std::string, std::string> copied;
        for (const auto &entry : std::filesystem::directory_iterator(temp.path()))
            copied[entry.path().string() + ".copy"] = readBytes(entry.path().string());
        for (const auto &copy : copied)
            std::ofstream(copy.first, std::ios::binary) << copy.second;
        d_Transaction transaction;
        transaction.begin();
        // The images do not fit the data file: it must grow.
        addItems(database, 300, 100);
        files.armed = true;
        EXPECT_EQ(run([&] { transaction.commit(); }), 3600);
        files.armed = false;
        for (const auto &copy : copied)
            EXPECT_TRUE(readBytes(copy.first) == copy.second) << copy.first;
        EXPECT_EQ(run([&] { transaction.commit(); }), cDone);
    }
    oTessel::deinit();
    Contents contents = readBackAfresh(path);
    EXPECT_EQ(contents.base, 1);
    EXPECT_EQ(contents.items, 300);
}

// The program has the database open while its directory is copied aside and the copy put in its
// place, as a restore or an rsync does; the files it has mapped are then the old ones.
TEST_F(FileFailure, ADatabaseDirectoryReplacedUnderAnOpenDatabaseStaysAsItWas)
{
    TempDir temp;
    std::string directory = temp.file("db");
    std::filesystem::create_directory(directory);
    std::string path = directory + "/shop";
    createShopDatabase(path);
    ChildRun child = runInChild([&] {
        oTessel::init();
        {
            d_Database database;
            database.open(path.c_str());
            commitBase(database);
            std::filesystem::copy(directory, directory + ".new");
            std::filesystem::copy(directory, directory + ".as-copied");
            std::filesystem::rename(directory, directory + ".old");
            std::filesystem::rename(directory + ".new", directory);
            std::printf("%ld", run([&] { commitItems(database, 300); }));
        }
        oTessel::deinit();
    });
    EXPECT_EQ(child.exitStatus, 0);
    EXPECT_EQ(child.output, "3600");
    EXPECT_EQ(differingFiles(directory, directory + ".as-copied"), std::vector<std::string>{});
    Contents contents = readBackAfresh(path);
    EXPECT_EQ(contents.base, 1);
    EXPECT_EQ(contents.items, 0);
}

// A cut of the files of the database that a program holds, given the held directory and that of a
// copy, and the read that follows in a new transaction.
struct Cut {
    const char *what;
    std::function<void(const std::string &held, const std::string &copy)> cut;
    std::function<void(d_Database &)> read;
};

// For each cut, a program holding a database of 300 items of long names and a base, each in a
// commit of its own, runs the earlier read (when there is one) in a transaction of its own, has
// its files cut, and must raise 3100 at the read in the next transaction instead of ending with a
// signal. The copy holds as many items, with names too short to grow the data file.
void expectEachCutFound(const std::vector<Cut> &cuts, const std::function<void(d_Database &)> &earlier)
{
    for (const Cut &c : cuts) {
        TempDir temp;
        std::string held = temp.file("held"), copy = temp.file("copy");
        for (const std::string &directory : {held, copy}) {
            std::filesystem::create_directory(directory);
            createShopDatabase(directory + "/shop");
        }
        openAfresh(copy + "/shop", [](d_Database &database) {
            d_Transaction transaction;
            transaction.begin();
            for (int i = 0; i < 300; ++i)
                made(new (&database, "Item") Item)->price = 100 + i;
            transaction.commit();
        });
        ChildRun child = runInChild([&] {
            oTessel::init();
            {
                d_Database database;
                database.open((held + "/shop").c_str());
                commitBase(database);
                commitItems(database, 300);
                if (earlier) {
                    d_Transaction transaction;
                    transaction.begin();
                    earlier(database);
                    transaction.commit();
                }
                c.cut(held, copy);
                d_Transaction transaction;
                transaction.begin();
                try {
                    c.read(database);
                    std::printf("read");
                } catch (const d_Error &error) {
                    std::printf("%ld %s", long(error.get_kind()), error.what());
                }
            }
            oTessel::deinit();
        });
        EXPECT_EQ(child.exitStatus, 0) << c.what;
        EXPECT_EQ(child.output,
                  "3100 Cannot open the database <" + held + "/shop>: its files were replaced while it was open")
            << c.what;
    }
}

void emptyFile(const std::string &path)
{
    std::filesystem::resize_file(path, 0);
}

// A file cut shorter under an open database, as a copy written onto it (cp empties each file
// before writing it) or a restore stopped half way leaves it: the program's next read of it
// raises 3100 instead of ending with a signal at the mapping's end, and a record it cannot read
// does not pass for an empty one.
TEST_F(FileFailure, FilesCutUnderAnOpenDatabaseRaiseAnErrorAtTheNextReadNotASignal)
{
    expectEachCutFound(
        {
            {"the data file emptied, then a count",
             [](const std::string &held, const std::string &) { emptyFile(held + "/System.edd"); },
             [](d_Database &database) { d_Extent<Item>(&database).count(""); }},
            {"the reference catalogue emptied, then the extent's slots",
             [](const std::string &held, const std::string &) { emptyFile(held + "/shop.rdd"); },
             [](d_Database &database) { d_Extent<Item>(&database).cardinality(); }},
            {"a database of as many items with a shorter data file copied onto every file, then a query",
             [](const std::string &held, const std::string &copy) {
                 for (const auto &entry : std::filesystem::directory_iterator(copy))
                     std::ofstream(held + "/" + entry.path().filename().string(), std::ios::binary | std::ios::trunc)
                         << readBytes(entry.path().string());
             },
             [](d_Database &database) { d_Extent<Item>(&database).select(""); }},
            {"that database's data catalogue alone copied onto its own, then a query",
             [](const std::string &held, const std::string &copy) {
                 std::ofstream(held + "/shop.ddd", std::ios::binary | std::ios::trunc) << readBytes(copy + "/shop.ddd");
             },
             [](d_Database &database) { d_Extent<Item>(&database).select(""); }},
            {"the data file cut in half, then the database closed and opened again",
             [](const std::string &held, const std::string &) {
                 std::filesystem::resize_file(held + "/System.edd", fileSize(held + "/System.edd") / 2);
             },
             [](d_Database &database) {
                 std::string path = database.getName().c_str();
                 database.close();
                 database.open(path.c_str());
             }},
        },
        nullptr);
}

// A transaction checks each file once, at its first read of it: a file that an earlier
// transaction found whole and that was cut since is checked again by the next one, whichever read
// comes first, a load through a reference and a path through one among them.
TEST_F(FileFailure, FilesCutBetweenTransactionsRaiseAnErrorAtTheNextTransactionsFirstReadThoughAnEarlierOneCheckedThem)
{
    auto cutItems = [](const std::string &held, const std::string &) { emptyFile(held + "/Item.erd"); };
    expectEachCutFound(
        {
            {"the item table emptied, then a count", cutItems,
             [](d_Database &database) { d_Extent<Item>(&database).count(""); }},
            {"the item table emptied, then a load of the named item",
             cutItems, [](d_Database &database) { (void)d_Ref<Item>(database.lookup_object("base"))->price; }},
            {"the reference catalogue emptied, then the extent's slots",
             [](const std::string &held, const std::string &) { emptyFile(held + "/shop.rdd"); },
             [](d_Database &database) { d_Extent<Item>(&database).cardinality(); }},
            {"the data file cut in half, then a one-object select",
             [](const std::string &held, const std::string &) {
                 std::filesystem::resize_file(held + "/System.edd", fileSize(held + "/System.edd") / 2);
             },
             [](d_Database &database) { d_Extent<Item>(&database).select_element("Item.price = 399"); }},
            {"the item table emptied, then a count of orders by their first item",
             cutItems, [](d_Database &database) { d_Extent<Order>(&database).count("Order->first->price = 1"); }},
            {"the item table emptied, then a count of orders by a sum over their first item", cutItems,
             [](d_Database &database) { d_Extent<Order>(&database).count("Order->first->price + 0 = 1"); }},
        },
        [](d_Database &database) {
            made(new (&database, "Order") Order)->first = d_Ref<Item>(database.lookup_object("base"));
            d_Extent<Item> items(&database);
            items.cardinality();
            items.count("");
            items.select_element("Item.price = 399");
        });
}

// Counts the platform calls that ask a released file for its length, by file name.
class LengthAsks : public PlatformFiles {
public:
    bool describe(const char *path, oFile::Identity &identity, uint64_t &length) override
    {
        ++asked[std::filesystem::path(path).filename().string()];
        return PlatformFiles::describe(path, identity, length);
    }

    std::map<std::string, int> asked;
};

// Queries, counts and loads in one transaction ask each file they read for its length once, the
// first time they read it; a transaction that reads nothing asks nothing.
TEST_F(FileFailure, ATransactionAsksEachFileItReadsForItsLengthOnceAtItsFirstRead)
{
    TempDir temp;
    std::string path = temp.file("shop");
    createShopDatabase(path);
    LengthAsks files;
    EXPECT_EQ(openAfresh(path,
                         [&](d_Database &database) {
                             commitBase(database);
                             commitItems(database, 10);
                             FilesInUse inUse(files);
                             for (int round = 0; round < 2; ++round) {
                                 d_Transaction transaction;
                                 transaction.begin();
                                 d_Extent<Item> items(&database);
                                 for (int i = 0; i < 100; ++i) {
                                     items.cardinality();
                                     items.count("");
                                     items.select_element("Item.price = 105");
                                 }
                                 EXPECT_EQ(d_Ref<Item>(database.lookup_object("base"))->price, 1);
                                 transaction.commit();
                                 d_Transaction empty;
                                 empty.begin();
                                 empty.commit();
                             }
                         }),
              cDone);
    // Once per transaction each: the catalogues, the item table and the data file, and not the
    // tables of the other classes. The name dictionary's table is not read: the names have been
    // held in memory since "base" was bound.
    std::map<std::string, int> once{{"shop.rdd", 2}, {"shop.ddd", 2}, {"Item.erd", 2}, {"System.edd", 2}};
    EXPECT_EQ(files.asked, once);
}

// Commits of 50 items, each in a transaction of its own, into a new database with small steps,
// until one fails; the limit on file sizes is then lifted and that commit run again. Answers the
// commits that went through before, how the one that failed ended and how it ended run again.
struct FillOutcome {
    int commits = 0;
    long failed = cDone;
    long again = cDone;
};

FillOutcome fillUntilACommitFails(const std::string &path, int commitsAtMost)
{
    FillOutcome outcome;
    oTessel::init();
    registerShop("shop");
    {
        d_Database database;
        d_Project project;
        database.create(project, path.c_str(), 4096, 4096, 4096, 4096);
        commitBase(database);
        while (outcome.commits < commitsAtMost) {
            d_Transaction transaction;
            transaction.begin();
            addItems(database, 50, 100 + 50 * outcome.commits);
            outcome.failed = run([&] { transaction.commit(); });
            if (outcome.failed != cDone) {
                rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
                ::setrlimit(RLIMIT_FSIZE, &unlimited);
                outcome.again = run([&] { transaction.commit(); });
                break;
            }
            ++outcome.commits;
        }
    }
    oTessel::deinit();
    return outcome;
}

TEST_F(FileFailure, ACommitThatFoundTheDiskFullCommitsOnceThereIsRoomAsIfNothingFailed)
{
    TempDir temp;
    // Both databases are made in one directory in turn: their catalogues name it.
    std::string directory = temp.file("db");
    std::string full = temp.file("full");
    std::filesystem::create_directory(directory);
    ChildRun child = runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1u << 20, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return;
        FillOutcome outcome = fillUntilACommitFails(directory + "/shop", 1000);
        std::printf("%d %ld %ld", outcome.commits, outcome.failed, outcome.again);
    });
    ASSERT_EQ(child.exitStatus, 0);
    FillOutcome outcome;
    ASSERT_EQ(std::sscanf(child.output.c_str(), "%d %ld %ld", &outcome.commits, &outcome.failed, &outcome.again), 3)
        << child.output;
    EXPECT_GT(outcome.commits, 0);
    EXPECT_EQ(outcome.failed, 3600);
    EXPECT_EQ(outcome.again, cDone);
    std::filesystem::rename(directory, full);
    Contents contents = readBackAfresh(full + "/shop");
    EXPECT_EQ(contents.base, 1);
    EXPECT_EQ(contents.items, 50 * (outcome.commits + 1));
    // The same commits where there is room from the start.
    std::filesystem::create_directory(directory);
    EXPECT_EQ(fillUntilACommitFails(directory + "/shop", outcome.commits + 1).failed, cDone);
    EXPECT_EQ(differingFiles(full, directory), std::vector<std::string>{});
}

// An object of the last class of the schema.
class Counter : public d_Object {
public:
    d_Long value;
};

// 2,000 classes, Counter last; every table holds two files.
void registerManyClasses()
{
    for (int c = 0; c < 2000; ++c) {
        oClass *cls = new oClass(c == 1999 ? "Counter" : ("C" + std::to_string(c)).c_str());
        cls->makePersistent();
        cls->addProperty("value", oMember::tLong, oMember::stored, d_String(""));
        oInterfaceManager::registerInterface("many", cls);
    }
}

TEST_F(FileFailure, TwoThousandClassesAreCreatedAndOpenedUnderAThousandDescriptors)
{
    TempDir temp;
    std::string path = temp.file("many");
    ChildRun child = runInChild([&] {
        rlimit limit{1024, 1024};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return;
        oTessel::init();
        registerManyClasses();
        long created, opened;
        {
            d_Database database;
            d_Project project;
            created = run([&] {
                database.create(project, path.c_str(), 100000, 50000, 10000, 5000);
                d_Transaction transaction;
                transaction.begin();
                Counter *counter = new (&database, "Counter") Counter;
                counter->value = 42;
                database.set_object_name(d_Ref<Counter>(counter), "counter");
                transaction.commit();
            });
        }
        oTessel::deinit();
        oTessel::init();
        d_Long value = 0;
        uint32_t tables = 0;
        {
            d_Database database;
            opened = run([&] {
                database.open(path.c_str());
                tables = database.storage->refSegs.getCount();
                d_Transaction transaction;
                transaction.begin();
                d_Ref<Counter> counter(database.lookup_object("counter"));
                value = counter->value;
                // The table grows past its first 500 slots: a descriptor is taken for the growth.
                for (int i = 0; i < 600; ++i)
                    (new (&database, "Counter") Counter)->value = i;
                transaction.commit();
            });
        }
        oTessel::deinit();
        std::printf("%ld %ld %u %d", created, opened, tables, int(value));
    });
    EXPECT_EQ(child.exitStatus, 0);
    EXPECT_EQ(child.output, "-1 -1 2001 42");
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDisk,
                         ::testing::Values(SmallDisk{"file system of 1 MiB", fileSystemOfItsOwn, 1u << 20, nullptr},
                                           SmallDisk{"file system of 512 KiB", fileSystemOfItsOwn, 1u << 19,
                                                     "No space left on device"},
                                           SmallDisk{"file size limit of 1 MiB", fileSizeLimit, 1u << 20, nullptr},
                                           SmallDisk{"file size limit of 300000 bytes", fileSizeLimit, 300000,
                                                     "File too large"}));
#endif

} // namespace
