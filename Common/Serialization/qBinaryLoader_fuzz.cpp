// Feeds any bytes to the binary loader as a binary object file whose main
// object is each of the kinds of qObjectFilePasses_fuzz.h in turn; the load
// must answer, never crash or leak, and an accepted input must save, load
// back and save again to the same bytes.
#include <cstddef>
#include <cstdint>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFilePasses_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    for (int iPass = 0; iPass < c_iObjectFilePasses; ++iPass)
        qFuzzObjectFilePass(a_pData, a_sSize, true, iPass);
    return 0;
}
