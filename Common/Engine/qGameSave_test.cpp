// Game saves written from a streamed scene and applied back to it, their
// file kinds and failures; the level database over the same archive.
#include "Common/Engine/qGameLevelDatabase.h"
#include "Common/Engine/qGameSave.h"
#include "Common/Engine/qGameScene_testutil.h"
#include "Common/Serialization/qBinarySaver.h"
#include "Common/Serialization/qTextSaver.h"

#include <filesystem>
#include <fstream>
#include <sstream>


namespace
{
// Runs each test on a scene whose streamer loads levels from a small archive on disk. The scene
// and the handlers below write into one global log, which the tests compare as text.
class GameSave : public testing::Test
{
protected:
    void SetUp() override
    {
        // The log is global and outlives a test, so it is emptied on both sides of each one.
        g_vsSceneTestLog.clear();
        m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
        m_oScene.m_oMasterLevelChanging.Add(this, &GameSave::OnChanging);
        m_oScene.GrabStreamer().m_oLevelAdded.Add(this, &GameSave::OnAdded);
        m_oScene.GrabStreamer().m_oLevelRemoving.Add(this, &GameSave::OnRemoving);
    }
    void TearDown() override
    {
        // The scene is stopped before its levels are removed, and the check that follows proves
        // that the dependencies have left with their masters.
        if (m_oScene.IsStarted())
            m_oScene.GameStop();
        m_oScene.GrabStreamer().RemoveAllMasterLevels();
        EXPECT_EQ(m_oScene.GrabStreamer().GetEntries().GetLength(), 0u);
        g_vsSceneTestLog.clear();
    }
    void OnChanging(qCResourceRef const& a_ro) { g_vsSceneTestLog.push_back(std::string("changing ") + a_ro.m_sStreamId.m_sz); }
    void OnAdded(qCStreamedGameLevel& a_ro) { g_vsSceneTestLog.push_back(std::string("+") + a_ro.m_oKey.m_sStreamId.m_sz); }
    void OnRemoving(qCStreamedGameLevel& a_ro) { g_vsSceneTestLog.push_back(std::string("-") + a_ro.m_oKey.m_sStreamId.m_sz); }
    // Returns the lines since the last call and empties the log. Lines starting with one of the
    // listed prefixes are dropped; "scene start" stays, because "start " is matched at the
    // beginning of a line only.
    std::string Log()
    {
        std::string s;
        for (std::string const& r : g_vsSceneTestLog)
            if (r.rfind("reg", 0) != 0 && r.rfind("post", 0) != 0 && r.rfind("unreg", 0) != 0 &&
                r.rfind("start ", 0) != 0 && r.rfind("stop ", 0) != 0 && r.rfind("reinit", 0) != 0)
                s += (s.empty() ? "" : ", ") + r;
        g_vsSceneTestLog.clear();
        return s;
    }
    std::string Path(char const* a_sz) { return m_oArchive.m_oTree / a_sz; }

    // The last list of each row names the level's dependencies: A and B share D, and Bad needs a
    // level the archive lacks. Declared before the scene, the archive is destroyed after it.
    qCSceneTestArchive m_oArchive{{
        {"A", "A", {"AObj"}, {}, {"D"}},
        {"B", "B", {"BObj"}, {}, {"D"}},
        {"D", "D", {"DObj"}, {}, {}},
        {"Bad", "Bad", {}, {}, {"Nope"}},
    }};
    qCSceneTestScene m_oScene;
};
} // namespace

