// The foldaway bridge: its record and refusals, unfolding plank by plank with
// the railings' spring and the last plank's rise, the opened trigger once,
// the command only when folded and activated, the placements at sector
// validation and restart, the game state and the accessor.
#include "Commun/K/KMeca/Door/CKHkFoldawayBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CGround.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KSL/KTestSound.h"

namespace
{
using kdoor::SBridgeData;
using kdoor::STestTrigger;

// Drives a bridge built from plain nodes and meshes through loading, messages and frames, and
// checks where its parts end up. The SBridge fixture writes its description to a memory file,
// loads the bridge from it and validates its sector, so a test that calls Load starts from a
// folded bridge. Tests change the description before loading, or send messages and step the clock
// afterwards. The expected positions rest on a plank length of 1, a railing height of 0.8, a last
// rise of 0.3 and an acceleration of 8.
constexpr int c_iSegments = 4;

// A bridge of 4 segments over the recording sound host.
struct SBridge
{
    SBridge()
    {
        m_S.SetDictionaries({2});
        m_S.Ready(m_aSounds[0], 0, "railing");
        m_S.Ready(m_aSounds[1], 1, "plank");
        // The dictionary borrows the fixture's pointer array; the destructor takes it back.
        m_Dictionary.m_ppSounds = m_apSounds;
        m_Dictionary.m_u32Count = 2;
        m_D.m_pLeaf = &m_Node;
        m_D.m_pSounds = &m_Dictionary;
        for (int i = 0; i < c_iSegments; ++i)
        {
            // The description takes the parts in the record's order, while m_aMeshes is indexed A,
            // B, C; hence the columns 1, 0, 2.
            m_D.m_Segments.push_back(
                {&m_aMeshes[i][1], &m_aRailings[i], &m_aMeshes[i][0], &m_aPlanks[i], &m_aMeshes[i][2]});
        }
    }
    ~SBridge()
    {
        // The bridge is destroyed while the nodes, meshes and sounds it points to still exist. The
        // dictionary then gives up its borrowed array before its own destructor runs.
        m_Bridge.Destroy();
        m_Dictionary.m_ppSounds = nullptr;
        m_Dictionary.m_u32Count = 0;
    }
    int Load()
    {
        CKTestMemFile out;
        kdoor::WriteBridge(&out, m_D);
        CKTestMemFile in(out.m_Bytes);
        int const iLoaded = m_Bridge.Load(&in, eSerializationLevel);
        // A refused record leaves the bridge unstarted. Otherwise the default state comes before
        // the sector call, which then finds nothing placed yet and folds the bridge.
        if (iLoaded == 1)
        {
            m_Bridge.Start();
            m_Bridge.SetDefaultState(false);
            m_Bridge.SectorNowValid();
        }
        return iLoaded;
    }
    void Frame(float a_fStep = 0.05f)
    {
        // The clock moves first, so the update sees this frame's step and not the last one's.
        m_S.m_Clock.Step(a_fStep);
        m_Bridge.Update(&m_S.m_Clock);
    }
    unsigned Send(unsigned short a_usId, uint8_t a_u8Byte) { return m_Bridge.MessageProc(a_usId, &a_u8Byte); }
    static CVector3 At(CSGLeaf const& a_Leaf) { return CVector3(a_Leaf.LocalMatrix().pos); }
    bool MeshOn(int a_iSegment, int a_iMesh) const
    {
        return (m_aMeshes[a_iSegment][a_iMesh].m_ui16Flags & ICollisionMesh::c_ui16FlagActive) != 0;
    }
    int MeshesOn() const
    {
        int iOn = 0;
        for (int i = 0; i < c_iSegments; ++i)
        {
            for (int m = 0; m < 3; ++m)
            {
                iOn += MeshOn(i, m) ? 1 : 0;
            }
        }
        return iOn;
    }

