// The challenge panel on a game scene's entity: kept off while a challenge
// runs on the HUD, else shown and filled from the stage's zone settings and
// the profile's grade modules; the running challenge told each frame which
// one this is; missing panels, descriptors and pictures skipped cleanly; the
// stored settings.
#include "bridge/qCZ4EntityCpntChallenge.h"

#include <initializer_list>
#include <string>

#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "bridge/qCZ4Challenge.h"
#include "bridge/qCZ4EntityCpntChallengeSettings.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4MirrorCpnt_testutil.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"

namespace
{
// A panel "Panel" whose window (handed in as a built one) holds the three
// labels and the three grade frames, the gold one without its grade picture;
// the zone settings of stage 2 hold two challenges, the panel shows the
// second; the profile's stage holds the grade modules, bronze obtained.
struct qCZ4ChallengePanelTest : qCZ4MirrorCpntTest
{
    // Builds the data the panel reads, with no entity yet: Make spawns one, so each test can
    // choose its own stage, index and picker.
    qCZ4ChallengePanelTest()
    {
        m_oScene.m_pGame = &m_oGame;
        m_pZone = qCTRegisterClass<qCZ4GameZoneSettingGo>::MetaClass()->CreateObjectPtrT<qCZ4GameZoneSettingGo>();
        m_pZone->m_lsTitle.SetId("ZoneTitle"_qs);
        // Two descriptors, of which only the second gets texts and numbers, so a panel that
        // ignored its index would show the wrong ones.
        m_pZone->_AddChalenge();
        m_pZone->_AddChalenge();
        qCZ4ChalengeDesc& r = *m_pZone->m_vpChalenges[1];
        r.m_lsTitle.SetId("ChallengeTitle"_qs);
        r.m_lsDescription.SetId("ChallengeDesc"_qs);
        char const* const aszModules[3] = {"Bronze1", "Silver1", "Gold1"};
        for (unsigned int g = 0; g < 3; ++g)
        {
            r.m_asModuleShortNames[g] = qCTStr<char>(aszModules[g]);
            // Gives counts 5, 10, 15 and rewards 100, 200, 300: all different, so a mix-up between
            // grades or between the two labels shows.
            r.m_aiCountToUnlock[g] = 5 * (g + 1);
            r.m_aiHelmetReward[g] = 100 * (g + 1);
        }
        // The stage number here must match the one the tests pass to Make and the one the
        // destructor unregisters.
        qCZ4ProgressionMenuGs::RegisterGameZoneSettingsGo(m_pZone, 2);
        qCZ4Profile& ro = m_oGame.GrabProfile();
        // One stage is enough, and its place in the list need not be 2: the panel looks a module
        // up by short name and grade, without a stage.
        qCZ4GameStage* const pStage = qCTRegisterClass<qCZ4GameStage>::MetaClass()->CreateObjectPtrT<qCZ4GameStage>();
        ro.m_vpGameStages.AddParam(pStage);
        qCZ4GameStage::SChallengeRow oRow;
        for (unsigned int g = 0; g < 3; ++g)
        {
            qCZ4Module* const p = qCTRegisterClass<qCZ4Module>::MetaClass()->CreateObjectPtrT<qCZ4Module>();
            p->m_sShortName = qCTStr<char>(aszModules[g]);
            // Grades 0 and 2 are obtained and grade 1 is not, so bronze and silver cover both
            // looks.
            p->m_bState = g != 1;
            pStage->m_vpGameModules.AddParam(p);
            // The row points to the same module object as the stage's list, so both see one state.
            oRow.m_apModules[g] = p;
        }
        pStage->m_vChallengeRows.AddParam(oRow);
    }
    ~qCZ4ChallengePanelTest() override
    {
        // Entities go first, while the zone settings and the game their components use still
        // exist.
        m_oScene.m_pEntitySceneContext->GrabSpawner().DespawnAll();
        // Unregistered before it is destroyed, so the stage table never points to a dead object.
        qCZ4ProgressionMenuGs::UnregisterGameZoneSettingsGo(m_pZone, 2);
        qCTRegisterClass<qCZ4GameZoneSettingGo>::MetaClass()->DestroyObject(m_pZone);
        // m_oGame is a member of this fixture and dies before the inherited scene, which must not
        // keep its address.
        m_oScene.m_pGame = nullptr;
    }

