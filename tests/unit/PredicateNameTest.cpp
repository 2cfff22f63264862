// Predicate names are read as the schema compiler reads class and member names, digits included,
// while every predicate that parsed before keeps its result.
#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "tessdb.h"

namespace {

// Compiled counterpart of the Item description built in SetUp. Its members follow the four added
// properties in order, and two of the names end in digits.
class NamedItem : public d_Object {
public:
    d_Long code;
    d_Long size;
    d_Long size2;
    d_Long code5;
};

// Counterpart of Item2, a class name made of Item and a digit, whose item1 refers to an Item.
class NamedItem2 : public d_Object {
public:
    d_Long size2;
    d_Ref<NamedItem> item1;
};

// Class ids the queries use for Item and Item2.
const uint16_t cItemClass = 100;
const uint16_t cItem2Class = 101;

class PredicateNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // init comes before the schema is built, and deinit runs in TearDown after the database is
        // deleted.
        oTessel::init();
        d_String none("");
        oClass *item = new oClass("Item");
        item->makePersistent();
        for (const char *member : {"code", "size", "size2", "code5"})
            item->addProperty(member, oMember::tLong, oMember::stored, none);
        oInterfaceManager::registerInterface("names", item);
        oClass *item2 = new oClass("Item2");
        item2->makePersistent();
        item2->addProperty("size2", oMember::tLong, oMember::stored, none);
        item2->addProperty("item1", oMember::tRef, oMember::stored, d_String("names::Item"));
        oInterfaceManager::registerInterface("names", item2);
        d_Project project;
        database = new d_Database();
        database->create(project, temp.file("names").c_str(), 100000, 50000, 10000, 5000);

        d_Transaction filling;
        filling.begin();
        // Each row gives code, size, size2 and code5 for one of items 0 to 2, matching the table
        // in the test's comment.
        const d_Long items[3][4] = {{5, 1, 2, 50}, {6, 3, 1, 5}, {7, 2, 3, 0}};
        NamedItem *made[3];
        for (int i = 0; i < 3; ++i) {
            made[i] = new (database, "Item") NamedItem;
            made[i]->code = items[i][0];
            made[i]->size = items[i][1];
            made[i]->size2 = items[i][2];
            made[i]->code5 = items[i][3];
        }
        for (int i = 0; i < 2; ++i) {
            NamedItem2 *other = new (database, "Item2") NamedItem2;
            other->size2 = 7 + i;
            // Item2 slots 0 and 1 refer to items 0 and 1; item 2 has no referrer.
            other->item1 = made[i];
        }
        filling.commit();
    }

    void TearDown() override
    {
        delete database;
        oTessel::deinit();
    }

    // The slots selected, as {0 2}, or the error's text.
    std::string outcome(uint16_t classId, const char *predicate)
    {
        d_Transaction reading;
        reading.begin();
        std::string result;
        try {
            d_Varray<d_Ref_Any> found;
            // Fills found with one reference per matching slot, or throws a d_Error whose text
            // becomes the outcome.
            oSQLLanguage::executeQuery(database, classId, predicate, &found);
            d_Iterator<d_Ref_Any> walk = found.create_iterator();
            d_Ref_Any each;
            result = "{";
            while (walk.next(each))
                result += (result.size() > 1 ? " " : "") + std::to_string(each.oid.objectNumber);
            result += "}";
        } catch (const d_Error &error) {
            result = error.what();
        }
        // Commit runs after both success and error, so the transaction always closes.
        reading.commit();
        return result;
    }

    TempDir temp;
    d_Database *database = nullptr;
};

// Prefix of every syntax error's text; the cases list only what follows it.
const char *const cSyntax = "Syntax error in query predicate. ";

