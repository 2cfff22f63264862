// A class description meant for parameter lists.
#ifndef TESSDB_OPARAMETERS_H
#define TESSDB_OPARAMETERS_H

#include "oInterface.h"

class TESSDB_API oParameters : public oInterface {
public:
    explicit oParameters(const char *name);
    ~oParameters();

    void addParam() {}
};

#endif
