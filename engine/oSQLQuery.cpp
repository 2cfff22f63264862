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
    // Words are read one after the other as getWord numbers them, in one pass over the text; the
    // scan stops at "where" or at the last word.
    uint32_t position = 0;
    while (text.nextWord(position, current) >= 0) {
        if (current == "from") {
            if (text.nextWord(position, fromWord) < 0)
                return;
        } else if (current == "where") {
            text.nextWord(position, whereWord);
            return;
        }
    }
}
