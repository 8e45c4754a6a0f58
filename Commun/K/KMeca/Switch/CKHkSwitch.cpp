// The switch: its record, the radio selection over its stones and the
// change trigger.
#include "Commun/K/KMeca/Switch/CKHkSwitch.h"

#include <new>

#include "Commun/K/KMeca/Switch/CKHkPressionStone.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"

// Keeps a radio selection over groups of stones, where one flat member array is cut into groups by
// a table of start indices. Load fills and checks both arrays, and the index arithmetic in
// GroupOf, GroupEnd and Update relies on those checks. Update watches the stones and passes a
// change to ApplySelection, which stores the active group and lets HoldDown rewrite the forced
// flags. Message, default state and saved state handling can set the active index without touching
// the flags, so the two may differ until a selection is applied.
int CKHkSwitch::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    ReleaseMemory();
    if (!IKHkMeca::Load(a_pFile, a_eType) || !KFileReadExact(a_pFile, &m_uGroupCount, 1) ||
        !KFileReadExact(a_pFile, &m_uMecaCount, 1))
    {
        // One count may already be read while both arrays are still null, so the counts go back to
        // zero to keep the member loops empty.
        m_uGroupCount = m_uMecaCount = 0;
        return 0;
    }
    m_aGroupStarts = m_uGroupCount ? new (std::nothrow) uint8_t[m_uGroupCount] : nullptr;
    m_apMecas = m_uMecaCount ? new (std::nothrow) IKSerializable*[m_uMecaCount]() : nullptr;
    bool bOk = (m_aGroupStarts || !m_uGroupCount) && (m_apMecas || !m_uMecaCount) &&
               (!m_uGroupCount || KFileReadExact(a_pFile, m_aGroupStarts, m_uGroupCount));
    // Members before the first start would belong to no group, and a start
    // out of order would give a group a negative size.
    for (unsigned i = 0; bOk && i < m_uGroupCount; ++i)
    {
        // With five members, starts 0, 2, 3 pass, while 0, 3, 2 fail at the third entry. Equal
        // starts are accepted and make an empty group.
        bOk = m_aGroupStarts[i] <= m_uMecaCount && (i == 0 ? m_aGroupStarts[0] == 0 : m_aGroupStarts[i] >= m_aGroupStarts[i - 1]);
    }
    bOk = bOk && KReadReferences(a_pFile, m_apMecas, m_uMecaCount) && m_oTriggerGroupChange.Load(a_pFile, a_eType);
    if (!bOk)
    {
        ReleaseMemory();
        return 0;
    }
    // A record of fewer groups than the one before leaves no active group
    // past its count for the update to look up.
    if (m_uActiveGroup >= m_uGroupCount)
    {
        m_uActiveGroup = 0;
    }
    return 1;
}

int CKHkSwitch::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    bool const bOk = IKHkMeca::Save(a_pFile, a_eType) && a_pFile->Write(&m_uGroupCount, 1) == 1 &&
                     a_pFile->Write(&m_uMecaCount, 1) == 1 &&
                     (!m_uGroupCount || a_pFile->Write(m_aGroupStarts, m_uGroupCount) == m_uGroupCount) &&
                     KWriteReferences(a_pFile, m_apMecas, m_uMecaCount) && m_oTriggerGroupChange.Save(a_pFile);
    return bOk ? 1 : 0;
}

int CKHkSwitch::PostLoad(ESerializationType a_eType)
{
    return IKHkMeca::PostLoad(a_eType) && m_oTriggerGroupChange.PostLoad(a_eType) ? 1 : 0;
}

void CKHkSwitch::ReleaseMemory()
{
    delete[] m_aGroupStarts;
    m_aGroupStarts = nullptr;
    delete[] m_apMecas;
    m_apMecas = nullptr;
    // The counts drop with the arrays, so a repeated call is harmless and no loop indexes a freed
    // array.
    m_uGroupCount = 0;
    m_uMecaCount = 0;
}

CKHkPressionStone* CKHkSwitch::Member(unsigned a_uIndex) const
{
    return m_apMecas && a_uIndex < m_uMecaCount
               ? KReferenceOfKind<CKHkPressionStone>(m_apMecas[a_uIndex], CKHkPressionStone::c_uIdent)
               : nullptr;
}

unsigned CKHkSwitch::GroupOf(unsigned a_uMember) const
{
    unsigned uGroup = 0;
    for (unsigned g = 1; g < m_uGroupCount; ++g)
    {
        // The last start not above the member wins. With starts 0, 2, 3, member 2 passes the test
        // for group 1 but not for group 2. With starts 0, 2, 2 it lands in group 2, leaving group
        // 1 empty.
        if (a_uMember >= m_aGroupStarts[g])
        {
            uGroup = g;
        }
    }
    return uGroup;
}

