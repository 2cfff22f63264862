// A schema with a stored member of every type, registered in code the way the schema compiler
// registers a database's classes; a small database of it; and a reader that opens such a database
// and touches everything it holds. The tests and fuzzers that damage databases share them.
#ifndef TESSDB_TESTS_EVERYSCHEMA_H
#define TESSDB_TESTS_EVERYSCHEMA_H

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "oFile.h"
#include "tessdb.h"

class Piece : public d_Object {
public:
    d_String name;
    d_Short rank;
};

class Every : public Piece {
public:
    Every() : bytes(16, 16) {}
    // A pair that was read or filled owns its descriptors.
    ~Every() { pair.releaseDescriptors(); }

    d_UShort small;
    d_Long whole;
    d_ULong count;
    d_Float ratio;
    d_Double precise;
    d_Char letter;
    d_Octet octet;
    d_Boolean flag;
    d_String text;
    d_Ref<Piece> link;
    oArray<d_Ref_Any> refs{4, -1};
    d_Binary bytes;
    d_Varray<d_Ref<Piece>> list;
    d_Association<d_String, d_Ref_Any> pair;
};

const uint16_t cPieceClass = 100;
const uint16_t cEveryClass = 101;
// Pieces in a filled database: more than one block of every list.
const int cPieces = 70;
const int cEverys = 3;

// Piece 100 and Every 101 in the domain named name.
inline void registerEvery(const char *name)
{
    d_String none("");
    oClass *piece = new oClass("Piece");
    piece->makePersistent();
    piece->addProperty("name", oMember::tString, oMember::stored, none);
    piece->addProperty("rank", oMember::tShort, oMember::stored, none);
    oInterfaceManager::registerInterface(name, piece);

    oClass *every = new oClass("Every");
    every->addBase(piece);
    const struct {
        const char *name;
        oMember::types type;
        const char *classDescriptor;
    } members[] = {{"small", oMember::tUShort, ""},
                   {"whole", oMember::tLong, ""},
                   {"count", oMember::tULong, ""},
                   {"ratio", oMember::tFloat, ""},
                   {"precise", oMember::tDouble, ""},
                   {"letter", oMember::tChar, ""},
                   {"octet", oMember::tOctet, ""},
                   {"flag", oMember::tBoolean, ""},
                   {"text", oMember::tString, ""},
                   {"link", oMember::tRef, "::Piece"},
                   {"refs", oMember::tArray, "System::oArray"},
                   {"bytes", oMember::tBinary, ""},
                   {"list", oMember::tObject, "System::d_Varray"},
                   {"pair", oMember::tObject, "System::d_Association"}};
    for (const auto &member : members) {
        d_String descriptor(member.classDescriptor);
        if (member.classDescriptor[0] == ':')
            descriptor = d_String(name) + member.classDescriptor;
        every->addProperty(member.name, member.type, oMember::stored, descriptor);
    }
    oInterfaceManager::registerInterface(name, every);
}

// Whether the registered layout of Every is where this build's compiler put its members.
inline bool everyLayoutMatches(const oInterface *every)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    const struct {
        const char *name;
        size_t offset;
    } members[] = {
        {"name", offsetof(Every, name)},       {"rank", offsetof(Every, rank)},     {"small", offsetof(Every, small)},
        {"whole", offsetof(Every, whole)},     {"count", offsetof(Every, count)},   {"ratio", offsetof(Every, ratio)},
        {"precise", offsetof(Every, precise)}, {"letter", offsetof(Every, letter)}, {"octet", offsetof(Every, octet)},
        {"flag", offsetof(Every, flag)},       {"text", offsetof(Every, text)},     {"link", offsetof(Every, link)},
        {"refs", offsetof(Every, refs)},       {"bytes", offsetof(Every, bytes)},   {"list", offsetof(Every, list)},
        {"pair", offsetof(Every, pair)}};
