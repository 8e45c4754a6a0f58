/*
 * Drives one world action per bloc through a shared life cycle. StartElement joins the scene's
 * current list through BasicStartElement and starts or prepares the action, UpdateElement polls it
 * or counts time, and EndElement follows the links and marks the bloc played. UpdateElement asks
 * BasicUpdateElement first: a false answer means the bloc has just been interrupted, and nothing
 * more may be done to it. Stop only drops the active state, with no link followed. Load reads the
 * base fields first and the kind's own fields only for eSerializationLevel.
 */
#include "K/KServices/KServiceCinematic/CKWorldCinematicBlocs.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKSekens.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServiceCinematic/KCinematicBlocTools.h"
#include "K/KServices/KServiceFx/Effects/IKFx.h"
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"

K_REGISTER_CLASS(CKParticleCinematicBloc, IKCinematicElement::c_uClassType, CKParticleCinematicBloc::c_uClassID, 1);
K_REGISTER_CLASS(CKManageCameraCinematicBloc, IKCinematicElement::c_uClassType,
                 CKManageCameraCinematicBloc::c_uClassID, 1);
K_REGISTER_CLASS(CKLightningCinematicBloc, IKCinematicElement::c_uClassType, CKLightningCinematicBloc::c_uClassID,
                 1);
K_REGISTER_CLASS(CKSekensorCinematicBloc, IKCinematicElement::c_uClassType, CKSekensorCinematicBloc::c_uClassID, 1);
K_REGISTER_CLASS(CKPlaySoundCinematicBloc, IKCinematicElement::c_uClassType, CKPlaySoundCinematicBloc::c_uClassID,
                 1);

namespace
{
bool WorldRead(IKFile* a_pFile, void* a_p, unsigned a_uSize)
{
    return KFileReadExact(a_pFile, a_p, a_uSize);
}
CKSrvSekensor* WorldSekensor()
{
    // Without the service table there is no sequence service either, so the result can be null and
    // each caller tests it.
    return g_pYellowPages ? g_pYellowPages->GetServiceSekensor() : nullptr;
}
bool WorldWrite(IKFile* a_pFile, void const* a_p, unsigned a_uSize)
{
    // Write returns the number of bytes taken, so a short write counts as a failure.
    return a_pFile->Write(a_p, a_uSize) == a_uSize;
}
}  // namespace

// ---- Particles ------------------------------------------------------------------------

void CKParticleCinematicBloc::Destroy()
{
    // Only the array belongs to the bloc; the emitters it points to are not deleted. Pointer and
    // count are cleared together, so a second call, as from Load and later the destructor, finds
    // nothing to do.
    delete[] m_ppEmitters;
    m_ppEmitters = nullptr;
    m_u32EmitterCount = 0;
}

// The bloc and its actor are registered first, then the call is passed on to each emitter that is
// set.
int CKParticleCinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    kbloc::RegisterBloc(this, a_eType);
    BasicRecursiveRegistration(a_eType);
    for (uint32_t i = 0; i < m_u32EmitterCount; ++i)
    {
        if (m_ppEmitters[i])
        {
            m_ppEmitters[i]->RecursiveRegistration(a_eType);
        }
    }
    return 1;
}

