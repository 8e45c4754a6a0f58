// The Twister's data object: its record, and the whirlwind's start, frame
// and stop as the hero's Twister states drive them.
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboTwisterData.h"

#include <cmath>
#include <new>

#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Commun/K/Tools/KTools.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboOutlet.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/KSceneRoot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KIL/CKVibrationData.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceFx/Effects/CKFxNodeCommon.h"

namespace
{
// Spin and ring angles are kept in radians, while the node calls below take degrees.
constexpr float c_fDegreesPerRadian = 57.29578f;

// Reads the value's bytes as they lie in memory and fails on a short file. The size comes from the
// field's type, so an array such as afUvScroll is read whole, and changing a field's type in the
// class moves everything after it in the record.
template <class T>
bool TwisterRead(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof a_rValue);
}

// Reads the three floats one at a time, so the record holds 12 bytes even if the vector type has
// padding.
bool TwisterReadVector(IKFile* a_pFile, CVector3& a_rv)
{
    return TwisterRead(a_pFile, a_rv.x) && TwisterRead(a_pFile, a_rv.y) && TwisterRead(a_pFile, a_rv.z);
}

// An optional reference: null, or an object of the kind; another kind reads as null.
template <class T>
bool TwisterReadRef(IKFile* a_pFile, T*& a_rp, unsigned a_uIdent)
{
    return KReadReferenceOfKind(a_pFile, a_rp, a_uIdent, false);
}

// Changes the hidden bit alone and keeps the node's other flags. A null node is ignored, so
// callers can pass optional nodes without a test.
void ShowNode(CSGLeaf* a_pNode, bool a_bShow)
{
    if (a_pNode)
    {
        a_pNode->m_ui32Flags = a_bShow ? a_pNode->m_ui32Flags & ~uint32_t(CSGLeaf::eFlagHidden)
                                       : a_pNode->m_ui32Flags | CSGLeaf::eFlagHidden;
    }
}

// The position is relative to the node's parent. The world matrix is brought up to date at once,
// so code that reads it later in the same frame does not see the old place.
void PlaceNode(CSGMovable* a_pNode, CVector3 const& a_vPosition)
{
    if (a_pNode)
    {
        a_pNode->LocalMatrix().pos = a_vPosition;
        a_pNode->ForceWorldMatrixUpdate();
    }
}

// Whether the leaf is the node or one of its parents: hanging it there
// would close a loop in the tree (data may name one node twice).
bool IsNodeOrAbove(CSGLeaf const* a_pLeaf, CSGLeaf const* a_pNode)
{
    // The walk goes up at most c_u32MaxDepth + 1 nodes, so it ends even if the parents already
    // form a loop.
    for (uint32_t u = 0; a_pNode && u <= CSGLeaf::c_u32MaxDepth; ++u, a_pNode = a_pNode->m_pParent)
    {
        if (a_pNode == a_pLeaf)
        {
            return true;
        }
    }
    return a_pNode != nullptr;  // deeper than any tree we load: refused too
}

// Under the branch (when the node is one) at a local position.
void HangUnder(CSGLeaf* a_pBranch, CSGLeaf* a_pLeaf, CVector3 const* a_pLocal)
{
    // Silently refuses a missing node, a parent that cannot hold children and a link that would
    // make a loop. The leaf then stays where it was, and its position is not changed either.
    if (!a_pLeaf || !a_pBranch || !a_pBranch->IsBranch() || IsNodeOrAbove(a_pLeaf, a_pBranch))
    {
        return;
    }
    CSGBranch* pBranch = static_cast<CSGBranch*>(a_pBranch);
    // A leaf already under this branch is not attached a second time, which makes repeated starts
    // harmless to the tree. One that hangs elsewhere is detached first, so it never has two
    // parents.
    if (a_pLeaf->m_pParent != pBranch)
    {
        if (a_pLeaf->m_pParent)
        {
            a_pLeaf->m_pParent->DetachChild(a_pLeaf);
        }
        pBranch->AttachChild(a_pLeaf);
    }
    // The position is set even if the leaf was already in place, so a restart puts it back. A null
    // position means that it keeps the one it has.
    if (a_pLocal)
    {
        PlaceNode(a_pLeaf, *a_pLocal);
    }
}

// Gives the position relative to the parent and not the world position. A missing node reads as
// the origin.
CVector3 NodePosition(CSGLeaf const* a_pNode)
{
    return a_pNode ? CVector3(a_pNode->LocalMatrix().pos) : CVector3();
}

bool IsKilled(IKHkEnemy const* a_pEnemy)
{
    return (a_pEnemy->m_u32Flags & IKHkEnemy::eLifeKilled) != 0;
}

// Checks the kind before the cast, because the enemy may belong to another sort of squad. The
// result is null in that case and for an enemy without a squad.
CKGrpSquad* SquadOf(IKHkEnemy const* a_pEnemy)
{
    IKSerializable* pSquad = a_pEnemy->m_pSquad;
    return pSquad && pSquad->IsKindOfClass(CKGrpSquad::c_uIdent) ? static_cast<CKGrpSquad*>(pSquad) : nullptr;
}
}  // namespace

