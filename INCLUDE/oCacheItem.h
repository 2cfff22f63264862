// An entry of the object image cache: an owned record image and whether it may be evicted.
#ifndef TESSDB_OCACHEITEM_H
#define TESSDB_OCACHEITEM_H

#include "d_Binary.h"

class TESSDB_API oCacheItem {
public:
    oCacheItem(d_Binary *image, bool permanent);
    ~oCacheItem();

    oCacheItem(const oCacheItem &) = delete;
    oCacheItem &operator=(const oCacheItem &) = delete;

    d_Binary *image;
    bool permanent;
};

#endif