    ksl::CSoundWorld m_S;
    CKSound m_aSounds[2];
    CKSound* m_apSounds[2] = {&m_aSounds[0], &m_aSounds[1]};
    CKSoundDictionaryID m_Dictionary;
    CNode m_Node;
    CNode m_aPlanks[c_iSegments];
    CNode m_aRailings[c_iSegments];
    CCollisionMesh m_aMeshes[c_iSegments][3];  // A, B, C
    SBridgeData m_D;
    // Declared last, so it is destroyed before the parts it points to.
    CKHkFoldawayBridge m_Bridge;
};

TEST(CKHkFoldawayBridgeTest, LoadsItsRecordAndRefusesWhatCannotBeRead)
{
    SBridge w;
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_Bridge.m_u8SegmentCount, c_iSegments);
    EXPECT_EQ(w.m_Bridge.m_pSegments[2].m_pPlank, &w.m_aPlanks[2]);
    EXPECT_EQ(w.m_Bridge.m_pSegments[2].m_pMeshB, &w.m_aMeshes[2][1]);
    EXPECT_EQ(w.m_Bridge.GetState(), CKHkFoldawayBridge::eStateStatic);
    EXPECT_EQ(w.m_Bridge.m_States.GetCount(), CKHkFoldawayBridge::eStateCount);

    struct SCase
    {
        char const* m_szName;
        void (*m_pfChange)(SBridgeData&, SBridge&);
        int m_iExpected;
    };
    // Each change is made to the description before it is written. An empty list is a valid
    // bridge, while 255 segments fail because 1275 references cannot fit in the bytes written for
    // 4. A plank of the wrong kind costs only that part; sounds of the wrong kind refuse the whole
    // record.
    SCase const cases[] = {
        {"no segment", [](SBridgeData& d, SBridge&) { d.m_Segments.clear(); }, 1},
        {"255 segments, 4 written", [](SBridgeData& d, SBridge&) { d.m_iSegmentCount = 255; }, 0},
        {"a plank of another kind is dropped",
         [](SBridgeData& d, SBridge& s) { d.m_Segments[1].m_pPlank = &s.m_aMeshes[0][0]; }, 1},
        {"sounds of another kind", [](SBridgeData& d, SBridge& s) { d.m_pSounds = &s.m_Node; }, 0},
        {"stiffness NaN", [](SBridgeData& d, SBridge&) { d.m_afMotion[2] = std::numeric_limits<float>::quiet_NaN(); }, 0},
        {"plank length infinite", [](SBridgeData& d, SBridge&) { d.m_fPlankLength = INFINITY; }, 0},
    };
    for (SCase const& c : cases)
    {
        SBridge s;
        c.m_pfChange(s.m_D, s);
        EXPECT_EQ(s.Load(), c.m_iExpected) << c.m_szName;
    }
    CKTestMemFile out;
    kdoor::WriteBridge(&out, w.m_D);
    // Each shortened copy of a good record must be refused, from no bytes up to one byte short, so
    // an unchecked read would show up here. Destroy then frees the segments that were already
    // allocated.
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile in(std::vector<unsigned char>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        CKHkFoldawayBridge bridge;
        EXPECT_EQ(bridge.Load(&in, eSerializationLevel), 0) << uCut;
        bridge.Destroy();
    }
    // Other types carry the hook's record only.
    CKTestMemFile game;
    CKHkFoldawayBridge bridge;
    // The file is empty, so a 1 proves that nothing of the bridge's own is read for this type.
    EXPECT_EQ(bridge.Load(&game, eSerializationGame), 1);
}

