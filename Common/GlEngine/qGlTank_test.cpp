// Particle tanks on GL: the index width by particle count, uploads only when
// needed, the two buffer sets written in turn and each draw rendering the set
// just written, skipped rebuilds drawing the last build, the record's install
// and release, and a camera-facing particle on the software rasteriser.
#include <gtest/gtest.h>

#include <string>

#include "Common/GlEngine/qGlTank.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qParticleTank.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderSettings.h"

namespace
{
// Particles placed at their world x and y halved; UVs in red and green.
constexpr char c_szTankVertex[] =
    "in vec3 position;\n"
    "in vec4 inColor;\n"
    "in vec2 inUVs;\n"
    "out vec4 v_color;\n"
    "out vec2 v_uv;\n"
    "void main() { gl_Position = vec4(position.xy * 0.5, 0.0, 1.0); v_color = inColor; v_uv = inUVs; }\n";
// Blue comes from the particle's colour and the other two channels from its texture coordinates,
// so a single image checks both vertex attributes.
constexpr char c_szTankFragment[] =
    "in vec4 v_color;\n"
    "in vec2 v_uv;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = vec4(v_uv, v_color.b, 1.0); }\n";
} // namespace

// The tank, its render data and the primitive are chained: DrawParticles goes from m_pParticleData
// to m_oTank and then to the record in m_pApi. Tests therefore change m_oTank directly, and the
// next Draw sees the change.
class qCGlTankTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        // The base SetUp returns normally even after it has failed or skipped, because the macro
        // leaves just that function. Without this check the GL calls below would run with no
        // context.
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        m_pVariant = &Shader("Tank", c_szTankVertex, c_szTankFragment);
        ASSERT_TRUE(m_pModule->InstallShaderVariant(*m_pVariant));
        // Puts a fresh qCGlTank in m_oTank.m_pApi; DrawParticles returns at once while that slot
        // is null.
        ASSERT_TRUE(m_pModule->InstallParticleTank(m_oTank));
        m_oPrimitive.m_pParticleData = &m_oData;
    }
    // The tank goes before the base TearDown, because releasing its buffers needs the GL context
    // that the base destroys. A test may already have uninstalled it: Destroy accepts a null
    // record.
    void TearDown() override
    {
        if (m_pModule)
        {
            m_pModule->UninstallParticleTank(m_oTank);
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }
    // The living count is set along with the sprites because DrawParticles sizes its buffers by
    // m_uLivingCount. The rebuild counter is left alone, so a cached tank is not told of the new
    // contents.
    void Fill(unsigned int a_uCount)
    {
        m_oTank.m_vSprites.SetLength(a_uCount, true);
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            m_oTank.m_vSprites[u] = qCParticleTankSprite();
            m_oTank.m_vSprites[u].m_fLife = 1.0f;
            m_oTank.m_vSprites[u].m_v2HalfSize = qCVec2(0.01f, 0.01f);
        }
        m_oTank.m_uLivingCount = a_uCount;
    }
    // The variant must be bound around the draw: without a current program DrawParticles may still
    // rebuild the buffers, but it returns before glDrawElements.
    void Draw()
    {
        m_pModule->BindShaderVariant(*m_pVariant);
        m_pModule->DrawPrimitive(m_oPrimitive, &m_oContext, nullptr);
        m_pModule->UnBindShaderVariant(*m_pVariant);
    }
    // Looked up on each call, since a new install destroys the old record. Valid only while the
    // tank is installed.
    qCGlTank& Record() { return *static_cast<qCGlTank*>(m_oTank.m_pApi); }
    // The GL name of a set's vertex buffer as the recorder prints a bind of it.
    std::string BindOfSet(unsigned int a_uSet)
    {
        return qGlCallText("glBindBuffer", GLenum(GL_ARRAY_BUFFER), Record().m_aSets[a_uSet].m_oVertices.m_uName);
    }
    static size_t Uploads(qCGlCallRecorder const& a_roRecorder, GLenum a_eTarget)
    {
        // The comma ends the target number, so the prefix cannot match a longer number that starts
        // with the same digits.
        std::string const sData = "glBufferData(" + std::to_string(a_eTarget) + ",";
        std::string const sSub = "glBufferSubData(" + std::to_string(a_eTarget) + ",";
        size_t u = 0;
        // rfind with position 0 tests whether the call starts with the prefix. A call adds one at
        // most, whether it makes a new store or updates the old one.
        for (std::string const& s : a_roRecorder.m_vsCalls)
            u += s.rfind(sData, 0) == 0 || s.rfind(sSub, 0) == 0;
        return u;
    }
    static std::string DrawCall(unsigned int a_uParticles, GLenum a_eType)
    {
        // A particle is a quad of two triangles, so it takes six indices: 10 particles give a
        // count of 60.
        return qGlCallText("glDrawElements", GLenum(GL_TRIANGLES), GLsizei(a_uParticles * 6), a_eType, nullptr);
    }

    qCShaderVariant* m_pVariant = nullptr;
    qCParticleTank m_oTank;
    qCParticleRenderData m_oData{&m_oTank};
    qCDrawPrimitiveEx m_oPrimitive;
    qCRenderContext m_oContext;
};

