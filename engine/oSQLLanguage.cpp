#include "oSQLLanguage.h"

#include <cctype>
#include <cstring>

#include "d_Database.h"
#include "d_Error.h"
#include "d_Transaction.h"
#include "oInterface.h"
#include "oInterfaceManager.h"
#include "oMappedRecords.h"
#include "oMember.h"
#include "oQProgram.h"
#include "oStorage.h"

namespace {

// A name is an ODL identifier: one of cNameCharacters, then any of cIdentifierCharacters.
const char *const cNameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
const char *const cIdentifierCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";
const char *const cDigits = "0123456789";
const char *const cBlanks = " \t\n";
const uint32_t cListCapacity = 64;

// A token list that deletes its tokens however the call ends.
class TokenList {
public:
    TokenList() : items(cListCapacity, -1) {}
    ~TokenList() { items.deleteAll(); }

    oArray<oQItem *> items;
};

// The rest of a predicate from a position on, read where it lies: the scanners see the text that
// remains without it being moved to the front for every token.
class RemainingText : public d_String {
public:
    // Never owns its bytes: with no capacity it neither grows nor frees.
    RemainingText() : d_String(uint32_t(0), uint32_t(0)) {}

    void show(const d_String &text, uint32_t position)
    {
        data = text.getData(position);
        d_Binary::length = text.getLength() - position;
    }
};

// The name at the position into out; -1 when the text there does not start with one.
int32_t takeName(const d_String &text, uint32_t position, d_String &out)
{
    char first = text.c_str()[position];
    if (first == '\0' || !std::strchr(cNameCharacters, first))
        return -1;
    return text.take(position, d_String::span, cIdentifierCharacters, &out);
}

// The length of the path step's separator at the text, "." or "->"; 0 when there is none.
int32_t stepLength(const char *text)
{
    if (text[0] == '.')
        return 1;
    return text[0] == '-' && text[1] == '>' ? 2 : 0;
}

// Appends a token the list then owns; without room the token goes and 3300 is raised.
void append(oArray<oQItem *> &items, oQItem *token)
{
    if (!items.addDoubling(token)) {
        delete token;
        throw d_Error(3300);
    }
}

// Appends a value written in the predicate.
void appendLiteral(oArray<oQItem *> &items, oQValue *literal)
{
    literal->literal = true;
    append(items, literal);
}

// The token that holds a member's stored value, or null for a member that has none usable here.
oQValue *memberToken(const oMember *member)
{
    if (member->getKind() != oMember::property || !member->isStored())
        return nullptr;
    switch (member->getType()) {
    case oMember::tShort:
        return new oQValueShort(0);
    case oMember::tLong:
        return new oQValueLong(0);
    case oMember::tULong:
        return new oQValueULong(0);
    case oMember::tBoolean:
        return new oQValueBoolean(false);
    case oMember::tString:
        return new oQValueString(d_String(""));
    case oMember::tRef:
        return new oQValueRef();
    default:
        return nullptr;
    }
}

d_Error unusableMember(const d_String &name)
{
    return d_Error(3200) << ". <" << name << "> cannot be used in a predicate.";
}

oStorage *openStorage(const d_Database *database)
{
    if (!database || !database->storage)
        throw d_Error(1002);
    return database->storage;
}

// Keeps the first slot handed to it and ends the scan.
class FirstSlot : public oQueryVisitor {
public:
    bool visit(uint32_t slot) override
    {
        found = true;
        this->slot = slot;
        return false;
    }

    bool found = false;
    uint32_t slot = 0;
};

class SlotCount : public oQueryVisitor {
public:
    bool visit(uint32_t) override
    {
        ++count;
        return true;
    }

    uint32_t count = 0;
};

} // namespace

void oSQLLanguage::executeQuery(d_Database *database, uint16_t classId, const char *predicate,
                                d_Varray<d_Ref_Any> *result)
{
    collect(database, classId, predicate, result);
}

uint8_t oSQLLanguage::storageIdOf(const d_Database *database)
{
    return openStorage(database)->getId();
}

