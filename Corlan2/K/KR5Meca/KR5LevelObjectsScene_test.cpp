// The last level objects together on one small level, played from a
// recorded input script: Corlan starts at the shopping marker (offered to
// him, its first-visit box shown once), walks past a small flying creature,
// which flees from him to the edge of its zone, and up to the slot machine;
// he faces it and presses the action: 10 of his 25 helmets go, the lever
// pulls, the wheel turns with its bursts and its loop's pitch stepping down,
// stops in the gain-1 sector, and the prize is thrown out one bonus per
// spit period. Meanwhile the level logic launches a firework, which bursts,
// and plays a particle sequence, whose end fires its trigger. Each frame's
// states, money calls, wheel angle and speed, bursts, spit queue, spawned
// bonuses, sounds with pitch, marker, creature, sparkles and triggers match
// the reviewed trace beside this test (written anew with Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Commun/K/KBonus/CKBonusSpitterCpnt.h"
#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KFireWork/CKHkFireWork.h"
#include "Commun/K/KFireWork/KTestFireWork.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/KTestMecaRig.h"
#include "Commun/K/KMeca/SlotMachine/CKHkSlotMachine.h"
#include "Commun/K/KMeca/SlotMachine/KTestSlotMachine.h"
#include "Commun/K/KMovableCharacter/CKHkMovableCharacter.h"
#include "Commun/K/KMovableCharacter/KTestMovableCharacter.h"
#include "Commun/K/KParticlesSequencer/CKHkParticlesSequencer.h"
#include "Commun/K/KParticlesSequencer/KTestParticlesSequencer.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "Corlan2/K/KR5GameManager/KTestR5FlashUI.h"
#include "Corlan2/K/KR5Meca/CKHkShoppingArea.h"
#include "Corlan2/K/KR5Meca/KTestShoppingArea.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/KTestSound.h"

char const* qTestSourceDir();

