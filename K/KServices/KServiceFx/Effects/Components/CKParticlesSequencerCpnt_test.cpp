// The particles sequencer: its steps over time, its stops and restarts, the
// placement of its emitters, the clean-up of their extra entities, and its
// level record with what a bad one leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceFx/Effects/Components/CKParticlesSequencerCpnt.h"

namespace
{
using kgl::CFxHost;
using SeqCalls = std::vector<std::string>;
// Drives the component through byte records built in memory and checks the calls its emitters make
// on a recording host. SeqWrite turns a description into the level record, SSeqScene loads it and
// supplies the emitters, the common root and the clock, and the tests then play, place or stop
// sequences. Table rows get a fresh scene each, so no state passes between them. Setup calls have
// to be taken from the host before the part under test, or they would show up in the expected
// list.
float const c_fSeqNaN = std::numeric_limits<float>::quiet_NaN();

// A pure translation, so combining two of these adds their positions and the expected placements
// can be worked out by hand.
CMatrix34 SeqTranslation(CVector3 const& a_v)
{
    CMatrix34 m;
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.flags = lwMATRIXTYPEORTHONORMAL;
    m.pos = a_v;
    return m;
}

struct SSeqTrackDesc
{
    // Typed as the base class so that a row can write a reference to something that is not a
    // particle node.
    IKSerializable* m_pEmitter;
    // Must hold as many entries as the sequence has times: the record stores no separate command
    // count.
    std::vector<uint32_t> m_Commands;
    CVector3 m_vPos;
};

struct SSeqDesc
{
    uint8_t m_u8Loop;
    float m_fDuration;
    std::vector<float> m_Times;
    std::vector<SSeqTrackDesc> m_Tracks;
    CVector3 m_vOrigin;
    int m_iStepCount = -1;  // written in place of the real count when set
};

struct SSeqFileDesc
{
    std::vector<IKSerializable*> m_Emitters;
    std::vector<SSeqDesc> m_Sequences;
    int m_iEmitterCount = -1;   // written in place of the real count when set
    int m_iSequenceCount = -1;  // likewise
    size_t m_uCut = 0;          // bytes dropped from the end
};

// References as the 8 raw bytes of this process (no loading interface).
kwn::Bytes SeqWrite(SSeqFileDesc const& a_Desc)
{
    // Writes in the order Load reads: the two counts, the emitter references, then for each
    // sequence its header, times, tracks and origin matrix.
    kwn::Bytes bytes = kgl::FxWrite([&](IKFile* a_pFile) {
        auto u16 = [&](int a_i) {
            uint16_t const u = uint16_t(a_i);
            return a_pFile->Write(&u, 2) == 2;
        };
        auto matrix = [&](CVector3 const& a_v) {
            CMatrix34 const m = SeqTranslation(a_v);
            return a_pFile->Write(&m, 64) == 64;
        };
        // A forced count changes only the number written; the data after it keeps its real length,
        // which is how a record comes to promise more than it holds.
        bool bOk = u16(a_Desc.m_iEmitterCount >= 0 ? a_Desc.m_iEmitterCount : int(a_Desc.m_Emitters.size())) &&
                   u16(a_Desc.m_iSequenceCount >= 0 ? a_Desc.m_iSequenceCount : int(a_Desc.m_Sequences.size()));
        for (IKSerializable* pEmitter : a_Desc.m_Emitters)
        {
            bOk = bOk && KWriteReference(a_pFile, pEmitter);
        }
        for (SSeqDesc const& s : a_Desc.m_Sequences)
        {
            // Written field by field to give the packed 9-byte header; writing the struct whole
            // would add padding.
            bOk = bOk && a_pFile->Write(&s.m_u8Loop, 1) == 1 && a_pFile->Write(&s.m_fDuration, 4) == 4 &&
                  u16(s.m_iStepCount >= 0 ? s.m_iStepCount : int(s.m_Times.size())) && u16(int(s.m_Tracks.size()));
            for (float fTime : s.m_Times)
            {
                bOk = bOk && a_pFile->Write(&fTime, 4) == 4;
            }
            for (SSeqTrackDesc const& t : s.m_Tracks)
            {
                bOk = bOk && KWriteReference(a_pFile, t.m_pEmitter);
                for (uint32_t uCommand : t.m_Commands)
                {
                    bOk = bOk && a_pFile->Write(&uCommand, 4) == 4;
                }
                bOk = bOk && matrix(t.m_vPos);
            }
            bOk = bOk && matrix(s.m_vOrigin);
        }
        return bOk;
    });
    // The cut is limited to the size, so the unsigned subtraction cannot wrap round.
    bytes.resize(bytes.size() - std::min(a_Desc.m_uCut, bytes.size()));
    return bytes;
}

// Three emitters A, B, C whose entities are 10, 20 and 30; sequence 0 loops
// (1 s: steps at 0, 0.5, 0.5 over A and B), sequence 1 does not (2 s: steps
// at 0 and 1.5 over C, no emitter, A).
struct SSeqScene
{
    // Each emitter gets its own settings and one entity, and the entity's number is what the
    // recorded calls show: "deactivate 20" means emitter B.
    SSeqScene()
    {
        char const* aszNames[3] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
        {
            host.m_Settings[aszNames[i]] = true;
            e[i].m_pEntitySettings = host.GetVfxSettingsFromModelName(aszNames[i]);
            e[i].m_Entities.push_back(CFxHost::Entity(uintptr_t(10 * (i + 1))));
        }
        // Detaching hands the emitters to this root, so it has to be set before a test attaches or
        // stops anything.
        g_pYellowPages->SetCommunSectorRootNode(&common);
        EXPECT_EQ(Load(SeqWrite(Fixture())), 1);
        // Drops the calls made while setting up, so a test starts with an empty list.
        host.TakeCalls();
    }
    // The global yellow pages outlive the scene and must not keep a pointer to its root. The
    // emitters leave their parents here, while the parents still exist.
    ~SSeqScene()
    {
        g_pYellowPages->SetCommunSectorRootNode(nullptr);
        for (CParticlesNodeFx& rNode : e)
        {
            if (rNode.m_pParent)
            {
                rNode.m_pParent->DetachChild(&rNode);
            }
            rNode.m_Entities.clear();
        }
    }
    // Points at this scene's own emitters, so a description is only valid for the scene that made
    // it. In sequence 1 the track without emitter stands before A's track, which shows that A gets
    // no command from the steps.
    SSeqFileDesc Fixture()
    {
        return SSeqFileDesc{{&e[0], &e[1], &e[2]},
                         {SSeqDesc{1, 1.0f, {0.0f, 0.5f, 0.5f},
                                   {{&e[0], {1, 2, 3}, {1, 0, 0}}, {&e[1], {2, 1, 0}, {0, 2, 0}}}, {0, 0, 10}},
                          SSeqDesc{0, 2.0f, {0.0f, 1.5f},
                                   {{&e[2], {1, 3}, {3, 0, 0}}, {nullptr, {1, 1}, {}}, {&e[0], {1, 1}, {}}},
                                   {5, 0, 0}}}};
    }
    int Load(kwn::Bytes const& a_Bytes)
    {
        return kgl::FxRead(a_Bytes, [&](IKFile* a_pFile) { return cpnt.Load(a_pFile, eSerializationLevel); });
    }
    void Update(float a_fDt)
    {
        // The same step is passed for each value, so the test does not depend on which of the
        // times the component reads.
        kgl::CFxClock clock(IKTime::eRunning, a_fDt, a_fDt, a_fDt);
        cpnt.UpdateSequence(&clock);
    }

