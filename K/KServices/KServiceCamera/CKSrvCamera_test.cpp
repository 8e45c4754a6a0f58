// The camera service: registration, level data, the switch between tracks,
// sectors, quakes, view planes and the scene output of a frame.
#include "K/KServices/KServiceCamera/CKSrvCameraService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "K/KBasic/CFreeList.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KIL/KTestInput.h"
#include "K/KServices/KServiceCamera/CKCamera.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack.h"
#include "K/KServices/KServiceCamera/CKCameraQuakeDatas.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace
{
// A track whose camera the test sets; it logs what the service asks of it.
class CScriptedTrack : public IKCamera
{
public:
    // Records whether a start position was handed over but not its value, and counts the calls, so
    // a test can tell a started candidate from one that was left alone.
    void Start(CVector3 const* a_pStart) override
    {
        ++m_iStarts;
        m_bStartedWithPosition = a_pStart != nullptr;
        if (m_pLog)
        {
            m_pLog->push_back(m_sName + " start");
        }
    }
    void Pause() override {}
    void Stop() override
    {
        if (m_pLog)
        {
            m_pLog->push_back(m_sName + " stop");
        }
    }
    void Resume() override {}
    // Does nothing, so the view fields keep what the test put in them and the position expected
    // from a frame is known in advance.
    void Update(float) override {}
    // The angle is in radians: a roll of 0.5 reaches the scene output as a rotation of 28.648
    // degrees.
    float GetRollAngle() const override { return m_fRoll; }

    std::string m_sName;
    // Borrowed. The fixture points its tracks at one shared log, which is what makes the order of
    // calls between two tracks visible; a track built without the fixture leaves it null and logs
    // nothing.
    std::vector<std::string>* m_pLog = nullptr;
    int m_iStarts = 0;
    bool m_bStartedWithPosition = false;
    float m_fRoll = 0.0f;
};

// The scene output as a call log.
class CRecordingOutput : public IKCameraSceneOutput
{
public:
    void SetCameraFramePosition(CVector3 const& a_v) override { Add("position", a_v); }
    // The log line holds the target alone. The up vector goes to m_vLastUp, so a test that cares
    // about it has to check it separately.
    void LookAtLocalPoint(CVector3 const& a_vTarget, CVector3 const& a_vUp) override
    {
        Add("lookat", a_vTarget);
        m_vLastUp = a_vUp;
    }
    void SetFocal(float a_f) override { m_Log.push_back("focal " + Num(a_f)); }
    void SetFarClipPlane(float a_f) override { m_Log.push_back("far " + Num(a_f)); }
    // Add pushes the axis entry first and the angle is then appended to that same entry, so one
    // rotation stays one log line.
    void LocalRotate(CVector3 const& a_vAxis, float a_fDegrees) override
    {
        Add("rotate", a_vAxis);
        m_Log.back() += " by " + Num(a_fDegrees);
    }
    // The volume pointer is dropped, so two placed volumes can be told apart only by their
    // position and their order in the log.
    void PlaceVolume(IKBoundingVolume*, CVector3 const& a_v) override { Add("volume", a_v); }
    void DebugText(unsigned, char const* a_sz) override { m_Texts.emplace_back(a_sz); }
    float GetHeightToWidthRatio() const override { return m_fRatio; }

    // Rounding to three decimals lets tests compare whole strings without float noise: 28.6479
    // becomes "28.648". A number too long for the buffer is cut short by snprintf, not written
    // past its end.
    static std::string Num(float a_f)
    {
        char sz[32];
        std::snprintf(sz, sizeof sz, "%.3f", double(a_f));
        return sz;
    }
    void Add(char const* a_szWhat, CVector3 const& a_v)
    {
        m_Log.push_back(std::string(a_szWhat) + " " + Num(a_v.x) + " " + Num(a_v.y) + " " + Num(a_v.z));
    }

    std::vector<std::string> m_Log;
    std::vector<std::string> m_Texts;
    CVector3 m_vLastUp;
    // Height over width. The view planes take the vertical half extent from it: with 0.75, a half
    // width of 50 goes with a half height of 37.5.
    float m_fRatio = 0.75f;
};

class CTestLeaf : public CSGLeaf
{
public:
    void Place(CVector3 const& a_v)
    {
        WorldMatrix().pos = a_v;
        LocalMatrix().pos = a_v;
    }
};

// Members are destroyed in reverse order, so the service goes before the output it writes to and
// before the graphics world. Tests that link the service or the yellow pages to their own locals
// must undo those links themselves, because the fixture outlives the test body.
struct CameraFixture : ::testing::Test
{
    CameraFixture()
    {
        m_Service.SetSceneOutput(&m_Output);
        // PostLoad runs without a Load before it, so the tests start from a service with no level
        // data and put in tracks, modes and targets by hand.
        m_Service.PostLoad(eSerializationLevel);
    }
    // Each track sits in its own heap block, so the returned reference stays good when later calls
    // make the vector grow. The field of view of 60 and far clip of 200 are the numbers that the
    // frame tests expect back as "focal 60.000" and "far 200.000".
    CScriptedTrack& Track(char const* a_szName, CVector3 a_vPosition, CVector3 a_vTarget)
    {
        m_Tracks.push_back(std::make_unique<CScriptedTrack>());
        CScriptedTrack& r = *m_Tracks.back();
        r.m_sName = a_szName;
        r.m_pLog = &m_Calls;
        r.m_vPosition = a_vPosition;
        r.m_vTarget = a_vTarget;
        r.m_fFieldOfView = 60.0f;
        r.m_fFarClip = 200.0f;
        return r;
    }
    // Builds an active sector of shape 0 with a box from -100 to 100 on each axis, wide enough for
    // the tests' targets. The tracks are only pointed to and must outlive the sector's use. Both
    // rules default to 0.
    CKCameraSector& Sector(std::vector<IKCamera*> const& a_Tracks, uint8_t a_u8DistanceRule = 0,
                           uint8_t a_u8AngleRule = 0)
    {
        m_Sectors.push_back(std::make_unique<CKCameraSector>());
        CKCameraSector& r = *m_Sectors.back();
        // The three maxima come first, then the three minima, the order in which the sector's
        // record stores them too.
        float const afBox[6] = {100, 100, 100, -100, -100, -100};
        std::memcpy(r.m_afBox, afBox, sizeof afBox);
        r.m_u32NbTracks = uint32_t(a_Tracks.size());
        // One slot more than there are tracks; m_u32NbTracks leaves it out, so an empty list still
        // has an array and a count of 0.
        r.m_ppTracks = new IKCamera*[a_Tracks.size() + 1];
        for (size_t u = 0; u < a_Tracks.size(); ++u)
        {
            r.m_ppTracks[u] = a_Tracks[u];
        }
        r.m_u8Flags = CKCameraSector::eFlagActive | CKCameraSector::eFlagActiveAtStart;
        r.m_u8DistanceRule = a_u8DistanceRule;
        r.m_u8AngleRule = a_u8AngleRule;
        return r;
    }
    // One mode listing the sectors in order.
    void InstallSectors(std::vector<CKCameraSector*> const& a_Sectors)
    {
        // Overwrites m_pModes without freeing what it held, so a test that installs sectors a
        // second time has to delete the old array first.
        m_Service.m_pModes = new CKSrvCamera::SSectorMode[1];
        m_Service.m_u32NbModes = 1;
        CKSrvCamera::SSectorNode** ppTail = &m_Service.m_pModes[0].m_pFirst;
        for (CKCameraSector* p : a_Sectors)
        {
            // The free list hands out untyped memory, so both fields of the node have to be set by
            // hand before it is linked in.
            auto* pNode = static_cast<CKSrvCamera::SSectorNode*>(g_aKFreeLists[3].Allocate());
            pNode->m_pNext = nullptr;
            pNode->m_pSector = p;
            *ppTail = pNode;
            // The tail pointer moves to the new node's link, so nodes are appended and not put in
            // front. List order matters because the service takes the first sector that fits.
            ppTail = &pNode->m_pNext;
            ++m_Service.m_pModes[0].m_u32Count;
        }
    }

    kgl::CGraphicWorld m_Graphics;
    CRecordingOutput m_Output;
    CKSrvCameraService m_Service;
    CTestLeaf m_Leaf;
    std::vector<std::unique_ptr<CScriptedTrack>> m_Tracks;
    std::vector<std::unique_ptr<CKCameraSector>> m_Sectors;
    std::vector<std::string> m_Calls;
};

// The three bits that say a blend is under way or has its timing fixed. Tests mask with them to
// check that a finished switch leaves none behind.
constexpr uint32_t c_u32TransitionBits =
    CKSrvCamera::eFlagSwitchTransition | CKSrvCamera::eFlagKeepTransition | CKSrvCamera::eFlagTargetTransition;
}  // namespace

// ---- Registration ----------------------------------------------------------------

