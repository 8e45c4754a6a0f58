// Layouters: stateless strategies a window points to, answering how much
// client room its visible children need and where each one goes. One shared
// static instance per kind; windows never own or delete them.
#pragma once

#include "Common/Math/qInt2.h"

class qCUIWindow;

class qIUILayouter
{
public:
    virtual ~qIUILayouter() = default;
    virtual qCInt2 CalcChildrenSize(qCUIWindow& a_roWindow) const = 0;
    virtual void LayoutChildren(qCUIWindow& a_roWindow) const = 0;

    // Writes the size straight into the rectangle, without any notification.
    void ModifyWindowSizeNoNotify(qCUIWindow& a_roWindow, qCInt2 const& a_roSize) const;
    // Children attached to the right or bottom follow the window's moved edges.
    void HandleAttach(qCUIWindow& a_roWindow) const;

    static qIUILayouter const& Null;
    static qIUILayouter const& BoundChildren;
    static qIUILayouter const& VertMini;
    static qIUILayouter const& HorzMini;
    static qIUILayouter const& HorzMiniExpandLast;
    static qIUILayouter const& HorzMiniExpandPreLast;
    static qIUILayouter const& HorzMiniExpandFirst;
    static qIUILayouter const& HorzMiniExpandSecond;
    static qIUILayouter const& HorzMiniExpandThird;
    static qIUILayouter const& HorzEqual;
    static qIUILayouter const& HorzFlow;
    static qIUILayouter const& VertFlow;
};

class qCUILayouterNull : public qIUILayouter
{
public:
    qCInt2 CalcChildrenSize(qCUIWindow& a_roWindow) const override;    // the current client size
    void LayoutChildren(qCUIWindow& a_roWindow) const override;        // the attach rule only
};

class qCUILayouterBoundChildren : public qCUILayouterNull
{
public:
    qCInt2 CalcChildrenSize(qCUIWindow& a_roWindow) const override;
};

class qCUILayouterVertMini : public qIUILayouter
{
public:
    qCInt2 CalcChildrenSize(qCUIWindow& a_roWindow) const override;
    void LayoutChildren(qCUIWindow& a_roWindow) const override;
};

// Children left to right; from the right-aligned start index on they are packed
// against the right edge; the child at the expand index (negative: from the
// end) takes the spare width.
class qCUILayouterHorzMini : public qIUILayouter
{
public:
    static constexpr unsigned int c_uNoRightAlign = 4294967295u;
    static constexpr int c_iNoExpand = 2147483647;

    qCUILayouterHorzMini() = default;
    qCUILayouterHorzMini(unsigned int a_uRightAlignStart, int a_iExpand)
        : m_uRightAlignStart(a_uRightAlignStart), m_iExpand(a_iExpand)
    {
    }
    qCInt2 CalcChildrenSize(qCUIWindow& a_roWindow) const override;
    void LayoutChildren(qCUIWindow& a_roWindow) const override;

    unsigned int m_uRightAlignStart = c_uNoRightAlign;
    int m_iExpand = c_iNoExpand;
};

class qCUILayouterHorzEqual : public qIUILayouter
{
public:
    qCInt2 CalcChildrenSize(qCUIWindow& a_roWindow) const override;
    void LayoutChildren(qCUIWindow& a_roWindow) const override;
};

class qCUILayouterHorzFlow : public qIUILayouter
{
public:
    qCInt2 CalcChildrenSize(qCUIWindow& a_roWindow) const override;
    void LayoutChildren(qCUIWindow& a_roWindow) const override;
};

class qCUILayouterVertFlow : public qIUILayouter
{
public:
    qCInt2 CalcChildrenSize(qCUIWindow& a_roWindow) const override;
    void LayoutChildren(qCUIWindow& a_roWindow) const override;
};
