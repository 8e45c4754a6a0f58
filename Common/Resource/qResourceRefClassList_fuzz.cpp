// Feeds any text to the reference/class cache reader: it must stop or read
// to the end, never crash or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Resource/qResourceTools.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    // The reader sees the file's text up to its first NUL.
    std::string const sText(reinterpret_cast<char const*>(a_pData), a_sSize);
    qCResourceRefClassList oList;
    oList._ReadFromCacheText(qCTStr<char>(sText.c_str()));
    return 0;
}
