/*
 * Exercises the pipeline with layers, blocs and render modules that write their calls into a
 * string, so that a test can compare whole sequences. Layers are added, linked by input
 * dependencies and then ordered explicitly; Render walks the order computed last, so an added or
 * newly enabled layer waits for the next ordering, while a removed one drops out at once. A layer
 * belongs to the pipeline from AddLayer until RemoveLayer, which gives it back to the caller.
 * Other tests cover lookup by name and type, render target sizes and attachments, class
 * registration, the choice of shadow cache, and the hooks told when a layer leaves.
 */
#include "Common/Render/qRenderPipeline.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Common/Kernel/qAssertion.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderPipeline_testutil.h"
#include "Common/Render/qViewRenderLayer.h"

namespace
{
// Joins the names in drawing order with single spaces; an empty order gives an empty string.
std::string RenderOrderOf(qCRenderPipeline const& a_roPipeline)
{
    std::string s;
    qCTNodeList<qIRenderLayer, 0> const& rl = a_roPipeline.GetRenderOrder();
    for (qIRenderLayer* p = rl.GetFirst(); !rl.IsEnd(p); p = p->GetNext())
        s += std::string(s.empty() ? "" : " ") + p->GetName().m_sz;
    return s;
}

// Layers by name; each added to the pipeline in the order given.
struct qSPipelineFixture
{
    qCLogRenderLayer& Add(char const* a_szName, bool a_bEnabled)
    {
        // The pipeline owns the layer from AddLayer on, so the returned reference is good until
        // the layer is removed and deleted, or the fixture ends.
        qCLogRenderLayer* const p = new qCLogRenderLayer(m_sLog, a_szName, a_bEnabled);
        m_oPipeline.AddLayer(*p);
        return *p;
    }
    // Declared before the pipeline and so destroyed after it: the layers still refer to this log
    // while the pipeline destroys them.
    std::string m_sLog;
    qCRenderPipeline m_oPipeline;
};

bool s_bCycleWarned = false;
// Installed as a plain function, hence the flag at file level. Each failure overwrites the flag,
// so it tells whether the latest one was a warning.
bool RecordCycleWarning(qCAssertParam const& a_roParam)
{
    s_bCycleWarned = a_roParam.m_eType == qAssertion::eWarning;
    return true;
}
} // namespace

TEST(qCRenderPipeline, OrdersLayersFromTheirInputsAndDrawsOnlyWhatIsEnabledOrNeeded)
{
    struct qSCase
    {
        char const* m_szCase;
        // Lambdas without captures convert to this plain pointer, so a case works on the fixture
        // it is given.
        void (*m_pfBuild)(qSPipelineFixture&);
        char const* m_szOrder;
    };
    qSCase const aCases[] = {
        {"two enabled layers: the later one first",
         [](qSPipelineFixture& f) { f.Add("A", true), f.Add("B", true); }, "B A"},
        {"inputs in their order, then the dependant",
         [](qSPipelineFixture& f) {
             // A and B are disabled but drawn, because the enabled D needs them. Between
             // themselves they keep the order of D's inputs, not the later-first order of
             // independent layers.
             qCLogRenderLayer& a = f.Add("A", false);
             qCLogRenderLayer& b = f.Add("B", false);
             qCLogRenderLayer& d = f.Add("D", true);
             d.AddInputDependency(a), d.AddInputDependency(b);
         },
         "A B D"},
        {"a shared input before both dependants",
         [](qSPipelineFixture& f) {
             // S is wanted twice and drawn once, ahead of both. D2 precedes D1 by the rule of the
             // first case, the later layer first.
             qCLogRenderLayer& d1 = f.Add("D1", true);
             qCLogRenderLayer& d2 = f.Add("D2", true);
             qCLogRenderLayer& s = f.Add("S", false);
             d1.AddInputDependency(s), d2.AddInputDependency(s);
         },
         "S D2 D1"},
        {"a chain whose last layer only is enabled renders whole",
         [](qSPipelineFixture& f) {
             // Need passes down the chain: P3 is enabled and pulls in P2, which pulls in P1,
             // though both are disabled.
             qCLogRenderLayer& p1 = f.Add("P1", false);
             qCLogRenderLayer& p2 = f.Add("P2", false);
             qCLogRenderLayer& p3 = f.Add("P3", true);
             p3.AddInputDependency(p2), p2.AddInputDependency(p1);
         },
         "P1 P2 P3"},
        {"a disabled layer nobody needs is not drawn, nor its inputs through it",
         [](qSPipelineFixture& f) {
             // Y is an input of X, but X is itself neither enabled nor needed, so nothing reaches
             // Y.
             qCLogRenderLayer& x = f.Add("X", false);
             qCLogRenderLayer& y = f.Add("Y", false);
             f.Add("Z", true);
             x.AddInputDependency(y);
         },
         "Z"},
        {"an input outside the pipeline is skipped",
         [](qSPipelineFixture& f) {
             // Static because d still refers to the outside layer after this function returns. The
             // layer is enabled and wanted as an input, and still left out, since it was not added
             // to the pipeline.
             static std::string s_sOutsideLog;
             static qCLogRenderLayer s_oOutside(s_sOutsideLog, "Outside", true);
             qCLogRenderLayer& d = f.Add("D", true);
             d.AddInputDependency(s_oOutside);
             // A is added after D and still comes first, being its input.
             d.AddInputDependency(f.Add("A", false));
         },
         "A D"},
    };
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        qSPipelineFixture f;
        c.m_pfBuild(f);
        f.m_oPipeline._ComputeLayersOrdering();
        EXPECT_EQ(RenderOrderOf(f.m_oPipeline), c.m_szOrder);
    }
}

