// Feeds any bytes to the text loader (inputs starting "//") or the binary
// loader as an object file holding one of each stored math data form; the
// load must answer, never crash or leak, what was loaded must be usable, and
// what loaded saves to a file of the same kind that loads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qMathData_testutil.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

qIMPLEMENT_CLASS(qCMathDataTestHolder);

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    qCMathDataTestHolder oHolder;
    bool const bLoaded = LoadObjectFileBytes(a_pData, a_sSize, oHolder);
    oHolder.Use();
    if (!bLoaded)
        return 0;
    bool const bText = a_sSize >= 2 && a_pData[0] == '/';
    std::string const sAgain = bText ? SaveText(oHolder) : SaveBinary(oHolder);
    qCMathDataTestHolder oReloaded;
    if (!LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sAgain.data()), sAgain.size(), oReloaded))
        std::abort();
    // What loaded is what saves: a second round gives the same file.
    if ((bText ? SaveText(oReloaded) : SaveBinary(oReloaded)) != sAgain)
        std::abort();
    return 0;
}
