// A play list (12, 187): streamed sequences chained with cross-fades, in
// order or shuffled, optionally looping from a chosen position, at a
// priority of the music service's waiting table. Main thread only.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class IKMusicStreams;

struct CKMusicSequence
{
    void Initialize() { *this = CKMusicSequence(); }
    int Save(IKFile* a_pFile, ESerializationType a_eType) const;
    int Load(IKFile* a_pFile, ESerializationType a_eType);  // 0 when the file ends first

    uint32_t m_u32StreamId = 0xFF;
    uint32_t m_u32Slot = 0xFF;  // where the stream manager loaded it
    float m_fFadeIn = 0.0f;
    float m_fFadeOut = 0.0f;
    float m_fVolume = 1.0f;
    float m_fPitch = 1.0f;
    uint32_t m_u32Unused = 1;
};

class CKMusicPlayList : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 187;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint8_t c_u8None = 0xFF;
    static constexpr unsigned short c_usStart = 0x0100;
    static constexpr unsigned short c_usStop = 0x0101;
    enum EFlags : uint8_t
    {
        eFlagLoop = 0x1,
        eFlagShuffle = 0x2,
    };

    CKMusicPlayList() = default;
    ~CKMusicPlayList() override { Destroy(); }

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // frees the sequences and the order
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: the sequences and the list's fields, then the play order. 0
    // when the file ends first or the priority is outside the music
    // service's waiting table.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void Play();
    void PlaySequence(uint8_t a_u8Position);
    void Stop(bool a_bFade, bool a_bPriorityChange);
    void Pause();
    void Resume();
    void Update(IKTime* a_pTime);
    void CreatePlayList();
    void SetMusicSequenceRandom(bool a_bShuffle);
    void StartMusicPlayList();
    void StopMusicPlayList();
    void RefreshSequenceIndex();

    bool IsLooping() const { return (m_u8Flags & eFlagLoop) != 0; }
    uint8_t GetPriority() const { return m_u8Priority; }
    uint8_t GetCurrentSequence() const { return m_u8CurrentSequence; }
    uint8_t GetPosition() const { return m_u8Position; }
    uint8_t GetSequenceAt(uint8_t a_u8Position) const { return m_pOrder[a_u8Position]; }

    CKMusicSequence* m_pSequences = nullptr;
    uint8_t m_u8Count = 0;
    float m_fStopFade = 0.0f;
    float m_fPriorityFade = 0.0f;
    uint8_t m_u8Priority = 0;
    uint8_t m_u8LoopStart = 0;
    uint8_t m_u8Flags = 0;
    uint8_t* m_pOrder = nullptr;  // the sequence at each position
    uint8_t m_u8Position = 0;
    uint8_t m_u8CurrentSequence = c_u8None;

private:
    static IKMusicStreams* Streams();
};
