// The engine's general container: a flat, growable run of fixed-size element slots, and the
// index cursor that walks one.
#ifndef TESSDB_OARRAY_H
#define TESSDB_OARRAY_H

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <typeinfo>

#include "d_Association.h"
#include "d_Error.h"
#include "oDynaObject.h"
#include "oMemoryManager.h"
#include "oStreamable.h"

template <class T> class oIterator;

// What an array's owner does with the values it holds: they own memory of their own (strings,
// the key and descriptors of a stored pair), which is released when a value leaves for good.
// Assigning a value may raise 3300 for want of memory for its text; the slot then keeps its own.
template <class T> struct oCollValue {
    static void release(T &value) { value.T::~T(); }
    static void assign(T &slot, const T &value) { slot = value; }
};

template <class K, class V> struct oCollValue<d_Association<K, V>> {
    typedef d_Association<K, V> Pair;
    static void release(Pair &pair)
    {
        pair.releaseDescriptors();
        pair.Pair::~Pair();
    }
    // The slot takes the new value and descriptors; the ones it held are released once it has.
    static void assign(Pair &slot, const Pair &pair)
    {
        oDynaObject *keyDescriptor = slot.keyDynaObject;
        oDynaObject *valueDescriptor = slot.valueDynaObject;
        slot = pair;
        if (keyDescriptor != pair.keyDynaObject)
            delete keyDescriptor;
        if (valueDescriptor != pair.valueDynaObject)
            delete valueDescriptor;
    }
};

// Elements are kept as byte images: add and insert copy an element's bytes into a slot and the
// slot takes over what the element owns; the array never constructs or destroys an element.
template <class T> class oArray : public oStreamable {
public:
    // A step of -1 becomes half the capacity; a step of 0 fixes the capacity.
    oArray(uint32_t initialCapacity, int32_t growthStep);
    // Frees the slots and the element descriptor; the elements themselves are not destroyed.
    ~oArray();

    oArray(const oArray &) = delete;
    oArray &operator=(const oArray &) = delete;

    // Appends; position, when given, receives the new count. False when full and unable to grow.
    bool add(const T &element, uint32_t *position = nullptr);
    // Appends to a list that may grow long: a full array doubles rather than growing by its step,
    // so that it is not moved again every step; without the memory to double it takes its step. A
    // fixed array stays fixed.
    bool addDoubling(const T &element);
    // Puts the element at the slot, shifting later ones up; at or beyond the count it appends.
    bool insert(const T &element, uint32_t at);
    // Removes the slot, shifting later ones down; the element is not destroyed.
    bool remove(uint32_t at);
    // Assigns the element to the slot with T's own assignment.
    bool replace(const T &element, uint32_t at);
    // A copy of the slot, or a default element past the count.
    T operator[](uint32_t at) const;
    // Makes this array a byte copy of the other array's elements, taking its capacity.
    bool assign(const oArray &other);
    // For pointers to named objects: the first whose name equals name, else null.
    T searchByName(const char *name) const;
    // For pointers to objects with an id: the first whose id equals id, else null.
    T searchById(uint32_t id) const;
    // Deletes every non-null pointer element, then empties the array.
    void deleteAll();

    uint32_t getCount() const { return count; }
    uint32_t getCapacity() const { return capacity; }
    // Makes room for at least n elements at once, whatever the growth step; false when the
    // memory cannot be had (the array stays as it was).
    bool reserve(uint32_t n);
    oDynaObject *getDynaObject() const { return dynaObject; }
    // The array owns its descriptor and deletes the one it held before.
    void setDynaObject(oDynaObject *descriptor);
    // Direct access to a slot below the count, for owners that release what elements own.
    T &at(uint32_t index) { return items[index]; }

    // Element entries: a 4-byte length, then the element's bytes by the descriptor's type code.
    bool toStream(d_Binary &out, oInterface *cls) override;
    bool fromStream(d_Binary &in, oInterface *cls) override;

private:
    friend class oIterator<T>;

    bool growIfFull();

    uint32_t count;
    oDynaObject *dynaObject;
    T *items;
    uint32_t capacity;
    int32_t step;
    uint16_t itemSize;
};

