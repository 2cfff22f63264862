#include "InputLanguage.h"

#include <climits>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the size bytes, however many calls that takes; answers how many arrived.
off_t readAll(int fd, char *buffer, off_t size)
{
    off_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, buffer + done, size_t(size - done));
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

char *loadOpenFile(int fd)
{
    // A directory or a device would make no sense as a source and may report any size.
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    off_t size = lseek(fd, 0, SEEK_END);
    // The parser's positions are int offsets into the text.
    if (size < 0 || size >= INT_MAX || lseek(fd, 0, SEEK_SET) != 0)
        return nullptr;
    char *buffer = new (std::nothrow) char[size_t(size) + 1];
    if (!buffer)
        return nullptr;
    // A file that shrank while being read ends where the reading ended.
    buffer[readAll(fd, buffer, size)] = '\0';
    return buffer;
}

} // namespace

char *InputLanguage::loadFile(const char *path)
{
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return nullptr;
    char *buffer = loadOpenFile(fd);
    close(fd);
    return buffer;
}
