// Sounds: their settings, their level and saved-state records, and the host's
// instances they keep. Playing and stopping go through the sound module.
#include "K/KModules/KSL/CKSound.h"

#include <cmath>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KSL/CKSoundManager.h"
#include "K/KModules/KSL/CKWave.h"

// Keeps a sound's settings and turns play and stop requests into calls on the sound module, which
// is looked up anew for each request. Two kinds of outside state hang on a sound: the module's
// voices and waiting entries, and the host's instances, and both are released before it dies. Load
// fills the fields from a record, then PostLoad finds the wave by the sound id, so a loaded sound
// has no wave between the two. The flags decide how the position is understood: a pan direction, a
// leaf's place or a fixed point.
K_REGISTER_CLASS(CKSound, CKSound::c_uClassType, CKSound::c_uClassID, 1);

namespace
{
// Through the remembered cast of the module's class: a level's sounds play,
// pitch and stop many times a frame, and a dynamic_cast walks the class graph
// comparing names each time.
CKSoundManager* KSLSoundModule()
{
    // Null without yellow pages, so callers have to test the result.
    return g_pYellowPages ? KCastOfClass<CKSoundManager>(g_pYellowPages->GetSoundModule<IKModule>()) : nullptr;
}

constexpr float c_fSoundPi = 3.14159265358979f;
constexpr float c_fMinRate = 100.0f;
constexpr float c_fMaxRate = 100000.0f;
}  // namespace

// Pan -1 gives angle 0 and direction (1, 0, 0); pan 0 gives pi/2 and about (0, 0, 1); pan 1 gives
// pi and about (-1, 0, 0). The result always has unit length and lies in the plane y = 0.
CVector3 KSLPanDirection(float a_fPan)
{
    float fAngle = a_fPan < -1.0f ? 0.0f : a_fPan > 1.0f ? c_fSoundPi : (a_fPan + 1.0f) * c_fSoundPi / 2.0f;
    return CVector3(std::cos(fAngle), 0.0f, std::sin(fAngle));
}

CKSound::CKSound()
{
    Initialize();
}

CKSound::~CKSound()
{
    LetGoOfModule();
    ClearSoundInstance();
}

// Only overwrites fields: the voice list is dropped without telling the module, so a sound that
// has voices or waits must go through LetGoOfModule first.
void CKSound::Initialize()
{
    m_u32Id = c_u32NoId;
    m_fVolume = 1.0f;
    m_fPitch = 1.0f;
    m_fPan = 0.0f;
    m_pAttachedLeaf = nullptr;
    m_vPosition = CVector3();
    m_vPlayPosition = CVector3();
    m_fDistanceMin = 15.0f;
    m_fDistanceMax = 40.0f;
    m_fPauseTime = 0.0f;
    m_Box.m_vMax = CVector3(15.0f, 15.0f, 15.0f);
    m_Box.m_vMin = CVector3(-15.0f, -15.0f, -15.0f);
    m_u32Flags = 0;
    m_u8RunFlags = 0;
    m_pVoices = nullptr;
    m_pWave = nullptr;
    m_u32Sector = 0;
}

void CKSound::LetGoOfModule()
{
    // The module is called only if it can still hold this sound: a bound voice or a waiting entry.
    // A sound that never played costs no call.
    if (CKSoundManager* pModule = KSLSoundModule(); pModule && (m_pVoices || (m_u8RunFlags & eRunWaiting)))
    {
        pModule->ForgetSound(this);
    }
}

void CKSound::Destroy()
{
    // The host is told first, while the voices are still bound. The instance array is not emptied
    // here; the destructor does that.
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnSoundDestroy(*this);
    }
    LetGoOfModule();
}

unsigned CKSound::MessageProc(unsigned short a_u16Message, void*)
{
    if (a_u16Message == c_u16MessagePlay)
    {
        Play(0.0f);
        return 0;
    }
    if (a_u16Message == c_u16MessageStop)
    {
        Stop();
        return 0;
    }
    // 1 tells the caller that the message was not one of the two handled here.
    return 1;
}

bool CKSound::HasPlayingInstance() const
{
    return HasPlayingInstance(IKMirrorEntityHost::Get());
}

bool CKSound::HasPlayingInstance(IKMirrorEntityHost* a_pHost) const
{
    // The host test is part of the loop condition, so a null host gives false without touching the
    // array.
    for (uint32_t i = 0; a_pHost && i < m_aInstances.m_uLength; ++i)
    {
        if (a_pHost->IsSoundInstancePlaying(m_aInstances[i]))
        {
            return true;
        }
    }
    return false;
}

bool CKSound::IsActive() const
{
    // Waiting counts as active although nothing is heard yet; testing it first spares the walk
    // over the instances.
    return (m_u8RunFlags & eRunWaiting) || HasPlayingInstance();
}

