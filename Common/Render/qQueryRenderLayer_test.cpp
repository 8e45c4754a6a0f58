// The query layer against a recording render module: what it issues per
// frame, which slot it writes, when it cancels, and the expected pixel count.
#include "Common/Render/qQueryRenderLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>

#include "Common/Basis/qCamera.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qRenderStates.h"

namespace
{
// Also logs the layer frame, the states and the queries (with their slot's
// address turned into "q0"/"q1" by the fixture).
class qCQueryLayerRecordingModule : public qCRecordingRenderModule
{
public:
    using qCRecordingRenderModule::qCRecordingRenderModule;
    void PrepareRender(qIRenderLayer&, qCGfxView const&) override { m_roLog.Add("PrepareRender"); }
    void EndRender(qIRenderLayer&, qCGfxView const&) override { m_roLog.Add("EndRender"); }
    void Clear(qCColor const&, bool, bool, bool) override { m_roLog.Add("Clear"); }
    void ApplyRenderStates(qCRenderStates const& a_ro) override
    {
        // Flags are printed only when set: depth test 2 with blend mode 0 and no writes gives
        // "States(t2 b0)", and colour writing turns it into "States(t2 cw b0)".
        m_roLog.Add("States(t" + std::to_string(a_ro.m_uDepthTest) + (a_ro.m_bDepthWrite ? " dw" : "") +
                    (a_ro.m_bColorWrite ? " cw" : "") + " b" + std::to_string(a_ro.m_uBlendMode) + ")");
    }
    void BeginQuery(qCRenderQueryParams& a_ro, bool a_bTrack) override
    {
        // Logged before forwarding. The base call must stay, because neither this class nor the
        // layer sets the query state that the tests and the cancel check rely on.
        m_roLog.Add(std::string("Begin(") + m_pfName(a_ro) + (a_bTrack ? ",track)" : ")"));
        qCRecordingRenderModule::BeginQuery(a_ro, a_bTrack);
    }
    void EndQuery(qCRenderQueryParams& a_ro) override
    {
        m_roLog.Add(std::string("End(") + m_pfName(a_ro) + ")");
        qCRecordingRenderModule::EndQuery(a_ro);
    }
    void CancelQuery(qCRenderQueryParams& a_ro) override
    {
        m_roLog.Add(std::string("Cancel(") + m_pfName(a_ro) + ")");
        qCRecordingRenderModule::CancelQuery(a_ro);
    }
    // Has to be set before the first query, since calling an empty std::function throws.
    std::function<std::string(qCRenderQueryParams const&)> m_pfName;
};

// Runs the layer alone through _Frame, without the pipeline's own frame loop, and compares the
// recorded calls as one string. Two primitives, m_oA and m_oB, supply the query slots whose
// addresses are turned into names.
class qCQueryRenderLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings are global and the tests switch them, so a copy is kept and TearDown puts
        // it back for the next test.
        m_oSaved = qCRenderSettings::Get();
        m_oModule.m_pfName = [this](qCRenderQueryParams const& a_ro) { return _Name(a_ro); };
        m_pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
            qCRscRequest(4u));
        m_pMaterial->m_pShader = m_oShader.m_pShader;
        // The entry Render looks up. If it were null, the layer would skip every draw and no query
        // would be logged.
        m_oModule.m_apBuiltInMaterials[1] = m_pMaterial;
        // _qQueryLayerExpected hard-codes this size and the 60 degree field below, so change them
        // together.
        m_oView.SetSize(qCUInt2(320, 180));
        m_oCamera.SetPos(qCVec3(0.0f, 0.0f, 0.0f));
        m_oCamera.SetLookAt(qCVec3(0.0f, 0.0f, 1.0f), true);
        m_oCamera.SetHeightFovInDegree(60.0f);
        m_pLayer = new qCQueryRenderLayer;
        m_pLayer->m_pCamera = &m_oCamera;
        m_oPipeline.AddLayer(*m_pLayer);
        // Drops whatever the set-up itself logged, such as calls from building the sphere mesh.
        m_oLog.m_s.clear();
    }
    void TearDown() override
    {
        m_oModule.m_apBuiltInMaterials[1] = qCTResourcePtr<qCMaterial>();
        qCRenderSettings::Grab() = m_oSaved;
    }
    std::string _Name(qCRenderQueryParams const& a_ro) const
    {
        // The queries are embedded in the primitives, so an address identifies both owner and
        // slot: "b1" is slot 1 of m_oB. Any other query shows as "?".
        for (unsigned int u = 0; u < 2; ++u)
        {
            if (&a_ro == &m_oA.m_aoSlots[u].m_oQuery)
                return "a" + std::to_string(u);
            if (&a_ro == &m_oB.m_aoSlots[u].m_oQuery)
                return "b" + std::to_string(u);
        }
        return "?";
    }
    std::string _Frame(unsigned int a_uFrame)
    {
        m_oLog.m_s.clear();
        // Set directly because the counter's parity selects the slot when slots alternate.
        m_oPipeline.m_uFrameCounter = a_uFrame;
        m_pLayer->Render(m_oPipeline, m_oView);
        // The variant's key is the material's business, not the layer's.
        std::string s = std::regex_replace(m_oLog.m_s, std::regex("InstallShaderVariant\\(\\d+\\) "), "");
        // The pattern also matches inside "UnBind(7)", so both calls end up with the same V.
        return std::regex_replace(s, std::regex("Bind\\(\\d+\\)"), "Bind(V)");
    }

    // Declared before m_oModule, whose constructor takes a reference to it; members are built in
    // declaration order.
    qSRenderCallLog m_oLog;
    qCQueryLayerRecordingModule m_oModule{m_oLog};
    qSRecordingShader m_oShader;
    qCTResourcePtr<qCMaterial> m_pMaterial;
    qCGfxView m_oView;
    qCCamera m_oCamera;
    qCRenderPipeline m_oPipeline;
    qCQueryRenderLayer* m_pLayer = nullptr;
    qCQueryRenderLayerPrim m_oA;
    qCQueryRenderLayerPrim m_oB;
    qCRenderSettings m_oSaved;
};