    // The challenge of the stage and index, spawned inactive; a_bPanel: its picker names the panel.
    qCZ4EntityCpntChallenge* Make(unsigned int a_uStage, unsigned int a_uIndex, bool a_bPanel = true)
    {
        qCEntityCpntGameUiSettings* const pUi = AddCpnt<qCEntityCpntGameUiSettings>("Panel", false);
        pUi->m_bFollowEntity = false;
        qCZ4EntityCpntChallengeSettings* const p = AddCpnt<qCZ4EntityCpntChallengeSettings>("Challenge", false);
        p->m_uStage = a_uStage;
        p->m_uChallenge = a_uIndex;
        // "Elsewhere" names no component of the entity. An empty name would not do for the case
        // without panel, because an empty picker takes the first game UI it finds.
        Pick(p->m_oChallengeUiPicker, a_bPanel ? "Panel" : "Elsewhere");
        Begin();
        m_pEntity = Spawn(nullptr);
        // A failed spawn or a missing component gives null, which the tests catch with ASSERT_NE
        // before they use the pointer.
        if (!m_pEntity)
            return nullptr;
        m_pPanel = Cpnt<qCEntityCpntGameUi>(*m_pEntity, "Panel");
        qCZ4EntityCpntChallenge* const pChallenge = Cpnt<qCZ4EntityCpntChallenge>(*m_pEntity, "Challenge");
        if (!m_pPanel || !pChallenge)
            return nullptr;
        m_pWindow = new qCUIWindow();
        for (char const* sz : {"LEVEL_NAME_LABEL", "CHALLENGE_NAME_LABEL", "CHALLENGE_DESC_LABEL"})
            Add<qCUILabel>(*m_pWindow, sz);
        for (char const* szFrame : {"BRONZE_FRAME", "SILVER_FRAME", "GOLD_FRAME"})
        {
            qCUIWindow& rFrame = Add<qCUIWindow>(*m_pWindow, szFrame);
            // Gold alone lacks this picture, for the case where the component must leave the check
            // mark as it is.
            if (std::string(szFrame) != "GOLD_FRAME")
                Add<qCUIPicture>(rFrame, "GRADE_PICTURE");
            // An unusual tint, so that a later comparison shows whether anything wrote to the
            // mark.
            Add<qCUIPicture>(rFrame, "CHEKMARK_PICTURE").m_cTint = qCColor(0.1f, 0.2f, 0.3f, 1.0f);
            Add<qCUILabel>(rFrame, "UNLOCK_COUNT_LABEL");
            Add<qCUILabel>(rFrame, "REWARD_LABEL");
        }
        m_pPanel->m_oDescHolder.InitFromExistingGameUi(m_oScene, *m_pWindow);
        // Linked anew once the window is in place, so the component looks its panel up again in
        // the finished setup.
        pChallenge->Unlink();
        pChallenge->Link();
        return pChallenge;
    }
    // Returns the new child itself, so the caller can hang further children under it or set its
    // fields.
    template <class T>
    static T& Add(qCUIWindow& a_roParent, char const* a_szId)
    {
        T* const p = new T();
        p->SetIdentifier(qCTStr<char>(a_szId));
        a_roParent.AddChild(*p);
        return *p;
    }
    // Takes "ID" or "PARENT/ID", split at the first slash. The frames repeat the same identifiers,
    // so "SILVER_FRAME/REWARD_LABEL" first finds the frame and then searches below it only. A
    // missing parent or leaf gives null.
    template <class T = qCUIWindow>
    T* Find(char const* a_szPath) const
    {
        std::string const s(a_szPath);
        size_t const u = s.find('/');
        qCUIWindow* const pParent =
            u == std::string::npos ? m_pWindow : m_pWindow->FindChildByIdentifierRec(qCTStr<char>(s.substr(0, u).c_str()));
        std::string const sLeaf = u == std::string::npos ? s : s.substr(u + 1);
        return pParent ? pParent->FindChildByIdentifierRecT<T>(qCTStr<char>(sLeaf.c_str())) : nullptr;
    }
    // A missing window reads "(none)" and an unset title reads as empty, so a test expecting an
    // empty title fails when the label is not there at all.
    std::string Title(char const* a_szPath) const
    {
        qCUIWindow const* const p = Find(a_szPath);
        if (!p)
            return "(none)";
        return p->m_sTitle.m_sz ? std::string(p->m_sTitle.m_sz) : std::string();
    }