// BasicSaveCinematicElement returns 1 without writing anything for other types, so the type has to
// be tested again before this kind's own fields go out. They are written as count, references,
// duration, the order in which Load reads them.
int CKParticleCinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (BasicSaveCinematicElement(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    bool bOk = WorldWrite(a_pFile, &m_u32EmitterCount, 4);
    for (uint32_t i = 0; bOk && i < m_u32EmitterCount; ++i)
    {
        bOk = KWriteReference(a_pFile, m_ppEmitters[i]);
    }
    return bOk && WorldWrite(a_pFile, &m_fDuration, 4) ? 1 : 0;
}

int CKParticleCinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    // Reset ahead of the returns below, so no start time from before the load survives, whatever
    // the type or the result.
    m_fStartTime = -1.0f;
    if (iResult != 1 || a_eType != eSerializationLevel)
    {
        return iResult;
    }
    // Loading into a bloc that already has emitters would leak the old array without this.
    Destroy();
    // The count stays local until it has passed the check. It is widened to 64 bits before the
    // product: 0x40000000 times 4 would wrap to 0 in 32 bits and let a huge count through.
    uint32_t u32Count = 0;
    // Every reference takes at least four bytes: a count beyond what is left is no count.
    if (!WorldRead(a_pFile, &u32Count, 4) ||
        uint64_t(u32Count) * 4 > static_cast<uint64_t>(KFileBytesLeft(a_pFile)))
    {
        return 0;
    }
    if (u32Count > 0)
    {
        // The empty parentheses set each entry to null, so the array holds no stray pointers while
        // the references are read one by one.
        m_ppEmitters = new CParticlesNodeFx*[u32Count]();
        m_u32EmitterCount = u32Count;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (!KReadTypedReference(a_pFile, m_ppEmitters[i], CParticlesNodeFx::c_uIdent))
        {
            // One bad reference drops the whole array, so the bloc is never left with a half-read
            // list.
            Destroy();
            return 0;
        }
    }
    return WorldRead(a_pFile, &m_fDuration, 4) ? 1 : 0;
}

int CKParticleCinematicBloc::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        // Load only stores the references; this is where the emitters themselves are first
        // touched. The flag is or-ed in, which keeps their other flags.
        for (uint32_t i = 0; i < m_u32EmitterCount; ++i)
        {
            if (m_ppEmitters[i])
            {
                m_ppEmitters[i]->m_ui32Flags |= CParticlesNodeFx::eFlagKeepSphere;
            }
        }
    }
    return IKCinematicBloc::PostLoad(a_eType);
}

void CKParticleCinematicBloc::SwitchEmitters(bool a_bOn) const
{
    for (uint32_t i = 0; i < m_u32EmitterCount; ++i)
    {
        if (m_ppEmitters[i])
        {
            m_ppEmitters[i]->ActivateEmitter(a_bOn);
        }
    }
}

// Without emitters the bloc ends at once. A burst sets the impulse flag, switches the emitters on
// and also ends at once, whatever the other two flags say. Otherwise the bloc stays active, unless
// c_u32LeaveRunning ends it here. EndElement does not switch emitters off, which is what lets them
// outlive the bloc.
void CKParticleCinematicBloc::StartElement()
{
    BasicStartElement();
    m_fStartTime = -1.0f;
    if (m_u32EmitterCount == 0)
    {
        EndElement();
        return;
    }
    if (m_u32Flags & c_u32Burst)
    {
        for (uint32_t i = 0; i < m_u32EmitterCount; ++i)
        {
            if (m_ppEmitters[i])
            {
                m_ppEmitters[i]->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
                m_ppEmitters[i]->ActivateEmitter(true);
            }
        }
        EndElement();
        return;
    }
    SwitchEmitters(true);
    if (m_u32Flags & c_u32LeaveRunning)
    {
        EndElement();
    }
}

void CKParticleCinematicBloc::UpdateElement(IKTime* a_pTime)
{
    if (!BasicUpdateElement())
    {
        return;
    }
    float const fNow = kbloc::GameTime(a_pTime);
    // -1 means the clock has not started. StartElement is given no time, so the duration runs from
    // the first update instead.
    if (m_fStartTime == -1.0f)
    {
        m_fStartTime = fNow;
    }
    // A duration that is no number ends the bloc at once rather than never.
    if ((m_u32Flags & c_u32Timed) && !(fNow <= m_fStartTime + m_fDuration))
    {
        // With a start at 10.0 and a duration of 2.0 the bloc still runs at 12.0 and is
        // interrupted at the first update after that. The interrupt is used because EndElement
        // alone would leave the emitters on.
        InterruptElement();
    }
}

