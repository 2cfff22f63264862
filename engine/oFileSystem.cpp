// The parts of the file seam that are the same on every platform; each platform's file layer
// supplies its own instance.
#include "oFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include <dirent.h>

oFileSystem *oFileSystem::inUse = nullptr;
char oFileSystem::noted[512] = "";
oFileSystem::causes oFileSystem::notedCause = oFileSystem::noCause;

// current() is read before the swap, so the caller gets back what answered until now and can
// restore it through use.
oFileSystem *oFileSystem::use(oFileSystem *replacement)
{
    oFileSystem &replaced = current();
    inUse = replacement;
    return &replaced;
}

const char *oFileSystem::failure()
{
    return noted;
}

oFileSystem::causes oFileSystem::failureCause()
{
    return notedCause;
}

void oFileSystem::clearFailure()
{
    noted[0] = '\0';
    notedCause = noCause;
}

// Only the first failure since clearFailure is kept. The text is cut to fit 512 bytes, as reason
// <path> or the reason alone.
void oFileSystem::noteFailure(const char *reason, const char *path, causes cause)
{
    if (noted[0] != '\0')
        return;
    notedCause = cause;
    if (path)
        std::snprintf(noted, sizeof noted, "%s <%s>", reason, path);
    else
        std::snprintf(noted, sizeof noted, "%s", reason);
}

bool oFileSystem::noteFailedCall(int errorCode)
{
    // Always false, so callers can return it; ENOENT is noted as missing, other codes as
    // otherCause.
    noteFailure(std::strerror(errorCode), nullptr, errorCode == ENOENT ? missing : otherCause);
    return false;
}

void oFileSystem::takePages(char *, uint32_t) {}

bool oFileSystem::list(const char *directory, std::vector<std::string> &names)
{
    // An empty name lists the working directory; names are cleared only after it opens.
    DIR *listing = ::opendir(directory[0] != '\0' ? directory : ".");
    if (!listing)
        return noteFailedCall(errno);
    bool listed = true;
    try {
        names.clear();
        while (const dirent *entry = ::readdir(listing))
            names.push_back(entry->d_name);
    } catch (const std::bad_alloc &) {
        listed = noteFailedCall(ENOMEM);
    }
    ::closedir(listing);
    return listed;
}

bool oFileSystem::remove(const char *path)
{
    return std::remove(path) == 0 || noteFailedCall(errno);
}

bool oFileSystem::sameFile(const char *path, const char *other)
{
    std::error_code failed;
    // This form does not throw: a path that cannot be examined answers false.
    return std::filesystem::equivalent(path, other, failed) && !failed;
}
