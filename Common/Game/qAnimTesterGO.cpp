// The animation tester: stored form, transform forwarding to the geometry,
// the played animation with its twists, the debug drawing and the curve export.
#include "Common/Game/qAnimTesterGO.h"

#include <cfloat>
#include <cmath>

#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qOBox3.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/qSkeleton.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Serialization/qSerializer.h"

// Plays one animation on a skinned model placed in a scene and hands the resulting pose to the
// model's graphic, with debug drawing and a text export of the key curves. Registration copies the
// stored rotation and position into the current ones and passes the animation settings to the
// blend node. After that, StepRun calls UpdateAnim, which advances the node, computes a bone-local
// pose, adds the twists and turns it into m_oWorldPose. The graphic is lent that same member, and
// DebugDraw reads it for the pose boxes and matrices, so it has to outlive its use by the graphic.
qIMPLEMENT_CLASS(qCAnimTesterGO);

namespace qAnimTesterLocal
{
// a then b, for rotations applied to row vectors: b turns first.
qCQuaternion ComposeRotations(qCQuaternion const& a, qCQuaternion const& b)
{
    // This is the quaternion product a * b, and swapping the arguments changes the result unless
    // both turn about the same axis. Two quarter turns about Z, each (0, 0, 0.7071, 0.7071), give
    // z = 0.5 + 0.5 = 1 and w = 0.5 - 0.5 = 0, a half turn.
    return qCQuaternion(a.m_fW * b.m_fX + a.m_fX * b.m_fW + a.m_fY * b.m_fZ - a.m_fZ * b.m_fY,
                        a.m_fW * b.m_fY - a.m_fX * b.m_fZ + a.m_fY * b.m_fW + a.m_fZ * b.m_fX,
                        a.m_fW * b.m_fZ + a.m_fX * b.m_fY - a.m_fY * b.m_fX + a.m_fZ * b.m_fW,
                        a.m_fW * b.m_fW - a.m_fX * b.m_fX - a.m_fY * b.m_fY - a.m_fZ * b.m_fZ);
}

// A negative zero is written as 0.
void AddCurveValue(qCTString<char>& a_rs, float a_f) { a_rs.AddPrint("%g;", a_f == 0.0f ? 0.0 : static_cast<double>(a_f)); }
}   // namespace qAnimTesterLocal

void qCAnimTesterGO::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Animation tester"_qs);
    // The minor number 7 has to match the one Serialize uses when saving; a new stored field
    // raises both.
    a_roMetaClass.SetHelp("Graphical object which does not move by himself.\nMay be animated or not."_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 7));
}

qCAnimTesterGO::qCAnimTesterGO() : qIScheduleStep(0, "Schedule step"_qs)
{
    AddExistingComponent(m_oGeometry, "Geometry"_qs);
}

qCAnimTesterGO::~qCAnimTesterGO()
{
    if (qCAnimGraphic3dObject* const p = _GetAnimGraphic())
        p->ClearManualPose();                           // the pose it was lent goes with us
    // The geometry is a member, so it is destroyed before the qCGameObject base; taking it out
    // here keeps the base from holding a destroyed component.
    RemoveComponent(m_oGeometry);
}

