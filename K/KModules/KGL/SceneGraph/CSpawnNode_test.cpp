// Spawn nodes: drawn only near the camera and in view, moved by their pool's
// motion from their initial matrix, their geometries' spheres and opacity,
// and animated ones sharing their pool's skeletons.
#include "K/KModules/KGL/SceneGraph/CSpawnNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CKSpawnPool.h"
#include "K/KModules/KGL/Main/CKSpawnPoolParams.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/world/LpTestGeometry.h"

namespace
{
// A started module, a pool whose parameters 0 move along z by 2 (one shared
// record when asked), and the time manager's clock.
struct SSpawnScene
{
    // Builds the smallest pool that can move a node: one parameter set holding one translation.
    // The caller's flags decide whether nodes take motion records.
    explicit SSpawnScene(uint32_t a_u32ParamsFlags)
    {
        w.m_Graphic.Update(nullptr);
        m_Times.m_pTime = &m_Clock;
        w.m_World.m_pPages->SetTimeManager(&m_Times);
        params.m_ui32ParamsFlags = a_u32ParamsFlags;
        // A squared distance, so nodes are drawn up to 4 units from the camera.
        params.m_fMaxDistanceSq = 16.0f;
        params.m_fPeriod = 1.0f;
        params.m_ui32NbTransforms = 1;
        params.m_pTransforms[0].m_ui32Axis = 2;
        params.m_pTransforms[0].m_ui32Type = CSpawnTransform::eTranslate;
        params.m_pTransforms[0].m_Curve.m_pPoints = static_cast<CVector2*>(std::calloc(20, sizeof(CVector2)));
        params.m_pTransforms[0].m_Curve.m_ui32Capacity = 20;
        params.m_pTransforms[0].m_Curve.m_ui32Count = 2;
        // Both curve points have the value 2, so the offset is 2 at any time between 0 and 1 and
        // the tests need not care how far the clock has run.
        params.m_pTransforms[0].m_Curve.m_pPoints[0] = CVector2(0.0f, 2.0f);
        params.m_pTransforms[0].m_Curve.m_pPoints[1] = CVector2(1.0f, 2.0f);
        params.PostLoad(eSerializationLevel);
        // The pool points at a member of this scene, which is why the destructor destroys the pool
        // before the parameters.
        pool.m_vpParams[0] = &params;
        pool.m_ui32NbParams = 1;
    }
    ~SSpawnScene()
    {
        pool.Destroy();
        params.Destroy();
        m_Times.m_pTime = nullptr;
        // The world is declared first and so is destroyed last; it must let go of the time
        // manager, which dies before it.
        w.m_World.m_pPages->SetTimeManager(nullptr);
        // The frame number is global, so it is put back for whichever test runs next.
        g_ui16ThisRenderFrame = 1;
    }
    // The node a distance ahead of the camera movable, its sphere there, post-loaded.
    void Place(CNode& a_rNode, ISpawnNode& a_rSpawn, float a_fAhead)
    {
        // The direction comes from the camera's frame but the starting point from the camera
        // movable, since that is the position the distance test measures from.
        LwMatrix const& mCamera = *LwFrameGetLTM(LwCameraGetFrame(g_spLwCamera));
        LwV3d const& vEye = g_spCameraMovable->LocalMatrix().pos;
        CMatrix34 m;
        m.right.x = m.up.y = m.at.z = 1.0f;
        m.flags = lwMATRIXTYPEORTHONORMAL;
        m.pos = {vEye.x + mCamera.at.x * a_fAhead, vEye.y + mCamera.at.y * a_fAhead, vEye.z + mCamera.at.z * a_fAhead};
        a_rNode.SetLocalMatrix(&m);
        // The world matrix has to be current before the node is used, because the distance test
        // reads the world position and not the local one.
        a_rNode.UpdateSceneGraph(true);
        a_rSpawn.m_pPool = &pool;
        a_rSpawn.m_ui32ParamsIndex = 0;
        // A radius of 1 around a point straight ahead of the camera keeps the sphere in view, so
        // distance and parameters alone decide the outcome.
        a_rSpawn.m_oBoundingSphere = {m.pos, 1.0f};
        // Takes the matrix set above as the initial one. Anything a test wants in the starting
        // pose must be in place by now.
        a_rNode.PostLoad(eSerializationLevel);
        a_rNode.UpdateSceneGraph(true);
    }

