// The camera context: the choice of the active staging, the switch between
// cameras, the eased blend and the modifier tree on the game's camera.
#include "Common/Game/qCameraSceneContext.h"

#include <algorithm>
#include <cmath>

#include "Common/Engine/qGame.h"
#include "Common/Game/qCameraGameObject.h"
#include "Common/Game/qCameraSceneContextDebugObject.h"
#include "Common/Game/qCameraStagingGO.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qOBox3.h"

// Decides once per scene update which view the game's camera shows. Stagings enter and leave
// m_lActiveStagings, and m_pActiveStaging holds the winner among them. PreGameUpdate moves the
// last request to m_pCurrentCamera and clears it; _Update then requests the winner's camera, calls
// _Switch when the two differ, writes the view or a blend to the game's camera and runs the
// modifiers last. PreGameStart puts that step into the scheduler and PostGameStop takes it out.
qIMPLEMENT_CLASS(qCCameraSceneContext);

namespace qCameraSceneContextLocal
{
using Step = qCTArrayScheduleStep<qCCameraSceneContext, &qCCameraSceneContext::_Update>;
constexpr unsigned int c_uStepId = 56892339;
// A staging is also in the game object's own lists: the staging list's node by name.
typedef qCTNodeListNode<qCCameraStagingGO, 0u> tNode;
} // namespace qCameraSceneContextLocal

qCCameraSceneContext::~qCCameraSceneContext()
{
    qAssertion::TestUIntEq(0, m_lActiveStagings.GetLength(), true, "0", "m_uLength", __LINE__);
    // A staging still listed must not keep a link into a list that is gone.
    while (!m_lActiveStagings.IsEmpty())
        m_lActiveStagings.RemoveFirst();
    if (m_bInStep)
        PostGameStop();
}

qCCameraSceneContext* qCCameraSceneContext::FindInScene(qIGameScene const* a_pScene)
{
    if (!a_pScene)
        return nullptr;
    qIMetaClass const* const pClass = qCTRegisterClass<qCCameraSceneContext>::ms_pMetaClass;
    // The metaclass is compared by identity, so a derived class does not match; this is what makes
    // the static_cast valid.
    return static_cast<qCCameraSceneContext*>(
        a_pScene->FindSceneContext([pClass](qIGameSceneContext const& a_ro) { return a_ro.GetMetaClass() == pClass; }));
}

void qCCameraSceneContext::AddToScene(qIGameScene& a_roScene)
{
    qIGameSceneContext::AddToScene(a_roScene);
    m_pDebugObject =
        qCTRegisterClass<qCCameraSceneContextDebugObject>::ms_pMetaClass->CreateObjectPtrT<qCCameraSceneContextDebugObject>();
    m_pDebugObject->m_pContext = this;
}

void qCCameraSceneContext::RemoveFromScene(qIGameScene& a_roScene)
{
    // Taken away while the game runs: its step must not outlive it.
    PostGameStop();
    if (m_pDebugObject)
        qCTRegisterClass<qCCameraSceneContextDebugObject>::ms_pMetaClass->DestroyObject(m_pDebugObject);
    m_pDebugObject = nullptr;
    qIGameSceneContext::RemoveFromScene(a_roScene);
}

// Drops the view state so that nothing from an earlier run is blended from. The armed cut makes
// the first switch jump even if its staging has a blend time.
void qCCameraSceneContext::PreGameStart()
{
    m_fBlendElapsed = 0.0f;
    m_fBlendTime = 0.0f;
    m_bCut = true;
    m_pActiveStaging = nullptr;
    m_pRequestedCamera = nullptr;
    m_pBlendSource = nullptr;
    m_pCurrentCamera = nullptr;
    if (m_bInStep || !m_pScene)
        return;
    m_bInStep = true;
    qCameraSceneContextLocal::Step::RegisterToSchedulerT(m_pScene->m_oScheduler, *this, "CameraContext"_qs,
                                                         c_iStepPriority, qCameraSceneContextLocal::c_uStepId, false);
}

// Also called by RemoveFromScene and the destructor, so a repeated call returns at once through
// m_bInStep.
void qCCameraSceneContext::PostGameStop()
{
    if (!m_bInStep)
        return;
    m_bInStep = false;
    if (m_pScene)
        qCameraSceneContextLocal::Step::UnregisterFromScheduler(m_pScene->m_oScheduler, *this, c_iStepPriority,
                                                                qCameraSceneContextLocal::c_uStepId, false);
}