// BasicEndElement follows the links and clears eActive while the emitters are still as they were.
// The second BasicEndElement, inside EndElement, then returns early, so the links run once;
// EndElement is still needed to reset the start time.
void CKParticleCinematicBloc::InterruptElement()
{
    BasicEndElement();
    if (!(m_u32Flags & c_u32LeaveRunning))
    {
        SwitchEmitters(false);
    }
    EndElement();
}

void CKParticleCinematicBloc::EndElement()
{
    BasicEndElement();
    m_fStartTime = -1.0f;
}

// Takes the bloc out of play without following its links or marking it played. Emitters that are
// meant to keep running are left as they are.
void CKParticleCinematicBloc::Stop()
{
    m_u32Flags &= ~uint32_t(eActive);
    if (!(m_u32Flags & c_u32LeaveRunning))
    {
        SwitchEmitters(false);
    }
    m_fStartTime = -1.0f;
}

// ---- Lightning ------------------------------------------------------------------------

int CKLightningCinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    return BasicRecursiveRegistration(a_eType);
}

int CKLightningCinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (BasicSaveCinematicElement(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The chain stops at the first failure, so nothing is written after a field that failed. Load
    // reads the same four parts in the same order.
    bool const bOk = WorldWrite(a_pFile, m_au8Start, 4) && WorldWrite(a_pFile, m_au8End, 4) &&
                     m_Data.Save(a_pFile, a_eType) == 1 && WorldWrite(a_pFile, &m_fDuration, 4);
    return bOk ? 1 : 0;
}

int CKLightningCinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    if (iResult == 1 && a_eType == eSerializationLevel)
    {
        bool const bOk = WorldRead(a_pFile, m_au8Start, 4) && WorldRead(a_pFile, m_au8End, 4) &&
                         m_Data.Load(a_pFile, a_eType) == 1 && WorldRead(a_pFile, &m_fDuration, 4);
        iResult = bOk ? 1 : 0;
    }
    // A running effect is not part of the file, so the pointer is cleared after each load,
    // whatever its type or result.
    m_pRunning = nullptr;
    return iResult;
}

bool CKLightningCinematicBloc::StartEffect()
{
    // The cast gives null for a missing service as well as for one of another class, so both end
    // as a failed start, just like a pool with nothing free. The bloc passes itself along, and
    // ReleaseRunning hands the same pointer back.
    auto* pFx = g_pYellowPages ? dynamic_cast<CKSrvFx*>(g_pYellowPages->GetServiceFx()) : nullptr;
    m_pRunning = pFx ? pFx->StartReservedEffect(&m_Data, this) : nullptr;
    return m_pRunning != nullptr;
}

// Given back to the pool whether it still runs or stopped by itself: a
// stopped instance kept locked would be lost to the pool for good.
void CKLightningCinematicBloc::ReleaseRunning()
{
    // May be called with nothing running. Clearing the pointer afterwards keeps an instance from
    // being given back twice.
    if (m_pRunning)
    {
        m_pRunning->ReleaseFx(this);
    }
    m_pRunning = nullptr;
}

void CKLightningCinematicBloc::StartElement()
{
    BasicStartElement();
    // Beacon fills in a heading as well as a position; the lightning uses only the positions.
    float fHeading = 0.0f;
    // A beacon that names nothing leaves no ends to the lightning: the bloc ends.
    if (!kbloc::Beacon(m_au8Start, m_Data.m_vStart, fHeading) || !kbloc::Beacon(m_au8End, m_Data.m_vEnd, fHeading))
    {
        m_pRunning = nullptr;
        EndElement();
        return;
    }
    m_fRemaining = m_fDuration;
    // Sets bits 0 and 1, clears bit 2 and keeps the upper five: 0xF4 becomes 0xF0 and then 0xF3.
    // The flags must be ready before StartEffect hands m_Data over.
    m_Data.m_u8Flags = uint8_t((m_Data.m_u8Flags & ~0x7u) | 0x3u);
    if (!StartEffect())
    {
        EndElement();
    }
}

