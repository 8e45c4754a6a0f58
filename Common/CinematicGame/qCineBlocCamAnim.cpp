// The camera animation bloc.
#include "Common/CinematicGame/qCineBlocCamAnim.h"

#include <algorithm>
#include <cmath>

#include "Common/Cinematic/qCinematic.h"
#include "Common/CinematicGame/qCamRootCineBloc.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImDrawShape.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Serialization/qSerializer.h"

// Moves a camera along a keyframed path during a bloc. Loading sets the path length, the modifier
// root and the object pointers; entering captures the reference's placement and hangs two
// modifiers. Each update samples the path, turns the key into eye, target and up, and gives them
// to a camera object if one is set, else to the modifiers, else to the game camera. Exiting, or
// unloading while active, takes the modifiers down. Playback, editor points and drawing choose
// their track through GetPathTrack, while the editing operations change only the bloc's own track.
qIMPLEMENT_CLASS(qCCineBlocCamAnim);

namespace
{
// The path at a time, wrapping past its last key; an empty path gives a
// still key at the origin.
qCAnimKeyTr SamplePath(qCAnimationTrack const& a_roTrack, float a_fTime)
{
    qCAnimKeyTr oKey;
    oKey.m_qRotation = qCQuaternion::Identity;
    a_roTrack.ComputeValueAtTime(a_fTime, oKey, true);
    return oKey;
}
} // namespace

void qCCineBlocCamAnim::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Serialize gets this minor back when it loads the data, so a new stored field needs a higher
    // c_uCurrentMinor and a gate of its own there.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
    a_roMetaClass.SetLabel("Camera animation"_qs);
    a_roMetaClass.SetIcon(qCameraCineBlocs::c_sIcon);
}

qCCineBlocCamAnim::qCCineBlocCamAnim()
    : m_pCamera(this, static_cast<qCCameraGameObject*>(nullptr), qSGoPtrContext::Default),
      m_pReference(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

// Minor 12. Loading older data: a dropped float (0-1), the own track (>= 1),
// trims (>= 2), one float into both spares (3-10), intensity (>= 4), field of
// view (>= 5), speed (>= 6), roll (>= 7), reference (>= 8), use of its
// rotation (>= 9), near and far (>= 10), spares (>= 11), look-at distance (>= 12).
bool qCCineBlocCamAnim::Serialize(qISerializer& s)
{
    bool const bSaving = s.IsSaving();
    // Saving uses the current minor, which opens every gate for a current field. Loading minor 5,
    // for example, reads the track, trims, one spare float, intensity and field of view, and
    // leaves speed and all later fields as they were.
    unsigned int const u = bSaving ? c_uCurrentMinor : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qICineBloc::Serialize(s) || !m_rrAnim.Serialize(s, ""))
        return false;
    // The value is read only to move the stream on to the camera pointer that follows it.
    if (!bSaving && u <= 1)
    {
        float fDropped = 0.0f;
        if (!s.Serialize(fDropped, ""))
            return false;
    }
    if (!m_pCamera.Serialize(s, ""))
        return false;
    if (u >= 1 && !s.Serialize(static_cast<qISerializable&>(m_oTrack), ""))
        return false;
    if (u >= 2 && (!s.Serialize(m_fStartTrim, "") || !s.Serialize(m_fEndTrim, "")))
        return false;
    if (!bSaving && u >= 3 && u <= 10)
    {
        float fSpare = 0.0f;
        if (!s.Serialize(fSpare, ""))
            return false;
        m_afSpare[0] = m_afSpare[1] = fSpare;
    }
    if ((u >= 4 && !s.Serialize(m_fIntensity, "")) || (u >= 5 && !s.Serialize(m_fFov, ""))
        || (u >= 6 && !s.Serialize(m_fSpeed, "")) || (u >= 7 && !s.Serialize(m_fRoll, "")))
        return false;
    if ((u >= 8 && !m_pReference.Serialize(s, "")) || (u >= 9 && !s.Serialize(m_bUseReferenceRotation, "")))
        return false;
    if (u >= 10 && (!s.Serialize(m_fNear, "") || !s.Serialize(m_fFar, "")))
        return false;
    if (u >= 11 && (!s.Serialize(m_afSpare[0], "") || !s.Serialize(m_afSpare[1], "")))
        return false;
    return u < 12 || s.Serialize(m_fLookAtDistance, "");
}

