// The object animation blocs.
#include "Common/CinematicGame/qCCineBlocObjectAnim.h"

#include <cmath>

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qSerializer.h"

// Moves or poses game objects over a span of cinematic time, with four bloc types that share one
// life cycle. Data is read by Serialize, targets are resolved in Entering, Update turns the bloc's
// time into a placement or a pose, and Exiting, where overridden, lets go of what was taken. What
// Entering samples or saves is what the later calls work from, so Update without a successful
// Entering has little or nothing to act on. The mesh controller also shares its mesh with other
// controllers, and so checks that it still holds control before it poses.
qIMPLEMENT_CLASS(qCCineBlocDummyAnim);
qIMPLEMENT_CLASS(qCObjectTrackAnimCineBloc);
qIMPLEMENT_CLASS(qCAnimatedMeshGoControllerCineBloc);
qIMPLEMENT_CLASS(qCGoBoneAttachCineBloc);

namespace
{
// The reason given at every explicit resolve below, so blocs that resolve late, on entering, ask
// for the same thing as an object resolving at registration.
constexpr qSGoPtrResolvingChangeReason::EType c_eResolve = qSGoPtrResolvingChangeReason::Registration;

// Gives the distance in bytes from the start of a sample object to one of its members. The member
// must belong to that very sample, or the subtraction means nothing.
template <class T>
unsigned long ObjAnimOffset(T const& a_roSample, void const* a_pMember)
{
    return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - reinterpret_cast<char const*>(&a_roSample));
}

// t / d in [0, 1]; not above 0 or not a number gives 0.
float ObjAnimRatio(float a_fTime, float a_fDuration)
{
    // Dividing by a zero duration is allowed for: 3 / 0 is infinite and gives 1, the end, while 0
    // / 0 is not a number and gives 0. The test is written as a negated "greater than" because
    // each comparison with a NaN is false.
    float const f = a_fTime / a_fDuration;
    return !(f > 0.0f) ? 0.0f : (f > 1.0f ? 1.0f : f);
}
} // namespace

// ------------------------------------------------------------ between markers

void qCCineBlocDummyAnim::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    a_roMetaClass.SetLabel("Object anim cinematic bloc"_qs);
    a_roMetaClass.SetIcon(qIcons::Geometry);
    // Exists only to measure member offsets; the registrations receive distances, not addresses
    // inside this local.
    qCCineBlocDummyAnim const o;
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 27091057, "m_pTarget"_qs, ObjAnimOffset(o, &o.m_pTarget));
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 27091058, "m_pPoint1"_qs, ObjAnimOffset(o, &o.m_pPoint1));
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 27091059, "m_pPoint2"_qs, ObjAnimOffset(o, &o.m_pPoint2));
    qTRegisterAttribute<float>(a_roMetaClass, 27091056, "m_fDuration"_qs, ObjAnimOffset(o, &o.m_fDuration));
    qTRegisterAttribute<bool>(a_roMetaClass, 27091060, "m_bEaseInOut"_qs, ObjAnimOffset(o, &o.m_bEaseInOut));
    qTRegisterAttribute<qCVec3>(a_roMetaClass, 146405531, "m_v3LocalOffset"_qs, ObjAnimOffset(o, &o.m_v3LocalOffset));
    qTRegisterAttribute<qCVec3>(a_roMetaClass, 146405530, "m_v3WorldOffset"_qs, ObjAnimOffset(o, &o.m_v3WorldOffset));
    qTRegisterAttribute<qCQuaternion>(a_roMetaClass, 146405532, "m_qWorldRotationOffset"_qs,
                                      ObjAnimOffset(o, &o.m_qWorldRotationOffset));
}

