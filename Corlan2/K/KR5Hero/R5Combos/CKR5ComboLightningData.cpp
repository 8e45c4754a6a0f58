// The Lightning's data object: its record, the transformation's spiral and
// arc, and the power ball's start, frame (ladder, strikes, arcs, bolt) and
// stop as Grummet's states drive them.
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboLightningData.h"

#include <cmath>
#include <new>

#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KEnemy/KEnemyHitProperties.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Commun/K/Tools/KTools.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/SR5EnemyHitProperties.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboOutlet.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/KSceneRoot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KIL/CKVibrationData.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace
{
template <class T>
bool BoltRead(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof a_rValue);
}

template <class T>
bool BoltReadRef(IKFile* a_pFile, T*& a_rp, unsigned a_uIdent)
{
    return KReadReferenceOfKind(a_pFile, a_rp, a_uIdent, false);
}


// The bolt code works on the first trail of the node. A missing node, an empty trail table or a
// zero count gives null, and callers then leave the bolt alone.
STrailNodeData* BoltData(CTrailNodeFx* a_pTrail)
{
    return a_pTrail && a_pTrail->m_ppTrails && a_pTrail->m_ui32TrailCount ? a_pTrail->m_ppTrails[0] : nullptr;
}

// The squad is held as a plain IKSerializable, so its class is checked before the downcast. An
// enemy with no squad, or with another kind of object there, gives null.
CKGrpSquad* BoltSquadOf(IKHkEnemy const* a_pEnemy)
{
    IKSerializable* pSquad = a_pEnemy->m_pSquad;
    return pSquad && pSquad->IsKindOfClass(CKGrpSquad::c_uIdent) ? static_cast<CKGrpSquad*>(pSquad) : nullptr;
}
}  // namespace

CKR5ComboLightningData::CKR5ComboLightningData() : m_pOutlet(CKR5ComboOutlet::Services()) {}

CKR5ComboLightningData::~CKR5ComboLightningData()
{
    Destroy();
    ShockWaveData.Destroy();
}

// Runs both at destruction and at the start of a level load, so the two table pointers are nulled
// after deletion and a second pass deletes nothing twice. ui8ArcCount keeps its value, so a loop
// over the arcs must test aArcs as well as the count.
void CKR5ComboLightningData::Destroy()
{
    ArcData.Destroy();
    FlashData.Destroy();
    PowerBallData.Destroy();
    ShockWaveData.Destroy();
    delete[] Ladder.pfWindows;
    Ladder.pfWindows = nullptr;
    Ladder.u32WindowCount = 0;
    delete[] aArcs;
    aArcs = nullptr;
}

unsigned CKR5ComboLightningData::MessageProc(unsigned short a_u16Id, void* a_pData)
{
    if (a_u16Id != c_u16MsgHitQuery)
    {
        return 1;
    }
    if (a_pData)
    {
        // The message id alone decides the type of a_pData: a sender of 0x0403 must pass an
        // SHitProperties or null. Null still gets the answer 0, with nothing written.
        static_cast<SHitProperties*>(a_pData)->m_u8Damage = c_u8StrikeDamage;
    }
    return 0;
}

// ---- Record ----

