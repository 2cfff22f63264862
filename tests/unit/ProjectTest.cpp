/*
 * Checks that d_Project keeps no databases and no name whatever is called on it. Outside Windows
 * it also checks three things: oSQLQuery keeps its text and leaves the result array as it was,
 * executing ends on very long text, and oParameters reports interface kind 1 while the operator
 * precedence table holds the listed grades.
 */
#include <gtest/gtest.h>

#include <string>

#include "tessdb.h"
#ifndef _WIN32
#include "oParameters.h"
#include "oSQLQuery.h"
#endif

namespace {

TEST(Project, HoldsNoDatabasesAndItsOperationsChangeNothing)
{
    d_Project project;
    project.open(const_cast<char *>("a"));
    project.create(const_cast<char *>("b"));
    project.close();
    EXPECT_EQ(project.databases.getCount(), 0u);
    EXPECT_EQ(project.name.getLength(), 0u);
}

// The query objects are not part of the Windows library.
#ifndef _WIN32
TEST(SqlQuery, HoldsItsTextAndExecutingLeavesTheResultAlone)
{
    const char *text = "select x from Customer where code = 5"; // 37 characters
    oSQLQuery query(nullptr, text);
    // The length counts the terminating zero: 37 characters give 38, and an empty text gives 1.
    EXPECT_EQ(query.text.getLength(), 38u);
    EXPECT_STREQ(query.text.c_str(), text);
    int a = 1, b = 2;
    oArray<d_Object *> result(4, -1);
    result.add(reinterpret_cast<d_Object *>(&a));
    result.add(reinterpret_cast<d_Object *>(&b));
    query.execute(result);
    EXPECT_EQ(result.getCount(), 2u);
    EXPECT_EQ(result[0], reinterpret_cast<d_Object *>(&a));
    query.clear();
    EXPECT_STREQ(query.text.c_str(), "");
    EXPECT_EQ(query.text.getLength(), 1u);
    oSQLQuery empty;
    EXPECT_EQ(empty.text.getLength(), 1u);
    empty.execute(result);
    static_cast<oQuery &>(query).clear();
}

TEST(SqlQuery, ExecutingEndsOnTextsOfAnyLength)
{
    std::string words;
    // 70000 two-character words make a 140000-character text, more than a 16-bit count can hold.
    for (int i = 0; i < 70000; ++i)
        words += " w";
    oSQLQuery query(nullptr, words.c_str());
    oArray<d_Object *> result(1, 0);
    query.execute(result);
    EXPECT_EQ(result.getCount(), 0u);
}

TEST(Parameters, IsAClassDescriptionOfKindOne)
{
    oParameters parameters("args");
    parameters.addParam();
    EXPECT_STREQ(parameters.getName(), "args");
    EXPECT_EQ(parameters.interfaceKind, 1);
    EXPECT_EQ(oClass("c").interfaceKind, 0);
    const int32_t grades[17] = {0, 6, 6, 7, 7, 5, 5, 5, 5, 5, 5, 5, 4, 3, 8, 1, 1};
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(operPrec[i], grades[i]);
}
#endif

} // namespace
