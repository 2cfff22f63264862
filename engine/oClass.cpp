#include "oClass.h"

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
                         d_String classDescriptor)
{
    if (type < oMember::tShort || type > oMember::tPointer)
        return false;
    oProperty *member = new oProperty(memberName, type, persistent, resolveDescriptor(classDescriptor), mSize, pSize);
    if (!members.add(member)) {
        delete member;
        return false;
    }
    // Each member goes to the next multiple of its alignment, as the compiler places it.
    member->mOffset = roundUp(mSize, member->mAlign);
    mSize = member->mOffset + member->mSize;
    if (member->mAlign > mAlign)
        mAlign = member->mAlign;
    pSize += member->pSize;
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
    const char *text = classDescriptor.c_str();
    const char *colon = std::strchr(text, ':');
    if (!colon || colon == text)
        return nullptr;
    const char *classStart = colon;
    while (*classStart == ':')
        ++classStart;
    const char *classEnd = std::strchr(classStart, ':');
    if (!classEnd)
        classEnd = classStart + std::strlen(classStart);
    if (classEnd == classStart)
        return nullptr;
    d_String domainName(64, 64), className(64, 64);
    classDescriptor.take(0, d_String::run, ":", &domainName);
    classDescriptor.take(uint32_t(classStart - text), d_String::run, ":", &className);
    return oInterfaceManager::searchInterface(domainName.c_str(), className.c_str());
}
