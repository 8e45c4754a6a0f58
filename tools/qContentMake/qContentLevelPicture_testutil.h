// The content tests' pictures of level 0 on llvmpipe: a GL module with the
// generated tree's parts level 0 reads copied into the test's own root and
// scanned there, the bridge's game scene, and its graph drawn from a camera
// through a "scene" layer and read back. The test sets up the scene and the
// game engine itself.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "cmake/qTestPaths.h"  // first: the GL test kit reads the paths it defines
#include "Common/Basis/qCamera.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Kernel/qStr.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "bridge/qCZ4GameScene.h"

// The generated tree's parts level 0 reads, copied into the test's own root
// (of the models' sources, only the decor's animations, read uncooked; the
// particle material and the sounds its objects play).
inline void qContentLevelPictureCopyTree(std::filesystem::path const& a_oTo)
{
    std::filesystem::path const oFrom(Q_RESOURCE_ROOT);
    for (char const* sz : {"K", "Levels", "_Cooking/KModels", "_Cooking/Levels", "KModels/Decor", "_Cooking/samples",
                           "KAudio", "_Cooking/KAudio"})
    {
        std::filesystem::create_directories(a_oTo / sz);
        std::filesystem::copy(oFrom / sz, a_oTo / sz,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::create_directories(a_oTo / "KModels");
}

class qCContentLevelPictureTest : public qCGlslModuleTest
{
protected:
    static constexpr int c_iWidth = 320, c_iHeight = 180;  // of the picture Draw reads back

    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        CopyShippedShaders();
        qContentLevelPictureCopyTree(m_oFolder.Path());
        ScanFolder();
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
    }
    void TearDown() override
    {
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pModule)
        {
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            qCGeometry::FlushPendingLibraries();
            g_oRenderTargetLibrary.FlushPendingResources();
            ShutDownFolder();
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }

    // The game scene's graph through a "scene" layer from the camera, read back.
    qSTestImage Draw()
    {
        return DrawScenePicture(m_oScene.GrabSceneGraph(), m_oCamera, c_iWidth, c_iHeight,
                                qCColor(0.35f, 0.55f, 0.8f, 1.0f), true);
    }

    qCGlStates m_oStates;
    qCZ4GameScene m_oScene;
    qCCamera m_oCamera;
};