    qCZ4Game m_oGame;
    qCZ4RecordingFrontEndHost m_oHost;
    qCZ4GameZoneSettingGo* m_pZone = nullptr;
    // These three are set by Make and stay null until it gets that far.
    qCEntity* m_pEntity = nullptr;
    qCEntityCpntGameUi* m_pPanel = nullptr;
    qCUIWindow* m_pWindow = nullptr;
};
} // namespace

TEST_F(qCZ4ChallengePanelTest, ARunningChallengeKeepsThePanelOffALaterActivationFillsIt)
{
    qCZ4EntityCpntChallenge* const p = Make(2, 1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetChallengeUi(), m_pPanel);
    // Switched on by hand first, so the check below proves that the component turns the panel off,
    // not merely that it never turned it on.
    qIEntityCpnt::SafeActivate(m_pPanel);
    m_oHost.m_bActiveChallenge = true;
    qIEntityCpnt::SafeActivate(p);
    EXPECT_FALSE(m_pPanel->IsActivated()) << "the panel deactivated";
    EXPECT_FALSE(p->IsInPostUpdate());
    EXPECT_EQ(Title("LEVEL_NAME_LABEL"), "") << "nothing filled";
    EXPECT_EQ(Title("BRONZE_FRAME/REWARD_LABEL"), "");

    // Whether a challenge runs is read only on activation, so clearing the host's flag is not
    // enough: the component has to be activated again.
    qIEntityCpnt::SafeDeactivate(p);
    m_oHost.m_bActiveChallenge = false;
    qIEntityCpnt::SafeActivate(p);
    EXPECT_TRUE(m_pPanel->IsActivated());
    EXPECT_TRUE(m_pWindow->IsVisible());
    EXPECT_TRUE(p->IsInPostUpdate());
    // The expected texts come from the same localized strings the component reads, so the test
    // does not depend on what the ids resolve to.
    qCZ4ChalengeDesc const& r = *m_pZone->m_vpChalenges[1];
    EXPECT_EQ(Title("LEVEL_NAME_LABEL"), std::string(m_pZone->GetTitle().GetSentence().m_sz));
    EXPECT_EQ(Title("CHALLENGE_NAME_LABEL"), std::string(r.m_lsTitle.GetSentence().m_sz));
    EXPECT_EQ(Title("CHALLENGE_DESC_LABEL"), std::string(r.m_lsDescription.GetSentence().m_sz));
    struct
    {
        char const* m_szFrame;
        char const* m_szCount;
        char const* m_szReward;
    } const aFrames[] = {{"BRONZE_FRAME", "5", "100"}, {"SILVER_FRAME", "10", "200"}, {"GOLD_FRAME", "15", "300"}};
    // The labels are filled for gold too, although it lacks a picture, because the component
    // writes them before it tests the pictures.
    for (auto const& rf : aFrames)
    {
        SCOPED_TRACE(rf.m_szFrame);
        EXPECT_EQ(Title((std::string(rf.m_szFrame) + "/UNLOCK_COUNT_LABEL").c_str()), rf.m_szCount);
        EXPECT_EQ(Title((std::string(rf.m_szFrame) + "/REWARD_LABEL").c_str()), rf.m_szReward);
    }
    // Bronze obtained: white and checked; silver not: disabled, no check.
    qCUIPicture* const pBronze = Find<qCUIPicture>("BRONZE_FRAME/GRADE_PICTURE");
    qCUIPicture* const pSilver = Find<qCUIPicture>("SILVER_FRAME/GRADE_PICTURE");
    ASSERT_TRUE(pBronze && pSilver);
    EXPECT_EQ(qCVec4(pBronze->m_cTint), qCVec4(qColors::White));
    EXPECT_TRUE(Find("BRONZE_FRAME/CHEKMARK_PICTURE")->IsVisible());
    EXPECT_EQ(qCVec4(pSilver->m_cTint), qCVec4(c_cZ4Menu_Disabled));
    EXPECT_FALSE(Find("SILVER_FRAME/CHEKMARK_PICTURE")->IsVisible());
    // Gold obtained, but its frame lacks the grade picture: its check mark is left alone.
    qCUIPicture* const pGoldCheck = Find<qCUIPicture>("GOLD_FRAME/CHEKMARK_PICTURE");
    EXPECT_EQ(qCVec4(pGoldCheck->m_cTint), qCVec4(0.1f, 0.2f, 0.3f, 1.0f));

    // This activation did join the post-update, so here the deactivation has to leave it as well
    // as switch the panel off.
    qIEntityCpnt::SafeDeactivate(p);
    EXPECT_FALSE(m_pPanel->IsActivated());
    EXPECT_FALSE(p->IsInPostUpdate());
}

