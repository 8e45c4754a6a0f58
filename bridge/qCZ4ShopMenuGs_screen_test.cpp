// The shop menu on its screens: which rows and tabs the offer gives, the
// rows' looks, what a purchase refreshes, plays and opens next, and screens
// that each lack one identifier.
#include "bridge/qCZ4ShopMenuGs.h"

#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUIScrollPanel.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ProgressionMenuGs.h"
#include "bridge/qCZ4ShopMenus_testutil.h"

#include <functional>
#include <memory>
#include <string>

namespace
{
// Fixture whose buy animation stays registered for the whole test, so a shop opened in it can find
// and play that animation.
class Z4ShopMenu : public qZ4ShopMenusTest::qCKit
{
public:
    Z4ShopMenu()
    {
        // Registered under the JustBoughtItem name but kept as the fixture's own object, so a test
        // can compare the playing animation with its address.
        m_oAnim.m_sName = qZ4dAnims::JustBoughtItem;
        m_oAnim.m_fDuration = 1.0f;
        qC2dElementAnimMgr::GrabAnimManager().Register2dElemAnim(m_oAnim);
    }
    ~Z4ShopMenu() override
    {
        // The menus go before the animation does, so no shop frame is left playing an animation
        // that has been unregistered.
        m_oGame.GrabStack().PopAll();
        qC2dElementAnimMgr::GrabAnimManager().Unregister2dElemAnim(m_oAnim);
    }
    qCZ4ShopMenuGs& Open(std::function<void(qCZ4ShopMenuGs&)> const& a_fnSetup = nullptr)
    {
        qCZ4ShopMenuGs* const p = qCTRegisterClass<qCZ4ShopMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4ShopMenuGs>();
        // The setup runs before the push, so whatever it sets on the menu, such as the technique
        // offer, is in place when the menu builds its rows.
        if (a_fnSetup)
            a_fnSetup(*p);
        m_oGame.GrabStack().Push(*p);
        Frame();
        return *p;
    }
    // From a fresh shop: the next-tab key a_uTabs times, then down a_uRows times.
    void Go(unsigned int a_uTabs, unsigned int a_uRows)
    {
        // Counts key strokes, not categories: a disabled tab is skipped, so with tab 1 empty a
        // single stroke already lands on category 2.
        for (unsigned int u = 0; u < a_uTabs; ++u)
            Strike(qSInputKey::KEY_PageDown);
        for (unsigned int u = 0; u < a_uRows; ++u)
            Strike(qSInputKey::KEY_Down);
    }
    // Gives "category:item", for example "3:2", or "none" when the menu reports no selection.
    static std::string Selection(qCZ4ShopMenuGs const& a_ro)
    {
        unsigned int c = 0, i = 0;
        return a_ro.GetCurrentSelection(c, i) ? std::to_string(c) + ":" + std::to_string(i) : std::string("none");
    }
    // Searches by category and item index instead of position, because an item that is not offered
    // has no row and shifts those after it. Returns null when the item has no row.
    static qCZ4ShopMenuElementGameUi const* Row(qCZ4ShopMenuGs const& a_ro, unsigned int a_uCategory, unsigned int a_uItem)
    {
        for (qCZ4ShopMenuElementGameUi const* p : a_ro.m_vpRows)
            if (p->m_uCategory == a_uCategory && p->m_uItemIndex == a_uItem)
                return p;
        return nullptr;
    }
    // "locked" / "owned" / "unaffordable" / "plain" from the row's colours and frames, "?" for any other mix.
    static std::string Look(qCZ4ShopMenuElementGameUi const& a_ro)
    {
        qCColor const oTitle = a_ro.m_pTitleLabel->m_cTextColor, oPicture = a_ro.m_pSmallPicture->m_cTint,
                      oPrice = a_ro.m_pPriceLabel->m_cTextColor;
        // The main button's locked flag is set on owned and unaffordable rows, but not on one that
        // waits for a dependence; that one is told apart by its greyed price.
        bool const bPrice = Shown(a_ro.m_pPriceFrame), bOwned = Shown(a_ro.m_pOwnedFrame), bRefused = a_ro.m_pMainButton->m_bLocked;
        qCColor const W = qColors::White, D = c_cZ4Menu_Disabled, U = c_cZ4Menu_Unafordable;
        if (oTitle == D && oPicture == D && oPrice == D && bPrice && !bOwned && !bRefused)
            return "locked";
        // An owned row hides its price frame, and the price label keeps plain white even if the
        // item would be too dear.
        if (oTitle == D && oPicture == D && oPrice == W && !bPrice && bOwned && bRefused)
            return "owned";
        // Title and price change here while the picture stays white; that separates this look from
        // the locked one.
        if (oTitle == D && oPicture == W && oPrice == U && bPrice && !bOwned && bRefused)
            return "unaffordable";
        if (oTitle == W && oPicture == W && oPrice == W && bPrice && !bOwned && !bRefused)
            return "plain";
        // Each look above tests all six properties, so a row that was only partly refreshed ends
        // here and fails the comparison.
        return "?";
    }
    // A missing row reads "no row", so a test reports it as a failed comparison instead of
    // dereferencing null.
    static std::string Look(qCZ4ShopMenuGs const& a_ro, unsigned int a_uCategory, unsigned int a_uItem)
    {
        qCZ4ShopMenuElementGameUi const* const p = Row(a_ro, a_uCategory, a_uItem);
        return p ? Look(*p) : std::string("no row");
    }
    // Writes each tab as its row count, "d" if disabled, "x" if the tab zone does not hold it,
    // then its left and right neighbours. An empty tab reads "0dx[,] ", trailing space included.
    // The tab zone and the tab buttons must exist.
    static std::string Tabs(qCZ4ShopMenuGs const& a_ro)
    {
        std::string s;
        for (unsigned int c = 0; c < qCZ4ShopMenuGs::c_uListCount; ++c)
        {
            qCUIGameButton const* const p = a_ro.m_apTabButtons[c];
            s += std::to_string(a_ro.m_auItemCounts[c]);
            s += p->GetState() == qSUIGameButtonState::Disabled ? "d" : "";
            s += a_ro.m_pTabZone->HasRegisterNavigable(*p) ? "" : "x";
            s += "[" + std::string(p->m_sLeftNeighbourName.m_sz) + "," + std::string(p->m_sRightNeighbourName.m_sz) + "] ";
        }
        return s;
    }