d_Ref_Any oSQLLanguage::executeOne(d_Database *database, uint16_t classId, const char *predicate)
{
    FirstSlot first;
    scan(database, classId, predicate, first);
    d_Ref_Any found;
    if (first.found)
        found.setOid(1, storageIdOf(database), classId, first.slot);
    return found;
}

uint32_t oSQLLanguage::countObjects(d_Database *database, uint16_t classId, const char *predicate)
{
    SlotCount counted;
    scan(database, classId, predicate, counted);
    return counted.count;
}

uint32_t oSQLLanguage::countObjects(oStorage *storage, uint16_t classId)
{
    uint32_t slots = 0;
    if (storage && !storage->slotCountsIntactIn(d_Transaction::activeGeneration()))
        throw d_Database::filesReplacedError(storage->getName());
    if (!storage || !storage->countRecords(oInterfaceManager::getRefId(classId), slots))
        return 0;
    return slots;
}

void oSQLLanguage::scan(d_Database *database, uint16_t classId, const char *predicate, oQueryVisitor &visitor)
{
    oStorage *storage = openStorage(database);
    // A file cut under the program would end the read of its mapping with a signal: each file the
    // scan maps is checked at its first read in the transaction.
    uint64_t generation = d_Transaction::activeGeneration();
    if (!storage->slotCountsIntactIn(generation))
        throw database->filesReplacedError();
    uint16_t table = oInterfaceManager::getRefId(classId);
    TokenList parsed;
    oQProgram program;
    bool filtered = predicate && predicate[0] != '\0';
    if (filtered) {
        d_String text(predicate);
        parse(database, text, parsed.items);
        checkPathClasses(database, classId, parsed.items);
        program.build(parsed.items, 0, int32_t(parsed.items.getCount()) - 1, oQProgram::recordValues);
    }
    uint32_t slots;
    if (!storage->countRecords(table, slots))
        throw oInterfaceManager::searchInterface(database->getDomain(), classId) ? database->filesReplacedError()
                                                                                : d_Error(1001);
    oMappedRecords records(storage, generation);
    // A path through a reference that reached a table it could not read found no value there: the
    // walk hands out no slot after it, and does not end as if it read every record.
    auto refuseUnreadablePaths = [&] {
        if (records.metUnreadable())
            throw database->filesReplacedError();
    };
    oRecordView record;
    for (uint32_t slot = 0; slot < slots; ++slot) {
        // An empty record belongs to a slot reserved for an object not yet committed. A table or
        // data file that cannot be read must not make the class look empty.
        oMappedRecords::outcomes found = records.find(table, slot, record);
        if (found == oMappedRecords::unreadable)
            throw database->filesReplacedError();
        if (found == oMappedRecords::noImage || record.getLength() == 0)
            continue;
        if (filtered && !program.holds(record, records, storage))
            continue;
        refuseUnreadablePaths();
        bool more = visitor.visit(slot);
        // Appending to a collection makes blocks, whose slots and images may move the mappings.
        records.forget();
        if (!more)
            return;
    }
    refuseUnreadablePaths();
}

void oSQLLanguage::checkPathClasses(d_Database *database, uint16_t classId, const oArray<oQItem *> &items)
{
    oDomain *domain = database->getDomain();
    oInterface *queried = oInterfaceManager::searchInterface(domain, classId);
    for (uint32_t i = 0; i < items.getCount(); ++i) {
        const oQItem *item = items[i];
        if (item->isOperator() || !static_cast<const oQValue *>(item)->member)
            continue;
        // Bound from a class found in this domain or System, so its identifier finds it again.
        oInterface *head = oInterfaceManager::searchInterface(domain, static_cast<const oQValue *>(item)->classId);
        if (!queried || !queried->isKindOf(head))
            throw d_Error(3200) << ". <" << head->getName() << "> is not the class of the query.";
    }
}

