// The immediate-mode renderer on GL, through the call recorder with no driver
// behind it: what each primitive counts, culls and does to the state cache,
// the draw options through the cache, and texts.
#include "Common/GlEngine/qGlImRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/GlEngine/qGlEngine.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlTest_testutil.h"
#include "Common/GlEngine/qGlViewLayer_testutil.h"
#include "Common/GlEngine/qGlTexture.h"
#include "Common/Math/qImDrawShape.h"
#include "Common/Math/qPlaneSet.h"
#include "Common/Math/qShapes.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qIconMetaItemUserData.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderCommon.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Render/qTexture.h"

namespace
{
// The context's aliased line widths, as a driver would answer.
void qGlImTestLineRange(GLenum a_eName, GLfloat* a_pfOut)
{
    // Other queries leave the output as it was. The range 1 to 8 is what the line width checks
    // further down rely on: 40 comes out as 8 and 0.25 as 1.
    if (a_eName == GL_ALIASED_LINE_WIDTH_RANGE)
    {
        a_pfOut[0] = 1.0f;
        a_pfOut[1] = 8.0f;
    }
}

// A square mesh buffer from (0, 0, z) to (1, 1, z), with its box.
void qGlImTestQuad(qCMeshBuffer& a_ro, float a_fZ)
{
    qGlTestQuad(a_ro, a_fZ);
    // DrawMeshBuffer tests the buffer's box against the planes, so the box has to match the
    // vertices just made.
    a_ro.RecomputeBBox();
}
} // namespace

// The recorder without a driver; one culling plane keeps z <= 0.
class qCGlImRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty dispatch table leaves the recorder with no driver to pass calls on to; the line
        // width query alone gets an answer, because the draw options need the range to clamp to.
        m_oRecorder.m_oReal = qCGlDispatch();
        m_oRecorder.m_oReal.GetFloatv = &qGlImTestLineRange;
        // The current cache is a global that outlives the test, so the previous one is kept here
        // and put back in TearDown.
        m_pSavedStates = g_pCurrentGlStates;
        g_pCurrentGlStates = &m_oStates;
        // Something is culled when it lies wholly at z > 0. A sphere of radius 1 at z = 5 spans 4
        // to 6 and goes; at z = -5 it spans -6 to -4 and stays.
        m_oPlanes.m_aPlanes[0] = qCPlane(qCVec3(0.0f, 0.0f, 1.0f), 0.0f);
        m_oPlanes.m_uCount = 1;
        m_oRenderer.m_pCullPlanes = &m_oPlanes;
        // The camera stands at z = 10 with its back along +z, so it looks towards the half-space
        // that the plane keeps. The facing texts take their orientation from these vectors.
        m_oRenderer.m_v3ViewPos = qCVec3(0.0f, 0.0f, 10.0f);
        m_oRenderer.m_v3ViewUp = qCVec3(0.0f, 1.0f, 0.0f);
        m_oRenderer.m_v3ViewBack = qCVec3(0.0f, 0.0f, 1.0f);
        Reset();
    }
    void TearDown() override { g_pCurrentGlStates = m_pSavedStates; }
    void Reset()
    {
        g_uImrCount = g_uImrCullCount = 0;
        // Texturing starts off, so finding it on after a draw without a texture shows that
        // qUnApplyDrawOptions ran. The recorder is cleared last, which keeps this call itself out
        // of the recording.
        m_oStates.DisableTexture2d();
        m_oRecorder.Clear();
    }
    // "counted culled applied unapplied": what one call did.
    std::string Effect(std::function<void()> const& a_pfDraw)
    {
        // The line width call stands for qApplyDrawOptions, and 2D texturing being on stands for
        // qUnApplyDrawOptions. A line in view gives "1 0 applied unapplied"; culled, it gives "1 1
        // - -", because the cull test comes before any state is touched. The table expects the
        // width call on each apply, even when the width is the same as before.
        Reset();
        a_pfDraw();
        return std::to_string(g_uImrCount) + " " + std::to_string(g_uImrCullCount) + " "
            + (m_oRecorder.Count("glLineWidth") ? "applied" : "-") + " "
            + (m_oStates.IsTexture2dEnabled() ? "unapplied" : "-");
    }

    qCGlCallRecorder m_oRecorder;
    qCGlStates m_oStates;
    qCGlStates* m_pSavedStates = nullptr;
    qCPlaneSet m_oPlanes;
    qCGlImRenderer m_oRenderer;
    qCImDrawOpt m_oOptions;
};

