// The progression menu on the generated screens, headless: the tab opened on
// entry, the zone list and one zone's entry, the figurine grid and the mesh
// its current figurine puts in the viewer, the postcard grid, and a menu
// entered before the zone settings or the figurine list are registered.
#include "tools/qContentMake/qContentProgression_testutil.h"

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Render/qMaterial.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "tools/qContentMake/qContentBonus.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
char const* const c_szProgressHeroModel = "Personnages/Heros/Grummet/Her_Grummet01.fbx";

std::string ProgressCurrent(qCUINavigableZone const* a_pZone)
{
    qCUINavigable const* const p = a_pZone ? a_pZone->GetCurrent() : nullptr;
    return p ? std::string(p->m_sIdentifier.m_sz) : std::string("<none>");
}

void ProgressMissing(qCResourceRef const& a_rRef, qILibrary const&, void* a_pContext)
{
    *static_cast<std::string*>(a_pContext) += std::string(a_rRef.m_sArchiveId.m_sz) + "/" + a_rRef.m_sStreamId.m_sz + "\n";
}

std::string ProgressTitle(qCUIWindow const* a_p)
{
    return a_p ? std::string(a_p->m_sTitle.m_sz) : std::string("<none>");
}

class qCContentProgressionTest : public ::testing::Test, public qCProgressionWorld
{
};
} // namespace

// The figurine tab opens when the opener set a figurine, else the postcard
// tab for a postcard, else the progression tab; each frame but the open
// one is hidden, and both choices are forgotten once the menu is in.
TEST_F(qCContentProgressionTest, TheTabOpenedFollowsWhatTheOpenerAskedToSelect)
{
    ASSERT_TRUE(m_bTree);
    Register();
    AddZone(0, {{}, {true}, {}});
    m_pGame->GrabProfile().m_abFigurineItems[5] = true;
    struct qSRow
    {
        int m_iFigurine, m_iPostCard;
        unsigned int m_uTab;
        char const* m_szButton;
    } const aRows[] = {
        {-1, -1, qCZ4ProgressionMenuGs::TabProgression, "PROGRESSION_BUTTON"},
        {5, -1, qCZ4ProgressionMenuGs::TabFigurines, "FIGURINES_BUTTON"},
        {-1, 0, qCZ4ProgressionMenuGs::TabPostCards, "POSTCARDS_BUTTON"},
        {5, 0, qCZ4ProgressionMenuGs::TabFigurines, "FIGURINES_BUTTON"},
        // A figurine not owned still opens its tab.
        {4, -1, qCZ4ProgressionMenuGs::TabFigurines, "FIGURINES_BUTTON"},
    };
    for (qSRow const& r : aRows)
    {
        SCOPED_TRACE(std::to_string(r.m_iFigurine) + " " + std::to_string(r.m_iPostCard));
        EXPECT_EQ(qCZ4ProgressionMenuGs::ChooseInitialTab(r.m_iFigurine, r.m_iPostCard), r.m_uTab);
        qCZ4ProgressionMenuGs& ro = Open(r.m_iFigurine, r.m_iPostCard);
        ASSERT_NE(ro.GetWindow(), nullptr);
        EXPECT_EQ(ProgressCurrent(ro.m_pTabZone), r.m_szButton);
        for (unsigned int u = 0; u < qCZ4ProgressionMenuGs::TabCount; ++u)
        {
            ASSERT_NE(ro.m_apTabFrames[u], nullptr);
            EXPECT_EQ(ro.m_apTabFrames[u]->IsVisible(), u == r.m_uTab) << u;
        }
        EXPECT_EQ(ro.m_iFigurineToSelect, -1);
        EXPECT_EQ(ro.m_iPostCardToSelect, -1);
        m_pGame->GrabStack().PopAll();
    }
}

