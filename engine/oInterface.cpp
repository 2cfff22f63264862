#include "oInterface.h"

#include <cstring>

#include "oInterfaceManager.h"
#include "oMember.h"
#include "oMethod.h"
#include "oProperty.h"
#include "oRecordPlan.h"
#include "oSchemaKey.h"

oInterface::oInterface(const char *name)
    : name(64, 64), id(0), mSize(0), pSize(0), members(64, -1), bases(64, -1), domain(nullptr),
      interfaceKind(classKind), mAlign(1), mExact(true), readableAs(nullptr), readableAsKnown(0),
      plan(nullptr), key(0)
{
    // Without memory the name stays short, which the registry checks.
    this->name.assignText(name);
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
    key = 0;
}

d_Error oInterface::compiledRefusal(const char *compiled) const
{
    d_Error refusal(1000);
    refusal << " <" << getName() << ">";
    // An object of another class is the program's mistake, not a change of the schema: both are named.
    if (compiled)
        refusal << ", read as <" << compiled << ">";
    return refusal;
}

uint64_t oInterface::membersKey() const
{
    if (key)
        return key;
    oSchemaKey folded;
    for (uint32_t i = 0; i < bases.getCount(); ++i)
        folded.addBase(bases[i]->membersKey());
    for (uint32_t i = 0; i < members.getCount(); ++i) {
        const oMember *member = members[i];
        if (member->getKind() != oMember::property)
            continue;
        folded.addMember(member->getName(), member->getType(), member->isStored());
        if (member->getType() != oMember::tObject)
            continue;
        // A class of the database by its members, since they lie inside this class's layout.
        const oInterface *embedded = member->typeClass;
        if (embedded && embedded->getId() >= oInterfaceManager::cStartUserClasses)
            folded.addDatabaseClass(embedded->membersKey());
        else
            folded.addEngineClass(embedded ? embedded->getName() : "");
    }
    key = folded.value();
    return key;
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

bool oInterface::fitsCompiled(size_t compiledSize, uint64_t compiledKey) const
{
    if (compiledKey && compiledKey != membersKey())
        return false;
    if (id >= oInterfaceManager::cStartUserClasses && mExact)
        return compiledSize == getRoundedSize();
    return compiledSize >= getRoundedSize();
}
