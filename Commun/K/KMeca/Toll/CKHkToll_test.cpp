// The toll: its record, the use test in front of the booth, payment with
// money equal to the price and refusal below it, the window's states with
// their animations and sounds, the game state that opens it for good, and
// the contextual action query.
#include "Commun/K/KMeca/Toll/CKHkToll.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KGameManager/CKPlayer.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/KTestMecaRig.h"
#include "Commun/K/KMeca/Toll/KTestToll.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/KTestSound.h"

namespace
{
using khero::CTestHero;
using khero::CTestHeroGroup;
using kdoor::STestTrigger;
using ktoll::STollData;
using ktoll::WriteToll;

// A game manager whose money the test sets, logging what the toll asks of it.
class CMoneyManager : public TKTestClass<12, 241, IKCommonGameManager>
{
public:
    unsigned GetPlayerClassIndent() override { return CKPlayer::c_uIdent; }
    unsigned GetGameStructureClassIdent() override { return KMakeIdent(12, 213); }
    unsigned int ExtPlayerGetMoney() const override { return m_uMoney; }
    // Subtracts without a check, so a withdrawal above the balance would wrap round to a huge
    // number; the toll must compare first. The log entry lets a test see the exact amount and the
    // number of calls.
    void ExtPlayerWithdrawMoney(unsigned int a_uAmount) override
    {
        m_uMoney -= a_uAmount;
        m_Log.push_back("withdraw " + std::to_string(a_uAmount));
    }
    // The method is const, which is why the log is mutable.
    void ExtPlayerShowMoney() const override { m_Log.push_back("show money"); }
    unsigned m_uMoney = 0;
    mutable std::vector<std::string> m_Log;
};

// A booth at the origin facing +z, its volume at (0, 0, 1); the leader
// (Corlan) 1.5 in front of it facing it; animations of 0.5 s.
struct SToll
{
    SToll()
    {
        m_Volume.LocalMatrix().pos = LwV3d{0.0f, 0.0f, 1.0f};
        m_Manager.m_apLevelObjects[1] = &m_Heroes.m_Group;
        m_S.m_W.m_World.m_pPages->SetKGameManager(&m_Manager);
        Place({0.0f, 0.0f, 1.5f}, {0.0f, 0.0f, -1.0f});
        // The slots follow the record's order: the hook's node first, then the toll's sounds,
        // booth, animations and volume. Tests swap a slot by this index to put in a wrong kind.
        m_D.m_apRefs[0] = &m_Node;
        m_D.m_apRefs[1] = &m_Sounds.m_Dictionary;
        m_D.m_apRefs[2] = &m_Booth;
        m_D.m_apRefs[3] = &m_Anims.m_Dictionary;
        m_D.m_apRefs[4] = &m_Volume;
    }
    // The manager is a member declared after m_S and so dies before it; the pages must let go of
    // the pointer first.
    ~SToll()
    {
        m_Toll.Destroy();
        m_S.m_W.m_World.m_pPages->SetKGameManager(nullptr);
    }
    // Writes the record, reads it back and then makes the calls that bring a toll into play, in
    // their required order: SetDefaultState clears the flags that SectorNowValid then fills. After
    // a failed load none of these calls is made.
    int Load()
    {
        CKTestMemFile out;
        WriteToll(&out, m_D);
        CKTestMemFile in(out.m_Bytes);
        int const iLoaded = m_Toll.Load(&in, eSerializationLevel);
        if (iLoaded == 1)
        {
            m_Toll.Start();
            m_Toll.SetDefaultState(false);
            m_Toll.SectorNowValid();
            // The volume's world place as the scene pass leaves it (the booth stands at the origin).
            m_Volume.WorldMatrix().pos = m_Volume.LocalMatrix().pos;
            // Drops what the set-up logged, so Played() reports only sounds caused by the test
            // itself.
            m_S.m_Host.m_Log.clear();
        }
        return iLoaded;
    }
    void Place(CVector3 const& a_vPosition, CVector3 const& a_vDirection)
    {
        m_Leader.m_vPosition = a_vPosition;
        m_Leader.m_vDirection = a_vDirection;
    }
    void Press(bool a_bPressed)
    {
        // Only the action bit is changed; the leader's other control flags stay as they are.
        m_Leader.m_u32ControlFlags = a_bPressed ? m_Leader.m_u32ControlFlags | IKHkHero::eCtrlStickAction
                                                : m_Leader.m_u32ControlFlags & ~IKHkHero::eCtrlStickAction;
    }
    // One frame; answers whether the toll was offered in it.
    bool Frame(float a_fStep = 0.1f)
    {
        // Cleared before the update, so an offer left from an earlier frame cannot pass for one
        // made in this frame.
        m_Manager.InternResetHeroControlInfos();
        m_S.m_Clock.Step(a_fStep);
        m_Toll.Update(&m_S.m_Clock);
        return m_Manager.m_pUsableObject == &m_Toll;
    }
    // The states met until the toll is back in state 0 (at most 100 frames).
    std::vector<int> RunToStatique()
    {
        std::vector<int> states;
        for (int i = 0; i < 100; ++i)
        {
            // A frame runs before the first look, so a toll resting at the start still gets one
            // update. If it never comes back, the list ends without 0 and the comparison in the
            // test fails.
            Frame();
            if (states.empty() || states.back() != m_Toll.GetState())
            {
                states.push_back(m_Toll.GetState());
            }
            if (m_Toll.GetState() == CKHkToll::eStateStatique)
            {
                break;
            }
        }
        return states;
    }
    std::vector<std::string> Played() const { return m_S.m_Host.Only("play "); }