int CKR5ComboLightningData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = 1;
    if (a_eType == eSerializationLevel)
    {
        Destroy();
        bool bOk = true;
        // Once bOk is false, the short-circuit keeps later reads from touching the file. The order
        // of the reads is the record's layout, so moving or inserting one shifts every field after
        // it.
        for (CParticlesNodeFx*& pEmitter : apSpiralParticles)
        {
            bOk = bOk && BoltReadRef(a_pFile, pEmitter, CParticlesNodeFx::c_uIdent);
        }
        bOk = bOk && BoltReadRef(a_pFile, pHitParticles, CParticlesNodeFx::c_uIdent) &&
              BoltReadRef(a_pFile, pBoltTrail, CTrailNodeFx::c_uIdent) &&
              BoltReadRef(a_pFile, pBallParticles, CParticlesNodeFx::c_uIdent) &&
              BoltRead(a_pFile, Ladder.ui32Levels) && ArcData.Load(a_pFile, a_eType) == 1 &&
              FlashData.Load(a_pFile, a_eType) == 1 && PowerBallData.Load(a_pFile, a_eType) == 1 &&
              ShockWaveData.Load(a_pFile, a_eType) == 1 && BoltRead(a_pFile, ui8ArcCount) &&
              BoltRead(a_pFile, fHeightOffset) && BoltRead(a_pFile, fArcLength) && BoltRead(a_pFile, fSpiralSpeed) &&
              BoltRead(a_pFile, fSpiralRadius) && BoltRead(a_pFile, fSpiralRadiusSpeed) &&
              BoltRead(a_pFile, afSpiralHeights) && BoltRead(a_pFile, fTrailLength) &&
              BoltRead(a_pFile, fTrailFollowSpeed) && BoltRead(a_pFile, fTrailSpin) && BoltRead(a_pFile, fTrailJitter) &&
              BoltRead(a_pFile, fTrailStartHeight) && BoltRead(a_pFile, fTrailRadius) &&
              BoltRead(a_pFile, fFlashLead) && BoltRead(a_pFile, fFlashPeriod) && BoltRead(a_pFile, fDuration) &&
              BoltRead(a_pFile, Ladder.ui8PunchesPerLevel);
        uint32_t u32Windows = 0;
        // The product is taken in 64 bits because a 32-bit one could wrap: 0x40000001 windows
        // times 4 would come out as 4 bytes and pass the test. A count of 3 needs 12 bytes left.
        bOk = bOk && BoltRead(a_pFile, u32Windows) && KFileHasBytesLeft(a_pFile, uint64_t(u32Windows) * 4u);
        if (bOk && u32Windows)
        {
            Ladder.pfWindows = new (std::nothrow) float[u32Windows];
            // The count follows the allocation, so a failed one leaves a null table with zero
            // windows and not a count over nothing. The load then fails through bOk.
            Ladder.u32WindowCount = Ladder.pfWindows ? u32Windows : 0;
            bOk = Ladder.pfWindows && KFileReadExact(a_pFile, Ladder.pfWindows, u32Windows * 4u);
        }
        bOk = bOk && BoltRead(a_pFile, Effects.ui8WeatherPreset) && BoltRead(a_pFile, fBallScaleRate) &&
              BoltRead(a_pFile, fBallScaleLow) && BoltRead(a_pFile, fBallScaleHigh) &&
              BoltRead(a_pFile, fBallValueA) && BoltRead(a_pFile, fBallValueB) && BoltRead(a_pFile, fBallFactorTop) &&
              BoltRead(a_pFile, fHitShowTime) && BoltReadRef(a_pFile, pSounds, CKSoundDictionaryID::c_uIdent) &&
              BoltRead(a_pFile, fPitchStart) && BoltRead(a_pFile, fPitchRate) && BoltRead(a_pFile, fLoopPitchLow) &&
              BoltRead(a_pFile, fLoopPitchHigh) && BoltRead(a_pFile, Effects.ui8ScreenBlend) &&
              BoltRead(a_pFile, Effects.ScreenColor) &&
              BoltReadRef(a_pFile, Effects.pVibration,
                          KMakeIdent(CKVibrationData::c_uClassType, CKVibrationData::c_uClassID)) &&
              BoltReadRef(a_pFile, Effects.pHdrData, CKHDRFxData::c_uIdent) &&
              BoltReadRef(a_pFile, pBallVolume, IKBoundingVolume::c_uIdent) && BoltRead(a_pFile, fSpawnCutPeriod);
        // The arc slots are run-time state and take no bytes from the file; the record gives just
        // their number. A count of zero leaves aArcs null, which the arc loops accept.
        if (bOk && ui8ArcCount)
        {
            aArcs = new (std::nothrow) SArc[ui8ArcCount];
            bOk = aArcs != nullptr;
        }
        if (!bOk)
        {
            pBallVolume = nullptr;  // a half-read record puts nothing to sleep
            iResult = 0;
        }
        else if (pBallVolume)
        {
            // The volume sleeps until StartLightning wakes it, and StopLightning puts it back to
            // sleep. Left awake, it could be touched by enemies while there is no ball.
            m_pOutlet->WakeShockVolume(pBallVolume, false);
        }
    }
    pBallFx = nullptr;
    pTransformArc = nullptr;
    for (uint8_t i = 0; aArcs && i < ui8ArcCount; ++i)
    {
        aArcs[i] = SArc();
    }
    return iResult;
}

