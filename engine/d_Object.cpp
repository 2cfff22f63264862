#include "d_Object.h"

uint32_t d_Object::partSize()
{
    // Derived members may sit in the part's tail padding, so the part ends behind its last field.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    return uint32_t(offsetof(d_Object, pinned) + sizeof(bool));
#pragma GCC diagnostic pop
}
