// The generic events' file parts and what each does when its message arrives.
#include "K/KModules/KGL/2d/Maestro/GenericEvent/IKFlashGenericEvent.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/2d/Maestro/Manager/KFlashCommon.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

// Loads the events attached to an incoming message and carries out the sound action. Each event
// first reads a reference to its message, then its own data. The sound event reaches its
// dictionary through that message's interface, so the message must be loaded and linked before the
// event can play anything.
K_REGISTER_CLASS(CKFlashPlaySoundEvent, 12, 185, 1);
K_REGISTER_CLASS(CKFlashStartEventEvent, 12, 183, 1);

int IKFlashGenericEvent::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KReadTypedReference(a_pFile, m_pMessage, CKFlashMessageIn::c_uIdent) ? 1 : 0;
}

int CKFlashPlaySoundEvent::RecursiveRegistration(ESerializationType a_eType)
{
    return kflash::RegisterForSaving(this, a_eType);
}

int CKFlashPlaySoundEvent::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return IKFlashGenericEvent::Load(a_pFile, a_eType) == 1 && KFileReadExact(a_pFile, &m_i32SoundIndex, 4) ? 1 : 0;
}

void CKFlashPlaySoundEvent::StartGenericEvent()
{
    // Each link may be absent, and a null at any step ends in a silent return.
    CKFlashUI* pInterface = m_pMessage ? m_pMessage->m_pInterface : nullptr;
    CKSoundDictionaryID* pDictionary = pInterface ? pInterface->GetSoundDictionary() : nullptr;
    if (m_i32SoundIndex == -1 || !pDictionary)
    {
        return;
    }
    CKSound* pSound = pDictionary->GetKSound(static_cast<uint32_t>(m_i32SoundIndex));
    if (!pSound)
    {
        return;
    }
    // The flag is added to those already set, and both settings are made before Play. Nothing here
    // undoes them, so they stay on the dictionary's sound.
    pSound->SetFlags(pSound->GetFlags() | CKSound::eFlagOverlap);
    pSound->Set2D(true);
    pSound->Play(0.0f);
}

int CKFlashStartEventEvent::RecursiveRegistration(ESerializationType a_eType)
{
    kflash::RegisterForSaving(this, a_eType);
    // The starter is a member held by value, so the event passes registration on to it.
    return m_oStarter.RecursiveRegistration(a_eType);
}

int CKFlashStartEventEvent::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The event part precedes the starter in the file; if it fails, the starter is not read.
    return IKFlashGenericEvent::Load(a_pFile, a_eType) == 1 && m_oStarter.Load(a_pFile, a_eType) == 1 ? 1 : 0;
}
