// The blur, screen-tint and distortion effects.
#include "Commun/K/KCommonServiceFx/CKCommonScreenFx.h"

#include <cstring>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/Main/ScreenFx/CColorizedScreenFx.h"
#include "K/KModules/KGL/Main/ScreenFx/CDistortionScreenFx.h"
#include "K/KModules/KGL/Main/ScreenFx/CPostRenderingFx.h"

namespace
{
// The graphics module's one screen object of kind T, or null.
template <class T>
T* ScreenObject()
{
    // Any missing link, from the yellow pages to the instance itself, gives null, and callers take
    // null as having no pass to drive. The kind is tested before the static cast, which checks
    // nothing itself.
    CKCoreManager* pCore = g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
    IKSerializable* pObject = pCore ? pCore->GetUniqueInstance(T::c_uIdent) : nullptr;
    return pObject && pObject->IsKindOfClass(T::c_uIdent) ? static_cast<T*>(pObject) : nullptr;
}

// The blur record's 32-bit value is the intensity the pass reads, a float.
void SetBlurIntensity(CBlurData* a_pSource, float a_fIntensity)
{
    // The bits are copied, not the value: 0.5 must arrive as 0x3F000000, while a plain assignment
    // to an integer would store 0.
    std::memcpy(&a_pSource->m_ui32Value, &a_fIntensity, 4);
}

// A free pooled node of the data's kind, reserved for the data and started.
template <class TNode>
TNode* StartHeldNode(IKFxData* a_pData)
{
    // The data record is passed twice, as the effect to start and as the one who reserves it.
    // ReleaseFx and UnLockFx must therefore be given the same record later.
    CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr;
    IKFx* pFx = pService ? pService->StartReservedEffect(a_pData, a_pData) : nullptr;
    return pFx && pFx->IsKindOfClass(TNode::c_uIdent) ? static_cast<TNode*>(pFx) : nullptr;
}

int ScreenFxRegisterNode(IKNodeFx* a_pFx, ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
        {
            pSaving->RegisterSerializableObject(a_pFx, nullptr);
        }
    }
    // The qualified call runs the base version directly. A virtual call would come back through
    // the node's override into this helper without end.
    return a_pFx->IKNodeFx::RecursiveRegistration(a_eType);
}

// The base registration goes first and its failure ends the pass with 0. The description follows
// in the level pass only, and a record without one still succeeds.
int ScreenFxRegisterData(IKFxData* a_pData, IKSerializable* a_pDescription, ESerializationType a_eType)
{
    if (!a_pData->IKFxData::RecursiveRegistration(a_eType))
    {
        return 0;
    }
    return a_eType != eSerializationLevel || !a_pDescription ? 1 : a_pDescription->RecursiveRegistration(a_eType);
}

void TellHudTintGone()
{
    qCZ4HudBridge::GetHudCallback()->UpdateScreenColorization(CColorizedScreenFx::c_TransparentWhite);
}

// Without a time object the step is zero, so a timed blur stays where it is for that update.
float ScreenFxDelta(IKTime* a_pTime)
{
    return a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
}

// A data record's one description reference after the header, of kind T.
template <class T>
int LoadDescription(IKFxData* a_pData, IKFile* a_pFile, ESerializationType a_eType, T*& a_rpOut)
{
    // The reference exists in level data only; in other passes a_rpOut keeps its value and the
    // base result decides.
    if (!a_pData->IKFxData::Load(a_pFile, a_eType))
    {
        return 0;
    }
    return a_eType != eSerializationLevel || KReadTypedReference(a_pFile, a_rpOut, T::c_uIdent) ? 1 : 0;
}

// Mirror of LoadDescription: header first, then the one reference, and that only in the level
// pass. The two must change together.
int SaveDescription(IKFxData* a_pData, IKFile* a_pFile, ESerializationType a_eType, IKSerializable* a_pDescription)
{
    if (!a_pData->IKFxData::Save(a_pFile, a_eType))
    {
        return 0;
    }
    return a_eType != eSerializationLevel || KWriteReference(a_pFile, a_pDescription) ? 1 : 0;
}
}  // namespace

// ---- Blur data --------------------------------------------------------------------------

