// The extended marker beacon (12, 244): a marker beacon with a switch word,
// bit 0 its current state (on), bit 1 its initial state. Messages 0x1000 and
// 0x1001 and game states of kind 100 switch it; it only keeps the bit, the
// objects that search beacons read it.
#pragma once

#include <cstdint>

#include "K/KServices/KServiceBeacon/Markers/CKMarkerBeacon.h"

class CKExtendedMarkerBeacon : public CKMarkerBeacon
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 244;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint32_t c_u32On = 0x1;
    static constexpr uint32_t c_u32InitiallyOn = 0x2;
    static constexpr unsigned short c_u16SwitchOn = 0x1000;
    static constexpr unsigned short c_u16SwitchOff = 0x1001;
    static constexpr uint32_t c_u32GameStateKind = 100;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKMarkerBeacon::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // The marker beacon's, then the switch word, except in the saving passes 4 to 6.
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // 0 when cut
    // 0x1000 on, 0x1001 off (0); every other message 1, the marker beacon not asked.
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    void SetDefaultState(bool) override;  // back to the initial state, whatever the argument
    // Kind 100: value 1 off, 0 on, others nothing; 1. Other kinds 0.
    int SetGameState(SApplyGameState const* a_pState) override;

    bool IsOn() const { return (m_u32Switch & c_u32On) != 0; }

    uint32_t m_u32Switch = 0;
};