    // Members are destroyed in reverse order: the component goes first, then the emitters, while
    // the root, the host and the graphic world are still there.
    kgl::CGraphicWorld w;
    CFxHost host;
    CSGSectorRoot common;
    CParticlesNodeFx e[3];
    CKParticlesSequencerCpnt cpnt;
};

CVector3 SeqPos(CSGLeaf& a_rNode)
{
    return CVector3(a_rNode.LocalMatrix().pos);
}
}  // namespace

TEST(CKParticlesSequencerCpntTest, RegisteredAsAComponentThatSavesNothing)
{
    EXPECT_EQ(CKParticlesSequencerCpnt::c_uIdent, KMakeIdent(6, 50));
    // Created by ident through the factory, so the test depends on the registration and not just
    // on the class.
    CKParticlesSequencerCpnt* pMade = KCreateClassAs<CKParticlesSequencerCpnt>(CKParticlesSequencerCpnt::c_uIdent);
    ASSERT_NE(pMade, nullptr);
    EXPECT_TRUE(pMade->IsKindOfClass(eIdentIKComponent));
    EXPECT_EQ(pMade->m_i32Current, -1);
    kwn::Bytes const saved = kgl::FxWrite([&](IKFile* a_pFile) { return pMade->Save(a_pFile, eSerializationLevel) == 1; });
    EXPECT_TRUE(saved.empty());
    KDeleteClass(pMade);
}

