// The test hero: stored form, its life in the scene, the per-frame walk
// (stick or AI move, physics or not), jump, camera swap, look marker and
// the animation choice; and the game call that sends it somewhere.
#include "Common/PhysicsGame/qBasicHeroGo.h"

#include <cmath>

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qDetectorGo.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qMath.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qOBox3.h"
#include "Common/Physics/qPhysicWorld.h"
#include "Common/PhysicsGame/qPhysicsGame.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Runs a controllable character as a scheduled step between GameStart and GameStop, and lets a
// game call order it to a place. Each update turns stick input or an AI target into two numbers, a
// turn and a forward amount, and from them builds yaw, rotation and velocity. The velocity goes to
// the physical character or straight into the position, and the resulting pose is copied to the
// animated body. Signals report changes along the way, and the animation is chosen last from what
// the frame did. The script calls and the AI move only set fields that the next update reads.
// Registration loads animations and resolves pointers, so it has to come before the start.
qIMPLEMENT_CLASS(qCBasicHeroGo);
qIMPLEMENT_CLASS(qCBasicHeroAiMoveCall);

namespace qBasicHeroLocal
{
using Step = qCTGameAtomArrayScheduleStep<qCBasicHeroGo, &qCBasicHeroGo::_GameUpdate, qCBasicHeroGo::c_iStepPriority,
                                          qCBasicHeroGo::c_uClassId, false>;

constexpr float c_fPi = 3.1415927f;
constexpr float c_fTwoPi = 6.2831855f;
constexpr float c_fHalfPi = 1.5707964f;

bool Held(unsigned int a_uKey) { return qCInputModule::GetKeyState(a_uKey).IsHeld(); }

// Stricter than Held: the stroke must be fresh and not marked as eaten, so a key kept down acts
// once and not on every frame.
bool Pressed(unsigned int a_uKey)
{
    qCInputKeyState const& r = qCInputModule::GetKeyState(a_uKey);
    return r.IsJustStroke() && !r.IsEaten();
}

// Applied to each direction cosine on its own. A target 3 degrees off the forward axis has a
// sideways part of about 0.05, which becomes 0, so the hero walks straight instead of twitching
// around the line.
float DeadZone(float a_f) { return std::fabs(a_f) <= 0.1f ? 0.0f : a_f; }

// Steering towards a direction: behind the hero it turns in place at full rate.
void Steer(qCQuaternion const& a_q, qCVec3 const& a_vDir, float& a_rfTurn, float& a_rfForward)
{
    // F and R are the parts of the wanted direction along the hero's forward and right axes. A
    // unit direction 30 degrees to the right gives F 0.87 and R 0.5, so it walks and turns
    // together. One straight behind gives F -1 and R 0, and the R >= 0 test settles that tie with
    // a turn of +1. A direction shorter than 1 scales both outputs unless it lies behind.
    float const F = DeadZone(a_q.ComputeAt().Dot(a_vDir));
    float const R = DeadZone(a_q.ComputeRight().Dot(a_vDir));
    if (F < 0.0f)
    {
        a_rfForward = 0.0f;
        a_rfTurn = R >= 0.0f ? 1.0f : -1.0f;
    }
    else
    {
        a_rfForward = F;
        a_rfTurn = R;
    }
}
} // namespace qBasicHeroLocal

void qCBasicHeroGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Basic hero"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/Character.png"_qs);
    // The minor is tied to the blocks in Serialize: a new stored field needs a higher c_uMinor and
    // its own block after the last one.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

qCBasicHeroGo::qCBasicHeroGo()
    : m_pCamera(this, static_cast<qCBasicCamGo*>(nullptr), qSGoPtrContext::Default),
      m_pLookCamera(this, static_cast<qCBasicCamGo*>(nullptr), qSGoPtrContext::Default),
      m_pLookMarker(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default), m_oOnDetectorInSight(*this),
      m_oOnDetectorOutOfSight(*this), m_oOnDetectorActivated(*this), m_oOnJump(*this), m_oActionProbe(*this),
      m_oOnLookModeEnter(*this), m_oOnLookModeLeave(*this), m_oOnAiMoveDone(*this)
{
    // The three components are plain members of the hero, not heap objects, so the destructor has
    // to detach them before the members are destroyed.
    AddExistingComponent(m_oBody, "Animated body"_qs);
    AddExistingComponent(m_oStick, "Stick"_qs);
    AddExistingComponent(m_oCharacter, "Character"_qs);
}

