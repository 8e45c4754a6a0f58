// The renderer's frame and its accumulators: the order of a frame with its
// managers, a frame that does not walk the root, the accumulator kinds by
// index, priority lists and parents, the renderable list, the dirty-frame
// flush and the render-state stack; a level's record of the renderer as the
// test writer makes it, its managers found as the module's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwFrame.h"

namespace
{
using kgl::CGraphicWorld;
using kgl::Log;

// An object with a sorting coefficient of its own that, when listed,
// extracts itself into the accumulator its flags name.
class CRendererItem : public IRendableObject
{
public:
    explicit CRendererItem(float a_fKey = 0.0f, uint32_t a_u32Accumulator = 0) : m_fKey(a_fKey)
    {
        m_ui32RenderingFlags = a_u32Accumulator;
    }
    void PreUpdate(IKTime*) override { ++m_iPreUpdates; }
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime*) override
    {
        ++m_iExtractions;
        KAddToAccumulator(a_ppAccumulators, this);
    }
    void Render(IKTime*) override {}
    void ComputeSortingCoef(ESortingOrder) override { m_fSortingCoef = m_fKey; }

    float m_fKey;
    int m_iPreUpdates = 0;
    int m_iExtractions = 0;
};

std::vector<IRendableObject*> RendererList(IRendableObject* a_pFirst)
{
    std::vector<IRendableObject*> list;
    for (IRendableObject* p = a_pFirst; p && list.size() < 100; p = p->m_pAccumulatorNext)
    {
        list.push_back(p);
    }
    return list;
}

std::vector<IRendableObject*> RendererListed(CRenderer const& a_Renderer)
{
    std::vector<IRendableObject*> listed;
    for (CRenderer::SRendableNode* p = a_Renderer.m_pRendableList; p; p = p->m_pNext)
    {
        listed.push_back(p->m_pObject);
    }
    return listed;
}
}  // namespace

TEST(CRendererTest, AFrameRunsItsManagersAroundTheWalkAndEndsEmpty)
{
    CGraphicWorld w(true);
    ASSERT_NE(w.m_pRenderer, nullptr);
    CRenderer& r = *w.m_pRenderer;
    CSGRootNode root;
    r.m_pRootNode = &root;
    r.AddManagerIntoRenderableList();
    r.AddManagerIntoRenderableList();  // listed once only
    EXPECT_EQ(RendererListed(r), (std::vector<IRendableObject*>{r.m_pVideoManager, r.m_pSpawnManager,
                                                                r.m_pBackgroundManager, r.m_pCloneManager,
                                                                r.m_pManager2d, r.m_pLightManager}));
    CRendererItem item(2.0f, 11);
    r.AddRendeableObject(&item);
    root.LocalRotate(CVector3(0.0f, 1.0f, 0.0f), 10.0f);
    Log().clear();
    r.m_ui32Flags = 0x0E;
    w.m_Graphic.Update(nullptr);
    // The spawn, clone, light and background managers cannot be updated
    // while 3D extraction is suspended (bit 1): they are passed over.
    EXPECT_EQ(Log(), (std::vector<std::string>{"video.PreUpdate", "2d.PreUpdate", "video.UpdateAndExtract",
                                               "2d.UpdateAndExtract", "2d.UpdateScreen"}));
    // Bit 1 set: the root was not walked, the listed object still was.
    EXPECT_EQ(root.m_ui16LastRenderFrame, 0);
    EXPECT_EQ(item.m_iPreUpdates, 1);
    EXPECT_EQ(item.m_iExtractions, 1);
    EXPECT_EQ(r.m_ui32Flags & 0x0E, 0u);
    Log().clear();
    w.m_Graphic.Update(nullptr);
    EXPECT_EQ(root.m_ui16LastRenderFrame, g_ui16ThisRenderFrame);
    EXPECT_EQ(Log(), (std::vector<std::string>{"video.PreUpdate", "spawn.PreUpdate", "background.PreUpdate",
                                               "clone.PreUpdate", "2d.PreUpdate", "light.PreUpdate",
                                               "video.UpdateAndExtract", "spawn.UpdateAndExtract",
                                               "background.UpdateAndExtract", "clone.UpdateAndExtract",
                                               "2d.UpdateAndExtract", "light.UpdateAndExtract", "2d.UpdateScreen"}));

    // Every pass emptied its accumulators and the dirty-frame list.
    for (IAccumulator* pAccumulator : r.m_apAccumulators)
    {
        EXPECT_TRUE(pAccumulator->IsEmpty());
    }
    EXPECT_EQ(item.m_pAccumulatorNext, nullptr);
    EXPECT_EQ(item.m_ui32RenderingFlags, 11u);
    EXPECT_TRUE(_lwLinkListEmpty(&LwEngineInstance->m_lDirtyFrameList));
    EXPECT_EQ(root.m_pFrame->object.internalFlags & 0x03, 0);
    // The 3D pass left its fog distance: far x fog start x 0.01, and the background's 3D fog switch.
    LwCamera* pCamera = w.Screen()->m_pMainCamera;
    EXPECT_FLOAT_EQ(LwCameraGetFogDistance(pCamera), 100.0f * 0.8f * 0.01f);
    EXPECT_EQ(r.m_ui32Flags & 1, 0u);
    EXPECT_FLOAT_EQ(r.m_fDistanceSortingFactor, 1.0f / (100.0f * 100.0f));

    // The level's post-load puts the video manager first again.
    r.RemoveRendableObject(r.m_pVideoManager);
    r.AddRendeableObject(&item);
    r.AddRendeableObject(r.m_pVideoManager);
    r.RemoveRendableObject(&item);
    r.AddRendeableObject(&item);
    EXPECT_EQ(RendererListed(r).front(), &item);
    r.PostLoad(eSerializationLevel);
    std::vector<IRendableObject*> listed = RendererListed(r);
    EXPECT_EQ(listed.front(), r.m_pVideoManager);
    EXPECT_EQ(listed.size(), 7u);
    r.m_pRootNode = nullptr;
}