namespace kr5scene
{
namespace
{
constexpr float c_fStep = 0.1f;
constexpr float c_fWalk = 3.0f;
constexpr int c_iFrames = 150;

// One stretch of the recorded input from its frame on: Corlan's stick, the
// action pressed on that frame, and the level logic's message then ('f'
// launches the firework, 's' plays sequence 1).
struct SInput
{
    int m_iFrame;
    float m_fStickX;
    float m_fStickZ;
    bool m_bAction = false;
    char m_cMessage = 0;
};

std::vector<SInput> const& Script()
{
    static std::vector<SInput> const script = {
        {0, 0, 0},           {3, 0, 0, false, 's'}, {5, -1, 0},           {6, -1, 0, false, 'f'},
        {25, 0, -1},         {30, 0, 0},            {31, 0, 0, true},     {32, 0, 0},
    };
    return script;
}

SInput const& InputAt(int a_iFrame)
{
    std::vector<SInput> const& script = Script();
    size_t u = 0;
    while (u + 1 < script.size() && script[u + 1].m_iFrame <= a_iFrame)
    {
        ++u;
    }
    return script[u];
}

// A bonus that stands where the pool put it.
class CPrize : public TKTestClass<2, 990, IKHkBonus>
{
public:
    void Despawn() override {}
    void Spawn(CVector3 const&, float) override {}
    void Catched(IKHook*, CKBeaconAccessor const*) override {}
    bool IsCatched() const override { return false; }
    void FastSpawn(CKBeaconAccessor const&) override {}
    void FastSpawn(CVector3 const&) override {}
    void FastDespawn() override {}
    void OnSectorUnload() override {}
};

// A pool of one kind that logs each bonus it hands out.
class CPrizePool : public CKGrpBonusPool
{
public:
    IKHkBonus* SpawnBonus(CVector3 const& a_vPosition) override
    {
        char sz[64];
        std::snprintf(sz, sizeof sz, "bonus %u at %.1f %.1f %.1f", m_u32BonusType, double(a_vPosition.x),
                      double(a_vPosition.y), double(a_vPosition.z));
        m_pLog->push_back(sz);
        return &m_Prize;
    }
    CPrize m_Prize;
    std::vector<std::string>* m_pLog = nullptr;
};

// The game's manager with a purse the test fills, logging the money calls.
class CPurseManager : public CKR5GameManager
{
public:
    unsigned int ExtPlayerGetMoney() const override { return m_uMoney; }
    void ExtPlayerWithdrawMoney(unsigned int a_uAmount) override
    {
        m_uMoney -= a_uAmount;
        m_Log.push_back("withdraw " + std::to_string(a_uAmount));
    }
    void ExtPlayerShowMoney() const override { m_Log.push_back("show money"); }
    unsigned m_uMoney = 25;
    mutable std::vector<std::string> m_Log;
};

struct SScene
{
    SScene()
    {
        std::srand(180);
        // Heroes: Corlan leads; the bonus group's pools of the prize's kinds.
        m_Corlan.m_vPosition = CVector3(6, 0, 3);
        m_Corlan.m_vDirection = CVector3(0, 0, 1);
        m_Grummet.m_vPosition = CVector3(20, 0, 20);
        uint32_t const au32Kinds[4] = {2, 3, 5, 6};
        for (int i = 0; i < 4; ++i)
        {
            m_aPools[i].m_u32BonusType = au32Kinds[i];
            m_aPools[i].m_pLog = &m_Events;
            m_aPools[i].m_pNext = i + 1 < 4 ? &m_aPools[i + 1] : nullptr;
        }
        m_Bonuses.m_pFirstChild = &m_aPools[0];
        m_Manager.m_apLevelObjects[1] = &m_Heroes.m_Group;
        m_Manager.m_apLevelObjects[3] = &m_Bonuses;
        m_Manager.m_uShoppingContextualAction = 31;
        m_S.m_W.m_World.m_pPages->SetKGameManager(&m_Manager);
        m_S.m_W.m_World.m_pPages->SetGraphicModule(&m_Box);
        m_Spitter.m_fInterval = 0.5f;
    }
    ~SScene()
    {
        m_Slot.Destroy();
        m_Spitter.StopSpit();
        m_Shop.Destroy();
        m_Creature.Destroy();
        m_Fire.Destroy();
        m_Seq.m_oEndTrigger.m_ppEvents = nullptr;
        m_Seq.m_oEndTrigger.m_ui32Count = 0;
        m_SeqCpnt.Destroy();
        m_Bonuses.m_pFirstChild = nullptr;
        m_S.m_W.m_World.m_pPages->SetGraphicModule(&m_S.m_W.m_Graphic);
        m_S.m_W.m_World.m_pPages->SetKGameManager(nullptr);
        for (kslot::CBurstCounter& fx : m_aBursts)
        {
            fx.Destroy();
        }
    }
    SScene(SScene const&) = delete;
    SScene& operator=(SScene const&) = delete;

