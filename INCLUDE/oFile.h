// A database file used through a shared memory mapping of the whole file.
#ifndef TESSDB_OFILE_H
#define TESSDB_OFILE_H

#include <string>

#include "d_String.h"

class TESSDB_API oFile {
public:
    // Handed straight to the platform's open call as its access flags.
#ifdef _WIN32
    enum accesses : uint32_t { readOnly = 0x80000000u, writeOnly = 0x40000000u, readWrite = 0xC0000000u };
    typedef void *Handle; // a Win32 file handle, null while the file is not open
    static constexpr Handle cNoHandle = nullptr;
#else
    enum accesses : int32_t { readOnly = 0, writeOnly = 1, readWrite = 2 };
    typedef int Handle; // a file descriptor, -1 while the file is not open
    // Descriptor 0 is a valid descriptor on this platform.
    static constexpr Handle cNoHandle = -1;
    // Which file a descriptor is open on, whatever path names it now.
    struct Identity {
        uint64_t device;
        uint64_t inode;
        bool operator==(const Identity &other) const { return device == other.device && inode == other.inode; }
    };
#endif
    // The permission bits of open, which only a creating call would use (segments pass none).
    enum modes : uint32_t { noPermissions = 0, ownerAll = 0700 };
    // The origin of a seek.
    enum directions : int32_t { fromStart = 0, fromCurrent = 1, fromEnd = 2 };

    // The path field holds at most this many characters and a NUL.
    static const uint32_t cMaxPath = 259;

    oFile();
    // Unmaps when mapped (which writes the mapping back), closes when open.
    ~oFile();

    oFile(const oFile &) = delete;
    oFile &operator=(const oFile &) = delete;

    // Every platform call of these goes through oFileSystem::current().

    // Opens the path with create and truncate (an existing file is emptied), owner-only
    // permissions where the platform has them. False for a path too long for the path field or a
    // file already open here.
    bool create(const char *path, accesses access);
    // On Windows both share the file for writing only: a file that is open, in this process or
    // another, cannot be opened a second time.
    bool open(const char *path, accesses access, modes mode);
    // True when nothing is open. The handle is given up even when the platform reports a failure
    // (false): a descriptor is released all the same, and closing it again could close another's.
    bool close();
    // Gives the handle up while the mapping stays, so that a database of many files does not hold
    // a descriptor for each; resize opens the file again for as long as it takes, and only while
    // its path still names the file mapped. On Windows the handle stays: its sharing is what keeps
    // a second user out, and what keeps the file from being renamed or replaced while it is open.
    bool release();

    // Maps the whole file shared from offset 0, with the protection its access allows.
    bool map();
    // Writes the mapping back, then removes it.
    bool unmap();
    // Synchronous write-back of the whole mapping.
    bool sync();
    // Gives the mapped file the length size, and the mapping with it, keeping what it holds up to
    // the shorter length; new bytes are reserved on the disk. The mapping may move. On failure the
    // file keeps its length and its mapping. Fails, touching nothing, when a released file's path
    // names another file by now (the file was replaced, say by a restore).
    bool resize(uint32_t size);
    // False when the file is known to be shorter than its mapping: cut under it (a copy written
    // onto it, a restore stopped half way), where a read of the mapping past the file's end would
    // end the process with a signal. One platform call; a file whose length cannot be had, or a
    // released file whose path names another file by now, is not known to be cut.
    bool intact() const;
    // Has the pages of a range of the mapping that is about to be written at once, rather than
    // with a fault on the first write into each (see oFileSystem::takePages).
    void takePages(uint32_t offset, uint32_t count);
    // New bytes read as zero and are reserved on the disk.
    bool setSize(uint32_t size);
    bool getSize(uint32_t &size) const;
    // True when the position reached equals the offset.
    bool seek(uint32_t offset, directions direction);

    // Transfers inside the mapping. They check nothing: callers keep within the part they use.
    bool set(uint32_t offset, uint32_t count, const char *bytes);
    // Appends the bytes behind the target's used part.
    bool get(uint32_t offset, uint32_t count, d_Binary &target) const;
    bool get(uint32_t offset, uint32_t count, char *buffer) const;
    void getMapAddress(char *&address) const { address = mappedAddress; }
    uint32_t getMapLength() const { return mappedLength; }
    const char *getPath() const { return path; }

#ifndef _WIN32
    // Transfers through the handle; each answers the platform call's byte count, -1 on failure.
    int writeAt(uint32_t offset, uint32_t count, const char *bytes);
    int readAt(uint32_t offset, uint32_t count, char *bytes);
    int write(uint32_t count, const char *bytes);
    int read(uint32_t count, char *bytes);
#endif

    // Splits a path after its last backslash or, when it has none, after its last slash: the
    // directory keeps the separator, and is empty when there is no separator at all.
    static void extractPath(const d_String &path, d_String &directory, d_String &name);

private:
    // The file's current length, through the handle or, for a released file, through its path
    // while that still names the mapped file; false when it cannot be had.
    bool currentLength(uint64_t &length) const;
    // Opens or creates the path and takes handle, path and access.
    bool take(const char *path, accesses access, bool create);
#ifndef _WIN32
    // Gives the open file and the mapping the new length; on failure both stay as they were.
    bool fitTo(uint32_t size);
#endif

    char path[cMaxPath + 1];
    char *mappedAddress;
    uint32_t mappedLength;
    accesses access;
    Handle handle;
#ifndef _WIN32
    // Where resize finds a released file again, whatever the working directory has become since,
    // and the file it must find there.
    std::string reopenPath;
    Identity identity{0, 0};
#endif
};

#endif
