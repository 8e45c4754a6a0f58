// The sequence service and its sequences over the real 2D manager, the sound
// module's speech and the recording host: registration, level data and its
// refusal, the blocks' advance by skip, speech marker, duration and speech,
// the end, the subtitles switch, pause and resume, manual stepping, text id
// shifts, messages and the input configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KIL/KTestInput.h"
#include "K/KServices/KServiceSekensor/KTestSekens.h"

namespace
{
using Strings = std::vector<std::string>;
using ksek::CSekensWorld;
using ksek::SSekensBlock;

// Drives the sequence service and its sequences through a small test world and compares what can
// be observed: block indices, the box's state as text such as "shown 1", and the calls logged by
// the host. Make loads a sequence from built bytes and enters it in the world's service; Frame or
// FramesToNextBlock then moves time on, with or without a skip. Many tests run a table of cases
// over the same world, so each case ends its sequence and empties the service before the local
// sequence goes out of scope. The service holds plain pointers, which makes that order necessary.
// The last test needs no sequences and uses an input world instead.
constexpr uint32_t c_u32SekNone = 0xFFFFFFFFu;

class CSekensTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can use the world
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(m_W.Ready()); }
    Strings Log() const { return m_W.m_Host.m_Log; }
    // The host's calls of the skip button only.
    Strings SkipLog() const
    {
        Strings out;
        for (std::string const& s : m_W.m_Host.m_Log)
        {
            // Matches both OnShowSkipButton and OnHideSkipButton, and keeps their order.
            if (s.find("SkipButton") != std::string::npos)
            {
                out.push_back(s);
            }
        }
        return out;
    }

    // GoogleTest builds a new fixture for each test, so log, clock and boxes start afresh there,
    // but not between the cases of one test.
    CSekensWorld m_W;
};

// ---- Registration ------------------------------------------------------------------------

TEST_F(CSekensTest, BothClassesRegisterWithTheirNamesAndKinds)
{
    struct SRow
    {
        unsigned m_uIdent;
        char const* m_szName;
        std::vector<unsigned> m_Kinds;
        std::vector<unsigned> m_NotKinds;
    };
    // The identifiers combine type and ID: 641 is 1 + 64 x 10 and 3916 is 12 + 64 x 61. The kinds
    // listed as refused make sure that neither class passes for the other.
    SRow const aRows[] = {
        {641, "CKSrvSekensor", {641, 1, 1022, 12}, {3916, 257}},
        {3916, "CKSekens", {3916, 12}, {641, 1, 1022}},
    };
    for (SRow const& row : aRows)
    {
        // Creation goes through the factory by number alone, so it works only if the class's
        // registration was linked in and ran.
        IKBaseClass* p = InternKCreateClassIdent(row.m_uIdent);
        ASSERT_NE(p, nullptr) << row.m_szName;
        // Putting type and ID together again must give the number that the factory was asked for.
        EXPECT_EQ(KMakeIdent(p->GetClassType(), p->GetClassID()), row.m_uIdent);
        for (unsigned uKind : row.m_Kinds)
        {
            EXPECT_TRUE(p->IsKindOfClass(uKind)) << row.m_szName << " " << uKind;
        }
        for (unsigned uKind : row.m_NotKinds)
        {
            EXPECT_FALSE(p->IsKindOfClass(uKind)) << row.m_szName << " " << uKind;
        }
        KDeleteClass(p);
    }
    // The world's service registered itself and turned the subtitles on.
    EXPECT_EQ(m_W.m_2d.m_W.m_World.m_pPages->GetServiceSekensor(), &m_W.m_Service);
    EXPECT_TRUE(m_W.m_Service.AreSubTitlesActive());
    // Built without InitializeService, which is what turns the subtitles on. When it is destroyed,
    // the world's service stays registered, because the destructor clears the entry only if it
    // names the object itself.
    CKSrvSekensor fresh;
    EXPECT_FALSE(fresh.AreSubTitlesActive());
    EXPECT_EQ(fresh.GetCurrentSekens(), -1);
    EXPECT_EQ(fresh.GetInputDico(), nullptr);
    // A sequence that has loaded nothing already counts as ended, so code that asks before a load
    // sees nothing running.
    CKSekens sekens;
    EXPECT_TRUE(sekens.IsEnded());
    EXPECT_TRUE(sekens.IsSubtitleOnly());
    EXPECT_FALSE(sekens.IsUsedByFlash());
    EXPECT_EQ(sekens.GetTextBoxId(), c_u32SekNone);
}

// ---- Level data ----------------------------------------------------------------------------

TEST_F(CSekensTest, ASequenceLoadsItsBlocksBoxAndSkipAndHidesItsBox)
{
    CKSekens sekens;
    // Enabled beforehand, so that the hidden box checked further down must be the work of the
    // load.
    m_W.m_aBoxes[1].Enable();
    // The second block names no voice, which has to read back as -1, and its negative duration
    // must come through unchanged.
    ASSERT_TRUE(m_W.Make(sekens, {{3, 2.0f, 7}, {4, -1.0f}}, 1, true, {0.5f, 0.0f}, 2));
    EXPECT_EQ(sekens.m_p2dManager, m_W.m_2d.m_pManager);
    EXPECT_EQ(sekens.m_pSoundManager, &m_W.m_Sound);
    EXPECT_EQ(sekens.m_pSpeechManager, m_W.m_Sound.GetSpeechManager());
    ASSERT_EQ(sekens.BlocksCount(), 2u);
    EXPECT_EQ(sekens.GetTextId(0), 3u);
    EXPECT_EQ(sekens.GetTextId(1), 4u);
    // Index 2 is the first one past the two blocks; each getter has its own answer there:
    // 0xFFFFFFFF for the text, 0 for the pause time.
    EXPECT_EQ(sekens.GetTextId(2), c_u32SekNone);
    EXPECT_EQ(sekens.GetPauseTime(0), 2.0f);
    EXPECT_EQ(sekens.GetPauseTime(1), -1.0f);
    EXPECT_EQ(sekens.GetPauseTime(2), 0.0f);
    EXPECT_EQ(sekens.GetBlockVoice(0), 7);
    EXPECT_EQ(sekens.GetBlockVoice(1), -1);
    EXPECT_EQ(sekens.GetTextBoxId(), 1u);
    EXPECT_TRUE(sekens.IsSkippable());
    EXPECT_FALSE(sekens.IsManual());
    EXPECT_EQ(sekens.GetSpeechMarker(0), 0.5f);
    EXPECT_EQ(sekens.GetSpeechMarker(1), 0.0f);
    EXPECT_EQ(m_W.Box(1), "hidden -1") << "post-load hides the box";
    EXPECT_EQ(sekens.GetTextBox(), &m_W.m_aBoxes[1]);
    // Destroy forgets everything; loading again after it is clean.
    sekens.Destroy();
    EXPECT_EQ(sekens.BlocksCount(), 0u);
    EXPECT_EQ(sekens.GetTextBoxId(), c_u32SekNone);
    EXPECT_EQ(sekens.m_pSpeechParam, nullptr);
    // The second load has one block instead of two, so a count left over from the first would
    // show.
    EXPECT_EQ(m_W.Load(sekens, CSekensWorld::SekensData({{1, 1.0f}}, 0, false)), 1);
    EXPECT_EQ(sekens.BlocksCount(), 1u);
}

