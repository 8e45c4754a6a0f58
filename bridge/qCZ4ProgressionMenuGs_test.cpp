// The progression menu's numbers: the totals and percentage of a profile,
// a challenge's rank and the grid's places.
#include "bridge/qCZ4GameZoneSettingGo.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ShopItemDesc.h"

namespace
{
// Adds a new module to the end of a_rvp and returns the same pointer, so that a caller can put one
// module into a second list as well, as the postcards and the challenge rows below need.
qCZ4Module* qZ4PmAddModule(qCTVector<qCZ4Module*>& a_rvp, std::string const& a_sName, bool a_bState, bool a_bCount)
{
    qCZ4Module* const p = qZ4NewProfileObject<qCZ4Module>();
    p->m_sShortName = qCTString<char>(a_sName.c_str());
    p->m_bState = a_bState;
    p->m_bCountForProgress = a_bCount;
    a_rvp.AddParam(p);
    return p;
}

// Counts of one stage: modules counting toward progress (and done), postcards
// (and owned), helmets (and done), plus one module that does not count.
struct qSZ4PmStage
{
    // Each done or owned figure marks the leading modules of its kind: 3 modules with 2 done gives
    // M0 and M1 done and M2 open. The rows below fill the fields by position, so their order here
    // must not change.
    unsigned int m_uModules, m_uModulesDone, m_uPostCards, m_uPostCardsOwned, m_uHelmets, m_uHelmetsDone;
};

// Appends one stage for each entry and clears nothing, so a caller wanting exact totals passes a
// fresh profile. The owned flags of all stages go into one list of the profile: {2, 1, 2, 0, 2, 1}
// followed by {1, 0, 1, 1, 1, 0} leaves false, false, true there.
void qZ4PmFill(qCZ4Profile& a_ro, std::initializer_list<qSZ4PmStage> a_lStages)
{
    for (qSZ4PmStage const& r : a_lStages)
    {
        qCZ4GameStage* const pStage = qZ4NewProfileObject<qCZ4GameStage>();
        pStage->m_sName = "Capitale"_qs;
        a_ro.m_vpGameStages.AddParam(pStage);
        for (unsigned int u = 0; u < r.m_uModules; ++u)
            qZ4PmAddModule(pStage->m_vpGameModules, "M" + std::to_string(u), u < r.m_uModulesDone, true);
        // Neither done nor counted: were it taken into the totals, the "everything done" row could
        // not reach 100.
        qZ4PmAddModule(pStage->m_vpGameModules, "Uncounted", false, false);
        for (unsigned int u = 0; u < r.m_uPostCards; ++u)
        {
            // A postcard module is a game module; its owned flag lies in the profile.
            pStage->m_vpPostCards.AddParam(qZ4PmAddModule(pStage->m_vpGameModules, "P" + std::to_string(u), false, false));
            // Pushed in the same turn as the postcard itself, because a flag belongs to a card
            // only by its place in the order of stages and cards.
            a_ro.m_vbPostCards.AddParam(u < r.m_uPostCardsOwned);
        }
        // Helmets carry no count flag, yet the rows expect them in the helmet totals: those go by
        // the helmet list and not by that flag.
        for (unsigned int u = 0; u < r.m_uHelmets; ++u)
            qZ4PmAddModule(pStage->m_vpDiamondHelmets, "H" + std::to_string(u), u < r.m_uHelmetsDone, false);
    }
}
} // namespace