    template <class T, class TWrite>
    static bool Read(T& a_rObject, TWrite a_Write)
    {
        CKTestMemFile out;
        a_Write(&out);
        CKTestMemFile in(out.m_Bytes);
        return a_rObject.Load(&in, eSerializationLevel) == 1 && a_rObject.PostLoad(eSerializationLevel) == 1;
    }
    bool LoadAll()
    {
        // The machine at the origin facing +z; gain 1 always (23 helmets, 7 multipliers).
        kslot::SSMCpntData c;
        for (int i = 0; i < 3; ++i)
        {
            c.m_apFx[i] = &m_aBursts[i];
        }
        kslot::SSlotMachineData d;
        IKSerializable* const apRefs[10] = {&m_SlotNode, &m_SlotSounds.m_Dictionary, &m_Wheel, nullptr, &m_Spitter,
                                            &m_Anims.m_Dictionary, nullptr, nullptr, &m_SM, nullptr};
        std::copy(apRefs, apRefs + 10, d.m_apRefs);
        d.m_au32Weights[0] = d.m_au32Weights[2] = 0;
        d.m_fLaunchSpeed = 1500.0f;
        d.m_fDeceleration = 500.0f;
        // The marker at (6, 0, 4), radius 2, a quarter turn a second.
        m_ShopNode.LocalMatrix().pos = LwV3d{6, 0, 4};
        kr5shop::SShoppingAreaData s;
        s.m_apRefs[0] = &m_ShopNode;
        s.m_apRefs[1] = &m_Area;
        s.m_apRefs[2] = &m_Spawn;
        s.m_fSpinSpeed = 1.5707964f;
        // The creature: a flier in the zone x [-9, -1], fleeing Corlan within 4.
        m_Zone.LocalMatrix().pos = LwV3d{-5, 1, 3};
        m_Zone.m_v3HalfExtents = CVector3(4, 1, 4);
        kmovable::SMovableData m;
        m.m_u32Flags = CKHkMovableCharacter::eFlees;
        m.m_vInitialPos = CVector3(-2.5f, 1, 3);
        float* f = m.m_afFloats;
        f[kmovable::eHeading] = 3.1415927f;
        f[kmovable::eMoveSpeed] = 0.5f;
        f[kmovable::eAcceleration] = 2.0f;
        f[kmovable::eTurnRate] = 1.0f;
        f[kmovable::eRangeMin] = 1.0f;
        f[kmovable::eRangeMax] = 2.0f;
        f[kmovable::eEscapeSpeed] = 3.0f;
        f[kmovable::eEscapeAcceleration] = 20.0f;
        f[kmovable::eEscapeDistance] = 4.0f;
        m.m_apRefs[1] = &m_CreatureSounds.m_Dictionary;
        m.m_apRefs[4] = &m_Zone;
        m.m_Escape = {&m_Corlan};
        // The firework at (10, 0, -5): four sparks a burst, a rocket of a second.
        kfirework::SFireWorkData w;
        w.m_pLeaf = &m_FireNode;
        for (int i = 0; i < 4; ++i)
        {
            w.m_apNodes[i] = &m_aTrails[i];
        }
        w.m_Rocket.m_vSpread = CVector3(0, 0, 0);
        w.m_Rocket.m_fSpeedSpread = 0.0f;
        w.m_Spark.m_fCountBase = 4.0f;
        w.m_Spark.m_fCountExtra = 0.0f;
        // A sequence of 1.5 s, its end trigger the level logic's.
        kseqhook::GiveSequences(m_SeqCpnt, {1.5f}, {0});
        kseqhook::SSequencerData q;
        q.m_pLeaf = &m_SeqNode;
        q.m_pCpnt = &m_SeqCpnt;
        bool const bOk =
            Read(m_SM, [&](IKFile* a_p) { return kslot::WriteSMCpnt(a_p, c); }) &&
            Read(m_Slot, [&](IKFile* a_p) { return kslot::WriteSlotMachine(a_p, d); }) &&
            Read(m_Shop, [&](IKFile* a_p) { return kr5shop::WriteShoppingArea(a_p, s); }) &&
            Read(m_Creature, [&](IKFile* a_p) { return kmovable::WriteMovableCharacter(a_p, m, &m_CreatureNode); }) &&
            Read(m_Fire, [&](IKFile* a_p) { return kfirework::WriteFireWork(a_p, w); }) &&
            Read(m_Seq, [&](IKFile* a_p) { return kseqhook::WriteParticlesSequencer(a_p, q); });
        if (!bOk)
        {
            return false;
        }
        m_Seq.m_oEndTrigger.m_ppEvents = m_apEvents;
        m_Seq.m_oEndTrigger.m_ui32Count = 1;
        for (IKHook* pHook : std::vector<IKHook*>{&m_Slot, &m_Shop, &m_Creature, &m_Fire, &m_Seq})
        {
            pHook->Start();
            pHook->SectorNowValid();
        }
        m_S.m_Host.m_Log.clear();
        return true;
    }

