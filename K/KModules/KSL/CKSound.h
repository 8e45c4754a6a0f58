// A sound of the game engine (12, 171): one sound effect of a level, at a
// fixed place, following a scene-graph leaf or without place (2D). It plays
// nothing itself: Play and Stop go to the sound module, which keeps the voices
// and tells the host; the host's instances of the sound are kept here. The
// sound id's top byte names a wave dictionary (a sector of the level, 0 the
// common part), its low 24 bits a wave of it.
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "K/KBasic/CBBox.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

class CKWave;
class CSGLeaf;
class IKMirrorEntityHost;
class qC3dSoundInstance;
struct CKVoice;

class CKSound : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 171;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 10956
    static constexpr uint32_t c_u32NoId = 0xFDFFFFFF;
    static constexpr unsigned short c_u16MessagePlay = 256;
    static constexpr unsigned short c_u16MessageStop = 257;

    enum EFlags : uint32_t
    {
        eFlagBox = 0x1,        // a 3D sound heard only while the listener is inside its box
        eFlagLoop = 0x2,
        eFlag2D = 0x4,         // no place: the pan gives the direction
        eFlagAutostart = 0x8,  // played when its sector starts
        eFlagAttached = 0x10,  // placed at its leaf
        eFlagOverlap = 0x40,   // a new Play leaves the running one
        eFlagResume = 0x80,    // was active when saved: played when its sector starts
    };
    enum ERunFlags : uint8_t
    {
        eRunPlaying = 0x1,  // holds a voice
        eRunWaiting = 0x2,  // on the module's waiting list
    };

    CKSound();
    ~CKSound() override;  // the host's instances destroyed; voices and waiting entries let go
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // the host stops its instances; voices and waiting entries let go
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;  // 256 play, 257 stop: 0
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // type 4: one byte, active
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;

    void Initialize();  // every field to its default; the host's instances untouched
    int Play(float a_fOffset);
    int Stop();
    bool IsActive() const;              // an instance plays, or the sound waits
    bool HasPlayingInstance() const;
    bool HasPlayingInstance(IKMirrorEntityHost* a_pHost) const;  // the host already at hand (null: none)

    void SetVolume(float a_fVolume);  // clamped to 0..1
    void SetPitch(float a_fPitch);    // the played rate kept within 100 Hz..100 kHz
    void SetPan(float a_fPan);
    void Refresh2DSoundPosition();
    void Set2D(bool a_bOn);
    void SetLoop(bool a_bOn);
    void SetDistanceMin(float a_fDistance);
    void SetDistanceMax(float a_fDistance);
    void SetDistances(float a_fMin, float a_fMax);
    void SetPauseTime(float a_fSeconds);  // an active sound restarts with it
    void SetPosition(CVector3 const& a_vPosition);  // ignored when 2D; detaches
    int AttachToObject(CSGLeaf* a_pLeaf);
    CVector3 GetPosition() const;  // the leaf's world position when attached to one
    CSGLeaf* GetLeafObjectAttached() const { return m_pAttachedLeaf; }

    // The host's instances: made and destroyed through the host.
    qC3dSoundInstance* AddSoundInstance();  // null, nothing added, without a host instance
    void RemoveSoundInstance(uint32_t a_u32Index);  // order kept; nothing beyond the count
    void ClearSoundInstance();
    uint32_t GetSoundInstanceCount() const { return m_aInstances.m_uLength; }
    qC3dSoundInstance* GetSoundInstance(uint32_t a_u32Index) const
    {
        return a_u32Index < m_aInstances.m_uLength ? m_aInstances[a_u32Index] : nullptr;
    }

    uint32_t GetFlags() const { return m_u32Flags; }
    void SetFlags(uint32_t a_u32Flags) { m_u32Flags = a_u32Flags; }
    uint8_t GetRunFlags() const { return m_u8RunFlags; }
    CKWave* GetWave() const { return m_pWave; }
    uint32_t GetSoundId() const { return m_u32Id; }
    float GetVolume() const { return m_fVolume; }
    float GetPitch() const { return m_fPitch; }
    float GetPan() const { return m_fPan; }
    float GetDistanceMin() const { return m_fDistanceMin; }
    float GetDistanceMax() const { return m_fDistanceMax; }
    float GetPauseTime() const { return m_fPauseTime; }

    uint32_t m_u32Id = c_u32NoId;
    float m_fVolume = 1.0f;
    float m_fPitch = 1.0f;
    float m_fPan = 0.0f;
    CSGLeaf* m_pAttachedLeaf = nullptr;
    CVector3 m_vPosition;
    CVector3 m_vPlayPosition;  // where it was when its voice was bound
    float m_fDistanceMin = 15.0f;
    float m_fDistanceMax = 40.0f;
    float m_fPauseTime = 0.0f;  // between the repeats of a loop
    CBBox m_Box;                // maximum corner, then minimum
    uint32_t m_u32Flags = 0;
    uint8_t m_u8RunFlags = 0;
    CKVoice* m_pVoices = nullptr;  // the module's voices bound to it, through their next links
    CKWave* m_pWave = nullptr;
    uint32_t m_u32Sector = 0;
    qCTVector<qC3dSoundInstance*, qCBasicAllocator, 0> m_aInstances;

private:
    void LetGoOfModule();  // the module forgets the sound's voices and waiting entries
};

// The direction of a pan in single precision: a = (p + 1) pi / 2 within -1..1,
// 0 below, pi above; (cos a, 0, sin a).
CVector3 KSLPanDirection(float a_fPan);
