// Writes the program's sample game into a resource tree, through the game
// engine's ".KWN" builder and the general engine's own object writer:
//   K/GAME.KWN               the end-to-end game, its stage on level 9
//   K/LVL009/LVL09.KWN       level 9: its common sector holds one node with
//                            one geometry, "X:\Work\datazorb\Decor\Sample_Cube.KIF"
//   KModels/Decor/Sample_Cube.fbx (cooked)
//                            the converted model that name finds: a unit cube,
//                            one mesh, one colour on the "u_EmissiveColor" shader
// The writers are the tests' own (KTestSampleGame.h, qSampleCube_testutil.h),
// so the tests and the program run the same game.
//   qZorbContentCook <resource root with a trailing slash>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qSampleCube_testutil.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "K/KCore/IKGameManager.h"
#include "K/Projects/MainCommon/KTestSampleGame.h"

namespace
{
int _qZorbContentCookFail(char const* a_szWhat, std::string const& a_sPath)
{
    std::fprintf(stderr, "qZorbContentCook: %s %s\n", a_szWhat, a_sPath.c_str());
    return 1;
}

bool _qZorbContentWrite(std::filesystem::path const& a_oPath, kwn::Bytes const& a_Bytes)
{
    std::error_code oError;
    std::filesystem::create_directories(a_oPath.parent_path(), oError);
    std::ofstream oFile(a_oPath, std::ios::binary | std::ios::trunc);
    oFile.write(reinterpret_cast<char const*>(a_Bytes.data()), std::streamsize(a_Bytes.size()));
    return !oError && oFile.good();
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qZorbContentCook <resource root/>\n");
        return 2;
    }
    std::string const sRoot = a_aszArgv[1];
    std::filesystem::path const oData = std::filesystem::path(sRoot) / "K";
    {
        CDefaultGameManager oNamed;  // only names the manager's class
        if (!_qZorbContentWrite(oData / kwn::c_szSampleGameFile, kwn::SampleGameFile(oNamed)))
            return _qZorbContentCookFail("cannot write", (oData / kwn::c_szSampleGameFile).string());
    }
    if (!_qZorbContentWrite(oData / kwn::c_szSampleLevelFile, kwn::SampleLevelFile()))
        return _qZorbContentCookFail("cannot write", (oData / kwn::c_szSampleLevelFile).string());

    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    if (!qAddSampleCubeArchive(sRoot))
        return _qZorbContentCookFail("cannot create the archive of", c_szSampleCubeArchive);
    std::string const sConfig = sRoot + "EngineSettings.ini";
    g_oArchiveManager.Init(qCTStr<char>(sRoot.c_str()));
    g_oArchiveManager.ScanArchives(qCTStr<char>(sConfig.c_str()));
    g_oLibraryManager.Init(&g_oArchiveManager);
    bool const bCube = qWriteSampleCube();
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
    qCGlobalFunction::InvokeAll(false);
    if (!bCube)
        return _qZorbContentCookFail("cannot write", std::string(c_szSampleCubeArchive) + "/" + c_szSampleCubeStream);
    std::printf("qZorbContentCook: K/GAME.KWN, K/%s, %s/%s (cooked)\n", kwn::c_szSampleLevelFile, c_szSampleCubeArchive,
                c_szSampleCubeStream);
    return 0;
}
