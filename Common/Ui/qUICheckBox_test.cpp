// The check box's cells of the skin, its three states and its click.
#include "Common/Ui/qUICheckBox.h"

#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
using qSF = qSUiFrame;

// Plays mouse frames on a check box and compares the skin cell it shows, the state it ends in and
// the callbacks it makes. Two blank textures stand for the skin and the renderer's default
// texture, so a test can tell by address which one the box uses. Add builds a box whose two
// callbacks write to m_vCalls, Click plays a press and a release, and the click test compares that
// record in call order.
class qCCheckBoxTest : public qCUiTest
{
public:
    qCCheckBoxTest()
    {
        // The side of 400 is a scale shared with Cell, which multiplies the box's texture
        // coordinates by 400 to get texels back.
        m_oSkinTexture._SetDimensions(qCUInt2(400, 400));
        m_oPlaceholder._SetDimensions(qCUInt2(1, 1));
        m_oMgr.GetSkin()->m_pUiTexture._Set(&m_oSkinTexture);
        m_oRender.m_pDefaultTexture._Set(&m_oPlaceholder);
    }
    ~qCCheckBoxTest() override
    {
        // Both textures are members of this class and die before the inherited manager and
        // renderer, so the pointers to them are taken out first.
        m_oMgr.GetSkin()->m_pUiTexture._Set(nullptr);
        m_oRender.m_pDefaultTexture._Set(nullptr);
    }
    qCUICheckBox* Add(char const* a_szTitle, bool a_bChecked)
    {
        qCUICheckBox* const p = m_pDesktop->AddCheckBox(qCTStr<char>(a_szTitle), a_bChecked);
        p->_SetPosition(qCInt2(20, 20));
        p->m_OnChange = qCTCall1<qCUIEvent&, void>(this, &qCCheckBoxTest::OnChange);
        p->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(this, &qCCheckBoxTest::OnValue);
        m_pDesktop->LayoutChildren(true);
        return p;
    }
    void OnChange(qCUIEvent& a_ro)
    {
        m_vCalls.push_back(qUiFormat("change %d %d", a_ro.m_i2MousePos.m_iX, a_ro.m_i2MousePos.m_iY));
    }
    void OnValue(qCUIValueEvent& a_ro) { m_vCalls.push_back(qUiFormat("value %d", a_ro.m_bValidated)); }
    void Click(qCInt2 const& a_ro)
    {
        // Left button down in one frame and up in the next, at one place, makes a click.
        Run(qSF(0.5f, a_ro, qSF::L));
        Run(qSF(0.1f, a_ro, 0));
    }
    // The box's texture corners in texels.
    std::string Cell(qCUICheckBox const& a_ro) const
    {
        // Corners 0 and 2 are opposite ones, so the four numbers read left, top, right, bottom.
        qCVec2 const& a = a_ro.m_pBox->m_Uvs.m_av[0];
        qCVec2 const& c = a_ro.m_pBox->m_Uvs.m_av[2];
        return qUiFormat("%.0f %.0f %.0f %.0f", a.m_fX * 400.0f, a.m_fY * 400.0f, c.m_fX * 400.0f, c.m_fY * 400.0f);
    }

    qCTexture m_oSkinTexture, m_oPlaceholder;
    std::vector<std::string> m_vCalls;
};
} // namespace

TEST_F(qCCheckBoxTest, ConstructionLaysOutABoxAndALabel)
{
    qCUICheckBox* const p = Add("Shadows", false);
    EXPECT_EQ(5764u, p->GetClassId());
    EXPECT_EQ(&qIUILayouter::HorzMini, p->m_pLayouter);
    EXPECT_EQ(qCUIMargin(0, 0, 0, 0), p->m_InnerMargin);
    EXPECT_FALSE(p->HasFlag(qCUIWindow::c_uFlagReceiveMouse));
    EXPECT_FALSE(p->m_pBox->HasFlag(qCUIWindow::c_uFlagReceiveMouse));
    EXPECT_FALSE(p->m_pLabel->HasFlag(qCUIWindow::c_uFlagReceiveMouse));
    EXPECT_EQ(qCInt2(15, 15), p->m_pBox->GetSize());
    EXPECT_STREQ("Shadows", p->m_pLabel->m_sTitle.m_sz);
    EXPECT_EQ(qEGfxAlign::Center, p->m_pLabel->GetTextVAlign());
    p->SetTextColor(qColors::Red);
    EXPECT_EQ(qColors::Red, p->m_pLabel->m_cTextColor);
    p->SetCheckColor(qColors::Green);
    EXPECT_EQ(qColors::Green, p->m_pBox->m_cTint);
}

TEST_F(qCCheckBoxTest, EachStateShowsItsCell)
{
    qCUICheckBox* const p = Add("a", true);
    EXPECT_EQ(&m_oSkinTexture, p->m_pBox->m_rTexture.Get());
    // Left 25 and top 301 plus the cell size of 25 give right 50 and bottom 326.
    EXPECT_EQ("25 301 50 326", Cell(*p));
    p->SetChecked(false);
    EXPECT_EQ("0 301 25 326", Cell(*p));
    p->SetChecked(qCTriBool::Default);
    EXPECT_EQ(&m_oPlaceholder, p->m_pBox->m_rTexture.Get());
    EXPECT_EQ("0 301 25 326", Cell(*p));                  // the cell is left as it was
}

TEST_F(qCCheckBoxTest, ClicksToggleAndReport)
{
    struct Case
    {
        qCTriBool::EType m_eBefore;
        bool m_bToggles, m_bEnabled;
        qCTriBool::EType m_eAfter;
        char const* m_szCalls;
    };
    // The reported position is relative to the check box: the click at 25 less the box's place at
    // 20 gives 5.
    Case const aCases[] = {
        {qCTriBool::Default, true, true, qCTriBool::True, "change 5 5|value 1|"},
        {qCTriBool::True, true, true, qCTriBool::False, "change 5 5|value 1|"},
        {qCTriBool::False, true, true, qCTriBool::True, "change 5 5|value 1|"},
        {qCTriBool::True, false, true, qCTriBool::True, "change 5 5|value 1|"},   // kept, still reported
        {qCTriBool::False, true, false, qCTriBool::False, ""},                     // disabled: nothing
    };
    for (Case const& c : aCases)
    {
        qCUICheckBox* const p = Add("label", false);
        p->SetChecked(c.m_eBefore);
        p->m_bToggleOnClick = c.m_bToggles;
        p->SetFlag(qCUIWindow::c_uFlagEnabled, c.m_bEnabled);
        // One record serves all cases, so what earlier ones left must go before the click.
        m_vCalls.clear();
        Click(qCInt2(25, 25));                             // over the box
        EXPECT_EQ(c.m_eAfter, p->GetValue().m_eState) << c.m_eBefore << c.m_bToggles << c.m_bEnabled;
        std::string s;
        for (std::string const& r : m_vCalls)
            s += r + "|";
        EXPECT_EQ(c.m_szCalls, s) << c.m_eBefore << c.m_bToggles << c.m_bEnabled;
        // Add puts the next box at the same place, where this one would otherwise still lie.
        p->DestroyAndDelete();
    }
}
