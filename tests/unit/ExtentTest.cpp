/*
 * Tests d_Extent over the business schema. select fills the extent's result list with matching
 * references in slot order, count and select_element query by predicate, and cardinality counts
 * slots. Each test commits fixture data through addPeople, then queries inside a fresh
 * transaction, comparing ages drained from iterators with plain ranges. Errors are compared by
 * kind: 1016 for a null reference, 3200 for a bad predicate, and 2200 or 1002 at construction.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BusinessSchema.h"
#include "oStorage.h"

namespace {

class ExtentTest : public BusinessTest {
protected:
    // Commits people aged 0 .. count - 1 and one customer.
    void addPeople(int count)
    {
        transaction.begin();
        for (int age = 0; age < count; ++age)
            newPerson("p", d_Short(age));
        // The customer gives the class-only count test an object of another class, which Person's
        // extent must not include.
        newCustomer("Smith", 35, 5, 100, true);
        transaction.commit();
    }

    // Collects ages in the order next yields them, until it answers false.
    static std::vector<int> agesOf(d_Iterator<d_Ref<Person>> walk)
    {
        std::vector<int> ages;
        d_Ref<Person> person;
        while (walk.next(person))
            ages.push_back(person->age);
        return ages;
    }

    // The range is half-open: range(60, 70) is 60 through 69, ten values.
    static std::vector<int> range(int from, int to)
    {
        std::vector<int> values;
        for (int value = from; value < to; ++value)
            values.push_back(value);
        return values;
    }

    // Answers the kind of the d_Error the step raised, or 0 when it raised none; other exceptions
    // pass through. It takes a plain function pointer, so only captureless lambdas fit.
    static d_Long kindOf(void (*step)(d_Database *), d_Database *database)
    {
        try {
            step(database);
        } catch (const d_Error &error) {
            return error.get_kind();
        }
        return 0;
    }
};

TEST_F(ExtentTest, SelectReplacesItsResultWithTheMatchesInSlotOrder)
{
    addPeople(70);
    transaction.begin();
    d_Extent<Person> people(database);
    // Ages 60 through 69 are the last ten of the seventy committed people.
    EXPECT_EQ(agesOf(people.select("Person.age >= 60")), range(60, 70));
    // The second call's matches only, spread over two blocks.
    EXPECT_EQ(agesOf(people.select("Person.age < 66")), range(0, 66));
    // 66 matches come from ages 0 through 65; the previous select's ten are gone.
    EXPECT_EQ(people.result.total, 66u);
    EXPECT_NE(people.result.head.ptr(), people.result.tail.ptr());
    d_Ref<Person> first = *people.result.create_iterator();
    // The first match is the person made first, in slot 0 of cPersonClass in this storage.
    EXPECT_EQ(first.oid, oObjectId(1, database->storage->getId(), cPersonClass, 0));
    transaction.commit();
}

TEST_F(ExtentTest, CountsTheStoredObjectsOfItsClassOnly)
{
    addPeople(5);
    transaction.begin();
    d_Extent<Person> people(database);
    d_Extent<Customer> customers(database);
    EXPECT_EQ(people.count(""), 5u);
    // Of ages 0 through 4, only 3 and 4 pass "> 2", giving 2.
    EXPECT_EQ(people.count("Person.age > 2"), 2u);
    EXPECT_EQ(customers.count(""), 1u);
    for (const char *predicate : {"Person.age = 1", "Person.age = 2"}) {
        d_Ref<Person> gone = people.select_element(predicate);
        ASSERT_NE(gone.ptr(), nullptr);
        // Deleting ages 1 and 2 leaves 0, 3 and 4 for the next transaction.
        gone.delete_object();
    }
    transaction.commit();

    transaction.begin();
    EXPECT_EQ(agesOf(people.select("")), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(people.count(""), 3u);
    // After two deletions cardinality still answers 5 while count answers 3, so it counts slots
    // rather than live objects.
    EXPECT_EQ(people.cardinality(), 5u);
    transaction.commit();
}

TEST_F(ExtentTest, SelectElementAnswersTheFirstMatchOrANullReference)
{
    addPeople(3);
    transaction.begin();
    d_Extent<Person> people(database);
    // Ages 1 and 2 both match; the first in slot order, age 1, is answered.
    EXPECT_EQ(people.select_element("Person.age > 0")->age, 1);
    d_Ref<Person> nobody = people.select_element("Person.age > 10");
    EXPECT_TRUE(nobody.is_null());
    try {
        // Dereferencing the null reference raises 1016 rather than crashing.
        nobody->age = 1;
        ADD_FAILURE() << "no error";
    } catch (const d_Error &error) {
        EXPECT_EQ(error.get_kind(), 1016);
    }
    transaction.commit();
}

TEST_F(ExtentTest, ASyntaxErrorComesAfterTheResultWasEmptied)
{
    addPeople(3);
    transaction.begin();
    d_Extent<Person> people(database);
    people.select("");
    // The malformed predicate raises only after the earlier result is dropped, leaving total 0 and
    // a null head.
    EXPECT_THROW(people.select("Person.age >"), d_Error);
    EXPECT_EQ(people.result.total, 0u);
    EXPECT_TRUE(people.result.head.is_null());
    transaction.commit();
}

TEST_F(ExtentTest, APathFromAnotherClassIsRefusedBeforeAnythingIsSelected)
{
    addPeople(3);
    transaction.begin();
    d_Extent<Person> people(database);
    people.select("");
    // All three queries refuse a path naming another class with the same kind and text.
    const std::function<void()> roads[] = {
        [&] { people.select("Customer.code = 5"); },
        [&] { people.select_element("Customer.code = 5"); },
        [&] { people.count("Customer.code = 5"); },
    };
    for (const auto &road : roads)
        EXPECT_EQ(raisedBy(road), std::make_pair(d_Long(3200), std::string("Syntax error in query predicate. "
                                                                            "<Customer> is not the class of the query.")));
    // The result of the earlier select is empty afterwards.
    EXPECT_EQ(people.result.total, 0u);
    transaction.commit();
}

TEST_F(ExtentTest, ConstructionNeedsAnOpenDatabaseThatKnowsTheClass)
{
    // Stranger gives 2200, the invalid-extent kind.
    EXPECT_EQ(kindOf([](d_Database *db) { d_Extent<Stranger> strangers(db); }, database), 2200);
    // A null database and a closed one both give 1002, the database-already-closed kind.
    EXPECT_EQ(kindOf([](d_Database *db) { d_Extent<Person> people(db); }, nullptr), 1002);
    database->close();
    EXPECT_EQ(kindOf([](d_Database *db) { d_Extent<Person> people(db); }, database), 1002);
}

} // namespace