TEST(qCRenderPipeline, RanksInputsBelowTheirDependantAndRecomputesOnDemand)
{
    qSPipelineFixture f;
    qCLogRenderLayer& a = f.Add("A", false);
    qCLogRenderLayer& b = f.Add("B", false);
    qCLogRenderLayer& d = f.Add("D", true);
    d.AddInputDependency(a);
    d.AddInputDependency(b);
    qIRenderLayer* apLayers[] = {&a, &b, &d};
    // Parallel to apLayers: entry i is the rank of layer i. All start at the highest value, and a
    // lower rank is drawn earlier.
    unsigned int auRanks[] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    qCTBuffer<unsigned int> oRanks(auRanks, 3);
    d.ComputeOrdering(qCTBuffer<qIRenderLayer*>(apLayers, 3), oRanks);
    // d keeps the top rank and its inputs go below it, the first input lowest: 0xFFFFFFFF - 3 for
    // a and 0xFFFFFFFF - 2 for b. So a is drawn before b, and both before d.
    EXPECT_EQ(auRanks[0], 0xFFFFFFFCu);
    EXPECT_EQ(auRanks[1], 0xFFFFFFFDu);
    EXPECT_EQ(auRanks[2], 0xFFFFFFFFu);

    // Disabled and ordered again: nothing is drawn.
    f.m_oPipeline._ComputeLayersOrdering();
    EXPECT_EQ(RenderOrderOf(f.m_oPipeline), "A B D");
    d.SetEnabled(false);
    EXPECT_EQ(RenderOrderOf(f.m_oPipeline), "A B D");   // only a new ordering changes it
    f.m_oPipeline._ComputeLayersOrdering();
    // With d off, nothing needs a and b any more, so they go too.
    EXPECT_EQ(RenderOrderOf(f.m_oPipeline), "");

    // A layer added after the ordering gets no call until the next one.
    d.SetEnabled(true);
    f.m_oPipeline._ComputeLayersOrdering();
    f.Add("Late", true);
    qCGfxView oView;
    f.m_sLog.clear();
    f.m_oPipeline.Render(oView);
    EXPECT_EQ(f.m_sLog.find("Late"), std::string::npos) << f.m_sLog;
    f.m_oPipeline._ComputeLayersOrdering();
    // Late and D are both enabled and Late was added later, so it comes before D; the inputs A and
    // B still precede both.
    EXPECT_EQ(RenderOrderOf(f.m_oPipeline), "A B Late D");
}

