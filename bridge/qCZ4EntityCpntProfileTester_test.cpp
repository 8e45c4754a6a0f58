// The collectables' components: the profile tester that removes an owned
// item from the level at its first frame, and the postcard that reports its
// find to the game scene, which unlocks it in the profile of the scene's game.
#include "bridge/qCZ4EntityCpntProfileTester.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Serialization/qObjectFile_testutil.h"
#include "bridge/qCZ4EntityCpntPostcard.h"
#include "bridge/qCZ4EntityCpntPostcardSettings.h"
#include "bridge/qCZ4EntityCpntProfileTesterSettings.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4MirrorCpnt_testutil.h"

namespace
{
// The mirror test kit with a game whose profile has two stages of two and
// three postcards (global numbers 0-1 and 2-4).
struct qCZ4CollectableTest : qCZ4MirrorCpntTest
{
    // Ties the game to the scene, then builds the stages in order, since a card's global number
    // counts the cards of the stages before its own.
    qCZ4CollectableTest()
    {
        m_oScene.m_pGame = &m_oGame;
        qCZ4Profile& roProfile = m_oGame.GrabProfile();
        for (unsigned int uCards : {2u, 3u})
        {
            qCZ4GameStage* const pStage = qCTRegisterClass<qCZ4GameStage>::MetaClass()->CreateObjectPtrT<qCZ4GameStage>();
            for (unsigned int u = 0; u < uCards; ++u)
            {
                // Each card is a module listed twice in its stage, as a game module and as a
                // postcard, and gets one cleared flag in the profile. The flags therefore number 2
                // + 3 = 5.
                pStage->m_vpGameModules.AddParam(qCTRegisterClass<qCZ4Module>::MetaClass()->CreateObjectPtrT<qCZ4Module>());
                pStage->m_vpPostCards.AddParam(pStage->m_vpGameModules[u]);
                roProfile.m_vbPostCards.AddParam(false);
            }
            roProfile.m_vpGameStages.AddParam(pStage);
        }
    }
    // m_oGame is a member of this fixture and is destroyed before the base that holds m_oScene, so
    // the scene's pointer to it must be cleared first.
    ~qCZ4CollectableTest() override { m_oScene.m_pGame = nullptr; }
    qCZ4Profile& Profile() { return m_oGame.GrabProfile(); }
    qCSpawner& Spawner() { return m_oScene.m_pEntitySceneContext->GrabSpawner(); }

    qCZ4Game m_oGame;
};

// Writes the flags as digits in global order: "00001" means that only card 4 is owned, which is
// stage 1 number 2.
std::string Cards(qCZ4Profile const& a_ro)
{
    std::string s;
    for (bool b : a_ro.m_vbPostCards)
        s += b ? '1' : '0';
    return s;
}
} // namespace

TEST_F(qCZ4CollectableTest, GetZ4ProfileIsTheProfileOfTheScenesGame)
{
    EXPECT_EQ(qCZ4Bridge::GetZ4Profile(), &m_oGame.GrabProfile());
    // The same scene without a game must give null, the case in which the tester keeps its entity.
    m_oScene.m_pGame = nullptr;
    EXPECT_EQ(qCZ4Bridge::GetZ4Profile(), nullptr);
}

