#include "oInterface.h"

#include <cstring>

#include "oInterfaceManager.h"
#include "oMember.h"
#include "oMethod.h"
#include "oProperty.h"
#include "oRecordPlan.h"

oInterface::oInterface(const char *name)
    : name(64, 64), id(0), mSize(0), pSize(0), members(64, -1), bases(64, -1), domain(nullptr),
      interfaceKind(classKind), mAlign(1), mExact(true), readableAs(nullptr), readableAsKnown(0),
      plan(nullptr)
{
    this->name = name;
}

oInterface::~oInterface()
{
    delete plan;
    // Member descriptions have no virtual destructor: each is deleted as the class it was made as.
    for (uint32_t i = 0; i < members.getCount(); ++i) {
        oMember *member = members[i];
        if (member->getKind() == oMember::method)
            delete static_cast<oMethod *>(member);
        else
            delete static_cast<oProperty *>(member);
    }
}

bool oInterface::toStream(d_Binary &, oInterface *)
{
    return false;
}

bool oInterface::fromStream(d_Binary &, oInterface *)
{
    return false;
}

void oInterface::addBase(oInterface *base)
{
    if (!bases.add(base))
        return;
    layoutChanged();
    // Members of this class follow the base's unrounded size, as the compiler places them in the
    // base's tail padding.
    mSize += base->mSize;
    pSize += base->pSize;
    if (base->mAlign > mAlign)
        mAlign = base->mAlign;
    mExact = mExact && base->mExact;
}

const oRecordPlan &oInterface::recordPlan() const
{
    if (!plan)
        plan = new oRecordPlan(*this);
    return *plan;
}

void oInterface::layoutChanged()
{
    delete plan;
    plan = nullptr;
}

oMember *oInterface::searchMember(const char *memberName) const
{
    for (uint32_t i = 0; i < members.getCount(); ++i) {
        oMember *member = members[i];
        if (std::strcmp(member->getName(), memberName) == 0)
            return member;
    }
    for (uint32_t i = 0; i < bases.getCount(); ++i)
        if (oMember *member = bases[i]->searchMember(memberName))
            return member;
    return nullptr;
}

bool oInterface::isKindOf(const oInterface *cls) const
{
    if (this == cls)
        return true;
    for (uint32_t i = 0; i < bases.getCount(); ++i)
        if (bases[i]->isKindOf(cls))
            return true;
    return false;
}

bool oInterface::fitsCompiledSize(size_t compiledSize) const
{
    if (id >= oInterfaceManager::cStartUserClasses && mExact)
        return compiledSize == getRoundedSize();
    return compiledSize >= getRoundedSize();
}
