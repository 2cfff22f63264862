// Run-time description of a class: name, id, sizes in memory and in a record, bases and members.
#ifndef TESSDB_OINTERFACE_H
#define TESSDB_OINTERFACE_H

#include <typeinfo>

#include "d_Error.h"
#include "oArray.h"
#include "oMember.h"
#include "oStreamable.h"

class oDomain;
class oRecordPlan;

class TESSDB_API oInterface : public oStreamable {
public:
    enum kinds { classKind = 0, parameterKind = 1 };

    explicit oInterface(const char *name);
    // Releases the name and the two lists; the class's own member descriptions go with it.
    virtual ~oInterface();

    // A class description has no stored form of its own: both answer false.
    bool toStream(d_Binary &out, oInterface *cls) override;
    bool fromStream(d_Binary &in, oInterface *cls) override;

    // Appends a base and adds its sizes to this class's. A base is complete before a class
    // takes it: the class's layout and walk follow the base's as it stands then.
    void addBase(oInterface *base);
    // The member of that name among the class's own members, then its bases' (every level).
    oMember *searchMember(const char *memberName) const;
    // Whether the class is that class or derives from it (at any level): the descriptions
    // themselves, since a database's class may share its name with a system class.
    bool isKindOf(const oInterface *cls) const;
    // Calls visit with every member in record order: the members of each base (every level down
    // first), then the class's own.
    template <class Visit> void forEachMember(Visit visit) const
    {
        for (uint32_t i = 0; i < bases.getCount(); ++i)
            bases[i]->forEachMember(visit);
        for (uint32_t i = 0; i < members.getCount(); ++i)
            visit(members[i]);
    }

    // The walk of this class's records, worked out at its first use after the class last changed.
    const oRecordPlan &recordPlan() const;

    const char *getName() const { return name.c_str(); }
    uint16_t getId() const { return id; }
    uint32_t getMemorySize() const { return mSize; }
    uint32_t getStreamSize() const { return pSize; }
    // The compiler's size of an instance: the memory size rounded up to the class's alignment.
    uint32_t getRoundedSize() const { return (mSize + mAlign - 1) / mAlign * mAlign; }
    // Whether objects of this class may be built as a compiled class of the size (its sizeof) and
    // members key (its TESSDB_SCHEMA_KEY, 0 for a class without one), whose members the engine
    // then reads and writes in place: a database's class must have exactly the rounded size (what
    // sizeof gives when the layouts agree), unless its size is left open (mExact), and the same
    // key when the compiled class carries one; one of the engine's own classes at least that size
    // (its compiled class may keep working fields that the description leaves out, as the name
    // dictionary does).
    bool fitsCompiled(size_t compiledSize, uint64_t compiledKey) const;
    // 1000 naming this stored class, which a compiled class cannot hold, and, when the compiled
    // class is another class, that one by name too (null when it is not known).
    d_Error compiledRefusal(const char *compiled) const;
    // The key of the class's members (oSchemaKey): its bases' keys, then its own data members.
    uint64_t membersKey() const;

    bool toStream() { return false; }
    void registerMember() {}
    void deleteMember() {}

    d_String name;
    uint16_t id;
    uint32_t mSize;
    uint32_t pSize;
    oArray<oMember *> members;
    oArray<oInterface *> bases;
    oDomain *domain;
    int32_t interfaceKind;
    // Alignment of an instance on this build: the largest of its parts'.
    uint32_t mAlign;
    // Whether the rounded size is the compiled class's: false once a base or member leaves its size
    // open (a template parameter, or an embedded object of a class with one, such as a pair).
    bool mExact;
    // The compiled class last found able to hold this class's records, and how many classes the
    // domain held then (written by the loads of d_Ref_Any alone).
    const std::type_info *readableAs;
    uint32_t readableAsKnown;

protected:
    // Forgets the walk and the key: a member or a base was added.
    void layoutChanged();

private:
    mutable oRecordPlan *plan;
    // The members key once worked out (0 before).
    mutable uint64_t key;
};

#endif
