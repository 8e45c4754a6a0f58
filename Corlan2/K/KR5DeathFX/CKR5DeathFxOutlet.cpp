// The death effect's outlet onto the live services: each call finds what it
// needs through the yellow pages or the game's game manager and does nothing
// when that is missing (no hero group, camera, colorizer or weather centre).
#include "Corlan2/K/KR5DeathFX/CKR5DeathFxOutlet.h"

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KWeatherCenter/CKHkWeatherCenter.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/Main/ScreenFx/CColorizedScreenFx.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceFx/Effects/IKFx.h"

namespace
{
constexpr uint8_t c_u8HeadHotSpot = 3;
constexpr uint8_t c_u8LastHeadedHero = 1;  // Corlan and Grummet; Snibbet's head is his ground position

// Looks the manager up afresh at each call and keeps no pointer, so a manager that comes or goes
// between calls is picked up. The kind check has to come before the static_cast, since another
// kind of game manager may be registered.
CKR5GameManager* GameManager()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent) ? static_cast<CKR5GameManager*>(pManager)
                                                                           : nullptr;
}

IKGrpHero* HeroGroup()
{
    CKR5GameManager const* pManager = GameManager();
    return pManager ? pManager->GetHeroGroup() : nullptr;
}

// Takes the first entry of the group's leader list. The entry itself can be null, so callers must
// test the result even when a hero group exists.
IKHkHero* Leader()
{
    IKGrpHero const* pGroup = HeroGroup();
    IKHkHero* const* ppLeaders = pGroup ? pGroup->ExtGetLeadersList() : nullptr;
    return ppLeaders ? ppLeaders[0] : nullptr;
}

CKSrvCamera* Camera()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
}

// The manager holds the centre as a plain IKSerializable, so its kind is checked before the cast;
// another kind counts as no centre.
CKHkWeatherCenter* WeatherCenter()
{
    CKR5GameManager const* pManager = GameManager();
    IKSerializable* pCenter = pManager ? pManager->m_pWeatherCenter : nullptr;
    return pCenter && pCenter->IsKindOfClass(CKHkWeatherCenter::c_uIdent) ? static_cast<CKHkWeatherCenter*>(pCenter)
                                                                          : nullptr;
}
}  // namespace

// Built at the first call and kept until the program ends. The hooks share it, so none of them may
// delete it.
CKR5DeathFxOutlet* CKR5DeathFxOutlet::Services()
{
    static CKR5DeathFxOutlet s_Outlet;
    return &s_Outlet;
}

// ---- The first leader ----

bool CKR5DeathFxOutlet::HasHeroGroup()
{
    return HeroGroup() != nullptr;
}

// A zero result can also be a real position. HasHeroGroup does not settle it either, because a
// group may still have no first leader.
CVector3 CKR5DeathFxOutlet::LeaderGround()
{
    IKHkHero const* pLeader = Leader();
    return pLeader ? pLeader->ExtGetPosOnGround() : CVector3();
}

CVector3 CKR5DeathFxOutlet::LeaderHead()
{
    IKHkHero const* pLeader = Leader();
    if (!pLeader)
    {
        return CVector3();
    }
    // Hero 0 or 1 with a working hot spot gives the head. Hero 2, a missing hot spot or a failed
    // computation gives the ground position, so vHead is never returned unless the computation
    // succeeded.
    CVector3 vHead;
    CSGHotSpot const* pSpot =
        pLeader->ExtGetIndex() <= c_u8LastHeadedHero ? pLeader->ExtGetHotSpot(c_u8HeadHotSpot) : nullptr;
    return pSpot && pSpot->ComputeHotSpotWorldPosition(vHead) ? vHead : pLeader->ExtGetPosOnGround();
}

CSGLeaf* CKR5DeathFxOutlet::LeaderLeaf()
{
    IKHkHero const* pLeader = Leader();
    return pLeader ? pLeader->ExtGetMovable() : nullptr;
}

