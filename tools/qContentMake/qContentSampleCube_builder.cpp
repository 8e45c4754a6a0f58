// The cube game the program has run on so far: the game engine's game with
// its stage on level 9 (one node, one geometry) and the converted cube that
// geometry's name finds, written by the tests' own writers.
#include <string>

#include "Common/Render/qSampleCube_testutil.h"
#include "K/KCore/IKGameManager.h"
#include "K/Projects/MainCommon/KTestSampleGame.h"
#include "tools/qContentMake/qContentMake.h"

namespace
{
bool _qContentBuildSampleCube(qSContentContext& a_rContext)
{
    CDefaultGameManager oNamed;  // only names the manager's class
    if (!qContentWriteFile(a_rContext, std::string("K/") + kwn::c_szSampleGameFile, kwn::SampleGameFile(oNamed)) ||
        !qContentWriteFile(a_rContext, std::string("K/") + kwn::c_szSampleLevelFile, kwn::SampleLevelFile()))
        return false;
    if (!qWriteSampleCube())
    {
        a_rContext.m_sError = std::string("cannot write ") + c_szSampleCubeArchive + "/" + c_szSampleCubeStream;
        return false;
    }
    return true;
}

qCContentBuilderRegistrar const s_oSampleCubeBuilder("SampleCube", 900, &_qContentBuildSampleCube, {"KModels"});
} // namespace