    kgl::CGraphicWorld w;
    kgl::CTestAnimClock m_Clock{0.1f};
    CTimeManager m_Times;
    CKSpawnPoolParams params;
    CKSpawnPool pool;
};

CGeometry* MakeSpawnGeometry()
{
    auto* pGeometry = new CGeometry;
    pGeometry->m_pAtomic = LpAtomicCreate();
    LpGeometry* pLp = LpTestGeometrySmall();
    LpAtomicSetGeometry(pGeometry->m_pAtomic, pLp, 0);
    // The creator's hold on the geometry is given up here; the atomic keeps using it.
    LpGeometryDestroy(pLp);
    return pGeometry;
}
}  // namespace

// Covers the two ways to be rejected next to one accepted node, and checks that a rejected parent
// also keeps its children from being visited.
TEST(CSpawnNodeTest, OnlyNodesNearEnoughAndWithParametersAreMovedDrawnAndDescended)
{
    struct Case
    {
        float m_fAhead;
        uint32_t m_u32ParamsIndex;
        bool m_bDrawn;
    };
    // The limit is 16: 3 ahead gives 9 and is drawn, 5 ahead gives 25 and is not. The last case is
    // near enough but asks for index 1 in a pool with a single parameter set.
    for (Case c : {Case{3.0f, 0, true}, Case{5.0f, 0, false}, Case{3.0f, 1, false}})
    {
        SSpawnScene s(CKSpawnPoolParams::eFlagCreateRecords);
        s.params.StartTransform();
        CSpawnNode node;
        CSGLeaf child;
        s.Place(node, node, c.m_fAhead);
        node.AttachChild(&child);
        // Set after Place, which resets the index to 0.
        node.m_ui32ParamsIndex = c.m_u32ParamsIndex;
        float const fZ = node.LocalMatrix().pos.z;
        // Any nonzero number would do, as an undrawn node keeps the stamp 0.
        g_ui16ThisRenderFrame = 81;
        node.UpdateAndExtract(nullptr, &s.m_Clock);
        SCOPED_TRACE(c.m_fAhead);
        EXPECT_EQ(node.m_ui16LastRenderFrame, c.m_bDrawn ? 81 : 0);
        EXPECT_EQ(child.m_ui16LastRenderFrame, c.m_bDrawn ? 81 : 0);
        EXPECT_FLOAT_EQ(node.LocalMatrix().pos.z, c.m_bDrawn ? fZ + 2.0f : fZ) << "moved only when drawn";
        // The child lives on the stack, so it is taken out before its parent is destroyed.
        node.DetachChild(&child);
        node.Destroy();
    }
}

