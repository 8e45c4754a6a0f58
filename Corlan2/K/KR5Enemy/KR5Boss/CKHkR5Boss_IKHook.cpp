// The boss hook's record, creation, destruction and the parts of its life
// cycle that do not belong to one state.
#include <cmath>
#include <cstring>
#include <new>

#include "Commun/K/KHero/IKHkHero.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KCore/CGround.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"
#include "SceneLib/src/plcore/LwMatrix.h"

namespace
{
// Copies sizeof the destination bytes straight from the file, so a member's declared type is also
// its width in the record. Given an array, T is the whole array type and one call reads every
// element. Changing the type or bound of a member read this way shifts everything after it.
template <class T>
bool ReadValue(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof a_rValue);
}

// A reference of another kind than asked reads as null: the boss then does
// without that piece, as it does when the level names none.
template <class T>
bool ReadRef(IKFile* a_pFile, T*& a_pOut)
{
    return KReadReferenceOfKind(a_pFile, a_pOut, T::c_uIdent, false);
}
// N comes from the member's declaration, so the array bound is also the number of references taken
// from the record. The first failed read ends the loop and leaves the later entries as they were.
template <class T, size_t N>
bool ReadRefs(IKFile* a_pFile, T* (&a_apOut)[N])
{
    for (T*& p : a_apOut)
    {
        if (!ReadRef(a_pFile, p))
        {
            return false;
        }
    }
    return true;
}
// As with ReadRefs, the array bound fixes how many blocks the record must hold, and the first
// block that fails ends the loading.
template <class T, size_t N>
bool LoadAll(IKFile* a_pFile, ESerializationType a_eType, T (&a_aData)[N])
{
    for (T& d : a_aData)
    {
        if (!d.Load(a_pFile, a_eType))
        {
            return false;
        }
    }
    return true;
}
}  // namespace

CKHkR5Boss::CKHkR5Boss()
{
    m_MovingPosition.m_vTarget = CVector3();
    m_MovingPosition.m_vCurrent = CVector3();
}

CKHkR5Boss::~CKHkR5Boss()
{
    FreeSequences();
}

// Only the table of pointers belongs to the boss; the sequences it points at come from file
// references and are not deleted. Pointer and count are reset together, so a second call does
// nothing and GetCurrentSequence then answers null.
void CKHkR5Boss::FreeSequences()
{
    delete[] m_ppSequences;
    m_ppSequences = nullptr;
    m_u8SequenceCount = 0;
}

// Besides the ordinary teardown, Load calls this when a record fails halfway, so it has to cope
// with effect data of which only some has been loaded.
void CKHkR5Boss::Destroy()
{
    for (CKShockWaveFxData& d : m_aShockWaves)
    {
        d.Destroy();
    }
    for (CKCameraQuakeDatas& d : m_aQuakes)
    {
        d.Destroy();
    }
    m_ChargeEffect.Destroy();
    for (CKExplosionFxData& d : m_aExplosions)
    {
        d.Destroy();
    }
    m_Flash.Destroy();
    for (CKElectricArcFxData& d : m_aArcs)
    {
        d.Destroy();
    }
    m_PowerBall.Destroy();
    FreeSequences();
}