// ---- Sounds and emitters ----

void CKR5ComboLightningData::RequestSound(unsigned a_uIndex, bool a_bLoop, float a_fPitch, bool a_bStop)
{
    // The pitch is set on both paths, before the play or stop call. A stop request therefore also
    // leaves its pitch behind, and a_bLoop has no effect on it.
    m_pOutlet->SetSoundPitch(pSounds, a_uIndex, a_fPitch);
    if (a_bStop)
    {
        m_pOutlet->StopSound(pSounds, a_uIndex);
    }
    else
    {
        m_pOutlet->PlaySound(pSounds, a_uIndex, a_bLoop, false);
    }
}

// Visibility and emission change together here, and a null emitter is skipped. StopLightning calls
// SwitchEmitter directly for the spiral and hit emitters, which ends their emission without hiding
// the nodes.
void CKR5ComboLightningData::ShowEmitter(CParticlesNodeFx* a_pEmitter, bool a_bOn)
{
    if (a_pEmitter)
    {
        KR5SetHidden(a_pEmitter, !a_bOn);
        m_pOutlet->SwitchEmitter(a_pEmitter, a_bOn);
    }
}

void CKR5ComboLightningData::ReleaseArcs()
{
    for (uint8_t i = 0; aArcs && i < ui8ArcCount; ++i)
    {
        if (aArcs[i].pFx)
        {
            m_pOutlet->ReleaseEffect(aArcs[i].pFx, this);
        }
        // Resetting the whole slot drops the old offset with the pointer, so UpdateArcs sees an
        // empty slot and picks a new direction when it next takes an arc.
        aArcs[i] = SArc();
    }
}

void CKR5ComboLightningData::StopBolt()
{
    if (STrailNodeData* pBolt = BoltData(pBoltTrail))
    {
        // Clearing this bit is what makes UpdateBolt return early, so the trail's fixed points
        // stay where they were last put. The other flags are kept, and the fade counter restarts
        // from the trail's point count.
        pBolt->m_ui8Flags &= uint8_t(~CTrailNodeFx::c_u8Emitting);
        pBolt->m_ui8FadeCounter = uint8_t(pBolt->m_ui32PointsPerSide);
    }
}

// ---- Transformation ----

void CKR5ComboLightningData::StartTransform(CVector3 const& a_vGrummet, CVector3 const& a_vCorlan)
{
    // 1.
    fElapsed = 0.0f;
    CVector3 const vTo = KVec::Sub(a_vCorlan, a_vGrummet);
    // The spiral opens at Corlan's own distance and bearing from Grummet, so it starts where
    // Corlan stands. The length counts height too: an offset of (3, 0, 4) gives a radius of 5.
    fSpiralCurrentRadius = KVec::Length(vTo);
    fSpiralAngle = KVec::Normalized(vTo).GetAngleAroundYAxis();
    // 2.
    for (unsigned i = 0; i < 3; ++i)
    {
        m_pOutlet->PlaceEmitter(apSpiralParticles[i],
                                CVector3(a_vCorlan.x, a_vCorlan.y + afSpiralHeights[i], a_vCorlan.z));
        ShowEmitter(apSpiralParticles[i], true);
    }
    ShowEmitter(pBallParticles, false);
    ReleaseArcs();
    // 3.
    m_pOutlet->ChangePreset(Effects.ui8WeatherPreset, c_fPresetIn, this);
    // 4.
    StopBolt();
    // The first strike's bolt sets out from Grummet. StartLightning does not reset these points,
    // so this call has to come before the ball's first strike.
    vBoltPoint = vBoltTarget = a_vGrummet;
    // 5.
    fTransformPitch = fPitchStart;
    RequestSound(eSoundStart, false, fPitchStart, false);
    fFlashTimer = 0.0f;
    pBallFx = nullptr;
    pTransformArc = nullptr;
    SpawnCut.Clear();
}

