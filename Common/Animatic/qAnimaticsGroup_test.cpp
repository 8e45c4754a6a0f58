// Alternates and groups: the weighted draw through the scripted random seam,
// copies and clones, presets, short names, stored forms (older groups, plain
// groups read where an external one is expected, weights of another length).
#include "Common/Animatic/qAnimaticsGroup.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Common/Animatic/qAnimaticsGroupProbabilities.h"
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Engine/qRandomGameCall.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace qAnimaticsGroupTest
{
// Checks groups of weighted alternates and their presets: the random draw, copying, cloning,
// removal, display names, and text and binary storage. FillGroup builds a group with one alternate
// per weight, ScriptedRandom swaps the global draw function for a queue with a call counter, and
// Weights turns a weight vector into something gtest can compare. The storage tests save a group
// or start from literal text, sometimes edit that text, and load it into a fresh object. The queue
// and the counter are shared globals that ScriptedRandom sets anew when it is constructed.
std::deque<int> s_qDraws;
unsigned int s_uDrawCalls = 0;

// Takes one number off the queue per call. An empty queue yields 0 instead of failing, so a
// surplus draw shows up only in s_uDrawCalls.
int ScriptedDraw()
{
    ++s_uDrawCalls;
    int const i = s_qDraws.empty() ? 0 : s_qDraws.front();
    if (!s_qDraws.empty())
        s_qDraws.pop_front();
    return i;
}

// Scripts the random seam for one scope and puts the library's draw back.
struct ScriptedRandom
{
    // The old function pointer is saved in the initializer list, before the body overwrites it.
    // The counter restarts at 0, so it covers just the draws made since this object was built.
    explicit ScriptedRandom(std::initializer_list<int> a_l) : m_pfSaved(g_pfGameCallRand)
    {
        s_qDraws = a_l;
        s_uDrawCalls = 0;
        g_pfGameCallRand = &ScriptedDraw;
    }
    // Being a destructor, this also runs when an ASSERT leaves the test early, so a later test
    // does not inherit the scripted draw.
    ~ScriptedRandom() { g_pfGameCallRand = m_pfSaved; }
    int (*m_pfSaved)();
};

// Expects an empty group: alternates are appended, but weights are written from index 0 on, so the
// two line up only when nothing was there before. The alternates refer to Anims/Idle0.qanm,
// Anims/Idle1.qanm and so on in the Chars archive.
void FillGroup(qCAnimaticsGroup& a_ro, std::vector<float> const& a_vfWeights)
{
    a_ro.m_sName = "Idle"_qs;
    for (unsigned int u = 0; u < a_vfWeights.size(); ++u)
    {
        qCAlternateAnimatic* const p = a_ro.AddAlternate();
        std::string const s = "Anims/Idle" + std::to_string(u) + ".qanm";
        p->m_rrAnimation = qCTResourceRef<qCAnimation>("Chars"_qs, qCTStr<char>(s.c_str()));
        a_ro.SetDefaultProbability(u, a_vfWeights[u]);
    }
    // Brings the current weights in line with the defaults just set. Without it they would still
    // hold the 1.0 that a new alternate starts with.
    a_ro.ResetProbabilitiesToDefault();
}

// Builds the copy from a pointer range. A length of 0 makes both ends equal and gives an empty
// vector.
std::vector<float> Weights(qCTVector<float> const& a_v) { return std::vector<float>(a_v.m_ptData, a_v.m_ptData + a_v.GetLength()); }

} // namespace qAnimaticsGroupTest

using namespace qAnimaticsGroupTest;

