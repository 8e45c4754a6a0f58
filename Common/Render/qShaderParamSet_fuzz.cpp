// Feeds any bytes to the text loader (inputs starting "//") or the binary
// loader as an object file holding a parameter set, then a bloc definition,
// bloc values and a graphics id; each load must answer, never crash or leak,
// and a loaded set holds parameters only, each found by its id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qShaderParamBloc.h"
#include "Common/Render/qShaderParamSet_testutil.h"

qIMPLEMENT_CLASS(qCGfxIdTestHolder);

namespace
{
void _CheckSet(qCShaderParamSet const& a_roSet)
{
    for (unsigned int u = 0; u < a_roSet.GetParamCount(); ++u)
    {
        qIShaderParam* const pParam = a_roSet.GetParam(u);
        if (!pParam || !a_roSet._FindParam(pParam->m_oId))
            std::abort();
        qRenderTestValue(*pParam);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    std::string const sFile(reinterpret_cast<char const*>(a_pData), a_sSize);
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';

    qCShaderParamSet oSet;
    oSet.AddParamFloat("held");
    if (qLoadRenderTestObject(sFile, oSet, !bText))
        _CheckSet(oSet);
    oSet.Clear();

    qCShaderParamBlocDef oDef;
    if (qLoadRenderTestObject(sFile, oDef, !bText))
        _CheckSet(oDef.m_oParams);
    qCShaderParamBlocValues oValues;
    if (qLoadRenderTestObject(sFile, oValues, !bText))
        _CheckSet(oValues.m_oValues);

    qCGfxIdTestHolder oHolder;
    qLoadRenderTestObject(sFile, oHolder, !bText);
    return 0;
}
