// Level streaming on a temporary archive of text levels with their links:
// shared levels, cycles, failures that leave everything as it was, the
// master-level change of the scene and pointers across streamed levels.
#include "Common/Engine/qGameScene_testutil.h"
#include "Common/Reflection/qMetaProperty.h"

#include <limits>
#include <map>
#include <string>

// Drives a level streamer as a caller would and checks it by what can be observed: the count text
// of an entry, a log of the added and removing signals, the entry list and the scene's own level
// and object counts. The fixture gives each test a scene over a small archive, and its TearDown
// demands that releasing the masters leaves nothing, so a test has to release its manual levels
// itself. The replacement test at the end builds its own scenes and compares one
// ReplaceMasterLevels call with the same change made step by step. Both change the default request
// of the global stream library and put the old value back.
extern qCTLibrary<qCGameStream> g_oGameStreamLibrary;

namespace
{
std::vector<qSSceneTestLevel> StreamerTestLevels()
{
    // Columns: level name, short name, objects, siblings, dependencies. "Nope" is named as a
    // dependency but has no row, so any request that reaches it fails. C1/C2 and T1/T2/T3 are
    // cycles, Self links to itself both ways, and Dup and Many repeat links.
    return {
        {"A", "AShort", {"AObj"}, {}, {"D"}},
        {"B", "BShort", {"BObj"}, {}, {"D"}},
        {"D", "DShort", {"DObj"}, {}, {}},
        {"M1", "", {"M1Obj"}, {"S"}, {}},
        {"M2", "", {"M2Obj"}, {}, {"S"}},
        {"S", "", {"SObj"}, {}, {}},
        {"C1", "", {"C1Obj"}, {}, {"C2"}},
        {"C2", "", {"C2Obj"}, {}, {"C1"}},
        {"T1", "", {}, {}, {"T2"}},
        {"T2", "", {}, {}, {"T3"}},
        {"T3", "", {}, {}, {"T1"}},
        {"Self", "", {}, {"Self"}, {"Self"}},
        {"Miss", "", {}, {}, {"Nope"}},
        {"Fail2", "", {}, {"S"}, {"D", "Nope"}},
        {"Main", "Main", {"Door", "Hall"}, {}, {}},
        {"Forest", "Forest", {"Door", "Tree"}, {}, {}},
        {"Dup", "", {}, {"S", "S"}, {"D", "D"}},
        {"Many", "", {}, {}, std::vector<std::string>(1000, "D")},
    };
}

class GameStreamer : public testing::Test
{
protected:
    void SetUp() override
    {
        // The log is global, so lines left by another test would otherwise show up in this one.
        g_vsSceneTestLog.clear();
        // The test archive has no cooked data.
        m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
        // Saved before it is overwritten: the library outlives the fixture, and TearDown needs the
        // old value.
        m_oDefaultRequest = g_oGameStreamLibrary.m_oDefaultRequest;
        g_oGameStreamLibrary.m_oDefaultRequest = qCRscRequest(9);
        m_oScene.GrabStreamer().m_oLevelAdded.Add(this, &GameStreamer::OnAdded);
        m_oScene.GrabStreamer().m_oLevelRemoving.Add(this, &GameStreamer::OnRemoving);
    }
    // Releases masters only. A manual level that a test forgot keeps its entry and fails the first
    // check here. The default request is restored last, after the levels are gone.
    void TearDown() override
    {
        qCGameStreamer& ro = m_oScene.GrabStreamer();
        ro.RemoveAllMasterLevels();
        EXPECT_EQ(ro.GetEntries().GetLength(), 0u);
        EXPECT_EQ(m_oScene.GetLevelCount(), 0u);
        EXPECT_EQ(m_oScene.GetGameObjects().GetLength(), 0u);
        g_vsSceneTestLog.clear();
        g_oGameStreamLibrary.m_oDefaultRequest = m_oDefaultRequest;
    }
    // The two handlers write one ordered log, "+" for added and "-" for removing, so a test can
    // check the order across both signals.
    void OnAdded(qCStreamedGameLevel& a_ro) { m_vsEvents.push_back("+" + Name(a_ro)); }
    void OnRemoving(qCStreamedGameLevel& a_ro) { m_vsEvents.push_back("-" + Name(a_ro)); }
    // An empty string may hold a null m_sz, which std::string cannot be built from, hence the
    // fallback to "".
    static std::string Name(qCStreamedGameLevel const& a_ro)
    {
        qCTString<char> s;
        qCGameStreamerAppendLvl(s, a_ro.m_oKey);
        return s.m_sz ? s.m_sz : "";
    }
    // Returns the log joined by spaces and empties it, so each check sees only what happened since
    // the previous call. A call whose result is ignored just drops the events of the setup.
    std::string Events()
    {
        std::string s;
        for (std::string const& r : m_vsEvents)
            s += (s.empty() ? "" : " ") + r;
        m_vsEvents.clear();
        return s;
    }
    qCStreamedGameLevel* Entry(char const* a_sz) { return m_oScene.GrabStreamer().FindLevel(SceneTestRef(a_sz)); }
    // "none" stands for a level without an entry, so a test can tell a destroyed entry from one
    // whose counts are zero.
    std::string Counts(char const* a_sz)
    {
        qCStreamedGameLevel const* const p = Entry(a_sz);
        if (!p)
            return "none";
        qCTString<char> s;
        p->Format(s);
        return s.m_sz;
    }

    // Declared before the scene and so destroyed after it: the archive exists for as long as the
    // scene does.
    qCSceneTestArchive m_oArchive{StreamerTestLevels()};
    qCGameScene m_oScene;
    std::vector<std::string> m_vsEvents;
    qCRscRequest m_oDefaultRequest;
};
} // namespace

