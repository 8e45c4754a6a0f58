/*
 * Hides a mesh by its distance to the camera and lowers its colour's alpha before that point.
 * Registration writes the stored colour to the geometry, and from GameStart to GameStop the
 * scene's scheduler runs Update, which compares the measured distance with the two scaled limits.
 * m_cColor is the wanted colour and m_cAppliedColor the one last sent, so an update rewrites the
 * shader overrides only when the alpha differs. SetVisible and Update share one measured distance,
 * guarded by m_bDistDirty.
 */
#include "bridge/qCZ4StaticMeshColorGo.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qGfxId.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qIZ4FrontEndHost.h"

qIMPLEMENT_CLASS(qCZ4StaticMeshColorGo);

namespace
{
using qCZ4StaticMeshColorStep =
    qCTGameAtomArrayScheduleStep<qCZ4StaticMeshColorGo, &qCZ4StaticMeshColorGo::Update,
                                 qCZ4StaticMeshColorGo::c_iUpdatePriority, qCZ4StaticMeshColorGo::c_uUpdateStepId, false>;
} // namespace

void qCZ4StaticMeshColorGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Static Mesh Color"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_Z4_StaticMeshColor.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

qCZ4StaticMeshColorGo::qCZ4StaticMeshColorGo()
{
    AddExistingComponent(m_oGeometry, "Geometry"_qs);
    m_oGeometry.SetFollowGoTransform(true);
}

qCZ4StaticMeshColorGo::~qCZ4StaticMeshColorGo()
{
    _LeaveStep();                           // the step must not run a freed object
    RemoveComponent(m_oGeometry);
}

void qCZ4StaticMeshColorGo::_LeaveStep()
{
    // GameStop and the destructor both come here; the flag makes the second call do nothing.
    if (!m_bInStep)
        return;
    m_bInStep = false;
    if (qCGameScene* const pScene = GetScene())
        qCZ4StaticMeshColorStep::UnregisterFromScheduler(pScene->GrabScheduler(), *this, c_iUpdatePriority,
                                                         c_uUpdateStepId, false);
}

bool qCZ4StaticMeshColorGo::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    // Saving takes the current minor, so every field is written. A loaded 1.1 object reads both
    // distances but not the flag, which keeps the value it had, true by default. The chain below
    // stops at the first failure.
    unsigned int const uMinor = s.IsSaving() ? c_uMinor : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    return qCPosRotGo::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oGeometry), nullptr)
           && qSTSerialize<qCColor>::Serialize(s, m_cColor, "")
           && (uMinor < 1 || (s.Serialize(m_fStartDisappearDist, "") && s.Serialize(m_fMaxCamDist, "")))
           && (uMinor < 2 || s.Serialize(m_bUseGlobalDistances, ""));
}

void qCZ4StaticMeshColorGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    // Starts from the full stored alpha; a later update lowers it if the camera is far enough
    // away.
    m_cAppliedColor = m_cColor;
    UpdateGeometryColor();
}

void qCZ4StaticMeshColorGo::GameStart()
{
    qCPosRotGo::GameStart();
    qCGameScene* const pScene = GetScene();
    if (m_bInStep || !pScene)
        return;                             // outside a scene there is no scheduler to join
    m_bInStep = true;
    qCZ4StaticMeshColorStep::RegisterToSchedulerT(pScene->GrabScheduler(), *this, qCTStr<char>(), c_iUpdatePriority,
                                                  c_uUpdateStepId, false);
}

void qCZ4StaticMeshColorGo::GameStop()
{
    _LeaveStep();
    qCPosRotGo::GameStop();
}

void qCZ4StaticMeshColorGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    if (!m_oGeometry.IsEmpty())
        m_oGeometry.GetWorldOBox(a_roBox);
    else
    {
        qCMatrix4 m = qCMatrix4::Identity;
        m.SetRow(3, m_v3InitialPos);
        a_roBox = qCOBox3(m, qCBox3(qCVec3(), qCVec3()));
    }
}

void qCZ4StaticMeshColorGo::UpdateGeometryColor()
{
    static qCGfxId const s_oColorId("u_objectColor");
    static qCGfxId const s_oFakeDirectionalId("u_FakeDirectionnal");
    for (unsigned int u = 0; u < c_uColorSlots; ++u)
    {
        m_oGeometry.OverrideShaderParam(u, s_oColorId, m_cAppliedColor);
        m_oGeometry.OverrideShaderParam(u, s_oFakeDirectionalId, 0.0f);
    }
}

