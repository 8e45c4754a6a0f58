// Buttons: exclusive selection in a scene, and the two colour buttons.
#include "K/KModules/KGL/2d/IKButton2d.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/2d/CScene2d.h"

// Keeps selection exclusive among the buttons of a scene and shows it by colour. A colour button's
// Select paints the select colour on its brush and calls the base Select, which sets the flag and
// deselects the other buttons in the owner's node list; their Deselect paints the normal colour
// back. The flag in m_u8Flags tells which colour the brush should show, so Select and Deselect
// recolour before the base call changes it. A disabled button cannot be selected, and disabling
// one deselects it.
K_REGISTER_CLASS(CColorTextButton2d, 13, CColorTextButton2d::c_uClassID, 1);
K_REGISTER_CLASS(CBillboardButton2d, 13, CBillboardButton2d::c_uClassID, 1);

void IKButton2d::Disable()
{
    IKNode2d::Disable();
    // The call is virtual, so a colour button also gets its normal colour back. Deselect has no
    // enabled test and therefore works after the node is disabled.
    Deselect();
}

void IKButton2d::Select()
{
    // A disabled button changes nothing, so the button selected before stays selected.
    if (!IsEnabled())
    {
        return;
    }
    m_u8Flags |= c_u8Selected;
    // Without an owner the button is still marked selected; there is just no list of others to
    // clear.
    if (!m_pOwner)
    {
        return;
    }
    for (IKNode2d* p = m_pOwner->GetRoot(); p; p = p->GetNext())
    {
        if (p != this && p->m_u8Kind == c_u8KindButton)
        {
            // Goes through the virtual Deselect so that colour buttons repaint; clearing the flag
            // alone would leave the select colour showing.
            if (auto* pButton = dynamic_cast<IKButton2d*>(p))
            {
                pButton->Deselect();
            }
            else
            {
                // A node marked as a button but not derived from IKButton2d has no Deselect, so
                // only its flag is cleared.
                p->m_u8Flags &= static_cast<uint8_t>(~c_u8Selected);
            }
        }
    }
}

// ---- The text button ---------------------------------------------------------------------

void CColorTextButton2d::Destroy()
{
    // The two bases are released separately: first the text part, then the node part and the
    // select colour through FreeMemory.
    IKText2d::Destroy();
    FreeMemory();
}

void* CColorTextButton2d::FreeMemory()
{
    IKNode2d::FreeMemory();
    m_SelectColor = CColor{};
    return nullptr;
}

int CColorTextButton2d::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    // The select colour's four bytes come directly after the text part; Load reads them in the
    // same place.
    return IKText2d::Save(a_pFile, a_eType) == 1 && a_pFile->Write(&m_SelectColor, 4) == 4 ? 1 : 0;
}

int CColorTextButton2d::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    return IKNode2d::Load(a_pFile, a_eType) == 1 && IKText2d::Load(a_pFile, a_eType) == 1 &&
                   KFileReadExact(a_pFile, &m_SelectColor, 4)
               ? 1
               : 0;
}

void CColorTextButton2d::RecursiveNodeReach(unsigned char a_u8Code, void* a_pData)
{
    // The text part has no enabled state of its own here, so the button passes in its node's.
    IKText2d::RecursiveNodeReach(IsEnabled(), a_u8Code, a_pData);
}

void CColorTextButton2d::Enable()
{
    IKNode2d::Enable();
    RefreshText();
}

void CColorTextButton2d::GetBoundingBox(CBox2D& a_rBox) const
{
    IKText2d::GetBoundingBox(a_rBox, m_vPos, m_u8HAnchor, m_u8VAnchor);
}

void CColorTextButton2d::Render(IKTime* a_pTime)
{
    RenderButton(a_pTime);
}

bool CColorTextButton2d::RenderButton(IKTime* a_pTime)
{
    return IsEnabled() && IKText2d::Render(m_vPos, m_fAngle, m_u8HAnchor, m_u8VAnchor, a_pTime);
}

void CColorTextButton2d::Select()
{
    if (!IsEnabled())
    {
        return;
    }
    // Tests the old flag, so it must come before the base call. The base call runs even for a
    // button already selected, which deselects the others again.
    if (!IsSelected())
    {
        K2dSetBrushColor(m_pBrush, m_SelectColor);
    }
    IKButton2d::Select();
}

