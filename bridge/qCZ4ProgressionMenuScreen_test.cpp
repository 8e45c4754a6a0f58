// The progression menu on screens that each lack one identifier: it opens,
// navigates, goes back and closes without a crash, with only that part
// off. Small description screens in a temporary "Ui" archive.
#include "bridge/qCZ4GameZoneSettingGo.h"

#include "cmake/qTestPaths.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "bridge/qCZ4MenuStates_testutil.h"
#include "bridge/qCZ4MeshViewer.h"
#include "bridge/qCZ4ShopItemDesc.h"

namespace
{
// The menu's screens as the game's are made, without the element named a_sDrop.
std::vector<qSWindowDescTestLevel> Z4PmScreenLevels(std::string const& a_sDrop)
{
    // Copies the name, because the lambdas stored in v run after this function has returned, when
    // a reference to the parameter may be dead.
    auto const Keep = [a_sDrop](char const* a_sz) { return a_sDrop != a_sz; };
    // The first argument is a typed null pointer that only tells which description class to add.
    // The result is null for the dropped name, so callers test it before adding children. The name
    // is matched on each screen it occurs on: dropping TITLE_LABEL takes it from both the
    // challenge and the helmet element.
    auto const Add = [Keep](auto* a_pDesc, qC2dElementDesc& a_roParent, char const* a_sz) {
        return Keep(a_sz) ? WindowDescTestAdd<std::remove_pointer_t<decltype(a_pDesc)>>(a_roParent, a_sz) : nullptr;
    };
    std::vector<qSWindowDescTestLevel> v;
    v.push_back({"ProgressionMenuUiDesc", [Add](qCGameLevel& l) {
                     qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "ProgressionMenu", "PROGRESSION_MENU_FRAME");
                     qC2dElementDesc& roRoot = ro.m_oRootElement;
                     // The buttons of a dropped zone go with it, having no parent to be added to.
                     if (qC2dElementDesc* const pTabs = Add((qCUINavigableZoneDesc*)nullptr, roRoot, "CATEGORY_NAVZONE"))
                         for (char const* sz : {"PROGRESSION_BUTTON", "FIGURINES_BUTTON", "POSTCARDS_BUTTON"})
                             Add((qCUIGameButtonDesc*)nullptr, *pTabs, sz);
                     qC2dElementDesc* const pProgress = Add((qC2dElementDesc*)nullptr, roRoot, "PROGRESSION_FRAME");
                     // The children of a dropped frame move up to the root, so the row tests the
                     // loss of the frame alone and not of all it holds.
                     qC2dElementDesc& roProgress = pProgress ? *pProgress : roRoot;
                     // Unlike the frame above, a dropped zone takes its ten buttons along.
                     if (qC2dElementDesc* const pZones = Add((qCUINavigableZoneDesc*)nullptr, roProgress, "GAME_ZONES_NAVZONE"))
                         for (int n = 1; n <= 10; ++n)
                         {
                             std::string const s = "GAME_ZONE_" + std::to_string(n);
                             Add((qCUIGameButtonDesc*)nullptr, *pZones, s.c_str());
                         }
                     Add((qC2dElementDesc*)nullptr, roProgress, "DETAILS_FRAME");
                     for (char const* sz : {"GENERAL_PROGRESSION_LABEL", "GENERAL_POSTCARD_LABEL", "GENERAL_DIAMOND_HELMET_LABEL"})
                         Add((qC2dLabelDesc*)nullptr, roProgress, sz);
                     qC2dElementDesc* const pFigurines = Add((qC2dElementDesc*)nullptr, roRoot, "FIGURINES_FRAME");
                     // The same fallback as for the progress frame: the grid, picture and name
                     // remain when only their frame is gone.
                     qC2dElementDesc& roFigurines = pFigurines ? *pFigurines : roRoot;
                     Add((qCUINavigableZoneDesc*)nullptr, roFigurines, "FIGURINES_NAVZONE");
                     Add((qC2dPictureDesc*)nullptr, roFigurines, "FIGURINE_VIEW_PICTURE");
                     Add((qC2dLabelDesc*)nullptr, roFigurines, "FIGURINE_NAME");
                     qC2dElementDesc* const pCards = Add((qC2dElementDesc*)nullptr, roRoot, "POSTCARDS_FRAME");
                     // Here too the postcard grid and picture stay on the screen, under the root.
                     qC2dElementDesc& roCards = pCards ? *pCards : roRoot;
                     Add((qCUINavigableZoneDesc*)nullptr, roCards, "POSTCARDS_NAVZONE");
                     Add((qC2dPictureDesc*)nullptr, roCards, "POSTCARD_VIEW_PICTURE");
                     Add((qCUIGameButtonDesc*)nullptr, roRoot, "BACK_BUTTON");
                 }});
    v.push_back({"ProgressionMenuElementUiDesc", [Add](qCGameLevel& l) {
                     qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "ProgressionMenuElement", "ELEMENT_ROOT");
                     Add((qC2dLabelDesc*)nullptr, ro.m_oRootElement, "LEVEL_NAME_LABEL");
                     for (char const* sz : {"CHALENGES_FRAME_1", "CHALENGES_FRAME_2", "POSTCARD_FRAME", "DIAMOND_HELMET_LIST_FRAME"})
                         Add((qC2dElementDesc*)nullptr, ro.m_oRootElement, sz);
                     for (char const* sz : {"POSTCARD_LABEL", "DIAMOND_HELMET_LABEL"})
                         Add((qC2dLabelDesc*)nullptr, ro.m_oRootElement, sz);
                 }});
    v.push_back({"ProgressionMenuChalengeElementUiDesc", [Add](qCGameLevel& l) {
                     qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "ProgressionMenuChalengeElement", "CHALLENGE_ROOT");
                     // One frame for each rank that ComputeChalengeRank can give, from 0 for
                     // nothing done to 3 for gold.
                     for (char const* sz : {"RANK_0_FRAME", "RANK_1_FRAME", "RANK_2_FRAME", "RANK_3_FRAME"})
                         Add((qC2dElementDesc*)nullptr, ro.m_oRootElement, sz);
                     Add((qC2dLabelDesc*)nullptr, ro.m_oRootElement, "TITLE_LABEL");
                 }});
    v.push_back({"ProgressionMenuPostCardElementUiDesc", [Add](qCGameLevel& l) {
                     qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "ProgressionMenuPostCardElement", "CARD_ROOT");
                     Add((qC2dPictureDesc*)nullptr, ro.m_oRootElement, "POSTCARD_PICTURE");
                 }});
    v.push_back({"ProgressionMenuDiamondHelmetElementUiDesc", [Add](qCGameLevel& l) {
                     qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "ProgressionMenuDiamondHelmetElement", "HELMET_ROOT");
                     Add((qC2dLabelDesc*)nullptr, ro.m_oRootElement, "TITLE_LABEL");
                 }});
    for (char const* szLevel : {"ProgressionMenuFigurineButtonElementUiDesc", "ProgressionMenuPostCardButtonElementUiDesc"})
    {
        bool const bFigurine = szLevel[18] == 'F';
        v.push_back({szLevel, [Add, bFigurine](qCGameLevel& l) {
                         qC2dWindowDescGo& ro = WindowDescTestAddGo(l, bFigurine ? "FigurineCell" : "PostCardCell", "CELL_ROOT");
                         Add((qCUIGameButtonDesc*)nullptr, ro.m_oRootElement, "MAIN_BUTTON");
                         Add((qC2dPictureDesc*)nullptr, ro.m_oRootElement, bFigurine ? "FIGURINE_PICTURE" : "POSTCARD_PICTURE");
                     }});
    }
    return v;
}