void qCCameraSceneContext::PreGameUpdate(qSTime const&)
{
    // A request lasts one update: a staging renews it in _Update. When the last one leaves, the
    // request stays null and differs from the current camera, which triggers the switch to none.
    m_pCurrentCamera = m_pRequestedCamera;
    m_pRequestedCamera = nullptr;
}

void qCCameraSceneContext::SetStagingActive(qCCameraStagingGO& a_roStaging)
{
    // The first staging wins at once; a later one takes over only if it overrides the winner, and
    // otherwise just waits in the list.
    if (!m_pActiveStaging || a_roStaging.Overrides(*m_pActiveStaging))
        m_pActiveStaging = &a_roStaging;
    m_lActiveStagings.AddLast(a_roStaging);
}

void qCCameraSceneContext::NofyStagingRemoved(qCCameraStagingGO& a_roStaging)
{
    // A staging has several list nodes, so the cast names the one used here. A staging that is not
    // in this context's list is ignored, so a second removal has no effect.
    if (static_cast<qCameraSceneContextLocal::tNode&>(a_roStaging).GetOwner() != &m_lActiveStagings)
        return;
    m_lActiveStagings.Remove(a_roStaging);
    if (m_pActiveStaging != &a_roStaging)
        return;
    // From the most recent backward: among equals the latest stays the candidate.
    qCCameraStagingGO* pCandidate = m_lActiveStagings.GetLast();
    for (qCCameraStagingGO* p = pCandidate ? static_cast<qCameraSceneContextLocal::tNode*>(pCandidate)->GetPrevious() : nullptr; p;
         p = static_cast<qCameraSceneContextLocal::tNode*>(p)->GetPrevious())
        if (p->Overrides(*pCandidate))
            pCandidate = p;
    // With A, B and C of equal rank and A leaving, the scan starts at C, B does not override it,
    // and C wins. An empty list gives null.
    m_pActiveStaging = pCandidate;
}

// Clears the plain pointers to a camera that is going away. A running blend that loses its source
// goes on from the snapshot, which is what null means to _Update.
void qCCameraSceneContext::NofyCameraRemoved(qCCameraGameObject& a_roCamera)
{
    if (m_pCurrentCamera == &a_roCamera)
        m_pCurrentCamera = nullptr;
    if (m_pRequestedCamera == &a_roCamera)
        m_pRequestedCamera = nullptr;
    if (m_pBlendSource == &a_roCamera)
        m_pBlendSource = nullptr;
}

float qCCameraSceneContext::ComputeBlendWeight(float a_fElapsed, float a_fDuration)
{
    // The duration must be above zero; _Update calls this only during a blend. For 0.5 of 2
    // seconds t is 0.25, the cosine of -0.75 pi is -0.7071 and the weight is 0.146447. At t = 1 it
    // is exactly 1, which ends the blend.
    float const t = std::clamp(a_fElapsed / a_fDuration, 0.0f, 1.0f);
    return std::clamp((std::cos((1.0f - t) * c_fMinusPi) + 1.0f) * 0.5f, 0.0f, 1.0f);
}

void qCCameraSceneContext::LerpCameraInPlace(qCCamera const& a_roFrom, qCCamera const& a_roTo, float a_fT,
                                             qCCamera& a_roOut)
{
    float const s = 1.0f - a_fT;
    // Read before writing: out may be one of the two.
    qCVec3 const vPos = a_roFrom.m_vPos * s + a_roTo.m_vPos * a_fT;
    qCVec3 const vUp = a_roFrom.m_vRequiredUp * s + a_roTo.m_vRequiredUp * a_fT;
    qCVec3 const vTarget = a_roFrom.m_vTarget * s + a_roTo.m_vTarget * a_fT;
    float const fDistance = a_roFrom.m_fDistanceToTarget * s + a_roTo.m_fDistanceToTarget * a_fT;
    float const fFar = a_roFrom.m_fFar * s + a_roTo.m_fFar * a_fT;
    float const fNear = a_roFrom.m_fNear * s + a_roTo.m_fNear * a_fT;
    float const fFov = a_roFrom.m_fFovY * s + a_roTo.m_fFovY * a_fT;
    a_roOut.SetPos(vPos);
    a_roOut.SetRequiredUp(vUp);
    a_roOut.SetLookAt(vTarget, true);
    // Written after SetLookAt so that the interpolated distance is the one that stays.
    a_roOut.m_fDistanceToTarget = fDistance;
    a_roOut.SetFar(fFar);
    a_roOut.SetNear(fNear);
    a_roOut.SetHeightFovInDegree(fFov);
}