// Ten zone buttons, the last four (debug zones) hidden; the first zone's
// entry shows, and choosing another zone shows its entry alone.
TEST_F(qCContentProgressionTest, ZonesSixToNineAreHiddenAndAZoneShowsItsEntryAlone)
{
    ASSERT_TRUE(m_bTree);
    Register();
    for (unsigned int z = 0; z < qSZ4GameStages::Count; ++z)
        AddZone(z, {{}, {}, {}});
    qCZ4ProgressionMenuGs& ro = Open();
    for (unsigned int z = 0; z < qSZ4GameStages::Count; ++z)
    {
        ASSERT_NE(ro.m_apGameZoneButtons[z], nullptr) << z;
        EXPECT_EQ(ro.m_apGameZoneButtons[z]->IsVisible(), z < 6) << z;
        ASSERT_NE(ro.m_aoGameZones[z].GetWindow(), nullptr) << z;
        EXPECT_EQ(ro.m_aoGameZones[z].GetWindow()->IsVisible(), z == 0) << z;
    }
    EXPECT_EQ(ProgressCurrent(ro.m_pGameZonesZone), "GAME_ZONE_1");
    ro.m_pGameZonesZone->_SetCurrent(*ro.m_apGameZoneButtons[3]);
    for (unsigned int z = 0; z < qSZ4GameStages::Count; ++z)
        EXPECT_EQ(ro.m_aoGameZones[z].GetWindow()->IsVisible(), z == 3) << z;
}

// A zone of three challenges shows the first two, each with the frame of
// its rank alone (counted from gold down); its postcards and helmets in
// their places, the ones not had greyed, with their counts; and the
// totals of every zone under the list.
TEST_F(qCContentProgressionTest, AZonesEntryShowsTwoChallengesTheirRanksAndItsCounts)
{
    ASSERT_TRUE(m_bTree);
    Register();
    AddZone(0, {{{false, true, false}, {false, false, false}, {true, true, true}}, {false, true}, {true, false, false}});
    qCZ4ProgressionMenuGs& ro = Open();
    qCZ4ProgressionMenuElementGameUi const& roZone = ro.m_aoGameZones[0];
    ASSERT_EQ(roZone.m_vpChalenges.GetLength(), 2u) << "only two challenges have a place";
    struct qSRow
    {
        unsigned int m_uChallenge, m_uRank;
    } const aRows[] = {{0, 2}, {1, 0}};
    for (qSRow const& r : aRows)
    {
        qCZ4ProgressionMenuChalengeElementGameUi const& roRow = *roZone.m_vpChalenges[r.m_uChallenge];
        EXPECT_EQ(roRow.m_uRank, r.m_uRank) << r.m_uChallenge;
        EXPECT_EQ(roRow.GetWindow()->m_pParent, roZone.m_apChalengeFrames[r.m_uChallenge]);
        for (unsigned int k = 0; k <= 3; ++k)
        {
            ASSERT_NE(roRow.m_apRankFrames[k], nullptr);
            EXPECT_EQ(roRow.m_apRankFrames[k]->IsVisible(), k == r.m_uRank) << r.m_uChallenge << " rank frame " << k;
        }
    }
    // Postcard j at x = j widths, greyed when not owned.
    ASSERT_EQ(roZone.m_vpPostCards.GetLength(), 2u);
    for (unsigned int j = 0; j < 2; ++j)
    {
        qCUIWindow const& roCard = *roZone.m_vpPostCards[j]->GetWindow();
        EXPECT_EQ(roCard.GetPos().m_iX, int(j) * roCard.GetWidth()) << j;
        auto const* const pPicture = roCard.FindChildByIdentifierRecT<qCUIPicture>("POSTCARD_PICTURE"_qs);
        ASSERT_NE(pPicture, nullptr);
        EXPECT_EQ(pPicture->m_cTint, j == 1 ? qColors::White : c_cZ4Menu_Disabled) << j;
    }
    // Helmet i at y = i heights, its title greyed while not done.
    ASSERT_EQ(roZone.m_vpDiamondHelmets.GetLength(), 3u);
    for (unsigned int i = 0; i < 3; ++i)
    {
        qCUIWindow const& roRow = *roZone.m_vpDiamondHelmets[i]->GetWindow();
        EXPECT_EQ(roRow.GetPos().m_iY, int(i) * roRow.GetHeight()) << i;
        auto const* const pTitle = roRow.FindChildByIdentifierRecT<qCUILabel>("TITLE_LABEL"_qs);
        ASSERT_NE(pTitle, nullptr);
        EXPECT_EQ(ProgressTitle(pTitle), "Z0Helmet" + std::to_string(i)) << "no title set: the name";
        EXPECT_EQ(pTitle->m_cTextColor == c_cZ4Menu_Disabled, i != 0) << i;
    }
    EXPECT_EQ(ProgressTitle(roZone.m_pPostCardLabel), "1/2");
    EXPECT_EQ(ProgressTitle(roZone.m_pDiamondHelmetLabel), "1/3");
    // Helmets 1 of 3, counted modules (nine of the challenges, two of the
    // postcards) 4 of 11 done, postcards 1 of 2: 8.33 + 18.18 + 12.5 = 39.02.
    EXPECT_EQ(ProgressTitle(ro.m_pGeneralProgressionLabel), "39%");
    EXPECT_EQ(ProgressTitle(ro.m_pGeneralPostCardLabel), "1/2");
    EXPECT_EQ(ProgressTitle(ro.m_pGeneralDiamondHelmetLabel), "1/3");
}

