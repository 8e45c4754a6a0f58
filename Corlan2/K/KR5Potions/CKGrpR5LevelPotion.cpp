// The level potion group: record, messages, activation and the potion's
// effect sequence on Corlan, timed frame by frame.
#include "Corlan2/K/KR5Potions/CKGrpR5LevelPotion.h"

#include <cmath>

#include "Commun/K/Tools/KTools.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5Potions/CKR5PotionOutlet.h"
#include "Corlan2/K/KR5Enemy/SR5EnemyHitProperties.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KIL/CKVibrationData.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace
{
// T is deduced from the member, so an array such as afRingDelays is read whole in one call. The
// bytes are taken raw, which makes a member's type and size part of the record format. A short
// read gives false.
template <class T>
bool ReadValue(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof a_rValue);
}
// The counterpart of ReadValue: raw bytes at the member's own size. Anything less than a full
// write counts as failure and stops the chain in Save.
template <class T>
bool WriteValue(IKFile* a_pFile, T const& a_Value)
{
    return a_pFile->Write(&a_Value, sizeof a_Value) == sizeof a_Value;
}
}  // namespace

// Sounds, emitters, effects, sky and the hold on Corlan are reached through this outlet. The
// methods below use the pointer without testing it, so it must be set from construction on.
CKGrpR5LevelPotion::CKGrpR5LevelPotion() : m_pOutlet(CKR5PotionOutlet::Services()) {}

CKGrpR5LevelPotion::~CKGrpR5LevelPotion()
{
    RingQuake.Destroy();
    ArcData.Destroy();
    Distortion.Destroy();
}

// The hook and child pointers are dropped without touching what they point to, then the three
// effect records free what they hold.
void CKGrpR5LevelPotion::Destroy()
{
    m_pFirstHook = nullptr;
    m_pFirstChild = nullptr;
    Distortion.Destroy();
    RingQuake.Destroy();
    ArcData.Destroy();
}

// The result is null when there are no yellow pages, when the manager is not a CKR5GameManager, or
// when its slot holds no group of this class. The kind checks come before the casts because both
// pointers are held as base types.
CKGrpR5LevelPotion* CKGrpR5LevelPotion::GetLevelPotionGroup()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    IKSerializable* pGroup = pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent)
                                 ? static_cast<CKR5GameManager*>(pManager)->m_pLevelPotionGroup
                                 : nullptr;
    return pGroup && pGroup->IsKindOfClass(c_uIdent) ? static_cast<CKGrpR5LevelPotion*>(pGroup) : nullptr;
}

// ---- Record ----------------------------------------------------------------------------

int CKGrpR5LevelPotion::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKBaseGroup::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType == eSerializationLevel)
    {
        // The order of this chain is the file format and must stay in step with Save. The first
        // failing read skips the rest and makes Load return 0, leaving the later fields as they
        // were.
        bool const bOk =
            ReadValue(a_pFile, fReuseDelay) && ReadValue(a_pFile, fWarningTime) &&
            EndTrigger.Load(a_pFile, a_eType) && ReadValue(a_pFile, fDuration) &&
            KReadTypedReference(a_pFile, pSparkParticles, CParticlesNodeFx::c_uIdent) &&
            KReadTypedReference(a_pFile, pHaloParticles, CParticlesNodeFx::c_uIdent) &&
            RingQuake.Load(a_pFile, a_eType) && RingFlash.Load(a_pFile, a_eType) &&
            StartFlash.Load(a_pFile, a_eType) && ArcData.Load(a_pFile, a_eType) && ReadValue(a_pFile, fArcTime) &&
            ReadValue(a_pFile, fSparkPeriod) && ReadValue(a_pFile, fShockMaxRadius) &&
            ReadValue(a_pFile, fShockGrowth) && ReadValue(a_pFile, fHaloHoldTime) &&
            ReadValue(a_pFile, fHaloDecayRate) && ReadValue(a_pFile, fHaloAmplitude) &&
            ReadValue(a_pFile, fHaloExtra1) && ReadValue(a_pFile, fHaloBase) && ReadValue(a_pFile, fHaloExtra2) &&
            KReadTypedReference(a_pFile, pRingParticles, CParticlesNodeFx::c_uIdent) &&
            ReadValue(a_pFile, afRingDelays) &&
            KReadTypedReference(a_pFile, apPillarParticles[0], CParticlesNodeFx::c_uIdent) &&
            KReadTypedReference(a_pFile, apPillarParticles[1], CParticlesNodeFx::c_uIdent) &&
            ReadValue(a_pFile, afPillarHeights) &&
            KReadTypedReference(a_pFile, pShockVolume, IKBoundingVolume::c_uIdent) &&
            ReadValue(a_pFile, fShockDelay) &&
            KReadTypedReference(a_pFile, pSounds, CKSoundDictionaryID::c_uIdent) &&
            ReadValue(a_pFile, fCrackleMaxInterval) && ReadValue(a_pFile, ui32Extra) &&
            ReadValue(a_pFile, fKnockBack1) && ReadValue(a_pFile, fKnockBack2) &&
            KReadTypedReference(a_pFile, pCorlanAnims, CAnimationDictionary::c_uIdent) &&
            Distortion.Load(a_pFile, a_eType) && ReadValue(a_pFile, ui8WeatherPreset) &&
            KReadTypedReference(a_pFile, pVibration, KMakeIdent(CKVibrationData::c_uClassType,
                                                                 CKVibrationData::c_uClassID)) &&
            KReadTypedReference(a_pFile, pHdrData, CKHDRFxData::c_uIdent);
        if (!bOk)
        {
            return 0;
        }
    }
    // A freshly loaded group is idle whatever it was doing before, and this holds for the other
    // serialization types too, which read nothing but the base part.
    bActive = false;
    return 1;
}

