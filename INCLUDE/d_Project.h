// A named set of databases: the type d_Database::create takes.
#ifndef TESSDB_D_PROJECT_H
#define TESSDB_D_PROJECT_H

#include "d_String.h"
#include "oArray.h"

class d_Database;

class TESSDB_API d_Project {
public:
    d_Project();
    ~d_Project();

    d_Project(const d_Project &) = delete;
    d_Project &operator=(const d_Project &) = delete;

    void open(char *) {}
    void create(char *) {}
    void close() {}

    oArray<d_Database *> databases;
    d_String name;
};

#endif
