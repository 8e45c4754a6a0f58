// The sound description's stored form, loading, play throttle and plays
// through the audio module's instances.
#include "Common/Game/qSoundDesc.h"

#include "Common/Audio/qSound.h"
#include "Common/Serialization/qSerializer.h"

#include <optional>

// Turns a stored sound reference into a loaded resource and starts plays of it on sound instances.
// Registering resets the play clock and loads, with the 2D and loop flags baked into the request,
// so changing either flag on a loaded sound means unloading and loading again. Both kinds of play
// take the same path: stop the caller's instance, ask the throttle, then set up an instance and
// start it. Pitch comes from one generator shared by all descriptions, so the order of plays
// decides which draw each one gets.
qIMPLEMENT_CLASS(qCSoundDesc);

qCRandom g_oCSoundDescPitchRand{1u};

void _qResetSoundDescPitchGenerator() { g_oCSoundDescPitchRand.m_uSeed = 1u; }

void qCSoundDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Sound component"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/speaker-yellow.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 8));
}

qCSoundDesc::qCSoundDesc() : m_rrSound(qCTRegisterClass<qCSound>::MetaClass()) {}

qCSoundDesc::~qCSoundDesc() { _UnloadRef(); }

bool qCSoundDesc::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    // The order of this chain is the stored format, and it ends at the first field that fails,
    // leaving the later ones as they were.
    return qISerializable::Serialize(s) && m_rrSound.Serialize(s, nullptr) && s.Serialize(m_fGaspDuration, nullptr) &&
           s.Serialize(m_fVolume, nullptr) && s.Serialize(m_fMinDistance, nullptr) &&
           s.Serialize(m_fMaxDistance, nullptr) && s.Serialize(m_fPitch, nullptr) &&
           s.Serialize(m_fPitchRandom, nullptr) && qSTSerialize<qCSoundFade>::Serialize(s, m_oFade, nullptr) &&
           s.Serialize(m_b2d, nullptr) && s.Serialize(m_bCanLoop, nullptr);
}

void qCSoundDesc::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_rrSound.IsEmpty())
        return qISerializable::BuildShortName(a_rsOut);
    a_rsOut = m_rrSound.GetFileName();
    a_rsOut += m_b2d ? " (2D)" : " (3D)";
}

void qCSoundDesc::GameRegister()
{
    m_fLastPlayTime = 0.0f;
    _LoadRef();
}

void qCSoundDesc::GameUnregister() { _UnloadRef(); }

void qCSoundDesc::_LoadRef()
{
    if (m_rrSound.IsEmpty())
        return;
    // Both bits are cleared from the default request first, so that the description's two flags
    // alone decide them.
    unsigned int uWord = qCRscRequest::Default.m_uWord & ~(qCSound::c_u2dBit | qCSound::c_uLoopBit);
    if (m_b2d)
        uWord |= qCSound::c_u2dBit;
    if (m_bCanLoop)
        uWord |= qCSound::c_uLoopBit;
    qCTResourcePtr<qIResource> const p = qCSound::Request(m_rrSound, qCRscRequest(uWord));
    m_ptrSound._Set(static_cast<qCSound*>(p.m_pObject));
}

void qCSoundDesc::_UnloadRef() { m_ptrSound._Set(nullptr); }

void qCSoundDesc::Set2d(bool a_b2d)
{
    if (!IsLoaded() || a_b2d == m_b2d)
    {
        m_b2d = a_b2d;
        return;
    }
    // The flag changes between the two calls because _LoadRef reads it to build the request.
    _UnloadRef();
    m_b2d = a_b2d;
    _LoadRef();
}

void qCSoundDesc::SetCanLoop(bool a_bCanLoop)
{
    if (!IsLoaded() || a_bCanLoop == m_bCanLoop)
    {
        m_bCanLoop = a_bCanLoop;
        return;
    }
    _UnloadRef();
    m_bCanLoop = a_bCanLoop;
    _LoadRef();
}

bool qCSoundDesc::_Throttle(float a_fTime) const
{
    if (!IsLoaded())
        return false;
    float const L = m_fLastPlayTime, t = a_fTime;
    // With a gasp of 0.25 and a last play at 1.0, time 1.1 is held and 1.25 plays; after a play at
    // 5.0, time 3.0 plays because the clock went back. Written as a negated condition, it also
    // holds back a NaN time.
    if (!((t == 0.0f && L == 0.0f) || L > t || t - L >= m_fGaspDuration))
        return false;
    // A held play leaves the time alone, so repeated attempts cannot keep pushing the next play
    // further away.
    m_fLastPlayTime = t;
    return true;
}

void qCSoundDesc::Play2d(float a_fTime, unsigned int a_uLoopCount, qCSoundInstance* a_pInstance) const
{
    Play2d(a_fTime, a_uLoopCount, 1.0f, a_pInstance);
}

void qCSoundDesc::Play2d(float a_fTime, unsigned int a_uLoopCount, float a_fVolumeFactor,
                         qCSoundInstance* a_pInstance) const
{
    // A given instance stops even when the throttle holds the new play back.
    if (a_pInstance)
        a_pInstance->Stop();
    if (!_Throttle(a_fTime))
        return;
    std::optional<qCSoundInstance> oTemporary;
    // The temporary is built after the throttle has agreed, so a held play creates no instance.
    qCSoundInstance& r = a_pInstance ? *a_pInstance : oTemporary.emplace();
    r.Init2d(m_ptrSound, a_fVolumeFactor * m_fVolume);
    r.SetPitch(g_oCSoundDescPitchRand.GetFloatAround(m_fPitch, m_fPitchRandom));
    r.SetLoopCount(a_uLoopCount);
    r.Play2d();
}

void qCSoundDesc::Play3d(qCVec3 const& a_vPosition, float a_fTime, unsigned int a_uLoopCount,
                         qC3dSoundInstance* a_pInstance) const
{
    // A given instance stops even when the throttle holds the new play back.
    if (a_pInstance)
        a_pInstance->Stop();
    if (!_Throttle(a_fTime))
        return;
    std::optional<qC3dSoundInstance> oTemporary;
    qC3dSoundInstance& r = a_pInstance ? *a_pInstance : oTemporary.emplace();
    r.Init3d(m_ptrSound, m_fVolume, m_fMinDistance, m_fMaxDistance, a_vPosition, qCVec3::Null);
    r.SetPitch(g_oCSoundDescPitchRand.GetFloatAround(m_fPitch, m_fPitchRandom));
    r.SetLoopCount(a_uLoopCount);
    r.SetFade(m_oFade);
    r.Play3d();
}
