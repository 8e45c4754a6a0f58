// Sound, delayed sound and music components: stored forms (with the inline
// form of old sound components), registration and plays.
#include "Common/Game/qGoCptSound.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qFxGoDelayedTask.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Loads, saves and plays the sounds and music attached to game objects. The sound component reads
// its description in one of two layouts, chosen by the stored minor, registers it with the game
// and hands it the scene time at each play. The delayed form adds a delay and a name, and starts
// the same 3D play from a task that it then frees. The music component turns its reference into a
// loaded resource when it is registered and lets go of it when it is unregistered; while none is
// loaded, its play and stop calls do nothing.
qIMPLEMENT_CLASS(qCGoCptSound);
qIMPLEMENT_CLASS(qCGoCptSoundDelay);
qIMPLEMENT_CLASS(qCGoCptMusic);

// ---- qCGoCptSound ----

void qCGoCptSound::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Sound component"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/speaker-yellow.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 9));
    // This instance exists so that the offset of a member can be measured from it.
    qCGoCptSound const o;
    qTRegisterAttribute<qCSoundDesc>(a_roMetaClass, 151948983, "m_oSound"_qs, qLogicGoOffset(o, o.m_oSound));
}

bool qCGoCptSound::Serialize(qISerializer& s)
{
    // There is no loaded class info to ask when saving, so the minor is given here. It has to
    // agree with the one set in StaticConstructor.
    unsigned int const uMinor = s.IsSaving() ? 9 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGoComponent::Serialize(s))
        return false;
    // Saving always takes this branch, so the inline reads below run on loading alone.
    if (uMinor >= 9)
        return s.Serialize(static_cast<qISerializable&>(m_oSound), nullptr);
    // The old inline fields, read into defaults; the description changes only once all are read.
    qCResourceRef oRef(qCTRegisterClass<qCSound>::MetaClass());
    float fGasp = 0.25f, fVolume = 0.5f, fMin = 25.0f, fMax = 100.0f, fPitch = 1.0f, fPitchRandom = 0.0f;
    qCSoundFade oFade;
    bool b2d = false, bCanLoop = false, bDiscarded = false;
    if (!oRef.Serialize(s, nullptr))
        return false;
    // The reads follow the order in the stream, not the order in which the minors added fields. A
    // minor 3 record is the reference, gasp, volume, two distances and a bool; pitch, fade and the
    // later flags keep the defaults above.
    if (uMinor >= 1 && !(s.Serialize(fGasp, nullptr) && s.Serialize(fVolume, nullptr)))
        return false;
    if (uMinor >= 3 && !(s.Serialize(fMin, nullptr) && s.Serialize(fMax, nullptr)))
        return false;
    if (uMinor >= 4 && !(s.Serialize(fPitch, nullptr) && s.Serialize(fPitchRandom, nullptr)))
        return false;
    // This value is used nowhere but must be consumed: at minor 5 the fade follows it and would
    // otherwise be read one field too early.
    if (uMinor >= 2 && uMinor <= 5 && !s.Serialize(bDiscarded, nullptr))
        return false;
    if (uMinor >= 5 && !qSTSerialize<qCSoundFade>::Serialize(s, oFade, nullptr))
        return false;
    if (uMinor >= 7 && !s.Serialize(b2d, nullptr))
        return false;
    if (uMinor >= 8 && !s.Serialize(bCanLoop, nullptr))
        return false;
    m_oSound.m_rrSound = oRef;
    m_oSound.m_fGaspDuration = fGasp;
    m_oSound.m_fVolume = fVolume;
    m_oSound.m_fMinDistance = fMin;
    m_oSound.m_fMaxDistance = fMax;
    m_oSound.m_fPitch = fPitch;
    m_oSound.m_fPitchRandom = fPitchRandom;
    m_oSound.m_oFade = oFade;
    m_oSound.m_b2d = b2d;
    m_oSound.m_bCanLoop = bCanLoop;
    return true;
}

void qCGoCptSound::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    m_oSound.GameRegister();
}

void qCGoCptSound::OnGameUnregister()
{
    qCGoComponent::OnGameUnregister();
    m_oSound.GameUnregister();
}

// Plays made outside a scene all carry the time 0.
float qCGoCptSound::_GetSceneTime() const { return m_pScene ? m_pScene->GetTime().m_fTime : 0.0f; }

void qCGoCptSound::Play2d(unsigned int a_uLoopCount, qCSoundInstance* a_pInstance) const
{
    m_oSound.Play2d(_GetSceneTime(), a_uLoopCount, a_pInstance);
}

void qCGoCptSound::Play3d(qCVec3 const& a_vPosition, unsigned int a_uLoopCount, qC3dSoundInstance* a_pInstance) const
{
    m_oSound.Play3d(a_vPosition, _GetSceneTime(), a_uLoopCount, a_pInstance);
}