TEST_F(CSekensTest, ASequenceRefusesCutCountsAndWrongReferences)
{
    std::vector<unsigned char> const good = CSekensWorld::SekensData({{3, 2.0f}, {4, 1.0f}}, 0, true);
    // Tries each length from 0 to one byte short of the whole, so a cut is met in the references,
    // in the count and within the blocks. The full length is left out because it loads.
    for (size_t uCut = 0; uCut < good.size(); ++uCut)
    {
        CKSekens sekens;
        EXPECT_EQ(m_W.Load(sekens, std::vector<unsigned char>(good.begin(), good.begin() + long(uCut))), 0) << uCut;
    }
    struct SCase
    {
        char const* m_szWhat;
        size_t m_uAt;
        uint32_t m_u32Value;
    };
    // The offsets are those of the leading 32-bit words: 0 the 2D manager's reference, 4 the sound
    // module's, 8 the block count. Count 3 is just one more than the two blocks present. With
    // records of 16 bytes, 2^28 of them make 2^32 bytes, which is 0 in 32 bits, so a size check
    // done in 32 bits would let it pass.
    SCase const aCases[] = {
        {"count 0xFFFFFFFF", 8, 0xFFFFFFFFu},
        {"count beyond the bytes left", 8, 3},
        {"count 2^28, a size that wraps in 32 bits", 8, 0x10000000u},
        {"2D manager naming the sound module", 0, 1},
        {"sound module naming the 2D manager", 4, 0},
        {"handle beyond the objects", 0, 9},
    };
    for (SCase const& c : aCases)
    {
        std::vector<unsigned char> bytes = good;
        // Each case changes one word of a fresh copy, so a refusal can only come from that word.
        std::memcpy(&bytes[c.m_uAt], &c.m_u32Value, 4);
        CKSekens sekens;
        EXPECT_EQ(m_W.Load(sekens, bytes), 0) << c.m_szWhat;
        // Destroy has to cope with a load that stopped partway and leave no blocks counted.
        sekens.Destroy();
        EXPECT_EQ(sekens.BlocksCount(), 0u) << c.m_szWhat;
    }
    // Count 0 loads; such a sequence never begins. Null managers load too.
    CKSekens empty;
    EXPECT_EQ(m_W.Load(empty, CSekensWorld::SekensData({}, 0, false)), 1);
    EXPECT_FALSE(empty.BeginSekens());
    std::vector<unsigned char> nulls = good;
    // As a reference, 0xFFFFFFFF means null, which is accepted, unlike a handle beyond the
    // objects.
    uint32_t const u32Null = c_u32SekNone;
    std::memcpy(&nulls[0], &u32Null, 4);
    std::memcpy(&nulls[4], &u32Null, 4);
    CKSekens detached;
    EXPECT_EQ(m_W.Load(detached, nulls), 1);
    EXPECT_FALSE(detached.BeginSekens()) << "no 2D manager: no box";
    // An update of a sequence that never began answers 1, the same answer as after the last block,
    // so a service running it would end it.
    EXPECT_EQ(detached.Update(&m_W.m_Clock, nullptr), 1);
}

TEST_F(CSekensTest, TheServiceLoadsItsSequenceReferencesOrRefusesThem)
{
    CKSekens a, b;
    // The world's list already holds the 2D manager as 0 and the sound module as 1, so these two
    // become references 2 and 3.
    m_W.m_Objects.push_back(&a);
    m_W.m_Objects.push_back(&b);
    // Writes the service's level data: first the count, then one 32-bit reference per sequence.
    auto data = [](std::vector<uint32_t> const& a_Words) {
        CKTestMemFile file;
        for (uint32_t u : a_Words)
        {
            file.Write(&u, 4);
        }
        return file.m_Bytes;
    };
    struct SCase
    {
        char const* m_szWhat;
        std::vector<uint32_t> m_Words;
        int m_iResult;
        uint32_t m_u32Count;
    };
    // The first word is the count and the rest are references. In {3, 2, 3} the count promises
    // three but two follow; in {2, 2, 0} the count fits, but the second reference names an object
    // of another kind.
    SCase const aCases[] = {
        {"two sequences", {2, 2, 3}, 1, 2},
        {"a null among them", {3, 3, c_u32SekNone, 2}, 1, 3},
        {"none", {0}, 1, 0},
        {"count 0xFFFFFFFF", {0xFFFFFFFFu, 2}, 0, 0},
        {"count beyond the bytes left", {3, 2, 3}, 0, 0},
        {"a reference to the 2D manager", {2, 2, 0}, 0, 0},
        {"no count", {}, 0, 0},
    };
    for (SCase const& c : aCases)
    {
        CKSrvSekensor service;
        EXPECT_EQ(m_W.Load(service, data(c.m_Words)), c.m_iResult) << c.m_szWhat;
        // The count is compared only after a load that succeeded; the 0 in the refused rows is not
        // checked.
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(service.SekensCount(), c.m_u32Count) << c.m_szWhat;
        }
    }
    CKSrvSekensor service;
    // Count 3, then b, null and a: the entries keep the file's order, and the null keeps its place
    // so that later indices do not shift.
    ASSERT_EQ(m_W.Load(service, data({3, 3, c_u32SekNone, 2})), 1);
    EXPECT_EQ(service.GetSekens(0), &b);
    EXPECT_EQ(service.GetSekens(1), nullptr);
    EXPECT_EQ(service.GetSekens(2), &a);
    EXPECT_EQ(service.GetSekens(3), nullptr);
    EXPECT_EQ(service.GetSekens(-1), nullptr);
    // The entry lies within the count, so the range check passes and the null test has to refuse
    // it; index 3 below fails the range check itself.
    EXPECT_FALSE(service.BeginSekens(1u)) << "a null entry";
    EXPECT_EQ(service.GetCurrentSekens(), -1);
    EXPECT_FALSE(service.BeginSekens(3u));
    // Appending past the loaded size grows the array.
    CKSekens c;
    // The load left room for exactly three, so this append must move to a larger array and carry
    // the three entries over, the null included.
    EXPECT_TRUE(service.AddSekens(&c));
    EXPECT_EQ(service.GetSekens(3), &c);
    EXPECT_EQ(service.SekensCount(), 4u);
    service.Destroy();
    EXPECT_EQ(service.SekensCount(), 0u);
}

