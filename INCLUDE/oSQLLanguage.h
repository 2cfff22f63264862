// The query predicate language: parses a predicate over the stored members of a class into
// tokens once, then walks the class's records and keeps those for which it holds.
#ifndef TESSDB_OSQLLANGUAGE_H
#define TESSDB_OSQLLANGUAGE_H

#include "d_Ref_Any.h"
#include "d_Varray.h"
#include "oArray.h"
#include "oQItems.h"

class d_Database;
class oStorage;

// Receives the slots of the records a scan keeps, in slot order.
class TESSDB_API oQueryVisitor {
public:
    // Answers false to end the scan.
    virtual bool visit(uint32_t slot) = 0;

protected:
    ~oQueryVisitor() {}
};

// Appends a reference {1, storage, class, slot} to the collection for every slot it is handed; R
// is d_Ref_Any or a d_Ref<T>.
template <class R> class oQueryCollector : public oQueryVisitor {
public:
    oQueryCollector(d_Collection<R> *collection, uint8_t queriedStorageId, uint16_t queriedClassId)
        : result(collection), storageId(queriedStorageId), classId(queriedClassId)
    {
    }
    bool visit(uint32_t slot) override
    {
        R found;
        found.setOid(1, storageId, classId, slot);
        result->insert_element(found);
        return true;
    }

private:
    d_Collection<R> *result;
    uint8_t storageId;
    uint16_t classId;
};

class TESSDB_API oSQLLanguage {
public:
    // Appends a reference to every stored object of the class that satisfies the predicate, without
    // emptying the result first. 3200 for a syntax error, raised before anything is appended.
    static void executeQuery(d_Database *database, uint16_t classId, const char *predicate,
                             d_Varray<d_Ref_Any> *result);
    // The first satisfying object, or a null reference.
    static d_Ref_Any executeOne(d_Database *database, uint16_t classId, const char *predicate);
    static uint32_t countObjects(d_Database *database, uint16_t classId, const char *predicate);
    // Slots of the class's reference table, used or not; 0 for a class without one. 3100
    // (d_Database::filesReplacedError) when the reference catalogue, which holds the count, is
    // cut shorter than its mapping, checked once in the active transaction.
    static uint32_t countObjects(oStorage *storage, uint16_t classId);

    // Appends a reference of type R to every satisfying object: executeQuery with d_Ref_Any, an
    // extent with its d_Ref<T>.
    template <class R>
    static void collect(d_Database *database, uint16_t classId, const char *predicate, d_Collection<R> *result)
    {
        oQueryCollector<R> collector(result, storageIdOf(database), classId);
        scan(database, classId, predicate, collector);
    }
    // The identifier of the database's storage; 1002 when the database is not open.
    static uint8_t storageIdOf(const d_Database *database);

    // The one walk behind every query: hands the visitor each slot whose stored record satisfies
    // the predicate (every non-empty record for an empty or null predicate). 1002 on a closed
    // database, 3200 for a syntax error, 1001 for a class the database does not have, and 3100
    // (d_Database::filesReplacedError) when the class's table no longer matches its file, a file
    // the walk reads is cut shorter than its mapping (each checked once in the active transaction,
    // at its first read), or its data file no longer matches its file.
    static void scan(d_Database *database, uint16_t classId, const char *predicate, oQueryVisitor &visitor);

    // Appends the predicate's tokens; on a syntax error (3200) the list is emptied of every token.
    static void parse(d_Database *database, const d_String &predicate, oArray<oQItem *> &items);
    // The scanners: each answers the position past the token it appended, or -1 when the text does
    // not start with its kind of token.
    static int32_t checkForDynamic(d_Database *database, const d_String &text, oArray<oQItem *> &items);
    static int32_t checkForString(const d_String &text, oArray<oQItem *> &items);
    static int32_t searchForNumber(const d_String &text, oArray<oQItem *> &items);
    static int32_t searchForOperator(const d_String &text, oArray<oQItem *> &items);

    // Fills a member token from the record, following a reference path to the token at its end and
    // putting that in the caller's place. False when the record gives the token no value: a slot or
    // block outside the record, a null reference, a path ending on a reference, or a referenced
    // record that cannot be read. 3100 (d_Database::filesReplacedError) when a file the referenced
    // record lies in is cut shorter than its mapping.
    static bool getValue(oStorage *storage, const d_Binary &record, oQValue *&token);
    // getValue over every value token of the list; false as soon as one has no value. The class
    // identifier is not used.
    static bool evaluateObject(oStorage *storage, uint16_t classId, const d_Binary &record,
                               oArray<oQItem *> &items);
    // Reduces the items from start to end by precedence and answers whether the result is the
    // Boolean true; false as well for items whose operands and operators do not alternate. The
    // items stay as they are and computed values are released before it returns; the time taken
    // grows linearly with the items.
    static bool evaluate(oArray<oQItem *> &items, int32_t start, int32_t end);

private:
    // 3200 unless operands and operators alternate, NOT standing only before an operand.
    static void checkSequence(const oArray<oQItem *> &items);
    // 3200 for a path that starts at a class other than the queried class and its bases: its
    // members would be read at their places in records of another layout.
    static void checkPathClasses(d_Database *database, uint16_t classId, const oArray<oQItem *> &items);
};

#endif
