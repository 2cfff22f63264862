#include "LimitWorkload.h"

#include <cstring>
#include <stdexcept>

#include "oInterfaceManager.h"
#include "oStorage.h"

namespace {

[[noreturn]] void damaged()
{
    throw std::runtime_error("limit: a record is not as the engine writes it");
}

template <class T> T valueAt(const char *bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// An image in the data file, at least as long as its class's fixed area.
struct Image {
    const char *bytes;
    uint32_t length;

    // A value of the fixed area.
    template <class T> T at(uint32_t offset) const { return valueAt<T>(bytes + offset); }
};

// The records of one class of the open database, where the engine has its files mapped.
class MappedClass {
public:
    MappedClass(const d_Database &database, const char *className)
        : cls(oInterfaceManager::searchInterface(database.getDomain(), className)), slotRecords(nullptr),
          slotCount(0), images(nullptr), imageBytes(0)
    {
        const oStorage *storage = database.storage;
        if (!storage || !cls ||
            !storage->viewSlots(oInterfaceManager::getRefId(cls->getId()), slotRecords, slotCount) ||
            !storage->viewImages(0, images, imageBytes))
            throw std::runtime_error(std::string("limit: no records of ") + className);
    }

    uint16_t classId() const { return cls->getId(); }
    uint32_t slots() const { return slotCount; }
    // The image of the object in the slot, which lies below slots(); false for a slot that holds
    // none.
    bool image(uint32_t slot, Image &found) const
    {
        const oRefRecord &record = slotRecords[slot];
        if (!record.used)
            return false;
        uint32_t offset = record.offset;
        uint32_t length = record.length;
        if (record.dataSegment != 0 || offset > imageBytes || length > imageBytes - offset ||
            length < cls->getStreamSize())
            damaged();
        found = Image{images + offset, length};
        return true;
    }
    // Where the member's slot lies in the fixed area.
    uint32_t offsetOf(const char *memberName, oMember::types type) const
    {
        oMember *member = cls->searchMember(memberName);
        if (!member || member->getType() != type || !member->isStored())
            throw std::runtime_error(std::string("limit: no stored member ") + memberName);
        return member->pOffset;
    }

private:
    oInterface *cls;
    const oRefRecord *slotRecords;
    uint32_t slotCount;
    const char *images;
    uint32_t imageBytes;
};

// A variable-length block of an image, found through its descriptor in the fixed area.
struct Block {
    const char *bytes;
    uint32_t length;

    Block(const Image &image, uint32_t descriptor) : bytes(nullptr), length(image.at<uint32_t>(descriptor + 4))
    {
        uint32_t offset = image.at<uint32_t>(descriptor);
        if (offset > image.length || length > image.length - offset)
            damaged();
        bytes = image.bytes + offset;
    }
    // Characters of a string block, which holds them and a NUL.
    uint32_t characters() const { return length > 0 ? length - 1 : 0; }
};

// A customer made in one block: its fixed members, then its three strings, each with a NUL.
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

// The most a customer's block holds: the texts the benchmark gives it, each with its NUL.
const size_t cMostCustomerBytes = sizeof(FlatCustomer) + sizeof(CustomerRow::name) + sizeof(CustomerRow::surname) +
                                  sizeof(CustomerRow::notes);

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

    uint32_t codeOf(const Image &image) const { return image.at<uint32_t>(code); }
    const FlatCustomer *make(const Image &image, Arena &arena) const
    {
        Block nameText(image, name), surnameText(image, surname), notesText(image, notes);
        size_t textBytes = size_t(nameText.characters()) + surnameText.characters() + notesText.characters() + 3;
        FlatCustomer *customer = static_cast<FlatCustomer *>(arena.take(sizeof(FlatCustomer) + textBytes));
        *customer = FlatCustomer{image.at<int16_t>(age), codeOf(image), nameText.characters(),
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

    // The image of the invoice's customer; false for an invoice without one.
    bool customerOf(const Image &invoice, const CustomerRecords &customers, uint32_t &slot, Image &customer) const
    {
        oObjectId named = invoice.at<oObjectId>(ownCustomer);
        if (!named.isSet())
            return false;
        slot = named.objectNumber;
        if (named.classId != customers.classId() || slot >= customers.slots() || !customers.image(slot, customer))
            damaged();
        return true;
    }

    uint32_t number, ownCustomer;
};

// Makes invoices, each with its customer, made once however many invoices name it.
class InvoiceWalk {
public:
    InvoiceWalk(const d_Database &database, Arena &arena)
        : invoices(database), customers(database), arena(arena),
          customerOfSlot(arena.array<const FlatCustomer *>(customers.slots())), sum(0)
    {
    }

    void make(const Image &invoiceImage)
    {
        uint32_t slot;
        Image customerImage;
        if (!invoices.customerOf(invoiceImage, customers, slot, customerImage))
            damaged();
        const FlatCustomer *&customer = customerOfSlot[slot];
        if (!customer)
            customer = customers.make(customerImage, arena);
        FlatInvoice *invoice = static_cast<FlatInvoice *>(arena.take(sizeof(FlatInvoice)));
        *invoice = FlatInvoice{invoiceImage.at<uint32_t>(invoices.number), customer};
        sum += invoiceSum(invoice->number, invoice->customer->sum());
    }

    InvoiceRecords invoices;
    CustomerRecords customers;
    Arena &arena;
    const FlatCustomer **customerOfSlot;
    uint64_t sum;
};

} // namespace

void LimitWorkload::prepareWalk(uint64_t customers, uint64_t invoices)
{
    // Each customer: its block, and its place in a walk's table of customers by slot; each
    // invoice: its block, and its place in a walk's list of used slots. A page more for the
    // tables' rounding.
    size_t bytes = customers * (Arena::rounded(cMostCustomerBytes) + sizeof(const FlatCustomer *)) +
                   invoices * (Arena::rounded(sizeof(FlatInvoice)) + sizeof(uint32_t)) + 4096;
    arena.reset(new Arena(bytes));
}

Arena &LimitWorkload::readied()
{
    if (!arena)
        throw std::runtime_error("limit: no arena readied for the walk");
    return *arena;
}

uint64_t LimitWorkload::countCustomersWithCode(uint32_t code)
{
    CustomerRecords customers(database);
    uint64_t count = 0;
    Image image;
    for (uint32_t slot = 0; slot < customers.slots(); ++slot)
        if (customers.image(slot, image) && customers.codeOf(image) == code)
            ++count;
    return count;
}

uint64_t LimitWorkload::readAllCustomers()
{
    Arena &memory = readied();
    CustomerRecords customers(database);
    uint64_t sum = 0;
    Image image;
    for (uint32_t slot = 0; slot < customers.slots(); ++slot)
        if (customers.image(slot, image))
            sum += customers.make(image, memory)->sum();
    return sum;
}

uint64_t LimitWorkload::countInvoicesOfCode(uint32_t code)
{
    InvoiceRecords invoices(database);
    CustomerRecords customers(database);
    uint64_t count = 0;
    Image invoice, customer;
    uint32_t customerSlot;
    for (uint32_t slot = 0; slot < invoices.slots(); ++slot)
        if (invoices.image(slot, invoice) && invoices.customerOf(invoice, customers, customerSlot, customer) &&
            customers.codeOf(customer) == code)
            ++count;
    return count;
}

uint64_t LimitWorkload::joinInvoices()
{
    InvoiceWalk walk(database, readied());
    Image invoice;
    for (uint32_t slot = 0; slot < walk.invoices.slots(); ++slot)
        if (walk.invoices.image(slot, invoice))
            walk.make(invoice);
    return walk.sum;
}

uint64_t LimitWorkload::visitInvoices(const std::vector<uint32_t> &positions)
{
    InvoiceWalk walk(database, readied());
    // Not cleared: every entry is written before it is read, and clearing would be timed.
    uint32_t *used = static_cast<uint32_t *>(walk.arena.take(walk.invoices.slots() * sizeof(uint32_t)));
    uint32_t usedCount = 0;
    Image invoice;
    for (uint32_t slot = 0; slot < walk.invoices.slots(); ++slot)
        if (walk.invoices.image(slot, invoice))
            used[usedCount++] = slot;
    for (uint32_t position : positions) {
        if (position >= usedCount || !walk.invoices.image(used[position], invoice))
            damaged();
        walk.make(invoice);
    }
    return walk.sum;
}
