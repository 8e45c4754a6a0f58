// The slot machine: its record and its component's, the use test, games
// played from the leader's action to the wheel's stop (paid, refused, free,
// each result), the draw and the free-game odds with chosen draws, the
// prize queued in the spitter, an enemy's landing near and far and in the
// middle of a spin, the wheel's pitch and stop speed, the lock queries and
// the contextual action.
#include "Commun/K/KMeca/SlotMachine/CKHkSlotMachine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Commun/K/KBonus/CKBonusSpitterCpnt.h"
#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/KTestMecaRig.h"
#include "Commun/K/KMeca/SlotMachine/KTestSlotMachine.h"
#include "Commun/K/KMeca/Telepher/KTestTelepherWorld.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/KTestSound.h"

// Named: the library's tests build as one unit.
namespace kslottest
{
namespace
{
using khero::CTestHero;
using kenemy::CTestHkEnemy;
using khero::CTestHeroGroup;
using S = CKHkSlotMachine;
// Twenty frames a second: an animation of 0.5 s takes about ten frames, and a wheel at 720 degrees
// per second moves 36 degrees in one, more than a sector's 20.
constexpr float c_fDt = 0.05f;

// A machine at the origin facing +z, its wheel and spitter, the leader
// (Corlan) 1.5 in front of it facing it, three bursts, animations of 0.5 s.
struct SSlot
{
    SSlot()
    {
        // Ten frames long, so the prize is still in the queue with its full counts when Play
        // returns on the stopping frame.
        m_Spitter.m_fInterval = 0.5f;
        m_Manager.m_apLevelObjects[1] = &m_Heroes.m_Group;
        m_S.m_W.m_World.m_pPages->SetKGameManager(&m_Manager);
        Place({0.0f, 0.0f, 1.5f}, {0.0f, 0.0f, -1.0f});
        // The order is that of the record: node, sounds, wheel, extra reference, spitter,
        // animations, lock hot spot, then the three components. Tests replace entries by these
        // indices, such as 6 for the hot spot.
        IKSerializable* const apRefs[10] = {&m_Node, &m_Sounds.m_Dictionary, &m_Wheel, &m_Leader, &m_Spitter, &m_Anims.m_Dictionary,
                                            nullptr, &m_Meca, &m_Cpnt, &m_Target};
        std::copy(apRefs, apRefs + 10, m_D.m_apRefs);
        for (int i = 0; i < 3; ++i)
        {
            m_C.m_apFx[i] = &m_aFx[i];
        }
    }
    ~SSlot()
    {
        // The slot goes first because it points at the other members, then the spitter drops its
        // queue. The manager is taken out of the yellow pages before it dies with this object, so
        // the next test does not find a dangling pointer.
        m_Slot.Destroy();
        m_Spitter.StopSpit();
        m_S.m_W.m_World.m_pPages->SetKGameManager(nullptr);
        for (kslot::CBurstCounter& fx : m_aFx)
        {
            fx.Destroy();
        }
    }
    // Not copyable: the records hold the addresses of this object's own members, and a copy would
    // go on pointing into the original.
    SSlot(SSlot const&) = delete;
    SSlot& operator=(SSlot const&) = delete;

