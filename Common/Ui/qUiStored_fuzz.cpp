// Feeds any bytes to the text loader (inputs starting "//") or the binary
// loader as an object file holding an element animation, then edition
// parameters; each load must answer, never crash or leak, and a loaded object
// must save again (an animation also transforms).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/q2dElementStyle.h"
#include "Common/Ui/qUiStored_testutil.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    std::string const sFile(reinterpret_cast<char const*>(a_pData), a_sSize);
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';

    qC2dElementAnim oAnim;
    if (qUiLoadObject(sFile, oAnim, !bText))
    {
        qCMatrix2 m;
        for (float fProgress : {0.0f, 0.5f, 1.0f})
            oAnim.UpdateTransform(qCVec2(100.0f, 100.0f), qCVec2(1920.0f, 1080.0f), fProgress, m);
        if ((bText ? SaveText(oAnim) : SaveBinary(oAnim)).empty())
            std::abort();
    }
    qC2dElementEditionParam oParams;
    if (qUiLoadObject(sFile, oParams, !bText) && (bText ? SaveText(oParams) : SaveBinary(oParams)).empty())
        std::abort();
    return 0;
}