// ---- Beginning and ending ---------------------------------------------------------------

TEST_F(CSekensTest, BeginningASecondSequenceEndsTheFirstOne)
{
    CKSekens first, second;
    // Only the first sequence is skippable, and each has its own box, so the skip button and the
    // boxes show which of the two acted.
    ASSERT_TRUE(m_W.Make(first, {{1, 5.0f}, {2, 5.0f}}, 0, true));
    ASSERT_TRUE(m_W.Make(second, {{3, 5.0f}}, 1, false));
    // The u suffix is needed: a plain 0 converts equally well to an index and to a null sequence
    // pointer, and the call would be ambiguous.
    EXPECT_TRUE(m_W.m_Service.BeginSekens(0u));
    EXPECT_EQ(m_W.Box(0) + " | " + m_W.Box(1), "shown 1 | hidden -1");
    EXPECT_EQ(first.GetCurrentBlock(), 0u);
    EXPECT_TRUE(m_W.m_Service.BeginSekens(1u));
    EXPECT_EQ(m_W.m_Service.GetCurrentSekens(), 1);
    EXPECT_TRUE(first.IsEnded());
    EXPECT_EQ(second.GetCurrentBlock(), 0u);
    // Ending hides a box but leaves its text id, hence "hidden 1" and not "hidden -1".
    EXPECT_EQ(m_W.Box(0) + " | " + m_W.Box(1), "hidden 1 | shown 3");
    // The first one's end hides the button its beginning showed; the second,
    // not skippable, hides it again.
    EXPECT_EQ(SkipLog(), Strings({"OnShowSkipButton", "OnHideSkipButton", "OnHideSkipButton"}));
    EXPECT_TRUE(m_W.m_Service.PreviousSekens());
    EXPECT_EQ(m_W.m_Service.GetCurrentSekens(), 0);
    // At index 0 there is nothing before it; the call answers false and sequence 0 runs on, from
    // which NextSekens then goes to 1.
    EXPECT_FALSE(m_W.m_Service.PreviousSekens());
    EXPECT_TRUE(m_W.m_Service.NextSekens());
    EXPECT_FALSE(m_W.m_Service.NextSekens()) << "past the last";
    EXPECT_FALSE(m_W.m_Service.EndSekens(&first)) << "not the current one";
    // Works because the refused NextSekens before it left sequence 1 current: index 2 is turned
    // down before anything is ended.
    EXPECT_TRUE(m_W.m_Service.EndSekens(&second));
    // Nothing is current any more, so a second end answers false.
    EXPECT_FALSE(m_W.m_Service.EndSekens());
    EXPECT_TRUE(m_W.m_Service.IsSekensEnded());
}

TEST_F(CSekensTest, BeginAnswersWhetherTheFirstTextCouldBeSet)
{
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Box;
        uint32_t m_u32Text;
        bool m_bBegun;
        char const* m_szBox;
        uint32_t m_u32Current;
        // Defaults to true, so just the one row that takes the dictionary away has to name it.
        bool m_bDictionary = true;
    };
    // Two kinds of failure differ here. Without a dictionary the sequence still begins: block 0 is
    // current and the box is shown, only without a text. Without a box it does not begin at all
    // and the current block stays 0xFFFFFFFF.
    SCase const aCases[] = {
        {"a text of the dictionary", 0, 4, true, "shown 4", 0},
        {"a box without a dictionary", 0, 4, false, "shown -1", 0, false},
        {"no box id", c_u32SekNone, 4, false, "hidden -1", c_u32SekNone},
        {"a box id naming no node", 5, 4, false, "hidden -1", c_u32SekNone},
    };
    for (SCase const& c : aCases)
    {
        CKSekens sekens;
        ASSERT_TRUE(m_W.Make(sekens, {{c.m_u32Text, 1.0f}}, c.m_u32Box, false)) << c.m_szWhat;
        m_W.m_aBoxes[0].Disable();
        // Reset for each case, since the box is shared: a text 4 left by the first case would
        // otherwise hide a failure to set it.
        m_W.m_aBoxes[0].m_i32TextId = -1;
        m_W.m_aBoxes[0].m_pLocManager = c.m_bDictionary ? &m_W.m_2d.m_Loc : nullptr;
        // Called on the sequence itself, so the answer comes straight from it and the service's
        // index plays no part.
        EXPECT_EQ(sekens.BeginSekens(), c.m_bBegun) << c.m_szWhat;
        EXPECT_EQ(m_W.Box(0), c.m_szBox) << c.m_szWhat;
        EXPECT_EQ(sekens.GetCurrentBlock(), c.m_u32Current) << c.m_szWhat;
        // The service has to forget the sequence before it goes out of scope at the end of this
        // pass.
        m_W.m_Service.Destroy();
    }
}

TEST_F(CSekensTest, EndResetsTheFlashAndSubtitleFlags)
{
    CKSekens sekens;
    ASSERT_TRUE(m_W.Make(sekens, {{1, 1.0f}}, 0, false));
    // Both flags are set to the opposite of their defaults, so that the reset at the end can be
    // seen; the check after the beginning shows that the flash flag outlives it.
    sekens.SetUsedByFlash(true);
    sekens.SetSubtitleOnly(false);
    ASSERT_TRUE(m_W.m_Service.BeginSekens(&sekens));
    EXPECT_TRUE(m_W.m_Service.IsCurrentSekensNotEndedAndUsedByFlash());
    EXPECT_TRUE(m_W.m_Service.EndSekens());
    EXPECT_FALSE(sekens.IsUsedByFlash());
    EXPECT_TRUE(sekens.IsSubtitleOnly());
    EXPECT_FALSE(m_W.m_Service.IsCurrentSekensNotEndedAndUsedByFlash());
    // The one call comes from the beginning, which hides the button for a sequence that cannot be
    // skipped.
    EXPECT_EQ(SkipLog(), Strings({"OnHideSkipButton"})) << "a sequence that is not skippable hides nothing at its end";
}

