// qCUISplitterWindow and qCUISizeableWindow: the two containers tools lay
// their panels out with. A splitter holds two panes with an 8-pixel bar
// between them; a sizeable window is one panel docked along a border of its
// parent with an 8-pixel band on its inner side. Both resize by dragging the
// bar or band, collapse on a double click and re-open while a drag passes.
// They keep nothing in files.
#pragma once

#include "Common/Render/qTexture.h"
#include "Common/Ui/qUIWindow.h"

class qCUISplitterWindow : public qCUILayoutWindow
{
    qDECLARE_CLASS(qCUISplitterWindow, qCUILayoutWindow, 116266786)

public:
    struct ESplitterMode
    {
        // Which pane keeps its size: 0 left, 1 right (side by side), 2 bottom, 3 top (stacked).
        enum Type : int { LeftFixed = 0, RightFixed = 1, BottomFixed = 2, TopFixed = 3 };
    };
    static constexpr int c_iBarSize = 8;

    qCUISplitterWindow();                                  // two null-layout panes 200 wide, no margins
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnDragEvent(qCUIDragEvent& a_roEvent) override;
    void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus) override;
    void OnSizeChanged(qCIntRect const& a_roPrevious) override;
    void DrawWithChildren(qCUiDrawer& a_roDrawer) override;

    // Any mode other than 1, 2 and 3 is taken as 0; the size acts as a minimum.
    void SetSplitterMode(ESplitterMode::Type a_eMode, int a_iSize);
    void UpdatePanesSize();
    void ForceUpdatePanesSize() { UpdatePanesSize(); }
    qCUIWindow* GetKeptPane() const;
    bool IsCollapsed() const { return _GetKeptSize() < 9; }
    void ToggleCollapse();
    bool IsMouseOverSizer(qCInt2 const& a_roPos) const;    // strictly inside the bar

    bool IsVertical() const { return m_eSplitterMode == ESplitterMode::LeftFixed || m_eSplitterMode == ESplitterMode::RightFixed; }

    ESplitterMode::Type m_eSplitterMode = ESplitterMode::LeftFixed;
    qCUIWindow* m_pFirstPane = nullptr;
    qCUIWindow* m_pSecondPane = nullptr;
    qCTResourcePtr<qCTexture> m_oSizerPicture;
    qCInt2 m_oLastMousePos;
    int m_iExpandedSize = 200;
    bool m_bDragging = false;

private:
    int _GetKeptSize() const;
    void _SetKeptSize(int a_iSize);
    int _Along(qCInt2 const& a_ro) const { return IsVertical() ? a_ro.m_iX : a_ro.m_iY; }
    int _FirstSize() const { return _Along(m_pFirstPane->GetSize()); }
};

class qCUISizeableWindow : public qCUILayoutWindow
{
    qDECLARE_CLASS(qCUISizeableWindow, qCUILayoutWindow, 95261785)

public:
    enum EBorder : int { Left = 0, Right = 1, Top = 2, Bottom = 3 };
    static constexpr int c_iBandSize = 8;

    qCUISizeableWindow();                                  // band on the right, null layouter
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnDragEvent(qCUIDragEvent& a_roEvent) override;
    void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus) override;
    void DrawWithChildren(qCUiDrawer& a_roDrawer) override;

    void SetDraggableSizerSide(EBorder a_eSide);           // 8 on that side, 0 elsewhere
    void Dock(EBorder a_eBorder, int a_iSize, int a_iOffset);   // needs a parent
    bool IsCollapsed() const { return _GetSize() < 9; }
    void ToggleCollapse();
    void Collapse()
    {
        if (!IsCollapsed())
            ToggleCollapse();
    }
    void UnCollapse()
    {
        if (IsCollapsed())
            ToggleCollapse();
    }
    bool IsMouseOverSizer(qCInt2 const& a_roPos) const;   // client-relative

    int m_iExpandedSize = 0;
    qCTResourcePtr<qCTexture> m_oSizerPictureX;
    qCTResourcePtr<qCTexture> m_oSizerPictureY;
    qCInt2 m_oLastMousePos;
    bool m_bDragging = false;
    EBorder m_eSizerSide = Right;

private:
    bool _IsHorizontalAxis() const { return m_eSizerSide == Left || m_eSizerSide == Right; }
    int _GetSize() const { return _IsHorizontalAxis() ? GetWidth() : GetHeight(); }
};

// The bar's mouse handling both windows share: a double click on the bar
// toggles the collapse and ends a drag, a press on it starts one, and away
// from a drag the layout window's handling runs. Answers true while a drag
// goes on with the left button down: the caller then moves by the travel
// since m_oLastMousePos and stores the new place.
template <class tBarWindow>
bool qUIBarMouseOver(tBarWindow& a_roWindow, qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus,
                     bool a_bResizeX);

// The two bar pictures of the archive "Editor", shared by both windows.
qCTResourcePtr<qCTexture> qRequestSizerPictureX();
qCTResourcePtr<qCTexture> qRequestSizerPictureY();
// Draws a bar picture over the rectangle: vertical bars stretch rows 20..31
// of the 8 x 32 picture, horizontal bars columns 20..31 of the 32 x 8 one.
void qDrawSizerBar(qCUiDrawer& a_roDrawer, qCTexture const* a_pTexture, bool a_bVertical, qCInt2 const& a_roFrom,
                   qCInt2 const& a_roTo);