TEST_F(qCGlTankTest, IndexWidthFollowsTheParticleCountAndIndicesUploadOnce)
{
    struct qSCase
    {
        unsigned int m_uParticles;
        GLenum m_eType;
        unsigned int m_uIndexBytes;
    };
    // The two counts sit on either side of the limit of 65534 vertices: 16383 * 4 = 65532 still
    // takes 16-bit indices, 16384 * 4 = 65536 needs 32-bit ones. The index uploads are 196596 and
    // 393216 bytes.
    for (qSCase const& rCase : {qSCase{16383, GL_UNSIGNED_SHORT, 2}, qSCase{16384, GL_UNSIGNED_INT, 4}})
    {
        SCOPED_TRACE(rCase.m_uParticles);
        Fill(rCase.m_uParticles);
        qCGlCallRecorder oRecorder;
        Draw();
        std::string sIndices = qGlCallText("glBufferData", GLenum(GL_ELEMENT_ARRAY_BUFFER),
                                           GLsizeiptr(rCase.m_uParticles * 6 * rCase.m_uIndexBytes));
        // The closing bracket becomes a comma, which turns the expected text into the beginning of
        // a longer call.
        sIndices.back() = ',';              // the data and usage follow
        EXPECT_NE(oRecorder.Joined().find(sIndices), std::string::npos) << sIndices;
        EXPECT_NE(oRecorder.Joined().find(DrawCall(rCase.m_uParticles, rCase.m_eType)), std::string::npos);
        // The other set once, then neither: the vertices stream, the indices stay.
        Draw();
        oRecorder.Clear();
        // This third build returns to the set of the first. Its index count is unchanged and its
        // buffer still has a GL name, so PrepareIndices asks for no upload.
        Draw();
        EXPECT_EQ(Uploads(oRecorder, GL_ARRAY_BUFFER), 1u);
        EXPECT_EQ(Uploads(oRecorder, GL_ELEMENT_ARRAY_BUFFER), 0u);
        EXPECT_NE(oRecorder.Joined().find(DrawCall(rCase.m_uParticles, rCase.m_eType)), std::string::npos);
    }
}

