// A dynamic texture's update as the video makes it (Lock, new pixels,
// Unlock, which uploads one sub-image through the GLSL module) beside the
// raw glTexSubImage2D of the same 1280 x 720 RGBA8 picture into a texture
// of its own, on the software rasteriser.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Common/GlEngine/qGlHeadless_testutil.h"
#include "Common/GlEngine/qGlslRenderModule.h"
#include "Common/Render/qTexture.h"

namespace
{
// Both benchmarks make their own 320 x 180 context and prepare picture and texture before the
// loop, then change the first byte and send the whole picture once per iteration. The module side
// installs the texture before the first lock and uninstalls it after the last; the raw side keeps
// its own byte vector and texture name. They share nothing but the dimensions.
constexpr unsigned int c_uGlTextureWidth = 1280, c_uGlTextureHeight = 720;

void BM_TextureLockUnlock(benchmark::State& a_roState)
{
    qCGlTestContext oContext;
    if (!oContext.Create(320, 180))
    {
        a_roState.SkipWithError(("no GL context: " + oContext.GetError()).c_str());
        return;
    }
    qCGlslRenderModule oModule;
    oModule.InitializeModule();
    qCTexture oTexture;
    oTexture._SetDimensions(qCUInt2(c_uGlTextureWidth, c_uGlTextureHeight));
    oTexture.m_oRequest = qCRscRequest(1 | qCTexture::c_uRqKeepPixels | qCTexture::c_uRqNoMips);
    std::memset(oTexture.GetOrAllocPixelsRaw(4, 4), 0x40, size_t(c_uGlTextureWidth) * c_uGlTextureHeight * 4);
    oTexture.InvalidateAllLockFlags();
    if (!oModule.InstallTexture(oTexture))
    {
        a_roState.SkipWithError("the texture does not install");
        return;
    }
    // Set by hand because the module is driven directly here; it goes back to 0 after the
    // uninstall, before oTexture is destroyed.
    oTexture.m_uInstallState = 1;
    uint8_t u = 0;
    for (auto _ : a_roState)
    {
        oTexture.Lock();
        // The counter wraps from 255 to 0, so the byte still differs from the one sent before.
        static_cast<uint8_t*>(oTexture.GetOrAllocPixelsRaw(4, 4))[0] = ++u;
        oTexture.Unlock();
    }
    // The timer stopped when the loop ended, so waiting for queued GL work is not in the measured
    // time.
    g_oGl.Finish();
    oModule.UninstallTexture(oTexture);
    oTexture.m_uInstallState = 0;
}
BENCHMARK(BM_TextureLockUnlock)->Unit(benchmark::kMicrosecond);

void BM_TextureRawSubImage(benchmark::State& a_roState)
{
    qCGlTestContext oContext;
    if (!oContext.Create(320, 180))
    {
        a_roState.SkipWithError(("no GL context: " + oContext.GetError()).c_str());
        return;
    }
    std::vector<uint8_t> vPixels(size_t(c_uGlTextureWidth) * c_uGlTextureHeight * 4, 0x40);
    GLuint uName = 0;
    g_oGl.GenTextures(1, &uName);
    g_oGl.BindTexture(GL_TEXTURE_2D, uName);
    // Storage is allocated once here; the loop then replaces texels without allocating the texture
    // again.
    g_oGl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(c_uGlTextureWidth), GLsizei(c_uGlTextureHeight), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, vPixels.data());
    uint8_t u = 0;
    for (auto _ : a_roState)
    {
        vPixels[0] = ++u;
        g_oGl.BindTexture(GL_TEXTURE_2D, uName);
        g_oGl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(c_uGlTextureWidth), GLsizei(c_uGlTextureHeight), GL_RGBA,
                            GL_UNSIGNED_BYTE, vPixels.data());
    }
    g_oGl.Finish();
    g_oGl.DeleteTextures(1, &uName);
}
BENCHMARK(BM_TextureRawSubImage)->Unit(benchmark::kMicrosecond);
} // namespace