void CColorTextButton2d::Deselect()
{
    // The base Select calls this on every other button in the list, so the test spares unselected
    // ones a needless repaint.
    if (IsSelected())
    {
        K2dSetBrushColor(m_pBrush, m_Color);
    }
    IKButton2d::Deselect();
}

void CColorTextButton2d::SetColor(CColor a_Color)
{
    m_Color = a_Color;
    // While the button is selected the new colour is only stored; Deselect paints it later.
    if (!IsSelected())
    {
        K2dSetBrushColor(m_pBrush, a_Color);
    }
}

void CColorTextButton2d::SetSelectColor(CColor a_Color)
{
    m_SelectColor = a_Color;
    // The mirror of SetColor: on an unselected button the colour waits for the next Select.
    if (IsSelected())
    {
        K2dSetBrushColor(m_pBrush, a_Color);
    }
}

// ---- The picture button ------------------------------------------------------------------

void CBillboardButton2d::Destroy()
{
    // Frees the path and brush; FreeMemory then resets the node part and the select colour.
    IKBillboard2d::Destroy();
    FreeMemory();
}

void* CBillboardButton2d::FreeMemory()
{
    IKNode2d::FreeMemory();
    m_SelectColor = CColor{};
    return nullptr;
}

int CBillboardButton2d::RecursiveRegistration(ESerializationType a_eType)
{
    // For these three kinds the button is not registered at all, yet 1 is returned, so the caller
    // sees success.
    if (a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
        a_eType == eSerializationOptions)
    {
        return 1;
    }
    // The button registers itself before its node part does. Without a saving interface that step
    // is skipped and the result is still 1.
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    IKNode2d::RecursiveRegistration(a_eType);
    return 1;
}

int CBillboardButton2d::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return IKBillboard2d::Save(a_pFile, a_eType) == 1 && a_pFile->Write(&m_SelectColor, 4) == 4 ? 1 : 0;
}

int CBillboardButton2d::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // The select colour is read last, after the billboard's texture coordinates, matching Save.
    return IKNode2d::Load(a_pFile, a_eType) == 1 && IKBillboard2d::Load(a_pFile, a_eType) == 1 &&
                   KFileReadExact(a_pFile, &m_SelectColor, 4)
               ? 1
               : 0;
}

void CBillboardButton2d::GetBoundingBox(CBox2D& a_rBox) const
{
    IKBillboard2d::GetBoundingBox(a_rBox, m_vPos, m_u8HAnchor, m_u8VAnchor);
}

void CBillboardButton2d::Render(IKTime* a_pTime)
{
    RenderButton(a_pTime);
}

bool CBillboardButton2d::RenderButton(IKTime* a_pTime)
{
    // The position, angle, anchors and scale come from the node part; the && keeps a disabled
    // button from reaching the billboard's Render.
    return IsEnabled() && IKBillboard2d::Render(m_vPos, m_fAngle, m_u8HAnchor, m_u8VAnchor, a_pTime, m_vScale);
}

void CBillboardButton2d::Select()
{
    if (!IsEnabled())
    {
        return;
    }
    if (!IsSelected())
    {
        K2dSetBrushColor(m_pBrush, m_SelectColor);
    }
    IKButton2d::Select();
}

void CBillboardButton2d::Deselect()
{
    // Must run before the base call clears the flag, or the normal colour would not be painted
    // back.
    if (IsSelected())
    {
        K2dSetBrushColor(m_pBrush, m_Color);
    }
    IKButton2d::Deselect();
}

void CBillboardButton2d::SetColor(CColor a_Color)
{
    m_Color = a_Color;
    // Unlike IKBillboard2d::SetColor, which tints the brush at once, this leaves a selected
    // button's brush alone.
    if (!IsSelected())
    {
        K2dSetBrushColor(m_pBrush, a_Color);
    }
}

void CBillboardButton2d::SetSelectColor(CColor a_Color)
{
    m_SelectColor = a_Color;
    if (IsSelected())
    {
        K2dSetBrushColor(m_pBrush, a_Color);
    }
}