TEST_F(GameSave, ASaveReadsBackWithItsMasterInEveryFileKind)
{
    // D is a master here and also a dependency of A. A is added last, so it is the one the save
    // must hold.
    ASSERT_TRUE(m_oScene.GrabStreamer().AddMasterLevel(SceneTestRef("D"), nullptr, true));
    ASSERT_TRUE(m_oScene.GrabStreamer().AddMasterLevel(SceneTestRef("A"), nullptr, true));
    // The upper-case ending checks that the file kind is recognised in any letter case.
    ASSERT_TRUE(m_oScene.SaveCurrentState(qCTStr<char>(Path("SAVE.OB").c_str())));
    EXPECT_FALSE(std::filesystem::exists(Path("SAVE.OB.tmp")));

    struct qSCase
    {
        char const* m_szFile;
        bool m_bText;
    };
    // "save.txt" stands for an ending that is neither of the usual two and must be read as text.
    qSCase const aCases[] = {{"SAVE.OB", false}, {"save.ot", true}, {"save.txt", true}};
    for (qSCase const& r : aCases)
    {
        // SaveCurrentState writes the binary form whatever the path, so the text files are made
        // here with a text saver, under the object name "Object" that the loader asks for.
        if (r.m_bText)
        {
            qCGameSave oSave;
            oSave.SetScene(&m_oScene);
            oSave.SynchroCurrentSaveFromScene();
            qCTextSaver oSaver;
            ASSERT_TRUE(oSaver.Open(Path(r.m_szFile).c_str()) && oSaver.ProcessObjectAndPointers(oSave, "Object") &&
                        oSaver.Close());
        }
        qCGameSave oRead;
        oRead.m_vMasterLevels.AddParam(SceneTestRef("Old"));   // a load clears first
        ASSERT_TRUE(oRead.LoadGameSaveFromFile(qCTStr<char>(Path(r.m_szFile).c_str()))) << r.m_szFile;
        ASSERT_EQ(oRead.m_vMasterLevels.GetLength(), 1u) << r.m_szFile;   // the last master only
        EXPECT_EQ(oRead.m_vMasterLevels[0], SceneTestRef("A")) << r.m_szFile;
    }
    // The same bytes read as the wrong kind fail and leave the save empty.
    std::filesystem::copy_file(Path("SAVE.OB"), Path("binary.ot"));
    // The ".ot" ending sends these binary bytes to the text loader, which has to refuse them.
    qCGameSave oWrong;
    EXPECT_FALSE(oWrong.LoadGameSaveFromFile(qCTStr<char>(Path("binary.ot").c_str())));
    EXPECT_EQ(oWrong.m_vMasterLevels.GetLength(), 0u);

    // The earlier class id of saves still reads.
    std::ifstream oIn(Path("save.ot"));
    std::stringstream oText;
    oText << oIn.rdbuf();
    std::string sText = oText.str();
    // Both ids have nine digits, so swapping the first occurrence moves nothing else in the text.
    size_t const uAt = sText.find("199100135");
    ASSERT_NE(uAt, std::string::npos);
    sText.replace(uAt, 9, "112423385");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream(Path("old.ot")) << sText;
    qCGameSave oOld;
    ASSERT_TRUE(oOld.LoadGameSaveFromFile(qCTStr<char>(Path("old.ot").c_str())));
    ASSERT_EQ(oOld.m_vMasterLevels.GetLength(), 1u);

    // A save that cannot be put in place keeps the previous file whole.
    std::filesystem::create_directory(Path("folder.ob"));
    // Here a directory occupies the target name, and in the next call the parent folder does not
    // exist. Both failures must come back through SaveCurrentState as false.
    EXPECT_FALSE(m_oScene.SaveCurrentState(qCTStr<char>(Path("folder.ob").c_str())));
    EXPECT_FALSE(m_oScene.SaveCurrentState(qCTStr<char>(Path("missing/x.ob").c_str())));
}

TEST_F(GameSave, ApplyingRestartsARunningSceneOnTheStoredMaster)
{
    qCGameStreamer& ro = m_oScene.GrabStreamer();
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("B"), nullptr, true));
    // The save is taken while B is the master. A then replaces B, so applying has to bring the
    // scene back to B.
    qCGameSave oStored;
    oStored.SetScene(&m_oScene);
    oStored.SynchroCurrentSaveFromScene();
    ASSERT_TRUE(ro.ReplaceMasterLevel(SceneTestRef("A")));
    m_oScene.GameStart();
    // Called for its side effect: it discards the lines logged while setting up.
    Log();
    ASSERT_TRUE(oStored.ApplyToScene());
    // Every master goes first, so the shared D is reloaded too.
    EXPECT_EQ(Log(), "scene stop, changing B.level.ot, -A.level.ot, -D.level.ot, +D.level.ot, +B.level.ot, "
                     "scene start, scene saveloaded");
    // The scene was running before the call, so it must be running again after it.
    EXPECT_TRUE(m_oScene.IsStarted());
    m_oScene.GameStop();
    Log();
    ASSERT_TRUE(oStored.ApplyToScene());
    // A stopped scene gets neither the stop nor the start line. B is already the master this time
    // and is still removed and loaded again.
    EXPECT_EQ(Log(), "changing B.level.ot, -B.level.ot, -D.level.ot, +D.level.ot, +B.level.ot, scene saveloaded");
    EXPECT_FALSE(m_oScene.IsStarted());
}

