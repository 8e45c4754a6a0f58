// The camera point animation bloc.
#include "Common/CinematicGame/qCamAnimPointsCineBloc.h"

#include <algorithm>
#include <cmath>

#include "Common/Cinematic/qCinematic.h"
#include "Common/CinematicGame/qCamRootCineBloc.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImDrawShape.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Serialization/qSerializer.h"

// Moves the camera along a straight line between two eye and look-at pairs while the bloc plays.
// LoadData finds the modifier root and the context, Entering resolves the reference and hangs the
// modifiers, Update recomputes the view, and Exiting takes everything down again. Update has two
// ways out: with a modifier root it only fills in the position modifier, without one it writes to
// the game's camera directly. PlacePoint turns stored points into world places for both playback
// and debug drawing, and the editing functions at the end convert the other way.
qIMPLEMENT_CLASS(qCCamAnimPointsCineBloc);

namespace
{
constexpr float c_fPointsPi = 3.14159265358979f;
// Fades at or below this length count as no fade, which also keeps ComputeWeight from dividing by
// zero.
constexpr float c_fNoFade = 1e-7f;

// t / D and the eased factor share the clamp: not above 0 (NaN included) is 0.
float ClampFactor(float a_f)
{
    return a_f > 0.0f ? std::min(a_f, 1.0f) : 0.0f;
}
} // namespace

void qCCamAnimPointsCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // The minor declared here is the same constant Serialize uses when saving, so a new field
    // needs a higher c_uCurrentMinor and its own gate there.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
    a_roMetaClass.SetLabel("Camera point animation"_qs);
    a_roMetaClass.SetIcon(qCameraCineBlocs::c_sIcon);
}

qCCamAnimPointsCineBloc::qCCamAnimPointsCineBloc()
    : qIDurationCineBloc(1.0f), m_pReference(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

// Minor 7: duration bloc, start eye; minor 0 then had a start rotation, the
// end eye and an end rotation (rotations dropped, targets left at the
// origin), later minors the start target, end eye, end target; then ease,
// field of view, rolls; override and clip planes (>= 2), fade-in (>= 3), fog
// mode, range and colour (>= 4), fade-out (>= 5), context frame (>= 6),
// reference (>= 7).
bool qCCamAnimPointsCineBloc::Serialize(qISerializer& s)
{
    // Saving takes the current minor, so every gate below is open and the full layout is written;
    // loading follows the minor found in the data.
    unsigned int const u = s.IsSaving() ? c_uCurrentMinor : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIDurationCineBloc::Serialize(s) || !m_v3StartPos.Serialize(s, ""))
        return false;
    if (u == 0)
    {
        // The old rotations are read only to move the stream on to the next field.
        qCQuaternion qDropped;
        if (!qDropped.Serialize(s, "") || !m_v3EndPos.Serialize(s, "") || !qDropped.Serialize(s, ""))
            return false;
        m_v3StartTarget = m_v3EndTarget = qCVec3(0.0f, 0.0f, 0.0f);
    }
    else if (!m_v3StartTarget.Serialize(s, "") || !m_v3EndPos.Serialize(s, "") || !m_v3EndTarget.Serialize(s, ""))
        return false;
    if (!s.Serialize(m_bEaseInOut, "") || !s.Serialize(m_fFov, "") || !s.Serialize(m_fStartRoll, "")
        || !s.Serialize(m_fEndRoll, ""))
        return false;
    if (u >= 2 && (!s.Serialize(m_bOverrideNearFar, "") || !m_oNearFar.Serialize(s, "")))
        return false;
    if (u >= 3 && !s.Serialize(m_fFadeIn, ""))
        return false;
    if (u >= 4
        && (!m_oFogMode.Serialize(s, "") || !m_oFogRange.Serialize(s, "") || !qSTSerialize<qCColor>::Serialize(s, m_cFogColor, "")))
        return false;
    if ((u >= 5 && !s.Serialize(m_fFadeOut, "")) || (u >= 6 && !s.Serialize(m_bUseContextTransform, "")))
        return false;
    // Data older than minor 7 ends before the reference, so loading succeeds here and the
    // reference is not touched.
    return u < 7 || m_pReference.Serialize(s, "");
}

