// A node's geometries: attaching and detaching with their atomics and
// reports, extraction by mode against the main camera's view, stamps, and
// the post-load of a node with geometries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpTestGeometry.h"

namespace
{
// Records what is handed to it, in order.
class CNodeGeometryAccumulator : public IAccumulator
{
public:
    // Keeps the order of the calls, so a test can compare it with the order of the node's list.
    void AddRendableObject(IRendableObject* a_pObject) override { m_Added.push_back(a_pObject); }
    std::vector<IRendableObject*> m_Added;
};

// A started module, a node at a distance along (or against) the main
// camera's view, and three geometries: two with atomics, one without.
struct SNodeGeometryScene
{
    // A positive distance puts the node in front of the camera and a negative one behind it, which
    // is what decides the view test in modes 0 and 1.
    explicit SNodeGeometryScene(float a_fAhead)
    {
        w.m_Graphic.Update(nullptr);  // the camera's planes
        LwMatrix const& mCamera = *LwFrameGetLTM(LwCameraGetFrame(g_spLwCamera));
        CMatrix34 mPlace;
        mPlace.right.x = mPlace.up.y = mPlace.at.z = 1.0f;
        mPlace.flags = lwMATRIXTYPEORTHONORMAL;
        // Camera position plus its view direction times the distance, so the scene does not depend
        // on where the camera stands.
        mPlace.pos = {mCamera.pos.x + mCamera.at.x * a_fAhead, mCamera.pos.y + mCamera.at.y * a_fAhead,
                      mCamera.pos.z + mCamera.at.z * a_fAhead};
        node.SetLocalMatrix(&mPlace);
        // Forces the world matrix to be computed now, before a sphere is measured from it.
        node.UpdateSceneGraph(true);
        for (CGeometry* p : {&withA, &withB})
        {
            p->m_pAtomic = LpAtomicCreate();
            LpGeometry* pGeometry = LpTestGeometrySmall();
            LpAtomicSetGeometry(p->m_pAtomic, pGeometry, 0);
            LpGeometryDestroy(pGeometry);
        }
        w.m_Host.m_Names = {{&node, "node"}, {&withA, "a"}, {&withB, "b"}, {&without, "none"}};
        // Each attachment goes to the front, so attaching in reverse leaves the list as withA,
        // withB, without.
        node.AttachGeometry(&without);
        node.AttachGeometry(&withB);
        node.AttachGeometry(&withA);
        for (IAccumulator*& p : apAccumulators)
        {
            // Every slot holds the same recorder, so a geometry is seen whichever accumulator it
            // is sorted into.
            p = &accumulator;
        }
    }
    ~SNodeGeometryScene()
    {
        // Emptied before the geometries are destroyed, so the atomics have left the node's frame
        // and the node lists no destroyed geometry.
        node.DetachAllGeometries();
        for (CGeometry* p : {&withA, &withB, &without})
        {
            p->Destroy();
        }
    }
    bool Extract(uint32_t a_u32Mode)
    {
        // Replaces only the mode bits, 4 and 5: mode 2 sets 0x20 and leaves the other flags alone.
        node.m_ui32Flags = (node.m_ui32Flags & ~uint32_t(CSGLeaf::eFlagExtractionMode)) | a_u32Mode << 4;
        accumulator.m_Added.clear();
        return node.ExtractGeometries(apAccumulators, nullptr);
    }

    // Declared first, so the graphic world is built before the node and geometries and outlives
    // them.
    kgl::CGraphicWorld w;
    CNode node;
    CGeometry withA, withB, without;
    CNodeGeometryAccumulator accumulator;
    IAccumulator* apAccumulators[c_u32AccumulatorCount] = {};
};
}  // namespace

