// The hero group on the test group with its own behaviour: level data,
// lists, messages, leader changes with camera, listener and detection, the
// pad switch and the places around the leaders.
#include "Commun/K/KHero/IKGrpHero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KSL/CKListener.h"
#include "K/KModules/KSL/CKSoundManager.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"
#include "K/KServices/KServiceDetect/CKSrvDetect.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"

using namespace khero;

namespace
{
// Converts the radians of atan2 into degrees in RingAngles, and degrees back into radians for the
// cosines of the expected scores.
constexpr float c_fRingPi = 3.14159265358979f;

// Every change of target the group asks of the camera.
class CCameraDouble : public TKTestClass<1, 3, CKSrvCamera>
{
public:
    CSGLeaf* GetTarget() override { return m_pTarget; }
    // The new target takes effect at once, so GetTarget answers it on the next request. That lets
    // a test ask for the same leaf twice and check that the second request adds no entry to
    // m_Calls.
    void SetTarget(CSGLeaf* a_pLeaf, float a_fTime, bool a_bRestart) override
    {
        m_pTarget = a_pLeaf;
        m_Calls.push_back({a_pLeaf, a_fTime, a_bRestart});
    }
    // From here to Update the overrides do nothing or answer a constant, so m_Calls grows through
    // SetTarget alone.
    void SetInputConfig(uint8_t) override {}
    void Destroy() override {}
    unsigned MessageProc(unsigned short, void*) override { return 1; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    int Load(IKFile*, ESerializationType) override { return 1; }
    int PostLoad(ESerializationType) override { return 1; }
    void SetDefaultState(bool) override {}
    void Start() override {}
    void Restart() override {}
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime*) override {}
    // The arguments of one SetTarget call, kept in call order. A time of 0 is a cut; the group's
    // switch time means a smooth move.
    struct SCall
    {
        CSGLeaf* m_pLeaf;
        float m_fTime;
        bool m_bRestart;
    };
    // Tests may write this directly to give the camera a starting target without adding an entry
    // to m_Calls.
    CSGLeaf* m_pTarget = nullptr;
    std::vector<SCall> m_Calls;
};

// Logs the HUD's notice of a leader switch into the log the test group writes to, so that one
// sequence shows the order of the game's and the HUD's notices.
class CHudRecorder : public qIZ4HudCallback
{
public:
    explicit CHudRecorder(std::vector<std::string>& a_rLog) : m_rLog(a_rLog) {}
    void OnPlayerSwitch() override { m_rLog.push_back("OnPlayerSwitch"); }
    // A reference to the group's log, not a copy: the group must outlive the recorder.
    std::vector<std::string>& m_rLog;
};

// A group of a_u8Heroes test heroes (hero i at x = 10 i, all following
// hero 0 unless set otherwise), initialised as after the game file.
struct SGroup
{
    // The counts and the hero table are filled before the group's own initialisation at the end.
    // The group and the heroes keep raw pointers into m_Heroes and m_Leaves, so neither vector may
    // grow or shrink after this constructor.
    explicit SGroup(uint8_t a_u8Heroes, uint8_t a_u8Players = 1, uint8_t a_u8Places = 8)
        : m_Heroes(a_u8Heroes), m_Leaves(a_u8Heroes)
    {
        m_Group.m_Counts.m_u8Heros = a_u8Heroes;
        m_Group.m_Counts.m_u8Players = a_u8Players;
        m_Group.m_Counts.m_u8Inputs = 8;  // the common switch action is input 6
        // The trailing () makes every slot null until the loop below fills it. With no heroes one
        // null slot is still allocated, while the count stays 0.
        m_Group.m_ppHeros = new IKHkHero*[a_u8Heroes ? a_u8Heroes : 1]();
        m_Group.m_u8HeroCount = a_u8Heroes;
        m_Group.m_u8PlacesPerLeader = a_u8Places;
        m_Group.m_fLoadedPlacementRadius = 2.0f;
        m_Group.m_fMaxPlaceHeightDifference = 1.0f;
        m_Group.m_fCameraSmoothSwitchDistance = 15.0f;
        m_Group.m_fCameraSwitchTime = 0.5f;
        m_Group.m_pVirtualMovable = &m_VirtualMovable;
        for (uint8_t i = 0; i < a_u8Heroes; ++i)
        {
            CTestHero& hero = m_Heroes[i];
            hero.m_u8HeroIndex = i;
            hero.m_pHeroGroup = &m_Group;
            // Reference 1 is the hero's scene leaf, under which the virtual movable hangs while
            // this hero leads.
            hero.m_apRefs[1] = &m_Leaves[i];
            // Makes each hero eligible by default; the pad switch test clears this where a hero
            // must be passed over.
            hero.m_Abilities.m_u8CanBecomeLeader = 1;
            hero.FirstTimeInitializeDatas();
            hero.InitializeDatas(true);
            hero.m_vPosition = CVector3(10.0f * i, 0.0f, 0.0f);
            hero.m_vDirection = CVector3(1.0f, 0.0f, 0.0f);
            // The hero's position and its leaf's matrix are separate copies, and later changes to
            // one don't reach the other. The switch distance of the camera is measured between
            // leaves, whereas the detection service is told the hero's own position, so a test
            // must move the copy it is about.
            m_Leaves[i].WorldMatrix().pos = hero.m_vPosition;
            m_Group.m_ppHeros[i] = &hero;
        }
        m_Group.FirstTimeInitializeDatas();
        m_Group.InitializeDatas();
        // Installed after the initialisation, so nothing done above can put a HUD entry in the
        // log. The callback is set through a static call, so two groups alive together would share
        // the one installed last.
        qCZ4HudBridge::SetHudCallback(&m_Hud);
    }
    // The callback goes first because m_Hud dies with this object. The leaves belong to m_Leaves,
    // so each hero lets go of its leaf before Destroy.
    ~SGroup()
    {
        qCZ4HudBridge::SetHudCallback(nullptr);
        for (CTestHero& hero : m_Heroes)
        {
            hero.m_apRefs[1] = nullptr;
            hero.Destroy();
        }
        // The movable is declared after m_Leaves and so is destroyed before them. Left attached,
        // its parent leaf would still hold a child that is gone.
        if (m_VirtualMovable.m_pParent)
        {
            m_VirtualMovable.m_pParent->DetachChild(&m_VirtualMovable);
        }
    }
    CTestHero& Hero(uint8_t i) { return m_Heroes[i]; }
    // Declared first, so the graphic world exists before the group, heroes and leaves and outlives
    // them. Likewise m_Hud must stay after m_Group, whose log it refers to.
    kgl::CGraphicWorld m_Graphic;
    CTestGrpHero m_Group;
    std::vector<CTestHero> m_Heroes;
    std::vector<CSGBranch> m_Leaves;
    CSGLeaf m_VirtualMovable;
    CHudRecorder m_Hud{m_Group.m_Log};
};

// Reads a list up to its first null entry and answers the hero indices in list order. A null list
// gives an empty vector, and anything behind a null entry would not be seen, so tests check the
// group's separate counts as well.
std::vector<int> Indices(IKHkHero* const* a_ppList)
{
    std::vector<int> out;
    for (; a_ppList && *a_ppList; ++a_ppList)
    {
        out.push_back((*a_ppList)->m_u8HeroIndex);
    }
    return out;
}

// The group's own ident is 5444; the other accepted ones can only come from the base class's
// answer, so the loop also checks that IsKindOfClass passes on what it doesn't recognise. 5700
// must fail at both levels.
TEST(IKGrpHeroTest, RegistrationIdentsAndKinds)
{
    SGroup g(0);
    IKGrpHero const& group = g.m_Group;
    for (unsigned uIdent : {5444u, 4u, 382u, 766u, 1022u, 12u})
    {
        EXPECT_TRUE(group.IsKindOfClass(uIdent)) << uIdent;
    }
    EXPECT_FALSE(group.IsKindOfClass(5700u));
    EXPECT_EQ(group.GetGroupType(), 0);
    EXPECT_EQ(group.GetParentClassID(), 1);
}

// The record alone, without the group's basics. The round trip compares Save's output with exactly
// these bytes.
std::vector<unsigned char> RecordBytes(SGroupRecord const& a_R, uint8_t a_u8Count)
{
    CKTestMemFile file;
    WriteGroupRecord(&file, a_R, a_u8Count);
    return file.m_Bytes;
}
// Puts the group's basics in front of the record, because Load reads them before its own data.
std::vector<unsigned char> GroupFile(std::vector<unsigned char> const& a_Record)
{
    CKTestMemFile file;
    WriteGroupBasics(&file, nullptr);
    file.m_Bytes.insert(file.m_Bytes.end(), a_Record.begin(), a_Record.end());
    return file.m_Bytes;
}

// Loads a good record, saves it again and compares the bytes, then feeds Load damaged records. A
// refused load must leave the table null and the count 0 together, since a count without a table,
// or half a table, would mislead later users of the group.
TEST(IKGrpHeroTest, RecordRoundTripsAndBadRecordsLeaveNothing)
{
    SGroup g(2);
    SGroupRecord r;
    // Hero 1 sits in slot 0 and slot 1 is null: a slot's place in the file decides its index, and
    // a null reference is a valid entry that still counts.
    r.m_Heroes = {&g.Hero(1), nullptr};
    r.m_pMovable = &g.m_VirtualMovable;
    std::vector<unsigned char> const record = RecordBytes(r, 2);
    CTestGrpHero group;
    CKTestMemFile in(GroupFile(record));
    ASSERT_EQ(group.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(group.ExtGetNumberOfHeros(), 2);
    EXPECT_EQ(group.ExtGetHero(0), &g.Hero(1));
    EXPECT_EQ(group.ExtGetHero(1), nullptr);
    EXPECT_EQ(group.ExtGetHero(2), nullptr);  // past the count
    EXPECT_EQ(group.ExtGetLeaderVirtualMovable(), &g.m_VirtualMovable);
    // Every parameter in its own field, in the stored order.
    EXPECT_EQ(group.m_u8StoredValue, 0x5A);
    // The five floats all differ, so two of them read in the wrong order would show.
    EXPECT_EQ(group.m_fCameraSmoothSwitchDistance, 12.5f);
    EXPECT_EQ(group.m_fCameraSwitchTime, 0.75f);
    EXPECT_EQ(group.m_fLoadedPlacementRadius, 3.0f);
    EXPECT_EQ(group.m_fPlaceKeepingMargin, 0.25f);
    EXPECT_EQ(group.m_fMaxPlaceHeightDifference, 1.5f);
    EXPECT_EQ(group.m_u16LeaderViewAngle, 90);
    EXPECT_EQ(group.m_u16ForbiddenGroundTypes, 0x0006);
    EXPECT_EQ(group.m_u8PlacesPerLeader, 6);
    CKTestMemFile out;
    ASSERT_EQ(group.Save(&out, eSerializationLevel), 1);
    EXPECT_EQ(out.m_Bytes, record);

    struct SBad
    {
        char const* m_szName;
        std::vector<unsigned char> m_Record;
    };
    // One byte short, so the file ends inside the last field after everything before it has been
    // read.
    std::vector<unsigned char> truncated = record;
    truncated.pop_back();
    // The record starts with the stored byte, then the hero count, so index 1 turns a count of 2
    // into 255.
    std::vector<unsigned char> many = record;
    many[1] = 0xFF;  // more references than bytes
    SGroupRecord wrongKind = r;
    wrongKind.m_pMovable = &g.Hero(0);  // not a scene leaf
    for (SBad const& bad : {SBad{"truncated", truncated}, SBad{"0xFF heroes", many},
                            SBad{"movable of another kind", RecordBytes(wrongKind, 2)},
                            SBad{"only the head", {record[0], record[1]}}})
    {
        // The last of these records keeps just the stored byte and the count: it promises two
        // heroes and ends before the first reference.
        SCOPED_TRACE(bad.m_szName);
        CTestGrpHero refused;
        CKTestMemFile file(GroupFile(bad.m_Record));
        EXPECT_EQ(refused.Load(&file, eSerializationLevel), 0);
        EXPECT_EQ(refused.m_ppHeros, nullptr);
        EXPECT_EQ(refused.ExtGetNumberOfHeros(), 0);
        EXPECT_EQ(refused.ExtGetLeaderVirtualMovable(), nullptr);
    }
    // No heroes and no places: loads, and a frame divides by nothing.
    SGroupRecord empty;
    // With zero places the angle between places can't be found by dividing by their number; the
    // frame below must cope with that.
    empty.m_u8Places = 0;
    CTestGrpHero none;
    CKTestMemFile file(GroupFile(RecordBytes(empty, 0)));
    ASSERT_EQ(none.Load(&file, eSerializationLevel), 1);
    ASSERT_EQ(none.PostLoad(eSerializationGame), 1);
    none.Restart();
    none.Update(nullptr);
    EXPECT_EQ(Indices(none.ExtGetLeadersList()), std::vector<int>{});
    // Hero 0 belongs to the other group, but with no places here the answer has to be null whoever
    // asks.
    EXPECT_EQ(none.GetBestFreePosAroundLead(&g.Hero(0)), nullptr);
    none.Destroy();
}

// The group's record comes with level data: its post-load sizes the lists
// and places for the heroes it read, so its first frame lists them.
TEST(IKGrpHeroTest, LevelDataPostLoadSizesTheListsForTheHeroesRead)
{
    SGroup g(3);
    SGroupRecord r;
    r.m_Heroes = {&g.Hero(0), &g.Hero(1), &g.Hero(2)};
    r.m_pMovable = &g.m_VirtualMovable;
    CTestGrpHero group;
    // The test group's counts are set by hand and agree with the three heroes in the record.
    // Nothing here calls FirstTimeInitializeDatas directly, so the lists must come from PostLoad.
    group.m_Counts.m_u8Heros = 3;
    group.m_Counts.m_u8Players = 1;
    CKTestMemFile file(GroupFile(RecordBytes(r, 3)));
    ASSERT_EQ(group.Load(&file, eSerializationLevel), 1);
    ASSERT_EQ(group.PostLoad(eSerializationLevel), 1);
    group.Restart();
    group.Update(nullptr);
    // All three heroes have leader index 0. A hero whose leader index is its own index is a
    // leader, so hero 0 leads and heroes 1 and 2 are trackers.
    EXPECT_EQ(Indices(group.ExtGetLeadersList()), std::vector<int>{0});
    EXPECT_EQ(Indices(group.ExtGetTrackersList()), (std::vector<int>{1, 2}));
    EXPECT_EQ(group.ExtGetNumberOfLeaders(), 1);
    EXPECT_EQ(group.ExtGetNumberOfTrackers(), 2);
    // The movable is borrowed from g, which still owns it, so the group lets go of it before
    // Destroy.
    group.m_pVirtualMovable = nullptr;
    group.Destroy();
}

// The slot in the leaders list is the player index, not the order in the hero table. Hero 0 leads
// player 1 and takes slot 1, hero 3 leads player 0 and takes slot 0, giving {3, 0}. Hero 4 finds
// slot 0 occupied, so the first leader found keeps it, yet the leader count is 3. Hero 1 is the
// one tracker, as slot 2 is null.
TEST(IKGrpHeroTest, ListsSkipNullHeroesAndSortLeadersByPlayer)
{
    SGroup g(5, 2);
    g.Hero(0).m_u8PlayerIndex = 1;  // leader of player 1
    g.Hero(3).m_u8LeaderIndex = 3;  // leader of player 0
    g.Hero(3).m_u8PlayerIndex = 0;
    g.Hero(4).m_u8LeaderIndex = 4;  // a second leader of player 0: counted, not listed
    g.Hero(4).m_u8PlayerIndex = 0;
    g.m_Group.m_ppHeros[2] = nullptr;
    g.m_Group.Update(nullptr);
    EXPECT_EQ(Indices(g.m_Group.ExtGetLeadersList()), (std::vector<int>{3, 0}));
    EXPECT_EQ(Indices(g.m_Group.ExtGetTrackersList()), (std::vector<int>{1}));
    EXPECT_EQ(g.m_Group.ExtGetNumberOfLeaders(), 3);
    EXPECT_EQ(g.m_Group.ExtGetNumberOfTrackers(), 1);
}

TEST(IKGrpHeroTest, MessagesAnswerAsTheTable)
{
    // One message with its data and the state expected after it. The data is a number carried in
    // the pointer itself. Refused and unhandled messages must leave the state as it was.
    struct SCase
    {
        unsigned short m_u16Id;
        uintptr_t m_uData;
        unsigned m_uAnswer;
        // Despite its name, m_u8Leader1 is compared with the leader index of hero 2, a follower
        // throughout; m_u8Player0 is the player index of that leader. After hero 1 takes the lead,
        // hero 2 must follow it and hero 1 must own player 0.
        uint8_t m_u8Current, m_u8Selected, m_u8Leader1, m_u8Player0;
        bool m_bSwitchDisabled;
    };
    // Heroes 0 (leader), 1 and 2 (followers); one player.
    SCase const cases[] = {
        {0x0C00, 0, 0, 0, 0, 0, 0, false},     {0x0C00, 1, 2, 0, 0, 0, 0, false},
        {0x0C00, 3, 2, 0, 0, 0, 0, false},     {0x0C01, 2, 0, 0, 2, 0, 0, false},
        {0x0C01, 0, 2, 0, 0, 0, 0, false},     {0x0C01, 0x103, 2, 0, 0, 0, 0, false},
        {0x0C02, 1, 0, 1, 0, 1, 0, false},     {0x0C03, 1, 0, 1, 0, 1, 0, false},
        {0x0C04, 1, 0, 1, 0, 1, 0, false},     {0x0C02, 3, 2, 0, 0, 0, 0, false},
        {0x0C05, 0, 0, 0, 0, 0, 0, false},     {0x0C05, 1, 2, 0, 0, 0, 0, false},
        {0x0C06, 0, 0, 0, 0, 0, 0, false},     {0x0C06, 0x100, 0, 0, 0, 0, 0, true},
        {0x0C07, 1, 1, 0, 0, 0, 0, false},     {0x0CFF, 0, 1, 0, 0, 0, 0, false},
        {0x0B00, 0, 1, 0, 0, 0, 0, false},
    };
    // Answers are 0 for done, 1 for not handled and 2 for refused. The 0x0C06 row with data 0x100
    // turns switching off although its low byte is 0, so the whole value counts there and not just
    // a byte.
    for (SCase const& k : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << k.m_u16Id << " " << k.m_uData);
        SGroup g(3);
        g.m_Group.Update(nullptr);
        EXPECT_EQ(g.m_Group.MessageProc(k.m_u16Id, reinterpret_cast<void*>(k.m_uData)), k.m_uAnswer);
        EXPECT_EQ(g.m_Group.m_u8CurrentLeader, k.m_u8Current);
        EXPECT_EQ(g.m_Group.m_u8SelectedFollower, k.m_u8Selected);
        EXPECT_EQ(g.Hero(2).m_u8LeaderIndex, k.m_u8Leader1);
        EXPECT_EQ(g.Hero(k.m_u8Leader1).m_u8PlayerIndex, k.m_u8Player0);
        EXPECT_EQ(g.m_Group.ExtGetManualSwitchDisabled(), k.m_bSwitchDisabled);
    }
}

// Follows one leader change through everything it touches: leader indices, held places, the
// movable's parent, the detection service, the lists, and the notices to game and HUD. The same
// change is first tried under the lock, where none of it may happen.
TEST(IKGrpHeroTest, ChangeLeaderMovesFollowersMovableDetectionAndTellsGameAndHud)
{
    SGroup g(3);
    g.Hero(0).m_u8PlayerIndex = 0;
    g.m_Group.Update(nullptr);
    g.m_Group.AttachVirtualMovableToLeader(&g.Hero(0));
    EXPECT_EQ(g.m_VirtualMovable.m_pParent, &g.m_Leaves[0]);
    // Hero 2 holds place 4 around the old leader. That choice means nothing around the new one, so
    // the change must reset it to c_u8NoPlace.
    g.m_Group.m_pu8Choices[2] = 4;
    // Locked: nothing.
    g.m_Group.m_u32GroupFlags |= IKGrpHero::eGrpLeaderChangeLocked;
    // Drops what the attachment above logged, so the log shows the locked call alone and, after
    // it, the real change.
    g.m_Group.m_Log.clear();
    g.m_Group.ChangeLeader(0, 1, false, false);
    EXPECT_EQ(g.Hero(2).m_u8LeaderIndex, 0);
    EXPECT_TRUE(g.m_Group.m_Log.empty());
    g.m_Group.m_u32GroupFlags = 0;
    // The detection service's entries that watch the movable learn where the new leader is.
    CKSrvDetect detect;
    CKDetectedMovable watching, inactive, other;
    // Three entries, of which one qualifies: it is active and watches the movable. The second
    // watches the movable but isn't active, the third is active but watches another leaf; both
    // must keep a zero position.
    watching.m_pLeaf = &g.m_VirtualMovable;
    watching.m_u8Active = 1;
    inactive.m_pLeaf = &g.m_VirtualMovable;
    other.m_pLeaf = &g.m_Leaves[2];
    other.m_u8Active = 1;
    CKDetectedMovable* apMovables[3] = {&watching, &inactive, &other};
    detect.m_ppMovables = apMovables;
    detect.m_u32MovableCount = 3;
    // Hero 1's leaf stays at (10, 0, 0), so a recorded z of 5 proves that the position came from
    // the hero and not from its leaf.
    g.Hero(1).m_vPosition = CVector3(10.0f, 0.0f, 5.0f);
    g.m_Group.ChangeLeader(0, 1, false, false);
    EXPECT_EQ(g.Hero(0).m_u8LeaderIndex, 1);
    EXPECT_EQ(g.Hero(1).m_u8LeaderIndex, 1);
    EXPECT_EQ(g.Hero(2).m_u8LeaderIndex, 1);
    EXPECT_EQ(g.m_Group.m_pu8Choices[2], IKGrpHero::c_u8NoPlace);
    EXPECT_EQ(g.m_VirtualMovable.m_pParent, &g.m_Leaves[1]);
    EXPECT_EQ(watching.m_avRecorded[0], CVector3(10.0f, 0.0f, 5.0f));
    EXPECT_EQ(inactive.m_avRecorded[0], CVector3());
    EXPECT_EQ(other.m_avRecorded[0], CVector3());
    // No Update runs between the change and this check, so ChangeLeader must rebuild the lists
    // itself.
    EXPECT_EQ(Indices(g.m_Group.ExtGetLeadersList()), std::vector<int>{1});
    // The order matters: the movable already hangs under the new leader when the game is told, and
    // the HUD hears last.
    EXPECT_EQ(g.m_Group.m_Log, (std::vector<std::string>{"attach 1", "ChildChangeLeader 1", "OnPlayerSwitch"}));
    // The table is a local array declared after detect, so it ends first; the service must not be
    // left pointing at it.
    detect.m_ppMovables = nullptr;
    detect.m_u32MovableCount = 0;
}

TEST(IKGrpHeroTest, TheListenerFollowsTheMovableAndTheCameraFromTheStart)
{
    SGroup g(2);
    CKSoundManager sound;
    CKListener listener;
    sound.m_pListener = &listener;
    g.m_Graphic.m_World.m_pPages->SetSoundModule(&sound);
    // The fixture initialised the group before a sound module existed, so this second call is the
    // one that finds the listener. It ties the listener's position to the movable, and Start then
    // hands position and orientation to the camera.
    g.m_Group.InitializeDatas();
    EXPECT_EQ(listener.m_pPositionObject, &g.m_VirtualMovable);
    EXPECT_FALSE(listener.m_bPositionFollowsCamera);
    g.m_Group.Start();
    EXPECT_TRUE(listener.m_bPositionFollowsCamera);
    EXPECT_TRUE(listener.m_bOrientationFollowsCamera);
    // The sound manager and listener are locals that end before g, so the world and then the
    // manager let go of them here.
    g.m_Graphic.m_World.m_pPages->SetSoundModule(nullptr);
    sound.m_pListener = nullptr;
}

// The fixture's smooth distance is 15 and its switch time 0.5. Message 0x0C02 decides by distance:
// 10 is within 15 and gives 0.5, 20 is beyond it and gives a cut. 0x0C03 moves smoothly even at
// 20, and 0x0C04 cuts at 20.
TEST(IKGrpHeroTest, SwitchMessagesMoveTheCameraSmoothlyOrCut)
{
    struct SCase
    {
        unsigned short m_u16Id;
        float m_fDistance;
        float m_fTime;  // 0: a cut
    };
    for (SCase const& k : {SCase{0x0C02, 10.0f, 0.5f}, SCase{0x0C02, 20.0f, 0.0f}, SCase{0x0C03, 20.0f, 0.5f},
                           SCase{0x0C04, 20.0f, 0.0f}})
    {
        SCOPED_TRACE(testing::Message() << std::hex << k.m_u16Id << " at " << k.m_fDistance);
        SGroup g(2);
        CCameraDouble camera;
        g.m_Graphic.m_World.m_pPages->SetServiceCamera(&camera);
        // Leaf 0 stays at the origin, so this z is the distance between the two leaves.
        g.m_Leaves[1].WorldMatrix().pos = CVector3(0.0f, 0.0f, k.m_fDistance);
        camera.m_pTarget = &g.m_Leaves[0];
        g.m_Group.Update(nullptr);
        ASSERT_EQ(g.m_Group.MessageProc(k.m_u16Id, reinterpret_cast<void*>(1)), 0u);
        ASSERT_EQ(camera.m_Calls.size(), 1u);
        EXPECT_EQ(camera.m_Calls[0].m_pLeaf, &g.m_Leaves[1]);
        EXPECT_EQ(camera.m_Calls[0].m_fTime, k.m_fTime);
        // Already the target: nothing more.
        EXPECT_TRUE(g.m_Group.ChangeCameraAndListenerTarget(&g.m_Leaves[1], true));
        EXPECT_EQ(camera.m_Calls.size(), 1u);
        // The camera is a local that ends before g, so the world must stop pointing at it first.
        g.m_Graphic.m_World.m_pPages->SetServiceCamera(nullptr);
    }
}

// The search starts after hero 1 and cycles through 2, then 0. Hero 0 is made unable to lead,
// which leaves hero 2 as the sole candidate; each case then spoils hero 2 or the switch itself.
TEST(IKGrpHeroTest, PadSwitchGoesToTheNextEligibleHeroOnly)
{
    struct SCase
    {
        char const* m_szName;
        // A plain function pointer, so the set-up lambdas can't capture anything and work on the
        // group they are given.
        void (*m_pfSetUp)(SGroup&);
        int m_iNext;  // -1: none
        bool m_bSwitched;
    };
    SCase const cases[] = {
        {"eligible", [](SGroup&) {}, 2, true},
        {"unable", [](SGroup& g) { g.Hero(2).m_Abilities.m_u8CanBecomeLeader = 0; }, -1, false},
        {"marked", [](SGroup& g) { g.Hero(2).m_u32ControlFlags |= IKHkHero::eCtrlCantBecomeLeader; }, -1, false},
        {"a leader", [](SGroup& g) { g.Hero(2).m_u8LeaderIndex = 2; }, -1, false},
        {"switching disabled", [](SGroup& g) { g.m_Group.ExtSetManualSwitchDisabled(true); }, 2, false},
    };
    for (SCase const& k : cases)
    {
        SCOPED_TRACE(k.m_szName);
        SGroup g(3);
        // Hero 0 also gives up its own leadership here, as its leader index becomes 1.
        g.Hero(1).m_u8LeaderIndex = 1;  // hero 1 leads player 0 and presses the switch
        g.Hero(0).m_u8LeaderIndex = 1;
        g.Hero(0).m_u8PlayerIndex = 1;
        g.Hero(2).m_u8LeaderIndex = 1;
        g.Hero(0).m_Abilities.m_u8CanBecomeLeader = 0;
        k.m_pfSetUp(g);
        // No Update runs in this test, so the lists are rebuilt by hand after the leader indices
        // have been changed.
        g.m_Group.UpdateLeadersAndTrackersLists();
        std::vector<uint8_t> leadersBefore;
        for (CTestHero& hero : g.m_Heroes)
        {
            leadersBefore.push_back(hero.m_u8LeaderIndex);
        }
        g.Hero(1).m_pu8InputStates[g.m_Group.GetChildInputCommonIndex(6)] = 0xFF;
        // With switching disabled the search still answers 2: the flag holds back the pad's
        // action, not the search.
        EXPECT_EQ(g.m_Group.FindNextLeader(1), k.m_iNext);
        // The byte form of -1 is 255, which is what ExtFindNextLeader answers for none.
        EXPECT_EQ(g.m_Group.ExtFindNextLeader(1), uint8_t(k.m_iNext));
        g.m_Group.m_Log.clear();
        g.m_Group.TransformLeaderPadActions();
        if (!k.m_bSwitched)
        {
            std::vector<uint8_t> leadersAfter;
            for (CTestHero& hero : g.m_Heroes)
            {
                leadersAfter.push_back(hero.m_u8LeaderIndex);
            }
            EXPECT_EQ(leadersAfter, leadersBefore);
            EXPECT_TRUE(g.m_Group.m_Log.empty());
        }
        else
        {
            EXPECT_EQ(g.Hero(2).m_u8LeaderIndex, 2);
            EXPECT_EQ(g.Hero(1).m_u8LeaderIndex, 2);
            EXPECT_EQ(g.m_Group.m_u8CurrentLeader, 2);
        }
    }
}

// Where the ring puts place i: the direction from the leader, by index.
std::vector<float> RingAngles(IKGrpHero const& a_Group, IKHkHero const& a_Leader)
{
    // The places are sorted by score, so the angle is filed under the place's ring index and not
    // its position in the array. Every place must be a ring place: an extra place has index 255
    // and would land outside this vector.
    std::vector<float> angles(a_Group.m_u8PlacesPerLeader, -100.0f);
    IKGrpHero::SPlace const* pPlaces = a_Group.PlacesOfPlayer(a_Leader.m_u8PlayerIndex);
    for (uint8_t k = 0; k < a_Group.m_u8PlacesPerLeader; ++k)
    {
        CVector3 const& p = pPlaces[k].m_vPosition;
        // Degrees in the ground plane, with 0 along +x and 90 along +z.
        angles[pPlaces[k].m_u8Index] =
            std::atan2(p.z - a_Leader.m_vPosition.z, p.x - a_Leader.m_vPosition.x) * 180.0f / c_fRingPi;
    }
    return angles;
}

// Eight places are 45 degrees apart, and half a step is 22.5. With the camera direction at -90,
// place 0 lies at -67.5 and place 1 at -22.5, so no place stands exactly between leader and
// camera.
TEST(IKGrpHeroTest, RingStartsHalfAStepOffTheCameraAndMovesOnlyWithTheCamera)
{
    SGroup g(2);
    CCameraDouble camera;
    g.m_Graphic.m_World.m_pPages->SetServiceCamera(&camera);
    camera.m_vCurrentAt = CVector3(0.0f, 0.0f, 1.0f);  // the leader sees the camera along -z
    g.Hero(0).m_vDirection = CVector3(0.0f, 0.0f, 1.0f);
    // Away from the origin, so that a ring built around the world's centre would fail.
    g.Hero(0).m_vPosition = CVector3(3.0f, 1.0f, -4.0f);
    g.m_Group.Update(nullptr);
    std::vector<float> const angles = RingAngles(g.m_Group, g.Hero(0));
    // Towards the camera is -90 degrees; place 0 is 22.5 degrees round from it, the rest every 45.
    for (uint8_t i = 0; i < 8; ++i)
    {
        float const fExpected = std::remainder(-90.0f + 22.5f + 45.0f * i, 360.0f);
        // The remainder brings the difference into -180 to 180, so angles a full turn apart count
        // as equal.
        EXPECT_NEAR(std::remainder(angles[i] - fExpected, 360.0f), 0.0f, 1e-3f) << int(i);
    }
    IKGrpHero::SPlace const* pPlaces = g.m_Group.PlacesOfPlayer(0);
    EXPECT_NEAR(pPlaces[0].m_vPosition.y, 1.0f, 1e-6f);  // the leader's height
    // A small camera turn keeps the ring; a larger one turns it.
    camera.m_vCurrentAt = CVector3(0.015f, 0.0f, 1.0f);
    // A sideways part of 0.015 turns the camera by about 0.86 degrees. The angles must be exactly
    // the old ones, so the comparison allows no tolerance.
    g.m_Group.Update(nullptr);
    EXPECT_EQ(RingAngles(g.m_Group, g.Hero(0)), angles);
    camera.m_vCurrentAt = CVector3(1.0f, 0.0f, 0.0f);
    g.m_Group.Update(nullptr);
    // The camera now looks along +x, so the direction towards it is 180 degrees and place 0 moves
    // to 202.5, the same as -157.5.
    EXPECT_NEAR(std::remainder(RingAngles(g.m_Group, g.Hero(0))[0] - (180.0f + 22.5f), 360.0f), 0.0f, 1e-3f);
    g.m_Graphic.m_World.m_pPages->SetServiceCamera(nullptr);
}

TEST(IKGrpHeroTest, PlacesInViewAreTakenAndTheRestSortByScore)
{
    SGroup g(3);
    CCameraDouble camera;
    g.m_Graphic.m_World.m_pPages->SetServiceCamera(&camera);
    camera.m_vCurrentAt = CVector3(0.0f, 0.0f, 1.0f);
    // The limit is half of this on either side of the leader's heading, 50 degrees.
    g.m_Group.m_u16LeaderViewAngle = 100;
    CTestHero& leader = g.Hero(0);
    leader.m_vDirection = CVector3(0.0f, 0.0f, 1.0f);  // facing away from the camera
    // Accepts any ground, so a place can be taken here for no other reason than the leader's view.
    leader.m_PlaceOnGround = [](CPFPoint&) { return true; };
    // The places must suit the widest follower.
    g.Hero(1).m_PFCharacter.m_u32Word = 0x123;
    g.Hero(1).m_PFCharacter.m_fSize = 0.25f;
    g.Hero(2).m_PFCharacter.m_u32Word = 0x2D1;
    g.Hero(2).m_PFCharacter.m_fSize = 0.75f;
    g.m_Group.Update(nullptr);
    // Flags and radius must both come from hero 2, whose 0.75 beats hero 1's 0.25; mixing one
    // follower's flags with the other's radius would fail.
    EXPECT_EQ(leader.m_LastPlaceCharacter.m_u32Word, 0x2D1u);
    EXPECT_EQ(leader.m_LastPlaceCharacter.m_fSize, 0.75f);
    IKGrpHero::SPlace const* pPlaces = g.m_Group.PlacesOfPlayer(0);
    // Heading 90: places 3 and 4 (at 67.5 and 112.5 degrees) lie within 50 degrees of it.
    std::vector<int> order;
    // Six free places come first by rising score, and the two taken ones close the array with
    // score 1. Places 2 and 5 are 67.5 degrees off the heading, outside the 50, and stay free.
    for (uint8_t k = 0; k < 8; ++k)
    {
        order.push_back(pPlaces[k].m_u8Index);
        EXPECT_EQ(pPlaces[k].m_u8Taken != 0, k >= 6) << int(k);
        if (k > 0 && k < 6)
        {
            EXPECT_LE(pPlaces[k - 1].m_fScore, pPlaces[k].m_fScore);
        }
    }
    EXPECT_EQ(std::vector<int>(order.begin() + 6, order.end()), (std::vector<int>{3, 4}));
    EXPECT_EQ(pPlaces[6].m_fScore, 1.0f);
    // Beside the leader away from the camera first (places 2 and 5 score
    // 0.33 |cos 67.5|); last the two nearest the line from the leader to the camera.
    EXPECT_NEAR(pPlaces[0].m_fScore, 0.33f * std::cos(67.5f * c_fRingPi / 180.0f), 1e-5f);
    EXPECT_EQ(std::vector<int>(order.begin() + 4, order.begin() + 6), (std::vector<int>{0, 7}));
    // On the camera's side the cosine weighs three times as much: 0.33 x 0.924 x 3 is about 0.915,
    // still below the 1 of a taken place.
    EXPECT_NEAR(pPlaces[4].m_fScore, 0.33f * (std::cos(22.5f * c_fRingPi / 180.0f) * 3.0f), 1e-5f);
    g.m_Graphic.m_World.m_pPages->SetServiceCamera(nullptr);
}

TEST(IKGrpHeroTest, AHeldPlaceIsKeptWithinTheMargin)
{
    struct SCase
    {
        float m_fMargin;
        uint8_t m_u8OtherChoice;  // another follower's choice
        uint8_t m_u8Chosen;
    };
    for (SCase const& k : {SCase{0.1f, 255, 5}, SCase{0.01f, 255, 3}, SCase{0.01f, 3, 5}})
    {
        SCOPED_TRACE(testing::Message() << k.m_fMargin << " " << int(k.m_u8OtherChoice));
        SGroup g(3, 1, 3);
        g.m_Group.m_fPlaceKeepingMargin = k.m_fMargin;
        IKGrpHero::SPlace* pPlaces = g.m_Group.PlacesOfPlayer(0);
        pPlaces[0] = {CVector3(), 0.2f, 3, 0, 0, 0, 1};
        pPlaces[1] = {CVector3(), 0.25f, 5, 0, 0, 0, 1};
        pPlaces[2] = {CVector3(), 1.0f, 6, 1, 0, 0, 1};
        g.m_Group.m_pu8Choices[1] = 5;
        g.m_Group.m_pu8Choices[2] = k.m_u8OtherChoice;
        IKGrpHero::SPlace* pChosen = g.m_Group.GetBestFreePosAroundLead(&g.Hero(1));
        ASSERT_NE(pChosen, nullptr);
        EXPECT_EQ(pChosen->m_u8Index, k.m_u8Chosen);
        // The chosen place is marked taken at once, so the next follower to ask can't be given it.
        EXPECT_EQ(pChosen->m_u8Taken, 1);
        EXPECT_EQ(g.m_Group.m_pu8Choices[1], k.m_u8Chosen);
    }
    // Nothing free: no place and no choice.
    SGroup g(2, 1, 2);
    IKGrpHero::SPlace* pPlaces = g.m_Group.PlacesOfPlayer(0);
    pPlaces[0].m_u8Taken = pPlaces[1].m_u8Taken = 1;
    // A choice from an earlier frame, which must be forgotten when nothing is free.
    g.m_Group.m_pu8Choices[1] = 0;
    EXPECT_EQ(g.m_Group.GetBestFreePosAroundLead(&g.Hero(1)), nullptr);
    EXPECT_EQ(g.m_Group.m_pu8Choices[1], IKGrpHero::c_u8NoPlace);
}

TEST(IKGrpHeroTest, NullHeroesAndPlayersPastTheTableAreSkipped)
{
    SGroup g(3, 1, 4);
    g.Hero(0).m_PlaceOnGround = [](CPFPoint&) { return true; };
    g.Hero(2).m_u8LeaderIndex = 2;
    // Hero 2 leads itself for player 7 while the group has one player, so it has neither a slot in
    // the leaders list nor places.
    g.Hero(2).m_u8PlayerIndex = 7;  // no such player: no places
    g.m_Group.m_ppHeros[1] = nullptr;
    g.m_Group.Update(nullptr);
    EXPECT_EQ(Indices(g.m_Group.ExtGetLeadersList()), std::vector<int>{0});
    EXPECT_EQ(g.m_Group.PlacesOfPlayer(7), nullptr);
    EXPECT_EQ(g.m_Group.MessageProc(0x0C02, reinterpret_cast<void*>(1)), 2u);  // a null hero is refused
    EXPECT_EQ(g.m_Group.GetBestFreePosAroundLead(&g.Hero(2)), nullptr);
    // Neither the null hero nor the leader without places may disturb the places of player 0.
    EXPECT_EQ(g.m_Group.PlacesOfPlayer(0)[0].m_u8Taken, 0);
}
}  // namespace

