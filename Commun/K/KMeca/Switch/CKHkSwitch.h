// The switch: a selector over groups of pressure stones, like radio
// buttons. Pressing a stone of another group makes that group the active
// one and fires the change trigger; the active group's stones are held down
// and the others rise. The members are listed group after group.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "K/KCore/CTriggerStarter.h"

class CKHkPressionStone;

class CKHkSwitch : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 238;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 15234
    static constexpr unsigned short c_usSelect = 0x996;
    static constexpr uint32_t c_u32AccessorGroup = 152;
    static constexpr uint32_t c_u32GameStateGroup = 153;

    CKHkSwitch() = default;
    ~CKHkSwitch() override { ReleaseMemory(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x996: the active group (one below the count; others ignored); 0x900:
    // the base's, then passed to every member and the selection re-applied.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    // The base's record, then for every type: counts, group starts (from 0,
    // never decreasing, at most the member count), members, trigger. 0 when
    // the file ends first or the starts are out of order; the arrays of a
    // record loaded before are freed first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the same fields
    int PostLoad(ESerializationType a_eType) override;
    void SetDefaultState(bool a_bRestart) override;
    int SetGameState(SApplyGameState const* a_pState) override;  // kind 153: the group, 0 when out of range
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // 152: the active group
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;  // group 0's stones held down, the active group kept
    void ReleaseMemory() override;

    uint32_t GetActivatedGroupIndex(unsigned) const { return m_uActiveGroup; }
    // The member's stone; null past the members or for another kind.
    CKHkPressionStone* Member(unsigned a_uIndex) const;
    unsigned GroupOf(unsigned a_uMember) const;  // counted from the starts
    unsigned GroupEnd(unsigned a_uGroup) const;   // the next group's start, or the member count

    uint8_t m_uActiveGroup = 0;
    uint8_t m_uGroupCount = 0;
    uint8_t m_uMecaCount = 0;
    uint8_t* m_aGroupStarts = nullptr;       // owned
    IKSerializable** m_apMecas = nullptr;    // owned array, members not owned
    CTriggerStarter m_oTriggerGroupChange;

private:
    void ApplySelection(uint8_t a_u8Group);  // made active, and held down
    void HoldDown(uint8_t a_u8Group);        // the group's stones forced down, the others not
};