#pragma GCC diagnostic pop
    for (const auto &member : members) {
        const oMember *found = every->searchMember(member.name);
        if (!found || found->mOffset != member.offset)
            return false;
    }
    // The registered pair counts the system class's size, not the one of its key and value types.
    return every->getRoundedSize() <= sizeof(Every);
}

// What an application compiled against the schema checks before it reads objects into its own
// classes: the database's classes are these, member for member (d_Error 1000 otherwise). The
// engine reads records in place, so a stored member of another type would be written over a
// compiled member of a different kind.
inline void checkEverySchema(d_Database &database)
{
    const oInterface *piece = oInterfaceManager::searchInterface(database.getDomain(), "Piece");
    const oInterface *every = oInterfaceManager::searchInterface(database.getDomain(), "Every");
    if (!piece || !every || piece->getId() != cPieceClass || every->getId() != cEveryClass ||
        every->bases.getCount() != 1 || every->bases[0] != piece || !everyLayoutMatches(every))
        throw d_Error(1000);
    const oMember::types types[] = {oMember::tString, oMember::tShort,   oMember::tUShort, oMember::tLong,
                                    oMember::tULong,  oMember::tFloat,   oMember::tDouble, oMember::tChar,
                                    oMember::tOctet,  oMember::tBoolean, oMember::tString, oMember::tRef,
                                    oMember::tArray,  oMember::tBinary,  oMember::tObject, oMember::tObject};
    const char *classes[] = {"", "", "", "",      "",       "", "",         "",
                             "", "", "", "Piece", "oArray", "", "d_Varray", "d_Association"};
    const oMember *members[16];
    uint32_t count = 0;
    for (const oInterface *cls : {piece, every})
        for (uint32_t i = 0; i < cls->members.getCount() && count < 16; ++i)
            members[count++] = cls->members[i];
    if (count != 16 || piece->members.getCount() + every->members.getCount() != 16)
        throw d_Error(1000);
    for (uint32_t i = 0; i < count; ++i) {
        const oInterface *typeClass = members[i]->typeClass;
        if (members[i]->type != types[i] || !members[i]->isStored() ||
            std::strcmp(typeClass ? typeClass->getName() : "", classes[i]) != 0)
            throw d_Error(1000);
    }
}

// Fills a new database of the schema: pieces, Everys that refer to them in every way, names, then
// a rewrite that moves one image and a deletion that frees one slot.
inline void fillEvery(d_Database &database)
{
    oDomain *domain = database.getDomain();
    d_Transaction transaction;
    transaction.begin();
    std::vector<Piece *> pieces;
    for (int i = 0; i <= cPieces; ++i) {
        Piece *piece = new (&database, "Piece") Piece;
        piece->name = d_String("piece ") + d_String(i).c_str();
        piece->rank = d_Short(i);
        pieces.push_back(piece);
    }
    for (int k = 0; k < cEverys; ++k) {
        Every *every = new (&database, "Every") Every;
        every->name = d_String("every ") + d_String(k).c_str();
        every->rank = d_Short(-k);
        every->small = d_UShort(60000 + k);
        every->whole = -100000 * (k + 1);
        every->count = 4000000000u + d_ULong(k);
        every->ratio = 0.5f * float(k);
        every->precise = 1.0 / (k + 3);
        every->letter = char('a' + k);
        every->octet = d_Octet(200 + k);
        every->flag = k % 2 == 0;
        every->text = k == 1 ? "" : "a text of some length";
        every->link = pieces[size_t(k)];
        every->refs.setDynaObject(new oDynaObject(typeid(d_Ref_Any).name(), domain));
        for (int r = 0; r <= k; ++r)
            every->refs.add(d_Ref_Any(pieces[size_t(10 + r)]));
        const char bytes[] = {0, 1, 2, 3, '\xff', 0, 7};
        every->bytes.set(bytes, 0, uint32_t(sizeof bytes) - uint32_t(k));
        for (int i = 0; i < cPieces; ++i)
            every->list.insert_element(d_Ref<Piece>(pieces[size_t(i)]));
        every->pair.key = k == 2 ? "" : "key";
        every->pair.value = d_Ref_Any(pieces[size_t(20 + k)]);
        every->pair.keyDynaObject = new oDynaObject(typeid(d_String).name(), domain);
        every->pair.valueDynaObject = new oDynaObject(typeid(d_Ref_Any).name(), domain);
        database.set_object_name(d_Ref_Any(every), every->name.c_str());
    }
    database.set_object_name(d_Ref_Any(pieces[0]), "first piece");
    oObjectId spare = pieces[cPieces]->oid;
    transaction.commit();

    transaction.begin();
    d_Ref<Every> moved(database.lookup_object("every 1"));
    moved->mark_modified();
    moved->text = "a text that no longer fits where it was";
    d_Ref<Piece> gone{d_Ref_Any(spare)};
    gone.ptr();
    gone.delete_object();
    transaction.commit();
}

