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
#include "oStreamable.h"
#include "d_Object.h"
#include "d_Transaction.h"
#include "d_Ref_Any.h"
#include "d_Ref.h"
#include "oCacheManager.h"
#include "oObjectManager.h"
#include "d_Association.h"
#include "oCollBlock.h"
#include "d_Iterator.h"
#include "d_Collection.h"
#include "d_Varray.h"
#include "d_Dictionary.h"
#include "d_Project.h"
#include "d_Database.h"
#include "oTessel.h"

#endif
