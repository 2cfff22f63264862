// What the machine allows this engine's reading scenarios: plain loops over the engine's own
// records where they lie in its mapped files, through oStorage::viewRecord and the stored offsets
// of the class descriptions. Counting reads the field and compares; loading makes each object in
// one allocation, with a copy of its members. Writing goes through the engine, so that the
// databases are the engine's own.
#ifndef TESSBENCH_LIMITWORKLOAD_H
#define TESSBENCH_LIMITWORKLOAD_H

#include "TessdbWorkload.h"

class LimitWorkload : public TessdbWorkload {
public:
    using TessdbWorkload::TessdbWorkload;

    uint64_t countCustomersWithCode(uint32_t code) override;
    uint64_t readAllCustomers() override;
    uint64_t countInvoicesOfCode(uint32_t code) override;
    uint64_t joinInvoices() override;
    uint64_t visitInvoices(const std::vector<uint32_t> &positions) override;
};

#endif
