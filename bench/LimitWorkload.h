// What the machine allows this engine's reading scenarios: plain loops over the engine's own
// records where they lie in its mapped files. The extent of a class's slot records and of the data
// file's used part is taken once per walk; then each slot record (20 bytes) and each image is read
// with plain pointers in its stored format, with no call into the engine per record. Counting reads
// the field and compares; loading makes each object in one block of an arena touched before the
// clock starts, with a copy of its members. Writing goes through the engine, so that the databases
// are the engine's own.
#ifndef TESSBENCH_LIMITWORKLOAD_H
#define TESSBENCH_LIMITWORKLOAD_H

#include <memory>

#include "Arena.h"
#include "TessdbWorkload.h"

class LimitWorkload : public TessdbWorkload {
public:
    using TessdbWorkload::TessdbWorkload;

    void prepareWalk(uint64_t customers, uint64_t invoices) override;
    uint64_t countCustomersWithCode(uint32_t code) override;
    uint64_t readAllCustomers() override;
    uint64_t countInvoicesOfCode(uint32_t code) override;
    uint64_t joinInvoices() override;
    uint64_t visitInvoices(const std::vector<uint32_t> &positions) override;

private:
    // The arena that prepareWalk readied; throws when there is none.
    Arena &readied();

    std::unique_ptr<Arena> arena;
};

#endif