    void Step(int a_iFrame)
    {
        SInput const& in = InputAt(a_iFrame);
        bool const bFirst = in.m_iFrame == a_iFrame;
        m_Frame.clear();
        m_Manager.InternResetHeroControlInfos();
        m_S.m_Clock.Step(c_fStep);
        // Corlan walks by his stick and faces it; the action on its frame.
        m_Corlan.m_vPosition.x += in.m_fStickX * c_fWalk * c_fStep;
        m_Corlan.m_vPosition.z += in.m_fStickZ * c_fWalk * c_fStep;
        if (in.m_fStickX != 0.0f || in.m_fStickZ != 0.0f)
        {
            m_Corlan.m_vDirection = CVector3(in.m_fStickX, 0.0f, in.m_fStickZ);
        }
        bool const bAction = in.m_bAction && bFirst;
        m_Corlan.m_u32ControlFlags = bAction ? m_Corlan.m_u32ControlFlags | IKHkHero::eCtrlStickAction
                                             : m_Corlan.m_u32ControlFlags & ~IKHkHero::eCtrlStickAction;
        if (bFirst && in.m_cMessage == 's')
        {
            uint16_t u16 = 1;
            m_Frame.push_back("play sequence " + std::to_string(m_Seq.MessageProc(CKHkParticlesSequencer::c_usPlay, &u16)));
        }
        if (bFirst && in.m_cMessage == 'f')
        {
            m_Frame.push_back("launch " + std::to_string(m_Fire.MessageProc(CKHkFireWork::c_usLaunch, nullptr)));
        }
        int const iBursts = Bursts();
        m_Slot.Update(&m_S.m_Clock);
        if (Bursts() != iBursts)
        {
            m_Frame.push_back("burst " + std::to_string(m_aBursts[0].m_iBursts) + "/" +
                              std::to_string(m_aBursts[2].m_iBursts) + "/" + std::to_string(m_aBursts[1].m_iBursts));
        }
        if (m_Manager.m_pUsableObject == &m_Slot)
        {
            m_Frame.push_back("offer machine");
        }
        m_Shop.Update(&m_S.m_Clock);
        if (m_Manager.m_pUsableObject == &m_Shop)
        {
            m_Frame.push_back("offer shop");
        }
        for (kfirework::CTrailCounter& t : m_aTrails)
        {
            t.m_ui8PointCount = 0;
        }
        m_Creature.Update(&m_S.m_Clock);
        m_Fire.Update(&m_S.m_Clock);
        m_Seq.Update(&m_S.m_Clock);
        if (m_Event.TakeEvent())
        {
            m_Frame.push_back("sequence end trigger");
            ++m_iSequenceEnds;
        }
    }
    int Bursts() const { return m_aBursts[0].m_iBursts + m_aBursts[1].m_iBursts + m_aBursts[2].m_iBursts; }

