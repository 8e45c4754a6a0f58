// The animated mesh object and its go state: stored forms, the plays blended
// into the animated 3D object, the controllers' poses and the saved pose.
#include "Common/Game/qAnimatedMeshGo.h"

#include <cfloat>

#include "Common/Kernel/qColor.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qAnimation.h"
#include "Common/Render/qSkeleton.h"
#include "Common/Serialization/qSerializer.h"

// Drives the blend node of a static mesh's animated graphic from a stored animation reference. The
// reference is loaded on registration, after which the game start, a restored state or a
// controller hands the node a play made of animation, loop flag, start time and speed. GameStart,
// LoadGoState and SetAnimPose talk to the node directly, while PlayAnim and _PlayOwn go through
// _PlayAnim. A speed of 0 turns a play into a held pose, which is how saved states and controller
// poses are shown. Methods that reach for the graphic themselves do nothing more when there is
// none.
qIMPLEMENT_CLASS(qCAnimatedMeshGoState);
qIMPLEMENT_CLASS(qCAnimatedMeshGo);

namespace qAnimatedMeshLocal
{
// Measures where a member lies by subtracting addresses inside a live object, so a_roMember must
// be part of a_ro itself and not something it points to.
template <class C, class M>
unsigned long MemberOffset(C const& a_ro, M const& a_roMember)
{
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_roMember) - reinterpret_cast<char const*>(&a_ro));
}
}   // namespace qAnimatedMeshLocal

void qCAnimatedMeshGoState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qAnimatedMeshLocal;
    a_roMetaClass.SetLabel("mesh state"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // Needed just to measure the offsets below; its values are not read.
    qCAnimatedMeshGoState const o;
    qTRegisterAttribute<qCTResourceRef<qCAnimation>>(a_roMetaClass, 137238908, "m_rrAnim"_qs, MemberOffset(o, o.m_rrAnim));
    qTRegisterAttribute<float>(a_roMetaClass, 137238909, "m_fAnimTime"_qs, MemberOffset(o, o.m_fAnimTime));
    qTRegisterAttribute<bool>(a_roMetaClass, 137238910, "m_bHilightActive"_qs, MemberOffset(o, o.m_bHilightActive));
}

// The order of the chain is the stored layout, base part first, and the first failure ends it,
// leaving the later fields untouched. Reordering or inserting an item changes the format that
// version 1.0 stands for.
bool qCAnimatedMeshGoState::Serialize(qISerializer& s)
{
    return qCGoStateStaticMesh::Serialize(s) && m_rrAnim.Serialize(s, "") && s.Serialize(m_fAnimTime, "") &&
           s.Serialize(m_bHilightActive, "");
}

void qCAnimatedMeshGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Animated mesh"_qs);
    a_roMetaClass.SetIcon(qIcons::Animation);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qTRegisterMethod(a_roMetaClass, &qCAnimatedMeshGo::Sc_PlayAnimationOnce, 64149927, "Sc_PlayAnimationOnce"_qs);
    qTRegisterMethod(a_roMetaClass, &qCAnimatedMeshGo::Sc_PlayAnimationLoop, 64149928, "Sc_PlayAnimationLoop"_qs);
}

// Follows the same rule as the state's Serialize: base first, fixed order, stop at the first
// failure.
bool qCAnimatedMeshGo::Serialize(qISerializer& s)
{
    return qCStaticMeshGO::Serialize(s) && m_rrAnim.Serialize(s, "") && s.Serialize(m_fSpeed, "") &&
           s.Serialize(m_bPlayOnStart, "");
}

void qCAnimatedMeshGo::OnGameRegister()
{
    qCStaticMeshGO::OnGameRegister();
    if (!m_rrAnim.IsEmpty())
        m_rrAnim.Load(&qCRscRequest::Default);
}

// Undoes OnGameRegister in reverse: the animation goes before the base class tears down its part.
void qCAnimatedMeshGo::OnGameUnregister()
{
    m_rrAnim.Unload();
    qCStaticMeshGO::OnGameUnregister();
}

void qCAnimatedMeshGo::GameStart()
{
    qCStaticMeshGO::GameStart();
    // A reference can be set and still have no resource behind it, so both are checked before a
    // play is built.
    if (!m_bPlayOnStart || m_rrAnim.IsEmpty() || !m_rrAnim.GetResource())
        return;
    if (qCAnimGraphic3dObject* const pGraphic = _GetAnimGraphic())
        pGraphic->m_oBlendNode.BlendAnimation(
            qCAnimationPlay(m_rrAnim.m_ptrResource, true, qSRootMotion::None, 0.0f, m_fSpeed, qCAnimPlayParam::c_fNoEvent),
            0.0f);
}

void qCAnimatedMeshGo::GameStop()
{
    qCStaticMeshGO::GameStop();
    _ClearAnim();
}

void qCAnimatedMeshGo::UiResetObjectToInitState()
{
    qCStaticMeshGO::UiResetObjectToInitState();
    // A play of a null animation replaces whatever the graphic was showing.
    if (qCAnimGraphic3dObject* const pGraphic = _GetAnimGraphic())
        pGraphic->SetAnimation(qCTResourcePtr<qCAnimation>(), true, qSRootMotion::None);
}

void qCAnimatedMeshGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCStaticMeshGO::DebugDraw(a_roRenderer, a_roInfo);
    qCAnimGraphic3dObject const* const pGraphic = _GetAnimGraphic();
    qCAnimation const* const pAnimation = m_rrAnim.GetResource();
    // The onion skin needs the emphasis flag, a graphic, a loaded animation and a skeleton; the
    // base drawing above has already been done by then.
    if (!a_roInfo.m_bSecondaryEmphasis || !pGraphic || !pAnimation || !pGraphic->m_pSkeleton.Get())
        return;
    qI3dGraphNode const* const pNode = pGraphic->GetNode();
    // Draws the whole animation, from 0 to its duration, at the node's place, or at the origin
    // when the graphic has no node.
    pGraphic->m_pSkeleton->ImRDrawAnimOnion(a_roRenderer, pNode ? pNode->GetWorldTransform() : qCMatrix4::Identity,
                                            m_rrAnim.m_ptrResource, 0.0f, pAnimation->m_fDuration, qColors::Purple);
}