bool qCCamAnimPointsCineBloc::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (qIDurationCineBloc::OnLoadingChangedClassHierarchy(a_roInfo))
        return true;
    if (a_roInfo.m_roLoadedInfo != qSClassInfo(1, 1))
        return false;
    return a_roInfo.HandleClassNameChange("qCCineBlocCamAnimPoints"_qs, "qCCamAnimPointsCineBloc"_qs);
}

void qCCamAnimPointsCineBloc::GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const
{
    // Fades of 1 and 1 on a bloc of 3 seconds give four points, the last three being (1, 1), (2,
    // 1) and (3, 0).
    GetFadeInOutPoints(a_rvPoints, m_fFadeIn, m_fFadeOut);
}

void qCCamAnimPointsCineBloc::LoadData()
{
    qIDurationCineBloc::LoadData();
    m_pModifierRoot = qCameraCineBlocs::FindModifierRoot(*this, m_pModifierRoot);
    // Points into the cinematic's own context, so it must not be used once the cinematic is gone.
    m_pContext = m_pCinematic ? &m_pCinematic->m_oContext : nullptr;
}

// The first frame that applies wins: a resolved reference, then the context, then the plain world,
// and only the last adds the engine offset. With a reference at (0, 50, 0) turned a quarter about
// Y, (1, 2, 3) is first rotated to (3, 2, -1) and then moved to (3, 52, -1).
qCVec3 qCCamAnimPointsCineBloc::PlacePoint(qCVec3 const& a_vPoint) const
{
    if (qCGameObject const* const pReference = m_pReference.GetResolved())
        return pReference->GetRot().TransformVector(a_vPoint) + pReference->GetPos();
    if (m_bUseContextTransform && m_pContext)
        return m_pContext->m_m4Origin.TransformPoint(a_vPoint);
    return a_vPoint + m_v3EnginePosOffset;
}

float qCCamAnimPointsCineBloc::ComputeFactor(float a_fTime) const
{
    // Divided only by a length: 0 gives 1 once time has passed, not a number 0.
    float const fDuration = GetDuration();
    float b = fDuration > 0.0f ? ClampFactor(a_fTime / fDuration) : (fDuration == 0.0f && a_fTime > 0.0f ? 1.0f : 0.0f);
    // Half a cosine wave, flat at both ends: b = 0.25 gives (cos(-0.75 pi) + 1) / 2, about 0.146,
    // while 0, 0.5 and 1 map to themselves.
    if (m_bEaseInOut)
        b = ClampFactor((std::cos((1.0f - b) * -c_fPointsPi) + 1.0f) * 0.5f);
    return b;
}

float qCCamAnimPointsCineBloc::ComputeWeight(float a_fTime) const
{
    float const fDuration = GetDuration();
    float w = 1.0f;
    if (m_fFadeIn > c_fNoFade && a_fTime < m_fFadeIn)
        w = std::min(a_fTime / m_fFadeIn, 1.0f);
    // Runs second and overwrites the fade-in where the two overlap. On 3 seconds with fades of 2.5
    // and 2, time 1.5 first gives 0.6, then (3 - 1.5) / 2 = 0.75, which is returned.
    if (m_fFadeOut > c_fNoFade && a_fTime > fDuration - m_fFadeOut)
        w = std::min((fDuration - a_fTime) / m_fFadeOut, 1.0f);
    return w;
}

void qCCamAnimPointsCineBloc::Entering(qSTime const& a_roTime)
{
    qIDurationCineBloc::Entering(a_roTime);
    // Done before the root check because Update places points through the reference on the direct
    // path too. If it does not resolve, PlacePoint falls back to the context or the world.
    m_pReference._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    if (!m_pModifierRoot)
        return;
    // Only the position fades; clip planes and fog hold for the whole bloc.
    m_pModifierRoot->AddModifier(m_oPosModifier);
    if (m_bOverrideNearFar)
    {
        // Copied once on entering: unlike the position modifier, which Update refreshes, the clip
        // plane and fog modifiers do not follow later changes to these fields.
        m_oNearFarModifier.m_oNearFar = m_oNearFar;
        m_pModifierRoot->AddModifier(m_oNearFarModifier);
    }
    // Default hangs no fog modifier, whereas False hangs one that switches the fog off.
    if (m_oFogMode.m_eState != qCTriBool::Default)
    {
        m_oFogModifier.m_oFogNearFar = m_oFogRange;
        m_oFogModifier.m_cFogColor = m_cFogColor;
        m_oFogModifier.m_bFogEnabled = m_oFogMode.m_eState == qCTriBool::True;
        m_pModifierRoot->AddModifier(m_oFogModifier);
    }
}

