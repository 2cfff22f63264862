/*
 * Checks the error table db_errors and the d_Error exception built on it. The table is walked up
 * to an entry with code 0. Every code, whether listed or not, must give the same text through
 * what() and findDescription, so unknown codes read as an empty string. Further cases check three
 * things: << appends detail to the text without changing the kind, set_kind starts the text over
 * from the table, and copies and caught std::exception references keep their own text.
 */
#include <gtest/gtest.h>

#include <set>

#include "d_Error.h"

namespace {

TEST(Error, TableHoldsFortyTwoEntriesInOrderThenTheTerminator)
{
    // These are in table order, not numeric order: 3600 sits before 3500, and the loop compares
    // position by position, so any reordering of db_errors fails here.
    const d_Long expected[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010,
                               1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021,
                               2000, 2001, 2002, 2100, 2101, 2200, 3100, 3101, 3102, 3103, 3104,
                               3105, 3106, 3200, 3300, 3600, 3500, 3501, 3502, 3503};
    size_t i = 0;
    // The walk stops at the first code of 0, and ASSERT_LT keeps it from reading past expected if
    // the terminator were gone or moved.
    for (; db_errors[i].code != 0; ++i) {
        ASSERT_LT(i, sizeof expected / sizeof expected[0]);
        EXPECT_EQ(db_errors[i].code, expected[i]);
    }
    // 42 is the number of entries in expected, so index 42 must be the terminator, whose text is
    // empty.
    EXPECT_EQ(i, 42u);
    EXPECT_STREQ(db_errors[i].text, "");
}

TEST(Error, TextsAreTheSystemsOwn)
{
    struct {
        d_Long code;
        const char *text;
    } cases[] = {
        {1000, "Local (client) class definition doesn't match to the server class definition"},
        {1001, "The class is not registered in the database schema"},
        {1002, "The database has already been closed"},
        {1003, "The database is already open"},
        {1004, "The value of d_Date object is invalid"},
        {1005, "Element not found"},
        {1006, ""},
        {1007, "The iterator is exhaused"},
        {1008, ""},
        {1009, ""},
        {1010, ""},
        {1011, "The attemp to assign already used name to another object"},
        {1012, "Position out of range"},
        {1013, "The parameter count doesn't match to the actual number of parameters in the queue"},
        {1014, "The parameter type doesn't match to the actual type of parameter in the queue"},
        {1015, "The reference is invalid and the database cannot resolve it"},
        {1016, "The reference is null"},
        {1017, "The value of d_Time object is invalid"},
        {1018, "The value of d_Timestamp object is invalid"},
        {1019, "The transaction is not open"},
        {1020, "The transaction is already open"},
        {1021, "The type is invalid and cannot be safely converted to the requested type"},
        {2000, "Cannot initialize the Tessel Manager"},
        {2001, "Cannot register the system interfaces"},
        {2002, "Cannot register the user interfaces"},
        {2100, "The object has an invalid oid (corrupted?)"},
        {2101, "The object is already locked in exclusive mode"},
        {2200, "The extent is invalid"},
        {3100, "Cannot open the database"},
        {3101, "Cannot close the database"},
        {3102, "Cannot create the database"},
        {3103, "Database already exist"},
        {3104, "Cannot found a classes domain for database"},
        {3105, "Cannot extend the database"},
        {3106, "Cannot create a class into the database"},
        {3200, "Syntax error in query predicate"},
        {3300, "Cannot allocate memory"},
        {3600, "Error on transaction commit"},
        {3500, "Trigger d_afterNew() returned false"},
        {3501, "Trigger d_beforeUpdate() returned false"},
        {3502, "Trigger d_afterUpdate() returned false"},
        {3503, "Trigger d_onDelete() returned false"},
        {0, ""},
        {4000, ""},
    };
    // Each code is checked two ways: a constructed d_Error's what() and the static findDescription
    // lookup must agree. Listed codes such as 1006 and 1008 to 1010 carry empty text. Code 0 and
    // the unlisted 4000 read as empty too.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(d_Error(c.code).what(), c.text);
        EXPECT_STREQ(d_Error::findDescription(c.code), c.text);
    }
    // A default-constructed error has kind 0 and an empty text.
    EXPECT_STREQ(d_Error().what(), "");
    EXPECT_EQ(d_Error().get_kind(), 0);
}

TEST(Error, DetailChainsInOneExpression)
{
    // Each << returns the error so the pieces chain, and the d_String is appended as its
    // characters after the table text.
    d_Error error = d_Error(3100) << " <" << d_String("db/x") << ">";
    EXPECT_EQ(error.get_kind(), 3100);
    EXPECT_STREQ(error.what(), "Cannot open the database <db/x>");
    d_Error outer(3200);
    // Appending another d_Error adds its text directly, with no separator, and the outer kind 3200
    // stays.
    outer << d_Error(1016);
    EXPECT_STREQ(outer.what(), "Syntax error in query predicateThe reference is null");
    EXPECT_EQ(outer.get_kind(), 3200);
}

TEST(Error, SetKindReplacesTheWholeText)
{
    d_Error error(3100);
    error << " <x>";
    // The appended " <x>" is dropped too: set_kind takes the text afresh from the table for the
    // new kind.
    error.set_kind(1016);
    EXPECT_STREQ(error.what(), "The reference is null");
    EXPECT_EQ(error.get_kind(), 1016);
}

TEST(Error, CopiesAreIndependent)
{
    d_Error first(1005);
    // The detail added to second must not show in first, so each error holds its own text.
    d_Error second(first);
    second << "!";
    EXPECT_STREQ(first.what(), "Element not found");
    EXPECT_STREQ(second.what(), "Element not found!");
    EXPECT_EQ(second.get_kind(), 1005);
    try {
        // Caught through its std::exception base, what() still answers the table text.
        throw d_Error(1019);
    } catch (const std::exception &caught) {
        EXPECT_STREQ(caught.what(), "The transaction is not open");
    }
}

} // namespace