// The expected values weigh counted modules at 50, postcards at 25 and helmets at 25. With 2 of 3
// modules, 1 of 2 postcards and the only helmet done, that is 33.33 + 12.5 + 25. A kind with no
// entry at all makes the whole percentage 0, even where the other kinds are complete.
TEST(qCZ4ProgressionMenuGs, PercentageTable)
{
    struct qSRow
    {
        char const* m_szName;
        // An initializer_list only points at its array. The arrays live as long as aRows because
        // the rows are brace-initialised in place; a row built elsewhere and copied in would be
        // left with a dangling list.
        std::initializer_list<qSZ4PmStage> m_lStages;
        unsigned int m_uPercent;
        unsigned int m_uPostCardsOwned, m_uPostCards, m_uHelmetsDone, m_uHelmets;
    };
    qSRow const aRows[] = {
        {"everything done", {{4, 4, 2, 2, 3, 3}, {2, 2, 1, 1, 1, 1}}, 100, 3, 3, 4, 4},
        {"all modules and postcards, no helmet done", {{4, 4, 2, 2, 3, 0}, {2, 2, 1, 1, 1, 0}}, 75, 3, 3, 0, 4},
        {"no helmet module at all", {{4, 4, 2, 2, 0, 0}}, 0, 2, 2, 0, 0},
        {"no counted module", {{0, 0, 2, 2, 1, 1}}, 0, 2, 2, 1, 1},
        {"no postcard", {{2, 2, 0, 0, 1, 1}}, 0, 0, 0, 1, 1},
        // 25 + 33.33 + 12.5 = 70.83: truncated, not rounded.
        {"truncation", {{3, 2, 2, 1, 1, 1}}, 70, 1, 2, 1, 1},
        // 8.33 + 16.67 + 8.33 over two stages whose owned flags follow the stage order.
        {"a third of each across stages", {{2, 1, 2, 0, 2, 1}, {1, 0, 1, 1, 1, 0}}, 33, 1, 3, 1, 3},
    };
    for (qSRow const& r : aRows)
    {
        SCOPED_TRACE(r.m_szName);
        // A new profile for each row, since qZ4PmFill adds to what is there.
        qCZ4Profile o;
        qZ4PmFill(o, r.m_lStages);
        qCZ4ProgressionMenuGs::qSTotals const t = qCZ4ProgressionMenuGs::ComputeTotals(o);
        EXPECT_EQ(qCZ4ProgressionMenuGs::ComputePercentage(t), r.m_uPercent);
        EXPECT_EQ(t.m_uPostCardsOwned, r.m_uPostCardsOwned);
        EXPECT_EQ(t.m_uPostCards, r.m_uPostCards);
        EXPECT_EQ(t.m_uHelmetsDone, r.m_uHelmetsDone);
        EXPECT_EQ(t.m_uHelmets, r.m_uHelmets);
    }
}

TEST(qCZ4ProgressionMenuGs, AProfileWithoutStagesShowsNothingOfNothing)
{
    // Every total is zero here, so the percentage must come out as 0 without a division by one of
    // them.
    qCZ4Profile o;
    qCZ4ProgressionMenuGs::qSTotals const t = qCZ4ProgressionMenuGs::ComputeTotals(o);
    EXPECT_EQ(qCZ4ProgressionMenuGs::ComputePercentage(t), 0u);
    EXPECT_EQ(t.m_uPostCards, 0u);
    EXPECT_EQ(t.m_uPostCardsOwned, 0u);
    EXPECT_EQ(t.m_uHelmets, 0u);
    EXPECT_EQ(t.m_uHelmetsDone, 0u);
}

