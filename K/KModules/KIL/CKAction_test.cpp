// Action evaluation over scripted value bytes, and the action record.
#include "K/KModules/KIL/CKAction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "K/KModules/KIL/KTestInput.h"

namespace
{
using namespace kil;

// One action over a control byte and its reference, with a clock.
struct SActionBench
{
    // Wires slot 4, the active one, directly to the bench's own bytes, with no input module
    // involved. The mapping then points into this object, so a copy of a bench would still read
    // the original's bytes. The action starts out waiting, with reference 0.
    SActionBench(bool a_bContinuous, IKFilter* a_pFilter = nullptr)
    {
        m_Mapping.m_apValues[4] = &m_u8Value;
        m_Mapping.m_apReferences[4] = &m_u8Reference;
        m_Action.m_pMapping = &m_Mapping;
        m_Action.m_pFilter = a_pFilter;
        m_Action.m_u8Continuous = a_bContinuous ? 1 : 0;
    }
    // The state byte is kept between calls on purpose: GetAction takes the previous state from it
    // before overwriting it.
    uint8_t Frame(uint8_t a_u8Raw, float a_fGame = 0.0f)
    {
        m_u8Value = a_u8Raw;
        m_Time.Set(a_fGame, 0.0f);
        m_Action.GetAction(&m_u8State, &m_Time);
        return m_u8State;
    }
    // Each frame runs at game time 0, so this suits checks of the state and not of the press
    // times.
    std::vector<uint8_t> Frames(std::vector<uint8_t> const& a_Raw)
    {
        std::vector<uint8_t> out;
        for (uint8_t u8 : a_Raw)
        {
            out.push_back(Frame(u8));
        }
        return out;
    }
    uint8_t m_u8Value = 0;
    uint8_t m_u8Reference = 0;
    uint8_t m_u8State = 0;
    CKMapping m_Mapping;
    CKAction m_Action;
    CTestTime m_Time;
};

TEST(CKAction, PulseReportsOncePerPress)
{
    // The first 255 leaves reference 0, is reported and latches the action. The held frames then
    // give 0, the raw 0 releases the latch, and the next 255 is reported once more.
    SActionBench bench(false);
    EXPECT_EQ(bench.Frames({255, 255, 255, 255, 255, 0, 255, 255}),
              (std::vector<uint8_t>{255, 0, 0, 0, 0, 0, 255, 0}));
}

TEST(CKAction, ContinuousReportsTheFilteredValue)
{
    CKFilterAnalog analog;
    SActionBench bench(true, &analog);
    // The analog filter turns 10 and 80 into 0, which equals the reference, so the action is still
    // waiting there. 81 passes the filter, ends the wait and is reported as it is.
    EXPECT_EQ(bench.Frames({10, 80, 81, 200, 0}), (std::vector<uint8_t>{0, 0, 81, 200, 0}));
}

// While waiting, the filtered value is compared with the reference byte.
TEST(CKAction, WaitsForTheFilteredValueToLeaveTheReference)
{
    // The binary filter turns raw 200 into 255. Reference 255 therefore matches and the action
    // keeps waiting, while reference 200, equal to the raw byte only, ends the wait.
    for (auto [u8Reference, u8Expected] : {std::pair<uint8_t, uint8_t>{255, 0}, {200, 255}})
    {
        CKFilterBinary binary;
        SActionBench bench(true, &binary);
        bench.m_u8Reference = u8Reference;
        EXPECT_EQ(bench.Frame(200), u8Expected) << "reference " << int(u8Reference);
        EXPECT_EQ(bench.m_Action.m_u8WaitingForChange, u8Expected ? 0 : 1);
        EXPECT_FLOAT_EQ(bench.m_Action.m_fTimePressed, 0.0f) << "times untouched while waiting";
    }
}

TEST(CKAction, TimePressedCountsFromTheFirstNonZeroRawFrame)
{
    CKFilterBinary binary;  // 100 is below its threshold: filtered to 0
    SActionBench bench(true, &binary);
    bench.Frame(255, 0.5f);  // leaves the reference: times count from here on
    // A raw 0 moves the press start to the current time, here 1.0, and the presses below are
    // measured from it.
    bench.Frame(0, 1.0f);
    EXPECT_FLOAT_EQ(bench.m_Action.m_fPressStart, 1.0f);
    // The state is 0, yet the raw byte is not, so the time runs: 1.5 - 1.0 = 0.5.
    EXPECT_EQ(bench.Frame(100, 1.5f), 0);
    EXPECT_FLOAT_EQ(bench.m_Action.m_fTimePressed, 0.5f) << "whatever the filter says";
    // The start has not moved since 1.0, so this gives 2.25 - 1.0 = 1.25.
    bench.Frame(200, 2.25f);
    EXPECT_FLOAT_EQ(bench.m_Action.m_fTimePressed, 1.25f);
    bench.Frame(0, 3.0f);
    EXPECT_FLOAT_EQ(bench.m_Action.m_fTimePressed, 0.0f) << "a release clears it";
    EXPECT_FLOAT_EQ(bench.m_Action.m_fPressStart, 3.0f);
}

TEST(CKAction, WithoutBindingReadsZeroAndKeepsItsTimes)
{
    SActionBench bench(true);
    bench.m_Action.m_fTimePressed = 0.75f;
    // First only the value pointer is missing, later the whole mapping. Both take the early
    // return, which comes before the times are updated.
    bench.m_Mapping.m_apValues[4] = nullptr;
    bench.m_u8State = 9;
    EXPECT_EQ(bench.Frame(255, 5.0f), 0);
    bench.m_Action.m_pMapping = nullptr;
    // Set again because the frame before wrote 0. The 9 shows that the state is really overwritten
    // and that the previous state is taken even without a binding.
    bench.m_u8State = 9;
    EXPECT_EQ(bench.Frame(255, 6.0f), 0);
    EXPECT_FLOAT_EQ(bench.m_Action.m_fTimePressed, 0.75f);
    EXPECT_EQ(bench.m_Action.m_u8Previous, 9);
}

TEST(CKAction, ActivatesAMappingSlotAndResets)
{
    SActionBench bench(false);
    uint8_t u8Other = 77, u8OtherReference = 0;
    bench.m_Mapping.m_apValues[2] = &u8Other;
    bench.m_Mapping.m_apReferences[2] = &u8OtherReference;
    bench.m_Action.ActivateActionMappingConfig(eCommandMapping2);
    // The 0 goes to the bench's own byte, which the active slot no longer reads; 77 comes from the
    // byte bound to slot 2. It differs from both the reference and the previous state, so the
    // pulse fires and latches, which gives the reset something to clear.
    EXPECT_EQ(bench.Frame(0), 77);
    bench.m_Action.ResetAction();
    EXPECT_EQ(bench.m_Action.m_u8WaitingForChange, 1);
    EXPECT_EQ(bench.m_Action.m_u8Latched, 0);
}

TEST(CKActionConfig, RoundTripsEveryFilterKind)
{
    // Besides the ordinary records there are threshold records with one state and with none, which
    // still carry one value, and an unknown kind that has no filter data.
    std::vector<CKActionConfig> const configs = {
        Action(0, {E{0, 3, 1}, E{1, 9, 0}}, 1, {100, 5, 250, 1}),
        Action(1, {E{2, 4, 0}}, 0, {4, 10, 1, 20, 2, 30, 3, 4}),
        Action(1, {}, 0, {1, 42}),
        Action(1, {}, 1, {0, 7}),
        Action(2, {}, 1, {60}),
        Action(9, {E{0, 0, 0}}, 1),
    };
    CKTestMemFile file;
    for (CKActionConfig const& c : configs)
    {
        // The records lie back to back in one file, so a Load that took a byte too many or too few
        // would upset the ones after it.
        ASSERT_EQ(c.Save(&file), 1);
    }
    file.m_uPosition = 0;
    for (CKActionConfig const& c : configs)
    {
        CKActionConfig read;
        read.Initialize();
        ASSERT_EQ(read.Load(&file), 1);
        EXPECT_EQ(read.m_u8FilterKind, c.m_u8FilterKind);
        EXPECT_EQ(read.m_u8StateCount, c.m_u8StateCount);
        EXPECT_EQ(0, std::memcmp(read.m_au8Values, c.m_au8Values, 4));
        EXPECT_EQ(0, std::memcmp(read.m_au8Thresholds, c.m_au8Thresholds, 3));
        EXPECT_EQ(read.m_u8Release, c.m_u8Release);
        EXPECT_EQ(read.m_u8Continuous, c.m_u8Continuous);
        EXPECT_EQ(read.m_aEntries[0].m_u8Control, c.m_aEntries[0].m_u8Control);
        EXPECT_EQ(read.NeedsMapping(), c.NeedsMapping());
    }
    EXPECT_EQ(file.m_uPosition, file.m_Bytes.size());
    CKActionConfig cut;
    // Ten bytes end inside the 13-byte head, so the first read already fails.
    CKTestMemFile truncated(Bytes(file.m_Bytes.begin(), file.m_Bytes.begin() + 10));
    EXPECT_EQ(cut.Load(&truncated), 0);
}

// Records written by hand, a different value in every field: a reader that
// swaps two fields fails here, where a round trip through Save would not.
TEST(CKActionConfig, ReadsHandWrittenRecordsFieldByField)
{
    struct SCase
    {
        Bytes m_Tail;  // after the four entries: kind, filter data, continuous flag
        uint8_t m_u8Kind;
        uint8_t m_u8States;
        uint8_t m_au8Thresholds[3];
        uint8_t m_au8Values[4];
        uint8_t m_u8Release;
        uint8_t m_u8Continuous;
    };
    // Four triplets of type, control and device. The last type, 4, is no device type, and Load is
    // expected to store it unchanged.
    Bytes const entries = {0, 5, 1, 1, 77, 3, 2, 9, 2, 4, 31, 6};
    // In the second row, 1 is the kind and 3 the state count, then come the pairs 60, 11 and 140,
    // 22, the last value 33 and the flag 0. Fields that a kind does not use are expected to be 0.
    SCase const cases[] = {
        {{0, 101, 7, 222, 1, 1}, 0, 0, {101, 0, 0}, {7, 222, 0, 0}, 1, 1},
        {{1, 3, 60, 11, 140, 22, 33, 0}, 1, 3, {60, 140, 0}, {11, 22, 33, 0}, 0, 0},
        {{1, 4, 10, 1, 20, 2, 30, 3, 44, 1}, 1, 4, {10, 20, 30}, {1, 2, 3, 44}, 0, 1},
        {{2, 45, 1}, 2, 0, {45, 0, 0}, {0, 0, 0, 0}, 0, 1},
        {{7, 1}, 7, 0, {0, 0, 0}, {0, 0, 0, 0}, 0, 1},
    };
    for (SCase const& c : cases)
    {
        Bytes bytes = entries;
        bytes.insert(bytes.end(), c.m_Tail.begin(), c.m_Tail.end());
        CKTestMemFile file(bytes);
        CKActionConfig read;
        read.Initialize();
        ASSERT_EQ(read.Load(&file), 1) << int(c.m_u8Kind);
        // Catches a wrong record length even when the fields match: the last case has to end after
        // 12 + 2 = 14 bytes.
        EXPECT_EQ(file.m_uPosition, bytes.size()) << int(c.m_u8Kind);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(read.m_aEntries[i].m_u8Type, entries[3 * i]) << i;
            EXPECT_EQ(read.m_aEntries[i].m_u8Control, entries[3 * i + 1]) << i;
            EXPECT_EQ(read.m_aEntries[i].m_u8Device, entries[3 * i + 2]) << i;
        }
        EXPECT_EQ(read.m_u8FilterKind, c.m_u8Kind);
        EXPECT_EQ(read.m_u8StateCount, c.m_u8States) << int(c.m_u8Kind);
        EXPECT_EQ(0, std::memcmp(read.m_au8Thresholds, c.m_au8Thresholds, 3)) << int(c.m_u8Kind);
        EXPECT_EQ(0, std::memcmp(read.m_au8Values, c.m_au8Values, 4)) << int(c.m_u8Kind);
        EXPECT_EQ(read.m_u8Release, c.m_u8Release) << int(c.m_u8Kind);
        EXPECT_EQ(read.m_u8Continuous, c.m_u8Continuous) << int(c.m_u8Kind);
    }
}

