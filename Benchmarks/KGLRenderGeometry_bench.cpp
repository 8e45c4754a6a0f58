// The graphics module's frame on the tree of the frame benchmark (9331 nodes
// six levels deep, 5 % moved per frame) with one geometry per node, each
// tested against the camera's frustum as it is extracted (mode 0), beside
// OpenSceneGraph 3.6.5 on the same tree with one drawable per transform: its
// update traversal, then its cull visitor under the same camera (bounds
// recomputed, frustum tests, render leaves gathered). The counters show what
// each side handed on: OSG keeps fewer, as it tests each drawable's box
// after its sphere.
#include <benchmark/benchmark.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Viewport>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>
#include <osgUtil/StateGraph>
#include <osgUtil/UpdateVisitor>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Benchmarks/KRandomTree_bench.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpTestGeometry.h"

namespace
{
constexpr int c_iGeomBranching = 6;
constexpr int c_iGeomDepth = 6;

// The game engine with its graphics module on the null device, the tree of
// nodes each carrying a geometry (an atomic of one small triangle mesh,
// cloned); the same tree of OSG transforms, each with a geode drawing one
// shared triangle.
struct SGeomWorld
{
    CKTestWorld m_World;
    CKParams m_Params;
    CKGraphic m_Graphic;
    CRenderer* m_pRenderer = nullptr;
    std::unique_ptr<CSGRootNode> m_pRoot;
    std::vector<std::unique_ptr<CNode>> m_Nodes;
    std::vector<std::unique_ptr<CGeometry>> m_Geometries;
    std::vector<LwMatrix> m_Poses;
    LpAtomic* m_pAtomic = nullptr;
    osg::ref_ptr<osg::Group> m_pOsgRoot = new osg::Group;
    osg::ref_ptr<osg::Geometry> m_pOsgTriangle = new osg::Geometry;
    std::vector<osg::MatrixTransform*> m_OsgNodes;

