// The window class's registration and its script methods, which level data
// reaches by member id.
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUIWindowMgr.h"

// Registers each method under a fixed number. Level data refers to that number, so it has to stay
// with its method: a new number would leave existing data pointing at nothing, and a reused one at
// the wrong method.
void qCUIWindow::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Window"_qs);
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qTRegisterMethod(a_roMetaClass, &qCUIWindow::Sc_SetTitle, 44143983, "Sc_SetTitle"_qs, "Title"_qs)
        .SetHelp("Set window title"_qs);
    qTRegisterMethod(a_roMetaClass, &qCUIWindow::Sc_SetPosition, 44143985, "Sc_SetPosition"_qs, "X"_qs, "Y"_qs)
        .SetHelp("Set position"_qs);
    qTRegisterMethod(a_roMetaClass, &qCUIWindow::Sc_SetSize, 44143986, "Sc_SetSize"_qs, "Width"_qs, "Height"_qs)
        .SetHelp("Set size"_qs);
    qTRegisterMethod(a_roMetaClass, &qCUIWindow::Sc_GetWidth, 44191059, "Sc_GetWidth"_qs).SetHelp("Get width"_qs);
    qTRegisterMethod(a_roMetaClass, &qCUIWindow::Sc_GetHeight, 44191060, "Sc_GetHeight"_qs).SetHelp("Get height"_qs);
    qTRegisterMethod(a_roMetaClass, &qCUIWindow::Sc_Delete, 44191142, "Sc_Delete"_qs).SetHelp("Delete this window"_qs);
    qIMetaMethod& roColor = qTRegisterMethod(a_roMetaClass, &qCUIWindow::Sc_SetTextColor, 44144093,
                                             "Sc_SetTextColor"_qs, "Red"_qs, "Green"_qs, "Blue"_qs);
    roColor.SetHelp("Set text color"_qs);
    // The limits are text attached to the three colour arguments as a description; Sc_SetTextColor
    // itself doesn't clamp.
    for (unsigned int u = 0; u < 3; ++u)
    {
        roColor.GrabArgument(u).m_szMin = "0";
        roColor.GrabArgument(u).m_szMax = "255";
    }
    qTRegisterMethod(a_roMetaClass, &qCUIWindow::Sc_AddPicture, 44121572, "Sc_AddPicture"_qs, "TexturePath"_qs)
        .SetHelp("Add a picture"_qs);
    qTRegisterMethod(a_roMetaClass, &qCUIWindow::Sc_AddLabel, 44144385, "Sc_AddLabel"_qs, "Text"_qs)
        .SetHelp("Add a label"_qs);
    qTRegisterMethod(a_roMetaClass, &qCUIWindow::Sc_SetFont, 44143981, "Sc_SetFont"_qs, "FontPath"_qs)
        .SetHelp("Set window font"_qs);
}

void qCUIWindow::Sc_SetTitle(qCTString<char> a_sTitle)
{
    SetTitle(a_sTitle);
}

void qCUIWindow::Sc_SetPosition(int a_iX, int a_iY)
{
    _SetPosition(qCInt2(a_iX, a_iY));
}

void qCUIWindow::Sc_SetSize(int a_iWidth, int a_iHeight)
{
    // Fixed, so a size set by a script ends auto sizing on both axes.
    SetSize(a_iWidth, a_iHeight, true);
}

// Only queues the window, so it still exists when the call returns. Without a window manager
// nothing happens.
void qCUIWindow::Sc_Delete()
{
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->DelayDeleteWindow(*this);
}

// Maps 0 to 255 onto 0 to 1, so 128 becomes about 0.502. The alpha is set to 1 each time.
void qCUIWindow::Sc_SetTextColor(int a_iRed, int a_iGreen, int a_iBlue)
{
    SetTextColor(qCColor(static_cast<float>(a_iRed) / 255.0f, static_cast<float>(a_iGreen) / 255.0f,
                         static_cast<float>(a_iBlue) / 255.0f, 1.0f));
}

qCUIPicture* qCUIWindow::Sc_AddPicture(qCTString<char> a_sTexturePath)
{
    qCUIPicture* const pPicture = AddPictureFromPath(a_sTexturePath);
    qCUIWindowMgr* const pMgr = GetMgr();
    // Only pictures put straight on the desktop are registered with the manager; under any other
    // window they go when that parent deletes its children. The class id is compared exactly, so a
    // derived class with its own id doesn't count as the desktop.
    if (pMgr && GetClassId() == qCUIDesktop::c_uClassId)
        pMgr->_RegisterScriptCreatedWindow(*pPicture);
    return pPicture;
}

// Follows the same registration rule as Sc_AddPicture.
qCUILabel* qCUIWindow::Sc_AddLabel(qCTString<char> a_sText)
{
    qCUILabel* const pLabel = AddLabel(a_sText, false);
    qCUIWindowMgr* const pMgr = GetMgr();
    if (pMgr && GetClassId() == qCUIDesktop::c_uClassId)
        pMgr->_RegisterScriptCreatedWindow(*pLabel);
    return pLabel;
}

// If the path doesn't resolve, rFont stays null and the window goes back to the inherited font.
void qCUIWindow::Sc_SetFont(qCTString<char> a_sFontPath)
{
    qCResourceRef oRef(qCTRegisterClass<qCFont>::MetaClass());
    qCTResourcePtr<qCFont> rFont;
    if (oRef.SetFromFilePath(a_sFontPath))
        rFont = qCFont::Request(oRef, g_oFontLibrary.GetDefaultRscRequest());
    SetFont(rFont.Get());
    m_rScriptFont = rFont;                   // held after the previous one is no longer used
}