void CKR5ComboLightningData::UpdateTransform(float a_fDt, CVector3 const& a_vGrummet)
{
    // 1. Towards the closing radius, without stopping at it.
    float const fStep = fSpiralRadiusSpeed * a_fDt;
    // The radius moves by whole steps and is not clamped, so it can swing around the goal. With a
    // goal of 1, a step of 0.1 and a radius of 1.05, it goes to 0.95 and then back to 1.05.
    fSpiralCurrentRadius += fSpiralCurrentRadius < fSpiralRadius   ? fStep
                            : fSpiralCurrentRadius > fSpiralRadius ? -fStep
                                                                   : 0.0f;
    fSpiralAngle += fSpiralSpeed * a_fDt;
    // 2.
    float const r = fSpiralCurrentRadius;
    CVector3 avSpiral[3];
    for (unsigned i = 0; i < 3; ++i)
    {
        // The three emitters share one angle and radius and differ in height alone, so they turn
        // around Grummet as a vertical column. Angle 0 lies on his +z side.
        avSpiral[i] = CVector3(a_vGrummet.x + std::sin(fSpiralAngle) * r, a_vGrummet.y + afSpiralHeights[i],
                               a_vGrummet.z + std::cos(fSpiralAngle) * r);
        m_pOutlet->PlaceEmitter(apSpiralParticles[i], avSpiral[i]);
    }
    // 3.
    if (!pTransformArc)
    {
        pTransformArc = m_pOutlet->TakeEffect(&ArcData, this);
    }
    if (pTransformArc)
    {
        // Scaling a 16-bit random by 3 and keeping the part above bit 16 gives an index from 0 to
        // 2: 21845 gives 0, 21846 gives 1 and 65535 gives 2. A wider random would run past
        // avSpiral.
        m_pOutlet->SetArc(pTransformArc, avSpiral[(3u * KRandK()) >> 16], a_vGrummet, this);
        if (!m_pOutlet->IsEffectRunning(pTransformArc))
        {
            // An arc that has run out is unlocked and forgotten, so the next update takes a new
            // one. The same retry covers a TakeEffect that returned null.
            m_pOutlet->UnLockEffect(pTransformArc, this);
            pTransformArc = nullptr;
        }
    }
    // 4. The rising pitch goes to sound 0 while the start sound, 1, keeps its own.
    fTransformPitch = std::fmin(c_fTransformPitchTop, fTransformPitch + fPitchRate * a_fDt);
    m_pOutlet->SetSoundPitch(pSounds, eSoundTransform, fTransformPitch);
    // 5.
    if (fElapsed > fDuration - fFlashLead)
    {
        fFlashTimer += a_fDt;
        if (fFlashTimer > fFlashPeriod)
        {
            m_pOutlet->StartEffect(&FlashData, this);
            // The overshoot is dropped, so the interval rounds up to whole frames. With a period
            // of 0.1 and frames of 0.04, the timer reaches 0.12 before each flash.
            fFlashTimer = 0.0f;
        }
    }
}

// ---- The ball ----

