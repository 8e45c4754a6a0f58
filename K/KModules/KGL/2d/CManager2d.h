// The 2D manager (13, 16): the renderer's rendable object that owns the ten 2D
// fonts, the three top-level scenes and the menu manager, and keeps the 2D
// toolkit's device camera and metric in step with the screen.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KModules/KGL/Main/IRendableObject.h"
#include "K/KModules/KGL/Material/CMaterial.h"

// Adds the whole 2D layer to the renderer as one rendable object. Load fills the font slots from a
// localized record, or takes the game word or a level's scenes and menu manager, depending on the
// serialization type. A localized or level load raises m_bScreenUpdate, and UpdateScreen later
// acts on that flag, sets the aspect and clears it. Each frame UpdateAndExtract enters the manager
// in accumulator 17, and Render draws the back, main and text-box scenes in that order.
class CKUErrorReporting;
class CMenuManager;
class CScene2d;
class IKNode2d;
struct Lt2dFont;
struct LwCamera;
struct LwTexDictionary;

class CManager2d : public IRendableObject
{
public:
    static constexpr unsigned c_uClassID = 16;
    static constexpr unsigned c_uIdent = KMakeIdent(13, c_uClassID);
    static constexpr unsigned c_uMenuManagerIdent = KMakeIdent(13, 17);
    static constexpr unsigned c_uFontCount = 10;
    static constexpr int c_iFontNameSize = 1024;
    static constexpr uint32_t c_u32Accumulator = 17;  // the first 2D accumulator

    ~CManager2d() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    // Ending a game drops the localized fonts, so a font pointer taken from GetFontById must not
    // be kept past it.
    void DestroyGame() override { DestroyLocalizedData(); }
    void Destroy() override;
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    unsigned GetSerializationFlags() const override { return 0; }
    void PreUpdate(IKTime* a_pTime) override;
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;
    void Render(IKTime* a_pTime) override;
    bool CanBeUpdated() override;
    void ComputeSortingCoef(ESortingOrder a_eOrder) override;

    // The return value is not a success flag: the call returns false and still fills all four
    // outputs.
    virtual bool GetRenderingProperties(bool& a_rFog, unsigned char& a_rAlpha, bool& a_rZ,
                                        CMaterial::EBlendMode& a_rBlend) const;
    virtual void UpdateLocalizedData(bool a_b, CKUErrorReporting* a_pReporting);
    virtual void DestroyLocalizedData();

    virtual void InitializeManager();
    virtual void DestroyManager();
    virtual bool UpdateScreen();
    virtual bool ChangeCam(LwCamera* a_pCamera);
    virtual void RecursiveNodeReach(uint8_t a_u8Code, void* a_pData);
    virtual CMenuManager* GetMenuManager() const { return m_pMenuManager; }

    bool RenderMsgBox(IKTime* a_pTime);
    // Null means either an id of 10 or more or an empty slot.
    Lt2dFont* GetFontById(unsigned a_uId) const { return a_uId < c_uFontCount ? m_apFonts[a_uId] : nullptr; }
    // Counts filled slots and skips empty ones: with fonts in slots 3 and 7, number 1 is slot 7.
    Lt2dFont* GetFontByNum(unsigned a_uNum, unsigned* a_pSlot = nullptr) const;
    bool SetIntergapSpacing(unsigned a_uId, float a_fSpacing);
    unsigned AddTextBox(IKNode2d* a_pNode);
    void RemoveTextBox(unsigned a_uIndex);
    // The y axis flips: at 1280 by 720, (0.25, 0.25) becomes pixel (320, 540).
    static void Coord01ToPixel(CVector2& a_rOut, CVector2 const& a_rIn);
    static void CoordPixelTo01(CVector2& a_rOut, CVector2 const& a_rIn);
    static void Value01ToPixel(CVector2& a_rOut, CVector2 const& a_rIn);
    static void ValuePixelTo01(CVector2& a_rOut, CVector2 const& a_rIn);
    static void Apply2DDefaultRenderStates();

    float m_fAspect = 0.0f;
    Lt2dFont* m_apFonts[c_uFontCount] = {};
    // Names follow the order of the file, not the slot ids.
    char m_aszFontNames[c_uFontCount][c_iFontNameSize] = {};
    uint32_t m_u32GameWord = 0;
    CScene2d* m_pMainScene = nullptr;
    CScene2d* m_pBackScene = nullptr;
    CScene2d* m_pTextBoxScene = nullptr;
    CMenuManager* m_pMenuManager = nullptr;
    // Stays set when UpdateScreen fails for lack of a raster, so a later call can succeed.
    bool m_bScreenUpdate = false;

    // The font texture dictionary of the last localized file, unset and destroyed.
    void DropFontTextures();

    LwTexDictionary* m_pFontTextures = nullptr;

private:
    int LoadLocalizedData(IKFile* a_pFile);
};