// The bridge's own fields written by hand (two segments), a value of its own
// in each: two fields read in each other's place fail here.
TEST(CKHkFoldawayBridgeTest, EveryFieldOfItsRecordLandsInItsOwnPlace)
{
    // The record is written without WriteBridge on purpose: if writer and reader swapped the same
    // two fields, a round trip would not notice.
    SBridge w;
    using kmeca::PutValue;
    CKTestMemFile out;
    bool bOk = kmeca::WriteHookBasics(&out, &w.m_Node) && PutValue(&out, uint8_t(2));
    for (int i = 0; i < 2; ++i)
    {
        // Mesh B, railing, mesh A, plank, mesh C.
        bOk = bOk && KWriteReference(&out, &w.m_aMeshes[i][1]) && KWriteReference(&out, &w.m_aRailings[i]) &&
              KWriteReference(&out, &w.m_aMeshes[i][0]) && KWriteReference(&out, &w.m_aPlanks[i]) &&
              KWriteReference(&out, &w.m_aMeshes[i][2]);
    }
    // These values and the three floats further down are sums of powers of two, which a float
    // holds exactly, so they can be compared without a tolerance.
    for (float f : {1.5f, 2.25f, 3.0f, 4.5f, 0.0625f, 0.375f})
    {
        bOk = bOk && PutValue(&out, f);
    }
    // The zero between the dictionary and the plank length is the trigger's share of the record.
    bOk = bOk && KWriteReference(&out, &w.m_Dictionary) && PutValue(&out, uint32_t(0)) && PutValue(&out, 5.5f) &&
          PutValue(&out, 0.875f) && PutValue(&out, 0.1875f);
    ASSERT_TRUE(bOk);
    CKTestMemFile in(out.m_Bytes);
    ASSERT_EQ(w.m_Bridge.Load(&in, eSerializationLevel), 1);
    // A field left unread at the end would leave the position short of the size.
    EXPECT_EQ(in.m_uPosition, out.m_Bytes.size());
    CKHkFoldawayBridge const& b = w.m_Bridge;
    ASSERT_EQ(b.m_u8SegmentCount, 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(b.m_pSegments[i].m_pMeshB, &w.m_aMeshes[i][1]) << i;
        EXPECT_EQ(b.m_pSegments[i].m_pRailing, &w.m_aRailings[i]) << i;
        EXPECT_EQ(b.m_pSegments[i].m_pMeshA, &w.m_aMeshes[i][0]) << i;
        EXPECT_EQ(b.m_pSegments[i].m_pPlank, &w.m_aPlanks[i]) << i;
        EXPECT_EQ(b.m_pSegments[i].m_pMeshC, &w.m_aMeshes[i][2]) << i;
    }
    EXPECT_EQ(b.m_fPlankMaxSpeed, 1.5f);
    EXPECT_EQ(b.m_fPlankAcceleration, 2.25f);
    EXPECT_EQ(b.m_fSpringStiffness, 3.0f);
    EXPECT_EQ(b.m_fSpringDamping, 4.5f);
    EXPECT_EQ(b.m_fSettleThreshold, 0.0625f);
    EXPECT_EQ(b.m_fMaxDeviation, 0.375f);
    EXPECT_EQ(b.m_pSounds, &w.m_Dictionary);
    EXPECT_EQ(b.m_fPlankLength, 5.5f);
    EXPECT_EQ(b.m_fRailingHeight, 0.875f);
    EXPECT_EQ(b.m_fLastPlankRise, 0.1875f);
}

TEST(CKHkFoldawayBridgeTest, ClosedPlacementStacksThePlanksBack)
{
    SBridge w;
    ASSERT_EQ(w.Load(), 1);
    for (int i = 0; i < c_iSegments; ++i)
    {
        // The expected depth uses the same product as SetClosedPosition, so an exact comparison
        // holds.
        EXPECT_EQ(SBridge::At(w.m_aPlanks[i]), CVector3(0.0f, 0.0f, -0.2f * float(i))) << i;
        EXPECT_EQ(SBridge::At(w.m_aRailings[i]), CVector3(0.0f, 0.0f, 0.0f)) << i;
    }
    EXPECT_EQ(w.MeshesOn(), 0);
    EXPECT_FALSE(w.m_Bridge.IsOpenAccessor(0));
}