qCBasicHeroGo::~qCBasicHeroGo()
{
    // Done first, so the scheduler no longer refers to a hero that is being taken apart. After a
    // GameStop the flag is already false and this does nothing.
    _LeaveStep();
    RemoveComponent(m_oCharacter);
    RemoveComponent(m_oStick);
    RemoveComponent(m_oBody);
    m_pCamera._Terminate();
    m_pLookCamera._Terminate();
    m_pLookMarker._Terminate();
}

// 1 body, 2 idle, 3 walk, 4 walk speed, 5 turn speed, 6 stick, 7 character,
// 8 physics; 9 tank (2); 10 fall, 11 run, 12 run speed (3); 13 shown, 14 stick
// smoothing (4); 15 use stick (5); 16-18 cameras and marker (6); 19 turn
// animation (7); 20 look distance (8); 21-24 four signals (9); 25 run
// threshold (10); 26 extra animations (11); 27 probe (12); 28-29 look-mode
// signals (13); 30 AI move done (14).
bool qCBasicHeroGo::Serialize(qISerializer& s)
{
    bool const bSaving = s.IsSaving();
    // Saving takes the current minor, so every block below is written. Loading takes the minor of
    // the stored data: a hero stored at minor 5 is read up to m_bUseStick, and its cameras,
    // signals and later fields keep the values they had.
    unsigned int const m = bSaving ? c_uMinor : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // These fields belong to every version and are read without a test. The order of the calls is
    // the stored layout, so swapping two of them would make existing data unreadable.
    if (!qCPosRotGo::Serialize(s) || !s.Serialize(static_cast<qISerializable&>(m_oBody), nullptr) ||
        !m_rrIdleAnim.Serialize(s, "") || !m_rrWalkAnim.Serialize(s, "") || !s.Serialize(m_fWalkSpeed, "") ||
        !s.Serialize(m_fTurnSpeed, "") || !s.Serialize(static_cast<qISerializable&>(m_oStick), nullptr) ||
        !s.Serialize(static_cast<qISerializable&>(m_oCharacter), nullptr) || !s.Serialize(m_bUsePhysics, ""))
        return false;
    if (m >= 2 && !s.Serialize(m_bTankControls, ""))
        return false;
    if (m >= 3 && (!m_rrFallAnim.Serialize(s, "") || !m_rrRunAnim.Serialize(s, "") || !s.Serialize(m_fRunSpeed, "")))
        return false;
    if (m >= 4 && (!s.Serialize(m_bShowHero, "") || !m_v2StickSmoothing.Serialize(s, "")))
        return false;
    if (m >= 5 && !s.Serialize(m_bUseStick, ""))
        return false;
    if (m >= 6 && (!m_pCamera.Serialize(s, "") || !m_pLookCamera.Serialize(s, "") || !m_pLookMarker.Serialize(s, "")))
        return false;
    if (m >= 7 && !m_rrTurnAnim.Serialize(s, ""))
        return false;
    if (m >= 8 && !s.Serialize(m_fLookDistance, ""))
        return false;
    if (m >= 9 && (!m_oOnDetectorInSight.Serialize(s, "") || !m_oOnDetectorOutOfSight.Serialize(s, "") ||
                   !m_oOnDetectorActivated.Serialize(s, "") || !m_oOnJump.Serialize(s, "")))
        return false;
    if (m >= 10 && !s.Serialize(m_fRunThreshold, ""))
        return false;
    if (m >= 11 && !qSTSerialize<qCTVector<qCTResourceRef<qCAnimation>>>::Serialize(s, m_vrrExtraAnims, ""))
        return false;
    if (m >= 12 && !s.Serialize(m_oActionProbe, ""))
        return false;
    if (m >= 13 && (!m_oOnLookModeEnter.Serialize(s, "") || !m_oOnLookModeLeave.Serialize(s, "")))
        return false;
    if (m >= 14 && !m_oOnAiMoveDone.Serialize(s, ""))
        return false;
    // The check below concerns loaded data only. An infinite or NaN speed would spread through the
    // yaw into the position and stay there, so the load fails instead.
    if (bSaving)
        return true;
    for (float f : {m_fWalkSpeed, m_fTurnSpeed, m_fRunSpeed, m_v2StickSmoothing.m_fX, m_v2StickSmoothing.m_fY,
                    m_fLookDistance, m_fRunThreshold})
        if (!std::isfinite(f))
            return false;
    return true;
}

