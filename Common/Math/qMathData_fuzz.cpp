// Feeds any bytes to the text loader (inputs starting "//") or the binary
// loader as an object file holding one of each stored math data form; the
// load must answer, never crash or leak, and what was loaded must be usable.
#include <cstddef>
#include <cstdint>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qMathData_testutil.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qTextLoader.h"

qIMPLEMENT_CLASS(qCMathDataTestHolder);

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    qCMathDataTestHolder oHolder;
    if (a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/')
    {
        qCMemoryTextStream oStream;
        oStream.m_sContent.AddRange(
            qCTStr<char>(reinterpret_cast<char const*>(a_pData), static_cast<unsigned int>(a_sSize)), 0,
            static_cast<unsigned int>(a_sSize));
        qCTextLoader oLoader;
        if (oLoader.Open(oStream))
            oLoader.ProcessObjectAndPointers(oHolder, "Object");
    }
    else
    {
        qCMemoryBinaryStream oStream;
        if (a_sSize)                        // an empty input may come without a buffer
            oStream.m_vContent.CopyFrom(a_pData, static_cast<unsigned int>(a_sSize));
        qCBinaryLoader oLoader;
        if (oLoader.Open(oStream))
            oLoader.ProcessObjectAndPointers(oHolder, "Object");
    }
    oHolder.Use();
    return 0;
}
