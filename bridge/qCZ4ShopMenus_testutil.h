// Test kit of the shop, skill and skin menus: their screens written small in
// a temporary "Ui" archive, each optionally without one identifier; a
// front HUD screen so a play state below can show whether its front HUD is
// on; the play state's outside calls as doubles; and a catalogue of lists
// registered for the test's life.
#pragma once

#include "cmake/qTestPaths.h"   // first: the test kits read the paths it defines

#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/q2dScrollPanelDesc.h"
#include "Common/Ui/qUISplitPicture.h"
#include "bridge/qCZ4MenuStates_testutil.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4ShopItemDesc.h"
#include "bridge/qCZ4ShopMenuGs.h"
#include "bridge/qCZ4SkillMenuGs.h"

#include <string>
#include <vector>

namespace qZ4ShopMenusTest
{
// An element unless it is the one left out.
template <class T>
T* Add(std::string const& a_sDrop, qC2dElementDesc& a_roParent, char const* a_sz)
{
    // The name must match exactly, and the result is null when it does. Callers therefore either
    // test it before adding children or hang those children from the parent instead.
    return a_sDrop == a_sz ? nullptr : WindowDescTestAdd<T>(a_roParent, a_sz);
}

// Replaces the first "{0}" with the number, so "SKILL_{0}_NAV" and 8 give "SKILL_8_NAV". The
// pattern must contain "{0}": without it find returns npos and replace throws std::out_of_range.
inline std::string Numbered(char const* a_szPattern, unsigned int a_u)
{
    std::string s = a_szPattern;
    s.replace(s.find("{0}"), 3, std::to_string(a_u));
    return s;
}

inline void AddSkinLevels(std::vector<qSWindowDescTestLevel>& a_rv, std::string const& a_sDrop)
{
    // The builder is stored in the vector and outlives this call, so it holds its own copy of the
    // identifier and not a reference to the caller's string.
    a_rv.push_back({"SkinMenuUiDesc", [a_sDrop](qCGameLevel& l) {
                        qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "SkinMenu", "SKIN_ROOT");
                        Add<qC2dElementDesc>(a_sDrop, ro.m_oRootElement, "MENU_FRAME");
                        qC2dElementDesc* const pZone = Add<qCUINavigableZoneDesc>(a_sDrop, ro.m_oRootElement, "NAVIGABLE_FRAME");
                        // Dropping NAVIGABLE_FRAME ends the screen here: its buttons, labels and
                        // pictures go with it, and so does BACK_BUTTON, which is added last
                        // although it hangs from the root.
                        if (!pZone)
                            return;
                        // Neighbours are linked by name only, so when one of the two buttons is
                        // dropped the other still names it and its link leads to nothing.
                        if (qCUIGameButtonDesc* const p = Add<qCUIGameButtonDesc>(a_sDrop, *pZone, "OLD_BUTTON"))
                            p->m_sRightNeighbourName = "NEW_BUTTON"_qs;
                        if (qCUIGameButtonDesc* const p = Add<qCUIGameButtonDesc>(a_sDrop, *pZone, "NEW_BUTTON"))
                            p->m_sLeftNeighbourName = "OLD_BUTTON"_qs;
                        Add<qC2dLabelDesc>(a_sDrop, *pZone, "OLD_LABEL");
                        Add<qC2dLabelDesc>(a_sDrop, *pZone, "NEW_LABEL");
                        Add<qC2dPictureDesc>(a_sDrop, *pZone, "OLD_PICTURE");
                        Add<qC2dPictureDesc>(a_sDrop, *pZone, "NEW_PICTURE");
                        Add<qCUIGameButtonDesc>(a_sDrop, ro.m_oRootElement, "BACK_BUTTON");
                    }});
}

