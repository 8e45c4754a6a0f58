// The sliding door: its record and refusals, the movement with its sounds,
// triggers, meshes and blocking objects, the commands and game states, and
// the detector logic from zone bits to pair states, situations and actions,
// closing once the door lies behind the camera.
#include "Commun/K/KMeca/Door/CKHkDoor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KSL/KTestSound.h"

namespace
{
using kdoor::CScriptDetector;
using kdoor::SDoorData;
using kdoor::STestTrigger;
using EBits = CScriptDetector::EBits;

using kdoor::CCameraAt;

// A door on the z axis (bits 4-6 = 4) of 2 units at 1 unit/s, its node under
// a parent at (0, 0, 5), two detector pairs, both meshes, a second leaf and
// two blocking hooks, over the recording sound host.
struct SDoor
{
    // The default flags put 4 in the axis field, which gives a move along +z. A default action
    // table of 0 gives every situation action 0, open. The constructor only fills the record in
    // m_D and leaves the door itself unloaded, so a test can still change m_D before it calls
    // Load.
    explicit SDoor(uint32_t a_u32Flags = 4u << CKHkDoor::eAxisShift, uint16_t a_u16Actions = 0)
    {
        m_S.SetDictionaries({2});
        m_S.Ready(m_aSounds[0], 0, "move");
        m_S.Ready(m_aSounds[1], 1, "end");
        // The dictionary borrows the fixture's own array here. The destructor sets the pointer and
        // the count back before the dictionary is destroyed.
        m_Dictionary.m_ppSounds = m_apSounds;
        m_Dictionary.m_u32Count = 2;
        m_Manager.m_apLevelObjects[1] = &m_Heroes;
        m_Heroes.m_pVirtualMovable = &m_Leader;
        m_S.m_W.m_World.m_pPages->SetKGameManager(&m_Manager);
        m_S.m_W.m_World.m_pPages->SetServiceCamera(&m_Camera);
        m_Parent.AttachChild(&m_Node);
        // The 5 is the node's own local place, under a parent left at the origin. The tests
        // therefore expect the first leaf at z 5 plus the opening and the second at 5 minus it.
        m_Node.LocalMatrix().pos = LwV3d{0.0f, 0.0f, 5.0f};
        // The second leaf begins as a child of the door node. Once the door is loaded and its
        // sector valid it hangs under m_Parent instead, and it comes back here when the sector is
        // unloaded.
        m_Node.AttachChild(&m_Second);
        m_D.m_pLeaf = &m_Node;
        m_D.m_u32Flags = a_u32Flags;
        m_D.m_u16ActionTable = a_u16Actions;
        m_D.m_ZoneA = {&m_aA[0], &m_aA[1]};
        m_D.m_ZoneB = {&m_aB[0], &m_aB[1]};
        m_D.m_pSounds = &m_Dictionary;
        m_D.m_apMeshes[0] = &m_aMeshes[0];
        m_D.m_apMeshes[1] = &m_aMeshes[1];
        m_D.m_pSecondLeaf = &m_Second;
        m_D.m_apBlocking[0] = &m_aBlocking[0];
        m_D.m_apBlocking[1] = &m_aBlocking[1];
    }
    // m_S is declared first and so is destroyed last, after the camera and the manager. Its pages
    // would be left pointing at dead members if both pointers were not cleared here.
    ~SDoor()
    {
        // This also runs for the cases whose Load answered 0, so both calls have to cope with a
        // door that was only partly read.
        m_Door.SectorNowInvalid();
        m_Door.Destroy();
        m_Dictionary.m_ppSounds = nullptr;
        m_Dictionary.m_u32Count = 0;
        m_S.m_W.m_World.m_pPages->SetServiceCamera(nullptr);
        m_S.m_W.m_World.m_pPages->SetKGameManager(nullptr);
    }
    // Loads, starts and validates the sector: the door stands closed.
    int Load()
    {
        // The record is written from m_D at this moment; a change to m_D after Load does not reach
        // the door.
        CKTestMemFile out;
        kdoor::WriteDoor(&out, m_D);
        CKTestMemFile in(out.m_Bytes);
        int const iLoaded = m_Door.Load(&in, eSerializationLevel);
        if (iLoaded == 1)
        {
            m_Door.Start();
            m_Door.SectorNowValid();
            m_Door.Update(&m_S.m_Clock);  // the closed end signalled once
            // The end sound is finished by hand and the log emptied, so that what a test reads
            // afterwards comes from its own frames and not from this setup.
            m_S.m_Host.Finish(m_aSounds[1]);
            m_S.m_Host.m_Log.clear();
        }
        return iLoaded;
    }
    // One frame: the clock advances, the node's world place is copied from its local one, then the
    // door updates. The copy is taken before the update, so it holds the place the previous frame
    // left. At 1 unit/s the default step is worth a quarter of a unit.
    void Frame(float a_fStep = 0.25f)
    {
        m_S.m_Clock.Step(a_fStep);
        // The door's world place as the frame's scene pass leaves it (the parent stands at the origin).
        m_Node.WorldMatrix().pos = m_Node.LocalMatrix().pos;
        m_Door.Update(&m_S.m_Clock);
    }
    unsigned Send(unsigned short a_usId, uint8_t a_u8Byte)
    {
        return m_Door.MessageProc(a_usId, &a_u8Byte);
    }
    float NodeZ() const { return m_Node.LocalMatrix().pos.z; }
    float SecondZ() const { return m_Second.LocalMatrix().pos.z; }
    // The world places as a forced update brings them (what is drawn and collides).
    static float WorldZ(CSGLeaf& a_rLeaf)
    {
        // Without the forced update the world matrix could still hold the place from before the
        // last move. The update writes to the leaf, hence the reference that is not const.
        a_rLeaf.ForceWorldMatrixUpdate();
        return a_rLeaf.WorldMatrix().pos.z;
    }
    // Plays come first and stops after them, whatever order they happened in. A test that cares
    // about the order between the two has to read m_Log itself.
    std::vector<std::string> Sounds() const
    {
        std::vector<std::string> out = m_S.m_Host.Only("play ");
        for (std::string const& s : m_S.m_Host.Only("stop "))
        {
            out.push_back(s);
        }
        return out;
    }
    bool MeshesActive() const
    {
        // True only when both meshes are active, so a false answer shows that at least one is off,
        // not that both are.
        return (m_aMeshes[0].m_ui16Flags & ICollisionMesh::c_ui16FlagActive) &&
               (m_aMeshes[1].m_ui16Flags & ICollisionMesh::c_ui16FlagActive);
    }
    // True while the door stands fully open: the first blocking hook is then flagged as if its
    // sector were not loaded, and the flag goes as soon as the door starts closing. The second
    // hook is not looked at.
    bool Blocking() const { return (m_aBlocking[0].m_u32Flags & eLifeSectorNotLoaded) != 0; }