// A leader that is not a CKHkR5Hero has no such action flags, so the kind check guards the cast
// and the answer is then false.
bool CKR5DeathFxOutlet::LeaderFellToDeath()
{
    IKHkHero const* pLeader = Leader();
    return pLeader && pLeader->IsKindOfClass(CKHkR5Hero::c_uIdent) &&
           (static_cast<CKHkR5Hero const*>(pLeader)->ui32ActionFlags & CKHkR5Hero::c_u32ActionFallDeath);
}

// ---- Effects ----

void CKR5DeathFxOutlet::StartEffect(IKFxData* a_pData, IKSerializable* a_pOwner)
{
    // The node is not handed back, so the caller has nothing to follow or release afterwards.
    if (CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr)
    {
        pService->StartEffect(a_pData, a_pOwner);
    }
}

// A node returned here stays reserved for the owner, who has to give it back through UnLockEffect
// or ReleaseEffect with the same owner. Null means no service or no node, and callers must expect
// it.
IKFx* CKR5DeathFxOutlet::TakeEffect(IKFxData* a_pData, IKSerializable* a_pOwner)
{
    CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr;
    return pService ? pService->StartReservedEffect(a_pData, a_pOwner) : nullptr;
}

// Null counts as free, so a caller that clears out ended effects also drops an entry without a
// node.
bool CKR5DeathFxOutlet::IsEffectFree(IKFx* a_pFx)
{
    return !a_pFx || (a_pFx->m_u8State & IKFx::eStateStopped);
}

void CKR5DeathFxOutlet::SetArc(IKFx* a_pArc, CVector3 const& a_vFrom, CVector3 const& a_vTo, IKSerializable* a_pOwner)
{
    // Effect data can yield a node of another kind, which has no arc positions; such a node is
    // left as it is.
    if (a_pArc && a_pArc->IsKindOfClass(CKElectricArcNodeFx::c_uIdent))
    {
        static_cast<CKElectricArcNodeFx*>(a_pArc)->SetArcPositions(a_vFrom, a_vTo, a_pOwner);
    }
}

void CKR5DeathFxOutlet::UnLockEffect(IKFx* a_pFx, IKSerializable* a_pOwner)
{
    if (a_pFx)
    {
        a_pFx->UnLockFx(a_pOwner);
    }
}

void CKR5DeathFxOutlet::ReleaseEffect(IKFx* a_pFx, IKSerializable* a_pOwner)
{
    if (a_pFx)
    {
        a_pFx->ReleaseFx(a_pOwner);
    }
}

// ---- Camera ----

bool CKR5DeathFxOutlet::GetView(SR5DeathView& a_rView)
{
    // Without a service a_rView is not touched, so a freshly made SR5DeathView keeps its default
    // axes. Otherwise the values are copied, and the view has to be fetched again once the camera
    // has moved.
    CKSrvCamera const* pCamera = Camera();
    if (!pCamera)
    {
        return false;
    }
    a_rView.m_vRight = pCamera->m_vCurrentRight;
    a_rView.m_vUp = pCamera->m_vCurrentUp;
    a_rView.m_vForward = pCamera->m_vCurrentAt;
    // The near plane: points on it satisfy n.p + d = 0, with m_vNormal as n and m_fW as d.
    a_rView.m_vPlaneNormal = pCamera->m_aViewPlanes[CKSrvCamera::eViewPlaneNear].m_vNormal;
    a_rView.m_fPlaneOffset = pCamera->m_aViewPlanes[CKSrvCamera::eViewPlaneNear].m_fW;
    a_rView.m_vCameraPosition = pCamera->m_vCurrentPosition;
    return true;
}

bool CKR5DeathFxOutlet::IsCurrentCamera(IKCamera const* a_pCamera)
{
    CKSrvCamera const* pCamera = Camera();
    // The null test on a_pCamera matters when the service has no active camera: two nulls would
    // otherwise compare equal and a missing camera would pass as the current one.
    return pCamera && a_pCamera && pCamera->m_pActiveCamera == a_pCamera;
}

