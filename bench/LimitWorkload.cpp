#include "LimitWorkload.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "oInterfaceManager.h"
#include "oStorage.h"

namespace {

[[noreturn]] void damaged()
{
    throw std::runtime_error("limit: a record is not as the engine writes it");
}

// The records of one class of the open database, seen where they lie in the data file.
class MappedClass {
public:
    MappedClass(const d_Database &database, const char *className)
        : storage(database.storage), cls(oInterfaceManager::searchInterface(database.getDomain(), className)),
          table(0), slotCount(0)
    {
        if (!storage || !cls)
            throw std::runtime_error(std::string("limit: no class ") + className);
        table = oInterfaceManager::getRefId(cls->getId());
        if (!storage->countRecords(table, slotCount))
            throw std::runtime_error(std::string("limit: no table of ") + className);
    }

    uint16_t classId() const { return cls->getId(); }
    uint32_t slots() const { return slotCount; }
    // Shows the slot's record; false for a slot that holds none.
    bool view(uint32_t slot, oRecordView &record) const
    {
        if (!storage->viewRecord(table, slot, record))
            return false;
        if (record.getLength() < cls->getStreamSize())
            damaged();
        return true;
    }
    // The used slots, in slot order: what a walk over every object visits.
    std::vector<uint32_t> usedSlots() const
    {
        std::vector<uint32_t> used;
        used.reserve(slotCount);
        oRecordView record;
        for (uint32_t slot = 0; slot < slotCount; ++slot)
            if (view(slot, record))
                used.push_back(slot);
        return used;
    }
    // Where the member's slot lies in a record, which view has checked to hold the fixed area.
    uint32_t offsetOf(const char *memberName, oMember::types type) const
    {
        oMember *member = cls->searchMember(memberName);
        if (!member || member->getType() != type || !member->isStored())
            throw std::runtime_error(std::string("limit: no stored member ") + memberName);
        return member->pOffset;
    }

private:
    oStorage *storage;
    oInterface *cls;
    uint16_t table;
    uint32_t slotCount;
};

template <class T> T fieldAt(const oRecordView &record, uint32_t offset)
{
    T value;
    std::memcpy(&value, record.getData(offset), sizeof value);
    return value;
}

// A variable-length block of a record, found through its descriptor.
struct Block {
    const char *bytes;
    uint32_t length;

    Block(const oRecordView &record, uint32_t descriptor)
        : bytes(nullptr), length(fieldAt<uint32_t>(record, descriptor + 4))
    {
        uint32_t offset = fieldAt<uint32_t>(record, descriptor);
        if (offset > record.getLength() || length > record.getLength() - offset)
            damaged();
        bytes = record.getData(offset);
    }
    // Characters of a string block, which holds them and a NUL.
    uint32_t characters() const { return length > 0 ? length - 1 : 0; }
};

// A customer made in one allocation: its fixed members, then its three strings, each with a NUL.
struct FlatCustomer {
    int16_t age;
    uint32_t code;
    uint32_t nameLength;
    uint32_t surnameLength;
    uint32_t notesLength;

    uint64_t sum() const { return customerSum(code, age, nameLength, surnameLength, notesLength); }
};

struct FlatInvoice {
    uint32_t number;
    const FlatCustomer *customer;
};

// The blocks made by one scenario, released when it ends.
class Made {
public:
    Made() = default;
    Made(const Made &) = delete;
    Made &operator=(const Made &) = delete;
    ~Made()
    {
        for (void *block : blocks)
            std::free(block);
    }
    void reserve(size_t count) { blocks.reserve(count); }
    void *block(size_t size)
    {
        void *made = std::malloc(size);
        if (!made)
            throw std::runtime_error("limit: no memory");
        blocks.push_back(made);
        return made;
    }

private:
    std::vector<void *> blocks;
};

// Copies a string block's characters and ends them with a NUL.
char *copyText(char *to, const Block &text)
{
    std::memcpy(to, text.bytes, text.characters());
    to[text.characters()] = '\0';
    return to + text.characters() + 1;
}

struct CustomerRecords : MappedClass {
    explicit CustomerRecords(const d_Database &database)
        : MappedClass(database, "Customer"), name(offsetOf("name", oMember::tString)),
          surname(offsetOf("surname", oMember::tString)), age(offsetOf("age", oMember::tShort)),
          code(offsetOf("code", oMember::tULong)), notes(offsetOf("notes", oMember::tString))
    {
    }

