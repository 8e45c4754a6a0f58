// The shopping area: its record, the marker's spin and breathing on the
// scaled clock, who reaches it, the first-visit box once a game, the offers
// to every leader in reach from the last, and its two messages.
#include "Corlan2/K/KR5Meca/CKHkShoppingArea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "Corlan2/K/KR5GameManager/KTestR5FlashUI.h"
#include "Corlan2/K/KR5Meca/KTestShoppingArea.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KSL/KTestSound.h"

namespace kr5shoptest
{
namespace
{
using S = CKHkShoppingArea;
// The test's own copy, used to work out the expected scales apart from PulseScale.
constexpr float c_fTwoPi = 6.2831855f;

// A hero that logs, in one list shared by the test, every offer that reaches it.
class CShopHero : public khero::CTestHero
{
public:
    // Logs the hero's index first, then lets the base test hero decide, so the list shows who was
    // asked, whether or not the hero could accept.
    bool ChildIsExternCanTakeControl(EHeroTakeControlPriority a_ePriority) const override
    {
        if (m_pOffers)
        {
            m_pOffers->push_back(ExtGetIndex());
        }
        return khero::CTestHero::ChildIsExternCanTakeControl(a_ePriority);
    }
    std::vector<int>* m_pOffers = nullptr;
};

// A marker at (4, 0, 0) of radius 2 spinning at 1 rad/s and breathing 0.1
// over 2 s; Corlan and Grummet, each leading a player, far away; the game's
// manager with its shopping texts, the loop's message box.
struct SShop
{
    SShop()
    {
        m_Node.LocalMatrix().pos = LwV3d{4, 0, 0};
        // Both indices must differ from hero 0's before the loop below, which copies the hero
        // index into the leader index.
        m_Heroes[1].m_u8HeroIndex = 1;
        m_Heroes[1].m_u8PlayerIndex = 1;
        for (int i = 0; i < 2; ++i)
        {
            CShopHero& h = m_Heroes[i];
            m_Group.m_apTable[i] = &h;
            h.m_pHeroGroup = &m_Group;
            h.m_pOffers = &m_Offers;
            h.FirstTimeInitializeDatas();
            h.InitializeDatas(true);
            h.m_u8LeaderIndex = h.m_u8HeroIndex;
            // 54 units from the marker, far outside the radius of 2, so a test moves in only the
            // heroes it needs.
            h.m_vPosition = CVector3(-50, 0, 0);
        }
        m_Group.FirstTimeInitializeDatas();
        // Two players: both heroes lead.
        m_pSavedLeaders = m_Group.m_ppLeaders;
        // The group's own table is put aside and replaced by the fixture's; the destructor gives
        // it back before the group goes away.
        m_Group.m_ppLeaders = m_apLeaders;
        m_Group.m_u8LeaderCount = 2;
        m_Manager.m_apLevelObjects[1] = &m_Group;
        m_Manager.m_uShoppingFirstVisitTextId = 77;
        m_Manager.m_uShoppingContextualAction = 31;
        // Update and MessageProc find the manager through these pages; without it the marker would
        // turn but make no offers.
        m_G.m_World.m_pPages->SetKGameManager(&m_Manager);
        m_G.m_World.m_pPages->SetGraphicModule(&m_Box);
        // The slots are node, area and spawn point in that order; the load test swaps slots 1 and
        // 2 for a wrong kind.
        m_D.m_apRefs[0] = &m_Node;
        m_D.m_apRefs[1] = &m_Area;
        m_D.m_apRefs[2] = &m_Spawn;
    }
    ~SShop()
    {
        m_Shop.Destroy();
        // The box and the manager are members that die before the world, so the pages must stop
        // pointing at them first.
        m_G.m_World.m_pPages->SetGraphicModule(&m_G.m_Graphic);
        m_G.m_World.m_pPages->SetKGameManager(nullptr);
        m_Group.m_ppLeaders = m_pSavedLeaders;
        for (CShopHero& h : m_Heroes)
        {
            h.Destroy();
        }
    }
    SShop(SShop const&) = delete;
    SShop& operator=(SShop const&) = delete;
    // Writes the record from m_D at the moment of the call, so a test changes m_D beforehand. The
    // shop is started and shown only after a successful load.
    int Load()
    {
        CKTestMemFile out;
        kr5shop::WriteShoppingArea(&out, m_D);
        CKTestMemFile in(out.m_Bytes);
        int const i = m_Shop.Load(&in, eSerializationLevel);
        if (i == 1)
        {
            m_Shop.Start();
            m_Shop.SectorNowValid();
        }
        return i;
    }
    // One frame; answers whether the marker is the frame's usable object.
    bool Frame(float a_fDt = 0.25f)
    {
        // Clearing the last frame's offer first makes the answer below speak for this frame alone.
        m_Manager.InternResetHeroControlInfos();
        // The clock moves before the update, so the first frame runs at 0.25 and not at 0.
        m_Clock.Step(a_fDt);
        m_Shop.Update(&m_Clock);
        return m_Manager.m_pUsableObject == &m_Shop;
    }

