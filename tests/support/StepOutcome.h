// How one step of a fault-injection scenario ended: the kind of the d_Error it raised, or one of
// the two outcomes that raise none.
#ifndef TESSDB_TESTS_STEPOUTCOME_H
#define TESSDB_TESTS_STEPOUTCOME_H

#include <functional>

#include "d_Error.h"

// A step got no object where the engine answers null (no memory, no slot).
struct NoObject {};

const long cDone = -1;
const long cNoObject = -2;

// Runs one step, answering cDone, cNoObject or the kind of its d_Error.
inline long run(const std::function<void()> &step)
{
    try {
        step();
    } catch (const d_Error &error) {
        return error.get_kind();
    } catch (const NoObject &) {
        return cNoObject;
    }
    return cDone;
}

// The object a persistent new gave, or NoObject thrown for its null answer.
template <class T> T *made(T *object)
{
    if (!object)
        throw NoObject();
    return object;
}

#endif
