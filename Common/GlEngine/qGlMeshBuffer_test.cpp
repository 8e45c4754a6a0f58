// Mesh buffers on GL: the upload (index width, layers, the checks that
// refuse data reading past the vertices), vertex arrays per program, the
// instance limit, counted through the dispatch table; and boxes drawn
// through the batch on the software rasteriser, once and instanced.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Common/GlEngine/qGlMeshBuffer.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/qAnimMapping.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qSkeleton.h"

namespace
{
// The box's x and y scaled by u_place.xy and moved by u_place.zw: the test
// projects the corners the same way.
constexpr char c_szPlaceVertex[] =
    "in vec3 position;\n"
    "uniform vec4 u_place;\n"
    "void main() { gl_Position = vec4(position.xy * u_place.xy + u_place.zw, 0.0, 1.0); }\n";
// Each instance placed by its world matrix, coloured by its colour.
constexpr char c_szInstanceVertex[] =
    "in vec3 position;\n"
    "in mat4 world;\n"
    "in vec4 instColor;\n"
    "uniform vec4 u_place;\n"
    "out vec4 v_color;\n"
    "void main()\n"
    "{\n"
    "    vec4 p = world * vec4(position, 1.0);\n"
    "    gl_Position = vec4(p.xy * u_place.xy + u_place.zw, 0.0, 1.0);\n"
    "    v_color = instColor;\n"
    "}\n";
constexpr char c_szInstanceFragment[] =
    "in vec4 v_color;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = v_color; }\n";
// The UVs and the colour of the vertex, to read back the interleaving.
constexpr char c_szLayerVertex[] =
    "in vec3 position;\n"
    "in vec2 inUVs;\n"
    "in vec2 inUV2s;\n"
    "out vec4 v_color;\n"
    "void main() { gl_Position = vec4(position, 1.0); v_color = vec4(inUVs, inUV2s); }\n";

// Each vertex moved by the blend of its four bone matrices.
constexpr char c_szSkinVertex[] =
    "in vec3 position;\n"
    "in vec4 inSkinWeights;\n"
    "in vec4 inSkinIndices;\n"
    "uniform mat4 boneMatrix[48];\n"
    "void main()\n"
    "{\n"
    "    mat4 m = boneMatrix[int(inSkinIndices.x)] * inSkinWeights.x + boneMatrix[int(inSkinIndices.y)] * inSkinWeights.y\n"
    "           + boneMatrix[int(inSkinIndices.z)] * inSkinWeights.z + boneMatrix[int(inSkinIndices.w)] * inSkinWeights.w;\n"
    "    gl_Position = vec4((m * vec4(position, 1.0)).xy, 0.0, 1.0);\n"
    "}\n";

// What glUniformMatrix4fv was given last, the driver's call still made.
namespace qGlSkinCapture
{
// Holds the matrices of the latest call only, since each call replaces the contents. Its size is
// therefore the count passed to GL.
std::vector<qCMatrix4> s_vMatrices;
unsigned int s_uCalls = 0;
// Must be set before Capture is put in the table, because Capture calls through it without a
// check.
PFNGLUNIFORMMATRIX4FVPROC s_pfReal = nullptr;
void Capture(GLint a_iLocation, GLsizei a_iCount, GLboolean a_bTranspose, GLfloat const* a_pfValues)
{
    ++s_uCalls;
    // Copies the values during the call, as the caller's array is overwritten by the next draw.
    // Reading them as matrices needs qCMatrix4 to be 16 floats without padding.
    s_vMatrices.assign(reinterpret_cast<qCMatrix4 const*>(a_pfValues),
                       reinterpret_cast<qCMatrix4 const*>(a_pfValues) + a_iCount);
    s_pfReal(a_iLocation, a_iCount, a_bTranspose, a_pfValues);
}
} // namespace qGlSkinCapture

qCMatrix4 _qGlScaleMove(float a_fScale, float a_fX, float a_fY)
{
    // Starts from the default matrix and sets the diagonal and row 3. A point is scaled first and
    // moved after: scale 0.5 with x move 0.25 takes 1 to 0.75.
    qCMatrix4 m;
    m.m_af[0][0] = m.m_af[1][1] = m.m_af[2][2] = a_fScale;
    m.m_af[3][0] = a_fX;
    m.m_af[3][1] = a_fY;
    return m;
}

// A mesh of a_uVertices vertices (a fan of positions) and one triangle.
void _qGlMeshFill(qCMeshBuffer& a_ro, unsigned int a_uVertices, qSTriangle const& a_oTriangle)
{
    // All vertices are equal, with the texture coordinate (0.25, 0.75), so tests using this mesh
    // look at counts, indices and layers and not at pixels.
    qSTriangleMesh& r = *a_ro.GrabSingle();
    r.m_vVertices.SetLength(a_uVertices, false);
    for (unsigned int u = 0; u < a_uVertices; ++u)
    {
        r.m_vVertices[u] = qSVertex();
        r.m_vVertices[u].m_v2TexCoord = qCVec2(0.25f, 0.75f);
    }
    r.m_vTriangles.AddParam(a_oTriangle);
    // Marks the contents as changed, so that the next install treats them as data to send.
    a_ro.InvalidateAllLockFlags();
}

qSTriangle _qGlTriangle(uint32_t a_u0, uint32_t a_u1, uint32_t a_u2)
{
    qSTriangle o;
    o.Set(a_u0, a_u1, a_u2);
    return o;
}
} // namespace