qCCineBlocDummyAnim::qCCineBlocDummyAnim()
    : m_pTarget(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default),
      m_pPoint1(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default),
      m_pPoint2(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

// Each pointer was constructed with this bloc as its context and is terminated here. A new object
// pointer member needs both steps.
qCCineBlocDummyAnim::~qCCineBlocDummyAnim()
{
    m_pTarget._Terminate();
    m_pPoint1._Terminate();
    m_pPoint2._Terminate();
}

bool qCCineBlocDummyAnim::Serialize(qISerializer& s)
{
    // Saving uses the newest minor, so all fields are written; loading uses the minor found in the
    // data. Data of minor 1 thus yields the world offset and leaves the local and rotation offsets
    // as they were. A new field goes at the end with a higher minor, raised both here and in
    // StaticConstructor.
    unsigned int const uMinor = s.IsSaving() ? 3u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qICineBloc::Serialize(s) || !s.Serialize(m_fDuration, "") || !m_pTarget.Serialize(s, "") ||
        !m_pPoint1.Serialize(s, "") || !m_pPoint2.Serialize(s, "") || !s.Serialize(m_bEaseInOut, ""))
        return false;
    return (uMinor < 1 || m_v3WorldOffset.Serialize(s, "")) && (uMinor < 2 || m_v3LocalOffset.Serialize(s, "")) &&
           (uMinor < 3 || m_qWorldRotationOffset.Serialize(s, ""));
}

void qCCineBlocDummyAnim::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const
{
    // Reports before the start only. Each pointer is checked by itself because a single unresolved
    // one is enough to keep Update from doing anything.
    if (a_eType != qSGameCheck::PreStart)
        return;
    qWarnIfGoPtrNotFound(a_roReport, m_pTarget, "CineBloc Obj Anim: Unknown animated object"_qs, 0, a_pAtom);
    qWarnIfGoPtrNotFound(a_roReport, m_pPoint1, "CineBloc Obj Anim: Unknown P1"_qs, 0, a_pAtom);
    qWarnIfGoPtrNotFound(a_roReport, m_pPoint2, "CineBloc Obj Anim: Unknown P2"_qs, 0, a_pAtom);
}

void qCCineBlocDummyAnim::Entering(qSTime const& a_roTime)
{
    qICineBloc::Entering(a_roTime);
    m_pTarget._TryToResolve(c_eResolve);
    m_pPoint1._TryToResolve(c_eResolve);
    m_pPoint2._TryToResolve(c_eResolve);
    // The markers are read once, here, so one that moves during the bloc does not bend the path.
    // If either is missing nothing is sampled and values from an earlier entry remain, which the
    // flag below keeps Update from using.
    _SamplePoints();
    m_bAllResolved = m_pTarget.IsResolved() && m_pPoint1.IsResolved() && m_pPoint2.IsResolved();
}

namespace
{
// Hamilton product o times r, components in the order x, y, z, w. The order of the factors
// matters: swapping them turns the offset about other axes. With o the identity (w = 1, the rest
// 0) the result is r.
qCQuaternion ObjAnimHamilton(qCQuaternion const& o, qCQuaternion const& r)
{
    return qCQuaternion(o.m_fW * r.m_fX + o.m_fX * r.m_fW + o.m_fY * r.m_fZ - o.m_fZ * r.m_fY,
                        o.m_fW * r.m_fY + o.m_fY * r.m_fW + o.m_fZ * r.m_fX - o.m_fX * r.m_fZ,
                        o.m_fW * r.m_fZ + o.m_fZ * r.m_fW + o.m_fX * r.m_fY - o.m_fY * r.m_fX,
                        o.m_fW * r.m_fW - o.m_fX * r.m_fX - o.m_fY * r.m_fY - o.m_fZ * r.m_fZ);
}
} // namespace