void qCCineBlocCamAnim::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_rrAnim.IsEmpty())
        qICineBloc::BuildShortName(a_rsOut);
    else
        a_rsOut = m_rrAnim.GetFileName();
}

float qCCineBlocCamAnim::GetDuration() const
{
    // Also a speed that is not a number: no duration may come out of it; an
    // endless one runs the path in no time.
    if (!(std::fabs(m_fSpeed) >= c_fMinSpeed) || std::isinf(m_fSpeed))
        return 0.0f;
    // A path of 10 with trims 1 and 2 at speed 2 lasts (10 - 3) / 2 = 3.5.
    return (m_fAnimDuration - (m_fStartTrim + m_fEndTrim)) / m_fSpeed;
}

void qCCineBlocCamAnim::SetDuration(float a_fDuration)
{
    if (!(a_fDuration >= 0.0f))
        return;
    // GetDuration solved for the end trim. With path 10, start trim 1 and speed 2, asking for 3
    // gives 10 - 1 - 6 = 3, which reads back as 3. Asking for 6 gives -3, held at 0, so the bloc
    // then lasts 4.5: it cannot outrun its path.
    m_fEndTrim = std::max(0.0f, m_fAnimDuration - m_fStartTrim - a_fDuration * m_fSpeed);
}

// An animation that has tracks hides the own track even when all of them are still, and the result
// is then null. Key counts of 1, 1 and 40 pick the third track. The editing operations compare the
// result with m_oTrack to learn whether the own track is in use.
qCAnimationTrack const* qCCineBlocCamAnim::GetPathTrack() const
{
    qCAnimation const* const pAnim = m_pAnim.Get();
    if (!pAnim || pAnim->m_vTracks.GetLength() == 0)
        return &m_oTrack;
    // A track of one key is a still bone (a static root): no path.
    for (unsigned int u = 0; u < pAnim->m_vTracks.GetLength(); ++u)
        if (pAnim->m_vTracks[u].GetKeyCount() != 1)
            return &pAnim->m_vTracks[u];
    return nullptr;
}

void qCCineBlocCamAnim::GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const
{
    qCAnimationTrack const* const pTrack = GetPathTrack();
    // Times and keys are indexed together below, so their counts must match.
    if (!pTrack || pTrack->GetKeyCount() == 0 || pTrack->m_vfTimes.GetLength() != pTrack->GetKeyCount())
        return;
    float const fDuration = GetDuration();
    if (fDuration == 0.0f)                      // also every speed that cannot divide
        return;
    // The caller's list may already hold points; only those added from here on are scaled.
    unsigned int const uFirst = a_rvPoints.GetLength();
    float fMax = 0.0f;
    for (unsigned int u = 0; u < pTrack->GetKeyCount(); ++u)
    {
        // Path time back to bloc time: a key at 3 with start trim 1 and speed 2 lands at 1.
        float const fU = (pTrack->m_vfTimes[u] - m_fStartTrim) / m_fSpeed;
        if (!(fU >= 0.0f && fU <= fDuration))
            continue;
        float fM = 0.0f;
        if (u > 0)
        {
            qCAnimKeyTr const& roKey = pTrack->m_vKeys[u];
            qCAnimKeyTr const& roPrevious = pTrack->m_vKeys[u - 1];
            // Distance moved plus the change in view direction, so a turn on the spot counts too;
            // two unit directions at right angles add about 1.41. The previous key may itself lie
            // outside the bloc.
            fM = (roKey.m_v3Translation - roPrevious.m_v3Translation).GetNorm()
               + (roKey.m_qRotation.ComputeAt() - roPrevious.m_qRotation.ComputeAt()).GetNorm();
            fMax = std::max(fMax, fM);
        }
        // The maximum is taken before intensity is applied, so intensity survives the scaling:
        // motions 1 and 4 at intensity 0.5 end as 0.125 and 0.5.
        a_rvPoints.AddParam(qCVec2(fU, fM * m_fIntensity));
    }
    // A path that never moves has no maximum to divide by, so its points stay as they are.
    if (fMax > 1e-7f)
        for (unsigned int u = uFirst; u < a_rvPoints.GetLength(); ++u)
            a_rvPoints[u].m_fY /= fMax;
}