TEST_F(qCGlTankTest, RebuildsAlternateSetsAndEachDrawRendersTheSetJustWritten)
{
    Fill(10);
    qCGlCallRecorder oRecorder;
    // m_uWriteSet starts at 0 and BeginWrite flips it before anything is written, so the first
    // build lands in set 1.
    for (unsigned int uSet : {1u, 0u, 1u})
    {
        SCOPED_TRACE(uSet);
        oRecorder.Clear();
        Draw();
        EXPECT_EQ(Record().m_uWriteSet, uSet);
        EXPECT_EQ(Record().m_uRenderSet, uSet);
        EXPECT_FALSE(Record().m_bWriting || Record().m_bRendering);
        std::string const sLog = oRecorder.Joined();
        // The last bind is the one that counts: the upload may bind the same buffer earlier, while
        // the draw's own bind comes just before the attributes are set up.
        size_t const uBind = sLog.rfind(BindOfSet(uSet));
        size_t const uDraw = sLog.find(DrawCall(10, GL_UNSIGNED_SHORT));
        ASSERT_NE(uDraw, std::string::npos) << sLog;
        ASSERT_NE(uBind, std::string::npos) << sLog;
        EXPECT_LT(uBind, uDraw);
        EXPECT_EQ(sLog.find(BindOfSet(1 - uSet)), std::string::npos);
    }
}

TEST_F(qCGlTankTest, SkippedRebuildsDrawTheLastBuild)
{
    qCMatrix4 oFlat;
    oFlat.m_af[0][0] = oFlat.m_af[1][1] = oFlat.m_af[2][2] = 0.0f;   // cannot be inverted
    struct qSCase
    {
        char const* m_szName;
        // A plain function pointer takes lambdas without captures, which is why the flat matrix is
        // passed as an argument.
        void (*m_pfBefore)(qCParticleTank&, qCDrawPrimitiveEx&, qCMatrix4 const&);
        bool m_bUploads;
        unsigned int m_uDrawn;              // particles; 0: no draw
    };
    qSCase const aCases[] = {
        {"cached, unchanged", [](qCParticleTank&, qCDrawPrimitiveEx&, qCMatrix4 const&) {}, false, 10},
        {"cached, counter changed", [](qCParticleTank& r, qCDrawPrimitiveEx&, qCMatrix4 const&) { ++r.m_uRebuildCounter; },
         true, 10},
        // More particles since the last build: the previous buffers hold 10.
        {"world not invertible", [](qCParticleTank& r, qCDrawPrimitiveEx& o, qCMatrix4 const& a_roFlat)
         {
             // The raised counter makes a rebuild due, so the singular world matrix alone holds it
             // back.
             ++r.m_uRebuildCounter;
             r.m_vSprites.AddParam(r.m_vSprites[0]);
             ++r.m_uLivingCount;
             o.m_pWorldMatrix = &a_roFlat;
         },
         false, 10},
        {"cached, grown, not rebuilt", [](qCParticleTank& r, qCDrawPrimitiveEx&, qCMatrix4 const&)
         {
             // With the counter untouched the cached tank is not rebuilt. The draw takes
             // m_uBuiltCount, not the living count: 60 indices for the 10 built particles, not 66
             // for the 11 living ones.
             r.m_vSprites.AddParam(r.m_vSprites[0]);
             ++r.m_uLivingCount;
         },
         false, 10},
    };
    for (qSCase const& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        Fill(10);
        m_oTank.m_iRebuildMode = 1;
        m_oPrimitive.m_pWorldMatrix = nullptr;
        // The first case builds here because the tank turns from streamed to cached. The last one
        // builds because the change held back by the flat world is still pending.
        Draw();                             // the build the case starts from
        unsigned int const uSet = Record().m_uWriteSet;
        rCase.m_pfBefore(m_oTank, m_oPrimitive, oFlat);
        qCGlCallRecorder oRecorder;
        Draw();
        EXPECT_EQ(Uploads(oRecorder, GL_ARRAY_BUFFER) > 0, rCase.m_bUploads) << oRecorder.Joined();
        EXPECT_EQ(Record().m_uRenderSet, rCase.m_bUploads ? 1 - uSet : uSet);
        EXPECT_NE(oRecorder.Joined().find(DrawCall(rCase.m_uDrawn, GL_UNSIGNED_SHORT)), std::string::npos)
            << oRecorder.Joined();
    }

    // Before any build there is nothing to draw.
    m_pModule->UninstallParticleTank(m_oTank);
    // The new record has a built count of 0 and no GL buffers, and the flat world prevents a first
    // build, so the draw returns early.
    ASSERT_TRUE(m_pModule->InstallParticleTank(m_oTank));
    m_oPrimitive.m_pWorldMatrix = &oFlat;
    qCGlCallRecorder oRecorder;
    Draw();
    EXPECT_EQ(oRecorder.Count("glDrawElements"), 0u);
    EXPECT_EQ(Uploads(oRecorder, GL_ARRAY_BUFFER), 0u);
    // A change that arrives while the world cannot be inverted is built once it can.
    m_oPrimitive.m_pWorldMatrix = nullptr;
    Draw();
    m_oPrimitive.m_pWorldMatrix = &oFlat;
    // With a singular world the condition stops before ParticleBufferNeedRebuild is called, so
    // this change is not marked as seen and the later draw with no world matrix picks it up.
    ++m_oTank.m_uRebuildCounter;
    oRecorder.Clear();
    Draw();
    EXPECT_EQ(Uploads(oRecorder, GL_ARRAY_BUFFER), 0u);
    m_oPrimitive.m_pWorldMatrix = nullptr;
    oRecorder.Clear();
    Draw();
    EXPECT_GT(Uploads(oRecorder, GL_ARRAY_BUFFER), 0u);
}

