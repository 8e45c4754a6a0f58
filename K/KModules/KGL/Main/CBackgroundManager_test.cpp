// The background manager: its file form, which backgrounds a frame shows,
// where and how large it puts them, and its fog decisions.
#include "K/KModules/KGL/Main/CBackgroundManager.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "SceneLib/src/LwCamera.h"

namespace
{
// A level of three sectors (0, 1, 2) whose loaded flags the test sets, made
// current; and a background manager with a record per sector given.
struct SBackgroundLevel
{
    explicit SBackgroundLevel(kgl::CGraphicWorld& a_rW) : m_rW(a_rW)
    {
        // The table holds pointers to the fixture's own sector members; only the pointer array is
        // on the heap.
        m_Level.m_vpSectors = static_cast<CKSector**>(std::calloc(3, sizeof(CKSector*)));
        for (uint16_t i = 0; i < 3; ++i)
        {
            m_aSectors[i].m_ui16Number = i;
            m_aSectors[i].m_ui16Flags = 0;
            m_Level.m_vpSectors[i] = &m_aSectors[i];
        }
        m_Level.m_ui32NbSectors = 3;
        // The manager finds its level through the yellow pages, so the fixture has to be published
        // there before PreUpdate can place anything.
        g_pYellowPages->SetCurrentLevel(&m_Level);
    }
    ~SBackgroundLevel()
    {
        // The level is a member of this fixture, so the global pointer must be cleared before the
        // member goes.
        g_pYellowPages->SetCurrentLevel(nullptr);
        m_Manager.Destroy();
    }
    // A copy would share the sector table, whose pointers lead into the first object's members.
    SBackgroundLevel(SBackgroundLevel const&) = delete;
    SBackgroundLevel& operator=(SBackgroundLevel const&) = delete;

    // Sets the exact set of loaded sectors: flags from an earlier call are cleared first, so a
    // sector left out of the list counts as unloaded.
    void Loaded(std::vector<int> const& a_Sectors, int a_iCurrent)
    {
        for (CKSector& s : m_aSectors)
        {
            s.m_ui16Flags = 0;
        }
        for (int i : a_Sectors)
        {
            m_aSectors[i].m_ui16Flags = CKSector::eFlagLoaded;
        }
        m_Level.m_i32CurrentSector = a_iCurrent;
    }
    // Records for sectors 0 .. n - 1, the i-th on leaf i when it has one.
    void Records(std::vector<CBackgroundData> const& a_Records)
    {
        // Frees the records of an earlier call, which lets a test swap tables freely, and puts the
        // current index back to 0.
        m_Manager.Destroy();
        // Allocated as the manager's Load does it, calloc for the table and new for the records,
        // because the manager will free both.
        m_Manager.m_ppRecords = static_cast<CBackgroundData**>(std::calloc(a_Records.size(), sizeof(void*)));
        for (size_t i = 0; i < a_Records.size(); ++i)
        {
            m_Manager.m_ppRecords[i] = new CBackgroundData(a_Records[i]);
        }
        m_Manager.m_u8NbRecords = uint8_t(a_Records.size());
    }

    kgl::CGraphicWorld& m_rW;
    CKLevel m_Level;
    CKSector m_aSectors[3];
    CSGLeaf m_aRoots[3];
    CBackgroundManager m_Manager;
};

// The default arguments equal the record's own defaults, so a call with just a root gives a plain
// record with render type 0.
CBackgroundData BackgroundRecord(CSGLeaf* a_pRoot, float a_fParallax = 1.0f, float a_fReference = 10000.0f)
{
    CBackgroundData data;
    data.m_pRootNode = a_pRoot;
    data.m_fParallax = a_fParallax;
    data.m_fReferenceDistance = a_fReference;
    return data;
}
}  // namespace

