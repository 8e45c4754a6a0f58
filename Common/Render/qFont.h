// qCFont: the font resource of the engine's text, a bitmap font and the
// texture of its one page, loaded from a ".fnt" or ".fnb" file of an archive
// (with a per-language variant reloaded when its kind's language changes). It
// answers every metric question of the text code; laying text out into quads
// and placing it in rectangles is qFontLayout.cpp's. Main thread only.
#pragma once

#include "Common/Kernel/qLocal.h"
#include "Common/Math/qGfxAlign.h"
#include "Common/Math/qInt2.h"
#include "Common/Render/qFontLayout.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qGlobalResourceRef.h"

class qSTriangleMesh;

struct qSFontShorteningPlace
{
    enum EType : unsigned int { Begin = 0, Middle = 1, End = 2 };   // the text always keeps its end
};

class qCFont : public qIResource
{
    qDECLARE_CLASS(qCFont, qIResource, 5730)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // The start point of a text placed in a rectangle.
    struct qSTextDisplay
    {
        float x = 0.0f;
        float y = 0.0f;
    };

    static qCTStr<char> const mc_sDefaultShortening;   // "..."

    qCFont() = default;
    qCFont(qCFont const&) = delete;
    ~qCFont() override;

    // Loading.
    bool Install() override { return true; }
    bool Uninstall() override { return true; }
    bool LoadFromEntry() override;                      // the entry's source file
    // The system font's files: its source, else its cooked file; the default
    // archive's font takes its page from "ui".
    void LoadDefault() override;
    void Unload() override;                             // glyphs and page texture
    bool UsesCooking() const override { return true; }
    bool LoadFromCooking(qCTStr<char> const& a_rsPath) override;

