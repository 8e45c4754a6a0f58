// The death effect hook: record, wake and sleep, and the staged death frame
// by frame (camera, arcs, fade to black).
#include "Corlan2/K/KR5DeathFX/CKHkR5DeathFx.h"

#include <cmath>

#include "Corlan2/K/KR5DeathFX/CKR5DeathFxOutlet.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKFxData.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KServices/KServiceCamera/IKCamera.h"

namespace
{
// Plays the leader's death as a timed sequence, with its outside effects going through m_pOutlet.
// LifeAwaked resets the clocks and starts the run, Update advances fElapsed and drives camera,
// screen and arcs in that order, and LifeAsleeped restores the time scale, screen and camera flag.
// The flags in ui8DeathFxFlags mark how far the run has come, so the one-time steps of the fade
// happen once. Arcs live in a fixed set of blocks that move between a free list and the active
// ArcList, without allocation.
template <class T>
bool ReadValue(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof a_rValue);
}

bool ReadVector(IKFile* a_pFile, CVector3& a_rValue)
{
    return ReadValue(a_pFile, a_rValue.x) && ReadValue(a_pFile, a_rValue.y) && ReadValue(a_pFile, a_rValue.z);
}

CVector3 Scaled(CVector3 const& a_v, float a_f)
{
    return CVector3(a_v.x * a_f, a_v.y * a_f, a_v.z * a_f);
}

CVector3 Sum(CVector3 const& a_vA, CVector3 const& a_vB)
{
    return CVector3(a_vA.x + a_vB.x, a_vA.y + a_vB.y, a_vA.z + a_vB.z);
}

float Dot(CVector3 const& a_vA, CVector3 const& a_vB)
{
    return a_vA.x * a_vB.x + a_vA.y * a_vB.y + a_vA.z * a_vB.z;
}

// Unit length; a zero vector stays as it is.
CVector3 Unit(CVector3 const& a_v)
{
    float const fLength = std::sqrt(Dot(a_v, a_v));
    // The test avoids a division by zero.
    return fLength > 0.0f ? Scaled(a_v, 1.0f / fLength) : a_v;
}

// Clear and black differ only in alpha, so a fade between them darkens the picture without tinting
// it.
constexpr CColor c_Clear{0, 0, 0, 0};
constexpr CColor c_Black{0, 0, 0, 255};
constexpr CColor c_White{255, 255, 255, 255};
constexpr uint32_t c_u32ColorFade = 1;
constexpr uint32_t c_u32ColorHold = 0;
constexpr float c_fPresetInTime = 1.5f;
constexpr float c_fPresetOutTime = 0.2f;
constexpr float c_fFinalFadeTime = 1.0f;
}  // namespace

CKHkR5DeathFx::CKHkR5DeathFx() : m_pOutlet(CKR5DeathFxOutlet::Services())
{
    // Links all blocks into the free list; without this no arc could ever be taken.
    FreeArcs();
}

CKHkR5DeathFx::~CKHkR5DeathFx()
{
    FreeArcs();
}

void CKHkR5DeathFx::Destroy()
{
    FinalFlashFx.Destroy();
    ArcFlashFx.Destroy();
    ElectricArcFx.Destroy();
}

int CKHkR5DeathFx::RecursiveRegistration(ESerializationType a_eType)
{
    IKHook::RecursiveRegistration(a_eType);
    return 1;
}

int CKHkR5DeathFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHook::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // Only a level load carries the effect's own record; for other types the base part is all that
    // is read.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The reads follow the record's field order and must not be rearranged. The chain stops at the
    // first failure, leaving later fields as they were.
    bool const bOk =
        FinalFlashFx.Load(a_pFile, a_eType) && ArcFlashFx.Load(a_pFile, a_eType) &&
        ElectricArcFx.Load(a_pFile, a_eType) && ReadValue(a_pFile, fArcInterval) && ReadValue(a_pFile, fFadeEndTime) &&
        ReadValue(a_pFile, fTimeScale) && ReadValue(a_pFile, fDuration) && ReadValue(a_pFile, fFadeStartTime) &&
        ReadValue(a_pFile, ui8WeatherPreset) && KReadReferenceOfKind(a_pFile, pDeathCamera, IKCamera::c_uIdent, false) &&
        ReadValue(a_pFile, fGroundCameraSwitchTime) && ReadValue(a_pFile, ui8GroundCameraSwitchKind) &&
        ReadVector(a_pFile, vGroundCameraOffset) && ReadValue(a_pFile, afUnused) &&
        ReadValue(a_pFile, fFallCameraSwitchTime) && ReadValue(a_pFile, ui8FallCameraSwitchKind) &&
        ReadVector(a_pFile, vFallCameraOffset) && ReadVector(a_pFile, vCameraTargetOffset) &&
        KReadReferenceOfKind(a_pFile, pWakeFx, IKFxData::c_uIdent, false);
    return bOk ? 1 : 0;
}