TEST(CNodeGeometryTest, AttachingMovesTheAtomicToTheNodesFrameAndReportsDetachingAllDoesNot)
{
    SNodeGeometryScene s(10.0f);
    EXPECT_EQ(s.node.m_pFirstGeometry, &s.withA);
    EXPECT_EQ(s.withA.m_pNext, &s.withB);
    EXPECT_EQ(LpAtomicGetFrame(s.withA.m_pAtomic), s.node.m_pFrame);
    // Take also empties the host's record, so each later check sees only the reports made since
    // the one before.
    EXPECT_EQ(s.w.m_Host.Take(), (std::vector<std::string>{"add node none", "add node b", "add node a"}));
    s.node.DetachGeometry(&s.withB);
    EXPECT_EQ(s.withA.m_pNext, &s.without);
    EXPECT_EQ(LpAtomicGetFrame(s.withB.m_pAtomic), nullptr);
    // Bit 0x01 is the mark that NodeLinkAtomic sets whenever it changes an atomic's frame.
    EXPECT_EQ(s.withB.m_pAtomic->object.object.internalFlags & 0x01, 0x01) << "its world sphere is stale";
    EXPECT_EQ(s.w.m_Host.Take(), (std::vector<std::string>{"remove node b"}));
    s.node.DetachAllGeometries();
    EXPECT_EQ(s.node.m_pFirstGeometry, nullptr);
    EXPECT_EQ(LpAtomicGetFrame(s.withA.m_pAtomic), nullptr);
    EXPECT_TRUE(s.w.m_Host.Take().empty());
}

TEST(CNodeGeometryTest, AGeometryAttachedAgainIsListedOnceAtTheFront)
{
    SNodeGeometryScene s(10.0f);
    // Discards the three reports of the scene's own attachments, leaving those of the two calls
    // below.
    s.w.m_Host.Take();
    s.node.AttachGeometry(&s.withB);  // the middle one
    s.node.AttachGeometry(&s.withB);  // and again, now at the front
    std::vector<CGeometry*> listed;
    // The limit of 10 lets a list that has become circular fail the comparison instead of hanging
    // the test.
    for (CGeometry* p = s.node.m_pFirstGeometry; p && listed.size() < 10; p = p->m_pNext)
    {
        listed.push_back(p);
    }
    // From A, B, none the first call gives B, A, none; the second takes B off the front and puts
    // it back, so the order stays.
    EXPECT_EQ(listed, (std::vector<CGeometry*>{&s.withB, &s.withA, &s.without}));
    EXPECT_EQ(s.w.m_Host.Take(), (std::vector<std::string>{"remove node b", "add node b", "remove node b", "add node b"}));
    EXPECT_EQ(LpAtomicGetFrame(s.withB.m_pAtomic), s.node.m_pFrame);
}

TEST(CNodeGeometryTest, ExtractionByModeInFrontOfAndBehindTheCamera)
{
    struct Case
    {
        float m_fAhead;
        uint32_t m_u32Mode;
        bool m_bHanded;
    };
    // Modes 0 and 1 hand over only what is in view; modes 2 and 3 also hand over a node 10 units
    // behind the camera.
    for (Case c : {Case{10.0f, 0, true}, Case{-10.0f, 0, false}, Case{10.0f, 1, true}, Case{-10.0f, 1, false},
                   Case{-10.0f, 2, true}, Case{-10.0f, 3, true}})
    {
        // A fresh scene for each case starts with the stamp at 0, which the static mode needs to
        // measure its spheres.
        SNodeGeometryScene s(c.m_fAhead);
        // Set by hand so that the check after the extraction proves the bit was cleared, also in
        // cases where nothing is handed over.
        s.node.m_pFrame->object.internalFlags |= 0x08;
        EXPECT_EQ(s.Extract(c.m_u32Mode), c.m_bHanded) << c.m_fAhead << " mode " << c.m_u32Mode;
        // The geometry without atomic is skipped in every mode.
        std::vector<IRendableObject*> expected;
        if (c.m_bHanded)
        {
            expected = {&s.withA, &s.withB};
        }
        EXPECT_EQ(s.accumulator.m_Added, expected) << c.m_fAhead << " mode " << c.m_u32Mode;
        EXPECT_EQ(s.node.m_pFrame->object.internalFlags & 0x08, 0);
        // The world spheres follow the node.
        EXPECT_NEAR(s.withA.m_pAtomic->worldSphere.center.x - s.withA.m_pAtomic->boundingSphere.center.x,
                    s.node.WorldMatrix().pos.x, 1e-3);
    }
}