// A and B both depend on D. The second request finds D in memory and only raises its count, so B
// alone is announced; D leaves when the second of the two masters goes.
TEST_F(GameStreamer, TwoMastersShareADependencyLoadedOnce)
{
    qCGameStreamer& ro = m_oScene.GrabStreamer();
    qCStreamedGameLevel* pA = nullptr;
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("A"), &pA, true));
    EXPECT_EQ(Events(), "+D +A");           // dependencies first, the master last
    EXPECT_EQ(Counts("A"), "'A',M1/S0/D0");
    EXPECT_TRUE(pA->m_oLevel.IsMaster());
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("B"), nullptr, true));
    EXPECT_EQ(Events(), "+B");
    // One count for the path through A and one for the path through B. D was never requested
    // itself, so its master count stays 0.
    EXPECT_EQ(Counts("D"), "'D',M0/S0/D2");
    EXPECT_EQ(Entry("D")->m_uDependencyFromMasterCount, 2u);
    EXPECT_EQ(m_oScene.GetLevelCount(), 3u);
    ro.RemoveMasterLevel(SceneTestRef("A"));
    EXPECT_EQ(Events(), "-A");
    EXPECT_EQ(Counts("D"), "'D',M0/S0/D1");
    EXPECT_NE(m_oScene.FindGameObjectByName("DObj"_qs), nullptr);
    ro.RemoveMasterLevel(SceneTestRef("B"));
    // The release runs opposite to the load: the master leaves first, then the dependency that
    // nothing needs any more.
    EXPECT_EQ(Events(), "-B -D");
    EXPECT_EQ(ro.GetMasterLevels().GetLength(), 0u);
}

// The new master is added before the old one goes, so D's dependency count runs 1, 2, 1 and never
// reaches 0. Releasing A first would destroy D and load it again.
TEST_F(GameStreamer, ReplacingAByBKeepsTheSharedDependency)
{
    qCGameStreamer& ro = m_oScene.GrabStreamer();
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("A"), nullptr, true));
    qCGameLevel* const pD = &Entry("D")->m_oLevel;
    Events();
    ASSERT_TRUE(ro.ReplaceMasterLevel(SceneTestRef("B")));
    EXPECT_EQ(Events(), "+B -A");           // D never leaves, not even for a moment
    // The same address, together with a log that has no "+D" or "-D", shows that D was neither
    // reloaded nor moved to another entry.
    EXPECT_EQ(&Entry("D")->m_oLevel, pD);
    EXPECT_EQ(Counts("D"), "'D',M0/S0/D1");
    ASSERT_EQ(ro.GetMasterLevels().GetLength(), 1u);
    EXPECT_EQ(ro.GetMasterLevels()[0], SceneTestRef("B"));
}

// M1 names S as a sibling and M2 names it as a dependency. Each path raises its own counter, and S
// survives until all its counters are 0: S1/D1, then S0/D1, then no entry.
TEST_F(GameStreamer, SiblingAndDependencyCountsAreSeparate)
{
    qCGameStreamer& ro = m_oScene.GrabStreamer();
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("M1"), nullptr, true));
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("M2"), nullptr, true));
    EXPECT_EQ(Counts("S"), "'S',M0/S1/D1");
    ro.RemoveMasterLevel(SceneTestRef("M1"));
    EXPECT_EQ(Counts("S"), "'S',M0/S0/D1");
    ro.RemoveMasterLevel(SceneTestRef("M2"));
    EXPECT_EQ(Counts("S"), "none");
}

TEST_F(GameStreamer, CyclesLoadEachLevelOnceAndReleaseToNothing)
{
    struct qSCase
    {
        char const* m_szMaster;
        unsigned int m_uEntries;
    };
    // Expected entries count each distinct level once: Dup, S and D make 3 although Dup lists S
    // and D twice, and Many with its thousand links to D makes 2.
    qSCase const aCases[] = {{"C1", 2}, {"T1", 3}, {"Self", 1}, {"Dup", 3}, {"Many", 2}};
    qCGameStreamer& ro = m_oScene.GrabStreamer();
    for (qSCase const& roCase : aCases)
    {
        ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef(roCase.m_szMaster), nullptr, true)) << roCase.m_szMaster;
        EXPECT_EQ(ro.GetEntries().GetLength(), roCase.m_uEntries) << roCase.m_szMaster;
        EXPECT_EQ(m_oScene.GetLevelCount(), roCase.m_uEntries) << roCase.m_szMaster;
        // One release has to undo the whole request. The levels of a cycle name each other, so
        // counts left behind by the cycle itself would keep it in memory for good.
        ro.RemoveMasterLevel(SceneTestRef(roCase.m_szMaster));
        EXPECT_EQ(ro.GetEntries().GetLength(), 0u) << roCase.m_szMaster;
        EXPECT_EQ(m_oScene.GetLevelCount(), 0u) << roCase.m_szMaster;
    }
    // With another holder the cycle stays until that one goes.
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("C1"), nullptr, true));
    // Both ends of the cycle are now masters. When C1 is released, C2 is still a master and needs
    // C1 as its dependency, so both entries stay until C2 goes too.
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("C2"), nullptr, true));
    ro.RemoveMasterLevel(SceneTestRef("C1"));
    EXPECT_NE(Entry("C1"), nullptr);
    EXPECT_NE(Entry("C2"), nullptr);
    ro.RemoveMasterLevel(SceneTestRef("C2"));
    EXPECT_EQ(ro.GetEntries().GetLength(), 0u);
}

// The three names fail at different depths: Nope has no level at all, Miss exists but its only
// dependency does not, and Fail2 also names S and D, which do exist. S must be gone afterwards,
// while D must keep the count that A holds.
TEST_F(GameStreamer, AFailedRequestLeavesEverythingAsItWas)
{
    qCGameStreamer& ro = m_oScene.GrabStreamer();
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("A"), nullptr, true));
    Events();
    std::string const sBefore = Counts("D");
    for (char const* sz : {"Miss", "Fail2", "Nope"})
    {
        // A pointer that is neither null nor usable, so the null found after the call must have
        // been written by the call.
        qCStreamedGameLevel* pEntry = reinterpret_cast<qCStreamedGameLevel*>(1);
        EXPECT_FALSE(ro.AddMasterLevel(SceneTestRef(sz), &pEntry, true)) << sz;
        EXPECT_EQ(pEntry, nullptr) << sz;
        // A failed request must stay silent: listeners may not hear of a level that is then taken
        // back.
        EXPECT_EQ(Events(), "") << sz;
        EXPECT_EQ(ro.GetEntries().GetLength(), 2u) << sz;         // A and D only: new entries freed
        EXPECT_EQ(Counts("D"), sBefore) << sz;                     // the older holder's counts unchanged
        EXPECT_EQ(Counts("S"), "none") << sz;
        EXPECT_EQ(ro.GetMasterLevels().GetLength(), 1u) << sz;
        // The manual path has to undo itself in the same way, with the same three names.
        EXPECT_FALSE(ro.AddManualLevel(SceneTestRef(sz), &pEntry)) << sz;
        EXPECT_EQ(pEntry, nullptr) << sz;
        EXPECT_EQ(ro.GetEntries().GetLength(), 2u) << sz;
    }
    // A failed replacement keeps the masters it reached and the old ones.
    EXPECT_FALSE(ro.ReplaceMasterLevel(SceneTestRef("Miss")));
    // Miss fails before any old master is released, so A is still the one master, and the scene
    // still holds A and D.
    EXPECT_EQ(ro.GetMasterLevels().GetLength(), 1u);
    EXPECT_EQ(m_oScene.GetLevelCount(), 2u);
}

