#include "OutputLanguage.h"

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

void OutputLanguage::WriteFile(const char *fileName, const char *text)
{
    // Every permission is asked for; the process's umask decides what the file gets.
    int fd = open(fileName, O_WRONLY | O_CREAT | O_TRUNC, 0777);
    if (fd < 0)
        return;
    // A short write goes unnoticed, like a failed open.
    ssize_t written = write(fd, text, std::strlen(text));
    (void)written;
    close(fd);
}