    ksl::CSoundWorld m_S;
    CKSound m_aSounds[2];
    CKSound* m_apSounds[2] = {&m_aSounds[0], &m_aSounds[1]};
    CKSoundDictionaryID m_Dictionary;
    CDefaultGameManager m_Manager;
    khero::CTestHeroGroup m_Heroes;
    CSGLeaf m_Leader;
    CCameraAt m_Camera;
    CSGBranch m_Parent;
    CNode m_Node;
    CNode m_Second;
    CScriptDetector m_aA[2];
    CScriptDetector m_aB[2];
    CCollisionMesh m_aMeshes[2];
    kmeca::CTestMeca m_aBlocking[2];
    SDoorData m_D;
    // Declared last and so destroyed first, while the nodes, detectors, meshes and sounds it
    // refers to still exist.
    CKHkDoor m_Door;
};

TEST(CKHkDoorTest, LoadsItsRecordAndRefusesWhatCannotBeRead)
{
    SDoor w;
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_Door.m_u8PairCount, 2);
    EXPECT_EQ(w.m_Door.m_ppZoneB[1], &w.m_aB[1]);
    EXPECT_EQ(w.m_Door.m_pSecondLeaf, &w.m_Second);
    EXPECT_EQ(w.m_Door.m_apBlocking[1], &w.m_aBlocking[1]);
    // The second leaf hangs beside the door node, shown, with its matrix.
    EXPECT_EQ(w.m_Second.m_pParent, &w.m_Parent);
    // The leaf's own local z was never set; the 5 is the door node's, taken over when the leaf was
    // hung beside it.
    EXPECT_FLOAT_EQ(w.SecondZ(), 5.0f);
    EXPECT_EQ(w.m_Door.m_vMoveDirection, CVector3(0.0f, 0.0f, 1.0f));