// The rank is the place of the highest grade done, counted from 1, whatever the grades below it
// say: silver alone gives 2, just as bronze and silver together do.
TEST(qCZ4ProgressionMenuGs, ChallengeRankCountsFromTheTopGradeDown)
{
    struct qSRow
    {
        bool m_abDone[3];       // bronze, silver, gold modules done
        unsigned int m_uRank;
    };
    qSRow const aRows[] = {
        {{false, false, false}, 0}, {{true, false, false}, 1}, {{false, true, false}, 2}, {{true, true, false}, 2},
        {{false, false, true}, 3},  {{true, false, true}, 3},  {{true, true, true}, 3},
    };
    for (qSRow const& r : aRows)
    {
        // The flags print as digits, so a failure in the row with only silver done is traced as
        // "010".
        SCOPED_TRACE(std::to_string(r.m_abDone[0]) + std::to_string(r.m_abDone[1]) + std::to_string(r.m_abDone[2]));
        qCZ4Profile o;
        qCZ4GameStage* const pStage = qZ4NewProfileObject<qCZ4GameStage>();
        o.m_vpGameStages.AddParam(pStage);
        qCZ4GameStage::SChallengeRow oRow;
        qCZ4ChalengeDesc oDesc;
        for (unsigned int g = 0; g < 3; ++g)
        {
            // One name serves both the description, which knows modules by short name, and the
            // stage's row, which points at them, so both speak of the same three modules.
            std::string const sName = "Race" + std::to_string(g);
            oDesc.m_asModuleShortNames[g] = qCTString<char>(sName.c_str());
            oRow.m_apModules[g] = qZ4PmAddModule(pStage->m_vpGameModules, sName, r.m_abDone[g], true);
        }
        pStage->m_vChallengeRows.AddParam(oRow);
        EXPECT_EQ(qCZ4ProgressionMenuGs::ComputeChalengeRank(o, oDesc), r.m_uRank);
    }
}

// The column is the index modulo 6 and the row the index divided by 6, each times the cell size.
// Index 22 lies in column 4 of row 3, which with cells of 50 by 30 gives 200, 90.
TEST(qCZ4ProgressionMenuGs, TheGridFillsSixColumnsRowByRow)
{
    struct qSRow
    {
        unsigned int m_uIndex;
        int m_iX, m_iY;
    };
    qSRow const aRows[] = {{0, 0, 0}, {5, 250, 0}, {6, 0, 30}, {13, 50, 60}, {22, 200, 90}};
    for (qSRow const& r : aRows)
    {
        SCOPED_TRACE(r.m_uIndex);
        qCInt2 const i2 = qCZ4ProgressionMenuGs::GetGridPlace(r.m_uIndex, qCInt2(50, 30));
        EXPECT_EQ(i2.m_iX, r.m_iX);
        EXPECT_EQ(i2.m_iY, r.m_iY);
    }
}

TEST(qCZ4ProgressionMenuGs, FigurinesWithoutARegisteredListGiveNothingAndWithOneFollowOwnership)
{
    qCZ4Profile o;
    // Owned before any list is registered, to show that ownership alone yields no mesh.
    o.m_abFigurineItems[5] = true;
    // The registered list is static and shared by all tests of the program, so the null checks
    // below hold only if no earlier test left one behind.
    ASSERT_EQ(qCZ4ProgressionMenuGs::g_pFigurineDescListGo, nullptr);
    for (unsigned int u : {0u, 5u, 22u})
    {
        EXPECT_EQ(qCZ4ProgressionMenuGs::GetFigurineDesc(u), nullptr);
        EXPECT_EQ(qCZ4ProgressionMenuGs::GetFigurineMesh(o, u), nullptr);
    }
    qCZ4FigurineItemDescListGo oList;
    qCZ4ProgressionMenuGs::RegisterFigurineDescListGo(&oList);
    // Addresses are compared: the menu hands out pointers into the registered list, which must
    // therefore outlive their use.
    EXPECT_EQ(qCZ4ProgressionMenuGs::GetFigurineDesc(5), &oList.GetItemDesc(5));
    EXPECT_EQ(qCZ4ProgressionMenuGs::GetFigurineMesh(o, 5), &oList.GetItemDesc(5).m_oOwnedMesh);
    EXPECT_EQ(qCZ4ProgressionMenuGs::GetFigurineMesh(o, 4), &oList.GetItemDesc(4).m_oNotOwnedMesh);
    // The count is one past the last valid index and must give null, not an entry.
    EXPECT_EQ(qCZ4ProgressionMenuGs::GetFigurineDesc(qCZ4ProgressionMenuGs::c_uFigurineCount), nullptr);
    // oList dies with this test, so the static pointer has to let go of it first.
    qCZ4ProgressionMenuGs::UnregisterFigurineDescListGo(&oList);
}

