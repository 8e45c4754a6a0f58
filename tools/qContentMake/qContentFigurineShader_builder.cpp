// The figurine shader of the progression menu's viewer: a pixel-shader graph
// (the figurine's bronze tint as its diffuse colour, lit through the world
// normal, no specular output) written as the text object file the shaders
// archive lists. The GL back end compiles the GLSL kept beside it in the
// same folder ("Z4_DiffuseNS_Figurine.gl.px" and ".gl.vx").
#include <filesystem>
#include <string>
#include <system_error>

#include "Common/Kernel/qColor.h"
#include "Common/Render/q2dGraph.h"
#include "Common/Render/q2dGraphPlug.h"
#include "Common/Serialization/qTextSaver.h"
#include "tools/qContentMake/qContentMake.h"

namespace
{
constexpr char c_szFigurineShaderStream[] = "Z4_DiffuseNS_Figurine.px.ot";

bool _qContentBuildFigurineShader(qSContentContext& a_rContext)
{
    qCPixelShaderFxGraph oGraph;
    oGraph.m_sName = "Z4_DiffuseNS_Figurine";
    oGraph.UiAddNormalInput();
    oGraph.UiAddDiffuseColorOutput();
    oGraph.UiAddAlphaOutput();
    // The same tint as the GLSL beside it; nothing feeds the outputs, so their values stand.
    if (auto* const pDiffuse = dynamic_cast<qC2dGraphPlugColor*>(oGraph.FindOutPlugByName("outDiffuse"_qs)))
        pDiffuse->m_tDefaultValue = qCColor(0.8f, 0.55f, 0.25f, 1.0f);
    oGraph.AutoComputePosAndSize();

    // A fresh tree has no shader folder yet.
    std::error_code oError;
    std::filesystem::create_directories(a_rContext.m_sRoot + "@shaders", oError);
    std::string const sPath = a_rContext.m_sRoot + "@shaders/" + c_szFigurineShaderStream;
    qCTextSaver oSaver;
    bool const bWritten = oSaver.Open(sPath.c_str()) && oSaver.ProcessObjectAndPointers(oGraph, "ShaderGraph");
    if (!oSaver.Close() || !bWritten)
    {
        a_rContext.m_sError = "cannot write " + sPath;
        return false;
    }
    return true;
}

qCContentBuilderRegistrar const s_oFigurineShaderBuilder("FigurineShader", 260, &_qContentBuildFigurineShader, {"@shaders"});
}  // namespace