// A manual request raises the same master count that a master request does. The second request for
// A returns the existing entry but walks its links again, so D is counted once per request.
TEST_F(GameStreamer, ManualLevelsCountEachRequest)
{
    qCGameStreamer& ro = m_oScene.GrabStreamer();
    qCStreamedGameLevel *p1 = nullptr, *p2 = nullptr;
    ASSERT_TRUE(ro.AddManualLevelIfNotExist(SceneTestRef("A"), &p1));
    ASSERT_TRUE(ro.AddManualLevelIfNotExist(SceneTestRef("A"), &p2));
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(Counts("A"), "'A',M2/S0/D0");
    EXPECT_EQ(Counts("D"), "'D',M0/S0/D2");
    EXPECT_NE(p1->m_pResource.Get(), nullptr);      // a manual entry keeps its resource
    // Each removal gives back one request: M2 becomes M1 and A stays. The second removal takes the
    // last count, and A and D are both destroyed.
    ro.RemoveManualLevel(*p1);
    EXPECT_EQ(Counts("A"), "'A',M1/S0/D0");
    ro.RemoveManualLevel(*p2);
    EXPECT_EQ(ro.GetEntries().GetLength(), 0u);

    // An existing entry whose links now fail gives back exactly what it took.
    qCStreamedGameLevel* pFail = nullptr;
    // D is a master in its own right here, so it enters the failing request with counts of two
    // kinds, M1 and D1, and both must come out unchanged.
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("D"), nullptr, true));
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("A"), nullptr, true));
    // The links are edited in memory, not in the archive. A, already loaded, now names S as a
    // sibling and D and Nope as dependencies, so the next request for it has to fail at Nope and
    // return whatever it took on A, S and D.
    Entry("A")->m_oLinks.m_vSiblings.Add().m_oRef = SceneTestRef("S");
    Entry("A")->m_oLinks.m_vDependencies.Add().m_oRef = SceneTestRef("Nope");
    EXPECT_FALSE(ro.AddManualLevelIfNotExist(SceneTestRef("A"), &pFail));
    EXPECT_EQ(Counts("A"), "'A',M1/S0/D0");
    EXPECT_EQ(Counts("D"), "'D',M1/S0/D1");
    EXPECT_EQ(Counts("S"), "none");
    // A's links must again match the counts taken when A was loaded, namely D alone. The release
    // in TearDown goes by these links and would otherwise meet S and Nope, for which A holds no
    // count.
    Entry("A")->m_oLinks.Clear();
    Entry("A")->m_oLinks.m_vDependencies.Add().m_oRef = SceneTestRef("D");
}

TEST_F(GameStreamer, NamesAndLookUps)
{
    qCGameStreamer& ro = m_oScene.GrabStreamer();
    qCStreamedGameLevel* pA = nullptr;
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("A"), &pA, true));
    qCTString<char> s;
    EXPECT_TRUE(ro.TryGetShortNameFromLevel(pA->m_oLevel, s));
    EXPECT_STREQ(s.m_sz, "AShort");
    // s still holds "AShort" from the call above. The result is exactly "A", so this look-up
    // replaces the string, unlike AppendNameFromSceneStreamer below, which keeps the "x:" in
    // front.
    EXPECT_TRUE(ro.TryGetNameFromLevel(pA->m_oLevel, s));
    EXPECT_STREQ(s.m_sz, "A");
    EXPECT_EQ(ro.FindLevelFromShortName("DShort"_qs), &Entry("D")->m_oLevel);
    EXPECT_EQ(ro.FindLevel(pA->m_oLevel), pA);
    EXPECT_STREQ(pA->m_oLevel.FindNameFromSceneStreamer().m_sz, "A.level.ot");
    s = "x:"_qs;
    pA->m_oLevel.AppendNameFromSceneStreamer(s);
    EXPECT_STREQ(s.m_sz, "x:A");
    // A level that the streamer has no entry for: the name is empty and both look-ups report
    // false.
    qCGameLevel oOutside;
    EXPECT_EQ(oOutside.FindNameFromSceneStreamer().GetLength(), 0u);
    EXPECT_FALSE(ro.TryGetNameFromLevel(oOutside, s));
    EXPECT_FALSE(ro.TryGetShortNameFromLevel(oOutside, s));
    qCTString<wchar_t> w;
    pA->Format(w);
    EXPECT_EQ(std::wstring(w.m_sz), L"'A',M1/S0/D0");
}