// Returns 1 on success and 0 on failure. Only eSerializationLevel carries the boss's own record;
// for another type the base class's success is enough and no member is touched.
int CKHkR5Boss::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHook::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // A repeated load would otherwise lose the old table, and a new record with no sequences would
    // keep the old count.
    FreeSequences();
    // The order of these operands is the layout of the record. Each && stops at the first failure,
    // so nothing is read from a wrong offset after a short read. A member added, removed or moved
    // here needs the same change in the data.
    bool bOk = ReadRef(a_pFile, m_pSounds) && ReadRef(a_pFile, m_pAnims) && ReadRefs(a_pFile, m_apRiderAnims) &&
               ReadRef(a_pFile, m_pWeakPointAnims) && ReadRef(a_pFile, m_pLeverAnims) &&
               ReadRefs(a_pFile, m_apSpecialVolumes) && ReadRefs(a_pFile, m_apBodyVolumes) &&
               ReadRefs(a_pFile, m_apHotSpots) && ReadRefs(a_pFile, m_apCollisionMeshes) &&
               ReadRef(a_pFile, m_pBossNode) && ReadRef(a_pFile, m_pWeakPointNode) && ReadRef(a_pFile, m_pTrailNode) &&
               ReadRef(a_pFile, m_pLeverNode) && ReadRef(a_pFile, m_pLeverEffectNode) &&
               ReadRef(a_pFile, m_pHitPointEffectNode) && ReadRef(a_pFile, m_pRayNode) && ReadRef(a_pFile, m_pGrid) &&
               ReadRefs(a_pFile, m_apProjectileTypes) && ReadRef(a_pFile, m_pShadow) &&
               ReadRefs(a_pFile, m_apParticles) && ReadRefs(a_pFile, m_apGlowNodes) && ReadRefs(a_pFile, m_apCameras) &&
               ReadValue(a_pFile, m_afCameraDistances) && LoadAll(a_pFile, a_eType, m_aTriggers) &&
               ReadValue(a_pFile, m_vInitialPosition.x) && ReadValue(a_pFile, m_vInitialPosition.y) &&
               ReadValue(a_pFile, m_vInitialPosition.z) && ReadValue(a_pFile, m_fWalkSpeed) &&
               ReadValue(a_pFile, m_fUsableDistance) && ReadValue(a_pFile, m_fMountHeight) &&
               ReadValue(a_pFile, m_fMountDuration) && ReadValue(a_pFile, m_HeroImpulse) &&
               ReadValue(a_pFile, m_afTimings) && ReadValue(a_pFile, m_afVibrationDurations) &&
               ReadValue(a_pFile, m_au8VibrationIntensities) && ReadValue(a_pFile, m_fVibrationDistance) &&
               ReadValue(a_pFile, m_afAttackRanges) && ReadValue(a_pFile, m_fFootstepPitch) &&
               ReadValue(a_pFile, m_fFootstepSpread) && ReadValue(a_pFile, m_u8Damage) &&
               ReadValue(a_pFile, m_u8InitialLifePoints);
    uint8_t u8Count = 0;
    bOk = bOk && ReadValue(a_pFile, u8Count);
    if (bOk && u8Count)
    {
        // The trailing parentheses set every entry to null, so a read that fails partway leaves no
        // wild pointers behind. The nothrow form turns a failed allocation into a failed load
        // instead of an exception.
        m_ppSequences = new (std::nothrow) CKR5BossSequence*[u8Count]();
        bOk = m_ppSequences != nullptr;
        // The count is set only once the table exists, which keeps count and pointer in agreement
        // for GetCurrentSequence.
        m_u8SequenceCount = bOk ? u8Count : 0;
        for (uint8_t i = 0; bOk && i < u8Count; ++i)
        {
            bOk = ReadRef(a_pFile, m_ppSequences[i]);
        }
    }
    bOk = bOk && LoadAll(a_pFile, a_eType, m_aShockWaves) && ReadValue(a_pFile, m_afJumpOverHeights) &&
          ReadValue(a_pFile, m_fShockWaveHeight) && LoadAll(a_pFile, a_eType, m_aQuakes) &&
          m_ChargeEffect.Load(a_pFile, a_eType) && LoadAll(a_pFile, a_eType, m_aExplosions) &&
          m_Flash.Load(a_pFile, a_eType) && LoadAll(a_pFile, a_eType, m_aArcs) &&
          ReadValue(a_pFile, m_afArcIntervals) && ReadValue(a_pFile, m_fArcDuration) &&
          m_PowerBall.Load(a_pFile, a_eType) && ReadValue(a_pFile, m_afQuakeAmplitudes) &&
          ReadValue(a_pFile, m_fQuakeDistance) && ReadValue(a_pFile, m_fWoundTime) &&
          ReadValue(a_pFile, m_fFootDownDistance) && ReadValue(a_pFile, m_fFootUpDistance) &&
          ReadValue(a_pFile, m_afTrailFade) && ReadValue(a_pFile, m_u8TrailAlpha) &&
          ReadValue(a_pFile, m_afLeverEffectFade) && ReadValue(a_pFile, m_u8LeverEffectAlpha) &&
          ReadValue(a_pFile, m_afHitPointEffectFade) && ReadValue(a_pFile, m_u8HitPointEffectAlpha) &&
          ReadValue(a_pFile, m_afRayFade) && ReadValue(a_pFile, m_u8RayAlpha) && ReadValue(a_pFile, m_fDodgeScale) &&
          ReadValue(a_pFile, m_fDodgeTime) && ReadValue(a_pFile, m_u32ActionId);
    if (!bOk)
    {
        // A short record keeps nothing it could later be read through.
        Destroy();
        return 0;
    }
    return 1;
}