TEST(CNodeGeometryTest, TheStaticModeQueriesItsSpheresOnTheFirstExtractionOnly)
{
    SNodeGeometryScene s(10.0f);
    EXPECT_TRUE(s.Extract(1));
    // Extract calls ExtractGeometries directly, so the marker is still there and not yet replaced
    // by a frame number.
    EXPECT_EQ(s.node.m_ui16LastRenderFrame, 0xFFFF);
    // Moved behind the camera with its spheres marked stale: still handed over as first measured.
    LwMatrix mBehind = s.node.LocalMatrix();
    LwMatrix const& mCamera = *LwFrameGetLTM(LwCameraGetFrame(g_spLwCamera));
    mBehind.pos = {mCamera.pos.x - mCamera.at.x * 10.0f, mCamera.pos.y - mCamera.at.y * 10.0f,
                   mCamera.pos.z - mCamera.at.z * 10.0f};
    CMatrix34 const mBehind34(mBehind);
    s.node.SetLocalMatrix(&mBehind34);
    s.node.UpdateSceneGraph(true);
    // A sphere query would now have reason to measure again; the static mode makes none, so both
    // geometries pass with their old spheres.
    s.withA.m_pAtomic->object.object.internalFlags |= 0x01;
    EXPECT_TRUE(s.Extract(1));
    EXPECT_EQ(s.accumulator.m_Added.size(), 2u);
    // Mode 0 measures again and hands nothing over; the node then does not stamp itself.
    s.node.m_ui16LastRenderFrame = 0;
    g_ui16ThisRenderFrame = 9;
    s.node.m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagExtractionMode);
    s.accumulator.m_Added.clear();
    s.node.UpdateAndExtract(s.apAccumulators, nullptr);
    EXPECT_TRUE(s.accumulator.m_Added.empty());
    EXPECT_EQ(s.node.m_ui16LastRenderFrame, 0);
    // Mode 2 ignores the view, so the node behind the camera hands its geometries over and is
    // stamped with frame 9.
    s.node.m_ui32Flags |= 2u << 4;
    s.node.UpdateAndExtract(s.apAccumulators, nullptr);
    EXPECT_EQ(s.node.m_ui16LastRenderFrame, 9);
    // The frame counter is global and outlives this test, so it is set back for the tests that
    // follow.
    g_ui16ThisRenderFrame = 1;
}

TEST(CNodeGeometryTest, PostLoadPutsTheAtomicsOnTheFrameAndZeroesANonFinitePosition)
{
    SNodeGeometryScene s(10.0f);
    s.node.DetachAllGeometries();
    // Linked by hand rather than with AttachGeometry, so the atomic has no frame until PostLoad
    // gives it one.
    s.node.m_pFirstGeometry = &s.withA;  // as a load links it
    s.withA.m_pNext = &s.without;
    s.without.m_pNext = nullptr;
    // One finite component among a NaN and an infinity shows that each is repaired on its own: the
    // result is 0, 2, 0.
    s.node.LocalMatrix().pos = {std::numeric_limits<float>::quiet_NaN(), 2.0f, std::numeric_limits<float>::infinity()};
    EXPECT_EQ(s.node.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(LpAtomicGetFrame(s.withA.m_pAtomic), s.node.m_pFrame);
    EXPECT_EQ(s.node.LocalMatrix().pos.x, 0.0f);
    EXPECT_EQ(s.node.LocalMatrix().pos.y, 2.0f);
    EXPECT_EQ(s.node.LocalMatrix().pos.z, 0.0f);
    // Neither DetachAllGeometries nor PostLoad reports, so the count stays at the constructor's
    // three.
    EXPECT_TRUE(s.w.m_Host.Take().size() == 3u) << "only the scene's own three attachments";
    // A looping list is refused.
    s.without.m_pNext = &s.withA;
    EXPECT_EQ(s.node.PostLoad(eSerializationLevel), 0);
    s.without.m_pNext = nullptr;
}