void qCCineBlocCamAnim::LoadData()
{
    qICineBloc::LoadData();
    // The own track's length stands unless an animation with tracks is loaded below.
    m_fAnimDuration = m_oTrack.GetDuration();
    if (!m_rrAnim.IsEmpty())
    {
        _qLoadResourceByType(m_rrAnim, *qCTRegisterClass<qCAnimation>::MetaClass(), m_pAnim, &qCRscRequest::Default, nullptr);
        if (m_pAnim.Get() && m_pAnim->m_vTracks.GetLength() > 0)
            m_fAnimDuration = m_pAnim->m_vTracks[0].GetDuration();
    }
    m_pModifierRoot = qCameraCineBlocs::FindModifierRoot(*this, m_pModifierRoot);
    // Resolved here because Entering and Update ask the reference only for its resolved object.
    m_pCamera._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    m_pReference._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCCineBlocCamAnim::Entering(qSTime const& a_roTime)
{
    qICineBloc::Entering(a_roTime);
    // Captured once: the path does not follow the reference while the bloc runs.
    if (qCGameObject const* const pReference = m_pReference.GetResolved())
    {
        // Starting from identity keeps nothing of an earlier entry. Without the reference's
        // rotation the path is only shifted: an eye at (1, 0, 0) with the reference at (10, 0, 5)
        // goes to (11, 0, 5).
        m_m4Reference = qCMatrix4::Identity;
        if (m_bUseReferenceRotation)
            m_m4Reference.SetOrientation(pReference->GetRot());
        m_m4Reference.SetRow(3, pReference->GetPos());
    }
    // With a camera object set nothing is hung, since Update then writes to that object and leaves
    // the modifiers alone.
    if (m_pCamera.IsEmpty() && m_pModifierRoot)
    {
        m_pModifierRoot->AddModifier(m_oPosModifier);
        m_pModifierRoot->AddModifier(m_oNearFarModifier);
    }
}

void qCCineBlocCamAnim::Update(qSTime const& a_roTime)
{
    qCAnimationTrack const* const pTrack = GetPathTrack();
    if (!pTrack)
        return;
    // Bloc time 2 at speed 1.5 with start trim 1 reads the path at 4.
    qCAnimKeyTr const oKey = SamplePath(*pTrack, m_fSpeed * a_roTime.m_fTime + m_fStartTrim);
    qCMatrix4 mRotation;
    mRotation.SetOrientation(oKey.m_qRotation);
    qCVec3 vEye = oKey.m_v3Translation;
    // Row 2 of the rotation is the view direction and row 1 the up. An unrotated key at the origin
    // with look-at distance 1 looks at (0, 0, 1).
    qCVec3 vTarget = vEye + mRotation.GetRow(2) * m_fLookAtDistance;
    qCVec3 vUp = mRotation.GetRow(1);
    // Eye and target are points and take the reference's position as well; up is a direction and
    // must not be shifted by it.
    if (m_pReference.GetResolved())
    {
        vEye = m_m4Reference.TransformPoint(vEye);
        vTarget = m_m4Reference.TransformPoint(vTarget);
        vUp = m_m4Reference.TransformVector(vUp);
    }
    vUp.SelfNormalizeOr(qCVec3::UnitY);

    // Tests whether a camera was chosen, not whether it can be reached. If it is missing the
    // update still ends here, so the shot does not spill over to the scene camera.
    if (m_pCamera.IsNotEmpty())
    {
        // A camera object takes the viewpoint, lens and roll; its own clip
        // planes stay, and intensity has no meaning for it.
        if (qCCameraGameObject* const pCamera = m_pCamera.Get())
        {
            pCamera->SetCurPos(vEye);
            pCamera->m_v3TargetPos = vTarget;
            pCamera->m_fFovHeight = m_fFov;
            pCamera->m_fRoll = m_fRoll;
        }
        return;
    }
    // ComputeRollUp gets only the roll, eye and target, so the key's own up counts only when the
    // roll is 0.
    qCVec3 const vRolledUp = m_fRoll != 0.0f ? qCCamera::ComputeRollUp(m_fRoll, vEye, vTarget) : vUp;
    if (m_pModifierRoot)
    {
        // Intensity weighs the position modifier alone; the near and far modifier gets no weight
        // here.
        m_oPosModifier.m_fWeight = m_fIntensity;
        m_oPosModifier.m_vPos = vEye;
        m_oPosModifier.m_vTarget = vTarget;
        m_oPosModifier.m_vUp = vRolledUp;
        m_oPosModifier.m_fFovY = m_fFov;
        m_oNearFarModifier.m_oNearFar = qCFloatInterval(m_fNear, m_fFar);
        return;
    }
    // Without a modifier root the game camera is written directly, and intensity plays no part.
    qCGameScene* const pScene = m_pCinematic ? m_pCinematic->m_oContext.m_pScene : nullptr;
    qIGame* const pGame = pScene ? pScene->GetGame() : nullptr;
    if (!pGame)
        return;
    qCCamera& roCamera = pGame->GrabCamera();
    roCamera.SetPos(vEye);
    roCamera.SetLookAt(vTarget, true);
    roCamera.SetRequiredUp(vRolledUp);
    roCamera.SetHeightFovInDegree(m_fFov);
    roCamera.SetNear(m_fNear);
    roCamera.SetFar(m_fFar);
}

void qCCineBlocCamAnim::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo, float a_fEditedTime) const
{
    qCAnimationTrack const* const pTrack = GetPathTrack();
    if (!pTrack)
        return;
    // Drawn in batches that share their end points: no allocation, however long the path.
    static constexpr unsigned int c_uBatch = 64;
    qCVec3 avPoints[c_uBatch];
    unsigned int uCount = 0;
    auto const Sample = [&](float a_fTime)
    {
        // A full batch is drawn and its last point opens the next one, so the line has no gap. The
        // 65th sample draws 64 points and leaves two waiting.
        if (uCount == c_uBatch)
        {
            a_roRenderer.DrawLine3d(qCTBuffer<qCVec3 const>(avPoints, uCount), a_roInfo.m_oDefaultOptions);
            avPoints[0] = avPoints[uCount - 1];
            uCount = 1;
        }
        avPoints[uCount++] = SamplePath(*pTrack, a_fTime).m_v3Translation;
    };
    // A path length that is no number has no end to sample up to.
    if (std::isfinite(m_fAnimDuration))
    {
        // Times come from multiplying, so rounding does not build up. A path of 1 s is sampled at
        // 0, 0.3, 0.6 and 0.9, then at its end. The cap is reached after about 19660 s, and one
        // straight segment covers the rest.
        for (unsigned int u = 0; u < c_uMaxDrawSamples && static_cast<float>(u) * c_fDrawStep < m_fAnimDuration; ++u)
            Sample(static_cast<float>(u) * c_fDrawStep);
        Sample(m_fAnimDuration);
        a_roRenderer.DrawLine3d(qCTBuffer<qCVec3 const>(avPoints, uCount), a_roInfo.m_oDefaultOptions);
    }

    // Written as a negation so that an edited time that is not a number also stops here.
    if (!(a_fEditedTime >= 0.0f && a_fEditedTime <= GetDuration()))
        return;
    // Bloc time to path time as the update takes it.
    qCAnimKeyTr const oKey = SamplePath(*pTrack, m_fSpeed * a_fEditedTime + m_fStartTrim);
    qCMatrix4 mRotation;
    mRotation.SetOrientation(oKey.m_qRotation);
    // The default 70 degrees becomes about 1.22; the roll is in radians already.
    float const fFov = m_fFov * qCameraCineBlocs::c_fRadiansPerDegree;
    a_roRenderer.DrawFrustum(qSImDrawFrustum(oKey.m_v3Translation, mRotation.GetRow(2), fFov, m_fRoll, 0.1f, 10.0f),
                             qCImDrawOpt(a_roInfo.m_oDefaultOptions, qColors::Yellow));
}

