// The record reader on any bytes: the first byte picks a class, the rest is read as its record.
// A record that reads is written again, and what was written reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "EverySchema.h"
#include "oSchema.h"

namespace {

typedef d_Association<d_String, d_Ref_Any> Pair;

bool sameBytes(const d_Binary &a, const d_Binary &b)
{
    return a.getLength() == b.getLength() && std::memcmp(a.getData(), b.getData(), a.getLength()) == 0;
}

// Reads the record into a T described by cls; a record that reads must write, and read back.
template <class T> void readAs(const char *className, const char *domain, d_Binary &record)
{
    oInterface *cls = oInterfaceManager::searchInterface(domain, className);
    if (!cls)
        std::abort();
    T first;
    if (!first.fromStream(record, cls))
        return;
    d_Binary written(d_Binary::dStartSize, d_Binary::dStep);
    if (!first.toStream(written, cls))
        std::abort();
    T second;
    if (!second.fromStream(written, cls))
        std::abort();
    d_Binary again(d_Binary::dStartSize, d_Binary::dStep);
    if (!second.toStream(again, cls) || !sameBytes(written, again))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    oTessel::init();
    std::atexit([] { oTessel::deinit(); });
    registerEvery("records");
    if (!everyLayoutMatches(oInterfaceManager::searchInterface("records", "Every")))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    struct Reader {
        void (*read)(const char *className, const char *domain, d_Binary &record);
        const char *className;
        const char *domain;
    };
    static const Reader readers[] = {
        {readAs<Every>, "Every", "records"},
        {readAs<Piece>, "Piece", "records"},
        {readAs<oCollBlock<d_Ref_Any>>, "oCollBlock", "System"},
        {readAs<oCollBlock<Pair>>, "oCollBlock", "System"},
        {readAs<d_Dictionary<d_String, d_Ref_Any>>, "d_Dictionary", "System"},
        {readAs<pDatabase>, "pDatabase", "System"},
        {readAs<pClass>, "pClass", "System"},
        {readAs<pProperty>, "pProperty", "System"},
    };
    const Reader &reader = readers[data[0] % (sizeof readers / sizeof readers[0])];
    d_Binary record(reinterpret_cast<const char *>(data + 1), uint32_t(size - 1));
    reader.read(reader.className, reader.domain, record);
    return 0;
}