// The trigger starter writes nothing of itself: its count and references go
// here, as its Load reads them.
bool CKGrpR5LevelPotion::SaveEndTrigger(IKFile* a_pFile) const
{
    // Without an event array the count is written as 0, whatever m_ui32Count says, so the number
    // of references that follow always matches the count.
    uint32_t const u32Count = EndTrigger.m_ppEvents ? EndTrigger.m_ui32Count : 0;
    bool bOk = WriteValue(a_pFile, u32Count);
    for (uint32_t i = 0; bOk && i < u32Count; ++i)
    {
        bOk = KWriteReference(a_pFile, EndTrigger.m_ppEvents[i]);
    }
    return bOk;
}

int CKGrpR5LevelPotion::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKBaseGroup::Save(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Same fields in the same order as in Load. A field added to one must be added at the same
    // place in the other, or everything after it is read from the wrong bytes.
    bool const bOk =
        WriteValue(a_pFile, fReuseDelay) && WriteValue(a_pFile, fWarningTime) && SaveEndTrigger(a_pFile) &&
        WriteValue(a_pFile, fDuration) && KWriteReference(a_pFile, pSparkParticles) &&
        KWriteReference(a_pFile, pHaloParticles) && RingQuake.Save(a_pFile, a_eType) &&
        RingFlash.Save(a_pFile, a_eType) && StartFlash.Save(a_pFile, a_eType) && ArcData.Save(a_pFile, a_eType) &&
        WriteValue(a_pFile, fArcTime) && WriteValue(a_pFile, fSparkPeriod) && WriteValue(a_pFile, fShockMaxRadius) &&
        WriteValue(a_pFile, fShockGrowth) && WriteValue(a_pFile, fHaloHoldTime) &&
        WriteValue(a_pFile, fHaloDecayRate) && WriteValue(a_pFile, fHaloAmplitude) &&
        WriteValue(a_pFile, fHaloExtra1) && WriteValue(a_pFile, fHaloBase) && WriteValue(a_pFile, fHaloExtra2) &&
        KWriteReference(a_pFile, pRingParticles) && WriteValue(a_pFile, afRingDelays) &&
        KWriteReference(a_pFile, apPillarParticles[0]) && KWriteReference(a_pFile, apPillarParticles[1]) &&
        WriteValue(a_pFile, afPillarHeights) && KWriteReference(a_pFile, pShockVolume) &&
        WriteValue(a_pFile, fShockDelay) && KWriteReference(a_pFile, pSounds) &&
        WriteValue(a_pFile, fCrackleMaxInterval) && WriteValue(a_pFile, ui32Extra) &&
        WriteValue(a_pFile, fKnockBack1) && WriteValue(a_pFile, fKnockBack2) &&
        KWriteReference(a_pFile, pCorlanAnims) && Distortion.Save(a_pFile, a_eType) &&
        WriteValue(a_pFile, ui8WeatherPreset) && KWriteReference(a_pFile, pVibration) &&
        KWriteReference(a_pFile, pHdrData);
    return bOk ? 1 : 0;
}

