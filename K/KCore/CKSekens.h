// A text sequence (12, 61): text blocks shown one after the other in one 2D
// text box, each for its duration, for its speech, or until the player skips.
// Declared beside the core so that the sound module's speech (which follows
// the current block) and the sequence service share one class; its
// operations are defined by the KServiceSekensor library, which a program
// that creates a sequence links. Main thread.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CKInputDico;
class CKUErrorReporting;
class CKSoundManager;
class CKSpeechManager;
class CKStreamSpeechParam;
class CManager2d;
class IKNode2d;
class IKTime;

// The blocks and the current one, apart from the sequence's behaviour: the
// sound module's speech follows them without knowing the polymorphic class,
// whose operations (and type information) live above it.
class CKSekensBlockList
{
public:
    static constexpr uint32_t c_u32None = 0xFFFFFFFFu;  // no block, no text, no box

    // One text block, the same 16 bytes in memory and in the level data.
    struct SBlock
    {
        uint32_t m_u32TextId = 0;   // 0xFFFFFFFF: removed
        float m_fDuration = 0.0f;   // negative: waits for its speech or the skip
        float m_fRemaining = 0.0f;  // the countdown while current; -1 otherwise or without duration
        int32_t m_i32Voice = -1;    // negative: none
    };
    static_assert(sizeof(SBlock) == 16, "the level data's block layout");

    uint32_t BlocksCount() const { return m_u32BlockCount; }
    uint32_t GetTextId(uint32_t a_u32Block) const  // 0xFFFFFFFF outside the blocks
    {
        return m_pBlocks && a_u32Block < m_u32BlockCount ? m_pBlocks[a_u32Block].m_u32TextId : c_u32None;
    }
    float GetPauseTime(uint32_t a_u32Block) const  // the duration; 0 outside the blocks
    {
        return m_pBlocks && a_u32Block < m_u32BlockCount ? m_pBlocks[a_u32Block].m_fDuration : 0.0f;
    }
    uint32_t GetCurrentBlock() const { return m_u32CurrentBlock; }  // 0xFFFFFFFF once the sequence has ended
    bool IsEnded() const { return m_u32CurrentBlock == c_u32None; }
    float GetDuration() const  // the current block's; 0 once the sequence has ended
    {
        return m_pBlocks && m_u32CurrentBlock < m_u32BlockCount ? m_pBlocks[m_u32CurrentBlock].m_fDuration : 0.0f;
    }
    int32_t GetBlockVoice(uint32_t a_u32Block) const  // -1 outside the blocks
    {
        return m_pBlocks && a_u32Block < m_u32BlockCount ? m_pBlocks[a_u32Block].m_i32Voice : -1;
    }

    uint32_t m_u32CurrentBlock = c_u32None;
    SBlock* m_pBlocks = nullptr;  // owned once loaded; a caller's own array otherwise
    uint32_t m_u32BlockCount = 0;
};

class CKSekens : public IKSerializable, public CKSekensBlockList
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 61;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 3916

    CKSekens() = default;
    CKSekens(CKSekens const&) = delete;
    CKSekens& operator=(CKSekens const&) = delete;
    ~CKSekens() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    // Managers forgotten, blocks and speech parameters freed, idle, no box.
    void Destroy() override;
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;  // 0x2701, 0x2702
    int RecursiveRegistration(ESerializationType a_eType) override;             // every type
    int Save(IKFile*, ESerializationType) override { return 1; }                // writes nothing
    // Type 0: the level data (0 when cut short, a reference of the wrong kind
    // or a count beyond the bytes left); type 2: the speech parameters.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // type 0: not manual, box hidden
    int GetInfo(IKInfo*, EGetInfoRequestType) override { return 1; }

    // Mode 1: every text id but 0xFFFFFFFF grows by *(uint32_t*)data; mode 0:
    // every text id equal to it is removed.
    virtual void RecursiveSekensReach(uint8_t a_u8Mode, void* a_pData);
    virtual bool SetTextId(uint32_t a_u32Block, uint32_t a_u32TextId);
    virtual bool RemoveText(uint32_t a_u32Block);
    virtual bool SetPauseTime(uint32_t a_u32Block, float a_fSeconds);
    virtual bool LinkSekensToTextBox(uint32_t a_u32Id);
    // Restarts at block 0: shows the box (or keeps it hidden when subtitles
    // are off for a subtitle-only sequence), starts the speech, and answers
    // whether block 0's text could be set.
    virtual bool BeginSekens();
    virtual bool EndSekens();
    virtual bool SetCurrentBlock(uint32_t a_u32Block);
    virtual bool PreviousBlock();
    virtual bool NextBlock();
    // 1 once the sequence is over (the service then ends it), else 0.
    virtual int Update(IKTime* a_pTime, CKInputDico* a_pDico);

    // Stepping by the owner (a video's subtitles): past the current block's
    // end at the time, the next block (or the end after the last).
    void ManuallyUpdateSekens(float a_fTime);
    void NextBlockManuallyUpdate();
    // The next block becomes current, timer and speech untouched; false
    // without a box, once ended or at the last block.
    bool ForceNextBlock();
    void UpdateLocalizedData(bool a_bFlag, CKUErrorReporting* a_pErrors);
    void SetManual(bool a_bManual) { m_bManual = a_bManual; }
    void SetUsedByFlash(bool a_bUsed) { m_bUsedByFlash = a_bUsed; }
    void SetSubtitleOnly(bool a_bOnly) { m_bSubtitleOnly = a_bOnly; }
    IKNode2d* GetTextBox() const;  // the box node in the 2D scene; null when none

    uint32_t GetTextBoxId() const { return m_u32TextBoxId; }
    float GetStartTimer() const { return m_fStartTimer; }
    float GetSpeechMarker(uint32_t a_u32Block) const;  // 0 without a marker for the block
    bool IsSkippable() const { return m_bSkippable; }
    bool IsManual() const { return m_bManual; }
    bool IsUsedByFlash() const { return m_bUsedByFlash; }
    bool IsSubtitleOnly() const { return m_bSubtitleOnly; }

    CManager2d* m_p2dManager = nullptr;
    CKSoundManager* m_pSoundManager = nullptr;
    CKSpeechManager* m_pSpeechManager = nullptr;
    uint32_t m_u32TextBoxId = c_u32None;
    CKStreamSpeechParam* m_pSpeechParam = nullptr;
    float m_fStartTimer = 0.0f;  // game time at which the current block began (0 when stepped by its owner)
    bool m_bSpeechActive = false;
    bool m_bSpeechPlaying = false;
    bool m_bSkippable = false;
    int32_t m_i32FrameCounter = 0;  // updates since the current block began
    int32_t m_i32SpeechPart = 0;
    uint32_t m_u32BlockCapacity = 10;
    bool m_bManual = false;
    bool m_bUsedByFlash = false;
    bool m_bSubtitleOnly = true;

private:
    bool m_bOwnsBlocks = false;  // Load's array, freed by Destroy
};