void qCCamAnimPointsCineBloc::Update(qSTime const& a_roTime)
{
    float const t = a_roTime.m_fTime;
    // Points are placed anew on each update, so the path follows a reference that moves during the
    // bloc. Blending happens after placing, between world places.
    qCVec3 const vStart = PlacePoint(m_v3StartPos);
    qCVec3 const vStartTarget = PlacePoint(m_v3StartTarget);
    qCVec3 const vEnd = PlacePoint(m_v3EndPos);
    qCVec3 const vEndTarget = PlacePoint(m_v3EndTarget);
    float const b = ComputeFactor(t);
    float const fRoll = (1.0f - b) * m_fStartRoll + b * m_fEndRoll;
    qCVec3 const vEye = vStart * (1.0f - b) + vEnd * b;
    qCVec3 const vTarget = vStartTarget * (1.0f - b) + vEndTarget * b;
    qCVec3 const vUp = qCCamera::ComputeRollUp(fRoll, vEye, vTarget);
    if (m_pModifierRoot)
    {
        m_oPosModifier.m_fWeight = ComputeWeight(t);
        m_oPosModifier.m_vPos = vEye;
        m_oPosModifier.m_vTarget = vTarget;
        m_oPosModifier.m_vUp = vUp;
        m_oPosModifier.m_fFovY = m_fFov;
        return;
    }
    // Written straight, at full weight: fades need a modifier tree.
    qCGameScene* const pScene = m_pCinematic ? m_pCinematic->m_oContext.m_pScene : nullptr;
    // A bloc without a cinematic, scene or game has no camera to write to and leaves quietly.
    qIGame* const pGame = pScene ? pScene->GetGame() : nullptr;
    if (!pGame)
        return;
    qCCamera& roCamera = pGame->GrabCamera();
    roCamera.SetPos(vEye);
    roCamera.SetLookAt(vTarget, true);
    roCamera.SetRequiredUp(vUp);
    roCamera.SetHeightFovInDegree(m_fFov);
    if (m_bOverrideNearFar)
    {
        roCamera.SetNear(m_oNearFar.m_fMin);
        roCamera.SetFar(m_oNearFar.m_fMax);
    }
    if (m_oFogMode.m_eState != qCTriBool::Default)
    {
        // Range and colour are written even when the mode is False; m_bEnabled alone says whether
        // the fog is on.
        roCamera.m_oFog.m_fNear = m_oFogRange.m_fMin;
        roCamera.m_oFog.m_fFar = m_oFogRange.m_fMax;
        roCamera.m_oFog.m_cColor = m_cFogColor;
        roCamera.m_oFog.m_bEnabled = m_oFogMode.m_eState == qCTriBool::True;
    }
}

void qCCamAnimPointsCineBloc::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo, float) const
{
    qCVec3 const vStart = PlacePoint(m_v3StartPos);
    qCVec3 const vStartTarget = PlacePoint(m_v3StartTarget);
    qCVec3 const vEnd = PlacePoint(m_v3EndPos);
    qCVec3 const vEndTarget = PlacePoint(m_v3EndTarget);
    qCImDrawOpt const& roOptions = a_roInfo.m_oDefaultOptions;
    a_roRenderer.DrawLine(vStart, vEnd, roOptions);
    a_roRenderer.DrawLine(vStart, vStartTarget, roOptions);
    a_roRenderer.DrawLine(vEnd, vEndTarget, roOptions);
    // The field is kept in degrees, but the frustum takes radians.
    float const fFov = m_fFov * qCameraCineBlocs::c_fRadiansPerDegree;
    auto const DrawView = [&](qCVec3 const& a_vEye, qCVec3 const& a_vTarget)
    {
        // An eye on its target looks nowhere: down +Z then.
        qCVec3 vForward = a_vTarget - a_vEye;
        // The fallback also catches near misses: a target 0.001 from the eye gives +Z, one 0.002
        // away gives its real direction.
        vForward.SelfNormalizeOr(qCVec3::UnitZ);
        a_roRenderer.DrawFrustum(qSImDrawFrustum(a_vEye, vForward, fFov, 0.0f), roOptions);
    };
    DrawView(vStart, vStartTarget);
    DrawView(vEnd, vEndTarget);
}

