// The query predicate language on any text: parsed and evaluated over every record of a small
// database, for its own classes and for system classes. Every predicate either answers or raises
// a syntax error (3200).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "EverySchema.h"
#include "TempDir.h"

namespace {

d_Database *database = nullptr;

void query(uint16_t classId, const char *predicate)
{
    try {
        d_Varray<d_Ref_Any> found;
        oSQLLanguage::executeQuery(database, classId, predicate, &found);
        oSQLLanguage::countObjects(database, classId, predicate);
        oSQLLanguage::executeOne(database, classId, predicate);
    } catch (const d_Error &error) {
        if (error.get_kind() != 3200)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static TempDir directory;
    std::string path = directory.file("every");
    makeEveryDatabase(path);
    oTessel::init();
    database = new d_Database;
    std::atexit([] {
        delete database;
        oTessel::deinit();
    });
    database->open(path.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string predicate(reinterpret_cast<const char *>(data), size);
    d_Transaction transaction;
    transaction.begin();
    // The stored schema's classes (pClass, pProperty) share table 0 with every other system class.
    for (uint16_t classId : {cPieceClass, cEveryClass, uint16_t(7), uint16_t(8)})
        query(classId, predicate.c_str());
    transaction.commit();
    return 0;
}