TEST_F(qCGlImRendererTest, EachPrimitiveCountsCullsAndAppliesAsItsTableSays)
{
    qCGlImRenderer const& r = m_oRenderer;
    qCImDrawOpt const& o = m_oOptions;
    // Row 3 holds the translation, so this matrix moves a shape along z alone, across the culling
    // plane.
    auto const At = [](float a_fZ) {
        qCMatrix4 m = qCMatrix4::Identity;
        m.SetRow(3, qCVec3(0.0f, 0.0f, a_fZ));
        return m;
    };
    // The vertices lie on one line, y being half of x, and neighbours are sqrt(1.25), about 1.12,
    // apart. That is far over the sqrt(3e-6) limit, so the triangle is drawn even though it has no
    // area.
    auto const Vx = [](float a_fX, float a_fZ) {
        qCImRenderer::qCImVx v;
        v.m_v3Position = qCVec3(a_fX, a_fX * 0.5f, a_fZ);
        return v;
    };
    qCCylinder oCylinder;
    oCylinder.m_fRadius = 1.0f;
    oCylinder.m_fTop = 1.0f;
    oCylinder.m_fBottom = -1.0f;
    // The arcs take the options by address, so this object has to live as long as the cases that
    // use it.
    qCImDrawOpt const oArcOptions;
    // All these points are far outside the plane, so a cull count of 0 for the polygon, the
    // polyline and the points shows that they skip the cull test.
    qCVec3 const avFar[2] = {qCVec3(0.0f, 0.0f, 50.0f), qCVec3(1.0f, 0.0f, 60.0f)};
    qCVec3 avPolygon[3] = {avFar[0], avFar[1], qCVec3(0.0f, 1.0f, 50.0f)};
    qSTriangleMesh oMesh;
    // Each case gives the text Effect should return on either side of the plane. A circle or pie
    // of radius 0 is counted but leaves before the cull test, so both sides read "1 0 - -". The
    // sphere, cylinder and quad touch no draw state even in view. For the triangle, polygon,
    // polyline and points, texturing stays off after the draw.
    struct
    {
        char const* m_szCase;
        std::function<void(float)> m_pfDraw;    // with z = -5 (inside) and z = 5 (outside)
        char const* m_szInside;
        char const* m_szOutside;
    } const aCases[] = {
        {"sphere", [&](float z) { r.DrawSphere(At(z), 1.0f, o); }, "1 0 - -", "1 1 - -"},
        {"cylinder", [&](float z) { r.DrawCylinder(oCylinder, At(z), o); }, "1 0 - -", "1 1 - -"},
        {"oriented box", [&](float z) { r.DrawOBox(qCVec3(-1, -1, -1), qCVec3(1, 1, 1), At(z), o); }, "1 0 - unapplied", "1 1 - -"},
        {"box", [&](float z) { r.DrawAABox(qCVec3(0, 0, z), qCVec3(1, 1, z + 1), o); }, "1 0 - unapplied", "1 1 - -"},
        {"box corners", [&](float z) { r.DrawAABoxCorners(qCVec3(0, 0, z), qCVec3(1, 1, z + 1), 0.2f, o); },
         "1 0 - unapplied", "1 1 - -"},
        {"line", [&](float z) { r.DrawLine(qCVec3(0, 0, z), qCVec3(1, 0, z), o); }, "1 0 applied unapplied", "1 1 - -"},
        {"line with width", [&](float z) { r.DrawLine(qCVec3(0, 0, z), qCVec3(1, 0, z), 3.0f, qColors::Red, o); },
         "1 0 applied unapplied", "1 1 - -"},
        {"circle", [&](float z) { r.DrawCircle(qCVec3(0, 0, z), 1.0f, qCVec3::UnitX, qCVec3::UnitY, o); },
         "1 0 applied unapplied", "1 1 - -"},
        {"circle of radius 0", [&](float z) { r.DrawCircle(qCVec3(0, 0, z), 0.0f, qCVec3::UnitX, qCVec3::UnitY, o); },
         "1 0 - -", "1 0 - -"},
        {"arc", [&](float z) { r.DrawArc(qSImDrawArc(qCOArc3(qCVec3(0, 0, z), qCVec3::UnitX, qCVec3::UnitY, 1.0f, 0.0f, 1.0f), &oArcOptions, false, 0.0f)); },
         "1 0 applied unapplied", "1 1 - -"},
        {"pie of radius 0", [&](float z) { r.DrawPie(qSImDrawArc(qCOArc3(qCVec3(0, 0, z), qCVec3::UnitX, qCVec3::UnitY, 0.0f, 0.0f, 1.0f), &oArcOptions, false, 0.0f)); },
         "1 0 - -", "1 0 - -"},
        {"quad", [&](float z) { r.DrawQuad(Vx(0, z), Vx(1, z), Vx(2, z), Vx(3, z), o); }, "1 0 - -", "1 1 - -"},
        // Not counted, never culled.
        {"triangle", [&](float z) { r.DrawTriangle(Vx(0, z), Vx(1, z), Vx(2, z), o); }, "0 0 applied -", "0 0 applied -"},
        {"polygon", [&](float) { r.DrawPolygon(qCTBuffer<qCVec3>(avPolygon, 3), o); }, "0 0 applied -", "0 0 applied -"},
        // Counted, never culled.
        {"polyline", [&](float) { r.DrawLine3d(qCTBuffer<qCVec3 const>(avFar, 2), o); }, "1 0 applied -", "1 0 applied -"},
        {"points", [&](float) { r.DrawPoints(qCTBuffer<qCVec3>(avPolygon, 3), o); }, "1 0 applied -", "1 0 applied -"},
        {"triangle mesh", [&](float z) { r.DrawTriangleMesh(oMesh, At(z), o); }, "1 0 applied unapplied", "1 0 applied unapplied"},
    };
    // Both sides run for each case, and Effect resets the counters, texturing and the recording
    // first, so the order of the cases does not matter.
    for (auto const& c : aCases)
    {
        EXPECT_EQ(Effect([&] { c.m_pfDraw(-5.0f); }), c.m_szInside) << c.m_szCase << " inside";
        EXPECT_EQ(Effect([&] { c.m_pfDraw(5.0f); }), c.m_szOutside) << c.m_szCase << " outside";
    }
    // Without planes nothing is culled.
    m_oRenderer.m_pCullPlanes = nullptr;
    // The same sphere was culled in the table above; r refers to the fixture's renderer, so it
    // sees the planes taken away.
    EXPECT_EQ(Effect([&] { r.DrawSphere(At(5.0f), 1.0f, o); }), "1 0 - -");
}