// The outlet is shared and not owned: Destroy leaves it alone. A test can put its own in its place
// after construction.
CKR5ComboTwisterData::CKR5ComboTwisterData() : m_pOutlet(CKR5ComboOutlet::Services()) {}

CKR5ComboTwisterData::~CKR5ComboTwisterData()
{
    Destroy();
}

// Frees the two tables this object owns, the ladder's windows and the capture slots, and sets
// pointers and counts back together. It can therefore run twice, as it does when Load is followed
// by the destructor. Nodes, particles and sounds are references to objects owned elsewhere and are
// not deleted.
void CKR5ComboTwisterData::Destroy()
{
    SkyArcData.Destroy();
    GroundArcData.Destroy();
    FlashData.Destroy();
    StartQuake.Destroy();
    delete[] Ladder.pfWindows;
    Ladder.pfWindows = nullptr;
    Ladder.u32WindowCount = 0;
    delete[] aCaptured;
    aCaptured = nullptr;
    ui8CapturedCount = 0;
    pMagneticEnemy = nullptr;
}

// ---- Record ----

int CKR5ComboTwisterData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // In another pass nothing is read and nothing is freed, so a record loaded earlier stays
    // valid.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Tables of an earlier load are freed first, or the pointers set below would overwrite them
    // and leak the memory.
    Destroy();
    // The order of these reads is the layout of the record. The chain stops at the first failure,
    // so no later field is read from a wrong position.
    bool bOk = TwisterReadRef(a_pFile, pTwisterNode, CSGLeaf::c_uIdent) &&
               TwisterReadRef(a_pFile, pTwisterNode2, CSGLeaf::c_uIdent) && TwisterRead(a_pFile, Ladder.ui32Levels) &&
               SkyArcData.Load(a_pFile, a_eType) && GroundArcData.Load(a_pFile, a_eType) &&
               FlashData.Load(a_pFile, a_eType);
    // After a failure the loop still runs to its end, but bOk keeps it from reading anything.
    for (CParticlesNodeFx*& pEmitter : apFunnelParticles)
    {
        bOk = bOk && TwisterReadRef(a_pFile, pEmitter, CParticlesNodeFx::c_uIdent);
    }
    // The ladder's parts are spread over the record: its level count came near the start, the
    // punches per level are read here, and the windows follow after the orbit speeds. Grouping
    // them in the code would break the reading.
    bOk = bOk && TwisterReadRef(a_pFile, pBurstParticles, CParticlesNodeFx::c_uIdent) &&
          TwisterReadVector(a_pFile, vThirdParticleOffset) && TwisterReadVector(a_pFile, vGroundArcOffset) &&
          TwisterRead(a_pFile, fGroundArcPeriod) && TwisterRead(a_pFile, fDuration) &&
          TwisterRead(a_pFile, fOrbitRadius) && TwisterRead(a_pFile, fCenterSphereRadius) &&
          TwisterRead(a_pFile, fSpeedLow) && TwisterRead(a_pFile, fSpeedHigh) && TwisterRead(a_pFile, fTurnRateLow) &&
          TwisterRead(a_pFile, fTurnRateHigh) && TwisterRead(a_pFile, fSpinSpeedLow) &&
          TwisterRead(a_pFile, fSpinSpeedHigh) && TwisterRead(a_pFile, fScaleLow) && TwisterRead(a_pFile, fScaleHigh) &&
          TwisterRead(a_pFile, fScaleRate) && TwisterRead(a_pFile, afUvScroll) &&
          TwisterRead(a_pFile, afUvScrollHigh) && StartQuake.Load(a_pFile, a_eType) &&
          TwisterRead(a_pFile, Ladder.ui8PunchesPerLevel) && TwisterRead(a_pFile, fOrbitSpeedLow) &&
          TwisterRead(a_pFile, fOrbitSpeedHigh);
    // Stays 0 if an earlier read failed. The size check below multiplies in 64 bits: a count of
    // 0x40000001 times 4 would wrap to 4 in 32 bits and pass for a tiny table.
    uint32_t u32Windows = 0;
    // The count is checked against what the file still holds before the table is made.
    bOk = bOk && TwisterRead(a_pFile, u32Windows) && KFileHasBytesLeft(a_pFile, uint64_t(u32Windows) * 4u);
    // A count of zero is valid and leaves the pointer null, as Destroy set it.
    if (bOk && u32Windows)
    {
        // A failed allocation gives null and not an exception. The count then stays 0 and the load
        // fails, so pointer and count agree in either case.
        Ladder.pfWindows = new (std::nothrow) float[u32Windows];
        Ladder.u32WindowCount = Ladder.pfWindows ? u32Windows : 0;
        bOk = Ladder.pfWindows && KFileReadExact(a_pFile, Ladder.pfWindows, u32Windows * 4u);
    }
    bOk = bOk && TwisterRead(a_pFile, ui8MaxCaptured) && TwisterRead(a_pFile, fFunnelRadiusBottom) &&
          TwisterRead(a_pFile, fFunnelHeightBottom) && TwisterRead(a_pFile, fFunnelRadiusTop) &&
          TwisterRead(a_pFile, fFunnelHeightTop) && TwisterRead(a_pFile, fCaptureRadiusLow) &&
          TwisterRead(a_pFile, fCaptureRadiusHigh) && TwisterRead(a_pFile, fRiseSpeedLow) &&
          TwisterRead(a_pFile, fRiseSpeedHigh) && TwisterRead(a_pFile, fAttraction) &&
          TwisterRead(a_pFile, fSpawnCutPeriod) && TwisterRead(a_pFile, Effects.ui8WeatherPreset) &&
          TwisterRead(a_pFile, fRingScaleRate) && TwisterReadRef(a_pFile, pRingNode, CSGLeaf::c_uIdent) &&
          TwisterRead(a_pFile, fRingSwingAngle) && TwisterRead(a_pFile, fRingSwingSpeed) &&
          StopTrigger.Load(a_pFile, a_eType) && StartTrigger.Load(a_pFile, a_eType) &&
          TwisterReadRef(a_pFile, pSounds, CKSoundDictionaryID::c_uIdent) &&
          TwisterRead(a_pFile, Effects.ui8ScreenBlend) && TwisterRead(a_pFile, Effects.ScreenColor) &&
          TwisterReadRef(a_pFile, Effects.pVibration,
                         KMakeIdent(CKVibrationData::c_uClassType, CKVibrationData::c_uClassID)) &&
          TwisterReadRef(a_pFile, Effects.pHdrData, CKHDRFxData::c_uIdent);
    // A failed load may leave the window table behind. It still belongs to this object, and the
    // next Destroy frees it.
    if (!bOk)
    {
        return 0;
    }
    // Made last, when the whole record is known to be good. With a maximum of 0 the pointer stays
    // null, and for that reason the loops over the slots test aCaptured before they start.
    if (ui8MaxCaptured)
    {
        aCaptured = new (std::nothrow) SCaptured[ui8MaxCaptured];
        if (!aCaptured)
        {
            return 0;
        }
    }
    return 1;
}

