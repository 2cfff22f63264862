// The scenarios on this engine, through its programming interface and the classes that tesselc
// generates from the sample schema.
#ifndef TESSBENCH_TESSDBWORKLOAD_H
#define TESSBENCH_TESSDBWORKLOAD_H

#include "Workload.h"
#include "business.h"

class TessdbWorkload : public Workload {
public:
    // The schema's database as tesselc created it, which each empty database copies.
    explicit TessdbWorkload(const std::string &emptyDatabase);

    // What a loaded customer needs of the heap by its layout: the object and the 64-byte blocks
    // of its three strings.
    static uint64_t heldCustomerBytes();

    void createEmpty(const std::string &directory) override;
    void open(const std::string &directory) override;
    uint64_t createCustomers(uint32_t count) override;
    uint64_t createInvoices(uint32_t count) override;
    uint64_t countCustomersWithCode(uint32_t code) override;
    uint64_t readAllCustomers() override;
    uint64_t countInvoicesOfCode(uint32_t code) override;
    uint64_t updateAllCustomers() override;
    uint64_t joinInvoices() override;
    uint64_t visitInvoices(const std::vector<uint32_t> &positions) override;
    uint64_t countRepeatedly(uint32_t code, uint32_t times) override;
    uint64_t sizeRepeatedly(uint32_t times) override;
    uint64_t countInTransactions(uint32_t code, uint32_t times) override;
    uint64_t createNamedCustomers(uint32_t unnamed) override;
    uint64_t codeOfNamed(const std::string &name) override;
    // Each customer through a d_Ref<Customer> that select_element found, and delete_object().
    uint64_t deleteInTransactions(uint32_t times) override;

protected:
    d_Database database;

private:
    // Walks every customer of the database, loaded, inside the running transaction.
    template <class Visit> void forEachCustomer(Visit visit);
    // Runs the work on a walk over every invoice, in slot order, in a transaction of its own, and
    // answers what the work answers.
    template <class Work> uint64_t withEveryInvoice(Work work);

    std::string emptyDatabase;
};

#endif