// Fixture that owns its mesh buffers, so that their GL records can be taken down while the module
// still exists. Without a context the module is not asked for here, which is why the teardown
// checks its pointer.
class qCGlMeshBufferTest : public qCGlslModuleTest
{
protected:
    void TearDown() override
    {
        if (m_pModule)
        {
            // Records go first, while module and context are alive; then the module's own
            // resources, then the buffers, and the base fixture last.
            for (auto& rp : m_vpBuffers)
                m_pModule->UninstallMeshBuffer(*rp);
            m_pModule->FreeModuleResources();
        }
        m_vpBuffers.clear();
        qCGlslModuleTest::TearDown();
    }
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        // Without a context no module resources are loaded.
        if (!HasContext())
            return;
        Module().LoadModuleResources();
    }
    qCMeshBuffer& Buffer()
    {
        // Held by pointer so that references returned earlier stay valid when the vector grows;
        // several tests keep two buffers at once.
        m_vpBuffers.push_back(std::make_unique<qCMeshBuffer>());
        return *m_vpBuffers.back();
    }
    // The unit box, moved by a_vOffset so that its outline tells x from y and z.
    qCMeshBuffer& Box(qCVec3 const& a_vOffset = qCVec3())
    {
        qCMeshBuffer& r = Buffer();
        r.LoadDefault();
        for (qSVertex& rVertex : r.GrabSingle()->m_vVertices)
            rVertex.m_v3Position += a_vOffset;
        // The vertices were edited after the default mesh was loaded, so the change has to be
        // flagged before the install.
        r.InvalidateAllLockFlags();
        EXPECT_TRUE(m_pModule->InstallMeshBuffer(r));
        return r;
    }
    qCShaderVariant& Program(std::string const& a_sName, char const* a_szVertex, char const* a_szFragment)
    {
        qCShaderVariant& r = Shader(a_sName, a_szVertex, a_szFragment);
        EXPECT_TRUE(m_pModule->InstallShaderVariant(r));
        return r;
    }
    // Draws the buffer through a batch with the material's parameters.
    void DrawBatch(qCMeshBuffer& a_roBuffer, qCShaderVariant& a_roVariant, qCMaterial& a_roMaterial,
                   qCRenderContext& a_roContext)
    {
        // Goes through the batch, which takes the material's parameters along, whereas the
        // call-counting tests bind the variant and call DrawPrimitive themselves.
        qCDrawPrimitiveEx o;
        o.m_pMeshData = &a_roBuffer;
        o.m_pMaterial = &a_roMaterial;
        o.m_pShaderVariant = &a_roVariant;
        qCDrawPrimitiveBatch oBatch;
        oBatch.Add(o);
        oBatch.Render(a_roContext);
    }
    void Clear()
    {
        // The blue of 0.2 reads back as 51, the value the pixel checks take for background.
        g_oGl.ClearColor(0.0f, 0.0f, 0.2f, 1.0f);
        g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    }
    // Pixels of the frame that are not the colour (within 1) inside the
    // rectangle given in NDC, or not the clear colour outside it; a band of
    // 1 px along the edges is not looked at.
    static unsigned int OutlineMismatches(qSTestImage const& a_oFrame, float a_fLeft, float a_fRight, float a_fBottom,
                                          float a_fTop, uint8_t a_uR, uint8_t a_uG, uint8_t a_uB)
    {
        // NDC runs from -1 to 1, so -0.5 lands at a quarter of the width. The vertical edges are
        // flipped because row 0 of the image is the top: y = 0.25 lies at 0.375 of the height.
        float const fLeft = (a_fLeft + 1.0f) * 0.5f * c_iWidth, fRight = (a_fRight + 1.0f) * 0.5f * c_iWidth;
        float const fTop = (1.0f - (a_fTop + 1.0f) * 0.5f) * c_iHeight;
        float const fBottom = (1.0f - (a_fBottom + 1.0f) * 0.5f) * c_iHeight;
        unsigned int uWrong = 0;
        for (int y = 0; y < c_iHeight; ++y)
            for (int x = 0; x < c_iWidth; ++x)
            {
                // Pixels are tested at their centres. Those within one pixel of an edge count as
                // neither inside nor outside, since rasterising may decide them either way.
                float const fX = float(x) + 0.5f, fY = float(y) + 0.5f;
                bool const bInside = fX > fLeft + 1 && fX < fRight - 1 && fY > fTop + 1 && fY < fBottom - 1;
                bool const bOutside = fX < fLeft - 1 || fX > fRight + 1 || fY < fTop - 1 || fY > fBottom + 1;
                uint8_t const* p = a_oFrame.At(x, y);
                // Inside, each channel may be off by 1, which allows 0.5 to read as 127 or 128.
                // Outside, the clear colour must match exactly.
                if (bInside)
                    uWrong += std::abs(p[0] - a_uR) > 1 || std::abs(p[1] - a_uG) > 1 || std::abs(p[2] - a_uB) > 1;
                else if (bOutside)
                    uWrong += !(p[0] == 0 && p[1] == 0 && p[2] == 51);
            }
        return uWrong;
    }
    std::vector<VertexBase> ReadBase(qCMeshBuffer const& a_ro)
    {
        qCGlMeshBuffer const& r = *static_cast<qCGlMeshBuffer const*>(a_ro.m_pApi);
        // The vertex count comes from the bytes the upload filled: 240 bytes give 3 vertices. A
        // wrong upload size therefore shows up as a wrong vector length.
        std::vector<VertexBase> v(r.m_oBase.m_uFilledSize / sizeof(VertexBase));
        g_oGl.BindBuffer(GL_ARRAY_BUFFER, r.m_oBase.m_uName);
        void const* const p = g_oGl.MapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(r.m_oBase.m_uFilledSize), GL_MAP_READ_BIT);
        // An EXPECT, because a fatal assertion cannot be used in a function that returns a value.
        // If mapping fails the vertices stay at their defaults.
        EXPECT_NE(p, nullptr);
        if (p)
            std::memcpy(static_cast<void*>(v.data()), p, v.size() * sizeof(VertexBase));
        g_oGl.UnmapBuffer(GL_ARRAY_BUFFER);
        g_oGl.BindBuffer(GL_ARRAY_BUFFER, 0);
        return v;
    }

    std::vector<std::unique_ptr<qCMeshBuffer>> m_vpBuffers;
};

