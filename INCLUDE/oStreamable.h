// Base of everything the engine streams into records, with the operations that write and read
// one value or one member of a record.
#ifndef TESSDB_OSTREAMABLE_H
#define TESSDB_OSTREAMABLE_H

#include <type_traits>

#include "d_Binary.h"
#include "oMember.h"

class oInterface;

class TESSDB_API oStreamable {
public:
    // Appends the object's stream form; the base writes nothing and answers false.
    virtual bool toStream(d_Binary &out, oInterface *cls);
    // Sets the object from a stream form; false when the bytes do not hold a valid form.
    virtual bool fromStream(d_Binary &in, oInterface *cls) = 0;

    // Empties out and writes the bytes of the value at the address by its type code.
    static bool typeToStream(char *address, d_Binary &out, oMember::types type, oInterface *cls);
    // Sets the value at the address from length bytes; false when they cannot hold the value.
    static bool typeFromStream(char *address, const char *bytes, oMember::types type, uint32_t length,
                               oInterface *cls);
    // Writes one stored member of the object starting at object into the record: fixed values into
    // their slot, variable ones as a block behind the fixed area with a descriptor in the slot.
    static bool memberToStream(char *object, d_Binary &record, oMember *member, bool unused);
    // Reads one stored member back; false, with the member untouched, when its slot, descriptor or
    // block lies outside the record.
    static bool memberFromStream(char *object, const d_Binary &record, oMember *member, bool unused);
    // The same read into the value's own address, for readers that hold a member's value outside
    // an instance of its class.
    static bool valueFromStream(char *address, const d_Binary &record, oMember *member);

protected:
    // Streamable objects are destroyed through their own classes, never through this base.
    ~oStreamable() {}
};

// Whether a value of type T can be streamed by the type code: a code that does not fit the type
// (a descriptor made from a foreign name, say) is never followed into memory.
template <class T> bool oCanStream(oMember::types code)
{
    if (std::is_pointer<T>::value)
        return false;
    switch (code) {
    case oMember::tString:
    case oMember::tBinary:
        return std::is_base_of<d_Binary, T>::value;
    case oMember::tArray:
    case oMember::tObject:
        return std::is_base_of<oStreamable, T>::value;
    case oMember::tParameter:
    case oMember::tPointer:
        return false;
    default:
        return uint32_t(code) < 16 && sizeof(T) >= oMember::pTypeSizes[code];
    }
}

#endif