TEST(CKHkFoldawayBridgeTest, UnfoldsPlankByPlankThenRaisesTheLastAndFiresOnce)
{
    SBridge w;
    ASSERT_EQ(w.Load(), 1);
    STestTrigger opened(w.m_Bridge.m_OpenedTrigger);
    ASSERT_EQ(w.Send(CKHkFoldawayBridge::c_usOpen, 1), 0u);
    EXPECT_EQ(w.m_Bridge.GetState(), CKHkFoldawayBridge::eStateOpenning);
    // The plank sound plays on entry to the opening state, before a frame has run.
    EXPECT_EQ(w.m_S.m_Host.Only("play "), std::vector<std::string>{"play plank"});
    // The first plank accelerates out: speed 8 x 0.05 = 0.4 after one step, then 0.8 ...
    w.Frame();
    EXPECT_NEAR(SBridge::At(w.m_aPlanks[0]).z, 0.4f * 0.05f, 1e-6f);
    EXPECT_TRUE(w.MeshOn(0, 0) && w.MeshOn(0, 2));
    EXPECT_FALSE(w.MeshOn(0, 1)) << "B comes with the railing";
    EXPECT_FALSE(w.MeshOn(1, 0));
    // The waiting planks have already left their stack for z = 0; this one was at -0.2.
    EXPECT_EQ(SBridge::At(w.m_aPlanks[1]), CVector3(0.0f, 0.0f, 0.0f));
    int iFrames = 0;
    // The frame limit turns a bridge that never gets there into a failed assertion instead of an
    // endless loop.
    while (w.m_Bridge.GetState() == CKHkFoldawayBridge::eStateOpenning && ++iFrames < 1000)
    {
        w.Frame();
    }
    ASSERT_EQ(w.m_Bridge.GetState(), CKHkFoldawayBridge::eStateBarriereOpenning);
    EXPECT_FLOAT_EQ(SBridge::At(w.m_aPlanks[0]).z, 1.0f);
    EXPECT_TRUE(w.MeshOn(0, 1));
    // The railing springs: it never leaves 0.8 +- 0.5 and settles at 0.8.
    float fMax = 0.0f;
    iFrames = 0;
    // Frame by frame the railing stands at 0.4, 0.8 and 1.0. On the fourth step a spring force of
    // -40 and a damping of -40 take the speed from 4 to 0, so it does not move; that ends the
    // state, and the railing is put at 0.8.
    while (w.m_Bridge.GetState() == CKHkFoldawayBridge::eStateBarriereOpenning && ++iFrames < 1000)
    {
        w.Frame();
        float const y = SBridge::At(w.m_aRailings[0]).y;
        EXPECT_LE(std::fabs(y - 0.8f), 0.5f);
        fMax = std::fmax(fMax, y);
    }
    EXPECT_GT(fMax, 0.8f) << "it overshoots before it settles";
    // These numbers stop it at the top of its swing (1.0, speed 0): it is put at rest all the same.
    EXPECT_FLOAT_EQ(fMax, 1.0f);
    EXPECT_FLOAT_EQ(SBridge::At(w.m_aRailings[0]).y, 0.8f);
    EXPECT_EQ(w.m_Bridge.GetState(), CKHkFoldawayBridge::eStateOpenning);
    EXPECT_EQ(w.m_Bridge.m_u8CurrentSegment, 1);
    // The rest unfolds; the last plank then rises by the acceleration per second.
    iFrames = 0;
    // The index reaches 4 as the last railing state is left, which is before the last plank begins
    // to rise.
    while (w.m_Bridge.m_u8CurrentSegment < c_iSegments && ++iFrames < 5000)
    {
        w.Frame();
    }
    EXPECT_EQ(w.m_S.m_Host.Only("play plank").size(), 4u);
    EXPECT_EQ(w.m_S.m_Host.Only("play railing").size(), 4u);
    EXPECT_EQ(w.MeshesOn(), 3 * c_iSegments);
    // Half steps make the rise visible: 8 x 0.025 = 0.2, and the next step's 0.4 is cut to 0.3. A
    // full step would reach the rise at once.
    w.Frame(0.025f);
    EXPECT_FLOAT_EQ(SBridge::At(w.m_aPlanks[3]).y, 0.2f);
    EXPECT_FALSE(opened.Fired());
    w.Frame(0.025f);
    EXPECT_FLOAT_EQ(SBridge::At(w.m_aPlanks[3]).y, 0.3f) << "held at the rise";
    EXPECT_FALSE(opened.Fired());
    // The plank is already at the rise, so this frame opens the bridge and fires instead of moving
    // it.
    w.Frame();
    EXPECT_TRUE(opened.Fired());
    EXPECT_EQ(w.m_Bridge.GetState(), CKHkFoldawayBridge::eStateOpen);
    EXPECT_TRUE(w.m_Bridge.IsOpenAccessor(0));
    // Entry to the open state keeps the rise for the last plank alone; the others lie at height 0.
    EXPECT_EQ(SBridge::At(w.m_aPlanks[0]), CVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(SBridge::At(w.m_aPlanks[3]), CVector3(0.0f, 0.3f, 1.0f));
    // Open: the command does nothing more and nothing fires again.
    EXPECT_EQ(w.Send(CKHkFoldawayBridge::c_usOpen, 1), 0u);
    w.Frame();
    EXPECT_EQ(w.m_Bridge.GetState(), CKHkFoldawayBridge::eStateOpen);
    // Fired was true a few checks above and must be false now, so it reports new firings only.
    EXPECT_FALSE(opened.Fired());
}

TEST(CKHkFoldawayBridgeTest, TheCommandNeedsAnActivatedFoldedBridge)
{
    SBridge w;
    ASSERT_EQ(w.Load(), 1);
    ASSERT_EQ(w.Send(IKHkMeca::c_usActivation, 0), 0u);
    // The answer is 0 even though the command is ignored, so only the state can show that nothing
    // happened.
    EXPECT_EQ(w.Send(CKHkFoldawayBridge::c_usOpen, 1), 0u);
    EXPECT_EQ(w.m_Bridge.GetState(), CKHkFoldawayBridge::eStateStatic);
    ASSERT_EQ(w.Send(IKHkMeca::c_usActivation, 1), 0u);
    // Without a payload the command is refused with 1, and the bridge stays folded for the next
    // check.
    EXPECT_EQ(w.m_Bridge.MessageProc(CKHkFoldawayBridge::c_usOpen, nullptr), 1u);
    EXPECT_EQ(w.Send(CKHkFoldawayBridge::c_usOpen, 0), 0u);  // any byte
    EXPECT_EQ(w.m_Bridge.GetState(), CKHkFoldawayBridge::eStateOpenning);
    w.Frame();
    float const z = SBridge::At(w.m_aPlanks[0]).z;
    // Sent again in mid-slide. A restart would put the plank back at 0, which the frame above has
    // already moved it away from.
    EXPECT_EQ(w.Send(CKHkFoldawayBridge::c_usOpen, 1), 0u);
    EXPECT_FLOAT_EQ(SBridge::At(w.m_aPlanks[0]).z, z) << "unfolding: not restarted";
    // This is not the bridge's message, so the 1 is the hook's answer; the 1 further up came from
    // the bridge's own payload check.
    EXPECT_EQ(w.m_Bridge.MessageProc(0x997, nullptr), 1u);
}

TEST(CKHkFoldawayBridgeTest, TheRailingSpringSettlesWithinItsThreshold)
{
    struct SCase
    {
        char const* m_szName;
        float m_fTarget, m_fPosition, m_fVelocity;
        bool m_bMoved;
        float m_fPosition2, m_fVelocity2;
    };
    // Stiffness 200, damping 10, threshold 0.01, deviation 0.5, dt 0.05.
    SCase const cases[] = {
        {"settled", 0.8f, 0.8f, 0.0f, false, 0.8f, 0.0f},
        {"at the target, moving: no force", 0.8f, 0.8f, 1.0f, true, 0.8f + 0.5f * 0.05f, 0.5f},
        {"within the threshold: snapped", 0.8f, 0.7999f, 0.0f, true, 0.8f, 0.0f},
        {"pulled up", 0.8f, 0.0f, 0.0f, true, 0.4f, 8.0f},
        {"thrown past: held at the deviation", 0.8f, 1.2f, 20.0f, true, 1.3f, 6.0f},
    };
    // Pulled up: the force is 200 x 0.8 = 160, giving speed 8 and position 0.4. Thrown past: a
    // force of -80 and a damping of -200 cut the speed from 20 to 6, which would reach 1.5, but
    // the clamp holds it at 0.8 + 0.5 = 1.3. The snapped case travels only 0.0001 and still counts
    // as moved.
    for (SCase const& c : cases)
    {
        SBridge w;
        ASSERT_EQ(w.Load(), 1);
        // The values are set directly, without entering the railing state, whose entry would reset
        // position and speed to 0.
        w.m_Bridge.m_fRailingTarget = c.m_fTarget;
        w.m_Bridge.m_fRailingPosition = c.m_fPosition;
        w.m_Bridge.m_fRailingVelocity = c.m_fVelocity;
        EXPECT_EQ(w.m_Bridge.StepRailingSpring(0.05f), c.m_bMoved) << c.m_szName;
        EXPECT_NEAR(w.m_Bridge.m_fRailingPosition, c.m_fPosition2, 1e-5f) << c.m_szName;
        EXPECT_NEAR(w.m_Bridge.m_fRailingVelocity, c.m_fVelocity2, 1e-4f) << c.m_szName;
    }
}

TEST(CKHkFoldawayBridgeTest, PlacementsFollowTheGameStateAtValidationAndRestart)
{
    SBridge w;
    w.m_D.m_fLastPlankRise = 0.3f;
    ASSERT_EQ(w.Load(), 1);
    SApplyGameState state;
    state.m_u32Kind = 2;
    // A game state of another kind is turned down and leaves the stored request alone.
    EXPECT_EQ(w.m_Bridge.SetGameState(&state), 0);
    state.m_u32Kind = CKHkFoldawayBridge::c_u32GameStateOpen;
    state.m_u32Value = 0;
    EXPECT_EQ(w.m_Bridge.SetGameState(&state), 1);
    // Restart places the parts at once from the stored request, without playing the unfolding.
    w.m_Bridge.Restart();
    EXPECT_EQ(w.m_Bridge.GetState(), CKHkFoldawayBridge::eStateOpen);
    EXPECT_EQ(w.MeshesOn(), 3 * c_iSegments);
    EXPECT_EQ(SBridge::At(w.m_aPlanks[3]), CVector3(0.0f, 0.3f, 1.0f));
    EXPECT_EQ(SBridge::At(w.m_aPlanks[1]), CVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(SBridge::At(w.m_aRailings[1]), CVector3(0.0f, 0.8f, 0.0f));
    // The same accessor is read again once the bridge has folded, so it has to follow the live
    // state.
    SKAccessor const accessor = KAskAccessor(&w.m_Bridge, CKHkFoldawayBridge::c_u32AccessorIsOpen);
    ASSERT_TRUE(accessor.IsValid());
    EXPECT_EQ(accessor.Read(0).m_au8[0], 1);
    // Placed once: a later validation follows the state, not the game state.
    w.m_Bridge.SectorNowInvalid();
    // A 1 asks for folded, but it is only stored. The bridge was placed before and is open, so the
    // validation below keeps it open.
    state.m_u32Value = 1;
    w.m_Bridge.SetGameState(&state);
    w.m_Bridge.SectorNowValid();
    EXPECT_EQ(w.m_Bridge.GetState(), CKHkFoldawayBridge::eStateOpen);
    // Restart does not look at m_u8Placed, so the stored request takes effect here.
    w.m_Bridge.Restart();
    EXPECT_EQ(w.m_Bridge.GetState(), CKHkFoldawayBridge::eStateStatic);
    EXPECT_EQ(accessor.Read(0).m_au8[0], 0);
    // The default state forgets the placement: the next validation reads the game state again.
    state.m_u32Value = 0;
    w.m_Bridge.SetGameState(&state);
    // Still folded: the bridge has been placed, so the new request is not acted on.
    w.m_Bridge.SectorNowValid();
    EXPECT_EQ(w.m_Bridge.GetState(), CKHkFoldawayBridge::eStateStatic);
    // The request must be given again after this call, because it is wiped together with the
    // placement mark.
    w.m_Bridge.SetDefaultState(true);
    w.m_Bridge.SetGameState(&state);
    w.m_Bridge.SectorNowValid();
    EXPECT_EQ(w.m_Bridge.GetState(), CKHkFoldawayBridge::eStateOpen);
}
}  // namespace