// What a reader met: everything it read as text, and the kinds of the errors that ended its steps.
struct EveryReading {
    std::string text;
    std::vector<long> errors;
};

namespace everyReader {

inline void put(std::string &text, const char *label, const std::string &value)
{
    text += label;
    text += '=';
    text += value;
    text += ';';
}

inline std::string str(const d_String &value)
{
    // strlen walks to the NUL, which a damaged string must still have inside its buffer.
    return std::string(value.c_str(), std::strlen(value.c_str()));
}

inline std::string oid(const oObjectId &id)
{
    return std::to_string(id.flag) + "," + std::to_string(id.storageId) + "," + std::to_string(id.classId) + "," +
           std::to_string(id.objectNumber);
}

inline void readPiece(std::string &text, d_Ref<Piece> &piece)
{
    put(text, "piece", str(piece->name) + "/" + std::to_string(piece->rank));
}

inline void readEvery(std::string &text, d_Ref<Every> &reference)
{
    Every *every = reference.operator->();
    put(text, "every", str(every->name) + "/" + std::to_string(every->rank));
    put(text, "numbers",
        std::to_string(every->small) + " " + std::to_string(every->whole) + " " + std::to_string(every->count) + " " +
            std::to_string(every->ratio) + " " + std::to_string(every->precise) + " " +
            std::to_string(int(every->letter)) + " " + std::to_string(every->octet) + " " +
            std::to_string(every->flag ? 1 : 0));
    put(text, "text", str(every->text));
    std::string bytes;
    for (uint32_t i = 0; i < every->bytes.getLength(); ++i)
        bytes += std::to_string(uint8_t(*every->bytes.getData(i))) + " ";
    put(text, "bytes", bytes);
    std::string refs;
    for (uint32_t i = 0; i < every->refs.getCount(); ++i)
        refs += oid(every->refs[i].oid) + " ";
    put(text, "refs", refs);
    put(text, "pair", str(every->pair.key) + "->" + oid(every->pair.value.oid));
    put(text, "total", std::to_string(every->list.total));
    if (!every->link.is_null())
        readPiece(text, every->link);
    d_Iterator<d_Ref<Piece>> walk = every->list.create_iterator();
    d_Ref<Piece> listed;
    while (walk.next(listed))
        readPiece(text, listed);
}

// Runs a step; a d_Error ends only that step and is kept. Any other exception passes.
inline void step(EveryReading &reading, const char *name, const std::function<void()> &body)
{
    try {
        reading.text += name;
        reading.text += ':';
        body();
        reading.text += '\n';
    } catch (const d_Error &error) {
        reading.text += "<error>\n";
        reading.errors.push_back(error.get_kind());
    }
}

} // namespace everyReader