TEST(CameraRegistrationTest, FactoryMakesEachClassUnderItsIdentAndName)
{
    CKTestWorld world;
    struct SRow
    {
        unsigned m_uType, m_uId, m_uIdent;
        char const* m_szName;
        std::vector<unsigned> m_KindOf;
    };
    // The ident is the type plus 64 times the id: the service is 1 + 3 * 64 = 193 and the quake
    // data 12 + 217 * 64 = 13900. The last column lists the idents that IsKindOfClass has to
    // accept for the object, its own first.
    std::vector<SRow> const rows = {
        {1, 3, 193, "CKSrvCamera", {193, 1, 1022, 12}},
        {7, 1, 71, "CKCamera", {71, 839, 12}},
        {12, 8, 524, "CKCameraSector", {524, 12}},
        {12, 217, 13900, "CKCameraQuakeDatas", {13900, 12}},
        {7, 3, 199, "CKCameraClassicTrack", {199, 839, 12}},
        {7, 2, 135, "CKCameraRigidTrack", {135, 839, 12}},
        {7, 4, 263, "CKCameraPathTrack", {263, 839, 12}},
        {7, 6, 391, "CKCameraFixTrack", {391, 839, 12}},
        {7, 7, 455, "CKCameraAxisTrack", {455, 839, 12}},
        {7, 8, 519, "CKCameraSpyTrack", {519, 839, 12}},
        {7, 11, 711, "CKCameraBalistTrack", {711, 839, 12}},
        {7, 15, 967, "CKCameraFirstPersonTrack", {967, 839, 12}},
        {7, 10, 647, "CKCameraPassivePathTrack", {647, 839, 12}},
        {7, 12, 775, "CKCameraClassicTrack2", {775, 839, 12}},
    };
    for (SRow const& row : rows)
    {
        SCOPED_TRACE(row.m_szName);
        EXPECT_EQ(KMakeIdent(row.m_uType, row.m_uId), row.m_uIdent);
        IKBaseClass* pObject = InternKCreateClassTI(row.m_uType, row.m_uId);
        ASSERT_NE(pObject, nullptr);
        EXPECT_EQ(pObject->GetClassType(), row.m_uType);
        EXPECT_EQ(pObject->GetClassID(), row.m_uId);
        for (unsigned uKind : row.m_KindOf)
        {
            EXPECT_TRUE(pObject->IsKindOfClass(uKind)) << uKind;
        }
        // 524 + 64 = 588, which is type 12 with id 9, an ident that stands in none of the rows.
        EXPECT_FALSE(pObject->IsKindOfClass(CKCameraSector::c_uIdent + 64)) << "an unrelated ident";
        // Deleted inside the loop, so no more than one of the created objects is alive at a time
        // and the service of the first row is gone before the others are made.
        KDeleteClass(pObject);
    }
    // Type 7 with id 13 is ident 839, the one that all the track rows have in common.
    EXPECT_EQ(InternKCreateClassTI(7, 13), nullptr) << "the track base is never registered";
}

TEST(CameraRegistrationTest, ServiceIsInTheYellowPagesFromConstructionToDestruction)
{
    CKTestWorld world;
    EXPECT_EQ(world.m_pPages->GetServiceCamera(), nullptr);
    {
        // The inner block ends the service's life before the last check, which therefore sees what
        // the destructor left in the yellow pages.
        CKSrvCameraService service;
        EXPECT_EQ(world.m_pPages->GetServiceCamera(), &service);
    }
    EXPECT_EQ(world.m_pPages->GetServiceCamera(), nullptr);
}

// ---- Load ------------------------------------------------------------------------------

namespace
{
// Builds the bytes of a record by hand. Values are appended in the machine's own byte order and
// without padding, so a record is exactly as long as the sum of its fields.
struct SRecordWriter
{
    std::vector<unsigned char> m_Bytes;
    // The argument's type sets the width written: uint8_t gives one byte, uint32_t and float give
    // four. The casts at the calls are therefore part of the record's layout.
    template <class T>
    void Put(T a_Value)
    {
        unsigned char const* p = reinterpret_cast<unsigned char const*>(&a_Value);
        m_Bytes.insert(m_Bytes.end(), p, p + sizeof a_Value);
    }
    // Writes consecutive values, so that a value read back shows its own place: 39 floats from 1
    // end in 39, and a field read one place too early would give 38.
    void Floats(unsigned a_uCount, float a_fFirst)
    {
        for (unsigned u = 0; u < a_uCount; ++u)
        {
            Put(a_fFirst + float(u));
        }
    }
};

// The service's record with handles into the objects: 0 first track, modes
// {1, 2} and {3}, 4 default target, 5 and 6 volumes, kept {0, 4}.
std::vector<unsigned char> ServiceRecord(uint32_t a_u32FirstTrack = 0, uint32_t a_u32ModeSector = 1)
{
    // The record has 205 words of four bytes, 820 bytes in all. Object references are written as
    // handles, which are indexes into the object list of SLoadWorld.
    SRecordWriter w;
    w.Put(a_u32FirstTrack);
    w.Put(uint32_t(2));
    // Each mode is a count followed by its sector handles: 2 with the given sector and 2, then 1
    // with handle 3. The sector of the first slot can be swapped by the caller to make a record of
    // the wrong kind.
    w.Put(uint32_t(2));
    w.Put(a_u32ModeSector);
    w.Put(uint32_t(2));
    w.Put(uint32_t(1));
    w.Put(uint32_t(3));
    w.Put(uint32_t(4));
    // Thirteen friction vectors take the values 1 to 39 and thirteen stiffness vectors 100 to 138,
    // so the z of the last friction vector has to read back as 39.
    w.Floats(13 * 3, 1.0f);
    w.Floats(13 * 3, 100.0f);
    // The fifty floats run from 200 to 249. The first is the first target height offset and the
    // last is the tenth lower margin.
    w.Floats(50, 200.0f);
    w.Put(uint32_t(5));
    w.Put(uint32_t(6));
    w.Put(7.0f);
    // Ten sets of six floats, from 300 to 359. Entry [9][5] is number 9 * 6 + 5 = 59 of them and
    // so has to be 359.
    w.Floats(60, 300.0f);
    // Friction is stored before stiffness here; the values 25 and 30 differ so that a swapped read
    // would show.
    w.Put(25.0f);
    w.Put(30.0f);
    w.Put(3.5f);
    w.Put(uint32_t(2));
    w.Put(uint32_t(0));
    w.Put(uint32_t(4));
    return w.m_Bytes;
}

// The level objects that handles resolve to. m_Loading keeps a pointer to m_Objects and m_Objects
// keeps pointers to the other members, so an instance must stay where it was built and must not be
// copied.
struct SLoadWorld
{
    SLoadWorld()
    {
        // The position in this list is the handle: 0 is the first track, 1 to 3 the sectors, 4 the
        // leaf, 5 and 6 the volumes, 7 and 8 the other two tracks. Adding an object in the middle
        // would shift the handles that the records use.
        m_Objects = {&m_aTracks[0], &m_aSectors[0], &m_aSectors[1], &m_aSectors[2], &m_Leaf, &m_aVolumes[0],
                     &m_aVolumes[1], &m_aTracks[1], &m_aTracks[2]};
        m_Loading.m_pObjects = &m_Objects;
    }
    kgl::CGraphicWorld m_Graphics;
    CKCamera m_aTracks[3];
    CKCameraSector m_aSectors[3];
    CTestLeaf m_Leaf;
    CKBoundingSphere m_aVolumes[2];
    std::vector<IKSerializable*> m_Objects;
    CKTestLoadingInterface m_Loading;
};
}  // namespace

TEST(CameraLoadTest, ServiceReadsItsItemsAndModesInFileOrderAndSavesNothing)
{
    SLoadWorld world;
    CKSrvCameraService service;
    CKTestMemFile file(ServiceRecord(), &world.m_Loading);
    ASSERT_EQ(service.Load(&file, eSerializationLevel), 1);
    // The load has to use up the record exactly: a field left out or read twice would move the end
    // even if the values checked below still matched.
    EXPECT_EQ(file.Tell(), int(ServiceRecord().size()));
    EXPECT_EQ(service.m_pFirstTrack, &world.m_aTracks[0]);
    ASSERT_EQ(service.m_u32NbModes, 2u);
    ASSERT_EQ(service.m_pModes[0].m_u32Count, 2u);
    EXPECT_EQ(service.m_pModes[0].m_pFirst->m_pSector, &world.m_aSectors[0]);
    EXPECT_EQ(service.m_pModes[0].m_pFirst->m_pNext->m_pSector, &world.m_aSectors[1]);
    EXPECT_EQ(service.m_pModes[1].m_pFirst->m_pSector, &world.m_aSectors[2]);
    EXPECT_EQ(service.m_pDefaultTarget, &world.m_Leaf);
    EXPECT_EQ(service.m_avSmoothFriction[12].z, 39.0f);
    EXPECT_EQ(service.m_avSmoothStiffness[0].x, 100.0f);
    EXPECT_EQ(service.m_afTargetHeightOffset[0], 200.0f);
    EXPECT_EQ(service.m_afMarginDown[9], 249.0f);
    EXPECT_EQ(service.m_pCameraVolume, &world.m_aVolumes[0]);
    EXPECT_EQ(service.m_pRawPositionVolume, &world.m_aVolumes[1]);
    EXPECT_EQ(service.m_aafCollisionSets[9][5], 359.0f);
    EXPECT_EQ(service.m_fFreezeFriction, 25.0f);
    EXPECT_EQ(service.m_fFreezeStiffness, 30.0f);
    EXPECT_EQ(service.m_fAntiTwistSpeed, 3.5f);
    ASSERT_EQ(service.m_u32NbKeptReferences, 2u);
    EXPECT_EQ(service.m_ppKeptReferences[1], &world.m_Leaf);

    CKTestMemFile out;
    // Saving succeeds with 1 and writes no bytes, so a caller cannot tell from the result that
    // nothing was stored.
    EXPECT_EQ(service.Save(&out, eSerializationLevel), 1);
    EXPECT_EQ(out.GetFileLength(), 0u);

    service.Destroy();
    EXPECT_EQ(service.m_u32NbModes, 0u);
    EXPECT_EQ(service.m_pFirstTrack, nullptr);
}

// The volumes are level objects: once the level is destroyed the service
// neither places nor reads them, even when no new level data comes.
TEST(CameraLoadTest, DestroyForgetsTheVolumesOfTheLevel)
{
    kgl::CGraphicWorld graphics;
    CRecordingOutput output;
    CKSrvCameraService service;
    service.SetSceneOutput(&output);
    {
        // The level's objects live only inside this block. When it ends, pointers to the two
        // volumes would dangle, so Destroy has to have cleared them before UpdateInitialize runs
        // below.
        SLoadWorld world;
        CKTestMemFile file(ServiceRecord(), &world.m_Loading);
        ASSERT_EQ(service.Load(&file, eSerializationLevel), 1);
        service.Destroy();
    }
    EXPECT_EQ(service.m_pCameraVolume, nullptr);
    EXPECT_EQ(service.m_pRawPositionVolume, nullptr);
    // There is no track, mode or default target left, so this has to get through without a camera
    // and leave the position at zero.
    service.UpdateInitialize();
    EXPECT_EQ(service.m_vCurrentPosition, CVector3());
}

