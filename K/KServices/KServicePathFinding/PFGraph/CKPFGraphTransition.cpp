// Transitions: open state, admission of characters and the file form.
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphTransition.h"

#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"

// Keeps a way between two path nodes open or closed while the game runs and decides which
// characters may take it. A level load fills in the flags, the target, the allowed character and
// an array of portals; the transition owns that array but merely points to its target. Afterwards
// messages and game states flip the open bit alone, so the default-state bit survives for a later
// reset. The two answer in opposite ways: a handled message returns 0, an accepted game state
// returns 1.
K_REGISTER_CLASS(CKPFGraphTransition, CKPFGraphTransition::c_uClassType, CKPFGraphTransition::c_uClassID, 1);

void CKPFGraphTransition::Destroy()
{
    delete[] m_pPortals;
    m_pPortals = nullptr;
    m_u32PortalCount = 0;
    m_pTarget = nullptr;
}

unsigned CKPFGraphTransition::MessageProc(unsigned short a_u16Message, void*)
{
    if (a_u16Message == c_u16MessageOpen)
    {
        m_u32Flags |= c_u32FlagOpen;
        return 0;
    }
    if (a_u16Message == c_u16MessageClose)
    {
        m_u32Flags &= ~c_u32FlagOpen;
        return 0;
    }
    return 1;
}

int CKPFGraphTransition::RecursiveRegistration(ESerializationType a_eType)
{
    bool const bCardPass = a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
                           a_eType == eSerializationOptions;
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (!bCardPass && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

bool CKPFGraphTransition::AllocatePortals(uint32_t a_u32Count)
{
    delete[] m_pPortals;
    m_pPortals = nullptr;
    m_u32PortalCount = 0;
    if (a_u32Count == 0)
    {
        return true;
    }
    m_pPortals = new (std::nothrow) CPFPortal[a_u32Count];
    if (!m_pPortals)
    {
        return false;
    }
    m_u32PortalCount = a_u32Count;
    return true;
}

int CKPFGraphTransition::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    uint32_t u32Flags = 0;
    CKPFGraphNode* pTarget = nullptr;
    CPFCharacter allowed;
    uint32_t u32Count = 0;
    // The tests run in file order and stop at the first failure. The count is widened to 64 bits
    // before the product: 82595525 portals of 52 bytes would wrap to 4 in 32 bits and seem to fit.
    if (!KFileReadExact(a_pFile, &u32Flags, 4) || !KReadTypedReference(a_pFile, pTarget, CKPFGraphNode::c_uIdent) ||
        allowed.Load(a_pFile) != 1 || !KFileReadExact(a_pFile, &u32Count, 4) ||
        !KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * CPFPortal::c_iStoredSize) || !AllocatePortals(u32Count))
    {
        Destroy();
        return 0;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (m_pPortals[i].Load(a_pFile, a_eType) != 1)
        {
            Destroy();
            return 0;
        }
    }
    // Assigned only once every portal is read, so a failed load keeps the earlier flags and
    // allowed character.
    m_u32Flags = u32Flags;
    m_pTarget = pTarget;
    m_AllowedCharacter = allowed;
    return 1;
}

int CKPFGraphTransition::SetGameState(SApplyGameState const* a_pState)
{
    // A null state counts as value 2, which changes nothing and returns 0.
    uint32_t const u32Value = a_pState ? a_pState->m_u32Value : 2;
    if (u32Value == 0)
    {
        m_u32Flags |= c_u32FlagOpen;
        return 1;
    }
    if (u32Value == 1)
    {
        m_u32Flags &= ~c_u32FlagOpen;
        return 1;
    }
    return 0;
}

bool CKPFGraphTransition::IsCharacterAllowed(CPFCharacter const& a_Character) const
{
    // One shared class bit and one shared kind bit are enough: words 0x09 and 0x0F share 0x09,
    // which has both.
    uint32_t const u32Shared = a_Character.m_u32Word & m_AllowedCharacter.m_u32Word;
    return (u32Shared & CPFCharacter::c_u32ClassMask) != 0 && (u32Shared & CPFCharacter::c_u32KindMask) != 0 &&
           !(a_Character.m_fSize > m_AllowedCharacter.m_fSize);
}
