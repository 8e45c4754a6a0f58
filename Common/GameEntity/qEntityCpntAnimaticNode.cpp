// The animatic-node base: its stored settings, its timeline's life beside the
// component's, activation and the timeline step.
#include "Common/GameEntity/qEntityCpntAnimaticNode.h"

#include "Common/Cinematic/qFloatRampCineBloc.h"
#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qEntityCpntAnimaticPlayer.h"
#include "Common/Serialization/qSerializer.h"

// Runs a timeline beside an animation whose clock the derived class owns. Init gives each
// component its own copy of the settings' timeline, Link loads the blocs and resolves the
// neighbouring components, and InternActivate sets the start time before handing the node to the
// player. From then on the player starts, steps and stops the timeline, and each step takes its
// time from GetAnimaticTime. A running timeline is stopped before its blocs are unloaded, both in
// Unlink and in the destructor.
qIMPLEMENT_CLASS(qIEntityCpntAnimaticNodeSettings);
qIMPLEMENT_CLASS(qIEntityCpntAnimaticNode);

// ---------------------------------------------------------------- settings

void qIEntityCpntAnimaticNodeSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Animatic Node"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/animset-16.png"_qs);
    qRefuseReflectedConstruction(a_roMetaClass);
}

qIEntityCpntAnimaticNodeSettings::qIEntityCpntAnimaticNodeSettings()
{
    m_oGraphicObject.SetOwner(this);
    m_oGraphicObject.SetMetaClassFilter(qCTRegisterClass<qCEntityCpnt3dGraphicObjectSettings>::ms_pMetaClass, true);
    m_oAnimaticPlayer.SetOwner(this);
    m_oAnimaticPlayer.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntAnimaticPlayerSettings>::ms_pMetaClass, true);
    m_oAnimaticStartTimeRef.SetOwner(this);
    // The filter names the animatic-node base, not a concrete class, because only GetAnimaticTime
    // is needed from the referenced node.
    m_oAnimaticStartTimeRef.SetMetaClassFilter(qCTRegisterClass<qIEntityCpntAnimaticNodeSettings>::ms_pMetaClass, false);
}

bool qIEntityCpntAnimaticNodeSettings::Serialize(qISerializer& a_roSerializer)
{
    if (!qIEntityCpntSettings::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_oGraphicObject, "")
        || !a_roSerializer.Serialize(m_oAnimaticPlayer, ""))
        return false;
    // Data of minor 0 hold no start reference; the picker then stays as it was, and the remaining
    // fields follow directly.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor >= 1 && !a_roSerializer.Serialize(m_oAnimaticStartTimeRef, ""))
        return false;
    return a_roSerializer.Serialize(m_fBlendDuration, "") && a_roSerializer.Serialize(m_oCinematic, "");
}

void qIEntityCpntAnimaticNodeSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntAnimNodeSettings::OnGameRegister(a_roSettings);
    m_oCinematic.m_oContext.AddUser(qCTypedPtr(this, GetMetaClass()));
    m_oCinematic.LoadBlocsData();
}

void qIEntityCpntAnimaticNodeSettings::OnGameUnregister(qCEntitySettings& a_roSettings)
{
    // Undoes OnGameRegister in reverse order: blocs first, then the context user, then the base.
    m_oCinematic.UnloadBlocsData();
    // A settings object registered again must not be listed twice.
    m_oCinematic.m_oContext.RemoveUser(qCTypedPtr(this, GetMetaClass()));
    qIEntityCpntAnimNodeSettings::OnGameUnregister(a_roSettings);
}

void qIEntityCpntAnimaticNodeSettings::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport,
                                                 qCEntitySettings const& a_roSettings) const
{
    qIEntityCpntAnimNodeSettings::GameCheck(a_eType, a_roReport, a_roSettings);
    m_oCinematic.GameCheck(a_eType, a_roReport, a_roSettings.m_pGoOwner);
}

// --------------------------------------------------------------- component

void qIEntityCpntAnimaticNode::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qIEntityCpntAnimaticNode::qIEntityCpntAnimaticNode(qIEntityCpntAnimaticNodeSettings const& a_roSettings)
    : qIEntityCpntAnimNode(a_roSettings), m_roAnimaticSettings(a_roSettings)
{
}

qIEntityCpntAnimaticNode::~qIEntityCpntAnimaticNode()
{
    // A component torn down without Unlink still gives its blocs their exit and unload.
    if (m_oCinematic.m_oPlayer.m_bIsPlaying)
        m_oCinematic.m_oPlayer.Stop();
    // After a normal Unlink this is a second call, so UnloadBlocsData has to cope with blocs
    // already unloaded.
    m_oCinematic.UnloadBlocsData();
}

void qIEntityCpntAnimaticNode::SetCurAnimaticTime(float a_fTime) { m_oCinematic.m_oPlayer.m_fCurTime = a_fTime; }

void qIEntityCpntAnimaticNode::OnGameNamedEvent(qCGameNamedEvent const& a_roEvent)
{
    // An event raised while the node has no entity is dropped.
    if (m_pEntity)
        m_pEntity->TriggerEvent(a_roEvent);
}

void qIEntityCpntAnimaticNode::Init(qCEntity& a_roEntity)
{
    qIEntityCpntAnimNode::Init(a_roEntity);
    // The copy keeps play state apart between components that share the same settings. The context
    // filled in below belongs to that copy, and its named events come back through
    // OnGameNamedEvent.
    m_oCinematic.CopyFrom(m_roAnimaticSettings.m_oCinematic);
    qCCinematicContext& roContext = m_oCinematic.m_oContext;
    roContext.AddUser(qCTypedPtr(this, GetMetaClass()));
    roContext.m_pEventReceiver = this;
    roContext.m_pScene = a_roEntity.m_pScene;
}