    // One line a frame: Corlan, the machine (state, wheel angle and speed,
    // loop pitch, spit queue), the marker (angle, scale), the creature
    // (state, position), the firework (sparkles, first height), then what
    // happened: money calls, sounds, boxes, bonuses, events.
    std::string Line(int a_iFrame)
    {
        std::string s;
        kmeca::PutTrace(s, "%3.0f", a_iFrame);
        kmeca::PutTrace(s, " corlan %.2f", m_Corlan.m_vPosition.x);
        kmeca::PutTrace(s, " %.2f", m_Corlan.m_vPosition.z);
        kmeca::PutTrace(s, " | slot %.0f", m_Slot.GetState());
        kmeca::PutTrace(s, " %.4f", m_Slot.m_fWheelAngle);
        kmeca::PutTrace(s, " %.4f", m_Slot.m_oWheelSpeed.m_fCurrent);
        kmeca::PutTrace(s, " pitch %.4f", m_SlotSounds.m_aSounds[CKHkSlotMachine::eSoundWheel].GetPitch());
        kmeca::PutTrace(s, " money %.0f", m_Manager.m_uMoney);
        s += " queue";
        for (CKBonusSpitterCpnt::SEntry const* p = m_Spitter.m_pQueue; p; p = p->m_pNext)
        {
            s += " " + std::to_string(p->m_u16Type) + "x" + std::to_string(p->m_u16Count);
        }
        LwMatrix const& shop = m_ShopNode.LocalMatrix();
        kmeca::PutTrace(s, " | shop %.4f", std::atan2(shop.at.x, shop.at.z));
        kmeca::PutTrace(s, " %.4f", std::hypot(shop.right.x, shop.right.z));
        kmeca::PutTrace(s, " | creature %.0f", m_Creature.GetState());
        for (float f : {m_CreatureNode.LocalMatrix().pos.x, m_CreatureNode.LocalMatrix().pos.y,
                        m_CreatureNode.LocalMatrix().pos.z})
        {
            kmeca::PutTrace(s, " %.4f", double(f));
        }
        kmeca::PutTrace(s, " | fire %.0f", m_Fire.m_u32Count);
        kmeca::PutTrace(s, " %.4f", m_Fire.m_u32Count ? m_Fire.Sparkle(0).m_vPosition.y : 0.0f);
        kmeca::PutTrace(s, " trail %.0f", m_aTrails[3].m_ui8PointCount + m_aTrails[1].m_ui8PointCount);
        for (std::string const& e : m_Manager.m_Log)
        {
            s += " [" + e + "]";
        }
        m_Manager.m_Log.clear();
        for (std::string const& e : m_S.m_Host.m_Log)
        {
            if (e.rfind("update ", 0) != 0)
            {
                s += " [" + e + "]";
                ++m_Counts[e];
            }
        }
        m_S.m_Host.m_Log.clear();
        for (std::string const& e : m_Box.m_Boxes)
        {
            s += " [box " + e + "]";
        }
        m_iBoxes += int(m_Box.m_Boxes.size());
        m_Box.m_Boxes.clear();
        for (std::string const& e : m_Events)
        {
            s += " [" + e + "]";
            ++m_iBonuses;
        }
        m_Events.clear();
        for (std::string const& e : m_Frame)
        {
            s += " [" + e + "]";
            ++m_Counts[e];
        }
        return s + "\n";
    }