    // Must outlive its registration: the destructor body unregisters it before the members are
    // destroyed.
    qC2dElementAnim m_oAnim;
};

// The size is deduced from the argument, so the helper fits a flag array of any length.
template <unsigned int t_uCount>
void Z4ShopFlags(qCTArrayBase<bool, t_uCount>& a_rab, bool a_b)
{
    for (bool& rb : a_rab.m_at)
        rb = a_b;
}
} // namespace

TEST_F(Z4ShopMenu, TheOfferGivesTheRowsAndATabWithoutRowsIsDisabledAndSkipped)
{
    struct Case
    {
        char const* m_szName;
        // When true, the menu is handed an all-false technique offer before it opens; the
        // catalogue keeps its techniques buyable.
        bool m_bArrays;                     // techniques and objects off as the name says
        bool m_bNoTechniqueCanBeBought;
        // The expected Tabs() text. When tab 2 is empty, its neighbours link to each other:
        // CATEG_1_BUTTON points right to CATEG_3_BUTTON, which points back left.
        char const* m_szTabs;
        char const* m_szAfterNextTab;       // the selection after one next-tab stroke
    } const aCases[] = {
        {"pause", false, false, "6[,CATEG_2_BUTTON] 12[CATEG_1_BUTTON,CATEG_3_BUTTON] 8[CATEG_2_BUTTON,CATEG_4_BUTTON] 23[CATEG_3_BUTTON,] ",
         "1:0"},
        {"no technique offered", true, false, "6[,CATEG_3_BUTTON] 0dx[,] 8[CATEG_1_BUTTON,CATEG_4_BUTTON] 23[CATEG_3_BUTTON,] ", "2:0"},
        {"pause, none can be bought", false, true, "6[,CATEG_3_BUTTON] 0dx[,] 8[CATEG_1_BUTTON,CATEG_4_BUTTON] 23[CATEG_3_BUTTON,] ",
         "2:0"},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // Each technique is rewritten in each case because the catalogue carries over between
        // cases. Technique 4 is never buyable, which leaves 12 rows in the first case.
        for (unsigned int u = 0; u < qSZ4TechniqueItems::Count; ++u)
            m_oCatalogue.m_oTechnics.GrabItemDesc(u).m_bCanBeBought = !c.m_bNoTechniqueCanBeBought && u != 4;
        qCZ4ShopMenuGs& ro = Open([&](qCZ4ShopMenuGs& a_ro) {
            if (!c.m_bArrays)
                return;
            qCTArrayBase<bool, qSZ4TechniqueItems::Count> abNone;
            Z4ShopFlags(abNone, false);
            a_ro.SetAvailableTechniqueItems(abNone);
        });
        // Tabs() dereferences the tab zone, so a missing one has to stop the test here.
        ASSERT_NE(ro.m_pTabZone, nullptr);
        EXPECT_EQ(Tabs(ro), c.m_szTabs);
        // Rows numbered across the categories, stacked in each.
        unsigned int uRow = 0;
        // uRow runs on across the categories while k restarts in each, so the third row of any
        // category is expected at twice the row height. The length check keeps the walk inside the
        // list.
        for (unsigned int cat = 0; cat < qCZ4ShopMenuGs::c_uListCount; ++cat)
            for (unsigned int k = 0; k < ro.m_auItemCounts[cat] && uRow < ro.m_vpRows.GetLength(); ++k, ++uRow)
            {
                qCZ4ShopMenuElementGameUi const& roRow = *ro.m_vpRows[uRow];
                EXPECT_EQ(roRow.m_uCategory, cat);
                EXPECT_EQ(roRow.GetWindow()->GetPos().m_iY, int(k) * roRow.GetWindow()->GetHeight());
            }
        // Catches rows left over once the counts of all the categories are used up.
        EXPECT_EQ(ro.m_vpRows.GetLength(), uRow);
        // With a height of zero the position checks above would pass for rows all lying at 0.
        EXPECT_GT(ro.m_vpRows[0]->GetWindow()->GetHeight(), 0);
        EXPECT_EQ(Row(ro, 1, 4), nullptr) << "a technique that cannot be bought has no row";
        EXPECT_EQ(Selection(ro), "0:0");
        Strike(qSInputKey::KEY_PageDown);
        EXPECT_EQ(Selection(ro), c.m_szAfterNextTab);
        m_oGame.GrabStack().PopAll();
    }
}