unsigned CKBlurFxData::MessageProc(unsigned short a_u16Message, void*)
{
    switch (a_u16Message)
    {
        case eKScreenFxStart:
        {
            CKBlurNodeFx* pNew = StartHeldNode<CKBlurNodeFx>(this);
            // The new node is asked for before the old one is released, so when none can be had
            // the blur already held goes on undisturbed.
            if (!pNew)
            {
                return 0;
            }
            if (CKBlurNodeFx* pOld = m_pHeld)
            {
                m_pHeld = nullptr;
                pOld->ReleaseFx(this);
                // The old node's stop switched the pass off: it showed the
                // same source. The new node takes it back.
                pNew->StartFx();
            }
            // A timed blur gives up its reservation at once and is not kept in m_pHeld; its node
            // ends it by the clock. An untimed one stays held until a stop message or a new start
            // releases it, so eKScreenFxStop acts on untimed blurs only.
            if (IsTimed())
            {
                pNew->UnLockFx(this);
            }
            else
            {
                m_pHeld = pNew;
            }
            return 0;
        }
        case eKScreenFxStop:
            if (CKBlurNodeFx* pOld = m_pHeld)
            {
                m_pHeld = nullptr;
                pOld->ReleaseFx(this);
            }
            return 0;
        case eKScreenFxPassOff:
            if (CPostRenderingFx* pScreen = ScreenObject<CPostRenderingFx>())
            {
                pScreen->SetActive(false);
            }
            return 0;
        default: return 1;
    }
}

int CKBlurFxData::RecursiveRegistration(ESerializationType a_eType)
{
    return ScreenFxRegisterData(this, m_pBlurSource, a_eType);
}

int CKBlurFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    m_Keys.Free();
    m_pHeld = nullptr;
    if (!IKFxData::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint8_t u8Count = 0;
    // The count is one byte and a key is two floats, so 255 keys are the most a file can ask for
    // and the buffer always suffices. Three keys, for example, read 24 bytes.
    float afKeys[2 * 255];
    if (!KReadTypedReference(a_pFile, m_pBlurSource, CBlurData::c_uIdent) || !KFileReadExact(a_pFile, &m_u8Flags, 1) ||
        !KFileReadExact(a_pFile, &u8Count, 1) || !KFileReadExact(a_pFile, &m_fDuration, 4) ||
        (u8Count && !KFileReadExact(a_pFile, afKeys, 8u * u8Count)))
    {
        return 0;
    }
    m_Keys.SetKeys(afKeys, u8Count);
    return 1;
}

int CKBlurFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKFxData::Save(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The count is a byte: more keys than it holds are not written.
    uint8_t const u8Count = m_Keys.m_u32Count > 255 ? 255 : uint8_t(m_Keys.m_u32Count);
    // Same order as Load reads: source, flags, count, duration, keys. The clamped count also sizes
    // the key block, so 300 keys in memory give a count of 255 and 2040 bytes. With no keys the
    // block is left out.
    return KWriteReference(a_pFile, m_pBlurSource) && a_pFile->Write(&m_u8Flags, 1) == 1 &&
                   a_pFile->Write(&u8Count, 1) == 1 && a_pFile->Write(&m_fDuration, 4) == 4 &&
                   (!u8Count || a_pFile->Write(m_Keys.m_pfKeys, 8u * u8Count) == 8u * u8Count)
               ? 1
               : 0;
}

void CKBlurFxData::Destroy()
{
    if (m_pBlurSource)
    {
        m_pBlurSource->Destroy();
    }
    m_Keys.Free();
}

// ---- Screen colour data -----------------------------------------------------------------

unsigned CKScreenColorFxData::MessageProc(unsigned short a_u16Message, void*)
{
    switch (a_u16Message)
    {
        case eKScreenFxStart:
        {
            // A start while the held tint still runs changes nothing; the running node is kept and
            // not restarted.
            if (m_pHeld && !(m_pHeld->m_u8State & IKFx::eStateStopped))
            {
                return 0;
            }
            // Reached only with a held node that has already stopped. It is released before the
            // new start because both show the same description: a stop of the old node afterwards
            // would match the new tint and switch it off.
            if (CKScreenColorNodeFx* pOld = m_pHeld)
            {
                m_pHeld = nullptr;
                pOld->ReleaseFx(this);
            }
            m_pHeld = StartHeldNode<CKScreenColorNodeFx>(this);
            // A fade needs no stop message, so its node is unlocked straight away. Clearing
            // m_pHeld also means that the next start is not turned away by the running check
            // above.
            if (m_pHeld && EndsByItself())
            {
                m_pHeld->UnLockFx(this);
                m_pHeld = nullptr;
            }
            return 0;
        }
        case eKScreenFxStop:
            // The pass is switched off here, not the node. The node finds the pass inactive at its
            // next update and stops itself; its StopFx then skips the HUD call, which is why the
            // HUD is told here.
            if (CColorizedScreenFx* pScreen = ScreenObject<CColorizedScreenFx>())
            {
                pScreen->SetActive(false);
            }
            TellHudTintGone();
            return 0;
        default: return 1;
    }
}