// Writes straight into the camera's fields. With a null a_pTarget the camera keeps the target it
// had.
void CKR5DeathFxOutlet::PlaceCamera(IKCamera* a_pCamera, CVector3 const& a_vPosition, CVector3 const* a_pTarget)
{
    if (!a_pCamera)
    {
        return;
    }
    a_pCamera->m_vPosition = a_vPosition;
    if (a_pTarget)
    {
        a_pCamera->m_vTarget = *a_pTarget;
    }
}

void CKR5DeathFxOutlet::SwitchToCamera(IKCamera* a_pCamera, float a_fTime, uint8_t a_u8Kind)
{
    CKSrvCamera* pCamera = Camera();
    if (!pCamera || !a_pCamera)
    {
        return;
    }
    // The camera is requested in either case. eFlagKeepTransition protects just the duration and
    // kind already set in the service, so a_fTime and a_u8Kind are then dropped.
    pCamera->m_pPendingCamera = a_pCamera;
    if (!(pCamera->m_u32Flags & CKSrvCamera::eFlagKeepTransition))
    {
        pCamera->m_fNextTransitionDuration = a_fTime;
        pCamera->m_u8NextTransitionKind = a_u8Kind;
    }
}

void CKR5DeathFxOutlet::SetCameraFlag(uint32_t a_u32Flag, bool a_bOn)
{
    if (CKSrvCamera* pCamera = Camera())
    {
        // Changes the given bits and keeps the others: with flags 0x5, switching 0x8 on gives 0xD
        // and switching it off gives 0x5 again.
        pCamera->m_u32Flags = a_bOn ? (pCamera->m_u32Flags | a_u32Flag) : (pCamera->m_u32Flags & ~a_u32Flag);
    }
}

// ---- Screen ----

bool CKR5DeathFxOutlet::ColorizeScreen(CColor const& a_Start, uint32_t a_u32ColorBlendMode, CColor const& a_End,
                                       float a_fDuration)
{
    CColorizedScreenFx* pFx = CColorizedScreenFx::Find();
    if (!pFx)
    {
        return false;
    }
    // The parameters are set before the effect is activated, so it does not start with the colours
    // of an earlier use.
    pFx->SetColorizeParameters(a_Start, CMaterial::EBlendMode(1), CColorizedScreenFx::ePriority0,
                               CColorizedScreenFx::EColorBlendMode(a_u32ColorBlendMode), a_End, a_fDuration, 1.0f);
    pFx->SetActive(true);
    return true;
}

// A missing colorizer reads as not colorizing, so a caller waiting for a fade to finish does not
// wait for ever.
bool CKR5DeathFxOutlet::IsScreenColorizing()
{
    CColorizedScreenFx const* pFx = CColorizedScreenFx::Find();
    return pFx && pFx->IsActive();
}

void CKR5DeathFxOutlet::ClearScreenColorization()
{
    CColorizedScreenFx* pFx = CColorizedScreenFx::Find();
    // With the colorizer missing or already inactive the host is not told anything, so a repeated
    // call has no effect.
    if (!pFx || !pFx->IsActive())
    {
        return;
    }
    pFx->SetActive(false);
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->UpdateScreenColorization(CColorizedScreenFx::c_TransparentWhite);
    }
}

// ---- Weather and time ----

void CKR5DeathFxOutlet::ChangePreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const* a_pOwner)
{
    if (CKHkWeatherCenter* pCenter = WeatherCenter())
    {
        pCenter->ExtChangePreset(a_u8Preset, a_fTime, a_pOwner);
    }
}

void CKR5DeathFxOutlet::StopPreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const* a_pOwner)
{
    if (CKHkWeatherCenter* pCenter = WeatherCenter())
    {
        pCenter->ExtStopPreset(a_u8Preset, a_fTime, a_pOwner);
    }
}

void CKR5DeathFxOutlet::SetTimeScale(float a_fScale)
{
    // The scale stays until someone sets it again; the former value is not kept here, so the
    // caller that slows the game must also set 1.0 afterwards.
    if (g_pTimeManager)
    {
        g_pTimeManager->m_fTimeScale = a_fScale;
    }
}