// ---- Advancing ------------------------------------------------------------------------------

// A block without duration waits for the skip, at the earliest in its
// fourth update, whatever the sequence's skippable flag and speech.
TEST_F(CSekensTest, ABlockWithoutDurationAdvancesOnlyOnASkipFromItsFourthUpdate)
{
    struct SCase
    {
        bool m_bSkippable;
        int m_iSkipFrom;  // the first update that skips (0: none)
        int m_iAdvancesAt;
    };
    // In {true, 3, 4} the skip is already held in update 3 but counts only in update 4; in {true,
    // 9, 9} the minimum is long past and the skip acts at once. The rows with 0 never skip and
    // must still stand at block 0 after 60 frames.
    SCase const aCases[] = {
        {true, 1, 4}, {true, 3, 4}, {true, 4, 4}, {true, 9, 9}, {false, 1, 4}, {false, 6, 6}, {true, 0, -1}, {false, 0, -1},
    };
    for (SCase const& c : aCases)
    {
        CKSekens sekens;
        ASSERT_TRUE(m_W.Make(sekens, {{1, -1.0f}, {2, -1.0f}}, 0, c.m_bSkippable));
        ASSERT_TRUE(m_W.m_Service.BeginSekens(&sekens));
        int iAt = -1;
        for (int i = 1; i <= 60 && iAt < 0; ++i)
        {
            // The first operand keeps the rows with 0 from skipping, since i >= 0 would hold in
            // each frame.
            m_W.Frame(0.1f, c.m_iSkipFrom && i >= c.m_iSkipFrom);
            // Stays -1 until block 1 is current; the frame number stored then also ends the loop.
            iAt = sekens.GetCurrentBlock() == 1 ? i : -1;
        }
        EXPECT_EQ(iAt, c.m_iAdvancesAt) << c.m_bSkippable << " " << c.m_iSkipFrom;
        m_W.m_Service.EndSekens();
        m_W.m_Service.Destroy();
    }
}

// Voiced for 1 s and lasting 2 s: the block is left once 1.5 x 1 + 2 s of
// unscaled game time went by, whatever the time scale, even while its voice plays.
TEST_F(CSekensTest, AVoicedBlockIsLeftAtTheMarkerTimeoutOfUnscaledTime)
{
    // The limit is 1.5 x 1 + 2 = 3.5 s, which is 14 frames of 0.25 s. Were the time scaled, half
    // speed would need 28 frames and double speed 7, so the same 14 at each scale proves the
    // point.
    for (float fScale : {0.5f, 1.0f, 2.0f})
    {
        CKSekens sekens;
        ASSERT_TRUE(m_W.Make(sekens, {{1, 2.0f, 4}, {2, 2.0f, 5}}, 0, false, {1.0f, 1.0f}, 2));
        // The host reports voice 4 as still playing, so the block cannot be left because its voice
        // fell silent.
        m_W.m_Host.m_uPlayingVoice = 4;
        ASSERT_TRUE(m_W.m_Service.BeginSekens(&sekens));
        EXPECT_EQ(m_W.FramesToNextBlock(sekens, 0.25f, 40, false, fScale), 14) << fScale;
        // The new block's start is the play clock's total in the very frame of the change, so the
        // difference is exactly 0.
        EXPECT_EQ(m_W.m_Clock.GetTotal(IKTime::ePlay) - sekens.GetStartTimer(), 0.0f) << "the new block's start";
        m_W.m_Service.EndSekens();
        m_W.m_Service.Destroy();
    }
    // The speech: started for block 0, paused as it is left, then resumed at part 1.
    EXPECT_EQ(m_W.m_Host.Only("voice").front(), "voice start 4");
}

// Without speech, a block's remaining time counts the scaled frame steps
// down; it advances in the update after it reached 0, never before the fourth.
TEST_F(CSekensTest, ABlockWithoutSpeechCountsScaledTimeDown)
{
    struct SCase
    {
        float m_fScale;
        int m_iFrames;
    };
    // The 2 s go down by 0.25 s times the scale. At scale 1 they reach 0 in frame 8 and the block
    // changes in frame 9; at 2 it is 4 + 1, at 0.5 it is 16 + 1. At 8 one frame uses up the 2 s,
    // and the minimum of four updates decides.
    SCase const aCases[] = {{1.0f, 9}, {2.0f, 5}, {0.5f, 17}, {8.0f, 4}};
    for (SCase const& c : aCases)
    {
        CKSekens sekens;
        ASSERT_TRUE(m_W.Make(sekens, {{1, 2.0f}, {2, 2.0f}}, 0, false));
        ASSERT_TRUE(m_W.m_Service.BeginSekens(&sekens));
        EXPECT_EQ(m_W.FramesToNextBlock(sekens, 0.25f, 40, false, c.m_fScale), c.m_iFrames) << c.m_fScale;
        EXPECT_EQ(m_W.Box(0), "shown 2") << c.m_fScale;
        m_W.m_Service.EndSekens();
        m_W.m_Service.Destroy();
    }
}

TEST_F(CSekensTest, ASkipWhileTheSpeechesAreOutOfStepDoesNothing)
{
    CKSekens sekens;
    // Durations of 50 s are far beyond the frames run here, so only a skip can move the sequence
    // on.
    ASSERT_TRUE(m_W.Make(sekens, {{1, 50.0f}, {2, 50.0f}}, 0, true));
    ASSERT_TRUE(m_W.m_Service.BeginSekens(&sekens));
    // Uses up the first four updates, so that the refusals below come from the speech and not from
    // the minimum.
    for (int i = 0; i < 4; ++i)
    {
        m_W.Frame();
    }
    m_W.SpeechOpening(true);
    for (int i = 0; i < 5; ++i)
    {
        m_W.Frame(0.1f, true);
        EXPECT_EQ(sekens.GetCurrentBlock(), 0u) << i;
    }
    m_W.SpeechOpening(false);
    // With the speech in step again, the first frame with a skip is enough.
    m_W.Frame(0.1f, true);
    EXPECT_EQ(sekens.GetCurrentBlock(), 1u);
}