TEST_F(qCGlImRendererTest, DegenerateTrianglesAndEmptyMeshBuffersTouchNothing)
{
    qCImRenderer::qCImVx a, b, c;
    a.m_v3Position = qCVec3(0.0f, 0.0f, -1.0f);
    // The first triangle has its first two vertices in the same place, at distance 0.
    b.m_v3Position = a.m_v3Position;
    c.m_v3Position = qCVec3(1.0f, 0.0f, -1.0f);
    Reset();
    m_oRenderer.DrawTriangle(a, b, c, m_oOptions);
    // The squared distance is 1e-6, below the limit of 3e-6. The close pair is now passed second
    // and third, so another edge of the triangle has to catch it.
    b.m_v3Position = qCVec3(0.001f, 0.0f, -1.0f);      // within sqrt(3e-6) of a
    m_oRenderer.DrawTriangle(c, a, b, m_oOptions);
    qCTResourcePtr<qCMeshBuffer> pEmpty;
    // A buffer without vertices: the draw must leave before it counts, although the pointer is not
    // null.
    qCMeshBuffer oEmpty;
    pEmpty._Set(&oEmpty);
    m_oRenderer.DrawMeshBuffer(pEmpty, qCMatrix4::Identity, m_oOptions);
    // Stricter than Effect, which looks at the line width call alone: here no GL call of any kind
    // may be recorded.
    EXPECT_EQ(m_oRecorder.Total(), 0u);
    EXPECT_EQ(g_uImrCount + g_uImrCullCount, 0u);
    EXPECT_FALSE(m_oStates.IsTexture2dEnabled());
    // The buffer was declared after the pointer and is destroyed first, so the pointer must be
    // emptied before the scope ends.
    pEmpty._Set(nullptr);
}