    // Each change receives the fixture as well as the record, so the references it puts in point
    // at objects of that case's own fixture.
    struct SCase
    {
        char const* m_szName;
        void (*m_pfChange)(SDoorData&, SDoor&);
        int m_iExpected;
    };
    // A reference of the wrong kind has two outcomes: a detector or a mesh is dropped and the load
    // still answers 1, while a sound dictionary refuses the whole record. The cases that set
    // m_iPairCount announce more pairs than the record has references for.
    SCase const cases[] = {
        {"10 pairs", [](SDoorData& d, SDoor& s) {
             // Ten pairs need 30 bits of the 32-bit state word, the most that fit. The same
             // detector may stand in several pairs.
             d.m_ZoneA.assign(10, &s.m_aA[0]);
             d.m_ZoneB.assign(10, &s.m_aB[0]);
         }, 1},
        {"11 pairs overflow the state word", [](SDoorData& d, SDoor& s) {
             // Eleven pairs of 3 bits would need 33 bits, one more than the word has.
             d.m_ZoneA.assign(11, &s.m_aA[0]);
             d.m_ZoneB.assign(11, &s.m_aB[0]);
         }, 0},
        {"255 pairs", [](SDoorData& d, SDoor&) { d.m_iPairCount = 255; }, 0},
        {"more pairs than references", [](SDoorData& d, SDoor&) { d.m_iPairCount = 4; }, 0},
        {"no pairs", [](SDoorData& d, SDoor&) {
             d.m_ZoneA.clear();
             d.m_ZoneB.clear();
         }, 1},
        {"a detector of another kind is dropped", [](SDoorData& d, SDoor& s) { d.m_ZoneA[0] = &s.m_Dictionary; }, 1},
        {"a mesh of another kind is dropped", [](SDoorData& d, SDoor& s) { d.m_apMeshes[1] = &s.m_Node; }, 1},
        {"sounds of another kind", [](SDoorData& d, SDoor& s) { d.m_pSounds = &s.m_Node; }, 0},
        {"speed NaN", [](SDoorData& d, SDoor&) { d.m_fSpeed = std::numeric_limits<float>::quiet_NaN(); }, 0},
        {"speed below 0", [](SDoorData& d, SDoor&) { d.m_fSpeed = -1.0f; }, 0},
        {"speed 0", [](SDoorData& d, SDoor&) { d.m_fSpeed = 0.0f; }, 1},
        {"distance infinite", [](SDoorData& d, SDoor&) { d.m_fOpeningDistance = INFINITY; }, 0},
    };
    for (SCase const& c : cases)
    {
        // A fresh fixture for each case, so that no change carries over into the next one.
        SDoor s;
        c.m_pfChange(s.m_D, s);
        EXPECT_EQ(s.Load(), c.m_iExpected) << c.m_szName;
    }
    {
        SDoor s;
        s.m_D.m_ZoneA[0] = &s.m_Dictionary;
        ASSERT_EQ(s.Load(), 1);
        EXPECT_EQ(s.m_Door.m_ppZoneA[0], nullptr);
        ASSERT_EQ(s.Send(CKHkDoor::c_usDetector, 1), 0u);
        s.Frame();  // the pair without its A detector is skipped
        EXPECT_EQ(s.m_aB[0].m_iDetections, 0);
        EXPECT_EQ(s.m_aB[1].m_iDetections, 1);
    }
    // Every cut of the record answers 0.
    CKTestMemFile out;
    kdoor::WriteDoor(&out, w.m_D);
    // The cuts run from an empty file to the record short of its last byte. Some fall after the
    // pair count, where the door may already hold its detector lists, so each refused door is
    // destroyed as well.
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile in(std::vector<unsigned char>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        CKHkDoor door;
        EXPECT_EQ(door.Load(&in, eSerializationLevel), 0) << uCut;
        door.Destroy();
    }
}

