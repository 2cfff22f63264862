// The memory a plain walk makes its objects in: taken from the system in one piece and written
// page by page before the walk is timed, then handed out by moving a pointer. A walk in it costs
// its reading and copying, not the first touch of pages, whatever a first touch costs here; the
// objects go all at once with the arena.
#ifndef TESSBENCH_ARENA_H
#define TESSBENCH_ARENA_H

#include <algorithm>
#include <cstddef>

class Arena {
public:
    explicit Arena(size_t bytes);
    ~Arena();
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;

    // A block of the bytes, aligned for the objects of the walks; throws when the arena is spent.
    void *take(size_t bytes);
    // count value-initialised elements.
    template <class T> T *array(size_t count)
    {
        T *first = static_cast<T *>(take(count * sizeof(T)));
        std::fill(first, first + count, T());
        return first;
    }

    // Blocks start at a multiple of this and take their bytes rounded up to one.
    static const size_t cAlignment = 8;
    // What a block of the bytes takes of the arena; less than bytes only where the rounding wraps.
    static size_t rounded(size_t bytes) { return (bytes + cAlignment - 1) & ~(cAlignment - 1); }

private:
    char *first;
    size_t length;
    size_t used;
};

#endif
