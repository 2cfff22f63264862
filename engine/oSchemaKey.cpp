/*
 * Builds a 64-bit FNV-1a key over a byte form of a schema. Each add call feeds a mark or head byte
 * and then its payload, so the key depends on the order of the calls as well as their content.
 */
#include "oSchemaKey.h"

#include <cstring>

namespace {

// FNV-1a, 64 bits.
const uint64_t cOffsetBasis = 14695981039346656037ull;
const uint64_t cPrime = 1099511628211ull;

// What each part of the byte form starts with, so that no sequence of parts reads as another.
enum marks : uint8_t { baseMark = 'B', memberMark = 'M', databaseClassMark = 'D', engineClassMark = 'E' };

} // namespace

oSchemaKey::oSchemaKey() : hash(cOffsetBasis) {}

void oSchemaKey::addBytes(const void *bytes, uint32_t length)
{
    const uint8_t *byte = static_cast<const uint8_t *>(bytes);
    for (uint32_t i = 0; i < length; ++i)
        hash = (hash ^ byte[i]) * cPrime;
}

void oSchemaKey::addText(const char *text)
{
    // With its NUL, which ends it.
    addBytes(text, uint32_t(std::strlen(text)) + 1);
}

void oSchemaKey::addMark(uint8_t mark)
{
    addBytes(&mark, 1);
}

void oSchemaKey::addNumber(uint64_t number)
{
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(number >> (8 * i));
    addBytes(bytes, sizeof bytes);
}

void oSchemaKey::addBase(uint64_t baseKey)
{
    addMark(baseMark);
    addNumber(baseKey);
}

void oSchemaKey::addMember(const char *name, oMember::types type, bool stored)
{
    // One byte each for mark, type and flag; a type above 255 is truncated.
    uint8_t head[3] = {memberMark, uint8_t(type), uint8_t(stored)};
    addBytes(head, sizeof head);
    addText(name);
}

void oSchemaKey::addDatabaseClass(uint64_t classKey)
{
    addMark(databaseClassMark);
    addNumber(classKey);
}

void oSchemaKey::addEngineClass(const char *className)
{
    addMark(engineClassMark);
    addText(className);
}