    // Declared first, so it is built before the other members and outlives them.
    kgl::CGraphicWorld m_G;
    r5fui::CR5FuiBox m_Box;
    ksl::CTestClock m_Clock;
    CNode m_Node;
    CKR5ShoppingArea m_Area;
    CKR5SpawnPoint m_Spawn;
    khero::CTestHeroGroup m_Group;
    CShopHero m_Heroes[2];
    // The closing null is what Update counts up to; without it the count would run past the table.
    IKHkHero* m_apLeaders[3] = {&m_Heroes[0], &m_Heroes[1], nullptr};
    IKHkHero** m_pSavedLeaders = nullptr;
    std::vector<int> m_Offers;
    CKR5GameManager m_Manager;
    kr5shop::SShoppingAreaData m_D;
    S m_Shop;
};

TEST(CKHkShoppingAreaTest, LoadsItsRecordAndRefusesWhatCannotBeRead)
{
    SShop w;
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_Shop.m_fRadius, 2.0f);
    EXPECT_EQ(w.m_Shop.m_pShoppingArea, &w.m_Area);
    EXPECT_EQ(w.m_Shop.GetShoppingSpawnPoint(), &w.m_Spawn);
    EXPECT_EQ(w.m_Shop.m_fPulseAmplitude, 0.1f);
    EXPECT_FALSE(w.m_Node.IsHidden());
    // Case 0 spoils the area reference, case 1 the spawn point and case 2 the pulse period, each
    // in a fresh fixture so that nothing else can cause the refusal.
    for (int iCase = 0; iCase < 3; ++iCase)
    {
        SShop b;
        if (iCase < 2)
        {
            b.m_D.m_apRefs[1 + iCase] = &b.m_Node;  // of another kind
        }
        else
        {
            b.m_D.m_fPulsePeriod = std::numeric_limits<float>::infinity();
        }
        EXPECT_EQ(b.Load(), 0) << iCase;
    }
    CKTestMemFile out;
    kr5shop::WriteShoppingArea(&out, w.m_D);
    // Tries every length from empty to one byte short; each must be refused, wherever the cut
    // falls.
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile in(std::vector<unsigned char>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        S shop;
        EXPECT_EQ(shop.Load(&in, eSerializationLevel), 0) << uCut;
    }
    // An empty file is enough here: for this type of load the area reads no fields of its own.
    CKTestMemFile game;
    S shop;
    EXPECT_EQ(shop.Load(&game, eSerializationGame), 1);
}

// The area's own fields written by hand, a value of its own in each: two
// fields read in each other's place fail here.
TEST(CKHkShoppingAreaTest, EveryFieldOfItsRecordLandsInItsOwnPlace)
{
    SShop w;
    CKTestMemFile out;
    using kmeca::PutValue;
    // The order is the file's: hook basics, radius, area, spawn point, spin speed, period,
    // amplitude. The floats are exact in binary, so they can be compared for equality.
    ASSERT_TRUE(kmeca::WriteHookBasics(&out, &w.m_Node) && PutValue(&out, 2.5f) && KWriteReference(&out, &w.m_Area) &&
                KWriteReference(&out, &w.m_Spawn) && PutValue(&out, 1.25f) && PutValue(&out, 3.5f) &&
                PutValue(&out, 0.125f));
    CKTestMemFile in(out.m_Bytes);
    ASSERT_EQ(w.m_Shop.Load(&in, eSerializationLevel), 1);
    // Ending exactly at the last byte shows that the load neither skips nor leaves part of the
    // record.
    EXPECT_EQ(in.m_uPosition, out.m_Bytes.size());
    EXPECT_EQ(w.m_Shop.m_fRadius, 2.5f);
    EXPECT_EQ(w.m_Shop.m_pShoppingArea, &w.m_Area);
    EXPECT_EQ(w.m_Shop.m_pSpawnPoint, &w.m_Spawn);
    EXPECT_EQ(w.m_Shop.m_fSpinSpeed, 1.25f);
    EXPECT_EQ(w.m_Shop.m_fPulsePeriod, 3.5f);
    EXPECT_EQ(w.m_Shop.m_fPulseAmplitude, 0.125f);
}

TEST(CKHkShoppingAreaTest, SpinsAndBreathesOnTheScaledClock)
{
    struct SCase
    {
        float m_fPeriod;
        float m_fAmplitude;
    };
    // The third case pairs a zero period with an amplitude of 0.5, so a missing guard would show.
    // The last has a negative period, which gives the same curve as a positive one because cosine
    // is even.
    for (SCase const& c : {SCase{2.0f, 0.1f}, SCase{2.0f, 0.0f}, SCase{0.0f, 0.5f}, SCase{-2.0f, 0.2f}})
    {
        SShop w;
        w.m_D.m_fPulsePeriod = c.m_fPeriod;
        w.m_D.m_fPulseAmplitude = c.m_fAmplitude;
        ASSERT_EQ(w.Load(), 1);
        // Nine steps reach 2.25, past one full period of 2, so a scale that piled up from frame to
        // frame would be caught.
        for (int i = 1; i <= 9; ++i)
        {
            w.Frame(0.25f);
            float const t = 0.25f * float(i);
            // For the first case at 0.25 this is 1 + 0.1 * cos(pi / 4), about 1.0707.
            float const s = c.m_fPeriod == 0.0f ? 1.0f : 1.0f + c.m_fAmplitude * std::cos(c_fTwoPi * t / c.m_fPeriod);
            LwMatrix const& m = w.m_Node.LocalMatrix();
            // Turned by t radians about y: right (cos, 0, -sin) scaled by s, up kept at 1.
            EXPECT_NEAR(std::hypot(m.right.x, m.right.z), s, 1e-5) << c.m_fPeriod << " " << i;
            EXPECT_NEAR(std::hypot(m.at.x, m.at.z), s, 1e-5) << c.m_fPeriod << " " << i;
            EXPECT_NEAR(m.up.y, 1.0f, 1e-6);
            // Both horizontal parts carry the same scale, so it cancels out of the angle. The
            // remainder folds t into the range atan2 answers in.
            EXPECT_NEAR(std::atan2(m.at.x, m.at.z), std::remainder(t, c_fTwoPi), 1e-5) << i;
            // Turning and scaling must leave the marker where it stands.
            EXPECT_EQ(CVector3(m.pos), CVector3(4, 0, 0));
            EXPECT_TRUE(std::isfinite(m.right.x));
        }
        if (c.m_fAmplitude == 0.0f || c.m_fPeriod == 0.0f)
        {
            EXPECT_FLOAT_EQ(w.m_Shop.PulseScale(1.3f), 1.0f);
        }
    }
}

TEST(CKHkShoppingAreaTest, ReachedWithinItsRadiusMarkedVisitedOnceAndOfferedToEveryLeaderFromTheLast)
{
    struct SCase
    {
        char const* m_szName;
        float m_fCorlanX;
        float m_fGrummetX;
        bool m_bGrummetHeld;
        std::vector<int> m_Offers;  // the heroes reached by the offers, in order
        bool m_bOffered;
        float m_fRadius = 2.0f;
    };
    // The marker is at x = 4, so x = 6 gives a squared distance of 4, which does not exceed 2 * 2
    // and counts as reached, while 6.001 gives about 4.004 and does not. With both near, Grummet
    // has the higher index and is asked first; Corlan is asked only if Grummet cannot take
    // control. The radius of -2 would also square to 4, hence its own case.
    SCase const cases[] = {
        {"nobody near", -50, -50, false, {}, false},
        {"Corlan exactly at the radius", 6, -50, false, {0}, true},
        {"Corlan just past it", 6.001f, -50, false, {}, false},
        {"both near: Grummet's offer first", 4, 5, false, {1}, true},
        {"both near, Grummet unable: Corlan's offer too", 4, 5, true, {1, 0}, true},
        {"Corlan on the marker, a negative radius", 4, -50, false, {}, false, -2.0f},
    };
    for (SCase const& c : cases)
    {
        SShop w;
        // Set before the load, which is what carries the radius into the shop.
        w.m_D.m_fRadius = c.m_fRadius;
        ASSERT_EQ(w.Load(), 1);
        w.m_Heroes[0].m_vPosition = CVector3(c.m_fCorlanX, 0, 0);
        w.m_Heroes[1].m_vPosition = CVector3(c.m_fGrummetX, 0, 0);
        w.m_Heroes[1].m_bCanTakeControl = !c.m_bGrummetHeld;
        EXPECT_EQ(w.Frame(), c.m_bOffered) << c.m_szName;
        EXPECT_EQ(w.m_Offers, c.m_Offers) << c.m_szName;
        // A logged offer means some leader was in reach, so the visited mark and the box are
        // expected in just those cases.
        bool const bReached = !c.m_Offers.empty();
        EXPECT_EQ(w.m_Area.IsVisited(), bReached) << c.m_szName;
        EXPECT_EQ(w.m_Box.m_Boxes, bReached ? std::vector<std::string>{"ok NO_TEXT"} : std::vector<std::string>{})
            << c.m_szName << ": an OK box of the first-visit text, once";
        // Later frames of the same game: offered again, no second box.
        w.m_Offers.clear();
        // The heroes have not moved, so the same offers must come again; only the visited mark
        // holds the box back.
        EXPECT_EQ(w.Frame(), c.m_bOffered) << c.m_szName;
        EXPECT_EQ(w.m_Offers, c.m_Offers) << c.m_szName;
        EXPECT_EQ(w.m_Box.m_Boxes.size(), bReached ? 1u : 0u) << c.m_szName;
    }
}

TEST(CKHkShoppingAreaTest, UsedByAHeroItAsksForTheVisitAndItAnswersTheContextualAction)
{
    SShop w;
    ASSERT_EQ(w.Load(), 1);
    // The question is answered with no; the test checks only that it was asked.
    w.m_Box.m_iAnswer = int(CKR5GameManager::c_uMsgBoxNo);
    EXPECT_EQ(w.m_Shop.MessageProc(S::c_usUse, &w.m_Heroes[0]), 0u);
    EXPECT_EQ(w.m_Box.m_Boxes, std::vector<std::string>{"yes/no NO_TEXT"}) << "the visit's question";
    EXPECT_EQ(w.m_Shop.MessageProc(S::c_usUse, &w.m_Node), 0u) << "not a hero: nothing asked";
    EXPECT_EQ(w.m_Shop.MessageProc(S::c_usUse, nullptr), 0u);
    // Still the one box from the hero's use: neither the node nor the null sender added another.
    EXPECT_EQ(w.m_Box.m_Boxes.size(), 1u);
    // The second element stands guard: the answer must fill the first four bytes with the
    // fixture's 31 and go no further.
    uint32_t au32[2] = {0xFFFFFFFFu, 5};
    EXPECT_EQ(w.m_Shop.MessageProc(S::c_usContextAction, au32), 0u);
    EXPECT_EQ(au32[0], 31u);
    EXPECT_EQ(au32[1], 5u) << "the value untouched";
    // A neighbouring message the area does not handle gives back the base's answer as 1.
    EXPECT_EQ(w.m_Shop.MessageProc(0x2604, au32), 1u);
}
}  // namespace
}  // namespace kr5shoptest
