// The sound module's life cycle, level record and volumes.
#include "K/KModules/KSL/CKSoundManager.h"

#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KThread.h"
#include "K/KModules/KGL/KLwFileSystem.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KModules/KSL/CKSoundStreamManager.h"
#include "K/KModules/KSL/Speech/CKSpeechManager.h"

// Builds up and tears down the parts of the sound system, reads and writes their level record, and
// sets volumes. Initialisation opens the file systems first, then makes output, listener, voices,
// streams and speech. A level load fills arrays of references to dictionaries and managed sounds,
// from which a sound's id is later turned into its wave. Voices and waiting entries point at
// sounds, and sounds point back into the voice pool, so voices have to be let go before the pool
// is freed. Stopping and restarting empty both lists, then give the streams time to close.
K_REGISTER_CLASS(CKSoundManager, CKSoundManager::c_uClassType, CKSoundManager::c_uClassID, 1);

void (*CKSoundManager::s_pSleep)(uint32_t) = &KSleep;

namespace
{
// Copies raw bytes straight into the value, so T has to be a plain type whose size and byte order
// in memory match the record: one byte for a uint8_t, four for a uint32_t or float. Callers give
// up on the first false.
template <class T>
bool KSLReadValue(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof(T));
}

template <class T>
bool KSLWriteValue(IKFile* a_pFile, T const& a_rValue)
{
    // Write answers with a byte count, so a partial write, such as 2 of 4 bytes, counts as failure
    // just as an error does.
    return a_pFile->Write(&a_rValue, sizeof(T)) == int(sizeof(T));
}
}  // namespace

CKSoundManager::~CKSoundManager()
{
    // DestroyModule leaves m_pOutput null, so FreeLevelData then skips the effects and just frees
    // the reference arrays. The waiting list belongs to neither of them and is freed here.
    DestroyModule();
    FreeLevelData();
    delete[] m_pWaiting;
    m_pWaiting = nullptr;
}

// Output, listener, streams and speech are reused when they already exist, since Load may have
// made the first three earlier. The voice pool and its values are made anew, which is why the busy
// count starts at 0.
int CKSoundManager::InitializeModule(CKParams*)
{
    m_u16BusyCount = 0;
    // Tested before anything is allocated: a failure leaves the existing parts as they were, apart
    // from the busy count.
    if (!OpenLwFileSystem())
    {
        return 0;
    }
    if (!m_pOutput)
    {
        m_pOutput = new CKSoundOutput;
    }
    m_pOutput->Create();
    if (!m_pListener)
    {
        m_pListener = new CKListener;
    }
    m_pListener->Initialize();
    delete[] m_pVoices;
    m_pVoices = new CKVoice[c_u16VoiceCount];
    delete[] m_pVoiceValues;
    // The trailing parentheses zero the array; without them the values would start undefined.
    m_pVoiceValues = new uint32_t[c_u16VoiceCount]();
    if (!m_pStreams)
    {
        m_pStreams = new CKSoundStreamManager;
    }
    m_pStreams->InitializeModule(nullptr);
    if (!m_pSpeech)
    {
        m_pSpeech = new CKSpeechManager;
    }
    m_pSpeech->Initialize();
    m_bInFrame = false;
    m_bPausedBySystem = false;
    m_bMuted = false;
    return 1;
}

// Pointers are nulled as their objects go, so a second call, such as the destructor's after an
// explicit one, finds nothing left to delete. Level arrays and the waiting list stay.
void CKSoundManager::DestroyModule()
{
    if (m_pSpeech)
    {
        delete m_pSpeech;
        m_pSpeech = nullptr;
    }
    if (m_pStreams)
    {
        m_pStreams->DestroyModule();
        delete m_pStreams;
        m_pStreams = nullptr;
    }
    // Has to come before the pool is deleted: it unlinks the voices from their sounds, whose
    // m_pVoices would otherwise point into freed memory.
    StopAllLifeSounds();
    delete[] m_pVoices;
    m_pVoices = nullptr;
    m_u16BusyCount = 0;
    delete[] m_pVoiceValues;
    m_pVoiceValues = nullptr;
    if (m_pOutput)
    {
        m_pOutput->DestroyModule();
        delete m_pOutput;
        m_pOutput = nullptr;
    }
    if (m_pListener)
    {
        m_pListener->Destroy();
        delete m_pListener;
        m_pListener = nullptr;
    }
}