// The board: 21 placeholders in rows of seven, each linked left and right to its neighbours.
inline void AddSkillLevels(std::vector<qSWindowDescTestLevel>& a_rv, std::string const& a_sDrop)
{
    a_rv.push_back({"SkillMenuUiDesc", [a_sDrop](qCGameLevel& l) {
                        qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "SkillMenu", "SKILL_ROOT");
                        qC2dElementDesc& roRoot = ro.m_oRootElement;
                        qC2dElementDesc* const pFrame = Add<qC2dElementDesc>(a_sDrop, roRoot, "SKILLS_FRAME");
                        // When SKILLS_FRAME is dropped the zone hangs from the root, so that only
                        // the frame is missing and the board can still be built.
                        qC2dElementDesc* const pZone = Add<qCUINavigableZoneDesc>(a_sDrop, pFrame ? *pFrame : roRoot, "SKILLS_NAVZONE");
                        for (unsigned int s = 1; pZone && s <= qCZ4SkillMenuGs::c_uSlotCount; ++s)
                            if (qCUIGameButtonDesc* const p = Add<qCUIGameButtonDesc>(a_sDrop, *pZone, Numbered("SKILL_{0}_NAV", s).c_str()))
                            {
                                // The chain is open at both ends and runs on across the rows: slot
                                // 1 has no left neighbour, slot 7 has slot 8 on its right, and
                                // slot 21 has no right neighbour.
                                if (s > 1)
                                    p->m_sLeftNeighbourName = qCTStr<char>(Numbered("SKILL_{0}_NAV", s - 1).c_str());
                                if (s < qCZ4SkillMenuGs::c_uSlotCount)
                                    p->m_sRightNeighbourName = qCTStr<char>(Numbered("SKILL_{0}_NAV", s + 1).c_str());
                            }
                        Add<qCUISplitPictureDesc>(a_sDrop, roRoot, "DESC_BACKGROUND_PICTURE");
                        qC2dElementDesc* const pDesc = Add<qC2dElementDesc>(a_sDrop, roRoot, "DESCRIPTIONS_FRAME");
                        // Without DESCRIPTIONS_FRAME nothing after this point is added: not the
                        // panel's widgets, and not BACK_BUTTON either.
                        if (!pDesc)
                            return;
                        Add<qC2dPictureDesc>(a_sDrop, *pDesc, "DESCRIPTION_PICTURE");
                        for (char const* sz : {"DESC_TITLE_LABEL", "DESC_LABEL", "DESC_INFO_LABEL"})
                            Add<qC2dLabelDesc>(a_sDrop, *pDesc, sz);
                        Add<qC2dPictureDesc>(a_sDrop, *pDesc, "STAR_UPGRADE_DESCINFO_PICTURE");
                        qC2dElementDesc* const pInputs = Add<qC2dElementDesc>(a_sDrop, *pDesc, "DESCRIPTION_INPUTS");
                        for (unsigned int k = 1; pInputs && k <= qCZ4SkillMenuGs::c_uInputs; ++k)
                        {
                            // Each display is named SKILL_INPUT, so it can be told from the others
                            // only by searching below its own picture, as the menu does. A dropped
                            // picture takes its display with it.
                            if (qC2dElementDesc* const p = Add<qC2dPictureDesc>(a_sDrop, *pInputs, Numbered("INPUT_{0}_PICTURE", k).c_str()))
                                Add<qCUIGameInputDisplayDesc>(a_sDrop, *p, "SKILL_INPUT");
                            // Arrow k stands between pictures k and k + 1, so there is one arrow
                            // fewer than there are inputs.
                            if (k < qCZ4SkillMenuGs::c_uInputs)
                                Add<qC2dPictureDesc>(a_sDrop, *pInputs, Numbered("ARROW_{0}_PICTURE", k).c_str());
                        }
                        Add<qCUIGameButtonDesc>(a_sDrop, roRoot, "BACK_BUTTON");
                    }});
    // The screen of a single slot. The menu creates it anew for each placeholder it fills, so an
    // identifier dropped here is missing from every slot of the board.
    a_rv.push_back({"SkillMenuElementUiDesc", [a_sDrop](qCGameLevel& l) {
                        qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "SkillMenuElement", "SLOT_ROOT");
                        // The button in the slot's own zone, as the game's screens have it.
                        qC2dElementDesc* const pOwn = Add<qCUINavigableZoneDesc>(a_sDrop, ro.m_oRootElement, "SKILL_PARENT_NAVZONE");
                        // Without the slot's own zone the button hangs from the root. The menu
                        // looks it up through the whole window and finds it in either place.
                        Add<qCUIGameButtonDesc>(a_sDrop, pOwn ? *pOwn : ro.m_oRootElement, "SKILL_BUTTON");
                        for (char const* sz : {"LINK_DISABLE_PICTURE", "LINK_ENABLE_PICTURE", "SKILL_PICTURE", "UPDATE_SKILL_PICTURE",
                                               "UNUPDATE_SKILL_PICTURE"})
                            Add<qC2dPictureDesc>(a_sDrop, ro.m_oRootElement, sz);
                        Add<qC2dElementDesc>(a_sDrop, ro.m_oRootElement, "OWNED_FRAME");
                    }});
}