TEST_F(qCGlImRendererTest, AMeshBufferOutsideTheViewCountsTwiceAndDrawsNothing)
{
    qCMeshBuffer oQuad;
    // The quad lies at z = 0 in its own space, so the matrices below alone decide its side: +3
    // puts the box at z = 3 and out, -3 puts it at z = -3 and in.
    qGlImTestQuad(oQuad, 0.0f);
    qCTResourcePtr<qCMeshBuffer> p;
    p._Set(&oQuad);
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(3, qCVec3(0.0f, 0.0f, 3.0f));      // wholly behind the plane
    EXPECT_EQ(Effect([&] { m_oRenderer.DrawMeshBuffer(p, m, m_oOptions); }), "1 1 - -");
    // The cull test precedes the draw options, so a rejected buffer costs no GL call. Effect
    // cleared the recorder just before the draw, so the total covers that draw alone.
    EXPECT_EQ(m_oRecorder.Total(), 0u);
    m.SetRow(3, qCVec3(0.0f, 0.0f, -3.0f));     // inside; no render module here: states only
    EXPECT_EQ(Effect([&] { m_oRenderer.DrawMeshBuffer(p, m, m_oOptions); }), "1 0 applied unapplied");
    EXPECT_EQ(m_oRecorder.Count("glDraw"), 0u);
    p._Set(nullptr);
}