// The editor reads a level's streamer entry through five read-only
// properties of the level class; a level outside a scene shows nothing.
TEST_F(GameStreamer, TheLevelShowsItsStreamerEntryThroughItsProperties)
{
    qCGameStreamer& ro = m_oScene.GrabStreamer();
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("M1"), nullptr, true));
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("M2"), nullptr, true));
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("A"), nullptr, true));
    qIMetaClass* const pClass = qCTRegisterClass<qCGameLevel>::MetaClass();
    // Returns an empty variant if the class has no property with that id, so the IsEmpty checks
    // below catch a missing property instead of reading a wrong value.
    auto const Read = [pClass](qCGameLevel& a_roLevel, unsigned int a_uId) {
        qIMetaProperty* const pProperty = pClass->FindProperty(a_uId, false);
        qCVariant oValue;
        if (pProperty)
            pProperty->_GetValue(&a_roLevel, oValue, 0, 0);
        return oValue;
    };
    qCGameLevel oOutside;
    // S is a sibling of M1 and a dependency of M2, hence {0, 1, 1, 1}. D is reached through the
    // master A only, hence {0, 0, 1, 1}. The row without a name uses the level outside the scene.
    struct
    {
        char const* m_szLevel;
        unsigned int m_auCounts[4];   // master, sibling, dependant, dependant from master
        char const* m_szShortId;
    } const aCases[] = {{"S", {0, 1, 1, 1}, ""}, {"A", {1, 0, 0, 0}, "AShort"}, {"D", {0, 0, 1, 1}, "DShort"},
                        {nullptr, {0, 0, 0, 0}, ""}};
    // In the order of m_auCounts: index u pairs an id with its expected count, so the two arrays
    // must be changed together.
    unsigned int const auIds[4] = {2546627, 2546628, 2546629, 2546622};
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szLevel ? c.m_szLevel : "outside");
        qCGameLevel& roLevel = c.m_szLevel ? Entry(c.m_szLevel)->m_oLevel : oOutside;
        qCVariant const oShort = Read(roLevel, 2546626);
        // This holds for the level outside the scene too: it must answer with an empty string and
        // zeros, not with no value.
        ASSERT_FALSE(oShort.IsEmpty());
        // EXPECT_STREQ treats null and "" as different, and an empty string may hold null, so
        // length 0 is mapped to "".
        EXPECT_STREQ(c.m_szShortId, oShort.GetValue<qCTString<char>>().GetLength() ? oShort.GetValue<qCTString<char>>().m_sz : "");
        for (unsigned int u = 0; u < 4; ++u)
        {
            qCVariant const oCount = Read(roLevel, auIds[u]);
            ASSERT_FALSE(oCount.IsEmpty()) << auIds[u];
            EXPECT_EQ(c.m_auCounts[u], oCount.GetValue<unsigned int>()) << auIds[u];
        }
    }
}

namespace
{
// Keeps its transform and logs every change announced on the initial one.
class qCStreamerTestMover : public qCGameObject
{
public:
    qCVec3 GetPos() const override { return m_vPos; }
    void SetPos(qCVec3 const& a_v) override { m_vPos = a_v; }
    qCVec3 GetInitialPos() const override { return m_vInitialPos; }
    // The setter stores and logs. UiResetObjectToInitState is expected to call it with the value
    // already there, which changes no position and can be seen only through the log.
    void SetInitialPos(qCVec3 const& a_v) override { m_vInitialPos = a_v, m_sLog += "pos "; }
    void SetInitialRot(qCQuaternion const&) override { m_sLog += "rot "; }
    void InitTransformChanged(unsigned int a_uBits) override { m_sLog += std::to_string(a_uBits); }

    qCVec3 m_vPos;
    qCVec3 m_vInitialPos = qCVec3(7.0f, 8.0f, 9.0f);
    std::string m_sLog;
};
} // namespace

// Every row starts at the origin; the scene's last frame lasted half a second.
TEST_F(GameStreamer, AGameObjectNamesItsLevelAndMovesByTheSceneFrameDelta)
{
    qCStreamedGameLevel* pA = nullptr;
    ASSERT_TRUE(m_oScene.GrabStreamer().AddMasterLevel(SceneTestRef("A"), &pA, true));
    // This level is put into the scene directly. The streamer has no entry for it, so its objects
    // can move but get no level name.
    qCGameLevel oUnstreamed;
    m_oScene.AddLevel(oUnstreamed, false);
    qSTime tFrame;
    // With speed 2 and half a second, a step is 2 * 0.5 = 1 unit long, which is the length behind
    // most expected positions below.
    tFrame.m_fDelta = 0.5f;
    m_oScene.GameUpdate(tFrame);
    ASSERT_FLOAT_EQ(m_oScene.GetTime().m_fDelta, 0.5f);

    enum EWhere { Outside, SceneOnly, Streamed, Unstreamed };
    enum EMove { MoveTowards, Translate };
    // MoveTowards example: the target (0, 4, 3) is 5 away, so one unit leads to (0, 0.8, 0.6); a
    // target only 0.25 away is reached and not passed. Translate uses only the heading: (0, 3, 4)
    // becomes (0, 0.6, 0.8), and a negative speed reverses it. A direction of squared length 1e-6
    // moves nothing, while 4e-6 gives a full step.
    struct
    {
        char const* m_szCase;
        EWhere m_eWhere;
        EMove m_eMove;
        qCVec3 m_vArg;              // the target, or the direction
        float m_fSpeed;
        qCVec3 m_vExpected;
        // "A:" is the level's name with a colon. "old" means that BuildLevelName left the string
        // as it was, because there is no level or no streamer entry for it.
        char const* m_szLevelName;
        // Empty where the object is outside a scene: the reset then does nothing. Otherwise the
        // position is set first, then the rotation, then the change is announced.
        char const* m_szResetLog;
    } const aCases[] = {
        {"outside a scene", Outside, MoveTowards, qCVec3(4.0f, 0.0f, 0.0f), 2.0f, qCVec3::Null, "old", ""},
        {"outside a scene", Outside, Translate, qCVec3(4.0f, 0.0f, 0.0f), 2.0f, qCVec3::Null, "old", ""},
        {"in a scene, no level", SceneOnly, MoveTowards, qCVec3(4.0f, 0.0f, 0.0f), 2.0f, qCVec3(1.0f, 0.0f, 0.0f),
         "old", "pos rot 63"},
        {"level the streamer lacks", Unstreamed, MoveTowards, qCVec3(0.0f, 0.0f, -4.0f), 2.0f,
         qCVec3(0.0f, 0.0f, -1.0f), "old", "pos rot 63"},
        {"on the way", Streamed, MoveTowards, qCVec3(0.0f, 4.0f, 3.0f), 2.0f, qCVec3(0.0f, 0.8f, 0.6f), "A:",
         "pos rot 63"},
        {"reaches exactly", Streamed, MoveTowards, qCVec3(0.0f, 1.0f, 0.0f), 2.0f, qCVec3(0.0f, 1.0f, 0.0f), "A:",
         "pos rot 63"},
        {"would overshoot", Streamed, MoveTowards, qCVec3(0.25f, 0.0f, 0.0f), 2.0f, qCVec3(0.25f, 0.0f, 0.0f), "A:",
         "pos rot 63"},
        {"speed 0", Streamed, MoveTowards, qCVec3(4.0f, 0.0f, 0.0f), 0.0f, qCVec3::Null, "A:", "pos rot 63"},
        {"translate", Streamed, Translate, qCVec3(0.0f, 3.0f, 4.0f), 2.0f, qCVec3(0.0f, 0.6f, 0.8f), "A:",
         "pos rot 63"},
        {"translate backwards", Streamed, Translate, qCVec3(0.0f, 3.0f, 4.0f), -2.0f, qCVec3(0.0f, -0.6f, -0.8f),
         "A:", "pos rot 63"},
        {"translate at speed 0", Streamed, Translate, qCVec3(1.0f, 0.0f, 0.0f), 0.0f, qCVec3::Null, "A:", "pos rot 63"},
        {"direction squared 1e-6", Streamed, Translate, qCVec3(0.001f, 0.0f, 0.0f), 2.0f, qCVec3::Null, "A:",
         "pos rot 63"},
        {"direction squared 4e-6", Streamed, Translate, qCVec3(0.002f, 0.0f, 0.0f), 2.0f, qCVec3(1.0f, 0.0f, 0.0f),
         "A:", "pos rot 63"},
        {"direction holding a NaN", Streamed, Translate, qCVec3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f),
         2.0f, qCVec3::Null, "A:", "pos rot 63"},
    };
    for (auto const& r : aCases)
    {
        qCStreamerTestMover oMover;
        if (r.m_eWhere == SceneOnly)
            oMover.SetScene(&m_oScene);
        else if (r.m_eWhere != Outside)
            (r.m_eWhere == Streamed ? pA->m_oLevel : oUnstreamed).AddGameObject(oMover);
        // The row is const, while the typed pointer below takes the address of a vector that is
        // not, so the argument is copied.
        qCVec3 vArg = r.m_vArg;
        if (r.m_eMove == MoveTowards)
            oMover.Sc_MoveTowards(qCTypedPtr(&vArg, qCTRegisterClass<qCVec3>::ms_pMetaClass), r.m_fSpeed);
        else
            oMover.Sc_TranslatePosition(vArg, r.m_fSpeed);
        EXPECT_NEAR(oMover.m_vPos.m_fX, r.m_vExpected.m_fX, 1e-6f) << r.m_szCase;
        EXPECT_NEAR(oMover.m_vPos.m_fY, r.m_vExpected.m_fY, 1e-6f) << r.m_szCase;
        EXPECT_NEAR(oMover.m_vPos.m_fZ, r.m_vExpected.m_fZ, 1e-6f) << r.m_szCase;
        // Starts with a known text, so a name that was not written can be told from one that was.
        qCTString<char> sName = "old"_qs;
        oMover.BuildLevelName(sName);
        EXPECT_STREQ(sName.m_sz, r.m_szLevelName) << r.m_szCase;
        oMover.UiResetObjectToInitState();
        EXPECT_EQ(oMover.m_sLog, r.m_szResetLog) << r.m_szCase;
        EXPECT_TRUE(oMover.m_vInitialPos == qCVec3(7.0f, 8.0f, 9.0f)) << r.m_szCase;
        // A target that gives no position moves nothing, in a scene or not.
        qCVec3 const vBefore = oMover.m_vPos;
        oMover.Sc_MoveTowards(qCTypedPtr(), 2.0f);
        EXPECT_TRUE(oMover.m_vPos == vBefore) << r.m_szCase;
        // The mover lives on the stack and ends with this iteration. It has to leave its level
        // first, or the level would keep a pointer to a dead object for the next row.
        if (oMover.GetLevel())
            oMover.GetLevel()->RemoveGameObject(oMover);
        oMover.SetScene(nullptr);
    }
    // The level is a local too, and it was added without the streamer, so no master release would
    // take it out; TearDown expects a level count of 0.
    m_oScene.RemoveLevel(oUnstreamed);
}