void CKLightningCinematicBloc::UpdateElement(IKTime* a_pTime)
{
    if (!BasicUpdateElement())
    {
        return;
    }
    // This is false when there is no running effect, so the tests below check for null on their
    // own.
    bool const bStopped = m_pRunning && (m_pRunning->m_u8State & IKFx::eStateStopped);
    // Without c_u32Repeat the duration plays no part: the bloc lasts for one run of the effect.
    if (!(m_u32Flags & c_u32Repeat))
    {
        if (!m_pRunning || bStopped)
        {
            ReleaseRunning();
            EndElement();
        }
        return;
    }
    // A remaining time that is no number counts as run out.
    if (m_fRemaining > 0.0f)
    {
        // With 1.0 left and steps of 0.5, two updates bring the time to 0.5 and 0.0, and the third
        // finds nothing left and ends the bloc. Until then an effect that stopped is given back
        // and started again with the same m_Data, so its ends stay where StartElement found them.
        m_fRemaining -= kbloc::Delta(a_pTime);
        if (!m_pRunning || bStopped)
        {
            ReleaseRunning();
            if (!StartEffect())
            {
                EndElement();
            }
        }
        return;
    }
    ReleaseRunning();
    EndElement();
}

// The links are followed while the effect is still held. EndElement then finds the bloc inactive
// and does not follow them again.
void CKLightningCinematicBloc::InterruptElement()
{
    BasicEndElement();
    ReleaseRunning();
    EndElement();
}

void CKLightningCinematicBloc::EndElement()
{
    BasicEndElement();
}

void CKLightningCinematicBloc::Stop()
{
    m_u32Flags &= ~uint32_t(eActive);
}

// ---- Sound ----------------------------------------------------------------------------

int CKPlaySoundCinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    kbloc::RegisterBloc(this, a_eType, true);
    return BasicRecursiveRegistration(a_eType);
}

int CKPlaySoundCinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (BasicSaveCinematicElement(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // Types other than the level one succeed here with nothing more to write.
    return a_eType != eSerializationLevel || (WorldWrite(a_pFile, &m_u32Sound, 4) &&
                                              WorldWrite(a_pFile, &m_fVolume, 4) && WorldWrite(a_pFile, &m_fPitch, 4))
               ? 1
               : 0;
}

int CKPlaySoundCinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    if (iResult == 1 && a_eType == eSerializationLevel)
    {
        bool const bOk = WorldRead(a_pFile, &m_u32Sound, 4) && WorldRead(a_pFile, &m_fVolume, 4) &&
                         WorldRead(a_pFile, &m_fPitch, 4);
        iResult = bOk ? 1 : 0;
    }
    return iResult;
}

// Looked up again on each call instead of being kept, so the bloc holds no pointer to a sound. The
// index counts within the dictionary of the bloc's own scene.
CKSound* CKPlaySoundCinematicBloc::Sound() const
{
    auto* pDictionary = m_pScene ? dynamic_cast<CKSoundDictionaryID*>(m_pScene->m_pSoundDictionary) : nullptr;
    return pDictionary && m_u32Sound != 0xFFFFFFFF ? pDictionary->GetKSound(m_u32Sound) : nullptr;
}

void CKPlaySoundCinematicBloc::StartElement()
{
    BasicStartElement();
    CKSound* pSound = Sound();
    // The bloc stays active without a sound; unless c_u32Loop is set, the next UpdateElement ends
    // it.
    if (!pSound)
    {
        return;
    }
    if (CAnimatedNode* pNode = kbloc::ActorNode(m_pActor))
    {
        pSound->AttachToObject(pNode);
    }
    // The sound belongs to the dictionary, not to the bloc, so volume, pitch and looping are set
    // anew at each start, before Play.
    pSound->SetVolume(m_fVolume);
    pSound->SetPitch(m_fPitch);
    pSound->SetLoop((m_u32Flags & c_u32Loop) != 0);
    pSound->Play(0.0f);
}