// Hiding covers the whole table, while the update shows just the loaded sectors' roots; the two
// together decide what a frame shows.
TEST(CBackgroundManagerTest, AfterHidingOnlyTheLoadedSectorsBackgroundsComeBack)
{
    kgl::CGraphicWorld w;
    SBackgroundLevel l(w);
    // Sector 2's record has no root; a sector beyond the records (none here) is skipped.
    l.Records({BackgroundRecord(&l.m_aRoots[0]), BackgroundRecord(&l.m_aRoots[1]), BackgroundRecord(nullptr)});
    for (CSGLeaf& root : l.m_aRoots)
    {
        // Starting from clear flags, the hidden state checked below can only come from
        // HideAllRootNode.
        root.m_ui32Flags = 0;
    }
    l.m_Manager.HideAllRootNode();
    EXPECT_TRUE(l.m_aRoots[0].IsHidden());
    EXPECT_TRUE(l.m_aRoots[1].IsHidden());

    // Sector 1 is the current one, yet the background of sector 0 must come back as well: being
    // loaded counts, not being current.
    l.Loaded({0, 1}, 1);
    l.m_Manager.PreUpdate(nullptr);
    EXPECT_FALSE(l.m_aRoots[0].IsHidden());
    EXPECT_FALSE(l.m_aRoots[1].IsHidden());

    // Hiding again is needed because the update does not touch unloaded sectors; root 1 would
    // otherwise stay visible from the step before.
    l.m_Manager.HideAllRootNode();
    l.Loaded({0, 2}, 2);
    l.m_Manager.PreUpdate(nullptr);
    EXPECT_FALSE(l.m_aRoots[0].IsHidden());
    EXPECT_TRUE(l.m_aRoots[1].IsHidden()) << "sector 1 is not loaded";

    // Fewer records than sectors: sector 2 has none and is passed over.
    l.Records({BackgroundRecord(&l.m_aRoots[0])});
    // Sector 2 is still flagged as loaded, but with one record GetRootData(2) returns null and the
    // walk goes on to sector 0.
    l.m_Manager.HideAllRootNode();
    l.m_Manager.PreUpdate(nullptr);
    EXPECT_FALSE(l.m_aRoots[0].IsHidden());

    g_bEnableDrawBackground = false;
    l.m_Manager.PreUpdate(nullptr);
    // Restored before the check, so the global switch is back on for the tests that follow
    // whatever the outcome.
    g_bEnableDrawBackground = true;
    EXPECT_TRUE(l.m_aRoots[0].IsHidden()) << "switched off: hidden every frame";
}

// Checks scale and position against a fixed camera and far clip, then checks that values giving no
// finite result leave the matrix alone.
TEST(CBackgroundManagerTest, TheBackgroundIsScaledToTheFarClipAndFollowsTheCameraByItsParallax)
{
    kgl::CGraphicWorld w;
    // Both globals are dereferenced below, so the test stops here if the graphics world did not
    // set them up.
    ASSERT_NE(g_spLwCamera, nullptr);
    ASSERT_NE(g_spCameraMovable, nullptr);
    SBackgroundLevel l(w);
    l.Loaded({0}, 0);
    LwCameraSetFarClipPlane(g_spLwCamera, 500.0f);
    g_spCameraMovable->LocalMatrix().pos = LwV3d{10.0f, 20.0f, -30.0f};
    struct SPlaceRow
    {
        float m_fParallax, m_fReference, m_fScale;
        LwV3d m_vPosition;
    };
    // The expected scale is the far clip of 500 over the reference, so 1000 gives 0.5 and 250
    // gives 2. The position is the camera's times (1 - parallax * scale).
    SPlaceRow const rows[] = {
        {1.0f, 500.0f, 1.0f, {0.0f, 0.0f, 0.0f}},        // fixed at the origin
        {0.0f, 500.0f, 1.0f, {10.0f, 20.0f, -30.0f}},    // moves with the camera
        {0.5f, 1000.0f, 0.5f, {7.5f, 15.0f, -22.5f}},    // c - 0.5 x 0.5 x c
        {1.0f, 250.0f, 2.0f, {-10.0f, -20.0f, 30.0f}},   // c - 2 c
    };
    for (SPlaceRow const& row : rows)
    {
        // The rows share one root, so a scale that multiplied onto the old matrix would show: 0.5
        // from the third row followed by 2 would give 1 instead of 2.
        l.Records({BackgroundRecord(&l.m_aRoots[0], row.m_fParallax, row.m_fReference)});
        l.m_Manager.PreUpdate(nullptr);
        LwMatrix const& m = l.m_aRoots[0].LocalMatrix();
        EXPECT_FLOAT_EQ(m.right.x, row.m_fScale);
        EXPECT_FLOAT_EQ(m.up.y, row.m_fScale);
        EXPECT_FLOAT_EQ(m.at.z, row.m_fScale);
        EXPECT_FLOAT_EQ(m.pos.x, row.m_vPosition.x) << row.m_fParallax;
        EXPECT_FLOAT_EQ(m.pos.y, row.m_vPosition.y);
        EXPECT_FLOAT_EQ(m.pos.z, row.m_vPosition.z);
        EXPECT_EQ(m.flags & lwMATRIXINTERNALIDENTITY, 0u);
        // The query works out the ratio separately from the placing, so this holds the two to the
        // same answer. Records has left the current index at 0, the record under test.
        EXPECT_FLOAT_EQ(l.m_Manager.GetCurrentScale(), row.m_fScale);
    }

    // A reference distance of 0 or no number, or a parallax of no number,
    // gives no placing: the background keeps where it was rather than taking
    // an infinite scale and a position of no number, and it is still shown.
    struct SBadRow
    {
        float m_fReference, m_fParallax;
    };
    // Three rows spoil the scale itself: 500 / 0 is infinite, 500 / -0 is minus infinity and NaN
    // stays NaN. In the last row the scale is a good 0.5 and only the follow factor is NaN, so
    // both checks in the update are exercised.
    for (auto [fReference, fParallax] : {SBadRow{0.0f, 0.5f}, SBadRow{NAN, 0.5f}, SBadRow{-0.0f, 0.5f},
                                         SBadRow{1000.0f, NAN}})
    {
        // A good placing comes first, with scale 0.5 and follow factor 0.25, so that there is a
        // known finite matrix to compare with.
        l.Records({BackgroundRecord(&l.m_aRoots[0], 0.5f, 1000.0f)});
        l.m_Manager.PreUpdate(nullptr);
        LwMatrix const before = l.m_aRoots[0].LocalMatrix();
        // Hidden before the bad update, so that finding the root visible afterwards proves the
        // update reached its flag step.
        l.m_Manager.HideAllRootNode();
        l.m_Manager.m_ppRecords[0]->m_fReferenceDistance = fReference;
        l.m_Manager.m_ppRecords[0]->m_fParallax = fParallax;
        l.m_Manager.PreUpdate(nullptr);
        LwMatrix const& m = l.m_aRoots[0].LocalMatrix();
        for (float f : {m.right.x, m.up.y, m.at.z, m.pos.x, m.pos.y, m.pos.z})
        {
            EXPECT_TRUE(std::isfinite(f)) << fReference;
        }
        // Exact equality is right here: the skipped placing writes nothing, so no rounding can
        // enter.
        EXPECT_EQ(m.pos.y, before.pos.y) << fReference;
        EXPECT_EQ(m.right.x, before.right.x) << fReference;
        EXPECT_FALSE(l.m_aRoots[0].IsHidden()) << fReference;
    }
}

