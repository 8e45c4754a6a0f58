// The audio module interface: singleton, start-up (language, silence), the
// language notifier, the front operations and the null module.
#include "Common/Audio/qAudioModule.h"

#include "Common/Audio/qSoundAnim.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qGlobalFunction.h"

// Start-up settles the language and the silent flag and hooks the module to system language
// changes, and termination unhooks it. Between the two, each front operation tests the silent flag
// and then forwards to a virtual slot of the concrete module. The language callback keeps no
// module pointer but looks up the singleton when it fires. Sound handles own their anims, which
// are told of a stop or of the handle's end before they are deleted.
qIMPLEMENT_CLASS(qIAudioModule);
qIMPLEMENT_CLASS(qCNullAudioModule);

qCTStr<char> const g_oAudioLoopTag("~L", true, true);
qCTStr<char> const g_oAudio2dTag("~2D", true, true);

namespace
{
// The system-language notifier: one callable for every module, so adding and
// removing it pair up whatever module does it.
struct qSAudioLanguageNotifier
{
    // The module follows the system only while it still has the system's old language. With the
    // system going from FR to DE, a module on FR asks for DE, while one set to EN stays there.
    void Changed(qCTStr<char> const&, qSLanguage::EType a_eOld, qSLanguage::EType a_eNew)
    {
        qIAudioModule* const pModule = qGetAudioModule();
        if (pModule && pModule->m_eCurrentLanguage == a_eOld)
            pModule->SetLanguage(a_eNew);
    }
};
qSAudioLanguageNotifier g_oAudioLanguageNotifier;

qTLanguageChangeCall _qAudioSystemLanguageChangeNotifier()
{
    return qTLanguageChangeCall(&g_oAudioLanguageNotifier, &qSAudioLanguageNotifier::Changed);
}

// The audio module is a static object of the program that registers itself:
// nothing is loaded at this level.
void _qLoadDefaultAudioModule(bool)
{
}
qCGlobalFunction g_oLoadDefaultAudioModuleFunction(&_qLoadDefaultAudioModule,
                                                   qSGlobalFunctionPriority::DefaultDynamicModules,
                                                   "_qLoadDefaultAudioModule");
} // namespace

qCSoundHandle::~qCSoundHandle()
{
    while (!m_lAnims.IsEmpty())
    {
        qISoundAnim* const pAnim = m_lAnims.GetFirst();
        // The anim is used again after this call, so HandleDestroyed must not delete it. It may
        // unlink it or not; the check below removes one still linked, so the loop never meets a
        // deleted anim.
        pAnim->HandleDestroyed(*this);
        if (pAnim->IsLinked())
            m_lAnims.Remove(*pAnim);
        delete pAnim;
    }
}

qIAudioModule::qIAudioModule() : qCTSingleton<qIAudioModule>(this)
{
}

qIAudioModule::~qIAudioModule()
{
    m_veSupportedLanguages.Clear();
    m_vpLoadedSounds.Clear();
    m_vpOpenMusics.Clear();
}

void qIAudioModule::InitializeModule()
{
    // Taken as it is, without the supported-language check that SetLanguage makes.
    m_eCurrentLanguage = qLocal::GetSystemLanguage();
    if (qCCommandLine const* const pCommandLine = *qCCommandLine::_GrabPointer())
        if (pCommandLine->Has("-nosound"_qs))
            m_bSilent = true;
    // Read after the switch, with the sense its name gives: a present key decides.
    bool bEnable = true;
    // The key overrides the switch both ways: "-nosound" with EnableSound=1 ends up not silent.
    if (GetConfigFile() && GetConfigFile()->ReadBool("Debug", "EnableSound", bEnable))
        m_bSilent = !bEnable;
    qLocal::AddSystemLanguageChangeNotifier(_qAudioSystemLanguageChangeNotifier());
}

void qIAudioModule::TerminateModule()
{
    qLocal::RemoveSystemLanguageChangeNotifer(_qAudioSystemLanguageChangeNotifier());
    m_veSupportedLanguages.Clear();
}

void qIAudioModule::Set3dListenner(qCVec3 const& a_vPosition, qCVec3 const& a_vForward, qCVec3 const& a_vUp,
                                   qCVec3 const& a_vVelocity)
{
    m_vListenerPosition = a_vPosition;
    m_vListenerForward = a_vForward;
    m_vListenerUp = a_vUp;
    m_vListenerVelocity = a_vVelocity;
}

void qIAudioModule::SetLanguage(qSLanguage::EType a_eLanguage)
{
    if (a_eLanguage == m_eCurrentLanguage)
        return;
    if (m_veSupportedLanguages.Find(a_eLanguage, nullptr))
        m_eCurrentLanguage = a_eLanguage;
}

float qIAudioModule::ComputeSoundSecondsDuration(qCSound const& a_roSound)
{
    return m_bSilent ? 0.0f : _ComputeSoundSecondsDuration(a_roSound);
}

void qIAudioModule::PlaySound2d(qCSoundInstance& a_roInstance, qCSoundHandle* a_pHandle)
{
    if (!m_bSilent)
        _PlaySound2d(a_roInstance, a_pHandle);
}

void qIAudioModule::UpdateSoundVolume(void* a_pChannel, float a_fVolume)
{
    if (!m_bSilent)
        _UpdateSoundVolume(a_pChannel, a_fVolume);
}

void qIAudioModule::SetPausedSound(qCSoundHandle& a_roHandle, bool a_bPaused)
{
    if (!m_bSilent)
        _SetPausedSound(a_roHandle.m_pChannel, a_bPaused);
}

void qIAudioModule::StopSound(qCSoundHandle& a_roHandle)
{
    // Silent, the anims are not told either; they stay until the handle is destroyed.
    if (m_bSilent)
        return;
    while (!a_roHandle.m_lAnims.IsEmpty())
    {
        qISoundAnim* const pAnim = a_roHandle.m_lAnims.GetFirst();
        pAnim->HandleStopped(a_roHandle);
        // Must come before the delete, since the loop takes the list's first anim again.
        pAnim->DetachFromHandle();
        delete pAnim;
    }
    _StopSound(a_roHandle.m_pChannel);
}