TEST_F(qCGlTankTest, SwitchesThatForceARebuild)
{
    Fill(4);
    m_oTank.m_iRebuildMode = 1;
    // The first draw changes the buffers' usage and builds; the second leaves the tank settled, as
    // the first case expects.
    Draw();
    Draw();
    struct qSCase
    {
        char const* m_szName;
        int m_iMode;
        bool m_bReuse;
        bool m_bUploads;
    };
    // The order matters, as each case starts from the state the one before left. The fourth
    // uploads because the third switched the buffers to streaming.
    qSCase const aCases[] = {
        {"cached and reused", 1, true, false},
        {"buffers not reused", 1, false, true},
        {"not cached: streamed every frame", 0, true, true},
        {"cached again: the usage change rebuilds", 1, true, true},
        {"and then stays", 1, true, false},
    };
    // The setting is shared by the whole process, so it is put back at the end. The loop uses
    // EXPECT, which does not leave the function, so a failed check cannot skip that.
    bool const bOldReuse = qCRenderSettings::Get().m_bReuseParticleBuffers;
    for (qSCase const& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        m_oTank.m_iRebuildMode = rCase.m_iMode;
        qCRenderSettings::Grab().m_bReuseParticleBuffers = rCase.m_bReuse;
        qCGlCallRecorder oRecorder;
        Draw();
        EXPECT_EQ(Uploads(oRecorder, GL_ARRAY_BUFFER) > 0, rCase.m_bUploads);
        EXPECT_EQ(Record().m_bDynamic, rCase.m_iMode == 0);
        EXPECT_EQ(oRecorder.Count("glDrawElements"), 1u);
    }
    qCRenderSettings::Grab().m_bReuseParticleBuffers = bOldReuse;
}