TEST_F(GameStreamer, EditorPaths)
{
    qCGameStreamer& ro = m_oScene.GrabStreamer();
    // An edition master comes without a reference to load from, yet it gets an entry with master
    // count 1, joins the scene at once and stands in the master list until it is removed.
    qCStreamedGameLevel* const pEdit = ro.AddEditionMasterLevel();
    EXPECT_EQ(pEdit->m_oLevel.m_pScene, &m_oScene);
    EXPECT_EQ(pEdit->m_uMasterCount, 1u);
    EXPECT_EQ(ro.GetMasterLevels().GetLength(), 1u);
    ro.RemoveEditionMasterLevel(*pEdit);
    EXPECT_EQ(ro.GetEntries().GetLength(), 0u);
    EXPECT_EQ(ro.GetMasterLevels().GetLength(), 0u);

    // Scene membership without loading, against entries the streamer holds.
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("A"), nullptr, true));
    qCStreamedGameLevel& roA = *Entry("A");
    qCStreamedGameLevel& roD = *Entry("D");
    struct qSStep
    {
        bool m_bAdd;
        bool m_bAsMaster;
        char const* m_szA;
        char const* m_szD;
        bool m_bDInScene;
    };
    // The steps build on each other, starting from A at M1 and D at D1. Each add raises D's
    // dependency count, but only the add as master raises A's master count. The removal takes one
    // back from D and leaves A at M2.
    qSStep const aSteps[] = {
        {true, false, "'A',M1/S0/D0", "'D',M0/S0/D2", true},
        {true, true, "'A',M2/S0/D0", "'D',M0/S0/D3", true},
        {false, false, "'A',M2/S0/D0", "'D',M0/S0/D2", true},
    };
    for (qSStep const& r : aSteps)
    {
        if (r.m_bAdd)
            ro.AddToGameSceneWithDependencies(roA, m_oScene, r.m_bAsMaster);
        else
            ro.RemoveFromGameSceneWithDependencies(roA, m_oScene);
        EXPECT_EQ(Counts("A"), r.m_szA);
        EXPECT_EQ(Counts("D"), r.m_szD);
        EXPECT_EQ(roD.m_oLevel.m_pScene != nullptr, r.m_bDInScene);
    }
    // Set by hand to the edge case: one dependency count left and no master count, so the next
    // removal brings D to zero.
    roD.m_uDependencyCount = 1;
    // Undoes the extra master count of the second step, so that the one release in TearDown is
    // enough for A.
    roA.m_uMasterCount = 1;
    // D leaves the scene, but its entry stays in the streamer: this call changes membership and
    // destroys nothing.
    ro.RemoveFromGameSceneWithDependencies(roD, m_oScene);  // the last dependency count with no master: out
    EXPECT_EQ(roD.m_oLevel.m_pScene, nullptr);
    // Restores the count that A's load took on D, since TearDown will give it back when it
    // releases A.
    roD.m_uDependencyCount = 1;
}