// Frees the arrays of references, not the dictionaries and sounds they point to, which this class
// does not own. Counts go to 0 together with the arrays, so index tests such as the one in
// GetKWaveFromSoundID fail instead of reaching a null array.
void CKSoundManager::FreeLevelData()
{
    delete[] m_ppDictionaries;
    m_ppDictionaries = nullptr;
    m_u32DictionaryCount = 0;
    delete[] m_ppManaged;
    m_ppManaged = nullptr;
    m_u32ManagedCount = 0;
    m_pSoundObjects = nullptr;
    if (m_pOutput)
    {
        m_pOutput->FreeEffects();
    }
}

void CKSoundManager::Destroy()
{
    StopAllLifeSounds();
    // Taking the last entry moves no other one, and RemoveWaitingSound clears the sound's waiting
    // flag, which deleting the array alone would leave set.
    while (m_u32WaitingCount)
    {
        RemoveWaitingSound(m_u32WaitingCount - 1);
    }
    delete[] m_pWaiting;
    // AddKSoundToWaiting allocates a new list when it finds this null, so playing after Destroy
    // still has somewhere to wait.
    m_pWaiting = nullptr;
    m_u16BusyCount = 0;
    FreeLevelData();
    if (m_pOutput)
    {
        m_pOutput->Destroy();
    }
    if (m_pStreams)
    {
        m_pStreams->Destroy();
    }
}

int CKSoundManager::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    if (m_pSoundObjects)
    {
        m_pSoundObjects->RecursiveRegistration(a_eType);
    }
    return 1;
}

// Reads two flag bytes, then orientation, then position, then three floats. A part that follows
// the camera has no data in the record, so the flags decide how many bytes come next. SaveListener
// has to keep the same order.
bool CKSoundManager::LoadListener(IKFile* a_pFile)
{
    CKListener& l = *m_pListener;
    uint8_t u8Position = 0, u8Orientation = 0, u8Has = 0;
    if (!KSLReadValue(a_pFile, u8Position) || !KSLReadValue(a_pFile, u8Orientation))
    {
        return false;
    }
    l.m_bPositionFollowsCamera = u8Position != 0;
    l.m_bOrientationFollowsCamera = u8Orientation != 0;
    // Cleared first, so that a part that follows the camera, or has no object in the record, does
    // not keep an object from the level before.
    l.m_pOrientationObject = nullptr;
    l.m_pPositionObject = nullptr;
    if (!u8Orientation)
    {
        if (!KSLReadValue(a_pFile, u8Has) ||
            (u8Has == 1 && !KReadTypedReference(a_pFile, l.m_pOrientationObject, CSGLeaf::c_uIdent)))
        {
            return false;
        }
    }
    if (!u8Position)
    {
        if (!KSLReadValue(a_pFile, u8Has))
        {
            return false;
        }
        // The position differs from the orientation: without an object, three floats (12 bytes)
        // follow in its place. Any value other than 1 means no object.
        if (u8Has == 1 ? !KReadTypedReference(a_pFile, l.m_pPositionObject, CSGLeaf::c_uIdent)
                       : !KFileReadExact(a_pFile, &l.m_vFixedPosition, 12))
        {
            return false;
        }
    }
    return KSLReadValue(a_pFile, l.m_fDopplerScale) && KSLReadValue(a_pFile, l.m_fRolloffFactor) &&
           KSLReadValue(a_pFile, l.m_fThird);
}

