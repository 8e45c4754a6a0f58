// qCUIItem: the common part of every entry of a menu, drop-down list or tree
// view. A plain record: owners read and draw it; it draws nothing itself.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qString.h"
#include "Common/Render/qTexture.h"

class qCUIItem
{
public:
    // A non-empty path requests the texture for UI icons; empty clears the icon.
    void SetIcon(qCTStr<char> const& a_rsPath);
    void SetIcon(qCResourceRef const& a_roRef);            // an empty reference clears the icon
    // The text colour to draw with: the owner's while this one is transparent black.
    qCColor const& GetTextColor(qCColor const& a_roOwner) const
    {
        return m_cTextColor == qColors::TransparentBlack ? a_roOwner : m_cTextColor;
    }

    qCColor m_cBackground{1.0f, 1.0f, 1.0f, 0.0f};         // a row fill when its alpha is not 0
    qCColor m_cTextColor = qColors::TransparentBlack;      // transparent black: the owner's
    qCColor m_cIconColor = qColors::White;
    qCTResourcePtr<qCTexture> m_pIcon;
    uint64_t m_uTag = 0;                                   // the owner's value (an index, a key)
    qCTString<char> m_sLabel;
    qCTString<char> m_sSecondText;
    bool m_bGreyed = false;
    bool m_bCategory = false;
};
