// The plain state table: the order of exit, store and enter on a change,
// the update's switch, a re-entered state, indexes past the table, and
// overridden rows reached through the same table.
#include "Commun/K/Tools/TStateTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Two virtual rows write what they receive to a log, and the tests compare that log with the exact
// sequence of calls the table should make. An entry holds the row, the event, the index passed,
// and the table's current state read back at that moment, which shows whether the store came
// before or after the call. Each test points m_pTable at its table before the first change,
// because Row reads through it unconditionally. m_u8Answer sets what an update answers and so
// steers the table's next switch.
class CStateTableOwner
{
public:
    virtual ~CStateTableOwner() = default;
    virtual uint8_t RowA(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8State) { return Row("A", a_eEvent, a_u8State); }
    virtual uint8_t RowB(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8State) { return Row("B", a_eEvent, a_u8State); }
    uint8_t Row(char const* a_szName, STATE_EVENT a_eEvent, uint8_t a_u8State)
    {
        // Indexed by the event's value, so the names must stay in the order of the STATE_EVENT
        // values: update 0, enter 1, exit 2.
        static char const* const s_aszEvents[] = {"update", "enter", "exit"};
        m_Log.push_back(std::string(a_szName) + " " + s_aszEvents[a_eEvent] + " " + std::to_string(a_u8State) +
                        " (current " + std::to_string(m_pTable->GetCurrent()) + ")");
        // Only an update's answer counts: Change discards what a row returns on enter and exit, so
        // those answer 0.
        return a_eEvent == eStateUpdate ? m_u8Answer : 0;
    }
    TStateTable<CStateTableOwner>* m_pTable = nullptr;
    std::vector<std::string> m_Log;
    uint8_t m_u8Answer = 0;
};

class COverridingOwner : public CStateTableOwner
{
public:
    uint8_t RowB(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8State) override
    {
        return Row("B'", a_eEvent, a_u8State);
    }
};

// The position is the state's index: RowA is state 0, RowB state 1.
constexpr TStateTable<CStateTableOwner>::FState s_aStateTableRows[] = {&CStateTableOwner::RowA,
                                                                       &CStateTableOwner::RowB};

TEST(TStateTable, ChangeLeavesForTheNewStateStoresThenEntersFromTheOld)
{
    CStateTableOwner owner;
    TStateTable<CStateTableOwner> table;
    owner.m_pTable = &table;
    ASSERT_TRUE(table.Initialize(s_aStateTableRows, 2));
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetCurrent(), c_u8NoState);
    table.Change(&owner, nullptr, 0);
    table.Change(&owner, nullptr, 1);
    table.Change(&owner, nullptr, 1);  // entered again
    // The first number is the other state of the change, 255 when there was none. Exits still show
    // the old state as current, enters already the new one.
    std::vector<std::string> const expected = {
        "A enter 255 (current 0)", "A exit 1 (current 0)", "B enter 0 (current 1)",
        "B exit 1 (current 1)",    "B enter 1 (current 1)",
    };
    EXPECT_EQ(owner.m_Log, expected);
}

TEST(TStateTable, UpdateSwitchesOnlyWhenTheAnswerDiffers)
{
    CStateTableOwner owner;
    TStateTable<CStateTableOwner> table;
    owner.m_pTable = &table;
    ASSERT_TRUE(table.Initialize(s_aStateTableRows, 2));
    EXPECT_EQ(table.Update(&owner, nullptr), c_u8NoState) << "nothing runs without a state";
    EXPECT_TRUE(owner.m_Log.empty());
    table.Change(&owner, nullptr, 0);
    owner.m_Log.clear();
    owner.m_u8Answer = 0;
    EXPECT_EQ(table.Update(&owner, nullptr), 0);
    owner.m_u8Answer = 1;
    EXPECT_EQ(table.Update(&owner, nullptr), 1);
    // The first update answers 0, the current state, and logs one line; the second answers 1,
    // which adds the exit and the enter.
    std::vector<std::string> const expected = {"A update 0 (current 0)", "A update 0 (current 0)",
                                               "A exit 1 (current 0)", "B enter 0 (current 1)"};
    EXPECT_EQ(owner.m_Log, expected);
}

TEST(TStateTable, AnIndexPastTheTableIsNoState)
{
    CStateTableOwner owner;
    TStateTable<CStateTableOwner> table;
    owner.m_pTable = &table;
    ASSERT_TRUE(table.Initialize(s_aStateTableRows, 2));
    table.Change(&owner, nullptr, 1);
    owner.m_Log.clear();
    owner.m_u8Answer = 7;  // past the table
    EXPECT_EQ(table.Update(&owner, nullptr), c_u8NoState);
    // The exit receives 255, not the answered 7: Change maps the index before it calls the old
    // row.
    std::vector<std::string> const expected = {"B update 1 (current 1)", "B exit 255 (current 1)"};
    EXPECT_EQ(owner.m_Log, expected);
    table.Change(&owner, nullptr, 200);
    EXPECT_EQ(table.GetCurrent(), c_u8NoState);
    EXPECT_EQ(owner.m_Log.size(), 2u) << "no row runs for an index past the table";
}

TEST(TStateTable, FreeEmptiesTheTableAndForgetsTheState)
{
    CStateTableOwner owner;
    TStateTable<CStateTableOwner> table;
    owner.m_pTable = &table;
    ASSERT_TRUE(table.Initialize(s_aStateTableRows, 2));
    table.Change(&owner, nullptr, 1);
    table.Free();
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.GetCurrent(), c_u8NoState);
    // Drops the enter logged before Free, so the log shows only what the emptied table runs. With
    // count 0 even index 0 is past the end.
    owner.m_Log.clear();
    table.Change(&owner, nullptr, 0);
    EXPECT_EQ(table.GetCurrent(), c_u8NoState);
    EXPECT_TRUE(owner.m_Log.empty());
}

TEST(TStateTable, OverriddenRowsAreReachedThroughTheBaseTable)
{
    COverridingOwner owner;
    TStateTable<CStateTableOwner> table;
    owner.m_pTable = &table;
    ASSERT_TRUE(table.Initialize(s_aStateTableRows, 2));
    // A pointer to a virtual member is resolved on the object at the call, so the base's RowB
    // entry runs the override.
    table.Change(&owner, nullptr, 1);
    ASSERT_EQ(owner.m_Log.size(), 1u);
    EXPECT_EQ(owner.m_Log[0], "B' enter 255 (current 1)");
}
}  // namespace
