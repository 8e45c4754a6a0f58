// A Flash text: the scene's string objects whose initial text is the text's
// name, filled with localised texts (or a placeholder) in a font of the 2D
// manager's table, laid out in a box given as a fraction of the screen.
#pragma once

#include "K/KModules/KGL/2d/Maestro/FlashObject/IKFlashObject.h"

class CKFlashText : public IKFlashObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 31);  // 1997

    CKFlashText();
    ~CKFlashText() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKFlashObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 31; }
    void Destroy() override;
    int RecursiveRegistration(ESerializationType a_eType) override { return kflash::RegisterForSaving(this, a_eType); }
    int PostLoad(ESerializationType a_eType) override { return RecursiveRegistration(a_eType); }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void GetRt2dObject(CKFlashObjectList& a_rObjects) override;

    bool AddObject(Lt2dObject* a_pObject);  // grows by 2; false when memory runs out
    void SetText(char const* a_szText);
    void RestoreTextLabel();
    void SetTextId(int32_t a_i32Id);
    void RefreshText();
    void SetFontId(int32_t a_i32Id);
    void ReloadFont();
    void ChangeTextFont(char const* a_szFont);
    void InternChangeTextFontForNoTextNeeded(char const* a_szFont, bool a_bToNarrow);
    void ApplyTextAlignment();
    void CenterBox();
    float GetTransformedWidth();

    Lt2dObject** m_ppObjects = nullptr;
    uint32_t m_u32Capacity = 2;
    uint32_t m_u32Count = 0;
    int32_t m_i32TextId = -1;
    uint8_t m_u8Fixed = 0;
    float m_fBoxWidth = 0.0f;
    int32_t m_i32Alignment = 0;
    int32_t m_i32FontId = -1;
};

// The string object's font is a wide-character one.
bool KFlashIsUnicode(Lt2dObject* a_pString);
// Sets a narrow text on a string object, widened for a wide-character font.
void KFlashSetNarrowText(Lt2dObject* a_pString, char const* a_szText);
// The string object's text as narrow characters (wide ones narrowed).
void KFlashGetNarrowText(Lt2dObject* a_pString, char* a_szOut, int a_iSize);
