#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BusinessSchema.h"
#include "oProperty.h"
#include "oQProgram.h"
#include "oStorage.h"

namespace {

// A value token described by kind and value; kind -1 stands for no token. A computed value unless
// marked a literal or a member's value.
struct Value {
    enum origins { computed, literal, member };
    int kind;
    int64_t number;
    const char *text;
    origins origin;
};
constexpr Value none{-1, 0, nullptr, Value::computed};
constexpr Value S(int64_t v) { return {oQItem::tShort, v, nullptr, Value::computed}; }
constexpr Value US(int64_t v) { return {oQItem::tUShort, v, nullptr, Value::computed}; }
constexpr Value L(int64_t v) { return {oQItem::tLong, v, nullptr, Value::computed}; }
constexpr Value UL(int64_t v) { return {oQItem::tULong, v, nullptr, Value::computed}; }
constexpr Value B(bool v) { return {oQItem::tBoolean, v, nullptr, Value::computed}; }
constexpr Value Str(const char *t) { return {oQItem::tString, 0, t, Value::computed}; }
constexpr Value Ref() { return {oQItem::tRef, 0, nullptr, Value::computed}; }
constexpr Value Lit(Value v) { return {v.kind, v.number, v.text, Value::literal}; }
constexpr Value Mem(Value v) { return {v.kind, v.number, v.text, Value::member}; }

std::unique_ptr<oQValue> makeValue(const Value &v)
{
    switch (v.kind) {
    case oQItem::tShort: return std::make_unique<oQValueShort>(int16_t(v.number));
    case oQItem::tUShort: return std::make_unique<oQValueUShort>(uint16_t(v.number));
    case oQItem::tLong: return std::make_unique<oQValueLong>(int32_t(v.number));
    case oQItem::tULong: return std::make_unique<oQValueULong>(uint32_t(v.number));
    case oQItem::tBoolean: return std::make_unique<oQValueBoolean>(v.number != 0);
    case oQItem::tString: return std::make_unique<oQValueString>(d_String(v.text));
    case oQItem::tRef: return std::make_unique<oQValueRef>();
    default: return nullptr;
    }
}

std::unique_ptr<oQValue> make(const Value &v)
{
    // Only bound, never read: the tokens keep the values they were made with.
    static oProperty bound("bound", oMember::tLong, oMember::stored, nullptr, 0, 0);
    std::unique_ptr<oQValue> value = makeValue(v);
    if (value && v.origin == Value::literal)
        value->literal = true;
    if (value && v.origin == Value::member)
        value->dynamicBind(cCustomerClass, &bound);
    return value;
}

int64_t numberOf(const oQValue *v)
{
    switch (v->valueKind) {
    case oQItem::tShort: return static_cast<const oQValueShort *>(v)->value;
    case oQItem::tLong: return static_cast<const oQValueLong *>(v)->value;
    case oQItem::tBoolean: return static_cast<const oQValueBoolean *>(v)->value;
    default: return INT64_MIN;
    }
}

struct ComputeCase {
    Value left;
    oQOperator::types op;
    Value right;
    Value expected; // none: no value
};

TEST(QueryComputeTest, ValuesComputeByTheKindOfTheLeftOperand)
{
    using O = oQOperator;
    const ComputeCase cases[] = {
        // Short: 16-bit wrapping arithmetic, right operands cut to 16 bits.
        {S(30000), O::plus, S(30000), S(-5536)},
        {S(7), O::dividedBy, S(-2), S(-3)},
        {S(-32768), O::dividedBy, L(-1), S(-32768)},
        {S(1), O::equal, L(65537), B(true)},
        {S(-1), O::less, UL(0), B(true)},
        {S(5), O::dividedBy, S(0), none},
        {S(1), O::equal, B(true), none},
        // Long: 32-bit wrapping arithmetic, signed comparison.
        {L(INT32_MAX), O::plus, L(1), L(INT32_MIN)},
        {L(INT32_MIN), O::dividedBy, L(-1), none},
        {L(5), O::dividedBy, L(0), none},
        {L(-1), O::equal, UL(4294967295), B(true)},
        {L(-1), O::less, S(0), B(true)},
        {L(1), O::equal, US(1), B(true)},
        {L(6), O::minus, L(2), L(4)},
        {L(6), O::times, L(-2), L(-12)},
        {L(3), O::greaterEqual, L(3), B(true)},
        {L(3), O::lessEqual, L(2), B(false)},
        {L(3), O::notEqual, L(2), B(true)},
        {L(1), O::like, L(1), none},
        {L(1), O::logicalAnd, L(1), none},
        {L(1), O::equal, none, none},
        {L(1), O::equal, Str("1"), none},
        // ULong: unsigned comparison, arithmetic answered as a Long with the same bits.
        {UL(4294967295), O::greater, L(1), B(true)},
        {UL(0), O::greater, L(-1), B(false)},
        {UL(3), O::minus, L(5), L(-2)},
        {UL(4000000000), O::dividedBy, L(2), L(2000000000)},
        {UL(5), O::dividedBy, L(0), none},
        // Boolean: comparison of the bytes and the logical operators.
        {B(true), O::greater, B(false), B(true)},
        {B(true), O::logicalAnd, B(false), B(false)},
        {B(false), O::logicalOr, B(true), B(true)},
        {B(true), O::logicalNot, none, B(false)},
        {B(true), O::plus, B(true), none},
        {B(true), O::equal, L(1), none},
        {B(true), O::logicalAnd, none, none},
        // String: unsigned byte-wise order, a prefix first.
        {Str("ab"), O::less, Str("abc"), B(true)},
        {Str("\xC3\x89"), O::greater, Str("z"), B(true)},
        {Str(""), O::equal, Str(""), B(true)},
        {Str("a"), O::equal, L(1), none},
        {Str("a"), O::plus, Str("b"), none},
        {Str("a"), O::like, Str("a"), none},
        // Kinds without rules.
        {US(1), O::equal, L(1), none},
        {Ref(), O::equal, Ref(), none},
        // A literal compared with a member or a literal: as numbers, whatever their types.
        {Mem(L(-1294967296)), O::equal, Lit(UL(3000000000)), B(false)},
        {Mem(L(7)), O::less, Lit(UL(3000000000)), B(true)},
        {Mem(S(1)), O::equal, Lit(L(65537)), B(false)},
        {Mem(S(-1)), O::greater, Lit(L(65535)), B(false)},
        {Mem(UL(3000000000)), O::equal, Lit(UL(3000000000)), B(true)},
        {Lit(UL(3000000000)), O::greater, Mem(L(-1294967296)), B(true)},
        {Lit(L(5)), O::less, Mem(UL(4000000000)), B(true)},
        {Lit(L(5)), O::less, Lit(UL(3000000000)), B(true)},
        {Mem(L(-1)), O::equal, Mem(UL(4294967295)), B(true)},
        // A computed value takes a literal in its own type, as arithmetic wrapped it.
        {L(-1294967296), O::equal, Lit(UL(3000000000)), B(true)},
        {S(1), O::equal, Lit(L(65537)), B(true)},
        {Lit(UL(3000000000)), O::plus, Lit(L(0)), L(-1294967296)},
        {Lit(UL(3000000000)), O::dividedBy, Lit(L(2)), L(1500000000)},
        {Mem(L(5)), O::equal, Lit(Str("5")), none},
        {Mem(B(true)), O::equal, Lit(L(1)), none},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const ComputeCase &c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        std::unique_ptr<oQValue> left = make(c.left);
        std::unique_ptr<oQValue> right = make(c.right);
        oQOperator op(c.op);
        std::unique_ptr<oQValue> result(left->compute(&op, right.get()));
        if (c.expected.kind == -1) {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->valueKind, c.expected.kind);
        EXPECT_EQ(numberOf(result.get()), c.expected.number);
        EXPECT_EQ(result->member, nullptr);
    }
}

TEST(QueryComputeTest, OperatorsTakeTheirPrecedences)
{
    const uint8_t expected[14] = {5, 5, 5, 5, 5, 5, 5, 6, 6, 7, 7, 4, 3, 8};
    for (int kind = 0; kind < 14; ++kind) {
        EXPECT_EQ(oQOperator::precedences[kind], expected[kind]);
        EXPECT_EQ(oQOperator(oQOperator::types(kind)).precedence, expected[kind]);
    }
}

TEST(QueryComputeTest, TheReductionRefusesListsThatDoNotAlternate)
{
    // Each list is evaluated from its first to its last item and must answer false at once.
    auto evaluate = [](std::vector<oQItem *> list) {
        oArray<oQItem *> items(8, -1);
        for (oQItem *item : list)
            items.add(item);
        bool answer = oSQLLanguage::evaluate(items, 0, int32_t(items.getCount()) - 1);
        for (oQItem *item : list)
            delete item;
        return answer;
    };
    using O = oQOperator;
    EXPECT_FALSE(evaluate({new O(O::logicalNot), new O(O::logicalNot), new oQValueBoolean(true)}));
    EXPECT_FALSE(evaluate({new oQValueBoolean(true), new oQValueBoolean(true)}));
    EXPECT_FALSE(evaluate({new O(O::equal)}));
    EXPECT_FALSE(evaluate({new oQValueLong(1), new O(O::equal)}));
    EXPECT_TRUE(evaluate({new O(O::logicalNot), new oQValueBoolean(false)}));
}

// A token list that owns its tokens, written as words: an integer is a Long literal, t and f are
// Booleans, anything else an operator by its text.
class Tokens {
public:
    explicit Tokens(const std::string &words) : items(64, -1)
    {
        // Every word takes two characters at least, with its blank.
        items.reserve(uint32_t(words.size() / 2 + 1));
        std::istringstream read(words);
        std::string word;
        while (read >> word) {
            int kind = 0;
            while (kind < 14 && word != oQOperator(oQOperator::types(kind)).getText())
                ++kind;
            if (kind < 14)
                items.add(new oQOperator(oQOperator::types(kind)));
            else if (word == "t" || word == "f")
                items.add(new oQValueBoolean(word == "t"));
            else
                items.add(new oQValueLong(std::stoi(word)));
        }
    }
    ~Tokens() { items.deleteAll(); }