// Each row: the settings, what the profile owns, and whether the entity goes
// at its first frame. Indexes past their tables keep the entity.
TEST_F(qCZ4CollectableTest, AnOwnedItemIsDespawnedAtTheFirstFrameOnlyAndDeferred)
{
    using C = qSZ4CategoryItems;
    // The component is added inactive, to show that the test comes from Link and not from
    // activation.
    qCZ4EntityCpntProfileTesterSettings* const pSettings = AddCpnt<qCZ4EntityCpntProfileTesterSettings>("Tester", false);
    Begin();
    struct
    {
        char const* m_szWhat;
        unsigned int m_uCategory, m_uIndex, m_uStage = 0;
        bool m_bGoes;
    } const aRows[] = {
        {"owned technique", C::Technic, 4, 0, true},
        {"technique not owned", C::Technic, 5, 0, false},
        {"technique past the table", C::Technic, 13, 0, false},
        {"owned upgrade", C::Upgrade, 7, 0, true},
        {"upgrade past the table", C::Upgrade, 8, 0, false},
        {"owned figurine", C::Figurine, 22, 0, true},
        {"figurine not owned", C::Figurine, 21, 0, false},
        {"figurine past the table", C::Figurine, 0xFFFFFFFFu, 0, false},
        {"owned postcard (global 3)", C::Postcard, 1, 1, true},
        {"postcard not owned (global 2)", C::Postcard, 0, 1, false},
        {"postcard number at the count", C::Postcard, 3, 1, false},
        {"postcard of no stage", C::Postcard, 0, 2, false},
        {"postcard of a stage past the table", C::Postcard, 0, 0xFFFFFFFFu, false},
        {"shield at its maximum", C::Object, qSZ4ObjectItems::ShieldHeart, 0, true},
        {"health not full: buyable", C::Object, qSZ4ObjectItems::RoastMeat, 0, false},
        {"a category above 4 is a shop object", 5, qSZ4ObjectItems::ShieldHeart, 0, true},
        {"shop object past the table: buyable", 0xFFFFFFFFu, 99, 0, false},
    };
    // Each table gets one owned entry, and the rows probe that entry, a cleared one or an index
    // past the end. Upgrade 7 goes while 8 stays, for example.
    Profile().m_abTechnicItems[4] = true;
    Profile().m_abUpgradeItems[7] = true;
    Profile().m_abFigurineItems[22] = true;
    Profile().m_vbPostCards[3] = true;
    // A full shield makes ShieldHeart impossible to buy, so IsOwned answers true for it; health 0
    // keeps RoastMeat buyable, so its entity stays.
    Profile().m_uShield = qCZ4Profile::c_uMaxShield;
    Profile().m_uHealth = 0;
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_szWhat);
        // The settings are rewritten before each spawn, so every new entity is tested against its
        // own row.
        pSettings->m_uCategory = r.m_uCategory;
        // One index goes into every field, and the category alone decides which field and table
        // IsOwned looks at.
        pSettings->m_uObjectIndex = pSettings->m_uTechniqueIndex = pSettings->m_uUpgradeIndex =
            pSettings->m_uFigurineIndex = pSettings->m_uPostCardIndex = r.m_uIndex;
        pSettings->m_uPostCardStage = r.m_uStage;
        qCEntity* const pEntity = Spawn(nullptr);
        ASSERT_NE(pEntity, nullptr);
        qCZ4EntityCpntProfileTester* const pTester = Cpnt<qCZ4EntityCpntProfileTester>(*pEntity, "Tester");
        ASSERT_NE(pTester, nullptr);
        EXPECT_FALSE(pTester->IsActivated()) << "tested whether active or not";
        // Counted after the spawn, so the new entity is included and a despawn shows as one less.
        unsigned int const uSpawned = Spawner().ComputeSpawned();
        // Called directly instead of through a scene frame, so that the request can be seen
        // pending before the despawn pass runs.
        pTester->PostUpdate(qSTime());
        EXPECT_TRUE(pTester->IsTested());
        EXPECT_EQ(Spawner().GetPendingCount(), r.m_bGoes ? 1u : 0u) << "asked for the next despawn pass";
        EXPECT_EQ(Spawner().ComputeSpawned(), uSpawned) << "not at once";
        // The deferred requests are carried out here; only now may the count drop.
        Spawner().ProcessDespawnRequest();
        EXPECT_EQ(Spawner().ComputeSpawned(), uSpawned - (r.m_bGoes ? 1u : 0u));
        // An entity that stayed is removed by hand, so it does not remain in the level during the
        // next rows.
        if (!r.m_bGoes)
            pEntity->Despawn(true);
    }
}

