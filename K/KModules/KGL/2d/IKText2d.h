// A localized string shown in a box on the screen: variables replaced, cut
// into words at spaces, laid out in lines with horizontal and vertical
// alignment, the words that start a variable's value highlighted, scrolled
// line by line when taller than the box, drawn with a font of the 2D manager.
// Shared by the text node and the coloured text button.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

class CLocManager;
class IKFile;
class IKTime;
struct CBox2D;
struct Lt2dBrush;
struct Lt2dFont;

class IKText2d
{
public:
    static constexpr uint32_t c_u32MaxUnits = 350;  // the terminator included
    static constexpr uint32_t c_u32MaxWords = 60;
    static constexpr uint32_t c_u32MaxVars = 10;
    static constexpr uint32_t c_u32LocManagerIdent = KMakeIdent(12, 59);

    IKText2d() = default;
    IKText2d(IKText2d const&) = delete;
    IKText2d& operator=(IKText2d const&) = delete;

    virtual void AutoSize();
    virtual ~IKText2d();
    virtual unsigned FreeMemoryText2D();
    virtual int Load(IKFile* a_pFile, ESerializationType a_eType);
    virtual int Save(IKFile* a_pFile, ESerializationType a_eType);
    virtual int PostLoad(ESerializationType) { return 1; }
    virtual unsigned GetClassType() const { return 0; }
    virtual unsigned GetClassID() const { return 0; }
    virtual void RecursiveNodeReach(bool a_bEnabled, unsigned char a_u8Code, void* a_pData);
    virtual void SetText(char const* a_szText);
    virtual bool SetFontId(unsigned a_uId);
    virtual void SetColor(CColor a_Color);
    virtual void GetBoundingBox(CBox2D& a_rBox, CVector2 const& a_rPos, unsigned char a_u8H,
                                unsigned char a_u8V) const;
    virtual void Scale(CVector2 const& a_rFactor);
    virtual bool Render(CVector2 const& a_rPos, float a_fAngle, unsigned char a_u8H, unsigned char a_u8V,
                        IKTime* a_pTime);

    void Destroy() { FreeMemoryText2D(); }
    bool SetTextId(unsigned a_uId);
    bool InternSetText(uint16_t const* a_pText, unsigned a_uId);
    void SetText(uint16_t const* a_pText);
    bool RefreshText();
    unsigned GetTextLength() const;
    void DestroyText();
    void DestroyWords();
    void DestroyFont();
    void SetTextSize(float a_fFactor);
    void GetTextSize(CVector2& a_rSize) const;
    bool ComputeWordsPosInBox();

    // The start of word i (null-terminated, within the text).
    uint16_t const* GetWord(uint32_t a_u32Word) const { return m_awText + m_au16WordStart[a_u32Word]; }

    CLocManager* m_pLocManager = nullptr;
    CVector2 m_vBoxSize;
    uint32_t m_u32VisibleLines = 0;
    int32_t m_i32TextId = -1;
    uint16_t m_awText[c_u32MaxUnits] = {};
    uint32_t m_u32TextLength = 0;  // code units before the words were cut
    uint32_t m_u32WordCount = 0;
    uint16_t m_au16WordStart[c_u32MaxWords] = {};  // offsets into the text
    CVector2 m_avWordPos[c_u32MaxWords] = {};
    uint16_t m_au16WordLine[c_u32MaxWords] = {};
    uint8_t m_au8WordAlone[c_u32MaxWords] = {};
    int32_t m_i32FontId = -1;
    Lt2dFont* m_pFont = nullptr;
    float m_fFontSize = 0.0f;
    float m_fSpaceWidth = 0.0f;
    Lt2dBrush* m_pBrush = nullptr;
    CColor m_Color;
    CColor m_HighlightColor;
    uint32_t m_u32VarCount = 0;
    uint16_t m_au16VarPos[c_u32MaxVars] = {};  // offsets of the values' first characters
    float m_fSizeFactor = 0.0f;
    float m_fLineSpacing = 0.0f;
    uint8_t m_u8HAlign = 0;  // 0 left, 1 centre, 2 right, 5 justified
    uint8_t m_u8VAlign = 3;  // 1 centre, 4 bottom, 5 spread, else top
    bool m_bAutoSize = false;
    uint32_t m_u32FirstVisibleLine = 0;
    float m_fScrollPeriod = 0.0f;
    float m_fScrollTimer = 0.0f;

private:
    void CopyText(uint16_t const* a_pText);
    void ReplaceVariables();
    void CutWords();
    void SetBrushColor(CColor a_Color);
    float WordWidth(uint16_t const* a_pWord, float a_fHeight) const;
};

// The brush's four corner colours, when there is a brush.
void K2dSetBrushColor(Lt2dBrush* a_pBrush, CColor a_Color);
// The 2D manager's aspect, 0 without a manager.
float K2dAspect();
// The font of the 2D manager's slot, null without one.
Lt2dFont* K2dFontOfSlot(int32_t a_i32Id);
// A string of 16-bit units in the toolkit's form for the font: 16-bit units
// for a Unicode font, else one byte each; a_pOut has room for 2 * 350 bytes.
char const* K2dFontText(Lt2dFont const* a_pFont, uint16_t const* a_pText, char* a_pOut);