// ---- Start, level, stop ----

void CKR5ComboTwisterData::StartTwister(CVector3 const& a_vPosition, CVector3 const& a_vDirection)
{
    // With the meshes missing nothing is started at all. The level check, the frame and the stop
    // make the same test, so they do nothing either, and the other methods may use both nodes
    // without asking again.
    if (!HasMeshes())
    {
        return;
    }
    ShowNode(pTwisterNode, true);
    PlaceNode(pTwisterNode, a_vPosition);
    ShowNode(pTwisterNode2, true);
    bSecondMeshHidden = false;
    vDirection = a_vDirection;
    vDesiredDirection = a_vDirection;
    // Each value begins at its low end, and its step is how far one ladder level moves it. The
    // record's limits are not changed, so a second start begins from the same values whatever
    // level the last one reached.
    fSpeed = fSpeedLow;
    fSpeedStep = Ladder.Step(fSpeedLow, fSpeedHigh);
    fSpinSpeed = fSpinSpeedLow;
    fSpinSpeedStep = Ladder.Step(fSpinSpeedLow, fSpinSpeedHigh);
    fTurnRate = fTurnRateLow;
    fTurnRateStep = Ladder.Step(fTurnRateLow, fTurnRateHigh);
    fOrbitSpeed = fOrbitSpeedLow;
    fOrbitSpeedStep = Ladder.Step(fOrbitSpeedLow, fOrbitSpeedHigh);
    // Target and current value are set together, so the whirlwind appears at its low size and does
    // not shrink from the size of the previous run.
    Scale.m_fTarget = Scale.m_fCurrent = fScaleLow;
    Scale.m_fSpeed = fScaleRate;
    fScaleStep = Ladder.Step(fScaleLow, fScaleHigh);
    fRiseSpeed = fRiseSpeedLow;
    fRiseSpeedStep = Ladder.Step(fRiseSpeedLow, fRiseSpeedHigh);
    fCaptureRadius = fCaptureRadiusLow;
    fCaptureRadiusStep = Ladder.Step(fCaptureRadiusLow, fCaptureRadiusHigh);
    // Taken from the second mesh, so the scrolling in UpdateTwister moves that mesh's texture. The
    // pointer may be null, which UpdateTwister tests.
    pUvMatrix = FxTextureMatrix(pTwisterNode2);
    Ladder.Start();
    fSpin = 0.0f;
    fOrbitPhase = 0.0f;
    StartTwisterFx();
    // An enemy remembered from the last run may be gone by now, so the search starts afresh.
    pMagneticEnemy = nullptr;
    // Old entries are forgotten here and not killed; killing captured enemies is the work of
    // StopTwister.
    for (uint8_t i = 0; aCaptured && i < ui8MaxCaptured; ++i)
    {
        aCaptured[i] = SCaptured();
    }
    ui8CapturedCount = 0;
    SpawnCut.Clear();
    // The spheres have to be attached again through AttachBS after a start, since until then the
    // frame has no centre sphere to move.
    pSphere1 = nullptr;
    pCenterSphere = nullptr;
    m_pOutlet->Quake(&StartQuake);
}