// Null means there is nothing to play: AnimNone, or an extra index outside the list. The five
// fixed animations always give a pointer, which is why the register and unregister loops use the
// result untested. The extra index is checked at each call, because the list can differ from what
// it was when the index was set.
qCTResourceRef<qCAnimation>* qCBasicHeroGo::_AnimRef(EAnim a_eAnim)
{
    switch (a_eAnim)
    {
    case AnimIdle: return &m_rrIdleAnim;
    case AnimWalk: return &m_rrWalkAnim;
    case AnimFall: return &m_rrFallAnim;
    case AnimRun: return &m_rrRunAnim;
    case AnimTurn: return &m_rrTurnAnim;
    case AnimExtra:
        return m_iExtraAnim >= 0 && unsigned(m_iExtraAnim) < m_vrrExtraAnims.GetLength() ? &m_vrrExtraAnims[m_iExtraAnim]
                                                                                          : nullptr;
    default: return nullptr;
    }
}

void qCBasicHeroGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    // Settled before the start, so a hero that begins hidden or without physics does not start its
    // character enabled.
    m_oCharacter.SetStartEnabled(IsVisibleOnStart() && m_bUsePhysics);
    for (EAnim e : {AnimIdle, AnimWalk, AnimFall, AnimRun, AnimTurn})
        if (!_AnimRef(e)->IsEmpty())
            _AnimRef(e)->Load();
    for (unsigned int u = 0; u < m_vrrExtraAnims.GetLength(); ++u)
        if (!m_vrrExtraAnims[u].IsEmpty())
            m_vrrExtraAnims[u].Load();
    // The signals need the scene to register and are skipped without one, while the probe and the
    // pointers are handled either way.
    if (qCGameScene* const pScene = GetScene())
        _ForEachSignal([pScene](qCGameCallSignal& r) { r.OnGameRegister(*pScene); });
    m_oActionProbe.OnGameRegister();
    m_pCamera._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    m_pLookCamera._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    m_pLookMarker._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCBasicHeroGo::OnPostGameRegister()
{
    qCPosRotGo::OnPostGameRegister();
    _ForEachSignal([](qCGameCallSignal& r) { r.OnPostGameRegister(); });
    m_oActionProbe.OnPostGameRegister();
}

// The base class goes last here and first in OnGameRegister, so the hero's own references are
// released while the base is still registered.
void qCBasicHeroGo::OnGameUnregister()
{
    for (EAnim e : {AnimIdle, AnimWalk, AnimFall, AnimRun, AnimTurn})
        _AnimRef(e)->Unload();
    for (unsigned int u = 0; u < m_vrrExtraAnims.GetLength(); ++u)
        m_vrrExtraAnims[u].Unload();
    m_pCamera.Unresolve();
    m_pLookCamera.Unresolve();
    m_pLookMarker.Unresolve();
    _ForEachSignal([](qCGameCallSignal& r) { r.OnGameUnregister(); });
    m_oActionProbe.OnGameUnregister();
    qCPosRotGo::OnGameUnregister();
}

float qCBasicHeroGo::YawOf(qCQuaternion const& a_q)
{
    qCVec3 const f = a_q.ComputeAt();
    // With almost no z part the forward vector lies along x, and the sign of x picks the side. A
    // forward vector pointing straight up or down also lands here and gets +π/2, so the result is
    // defined for it too.
    if (std::fabs(f.m_fZ) < 1e-6f)
        return f.m_fX < 0.0f ? -qBasicHeroLocal::c_fHalfPi : qBasicHeroLocal::c_fHalfPi;
    return std::atan2(f.m_fX, f.m_fZ);
}