    int32_t last() const { return int32_t(items.getCount()) - 1; }

    oArray<oQItem *> items;
};

std::string repeated(const std::string &words, int times, const std::string &end)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += words + " ";
    return text + end;
}

TEST(QueryReductionTest, WorkingOutTheReductionVisitsEachItemAFewTimes)
{
    // Patterns that reduce in one pass, in passes by precedence level, and with NOTs between.
    const char *const patterns[] = {
        "1 = 1 OR",
        "1 * 2 + 3 = 5 AND 4 > 3 OR",
        "NOT t OR 1 = 2 AND 3 < 4 + 5 * 6 OR",
        "1 - 2 - 3 + 4 * 5 / 6 = 7 AND NOT f AND",
    };
    for (const char *pattern : patterns) {
        SCOPED_TRACE(pattern);
        uint64_t visits[2];
        uint32_t items[2];
        const int times[2] = {500, 8000};
        for (int size = 0; size < 2; ++size) {
            Tokens list(repeated(pattern, times[size], "t"));
            oQProgram program;
            ASSERT_TRUE(program.build(list.items, 0, list.last(), oQProgram::tokenValues));
            visits[size] = program.getVisits();
            items[size] = list.items.getCount();
        }
        EXPECT_LE(visits[1], 6u * items[1]);
        // Repeated 16 times as often, the pattern costs about 16 times the visits (256 if quadratic).
        EXPECT_LE(visits[1], 17u * visits[0]);
    }
}