// Hangs the particles and the ring under the main mesh, so they follow it without being moved each
// frame. Missing parts are skipped one by one, and the rest still starts.
void CKR5ComboTwisterData::StartTwisterFx()
{
    CVector3 const vOrigin;
    for (unsigned i = 0; i < 3; ++i)
    {
        CParticlesNodeFx* pEmitter = apFunnelParticles[i];
        if (!pEmitter)
        {
            continue;
        }
        // The first keeps its place, the second sits at the origin, the third at its offset.
        HangUnder(pTwisterNode, pEmitter, i == 0 ? nullptr : i == 1 ? &vOrigin : &vThirdParticleOffset);
        m_pOutlet->SwitchEmitter(pEmitter, true);
    }
    if (pBurstParticles)
    {
        HangUnder(pTwisterNode, pBurstParticles, nullptr);
        m_pOutlet->SwitchEmitter(pBurstParticles, true);
        ShowNode(pBurstParticles, true);
    }
    // With no arc held, the first UpdateTwisterFx asks for a new one.
    pSkyArcFx = nullptr;
    if (pRingNode)
    {
        ShowNode(pRingNode, true);
        HangUnder(pTwisterNode, pRingNode, &vOrigin);
        // The ring is scaled to the capture radius, so its size shows how far the whirlwind
        // reaches. The smoothed value begins at the same number and does not jump in the first
        // frame.
        pRingNode->SetLocalScale(fCaptureRadiusLow);
        RingScale.m_fTarget = RingScale.m_fCurrent = fCaptureRadiusLow;
        RingScale.m_fSpeed = fRingScaleRate;
        fRingAngle = 0.0f;
        i8RingDir = 1;
    }
    // The first ground arc comes once a full fGroundArcPeriod has passed, not at the start.
    fGroundArcTimer = 0.0f;
    m_pOutlet->StartEffect(&FlashData, this);
    RequestSound(eSoundStart, false, 1.0f, false);
    RequestSound(eSoundLoop, true, 1.0f, false);
    m_pOutlet->ActivateTrigger(StartTrigger);
}

// Moves the values by whole steps, up for a positive sign and down for a negative one, so a climb
// and a fall cancel out: from 4 with a step of 1, the changes +1, +1 and -1 leave 5. For the two
// smoothed scales the target alone moves, and the frame brings the current size after it.
void CKR5ComboTwisterData::MoveCurrentValues(float a_fSign)
{
    fSpeed += a_fSign * fSpeedStep;
    fSpinSpeed += a_fSign * fSpinSpeedStep;
    fTurnRate += a_fSign * fTurnRateStep;
    fOrbitSpeed += a_fSign * fOrbitSpeedStep;
    Scale.m_fTarget += a_fSign * fScaleStep;
    fRiseSpeed += a_fSign * fRiseSpeedStep;
    fCaptureRadius += a_fSign * fCaptureRadiusStep;
    // Follows the changed capture radius, so it has to come after that line.
    RingScale.m_fTarget = fCaptureRadius;
}

void CKR5ComboTwisterData::CheckTwisterLevel(float a_fDt, bool a_bPunched)
{
    if (!HasMeshes())
    {
        return;
    }
    // Read before CheckLevel, which may lower the level; afterwards a fall from the top could no
    // longer be told from any other fall.
    bool const bAtTop = Ladder.Level() >= Ladder.LevelCount();
    float fGauge = 0.0f;
    int const iChange = Ladder.CheckLevel(a_fDt, a_bPunched, fGauge);
    if (iChange)
    {
        MoveCurrentValues(float(iChange));
    }
    // Losing the top level hides the second mesh. A later climb does not bring it back;
    // StartTwister does.
    if (iChange < 0 && bAtTop)
    {
        bSecondMeshHidden = true;
        ShowNode(pTwisterNode2, false);
    }
    // The gauge is sent on each call and not just on a level change, because it moves between
    // levels too.
    m_pOutlet->UpdateComboGauge(fGauge);
}

// Ends the run while both meshes still mark it as valid. Captured enemies do not come free: they
// are killed in StopTwistedEnemis.
void CKR5ComboTwisterData::StopTwister()
{
    if (!HasMeshes())
    {
        return;
    }
    ShowNode(pTwisterNode, false);
    ShowNode(pTwisterNode2, false);
    m_pOutlet->StartEffect(&FlashData, this);
    RequestSound(eSoundStop, false, 1.0f, false);
    m_pOutlet->ActivateTrigger(StopTrigger);
    for (CParticlesNodeFx* pEmitter : apFunnelParticles)
    {
        m_pOutlet->SwitchEmitter(pEmitter, false);
        ShowNode(pEmitter, false);
    }
    m_pOutlet->SwitchEmitter(pBurstParticles, true);
    ShowNode(pBurstParticles, true);
    // The arc may still be playing, so it is given back here, and the pointer is cleared so that
    // the next run cannot use it.
    if (pSkyArcFx)
    {
        m_pOutlet->ReleaseEffect(pSkyArcFx, this);
        pSkyArcFx = nullptr;
    }
    StopTwistedEnemis();
    StopSounds();
    StopComboEffects();
    m_pOutlet->StopFirstPadMotors();
}

