// The key of a class's members: their names, types and order at every level, folded into 64 bits
// by a byte form that is the same on every build. tesselc writes the key into each class it
// generates, and the engine works it out from a stored class, so that a compiled class is built
// and loaded in place only over a stored class whose members agree with its own: a change that
// keeps the class's size (a member in padding, two members swapped, renamed or retyped) would
// otherwise move every member behind it.
#ifndef TESSDB_OSCHEMAKEY_H
#define TESSDB_OSCHEMAKEY_H

#include <type_traits>

#include "oMember.h"

class TESSDB_API oSchemaKey {
public:
    oSchemaKey();

    // A base class, by its own key, in base order before the class's own members.
    void addBase(uint64_t baseKey);
    // A data member, in declaration order.
    void addMember(const char *name, oMember::types type, bool stored);
    // The class of the embedded object (type 13) added last: a class of the database by its key,
    // since its members lie inside this class's layout; one of the engine's own (a d_Varray, say)
    // by its name, since the engine fixes its layout. References name no class: the class of the
    // object a reference reaches is checked when it is loaded.
    void addDatabaseClass(uint64_t classKey);
    void addEngineClass(const char *className);

    // Never 0, which stands for a class that carries no key.
    uint64_t value() const { return hash ? hash : 1; }

private:
    void addBytes(const void *bytes, uint32_t length);
    void addText(const char *text);
    // The byte a part starts with.
    void addMark(uint8_t mark);
    void addNumber(uint64_t number);

    uint64_t hash;
};

// The key a compiled class carries (its TESSDB_SCHEMA_KEY), or 0 for a class written by hand.
template <class T, class = void> struct oSchemaKeyOf : std::integral_constant<uint64_t, 0> {
};
template <class T>
struct oSchemaKeyOf<T, std::void_t<decltype(T::cSchemaKey)>> : std::integral_constant<uint64_t, T::cSchemaKey> {
};

#endif
