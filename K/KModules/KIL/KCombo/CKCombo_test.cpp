// Combos over scripted state bytes and held times, at the time manager's game time.
#include "K/KModules/KIL/KCombo/CKCombo.h"

#include <gtest/gtest.h>

#include <vector>

#include "K/KModules/KIL/KTestInput.h"

namespace
{
using namespace kil;

// Drives a real combo manager with hand-set action bytes, held times and game times, and checks
// the progress byte it writes. The bench builds one combo from a list of step specs, and each
// Frame call is one update. Frame clears the actions but not the combo byte, because Update relies
// on finding its last result there. The final test leaves the bench aside and sends a combo record
// through a file in memory.
constexpr uint8_t c_u8Actions = 8;  // the combo bytes follow eight action bytes

// One combo of the given steps over eight actions.
class CComboBench
{
public:
    explicit CComboBench(std::vector<SStepSpec> const& a_Steps, float a_fMaxDelay = 1.0f)
    {
        m_Times.m_pTime = &m_Time;
        m_World.m_pPages->SetTimeManager(&m_Times);
        // Both vectors get their final size before any pointer into them is handed out; growing
        // later would move the elements.
        m_Transitions.resize(a_Steps.size());
        m_Commands.resize(a_Steps.size());
        for (size_t s = 0; s < a_Steps.size(); ++s)
        {
            for (SCommandSpec const& c : a_Steps[s].m_Needed)
            {
                m_Commands[s].push_back({c.m_u8Action, c.m_u8Value, c.m_fHold, 0});
            }
            for (SCommandSpec const& c : a_Steps[s].m_Forbidden)
            {
                m_Commands[s].push_back({c.m_u8Action, c.m_u8Value, c.m_fHold, 0});
            }
            uint8_t const u8Needed = uint8_t(a_Steps[s].m_Needed.size());
            // One array holds both lists, with the forbidden commands right after the needed ones.
            // The pointers are taken after the last push_back, which could still have moved the
            // array. The vector owns the commands, so FreeCommands must not be called on these
            // steps.
            m_Transitions[s].InitializeData(u8Needed, uint8_t(a_Steps[s].m_Forbidden.size()), m_Commands[s].data(),
                                            m_Commands[s].data() + u8Needed);
        }
        m_Combo.InitializeData(uint8_t(a_Steps.size()), m_Transitions.data(), a_fMaxDelay, true);
        m_Manager.Initialize(1, &m_Combo);
        m_Manager.m_u8ActionCount = c_u8Actions;
        m_Manager.ActiveComboManager(true);
    }
    // The clock and time manager are declared after the world and so die before it; the pages must
    // not keep pointing at them.
    ~CComboBench()
    {
        m_World.m_pPages->SetTimeManager(nullptr);
        m_Times.m_pTime = nullptr;
    }
    // Sets action bytes (and held times), then one update at game time t.
    uint8_t Frame(float a_fGame, std::vector<std::pair<uint8_t, uint8_t>> const& a_States = {},
                  std::vector<std::pair<uint8_t, float>> const& a_Held = {})
    {
        // Stops before the ninth byte, the combo's own, which has to survive from frame to frame.
        for (int i = 0; i < c_u8Actions; ++i)
        {
            m_au8States[i] = 0;
            m_aActions[i].m_fTimePressed = 0.0f;
        }
        for (auto [u8Action, u8Value] : a_States)
        {
            m_au8States[u8Action] = u8Value;
        }
        for (auto [u8Action, fHeld] : a_Held)
        {
            m_aActions[u8Action].m_fTimePressed = fHeld;
        }
        m_Time.Set(a_fGame, 0.0f);
        m_Manager.Update(m_au8States, m_aActions);
        return m_au8States[c_u8Actions];
    }