inline void AddShopLevels(std::vector<qSWindowDescTestLevel>& a_rv, std::string const& a_sDrop)
{
    // The background has only its root and takes no identifier to drop.
    a_rv.push_back({"BkgMenuUiDesc", [](qCGameLevel& l) { WindowDescTestAddGo(l, "BkgMenu", "BKG_ROOT"); }});
    a_rv.push_back({"ShopMenuUiDesc", [a_sDrop](qCGameLevel& l) {
                        qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "ShopMenu", "SHOP_ROOT");
                        qC2dElementDesc& roRoot = ro.m_oRootElement;
                        qC2dElementDesc* const pShop = Add<qC2dElementDesc>(a_sDrop, roRoot, "SHOP_FRAME");
                        // The frames of this screen fall back to their parent through references
                        // like this one, so dropping a frame moves its content up one level and
                        // does not lose it. With SHOP_FRAME dropped, for example,
                        // LEFT_CONTENT_FRAME hangs from the root.
                        qC2dElementDesc& roShop = pShop ? *pShop : roRoot;
                        qC2dElementDesc* const pLeft = Add<qC2dElementDesc>(a_sDrop, roShop, "LEFT_CONTENT_FRAME");
                        qC2dElementDesc& roLeft = pLeft ? *pLeft : roShop;
                        // The tabs are the exception: they exist only inside CATEGORY_FRAME, and
                        // dropping it drops all four.
                        if (qC2dElementDesc* const pTabs = Add<qCUINavigableZoneDesc>(a_sDrop, roLeft, "CATEGORY_FRAME"))
                            for (unsigned int c = 1; c <= 4; ++c)
                                if (qCUIGameButtonDesc* const p = Add<qCUIGameButtonDesc>(a_sDrop, *pTabs, Numbered("CATEG_{0}_BUTTON", c).c_str()))
                                {
                                    // The screen's own chain, which the shop replaces.
                                    p->m_sLeftNeighbourName = qCTStr<char>(Numbered("CATEG_{0}_BUTTON", c == 1 ? 4 : c - 1).c_str());
                                    // This chain is a ring, unlike the skill board's: tab 4 has
                                    // tab 1 on its right, and tab 1 has tab 4 on its left.
                                    p->m_sRightNeighbourName = qCTStr<char>(Numbered("CATEG_{0}_BUTTON", c == 4 ? 1 : c + 1).c_str());
                                }
                        // The four scroll panels each hold a zone of the same name. Dropping
                        // NAVIGATION_FRAME empties all four, while dropping CATEG_2_SCROLL removes
                        // just that panel and its zone.
                        for (unsigned int c = 1; c <= 4; ++c)
                            if (qC2dElementDesc* const p = Add<qCUIScrollPanelDesc>(a_sDrop, roLeft, Numbered("CATEG_{0}_SCROLL", c).c_str()))
                                Add<qCUINavigableZoneDesc>(a_sDrop, *p, "NAVIGATION_FRAME");
                        qC2dElementDesc* const pRight = Add<qC2dElementDesc>(a_sDrop, roShop, "RIGHT_CONTENT_FRAME");
                        qC2dElementDesc& roRight = pRight ? *pRight : roShop;
                        qC2dElementDesc* const pLarge = Add<qC2dElementDesc>(a_sDrop, roRight, "LARGE_PICTURE_FRAME");
                        Add<qC2dPictureDesc>(a_sDrop, pLarge ? *pLarge : roRight, "LARGE_PICTURE");
                        for (char const* sz : {"TITLE_LABEL", "DESC_LABEL", "DESC_INFO_LABEL"})
                            Add<qC2dLabelDesc>(a_sDrop, roRight, sz);
                        qC2dElementDesc* const pPrice = Add<qC2dElementDesc>(a_sDrop, roRight, "PRICE_FRAME");
                        Add<qC2dLabelDesc>(a_sDrop, pPrice ? *pPrice : roRight, "PRICE_LABEL");
                        Add<qCUIGameButtonDesc>(a_sDrop, roShop, "BACK_BUTTON");
                        Add<qCUIGameButtonDesc>(a_sDrop, roShop, "BUY_BUTTON");
                    }});
    // The screen of one row of the shop's lists. TITLE_LABEL, PRICE_FRAME and PRICE_LABEL are also
    // names in the shop screen above, so dropping one of them takes it from both.
    a_rv.push_back({"ShopMenuElementUiDesc", [a_sDrop](qCGameLevel& l) {
                        qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "ShopMenuElement", "ROW_ROOT");
                        // A row a tenth of the zone high.
                        ro.m_oRootElement.m_fSizeY = 0.1f;
                        // The button in a zone of the row's own, which the shop's zone takes it from.
                        qC2dElementDesc* const pOwn = WindowDescTestAdd<qCUINavigableZoneDesc>(ro.m_oRootElement, "ROW_NAVZONE");
                        Add<qCUIGameButtonDesc>(a_sDrop, *pOwn, "MAIN_BUTTON");
                        Add<qC2dPictureDesc>(a_sDrop, ro.m_oRootElement, "SMALL_PICTURE");
                        Add<qC2dLabelDesc>(a_sDrop, ro.m_oRootElement, "TITLE_LABEL");
                        qC2dElementDesc* const pPrice = Add<qC2dElementDesc>(a_sDrop, ro.m_oRootElement, "PRICE_FRAME");
                        Add<qC2dLabelDesc>(a_sDrop, pPrice ? *pPrice : ro.m_oRootElement, "PRICE_LABEL");
                        Add<qC2dElementDesc>(a_sDrop, ro.m_oRootElement, "OWNED_FRAME");
                    }});
}