int CKHkR5DeathFx::PostLoad(ESerializationType a_eType)
{
    int const iResult = IKLife::PostLoad(a_eType);
    pWakeFxNode = nullptr;
    return iResult;
}

void CKHkR5DeathFx::Start()
{
    IKHook::Start();
    // eFadeComplete may stay set here: UpdateScreen clears it when a fade starts, and LifeAwaked
    // overwrites all flags.
    ui8DeathFxFlags &= uint8_t(~(eActive | eFadeStarted));
}

// ---- Wake and sleep --------------------------------------------------------------------

void CKHkR5DeathFx::LifeAwaked()
{
    // Without heroes there is no leader to follow, so the run never becomes active and Update does
    // nothing.
    if (!m_pOutlet->HasHeroGroup())
    {
        return;
    }
    fElapsed = 0.0f;
    fArcTimer = 0.0f;
    pWakeFxNode = pWakeFx ? m_pOutlet->TakeEffect(pWakeFx, this) : nullptr;
    // An assignment, not an OR: it also drops the fade flags of an earlier run, so the fade can
    // play again.
    ui8DeathFxFlags = eActive;
    m_pOutlet->SetTimeScale(fTimeScale);
    m_pOutlet->ChangePreset(ui8WeatherPreset, c_fPresetInTime, this);
    m_pOutlet->SetCameraFlag(c_u32CameraFlagDeath, true);
    // Arcs of an earlier run still hold their nodes: given back, or the
    // effect service would never see them free again.
    for (SArc* pArc = ArcList; pArc; pArc = pArc->m_pNext)
    {
        m_pOutlet->UnLockEffect(pArc->m_pNode, this);
    }
    // Must follow the loop above, since FreeArcs forgets the node pointers the unlocking needs.
    FreeArcs();
    // Remembered at wake-up because a falling leader moves on; the fall camera is placed and aimed
    // from this point.
    vFallPosition = m_pOutlet->LeaderGround();
}

void CKHkR5DeathFx::LifeAsleeped()
{
    ui8DeathFxFlags &= uint8_t(~eActive);
    ReleaseWakeFx();
    m_pOutlet->ClearScreenColorization();
    m_pOutlet->StopPreset(ui8WeatherPreset, c_fPresetOutTime, this);
    // Repeated here although the end of the fade also does it: the effect may be put to sleep
    // before the fade has finished.
    m_pOutlet->SetTimeScale(1.0f);
    fElapsed = 0.0f;
    m_pOutlet->SetCameraFlag(c_u32CameraFlagDeath, false);
}

// ---- Frame -----------------------------------------------------------------------------

void CKHkR5DeathFx::Update(IKTime* a_pTime)
{
    if (!(ui8DeathFxFlags & eActive))
    {
        return;
    }
    float const fStep = a_pTime ? a_pTime->GetDelta(IKTime::ePlay) : 0.0f;
    fElapsed += fStep;
    // Running out of time only stops the frame work. Black screen, camera flag and preset stay
    // until LifeAsleeped undoes them.
    if (fElapsed >= fDuration)
    {
        ui8DeathFxFlags &= uint8_t(~eActive);
        return;
    }
    if (pDeathCamera)
    {
        UpdateCamera();
    }
    UpdateScreen(fStep);
    UpdateElectricArcs();
}

