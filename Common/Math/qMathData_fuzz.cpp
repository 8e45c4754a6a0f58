// Feeds any bytes to the text loader (inputs starting "//") or the binary
// loader as an object file holding one of each stored math data form; the
// load must answer, never crash or leak, and what was loaded must be usable.
#include <cstddef>
#include <cstdint>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qMathData_testutil.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

qIMPLEMENT_CLASS(qCMathDataTestHolder);

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    qCMathDataTestHolder oHolder;
    LoadObjectFileBytes(a_pData, a_sSize, oHolder);
    oHolder.Use();
    return 0;
}
