// Scrolling: qCUIScrollBar, a skinned bar reporting a position between 0 and
// 1 as its thumb is dragged; qCUiScrollHelper and qCUiScrollProxy, the thin
// built-in bar and the mouse handling of a window that scrolls its own
// children; qCUIScrollWindow, such a window. None of them owns content.
#pragma once

#include "Common/Render/qTexture.h"
#include "Common/Ui/qUIWindow.h"

class qC2dDrawer;

struct qSScrollDir
{
    enum Type : uint32_t { Horizontal = 0, Vertical = 1, Count = 2 };
    static char const* GetLabel(unsigned int a_uIndex);    // null past the end
};

struct qSScrollBarTexture
{
    enum Type : uint32_t { ScrollBkg = 0, ScrollCursor = 1, ScrollCursorOver = 2, Count = 3 };
    static char const* GetLabel(unsigned int a_uIndex);    // null past the end
};

class qCUIScrollBar : public qCUIWindow
{
    qDECLARE_CLASS(qCUIScrollBar, qCUIWindow, 10556647)

public:
    qCUIScrollBar();                                       // inner margins 0
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus) override;
    void OnMouseQuit() override;                           // a drag goes on through the capture
    void Draw(qCUiDrawer& a_roDrawer) override;

    void InitScrollBar(uint32_t a_uDirection, float a_fThumbRatio, float a_fPos);   // no event
    void SetScrollPos(float a_fPos) { m_fScrollPos = a_fPos; }                         // unclamped, no event
    float GetScrollPos() const { return m_fScrollPos; }
    void ManualScroll(float a_fDelta);                     // clamped to 0..1, then a validated value event
    void SetScrollCursorFixSizeRatio(float a_fRatio);
    // One picture with its split values; the split flag is the whole bar's.
    void SetScrollTexture(unsigned int a_uIndex, qCTResourcePtr<qCTexture> const& a_roTexture, qCInt2 const& a_roSplit1,
                          qCInt2 const& a_roSplit2, qCInt2 const& a_roCorner, qCUInt2 const& a_roRepeat,
                          qCColor const& a_roColor);
    // The thumb in client coordinates (position, size).
    qCIntRect ComputeThumbRect() const;

    float m_fScrollPos = 0.0f;
    bool m_bFixedSize = false;
    float m_fThumbRatio = 0.0f;
    float m_fFixedThumbRatio = 0.0f;
    float m_fEffectiveRatio = 0.0f;
    bool m_bMouseOverThumb = false;
    bool m_bDragging = false;
    qCInt2 m_i2DragStartMouse;
    float m_fDragStartPos = 0.0f;
    uint32_t m_uDirection = qSScrollDir::Vertical;
    qCTResourcePtr<qCTexture> m_apTextures[qSScrollBarTexture::Count];
    qCColor m_acColors[qSScrollBarTexture::Count];
    bool m_bSplit = false;
    qCInt2 m_ai2Split1[qSScrollBarTexture::Count];
    qCInt2 m_ai2Split2[qSScrollBarTexture::Count];
    qCInt2 m_ai2Corner[qSScrollBarTexture::Count];
    qCUInt2 m_au2Repeat[qSScrollBarTexture::Count];

private:
    void _DrawSplit(qCUiDrawer& a_roDrawer, unsigned int a_uIndex, qCInt2 const& a_roTopLeft, qCInt2 const& a_roSize,
                    float a_fAlpha);
};

class qCUiScrollHelper
{
public:
    struct qCUiScrollInfo
    {
        float m_fThumbPos = 0.0f;                          // fractions of the visible length
        float m_fThumbSize = 0.0f;
    };

    // False when no bar is needed (everything visible, or nothing visible).
    static bool ComputeScrollInfo(int a_iContent, int a_iVisible, int a_iOffset, qCUiScrollInfo& a_roInfo);
    static void DrawVerticalScroll(qC2dDrawer& a_roDrawer, qCUiScrollInfo const& a_roInfo, qCInt2 const& a_roOrigin,
                                   qCInt2 const& a_roSize);
    static void DrawHorizontalScroll(qC2dDrawer& a_roDrawer, qCUiScrollInfo const& a_roInfo, qCInt2 const& a_roOrigin,
                                     qCInt2 const& a_roSize);
    static int GetScrollThickness() { return 10; }
};

// The mouse side of a window scrolling its own children: its client offset is
// the scroll offset, the owner keeps the content size up to date.
class qCUiScrollProxy
{
public:
    // True while a bar drag owns the mouse: the owner then skips its own handling.
    bool HandleMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus);
    void ClampScroll();

    bool m_bVerticalDrag = false;
    bool m_bHorizontalDrag = false;                        // nothing sets it
    qCUIWindow* m_pWindow = nullptr;
    qCInt2 m_i2ContentSize;
};

class qCUIScrollWindow : public qCUIWindow
{
    qDECLARE_CLASS(qCUIScrollWindow, qCUIWindow, 21389248)

public:
    qCUIScrollWindow();                                    // room for the bar, children kept where they are
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus) override;
    void DrawWithChildren(qCUiDrawer& a_roDrawer) override;

    void ScrollToTop() { m_i2ClientOffset.m_iY = 0; }
    void ScrollToBottom();
    qCInt2 ComputeChildrenSize() const;                    // bottom-right of all children, shown or not

    qCUiScrollProxy m_oProxy;
};