unsigned CKHkSwitch::GroupEnd(unsigned a_uGroup) const
{
    return a_uGroup + 1 < m_uGroupCount ? m_aGroupStarts[a_uGroup + 1] : m_uMecaCount;
}

void CKHkSwitch::ApplySelection(uint8_t a_u8Group)
{
    m_uActiveGroup = a_u8Group;
    HoldDown(a_u8Group);
}

void CKHkSwitch::HoldDown(uint8_t a_u8Group)
{
    for (unsigned i = 0; i < m_uMecaCount; ++i)
    {
        if (CKHkPressionStone* pStone = Member(i))
        {
            // GroupOf answers 0 when there are no groups, so without the count test every stone
            // would be forced down for group 0.
            bool const bActive = m_uGroupCount && GroupOf(i) == a_u8Group;
            pStone->m_u32Flags = bActive ? pStone->m_u32Flags | CKHkPressionStone::c_u32FlagForced
                                         : pStone->m_u32Flags & ~CKHkPressionStone::c_u32FlagForced;
        }
    }
}

unsigned CKHkSwitch::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    if (a_usMessage == c_usSelect && a_pData)
    {
        uint8_t const u8Group = *static_cast<uint8_t const*>(a_pData);
        if (u8Group < m_uGroupCount)
        {
            // Only the index changes here; the flags follow when Update finds a stone of the new
            // group not pressed.
            m_uActiveGroup = u8Group;
        }
        return 0;
    }
    if (a_usMessage == c_usActivation && a_pData)
    {
        for (unsigned i = 0; i < m_uMecaCount; ++i)
        {
            if (CKHkPressionStone* pStone = Member(i))
            {
                pStone->MessageProc(c_usActivation, a_pData);
            }
        }
        // Applied after the members have handled the message, so the forced flags match the
        // selection whatever they did with theirs.
        ApplySelection(m_uActiveGroup);
        return 0;
    }
    return uBase;
}

void CKHkSwitch::SetDefaultState(bool)
{
    m_uActiveGroup = 0;
}

int CKHkSwitch::SetGameState(SApplyGameState const* a_pState)
{
    bool const bKind = a_pState && a_pState->m_u32Kind == c_u32GameStateGroup;
    // The full 32-bit value is compared before it is narrowed; cast first, 257 would pass as group
    // 1.
    m_uActiveGroup = bKind && a_pState->m_u32Value < m_uGroupCount ? uint8_t(a_pState->m_u32Value) : 0;
    return 1;
}

int CKHkSwitch::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        if (pInfo->m_u32AccessorId == c_u32AccessorGroup)
        {
            pInfo->Offer<&CKHkSwitch::GetActivatedGroupIndex>();
            return 0;
        }
    }
    return IKHkMeca::GetInfo(a_pInfo, a_eType);
}

void CKHkSwitch::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    // Without groups the start table is null, so this test must come before the lookup below.
    if (!IsActivated() || !m_uGroupCount)
    {
        return;
    }
    // A stone of the active group that is up again is held down once more.
    for (unsigned i = m_aGroupStarts[m_uActiveGroup]; i < GroupEnd(m_uActiveGroup); ++i)
    {
        CKHkPressionStone const* pStone = Member(i);
        if (pStone && !pStone->IsPressed())
        {
            ApplySelection(m_uActiveGroup);
            // Presses in other groups are not looked at in this update; the scan below runs only
            // once every stone of the active group is pressed.
            return;
        }
    }
    // The last pressed stone at rest of another group wins; each fires the trigger.
    uint8_t u8Chosen = m_uActiveGroup;
    bool bChanged = false;
    for (unsigned i = 0; i < m_uMecaCount; ++i)
    {
        CKHkPressionStone const* pStone = Member(i);
        unsigned const uGroup = GroupOf(i);
        // The comparison uses the active group, which stays fixed during the scan. With group 2
        // active and stones of groups 0 and 1 down, the trigger fires twice and group 1 is chosen.
        if (pStone && pStone->IsPressed() && pStone->IsAtRest() && uGroup != m_uActiveGroup)
        {
            m_oTriggerGroupChange.Activate();
            u8Chosen = uint8_t(uGroup);
            bChanged = true;
        }
    }
    if (bChanged)
    {
        ApplySelection(u8Chosen);
    }
}

void CKHkSwitch::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    // The active index is left alone, so with group 2 active the flags show group 0 until a
    // selection is applied again.
    HoldDown(0);
}
