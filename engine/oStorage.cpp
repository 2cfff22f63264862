#include "oStorage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "oDomain.h"
#include "oFileSystem.h"

namespace {

// Every path a storage builds a stem from (directory + name, directory + "System", directory +
// a class name) has at most this many characters, so that a two-character kind such as ".e" and a
// two-letter suffix still fit a file name.
const uint32_t cMaxStem = 251;

const oSegmentInfo cCatalogueInfo = {409600, 0, 409600};
const oSegmentInfo cAuxInfo = {4096, 0, 4096};
const uint32_t cEntrySize = sizeof(oDataSegInfo);
const uint32_t cFirstEntry = oSegment::cHeadSize;
const char *const cSystemStem = "System";

// Notes that a path is too long for a stem; answers false.
bool stemTooLong(const char *path)
{
    oFileSystem::noteFailure("File name too long", path);
    return false;
}

// After a refusal for a missing file: when any file named after the database is there, the
// database is damaged, not absent, whichever of its files is missing, and the refusal says so.
// The files named System are the directory's and tell nothing of this database. Answers false.
bool refusedAsDamaged(const std::string &path)
{
    d_String whole(path.c_str()), directory(64, 64), name(64, 64);
    oFile::extractPath(whole, directory, name);
    std::vector<std::string> names;
    // Listed rather than opened: on Windows a file held already cannot be opened again.
    if (oFileSystem::failureCause() != oFileSystem::missing || !oFileSystem::current().list(directory.c_str(), names))
        return false;
    for (const char *suffix : {".rdd", ".rdh", ".ddd", ".ddh"})
        if (std::find(names.begin(), names.end(), std::string(name.c_str()) + suffix) != names.end()) {
            oFileSystem::clearFailure();
            oFileSystem::noteFailure("Not a database", nullptr, oFileSystem::malformed);
            return false;
        }
    return false;
}

// An entry naming stem + kind, zero behind the NUL.
oDataSegInfo makeEntry(const char *stem, const char *kind, const oSegmentInfo &mainInfo)
{
    oDataSegInfo entry;
    std::memset(&entry, 0, sizeof entry);
    std::strcpy(entry.name, stem);
    std::strcat(entry.name, kind);
    entry.auxInfo = cAuxInfo;
    entry.mainInfo = mainInfo;
    return entry;
}

oRefRecord usedRecord(uint32_t offset, uint32_t length)
{
    return oRefRecord{1, {0, 0, 0}, 0, offset, length, 0};
}

// Opening looks for a segment's files in the database's own directory: the directory an entry's
// stem was written with is the one the database was created under, which may have been relative
// to another working directory.
bool setUpSegment(bool create, oRefSeg &segment, oRefSegInfo *entry, uint32_t index, const char *directory)
{
    uint16_t id = uint16_t(index);
    return create ? segment.create(oSegment::tExternal, entry, id)
                  : segment.open(oSegment::tExternal, entry, id, directory);
}

bool setUpSegment(bool create, oDataSeg &segment, oDataSegInfo *entry, uint32_t, const char *directory)
{
    return create ? segment.create(oSegment::tExternal, entry) : segment.open(oSegment::tExternal, entry, directory);
}

oDataSegInfo *entryAt(oDataSeg &catalogue, uint32_t index)
{
    char *address = nullptr;
    catalogue.getDirect(cFirstEntry + index * cEntrySize, address);
    return reinterpret_cast<oDataSegInfo *>(address);
}

// Appends an entry for stem + ".e" to the catalogue and makes the segment's files over it.
template <class Segment>
bool addSegment(oDataSeg &catalogue, oArray<Segment *> &segments, const char *stem, uint32_t space, uint32_t step)
{
    // Entry k describes segment k: a catalogue whose entries are not all listed (after close)
    // takes no entry, which would otherwise be given the files of an existing segment.
    uint32_t index = segments.getCount();
    uint32_t full;
    char *before;
    if (stem && std::strlen(stem) > cMaxStem)
        return stemTooLong(stem);
    if (!stem || index > UINT16_MAX || !catalogue.getFull(full) || full != cFirstEntry + index * cEntrySize ||
        !catalogue.getDirect(0, before))
        return false;
    oDataSegInfo entry = makeEntry(stem, ".e", oSegmentInfo{space, 0, step});
    uint32_t offset;
    bool added = catalogue.addRecord(offset, cEntrySize, reinterpret_cast<const char *>(&entry));
    // Growing moves the catalogue's mapping, failed or not, and every child's infos live there.
    char *after;
    if (!catalogue.getDirect(0, after)) {
        segments.deleteAll();
        return false;
    }
    if (after != before)
        for (uint32_t i = 0; i < index; ++i)
            segments[i]->setInfo(entryAt(catalogue, i));
    if (!added)
        return false;
    Segment *segment = new (std::nothrow) Segment;
    bool made = segment && setUpSegment(true, *segment, entryAt(catalogue, index), index, nullptr);
    if (made && segments.add(segment))
        return true;
    // An entry whose files do not stand would make the whole database fail to open.
    if (made)
        segment->remove();
    delete segment;
    catalogue.delLast(cEntrySize);
    return false;
}

// Removes the files of every segment and deletes the segments; false when a file stays.
template <class Segment> bool removeSegments(oArray<Segment *> &segments)
{
    bool removed = true;
    for (uint32_t i = 0; i < segments.getCount(); ++i)
        removed = segments[i]->remove() && removed;
    segments.deleteAll();
    return removed;
}

// Opens a segment over every entry of the catalogue, in place. Every database has segment 0. On
// failure the segments listed so far, the one that failed among them, are the caller's to delete.
template <class Segment>
bool readSegments(oDataSeg &catalogue, oArray<Segment *> &segments, const char *directory)
{
    uint32_t full;
    if (!catalogue.getFull(full) || (full - cFirstEntry) % cEntrySize != 0)
        return false;
    uint32_t count = (full - cFirstEntry) / cEntrySize;
    if (count == 0 || count > UINT16_MAX + 1u)
        return false;
    for (uint32_t index = 0; index < count; ++index) {
        // Listed before it opens, so that memory running out is not taken for damaged files.
        Segment *segment = new (std::nothrow) Segment;
        if (!segment || !segments.add(segment)) {
            delete segment;
            return oFileSystem::noteFailedCall(ENOMEM);
        }
        if (!setUpSegment(false, *segment, entryAt(catalogue, index), index, directory))
            return false;
    }
    return true;
}

bool endsWith(const char *text, const char *tail)
{
    size_t textLength = std::strlen(text);
    size_t tailLength = std::strlen(tail);
    return textLength >= tailLength && std::strcmp(text + textLength - tailLength, tail) == 0;
}

// The System and class files carry no database name, so a directory holds one database: a new
// one may only replace the database of the same name, or settle where there is none.
bool directoryAdmits(const char *directory, const char *name)
{
    std::vector<std::string> files;
    if (!oFileSystem::current().list(directory, files))
        return false;
    std::string ownCatalogue = std::string(name) + ".rdd";
    bool systemFiles = false;
    bool ownFound = false;
    bool otherFound = false;
    for (const std::string &file : files) {
        const char *fileName = file.c_str();
        if (ownCatalogue == fileName)
            ownFound = true;
        else if (endsWith(fileName, ".rdd"))
            otherFound = true;
        else if (file.size() == 10 && file.compare(0, 8, "System.e") == 0)
            systemFiles = true;
    }
    if (!otherFound && (!systemFiles || ownFound))
        return true;
    oFileSystem::noteFailure("The directory holds another database");
    return false;
}

} // namespace