    // Members are built in the order written and destroyed in reverse. The sound world must come
    // first because the sounds are built from it, and the toll last so that it goes before all it
    // points to.
    ksl::CSoundWorld m_S;
    bool const m_bWaves = (m_S.SetDictionaries({CKHkToll::eSoundCount}), true);  // before the sounds resolve their waves
    kmeca::TNamedSounds<CKHkToll::eSoundCount> m_Sounds{m_S, {"opening", "open", "paid", "refused", "closing"}};
    kmeca::TTestAnimations<5> m_Anims{0.5f};
    CAnimatedNode m_Booth;
    CNode m_Node;
    CKAABB m_Volume;
    kmeca::TLeaderPair<> m_Heroes;
    CTestHero& m_Leader = m_Heroes.m_Leader;
    CTestHero& m_Follower = m_Heroes.m_Follower;
    CMoneyManager m_Manager;
    STollData m_D;
    CKHkToll m_Toll;
};

TEST(CKHkTollTest, LoadsItsRecordAndRefusesWhatCannotBeRead)
{
    SToll w;
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_Toll.m_pAnimatedNode, &w.m_Booth);
    EXPECT_EQ(w.m_Toll.m_pCollisionVolume, &w.m_Volume);
    EXPECT_EQ(w.m_Toll.m_uPrice, 10u);
    EXPECT_EQ(w.m_Toll.m_States.GetCount(), CKHkToll::eStateCount);
    EXPECT_EQ(w.m_Volume.m_pParent, &w.m_Node) << "hung under the booth while the sector is valid";
    struct SCase
    {
        char const* m_szName;
        int m_iRef;  // which reference takes the wrong object
        float m_fFloat0;
    };
    // Each case spoils one thing and keeps the rest good. Index 0 means no reference is swapped,
    // so the last case fails on its distance alone.
    for (SCase const& c : {SCase{"sounds of another kind", 1, 4.0f}, SCase{"node of another kind", 2, 4.0f},
                           SCase{"animations of another kind", 3, 4.0f}, SCase{"volume of another kind", 4, 4.0f},
                           SCase{"distance NaN", 0, std::numeric_limits<float>::quiet_NaN()}})
    {
        SToll s;
        if (c.m_iRef)
        {
            // A hero is none of the kinds the toll's references accept, so the same object serves
            // for all four slots.
            s.m_D.m_apRefs[c.m_iRef] = &s.m_Leader;
        }
        s.m_D.m_afFloats[0] = c.m_fFloat0;
        EXPECT_EQ(s.Load(), 0) << c.m_szName;
    }
    CKTestMemFile out;
    WriteToll(&out, w.m_D);
    // Cuts the record at each length from 0 to one byte short of the whole, so the end of the file
    // falls inside every field once; each cut must make the load fail.
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile in(std::vector<unsigned char>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        // A new toll for each cut, since a failed load leaves the members read before the cut
        // filled.
        CKHkToll toll;
        EXPECT_EQ(toll.Load(&in, eSerializationLevel), 0) << uCut;
        toll.Destroy();
    }
    // The file is empty, so an answer of 1 shows that the toll's own fields are not read for this
    // type.
    CKTestMemFile game;
    CKHkToll toll;
    EXPECT_EQ(toll.Load(&game, eSerializationGame), 1) << "other types: the hook's record only";
}