// Index cursor over an array of pointers.
template <class T> class oIterator {
public:
    oIterator() : array(nullptr), index(0) {}
    oIterator(const oArray<T> *walked, int32_t at) : array(walked), index(at) {}
    ~oIterator() {}

    void assign(const oArray<T> *walked, int32_t at)
    {
        array = walked;
        index = at;
    }
    bool again() const { return array && index < int32_t(array->count); }
    T operator*() const { return array && uint32_t(index) < array->count ? array->items[index] : T(); }
    void operator++(int)
    {
        if (array && index < int32_t(array->count))
            ++index;
    }
    bool replace(T &element);
    bool remove() { return removeCurrent(false); }
    bool deleteObj() { return removeCurrent(true); }
    int32_t getIndex() const { return index; }

private:
    bool removeCurrent(bool deleteElement);

    const oArray<T> *array;
    int32_t index;
};

template <class T>
oArray<T>::oArray(uint32_t initialCapacity, int32_t growthStep)
    : count(0), dynaObject(nullptr), items(nullptr), capacity(initialCapacity),
      step(growthStep == -1 ? int32_t(initialCapacity / 2) : growthStep), itemSize(uint16_t(sizeof(T)))
{
    static_assert(sizeof(T) <= 0xFFFF, "array slots hold at most 65535 bytes");
    if (capacity > 0) {
        items = static_cast<T *>(oMemoryManager::alloc(size_t(capacity) * itemSize));
        if (!items)
            throw d_Error(3300);
    }
}

template <class T> oArray<T>::~oArray()
{
    if (items)
        oMemoryManager::free(items);
    delete dynaObject;
}

template <class T> bool oArray<T>::growIfFull()
{
    if (count < capacity)
        return true;
    if (step <= 0)
        return false;
    uint64_t newCapacity = uint64_t(capacity) + uint32_t(step);
    if (newCapacity > UINT32_MAX)
        return false;
    T *block = static_cast<T *>(oMemoryManager::realloc(items, size_t(newCapacity) * itemSize));
    if (!block)
        return false;
    items = block;
    capacity = uint32_t(newCapacity);
    return true;
}

template <class T> bool oArray<T>::reserve(uint32_t n)
{
    if (n <= capacity)
        return true;
    T *block = static_cast<T *>(oMemoryManager::realloc(items, size_t(n) * itemSize));
    if (!block)
        return false;
    items = block;
    capacity = n;
    return true;
}

template <class T> bool oArray<T>::add(const T &element, uint32_t *position)
{
    if (!insert(element, count))
        return false;
    if (position)
        *position = count;
    return true;
}

template <class T> bool oArray<T>::addDoubling(const T &element)
{
    if (step > 0 && count > 0 && count == capacity)
        reserve(uint32_t(std::min<uint64_t>(uint64_t(count) * 2, UINT32_MAX)));
    return add(element);
}

template <class T> bool oArray<T>::insert(const T &element, uint32_t at)
{
    if (!growIfFull())
        return false;
    if (at < count)
        std::memmove(static_cast<void *>(items + at + 1), static_cast<const void *>(items + at),
                     size_t(count - at) * itemSize);
    else
        at = count;
    // itemSize is sizeof(T): the constant size copies without a call.
    std::memcpy(static_cast<void *>(items + at), static_cast<const void *>(&element), sizeof(T));
    ++count;
    return true;
}

template <class T> bool oArray<T>::remove(uint32_t at)
{
    if (at >= count)
        return false;
    std::memmove(static_cast<void *>(items + at), static_cast<const void *>(items + at + 1),
                 size_t(count - at - 1) * itemSize);
    --count;
    return true;
}

template <class T> bool oArray<T>::replace(const T &element, uint32_t at)
{
    if (at >= count)
        return false;
    items[at] = element;
    return true;
}