// Checks the precedence of the looks by giving rows several reasons at once, with 5 helmets to
// spend. Upgrade 1 is locked, owned and too dear at 9, and must look locked; upgrade 3 is owned
// and too dear, and must look owned. Upgrade 6 costs exactly 5 and must look plain, so a price
// equal to the purse is affordable.
TEST_F(Z4ShopMenu, ARowLooksLockedThenOwnedThenUnaffordable)
{
    qCZ4UpgradeItemDescListGo& ro = m_oCatalogue.m_oUpgrades;
    Profile().m_uHelmets = 5;
    struct Case
    {
        unsigned int m_uItem;
        bool m_bLocked, m_bOwned;
        unsigned int m_uPrice;
        char const* m_szLook;
    } const aCases[] = {
        {1, true, true, 9, "locked"}, {2, true, false, 1, "locked"},      {3, false, true, 9, "owned"},
        {4, false, true, 1, "owned"}, {5, false, false, 9, "unaffordable"}, {6, false, false, 5, "plain"},
    };
    for (Case const& c : aCases)
    {
        // Prices, dependences and ownership are all set before the shop opens, since nothing later
        // in this test would refresh the rows.
        ro.GrabItemDesc(c.m_uItem).m_uPrice = c.m_uPrice;
        // Upgrade 0, not owned, is what the locked ones wait for.
        ro.GrabItemDesc(c.m_uItem).m_eUpgradeItemDependence = c.m_bLocked ? qSZ4UpgradeItems::Vie1 : qSZ4UpgradeItems::Count;
        Profile().m_abUpgradeItems[c.m_uItem] = c.m_bOwned;
    }
    qCZ4ShopMenuGs& roShop = Open();
    for (Case const& c : aCases)
        EXPECT_EQ(Look(roShop, qSZ4CategoryItems::Upgrade, c.m_uItem), c.m_szLook) << c.m_uItem;
}

