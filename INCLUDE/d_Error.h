// The one exception type of the engine: a numeric kind, its table text and appended detail.
#ifndef TESSDB_D_ERROR_H
#define TESSDB_D_ERROR_H

#include <exception>

#include "d_String.h"

struct db_error_entry {
    d_Long code;
    const char *text;
};

// The error table: every code with its fixed text, ended by {0, ""}.
extern TESSDB_API const db_error_entry db_errors[];

class TESSDB_API d_Error : public std::exception {
public:
    d_Error();
    explicit d_Error(d_Long kind);
    d_Error(const d_Error &other);
    d_Error &operator=(const d_Error &other);
    virtual ~d_Error() noexcept;

    // Each appends to the text and answers the error itself, so detail chains in one expression.
    d_Error &operator<<(const char *detail);
    d_Error &operator<<(const d_String &detail);
    d_Error &operator<<(const d_Error &other);

    // The table text of the code, the empty text when the table lacks it.
    static const char *findDescription(d_Long kind);

    virtual const char *what() const noexcept;
    d_Long get_kind() const { return kind; }
    // Sets the kind and replaces the whole text by the kind's table text.
    void set_kind(d_Long newKind);

private:
    // The other error's text in place of this one's, as far as memory allows.
    void copyText(const d_Error &other);

    d_Long kind;
    // The table text and the detail appended; unset while no detail was.
    d_String text;
};

#endif
