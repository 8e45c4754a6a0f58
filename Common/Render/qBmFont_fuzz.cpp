// Feeds any bytes to both bitmap font readers, the ".fnt" text one and the
// ".fnb" binary one. Each must answer, never crash or read past its input;
// whatever a reader leaves keeps every table entry on a glyph; a binary font
// that loaded saves and loads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qStream.h"
#include "Common/Render/qBmFont.h"
#include "Common/Serialization/qBinarySaver.h"

namespace
{
void _qBmFontFuzzCheck(qCBmFont const& a_roFont)
{
    for (unsigned int const u : a_roFont.m_vCharIndices)
        if (u != c_u32BmFontCharInvalidIndex && u >= a_roFont.m_vChars.GetLength())
            std::abort();
    float fSum = 0.0f;
    for (unsigned int uCode = 0; uCode < 300; ++uCode)
        for (unsigned int uMode = 0; uMode < 3; ++uMode)
            if (qCBmFontChar const* const p =
                    a_roFont.FindCharOrFallback(uCode, static_cast<qSFontCharacterFallback::EType>(uMode)))
                fSum += p->xadvance;
    (void)fSum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bReady = [] {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true);
        return true;
    }();
    (void)s_bReady;
    if (a_sSize > 0x400000)
        return 0;
    {
        qCBmFont oText;
        oText.LoadFromTextContent(reinterpret_cast<char const*>(a_pData), static_cast<unsigned int>(a_sSize));
        _qBmFontFuzzCheck(oText);
    }
    qCMemoryBinaryStream oInput;
    oInput.Write(a_pData, a_sSize);
    qCBmFont oBinary;
    bool const bLoaded = oBinary.LoadFromBinary(oInput);
    _qBmFontFuzzCheck(oBinary);
    if (!bLoaded)
    {
        if (oBinary.m_vChars.GetLength() != 0 || oBinary.m_vCharIndices.GetLength() != 0)
            std::abort();   // a failed binary load leaves no glyphs behind
        return 0;
    }
    qCMemoryBinaryStream oSaved;
    {
        qCBinarySaver oSaver;
        if (!oSaver.Open(oSaved) || !oBinary.Serialize(oSaver))
            std::abort();
    }
    qCBmFont oAgain;
    if (!oAgain.LoadFromBinary(oSaved) || oAgain.m_vChars.GetLength() != oBinary.m_vChars.GetLength())
        std::abort();
    return 0;
}