TEST_F(PredicateNameTest, NamesWithDigitsAreReadWhereTheyCouldNotBeAndEveryOtherPredicateKeepsItsResult)
{
    // Items: 0 {code 5, size 1, size2 2, code5 50}, 1 {6, 3, 1, 5}, 2 {7, 2, 3, 0}; Item2s: 0
    // {size2 7, item1 -> item 0}, 1 {8, item 1}. Before: what the predicate gave while names were
    // letters and underscores only; after: what it gives now.
    const struct {
        uint16_t classId;
        const char *predicate;
        std::string before;
        std::string after;
    } cases[] = {
        {cItemClass, "Item.code=5", "{0}", "{0}"},
        {cItemClass, "Item.code = 05", "{0}", "{0}"},
        {cItemClass, "Item.code5 = 5", "Missing operator between two operands.", "{1}"},
        {cItemClass, "Item.code5=5", "Missing operator between two operands.", "{1}"},
        {cItemClass, "Item.code5", "Missing operator between two operands.", "{}"},
        {cItemClass, "Item.size2>1", "Missing operator between two operands.", "{0 2}"},
        {cItemClass, "Item.size2 > 1", "Missing operator between two operands.", "{0 2}"},
        {cItemClass, "Item.size2>1AND Item.code<7", "Missing operator between two operands.", "{0}"},
        {cItemClass, "Item.code1 = 5", "Missing operator between two operands.",
         "<code1> is not a member of class Item."},
        // Operator words and numbers written against what follows them.
        {cItemClass, "Item.code=5OR Item.code=7", "{0 2}", "{0 2}"},
        {cItemClass, "Item.code=5ORItem.code=7", "{0 2}", "{0 2}"},
        {cItemClass, "Item.code = 5and Item.size = 1", "{0}", "{0}"},
        {cItemClass, "Item.code = 5 AND2 = 2", "{0}", "{0}"},
        {cItemClass, "Item.code=6 OR3>2", "{0 1 2}", "{0 1 2}"},
        {cItemClass, "5Item = 5", "{0 1 2}", "{0 1 2}"},
        {cItemClass, "5abc", "Unknow symbol <abc>.", "Unknow symbol <abc>."},
        {cItemClass, "Item.code = 5abc", "Unknow symbol <abc>.", "Unknow symbol <abc>."},
        {cItemClass, "_Item.code = 5", "Unknow symbol <_Item.code = 5>.", "Unknow symbol <_Item.code = 5>."},
        // A class name that no step follows makes no token, up to its first digit as before.
        {cItemClass, "Item5 = 5", "{0 1 2}", "{0 1 2}"},
        {cItemClass, "Item2 = 2", "{0 1 2}", "{0 1 2}"},
        {cItemClass, "Item2 Item.code = 6", "Missing operator between two operands.",
         "Missing operator between two operands."},
        {cItemClass, "Item1.code = 5", "Unknow symbol <.code = 5>.", "Unknow symbol <.code = 5>."},
        {cItemClass, "Item.code = 5 AND Item2.size2 = 7", "Unknow symbol <.size2 = 7>.",
         "<Item2> is not the class of the query."},
        {cItem2Class, "Item2.size2 = 7", "Unknow symbol <.size2 = 7>.", "{0}"},
        {cItem2Class, "Item2->item1->code5 = 50", "Unknow symbol <item1->code5 = 50>.", "{0}"},
        {cItem2Class, "Item2.item1.size2 = 1", "Unknow symbol <.item1.size2 = 1>.", "{1}"},
        {cItem2Class, "Item2.item1.code=6", "Unknow symbol <.item1.code=6>.", "{1}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.predicate);
        // An expected outcome that starts with a brace is a selection; anything else is an error
        // detail, checked with cSyntax in front.
        bool selected = c.after[0] == '{';
        EXPECT_EQ(outcome(c.classId, c.predicate), selected ? c.after : cSyntax + c.after);
        // What selected before selects the same now.
        if (c.before[0] == '{') {
            EXPECT_EQ(c.after, c.before);
        }
    }
}

} // namespace