bool CKSoundManager::SaveListener(IKFile* a_pFile) const
{
    CKListener const& l = *m_pListener;
    uint8_t const u8Position = l.m_bPositionFollowsCamera, u8Orientation = l.m_bOrientationFollowsCamera;
    if (!KSLWriteValue(a_pFile, u8Position) || !KSLWriteValue(a_pFile, u8Orientation))
    {
        return false;
    }
    if (!u8Orientation)
    {
        uint8_t const u8Has = l.m_pOrientationObject != nullptr;
        if (!KSLWriteValue(a_pFile, u8Has) || (u8Has && !KWriteReference(a_pFile, l.m_pOrientationObject)))
        {
            return false;
        }
    }
    if (!u8Position)
    {
        uint8_t const u8Has = l.m_pPositionObject != nullptr;
        // Fills the twelve bytes that LoadListener expects when there is no object; leaving them
        // out would shift the three floats behind them.
        float const afZero[3] = {0.0f, 0.0f, 0.0f};
        if (!KSLWriteValue(a_pFile, u8Has) ||
            (u8Has ? !KWriteReference(a_pFile, l.m_pPositionObject) : !KSLWriteValue(a_pFile, afZero)))
        {
            return false;
        }
    }
    return KSLWriteValue(a_pFile, l.m_fDopplerScale) && KSLWriteValue(a_pFile, l.m_fRolloffFactor) &&
           KSLWriteValue(a_pFile, l.m_fThird);
}

// The parts are created when absent, so a level can be loaded before InitializeModule has run. Old
// level data goes first, then the record is read in a fixed order: dictionaries, sound objects,
// listener, effects, streams, level value, managed sounds.
int CKSoundManager::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (!m_pListener)
    {
        m_pListener = new CKListener;
    }
    if (!m_pOutput)
    {
        m_pOutput = new CKSoundOutput;
    }
    if (!m_pStreams)
    {
        m_pStreams = new CKSoundStreamManager;
        m_pStreams->InitializeModule(nullptr);
    }
    FreeLevelData();
    delete[] m_pWaiting;
    m_u32WaitingCount = 0;
    m_u32WaitingCapacity = c_u32WaitingCapacity;
    m_pWaiting = new SKWaitingSound[m_u32WaitingCapacity];

    // The reading sits in a lambda so that a failure at any step comes out at one place, where the
    // partly filled level data is freed.
    bool bRead = [&] {
        uint32_t u32Count = 0;
        // The count comes from the file, so it is checked against the file before it sizes an
        // allocation.
        if (!KSLReadValue(a_pFile, u32Count) || !KReferencesFit(a_pFile, u32Count))
        {
            return false;
        }
        if (u32Count)
        {
            // Zeroed on allocation, so entries not yet read are null if a later reference fails.
            // The nothrow form turns a lack of memory into a failed load instead of an exception.
            m_ppDictionaries = new (std::nothrow) CKSoundDictionary*[u32Count]();
            if (!m_ppDictionaries)
            {
                return false;
            }
            m_u32DictionaryCount = u32Count;
            for (uint32_t i = 0; i < u32Count; ++i)
            {
                if (!KReadTypedReference(a_pFile, m_ppDictionaries[i], CKSoundDictionary::c_uIdent))
                {
                    return false;
                }
            }
        }
        if (!KReadTypedReference(a_pFile, m_pSoundObjects, CKSoundDictionaryID::c_uIdent) || !LoadListener(a_pFile))
        {
            return false;
        }
        CKSoundOutput& output = *m_pOutput;
        // Multiplied in 64 bits because the count is not yet trusted: 89,478,486 effects of 48
        // bytes would wrap to 32 in 32 bits and pass the test.
        if (!KSLReadValue(a_pFile, u32Count) || uint64_t(u32Count) * c_u32EffectSize > uint64_t(KFileBytesLeft(a_pFile)))
        {
            return false;
        }
        if (u32Count)
        {
            output.m_pEffects = new (std::nothrow) CKSoundOutput::SEffect[u32Count];
            if (!output.m_pEffects || !KFileReadExact(a_pFile, output.m_pEffects, u32Count * c_u32EffectSize))
            {
                return false;
            }
            // Set after the whole block has been read, so the count does not cover effects whose
            // data is missing.
            output.m_u32EffectCount = u32Count;
        }
        if (m_pStreams->Load(a_pFile, eSerializationLevel) != 1 || !KSLReadValue(a_pFile, m_u32LevelValue) ||
            !KSLReadValue(a_pFile, u32Count) || !KReferencesFit(a_pFile, u32Count))
        {
            return false;
        }
        if (u32Count)
        {
            m_ppManaged = new (std::nothrow) CKSound*[u32Count]();
            if (!m_ppManaged)
            {
                return false;
            }
            // The array is exactly as large as the count, so capacity and count start equal.
            m_u32ManagedCount = m_u32ManagedCapacity = u32Count;
            for (uint32_t i = 0; i < u32Count; ++i)
            {
                if (!KReadTypedReference(a_pFile, m_ppManaged[i], CKSound::c_uIdent))
                {
                    return false;
                }
            }
        }
        return true;
    }();
    if (!bRead)
    {
        FreeLevelData();
        return 0;
    }
    return 1;
}