// Runs the same frames with and without motion records. Without them the node must stay at its
// initial matrix even after the motion has started.
TEST(CSpawnNodeTest, TheMotionStartsFromTheInitialMatrixAndAResetTakesANewRecord)
{
    for (uint32_t u32Flags : {0u, uint32_t(CKSpawnPoolParams::eFlagCreateRecords)})
    {
        SSpawnScene s(u32Flags);
        CSpawnNode node;
        s.Place(node, node, 3.0f);
        ASSERT_NE(node.m_pInitialMatrix, nullptr);
        float const fZ = node.m_pInitialMatrix->pos.z;
        g_ui16ThisRenderFrame = 82;
        node.UpdateAndExtract(nullptr, &s.m_Clock);
        EXPECT_FLOAT_EQ(node.LocalMatrix().pos.z, fZ) << "stopped: the initial matrix";
        s.params.StartTransform();
        g_ui16ThisRenderFrame = 83;
        node.UpdateAndExtract(nullptr, &s.m_Clock);
        EXPECT_FLOAT_EQ(node.LocalMatrix().pos.z, u32Flags ? fZ + 2.0f : fZ) << "without 0x01 never moves";
        // A second frame with the same offset: building on the previous result would give fZ + 4
        // where fZ + 2 is expected.
        g_ui16ThisRenderFrame = 84;
        node.UpdateAndExtract(nullptr, &s.m_Clock);
        EXPECT_FLOAT_EQ(node.LocalMatrix().pos.z, u32Flags ? fZ + 2.0f : fZ) << "not accumulated";
        if (u32Flags)
        {
            EXPECT_EQ(node.m_i32MatrixData, 0);
            node.ResetMatrixData(&node);
            EXPECT_EQ(node.m_i32MatrixData, -1);
            EXPECT_FLOAT_EQ(node.LocalMatrix().pos.z, fZ);
            node.UpdateAndExtract(nullptr, &s.m_Clock);
            // Record 0 was taken back in frame 82, while the motion was still stopped, so the
            // reset makes the node ask for a second one.
            EXPECT_EQ(node.m_i32MatrixData, 1) << "the next record";
            // The motion goes before the initial matrix: along the node's own z, turned with it.
            CVector3 const vAxis(1.0f, 0.0f, 0.0f);
            // A quarter turn about x swings the z axis onto y, so an offset along the parent's z
            // would now differ clearly from one along the node's own.
            node.m_pInitialMatrix->Rotate(vAxis, 90.0f);
            // Puts the turned matrix into the node and drops the record before the next frame.
            node.ResetMatrixData(&node);
            g_ui16ThisRenderFrame = 85;
            node.UpdateAndExtract(nullptr, &s.m_Clock);
            LwMatrix const& mInitial = *node.m_pInitialMatrix;
            EXPECT_NEAR(node.LocalMatrix().pos.x, mInitial.pos.x + 2.0f * mInitial.at.x, 1e-5);
            EXPECT_NEAR(node.LocalMatrix().pos.y, mInitial.pos.y + 2.0f * mInitial.at.y, 1e-5);
            EXPECT_NEAR(node.LocalMatrix().pos.z, mInitial.pos.z + 2.0f * mInitial.at.z, 1e-5);
            // The absolute value is used so that the check does not depend on which way the
            // rotation turns.
            EXPECT_GT(std::fabs(mInitial.at.y), 0.99f) << "the turn moved the node's z";
        }
        node.Destroy();
        EXPECT_EQ(node.m_pInitialMatrix, nullptr);
    }
}

