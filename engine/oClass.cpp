#include "oClass.h"

#include <cstring>
#include <string>

#include "d_Object.h"
#include "oInterfaceManager.h"
#include "oMethod.h"
#include "oProperty.h"

namespace {

uint32_t roundUp(uint32_t offset, uint32_t alignment)
{
    return (offset + alignment - 1) / alignment * alignment;
}

} // namespace

oClass::oClass(const char *name) : oInterface(name)
{
    interfaceKind = classKind;
}

oClass::~oClass() {}

void oClass::makePersistent()
{
    mSize += d_Object::partSize();
    if (alignof(d_Object) > mAlign)
        mAlign = alignof(d_Object);
}

void oClass::setVirtual()
{
    mSize += cVirtualClass;
    if (alignof(void *) > mAlign)
        mAlign = alignof(void *);
}

bool oClass::addProperty(const char *memberName, oMember::types type, enum oMember::persistent persistent,
                         const d_String &classDescriptor)
{
    if (type < oMember::tShort || type > oMember::tPointer)
        return false;
    oProperty *member = new oProperty(memberName, type, persistent, resolveDescriptor(classDescriptor), mSize, pSize);
    // A member that could not keep its name for want of memory is not added.
    if (std::strcmp(member->getName(), memberName) != 0 || !members.add(member)) {
        delete member;
        return false;
    }
    // Each member goes to the next multiple of its alignment, as the compiler places it.
    member->mOffset = roundUp(mSize, member->mAlign);
    mSize = member->mOffset + member->mSize;
    if (member->mAlign > mAlign)
        mAlign = member->mAlign;
    bool openSize = type == oMember::tParameter || (type == oMember::tObject && member->typeClass &&
                                                    !member->typeClass->mExact);
    mExact = mExact && !openSize;
    pSize += member->pSize;
    layoutChanged();
    return true;
}

bool oClass::addMethod(const char *methodName, void (*function)())
{
    oMethod *member = new oMethod(methodName, function);
    if (!members.add(member)) {
        delete member;
        return false;
    }
    return true;
}

oInterface *oClass::resolveDescriptor(const d_String &classDescriptor)
{
    // "Domain::Class": the domain is the text up to the first colon, the class the run of
    // non-colons behind the colons that follow it. Worked on in ordinary memory, so that a member
    // never loses its class for want of engine memory.
    std::string text = classDescriptor.c_str();
    std::string::size_type colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return nullptr;
    std::string::size_type classStart = text.find_first_not_of(':', colon);
    if (classStart == std::string::npos)
        return nullptr;
    std::string::size_type classEnd = text.find(':', classStart);
    if (classEnd == std::string::npos)
        classEnd = text.size();
    std::string className = text.substr(classStart, classEnd - classStart);
    return oInterfaceManager::searchInterface(text.substr(0, colon).c_str(), className.c_str());
}