    static qCTResourcePtr<qCFont> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);
    // The path up to its last dot, ".", the language's symbol, ".fnbl" or ".fntl".
    static void BuildLangFileName(qCTStr<char> const& a_rsPath, qSLanguage::EType a_eLanguage, bool a_bBinary,
                                  qCTString<char>& a_rsOut);
    void RecomputeFontUv();                             // from the page texture's size

    // Metrics, in page pixels times the scale; code points found with fallbacks
    // (a character without glyph measures 0).
    unsigned int GetLineHeight() const { return m_oBmFont.m_uLineHeight; }
    float GetLineHeightF() const { return static_cast<float>(m_oBmFont.m_uLineHeight); }
    unsigned int GetBaseLine() const { return m_oBmFont.m_uBase; }
    int GetBaseLine(float a_fScale) const { return static_cast<int>(static_cast<float>(m_oBmFont.m_uBase) * a_fScale); }
    float GetCharWidthF(unsigned int a_uCode) const;
    int GetCharWidth(unsigned int a_uCode) const { return static_cast<int>(GetCharWidthF(a_uCode)); }
    float GetStringWidthF(qCTStr<char> const& a_rsText, float a_fScale) const;   // line feeds measured too
    int GetStringWidth(qCTStr<char> const& a_rsText, float a_fScale) const
    {
        return static_cast<int>(GetStringWidthF(a_rsText, a_fScale));
    }
    // Widest line by (line feeds + 1) line heights, over at most a_uMaxChars
    // characters (a carriage return counts and measures nothing).
    qCVec2 GetTextDimensionsF(qCTStr<char> const& a_rsText, float a_fScale, unsigned int a_uMaxChars) const;
    qCVec2 GetTextDimensionsF(qCTStr<wchar_t> const& a_rsText, float a_fScale, unsigned int a_uMaxChars) const;
    qCUInt2 GetTextDimensions(qCTStr<char> const& a_rsText, float a_fScale, unsigned int a_uMaxChars) const
    {
        return qCUInt2(GetTextDimensionsF(a_rsText, a_fScale, a_uMaxChars));
    }
    // x: the last line's width; y: the height.
    qCVec2 GetTextCaretPositionF(qCTStr<char> const& a_rsText, float a_fScale, unsigned int a_uMaxChars) const;
    qCUInt2 GetTextCaretPosition(qCTStr<char> const& a_rsText, float a_fScale, unsigned int a_uMaxChars) const
    {
        return qCUInt2(GetTextCaretPositionF(a_rsText, a_fScale, a_uMaxChars));
    }
    float GetTextHeightF(qCTStr<char> const& a_rsText) const;    // unscaled
    float GetTextHeightF(qCTStr<wchar_t> const& a_rsText) const;
    void GetUnavailableCharacters(qCTStr<char> const& a_rsText, qCTVector<unsigned int>& a_rvPositions,
                                  qCTVector<unsigned int>& a_rvCodes) const
    {
        m_oBmFont.GetUnavailableCharacters(a_rsText, a_rvPositions, a_rvCodes);
    }
    void GetUnavailableCharacters(qCTStr<wchar_t> const& a_rsText, qCTVector<unsigned int>& a_rvPositions,
                                  qCTVector<unsigned int>& a_rvCodes) const
    {
        m_oBmFont.GetUnavailableCharacters(a_rsText, a_rvPositions, a_rvCodes);
    }
    qCBmFontChar const& _GetBmFontChar(unsigned int a_uCode) const { return m_oBmFont.GetChar(a_uCode); }
    qCBmFontChar& _GrabBmFontChar(unsigned int a_uCode) { return m_oBmFont.GrabChar(a_uCode); }

    // Editing help. Shorten keeps the text's end, led by the shortening, within
    // maxWidth whole pixels; the place is accepted and not used.
    qCTString<char> Shorten(qCTStr<char> const& a_rsText, unsigned int a_uMaxWidth,
                            qSFontShorteningPlace::EType a_ePlace, qCTStr<char> const& a_rsShortening) const;
    // The byte under a pixel position relative to the text's top-left, or
    // 0xFFFFFFFF; the text is taken byte by byte.
    unsigned int FindCharAtLinePosition(qCInt2 const& a_roPosition, qCTStr<char> const& a_rsText,
                                        unsigned int a_uMaxLength, float a_fScale) const;
    unsigned int FindCharAtMultilinePosition(qCInt2 const& a_roPosition, qCTStr<char> const& a_rsText,
                                             unsigned int a_uMaxLength, float a_fScale) const;

    // Layout (qFontLayout.cpp). BuildRects fills a_rvRects (as long as the text
    // in units, at least) from the pen start, y the top of the first line.
    void BuildRects(qCTBuffer<qC2dUvRect> const& a_rvRects, unsigned int& a_ruCount, qCTStr<char> const& a_rsText,
                    float a_fX, float a_fY, qCFontDrawSettings const& a_roSettings) const;
    void BuildRects(qCTBuffer<qC2dUvRect> const& a_rvRects, unsigned int& a_ruCount, qCTStr<wchar_t> const& a_rsText,
                    float a_fX, float a_fY, qCFontDrawSettings const& a_roSettings) const;
    // Queues the text's quads on the 2D module with the page texture, blended.
    void DrawString(qCTStr<char> const& a_rsText, float a_fX, float a_fY, qCFontDrawSettings const& a_roSettings) const;
    void DrawString(qCTStr<wchar_t> const& a_rsText, float a_fX, float a_fY,
                    qCFontDrawSettings const& a_roSettings) const;
    // One quad per glyph from (0, 0), y pointing up: (x, -y, 0).
    void BuildMesh(qSTriangleMesh& a_roMesh, qCTStr<char> const& a_rsText, qCFontDrawSettings const& a_roSettings) const;
    // The text itself when it fits the width, else its wrapped form in a_rsOut.
    qCTStr<char> ComputeWrappedText(qCTStr<char> const& a_rsText, qCTString<char>& a_rsOut, float a_fWidth,
                                    float a_fScale) const;
    qCTStr<char> ComputeWrappedText(qCTStr<char> const& a_rsText, qCTString<char>& a_rsOut, int a_iWidth,
                                    float a_fScale) const
    {
        return ComputeWrappedText(a_rsText, a_rsOut, static_cast<float>(a_iWidth), a_fScale);
    }
    qCTStr<wchar_t> ComputeWrappedText(qCTStr<wchar_t> const& a_rsText, qCTString<wchar_t>& a_rsOut, float a_fWidth,
                                       float a_fScale) const;
    qCTStr<wchar_t> ComputeWrappedText(qCTStr<wchar_t> const& a_rsText, qCTString<wchar_t>& a_rsOut, int a_iWidth,
                                       float a_fScale) const
    {
        return ComputeWrappedText(a_rsText, a_rsOut, static_cast<float>(a_iWidth), a_fScale);
    }
    // The start point of the text in (x0, y0)-(x1, y1); y0 >= y1 is a rectangle whose y points up.
    void ComputeTextDisplaySettings(qCTStr<char> const& a_rsText, float a_fX0, float a_fY0, float a_fX1, float a_fY1,
                                    qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign,
                                    qCFontDrawSettings const& a_roSettings, qSTextDisplay& a_roDisplay) const;
    void ComputeTextDisplaySettings(qCTStr<wchar_t> const& a_rsText, float a_fX0, float a_fY0, float a_fX1,
                                    float a_fY1, qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign,
                                    qCFontDrawSettings const& a_roSettings, qSTextDisplay& a_roDisplay) const;
    void ComputeTextDisplaySettingsNoHack(qCTStr<char> const& a_rsText, float a_fX0, float a_fY0, float a_fX1,
                                          float a_fY1, qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign,
                                          qCFontDrawSettings const& a_roSettings, qSTextDisplay& a_roDisplay) const;

    qCTResourcePtr<qCTexture> m_rPageTexture;
    qCBmFont m_oBmFont;
    qCTString<char> m_sLocalKind;

private:
    bool _Load(qCTStr<char> const& a_rsPath);
    bool _LoadBmf(qCTStr<char> const& a_rsPath, bool a_bBinary);
    void _LanguangeChanged(qCTStr<char> const& a_rsKind, qSLanguage::EType a_eOld, qSLanguage::EType a_eNew);
    template <class T>
    void _ComputeTextDisplay(qCTStr<T> const& a_rsText, float a_fX0, float a_fY0, float a_fX1, float a_fY1,
                             qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign,
                             qCFontDrawSettings const& a_roSettings, bool a_bFlipUp, qSTextDisplay& a_roDisplay) const;
    template <class T>
    void _DrawString(qCTStr<T> const& a_rsText, float a_fX, float a_fY, qCFontDrawSettings const& a_roSettings) const;

    bool m_bLanguageNotifier = false;
};

extern qCTLibrary<qCFont> g_oFontLibrary;
// "ui" / "SystemFont.fnt": the render module's default font.
extern qCTGlobalResourceRef<qCFont, 0> g_oDefaultFont;
extern qCTStr<char> const c_sFontCookingVariantBmText;         // ".fnt"
extern qCTStr<char> const c_sFontCookingVariantBmTextLang;     // ".fntl"
extern qCTStr<char> const c_sFontCookingVariantBmBinary;       // ".fnb"
extern qCTStr<char> const c_sFontCookingVariantBmBinaryLang;   // ".fnbl"