void CKPlaySoundCinematicBloc::UpdateElement(IKTime*)
{
    // A looping sound has no end to wait for: the bloc then stays active until it is interrupted
    // or stopped.
    if (!BasicUpdateElement() || (m_u32Flags & c_u32Loop))
    {
        return;
    }
    // No sound to wait for (none given, or one the dictionary lacks) counts as played.
    CKSound* pSound = Sound();
    if (!pSound || pSound->IsActive())
    {
        EndElement();
    }
}

void CKPlaySoundCinematicBloc::InterruptElement()
{
    BasicEndElement();
    // The interrupt is what silences the sound; EndElement leaves it alone.
    if (CKSound* pSound = Sound())
    {
        pSound->Stop();
    }
    EndElement();
}

void CKPlaySoundCinematicBloc::EndElement()
{
    BasicEndElement();
}

void CKPlaySoundCinematicBloc::Stop()
{
    m_u32Flags &= ~uint32_t(eActive);
}

// ---- Camera ---------------------------------------------------------------------------

int CKManageCameraCinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    kbloc::RegisterBloc(this, a_eType);
    BasicRecursiveRegistration(a_eType);
    if (m_pCamera)
    {
        m_pCamera->RecursiveRegistration(a_eType);
    }
    if (m_pTarget)
    {
        m_pTarget->RecursiveRegistration(a_eType);
    }
    return 1;
}

int CKManageCameraCinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return BasicSaveCinematicElement(a_pFile, a_eType);
}

int CKManageCameraCinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    if (iResult == 1 && a_eType == eSerializationLevel)
    {
        // The order of these reads is the file layout: camera, transition duration, a one-byte
        // transition kind, target, bloc duration.
        bool const bOk = KReadTypedReference(a_pFile, m_pCamera, IKCamera::c_uIdent) &&
                         WorldRead(a_pFile, &m_fTransitionDuration, 4) && WorldRead(a_pFile, &m_u8TransitionKind, 1) &&
                         KReadTypedReference(a_pFile, m_pTarget, CSGLeaf::c_uIdent) &&
                         WorldRead(a_pFile, &m_fDuration, 4);
        iResult = bOk ? 1 : 0;
    }
    return iResult;
}

// The camera is not touched yet. Clearing m_bSetUp leaves that to the first UpdateElement, so a
// restarted bloc sets its camera up again.
void CKManageCameraCinematicBloc::StartElement()
{
    BasicStartElement();
    m_bSetUp = false;
    m_fRemaining = m_fDuration;
}

void CKManageCameraCinematicBloc::UpdateElement(IKTime* a_pTime)
{
    if (!BasicUpdateElement())
    {
        return;
    }
    if (!m_bSetUp)
    {
        CKSrvCamera* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
        if (m_pCamera && pService)
        {
            m_pCamera->ResetCameraData();
            // A camera that is already active only has its data reset: nothing is made pending and
            // no transition is prepared.
            if (pService->m_pActiveCamera != m_pCamera)
            {
                pService->m_pPendingCamera = m_pCamera;
                // With this flag up, the service keeps the transition values it already holds and
                // the bloc's own are ignored.
                if (!(pService->m_u32Flags & CKSrvCamera::eFlagKeepTransition))
                {
                    pService->m_fNextTransitionDuration = m_fTransitionDuration;
                    pService->m_u8NextTransitionKind = m_u8TransitionKind;
                }
            }
            // The actor's leaf goes before m_pTarget, which serves only when there is no actor, no
            // hook or no leaf. With neither, the service keeps its present target.
            IKHook* pHook = m_pActor ? m_pActor->m_pHook : nullptr;
            CSGLeaf* pLeaf = pHook ? pHook->GetSceneLeaf() : nullptr;
            if (!pLeaf)
            {
                pLeaf = m_pTarget;
            }
            if (pLeaf)
            {
                pService->SetTarget(pLeaf, 0.0f, false);
            }
        }
        // Set even when the camera or the service is missing, so the set-up is tried once per
        // start. The return keeps this update out of the time count.
        m_bSetUp = true;
        return;
    }
    if (m_u32Flags & c_u32Timed)
    {
        // A remaining time that is no number counts as run out.
        if (!(m_fRemaining >= 0.0f))
        {
            EndElement();
        }
        else
        {
            // The test comes before the subtraction and lets zero through. With 1.0 and steps of
            // 0.5, the updates after the set-up give 0.5, 0.0 and -0.5, and the fourth ends the
            // bloc.
            m_fRemaining -= kbloc::Delta(a_pTime);
        }
    }
}

