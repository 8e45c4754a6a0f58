// Textures and cube maps on GL: the calls each change sends, counted through
// the dispatch table, and pictures sampled by shaders on the software
// rasteriser: exact texels, the safe texture, a transparent border, cube
// faces, texture units and the built-in textures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Common/GlEngine/qGlTexture.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/qCubeMapTexture.h"

namespace
{
// Texel (x, y) of a 64 x 32 picture: red by x, green by y, blue 200 on the
// left third, alpha 128 on the top rows, so a flip, a swap or a lost alpha shows.
qCColor4u _Texel(unsigned int x, unsigned int y)
{
    // The factors use the byte range without overflow: x = 63 gives 252, y = 31 gives 248. Texel
    // (20, 3) is (80, 24, 200, 128), texel (21, 4) is (84, 32, 0, 255).
    return qCColor4u(uint8_t(x * 4), uint8_t(y * 8), x < 21 ? 200 : 0, y < 4 ? 128 : 255);
}

constexpr char c_szFetchFragment[] =
    "uniform sampler2D u_diffuse;\n"
    "uniform int u_alpha;\n"
    "out vec4 fragOutColor;\n"
    "void main()\n"
    "{\n"
    "    vec4 c = texelFetch(u_diffuse, ivec2(gl_FragCoord.xy), 0);\n"
    "    fragOutColor = u_alpha != 0 ? vec4(c.aaa, 1.0) : vec4(c.rgb, 1.0);\n"
    "}\n";
// The colour at a chosen coordinate, then its alpha as grey on the right half.
constexpr char c_szSampleFragment[] =
    "uniform sampler2D u_diffuse;\n"
    "uniform vec2 u_at;\n"
    "out vec4 fragOutColor;\n"
    "void main()\n"
    "{\n"
    "    vec4 c = texture(u_diffuse, u_at);\n"
    "    fragOutColor = gl_FragCoord.x < 160.0 ? vec4(c.rgb, 1.0) : vec4(c.aaa, 1.0);\n"
    "}\n";
// The direction is the same for the whole frame, so any pixel answers for the face it hits.
constexpr char c_szCubeFragment[] =
    "uniform samplerCube u_sky;\n"
    "uniform vec3 u_dir;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = vec4(texture(u_sky, u_dir).rgb, 1.0); }\n";
constexpr char c_szTwoFragment[] =
    "uniform sampler2D u_a;\n"
    "uniform sampler2D u_b;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = texture(u_a, vec2(0.5)) + texture(u_b, vec2(0.5)); }\n";
// The texture drawn at a quarter of its size, four texels to a pixel.
constexpr char c_szQuarterFragment[] =
    "uniform sampler2D u_diffuse;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = vec4(texture(u_diffuse, gl_FragCoord.xy / 16.0).rgb, 1.0); }\n";
// The minification filter of the last glTexParameteri that set one; -1 for none.
long long _LastMinFilter(qCGlCallRecorder const& a_ro)
{
    // Spelled the way the recorder writes a call, up to the comma before the value. std::stoll
    // then reads the number and stops at the closing bracket.
    std::string const sPrefix =
        "glTexParameteri(" + std::to_string(GL_TEXTURE_2D) + "," + std::to_string(GL_TEXTURE_MIN_FILTER) + ",";
    long long iFilter = -1;
    // Runs to the end instead of stopping at a match, since one install may set the filter several
    // times and the last one is in force.
    for (std::string const& rs : a_ro.m_vsCalls)
        if (rs.compare(0, sPrefix.size(), sPrefix) == 0)
            iFilter = std::stoll(rs.substr(sPrefix.size()));
    return iFilter;
}
// How many times exactly that call was made.
size_t _Calls(qCGlCallRecorder const& a_ro, std::string const& a_sCall)
{
    // The whole text is compared, so a call with one different argument does not count.
    size_t uCount = 0;
    for (std::string const& rs : a_ro.m_vsCalls)
        uCount += rs == a_sCall;
    return uCount;
}
} // namespace

