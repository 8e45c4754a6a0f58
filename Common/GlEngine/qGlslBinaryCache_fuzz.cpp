// Fuzz target: arbitrary bytes as a program-binary cache file, through the
// check every file passes before the driver sees it. Whatever the bytes, the
// check reads only within them, and a usable file carries a binary after an
// offered format.
#include "Common/GlEngine/qGlslBinaryCache.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    qCTVector<int> viFormats;
    viFormats.AddParam(1);
    viFormats.AddParam(0x8740);
    int iFormat = 0;
    const qSGlslCacheFile::EType eResult = qGlslCheckCacheFileContent(a_pData, a_sSize, viFormats, iFormat);
    if (eResult == qSGlslCacheFile::Usable && (a_sSize < 5 || (iFormat != 1 && iFormat != 0x8740)))
        std::abort();
    return 0;
}
