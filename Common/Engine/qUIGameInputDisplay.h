// The key pictures of an input definition: a window that draws the current
// controller's pictures of a definition's keys (or a key's short label on a
// blank key), and the 2D element description that places one in a screen.
#pragma once

#include "Common/Kernel/qString.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qGfxAlign.h"
#include "Common/Math/qInt2.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUIWindow.h"

class qCUiDrawer;

class qCUIGameInputDisplay : public qCUIWindow
{
    qDECLARE_CLASS(qCUIGameInputDisplay, qCUIWindow, 246714180)

public:
    qCUIGameInputDisplay() = default;
    unsigned int GetClassId() const override { return c_uClassId; }

    void SetInputId(qCTStr<char> const& a_rsId) { m_sInputId = a_rsId; }
    void SetTextColor(qCColor const& a_roColor) override;   // the label colour and the picture colour
    void Draw(qCUiDrawer& a_roDrawer) override;             // nothing without an input id
    // The definition's keys laid out in the rectangle with a_roSettings' scales,
    // colours, alignments and font; nothing for an id not in the list.
    static void StaticDraw(qCUiDrawer& a_roDrawer, qCInt2 const& a_roTopLeft, qCInt2 const& a_roBottomRight,
                           qCTStr<char> const& a_rsInputId, float a_fAlpha, qCUIGameInputDisplay const& a_roSettings);

    qCTString<char> m_sInputId;
    float m_fTextScale = 0.0f;                              // 0: fitted to each key
    qEGfxAlign::Type m_eTextVAlign = qEGfxAlign::Center;
    qEGfxAlign::Type m_eTextHAlign = qEGfxAlign::Center;
    qCColor m_cPictureColor = qColors::White;
    float m_fOneKeyScale = 1.0f;
    float m_fThreeKeysScale = 0.4f;
    float m_fTwoKeysScale = 0.5f;
    float m_fFourKeysScale = 0.33f;
    bool m_bForceKeyboard = false;                          // the keyboard atlas and combo always
};

class qCUIGameInputDisplayDesc : public qC2dElementDesc
{
    qDECLARE_CLASS(qCUIGameInputDisplayDesc, qC2dElementDesc, 208256771)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCUIGameInputDisplayDesc() = default;
    unsigned int GetClassId() const override { return c_uClassId; }

    // After the base: input id, one-key scale (>= 2), two-keys scale (>= 4),
    // force-keyboard (>= 5), picture colour (>= 3), text style name (>= 1).
    // A scale that is not finite keeps its default.
    bool Serialize(qISerializer& a_roSerializer) override;
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    // The element's outline and its input id centred in it, in cyan.
    void DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCImRenderer const& a_roRenderer,
                       qCDebugDrawInfo const& a_roInfo) const override;

    qCTString<char> m_sInputId;
    float m_fOneKeyScale = 1.0f;
    float m_fTwoKeysScale = 0.5f;
    bool m_bForceKeyboard = false;
    qCColor m_cPictureColor = qColors::White;
    qCTString<char> m_sTextStyleName;
};