// With a positive sum the draw is taken mod 1000 and compared with the running share of the
// weights. For (1, 3) the first share ends at 1 / 4, so 1250 becomes 250 and still picks index 0,
// while 300 picks index 1. For (1, 1, 2) the borders are 250 and 500, so 400 picks index 1. A draw
// of 0 picks the first alternate even at weight 0. If all weights are zero, the draw is taken mod
// the count: 7 mod 3 = 1, and 2002 mod 3 = 1.
TEST(qCAnimaticsGroup, DrawTable)
{
    struct
    {
        char const* szWhat;
        std::vector<float> vfWeights;
        int iDraw;
        unsigned int uIndex;
        // Expected calls of the random function. It is 0 where there is nothing to choose between:
        // a single alternate or none.
        unsigned int uDraws;
    } const aCases[] = {
        {"one alternate, no draw", {0.0f}, 7, 0, 0},
        {"all zero: draw mod 3", {0.0f, 0.0f, 0.0f}, 7, 1, 1},
        {"all zero: draw mod 3 (2)", {0.0f, 0.0f, 0.0f}, 2002, 1, 1},
        {"(0, 1), draw mod 1000 = 0", {0.0f, 1.0f}, 3000, 0, 1},
        {"(1, 3), 200", {1.0f, 3.0f}, 200, 0, 1},
        {"(1, 3), 300", {1.0f, 3.0f}, 300, 1, 1},
        {"(1, 3), 1250 is 250: the border goes to the first", {1.0f, 3.0f}, 1250, 0, 1},
        {"(1, 1, 2), 999: the last", {1.0f, 1.0f, 2.0f}, 999, 2, 1},
        {"(1, 1, 2), 400", {1.0f, 1.0f, 2.0f}, 400, 1, 1},
        {"no alternate: nothing", {}, 5, 0xFFFFFFFFu, 0},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        qCAnimaticsGroup o;
        FillGroup(o, c.vfWeights);
        ScriptedRandom const oRandom{c.iDraw};
        EXPECT_EQ(o.GetRandomAlternateIndex(), c.uIndex);
        EXPECT_EQ(s_uDrawCalls, c.uDraws);
        // The first draw used up the scripted number. The same one is queued again so that the
        // pointer version has to land on the same alternate as the index version.
        s_qDraws = {c.iDraw};
        EXPECT_EQ(o.GetRandomAlternate(), o.GetAlternate(c.uIndex));
    }
}