oStorage::oStorage()
    : openCount(0), id(0), refSegs(10, -1), dataSegs(10, -1), domain(nullptr), owner(nullptr),
      lockHandle(oFile::cNoHandle)
{
}

oStorage::~oStorage()
{
    close();
    // Written back while the lock is still held, so that the next user finds the catalogues whole.
    refInfo.sync();
    dataInfo.sync();
    if (lockHandle != oFile::cNoHandle)
        oFileSystem::current().close(lockHandle);
}

bool oStorage::lockCatalogue(const std::string &catalogue, bool create, bool &made)
{
    made = false;
#ifdef _WIN32
    // There every database file is opened without read sharing, which keeps a second user out.
    (void)catalogue;
    (void)create;
    return true;
#else
    // A lock kept from a failed attempt is not given up for another database's.
    if (lockHandle != oFile::cNoHandle)
        return false;
    // An existing catalogue is opened as it is: emptying it before the lock is held would wreck a
    // database that another user holds.
    oFileSystem &files = oFileSystem::current();
    oFile::Handle handle;
    if (!files.open(catalogue.c_str(), oFile::readWrite, false, handle)) {
        if (!create)
            return false;
        // A new database finds no catalogue: that refusal was no failure.
        oFileSystem::clearFailure();
        if (!files.open(catalogue.c_str(), oFile::readWrite, true, handle))
            return false;
        made = true;
    }
    if (!files.lock(handle)) {
        oFileSystem::noteFailure("The database is open in another program", nullptr, oFileSystem::heldElsewhere);
        files.close(handle);
        if (made)
            files.remove(catalogue.c_str());
        return false;
    }
    lockHandle = handle;
    return true;
#endif
}

