#include "d_Error.h"

#include <cstring>

// The text is made only when detail is appended: until then the kind's table text is the whole
// text, and an error such as 3300 takes no memory. What finds no memory is left out, never raised:
// an error is raised, and copied as it is thrown and caught, when memory may have run out.
d_Error::d_Error() : kind(0), text(0, d_Binary::dStep) {}

d_Error::d_Error(d_Long kind) : kind(kind), text(0, d_Binary::dStep) {}

d_Error::d_Error(const d_Error &other) : std::exception(other), kind(other.kind), text(0, d_Binary::dStep)
{
    copyText(other);
}

d_Error &d_Error::operator=(const d_Error &other)
{
    if (this != &other) {
        kind = other.kind;
        copyText(other);
    }
    return *this;
}

d_Error::~d_Error() noexcept {}

void d_Error::copyText(const d_Error &other)
{
    text.clear();
    if (other.text.length() > 0)
        text.assignText(other.text.c_str());
}

d_Error &d_Error::operator<<(const char *detail)
{
    if (text.length() > 0 || text.assignText(findDescription(kind)))
        text.appendText(detail);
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
    return text.length() == 0 ? findDescription(kind) : text.c_str();
}

void d_Error::set_kind(d_Long newKind)
{
    kind = newKind;
    text.clear();
}
