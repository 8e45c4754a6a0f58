// Waves, wave dictionaries and the level's table of sound objects.
#include "K/KModules/KSL/CKWave.h"

#include <cstring>
#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "SceneLib/src/plcore/LwStream.h"

// Loads the waves of a sound dictionary and the table of sound objects that belongs to a level. A
// dictionary's Load allocates its wave array and has each wave read its own record, and each wave
// then announces itself to the host, which is told again when the wave dies. The table's Load
// resolves references to sounds held elsewhere. Both loaders act only on the level type, start by
// dropping what they held, and check the count against the bytes left before allocating.
K_REGISTER_CLASS(CKSoundDictionary, CKSoundDictionary::c_uClassType, CKSoundDictionary::c_uClassID, 1);
K_REGISTER_CLASS(CKSoundDictionaryID, CKSoundDictionaryID::c_uClassType, CKSoundDictionaryID::c_uClassID, 1);

namespace
{
// Type 0: the object itself for the saving pass.
int KSLRegisterForSaving(IKSerializable* a_pObject, ESerializationType a_eType)
{
    // Without yellow pages or a saving interface nothing is registered, yet the answer is still 1.
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType == eSerializationLevel && pSaving)
    {
        pSaving->RegisterSerializableObject(a_pObject, nullptr);
    }
    return 1;
}
}  // namespace

CKWave::~CKWave()
{
    // The host is told first, while the wave's name can still be read.
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnWavDestroyed(*this);
    }
    delete[] m_pName;
}

void CKWave::SetName(char const* a_szName)
{
    // The old name is freed before the new one is copied, so a_szName must not point into this
    // wave's own name.
    delete[] m_pName;
    m_pName = nullptr;
    size_t uLength = a_szName ? std::strlen(a_szName) : 0;
    if (uLength > size_t(c_iNameSize - 1))
    {
        // A name of 1500 characters keeps its first 1023 and takes a buffer of 1024 bytes with the
        // terminator.
        uLength = c_iNameSize - 1;
    }
    m_pName = new char[uLength + 1];
    std::memcpy(m_pName, a_szName ? a_szName : "", uLength);
    m_pName[uLength] = '\0';
}

int CKWave::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        char szName[c_iNameSize];
        // Duration and rate go straight into the members, so a failure here may leave them changed
        // while the name stays as it was.
        if (!KFileReadExact(a_pFile, &m_fDuration, 4) || !KFileReadExact(a_pFile, &m_u16Rate, 2) ||
            a_pFile->ReadString(szName, c_iNameSize) == 0)
        {
            return 0;
        }
        SetName(szName);
    }
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnWavLoaded(*this);
    }
    return 1;
}

void CKSoundDictionary::Destroy()
{
    // Runs each wave's destructor, so the host hears of every one. The cleared pointer and count
    // make a second call harmless.
    delete[] m_pWaves;
    m_pWaves = nullptr;
    m_u32WaveCount = 0;
}

int CKSoundDictionary::RecursiveRegistration(ESerializationType a_eType)
{
    return KSLRegisterForSaving(this, a_eType);
}

int CKSoundDictionary::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    uint8_t u8Marker = 0;
    if (!KFileReadExact(a_pFile, &u8Marker, 1))
    {
        return 0;
    }
    // An absent dictionary ends here with 0 and no waves; only m_u8Absent tells it from a failed
    // read.
    m_u8Absent = u8Marker == c_u8Absent ? 1 : 0;
    uint32_t u32Count = 0;
    if (m_u8Absent || !KFileReadExact(a_pFile, &u32Count, 4))
    {
        return 0;
    }
    if (u32Count == 0)
    {
        return 1;
    }
    // Each wave takes 8 bytes at least: a count beyond that is no count.
    if (uint64_t(u32Count) * 8 > uint64_t(KFileBytesLeft(a_pFile)) ||
        (m_pWaves = new (std::nothrow) CKWave[u32Count]) == nullptr)
    {
        return 0;
    }
    m_u32WaveCount = u32Count;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (m_pWaves[i].Load(a_pFile, eSerializationLevel) != 1)
        {
            Destroy();
            return 0;
        }
    }
    // The wave data is not used here: its chunk is passed over. One missing
    // or running past the file leaves the waves and fails; the loader goes on
    // from the object's end.
    LwUInt32 uLength = 0;
    if (!a_pFile->m_pLwStream || !LwStreamFindChunk(a_pFile->m_pLwStream, c_u32WaveChunk, &uLength, nullptr) ||
        uLength > uint64_t(KFileBytesLeft(a_pFile)))
    {
        return 0;
    }
    // The search leaves the stream at the chunk's body, so a 16 byte body starting at 100 moves
    // the file to 116.
    a_pFile->Seek(a_pFile->Tell() + int(uLength), IKFile::eSeekBegin);
    return 1;
}

void CKSoundDictionaryID::Destroy()
{
    // Frees the table of pointers only; the sounds themselves are not deleted here.
    delete[] m_ppSounds;
    m_ppSounds = nullptr;
    m_u32Count = 0;
}

int CKSoundDictionaryID::RecursiveRegistration(ESerializationType a_eType)
{
    return KSLRegisterForSaving(this, a_eType);
}

int CKSoundDictionaryID::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    if (u32Count)
    {
        // The trailing parentheses null each entry, so no slot holds garbage while the references
        // are being read.
        m_ppSounds = new (std::nothrow) CKSound*[u32Count]();
        if (!m_ppSounds)
        {
            return 0;
        }
        m_u32Count = u32Count;
        for (uint32_t i = 0; i < u32Count; ++i)
        {
            if (!KReadTypedReference(a_pFile, m_ppSounds[i], CKSound::c_uIdent))
            {
                Destroy();
                return 0;
            }
        }
    }
    if (!KFileReadExact(a_pFile, &m_u32Extra, 4))
    {
        // A table without its trailing value counts as failed and is dropped whole.
        Destroy();
        return 0;
    }
    return 1;
}