TEST(CameraLoadTest, CutOrWrongRecordsFailAndLeaveTheServiceAsItWas)
{
    SLoadWorld world;
    CKSrvCameraService service;
    std::vector<unsigned char> const full = ServiceRecord();
    // Tries each length from 0 to one byte short of the full record on the same service, so the
    // cut falls once inside or after every field. A failing load must not leave anything for the
    // next one to trip over.
    for (size_t uLength = 0; uLength < full.size(); ++uLength)
    {
        CKTestMemFile file(std::vector<unsigned char>(full.begin(), full.begin() + long(uLength)), &world.m_Loading);
        ASSERT_EQ(service.Load(&file, eSerializationLevel), 0) << uLength;
    }
    // A sector where a track belongs, a track in a mode's list.
    for (auto const& record : {ServiceRecord(1, 1), ServiceRecord(0, 0)})
    {
        // The first record has handle 1, a sector, as its first track. The second has handle 0, a
        // track, as the first sector of a mode. Both are complete, so the kind of the object alone
        // must fail them.
        CKTestMemFile file(record, &world.m_Loading);
        EXPECT_EQ(service.Load(&file, eSerializationLevel), 0);
    }
    // Checked after all the failing loads together: none of them may have put a mode or a track
    // into the service, even when the wrong item came late in the record.
    EXPECT_EQ(service.m_u32NbModes, 0u);
    EXPECT_EQ(service.m_pFirstTrack, nullptr);
    // A mode count the bytes cannot hold.
    SRecordWriter w;
    // The file is only eight bytes long: the word for the first track and then a mode count of
    // 4294967295, with nothing behind it to fill even one mode.
    w.Put(uint32_t(0xFFFFFFFF));
    w.Put(uint32_t(0xFFFFFFFF));
    CKTestMemFile huge(w.m_Bytes, &world.m_Loading);
    EXPECT_EQ(service.Load(&huge, eSerializationLevel), 0);
}

TEST(CameraLoadTest, TrackChainStopsAtTheFirstTrackAlreadyListed)
{
    SLoadWorld world;
    CKSrvCameraService service;
    CKTestMemFile file(ServiceRecord(), &world.m_Loading);
    ASSERT_EQ(service.Load(&file, eSerializationLevel), 1);
    // 0 -> 7 -> 8 -> back to 7.
    world.m_aTracks[0].m_pNext = &world.m_aTracks[1];
    world.m_aTracks[1].m_pNext = &world.m_aTracks[2];
    // This link closes the ring between handles 7 and 8. Left as it is, a walk along the chain
    // would never end; PostLoad has to cut it after the third track.
    world.m_aTracks[2].m_pNext = &world.m_aTracks[1];
    ASSERT_EQ(service.PostLoad(eSerializationLevel), 1);
    std::vector<IKCamera*> chain;
    // The limit of ten keeps the test itself from looping for ever if the ring is still closed,
    // and the comparison below then fails.
    for (IKCamera* p = service.m_pFirstTrack; p && chain.size() < 10; p = p->m_pNext)
    {
        chain.push_back(p);
    }
    EXPECT_EQ(chain, (std::vector<IKCamera*>{&world.m_aTracks[0], &world.m_aTracks[1], &world.m_aTracks[2]}));
}

TEST(CameraLoadTest, SectorRoundTripsItsRecordAndChecksTrackKinds)
{
    SLoadWorld world;
    // The sector's record is 44 bytes: flags in 1, box in 24, track count in 4, two handles in 8,
    // duration in 4, then three single bytes for the transition kind and the two rules.
    SRecordWriter w;
    w.Put(uint8_t(0x0D));
    w.Floats(6, 1.0f);
    w.Put(uint32_t(2));
    // The handles are 7 and then 0, out of list order, so the check shows both that they are
    // looked up and that the tracks keep the order of the record.
    w.Put(uint32_t(7));
    w.Put(uint32_t(0));
    w.Put(2.5f);
    w.Put(uint8_t(3));
    w.Put(uint8_t(4));
    w.Put(uint8_t(9));
    CKCameraSector sector;
    CKTestMemFile file(w.m_Bytes, &world.m_Loading);
    ASSERT_EQ(sector.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(sector.m_u8Flags, 0x0D);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(sector.m_afBox[i], 1.0f + float(i)) << "box " << i << ": maximum x, y, z, then minimum";
    }
    EXPECT_EQ(sector.m_u32NbTracks, 2u);
    EXPECT_EQ(sector.m_ppTracks[0], &world.m_aTracks[1]);
    EXPECT_EQ(sector.m_ppTracks[1], &world.m_aTracks[0]);
    EXPECT_EQ(sector.m_fTransitionDuration, 2.5f);
    EXPECT_EQ(sector.m_u8TransitionKind, 3);
    EXPECT_EQ(sector.m_u8DistanceRule, 4);
    EXPECT_EQ(sector.m_u8AngleRule, 9);
    // The shape is not a field of its own: it is packed into the flags byte, here 0x0D.
    EXPECT_EQ(sector.GetShape(), 1u);

    // Saved through a saving interface that writes the same handles.
    std::vector<unsigned char> saved;
    {
        // The saving interface shares the object list used for loading, so each pointer turns back
        // into the handle it came from and the saved bytes can be compared with the original
        // record whole.
        CKTestSavingInterface saving;
        saving.m_pObjects = &world.m_Objects;
        CKTestMemFile out({}, nullptr);
        out.m_pSavingInterface = &saving;
        ASSERT_EQ(sector.Save(&out, eSerializationLevel), 1);
        saved = out.m_Bytes;
    }
    EXPECT_EQ(saved, w.m_Bytes);

    // A sector where a track belongs fails and keeps the loaded tracks.
    std::vector<unsigned char> wrong = w.m_Bytes;
    // Offset 1 + 24 + 4 = 29 is the low byte of the first track handle on a little-endian machine.
    // Changing it from 7 to 1 makes the handle name a sector while the record keeps its length.
    wrong[1 + 24 + 4] = 1;
    CKTestMemFile bad(wrong, &world.m_Loading);
    EXPECT_EQ(sector.Load(&bad, eSerializationLevel), 0);
    // The earlier successful load has to survive: the new track array may replace the old one only
    // after the whole record has been accepted.
    EXPECT_EQ(sector.m_ppTracks[0], &world.m_aTracks[1]);
    for (size_t uLength = 0; uLength < w.m_Bytes.size(); ++uLength)
    {
        CKTestMemFile cut(std::vector<unsigned char>(w.m_Bytes.begin(), w.m_Bytes.begin() + long(uLength)),
                          &world.m_Loading);
        ASSERT_EQ(sector.Load(&cut, eSerializationLevel), 0) << uLength;
    }
}

TEST(CameraLoadTest, SetInputConfigTakesTheCameraDictionaryOfTheConfiguration)
{
    kil::CInputWorld input;
    ASSERT_EQ(input.Load(kil::StandardRecord()), 1);
    CKSrvCameraService service;
    service.SetInputConfig(1);
    ASSERT_NE(service.m_pInputDico, nullptr);
    // The second argument of GetInputDico is the configuration. Comparing with configuration 0 as
    // well makes sure the index was really used.
    EXPECT_EQ(service.m_pInputDico, input.m_Input.GetInputDico(0, 1));
    EXPECT_NE(service.m_pInputDico, input.m_Input.GetInputDico(0, 0));

    kil::CInputWorld noCamera;
    kil::SRecordSpec spec = kil::StandardRecord();
    // The record still loads, but neither dictionary is the camera's, so the lookup has to end in
    // null and not in some other dictionary.
    spec.m_DicoIds = {GetIdFromString("Flash Manager"), GetIdFromString("Menus")};
    ASSERT_EQ(noCamera.Load(spec), 1);
    CKSrvCameraService other;
    other.SetInputConfig(0);
    EXPECT_EQ(other.m_pInputDico, nullptr);
}

// ---- Switching --------------------------------------------------------------------------

TEST(CameraSwitchTest, EasingKindsAtHalfWay)
{
    struct SRow
    {
        uint8_t m_u8Kind;
        float m_fExpected;
    };
    // Kind 2 gives 0.5 * 0.5 = 0.25. Kind 3 gives 0.70711, which is both the square root of a half
    // and the sine of 45 degrees, so this point alone does not fix its curve. Kind 7 has to act
    // like kind 0. Kind 1 also passes through 0.5 here.
    for (SRow const& row : {SRow{0, 0.5f}, SRow{1, 0.5f}, SRow{2, 0.25f}, SRow{3, 0.70711f}, SRow{7, 0.5f}})
    {
        EXPECT_NEAR(CKSrvCamera::EaseTransition(row.m_u8Kind, 0.5f), row.m_fExpected, 1e-5f) << int(row.m_u8Kind);
    }
}

TEST_F(CameraFixture, ZeroDurationSwitchesAndClearsTheTransitionInTheSameFrame)
{
    CScriptedTrack& a = Track("a", {0, 5, -10}, {0, 0, 0});
    // A switch is asked for by setting the pending camera; the next UpdateFrame stops the old
    // track, starts the new one and makes it active.
    m_Service.m_pPendingCamera = &a;
    m_Service.m_u32Flags |= CKSrvCamera::eFlagStartPosition;
    m_Service.m_vStartPosition = CVector3(1, 2, 3);
    m_Service.UpdateFrame(0.02f);
    EXPECT_EQ(m_Service.m_pActiveCamera, &a);
    EXPECT_TRUE(a.m_bStartedWithPosition);
    // The start position is used up by the track's Start, so its bit has to go together with the
    // transition bits. Otherwise a later switch would start from the same old position.
    EXPECT_EQ(m_Service.m_u32Flags & (c_u32TransitionBits | CKSrvCamera::eFlagStartPosition), 0u);
    EXPECT_EQ(m_Service.m_vCurrentPosition, CVector3(0, 5, -10));
    EXPECT_EQ(m_Service.m_fFinalFieldOfView, 60.0f);
    EXPECT_EQ(m_Service.m_fFinalFarClip, 200.0f);
}

