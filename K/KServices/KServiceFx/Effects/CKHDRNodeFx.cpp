// The HDR change: its data, the default target and the stack of pushed ones.
#include <cstddef>

#include "K/KBasic/CFreeList.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Main/ScreenFx/CPostRenderingFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"

// Blends the HDR setting of the post-rendering effect between targets. Messages to the data set
// its speed and start, push, stop or remove it. The effect writes to two settings, one for the
// default data and one for the top of a stack of pushed data, each with its own rate, where 0
// means that no transition is running. Each update moves the settings towards their targets, then
// publishes the stack's setting while anything is pushed and the default one otherwise.
K_REGISTER_CLASS(CKHDRFxData, 12, CKHDRFxData::c_uClassID, 1);
K_REGISTER_CLASS(CKHDRNodeFx, 12, CKHDRNodeFx::c_uClassID, 1);

namespace
{
// The shared free list whose slots hold a stack entry (24 bytes).
constexpr int c_iStackEntryList = 5;
static_assert(sizeof(CKHDRNodeFx::SStackEntry) <= 24, "a stack entry fits its free list's slots");

// Searches the service's unique effects by class identifier. Null when there is no service or no
// such effect, and the callers then skip the request.
CKHDRNodeFx* FindHDRFx()
{
    CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr;
    for (unsigned i = 0; pService && i < pService->m_u8UniqueCount; ++i)
    {
        if (CKHDRNodeFx* pFx = KReferenceOfKind<CKHDRNodeFx>(pService->m_ppUniques[i], CKHDRNodeFx::c_uIdent))
        {
            return pFx;
        }
    }
    return nullptr;
}

// Without a source the mode and flag keep their old values, unlike colour and intensity, which
// fall back to white and 0.
void TakeModeAndFlag(CHDRData* a_pSetting, CHDRData const* a_pFrom)
{
    if (a_pFrom)
    {
        a_pSetting->m_ui32HDRMode = a_pFrom->m_ui32HDRMode;
        a_pSetting->m_ui8Enabled = a_pFrom->m_ui8Enabled;
    }
}

// Colour and intensity of a target, opaque white and 0 for none.
void TakeTargetValues(CHDRData* a_pSetting, CHDRData const* a_pTarget)
{
    a_pSetting->m_Color = a_pTarget ? a_pTarget->m_Color : g_opacWhite;
    a_pSetting->m_fHDRLevel = a_pTarget ? a_pTarget->m_fHDRLevel : 0.0f;
}

void TakeWholeSetting(CHDRData* a_pSetting, CHDRData const* a_pFrom)
{
    TakeModeAndFlag(a_pSetting, a_pFrom);
    TakeTargetValues(a_pSetting, a_pFrom);
}
}  // namespace

// ---- CKHDRFxData ------------------------------------------------------------------------

int CKHDRFxData::RecursiveRegistration(ESerializationType a_eType)
{
    return a_eType == eSerializationLevel && m_pTarget ? m_pTarget->RecursiveRegistration(a_eType) : 1;
}

int CKHDRFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return IKFxData::Load(a_pFile, a_eType) == 1 && KReadTypedReference(a_pFile, m_pTarget, CHDRData::c_uIdent) &&
                   KFileReadExact(a_pFile, &m_fSpeed, 4)
               ? 1
               : 0;
}

int CKHDRFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return IKFxData::Save(a_pFile, a_eType) == 1 && KWriteReference(a_pFile, m_pTarget) &&
                   a_pFile->Write(&m_fSpeed, 4) == 4
               ? 1
               : 0;
}

int CKHDRFxData::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        m_fCurrentSpeed = m_fSpeed;
    }
    return 1;
}

void CKHDRFxData::ResetRunState()
{
    // A push option left over from one run would send the next SetFxDataAndOwner to the stack
    // instead of the default.
    m_u8Options &= uint8_t(~c_u8OptionPush);
    m_fCurrentSpeed = m_fSpeed;
}

