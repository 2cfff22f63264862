#include "oDynaObject.h"

#include <cctype>
#include <cstring>
#include <string>

#include "oInterface.h"
#include "oInterfaceManager.h"

namespace {

// The binding names of the built-in types as the compiler encodes them.
const char *builtinName(char code)
{
    switch (code) {
    case 's': return "d_Short";
    case 't': return "d_UShort";
    case 'i': return "d_Long";
    case 'j': return "d_ULong";
    case 'f': return "d_Float";
    case 'd': return "d_Double";
    case 'c': return "d_Char";
    case 'h': return "d_Octet";
    case 'b': return "d_Boolean";
    default: return "";
    }
}

// Reads a length-prefixed name at position; answers the position behind it, or 0 for none.
// The length is cut to what the text holds, so nothing is read past its end.
size_t readName(const char *text, size_t length, size_t position, size_t &start, size_t &count)
{
    if (position >= length || !std::isdigit(static_cast<unsigned char>(text[position])))
        return 0;
    size_t value = 0;
    while (position < length && std::isdigit(static_cast<unsigned char>(text[position]))) {
        if (value < length)
            value = value * 10 + size_t(text[position] - '0');
        ++position;
    }
    start = position;
    count = value < length - position ? value : length - position;
    return start + count;
}

} // namespace

oDynaObject::oDynaObject(const char *runTimeTypeName, oDomain *domain) : type(oMember::tObject), typeClass(nullptr)
{
    // Worked on in ordinary memory: a descriptor never takes a wrong kind for want of engine memory.
    std::string name = clearTypeName(runTimeTypeName);
    type = oMember::parseType(name.c_str());
    if (type != oMember::tObject)
        return;
    std::string::size_type bracket = name.find('<');
    if (bracket != std::string::npos && bracket > 0)
        name.resize(bracket);
    typeClass = oInterfaceManager::searchInterface(domain, name.c_str());
}

void oDynaObject::getClearTypeName(const char *runTimeTypeName, d_String &out)
{
    out = clearTypeName(runTimeTypeName).c_str();
}

std::string oDynaObject::clearTypeName(const char *runTimeTypeName)
{
    if (!runTimeTypeName)
        return std::string();
    size_t length = std::strlen(runTimeTypeName);
#if defined(_MSC_VER)
    // Readable names: "class Invoice" or "struct d_Ref<class Invoice>" lose their keyword only.
    const char *plain = runTimeTypeName;
    if (std::strncmp(plain, "class ", 6) == 0)
        plain += 6;
    else if (std::strncmp(plain, "struct ", 7) == 0)
        plain += 7;
    return plain;
#endif
    if (length == 1)
        return builtinName(runTimeTypeName[0]);
    size_t position = 0;
    // A leading 't' marks a template in the older encoding ("t5d_Ref1Z7Invoice").
    if (runTimeTypeName[0] == 't' && length > 1 && std::isdigit(static_cast<unsigned char>(runTimeTypeName[1])))
        position = 1;
    size_t start = 0, count = 0;
    if (runTimeTypeName[position] == 'N') {
        // A nested name ("N2ns3FooE", "NSt7__cxx11...") gives its last component.
        ++position;
        while (position < length && std::strchr("KVrS", runTimeTypeName[position]) &&
               !std::isdigit(static_cast<unsigned char>(runTimeTypeName[position])))
            position += runTimeTypeName[position] == 'S' ? 2 : 1;
        size_t next;
        while ((next = readName(runTimeTypeName, length, position, start, count)) != 0)
            position = next;
    } else if (readName(runTimeTypeName, length, position, start, count) == 0) {
        return std::string(); // a pointer, a reference or another type without a class name
    }
    return std::string(runTimeTypeName + start, count);
}

oDomain *oDynaObject::domainOf(const oInterface *cls)
{
    return cls ? cls->domain : nullptr;
}
