// The sound description's stored form, registration and play throttle.
#include "Common/Game/qSoundDesc.h"

#include "Common/Audio/qSound.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCSoundDesc);

namespace qSoundDescPlayerSlot
{
qISoundDescPlayer* s_pPlayer = nullptr;
}

void qSetSoundDescPlayer(qISoundDescPlayer* a_pPlayer) { qSoundDescPlayerSlot::s_pPlayer = a_pPlayer; }
qISoundDescPlayer* qGetSoundDescPlayer() { return qSoundDescPlayerSlot::s_pPlayer; }

void qCSoundDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Sound component"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/speaker-yellow.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 8));
}

qCSoundDesc::qCSoundDesc() : m_rrSound(qCTRegisterClass<qCSound>::MetaClass()) {}

qCSoundDesc::~qCSoundDesc() { GameUnregister(); }

bool qCSoundDesc::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    return qISerializable::Serialize(s) && m_rrSound.Serialize(s, nullptr) && s.Serialize(m_fGaspDuration, nullptr) &&
           s.Serialize(m_fVolume, nullptr) && s.Serialize(m_fMinDistance, nullptr) &&
           s.Serialize(m_fMaxDistance, nullptr) && s.Serialize(m_fPitch, nullptr) &&
           s.Serialize(m_fPitchRandom, nullptr) && s.Serialize(m_fFadeIn, nullptr) && s.Serialize(m_fFadeOut, nullptr) &&
           s.Serialize(m_b2d, nullptr) && s.Serialize(m_bCanLoop, nullptr);
}

void qCSoundDesc::GameRegister()
{
    m_fLastPlayTime = 0.0f;
    if (m_bLoaded || m_rrSound.IsEmpty())
        return;
    if (qISoundDescPlayer* const p = qGetSoundDescPlayer())
        m_bLoaded = p->Load(*this);
}

void qCSoundDesc::GameUnregister()
{
    if (!m_bLoaded)
        return;
    m_bLoaded = false;
    if (qISoundDescPlayer* const p = qGetSoundDescPlayer())
        p->Unload(*this);
}

void qCSoundDesc::Play2d(float a_fTime, unsigned int a_uLoopCount, float a_fVolumeFactor) const
{
    qISoundDescPlayer* const p = qGetSoundDescPlayer();
    if (!m_bLoaded || !p)
        return;
    float const L = m_fLastPlayTime, t = a_fTime;
    if (!((t == 0.0f && L == 0.0f) || L > t || t - L >= m_fGaspDuration))
        return;
    m_fLastPlayTime = t;
    p->Play2d(*this, t, a_uLoopCount, a_fVolumeFactor * m_fVolume);
}