// Covers two effects of a purchase on rows other than the bought one: less money makes them
// unaffordable, and a met dependence unlocks them.
TEST_F(Z4ShopMenu, BuyingRefreshesEveryRowAtOnce)
{
    // The last affordable figurine leaves nothing for the dearer ones.
    for (unsigned int u = 0; u < qSZ4FigurineItems::Count; ++u)
        m_oCatalogue.m_oFigurines.GrabItemDesc(u).m_uPrice = 2 + u;
    // The figurines cost 2, 3, 4, 5 and so on, so 4 helmets reach up to figurine 2, and buying
    // that one spends them all.
    Profile().m_uHelmets = 4;
    // Upgrade 1 waits for upgrade 0.
    m_oCatalogue.m_oUpgrades.GrabItemDesc(1).m_eUpgradeItemDependence = qSZ4UpgradeItems::Vie1;
    qCZ4ShopMenuGs& ro = Open();
    EXPECT_EQ(Look(ro, 3, 0), "plain");
    EXPECT_EQ(Look(ro, 3, 1), "plain");
    EXPECT_EQ(Look(ro, 3, 2), "plain");
    EXPECT_EQ(Look(ro, 3, 3), "unaffordable");
    EXPECT_EQ(Look(ro, 2, 1), "locked");
    Go(3, 2);
    ASSERT_EQ(Selection(ro), "3:2");
    Strike(qSInputKey::KEY_Return);
    EXPECT_EQ(Profile().m_uHelmets, 0u);
    // Read while the progression menu is already on top, so the rows must have been refreshed by
    // the purchase and not by the return to the shop.
    EXPECT_EQ(Look(ro, 3, 0), "unaffordable");
    EXPECT_EQ(Look(ro, 3, 1), "unaffordable");
    EXPECT_EQ(Look(ro, 3, 2), "owned");
    ASSERT_NE(Top<qCZ4ProgressionMenuGs>(), nullptr) << "the figurine opens the progression menu";
    Strike(qSInputKey::KEY_Esc);
    ASSERT_EQ(Top<qCZ4ShopMenuGs>(), &ro);

    Profile().m_uHelmets = 10;
    // Go() counts its strokes from a fresh shop, so the old one is closed and another opened for
    // the second half.
    m_oGame.GrabStack().PopAll();
    qCZ4ShopMenuGs& ro2 = Open();
    EXPECT_EQ(Look(ro2, 2, 1), "locked");
    Go(2, 0);
    ASSERT_EQ(Selection(ro2), "2:0");
    Strike(qSInputKey::KEY_Return);
    EXPECT_TRUE(Profile().m_abUpgradeItems[0]);
    EXPECT_EQ(Look(ro2, 2, 1), "plain") << "its dependence bought, the row is unlocked";
}