// A duration no elapsed time reaches (NaN, infinity; level data) would keep
// the camera on its old view and the player's control locked for ever.
TEST_F(CameraFixture, DurationsNoTimeReachesSwitchOrTurnAtOnce)
{
    CScriptedTrack& a = Track("a", {0, 0, -10}, {0, 0, 0});
    CScriptedTrack& b = Track("b", {10, 0, 0}, {0, 0, 0});
    m_Service.m_pPendingCamera = &a;
    m_Service.UpdateFrame(0.02f);
    for (float const fDuration : {std::nanf(""), INFINITY})
    {
        SCOPED_TRACE(fDuration);
        // Always the track that is not active, so each round is a real switch: to b for NaN and
        // back to a for infinity.
        CScriptedTrack& rTo = m_Service.m_pActiveCamera == &a ? b : a;
        m_Service.m_pPendingCamera = &rTo;
        m_Service.m_fNextTransitionDuration = fDuration;
        m_Service.UpdateFrame(0.02f);
        EXPECT_EQ(m_Service.m_u32Flags & (c_u32TransitionBits | CKSrvCamera::eFlagPlayerCannotMove), 0u);
        EXPECT_EQ(m_Service.m_vCurrentPosition, rTo.m_vPosition);

        // A change of target turns to the track's view at once.
        CVector3 const vTarget = rTo.m_vTarget;
        // Turns the track's view to +z before the change of target, so that a blend which finished
        // at once shows as a forward z of 1.
        rTo.m_vTarget = KCam::Add(rTo.m_vPosition, CVector3(0, 0, 1));
        m_Service.SetTarget(&m_Leaf, fDuration, false);
        m_Service.UpdateFrame(0.02f);
        EXPECT_FALSE(m_Service.m_u32Flags & CKSrvCamera::eFlagTargetTransition);
        EXPECT_NEAR(m_Service.m_vCurrentAt.z, 1.0f, 1e-5f);
        // Puts the track's own target back before the next round switches away from it.
        rTo.m_vTarget = vTarget;
    }
}

TEST_F(CameraFixture, SwitchStopsThePreviousTrackBeforeStartingTheNextAndBlendsOverItsDuration)
{
    CScriptedTrack& a = Track("a", {0, 0, -10}, {0, 0, 0});
    CScriptedTrack& b = Track("b", {10, 0, 0}, {0, 0, 0});
    m_Service.m_pPendingCamera = &a;
    m_Service.UpdateFrame(0.02f);
    // Drops the start of the first track, so the log below holds the calls of this switch alone.
    m_Calls.clear();
    m_Service.m_pPendingCamera = &b;
    m_Service.m_fNextTransitionDuration = 1.0f;
    m_Service.m_u8NextTransitionKind = 0;
    // The three deltas differ on purpose. Only 0.5 takes a blend of 1.0 second exactly half way,
    // so the position check below also shows which delta was used.
    kgl::CFxClock clock(0, 0.5f, 0.25f, 0.125f);  // the game delta drives the frame
    m_Service.Update(&clock);
    // The order matters: the old track is stopped while it still counts as the current one, and
    // only then is the new one started.
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"a stop", "b start"}));
    EXPECT_EQ(m_Service.m_pPreviousCamera, &a);
    EXPECT_TRUE(m_Service.m_u32Flags & CKSrvCamera::eFlagSwitchTransition);
    EXPECT_TRUE(m_Service.m_u32Flags & CKSrvCamera::eFlagPlayerCannotMove);
    // Half way in position; the orientation turned half of the quarter turn.
    EXPECT_NEAR(m_Service.m_vCurrentPosition.x, 5.0f, 1e-4f);
    EXPECT_NEAR(m_Service.m_vCurrentPosition.z, -5.0f, 1e-4f);
    // The first view looks along +z, an angle of 0, and the second along -x, an angle of -90
    // degrees. Half way is -45 degrees, or -0.785398.
    EXPECT_NEAR(std::atan2(m_Service.m_vCurrentAt.x, m_Service.m_vCurrentAt.z), -0.785398f, 1e-3f);
    // The elapsed time reaches 0.5 + 0.5 = 1.0, the whole duration. The blend bits and the
    // player's lock have to fall in this same frame, not one later.
    m_Service.UpdateFrame(0.5f);
    EXPECT_EQ(m_Service.m_u32Flags & c_u32TransitionBits, 0u);
    EXPECT_FALSE(m_Service.m_u32Flags & CKSrvCamera::eFlagPlayerCannotMove);
    EXPECT_NEAR(m_Service.m_vCurrentPosition.x, 10.0f, 1e-4f);
}

TEST_F(CameraFixture, RestartingSetTargetKeepsItsDurationAgainstTheSector)
{
    CScriptedTrack& a = Track("a", {0, 0, -10}, {0, 0, 0});
    CScriptedTrack& b = Track("b", {10, 0, 0}, {0, 0, 0});
    CKCameraSector& sector = Sector({&b});
    // The sector asks for 5 seconds and kind 2, while SetTarget below asks for 0.25 seconds. The
    // differing values show whose settings won.
    sector.m_fTransitionDuration = 5.0f;
    sector.m_u8TransitionKind = 2;
    m_Service.m_pPendingCamera = &a;
    m_Service.UpdateFrame(0.02f);
    // Installed after the first frame; with the sector already there, the sector test could have
    // chosen its own track instead of the first one.
    InstallSectors({&sector});
    m_Service.SetTarget(&m_Leaf, 0.25f, true);
    // With the restart argument true, SetTarget makes the active track pending again, so that even
    // a track already running goes through a switch. The sector's choice then replaces it in the
    // next frame.
    EXPECT_EQ(m_Service.m_pPendingCamera, &a);
    EXPECT_TRUE(m_Service.m_u32Flags & CKSrvCamera::eFlagKeepTransition);
    // A frame of no time lets the sector test and the switch run but leaves the new blend at its
    // start, so its settings can still be read.
    m_Service.UpdateFrame(0.0f);
    EXPECT_EQ(m_Service.m_pActiveCamera, &b) << "the sector's track switched in";
    EXPECT_EQ(m_Service.m_fTransitionDuration, 0.25f);
    EXPECT_EQ(m_Service.m_u8TransitionKind, 0);
    EXPECT_EQ(m_Service.GetTarget(), &m_Leaf);
}

TEST_F(CameraFixture, SectorWhoseBestIsNullOrActiveLeavesTheCurrentSector)
{
    CScriptedTrack& a = Track("a", {0, 0, -10}, {0, 0, 0});
    CKCameraSector& empty = Sector({});
    CKCameraSector& same = Sector({&a});
    m_Service.m_pPendingCamera = &a;
    m_Service.UpdateFrame(0.02f);
    m_Service.SetTarget(&m_Leaf, 0.0f, false);
    // The empty sector yields no camera and the other yields the one already running. In both
    // cases there is nothing to switch to, so the sector must not become the current one either.
    for (CKCameraSector* pSector : {&empty, &same})
    {
        // InstallSectors overwrites the pointer, so the array of the round before is deleted
        // first.
        m_Service.m_u32NbModes = 0;
        delete[] m_Service.m_pModes;
        InstallSectors({pSector});
        m_Service.UpdateFrame(0.02f);
        EXPECT_EQ(m_Service.m_pCurrentSector, nullptr);
        EXPECT_EQ(m_Service.m_pActiveCamera, &a);
        EXPECT_EQ(m_Service.m_pPendingCamera, nullptr);
    }
}

TEST_F(CameraFixture, DisabledSectorsSayItEachFrameAndPendingCamerasStillSwitch)
{
    CScriptedTrack& a = Track("a", {0, 0, -10}, {0, 0, 0});
    CScriptedTrack& b = Track("b", {10, 0, 0}, {0, 0, 0});
    InstallSectors({&Sector({&b})});
    m_Service.SetTarget(&m_Leaf, 0.0f, false);
    // This bit stops only the search through the sectors; the switch to a pending camera is a
    // separate step of the frame and must go on working.
    m_Service.m_u32Flags |= CKSrvCamera::eFlagSectorsOff;
    m_Service.m_pPendingCamera = &a;
    m_Service.UpdateFrame(0.02f);
    m_Service.UpdateFrame(0.02f);
    EXPECT_EQ(m_Output.m_Texts,
              (std::vector<std::string>{"Test Secteurs Cameras Inactif", "Test Secteurs Cameras Inactif"}));
    EXPECT_EQ(m_Service.m_pActiveCamera, &a);
    EXPECT_EQ(m_Service.m_pCurrentSector, nullptr);
    // The cast makes the complement an unsigned one, so the other flag bits are kept when it is
    // combined with the flags.
    m_Service.m_u32Flags &= ~uint32_t(CKSrvCamera::eFlagSectorsOff);
    m_Service.UpdateFrame(0.02f);
    EXPECT_EQ(m_Output.m_Texts.back(), "Test Secteurs Cameras Actif en mode 0");
    // The target lay in the sector all along, so the first frame with the search back on switches
    // to its track.
    EXPECT_EQ(m_Service.m_pActiveCamera, &b);
}

TEST_F(CameraFixture, PlayerCameraControlStaysLockedWhileTheFinalGroundIsLost)
{
    m_Service.SetPlayerCanMoveCamera(false);
    EXPECT_TRUE(m_Service.m_u32Flags & CKSrvCamera::eFlagPlayerCannotMove);
    m_Service.m_u32Flags |= CKSrvCamera::eFlagNoFinalGround;
    // While this bit is set, asking for control back has no effect. The lock opens only when the
    // bit has gone and control is asked for again.
    m_Service.SetPlayerCanMoveCamera(true);
    EXPECT_TRUE(m_Service.m_u32Flags & CKSrvCamera::eFlagPlayerCannotMove);
    m_Service.UpdateFrame(0.02f);
    EXPECT_TRUE(m_Service.m_u32Flags & CKSrvCamera::eFlagPlayerCannotMove) << "a frame's start keeps it too";
    m_Service.m_u32Flags &= ~uint32_t(CKSrvCamera::eFlagNoFinalGround);
    m_Service.SetPlayerCanMoveCamera(true);
    EXPECT_FALSE(m_Service.m_u32Flags & CKSrvCamera::eFlagPlayerCannotMove);
}