// A front HUD with only its root: enough to see it shown or hidden.
inline void AddFrontHudLevel(std::vector<qSWindowDescTestLevel>& a_rv)
{
    a_rv.push_back({"InGame/FrontHudUiDesc", [](qCGameLevel& l) { WindowDescTestAddGo(l, "FrontHud", "FRONT_ROOT"); }});
}

// One identifier is applied to the skin, skill and shop screens together. A name they share goes
// from each of them: dropping BACK_BUTTON leaves all three menus without it.
inline std::vector<qSWindowDescTestLevel> AllLevels(std::string const& a_sDrop)
{
    std::vector<qSWindowDescTestLevel> v;
    AddSkinLevels(v, a_sDrop);
    AddSkillLevels(v, a_sDrop);
    AddShopLevels(v, a_sDrop);
    AddFrontHudLevel(v);
    return v;
}

// The play state's outside calls: the game engine is not started here.
class qCPlayCalls : public qIZ4PlayGsCalls
{
public:
    // The double installs itself for as long as it lives. The destructor installs null and not
    // whatever was there before, so two of these must not overlap.
    qCPlayCalls() { qIZ4PlayGsCalls::Install(this); }
    ~qCPlayCalls() override { qIZ4PlayGsCalls::Install(nullptr); }
    void ZorbInit(char const*) override {}
    // The one double that has to answer something: it returns true at each call, while the others
    // do nothing.
    bool ZorbLoopStep() override { return true; }
    void ImportKGame() override {}
    void StartGame() override {}
    void PauseGameManager() override {}
    void PauseGameLoop() override {}
    void ResumeGameLoop() override {}
    void StopAndUnloadGame() override {}
    void ActiveVibration(bool) override {}
    void FlushPendingResources() override {}
    void UpdateInputs(qSTime const&) override {}
    void ProcessAsync() override {}
    void SynchronizeCamera(qCZ4PlayGsSync&) override {}
    void SynchronizeSceneGraph(qCZ4PlayGsSync&) override {}
    void CopyFromKR5Structure(qCZ4Profile&) override {}
};