// The last block's end: Update answers 1 and the service ends the sequence,
// hiding the box, and the skip button for a skippable one.
TEST_F(CSekensTest, TheLastBlocksEndEndsTheSequence)
{
    for (bool bSkippable : {true, false})
    {
        CKSekens sekens;
        ASSERT_TRUE(m_W.Make(sekens, {{1, 0.1f}}, 0, bSkippable));
        ASSERT_TRUE(m_W.m_Service.BeginSekens(&sekens));
        // Drops the button calls made at the beginning; what is left in the log comes from the end
        // alone.
        m_W.m_Host.m_Log.clear();
        // The clock is stepped by hand and the sequence updated directly, so the service cannot
        // end it before its own answer has been seen.
        m_W.m_Clock.Step(0.1f, 1.0f);
        // The 0.1 s are soon used up, but a block lasts at least until its fourth update, so three
        // answers of 0 come before the 1.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(sekens.Update(&m_W.m_Clock, nullptr), 0) << i;
        }
        EXPECT_EQ(sekens.Update(&m_W.m_Clock, nullptr), 1);
        EXPECT_EQ(m_W.m_Service.GetCurrentSekens(), 0) << "the sequence alone does not end";
        // Now the service runs its update, gets the 1 and ends the sequence, which also clears the
        // index.
        m_W.Frame();
        EXPECT_EQ(m_W.m_Service.GetCurrentSekens(), -1);
        EXPECT_TRUE(sekens.IsEnded());
        EXPECT_EQ(m_W.Box(0), "hidden 1");
        EXPECT_EQ(SkipLog(), bSkippable ? Strings({"OnHideSkipButton"}) : Strings()) << bSkippable;
        m_W.m_Service.Destroy();
    }
}

TEST_F(CSekensTest, WithSubtitlesOffASubtitleOnlySequenceRunsHidden)
{
    CKSekens sekens;
    ASSERT_TRUE(m_W.Make(sekens, {{1, 0.25f}, {2, 0.25f}}, 0, true));
    m_W.m_Service.ActivateSubTitles(false);
    ASSERT_TRUE(m_W.m_Service.BeginSekens(&sekens));
    Strings boxes;
    // Ten frames are an upper bound; the sequence ends in the eighth and stops the loop there.
    for (int i = 0; i < 10 && !sekens.IsEnded(); ++i)
    {
        m_W.Frame(0.125f);
        boxes.push_back(m_W.Box(0));
    }
    EXPECT_TRUE(sekens.IsEnded()) << "its timers ran";
    // Each block lasts 0.25 s, or two frames, but is held until its fourth update. Block 0
    // therefore shows in three entries and is replaced in frame 4; block 1 is left in frame 8, and
    // the box keeps text 2 after the end. The text changes although the box is hidden.
    EXPECT_EQ(boxes, Strings({"hidden 1", "hidden 1", "hidden 1", "hidden 2", "hidden 2", "hidden 2", "hidden 2",
                              "hidden 2"}));
    EXPECT_EQ(SkipLog(), Strings({"OnHideSkipButton"})) << "shown never; hidden by the end of a skippable one";
}

TEST_F(CSekensTest, TheSubtitlesSwitchActsOnTheCurrentSequencesBoxAtOnce)
{
    struct SCase
    {
        bool m_bSubtitleOnly;
        bool m_bPaused;
        bool m_bOn;
        char const* m_szBox;
    };
    // The columns are subtitle only, paused, switch on, and the box expected. The rows with a
    // sequence that is not subtitle only show that the switch does not hide it, but a paused clock
    // does.
    SCase const aCases[] = {
        {true, false, false, "hidden"},  {true, false, true, "shown"},  {true, true, true, "hidden"},
        {true, true, false, "hidden"},   {false, false, false, "shown"}, {false, false, true, "shown"},
        {false, true, true, "hidden"},
    };
    for (SCase const& c : aCases)
    {
        CKSekens sekens;
        ASSERT_TRUE(m_W.Make(sekens, {{1, 5.0f}}, 0, false));
        sekens.SetSubtitleOnly(c.m_bSubtitleOnly);
        // Switched on before the beginning, so each case starts alike, whatever the one before it
        // left.
        m_W.m_Service.ActivateSubTitles(true);
        ASSERT_TRUE(m_W.m_Service.BeginSekens(&sekens));
        // Each switch from the other state, so that the box had to change.
        std::string const sBefore = c.m_szBox == std::string("shown") ? "hidden" : "shown";
        sBefore == "shown" ? m_W.m_aBoxes[0].Enable() : m_W.m_aBoxes[0].Disable();
        // Set only after the sequence has begun, so the pause bears on the switch alone.
        m_W.m_Clock.m_i32State = c.m_bPaused ? IKTime::ePaused : IKTime::eRunning;
        m_W.m_Service.ActivateSubTitles(c.m_bOn);
        EXPECT_EQ(m_W.Box(0), std::string(c.m_szBox) + " 1")
            << c.m_bSubtitleOnly << " paused " << c.m_bPaused << " on " << c.m_bOn;
        EXPECT_EQ(m_W.m_Service.AreSubTitlesActive(), c.m_bOn);
        // Time runs again before the end, so that a paused case does not reach into the next one.
        m_W.m_Clock.m_i32State = IKTime::eRunning;
        m_W.m_Service.EndSekens();
        m_W.m_Service.Destroy();
    }
    // Without a current sequence only the flag changes.
    m_W.m_aBoxes[0].Enable();
    // The box was enabled by hand and must stay so: with no current sequence the service has no
    // box to reach.
    m_W.m_Service.ActivateSubTitles(false);
    EXPECT_FALSE(m_W.m_Service.AreSubTitlesActive());
    EXPECT_TRUE(m_W.m_aBoxes[0].IsEnabled());
}