// Start and stop name the same preset from the record, so the record must not be loaded anew
// between the two.
void CKR5ComboTwisterData::StartSkyEffect()
{
    m_pOutlet->ChangePreset(Effects.ui8WeatherPreset, SR5ComboEffects::c_fPresetInTime, this);
}

void CKR5ComboTwisterData::StopSkyEffect()
{
    m_pOutlet->StopPreset(Effects.ui8WeatherPreset, SR5ComboEffects::c_fPresetOutTime, this);
}

// The pitch is set before the sound starts, so its first moment is not heard at the pitch of an
// earlier use.
void CKR5ComboTwisterData::RequestSound(unsigned a_uIndex, bool a_bLoop, float a_fPitch, bool a_bRestart)
{
    m_pOutlet->SetSoundPitch(pSounds, a_uIndex, a_fPitch);
    m_pOutlet->PlaySound(pSounds, a_uIndex, a_bLoop, a_bRestart);
}

// Goes over all sound indexes without asking which ones are playing.
void CKR5ComboTwisterData::StopSounds()
{
    for (unsigned i = 0; i < eSoundCount; ++i)
    {
        m_pOutlet->StopSound(pSounds, i);
    }
}

// ---- The frame ----

void CKR5ComboTwisterData::UpdateTwister(float a_fDt, CVector3 const& a_vStick, CVector3 const& a_vCentre,
                                         CVector3& a_rvMove)
{
    // Cleared first, so the caller gets a zero move when the method returns early.
    a_rvMove = CVector3();
    if (!HasMeshes())
    {
        return;
    }
    // Runs before anything else: slots of enemies killed since the last frame are free for the
    // captures below, and no dead enemy is carried any further.
    FreeKilledEntries();
    ComputeTwisterMove(a_fDt, a_vStick, a_vCentre, a_rvMove);
    // Two separate turns: fSpin rotates the meshes about their own axis, fOrbitPhase carries them
    // around the centre.
    fSpin += fSpinSpeed * a_fDt;
    fOrbitPhase += fOrbitSpeed * a_fDt;
    // A level circle around the centre. At phase 0 the sine is 0 and the cosine 1, so the
    // whirlwind starts fOrbitRadius away along z.
    CVector3 const vAround(a_vCentre.x + std::sin(fOrbitPhase) * fOrbitRadius, a_vCentre.y,
                           a_vCentre.z + std::cos(fOrbitPhase) * fOrbitRadius);
    float const fScale = Scale.UpdateCurrentValue(a_fDt);
    CVector3 const vUp(0.0f, 1.0f, 0.0f);
    for (CSGLeaf* pNode : {pTwisterNode, pTwisterNode2})
    {
        pNode->SetLocalOrientation(vUp, fSpin * c_fDegreesPerRadian);
        // The height keeps a factor of 1, so a higher level makes the whirlwind wider and not
        // taller.
        pNode->LocalScale(fScale, 1.0f, fScale);
        PlaceNode(pNode, vAround);
    }
    if (pUvMatrix)
    {
        pUvMatrix->pos.x += afUvScroll[0] * a_fDt;
        pUvMatrix->pos.y += afUvScroll[1] * a_fDt;
        LwMatrixUpdate(pUvMatrix);
    }
    // The meshes have been placed by now. Captures measure their radius from the main mesh, fresh
    // captures are moved in this same frame, and the effects start from the mesh's new place. An
    // earlier call would work with the last frame's position.
    CheckEnemis(a_fDt, a_vCentre);
    UpdateTwistedEnemis(a_fDt, a_vCentre);
    UpdateTwisterFx(a_fDt);
    if (pCenterSphere)
    {
        PlaceNode(pCenterSphere, a_vCentre);
    }
}

void CKR5ComboTwisterData::ComputeTwisterMove(float a_fDt, CVector3 const& a_vStick, CVector3 const& a_vCentre,
                                              CVector3& a_rvMove)
{
    // The target is kept from frame to frame until it is killed here or captured in CheckEnemis,
    // so the pull does not jump between two enemies at similar distances.
    if (pMagneticEnemy && IsKilled(pMagneticEnemy))
    {
        pMagneticEnemy = nullptr;
    }
    if (!pMagneticEnemy)
    {
        FindMagneticEnemy(a_vCentre);
    }
    CVector3 vPull;
    if (pMagneticEnemy)
    {
        CVector3 const vTo = KVec::Sub(pMagneticEnemy->m_vPosition, a_vCentre);
        float const fDistance = KVec::Length(vTo);
        // At the centre itself the pull has no direction.
        if (fDistance > 0.0f)
        {
            // Dividing by the squared distance makes the pull's length fAttraction / distance:
            // with an attraction of 4 it is 2 at a distance of 2, and 1 at a distance of 4. A near
            // enemy thus outweighs the stick more than a far one.
            vPull = KVec::Scale(vTo, fAttraction / (fDistance * fDistance));
        }
    }
    // Zero stays zero: with neither stick nor pull the whirlwind slows to a stop.
    vDesiredDirection = KVec::Normalized(KVec::Add(a_vStick, vPull));
    // The direction turns by at most the turn rate times the frame's time, so a reversed stick
    // leads through a curve. A higher level raises the rate and tightens that curve.
    KTurnVectorTowards(vDirection, vDesiredDirection, fTurnRate * a_fDt);
    a_rvMove = KVec::Scale(vDirection, fSpeed * a_fDt);
}