int CKGrpR5LevelPotion::PostLoad(ESerializationType a_eType)
{
    if (!IKBaseGroup::PostLoad(a_eType) || !EndTrigger.PostLoad(a_eType))
    {
        return 0;
    }
    bEndFxPending = false;
    // Clearing the pointer makes the next PotionBegin take a new distortion effect instead of
    // moving one held from before the load.
    pDistortionFx = nullptr;
    return 1;
}

int CKGrpR5LevelPotion::RecursiveRegistration(ESerializationType a_eType)
{
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    int const iResult = IKBaseGroup::RecursiveRegistration(a_eType);
    if (a_eType == eSerializationLevel)
    {
        RecursiveRegisterObject(a_eType, pSounds);
        RecursiveRegisterObject(a_eType, pShockVolume);
        RecursiveRegisterObject(a_eType, pCorlanAnims);
        RecursiveRegisterObject(a_eType, pVibration);
        RecursiveRegisterObject(a_eType, pHdrData);
        EndTrigger.RecursiveRegistration(a_eType);
        Distortion.RecursiveRegistration(a_eType);
    }
    return iResult;
}

// Returns 0 when the request was answered and 1 when it was not, the same convention as
// MessageProc.
int CKGrpR5LevelPotion::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        if (pInfo->m_u32AccessorId == c_u32AccessorIsActive)
        {
            pInfo->Offer<&CKGrpR5LevelPotion::IsPotionActive>();
            return 0;
        }
    }
    return 1;
}

// ---- Messages and lifecycle ----------------------------------------------------------------

unsigned CKGrpR5LevelPotion::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    switch (a_u16Message)
    {
    case c_u16MsgHeroLocked:
        PotionEnd();
        return 0;
    case c_u16MsgPlayerDied:
        if (bActive)
        {
            PotionEnd();
        }
        return 0;
    case c_u16MsgHitProperties:
    {
        // The sender passes a structure to be filled in. Without one there is nothing to answer,
        // so the message is reported as not handled.
        if (!a_pData)
        {
            return 1;
        }
        auto* pHit = static_cast<SR5EnemyHitProperties*>(a_pData);
        pHit->m_u8BreaksShields = 1;
        pHit->m_u8PiercesShields = 1;
        // The hit carries no damage of its own: what it brings is the shield breaking and piercing
        // above and the two knock-back values from the level record.
        pHit->m_u8Damage = 0;
        pHit->m_fKnockBack1 = fKnockBack1;
        pHit->m_fKnockBack2 = fKnockBack2;
        return 0;
    }
    default: return 1;
    }
}

void CKGrpR5LevelPotion::Start()
{
    // A potion can be drunk as soon as the level starts.
    fSincePotion = fReuseDelay;
    bPotionPaused = false;
    m_pOutlet->SwitchEmitter(pHaloParticles, false);
    m_pOutlet->SwitchEmitter(pSparkParticles, false);
}

// A running potion is ended through PotionEnd, so its effects are undone and its end trigger
// fires. The reuse clock is then set to full, so the player does not wait after a restart.
void CKGrpR5LevelPotion::Restart()
{
    if (bActive)
    {
        PotionEnd();
    }
    fSincePotion = fReuseDelay;
}

void CKGrpR5LevelPotion::Stop()
{
    if (bActive)
    {
        PotionEnd();
    }
}

void CKGrpR5LevelPotion::Update(IKTime* a_pTime)
{
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    if (bActive)
    {
        UpdateTribalPotion(fDt);
    }
    else
    {
        // The reuse clock stands still while a potion runs, so the delay counts from its end. With
        // fDuration 10 and fReuseDelay 5, a potion that runs its full time can be followed by
        // another about 15 seconds after it was drunk.
        fSincePotion += fDt;
    }
}

// ---- Activation -------------------------------------------------------------------------

bool CKGrpR5LevelPotion::IsAPotionActivable() const
{
    // ExtActivatePotion itself refuses only a dead player. A caller that wants the reuse delay,
    // the combo and the already running potion respected has to ask here first.
    return !bActive && fSincePotion >= fReuseDelay && !m_pOutlet->CorlanUnderCombo() && !m_pOutlet->PlayerIsDead();
}