// Presses the buy button once per case and checks the animation, the change to the profile and the
// menu that ends up on top.
TEST_F(Z4ShopMenu, EveryAttemptPlaysTheAnimationAndASuccessOpensTheNextMenu)
{
    struct Case
    {
        unsigned int m_uTabs, m_uRows;      // where the selection goes
        bool m_bLockUpgrade1;
        bool m_bBought;
        char const* m_szNext;               // "skill 13", "progression", "" for nothing
    } const aCases[] = {
        {2, 1, true, false, ""},            // locked: refused, the profile unchanged
        {2, 1, false, true, "skill 1"},
        {1, 5, false, true, "skill 13"},
        {3, 3, false, true, "progression"},
        {0, 5, false, true, ""},            // an object opens nothing
        {0, 0, false, false, ""},           // health already full: refused
    };
    for (Case const& c : aCases)
    {
        std::string const sCase = std::to_string(c.m_uTabs) + ":" + std::to_string(c.m_uRows);
        m_oCatalogue.m_oUpgrades.GrabItemDesc(1).m_eUpgradeItemDependence = c.m_bLockUpgrade1 ? qSZ4UpgradeItems::Vie1 : qSZ4UpgradeItems::Count;
        // Everything costs 3 against 20 helmets, so money never causes a refusal; only the lock or
        // the full health can.
        for (unsigned int u = 0; u < qSZ4UpgradeItems::Count; ++u)
            m_oCatalogue.m_oUpgrades.GrabItemDesc(u).m_uPrice = 3;
        for (unsigned int u = 0; u < qSZ4ObjectItems::Count; ++u)
            m_oCatalogue.m_oObjects.GrabItemDesc(u).m_uPrice = 3;
        for (unsigned int u = 0; u < qSZ4TechniqueItems::Count; ++u)
            m_oCatalogue.m_oTechnics.GrabItemDesc(u).m_uPrice = 3;
        for (unsigned int u = 0; u < qSZ4FigurineItems::Count; ++u)
            m_oCatalogue.m_oFigurines.GrabItemDesc(u).m_uPrice = 3;
        // Profile and catalogue outlive each case, so purse, health and owned flags are put back.
        // Three containers with 12 health is the full state that makes object 0 refused.
        Profile().m_uHelmets = 20;
        Profile().m_uLifeContainers = 3;
        Profile().m_uHealth = 12;
        for (bool& rb : Profile().m_abUpgradeItems)
            rb = false;
        for (bool& rb : Profile().m_abTechnicItems)
            rb = false;
        for (bool& rb : Profile().m_abFigurineItems)
            rb = false;
        qCZ4ShopMenuGs& ro = Open();
        Go(c.m_uTabs, c.m_uRows);
        ASSERT_EQ(Selection(ro), std::to_string(c.m_uTabs) + ":" + std::to_string(c.m_uRows)) << sCase;
        ASSERT_NE(ro.m_pLargePictureFrame, nullptr);
        // Clears whatever opening the shop or moving the selection may have started, so the
        // animation seen after the press comes from the press.
        ro.m_pLargePictureFrame->StopAnimation();
        // Objects have no flag in this text; buying object 5 shows through the helmets, which drop
        // from 20.
        auto const Snapshot = [this] {
            std::string s = std::to_string(Profile().m_uHelmets) + " " + std::to_string(Profile().m_uHealth) + " ";
            for (bool b : Profile().m_abTechnicItems)
                s += b ? "1" : "0";
            for (bool b : Profile().m_abUpgradeItems)
                s += b ? "1" : "0";
            for (bool b : Profile().m_abFigurineItems)
                s += b ? "1" : "0";
            return s;
        };
        std::string const sBefore = Snapshot();
        unsigned int const uHelmets = Profile().m_uHelmets;
        ro.m_pBuyButton->ManualPress();
        // Expected for refused attempts too, and checked before another frame runs or the shop is
        // popped.
        EXPECT_EQ(ro.m_pLargePictureFrame->m_pPlayingAnim, &m_oAnim) << sCase;
        // Both sides are booleans: the purse must be unchanged exactly when the case expects a
        // refusal.
        EXPECT_EQ(Profile().m_uHelmets == uHelmets, !c.m_bBought) << sCase;
        EXPECT_EQ(Snapshot() == sBefore, !c.m_bBought) << sCase << ": a refused attempt changes nothing";
        Frame();
        std::string sNext;
        // The skill menu must open focused on the bought item: upgrade 1 is slot 1 and technique 5
        // is slot 13. If neither menu is on top, the shop itself must be, and sNext stays empty.
        if (auto const* p = Top<qCZ4SkillMenuGs>())
            sNext = "skill " + std::to_string(p->GetFocusedSlot());
        else if (Top<qCZ4ProgressionMenuGs>())
            sNext = "progression";
        else
            EXPECT_EQ(Top<qCZ4ShopMenuGs>(), &ro) << sCase;
        EXPECT_EQ(sNext, c.m_szNext) << sCase;
        m_oGame.GrabStack().PopAll();
    }
}