void qCCineBlocCamAnim::_TakeDownModifiers()
{
    // The same test as in Entering, with the modifiers removed in the reverse order of their
    // hanging.
    if (m_pCamera.IsEmpty() && m_pModifierRoot)
    {
        m_pModifierRoot->RemoveModifier(m_oNearFarModifier);
        m_pModifierRoot->RemoveModifier(m_oPosModifier);
    }
}

void qCCineBlocCamAnim::Exiting(qSTime const& a_roTime)
{
    _TakeDownModifiers();
    qICineBloc::Exiting(a_roTime);
}

void qCCineBlocCamAnim::UnloadData()
{
    // An owner that leaves the game while the bloc is inside unloads it without
    // an exit; the bloc may then be deleted while the scene's tree still runs.
    if (m_bActive)
        _TakeDownModifiers();
    qICineBloc::UnloadData();
}

// ------------------------------------------------------------------ editing

void qCCineBlocCamAnim::UiSetAnimRef(qCTResourceRef<qCAnimation> const& a_rrAnim)
{
    // LoadData loads only when the reference is not empty. Without this reset, clearing the
    // reference would leave the old animation in place and GetPathTrack would go on using it.
    m_pAnim._Set(nullptr);
    m_rrAnim = a_rrAnim;
    LoadData();
}