    uint32_t codeOf(const oRecordView &record) const { return fieldAt<uint32_t>(record, code); }
    const FlatCustomer *make(const oRecordView &record, Made &made) const
    {
        Block nameText(record, name), surnameText(record, surname), notesText(record, notes);
        size_t textBytes = size_t(nameText.characters()) + surnameText.characters() + notesText.characters() + 3;
        FlatCustomer *customer = static_cast<FlatCustomer *>(made.block(sizeof(FlatCustomer) + textBytes));
        *customer = FlatCustomer{fieldAt<int16_t>(record, age), codeOf(record), nameText.characters(),
                                 surnameText.characters(), notesText.characters()};
        char *text = reinterpret_cast<char *>(customer + 1);
        copyText(copyText(copyText(text, nameText), surnameText), notesText);
        return customer;
    }

    uint32_t name, surname, age, code, notes;
};

struct InvoiceRecords : MappedClass {
    explicit InvoiceRecords(const d_Database &database)
        : MappedClass(database, "Invoice"), number(offsetOf("number", oMember::tULong)),
          ownCustomer(offsetOf("ownCustomer", oMember::tRef))
    {
    }

    // The slot of the invoice's customer; false for an invoice without one.
    bool customerSlot(const oRecordView &record, const CustomerRecords &customers, uint32_t &slot) const
    {
        oObjectId customer = fieldAt<oObjectId>(record, ownCustomer);
        if (!customer.isSet())
            return false;
        if (customer.classId != customers.classId())
            damaged();
        slot = customer.objectNumber;
        return true;
    }

    uint32_t number, ownCustomer;
};

// Loads the invoices of the slots, in that order, each with its customer, made once.
uint64_t walkInvoices(const InvoiceRecords &invoices, const CustomerRecords &customers,
                      const std::vector<uint32_t> &slots)
{
    uint64_t sum = 0;
    Made made;
    made.reserve(slots.size() + customers.slots());
    std::vector<const FlatCustomer *> customerOfSlot(customers.slots(), nullptr);
    oRecordView invoiceRecord, customerRecord;
    for (uint32_t slot : slots) {
        uint32_t customerSlot;
        if (!invoices.view(slot, invoiceRecord) || !invoices.customerSlot(invoiceRecord, customers, customerSlot) ||
            customerSlot >= customerOfSlot.size())
            damaged();
        const FlatCustomer *&customer = customerOfSlot[customerSlot];
        if (!customer) {
            if (!customers.view(customerSlot, customerRecord))
                damaged();
            customer = customers.make(customerRecord, made);
        }
        FlatInvoice *invoice = static_cast<FlatInvoice *>(made.block(sizeof(FlatInvoice)));
        *invoice = FlatInvoice{fieldAt<uint32_t>(invoiceRecord, invoices.number), customer};
        sum += invoiceSum(invoice->number, invoice->customer->sum());
    }
    return sum;
}

} // namespace

uint64_t LimitWorkload::countCustomersWithCode(uint32_t code)
{
    CustomerRecords customers(database);
    uint64_t count = 0;
    oRecordView record;
    for (uint32_t slot = 0; slot < customers.slots(); ++slot)
        if (customers.view(slot, record) && customers.codeOf(record) == code)
            ++count;
    return count;
}

uint64_t LimitWorkload::readAllCustomers()
{
    CustomerRecords customers(database);
    uint64_t sum = 0;
    Made made;
    made.reserve(customers.slots());
    oRecordView record;
    for (uint32_t slot = 0; slot < customers.slots(); ++slot)
        if (customers.view(slot, record))
            sum += customers.make(record, made)->sum();
    return sum;
}

uint64_t LimitWorkload::countInvoicesOfCode(uint32_t code)
{
    InvoiceRecords invoices(database);
    CustomerRecords customers(database);
    uint64_t count = 0;
    oRecordView invoiceRecord, customerRecord;
    for (uint32_t slot = 0; slot < invoices.slots(); ++slot) {
        uint32_t customerSlot;
        if (invoices.view(slot, invoiceRecord) && invoices.customerSlot(invoiceRecord, customers, customerSlot) &&
            customers.view(customerSlot, customerRecord) && customers.codeOf(customerRecord) == code)
            ++count;
    }
    return count;
}

uint64_t LimitWorkload::joinInvoices()
{
    InvoiceRecords invoices(database);
    return walkInvoices(invoices, CustomerRecords(database), invoices.usedSlots());
}

uint64_t LimitWorkload::visitInvoices(const std::vector<uint32_t> &positions)
{
    InvoiceRecords invoices(database);
    std::vector<uint32_t> used = invoices.usedSlots();
    std::vector<uint32_t> slots;
    slots.reserve(positions.size());
    for (uint32_t position : positions)
        slots.push_back(used.at(position));
    return walkInvoices(invoices, CustomerRecords(database), slots);
}