TEST(qCRenderPipeline, AnInputCycleIsNotEnteredTwiceAndARemovedLayerLeavesTheRenderOrder)
{
    // The failure function is shared by the whole process, so the previous one is kept and put
    // back for the tests that follow.
    qAssertion::tFailurePf const pfPrevious = qAssertion::GetFailureFunction();
    qAssertion::SetFailureFunction(&RecordCycleWarning);
    {
        qSPipelineFixture f;
        qCLogRenderLayer& a = f.Add("A", true);
        qCLogRenderLayer& b = f.Add("B", false);
        // Each is now the other's input, so no order can satisfy both. The ordering has to end,
        // warn, and still list each layer once; b appears although disabled, because a needs it.
        a.AddInputDependency(b);
        b.AddInputDependency(a);
        s_bCycleWarned = false;
        f.m_oPipeline._ComputeLayersOrdering();   // ends
        EXPECT_TRUE(s_bCycleWarned);
        EXPECT_EQ(RenderOrderOf(f.m_oPipeline), "A B");

        // Removed, then destroyed by its caller before any new ordering: the
        // render order no longer reaches it.
        f.m_oPipeline.RemoveLayer(b);
        EXPECT_EQ(b.GetPipeline(), nullptr);
        EXPECT_EQ(RenderOrderOf(f.m_oPipeline), "A");
        // Emptied before b is destroyed, so that a holds no pointer to a layer that is gone.
        a.m_vpInputs.Clear();
        delete &b;
        qCGfxView oView;
        // No new ordering was made: this frame walks the order that RemoveLayer has already
        // shortened.
        f.m_oPipeline.Render(oView);
        EXPECT_EQ(f.m_oPipeline.GetLayerCount(), 1u);
    }
    // The checks above are EXPECTs, which do not leave the test when they fail, so this line is
    // reached either way.
    qAssertion::SetFailureFunction(pfPrevious);
}

TEST(qCRenderPipeline, AFrameUpdatesEveryLayerThenRendersEachWithItsPostRender)
{
    qSRenderCallLog oLog;
    qCFrameRecordingModule oModule(oLog);
    qSPipelineFixture f;
    // Module, layers, bloc and shadow layer share this one string, which puts their calls in one
    // sequence. The layers below are therefore not made with f.Add, which would log to the
    // fixture's own string.
    std::string& rsLog = oLog.m_s;
    qCRenderPipeline& roPipeline = f.m_oPipeline;
    qCLogRenderLayer* const pA = new qCLogRenderLayer(rsLog, "A", true);
    qCLogRenderLayer* const pB = new qCLogRenderLayer(rsLog, "B", true);
    roPipeline.AddLayer(*pA);
    roPipeline.AddLayer(*pB);
    roPipeline._ComputeLayersOrdering();
    qCLogRenderBloc oBloc(rsLog);
    roPipeline.RegisterRenderPipelineBloc(oBloc);
    qCTestPipelineSettings const oProbe;
    // Asking for the class makes its current object although no user is pushed; without one the
    // bloc would get no ApplySettings in the first frame.
    ASSERT_NE(roPipeline.GrabSettingsStack().GetCurSettingsOfType(oProbe), nullptr);
    // A free shadow layer: the cache drops it when the default map size changes.
    qCLogShadowLayer* const pShadow = new qCLogShadowLayer(rsLog, "Shadow");
    roPipeline.GrabShadowLayerCache().m_lFreeLayers.AddLast(*pShadow);
    // Set by hand to match the layer that was put straight into the free list.
    roPipeline.GrabShadowLayerCache().m_uAllocatedCount = 1;
    oModule.SetDefaultShadowMapSize(1024);

    qCGfxView oView;
    rsLog.clear();
    roPipeline.Render(oView);
    // The settings reach the bloc before a layer is updated, and both updates come before the
    // first render. Updates and renders both run B then A, the later layer first. The number in
    // Render is the frame counter, 1 here and 2 in the next frame.
    EXPECT_EQ(rsLog, "BeginRenderingOnView ApplySettings(0.00) Update(B) Update(A) Render(B,1) PostRender(B) "
                     "Render(A,1) PostRender(A) EndRenderingOnView ");
    EXPECT_FALSE(roPipeline.GrabSettingsStack().IsDirty());

    // Nothing changed: no rebuild; the counter grows by one a frame; a new
    // default map size frees the cache's layers after the last layer.
    oModule.SetDefaultShadowMapSize(2048);
    rsLog.clear();
    roPipeline.Render(oView);
    EXPECT_EQ(rsLog, "BeginRenderingOnView Update(B) Update(A) Render(B,2) PostRender(B) Render(A,2) PostRender(A) "
                     "~Shadow EndRenderingOnView ");
    EXPECT_EQ(roPipeline.GrabShadowLayerCache().m_uAllocatedCount, 0u);
    EXPECT_EQ(roPipeline.GetFrameCounter(), 2u);
    // oBloc was declared after f and is destroyed before it, so it is taken off the pipeline
    // first.
    roPipeline.UnregisterRenderPipelineBloc(oBloc);
}