namespace
{
// Lets a plain TEST pick the string given to the kit on each pass; a TEST_F fixture is
// default-constructed once per test and could not.
struct qSZ4ShopDropKit : qZ4ShopMenusTest::qCKit
{
    explicit qSZ4ShopDropKit(std::string const& a_s) : qCKit(a_s) {}
};
} // namespace

TEST(qCZ4ShopMenuScreen, AScreenWithoutOneIdentifierOpensBuysAndClosesWithThatPartOff)
{
    char const* const aszDrops[] = {
        "",            "SHOP_FRAME",     "LEFT_CONTENT_FRAME", "RIGHT_CONTENT_FRAME", "LARGE_PICTURE_FRAME", "LARGE_PICTURE",
        "TITLE_LABEL", "DESC_LABEL",     "DESC_INFO_LABEL",    "PRICE_FRAME",         "PRICE_LABEL",         "CATEGORY_FRAME",
        "BACK_BUTTON", "BUY_BUTTON",     "CATEG_2_BUTTON",     "CATEG_1_SCROLL",      "CATEG_3_SCROLL",      "NAVIGATION_FRAME",
        "MAIN_BUTTON", "SMALL_PICTURE",  "OWNED_FRAME",
    };
    for (char const* szDrop : aszDrops)
    {
        SCOPED_TRACE(szDrop);
        std::string const sDrop = szDrop;
        // A new kit per identifier, destroyed at the end of the pass, so no profile or menu state
        // reaches the next one.
        auto pKit = std::make_unique<qSZ4ShopDropKit>(sDrop);
        pKit->Profile().m_uHelmets = 50;
        // Gives the screen an owned row, so the pass without OWNED_FRAME has a row that would show
        // it. On a complete screen the strokes below also land on this figurine.
        pKit->Profile().m_abFigurineItems[1] = true;
        qCZ4ShopMenuGs& ro = pKit->Push<qCZ4ShopMenuGs>();
        pKit->Frame();
        ASSERT_NE(ro.GetWindow(), nullptr);
        ASSERT_NE(ro.GetBackgroundWindow(), nullptr);
        // Without any one of these three no category gets rows, whereas a missing scroll panel
        // costs only its own category.
        bool const bRows = sDrop != "CATEGORY_FRAME" && sDrop != "NAVIGATION_FRAME" && sDrop != "MAIN_BUTTON";
        // Losing CATEG_1_SCROLL empties category 0 while the row list as a whole stays filled.
        unsigned int const uCategory1 = bRows && sDrop != "CATEG_1_SCROLL" ? 6u : 0u;
        EXPECT_EQ(ro.m_auItemCounts[0], uCategory1);
        EXPECT_EQ(ro.m_vpRows.GetLength() != 0, bRows);
        // Up to the last tab and buy there, then the buy button, then back.
        for (uint32_t uKey : {qSInputKey::KEY_PageDown, qSInputKey::KEY_PageDown, qSInputKey::KEY_PageDown, qSInputKey::KEY_Down,
                              qSInputKey::KEY_Return})
            pKit->Strike(uKey);
        // Removes whatever the key strokes opened above the shop. The loop relies on the shop
        // still being on the stack.
        while (pKit->m_oGame.GrabStack().GetTop() != &ro)
            pKit->m_oGame.GrabStack().Pop();
        // The button is null in the pass that drops BUY_BUTTON.
        if (ro.m_pBuyButton)
            ro.m_pBuyButton->ManualPress();
        pKit->Frame();
        // The press may have opened a menu as well, and the Esc stroke has to reach the shop
        // itself.
        while (pKit->m_oGame.GrabStack().GetTop() != &ro)
            pKit->m_oGame.GrabStack().Pop();
        pKit->Strike(qSInputKey::KEY_Esc);
        EXPECT_EQ(pKit->m_oGame.GrabStack().GetCount(), 0u) << "back closes the menu";
    }
}