void CKR5ComboLightningData::StartLightning(CVector3 const& a_vGrummet, CVector3 const& a_vHand)
{
    // 1.
    for (CParticlesNodeFx* pSpiral : apSpiralParticles)
    {
        ShowEmitter(pSpiral, false);
    }
    if (pBallParticles)
    {
        KAttachToRootNode(pBallParticles);
        // The origin and the unit circle are just starting values; UpdateLightning moves the
        // emitter to Grummet and gives it the ball's scale on each call.
        m_pOutlet->PlaceEmitter(pBallParticles, CVector3());
        ShowEmitter(pBallParticles, true);
        m_pOutlet->SetEmitterCircle(pBallParticles, 1.0f);
    }
    // 2.
    pBallFx = m_pOutlet->TakeEffect(&PowerBallData, this);
    if (pBallFx)
    {
        m_pOutlet->PlacePowerBall(pBallFx, a_vHand, this);
    }
    // 3.
    Ladder.Start();
    fElapsed = 0.0f;
    // 4.
    m_pOutlet->StartEffect(&FlashData, this);
    m_pOutlet->ColorizeScreen(Effects.ScreenColor, Effects.ui8ScreenBlend);
    m_pOutlet->StartGlow(Effects.pHdrData, this);
    // 5.
    ShockWaveData.m_u8Flags |= CKShockWaveFxData::c_u8FlagHeightMultiplier | CKShockWaveFxData::c_u8FlagRadiusMultiplier;
    // The multipliers sit in the shared description, so they must be set before the wave is taken
    // and launched. The opening wave uses the ball's low scale, while strike waves use its current
    // reach.
    ShockWaveData.m_fHeightMultiplier = ShockWaveData.m_fRadiusMultiplier = fBallScaleLow;
    if (IKFx* pWave = m_pOutlet->TakeEffect(&ShockWaveData, this))
    {
        m_pOutlet->LaunchShockWave(pWave, a_vGrummet, nullptr, this);
    }
    // 6.
    BallScale.m_fTarget = BallScale.m_fCurrent = fBallScaleLow;
    BallScale.m_fSpeed = fBallScaleRate;
    fBallScaleStep = Ladder.Step(fBallScaleLow, fBallScaleHigh);
    fLoopPitchStep = Ladder.Step(fLoopPitchLow, fLoopPitchHigh);
    fBallFactorStep = Ladder.Step(1.0f, fBallFactorTop);
    fSinceStrike = 0.0f;
    // The level word also carries the strike bits, so they are masked out and the rest is kept.
    // Clearing them before any arc is taken keeps new arcs from aiming at an old strike.
    Ladder.ui32Levels &= ~c_u32StrikeShown;
    ReleaseArcs();
    // 7.
    if (STrailNodeData* pBolt = BoltData(pBoltTrail))
    {
        KR5SetHidden(pBoltTrail, false);
        pBolt->m_ui8Flags |= CTrailNodeFx::c_u8Emitting;
        pBolt->m_ui8FadeCounter = uint8_t(pBolt->m_ui32PointsPerSide);
        pBoltTrail->ResetCtrlPtsToBonePosition(pBolt);
        CVector3 const vSpiral = apSpiralParticles[2] ? CVector3(apSpiralParticles[2]->LocalMatrix().pos) : a_vGrummet;
        // The two fixed points form an upright segment under the third spiral emitter, or at
        // Grummet if there is none. fTrailStartHeight is used as a world height and is not added
        // to Grummet's.
        pBolt->m_vFixedA = CVector3(vSpiral.x, fTrailStartHeight, vSpiral.z);
        pBolt->m_vFixedB = KVec::Add(pBolt->m_vFixedA, CVector3(0.0f, fTrailLength, 0.0f));
    }
    // 8.
    RequestSound(eSoundStart, false, 1.0f, false);
    fLoopPitch = fLoopPitchLow;
    // The loop is requested at pitch 1, and the first UpdateLightning then applies fLoopPitch.
    // CheckLevel changes that value alone and leaves the sound call to the update.
    RequestSound(eSoundLoop, true, 1.0f, false);
    // 9.
    if (pBallVolume)
    {
        m_pOutlet->WakeShockVolume(pBallVolume, true);
        m_pOutlet->PlaceShockVolume(pBallVolume, a_vGrummet, BallScale.m_fCurrent);
    }
}