// Installs the state table and its count, with the boss in no state yet; PlaceAtStart later puts
// it in eStatic. The triggers get their own post-load pass only for level data, the same case in
// which Load filled them.
int CKHkR5Boss::PostLoad(ESerializationType a_eType)
{
    if (!IKLife::PostLoad(a_eType))
    {
        return 0;
    }
    if (a_eType == eSerializationLevel)
    {
        m_u8State = c_u8NoState;
        m_u8StateCount = c_u8StateCount;
        m_pStateFuncs = m_aStateFuncs;
        for (CTriggerStarter& t : m_aTriggers)
        {
            t.PostLoad(a_eType);
        }
    }
    return 1;
}

// Null has two causes: an index outside the table, or an entry whose reference read as null.
// Callers must test the result. With three sequences, indices 0 to 2 reach the table, while -1 and
// 3 give null.
CKR5BossSequence* CKHkR5Boss::GetCurrentSequence() const
{
    bool const bValid = m_ppSequences && m_i16SequenceIndex >= 0 && m_i16SequenceIndex < m_u8SequenceCount;
    return bValid ? m_ppSequences[m_i16SequenceIndex] : nullptr;
}

// Resets run-time values only and leaves what Load read alone. The flags are assigned, not merged,
// so freeze, leader-changed and sleep-body-volumes all drop and the camera system bit alone
// remains. The bool argument is not used.
void CKHkR5Boss::SetDefaultState(bool)
{
    m_u32BossFlags = eFlagCameraSystem;
    m_u32Phase = 0;
    m_u32Request = 0;
    m_pCurrentChargeEffect = nullptr;
    m_pCurrentShockWave = nullptr;
    m_fCurrentShockWaveJumpOver = 0.0f;
    m_pRider = nullptr;
    m_i16SequenceIndex = 0;
    m_fWalkResumeTime = 0.0f;
    m_GroundContactIn.m_fFirstDepthTolerance = 1.0f;
    m_GroundContactIn.m_fSecondDepthTolerance = 1.0f;
    m_GroundContactIn.m_ui32IncludeMask = 1;
    m_GroundContactIn.m_ui32ExcludeMask = 8;
    m_GroundContactOut = CGroundContactDatasInOut{};
}

// Returns 0 when the state is null or of another kind, and 1 when the kind matches. A matching
// state whose value is neither 0 nor 1 still returns 1 but changes nothing.
int CKHkR5Boss::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32DeadGameState)
    {
        return 0;
    }
    if (a_pState->m_u32Value == 0)
    {
        SwitchState(eStatic);
    }
    else if (a_pState->m_u32Value == 1)
    {
        // Dead at once: the current state leaves, Death is entered without its enter step.
        if (m_pStateFuncs && m_u8State < c_u8StateCount)
        {
            (this->*m_pStateFuncs[m_u8State])(nullptr, eEventExit, eDeath);
        }
        // The state is written directly, so the steps below must set the pose, cameras, collision
        // mesh, shadow and rider control themselves.
        m_u8State = eDeath;
        CAnimatedNode* pNode = BossAnimatedNode();
        // A dictionary too short for the death pose plays nothing.
        if (pNode && m_pAnims && m_pAnims->m_ppAnimations && c_u32AnimDead < m_pAnims->m_u32Count)
        {
            pNode->SetNextAnimation(m_pAnims->m_ppAnimations[c_u32AnimDead], 0.0f);
        }
        SetBossCameraActive(0, false);
        SetBossCameraActive(1, false);
        m_u32BossFlags &= ~eFlagCameraSystem;
        m_u32BossFlags |= eFlagSleepBodyVolumes;
        if (m_apCollisionMeshes[1])
        {
            m_apCollisionMeshes[1]->SetActive(true);
        }
        DesactiveShadow();
        EnableManualLeaderSwitch();
        // The motion field is replaced inside m_u32Phase without disturbing the other fields
        // packed there. PlaceAtStart compares GetMotion() with this same value to choose between
        // laying out a dead boss and starting a live one.
        m_u32Phase = (m_u32Phase & ~c_u32MotionMask) | c_u32MotionDead;
        SetMovementRequest(c_u32MotionDead);
    }
    return 1;
}