bool qCAnimTesterGO::Serialize(qISerializer& s)
{
    if (!qCGameObject::Serialize(s))
        return false;
    if (!s.m_bSaveGroup1)
        return true;
    // Saving writes the full current layout, while loading follows the minor number the object was
    // stored with. An object of minor 2 is read up to m_bFrozen, and the later fields keep the
    // values they already had. The order of the calls is the file format, so new fields go at the
    // end behind a higher minor.
    unsigned int const uMinor = s.IsSaving() ? 7 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!m_vInitialPos.Serialize(s, "") || !m_qInitialRot.Serialize(s, "") ||
        !s.Serialize(static_cast<qISerializable&>(m_oGeometry), nullptr) || !s.Serialize(m_bDrawSkeleton, "") ||
        !s.Serialize(m_bDrawBindPose, "") || !s.Serialize(m_bDrawSkeletonAtTime, "") || !m_rrAnimation.Serialize(s, ""))
        return false;
    if (uMinor >= 1 && (!s.Serialize(m_fSpeed, "") || !s.Serialize(m_fFixedTime, "")))
        return false;
    if (uMinor >= 2 && !s.Serialize(m_bFrozen, ""))
        return false;
    if (uMinor >= 3 && !s.Serialize(m_bDrawMatrices, ""))
        return false;
    if (uMinor >= 4 && (!s.Serialize(m_asTwistBoneNames[0], "") || !s.Serialize(m_afTwistAngles[0], "") ||
                        !s.Serialize(m_asTwistBoneNames[1], "") || !s.Serialize(m_afTwistAngles[1], "")))
        return false;
    if (uMinor >= 5 && !s.Serialize(m_bDrawOnionSkin, ""))
        return false;
    if (uMinor >= 6 && (!s.Serialize(m_bDrawPoseBox, "") || !s.Serialize(m_bDrawModelBox, "")))
        return false;
    return uMinor < 7 || s.Serialize(m_bDrawGrownBox, "");
}

void qCAnimTesterGO::BuildShortName(qCTString<char>& a_rsOut) const { m_oGeometry.BuildShortName(a_rsOut); }

void qCAnimTesterGO::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    SetRot(m_qInitialRot);
    SetPos(m_vInitialPos);
    // Comes last because it may load the animation and update the blend node at the scene's time.
    ApplySettingsToAnim();
}

void qCAnimTesterGO::SetVisible(bool a_bVisible)
{
    qCGameObject::SetVisible(a_bVisible);
    m_oGeometry.SetVisible(a_bVisible);
}

void qCAnimTesterGO::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGameObject::DebugDraw(a_roRenderer, a_roInfo);
    qCAnimGraphic3dObject const* const pGraphic = _GetAnimGraphic();
    if (!pGraphic)
        return;
    qCSkeleton const* const pSkeleton = pGraphic->m_pSkeleton.Get();
    qI3dGraphNode const* const pNode = pGraphic->GetNode();
    // A graphic that hangs under no node is drawn as if it stood at the origin, unturned.
    qCMatrix4 const& mModel = pNode ? pNode->GetWorldTransform() : qCMatrix4::Identity;
    if (pSkeleton && m_bDrawSkeleton)
        pSkeleton->DebugDraw(a_roRenderer, a_roInfo);
    if (pSkeleton && m_bDrawBindPose)
        pSkeleton->ImRDrawBindPose(a_roRenderer, mModel, qColors::Blue);
    // These bounds are already in world space, so they are drawn without mModel; the pose box
    // below is in model space and needs it.
    if (m_bDrawModelBox && qIsBox3Valid(pGraphic->GetWorldBounds()))
        a_roRenderer.DrawAABox(pGraphic->GetWorldBounds(), qCImDrawOpt(qColors::Gray));
    qCAnimation const* const pAnimation = _GetAnimation();
    if (!pAnimation)
        return;
    // The pose box is empty (inverted) until a step has computed a pose.
    qCBox3 const& roPoseBox = m_oWorldPose.m_oBox;
    bool const bPoseBox = qIsBox3Valid(roPoseBox);
    if (m_bDrawPoseBox && bPoseBox)
        a_roRenderer.DrawOBox(roPoseBox, mModel, qCImDrawOpt(qColors::Yellow));
    qCGeometry const* const pGeometry = pGraphic->GetGeometry();
    if (m_bDrawGrownBox && bPoseBox && pGeometry && qIsBox3Valid(pGeometry->m_oBox))
    {
        // The pose box is widened on each side by the largest half side of the mesh box, then
        // moved by that box's centre. With half sides (1, 2, 1) and centre (0, 2, 0), a pose box
        // from (-1, 0, -1) to (1, 3, 1) becomes (-3, 0, -3) to (3, 7, 3).
        qCVec3 const vHalf = pGeometry->m_oBox.GetExtent() * 0.5f;
        float fGrow = vHalf.m_fX > vHalf.m_fY ? vHalf.m_fX : vHalf.m_fY;
        fGrow = fGrow > vHalf.m_fZ ? fGrow : vHalf.m_fZ;
        qCVec3 const vShift = pGeometry->m_oBox.GetCenter();
        qCVec3 const vGrow(fGrow, fGrow, fGrow);
        a_roRenderer.DrawOBox(qCBox3(roPoseBox.m_v3Min - vGrow + vShift, roPoseBox.m_v3Max + vGrow + vShift), mModel,
                              qCImDrawOpt(qColors::Red));
    }
    if (!pSkeleton)
        return;
    // The node answers -1 while it plays another animation or none: no time to show.
    float const fTime = m_oBlendNode.GetAnimationTime(*pAnimation);
    if (m_bDrawSkeletonAtTime && fTime >= 0.0f)
        pSkeleton->ImRDrawAtTime(a_roRenderer, mModel, m_rrAnimation.m_ptrResource, fTime, qColors::Red);
    if (m_bDrawMatrices)
        pSkeleton->ImRDrawMatrices(a_roRenderer, m_oWorldPose.m_vMatrices, mModel, qColors::Yellow);
    if (m_bDrawOnionSkin)
        pSkeleton->ImRDrawAnimOnion(a_roRenderer, mModel, m_rrAnimation.m_ptrResource, 0.0f, pAnimation->m_fDuration,
                                    qColors::Purple);
}