bool CKGrpR5LevelPotion::ExtActivatePotion()
{
    if (m_pOutlet->PlayerIsDead())
    {
        return false;
    }
    if (bActive)
    {
        // A fresh potion over a running one: its glow, distortion, hold on
        // Corlan and sky go first.
        m_pOutlet->RemoveGlow(pHdrData, this);
        // This also clears pDistortionFx, so PotionBegin below takes a new effect for the fresh
        // potion.
        ReleaseDistortion();
        if (ui32FxFlags & eFxCorlanHeld)
        {
            ReleaseCorlan();
        }
        // The fade time is 0 here, unlike the c_fPresetOutTime of a normal end, because
        // PotionBegin asks for the same preset again straight away.
        m_pOutlet->StopPreset(ui8WeatherPreset, 0.0f, this);
        // The fresh sequence takes an arc of its own: the running one is
        // handed back rather than left reserved with no owner to free it.
        ReleaseArc();
    }
    bActive = true;
    PotionBegin();
    // The clock restarts from 0 and stays there until bActive drops, since Update advances it in
    // the idle branch.
    fSincePotion = 0.0f;
    return true;
}

void CKGrpR5LevelPotion::ExtStopActivePotion()
{
    if (bActive)
    {
        PotionEnd();
    }
}

void CKGrpR5LevelPotion::ExtStopPotionSound()
{
    for (unsigned i = 0; i < c_uSoundCount; ++i)
    {
        m_pOutlet->StopSound(pSounds, i);
    }
}

void CKGrpR5LevelPotion::ExtLaunchTribalExplosion()
{
    // ui8Ring passes 1 once both rings of a set have gone off, so a set in progress is not
    // restarted halfway. Starting again at ring 0 also brings a new shock sphere, which ring 0
    // sets off.
    if ((ui32FxFlags & eFxRunning) && ui8Ring > 1)
    {
        StartFireRing(0);
    }
}

void CKGrpR5LevelPotion::PotionBegin()
{
    ui32FxFlags |= eFxRunning;
    fPotionTime = 0.0f;
    // Marks that there are effects to undo. EndMagicPotionFx clears it, which is how a paused
    // potion loses its effects once and not on every frame.
    bEndFxPending = true;
    fArcTimer = fArcTime;
    m_pOutlet->StartEffect(&StartFlash, this);
    m_pOutlet->StartGlow(pHdrData, this);
    StartLightningForMagicPotion();
    m_pOutlet->PlaySound(pSounds, eSoundDrink, false, true);
    StartFireHaloPartIncrease();
    // The halo comes on again at the first update; the sparks phase holds
    // until the first fire ring.
    m_pOutlet->SwitchEmitter(pHaloParticles, false);
    m_pOutlet->SwitchEmitter(pSparkParticles, false);
    // A shock left from an earlier run is dropped. With eFxSparks set, the running update takes
    // its sparks branch and leaves UpdateFireRing alone until StartFireRing clears the flag.
    ui32FxFlags = (ui32FxFlags & ~eFxShock) | eFxSparks;
    fShockTimer = 0.0f;
    // An effect still held is moved to Corlan rather than taken a second time. If the outlet has
    // none to give, the pointer stays null and the potion runs without distortion.
    if (pDistortionFx)
    {
        m_pOutlet->CentreDistortionOnCorlan(pDistortionFx, this);
    }
    else if ((pDistortionFx = m_pOutlet->TakeEffect(&Distortion, this)) != nullptr)
    {
        m_pOutlet->CentreDistortionOnCorlan(pDistortionFx, this);
    }
    m_pOutlet->ChangePreset(ui8WeatherPreset, c_fPresetInTime, this);
    // Corlan is not held at the start. StartCorlanAnimation asks for him later, when the halo
    // reaches its peak.
    ui32FxFlags &= ~(eFxCorlanHeld | eFxBit8);
    m_pOutlet->ReInitCombos();
}

void CKGrpR5LevelPotion::DesactivatePotion()
{
    // The flag drops before the trigger fires, so whatever the events start already finds the
    // potion inactive.
    bActive = false;
    m_pOutlet->ActivateTrigger(EndTrigger);
}