    // Sounds: the machine's five, the creature's four, waves of the world's one dictionary.
    ksl::CSoundWorld m_S;
    bool const m_bWaves = (m_S.SetDictionaries({9}), true);  // before the sounds resolve their waves
    r5fui::CR5FuiBox m_Box;
    kmeca::TNamedSounds<5> m_SlotSounds{m_S, {"pulled", "lever", "wheel", "prize", "refused"}};
    kmeca::TNamedSounds<4> m_CreatureSounds{m_S, {"creature wait", "creature escape", "creature hit", "creature move"}, 5};
    kmeca::TTestAnimations<3> m_Anims{0.5f};
    kmeca::TLeaderPair<> m_Heroes;
    khero::CTestHero& m_Corlan = m_Heroes.m_Leader;
    khero::CTestHero& m_Grummet = m_Heroes.m_Follower;
    CPrizePool m_aPools[4];
    CKGrpBonus m_Bonuses;
    CPurseManager m_Manager;
    // The machine.
    CAnimatedNode m_SlotNode;
    CSGMovable m_Wheel;
    CKBonusSpitterCpnt m_Spitter;
    kslot::CBurstCounter m_aBursts[3];  // lose, gain 2, gain 1
    CKSMCpnt m_SM;
    CKHkSlotMachine m_Slot;
    // The marker.
    CNode m_ShopNode;
    CKR5ShoppingArea m_Area;
    CKR5SpawnPoint m_Spawn;
    CKHkShoppingArea m_Shop;
    // The creature.
    CNode m_CreatureNode;
    CKAABB m_Zone;
    CKHkMovableCharacter m_Creature;
    // The firework and the sequence.
    CSGLeaf m_FireNode;
    kfirework::CTrailCounter m_aTrails[4];
    CKHkFireWork m_Fire;
    CSGLeaf m_SeqNode;
    CKParticlesSequencerCpnt m_SeqCpnt;
    CKHkParticlesSequencer m_Seq;
    CKComparedData m_Event;
    CKComparedData* m_apEvents[1] = {&m_Event};
    // The level logic's view.
    std::vector<std::string> m_Events;
    std::vector<std::string> m_Frame;
    std::map<std::string, int> m_Counts;
    int m_iBoxes = 0;
    int m_iBonuses = 0;
    int m_iSequenceEnds = 0;
};

TEST(KR5LevelObjectsSceneTest, CorlanPlaysTheSlotMachineForItsPrizeAmongTheLevelsObjectsAsTheTraceSays)
{
    SScene w;
    ASSERT_TRUE(w.LoadAll());
    std::vector<std::string> lines;
    std::string sTrace;
    int iSpinFrames = 0;
    int iFledFrames = 0;
    int iOfferedShop = 0;
    size_t uMaxSparkles = 0;
    for (int i = 0; i < c_iFrames; ++i)
    {
        w.Step(i);
        iSpinFrames += w.m_Slot.GetState() == CKHkSlotMachine::eStateAction ? 1 : 0;
        iFledFrames += w.m_Creature.GetState() == CKHkMovableCharacter::eStateEscape ? 1 : 0;
        iOfferedShop += w.m_Manager.m_pUsableObject == &w.m_Shop ? 1 : 0;
        uMaxSparkles = std::max<size_t>(uMaxSparkles, w.m_Fire.m_u32Count);
        lines.push_back(w.Line(i));
        sTrace += lines.back();
    }
    // What a reviewer looks for, whatever the file says: one paid game won
    // (gain 1), 7 bonuses thrown one a period, the pitch down to the floor or
    // on its way, the marker offered and its box shown once, the creature
    // fled, the firework burst into its four sparks, the sequence's end fired once.
    EXPECT_EQ(w.m_Manager.m_uMoney, 15u);
    EXPECT_EQ(w.m_Slot.GetState(), CKHkSlotMachine::eStateStatique);
    EXPECT_GT(iSpinFrames, 20);
    EXPECT_TRUE(w.m_Slot.m_fWheelAngle >= 305.0f && w.m_Slot.m_fWheelAngle < 325.0f) << w.m_Slot.m_fWheelAngle;
    EXPECT_EQ(w.m_iBonuses, 7) << "2 multipliers, 2 mega helmets, 3 helmets";
    EXPECT_EQ(w.m_Spitter.m_pQueue, nullptr);
    EXPECT_EQ(w.m_Counts["play prize"], 1);
    EXPECT_EQ(w.m_Counts["stop wheel"], 1);
    EXPECT_GT(iOfferedShop, 0);
    EXPECT_EQ(w.m_iBoxes, 1);
    EXPECT_TRUE(w.m_Area.IsVisited());
    EXPECT_GT(iFledFrames, 3);
    EXPECT_EQ(w.m_Counts["play creature escape"], 1);
    EXPECT_EQ(uMaxSparkles, 4u);
    EXPECT_EQ(w.m_Fire.m_u32Count, 0u) << "every spark died";
    EXPECT_EQ(w.m_iSequenceEnds, 1);

    std::string const sPath = std::string(qTestSourceDir()) + "/KR5LevelObjectsScene_golden.txt";
    std::istringstream want(qReferenceText(sPath, sTrace));
    std::string sWant;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        ASSERT_TRUE(std::getline(want, sWant)) << sPath << " ends before frame " << i << " (Q_UPDATE_GOLDENS=1 writes it)";
        ASSERT_EQ(sWant + "\n", lines[i]) << "frame " << i;
    }
    EXPECT_FALSE(std::getline(want, sWant)) << sPath << " has more frames";
}
}  // namespace
}  // namespace kr5scene