// A grade whose module the profile lacks shows as not obtained.
TEST_F(qCZ4ChallengePanelTest, AGradeWithoutModuleIsNotObtained)
{
    qCZ4EntityCpntChallenge* const p = Make(2, 1);
    ASSERT_NE(p, nullptr);
    // The profile still holds "Bronze1" as obtained, so the disabled look can only come from the
    // failed lookup. The name is changed before the activation, the one moment the grades are
    // read.
    m_pZone->m_vpChalenges[1]->m_asModuleShortNames[0] = "Nowhere"_qs;
    qIEntityCpnt::SafeActivate(p);
    EXPECT_EQ(qCVec4(Find<qCUIPicture>("BRONZE_FRAME/GRADE_PICTURE")->m_cTint), qCVec4(c_cZ4Menu_Disabled));
    EXPECT_FALSE(Find("BRONZE_FRAME/CHEKMARK_PICTURE")->IsVisible());
}

// While the profile runs a challenge the descriptor is set again every
// frame; with none running nothing is started.
TEST_F(qCZ4ChallengePanelTest, ARunningChallengeIsToldItsDescriptorEveryFrame)
{
    qCZ4EntityCpntChallenge* const p = Make(2, 1);
    ASSERT_NE(p, nullptr);
    qIEntityCpnt::SafeActivate(p);
    qCZ4Profile& ro = m_oGame.GrabProfile();
    // With no challenge running PostUpdate returns at once, and in particular must not start one.
    m_oScene.Frame();
    EXPECT_EQ(ro.GetChallenge(), nullptr);
    ro.StartChallenge();
    m_oScene.Frame();
    ASSERT_NE(ro.GetChallenge(), nullptr);
    EXPECT_EQ(ro.GetChallenge()->m_pDesc, m_pZone->m_vpChalenges[1]);
    // Cleared by hand to tell a write on every frame from a single write when the challenge
    // starts.
    ro.GetChallenge()->m_pDesc = nullptr;
    m_oScene.Frame();
    EXPECT_EQ(ro.GetChallenge()->m_pDesc, m_pZone->m_vpChalenges[1]) << "again the next frame";
    qIEntityCpnt::SafeDeactivate(p);
    // Once deactivated the component has left the post-update, so the cleared descriptor must stay
    // null through the frame.
    ro.GetChallenge()->m_pDesc = nullptr;
    m_oScene.Frame();
    EXPECT_EQ(ro.GetChallenge()->m_pDesc, nullptr) << "inactive: not told";
    ro.StopChallenge();
}

// No panel, or a stage or index without descriptor: activation and frames
// run without filling anything (the stage and index come from level data).
namespace
{
// One case: the row's name, what Make is given, and whether the picker names the panel.
struct qSZ4ChallengeSkip
{
    char const* m_szWhat;
    unsigned int m_uStage, m_uIndex;
    bool m_bPanel;
};
// The first row has a valid descriptor and lacks only the panel. Index 2 is the first one past a
// list of two, stage 3 has no zone settings registered, and stage 1000 is far above the registered
// one.
qSZ4ChallengeSkip const c_aZ4ChallengeSkips[] = {{"NoPanel", 2, 1, false},
                                                 {"IndexPastTheList", 2, 2, true},
                                                 {"StageWithoutSettings", 3, 0, true},
                                                 {"StagePastTheTable", 1000, 0, true}};
// Joins the panel fixture with the parameter, so each row runs on a freshly built scene, zone and
// profile.
struct qCZ4ChallengeSkipTest : qCZ4ChallengePanelTest, ::testing::WithParamInterface<qSZ4ChallengeSkip>
{
};
} // namespace