void qCBasicHeroGo::GameStart()
{
    using qBasicHeroLocal::Step;
    qCPosRotGo::GameStart();
    m_bLookMode = false;
    // Inside this distance an AI move counts as having reached its place. A character 0.4 wide
    // arrives within 0.8.
    m_fArrival = 2.0f * m_oCharacter.m_fWidth;
    m_iExtraAnim = -1;
    // Leaving here means no step is registered: showing the hero later does not make it move until
    // another GameStart finds it visible on start.
    if (!IsVisibleOnStart())
        return;
    m_vPos = GetInitialPos();
    m_qRot = GetInitialRot();
    m_fYaw = YawOf(m_qRot);
    m_pAnimObject = nullptr;
    m_pCurrentAnim = nullptr;
    m_eWantedAnim = AnimNone;
    if (m_oBody.GetMeshCount() != 0)
    {
        m_pAnimObject = m_oBody.GrabAnim3dObject();
        if (m_pAnimObject && m_rrIdleAnim.GetResource())
        {
            // Idle is set directly, without a blend, and recorded as current, so the first update
            // does not blend from idle to idle.
            m_pAnimObject->SetAnimation(m_rrIdleAnim.m_ptrResource, true, qSRootMotion::None);
            m_pCurrentAnim = m_rrIdleAnim.GetResource();
        }
    }
    m_oBody.SetVisible(IsVisible() && m_bShowHero);
    m_oCharacter.SetPos(m_vPos);
    m_oCharacter.SetRot(m_qRot);
    // The flag keeps a second GameStart without a stop from registering the step twice. The
    // priority, id and parallel flag must match those passed in _LeaveStep.
    if (qCGameScene* const pScene = GetScene(); pScene && !m_bInStep)
    {
        Step::RegisterToSchedulerT(pScene->GrabScheduler(), *this, qCTStr<char>(), Step::c_iPriority, Step::c_uId,
                                   Step::c_bParallel);
        m_bInStep = true;
    }
}

void qCBasicHeroGo::_LeaveStep()
{
    using qBasicHeroLocal::Step;
    if (!m_bInStep)
        return;
    m_bInStep = false;
    if (qCGameScene* const pScene = GetScene())
        Step::UnregisterFromScheduler(pScene->GrabScheduler(), *this, Step::c_iPriority, Step::c_uId, Step::c_bParallel);
}

void qCBasicHeroGo::GameStop()
{
    // The ignore list and the animation pointers refer to objects this class does not own, so they
    // are dropped with the run that supplied them. Emptying the list also makes the next run
    // collect it anew.
    m_vpIgnore.Clear();
    m_pAnimObject = nullptr;
    m_pCurrentAnim = nullptr;
    _LeaveStep();
    qCPosRotGo::GameStop();
}

void qCBasicHeroGo::SetVisible(bool a_b)
{
    qCPosRotGo::SetVisible(a_b);
    // With m_bShowHero off only the body is hidden. The update tests IsVisible, so such a hero
    // still walks, jumps and fires its signals.
    m_oBody.SetVisible(a_b && m_bShowHero);
}

void qCBasicHeroGo::GetWorldOBox(qCOBox3& a_roBox) const { m_oBody.GetWorldOBox(a_roBox); }

qCAxisFreedom qCBasicHeroGo::GetRotFreedom() const { return qCAxisFreedom::Y; }

void qCBasicHeroGo::SetInitialPos(qCVec3 const& a_v)
{
    qCPosRotGo::SetInitialPos(a_v);
    // Before the start no update runs, so the body is placed by hand. Afterwards the update owns
    // the body's pose, and a changed initial position must not disturb it.
    if (!IsGameStarted())
        m_oBody.SetTranslation(a_v);
}

void qCBasicHeroGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCPosRotGo::SetInitialRot(a_q);
    if (!IsGameStarted())
        m_oBody.SetRotation(a_q);
}

void qCBasicHeroGo::SetPos(qCVec3 const& a_v)
{
    m_vPos = a_v;
    // With physics the update takes its position from the character, so setting m_vPos alone would
    // be undone on the next frame. The body follows at that update.
    m_oCharacter.SetPos(a_v);
}

void qCBasicHeroGo::SetRot(qCQuaternion const& a_q)
{
    m_qRot = a_q;
    // The update turns the hero from m_fYaw and not from m_qRot, so both must change together.
    // Tilt in the given rotation lasts only until the next update, which rebuilds the rotation
    // from the yaw.
    m_fYaw = YawOf(a_q);
    m_oCharacter.SetRot(a_q);
}

void qCBasicHeroGo::AiMove(qCVec3 const& a_vPos, qCQuaternion const& a_qRot)
{
    m_vAiPos = a_vPos;
    m_qAiRot = a_qRot;
    m_bAiMove = true;
}