TEST(QueryReductionTest, SixteenThousandTermsEvaluateByTheirLastTerm)
{
    for (const char *last : {"7 = 7", "7 = 8"}) {
        Tokens list(repeated("1 = 2 OR", 16000, last));
        oQProgram program;
        ASSERT_TRUE(program.build(list.items, 0, list.last(), oQProgram::tokenValues));
        // Each term's comparison in a first pass, its OR in a second.
        EXPECT_LE(program.getVisits(), 3u * 16001);
        EXPECT_EQ(oSQLLanguage::evaluate(list.items, 0, list.last()), last[4] == '7') << last;
        // The list is left as it was.
        EXPECT_EQ(list.items.getCount(), 16000u * 4 + 3);
    }
}

TEST(QueryComputeTest, TheReductionAnswersWhatComputeAnswers)
{
    const Value values[] = {S(-1), S(7), US(65535), L(-1), L(7), L(65543), UL(4294967295), UL(7),
                            B(false), B(true), Str(""), Str("ab"), Str("b"), Ref(),
                            // Literals and members' values, which compare with each other as numbers.
                            Lit(L(7)), Lit(L(65543)), Lit(UL(3000000000)), Lit(Str("b")),
                            Mem(S(-1)), Mem(L(-1294967296)), Mem(UL(3000000000))};
    auto truthOf = [](oQValue *value) {
        std::unique_ptr<oQValue> owned(value);
        return value && value->valueKind == oQItem::tBoolean && static_cast<oQValueBoolean *>(value)->value;
    };
    for (const Value &first : values)
        for (int kind = 0; kind < 14; ++kind)
            for (const Value &second : values) {
                oQOperator::types op = oQOperator::types(kind);
                bool prefix = op == oQOperator::logicalNot;
                std::unique_ptr<oQValue> left = make(first);
                std::unique_ptr<oQValue> right = make(second);
                oQOperator token(op);
                oArray<oQItem *> items(4, -1);
                if (prefix) {
                    items.add(&token);
                    items.add(left.get());
                } else {
                    items.add(left.get());
                    items.add(&token);
                    items.add(right.get());
                }
                SCOPED_TRACE("kind " + std::to_string(first.kind) + " op " + token.getText() + " kind " +
                             std::to_string(second.kind) + " value " + std::to_string(second.number));
                bool expected = truthOf(left->compute(&token, prefix ? nullptr : right.get()));
                EXPECT_EQ(oSQLLanguage::evaluate(items, 0, int32_t(items.getCount()) - 1), expected);
            }
}