int CKSound::Play(float a_fOffset)
{
    // A sound without an id has nothing to play, and this counts as success: 1, with the module
    // left out of it. A missing module answers 0.
    if (m_u32Id == c_u32NoId)
    {
        return 1;
    }
    CKSoundManager* pModule = KSLSoundModule();
    if (!pModule)
    {
        return 0;
    }
    // Without the overlap flag a new Play replaces the old one: a running or waiting sound is
    // stopped before it is queued again.
    if (!(m_u32Flags & eFlagOverlap) && IsActive())
    {
        pModule->StopSound(this);
    }
    return pModule->KSLPlayKSound(this, a_fOffset);
}

int CKSound::Stop()
{
    if (m_u32Id == c_u32NoId)
    {
        return 1;
    }
    CKSoundManager* pModule = KSLSoundModule();
    return pModule ? pModule->StopSound(this) : 0;
}

void CKSound::SetVolume(float a_fVolume)
{
    m_fVolume = a_fVolume < 0.0f ? 0.0f : a_fVolume > 1.0f ? 1.0f : a_fVolume;
}

void CKSound::SetPitch(float a_fPitch)
{
    // A wave of rate 0 (a broken record) has no rate to bound: as without a wave.
    float fRate = m_pWave ? float(m_pWave->m_u16Rate) : 0.0f;
    if (fRate <= 0.0f)
    {
        m_fPitch = a_fPitch;
    }
    else if (fRate * a_fPitch < c_fMinRate)
    {
        m_fPitch = c_fMinRate / fRate;
    }
    else if (fRate * a_fPitch > c_fMaxRate)
    {
        m_fPitch = c_fMaxRate / fRate;
    }
    else
    {
        m_fPitch = a_fPitch;
    }
}

void CKSound::SetPan(float a_fPan)
{
    m_fPan = a_fPan < -1.0f ? -1.0f : a_fPan > 1.0f ? 1.0f : a_fPan;
    // The raw pan may be passed on, because KSLPanDirection limits the angle itself: pan 3 stores
    // 1 and gives the direction of 1.
    m_vPosition = KSLPanDirection(a_fPan);
}

void CKSound::Refresh2DSoundPosition()
{
    m_vPosition = KSLPanDirection(m_fPan);
}

// Both ways recentre the pan and overwrite the position, so when 2D is switched off the real
// position has to be set afterwards.
void CKSound::Set2D(bool a_bOn)
{
    m_u32Flags = a_bOn ? m_u32Flags | eFlag2D : m_u32Flags & ~uint32_t(eFlag2D);
    m_fPan = 0.0f;
    m_vPosition = KSLPanDirection(0.0f);
}

void CKSound::SetLoop(bool a_bOn)
{
    m_u32Flags = a_bOn ? m_u32Flags | eFlagLoop : m_u32Flags & ~uint32_t(eFlagLoop);
}

// Limited by the current maximum: with 15 and 40 held, asking for 50 stores 40. To raise both, set
// the maximum first or use SetDistances.
void CKSound::SetDistanceMin(float a_fDistance)
{
    m_fDistanceMin = a_fDistance < m_fDistanceMax ? a_fDistance : m_fDistanceMax;
}

void CKSound::SetDistanceMax(float a_fDistance)
{
    m_fDistanceMax = a_fDistance > m_fDistanceMin ? a_fDistance : m_fDistanceMin;
}

// The minimum wins when the two are crossed: (10, 5) stores 10 and 10.
void CKSound::SetDistances(float a_fMin, float a_fMax)
{
    m_fDistanceMin = a_fMin;
    m_fDistanceMax = a_fMin <= a_fMax ? a_fMax : a_fMin;
}

void CKSound::SetPauseTime(float a_fSeconds)
{
    if (!IsActive())
    {
        m_fPauseTime = a_fSeconds;
        return;
    }
    // The restart begins at offset 0, so the place reached in the wave is lost.
    Stop();
    m_fPauseTime = a_fSeconds;
    Play(0.0f);
}

void CKSound::SetPosition(CVector3 const& a_vPosition)
{
    if (m_u32Flags & eFlag2D)
    {
        return;
    }
    m_vPosition = a_vPosition;
    // The flag has to go, or GetPosition would go on answering the leaf's place. The leaf pointer
    // itself stays.
    m_u32Flags &= ~uint32_t(eFlagAttached);
}

int CKSound::AttachToObject(CSGLeaf* a_pLeaf)
{
    m_u32Flags |= eFlagAttached;
    m_pAttachedLeaf = a_pLeaf;
    return 1;
}

CVector3 CKSound::GetPosition() const
{
    // Attached to no leaf (a level may say so): the stored position.
    if ((m_u32Flags & eFlagAttached) && m_pAttachedLeaf)
    {
        return CVector3(m_pAttachedLeaf->WorldMatrix().pos);
    }
    return m_vPosition;
}