void qCCineBlocDummyAnim::_SamplePoints()
{
    qCGameObject const* const p1 = m_pPoint1.Get();
    qCGameObject const* const p2 = m_pPoint2.Get();
    if (!p1 || !p2)
        return;
    m_v3StartPos = p1->GetPos() + m_v3WorldOffset;
    m_v3EndPos = p2->GetPos() + m_v3WorldOffset;
    m_qStartRot = ObjAnimHamilton(m_qWorldRotationOffset, p1->GetRot());
    m_qEndRot = ObjAnimHamilton(m_qWorldRotationOffset, p2->GetRot());
    // Exact comparison is enough: it only decides whether later updates have anything to
    // interpolate, and the smallest difference counts as one.
    m_bPositionsDiffer = m_v3StartPos.m_fX != m_v3EndPos.m_fX || m_v3StartPos.m_fY != m_v3EndPos.m_fY ||
                         m_v3StartPos.m_fZ != m_v3EndPos.m_fZ;
    m_bRotationsDiffer = m_qStartRot.m_fX != m_qEndRot.m_fX || m_qStartRot.m_fY != m_qEndRot.m_fY ||
                         m_qStartRot.m_fZ != m_qEndRot.m_fZ || m_qStartRot.m_fW != m_qEndRot.m_fW;
    // Makes the next Update write both rotation and position, so the target goes to the markers
    // even when the two coincide.
    m_bForceApply = true;
}

void qCCineBlocDummyAnim::Update(qSTime const& a_roTime)
{
    if (!m_bAllResolved)
        return;
    qCGameObject& roTarget = *m_pTarget.Get();
    // Time past the duration holds the end: with a duration of 5, time 2.5 gives 0.5 and time 7
    // gives 1.
    float b = ObjAnimRatio(a_roTime.m_fTime, m_fDuration);
    // A half cosine wave, slow at both ends: 0 stays 0, 0.25 becomes about 0.146, 0.5 stays 0.5
    // and 1 stays 1. The outer ratio clamps any rounding back into [0, 1].
    if (m_bEaseInOut)
        b = ObjAnimRatio((std::cos((1.0f - b) * -3.14159265f) + 1.0f) * 0.5f, 1.0f);
    // Rotation goes before position because the local offset below is turned by the target's
    // current rotation; the other way round it would use the previous update's.
    if (m_bRotationsDiffer || m_bForceApply)
    {
        qCQuaternion q;
        q.Slerp(m_qStartRot, m_qEndRot, b);
        roTarget.SetCurRot(q);
    }
    if (m_bPositionsDiffer || m_bForceApply)
    {
        bool const bNoOffset = m_v3LocalOffset.m_fX == 0.0f && m_v3LocalOffset.m_fY == 0.0f && m_v3LocalOffset.m_fZ == 0.0f;
        qCVec3 const vOffset = bNoOffset ? qCVec3(0.0f, 0.0f, 0.0f) : roTarget.GetRot().TransformVector(m_v3LocalOffset);
        // Linear between the samples: from x = 0 to x = 10 with b = 0.25 gives 2.5, plus the
        // turned local offset.
        roTarget.SetCurPos(m_v3StartPos * (1.0f - b) + m_v3EndPos * b + vOffset);
    }
    // Cleared only after both branches have read it.
    m_bForceApply = false;
}

// ------------------------------------------------------------ along a track

void qCObjectTrackAnimCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Object track animation"_qs);
    a_roMetaClass.SetIcon(qIcons::Geometry);
}

qCObjectTrackAnimCineBloc::qCObjectTrackAnimCineBloc()
    : m_pTarget(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

qCObjectTrackAnimCineBloc::~qCObjectTrackAnimCineBloc() { m_pTarget._Terminate(); }

bool qCObjectTrackAnimCineBloc::Serialize(qISerializer& s)
{
    // The bloc's own track came with minor 1; older data leaves m_oTrack untouched.
    unsigned int const uMinor = s.IsSaving() ? 1u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qICineBloc::Serialize(s) || !m_rrAnim.Serialize(s, "") || !m_pTarget.Serialize(s, "") ||
        !s.Serialize(m_bRelativeToInitial, "") || !s.Serialize(m_fSpeed, ""))
        return false;
    return uMinor < 1 || s.Serialize(static_cast<qISerializable&>(m_oTrack), nullptr);
}

// Tracks holding a single key are passed over: with key counts 1, 1 and 12 the third is chosen. A
// track without keys does qualify, which is why GetDuration handles that case. The result points
// into the animation or this bloc, so callers must not keep it across an unload, and must expect
// null.
qCAnimationTrack const* qCObjectTrackAnimCineBloc::GetTrack() const
{
    qCAnimation const* const pAnim = m_rrAnim.GetResource();
    if (!pAnim || pAnim->m_vTracks.GetLength() == 0)
        return &m_oTrack;
    for (unsigned int u = 0; u < pAnim->m_vTracks.GetLength(); ++u)
        if (pAnim->m_vTracks[u].GetKeyCount() != 1)
            return &pAnim->m_vTracks[u];
    return nullptr;
}