// The door's own fields written by hand, a value of its own in each: two
// fields read in each other's place fail here.
TEST(CKHkDoorTest, EveryFieldOfItsRecordLandsInItsOwnPlace)
{
    SDoor w;
    using kmeca::PutValue;
    CKTestMemFile out;
    // The record holds all of zone A before zone B, not pair by pair. The references are crossed
    // on purpose: the second one is a B detector that must land in m_ppZoneA[1], and a reader that
    // took the pairs alternately would put it in m_ppZoneB[0].
    ASSERT_TRUE(kmeca::WriteHookBasics(&out, &w.m_Node, 4u << CKHkDoor::eAxisShift) && PutValue(&out, 2.5f) &&
                PutValue(&out, 0.75f) && PutValue(&out, uint16_t(0x1E4B)) && PutValue(&out, uint8_t(2)) &&
                KWriteReference(&out, &w.m_aA[1]) && KWriteReference(&out, &w.m_aB[0]) &&
                KWriteReference(&out, &w.m_aA[0]) && KWriteReference(&out, &w.m_aB[1]) &&
                KWriteReference(&out, &w.m_Dictionary) && KWriteReference(&out, &w.m_aMeshes[1]) &&
                KWriteReference(&out, &w.m_aMeshes[0]) && KWriteReference(&out, &w.m_Second) &&
                KWriteReference(&out, &w.m_aBlocking[1]) && KWriteReference(&out, &w.m_aBlocking[0]) &&
                PutValue(&out, uint32_t(0)) && PutValue(&out, uint32_t(0)));
    CKTestMemFile in(out.m_Bytes);
    ASSERT_EQ(w.m_Door.Load(&in, eSerializationLevel), 1);
    // Load must use up the whole record, the two closing zero words included; a reader that
    // stopped early would pass the field checks below but fail here.
    EXPECT_EQ(in.m_uPosition, out.m_Bytes.size());
    CKHkDoor const& d = w.m_Door;
    // 2.5 and 0.75 are exact in binary, so plain equality is enough.
    EXPECT_EQ(d.m_fOpeningDistance, 2.5f);
    EXPECT_EQ(d.m_fSpeed, 0.75f);
    EXPECT_EQ(d.m_u16ActionTable, 0x1E4B);
    ASSERT_EQ(d.m_u8PairCount, 2);
    EXPECT_EQ(d.m_ppZoneA[0], &w.m_aA[1]);
    EXPECT_EQ(d.m_ppZoneA[1], &w.m_aB[0]);
    EXPECT_EQ(d.m_ppZoneB[0], &w.m_aA[0]);
    EXPECT_EQ(d.m_ppZoneB[1], &w.m_aB[1]);
    EXPECT_EQ(d.m_pSounds, &w.m_Dictionary);
    EXPECT_EQ(d.m_apMeshes[0], &w.m_aMeshes[1]);
    EXPECT_EQ(d.m_apMeshes[1], &w.m_aMeshes[0]);
    EXPECT_EQ(d.m_pSecondLeaf, &w.m_Second);
    EXPECT_EQ(d.m_apBlocking[0], &w.m_aBlocking[1]);
    EXPECT_EQ(d.m_apBlocking[1], &w.m_aBlocking[0]);
}

TEST(CKHkDoorTest, OpensAndClosesAtItsSpeedWithSoundsTriggersAndMeshes)
{
    SDoor w;
    ASSERT_EQ(w.Load(), 1);
    // Fired answers for the time since it was last asked: it is true once after the door arrives
    // and false when asked again, which is how the checks below tell one arrival from a repeated
    // one.
    STestTrigger opened(w.m_Door.m_OpenedTrigger);
    STestTrigger closed(w.m_Door.m_ClosedTrigger);
    EXPECT_TRUE(w.MeshesActive());
    ASSERT_EQ(w.Send(CKHkDoor::c_usOpen, 1), 0u);
    // Half a second at 1 unit/s opens the door by 0.5. The first leaf goes from 5 to 5.5 and the
    // second mirrors it, from 5 to 4.5.
    w.Frame(0.5f);
    EXPECT_FLOAT_EQ(w.NodeZ(), 5.5f);
    EXPECT_FLOAT_EQ(w.SecondZ(), 4.5f);
    EXPECT_FLOAT_EQ(SDoor::WorldZ(w.m_Node), 5.5f);
    EXPECT_FLOAT_EQ(SDoor::WorldZ(w.m_Second), 4.5f);
    EXPECT_EQ(w.Sounds(), std::vector<std::string>{"play move"});
    EXPECT_TRUE(w.MeshesActive());
    EXPECT_FALSE(opened.Fired());
    w.Frame(1.0f);
    w.Frame(1.0f);  // 2.5 would pass the end: held at 2
    EXPECT_FLOAT_EQ(w.NodeZ(), 7.0f);
    EXPECT_FLOAT_EQ(w.SecondZ(), 3.0f);
    EXPECT_TRUE(opened.Fired());
    EXPECT_FALSE(w.MeshesActive());
    EXPECT_TRUE(w.Blocking());
    // The end sound starts before the moving sound stops. The raw log is compared because Sounds()
    // would list the plays first in either case.
    EXPECT_EQ(w.m_S.m_Host.m_Log, (std::vector<std::string>{"play move", "play end", "stop move"}));
    EXPECT_TRUE(w.m_Door.IsOpenedAccessor(0));
    // Stopped at the end: no second trigger, no sound.
    w.m_S.m_Host.m_Log.clear();
    // The open request still stands during these frames, but the arrival has already been
    // signalled, so nothing may start or fire again.
    w.Frame();
    w.Frame();
    EXPECT_FALSE(opened.Fired());
    EXPECT_TRUE(w.Sounds().empty());

    ASSERT_EQ(w.Send(CKHkDoor::c_usOpen, 0), 0u);
    w.Frame(0.5f);
    EXPECT_FLOAT_EQ(w.NodeZ(), 6.5f);
    EXPECT_TRUE(w.MeshesActive()) << "blocking again as soon as it closes";
    EXPECT_FALSE(w.Blocking());
    // The opening is 1.5 here and a step of 2 would take it to -0.5; it is held at 0, which brings
    // both leaves back to 5.
    w.Frame(2.0f);
    EXPECT_FLOAT_EQ(w.NodeZ(), 5.0f);
    EXPECT_FLOAT_EQ(w.SecondZ(), 5.0f);
    EXPECT_TRUE(closed.Fired());
    EXPECT_FALSE(opened.Fired());
    w.Frame();
    EXPECT_FALSE(closed.Fired());
}