// Each row plays a script on the fixture and names the host calls of its
// last part (after the mark) and the play state it leaves.
TEST(CKParticlesSequencerCpntTest, StepsRunWhenTheClockBeforeTheFrameReachesThem)
{
    struct SRow
    {
        char const* m_szName;
        // Calls made by this part are thrown away; only those of m_Marked are compared with
        // m_Expected.
        std::function<void(SSeqScene&)> m_Before;
        std::function<void(SSeqScene&)> m_Marked;
        SeqCalls m_Expected;
        int m_iCurrent;
        int m_iPrevious;
        uint8_t m_u8Flags;
    };
    auto const play = [](int a_i) { return [a_i](SSeqScene& s) { s.cpnt.PlaySequence(a_i, nullptr); }; };
    SRow const aRows[] = {
        {"start switches the tracks' emitters off", [](SSeqScene&) {}, play(0), {"deactivate 10", "deactivate 20"}, 0, -1, 0},
        {"two steps at one time run in one update",
         [](SSeqScene& s) {
             s.cpnt.PlaySequence(0, nullptr);
             // Runs step 0 at clock 0 and leaves the clock at 0.5, so the marked update finds both
             // steps at 0.5 due.
             s.Update(0.5f);
         },
         [](SSeqScene& s) { s.Update(0.5f); },
         {"deactivate 10", "activate 20", "impulse 10"}, 0, -1, 0},
        {"a step waits for the clock before the frame's time",
         play(0), [](SSeqScene& s) { s.Update(0.4f); s.Update(0.2f); },
         {"activate 10", "deactivate 20"}, 0, -1, 0},
        {"a looping clock past the duration runs the rest, wraps and runs what is due",
         [](SSeqScene& s) {
             s.cpnt.PlaySequence(0, nullptr);
             s.Update(0.25f);
             // The clock is 0.25 on entry, so no step runs, and 1.25 on exit. The marked update
             // then runs steps 1 and 2, wraps to 0.25 and runs step 0. A's On command there is
             // recorded as an impulse because the flag of the burst is still set.
             s.Update(1.0f);
         },
         [](SSeqScene& s) { s.Update(0.0f); },
         {"deactivate 10", "activate 20", "impulse 10", "impulse 10", "deactivate 20"}, 0, -1, 0},
        {"a plain sequence stops past its duration before further steps",
         [](SSeqScene& s) {
             s.cpnt.PlaySequence(1, nullptr);
             s.Update(1.0f);
             // Takes the clock from 1 to 2.25 without reaching the step at 1.5 on entry. The next
             // update sees 2.25 > 2 and stops, so that step's burst is missing from the expected
             // calls, and the update after it adds none.
             s.Update(1.25f);
         },
         [](SSeqScene& s) { s.Update(0.1f); s.Update(0.1f); },
         {"deactivate 30", "deactivate 10"}, -1, 1, CKParticlesSequencerCpnt::eFlagStopped},
        {"a track without emitter ends its step",
         play(1), [](SSeqScene& s) { s.Update(0.1f); }, {"activate 30"}, 1, -1, 0},
        {"playing the running index restarts it from its first step",
         [](SSeqScene& s) {
             s.cpnt.PlaySequence(0, nullptr);
             s.Update(0.6f);
             // Plays steps 1 and 2 at 0.6 and wraps, so the restart below begins from a negative
             // clock and with A's impulse flag set.
             s.Update(0.1f);
         },
         [](SSeqScene& s) {
             // Gives two pairs of deactivations, one from stopping the running sequence and one
             // from starting it again. The update then runs step 0, where A still answers with an
             // impulse.
             s.cpnt.PlaySequence(0, nullptr);
             s.Update(0.1f);
         },
         {"deactivate 10", "deactivate 20", "deactivate 10", "deactivate 20", "impulse 10", "deactivate 20"}, 0, 0,
         0},
        {"an index out of range changes nothing", play(0), [](SSeqScene& s) { s.cpnt.PlaySequence(2, nullptr); }, {}, 0, -1, 0},
        {"StopSequence keeps the stopped index as previous", play(1),
         [](SSeqScene& s) { s.cpnt.StopSequence(); s.Update(0.1f); },
         {"deactivate 30", "deactivate 10"}, -1, 1, CKParticlesSequencerCpnt::eFlagStopped},
        {"StopSequencer stops every emitter and forgets the previous index",
         [](SSeqScene& s) {
             s.cpnt.PlaySequence(1, nullptr);
             // Starting sequence 0 stops sequence 1 and makes it the previous index, so the -1
             // expected afterwards shows that StopSequencer cleared it.
             s.cpnt.PlaySequence(0, nullptr);
         },
         [](SSeqScene& s) { s.cpnt.StopSequencer(); s.Update(0.1f); },
         {"deactivate 10", "deactivate 20", "deactivate 30"}, -1, -1, 0},
    };
    for (SRow const& row : aRows)
    {
        SCOPED_TRACE(row.m_szName);
        SSeqScene s;
        row.m_Before(s);
        // This is the mark: whatever m_Before caused is taken off the list here.
        s.host.TakeCalls();
        row.m_Marked(s);
        EXPECT_EQ(s.host.TakeCalls(), row.m_Expected);
        EXPECT_EQ(s.cpnt.m_i32Current, row.m_iCurrent);
        EXPECT_EQ(s.cpnt.m_i32Previous, row.m_iPrevious);
        EXPECT_EQ(s.cpnt.m_u8Flags, row.m_u8Flags);
    }
}

