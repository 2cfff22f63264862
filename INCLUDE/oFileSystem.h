// The engine's one road to the platform's file calls: opening, sizing, mapping, writing back,
// locking, removing and listing. Transfers never pass here: they go straight to the mappings.
// Every call answers false (or null) on failure and throws nothing; the platform's instance notes
// why first (noteFailure), in the system's words, but for a lock, which is refused only to keep a
// second user out. Tests put in an instance of their own to make any of these calls fail.
#ifndef TESSDB_OFILESYSTEM_H
#define TESSDB_OFILESYSTEM_H

#include <string>
#include <vector>

#include "oFile.h"

class TESSDB_API oFileSystem {
public:
    virtual ~oFileSystem() = default;

    // Opens the path for the access; with create, a missing file is made (owner-only permissions
    // where the platform has them) and an existing one emptied. The handle is set on success only.
    virtual bool open(const char *path, oFile::accesses access, bool create, oFile::Handle &handle) = 0;
    // Gives the handle up; false when the platform reports a failure.
    virtual bool close(oFile::Handle handle) = 0;
    virtual bool getSize(oFile::Handle handle, uint32_t &size) = 0;
    // Sets the file's length. A longer file has its new bytes reserved on the disk, reading as
    // zero, so that no later write into a mapping of them can find the disk full; on failure the
    // file keeps its length.
    virtual bool setSize(oFile::Handle handle, uint32_t size) = 0;
    // A shared view of the file's first length bytes, with the protection the access allows; null
    // when refused.
    virtual char *map(oFile::Handle handle, oFile::accesses access, uint32_t length) = 0;
    virtual bool unmap(char *address, uint32_t length) = 0;
    // Synchronous write-back of a view.
    virtual bool sync(char *address, uint32_t length) = 0;
    // Asks for the pages of a part of a view that is about to be written, at once and writable,
    // rather than with a fault on the first write into each. Advice only: a page asked for so is
    // dirty, and written back, whether it is written or not, so ask for no more than is written.
    // This base leaves the pages to fault, as a platform without the request does.
    virtual void takePages(char *address, uint32_t count);
#ifndef _WIN32
    // Fits a view to a file that has grown or shrunk; it may move. Null when refused, the view kept.
    virtual char *remap(char *address, uint32_t length, uint32_t newLength) = 0;
    // Takes the file's exclusive lock without waiting: false while another handle holds it.
    virtual bool lock(oFile::Handle handle) = 0;
    // The device and inode of the file the handle is open on.
    virtual bool identify(oFile::Handle handle, oFile::Identity &identity) = 0;
    // The device, inode and length of the file the path names now.
    virtual bool describe(const char *path, oFile::Identity &identity, uint64_t &length) = 0;
#endif
    virtual bool remove(const char *path);
    // Whether the two paths name one file, whatever directories they are given from; false when
    // either cannot be looked at.
    virtual bool sameFile(const char *path, const char *other);
    // Replaces the names with those of the directory's entries; the empty directory is the
    // current one.
    virtual bool list(const char *directory, std::vector<std::string> &names);

    // The instance in use: the platform's own unless another was put in.
    static oFileSystem &current() { return inUse ? *inUse : platform(); }
    // Puts the instance in (null puts the platform's own back) and answers the one it replaces.
    static oFileSystem *use(oFileSystem *replacement);
    // The platform's own instance, which a replacement may hand the calls it lets through.
    static oFileSystem &platform();

    // What the reason noted says, for callers that word a refusal in their own terms: no file
    // where one was looked for, a database held by another program or by this one, another
    // database of the same name held by this program, files that do not describe a database, or
    // any other refusal, which only its text tells.
    enum causes : int32_t { noCause, missing, heldElsewhere, heldHere, namesakeHeldHere, malformed, otherCause };

    // Why the database's files could not be made or used: the first reason noted since the last
    // clearFailure, the empty text when none was. The first failure is the cause; what fails while
    // the files are cleaned up after it is not.
    static const char *failure();
    // The cause of that first reason; noCause when none was noted.
    static causes failureCause();
    static void clearFailure();
    // Notes the reason, followed by " <path>" when a path is given, with its cause, unless a reason
    // is noted already: a refused platform call's system text, or the engine's own words.
    static void noteFailure(const char *reason, const char *path = nullptr, causes cause = otherCause);
    // Notes the C library's text for the error code of a call that failed; answers false.
    static bool noteFailedCall(int errorCode);

private:
    // Null while the platform's own is in use.
    static oFileSystem *inUse;
    static char noted[512];
    static causes notedCause;
};

#endif