TEST_F(GameStreamer, MasterLevelChangesAtTheNextUpdate)
{
    qCGameStreamer& ro = m_oScene.GrabStreamer();
    std::vector<std::string> vsSignals;
    struct qSListener
    {
        std::vector<std::string>* m_pv;
        void Changing(qCResourceRef const& r) { m_pv->push_back(std::string("changing ") + r.m_sStreamId.m_sz); }
        void Changed(qCResourceRef const& r) { m_pv->push_back(std::string("changed ") + r.m_sStreamId.m_sz); }
    } oListener{&vsSignals};
    m_oScene.m_oMasterLevelChanging.Add(&oListener, &qSListener::Changing);
    m_oScene.m_oMasterLevelChanged.Add(&oListener, &qSListener::Changed);

    // With no master at all, the reference becomes the only one.
    m_oScene.AsyncChangeMasterLevel(SceneTestRef("A"));
    // The same reference is already pending, so the repeated request is not announced again: one
    // signal, not two.
    m_oScene.AsyncChangeMasterLevel(SceneTestRef("A"));
    EXPECT_EQ(vsSignals.size(), 1u);
    // The request only announces and remembers the change. The load, the changed signal and the
    // clearing of the pending reference come with the update.
    m_oScene.GameUpdate(qSTime());
    ASSERT_EQ(ro.GetMasterLevels().GetLength(), 1u);
    EXPECT_EQ(ro.GetMasterLevels()[0], SceneTestRef("A"));
    EXPECT_TRUE(m_oScene.GetPendingMasterLevel().IsEmpty());

    // Equal to the last master: dropped without reload or changed signal.
    qCGameLevel* const pA = &Entry("A")->m_oLevel;
    m_oScene.AsyncChangeMasterLevel(SceneTestRef("A"));
    m_oScene.GameUpdate(qSTime());
    EXPECT_EQ(&Entry("A")->m_oLevel, pA);
    EXPECT_TRUE(m_oScene.GetPendingMasterLevel().IsEmpty());

    // Another replaces the last master.
    m_oScene.AsyncChangeMasterLevel(Entry("D")->m_oLevel);    // a level the streamer holds: its identifier
    // Replaces the pending D before any update has run. D was announced as changing but is never
    // loaded as the master, so no "changed D" may follow.
    m_oScene.AsyncChangeMasterLevel(SceneTestRef("B"));
    m_oScene.GameUpdate(qSTime());
    ASSERT_EQ(ro.GetMasterLevels().GetLength(), 1u);
    EXPECT_EQ(ro.GetMasterLevels()[0], SceneTestRef("B"));
    std::string sAll;
    for (std::string const& s : vsSignals)
        sAll += s + "; ";
    // Read in pairs: A changes; A again is announced and then dropped; D is announced and
    // overtaken; B changes. That makes four announcements and two completed changes.
    EXPECT_EQ(sAll, "changing A.level.ot; changed A.level.ot; changing A.level.ot; changing D.level.ot; "
                    "changing B.level.ot; changed B.level.ot; ");
}

// Main and Forest each own a "Door", so the text before the colon decides which one a pointer
// finds. Forest is a manual level, which lets the test take it out and bring it back while Main
// stays.
TEST_F(GameStreamer, PointersResolveAcrossStreamedLevels)
{
    qCGameStreamer& ro = m_oScene.GrabStreamer();
    ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef("Main"), nullptr, true));
    ASSERT_TRUE(ro.AddManualLevelIfNotExist(SceneTestRef("Forest"), nullptr));
    qCGameLevel& roMain = *ro.FindLevelFromShortName("Main"_qs);
    qCGameLevel& roForest = *ro.FindLevelFromShortName("Forest"_qs);
    qCGameObject* const pMainDoor = roMain.FindGameObjectByName("Door"_qs);
    qCGameObject* const pForestDoor = roForest.FindGameObjectByName("Door"_qs);
    qCGameObject* const pFirst = m_oScene.FindGameObjectByName("Door"_qs);
    EXPECT_EQ(pFirst, pMainDoor);           // Main entered the scene first
    qCSceneTestGo& roOwner = *static_cast<qCSceneTestGo*>(roMain.FindGameObjectByName("Hall"_qs));

    struct qSCase
    {
        char const* m_szName;
        qCGameObject* m_pExpected;
    };
    // A bare name and "scene:" take the first Door in the scene, "level:" looks in the owner's own
    // level, and another prefix is a level's short name. "sib:" finds nothing because Main lists
    // no siblings; "Nope" is the short name of no level.
    qSCase const aCases[] = {
        {"Door", pFirst}, {"scene:Door", pFirst}, {"level:Door", pMainDoor},
        {"Forest:Door", pForestDoor}, {"sib:Door", nullptr}, {"Nope:Door", nullptr},
    };
    for (qSCase const& r : aCases)
    {
        roOwner.m_oTarget.SetTargetName(qCTStr<char>(r.m_szName));
        EXPECT_EQ(roOwner.m_oTarget.TestResolve(), r.m_pExpected) << r.m_szName;
    }
    roOwner.m_oTarget.SetTargetName("Forest:Door"_qs);
    // The answer depends on the level named before the colon: Forest is loaded, Nope is not.
    EXPECT_TRUE(roOwner.m_oTarget.IsContextLoaded());
    roOwner.m_oTarget.SetTargetName("Nope:Door"_qs);
    EXPECT_FALSE(roOwner.m_oTarget.IsContextLoaded());

    qCTGoPtr<qCGameObject> oPtr(&roOwner, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Scene);
    // The target is not in the owner's level, so although OwnLevel is asked for, the name is
    // written with Forest's short name; "level:Door" would find Main's Door.
    oPtr.SetTargetName(*pForestDoor, qSGoPtrContext::OwnLevel);
    EXPECT_STREQ(oPtr.GetTargetName().m_sz, "Forest:Door");

    // Removing Forest unresolves its pointers, adding it again resolves them.
    roOwner.m_oTarget.SetTargetName("Forest:Door"_qs);
    EXPECT_EQ(roOwner.m_oTarget._TryToResolve(qSGoPtrResolvingChangeReason::Registration), pForestDoor);
    // Cleared here so that a "retarget Hall" line can only come from the removal that follows.
    g_vsSceneTestLog.clear();
    ro.RemoveManualLevel(*ro.FindLevel(roForest));
    EXPECT_EQ(roOwner.m_oTarget.GetResolved(), nullptr);
    EXPECT_NE(std::find(g_vsSceneTestLog.begin(), g_vsSceneTestLog.end(), "retarget Hall"), g_vsSceneTestLog.end());
    ASSERT_TRUE(ro.AddManualLevelIfNotExist(SceneTestRef("Forest"), nullptr));
    ASSERT_NE(roOwner.m_oTarget.GetResolved(), nullptr);
    // pForestDoor died with the first Forest, so the new target is checked by its level, looked up
    // afresh, and not against the old pointer.
    EXPECT_EQ(roOwner.m_oTarget.GetResolved()->GetLevel(), ro.FindLevelFromShortName("Forest"_qs));
    roOwner.m_oTarget.Unresolve();
    // A manual level is not among the masters that TearDown releases, so it has to go here.
    ro.RemoveManualLevel(*ro.FindLevel(SceneTestRef("Forest")));
}