// Two frames are needed: the first must compute the world spheres and clear the fade, the second
// must leave both alone.
TEST(CSpawnNodeTest, TheFirstExtractionComputesWorldSpheresAndAFadedGeometryComesBackOpaque)
{
    SSpawnScene s(0);
    CSpawnNode node;
    CGeometry* pFaded = MakeSpawnGeometry();
    CGeometry* pOther = MakeSpawnGeometry();
    node.AttachGeometry(pOther);
    // The faded geometry has to end up at the head of the node's list, because the head's alpha is
    // the one examined.
    node.AttachGeometry(pFaded);
    s.Place(node, node, 3.0f);
    pFaded->m_Color.alpha = 100;
    pFaded->m_ui32RenderingFlags |= 1u << 10;
    // This one gets the fade bit without a lowered alpha, to show that the loop goes through the
    // whole list and not just the head.
    pOther->m_ui32RenderingFlags |= 1u << 10;
    IAccumulator** ppAccumulators = s.w.m_pRenderer->m_apAccumulators;
    node.m_pFrame->object.internalFlags |= 0x08;
    g_ui16ThisRenderFrame = 91;
    node.UpdateAndExtract(ppAccumulators, &s.m_Clock);
    EXPECT_EQ(node.m_pFrame->object.internalFlags & 0x08, 0);
    LwSphere const first = pFaded->m_pAtomic->worldSphere;
    // The node is neither turned nor scaled, so the world centre is simply its position plus the
    // atomic's local centre.
    EXPECT_NEAR(first.center.x, node.WorldMatrix().pos.x + pFaded->m_pAtomic->boundingSphere.center.x, 1e-4);
    EXPECT_EQ(pFaded->m_Color.alpha, 255);
    EXPECT_EQ(pFaded->m_ui32RenderingFlags & (1u << 10), 0u);
    EXPECT_EQ(pOther->m_ui32RenderingFlags & (1u << 10), 0u) << "every geometry once the first is faded";
    EXPECT_FALSE(ppAccumulators[pFaded->GetAccumulatorIndex()]->IsEmpty()) << "handed over without a view test";
    // Empties the queues so that the second frame starts without the geometries handed over in the
    // first.
    for (IAccumulator* p : s.w.m_pRenderer->m_apAccumulators)
    {
        p->Clear();
    }

    // Moved a little (still drawn): the spheres are not computed again.
    node.m_pInitialMatrix->pos.x += 0.5f;
    // The initial matrix was shifted by 0.5, which leaves the node at most 3.5 from the camera and
    // inside the limit of 4. The reset carries the shift into the node.
    node.ResetMatrixData(&node);
    node.UpdateSceneGraph(false);
    // The alpha is 255 by now, so the bit should survive: opacity is restored on account of alpha,
    // not of this bit.
    pFaded->m_ui32RenderingFlags |= 1u << 10;
    g_ui16ThisRenderFrame = 92;
    node.UpdateAndExtract(ppAccumulators, &s.m_Clock);
    // The node already carries stamp 91, so the sphere keeps its old centre although the node has
    // moved.
    EXPECT_EQ(pFaded->m_pAtomic->worldSphere.center.x, first.center.x);
    EXPECT_NE(pFaded->m_ui32RenderingFlags & (1u << 10), 0u) << "opaque already: left alone";
    for (IAccumulator* p : s.w.m_pRenderer->m_apAccumulators)
    {
        p->Clear();
    }
    // The geometries are detached first because the test destroys and deletes them itself.
    node.DetachAllGeometries();
    for (CGeometry* p : {pFaded, pOther})
    {
        p->Destroy();
        delete p;
    }
    node.Destroy();
}