void CKR5ComboLightningData::CheckLevel(float a_fDt, bool a_bPunched)
{
    float fGauge = 0.0f;
    int const iChange = Ladder.CheckLevel(a_fDt, a_bPunched, fGauge);
    if (iChange)
    {
        // The scale target moves by the signed change, while the ring speeds and pitch are rebuilt
        // from the absolute level. With a low pitch of 1 and a step of 0.1, level 3 gives 1.3,
        // whichever way it was reached.
        BallScale.m_fTarget += float(iChange) * fBallScaleStep;
        float const L = float(Ladder.Level());
        PowerBallData.m_fRingCentreSpeed = fBallValueB + L * fBallFactorStep;
        PowerBallData.m_fRingRimSpeed = fBallValueA + L * fBallFactorStep;
        fLoopPitch = fLoopPitchLow + L * fLoopPitchStep;
    }
    m_pOutlet->UpdateComboGauge(fGauge);
}

void CKR5ComboLightningData::CheckEnemis(float a_fDt, CVector3 const& a_vGrummet)
{
    // 1.
    Ladder.ui32Levels &= ~c_u32StrikeThisFrame;
    if (fSinceStrike > fHitShowTime)
    {
        Ladder.ui32Levels &= ~(c_u32StrikeShown | c_u32StrikeThisFrame);
        ShowEmitter(pHitParticles, false);
    }
    // 2. No cool-down: an enemy inside the ball is struck every frame.
    float const fReach = BallScale.m_fCurrent;
    for (IKHkEnemy* const* ppEnemy = CKHkR5Hero::GetEnemiesList(); ppEnemy && *ppEnemy; ++ppEnemy)
    {
        CKHkR5Enemy* pEnemy = CKHkR5Hero::AsR5Enemy(*ppEnemy);
        if (!pEnemy || (pEnemy->m_u32Flags & IKHkEnemy::eLifeKilled))
        {
            continue;
        }
        CVector3 const vTo = KVec::Sub(pEnemy->m_vPosition, a_vGrummet);
        // Squared lengths avoid a root, and height counts in the distance. With a reach of 2, an
        // enemy 1.5 away is struck (2.25 < 4), while one exactly 2 away is not.
        if (!(KVec::Dot(vTo, vTo) < fReach * fReach))
        {
            continue;
        }
        SR5EnemyHitProperties hit;
        hit.m_fKnockBack1 = 5.0f;
        hit.m_fKnockBack2 = 1.0f;
        hit.m_u8Damage = c_u8StrikeDamage;
        hit.m_u8BreaksShields = 1;
        hit.m_fStunProbability = 1.0f;
        m_pOutlet->HitEnemy(pEnemy, hit, KVec::Normalized(vTo));
        CSGLeaf const* pLeaf = pEnemy->GetSceneLeaf();
        // The strike faces against the enemy leaf's at axis; without a leaf it falls back to -z,
        // so vStrikeFacing always gets a usable value.
        vStrikeFacing = pLeaf ? KVec::Scale(CVector3(pLeaf->WorldMatrix().at), -1.0f) : CVector3(0.0f, 0.0f, -1.0f);
        // With several enemies inside the ball, each gets its own hit, wave and sound request, but
        // these fields keep the last one in the list. The bolt and new arcs then aim at that
        // enemy.
        vStrikePos = pEnemy->m_vPosition;
        fSinceStrike = 0.0f;
        Ladder.ui32Levels |= c_u32StrikeShown | c_u32StrikeThisFrame;
        vBoltTarget = KVec::Add(vStrikePos, CVector3(0.0f, fHeightOffset, 0.0f));
        m_pOutlet->PlaceEmitter(pHitParticles, vBoltTarget);
        ShowEmitter(pHitParticles, true);
        ShockWaveData.m_fHeightMultiplier = ShockWaveData.m_fRadiusMultiplier = fReach;
        if (IKFx* pWave = m_pOutlet->TakeEffect(&ShockWaveData, this))
        {
            m_pOutlet->LaunchShockWave(pWave, a_vGrummet, nullptr, this);
        }
        m_pOutlet->Vibration(Effects.pVibration, true);
        RequestSound(eSoundStrike, false, 1.0f, false);
        SpawnCut.Meet(BoltSquadOf(pEnemy));
    }
    // 3.
    SpawnCut.fPeriod = fSpawnCutPeriod;
    SpawnCut.Step(a_fDt);
}