// A fixture built by hand, so that one test can have a new game and new screens for each row.
// gtest does not call SetUp or TearDown on such an object; whatever it needs has to happen in its
// constructors and destructors.
struct qSZ4PmScreenKit : qCZ4MenuStateTest
{
    explicit qSZ4PmScreenKit(std::string const& a_sDrop) : qCZ4MenuStateTest(Z4PmScreenLevels(a_sDrop)) {}
    // gtest leaves TestBody pure virtual; without this empty body the kit could not be created as
    // an object.
    void TestBody() override {}
    // The menu pushed as the shop pushes it: the figurine chosen before the push.
    qCZ4ProgressionMenuGs& Open(int a_iFigurine)
    {
        qCZ4ProgressionMenuGs& ro = *qCTRegisterClass<qCZ4ProgressionMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4ProgressionMenuGs>();
        ro.SetFigurineToSelect(a_iFigurine);
        m_oGame.GrabStack().Push(ro);
        // The tests read the menu through this reference while it is on the stack, and leave it
        // alone once Esc has closed it.
        return ro;
    }
};

// One zone with a challenge, a postcard and a helmet, all had.
void Z4PmScreenFill(qCZ4Profile& a_ro, qCZ4GameZoneSettingGo& a_roZone)
{
    qCZ4GameStage* const pStage = qZ4NewProfileObject<qCZ4GameStage>();
    // Index 0 is used throughout: for this stage's name, for the zone's id below and for the slot
    // in which the tests register the zone.
    pStage->m_sName = qSZ4GameStages::GetGameStageShortName(0);
    a_ro.m_vpGameStages.AddParam(pStage);
    // Makes a module that is already done, adds it to the given list and returns it for use in a
    // second one.
    auto const Module = [](qCTVector<qCZ4Module*>& a_rvp, char const* a_sz) {
        qCZ4Module* const p = qZ4NewProfileObject<qCZ4Module>();
        p->m_sShortName = qCTStr<char>(a_sz);
        p->m_bState = true;
        a_rvp.AddParam(p);
        return p;
    };
    a_roZone.m_uZoneId = 0;
    // The entry is then reached as element 0, so the zone must come in without challenges; the
    // same goes for its postcards and helmets below.
    a_roZone._AddChalenge();
    qCZ4GameStage::SChallengeRow oRow;
    for (unsigned int g = 0; g < 3; ++g)
    {
        a_roZone.m_vpChalenges[0]->m_asModuleShortNames[g] = "Race"_qs;
        // All three grades share one module, made in the first turn and then read back as game
        // module 0. That holds only while the stage starts empty and Race is added before Card. As
        // the module is done, gold counts as done and the rank is 3.
        oRow.m_apModules[g] = g == 0 ? Module(pStage->m_vpGameModules, "Race") : pStage->m_vpGameModules[0];
    }
    pStage->m_vChallengeRows.AddParam(oRow);
    a_roZone._AddPostCard();
    a_roZone.m_vpPostCards[0]->m_sModuleShortName = "Card"_qs;
    // The card's module sits in the stage's game modules and in its postcard list, with its owned
    // flag in the profile, the same arrangement the totals are tested with.
    pStage->m_vpPostCards.AddParam(Module(pStage->m_vpGameModules, "Card"));
    a_ro.m_vbPostCards.AddParam(true);
    a_roZone._AddDiamondHelmet();
    a_roZone.m_vpDiamondHelmets[0]->m_sDiamondHelmetShortName = "Helmet"_qs;
    Module(pStage->m_vpDiamondHelmets, "Helmet");
}
} // namespace