TEST(CKParticlesSequencerCpntTest, CommandsSwitchStopOrBurstAndStopHides)
{
    SSeqScene s;
    s.cpnt.PlaySequence(0, nullptr);
    EXPECT_FALSE(s.e[0].IsHidden());
    EXPECT_FALSE(s.e[0].m_ui32Flags & CParticlesNodeFx::eFlagImpulse);
    s.Update(0.5f);
    // The first update ran only step 0; this one reaches 0.5, where A's command is 3, the burst.
    s.Update(0.5f);
    EXPECT_TRUE(s.e[0].m_ui32Flags & CParticlesNodeFx::eFlagImpulse) << "a burst sets the impulse flag";
    s.cpnt.StopSequence();
    EXPECT_TRUE(s.e[0].IsHidden());
    EXPECT_TRUE(s.e[1].IsHidden());
    EXPECT_FALSE(s.e[2].IsHidden()) << "not a track of the stopped sequence";
}

TEST(CKParticlesSequencerCpntTest, EmittersArePlacedByTrackOriginNodeOrOrientation)
{
    SSeqScene s;
    s.cpnt.PlaySequence(0, nullptr);
    // Track (1, 0, 0) plus origin (0, 0, 10).
    EXPECT_EQ(SeqPos(s.e[0]), CVector3(1, 0, 10)) << "track then origin";
    EXPECT_EQ(SeqPos(s.e[1]), CVector3(0, 2, 10));

    CSGSectorRoot sector;
    sector.m_i32SectorNumber = 3;
    s.cpnt.AttachParticlesToNode(&sector);
    EXPECT_EQ(s.e[0].m_pParent, &sector);
    EXPECT_EQ(SeqPos(s.e[0]), CVector3(1, 0, 0)) << "the track matrix alone under the node";
    EXPECT_EQ(s.cpnt.m_u8Flags, CKParticlesSequencerCpnt::eFlagAttached);
    EXPECT_EQ(s.e[2].m_pParent, nullptr) << "only the current sequence's emitters";

    CMatrix34 const mTurn = SeqTranslation({0, 7, 0});
    s.cpnt.SetParticlesOrientation(&mTurn);
    EXPECT_EQ(s.e[0].m_pParent, &s.common) << "detached to the common sector first";
    // Track (0, 2, 0) plus the given (0, 7, 0). The origin's 10 in z is gone because the matrix
    // replaces the origin and is not added to it.
    EXPECT_EQ(SeqPos(s.e[1]), CVector3(0, 9, 0));
    EXPECT_EQ(s.cpnt.m_u8Flags, CKParticlesSequencerCpnt::eFlagCustomOrientation);
    s.cpnt.RestoreDefaultOrientation();
    EXPECT_EQ(s.cpnt.m_u8Flags, 0);
    EXPECT_EQ(SeqPos(s.e[1]), CVector3(0, 9, 0)) << "restoring changes only the flag";

    s.cpnt.AttachParticlesToNode(&sector);
    // The emitters hang in sector 3, so unloading 2 must leave the sequence running.
    s.cpnt.SectorUnload(2);
    EXPECT_EQ(s.cpnt.m_i32Current, 0) << "another sector";
    s.cpnt.SectorUnload(3);
    EXPECT_EQ(s.cpnt.m_i32Current, -1) << "the emitters' sector";
    EXPECT_EQ(s.cpnt.m_i32Previous, 0);
    EXPECT_EQ(s.e[0].m_pParent, &s.common) << "stopping detaches";

    // The unload stopped the sequence, and attaching needs a current one.
    s.cpnt.PlaySequence(0, nullptr);
    CSGSectorRoot common0;
    common0.m_i32SectorNumber = 0;
    s.cpnt.AttachParticlesToNode(&common0);
    s.cpnt.SectorUnload(0);
    EXPECT_EQ(s.cpnt.m_i32Current, 0) << "sector 0 never stops it";
    // Moves the emitters from common0 to the scene's root. common0 was declared after the scene
    // and is destroyed first, so they must not still hang under it.
    s.cpnt.StopSequencer();
}