// Looks for the nearest living enemy that is not captured. Distances are compared squared, as
// c_fMagnetReach2 is, which saves the root. The comparison is strict, so an enemy exactly at the
// reach is not taken and the first of two equally near ones wins. If none fits, pMagneticEnemy
// keeps the null with which the caller came.
void CKR5ComboTwisterData::FindMagneticEnemy(CVector3 const& a_vCentre)
{
    float fBest = c_fMagnetReach2;
    IKHkEnemy* const* ppList = CKHkR5Hero::GetEnemiesList();
    for (; ppList && *ppList; ++ppList)
    {
        CKHkR5Enemy* pEnemy = CKHkR5Hero::AsR5Enemy(*ppList);
        if (!pEnemy || IsEnemyInList(pEnemy) || IsKilled(pEnemy))
        {
            continue;
        }
        CVector3 const vTo = KVec::Sub(pEnemy->m_vPosition, a_vCentre);
        float const fD2 = KVec::Dot(vTo, vTo);
        if (fD2 < fBest)
        {
            fBest = fD2;
            pMagneticEnemy = pEnemy;
        }
    }
}

void CKR5ComboTwisterData::CheckEnemis(float a_fDt, CVector3 const& a_vCentre)
{
    IKHkEnemy* const* ppList = CKHkR5Hero::GetEnemiesList();
    // The list ends with a null entry and may itself be null. The walk also ends once the slots
    // are full, so from then on enemies in the radius are not killed by this loop either.
    for (; ppList && *ppList && ui8CapturedCount < ui8MaxCaptured; ++ppList)
    {
        CKHkR5Enemy* pEnemy = CKHkR5Hero::AsR5Enemy(*ppList);
        if (!pEnemy)
        {
            continue;
        }
        // Such an enemy is taken by its state alone, without a distance test here. One already
        // captured just has its squad reported again for this frame.
        if (pEnemy->ExtIsSeizableAndStoned())
        {
            if (IsEnemyInList(pEnemy))
            {
                SpawnCut.Meet(SquadOf(pEnemy));
            }
            else if (!IsKilled(pEnemy) && AddEnemyToList(pEnemy))
            {
                // Called only after a slot was found, so an enemy is never marked as taken without
                // being carried.
                pEnemy->ExtTakenEnemy();
                pEnemy->ExtPlayAnimNum(c_u8CapturedAnim);
                // A captured enemy must stop pulling, or the whirlwind would be drawn to what it
                // already carries. The next frame looks for another.
                pMagneticEnemy = pMagneticEnemy == pEnemy ? nullptr : pMagneticEnemy;
                SpawnCut.Meet(SquadOf(pEnemy));
            }
        }
        else if (!pEnemy->ExtIsStunable() && !IsKilled(pEnemy) &&
                 KVec::Length(KVec::Sub(pEnemy->m_vPosition, a_vCentre)) < fCaptureRadius)
        {
            // Reached by a living enemy that can be neither seized nor stunned and stands inside
            // the capture radius: it is killed on the spot and needs no slot.
            pEnemy->SetKilled(true);
            pMagneticEnemy = pMagneticEnemy == pEnemy ? nullptr : pMagneticEnemy;
        }
    }
    SpawnCut.fPeriod = 1.0f;
    // Steps once per frame, after the loop has reported the squads it met.
    SpawnCut.Step(a_fDt);
}

// Takes the first free slot and counts it. The enemy starts from where it stands: its own height,
// and its level distance from the main mesh as radius, so 3 along x and 4 along z give 5. With no
// free slot it returns false and the enemy is left as it was.
bool CKR5ComboTwisterData::AddEnemyToList(CKHkR5Enemy* a_pEnemy)
{
    for (uint8_t i = 0; aCaptured && i < ui8MaxCaptured; ++i)
    {
        SCaptured& entry = aCaptured[i];
        if (!entry.pEnemy)
        {
            CVector3 const vMain = NodePosition(pTwisterNode);
            float const fDx = a_pEnemy->m_vPosition.x - vMain.x;
            float const fDz = a_pEnemy->m_vPosition.z - vMain.z;
            entry = {a_pEnemy, a_pEnemy->m_vPosition.y, std::sqrt(fDx * fDx + fDz * fDz), 0.0f};
            ++ui8CapturedCount;
            return true;
        }
    }
    return false;
}

bool CKR5ComboTwisterData::IsEnemyInList(CKHkR5Enemy const* a_pEnemy) const
{
    // The test for a null enemy is needed because free slots hold null too; without it a null
    // would be found in the list.
    for (uint8_t i = 0; a_pEnemy && aCaptured && i < ui8MaxCaptured; ++i)
    {
        if (aCaptured[i].pEnemy == a_pEnemy)
        {
            return true;
        }
    }
    return false;
}

