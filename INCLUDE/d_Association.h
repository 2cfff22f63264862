// A key/value pair of a dictionary, streamed by its own descriptors of the key and value types.
#ifndef TESSDB_D_ASSOCIATION_H
#define TESSDB_D_ASSOCIATION_H

#include <cstring>
#include <typeinfo>

#include "oDynaObject.h"
#include "oStreamable.h"

// The two descriptor pointers drive streaming: their type code picks how the key and value bytes
// are written and read.
template <class K, class V> class d_Association : public oStreamable {
public:
    // A pair without descriptors streams each entry as a length of 0 with no bytes, since
    // writeEntry skips the conversion and still succeeds.
    d_Association() : keyDynaObject(nullptr), valueDynaObject(nullptr) {}
    d_Association(const K &newKey, const V &newValue, oDynaObject *keyDescriptor, oDynaObject *valueDescriptor)
        : key(newKey), value(newValue), keyDynaObject(keyDescriptor), valueDynaObject(valueDescriptor)
    {
    }
    // Copies take the key text into a buffer of their own and share the descriptors.
    d_Association(const d_Association &other)
        : key(other.key), value(other.value), keyDynaObject(other.keyDynaObject),
          valueDynaObject(other.valueDynaObject)
    {
    }
    // The descriptors are shared, not released, so only one of the pairs holding them may call
    // releaseDescriptors.
    d_Association &operator=(const d_Association &other)
    {
        key = other.key;
        value = other.value;
        keyDynaObject = other.keyDynaObject;
        valueDynaObject = other.valueDynaObject;
        return *this;
    }
    // Releases the key text, never the descriptors (a stored pair owns those: see releaseDescriptors).
    ~d_Association() {}

    // The key entry, then the value entry: each a 4-byte length and the bytes by its type code.
    bool toStream(d_Binary &out, oInterface *cls) override;
    bool fromStream(d_Binary &in, oInterface *cls) override;

    // Setting both pointers to null after the deletes makes a second call delete nothing.
    void releaseDescriptors()
    {
        delete keyDynaObject;
        delete valueDynaObject;
        keyDynaObject = valueDynaObject = nullptr;
    }

    K key;
    V value;
    oDynaObject *keyDynaObject;
    oDynaObject *valueDynaObject;

private:
    template <class T> static bool writeEntry(T &item, oDynaObject *descriptor, d_Binary &out);
    template <class T>
    static bool readEntry(T &item, oDynaObject *descriptor, d_Binary &in, uint32_t &position, oInterface *cls);
};

template <class K, class V>
template <class T>
bool d_Association<K, V>::writeEntry(T &item, oDynaObject *descriptor, d_Binary &out)
{
    // The entry is built in its own buffer first, so that its length is known before it goes in
    // front of the bytes.
    d_Binary work(d_Binary::dStartSize, d_Binary::dStep);
    // A missing descriptor or a type it cannot stream leaves the work buffer empty: the entry is
    // written with length 0 and is not an error.
    if (descriptor && oCanStream<T>(descriptor->type) &&
        !oStreamable::typeToStream(reinterpret_cast<char *>(&item), work, descriptor->type, nullptr))
        return false;
    uint32_t length = work.getLength();
    // For example, a value of 5 bytes becomes 9 bytes in the output: 4 length bytes, then the 5.
    return out.append(reinterpret_cast<const char *>(&length), 4) && out.append(work);
}

template <class K, class V>
template <class T>
bool d_Association<K, V>::readEntry(T &item, oDynaObject *descriptor, d_Binary &in, uint32_t &position,
                                    oInterface *cls)
{
    uint32_t total = in.getLength();
    uint32_t length;
    // Checking total - position rather than position + 4 keeps the test from overflowing near the
    // 32-bit limit.
    if (position > total || total - position < 4)
        return false;
    std::memcpy(&length, in.getData(position), 4);
    position += 4;
    if (length > total - position || !oCanStream<T>(descriptor->type))
        return false;
    bool read = oStreamable::typeFromStream(reinterpret_cast<char *>(&item), in.getData(position),
                                            descriptor->type, length, cls);
    // The position moves past the entry even when the conversion fails.
    position += length;
    return read;
}

template <class K, class V> bool d_Association<K, V>::toStream(d_Binary &out, oInterface *)
{
    return writeEntry(key, keyDynaObject, out) && writeEntry(value, valueDynaObject, out);
}

template <class K, class V> bool d_Association<K, V>::fromStream(d_Binary &in, oInterface *cls)
{
    // Reading replaces the old descriptors with new ones named after the compiled types in the
    // class's domain; the pair owns them.
    releaseDescriptors();
    oDomain *domain = oDynaObject::domainOf(cls);
    keyDynaObject = new oDynaObject(typeid(K).name(), domain);
    valueDynaObject = new oDynaObject(typeid(V).name(), domain);
    uint32_t position = 0;
    // The position carries over from the key to the value: a 9-byte key entry starts the value at
    // position 9.
    return readEntry(key, keyDynaObject, in, position, cls) && readEntry(value, valueDynaObject, in, position, cls);
}

#endif