// Owns the test textures and releases their GL side. Tests get references from Texture() and
// Picture(), draw through Draw() and read the frame back with Pixel().
class qCGlTextureTest : public qCGlslModuleTest
{
protected:
    // Uninstalling has to happen while the module still exists, so it precedes the base class.
    // Textures that were refused or not installed may be in the list too: uninstalling without a
    // record does nothing.
    void TearDown() override
    {
        if (m_pModule)
            for (qCTexture* p : m_vpInstalled)
                m_pModule->UninstallTexture(*p);
        qCGlslModuleTest::TearDown();
    }
    // A texture of that size and format with the pixels given (none for null).
    qCTexture& Texture(unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uFormat, void const* a_pPixels,
                       uint64_t a_uBytes)
    {
        // Each texture is allocated on its own, so references handed out earlier stay valid when
        // the vector grows.
        m_vpTextures.push_back(std::make_unique<qCTexture>());
        qCTexture& r = *m_vpTextures.back();
        r._SetDimensions(qCUInt2(a_uWidth, a_uHeight));
        r.m_uPixelFormat = a_uFormat;
        // Null leaves the texture without pixels, in which case the upload merely reserves
        // storage.
        if (a_pPixels)
            std::memcpy(r.GetOrAllocPixelsRawSize(a_uBytes, 4), a_pPixels, size_t(a_uBytes));
        r.m_oRequest = qCRscRequest(1 | qCTexture::c_uRqKeepPixels);
        r.InvalidateAllLockFlags();
        // Listed for TearDown from the start, whether or not the test goes on to install it.
        m_vpInstalled.push_back(&r);
        return r;
    }
    // Rows are pushed from y = 0 upward, 64 * 32 texels of 4 bytes, 8192 in all.
    qCTexture& Picture()
    {
        std::vector<qCColor4u> v;
        for (unsigned int y = 0; y < 32; ++y)
            for (unsigned int x = 0; x < 64; ++x)
                v.push_back(_Texel(x, y));
        return Texture(64, 32, qSTexturePixelFormat::RGBA8, v.data(), v.size() * 4);
    }
    // The bound variant draws with the set's values.
    void Draw(qCShaderVariant& a_roVariant, qCShaderParamSet const& a_roSet)
    {
        // The order matters: parameters go to the bound program, and the unbind ends its texture
        // units, so the next Draw starts from unit 0.
        m_pModule->BindShaderVariant(a_roVariant);
        m_pModule->ApplyParamsToShaderVariant(a_roVariant, a_roSet, qIRenderModule::qCParamApplyHint());
        DrawFullScreenTriangle();
        m_pModule->UnBindShaderVariant(a_roVariant);
    }
    // Reads the whole frame for a single pixel. A test that compares many pixels calls ReadFrame
    // once itself.
    qCColor4u Pixel(int a_iX, int a_iY)
    {
        qSTestImage const o = ReadFrame();
        uint8_t const* p = o.At(a_iX, a_iY);
        return qCColor4u(p[0], p[1], p[2], p[3]);
    }

    std::vector<std::unique_ptr<qCTexture>> m_vpTextures;
    std::vector<qCTexture*> m_vpInstalled;
};

