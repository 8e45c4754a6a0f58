// Feeds any bytes to the node-file readers (plugs and template code) through
// a file; a read answers false or leaves a consistent node, never reads past
// a buffer and never leaks.
#include "Common/Render/q2dGraphNodeFile_fuzz.h"

#include "Common/Kernel/qGlobalFunction.h"

qIMPLEMENT_CLASS(q2dFuzzFileNode);

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    q2dFuzzNodeFile(a_pData, a_sSize);
    return 0;
}