unsigned CKHDRFxData::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    if (a_u16Message < eFxMsgStart || a_u16Message > eFxMsgRemove)
    {
        return 1;
    }
    // Without a payload the speed stays what it was.
    if (a_pData)
    {
        // The payload must point to a float. It is stored before the request is passed on, because
        // SetFxDataAndOwner and RemoveFxData read the speed from the data.
        m_fCurrentSpeed = *static_cast<float const*>(a_pData);
    }
    CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr;
    switch (a_u16Message)
    {
    case eFxMsgStart:
    case eFxMsgPush:
        // The option bit tells SetFxDataAndOwner whether this is a push, since that method
        // receives only the data and its owner. A plain start has to clear it, or a data object
        // pushed earlier would be pushed again.
        if (a_u16Message == eFxMsgPush)
        {
            m_u8Options |= c_u8OptionPush;
        }
        else
        {
            m_u8Options &= uint8_t(~c_u8OptionPush);
        }
        if (pService)
        {
            pService->StartEffect(this, this);
        }
        return 0;
    case eFxMsgStop:
        if (CKHDRNodeFx* pFx = FindHDRFx())
        {
            pFx->StopFxData(m_fCurrentSpeed);
        }
        return 1;
    default:
        if (CKHDRNodeFx* pFx = FindHDRFx())
        {
            // Data and owner are the same pair that StartEffect was given, because RemoveFxData
            // matches a stack entry on both.
            pFx->RemoveFxData(this, this);
        }
        return 0;
    }
}

// ---- CKHDRNodeFx ------------------------------------------------------------------------

void CKHDRNodeFx::Destroy()
{
    // The entries came from a shared free list and must go back to it; the settings and the data
    // are only references and are just cleared.
    FreeStack();
    m_pStackSetting = nullptr;
    m_pDefaultSetting = nullptr;
    m_pDefaultData = nullptr;
    IKNodeFx::Destroy();
}

int CKHDRNodeFx::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    IKNodeFx::RecursiveRegistration(a_eType);
    if (m_pStackSetting)
    {
        m_pStackSetting->RecursiveRegistration(a_eType);
    }
    if (m_pDefaultSetting)
    {
        m_pDefaultSetting->RecursiveRegistration(a_eType);
    }
    return 1;
}

int CKHDRNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Both settings are written to at every transition: they must be there.
    return IKNodeFx::Load(a_pFile, a_eType) == 1 &&
                   KReadReferenceOfKind(a_pFile, m_pStackSetting, CHDRData::c_uIdent, true) &&
                   KReadReferenceOfKind(a_pFile, m_pDefaultSetting, CHDRData::c_uIdent, true)
               ? 1
               : 0;
}

int CKHDRNodeFx::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return IKNodeFx::Save(a_pFile, a_eType);
}

int CKHDRNodeFx::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        m_pDefaultData = nullptr;
        m_fDefaultRate = 0.0f;
    }
    return 1;
}

unsigned CKHDRNodeFx::GetStackSize() const
{
    unsigned uCount = 0;
    for (SStackEntry const* p = m_pStack; p; p = p->m_pNext)
    {
        ++uCount;
    }
    return uCount;
}

void CKHDRNodeFx::FreeStack()
{
    while (m_pStack)
    {
        SStackEntry* pNext = m_pStack->m_pNext;
        g_aKFreeLists[c_iStackEntryList].Free(m_pStack);
        m_pStack = pNext;
    }
}