// One test in the component's life: an item collected later stays; a new
// entity tests again.
TEST_F(qCZ4CollectableTest, TheTestRunsOnceAndMinor0SettingsTestPostcards)
{
    qCZ4EntityCpntProfileTesterSettings* const pSettings = AddCpnt<qCZ4EntityCpntProfileTesterSettings>("Tester");
    pSettings->m_uCategory = qSZ4CategoryItems::Figurine;
    pSettings->m_uFigurineIndex = 3;
    Begin();
    qCEntity* const pEntity = Spawn(nullptr);
    ASSERT_NE(pEntity, nullptr);
    // The first frame finds figurine 3 not owned and uses up this component's only test.
    m_oScene.Frame();
    // The flag changes after that test, so the two frames that follow must leave the entity alone.
    Profile().m_abFigurineItems[3] = true;
    m_oScene.Frame();
    m_oScene.Frame();
    EXPECT_EQ(Spawner().GetPendingCount(), 0u) << "collected after the first frame: stays";
    // Counted before the second spawn: the new entity adds one and its despawn takes one away, so
    // the count after the frame must be equal again.
    unsigned int const uSpawned = Spawner().ComputeSpawned();
    ASSERT_NE(Spawn(nullptr), nullptr);
    m_oScene.Frame();
    EXPECT_EQ(Spawner().ComputeSpawned(), uSpawned) << "a new entity tests again: gone by the frame's despawn pass";
    pEntity->Despawn(true);

    // Minor 0: a string after the base's, dropped; the category stays 4.
    qCZ4EntityCpntProfileTesterSettings oSaved;
    // The fields get the values 1 to 6, with Technic stored as 1, so that a field read out of
    // order shows up as a wrong number.
    oSaved.m_uCategory = qSZ4CategoryItems::Technic;
    oSaved.m_uObjectIndex = 1;
    oSaved.m_uTechniqueIndex = 2;
    oSaved.m_uUpgradeIndex = 3;
    oSaved.m_uFigurineIndex = 4;
    oSaved.m_uPostCardStage = 5;
    oSaved.m_uPostCardIndex = 6;
    std::string const sCurrent = qTestSaveText(oSaved);
    qCZ4EntityCpntProfileTesterSettings oBack;
    ASSERT_TRUE(qTestLoadText(sCurrent, oBack));
    EXPECT_EQ(oBack.m_uCategory, 1u);
    EXPECT_EQ(oBack.m_uPostCardIndex, 6u);

    // Both the category and the object index are saved as 1. The category is written last, so the
    // search from the end finds it.
    size_t const uCategory = sCurrent.rfind("=1\n");
    ASSERT_NE(uCategory, std::string::npos) << sCurrent;
    // The line begins just after the previous line break; the next statement cuts it out whole and
    // joins the text on either side.
    size_t const uLineStart = sCurrent.rfind('\n', uCategory) + 1;
    std::string sOld = sCurrent.substr(0, uLineStart) + sCurrent.substr(sCurrent.find('\n', uCategory) + 1);
    // The class's version tag must change too, since the loader picks the layout by the minor
    // version and not by the fields it meets.
    sOld = qTestReplace(sOld, "[262621016](1.1)", "[262621016](1.0)");
    // The object index is the first number after the base's.
    size_t const uFirst = sOld.find("u|=1\n");
    ASSERT_NE(uFirst, std::string::npos) << sOld;
    // The string goes in before the object index, the place where Serialize expects it for minor
    // 0.
    sOld.insert(uFirst, "s|=\"dropped\"\n");
    qCZ4EntityCpntProfileTesterSettings oOld;
    ASSERT_TRUE(qTestLoadText(sOld, oOld)) << sOld;
    // No category was in the data, so the fresh object keeps its default.
    EXPECT_EQ(oOld.m_uCategory, qSZ4CategoryItems::Postcard);
    // The right numbers here show that exactly one string was consumed; otherwise the indexes
    // would be out of step.
    EXPECT_EQ(oOld.m_uObjectIndex, 1u) << sOld;
    EXPECT_EQ(oOld.m_uPostCardIndex, 6u);
}

TEST_F(qCZ4CollectableTest, EachActivationReportsThePostcardThatTheProfileUnlocks)
{
    qCZ4EntityCpntPostcardSettings* const pSettings = AddCpnt<qCZ4EntityCpntPostcardSettings>("Card", false);
    // Stage 1 follows a stage of two cards, so its number 2 is global card 2 + 2 = 4, the last
    // digit in the expected text.
    pSettings->m_uStage = 1;
    pSettings->m_uPostCard = 2;
    Begin();
    qCEntity* const pEntity = Spawn(nullptr);
    ASSERT_NE(pEntity, nullptr);
    qCZ4EntityCpntPostcard* const pCard = Cpnt<qCZ4EntityCpntPostcard>(*pEntity, "Card");
    ASSERT_NE(pCard, nullptr);
    EXPECT_EQ(Cards(Profile()), "00000");
    qIEntityCpnt::SafeActivate(pCard);
    EXPECT_EQ(Cards(Profile()), "00001");
    // The number of owned cards is kept to show that a repeated report does not count the same
    // card twice.
    unsigned int const uAchieved = Profile().GetOwnedPostCardCount();
    // The component must be deactivated first, so that the next activation is a new one and
    // reports again.
    qIEntityCpnt::SafeDeactivate(pCard);
    qIEntityCpnt::SafeActivate(pCard);
    EXPECT_EQ(Cards(Profile()), "00001") << "reported again: already owned";
    EXPECT_EQ(Profile().GetOwnedPostCardCount(), uAchieved);

    // With a progression menu on the game's stack nothing is unlocked.
    qCZ4ProgressionMenuGs* const pMenu =
        qCTRegisterClass<qCZ4ProgressionMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4ProgressionMenuGs>();
    ASSERT_NE(pMenu, nullptr);
    // The menu stays on the stack for the next report only, which must leave card 0 locked.
    m_oGame.GrabStack().Push(*pMenu);
    m_oScene.PlayerFindNewPostCard(qSZ4GameStages::Capitale, 0);
    EXPECT_EQ(Cards(Profile()), "00001");
    m_oGame.GrabStack().Pop();
    // The same report as before now unlocks card 0, so the menu alone was holding it back.
    m_oScene.PlayerFindNewPostCard(qSZ4GameStages::Capitale, 0);
    EXPECT_EQ(Cards(Profile()), "10001");
    // Past the tables: nothing unlocked, nothing read past them.
    m_oScene.PlayerFindNewPostCard(qSZ4GameStages::Venice, 3);
    // The fixture has two stages, so stage 9 lies far outside the profile's table.
    m_oScene.PlayerFindNewPostCard(static_cast<qSZ4GameStages::EType>(9), 0);
    EXPECT_EQ(Cards(Profile()), "10001");
    pEntity->Despawn(true);
}