// The common way out for time running out, messages, Stop and Restart. It fires the end trigger,
// clears the running flag and undoes the effects. The reuse clock is left alone and starts
// counting at the next idle Update.
void CKGrpR5LevelPotion::PotionEnd()
{
    DesactivatePotion();
    ui32FxFlags &= ~eFxRunning;
    fPotionTime = fDuration;
    bPotionPaused = false;
    EndMagicPotionFx();
    // A group whose sector is not loaded leaves the sounds alone.
    if (!(m_u32Flags & 0x4u))
    {
        ExtStopPotionSound();
    }
}

// ---- The running potion ------------------------------------------------------------------

void CKGrpR5LevelPotion::UpdateTribalPotion(float a_fDt)
{
    // A paused game freezes the potion as it is: no time passes and the effects stay.
    // bPotionPaused differs in that it takes the effects away.
    if (bGamePaused)
    {
        return;
    }
    if ((ui32FxFlags & eFxRunning) && !bPotionPaused)
    {
        fPotionTime += a_fDt;
        // Written as "not within" so that a duration that is no number ends
        // the potion instead of leaving it running for ever.
        if (!(fPotionTime <= fDuration))
        {
            PotionEnd();
            // PotionEnd has just released the effects. Going on would let the running update
            // switch the halo emitter on again.
            return;
        }
        // With fDuration 20 and fWarningTime 3 this holds after 17 seconds, and the sound is then
        // requested on every frame until the end.
        if (fPotionTime > fDuration - fWarningTime)
        {
            m_pOutlet->PlaySound(pSounds, eSoundWarning, false, false);
        }
        UpdateMagicPotionRunningFx(a_fDt);
    }
    else if (bEndFxPending)
    {
        // A paused potion loses its effects; its time resumes on ResumePotion.
        EndMagicPotionFx();
    }
}

// One frame of the sequence. The halo rises, holds and fades, then the two fire rings follow, the
// first setting off the shock sphere, and after them the sparks phase lasts until the potion ends.
// The flags choose the stage, and several parts can run in the same frame.
void CKGrpR5LevelPotion::UpdateMagicPotionRunningFx(float a_fDt)
{
    m_pOutlet->SwitchEmitter(pHaloParticles, true);
    if (!(ui32FxFlags & eFxHaloDone))
    {
        UpdateFireHaloPartIncrease(a_fDt);
    }
    else if (ui32FxFlags & eFxShock)
    {
        UpdateShockSphere(a_fDt);
    }
    if (ui32FxFlags & eFxArc)
    {
        UpdateLightningForMagicPotion(a_fDt);
    }
    PlacePillars();
    // StartFireRing clears eFxSparks, so when the halo finishes in the call above, the first
    // ring's delay already counts down in this same frame.
    if (!(ui32FxFlags & eFxSparks))
    {
        UpdateFireRing(a_fDt);
    }
    else
    {
        // The test is strictly below 0, so a timer at exactly 0 waits one more frame. The halo's
        // end leaves it at -1 and the ring phase does not touch it, so sparks come on the first
        // frame after the rings.
        if (fSparkTimer < 0.0f)
        {
            m_pOutlet->SwitchEmitter(pSparkParticles, true);
            fSparkTimer = fSparkPeriod;
        }
        else
        {
            fSparkTimer -= a_fDt;
        }
        if (fCrackleTimer > 0.0f)
        {
            fCrackleTimer -= a_fDt;
        }
        else
        {
            m_pOutlet->PlaySound(pSounds, eSoundCrackle, false, false);
            // The next wait is a random share of fCrackleMaxInterval, which keeps the crackles
            // irregular.
            fCrackleTimer = KRandUnit(KRandK()) * fCrackleMaxInterval;
        }
    }
    if (ui32FxFlags & eFxCorlanHeld)
    {
        UpdateCorlanAnimation(a_fDt);
    }
}

// ---- Arc --------------------------------------------------------------------------------

