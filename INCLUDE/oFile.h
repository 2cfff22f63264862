// A database file used through a shared memory mapping of the whole file.
#ifndef TESSDB_OFILE_H
#define TESSDB_OFILE_H

#include "d_String.h"

class TESSDB_API oFile {
public:
    // Handed straight to the platform's open call as its access flags.
#ifdef _WIN32
    enum accesses : uint32_t { readOnly = 0x80000000u, writeOnly = 0x40000000u, readWrite = 0xC0000000u };
    typedef void *Handle; // a Win32 file handle, null while the file is not open
#else
    enum accesses : int32_t { readOnly = 0, writeOnly = 1, readWrite = 2 };
    typedef int Handle; // a file descriptor, -1 while the file is not open
#endif
    // The permission bits handed to the open call of open (segments pass none).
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

    // Opens the path with create and truncate (an existing file is emptied), owner-only
    // permissions where the platform has them. False for a path too long for the path field or a
    // file already open here.
    bool create(const char *path, accesses access);
    // On Windows both share the file for writing only (the mode is not used there): a file that
    // is open, in this process or another, cannot be opened a second time.
    bool open(const char *path, accesses access, modes mode);
    // True when nothing is open; false, handle kept, when the platform refuses.
    bool close();

    // Maps the whole file shared from offset 0, with the protection its access allows.
    bool map();
    // Writes the mapping back, then removes it.
    bool unmap();
    // Synchronous write-back of the whole mapping.
    bool sync();
    // Lengthens the mapped file to size and the mapping with it, keeping what it holds; the
    // mapping may move. On failure the file keeps its length and its mapping.
    bool grow(uint32_t size);
    // New bytes read as zero.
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
    // Takes the handle, path and access of a successful open.
    bool opened(Handle opening, const char *path, accesses access);
    // The platform's calls behind map and unmap: a shared view of the file's first size bytes,
    // null when refused, and its removal.
    char *mapView(uint32_t size) const;
    bool unmapView();

    char path[cMaxPath + 1];
    char *mappedAddress;
    uint32_t mappedLength;
    accesses access;
    Handle handle;
};

#endif
