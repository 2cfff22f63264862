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
    // Registers the stored classes in the named domain, in stored order, then gives each reference
    // the class it names; throws d_Error when a schema record cannot be read, describes no valid
    // member, or names a base that is not registered before it, or more than one.
    static bool loadSchema(d_Database *database, const char *domainName);
};

#endif