// The 23 figurines in rows of six cells, the ones not owned in black.
TEST_F(qCContentProgressionTest, FigurinesFillSixColumnsAndTheOnesNotOwnedAreBlack)
{
    ASSERT_TRUE(m_bTree);
    Register();
    for (unsigned int u : {0u, 7u, 22u})
        m_pGame->GrabProfile().m_abFigurineItems[u] = true;
    qCZ4ProgressionMenuGs& ro = Open();
    ASSERT_NE(ro.m_pFigurinesZone, nullptr);
    EXPECT_EQ(ro.m_pFigurinesZone->m_vpNavigables.GetLength(), qCZ4ProgressionMenuGs::c_uFigurineCount);
    qCUIWindow const* const pFirst = ro.m_aoFigurineButtons[0].GetWindow();
    ASSERT_NE(pFirst, nullptr);
    int const iW = pFirst->GetWidth(), iH = pFirst->GetHeight();
    EXPECT_EQ(iW, ro.m_pFigurinesZone->GetWidth() / 6) << "a sixth of the grid";
    struct qSRow
    {
        unsigned int m_uIndex;
        int m_iColumn, m_iRow;
        bool m_bOwned;
    } const aRows[] = {{0, 0, 0, true}, {5, 5, 0, false}, {6, 0, 1, false}, {7, 1, 1, true}, {13, 1, 2, false}, {22, 4, 3, true}};
    for (qSRow const& r : aRows)
    {
        SCOPED_TRACE(r.m_uIndex);
        qCUIWindow const* const pCell = ro.m_aoFigurineButtons[r.m_uIndex].GetWindow();
        ASSERT_NE(pCell, nullptr);
        EXPECT_EQ(pCell->GetPos().m_iX, r.m_iColumn * iW);
        EXPECT_EQ(pCell->GetPos().m_iY, r.m_iRow * iH);
        auto const* const pPicture = pCell->FindChildByIdentifierRecT<qCUIPicture>("FIGURINE_PICTURE"_qs);
        ASSERT_NE(pPicture, nullptr);
        EXPECT_EQ(pPicture->m_cTint, r.m_bOwned ? qColors::White : qCColor(0.0f, 0.0f, 0.0f, 1.0f));
    }
    // Down from the first goes to the seventh: a grid of six columns.
    EXPECT_EQ(ro.m_apFigurineButtons[0]->GetDownNeighbour(), ro.m_apFigurineButtons[6]);
    EXPECT_EQ(ro.m_apFigurineButtons[5]->GetRightNeighbour(), nullptr);
}

