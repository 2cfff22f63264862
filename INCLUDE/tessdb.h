// The engine's public interface: the header that applications and generated database headers
// include.
#ifndef TESSDB_H
#define TESSDB_H

#include "d_Types.h"
#include "oMemoryManager.h"
#include "d_Binary.h"
#include "d_String.h"
#include "d_Error.h"
#include "oArray.h"
#include "oMember.h"
#include "oProperty.h"
#include "oMethod.h"
#include "oInterface.h"
#include "oClass.h"
#include "oDomain.h"
#include "oInterfaceManager.h"
#include "oDynaObject.h"
#include "oObjectId.h"

#endif
