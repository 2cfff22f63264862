// An object of any class of the open database, rebuilt in memory from its stored record. The
// class description gives every member's type and offset, so no class needs to be compiled in:
// the members are built where the engine's layout puts them and filled by the engine's record
// reader, and the explorer reads them there.
#ifndef TESSEX_NVOBJECTIMAGE_H
#define TESSEX_NVOBJECTIMAGE_H

#include "d_Object.h"
#include "d_Ref_Any.h"
#include "oInterface.h"

class nvObjectImage : public d_Object {
public:
    // The object the reference names, as an instance of the class: null when the record cannot
    // be read or the class's layout does not leave room for every member. The caller deletes it.
    static nvObjectImage *load(const d_Ref_Any &reference, oInterface *cls);

    // Destroys the members built for the class.
    ~nvObjectImage();

    // Sets the members from a record by the class the image was built for, whatever cls says.
    bool fromStream(d_Binary &record, oInterface *cls) override;

private:
    // Builds, at the members' offsets behind this header, every member that owns memory or is
    // read through a virtual call; the rest of the image stays zero.
    explicit nvObjectImage(oInterface *cls);

    // Whether every member lies inside the class's rounded size, behind the persistent part and
    // aligned for its type, and every embedded class does the same.
    static bool fits(const oInterface *cls);
};

#endif
