// Mono state stores on a streamed scene: listing and refusals, what a store
// answers about its objects, the save-game checks and the stored form.
#include "Common/Engine/qMonoStateStore.h"
#include "Common/Engine/qStateStore_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Runs stores against a scene with two streamed levels and one local level for which the streamer
// has no short name. SetUp fills the local level with a loose object and a store, then adds it to
// the scene, so the tests start with a registered, empty store. Go fetches live objects by level
// and name, and Targets turns a store's entries into plain strings for comparison. The stored form
// is covered by saving and loading in both formats, and by hand-written text that needs no scene.
class MonoStateStore : public testing::Test
{
protected:
    void SetUp() override
    {
        // The log is a global that outlives the fixture, so it is emptied on the way in as well as
        // on the way out.
        g_vsSceneTestLog.clear();
        m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
        ASSERT_TRUE(m_oScene.GrabStreamer().AddMasterLevel(SceneTestRef("L1"), nullptr, true));
        m_pLoose = SceneTestAdd(m_oLocal, "Loose");
        m_pStore = AddStore(m_oLocal, "Store");
        m_oScene.AddLevel(m_oLocal, true);
    }
    void TearDown() override
    {
        // m_oLocal is declared after m_oScene and is therefore destroyed before it. Taking it out
        // here keeps the scene from still listing a level that is gone.
        m_oScene.RemoveLevel(m_oLocal);
        m_oScene.GrabStreamer().RemoveAllMasterLevels();
        g_vsSceneTestLog.clear();
    }
    static qCMonoStateStoreGo* AddStore(qCGameLevel& a_roLevel, char const* a_szName)
    {
        qCMonoStateStoreGo* const p =
            qCTRegisterClass<qCMonoStateStoreGo>::ms_pMetaClass->CreateObjectPtrT<qCMonoStateStoreGo>();
        p->SetGoName(qCTStr<char>(a_szName));
        a_roLevel.AddGameObject(*p);
        return p;
    }
    qCGameObject* Go(char const* a_szLevel, char const* a_szName)
    {
        qCGameLevel const* const pLevel = m_oScene.GetStreamer().FindLevelFromShortName(qCTStr<char>(a_szLevel));
        // The level is compared as well as the name, because Door exists in both L1 and L2.
        return m_oScene.FindGameObject([&](qCGameObject const& r)
                                       { return r.GetLevel() == pLevel && r.GetGoName().Equals(qCTStr<char>(a_szName)); });
    }
    // Returns the stored names in list order without resolving them, so a comparison checks text,
    // order and count at once.
    std::vector<std::string> Targets(qCMonoStateStoreGo const& a_ro)
    {
        std::vector<std::string> v;
        for (unsigned int u = 0; u < a_ro.m_vpEntries.GetLength(); ++u)
            v.push_back(a_ro.m_vpEntries[u]->m_pTarget.GetTargetName().m_sz);
        return v;
    }

    // Only L1 is added as a master level in SetUp, yet the tests also look up L2's Door, so L2 has
    // to come in along with it.
    qCSceneTestArchive m_oArchive{{
        {"L1", "L1", {"Door", "Box"}, {}, {"L2"}},
        {"L2", "L2", {"Door"}, {}, {}},
    }};
    qCSceneTestScene m_oScene;
    qCGameLevel m_oLocal;                       // in the scene, but unknown to the streamer
    qCSceneTestGo* m_pLoose = nullptr;
    qCMonoStateStoreGo* m_pStore = nullptr;
};
} // namespace