TEST_F(qCGlImRendererTest, DrawOptionsGoThroughTheCache)
{
    struct
    {
        char const* m_szCase;
        // The first pair is the input, the second pair the state expected in the cache.
        bool m_bAdditive, m_bAlphaBlend;
        bool m_bBlend, m_bAdditiveMode;
    } const aBlends[] = {
        {"none", false, false, false, false},
        {"alpha", false, true, true, false},
        {"additive wins", true, true, true, true},
        {"additive", true, false, true, true},
    };
    // There is no reset between the cases, so each apply has to overwrite what the one before left
    // in the cache.
    for (auto const& c : aBlends)
    {
        qCImDrawOpt oOptions;
        oOptions.m_bAdditive = c.m_bAdditive;
        oOptions.m_bAlphaBlend = c.m_bAlphaBlend;
        qApplyDrawOptions(oOptions);
        EXPECT_EQ(m_oStates.IsBlendEnabled(), c.m_bBlend) << c.m_szCase;
        // With blending off the additive mode has no effect on drawing, so it is not compared.
        if (c.m_bBlend)
        {
            EXPECT_EQ(m_oStates.IsAdditive(), c.m_bAdditiveMode) << c.m_szCase;
        }
    }

    qCImDrawOpt oOptions;
    oOptions.m_bAlphaTest = true;
    oOptions.m_bDepthTest = true;
    oOptions.m_bDepthWrite = false;
    oOptions.m_bWireframe = false;
    // The culling mode is handed to the cache unchanged, which is why the same number is expected
    // back from GetFaceCulling.
    oOptions.m_eFaceCulling = 2;
    // One size serves both line width and point size; 3 lies inside the range of 1 to 8, so the
    // width arrives unclamped.
    oOptions.m_fSize = 3.0f;
    Reset();
    qApplyDrawOptions(oOptions);
    EXPECT_TRUE(m_oStates.IsAlphaTestEnabled());
    EXPECT_EQ(m_oStates.GetAlphaFunc(), GL_GREATER);
    EXPECT_EQ(m_oStates.GetAlphaRef(), 0.5f);
    // The enabled depth test is recorded as mode 2, which goes with the less-or-equal comparison.
    EXPECT_EQ(m_oStates.GetZTest(), 2);
    EXPECT_FALSE(m_oStates.IsDepthWriteEnabled());
    EXPECT_FALSE(m_oStates.IsWireframe());
    EXPECT_EQ(m_oStates.GetFaceCulling(), 2);
    std::string const sCalls = m_oRecorder.Joined();
    EXPECT_NE(sCalls.find(qGlCallText("glLineWidth", 3.0f)), std::string::npos) << sCalls;
    EXPECT_NE(sCalls.find(qGlCallText("glPointSize", 3.0f)), std::string::npos);
    EXPECT_FALSE(m_oStates.IsTexture2dEnabled());       // no texture: 2D texturing off
    // Apply turned texturing off for want of a texture; the undo step turns it back on, whatever
    // the options say.
    qUnApplyDrawOptions(oOptions);
    EXPECT_TRUE(m_oStates.IsTexture2dEnabled());

    // Depth test off gives mode 0; the alpha test off is recorded off.
    oOptions.m_bDepthTest = false;
    oOptions.m_bAlphaTest = false;
    oOptions.m_fSize = 40.0f;                            // beyond the context's range
    // Clearing the recording first makes sure that a width found afterwards comes from this apply
    // and not from an earlier one.
    Reset();
    qApplyDrawOptions(oOptions);
    EXPECT_EQ(m_oStates.GetZTest(), 0);
    EXPECT_FALSE(m_oStates.IsAlphaTestEnabled());
    // The width of 40 is clamped to the upper end of the range that qGlImTestLineRange reports.
    EXPECT_NE(m_oRecorder.Joined().find(qGlCallText("glLineWidth", 8.0f)), std::string::npos) << m_oRecorder.Joined();
    oOptions.m_fSize = 0.25f;
    Reset();
    qApplyDrawOptions(oOptions);
    // Below the range, 0.25 is raised to the lower end, 1.
    EXPECT_NE(m_oRecorder.Joined().find(qGlCallText("glLineWidth", 1.0f)), std::string::npos);
}

TEST_F(qCGlImRendererTest, ALoadedTextureBindsOnUnitZeroAndAnUnloadedOneChangesNothing)
{
    qCTexture oTexture;
    qCGlTexture oRecord;
    // A made-up texture name, so that the bind can be recognised among the recorded calls without
    // a real texture.
    oRecord.m_uName = 17;
    oTexture.m_pApi = &oRecord;
    qCImDrawOpt oOptions;
    oOptions.m_pTexture = &oTexture;
    oTexture.SetResourceState(qIResource::NotLoaded);
    // An unloaded texture neither binds nor switches texturing on, so the off state from SetUp's
    // reset is still there.
    qApplyDrawOptions(oOptions);
    EXPECT_FALSE(m_oStates.IsTexture2dEnabled());
    EXPECT_EQ(m_oRecorder.Count("glBindTexture") + m_oRecorder.Count("glActiveTexture"), 0u);
    oTexture.SetResourceState(qIResource::Loaded);
    Reset();
    qApplyDrawOptions(oOptions);
    EXPECT_TRUE(m_oStates.IsTexture2dEnabled());
    std::string const sCalls = m_oRecorder.Joined();
    size_t const uActive = sCalls.find(qGlCallText("glActiveTexture", GL_TEXTURE0));
    size_t const uBind = sCalls.find(qGlCallText("glBindTexture", GL_TEXTURE_2D, 17));
    ASSERT_NE(uActive, std::string::npos) << sCalls;
    ASSERT_NE(uBind, std::string::npos) << sCalls;
    // glBindTexture acts on the active unit, so unit 0 has to be selected first or the texture
    // would land on whichever unit was active.
    EXPECT_LT(uActive, uBind);
    // The record is declared after the texture and dies first, so the texture must not keep
    // pointing at it.
    oTexture.m_pApi = nullptr;
}

