// A growable byte buffer: object images, record buffers and the text of every string.
#ifndef TESSDB_D_BINARY_H
#define TESSDB_D_BINARY_H

#include "d_Types.h"

class TESSDB_API d_Binary {
public:
    // Defaults of the engine's work buffers.
    static const uint32_t dStartSize = 256;
    static const uint32_t dStep = 64;

    // A block of the capacity, nothing in use; a step of 0 makes the buffer fixed in size.
    d_Binary(uint32_t capacity, uint32_t step);
    // A copy of count bytes in a block of exactly that size, growing by dStep.
    d_Binary(const char *bytes, uint32_t count);
    // Buffers copy their bytes deeply. Each of these three raises d_Error 3300 when there is no
    // memory for the copy, an assigned buffer keeping its bytes: they answer nothing that could
    // tell a copy short of its bytes.
    d_Binary(const d_Binary &other);
    d_Binary &operator=(const d_Binary &other);
    ~d_Binary();

    // Writes count bytes at the position, growing first; the length becomes the larger of the old
    // length and position + count. False, with the buffer unchanged, when it cannot grow.
    bool set(const char *source, uint32_t position, uint32_t count);
    bool set(const d_Binary &other, uint32_t position);
    bool append(const char *bytes, uint32_t count);
    bool append(const d_Binary &other);
    // Grows so that n bytes fit and raises the length to n when it is smaller.
    bool reserve(uint32_t n);
    // Copies a range (clamped to the used part) to position 0 of the target; a count of 0 copies
    // everything up to the end. False for a position beyond the length.
    bool get(d_Binary &target, uint32_t position, uint32_t count) const;
    bool get(char *target, uint32_t position, uint32_t count) const;
    // Removes count bytes at the position; callers keep the range inside the used part.
    void cut(uint32_t position, uint32_t count);

    uint32_t getLength() const { return length; }
    uint32_t getCapacity() const { return capacity; }
    uint32_t getStep() const { return step; }
    char *getData(uint32_t offset = 0) const { return data + offset; }
    // Forgets the used part; the block and its capacity stay.
    void clear() { length = 0; }

protected:
    // Makes room for need bytes by the growth rule; false when it may not or cannot.
    bool grow(uint32_t need);

    char *data;
    uint32_t length;
    uint32_t capacity;
    uint32_t step;
};

#endif
