// The common ancestor that grammar elements may take; it carries nothing.
#ifndef TESSELC_AREA_H
#define TESSELC_AREA_H

class Area {
public:
    ~Area();
};

#endif