// Replaces the target position and keeps the target rotation of an earlier order, the identity at
// first. A parameter that gives no position leaves a move under way as it was.
void qCBasicHeroGo::Sc_AiMoveTo(qCTypedPtr const& a_oParameter)
{
    qCVec3 v;
    if (!FindScriptPosFromParameter(a_oParameter, v))
        return;
    m_vAiPos = v;
    m_bAiMove = true;
}

void qCBasicHeroGo::Sc_AiLookAt(qCTypedPtr const& a_oParameter)
{
    qCVec3 v;
    if (!FindScriptPosFromParameter(a_oParameter, v))
        return;
    m_qAiRot = qCQuaternion::FromAtAndUp(v - m_vPos, qCVec3::UnitY);
    m_bAiMove = true;
}

// The index and loop flag are taken and not used: the call only starts the move.
void qCBasicHeroGo::Sc_AiMoveToAndPlayExtraAnim(qCTypedPtr const& a_oParameter, unsigned int, bool)
{
    qCVec3 v;
    qCQuaternion q = qCQuaternion::Identity;
    if (qCGameObject::FindScriptPosRotFromParameter(a_oParameter, v, q))
        AiMove(v, q);
}

void qCBasicHeroGo::_LookAtDetectors(qCVec3 const& a_vEye, qCVec3 const& a_vEnd, bool a_bAction)
{
    using namespace qBasicHeroLocal;
    qCDetectorGo* pChosen = nullptr;
    // Starting from the look distance makes it the limit: with the default of 10, a hit at 10 or
    // more is passed over, and among nearer ones the closest wins.
    float fBest = m_fLookDistance;
    if (qCGameScene* const pScene = GetScene())
        for (qCGameObject* p : pScene->GetGameObjects())
        {
            // The exact class id is what makes the static_cast below valid.
            if (!p || !p->IsVisible() || p->GetClassId() != qCDetectorGo::c_uClassId)
                continue;
            qCDetectorGo* const pDetector = static_cast<qCDetectorGo*>(p);
            if (!pDetector->IsActive())
                continue;
            // Eye and hit both in the detector's frame: the distance is measured there.
            qCMatrix4 const m = pDetector->ComputeWorldMatrix();
            qCVec3 const vFrom = m.OrthoInvTransformPoint(a_vEye);
            qCVec3 vHit;
            if (!pDetector->m_oExtent.IntersectsRay(vFrom, m.OrthoInvTransformPoint(a_vEnd), &vHit))
                continue;
            float const fDistance = (vHit - vFrom).GetNorm();
            if (fDistance < fBest)
            {
                fBest = fDistance;
                pChosen = pDetector;
            }
        }
    if (!pChosen)
    {
        // Both sight signals fire on a change only. Moving the view straight from one detector to
        // another fires neither, since something stays in sight throughout.
        if (m_bDetectorInSight)
        {
            m_bDetectorInSight = false;
            _Fire(m_oOnDetectorOutOfSight);
        }
        return;
    }
    if (!m_bDetectorInSight)
    {
        m_bDetectorInSight = true;
        _Fire(m_oOnDetectorInSight);
    }
    if (a_bAction && (Pressed(qSInputKey::KEY_Return) || Pressed(qSInputKey::KEY_PadButton0)))
    {
        pChosen->_TargetEnters();
        _Fire(m_oOnDetectorActivated);
    }
}

void qCBasicHeroGo::Sc_PlayExtraAnim(unsigned int a_uIndex, bool a_bLoop)
{
    // A bad index is ignored and leaves a running extra animation in place. A good one is only
    // noted here, and the next update starts the blend.
    if (a_uIndex >= m_vrrExtraAnims.GetLength())
        return;
    m_iExtraAnim = int(a_uIndex);
    m_bExtraLoop = a_bLoop;
}