TEST_F(qCGlTankTest, InstallReplacesTheRecordAndALostContextDeletesNothing)
{
    Fill(2);
    Draw();
    Draw();                                 // both sets hold GL buffers
    {
        qCGlCallRecorder oRecorder;
        ASSERT_TRUE(m_pModule->InstallParticleTank(m_oTank));   // the old record's buffers go
        // Two particles need 8 vertices, so the indices are 16-bit and the 32-bit buffers never
        // got a GL store to delete.
        EXPECT_EQ(oRecorder.Count("glDeleteBuffers"), 4u);     // two vertex and two index buffers
        EXPECT_NE(m_oTank.m_pApi, nullptr);
    }
    // Gives the new record a GL buffer, so that the count of zero deletions below proves
    // something.
    Draw();
    // Uninstall passes this flag to Destroy, which then makes the buffers forget their names and
    // makes no GL delete calls.
    m_oTank.m_bContextLost = true;
    {
        qCGlCallRecorder oRecorder;
        EXPECT_TRUE(m_pModule->UninstallParticleTank(m_oTank));
        EXPECT_EQ(oRecorder.Count("glDeleteBuffers"), 0u);
        EXPECT_EQ(m_oTank.m_pApi, nullptr);
    }
    // Cleared so that later installs and releases of this tank take the normal path again.
    m_oTank.m_bContextLost = false;
    // A trail tank gets the same record.
    qCTrailTank oTrail;
    EXPECT_TRUE(m_pModule->InstallTrailTank(oTrail));
    EXPECT_NE(oTrail.m_pApi, nullptr);
    EXPECT_TRUE(m_pModule->UninstallTrailTank(oTrail));
    EXPECT_EQ(oTrail.m_pApi, nullptr);
}

TEST_F(qCGlTankTest, CameraFacingParticleCoversItsQuad)
{
    // The camera turned a quarter about z: its X axis is world y, its Y axis
    // world -x. A particle at (1, 0) of half size (1, 0.5) faces it: U = -X
    // = (0, -1), V = -0.5 Y = (0.5, 0); it covers x 0.5..1.5, y -1..1.
    Fill(1);
    qCParticleTankSprite& r = m_oTank.m_vSprites[0];
    r.m_v3Pos = qCVec3(1.0f, 0.0f, 0.0f);
    r.m_v2HalfSize = qCVec2(1.0f, 0.5f);
    r.m_cColor = qCColor(0.2f, 0.4f, 0.6f, 1.0f);
    // The rows of the inverse view are the camera's axes in world space, and the last row is its
    // position.
    m_oContext.m_oInvView.SetRow(0, qCVec3(0, 1, 0));
    m_oContext.m_oInvView.SetRow(1, qCVec3(-1, 0, 0));
    m_oContext.m_oInvView.SetRow(2, qCVec3(0, 0, 1));
    m_oContext.m_oInvView.SetRow(3, qCVec3(0, 0, 5));
    // The blue of 0.2 is 51 of 255, the background of the reference image; the particle's blue of
    // 0.6 gives 153.
    g_oGl.ClearColor(0.0f, 0.0f, 0.2f, 1.0f);
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    Draw();

    // Corner -U-V has UV (1, 0), +U-V (0, 0), +U+V (0, 1): u = (1 + y) / 2, v = x - 0.5.
    qSTestImage oReference = qSTestImage::Filled(c_iWidth, c_iHeight, 0, 0, 51);
    for (int y = 0; y < c_iHeight; ++y)
        for (int x = 0; x < c_iWidth; ++x)
        {
            // Pixel centres are mapped to -1..1 and then doubled, which undoes the halving in the
            // vertex shader. The frame thus spans 4 world units each way, and the quad covers
            // columns 200 to 279 and rows 45 to 134.
            float const fX = ((float(x) + 0.5f) / (c_iWidth / 2.0f) - 1.0f) * 2.0f;
            // Row 0 is the top of the image, so y is flipped. At pixel (240, 90) the position is
            // about (1.006, -0.011), which gives red 126 and green 129.
            float const fY = (1.0f - (float(y) + 0.5f) / (c_iHeight / 2.0f)) * 2.0f;
            if (fX > 0.5f && fX < 1.5f && fY > -1.0f && fY < 1.0f)
                oReference.Set(x, y, uint8_t((1.0f + fY) / 2.0f * 255.0f + 0.5f), uint8_t((fX - 0.5f) * 255.0f + 0.5f),
                               153);
        }
    EXPECT_TRUE(qMatchesReference(ReadFrame(), oReference, "CameraFacingParticle"));
}
