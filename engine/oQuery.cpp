#include "oQuery.h"