// The set-up of the picture tests: 1 unit ahead, half-way to the right edge
// of a 320 x 180 view with a 60 degree vertical field, radius 0.1.
unsigned int _qQueryLayerExpected(float a_fRadius, float a_fDepth)
{
    // At depth 1 the half-width of the view is tan(30 degrees) x 16/9 = 1.0264, so radius 0.1
    // spans 0.0974 of it.
    float const fNdc = a_fRadius / (a_fDepth * std::tan(3.14159265f / 6.0f) * (320.0f / 180.0f));
    // Leaves out the minimum of 1 and the saturation, so it only suits radii and depths whose
    // result lies between those limits.
    return static_cast<unsigned int>(std::pow(320.0f * fNdc, 2.0f) * 3.14159265f * 0.35f);
}
} // namespace

TEST_F(qCQueryRenderLayerTest, NoPrimitiveTouchesNothing)
{
    EXPECT_EQ(_Frame(0), "");
    m_pLayer->RegisterPrimitive(m_oA);
    // Unregistering empties the list again, and Render returns before it even sets the render
    // target.
    m_pLayer->UnregisterPrimitive(m_oA);
    EXPECT_EQ(_Frame(1), "");
}

TEST_F(qCQueryRenderLayerTest, OneBindOneMaterialAQueryPerDrawnPrimitiveFlushLast)
{
    m_oA.m_vPosition = qCVec3(0.0f, 0.0f, 1.0f);
    m_oA.m_fRadius = 0.1f;
    m_oB.m_vPosition = qCVec3(0.0f, 0.0f, 2.0f);
    m_oB.m_fRadius = 0.0f;                  // not drawn: its results stay
    // Arbitrary marker values: if the layer wrote to the slot of a skipped primitive, the checks
    // after the frame would see them change.
    m_oB.m_aoSlots[0].m_uExpected = 77;
    m_oB.m_aoSlots[0].m_fRatio = 0.5f;
    m_pLayer->RegisterPrimitive(m_oA);
    m_pLayer->RegisterPrimitive(m_oB);
    std::string const sDraw = "ApplyPrimitiveParams Begin(a0,track) DrawPrimitive End(a0) UnApplyPrimitiveParams ";
    // The target is null because the fixture gives the layer none. Only m_oA adds a draw, between
    // one shared bind and one shared material.
    EXPECT_EQ(_Frame(4), "SetRenderTarget(null) PrepareRender States(t2 b0) Bind(V) ApplyMaterial(-) " + sDraw +
                             "UnApplyMaterial(-) UnBind(V) EndRender FlushCommandBuffer ");
    // Frame 4 is even, so slot 0 is written whether or not slots alternate.
    EXPECT_EQ(m_oA.m_aoSlots[0].m_oQuery.m_uState, 2u);
    EXPECT_EQ(m_oB.m_aoSlots[0].m_uExpected, 77u);
    EXPECT_EQ(m_oB.m_aoSlots[0].m_fRatio, 0.5f);
    EXPECT_EQ(m_oA.m_aoSlots[0].m_uExpected, _qQueryLayerExpected(0.1f, 1.0f));

    // A disabled primitive is not drawn either; the debug switch writes colour.
    m_oA.m_bEnabled = false;
    qCRenderSettings::Grab().m_bQueryLayer = true;
    // No Cancel is expected although a0 is still pending: odd frame 5 turns to slot 1, where
    // nothing was issued.
    EXPECT_EQ(_Frame(5), "SetRenderTarget(null) PrepareRender States(t2 cw b0) Bind(V) ApplyMaterial(-) "
                         "UnApplyMaterial(-) UnBind(V) EndRender FlushCommandBuffer ");

    // Without a camera: the frame opens and closes, nothing is drawn or cancelled.
    m_pLayer->m_pCamera = nullptr;
    EXPECT_EQ(_Frame(6), "SetRenderTarget(null) PrepareRender States(t2 cw b0) EndRender FlushCommandBuffer ");
    // Frame 6 comes back to slot 0 and would cancel a0 if there were a camera. The state staying
    // at 2 proves the loop was not entered.
    EXPECT_EQ(m_oA.m_aoSlots[0].m_oQuery.m_uState, 2u);
}