// Older data holds fields of an earlier form, dropped: stage 0, number 0.
TEST(qCZ4EntityCpntPostcardSettings, OlderMinorsLoadStage0Number0AndTheCurrentOneKeepsBoth)
{
    // The values 7 and 11 differ from each other and from the defaults, so their lines can be
    // found in the saved text.
    qCZ4EntityCpntPostcardSettings oSaved;
    oSaved.m_uStage = 7;
    oSaved.m_uPostCard = 11;
    std::string const sCurrent = qTestSaveText(oSaved);
    qCZ4EntityCpntPostcardSettings oBack, oBinary;
    ASSERT_TRUE(qTestLoadText(sCurrent, oBack));
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oSaved), oBinary));
    // Both fields are folded into one number: 7 * 100 + 11 = 711, while swapped fields would give
    // 1107.
    EXPECT_EQ(oBack.m_uStage * 100 + oBack.m_uPostCard, 711u);
    EXPECT_EQ(oBinary.m_uStage * 100 + oBinary.m_uPostCard, 711u);

    // The stage and number lines as the older fields of each minor.
    size_t const uStage = sCurrent.find("=7\n");
    ASSERT_NE(uStage, std::string::npos) << sCurrent;
    // From here to uEnd the text is exactly the stage and number lines; the 4 added to uEnd steps
    // over "=11" and its line break.
    size_t const uStart = sCurrent.rfind('\n', uStage) + 1;
    size_t const uEnd = sCurrent.find("=11\n", uStage) + 4;
    // The text before the equals sign is taken from the saved line, so the rows below can build
    // old fields without spelling out the format.
    std::string const sKey = sCurrent.substr(uStart, uStage - uStart);
    struct
    {
        unsigned int m_uMinor;
        std::string m_sFields;
    } const aRows[] = {
        {0, sKey + "=7\n" + sKey + "=11\n"},
        {1, sKey + "=7\n"},
        {2, sKey + "=\"Old\"\n"},
    };
    for (auto const& r : aRows)
    {
        // Only the component's own lines are replaced; the base's fields before them and the
        // closing text after them stay as saved.
        std::string s = sCurrent.substr(0, uStart) + r.m_sFields + sCurrent.substr(uEnd);
        s = qTestReplace(s, "[262514776](1.3)", "[262514776](1." + std::to_string(r.m_uMinor) + ")");
        qCZ4EntityCpntPostcardSettings o;
        // The presets 3 and 4 occur neither as defaults nor in the old fields, so finding them
        // after the load proves that the dropped values never reached the members.
        o.m_uStage = 3;
        o.m_uPostCard = 4;
        EXPECT_TRUE(qTestLoadText(s, o)) << s;
        EXPECT_EQ(o.m_uStage, 3u) << "minor " << r.m_uMinor << " holds no stage";
        EXPECT_EQ(o.m_uPostCard, 4u);
    }
}

// A file this code did not write: the stage comes before the number.
TEST(qCZ4EntityCpntPostcardSettings, AHandWrittenRecordLoadsTheStageThenTheNumber)
{
    // The last two number lines are the component's own, and the lines before them within the
    // object belong to the base. With 4 and 9 an exchange of stage and number would be noticed.
    std::string const sText = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=4\n"
                              "*Class0=qCZ4EntityCpntPostcardSettings[262514776](1.3)<[207651625]\n"
                              "*Class1=qIEntityCpntSettings[207651625](1.3)<[1941868]\n"
                              "*Class2=qISerializable[1941868](1.0)\n"
                              "*Class3=qCEntityCpntPicker[228062177](1.0)<[1941868]\n"
                              "*Objects=0\nObject=C0\n{\ns|=\nb|=1\nb|=0\nb|=0\nb|=1\ns|=\n"
                              "=C3\n{\ns|=\ns|=\n}\n=C3\n{\ns|=\ns|=\n}\n=C3\n{\ns|=\ns|=\n}\n"
                              "u|=4\nu|=9\n}\n";
    qCZ4EntityCpntPostcardSettings o;
    ASSERT_TRUE(qTestLoadText(sText, o));
    EXPECT_EQ(o.m_uStage, 4u);
    EXPECT_EQ(o.m_uPostCard, 9u);
}