void CKHDRNodeFx::SetFxDataAndOwner(IKFxData* a_pData, IKSerializable* a_pOwner)
{
    CKHDRFxData* pData = KReferenceOfKind<CKHDRFxData>(a_pData, CKHDRFxData::c_uIdent);
    if (!pData || !m_pStackSetting || !m_pDefaultSetting)
    {
        return;
    }
    float const fSpeed = pData->m_fCurrentSpeed;
    CHDRData* pSetting = m_pDefaultSetting;
    if (pData->m_u8Options & CKHDRFxData::c_u8OptionPush)
    {
        auto* pEntry = static_cast<SStackEntry*>(g_aKFreeLists[c_iStackEntryList].Allocate());
        if (!pEntry)
        {
            // With no slot left the push is dropped, and the stack, its rate and its setting stay
            // as they were.
            return;
        }
        *pEntry = SStackEntry{m_pStack, pData, a_pOwner};
        m_pStack = pEntry;
        m_fStackRate = fSpeed;
        pSetting = m_pStackSetting;
    }
    else
    {
        m_pDefaultData = pData;
        m_pOwner = a_pOwner;
        m_fDefaultRate = fSpeed;
    }
    // Mode and flag switch at once. Colour and intensity jump only for a speed of 0 or less; with
    // a positive speed UpdateFx moves them there over the next frames.
    TakeModeAndFlag(pSetting, pData->m_pTarget);
    if (fSpeed <= 0.0f)
    {
        TakeTargetValues(pSetting, pData->m_pTarget);
    }
}

void CKHDRNodeFx::StartFx()
{
    IKNodeFx::StartFx();
    if (m_pDefaultSetting)
    {
        m_pDefaultSetting->m_fHDRLevel = 0.0f;
    }
}

// Moves a_pSetting one step towards the target and returns true while it has not arrived. A null
// target stands for white and intensity 0. The smoother is shared by both settings, so its target,
// current colour and rate are loaded again at each call.
bool CKHDRNodeFx::HDRInterpolation(CHDRData* a_pSetting, CHDRData const* a_pTarget, float a_fRate, float a_fDt)
{
    CColor const TargetColor = a_pTarget ? a_pTarget->m_Color : g_opacWhite;
    float const fTarget = a_pTarget ? a_pTarget->m_fHDRLevel : 0.0f;
    m_Smoother.m_Target = TargetColor;
    m_Smoother.SetCurrentColor(a_pSetting->m_Color);
    m_Smoother.m_fRate = a_fRate;
    a_pSetting->m_Color = m_Smoother.Step(a_fRate * a_fDt * 255.0f);
    float const fFrom = a_pSetting->m_fHDRLevel;
    // The step is a share of the remaining gap, so the level slows down as it gets closer. With
    // rate 2 and a delta of 0.1, going from 0 to 1 gives 0.2, then 0.2 + 0.2 * 0.8 = 0.36.
    float fTo = fFrom + a_fRate * a_fDt * (fTarget - fFrom);
    // Not past it; and a step too small to move a float any more has
    // arrived, or the transition would never end.
    if ((fTarget - fFrom) * (fTarget - fTo) <= 0.0f || (fTo == fFrom && a_fRate * a_fDt > 0.0f))
    {
        // The product is 0 or negative once the step reaches or crosses the target. From 0 to 1
        // with rate * delta = 1.5, fTo is 1.5 and 1 * -0.5 is negative, so the level lands on 1.
        fTo = fTarget;
    }
    a_pSetting->m_fHDRLevel = fTo;
    // An exact comparison works for the level because arrival assigns the target itself.
    return a_pSetting->m_Color != TargetColor || fTo != fTarget;
}

void CKHDRNodeFx::UpdateFx(IKTime* a_pTime)
{
    if (!m_pStackSetting || !m_pDefaultSetting)
    {
        return;
    }
    float const fDt = a_pTime->GetDelta(IKTime::eGame);
    if (m_pStack && m_fStackRate != 0.0f)
    {
        CHDRData const* pTarget = m_pStack->m_pData->m_pTarget;
        if (!HDRInterpolation(m_pStackSetting, pTarget, m_fStackRate, fDt))
        {
            // Rate 0 keeps later updates from interpolating a setting that has arrived, until a
            // new push or removal sets a rate.
            m_fStackRate = 0.0f;
            TakeTargetValues(m_pStackSetting, pTarget);
        }
    }
    if (m_fDefaultRate != 0.0f)
    {
        // Without default data the setting heads for white and intensity 0, which is how
        // StopFxData fades the effect out.
        CHDRData const* pTarget = m_pDefaultData ? m_pDefaultData->m_pTarget : nullptr;
        if (!HDRInterpolation(m_pDefaultSetting, pTarget, m_fDefaultRate, fDt))
        {
            m_fDefaultRate = 0.0f;
            TakeTargetValues(m_pDefaultSetting, pTarget);
            // A finished fade-out ends the effect only when nothing is pushed. The return matters:
            // PublishSetting(true) below would switch HDR on again right after StopFx switched it
            // off.
            if (!m_pDefaultData && !m_pStack)
            {
                StopFx();
                return;
            }
        }
    }
    PublishSetting(true);
}