qIMetaClass const* qCAnimatedMeshGo::GetGoStateType() const
{
    return qCTRegisterClass<qCAnimatedMeshGoState>::ms_pMetaClass;
}

void qCAnimatedMeshGo::SaveGoState(qIGoState& a_roState) const
{
    qCStaticMeshGO::SaveGoState(a_roState);
    // The cast is unchecked: a_roState must be of the type GetGoStateType returns. LoadGoState
    // relies on the same.
    qCAnimatedMeshGoState& ro = static_cast<qCAnimatedMeshGoState&>(a_roState);
    qCAnimGraphic3dObject const* const pGraphic = _GetAnimGraphic();
    if (!pGraphic)
        return;
    qCAnimation const* const pAnimation = pGraphic->m_oBlendNode.GetCurAnimation();
    if (!pAnimation)
    {
        // States are reused from save to save: an animation saved earlier
        // must not come back once the mesh has stopped playing it.
        ro.m_rrAnim = qCTResourceRef<qCAnimation>();
        ro.m_fAnimTime = 0.0f;
        return;
    }
    // Saves what the node is playing now, which may differ from the object's own m_rrAnim after
    // PlayAnim or SetAnimPose.
    ro.m_rrAnim = pAnimation->ComputeResourceRef();
    ro.m_fAnimTime = pGraphic->m_oBlendNode.GetAnimationTime(*pAnimation);
}

// Restores the saved animation as a still pose: it is requested again by reference and played
// unlooped from the saved time at speed 0. An animation saved at 1.2 s therefore stands at 1.2 s
// and does not run on.
void qCAnimatedMeshGo::LoadGoState(qIGoState const& a_roState)
{
    qCStaticMeshGO::LoadGoState(a_roState);
    qCAnimatedMeshGoState const& ro = static_cast<qCAnimatedMeshGoState const&>(a_roState);
    qCAnimGraphic3dObject* const pGraphic = _GetAnimGraphic();
    if (ro.m_rrAnim.IsEmpty() || !pGraphic)
        return;
    qCTResourcePtr<qCAnimation> const pAnimation = qCAnimation::Request(ro.m_rrAnim, qCRscRequest::Default);
    // A resource marked as default loaded is refused like a missing one, so the pose stays as it
    // was.
    if (!pAnimation.Get() || pAnimation->m_bDefaultLoaded)
        return;
    pGraphic->m_oBlendNode.BlendAnimation(
        qCAnimationPlay(pAnimation, false, qSRootMotion::None, ro.m_fAnimTime, 0.0f, qCAnimPlayParam::c_fNoEvent), 0.0f);
    pGraphic->m_oBlendNode.SetAnimationSpeed(0.0f);
}

void qCAnimatedMeshGo::PlayAnim(qCTResourcePtr<qCAnimation> const& a_pAnimation, float a_fStartTime, bool a_bLoop,
                                float a_fSpeed)
{
    float fStart = a_fStartTime;
    // For a speed that is not above 0, the start time counts back from the end. With a duration of
    // 2 s, a start of 0.5 and a speed of -1, the play begins at 1.5; at speed 1 it begins at 0.5.
    // The negated test also sends 0 and not-a-number this way. A null animation has no duration to
    // read, so its start is passed on unchanged.
    if (!(a_fSpeed > 0.0f) && a_pAnimation.Get())
        fStart = a_pAnimation->m_fDuration - a_fStartTime;
    _PlayAnim(qCAnimationPlay(a_pAnimation, a_bLoop, qSRootMotion::None, fStart, a_fSpeed, qCAnimPlayParam::c_fNoEvent),
              0.0f);
}

// The last controller to activate wins, and only the current one can clear the slot. If A
// activates, then B, a late deactivation from A changes nothing; one from B leaves no controller,
// not A.
void qCAnimatedMeshGo::SetControllerActive(qISerializable* a_pController, bool a_bActive)
{
    if (a_bActive)
        m_pActiveController = a_pController;
    else if (m_pActiveController == a_pController)
        m_pActiveController = nullptr;
}

void qCAnimatedMeshGo::SetAnimPose(qCTResourcePtr<qCAnimation> const& a_pAnimation, float a_fTime, bool a_bLoop)
{
    qCAnimGraphic3dObject* const pGraphic = _GetAnimGraphic();
    if (!pGraphic || !a_pAnimation.Get())
        return;
    // Speed 0 holds the pose, so a controller moves it by calling again with a new time. Unlike in
    // PlayAnim, a_fTime is used as given and not counted from the end.
    pGraphic->m_oBlendNode.BlendAnimation(
        qCAnimationPlay(a_pAnimation, a_bLoop, qSRootMotion::None, a_fTime, 0.0f, qCAnimPlayParam::c_fNoEvent), 0.0f);
}

void qCAnimatedMeshGo::_PlayOwn(bool a_bLoop)
{
    // Passes the reference with separate play parameters, where PlayAnim passes a finished play,
    // so this reaches another _PlayAnim overload. The start is 0 and the speed the stored
    // m_fSpeed.
    _PlayAnim(m_rrAnim, qCAnimPlayParam(a_bLoop, qSRootMotion::None, 0.0f, m_fSpeed, qCAnimPlayParam::c_fNoEvent), 0.0f);
}
