// Feeds any bytes to the readers of localized text data, each on a binary
// object stream: a cooked sentence list (narrow, its texts then decoded from
// UTF-8 as the character inventory does; and wide), a stored sentence and a
// stored sentence set. Each must answer, never crash or leak.
#include <cstddef>
#include <cstdint>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qUnicode.h"
#include "Common/Localization/qLocalSentence.h"
#include "Common/Serialization/qBinaryLoader.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    for (int iPass = 0; iPass < 4; ++iPass)
    {
        qCMemoryBinaryStream oStream;
        oStream.m_vContent.CopyFrom(a_pData, static_cast<unsigned int>(a_sSize));
        qCBinaryLoader oLoader;
        if (!oLoader.Open(oStream))
            return 0;
        if (iPass == 0)
        {
            qCLocalText::tSentences vList;
            if (qCLocalText::SerializeSentences(vList, oLoader))
                for (unsigned int u = 0; u < vList.GetLength(); ++u)
                {
                    qCTString<wchar_t> sWide;
                    qSUnicode::ConvertFromUtf8(vList[u].m_sz, sWide);
                }
        }
        else if (iPass == 1)
        {
            qCTVector<qCTString<wchar_t>> vList;
            qCLocalText::SerializeSentences(vList, oLoader);
        }
        else if (iPass == 2)
        {
            qCLocalSentence oSentence;
            oSentence.Serialize(oLoader, "");
        }
        else
        {
            qCLocalSentencesSet oSet;
            oSet.Serialize(oLoader, "");
        }
    }
    return 0;
}
