// The sound bloc.
#include "Common/CinematicGame/qCineBlocSound.h"

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCCineBlocSound);

namespace
{
// The bloc is not standard layout: offsets are measured on a sample.
unsigned long CineBlocSoundOffset(qCCineBlocSound const& a_roSample, void const* a_pMember)
{
    return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - reinterpret_cast<char const*>(&a_roSample));
}
} // namespace

void qCCineBlocSound::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    a_roMetaClass.SetLabel("Sound cinematic bloc"_qs);
    a_roMetaClass.SetIcon(qIcons::Sound);
    qCCineBlocSound const o;
    qTRegisterAttribute<float>(a_roMetaClass, 115140315, "m_fDuration"_qs, CineBlocSoundOffset(o, &o.m_fDuration));
    qTRegisterAttribute<qCSoundDesc>(a_roMetaClass, 115140316, "m_oDesc"_qs, CineBlocSoundOffset(o, &o.m_oDesc));
}

bool qCCineBlocSound::Serialize(qISerializer& s)
{
    unsigned int const uMinor = s.IsSaving() ? 2u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qICineBloc::Serialize(s))
        return false;
    if (uMinor >= 2)
        return s.Serialize(m_fDuration, "") && s.Serialize(static_cast<qISerializable&>(m_oDesc), "");
    // Older blocs held the bare sound; the rest of the description keeps its
    // defaults. Nothing changes unless both fields read.
    qCResourceRef oRef(qCTRegisterClass<qCSound>::MetaClass());
    float fDuration = 0.0f;
    if (!oRef.Serialize(s, "") || !s.Serialize(fDuration, ""))
        return false;
    m_oDesc.m_rrSound = oRef;
    m_fDuration = fDuration;
    return true;
}

void qCCineBlocSound::BuildShortName(qCTString<char>& a_rsOut) const
{
    m_oDesc.BuildShortName(a_rsOut);
}

void qCCineBlocSound::LoadData()
{
    qICineBloc::LoadData();
    m_oDesc.GameRegister();
}

void qCCineBlocSound::Entering(qSTime const& a_roTime)
{
    qICineBloc::Entering(a_roTime);
    qCGameScene* const pScene = m_pCinematic ? m_pCinematic->m_oContext.m_pScene : nullptr;
    if (!pScene)
        return;
    unsigned int const uLoopCount = m_oDesc.GetCanLoop() ? 0xFFFFFFFFu : 0u;
    float const fNow = pScene->GetTime().m_fTime;
    if (m_oDesc.Get2d())
        m_oDesc.Play2d(fNow, uLoopCount, &m_o2dInstance);
    else
        m_oDesc.Play3d(m_pCinematic->m_oContext.m_m4Origin.GetTranslation(), fNow, uLoopCount, &m_o3dInstance);
}

void qCCineBlocSound::Exiting(qSTime const& a_roTime)
{
    qICineBloc::Exiting(a_roTime);
    _StopSounds();
    m_oDesc.m_fLastPlayTime = 0.0f;
}

void qCCineBlocSound::UnloadData()
{
    // Unloaded while inside (its owner left the game without an exit): a
    // channel plays on without its instance, a looping one for ever.
    if (m_bActive)
        _StopSounds();
    qICineBloc::UnloadData();
}

void qCCineBlocSound::_StopSounds()
{
    if (m_o2dInstance.GetSound() && m_o2dInstance.m_pChannel)
        m_o2dInstance.Stop();
    if (m_o3dInstance.GetSound() && m_o3dInstance.m_pChannel)
        m_o3dInstance.Stop();
}