// Persons 0 (no name, 20), 1 Ann (60), 2 Émile (30); customers 0 Smith, 1 Jones, 2 Brown,
// 3 O'Hara; invoices 0 to 3 owned by Smith, Jones, nobody and O'Hara.
class QueryTest : public BusinessTest {
protected:
    void SetUp() override
    {
        BusinessTest::SetUp();
        transaction.begin();
        newPerson(nullptr, 20);
        newPerson("Ann", 60);
        newPerson("\xC3\x89mile", 30);
        Customer *smith = newCustomer("Smith", 35, 5, 100, true);
        Customer *jones = newCustomer("Jones", 25, 7, 4000000000u, false);
        newCustomer("Brown", 45, -5, 0, true);
        Customer *ohara = newCustomer("O'Hara", 32, 5, 7, false);
        newInvoice(1, smith);
        newInvoice(2, jones);
        newInvoice(3, nullptr);
        newInvoice(4, ohara);
        transaction.commit();
    }

    std::vector<uint32_t> slotsOf(d_Varray<d_Ref_Any> &result)
    {
        std::vector<uint32_t> slots;
        d_Iterator<d_Ref_Any> walk = result.create_iterator();
        d_Ref_Any found;
        while (walk.next(found))
            slots.push_back(found.oid.objectNumber);
        return slots;
    }

    std::vector<uint32_t> select(uint16_t classId, const char *predicate)
    {
        d_Varray<d_Ref_Any> result;
        transaction.begin();
        oSQLLanguage::executeQuery(database, classId, predicate, &result);
        std::vector<uint32_t> slots = slotsOf(result);
        transaction.commit();
        return slots;
    }

    // The error a count with the predicate raises: its kind and text.
    std::pair<d_Long, std::string> errorOf(uint16_t classId, const char *predicate)
    {
        return raisedBy([&] { oSQLLanguage::countObjects(database, classId, predicate); });
    }
};

typedef std::vector<uint32_t> Slots;

