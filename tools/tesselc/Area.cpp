/*
 * Gives Area's destructor an out-of-line definition that does nothing.
 */
#include "Area.h"

Area::~Area() {}