TEST(qCRenderPipeline, FindsLayersAndPassesByNameAndType)
{
    qCRenderPipeline oPipeline;
    qCViewRenderLayer* const pBase = new qCViewRenderLayer;
    pBase->SetName("Base Layer"_qs);
    qCRenderPass* const pBaseOpaque = pBase->AddDefaultOpaquePass();
    qCViewRenderLayer* const pScene = new qCViewRenderLayer;
    pScene->SetName("scene"_qs);
    qCRenderPass* const pSceneOpaque = pScene->AddDefaultOpaquePass();
    qCRenderPass* const pShadows = pScene->AddManualOpaquePass("Shadows"_qs);
    qCDependantRenderLayer* const pPost = new qCDependantRenderLayer;
    pPost->SetName("Post"_qs);
    // Its empty name serves the lookups that start with a dot and the name lists further down.
    qCDependantRenderLayer* const pUnnamed = new qCDependantRenderLayer(qCTStr<char>());
    oPipeline.AddLayer(*pBase);
    oPipeline.AddLayer(*pScene);
    oPipeline.AddLayer(*pPost);
    oPipeline.AddLayer(*pUnnamed);
    oPipeline.AddAlternatePassName("Post.Opaque"_qs, *pShadows);
    oPipeline.AddAlternatePassName("X.Y"_qs, *pShadows);
    oPipeline.AddAlternatePassName("Opaque"_qs, *pShadows);   // undotted: never consulted

    // The match is on the exact class: pBase was added first and its class derives from
    // qCDependantRenderLayer, yet pPost is found. Among layers of one class the first added wins.
    EXPECT_EQ(oPipeline.FindLayerByType(*qCTRegisterClass<qCDependantRenderLayer>::MetaClass()), pPost);
    EXPECT_EQ(oPipeline.FindLayerByType(*qCTRegisterClass<qCViewRenderLayer>::MetaClass()), pBase);
    // No layer is of the abstract base class itself, so nothing is found, although all four derive
    // from it.
    EXPECT_EQ(oPipeline.FindLayerByType(*qCTRegisterClass<qIRenderLayer>::MetaClass()), nullptr);
    EXPECT_EQ(oPipeline.FindLayerByName("scene"_qs), pScene);
    // Names are compared with their case.
    EXPECT_EQ(oPipeline.FindLayerByName("Scene"_qs), nullptr);

    // Used once as the layer part and once as the pass part: an overlong name simply has to match
    // nothing.
    std::string const sLong(300, 'L');
    // Bytes above 0x7F are negative where char is signed, which matters to code that compares them
    // or uses them as an index.
    std::string const sHigh = "\xC3\xA9\xFF.Opaque";
    struct
    {
        std::string m_sName;
        qCRenderPass* m_pExpected;
    } const aCases[] = {
        {"Opaque", pBaseOpaque},            // the first view layer's
        {"Shadows", pShadows},
        {"Base Layer.Opaque", pBaseOpaque},
        {"scene.Opaque", pSceneOpaque},
        {"Base Layer.Shadows", nullptr},    // only in that layer
        {"Base Layer.", nullptr},
        {"Post.Opaque", nullptr},           // a named layer that is no view layer; its alias ignored
        {"X.Y", pShadows},                  // no layer "X": the alias
        {"X.Z", nullptr},
        {"", nullptr},
        {".", nullptr},
        {"a.", nullptr},
        {".b", nullptr},                    // the unnamed layer is no view layer
        {"scene.Opaque.x", nullptr},
        {sLong + ".Opaque", nullptr},
        {"scene." + sLong, nullptr},
        {sHigh, nullptr},
    };
    for (auto const& c : aCases)
    {
        // Cut to 40 characters so that the 300-letter names do not flood a failure message.
        SCOPED_TRACE(c.m_sName.substr(0, 40));
        EXPECT_EQ(oPipeline.FindRenderPassByName(qCTStr<char>(c.m_sName)), c.m_pExpected);
    }

    // A material forces its primitives into the pass it names.
    qCMaterial oMaterial;
    EXPECT_EQ(oMaterial.GetForceRenderPass(oPipeline), nullptr);
    oMaterial.m_sForceRenderPassName = "scene.Opaque"_qs;
    EXPECT_EQ(oMaterial.GetForceRenderPass(oPipeline), pSceneOpaque);
    oMaterial.m_sForceRenderPassName = "Missing"_qs;
    // A name that matches no pass forces nothing, the same result as before a name was set.
    EXPECT_EQ(oMaterial.GetForceRenderPass(oPipeline), nullptr);

    qCTVector<qCTString<char>> vNames;
    oPipeline.ListLayerNames(vNames, false);
    // Four layers give three names, as the unnamed one is left out; with true, the list is
    // narrowed to the view layers. The ASSERT protects the index on the next line.
    ASSERT_EQ(vNames.GetLength(), 3u);
    EXPECT_EQ(vNames[2].Str(), "Post"_qs);
    vNames.Clear();
    oPipeline.ListLayerNames(vNames, true);
    ASSERT_EQ(vNames.GetLength(), 2u);
    EXPECT_EQ(vNames[1].Str(), "scene"_qs);
}