void CKR5ComboLightningData::UpdateArcs(CVector3 const& a_vGrummet, float a_fScale)
{
    for (uint8_t i = 0; aArcs && i < ui8ArcCount; ++i)
    {
        SArc& arc = aArcs[i];
        // A finished arc is cleared first, so its slot can be refilled in the same pass and not a
        // frame later.
        if (arc.pFx && !m_pOutlet->IsEffectRunning(arc.pFx))
        {
            m_pOutlet->UnLockEffect(arc.pFx, this);
            arc = SArc();
        }
        if (!arc.pFx)
        {
            arc.pFx = m_pOutlet->TakeEffect(&ArcData, this);
            if (!arc.pFx)
            {
                continue;  // tried again next frame
            }
            CVector3 vDirection;
            // The direction is chosen once, when the arc is taken. Arcs born while a strike is
            // shown point at the struck position; arcs already running keep their old offset.
            if (IsStrikeShown())
            {
                vDirection = KVec::Normalized(KVec::Sub(vStrikePos, a_vGrummet));
            }
            else
            {
                float const fX = KRandSignedHalf(KRandK());
                float const fZ = KRandSignedHalf(KRandK());
                float const fY = KRandUnit(KRandK());
                vDirection = KVec::Normalized(CVector3(fX, fY, fZ));
            }
            // The direction has unit length, so this product is the arc's reach: a length of 1.5
            // at scale 2 gives 3. The offset is relative, so the far end follows Grummet, but
            // later scale changes do not stretch it.
            arc.vOffset = KVec::Scale(vDirection, fArcLength * a_fScale);
        }
        m_pOutlet->SetArc(arc.pFx, a_vGrummet, KVec::Add(a_vGrummet, arc.vOffset), this);
    }
}

void CKR5ComboLightningData::UpdateBolt(float a_fDt, CVector3 const& a_vGrummet, float a_fScale)
{
    STrailNodeData* pBolt = BoltData(pBoltTrail);
    if (!pBolt || !(pBolt->m_ui8Flags & CTrailNodeFx::c_u8Emitting))
    {
        return;
    }
    if (!IsStrikeShown())
    {
        // The angle carries on from the transformation's spiral, so the idle bolt starts circling
        // from where the spiral ended. vBoltPoint is left alone here, and the next strike resumes
        // from it.
        fSpiralAngle += fTrailSpin * a_fDt;
        float const fReach = fTrailRadius * a_fScale;
        CVector3 const vAt(a_vGrummet.x + std::sin(fSpiralAngle) * fReach,
                           a_vGrummet.y + KRandUnit(KRandK()) * a_fScale * fTrailJitter,
                           a_vGrummet.z + std::cos(fSpiralAngle) * fReach);
        pBolt->m_vFixedA = vAt;
        pBolt->m_vFixedB = KVec::Add(vAt, CVector3(0.0f, fTrailLength, 0.0f));
        return;
    }
    CVector3 const vTo = KVec::Sub(vBoltTarget, vBoltPoint);
    float const fLength = KVec::Length(vTo);
    float const fStep = fTrailFollowSpeed * a_fDt;
    // Testing the length against the step stops overshoot and also keeps a zero length out of the
    // division. With a step of 1, a target 5 away is approached by a fifth of vTo, and one 0.8
    // away is reached at once.
    vBoltPoint = fLength <= fStep ? vBoltTarget : KVec::AddScaled(vBoltPoint, vTo, fStep / fLength);
    pBolt->m_vFixedA = vBoltPoint;
    pBolt->m_vFixedB = KVec::Add(vBoltPoint, CVector3(0.0f, c_fStrikeBoltRise, 0.0f));
}