// A camera that cannot begin its update (here: no frame) draws nothing, and
// its pass still empties its accumulators: an object left linked would be
// pushed again next frame and its list would close on itself.
TEST(CRendererTest, APassWhoseCameraCannotBeginStillEmptiesItsAccumulators)
{
    CGraphicWorld w(true);
    ASSERT_NE(w.m_pRenderer, nullptr);
    CRenderer& r = *w.m_pRenderer;
    CRendererItem background(1.0f, 3), sorted(2.0f, 11), screen(3.0f, 17);
    for (CRendererItem* pItem : {&background, &sorted, &screen})
    {
        r.AddRendeableObject(pItem);
    }
    LwCamera* apCameras[] = {w.Screen()->m_pMainCamera, w.Screen()->m_pScreenSpaceCamera};
    LwFrame* apFrames[2];
    for (int i = 0; i < 2; ++i)
    {
        apFrames[i] = LwCameraGetFrame(apCameras[i]);
        LwCameraSetFrame(apCameras[i], nullptr);
    }
    for (int iFrame = 0; iFrame < 2; ++iFrame)
    {
        w.m_Graphic.Update(nullptr);
        for (uint32_t i = 0; i < c_u32AccumulatorCount; ++i)
        {
            ASSERT_TRUE(r.m_apAccumulators[i]->IsEmpty()) << "frame " << iFrame << ", accumulator " << i;
        }
        for (CRendererItem* pItem : {&background, &sorted, &screen})
        {
            ASSERT_EQ(pItem->m_pAccumulatorNext, nullptr);
            EXPECT_EQ(pItem->m_iExtractions, iFrame + 1);
        }
    }
    for (int i = 0; i < 2; ++i)
    {
        LwCameraSetFrame(apCameras[i], apFrames[i]);
    }
    for (CRendererItem* pItem : {&background, &sorted, &screen})
    {
        r.RemoveRendableObject(pItem);
    }
}

TEST(CRendererTest, EachAccumulatorKeepsTheOrderOfItsKind)
{
    CGraphicWorld w;
    ASSERT_NE(w.m_pRenderer, nullptr);
    IAccumulator** pp = w.m_pRenderer->m_apAccumulators;
    char const c_aKinds[] = "ABCDABCEDADFAGGAFFBFA";
    for (uint32_t i = 0; i < c_u32AccumulatorCount; ++i)
    {
        char cKind = c_aKinds[i];
        CRendererItem x(1.0f, i), y(3.0f, i), z(1.0f, i);
        for (CRendererItem* p : {&x, &y, &z})
        {
            KAddToAccumulator(pp, p);
        }
        bool bPlain = cKind >= 'B' && cKind <= 'E';
        std::vector<IRendableObject*> expected = bPlain ? std::vector<IRendableObject*>{&z, &y, &x}
                                                        : std::vector<IRendableObject*>{&y, &x, &z};
        // Handed over again (a node reached twice in a frame), before and
        // after the list is read, first, middle and last: nothing changes,
        // where a second link would close the list on itself.
        for (int iRead = 0; iRead < 2; ++iRead)
        {
            for (CRendererItem* p : {&z, &y, &x})
            {
                KAddToAccumulator(pp, p);
            }
            ASSERT_EQ(RendererList(pp[i]->GetFirst()), expected) << i << " " << cKind;
        }
        EXPECT_EQ((x.m_ui32RenderingFlags & IRendableObject::c_u32InSortedMainList) != 0, cKind == 'A') << i;
        pp[i]->Clear();
        EXPECT_TRUE(pp[i]->IsEmpty());
        for (CRendererItem* p : {&x, &y, &z})
        {
            EXPECT_EQ(p->m_pAccumulatorNext, nullptr);
            EXPECT_EQ(p->m_ui32RenderingFlags, i);
        }
    }
    // An index from data past the 21 extracts nothing.
    CRendererItem stray(1.0f, 25);
    KAddToAccumulator(pp, &stray);
    for (uint32_t i = 0; i < c_u32AccumulatorCount; ++i)
    {
        EXPECT_TRUE(pp[i]->IsEmpty()) << i;
    }
}

