// A text sequence (12, 61) as the sound module's speech sees it: its blocks,
// each with an optional voice, and the block it stands at. The sequence's own
// loading and stepping come with the sequence service.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CKSekens : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 61;

    // One block record: text id, duration, time remaining, voice (negative: none).
    struct SBlock
    {
        uint32_t m_u32TextId = 0;
        float m_fDuration = 0.0f;
        float m_fRemaining = 0.0f;
        int32_t m_i32Voice = -1;
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    uint32_t GetCurrentBlock() const { return m_u32CurrentBlock; }  // 0xFFFFFFFF once the sequence has ended
    uint32_t BlocksCount() const { return m_u32BlockCount; }
    uint32_t GetTextId(uint32_t a_u32Block) const  // 0xFFFFFFFF outside the blocks
    {
        return m_pBlocks && a_u32Block < m_u32BlockCount ? m_pBlocks[a_u32Block].m_u32TextId : 0xFFFFFFFFu;
    }
    float GetStartTimer() const { return m_fStartTimer; }
    float GetDuration() const  // the current block's; 0 once the sequence has ended
    {
        return m_pBlocks && m_u32CurrentBlock < m_u32BlockCount ? m_pBlocks[m_u32CurrentBlock].m_fDuration : 0.0f;
    }
    // The next block becomes current, timer and speech untouched; false once
    // the sequence has ended or at its last block.
    bool ForceNextBlock()
    {
        if (m_u32CurrentBlock >= m_u32BlockCount || m_u32CurrentBlock + 1 >= m_u32BlockCount)
        {
            return false;
        }
        ++m_u32CurrentBlock;
        return true;
    }
    int32_t GetBlockVoice(uint32_t a_u32Block) const  // -1 outside the blocks
    {
        return m_pBlocks && a_u32Block < m_u32BlockCount ? m_pBlocks[a_u32Block].m_i32Voice : -1;
    }

    uint32_t m_u32BlockCount = 0;
    SBlock* m_pBlocks = nullptr;  // not owned here
    uint32_t m_u32CurrentBlock = 0;
    float m_fStartTimer = 0.0f;  // game time at which the current block began (0 when stepped by its owner)
};
