// 3D text: a 1,000-character text built by its object (registration, the
// component's Build and its SetMatrix) beside the floor, the font's BuildMesh
// alone on the same text and font into a reused triangle mesh. Unregistering
// between builds, and the frame end that frees what it released, is not timed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/q3dTextGo.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/qFont_testutil.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

namespace
{
// 1,000 characters of words and blanks on one line.
std::string Bench3dTextString()
{
    std::string s;
    while (s.size() < 1000)
        s += "Zorb 3D text ";
    s.resize(1000);
    return s;
}

// An empty resource tree, the recording render module with a test font as
// its default (8 units a glyph, lines 32 high), a game and its scene, and one
// fixed text object holding the 1,000 characters.
struct qSBench3dTextRig
{
    qSBench3dTextRig()
    {
        m_oRoot = std::filesystem::temp_directory_path() / ("q3dText_bench." + std::to_string(getpid()));
        std::filesystem::create_directories(m_oRoot);
        std::ofstream(m_oRoot / "EngineSettings.ini") << "[Debug]\nUseRscCache=0\n";
        g_oArchiveManager.Init(qCTStr<char>(m_oRoot.string().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oRoot / "EngineSettings.ini").string().c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        m_oFont.m_rPageTexture._Set(&m_oPage);
        m_oRender.m_pDefaultFont._Set(&m_oFont);
        m_oScene._SetGame(&m_oGame);
        m_sText = Bench3dTextString();
        m_pGo = qCTRegisterClass<qC3dTextGo>::ms_pMetaClass->CreateObjectPtrT<qC3dTextGo>();
        m_pGo->m_oText.m_sText = m_sText.c_str();
        m_pGo->m_oText.m_fSize = 0.5f;
        m_pGo->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
        m_pGo->SetGame(&m_oGame);
        m_pGo->SetScene(&m_oScene);
    }
    ~qSBench3dTextRig()
    {
        qISerializer::_DestroyObject(m_pGo);
        m_oRender.m_pDefaultFont._Set(nullptr);
        m_oFont.m_rPageTexture._Set(nullptr);
        // Closed here, as the rig opened them: left to the exit, the libraries
        // would destroy their last resources after what those rely on.
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        std::error_code oError;
        std::filesystem::remove_all(m_oRoot, oError);
    }

    std::filesystem::path m_oRoot;
    qSRenderCallLog m_oLog;
    qCRecordingRenderModule m_oRender{m_oLog};
    qCTestFont m_oFont{8.0f, 32};
    qCTexture m_oPage;
    qIGame m_oGame;
    qCGameScene m_oScene;
    std::string m_sText;
    qC3dTextGo* m_pGo = nullptr;
};

qSBench3dTextRig& Bench3dTextRig()
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    static qSBench3dTextRig s_o;
    return s_o;
}

void BM_3dText_Build(benchmark::State& a_rState)
{
    qSBench3dTextRig& r = Bench3dTextRig();
    for (auto _ : a_rState)
    {
        r.m_pGo->OnGameRegister();
        benchmark::DoNotOptimize(r.m_pGo->m_oText.m_oNode.m_mLocal);
        a_rState.PauseTiming();
        if (!r.m_pGo->m_oText.m_bBuilt)
        {
            a_rState.SkipWithError("the text was not built");
            break;
        }
        r.m_pGo->OnGameUnregister();
        // The engine's frame end destroys the resources released this frame;
        // without it every build would land on fresh pages.
        g_oLibraryManager.PostGameUpdate();
        a_rState.ResumeTiming();
    }
}
BENCHMARK(BM_3dText_Build)->Unit(benchmark::kMicrosecond);

// The floor: the same text in the same font with the same settings.
void BM_3dText_FontBuildMeshFloor(benchmark::State& a_rState)
{
    qSBench3dTextRig& r = Bench3dTextRig();
    qCTStr<char> const sText(r.m_sText.c_str());
    qSTriangleMesh oMesh;
    for (auto _ : a_rState)
    {
        a_rState.PauseTiming();
        oMesh.ClearContent();
        a_rState.ResumeTiming();
        r.m_oFont.BuildMesh(oMesh, sText,
                            qCFontDrawSettings(r.m_pGo->m_oText.m_cColor, 1.0f, qCFontDrawSettings::c_fNoWrap,
                                               qSFontCharacterFallback::Degrade, nullptr));
        benchmark::DoNotOptimize(oMesh);
    }
}
BENCHMARK(BM_3dText_FontBuildMeshFloor)->Unit(benchmark::kMicrosecond);
} // namespace