// A recorder sees calls from its creation or its last Clear. Each one is therefore created or
// cleared right before the step under test, after the texture has been prepared.
TEST_F(qCGlTextureTest, EachChangeSendsOnlyItsCalls)
{
    Module();
    GLint iMax = 0;
    g_oGl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &iMax);
    {
        qCGlCallRecorder oRecorder;
        // One texel over the limit in width only. The refusal has to come before a name is
        // generated, which the counts below confirm.
        qCTexture& rTooWide = Texture(unsigned(iMax) + 1, 1, qSTexturePixelFormat::RGBA8, nullptr, 0);
        EXPECT_FALSE(m_pModule->InstallTexture(rTooWide));
        EXPECT_EQ(oRecorder.Count("glGenTextures"), 0u);
        EXPECT_EQ(rTooWide.m_pApi, nullptr);
        // A texture without dimensions is no failure: InstallResource reports success and sends
        // nothing to GL.
        qCTexture oSizeless;
        oRecorder.Clear();
        EXPECT_TRUE(oSizeless.InstallResource());
        EXPECT_EQ(oRecorder.Total(), 0u);
    }
    {
        // 6 x 6 texels round up to 2 x 2 blocks of 16 bytes, 64 in all, and that size must appear
        // in the call.
        unsigned char au8Blocks[64] = {};
        qCTexture& rDxt = Texture(6, 6, qSTexturePixelFormat::DXT5, au8Blocks, 64);
        qCGlCallRecorder oRecorder;
        EXPECT_TRUE(m_pModule->InstallTexture(rDxt)) << oRecorder.Joined();
        // The upload has real pixels, yet nullptr stands in the expected text: the match relies on
        // recorded calls not telling pointers apart.
        EXPECT_EQ(_Calls(oRecorder, qGlCallText("glCompressedTexImage2D", GL_TEXTURE_2D, 0, 0x83F3, 6, 6, 0, 64, nullptr)),
                  1u);
    }
    // Static because the replacement function below must be a lambda without captures to convert
    // to a plain function pointer.
    static float s_afBorder[4];
    {
        qCTexture& rNew = Texture(4, 2, qSTexturePixelFormat::RGBA8, nullptr, 0);
        rNew.m_uUvClampMode = qSTextureUvClampMode::TransparentBorder;
        // The levels of a 4 x 2 picture by size in bytes: 2 x 1 texels are 8, 1 x 1 is 4.
        rNew.m_vMips.AddParam(8u);
        rNew.m_vMips.AddParam(4u);
        qCGlCallRecorder oRecorder;
        // The values start away from the expected zeros, so a border that was not sent cannot pass
        // for a transparent one.
        s_afBorder[0] = s_afBorder[3] = -1.0f;
        // Takes the place of the real function behind the recorder: the call is still recorded,
        // and the four floats are kept for the check after this block.
        oRecorder.m_oReal.TexParameterfv = [](GLenum, GLenum, GLfloat const* a_pf) { std::memcpy(s_afBorder, a_pf, 16); };
        EXPECT_TRUE(m_pModule->InstallTexture(rNew));
        std::string const sLog = oRecorder.Joined();
        EXPECT_NE(sLog.find(qGlCallText("glTexImage2D", GL_TEXTURE_2D, 1, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr)),
                  std::string::npos) << sLog;
        EXPECT_NE(sLog.find(qGlCallText("glTexImage2D", GL_TEXTURE_2D, 2, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr)),
                  std::string::npos);
        // Stored levels replace generation; doing both would overwrite them.
        EXPECT_EQ(oRecorder.Count("glGenerateMipmap"), 0u);
        EXPECT_EQ(_Calls(oRecorder, qGlCallText("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER)), 1u);
        EXPECT_EQ(_Calls(oRecorder, qGlCallText("glTexParameterf", GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, -1.0f)), 1u);
        // Cuts out the last recorded call. The search starts before the final newline and runs
        // backward to the nearest "gl", so this checks that the LOD bias closes the install.
        EXPECT_EQ(sLog.substr(sLog.rfind("gl", sLog.size() - 2)), qGlCallText("glTexParameterf", GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, -1.0f) + "\n");
        EXPECT_TRUE(rNew.m_bMipmapped);
    }
    for (float f : s_afBorder)
        EXPECT_EQ(f, 0.0f);
    // The temporary vector lives until the end of this statement, long enough for Texture() to
    // copy the 64 bytes.
    qCTexture& rRgba = Texture(4, 4, qSTexturePixelFormat::RGBA8, std::vector<uint8_t>(64, 9).data(), 64);
    {
        qCGlCallRecorder oRecorder;
        ASSERT_TRUE(rRgba.InstallResource());
        // No stored levels and an uncompressed format, so GL makes the chain itself in one call.
        EXPECT_EQ(oRecorder.Count("glGenerateMipmap"), 1u);
        // Pixels only: one sub-image at level 0, no full upload.
        rRgba.Lock();
        rRgba.SetPixelsColor(qColors::Red);
        // Cleared after the change and before Unlock, as it is Unlock that sends the update.
        oRecorder.Clear();
        rRgba.Unlock();
        EXPECT_EQ(oRecorder.Count("glTexSubImage2D"), 1u);
        // The sub-image covers the whole 4 x 4 picture from offset 0, 0.
        EXPECT_EQ(_Calls(oRecorder, qGlCallText("glTexSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr)), 1u);
        EXPECT_EQ(oRecorder.Count("glTexImage2D"), 0u);
        // A clamp mode only: the wrap calls and no upload.
        rRgba.Lock();
        rRgba.SetUvClampMode(qSTextureUvClampMode::Clamp);
        oRecorder.Clear();
        rRgba.Unlock();
        EXPECT_EQ(_Calls(oRecorder, qGlCallText("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE)), 1u);
        // A wrap bit alone must not reach the upload block of InstallTexture.
        EXPECT_EQ(oRecorder.Count("glTexImage2D") + oRecorder.Count("glTexSubImage2D"), 0u);
    }
    // A cube map with one compressed face fails and keeps no GL texture.
    qCCubeMapTexture oCube;
    // Each face is a valid 1 x 1 picture of 4 bytes, except that face 4 claims a compressed
    // format.
    for (unsigned int u = 0; u < 6; ++u)
    {
        qCTResourcePtr<qCTexture> p = qCTexture::Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(),
                                                                          qCTRegisterClass<qCTexture>::MetaClass(), false),
                                                          qCRscRequest(4));
        p->_SetDimensions(qCUInt2(1, 1));
        p->GetOrAllocPixelsRaw(4, 4);
        p->m_uPixelFormat = u == 4 ? unsigned(qSTexturePixelFormat::DXT1) : unsigned(qSTexturePixelFormat::RGBA8);
        oCube.m_apFaces[u] = p;
    }
    // Created after the faces, so the counts below belong to the cube alone.
    qCGlCallRecorder oRecorder;
    EXPECT_FALSE(m_pModule->InstallCubeMapTexture(oCube));
    EXPECT_EQ(oCube.m_pApi, nullptr);
    // Faces 0 to 3 are accepted before face 4 is refused. The name therefore exists by then, and
    // one generation must be matched by one deletion.
    EXPECT_EQ(oRecorder.Count("glGenTextures"), 1u);
    EXPECT_EQ(oRecorder.Count("glDeleteTextures"), 1u);
}

// Rows of 3 bytes are not padded: the picture reads back as written.
TEST_F(qCGlTextureTest, OddWidthR8ReadsBackExactly)
{
    Module();
    // The nine values differ, so a misread row shows: with rows padded to 4 bytes the second would
    // begin at 50 instead of 40.
    uint8_t const au8Red[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    qCTexture& r = Texture(3, 3, qSTexturePixelFormat::R8, au8Red, 9);
    ASSERT_TRUE(m_pModule->InstallTexture(r));
    // The readback writes RGBA whatever the format: 3 * 3 texels of 4 bytes are 36, and red is the
    // first byte of each.
    std::vector<uint8_t> v(36, 0);
    m_pModule->GetTextureBufferFromVideoMemory(r, v.data(), 36);
    // Output row 0 is source row 2, so v[0] must be 70. The middle row keeps its place.
    for (unsigned int y = 0; y < 3; ++y)
        for (unsigned int x = 0; x < 3; ++x)   // read back last row first
            EXPECT_EQ(v[(y * 3 + x) * 4], au8Red[(2 - y) * 3 + x]) << x << "," << y;
}

// Compares each texel by integer fetch, without filtering or wrapping, so that one frame pixel
// answers for exactly one texel.
TEST_F(qCGlTextureTest, TexelsLandExactlyWhereTheShaderFetchesThem)
{
    Module();
    qCTexture& r = Picture();
    ASSERT_TRUE(m_pModule->InstallTexture(r));
    qCShaderVariant& rVariant = Shader("fetch", c_szFullScreenVertex, c_szFetchFragment);
    ASSERT_TRUE(m_pModule->InstallShaderVariant(rVariant));
    qCShaderParamSet oSet;
    qCTResourcePtr<qCTexture> p;
    p._Set(&r);
    oSet.AddParamTexture(qCGfxId("u_diffuse"))->SetValue(p);
    // Set by hand because the test calls InstallTexture directly and goes around InstallResource.
    // A texture that does not count as ready is drawn as the safe one.
    r.m_eLoadState = qIResource::Loaded;
    r.m_uInstallState = 1;
    qCIntShaderParam* const pAlpha = oSet.AddParamInt(qCGfxId("u_alpha"));
    // The shader writes an opaque frame, so alpha gets a pass of its own in which it appears as
    // grey.
    for (int iAlpha : {0, 1})
    {
        pAlpha->SetValue(iAlpha);
        // Parameter 0 is the texture. It has not changed since the last pass and would not be sent
        // again unless marked, although the unbind ended its unit.
        oSet.GetParam(0)->m_bModified = true;
        Draw(rVariant, oSet);
        qSTestImage const oFrame = ReadFrame();
        size_t uBad = 0;
        for (unsigned int y = 0; y < 32; ++y)
            for (unsigned int x = 0; x < 64; ++x)
            {
                // The image starts with the top row while gl_FragCoord.y counts from the bottom,
                // so texel row 0 is found in the last image row.
                uint8_t const* const pPixel = oFrame.At(int(x), c_iHeight - 1 - int(y));   // GL rows grow upward
                qCColor4u const c = _Texel(x, y);
                bool const bSame = iAlpha ? pPixel[0] == c.m_u8A
                                          : pPixel[0] == c.m_u8R && pPixel[1] == c.m_u8G && pPixel[2] == c.m_u8B;
                // Counted rather than expected one by one: a shifted picture gives a single
                // failure with a number, not up to 2048 messages.
                uBad += !bSame;
            }
        EXPECT_EQ(uBad, 0u) << "alpha pass " << iAlpha;
    }
    p._Set(nullptr);
}

// Goes through three states of one parameter: no texture, a texture without a GL record, and an
// installed one sampled outside its edge.
TEST_F(qCGlTextureTest, SamplingFallsBackToWhiteAndBordersAreTransparent)
{
    Module();
    // Creates the built-in textures, among them the white one that stands in for a missing
    // texture.
    m_pModule->LoadModuleResources();
    qCShaderVariant& rVariant = Shader("sample", c_szFullScreenVertex, c_szSampleFragment);
    ASSERT_TRUE(m_pModule->InstallShaderVariant(rVariant));
    qCShaderParamSet oSet;
    qCTextureShaderParam* const pTexture = oSet.AddParamTexture(qCGfxId("u_diffuse"));
    qCVec2ShaderParam* const pAt = oSet.AddParamVec2(qCGfxId("u_at"));
    pAt->SetValue(qCVec2(0.5f, 0.5f));
    pTexture->SetValue(qCTResourcePtr<qCTexture>());
    Draw(rVariant, oSet);                                  // no texture: the safe white one
    // The coordinate is the same for the whole frame, so one pixel on each side of x = 160 is
    // enough: the left shows colour, the right alpha as grey.
    EXPECT_EQ(Pixel(10, 10), qCColor4u(255, 255, 255, 255));
    EXPECT_EQ(Pixel(300, 10), qCColor4u(255, 255, 255, 255));
    // Has pixels but no install yet, so there is nothing on the GL side to bind and white must
    // show again.
    qCTexture& rUninstalled = Picture();
    qCTResourcePtr<qCTexture> p;
    p._Set(&rUninstalled);
    pTexture->SetValue(p);
    Draw(rVariant, oSet);
    EXPECT_EQ(Pixel(10, 10), qCColor4u(255, 255, 255, 255));
    ASSERT_TRUE(rUninstalled.InstallResource());
    rUninstalled.m_eLoadState = qIResource::Loaded;
    // Changes the clamp mode after the install, so the border must arrive through an update.
    rUninstalled.Lock();
    rUninstalled.SetUvClampMode(qSTextureUvClampMode::TransparentBorder);
    rUninstalled.Unlock();
    // The parameter still holds the same pointer, so it has to be marked for the texture to be
    // bound now that it is installed.
    pTexture->m_bModified = true;
    // 1.5 lies half a texture beyond the right edge. A repeating texture would show its middle
    // there, with red near 128, and a white border 255.
    pAt->SetValue(qCVec2(1.5f, 0.5f));
    Draw(rVariant, oSet);
    // The 255 is the alpha the shader itself writes; the border's own alpha is what the right half
    // shows.
    EXPECT_EQ(Pixel(10, 10), qCColor4u(0, 0, 0, 255));
    EXPECT_EQ(Pixel(300, 10), qCColor4u(0, 0, 0, 255));   // alpha 0
    pTexture->SetValue(qCTResourcePtr<qCTexture>());
    p._Set(nullptr);
    m_pModule->FreeModuleResources();
}

TEST_F(qCGlTextureTest, CubeFacesAnswerTheirDirectionsAndUnitsRestartAfterUnbind)
{
    Module();
    // No two faces share a colour, so a swapped pair shows at once.
    qCColor4u const acFaces[6] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                  {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    qCCubeMapTexture oCube;
    for (unsigned int u = 0; u < 6; ++u)
    {
        qCTResourcePtr<qCTexture> pFace;
        // Four equal texels make a face, so filtering inside it cannot change the colour. The
        // temporary vector outlives the copy made by Texture().
        pFace._Set(&Texture(2, 2, qSTexturePixelFormat::RGBA8, std::vector<qCColor4u>(4, acFaces[u]).data(), 16));
        oCube.m_apFaces[u] = pFace;
    }
    ASSERT_TRUE(m_pModule->InstallCubeMapTexture(oCube));
    qCShaderVariant& rVariant = Shader("cube", c_szFullScreenVertex, c_szCubeFragment);
    ASSERT_TRUE(m_pModule->InstallShaderVariant(rVariant));
    qCShaderParamSet oSet;
    qCTResourcePtr<qCCubeMapTexture> pCube;
    pCube._Set(&oCube);
    oSet.AddParamCubeMapTexture(qCGfxId("u_sky"))->SetValue(pCube);
    qCVec3ShaderParam* const pDir = oSet.AddParamVec3(qCGfxId("u_dir"));
    // Listed in the order of the faces, so direction u points at the middle of face u.
    qCVec3 const avDirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (unsigned int u = 0; u < 6; ++u)
    {
        pDir->SetValue(avDirs[u]);
        // Marks the cube map again for the new draw, since the unbind after the last one gave up
        // its unit.
        oSet.GetParam(0)->m_bModified = true;
        Draw(rVariant, oSet);
        EXPECT_EQ(Pixel(100, 100), acFaces[u]) << "face " << u;
    }
    // Units by location: locations 5 and 9 take units 0 and 1; after the
    // unbind the next program starts at unit 0 again.
    qCTexture& rA = Texture(1, 1, qSTexturePixelFormat::RGBA8, "\xff\x00\x00\xff", 4);
    ASSERT_TRUE(rA.InstallResource());
    rA.m_eLoadState = qIResource::Loaded;
    qCShaderVariant& rTwo = Shader("two", c_szFullScreenVertex, c_szTwoFragment);
    ASSERT_TRUE(m_pModule->InstallShaderVariant(rTwo));
    m_pModule->BindShaderVariant(rTwo);
    // The cached values are stored plus one, for the program as for the locations below.
    unsigned long long const uProgram = m_pModule->GetCurrentProgram() + 1ull;
    qCShaderParamSet oTwo;
    qCTResourcePtr<qCTexture> pA;
    pA._Set(&rA);
    // Fills the parameters' cached location and program by hand, 5 as 6 and 9 as 10.
    // ApplyParamsToShaderVariant then uses these locations instead of those the linked program
    // would give.
    for (unsigned long long uLocation : {5ull, 9ull})
    {
        qCTextureShaderParam* const p = oTwo.AddParamTexture(qCGfxId(uLocation == 5 ? "u_a" : "u_b"));
        p->SetValue(pA);
        p->m_au64BackEnd[0] = uLocation + 1;
        p->m_au64BackEnd[1] = uProgram;
    }
    {
        qCGlCallRecorder oRecorder;
        m_pModule->ApplyParamsToShaderVariant(rTwo, oTwo, qIRenderModule::qCParamApplyHint());
        // Units follow the order in which textures are applied, not the locations: the first
        // parameter gets unit 0, the second unit 1.
        EXPECT_EQ(_Calls(oRecorder, qGlCallText("glUniform1i", 5, 0)), 1u);
        EXPECT_EQ(_Calls(oRecorder, qGlCallText("glUniform1i", 9, 1)), 1u);
        m_pModule->UnBindShaderVariant(rTwo);
        m_pModule->BindShaderVariant(rTwo);
        oRecorder.Clear();
        // With parameter 0 left out, location 9 is the first to be sent. It must get unit 0 this
        // time; a count carried over from before the unbind would give it a higher one.
        oTwo.GetParam(0)->m_bModified = false;
        m_pModule->ApplyParamsToShaderVariant(rTwo, oTwo, qIRenderModule::qCParamApplyHint());
        EXPECT_EQ(_Calls(oRecorder, qGlCallText("glUniform1i", 9, 0)), 1u);
        m_pModule->UnBindShaderVariant(rTwo);
    }
    // Cleared so that the errors they raised are not blamed on a later call that checks for its
    // own.
    qGlDrainErrors();                                       // the made-up locations
    for (qCTResourcePtr<qCTexture>& rp : oCube.m_apFaces)
        rp._Set(nullptr);
    // The cube is a local and not in m_vpInstalled, so TearDown would not release it. The
    // uninstall needs only the GL record and works with the faces already gone.
    m_pModule->UninstallCubeMapTexture(oCube);
    pCube._Set(nullptr);
    oTwo.Clear();
    pA._Set(nullptr);
}

TEST_F(qCGlTextureTest, BuiltInTexturesReadBackTheirColours)
{
    Module();
    m_pModule->LoadModuleResources();
    // In slot order: opaque white, opaque black, transparent black, grey, and the colour (128,
    // 128, 255).
    qCColor4u const acExpected[5] = {{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 0}, {136, 136, 136, 255},
                                     {128, 128, 255, 255}};
    for (unsigned int u = 0; u < 5; ++u)
    {
        qCTexture* const p = m_pModule->m_apBuiltInTextures[u].Get();
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->m_pApi, nullptr) << u;
        qCColor4u c(0, 0, 0, 0);
        // Four bytes hold exactly one pixel, so the check expects 1 x 1 textures: for a larger one
        // the readback returns without writing.
        m_pModule->GetTextureBufferFromVideoMemory(*p, &c, 4);
        EXPECT_EQ(c, acExpected[u]) << u;
    }
    // No texture asked for gives slot 0, the white one.
    EXPECT_EQ(m_pModule->BuildSafeTexture(nullptr), m_pModule->m_apBuiltInTextures[0].Get());
    m_pModule->FreeModuleResources();
}

// Cooked 64 x 64 pictures stored with the trilinear filter: orange at level
// 0, green at each stored level. Drawn at a quarter of their size, those
// without levels beyond 0 (mips refused, or compressed and not stored) show
// their picture through a linear filter, also after a filter update; those
// with levels, stored or generated, keep trilinear filtering (green where stored).
TEST_F(qCGlTextureTest, CookedTexturesWithoutLevelsSampleTheirPictureWhenMinified)
{
    // The shader divides by 16, so 64 texels span 16 pixels, four to a pixel. That is level 2, and
    // the LOD bias of -1 makes it level 1, the first stored one. This is why stored levels show
    // green and not level 0's orange.
    Module();
    qCShaderVariant& rVariant = Shader("quarter", c_szFullScreenVertex, c_szQuarterFragment);
    ASSERT_TRUE(m_pModule->InstallShaderVariant(rVariant));
    // One 4 x 4 block of a single 5:6:5 colour.
    auto const Blocks = [](unsigned int a_uSide, uint16_t a_u565)
    {
        // A colour block is two 5:6:5 endpoints, low byte first, then four bytes of 2-bit indices.
        // All indices are 0, so each texel takes the first endpoint. Sides below 4 still need one
        // block.
        std::vector<uint8_t> v;
        for (unsigned int u = 0; u < ((a_uSide + 3) / 4) * ((a_uSide + 3) / 4); ++u)
            for (uint8_t b : {uint8_t(a_u565), uint8_t(a_u565 >> 8), uint8_t(a_u565), uint8_t(a_u565 >> 8),
                              uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0)})
                v.push_back(b);
        return v;
    };
    auto const Rgba = [](unsigned int a_uSide, qCColor4u a_c)
    {
        std::vector<qCColor4u> const vPixels(size_t(a_uSide) * a_uSide, a_c);
        return std::vector<uint8_t>(reinterpret_cast<uint8_t const*>(vPixels.data()),
                                    reinterpret_cast<uint8_t const*>(vPixels.data() + vPixels.size()));
    };
    qCColor4u const cOrange(255, 128, 0, 255), cGreen(0, 255, 0, 255);
    // One row per case. The filter and the colour are checked twice, the number of generated
    // chains after the install only.
    struct qSCase
    {
        char const* m_szName;
        unsigned int m_uFormat;
        bool m_bNoMips;                     // stored in the file
        bool m_bStoredLevels;
        GLint m_iMinFilter;                 // after the install and after a filter update
        size_t m_uGenerated;                // glGenerateMipmap calls
        qCColor4u m_cSeen;
    };
    // The compressed cases expect green 130 where RGBA8 has 128: 0xFC00 holds 32 of 63 in its six
    // green bits, which expands to 130. Without stored levels they must fall back to GL_LINEAR, as
    // only RGBA8 chains are generated.
    qSCase const aCases[] = {
        {"RGBA8, mips refused", qSTexturePixelFormat::RGBA8, true, false, GL_LINEAR, 0, cOrange},
        {"DXT1", qSTexturePixelFormat::DXT1, false, false, GL_LINEAR, 0, {255, 130, 0, 255}},
        {"DXT5", qSTexturePixelFormat::DXT5, false, false, GL_LINEAR, 0, {255, 130, 0, 255}},
        {"RGBA8, generated", qSTexturePixelFormat::RGBA8, false, false, GL_LINEAR_MIPMAP_LINEAR, 1, cOrange},
        {"RGBA8, stored", qSTexturePixelFormat::RGBA8, false, true, GL_LINEAR_MIPMAP_LINEAR, 0, cGreen},
        {"DXT1, stored", qSTexturePixelFormat::DXT1, false, true, GL_LINEAR_MIPMAP_LINEAR, 0, cGreen},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        bool const bRgba = r.m_uFormat == qSTexturePixelFormat::RGBA8;
        bool const bDxt5 = r.m_uFormat == qSTexturePixelFormat::DXT5;
        // DXT5: an opaque alpha block before each colour block.
        auto const Level = [&](unsigned int a_uSide, qCColor4u a_c, uint16_t a_u565)
        {
            // RGBA8 takes the full colour, the compressed formats its 5:6:5 counterpart, so both
            // arguments must name the same colour.
            if (bRgba)
                return Rgba(a_uSide, a_c);
            std::vector<uint8_t> const vColour = Blocks(a_uSide, a_u565);
            if (!bDxt5)
                return vColour;
            std::vector<uint8_t> v;
            // Walks the colour blocks 8 bytes at a time and puts 8 bytes of alpha before each,
            // giving the 16 bytes of a DXT5 block.
            for (size_t u = 0; u < vColour.size(); u += 8)
            {
                // Two alpha endpoints of 255 and six bytes of zero indices: each texel takes the
                // first endpoint and is opaque.
                for (uint8_t b : {255, 255, 0, 0, 0, 0, 0, 0})
                    v.push_back(b);
                v.insert(v.end(), vColour.begin() + long(u), vColour.begin() + long(u + 8));
            }
            return v;
        };
        qCTexture oCooked;
        oCooked._SetDimensions(qCUInt2(64, 64));
        oCooked.m_uPixelFormat = r.m_uFormat;
        std::vector<uint8_t> const vLevel0 = Level(64, cOrange, 0xFC00);
        std::memcpy(oCooked.GetOrAllocPixelsRawSize(vLevel0.size(), 4), vLevel0.data(), vLevel0.size());
        // Trilinear in both fields makes the install run its filter step with that wish, which
        // must not bring a mip filter to a texture without levels.
        oCooked.m_uMinFilter = oCooked.m_uMagFilter = qSTextureFilterMode::Trilinear;
        oCooked.m_bNoMips = r.m_bNoMips;
        // Goes through 32, 16, 8, 4, 2 and 1, six levels. Halving 1 gives 0 and ends the loop;
        // without stored levels it does not start.
        for (unsigned int uSide = 32; r.m_bStoredLevels && uSide >= 1; uSide /= 2)
        {
            std::vector<uint8_t> const v = Level(uSide, cGreen, 0x07E0);
            qCTextureMip oMip(unsigned(v.size()));
            std::memcpy(oMip.m_pData, v.data(), v.size());
            oCooked.m_vMips.AddParam(oMip);
        }
        std::string const sPath = m_oFolder / "cooked.Texture.gen";
        ASSERT_TRUE(qISerializable::SaveContentToFile(oCooked, sPath.c_str(), true));

        // A second texture is loaded from the file, so its filters, mip refusal and levels are
        // what was stored and not what the test set in memory.
        m_vpTextures.push_back(std::make_unique<qCTexture>());
        qCTexture& rTexture = *m_vpTextures.back();
        ASSERT_TRUE(qISerializable::LoadContentFromFile(rTexture, sPath.c_str(), true));
        rTexture.m_oRequest = qCRscRequest(1);
        rTexture.InvalidateAllLockFlags();              // as the library leaves a loaded texture
        // Made without Texture(), so it has to be listed for TearDown here.
        m_vpInstalled.push_back(&rTexture);
        {
            qCGlCallRecorder oRecorder;
            ASSERT_TRUE(m_pModule->InstallTexture(rTexture)) << oRecorder.Joined();
            // The install may set this filter twice, first with the levels and then from the
            // stored filter fields. The last call decides.
            EXPECT_EQ(_LastMinFilter(oRecorder), r.m_iMinFilter) << oRecorder.Joined();
            EXPECT_EQ(oRecorder.Count("glGenerateMipmap"), r.m_uGenerated);
        }
        // As the install bypassed InstallResource, both states are set here; otherwise the draws
        // would show the safe texture.
        rTexture.m_eLoadState = qIResource::Loaded;
        rTexture.m_uInstallState = 1;
        qCShaderParamSet oSet;
        qCTResourcePtr<qCTexture> p;
        p._Set(&rTexture);
        oSet.AddParamTexture(qCGfxId("u_diffuse"))->SetValue(p);
        // Pass 0 looks at the state after the install, pass 1 at the state after the filter update
        // made between them.
        for (int iPass = 0; iPass < 2; ++iPass)
        {
            Draw(rVariant, oSet);
            qCColor4u const c = Pixel(100, 100);
            // The tolerance of 8 leaves room for decoding and filtering, yet orange and green stay
            // far apart.
            EXPECT_NEAR(c.m_u8R, r.m_cSeen.m_u8R, 8) << "pass " << iPass;
            EXPECT_NEAR(c.m_u8G, r.m_cSeen.m_u8G, 8) << "pass " << iPass;
            EXPECT_NEAR(c.m_u8B, r.m_cSeen.m_u8B, 8) << "pass " << iPass;
            if (iPass)
                break;
            // A filter update asks for trilinear again, by both fields.
            rTexture.Lock();
            // The fields already hold trilinear. The way over linear makes each of them really
            // change, and they end where they began.
            rTexture.SetFilterMode(qSTextureFilterMode::Linear, qSTextureFilterMode::Linear);
            rTexture.SetFilterMode(qSTextureFilterMode::Trilinear, qSTextureFilterMode::Trilinear);
            // Created after the setters and before Unlock, so the filter found is the one the
            // update sent.
            qCGlCallRecorder oRecorder;
            rTexture.Unlock();
            EXPECT_EQ(_LastMinFilter(oRecorder), r.m_iMinFilter) << oRecorder.Joined();
            // The second pass draws with the same texture pointer, so the parameter must be marked
            // to be bound again.
            oSet.GetParam(0)->m_bModified = true;
        }
        oSet.Clear();
        p._Set(nullptr);
    }
}
