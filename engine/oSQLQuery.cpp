#include "oSQLQuery.h"

const int32_t operPrec[17] = {0, 6, 6, 7, 7, 5, 5, 5, 5, 5, 5, 5, 4, 3, 8, 1, 1};

oSQLQuery::oSQLQuery() : text("") {}

oSQLQuery::oSQLQuery(d_Database *, const char *query) : text(query) {}

oSQLQuery::~oSQLQuery() {}

void oSQLQuery::clear()
{
    text = "";
}

void oSQLQuery::execute(oArray<d_Object *> &)
{
    d_String current(64, 64), fromWord(64, 64), whereWord(64, 64);
    // The word index is 16 bits wide; the scan stops at the last index rather than wrapping round.
    for (uint16_t index = 0;;) {
        if (text.getWord(index, current, d_String::sepDefault) == -1 || index == UINT16_MAX)
            return;
        ++index;
        if (current == "from") {
            text.getWord(index, fromWord, d_String::sepDefault);
            if (index == UINT16_MAX)
                return;
            ++index;
        } else if (current == "where") {
            text.getWord(index, whereWord, d_String::sepDefault);
            return;
        }
    }
}
