// Test support for the GL 2D module (never in the program): the GLSL module
// and the 2D module on a context, their resources loaded, the view sized to
// the frame and cleared black; textures made from pixels, frames compared.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Common/GlEngine/qGl2dRenderModule.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qTexture.h"
#include "Common/Serialization/qSerializable.h"

class qCGl2dModuleTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        Module().LoadModuleResources();
        m_o2d.LoadModuleResources();
        m_o2d.SetViewSize(qCUInt2(m_iFrameWidth, m_iFrameHeight));
        m_oStates.SetClearColor(qColors::Black);
        g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        if (HasContext())
        {
            m_o2d.Flush2DTextureBuffer();
            for (auto& rp : m_vpTextures)
                m_pModule->UninstallTexture(*rp);
            m_o2d.FreeModuleResources();
            m_pModule->FreeModuleResources();
        }
        g_pCurrentGlStates = nullptr;
        qCGlslModuleTest::TearDown();
    }
    // An RGBA8 texture of those pixels (rows top first), nearest sampling, installed.
    qCTexture& Texture(unsigned int a_uWidth, unsigned int a_uHeight, std::vector<qCColor4u> const& a_vPixels)
    {
        m_vpTextures.push_back(std::make_unique<qCTexture>());
        qCTexture& r = *m_vpTextures.back();
        r._SetDimensions(qCUInt2(a_uWidth, a_uHeight));
        r.m_uPixelFormat = qSTexturePixelFormat::RGBA8;
        std::memcpy(r.GetOrAllocPixelsRawSize(a_vPixels.size() * 4, 4), a_vPixels.data(), a_vPixels.size() * 4);
        r.m_uMinFilter = r.m_uMagFilter = qSTextureFilterMode::Nearest;
        r.m_bNoMips = true;
        r.m_uUvClampMode = qSTextureUvClampMode::Clamp;
        r.m_oRequest = qCRscRequest(1 | qCTexture::c_uRqKeepPixels);
        r.InvalidateAllLockFlags();
        EXPECT_TRUE(m_pModule->InstallTexture(r));
        r.m_eLoadState = qIResource::Loaded;   // as the library leaves it
        r.m_uInstallState = 1;
        return r;
    }
    // A cooked texture file installed with that filter, clamped, without mips,
    // its pixels kept, marked loaded as the library leaves it. The caller
    // uninstalls it.
    void LoadTexture(qCTexture& a_roTexture, std::string const& a_sPath, unsigned int a_uFilter)
    {
        ASSERT_TRUE(qISerializable::LoadContentFromFile(a_roTexture, a_sPath.c_str(), true)) << a_sPath;
        a_roTexture.m_uMinFilter = a_roTexture.m_uMagFilter = a_uFilter;
        a_roTexture.m_bNoMips = true;
        a_roTexture.m_uUvClampMode = qSTextureUvClampMode::Clamp;
        a_roTexture.m_oRequest = qCRscRequest(1 | qCTexture::c_uRqKeepPixels);
        a_roTexture.InvalidateAllLockFlags();
        ASSERT_TRUE(m_pModule->InstallTexture(a_roTexture));
        a_roTexture.m_eLoadState = qIResource::Loaded;
        a_roTexture.m_uInstallState = 1;
    }
    // The project's cooked system font, its page loaded into a_roPage.
    void LoadSystemFont(qCFont& a_roFont, qCTexture& a_roPage)
    {
        std::string const sCooked = std::string(Q_RESOURCE_ROOT) + "_Cooking/";
        ASSERT_TRUE(a_roFont.m_oBmFont.LoadFromText(qCTStr<char>((sCooked + "ui/SystemFont.fnt.Font.gen").c_str())));
        LoadTexture(a_roPage, sCooked + "ui/SystemFont_0.png.Texture.gen", qSTextureFilterMode::Linear);
        a_roFont.m_rPageTexture._Set(&a_roPage);
        a_roFont.RecomputeFontUv();
    }
    // The frame against a reference, every pixel within 2/255.
    ::testing::AssertionResult FrameIs(qSTestImage const& a_roReference, char const* a_szName)
    {
        qSTestImage const oFrame = ReadFrame();
        qSImageComparison const o = qCompareImages(oFrame, a_roReference, 2, 0.0);
        if (o.bMatch)
            return ::testing::AssertionSuccess();
        qWritePng(std::string(a_szName) + ".actual.png", oFrame);
        return ::testing::AssertionFailure() << a_szName << ": " << o.sWhy;
    }

    qCGlStates m_oStates;
    qCGl2dRenderModule m_o2d;
    std::vector<std::unique_ptr<qCTexture>> m_vpTextures;
};