TEST(qCZ4ProgressionMenuScreen, AScreenWithoutOneIdentifierOpensNavigatesAndClosesWithThatPartOff)
{
    struct qSRow
    {
        // The identifier left out; the empty name drops nothing and gives the complete screen for
        // comparison.
        char const* m_szDrop;
        // 5 opens the menu on a figurine that the profile owns, -1 asks for none.
        int m_iFigurine;                  // to select on entry
    } const aRows[] = {
        {"", 5},
        {"CATEGORY_NAVZONE", 5},
        {"FIGURINES_BUTTON", 5},
        {"PROGRESSION_FRAME", -1},
        {"FIGURINES_FRAME", 5},
        {"POSTCARDS_FRAME", -1},
        {"DETAILS_FRAME", -1},
        {"GAME_ZONES_NAVZONE", -1},
        {"GAME_ZONE_1", -1},
        {"GENERAL_PROGRESSION_LABEL", -1},
        {"FIGURINES_NAVZONE", 5},
        {"FIGURINE_VIEW_PICTURE", 5},
        {"FIGURINE_NAME", 5},
        {"POSTCARDS_NAVZONE", -1},
        {"POSTCARD_VIEW_PICTURE", -1},
        {"BACK_BUTTON", -1},
        {"LEVEL_NAME_LABEL", -1},
        {"CHALENGES_FRAME_1", -1},
        {"POSTCARD_FRAME", -1},
        {"DIAMOND_HELMET_LIST_FRAME", -1},
        {"RANK_2_FRAME", -1},
        {"TITLE_LABEL", -1},
        {"MAIN_BUTTON", 5},
        {"FIGURINE_PICTURE", 5},
        {"POSTCARD_PICTURE", -1},
    };
    for (qSRow const& r : aRows)
    {
        SCOPED_TRACE(r.m_szDrop);
        // A new kit for each row: the screens differ by the dropped name, and no menu or profile
        // of the row before can leak in.
        auto pKit = std::make_unique<qSZ4PmScreenKit>(r.m_szDrop);
        // Locals die in reverse order, so the zone and the figurine list go before the kit. The
        // menu has to be closed and both registrations undone by the end of the row.
        qCZ4GameZoneSettingGo oZone;
        qCZ4FigurineItemDescListGo oFigurines;
        Z4PmScreenFill(pKit->m_oGame.GrabProfile(), oZone);
        pKit->m_oGame.GrabProfile().m_abFigurineItems[5] = true;
        // Registered before the menu opens, so that its first frame already finds the zone and the
        // figurines.
        qCZ4ProgressionMenuGs::RegisterGameZoneSettingsGo(&oZone, 0);
        qCZ4ProgressionMenuGs::RegisterFigurineDescListGo(&oFigurines);

        qCZ4ProgressionMenuGs& ro = pKit->Open(r.m_iFigurine);
        pKit->Frame();
        // Stops the test here if there is no window, as the checks below look at parts made from
        // it.
        ASSERT_NE(ro.GetWindow(), nullptr);
        // A std::string, so that the comparisons below are of text and not of addresses.
        std::string const sDrop = r.m_szDrop;
        // The part named is off; the others are there.
        EXPECT_EQ(ro.m_pTabZone == nullptr, sDrop == "CATEGORY_NAVZONE");
        EXPECT_EQ(ro.m_pFigurinesZone == nullptr, sDrop == "FIGURINES_NAVZONE");
        // The viewer needs both its picture and the grid that drives it; losing either leaves it
        // uninitialised. Losing FIGURINES_FRAME does not, since picture and grid are then under
        // the root.
        EXPECT_EQ(ro.m_oFigurineViewer.IsInitialized(), sDrop != "FIGURINE_VIEW_PICTURE" && sDrop != "FIGURINES_NAVZONE");
        EXPECT_EQ(ro.m_oPostCardViewer.IsInitialized(), sDrop != "POSTCARD_VIEW_PICTURE" && sDrop != "POSTCARDS_NAVZONE");
        EXPECT_EQ(ro.m_pBackButton == nullptr, sDrop == "BACK_BUTTON");
        // An entry needs the frame it is shown in and the zone of buttons. A single missing
        // button, as in the GAME_ZONE_1 row, must not cost zone 0 its entry.
        bool const bEntries = sDrop != "DETAILS_FRAME" && sDrop != "GAME_ZONES_NAVZONE";
        EXPECT_EQ(ro.m_aoGameZones[0].GetWindow() != nullptr, bEntries);
        if (bEntries)
        {
            // The zone's one challenge belongs in the first frame. Without that frame it is left
            // out and does not move to CHALENGES_FRAME_2.
            EXPECT_EQ(ro.m_aoGameZones[0].m_vpChalenges.GetLength(), sDrop == "CHALENGES_FRAME_1" ? 0u : 1u);
        }
        // Null in the row that drops the grid itself, which has been checked above.
        if (ro.m_pFigurinesZone)
        {
            // One button for each of the 23 figurines, or an empty grid if the cells have no
            // button to offer.
            EXPECT_EQ(ro.m_pFigurinesZone->m_vpNavigables.GetLength(), sDrop == "MAIN_BUTTON" ? 0u : 23u);
        }
        // Nothing is compared between the strokes; the point is that the menu survives moving and
        // confirming with the part missing.
        for (uint32_t uKey : {qSInputKey::KEY_Left, qSInputKey::KEY_Down, qSInputKey::KEY_Right, qSInputKey::KEY_Return})
            pKit->Strike(uKey);
        // Esc must close the menu in the BACK_BUTTON row too, so the key cannot depend on the
        // button.
        pKit->Strike(qSInputKey::KEY_Esc);
        EXPECT_EQ(pKit->m_oGame.GrabStack().GetCount(), 0u) << "back closes the menu";
        qCZ4ProgressionMenuGs::UnregisterGameZoneSettingsGo(&oZone, 0);
        qCZ4ProgressionMenuGs::UnregisterFigurineDescListGo(&oFigurines);
    }
}