void CKHDRNodeFx::PublishSetting(bool a_bOn)
{
    CKCoreManager* pCore = g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
    auto* pPost = pCore ? KReferenceOfKind<CPostRenderingFx>(pCore->GetUniqueInstance(CPostRenderingFx::c_uIdent),
                                                             CPostRenderingFx::c_uIdent)
                        : nullptr;
    if (!pPost)
    {
        return;
    }
    pPost->m_bHDREnabled = a_bOn;
    // The post effect gets a pointer to this effect's own setting, so later changes show without
    // publishing again, and the pointer has to be cleared when the effect stops.
    pPost->m_pHDRSetting = a_bOn ? (m_pStack ? m_pStackSetting : m_pDefaultSetting) : nullptr;
}

void CKHDRNodeFx::StopFxData(float a_fSpeed)
{
    m_fDefaultRate = a_fSpeed;
    if (m_pStack)
    {
        if (a_fSpeed > 0.0f && m_pDefaultSetting)
        {
            // The default setting becomes the visible one once the stack is freed. It takes over
            // what the stack shows now, so the fade starts from there without a jump.
            TakeWholeSetting(m_pDefaultSetting, m_pStackSetting);
        }
        FreeStack();
    }
    m_pDefaultData = nullptr;
    m_pOwner = nullptr;
}

void CKHDRNodeFx::RemoveFxData(CKHDRFxData* a_pData, IKSerializable* a_pOwner)
{
    // ppAt points at the link that leads to the entry, so the first entry and a later one are
    // unlinked the same way. Removing one below the top changes neither setting nor rate, since it
    // is not the one shown, and a pair that is not on the stack changes nothing.
    SStackEntry** ppAt = &m_pStack;
    while (*ppAt && ((*ppAt)->m_pData != a_pData || (*ppAt)->m_pOwner != a_pOwner))
    {
        ppAt = &(*ppAt)->m_pNext;
    }
    SStackEntry* pEntry = *ppAt;
    if (!pEntry)
    {
        return;
    }
    float const fSpeed = a_pData->m_fCurrentSpeed;
    // An entry was found, so the stack is not empty; with no next entry the head is the one being
    // removed, and the default setting takes over from the stack's.
    if (!m_pStack->m_pNext)
    {
        m_fDefaultRate = fSpeed;
        if (fSpeed > 0.0f && m_pDefaultSetting)
        {
            TakeWholeSetting(m_pDefaultSetting, m_pStackSetting);
        }
        m_pOwner = a_pOwner;
    }
    else if (pEntry == m_pStack)
    {
        // At once, the stack shows the push below the one removed.
        m_fStackRate = fSpeed;
        // With a positive speed UpdateFx does the blending, as the entry below is then the head
        // and supplies the target.
        if (fSpeed <= 0.0f && m_pStackSetting)
        {
            TakeTargetValues(m_pStackSetting, pEntry->m_pNext->m_pData->m_pTarget);
        }
    }
    *ppAt = pEntry->m_pNext;
    g_aKFreeLists[c_iStackEntryList].Free(pEntry);
}

void CKHDRNodeFx::StopFx()
{
    IKNodeFx::StopFx();
    // Unpublished before the stack and rates are cleared, so the post effect no longer refers to a
    // setting of a stopped effect.
    PublishSetting(false);
    Hide();
    FreeStack();
    m_pDefaultData = nullptr;
    m_fDefaultRate = 0.0f;
    m_fStackRate = 0.0f;
}