// The order matters: input first, then yaw and velocity, then the move, the cameras, the look ray
// and the animation. m_vPos and m_qRot hold the previous frame's pose until they are replaced near
// the end.
void qCBasicHeroGo::_GameUpdate(qSTime const& a_rTime)
{
    using namespace qBasicHeroLocal;
    if (!IsVisible())
        return;
    float const dt = a_rTime.m_fDelta;
    // Asked once per frame, and the one answer gates both the jump and the activation of a
    // detector.
    bool const bAction = m_oActionProbe.Ask(true);
    qCGameScene* const pScene = GetScene();
    // Collects the physics bodies of all heroes in the scene, this one included, so that the look
    // ray passes through them. It is filled once and then left alone until GameStop; while no hero
    // has a body it stays empty and the scan repeats.
    if (m_vpIgnore.GetLength() == 0 && pScene)
        for (qCGameObject* p : pScene->GetGameObjects())
            if (p && p->GetClassId() == c_uClassId)
                if (qIPhysicObject* const pBody = static_cast<qCBasicHeroGo*>(p)->m_oCharacter.TryGetPhysicObject())
                    m_vpIgnore.AddParam(pBody);
    bool const bLook = Held(qSInputKey::KEY_PadButton0 + 5) || Held(qSInputKey::KEY_Ctrl);
    // Without a world the character made nothing: the hero moves itself.
    bool const bPhysics = m_bUsePhysics && m_oCharacter.TryGetPhysicObject();

    float fTurn = 0.0f, fForward = 0.0f;
    // Look mode and an AI move both shut the stick out. The smoothed value is not updated
    // meanwhile, so it resumes from where it was.
    if (m_bUseStick && !bLook && !m_bAiMove)
    {
        qCVec2 const s = m_oStick.GetAbsolutePosition();
        m_vSmoothedStick.m_fX = qSmoothTimeLerp(m_vSmoothedStick.m_fX, s.m_fX, m_v2StickSmoothing.m_fX, dt, 0.01f);
        m_vSmoothedStick.m_fY = qSmoothTimeLerp(m_vSmoothedStick.m_fY, s.m_fY, m_v2StickSmoothing.m_fY, dt, 0.01f);
        // Tank controls act on the hero's own axes: x turns, y walks, and y = -1 means full
        // forward.
        if (m_bTankControls)
        {
            fTurn = -m_vSmoothedStick.m_fX;
            fForward = -m_vSmoothedStick.m_fY;
        }
        else
        {
            qIGame* const pGame = GetGame();
            qCCamera const* const pCamera =
                pGame ? (pGame->m_bFreeCam ? &pGame->GrabFreeCamera() : &pGame->GrabCamera()) : nullptr;
            if (pCamera)
            {
                // Here the stick is relative to the camera. A stick of (0, -1) makes D the
                // camera's flat forward direction, and half that deflection makes D half as long,
                // which Steer turns into half the forward input.
                qCVec3 const D = (pCamera->GetAtDirFlat() * m_vSmoothedStick.m_fY +
                                  pCamera->GetLeftDirFlat() * m_vSmoothedStick.m_fX) * -1.0f;
                Steer(m_qRot, D, fTurn, fForward);
            }
        }
    }

    bool bRun = false;
    qCVec3 n;
    if (m_bAiMove)
    {
        qCVec3 const d = m_vAiPos - m_vPos;
        float const fDist = d.GetNorm();
        // Dividing is skipped when the target is closer than about 0.0017, where the distance
        // could be zero. n then stays the tiny difference itself.
        n = d.GetSquareNorm() > 3e-6f ? d * (1.0f / fDist) : d;
        // Within the arrival distance the walking ends and only the turn towards the target
        // rotation is left.
        if (fDist < m_fArrival)
        {
            float const c = m_qRot.ComputeRight().Dot(m_qAiRot.ComputeAt());
            if (std::fabs(c) < 0.1f)
            {
                _Fire(m_oOnAiMoveDone);
                m_bAiMove = false;
                fTurn = fForward = 0.0f;
            }
            else
            {
                fTurn = c;
                fForward = 0.0f;
            }
        }
        else
        {
            bRun = fDist > 3.0f * m_oCharacter.m_fWidth;
            Steer(m_qRot, n, fTurn, fForward);
            // Facing the target: full walk input, whatever the cosine.
            if (fForward >= 0.0f && fTurn == 0.0f && DeadZone(m_qRot.ComputeAt().Dot(n)) >= 0.0f)
                fForward = m_fWalkSpeed;
        }
    }
    bool const bOnGround = bPhysics ? m_oCharacter.IsOnGround() : true;
    if (!bLook && m_bUseStick)
        bRun = std::fabs(m_vSmoothedStick.m_fY) > m_fRunThreshold;

    qCVec3 vNewPos = m_vPos;
    // The velocity below is flat, so without physics an AI move has to add its height here. With
    // physics the character decides the height.
    if (!bPhysics && m_bAiMove)
        vNewPos.m_fY += n.m_fY * (bRun ? m_fRunSpeed : m_fWalkSpeed) * dt;

    float fYaw = m_fYaw + m_fTurnSpeed * fTurn * dt;
    // Far beyond a turn (a huge turn speed from data) a step of 2π would no
    // longer change the yaw and the wrap below would never end.
    if (std::fabs(fYaw) > 4.0f * c_fTwoPi)
        fYaw = std::fmod(fYaw, c_fTwoPi);
    // Keeps the yaw from -π up to but not including π.
    while (fYaw >= c_fPi)
        fYaw -= c_fTwoPi;
    while (fYaw < -c_fPi)
        fYaw += c_fTwoPi;
    // A rotation about y stored by its half angle. A yaw of π/2 gives y and w of about 0.707, and
    // the velocity below then points along +x, in agreement with YawOf.
    qCQuaternion const q(0.0f, std::sin(0.5f * fYaw), 0.0f, std::cos(0.5f * fYaw));
    // In the air the run speed applies whether or not the hero was running.
    float const fSpeed = bRun || !bOnGround ? m_fRunSpeed : m_fWalkSpeed;
    qCVec3 const v = qCVec3(std::sin(fYaw), 0.0f, std::cos(fYaw)) * (fSpeed * fForward);

    if (bPhysics)
    {
        // Read before Move, so what this frame's Move changes reaches the body at the next update.
        vNewPos = m_oCharacter.GetPos();
        m_oCharacter.SetRot(q);
        m_oCharacter.Move(v, dt);
        // Jumping needs physics, ground under the hero and look mode off. The first pad button
        // also activates detectors, but only in look mode, so one press never does both.
        if (m_bUseStick && !bLook && bOnGround && bAction &&
            (Pressed(qSInputKey::KEY_Space) || Pressed(qSInputKey::KEY_PadButton0)))
        {
            _Fire(m_oOnJump);
            m_oCharacter.Jump(dt, 1.0f);
        }
    }
    else
        vNewPos = vNewPos + v * dt;

    qCBasicCamGo* const pCamera = m_pCamera.Get();
    qCBasicCamGo* const pLookCamera = m_pLookCamera.Get();
    // The swap needs both cameras. With one missing, no look-mode signal fires and IsLookMode
    // stays false, though the look key still stops the stick and drives the marker.
    if (pCamera && pLookCamera)
    {
        pLookCamera->SetVisible(bLook);
        pCamera->SetVisible(!bLook);
        if (bLook != m_bLookMode)
        {
            m_bLookMode = bLook;
            _Fire(bLook ? m_oOnLookModeEnter : m_oOnLookModeLeave);
        }
    }

    qCGameObject* const pMarker = m_pLookMarker.Get();
    qIGame* const pGame = GetGame();
    if (m_bUseStick && bLook && pGame)
    {
        qCCamera const& roCamera = pGame->GrabCamera();
        qCVec3 vDir = roCamera.m_vTarget - roCamera.m_vPos;
        // A camera whose target equals its position has no direction, so +z stands in and the ray
        // keeps a length of 100.
        vDir.SelfNormalizeOr(qCVec3(0.0f, 0.0f, 1.0f));
        qCVec3 const vEnd = roCamera.m_vPos + vDir * 100.0f;
        if (pMarker)
        {
            qCVec3 vHit;
            qIPhysicWorld* const pWorld = qGetPhysicWorld(pScene);
            // Without a world the ray finds nothing.
            if (pWorld && pWorld->RayCast(qCPhysicFilter::All, roCamera.m_vPos, vEnd, m_vpIgnore, &vHit, nullptr, nullptr))
            {
                pMarker->SetCurPos(vHit);
                // The marker sits on the hit point and faces the hero, using the position from
                // before this frame's move.
                pMarker->SetCurRot(qCQuaternion::FromAtAndUp(m_vPos - vHit, qCVec3::UnitY));
                pMarker->SetVisible(true);
            }
            else
                pMarker->SetVisible(false);
        }
        _LookAtDetectors(roCamera.m_vPos, vEnd, bAction);
    }
    else
    {
        // Leaving look mode with a detector in view ends the sight here, so the in-sight signal is
        // still followed by its counterpart.
        if (m_bDetectorInSight)
        {
            m_bDetectorInSight = false;
            _Fire(m_oOnDetectorOutOfSight);
        }
        if (pMarker)
            pMarker->SetVisible(false);
    }

    // The pose goes to the body and to the stored fields together, so GetPos, GetRot and GetYaw
    // agree with what is shown.
    m_oBody.SetTranslation(vNewPos);
    m_oBody.SetRotation(q);
    m_vPos = vNewPos;
    m_qRot = q;
    m_fYaw = fYaw;

    bool bLoop = true;
    // An extra animation outranks falling and walking, and even a one-shot stays the wanted one
    // until Sc_StopExtraAnim or a new start clears the index.
    if (m_iExtraAnim >= 0)
    {
        m_eWantedAnim = AnimExtra;
        bLoop = m_bExtraLoop;
    }
    else if (!bOnGround)
        m_eWantedAnim = AnimFall;
    else if (fForward != 0.0f)
        m_eWantedAnim = bRun ? AnimRun : AnimWalk;
    else
        m_eWantedAnim = fTurn != 0.0f ? AnimTurn : AnimIdle;
    qCTResourceRef<qCAnimation>* const prr = _AnimRef(m_eWantedAnim);
    // An animation that has not loaded leaves the current one playing.
    if (prr && prr->GetResource() && prr->GetResource() != m_pCurrentAnim && m_pAnimObject)
    {
        m_pAnimObject->BlendAnimation(prr->m_ptrResource, c_fBlendTime, bLoop, qSRootMotion::None);
        m_pCurrentAnim = prr->GetResource();
    }
}

