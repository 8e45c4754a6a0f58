// Scrolling lists in 2D layouts: qCUISplitScrollBarStyle, the registered or
// carried look of a scroll panel (direction, bar size, cursor settings, the
// three bar pictures, split or stretched), and qCUIScrollPanelDesc, the
// "Scroll Panel" element that builds a qCUIScrollPanel from it.
#pragma once

#include "Common/Render/qTexture.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/q2dElementStyle.h"
#include "Common/Ui/qUIScrollBar.h"

class qCUIScrollPanel;

class qCUISplitScrollBarStyle : public qI2dElementStyle
{
    qDECLARE_CLASS(qCUISplitScrollBarStyle, qI2dElementStyle, 262099201)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int N = qSScrollBarTexture::Count;

    qCUISplitScrollBarStyle();
    unsigned int GetClassId() const override { return c_uClassId; }
    // Values by position, guarded by the minor; minor 0 is read and dropped.
    // The pictures of a loaded style are asked for at once.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;                        // pictures that are set and stay in the tree
    void OnGameUnregister() override;

    uint32_t m_uDirection = qSScrollDir::Vertical;
    qC2dElemCoord m_oBarSize;                              // X thickness, Y scroll step, of a reference length
    bool m_bFixedCursorSize = false;
    bool m_bCursorSizeFlag = false;
    float m_fCursorSize = 1.0f;
    float m_fScrollFactor = 0.0f;                          // the panel's scroll speed
    bool m_bSplit = false;
    qCResourceRef m_arrTextures[N];
    qCTResourcePtr<qCTexture> m_apTextures[N];             // run time
    qCColor m_acColors[N];
    qCInt2 m_ai2Corner[N] = {qCInt2(1, 1), qCInt2(1, 1), qCInt2(1, 1)};
    qC2dElemCoord m_aoCornerSize[N];
    qC2dElemCoord m_aoCoord2[N];                           // stored only
    float m_afValue[N] = {0.0f, 0.0f, 0.0f};               // stored only
    qCUInt2 m_au2Repeat[N] = {qCUInt2(1, 1), qCUInt2(1, 1), qCUInt2(1, 1)};
    bool m_abFlag[N] = {false, false, false};              // stored only
    bool m_bScrollAtEnd = false;
    bool m_bHideBar = false;

private:
    void _LoadTextures();
};

class qCUIScrollPanelDesc : public qC2dElementDesc
{
    qDECLARE_CLASS(qCUIScrollPanelDesc, qC2dElementDesc, 12617668)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCImRenderer const& a_roRenderer,
                       qCDebugDrawInfo const& a_roInfo) const override;   // where the bar will be
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;
    void UpdateWindowsRect(qCIntRect const& a_roRoot) override;

    // The registered style of that name, else the description's own.
    qCUISplitScrollBarStyle const& GetCurrentSplitScrollBarStyle() const;
    // r(X · L) and r(Y · L): L the root height for an absolute size, else the
    // panel's length across its direction; never negative.
    static void ComputeBarSizes(qCUISplitScrollBarStyle const& a_roStyle, qCIntRect const& a_roRoot,
                                qCInt2 const& a_roPanelSize, unsigned int& a_ruThickness, unsigned int& a_ruStep);

    qCUISplitScrollBarStyle m_oStyle;
    qCTString<char> m_sStyleName;
};
