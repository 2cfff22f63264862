// Commits cut short: a child process commits a large transaction and is killed (SIGKILL) part way,
// before one of its records or after a random delay. There is no undo, so what the commit had not
// written is missing; but the database opens, its queries answer, and everything reachable reads
// or fails with a d_Error naming an object that cannot be read.
#include <gtest/gtest.h>

// Processes are forked and killed: the test belongs to the POSIX build.
#ifndef _WIN32

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "ChildProcess.h"
#include "EverySchema.h"
#include "TempDir.h"

namespace {

// The records the commit has come to, counted by the triggers that run right before each is written.
int writes = 0;
// The record before which the child kills itself; 0 for none.
int killAt = 0;

void beforeWrite()
{
    if (++writes == killAt)
        std::raise(SIGKILL);
}

class CountedPiece : public Piece {
public:
    bool d_afterNew() override
    {
        beforeWrite();
        return true;
    }
};

class CountedEvery : public Every {
public:
    bool d_afterNew() override
    {
        beforeWrite();
        return true;
    }
    bool d_afterUpdate() override
    {
        beforeWrite();
        return true;
    }
};

const int cGroups = 6;
const int cGroupPieces = 100;
const int cTotalRecords = cGroups * (cGroupPieces + 1) + 2;

// The large commit, in a child: groups of new pieces, each followed by a new Every that links and
// lists them and is named, then the existing Everys changed (their images grow and move), and a
// new piece deleted again. Ends the child when it is done; ready is written to once the commit is
// about to start.
void commitMuch(const std::string &path, int ready)
{
    oTessel::init();
    {
        d_Database database;
        database.open(path.c_str());
        d_Transaction transaction;
        transaction.begin();
        for (int g = 0; g < cGroups; ++g) {
            std::vector<Piece *> pieces;
            for (int i = 0; i < cGroupPieces; ++i) {
                Piece *piece = new (&database, "Piece") CountedPiece;
                piece->name = ("new piece " + std::to_string(g) + "." + std::to_string(i)).c_str();
                piece->rank = d_Short(1000 + i);
                pieces.push_back(piece);
            }
            Every *every = new (&database, "Every") CountedEvery;
            every->name = ("new every " + std::to_string(g)).c_str();
            every->link = pieces[0];
            every->pair.key = "first";
            every->pair.value = d_Ref_Any(pieces[0]);
            every->pair.keyDynaObject = new oDynaObject(typeid(d_String).name(), database.getDomain());
            every->pair.valueDynaObject = new oDynaObject(typeid(d_Ref_Any).name(), database.getDomain());
            for (Piece *piece : pieces)
                every->list.insert_element(d_Ref<Piece>(piece));
            database.set_object_name(d_Ref_Any(every), every->name.c_str());
        }
        for (const char *name : {"every 0", "every 2"}) {
            d_Ref<CountedEvery> every(database.lookup_object(name));
            every->mark_modified();
            every->text = "changed by the large commit, and longer than it was";
            every->list.insert_element(every->link);
        }
        d_Ref<Piece> doomed = new (&database, "Piece") Piece;
        doomed.delete_object();
        if (ready >= 0 && ::write(ready, "r", 1) != 1)
            _exit(3);
        transaction.commit();
    }
    oTessel::deinit();
    _exit(0);
}

class InterruptedCommit : public ::testing::Test {
protected:
    void SetUp() override
    {
        preferMemoryBackedTemp();
        base.reset(new TempDir);
        makeEveryDatabase(base->file("every"));
    }

    // A fresh copy of the filled database, in its own directory.
    std::string copyOfBase(TempDir &into)
    {
        for (const auto &file : std::filesystem::directory_iterator(base->path()))
            std::filesystem::copy_file(file.path(), into.path() + "/" + file.path().filename().string());
        return into.file("every");
    }

    // Reads everything; the commit that was cut short may only have left objects that cannot be
    // read (1016) or, in a record cut in the middle, a name that is not found (1005).
    void expectCleanRead(const std::string &path, const std::string &point)
    {
        oTessel::init();
        EveryReading reading = readEveryDatabase(path);
        oTessel::deinit();
        for (long kind : reading.errors)
            EXPECT_TRUE(kind == 1016 || kind == 1005) << point << ": " << kind << "\n" << reading.text;
        EXPECT_NE(reading.text.find("pieces:"), std::string::npos) << point;
    }

    std::unique_ptr<TempDir> base;
};

TEST_F(InterruptedCommit, KilledBeforeAnyRecordTheDatabaseStillReads)
{
    // Before the first, then spread over the commit's records, then past its end (not killed).
    const int total = cTotalRecords;
    std::vector<int> points;
    for (int k = 1; k <= total; k += 23)
        points.push_back(k);
    points.push_back(total);
    points.push_back(total + 1);
    for (int point : points) {
        TempDir copy;
        std::string path = copyOfBase(copy);
        ChildRun child = runInChild([&] {
            killAt = point;
            commitMuch(path, -1);
        });
        EXPECT_EQ(child.exitStatus, point > total ? 0 : -1) << point;
        expectCleanRead(path, "record " + std::to_string(point));
    }
}

// Forks a child that commits; once it is about to commit, waits the delay (none: until it ends)
// and kills it. Answers how long the child ran from then on, in microseconds.
long commitInChild(const std::string &path, long delay)
{
    ReadyChild child([&](int ready) { commitMuch(path, ready); });
    bool started = child.readyByte() >= 0;
    auto start = std::chrono::steady_clock::now();
    if (started && delay >= 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        child.kill();
    }
    child.wait();
    auto ran = std::chrono::steady_clock::now() - start;
    return started ? long(std::chrono::duration_cast<std::chrono::microseconds>(ran).count()) : -1;
}

TEST_F(InterruptedCommit, KilledAfterARandomDelayTheDatabaseStillReads)
{
    // The delays are spread over the time the whole commit takes on this machine.
    long whole;
    {
        TempDir copy;
        whole = commitInChild(copyOfBase(copy), -1);
    }
    ASSERT_GT(whole, 0);
    std::mt19937 random(20240607);
    std::uniform_int_distribution<long> delay(0, whole);
    for (int run = 0; run < 24; ++run) {
        TempDir copy;
        std::string path = copyOfBase(copy);
        long microseconds = delay(random);
        ASSERT_GE(commitInChild(path, microseconds), 0);
        expectCleanRead(path, "delay " + std::to_string(microseconds) + "us of " + std::to_string(whole));
    }
}

} // namespace

#endif
