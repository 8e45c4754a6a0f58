// qCBmFont: a bitmap font in memory (page metrics, one record per glyph, a
// table from character code to glyph) and its two file forms, the ".fnt" text
// descriptor and the engine's own ".fnb" binary. Readers refuse what would
// size memory beyond the input or break the table's invariant: every valid
// entry indexes an existing glyph.
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qVec2.h"

class qISerializer;
class qIReadBinaryStream;

struct qSFontCharacterFallback
{
    enum EType : unsigned int
    {
        Degrade = 0,                        // fallback characters until one has a glyph
        Missing = 1,                        // the glyph of code 127
        Omit = 2,                           // nothing
    };
};

constexpr unsigned int c_u32BmFontCharInvalidIndex = 0xFFFFFFFFu;

// A glyph as eight 32-bit integers: x, y, width, height, xoffset, yoffset, xadvance, page.
struct qCBmFontCharRaw
{
    uint32_t x = 0, y = 0, width = 0, height = 0;
    int32_t xoffset = 0, yoffset = 0;
    uint32_t xadvance = 0, page = 0;
};

class qCBmFontChar
{
public:
    // u = x / page width and so on, from the page's reciprocal size.
    void ComputeUv(qCVec2 const& a_vReciprocalSize);
    void CopyFrom(qCBmFontCharRaw const& a_roRaw);   // texture coordinates unchanged
    // A u32 glyph version (0, ignored on loading), the eleven values (52 bytes).
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
    bool operator==(qCBmFontChar const&) const = default;

    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;   // on the page, in texels
    float xoffset = 0.0f, yoffset = 0.0f;                    // from the pen and the line's top
    float xadvance = 0.0f;                                   // 0: the glyph counts as absent
    unsigned int page = 0;
    float uLeft = 0.0f, vTop = 0.0f, uRight = 0.0f, vBottom = 0.0f;
};

class qCBmFont
{
public:
    static constexpr unsigned int c_uMaxTextLine = 1000;      // bytes of a ".fnt" line; longer ones are cut
    static constexpr unsigned int c_uMaxCharCode = 0x10FFFF;  // ids above it are refused
    static constexpr unsigned int c_uMaxCharCount = 1000000;  // glyph counts above it are refused
    static constexpr unsigned int c_uBinaryVersion = 3;

    void Clear();                                            // glyphs, table, extremes; metrics stay

    bool HasChar(unsigned int a_uCode) const;                // mapped, with a non-zero advance
    qCBmFontChar const& GetChar(unsigned int a_uCode) const { return m_vChars[m_vCharIndices[a_uCode]]; }
    qCBmFontChar& GrabChar(unsigned int a_uCode) { return m_vChars[m_vCharIndices[a_uCode]]; }
    qCBmFontChar const* FindCharOrFallback(unsigned int a_uCode, qSFontCharacterFallback::EType a_eMode) const;
    qCBmFontChar const* FindCharOrOmit(unsigned int a_uCode) const;
    qCBmFontChar const* FindCharOrMissing(unsigned int a_uCode) const;
    qCBmFontChar const* FindCharOrDegrade(unsigned int a_uCode) const;
    void AddChar(unsigned int a_uCode);                      // a zeroed glyph; replaces an existing mapping

    // Characters without a glyph of non-zero advance, line feeds excepted:
    // their numbers (UTF-8: code points from 32 up, counted from 0; wide: the
    // index) and their codes.
    void GetUnavailableCharacters(qCTStr<char> const& a_rsText, qCTVector<unsigned int>& a_rvPositions,
                                  qCTVector<unsigned int>& a_rvCodes) const;
    void GetUnavailableCharacters(qCTStr<wchar_t> const& a_rsText, qCTVector<unsigned int>& a_rvPositions,
                                  qCTVector<unsigned int>& a_rvCodes) const;

    bool LoadFromText(qCTStr<char> const& a_rsPath);
    bool LoadFromTextContent(char const* a_pText, unsigned int a_uSize);   // the same rules, from memory
    bool LoadFromBinary(qCTStr<char> const& a_rsPath);
    bool LoadFromBinary(qIReadBinaryStream& a_roStream);     // a whole file's bytes
    // Written in memory first, then put in place whole: a failure leaves the old file.
    bool SaveToBinary(qCTStr<char> const& a_rsPath) const;
    bool Serialize(qISerializer& a_roSerializer);            // the binary body; a failed load clears the glyphs

    void _ComputeCharsTopBottom();

    qCTString<char> m_sPageFile;
    float m_fScale = 1.0f;
    unsigned int m_uBase = 0;
    unsigned int m_uLineHeight = 0;
    unsigned int m_uScaleW = 0;
    unsigned int m_uScaleH = 0;
    unsigned int m_uPages = 0;
    float m_fCharsBottom = -3.4028235e38f;
    float m_fCharsTop = 3.4028235e38f;
    qCTVector<qCBmFontChar> m_vChars;
    qCTVector<unsigned int> m_vCharIndices;

private:
    bool _SerializeBody(qISerializer& a_roSerializer);
};
