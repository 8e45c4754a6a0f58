// Drawing layers: hit only through their visible children, their windows
// drawn at their screen positions in the layer's place only, alpha-0 windows
// skipped, and the links undone whichever side goes first.
#include "Common/Ui/qUIDeferredRenderWindow.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
// Logs which window paints, where the drawer puts it and what clips it.
struct qSPaintLog
{
    qSUiLog* m_pLog;
    void OnPaint(qCUIPaintEvent& a_ro)
    {
        qCUiDrawer const& d = a_ro.m_rDrawer;
        m_pLog->Add(qUiFormat("paint %s at %d %d client %d %d clip %d %d %d %d", a_ro.m_pWindow->m_sIdentifier.m_sz,
                              d.m_i2WindowOrigin.m_iX, d.m_i2WindowOrigin.m_iY, d.m_i2ClientOrigin.m_iX,
                              d.m_i2ClientOrigin.m_iY, d.m_oUiClip.m_i2TopLeft.m_iX, d.m_oUiClip.m_i2TopLeft.m_iY,
                              d.m_oUiClip.m_i2Size.m_iX, d.m_oUiClip.m_i2Size.m_iY));
    }
};

class qCDeferredTest : public qCUiTest
{
public:
    qCDeferredTest() : m_oPaint{&m_oPaintLog} {}

    template <class T = qCUIWindow>
    T* Add(qCUIWindow& a_roParent, char const* a_szName, qCIntRect const& a_roRect)
    {
        T* const p = new T();
        a_roParent.AddChild(*p);
        p->SetIdentifier(qCTString<char>(a_szName));
        p->_SetPosition(a_roRect.m_i2TopLeft);
        p->SetSize(a_roRect.m_i2Size.m_iX, a_roRect.m_i2Size.m_iY, true);
        // A paint handler replaces Draw, where a layer draws its windows.
        if constexpr (!std::is_same_v<T, qCUIDeferredRenderWindow>)
            p->m_OnPaint = qCTCall1<qCUIPaintEvent&>(&m_oPaint, &qSPaintLog::OnPaint);
        return p;
    }

    qSUiLog m_oPaintLog;
    qSPaintLog m_oPaint;
};
} // namespace

TEST_F(qCDeferredTest, OnlyAVisibleChildIsHitAndOnlyInsideTheLayer)
{
    qCUIDeferredRenderWindow* const pLayer = Add<qCUIDeferredRenderWindow>(*m_pDesktop, "layer", {0, 0, 100, 100});
    EXPECT_EQ(pLayer->m_InnerMargin, qCUIMargin());
    Add(*pLayer, "shown", {10, 10, 20, 20});
    Add(*pLayer, "hidden", {50, 50, 20, 20})->HideRightNow();
    Add(*pLayer, "outside", {90, 90, 40, 40});
    struct qSCase
    {
        qCInt2 m_i2Pos;
        bool m_bHit;
    } const aCases[] = {
        {{15, 15}, true},  {{30, 30}, true},   {{10, 10}, false},  // the child's own 0 < x <= w
        {{60, 60}, false}, {{80, 20}, false},  {{0, 0}, false},
        {{100, 100}, true}, {{101, 95}, false},  // the layer's edge bounds its children too
    };
    for (qSCase const& c : aCases)
        EXPECT_EQ(pLayer->HitTest(c.m_i2Pos), c.m_bHit) << c.m_i2Pos.m_iX << " " << c.m_i2Pos.m_iY;
}

TEST_F(qCDeferredTest, ItsWindowsDrawAtTheirScreenPositionsInItsPlaceOnly)
{
    qCUIWindow* const pBefore = Add(*m_pDesktop, "before", {0, 0, 640, 480});
    pBefore->m_InnerMargin.Set(0);
    qCUIWindow* const pPanel = Add(*pBefore, "panel", {200, 100, 200, 200});
    pPanel->m_InnerMargin.Set(5);
    pPanel->SetFlag(qCUIWindow::c_uFlagClip, true);
    qCUIWindow* const pFront = Add(*pPanel, "front", {10, 20, 50, 30});
    Add(*pFront, "front.child", {1, 2, 3, 4});
    qCUIWindow* const pFaded = Add(*pPanel, "faded", {0, 0, 10, 10});
    qCUIWindow* const pSecond = Add(*m_pDesktop, "second", {300, 300, 10, 10});
    qCUIDeferredRenderWindow* const pLayer = Add<qCUIDeferredRenderWindow>(*m_pDesktop, "layer", {0, 0, 640, 480});
    Add(*m_pDesktop, "after", {0, 0, 5, 5});
    pFront->_SetDeferredRenderWindow(pLayer);
    pFaded->_SetDeferredRenderWindow(pLayer);
    pSecond->_SetDeferredRenderWindow(pLayer);
    pFaded->m_fAlpha = 0.0f;
    m_oPaintLog.Add("-- faded at alpha 0");
    Draw();
    pFaded->m_fAlpha = 0.5f;
    m_oPaintLog.Add("-- faded raised");
    Draw();
    // A window moved to no layer draws with its parent again; one destroyed
    // leaves the list; a destroyed layer lets its windows go back.
    pSecond->_SetDeferredRenderWindow(nullptr);
    pFaded->DestroyAndDelete();
    EXPECT_EQ(pLayer->m_vpDeferredWindows.GetLength(), 1u);
    m_oPaintLog.Add("-- second back with its parent, faded gone");
    Draw();
    pLayer->DestroyAndDelete();
    EXPECT_EQ(pFront->m_pDeferredRenderWindow, nullptr);
    m_oPaintLog.Add("-- layer gone");
    Draw();
    ExpectGolden("draw_deferred", m_oPaintLog.Text());
}

TEST_F(qCDeferredTest, ABuiltDescriptionJoinsTheLayerItNames)
{
    qCUIWindow* const pGame = Add(*m_pDesktop, "game", {0, 0, 640, 480});
    qCUIDeferredRenderWindow* const pHud = Add<qCUIDeferredRenderWindow>(*pGame, "hud", {0, 0, 640, 480});
    Add(*m_pDesktop, "plain", {0, 0, 5, 5});
    struct qSCase
    {
        char const* m_szLayer;
        qCUIDeferredRenderWindow* m_pExpected;
    } const aCases[] = {{"hud", pHud}, {"", nullptr}, {"Hud", nullptr}, {"plain", nullptr}, {"game", nullptr}};
    for (qSCase const& c : aCases)
    {
        qC2dElementDesc oDesc;
        oDesc.m_sDeferredRenderWindow = qCTString<char>(c.m_szLayer);
        oDesc.Build(*pGame);   // the parent's desktop is searched, whatever the parent
        EXPECT_EQ(oDesc.m_pWindow->m_pDeferredRenderWindow, c.m_pExpected) << c.m_szLayer;
        oDesc.Destroy(false);
    }
    EXPECT_EQ(pHud->m_vpDeferredWindows.GetLength(), 0u);
}