bool CKScreenColorFxData::EndsByItself() const
{
    // The mode sits in the low two bits and the rest are masked away: 0x06 gives mode 2. A record
    // without a description counts as mode 0.
    uint32_t const u32Mode = m_pDescription ? (m_pDescription->m_u8ColorBlendMode & 3u) : 0u;
    return u32Mode == CColorizedScreenFx::eColorFade || u32Mode == CColorizedScreenFx::eColorFadeAndBack;
}

int CKScreenColorFxData::RecursiveRegistration(ESerializationType a_eType)
{
    return ScreenFxRegisterData(this, m_pDescription, a_eType);
}

int CKScreenColorFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    return LoadDescription(this, a_pFile, a_eType, m_pDescription);
}

int CKScreenColorFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return SaveDescription(this, a_pFile, a_eType, m_pDescription);
}

int CKScreenColorFxData::PostLoad(ESerializationType a_eType)
{
    m_pHeld = nullptr;
    return IKFxData::PostLoad(a_eType);
}

// ---- Distortion data --------------------------------------------------------------------

unsigned CKDistortionFxData::MessageProc(unsigned short a_u16Message, void*)
{
    switch (a_u16Message)
    {
        case eKScreenFxStart:
            if (CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr)
            {
                // Started without a reservation and without keeping the node, so this record has
                // nothing to release later.
                pService->StartEffect(this, this);
            }
            return 0;
        case eKScreenFxPassOff:
            if (CDistortionScreenFx* pScreen = ScreenObject<CDistortionScreenFx>())
            {
                pScreen->StopDistortion();
            }
            return 0;
        default: return 1;
    }
}

int CKDistortionFxData::RecursiveRegistration(ESerializationType a_eType)
{
    return ScreenFxRegisterData(this, m_pDescription, a_eType);
}

int CKDistortionFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    return LoadDescription(this, a_pFile, a_eType, m_pDescription);
}

int CKDistortionFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return SaveDescription(this, a_pFile, a_eType, m_pDescription);
}

void CKDistortionFxData::Destroy()
{
    if (m_pDescription)
    {
        m_pDescription->Destroy();
    }
}

// ---- Blur node --------------------------------------------------------------------------

int CKBlurNodeFx::RecursiveRegistration(ESerializationType a_eType)
{
    return ScreenFxRegisterNode(this, a_eType);
}

void CKBlurNodeFx::StartFx()
{
    IKNodeFx::StartFx();
    if (CPostRenderingFx* pScreen = ScreenObject<CPostRenderingFx>())
    {
        pScreen->SetActive(true);
        // The source pointer also marks whose blur the pass is showing: UpdateFx and StopFx
        // compare it with their own before they act.
        pScreen->m_pBlurParameters = m_pData ? m_pData->m_pBlurSource : nullptr;
    }
    // Nodes are pooled and can be started again, so the clock must return to zero or a timed blur
    // would begin partway through.
    m_fElapsed = 0.0f;
}

void CKBlurNodeFx::UpdateFx(IKTime* a_pTime)
{
    if (m_u8State & eStateStopped)
    {
        return;  // held after its end: nothing left to drive
    }
    CPostRenderingFx* pScreen = ScreenObject<CPostRenderingFx>();
    // Another blur may have taken the pass over by putting in its own source. This node then ends,
    // and the same comparison in StopFx keeps it from switching the other blur off.
    if (!m_pData || !pScreen || pScreen->m_pBlurParameters != m_pData->m_pBlurSource)
    {
        StopFx();
        return;
    }
    if (!m_pData->IsTimed())
    {
        return;
    }
    // The step is added before the test. With a duration of 2 and steps of 0.5, intensities are
    // set at 0.5, 1 and 1.5, and the fourth update stops the blur without setting one.
    // GetIntensityCoef takes the elapsed time itself, not a fraction of the duration.
    m_fElapsed += ScreenFxDelta(a_pTime);
    if (m_fElapsed < m_pData->m_fDuration)
    {
        if (m_pData->m_pBlurSource)
        {
            SetBlurIntensity(m_pData->m_pBlurSource, m_pData->GetIntensityCoef(m_fElapsed));
        }
        return;
    }
    StopFx();
}