void CKManageCameraCinematicBloc::InterruptElement()
{
    BasicEndElement();
    EndElement();
}

void CKManageCameraCinematicBloc::EndElement()
{
    BasicEndElement();
}

void CKManageCameraCinematicBloc::Stop()
{
    // No link is followed and ePlayed is not set; the camera's data is reset all the same.
    m_u32Flags &= ~uint32_t(eActive);
    if (m_pCamera)
    {
        m_pCamera->ResetCameraData();
    }
}

// ---- Sequence -------------------------------------------------------------------------

int CKSekensorCinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    kbloc::RegisterBloc(this, a_eType);
    return BasicRecursiveRegistration(a_eType);
}

int CKSekensorCinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return BasicSaveCinematicElement(a_pFile, a_eType);
}

int CKSekensorCinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    if (iResult == 1 && a_eType == eSerializationLevel)
    {
        iResult = WorldRead(a_pFile, &m_u32Sekens, 4) ? 1 : 0;
    }
    return iResult;
}

void CKSekensorCinematicBloc::StartElement()
{
    BasicStartElement();
    // The streams are lowered even when no sequence is given or the service is missing.
    if (m_pScene)
    {
        m_pScene->StartLowStreamVolumeMode();
    }
    CKSrvSekensor* pService = WorldSekensor();
    if (m_u32Sekens != 0xFFFFFFFF && pService)
    {
        pService->BeginSekens(m_u32Sekens);
    }
}

// The sequence waited for here is m_u32Sekens. The one BasicUpdateElement looks at is
// m_i32SekensIndex, a separate tie whose block interrupts the bloc.
void CKSekensorCinematicBloc::UpdateElement(IKTime*)
{
    if (!BasicUpdateElement() || m_u32Sekens == 0xFFFFFFFF)
    {
        return;
    }
    // A sequence the service does not have (or no service) counts as finished.
    CKSrvSekensor* pService = WorldSekensor();
    CKSekens const* pSekens = pService ? pService->GetSekens(int32_t(m_u32Sekens)) : nullptr;
    if (!pSekens || pSekens->IsEnded())
    {
        EndElement();
    }
}

void CKSekensorCinematicBloc::EndElement()
{
    // Lowering stops before BasicEndElement follows the links, so a linked bloc of this kind that
    // starts it again is not undone by this one.
    if (m_pScene)
    {
        m_pScene->StopLowStreamVolumeMode();
    }
    BasicEndElement();
}

void CKSekensorCinematicBloc::InterruptElement()
{
    BasicEndElement();
    if (m_u32Sekens == 0xFFFFFFFF)
    {
        return;
    }
    if (CKSrvSekensor* pService = WorldSekensor())
    {
        pService->EndSekens();
    }
    EndElement();
}

void CKSekensorCinematicBloc::Stop()
{
    // With eActive cleared first, the sequence and the lowered streams are ended directly: no link
    // is followed and the bloc is not marked played.
    m_u32Flags &= ~uint32_t(eActive);
    if (m_u32Sekens != 0xFFFFFFFF)
    {
        if (CKSrvSekensor* pService = WorldSekensor())
        {
            pService->EndSekens();
        }
    }
    if (m_pScene)
    {
        m_pScene->StopLowStreamVolumeMode();
    }
}