// In eHeroLinked the state alone decides. In eOnGroundHurt and eWakeUp the hero counts as linked
// only while the rider field, shifted down, reads exactly 2; a value of 1 there gives false.
bool CKHkR5Boss::IsHeroLink(unsigned) const
{
    bool const bHolding = ((m_u32Phase & c_u32RiderMask) >> c_uRiderShift) == 2;
    return m_u8State == eHeroLinked || ((m_u8State == eOnGroundHurt || m_u8State == eWakeUp) && bHolding);
}

// False when there is no leader position, no grid, or the leader stands outside the grid. The cell
// found is thrown away, so m_LeaderCell does not change.
bool CKHkR5Boss::IsHeroOnBossGrid(unsigned) const
{
    CVector3 vLeader;
    CPFCellIndex cell;
    return GetLeaderPosition(vLeader) && m_pGrid && m_pGrid->FindIndexFromVector(vLeader, cell);
}

// Here 0 means answered and 1 means not answered, the reverse of Load and SetGameState. The answer
// is a pointer to a member function, not a value, so the numbers and the signatures behind them
// must stay matched to what the asker expects.
int CKHkR5Boss::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
    if (!pInfo)
    {
        return 1;
    }
    switch (pInfo->m_u32AccessorId)
    {
    case 100: pInfo->Offer<&CKHkR5Boss::GetCurrentLifePoint>(); return 0;
    case 101: pInfo->Offer<&CKHkR5Boss::IsHurt>(); return 0;
    case 102: pInfo->Offer<&CKHkR5Boss::IsHeroLink>(); return 0;
    case 103: pInfo->Offer<&CKHkR5Boss::IsHeroOnBossGrid>(); return 0;
    case 104: pInfo->Offer<&CKHkR5Boss::IsBossOrientationXPos>(); return 0;
    case 105: pInfo->Offer<&CKHkR5Boss::IsBossOrientationXNeg>(); return 0;
    case 106: pInfo->Offer<&CKHkR5Boss::IsBossOrientationZPos>(); return 0;
    case 107: pInfo->Offer<&CKHkR5Boss::IsBossOrientationZNeg>(); return 0;
    default: return 1;
    }
}

// Fills the caller's hit record. The boss's position is written in every case; then either the
// full impulse and damage, or all zeros when the hero has cleared the current shock wave by
// jumping.
void CKHkR5Boss::AnswerHeroHit(SHeroHitProperties& a_rHit) const
{
    CVector3 vRight, vAt, vPosition;
    GetBossFrame(vRight, vAt, vPosition);
    a_rHit.m_vHitPosition = vPosition;
    bool bJumpedOver = false;
    // pWave is null when no wave is running. The test of a_rHit.m_pVolume for null below keeps two
    // null pointers from matching and passing for a wave hit.
    IKBoundingVolume const* pWave = m_pCurrentShockWave ? m_pCurrentShockWave->m_Sphere.m_pVolume : nullptr;
    // The wave's own volume is what tells it apart; its class is the effect pool's sphere.
    if (a_rHit.m_pVolume && a_rHit.m_pVolume == pWave && a_rHit.m_pHero &&
        a_rHit.m_pHero->ExtIsJumping())
    {
        // Height is measured from the ground under the hero, so sloping or raised floors do not
        // matter. With the hero at y 3.2 over ground at 2.0 the height is 1.2; a threshold of 1.2
        // or less counts as cleared, since equality passes.
        float const fHeight = a_rHit.m_pHero->ExtGetPos().y - a_rHit.m_pHero->ExtGetPosOnGround().y;
        bJumpedOver = fHeight >= m_fCurrentShockWaveJumpOver;
    }
    if (bJumpedOver)
    {
        a_rHit.m_afValues[0] = a_rHit.m_afValues[1] = a_rHit.m_afValues[2] = 0.0f;
        a_rHit.m_u8Byte0 = 0;
        return;
    }
    a_rHit.m_afValues[0] = m_HeroImpulse.m_fHorizontalSpeed;
    a_rHit.m_afValues[1] = m_HeroImpulse.m_fVerticalSpeed;
    a_rHit.m_afValues[2] = m_HeroImpulse.m_fDeceleration;
    a_rHit.m_u8Byte0 = m_u8Damage;
}