void qCAnimTesterGO::GetWorldOBox(qCOBox3& a_roBox) const
{
    // The box is already aligned to the world axes, so the object's rotation must not be applied
    // to it again.
    a_roBox.m_b3Box = m_oGeometry.GetWorldBox();
    a_roBox.m_m4Transform = qCMatrix4::Identity;
}

void qCAnimTesterGO::SetInitialPos(qCVec3 const& a_v)
{
    // Changing the initial position also moves the object at once; SetInitialRot does the same for
    // the rotation.
    m_vInitialPos = a_v;
    SetPos(a_v);
}

void qCAnimTesterGO::SetInitialRot(qCQuaternion const& a_q)
{
    m_qInitialRot = a_q;
    SetRot(a_q);
}

void qCAnimTesterGO::SetPos(qCVec3 const& a_v)
{
    // The position is kept twice, here for GetPos and in the geometry for display, so changes
    // should go through this setter. SetRot and SetScale work the same way.
    m_vPos = a_v;
    m_oGeometry.SetTranslation(a_v);
}

void qCAnimTesterGO::SetRot(qCQuaternion const& a_q)
{
    m_qRot = a_q;
    m_oGeometry.SetRotation(a_q);
}

void qCAnimTesterGO::SetScale(qCVec3 const& a_v)
{
    m_vScale = a_v;
    m_oGeometry.SetScale(a_v);
}

// Read from the geometry because m_vScale stays zero until SetScale is called.
qCVec3 qCAnimTesterGO::GetInitialScale() const { return m_oGeometry.m_vScale; }

void qCAnimTesterGO::SetInitialScale(qCVec3 const& a_v) { SetScale(a_v); }

qCAnimGraphic3dObject* qCAnimTesterGO::_GetAnimGraphic() const
{
    // An inactive geometry, a missing graphic and a graphic of another type all give null, so
    // callers need just one test.
    return m_oGeometry.m_bActive ? dynamic_cast<qCAnimGraphic3dObject*>(m_oGeometry.GetGraphic3dObject()) : nullptr;
}