qC3dSoundInstance* CKSound::AddSoundInstance()
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    qC3dSoundInstance* pInstance = pHost ? pHost->CreateSoundInstance() : nullptr;
    if (pInstance)
    {
        // Only a real instance is appended, so the array holds no null from here.
        m_aInstances.InsertParamN(m_aInstances.m_uLength, pInstance, 1u);
    }
    return pInstance;
}

void CKSound::RemoveSoundInstance(uint32_t a_u32Index)
{
    if (a_u32Index >= m_aInstances.m_uLength)
    {
        return;
    }
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        // The host destroys the instance before its entry goes, as the entry is what names it.
        // Without a host only the entry is removed.
        pHost->DestroySoundInstance(m_aInstances[a_u32Index]);
    }
    m_aInstances.Remove(a_u32Index);
}

void CKSound::ClearSoundInstance()
{
    // Removes from the end, so no remaining entry has to move and the index stays valid.
    while (m_aInstances.m_uLength)
    {
        RemoveSoundInstance(m_aInstances.m_uLength - 1);
    }
    m_aInstances.Clear();
}

int CKSound::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    // A level save takes every sound. A player save takes only a looping autostart sound that is
    // active at that moment.
    bool bRegister = a_eType == eSerializationLevel ||
                     (a_eType == eSerializationActivePlayer && (m_u32Flags & eFlagLoop) &&
                      (m_u32Flags & eFlagAutostart) && IsActive());
    if (bRegister && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CKSound::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationActivePlayer)
    {
        return 1;
    }
    uint8_t u8Active = IsActive() ? 1 : 0;
    return a_pFile->Write(&u8Active, 1) == 1 ? 1 : 0;
}

// A level record is a 20-byte head, then a leaf reference or a 12-byte position as the head's
// attached flag says, then a 40-byte tail. Everything is read into locals first, so a short file
// answers 0 and leaves the sound as it was.
int CKSound::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationActivePlayer)
    {
        uint8_t u8Active = 0;
        if (!KFileReadExact(a_pFile, &u8Active, 1))
        {
            return 0;
        }
        // Only the resume flag changes here; nothing is played during loading.
        m_u32Flags = u8Active ? m_u32Flags | eFlagResume : m_u32Flags & ~uint32_t(eFlagResume);
        return 1;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    struct SHead
    {
        uint32_t m_u32Id;
        float m_fVolume, m_fPitch, m_fPan;
        uint32_t m_u32Flags;
    } head;
    struct STail
    {
        float m_fMin, m_fMax, m_fPause;
        float m_afBox[6];
        uint32_t m_u32Sector;
    } tail;
    static_assert(sizeof(SHead) == 20 && sizeof(STail) == 40, "the record's fields, packed");
    if (!KFileReadExact(a_pFile, &head, sizeof head))
    {
        return 0;
    }
    CSGLeaf* pLeaf = nullptr;
    CVector3 vPosition;
    if (head.m_u32Flags & eFlagAttached)
    {
        if (!KReadTypedReference(a_pFile, pLeaf, CSGLeaf::c_uIdent))
        {
            return 0;
        }
    }
    else if (!KFileReadExact(a_pFile, &vPosition, 12))
    {
        return 0;
    }
    if (!KFileReadExact(a_pFile, &tail, sizeof tail))
    {
        return 0;
    }
    m_u32Id = head.m_u32Id;
    m_fVolume = head.m_fVolume;
    m_fPitch = head.m_fPitch;
    m_fPan = head.m_fPan;
    m_u32Flags = head.m_u32Flags;
    m_pAttachedLeaf = pLeaf;
    m_vPosition = vPosition;
    m_fDistanceMin = tail.m_fMin;
    m_fDistanceMax = tail.m_fMax;
    m_fPauseTime = tail.m_fPause;
    m_Box.m_vMax = CVector3(tail.m_afBox[0], tail.m_afBox[1], tail.m_afBox[2]);
    m_Box.m_vMin = CVector3(tail.m_afBox[3], tail.m_afBox[4], tail.m_afBox[5]);
    m_u32Sector = tail.m_u32Sector;
    m_u8RunFlags = 0;
    m_vPlayPosition = CVector3();
    // Takes the voice list apart link by link, so that no voice still chains to another through
    // this sound.
    while (m_pVoices)
    {
        CKVoice* pNext = m_pVoices->m_pNext;
        m_pVoices->m_pNext = nullptr;
        m_pVoices = pNext;
    }
    m_pWave = nullptr;
    return 1;
}

int CKSound::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        CKSoundManager* pModule = KSLSoundModule();
        m_pWave = pModule ? pModule->GetKWaveFromSoundID(m_u32Id) : nullptr;
    }
    // For a 2D sound the position read from the record is replaced by the direction of its pan.
    if (m_u32Flags & eFlag2D)
    {
        Refresh2DSoundPosition();
    }
    return 1;
}