qCCamera* qCCameraSceneContext::_GetGameCamera() const
{
    qCGameScene const* const pScene = dynamic_cast<qCGameScene const*>(m_pScene);
    qIGame* const pGame = pScene ? pScene->GetGame() : nullptr;
    return pGame ? &pGame->GrabCamera() : nullptr;
}

void qCCameraSceneContext::_Switch()
{
    // Listeners hear of the new camera before either camera changes its staged state.
    m_oCameraChanged.Call(m_pRequestedCamera);
    if (m_pCurrentCamera)
        m_pCurrentCamera->SetCameraStageActive(false);
    // Without a new camera the old one's plain view goes into the snapshot, and a later blend
    // starts there.
    if (m_pRequestedCamera)
    {
        m_pRequestedCamera->SetCameraStageActive(true);
        if (!m_bCut)
        {
            if (m_pActiveStaging)
            {
                // Read before it is overwritten: above zero it means a blend was still running, so
                // the new one starts from the snapshot instead of jumping to the old camera's own
                // view.
                float const p = m_fBlendTime;
                float const b = m_pActiveStaging->m_fBlendTime;
                m_fBlendTime = b;
                if (b > 0.0f)
                {
                    m_fBlendElapsed = 0.0f;
                    // An interrupted blend goes on from where its view stood.
                    m_pBlendSource = p <= 0.0f ? m_pCurrentCamera : nullptr;
                }
                else
                    m_pBlendSource = nullptr;
            }
            else
            {
                m_fBlendTime = 0.0f;
                m_pBlendSource = nullptr;
            }
        }
    }
    else if (m_pCurrentCamera)
        m_pCurrentCamera->ApplyToCamera(m_oSnapshotCamera);
    m_bCut = false;
}

void qCCameraSceneContext::_Update(qSTime const& a_rTime)
{
    // A staging with a resolved camera replaces a request made through SetActiveCamera; one
    // without a camera leaves that request standing.
    if (m_pActiveStaging)
        if (qCCameraGameObject* const pCamera = m_pActiveStaging->m_oCameraPtr.Get())
            m_pRequestedCamera = pCamera;
    if (m_pRequestedCamera != m_pCurrentCamera)
        _Switch();
    qCCamera* const pTarget = _GetGameCamera();
    if (!pTarget)
        return;
    if (m_pRequestedCamera)
    {
        if (m_fBlendTime > 0.0f)
        {
            m_fBlendElapsed += a_rTime.m_fDelta;
            qCCamera oFrom;
            if (m_pBlendSource)
                m_pBlendSource->ApplyToCamera(oFrom);
            else
                oFrom = m_oSnapshotCamera;
            qCCamera oTo;
            m_pRequestedCamera->ApplyToCamera(oTo);
            float const g = ComputeBlendWeight(m_fBlendElapsed, m_fBlendTime);
            if (m_pActiveStaging)
                m_pActiveStaging->CameraLerp(oFrom, oTo, g, *pTarget);
            else
                LerpCameraInPlace(oFrom, oTo, g, *pTarget);
            if (g >= 1.0f)
            {
                m_pBlendSource = nullptr;
                m_fBlendTime = 0.0f;
            }
        }
        else
            m_pRequestedCamera->ApplyToCamera(*pTarget);
        // Taken before the modifiers run, so a position they add does not enter the start of a
        // later blend.
        m_oSnapshotCamera = *pTarget;
    }
    // Runs with no camera too; the modifiers then build on the view the previous update left.
    m_oRootModifier.Update(a_rTime, *pTarget, 1.0f);
}

void qCCameraSceneContext::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGameScene const* const pScene = dynamic_cast<qCGameScene const*>(m_pScene);
    if (qIGame* const pGame = pScene ? pScene->GetGame() : nullptr; pGame && pGame->m_bFreeCam)
        pGame->GrabCamera().DebugDraw(a_roRenderer, a_roInfo);
    if (!m_pActiveStaging)
        return;
    qCOBox3 oBox;
    m_pActiveStaging->GetWorldOBox(oBox);
    oBox.m_b3Box.m_v3Min -= qCVec3(0.1f);
    oBox.m_b3Box.m_v3Max += qCVec3(0.1f);
    a_roRenderer.DrawOBox(oBox, a_roInfo.m_oDefaultOptions);
}