// Opens the database at path in a started engine and reads everything: queries on every kind of
// member, both extents, every member of every Every, its link and its whole list, and the named
// objects; then writes a new named piece. Steps that fail with a d_Error end there. Queries read
// records by their stored types, everything else through the compiled classes, and so, with the
// application's check, only once the database's classes are known to be these; without it, the
// engine's own refusals must keep every load safe.
inline EveryReading readEveryDatabase(const std::string &path, bool applicationCheck = true)
{
    using namespace everyReader;
    EveryReading reading;
    d_Database database;
    try {
        database.open(path.c_str());
    } catch (const d_Error &error) {
        reading.errors.push_back(error.get_kind());
        return reading;
    }
    d_Transaction transaction;
    transaction.begin();
    const struct {
        uint16_t classId;
        const char *predicate;
    } queries[] = {
        {cPieceClass, "Piece.rank >= 3 AND Piece.rank * 2 < 30 OR Piece.name = 'piece 69'"},
        {cEveryClass, "Every.whole < 0 - 150000 AND NOT Every.flag"},
        {cEveryClass, "Every.count - 4000000000 = 1 OR Every.text <> ''"},
        {cEveryClass, "Every->link->rank = 2 OR Every.link.name = 'piece 0'"},
        {cEveryClass, "Every.name = 'every 1' AND Every.rank = 0 - 1"},
    };
    for (const auto &query : queries)
        step(reading, query.predicate, [&] {
            d_Varray<d_Ref_Any> found;
            oSQLLanguage::executeQuery(&database, query.classId, query.predicate, &found);
            d_Iterator<d_Ref_Any> walk = found.create_iterator();
            d_Ref_Any reference;
            while (walk.next(reference))
                put(reading.text, "found", oid(reference.oid));
            put(reading.text, "count",
                std::to_string(oSQLLanguage::countObjects(&database, query.classId, query.predicate)));
            put(reading.text, "first", oid(oSQLLanguage::executeOne(&database, query.classId, query.predicate).oid));
        });
    if (applicationCheck) {
        step(reading, "classes", [&] { checkEverySchema(database); });
        if (!reading.errors.empty() && reading.errors.back() == 1000)
            return reading;
    }
    step(reading, "pieces", [&] {
        d_Extent<Piece> pieces(&database);
        put(reading.text, "cardinality", std::to_string(pieces.cardinality()));
        d_Iterator<d_Ref<Piece>> walk = pieces.select("");
        d_Ref<Piece> piece;
        while (walk.next(piece))
            readPiece(reading.text, piece);
    });
    step(reading, "everys", [&] {
        d_Extent<Every> everys(&database);
        d_Iterator<d_Ref<Every>> walk = everys.select("");
        d_Ref<Every> every;
        while (walk.next(every))
            readEvery(reading.text, every);
    });
    for (const char *name : {"every 0", "every 2"})
        step(reading, name, [&] {
            d_Ref<Every> named(database.lookup_object(name));
            readEvery(reading.text, named);
        });
    step(reading, "first piece", [&] {
        d_Ref<Piece> named(database.lookup_object("first piece"));
        readPiece(reading.text, named);
    });
    step(reading, "commit", [&] { transaction.commit(); });
    transaction.abort();
    step(reading, "write", [&] {
        transaction.begin();
        Piece *piece = new (&database, "Piece") Piece;
        if (!piece)
            throw d_Error(3300);
        piece->name = "written after";
        database.set_object_name(d_Ref_Any(piece), "written after");
        transaction.commit();
    });
    return reading;
}

// Starts the engine and creates a database of the schema at path, filled; the engine stops again.
inline void makeEveryDatabase(const std::string &path)
{
    d_String directory(64, 64), name(64, 64);
    oFile::extractPath(d_String(path.c_str()), directory, name);
    oTessel::init();
    registerEvery(name.c_str());
    {
        d_Project project;
        d_Database database;
        database.create(project, path.c_str(), 4096, 4096, 4096, 4096);
        fillEvery(database);
    }
    oTessel::deinit();
}

#endif
