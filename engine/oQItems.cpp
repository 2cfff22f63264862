/*
 * Value tokens compute on one another: each kind's compute takes an operator and a right-hand
 * value and returns a new result token, or nullptr when the pair has none. Comparisons go through
 * relCompute, arithmetic through operCompute and the wrapping arithmetic helper, NOT, AND and OR
 * through logicCompute, and the integer kinds meet in integerCompute. Every oQItem is allocated
 * from a pool of freed blocks kept by size.
 */
#include "oQItems.h"

#include <cstring>
#include <limits>
#include <type_traits>

#include "oMember.h"
#include "oStreamable.h"

// Indexed by operator kind, as operatorTexts is; oQProgram::reduce lets the operator to the right
// go first only when its value here is higher.
const uint8_t oQOperator::precedences[14] = {5, 5, 5, 5, 5, 5, 5, 6, 6, 7, 7, 4, 3, 8};

namespace {

const char *const operatorTexts[14] = {"=", ">", "<", "!=", ">=", "<=", "LIKE",
                                       "+", "-", "*", "/",  "AND", "OR", "NOT"};

// Three-way order of two values of one kind.
template <class T> int order(const T &left, const T &right)
{
    return left < right ? -1 : (right < left ? 1 : 0);
}

// Texts order byte by byte as unsigned values, a prefix first.
int order(const d_String &left, const d_String &right)
{
    return std::strcmp(left.c_str(), right.c_str());
}

// Arithmetic that wraps at T's width. Division truncates toward zero; a division by zero, or one
// whose quotient a signed 32-bit value cannot hold, has no value.
template <class T> bool arithmetic(oQOperator::types kind, T left, T right, T &result)
{
    using Bits = typename std::make_unsigned<T>::type;
    // Both sides go through the unsigned type of T's width, so a sum or product wraps instead of
    // overflowing: int16_t 30000 + 10000 gives 40000, which T's 16 bits hold as -25536.
    uint64_t a = Bits(left);
    uint64_t b = Bits(right);
    switch (kind) {
    case oQOperator::plus:
        result = T(Bits(a + b));
        return true;
    case oQOperator::minus:
        result = T(Bits(a - b));
        return true;
    case oQOperator::times:
        result = T(Bits(a * b));
        return true;
    case oQOperator::dividedBy:
        if (right == 0)
            return false;
        if (std::is_same<T, int32_t>::value && left == std::numeric_limits<T>::min() && right == T(-1))
            return false;
        // Narrower signed values are divided at int width, where the quotient always fits.
        result = std::is_signed<T>::value ? T(int64_t(left) / int64_t(right)) : T(a / b);
        return true;
    default:
        return false;
    }
}

// Freed token blocks of up to cKeptClasses * 16 bytes, by size rounded up to 16, each class
// keeping at most cKeptBlocks; released when the program ends.
const size_t cKeptClasses = 8;
const unsigned cKeptBlocks = 64;

// Keeps freed blocks on one singly linked list per size class, the first bytes of each free block
// holding the link to the next one.
class TokenBlocks {
public:
    ~TokenBlocks()
    {
        for (Block *&head : heads)
            while (head) {
                Block *next = head->next;
                ::operator delete(head);
                head = next;
            }
    }

    // Rounds up to a multiple of 16: sizes 1 to 16 give class 0, 17 to 32 class 1, 129 class 8,
    // past the kept ones; size 0 wraps to the largest size_t.
    static size_t classOf(size_t size) { return (size + 15) / 16 - 1; }
    void *take(size_t size)
    {
        size_t kind = classOf(size);
        if (kind >= cKeptClasses)
            return ::operator new(size);
        Block *block = heads[kind];
        // A fresh block gets its class's full rounded size, so once freed it can serve any request
        // of that class.
        if (!block)
            return ::operator new((kind + 1) * 16);
        heads[kind] = block->next;
        --counts[kind];
        return block;
    }
    void give(void *freed, size_t size)
    {
        // The size must be the one take was given, so the block returns to its own class's list; a
        // full list or an unkept size frees it outright.
        size_t kind = classOf(size);
        if (kind >= cKeptClasses || counts[kind] >= cKeptBlocks) {
            ::operator delete(freed);
            return;
        }
        Block *block = static_cast<Block *>(freed);
        block->next = heads[kind];
        heads[kind] = block;
        ++counts[kind];
    }

private:
    struct Block {
        Block *next;
    };
    Block *heads[cKeptClasses] = {};
    unsigned counts[cKeptClasses] = {};
};

TokenBlocks tokenBlocks;

} // namespace

// Every token kind derived from oQItem, each with its own size, goes through the shared pool.
void *oQItem::operator new(size_t size)
{
    return tokenBlocks.take(size);
}

void oQItem::operator delete(void *block, size_t size)
{
    tokenBlocks.give(block, size);
}

const char *oQOperator::getText() const
{
    return operatorTexts[kind];
}

oQValue *oQValue::compute(oQOperator *, oQValue *)
{
    return nullptr;
}

bool oQValue::readMember(const d_Binary &record)
{
    // Decodes the member's stored value straight into this token's storage.
    char *address = valueAddress();
    return member && address && oStreamable::valueFromStream(address, record, member);
}