// Points added in the frame of the stop raise the count above the saved one:
// their entities go too, from the last down.
TEST(CKParticlesSequencerCpntTest, StoppingAnEmitterWithExtraEntitiesResetsItThroughTheNode)
{
    SSeqScene s;
    CParticlesNodeFx& rA = s.e[0];
    rA.m_Entities = {CFxHost::Entity(1), CFxHost::Entity(2), CFxHost::Entity(3), CFxHost::Entity(4),
                     CFxHost::Entity(5)};
    rA.m_fSavedPointCount = 2.0f;
    // Four points against a saved count of two. A reset starting at index 4 would reach entity 5
    // alone; starting at the saved 2 it also covers entities 3 and 4.
    rA.m_ui8PointCount = 4;
    rA.m_ui32Flags |= CParticlesNodeFx::eFlagPerFramePoints;
    // Cleared so that the check at the end can only pass if the stop sets it again.
    rA.m_ui32Flags &= ~uint32_t(CParticlesNodeFx::eFlagChanged);
    s.cpnt.PlaySequence(0, nullptr);
    s.host.TakeCalls();
    s.cpnt.StopSequence();
    // The first five calls switch the emitter off, entity by entity. The next three are the reset
    // going from the last entity down to the saved count, and the final one is B, the other track.
    SeqCalls const expected = {"deactivate 1", "deactivate 2", "deactivate 3", "deactivate 4", "deactivate 5",
                            "deactivate 5", "deactivate 4", "deactivate 3", "deactivate 20"};
    EXPECT_EQ(s.host.TakeCalls(), expected);
    EXPECT_EQ(rA.m_ui8PointCount, 2);
    EXPECT_TRUE(rA.m_ui32Flags & CParticlesNodeFx::eFlagChanged);
    rA.m_Entities.clear();
}