void qCAnimTesterGO::ApplySettingsToAnim()
{
    // A reference that names an animation not yet resolved is loaded here, before _GetAnimation is
    // asked for it below.
    if (!m_rrAnimation.IsEmpty() && !m_rrAnimation.GetResource())
        m_rrAnimation.Load();
    qCAnimGraphic3dObject* const pGraphic = _GetAnimGraphic();
    qCAnimation const* const pAnimation = _GetAnimation();
    if (!pGraphic || !pAnimation)
        return;
    m_oBlendNode.SetSkeleton(pGraphic->m_pSkeleton);
    // The animation is started only when it differs from the current one, so changing the speed or
    // the frozen time does not restart it.
    if (m_oBlendNode.GetCurAnimation() != pAnimation)
        m_oBlendNode.BlendAnimation(qCAnimationPlay(m_rrAnimation.m_ptrResource, true, qSRootMotion::None, 0.0f, 1.0f, -FLT_MAX),
                                    0.0f);
    if (m_bFrozen)
    {
        m_oBlendNode.SetAnimationSpeed(0.0f);
        // Clamped to the animation; a time or duration that is not a number counts as 0.
        float const fTime = m_fFixedTime > 0.0f ? m_fFixedTime : 0.0f;
        // With a duration of 2.5, a fixed time of 3 shows 2.5 and one of -1 shows 0. Comparisons
        // with a NaN are false, which is why both tests are written to fall through to 0.
        float const fDuration = pAnimation->m_fDuration > 0.0f ? pAnimation->m_fDuration : 0.0f;
        m_oBlendNode.SetAnimationTime(fTime < fDuration ? fTime : fDuration);
    }
    else
        m_oBlendNode.SetAnimationSpeed(m_fSpeed);
    if (qCGameScene* const pScene = GetScene())
        m_oBlendNode.Update(pScene->GetTime());
}

void qCAnimTesterGO::UiSetAnim(qCTResourceRef<qCAnimation> const& a_rrAnimation)
{
    // An empty reference makes ApplySettingsToAnim return early, and UpdateAnim then hands over no
    // new pose.
    m_rrAnimation = a_rrAnimation;
    ApplySettingsToAnim();
}

void qCAnimTesterGO::StepRun(qSTime const& a_rt)
{
    qCGameScene* const pScene = GetScene();
    // The scene's clock is preferred, the same one ApplySettingsToAnim uses; the step's own time
    // serves only without a scene.
    UpdateAnim(pScene ? pScene->GetTime() : a_rt);
}

void qCAnimTesterGO::UpdateAnim(qSTime const& a_rt)
{
    using namespace qAnimTesterLocal;
    qCAnimGraphic3dObject* const pGraphic = _GetAnimGraphic();
    if (!pGraphic || !_GetAnimation() || !pGraphic->m_pSkeleton.Get())
        return;
    m_oBlendNode.Update(a_rt);
    m_oBlendNode.Compute(m_oLocalPose);
    // Without keys there is nothing to convert, and m_oWorldPose stays as the last successful step
    // left it.
    if (m_oLocalPose.m_vKeys.GetLength() == 0)
        return;
    qCSkeleton const& roSkeleton = *pGraphic->m_pSkeleton;
    for (unsigned int u = 0; u < 2; ++u)
    {
        if (m_afTwistAngles[u] == 0.0f || m_asTwistBoneNames[u].GetLength() == 0)
            continue;
        unsigned int const uBone = roSkeleton.FindBoneId(m_asTwistBoneNames[u]);
        // The id is recorded even when the pose has no key for that bone; the next test then skips
        // the twist before it could index past the keys.
        m_aiTwistedBoneIds[u] = uBone == qCBone::c_uNone ? -1 : static_cast<int>(uBone);
        if (uBone >= m_oLocalPose.m_vKeys.GetLength())
            continue;
        // Angles are in radians, and a quaternion takes half of them: 1.5708 gives 0.7854 and so
        // (0, 0, 0.7071, 0.7071), a quarter turn about Z. The twist is the second argument, so it
        // turns before the bone's own rotation. If both names mean the same bone, the two angles
        // add up.
        float const fHalf = 0.5f * m_afTwistAngles[u];
        qCQuaternion& rq = m_oLocalPose.m_vKeys[uBone].m_qRotation;
        rq = ComposeRotations(rq, qCQuaternion(0.0f, 0.0f, std::sin(fHalf), std::cos(fHalf)));
    }
    // The twists have to be in the local pose by now, since the world pose is derived from it
    // through the skeleton.
    m_oLocalPose.ComputeWorldPose(m_oWorldPose, roSkeleton);
    pGraphic->UpdateManualWorldPose(m_oWorldPose);
}

