// A predicate's token sequence with its reduction worked out once: which operator is reduced when,
// and on which operands. The order depends on the operators and their places only, never on the
// values, so a query works it out before its first record and each record then costs one walk
// over the reductions, without copying or removing tokens.
#ifndef TESSDB_OQPROGRAM_H
#define TESSDB_OQPROGRAM_H

#include <vector>

#include "oArray.h"
#include "oQItems.h"

class oMappedRecords;
class oStorage;

class TESSDB_API oQProgram {
public:
    // Where member tokens take their values: as they stand, or from the record being evaluated
    // (a reference path read through to the member at its end).
    enum sources : int32_t { tokenValues = 0, recordValues = 1 };
    // How a token sequence fails to alternate operands and operators, a NOT standing only right
    // before an operand.
    enum faults : int32_t {
        alternates = 0,
        noOperand = 1,             // the sequence is empty
        operandFollowsOperand = 2, // at: the second operand
        operandMissingBefore = 3,  // at: an operator where an operand is expected
        operatorMissingBefore = 4, // at: a NOT where an operator is expected
        operandMissingAfter = 5    // at: the operator that ends the sequence
    };

    oQProgram();

    oQProgram(const oQProgram &) = delete;
    oQProgram &operator=(const oQProgram &) = delete;

    // The first fault of items[start..end] and its index in at; a null item counts as no operand.
    static faults findFault(const oArray<oQItem *> &items, int32_t start, int32_t end, int32_t &at);

    // Works out the reduction of items[start..end] by the reduction loop's rules. The tokens stay
    // the caller's and must outlive the program, unchanged in kind. False, and nothing ever holds,
    // for bounds outside the list or a sequence with a fault.
    bool build(const oArray<oQItem *> &items, int32_t start, int32_t end, sources source);
    // Built from token values: whether the reduction of the tokens' values ends in the Boolean
    // true. False as soon as a computation answers no value.
    bool holds();
    // Built from record values: whether the record satisfies the predicate. Referenced records
    // are read through records; the storage is theirs. False when a member cannot be read from its
    // record, as when a computation answers no value.
    bool holds(const d_Binary &record, oMappedRecords &records, oStorage *storage)
    {
        if (!built || source != recordValues)
            return false;
        return direct ? holdsDirectly(record.getData(), record.getLength(), &records) : holdsByCompute(&record, storage);
    }

    // Items visited while the reduction was worked out: at most a few per item, so that a
    // predicate's length costs linear time.
    uint64_t getVisits() const { return visits; }

private:
    // What a reduction takes: a value token of the list, by its leaf number, or the result of an
    // earlier reduction.
    struct Operand {
        bool reduced;
        uint32_t index;
    };
    // One reduction, in the order the reduction loop makes them; a prefix NOT has no right operand.
    struct Reduction {
        oQOperator *op;
        Operand left;
        Operand right;
    };
    // A value as the direct evaluation reads it: integers widened by their own signedness, texts
    // up to their NUL.
    struct Value {
        int64_t number;
        const char *text;
        uint32_t length;
    };
    // A block descriptor in a member's slot: where a string's bytes lie in the record.
    struct Block {
        uint32_t offset;
        uint32_t length;
    };
    // A value token with what the direct evaluation needs of it: the kind its value has, and for a
    // member the stored offsets of the references on its path and of the member at its end.
    struct Leaf {
        oQValue *token;
        oQItem::types kind;
        bool inRecord;
        Value constant;
        uint32_t firstHop;
        uint32_t hops;
        uint32_t offset;
        uint32_t size;
    };
    // A reduction as the direct evaluation knows it: a comparison of two leaves, by the left one's
    // type, the same of a record's member with a constant of its range, or of two leaves as the
    // numbers they are; or a logical operator on truths.
    enum forms : int32_t {
        shortOrder,
        longOrder,
        ulongOrder,
        shortMember,
        longMember,
        ulongMember,
        numberOrder,
        textOrder,
        logicalAnd,
        logicalOr,
        logicalNot
    };

    void addLeaf(oQValue *token);
    static Value constantOf(const oQValue *token);
    // The reduction loop over placeholders for the items: fills reductions and root.
    void reduce(const oArray<oQItem *> &items, int32_t start, int32_t end);
    // The direct form of every reduction, when each has one and the end is a truth.
    void planForms();
    bool formOf(const Reduction &reduction, forms &form) const;
    bool isTruth(const Operand &operand) const;
    // Where the leaf's member lies in the record at the end of its references, bytes and length
    // moved to that record; null when a reference or the size bytes of the slot are not there to read.
    const char *memberSlot(const Leaf &leaf, uint32_t size, oMappedRecords *records, const char *&bytes,
                           uint32_t &length) const;
    // A leaf's value: its constant, or its member read from the record.
    bool readLeaf(const Leaf &leaf, const char *bytes, uint32_t length, oMappedRecords *records, Value &value) const;
    // A string member's text, up to its NUL within its block.
    static bool readText(const char *bytes, uint32_t length, const Block &block, Value &value);
    bool readTruth(const Operand &operand, const char *bytes, uint32_t length, oMappedRecords *records,
                   bool &truth) const;
    template <class T>
    bool compareMember(const Reduction &reduction, const char *bytes, uint32_t length, oMappedRecords *records,
                       bool &truth) const;
    // Every direct form but the comparisons of a member with a constant.
    bool decide(forms form, const Reduction &reduction, const char *bytes, uint32_t length, oMappedRecords *records,
                bool &truth) const;
    // By the direct forms: the leaves read straight from the record's bytes (none with token values),
    // nothing allocated.
    bool holdsDirectly(const char *bytes, uint32_t length, oMappedRecords *records);
    // By the tokens' compute: the members read into their tokens, each result a new value.
    bool holdsByCompute(const d_Binary *record, oStorage *storage);
    oQValue *valueOf(const Operand &operand) const;

    sources source;
    bool built;
    // Whether every reduction has a direct form.
    bool direct;
    std::vector<Leaf> leaves;
    // The stored offsets of the reference members along the leaves' paths.
    std::vector<uint32_t> hopOffsets;
    std::vector<Reduction> reductions;
    // The final value: the last reduction, or the one leaf of a list without operators.
    Operand root;
    // The direct form of each reduction; empty unless direct.
    std::vector<forms> directForms;
    // Per evaluation: the truths of the direct forms, the leaves' end tokens and the computed values.
    std::vector<uint8_t> truths;
    std::vector<oQValue *> current;
    std::vector<oQValue *> computed;
    uint64_t visits;
};

#endif
