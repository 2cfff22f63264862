/*
 * Turns a checked infix run of query tokens into a flat list of reductions and evaluates it as a
 * predicate. build validates the run with findFault, registers each value as a leaf with addLeaf,
 * and reduce collapses operators by precedence into reductions whose operands are leaves or
 * earlier reductions, so evaluating them in order finds each operand ready. planForms then gives
 * every reduction a direct form when it can; holdsDirectly decides such a program from raw bytes
 * without allocating, while holdsByCompute builds value tokens through their compute methods.
 * build must succeed before any evaluation, and it sizes the scratch vectors truths, current and
 * computed.
 */
#include "oQProgram.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "oInterfaceManager.h"
#include "oMappedRecords.h"
#include "oMember.h"
#include "oObjectId.h"
#include "oSQLLanguage.h"

namespace {

const uint32_t cNone = 0xFFFFFFFF;

bool isNot(const oQItem *item)
{
    return item && item->isOperator() && static_cast<const oQOperator *>(item)->kind == oQOperator::logicalNot;
}

bool isInteger(oQItem::types kind)
{
    return kind == oQItem::tShort || kind == oQItem::tUShort || kind == oQItem::tLong || kind == oQItem::tULong;
}

// Whether a value of the integer kind can be the number.
bool fits(oQItem::types kind, int64_t number)
{
    switch (kind) {
    case oQItem::tShort:
        return number >= INT16_MIN && number <= INT16_MAX;
    case oQItem::tLong:
        return number >= INT32_MIN && number <= INT32_MAX;
    case oQItem::tULong:
        return number >= 0 && number <= int64_t(UINT32_MAX);
    default:
        return false;
    }
}

template <class T> int order(T left, T right)
{
    return left < right ? -1 : (right < left ? 1 : 0);
}

// Texts order byte by byte as unsigned values, a prefix first.
int order(const char *left, uint32_t leftLength, const char *right, uint32_t rightLength)
{
    // Common bytes decide first, then length: "ab" against "abc" compares 2 equal bytes and is
    // ordered first as the shorter.
    int sign = std::memcmp(left, right, leftLength < rightLength ? leftLength : rightLength);
    return sign != 0 ? sign : order(leftLength, rightLength);
}

// By comparison kind, the outcomes that make it hold: bit 0 less, bit 1 equal, bit 2 greater.
const uint8_t cHoldsOn[6] = {2, 4, 1, 5, 6, 3};

// Whether the comparison holds between the two values, or between a three-way order and 0.
template <class T> bool answers(oQOperator::types comparison, T left, T right)
{
    // The shift is 0 when left is lower, 1 when equal, 2 when greater, picking that outcome's bit:
    // 3 against 5 tests bit 0, the less bit.
    return (cHoldsOn[comparison] >> ((left > right) - (left < right) + 1)) & 1;
}

bool answers(oQOperator::types comparison, int sign)
{
    // Compares the sign with 0, so a memcmp result of any size works.
    return answers(comparison, sign, 0);
}

template <class T> T stored(const char *bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

oQProgram::oQProgram() : source(tokenValues), built(false), direct(false), root{false, cNone}, visits(0) {}

oQProgram::faults oQProgram::findFault(const oArray<oQItem *> &items, int32_t start, int32_t end, int32_t &at)
{
    // Walks the run expecting an operand and an operator by turns, leaving at on the first item
    // out of place: "a AND" ends wanting an operand, "a b" puts an operand after an operand, "a
    // NOT b" lacks an operator before the NOT.
    at = start;
    if (start > end)
        return noOperand;
    bool operandExpected = true;
    for (int32_t i = start; i <= end; ++i) {
        at = i;
        const oQItem *item = items[uint32_t(i)];
        if (!item)
            return noOperand;
        if (!item->isOperator()) {
            if (!operandExpected)
                return operandFollowsOperand;
            operandExpected = false;
            continue;
        }
        bool prefix = isNot(item);
        // A NOT stands before an operand itself, never before another operator.
        if (operandExpected && (!prefix || (i > start && isNot(items[uint32_t(i - 1)]))))
            return operandMissingBefore;
        if (!operandExpected && prefix)
            return operatorMissingBefore;
        operandExpected = true;
    }
    return operandExpected ? operandMissingAfter : alternates;
}

bool oQProgram::build(const oArray<oQItem *> &items, int32_t start, int32_t end, sources from)
{
    // Everything from a former build is dropped first, and built stays false on any refusal, so
    // holds answers false for a rejected run.
    leaves.clear();
    hopOffsets.clear();
    reductions.clear();
    directForms.clear();
    source = from;
    built = false;
    direct = false;
    visits = 0;
    int32_t at;
    // The bounds are checked before findFault, which indexes items from start to end.
    if (start < 0 || start > end || uint32_t(end) >= items.getCount() || findFault(items, start, end, at) != alternates)
        return false;
    reduce(items, start, end);
    planForms();
    truths.assign(reductions.size(), 0);
    current.assign(leaves.size(), nullptr);
    computed.assign(reductions.size(), nullptr);
    built = true;
    return true;
}

void oQProgram::addLeaf(oQValue *token)
{
    Leaf leaf{token, token->valueKind, false, constantOf(token), uint32_t(hopOffsets.size()), 0, 0, 0};
    // Only for record values: a chain of references adds one hop per reference that has a next
    // token, each hop the record offset of that reference's member, and the final member gives the
    // kind, offset and size read. Two references before the member make two hops.
    if (source == recordValues && token->member) {
        leaf.inRecord = true;
        const oQValue *step = token;
        for (; step->valueKind == oQItem::tRef && static_cast<const oQValueRef *>(step)->next; ++leaf.hops) {
            hopOffsets.push_back(step->member->pOffset);
            step = static_cast<const oQValueRef *>(step)->next;
        }
        leaf.kind = step->valueKind;
        leaf.offset = step->member->pOffset;
        leaf.size = oMember::pTypeSizes[step->member->type];
    }
    leaves.push_back(leaf);
}

oQProgram::Value oQProgram::constantOf(const oQValue *token)
{
    // Integer kinds widen to int64_t, a boolean becomes 0 or 1, and a text points into the token's
    // own string, good while that string is unchanged; other kinds give zeros.
    Value value{0, nullptr, 0};
    if (token->integerValue(value.number))
        return value;
    if (token->valueKind == oQItem::tBoolean)
        value.number = static_cast<const oQValueBoolean *>(token)->value;
    if (token->valueKind == oQItem::tString) {
        const d_String &text = static_cast<const oQValueString *>(token)->value;
        value.text = text.c_str();
        value.length = text.length();
    }
    return value;
}

void oQProgram::reduce(const oArray<oQItem *> &items, int32_t start, int32_t end)
{
    // The items as a list that a reduction shortens in place of removing them from an array.
    struct Placeholder {
        // Each entry is an operator or an operand, linked by next index; an operand names a leaf
        // or, once reduced, a reduction.
        oQOperator *op;
        Operand operand;
        uint32_t next;
    };
    std::vector<Placeholder> list;
    list.reserve(uint32_t(end - start + 1));
    for (int32_t i = start; i <= end; ++i) {
        oQItem *item = items[uint32_t(i)];
        uint32_t next = i < end ? uint32_t(list.size() + 1) : cNone;
        if (item->isOperator()) {
            list.push_back({static_cast<oQOperator *>(item), {false, cNone}, next});
            continue;
        }
        addLeaf(static_cast<oQValue *>(item));
        list.push_back({nullptr, {false, uint32_t(leaves.size() - 1)}, next});
    }
    // Every pass reduces each operator of the highest precedence left (NOTs all in the first), so
    // there are no more passes than precedence levels.
    while (list[0].next != cNone) {
        bool reducedAny = false;
        uint32_t i = 0;
        while (list[i].next != cNone) {
            ++visits;
            Placeholder &at = list[i];
            bool prefix = at.op != nullptr;
            uint32_t operandAt = prefix ? at.next : i;
            uint32_t opAt = prefix ? i : at.next;
            uint32_t lastAt = prefix ? operandAt : list[opAt].next;
            uint32_t lookAt = list[lastAt].next;
            oQOperator *op = list[opAt].op;
            // A tighter operator to the right, or a NOT in the right operand's place, goes first.
            if (lookAt != cNone && (!list[lookAt].op || list[lookAt].op->precedence > op->precedence)) {
                i = list[at.next].next;
                continue;
            }
            // For "a + b * c" where * has the higher precedence, the + is passed over, b * c
            // becomes reduction 0 in b's entry, and the next pass reduces a + reduction 0 into
            // entry 0.
            Operand right = prefix ? Operand{false, cNone} : list[lastAt].operand;
            reductions.push_back({op, list[operandAt].operand, right});
            // The entry takes the reduction and links past the entries it consumed, so the list
            // shrinks without any entry moving.
            at = {nullptr, {true, uint32_t(reductions.size() - 1)}, list[lastAt].next};
            reducedAny = true;
        }
        // A pass that reduced nothing would loop forever without reaching a single operand.
        assert(reducedAny);
        (void)reducedAny;
    }
    root = list[0].operand;
}

bool oQProgram::isTruth(const Operand &operand) const
{
    return operand.reduced || leaves[operand.index].kind == oQItem::tBoolean;
}

// Fills form and answers whether the reduction can be decided from bytes; one false sends the
// whole program to holdsByCompute.
bool oQProgram::formOf(const Reduction &reduction, forms &form) const
{
    switch (reduction.op->kind) {
    case oQOperator::logicalAnd:
    case oQOperator::logicalOr:
        form = reduction.op->kind == oQOperator::logicalAnd ? logicalAnd : logicalOr;
        return isTruth(reduction.left) && isTruth(reduction.right);
    case oQOperator::logicalNot:
        form = logicalNot;
        return isTruth(reduction.left);
    default:
        break;
    }
    // A comparison with a computed side, like the result of arithmetic, has no direct form, nor
    // has arithmetic itself.
    if (!reduction.op->isComparison() || reduction.left.reduced || reduction.right.reduced)
        return false;
    const Leaf &leftLeaf = leaves[reduction.left.index];
    const Leaf &rightLeaf = leaves[reduction.right.index];
    oQItem::types left = leftLeaf.kind;
    oQItem::types right = rightLeaf.kind;
    // The unsigned short has no computation, nor then a direct form.
    if (left != oQItem::tUShort && isInteger(left) && isInteger(right) &&
        oQValue::comparesNumbers(leftLeaf.token, rightLeaf.token)) {
        // A member against a literal of its range is the same comparison in the member's type.
        form = numberOrder;
        // A short member against a literal 40000 fails fits and stays a 64-bit numberOrder, so it
        // is never tested against a truncated -25536.
        if (leftLeaf.inRecord && !rightLeaf.inRecord && fits(left, rightLeaf.constant.number))
            form = left == oQItem::tShort ? shortMember : left == oQItem::tLong ? longMember : ulongMember;
        return true;
    }
    // Other pairs compare in the left kind's type, as integerCompute does with its converted right
    // value.
    if (left == oQItem::tString)
        form = textOrder;
    else if (left == oQItem::tShort)
        form = shortOrder;
    else if (left == oQItem::tLong)
        form = longOrder;
    else if (left == oQItem::tULong)
        form = ulongOrder;
    else
        return false;
    if (left == oQItem::tString)
        return right == oQItem::tString;
    // The most common comparison, a member with a literal, reads the member as its own type.
    if (leaves[reduction.left.index].inRecord && !leaves[reduction.right.index].inRecord)
        form = forms(form + shortMember - shortOrder);
    return isInteger(right);
}

void oQProgram::planForms()
{
    // All or nothing: one reduction without a form clears the forms and leaves direct false.
    directForms.resize(reductions.size());
    for (size_t k = 0; k < reductions.size(); ++k)
        if (!formOf(reductions[k], directForms[k])) {
            directForms.clear();
            return;
        }
    // The root must also be a truth, since a lone text or number leaf is no predicate to decide.
    direct = isTruth(root);
}

bool oQProgram::holds()
{
    // Only a program over token values is decided here; every leaf's constant is refreshed first,
    // because the tokens' values may change between calls.
    if (!built || source != tokenValues)
        return false;
    for (Leaf &leaf : leaves)
        leaf.constant = constantOf(leaf.token);
    return direct ? holdsDirectly(nullptr, 0, nullptr) : holdsByCompute(nullptr, nullptr);
}

inline const char *oQProgram::memberSlot(const Leaf &leaf, uint32_t size, oMappedRecords *records,
                                         const char *&bytes, uint32_t &length) const
{
    // Each hop reads an object identifier at its offset and moves bytes and length to the record
    // it names; an unset identifier, a record that cannot be viewed or a slot past the bytes
    // yields nullptr, which fails the evaluation.
    for (uint32_t hop = 0; hop < leaf.hops; ++hop) {
        uint32_t offset = hopOffsets[leaf.firstHop + hop];
        if (offset > length || sizeof(oObjectId) > length - offset)
            return nullptr;
        oObjectId target = stored<oObjectId>(bytes + offset);
        if (!target.isSet() ||
            !records->view(oInterfaceManager::getRefId(target.classId), target.objectNumber, bytes, length))
            return nullptr;
    }
    // Written so nothing wraps: with length 10, offset 8 and size 4, 4 > 10 - 8 refuses the read.
    if (leaf.offset > length || size > length - leaf.offset)
        return nullptr;
    return bytes + leaf.offset;
}

inline bool oQProgram::readLeaf(const Leaf &leaf, const char *bytes, uint32_t length, oMappedRecords *records,
                                Value &value) const
{
    if (!leaf.inRecord) {
        value = leaf.constant;
        return true;
    }
    const char *slot = memberSlot(leaf, leaf.size, records, bytes, length);
    if (!slot)
        return false;
    switch (leaf.kind) {
    case oQItem::tShort:
        value.number = stored<int16_t>(slot);
        return true;
    case oQItem::tLong:
        value.number = stored<int32_t>(slot);
        return true;
    case oQItem::tULong:
        value.number = stored<uint32_t>(slot);
        return true;
    case oQItem::tBoolean:
        value.number = slot[0] != 0;
        return true;
    default:
        // A text member holds a Block, an offset and length in the bytes of the record the hops
        // reached.
        return readText(bytes, length, stored<Block>(slot), value);
    }
}

bool oQProgram::readText(const char *bytes, uint32_t length, const Block &block, Value &value)
{
    if (block.offset > length || block.length > length - block.offset)
        return false;
    value.text = bytes + block.offset;
    // The text ends at its first zero byte inside the block, or at the block's end.
    const void *end = std::memchr(value.text, '\0', block.length);
    value.length = end ? uint32_t(static_cast<const char *>(end) - value.text) : block.length;
    return true;
}

inline bool oQProgram::readTruth(const Operand &operand, const char *bytes, uint32_t length, oMappedRecords *records,
                                 bool &truth) const
{
    if (operand.reduced) {
        // Reductions are evaluated in the order reduce made them, so an operand reduction's truth
        // is already stored.
        truth = truths[operand.index] != 0;
        return true;
    }
    Value value{0, nullptr, 0};
    if (!readLeaf(leaves[operand.index], bytes, length, records, value))
        return false;
    truth = value.number != 0;
    return true;
}

bool oQProgram::decide(forms form, const Reduction &reduction, const char *bytes, uint32_t length,
                       oMappedRecords *records, bool &truth) const
{
    bool other;
    switch (form) {
    case logicalAnd:
    case logicalOr:
        if (!readTruth(reduction.left, bytes, length, records, truth) ||
            !readTruth(reduction.right, bytes, length, records, other))
            return false;
        truth = form == logicalAnd ? truth && other : truth || other;
        return true;
    case logicalNot:
        if (!readTruth(reduction.left, bytes, length, records, truth))
            return false;
        truth = !truth;
        return true;
    default:
        break;
    }
    Value left{0, nullptr, 0};
    Value right{0, nullptr, 0};
    if (!readLeaf(leaves[reduction.left.index], bytes, length, records, left) ||
        !readLeaf(leaves[reduction.right.index], bytes, length, records, right))
        return false;
    oQOperator::types op = reduction.op->kind;
    switch (form) {
    case numberOrder:
        truth = answers(op, left.number, right.number);
        return true;
    // The right value is read in the left one's type: a wider one keeps its low bits.
    case shortOrder:
        // A right value of 65541 is read as a short 5.
        truth = answers(op, int16_t(left.number), int16_t(right.number));
        return true;
    case longOrder:
        truth = answers(op, int32_t(left.number), int32_t(right.number));
        return true;
    case ulongOrder:
        truth = answers(op, uint32_t(left.number), uint32_t(right.number));
        return true;
    default:
        truth = answers(op, order(left.text, left.length, right.text, right.length));
        return true;
    }
}

template <class T>
inline bool oQProgram::compareMember(const Reduction &reduction, const char *bytes, uint32_t length,
                                     oMappedRecords *records, bool &truth) const
{
    const char *slot = memberSlot(leaves[reduction.left.index], sizeof(T), records, bytes, length);
    if (!slot)
        return false;
    // formOf chose this form only when the literal fits T, so narrowing it changes nothing.
    truth = answers(reduction.op->kind, stored<T>(slot), T(leaves[reduction.right.index].constant.number));
    return true;
}

bool oQProgram::holdsDirectly(const char *bytes, uint32_t length, oMappedRecords *records)
{
    bool truth;
    // With no reduction the predicate is a single boolean leaf, which planForms accepted as the
    // root.
    if (reductions.empty())
        return readTruth(root, bytes, length, records, truth) && truth;
    const forms *form = directForms.data();
    uint8_t *result = truths.data();
    for (const Reduction &reduction : reductions) {
        bool known;
        // The commonest forms, a member against a constant, are told apart before decide's switch:
        // a scan that went through it took a tenth more instructions.
        switch (*form) {
        case shortMember:
            known = compareMember<int16_t>(reduction, bytes, length, records, truth);
            break;
        case longMember:
            known = compareMember<int32_t>(reduction, bytes, length, records, truth);
            break;
        case ulongMember:
            known = compareMember<uint32_t>(reduction, bytes, length, records, truth);
            break;
        default:
            known = decide(*form, reduction, bytes, length, records, truth);
            break;
        }
        if (!known)
            return false;
        *result++ = truth;
        ++form;
    }
    // The last reduction makes the predicate's value.
    return truth;
}

// With a record, each leaf token is first given its value by oSQLLanguage::getValue, a false
// return ending the evaluation; without one, the tokens are taken as they stand. Each reduction's
// result is a new token in computed, freed by Release on every return.
bool oQProgram::holdsByCompute(const d_Binary *record, oStorage *storage)
{
    // The computed values go however the evaluation ends.
    struct Release {
        std::vector<oQValue *> &values;
        ~Release()
        {
            for (oQValue *&value : values) {
                delete value;
                value = nullptr;
            }
        }
    } release{computed};
    for (size_t i = 0; i < leaves.size(); ++i) {
        oQValue *token = leaves[i].token;
        if (record && !oSQLLanguage::getValue(storage, *record, token))
            return false;
        current[i] = token;
    }
    for (size_t k = 0; k < reductions.size(); ++k) {
        const Reduction &reduction = reductions[k];
        oQValue *right = reduction.right.index == cNone ? nullptr : valueOf(reduction.right);
        // Operands that are reductions read tokens computed earlier in this same loop; a nullptr
        // result, a pair with no computation, ends the evaluation as not holding.
        computed[k] = valueOf(reduction.left)->compute(reduction.op, right);
        if (!computed[k])
            return false;
    }
    oQValue *answer = valueOf(root);
    // A result that is not a boolean counts as not holding.
    return answer->valueKind == oQItem::tBoolean && static_cast<oQValueBoolean *>(answer)->value;
}

oQValue *oQProgram::valueOf(const Operand &operand) const
{
    return operand.reduced ? computed[operand.index] : current[operand.index];
}