TEST(CKParticlesSequencerCpntTest, LoadKeepsAValidRecordAndRefusesABadOneWhole)
{
    struct SRow
    {
        char const* m_szName;
        std::function<void(SSeqFileDesc&, SSeqScene&)> m_Edit;
        int m_iResult;
    };
    SRow const aRows[] = {
        {"the fixture", [](SSeqFileDesc&, SSeqScene&) {}, 1},
        {"no emitter and no sequence",
         [](SSeqFileDesc& d, SSeqScene&) {
             // Both counts are 0, which is a valid record: nothing is allocated and the load still
             // returns 1.
             d.m_Emitters.clear();
             d.m_Sequences.clear();
         },
         1},
        {"null emitter reference", [](SSeqFileDesc& d, SSeqScene&) { d.m_Emitters[1] = nullptr; }, 1},
        {"emitter of another kind", [](SSeqFileDesc& d, SSeqScene& s) { d.m_Emitters[1] = &s.common; }, c_iKErrBadData},
        {"track emitter of another kind",
         [](SSeqFileDesc& d, SSeqScene& s) { d.m_Sequences[1].m_Tracks[1].m_pEmitter = &s.common; }, c_iKErrBadData},
        {"times descending", [](SSeqFileDesc& d, SSeqScene&) { d.m_Sequences[0].m_Times = {0.0f, 0.5f, 0.25f}; },
         c_iKErrBadData},
        {"NaN time", [](SSeqFileDesc& d, SSeqScene&) { d.m_Sequences[1].m_Times[0] = c_fSeqNaN; }, c_iKErrBadData},
        {"emitter count 0xFFFF", [](SSeqFileDesc& d, SSeqScene&) { d.m_iEmitterCount = 0xFFFF; }, c_iKErrBadData},
        {"sequence count 0xFFFF", [](SSeqFileDesc& d, SSeqScene&) { d.m_iSequenceCount = 0xFFFF; }, c_iKErrBadData},
        {"step count beyond the bytes left", [](SSeqFileDesc& d, SSeqScene&) { d.m_Sequences[1].m_iStepCount = 0xFFFF; },
         c_iKErrBadData},
        {"origin matrix cut", [](SSeqFileDesc& d, SSeqScene&) { d.m_uCut = 1; }, c_iKErrBadData},
        {"track matrix cut",
         [](SSeqFileDesc& d, SSeqScene&) {
             // With the last sequence gone the record ends in sequence 0's origin matrix, so 65
             // bytes remove its 64 and the last byte of the track matrix before it.
             d.m_Sequences.pop_back();
             d.m_uCut = 65;
         },
         c_iKErrBadData},
    };
    for (SRow const& row : aRows)
    {
        SCOPED_TRACE(row.m_szName);
        SSeqScene s;
        s.cpnt.PlaySequence(0, nullptr);
        // Leaves a current sequence and the attached flag set, so the checks after the load show
        // that both are reset, whether the record is good or bad.
        s.cpnt.AttachParticlesToNode(&s.common);
        SSeqFileDesc desc = s.Fixture();
        row.m_Edit(desc, s);
        // Loads over the fixture already held, so a refused record must also remove the earlier
        // emitters and sequences.
        EXPECT_EQ(s.Load(SeqWrite(desc)), row.m_iResult);
        EXPECT_EQ(s.cpnt.m_u8Flags, 0);
        EXPECT_EQ(s.cpnt.m_i32Current, -1);
        if (row.m_iResult != 1)
        {
            EXPECT_EQ(s.cpnt.m_u16SequenceCount, 0);
            EXPECT_EQ(s.cpnt.m_pSequences, nullptr);
            EXPECT_EQ(s.cpnt.m_u16EmitterCount, 0);
            EXPECT_EQ(s.cpnt.m_ppEmitters, nullptr);
            continue;
        }
        EXPECT_EQ(s.cpnt.m_u16EmitterCount, desc.m_Emitters.size());
        ASSERT_EQ(s.cpnt.m_u16SequenceCount, desc.m_Sequences.size());
        for (size_t q = 0; q < desc.m_Sequences.size(); ++q)
        {
            CKParticlesSequencerCpnt::CSequence const& rSeq = s.cpnt.m_pSequences[q];
            ASSERT_EQ(rSeq.m_u16StepCount, desc.m_Sequences[q].m_Times.size());
            ASSERT_EQ(rSeq.m_u16TrackCount, desc.m_Sequences[q].m_Tracks.size());
            // Comparing the last time, and below it the second command and the matrices, shows
            // that the reader stayed in step through the arrays of varying length.
            EXPECT_EQ(rSeq.m_pTimes[rSeq.m_u16StepCount - 1], desc.m_Sequences[q].m_Times.back());
            EXPECT_EQ(rSeq.m_pTracks[0].m_pCommands[1], desc.m_Sequences[q].m_Tracks[0].m_Commands[1]);
            EXPECT_EQ(CVector3(rSeq.m_pTracks[0].m_pMatrix->pos), desc.m_Sequences[q].m_Tracks[0].m_vPos);
            EXPECT_EQ(CVector3(rSeq.m_pOrigin->pos), desc.m_Sequences[q].m_vOrigin);
        }
    }
}