// As the shop opens it after buying figurine 5: the figurine tab with 5
// current, its name, and its own model in the viewer through the figurine
// shader; moving left releases 5 (its model goes) and presses 4 (not
// owned: its not-owned model comes, with no name); right brings 5 back.
TEST_F(qCContentProgressionTest, FigurineFiveFromTheShopIsShownAndMovingSwapsTheModel)
{
    ASSERT_TRUE(m_bTree);
    Register();
    m_pGame->GrabProfile().m_abFigurineItems[5] = true;
    SetFigurine(5, c_szProgressHeroModel, qContentBonus::c_szGemModel);
    SetFigurine(4, c_szProgressHeroModel, qContentBonus::c_szGemModel);
    qCZ4FigurineItemDesc const& ro5 = m_pFigurines->GetItemDesc(5);
    qCZ4FigurineItemDesc const& ro4 = m_pFigurines->GetItemDesc(4);
    // Everything it reads is in the tree: screens, the viewers' scenes of "Ui", the model, the shader.
    std::string sMissing;
    qSetResourceMissingHook(&ProgressMissing, &sMissing);
    qCZ4ProgressionMenuGs& ro = Open(5);
    qSetResourceMissingHook(nullptr, nullptr);
    EXPECT_EQ(sMissing, "");
    ASSERT_NE(ro.m_apTabFrames[qCZ4ProgressionMenuGs::TabFigurines], nullptr);
    EXPECT_TRUE(ro.m_apTabFrames[qCZ4ProgressionMenuGs::TabFigurines]->IsVisible());
    EXPECT_EQ(ro.m_pFigurinesZone->GetCurrent(), ro.m_apFigurineButtons[5]);
    EXPECT_EQ(ProgressTitle(ro.m_pFigurineName), ro5.m_lsTitle.GetSentenceIfSet().m_sz);
    EXPECT_NE(ProgressTitle(ro.m_pFigurineName), "");
    ASSERT_TRUE(ro.m_oFigurineViewer.IsInitialized());
    ASSERT_EQ(ro.m_oFigurineViewer.GetGeoms().GetLength(), 1u);
    qCZ4MeshViewer::qSGeom const& roGeom = *ro.m_oFigurineViewer.GetGeoms()[0];
    EXPECT_EQ(roGeom.m_pSettings, &ro5.m_oOwnedMesh);
    ASSERT_NE(roGeom.m_oObject.GetGeometry(), nullptr) << "the hero model loads from the tree";
    ASSERT_NE(roGeom.m_aoOverrides[0].m_pMaterial.Get(), nullptr) << "the model's material is cloned";
    qCResourceRef const& roShader = roGeom.m_aoOverrides[0].m_pMaterial->m_oShaderRef;
    EXPECT_STREQ(roShader.m_sArchiveId.m_sz, "shaders");
    EXPECT_STREQ(roShader.m_sStreamId.m_sz, "Z4_DiffuseNS_Figurine.px.ot");

    Strike(qSInputKey::KEY_Left);
    EXPECT_EQ(ro.m_pFigurinesZone->GetCurrent(), ro.m_apFigurineButtons[4]);
    ASSERT_EQ(ro.m_oFigurineViewer.GetGeoms().GetLength(), 1u);
    EXPECT_EQ(ro.m_oFigurineViewer.GetGeoms()[0]->m_pSettings, &ro4.m_oNotOwnedMesh);
    EXPECT_EQ(ProgressTitle(ro.m_pFigurineName), "");
    Strike(qSInputKey::KEY_Right);
    EXPECT_EQ(ro.m_pFigurinesZone->GetCurrent(), ro.m_apFigurineButtons[5]);
    ASSERT_EQ(ro.m_oFigurineViewer.GetGeoms().GetLength(), 1u);
    EXPECT_EQ(ro.m_oFigurineViewer.GetGeoms()[0]->m_pSettings, &ro5.m_oOwnedMesh);
}