void qCCamAnimPointsCineBloc::_TakeDownModifiers()
{
    if (m_pModifierRoot)
    {
        // Whatever the switches say now, nothing of this bloc stays hung.
        m_pModifierRoot->RemoveModifier(m_oPosModifier);
        m_pModifierRoot->RemoveModifier(m_oNearFarModifier);
        m_pModifierRoot->RemoveModifier(m_oFogModifier);
    }
}

void qCCamAnimPointsCineBloc::Exiting(qSTime const& a_roTime)
{
    // The modifiers come down while m_pModifierRoot is still at hand, and the reference is let go
    // so that the next Entering resolves it afresh.
    _TakeDownModifiers();
    m_pReference.Unresolve();
    qIDurationCineBloc::Exiting(a_roTime);
}

void qCCamAnimPointsCineBloc::UnloadData()
{
    // Unloaded while inside (its owner left the game without an exit): the
    // bloc may be deleted while the scene's tree still runs.
    if (m_bActive)
        _TakeDownModifiers();
    qIDurationCineBloc::UnloadData();
}

// ------------------------------------------------------------------ editing

qCMatrix4 const& qCCamAnimPointsCineBloc::_GetOrigin() const
{
    // m_pContext is set by LoadData; before that the origin comes from the cinematic itself, and a
    // bloc without one gets the identity.
    if (m_pContext)
        return m_pContext->m_m4Origin;
    return m_pCinematic ? m_pCinematic->m_oContext.m_m4Origin : qCMatrix4::Identity;
}

bool qCCamAnimPointsCineBloc::_SetPointsFromView(qCVec3& a_rvEye, qCVec3& a_rvTarget)
{
    qCGameScene* const pScene = m_pCinematic ? m_pCinematic->m_oContext.m_pScene : nullptr;
    qIGame* const pGame = pScene ? pScene->GetGame() : nullptr;
    if (!pGame)
        return false;
    // While the free camera is on, it supplies the view instead of the game camera.
    qCCamera const& roView = pGame->m_bFreeCam ? pGame->GrabFreeCamera() : pGame->GrabCamera();
    a_rvEye = roView.m_vPos;
    a_rvTarget = roView.m_vTarget;
    // Stored in the frame the bloc places them from, so that they play back where they were seen.
    qCMatrix4 mToContext;
    // The inverse origin takes world places into the context frame: with the origin moved by (100,
    // 0, 0), an eye seen at (101, 2, 3) is stored as (1, 2, 3). The inversion is tried only when
    // the bloc uses that frame.
    if (m_bUseContextTransform && mToContext.TryInvert(_GetOrigin()))
    {
        a_rvEye = mToContext.TransformPoint(a_rvEye);
        a_rvTarget = mToContext.TransformPoint(a_rvTarget);
    }
    return true;
}

void qCCamAnimPointsCineBloc::Ui_SetUseCinematicContextTrans(bool a_bUse)
{
    // The conversion below rewrites the stored points, so running it again for an unchanged switch
    // would shift them a second time.
    if (a_bUse == m_bUseContextTransform)
        return;
    m_bUseContextTransform = a_bUse;
    // Switching off uses the origin as it is, context to world; switching on replaces it with its
    // inverse, world to context. With an origin moved by (100, 0, 0), (1, 2, 3) becomes (101, 2,
    // 3) when switched off and returns to (1, 2, 3) when switched on.
    qCMatrix4 m = _GetOrigin();
    if (a_bUse && !m.TryInvert(_GetOrigin()))
        return;                                 // a flat frame: the points stay as they are
    for (qCVec3* p : {&m_v3StartPos, &m_v3StartTarget, &m_v3EndPos, &m_v3EndTarget})
        *p = m.TransformPoint(*p);
}