TEST_F(qCGlMeshBufferTest, IndexWidthFollowsTheVertexCount)
{
    qCShaderVariant& rVariant = Program("Place", c_szPlaceVertex, c_szColorFragment);
    // The two counts on either side of the switch: below 65535 vertices indices take 2 bytes, from
    // 65535 on they take 4.
    for (unsigned int uVertices : {65534u, 65535u})
    {
        SCOPED_TRACE(uVertices);
        qCMeshBuffer& r = Buffer();
        // Uses the last vertex, the highest index the check lets through, so the conversion is
        // tried at the edge of the range.
        _qGlMeshFill(r, uVertices, _qGlTriangle(0, 1, uVertices - 1));
        qCGlCallRecorder oRecorder;
        ASSERT_TRUE(m_pModule->InstallMeshBuffer(r));
        bool const bShort = uVertices < 65535;
        // Three indices take 6 bytes at 2 each and 12 at 4 each. The find is compared with npos
        // and expected to be false, so the text has to be present.
        EXPECT_EQ(oRecorder.Joined().find(bShort ? "glBufferData(34963,6," : "glBufferData(34963,12,") == std::string::npos,
                  false)
            << oRecorder.Joined();
        oRecorder.Clear();
        m_pModule->BindShaderVariant(rVariant);
        qCDrawPrimitiveEx o;
        o.m_pMeshData = &r;
        m_pModule->DrawPrimitive(o, nullptr, nullptr);
        m_pModule->UnBindShaderVariant(rVariant);
        EXPECT_EQ(oRecorder.Count("glDrawElements"), 1u);
        // The index type given to the draw must agree with the width uploaded, or GL would read
        // the indices at the wrong step.
        EXPECT_NE(oRecorder.Joined().find(qGlCallText("glDrawElements", GLenum(GL_TRIANGLES), GLsizei(3),
                                                      GLenum(bShort ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT), nullptr)),
                  std::string::npos)
            << oRecorder.Joined();
    }
}