void CKR5ComboTwisterData::FreeKilledEntries()
{
    // Clears the slot and lowers the count together. The count must equal the number of used
    // slots, since CheckEnemis decides by it whether there is room.
    for (uint8_t i = 0; aCaptured && i < ui8MaxCaptured; ++i)
    {
        if (aCaptured[i].pEnemy && IsKilled(aCaptured[i].pEnemy))
        {
            aCaptured[i] = SCaptured();
            --ui8CapturedCount;
        }
    }
}

void CKR5ComboTwisterData::UpdateTwistedEnemis(float a_fDt, CVector3 const& a_vCentre)
{
    // The same step is used for climbing and for the change of radius, so a faster rise also pulls
    // enemies in or out faster.
    float const fRise = fRiseSpeed * a_fDt;
    float const fMainY = NodePosition(pTwisterNode).y;
    float const fSpan = fFunnelHeightTop - fFunnelHeightBottom;
    for (uint8_t i = 0; aCaptured && i < ui8MaxCaptured; ++i)
    {
        SCaptured& entry = aCaptured[i];
        if (!entry.pEnemy)
        {
            continue;
        }
        entry.fHeight += fRise;
        float const fH = entry.fHeight - fMainY;
        // An enemy carried above the funnel's top is killed and its slot freed, which makes room
        // for another capture in the next frame.
        if (fH > fFunnelHeightTop)
        {
            entry.pEnemy->SetKilled(true);
            entry = SCaptured();
            --ui8CapturedCount;
            continue;
        }
        // Equal heights leave no slope: the funnel is its bottom radius.
        float const fRadius =
            fSpan != 0.0f
                ? std::fabs((fFunnelRadiusTop - fFunnelRadiusBottom) * (fH - fFunnelHeightBottom) / fSpan +
                            fFunnelRadiusBottom)
                : fFunnelRadiusBottom;
        // Moves one step towards the funnel's wall and does not stop on it, so the radius swings
        // around the wall by up to a step. The wall is a straight line between the two ends: with
        // radius 1 at height 0 and radius 3 at height 4, it is 1.5 at height 1.
        entry.fRadius += entry.fRadius < fRadius ? fRise : -fRise;
        entry.fAngle += fOrbitSpeed * a_fDt;
        CVector3 const vAt(a_vCentre.x + std::sin(fOrbitPhase) * entry.fRadius, entry.fHeight,
                           a_vCentre.z + std::cos(fOrbitPhase) * entry.fRadius);
        // Both the enemy's own position and its drawn leaf are set, so distance tests and the
        // picture agree.
        entry.pEnemy->m_vPosition = vAt;
        PlaceNode(entry.pEnemy->GetSceneLeaf(), vAt);
    }
}

// Kills what is still carried and frees the slots. Entries are cleared as well as killed, so a
// later call finds nothing to do.
void CKR5ComboTwisterData::StopTwistedEnemis()
{
    for (uint8_t i = 0; aCaptured && i < ui8MaxCaptured; ++i)
    {
        if (aCaptured[i].pEnemy)
        {
            aCaptured[i].pEnemy->SetKilled(true);
            aCaptured[i] = SCaptured();
        }
    }
    ui8CapturedCount = 0;
}

// ---- Effects ----

CVector3 CKR5ComboTwisterData::SkyArcEnd(CVector3 const& a_vFrom, CVector3 const& a_vDirection)
{
    // Solves for the point where the line meets the upper plane of the view. With the normal (0,
    // 1, 0), a plane distance of -10 and a start at height 2 going straight up, fT is 8 and the
    // end lies at 2 + 9 = 11. Without a plane, or with a direction parallel to it, fT stays 0 and
    // the arc is one unit long.
    CVector3 vNormal;
    float fDistance = 0.0f;
    float fT = 0.0f;
    if (m_pOutlet->UpperFrustumPlane(vNormal, fDistance))
    {
        float const fDot = KVec::Dot(vNormal, a_vDirection);
        fT = fDot != 0.0f ? -(KVec::Dot(vNormal, a_vFrom) + fDistance) / fDot : 0.0f;
    }
    // One unit beyond the top of the view.
    return KVec::AddScaled(a_vFrom, a_vDirection, fT + 1.0f);
}