TEST_F(MonoStateStore, AddingFollowsTheLevelAndTheRestriction)
{
    qCSceneTestGo oNowhere;                     // in no level
    struct qSCase
    {
        char const* m_szRestrict;
        qCGameObject* m_pObject;
        bool m_bAdded;
        char const* m_szName;
        char const* m_szWhy;
    };
    // Each row gives the filter, the object, the expected answer and the expected stored name. The
    // two refusals of m_pLoose end at the same place in AddGo: the filter lets it through, then no
    // name can be built.
    qSCase const aCases[] = {
        {"", &oNowhere, false, "", "no level"},
        {"L1", &oNowhere, false, "", "no level, restricted"},
        {"", Go("L1", "Door"), true, "L1:Door", "any level"},
        {"", Go("L2", "Door"), true, "L2:Door", "any level"},
        {"L1", Go("L1", "Box"), true, "L1:Box", "the restricted level"},
        {"L1", Go("L2", "Door"), false, "", "another level"},
        {"L1", m_pLoose, false, "", "no short name: passes the filter, fails the naming"},
        {"", m_pLoose, false, "", "no short name"},
    };
    for (qSCase const& r : aCases)
    {
        ASSERT_NE(r.m_pObject, nullptr) << r.m_szWhy;
        // The rows share one store, so the entry of an earlier row has to go first.
        m_pStore->ClearEntries();
        m_pStore->m_sRestrictToLevel = qCTStr<char>(r.m_szRestrict);
        EXPECT_EQ(m_pStore->AddGo(*r.m_pObject), r.m_bAdded) << r.m_szWhy;
        std::vector<std::string> const vExpected = r.m_bAdded ? std::vector<std::string>{r.m_szName} : std::vector<std::string>{};
        // For refused rows this expects an empty list, which also shows that an entry created
        // before the refusal was taken back out.
        EXPECT_EQ(Targets(*m_pStore), vExpected) << r.m_szWhy;
        if (r.m_bAdded)
        {
            EXPECT_EQ(m_pStore->m_vpEntries[0]->m_pParent, m_pStore);
            // The way back: the stored text has to resolve to the very object that was added.
            EXPECT_EQ(m_pStore->m_vpEntries[0]->GetTarget(), r.m_pObject) << r.m_szWhy;
            EXPECT_TRUE(m_pStore->ContainsGo(*r.m_pObject)) << r.m_szWhy;
        }
    }
}

TEST_F(MonoStateStore, ContainsAndRemoveMatchTheVeryObject)
{
    qCGameObject& roDoor1 = *Go("L1", "Door");
    qCGameObject& roDoor2 = *Go("L2", "Door");
    qCGameObject& roBox = *Go("L1", "Box");
    ASSERT_TRUE(m_pStore->AddGo(roDoor1));
    EXPECT_TRUE(m_pStore->ContainsGo(roDoor1));
    // Both objects are named Door, so the name test inside ContainsGo passes and only the address
    // comparison gives false.
    EXPECT_FALSE(m_pStore->ContainsGo(roDoor2));           // a namesake in another level
    EXPECT_FALSE(m_pStore->ContainsGo(roBox));

    // Adding twice lists twice; removal takes the first only; an unlisted object changes nothing.
    ASSERT_TRUE(m_pStore->AddGo(roBox));
    ASSERT_TRUE(m_pStore->AddGo(roDoor1));
    // L2's Door is not listed, so the three entries stay, although two of them carry its name.
    m_pStore->RemoveGo(roDoor2);
    EXPECT_EQ(Targets(*m_pStore), (std::vector<std::string>{"L1:Door", "L1:Box", "L1:Door"}));
    // The list was Door, Box, Door. Removing index 0 leaves Box, Door, and the second listing
    // still counts as containing the object.
    m_pStore->RemoveGo(roDoor1);
    EXPECT_EQ(Targets(*m_pStore), (std::vector<std::string>{"L1:Box", "L1:Door"}));
    EXPECT_TRUE(m_pStore->ContainsGo(roDoor1));

    // A scene pointer is turned into the level form.
    m_pStore->m_vpEntries[0]->m_pTarget.SetTargetName("scene:Box"_qs);
    // After the removal, entry 0 is the one for Box. It resolves through the scene form, and its
    // level's short name L1 replaces "scene".
    m_pStore->m_vpEntries[0]->TryConvertScenePtrToLevelPtr();
    EXPECT_EQ(Targets(*m_pStore)[0], "L1:Box");
}