TEST(CKHkDoorTest, CommandsAreIgnoredWhileDeactivated)
{
    SDoor w;
    ASSERT_EQ(w.Load(), 1);
    ASSERT_EQ(w.Send(IKHkMeca::c_usActivation, 0), 0u);
    // An answer of 0 does not mean that the command was obeyed. A deactivated door gives the same
    // answer, so the flags have to be checked as well.
    EXPECT_EQ(w.Send(CKHkDoor::c_usOpen, 1), 0u);
    EXPECT_EQ(w.Send(CKHkDoor::c_usDetector, 1), 0u);
    EXPECT_FALSE(w.m_Door.m_u32Flags & (CKHkDoor::eOpenRequested | CKHkDoor::eDetectorOn));
    // A known command without its byte answers 1, the same as an unknown message such as 0x998
    // below.
    EXPECT_EQ(w.m_Door.MessageProc(CKHkDoor::c_usOpen, nullptr), 1u);
    ASSERT_EQ(w.Send(IKHkMeca::c_usActivation, 1), 0u);
    EXPECT_EQ(w.Send(CKHkDoor::c_usOpen, 1), 0u);
    EXPECT_TRUE(w.m_Door.m_u32Flags & CKHkDoor::eOpenRequested);
    EXPECT_EQ(w.m_Door.MessageProc(0x998, nullptr), 1u);
}

TEST(CKHkDoorTest, StartsOpenedAndFinishesOnTheNextUpdate)
{
    SDoor w(4u << CKHkDoor::eAxisShift | CKHkDoor::eDefaultOpen);
    w.m_Door.m_u32Flags = w.m_D.m_u32Flags;
    ASSERT_EQ(w.Load(), 1);
    // The fixture's Load does not apply the default state, so it is done here, before Restart
    // places the leaves.
    w.m_Door.SetDefaultState(true);
    STestTrigger opened(w.m_Door.m_OpenedTrigger);
    w.m_Door.Restart();
    // The door is placed 0.001 short of its distance of 2. That leaves the next update a real step
    // to make, and it is this step that fires the opened trigger; the meshes are already off.
    EXPECT_FLOAT_EQ(w.m_Door.m_fOpening, 1.999f);
    EXPECT_FALSE(w.MeshesActive());
    w.Frame(0.0f);
    EXPECT_FALSE(opened.Fired()) << "no step at all";
    // A step of 0.01 more than covers the missing 0.001, and the opening is held at 2, so the node
    // stands at 7.
    w.Frame(0.01f);
    EXPECT_FLOAT_EQ(w.NodeZ(), 7.0f);
    EXPECT_TRUE(opened.Fired());
}