// ---- qCGoCptSoundDelay ----

void qCGoCptSoundDelay::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Sound SubFx"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/speaker-yellow.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qCGoCptSoundDelay const o;
    qTRegisterAttribute<float>(a_roMetaClass, 96756533, "m_fDelay"_qs, qLogicGoOffset(o, o.m_fDelay)).SetUnit(qCUnit::S);
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 102256800, "m_sUiName"_qs, qLogicGoOffset(o, o.m_sUiName))
        .SetLabel("Name"_qs);
}

bool qCGoCptSoundDelay::Serialize(qISerializer& s)
{
    // The minor is looked up under this class's own id and the base looks up its own, so the two
    // layouts can change independently.
    unsigned int const uMinor = s.IsSaving() ? 1 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // The chain fixes the stream order and stops at the first failure. At minor 0 the name keeps
    // the value it had.
    return qCGoCptSound::Serialize(s) && s.Serialize(m_fDelay, nullptr) &&
           (uMinor < 1 || s.Serialize(m_sUiName, nullptr));
}

void qCGoCptSoundDelay::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_sUiName.GetLength() == 0)
        return qISerializable::BuildShortName(a_rsOut);
    a_rsOut = m_sUiName;
}

void qCGoCptSoundDelay::_DelayedPlay(qIDelayedTask& a_roTask)
{
    // m_oInstance is not passed, so StopImmediate has no hold on a sound started this way.
    Play3d(a_roTask.m_vPosition, 0, nullptr);
    // The task must come from new, and the caller must not touch it after this call.
    delete &a_roTask;
}

void qCGoCptSoundDelay::StopImmediate()
{
    if (m_oInstance.m_pChannel && m_oInstance.GetSound())
        m_oInstance.Stop();
}

// ---- qCGoCptMusic ----

void qCGoCptMusic::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Music component"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/music-orange.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qCGoCptMusic const o;
    qTRegisterAttribute<float>(a_roMetaClass, 34968557, "m_fVolumeMultiplier"_qs,
                               qLogicGoOffset(o, o.m_fVolumeMultiplier))
        .SetLabel("Volume multiplier"_qs);
    _qRegisterAccessorProperty<qCGoCptMusic>(a_roMetaClass, 34968561, "UIGetMusicRef/UISetMusicRef"_qs,
                                             &qCGoCptMusic::UIGetMusicRef, &qCGoCptMusic::UISetMusicRef)
        .SetLabel("Music"_qs);
}

qCGoCptMusic::qCGoCptMusic() : m_rrMusic(qCTRegisterClass<qCMusic>::MetaClass()) {}

qCGoCptMusic::~qCGoCptMusic() { m_ptrMusic._Set(nullptr); }

bool qCGoCptMusic::Serialize(qISerializer& s)
{
    return qCGoComponent::Serialize(s) && m_rrMusic.Serialize(s, nullptr) && s.Serialize(m_fVolumeMultiplier, nullptr);
}

void qCGoCptMusic::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    // m_ptrMusic is left as it is, which means null after construction or an unregister.
    if (m_rrMusic.IsEmpty())
        return;
    // p holds the requested resource until m_ptrMusic has been set. The downcast is unchecked and
    // relies on the request giving a qCMusic.
    qCTResourcePtr<qIResource> const p = qCMusic::Request(m_rrMusic, qCRscRequest::Default);
    m_ptrMusic._Set(static_cast<qCMusic*>(p.m_pObject));
}

void qCGoCptMusic::OnGameUnregister()
{
    m_ptrMusic._Set(nullptr);
    qCGoComponent::OnGameUnregister();
}

void qCGoCptMusic::UISetMusicRef(qCResourceRef const& a_roRef)
{
    // The qualified calls bypass overrides in derived classes. The pair runs whether or not the
    // component was registered before, so setting a reference also loads the music of an
    // unregistered component.
    qCGoCptMusic::OnGameUnregister();
    m_rrMusic = a_roRef;
    qCGoCptMusic::OnGameRegister();
}

void qCGoCptMusic::Play() const
{
    if (qCMusic* const p = m_ptrMusic.Get())
    {
        // The multiplier is handed over at each start, so a change made while the music plays is
        // heard from the next Play.
        p->Play();
        p->SetVolume(m_fVolumeMultiplier);
    }
}

void qCGoCptMusic::Stop() const
{
    if (qCMusic* const p = m_ptrMusic.Get())
        p->Stop();
}

bool qCGoCptMusic::IsPlaying() const { return m_ptrMusic.Get() && m_ptrMusic->m_bPlaying; }