TEST(qCZ4ProgressionMenuGs, TheFirstCurrentFigurineIsTheOneToSelectOnlyWhenOwned)
{
    qCZ4Profile o;
    o.m_abFigurineItems[5] = true;
    struct qSRow
    {
        int m_iToSelect;
        unsigned int m_uFirst;
    };
    // Only figurine 5 is owned. An unowned figurine, no choice (-1) and indices past the end all
    // fall back to 0, which is itself not owned: the fallback asks for no ownership.
    qSRow const aRows[] = {{5, 5}, {4, 0}, {-1, 0}, {23, 0}, {1000, 0}};
    for (qSRow const& r : aRows)
        EXPECT_EQ(qCZ4ProgressionMenuGs::ChooseFirstFigurine(o, r.m_iToSelect), r.m_uFirst) << r.m_iToSelect;
}

TEST(qCZ4ProgressionMenuGs, ThePostcardGridSkipsAbsentZonesAndPostcardsTheProfileLacks)
{
    qCZ4Profile o;
    qCZ4GameStage* const pStage = qZ4NewProfileObject<qCZ4GameStage>();
    o.m_vpGameStages.AddParam(pStage);
    // No owned flag is added for these cards, and the grid still lists them: it asks whether the
    // profile has the module, not whether the card is owned.
    for (char const* sz : {"CardA", "CardB", "CardC"})
        pStage->m_vpPostCards.AddParam(qZ4PmAddModule(pStage->m_vpGameModules, sz, false, false));
    // Zone 1 holds A and X (no module), zone 3 holds C then B; zones 0, 2 and the rest are absent.
    qCZ4GameZoneSettingGo oZone1, oZone3;
    // Takes the card just added from the end of the zone's list. The list holds pointers, so pA
    // stays good when CardX is added after it.
    auto qZ4PmCard = [](qCZ4GameZoneSettingGo& a_ro, char const* a_sz)
    {
        a_ro._AddPostCard();
        qCZ4PostCardDesc* const p = a_ro.m_vpPostCards[a_ro.m_vpPostCards.GetLength() - 1];
        p->m_sModuleShortName = qCTString<char>(a_sz);
        return p;
    };
    qCZ4PostCardDesc const* const pA = qZ4PmCard(oZone1, "CardA");
    qZ4PmCard(oZone1, "CardX");
    // C goes in before B, against the profile's order of A, B, C. The expected A, C, B thus proves
    // that the grid follows the zones and the cards within each zone.
    qCZ4PostCardDesc const* const pC = qZ4PmCard(oZone3, "CardC");
    qCZ4PostCardDesc const* const pB = qZ4PmCard(oZone3, "CardB");

    qCTVector<qCZ4PostCardDesc const*> vp;
    qCZ4ProgressionMenuGs::CollectPostCardGrid(o, vp);
    EXPECT_EQ(vp.GetLength(), 0u);   // no zone registered: an empty tab
    qCZ4ProgressionMenuGs::RegisterGameZoneSettingsGo(&oZone1, 1);
    qCZ4ProgressionMenuGs::RegisterGameZoneSettingsGo(&oZone3, 3);
    qCZ4ProgressionMenuGs::CollectPostCardGrid(o, vp);
    ASSERT_EQ(vp.GetLength(), 3u);
    EXPECT_EQ(vp[0], pA);
    EXPECT_EQ(vp[1], pC);
    EXPECT_EQ(vp[2], pB);
    // Both zones are locals, while the registration is static and would go on pointing at them.
    qCZ4ProgressionMenuGs::UnregisterGameZoneSettingsGo(&oZone1, 1);
    qCZ4ProgressionMenuGs::UnregisterGameZoneSettingsGo(&oZone3, 3);
}
