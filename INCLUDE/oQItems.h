// The tokens of a query predicate: operators and values. A value token is a literal, a member
// read from each record in turn, or a value that the reduction computed.
#ifndef TESSDB_OQITEMS_H
#define TESSDB_OQITEMS_H

#include "d_Ref_Any.h"
#include "d_String.h"

class oMember;

class TESSDB_API oQItem {
public:
    enum itemTypes : int32_t { valueItem = 0, operatorItem = 1 };
    // Kinds of value tokens; 4 and 5 are not used.
    enum types : int32_t { tShort = 0, tUShort = 1, tLong = 2, tULong = 3, tBoolean = 6, tString = 7, tRef = 8 };

    explicit oQItem(itemTypes newItemType) : itemType(newItemType) {}
    // Token lists own their tokens through this base.
    virtual ~oQItem() {}

    // A query makes and drops values for every record it reads: the blocks of small tokens are
    // kept for the next token instead of going back to the allocator each time.
    static void *operator new(size_t size);
    static void operator delete(void *block, size_t size);

    oQItem(const oQItem &) = delete;
    oQItem &operator=(const oQItem &) = delete;

    bool isOperator() const { return itemType == operatorItem; }

    int32_t itemType;
};

class TESSDB_API oQOperator : public oQItem {
public:
    enum types : int32_t {
        equal = 0,
        greater = 1,
        less = 2,
        notEqual = 3,
        greaterEqual = 4,
        lessEqual = 5,
        like = 6,
        plus = 7,
        minus = 8,
        times = 9,
        dividedBy = 10,
        logicalAnd = 11,
        logicalOr = 12,
        logicalNot = 13
    };
    static const uint8_t precedences[14];

    explicit oQOperator(types newKind) : oQItem(operatorItem), kind(newKind), precedence(precedences[newKind]) {}

    bool isComparison() const { return kind <= lessEqual; }
    bool isArithmetic() const { return kind >= plus && kind <= dividedBy; }
    bool isLogical() const { return kind >= logicalAnd; }
    // How the operator is written, for error texts.
    const char *getText() const;

    types kind;
    int32_t precedence;
};

class TESSDB_API oQValue : public oQItem {
public:
    explicit oQValue(types newValueKind)
        : oQItem(valueItem), valueKind(newValueKind), classId(0), member(nullptr), literal(false)
    {
    }

    // A new value for this value (the left operand) with the operator and the right operand (null
    // when there is none); null when the combination has no value. The base has none.
    virtual oQValue *compute(oQOperator *op, oQValue *right);
    // Sets the value from the bound member's bytes in the record; false when the record holds no
    // readable value for it.
    virtual bool readMember(const d_Binary &record);
    // Where a member read from a record lands; null for kinds no member is read into.
    virtual char *valueAddress() { return nullptr; }
    void dynamicBind(uint16_t memberClassId, oMember *boundMember)
    {
        classId = memberClassId;
        member = boundMember;
    }

    // The value as an integer of type T: widened by its own signedness, then cut to T's width.
    // False for kinds that are not integers.
    template <class T> bool integerValue(T &out) const;
    // Whether a comparison of the two takes both as the numbers they are rather than the right one
    // in the left one's type: a literal beside a member or another literal, so that a literal
    // beyond a member type's range equals none of its values. A computed value takes a literal in
    // its own type, as its arithmetic wrapped.
    static bool comparesNumbers(const oQValue *left, const oQValue *right)
    {
        return (left->literal || right->literal) && (left->literal || left->member) &&
               (right->literal || right->member);
    }

    // Each takes the value class of its results only to fix R, and answers a new value or null.
    template <class T, class U, class R> oQValue *relCompute(R *&, T *left, oQOperator *op, U *right);
    template <class T, class U, class R> oQValue *operCompute(R *&, T *left, oQOperator *op, U *right);
    template <class T, class U, class R> oQValue *logicCompute(R *&, T *left, oQOperator *op, U *right);

    types valueKind;
    uint16_t classId;
    // The member read from each record; null for literals and computed values.
    oMember *member;
    // Written in the predicate.
    bool literal;

protected:
    // The integer kinds: the right operand taken in the left's type T (as a number where
    // comparesNumbers says so), results of value class R.
    template <class T, class R> oQValue *integerCompute(T *left, oQOperator *op, oQValue *right);
};

// A value of kind K held in a field of type T, where a member's stored bytes land.
template <class T, oQItem::types K> class oQValueOf : public oQValue {
public:
    explicit oQValueOf(const T &initial) : oQValue(K), value(initial) {}
    char *valueAddress() override { return reinterpret_cast<char *>(&value); }

    T value;
};

class TESSDB_API oQValueShort : public oQValueOf<int16_t, oQItem::tShort> {
public:
    using oQValueOf::oQValueOf;
    oQValue *compute(oQOperator *op, oQValue *right) override;
};

// Nothing makes one from a predicate; it answers no value.
class TESSDB_API oQValueUShort : public oQValueOf<uint16_t, oQItem::tUShort> {
public:
    using oQValueOf::oQValueOf;
};

class TESSDB_API oQValueLong : public oQValueOf<int32_t, oQItem::tLong> {
public:
    using oQValueOf::oQValueOf;
    oQValue *compute(oQOperator *op, oQValue *right) override;
};

class TESSDB_API oQValueULong : public oQValueOf<uint32_t, oQItem::tULong> {
public:
    using oQValueOf::oQValueOf;
    oQValue *compute(oQOperator *op, oQValue *right) override;
};

class TESSDB_API oQValueBoolean : public oQValueOf<bool, oQItem::tBoolean> {
public:
    using oQValueOf::oQValueOf;
    oQValue *compute(oQOperator *op, oQValue *right) override;
    // Reads the stored byte, any byte but 0 as true, never straight into the bool.
    bool readMember(const d_Binary &record) override;
};

class TESSDB_API oQValueString : public oQValueOf<d_String, oQItem::tString> {
public:
    using oQValueOf::oQValueOf;
    oQValue *compute(oQOperator *op, oQValue *right) override;
};

// A reference member on a path: its value leads to the record that the next step reads.
class TESSDB_API oQValueRef : public oQValue {
public:
    oQValueRef() : oQValue(tRef), next(nullptr) {}
    explicit oQValueRef(const d_Ref_Any &initial) : oQValue(tRef), value(initial), next(nullptr) {}
    // The later steps of the path go with it.
    ~oQValueRef() { delete next; }
    // Only the identifier is stored.
    char *valueAddress() override { return reinterpret_cast<char *>(&value.oid); }

    d_Ref_Any value;
    oQValue *next;
};

#endif
