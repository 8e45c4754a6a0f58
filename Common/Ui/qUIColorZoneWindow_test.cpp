// The colour swatch drawn into the recording 2D module.
#include "Common/Ui/qUIColorZoneWindow.h"

#include "Common/Ui/qUi_testutil.h"

namespace
{
class qCColorZoneTest : public qCUiTest
{
public:
    // The rectangles and outline sides of one swatch at (10, 20), 40 x 20.
    std::string DrawSwatch(qCColor const& a_roColor, bool a_bEnabled)
    {
        qCUIColorZoneWindow* const p = new qCUIColorZoneWindow();
        m_pDesktop->AddChild(*p);
        p->_SetPosition(qCInt2(10, 20));
        p->SetSize(40, 20, true);
        p->m_cColor = a_roColor;
        p->SetFlag(qCUIWindow::c_uFlagEnabled, a_bEnabled);
        m_oLog.m_vLines.clear();
        Draw();
        p->DestroyAndDelete();
        std::string s;
        for (std::string const& r : m_oLog.m_vLines)
            if (r.rfind("rect", 0) == 0 || r.rfind("line", 0) == 0)
                s += r + "\n";
        return s;
    }
};
} // namespace

TEST_F(qCColorZoneTest, ConstructionDropsMarginsAndClipping)
{
    qCUIColorZoneWindow o;
    EXPECT_EQ(5467u, o.GetClassId());
    EXPECT_EQ(qCUIMargin(0, 0, 0, 0), o.m_InnerMargin);
    EXPECT_FALSE(o.HasFlag(qCUIWindow::c_uFlagClip));
    EXPECT_EQ(qColors::White, o.m_cColor);
}

// High range, translucent, disabled high range: one golden for the three.
TEST_F(qCColorZoneTest, SwatchesShowRangeTranslucencyAndState)
{
    std::string s = "-- high range\n" + DrawSwatch(qCColor(2.0f, 1.0f, 0.5f, 1.0f), true);
    s += "-- translucent red\n" + DrawSwatch(qCColor(1.0f, 0.0f, 0.0f, 0.5f), true);
    s += "-- disabled high range\n" + DrawSwatch(qCColor(2.0f, 1.0f, 0.5f, 1.0f), false);
    ExpectGolden("color_zone_draw", s);
}
