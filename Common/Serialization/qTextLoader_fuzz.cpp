// Feeds any bytes to the text loader as a text object file whose main object
// is each of the kinds of qObjectFilePasses_fuzz.h in turn; the load must
// answer, never crash or leak, and an accepted input must save, load back and
// save again to the same bytes. The bytes read as values from a memory stream
// in place must also give what the same stream read line by line gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFilePasses_fuzz.h"

namespace
{
// Strings and unsigned numbers, one after another, read the same in place and
// line by line (the line counts may differ only past a NUL, which a stream
// read line by line returns as one more empty line); once opened, the
// streams are left at the same position.
void qFuzzInPlaceAgainstLines(uint8_t const* a_pData, size_t a_sSize)
{
    qCMemoryTextStream aoStreams[2];
    for (qCMemoryTextStream& ro : aoStreams)
        ro.m_sContent.AddRange(qCTStr<char>(reinterpret_cast<char const*>(a_pData), static_cast<unsigned int>(a_sSize)),
                               0, static_cast<unsigned int>(a_sSize));
    qCTextObjectFileLineStream oLines(aoStreams[1]);
    qCTextLoader aoLoaders[2];
    bool const bOpened = aoLoaders[0].Open(aoStreams[0]);
    if (bOpened != aoLoaders[1].Open(oLines))
        std::abort();
    for (unsigned int u = 0; bOpened && u < 64; ++u)
    {
        qCTString<char> as[2];
        unsigned int au[2] = {};
        bool abOk[2];
        for (unsigned int v = 0; v < 2; ++v)
            abOk[v] = u % 3 == 2 ? aoLoaders[v].Serialize(au[v], "U") : aoLoaders[v].Serialize(as[v], "S");
        if (abOk[0] != abOk[1] || au[0] != au[1] || !as[0].Equals(as[1]))
            std::abort();
    }
    // Only a NUL left: read in place, that is the end of the text at once;
    // line by line, the NUL is passed by the next read.
    int const iLines = aoStreams[1].m_iPosition;
    bool const bAtNul = iLines < static_cast<int>(a_sSize) && a_pData[iLines] == 0
                        && aoStreams[0].m_iPosition == static_cast<int>(a_sSize);
    if (bOpened && aoStreams[0].m_iPosition != iLines && !bAtNul)
        std::abort();
}
} // namespace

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
    qFuzzInPlaceAgainstLines(a_pData, a_sSize);
    return 0;
}