    SGeomWorld()
    {
        CKGraphic::SetSceneLibMemory(&g_oCountingLwMemory);
        m_World.m_pPages->SetGraphicModule(&m_Graphic);
        if (m_Graphic.InitializeModule(&m_Params) == 1)
        {
            m_pRenderer = m_Graphic.CreateRender(&m_Params);
        }
        m_pRoot.reset(new CSGRootNode);
        m_pRenderer->m_pRootNode = m_pRoot.get();
        m_pAtomic = LpAtomicCreate();
        LpGeometry* pGeometry = LpTestGeometrySmall();
        LpAtomicSetGeometry(m_pAtomic, pGeometry, 0);
        LpGeometryDestroy(pGeometry);
        // The same triangle for OSG, its bound the atomic's sphere's box.
        LwSphere const& s = m_pAtomic->boundingSphere;
        osg::ref_ptr<osg::Vec3Array> pVertices = new osg::Vec3Array;
        pVertices->push_back(osg::Vec3(s.center.x - s.radius, s.center.y, s.center.z));
        pVertices->push_back(osg::Vec3(s.center.x + s.radius, s.center.y, s.center.z));
        pVertices->push_back(osg::Vec3(s.center.x, s.center.y + s.radius, s.center.z));
        m_pOsgTriangle->setVertexArray(pVertices);
        m_pOsgTriangle->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
        std::mt19937 rng(5);
        for (int i = 0; i < 64; ++i)
        {
            m_Poses.push_back(KRandomTreeLocal(rng));
        }
        Grow(m_pRoot.get(), m_pOsgRoot.get(), 1, rng);
        m_pRoot->UpdateSceneGraph(true);
        m_Graphic.Update(nullptr);
    }
    ~SGeomWorld()
    {
        for (size_t i = 0; i < m_Nodes.size(); ++i)
        {
            m_Nodes[i]->DetachAllGeometries();
            m_Geometries[i]->Destroy();
        }
        m_pRoot->DetachAllChilds();
        m_pRenderer->m_pRootNode = nullptr;
        m_Geometries.clear();
        m_Nodes.clear();
        m_pRoot.reset();
        LpAtomicDestroy(m_pAtomic);
        m_Graphic.DestroyModule();
        m_World.m_pPages->SetGraphicModule(nullptr);
        CKGraphic::SetSceneLibMemory(nullptr);
    }
    void Grow(CSGBranch* a_pParent, osg::Group* a_pOsgParent, int a_iLevel, std::mt19937& a_rRng)
    {
        if (a_iLevel >= c_iGeomDepth)
        {
            return;
        }
        for (int i = 0; i < c_iGeomBranching; ++i)
        {
            CNode* pNode = m_Nodes.emplace_back(new CNode).get();
            LwMatrix const m = KRandomTreeLocal(a_rRng);
            pNode->LocalMatrix() = m;
            a_pParent->AttachChild(pNode);
            CGeometry* pGeometry = m_Geometries.emplace_back(new CGeometry).get();
            pGeometry->m_pAtomic = LpAtomicClone(m_pAtomic);
            pNode->AttachGeometry(pGeometry);
            osg::ref_ptr<osg::MatrixTransform> pOsg = new osg::MatrixTransform(KRandomTreeToPeer(m));
            osg::ref_ptr<osg::Geode> pGeode = new osg::Geode;
            pGeode->addDrawable(m_pOsgTriangle);
            pOsg->addChild(pGeode);
            a_pOsgParent->addChild(pOsg);
            m_OsgNodes.push_back(pOsg.get());
            Grow(pNode, pOsg.get(), a_iLevel + 1, a_rRng);
        }
    }
    size_t HandedThisFrame() const
    {
        size_t u = 0;
        for (auto const& p : m_Nodes)
        {
            u += p->m_ui16LastRenderFrame == g_ui16ThisRenderFrame ? 1 : 0;
        }
        return u;
    }
};

SGeomWorld& TheGeomWorld()
{
    static SGeomWorld s_World;
    return s_World;
}

void BM_KGLRenderGeometries(benchmark::State& a_rState)
{
    SGeomWorld& w = TheGeomWorld();
    a_rState.counters["allocations/frame"] = KRandomTreeFrames(a_rState, w);
    a_rState.counters["handed"] = double(w.HandedThisFrame());
}
BENCHMARK(BM_KGLRenderGeometries)->Unit(benchmark::kMicrosecond);

// OSG's update traversal and cull visitor without drawing, under the game
// camera's position, axes and view window.
void BM_OsgUpdateCull(benchmark::State& a_rState)
{
    SGeomWorld& w = TheGeomWorld();
    size_t const uMoved = w.m_OsgNodes.size() / 20;
    std::mt19937 rng(9);
    std::vector<osg::Matrixd> poses;
    for (LwMatrix const& m : w.m_Poses)
    {
        poses.push_back(KRandomTreeToPeer(m));
    }
    LwCamera const* pCamera = g_spLwCamera;
    LwMatrix const& c = *LwFrameGetLTM(LwCameraGetFrame(pCamera));
    LwV2d const& window = *LwCameraGetViewWindow(pCamera);
    double const dNear = LwCameraGetNearClipPlane(pCamera), dFar = LwCameraGetFarClipPlane(pCamera);
    osg::ref_ptr<osg::RefMatrix> pProjection = new osg::RefMatrix(
        osg::Matrixd::frustum(-window.x * dNear, window.x * dNear, -window.y * dNear, window.y * dNear, dNear, dFar));
    // The eye's x along the camera's right vector (the scene library's
    // camera space: x right, y up, z ahead; OSG's eye looks down -z).
    osg::Matrixd const world(c.right.x, c.right.y, c.right.z, 0, c.up.x, c.up.y, c.up.z, 0, -c.at.x, -c.at.y,
                             -c.at.z, 0, c.pos.x, c.pos.y, c.pos.z, 1);
    osg::ref_ptr<osg::RefMatrix> pView = new osg::RefMatrix(osg::Matrixd::inverse(world));
    osg::ref_ptr<osg::Viewport> pViewport = new osg::Viewport(0, 0, 640, 480);
    osg::ref_ptr<osgUtil::UpdateVisitor> pUpdate = new osgUtil::UpdateVisitor;
    osg::ref_ptr<osgUtil::CullVisitor> pCull = new osgUtil::CullVisitor;
    osg::ref_ptr<osgUtil::StateGraph> pStateGraph = new osgUtil::StateGraph;
    osg::ref_ptr<osgUtil::RenderStage> pStage = new osgUtil::RenderStage;
    pCull->setStateGraph(pStateGraph.get());
    pCull->setRenderStage(pStage.get());
    pCull->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    // Frustum tests only, as the game's extraction makes (no small-feature culling).
    pCull->setCullingMode(osg::CullSettings::VIEW_FRUSTUM_CULLING);
    size_t uLeaves = 0;
    for (auto _ : a_rState)
    {
        for (size_t i = 0; i < uMoved; ++i)
        {
            w.m_OsgNodes[rng() % w.m_OsgNodes.size()]->setMatrix(poses[rng() % poses.size()]);
        }
        w.m_pOsgRoot->accept(*pUpdate);
        pCull->reset();
        pStateGraph->clean();
        pStage->reset();
        pCull->pushViewport(pViewport.get());
        pCull->pushProjectionMatrix(pProjection.get());
        pCull->pushModelViewMatrix(pView.get(), osg::Transform::ABSOLUTE_RF);
        w.m_pOsgRoot->accept(*pCull);
        pCull->popModelViewMatrix();
        pCull->popProjectionMatrix();
        pCull->popViewport();
        uLeaves = pStateGraph->_leaves.size();
        benchmark::DoNotOptimize(uLeaves);
    }
    a_rState.counters["handed"] = double(uLeaves);
}
BENCHMARK(BM_OsgUpdateCull)->Unit(benchmark::kMicrosecond);
}  // namespace