void CKGrpR5LevelPotion::StartLightningForMagicPotion()
{
    CVector3 const vHead = m_pOutlet->CorlanHead();
    float const fU = KRandSignedHalf(KRandK());
    float const fW = KRandSignedHalf(KRandK());
    // Towards the sky, not normalised: the plane's crossing scales it.
    CVector3 const vDir(0.5f * fW, 1.0f, 0.5f * fU);
    CVector3 vNormal;
    float fPlane = 0.0f;
    float fT = 0.0f;
    if (m_pOutlet->UpperFrustumPlane(vNormal, fPlane))
    {
        float const fDen = vNormal.x * vDir.x + vNormal.y * vDir.y + vNormal.z * vDir.z;
        // A direction parallel to the plane would divide by 0. Then, as when the outlet gives no
        // plane, fT stays 0 and the arc ends one vDir away from the head.
        if (fDen != 0.0f)
        {
            // Distance along vDir to the plane. For a head at height 2, vDir straight up, normal
            // (0, -1, 0) and fPlane 10, the sum is 8 and fDen is -1, so fT is 8.
            fT = -(vNormal.x * vHead.x + vNormal.y * vHead.y + vNormal.z * vHead.z + fPlane) / fDen;
        }
    }
    // The extra 1 carries the end past the plane, out of the view. In the example above it lands
    // at height 2 + 9 = 11, beyond the plane at 10.
    CVector3 const vSky(vHead.x + vDir.x * (fT + 1.0f), vHead.y + vDir.y * (fT + 1.0f), vHead.z + vDir.z * (fT + 1.0f));
    pArcFx = m_pOutlet->TakeEffect(&ArcData, this);
    if (pArcFx)
    {
        m_pOutlet->SetArc(pArcFx, vHead, vSky, this);
        ui32FxFlags |= eFxArc;
    }
    else
    {
        // No effect was available, so the flag goes off and the potion carries on without an arc.
        ui32FxFlags &= ~eFxArc;
    }
}

// While fArcTimer runs, an arc that has ended is replaced by a new one with a new random
// direction. Once the timer is out, the current arc is left to finish and is not replaced. A
// running arc keeps its start on Corlan's head in both cases.
void CKGrpR5LevelPotion::UpdateLightningForMagicPotion(float a_fDt)
{
    if (!pArcFx)
    {
        ui32FxFlags &= ~eFxArc;
        return;
    }
    bool const bRunning = m_pOutlet->IsEffectRunning(pArcFx);
    if (fArcTimer > 0.0f)
    {
        if (!bRunning)
        {
            // The ended effect is given back before the next one is requested, so the group never
            // holds two arcs and pArcFx does not lose track of one.
            m_pOutlet->UnLockEffect(pArcFx, this);
            pArcFx = nullptr;
            StartLightningForMagicPotion();
        }
        else
        {
            m_pOutlet->MoveArcStart(pArcFx, m_pOutlet->CorlanHead(), this);
        }
        fArcTimer -= a_fDt;
    }
    else if (bRunning)
    {
        m_pOutlet->MoveArcStart(pArcFx, m_pOutlet->CorlanHead(), this);
    }
    else
    {
        m_pOutlet->UnLockEffect(pArcFx, this);
        pArcFx = nullptr;
        ui32FxFlags &= ~eFxArc;
    }
}

// Gives back an arc that may still be running. The null check and the cleared pointer let the
// halo's end, the potion's end and a fresh activation call it in any order without releasing
// twice.
void CKGrpR5LevelPotion::ReleaseArc()
{
    if (pArcFx)
    {
        m_pOutlet->ReleaseEffect(pArcFx, this);
        pArcFx = nullptr;
    }
    ui32FxFlags &= ~eFxArc;
}

void CKGrpR5LevelPotion::ReleaseDistortion()
{
    if (pDistortionFx)
    {
        m_pOutlet->ReleaseEffect(pDistortionFx, this);
        pDistortionFx = nullptr;
    }
}

// ---- Halo, Corlan and pillars ----------------------------------------------------------------

void CKGrpR5LevelPotion::StartFireHaloPartIncrease()
{
    ui32FxFlags = (ui32FxFlags & ~(eFxHaloDone | eFxHaloPhase2)) | eFxHaloPhase1;
    m_pOutlet->SwitchEmitter(pHaloParticles, true);
    m_pOutlet->PlaySound(pSounds, eSoundHalo, false, true);
    fHaloTimer = 0.0f;
}