TEST_F(GameSave, AFailedApplyAnswersFalseAndLeavesTheSceneStoppedAndEmpty)
{
    qCGameStreamer& ro = m_oScene.GrabStreamer();
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("A"), nullptr, true));
    qCGameSave oSave;
    oSave.SetScene(&m_oScene);
    // The level Bad itself exists, but its dependency does not, so ReplaceMasterLevels fails after
    // the old masters are gone.
    oSave.m_vMasterLevels.AddParam(SceneTestRef("Bad"));
    m_oScene.GameStart();
    Log();
    EXPECT_FALSE(oSave.ApplyToScene());
    // The changing signal goes out before the failure is known. No level is added afterwards, and
    // the start and saveloaded lines are missing.
    EXPECT_EQ(Log(), "scene stop, changing Bad.level.ot, -A.level.ot, -D.level.ot");
    EXPECT_FALSE(m_oScene.IsStarted());
    EXPECT_EQ(ro.GetMasterLevels().GetLength(), 0u);
    EXPECT_EQ(m_oScene.GetLevelCount(), 0u);
}

TEST_F(GameSave, ASaveWithoutMasterStoresNoneAndChangesNoMaster)
{
    qCGameSave oSave;
    oSave.SetScene(&m_oScene);
    oSave.SynchroCurrentSaveFromScene();
    EXPECT_EQ(oSave.m_vMasterLevels.GetLength(), 0u);
    // False writes the save as it stands, without reading the scene again.
    ASSERT_TRUE(oSave.WriteSaveGameToFile(qCTStr<char>(Path("empty.ob").c_str()), false));
    qCGameSave oRead;
    oRead.SetScene(&m_oScene);
    ASSERT_TRUE(oRead.LoadGameSaveFromFile(qCTStr<char>(Path("empty.ob").c_str())));
    Log();
    EXPECT_TRUE(oRead.ApplyToScene());
    // With no stored master there is no changing signal and no level moves, yet the apply succeeds
    // and the scene is still told that a save was loaded.
    EXPECT_EQ(Log(), "scene saveloaded");

    // Level hooks need a context name (and, to record, a level with objects).
    qCGameLevel oEmpty;
    // The context name is given but the level has no objects; the next call has a level but no
    // name. Each must do nothing.
    oRead.ApplyCurrentLevelToSave(oEmpty, "A"_qs);
    oRead.ApplyCurrentSaveToLevel(oEmpty, ""_qs);
    EXPECT_EQ(oRead.m_vMasterLevels.GetLength(), 0u);
}

TEST_F(GameSave, StreamsRewindAndStoredEntriesAreRefusedUntilTheirClassesExist)
{
    ASSERT_TRUE(m_oScene.GrabStreamer().AddMasterLevel(SceneTestRef("A"), nullptr, true));
    qCGameSave oSave;
    oSave.SetScene(&m_oScene);
    oSave.SynchroCurrentSaveFromScene();
    qCMemoryBinaryStream oMemory;
    {
        qCBinarySaver oSaver;
        ASSERT_TRUE(oSaver.Open(oMemory) && oSaver.ProcessObjectAndPointers(oSave, "Object") && oSaver.Close());
    }
    unsigned char c = 0;
    ASSERT_TRUE(oMemory.Read(&c, 1));           // not at the beginning any more
    qCGameSave oRead;
    // The load has to rewind by itself, since one byte has already been consumed.
    ASSERT_TRUE(oRead.LoadGameSaveFromStream(oMemory));
    EXPECT_EQ(oRead.m_vMasterLevels.GetLength(), 1u);

    // A text save naming one multi-state entry.
    qCTextSaver oSaver;
    ASSERT_TRUE(oSaver.Open(Path("entries.ot").c_str()) && oSaver.ProcessObjectAndPointers(oSave, "Object") &&
                oSaver.Close());
    std::ifstream oIn(Path("entries.ot"));
    std::stringstream oText;
    oText << oIn.rdbuf();
    std::string sText = oText.str();
    // The state save is stored ahead of the masters, so the first vector length in the text is its
    // own. It is 0 here; turned into 1, it announces an element whose data does not follow.
    size_t const uAt = sText.find("Vector.Length");
    ASSERT_NE(uAt, std::string::npos);
    size_t const uZero = sText.find('0', uAt);
    ASSERT_NE(uZero, std::string::npos);
    sText[uZero] = '1';
    std::ofstream(Path("entries2.ot")) << sText;
    qCGameSave oEntries;
    // The load must fail as a whole, leaving no master behind either.
    EXPECT_FALSE(oEntries.LoadGameSaveFromFile(qCTStr<char>(Path("entries2.ot").c_str())));
    EXPECT_EQ(oEntries.m_vMasterLevels.GetLength(), 0u);
}