TEST(CKHkDoorTest, GameStatesAndTheAccessorFollowTheirBits)
{
    struct SCase
    {
        uint32_t m_u32Kind;
        uint32_t m_u32Value;
        bool m_bOpen;
        bool m_bDetector;
    };
    // One bit of each pair is set, so the two sources give opposite results. Kind 154 with value 1
    // takes the state bits: closed, detector on. With value 0 the default bits hold: open,
    // detector off. Kind 3 ends with the defaults although its value is 1.
    uint32_t const u32Bits = CKHkDoor::eDefaultOpen | CKHkDoor::eStateDetector;  // 7 and 10
    for (SCase const& c : {SCase{154, 1, false, true}, SCase{154, 0, true, false}, SCase{3, 1, true, false}})
    {
        SDoor w(u32Bits);
        ASSERT_EQ(w.Load(), 1);
        SApplyGameState state;
        state.m_u32Kind = c.m_u32Kind;
        state.m_u32Value = c.m_u32Value;
        EXPECT_EQ(w.m_Door.SetGameState(&state), 1);
        EXPECT_EQ((w.m_Door.m_u32Flags & CKHkDoor::eOpenRequested) != 0, c.m_bOpen) << c.m_u32Kind << c.m_u32Value;
        EXPECT_EQ((w.m_Door.m_u32Flags & CKHkDoor::eDetectorOn) != 0, c.m_bDetector) << c.m_u32Kind << c.m_u32Value;
        SKAccessor const accessor = KAskAccessor(&w.m_Door, CKHkDoor::c_u32AccessorIsOpened);
        ASSERT_TRUE(accessor.IsValid());
        // The accessor gives the request, not the position: no frame has run since the state was
        // set, yet it already reads open.
        EXPECT_EQ(accessor.Read(0).m_au8[0] != 0, c.m_bOpen);
        EXPECT_TRUE(KAskAccessor(&w.m_Door, IKHkMeca::c_u32AccessorIsActivate).IsValid()) << "the base's first";
    }
}

// Pair 0 only (pair 1 stays empty): the zone bits over two detections and the state they give.
TEST(CKHkDoorTest, PairStatesFollowTheZoneBits)
{
    struct SCase
    {
        char const* m_szName;
        std::vector<uint32_t> m_A;
        std::vector<uint32_t> m_B;
        bool m_bFresh;  // the first detection classifies heroes already inside
        uint8_t m_u8State;
    };
    // A crossing needs both zones in one detection. When A reports leave while B reports enter,
    // the pair becomes eAToB; the same leave with B reporting out gives eLeftA. A plain eIn counts
    // as an entry only in the fresh detection, which is why the same bits give eNone in one case
    // and eInA in another.
    SCase const cases[] = {
        {"entered A", {EBits::eEnter}, {EBits::eOut}, false, CKHkDoor::eInA},
        {"entered B", {EBits::eOut}, {EBits::eEnter}, false, CKHkDoor::eInB},
        {"entered both: A first", {EBits::eEnter}, {EBits::eEnter}, false, CKHkDoor::eInA},
        {"left A to the outside", {EBits::eEnter, EBits::eLeave}, {EBits::eOut, EBits::eOut}, false, CKHkDoor::eLeftA},
        {"left B to the outside", {EBits::eOut, EBits::eOut}, {EBits::eEnter, EBits::eLeave}, false, CKHkDoor::eLeftB},
        {"crossed A to B", {EBits::eEnter, EBits::eLeave}, {EBits::eOut, EBits::eEnter}, false, CKHkDoor::eAToB},
        {"crossed B to A", {EBits::eOut, EBits::eEnter}, {EBits::eEnter, EBits::eLeave}, false, CKHkDoor::eBToA},
        {"inside A unnoticed", {EBits::eIn}, {EBits::eOut}, false, CKHkDoor::eNone},
        {"inside A, fresh", {EBits::eIn}, {EBits::eOut}, true, CKHkDoor::eInA},
        {"inside B, fresh", {EBits::eOut}, {EBits::eIn}, true, CKHkDoor::eInB},
        {"still in A", {EBits::eEnter, EBits::eIn}, {EBits::eOut, EBits::eOut}, false, CKHkDoor::eInA},
    };
    for (SCase const& c : cases)
    {
        // With 0xFFFF each situation has action 3, neither open nor close, so the states are
        // tested without the door reacting to them.
        SDoor w(0, 0xFFFF);  // no action changes anything
        ASSERT_EQ(w.Load(), 1);
        ASSERT_EQ(w.Send(CKHkDoor::c_usDetector, 1), 0u);
        if (!c.m_bFresh)
        {
            w.Frame();  // nobody: the fresh detection is spent
        }
        w.m_aA[0].Then(c.m_A);
        w.m_aB[0].Then(c.m_B);
        // One frame for each scripted entry. Only the length of m_A is counted, so m_B must be
        // just as long.
        for (size_t i = 0; i < c.m_A.size(); ++i)
        {
            w.Frame();
        }
        EXPECT_EQ(w.m_Door.GetPairState(0), c.m_u8State) << c.m_szName;
        EXPECT_EQ(w.m_Door.GetPairState(1), CKHkDoor::eNone) << c.m_szName;
        EXPECT_FALSE(w.m_Door.m_u32Flags & CKHkDoor::eFreshDetection) << c.m_szName;
    }
}