// The four lists registered with the menus for the kit's life.
struct qSCatalogue
{
    qSCatalogue()
    {
        // Techniques and upgrades are registered twice, with the shop and with the skill menu,
        // because each menu keeps its own registration. Objects and figurines concern the shop
        // alone.
        qCZ4ShopMenuGs::RegisterItemDescListGo(m_oObjects);
        qCZ4ShopMenuGs::RegisterItemDescListGo(m_oTechnics);
        qCZ4ShopMenuGs::RegisterItemDescListGo(m_oUpgrades);
        qCZ4ShopMenuGs::RegisterItemDescListGo(m_oFigurines);
        qCZ4SkillMenuGs::RegisterTechnicItemDescListGo(m_oTechnics);
        qCZ4SkillMenuGs::RegisterUpgradeItemDescListGo(m_oUpgrades);
        // Every technique is marked as buyable here, so a test that needs one that is not must
        // clear the flag itself.
        for (unsigned int u = 0; u < qSZ4TechniqueItems::Count; ++u)
            m_oTechnics.GrabItemDesc(u).m_bCanBeBought = true;
    }
    ~qSCatalogue()
    {
        // The body of the destructor runs before the members are destroyed, so each list is
        // withdrawn while it still exists. The shop also wants the category, which has to agree
        // with the list passed beside it.
        qCZ4ShopMenuGs::UnregisterItemDescListGo(m_oObjects, qSZ4CategoryItems::Object);
        qCZ4ShopMenuGs::UnregisterItemDescListGo(m_oTechnics, qSZ4CategoryItems::Technic);
        qCZ4ShopMenuGs::UnregisterItemDescListGo(m_oUpgrades, qSZ4CategoryItems::Upgrade);
        qCZ4ShopMenuGs::UnregisterItemDescListGo(m_oFigurines, qSZ4CategoryItems::Figurine);
        qCZ4SkillMenuGs::UnregisterTechnicItemDescListGo(m_oTechnics);
        qCZ4SkillMenuGs::UnregisterUpgradeItemDescListGo(m_oUpgrades);
    }
    // The skill menu reaches its lists through static pointers, so they must stay in place until
    // they are unregistered. Keeping them as members ties their life to the registration.
    qCZ4ObjectItemDescListGo m_oObjects;
    qCZ4TechnicItemDescListGo m_oTechnics;
    qCZ4UpgradeItemDescListGo m_oUpgrades;
    qCZ4FigurineItemDescListGo m_oFigurines;
};

// The menus over a play state (pushed by the test when it needs one), the
// profile's save slot ready.
class qCKit : public qCZ4MenuStateTest
{
public:
    // The menu colours as the game's start-up sets them, so that each look differs from white.
    explicit qCKit(std::string const& a_sDrop = "")
        : qCZ4MenuStateTest(AllLevels(a_sDrop)), m_cDisabled(c_cZ4Menu_Disabled), m_cUnaffordable(c_cZ4Menu_Unafordable)
    {
        // This overwrites global colours. The initialiser list has already saved the two that the
        // destructor puts back, so the call must not move ahead of it.
        _qZ4InitColorsForPs4(true);
        m_oGame.GrabProfile().Initialize(m_oGame);
    }
    ~qCKit() override
    {
        // States are popped while the profile, the play calls and the catalogue still exist,
        // because their exit code may use them. Only then is the profile terminated and the
        // colours restored; the members go after this body.
        m_oGame.GrabStack().PopAll();
        m_oGame.GrabProfile().Terminate();
        c_cZ4Menu_Disabled = m_cDisabled;
        c_cZ4Menu_Unafordable = m_cUnaffordable;
    }
    // GoogleTest leaves TestBody pure virtual. An empty one lets a test create the kit as an
    // ordinary object, with the identifier to drop as its argument.
    void TestBody() override {}
    qCZ4Profile& Profile() { return m_oGame.GrabProfile(); }
    template <class T>
    T* Top()
    {
        // Null when the top state is of another type, so a test can use it both to reach a menu
        // and to check that it has closed.
        return dynamic_cast<T*>(m_oGame.GrabStack().GetTop());
    }
    qCZ4PlayGs& PushPlay()
    {
        // A frame is run before the state is returned, so the test starts from a play state that
        // has been through one update. A menu pushed afterwards finds it below itself in the
        // stack.
        qCZ4PlayGs& ro = Push<qCZ4PlayGs>();
        Frame();
        return ro;
    }
    static bool FrontHudShown(qCZ4PlayGs& a_ro)
    {
        // False both when the front HUD has no window and when the window is hidden, so a test
        // that expects false should first have seen true.
        qCUIWindow const* const p = a_ro.GetHud().GetFrontHolder().GetWindow();
        return p && p->IsVisible();
    }
    static bool Shown(qCUIWindow const* a_p) { return a_p && a_p->IsVisible(); }

    // The saved colours are declared first and the catalogue last. Members are destroyed in
    // reverse order, so the lists are unregistered before the play calls are removed.
    qCColor const m_cDisabled, m_cUnaffordable;
    qCPlayCalls m_oPlayCalls;
    qSCatalogue m_oCatalogue;
};
} // namespace qZ4ShopMenusTest