TEST_F(CSekensTest, PauseHidesTheBoxAndResumeShowsItUnlessSubtitlesHideIt)
{
    struct SCase
    {
        bool m_bSubtitleOnly;
        bool m_bSubtitles;
        char const* m_szResumed;
    };
    // The one row that stays hidden needs both: a subtitle-only sequence and subtitles that are
    // off.
    SCase const aCases[] = {
        {true, true, "shown 1"}, {false, true, "shown 1"}, {false, false, "shown 1"}, {true, false, "hidden 1"}};
    for (SCase const& c : aCases)
    {
        CKSekens sekens;
        ASSERT_TRUE(m_W.Make(sekens, {{1, 5.0f}}, 0, false));
        sekens.SetSubtitleOnly(c.m_bSubtitleOnly);
        m_W.m_Service.ActivateSubTitles(true);
        ASSERT_TRUE(m_W.m_Service.BeginSekens(&sekens));
        // Switched after the beginning, so the box may already be hidden when Pause comes; Pause
        // must leave it hidden in either case.
        m_W.m_Service.ActivateSubTitles(c.m_bSubtitles);
        m_W.m_Service.Pause();
        EXPECT_EQ(m_W.Box(0), "hidden 1");
        // Pause and Resume are called directly while the clock runs on, so the result depends on
        // the two flags alone.
        m_W.m_Service.Resume();
        EXPECT_EQ(m_W.Box(0), c.m_szResumed) << c.m_bSubtitleOnly << " " << c.m_bSubtitles;
        m_W.m_Service.EndSekens();
        m_W.m_Service.Destroy();
    }
}

// Stop ends the sequence but keeps the index; the next update clears it.
TEST_F(CSekensTest, StopEndsTheSequenceAndTheNextUpdateForgetsIt)
{
    CKSekens sekens;
    ASSERT_TRUE(m_W.Make(sekens, {{1, 5.0f}}, 0, true));
    ASSERT_TRUE(m_W.m_Service.BeginSekens(&sekens));
    m_W.m_Service.Stop();
    EXPECT_TRUE(sekens.IsEnded());
    EXPECT_EQ(m_W.m_Service.GetCurrentSekens(), 0);
    // True although an index is still set, because the current sequence itself says that it has
    // ended.
    EXPECT_TRUE(m_W.m_Service.IsSekensEnded());
    // The update of an ended sequence answers 1, and the service then clears the index just as
    // after a last block.
    m_W.Frame();
    EXPECT_EQ(m_W.m_Service.GetCurrentSekens(), -1);
}

TEST_F(CSekensTest, AManualSequenceIsSteppedByItsOwnersTime)
{
    CKSekens sekens;
    ASSERT_TRUE(m_W.Make(sekens, {{1, 2.0f}, {2, 3.0f}, {3, 1.0f}}, 0, false));
    // Set before the beginning, because the start timer checked below is fixed when the sequence
    // begins.
    sekens.SetManual(true);
    m_W.Frame(5.0f);  // game time that the manual start timer ignores
    ASSERT_TRUE(m_W.m_Service.BeginSekens(&sekens));
    EXPECT_EQ(sekens.GetStartTimer(), 0.0f);
    // More frames than any automatic block would need: 40 updates are far past the minimum of
    // four.
    for (int i = 0; i < 40; ++i)
    {
        m_W.Frame();
    }
    EXPECT_EQ(sekens.GetCurrentBlock(), 0u) << "updates leave it alone";
    struct SStep
    {
        float m_fTime;
        uint32_t m_u32Block;
        char const* m_szBox;
    };
    // The durations add up to 2, 5 and 6 s, and the steps fall on both sides of these. A block's
    // end has to be passed and not just reached: 2.0 stays in block 0, 2.1 moves on. The last step
    // ends the sequence but leaves the box shown with text 3, since nothing here hides it.
    SStep const aSteps[] = {{1.5f, 0, "shown 1"}, {2.0f, 0, "shown 1"}, {2.1f, 1, "shown 2"},
                            {4.9f, 1, "shown 2"}, {5.2f, 2, "shown 3"}, {6.5f, c_u32SekNone, "shown 3"}};
    for (SStep const& s : aSteps)
    {
        sekens.ManuallyUpdateSekens(s.m_fTime);
        EXPECT_EQ(sekens.GetCurrentBlock(), s.m_u32Block) << s.m_fTime;
        EXPECT_EQ(m_W.Box(0), s.m_szBox) << s.m_fTime;
    }
}

// ---- Editing, text ids and messages ---------------------------------------------------------

TEST_F(CSekensTest, TextIdsShiftOrGoByTheirMode)
{
    CKSekens sekens;
    // The middle block has no text, which each mode has to leave alone.
    ASSERT_TRUE(m_W.Make(sekens, {{5, 1.0f}, {c_u32SekNone, 1.0f}, {7, 1.0f}}, 0, false));
    struct SStep
    {
        uint8_t m_u8Mode;
        uint32_t m_u32Value;
        std::vector<uint32_t> m_Ids;
    };
    // The steps build on each other. Mode 1 adds: 5 and 7 become 105 and 107, while 0xFFFFFFFF is
    // not shifted. Mode 0 removes the text equal to the value, here 107. Mode 2 changes no id.
    // Adding 0xFFFFFFFE wraps round in 32 bits and so takes off 2: 105 becomes 103.
    SStep const aSteps[] = {
        {1, 100, {105, c_u32SekNone, 107}},
        {0, 107, {105, c_u32SekNone, c_u32SekNone}},
        {2, 105, {105, c_u32SekNone, c_u32SekNone}},
        {1, 0xFFFFFFFEu, {103, c_u32SekNone, c_u32SekNone}},
    };
    for (SStep const& s : aSteps)
    {
        // A copy, because the call takes a pointer to data that is not const while the table is.
        uint32_t u32Value = s.m_u32Value;
        m_W.m_Service.RecursiveSekensReach(s.m_u8Mode, &u32Value);
        EXPECT_EQ(std::vector<uint32_t>({sekens.GetTextId(0), sekens.GetTextId(1), sekens.GetTextId(2)}), s.m_Ids)
            << int(s.m_u8Mode) << " " << s.m_u32Value;
    }
    // Mode 1 without data must shift nothing, so the text stays 103.
    m_W.m_Service.RecursiveSekensReach(1, nullptr);
    EXPECT_EQ(sekens.GetTextId(0), 103u);
    // Editing: in range true, else false.
    EXPECT_TRUE(sekens.SetTextId(1, 6));
    // The sequence has three blocks, so 3 is the first index refused by each of the editing calls.
    EXPECT_FALSE(sekens.SetTextId(3, 6));
    EXPECT_TRUE(sekens.RemoveText(0));
    EXPECT_FALSE(sekens.RemoveText(3));
    EXPECT_TRUE(sekens.SetPauseTime(2, 4.5f));
    EXPECT_FALSE(sekens.SetPauseTime(3, 4.5f));
    // A removed text reads as 0xFFFFFFFF, the same as a block that never had one; the block itself
    // stays in place.
    EXPECT_EQ(std::vector<uint32_t>({sekens.GetTextId(0), sekens.GetTextId(1)}), std::vector<uint32_t>({c_u32SekNone, 6}));
    EXPECT_EQ(sekens.GetPauseTime(2), 4.5f);
    // The sequence was loaded with box 0; linking it to 1 must also change the box that GetTextBox
    // finds.
    EXPECT_TRUE(sekens.LinkSekensToTextBox(1));
    EXPECT_EQ(sekens.GetTextBox(), &m_W.m_aBoxes[1]);
}