TEST(CRendererTest, PriorityChildrenGoToTheListOfTheirDepth)
{
    CGraphicWorld w;
    ASSERT_NE(w.m_pRenderer, nullptr);
    IAccumulator* pA = w.m_pRenderer->m_apAccumulators[0];
    CRendererItem chain[8];
    for (int i = 1; i < 8; ++i)
    {
        chain[i].SetPriorityParent(&chain[i - 1]);
    }
    for (int iTimes = 0; iTimes < 2; ++iTimes)  // the second time changes nothing
    {
        for (CRendererItem& item : chain)
        {
            pA->AddRendableObject(&item);
        }
    }
    ASSERT_EQ(RendererList(pA->GetPriorityFirst(4)).size(), 3u);
    EXPECT_EQ(RendererList(pA->GetFirst()), (std::vector<IRendableObject*>{&chain[0]}));
    for (int d = 0; d < 4; ++d)
    {
        EXPECT_EQ(RendererList(pA->GetPriorityFirst(d)), (std::vector<IRendableObject*>{&chain[d + 1]})) << d;
    }
    // Deeper than five ancestors: the last list.
    EXPECT_EQ(RendererList(pA->GetPriorityFirst(4)),
              (std::vector<IRendableObject*>{&chain[7], &chain[6], &chain[5]}));
    EXPECT_EQ(chain[3].m_ui32RenderingFlags & IRendableObject::c_u32InSortedMainList, 0u);
    pA->Clear();
    EXPECT_TRUE(pA->IsEmpty());

    // A loaded loop ends the count at five.
    CRendererItem p, q;
    p.m_pPriorityParent = &q;
    q.m_pPriorityParent = &p;
    pA->AddRendableObject(&p);
    EXPECT_EQ(RendererList(pA->GetPriorityFirst(4)), (std::vector<IRendableObject*>{&p}));
    pA->Clear();

    // Parents that would close a loop are refused.
    CRendererItem a, b, c;
    b.SetPriorityParent(&a);
    c.SetPriorityParent(&b);
    a.SetPriorityParent(&c);
    EXPECT_EQ(a.m_pPriorityParent, nullptr);
    a.SetPriorityParent(&a);
    EXPECT_EQ(a.m_pPriorityParent, nullptr);
    c.SetPriorityParent(&a);
    EXPECT_EQ(c.m_pPriorityParent, &a);
}

TEST(CRendererTest, TheDirtyFlushStopsAtItsLimitAndKeepsTheRestListed)
{
    CGraphicWorld w;
    ASSERT_NE(w.m_pRenderer, nullptr);
    w.m_pRenderer->PostUpdateSceneGraph();
    ASSERT_TRUE(_lwLinkListEmpty(&LwEngineInstance->m_lDirtyFrameList));
    std::vector<LwFrame*> frames(CRenderer::c_u32DirtyFlushLimit + 2);
    for (LwFrame*& rp : frames)
    {
        rp = LwFrameCreate();
        ASSERT_NE(rp, nullptr);
        FrameUpdateObjects(rp);
    }
    w.m_pRenderer->PostUpdateSceneGraph();
    int iStillMarked = 0;
    for (LwFrame* p : frames)
    {
        iStillMarked += (p->object.internalFlags & 0x03) != 0;
    }
    // The two left over keep their marks and their place, and go at the next flush.
    EXPECT_EQ(iStillMarked, 2);
    EXPECT_FALSE(_lwLinkListEmpty(&LwEngineInstance->m_lDirtyFrameList));
    w.m_pRenderer->PostUpdateSceneGraph();
    EXPECT_TRUE(_lwLinkListEmpty(&LwEngineInstance->m_lDirtyFrameList));
    for (LwFrame* p : frames)
    {
        EXPECT_EQ(p->object.internalFlags & 0x03, 0);
        LwFrameDestroy(p);
    }
}