// The bytes of the level come from the caller's stream, while its dependency D is still loaded
// from the archive. "Mem" is in no archive row; the reference serves only as the entry's key and
// name.
TEST_F(GameStreamer, AMasterLevelReadFromAnOpenStream)
{
    qCGameStreamer& ro = m_oScene.GrabStreamer();
    qCMemoryBinaryStream oStream;
    {
        // The level that is written ends with this block, so what is found in the scene later can
        // only have been read from the stream.
        qCGameLevel oLevel;
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        SceneTestAdd(oLevel, "MemObj");
        oLinks.m_vDependencies.Add().m_oRef = SceneTestRef("D");
        ASSERT_TRUE(oLevel.SaveToBinaryStream(oStream, false, &oId, &oLinks));
    }
    qCStreamedGameLevel* pEntry = nullptr;
    ASSERT_TRUE(ro.AddInternalMasterLevel(SceneTestRef("Mem"), oStream, &pEntry));
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(Events(), "+D +Mem");
    EXPECT_EQ(Counts("Mem"), "'Mem',M1/S0/D0");
    EXPECT_EQ(ro.GetMasterLevels().GetLength(), 1u);
    EXPECT_NE(m_oScene.FindGameObjectByName("MemObj"_qs), nullptr);

    // Bytes that are no level, and a level needing a missing one: nothing added.
    qCMemoryBinaryStream oBad;
    oBad.m_vContent.AddParam(static_cast<unsigned char>(7));
    EXPECT_FALSE(ro.AddInternalMasterLevel(SceneTestRef("Bad"), oBad, &pEntry));
    // pEntry still pointed at Mem after the successful call, so null here shows that a failure
    // resets it.
    EXPECT_EQ(pEntry, nullptr);
    qCMemoryBinaryStream oMissing;
    {
        qCGameLevel oLevel;
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        oLinks.m_vDependencies.Add().m_oRef = SceneTestRef("Nope");
        ASSERT_TRUE(oLevel.SaveToBinaryStream(oMissing, false, &oId, &oLinks));
    }
    // The level itself can be read, but its dependency cannot be found, so the entry made for it
    // must be taken back as well.
    EXPECT_FALSE(ro.AddInternalMasterLevel(SceneTestRef("Missing"), oMissing, &pEntry));
    EXPECT_EQ(Events(), "");
    // The two are Mem and D from the successful call; neither failed call left an entry, an event
    // or a master.
    EXPECT_EQ(ro.GetEntries().GetLength(), 2u);
    EXPECT_EQ(ro.GetMasterLevels().GetLength(), 1u);
}

namespace
{
// Gives the objects of each level added a target name (by "level/object")
// and resolves it as registration would; levels then only meet through
// post-registration.
class qCReplaceTargets
{
public:
    explicit qCReplaceTargets(qCGameStreamer& a_roStreamer) : m_roStreamer(a_roStreamer)
    {
        a_roStreamer.m_oLevelAdded.Add(this, &qCReplaceTargets::OnAdded);
    }
    ~qCReplaceTargets()
    {
        // The signal drops a handler by an equal call, so the same object and method are named
        // again. The streamer must still exist here: in the test the scene is declared first and
        // therefore destroyed last.
        m_roStreamer.m_oLevelAdded.Remove(qCTCall1<qCStreamedGameLevel&, void>(this, &qCReplaceTargets::OnAdded));
    }
    // Runs while the request is still adding levels, so a target in a level that comes later
    // cannot be found yet and is left to the post-registration.
    void OnAdded(qCStreamedGameLevel& a_ro)
    {
        for (qCGameObject* p : a_ro.m_oLevel.GetGameObjects())
        {
            auto const it = ms_mTargets.find(ReplaceKey(*p));
            if (it == ms_mTargets.end())
                continue;
            // The cast relies on every object of these levels being a qCSceneTestGo; Resolved
            // relies on the same.
            qCSceneTestGo& ro = *static_cast<qCSceneTestGo*>(p);
            ro.m_oTarget.SetTargetName(qCTStr<char>(it->second));
            ro.m_oTarget._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
        }
    }
    // "level/object" of an object in a streamed level.
    std::string ReplaceKey(qCGameObject const& a_ro) const
    {
        qCTString<char> s;
        if (qCStreamedGameLevel const* const p = m_roStreamer.FindLevel(*a_ro.GetLevel()))
            qCGameStreamerAppendLvl(s, p->m_oKey);
        return std::string(s.m_sz ? s.m_sz : "?") + "/" + (a_ro.GetGoName().m_sz ? a_ro.GetGoName().m_sz : "");
    }
    // Every object of the scene with what its pointer resolves to.
    std::string Resolved(qCGameScene const& a_roScene) const
    {
        std::string s;
        for (qCGameObject* p : a_roScene.GetGameObjects())
        {
            qCGameObject const* const pTarget = static_cast<qCSceneTestGo*>(p)->m_oTarget.GetResolved();
            // The target's address is looked up among the scene's objects before anything is read
            // through it. A pointer to an object that has left is thus reported as "gone" without
            // being followed.
            bool const bInScene = pTarget && a_roScene.GetGameObjects().Find(const_cast<qCGameObject*>(pTarget), nullptr);
            s += ReplaceKey(*p) + "->" + (!pTarget ? "null" : bInScene ? ReplaceKey(*pTarget) : "gone") + " ";
        }
        return s;
    }