void CKR5ComboTwisterData::UpdateTwisterFx(float a_fDt)
{
    CVector3 const vMain = NodePosition(pTwisterNode);
    if (pSkyArcFx)
    {
        // The direction of the old end is kept and its length worked out anew, so the arc moves
        // along with the whirlwind and the camera and still ends above the view.
        vSkyArcEnd = SkyArcEnd(vMain, KVec::Normalized(KVec::Sub(vSkyArcEnd, vMain)));
        m_pOutlet->SetArc(pSkyArcFx, vSkyArcEnd, vMain, this);
        // A finished arc is unlocked and forgotten, and the next frame takes a new one. Without
        // the unlock the effect would stay held by this object.
        if (!m_pOutlet->IsEffectRunning(pSkyArcFx))
        {
            m_pOutlet->UnLockEffect(pSkyArcFx, this);
            pSkyArcFx = nullptr;
        }
    }
    else if ((pSkyArcFx = m_pOutlet->TakeEffect(&SkyArcData, this)) != nullptr)
    {
        // The two random values tilt the arc sideways while the upward part is fixed at 1, so it
        // always rises.
        float const fU = KRandSignedHalf(KRandK());
        float const fW = KRandSignedHalf(KRandK());
        vSkyArcEnd = SkyArcEnd(vMain, KVec::Normalized(CVector3(fU, 1.0f, fW)));
        m_pOutlet->SetArc(pSkyArcFx, vMain, vSkyArcEnd, this);
        RequestSound(eSoundSkyArc, false, 1.0f, true);
    }

    // If no effect is free the timer is not reset, so the request is repeated in the next frame
    // and not after another full period.
    IKFx* pGroundArc = fGroundArcTimer > fGroundArcPeriod ? m_pOutlet->TakeEffect(&GroundArcData, this) : nullptr;
    if (pGroundArc)
    {
        CVector3 const vStart = KVec::Add(vMain, vGroundArcOffset);
        CVector3 vRight(1.0f, 0.0f, 0.0f), vUp(0.0f, 1.0f, 0.0f), vForward(0.0f, 0.0f, 1.0f);
        m_pOutlet->CameraAxes(vRight, vUp, vForward);
        // Half of the values from 0 to 65535 lie below 32768, so left and right are equally
        // likely.
        float const fSide = KRandK() < 32768u ? 1.0f : -1.0f;
        float const fA = KRandUnit(KRandK());
        // Zero or negative, so the arc runs level or downwards from its start.
        float const fB = -0.5f * KRandUnit(KRandK());
        float const fM = KRandUnit(KRandK());
        // The reach grows with the whirlwind's current size: a scale of 2 and a draw of 0.5 give 3
        // * 0.5 = 1.5.
        float const fReach = (Scale.m_fCurrent + 1.0f) * fM;
        CVector3 const vAcross = KVec::AddScaled(KVec::AddScaled(KVec::Scale(vRight, fSide), vForward, fA), vUp, fB);
        CVector3 const vEnd = KVec::AddScaled(vStart, vAcross, fReach);
        m_pOutlet->SetArc(pGroundArc, vStart, vEnd, this);
        m_pOutlet->UnLockEffect(pGroundArc, this);  // it plays out by itself
        fGroundArcTimer = 0.0f;
    }
    else
    {
        fGroundArcTimer += a_fDt;
    }

    if (pRingNode)
    {
        float const fRingScale = RingScale.UpdateCurrentValue(a_fDt);
        pRingNode->SetLocalScale(fRingScale);
        // The ring swings between 0 and fRingSwingAngle. The direction turns after a limit has
        // been passed, so the angle overshoots by up to one frame's step. Setting a sign and not
        // flipping it keeps the ring from sticking outside if the way back takes several frames.
        if (fRingAngle > fRingSwingAngle)
        {
            i8RingDir = -1;
        }
        else if (fRingAngle < 0.0f)
        {
            i8RingDir = 1;
        }
        fRingAngle += a_fDt * float(i8RingDir) * fRingSwingSpeed;
        pRingNode->LocalRotate(CVector3(1.0f, 0.0f, 0.0f), fRingAngle * c_fDegreesPerRadian);
    }
}

// ---- Bounding spheres ----

void CKR5ComboTwisterData::AttachBS(CKBoundingSphere* a_pS1, CKBoundingSphere* a_pS2, CKBoundingSphere* a_pCentre)
{
    // Without the main mesh nothing is attached, and the sphere pointers keep their former values.
    if (!pTwisterNode)
    {
        return;
    }
    CVector3 const vAbove(0.0f, 1.0f, 0.0f);
    for (CKBoundingSphere* pSphere : {a_pS1, a_pS2})
    {
        // A sphere already under the mesh is left in place, so calling this again changes its
        // radius alone.
        if (pSphere && pSphere->m_pParent != pTwisterNode)
        {
            HangUnder(pTwisterNode, pSphere, &vAbove);
        }
    }
    if (a_pS1)
    {
        // The radii come from the capture radius at the time of the call. They do not follow a
        // later level change by themselves, so the call has to be repeated for that.
        a_pS1->m_fRadius = fCaptureRadius - c_fInnerSphereShrink;
    }
    if (a_pS2)
    {
        a_pS2->m_fRadius = fCaptureRadius * c_fOuterSphereGrowth;
    }
    if (a_pCentre)
    {
        // Hangs from the root and not from the mesh, because UpdateTwister places it at the centre
        // directly; under the mesh it would also be carried around the orbit.
        KAttachToRootNode(a_pCentre);
        a_pCentre->m_fRadius = fCenterSphereRadius;
    }
    // Kept as plain references: Destroy does not delete the spheres, so they must outlive their
    // use here.
    pSphere1 = a_pS1;
    pSphere2 = a_pS2;
    pCenterSphere = a_pCentre;
}
