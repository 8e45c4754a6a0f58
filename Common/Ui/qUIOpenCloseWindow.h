// qCUIOpenCloseWindow: a collapsible section, a header row (state icon, title,
// optional left icon and header icons) above a panel holding the content.
// A header click toggles it, a middle click toggles every nested section too;
// the open state can be remembered per identifier until the program ends.
#pragma once

#include "Common/Render/qTexture.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUIWindow.h"

class qCUIOpenCloseWindow;

class qCUIOpenCloseWindowPanel : public qCUILayoutWindow
{
    qDECLARE_CLASS(qCUIOpenCloseWindowPanel, qCUILayoutWindow, 6042)

public:
    // Built only by its section: the meta-class cannot create one.
    explicit qCUIOpenCloseWindowPanel(qCUIOpenCloseWindow& a_roOwner) : m_pOwner(&a_roOwner) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnChildAdded(qCUIWindow& a_roChild) override;     // then the owner lays out again

    qCUIOpenCloseWindow* m_pOwner;
};

class qCUIOpenCloseWindow : public qCUIWindow
{
    qDECLARE_CLASS(qCUIOpenCloseWindow, qCUIWindow, 5768)

public:
    static constexpr qCColor c_cOpenCloseBarOpen{0.6f, 0.6f, 0.6f, 1.0f};
    static constexpr qCColor c_cOpenCloseBarClosed{0.7f, 0.7f, 0.7f, 1.0f};
    static constexpr qCColor c_cOpenCloseBarFront{0.8f, 0.8f, 0.8f, 1.0f};
    static constexpr int c_iAutoHideMinHeight = 5;         // content taller than this shows the header

    qCUIOpenCloseWindow() : qCUIOpenCloseWindow(nullptr) {}
    explicit qCUIOpenCloseWindow(qIMetaClass const* a_pLabelClass);   // null: a plain label
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnMouseEvent(qCUIEvent& a_roEvent) override;
    void RecalcMinClientSize() override;
    void SetTitle(qCTStr<char> const& a_rsTitle) override;
    void OnLayouChildren() override;
    void Draw(qCUiDrawer& a_roDrawer) override;

    void SetOpen(bool a_bOpen);                            // nothing when title-only
    void SetOpenRec(bool a_bOpen);                         // and every section below, depth first
    bool IsOpen() const { return m_bOpen; }
    void SetOpenCloseMemoId(qCTStr<char> const& a_rsId, bool a_bDefault);
    void SetTitleOnly(bool a_b);
    void SetTitleTextZoom(float a_fZoom);
    void SetLeftIcon(qCTResourcePtr<qCTexture> const& a_roIcon);
    void SetLeftIcon(qCResourceRef const& a_roRef);
    void SetMarginBarSize(unsigned int a_uSize);
    qCUILayoutWindow* GetHeaderIconWnd();

    static qCResourceRef const& GetOpenResourceRef();
    static qCResourceRef const& GetCloseResourceRef();
    static void _ClearOpenStatusMap();
    static bool _FindOpenStatus(qCTStr<char> const& a_rsId, bool& a_rbOpen);

    qCTCall1<qCUIEvent&> m_OnOpenChanged;
    qCUILayoutWindow* m_pHeaderWnd = nullptr;
    qCUILayoutWindow* m_pHeaderIconWnd = nullptr;
    qCUIWindow* m_pTitleLabel = nullptr;
    qCUIOpenCloseWindowPanel* m_pPanel = nullptr;
    unsigned int m_uMarginBarSize = 8;
    qCTResourcePtr<qCTexture> m_rLeftIcon;
    bool m_bOpen = true;
    bool m_bAutoHideHeader = false;
    bool m_bTitleOnly = false;
    qCTString<char> m_sOpenCloseMemoId;
    qCTResourcePtr<qCTexture> m_rOpenIcon, m_rCloseIcon;   // shown closed, shown open
    qCColor m_cBarOpen = c_cOpenCloseBarOpen;
    qCColor m_cBarClosed = c_cOpenCloseBarClosed;
    qCColor m_cBarFront = c_cOpenCloseBarFront;

    static qCUILayouterHorzMini const c_oOpenCloseHeaderLayouter;
};