float qCZ4StaticMeshColorGo::_FovScale() const
{
    // Without a play state, or with a tangent that is no positive number,
    // the play state's initial 1.
    float fHeight = 1.0f;
    if (qCZ4PlayGs const* const pPlay = dynamic_cast<qCZ4PlayGs const*>(qZ4FrontEnd::GetPlayGameState()))
        if (pPlay->GetCurrentFOVHeight() > 0.0f)
            fHeight = pPlay->GetCurrentFOVHeight();
    // A narrower view enlarges what it shows, so the limits move out: h = 0.7015 gives 2 and turns
    // 100 into 200, while the fallback h = 1 gives 1.403. A NaN tangent fails the test above and
    // also falls back to 1.
    return c_fReferenceFovHeight / fHeight;
}

float qCZ4StaticMeshColorGo::GetStartDisappearDist() const
{
    float const f = m_bUseGlobalDistances ? qCZ4Bridge::GetDefaultStartDisappearCamDist() : m_fStartDisappearDist;
    return f * _FovScale();
}

float qCZ4StaticMeshColorGo::GetMaxCamDist() const
{
    float const f = m_bUseGlobalDistances ? qCZ4Bridge::GetDefaultMaxCamDist() : m_fMaxCamDist;
    return f * _FovScale();
}

void qCZ4StaticMeshColorGo::ComputeDistWithCam()
{
    // When SetVisible has measured since the last update, the flag is clear and Update reuses that
    // distance.
    if (!m_bDistDirty)
        return;
    m_bDistDirty = false;
    qCZ4Game* const pGame = dynamic_cast<qCZ4Game*>(GetGame());
    // Without a qCZ4Game the previous distance stays, 0 at first.
    if (pGame)
        m_fDistToCam = (pGame->GrabCamera().m_vPos - GetPos()).GetNorm();
}

void qCZ4StaticMeshColorGo::SetVisible(bool a_bVisible)
{
    qCPosRotGo::SetVisible(a_bVisible);
    m_bVisible = a_bVisible;
    ComputeDistWithCam();
    m_oGeometry.SetVisible(a_bVisible && (m_fMaxCamDist == 0.0f || m_fMaxCamDist >= m_fDistToCam));
}

void qCZ4StaticMeshColorGo::Scale(qCVec3 const& a_vScale)
{
    // The factors accumulate: scaling by 2 twice gives 4 times the first scale.
    qCVec3 const& v = m_oGeometry.m_vScale;
    m_oGeometry.SetScale(qCVec3(v.m_fX * a_vScale.m_fX, v.m_fY * a_vScale.m_fY, v.m_fZ * a_vScale.m_fZ));
}

void qCZ4StaticMeshColorGo::Update(qSTime const&)
{
    ComputeDistWithCam();
    m_bDistDirty = true;                    // measured afresh at every update
    if (!m_bVisible)
        return;
    float const m = GetMaxCamDist();
    // Scaling keeps 0 at 0, so the scaled limit can be tested; visibility and colour then stay as
    // last set.
    if (m == 0.0f)
        return;
    float const d = m_fDistToCam;
    if (d > m)
    {
        m_oGeometry.SetVisible(false);
        return;
    }
    m_oGeometry.SetVisible(true);
    float fAlpha = m_cColor.m_fA;
    float const s = GetStartDisappearDist();
    // Here d is at most m, so d > s implies m > s and the divisor is above 0. With s = 90, m = 100
    // and d = 95 the factor is 1 - 5 / 10 = 0.5. A start at or beyond the maximum gives no fade,
    // just the cut.
    if (d > s)
        fAlpha *= 1.0f - (d - s) / (m - s);
    // Nearer than s the alpha is the same number at every update, so the exact comparison spares
    // rewriting the slots.
    if (fAlpha == m_cAppliedColor.m_fA)
        return;
    m_cAppliedColor = qCColor(m_cColor.m_fR, m_cColor.m_fG, m_cColor.m_fB, fAlpha);
    UpdateGeometryColor();
}