void CKHkR5DeathFx::UpdateCamera()
{
    SR5DeathView view;
    m_pOutlet->GetView(view);
    CVector3 const vGround = m_pOutlet->LeaderGround();
    bool const bFell = m_pOutlet->LeaderFellToDeath();
    // The ground camera stands behind and to the left of the leader along the
    // view's axes with their heights dropped (not rescaled: a tilted view
    // brings it closer), lifted by the offset's height.
    CVector3 const vRight(view.m_vRight.x, 0.0f, view.m_vRight.z);
    CVector3 const vForward(view.m_vForward.x, 0.0f, view.m_vForward.z);
    CVector3 const vGroundPosition =
        Sum(Sum(vGround, Scaled(vRight, -vGroundCameraOffset.x)),
            Sum(Scaled(vForward, -vGroundCameraOffset.z), CVector3(0.0f, vGroundCameraOffset.y, 0.0f)));
    // Unlike the camera's position, the target uses the full view axes, heights included.
    auto const TargetFrom = [&](CVector3 const& a_vBase) {
        return Sum(a_vBase, Sum(Scaled(view.m_vRight, vCameraTargetOffset.x),
                                Sum(Scaled(view.m_vUp, vCameraTargetOffset.y),
                                    Scaled(view.m_vForward, vCameraTargetOffset.z))));
    };
    // Once current, the camera follows a leader on the ground each frame; after a fall it stays
    // where it was placed.
    if (m_pOutlet->IsCurrentCamera(pDeathCamera))
    {
        if (!bFell)
        {
            CVector3 const vTarget = TargetFrom(vGround);
            m_pOutlet->PlaceCamera(pDeathCamera, vGroundPosition, &vTarget);
        }
        return;
    }
    if (bFell)
    {
        // The height builds on the current view camera, not on the ground, and the offset's share
        // shrinks with tilt: an offset of 4 with an up.y of 0.5 adds 2. The x and z offsets are
        // along world axes.
        CVector3 const vPosition(vFallPosition.x + vFallCameraOffset.x,
                                 view.m_vCameraPosition.y + vFallCameraOffset.y * view.m_vUp.y,
                                 vFallPosition.z + vFallCameraOffset.z);
        CVector3 const vTarget = TargetFrom(vFallPosition);
        m_pOutlet->PlaceCamera(pDeathCamera, vPosition, &vTarget);
        m_pOutlet->SwitchToCamera(pDeathCamera, fFallCameraSwitchTime, ui8FallCameraSwitchKind);
    }
    else
    {
        // No target on this first placement; the branch above supplies one once the camera is
        // current.
        m_pOutlet->PlaceCamera(pDeathCamera, vGroundPosition, nullptr);
        m_pOutlet->SwitchToCamera(pDeathCamera, fGroundCameraSwitchTime, ui8GroundCameraSwitchKind);
    }
}

void CKHkR5DeathFx::UpdateScreen(float a_fStep)
{
    if (fElapsed > fFadeStartTime)
    {
        if (!(ui8DeathFxFlags & eFadeStarted))
        {
            // The fade lasts from its start time to its end time: with 3 and 5 it takes 2.
            m_pOutlet->ColorizeScreen(c_Clear, c_u32ColorFade, c_Black, fFadeEndTime - fFadeStartTime);
            ui8DeathFxFlags = uint8_t((ui8DeathFxFlags | eFadeStarted) & ~eFadeComplete);
        }
        else if (!(ui8DeathFxFlags & eFadeComplete) && !m_pOutlet->IsScreenColorizing())
        {
            // Held black: a hold keeps its start colour, so the screen stays
            // black until the effect is put to sleep.
            m_pOutlet->ColorizeScreen(c_Black, c_u32ColorHold, c_White, c_fFinalFadeTime);
            ui8DeathFxFlags |= eFadeComplete;
            ReleaseWakeFx();
            m_pOutlet->StartEffect(&FinalFlashFx, this);
            m_pOutlet->SetTimeScale(1.0f);
        }
        // Past the fade's start no new arcs are born; those already active are still updated by
        // UpdateElectricArcs.
        return;
    }
    fArcTimer += a_fStep;
    if (fArcTimer <= fArcInterval)
    {
        return;
    }
    // Reset before a block or node is known to be available, so a failed try waits a full interval
    // again. Time beyond the interval is dropped, giving at most one arc a frame.
    fArcTimer = 0.0f;
    SArc* pArc = m_pFreeArcs;
    // The free block is checked first, so no node is taken that no block could hold. The block
    // leaves the free list only after a node was obtained.
    IKFx* pNode = pArc ? m_pOutlet->TakeEffect(&ElectricArcFx, this) : nullptr;
    if (!pNode)
    {
        return;
    }
    SR5DeathView view;
    m_pOutlet->GetView(view);
    CVector3 const vHead = GetLeaderHead();
    // Both factors lie in 0 to 1. The direction is up, leaning backwards by up to 0.5 and sideways
    // by -0.5 to 0.5: with fK1 1 and fK2 0 it is up - 0.5 forward + 0.5 right, then made unit
    // length.
    float const fK1 = float(KRand() & 0xFFFF) / 65535.0f;
    float const fK2 = float(KRand() & 0xFFFF) / 65535.0f;
    CVector3 const vDirection = Unit(Sum(Sum(view.m_vUp, Scaled(view.m_vForward, -0.5f * fK1)),
                                         Scaled(view.m_vRight, 0.5f - fK2)));
    CVector3 const vEnd = ArcFarEnd(vHead, vDirection, view.m_vPlaneNormal, view.m_fPlaneOffset);
    m_pOutlet->SetArc(pNode, vEnd, vHead, this);
    m_pFreeArcs = pArc->m_pNext;
    pArc->m_vEnd = vEnd;
    pArc->m_pNode = pNode;
    pArc->m_pNext = ArcList;
    ArcList = pArc;
    m_pOutlet->StartEffect(&ArcFlashFx, this);
}

