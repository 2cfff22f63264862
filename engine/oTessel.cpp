/*
 * Starts the interface and object managers and registers the engine's stored system classes from a
 * fixed table. The constructor runs init and the destructor runs deinit. For each table entry,
 * registration builds an oClass, adds its base (looked up by name among the classes already
 * registered) or marks it persistent, and adds its properties. The class then goes to the system
 * domain, so a class's id follows its place in the table.
 */
#include "oTessel.h"

#include <cstring>

#include "d_Error.h"
#include "oClass.h"
#include "oInterfaceManager.h"

namespace {

// One member of a system class. classDescriptor names the class of an array or object member and
// is empty for every other member.
struct MemberLayout {
    const char *name;
    oMember::types type;
    bool stored;
    const char *classDescriptor;
};

// Entries past a class's last member are zero-filled and have a null name. pProperty fills all
// ten.
struct ClassLayout {
    const char *name;
    bool persistent;
    const char *base;
    MemberLayout members[10];
};

// The engine's own stored classes, in id order; the members match the engine's class templates
// field by field, so their records are read and written in place.
const ClassLayout systemClasses[] = {
    {"d_Collection", true, nullptr,
     {{"blockSize", oMember::tUShort, true, ""},
      {"head", oMember::tRef, true, ""},
      {"tail", oMember::tRef, true, ""},
      {"blocks", oMember::tUShort, true, ""},
      {"total", oMember::tULong, true, ""},
      {"dynaObject", oMember::tPointer, false, ""},
      {"database", oMember::tPointer, false, ""}}},
    {"oArray", false, nullptr, {}},
    {"d_Varray", false, "d_Collection", {}},
    {"d_Dictionary", false, "d_Collection", {}},
    {"oCollBlock", true, nullptr,
     {{"next", oMember::tRef, true, ""}, {"values", oMember::tArray, true, "System::oArray"}}},
    {"d_Association", false, nullptr,
     {{"key", oMember::tParameter, true, ""},
      {"value", oMember::tParameter, true, ""},
      {"keyDynaObject", oMember::tPointer, false, ""},
      {"valueDynaObject", oMember::tPointer, false, ""}}},
    {"pDatabase", true, nullptr,
     {{"name", oMember::tString, true, ""},
      {"id", oMember::tUShort, true, ""},
      {"classes", oMember::tObject, true, "System::d_Varray"}}},
    {"pClass", true, nullptr,
     {{"name", oMember::tString, true, ""},
      {"id", oMember::tUShort, true, ""},
      {"mSize", oMember::tULong, true, ""},
      {"pSize", oMember::tULong, true, ""},
      {"bases", oMember::tObject, true, "System::d_Varray"},
      {"properties", oMember::tObject, true, "System::d_Varray"}}},
    {"pProperty", true, nullptr,
     {{"name", oMember::tString, true, ""},
      {"id", oMember::tUShort, true, ""},
      {"mOffset", oMember::tULong, true, ""},
      {"mSize", oMember::tULong, true, ""},
      {"pOffset", oMember::tULong, true, ""},
      {"pSize", oMember::tULong, true, ""},
      {"type", oMember::tUShort, true, ""},
      {"pers", oMember::tBoolean, true, ""},
      {"items", oMember::tULong, true, ""},
      {"emb", oMember::tString, true, ""}}},
};

} // namespace

oTessel::oTessel()
{
    // The result of init is not checked here.
    init();
}

oTessel::~oTessel()
{
    deinit();
}

bool oTessel::init()
{
    // Both managers must be up before any class can be registered.
    oInterfaceManager::init();
    oObjectManager::init();
    return registerSysClasses();
}

void oTessel::deinit()
{
    oInterfaceManager::deinit();
    oObjectManager::deinit();
}

bool oTessel::registerSysClasses()
{
    // The ids are the classes' places in this list: a class that cannot be described whole for want
    // of memory ends the registration, so that no later class takes its id.
    for (const ClassLayout &layout : systemClasses) {
        oClass *cls;
        try {
            // A d_Error thrown while building the class ends the registration, and nothing more is
            // registered.
            cls = new oClass(layout.name);
        } catch (const d_Error &) {
            return false;
        }
        // A name the class could not keep whole compares unequal, which marks the class as
        // incomplete.
        bool whole = std::strcmp(cls->getName(), layout.name) == 0;
        if (layout.base) {
            // The base must already have been registered earlier in the table; for example,
            // d_Varray finds d_Collection at the first position. A base that is not found leaves
            // the class with no base, so it is not whole.
            oInterface *base = oInterfaceManager::searchInterface(oInterfaceManager::cSystemDomain, layout.base);
            if (base)
                cls->addBase(base);
            whole = whole && cls->bases.getCount() == 1;
        } else if (layout.persistent) {
            cls->makePersistent();
        }
        for (const MemberLayout &member : layout.members) {
            // A null name marks one of the unused trailing member slots.
            if (!member.name)
                continue;
            d_String descriptor(64, 64);
            // Once one step fails, && stops any further properties from being added to this class.
            whole = whole && descriptor.assignText(member.classDescriptor) &&
                    cls->addProperty(member.name, member.type, member.stored ? oMember::stored : oMember::notStored,
                                     descriptor);
        }
        // The failed class is deleted, while the classes registered before it stay registered.
        if (!whole || !oInterfaceManager::registerInterface(oInterfaceManager::cSystemDomain, cls)) {
            delete cls;
            return false;
        }
    }
    return true;
}
