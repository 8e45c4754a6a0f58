// A beacon's address: its sector, kluster entry, set slot and index in the
// set, one byte each. As one 32-bit word (first byte lowest) -1 means none.
#pragma once

#include <cstdint>
#include <cstring>

struct CKBeaconAccessor
{
    uint8_t m_au8Indices[4] = {0, 0, 0, 0};

    uint32_t AsWord() const
    {
        uint32_t u32 = 0;
        std::memcpy(&u32, m_au8Indices, 4);
        return u32;
    }
    static CKBeaconAccessor FromWord(uint32_t a_u32Word)
    {
        CKBeaconAccessor accessor;
        std::memcpy(accessor.m_au8Indices, &a_u32Word, 4);
        return accessor;
    }
};