void qCCineBlocCamAnim::UiSetCamera(qCTGoPtr<qCCameraGameObject> const& a_roCamera)
{
    m_pCamera = a_roCamera;
    // Resolves the pointer just assigned.
    LoadData();
}

bool qCCineBlocCamAnim::ConvertTo2PointsCurve()
{
    if (GetPathTrack() != &m_oTrack)
        return false;
    // Two keys at one time could not be read back: a bloc of no length ends a second later.
    float const fDuration = GetDuration();
    float const fEnd = fDuration > 0.0f && std::isfinite(fDuration) ? fDuration : 1.0f;
    // The keys are gathered in a local array because SetAllKeys replaces the track they are read
    // from. The first two are kept: a track of five keys in a bloc lasting 4 ends with its keys 0
    // and 1 at times 0 and 4.
    qCAnimKeyTr aKeys[2];
    for (unsigned int u = 0; u < 2; ++u)
    {
        // A new key is a still one at the origin; a zero rotation would look nowhere.
        aKeys[u].m_qRotation = qCQuaternion::Identity;
        if (u < m_oTrack.GetKeyCount())
            aKeys[u] = m_oTrack.m_vKeys[u];
    }
    float const afTimes[2] = {0.0f, fEnd};
    m_oTrack.SetAllKeys(qCTBuffer<float const>(afTimes, 2), qCTBuffer<qCAnimKeyTr const>(aKeys, 2));
    return true;
}

bool qCCineBlocCamAnim::_SetPointFromView(unsigned int a_uKey)
{
    qCGameScene* const pScene = m_pCinematic ? m_pCinematic->m_oContext.m_pScene : nullptr;
    qIGame* const pGame = pScene ? pScene->GetGame() : nullptr;
    // The game is checked first, so a failure there leaves the track untouched. After the
    // conversion there are exactly two keys, which is what makes an index of 0 or 1 valid; a
    // longer path is cut down to them.
    if (!pGame || !ConvertTo2PointsCurve())
        return false;
    qCCamera const& roView = pGame->m_bFreeCam ? pGame->GrabFreeCamera() : pGame->GrabCamera();
    qCAnimKeyTr& roKey = m_oTrack.m_vKeys[a_uKey];
    roKey.m_v3Translation = roView.m_vPos;
    // Only the view direction is taken over; a bank of the view camera is lost to the fixed +Y up.
    roKey.m_qRotation = qCQuaternion::FromAtAndUp(roView.m_vTarget - roView.m_vPos, qCVec3::UnitY);
    return true;
}

void qCCineBlocCamAnim::_Smooth(bool a_bPositions, bool a_bRotations)
{
    if (GetPathTrack() != &m_oTrack)
        return;
    unsigned int const uCount = m_oTrack.GetKeyCount();
    // Fewer than three keys leave no inner key to smooth, and the first and last key are never
    // changed.
    if (uCount < 3 || m_oTrack.m_vfTimes.GetLength() != uCount)
        return;
    qCTVector<float> const& rvfTimes = m_oTrack.m_vfTimes;
    for (unsigned int uPass = 0; uPass < 10; ++uPass)
    {
        // Each pass reads from a copy, so a key blends its neighbours as the previous pass left
        // them. Working in place would mix in the key just changed and make the result depend on
        // the direction of the loop.
        qCTVector<qCAnimKeyTr> const vPrevious = m_oTrack.m_vKeys;
        for (unsigned int i = 1; i + 1 < uCount; ++i)
        {
            float const fSpan = rvfTimes[i + 1] - rvfTimes[i - 1];
            if (!(fSpan > 0.0f))                // keys at one time have no blend
                continue;
            // Where the key lies between its neighbours: times 0, 1 and 4 give 0.25, so it becomes
            // three quarters of the earlier neighbour and one quarter of the later. Its own old
            // value does not enter the blend.
            float const c = (rvfTimes[i] - rvfTimes[i - 1]) / fSpan;
            qCAnimKeyTr& roKey = m_oTrack.m_vKeys[i];
            if (a_bRotations)
                roKey.m_qRotation.Slerp(vPrevious[i - 1].m_qRotation, vPrevious[i + 1].m_qRotation, c);
            if (a_bPositions)
                roKey.m_v3Translation = vPrevious[i - 1].m_v3Translation * (1.0f - c) + vPrevious[i + 1].m_v3Translation * c;
        }
    }
}