void qIEntityCpntAnimaticNode::Destroy() { qIEntityCpntAnimNode::Destroy(); }

void qIEntityCpntAnimaticNode::Link()
{
    qIEntityCpntAnimNode::Link();
    m_oCinematic.LoadBlocsData();
    qIEntityCpntAnimaticNodeSettings const& ro = m_roAnimaticSettings;
    // Each of these lookups may leave a null pointer, which the users of the three members test
    // for.
    m_pGraphicObject = ro.m_oGraphicObject.GetCpntT<qCEntityCpnt3dGraphicObject>(*m_pEntity);
    m_pAnimaticPlayer = ro.m_oAnimaticPlayer.GetCpntT<qCEntityCpntAnimaticPlayer>(*m_pEntity);
    m_pStartTimeRef = ro.m_oAnimaticStartTimeRef.GetCpntT<qIEntityCpntAnimaticNode>(*m_pEntity);
    _FindAnimMoveBloc();
}

void qIEntityCpntAnimaticNode::Unlink()
{
    m_pMoveAnimBloc = nullptr;
    m_pGraphicObject = nullptr;
    m_pAnimaticPlayer = nullptr;
    m_pStartTimeRef = nullptr;
    // Blocs still inside their span get their exit before their data go.
    if (m_oCinematic.m_oPlayer.m_bIsPlaying)
        m_oCinematic.m_oPlayer.Stop();
    m_oCinematic.UnloadBlocsData();
    qIEntityCpntAnimNode::Unlink();
}

void qIEntityCpntAnimaticNode::InternActivate()
{
    // A start reference wins even for a looping node: if the other node stands at 0.4 s, this one
    // starts at 0.4 s. Without one, a non-looping node rewinds to 0 and a looping node goes on
    // from its last time. This precedes the blend because the player may call StartAnimatic at
    // once, which reads the time.
    if (m_pStartTimeRef)
        SetCurAnimaticTime(m_pStartTimeRef->GetAnimaticTime());
    else if (!IsAnimaticLoop())
        SetCurAnimaticTime(0.0f);
    if (m_pAnimaticPlayer)
        m_pAnimaticPlayer->BlendAnimaticNode(*this, m_roAnimaticSettings.m_fBlendDuration);
    // A one-shot command: the node keeps playing in its player.
    AutoDeactivate();
}

void qIEntityCpntAnimaticNode::UpdateAnimatic(qSTime const&)
{
    qCCinematicPlayer& roPlayer = m_oCinematic.m_oPlayer;
    float const fAnimTime = GetAnimaticTime();
    // Must be read before the player is updated, since both the delta and the forward move are
    // measured from it.
    float const fPrev = roPlayer.m_fCurTime;
    float const fDuration = m_oCinematic.m_fDuration;
    // The animation time is held within 0 and the timeline's duration, then mirrored for reverse
    // play. With duration 2.0, an animation time falling from 0.6 to 0.5 makes the timeline rise
    // from 1.4 to 1.5.
    float fTime = fAnimTime > 0.0f ? (fAnimTime < fDuration ? fAnimTime : fDuration) : 0.0f;
    if (IsAnimaticReverse())
        fTime = fDuration - fTime;
    float fDelta = fTime - fPrev;
    // A backward jump in a loop is taken as a wrap: with duration 2.0, going from 1.75 to 0.25
    // gives -1.5, corrected to 0.5. Without looping the delta stays negative.
    if (IsAnimaticLoop() && fDelta < 0.0f)
        fDelta += fDuration;
    // A stopped timeline's time is no previous play position: it moves nothing.
    bool const bWasPlaying = roPlayer.m_bIsPlaying;
    qSTime oStep;
    oStep.m_fDelta = fDelta;
    oStep.m_fTime = fTime;
    roPlayer.Update(oStep);
    if (!m_pMoveAnimBloc || !m_pGraphicObject || !bWasPlaying)
        return;
    // The ramp holds the distance covered so far, so the step is a difference: 1.5 now against
    // 1.25 before moves the model 0.25.
    float const fForward = m_pMoveAnimBloc->EvaluateAtCinematicTime(fTime) - m_pMoveAnimBloc->EvaluateAtCinematicTime(fPrev);
    // Only forward steps move the model. When a loop wraps on a rising ramp the difference is
    // negative and the step adds nothing; the negated test also stops a NaN.
    if (!(fForward > 0.0f))
        return;
    qCMatrix4 mMove;
    mMove.SetRow(3, qCVec3(0.0f, 0.0f, fForward));
    m_pGraphicObject->ManualRootMotion(mMove);
}

void qIEntityCpntAnimaticNode::StartAnimatic() { m_oCinematic.m_oPlayer.Restart(IsAnimaticLoop(), GetAnimaticTime(), false); }

void qIEntityCpntAnimaticNode::StopAnimatic() { m_oCinematic.m_oPlayer.Stop(); }

void qIEntityCpntAnimaticNode::_FindAnimMoveBloc()
{
    m_pMoveAnimBloc = nullptr;
    qICineBloc* const p = m_oCinematic.FindBlocByName(qCTStr<char>(qIEntityCpntAnimaticNodeSettings::c_szMoveAnimBloc));
    // The name alone does not prove the type, so the class is checked before the static cast; a
    // bloc of another class leaves the pointer null.
    if (p && p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCBasicFloatRampCineBloc>::ms_pMetaClass))
        m_pMoveAnimBloc = static_cast<qCBasicFloatRampCineBloc*>(p);
}