float qCObjectTrackAnimCineBloc::GetDuration() const
{
    // Not a number is no usable speed either.
    if (!(std::fabs(m_fSpeed) >= 0.01f))
        return 0.0f;
    qCAnimationTrack const* const pTrack = GetTrack();
    if (!pTrack)
        return 0.0f;
    if (pTrack->GetKeyCount() == 0)
        return 1.0f;
    // The speed test at the top keeps this divisor away from zero. A last key at 4 with speed 2
    // lasts 2.
    return pTrack->GetDuration() / m_fSpeed;
}

void qCObjectTrackAnimCineBloc::SetDuration(float a_fDuration)
{
    if (m_oTrack.GetKeyCount() > 0)
    {
        m_oTrack.ChangeLastTimeKey(a_fDuration);
        return;
    }
    // Both ends get the same default key, so the track gains a length but no motion yet.
    qCAnimKeyTr const oKey;
    m_oTrack.AddEndKey(0.0f, oKey, false);
    m_oTrack.AddEndKey(a_fDuration, oKey, false);
}

void qCObjectTrackAnimCineBloc::LoadData()
{
    qICineBloc::LoadData();
    if (!m_rrAnim.IsEmpty())
        m_rrAnim.Load(&qCRscRequest::Default);
    // Resolved early here and again in Entering, since Exiting drops the resolution and the bloc
    // may be entered more than once.
    m_pTarget._TryToResolve(c_eResolve);
}

// Builds the reference from the target's initial placement, not its current one, so replaying the
// bloc starts from the same basis wherever the object was left.
void qCObjectTrackAnimCineBloc::Entering(qSTime const& a_roTime)
{
    qICineBloc::Entering(a_roTime);
    qCGameObject const* const pTarget = m_pTarget._TryToResolve(c_eResolve);
    if (!pTarget || !m_bRelativeToInitial)
        return;
    qCMatrix4 m;
    m.SetOrientation(pTarget->GetInitialRot());
    // Row 3 carries the translation. An unrotated object initially at x = 5 and a key at x = 1
    // therefore end at x = 6 in Update.
    m.SetRow(3, pTarget->GetInitialPos());
    m_m4Reference = m;
}

void qCObjectTrackAnimCineBloc::Update(qSTime const& a_roTime)
{
    qCAnimationTrack const* const pTrack = GetTrack();
    qCGameObject* const pTarget = m_pTarget.Get();
    // With an animation made only of single-key tracks GetTrack is null, and the target keeps its
    // place.
    if (!pTrack || !pTarget)
        return;
    float a = a_roTime.m_fTime * m_fSpeed;
    if (a < 0.0f)
    {
        // A negative speed plays backwards from the animation's end. Without a
        // positive length to wrap by (no animation, or one of duration 0) the
        // old repeated addition never ended: such a time stays at 0. The wrap
        // is taken in closed form, so a large time costs no loop.
        qCAnimation const* const pAnim = m_rrAnim.GetResource();
        float const fLength = pAnim ? pAnim->m_fDuration : 0.0f;
        if (fLength > 0.0f && std::isfinite(fLength) && std::isfinite(a))
        {
            // The remainder keeps the sign of a, so one length is added when it is below zero.
            // With length 4, a time of -9 leaves -1 and becomes 3, while -4 leaves zero and is not
            // shifted to the end.
            a = std::fmod(a, fLength);
            if (a < 0.0f)
                a += fLength;
        }
        else
            a = 0.0f;
    }
    else if (!std::isfinite(a))
        a = 0.0f;
    qCAnimKeyTr oKey;
    pTrack->ComputeValueAtTime(a, oKey, true);
    qCVec3 vPos = oKey.m_v3Translation;
    qCQuaternion qRot = oKey.m_qRotation;
    // Without this the key is taken as a world placement. Position and rotation must go through
    // the same matrix to stay consistent.
    if (m_bRelativeToInitial)
    {
        vPos = m_m4Reference.TransformPoint(vPos);
        qRot = m_m4Reference.TransformRotation(qRot);
    }
    pTarget->SetCurPos(vPos);
    pTarget->SetCurRot(qRot);
}