TEST(qCRenderPipeline, LayerTargetsFollowTheViewSizeTimesTheFactorAndLinkedLayersShareTextures)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    {
        qCTResourcePtr<qCGfxView> pView = qCGfxView::Request(qCGfxView::DynamicRef(), g_oGfxViewLibrary.GetDefaultRscRequest());
        ASSERT_NE(pView.Get(), nullptr);
        pView->SetSize(qCUInt2(1280, 720));
        std::string sLog;
        qCRenderPipeline oPipeline;
        qCLogRenderLayer* const pA = new qCLogRenderLayer(sLog, "A");
        qCLogRenderLayer* const pB = new qCLogRenderLayer(sLog, "B");
        oPipeline.AddLayer(*pA);
        oPipeline.AddLayer(*pB);
        // Set before the target is created, which takes it into account: 1280 x 720 times 0.5
        // gives 640 x 360.
        pA->UpdateAutoRenderTargetSizeFactor(0.5f);
        pA->CreateColorAndDepthRt(pView, qSTexturePixelFormat::RGBA16F, 2);
        qCRenderTarget const* const pTarget = pA->GetRenderTarget().Get();
        ASSERT_NE(pTarget, nullptr);
        EXPECT_EQ(pTarget->GetSize(), qCUInt2(640, 360));
        EXPECT_EQ(pTarget->GetColorCount(), 2u);
        ASSERT_NE(pTarget->GetDepth().Get(), nullptr);
        EXPECT_EQ(pTarget->GetDepth()->m_uPixelFormat, qSTexturePixelFormat::Depth);
        EXPECT_EQ(pTarget->GetColor(1)->m_uPixelFormat, qSTexturePixelFormat::RGBA16F);

        // pB gets a target object of its own that refers to pA's textures. Its size is theirs,
        // though the factor of 0.5 was set on pA alone.
        pB->CreateLinkedColorsAndDepthFromRL(pView, *pA);
        qCRenderTarget const* const pShared = pB->GetRenderTarget().Get();
        ASSERT_NE(pShared, nullptr);
        EXPECT_NE(pShared, pTarget);
        EXPECT_EQ(pShared->GetSize(), qCUInt2(640, 360));
        EXPECT_EQ(pShared->GetColor(0).Get(), pTarget->GetColor(0).Get());
        EXPECT_EQ(pShared->GetColor(1).Get(), pTarget->GetColor(1).Get());
        EXPECT_EQ(pShared->GetDepth().Get(), pTarget->GetDepth().Get());

        // A non-finite factor keeps the view's size; the update then refuses it.
        pB->UpdateAutoRenderTargetSizeFactor(std::numeric_limits<float>::infinity());
        // Replaces the linked target with one of pB's own, so that the sizes of the two layers can
        // part below.
        pB->CreateColorOnlyRt(pView, qSTexturePixelFormat::RGBA8, 1);
        EXPECT_EQ(pB->GetRenderTarget()->GetSize(), qCUInt2(1280, 720));
        oPipeline._ComputeLayersOrdering();
        pView->SetSize(qCUInt2(1000, 500));
        oPipeline.Render(*pView);
        // The view's new size reaches pA as 1000 x 500 times 0.5. pB stays at the old 1280 x 720,
        // because its infinite factor gives the update no size to use.
        EXPECT_EQ(pA->GetRenderTarget()->GetSize(), qCUInt2(500, 250));
        EXPECT_EQ(pB->GetRenderTarget()->GetSize(), qCUInt2(1280, 720));
    }
    // Runs after the block has let go of the view, the pipeline and its layers, and while oModule
    // still exists.
    g_oGfxViewLibrary.FlushPendingResources();
}

