// The music service (1, 20): the level's play lists, one sounding at a time,
// others pushed aside by priority into a waiting table, and the music
// detectors it steps. The sound module tells it when suspended streams come
// back so that its play list finds its slot again. Its code is the music
// service library's; streams go through IKMusicStreams, which forwards to
// the sound module's stream manager (tests put a recorder in its place).
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"

class CKDetectorBase;
class CKMusicPlayList;

// What the music needs of the stream manager. Slots are the manager's (255:
// none); stream ids index its stream table.
class IKMusicStreams
{
public:
    virtual ~IKMusicStreams() = default;
    virtual uint8_t LoadStream(uint32_t a_u32StreamId, bool a_bLoop, uint32_t a_u32Arg, bool a_bFlag,
                               bool a_bSpeech) = 0;
    virtual void PrepareStream(uint8_t a_u8Slot, float a_fPosition) = 0;
    virtual void StreamFadeIn(uint8_t a_u8Slot, float a_fVolume, float a_fTime) = 0;
    virtual void StreamFadeOut(uint8_t a_u8Slot, float a_fTarget, float a_fTime) = 0;
    virtual void SetStreamPitch(uint8_t a_u8Slot, float a_fPitch) = 0;
    virtual void StopStream(uint8_t a_u8Slot) = 0;
    virtual void PauseStream(uint8_t a_u8Slot) = 0;
    virtual void ResumeStream(uint8_t a_u8Slot) = 0;
    virtual float GetStreamPosition(uint8_t a_u8Slot) = 0;
    virtual float GetStreamLength(uint32_t a_u32StreamId) = 0;
    virtual uint8_t GetStreamIndex(uint32_t a_u32StreamId) = 0;
    virtual bool IsSuspended() = 0;
};

class CKSrvMusic : public IKService
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 20;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr unsigned short c_usClearWaiting = 0x0102;

    CKSrvMusic();
    ~CKSrvMusic() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKService::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // frees the lists and the waiting table
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: play lists, priority level count, music detectors; 0 when the
    // file ends first or a reference names another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override;  // enables the service
    void Start() override;
    void Restart() override;
    void Stop() override;
    void Update(IKTime* a_pTime) override;

    void StartPlayList(CKMusicPlayList* a_pList, bool a_bClearLower);
    void StopPlayList(CKMusicPlayList* a_pList);
    void StopPriority(unsigned a_uPriority, bool a_bAndLower);
    void Enable(bool a_bOn, bool a_bFade);
    void ClearAllWaiting();
    CKMusicPlayList* GetPlayList(unsigned a_uIndex) const;
    virtual void RefreshMusicIndex();

    IKMusicStreams* GetStreams() const { return m_pStreams; }
    void SetStreams(IKMusicStreams* a_pStreams);  // null: the sound module's
    void SetHandled() { m_bHandled = true; }
    bool IsHandled() const { return m_bHandled; }

    CKMusicPlayList** m_ppPlayLists = nullptr;
    uint32_t m_u32PlayListCount = 0;
    uint8_t m_u8PriorityLevels = 0;
    CKMusicPlayList** m_ppWaiting = nullptr;  // one per priority level
    CKDetectorBase** m_ppDetectors = nullptr;
    uint32_t m_u32DetectorCount = 0;
    CKMusicPlayList* m_pCurrent = nullptr;
    bool m_bEnabled = false;
    bool m_bHandled = false;

private:
    void ResumeWaitingBelow(unsigned a_uPriority);
    IKMusicStreams* m_pStreams = nullptr;
};