// A loop without a positive duration would wrap in place for ever: it plays
// once. A clock too far ahead for its duration wraps a bounded number of times.
TEST(CKParticlesSequencerCpntTest, LoopsWithoutProgressEndTheirUpdate)
{
    // With the three times at 0, one update runs the whole script. The second step of the table is
    // the one that turns A off and B on.
    SeqCalls const steps = {"activate 10", "deactivate 20", "deactivate 10", "activate 20", "impulse 10"};
    SeqCalls const stop = {"deactivate 10", "deactivate 20"};
    SeqCalls stepsThenStop = steps;
    stepsThenStop.insert(stepsThenStop.end(), stop.begin(), stop.end());
    struct SRow
    {
        float m_fDuration;
        SeqCalls m_Expected;  // over two updates of 0.1 s
    };
    // At 0 the steps run at clock 0, and the second update stops because 0.1 > 0. At -1 the first
    // update already has 0 > -1 and stops before any step. With NaN the comparison is false, so
    // the steps run and no stop follows.
    SRow const aRows[] = {{0.0f, stepsThenStop}, {-1.0f, stop}, {c_fSeqNaN, steps}};
    for (SRow const& row : aRows)
    {
        SCOPED_TRACE(row.m_fDuration);
        SSeqScene s;
        SSeqFileDesc desc = s.Fixture();
        desc.m_Sequences[0].m_fDuration = row.m_fDuration;
        desc.m_Sequences[0].m_Times = {0.0f, 0.0f, 0.0f};
        ASSERT_EQ(s.Load(SeqWrite(desc)), 1);
        // The fixture writes 1 here, so the 0 comes from the loader's test of the duration.
        EXPECT_EQ(s.cpnt.m_pSequences[0].m_u8Loop, 0);
        s.cpnt.PlaySequence(0, nullptr);
        s.host.TakeCalls();
        s.Update(0.1f);
        s.Update(0.1f);
        EXPECT_EQ(s.host.TakeCalls(), row.m_Expected) << "played once, as a plain sequence";
    }
    SSeqScene s;
    SSeqFileDesc desc = s.Fixture();
    desc.m_Sequences[0].m_Times = {0.0f};
    desc.m_Sequences[0].m_Tracks = {{&s.e[1], {1}, {}}};
    ASSERT_EQ(s.Load(SeqWrite(desc)), 1);
    s.cpnt.PlaySequence(0, nullptr);
    // Runs the step once, wraps to -1 and then adds 1e9. Floats of that size are 64 apart, so the
    // clock ends at 1e9 exactly.
    s.Update(1.0e9f);
    s.host.TakeCalls();
    s.Update(0.0f);  // 1e9 - 1 == 1e9 in float: no wrap moves the clock
    // One track with one On command makes one call per pass, so the number of calls equals the
    // number of wraps.
    EXPECT_EQ(s.host.TakeCalls().size(), CKParticlesSequencerCpnt::c_uMaxWrapsPerUpdate);
}
