/*
 * An interface whose kind is set to the parameter kind on construction.
 */
#include "oParameters.h"

oParameters::oParameters(const char *name) : oInterface(name)
{
    interfaceKind = parameterKind;
}

oParameters::~oParameters() {}