TEST_F(QueryTest, PredicatesSelectTheMatchingSlots)
{
    const struct {
        uint16_t classId;
        const char *predicate;
        Slots slots;
    } cases[] = {
        {cCustomerClass, "", {0, 1, 2, 3}},
        {cCustomerClass, nullptr, {0, 1, 2, 3}},
        {cCustomerClass, "Customer.code = 5", {0, 3}},
        {cCustomerClass, "Customer->code = 5", {0, 3}},
        {cCustomerClass, "\t Customer.code=5\n", {0, 3}},
        {cCustomerClass, "Customer.code != 5", {1, 2}},
        {cCustomerClass, "Customer.code <> 5", {1, 2}},
        {cCustomerClass, "Customer.code > 5", {1}},
        {cCustomerClass, "Customer.code >= 5", {0, 1, 3}},
        {cCustomerClass, "Customer.code < 5", {2}},
        {cCustomerClass, "Customer.code <= 5", {0, 2, 3}},
        {cCustomerClass, "Customer.code = 0 - 5", {2}},
        // Members of a base, through the base's name or the class's own.
        {cCustomerClass, "Person.age > 30 AND Person.age < 40", {0, 3}},
        {cCustomerClass, "Customer.age > 30 and Customer.age < 40", {0, 3}},
        {cCustomerClass, "Customer.age * 1000 = 0 - 30536", {0}},
        {cCustomerClass, "Customer.age / 10 = 3", {0, 3}},
        // Unsigned members compare unsigned; arithmetic on them answers the same bits signed.
        {cCustomerClass, "Customer.balance > 2147483647", {1}},
        {cCustomerClass, "Customer.balance - 1 = 0 - 1", {2}},
        // Booleans and the grouping of the reduction.
        {cCustomerClass, "Customer.vip", {0, 2}},
        {cCustomerClass, "NOT Customer.vip", {1, 3}},
        {cCustomerClass, "Customer.code = 7 OR NOT Customer.vip", {1, 3}},
        {cCustomerClass, "Customer.vip AND Customer.code = 5", {0}},
        {cCustomerClass, "Customer.code = 5 OR Customer.code = 7 AND Customer.vip", {0, 3}},
        {cCustomerClass, "Customer.code - 3 - 1 = 1", {0, 3}},
        {cCustomerClass, "Customer.code = 1 * 2 + 3", {0, 3}},
        {cCustomerClass, "Customer.code + 1 * 2 = 7", {}},
        {cCustomerClass, "Customer.code", {}},
        {cCustomerClass, "Customer.code / 0 = 1", {}},
        // Words match whatever their case and by their first letters.
        {cCustomerClass, "Customer.code = 7 Or Customer.code = 5", {0, 1, 3}},
        {cCustomerClass, "Customer.code = 7 orCustomer.code = 5", {0, 1, 3}},
        // Strings in either quote, compared byte by byte.
        {cCustomerClass, "Customer.name = 'Smith'", {0}},
        {cCustomerClass, "Customer.name = \"O'Hara\"", {3}},
        {cCustomerClass, "Customer.name <= 'Jones'", {1, 2}},
        {cCustomerClass, "Customer.name > 'Smit'", {0}},
        {cCustomerClass, "Customer.name like 'S'", {}},
        {cPersonClass, "Person.name = ''", {0}},
        {cPersonClass, "Person.name > 'z'", {2}},
        // Paths through references; a null reference or a path ending on one never matches.
        {cInvoiceClass, "Invoice->ownCustomer->code = 5", {0, 3}},
        {cInvoiceClass, "Invoice.ownCustomer->name = 'Jones'", {1}},
        {cInvoiceClass, "Invoice->ownCustomer.age > 30", {0, 3}},
        {cInvoiceClass, "NOT Invoice.ownCustomer.vip", {1, 3}},
        {cInvoiceClass, "Invoice.number = 3 OR Invoice.ownCustomer.code = 5", {0, 3}},
        {cInvoiceClass, "Invoice.ownCustomer = Invoice.ownCustomer", {}},
        {cCustomerClass, "Customer.vip OR NOT Customer.vip", {0, 1, 2, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.predicate ? c.predicate : "(null)");
        EXPECT_EQ(select(c.classId, c.predicate), c.slots);
    }
}

TEST_F(QueryTest, MembersCompareWithIntegerLiteralsAsNumbersOnEveryRoad)
{
    // Slot 4: a d_Long code and a d_ULong balance of the same 32 bits.
    transaction.begin();
    newCustomer("Wrap", 50, -1294967296, 3000000000u, false);
    transaction.commit();
    // code (d_Long) 5, 7, -5, 5, -1294967296; balance (d_ULong) 100, 4000000000, 0, 7, 3000000000;
    // age (d_Short) 35, 25, 45, 32, 50.
    const struct {
        const char *predicate;
        Slots slots;
    } cases[] = {
        // A d_ULong member with any literal up to 4294967295, from either side.
        {"Customer.balance = 4000000000", {1}},
        {"Customer.balance >= 3000000000", {1, 4}},
        {"Customer.balance < 4294967295", {0, 1, 2, 3, 4}},
        {"Customer.balance = 4294967295", {}},
        {"4000000000 = Customer.balance", {1}},
        {"5 < Customer.balance", {0, 1, 3, 4}},
        {"Customer.balance > 2147483647", {1, 4}},
        // A literal beyond the member type's range equals none of its values and is above them all.
        {"Customer.code = 3000000000", {}},
        {"Customer.code != 3000000000", {0, 1, 2, 3, 4}},
        {"Customer.code < 3000000000", {0, 1, 2, 3, 4}},
        {"Customer.code >= 2147483648", {}},
        {"3000000000 > Customer.code", {0, 1, 2, 3, 4}},
        {"Customer.age = 65571", {}},
        {"Customer.age < 40000", {0, 1, 2, 3, 4}},
        {"Customer.age = 35", {0}},
        // Arithmetic wraps in 32 bits, and a computed value is compared with a literal by its bits.
        {"Customer.balance = 3000000000 + 0", {4}},
        {"Customer.balance + 0 = 3000000000", {4}},
        {"Customer.balance / 2 = 2000000000", {1}},
        {"Customer.balance - 1 = 3999999999", {1}},
        {"Customer.code = 3000000000 + 0", {4}},
        {"Customer.code + 0 = 3000000000", {4}},
        // Literals with each other.
        {"5 < 3000000000", {0, 1, 2, 3, 4}},
        {"4294967295 = 4294967295", {0, 1, 2, 3, 4}},
        // A literal of another kind than the member's matches nothing; a Boolean member is a condition.
        {"Customer.vip = 1", {}},
        {"Customer.code = '5'", {}},
        {"Customer.name = 5", {}},
        {"Customer.vip", {0, 2}},
        {"NOT Customer.vip", {1, 3, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.predicate);
        EXPECT_EQ(select(cCustomerClass, c.predicate), c.slots);
        // The same with a computation beside it, which no comparison reads straight from the record.
        std::string computed = std::string(c.predicate) + " OR Customer.code + 0 = 999";
        EXPECT_EQ(select(cCustomerClass, computed.c_str()), c.slots);
    }
}

TEST_F(QueryTest, SyntaxErrorsCarryTheirDetail)
{
    const struct {
        const char *predicate;
        const char *detail;
    } cases[] = {
        {"Customer.codex = 1", ". <codex> is not a member of class Customer."},
        {"Invoice.ownCustomer.number = 1", ". <number> is not a member of class Customer."},
        {"Customer. = 1", ". Unknow field <Customer>."},
        {"Invoice.ownCustomer-> = 1", ". Unknow field <ownCustomer>."},
        {"Customer.code = 5 %", ". Unknow symbol <%>."},
        {"Customer.code = 1 order", ". Unknow symbol <der>."},
        {"Customer.code.x = 1", ". Unknow symbol <.x = 1>."},
        {"Customer.name = 'Smith", ". Unterminated string"},
        {"Customer.name = \"Smith'", ". Unterminated string"},
        {"Invoice.amount = 1", ". <amount> cannot be used in a predicate."},
        {"Customer.code = -5", ". Missing operand before <->."},
        {"Customer = 5", ". Missing operand before <=>."},
        {"NOT NOT Customer.vip", ". Missing operand before <NOT>."},
        {"Customer.code = 5 Customer.code", ". Missing operator between two operands."},
        {"Customer.vip NOT Customer.vip", ". Missing operator before <NOT>."},
        {"Customer.code =", ". Missing operand after <=>."},
        {"Customer", ". Missing operand."},
        {" \t", ". Missing operand."},
        {"Customer.code < 4294967296", ". <4294967296> is larger than 4294967295."},
        {"99999999999999999999999 = 1", ". <99999999999999999999999> is larger than 4294967295."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.predicate);
        EXPECT_EQ(errorOf(cCustomerClass, c.predicate),
                  std::make_pair(d_Long(3200), "Syntax error in query predicate" + std::string(c.detail)));
    }
}

TEST_F(QueryTest, APathFromAnotherClassIsRefusedBeforeAnythingIsAppended)
{
    const struct {
        uint16_t classId;
        const char *predicate;
        const char *cls;
    } cases[] = {
        {cInvoiceClass, "Customer.vip OR NOT Customer.vip", "Customer"},
        {cCustomerClass, "Customer.code = 5 AND Invoice.number = 1", "Invoice"},
        // A derived class is not a base of the queried class.
        {cPersonClass, "Customer.code = 5", "Customer"},
        {7, "pProperty.pOffset = 1", "pProperty"},
    };
    transaction.begin();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.predicate);
        std::string text = "Syntax error in query predicate. <" + std::string(c.cls) + "> is not the class of the query.";
        d_Varray<d_Ref_Any> result;
        oSQLLanguage::executeQuery(database, cCustomerClass, "Customer.code = 7", &result);
        const std::function<void()> roads[] = {
            [&] { oSQLLanguage::executeQuery(database, c.classId, c.predicate, &result); },
            [&] { oSQLLanguage::executeOne(database, c.classId, c.predicate); },
            [&] { oSQLLanguage::countObjects(database, c.classId, c.predicate); },
        };
        for (const auto &road : roads)
            EXPECT_EQ(raisedBy(road), std::make_pair(d_Long(3200), text));
        EXPECT_EQ(slotsOf(result), (Slots{1}));
    }
    transaction.commit();
}