// Starts with an empty pool, then gives it one skeleton that two nodes must share within the same
// frame.
TEST(CSpawnNodeTest, AnimatedSpawnNodesShareTheirPoolsSkeletonsAndAPoolWithoutAnyDrawsNothing)
{
    SSpawnScene s(0);
    CAnimation* pWalk = kgl::MakeTestSkeletonAnimation(2.0f, 20.0f, 0.0f);
    {
        CSpawnAnimatedNode first, second;
        for (CSpawnAnimatedNode* p : {&first, &second})
        {
            s.Place(*p, *p, 3.0f);
            p->SetNextAnimation(pWalk, 0.0f);
        }
        EXPECT_EQ(first.m_i32Hierarchy, -1);
        g_ui16ThisRenderFrame = 95;
        // The node passes the distance and view tests, so the empty pool is the one reason it goes
        // without a stamp.
        first.UpdateAndExtract(nullptr, &s.m_Clock);
        EXPECT_EQ(first.m_ui16LastRenderFrame, 0) << "no skeletons: not drawn";
        EXPECT_EQ(first.m_i32Hierarchy, -1);

        s.pool.m_pHierarchies = static_cast<CKSpawnPool::SHierarchyRecord*>(std::calloc(1, sizeof(CKSpawnPool::SHierarchyRecord)));
        s.pool.m_pHierarchies[0].m_pFrame = kgl::MakeTestSkeleton();
        s.pool.m_pHierarchies[0].m_pHierarchy = LpHAnimFrameGetHierarchy(s.pool.m_pHierarchies[0].m_pFrame);
        // Differs from frame 96, so the record does not look already posed when the first node
        // asks for it.
        s.pool.m_pHierarchies[0].m_ui16LastUpdateFrame = 0xFFFF;
        // The clock adds 0.1 for each pose. One pose in the frame gives 0.6, whereas posing again
        // for the second node would give 0.7.
        s.pool.m_pHierarchies[0].m_fTime = 0.5f;
        s.pool.m_ui32NbHierarchies = 1;
        s.pool.m_ui32PoolFlags = CKSpawnPool::c_u32KeepTime;
        g_ui16ThisRenderFrame = 96;
        first.UpdateAndExtract(nullptr, &s.m_Clock);
        second.UpdateAndExtract(nullptr, &s.m_Clock);
        EXPECT_EQ(first.m_ui16LastRenderFrame, 96);
        EXPECT_EQ(second.m_ui16LastRenderFrame, 96);
        EXPECT_EQ(first.m_i32Hierarchy, 0);
        EXPECT_EQ(second.m_i32Hierarchy, 0);
        EXPECT_EQ(first.m_pHierarchy, second.m_pHierarchy);
        EXPECT_FLOAT_EQ(s.pool.m_pHierarchies[0].m_fTime, 0.6f) << "posed once";
        // Both nodes stand at the same place with the same skeleton, so their bone matrices must
        // match byte for byte.
        EXPECT_EQ(std::memcmp(first.GetNodeRelativeBoneMatrix(1), second.GetNodeRelativeBoneMatrix(1), sizeof(LwMatrix)), 0);
        second.ResetHierarchyData();
        EXPECT_EQ(second.m_i32Hierarchy, -1);
        EXPECT_EQ(second.m_pHierarchy, nullptr);
        first.Destroy();
        second.Destroy();
        EXPECT_EQ(first.m_pHierarchy, nullptr);
        EXPECT_NE(LpHAnimFrameGetHierarchy(s.pool.m_pHierarchies[0].m_pFrame), nullptr) << "the pool's, untouched";
    }
    // Freed after the inner scope ends, when the two nodes that were given this animation are
    // gone.
    LtAnimAnimationDestroy(pWalk);
}

// Loads the spawn part over a node that already owns an initial matrix and counts allocations to
// see that matrix released.
TEST(CSpawnNodeTest, ASpawnPartLoadedAgainLetsItsInitialMatrixGo)
{
    SSpawnScene s(0);
    CSpawnNode node;
    s.Place(node, node, 3.0f);
    ASSERT_NE(node.m_pInitialMatrix, nullptr);
    // Counted after Place, so the initial matrix is included and its release shows as exactly one
    // fewer.
    size_t const uLive = LwTestMemory::s_Live.size();
    kwn::COut out(nullptr);
    uint32_t const u32Index = 0;
    float const afSphere[4] = {1.0f, 2.0f, 3.0f, 0.5f};
    // Written by hand in the order LoadSpawn reads: pool reference, index, then the sphere as
    // centre and radius.
    ASSERT_TRUE(KWriteReference(out.File(), &s.pool) && out.File()->Write(&u32Index, 4) == 4 &&
                out.File()->Write(afSphere, 16) == 16);
    kwn::Bytes bytes = out.Take();
    CFileInMem block;
    block.Create(bytes.data(), unsigned(bytes.size()));
    CKFileMem file;
    ASSERT_TRUE(file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenRead, nullptr));
    EXPECT_TRUE(node.LoadSpawn(&file));
    // Loading does not take a new initial matrix; that is left to the level post-load, which is
    // not run again here.
    EXPECT_EQ(node.m_pInitialMatrix, nullptr);
    EXPECT_EQ(node.m_pPool, &s.pool);
    EXPECT_EQ(node.m_oBoundingSphere.radius, 0.5f);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive - 1) << "the old initial matrix freed";
    node.Destroy();
}
