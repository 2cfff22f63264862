#include "d_Ref_Any.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <typeindex>
#include <vector>

#if defined(__GXX_ABI_VERSION)
#include <cxxabi.h>
#endif

#include "d_Database.h"
#include "d_Error.h"
#include "d_Object.h"
#include "d_Ref.h"
#include "d_Transaction.h"
#include "oDomain.h"
#include "oDynaObject.h"
#include "oInterface.h"
#include "oInterfaceManager.h"
#include "oObjectManager.h"
#include "oStorage.h"

// Collections of typed references are filled as collections of untyped ones.
static_assert(sizeof(d_Ref<d_Object>) == sizeof(d_Ref_Any) &&
                  offsetof(d_Ref<d_Object>, stamp) == offsetof(d_Ref_Any, stamp),
              "every reference lies as d_Ref_Any does");

namespace {

// The stored class that the identifier names in its open database, or null.
oInterface *storedClassOf(const oObjectId &oid)
{
    oDomain *domain = oid.isSet() ? oObjectManager::domainOfStorage(oid.storageId) : nullptr;
    return domain ? oInterfaceManager::searchInterface(domain, oid.classId) : nullptr;
}

} // namespace

d_Ref_Any::d_Ref_Any() : cachedObject(nullptr), outTrans(false), stamp(0)
{
    oid.flag = 0;
}

d_Ref_Any::d_Ref_Any(const d_Ref_Any &other)
    : oid(other.oid), cachedObject(other.cachedObject), outTrans(false), stamp(other.stamp)
{
}

d_Ref_Any::d_Ref_Any(const oObjectId &oid) : oid(oid), cachedObject(nullptr), outTrans(false), stamp(0) {}

d_Ref_Any::d_Ref_Any(d_Object *object) : cachedObject(nullptr), outTrans(false), stamp(0)
{
    if (object)
        oid = object->oid;
    else
        oid.flag = 0;
}

d_Ref_Any::~d_Ref_Any() {}

d_Ref_Any &d_Ref_Any::operator=(const d_Ref_Any &other)
{
    oid = other.oid;
    cachedObject = other.cachedObject;
    stamp = other.stamp;
    return *this;
}

void d_Ref_Any::setOid(uint8_t flag, uint8_t storageId, uint16_t classId, uint32_t objectNumber)
{
    oid.set(flag, storageId, classId, objectNumber);
}

char *d_Ref_Any::dump() const
{
    char *text = new char[32];
    std::snprintf(text, 32, "%u,%u,%u,%u", unsigned(oid.flag), unsigned(oid.storageId), unsigned(oid.classId),
                  unsigned(oid.objectNumber));
    return text;
}

void d_Ref_Any::delete_object() const
{
    if (is_null())
        return;
    // Without its database open, the object's class is not known by name.
    if (oInterface *stored = storedClassOf(oid))
        throw d_Error(1015) << " <" << stored->getName() << ">: delete it through a d_Ref<" << stored->getName() << ">";
    throw d_Error(1015) << ": delete it through a d_Ref of its class";
}

bool d_Ref_Any::stillListed(const oObjectId &oid, const d_Object *cached, uint32_t stamp)
{
    if (stamp == 0)
        return true;
    // The transaction's index is the one road to a listed object: a commit's first pass may have
    // destroyed this one while its transaction stays registered.
    const oArray<d_Transaction *> &open = oObjectManager::transactions;
    for (uint32_t i = 0; i < open.getCount(); ++i)
        if (open[i]->getStamp() == stamp)
            return open[i]->lists(oid, cached);
    return false;
}

uint32_t d_Ref_Any::stampOf(const d_Object *object)
{
    // Only objects a transaction lists die with it; the others (transient instances) live on.
    if (!object || !object->description || object->state == d_Object::memberOfNew || !object->transaction)
        return 0;
    return object->transaction->getStamp();
}

d_Object *d_Ref_Any::findListed(const oObjectId &oid)
{
    d_Transaction *active = oObjectManager::getCurrentTrans();
    if (!active)
        throw d_Error(1019);
    return active->requestObject(oid);
}