// The postcards the profile has modules of, in zone order; each place is
// also the owned-flag index: owned in their own colour, the one to select
// white and current, the others black.
TEST_F(qCContentProgressionTest, PostcardsFillTheGridInZoneOrderWithTheirOwnedColours)
{
    ASSERT_TRUE(m_bTree);
    Register();
    AddZone(0, {{}, {true, false}, {}});
    AddZone(2, {{}, {true}, {}});
    qCZ4ProgressionMenuGs& ro = Open(-1, 2);
    ASSERT_EQ(ro.m_vpPostCardButtons.GetLength(), 3u);
    EXPECT_EQ(ro.m_vpPostCardDescs[0], m_apZones[0]->m_vpPostCards[0]);
    EXPECT_EQ(ro.m_vpPostCardDescs[1], m_apZones[0]->m_vpPostCards[1]);
    EXPECT_EQ(ro.m_vpPostCardDescs[2], m_apZones[2]->m_vpPostCards[0]);
    qCColor const acTints[] = {qColors::White, qCColor(0.0f, 0.0f, 0.0f, 1.0f), qColors::White};
    for (unsigned int p = 0; p < 3; ++p)
    {
        qCUIWindow const& roCell = *ro.m_vpPostCardButtons[p]->GetWindow();
        EXPECT_EQ(roCell.GetPos().m_iX, int(p) * roCell.GetWidth()) << p;
        auto const* const pPicture = roCell.FindChildByIdentifierRecT<qCUIPicture>("POSTCARD_PICTURE"_qs);
        ASSERT_NE(pPicture, nullptr);
        EXPECT_EQ(pPicture->m_cTint, acTints[p]) << p;
    }
    EXPECT_EQ(ro.m_pPostCardsZone->GetCurrent(), ro.m_vpPostCardMainButtons[2]);
    EXPECT_TRUE(ro.m_apTabFrames[qCZ4ProgressionMenuGs::TabPostCards]->IsVisible());
}

// Entered before its zone settings and figurine list are registered, the
// menu builds empty tabs and empty zone entries (it used to read them
// unchecked); totals still come from the profile.
TEST_F(qCContentProgressionTest, AMenuEnteredBeforeItsRegistriesShowsEmptyTabs)
{
    ASSERT_TRUE(m_bTree);
    AddZone(0, {{{true, false, false}}, {true}, {true}});
    m_pGame->GrabProfile().m_abFigurineItems[5] = true;
    qCZ4ProgressionMenuGs& ro = Open(5, 0);
    ASSERT_NE(ro.GetWindow(), nullptr);
    EXPECT_EQ(ro.m_pFigurinesZone->m_vpNavigables.GetLength(), 0u);
    EXPECT_EQ(ro.m_oFigurineViewer.GetGeoms().GetLength(), 0u);
    EXPECT_EQ(ro.m_vpPostCardButtons.GetLength(), 0u);
    for (unsigned int z = 0; z < qSZ4GameStages::Count; ++z)
    {
        EXPECT_EQ(ro.m_aoGameZones[z].m_vpChalenges.GetLength(), 0u) << z;
        EXPECT_EQ(ProgressTitle(ro.m_aoGameZones[z].m_pPostCardLabel), "") << z;
    }
    EXPECT_EQ(ProgressTitle(ro.m_pGeneralPostCardLabel), "1/1");
    // Moving and going back work on the empty tab.
    Strike(qSInputKey::KEY_Right);
    EXPECT_EQ(m_pGame->GrabStack().GetCount(), 1u);
}

// Back pops the menu, its viewers end with it, and the state below has the focus again.
TEST_F(qCContentProgressionTest, BackPopsTheMenuAndEndsItsViewers)
{
    ASSERT_TRUE(m_bTree);
    Register();
    qSEngineCallLog oLog;
    qCRecordingState* const pBelow = qNewRecordingState(&oLog, "Below");
    m_pGame->GrabStack().Push(*pBelow);
    Frame();
    qCZ4ProgressionMenuGs& ro = Open();
    EXPECT_TRUE(ro.m_oFigurineViewer.IsInitialized());
    EXPECT_TRUE(ro.m_oPostCardViewer.IsInitialized());
    oLog.m_s.clear();
    Strike(qSInputKey::KEY_Esc);
    EXPECT_EQ(m_pGame->GrabStack().GetTop(), pBelow);
    EXPECT_NE(oLog.m_s.find("Below.OnGainFocus"), std::string::npos) << oLog.m_s;
    m_pGame->GrabStack().PopAll();   // before the log goes
}