TEST_F(qCGlImRendererTest, FacingTextsCountOnceThroughTheirMeshAndEmptyTextsNothing)
{
    qCFont oFont;
    std::string const sCooked = std::string(Q_RESOURCE_ROOT) + "_Cooking/ui/";
    // The glyph data comes from the cooked system font; without it a text would have nothing to
    // build its mesh from, so the test stops here on failure.
    ASSERT_TRUE(oFont.m_oBmFont.LoadFromText(qCTStr<char>((sCooked + "SystemFont.fnt.Font.gen").c_str())));
    oFont.RecomputeFontUv();
    qCImDrawOpt oOptions;
    // Both are set to the opposite of what a text uses, so the state checks below can tell the
    // text's own options from the caller's.
    oOptions.m_bDepthWrite = true;
    oOptions.m_bWireframe = true;
    // An empty text leaves before anything is counted or any state is set.
    EXPECT_EQ(Effect([&] { m_oRenderer.DrawFacing3dText(""_qs, oFont, qCVec3(0, 0, -5), 1.0f, oOptions); }), "0 0 - -");
    EXPECT_EQ(m_oRecorder.Total(), 0u);
    // The form that takes a colour in place of options must treat an empty text the same way.
    EXPECT_EQ(Effect([&] { m_oRenderer.DrawFacing3dText(""_qs, oFont, qCVec3(0, 0, -5), 1.0f, qColors::Red); }), "0 0 - -");
    // The text's own options: blended, no depth writes, no wireframe, width 1.
    EXPECT_EQ(Effect([&] { m_oRenderer.DrawFacing3dText("ab"_qs, oFont, qCVec3(0, 0, -5), 1.0f, oOptions); }),
              "1 0 applied unapplied");
    EXPECT_TRUE(m_oStates.IsBlendEnabled());
    // The caller asked for depth writes and wireframe, and neither reaches the cache.
    EXPECT_FALSE(m_oStates.IsDepthWriteEnabled());
    EXPECT_FALSE(m_oStates.IsWireframe());
    EXPECT_NE(m_oRecorder.Joined().find(qGlCallText("glLineWidth", 1.0f)), std::string::npos);
    // Two words in a box still make one mesh and one count. The box lies at z = 0, on the plane
    // itself, and is not culled.
    EXPECT_EQ(Effect([&] {
                  m_oRenderer.Draw3dTextInBox("ab cd"_qs, qCVec3(0, 0, 0), qCVec3(100, 20, 0), qEGfxAlign::Center,
                                              qEGfxAlign::Center, false, oFont, 1.0f, false, oOptions);
              }),
              "1 0 applied unapplied");
    // The empty text is tried with wrapping switched off, the other setting of the flag, and again
    // counts nothing.
    EXPECT_EQ(Effect([&] {
                  m_oRenderer.Draw3dTextInBox(""_qs, qCVec3(0, 0, 0), qCVec3(100, 20, 0), qEGfxAlign::Center,
                                              qEGfxAlign::Center, false, oFont, 1.0f, true, oOptions);
              }),
              "0 0 - -");
}

