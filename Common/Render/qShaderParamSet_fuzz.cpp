// Feeds any bytes to the text loader (inputs starting "//") or the binary
// loader as an object file holding a parameter set, then one holding a
// graphics id; each load must answer, never crash or leak, and a loaded set
// holds parameters only, each found by its id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qShaderParamSet_testutil.h"

qIMPLEMENT_CLASS(qCGfxIdTestHolder);

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    std::string const sFile(reinterpret_cast<char const*>(a_pData), a_sSize);
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';

    qCShaderParamSet oSet;
    oSet.AddParamFloat("held");
    if (qLoadRenderTestObject(sFile, oSet, !bText))
        for (unsigned int u = 0; u < oSet.GetParamCount(); ++u)
        {
            qIShaderParam* const pParam = oSet.GetParam(u);
            if (!pParam || !oSet._FindParam(pParam->m_oId))
                std::abort();
            qRenderTestValue(*pParam);
        }
    oSet.Clear();

    qCGfxIdTestHolder oHolder;
    qLoadRenderTestObject(sFile, oHolder, !bText);
    return 0;
}