void CKGrpR5LevelPotion::UpdateFireHaloPartIncrease(float a_fDt)
{
    if (!(ui32FxFlags & eFxHaloPhase2))
    {
        fHaloTimer += a_fDt;
        float const fT = fHaloTimer;
        // The rise approaches fHaloBase + fHaloAmplitude. With base 0.2 and amplitude 1, it gives
        // 0.83 at 0.1 s and 1.06 at 0.2 s, so steps of 0.1 pass the 0.98 threshold on the second.
        // A base of -0.02 or less would keep the curve under the threshold and the sequence would
        // never leave this phase.
        float const fValue = fT > 0.0f ? fHaloBase + (1.0f - std::exp(-10.0f * fT)) * fHaloAmplitude
                                       : fHaloBase - (1.0f - std::exp(10.0f * fT)) * fHaloAmplitude;
        if (fValue > fHaloAmplitude - 0.02f)
        {
            ui32FxFlags |= eFxHaloPhase2;
            StartCorlanAnimation();
            // From here the timer counts down from the hold time instead of up.
            fHaloTimer = fHaloHoldTime;
            ActivateMushroomPillar(true);
        }
        return;
    }
    fHaloTimer -= a_fDt;
    float const fT = fHaloTimer;
    // The value falls as the remaining time shrinks. With amplitude 1, decay rate 2 and base 0.2,
    // it drops under 0.22 when about 0.12 s remain, so the halo ends slightly before the hold time
    // is over. Past 0 the second form continues the curve below zero.
    float const fValue = fT > 0.0f ? fHaloAmplitude * (1.0f - std::exp(-fT * fHaloDecayRate))
                                   : -fHaloAmplitude * (1.0f - std::exp(fT * fHaloDecayRate));
    if (fValue < fHaloBase + 0.02f)
    {
        ui32FxFlags |= eFxHaloDone;
        StartFireRing(0);
        m_pOutlet->Quake(&RingQuake);
        ReleaseArc();
        // Below 0 so that the sparks start at once when their phase returns, while the first
        // crackle waits the full interval.
        fSparkTimer = -1.0f;
        fCrackleTimer = fCrackleMaxInterval;
    }
}

void CKGrpR5LevelPotion::PlacePillars()
{
    CVector3 const vGround = m_pOutlet->CorlanGround();
    for (unsigned i = 0; i < 2; ++i)
    {
        m_pOutlet->PlaceEmitter(apPillarParticles[i], CVector3(vGround.x, vGround.y + afPillarHeights[i], vGround.z));
    }
}

void CKGrpR5LevelPotion::ActivateMushroomPillar(bool a_bOn)
{
    if (a_bOn)
    {
        // Placed before being switched on, so that no particle appears where the pillars last
        // stood.
        PlacePillars();
    }
    for (CParticlesNodeFx* pPillar : apPillarParticles)
    {
        m_pOutlet->SwitchEmitter(pPillar, a_bOn);
        if (!a_bOn)
        {
            // Switching off also removes the particles still alive, so the pillars vanish at once.
            m_pOutlet->KillParticles(pPillar);
        }
    }
}

void CKGrpR5LevelPotion::StartCorlanAnimation()
{
    // eFxCorlanHeld records that this group has hold of Corlan. It is set when the outlet grants
    // him, and the callers of ReleaseCorlan test it, so he is not released without having been
    // taken.
    ui32FxFlags &= ~eFxCorlanHeld;
    // Corlan refusing: the scripted animation is skipped, the halo goes on.
    if (m_pOutlet->TakeCorlan(this, pCorlanAnims))
    {
        ui32FxFlags |= eFxCorlanHeld;
    }
}

void CKGrpR5LevelPotion::UpdateCorlanAnimation(float a_fDt)
{
    if (m_pOutlet->CorlanAnimationEnds(a_fDt))
    {
        ReleaseCorlan();
    }
}

void CKGrpR5LevelPotion::ReleaseCorlan()
{
    ui32FxFlags &= ~eFxCorlanHeld;
    m_pOutlet->ReleaseCorlan();
}

// ---- Fire rings and the shock sphere ------------------------------------------------------

void CKGrpR5LevelPotion::StartFireRing(uint8_t a_u8Ring)
{
    CVector3 const vGround = m_pOutlet->CorlanGround();
    m_pOutlet->PlaceEmitter(pRingParticles, CVector3(vGround.x, vGround.y + c_fRingHeight, vGround.z));
    m_pOutlet->StartEffect(&RingFlash, this);
    ui8Ring = a_u8Ring;
    // Ring numbers from 2 up use the second delay, which keeps the index within the two entries.
    fRingTimer = afRingDelays[a_u8Ring < 2 ? a_u8Ring : 1];
    ui32FxFlags &= ~eFxSparks;
}

