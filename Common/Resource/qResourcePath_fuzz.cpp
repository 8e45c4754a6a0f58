// Fuzz target: the readers of resource ids from outside data. The first byte
// picks the reader, the rest is its input: 0 a file path given to
// SetFromFilePath, 1 the text of a used-resource cache, 2 a cooked file name
// read back to a stream id. Whatever is accepted must pass the safe-path
// rule: nothing read may name a file outside the resource root.
#include <cstdint>
#include <cstdlib>

#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResourceRef.h"

namespace
{
qCTStr<char> const c_sRoot = "/fuzz/root/"_qs;

void _qCheck(bool a_bCondition)
{
    if (!a_bCondition)
        std::abort();
}

void _qFilePath(qCTStr<char> const& a_rsInput)
{
    qCResourceRef oRef("Old"_qs, "old.tga"_qs, nullptr);
    bool const bSet = oRef.SetFromFilePath(a_rsInput);
    if (bSet)
        _qCheck(oRef.HasSafePath() && !oRef.IsEmpty());
    else
        _qCheck(oRef.IsEmpty() || (oRef.m_sArchiveId.Equals("Old"_qs) && oRef.m_sStreamId.Equals("old.tga"_qs)));
}

void _qCache(qCTStr<char> const& a_rsInput)
{
    g_oArchiveManager.Init(c_sRoot);
    g_oArchiveManager._ParseResourceCache(a_rsInput, c_sRoot);
    qCTString<char> const sCookingRoot(c_sRoot, "_Cooking/");
    for (auto it = g_oArchiveManager.GetArchivesList().GetFirst(); !it.IsEnd(); it.Next())
        for (auto itEntry = it->GetResourcesList().GetFirst(); !itEntry.IsEnd(); itEntry.Next())
        {
            _qCheck(qIsSafeResourcePath(it->GetArchiveId(), itEntry->GetName()));
            qCTString<char> const& rsTemplate = itEntry->m_sCookedTemplate;
            _qCheck(rsTemplate.GetLength() > sCookingRoot.GetLength()
                    && qCTStr<char>(rsTemplate.m_sz, sCookingRoot.GetLength()).Equals(sCookingRoot)
                    && qIsSafeResourceStreamId(rsTemplate + sCookingRoot.GetLength()));
        }
    g_oArchiveManager.ShutDown();
}

void _qCookedName(qCTStr<char> const& a_rsInput)
{
    qCTString<char> sName(a_rsInput);
    qCArchive::_ComputeBaseFileName(sName);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_uSize)
{
    if (a_uSize == 0 || a_uSize > 1u << 20)
        return 0;
    qCTStr<char> const sInput(reinterpret_cast<char const*>(a_pData) + 1, static_cast<unsigned int>(a_uSize - 1));
    switch (a_pData[0] % 3)
    {
    case 0: _qFilePath(sInput); break;
    case 1: _qCache(sInput); break;
    default: _qCookedName(sInput); break;
    }
    return 0;
}
