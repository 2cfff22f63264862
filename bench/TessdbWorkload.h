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

    void createEmpty(const std::string &directory) override;
    void open(const std::string &directory) override;
    uint64_t createCustomers(uint32_t count) override;
    uint64_t createInvoices(uint32_t count) override;
    uint64_t countCustomersWithCode(uint32_t code) override;
    uint64_t readAllCustomers() override;
    uint64_t countInvoicesOfCode(uint32_t code) override;
    uint64_t updateAllCustomers() override;

private:
    // Walks every customer of the database, loaded, inside the running transaction.
    template <class Visit> void forEachCustomer(Visit visit);

    std::string emptyDatabase;
    d_Database database;
};

#endif
