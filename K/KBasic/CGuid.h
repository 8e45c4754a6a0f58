// The 128-bit identity that data files give to objects. Never generated or
// printed here; compared word by word, words 0 to 3, each unsigned.
#pragma once

#include <cstdint>

class IKFile;

struct CGuid
{
    uint32_t m_aui32Data[4] = {0, 0, 0, 0};

    bool operator==(CGuid const& a_g) const;
    bool operator!=(CGuid const& a_g) const { return !(*this == a_g); }
    bool operator<(CGuid const& a_g) const;
    bool operator<=(CGuid const& a_g) const { return !(a_g < *this); }
    bool operator>(CGuid const& a_g) const { return a_g < *this; }
    bool operator>=(CGuid const& a_g) const { return !(*this < a_g); }

    void SetNull();
    bool IsNull() const;

    int Save(IKFile* a_pFile) const;  // the 16 bytes
    int Load(IKFile* a_pFile);        // 1; 0 and null when fewer than 16 bytes are left
    int JumpLoad(IKFile* a_pFile);    // skips the 16 bytes: 16, or 0 when they are not there
};
static_assert(sizeof(CGuid) == 16, "a GUID is 16 bytes");