TEST_F(MonoStateStore, TheSceneAnswersTheNewestStoreListingAnObject)
{
    qCGameObject& roDoor = *Go("L1", "Door");
    qCGameObject& roBox = *Go("L1", "Box");
    EXPECT_EQ(roDoor.TryGetStateStore(), nullptr);
    EXPECT_FALSE(roDoor.UiIsRegisteredForSave());

    qCGameLevel oMore;
    qCMonoStateStoreGo* const pNewer = AddStore(oMore, "Newer");
    m_oScene.AddLevel(oMore, true);
    ASSERT_EQ(m_oScene.GetMonoStores().GetLength(), 2u);
    // A store registered later stands in front of the older one, and the lookups below depend on
    // that order.
    EXPECT_EQ(m_oScene.GetMonoStores().GetFirst(), pNewer);

    // Door is listed by both stores and Box only by the older one, so Door shows which store wins
    // and Box shows that the search goes past the first store.
    ASSERT_TRUE(m_pStore->AddGo(roDoor) && m_pStore->AddGo(roBox) && pNewer->AddGo(roDoor));
    EXPECT_EQ(roDoor.TryGetStateStore(), static_cast<qIGoStateStore*>(pNewer));
    EXPECT_EQ(roBox.TryGetStateStore(), static_cast<qIGoStateStore*>(m_pStore));
    EXPECT_TRUE(roBox.UiIsRegisteredForSave());

    // Gone from the scene, the newer store no longer answers.
    m_oScene.RemoveLevel(oMore);
    EXPECT_EQ(m_oScene.GetMonoStores().GetLength(), 1u);
    // Removing the level unlinks the store but does not destroy it, so pNewer can still be read
    // here.
    EXPECT_FALSE((pNewer->qCTNodeListNode<qCMonoStateStoreGo, 0>::IsLinked()));
    // pNewer still has its entry for Door; being out of the scene's list is enough for the older
    // store to answer.
    EXPECT_EQ(roDoor.TryGetStateStore(), static_cast<qIGoStateStore*>(m_pStore));
}

TEST_F(MonoStateStore, TheSaveGameCheckReportsFilterMismatchesAndObjectsWithoutState)
{
    ASSERT_TRUE(m_pStore->AddGo(*Go("L1", "Door")));
    ASSERT_TRUE(m_pStore->AddGo(*Go("L2", "Door")));
    // Set after the two additions on purpose of the check: with the filter already in place, AddGo
    // would have refused L2's Door and there would be no mismatch to report.
    m_pStore->m_sRestrictToLevel = "L1"_qs;
    for (qSGameCheck::EType eType : {qSGameCheck::PreStart, qSGameCheck::PostStart, qSGameCheck::SaveGame})
    {
        qCGameReport oReport;
        m_pStore->GameCheck(eType, oReport);
        if (eType != qSGameCheck::SaveGame)
        {
            EXPECT_EQ(oReport.GetEntryCount(), 0u);
            continue;
        }
        // Two entries but one message: "L1:Door" fits the filter, "L2:Door" does not.
        ASSERT_EQ(oReport.GetEntryCount(), 1u);
        EXPECT_EQ(oReport.GetEntry(0).m_eLevel, qSGameReportLevel::Error);
        EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "Save entry 'L2:Door' do not match filter 'L1'");
        EXPECT_EQ(oReport.GetEntry(0).m_pAtom, m_pStore);
    }
    // A listed object without a state class is warned about when saving only.
    qCGameReport oSave;
    qCGameReport oPre;
    Go("L1", "Door")->GameCheck(qSGameCheck::SaveGame, oSave);
    Go("L1", "Door")->GameCheck(qSGameCheck::PreStart, oPre);
    // Goes into the same report as the PreStart check, since both are expected to stay silent; one
    // count of zero then covers the two.
    Go("L1", "Box")->GameCheck(qSGameCheck::SaveGame, oPre);   // not listed
    ASSERT_EQ(oSave.GetEntryCount(), 1u);
    EXPECT_EQ(oSave.GetEntry(0).m_eLevel, qSGameReportLevel::Warn);
    EXPECT_STREQ(oSave.GetEntry(0).m_sMessage.m_sz, "Object Door added for save, but has no save class");
    EXPECT_EQ(oPre.GetEntryCount(), 0u);
}

