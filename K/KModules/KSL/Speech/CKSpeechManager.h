// The speech (12, 98): follows the text sequence being spoken block by block,
// stopping the voice of the block it leaves and starting that of the block it
// reaches; the host plays the voices. Speech streams are never given a slot
// here, so the stream questions answer their no-stream values.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CKSekensBlockList;
class CKSoundManager;
class CKSoundStreamManager;
class CKStreamSpeechParam;

class CKSpeechManager : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 98;
    static constexpr uint8_t c_u8NoSpeech = 255;
    enum EFlags : uint8_t
    {
        eFlagSpeaking = 0x1,
        eFlagPaused = 0x2,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0: Initialize; nothing read
    virtual int Initialize();  // the registered sound module and its streams; idle

    void StartSpeech(uint8_t a_u8Speech, CKSekensBlockList const* a_pSekens);
    void PauseCurrentSpeech();
    void ResumeCurrentSpeech();
    void StopCurrentSpeech();  // the voice stopped; follows no sequence any more
    void Update(IKTime* a_pTime);
    void SetSpeechVolume(float a_fVolume);  // clamped to 0..1
    float GetSpeechVolume() const { return m_fVolume; }
    bool IsStreamPlaying() const;
    CKStreamSpeechParam* CreateSpeechParam() const;  // the caller's
    void SetPositionInSpeech(float a_fSeconds);
    void SetPositionInSpeech(uint32_t a_u32Samples);
    float GetCurrentSpeechPlayingTime() const;  // -1 while idle
    float GetStreamSpeechPosition() const;
    int GetStreamIndexSpeechPosition(uint32_t* a_pOut) const;
    int GetStreamStatus() const;
    int IsStreamStarved(bool* a_pOut) const;
    int IsStreamStopped(bool* a_pOut) const;
    bool CheckSynchro() const;
    bool CheckSpeechesSynchro() const;

    CKSoundManager* m_pSoundModule = nullptr;
    CKSoundStreamManager* m_pStreams = nullptr;
    CKSekensBlockList const* m_pSekens = nullptr;
    float m_fVolume = 1.0f;
    uint32_t m_u32StreamSlot = 255;
    uint8_t m_u8Speech = c_u8NoSpeech;
    uint8_t m_u8Flags = 0;
    uint32_t m_u32Block = 0;
    int32_t m_i32Voice = -1;
};
