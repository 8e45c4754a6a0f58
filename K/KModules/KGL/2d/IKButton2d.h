// 2D buttons: nodes of kind 2 that can be selected (node flag bit 2), one
// selected button per scene; the colour buttons show a select colour on
// their text or picture while selected.
#pragma once

#include "K/KModules/KGL/2d/IKBillboard2d.h"
#include "K/KModules/KGL/2d/IKNode2d.h"
#include "K/KModules/KGL/2d/IKText2d.h"

// Gives scene nodes a selected state and builds two visible buttons on it, one from text and one
// from a picture. IKButton2d holds the state as a single bit in the node's flags and supplies the
// exclusive Select. Each colour button joins it with a drawable base by multiple inheritance: the
// node side gives position, anchors and enabled state, the drawable side gives brush, size and
// normal colour. Their overrides pass calls from the node interface on to the drawable side.
class IKButton2d : public IKNode2d
{
public:
    // The three button classes share type 13 and differ in this number: 11, 12 and 25. It goes
    // into the identity and the class registration, so it must stay unique within the type.
    static constexpr unsigned c_uClassID = 11;
    static constexpr unsigned c_uIdent = KMakeIdent(13, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        // Compares with its own identity, then asks the base, so a colour button also answers true
        // for the identity of IKButton2d.
        return a_uIdent == c_uIdent || IKNode2d::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    void Disable() override;

    virtual void Select();
    // Clears only the selected bit and leaves the other node flags as they are. It is virtual so
    // that colour buttons can repaint first.
    virtual void Deselect() { m_u8Flags &= static_cast<uint8_t>(~c_u8Selected); }
    bool IsSelected() const { return (m_u8Flags & c_u8Selected) != 0; }
};

// A text whose colour changes while selected (13, 12).
class CColorTextButton2d : public IKButton2d, public IKText2d
{
public:
    static constexpr unsigned c_uClassID = 12;
    static constexpr unsigned c_uIdent = KMakeIdent(13, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKButton2d::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return c_uClassID; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    void* FreeMemory() override;
    void RecursiveNodeReach(unsigned char a_u8Code, void* a_pData) override;
    void Enable() override;
    void GetBoundingBox(CBox2D& a_rBox) const override;
    // Sends the node's Scale to the text part, which holds the size.
    void Scale(CVector2 const& a_rFactor) override { IKText2d::Scale(a_rFactor); }
    void Render(IKTime* a_pTime) override;
    void Select() override;
    void Deselect() override;
    // Replaces the text part's version, so a colour set through an IKText2d pointer also respects
    // the selection.
    void SetColor(CColor a_Color) override;
    virtual void SetSelectColor(CColor a_Color);

    bool RenderButton(IKTime* a_pTime);  // false when hidden or without a font
    CColor GetSelectColor() const { return m_SelectColor; }

    using IKText2d::GetBoundingBox;
    using IKText2d::RecursiveNodeReach;
    using IKText2d::Render;

    // On the brush only while selected; the normal colour stays in m_Color, so neither overwrites
    // the other.
    CColor m_SelectColor;
};

// A picture whose colour changes while selected (13, 25).
class CBillboardButton2d : public IKButton2d, public IKBillboard2d
{
public:
    static constexpr unsigned c_uClassID = 25;
    static constexpr unsigned c_uIdent = KMakeIdent(13, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKButton2d::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void* FreeMemory() override;
    void GetBoundingBox(CBox2D& a_rBox) const override;
    // Multiplies the billboard's m_vSize; the node's m_vScale, which is passed to Render, is left
    // alone.
    void Scale(CVector2 const& a_rFactor) override { IKBillboard2d::Scale(a_rFactor); }
    void Render(IKTime* a_pTime) override;
    void Select() override;
    void Deselect() override;
    // Also reached from IKBillboard2d code through the virtual call, for example when
    // RemoveTexture restores the colour.
    void SetColor(CColor a_Color) override;
    virtual void SetSelectColor(CColor a_Color);

    bool RenderButton(IKTime* a_pTime);  // false when hidden
    CColor GetSelectColor() const { return m_SelectColor; }

    using IKBillboard2d::GetBoundingBox;
    using IKBillboard2d::Render;

    // Saved as four bytes after the billboard part, and reset by FreeMemory.
    CColor m_SelectColor;
};