TEST_F(MonoStateStore, TheStoredFormReadsBackAndOldDataHasNoRestriction)
{
    ASSERT_TRUE(m_pStore->AddGo(*Go("L1", "Door")));
    ASSERT_TRUE(m_pStore->AddGo(*Go("L1", "Box")));
    m_pStore->m_sRestrictToLevel = "L1"_qs;
    std::string const sText = qTestSaveText(*m_pStore);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(*m_pStore);
    for (bool bBinary : {false, true})
    {
        // The reading store is in no scene, so names and parents are compared instead of resolved
        // objects.
        qCMonoStateStoreGo oRead;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(vBinary, oRead) : qTestLoadText(sText, oRead));
        EXPECT_EQ(Targets(oRead), (std::vector<std::string>{"L1:Door", "L1:Box"}));
        EXPECT_STREQ(oRead.m_sRestrictToLevel.m_sz, "L1");
        for (unsigned int u = 0; u < oRead.m_vpEntries.GetLength(); ++u)
            EXPECT_EQ(oRead.m_vpEntries[u]->m_pParent, &oRead);
    }
    // Turns the saved text into minor 0 data. The version and the field have to change together:
    // with only the version lowered, the restriction line would remain in data whose reader does
    // not ask for it.
    std::string const sOld =
        qTestReplace(qTestReplace(sText, "qCMonoStateStoreGo[112478780](1.1)", "qCMonoStateStoreGo[112478780](1.0)"),
                     "s|RestrictToLevel=L1\n", "");
    qCMonoStateStoreGo oOld;
    // A filter set beforehand shows that loading old data empties the field rather than just
    // skipping it.
    oOld.m_sRestrictToLevel = "x"_qs;
    ASSERT_TRUE(qTestLoadText(sOld, oOld)) << sOld;
    EXPECT_EQ(oOld.m_vpEntries.GetLength(), 2u);
    EXPECT_EQ(oOld.m_sRestrictToLevel.GetLength(), 0u);
}

// Files this code did not write, of both minor versions: each field a
// different value, so two fields swapped in a reader fail here.
TEST(MonoStateStoreStoredForm, HandWrittenFilesLoadFieldByField)
{
    // The two entries differ in both level and object name, so swapped entries or a misread name
    // would show.
    std::string const sEntries = "*Objects=2\n*SingleObject0=C8\n*SingleObject1=C8\n"
                                 "SingleObject0=C8\n{\ni|=2\ns|=L3:Lamp\n}\nSingleObject1=C8\n{\ni|=2\ns|=L4:Crate\n}\n";
    struct
    {
        char const* m_szVersion;
        char const* m_szRestriction;                // null: not stored
        char const* m_szExpected;
    } const aCases[] = {{"1.1", "s|=L4\n", "L4"}, {"1.0", nullptr, ""}};
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szVersion);
        std::string const sFile =
            StateTestGoFile(std::string("qCMonoStateStoreGo[112478780](") + c.m_szVersion + ")",
                            {"qCMonoStateStoreGoEntry[112474346](1.0)<[1941868]"}, sEntries, "Keep",
                            std::string("u|=2\n=&0\n=&1\n") + (c.m_szRestriction ? c.m_szRestriction : ""));
        qCMonoStateStoreGo oRead;
        // Neither row may keep this value: version 1.1 overwrites it with "L4", version 1.0 clears
        // it.
        oRead.m_sRestrictToLevel = "stale"_qs;
        ASSERT_TRUE(qTestLoadText(sFile, oRead)) << sFile;
        EXPECT_STREQ(oRead.GetGoName().m_sz, "Keep");
        ASSERT_EQ(oRead.m_vpEntries.GetLength(), 2u);
        EXPECT_STREQ(oRead.m_vpEntries[0]->m_pTarget.GetTargetName().m_sz, "L3:Lamp");
        EXPECT_STREQ(oRead.m_vpEntries[1]->m_pTarget.GetTargetName().m_sz, "L4:Crate");
        // EXPECT_STREQ treats a null pointer and "" as different, so a null text is mapped to ""
        // before the comparison.
        EXPECT_STREQ(oRead.m_sRestrictToLevel.m_sz ? oRead.m_sRestrictToLevel.m_sz : "", c.m_szExpected);
    }
}