TEST_F(QueryTest, ASystemClassIsNotTakenForADatabaseClassOfItsName)
{
    // A path's head is looked up in the database's classes first, so it names this one.
    oClass *namesake = new oClass("pProperty");
    namesake->makePersistent();
    namesake->addProperty("pOffset", oMember::tLong, oMember::stored, d_String(""));
    ASSERT_TRUE(oInterfaceManager::registerInterface("business", namesake));
    EXPECT_EQ(errorOf(8, "pProperty.pOffset = 18"),
              std::make_pair(d_Long(3200),
                             std::string("Syntax error in query predicate. <pProperty> is not the class of the query.")));
}

TEST_F(QueryTest, SixteenThousandTermsSelectLikeTheirShortForm)
{
    transaction.begin();
    for (d_Long code = 100; code < 116; ++code)
        newCustomer("More", 40, code, 0, false);
    transaction.commit();
    // The same terms compared straight and through a computation.
    for (const char *member : {"Customer.code", "Customer.code + 0"}) {
        std::string predicate;
        for (int term = 0; term < 16000; ++term) {
            int code = term == 5000 ? 5 : term == 12000 ? 107 : 1000 + term;
            predicate += std::string(member) + " = " + std::to_string(code) + " OR ";
        }
        predicate += "Customer.vip AND Customer.code < 0";
        EXPECT_EQ(select(cCustomerClass, predicate.c_str()), (Slots{0, 2, 3, 11})) << member;
    }
}

