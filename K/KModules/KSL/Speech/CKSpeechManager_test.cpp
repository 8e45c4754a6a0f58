/*
 * Drives a speech manager through a three-block text sequence and checks which voice commands
 * reach the host's log. The blocks carry voice 4, no voice (-1) and voice 6, so a log line tells
 * which block was left or entered. The tests set the sequence's current block by hand and then
 * update the manager, which sees the change through the sequence pointer given to StartSpeech. The
 * log is cleared between checks, so an expectation covers just the commands issued since.
 */
#include "K/KModules/KSL/Speech/CKSpeechManager.h"

#include <gtest/gtest.h>

#include "K/KCore/CKSekens.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KModules/KSL/Speech/CKStreamSpeechParam.h"

namespace
{
using Strings = std::vector<std::string>;

class CSpeechTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_S.m_iInitialized, 1);
        m_p = m_S.m_Sound.GetSpeechManager();
        m_Sekens.m_pBlocks = m_aBlocks;
        m_Sekens.m_u32BlockCount = 3;
        m_Sekens.m_u32CurrentBlock = 0;  // as begun
    }
    // Moves the sequence first, then steps the clock and hands that same clock to Update, so a
    // state set on the clock beforehand (running or paused) decides whether the move is noticed.
    void At(uint32_t a_u32Block)
    {
        m_Sekens.m_u32CurrentBlock = a_u32Block;
        m_S.m_Clock.Step(0.1f);
        m_p->Update(&m_S.m_Clock);
    }

    ksl::CSoundWorld m_S;
    CKSpeechManager* m_p = nullptr;
    CKSekens::SBlock m_aBlocks[3] = {{10, 1, 1, 4}, {11, 1, 1, -1}, {12, 1, 1, 6}};
    CKSekens m_Sekens;
};

TEST_F(CSpeechTest, TheSpeechFollowsTheBlocksUntilTheSequenceEnds)
{
    EXPECT_EQ(m_p->m_pStreams, m_S.m_Sound.GetStreamManager());
    m_p->StartSpeech(2, &m_Sekens);
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"voice start 4"}));
    struct Step
    {
        uint32_t m_u32Block;
        Strings m_Log;
    };
    // Staying in block 1 logs nothing, as only a change of block acts. 0xFFFFFFFF marks the ended
    // sequence: voice 6 stops and the speech lets go, so the return to block 0 in the last step
    // starts no voice.
    Step const steps[] = {{0, {}},
                          {1, {"voice stop 4"}},
                          {1, {}},
                          {2, {"voice start 6"}},
                          {0xFFFFFFFF, {"voice stop 6"}},
                          {0, {}}};
    for (Step const& step : steps)
    {
        m_S.m_Host.m_Log.clear();
        At(step.m_u32Block);
        EXPECT_EQ(m_S.m_Host.m_Log, step.m_Log) << step.m_u32Block;
    }
    EXPECT_EQ(m_p->m_u8Speech, CKSpeechManager::c_u8NoSpeech);
    EXPECT_EQ(m_p->m_u8Flags, 0);
}

TEST_F(CSpeechTest, AVoicelessOrOutsideBlockSpeaksWithoutAVoice)
{
    // Block 1 has voice -1 and block 7 lies past the three blocks; starting at either still counts
    // as speaking.
    for (uint32_t u32Block : {1u, 7u})
    {
        m_Sekens.m_u32CurrentBlock = u32Block;
        m_S.m_Host.m_Log.clear();
        m_p->StartSpeech(1, &m_Sekens);
        EXPECT_TRUE(m_S.m_Host.m_Log.empty()) << u32Block;
        EXPECT_EQ(m_p->m_u8Flags, CKSpeechManager::eFlagSpeaking);
        EXPECT_EQ(m_p->m_i32Voice, -1);
        At(2);
        EXPECT_EQ(m_S.m_Host.m_Log, Strings({"voice start 6"})) << u32Block;
        // Ends voice 6, so the next pass begins from idle.
        m_p->StopCurrentSpeech();
    }
}

TEST_F(CSpeechTest, APausedClockDefersTheChange)
{
    m_p->StartSpeech(1, &m_Sekens);
    m_S.m_Clock.m_i32State = IKTime::ePaused;
    m_S.m_Host.m_Log.clear();
    At(2);
    EXPECT_TRUE(m_S.m_Host.m_Log.empty());
    m_S.m_Clock.m_i32State = IKTime::eRunning;
    At(2);
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"voice stop 4", "voice start 6"}));
    m_S.m_Host.m_Log.clear();
    m_p->PauseCurrentSpeech();
    EXPECT_EQ(m_p->m_u8Flags, CKSpeechManager::eFlagPaused);
    m_p->ResumeCurrentSpeech();
    EXPECT_EQ(m_p->m_u8Flags, CKSpeechManager::eFlagSpeaking);
    m_p->StopCurrentSpeech();
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"voice pause 6", "voice resume 6", "voice stop 6"}));
    EXPECT_EQ(m_p->m_i32Voice, 6) << "the voice number stays";
}

TEST_F(CSpeechTest, WithoutAStreamSlotTheQuestionsAnswerTheirNoStreamValues)
{
    m_p->SetSpeechVolume(1.5f);
    EXPECT_EQ(m_p->GetSpeechVolume(), 1.0f);
    m_p->SetSpeechVolume(-1.0f);
    EXPECT_EQ(m_p->GetSpeechVolume(), 0.0f);
    EXPECT_EQ(m_p->GetCurrentSpeechPlayingTime(), -1.0f);
    EXPECT_EQ(m_p->GetStreamStatus(), 255);
    bool bOut = true;
    EXPECT_EQ(m_p->IsStreamStarved(&bOut), 0);
    EXPECT_EQ(m_p->IsStreamStopped(&bOut), 0);
    EXPECT_TRUE(bOut) << "nothing written";
    EXPECT_TRUE(m_p->CheckSynchro());
    EXPECT_TRUE(m_p->CheckSpeechesSynchro());
    m_p->StartSpeech(1, &m_Sekens);
    EXPECT_EQ(m_p->GetCurrentSpeechPlayingTime(), 0.0f) << "slot 255: no stream position";
    // Voice 4 is the one block 0 started; the host reporting it as playing is enough, with no
    // stream slot involved.
    m_S.m_Host.m_uPlayingVoice = 4;
    EXPECT_TRUE(m_p->IsStreamPlaying());
    m_S.m_Sound.GetStreamManager()->LoadStream(0, true, 0, false, true);
    EXPECT_FALSE(m_p->CheckSpeechesSynchro());
    CKStreamSpeechParam* pParam = m_p->CreateSpeechParam();
    ASSERT_NE(pParam, nullptr);
    EXPECT_EQ(pParam->m_u8Count, 0);
    delete pParam;
}
}  // namespace