TEST(qCRenderPipeline, LayerAndSettingsClassesAreRegisteredUnderTheirIds)
{
    struct
    {
        // Saved settings carry 256747207 in their text, so that id belongs to the data format as
        // well as to the code.
        unsigned int m_uId;
        char const* m_szName;
        unsigned int m_uParent;             // 0: a root
        bool m_bAbstract;
    } const aRows[] = {
        {75659467, "qIRenderLayer", 0, true},
        {84407603, "qCDependantRenderLayer", 75659467, false},
        {75659950, "qCViewRenderLayer", 84407603, false},
        {256747207, "qIRenderPipelineSettings", 1941868, false},
    };
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_szName);
        qIMetaClass const* const p = qCMetaClassLister::GrabInstance().TryFindMetaClass(r.m_uId);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(p->GetName().m_sz), r.m_szName);
        EXPECT_EQ(p->GetSuperClass() ? p->GetSuperClass()->GetId() : 0u, r.m_uParent);
        EXPECT_EQ(p->HasFlag(qIMetaItem::c_uFlagAbstract), r.m_bAbstract);
    }
    qIMetaClass const* const pSettings = qCTRegisterClass<qIRenderPipelineSettings>::MetaClass();
    EXPECT_EQ(std::string(pSettings->GetLabel().m_sz), "Render Pipeline Settings");
    // Minor 1 is the one that brought the enabled flag into the saved data.
    EXPECT_EQ(pSettings->GetVersion(), qMakeClassVersion(1, 1));
    EXPECT_NE(pSettings->FindAttribute(166241058, false), nullptr);
    qCDependantRenderLayer const oDefault;
    EXPECT_EQ(oDefault.GetName().Str(), "Render layer"_qs);
    EXPECT_FALSE(oDefault.IsEnabled());
    // A factor of 1 leaves the view's size as it is.
    EXPECT_EQ(qCViewRenderLayer().m_fAutoSizeFactor, 1.0f);
}