void oSQLLanguage::parse(d_Database *database, const d_String &predicate, oArray<oQItem *> &items)
{
    try {
        RemainingText rest;
        uint32_t position = 0;
        for (;;) {
            position = predicate.jump(cBlanks, position);
            rest.show(predicate, position);
            if (rest.length() == 0)
                break;
            int32_t taken = checkForDynamic(database, rest, items);
            if (taken < 0)
                taken = checkForString(rest, items);
            if (taken < 0)
                taken = searchForNumber(rest, items);
            if (taken < 0)
                taken = searchForOperator(rest, items);
            if (taken < 0)
                throw d_Error(3200) << ". Unknow symbol <" << rest << ">.";
            position += uint32_t(taken);
        }
        checkSequence(items);
    } catch (...) {
        items.deleteAll();
        throw;
    }
}

int32_t oSQLLanguage::checkForDynamic(d_Database *database, const d_String &text, oArray<oQItem *> &items)
{
    oDomain *domain = database ? database->getDomain() : nullptr;
    d_String name(64, 64);
    int32_t position = takeName(text, 0, name);
    if (position < 0)
        return -1;
    oInterface *current = oInterfaceManager::searchInterface(domain, name.c_str());
    // A name with digits heads a path only when a step follows it. Otherwise the text reads as it
    // did when names had no digits: "Item2 = 2" is the class Item, which makes no token, then 2 = 2.
    if (std::strpbrk(name.c_str(), cDigits) && (!current || stepLength(text.c_str() + position) == 0)) {
        position = text.take(0, d_String::span, cNameCharacters, &name);
        current = oInterfaceManager::searchInterface(domain, name.c_str());
    }
    if (!current)
        return -1;
    oQValueRef *previous = nullptr;
    for (;;) {
        int32_t step = stepLength(text.c_str() + position);
        if (step == 0)
            return position;
        position += step;
        d_String memberName(64, 64);
        int32_t after = takeName(text, uint32_t(position), memberName);
        if (after < 0)
            throw d_Error(3200) << ". Unknow field <" << name << ">.";
        // A reference whose target class is unknown leads nowhere a step could read.
        if (!current)
            throw unusableMember(name);
        oMember *member = current->searchMember(memberName.c_str());
        if (!member)
            throw d_Error(3200) << ". <" << memberName << "> is not a member of class " << current->getName()
                                << ".";
        oQValue *token = memberToken(member);
        if (!token)
            throw unusableMember(memberName);
        token->dynamicBind(current->getId(), member);
        if (previous)
            previous->next = token;
        else
            append(items, token);
        position = after;
        name = memberName;
        if (token->valueKind != oQItem::tRef)
            return position;
        previous = static_cast<oQValueRef *>(token);
        current = member->typeClass;
    }
}

int32_t oSQLLanguage::checkForString(const d_String &text, oArray<oQItem *> &items)
{
    const char *characters = text.c_str();
    const char quote[2] = {characters[0], '\0'};
    if (quote[0] != '\'' && quote[0] != '"')
        return -1;
    d_String content("");
    int32_t closing = characters[1] == quote[0] ? 1 : text.take(1, d_String::run, quote, &content);
    if (closing < 0 || characters[closing] != quote[0])
        throw d_Error(3200) << ". Unterminated string";
    oQValueString *literal = new oQValueString(content);
    appendLiteral(items, literal);
    return closing + 1;
}

int32_t oSQLLanguage::searchForNumber(const d_String &text, oArray<oQItem *> &items)
{
    d_String digits(64, 64);
    int32_t position = text.take(0, d_String::span, cDigits, &digits);
    if (position < 0)
        return -1;
    // The largest value of the widest member type, d_ULong.
    const uint64_t largest = 4294967295u;
    uint64_t value = 0;
    for (const char *digit = digits.c_str(); *digit != '\0' && value <= largest; ++digit)
        value = value * 10 + uint64_t(*digit - '0');
    if (value > largest)
        throw d_Error(3200) << ". <" << digits << "> is larger than 4294967295.";
    // A number that a d_Long holds is a Long, as it always was; a larger one only a d_ULong holds.
    if (value <= 2147483647u)
        appendLiteral(items, new oQValueLong(int32_t(value)));
    else
        appendLiteral(items, new oQValueULong(uint32_t(value)));
    return position;
}