int CKSoundManager::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    // With another type, or no listener to describe, nothing is written and the call still counts
    // as a success.
    if (a_eType != eSerializationLevel || !m_pListener)
    {
        return 1;
    }
    bool bWritten = KSLWriteValue(a_pFile, m_u32DictionaryCount);
    // bWritten is part of the loop condition, so the first failed write ends the loop and, through
    // the short-circuit below, everything after it.
    for (uint32_t i = 0; bWritten && i < m_u32DictionaryCount; ++i)
    {
        bWritten = KWriteReference(a_pFile, m_ppDictionaries[i]);
    }
    bWritten = bWritten && KWriteReference(a_pFile, m_pSoundObjects) && SaveListener(a_pFile) &&
               KSLWriteValue(a_pFile, m_u32LevelValue) && KSLWriteValue(a_pFile, m_u32ManagedCount);
    for (uint32_t i = 0; bWritten && i < m_u32ManagedCount; ++i)
    {
        bWritten = KWriteReference(a_pFile, m_ppManaged[i]);
    }
    return bWritten ? 1 : 0;
}

void CKSoundManager::Start()
{
    if (m_pListener)
    {
        m_pListener->m_pCamera = g_spCameraMovable;
    }
    m_bPausedBySystem = false;
}

void CKSoundManager::InternStopForStreams()
{
    if (!m_pStreams)
    {
        return;
    }
    m_pStreams->StopAllStream();
    m_pStreams->ClearWaitingStream();
    // The host may still be closing its streams: the frame flag is kept
    // moving while it is given the time (a full second when it never says so).
    for (int i = 0; i < c_iStopPasses; ++i)
    {
        PreUpdate(nullptr);
        PostUpdate(nullptr);
        s_pSleep(c_u32StopSleep);
        if (m_pStreams->CheckStreamStopped())
        {
            break;
        }
    }
}

// Voices and waiting entries are dropped before the streams, as the stream step can block for its
// full run of passes.
void CKSoundManager::Stop()
{
    if (m_pListener)
    {
        m_pListener->m_pPositionObject = nullptr;
    }
    InternStopForSounds();
    InternStopForStreams();
}

void CKSoundManager::Restart()
{
    // Everything is emptied first, so the autostart sounds played below do not add to voices left
    // from before.
    InternStopForSounds();
    InternStopForStreams();
    if (m_pListener)
    {
        m_pListener->m_pCamera = g_spCameraMovable;
    }
    m_bPausedBySystem = false;
    CKLevel* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel<CKLevel>() : nullptr;
    for (CKSector* pSector = pLevel ? pLevel->GetNextLoadedSectorReverse(nullptr) : nullptr; pSector;
         pSector = pLevel->GetNextLoadedSectorReverse(pSector))
    {
        // Binds waves again and plays the autostart sounds, as a fresh sector load would. Without
        // a current level the loop does not run.
        StartAllSoundCoded(pSector->m_ui16Number);
    }
}