TEST(qCRenderPipeline, EachTargetCreationGivesItsSizeAndAttachments)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    {
        qCTResourcePtr<qCGfxView> pView = qCGfxView::Request(qCGfxView::DynamicRef(), g_oGfxViewLibrary.GetDefaultRscRequest());
        ASSERT_NE(pView.Get(), nullptr);
        // View, colour and depth differ in size, so a row's expected size shows its source: 150 x
        // 100 is half the view, 64 x 32 the colour texture and 16 x 8 the depth texture.
        pView->SetSize(qCUInt2(300, 200));
        qCTResourcePtr<qCTexture> const pColor = qCTexture::RequestEmpty(qCUInt2(64, 32), qCRscRequest(1));
        qCTResourcePtr<qCTexture> const pDepth = qCTexture::RequestEmpty(qCUInt2(16, 8), qCRscRequest(1));
        qSTexturePixelFormat::Type const aeFormats[3] = {qSTexturePixelFormat::RGBA8, qSTexturePixelFormat::R8,
                                                         qSTexturePixelFormat::RGBA16F};
        struct
        {
            char const* m_szCase;
            // One signature for all the creations; each lambda names the arguments it uses and
            // ignores the rest.
            void (*m_pfCreate)(qIRenderLayer&, qCTResourcePtr<qCGfxView> const&, qCTResourcePtr<qCTexture> const&,
                               qCTResourcePtr<qCTexture> const&, qSTexturePixelFormat::Type const*);
            qCUInt2 m_oSize;
            unsigned int m_uColors;
            bool m_bDepth;
        } const aCases[] = {
            {"empty", [](qIRenderLayer& l, auto const& v, auto const&, auto const&, auto) { l.CreateEmptyRt(v); },
             qCUInt2(150, 100), 0, false},
            {"colours of a size", [](qIRenderLayer& l, auto const&, auto const&, auto const&, auto) {
                 // A size passed directly is taken as it is; the layer's factor of 0.5 is not
                 // applied.
                 l.CreateColorOnlyRt(qCUInt2(10, 20), qSTexturePixelFormat::R8, 3);
             },
             qCUInt2(10, 20), 3, false},
            {"at most four colours", [](qIRenderLayer& l, auto const& v, auto const&, auto const&, auto) {
                 // Nine are asked for and four are made: the count is limited, not refused.
                 l.CreateColorOnlyRt(v, qSTexturePixelFormat::RGBA8, 9);
             },
             qCUInt2(150, 100), 4, false},
            {"colours of their formats and depth", [](qIRenderLayer& l, auto const& v, auto const&, auto const&, auto f) {
                 l.CreateColorsAndDepthRt(v, f, 3);
             },
             qCUInt2(150, 100), 3, true},
            {"linked colour and depth", [](qIRenderLayer& l, auto const& v, auto const& c, auto const& d, auto) {
                 // With both textures given, the colour decides the size and the depth's 16 x 8
                 // plays no part.
                 l.CreateLinkedColorAndDepth(v, c, d);
             },
             qCUInt2(64, 32), 1, true},
            {"linked depth alone", [](qIRenderLayer& l, auto const& v, auto const&, auto const& d, auto) {
                 // A null colour is accepted: the target then has no colours and takes its size
                 // from the depth.
                 l.CreateLinkedColorAndDepth(v, qCTResourcePtr<qCTexture>(), d);
             },
             qCUInt2(16, 8), 0, true},
        };
        for (auto const& c : aCases)
        {
            SCOPED_TRACE(c.m_szCase);
            std::string sLog;
            // This layer is in no pipeline; creating a target does not need one.
            qCLogRenderLayer oLayer(sLog, "L");
            oLayer.UpdateAutoRenderTargetSizeFactor(0.5f);
            c.m_pfCreate(oLayer, pView, pColor, pDepth, aeFormats);
            qCRenderTarget const* const pTarget = oLayer.GetRenderTarget().Get();
            ASSERT_NE(pTarget, nullptr);
            EXPECT_EQ(pTarget->GetSize(), c.m_oSize);
            EXPECT_EQ(pTarget->GetColorCount(), c.m_uColors);
            EXPECT_EQ(pTarget->GetDepth().Get() != nullptr, c.m_bDepth);
            EXPECT_FALSE(pTarget->Ui_GetLocked());
        }
        // The table checks counts; these two layers check the slots. A linked target holds the
        // very textures passed in, and colours 1 and 2 have the formats at the same index of
        // aeFormats.
        std::string sLinked, sColors;
        qCLogRenderLayer oLinked(sLinked, "K");
        oLinked.CreateLinkedColorAndDepth(pView, pColor, pDepth);
        EXPECT_EQ(oLinked.GetRenderTarget()->GetColor(0).Get(), pColor.Get());
        EXPECT_EQ(oLinked.GetRenderTarget()->GetDepth().Get(), pDepth.Get());
        qCLogRenderLayer oColors(sColors, "C");
        oColors.CreateColorsAndDepthRt(pView, aeFormats, 3);
        EXPECT_EQ(oColors.GetRenderTarget()->GetColor(1)->m_uPixelFormat, qSTexturePixelFormat::R8);
        EXPECT_EQ(oColors.GetRenderTarget()->GetColor(2)->m_uPixelFormat, qSTexturePixelFormat::RGBA16F);
    }
    g_oGfxViewLibrary.FlushPendingResources();
}