TEST_F(GameSave, TheLevelDatabaseListsLevelFilesOfVisibleArchives)
{
    m_oArchive.m_oTree.Add("Levels/notes.txt");
    qCGameLevelDatabase oDb;
    EXPECT_FALSE(oDb.m_bBuilt);
    // The database is filled by the first GetLevels call, not by its constructor, as the flag
    // shows on either side.
    qCTVector<qCGameLevelDbEntry> const& rv = oDb.GetLevels();
    EXPECT_TRUE(oDb.m_bBuilt);
    EXPECT_EQ(rv.GetLength(), 4u);              // A, B, D, Bad; not the text file
    qCGameLevelDbEntry const* const pA = oDb.FindFromResourceRef(SceneTestRef("A"));
    ASSERT_NE(pA, nullptr);
    EXPECT_TRUE(pA->m_oId.m_oId.IsNull());
    // The lookups are compared by pointer: each must find the same element, not an equal copy.
    EXPECT_EQ(oDb.FindFromEntry(*pA->m_pEntry), pA);
    EXPECT_EQ(oDb.FindFromFile(qCTStr<char>(Path("Levels/A.level.ot").c_str())), pA);
    // The file name alone is not enough: the same name in a folder outside the archive finds
    // nothing.
    EXPECT_EQ(oDb.FindFromFile("/tmp/elsewhere/A.level.ot"_qs), nullptr);
    EXPECT_EQ(oDb.FindFromResourceRef(SceneTestRef("Nope")), nullptr);
    oDb.Clear();
    // The flag stays on after Clear, so it does not tell whether the list holds anything.
    EXPECT_TRUE(oDb.m_bBuilt);
    EXPECT_EQ(oDb.m_vEntries.GetLength(), 0u);

    qCGameLevelIdentifier oId;
    EXPECT_TRUE(qCGameLevelDatabase::ScanLevelIdentifier(SceneTestRef("A"), oId));
    EXPECT_STREQ(oId.GetLevelShortId().m_sz, "A");
    qCGameLevelLinks oLinks;
    EXPECT_TRUE(qCGameLevelDatabase::ScanLevelLinks(SceneTestRef("B"), oLinks));
    ASSERT_EQ(oLinks.m_vDependencies.GetLength(), 1u);
    EXPECT_EQ(oLinks.m_vDependencies[0].m_oRef, SceneTestRef("D"));
    EXPECT_FALSE(qCGameLevelDatabase::ScanLevelLinks(SceneTestRef("Nope"), oLinks));

    // A level whose identifier has a null unique id, and one with three empty link vectors.
    {
        qCGameLevel oLevel;
        qCGameLevelIdentifier oNullId;
        // The reference is set while the unique id stays null, which is what makes the identifier
        // scan answer false below.
        oNullId.m_oIdentifier.m_oRef = SceneTestRef("Null");
        qCGameLevelLinks oEmpty;
        ASSERT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(Path("Levels/Null.level.ot").c_str()), false, &oNullId, &oEmpty));
    }
    EXPECT_FALSE(qCGameLevelDatabase::ScanLevelIdentifier(SceneTestRef("Null"), oId));
    // An element is put in first, so the zero sum below proves that the scan empties the vectors
    // it is given. Three empty vectors still count as a successful scan.
    oLinks.m_vOthers.Add();
    EXPECT_TRUE(qCGameLevelDatabase::ScanLevelLinks(SceneTestRef("Null"), oLinks));
    EXPECT_EQ(oLinks.m_vSiblings.GetLength() + oLinks.m_vDependencies.GetLength() + oLinks.m_vOthers.GetLength(), 0u);
}
