// Feeds any bytes to the binary object loader as a profile list file; the load
// must answer, never crash or leak, and a refused load leaves the list usable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Common/Engine/qUserProfile.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qBinaryLoader.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    qCMemoryBinaryStream oStream;
    if (a_sSize)                        // an empty input may come without a buffer
        oStream.m_vContent.CopyFrom(a_pData, static_cast<unsigned int>(a_sSize));
    qCLocalGameInfo oInfo;
    qCBinaryLoader oLoader;
    bool const bLoaded = oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(oInfo, "");
    if (bLoaded && oInfo.m_vProfiles.GetLength() > 1000000)
        std::abort();
    for (qCUserProfile const& ro : oInfo.m_vProfiles)
        if (ro.m_sText1.GetLength() > a_sSize)
            std::abort();
    return 0;
}