    int Load()
    {
        // Both records are written to memory and read back through the real loaders, so a test
        // changes m_C and m_D before calling Load. Later changes to them have no effect on the
        // slot.
        CKTestMemFile cpntOut;
        kslot::WriteSMCpnt(&cpntOut, m_C);
        CKTestMemFile cpntIn(cpntOut.m_Bytes);
        if (m_Cpnt.Load(&cpntIn, eSerializationLevel) != 1)
        {
            return 0;
        }
        CKTestMemFile out;
        kslot::WriteSlotMachine(&out, m_D);
        CKTestMemFile in(out.m_Bytes);
        int const iLoaded = m_Slot.Load(&in, eSerializationLevel);
        if (iLoaded == 1)
        {
            // Start comes before the sector, whose call resets the wheel and enters state 0. The
            // log is then emptied, so tests count only what their games play.
            m_Slot.Start();
            m_Slot.SectorNowValid();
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
        // Changes the action bit alone and keeps the leader's other control flags.
        m_Leader.m_u32ControlFlags = a_bPressed ? m_Leader.m_u32ControlFlags | IKHkHero::eCtrlStickAction
                                                : m_Leader.m_u32ControlFlags & ~IKHkHero::eCtrlStickAction;
    }
    // One frame; answers whether the machine was offered in it.
    bool Frame(bool a_bAction = false)
    {
        Press(a_bAction);
        // Forgets the offer of the frame before. Without it the answer below would stay true after
        // the leader had walked away.
        m_Manager.InternResetHeroControlInfos();
        m_S.m_Clock.Step(c_fDt);
        m_Slot.Update(&m_S.m_Clock);
        return m_Manager.m_pUsableObject == &m_Slot;
    }
    // A game from the action pressed: the states met until the machine is
    // back in state 0 (at most 2000 frames), the wheel's angle and speed at
    // its stop, and the pitch given at each full turn.
    struct SGame
    {
        std::vector<int> m_States;
        float m_fStopAngle = -1.0f;
        float m_fStopSpeed = -1.0f;
        std::vector<float> m_Pitches;
        int m_iBursts = 0;
    };
    SGame Play(bool a_bPress = true)
    {
        SGame g;
        int const iBurstsBefore = Bursts();
        // 2000 frames are 100 seconds of play, a bound for a game that does not end. In that case
        // the stop angle and speed stay at -1.
        for (int i = 0; i < 2000; ++i)
        {
            float const fAngleBefore = m_Slot.m_fWheelAngle;
            Frame(a_bPress && i == 0);
            // The angle only grows within a spin, so a smaller one than before means a full turn
            // was taken off. The pitch read here is already the one set for that turn.
            if (m_Slot.GetState() == S::eStateAction && m_Slot.m_fWheelAngle < fAngleBefore)
            {
                g.m_Pitches.push_back(m_Sounds.m_aSounds[S::eSoundWheel].GetPitch());
            }
            // States are noted on change only. The first frame already applies the action, so a
            // started game begins with 1 and reads 1, 2, 0 when played or 1, 0 when refused.
            if (g.m_States.empty() || g.m_States.back() != m_Slot.GetState())
            {
                g.m_States.push_back(m_Slot.GetState());
            }
            // State 0 ends the game only after another state was seen. If nothing starts, the loop
            // runs to its bound and the list is just 0.
            if (g.m_States.size() > 1 && m_Slot.GetState() == S::eStateStatique)
            {
                g.m_fStopAngle = m_Slot.m_fWheelAngle;
                g.m_fStopSpeed = m_Slot.m_oWheelSpeed.m_fCurrent;
                break;
            }
        }
        g.m_iBursts = Bursts() - iBurstsBefore;
        return g;
    }
    int Bursts() const { return m_aFx[0].m_iBursts + m_aFx[1].m_iBursts + m_aFx[2].m_iBursts; }
    // The spitter's queue, first to spit first.
    std::vector<std::pair<int, int>> Queue() const
    {
        std::vector<std::pair<int, int>> q;
        for (CKBonusSpitterCpnt::SEntry const* p = m_Spitter.m_pQueue; p; p = p->m_pNext)
        {
            // Empty entries are listed too, so a test can tell a kind queued with 0 from one not
            // queued at all.
            q.push_back({p->m_u16Type, p->m_u16Count});
        }
        return q;
    }
    std::vector<std::string> Played() const { return m_S.m_Host.Only("play "); }
    int Count(std::string const& a_s) const
    {
        int i = 0;
        for (std::string const& s : m_S.m_Host.m_Log)
        {
            i += s == a_s ? 1 : 0;
        }
        return i;
    }

    // Sounds of waves of the world's one dictionary; animations of 0.5 s.
    ksl::CSoundWorld m_S;
    // Members are initialised in declaration order, which is what makes this run after m_S and
    // before m_Sounds. Moving it breaks the sounds.
    bool const m_bWaves = (m_S.SetDictionaries({S::eSoundCount}), true);  // before the sounds resolve their waves
    kmeca::TNamedSounds<S::eSoundCount> m_Sounds{m_S, {"pulled", "lever", "wheel", "prize", "refused"}};
    kmeca::TTestAnimations<3> m_Anims{0.5f};
    CAnimatedNode m_Node;
    CSGMovable m_Wheel;
    CKBonusSpitterCpnt m_Spitter;
    kslot::CBurstCounter m_aFx[3];  // lose, gain 2, gain 1
    CKMecaCpnt m_Meca;
    CKTargetCpnt m_Target;
    CKSMCpnt m_Cpnt;
    kmeca::TLeaderPair<> m_Heroes;
    // A reference into m_Heroes, which must therefore stay declared above it.
    CTestHero& m_Leader = m_Heroes.m_Leader;
    CTestHero& m_Follower = m_Heroes.m_Follower;
    ktelepher::CHeroManager m_Manager;
    kslot::SSlotMachineData m_D;
    kslot::SSMCpntData m_C;
    // Declared last, so it is destroyed before the objects it points at.
    S m_Slot;
};

TEST(CKHkSlotMachineTest, LoadsBothRecordsAndRefusesWhatCannotBeRead)
{
    SSlot w;
    CSGHotSpot lockSpot;
    w.m_D.m_apRefs[6] = &lockSpot;
    w.m_D.m_au32Weights[0] = 3;
    w.m_D.m_au32Weights[1] = 5;
    w.m_D.m_au32Weights[2] = 1;
    w.m_C.m_fFrontThreshold = 0.25f;
    ASSERT_EQ(w.Load(), 1);
    S const& s = w.m_Slot;
    // Every field its own value, so that two swapped in a loader fail here.
    EXPECT_EQ(s.m_pMachineAnims, &w.m_Anims.m_Dictionary);
    EXPECT_EQ(s.m_pLockHotSpot, &lockSpot);
    EXPECT_FLOAT_EQ(s.m_fObstacleHalfSize, 0.5f);
    EXPECT_FLOAT_EQ(s.m_fWheelDeceleration, 400.0f);
    EXPECT_FLOAT_EQ(s.m_fWheelLaunchSpeed, 1200.0f);
    EXPECT_EQ(s.m_auGainWeights[0], 3u);
    EXPECT_EQ(s.m_auGainWeights[1], 5u);
    EXPECT_EQ(w.m_Cpnt.m_pLoseFx, &w.m_aFx[0]);
    EXPECT_EQ(w.m_Cpnt.m_pGain2Fx, &w.m_aFx[1]);
    EXPECT_FLOAT_EQ(w.m_Cpnt.m_fFxOffsetY, 1.0f);
    EXPECT_FLOAT_EQ(w.m_Cpnt.m_fFxOffsetZ, 0.5f);
    EXPECT_FLOAT_EQ(w.m_Cpnt.m_fUseDistance, 2.0f);
    EXPECT_FLOAT_EQ(w.m_Cpnt.m_fFrontThreshold, 0.25f);
    EXPECT_FLOAT_EQ(w.m_Cpnt.m_fLockDistance, 6.0f);
    EXPECT_FLOAT_EQ(w.m_Cpnt.m_fLockAngle, 90.0f);
    {
        // SSlot::Load also runs SectorNowValid, which zeroes the wheel's angle. A bare slot shows
        // the value as read, and the position check shows that the loader takes the whole record
        // and no more.
        CKTestMemFile raw;
        kslot::WriteSlotMachine(&raw, w.m_D);
        CKTestMemFile rawIn(raw.m_Bytes);
        S loaded;
        ASSERT_EQ(loaded.Load(&rawIn, eSerializationLevel), 1);
        EXPECT_EQ(rawIn.m_uPosition, raw.m_Bytes.size());
        EXPECT_FLOAT_EQ(loaded.m_fWheelAngle, 30.0f) << "as loaded, before the sector sets it back";
        loaded.Destroy();
    }
    EXPECT_EQ(s.m_pMachineSounds, &w.m_Sounds.m_Dictionary);
    EXPECT_EQ(s.m_pWheelNode, &w.m_Wheel);
    EXPECT_EQ(s.m_pExtraRef, &w.m_Leader) << "the unused reference: anything";
    EXPECT_EQ(s.m_pSpitCpnt, &w.m_Spitter);
    EXPECT_EQ(s.m_uPrice, 10u);
    EXPECT_EQ(s.m_fWheelAngle, 0.0f) << "30 in the record, back to 0 with the sector";
    EXPECT_EQ(s.m_auGainWeights[2], 1u);
    EXPECT_EQ(s.m_uGainShields, 1u);
    EXPECT_EQ(s.m_uGainHelmets, 23u);
    EXPECT_EQ(s.m_uGainHealth, 2u);
    EXPECT_EQ(s.m_uGainMultipliers, 7u);
    EXPECT_EQ(s.m_vSpitSpeed, CVector3(0.0f, 4.0f, 2.0f));
    EXPECT_EQ(s.m_uUnused, 0xABCDu);
    EXPECT_EQ(s.m_uFreeGameOdds, 4u);
    EXPECT_EQ(s.m_States.GetCount(), S::eStateCount);
    EXPECT_EQ(s.GetState(), S::eStateStatique);
    EXPECT_EQ(w.m_Spitter.m_vSpawnPosition, CVector3(0.0f, 1.0f, 0.0f)) << "the node plus one up";
    EXPECT_EQ(w.m_Spitter.m_vThrow, s.m_vSpitSpeed);
    EXPECT_EQ(w.m_Cpnt.m_fUseDistanceSq, 4.0f);
    EXPECT_EQ(w.m_Cpnt.m_pGain1Fx, &w.m_aFx[2]);
    EXPECT_EQ(w.m_Cpnt.m_uContextAction, 9u);
    // The identifiers are written as numbers on purpose, so a changed class number fails here even
    // if the code still agrees with itself. 2886 belongs to none of the three components and gives
    // null.
    EXPECT_EQ(w.m_Slot.GetComponent(3974), &w.m_Cpnt);
    EXPECT_EQ(w.m_Slot.GetComponent(2758), &w.m_Meca);
    EXPECT_EQ(w.m_Slot.GetComponent(134), &w.m_Target);
    EXPECT_EQ(w.m_Slot.GetComponent(2886), nullptr);

    // Every reference of another kind, a NaN speed, and every cut fail.
    for (int iRef : {1, 2, 4, 5, 7, 8, 9})
    {
        SSlot b;
        // A hero stands in for each typed reference in turn. Index 3 is not in the list because
        // the extra reference accepts an object of any class.
        b.m_D.m_apRefs[iRef] = &b.m_Follower;
        EXPECT_EQ(b.Load(), 0) << iRef;
    }
    SSlot nan;
    // The value is four readable bytes, so only the finite test in the loader can refuse it.
    nan.m_D.m_fLaunchSpeed = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(nan.Load(), 0);
    CKTestMemFile out;
    kslot::WriteSlotMachine(&out, w.m_D);
    // Tries every proper prefix, from no bytes to one byte short. The complete record is left out
    // because it loads.
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile in(std::vector<unsigned char>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        S slot;
        EXPECT_EQ(slot.Load(&in, eSerializationLevel), 0) << uCut;
        slot.Destroy();
    }
    CKTestMemFile cpntOut;
    kslot::WriteSMCpnt(&cpntOut, w.m_C);
    for (size_t uCut = 0; uCut < cpntOut.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile in(std::vector<unsigned char>(cpntOut.m_Bytes.begin(), cpntOut.m_Bytes.begin() + long(uCut)));
        CKSMCpnt cpnt;
        EXPECT_EQ(cpnt.Load(&in, eSerializationLevel), 0) << uCut;
    }
    // The file is empty, so an answer of 1 also shows that nothing has to be read for this type.
    CKTestMemFile game;
    S slot;
    EXPECT_EQ(slot.Load(&game, eSerializationGame), 1) << "other types: the hook's record only";
    CKTestMemFile saved;
    EXPECT_EQ(w.m_Slot.Save(&saved, eSerializationLevel), 1);
}

TEST(CKHkSlotMachineTest, OfferedOnlyToALeaderInReachFacingIt)
{
    struct SCase
    {
        char const* m_szName;
        CVector3 m_vPosition;
        CVector3 m_vDirection;
        bool m_bOffered;
    };
    // The limits are tested from both sides. With the reach of 2, a leader at 2.0 gives 4 against
    // 4 and passes, and 2.01 does not. Facing is the dot product with the machine's +z: -0.6 is
    // accepted and -0.5 is refused.
    SCase const cases[] = {
        {"in front, facing", {0.0f, 0.0f, 1.5f}, {0.0f, 0.0f, -1.0f}, true},
        {"at the reach", {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, -1.0f}, true},
        {"beyond the reach", {0.0f, 0.0f, 2.01f}, {0.0f, 0.0f, -1.0f}, false},
        {"facing away", {0.0f, 0.0f, 1.5f}, {0.0f, 0.0f, 1.0f}, false},
        {"facing just past the threshold", {0.0f, 0.0f, 1.5f}, {0.8f, 0.0f, -0.6f}, true},
        {"facing just short of it", {0.0f, 0.0f, 1.5f}, {0.866f, 0.0f, -0.5f}, false},
        {"behind the front plane", {0.0f, 0.0f, 0.4f}, {0.0f, 0.0f, -1.0f}, false},
        {"behind the machine", {0.0f, 0.0f, -1.5f}, {0.0f, 0.0f, 1.0f}, false},
    };
    for (SCase const& c : cases)
    {
        // A new rig for each case, since an accepted one leaves the machine in the activation
        // state.
        SSlot w;
        ASSERT_EQ(w.Load(), 1);
        w.Place(c.m_vPosition, c.m_vDirection);
        // The test is asked directly and then through a frame with the action pressed, so the
        // offer and the start of the game are shown to follow the same answer.
        EXPECT_EQ(w.m_Slot.UpdateCollisionForActivation(), c.m_bOffered) << c.m_szName;
        EXPECT_EQ(w.Frame(true), c.m_bOffered) << c.m_szName;
        EXPECT_EQ(w.m_Slot.GetState(), c.m_bOffered ? S::eStateActivation : S::eStateStatique) << c.m_szName;
    }
}

TEST(CKHkSlotMachineTest, GamesFromTheActionToTheWheelsStop)
{
    using V = std::vector<std::pair<int, int>>;
    struct SCase
    {
        char const* m_szName;
        uint32_t m_u32Price;
        uint32_t m_u32Money;
        uint32_t m_au32Weights[3];
        uint32_t m_u32Multipliers;
        std::vector<int> m_States;
        std::vector<std::string> m_Money;
        V m_Queue;  // what the spitter holds after the stop frame's update, first out first (empty entries gone)
        float m_afStop[4];  // the stop angle lies in [0, 1) or [2, 3)
    };
    // The prize counts come from the record. 7 multipliers give 7 / 3 = 2 of kind 5, and 25 give 2
    // of kind 6 and 5 / 3 = 1 of kind 5. 23 helmets give 2 of kind 3 and 3 of kind 2. Gain 2 holds
    // 2 health and 1 shield.
    SCase const cases[] = {
        {"price 0 still withdraws 0", 0, 0, {0, 0, 0}, 7, {1, 2, 0}, {"withdraw 0"}, V{{7, 2}, {8, 1}},
         {125, 145, 125, 145}},
        {"not enough helmets", 10, 9, {0, 0, 0}, 7, {1, 0}, {}, V{}, {0, 0, 0, 0}},
        {"weights 0 0 0: gain 2", 10, 10, {0, 0, 0}, 7, {1, 2, 0}, {"withdraw 10"}, V{{7, 2}, {8, 1}},
         {125, 145, 125, 145}},
        {"weights 1 0 0: lost", 10, 25, {1, 0, 0}, 7, {1, 2, 0}, {"withdraw 10"}, V{}, {35, 55, 215, 235}},
        {"gain 1: 23 helmets, 7 multipliers", 10, 25, {0, 1, 0}, 7, {1, 2, 0}, {"withdraw 10"},
         V{{5, 2}, {3, 2}, {2, 3}}, {305, 325, 305, 325}},
        {"gain 1: 25 multipliers", 10, 25, {0, 1, 0}, 25, {1, 2, 0}, {"withdraw 10"},
         V{{6, 2}, {5, 1}, {3, 2}, {2, 3}}, {305, 325, 305, 325}},
    };
    for (SCase const& c : cases)
    {
        SSlot w;
        w.m_D.m_u32Price = c.m_u32Price;
        std::copy(c.m_au32Weights, c.m_au32Weights + 3, w.m_D.m_au32Weights);
        w.m_D.m_u32Multipliers = c.m_u32Multipliers;
        w.m_Manager.m_uMoney = c.m_u32Money;
        ASSERT_EQ(w.Load(), 1);
        SSlot::SGame const g = w.Play();
        EXPECT_EQ(g.m_States, c.m_States) << c.m_szName;
        EXPECT_EQ(w.m_Manager.m_MoneyLog, c.m_Money) << c.m_szName;
        EXPECT_EQ(w.Queue(), c.m_Queue) << c.m_szName;
        // Three states mean that the wheel was launched. A refused game has two, and its stop
        // range of zeros is not looked at.
        bool const bPlayed = c.m_States.size() == 3;
        std::vector<std::string> const played = w.Played();
        EXPECT_EQ(played.front(), "play pulled") << c.m_szName;
        if (!bPlayed)
        {
            EXPECT_EQ(played, (std::vector<std::string>{"play pulled", "play refused"})) << c.m_szName;
            continue;
        }
        // The table uses weights that leave one possible result, so the random draw cannot change
        // the outcome.
        bool const bLost = c.m_au32Weights[0] != 0;
        EXPECT_EQ(played.back(), bLost ? "play refused" : "play prize") << c.m_szName;
        EXPECT_EQ(w.Count("stop wheel"), 1) << c.m_szName << ": the loop stops with the state";
        EXPECT_TRUE((g.m_fStopAngle >= c.m_afStop[0] && g.m_fStopAngle < c.m_afStop[1]) ||
                    (g.m_fStopAngle >= c.m_afStop[2] && g.m_fStopAngle < c.m_afStop[3]))
            << c.m_szName << " " << g.m_fStopAngle;
        EXPECT_LE(g.m_fStopSpeed, S::c_fStopSpeed) << c.m_szName;
        EXPECT_EQ(w.m_Slot.m_bWon, bLost ? 0 : 1) << c.m_szName;
        // The wheel stays where it stopped, turned about its local x axis.
        float const fRad = g.m_fStopAngle * 0.01745329f;
        // For a turn about x, up.y is the cosine and up.z the sine of the angle. The sine is
        // compared without its sign, so the direction of the turn is left open, and the right axis
        // must not move at all.
        EXPECT_NEAR(w.m_Wheel.LocalMatrix().up.y, std::cos(fRad), 1e-4) << c.m_szName;
        EXPECT_NEAR(std::fabs(w.m_Wheel.LocalMatrix().up.z), std::fabs(std::sin(fRad)), 1e-4) << c.m_szName;
        EXPECT_EQ(w.m_Wheel.LocalMatrix().right.x, 1.0f) << c.m_szName;
        // A burst each full turn, and one at the stop.
        EXPECT_EQ(g.m_iBursts, int(g.m_Pitches.size()) + 1) << c.m_szName;
        // One more frame in state 0 shows that waiting does not turn the wheel.
        w.Frame();
        EXPECT_EQ(w.m_Slot.m_fWheelAngle, g.m_fStopAngle) << c.m_szName;
    }
}

TEST(CKHkSlotMachineTest, TheDrawSplitsTheRangeByTheWeightsInSixtyFourBits)
{
    struct SCase
    {
        uint32_t m_au32Weights[3];
        uint32_t m_uK;
        uint32_t m_uGain;
    };
    // Draws on both sides of each border: 21845 * 3 = 65535 shifts down to 0, and 21846 * 3 =
    // 65538 to 1. In the last row the sum is 2^33, and the scaled draw, 2^33 - 2^17, still falls
    // below the first two weights, so it is gain 1.
    SCase const cases[] = {
        {{0, 0, 0}, 0, S::eGain2},         {{0, 0, 0}, 65535, S::eGain2},
        {{1, 0, 0}, 65535, S::eGainLost},  {{1, 1, 1}, 21845, S::eGainLost},
        {{1, 1, 1}, 21846, S::eGain1},     {{1, 1, 1}, 43690, S::eGain1},
        {{1, 1, 1}, 43691, S::eGain2},     {{0, 1, 0}, 0, S::eGain1},
        // The sum and the product would wrap in 32 bits: k * 2^32 >> 16 is k << 16.
        {{0x80000000u, 0x80000000u, 0}, 0x7FFF, S::eGainLost},
        {{0x80000000u, 0x80000000u, 0}, 0xC000, S::eGain1},
        {{1, 1, 0xFFFFFFFFu}, 0xFFFF, S::eGain2},
        {{0xFFFFFFFFu, 0xFFFFFFFFu, 2}, 0xFFFF, S::eGain1},
    };
    for (SCase const& c : cases)
    {
        // The draw reads the weights and nothing else, so a slot without a record is enough.
        S slot;
        std::copy(c.m_au32Weights, c.m_au32Weights + 3, slot.m_auGainWeights);
        EXPECT_EQ(slot.ChooseGain(c.m_uK), c.m_uGain) << c.m_au32Weights[0] << " " << c.m_uK;
        EXPECT_EQ(slot.m_bWon, c.m_uGain == S::eGainLost ? 0 : 1);
    }
    // The prize as queued, before the spitter's first update: every kind, empty counts too.
    using V = std::vector<std::pair<int, int>>;
    // The queue reads backwards from the calls in SpitBonus: the kind spat last stands first. The
    // entry of 0 mega multipliers is still there because no update has dropped it yet.
    for (auto const& [uGain, uMultipliers, queue] :
         {std::tuple{uint32_t(S::eGain1), 7u, V{{6, 0}, {5, 2}, {3, 2}, {2, 3}}},
          std::tuple{uint32_t(S::eGain1), 25u, V{{6, 2}, {5, 1}, {3, 2}, {2, 3}}},
          std::tuple{uint32_t(S::eGain2), 7u, V{{7, 2}, {8, 1}}}})
    {
        SSlot w;
        w.m_D.m_u32Multipliers = uMultipliers;
        ASSERT_EQ(w.Load(), 1);
        // Sets the result directly, so the prize is tested without a spin or a draw.
        w.m_Slot.m_uGain = uGain;
        w.m_Slot.SpitBonus();
        EXPECT_EQ(w.Queue(), queue) << uGain << " " << uMultipliers;
        EXPECT_EQ(w.Played(), std::vector<std::string>{"play prize"});
    }
    struct SOdds
    {
        uint32_t m_uOdds;
        uint32_t m_uK;
        bool m_bWins;
    };
    // For odds of 4 the border lies between 16383, whose product is 65532, and 16384, whose
    // product is 65536. A draw of 0 wins whatever the odds.
    SOdds const odds[] = {
        {0, 65535, true},     {1, 65535, true},      {4, 16383, true},     {4, 16384, false},
        {4, 0, true},         {0x20000, 0x8000, false},  // 2^32: 0 in 32 bits
        {0xFFFFFFFFu, 1, false}, {0xFFFFFFFFu, 0, true},
    };
    for (SOdds const& c : odds)
    {
        S slot;
        slot.m_uFreeGameOdds = c.m_uOdds;
        EXPECT_EQ(slot.FreeGameWins(c.m_uK), c.m_bWins) << c.m_uOdds << " " << c.m_uK;
    }
}

TEST(CKHkSlotMachineTest, AnEnemyLandingNearStartsAFreeGameAtTheOddsAndAbortsASpin)
{
    struct SCase
    {
        char const* m_szName;
        uint32_t m_uOdds;
        float m_fX;
        unsigned m_uSeed;
    };
    // 1.3 is the reach itself and must count, while 1.31 must not. The two cases of odds 4 use
    // different seeds, and the expected result is worked out from the draw, not written down.
    for (SCase const& c : {SCase{"odds 0", 0, 1.0f, 1}, SCase{"odds 1", 1, 1.3f, 2}, SCase{"odds 4", 4, 0.5f, 3},
                           SCase{"odds 4 again", 4, 0.5f, 11}, SCase{"too far", 1, 1.31f, 4}})
    {
        SSlot w;
        w.m_D.m_u32FreeGameOdds = c.m_uOdds;
        w.m_D.m_au32Weights[0] = 1;  // every game lost: no prize to wait for
        w.m_D.m_au32Weights[1] = w.m_D.m_au32Weights[2] = 0;
        ASSERT_EQ(w.Load(), 1);
        w.Place({5.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 1.0f});  // nobody at the machine
        CTestHkEnemy enemy;
        // Three units up, to show that only the horizontal distance matters.
        enemy.m_vPosition = CVector3(c.m_fX, 3.0f, 0.0f);
        // Seeded twice with the same number: the test takes the draw first to know the outcome,
        // then the machine must get the same one. This holds only while nothing else draws between
        // the second seeding and the end of the lever animation.
        std::srand(c.m_uSeed);
        bool const bNear = c.m_fX <= 1.3f;
        bool const bWins = bNear && uint64_t(KRandK()) * c.m_uOdds < 65536u;
        std::srand(c.m_uSeed);
        EXPECT_EQ(w.m_Slot.MessageProc(S::c_usEnemyArrived, &enemy), 0u) << c.m_szName << ": handled at any distance";
        EXPECT_EQ(w.m_Slot.GetState(), bNear ? S::eStateActivation : S::eStateStatique) << c.m_szName;
        // Played without the action. The message has already changed the state, so the first one
        // noted is 1.
        SSlot::SGame const g = w.Play(false);
        if (!bNear)
        {
            EXPECT_TRUE(g.m_States == std::vector<int>{0}) << c.m_szName;
            continue;
        }
        EXPECT_EQ(g.m_States, bWins ? (std::vector<int>{1, 2, 0}) : (std::vector<int>{1, 0})) << c.m_szName;
        EXPECT_TRUE(w.m_Manager.m_MoneyLog.empty()) << c.m_szName << ": a free game takes no helmets";
        EXPECT_EQ(w.m_Slot.m_bFreeGame, 0) << c.m_szName;
    }

    // Mid-spin: the loop stops, no prize, and a free-game attempt starts.
    SSlot w;
    w.m_D.m_au32Weights[0] = w.m_D.m_au32Weights[1] = 0;  // gain 2
    w.m_Manager.m_uMoney = 10;
    ASSERT_EQ(w.Load(), 1);
    w.Frame(true);
    // Two lever animations of about ten frames each come before the launch, so 40 frames are
    // enough for the wheel to have moved.
    for (int i = 0; i < 40 && w.m_Slot.m_fWheelAngle == 0.0f; ++i)
    {
        w.Frame();
    }
    ASSERT_EQ(w.m_Slot.GetState(), S::eStateAction);
    ASSERT_GT(w.m_Slot.m_fWheelAngle, 0.0f);
    ASSERT_EQ(w.Count("play wheel"), 1);
    CTestHkEnemy enemy;
    enemy.m_vPosition = CVector3(0.5f, 0.0f, 0.5f);
    w.m_Slot.MessageProc(S::c_usEnemyArrived, &enemy);
    // No sector was reached here, so the stop can only come from the leave event sent by the
    // change of state.
    EXPECT_EQ(w.Count("stop wheel"), 1);
    EXPECT_EQ(w.m_Slot.GetState(), S::eStateActivation);
    EXPECT_TRUE(w.Queue().empty());
    // Anything that is not an enemy changes nothing.
    CTestHero stranger;
    EXPECT_EQ(w.m_Slot.MessageProc(S::c_usEnemyArrived, &stranger), 0u);
    EXPECT_EQ(w.m_Slot.MessageProc(S::c_usEnemyArrived, nullptr), 0u);
    // The mark is still that of the enemy above: the hero and the null pointer were handled
    // without clearing it.
    EXPECT_EQ(w.m_Slot.m_bFreeGame, 1);
    stranger.Destroy();
}

TEST(CKHkSlotMachineTest, ThePitchStepsDownEachTurnAndTheWheelNeverStopsAboveTheStopSpeed)
{
    SSlot w;
    // Slowing from 3000 to 720 at 300 per second takes 7.6 s, or 152 frames, which gives the wheel
    // many chances to cross its sectors too fast to stop.
    w.m_D.m_fLaunchSpeed = 3000.0f;
    w.m_D.m_fDeceleration = 300.0f;
    w.m_D.m_au32Weights[0] = 1;
    w.m_D.m_au32Weights[1] = w.m_D.m_au32Weights[2] = 0;
    w.m_Manager.m_uMoney = 10;
    ASSERT_EQ(w.Load(), 1);
    w.Frame(true);
    float fMaxSpeedInSector = 0.0f;
    int iInSectorFast = 0;
    SSlot::SGame g;
    // The game is stepped here instead of through Play because the angle and speed of every frame
    // are needed, not just those at the stop.
    for (int i = 0; i < 4000 && !(i > 0 && w.m_Slot.GetState() == S::eStateStatique); ++i)
    {
        float const fAngleBefore = w.m_Slot.m_fWheelAngle;
        w.Frame();
        float const a = w.m_Slot.m_fWheelAngle;
        if (w.m_Slot.GetState() == S::eStateAction && a < fAngleBefore)
        {
            g.m_Pitches.push_back(w.m_Sounds.m_aSounds[S::eSoundWheel].GetPitch());
        }
        // The two sectors of a lost game, the only result these weights allow.
        bool const bSector = (a >= 35 && a < 55) || (a >= 215 && a < 235);
        if (w.m_Slot.GetState() == S::eStateAction && bSector && w.m_Slot.m_oWheelSpeed.m_fCurrent > 720.0f)
        {
            ++iInSectorFast;
            fMaxSpeedInSector = std::max(fMaxSpeedInSector, w.m_Slot.m_oWheelSpeed.m_fCurrent);
        }
    }
    EXPECT_EQ(w.m_Slot.GetState(), S::eStateStatique);
    EXPECT_GT(iInSectorFast, 3) << "the wheel passed its sectors above 720 and went on";
    ASSERT_GE(g.m_Pitches.size(), 8u);
    for (size_t i = 0; i < g.m_Pitches.size(); ++i)
    {
        // The turn at index 0 already has one step taken off: 1.25. Index 5 reaches 1.0, and the
        // floor holds from there, which is why at least 8 turns are asked for.
        EXPECT_NEAR(g.m_Pitches[i], std::max(1.0f, 1.3f - 0.05f * float(i + 1)), 1e-5) << i;
        EXPECT_GE(g.m_Pitches[i], 1.0f) << i;
    }
    EXPECT_NEAR(g.m_Pitches[0], 1.25f, 1e-6);
    EXPECT_NEAR(g.m_Pitches[1], 1.2f, 1e-6);
    EXPECT_EQ(g.m_Pitches.back(), 1.0f);
}

// A launch speed whose steps are too large for a turn of 360 to change the
// angle, or that would carry it past the largest float: the wheel keeps only
// its place in the turn, stays a rotation, and still stops in its sector.
TEST(CKHkSlotMachineTest, AWheelLaunchedTooFastForATurnToShowStillStopsInItsSector)
{
    struct SCase
    {
        float m_fLaunch;
        float m_fDeceleration;
    };
    // At 1e12 the first frame moves 5e10 degrees, where neighbouring floats are 4096 apart, so
    // taking 360 off would change nothing. The second launch is close to the largest float. Both
    // slow down in 10 to 30 s, within the 2000 frames of Play.
    for (SCase const& c : {SCase{1e12f, 1e11f}, SCase{3e38f, 1e37f}})
    {
        SSlot w;
        w.m_D.m_fLaunchSpeed = c.m_fLaunch;
        w.m_D.m_fDeceleration = c.m_fDeceleration;
        w.m_D.m_au32Weights[0] = 1;
        w.m_D.m_au32Weights[1] = w.m_D.m_au32Weights[2] = 0;
        w.m_Manager.m_uMoney = 10;
        ASSERT_EQ(w.Load(), 1);
        SSlot::SGame const g = w.Play();
        EXPECT_EQ(g.m_States, (std::vector<int>{1, 2, 0})) << c.m_fLaunch;
        EXPECT_TRUE((g.m_fStopAngle >= 35.0f && g.m_fStopAngle < 55.0f) ||
                    (g.m_fStopAngle >= 215.0f && g.m_fStopAngle < 235.0f))
            << c.m_fLaunch << ": " << g.m_fStopAngle;
        EXPECT_TRUE(std::isfinite(w.m_Wheel.LocalMatrix().up.y) && std::isfinite(w.m_Wheel.LocalMatrix().up.z))
            << c.m_fLaunch;
    }
}

TEST(CKHkSlotMachineTest, LockableOnlyInStateZeroInsideItsCone)
{
    SSlot w;
    w.m_Manager.m_uMoney = 100;
    ASSERT_EQ(w.Load(), 1);
    struct SCase
    {
        CVector3 m_vHero;
        int32_t m_i32Lockable;
    };
    // Distance 6, a cone of 90 degrees about +z from the origin.
    SCase const cases[] = {
        {{0, 0, 3}, 1}, {{0, 9, 6}, 1}, {{0, 0, 6.01f}, 0}, {{2, 0, 2.1f}, 1}, {{2.1f, 0, 2}, 0}, {{0, 0, -3}, 0},
    };
    // The height of 9 in the second case is ignored. The pair at 2 and 2.1 straddles the cone's
    // edge: 2.1 / 2.9 = 0.724 is above cos 45 = 0.707, while 2 / 2.9 = 0.690 is below.
    for (SCase const& c : cases)
    {
        EXPECT_EQ(w.m_Slot.ExtIsLockable(&c.m_vHero), c.m_i32Lockable) << c.m_vHero.x << " " << c.m_vHero.z;
    }
    CVector3 const vFront(0, 0, 3);
    // The same position that was lockable in state 0 is asked again in the two other states, so
    // only the state can account for the 0.
    w.Frame(true);
    EXPECT_EQ(w.m_Slot.GetState(), S::eStateActivation);
    EXPECT_EQ(w.m_Slot.ExtIsLockable(&vFront), 0);
    for (int i = 0; i < 40 && w.m_Slot.GetState() != S::eStateAction; ++i)
    {
        w.Frame();
    }
    EXPECT_EQ(w.m_Slot.ExtIsLockable(&vFront), 0) << "while the wheel turns";

    // The lock matrix: moved by at + 1.5 up, its axes 1.3 long, bits 0 and 17 dropped.
    w.m_Node.LocalMatrix().pos = LwV3d{2.0f, 0.0f, 3.0f};
    w.m_Node.LocalMatrix().flags = 0x20003;
    CMatrix34 m;
    ASSERT_TRUE(w.m_Slot.ExtFillLockMatrix(&m));
    // The at row (0, 0, 1) is added at its plain length, giving z = 3 + 1. A shift by the scaled
    // row would give 4.3.
    EXPECT_EQ(CVector3(m.pos), CVector3(2.0f, 1.5f, 4.0f));
    EXPECT_FLOAT_EQ(m.at.z, 1.3f);
    EXPECT_FLOAT_EQ(m.right.x, 1.3f);
    EXPECT_FLOAT_EQ(m.up.y, 1.3f);
    EXPECT_EQ(m.flags, 0x2u);
    // The aim point of a thrown enemy: the node plus one up.
    CVector3 aAim[2] = {};
    EXPECT_EQ(w.m_Slot.MessageProc(S::c_usAimQuery, aAim), 0u);
    EXPECT_EQ(aAim[0], CVector3(2.0f, 1.0f, 3.0f));
}

TEST(CKHkSlotMachineTest, AnswersItsActionAndPriceShowsTheMoneyAndItsPriceAccessor)
{
    SSlot w;
    ASSERT_EQ(w.Load(), 1);
    // Run once activated and once not, since the machine answers without looking at its activation
    // flag.
    for (uint8_t u8Active : {uint8_t(1), uint8_t(0)})
    {
        w.m_Slot.MessageProc(IKHkMeca::c_usActivation, &u8Active);
        // Starts from values that differ from both answers, so a word left unwritten fails the
        // checks.
        uint32_t au32[2] = {0xFFFFFFFFu, 0};
        EXPECT_EQ(w.m_Slot.MessageProc(S::c_usContextAction, au32), 0u);
        EXPECT_EQ(au32[0], 9u);
        EXPECT_EQ(au32[1], 10u);
    }
    EXPECT_EQ(w.m_Manager.m_MoneyLog, (std::vector<std::string>{"show money", "show money"}));
    // A message unknown to the machine and to its base answers 1, not handled.
    EXPECT_EQ(w.m_Slot.MessageProc(0x2604, nullptr), 1u);
    SKAccessor const price = KAskAccessor(&w.m_Slot, S::c_u32AccessorPrice);
    ASSERT_TRUE(price.IsValid());
    EXPECT_EQ(price.m_eKind, eValueInt);
    EXPECT_EQ(price.Read(0).m_i32, 10);
    // The base's own accessor must still be reachable through the machine's GetInfo, and a number
    // next to the price must not be.
    EXPECT_TRUE(KAskAccessor(&w.m_Slot, IKHkMeca::c_u32AccessorIsActivate).IsValid());
    EXPECT_FALSE(KAskAccessor(&w.m_Slot, 151).IsValid());
}
}  // namespace
}  // namespace kslottest