// The figurine grid drives the viewer: the figurine the menu opens on has its
// mesh shown from the first frame, and moving to its left neighbour replaces it
// with that one's mesh (its not-owned model, as it is not owned).
TEST(qCZ4ProgressionMenuScreen, TheFigurineOpenedOnIsShownAndMovingAcrossTheGridReplacesIt)
{
    auto pKit = std::make_unique<qSZ4PmScreenKit>("");
    qCZ4GameZoneSettingGo oZone;
    qCZ4FigurineItemDescListGo oFigurines;
    // Both models of figurines 4 and 5 get a geometry, so that a wrong choice between owned and
    // not owned would show. They can share one path because the checks compare the addresses of
    // the settings, not the geometry.
    for (unsigned int u : {4u, 5u})
        for (qCBasicAnimaticMeshSettings* p : {&oFigurines.GrabItemDesc(u).m_oOwnedMesh, &oFigurines.GrabItemDesc(u).m_oNotOwnedMesh})
            p->m_rrGeometry = qCResourceRef("Ui"_qs, "Meshes/Figurine.geo.ot"_qs, nullptr);
    Z4PmScreenFill(pKit->m_oGame.GrabProfile(), oZone);
    pKit->m_oGame.GrabProfile().m_abFigurineItems[5] = true;
    qCZ4ProgressionMenuGs::RegisterGameZoneSettingsGo(&oZone, 0);
    qCZ4ProgressionMenuGs::RegisterFigurineDescListGo(&oFigurines);

    qCZ4ProgressionMenuGs& ro = pKit->Open(5);
    pKit->Frame();
    ASSERT_NE(ro.m_pFigurinesZone, nullptr);
    EXPECT_TRUE(ro.m_pFigurinesZone->IsVisibleRecursive());
    EXPECT_EQ(ro.m_pFigurinesZone->GetCurrent(), ro.m_apFigurineButtons[5]);
    // Collects anew at each call, so the same lambda serves before and after the key stroke. It
    // gives the settings of each geometry that the viewer holds.
    auto const Shown = [&ro] {
        std::vector<qCBasicAnimaticMeshSettings const*> v;
        for (qCZ4MeshViewer::qSGeom const* p : ro.m_oFigurineViewer.GetGeoms())
            v.push_back(p->m_pSettings);
        return v;
    };
    // Comparing whole lists also proves that exactly one mesh is shown.
    EXPECT_EQ(Shown(), std::vector<qCBasicAnimaticMeshSettings const*>{&oFigurines.GetItemDesc(5).m_oOwnedMesh});
    // In the grid of six columns figurine 5 is the last of the first row, so its left neighbour is
    // figurine 4.
    pKit->Strike(qSInputKey::KEY_Left);
    EXPECT_EQ(ro.m_pFigurinesZone->GetCurrent(), ro.m_apFigurineButtons[4]);
    // Figurine 5 must be gone from the list, not merely joined by figurine 4.
    EXPECT_EQ(Shown(), std::vector<qCBasicAnimaticMeshSettings const*>{&oFigurines.GetItemDesc(4).m_oNotOwnedMesh});
    pKit->Strike(qSInputKey::KEY_Esc);
    EXPECT_EQ(pKit->m_oGame.GrabStack().GetCount(), 0u);
    qCZ4ProgressionMenuGs::UnregisterGameZoneSettingsGo(&oZone, 0);
    qCZ4ProgressionMenuGs::UnregisterFigurineDescListGo(&oFigurines);
}
