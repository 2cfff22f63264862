// A record, or one block of a record, seen where it lies rather than copied out of it, for readers
// that only look.
#ifndef TESSDB_ORECORDVIEW_H
#define TESSDB_ORECORDVIEW_H

#include "d_Binary.h"

class TESSDB_API oRecordView : public d_Binary {
public:
    // Owns nothing and never grows: a write into it is refused. A view of a storage's record
    // stays valid until the next write into the storage; one of a block as long as its record.
    oRecordView() : d_Binary(uint32_t(0), uint32_t(0)) {}
    // The count bytes at bytes (a block of a record), which must outlive the view.
    oRecordView(const char *bytes, uint32_t count) : oRecordView() { show(bytes, count); }
    ~oRecordView() { data = nullptr; }
    oRecordView(const oRecordView &) = delete;
    oRecordView &operator=(const oRecordView &) = delete;

private:
    friend class oStorage;
    friend class oMappedRecords;
    void show(const char *bytes, uint32_t count)
    {
        data = const_cast<char *>(bytes);
        length = count;
    }
};

#endif
