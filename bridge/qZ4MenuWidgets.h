#pragma once
// The few window lookups every front-end menu of the game does: a widget
// found by identifier (null when the screen lacks it), a numbered
// identifier, and showing or hiding a widget that may be missing.
#include "Common/Kernel/qStringFormat.h"
#include "Common/Ui/qUIWindow.h"

template <class T>
T* qZ4MenuFind(qCUIWindow const* a_pWindow, char const* a_szId)
{
    return a_pWindow ? a_pWindow->FindChildByIdentifierRecT<T>(qCTStr<char>(a_szId)) : nullptr;
}

inline qCTString<char> qZ4MenuNumbered(char const* a_szPattern, unsigned int a_u)
{
    qCTString<char> s;
    qStringBlindFormat(s, a_szPattern, a_u);
    return s;
}

inline void qZ4MenuShow(qCUIWindow* a_pWindow, bool a_bVisible)
{
    if (a_pWindow)
        a_pWindow->_SetVisible(a_bVisible, true);
}
