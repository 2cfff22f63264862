// Stores a database's class descriptions as schema records, and rebuilds them from those records.
#ifndef TESSDB_OSCHEMAMANAGER_H
#define TESSDB_OSCHEMAMANAGER_H

#include "d_Types.h"

class d_Database;

class TESSDB_API oSchemaManager {
public:
    // Creates the schema records of the classes of the database's domain in the active
    // transaction; false when the root cannot be created.
    static bool createSchema(d_Database *database);
    // Registers the stored classes in the named domain, in stored order; throws d_Error when a
    // schema record cannot be read or describes no valid member.
    static bool loadSchema(d_Database *database, const char *domainName);
};

#endif