bool oStorage::attach(const char *path, oDomain *newDomain)
{
    if (!name.assignText(path))
        return false; // no memory for the name
    domain = newDomain;
    if (domain)
        domain->storage = this;
    return true;
}

bool oStorage::abandon()
{
    if (domain && domain->storage == this)
        domain->storage = nullptr;
    // On Windows a database held elsewhere is refused only when its first file is opened, after
    // the name was taken: the name goes again, so that the refused storage names no database.
    name.clear();
    close();
    return false;
}

bool oStorage::create(const char *dbName, const d_String &directory, oDomain *newDomain, uint32_t refSpace,
                      uint32_t refStep, uint32_t dataSpace, uint32_t dataStep)
{
    if (name.length() > 0 || !dbName)
        return false;
    // Paths are put together in ordinary memory: one cut short would name files elsewhere.
    std::string path = std::string(directory.c_str()) + dbName;
    std::string systemStem = std::string(directory.c_str()) + cSystemStem;
    std::string catalogue = path + ".rdd";
    if (path.size() > cMaxStem)
        return stemTooLong(path.c_str());
    if (systemStem.size() > cMaxStem)
        return stemTooLong(systemStem.c_str());
    bool madeCatalogue;
    if (!directoryAdmits(directory.c_str(), dbName) || !lockCatalogue(catalogue, true, madeCatalogue))
        return false;
    oDataSegInfo references = makeEntry(path.c_str(), ".r", cCatalogueInfo);
    oDataSegInfo data = makeEntry(path.c_str(), ".d", cCatalogueInfo);
    if (attach(path.c_str(), newDomain) && refInfo.create(oSegment::tHeaded, &references) &&
        dataInfo.create(oSegment::tHeaded, &data) && addRef(systemStem.c_str(), refSpace, refStep) &&
        addData(systemStem.c_str(), dataSpace, dataStep))
        return true;
    remove();
    // The lock made the catalogue file before any segment could.
    if (madeCatalogue)
        oFileSystem::current().remove(catalogue.c_str());
    return false;
}

bool oStorage::open(const char *path, oDomain *newDomain)
{
    if (name.length() > 0 || !path)
        return false;
    if (std::strlen(path) > cMaxStem)
        return stemTooLong(path);
    bool madeCatalogue;
    if (!lockCatalogue(std::string(path) + ".rdd", false, madeCatalogue))
        return refusedAsDamaged(path);
    if (!attach(path, newDomain))
        return false;
    if (readInfo())
        return true;
    refusedAsDamaged(path);
    // Unless a refused call said why, the files are not what a database holds.
    oFileSystem::noteFailure("Not a database", nullptr, oFileSystem::malformed);
    return abandon();
}