CKWave* CKSoundManager::GetKWaveFromSoundID(uint32_t a_u32Id) const
{
    if (a_u32Id == CKSound::c_u32NoId)
    {
        return nullptr;
    }
    // The top byte picks the dictionary and the low 24 bits the wave in it: 0x03000012 is wave
    // 0x12 of dictionary 3. With three dictionaries or fewer the index test fails and the result
    // is null.
    uint32_t const u32Dictionary = a_u32Id >> 24;
    CKSoundDictionary* pDictionary = u32Dictionary < m_u32DictionaryCount ? m_ppDictionaries[u32Dictionary] : nullptr;
    return pDictionary ? pDictionary->GetKWave(a_u32Id & 0xFFFFFF) : nullptr;
}

void CKSoundManager::SetSoundPos(CKSound* a_pSound, CVector3 const* a_pPosition)
{
    if (a_pSound && a_pPosition)
    {
        a_pSound->SetPosition(*a_pPosition);
    }
}

void CKSoundManager::AttachSoundToObject(CKSound* a_pSound, CSGLeaf* a_pLeaf)
{
    if (a_pSound)
    {
        a_pSound->AttachToObject(a_pLeaf);
    }
}

void CKSoundManager::AttachListenerToObject(CSGLeaf* a_pLeaf)
{
    m_pListener->AttachToObjectForPosition(a_pLeaf);
    m_pListener->AttachToObjectForOrientation(a_pLeaf);
}

void CKSoundManager::SetSoundPitch(CKSound* a_pSound, float a_fPitch)
{
    if (a_pSound)
    {
        a_pSound->SetPitch(a_fPitch);
    }
}

namespace
{
// Clamps to the range 0 to 1: 1.5 gives 1, -0.2 gives 0, and 0.4 stays.
float KSLUnit(float a_f)
{
    return a_f < 0.0f ? 0.0f : a_f > 1.0f ? 1.0f : a_f;
}
}  // namespace

void CKSoundManager::SetAllVolume(float a_fOutput, float a_fStreams, float a_fSpeech, float a_fSounds)
{
    if (m_pOutput)
    {
        m_pOutput->SetOuputVolume(a_fOutput);
    }
    if (m_pStreams)
    {
        m_pStreams->SetStreamsVolume(a_fStreams);
    }
    if (m_pSpeech)
    {
        m_pSpeech->SetSpeechVolume(a_fSpeech);
    }
    m_fSoundsVolume = KSLUnit(a_fSounds);
}

void CKSoundManager::SetSoundsVolume(float a_fVolume)
{
    if (!m_bMuted)
    {
        m_fSoundsVolume = KSLUnit(a_fVolume);
    }
}

void CKSoundManager::SetSoundsVolumeToNull()
{
    // The test keeps a second mute from saving the 0 set by the first, which would lose the volume
    // to go back to.
    if (!m_bMuted)
    {
        m_fSavedVolume = m_fSoundsVolume;
        m_fSoundsVolume = 0.0f;
        m_bMuted = true;
    }
}

void CKSoundManager::RestoreSoundVolume()
{
    if (m_bMuted)
    {
        m_bMuted = false;
        m_fSoundsVolume = KSLUnit(m_fSavedVolume);
    }
}

void CKSoundManager::SetSoundVolume(CKSound* a_pSound, float a_fVolume)
{
    if (a_pSound && !m_bMuted)
    {
        a_pSound->SetVolume(a_fVolume);
    }
}

void CKSoundManager::PauseAllStream()
{
    if (m_pStreams)
    {
        m_pStreams->PauseAllStream();
    }
}