void qCObjectTrackAnimCineBloc::Exiting(qSTime const& a_roTime)
{
    // The next Entering resolves the target afresh.
    m_pTarget.Unresolve();
    qICineBloc::Exiting(a_roTime);
}

// ------------------------------------------------------------ animated mesh

void qCAnimatedMeshGoControllerCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 4));
    a_roMetaClass.SetLabel("Animated mesh controller"_qs);
    a_roMetaClass.SetIcon(qIcons::Animation);
    qCAnimatedMeshGoControllerCineBloc const o;
    qTRegisterAttribute<qCTGoPtr<qCAnimatedMeshGo>>(a_roMetaClass, 27086055, "m_pTarget"_qs, ObjAnimOffset(o, &o.m_pTarget));
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 27086056, "m_pStartTransform"_qs,
                                                ObjAnimOffset(o, &o.m_pStartTransform));
    // Registered through accessors rather than by offset, so an edit runs UiSetAnimRef, which
    // unloads the old animation and loads the new one.
    _qRegisterAccessorProperty<qCAnimatedMeshGoControllerCineBloc>(a_roMetaClass, 20520783, "UiGetAnimRef/UiSetAnimRef"_qs,
                                                                   &qCAnimatedMeshGoControllerCineBloc::UiGetAnimRef,
                                                                   &qCAnimatedMeshGoControllerCineBloc::UiSetAnimRef)
        .SetLabel("Animation"_qs);
    // This is where in the animation playing begins. It hides the base bloc's member of the same
    // name, which holds the bloc's start in the cinematic and is reached only through a cast to
    // the base.
    qTRegisterAttribute<float>(a_roMetaClass, 27086058, "m_fStartTime"_qs, ObjAnimOffset(o, &o.m_fStartTime));
    qTRegisterAttribute<float>(a_roMetaClass, 27086057, "m_fAnimSpeed"_qs, ObjAnimOffset(o, &o.m_fAnimSpeed));
    qTRegisterAttribute<bool>(a_roMetaClass, 27086059, "m_bLoop"_qs, ObjAnimOffset(o, &o.m_bLoop));
    qTRegisterAttribute<bool>(a_roMetaClass, 27086060, "m_bApplyStartRotation"_qs, ObjAnimOffset(o, &o.m_bApplyStartRotation));
    qTRegisterAttribute<bool>(a_roMetaClass, 27086061, "m_bRestoreTransform"_qs, ObjAnimOffset(o, &o.m_bRestoreTransform));
}

qCAnimatedMeshGoControllerCineBloc::qCAnimatedMeshGoControllerCineBloc()
    : qIDurationCineBloc(1.0f), m_pTarget(this, static_cast<qCAnimatedMeshGo*>(nullptr), qSGoPtrContext::Default),
      m_pStartTransform(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

qCAnimatedMeshGoControllerCineBloc::~qCAnimatedMeshGoControllerCineBloc()
{
    m_pTarget._Terminate();
    m_pStartTransform._Terminate();
}

bool qCAnimatedMeshGoControllerCineBloc::Serialize(qISerializer& s)
{
    // As with the marker bloc, the 4 must match the version in StaticConstructor. Data of minor 2
    // supplies the start time and start marker and leaves the two flags alone.
    unsigned int const uMinor = s.IsSaving() ? 4u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIDurationCineBloc::Serialize(s) || !m_pTarget.Serialize(s, "") || !m_rrAnim.Serialize(s, "") ||
        !s.Serialize(m_fAnimSpeed, "") || !s.Serialize(m_bLoop, ""))
        return false;
    return (uMinor < 1 || s.Serialize(m_fStartTime, "")) && (uMinor < 2 || m_pStartTransform.Serialize(s, "")) &&
           (uMinor < 3 || s.Serialize(m_bApplyStartRotation, "")) && (uMinor < 4 || s.Serialize(m_bRestoreTransform, ""));
}

