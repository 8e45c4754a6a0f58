// The extended marker beacon's switch.
#include "Commun/K/KExtendedMarkerBeacon/CKExtendedMarkerBeacon.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"

// Adds one switch word to a marker beacon. Messages and game states set or clear bit 0, and the
// default state copies bit 1 into it. In the stream the word follows the marker beacon's own data,
// so Save and Load must leave it out in the same passes.
K_REGISTER_CLASS(CKExtendedMarkerBeacon, CKExtendedMarkerBeacon::c_uClassType, CKExtendedMarkerBeacon::c_uClassID, 1);

namespace
{
bool IsSavingPass(ESerializationType a_eType)
{
    return a_eType >= 4 && a_eType <= 6;
}
}  // namespace

int CKExtendedMarkerBeacon::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!CKMarkerBeacon::Save(a_pFile, a_eType))
    {
        return 0;
    }
    // In passes 4 to 6 the short circuit gives 1 without touching the file.
    return IsSavingPass(a_eType) || a_pFile->Write(&m_u32Switch, 4) == 4 ? 1 : 0;
}

int CKExtendedMarkerBeacon::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!CKMarkerBeacon::Load(a_pFile, a_eType))
    {
        return 0;
    }
    return IsSavingPass(a_eType) || KFileReadExact(a_pFile, &m_u32Switch, 4) ? 1 : 0;
}

unsigned CKExtendedMarkerBeacon::MessageProc(unsigned short a_u16Message, void*)
{
    switch (a_u16Message)
    {
    case c_u16SwitchOn:
        m_u32Switch |= c_u32On;
        return 0;
    case c_u16SwitchOff:
        m_u32Switch &= ~c_u32On;
        return 0;
    default:
        return 1;
    }
}

void CKExtendedMarkerBeacon::SetDefaultState(bool)
{
    // Bit 0 is cleared, then refilled from bit 1: 0x2 becomes 0x3, 0x1 becomes 0x0.
    m_u32Switch = (m_u32Switch & ~c_u32On) | ((m_u32Switch & c_u32InitiallyOn) ? c_u32On : 0u);
}

int CKExtendedMarkerBeacon::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStateKind)
    {
        return 0;
    }
    if (a_pState->m_u32Value == 1)
    {
        m_u32Switch &= ~c_u32On;
    }
    else if (a_pState->m_u32Value == 0)
    {
        m_u32Switch |= c_u32On;
    }
    return 1;
}
