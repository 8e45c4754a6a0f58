// Feeds any bytes to the text loader as a text object file whose main object
// is each of the kinds of qObjectFilePasses_fuzz.h in turn; the load must
// answer, never crash or leak, and an accepted input must save, load back and
// save again to the same bytes.
#include <cstddef>
#include <cstdint>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFilePasses_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    // The legacy per-object creation is reached by a first byte of 'L'.
    if (a_sSize && a_pData[0] == 'L')
    {
        qCMemoryTextStream oStream;
        oStream.m_sContent.AddRange(
            qCTStr<char>(reinterpret_cast<char const*>(a_pData), static_cast<unsigned int>(a_sSize)), 0,
            static_cast<unsigned int>(a_sSize));
        qCTextLoader oLoader;
        qISerializable* pObject = nullptr;
        if (oLoader.Open(oStream) && oLoader.CreateAndUnSerializeObject(pObject))
            pObject->GetMetaClass()->DestroyObject(pObject);
        return 0;
    }
    for (int iPass = 0; iPass < c_iObjectFilePasses; ++iPass)
        qFuzzObjectFilePass(a_pData, a_sSize, false, iPass);
    return 0;
}