void qCAnimatedMeshGoControllerCineBloc::BuildShortName(qCTString<char>& a_rsOut) const
{
    a_rsOut = m_pTarget.GetTargetName();
    a_rsOut._AddStr(" : "_qs);
    a_rsOut._AddStr(m_rrAnim.GetFileName());
}

void qCAnimatedMeshGoControllerCineBloc::LoadData()
{
    qIDurationCineBloc::LoadData();
    if (!m_rrAnim.IsEmpty())
        m_rrAnim.Load(&qCRscRequest::Default);
}

// Control goes back before the animation is unloaded, because the mesh has been posed from that
// resource.
void qCAnimatedMeshGoControllerCineBloc::UnloadData()
{
    // Unloaded while inside (its owner left the game without an exit): the
    // mesh must not go on answering to a bloc that may be deleted.
    if (m_bActive)
        _DeactivateControl();
    qIDurationCineBloc::UnloadData();
    m_rrAnim.Unload();
}

void qCAnimatedMeshGoControllerCineBloc::OnPostGameRegister()
{
    // Refreshed before the early return, so the marker follows a re-registration even when the
    // target did not change.
    m_pStartTransform.SceneChanged();
    if (!m_pTarget.SceneChanged())
        return;
    // Cleared first, so a target that no longer resolves leaves no mesh held.
    m_pControlledMesh = nullptr;
    if (qCAnimatedMeshGo* const pMesh = m_pTarget.Get())
        _ActivateControl(*pMesh);
}

// The old reference is unloaded before it is overwritten, as afterwards there would be nothing
// left to unload it by. An empty reference is accepted and loads nothing. An active bloc poses
// from the new one at its next Update.
void qCAnimatedMeshGoControllerCineBloc::UiSetAnimRef(qCResourceRef const& a_roRef)
{
    m_rrAnim.Unload();
    m_rrAnim = a_roRef;
    if (!m_rrAnim.IsEmpty())
        m_rrAnim.Load(&qCRscRequest::Default);
}

// Keeps a plain pointer, which does not own the mesh, and makes this bloc the mesh's controller in
// place of an earlier one.
void qCAnimatedMeshGoControllerCineBloc::_ActivateControl(qCAnimatedMeshGo& a_roMesh)
{
    m_pControlledMesh = &a_roMesh;
    a_roMesh.SetControllerActive(this, true);
}

void qCAnimatedMeshGoControllerCineBloc::_DeactivateControl()
{
    if (!m_pControlledMesh)
        return;
    // Another bloc may have taken over since. With spans 0 to 2 and 1 to 4 on one mesh, the first
    // leaves at 2 and must not switch off the second. Clearing the pointer below makes a repeated
    // call do nothing.
    if (m_pControlledMesh->GetActiveController() == this)
        m_pControlledMesh->SetControllerActive(this, false);
    m_pControlledMesh = nullptr;
}

// Each early return leaves the mesh unmoved and control untaken, so the order is animation, then
// target, then marker. The mesh is placed before control is taken.
void qCAnimatedMeshGoControllerCineBloc::Entering(qSTime const& a_roTime)
{
    qIDurationCineBloc::Entering(a_roTime);
    if (m_rrAnim.IsEmpty())
        return;
    m_rrAnim.Load(&qCRscRequest::Default);
    if (m_rrAnim.IsDefault())
        return;
    qCAnimatedMeshGo* const pMesh = static_cast<qCAnimatedMeshGo*>(m_pTarget._TryToResolve(c_eResolve));
    if (!pMesh)
        return;
    // The marker is optional. Exiting reads its resolved state as the sign that the mesh was moved
    // here.
    if (qCGameObject const* const pMarker = m_pStartTransform._TryToResolve(c_eResolve))
    {
        // Saved before the move below, or the marker's own placement would be what is restored.
        if (m_bRestoreTransform)
        {
            m_v3SavedPos = pMesh->GetPos();
            m_qSavedRot = pMesh->GetRot();
        }
        pMesh->SetCurPos(pMarker->GetPos());
        if (m_bApplyStartRotation)
            pMesh->SetCurRot(pMarker->GetRot());
    }
    _ActivateControl(*pMesh);
}