TEST_F(QueryTest, SystemClassesAreQueriedInTheirSharedTable)
{
    // Every system class's records lie in table 0, stored schema and dictionary alike.
    EXPECT_EQ(oSQLLanguage::countObjects(database, 7, "pClass.name = 'Customer'"), 1u);
    EXPECT_EQ(oSQLLanguage::countObjects(database, 8, "pProperty.name = 'vip' AND pProperty.pOffset = 18"), 1u);
    EXPECT_EQ(oSQLLanguage::countObjects(database, 8, "pProperty.name = 'vip' AND pProperty.pOffset + 0 = 18"), 1u);
    // Collecting them makes result blocks in that same table.
    uint32_t slots;
    ASSERT_TRUE(database->storage->countRecords(0, slots));
    EXPECT_EQ(select(4, "").size(), slots);
}

TEST_F(QueryTest, AScanReadsOnWhenItsVisitorMovesTheMappings)
{
    // Each visit adds a large image and many slots to the scanned table, which grows the data file
    // and the table by many steps and moves their mappings.
    class Growing : public oQueryVisitor {
    public:
        explicit Growing(oStorage *storage) : storage(storage), image(200000, 'g') {}
        bool visit(uint32_t slot) override
        {
            visited.push_back(slot);
            uint32_t added;
            for (int i = 0; i < 6000; ++i)
                grown = storage->addRecord(oInterfaceManager::getRefId(cCustomerClass), added,
                                           i == 0 ? uint32_t(image.size()) : 1, image.data()) &&
                        grown;
            return true;
        }

        oStorage *storage;
        std::string image;
        Slots visited;
        bool grown = true;
    } growing(database->storage);
    oSQLLanguage::scan(database, cCustomerClass, "Customer.code = 5 OR NOT Customer.vip", growing);
    EXPECT_TRUE(growing.grown);
    EXPECT_EQ(growing.visited, (Slots{0, 1, 3}));
}

TEST_F(QueryTest, QueriesSeeOnlyWhatTheLastCommitStored)
{
    transaction.begin();
    newCustomer("New", 50, 5, 0, false);
    d_Ref<Customer> smith(oSQLLanguage::executeOne(database, cCustomerClass, "Customer.name = 'Smith'"));
    ASSERT_NE(smith.ptr(), nullptr);
    smith.delete_object();
    EXPECT_EQ(oSQLLanguage::countObjects(database, cCustomerClass, "Customer.code = 5"), 2u);
    EXPECT_EQ(oSQLLanguage::countObjects(database, cCustomerClass, ""), 4u);
    transaction.commit();
    EXPECT_EQ(select(cCustomerClass, "Customer.code = 5"), (Slots{3, 4}));
    EXPECT_EQ(oSQLLanguage::countObjects(database->storage, cCustomerClass), 5u);
}

