// The basic sound and music objects: stored forms, start and stop, script
// calls and the sound's debug drawing.
#include "Common/Game/qBasicSoundGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Plays a sound or a piece of music held as a component of a placeable game object. For the sound,
// GameStart and the play calls end in _Play, which stops what is running and then starts a 2D or
// 3D instance according to the sound description. The music object passes its calls straight to
// its component. In both classes one position and one rotation field serve as the initial and the
// current transform, so moving the object also changes what GetInitialPos returns. Each
// constructor adds the component member to the object and each destructor takes it out again.
qIMPLEMENT_CLASS(qCBasicSoundGo);
qIMPLEMENT_CLASS(qCBasicMusicGo);

// ---- qCBasicSoundGo ----

void qCBasicSoundGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Basic 3d sound"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/speaker-yellow.png"_qs);
    // The minor number has to match the 2 that Serialize uses when saving.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Audio());
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qCBasicSoundGo const o;
    qTRegisterAttribute<bool>(a_roMetaClass, 173289437, "m_bPlayOnStart"_qs, qLogicGoOffset(o, o.m_bPlayOnStart));
    qTRegisterAttribute<bool>(a_roMetaClass, 173289438, "m_bPlayOnStartLoops"_qs,
                              qLogicGoOffset(o, o.m_bPlayOnStartLoops));
    qIMetaMethod& rPlay = qTRegisterMethod(a_roMetaClass, &qCBasicSoundGo::Sc_Play, 43623156, "Sc_Play"_qs);
    rPlay.SetIcon("Editor/Icon/16-arrow-right.png"_qs);
    rPlay.SetHelp("Play the sound now"_qs);
    qIMetaMethod& rLoop = qTRegisterMethod(a_roMetaClass, &qCBasicSoundGo::Sc_PlayLoop, 173288821, "Sc_PlayLoop"_qs);
    rLoop.SetIcon("Editor/Icon/16-arrow-right.png"_qs);
    rLoop.SetHelp("Play the sound now looping"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBasicSoundGo::Sc_Stop, 173288822, "Sc_Stop"_qs)
        .SetIcon("Editor/Icon/16-square-red.png"_qs);
    qIMetaMethod& rSetGasp = qTRegisterMethod(a_roMetaClass, &qCBasicSoundGo::Sc_SetGaspDuration, 43623157,
                                              "Sc_SetGaspDuration"_qs, "Duration"_qs);
    rSetGasp.SetHelp("Set gasp duration (interval between 2 sounds)"_qs);
    rSetGasp.GrabArgument(0).SetUnit(qCUnit::S);
    qIMetaMethod& rGetGasp =
        qTRegisterMethod(a_roMetaClass, &qCBasicSoundGo::Sc_GetGaspDuration, 43623158, "Sc_GetGaspDuration"_qs);
    rGetGasp.SetLabel("Get gasp duration"_qs);
    rGetGasp.m_oReturn.SetUnit(qCUnit::S);
}

qCBasicSoundGo::qCBasicSoundGo() { AddExistingComponent(m_oSoundCpt, qCTStr<char>()); }

// The component is a member and is destroyed before the base class part, so it must leave the
// base's component list here.
qCBasicSoundGo::~qCBasicSoundGo() { RemoveComponent(m_oSoundCpt); }

bool qCBasicSoundGo::Serialize(qISerializer& s)
{
    // Saving uses the newest layout, while loading follows the record's own minor. In a 1.0 record
    // the transform and both start flags are absent and keep their present values; in a 1.1 record
    // just the flags are.
    unsigned int const uMinor = s.IsSaving() ? 2 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGameObject::Serialize(s) || !s.Serialize(static_cast<qISerializable&>(m_oSoundCpt), nullptr))
        return false;
    if (uMinor >= 1 && !(m_v3Pos.Serialize(s, "") && m_qRot.Serialize(s, "")))
        return false;
    return uMinor < 2 || (s.Serialize(m_bPlayOnStart, "") && s.Serialize(m_bPlayOnStartLoops, ""));
}

void qCBasicSoundGo::GameStart()
{
    qCGameObject::GameStart();
    // m_bPlayOnStartLoops chooses the kind of play and has no effect by itself while
    // m_bPlayOnStart is false.
    if (m_bPlayOnStart)
        m_bPlayOnStartLoops ? Sc_PlayLoop() : Sc_Play();
}

void qCBasicSoundGo::GameStop()
{
    Sc_Stop();
    qCGameObject::GameStop();
}

void qCBasicSoundGo::SetInitialPos(qCVec3 const& a_v)
{
    qCGameObject::SetInitialPos(a_v);
    // Stored here as well because the getters read this field and not the base class.
    m_v3Pos = a_v;
}

void qCBasicSoundGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCGameObject::SetInitialRot(a_q);
    m_qRot = a_q;
}

void qCBasicSoundGo::_Play(unsigned int a_uLoopCount)
{
    // Both instances are stopped, not just the one about to be used: the description may have
    // changed from 3D to 2D since the last play, and the old 3D sound would otherwise go on beside
    // the new one.
    Sc_Stop();
    if (m_oSoundCpt.m_oSound.Get2d())
        m_oSoundCpt.Play2d(a_uLoopCount, &m_o2dInstance);
    else
        m_oSoundCpt.Play3d(m_v3Pos, a_uLoopCount, &m_o3dInstance);
}

// The count is of repeats after the first pass, so 0 plays once.
void qCBasicSoundGo::Sc_Play() { _Play(0u); }

// The largest unsigned value stands for looping without end.
void qCBasicSoundGo::Sc_PlayLoop() { _Play(0xFFFFFFFFu); }

void qCBasicSoundGo::Sc_Stop()
{
    // An instance that has not been played has no channel or sound and is skipped, which makes
    // Sc_Stop harmless before the first play and when repeated.
    for (qCSoundInstance* p : {static_cast<qCSoundInstance*>(&m_o2dInstance), static_cast<qCSoundInstance*>(&m_o3dInstance)})
        if (p->m_pChannel && p->GetSound())
            p->Stop();
}

void qCBasicSoundGo::Sc_SetGaspDuration(float a_fDuration)
{
    m_oSoundCpt.m_oSound.m_fGaspDuration = a_fDuration < 0.0f ? 0.0f : a_fDuration;
}

void qCBasicSoundGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGameObject::DebugDraw(a_roRenderer, a_roInfo);
    if (a_roInfo.m_bAlternateMode)
        return;
    a_roRenderer.DrawIcon(*GetMetaClass(), m_v3Pos, 0.0f, qEMetaIconType::Normal);
    qCSoundDesc const& r = m_oSoundCpt.m_oSound;
    // The two range circles describe 3D falloff, so a 2D sound shows its icon alone even when
    // emphasised.
    if ((a_roInfo.m_bEmphasis || a_roInfo.m_bSecondaryEmphasis) && !r.Get2d())
    {
        a_roRenderer.DrawSphereCircle(m_v3Pos, r.m_fMinDistance, a_roInfo.m_oDefaultOptions);
        a_roRenderer.DrawSphereCircle(m_v3Pos, r.m_fMaxDistance, a_roInfo.m_oDefaultOptions);
    }
}

// ---- qCBasicMusicGo ----

void qCBasicMusicGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Basic music"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/music-orange.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Audio());
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qCBasicMusicGo const o;
    qTRegisterAttribute<bool>(a_roMetaClass, 43623119, "m_bPlayOnStart"_qs, qLogicGoOffset(o, o.m_bPlayOnStart))
        .SetLabel("Play on start"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBasicMusicGo::Sc_Play, 64503834, "Sc_Play"_qs)
        .SetIcon("Editor/Icon/16-arrow-right.png"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBasicMusicGo::Sc_Stop, 64503953, "Sc_Stop"_qs)
        .SetIcon("Editor/Icon/16-square-red.png"_qs);
}

qCBasicMusicGo::qCBasicMusicGo() { AddExistingComponent(m_oMusicCpt, qCTStr<char>()); }

qCBasicMusicGo::~qCBasicMusicGo() { RemoveComponent(m_oMusicCpt); }

bool qCBasicMusicGo::Serialize(qISerializer& s)
{
    // A 1.0 record ends with the play-on-start flag; the transform follows from 1.1 on and
    // otherwise keeps its present value.
    unsigned int const uMinor = s.IsSaving() ? 1 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGameObject::Serialize(s) || !s.Serialize(static_cast<qISerializable&>(m_oMusicCpt), nullptr) ||
        !s.Serialize(m_bPlayOnStart, ""))
        return false;
    return uMinor < 1 || (m_v3Pos.Serialize(s, "") && m_qRot.Serialize(s, ""));
}

void qCBasicMusicGo::GameStart()
{
    qCGameObject::GameStart();
    // The flag defaults to true, unlike the sound object's, so a newly made music object plays at
    // start unless this is turned off.
    if (m_bPlayOnStart)
        m_oMusicCpt.Play();
}

void qCBasicMusicGo::GameStop()
{
    qCGameObject::GameStop();
    m_oMusicCpt.Stop();
}

void qCBasicMusicGo::SetInitialPos(qCVec3 const& a_v)
{
    qCGameObject::SetInitialPos(a_v);
    // One field holds both transforms, so this also moves the current position.
    m_v3Pos = a_v;
}

void qCBasicMusicGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCGameObject::SetInitialRot(a_q);
    m_qRot = a_q;
}