// ---- AI move call ----

void qCBasicHeroAiMoveCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("BasicHero Ai Move"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/Character.png"_qs);
    // A temporary object serves to measure where the two pointers lie inside the class.
    qCBasicHeroAiMoveCall const o;
    qTRegisterAttribute<qCTGoPtr<qCBasicHeroGo>>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_pHero"_qs,
                                                 qPhysicsGameOffset(o, o.m_pHero));
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_pDestination"_qs,
                                                qPhysicsGameOffset(o, o.m_pDestination));
}

qCBasicHeroAiMoveCall::qCBasicHeroAiMoveCall()
    : m_pHero(this, static_cast<qCBasicHeroGo*>(nullptr), qSGoPtrContext::Default),
      m_pDestination(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

qCBasicHeroAiMoveCall::~qCBasicHeroAiMoveCall()
{
    m_pHero._Terminate();
    m_pDestination._Terminate();
}

bool qCBasicHeroAiMoveCall::Serialize(qISerializer& s)
{
    // The base, the hero and the destination are stored in this order, and the first failure stops
    // the rest.
    return qIGameCall::Serialize(s) && m_pHero.Serialize(s, "") && m_pDestination.Serialize(s, "");
}

// Resolves both pointers at the time of the call and hands over the destination's pose as it is
// then. The hero does not follow a destination that moves afterwards; that takes another call.
void qCBasicHeroAiMoveCall::Call()
{
    m_pHero._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    qCBasicHeroGo* const pHero = m_pHero.Get();
    if (!pHero)
        return;
    qCGameObject* const pDestination = m_pDestination._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    if (!pDestination)
        return;
    pHero->AiMove(pDestination->GetPos(), pDestination->GetRot());
}

void qCBasicHeroAiMoveCall::BuildShortName(qCTString<char>& a_rsOut) const
{
    a_rsOut = "Ai Move "_qs;
    a_rsOut += m_pHero.GetTargetName().m_sz;
    a_rsOut += " to ";
    a_rsOut += m_pDestination.GetTargetName().m_sz;
}

void qCBasicHeroAiMoveCall::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const
{
    if (a_eType != 0)
        return;
    // The hero pointer is checked for being empty as well as for not being found, the destination
    // only for the latter.
    qWarnIfGoPtrEmptyOrNotFound(a_roReport, m_pHero, "Ai Move Call hero ptr"_qs, 0, a_pAtom);
    qWarnIfGoPtrNotFound(a_roReport, m_pDestination, "Ai Move Call dest ptr"_qs, 0, a_pAtom);
}