TEST_P(qCZ4ChallengeSkipTest, NoPanelOrNoDescriptorSkipsThePanel)
{
    qSZ4ChallengeSkip const& r = GetParam();
    qCZ4EntityCpntChallenge* const p = Make(r.m_uStage, r.m_uIndex, r.m_bPanel);
    ASSERT_NE(p, nullptr);
    // Whether the panel is found depends on the picker alone, not on the stage or index.
    EXPECT_EQ(p->GetChallengeUi() != nullptr, r.m_bPanel);
    qIEntityCpnt::SafeActivate(p);
    // The post-update is joined in every row, even where there is nothing to fill.
    EXPECT_TRUE(p->IsInPostUpdate());
    // Without a panel the descriptor is still the running challenge's.
    qCZ4ChalengeDesc const* const pDesc = r.m_bPanel ? nullptr : m_pZone->m_vpChalenges[1];
    EXPECT_EQ(p->FindDesc(), pDesc);
    qCZ4Profile& ro = m_oGame.GrabProfile();
    // Started only now, after the activation, since a challenge already running could have kept
    // the component out of the post-update.
    ro.StartChallenge();
    m_oScene.Frame();
    // Without descriptor PostUpdate skips the call to the profile, so the running challenge keeps
    // its null pointer.
    EXPECT_EQ(ro.GetChallenge()->m_pDesc, pDesc);
    // Stopped before the teardown destroys the zone settings that own the descriptor it may point
    // to.
    ro.StopChallenge();
    EXPECT_EQ(Title("LEVEL_NAME_LABEL"), "");
    EXPECT_EQ(Title("BRONZE_FRAME/UNLOCK_COUNT_LABEL"), "");
    EXPECT_EQ(qCVec4(Find<qCUIPicture>("BRONZE_FRAME/GRADE_PICTURE")->m_cTint), qCVec4(qColors::White)) << "untouched";
    qIEntityCpnt::SafeDeactivate(p);
}

// GoogleTest builds the test names from this text, so each row's name must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EachCase, qCZ4ChallengeSkipTest, ::testing::ValuesIn(c_aZ4ChallengeSkips),
                         [](::testing::TestParamInfo<qSZ4ChallengeSkip> const& a_r) { return std::string(a_r.param.m_szWhat); });

// Label and version; write then read keeps the stage, the index and the
// picker (game UI components only); a copy keeps them too.
TEST(qCZ4EntityCpntChallengeSettings, StoredFormKeepsStageIndexAndPicker)
{
    qIMetaClass const& roClass = *qCTRegisterClass<qCZ4EntityCpntChallengeSettings>::MetaClass();
    EXPECT_STREQ(roClass.GetLabel().m_sz, "Zorb Challenge");
    EXPECT_EQ(roClass.GetVersion(), qMakeClassVersion(1, 0));
    qCZ4EntityCpntChallengeSettings oSaved;
    EXPECT_EQ(oSaved.GetPriority(), 1000);
    EXPECT_EQ(oSaved.m_oChallengeUiPicker.m_pKindFilter, qCTRegisterClass<qCEntityCpntGameUiSettings>::ms_pMetaClass);
    EXPECT_TRUE(oSaved.m_oChallengeUiPicker.m_bEmptyIsFirstFound) << "left empty, it takes the entity's first game UI";
    // Stage and index differ from their default 0 and from each other, so a lost or swapped field
    // shows.
    oSaved.m_uStage = 7;
    oSaved.m_uChallenge = 3;
    oSaved.m_oChallengeUiPicker.m_oCpntName.SetName("Panel"_qs);
    std::string const sText = qTestSaveText(oSaved);
    // The text form must carry the class id and the version 1.0 declared in StaticConstructor.
    EXPECT_NE(sText.find("[265649562](1.0)"), std::string::npos) << sText;
    qCZ4EntityCpntChallengeSettings oText, oBinary;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oSaved), oBinary));
    // The copy is checked with the two loaded objects, so a new field forgotten in the copy
    // constructor or in Serialize fails the same loop once it is compared there.
    qCZ4EntityCpntChallengeSettings const oCopy(oSaved);
    for (qCZ4EntityCpntChallengeSettings const* p :
         std::initializer_list<qCZ4EntityCpntChallengeSettings const*>{&oText, &oBinary, &oCopy})
    {
        EXPECT_EQ(p->m_uStage, 7u);
        EXPECT_EQ(p->m_uChallenge, 3u);
        EXPECT_EQ(p->m_oChallengeUiPicker.m_oCpntName.m_uId, oSaved.m_oChallengeUiPicker.m_oCpntName.m_uId);
        // The filter is not among the values set above: the loaded objects have it from their
        // default constructor, the copy from the copied picker.
        EXPECT_EQ(p->m_oChallengeUiPicker.m_pKindFilter, qCTRegisterClass<qCEntityCpntGameUiSettings>::ms_pMetaClass);
    }
    // Half of the text cannot hold a whole object, and the load has to report that instead of
    // accepting a partial one.
    qCZ4EntityCpntChallengeSettings oCut;
    EXPECT_FALSE(qTestLoadText(sText.substr(0, sText.size() / 2), oCut));
}