namespace
{
// A ledge one cell deep along x (row z = 1 of an 8 x 3 node at the origin);
// a point is ground when its cell on the ledge is walkable.
struct SLedge
{
    // The cell size is set before the path finding constants are updated. The service is
    // initialised first and then borrows the node table that m_Graph built and keeps.
    SLedge()
    {
        g_fPFFixedCellSize = 1.0f;
        CKSrvPathFinding::UpdatePFConstant();
        CPFGrid::InitializePalette();
        m_Graph.AddNode(CVector3(0.0f, 0.0f, 0.0f), {"77777777", "11111111", "77777777"});
        EXPECT_TRUE(m_Graph.Publish());
        EXPECT_EQ(m_Service.InitializeService(), 1);
        m_Service.m_Graph.m_ppNodes = m_Graph.m_Graph.m_ppNodes;
        m_Service.m_Graph.m_u32Count = m_Graph.m_Graph.m_u32Count;
    }
    // Resets the service's graph, since the nodes it points to belong to m_Graph.
    ~SLedge() { m_Service.m_Graph.Initialize(); }
    // A copy of the node's cell codes. The placement marks cells while it looks for places, and
    // comparing copies from before and after a frame shows that each mark was undone.
    std::vector<uint8_t> Codes() const
    {
        CPFGrid const& grid = m_Graph.m_Nodes[0]->m_Area.m_Grid;
        return std::vector<uint8_t>(grid.m_pCodes, grid.m_pCodes + grid.GetByteCount());
    }
    bool IsLedge(CPFPoint const& a_Point) const
    {
        CPFSector const& area = m_Graph.m_Nodes[0]->m_Area;
        CPFCellIndex const cell = area.FindIndexFromVector(a_Point.m_vPosition);
        // The bounds are checked before the cell is read, so a point off the grid is simply no
        // ledge. The low three bits hold the code from the rows above: 1 on the ledge, 7 on either
        // side.
        return a_Point.m_i16NodeIndex == 0 && area.IsPointInGrid(cell.x, cell.z) &&
               (area.m_Grid.GetElement(cell) & 7) == 1;
    }
    kpftest::CKTestPFGraph m_Graph;
    CKSrvPathFinding m_Service;
};

// Two followers get two extra places; five followers around a leader with four places get four. In
// both cases the ring itself is useless and the extra places must be found along the ledge.
TEST(IKGrpHeroTest, ALeaderOnALedgeGetsExtraPlacesOnItsNodeAndTheGridIsRestored)
{
    struct SCase
    {
        uint8_t m_u8Heroes;  // the leader and its followers
        uint8_t m_u8Places;  // per leader
        uint8_t m_u8Extra;   // extra places expected
    };
    // Five followers and four places: the extra places stop at the player's four.
    for (SCase const& k : {SCase{3, 8, 2}, SCase{6, 4, 4}})
    {
        SCOPED_TRACE(testing::Message() << int(k.m_u8Heroes) << " heroes, " << int(k.m_u8Places) << " places");
        SGroup g(k.m_u8Heroes, 1, k.m_u8Places);
        CCameraDouble camera;
        g.m_Graphic.m_World.m_pPages->SetServiceCamera(&camera);
        camera.m_vCurrentAt = CVector3(0.0f, 0.0f, 1.0f);  // across the ledge: every ring place falls off it
        SLedge ledge;
        CTestHero& leader = g.Hero(0);
        // The centre of cell (4, 1). With radius 2 and eight places, the ring places closest to
        // the ledge are 2 x sin 22.5 = 0.77 away in z, at about 0.73 and 2.27, in rows 0 and 2.
        // With four places the offset is 1.41, which also misses row 1.
        leader.m_vPosition = CVector3(4.5f, 0.0f, 1.5f);
        leader.m_PFPoint = CPFPoint{leader.m_vPosition, 0};
        leader.m_PlaceOnGround = [&ledge](CPFPoint& a_rPoint) { return ledge.IsLedge(a_rPoint); };
        std::vector<uint8_t> const before = ledge.Codes();
        g.m_Group.Update(nullptr);
        EXPECT_EQ(ledge.Codes(), before);
        IKGrpHero::SPlace const* pPlaces = g.m_Group.PlacesOfPlayer(0);
        std::vector<CVector3> extra;
        for (uint8_t i = 0; i < k.m_u8Places; ++i)
        {
            if (pPlaces[i].m_u8Index == IKGrpHero::c_u8NoPlace)
            {
                EXPECT_EQ(i, extra.size()) << "extra places come first: no ring place is usable";
                EXPECT_EQ(pPlaces[i].m_u8Taken, 0);
                EXPECT_TRUE(ledge.IsLedge(CPFPoint{pPlaces[i].m_vPosition, 0}));
                extra.push_back(pPlaces[i].m_vPosition);
            }
        }
        ASSERT_EQ(extra.size(), k.m_u8Extra);
        // The nearest free cells along the ledge, one each, nearest first.
        std::vector<float> distances;
        for (CVector3 const& v : extra)
        {
            EXPECT_NEAR(v.z, 1.5f, 1e-4f);
            // The neighbouring cell centres are at x 3.5 and 5.5, then 2.5 and 6.5, which gives
            // distances 1, 1, 2, 2.
            distances.push_back(std::fabs(v.x - 4.5f));
        }
        std::vector<float> const nearest = {1.0f, 1.0f, 2.0f, 2.0f};
        EXPECT_EQ(distances, std::vector<float>(nearest.begin(), nearest.begin() + k.m_u8Extra));
        // Both are at distance 1, so differing x values show one place on each side and not the
        // same cell twice.
        EXPECT_NE(extra[0].x, extra[1].x);
        // Followers take them.
        EXPECT_EQ(g.m_Group.GetBestFreePosAroundLead(&g.Hero(1))->m_u8Index, IKGrpHero::c_u8NoPlace);
        g.m_Graphic.m_World.m_pPages->SetServiceCamera(nullptr);
    }
}
}  // namespace