bool oStorage::remove()
{
    bool removed = removeSegments(refSegs);
    removed = removeSegments(dataSegs) && removed;
    removed = refInfo.remove() && removed;
    removed = dataInfo.remove() && removed;
    abandon();
    return removed;
}

bool oStorage::readInfo()
{
    oDataSegInfo references = makeEntry(name.c_str(), ".r", cCatalogueInfo);
    oDataSegInfo data = makeEntry(name.c_str(), ".d", cCatalogueInfo);
    d_String directory(64, 64), file(64, 64);
    oFile::extractPath(name, directory, file);
    // Without memory for the parts the segments would be looked for in another directory.
    if (directory.length() + file.length() != name.length())
        return false;
    return refInfo.open(oSegment::tHeaded, &references) && readSegments(refInfo, refSegs, directory.c_str()) &&
           dataInfo.open(oSegment::tHeaded, &data) && readSegments(dataInfo, dataSegs, directory.c_str());
}

bool oStorage::addRef(const char *stem, uint32_t space, uint32_t step)
{
    return addSegment(refInfo, refSegs, stem, space, step);
}

bool oStorage::addData(const char *stem, uint32_t space, uint32_t step)
{
    return addSegment(dataInfo, dataSegs, stem, space, step);
}

bool oStorage::close()
{
    refSegs.deleteAll();
    dataSegs.deleteAll();
    return true;
}

oRefSeg *oStorage::loadSlot(uint32_t segment, uint32_t slot) const
{
    oRefSeg *table = refSegs[segment];
    return table && table->getRecord(slot) ? table : nullptr;
}

bool oStorage::appendImage(uint32_t count, const char *bytes, uint32_t &offset)
{
    oDataSeg *data = dataSegs[0];
    return data && data->addRecord(offset, count, bytes);
}

bool oStorage::reservePos(uint32_t segment, uint32_t &slot)
{
    return reserveSlot(segment, slot, false, true);
}

bool oStorage::reservePos(uint32_t segment, uint32_t &slot, bool reuseFreed)
{
    return reserveSlot(segment, slot, true, reuseFreed);
}

bool oStorage::reserveSlot(uint32_t segment, uint32_t &slot, bool ahead, bool reuseFreed)
{
    oRefSeg *table = refSegs[segment];
    if (!table)
        return false;
    table->record = usedRecord(0, 0);
    return table->addRecord(slot, ahead, reuseFreed);
}

bool oStorage::reserveImages(uint32_t count)
{
    oDataSeg *data = dataSegs[0];
    return data && data->reserve(count);
}

void oStorage::settle()
{
    for (uint32_t i = 0; i < refSegs.getCount(); ++i)
        refSegs[i]->settle();
    for (uint32_t i = 0; i < dataSegs.getCount(); ++i)
        dataSegs[i]->settle();
}

bool oStorage::recordLength(uint32_t segment, uint32_t slot, uint32_t &length) const
{
    oRefSeg *table = refSegs[segment];
    const oRefRecord *stored;
    // A slot reserved holds offset 0 and length 0; no image written has both, since the data
    // file's first image is the name dictionary's.
    if (!table || !table->viewRecord(slot, stored) || !stored->used || (stored->offset == 0 && stored->length == 0))
        return false;
    length = stored->length;
    return true;
}

bool oStorage::confirmPos(uint32_t segment, uint32_t slot, uint32_t count, const char *bytes)
{
    // The slot is only range-checked, so that a wrong slot leaves no stray image behind.
    oRefSeg *table = refSegs[segment];
    uint32_t slots;
    uint32_t offset;
    if (!table || !table->getFull(slots) || slot >= slots || !appendImage(count, bytes, offset))
        return false;
    table->record = usedRecord(offset, count);
    return table->setRecord(slot);
}

bool oStorage::setRecord(uint32_t segment, uint32_t slot, uint32_t count, const char *bytes)
{
    oRefSeg *table = loadSlot(segment, slot);
    if (!table)
        return false;
    oRefRecord &record = table->record;
    oDataSeg *data = dataSegs[record.dataSegment];
    if (!data)
        return false;
    if (record.length == count)
        return data->setRecord(record.offset, count, bytes);
    uint32_t offset;
    if (!data->addRecord(offset, count, bytes))
        return false;
    record.offset = offset;
    record.length = count;
    return table->setRecord(slot);
}