void CKR5ComboLightningData::UpdateLightning(float a_fDt, CVector3 const& a_vGrummet, CVector3 const& a_vHand,
                                             bool a_bPunched)
{
    // 1. 2. 3.
    CheckLevel(a_fDt, a_bPunched);
    CheckEnemis(a_fDt, a_vGrummet);
    fElapsed += a_fDt;
    // The time is added after CheckEnemis, so a strike made this frame ends the update with an age
    // of one frame and not zero.
    fSinceStrike += a_fDt;
    // 4.
    if (!pBallFx)
    {
        // Covers a ball effect that StartLightning could not get: it is asked for again on each
        // update until one is given.
        pBallFx = m_pOutlet->TakeEffect(&PowerBallData, this);
    }
    if (pBallFx)
    {
        m_pOutlet->PlacePowerBall(pBallFx, a_vHand, this);
    }
    // 5.
    float const s = BallScale.UpdateCurrentValue(a_fDt);
    PowerBallData.m_fRadius = s;
    m_pOutlet->SetEmitterCircle(pBallParticles, s);
    m_pOutlet->PlaceEmitter(pBallParticles, a_vGrummet);
    // 6. 7.
    UpdateArcs(a_vGrummet, s);
    UpdateBolt(a_fDt, a_vGrummet, s);
    // 8.
    m_pOutlet->SetSoundPitch(pSounds, eSoundLoop, fLoopPitch);
    if (pBallVolume)
    {
        m_pOutlet->PlaceShockVolume(pBallVolume, a_vGrummet, s);
    }
}

void CKR5ComboLightningData::StopLightning()
{
    if (pBallFx)
    {
        m_pOutlet->ReleaseEffect(pBallFx, this);
        pBallFx = nullptr;
    }
    ShowEmitter(pBallParticles, false);
    m_pOutlet->StartEffect(&FlashData, this);
    // StartLightning does not release the transformation's arc, so one may still be held when the
    // ball ends.
    if (pTransformArc)
    {
        m_pOutlet->ReleaseEffect(pTransformArc, this);
        pTransformArc = nullptr;
    }
    ReleaseArcs();
    for (CParticlesNodeFx* pSpiral : apSpiralParticles)
    {
        m_pOutlet->SwitchEmitter(pSpiral, false);
    }
    m_pOutlet->SwitchEmitter(pHitParticles, false);
    // The strike on show ends with the ball: nothing clears it once the
    // strikes stop, and Corlan would keep replaying his strike for ever.
    Ladder.ui32Levels &= ~(c_u32StrikeShown | c_u32StrikeThisFrame);
    m_pOutlet->ClearScreenColorization();
    m_pOutlet->RemoveGlow(Effects.pHdrData, this);
    m_pOutlet->StopPreset(Effects.ui8WeatherPreset, c_fPresetOut, this);
    StopBolt();
    RequestSound(eSoundStop, false, 1.0f, false);
    // The stop sound is not in this list, so the request just above is left to play. Each listed
    // sound is also set back to pitch 1 before it is stopped.
    for (unsigned uSound : {eSoundLoop, eSoundStart, eSoundTransform, eSoundStrike})
    {
        RequestSound(uSound, false, 1.0f, true);
    }
    m_pOutlet->Vibration(Effects.pVibration, false);
    if (pBallVolume)
    {
        m_pOutlet->WakeShockVolume(pBallVolume, false);
    }
}