// The current index stays 0 throughout, so the fog and scale queries read record 0 once there is
// one.
TEST(CBackgroundManagerTest, FogAndScaleFollowTheCurrentRecord)
{
    kgl::CGraphicWorld w;
    SBackgroundLevel l(w);
    EXPECT_EQ(l.m_Manager.GetCurrentScale(), -1.0f) << "no record";
    EXPECT_FALSE(l.m_Manager.GetUseFogForRender());
    // The record keeps render type 0, which leaves the decision to the manager's fog byte in the
    // next two checks.
    CBackgroundData foggy = BackgroundRecord(&l.m_aRoots[0]);
    l.Records({foggy});
    l.m_Manager.m_u8FogInBackgroundPass = 1;
    EXPECT_TRUE(l.m_Manager.GetUseFogForRender());
    l.m_Manager.m_u8FogInBackgroundPass = 0;
    EXPECT_FALSE(l.m_Manager.GetUseFogForRender());
    foggy.m_ui32RenderType = 1;
    l.Records({foggy});
    l.m_Manager.m_u8FogInBackgroundPass = 1;
    EXPECT_FALSE(l.m_Manager.GetUseFogForRender()) << "render type 1: no fog whatever the byte";
    EXPECT_EQ(l.m_Manager.GetRenderType(), 1u);
    // GetCurrentRootNode treats index 0 as having no current node, although GetRootNode(0) finds
    // the root.
    EXPECT_EQ(l.m_Manager.GetCurrentRootNode(), nullptr) << "the current index is 0";
    EXPECT_EQ(l.m_Manager.GetRootNode(0), &l.m_aRoots[0]);
}

