/*
 * Wraps one cached object image and owns it: destroying the item deletes the image.
 */
#include "oCacheItem.h"

oCacheItem::oCacheItem(d_Binary *image, bool permanent) : image(image), permanent(permanent) {}

oCacheItem::~oCacheItem()
{
    delete image;
}