// Both cameras go off first, so switching the system on, even twice in a row, starts again from
// camera 0 with camera 1 inactive.
void CKHkR5Boss::SetActiveBossCameraSystem(bool a_bOn)
{
    SetBossCameraActive(0, false);
    SetBossCameraActive(1, false);
    if (a_bOn)
    {
        m_u32SelectedCamera = 0;
        SetBossCameraActive(0, true);
        UpdateCamera(nullptr);
        m_u32BossFlags |= eFlagCameraSystem;
    }
    else
    {
        m_u32BossFlags &= ~eFlagCameraSystem;
    }
}

// Box aligned to the world axes around the boss, longer on one side: 4 units against the right
// vector, 2 along it, and 4 each way along the facing. At (10, 0, 20) with right +X and facing +Z,
// it runs from (6, 0, 16) to (12, 0, 24).
void CKHkR5Boss::GetFootprint(CVector3& a_rvMin, CVector3& a_rvMax) const
{
    CVector3 vRight, vAt, vPosition;
    GetBossFrame(vRight, vAt, vPosition);
    CVector3 const vBack = KVec::Sub(vPosition, KVec::Add(KVec::Scale(vRight, 4.0f), KVec::Scale(vAt, 4.0f)));
    CVector3 const vFront = KVec::Add(vPosition, KVec::Add(KVec::Scale(vRight, 2.0f), KVec::Scale(vAt, 4.0f)));
    // A turned boss can swap which corner has the smaller x or z. With right -X and facing -Z in
    // the same place, back is (14, 0, 24) and front (8, 0, 16), so the corners need sorting.
    a_rvMin = CVector3(std::min(vBack.x, vFront.x), vBack.y, std::min(vBack.z, vFront.z));
    a_rvMax = CVector3(std::max(vBack.x, vFront.x), vFront.y, std::max(vBack.z, vFront.z));
}

// Marks or clears the footprint at the place where the boss node stands now. Clearing must
// therefore happen before the node is moved and marking after it, or the wrong area is changed.
void CKHkR5Boss::SetCurrentBossPositionPFDynamicObstacle(bool a_bOn)
{
    CKSrvPathFinding* pService = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
    if (!pService)
    {
        return;
    }
    CVector3 vRight, vAt;
    CPFPoint point;
    GetBossFrame(vRight, vAt, point.m_vPosition);
    // This call supplies the node index that GetNode uses below; when it fails there is no graph
    // node to mark.
    if (!pService->UpdateGraphNodeIndex(point))
    {
        return;
    }
    if (CKPFGraphNode* pNode = pService->GetNode(point.m_i16NodeIndex))
    {
        CVector3 vMin, vMax;
        GetFootprint(vMin, vMax);
        pNode->m_Area.SetDynamicObstacle(vMin, vMax, a_bOn);
    }
}

void CKHkR5Boss::Start()
{
    IKHook::Start();
    m_u32SelectedCamera = 0;
    SetBossCameraActive(0, true);
}

void CKHkR5Boss::Stop()
{
    IKHook::Stop();
    SetBossCameraActive(0, false);
    SetBossCameraActive(1, false);
    UnlinkHero();
}