namespace
{
// Records the texture and colour of each quad the base's icon drawing makes.
class qCGlImIconRecorder : public qCGlImRenderer
{
public:
    using qCGlImRenderer::DrawQuad;
    // The base's icon drawing ends in this virtual call, so the override catches the quad before
    // the GL renderer counts or culls it.
    void DrawQuad(qCImVx const&, qCImVx const&, qCImVx const&, qCImVx const&, qCImDrawOpt const& a_roOptions) const override
    {
        auto const* const pTexture = static_cast<qCTResourcePtr<qCTexture> const*>(a_roOptions.m_pTexture);
        // A quad without a texture is stored as null, so the two lists stay the same length, with
        // one entry for each quad.
        m_vTextures.push_back(pTexture ? pTexture->Get() : nullptr);
        m_vColors.push_back(a_roOptions.m_cColor);
    }
    // Mutable because DrawQuad is const and still has to record.
    mutable std::vector<qCTexture*> m_vTextures;
    mutable std::vector<qCColor> m_vColors;
};

class qCGlImIconTest : public qCRenderResourceTreeTest
{
protected:
    void TearDown() override
    {
        // The loaded icon textures are shared beyond one test, so they go before the base fixture
        // takes the resource tree down.
        qCIconMetaItemUserData::UnloadAllTextures();
        qCRenderResourceTreeTest::TearDown();
    }
};
} // namespace

TEST_F(qCGlImIconTest, AMetaItemsIconIsDrawnInWhiteWithItsTextureAndNothingWithoutOne)
{
    AddSource("Icons/Edit.png");
    Scan();
    // The icon's texture has to exist in the tree before the first DrawIcon asks for it; 4 by 4
    // pixels are enough, as the pixels are not looked at.
    ASSERT_TRUE(WriteRgba(TextureRef("Icons", "Edit.png"), 4, 4));
    qCMetaClass oWithIcon(910751, false, false, false, false);
    qCMetaClass oWithout(910752, false, false, false, false);
    // The icon path goes to the first class alone; the second stays without icon data for the
    // empty case.
    g_oIconMetaItemUserDataApi.SetFileName(*g_oIconMetaItemUserDataApi.AddData(oWithIcon), "Icons/Edit.png"_qs);
    qCGlImIconRecorder oRenderer;
    oRenderer.m_v3ViewPos = qCVec3(0.0f, 0.0f, 10.0f);
    oRenderer.m_v3ViewUp = qCVec3(0.0f, 1.0f, 0.0f);
    oRenderer.m_v3ViewBack = qCVec3(0.0f, 0.0f, 1.0f);

    // With no icon set, the draw ends before any quad is made.
    oRenderer.DrawIcon(oWithout, qCVec3(), 1.0f, qEMetaIconType::Normal);
    EXPECT_TRUE(oRenderer.m_vTextures.empty());

    for (qEMetaIconType::Type eType : {qEMetaIconType::Normal, qEMetaIconType::Red})
    {
        // The lists are emptied for each type, so a size of 1 means one quad for this draw.
        oRenderer.m_vTextures.clear();
        oRenderer.m_vColors.clear();
        oRenderer.DrawIcon(oWithIcon, qCVec3(), 1.0f, eType);
        ASSERT_EQ(oRenderer.m_vTextures.size(), 1u) << eType;
        EXPECT_EQ(oRenderer.m_vTextures[0], qGetMetaItemIconTexture(oWithIcon, eType)) << eType;
        // Needed beside the comparison above, which would also hold if both sides were null.
        EXPECT_NE(oRenderer.m_vTextures[0], nullptr) << eType;
        // The quad stays white for the red type too, so the colour difference has to come from the
        // texture.
        EXPECT_EQ(oRenderer.m_vColors[0], qColors::White) << eType;
    }
    // The two types must give different textures, or the red icon would look like the normal one.
    EXPECT_NE(qGetMetaItemIconTexture(oWithIcon, qEMetaIconType::Normal),
              qGetMetaItemIconTexture(oWithIcon, qEMetaIconType::Red));
}