TEST(CKHkDoorTest, SituationsTakeTheFirstRuleThatHolds)
{
    struct SCase
    {
        std::vector<uint8_t> m_States;
        uint8_t m_u8Situation;
    };
    // The numbers are EDoorHeroState values. In these cases they form two groups, 0, 4, 3 and 1,
    // 5, 2, each in falling order of rank: {0, 4, 3} gives 0 and {3, 4} gives 4. A mix of the two
    // groups, such as {0, 1} or {4, 5}, gives 6, none.
    SCase const cases[] = {
        {{3, 3, 3}, 3}, {{3, 4}, 4}, {{4, 4}, 4}, {{0, 3}, 0}, {{0, 4, 3}, 0}, {{0, 0}, 0},
        {{2, 2}, 2},    {{2, 5}, 5}, {{5}, 5},    {{1, 2}, 1}, {{1, 5, 2}, 1}, {{1}, 1},
        {{0, 1}, 6},    {{6}, 6},    {{2, 3}, 6}, {{4, 5}, 6},
    };
    for (SCase const& c : cases)
    {
        // No load is needed, since the situation is worked out from the pair count and the state
        // word alone.
        CKHkDoor door;
        door.m_u8PairCount = uint8_t(c.m_States.size());
        for (size_t i = 0; i < c.m_States.size(); ++i)
        {
            door.SetPairState(uint8_t(i), c.m_States[i]);
        }
        EXPECT_EQ(door.ComputeSituation(), c.m_u8Situation) << testing::PrintToString(c.m_States);
    }
    // Pair i sits in bits 3i to 3i + 2.
    CKHkDoor door;
    // The word of a new door is 0, so the pairs left alone here read as 0, eInA, and not as eNone.
    // Pair 9 starts at bit 27.
    door.SetPairState(0, 5);
    door.SetPairState(9, 3);
    EXPECT_EQ(door.m_u32HeroStates, 5u | 3u << 27);
    // The action table has 2 bits for each situation: situation 2 starts at bit 4 and situation 5
    // at bit 10.
    door.SetDoorAction(2, 1);
    door.SetDoorAction(5, 3);
    EXPECT_EQ(door.m_u16ActionTable, 1u << 4 | 3u << 10);
}

TEST(CKHkDoorTest, ActionsOfTheSituationOpenOrCloseOnceBehindTheCamera)
{
    // Situation 0 (a hero in A): action 0, open; situation 4 (crossed into B): action 1; the rest 2.
    uint16_t const u16Actions = uint16_t(0xFFFF & ~(3u << 0) & ~(2u << 8));
    // The table comes to 0xFDFC. Bits 0-1 are 00, action 0 for situation 0; bits 8-9 are 01,
    // action 1 for situation 4; the other situations keep 11, which is neither action.
    SDoor w(4u << CKHkDoor::eAxisShift, u16Actions);
    // One pair: a pair that has seen nobody keeps the situation at none.
    w.m_D.m_ZoneA.resize(1);
    w.m_D.m_ZoneB.resize(1);
    ASSERT_EQ(w.Load(), 1);
    ASSERT_EQ(w.Send(CKHkDoor::c_usDetector, 1), 0u);
    w.m_Camera.m_vCurrentPosition = CVector3(0.0f, 3.0f, 10.0f);
    w.m_Leader.LocalMatrix().pos = LwV3d{0.0f, 0.0f, 7.0f};  // 3 from the camera, 2 from the closed door
    w.Frame();
    EXPECT_EQ(w.m_Door.GetSituation(), CKHkDoor::eNone);
    EXPECT_FALSE(w.m_Door.IsOpenedAccessor(0)) << "nobody: no change";
    // Three frames of one hero: entering A, staying there, then leaving A and entering B in the
    // same detection, which makes the crossing.
    w.m_aA[0].Then({EBits::eEnter, EBits::eIn, EBits::eLeave});
    w.m_aB[0].Then({EBits::eOut, EBits::eOut, EBits::eEnter});
    w.Frame();
    EXPECT_EQ(w.m_Door.GetSituation(), 0);
    EXPECT_TRUE(w.m_Door.IsOpenedAccessor(0));
    w.Frame();
    w.Frame();
    EXPECT_EQ(w.m_Door.GetPairState(0), CKHkDoor::eAToB);
    EXPECT_EQ(w.m_Door.GetSituation(), 4);
    // Action 1 does not close the door by itself. It raises this flag, and the open request stands
    // until the leader is far enough away.
    EXPECT_TRUE(w.m_Door.m_u32Flags & CKHkDoor::eCloseBehindCamera);
    // The reach is 3 + 0.5 = 3.5. The door node stays between z 5 and 7, so it is at most 2 from
    // the leader at 7.
    EXPECT_TRUE(w.m_Door.IsOpenedAccessor(0)) << "the door is still within the reach of 3.5";
    w.m_aB[0].Then({EBits::eIn});
    w.Frame();
    EXPECT_TRUE(w.m_Door.IsOpenedAccessor(0));
    // Past the leader-to-camera distance + 0.5: behind the camera, it closes.
    w.m_Leader.LocalMatrix().pos = LwV3d{0.0f, 0.0f, 9.0f};  // reach 1.5, the door 2.75 away
    // The camera's height of 3 must not count. On the ground the leader is 1 from the camera, a
    // reach of 1.5, and the door at z 7 or less is at least 2 away, so it closes. With the height
    // the reach would be about 3.66 and a door 2.75 away would still be within it.
    w.m_Camera.m_vCurrentPosition = CVector3(0.0f, 3.0f, 10.0f);
    w.m_aB[0].Then({EBits::eIn});
    w.Frame();
    EXPECT_FALSE(w.m_Door.IsOpenedAccessor(0));
    // The flag goes together with the request, so the close is made once and a later open is not
    // undone by it.
    EXPECT_FALSE(w.m_Door.m_u32Flags & CKHkDoor::eCloseBehindCamera);
}