TEST_F(CameraFixture, SetTargetWithoutRestartBlendsOnlyTheOrientation)
{
    CScriptedTrack& a = Track("a", {0, 0, -10}, {0, 0, 0});
    m_Service.m_pPendingCamera = &a;
    m_Service.UpdateFrame(0.02f);
    // From (0, 0, -10) the view now points along +x, an angle of 90 degrees. Half of the 1.0
    // second therefore gives 45 degrees, or 0.785398, and the full time a forward x of 1.
    a.m_vTarget = CVector3(10, 0, -10);  // a quarter turn to the right
    m_Service.SetTarget(&m_Leaf, 1.0f, false);
    EXPECT_TRUE(m_Service.m_u32Flags & CKSrvCamera::eFlagTargetTransition);
    m_Service.UpdateFrame(0.5f);
    // The position has to be the track's own from the first frame on, since only the orientation
    // is blended after a change of target without a restart.
    EXPECT_EQ(m_Service.m_vCurrentPosition, CVector3(0, 0, -10));
    EXPECT_NEAR(std::atan2(m_Service.m_vCurrentAt.x, m_Service.m_vCurrentAt.z), 0.785398f, 1e-3f);
    m_Service.UpdateFrame(0.5f);
    EXPECT_FALSE(m_Service.m_u32Flags & CKSrvCamera::eFlagTargetTransition);
    EXPECT_NEAR(m_Service.m_vCurrentAt.x, 1.0f, 1e-4f);
}

TEST(CameraSwitchTest, RepairOfALostTargetRetargetsTheRealServiceWithAnOrientationBlend)
{
    kgl::CGraphicWorld graphics;
    CTestLeaf leader;
    class CLeaderManager : public CDefaultGameManager
    {
    public:
        CSGLeaf* GetLeaderLeaf() override { return m_pLeader; }
        CSGLeaf* m_pLeader = nullptr;
    } manager;
    manager.m_pLeader = &leader;
    CKSrvCameraService service;
    service.PostLoad(eSerializationLevel);
    // False means that the target was not the leader's leaf. The call has already repaired it by
    // then, which is why a second call returns true.
    EXPECT_FALSE(manager.CheckAndRepairServiceCameraTargetedLeaf());
    EXPECT_EQ(service.GetTarget(), &leader);
    EXPECT_TRUE(service.m_u32Flags & CKSrvCamera::eFlagTargetTransition);
    EXPECT_EQ(service.m_fTransitionDuration, 1.0f);
    // No frame has run since the repair, so the blend of one second has not moved yet.
    EXPECT_EQ(service.m_fTransitionElapsed, 0.0f);
    EXPECT_TRUE(manager.CheckAndRepairServiceCameraTargetedLeaf()) << "already the target";
}

// ---- Collision reports ----------------------------------------------------------------

namespace
{
// One collision report with settable volumes, kinds, depth and normal. Several can be chained
// through m_pNext, as the service reads them from one message.
class CFakeReport final : public ICollision
{
public:
    IKBoundingVolume* GetBoundingVolume1() const override { return m_pFirst; }
    IKBoundingVolume* GetBoundingVolume2() const override { return m_pSecond; }
    bool HasContactSet() const override { return true; }
    bool AreResponseParamsActive(uint32_t a_u32Mask) const override
    {
        // True only if all the low four bits asked for are set: with kinds 6, a question for 2 or
        // for 4 holds, while with kinds 4 a question for 2 does not.
        return (m_u32Kinds & a_u32Mask & 15u) == (a_u32Mask & 15u);
    }
    bool IsResponseParamsMaskEqualTo(uint32_t a_u32Mask) const override { return (m_u32Kinds & 15u) == a_u32Mask; }
    float GetUDeltaTime() const override { return 0.0f; }
    float GetdInterpenetration() const override { return m_fDepth; }
    CVector3 const* GetNormale12() const override { return &m_vNormal; }
    CVector3 const* GetWorldContactPoint() const override { return &m_vNormal; }
    int GetCollisionType() const override { return m_iType; }

    IKBoundingVolume* m_pFirst = nullptr;
    IKBoundingVolume* m_pSecond = nullptr;
    // Bits 2 and 4 together: 4 says that there is a normal and 2 is needed for the report to count
    // at all, as the rows of the push test show.
    uint32_t m_u32Kinds = 6;
    float m_fDepth = 0.5f;
    CVector3 m_vNormal{1.0f, 0.0f, 0.0f};
    int m_iType = 0;
};
}  // namespace

TEST_F(CameraFixture, CollisionReportsPushTheRawPositionVolumeOut)
{
    CKBoundingSphere raw;
    CKBoundingSphere wall;
    CKBoundingSphere glass;
    // The mark is added to the type byte and not written over it, so the volume keeps its type.
    // The glass volume stays without it and must never push.
    wall.m_ui8BVType |= CKSrvCamera::c_u8CameraBlockingMark;
    m_Service.m_pRawPositionVolume = &raw;
    struct SRow
    {
        char const* m_szCase;
        IKBoundingVolume* m_pFirst;
        IKBoundingVolume* m_pSecond;
        uint32_t m_u32Kinds;
        int m_iType;
        CVector3 m_vPush;
    };
    // The push is the depth along the normal, against it when the raw volume comes first: 0.5 *
    // (1, 0, 0) turns into (-0.5, 0, 0). Without normal data the z axis takes its place. The other
    // rows have to give a zero push.
    std::vector<SRow> const rows = {
        {"raw first: -n d", &raw, &wall, 6, 0, {-0.5f, 0, 0}},
        {"raw second: +n d", &wall, &raw, 6, 0, {0.5f, 0, 0}},
        {"no normal data: along z", &raw, &wall, 2, 0, {0, 0, -0.5f}},
        {"no kind-2 data", &raw, &wall, 4, 0, {}},
        {"not camera-blocking", &raw, &glass, 6, 0, {}},
        {"neither is the raw volume", &wall, &glass, 6, 0, {}},
        {"a projectile report", &raw, &wall, 6, 1, {}},
        {"a null volume", &raw, nullptr, 6, 0, {}},
        {"another null volume", nullptr, &raw, 6, 0, {}},
    };
    for (SRow const& row : rows)
    {
        CFakeReport report;
        report.m_pFirst = row.m_pFirst;
        report.m_pSecond = row.m_pSecond;
        report.m_u32Kinds = row.m_u32Kinds;
        report.m_iType = row.m_iType;
        // A value that no row expects. It shows that the message first resets the push, even when
        // its report is ignored, so an old push cannot linger.
        m_Service.m_vPush = CVector3(9, 9, 9);
        EXPECT_EQ(m_Service.MessageProc(CKSrvCollision::c_u16MsgPairs, &report), 0u);
        EXPECT_EQ(m_Service.m_vPush, row.m_vPush) << row.m_szCase;
    }
    // Two reports add up; the marks move to last frame's at the frame's end.
    CFakeReport first;
    first.m_pFirst = &raw;
    first.m_pSecond = &wall;
    CFakeReport second;
    second.m_pFirst = &raw;
    second.m_pSecond = &wall;
    second.m_vNormal = CVector3(0, 1, 0);
    second.m_fDepth = 0.25f;
    // Both reports travel in one message, since the service follows m_pNext. The pushes add up to
    // (-0.5, 0, 0) + (0, -0.25, 0).
    first.m_pNext = &second;
    m_Service.m_pPendingCamera = &Track("a", {0, 0, -10}, {0, 0, 0});
    m_Service.UpdateFrame(0.02f);
    m_Service.MessageProc(CKSrvCollision::c_u16MsgPairs, &first);
    EXPECT_EQ(m_Service.m_vPush, CVector3(-0.5f, -0.25f, 0));
    EXPECT_TRUE(m_Service.m_u32Flags & CKSrvCamera::eFlagPushes);
    m_Service.UpdateFrame(0.02f);
    // The frame's end turns the bit for pushes into the bit for last frame's pushes, so a push
    // without a new report is remembered for one frame and no longer counts as current.
    EXPECT_EQ(m_Service.m_u32Flags & (CKSrvCamera::eFlagPushes | CKSrvCamera::eFlagPushesLast),
              uint32_t(CKSrvCamera::eFlagPushesLast));
    // A message the service does not handle returns 1, while a handled one returns 0.
    EXPECT_EQ(m_Service.MessageProc(0x301, &first), 1u);
}

// ---- Scene output ------------------------------------------------------------------------

TEST_F(CameraFixture, FrameWritesTheSceneInOrderAndRotatesOnlyForRoll)
{
    CScriptedTrack& a = Track("a", {0, 0, -10}, {0, 0, 0});
    CKBoundingSphere cameraVolume;
    CKBoundingSphere rawVolume;
    // With this radius the camera volume is expected at z -9, one unit ahead of the camera along
    // its view, while the raw position volume sits on the camera at z -10.
    cameraVolume.m_fRadius = 2.0f;
    m_Service.m_pCameraVolume = &cameraVolume;
    m_Service.m_pRawPositionVolume = &rawVolume;
    m_Service.m_pPendingCamera = &a;
    m_Service.UpdateFrame(0.02f);
    EXPECT_EQ(m_Output.m_Log, (std::vector<std::string>{
                                  "position 0.000 0.000 -10.000", "lookat 0.000 0.000 0.000", "focal 60.000",
                                  "far 200.000", "volume 0.000 0.000 -9.000", "volume 0.000 0.000 -10.000"}));
    EXPECT_EQ(m_Output.m_vLastUp, CVector3(0, 1, 0));
    m_Output.m_Log.clear();
    a.m_fRoll = 0.5f;
    m_Service.UpdateFrame(0.02f);
    // Six entries as before plus the rotation. It stands at index 4, after the far plane and
    // before the two volumes; 0.5 * 180 / pi = 28.648 degrees.
    ASSERT_EQ(m_Output.m_Log.size(), 7u);
    EXPECT_EQ(m_Output.m_Log[4], "rotate 0.000 0.000 1.000 by 28.648");
}