void qCAnimatedMeshGoControllerCineBloc::Update(qSTime const& a_roTime)
{
    // A controller that has been displaced keeps its pointer but stays silent. Example for the
    // time: 0.5 into the bloc, at speed 0.5 and start time 0.25, the pose is taken at 0.5 * 0.5 +
    // 0.25 = 0.5.
    if (m_pControlledMesh && m_pControlledMesh->GetActiveController() == this)
        m_pControlledMesh->SetAnimPose(m_rrAnim.m_ptrResource, a_roTime.m_fTime * m_fAnimSpeed + m_fStartTime, m_bLoop);
}

void qCAnimatedMeshGoControllerCineBloc::Exiting(qSTime const& a_roTime)
{
    _DeactivateControl();
    qCAnimatedMeshGo* const pMesh = m_pTarget.Get();
    // Rotation is put back even if the marker's was not applied, so the mesh returns to the full
    // placement it had on entering.
    if (pMesh && m_pStartTransform.IsResolved() && m_bRestoreTransform)
    {
        pMesh->SetCurPos(m_v3SavedPos);
        pMesh->SetCurRot(m_qSavedRot);
    }
    // Unresolved only now, since the restoration above depends on both pointers still being
    // resolved.
    m_pStartTransform.Unresolve();
    m_pTarget.Unresolve();
    qIDurationCineBloc::Exiting(a_roTime);
}

// ------------------------------------------------------------ bone attach

void qCGoBoneAttachCineBloc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Minor 0: all data has the same layout, so Serialize needs no version test. Adding a field
    // means introducing one.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("GO bone attach"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/BoneFollow.png"_qs);
    qCGoBoneAttachCineBloc const o;
    qTRegisterAttribute<qCGoBoneAttach>(a_roMetaClass, 119975347, "m_oAttach"_qs, ObjAnimOffset(o, &o.m_oAttach));
}

// The attachment is bound to this bloc here and released by Terminate in the destructor; the two
// calls belong together.
qCGoBoneAttachCineBloc::qCGoBoneAttachCineBloc() : qIDurationCineBloc(1.0f) { m_oAttach.Initialize(*this); }

qCGoBoneAttachCineBloc::~qCGoBoneAttachCineBloc() { m_oAttach.Terminate(); }

bool qCGoBoneAttachCineBloc::Serialize(qISerializer& s)
{
    return qIDurationCineBloc::Serialize(s) && m_oAttach.Serialize(s, "");
}

void qCGoBoneAttachCineBloc::LoadData()
{
    qIDurationCineBloc::LoadData();
    // A bloc's loading and unloading stand in for the game registration the attachment expects.
    // UnloadData undoes the steps in reverse order, the attachment before the base.
    m_oAttach.OnGameRegister();
}

void qCGoBoneAttachCineBloc::UnloadData()
{
    m_oAttach.OnGameUnregister();
    qIDurationCineBloc::UnloadData();
}

void qCGoBoneAttachCineBloc::Entering(qSTime const& a_roTime)
{
    qIDurationCineBloc::Entering(a_roTime);
    // Decided once per entry and not asked again. A bone name the owner lacks gives false, and the
    // attached object is then left alone for the whole bloc.
    m_bCanApply = m_oAttach.CanApplyTransform();
}

void qCGoBoneAttachCineBloc::Update(qSTime const&)
{
    if (m_bCanApply)
        m_oAttach.ApplyTransform(false);
}

void qCGoBoneAttachCineBloc::Exiting(qSTime const& a_roTime)
{
    // Stops further applying. Nothing is restored: the attached object is free to be moved by
    // others from here on.
    m_bCanApply = false;
    qIDurationCineBloc::Exiting(a_roTime);
}
