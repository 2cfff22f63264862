/*
 * Rebuilds a stored object as an nvObjectImage, laid out by its class description. load checks the
 * layout with fits, reads the object's record, zeroes a block of the class's rounded size, builds
 * the image there and fills it with fromStream. The constructor and the destructor walk the same
 * property members with the same type cases, so each member that is built is also destroyed.
 * Embedded objects become nested images, built and destroyed recursively.
 */
#include "nvObjectImage.h"

#include <cstring>
#include <new>

#include "oInterfaceManager.h"
#include "oMemoryManager.h"
#include "oObjectManager.h"
#include "oRecordStorage.h"
#include "oStorage.h"
#include "oTessel.h"

namespace {

oTessel objectImageRoot;

char *addressOf(nvObjectImage *image, const oMember *member)
{
    // A member's place is its memory offset from the start of the image.
    return reinterpret_cast<char *>(image) + member->mOffset;
}

// The alignment of what the image builds for a member of the type.
uint32_t alignmentOf(oMember::types type)
{
    // An embedded object member holds a nested nvObjectImage, so it takes that type's alignment
    // instead of the table's entry.
    return type == oMember::tObject ? uint32_t(alignof(nvObjectImage)) : oMember::mTypeAligns[type];
}

} // namespace

nvObjectImage *nvObjectImage::load(const d_Ref_Any &reference, oInterface *cls)
{
    oStorage *storage = oObjectManager::storageById(reference.oid.storageId);
    // The layout is checked before any memory is taken or any record is read.
    if (!storage || !fits(cls))
        return nullptr;
    d_Binary record(d_Binary::dStartSize, d_Binary::dStep);
    if (!storage->getRecord(oInterfaceManager::getRefId(reference.oid.classId), reference.oid.objectNumber, record))
        return nullptr;
    size_t size = cls->getRoundedSize();
    void *block = oMemoryManager::alloc(size);
    if (!block)
        return nullptr;
    // Zeroing leaves every member the constructor does not build, such as a number, at zero until
    // the record sets it.
    std::memset(block, 0, size);
    nvObjectImage *image = ::new (block) nvObjectImage(cls);
    oRecordStorage recordOf(storage->getId());
    if (!image->fromStream(record, cls)) {
        delete image;
        return nullptr;
    }
    return image;
}

nvObjectImage::nvObjectImage(oInterface *cls)
{
    description = cls;
    cls->forEachMember([this](oMember *member) {
        if (member->getKind() != oMember::property)
            return;
        char *at = addressOf(this, member);
        switch (member->getType()) {
        case oMember::tString:
            new (at) d_String();
            break;
        case oMember::tBinary:
            new (at) d_Binary(uint32_t(0), d_Binary::dStep);
            break;
        case oMember::tRef:
            new (at) d_Ref_Any();
            break;
        case oMember::tObject:
            // An embedded object without a class description stays as zero bytes, and the
            // destructor skips the same case.
            if (member->typeClass)
                ::new (at) nvObjectImage(member->typeClass);
            break;
        default:
            break;
        }
    });
}

nvObjectImage::~nvObjectImage()
{
    description->forEachMember([this](oMember *member) {
        if (member->getKind() != oMember::property)
            return;
        char *at = addressOf(this, member);
        switch (member->getType()) {
        case oMember::tString:
            reinterpret_cast<d_String *>(at)->~d_String();
            break;
        case oMember::tBinary:
            reinterpret_cast<d_Binary *>(at)->~d_Binary();
            break;
        case oMember::tRef:
            reinterpret_cast<d_Ref_Any *>(at)->~d_Ref_Any();
            break;
        case oMember::tObject:
            if (member->typeClass)
                reinterpret_cast<nvObjectImage *>(at)->~nvObjectImage();
            break;
        default:
            break;
        }
    });
}

bool nvObjectImage::fromStream(d_Binary &record, oInterface *)
{
    bool complete = true;
    description->forEachMember([&](oMember *member) {
        // An embedded array is not built here, and its elements are not shown: it is not read.
        if (member->getType() == oMember::tArray)
            return;
        // A member that fails marks the image incomplete, but the walk goes on through the
        // remaining members.
        if (!oStreamable::memberFromStream(reinterpret_cast<char *>(this), record, member, false))
            complete = false;
    });
    return complete;
}

bool nvObjectImage::fits(const oInterface *cls)
{
    uint64_t size = cls->getRoundedSize();
    if (size < sizeof(nvObjectImage))
        return false;
    bool inside = true;
    cls->forEachMember([&](const oMember *member) {
        if (member->getKind() != oMember::property)
            return;
        oMember::types type = member->getType();
        // The end is summed in 64 bits so that offset plus size cannot wrap. For example, with a
        // rounded size of 48, a member at offset 40 of size 16 ends at 56, past 48, so the class
        // is refused. An embedded class must also fit in its member's size and pass the same
        // checks itself.
        if (member->mOffset < d_Object::partSize() || member->mOffset + uint64_t(member->mSize) > size ||
            uint32_t(type) >= 16 || member->mOffset % alignmentOf(type) != 0)
            inside = false;
        else if (type == oMember::tObject && member->typeClass &&
                 (member->mSize < member->typeClass->getRoundedSize() || !fits(member->typeClass)))
            inside = false;
    });
    return inside;
}