template <class T> bool oQValue::integerValue(T &out) const
{
    // Only the four integer kinds answer, converted to T: read as int16_t, a tLong of 70000
    // becomes 4464.
    switch (valueKind) {
    case tShort:
        out = T(static_cast<const oQValueShort *>(this)->value);
        return true;
    case tUShort:
        out = T(static_cast<const oQValueUShort *>(this)->value);
        return true;
    case tLong:
        out = T(static_cast<const oQValueLong *>(this)->value);
        return true;
    case tULong:
        out = T(static_cast<const oQValueULong *>(this)->value);
        return true;
    default:
        return false;
    }
}

// The widest form, which the reduction's direct comparisons read every integer in.
template bool oQValue::integerValue<int64_t>(int64_t &out) const;

template <class T, class U, class R> oQValue *oQValue::relCompute(R *&, T *left, oQOperator *op, U *right)
{
    // R's pointer only fixes the result type; a new boolean answers the six comparisons, and any
    // other operator gets nullptr.
    int sign = order(*left, *right);
    switch (op->kind) {
    case oQOperator::equal:
        return new oQValueBoolean(sign == 0);
    case oQOperator::greater:
        return new oQValueBoolean(sign > 0);
    case oQOperator::less:
        return new oQValueBoolean(sign < 0);
    case oQOperator::notEqual:
        return new oQValueBoolean(sign != 0);
    case oQOperator::greaterEqual:
        return new oQValueBoolean(sign >= 0);
    case oQOperator::lessEqual:
        return new oQValueBoolean(sign <= 0);
    default:
        return nullptr;
    }
}

template <class T, class U, class R> oQValue *oQValue::operCompute(R *&, T *left, oQOperator *op, U *right)
{
    T result;
    // The right value is first converted to T; a uint32_t sum of 3000000000 and 2000000000 wraps
    // to 705032704.
    if (!arithmetic(op->kind, *left, T(*right), result))
        return nullptr;
    // An unsigned result keeps its bits in a signed value of the same width.
    using Stored = decltype(R::value);
    return new R(Stored(result));
}

template <class T, class U, class R> oQValue *oQValue::logicCompute(R *&, T *left, oQOperator *op, U *right)
{
    // NOT reads only the left value; AND and OR need a right one.
    if (op->kind == oQOperator::logicalNot)
        return new R(!*left);
    if (!right)
        return nullptr;
    if (op->kind == oQOperator::logicalAnd)
        return new R(*left && *right);
    if (op->kind == oQOperator::logicalOr)
        return new R(*left || *right);
    return nullptr;
}

template <class T, class R> oQValue *oQValue::integerCompute(T *left, oQOperator *op, oQValue *right)
{
    // The right value must be an integer kind; its converted form is used only when the two are
    // not compared as numbers.
    T converted;
    if (!right || !right->integerValue(converted))
        return nullptr;
    R *resultKind = nullptr;
    if (op->isComparison() && comparesNumbers(this, right)) {
        // Both are integers here, which comparesNumbers made sure of.
        int64_t number = 0;
        int64_t other = 0;
        integerValue(number);
        right->integerValue(other);
        return relCompute(resultKind, &number, op, &other);
    }
    // Otherwise the right value was cut to the left type: against a short 5, a long 65541 reads as
    // 5 and compares equal.
    if (op->isComparison())
        return relCompute(resultKind, left, op, &converted);
    if (op->isArithmetic())
        return operCompute(resultKind, left, op, &converted);
    return nullptr;
}

oQValue *oQValueShort::compute(oQOperator *op, oQValue *right)
{
    return integerCompute<int16_t, oQValueShort>(&value, op, right);
}

oQValue *oQValueLong::compute(oQOperator *op, oQValue *right)
{
    return integerCompute<int32_t, oQValueLong>(&value, op, right);
}

oQValue *oQValueULong::compute(oQOperator *op, oQValue *right)
{
    return integerCompute<uint32_t, oQValueLong>(&value, op, right);
}

oQValue *oQValueBoolean::compute(oQOperator *op, oQValue *right)
{
    oQValueBoolean *resultKind = nullptr;
    if (op->kind == oQOperator::logicalNot)
        return logicCompute(resultKind, &value, op, static_cast<bool *>(nullptr));
    if (!right || right->valueKind != tBoolean)
        return nullptr;
    bool *other = &static_cast<oQValueBoolean *>(right)->value;
    if (op->isComparison())
        return relCompute(resultKind, &value, op, other);
    if (op->isLogical())
        return logicCompute(resultKind, &value, op, other);
    return nullptr;
}

bool oQValueBoolean::readMember(const d_Binary &record)
{
    uint8_t stored;
    if (!member || !oStreamable::valueFromStream(reinterpret_cast<char *>(&stored), record, member))
        return false;
    value = stored != 0;
    return true;
}

oQValue *oQValueString::compute(oQOperator *op, oQValue *right)
{
    if (!right || right->valueKind != tString || !op->isComparison())
        return nullptr;
    oQValueString *resultKind = nullptr;
    return relCompute(resultKind, &value, op, &static_cast<oQValueString *>(right)->value);
}
