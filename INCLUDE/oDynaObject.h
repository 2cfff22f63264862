// The element-type descriptor of a container: a member type code and, for an embedded object,
// its class description, made from the run-time type name of the element type.
#ifndef TESSDB_ODYNAOBJECT_H
#define TESSDB_ODYNAOBJECT_H

#include <string>

#include "d_String.h"
#include "oMember.h"

class oDomain;
class oInterface;

class TESSDB_API oDynaObject {
public:
    // The class of an embedded-object element is looked up in the domain, then in System.
    oDynaObject(const char *runTimeTypeName, oDomain *domain);

    // The plain class name of a run-time type name: "7Invoice" and "t5d_Ref1Z7Invoice" give
    // Invoice and d_Ref, a pointer type gives the empty name, built-in types their binding names.
    static void getClearTypeName(const char *runTimeTypeName, d_String &out);
    // The same name in ordinary memory, which the engine's own lookups use.
    static std::string clearTypeName(const char *runTimeTypeName);
    // The domain a class description is registered in (null for none).
    static oDomain *domainOf(const oInterface *cls);

    oMember::types type;
    oInterface *typeClass;
};

#endif
