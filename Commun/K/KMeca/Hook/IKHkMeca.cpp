// The mechanism base: activation, lockable-list membership, flash tint and
// the zonable mechanisms' detector.
#include "Commun/K/KMeca/Hook/IKHkMeca.h"

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKDetectorBase.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"

namespace
{
// The bit of a geometry's rendering flags that SetFlashLevel clears.
constexpr uint32_t c_u32Translucent = 0x400;
constexpr LwRGBA c_White = {255, 255, 255, 255};
constexpr LwRGBA c_Flash = {255, 0, 0, 255};  // 0xFF0000FF
}  // namespace

float KMecaGameStep(IKTime const* a_pTime)
{
    return a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
}

IKHkHero* KMecaMessageHero(void* a_pData)
{
    // The cast from void* holds only if the sender passed an IKSerializable pointer; any data that
    // is not null is called through to ask its class.
    auto* pObject = static_cast<IKSerializable*>(a_pData);
    return pObject && pObject->IsKindOfClass(IKHkHero::c_uIdent) ? static_cast<IKHkHero*>(pObject) : nullptr;
}

void IKHkMeca::Destroy()
{
    ReleaseMemory();
    IKHook::Destroy();
}

unsigned IKHkMeca::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    if (a_usMessage != c_usActivation || !a_pData)
    {
        return 1;
    }
    // Any byte other than 0 activates.
    bool const bActivate = *static_cast<uint8_t const*>(a_pData) != 0;
    // A repeated order is handled without entering the state again, so the Enter methods run only
    // on a real change.
    if (bActivate == IsActivated())
    {
        return 0;
    }
    if (bActivate)
    {
        // The flag changes before the virtual call, so an override already sees the new state
        // through IsActivated.
        m_u32Flags |= c_u32FlagActivated;
        EnterActivateState();
    }
    else
    {
        m_u32Flags &= ~c_u32FlagActivated;
        EnterDesactivateState();
    }
    return 0;
}

int IKHkMeca::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        if (pInfo->m_u32AccessorId == c_u32AccessorIsActivate)
        {
            pInfo->Offer<&IKHkMeca::AccessorIsActivate>();
            return 0;
        }
    }
    return 1;
}

void IKHkMeca::Start()
{
    IKHook::Start();
    m_u32Flags |= c_u32FlagActivated;
}

// Sets the flag directly: EnterActivateState is not called, so a derived class that needs work
// done at a restart must do it in its own override.
void IKHkMeca::Restart()
{
    m_u32Flags |= c_u32FlagActivated;
}

void IKHkMeca::SectorNowValid()
{
    if (CKGrpMeca* pGroup = CKGrpMeca::GetLevelMecaGroup())
    {
        pGroup->AddMecaToList(this);
    }
}

// Must pair with SectorNowValid: the list holds bare pointers, and an entry stays until it is
// removed.
void IKHkMeca::SectorNowInvalid()
{
    if (CKGrpMeca* pGroup = CKGrpMeca::GetLevelMecaGroup())
    {
        pGroup->RemoveMecaToList(this);
    }
}

void IKHkMeca::SetFlashLevel(CSGLeaf* a_pNode, float a_fLevel)
{
    if (!a_pNode)
    {
        return;
    }
    if (a_pNode->IsKindOfClass(CNode::c_uIdent))
    {
        // Only zero or not matters; a NaN level compares unequal and tints.
        LwRGBA const color = a_fLevel == 0.0f ? c_White : c_Flash;
        for (CGeometry* pGeometry = static_cast<CNode*>(a_pNode)->m_pFirstGeometry; pGeometry;
             pGeometry = pGeometry->m_pNext)
        {
            pGeometry->m_Color = color;
            // The bit is cleared for white as well as for red, and nothing here sets it again. The
            // properties are updated only for a geometry that had it.
            if (pGeometry->m_ui32RenderingFlags & c_u32Translucent)
            {
                pGeometry->m_ui32RenderingFlags &= ~c_u32Translucent;
                pGeometry->UpdateProperties();
            }
        }
    }
    // Tested apart from the node check above, so an object that is both has its own geometries and
    // its children tinted.
    if (a_pNode->IsKindOfClass(CSGBranch::c_uIdent))
    {
        for (CSGLeaf* pChild = static_cast<CSGBranch*>(a_pNode)->m_pFirstChild; pChild; pChild = pChild->m_pNext)
        {
            // A virtual call, so an override in a derived class is applied to every child too.
            SetFlashLevel(pChild, a_fLevel);
        }
    }
}

// ---- Zonable ----------------------------------------------------------------------

int IKHkMecaZonable::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // Other types carry no detector; the pointer keeps the value it had.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KReadTypedReference(a_pFile, m_pDetector, CKDetectorBase::c_uIdent) ? 1 : 0;
}

void IKHkMecaZonable::Restart()
{
    IKHkMeca::Restart();
    // With the sector not loaded the reset is left to SectorNowValid, which does it when the
    // sector comes in.
    if (!(m_u32Flags & eLifeSectorNotLoaded))
    {
        ResetDetector();
    }
}

void IKHkMecaZonable::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    ResetDetector();
}

void IKHkMecaZonable::ResetDetector()
{
    if (m_pDetector)
    {
        // Clears bits 1 to 3 and keeps the rest: flags of 0x1F become 0x11.
        m_pDetector->m_u32Flags &= ~c_u32DetectionBits;
    }
}

// Walks the group's whole hook list, not the lockable one, so mechanisms whose sector is not
// loaded count too. Without a group the answer is false.
bool IKHkMecaZonable::IsDectectorUsedByOtherMeca() const
{
    CKGrpMeca const* pGroup = CKGrpMeca::GetLevelMecaGroup();
    if (!pGroup || !m_pDetector)
    {
        return false;
    }
    for (IKHook const* pHook = pGroup->m_pFirstHook; pHook; pHook = pHook->m_pNext)
    {
        // The class check must come before the cast, since the list also holds mechanisms that
        // have no detector member.
        if (pHook != this && pHook->IsKindOfClass(c_uIdent) &&
            static_cast<IKHkMecaZonable const*>(pHook)->m_pDetector == m_pDetector)
        {
            return true;
        }
    }
    return false;
}