// The cases depend on their order, since each frame inherits the queries left pending by the
// earlier ones. Frame 4 leaves a0 pending, frame 5 uses a1, and frame 6 is the first to find its
// slot occupied. With alternation off, frames 7 and 8 both reuse slot 0.
TEST_F(qCQueryRenderLayerTest, SlotsAlternateAndAnIssuedSlotIsCancelledBeforeReuse)
{
    m_oA.m_vPosition = qCVec3(0.0f, 0.0f, 3.0f);
    m_oA.m_fRadius = 0.1f;
    m_pLayer->RegisterPrimitive(m_oA);
    struct qSCase
    {
        bool bAlternate;
        unsigned int uFrame;
        char const* szQueries;
        unsigned int uReadSlot;
    };
    qSCase const aCases[] = {
        {true, 4, "Begin(a0,track) End(a0) ", 1},
        {true, 5, "Begin(a1,track) End(a1) ", 0},
        {true, 6, "Cancel(a0) Begin(a0,track) End(a0) ", 1},   // nobody read slot 0
        {false, 7, "Cancel(a0) Begin(a0,track) End(a0) ", 0},
        {false, 8, "Cancel(a0) Begin(a0,track) End(a0) ", 0},
    };
    for (qSCase const& c : aCases)
    {
        qCRenderSettings::Grab().m_bLastFrameLensFlareQuery = c.bAlternate;
        std::string const sLog = _Frame(c.uFrame);
        // 21 is the length of the searched text with its space, so the cut starts right after it.
        // The first match is the apply call, as the un-apply call that contains the same text
        // comes later.
        size_t const uFirst = sLog.find("ApplyPrimitiveParams ") + 21;
        size_t const uLast = sLog.find("UnApplyPrimitiveParams");
        std::string sQueries = sLog.substr(0, uLast);
        // The cancel comes before the draw's parameters.
        sQueries = (sLog.find("Cancel") != std::string::npos ? "Cancel(a0) " : "") + sQueries.substr(uFirst);
        // Removes the 14 characters of the draw entry, leaving just the query calls to compare.
        sQueries.erase(sQueries.find("DrawPrimitive "), 14);
        EXPECT_EQ(sQueries, c.szQueries) << c.uFrame;
        EXPECT_EQ(qCQueryRenderLayerPrim::ReadSlot(c.uFrame), c.uReadSlot) << c.uFrame;
        EXPECT_EQ(qCQueryRenderLayerPrim::WriteSlot(c.uFrame), c.bAlternate ? c.uFrame % 2 : 0u) << c.uFrame;
    }
}