void CKGrpR5LevelPotion::UpdateFireRing(float a_fDt)
{
    CVector3 const vGround = m_pOutlet->CorlanGround();
    if (fRingTimer > 0.0f)
    {
        m_pOutlet->PlaceEmitter(pRingParticles, CVector3(vGround.x, vGround.y + c_fRingHeight, vGround.z));
        fRingTimer -= a_fDt;
        return;
    }
    // The pillars stand from the halo's peak until the first ring's delay is over. The later
    // passes through here find them already off.
    ActivateMushroomPillar(false);
    if (ui8Ring > 1)
    {
        ui32FxFlags |= eFxSparks;
        return;
    }
    // The shock sphere belongs to the first ring. UpdateShockSphere was already passed over in
    // this frame, so its own delay begins to count on the next one.
    if (ui8Ring == 0)
    {
        fShockTimer = 0.0f;
        ui32FxFlags |= eFxShock;
        fShockRadius = c_fShockStartRadius;
    }
    m_pOutlet->PlaceEmitter(pRingParticles, CVector3(vGround.x, vGround.y + c_fRingHeight, vGround.z));
    m_pOutlet->SwitchEmitter(pRingParticles, true);
    ++ui8Ring;
    // After the second ring the expired timer stays: the sparks phase
    // begins on the next frame.
    if (ui8Ring < 2)
    {
        fRingTimer = afRingDelays[ui8Ring];
    }
    m_pOutlet->PlaySound(pSounds, eSoundRing, false, true);
}

void CKGrpR5LevelPotion::UpdateShockSphere(float a_fDt)
{
    CVector3 const vGround = m_pOutlet->CorlanGround();
    if (fShockTimer < fShockDelay)
    {
        fShockTimer += a_fDt;
        if (fShockTimer >= fShockDelay)
        {
            // Reached once per shock, on the frame in which the timer crosses fShockDelay. The
            // volume is set to its start radius and position before it is woken, so it does not
            // act with the size and place of the last shock.
            m_pOutlet->Quake(&RingQuake);
            fShockRadius = c_fShockStartRadius;
            m_pOutlet->PlaceShockVolume(pShockVolume, vGround, fShockRadius);
            m_pOutlet->WakeShockVolume(pShockVolume, true);
            m_pOutlet->Vibration(pVibration, true);
        }
        return;
    }
    if (fShockRadius < fShockMaxRadius)
    {
        // The radius can pass the maximum by one step. With a maximum of 10, a growth of 20 per
        // second and steps of 0.1 s, 9 becomes 11, and the next frame puts the volume to sleep.
        // fShockGrowth must be positive for that to happen.
        fShockRadius += fShockGrowth * a_fDt;
        m_pOutlet->PlaceShockVolume(pShockVolume, vGround, fShockRadius);
        return;
    }
    ui32FxFlags &= ~eFxShock;
    m_pOutlet->WakeShockVolume(pShockVolume, false);
    m_pOutlet->PlaySound(pSounds, eSoundShockEnd, true, false);
}

// ---- The end ------------------------------------------------------------------------------

void CKGrpR5LevelPotion::EndMagicPotionFx()
{
    // This runs at the potion's end and also when a running potion is paused, at whatever stage
    // the sequence has reached. The steps therefore do not assume that their effect was started:
    // the release helpers test their pointers and Corlan's flag is checked.
    m_pOutlet->StartEffect(&RingFlash, this);
    m_pOutlet->RemoveGlow(pHdrData, this);
    ReleaseDistortion();
    ReleaseArc();
    ActivateMushroomPillar(false);
    ui32FxFlags &= ~eFxShock;
    // The shock may be cut off while still growing, in which case UpdateShockSphere no longer gets
    // to put the volume to sleep.
    m_pOutlet->WakeShockVolume(pShockVolume, false);
    m_pOutlet->KillParticles(pHaloParticles);
    m_pOutlet->KillParticles(pSparkParticles);
    ui32FxFlags &= ~(eFxHaloPhase1 | eFxHaloDone);
    bEndFxPending = false;
    m_pOutlet->StopPreset(ui8WeatherPreset, c_fPresetOutTime, this);
    if (ui32FxFlags & eFxCorlanHeld)
    {
        ReleaseCorlan();
    }
    m_pOutlet->Vibration(pVibration, false);
}