void CKHkR5DeathFx::UpdateElectricArcs()
{
    SR5DeathView view;
    bool bView = false;
    // Walks the links rather than the blocks, so an arc is unlinked without knowing its
    // predecessor. After a removal the link already holds the next arc, hence the continue without
    // a step.
    for (SArc** ppArc = &ArcList; *ppArc;)
    {
        SArc* pArc = *ppArc;
        if (m_pOutlet->IsEffectFree(pArc->m_pNode))
        {
            m_pOutlet->UnLockEffect(pArc->m_pNode, this);
            *ppArc = pArc->m_pNext;
            pArc->m_pNode = nullptr;
            pArc->m_pNext = m_pFreeArcs;
            m_pFreeArcs = pArc;
            continue;
        }
        // Fetched at most once a frame, and not at all when no arc is still running.
        if (!bView)
        {
            m_pOutlet->GetView(view);
            bView = true;
        }
        CVector3 const vHead = GetLeaderHead();
        // Aims from the head's present place at the previous far end, so the arc keeps its heading
        // while the leader moves; its length is then worked out anew.
        CVector3 const vDirection = Unit(Sum(pArc->m_vEnd, Scaled(vHead, -1.0f)));
        pArc->m_vEnd = ArcFarEnd(vHead, vDirection, view.m_vPlaneNormal, view.m_fPlaneOffset);
        m_pOutlet->SetArc(pArc->m_pNode, pArc->m_vEnd, vHead, this);
        ppArc = &pArc->m_pNext;
    }
}

CVector3 CKHkR5DeathFx::ArcFarEnd(CVector3 const& a_vHead, CVector3 const& a_vDirection, CVector3 const& a_vNormal,
                                  float a_fOffset)
{
    float const fSlope = Dot(a_vNormal, a_vDirection);
    // The ray meets the plane at -(normal·head + offset) / slope, and the end lies 3 further
    // along. With normal (0,0,1), offset -10, head at z 4 and direction (0,0,1), that is 3 + 6 =
    // 9, so the end is at z 13, 3 past the plane at z 10. A ray parallel to the plane just gets
    // length 3, avoiding a division by zero.
    float const fT = fSlope == 0.0f ? 3.0f : 3.0f - (Dot(a_vNormal, a_vHead) + a_fOffset) / fSlope;
    return Sum(a_vHead, Scaled(a_vDirection, fT));
}

CVector3 CKHkR5DeathFx::GetLeaderHead()
{
    return m_pOutlet->LeaderHead();
}

CSGLeaf* CKHkR5DeathFx::GetLeaderLeaf()
{
    return m_pOutlet->LeaderLeaf();
}

void CKHkR5DeathFx::ReleaseWakeFx()
{
    // A node the service already reports free is not released again. Clearing the pointer
    // afterwards lets both the end of the fade and the sleep call this.
    if (pWakeFxNode && !m_pOutlet->IsEffectFree(pWakeFxNode))
    {
        m_pOutlet->ReleaseEffect(pWakeFxNode, this);
    }
    pWakeFxNode = nullptr;
}

void CKHkR5DeathFx::FreeArcs()
{
    ArcList = nullptr;
    m_pFreeArcs = nullptr;
    // Rebuilds the free list from every block, whatever list it was on. It only resets links and
    // pointers and gives no node back to the service, which is why LifeAwaked unlocks them first.
    for (SArc& rArc : m_aArcBlocks)
    {
        rArc.m_pNode = nullptr;
        rArc.m_pNext = m_pFreeArcs;
        m_pFreeArcs = &rArc;
    }
}