TEST(CRendererTest, TheRenderStateStackHoldsTwenty)
{
    CGraphicWorld w;
    ASSERT_NE(w.m_pRenderer, nullptr);
    CRenderer& r = *w.m_pRenderer;
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_TRUE(r.PushRenderStates()) << i;
    }
    EXPECT_FALSE(r.PushRenderStates());
    EXPECT_EQ(r.m_ui32RenderStateDepth, 20u);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_TRUE(r.PopRenderStates()) << i;
    }
    EXPECT_FALSE(r.PopRenderStates());
}

// The graphics module's level block as the test writer makes it: the
// managers it lists are the module's own, each listed once, and the
// renderer's post-load puts the video manager first, whether it was listed
// or not.
TEST(CRendererTest, ALevelListsTheRenderersOwnManagersWithTheVideoManagerFirst)
{
    struct SCase
    {
        char const* m_szWhat;
        std::vector<unsigned> m_Listed;
        std::vector<std::string> m_Expected;
    };
    std::vector<std::string> const six = {"video", "spawn", "background", "clone", "2d", "light"};
    SCase const aCases[] = {
        {"the six in the game data's order", kgl::RendererManagerIds(), six},
        {"the video manager first in the file", {39, 36, 16, 3, 26, 46}, six},
        {"the 2D manager twice", {16, 16}, {"video", "2d"}},
        {"none", {}, {"video"}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        kwn::CLoadingWorld lw;
        kgl::CSceneHost host;
        CKParams params;
        CKGraphic graphic;
        lw.m_World.m_pPages->SetGraphicModule(&graphic);
        CRenderer* pRenderer = graphic.CreateRender(&params);
        ASSERT_NE(pRenderer, nullptr);
        kwn::SLevelClass module(0, 2, 0);
        kgl::SRendererBlock block;
        block.m_Fog = CColor{10, 20, 30, 40};
        block.m_fFogStart = 0.25f;
        block.m_u32Flags = 0x0F;
        block.m_Listed = c.m_Listed;
        module.m_Level = {{&graphic, [&](IKFile* f) { return kgl::WriteTestRendererBlock(f, block); }}};
        std::vector<kwn::SLevelClass> classes = kgl::TestRendererManagerClasses(c.m_Listed);
        classes.push_back(module);
        lw.Put("LVL002\\LVL02.KWN", kwn::CLevelWriter(classes).Level());
        ASSERT_EQ(lw.m_Loading.ImportKLevel(2), 1);

        EXPECT_EQ(pRenderer->m_FogColor, (CColor{10, 20, 30, 40}));
        EXPECT_EQ(pRenderer->m_fFogStart, 0.25f);
        EXPECT_EQ(pRenderer->m_ui32Flags, 0x01u) << "the stop bits cleared";
        std::map<IRendableObject const*, std::string> const names = {
            {pRenderer->m_pVideoManager, "video"}, {pRenderer->m_pSpawnManager, "spawn"},
            {pRenderer->m_pBackgroundManager, "background"}, {pRenderer->m_pCloneManager, "clone"},
            {pRenderer->m_pManager2d, "2d"}, {pRenderer->m_pLightManager, "light"}};
        std::vector<std::string> listed;
        for (IRendableObject* p : RendererListed(*pRenderer))
        {
            auto it = names.find(p);
            listed.push_back(it == names.end() ? "?" : it->second);
        }
        EXPECT_EQ(listed, c.m_Expected);
        for (auto const& [p, sName] : names)
        {
            bool const bExpected = std::find(c.m_Expected.begin(), c.m_Expected.end(), sName) != c.m_Expected.end();
            EXPECT_EQ(pRenderer->IsRendableListed(p), bExpected) << sName;
        }
        lw.m_Loading.UnloadStream(-1);
        graphic.DestroyModule();
        lw.m_World.m_pPages->SetGraphicModule(nullptr);
    }
}

// A class the writer has no empty block for fails the file's writing.
TEST(CRendererTest, TheTestWriterKnowsOnlyTheSixManagers)
{
    CKTestMemFile file;
    EXPECT_FALSE(kgl::WriteTestEmptyManager(&file, 28)) << "the Flash manager";
    for (unsigned uId : kgl::RendererManagerIds())
    {
        EXPECT_TRUE(kgl::WriteTestEmptyManager(&file, uId)) << uId;
    }
}