TEST_F(QueryTest, ResultsAreAppendedReferencesToTheQueriedClass)
{
    d_Varray<d_Ref_Any> result;
    // Without a transaction the first match has no block to go into.
    try {
        oSQLLanguage::executeQuery(database, cCustomerClass, "Customer.code = 5", &result);
        ADD_FAILURE() << "no error";
    } catch (const d_Error &error) {
        EXPECT_EQ(error.get_kind(), 3300);
    }
    transaction.begin();
    oSQLLanguage::executeQuery(database, cCustomerClass, "Customer.code = 5", &result);
    oSQLLanguage::executeQuery(database, cCustomerClass, "Customer.code = 5", &result);
    EXPECT_THROW(oSQLLanguage::executeQuery(database, cCustomerClass, "Customer.code = ", &result), d_Error);
    EXPECT_EQ(slotsOf(result), (Slots{0, 3, 0, 3}));
    d_Ref_Any first = *result.create_iterator();
    EXPECT_EQ(first.oid, oObjectId(1, database->storage->getId(), cCustomerClass, 0));
    d_Ref<Customer> smith(first);
    EXPECT_STREQ(smith->name.c_str(), "Smith");
    transaction.commit();
}

TEST_F(QueryTest, ExecuteOneAnswersTheFirstMatchOrANullReference)
{
    d_Ref_Any jones = oSQLLanguage::executeOne(database, cCustomerClass, "NOT Customer.vip");
    EXPECT_EQ(jones.oid, oObjectId(1, database->storage->getId(), cCustomerClass, 1));
    EXPECT_EQ(oSQLLanguage::executeOne(database, cCustomerClass, "").oid.objectNumber, 0u);
    EXPECT_EQ(oSQLLanguage::executeOne(database, cCustomerClass, "Customer.code = 99").oid.flag, 0);
}

TEST_F(QueryTest, ClassesWithoutAReferenceTable)
{
    const uint16_t unknownClass = 150;
    EXPECT_EQ(oSQLLanguage::countObjects(database->storage, unknownClass), 0u);
    EXPECT_EQ(oSQLLanguage::countObjects(database->storage, cInvoiceClass), 4u);
    EXPECT_EQ(errorOf(unknownClass, ""),
              std::make_pair(d_Long(1001), std::string("The class is not registered in the database schema")));
    // A syntax error is found before the table is looked for.
    EXPECT_EQ(errorOf(unknownClass, "%").first, 3200);
}

TEST_F(QueryTest, AClosedDatabaseIsRefused)
{
    database->close();
    EXPECT_EQ(errorOf(cCustomerClass, ""),
              std::make_pair(d_Long(1002), std::string("The database has already been closed")));
}

TEST_F(QueryTest, DamagedRecordsAreNeverReadPastAndNeverMatch)
{
    oStorage *storage = database->storage;
    uint16_t customers = oInterfaceManager::getRefId(cCustomerClass);
    uint16_t invoices = oInterfaceManager::getRefId(cInvoiceClass);
    // Brown (slot 2) gets code 5 and a name block reaching past the record's end; Jones (slot 1)
    // a record that ends inside its age.
    char brown[19] = {};
    uint32_t nameBlock[2] = {15, 100};
    d_Short age = 45;
    d_Long code = 5;
    std::memcpy(brown, nameBlock, 8);
    std::memcpy(brown + 8, &age, 2);
    std::memcpy(brown + 10, &code, 4);
    ASSERT_TRUE(storage->setRecord(customers, 2, sizeof brown, brown));
    ASSERT_TRUE(storage->setRecord(customers, 1, 9, brown));
    // Invoice 2 refers to a customer slot that does not exist, invoice 1 to Jones's short record.
    char invoice[14] = {};
    oObjectId missing(1, 0, cCustomerClass, 999);
    std::memcpy(invoice + 4, &missing, 8);
    ASSERT_TRUE(storage->setRecord(invoices, 2, sizeof invoice, invoice));

    EXPECT_EQ(select(cCustomerClass, "Customer.code = 5"), (Slots{0, 2, 3}));
    EXPECT_EQ(select(cCustomerClass, "Customer.code = 5 AND Customer.name != 'x'"), (Slots{0, 3}));
    EXPECT_EQ(select(cCustomerClass, "Customer.age > 0"), (Slots{0, 2, 3}));
    EXPECT_EQ(select(cInvoiceClass, "Invoice.ownCustomer.age > 0"), (Slots{0, 3}));
    EXPECT_EQ(select(cInvoiceClass, "Invoice.number = 0"), (Slots{2}));
}

} // namespace