TEST(CKMapping, RefusesWhatTheDevicesDoNotHave)
{
    CInputWorld w;
    ASSERT_EQ(w.Load(StandardRecord()), 1);  // one pad, one keyboard, no mouse
    CKMapping mapping;
    struct SCase
    {
        EMappingType m_eType;
        uint8_t m_u8Device, m_u8Control;
        int m_iCode;
    };
    // The rows sit on both sides of the limits: control 23 is accepted on the pad and 24 refused,
    // 143 on the keyboard and 144 refused. A missing second pad gives the same code as a bad pad
    // control, and the refusal codes differ by device type.
    SCase const aCases[] = {
        {eMappingPad, 0, 23, 1},      {eMappingPad, 0, 24, 0x30001},       {eMappingPad, 1, 0, 0x30001},
        {eMappingMouse, 0, 13, 0x30002}, {eMappingKeyboard, 0, 143, 1}, {eMappingKeyboard, 0, 144, 0x30003},
        {EMappingType(3), 0, 0, 0x30004}, {eMappingNone, 0, 0, 0x30004},
    };
    for (SCase const& c : aCases)
    {
        uint8_t u8Device = c.m_u8Device, u8Control = c.m_u8Control;
        // Starting from a non-null pointer makes the null check below meaningful: a refused call
        // has to clear the slot and not merely leave it alone.
        mapping.m_apValues[2] = &u8Device;  // replaced whatever the answer
        EXPECT_EQ(mapping.InitializeData(&u8Device, &u8Control, &w.m_Input, c.m_eType, 2), c.m_iCode)
            << c.m_eType << " " << int(c.m_u8Control);
        EXPECT_EQ(mapping.m_apValues[2] != nullptr, c.m_iCode == 1);
        mapping.m_apValues[2] = &u8Device;
        // The form that takes plain values answers 1 for every row, so a refusal shows only in the
        // null reference.
        EXPECT_EQ(mapping.InitializeData(c.m_u8Device, c.m_u8Control, &w.m_Input, c.m_eType, 2), 1);
        EXPECT_EQ(mapping.m_apReferences[2] != nullptr, c.m_iCode == 1) << "silently null";
    }
}
}  // namespace