TEST_F(CSekensTest, MessagesBeginAndEndSequences)
{
    CKSekens first, second;
    ASSERT_TRUE(m_W.Make(first, {{1, 5.0f}}, 0, false));
    ASSERT_TRUE(m_W.Make(second, {{2, 5.0f}}, 1, false));
    // The message carries a pointer to the index, not the index itself.
    uint32_t u32Index = 1;
    EXPECT_EQ(m_W.m_Service.MessageProc(0x0F00, &u32Index), 0u);
    EXPECT_EQ(m_W.m_Service.GetCurrentSekens(), 1);
    EXPECT_EQ(m_W.m_Service.MessageProc(0x0F01, nullptr), 0u);
    EXPECT_EQ(m_W.m_Service.GetCurrentSekens(), -1);
    // The message goes to the sequence, yet the service's index becomes 0: the sequence begins
    // through the service and not on its own.
    EXPECT_EQ(first.MessageProc(0x2701, nullptr), 0u);
    EXPECT_EQ(m_W.m_Service.GetCurrentSekens(), 0);
    EXPECT_EQ(second.MessageProc(0x2702, nullptr), 0u);
    EXPECT_EQ(m_W.m_Service.GetCurrentSekens(), 0) << "only the current one ends";
    EXPECT_EQ(first.MessageProc(0x2702, nullptr), 0u);
    EXPECT_EQ(m_W.m_Service.GetCurrentSekens(), -1);
    // Only two sequences exist, so 7 is out of range; the answer is still 0, since it tells
    // whether the message is known and not whether it had an effect.
    u32Index = 7;
    EXPECT_EQ(m_W.m_Service.MessageProc(0x0F00, &u32Index), 0u) << "handled, though it names nothing";
    EXPECT_EQ(m_W.m_Service.GetCurrentSekens(), -1);
    EXPECT_EQ(m_W.m_Service.MessageProc(0x0F00, nullptr), 0u);
    // The list includes 0x2701 and 0x2702, which belong to the sequences: the service must not
    // take them for its own. The loop after it checks the reverse with 0x0F00 and 0x0F01.
    for (unsigned short u16 : {0x0F02, 0x0FFF, 0x0E00, 0x2701, 0x2702, 0x0500})
    {
        EXPECT_EQ(m_W.m_Service.MessageProc(u16, &u32Index), 1u) << std::hex << u16;
    }
    for (unsigned short u16 : {0x2700, 0x2703, 0x0F00, 0x0F01, 0x0000})
    {
        EXPECT_EQ(first.MessageProc(u16, &u32Index), 1u) << std::hex << u16;
    }
    EXPECT_EQ(m_W.m_Service.GetCurrentSekens(), -1);
}

// ---- Speech markers -----------------------------------------------------------------------

// The localized data may give fewer markers than blocks: the missing ones
// read 0 (no speech part), and a block without one is timed by its duration.
TEST_F(CSekensTest, MissingSpeechMarkersReadZero)
{
    struct SCase
    {
        std::vector<float> m_Markers;
        std::vector<float> m_Read;
    };
    // The first row has one marker for three blocks, the second five. The surplus 9.0 values must
    // be dropped, and index 3, past the last block, reads 0 in both.
    SCase const aCases[] = {
        {{0.5f}, {0.5f, 0.0f, 0.0f}},
        {{0.5f, 0.25f, 0.75f, 9.0f, 9.0f}, {0.5f, 0.25f, 0.75f}},
    };
    for (SCase const& c : aCases)
    {
        CKSekens sekens;
        ASSERT_TRUE(m_W.Make(sekens, {{1, 0.5f, 4}, {2, 0.5f}, {3, 0.5f}}, 0, false, c.m_Markers, 1));
        EXPECT_EQ(std::vector<float>({sekens.GetSpeechMarker(0), sekens.GetSpeechMarker(1), sekens.GetSpeechMarker(2),
                                      sekens.GetSpeechMarker(3)}),
                  std::vector<float>({c.m_Read[0], c.m_Read[1], c.m_Read[2], 0.0f}));
        m_W.m_Service.Destroy();
    }
    CKSekens sekens;
    ASSERT_TRUE(m_W.Make(sekens, {{1, 0.5f, 4}, {2, 0.5f}, {3, 0.5f}}, 0, false, {0.5f}, 1));
    ASSERT_TRUE(m_W.m_Service.BeginSekens(&sekens));
    // Block 0: its voice does not play, so its duration counts; the single
    // speech part is over, the speech stops; blocks 1 and 2 count their durations.
    EXPECT_EQ(m_W.FramesToNextBlock(sekens, 0.125f), 5);
    EXPECT_EQ(m_W.m_Host.Only("voice"), Strings({"voice start 4", "voice pause 4", "voice stop 4"}));
    EXPECT_EQ(m_W.FramesToNextBlock(sekens, 0.125f), 5);
    EXPECT_EQ(m_W.FramesToNextBlock(sekens, 0.125f), 5);
    // The third count of 5 ran over the end of the last block, so the sequence has ended by now.
    EXPECT_TRUE(sekens.IsEnded());
}

// Without the input bridge's sticks nothing is ever stroked: a block that
// waits for the skip waits on.
TEST_F(CSekensTest, WithoutSticksTheSkipIsNeverStroked)
{
    CKSekens sekens;
    ASSERT_TRUE(m_W.Make(sekens, {{1, -1.0f}, {2, -1.0f}}, 0, true));
    ASSERT_TRUE(m_W.m_Service.BeginSekens(&sekens));
    // The sticks are installed for the whole program and not for this sequence, so they have to be
    // put back below.
    IKVirtualSticks::Install(nullptr);
    for (int i = 0; i < 20; ++i)
    {
        // The skip is pressed in each frame, so the block stays only because nothing is there to
        // read it.
        m_W.Frame(0.1f, true);
    }
    EXPECT_EQ(sekens.GetCurrentBlock(), 0u);
    IKVirtualSticks::Install(&m_W.m_Sticks);
    // One frame is enough: the 20 frames without sticks still counted as updates, so the minimum
    // of four is long past.
    EXPECT_EQ(m_W.FramesToNextBlock(sekens, 0.1f, 5, true), 1);
}