const char *oStorage::imageOf(const oRefRecord &record) const
{
    oDataSeg *data = dataSegs[record.dataSegment];
    return data ? data->viewRecord(record.offset, record.length) : nullptr;
}

bool oStorage::getRecord(uint32_t segment, uint32_t slot, d_Binary &target) const
{
    target.clear();
    oRefSeg *table = loadSlot(segment, slot);
    const char *image = table && table->record.used ? imageOf(table->record) : nullptr;
    return image && target.set(image, 0, table->record.length);
}

bool oStorage::viewRecord(uint32_t segment, uint32_t slot, oRecordView &view) const
{
    oRefSeg *table = refSegs[segment];
    const oRefRecord *stored;
    if (!table || !table->viewRecord(slot, stored) || !stored->used)
        return false;
    const char *image = imageOf(*stored);
    if (!image)
        return false;
    view.show(image, stored->length);
    return true;
}

bool oStorage::viewSlots(uint32_t segment, const oRefRecord *&first, uint32_t &count) const
{
    oRefSeg *table = refSegs[segment];
    return table && table->viewRecords(first, count);
}

bool oStorage::viewImages(uint32_t segment, const char *&first, uint32_t &full) const
{
    oDataSeg *data = dataSegs[segment];
    if (!data || !data->getFull(full))
        return false;
    first = data->viewRecord(0, full);
    return first != nullptr;
}

bool oStorage::getRecord(uint32_t segment, uint32_t slot, uint32_t &length, char *&block) const
{
    length = 0;
    block = nullptr;
    oRefSeg *table = loadSlot(segment, slot);
    if (!table)
        return false;
    const oRefRecord &record = table->record;
    if (!record.used) {
        length = record.length;
        return true;
    }
    // The image must lie in the data file before a block of its length is asked for.
    oDataSeg *data = dataSegs[record.dataSegment];
    uint32_t full;
    if (!data || !data->getFull(full) || record.offset > full || record.length > full - record.offset)
        return false;
    char *copy = static_cast<char *>(oMemoryManager::alloc(record.length));
    if (!copy)
        return false;
    if (!data->getRecord(record.offset, record.length, copy)) {
        oMemoryManager::free(copy);
        return false;
    }
    length = record.length;
    block = copy;
    return true;
}

bool oStorage::delRecord(uint32_t segment, uint32_t slot)
{
    oRefSeg *table = loadSlot(segment, slot);
    return table && table->record.used && table->delRecord(slot);
}

bool oStorage::intact() const
{
    if (!refInfo.intact() || !dataInfo.intact())
        return false;
    for (uint32_t i = 0; i < refSegs.getCount(); ++i)
        if (!refSegs[i]->intact())
            return false;
    for (uint32_t i = 0; i < dataSegs.getCount(); ++i)
        if (!dataSegs[i]->intact())
            return false;
    return true;
}

bool oStorage::countRecords(uint32_t segment, uint32_t &count) const
{
    oRefSeg *table = refSegs[segment];
    return table && table->getFull(count);
}

bool oStorage::countGhosts(uint32_t segment, uint32_t &count) const
{
    oRefSeg *table = refSegs[segment];
    return table && table->getGhosts(count);
}

bool oStorage::addRecord(uint32_t segment, uint32_t &slot, uint32_t count, const char *bytes)
{
    oRefSeg *table = refSegs[segment];
    uint32_t offset;
    if (!table || !appendImage(count, bytes, offset))
        return false;
    table->record = usedRecord(offset, count);
    return table->addRecord(slot);
}

bool oStorage::abortPos(uint32_t segment, uint32_t slot)
{
    // An aborted reservation held no image, so the freed slot records none either.
    oRefSeg *table = refSegs[segment];
    if (!table)
        return false;
    table->record = oRefRecord{0, {0, 0, 0}, 0, 0, 0, 0};
    return table->delRecord(slot);
}