TEST_F(CameraFixture, UpdateInitializeStartsTheSectorsTrackWithoutRoll)
{
    CScriptedTrack& a = Track("a", {0, 0, -10}, {0, 0, 0});
    // The roll is set so that the log can show it being left out: no rotate line is expected from
    // UpdateInitialize, whereas UpdateFrame would write one.
    a.m_fRoll = 0.5f;
    InstallSectors({&Sector({&a})});
    CKBoundingSphere rawVolume;
    m_Service.m_pRawPositionVolume = &rawVolume;
    m_Service.m_pDefaultTarget = &m_Leaf;
    m_Service.UpdateInitialize();
    EXPECT_EQ(m_Service.GetTarget(), &m_Leaf) << "the default target without a spawn point";
    EXPECT_EQ(m_Service.m_pActiveCamera, &a);
    EXPECT_EQ(m_Output.m_Log, (std::vector<std::string>{"position 0.000 0.000 -10.000", "lookat 0.000 0.000 0.000",
                                                        "focal 60.000", "far 200.000",
                                                        "volume 0.000 0.000 -10.000"}));
}

TEST_F(CameraFixture, UpdateInitializeTakesTheSpawnPointsTargetAndCameraPosition)
{
    class CSpawn : public CKGameSpawnPoint
    {
    public:
        void GetCameraPosition(CVector3& a_rOut) override { a_rOut = CVector3(1, 2, 3); }
        bool HasCameraPosition() override { return m_bHasPosition; }
        IKSerializable* GetCameraTarget() override { return m_pTarget; }
        IKSerializable* m_pTarget = nullptr;
        bool m_bHasPosition = true;
    } spawn;
    TKTestClass<12, 237, IKGameStructure> structure;
    CDefaultGameManager manager;
    structure.m_pCurrentSpawnPoint = &spawn;
    manager.m_pGameStructure = &structure;
    // The service finds the spawn point through the yellow pages: game manager, then game
    // structure, then its current spawn point. All three links have to be in place before
    // UpdateInitialize.
    g_pYellowPages->SetKGameManager(&manager);
    CScriptedTrack& a = Track("a", {0, 0, -10}, {0, 0, 0});
    InstallSectors({&Sector({&a})});
    CTestLeaf other;
    // A different leaf from the spawn point's, so the check on the target shows which of the two
    // had priority.
    m_Service.m_pDefaultTarget = &other;
    spawn.m_pTarget = &m_Leaf;
    m_Service.UpdateInitialize();
    EXPECT_EQ(m_Service.GetTarget(), &m_Leaf);
    EXPECT_EQ(m_Service.m_vStartPosition, CVector3(1, 2, 3));
    EXPECT_TRUE(a.m_bStartedWithPosition);
    EXPECT_FALSE(m_Service.m_u32Flags & CKSrvCamera::eFlagStartPosition) << "handed to Start";
    // No camera position, no target: the default target, started without a position.
    spawn.m_pTarget = nullptr;
    spawn.m_bHasPosition = false;
    // The same service is initialised a second time with the track already active. The track still
    // has to be started again, and without the position of the first run.
    m_Service.UpdateInitialize();
    EXPECT_EQ(m_Service.GetTarget(), &other);
    EXPECT_FALSE(a.m_bStartedWithPosition);
    // The manager, structure and spawn point are locals that end before the fixture does, so the
    // links between them and the entry in the yellow pages are taken down here.
    manager.m_pGameStructure = nullptr;
    structure.m_pCurrentSpawnPoint = nullptr;
    g_pYellowPages->SetKGameManager(nullptr);
}

// ---- Sectors --------------------------------------------------------------------------------

TEST_F(CameraFixture, SectorChoiceByDistanceAndAngleRules)
{
    // Final camera at the origin looking along +z; the target at (0, 0, 10).
    CScriptedTrack& t0 = Track("t0", {0, 0, 2}, {0, 0, 3});     // ahead: score 1; d2 64 / 4
    CScriptedTrack& t1 = Track("t1", {10, 0, 10}, {11, 0, 10});  // sideways: score 0; d2 100 / 200
    CScriptedTrack& t2 = Track("t2", {0, 0, 12}, {0, 0, 11});    // back: score -1; d2 4 / 144
    m_Service.m_vTargetedPosition = CVector3(0, 0, 10);
    struct SRow
    {
        uint8_t m_u8Distance, m_u8Angle;
        int m_iExpected;  // -1 none
    };
    // With angle rule 0, rule 1 takes the track nearest the target (4, t2), rule 2 the farthest
    // (100, t1), rule 3 the nearest to the final camera (4, t0) and rule 4 the farthest from it
    // (200, t1). Distance rules 5 and 255 choose none, whatever the angle rule. Angle rule 2 moves
    // the choice of distance rules 1 and 2 to t0, whose score is 1.
    std::vector<SRow> const rows = {
        {0, 0, 2},   {1, 0, 2},  {2, 0, 1},  {3, 0, 0},  {4, 0, 1},  {5, 0, -1}, {255, 0, -1}, {0, 1, 0},
        {0, 2, 0},   {0, 10, 0}, {0, 11, 0}, {1, 2, 0},  {2, 1, 1},  {2, 2, 0},  {4, 1, 1},    {3, 3, 0},
        {1, 11, 0},  {5, 1, -1},
    };
    CScriptedTrack* apTracks[3] = {&t0, &t1, &t2};
    for (SRow const& row : rows)
    {
        CKCameraSector& sector = Sector({&t0, &t1, &t2}, row.m_u8Distance, row.m_u8Angle);
        IKCamera* pBest = sector.ComputeBestCamera(CVector3(), nullptr);
        EXPECT_EQ(pBest, row.m_iExpected < 0 ? nullptr : apTracks[row.m_iExpected])
            << "distance " << int(row.m_u8Distance) << " angle " << int(row.m_u8Angle);
    }
    // Rule 1 ties keep the earlier track; 3-D distances count y.
    CScriptedTrack& twin = Track("twin", {0, 0, 8}, {0, 0, 9});
    // Seen flat, this track is at a squared distance of 1 from the target and beats the 4 of t2.
    // With y counted it is 1 + 2500 = 2501 and loses. The track "twin" has exactly the 4 of t2,
    // which makes the tie.
    CScriptedTrack& high = Track("high", {0, 50, 9}, {0, 50, 10});
    EXPECT_EQ(Sector({&t2, &twin}, 1, 0).ComputeBestCamera(CVector3(), nullptr), &t2);
    EXPECT_EQ(Sector({&high, &t2}, 1, 0).ComputeBestCamera(CVector3(), nullptr), &high);
    CKCameraSector& threeD = Sector({&high, &t2}, 1, 0);
    threeD.m_u8Flags |= CKCameraSector::eFlagThreeDimensional;
    EXPECT_EQ(threeD.ComputeBestCamera(CVector3(), nullptr), &t2);
    EXPECT_EQ(Sector({}).ComputeBestCamera(CVector3(), nullptr), nullptr);
}

TEST_F(CameraFixture, EveryCandidateButTheActiveTrackIsStarted)
{
    CScriptedTrack& a = Track("a", {0, 0, -10}, {0, 0, 0});
    CScriptedTrack& b = Track("b", {0, 0, 10}, {0, 0, 0});
    CScriptedTrack& c = Track("c", {0, 0, 20}, {0, 0, 0});
    // Set directly, without a frame, so that no start is counted for this track before the sector
    // looks at its candidates.
    m_Service.m_pActiveCamera = &b;
    m_Service.m_u32Flags |= CKSrvCamera::eFlagStartPosition;
    Sector({&a, &b, &c}, 1, 0).ComputeBestCamera(CVector3(), nullptr);
    EXPECT_EQ(a.m_iStarts, 1);
    EXPECT_EQ(b.m_iStarts, 0);
    // The third track is started although the first is nearer: starting is part of weighing a
    // candidate, not a sign that it was chosen.
    EXPECT_EQ(c.m_iStarts, 1);
    EXPECT_TRUE(c.m_bStartedWithPosition);
}

TEST_F(CameraFixture, ServiceTakesTheFirstActiveSectorHoldingTheTarget)
{
    CScriptedTrack& a = Track("a", {0, 0, -10}, {0, 0, 0});
    CScriptedTrack& b = Track("b", {0, 0, 10}, {0, 0, 0});
    CKCameraSector& first = Sector({&a});
    CKCameraSector& second = Sector({&b});
    // Both sectors have the same box and hold the target, so only their order and their active
    // bits decide between them.
    InstallSectors({&first, &second});
    m_Service.SetTarget(&m_Leaf, 0.0f, false);
    CKCameraSector* pFound = nullptr;
    m_Service.FindCurrentCameraSector(pFound);
    EXPECT_EQ(pFound, &first);
    EXPECT_EQ(first.MessageProc(CKCameraSector::c_u16MsgDeactivate, nullptr), 0u);
    m_Service.FindCurrentCameraSector(pFound);
    EXPECT_EQ(pFound, &second);
    EXPECT_EQ(m_Service.ComputeNextCameraFromSectorCamera(false), &b);
    // The argument false does not switch the sector off: the state comes from the flag for being
    // active at start, which this sector has, so it undoes the deactivation above.
    first.SetDefaultState(false);
    EXPECT_TRUE(first.IsActive()) << "active at start";
    struct SState
    {
        uint32_t m_u32Value;
        bool m_bActiveAfter;
    };
    // The values 1 and 2 switch the sector off, while 0 and the unlisted 7 switch it on. Both
    // kinds are tried so that each change is seen from a known state.
    for (SState state : {SState{1, false}, SState{2, false}, SState{0, true}, SState{7, true}})
    {
        SApplyGameState const game{0, state.m_u32Value};
        EXPECT_EQ(first.SetGameState(&game), 1);
        EXPECT_EQ(first.IsActive(), state.m_bActiveAfter) << state.m_u32Value;
    }
    EXPECT_EQ(first.MessageProc(0x702, nullptr), 1u);
}