TEST(CKHkDoorTest, ADoorWithoutPairsKeepsItsSituation)
{
    // An action table of 0 would open the door on any change of situation, so a door that stays
    // shut shows that none took place.
    SDoor w(0, 0);
    w.m_D.m_ZoneA.clear();
    w.m_D.m_ZoneB.clear();
    ASSERT_EQ(w.Load(), 1);
    ASSERT_EQ(w.Send(CKHkDoor::c_usDetector, 1), 0u);
    w.Frame();
    EXPECT_EQ(w.m_Door.GetSituation(), CKHkDoor::eNone);
    EXPECT_FALSE(w.m_Door.IsOpenedAccessor(0));
}

TEST(CKHkDoorTest, AnUnloadedSectorPutsTheLeavesAway)
{
    SDoor w;
    ASSERT_EQ(w.Load(), 1);
    ASSERT_EQ(w.Send(CKHkDoor::c_usOpen, 1), 0u);
    w.Frame(0.5f);
    // The door is caught half a unit open, with its moving sound playing. Unloading must put the
    // node back at 5, hide the second leaf under it again and stop the sound. The fixture's
    // destructor makes the same call again, so it has to bear being repeated.
    w.m_Door.SectorNowInvalid();
    EXPECT_FLOAT_EQ(w.NodeZ(), 5.0f);
    EXPECT_EQ(w.m_Second.m_pParent, &w.m_Node);
    EXPECT_TRUE(w.m_Second.IsHidden());
    EXPECT_FALSE(w.m_aMeshes[0].m_ui16Flags & ICollisionMesh::c_ui16FlagActive);
    EXPECT_EQ(w.m_S.m_Host.Only("stop move").size(), 1u);
}

TEST(CKHkDoorTest, ADoorWithoutItsOptionalPartsStillMovesAndFires)
{
    SDoor w;
    w.m_D.m_pSounds = nullptr;
    w.m_D.m_apMeshes[0] = w.m_D.m_apMeshes[1] = nullptr;
    w.m_D.m_pSecondLeaf = nullptr;
    w.m_D.m_apBlocking[0] = w.m_D.m_apBlocking[1] = nullptr;
    ASSERT_EQ(w.Load(), 1);
    STestTrigger opened(w.m_Door.m_OpenedTrigger);
    STestTrigger closed(w.m_Door.m_ClosedTrigger);
    ASSERT_EQ(w.Send(CKHkDoor::c_usOpen, 1), 0u);
    // One step of exactly 2 units reaches the end without passing it, and that already counts as
    // arrived.
    w.Frame(2.0f);
    EXPECT_FLOAT_EQ(w.NodeZ(), 7.0f);
    EXPECT_TRUE(opened.Fired());
    ASSERT_EQ(w.Send(CKHkDoor::c_usOpen, 0), 0u);
    w.Frame(2.0f);
    EXPECT_FLOAT_EQ(w.NodeZ(), 5.0f);
    EXPECT_TRUE(closed.Fired());
    // The fixture's sounds are ready to play, but without a dictionary the door has no way to
    // them.
    EXPECT_TRUE(w.m_S.m_Host.m_Log.empty());
}
}  // namespace