void qCAnimTesterGO::BuildCurvesText(qCAnimation const& a_roAnimation, qCTString<char>& a_rsOut)
{
    using namespace qAnimTesterLocal;
    static char const* const c_aszAxes[6] = {"tX", "tY", "tZ", "rX", "rY", "rZ"};
    a_rsOut = qCTString<char>();
    for (qCAnimationTrack const& rTrack : a_roAnimation.m_vTracks)
    {
        // A track "arm" with times 0 and 0.5 and X translations 1 and 2 starts with the lines
        // "arm", "TIME;0;0.5;" and "arm.tX;1;2;", followed by five more axis lines.
        a_rsOut.AddPrint("%s\nTIME;", rTrack.m_sName.m_sz);
        for (float const f : rTrack.m_vfTimes)
            AddCurveValue(a_rsOut, f);
        a_rsOut += "\n";
        for (unsigned int uAxis = 0; uAxis < 6; ++uAxis)
        {
            a_rsOut.AddPrint("%s.%s;", rTrack.m_sName.m_sz, c_aszAxes[uAxis]);
            for (qCAnimKeyTr const& rKey : rTrack.m_vKeys)
            {
                qCVec3 const v = uAxis < 3 ? rKey.m_v3Translation : rKey.m_qRotation.ComputeEuler();
                // Axes 0 to 2 read the translation and 3 to 5 the Euler angles, the remainder
                // picking the component: axis 4, "rY", gives 4 % 3 = 1 and so Y.
                AddCurveValue(a_rsOut, uAxis % 3 == 0 ? v.m_fX : (uAxis % 3 == 1 ? v.m_fY : v.m_fZ));
            }
            a_rsOut += "\n";
        }
    }
}

void qCAnimTesterGO::BuildExportFileName(qCTString<char>& a_rsOut) const
{
    // Keeps what follows the last slash of either kind, extension included: "Anims/Hero/run.anm"
    // has its last slash at index 10, so uStart is 11 and the name is "run.anm_Export.csv".
    // Without a slash the whole id is used.
    qCTStr<char> const sStream(m_rrAnimation.m_sStreamId);
    unsigned int uStart = 0;
    for (unsigned int u = 0; u < sStream.GetLength(); ++u)
        if (sStream.m_sz[u] == '/' || sStream.m_sz[u] == '\\')
            uStart = u + 1;
    a_rsOut.Print("%s_Export.csv", sStream.m_sz + uStart);
}

bool qCAnimTesterGO::ExportAnimCurvesTo(qCTStr<char> const& a_rsPath) const
{
    qCAnimation const* const pAnimation = _GetAnimation();
    if (!pAnimation || a_rsPath.GetLength() == 0)
        return false;
    qCTString<char> sText;
    BuildCurvesText(*pAnimation, sText);
    qFile::tHandle h = nullptr;
    if (!qFile::OpenFile(h, a_rsPath, qCFileOpen::BinaryWriteNew))
        return false;
    // The write result is stored first and CloseFile stands on the left of the &&, so the handle
    // is closed even after a failed write, and a failed close also counts as failure.
    bool const bWritten = qFile::WriteFile(h, sText.m_sz, sText.GetLength());
    return qFile::CloseFile(h) && bWritten;
}

void qCAnimTesterGO::Ui_ExportAnimCurves()
{
    if (!_GetAnimation())
        return;
    qCTString<char> sProposed;
    BuildExportFileName(sProposed);
    qCTString<char> const sPath = qPlatform::FileChooserDialog(true, "Export to file"_qs, g_sArchiveManagerResourceRootDirectory,
                                                              "All Files/*.*"_qs, sProposed);
    // An empty path means the choice was cancelled.
    if (sPath.GetLength() != 0)
        ExportAnimCurvesTo(sPath);
}