namespace {

// The plain names of a compiled class and of its bases at every level, the class first.
void collectNames(const std::type_info &type, std::vector<std::string> &names)
{
    std::string clear = oDynaObject::clearTypeName(type.name());
    names.push_back(clear.substr(0, clear.find('<')));
#if defined(__GXX_ABI_VERSION)
    if (auto single = dynamic_cast<const abi::__si_class_type_info *>(&type))
        collectNames(*single->__base_type, names);
    else if (auto several = dynamic_cast<const abi::__vmi_class_type_info *>(&type))
        for (unsigned i = 0; i < several->__base_count; ++i)
            collectNames(*several->__base_info[i].__base_type, names);
#endif
}

// The plain names of the compiled class and of its bases, the class first, worked out once per class.
const std::vector<std::string> &namesOf(const std::type_info &compiled)
{
    static std::map<std::type_index, std::vector<std::string>> known;
    auto found = known.find(std::type_index(compiled));
    if (found == known.end()) {
        std::vector<std::string> names;
        collectNames(compiled, names);
        found = known.emplace(std::type_index(compiled), names).first;
    }
    return found->second;
}

// Whether objects of the stored class may be read into one of the compiled class, by name: the
// compiled class is the stored class or, when the database does not know it (an application class
// that derives from a generated one, say), its nearest base that the database knows is.
bool readsInto(oInterface *stored, const std::type_info &compiled)
{
    // The compiled class last found answers at once: only a class registered in the domain since
    // could change that.
    if (!stored->domain)
        return false;
    uint32_t known = stored->domain->getCount();
    if (stored->readableAs == &compiled && stored->readableAsKnown == known)
        return true;
    for (const std::string &name : namesOf(compiled))
        if (stored->domain->searchInterface(name.c_str())) {
            if (name != stored->getName())
                return false;
            stored->readableAs = &compiled;
            stored->readableAsKnown = known;
            return true;
        }
    return false;
}

// 1016 for an identifier whose stored class the compiled class reads. The transaction may hold the
// object as one of another compiled class, read first through a reference to that class: then
// both are named, as a reference meeting another stored class names both.
d_Error nullReference(const oObjectId &oid, const std::type_info &compiled)
{
    d_Error error(1016);
    d_Transaction *active = oObjectManager::getCurrentTrans();
    const d_Object *listed = active ? active->requestObject(oid) : nullptr;
    if (!listed)
        return error;
    const std::vector<std::string> &listedNames = namesOf(typeid(*listed));
    const std::string &compiledName = namesOf(compiled).front();
    if (std::find(listedNames.begin(), listedNames.end(), compiledName) == listedNames.end())
        error << " <" << listedNames.front().c_str() << ">, read as <" << compiledName.c_str() << ">";
    return error;
}

} // namespace

d_Error d_Ref_Any::unresolvedError(const oObjectId &oid, const std::type_info &compiled, size_t compiledSize,
                                   uint64_t compiledKey)
{
    oStorage *storage = oid.isSet() ? oObjectManager::storageById(oid.storageId) : nullptr;
    uint16_t table = oInterfaceManager::getRefId(oid.classId);
    oInterface *stored = storedClassOf(oid);
    uint32_t slots;
    // A load refused since a file it reads was cut under the program, or since the table of a
    // class the database has no longer matches its file, met files replaced under the program.
    if (storage && (!storage->recordIntactIn(table, 0) || (stored && !storage->countRecords(table, slots))))
        return d_Database::filesReplacedError(storage->getName());
    if (!stored)
        return d_Error(1016);
    bool sameClass = readsInto(stored, compiled);
    if (sameClass && stored->fitsCompiled(compiledSize, compiledKey))
        return nullReference(oid, compiled);
    return stored->compiledRefusal(sameClass ? nullptr : namesOf(compiled).front().c_str());
}

d_Error &d_Ref_Any::appendIdentity(d_Error &error, const oObjectId &oid, const oInterface *cls)
{
    if (!cls)
        cls = storedClassOf(oid);
    char *identifier = d_Ref_Any(oid).dump();
    error << " <" << (cls ? cls->getName() : "") << " " << identifier << ">";
    delete[] identifier;
    return error;
}

d_Error d_Ref_Any::extentRefusal(oDomain *domain, const std::type_info &compiled, size_t compiledSize,
                                 uint64_t compiledKey)
{
    const std::vector<std::string> &names = namesOf(compiled);
    d_Error refusal(2200);
    refusal << " <" << names.front().c_str() << ">";
    // The nearest base the database knows: its objects are read into the compiled class when it fits.
    for (size_t i = 1; domain && i < names.size(); ++i)
        if (oInterface *base = domain->searchInterface(names[i].c_str())) {
            if (base->fitsCompiled(compiledSize, compiledKey))
                refusal << ": select the extent of <" << names[i].c_str() << "> and reach its objects through d_Ref<"
                        << names.front().c_str() << ">";
            break;
        }
    return refusal;
}

d_Object *d_Ref_Any::completeLoad(d_Object *object, bool outTrans, const std::type_info &compiled)
{
    if (outTrans)
        object->setOutTrans();
    bool filled = false;
    // A load that runs out of memory loads nothing, also in a destructor that follows a reference.
    try {
        if (object->description && readsInto(object->description, compiled)) {
            d_Binary *image = oObjectManager::requestObject(object->oid);
            filled = image ? object->fromStream(*image, object->description)
                           : oObjectManager::loadObject(object->oid, object);
        }
    } catch (const std::bad_alloc &) {
        filled = false;
    }
    if (filled)
        return object;
    if (object->transaction)
        object->transaction->removeObject(object);
    delete object;
    return nullptr;
}