void CKHkR5Boss::Restart()
{
    m_u32SelectedCamera = 0;
    SetBossCameraActive(0, true);
    // With the sector not loaded only the camera is reset here; the placing is left to
    // SectorNowValid.
    if (m_u32Flags & eLifeSectorNotLoaded)
    {
        return;
    }
    // Has to come before PlaceAtStart, which moves the node: the old obstacle is found from the
    // old position.
    SetCurrentBossPositionPFDynamicObstacle(false);
    PlaceAtStart(true);
}

void CKHkR5Boss::SectorNowValid()
{
    PlaceAtStart(false);
}

// Shared by Restart, with true, and SectorNowValid, with false. A dead boss is laid out at its
// death position, a live one goes back to its start with full life; then cells, fades, timers and
// effects are reset for both. Work tied to a newly loaded sector, such as attaching meshes and
// unlooping sounds, is skipped on a restart.
void CKHkR5Boss::PlaceAtStart(bool a_bRestart)
{
    m_GroundContactOut = CGroundContactDatasInOut{};  // no ground found yet
    if (m_pGrid)
    {
        // The grid's height replaces the one read from the record, so the boss starts level with
        // its grid.
        m_vInitialPosition.y = m_pGrid->m_vOrigin.y;
    }
    CVector3 vPlace = m_vInitialPosition;
    if (GetMotion() == c_u32MotionDead)
    {
        vPlace = m_vDeathPosition;
        if (m_pBossNode)
        {
            PlaceBossNode(vPlace);
            // Must follow PlaceBossNode, which writes an identity rotation and would wipe out the
            // facing.
            m_pBossNode->SetLocalAtWithRespectToUp(m_vDeathFacing, g_unitYVector);
        }
        m_u32OrientationIndex = 3;
        if (m_pGrid)
        {
            m_pGrid->FindIndexFromVector(vPlace, m_BossCell);
        }
        SetCurrentBossPositionPFDynamicObstacle(true);
        if (!a_bRestart)
        {
            AttachCollisionMeshes();  // the dead boss's mesh follows it too
        }
    }
    else
    {
        if (a_bRestart)
        {
            // On a restart the change goes through SwitchState; after a sector load the state is
            // simply assigned, with no exit or enter step run from here.
            SwitchState(eStatic);
        }
        else
        {
            m_u8State = eStatic;
        }
        if (m_pBossNode)
        {
            PlaceBossNode(vPlace);
        }
        // PlaceBossNode has just left the node unrotated, facing +Z, and 3 is the index
        // TakeOrientationFromNode gives for that direction.
        m_u32OrientationIndex = 3;
        if (m_pGrid)
        {
            m_pGrid->FindIndexFromVector(vPlace, m_BossCell);
        }
        m_u32BossFlags |= eFlagLeaderChanged;
        // The collision service wakes only what sleeps and puts to sleep only what is awake.
        WakeSpecialVolume(0, true);
        for (uint32_t u = 1; u < 4; ++u)
        {
            WakeSpecialVolume(u, false);
        }
        SetBodyVolumesAwake(true);
        m_u8LifePoints = m_u8InitialLifePoints;
        if (!a_bRestart)
        {
            AttachCollisionMeshes();
        }
        SetCollisionMeshesActive(false);
        if (!a_bRestart)
        {
            // A sector loaded anew has lost the spot it showed.
            m_ShadowGround.m_u8InUse = 0;
        }
        ActiveShadow();
    }
    // Equal cells mean that the placing does not look like a step from wherever the boss stood
    // before.
    m_PreviousBossCell = m_BossCell;
    CVector3 vLeader;
    CPFCellIndex leader;
    bool const bLeader = GetLeaderPosition(vLeader);
    // The lookup goes into a local, so m_LeaderCell keeps its old value when the leader is missing
    // or off the grid. In that case the path status is cleared instead.
    if (m_pGrid && bLeader && m_pGrid->FindIndexFromVector(vLeader, leader))
    {
        m_LeaderCell = leader;
    }
    else if (m_pGrid)
    {
        m_pGrid->m_u32PathStatus = CKR5BossGrid::ePathNone;
    }
    m_MovingPosition.m_vTarget = m_vInitialPosition;
    m_MovingPosition.m_vCurrent = m_vInitialPosition;
    if (m_pTrailNode)
    {
        m_pTrailNode->m_ui32Flags |= CSGLeaf::eFlagHidden;
    }
    for (CSmoothedFloat32Linear& fade : m_aFades)
    {
        // Setting current and target together leaves no fade to run; the value jumps to zero at
        // once.
        fade.m_fCurrent = fade.m_fTarget = 0.0f;
    }
    // Entry 4 rests at a loaded value instead of zero, so this has to come after the loop that
    // zeroes them all.
    m_aFades[4].m_fCurrent = m_aFades[4].m_fTarget = m_afRayFade[3];
    // Clears four two-bit fields, at bits 9-10, 17-18, 19-20 and 21-22, which together make the
    // mask 0x7E0600. The other bits of m_u32Phase stay as they are.
    m_u32Phase &= ~((0x3u << 9) | (0x3u << 17) | (0x3u << 19) | (0x3u << 21));
    CKR5BossSequence const* pSequence = GetCurrentSequence();
    m_fAttackWait = pSequence ? pSequence->m_fAttackWait : 0.0f;
    m_fProjectileWait = 0.0f;
    m_fSecondTimer = 0.0f;
    ResetEffectsAtStart();
    if (m_pGrid)
    {
        m_pGrid->ResetCellProperties();
    }
    if (!a_bRestart)
    {
        for (uint32_t u = 0; m_pSounds && u < c_u32SoundCount; ++u)
        {
            if (CKSound* pSound = m_pSounds->GetKSound(u))
            {
                pSound->SetLoop(false);
            }
        }
    }
}