TEST(qCQueryRenderLayer, ExpectedPixelCount)
{
    qCCamera oCamera;
    oCamera.SetPos(qCVec3(0.0f, 0.0f, 0.0f));
    oCamera.SetLookAt(qCVec3(0.0f, 0.0f, 1.0f), true);
    oCamera.SetHeightFovInDegree(60.0f);
    qCMatrix4 mView, mProjection, mViewProj;
    oCamera.ComputeViewMatrix(mView);
    oCamera.ComputeProjectionMatrix(qCUInt2(320, 180), mProjection, true, true);
    mViewProj.Mul(mProjection, mView);
    // Render passes the same vector, so the function is tested with the offset direction it gets
    // in use.
    qCVec3 const vLeft = oCamera.GetLeftDir();
    struct qSCase
    {
        char const* szWhat;
        qCVec3 vPosition;
        float fRadius;
        bool bWritten;
        unsigned int uExpected;
    };
    // Half of the view's half-width at depth 1, about 0.513. Moving sideways at equal depth does
    // not change the projected radius, so this case and the centred one both give 1068.
    float const fRight = std::tan(3.14159265f / 6.0f) * (320.0f / 180.0f) * 0.5f;
    // The speck projects to about 0.00031 pixels, far below 1, and is raised to 1. The saturated
    // case has a w of 0.00001, still above the 1e-7 limit, and its count of roughly 1e21 exceeds
    // 32 bits. The last point has depth 0, so w is 0 and the call returns false.
    qSCase const aCases[] = {
        {"the picture set-up: about 1,068", qCVec3(-fRight, 0.0f, 1.0f), 0.1f, true, 1068},
        {"a tenth as far off centre", qCVec3(0.0f, 0.0f, 1.0f), 0.1f, true, _qQueryLayerExpected(0.1f, 1.0f)},
        {"a speck counts 1, never 0", qCVec3(0.0f, 0.0f, 100.0f), 0.0001f, true, 1},
        {"closer than the near plane: saturated", qCVec3(0.0f, 0.0f, 0.00001f), 1000.0f, true, 0xFFFFFFFFu},
        {"on the eye plane: unchanged", qCVec3(1.0f, 0.0f, 0.0f), 0.1f, false, 12345},
    };
    for (qSCase const& c : aCases)
    {
        // Reset for each case, so an untouched output shows up as 12345.
        unsigned int uExpected = 12345;
        EXPECT_EQ(qCQueryRenderLayer::ComputeExpectedPixels(mViewProj, c.vPosition, vLeft, c.fRadius, 320, uExpected),
                  c.bWritten)
            << c.szWhat;
        EXPECT_EQ(uExpected, c.uExpected) << c.szWhat;
    }
}