// One record as the data holds it, each field a different value: root (a
// raw null reference), parallax, render type, the two fog quad values, the
// reference distance.
TEST(CBackgroundManagerTest, AHandWrittenRecordReadsFieldByField)
{
    std::vector<unsigned char> bytes(8, 0);
    // Appends the value's four bytes in the host's order, matching the raw reads in Load. It suits
    // the float and uint32_t arguments used here, both four bytes wide.
    auto Put = [&bytes](auto a_Value) {
        unsigned char aRaw[4];
        std::memcpy(aRaw, &a_Value, 4);
        bytes.insert(bytes.end(), aRaw, aRaw + 4);
    };
    Put(0.5f);
    Put(uint32_t(7));
    Put(0.125f);
    Put(0.25f);
    Put(640.0f);
    // A marker after the 28 bytes of the record. Reading it back below shows that Load consumed
    // exactly the record and no more.
    bytes.push_back(0xAB);
    CKTestMemFile file(bytes);
    CBackgroundData data;
    ASSERT_EQ(data.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(data.m_pRootNode, nullptr);
    EXPECT_EQ(data.m_fParallax, 0.5f);
    EXPECT_EQ(data.m_ui32RenderType, 7u);
    EXPECT_EQ(data.m_afFogQuad[0], 0.125f);
    EXPECT_EQ(data.m_afFogQuad[1], 0.25f);
    EXPECT_EQ(data.m_fReferenceDistance, 640.0f);
    unsigned char ucNext = 0;
    EXPECT_EQ(file.Read(&ucNext, 1), 1u);
    EXPECT_EQ(ucNext, 0xAB);
}

// Loads a hand-assembled manager record, then a truncated copy of it, and checks that the second
// attempt changes nothing.
TEST(CBackgroundManagerTest, ItsRecordsLoadAndAFailedLoadKeepsTheOldOnes)
{
    kgl::CGraphicWorld w;
    SBackgroundLevel l(w);
    CBackgroundData first = BackgroundRecord(&l.m_aRoots[1], 0.25f, 800.0f);
    first.m_ui32RenderType = 1;
    first.m_afFogQuad[0] = 0.5f;
    CBackgroundData second = BackgroundRecord(nullptr);
    CKTestMemFile file;
    uint64_t const u64Null = 0;
    uint32_t const u32Flags = 0;
    uint8_t const u8Count = 2, au8Fog[2] = {0, 1};
    // The manager's own Save writes nothing, so the test lays out the renderable part by hand: two
    // null references and the flags, 20 bytes, followed by the record count.
    file.Write(&u64Null, 8);
    file.Write(&u64Null, 8);
    file.Write(&u32Flags, 4);
    file.Write(&u8Count, 1);
    ASSERT_EQ(first.Save(&file, eSerializationLevel), 1);
    ASSERT_EQ(second.Save(&file, eSerializationLevel), 1);
    file.Write(au8Fog, 2);
    std::vector<unsigned char> const bytes = file.m_Bytes;
    // 21 bytes up to and including the count, two records of 28 and two fog bytes make 79.
    EXPECT_EQ(bytes.size(), 21u + 2u * 28u + 2u);

    CKTestMemFile in(bytes);
    ASSERT_EQ(l.m_Manager.Load(&in, eSerializationLevel), 1);
    ASSERT_EQ(l.m_Manager.m_u8NbRecords, 2);
    CBackgroundData const* p = l.m_Manager.GetRootData(0);
    EXPECT_EQ(p->m_pRootNode, &l.m_aRoots[1]);
    EXPECT_EQ(p->m_fParallax, 0.25f);
    EXPECT_EQ(p->m_fReferenceDistance, 800.0f);
    EXPECT_EQ(p->m_ui32RenderType, 1u);
    EXPECT_EQ(p->m_afFogQuad[0], 0.5f);
    EXPECT_EQ(p->m_afFogQuad[1], 0.0f);
    EXPECT_EQ(l.m_Manager.GetRootData(1)->m_pRootNode, nullptr);
    // The file holds 0 and 1 where the members default to 1 and 0, so a byte not read or a swapped
    // pair would fail here.
    EXPECT_EQ(l.m_Manager.m_u8FogInBackgroundPass, 0);
    EXPECT_EQ(l.m_Manager.m_u8FogIn3DPass, 1);
    EXPECT_EQ(l.m_Manager.GetRootData(2), nullptr);

    // Only the second fog byte is missing, so the load fails at its last read, when both new
    // records already exist and must be dropped.
    CKTestMemFile cut(std::vector<unsigned char>(bytes.begin(), bytes.end() - 1));
    EXPECT_EQ(l.m_Manager.Load(&cut, eSerializationLevel), 0);
    EXPECT_EQ(l.m_Manager.m_u8NbRecords, 2) << "the old records stay";
    EXPECT_EQ(l.m_Manager.GetRootData(0)->m_fParallax, 0.25f);

    // It registers itself for level data only (the renderer hands it every type).
    {
        kgl::CRegistrationLog saving;
        for (ESerializationType eType : {eSerializationLevelTexts, eSerializationGame, eSerializationLevel})
        {
            // The result is 1 for the ignored types too; the log below then shows a single entry,
            // from the level type.
            EXPECT_EQ(l.m_Manager.RecursiveRegistration(eType), 1);
        }
        EXPECT_EQ(saving.m_Registered, (std::vector<IKSerializable*>{&l.m_Manager}));
    }

    // A record built without loading must have these values, which the test helper's default
    // arguments repeat.
    CBackgroundData defaults;
    EXPECT_EQ(defaults.m_fParallax, 1.0f);
    EXPECT_EQ(defaults.m_fReferenceDistance, 10000.0f);
    EXPECT_EQ(defaults.m_ui32RenderType, 0u);
    EXPECT_EQ(defaults.m_afFogQuad[0], 0.33f);
}