// The caller must have checked m_pBossNode, which is used here without a test. The whole local
// matrix is replaced, so any earlier rotation is lost.
void CKHkR5Boss::PlaceBossNode(CVector3 const& a_vPosition)
{
    // Written through the frame, without the identity mark: a node marked
    // identity with a position would lose it in every product.
    CMatrix34 m;
    LwMatrixSetIdentity(&m);
    m.pos = a_vPosition;
    m.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
    m_pBossNode->SetLocalMatrix(&m);
}

void CKHkR5Boss::TakeOrientationFromNode()
{
    CVector3 vRight, vAt, vPosition;
    GetBossFrame(vRight, vAt, vPosition);
    if (std::fabs(vAt.z) > 0.9f)
    {
        m_u32OrientationIndex = vAt.z > 0.0f ? 3 : 1;
    }
    else if (std::fabs(vAt.x) > 0.9f)
    {
        m_u32OrientationIndex = vAt.x > 0.0f ? 0 : 2;
    }
}

// The strike settings change only body volumes 8 to 13, while the touch settings change every
// volume present. The order of m_apBodyVolumes in the record therefore matters, and empty slots
// are skipped.
void CKHkR5Boss::SetBVConfig(eR5BVConfig a_eConfig)
{
    constexpr uint16_t c_u16Strike = 0x100;
    constexpr uint16_t c_u16NoStrike = 0x200;
    constexpr uint16_t c_u16Touch = 0x40;
    for (unsigned i = 0; i < c_uBodyVolumes; ++i)
    {
        IKBoundingVolume* pVolume = m_apBodyVolumes[i];
        if (!pVolume)
        {
            continue;
        }
        uint16_t& rBits = pVolume->m_ui16BVProperties;
        bool const bStriking = i >= 8 && i <= 13;
        switch (a_eConfig)
        {
        case eBVStrikeOn:
            // Strike and no-strike are separate bits that must stay opposite, so each setting
            // raises one and clears the other. Bits 0x0240 become 0x0140 here, with the touch bit
            // untouched.
            rBits = bStriking ? uint16_t((rBits | c_u16Strike) & ~c_u16NoStrike) : rBits;
            break;
        case eBVStrikeOff:
            rBits = bStriking ? uint16_t((rBits | c_u16NoStrike) & ~c_u16Strike) : rBits;
            break;
        case eBVAllTouch: rBits = uint16_t(rBits | c_u16Touch); break;
        case eBVAllNoTouch: rBits = uint16_t(rBits & ~c_u16Touch); break;
        }
    }
}