TEST(qCViewRenderLayer, UsesItsPipelinesShadowCacheUnlessPreventedOrGivenItsOwn)
{
    qCRenderPipeline oPipeline;
    qCViewRenderLayer* const pLayer = new qCViewRenderLayer;
    qCShadowLayerCache oExternal;
    pLayer->SetExternalShadowCache(oExternal);      // chosen before AddLayer: replaced
    oPipeline.AddLayer(*pLayer);
    EXPECT_EQ(pLayer->GetShadowCache(), &oPipeline.GrabShadowLayerCache());
    pLayer->SetExternalShadowCache(oExternal);
    EXPECT_EQ(pLayer->GetShadowCache(), &oExternal);
    pLayer->CreateOwnShadowCache();
    // Kept for the check after RemoveLayer: the layer owns this cache and is not destroyed by its
    // removal, so the pointer stays valid.
    qCShadowLayerCache* const pOwn = pLayer->GetShadowCache();
    ASSERT_NE(pOwn, nullptr);
    EXPECT_NE(pOwn, &oExternal);
    // The own cache releases its free maps when the layer leaves the pipeline.
    std::string sLog;
    // The cache destroys the map when it releases it, which ~Map in the log shows. The count is
    // again set by hand to agree with the list.
    pOwn->m_lFreeLayers.AddLast(*new qCLogShadowLayer(sLog, "Map"));
    pOwn->m_uAllocatedCount = 1;
    oPipeline.RemoveLayer(*pLayer);
    EXPECT_EQ(sLog, "~Map ");
    EXPECT_EQ(pOwn->m_uAllocatedCount, 0u);
    pLayer->SetPreventShadows(true);
    EXPECT_EQ(pLayer->GetShadowCache(), nullptr);
    // Without the prevention this call would set the pipeline's cache, as it did above. It also
    // hands the layer back to the pipeline, which destroys it at the end.
    oPipeline.AddLayer(*pLayer);                    // prevented: no cache
    EXPECT_EQ(pLayer->GetShadowCache(), nullptr);
}

namespace
{
// Holds addresses of layers that may be gone by the time they are checked, so they are compared
// and never dereferenced.
std::vector<qIRenderLayer const*> s_vpLeavingHookSeen;
void _qRecordLeavingLayer(qIRenderLayer& a_roLayer) { s_vpLeavingHookSeen.push_back(&a_roLayer); }
} // namespace

TEST(qIRenderLayer, LeavingHooksHearOfEveryRemovedAndEveryDestroyedLayer)
{
    s_vpLeavingHookSeen.clear();
    ASSERT_TRUE(qIRenderLayer::AddLeavingHook(&_qRecordLeavingLayer));
    // The second registration reports success but adds nothing, as the count of 1 after the first
    // removal shows.
    ASSERT_TRUE(qIRenderLayer::AddLeavingHook(&_qRecordLeavingLayer));   // once only
    // Declared outside the block so that the addresses can still be compared once the pipeline has
    // destroyed the layers.
    qIRenderLayer* pA = nullptr;
    qIRenderLayer* pB = nullptr;
    qIRenderLayer* pC = nullptr;
    {
        qSPipelineFixture f;
        pA = &f.Add("A", true);
        pB = &f.Add("B", true);
        pC = &f.Add("C", true);
        EXPECT_TRUE(s_vpLeavingHookSeen.empty());
        f.m_oPipeline.RemoveLayer(*pB);
        ASSERT_EQ(s_vpLeavingHookSeen.size(), 1u);
        EXPECT_EQ(s_vpLeavingHookSeen[0], pB);
        EXPECT_EQ(pB->GetPipeline(), nullptr);
        delete pB;                                   // the caller's again: its destruction is told too
        ASSERT_EQ(s_vpLeavingHookSeen.size(), 2u);
        EXPECT_EQ(s_vpLeavingHookSeen[1], pB);
    }
    // The pipeline destroyed its own layers.
    ASSERT_EQ(s_vpLeavingHookSeen.size(), 4u);
    // B was told twice, at its removal and at its deletion; A and C add one each when the fixture
    // ends, in the order they were added, which makes 2 + 2 = 4.
    EXPECT_EQ(s_vpLeavingHookSeen[2], pA);
    EXPECT_EQ(s_vpLeavingHookSeen[3], pC);
    // One removal is enough, since the double registration was stored once. It also keeps the
    // layers of later tests out of the vector.
    qIRenderLayer::RemoveLeavingHook(&_qRecordLeavingLayer);
    {
        qSPipelineFixture f;
        f.Add("D", true);
    }
    EXPECT_EQ(s_vpLeavingHookSeen.size(), 4u) << "a removed hook hears nothing";
}
