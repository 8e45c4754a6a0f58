// The switch: its record and its checks on the group starts, the saved
// record, the radio selection over its stones (the active group held down,
// a stone pressed in another group taking over, the last one winning), the
// activation passed to its stones, its command, accessor and saved state.
#include "Commun/K/KMeca/Switch/CKHkSwitch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "Commun/K/KMeca/Counter/KTestChallengeWorld.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/Switch/CKHkPressionStone.h"
#include "Commun/K/KMeca/Switch/KTestSwitch.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

namespace
{
using kdoor::STestTrigger;

// A switch over five stones in three groups: {0, 1}, {2}, {3, 4}.
struct SSwitch
{
    SSwitch()
    {
        m_D.m_pLeaf = &m_Node;
        m_D.m_GroupStarts = {0, 2, 3};
        for (CKHkPressionStone& r : m_aStones)
        {
            r.m_fPressedDepth = -0.2f;
            r.Start();
            m_D.m_Members.push_back(&r);
        }
    }
    ~SSwitch()
    {
        m_Trigger.reset();
        m_Switch.Destroy();
    }
    int Load(ESerializationType a_eType = eSerializationLevel)
    {
        CKTestMemFile out;
        kswitch::WriteSwitch(&out, m_D, a_eType);
        CKTestMemFile in(out.m_Bytes);
        int const iLoaded = m_Switch.Load(&in, a_eType);
        if (iLoaded == 1)
        {
            m_Trigger.emplace(m_Switch.m_oTriggerGroupChange);
            m_Switch.PostLoad(eSerializationLevel);
            m_Switch.Start();
            m_Switch.SetDefaultState(false);
            m_Switch.SectorNowValid();
        }
        return iLoaded;
    }
    void Frame()
    {
        m_C.m_S.m_Clock.Step(0.05f);
        m_Switch.Update(&m_C.m_S.m_Clock);
    }
    // Which stones are held down, as a string of 0 and 1.
    std::string Forced() const
    {
        std::string s;
        for (CKHkPressionStone const& r : m_aStones)
        {
            s += r.IsForced() ? '1' : '0';
        }
        return s;
    }
    // Pressed and fully down, as a stone that has just been pressed.
    void Press(unsigned a_u)
    {
        m_aStones[a_u].m_u32Flags |= CKHkPressionStone::c_u32FlagPressed;
        m_aStones[a_u].m_fDepth = -0.2f;
    }