void CKHkR5Boss::ReleaseRider()
{
    // The pointer is kept before UnlinkHero runs, so handing control back does not depend on what
    // the unlinking leaves in m_pRider.
    IKHkHero* pFormer = m_pRider;
    UnlinkHero();
    if (pFormer)
    {
        pFormer->ExtReleaseControl();
    }
}

// Returns 0 for a message the boss knows and 1 for any other. A known message that arrives without
// its data still returns 0 and is otherwise ignored. The type behind a_pData depends on the
// message number alone, so sender and case must agree on it.
unsigned CKHkR5Boss::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    switch (a_u16Message)
    {
    case 0x093F:
        MountHero(static_cast<IKHkHero*>(a_pData));  // outside OnGroundHurt, or with no hero: nothing
        return 0;
    case 0x0940:
        // The rider field is cleared in both the phase and the request before the hero is let go.
        // Message 0x2602 below releases the rider without touching either field itself.
        m_u32Phase &= ~c_u32RiderMask;
        m_u32Request &= ~c_u32RiderMask;
        ReleaseRider();
        return 0;
    case 0x2602:
        ReleaseRider();
        return 0;
    case 0x0C32:
        if (a_pData)
        {
            AnswerHeroHit(*static_cast<SHeroHitProperties*>(a_pData));
        }
        return 0;
    case 0x1301:
        if (a_pData)
        {
            SetActiveBossCameraSystem(*static_cast<uint8_t const*>(a_pData) != 0);
        }
        return 0;
    case 0x1302:
        if (a_pData)
        {
            int32_t i32Value;
            // Copying the bytes makes no assumption about how the sender's data is aligned.
            std::memcpy(&i32Value, a_pData, sizeof i32Value);
            CVector3 vRight, vAt, vPosition;
            GetBossFrame(vRight, vAt, vPosition);
            if (i32Value == 1)
            {
                CAnimatedNode const* pNode = BossAnimatedNode();
                // Taken before SwitchState, so the walk can resume from the animation time the
                // node had when the message arrived. Without a node it resumes from zero.
                m_fWalkResumeTime = pNode ? pNode->m_fTime : 0.0f;
                SwitchState(eMoveFoward);
                if (m_pGrid)
                {
                    m_pGrid->FindIndexFromVector(vPosition, m_BossCell);
                }
                m_PreviousBossCell = m_BossCell;
                m_u32BossFlags |= eFlagLeaderChanged;
                m_u32Phase = (m_u32Phase & ~c_u32MotionMask) | 1;
            }
            else if (i32Value == 0)
            {
                SwitchState(eStatic);
                m_u32Phase &= ~c_u32MotionMask;
                SetBVConfig(eBVAllNoTouch);
            }
            // Runs for every value, including those other than 0 and 1, which switch no state.
            // Orientation and cell are refreshed before UpdatePF so that it works from the boss's
            // present place.
            TakeOrientationFromNode();
            if (m_pGrid)
            {
                m_pGrid->FindIndexFromVector(vPosition, m_BossCell);
            }
            UpdatePF();
        }
        return 0;
    case 0x1300:
        // A sequence the boss does not have is ignored: the current one stays.
        if (a_pData)
        {
            int16_t i16Index;
            std::memcpy(&i16Index, a_pData, sizeof i16Index);
            if (i16Index >= 0 && i16Index < m_u8SequenceCount)
            {
                m_i16SequenceIndex = i16Index;
            }
        }
        return 0;
    case 0x1303:
        if (a_pData)
        {
            // Only the lowest bit counts: 1 and 3 freeze the boss, 0 and 2 release it.
            bool const bFreeze = (*static_cast<uint8_t const*>(a_pData) & 1) != 0;
            m_u32BossFlags = bFreeze ? (m_u32BossFlags | eFlagFreeze) : (m_u32BossFlags & ~eFlagFreeze);
        }
        return 0;
    case 0x2603:
        if (a_pData)
        {
            // Here a_pData is an output: the sender's buffer must have room for the whole of
            // m_u32ActionId.
            std::memcpy(a_pData, &m_u32ActionId, sizeof m_u32ActionId);
        }
        return 0;
    default:
        return 1;
    }
}
