#include "d_Error.h"

#include <cstring>

d_Error::d_Error() : kind(0), text("") {}

d_Error::d_Error(d_Long kind) : kind(kind), text(findDescription(kind)) {}

d_Error::d_Error(const d_Error &other) : std::exception(other), kind(other.kind), text(other.text) {}

d_Error &d_Error::operator=(const d_Error &other)
{
    kind = other.kind;
    text = other.text;
    return *this;
}

d_Error::~d_Error() noexcept {}

d_Error &d_Error::operator<<(const char *detail)
{
    text += detail;
    return *this;
}

d_Error &d_Error::operator<<(const d_String &detail)
{
    return *this << detail.c_str();
}

d_Error &d_Error::operator<<(const d_Error &other)
{
    return *this << other.what();
}

const char *d_Error::findDescription(d_Long kind)
{
    for (const db_error_entry *entry = db_errors; entry->code != 0; ++entry)
        if (entry->code == kind)
            return entry->text;
    return "";
}

const char *d_Error::what() const noexcept
{
    // An error raised when memory has run out may have found none for its text.
    return text.length() == 0 ? findDescription(kind) : text.c_str();
}

void d_Error::set_kind(d_Long newKind)
{
    kind = newKind;
    text = findDescription(newKind);
}
