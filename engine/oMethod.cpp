/*
 * Describes a method member by its name and function pointer.
 */
#include "oMethod.h"

oMethod::oMethod(const char *name, void (*function)()) : oMember(method, name), function(function) {}
