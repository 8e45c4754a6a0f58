// The records every notification of the user interface travels in: built on
// the sender's stack, handed by reference to a window's virtual handler and
// its callbacks, read back for the output bytes (handled, veto, stop, accept).
// Also the per-frame mouse-button status, the drag payload and the pressable
// helper that turns mouse traffic into clicks.
#pragma once

#include "Common/Input/qInputKey.h"
#include "Common/Kernel/qString.h"
#include "Common/Containers/qVector.h"
#include "Common/Math/qRect.h"
#include "Common/Reflection/qTypedPtr.h"

class qCUIWindow;
class qCUiDrawer;
class qCTexture;

class qCUISingleMouseBtnStatus
{
public:
    bool m_bDown = false;                    // held this frame
    bool m_bPressed = false;                 // down now, not in the previous frame
    bool m_bReleased = false;                // down in the previous frame, not now
    bool m_bDoubleClick = false;             // left and right only
};

class qCUIMouseBtnStatus
{
public:
    qCUISingleMouseBtnStatus m_Left, m_Right, m_Middle, m_Back, m_Forward;
    int m_iWheel = 0;                        // +1 up (wins when both are down), -1 down
};

class qCUIEventBase
{
public:
    explicit qCUIEventBase(qCUIWindow& a_roWindow) : m_pWindow(&a_roWindow) {}
    qCUIWindow* m_pWindow;
};

class qCUIEvent : public qCUIEventBase
{
public:
    explicit qCUIEvent(qCUIWindow& a_roWindow) : qCUIEventBase(a_roWindow) {}
    qCInt2 CalcMouseScreenPos() const;       // the window's desktop position plus the mouse position

    qCInt2 m_i2MousePos;                     // relative to the window's client origin
    qCUIMouseBtnStatus m_MouseBtnStatus;
    bool m_bFlag = true;
    bool m_bOpen = false;                    // the open/close window's new state
};

class qCUISizeEvent : public qCUIEventBase
{
public:
    qCUISizeEvent(qCUIWindow& a_roWindow, qCIntRect const& a_roRect) : qCUIEventBase(a_roWindow), m_Rect(a_roRect) {}
    qCIntRect m_Rect;
};

class qCUIVisibleEvent : public qCUIEventBase
{
public:
    qCUIVisibleEvent(qCUIWindow& a_roWindow, bool a_bVisible) : qCUIEventBase(a_roWindow), m_bVisible(a_bVisible) {}
    bool m_bVeto = false;                    // a callback cancels the change
    bool m_bVisible;
};

// Items in the list exactly while a drag runs.
class qCUiDragData
{
public:
    void Reset();                            // no items, no picture, no text; mode 2
    bool HasItems() const { return m_vItems.GetLength() != 0; }

    qCTVector<qCTypedPtr, qCBasicAllocator, 0> m_vItems;
    qCTexture const* m_pPicture = nullptr;
    qCTString<char> m_sText;
    qCTString<char> m_sDropText;
    unsigned int m_uMode = 0;
};

class qCUIDragEvent : public qCUIEventBase
{
public:
    qCUIDragEvent(qCUIWindow& a_roWindow, qCInt2 const& a_roPos, qCUiDragData& a_roData, bool a_bBegin, bool a_bDrop)
        : qCUIEventBase(a_roWindow), m_i2Pos(a_roPos), m_rDragData(a_roData), m_bDrop(a_bDrop), m_bBegin(a_bBegin)
    {
    }
    qCInt2 m_i2Pos;
    qCUiDragData& m_rDragData;
    bool m_bAccept = false;
    bool m_bDrop;                            // left released this frame: an accepting handler drops now
    bool m_bBegin;                           // the drag starts here; the handler may fill the data
    qCTString<char> m_sText;                 // becomes the drop text when accepted
};

class qCUIValueEvent : public qCUIEventBase
{
public:
    qCUIValueEvent(qCUIWindow& a_roWindow, bool a_bValidated) : qCUIEventBase(a_roWindow), m_bValidated(a_bValidated) {}
    bool m_bValidated;                       // false while an edit is not validated yet
};

class qCUIFocusEvent : public qCUIEventBase
{
public:
    qCUIFocusEvent(qCUIWindow& a_roWindow, bool a_bGained, qCUIWindow* a_pOther)
        : qCUIEventBase(a_roWindow), m_pOther(a_pOther), m_bGained(a_bGained)
    {
    }
    bool m_bHandled = false;
    qCUIWindow* m_pOther;                    // gain: the window itself; loss: the new focus
    bool m_bGained;
};

class qCUIToolTipEvent : public qCUIEventBase
{
public:
    qCUIToolTipEvent(qCUIWindow& a_roWindow, bool a_bFlag, qCUIWindow* a_pToolTipWnd)
        : qCUIEventBase(a_roWindow), m_bFlag(a_bFlag), m_pToolTipWnd(a_pToolTipWnd)
    {
    }
    bool m_bHandled = false;                 // a show handler keeps the base from showing anything
    bool m_bFlag;
    qCUIWindow* m_pToolTipWnd;               // a show handler's own tooltip window
};

class qCUIKeyEvent : public qCUIEventBase
{
public:
    explicit qCUIKeyEvent(qCUIWindow& a_roWindow) : qCUIEventBase(a_roWindow) {}
    bool m_bHandled = false;                 // skips this window's remaining handlers
    unsigned int m_uCodepoint = 0;
    qSInputKey::EType m_eKey = static_cast<qSInputKey::EType>(0);
    char m_cChar = 0;
    bool m_bKeyUp = false;
    bool m_bStop = false;                    // keeps the event from the parents
};

class qCUIPaintEvent : public qCUIEventBase
{
public:
    qCUIPaintEvent(qCUIWindow& a_roWindow, qCUiDrawer& a_roDrawer) : qCUIEventBase(a_roWindow), m_rDrawer(a_roDrawer) {}
    qCUiDrawer& m_rDrawer;
};

// Turns mouse passes into clicks: a press of a counted button over the owner,
// released over it. Leaving keeps the press armed, so coming back completes it.
class qCUIPressableHelper
{
public:
    virtual ~qCUIPressableHelper() = default;
    virtual bool OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus);  // true once per click
    virtual void OnMouseQuit();

    bool m_bListenLeft = true;
    bool m_bListenRight = true;
    bool m_bArmed = false;
    bool m_bPressed = false;
    bool m_bMouseOver = false;
    qCInt2 m_i2LastMousePos{2147483647, 2147483647};   // the first pass always counts as a move
};