void CKBlurNodeFx::StopFx()
{
    IKNodeFx::StopFx();
    CPostRenderingFx* pScreen = ScreenObject<CPostRenderingFx>();
    if (pScreen && m_pData && pScreen->m_pBlurParameters == m_pData->m_pBlurSource)
    {
        pScreen->SetActive(false);
    }
    // Done even when the pass belongs to another blur: the node leaves the scene either way.
    Hide();
}

// ---- Screen colour node -----------------------------------------------------------------

int CKScreenColorNodeFx::RecursiveRegistration(ESerializationType a_eType)
{
    return ScreenFxRegisterNode(this, a_eType);
}

void CKScreenColorNodeFx::StartFx()
{
    IKNodeFx::StartFx();
    if (CColorizedScreenFx* pScreen = ScreenObject<CColorizedScreenFx>())
    {
        pScreen->SetActive(true);
        pScreen->SetColorizeParameters(m_pData ? m_pData->m_pDescription : nullptr);
    }
}

void CKScreenColorNodeFx::UpdateFx(IKTime*)
{
    if (m_u8State & eStateStopped)
    {
        return;
    }
    CColorizedScreenFx* pScreen = ScreenObject<CColorizedScreenFx>();
    // The pass going inactive is the node's sign to end, whether a stop message or something else
    // switched it off. Descriptions are not compared here, but in StopFx.
    if (!pScreen || !pScreen->IsActive())
    {
        StopFx();
    }
}

void CKScreenColorNodeFx::StopFx()
{
    IKNodeFx::StopFx();
    CColorizedScreenFx* pScreen = ScreenObject<CColorizedScreenFx>();
    // The tint is taken down only while the pass is active and still shows this node's
    // description, so a node that ends late cannot clear a tint started from another one.
    if (pScreen && m_pData && pScreen->IsActive() && pScreen->m_pParameters == m_pData->m_pDescription)
    {
        pScreen->SetActive(false);
        TellHudTintGone();
    }
    Hide();
}

// ---- Distortion node --------------------------------------------------------------------

int CKDistortionNodeFx::RecursiveRegistration(ESerializationType a_eType)
{
    return ScreenFxRegisterNode(this, a_eType);
}

void CKDistortionNodeFx::StartFx()
{
    IKNodeFx::StartFx();
    if (CDistortionScreenFx* pScreen = ScreenObject<CDistortionScreenFx>())
    {
        pScreen->StartDistortion(m_pData ? m_pData->m_pDescription : nullptr);
    }
}

void CKDistortionNodeFx::UpdateFx(IKTime*)
{
    if (m_u8State & eStateStopped)
    {
        return;
    }
    CDistortionScreenFx* pScreen = ScreenObject<CDistortionScreenFx>();
    // As with the blur, the description in the pass tells whose distortion is running; once it is
    // no longer this node's, the node stops.
    if (!m_pData || !pScreen || pScreen->GetDistortionData() != m_pData->m_pDescription)
    {
        StopFx();
    }
}

void CKDistortionNodeFx::StopFx()
{
    IKNodeFx::StopFx();
    CDistortionScreenFx* pScreen = ScreenObject<CDistortionScreenFx>();
    // Compared again because StopFx can also be reached after another distortion has replaced this
    // one, which must keep running.
    if (pScreen && m_pData && pScreen->GetDistortionData() == m_pData->m_pDescription)
    {
        pScreen->StopDistortion();
    }
    Hide();
}

void CKDistortionNodeFx::SetCenterLeaf(CSGLeaf* a_pLeaf, IKSerializable* a_pOwner)
{
    // Pooled nodes change hands, so a caller holding an old pointer must not move the centre of
    // someone else's effect. Without a reservation in a_pOwner's name the call does nothing.
    if (!IsReservedBy(a_pOwner))
    {
        return;
    }
    m_pCentre = a_pLeaf;
    // The leaf is handed to the pass at once, without waiting for an update; the node keeps its
    // own pointer even when there is no pass.
    if (CDistortionScreenFx* pScreen = ScreenObject<CDistortionScreenFx>())
    {
        pScreen->m_pCentre = a_pLeaf;
    }
}
