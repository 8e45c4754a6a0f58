// qSDropDownValuesUiHandlerEntry: one value a handler offers a drop-down list,
// as the list copies it into its entries.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qString.h"
#include "Common/Render/qTexture.h"

struct qSDropDownValuesUiHandlerEntry
{
    qCTString<char> m_sLabel;
    qCColor m_cTextColor = qColors::TransparentBlack;      // transparent black: the list's own
    qCTString<char> m_sSecondText;
    qCTResourcePtr<qCTexture> m_pIcon;
    qCColor m_cIconColor = qColors::White;
    unsigned int m_uIndent = 0;
    bool m_bEnabled = true;
};
