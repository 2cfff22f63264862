/*
 * Builds a project, setting up its database list and name; its destructor adds no steps of its
 * own.
 */
#include "d_Project.h"

d_Project::d_Project() : databases(64, -1), name(64, 64) {}

d_Project::~d_Project() {}