TEST_F(qCGlMeshBufferTest, LayersFillTheInterleavedVertex)
{
    // Without layers: the source UV first, (0, 0) second.
    qCMeshBuffer& rPlain = Buffer();
    _qGlMeshFill(rPlain, 3, _qGlTriangle(0, 1, 2));
    // Four different channel values, so a swapped or shifted colour in the interleaved vertex
    // would show.
    rPlain.GrabSingle()->m_vVertices[1].m_cColor = qCColor(0.5f, 0.25f, 1.0f, 0.75f);
    ASSERT_TRUE(m_pModule->InstallMeshBuffer(rPlain));
    std::vector<VertexBase> const vPlain = ReadBase(rPlain);
    ASSERT_EQ(vPlain.size(), 3u);
    EXPECT_EQ(vPlain[2].m_v2Uv1, qCVec2(0.25f, 0.75f));
    EXPECT_EQ(vPlain[2].m_v2Uv2, qCVec2(0.0f, 0.0f));
    EXPECT_EQ(vPlain[1].m_cColor.m_fB, 1.0f);
    EXPECT_EQ(vPlain[1].m_cColor.m_fA, 0.75f);

    // With "uv1", "uv2" and "tangent" layers: theirs.
    qCMeshBuffer& rLayered = Buffer();
    _qGlMeshFill(rLayered, 3, _qGlTriangle(0, 1, 2));
    qSTriangleMesh& rMesh = *rLayered.GrabSingle();
    // Only vertex 2 is given a value, so reading it back also proves that the layer is indexed by
    // vertex and not just copied from its start.
    rMesh.AddVertexLayerT<qCVec2VertexLayer>(qIVertexLayer::c_sNameUV1)->m_vtData[2] = qCVec2(0.5f, 0.125f);
    rMesh.AddVertexLayerT<qCVec2VertexLayer>(qIVertexLayer::c_sNameUV2)->m_vtData[2] = qCVec2(2.0f, 3.0f);
    rMesh.AddVertexLayerT<qCVec3VertexLayer>(qIVertexLayer::c_sNameTangent)->m_vtData[2] = qCVec3(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(m_pModule->InstallMeshBuffer(rLayered));
    std::vector<VertexBase> const vLayered = ReadBase(rLayered);
    ASSERT_EQ(vLayered.size(), 3u);
    EXPECT_EQ(vLayered[2].m_v2Uv1, qCVec2(0.5f, 0.125f));
    EXPECT_EQ(vLayered[2].m_v2Uv2, qCVec2(2.0f, 3.0f));
    EXPECT_EQ(vLayered[2].m_v3Tangent, qCVec3(0.0f, 1.0f, 0.0f));
    // No binormal layer was added, so the field must be zero and not hold data left in the scratch
    // memory.
    EXPECT_EQ(vLayered[2].m_v3Binormal, qCVec3(0.0f, 0.0f, 0.0f));
}

TEST_F(qCGlMeshBufferTest, DataThatWouldReadPastTheVerticesIsRefused)
{
    // Each case edits a sound mesh of 3 vertices and one triangle, then says whether the install
    // should accept it.
    struct qSCase
    {
        char const* m_szName;
        void (*m_pfEdit)(qSTriangleMesh&);
        bool m_bInstalls;
    };
    qSCase const aCases[] = {
        {"sound", [](qSTriangleMesh&) {}, true},
        {"index past the vertices", [](qSTriangleMesh& r) { r.m_vTriangles[0].Set(0, 1, 3); }, false},
        {"short uv1 layer",
         [](qSTriangleMesh& r) { r.AddVertexLayerT<qCVec2VertexLayer>(qIVertexLayer::c_sNameUV1)->SetVerticesCount(2); },
         false},
        {"uv1 of the wrong class", [](qSTriangleMesh& r) { r.AddVertexLayerT<qCVec4VertexLayer>(qIVertexLayer::c_sNameUV1); },
         false},
        {"bones without skinning", [](qSTriangleMesh& r) { r.m_vsBoneNames.AddParam(qCTString<char>("Hip")); }, false},
        {"bones with skinning",
         [](qSTriangleMesh& r)
         {
             r.m_vsBoneNames.AddParam(qCTString<char>("Hip"));
             // One bone name makes index 0 the only valid one, and the layer's other indices are
             // left at their default.
             r.AddVertexLayerT<qCSkinningVertexLayer>(qIVertexLayer::c_sNameSkinning)->m_vtData[1].m_afWeights[0] = 1.0f;
         },
         true},
        {"bone index past the bones",
         [](qSTriangleMesh& r)
         {
             r.m_vsBoneNames.AddParam(qCTString<char>("Hip"));
             // With a single bone, index 1 is just out of range. No weight is set for it, which
             // shows that the check does not depend on weights.
             r.AddVertexLayerT<qCSkinningVertexLayer>(qIVertexLayer::c_sNameSkinning)->m_vtData[1].m_auIndices[2] = 1;
         },
         false},
    };
    for (qSCase const& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        // A fresh buffer for each case, so a record from an accepted case cannot hide a refusal in
        // the next.
        qCMeshBuffer& r = Buffer();
        _qGlMeshFill(r, 3, _qGlTriangle(0, 1, 2));
        rCase.m_pfEdit(*r.GrabSingle());
        EXPECT_EQ(m_pModule->InstallMeshBuffer(r), rCase.m_bInstalls);
        // A refusal must come before the record is created, so the API slot is still null.
        EXPECT_EQ(r.m_pApi != nullptr, rCase.m_bInstalls);
    }
}

TEST_F(qCGlMeshBufferTest, VertexArraysPerProgramAndTheInstanceLimit)
{
    qCShaderVariant& rFirst = Program("Place", c_szPlaceVertex, c_szColorFragment);
    qCShaderVariant& rSecond = Program("Instances", c_szInstanceVertex, c_szInstanceFragment);
    qCMeshBuffer& rBox = Box();
    qCDrawPrimitiveEx o;
    o.m_pMeshData = &rBox;
    // Binds, draws and unbinds as one step. The context is null for plain draws and carries the
    // instance count for instanced ones.
    auto fnDraw = [&](qCShaderVariant& a_rVariant, qCRenderContext* a_pContext)
    {
        m_pModule->BindShaderVariant(a_rVariant);
        m_pModule->DrawPrimitive(o, a_pContext, nullptr);
        m_pModule->UnBindShaderVariant(a_rVariant);
    };
    qCGlCallRecorder oRecorder;
    fnDraw(rFirst, nullptr);
    fnDraw(rSecond, nullptr);
    // One buffer drawn with two programs needs two arrays, because attribute locations belong to a
    // program.
    EXPECT_EQ(oRecorder.Count("glGenVertexArrays"), 2u);
    EXPECT_EQ(oRecorder.Count("glVertexAttribPointer"), 2u);   // "position" in each program
    oRecorder.Clear();
    fnDraw(rFirst, nullptr);
    // The second draw with the first program finds its array, so neither the array nor the
    // attribute pointers are set up again.
    EXPECT_EQ(oRecorder.Count("glGenVertexArrays"), 0u);
    EXPECT_EQ(oRecorder.Count("glVertexAttribPointer"), 0u);
    EXPECT_EQ(oRecorder.Count("glDrawElements"), 1u);

    // Instanced: a vertex array of its own; 3000 asked, 2048 drawn.
    std::vector<qCMatrix4> vWorld(3000);
    qCRenderContext oContext;
    oContext.m_uInstanceCount = 3000;
    oContext.m_pInstanceWorldMatrices = vWorld.data();
    oRecorder.Clear();
    fnDraw(rSecond, &oContext);
    // The second program already has a plain array, but instancing is part of the key, so one more
    // is made.
    EXPECT_EQ(oRecorder.Count("glGenVertexArrays"), 1u);
    // 36 indices are the box's 12 triangles. The instance count in the call is the cut one, not
    // the 3000 asked for.
    EXPECT_NE(oRecorder.Joined().find(qGlCallText("glDrawElementsInstanced", GLenum(GL_TRIANGLES), GLsizei(36),
                                                  GLenum(GL_UNSIGNED_SHORT), nullptr, GLsizei(2048))),
              std::string::npos)
        << oRecorder.Joined();
    EXPECT_EQ(oRecorder.Count("glVertexAttribDivisor"), 10u);   // 4 matrix rows and the colour, on and off
}

TEST_F(qCGlMeshBufferTest, BoxThroughTheBatchFillsItsProjectedOutline)
{
    qCShaderVariant& rVariant = Program("Place", c_szPlaceVertex, c_szColorFragment);
    // Different offsets in x and y, with a different move for each axis below, keep a swap of the
    // axes or a lost sign from giving the same outline.
    qCVec3 const vOffset(0.5f, 0.25f, 0.0f);
    qCMeshBuffer& rBox = Box(vOffset);
    qCMaterial oMaterial;
    qCVec4 const vPlace(0.5f, 0.5f, -0.25f, 0.3f);
    oMaterial.m_oParams.AddParamVec4(qCGfxId("u_place"))->SetValue(vPlace);
    oMaterial.m_oParams.AddParamVec4(qCGfxId("u_color"))->SetValue(qCVec4(1.0f, 0.5f, 0.0f, 1.0f));
    qCRenderContext oContext;
    Clear();
    DrawBatch(rBox, rVariant, oMaterial, oContext);
    qSTestImage const oFrame = ReadFrame();

    // The corners (+-0.5) projected to pixels, top row first.
    float const fLeft = (((vOffset.m_fX - 0.5f) * vPlace.m_fX + vPlace.m_fZ) + 1.0f) * 0.5f * c_iWidth;
    // The right edge: (0.5 + 0.5) * 0.5 - 0.25 = 0.25 in NDC, which is 0.625 of the width. The
    // left edge comes to -0.25, or 0.375. The top is 0.75 * 0.5 + 0.3 = 0.675, or 0.1625 of the
    // height from the top.
    float const fRight = (((vOffset.m_fX + 0.5f) * vPlace.m_fX + vPlace.m_fZ) + 1.0f) * 0.5f * c_iWidth;
    float const fTop = (1.0f - (((vOffset.m_fY + 0.5f) * vPlace.m_fY + vPlace.m_fW) + 1.0f) * 0.5f) * c_iHeight;
    float const fBottom = (1.0f - (((vOffset.m_fY - 0.5f) * vPlace.m_fY + vPlace.m_fW) + 1.0f) * 0.5f) * c_iHeight;
    unsigned int uWrong = 0;
    for (int y = 0; y < c_iHeight; ++y)
        for (int x = 0; x < c_iWidth; ++x)
        {
            float const fX = float(x) + 0.5f, fY = float(y) + 0.5f;
            bool const bInside = fX > fLeft + 1 && fX < fRight - 1 && fY > fTop + 1 && fY < fBottom - 1;
            bool const bOutside = fX < fLeft - 1 || fX > fRight + 1 || fY < fTop - 1 || fY > fBottom + 1;
            uint8_t const* p = oFrame.At(x, y);
            // A green of 0.5 is 127.5 in 8 bits, so both neighbours are accepted. The other
            // channels must be exact.
            if (bInside)
                uWrong += !(p[0] == 255 && p[1] >= 127 && p[1] <= 128 && p[2] == 0);
            else if (bOutside)
                uWrong += !(p[0] == 0 && p[1] == 0 && p[2] == 51);
        }
    EXPECT_EQ(uWrong, 0u);
}

TEST_F(qCGlMeshBufferTest, AMeshThatGrowsIsDrawnFromItsNewBuffers)
{
    // A larger mesh gets new GL buffers; the vertex array set up on the old
    // ones would go on drawing them, with the new index count.
    qCShaderVariant& rVariant = Program("Place", c_szPlaceVertex, c_szColorFragment);
    // The box spans x from -1 to 0 here, and the scale of 0.5 puts it at -0.5 to 0 in NDC, the
    // left half of the frame.
    qCMeshBuffer& rBox = Box(qCVec3(-0.5f, 0.0f, 0.0f));
    qCMaterial oMaterial;
    oMaterial.m_oParams.AddParamVec4(qCGfxId("u_place"))->SetValue(qCVec4(0.5f, 0.5f, 0.0f, 0.0f));
    oMaterial.m_oParams.AddParamVec4(qCGfxId("u_color"))->SetValue(qCVec4(1.0f, 0.5f, 0.0f, 1.0f));
    qCRenderContext oContext;
    Clear();
    DrawBatch(rBox, rVariant, oMaterial, oContext);
    EXPECT_EQ(OutlineMismatches(ReadFrame(), -0.5f, 0.0f, -0.25f, 0.25f, 255, 127, 0), 0u);

    // One unit to the right, with one more vertex and one more (degenerate) triangle.
    qSTriangleMesh& rMesh = *rBox.GrabSingle();
    // After the move x spans 0 to 1, drawn at 0 to 0.5. The old and new outlines do not overlap,
    // so drawing from the old buffer fails clearly.
    for (qSVertex& rVertex : rMesh.m_vVertices)
        rVertex.m_v3Position.m_fX += 1.0f;
    // Copied by value before it is added, since growing the array may move the element it would
    // otherwise refer to.
    qSVertex const oCopy = rMesh.m_vVertices[0];
    rMesh.m_vVertices.AddParam(oCopy);
    // The new vertex coincides with vertex 0, so this triangle has no area. It raises both counts,
    // which forces larger buffers, without changing the picture.
    rMesh.m_vTriangles.AddParam(_qGlTriangle(0, 0, rMesh.m_vVertices.GetLength() - 1));
    rBox.InvalidateAllLockFlags();
    ASSERT_TRUE(m_pModule->InstallMeshBuffer(rBox));
    Clear();
    DrawBatch(rBox, rVariant, oMaterial, oContext);
    // Colour and height are as before; only the x range moved with the vertices.
    EXPECT_EQ(OutlineMismatches(ReadFrame(), 0.0f, 0.5f, -0.25f, 0.25f, 255, 127, 0), 0u);
}

TEST_F(qCGlMeshBufferTest, TwoHundredInstancesDrawTwoHundredBoxes)
{
    qCShaderVariant& rVariant = Program("Instances", c_szInstanceVertex, c_szInstanceFragment);
    qCMeshBuffer& rBox = Box();
    // A grid of 20 x 10 cells of 16 x 18 pixels, a box of half a cell in
    // each, with a colour of its own.
    std::vector<qCMatrix4> vWorld(200);
    std::vector<qCColor> vColors(200);
    for (unsigned int u = 0; u < 200; ++u)
    {
        // Halves the unit box in x and y, so it covers the middle half of its cell and leaves
        // background around it.
        vWorld[u].m_af[0][0] = vWorld[u].m_af[1][1] = 0.5f;
        // The move goes to the cell's centre: instance 37 is column 17, row 1, and is placed at
        // (17.5, 1.5).
        vWorld[u].m_af[3][0] = float(u % 20) + 0.5f;
        vWorld[u].m_af[3][1] = float(u / 20) + 0.5f;
        // Red tells the column and green the row, so an instance drawn with another's colour or
        // place is noticed. Full blue separates every box from the background's 51.
        vColors[u] = qCColor(float(u % 20) / 20.0f, float(u / 20) / 10.0f, 1.0f, 1.0f);
    }
    qCMaterial oMaterial;
    // Cell (i, j) to NDC: x = i / 10 - 1, y = j / 5 - 1 (row 0 at the bottom).
    oMaterial.m_oParams.AddParamVec4(qCGfxId("u_place"))->SetValue(qCVec4(0.1f, 0.2f, -1.0f, -1.0f));
    qCRenderContext oContext;
    oContext.m_uInstanceCount = 200;
    oContext.m_pInstanceWorldMatrices = vWorld.data();
    oContext.m_pInstanceColors = vColors.data();
    Clear();
    DrawBatch(rBox, rVariant, oMaterial, oContext);
    qSTestImage const oFrame = ReadFrame();
    for (unsigned int u = 0; u < 200; ++u)
    {
        // Rows count up from the bottom while image rows count down, so row 0 starts at the last
        // image row and each further row lies 18 pixels higher.
        int const iX = int(u % 20) * 16, iY = c_iHeight - 1 - int(u / 20) * 18;   // the cell's bottom-left pixel
        // The centre sample falls inside the half-size box. The corner sample, one pixel in from
        // both cell edges, falls outside it and must still show the clear colour.
        uint8_t const* pCentre = oFrame.At(iX + 8, iY - 9);
        uint8_t const* pCorner = oFrame.At(iX + 1, iY - 1);
        EXPECT_NEAR(pCentre[0], vColors[u].m_fR * 255.0f, 1.0) << u;
        EXPECT_NEAR(pCentre[1], vColors[u].m_fG * 255.0f, 1.0) << u;
        EXPECT_EQ(pCentre[2], 255) << u;
        EXPECT_EQ(pCorner[2], 51) << u;
    }
}

TEST_F(qCGlMeshBufferTest, FullScreenQuadCoversTheFrameWithItsUvs)
{
    qCShaderVariant& rVariant = Program("Gradient",
                                        "in vec3 position;\n"
                                        "in vec2 inUVs;\n"
                                        "out vec2 v_uv;\n"
                                        "void main() { gl_Position = vec4(position, 1.0); v_uv = inUVs; }\n",
                                        "in vec2 v_uv;\n"
                                        "out vec4 fragOutColor;\n"
                                        "void main() { fragOutColor = vec4(v_uv, 0.0, 1.0); }\n");
    Clear();
    m_pModule->BindShaderVariant(rVariant);
    // Needs the variant bound, because the quad is drawn with the program that is current.
    m_pModule->RenderFullScreenQuad(1.0f);
    m_pModule->UnBindShaderVariant(rVariant);
    // u grows to the right, v upwards: the top-left pixel is (0, 1).
    qSTestImage oReference = qSTestImage::Filled(c_iWidth, c_iHeight, 0, 0, 0);
    // Expected values are taken at pixel centres and rounded to 8 bits, as the interpolated UVs
    // are. The vertical one is flipped because row 0 is the top.
    for (int y = 0; y < c_iHeight; ++y)
        for (int x = 0; x < c_iWidth; ++x)
            oReference.Set(x, y, uint8_t((float(x) + 0.5f) / c_iWidth * 255.0f + 0.5f),
                           uint8_t((1.0f - (float(y) + 0.5f) / c_iHeight) * 255.0f + 0.5f), 0);
    EXPECT_TRUE(qMatchesReference(ReadFrame(), oReference, "FullScreenQuad"));
}

// A skinned box: the unit box with a_uBoneNames bone names, every vertex on
// mesh bone 1 with weight 1.
class qCGlSkinTest : public qCGlMeshBufferTest
{
protected:
    qCMeshBuffer& SkinnedBox(unsigned int a_uBoneNames)
    {
        qCMeshBuffer& r = Buffer();
        r.LoadDefault();
        qSTriangleMesh& rMesh = *r.GrabSingle();
        // All names are the same, which is enough here: the upload uses only their number, as the
        // limit for the bone indices.
        for (unsigned int u = 0; u < a_uBoneNames; ++u)
            rMesh.m_vsBoneNames.AddParam(qCTString<char>("Bone"));
        qCSkinningVertexLayer* const pLayer = rMesh.AddVertexLayerT<qCSkinningVertexLayer>(qIVertexLayer::c_sNameSkinning);
        for (qSSkinningWeights& rWeights : pLayer->m_vtData)
        {
            // Bone 1 rather than 0, so a lookup that ignored the index would fail. It also means
            // that at least two names are needed for the install to succeed.
            rWeights.m_auIndices[0] = 1;
            rWeights.m_afWeights[0] = 1.0f;
        }
        r.InvalidateAllLockFlags();
        EXPECT_TRUE(m_pModule->InstallMeshBuffer(r));
        EXPECT_TRUE(static_cast<qCGlMeshBuffer*>(r.m_pApi)->HasSkinningBuffers());
        return r;
    }
    void Bones(unsigned int a_uCount)
    {
        // Skeleton and pose get the same length, because the draw bounds its reads of the pose by
        // the skeleton's bone count. The map is left for each test to fill.
        m_oSkeleton.m_vBones.SetLength(a_uCount, true);
        m_vPose.assign(a_uCount, qCMatrix4());
    }
    void Draw(qCMeshBuffer& a_roBuffer, qCShaderVariant& a_roVariant)
    {
        qCDrawPrimitiveEx o;
        o.m_pMeshData = &a_roBuffer;
        o.m_pSkeleton = &m_oSkeleton;
        // An empty pose is passed as null, which is the case where the draw sends no matrices.
        o.m_pBoneMatrices = m_vPose.empty() ? nullptr : m_vPose.data();
        o.m_pBonePalette = &m_oMap;
        m_pModule->BindShaderVariant(a_roVariant);
        m_pModule->DrawPrimitive(o, nullptr, nullptr);
        m_pModule->UnBindShaderVariant(a_roVariant);
    }

    qCSkeleton m_oSkeleton;
    std::vector<qCMatrix4> m_vPose;
    // Entry i names the skeleton bone for mesh bone i; c_uNone marks one that is not bound.
    qCMeshToSkeletonMapping m_oMap;
};

TEST_F(qCGlSkinTest, BoneMatricesAreTheInverseBindPoseThenThePose)
{
    qCShaderVariant& rVariant = Program("Skin", c_szSkinVertex, c_szColorFragment);
    qCMeshBuffer& rBox = SkinnedBox(2);
    // Mesh bone 1 is skeleton bone 2; its inverse bind pose moves by
    // (-0.5, 0.25), then its pose halves and moves by (0.25, -0.1).
    Bones(3);
    // Scale and moves are chosen so that the order matters: with the pose applied first, x would
    // span -0.5 to 0 instead of -0.25 to 0.25.
    m_oSkeleton.m_vBones[2].m_oInvBindPose = _qGlScaleMove(1.0f, -0.5f, 0.25f);
    m_vPose[2] = _qGlScaleMove(0.5f, 0.25f, -0.1f);
    // Entry 0 is unbound and entry 1 is skeleton bone 2, so using the mesh index directly on the
    // skeleton would pick the wrong matrix.
    m_oMap.m_vuMeshToSkeleton.AddParam(qCMeshToSkeletonMapping::c_uNone);
    m_oMap.m_vuMeshToSkeleton.AddParam(2u);
    Clear();
    // The colour is set while the variant is bound; the program keeps it for the draw, which binds
    // the variant again.
    m_pModule->BindShaderVariant(rVariant);
    SetColor(rVariant, qCVec4(1.0f, 0.5f, 0.0f, 1.0f));
    m_pModule->UnBindShaderVariant(rVariant);
    Draw(rBox, rVariant);
    // x: (+-0.5 - 0.5) / 2 + 0.25 = -0.25 .. 0.25; y: (+-0.5 + 0.25) / 2 - 0.1 = -0.225 .. 0.275.
    EXPECT_EQ(OutlineMismatches(ReadFrame(), -0.25f, 0.25f, -0.225f, 0.275f, 255, 128, 0), 0u);
}

TEST_F(qCGlSkinTest, FirstFortyEightBonesAndUnboundEntriesKeepTheirMatrix)
{
    qCShaderVariant& rVariant = Program("Skin", c_szSkinVertex, c_szColorFragment);
    // Two bones more than the program's array of 48, so the cut is reached.
    qCMeshBuffer& rBox = SkinnedBox(50);
    Bones(50);
    for (unsigned int u = 0; u < 50; ++u)
    {
        m_oSkeleton.m_vBones[u].m_oInvBindPose = _qGlScaleMove(1.0f, float(u), 0.0f);
        m_vPose[u] = _qGlScaleMove(2.0f, 0.0f, 0.0f);
        // The map runs backwards, so entry 0 is bone 49 and entry 47 is bone 2. Bones 1 and 0, in
        // entries 48 and 49, are the ones cut off.
        m_oMap.m_vuMeshToSkeleton.AddParam(49u - u);
    }
    qCGlCallRecorder oRecorder;
    qGlSkinCapture::s_pfReal = oRecorder.m_oReal.UniformMatrix4fv;
    // Placed in the recorder's table of real functions, so the call is still recorded and then
    // passes through the capture to the driver.
    oRecorder.m_oReal.UniformMatrix4fv = &qGlSkinCapture::Capture;
    qGlSkinCapture::s_uCalls = 0;
    Draw(rBox, rVariant);
    ASSERT_EQ(qGlSkinCapture::s_uCalls, 1u);
    ASSERT_EQ(qGlSkinCapture::s_vMatrices.size(), 48u);
    // Entry i holds bone 49 - i: moved by 49 - i, then doubled.
    for (unsigned int u = 0; u < 48; ++u)
        EXPECT_EQ(qGlSkinCapture::s_vMatrices[u], _qGlScaleMove(2.0f, 2.0f * float(49 - u), 0.0f)) << u;

    // Unbound (-1) and out-of-skeleton entries keep the previous draw's matrix.
    m_oMap.m_vuMeshToSkeleton[3] = qCMeshToSkeletonMapping::c_uNone;
    // With 50 bones the last index is 49, so 50 is the first value outside the skeleton.
    m_oMap.m_vuMeshToSkeleton[7] = 50u;
    // A new scale marks the entries written by the second draw: entry 2 becomes 3 * 47 = 141,
    // while entry 3 must stay at 2 * 46 = 92.
    for (qCMatrix4& rPose : m_vPose)
        rPose = _qGlScaleMove(3.0f, 0.0f, 0.0f);
    Draw(rBox, rVariant);
    ASSERT_EQ(qGlSkinCapture::s_vMatrices.size(), 48u);
    for (unsigned int u = 0; u < 48; ++u)
    {
        qCMatrix4 const mExpected = u == 3 || u == 7 ? _qGlScaleMove(2.0f, 2.0f * float(49 - u), 0.0f)
                                                     : _qGlScaleMove(3.0f, 3.0f * float(49 - u), 0.0f);
        EXPECT_EQ(qGlSkinCapture::s_vMatrices[u], mExpected) << u;
    }
    EXPECT_EQ(oRecorder.Count("glGetUniformLocation"), 2u);   // looked up at each draw

    // Without skin buffers, or without a pose, no matrix is sent.
    qCMeshBuffer& rPlain = Box();
    // The plain box has a skeleton, map and pose in its primitive but no skin buffer, so the
    // matrices are not even computed.
    Draw(rPlain, rVariant);
    m_vPose.clear();
    // The skinned box now has a null pose. The call count stays at the 2 of the earlier draws.
    Draw(rBox, rVariant);
    EXPECT_EQ(qGlSkinCapture::s_uCalls, 2u);
    oRecorder.m_oReal.UniformMatrix4fv = qGlSkinCapture::s_pfReal;   // the recorder hands its table back
}
