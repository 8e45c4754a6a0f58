// The window class's registration and its script methods, which level data
// reaches by member id.
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Ui/qUIWindowMgr.h"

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
    qTRegisterMethod(a_roMetaClass, &qCUIWindow::Sc_SetTextColor, 44144093, "Sc_SetTextColor"_qs, "Red"_qs,
                     "Green"_qs, "Blue"_qs)
        .SetHelp("Set text color"_qs);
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
    SetSize(a_iWidth, a_iHeight, true);
}

void qCUIWindow::Sc_Delete()
{
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->DelayDeleteWindow(*this);
}

void qCUIWindow::Sc_SetTextColor(int a_iRed, int a_iGreen, int a_iBlue)
{
    SetTextColor(qCColor(static_cast<float>(a_iRed) / 255.0f, static_cast<float>(a_iGreen) / 255.0f,
                         static_cast<float>(a_iBlue) / 255.0f, 1.0f));
}