TEST(CKHkTollTest, OfferedOnlyToALeaderInReachFacingTheBooth)
{
    struct SCase
    {
        char const* m_szName;
        CVector3 m_vPosition;
        CVector3 m_vDirection;
        bool m_bOffered;
    };
    // The volume is at z = 1. At z = 3 the squared distance is 4 and still in reach; at 3.01 it is
    // 4.0401 and out. Facing products of -0.6 and -0.5 lie on either side of the strict facing
    // test. At z = 0.4 the leader is only 0.6 from the volume, so the front test alone turns him
    // away.
    SCase const cases[] = {
        {"in front, facing", {0.0f, 0.0f, 1.5f}, {0.0f, 0.0f, -1.0f}, true},
        {"at the reach", {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, -1.0f}, true},
        {"beyond the reach", {0.0f, 0.0f, 3.01f}, {0.0f, 0.0f, -1.0f}, false},
        {"facing away", {0.0f, 0.0f, 1.5f}, {0.0f, 0.0f, 1.0f}, false},
        {"facing across", {0.0f, 0.0f, 1.5f}, {1.0f, 0.0f, 0.0f}, false},
        {"facing just past the threshold", {0.0f, 0.0f, 1.5f}, {0.8f, 0.0f, -0.6f}, true},
        {"facing just short of it", {0.0f, 0.0f, 1.5f}, {0.866f, 0.0f, -0.5f}, false},
        {"behind the front plane", {0.0f, 0.0f, 0.4f}, {0.0f, 0.0f, -1.0f}, false},
        {"beside the booth", {1.9f, 0.0f, 1.0f}, {-0.6f, 0.0f, -0.8f}, true},
    };
    for (SCase const& c : cases)
    {
        SToll w;
        ASSERT_EQ(w.Load(), 1);
        w.Place(c.m_vPosition, c.m_vDirection);
        EXPECT_EQ(w.m_Toll.UpdateCollision(), c.m_bOffered) << c.m_szName;
        // Checked a second time through a whole frame, to show that the test's answer really
        // reaches the manager as an offer.
        EXPECT_EQ(w.Frame(), c.m_bOffered) << c.m_szName;
        EXPECT_EQ(w.m_Toll.GetState(), CKHkToll::eStateStatique) << c.m_szName << ": nobody pressed";
    }
}