    static inline std::map<std::string, char const*> const ms_mTargets = {
        {"RD/Watch", "Door"},              // the first Door: RA's, then RForest's
        {"RD/RDObj", "scene:RBObj"},       // an object that only comes with RB
        {"RD/Old", "RAObj"},               // an object that leaves with RA
        {"RD/Keep", "level:Watch"},
        {"RA/RAObj", "RDObj"},
        {"RA/Door", "RForest:Tree"},       // a level RA does not bring
        {"RB/RBObj", "RForest:Door"},
        {"RB/Door", "sib:Tree"},
        {"RC/RCObj", "RAObj"},
        {"RForest/Tree", "RBObj"},
        {"RS/RSObj", "Door"},
    };
    qCGameStreamer& m_roStreamer;
};

// RA and RB share RD, and RC reaches RD through its sibling RS, so replacements between them keep
// RD in the scene while the objects around it change. Every name starts with R, which the last
// check of the test uses.
std::vector<qSSceneTestLevel> ReplaceTestLevels()
{
    return {
        {"RA", "RA", {"Door", "RAObj"}, {}, {"RD"}},
        {"RB", "RB", {"Door", "RBObj"}, {"RForest"}, {"RD"}},
        {"RC", "RC", {"RCObj"}, {"RS"}, {}},
        {"RD", "RD", {"RDObj", "Watch", "Old", "Keep"}, {}, {}},
        {"RForest", "RForest", {"Door", "Tree"}, {}, {}},
        {"RS", "RS", {"RSObj"}, {}, {"RD"}},
    };
}
} // namespace

// Replacing masters post-registers once, at the end: every pointer of every
// object resolves as after the batch-by-batch passes (new masters added one
// by one, old ones removed one by one, then the whole scene once more).
TEST(GameStreamerReplace, PointersResolveAsWithAPassPerBatch)
{
    qCSceneTestArchive oArchive{ReplaceTestLevels()};
    qCRscRequest const oDefault = g_oGameStreamLibrary.m_oDefaultRequest;
    g_oGameStreamLibrary.m_oDefaultRequest = qCRscRequest(9);
    struct qSCase
    {
        std::vector<std::string> m_vsFrom;
        std::vector<std::string> m_vsTo;
    };
    qSCase const aCases[] = {
        {{"RA"}, {"RB"}},
        {{"RB"}, {"RA"}},
        {{"RA", "RC"}, {"RC", "RB"}},
        {{"RA"}, {"RA", "RB"}},
        {{"RA", "RB"}, {"RC"}},
        {{}, {"RA", "RC"}},
        {{"RA", "RC"}, {}},
        {{"RA"}, {"RB", "RMiss", "RC"}},   // fails part way: RB stays added
        {{"RA"}, {"RMiss"}},
    };
    for (qSCase const& r : aCases)
    {
        std::string const sCase = ::testing::PrintToString(r.m_vsFrom) + " -> " + ::testing::PrintToString(r.m_vsTo);
        qCTVector<qCResourceRef> vTo;
        for (std::string const& s : r.m_vsTo)
            vTo.AddParam(SceneTestRef(s));
        // Index 0 holds the result of ReplaceMasterLevels, index 1 that of the same change made
        // call by call.
        std::string asResolved[2], asMasters[2];
        bool abOk[2] = {};
        for (int iPath = 0; iPath < 2; ++iPath)
        {
            // Each path gets a scene of its own, filled from the same starting masters, so nothing
            // the first path did can affect the second.
            qCGameScene oScene;
            qCGameStreamer& ro = oScene.GrabStreamer();
            ro.m_oRequest = qCRscRequest(9);
            qCReplaceTargets oTargets(ro);
            for (std::string const& s : r.m_vsFrom)
                ASSERT_TRUE(ro.AddMasterLevel(SceneTestRef(s), nullptr, true)) << sCase;
            if (iPath == 0)
                abOk[0] = ro.ReplaceMasterLevels(vTo);
            else
            {
                // A post-registration after each batch, as each call alone makes it.
                qCTVector<qCResourceRef> const vOld = ro.GetMasterLevels();
                abOk[1] = true;
                // Masters that are in both lists are skipped. The first failure ends everything:
                // for RA to RB, RMiss, RC the loop adds RB, stops at RMiss, never tries RC and
                // keeps RA.
                for (unsigned int u = 0; abOk[1] && u < vTo.GetLength(); ++u)
                    if (!vOld.Find(vTo[u], nullptr) && !ro.AddMasterLevel(vTo[u], nullptr, false))
                        abOk[1] = false;
                for (unsigned int u = 0; abOk[1] && u < vOld.GetLength(); ++u)
                    if (!vTo.Find(vOld[u], nullptr))
                        ro.RemoveMasterLevel(vOld[u]);
                // The last pass over the whole scene runs only if every step worked, since a
                // failed replacement stops part way.
                if (abOk[1])
                    oScene._PostRegisterAllGo();
            }
            // Both results have to be read before the masters are released, which empties the
            // scene.
            asResolved[iPath] = oTargets.Resolved(oScene);
            for (qCResourceRef const& o : ro.GetMasterLevels())
            {
                qCTString<char> sMaster;
                qCGameStreamerAppendLvl(sMaster, o);
                asMasters[iPath] += std::string(sMaster.m_sz ? sMaster.m_sz : "") + " ";
            }
            ro.RemoveAllMasterLevels();
            EXPECT_EQ(oScene.GetGameObjects().GetLength(), 0u) << sCase;
        }
        EXPECT_EQ(abOk[0], abOk[1]) << sCase;
        EXPECT_EQ(asResolved[0], asResolved[1]) << sCase;
        // The names are joined in list order, so the two paths must also agree on the order of the
        // masters.
        EXPECT_EQ(asMasters[0], asMasters[1]) << sCase;
        if (!r.m_vsTo.empty())
        {
            // Two results full of "null" would be equal as well. This demands at least one pointer
            // that resolved to an object of a level, and is skipped where no master remains.
            EXPECT_NE(asResolved[1].find("->R"), std::string::npos) << sCase << ": nothing resolved";
        }
    }
    g_oGameStreamLibrary.m_oDefaultRequest = oDefault;
}