// Two kinds of weight are kept apart here: the group's default and current lists, and the
// m_fProbability that an alternate carries itself.
TEST(qCAnimaticsGroup, CopiesClonesAndRemovals)
{
    qCAnimaticsGroup oSource;
    FillGroup(oSource, {3.0f, 1.0f});
    oSource.m_fBlendInDuration = 0.5f;
    // Differs from both group weights, 3 and 1, so the checks on the copy can tell which value
    // travelled.
    oSource.GetAlternate(1)->m_fProbability = 4.0f;
    oSource.GetAlternate(1)->m_fPlaySpeed = 2.0f;

    qCAnimaticsGroup const oCopy(oSource);
    // A copied group does not take over the weights: {3, 1} becomes {1, 1} in both lists. The
    // name, the blend-in and the alternates' own fields do come across.
    EXPECT_EQ(Weights(oCopy.m_vfDefaultProbabilities), (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(Weights(oCopy.m_vfCurrentProbabilities), (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(oCopy.m_sName, "Idle"_qs);
    EXPECT_EQ(oCopy.m_fBlendInDuration, 0.5f);
    ASSERT_EQ(oCopy.GetAlternatesCount(), 2u);
    // The copy holds alternates of its own, and their m_pGroup has to name the copy, not the
    // source.
    EXPECT_NE(oCopy.GetAlternate(1), oSource.GetAlternate(1));
    EXPECT_EQ(oCopy.GetAlternate(1)->m_pGroup, &oCopy);
    EXPECT_EQ(oCopy.GetAlternate(1)->m_fProbability, 4.0f);
    EXPECT_EQ(oCopy.GetAlternate(1)->m_fPlaySpeed, 2.0f);
    EXPECT_STREQ(oCopy.GetAlternate(1)->m_rrAnimation.m_sStreamId.m_sz, "Anims/Idle1.qanm");

    qCAnimaticsGroup oAssigned;
    FillGroup(oAssigned, {5.0f, 5.0f, 5.0f});
    // The target held three alternates with weight 5. Two weights of 1 afterwards show that the
    // old contents were replaced, not extended.
    oAssigned = oSource;
    EXPECT_EQ(Weights(oAssigned.m_vfCurrentProbabilities), (std::vector<float>{1.0f, 1.0f}));

    // A clone goes right after its source with the same weights.
    oSource.SetCurrentProbability(0, 6.0f);
    // Slot 0 now has default 3 and current 6, so the clone must take each value from the matching
    // list: {3, 3, 1} and {6, 6, 1}.
    qCAlternateAnimatic* const pClone = oSource.CloneAlternate(0);
    ASSERT_NE(pClone, nullptr);
    EXPECT_EQ(oSource.GetAlternateIndex(pClone), 1u);
    EXPECT_EQ(Weights(oSource.m_vfDefaultProbabilities), (std::vector<float>{3.0f, 3.0f, 1.0f}));
    EXPECT_EQ(Weights(oSource.m_vfCurrentProbabilities), (std::vector<float>{6.0f, 6.0f, 1.0f}));
    EXPECT_EQ(pClone->m_pGroup, &oSource);
    EXPECT_EQ(oSource.CloneAlternate(9), nullptr);

    // Removal has to take the weights of the same slot along. The clone moves from index 1 to 0
    // and pClone stays usable, which the lookups below rely on.
    oSource.RemoveAlternate(0);
    EXPECT_EQ(oSource.GetAlternate(0), pClone);
    EXPECT_EQ(Weights(oSource.m_vfDefaultProbabilities), (std::vector<float>{3.0f, 1.0f}));
    oSource.RemoveAlternate(7);                     // beyond: nothing
    EXPECT_EQ(oSource.GetAlternatesCount(), 2u);
    EXPECT_EQ(oSource.AddAlternate()->m_pGroup, &oSource);
    // The added alternate gets weight 1 at the end, while the 6 set before the cloning is still
    // there for the clone.
    EXPECT_EQ(Weights(oSource.m_vfCurrentProbabilities), (std::vector<float>{6.0f, 1.0f, 1.0f}));

    // Lookups.
    EXPECT_EQ(oSource.FindAnimaticFromCinematic(&pClone->m_oCinematic), pClone);
    EXPECT_TRUE(oSource.ContainsCinematic(&pClone->m_oCinematic));
    // The lookup goes by the address of the cinematic. The copy's alternate has equal contents but
    // is another object, so it is not found.
    EXPECT_FALSE(oSource.ContainsCinematic(&oCopy.GetAlternate(0)->m_oCinematic));
    // Here the match is by content: a reference built on the spot with the same archive and path
    // finds the alternate, and one with an unknown path gives null.
    EXPECT_EQ(oSource.FindAnimaticFromAnimation(qCResourceRef("Chars"_qs, "Anims/Idle1.qanm"_qs, nullptr, false)),
              oSource.GetAlternate(1));
    EXPECT_EQ(oSource.FindAnimaticFromAnimation(qCResourceRef("Chars"_qs, "Anims/None.qanm"_qs, nullptr, false)), nullptr);
    // An alternate that belongs to another group has no index here and gives 0xFFFFFFFF.
    EXPECT_EQ(oSource.GetAlternateIndex(oCopy.GetAlternate(0)), 0xFFFFFFFFu);
}

TEST(qCAnimaticsGroup, PresetsAndProbabilities)
{
    qCAnimaticsGroup oGroup;
    FillGroup(oGroup, {1.0f, 3.0f});
    {
        // The preset lives in an inner block so that its destructor runs while the group still
        // exists and the group's list can be examined afterwards.
        qCAnimaticsGroupProbabilities oPreset;
        oPreset.Initialize(oGroup);
        EXPECT_EQ(Weights(oPreset.m_vfValues), (std::vector<float>{1.0f, 3.0f}));
        ASSERT_EQ(oGroup.m_vpProbabilityPresets.GetLength(), 1u);
        EXPECT_EQ(oGroup.m_vpProbabilityPresets[0], &oPreset);
        // Writes to the preset's own copy. The group sees the 9 only after Apply, and then only in
        // its current weights.
        oPreset.m_vfValues[0] = 9.0f;
        oPreset.Apply();
        EXPECT_EQ(Weights(oGroup.m_vfCurrentProbabilities), (std::vector<float>{9.0f, 3.0f}));
        EXPECT_EQ(Weights(oGroup.m_vfDefaultProbabilities), (std::vector<float>{1.0f, 3.0f}));
        // A preset of another length still leaves one weight per alternate.
        oPreset.m_vfValues.AddParam(7.0f);
        // The preset now holds {9, 3, 7} for two alternates, and the surplus 7 is dropped.
        oPreset.Apply();
        EXPECT_EQ(Weights(oGroup.m_vfCurrentProbabilities), (std::vector<float>{9.0f, 3.0f}));
        oGroup.ResetProbabilitiesToDefault();
        EXPECT_EQ(Weights(oGroup.m_vfCurrentProbabilities), (std::vector<float>{1.0f, 3.0f}));
        oPreset.Detach();
        EXPECT_EQ(oGroup.m_vpProbabilityPresets.GetLength(), 0u);
        // Attached once more, so that the destructor at the end of the block has a link to undo.
        oPreset.Attach(oGroup);
    }
    EXPECT_EQ(oGroup.m_vpProbabilityPresets.GetLength(), 0u) << "a destroyed preset leaves its group";

    struct
    {
        std::vector<float> vfValues;
        unsigned int uIndex;
        float fExpected;
    } const aCases[] = {
        {{1.0f, 3.0f}, 1, 0.75f},
        {{1.0f, 3.0f}, 0, 0.25f},
        {{0.0f, 0.0f, 0.0f, 0.0f}, 2, 0.25f},       // sum below 1e-7: 1 / n
        {{0.0f, 5e-8f}, 1, 0.5f},
        {{2.0f}, 3, 0.0f},                          // beyond the values
    };
    for (auto const& c : aCases)
    {
        // These presets are not attached to a group: the probability is worked out from the stored
        // values alone.
        qCAnimaticsGroupProbabilities o;
        for (float f : c.vfValues)
            o.m_vfValues.AddParam(f);
        EXPECT_FLOAT_EQ(o.GetValueProbability(c.uIndex), c.fExpected) << c.uIndex;
    }

    // The alternate's probability property reads and writes the group's default.
    qCAlternateAnimatic* const p = oGroup.GetAlternate(1);
    EXPECT_EQ(p->_Ui_GetDefaultProbability(), 3.0f);
    p->_Ui_SetDefaultProbability(0.5f);
    EXPECT_EQ(oGroup.m_vfDefaultProbabilities[1], 0.5f);
    // The setter wrote 0.5 into the group's default list. The alternate's own weight still has its
    // initial 1, so the two are not the same storage.
    EXPECT_EQ(p->m_fProbability, 1.0f);
}

// Three situations give three forms. An alternate in a group is shown as group name plus file, a
// loose alternate keeps the brackets with no name before them, and a plain animatic shows just the
// file. Directories are cut off at a forward slash as well as at a backslash.
TEST(qCAnimaticsGroup, ShortNamesAndContextText)
{
    qCAnimaticsGroup oGroup;
    FillGroup(oGroup, {1.0f});
    qCAlternateAnimatic oLoose("Chars"_qs, "Anims\\Run.qanm"_qs);
    qCAnimatic oPlain("Chars"_qs, "Walk.qanm"_qs);
    struct
    {
        qCAnimatic const* p;
        char const* szShort;
        char const* szContext;
    } const aCases[] = {
        {oGroup.GetAlternate(0), "Idle(Idle0.qanm)", "Idle:Idle0.qanm"},
        {&oLoose, "(Run.qanm)", "Run.qanm"},
        {&oPlain, "Walk.qanm", "Walk.qanm"},
    };
    for (auto const& c : aCases)
    {
        qCTString<char> s;
        c.p->BuildShortName(s);
        EXPECT_STREQ(s.m_sz, c.szShort);
        // Starts with some text so that the check also shows that the context is appended and does
        // not replace what was there.
        qCTString<char> sStack("> "_qs);
        qCAnimatic::_ContextStackAppend(sStack, c.p);
        EXPECT_EQ(std::string(sStack.m_sz), std::string("> ") + c.szContext);
    }
    qCTString<char> s;
    oGroup.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "Idle");
}

// Saves one group as text and as binary, loads both, and saves again. Equal output shows that
// nothing stored was lost or altered, and the field checks then guard against an error that
// reading and writing share.
TEST(qCAnimaticsGroup, StoredFormRoundTrips)
{
    qCAnimaticsGroup oSource;
    FillGroup(oSource, {2.0f, 0.5f});
    oSource.m_fBlendInDuration = 0.4f;
    // The alternate's own 7 differs from its default weight of 2 in the group, so a mix-up of the
    // two would be noticed.
    oSource.GetAlternate(0)->m_fProbability = 7.0f;
    std::string const sText = qTestSaveText(oSource);
    // The class ids and versions are part of the stored form. A changed version number fails here
    // before the comparisons start.
    ASSERT_NE(sText.find("qCAnimaticsGroup[109162380](1.2)"), std::string::npos) << sText;
    ASSERT_NE(sText.find("qCAlternateAnimatic[109162379](1.0)"), std::string::npos) << sText;
    qCAnimaticsGroup oText;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    EXPECT_EQ(qTestSaveText(oText), sText);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSource);
    qCAnimaticsGroup oBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    EXPECT_EQ(qTestSaveBinary(oBinary), vBinary);
    for (qCAnimaticsGroup const* p : {&oText, &oBinary})
    {
        EXPECT_EQ(p->m_sName, "Idle"_qs);
        EXPECT_EQ(p->m_fBlendInDuration, 0.4f);
        EXPECT_EQ(Weights(p->m_vfDefaultProbabilities), (std::vector<float>{2.0f, 0.5f}));
        EXPECT_EQ(Weights(p->m_vfCurrentProbabilities), (std::vector<float>{2.0f, 0.5f}));
        ASSERT_EQ(p->GetAlternatesCount(), 2u);
        // The back pointer has to name the group just loaded, since the alternates were created
        // during reading.
        EXPECT_EQ(p->GetAlternate(1)->m_pGroup, p);
        EXPECT_EQ(p->GetAlternate(0)->m_fProbability, 7.0f);
        EXPECT_STREQ(p->GetAlternate(1)->m_rrAnimation.m_sStreamId.m_sz, "Anims/Idle1.qanm");
    }

    // Reading into a group that held alternates drops them first.
    qCAnimaticsGroup oReused;
    FillGroup(oReused, {1.0f, 1.0f, 1.0f});
    ASSERT_TRUE(qTestLoadText(sText, oReused));
    // Three alternates were present and two are stored. A count of 5 would mean that reading
    // appended.
    EXPECT_EQ(oReused.GetAlternatesCount(), 2u);

    // Presets.
    qCAnimaticsGroupProbabilities oPreset;
    // Initialize links the preset to oSource. The preset is declared later and so destroyed first,
    // which lets its destructor leave the list of a group that still exists.
    oPreset.Initialize(oSource);
    oPreset.m_vrrAnimations.AddParam(qCResourceRef("Chars"_qs, "Anims/Idle0.qanm"_qs, nullptr, false));
    std::string const sPreset = qTestSaveText(oPreset);
    qCAnimaticsGroupProbabilities oPresetRead;
    ASSERT_TRUE(qTestLoadText(sPreset, oPresetRead));
    EXPECT_EQ(qTestSaveText(oPresetRead), sPreset);
    EXPECT_EQ(Weights(oPresetRead.m_vfValues), (std::vector<float>{2.0f, 0.5f}));
    ASSERT_EQ(oPresetRead.m_vrrAnimations.GetLength(), 1u);
    EXPECT_STREQ(oPresetRead.m_vrrAnimations[0].m_sStreamId.m_sz, "Anims/Idle0.qanm");
    std::vector<unsigned char> const vPreset = qTestSaveBinary(oPreset);
    qCAnimaticsGroupProbabilities oPresetBinary;
    ASSERT_TRUE(qTestLoadBinary(vPreset, oPresetBinary));
    EXPECT_EQ(qTestSaveBinary(oPresetBinary), vPreset);
}

// Files written by hand in the stored order, every field a value of its own,
// so that two fields read in each other's place fail: the group (name,
// alternates, blend-in, weights), each alternate (reference, timeline,
// speed, reverse flag, its own weight) and a preset (weights, references).
TEST(qCAnimaticsGroup, HandWrittenFilesFillEachFieldInTheStoredOrder)
{
    // The class table gives a name, id, version and base id for the entries C0 to C4. Both
    // alternates are separate objects of class C2, and the group's vector points to them as &0 and
    // &1. Inside an alternate, the 3 within the C4 block is the timeline's duration; the 2.5, 1
    // and 0.25 after that block are speed, reverse flag and own weight. The group's 0.4 is its
    // blend-in, and its 2 and 6 are the default weights.
    std::string const sGroup =
        "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=5\n"
        "*Class0=qCAnimaticsGroup[109162380](1.2)<[1941868]\n*Class1=qISerializable[1941868](1.0)\n"
        "*Class2=qCAlternateAnimatic[109162379](1.0)<[109162378]\n*Class3=qCAnimatic[109162378](1.5)<[1941868]\n"
        "*Class4=qCCinematic[20520020](1.2)<[1941868]\n"
        "*Objects=2\n*SingleObject0=C2\n*SingleObject1=C2\n"
        "SingleObject0=C2\n{\ns|=Anims\ns|=Walk.qanm\n=C4\n{\nu|Vector.Length=0\nf|=3\nb|=0\n}\nf|=2.5\nb|=1\nf|=0.25\n}\n"
        "SingleObject1=C2\n{\ns|=Chars\ns|=Run.qanm\n=C4\n{\nu|Vector.Length=0\nf|=4\nb|=0\n}\nf|=0.5\nb|=0\nf|=0.75\n}\n"
        "Object=C0\n{\ns|=Idle\nu|Vector.Length=2\nVector[0]=&0\nVector[1]=&1\nf|=0.4\n"
        "u|Vector.Length=2\nf|Vector[0]=2\nf|Vector[1]=6\n}\n";
    qCAnimaticsGroup o;
    ASSERT_TRUE(qTestLoadText(sGroup, o));
    EXPECT_STREQ(o.m_sName.m_sz, "Idle");
    EXPECT_EQ(o.m_fBlendInDuration, 0.4f);
    EXPECT_EQ(Weights(o.m_vfDefaultProbabilities), (std::vector<float>{2.0f, 6.0f}));
    ASSERT_EQ(o.GetAlternatesCount(), 2u);
    // Expected values in the order of the text above. The two rows differ in every column, so
    // swapped alternates would fail as well as swapped fields.
    struct
    {
        char const* szArchive;
        char const* szPath;
        float fTimeline, fSpeed;
        bool bReversed;
        float fOwnWeight;
    } const aAlternates[] = {{"Anims", "Walk.qanm", 3.0f, 2.5f, true, 0.25f}, {"Chars", "Run.qanm", 4.0f, 0.5f, false, 0.75f}};
    for (unsigned int u = 0; u < 2; ++u)
    {
        SCOPED_TRACE(u);
        qCAlternateAnimatic const& r = *o.GetAlternate(u);
        EXPECT_STREQ(r.m_rrAnimation.m_sArchiveId.m_sz, aAlternates[u].szArchive);
        EXPECT_STREQ(r.m_rrAnimation.m_sStreamId.m_sz, aAlternates[u].szPath);
        EXPECT_EQ(r.m_oCinematic.m_fDuration, aAlternates[u].fTimeline);
        EXPECT_EQ(r.m_fPlaySpeed, aAlternates[u].fSpeed);
        EXPECT_EQ(r.m_bRevertAnimation, aAlternates[u].bReversed);
        EXPECT_EQ(r.m_fProbability, aAlternates[u].fOwnWeight);
        EXPECT_EQ(r.m_pGroup, &o);
    }

    // A preset points to no separate objects, hence the object count of 0. Its references are
    // written in place, archive first and then path, after a length of their own.
    std::string const sPreset =
        "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n"
        "*Class0=qCAnimaticsGroupProbabilities[126369050](1.0)<[1941868]\n*Class1=qISerializable[1941868](1.0)\n"
        "*Objects=0\nObject=C0\n{\nu|Vector.Length=2\nf|Vector[0]=3\nf|Vector[1]=0.5\n"
        "u|Vector.Length=1\ns|=Chars\ns|=Idle0.qanm\n}\n";
    qCAnimaticsGroupProbabilities oPreset;
    ASSERT_TRUE(qTestLoadText(sPreset, oPreset));
    EXPECT_EQ(Weights(oPreset.m_vfValues), (std::vector<float>{3.0f, 0.5f}));
    ASSERT_EQ(oPreset.m_vrrAnimations.GetLength(), 1u);
    EXPECT_STREQ(oPreset.m_vrrAnimations[0].m_sArchiveId.m_sz, "Chars");
    EXPECT_STREQ(oPreset.m_vrrAnimations[0].m_sStreamId.m_sz, "Idle0.qanm");
}

// Loading must end with one weight per alternate whatever the file holds. Three stored weights for
// two alternates keep the first two, {4, 5}; a single one is filled up with 1 to {4, 1}; an empty
// list gives {1, 1}.
TEST(qCAnimaticsGroup, OlderAndMismatchedWeights)
{
    qCAnimaticsGroup oSource;
    FillGroup(oSource, {9.0f, 9.0f});
    // The own weights 2 and 0.5 differ from the stored 9 and 9, so the expected lists show which
    // source the loader used for a given version.
    oSource.GetAlternate(0)->m_fProbability = 2.0f;
    oSource.GetAlternate(1)->m_fProbability = 0.5f;
    std::string const sText = qTestSaveText(oSource);
    ASSERT_NE(sText.find("// typeof(_qCVector)\nu|Vector.Length=2\nf|Vector[0]=9\nf|Vector[1]=9\n"), std::string::npos)
        << sText;
    // The whole block, type remark included, is cut out or exchanged in the cases below, so it has
    // to match the saved text exactly. The assertion above makes sure that it does.
    std::string const sStoredWeights = "// typeof(_qCVector)\nu|Vector.Length=2\nf|Vector[0]=9\nf|Vector[1]=9\n";
    struct
    {
        char const* szWhat;
        std::string sText;
        std::vector<float> vfExpected;
    } const aCases[] = {
        // Version 1.0 keeps no weights: each alternate's own seeds them.
        {"1.0", qTestReplace(qTestReplace(sText, "(1.2)", "(1.0)"), sStoredWeights, ""), {2.0f, 0.5f}},
        {"1.1", qTestReplace(sText, "(1.2)", "(1.1)"), {9.0f, 9.0f}},
        {"three stored weights", qTestReplace(sText, sStoredWeights,
                                              "// typeof(_qCVector)\nu|Vector.Length=3\nf|Vector[0]=4\nf|Vector[1]=5\nf|Vector[2]=6\n"),
         {4.0f, 5.0f}},
        {"one stored weight", qTestReplace(sText, sStoredWeights, "// typeof(_qCVector)\nu|Vector.Length=1\nf|Vector[0]=4\n"),
         {4.0f, 1.0f}},
        {"no stored weight", qTestReplace(sText, sStoredWeights, "// typeof(_qCVector)\nu|Vector.Length=0\n"), {1.0f, 1.0f}},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        // Guards against a replacement that found nothing. Unchanged text would load well and
        // leave the case untested.
        ASSERT_NE(c.sText, sText);
        qCAnimaticsGroup o;
        ASSERT_TRUE(qTestLoadText(c.sText, o)) << c.sText;
        EXPECT_EQ(Weights(o.m_vfDefaultProbabilities), c.vfExpected);
        // The current weights start out equal to the defaults after loading, also where the list
        // was shortened, filled up or seeded.
        EXPECT_EQ(Weights(o.m_vfCurrentProbabilities), c.vfExpected);
    }
}

TEST(qCExternalAnimaticsGroup, PlainGroupsReadWhereAnExternalOneIsExpected)
{
    qCAnimaticsGroup oSource;
    FillGroup(oSource, {2.0f, 3.0f});
    std::string const sPlain = qTestSaveText(oSource);
    qCExternalAnimaticsGroup oExternalSource;
    FillGroup(oExternalSource, {2.0f, 3.0f});
    std::string const sExternal = qTestSaveText(oExternalSource);
    ASSERT_NE(sExternal.find("qCExternalAnimaticsGroup[220711507](1.0)<"), std::string::npos) << sExternal;

    qCExternalAnimaticsGroup oRead;
    ASSERT_TRUE(qTestLoadText(sExternal, oRead));
    EXPECT_EQ(qTestSaveText(oRead), sExternal);
    // A group that was only read belongs to no set, which the id -1 expresses.
    EXPECT_EQ(oRead.m_iExternalId, -1);

    // In the 1.0 case the stored {2, 3} is cut out. The weights then come from the alternates
    // themselves, which FillGroup left at 1, so {1, 1} is expected.
    struct
    {
        char const* szWhat;
        std::string sText;
        bool bLoads;
        std::vector<float> vfExpected;
    } const aCases[] = {
        {"plain 1.2: refused", sPlain, false, {}},
        {"plain 1.1", qTestReplace(sPlain, "qCAnimaticsGroup[109162380](1.2)", "qCAnimaticsGroup[109162380](1.1)"), true,
         {2.0f, 3.0f}},
        {"plain 1.0", qTestReplace(qTestReplace(sPlain, "qCAnimaticsGroup[109162380](1.2)", "qCAnimaticsGroup[109162380](1.0)"),
                                   "// typeof(_qCVector)\nu|Vector.Length=2\nf|Vector[0]=2\nf|Vector[1]=3\n", ""),
         true, {1.0f, 1.0f}},
        {"another name: refused",
         qTestReplace(sPlain, "qCAnimaticsGroup[109162380](1.2)", "qCAnimaticsGroupX[109162380](1.1)"), false, {}},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        qCExternalAnimaticsGroup o;
        EXPECT_EQ(qTestLoadText(c.sText, o), c.bLoads) << c.sText;
        if (!c.bLoads)
        {
            // A refused text must not leave alternates behind in the target.
            EXPECT_EQ(o.GetAlternatesCount(), 0u);
            continue;
        }
        EXPECT_EQ(o.m_sName, "Idle"_qs);
        ASSERT_EQ(o.GetAlternatesCount(), 2u);
        EXPECT_EQ(o.GetAlternate(0)->m_pGroup, &o);
        EXPECT_EQ(Weights(o.m_vfDefaultProbabilities), c.vfExpected);
        // After a plain text was read, saving writes the external class and its version. The
        // object keeps its own kind and does not take on that of the file.
        EXPECT_NE(qTestSaveText(o).find("qCExternalAnimaticsGroup[220711507](1.0)<"), std::string::npos);
    }
}

// Each case damages the list of alternates in one way: a missing object, a shared one, one of the
// wrong class, an excessive length, or text that breaks off. Loading has to report failure for all
// of them.
TEST(qCAnimaticsGroup, BadAlternateListsFail)
{
    qCAnimaticsGroup oSource;
    FillGroup(oSource, {1.0f, 1.0f});
    std::string const sText = qTestSaveText(oSource);
    ASSERT_NE(sText.find("Vector[0]=&0\nVector[1]=&1\n"), std::string::npos) << sText;
    struct
    {
        char const* szWhat;
        std::string sText;
    } const aCases[] = {
        {"a null alternate", qTestReplace(sText, "Vector[1]=&1", "Vector[1]=NULL")},
        {"one alternate twice", qTestReplace(sText, "Vector[1]=&1", "Vector[1]=&0")},
        {"an object of another kind", qTestReplace(sText, "*SingleObject1=C2", "*SingleObject1=C4")},
        {"a count above the limit", qTestReplace(sText, "u|Vector.Length=2\nVector", "u|Vector.Length=1000001\nVector")},
        {"truncated", sText.substr(0, sText.size() - 40)},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        // As with the weights above, an edit that matched nothing would make the case meaningless.
        ASSERT_NE(c.sText, sText);
        qCAnimaticsGroup o;
        EXPECT_FALSE(qTestLoadText(c.sText, o)) << c.sText;
        // After a failure the group is empty, and both weight lists with it, so their lengths
        // still agree with the number of alternates.
        EXPECT_EQ(o.GetAlternatesCount(), 0u);
        EXPECT_EQ(o.m_vfDefaultProbabilities.GetLength(), 0u);
        EXPECT_EQ(o.m_vfCurrentProbabilities.GetLength(), 0u);
    }
}