TEST(CameraSectorTest, InsideTestsByShape)
{
    CKCameraSector sector;
    float const afBox[6] = {4, 4, 4, -4, -4, -4};
    std::memcpy(sector.m_afBox, afBox, sizeof afBox);
    struct SRow
    {
        unsigned m_uShape;
        CVector3 m_vPoint;
        bool m_bInside;
    };
    // Borders count as inside. Shape 1 tests height and horizontal distance: (3, 4, 0) is 3 from
    // the axis, but (3, 0, 3) is 4.24 and outside. Shape 2 tests the full distance: (2, 2, 2) has
    // 12 against 16, (2.5, 2.5, 2.5) has 18.75. Shape 3 holds nothing, not even the centre.
    std::vector<SRow> const rows = {
        {0, {4, 4, 4}, true},    {0, {-4, 0, 4}, true},  {0, {4.01f, 0, 0}, false}, {1, {3, 4, 0}, true},
        {1, {3, 0, 3}, false},   {1, {0, -4, 4}, true},  {2, {0, 4, 0}, true},      {2, {2.5f, 2.5f, 2.5f}, false},
        {2, {2, 2, 2}, true},    {3, {0, 0, 0}, false},  {1, {0, 5, 0}, false},
    };
    for (SRow const& row : rows)
    {
        // Overwrites the whole flags byte, so the active bits are clear: the inside test looks at
        // shape and box alone, and whether the sector is active has to be asked separately.
        sector.m_u8Flags = uint8_t(row.m_uShape << CKCameraSector::c_uShapeShift);
        EXPECT_EQ(sector.IsTargetInsideSector(row.m_vPoint), row.m_bInside)
            << "shape " << row.m_uShape << " at " << row.m_vPoint.x << " " << row.m_vPoint.y << " "
            << row.m_vPoint.z;
    }
}

// ---- Quake -------------------------------------------------------------------------------------

TEST(CameraQuakeTest, CurvesTakeTheFirstKeyAtOrAfterTheTime)
{
    CKCameraQuakeDatas datas;
    // Each key is a time and a value, in rising order of time.
    CKCameraQuakeDatas::SKey aAmplitude[3] = {{0.5f, 2.0f}, {1.0f, 4.0f}, {2.0f, 4.0f}};
    CKCameraQuakeDatas::SKey aFrequency[2] = {{0.0f, 10.0f}, {1.0f, 20.0f}};
    datas.m_pAmplitudeKeys = new CKCameraQuakeDatas::SKey[3];
    std::memcpy(datas.m_pAmplitudeKeys, aAmplitude, sizeof aAmplitude);
    datas.m_u32NbAmplitudeKeys = 3;
    datas.m_pFrequencyKeys = new CKCameraQuakeDatas::SKey[2];
    std::memcpy(datas.m_pFrequencyKeys, aFrequency, sizeof aFrequency);
    datas.m_u32NbFrequencyKeys = 2;
    datas.m_fAmplitudeScale = 0.5f;
    struct SRow
    {
        float m_fTime, m_fAmplitude, m_fFrequency;
    };
    // At 0.75 the amplitude is half way from 2 to 4, so 3 * 0.5 = 1.5. Before the first key its
    // value holds, and after the last the curve is 0. The scale does not touch the frequency,
    // which is 10 + 0.75 * 10 = 17.5 at that time.
    std::vector<SRow> const rows = {
        {0.0f, 1.0f, 10.0f}, {0.5f, 1.0f, 15.0f}, {0.75f, 1.5f, 17.5f},
        {1.5f, 2.0f, 0.0f},  {2.0f, 2.0f, 0.0f},  {2.01f, 0.0f, 0.0f},
    };
    for (SRow const& row : rows)
    {
        EXPECT_FLOAT_EQ(datas.ComputeAmplitudeAtTime(row.m_fTime), row.m_fAmplitude) << row.m_fTime;
        EXPECT_FLOAT_EQ(datas.ComputeFrequencyAtTime(row.m_fTime), row.m_fFrequency) << row.m_fTime;
    }
    // The duration is the time of the last amplitude key; the frequency curve ends at 1.0 already
    // and does not count.
    EXPECT_EQ(datas.GetDuration(), 2.0f);
}

TEST(CameraQuakeTest, FrameFactorFollowsTheFrameTime)
{
    EXPECT_FLOAT_EQ(CKSrvCamera::QuakeFrameFactor(0.01f), 2.0f);
    EXPECT_FLOAT_EQ(CKSrvCamera::QuakeFrameFactor(0.05f), 0.7f);
    // A frame of no time has to give a factor of 1, a finite number that leaves the quake's values
    // usable.
    EXPECT_FLOAT_EQ(CKSrvCamera::QuakeFrameFactor(0.0f), 1.0f);
}