// A language change restarts the current sequence's speech from its first part.
TEST_F(CSekensTest, ALanguageChangeRestartsTheCurrentSpeech)
{
    CKSekens sekens;
    ASSERT_TRUE(m_W.Make(sekens, {{1, 2.0f, 4}, {2, 2.0f, 5}}, 0, false, {1.0f, 1.0f}, 2));
    ASSERT_TRUE(m_W.m_Service.BeginSekens(&sekens));
    // Removes the start of voice 4 made at the beginning, so the stop and start expected next are
    // those of the language change.
    m_W.m_Host.m_Log.clear();
    m_W.m_Service.UpdateLocalizedData(false, nullptr);
    EXPECT_EQ(m_W.m_Host.Only("voice"), Strings({"voice stop 4", "voice start 4"}));
    EXPECT_EQ(m_W.m_Sound.GetSpeechManager()->m_pSekens, &sekens);
    m_W.m_Service.EndSekens();
    m_W.m_Host.m_Log.clear();
    m_W.m_Service.UpdateLocalizedData(false, nullptr);
    // The whole log is compared, not just the voice calls: with no current sequence the service
    // passes the change on to nobody.
    EXPECT_EQ(Log(), Strings()) << "none current";
}

// A sequence destroyed while its speech still follows it stops that speech,
// which forgets it: the sound module's next updates never read the freed
// sequence. A sequence the speech does not follow leaves the speech alone.
TEST_F(CSekensTest, DestroyingASpokenSequenceStopsTheSpeechThatFollowsIt)
{
    struct SCase
    {
        bool m_bDestroyTheSpokenOne;
        Strings m_Voices;  // the voice calls from the destruction on
    };
    SCase const aCases[] = {{true, {"voice stop 4"}}, {false, {}}};
    for (SCase const& c : aCases)
    {
        // Held by pointers, so that each can be destroyed at a chosen moment while the world lives
        // on.
        auto pSpoken = std::make_unique<CKSekens>();
        auto pSilent = std::make_unique<CKSekens>();
        ASSERT_TRUE(m_W.Make(*pSpoken, {{1, 2.0f, 4}, {2, 2.0f, 5}}, 0, false, {1.0f, 1.0f}, 2));
        ASSERT_TRUE(m_W.Make(*pSilent, {{3, 2.0f}}, 1, false));
        ASSERT_TRUE(m_W.m_Service.BeginSekens(pSpoken.get()));
        // The voice counts as still playing, so the speech is under way when its sequence goes.
        m_W.m_Host.m_uPlayingVoice = 4;
        m_W.Frame();
        CKSpeechManager const* pSpeech = m_W.m_Sound.GetSpeechManager();
        ASSERT_EQ(pSpeech->m_pSekens, pSpoken.get());
        // The service is unloaded first and forgets its sequences without ending them.
        m_W.m_Service.Destroy();
        // Cleared after the service was emptied, so the log holds what the destruction alone
        // causes.
        m_W.m_Host.m_Log.clear();
        (c.m_bDestroyTheSpokenOne ? pSpoken : pSilent).reset();
        EXPECT_EQ(m_W.m_Host.Only("voice"), c.m_Voices) << c.m_bDestroyTheSpokenOne;
        if (c.m_bDestroyTheSpokenOne)
        {
            EXPECT_EQ(pSpeech->m_pSekens, nullptr);
            EXPECT_EQ(pSpeech->m_u8Speech, CKSpeechManager::c_u8NoSpeech);
        }
        else
        {
            // Destroying the silent sequence must not touch the speech: it still follows the other
            // one and has a speech running.
            EXPECT_EQ(pSpeech->m_pSekens, pSpoken.get());
            EXPECT_NE(pSpeech->m_u8Speech, CKSpeechManager::c_u8NoSpeech);
        }
        // The sound module keeps running over what is left.
        for (int i = 0; i < 3; ++i)
        {
            m_W.Frame();
        }
        // The voice falls silent before the sequence that is left gets ended and freed.
        m_W.m_Host.m_uPlayingVoice = 0xFFFFFFFF;
        if (pSpoken)
        {
            // In the second case the spoken sequence is still alive; it is ended directly, because
            // the service no longer knows it.
            pSpoken->EndSekens();
        }
        pSpoken.reset();
        pSilent.reset();
        EXPECT_EQ(pSpeech->m_pSekens, nullptr) << "every sequence gone";
    }
}

// ---- Input configuration ------------------------------------------------------------------

TEST(CSekensInputTest, SetInputConfigTakesTheSekensorDictionaryOrNone)
{
    kil::CInputWorld input;
    kil::SRecordSpec spec = kil::StandardRecord();
    // "Sekensor" stands second, so its dictionary has index 1; an index fixed at 0 would find the
    // camera's instead.
    spec.m_DicoIds = {GetIdFromString("Camera"), GetIdFromString("Sekensor")};
    ASSERT_EQ(input.Load(spec), 1);
    CKSrvSekensor service;
    service.SetInputConfig(1);
    ASSERT_NE(service.GetInputDico(), nullptr);
    // The first argument is the dictionary's index, the second the configuration; the check with
    // configuration 0 below shows that the service passes its argument on.
    EXPECT_EQ(service.GetInputDico(), input.m_Input.GetInputDico(1, 1));
    service.SetInputConfig(0);
    EXPECT_EQ(service.GetInputDico(), input.m_Input.GetInputDico(1, 0));

    // Built while the first input world still exists; from here on the service finds this one's
    // input module, whose standard record has no "Sekensor".
    kil::CInputWorld without;
    ASSERT_EQ(without.Load(kil::StandardRecord()), 1);
    CKSrvSekensor other;
    other.SetInputConfig(0);
    EXPECT_EQ(other.GetInputDico(), nullptr);
    // This service held a dictionary of the first world; it must drop that pointer and not keep it
    // when the name is no longer found.
    service.SetInputConfig(1);
    EXPECT_EQ(service.GetInputDico(), nullptr) << "the dictionary gone";
}
}  // namespace