    CKTestWorld m_World;
    CTestTime m_Time;
    CTimeManager m_Times;
    std::vector<CKComboTransition> m_Transitions;
    std::vector<std::vector<CKCommand>> m_Commands;
    CKCombo m_Combo;
    CKComboManager m_Manager;
    uint8_t m_au8States[c_u8Actions + 1] = {};
    CKAction m_aActions[c_u8Actions];
};

// With one step the first pass gives 1 x 255 / 1 = 255 at once. The empty frame after it rewinds
// the combo and fails step 0, hence 0. The last frame shows that the value is a minimum: 200 meets
// 1.
TEST(CKCombo, OneStepCompletesThenStartsAgain)
{
    CComboBench bench({{{{3, 1, 0.0f}}, {}}});
    EXPECT_EQ(bench.Frame(0.0f), 0);
    EXPECT_EQ(bench.Frame(0.1f, {{3, 1}}), 255);
    EXPECT_EQ(bench.Frame(0.2f), 0) << "reset, evaluated again from step 0";
    EXPECT_EQ(bench.Frame(0.3f, {{3, 200}}), 255);
}

TEST(CKCombo, ThreeStepsReportTheirShare)
{
    CComboBench bench({{{{1, 1}}, {}}, {{{2, 1}}, {}}, {{{3, 1}}, {}}});
    // Elements of a braced list are evaluated from left to right, so the frames run in time order.
    // The empty frames between the steps keep the byte, and the last one rewinds the finished
    // combo to 0.
    std::vector<uint8_t> const seen = {bench.Frame(0.0f, {{1, 1}}), bench.Frame(0.1f), bench.Frame(0.2f, {{2, 1}}),
                                       bench.Frame(0.3f), bench.Frame(0.4f, {{3, 1}}), bench.Frame(0.5f)};
    EXPECT_EQ(seen, (std::vector<uint8_t>{85, 85, 170, 170, 255, 0}));
}

TEST(CKCombo, HoldStaysDoneAfterRelease)
{
    // Step 1 needs action 1 held 0.5 s and action 2's byte.
    CComboBench bench({{{{0, 1}}, {}}, {{{1, 0, 0.5f}, {2, 1}}, {}}, {{{3, 1}}, {}}});
    ASSERT_EQ(bench.Frame(0.0f, {{0, 1}}), 85);
    EXPECT_EQ(bench.Frame(0.1f, {{1, 1}}, {{1, 0.3f}}), 85) << "held too briefly";
    EXPECT_EQ(bench.Frame(0.2f, {{1, 1}}, {{1, 0.5f}}), 85) << "held enough, action 2 missing";
    // The flag is set although the step as a whole failed, because NeededPass checks every
    // command.
    EXPECT_EQ(bench.m_Commands[1][0].m_u8Done, 1);
    // Released (time pressed 0) with the hold done: no reset, the step passes.
    EXPECT_EQ(bench.Frame(0.3f, {{2, 1}}), 170);
}

// Action 1 reads 0 s before its 0.5 s are reached, so the combo is rewound. The check then fails
// without writing, which is why the byte still says 85 while the step is already 0.
TEST(CKCombo, HoldReleasedWhileInProgressResets)
{
    CComboBench bench({{{{0, 1}}, {}}, {{{1, 0, 0.5f}}, {}}, {{{3, 1}}, {}}});
    ASSERT_EQ(bench.Frame(0.0f, {{0, 1}}), 85);
    EXPECT_EQ(bench.Frame(0.1f), 85) << "the byte stays";
    EXPECT_EQ(bench.m_Combo.m_u8CurrentStep, 0) << "reset";
}

// The first pass at 0.0 sets the deadline to 1.0. The second at 0.6 does not push it to 1.6, so
// the frame at 1.2 comes too late.
TEST(CKCombo, DeadlineCountsFromTheFirstStep)
{
    CComboBench bench({{{{1, 1}}, {}}, {{{2, 1}}, {}}, {{{3, 1}}, {}}}, 1.0f);
    ASSERT_EQ(bench.Frame(0.0f, {{1, 1}}), 85);
    ASSERT_EQ(bench.Frame(0.6f, {{2, 1}}), 170);
    EXPECT_EQ(bench.Frame(1.2f, {{3, 1}}), 170) << "past the deadline: reset, byte unchanged";
    EXPECT_EQ(bench.m_Combo.m_u8CurrentStep, 0);
    // Only now is step 0 evaluated again, and its failure writes the 0.
    EXPECT_EQ(bench.Frame(1.3f), 0);
    // At the deadline exactly, a step no longer passes either.
    ASSERT_EQ(bench.Frame(2.0f, {{1, 1}}), 85);
    // The deadline is 2.0 + 1.0 = 3.0, and it has to be later than the current time for the step
    // to be looked at.
    EXPECT_EQ(bench.Frame(3.0f, {{2, 1}}), 85);
    EXPECT_EQ(bench.m_Combo.m_u8CurrentStep, 0);
}

TEST(CKCombo, ForbiddenAtStepZeroResetsBeforeTheNeededCheck)
{
    // Step 0 needs action 1 held 0.5 s and action 2; action 5 is forbidden above 0.
    CComboBench bench({{{{1, 0, 0.5f}, {2, 1}}, {{5, 0}}}, {{{3, 1}}, {}}});
    // The hold is met, 0.6 s against 0.5 s, but action 2 is missing, so the step fails and only
    // the done flag remains.
    EXPECT_EQ(bench.Frame(0.0f, {{1, 1}}, {{1, 0.6f}}), 0);
    ASSERT_EQ(bench.m_Commands[0][0].m_u8Done, 1);
    // Action 5 clears the done hold before it is counted: the step fails.
    EXPECT_EQ(bench.Frame(0.1f, {{2, 1}, {5, 1}}), 0);
    EXPECT_EQ(bench.m_Commands[0][0].m_u8Done, 0);
    // Without action 5 the same frame passes on the done hold.
    bench.Frame(0.2f, {{1, 1}}, {{1, 0.6f}});
    // One step of two: 255 / 2 is 127 with the fraction dropped.
    EXPECT_EQ(bench.Frame(0.3f, {{2, 1}}), 127);
}

TEST(CKCombo, ForbiddenInProgressStillEvaluatesTheStep)
{
    CComboBench bench({{{{1, 1}}, {}}, {{{2, 1}}, {{5, 0}}}, {{{3, 1}}, {}}});
    ASSERT_EQ(bench.Frame(0.0f, {{1, 1}}), 85);
    // Action 5 resets the combo, and step 1's needs pass the same frame: 0 -> 1.
    EXPECT_EQ(bench.Frame(0.1f, {{2, 1}, {5, 1}}), 85);
    EXPECT_EQ(bench.m_Combo.m_u8CurrentStep, 1);
    // Only the step 0 branch of Update sets a deadline; this pass came through the branch for a
    // running combo.
    EXPECT_FLOAT_EQ(bench.m_Combo.m_fDeadline, 0.0f) << "the reset cleared the deadline";
}

// Action 255 with a maximum of 0 would exceed on any non-zero byte, and reading it would go far
// past the nine-byte state array. The empty frame simply fails the need for action 2, so byte and
// step stay.
TEST(CKCombo, ForbiddenWithoutActionNeverResets)
{
    CComboBench bench({{{{1, 1}}, {}}, {{{2, 1}}, {{255, 0}}}, {{{3, 1}}, {}}});
    ASSERT_EQ(bench.Frame(0.0f, {{1, 1}}), 85);
    bench.m_au8States[c_u8Actions] = 85;
    EXPECT_EQ(bench.Frame(0.1f), 85);
    EXPECT_EQ(bench.m_Combo.m_u8CurrentStep, 1);
}

TEST(CKCombo, DeactivatedReadsZeroAtTheNextUpdate)
{
    CComboBench bench({{{{1, 1}}, {}}, {{{2, 1}}, {}}});
    ASSERT_EQ(bench.Frame(0.0f, {{1, 1}}), 127);
    bench.m_Manager.ActiveCombo(0, false);
    EXPECT_EQ(bench.m_Combo.m_u8CurrentStep, 0) << "reset at once";
    // ActiveCombo has no access to the state array, so the old byte stands until the next update.
    EXPECT_EQ(bench.m_au8States[c_u8Actions], 127);
    EXPECT_EQ(bench.Frame(0.1f, {{1, 1}}), 0);
    bench.m_Manager.ActiveCombos(true);
    EXPECT_EQ(bench.Frame(0.2f, {{1, 1}}), 127);
    // The switch for the whole manager differs from that of a single combo: Update returns before
    // touching any byte, so the 33 is kept and not zeroed.
    bench.m_Manager.ActiveComboManager(false);
    bench.m_au8States[c_u8Actions] = 33;
    bench.m_Manager.Update(bench.m_au8States, bench.m_aActions);
    EXPECT_EQ(bench.m_au8States[c_u8Actions], 33) << "an inactive manager writes nothing";
}

TEST(CKCombo, NextStateAndReInit)
{
    CKCombo empty;
    // Asked to be active with a delay of 2.0, but without steps both are dropped.
    empty.InitializeData(0, nullptr, 2.0f, true);
    EXPECT_EQ(empty.NextState(), 0);
    EXPECT_EQ(empty.m_u8Active, 0);
    EXPECT_FLOAT_EQ(empty.m_fMaxDelay, 0.0f);
    CComboBench bench({{{{1, 0, 0.1f}}, {}}, {{{2, 0, 0.1f}}, {}}});
    bench.m_Commands[1][0].m_u8Done = 1;
    bench.m_Commands[0][0].m_u8Done = 1;
    // Called directly, NextState advances without checking any needs.
    EXPECT_EQ(bench.m_Combo.NextState(), 127);
    EXPECT_EQ(bench.m_Commands[0][0].m_u8Done, 0) << "the passed step's flags";
    EXPECT_EQ(bench.m_Commands[1][0].m_u8Done, 1);
    bench.m_Combo.ReInit();
    EXPECT_EQ(bench.m_Commands[1][0].m_u8Done, 0);
}

TEST(CKComboConfig, RoundTripsAndRefusesATruncatedRecord)
{
    CKCommand aCommands[3] = {{1, 2, 0.5f, 1}, {3, 4, 0.0f, 0}, {5, 6, 1.5f, 0}};
    CKComboTransition aSteps[2];
    aSteps[0].InitializeData(1, 1, &aCommands[0], &aCommands[1]);
    aSteps[1].InitializeData(0, 1, nullptr, &aCommands[2]);
    CKComboConfig config;
    config.Initialize();
    config.m_u8StepCount = 2;
    // These steps and their commands are local arrays, so this record must not be destroyed; only
    // the loaded one owns its memory.
    config.m_pSteps = aSteps;
    config.m_fMaxDelay = 0.75f;
    CKTestMemFile file;
    ASSERT_EQ(config.Save(&file), 1);
    // Five bytes of steps and delay, then 2 + 2 x 6 for the first step and 2 + 6 for the second,
    // 27 in all.
    EXPECT_EQ(file.m_Bytes.size(), 5u + 2 + 12 + 2 + 6);
    file.m_uPosition = 0;
    CKComboConfig read;
    read.Initialize();
    ASSERT_EQ(read.Load(&file), 1);
    EXPECT_EQ(read.m_u8StepCount, 2);
    EXPECT_FLOAT_EQ(read.m_fMaxDelay, 0.75f);
    EXPECT_EQ(read.m_pSteps[0].m_pForbidden->m_u8Value, 4);
    EXPECT_EQ(read.m_pSteps[1].m_pNeeded, nullptr);
    EXPECT_FLOAT_EQ(read.m_pSteps[1].m_pForbidden->m_fHoldTime, 1.5f);
    EXPECT_EQ(read.m_pSteps[0].m_pNeeded->m_u8Done, 0) << "the done flag is not stored";
    // Cuts the record at every length from 0 to 26 bytes, so the end falls inside the head, the
    // counts and the commands in turn. The first load also has to free the complete record read
    // above.
    for (size_t n = 0; n < file.m_Bytes.size(); ++n)
    {
        CKTestMemFile cut(Bytes(file.m_Bytes.begin(), file.m_Bytes.begin() + long(n)));
        EXPECT_EQ(read.Load(&cut), 0) << n;
        EXPECT_EQ(read.m_pSteps, nullptr);
    }
    read.Destroy();
}
}  // namespace