int32_t oSQLLanguage::searchForOperator(const d_String &text, oArray<oQItem *> &items)
{
    struct Symbol {
        const char *text;
        oQOperator::types kind;
    };
    // Two-character symbols before the one-character symbols they start with.
    static const Symbol symbols[] = {
        {"=", oQOperator::equal},    {">=", oQOperator::greaterEqual}, {"<=", oQOperator::lessEqual},
        {"!=", oQOperator::notEqual}, {"<>", oQOperator::notEqual},     {">", oQOperator::greater},
        {"<", oQOperator::less},      {"+", oQOperator::plus},          {"-", oQOperator::minus},
        {"*", oQOperator::times},     {"/", oQOperator::dividedBy},
    };
    // Words match by their first letters, whatever their case: "order" reads as OR.
    static const Symbol words[] = {
        {"AND", oQOperator::logicalAnd},
        {"OR", oQOperator::logicalOr},
        {"NOT", oQOperator::logicalNot},
        {"LIKE", oQOperator::like},
    };
    const char *characters = text.c_str();
    for (const Symbol &symbol : symbols) {
        size_t length = std::strlen(symbol.text);
        if (std::strncmp(characters, symbol.text, length) == 0) {
            append(items, new oQOperator(symbol.kind));
            return int32_t(length);
        }
    }
    char word[5] = {};
    for (size_t i = 0; i < 4 && characters[i] != '\0' && characters[i] != ' '; ++i)
        word[i] = char(std::toupper(static_cast<unsigned char>(characters[i])));
    for (const Symbol &symbol : words) {
        size_t length = std::strlen(symbol.text);
        if (std::strncmp(word, symbol.text, length) == 0) {
            append(items, new oQOperator(symbol.kind));
            return int32_t(length);
        }
    }
    return -1;
}

void oSQLLanguage::checkSequence(const oArray<oQItem *> &items)
{
    int32_t at;
    oQProgram::faults fault = oQProgram::findFault(items, 0, int32_t(items.getCount()) - 1, at);
    if (fault == oQProgram::alternates)
        return;
    if (fault == oQProgram::noOperand)
        throw d_Error(3200) << ". Missing operand.";
    if (fault == oQProgram::operandFollowsOperand)
        throw d_Error(3200) << ". Missing operator between two operands.";
    const char *text = static_cast<oQOperator *>(items[uint32_t(at)])->getText();
    if (fault == oQProgram::operandMissingBefore)
        throw d_Error(3200) << ". Missing operand before <" << text << ">.";
    if (fault == oQProgram::operatorMissingBefore)
        throw d_Error(3200) << ". Missing operator before <" << text << ">.";
    throw d_Error(3200) << ". Missing operand after <" << text << ">.";
}

bool oSQLLanguage::getValue(oStorage *storage, const d_Binary &record, oQValue *&token)
{
    if (!token->member)
        return true;
    if (!token->readMember(record))
        return false;
    if (token->valueKind != oQItem::tRef)
        return true;
    oQValueRef *reference = static_cast<oQValueRef *>(token);
    const oObjectId &target = reference->value.oid;
    // The next steps take their values out of the referenced record before this call returns.
    oRecordView referenced;
    uint16_t table = oInterfaceManager::getRefId(target.classId);
    if (!reference->next || !target.isSet())
        return false;
    if (!storage->recordIntactIn(table, d_Transaction::activeGeneration()))
        throw d_Database::filesReplacedError(storage->getName());
    if (!storage->viewRecord(table, target.objectNumber, referenced))
        return false;
    token = reference->next;
    return getValue(storage, referenced, token);
}

bool oSQLLanguage::evaluateObject(oStorage *storage, uint16_t, const d_Binary &record, oArray<oQItem *> &items)
{
    for (uint32_t i = 0; i < items.getCount(); ++i) {
        oQItem *&item = items.at(i);
        if (!item || item->isOperator())
            continue;
        oQValue *token = static_cast<oQValue *>(item);
        if (!getValue(storage, record, token))
            return false;
        item = token;
    }
    return true;
}

bool oSQLLanguage::evaluate(oArray<oQItem *> &items, int32_t start, int32_t end)
{
    oQProgram program;
    return program.build(items, start, end, oQProgram::tokenValues) && program.holds();
}
