// Fuzz target: the readers of resource ids from outside data. The first byte
// picks the reader, the rest is its input: 0 a file path given to
// SetFromFilePath, 1 the text of a used-resource cache, 2 a cooked file name
// read back to a stream id. Whatever is accepted must pass the safe-path
// rule: nothing read may name a file outside the resource root.
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// A cooked file name back to its stream id: only a name ending ".gen" is
// read; the result is the name before ".gen" and its last extension (never a
// folder's), with every '!' turned into '/'. Bytes from zeros on are the
// name's own: the view keeps its length.
void _qCookedName(qCTStr<char> const& a_rsInput)
{
    qCTString<char> sName(a_rsInput);
    _qCheck(sName.GetLength() == a_rsInput.GetLength());
    bool const bCooked = qCArchive::_ComputeBaseFileName(sName);
    unsigned int const uIn = a_rsInput.GetLength();
    bool const bGen = uIn >= 4 && std::memcmp(a_rsInput.m_sz + uIn - 4, ".gen", 4) == 0;
    _qCheck(bCooked == bGen);
    if (!bCooked)
    {
        _qCheck(sName.GetLength() == uIn && std::memcmp(sName.m_sz, a_rsInput.m_sz, uIn) == 0);
        return;
    }
    unsigned int const uOut = sName.GetLength();
    _qCheck(uOut <= uIn - 4);
    for (unsigned int u = 0; u < uOut; ++u)
        _qCheck(sName.m_sz[u] == (a_rsInput.m_sz[u] == '!' ? '/' : a_rsInput.m_sz[u]));
    // What went besides ".gen": nothing, or one extension of the file name.
    qCTStr<char> const sType(a_rsInput.m_sz + uOut, uIn - 4 - uOut);
    if (sType.GetLength())
        _qCheck(sType.m_sz[0] == '.' && !std::memchr(sType.m_sz, '/', sType.GetLength())
                && !std::memchr(sType.m_sz + 1, '.', sType.GetLength() - 1));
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