TEST(CameraQuakeTest, DataWithoutAmplitudeKeysLoadsAndOnlyDecays)
{
    CKTestWorld world;
    SRecordWriter w;
    // A count of 0 for the amplitude keys is valid and is followed directly by the frequency
    // count, one key at 0.5 with value 3.0, and the scale.
    w.Put(uint32_t(0));
    w.Put(uint32_t(1));
    w.Put(0.5f);
    w.Put(3.0f);
    w.Put(2.0f);
    CKCameraQuakeDatas datas;
    CKTestMemFile file(w.m_Bytes);
    ASSERT_EQ(datas.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(datas.GetDuration(), 0.0f);
    EXPECT_EQ(datas.ComputeAmplitudeAtTime(0.0f), 0.0f);
    EXPECT_EQ(datas.ComputeFrequencyAtTime(0.25f), 3.0f);

    kgl::CGraphicWorld graphics;
    CRecordingOutput output;
    CKSrvCameraService service;
    service.SetSceneOutput(&output);
    service.PostLoad(eSerializationLevel);
    CScriptedTrack track;
    track.m_vPosition = CVector3(0, 0, -10);
    service.m_pPendingCamera = &track;
    // No service is passed to the message: the quake data has to find the one that registered
    // itself when it was constructed.
    EXPECT_EQ(datas.MessageProc(CKCameraQuakeDatas::c_u16MsgQuake, nullptr), 0u);
    EXPECT_TRUE(service.m_u32Flags & CKSrvCamera::eFlagQuake);
    service.UpdateFrame(0.02f);
    // The amplitude is 0 from the start and so are the offsets. There is nothing to settle, and
    // one frame is enough to end the quake.
    EXPECT_FALSE(service.m_u32Flags & CKSrvCamera::eFlagQuake);
    EXPECT_EQ(service.m_vCurrentPosition, CVector3(0, 0, -10));

    // Counts past the bytes, and every cut record, fail.
    for (uint32_t u32Count : {0xFFFFFFFFu, 2u})
    {
        SRecordWriter bad;
        // Only eight bytes follow, room for a single key, so a count of 2 is already too large.
        // The check has to hold for a slight excess as well as for a huge one.
        bad.Put(u32Count);
        bad.Put(1.0f);
        bad.Put(1.0f);
        CKTestMemFile badFile(bad.m_Bytes);
        EXPECT_EQ(datas.Load(&badFile, eSerializationLevel), 0);
    }
    EXPECT_EQ(datas.m_u32NbFrequencyKeys, 1u) << "kept";
    for (size_t uLength = 0; uLength < w.m_Bytes.size(); ++uLength)
    {
        CKTestMemFile cut(std::vector<unsigned char>(w.m_Bytes.begin(), w.m_Bytes.begin() + long(uLength)));
        ASSERT_EQ(datas.Load(&cut, eSerializationLevel), 0) << uLength;
    }
}

// A key or scale that is not finite fails the record: an endless last time
// would never end the quake, a NaN would reach the scene camera.
TEST(CameraQuakeTest, ValuesThatAreNotFiniteFailTheLoadAndKeepTheData)
{
    SRecordWriter w;
    w.Put(uint32_t(2));
    w.Put(0.5f);
    w.Put(1.0f);
    w.Put(1.0f);
    w.Put(2.0f);
    w.Put(uint32_t(1));
    w.Put(0.5f);
    w.Put(3.0f);
    w.Put(2.0f);
    CKCameraQuakeDatas datas;
    CKTestMemFile good(w.m_Bytes);
    ASSERT_EQ(datas.Load(&good, eSerializationLevel), 1);
    float const fInf = std::numeric_limits<float>::infinity();
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    struct SCase
    {
        char const* m_pName;
        size_t m_uAt;
        float m_fValue;
    };
    // The offsets follow from the record: amplitude count at 0, its keys at 4 and 12, frequency
    // count at 20, its key at 24, scale at 32. A key's value lies four bytes after its time. Each
    // case spoils one float and leaves the length and counts right.
    for (SCase const& c : {SCase{"last amplitude time +inf", 12, fInf}, SCase{"amplitude value NaN", 8, fNaN},
                           SCase{"amplitude value -inf", 16, -fInf}, SCase{"frequency time NaN", 24, fNaN},
                           SCase{"frequency value +inf", 28, fInf}, SCase{"scale NaN", 32, fNaN},
                           SCase{"scale +inf", 32, fInf}})
    {
        std::vector<unsigned char> bytes = w.m_Bytes;
        std::memcpy(bytes.data() + c.m_uAt, &c.m_fValue, 4);
        CKTestMemFile file(bytes);
        EXPECT_EQ(datas.Load(&file, eSerializationLevel), 0) << c.m_pName;
        // The values of the good record: last time 1.0, amplitude 1.0 * 2.0 = 2.0 at 0.5,
        // frequency 3.0. They must survive each failed load, since the next case relies on them
        // too.
        EXPECT_EQ(datas.GetDuration(), 1.0f) << c.m_pName << ": kept";
        EXPECT_EQ(datas.ComputeAmplitudeAtTime(0.5f), 2.0f) << c.m_pName << ": kept";
        EXPECT_EQ(datas.ComputeFrequencyAtTime(0.25f), 3.0f) << c.m_pName << ": kept";
    }
}

TEST_F(CameraFixture, QuakeShakesWithinItsAmplitudeThenSettlesAndEndsAFrameLater)
{
    CScriptedTrack& a = Track("a", {0, 0, -10}, {0, 0, 0});
    m_Service.m_pPendingCamera = &a;
    m_Service.UpdateFrame(0.02f);
    // Stopping without a quake must not set the quake bit, or the service would start to settle
    // something that never ran.
    m_Service.StopQuake();
    EXPECT_FALSE(m_Service.m_u32Flags & CKSrvCamera::eFlagQuake) << "no quake: nothing";
    CKCameraQuakeDatas datas;
    datas.m_pAmplitudeKeys = new CKCameraQuakeDatas::SKey[1]{{1.0f, 0.1f}};
    datas.m_u32NbAmplitudeKeys = 1;
    datas.m_pFrequencyKeys = new CKCameraQuakeDatas::SKey[1]{{1.0f, 5.0f}};
    datas.m_u32NbFrequencyKeys = 1;
    datas.m_fAmplitudeScale = 1.0f;
    m_Service.Quake(&datas);
    float fLargest = 0.0f;
    bool bMoved = false;
    // At 0.02 a frame the second is over after about 50 frames; the limit of 60 only stops the
    // loop if the time does not advance.
    for (int i = 0; i < 60 && m_Service.m_fQuakeElapsed < 1.0f; ++i)
    {
        m_Service.UpdateFrame(0.02f);
        // The offset may go up to twice the amplitude of 0.1. The check after the loop demands
        // more than 0.1, so the shake really has to pass the plain amplitude.
        EXPECT_LE(std::fabs(m_Service.m_fQuakeOffsetX), 0.2f + 1e-6f);
        EXPECT_LE(std::fabs(m_Service.m_fQuakeOffsetY), 0.2f + 1e-6f);
        fLargest = std::fmax(fLargest, std::fabs(m_Service.m_fQuakeOffsetX));
        bMoved = bMoved || !(m_Service.m_vCurrentPosition == CVector3(0, 0, -10));
    }
    EXPECT_TRUE(bMoved);
    EXPECT_GT(fLargest, 0.1f);
    // Exactly 1.0, although many additions of 0.02 need not sum to it: the elapsed time is held at
    // the duration.
    EXPECT_EQ(m_Service.m_fQuakeElapsed, 1.0f);
    int iFrames = 0;
    while ((m_Service.m_fQuakeOffsetX != 0.0f || m_Service.m_fQuakeOffsetY != 0.0f) && iFrames < 1000)
    {
        EXPECT_GE(m_Service.m_fQuakeSpeed, 0.0f);
        m_Service.UpdateFrame(0.02f);
        // While settling, the speed is at least 0.25 after each frame, so the offsets arrive at
        // exactly 0 and do not creep towards it without end. The loop above depends on that.
        EXPECT_GE(m_Service.m_fQuakeSpeed, 0.25f);
        ++iFrames;
    }
    EXPECT_TRUE(m_Service.m_u32Flags & CKSrvCamera::eFlagQuake) << "still running the frame the offsets reach 0";
    // The bit falls in the frame that finds both offsets already at 0, so the last settled
    // position is still written out under a running quake.
    m_Service.UpdateFrame(0.02f);
    EXPECT_FALSE(m_Service.m_u32Flags & CKSrvCamera::eFlagQuake);
    EXPECT_EQ(datas.MessageProc(0x603, nullptr), 1u);
}

// Quake data lives in the object that starts the quake: one that ends while
// its quake runs leaves the service a quake that only settles.
TEST_F(CameraFixture, QuakeDataThatEndsWhileItsQuakeRunsLeavesOnlyTheSettling)
{
    CScriptedTrack& a = Track("a", {0, 0, -10}, {0, 0, 0});
    m_Service.m_pPendingCamera = &a;
    m_Service.UpdateFrame(0.02f);
    auto pDatas = std::make_unique<CKCameraQuakeDatas>();
    pDatas->m_pAmplitudeKeys = new CKCameraQuakeDatas::SKey[1]{{1.0f, 0.1f}};
    pDatas->m_u32NbAmplitudeKeys = 1;
    pDatas->m_pFrequencyKeys = new CKCameraQuakeDatas::SKey[1]{{1.0f, 5.0f}};
    pDatas->m_u32NbFrequencyKeys = 1;
    m_Service.Quake(pDatas.get());
    // Five frames are 0.1 of the quake's 1.0 second, so the data is destroyed well before the
    // quake would start to settle by itself.
    for (int i = 0; i < 5; ++i)
    {
        m_Service.UpdateFrame(0.02f);
    }
    ASSERT_FALSE(m_Service.m_vCurrentPosition == CVector3(0, 0, -10)) << "shaking";
    CKCameraQuakeDatas other;
    pDatas.reset();
    // The data's destructor has to clear the service's pointer, because the frames that follow
    // would otherwise read keys from freed memory.
    EXPECT_EQ(m_Service.m_pQuakeDatas, nullptr);
    for (int i = 0; i < 100 && (m_Service.m_u32Flags & CKSrvCamera::eFlagQuake); ++i)
    {
        m_Service.UpdateFrame(0.02f);
    }
    EXPECT_FALSE(m_Service.m_u32Flags & CKSrvCamera::eFlagQuake);
    // The comparison is exact: once the quake is over, no rest of the shake may stay in the
    // camera's position.
    EXPECT_EQ(m_Service.m_vCurrentPosition, CVector3(0, 0, -10));

    // Another data's end leaves a running quake alone.
    m_Service.Quake(&other);
    { CKCameraQuakeDatas const passing; }
    // The quake data that came and went in the line above was not the one in use. A destructor
    // that cleared the pointer without comparing it with its own address would have cut this quake
    // short.
    EXPECT_EQ(m_Service.m_pQuakeDatas, &other);
}

// ---- View planes ----------------------------------------------------------------------------------

TEST_F(CameraFixture, ViewPlanesHoldWhatTheCameraSeesWithNormalsPointingOut)
{
    struct SView
    {
        float m_fFov, m_fRatio;
    };
    for (SView view : {SView{90.0f, 0.75f}, SView{60.0f, 0.5625f}})
    {
        SCOPED_TRACE(view.m_fFov);
        m_Output.m_fRatio = view.m_fRatio;
        CScriptedTrack& a = Track("a", {1, 2, 3}, {1, 2, 13});
        a.m_fFieldOfView = view.m_fFov;
        a.m_fFarClip = 100.0f;
        m_Service.m_pPendingCamera = &a;
        m_Service.UpdateFrame(0.0f);
        // The field of view is the horizontal angle in degrees. At 90 the tangent is 1, so the
        // half width equals the depth; the half height is that times the ratio, 37.5 at a depth of
        // 50 with 0.75.
        float const fTan = std::tan(view.m_fFov * 0.5f * 0.01745329f);
        // A point is inside if it lies on the inner side of all the planes, where normal times
        // point plus w is 0 or less. One positive result is enough to put it outside.
        auto Inside = [this](CVector3 const& a_v) {
            for (auto const& plane : m_Service.m_aViewPlanes)
            {
                if (KCam::Dot(plane.m_vNormal, a_v) + plane.m_fW > 0.0f)
                {
                    return false;
                }
            }
            return true;
        };
        struct SPoint
        {
            float m_fX, m_fY, m_fDepth;  // in units of the half extents at the depth
            bool m_bInside;
        };
        // The factors 0.95 and 1.05 lie just inside and outside the side planes. Depths 99 and 101
        // do the same for the far clip of 100, and 0.05 has to fall in front of the near plane
        // while 10 lies behind it.
        for (SPoint p : {SPoint{0, 0, 50, true}, SPoint{0.95f, 0.95f, 50, true}, SPoint{-0.95f, -0.95f, 10, true},
                         SPoint{1.05f, 0, 50, false}, SPoint{-1.05f, 0, 50, false}, SPoint{0, 1.05f, 50, false},
                         SPoint{0, -1.05f, 50, false}, SPoint{0, 0, 99, true}, SPoint{0, 0, 101, false},
                         SPoint{0, 0, 0.05f, false}, SPoint{0, 0, -1, false}})
        {
            // The camera stands at (1, 2, 3) and looks along +z, so x and y offsets are added
            // straight to its position and the depth to z.
            CVector3 const v{1.0f + p.m_fX * fTan * p.m_fDepth,
                             2.0f + p.m_fY * fTan * view.m_fRatio * p.m_fDepth, 3.0f + p.m_fDepth};
            EXPECT_EQ(Inside(v), p.m_bInside) << p.m_fX << " " << p.m_fY << " " << p.m_fDepth;
        }
        CVector3 const vCentre{1.0f, 2.0f, 53.0f};
        for (auto const& plane : m_Service.m_aViewPlanes)
        {
            // With unit normals the plane equation gives a true distance, so it can also be
            // compared with a radius.
            EXPECT_NEAR(KCam::Length(plane.m_vNormal), 1.0f, 1e-5f);
            EXPECT_LT(KCam::Dot(plane.m_vNormal, vCentre) + plane.m_fW, 0.0f);
        }
    }
}

// ---- Virtual sticks --------------------------------------------------------------------------------

TEST(CameraStickTest, StickReadsThroughTheInstalledSticksAndZeroWithoutThem)
{
    CKTestWorld world;
    class CSticks : public IKVirtualSticks
    {
    public:
        CVector2 GetStickPosition(unsigned a_uStick) const override
        {
            // The two sticks return different values, so a read that ignored the stick number
            // would be noticed.
            return a_uStick == c_uCameraStick ? CVector2{0.5f, -1.0f} : CVector2{-0.25f, 0.75f};
        }
    } sticks;
    // Read before anything is installed: the function has to give zero and not go through a null
    // pointer.
    EXPECT_EQ(KGetVirtualStickPosition(IKVirtualSticks::c_uCameraStick).x, 0.0f);
    EXPECT_EQ(KGetVirtualStickPosition(IKVirtualSticks::c_uCameraStick).y, 0.0f);
    IKVirtualSticks::Install(&sticks);
    EXPECT_EQ(KGetVirtualStickPosition(IKVirtualSticks::c_uCameraStick).x, 0.5f);
    EXPECT_EQ(KGetVirtualStickPosition(IKVirtualSticks::c_uCameraStick).y, -1.0f);
    EXPECT_EQ(KGetVirtualStickPosition(IKVirtualSticks::c_uHeroStick).x, -0.25f);
    // Uninstalled before the local object ends, because the installed pointer is shared by the
    // whole program and would otherwise point at a dead object in later tests.
    IKVirtualSticks::Install(nullptr);
    EXPECT_EQ(KGetVirtualStickPosition(IKVirtualSticks::c_uCameraStick).y, 0.0f);
}
