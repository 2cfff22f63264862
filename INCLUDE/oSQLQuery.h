// A query held as a text; executing it only scans the text for its "from" and "where" words.
#ifndef TESSDB_OSQLQUERY_H
#define TESSDB_OSQLQUERY_H

#include "d_String.h"
#include "oQuery.h"

class d_Database;

// Precedence grades of the query operators, kept beside the query objects.
extern TESSDB_API const int32_t operPrec[17];

class TESSDB_API oSQLQuery : public oQuery {
public:
    oSQLQuery();
    oSQLQuery(d_Database *database, const char *query);
    ~oSQLQuery();

    // Empties the text to "".
    void clear();
    // Reads the words of the text up to "where"; the result is left as it was.
    void execute(oArray<d_Object *> &result) override;

    d_String text;
};

#endif
