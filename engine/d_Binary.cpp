/*
 * A growable byte buffer whose block comes from oMemoryManager: length counts the bytes in use and
 * capacity the bytes held. Every write (set, append, reserve, assignment) goes through grow, which
 * enlarges capacity in whole multiples of step. A capacity of zero means no block is owned. Growth
 * failures answer false, except in the constructors and assignment, which throw d_Error(3300).
 */
#include "d_Binary.h"

#include <cstring>

#include "d_Error.h"
#include "oMemoryManager.h"

const uint32_t d_Binary::dStartSize;
const uint32_t d_Binary::dStep;

// An allocation that fails is not an error here: capacity stays zero and callers check data.
d_Binary::d_Binary(uint32_t capacity, uint32_t step)
    : data(nullptr), length(0), capacity(0), step(step)
{
    if (capacity > 0) {
        data = static_cast<char *>(oMemoryManager::alloc(capacity));
        if (data)
            this->capacity = capacity;
    }
}

d_Binary::d_Binary(const char *bytes, uint32_t count)
    : d_Binary(count, dStep)
{
    if (count == 0)
        return;
    if (!data)
        throw d_Error(3300);
    std::memcpy(data, bytes, count);
    length = count;
}

d_Binary::d_Binary(const d_Binary &other)
    : d_Binary(other.data, other.length)
{
    step = other.step;
}

d_Binary &d_Binary::operator=(const d_Binary &other)
{
    if (this != &other) {
        if (!grow(other.length))
            throw d_Error(3300);
        // Resetting length makes the copy exactly other's length, even when this buffer was
        // longer.
        length = 0;
        set(other.data, 0, other.length);
    }
    return *this;
}

d_Binary::~d_Binary()
{
    if (capacity != 0)
        oMemoryManager::free(data);
}

bool d_Binary::grow(uint32_t need)
{
    if (need <= capacity)
        return true;
    if (step == 0)
        return false;
    uint64_t newCapacity = capacity;
    // Capacity 64, step 64, need 200: 64 + 128 = 192, then the loop adds 64 to reach 256. The
    // loop's <= means a need that lands exactly on a multiple still gets one more step.
    newCapacity += (uint64_t(need) - capacity) / step * step;
    while (newCapacity <= need)
        newCapacity += step;
    if (newCapacity > UINT32_MAX)
        return false;
    // A zero capacity owns no block, so realloc must start from nullptr.
    char *block = static_cast<char *>(oMemoryManager::realloc(capacity ? data : nullptr, size_t(newCapacity)));
    if (!block)
        return false;
    data = block;
    capacity = uint32_t(newCapacity);
    return true;
}

bool d_Binary::set(const char *source, uint32_t position, uint32_t count)
{
    uint64_t need = uint64_t(position) + count;
    if (need > UINT32_MAX || !grow(uint32_t(need)))
        return false;
    if (count > 0)
        std::memmove(data + position, source, count);
    // Writing past the end extends length; bytes between the old length and position keep whatever
    // the block held.
    if (need > length)
        length = uint32_t(need);
    return true;
}

bool d_Binary::set(const d_Binary &other, uint32_t position)
{
    return set(other.data, position, other.length);
}

bool d_Binary::append(const char *bytes, uint32_t count)
{
    return set(bytes, length, count);
}

bool d_Binary::append(const d_Binary &other)
{
    return set(other.data, length, other.length);
}

bool d_Binary::reserve(uint32_t n)
{
    if (!grow(n))
        return false;
    if (n > length)
        length = n;
    return true;
}

bool d_Binary::get(d_Binary &target, uint32_t position, uint32_t count) const
{
    if (position > length)
        return false;
    uint32_t available = length - position;
    // A count of zero means everything from position to the end.
    if (count == 0 || count > available)
        count = available;
    if (count == 0)
        return true;
    return target.set(data + position, 0, count);
}

bool d_Binary::get(char *target, uint32_t position, uint32_t count) const
{
    if (position > length)
        return false;
    uint32_t available = length - position;
    if (count > available)
        count = available;
    if (count > 0)
        std::memcpy(target, data + position, count);
    return true;
}

void d_Binary::cut(uint32_t position, uint32_t count)
{
    if (position >= length)
        return;
    // The count is clamped so the move never reads past length.
    if (count > length - position)
        count = length - position;
    std::memmove(data + position, data + position + count, length - position - count);
    length -= count;
}