template <class T> T oArray<T>::operator[](uint32_t at) const
{
    if (at < count)
        return items[at];
    return T();
}

template <class T> bool oArray<T>::assign(const oArray &other)
{
    if (other.capacity != capacity) {
        T *block = nullptr;
        if (other.capacity > 0) {
            block = static_cast<T *>(oMemoryManager::realloc(items, size_t(other.capacity) * itemSize));
            if (!block)
                return false;
        } else if (items) {
            oMemoryManager::free(items);
        }
        items = block;
        capacity = other.capacity;
    }
    if (other.count > 0)
        std::memcpy(static_cast<void *>(items), static_cast<const void *>(other.items),
                    size_t(other.count) * itemSize);
    count = other.count;
    return true;
}

template <class T> T oArray<T>::searchByName(const char *name) const
{
    for (uint32_t i = 0; i < count; ++i)
        if (items[i] && std::strcmp(items[i]->getName(), name) == 0)
            return items[i];
    return T();
}

template <class T> T oArray<T>::searchById(uint32_t id) const
{
    for (uint32_t i = 0; i < count; ++i)
        if (items[i] && uint32_t(items[i]->getId()) == id)
            return items[i];
    return T();
}

template <class T> void oArray<T>::deleteAll()
{
    // A destructor may change the array, so the count is read again after every deletion.
    for (uint32_t i = 0; i < count; ++i)
        if (items[i])
            delete items[i];
    count = 0;
}

template <class T> void oArray<T>::setDynaObject(oDynaObject *descriptor)
{
    if (descriptor != dynaObject)
        delete dynaObject;
    dynaObject = descriptor;
}

template <class T> bool oArray<T>::toStream(d_Binary &out, oInterface *)
{
    // Without an element descriptor the array writes nothing: an empty block.
    if (!dynaObject || !oCanStream<T>(dynaObject->type))
        return true;
    d_Binary work(d_Binary::dStartSize, d_Binary::dStep);
    for (uint32_t i = 0; i < count; ++i) {
        if (!oStreamable::typeToStream(reinterpret_cast<char *>(items + i), work, dynaObject->type, nullptr))
            return false;
        uint32_t length = work.getLength();
        if (!out.append(reinterpret_cast<const char *>(&length), 4) || !out.append(work))
            return false;
    }
    return true;
}

template <class T> bool oArray<T>::fromStream(d_Binary &in, oInterface *cls)
{
    setDynaObject(new oDynaObject(typeid(T).name(), oDynaObject::domainOf(cls)));
    if (!oCanStream<T>(dynaObject->type))
        return false;
    uint32_t position = 0;
    uint32_t total = in.getLength();
    while (position < total) {
        uint32_t length;
        if (total - position < 4)
            return false;
        std::memcpy(&length, in.getData(position), 4);
        if (length > total - position - 4)
            return false;
        alignas(T) unsigned char slot[sizeof(T)];
        T *element = new (slot) T();
        if (!oStreamable::typeFromStream(reinterpret_cast<char *>(element), in.getData(position + 4),
                                         dynaObject->type, length, cls) ||
            !add(*element)) {
            oCollValue<T>::release(*element);
            return false;
        }
        // The array's slot now owns what the element owned; the element is not destroyed.
        position += 4 + length;
    }
    return true;
}

template <class T> bool oIterator<T>::replace(T &element)
{
    if (!array || uint32_t(index) >= array->count)
        return false;
    array->items[index] = element;
    return true;
}

template <class T> bool oIterator<T>::removeCurrent(bool deleteElement)
{
    if (!array || uint32_t(index) >= array->count)
        return false;
    oArray<T> *walked = const_cast<oArray<T> *>(array);
    if (deleteElement && walked->items[index])
        delete walked->items[index];
    walked->remove(uint32_t(index));
    if (index >= int32_t(walked->count))
        index = walked->count > 0 ? int32_t(walked->count) - 1 : 0;
    return true;
}

#endif