TEST(CKHkTollTest, MoneyEqualToThePricePaysAndOpensForGood)
{
    SToll w;
    ASSERT_EQ(w.Load(), 1);
    STestTrigger paid(w.m_Toll.m_oPaidTrigger);
    w.m_Manager.m_uMoney = 10;
    w.Press(true);
    // One frame takes the money, fires the trigger and moves to the opening window, as the checks
    // below show before any further frame runs.
    w.Frame();
    w.Press(false);
    EXPECT_EQ(w.m_Manager.m_Log, std::vector<std::string>{"withdraw 10"});
    EXPECT_EQ(w.m_Manager.m_uMoney, 0u);
    EXPECT_TRUE(paid.Fired());
    EXPECT_EQ(w.m_Toll.GetState(), CKHkToll::eStateOpenWindow);
    EXPECT_EQ(w.m_Booth.m_pNextAnimation, &w.m_Anims.m_aAnims[CKHkToll::eAnimOpening]);
    // The first frame of the run is still in state 1, so the list starts there and not at the
    // resting state.
    EXPECT_EQ(w.RunToStatique(), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(w.Played(), (std::vector<std::string>{"play opening", "play open", "play paid", "play closing"}));
    EXPECT_TRUE(w.m_Toll.m_bOpen) << "open once the window has closed";
    EXPECT_EQ(w.m_Booth.m_pNextAnimation, &w.m_Anims.m_aAnims[CKHkToll::eAnimIdle]);
    // Open: never offered again, never takes money again.
    w.m_Manager.m_uMoney = 50;
    // Button pressed, leader in place and money to spare: only m_bOpen can hold the toll back now.
    w.Press(true);
    EXPECT_FALSE(w.Frame());
    EXPECT_EQ(w.m_Toll.GetState(), CKHkToll::eStateStatique);
    EXPECT_EQ(w.m_Manager.m_uMoney, 50u);
    // It was true above, so false here means the trigger has not fired again since.
    EXPECT_FALSE(paid.Fired());
}

TEST(CKHkTollTest, MoneyBelowThePriceIsRefusedAndTheTollStaysUsable)
{
    SToll w;
    ASSERT_EQ(w.Load(), 1);
    STestTrigger paid(w.m_Toll.m_oPaidTrigger);
    w.m_Manager.m_uMoney = 9;
    w.Press(true);
    w.Frame();
    // Released, so that the last frame of this test only shows the offer and does not start
    // another use.
    w.Press(false);
    EXPECT_EQ(w.m_Toll.GetState(), CKHkToll::eStateOpenWindow);
    EXPECT_EQ(w.RunToStatique(), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(w.Played(), (std::vector<std::string>{"play opening", "play open", "play refused", "play closing"}));
    EXPECT_TRUE(w.m_Manager.m_Log.empty());
    EXPECT_EQ(w.m_Manager.m_uMoney, 9u);
    EXPECT_FALSE(paid.Fired());
    EXPECT_FALSE(w.m_Toll.m_bOpen);
    EXPECT_TRUE(w.Frame()) << "usable again";
}

TEST(CKHkTollTest, TheSpeechEndsAtItsLongestDuration)
{
    SToll w;
    // The speech is made far longer than the limit, so its own end cannot be what closes the
    // window. Both values are set before Load, because the limit, the third float, is read from
    // the record.
    w.m_Anims.m_aAnims[CKHkToll::eAnimSpeech].duration = 5.0f;
    w.m_D.m_afFloats[2] = 0.35f;
    ASSERT_EQ(w.Load(), 1);
    w.m_Manager.m_uMoney = 10;
    w.Press(true);
    int iSpeech = 0;
    // The button stays down throughout, which does no harm: only the resting state looks at it.
    // The bound of 100 frames stops the loop if the window never gets to closing.
    for (int i = 0; i < 100 && w.m_Toll.GetState() != CKHkToll::eStateCloseWindow; ++i)
    {
        w.Frame();
        iSpeech += w.m_Toll.GetState() == CKHkToll::eStateSpeek ? 1 : 0;
    }
    // The frame that enters the speech counts as one. The next three find 0.1, 0.2 and 0.3 s and
    // stay; the one after finds 0.4 s, above 0.35, and moves on to closing.
    EXPECT_EQ(iSpeech, 4) << "0.4 s past the 0.35 s";
}

TEST(CKHkTollTest, GameStateOpensTheTollAtValidationAndRestart)
{
    struct SCase
    {
        uint32_t m_u32Kind;
        uint32_t m_u32Value;
        int m_iAnswer;
        bool m_bOpen;
    };
    // Value 2 of the known kind is accepted but leaves the toll closed, since only 1 opens it.
    // Kind 2 is refused, and its value of 1 must have no effect.
    for (SCase const& c : {SCase{1, 1, 1, true}, SCase{1, 0, 1, false}, SCase{1, 2, 1, false}, SCase{2, 1, 0, false}})
    {
        SToll w;
        CKTestMemFile out;
        WriteToll(&out, w.m_D);
        CKTestMemFile in(out.m_Bytes);
        ASSERT_EQ(w.m_Toll.Load(&in, eSerializationLevel), 1);
        w.m_Toll.Start();
        w.m_Toll.SetDefaultState(false);
        SApplyGameState state;
        state.m_u32Kind = c.m_u32Kind;
        state.m_u32Value = c.m_u32Value;
        // Applied between SetDefaultState, which would clear it, and SectorNowValid, which copies
        // it into m_bOpen. That is why this test makes the calls itself instead of using
        // SToll::Load.
        EXPECT_EQ(w.m_Toll.SetGameState(&state), c.m_iAnswer);
        w.m_Toll.SectorNowValid();
        EXPECT_EQ(w.m_Toll.m_bOpen != 0, c.m_bOpen) << c.m_u32Kind << " " << c.m_u32Value;
        EXPECT_EQ(w.Frame(), !c.m_bOpen) << c.m_u32Kind << " " << c.m_u32Value;
        // Forced open first, so that in the closed cases Restart has something to undo.
        w.m_Toll.ModuleInit_OnOpenPosition();
        w.m_Toll.Restart();
        EXPECT_EQ(w.m_Toll.m_bOpen != 0, c.m_bOpen) << "restart brings back the game state's";
    }
}

TEST(CKHkTollTest, TheContextualActionQueryIsAnsweredOnlyWhileActivated)
{
    SToll w;
    ASSERT_EQ(w.Load(), 1);
    // Starts with values the toll would not write, so the checks below prove that both words were
    // replaced.
    uint32_t au32Query[2] = {0xFFFFFFFF, 0};
    EXPECT_EQ(w.m_Toll.MessageProc(CKHkToll::c_usContextAction, au32Query), 0u);
    EXPECT_EQ(au32Query[0], 7u);
    EXPECT_EQ(au32Query[1], 10u);
    EXPECT_EQ(w.m_Manager.m_Log, std::vector<std::string>{"show money"});
    // A zero byte sent with the activation message switches the toll off.
    uint8_t u8Off = 0;
    ASSERT_EQ(w.m_Toll.MessageProc(IKHkMeca::c_usActivation, &u8Off), 0u);
    uint32_t au32Preset[2] = {0xFFFFFFFF, 0};
    // Switched off, the toll answers 1, leaves the caller's words alone and does not ask for the
    // money display again: the log keeps its single entry.
    EXPECT_EQ(w.m_Toll.MessageProc(CKHkToll::c_usContextAction, au32Preset), 1u);
    EXPECT_EQ(au32Preset[0], 0xFFFFFFFFu);
    EXPECT_EQ(w.m_Manager.m_Log.size(), 1u);
    EXPECT_EQ(w.m_Toll.MessageProc(CKHkToll::c_usContextAction, nullptr), 1u);
}
}  // namespace