    kchallenge::SChallengeWorld m_C;
    CNode m_Node;
    CKHkPressionStone m_aStones[5];
    kswitch::SSwitchData m_D;
    CKHkSwitch m_Switch;
    std::optional<STestTrigger> m_Trigger;
};

TEST(CKHkSwitchTest, LoadsItsGroupsAndRefusesStartsOutOfOrder)
{
    for (ESerializationType eType : {eSerializationLevel, eSerializationGame})
    {
        SSwitch s;
        ASSERT_EQ(s.Load(eType), 1);
        EXPECT_EQ(s.m_Switch.m_uGroupCount, 3);
        EXPECT_EQ(s.m_Switch.m_uMecaCount, 5);
        EXPECT_EQ(s.m_Switch.Member(4), &s.m_aStones[4]);
        EXPECT_EQ(s.m_Switch.GroupOf(1), 0u);
        EXPECT_EQ(s.m_Switch.GroupOf(2), 1u);
        EXPECT_EQ(s.m_Switch.GroupOf(4), 2u);
    }
    struct SCase
    {
        char const* m_szName;
        std::vector<uint8_t> m_Starts;
        int m_iLoaded;
    };
    SCase const aCases[] = {
        {"first start not 0", {1, 2, 3}, 0},
        {"decreasing", {0, 3, 2}, 0},
        {"above the member count", {0, 2, 6}, 0},
        {"equal starts: an empty group", {0, 2, 2}, 1},
        {"a start at the count: an empty last group", {0, 2, 5}, 1},
        {"no group", {}, 1},
    };
    for (SCase const& c : aCases)
    {
        SSwitch s;
        s.m_D.m_GroupStarts = c.m_Starts;
        EXPECT_EQ(s.Load(), c.m_iLoaded) << c.m_szName;
        if (!c.m_iLoaded)
        {
            EXPECT_EQ(s.m_Switch.m_apMecas, nullptr) << c.m_szName << ": nothing kept";
            EXPECT_EQ(s.m_Switch.m_uGroupCount, 0) << c.m_szName;
        }
    }
    SSwitch whole;
    CKTestMemFile out;
    kswitch::WriteSwitch(&out, whole.m_D);
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKHkSwitch sw;
        CKTestMemFile in(std::vector<uint8_t>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        EXPECT_EQ(sw.Load(&in, eSerializationLevel), 0) << "cut at " << uCut;
    }
    // A second record replaces the first: its arrays freed (the leak checker sees them otherwise).
    SSwitch twice;
    ASSERT_EQ(twice.Load(), 1);
    twice.m_D.m_GroupStarts = {0};
    twice.m_D.m_Members.resize(2);
    ASSERT_EQ(twice.Load(), 1);
    EXPECT_EQ(twice.m_Switch.m_uGroupCount, 1);
    EXPECT_EQ(twice.m_Switch.m_uMecaCount, 2);
    // A record of fewer groups read over a switch whose active group was
    // past them: the update must not read a group start that is not there.
    SSwitch fewer;
    ASSERT_EQ(fewer.Load(), 1);
    uint8_t u8Last = 2;
    ASSERT_EQ(fewer.m_Switch.MessageProc(CKHkSwitch::c_usSelect, &u8Last), 0u);
    ASSERT_EQ(fewer.m_Switch.m_uActiveGroup, 2);
    fewer.m_D.m_GroupStarts = {0};
    CKTestMemFile record;
    kswitch::WriteSwitch(&record, fewer.m_D, eSerializationGame);
    CKTestMemFile in(record.m_Bytes);
    ASSERT_EQ(fewer.m_Switch.Load(&in, eSerializationGame), 1);
    EXPECT_EQ(fewer.m_Switch.m_uActiveGroup, 0) << "the only group left";
    fewer.Frame();
    EXPECT_EQ(fewer.Forced(), "11111");
}

TEST(CKHkSwitchTest, SavesItsFieldsAsTheyWereRead)
{
    for (ESerializationType eType : {eSerializationLevel, eSerializationGame})
    {
        SSwitch s;
        ASSERT_EQ(s.Load(eType), 1);
        CKTestMemFile saved;
        ASSERT_EQ(s.m_Switch.Save(&saved, eType), 1);
        CKTestMemFile expected;
        kswitch::SSwitchData d = s.m_D;
        // The trigger starter writes nothing when saved.
        kswitch::WriteSwitchFields(&expected, d, eSerializationGame);
        EXPECT_EQ(saved.m_Bytes, expected.m_Bytes);
        CKHkSwitch again;
        CKTestMemFile in(saved.m_Bytes);
        ASSERT_EQ(again.Load(&in, eSerializationGame), 1);
        EXPECT_EQ(again.m_uGroupCount, 3);
        EXPECT_EQ(again.Member(3), &s.m_aStones[3]);
        again.Destroy();
    }
}

TEST(CKHkSwitchTest, APressedStoneOfAnotherGroupTakesOverAndTheOthersRise)
{
    SSwitch s;
    ASSERT_EQ(s.Load(), 1);
    EXPECT_EQ(s.Forced(), "11000") << "group 0 held down once valid";
    // Group 0's stones are not down yet: the selection is applied again, nothing fires.
    s.Frame();
    EXPECT_EQ(s.Forced(), "11000");
    EXPECT_FALSE(s.m_Trigger->Fired());
    s.Press(0);
    s.Press(1);
    s.Frame();
    EXPECT_FALSE(s.m_Trigger->Fired()) << "a stone of the active group changes nothing";
    // A stone of group 2 pressed but still on its way down does not count.
    s.m_aStones[3].m_u32Flags |= CKHkPressionStone::c_u32FlagPressed;
    s.m_aStones[3].m_fDepth = -0.1f;
    s.Frame();
    EXPECT_FALSE(s.m_Trigger->Fired());
    s.Press(3);
    s.Frame();
    EXPECT_TRUE(s.m_Trigger->Fired());
    EXPECT_EQ(s.m_Switch.m_uActiveGroup, 2);
    EXPECT_EQ(s.Forced(), "00011") << "the other stones may rise";
    // Two groups pressed in one update: the last scanned wins, the trigger fires for each.
    for (unsigned u : {3u, 4u})
    {
        s.Press(u);
    }
    s.Press(0);
    s.Press(2);
    s.m_aStones[1].m_u32Flags &= ~CKHkPressionStone::c_u32FlagPressed;
    s.Frame();
    EXPECT_TRUE(s.m_Trigger->Fired());
    EXPECT_EQ(s.m_Switch.m_uActiveGroup, 1);
    EXPECT_EQ(s.Forced(), "00100");
}

TEST(CKHkSwitchTest, CommandActivationAccessorAndSavedState)
{
    SSwitch s;
    ASSERT_EQ(s.Load(), 1);
    uint8_t u8Group = 2;
    EXPECT_EQ(s.m_Switch.MessageProc(CKHkSwitch::c_usSelect, &u8Group), 0u);
    EXPECT_EQ(s.m_Switch.m_uActiveGroup, 2);
    u8Group = 3;
    s.m_Switch.MessageProc(CKHkSwitch::c_usSelect, &u8Group);
    EXPECT_EQ(s.m_Switch.m_uActiveGroup, 2) << "a group past the count is ignored";

    // 0x900 reaches every member, then the active group is held down.
    uint8_t u8Off = 0;
    EXPECT_EQ(s.m_Switch.MessageProc(IKHkMeca::c_usActivation, &u8Off), 0u);
    for (CKHkPressionStone const& r : s.m_aStones)
    {
        EXPECT_FALSE(r.IsActivated());
    }
    EXPECT_EQ(s.Forced(), "00011");
    s.Press(0);
    s.Frame();
    EXPECT_EQ(s.m_Switch.m_uActiveGroup, 2) << "a deactivated switch does not change group";

    SKAccessor const accessor = KAskAccessor(&s.m_Switch, CKHkSwitch::c_u32AccessorGroup);
    ASSERT_TRUE(accessor.IsValid());
    EXPECT_EQ(accessor.m_eKind, eValueInt);
    EXPECT_EQ(accessor.m_pfFunction(&s.m_Switch, 0).m_i32, 2);
    struct SCase
    {
        uint32_t m_u32Kind, m_u32Value;
        uint8_t m_u8Group;
    };
    SCase const aCases[] = {{153, 1, 1}, {153, 2, 2}, {153, 3, 0}, {152, 1, 0}};
    for (SCase const& c : aCases)
    {
        SApplyGameState const state{c.m_u32Kind, c.m_u32Value};
        EXPECT_EQ(s.m_Switch.SetGameState(&state), 1);
        EXPECT_EQ(s.m_Switch.m_uActiveGroup, c.m_u8Group) << c.m_u32Kind << " " << c.m_u32Value;
    }
}

TEST(CKHkSwitchTest, AMemberThatIsNoStoneIsSkipped)
{
    SSwitch s;
    CNode notAStone;
    s.m_D.m_Members[1] = &notAStone;
    ASSERT_EQ(s.Load(), 1);
    EXPECT_EQ(s.m_Switch.Member(1), nullptr);
    EXPECT_EQ(s.Forced(), "10000");
    s.Press(0);
    s.Press(3);
    s.Frame();
    EXPECT_EQ(s.m_Switch.m_uActiveGroup, 2);
    uint8_t u8On = 1;
    EXPECT_EQ(s.m_Switch.MessageProc(IKHkMeca::c_usActivation, &u8On), 0u);
}
}  // namespace
