// Descriptions: the layout arithmetic of one node, the stored form at every
// minor (fixtures edited from what the saver writes), and the mends for
// shared, cyclic or foreign children, non-finite factors and alignments.
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/q2dElementStyle.h"
#include "Common/Ui/qUiStored_testutil.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Position first, then size. Width and height differ, so a result computed from the wrong axis
// shows at once.
qCIntRect const c_oRoot(0, 0, 1920, 1080);

// Made as the loader makes them, so that their owner can destroy them.
qC2dElementDesc* AddChild(qC2dElementDesc& a_roParent, char const* a_szName)
{
    qC2dElementDesc* const p =
        static_cast<qC2dElementDesc*>(qCTRegisterClass<qC2dElementDesc>::MetaClass()->CreateObject());
    p->m_sName = qCTString<char>(a_szName);
    // The saved text lists only the children, so a tree made by hand needs its parent pointers set
    // here.
    p->m_pParent = &a_roParent;
    a_roParent.m_vpChildren.AddParam(p);
    return p;
}

// "root" with children "a" (holding "c") and "b".
void MakeTree(qC2dElementDesc& a_roRoot)
{
    a_roRoot.m_sName = "root"_qs;
    AddChild(*AddChild(a_roRoot, "a"), "c");
    AddChild(a_roRoot, "b");
}
} // namespace

// Wraps field lines in a text file whose class version is 1.a_szMinor, so "9" gives "(1.9)". The
// body has to hold exactly the fields that minor stores, in order. The header declares no further
// objects, so the description has no children to refer to.
std::string Fixture(char const* a_szMinor, std::string const& a_sBody)
{
    return std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n*Class0=qC2dElementDesc[126437069](1.")
        + a_szMinor + ")<[1941868]\n*Class1=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\n" + a_sBody + "}\n";
}

// Stands where the children are stored. From minor 11 the animation name follows it; before that
// it ends the body.
std::string const c_sNoChildren = "// typeof(_qCVector)\nu|Vector.Length=0\n";

TEST(qC2dElementDesc, HandWrittenFixturesLoadAtEveryMinor)
{
    // Position (0.25, 0.75), size (0.5, 0.25), name "n"; alignments 2 and 1
    // where the minor stores them, absolute flags stored true from 1.5.
    struct
    {
        char const* m_szMinor;
        // Fields are read by position, so each minor needs a sequence of its own. Minor 3 adds the
        // rotation, f|=1.5, just before the children, and minor 9 puts the show and hide time,
        // f|=2, ahead of it.
        std::string m_sBody;
        bool m_bVisible, m_bClip, m_bWidthFromHeight, m_bPivotFromAlign;
        // A minor that does not store a value is expected to give the default: rotation 0 before
        // minor 3, time 0 before minor 9.
        float m_fRotation, m_fShowHideTime;
        char const* m_szDeferred;
        char const* m_szAnim;
    } const aCases[] = {
        {"0", "f|=0.25\nf|=0.75\nf|=0.5\nf|=0.25\nu|=7\nu|=8\nu|=2\nu|=1\ns|=n\n" + c_sNoChildren, true, false, false,
         true, 0.0f, 0.0f, "", ""},
        {"2", "f|=0.25\nf|=0.75\nf|=0.5\nf|=0.25\nu|=2\nu|=1\ns|=n\nb|=0\n" + c_sNoChildren, false, false, false, true,
         0.0f, 0.0f, "", ""},
        {"3", "f|=0.25\nf|=0.75\nf|=0.5\nf|=0.25\nu|=2\nu|=1\ns|=n\nb|=0\nf|=1.5\n" + c_sNoChildren, false, false,
         false, true, 1.5f, 0.0f, "", ""},
        {"4", "f|=0.25\nf|=0.75\nf|=0.5\nf|=0.25\nu|=2\nu|=1\ns|=n\nb|=1\nf|=1.5\nu|=0\n" + c_sNoChildren, true, false,
         false, true, 1.5f, 0.0f, "", ""},
        {"5", "b|=1\nb|=1\nf|=0.25\nf|=0.75\nb|=1\nf|=0.5\nf|=0.25\nu|=2\nu|=1\ns|=n\nb|=1\nf|=1.5\nu|=0\n" + c_sNoChildren,
         true, false, false, true, 1.5f, 0.0f, "", ""},
        {"6",
         "b|=0\nb|=0\nf|=0.25\nf|=0.75\nb|=0\nb|=1\nb|=0\nf|=0.5\nf|=0.25\nb|=0\nb|=0\nf|=1\nf|=0.5\ns|=n\nb|=1\nf|=1.5\nu|=0\n"
             + c_sNoChildren,
         true, false, true, false, 1.5f, 0.0f, "", ""},
        {"7",
         "b|=0\nb|=0\nf|=0.25\nf|=0.75\nb|=0\nb|=1\nb|=0\nf|=0.5\nf|=0.25\nb|=0\nb|=0\nf|=1\nf|=0.5\ns|=n\nb|=1\nb|=1\nf|=1.5\n"
         "u|=0\n" + c_sNoChildren,
         true, true, true, false, 1.5f, 0.0f, "", ""},
        {"9",
         "b|=0\nb|=0\nf|=0.25\nf|=0.75\nb|=0\nb|=1\nb|=0\nf|=0.5\nf|=0.25\nb|=0\nb|=0\nf|=1\nf|=0.5\ns|=n\nb|=1\nb|=1\nf|=2\n"
         "f|=1.5\nu|=0\n" + c_sNoChildren,
         true, true, false, false, 1.5f, 2.0f, "", ""},
        {"10",
         "b|=0\nb|=0\nf|=0.25\nf|=0.75\nb|=0\nb|=0\nb|=1\nf|=0.5\nf|=0.25\nb|=0\nb|=0\nf|=1\nf|=0.5\ns|=n\nb|=1\nb|=1\nf|=2\n"
         "s|=deferred\nf|=1.5\nu|=0\n" + c_sNoChildren,
         true, true, true, false, 1.5f, 2.0f, "deferred", ""},
        {"11",
         "b|=0\nb|=0\nf|=0.25\nf|=0.75\nb|=0\nb|=0\nb|=1\nf|=0.5\nf|=0.25\nb|=0\nb|=0\nf|=1\nf|=0.5\ns|=n\nb|=1\nb|=1\nf|=2\n"
         "s|=deferred\nf|=1.5\nu|=0\n" + c_sNoChildren + "s|=pop\n",
         true, true, true, false, 1.5f, 2.0f, "deferred", "pop"},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szMinor);
        // A new description for each row, so that a field the loader skips cannot pass with the
        // value of the row before.
        qC2dElementDesc oDesc;
        // The last argument chooses between the two formats: false for text, true for the binary
        // form.
        ASSERT_TRUE(qUiLoadObject(Fixture(c.m_szMinor, c.m_sBody), oDesc, false));
        EXPECT_EQ(oDesc.m_oPos.m_fPosX, 0.25f);
        EXPECT_EQ(oDesc.m_oPos.m_fPosY, 0.75f);
        EXPECT_EQ(oDesc.m_fSizeX, 0.5f);
        EXPECT_EQ(oDesc.m_fSizeY, 0.25f);
        EXPECT_EQ(oDesc.m_sName, "n"_qs);
        EXPECT_EQ(oDesc.m_bVisible, c.m_bVisible);
        EXPECT_EQ(oDesc.m_bClipChildren, c.m_bClip);
        EXPECT_EQ(oDesc.m_bWidthFromHeight, c.m_bWidthFromHeight);
        EXPECT_EQ(oDesc.m_fRotation, c.m_fRotation);
        EXPECT_EQ(oDesc.m_fShowHideTime, c.m_fShowHideTime);
        EXPECT_EQ(oDesc.m_sDeferredRenderWindow, qCTString<char>(c.m_szDeferred));
        EXPECT_EQ(oDesc.m_sShowHideAnim, qCTString<char>(c.m_szAnim));
        // From the alignments 2 and 1, or stored as (1, 0.5).
        EXPECT_EQ(oDesc.m_oPivot.m_fPosX, 1.0f);
        // An old alignment counts halves: 0 is 0, 1 is 0.5 and 2 is 1. Alignments 2 and 1
        // therefore give the same pivot as the (1, 0.5) stored from minor 6 on.
        EXPECT_EQ(oDesc.m_oPivot.m_fPosY, 0.5f);
        // Minor 5 stored true for position and size: the pivot's era had none.
        EXPECT_FALSE(oDesc.m_oPos.m_bAbsolute);
        // Row 5 stores these flags as true and still has to come out false.
        EXPECT_FALSE(oDesc.m_bSizeAbsolute);
        EXPECT_FALSE(oDesc.m_oPivot.m_bAbsolute);
    }
}

TEST(qC2dElementDesc, MinorElevenSavesByteIdenticalAndRoundTripsThroughBinary)
{
    // Nearly all flags, numbers and names here differ from what an untouched description would
    // hold, so a field lost on the way would change the saved text.
    std::string const sFile = Fixture("11",
        "b|=1\nb|=1\nf|=0.25\nf|=0.75\nb|=1\nb|=1\nb|=1\nf|=0.5\nf|=0\nb|=0\nb|=1\nf|=1\nf|=0.5\ns|=n\nb|=0\nb|=1\n"
        "f|=2\ns|=deferred\nf|=1.5\nu|=7\n" + c_sNoChildren + "s|=pop\n");
    qC2dElementDesc oDesc;
    ASSERT_TRUE(qUiLoadObject(sFile, oDesc, false));
    EXPECT_EQ(SaveText(oDesc), sFile);
    // The binary form is checked by saving what it loads as text again, which compares the stored
    // fields in one step.
    std::string const sBinary = SaveBinary(oDesc);
    qC2dElementDesc oBinary;
    ASSERT_TRUE(qUiLoadObject(sBinary, oBinary, true));
    EXPECT_EQ(SaveText(oBinary), sFile);

    // A tree: children linked to their parent after loading, in order.
    qC2dElementDesc oRoot;
    MakeTree(oRoot);
    std::string const sTree = SaveText(oRoot);
    qC2dElementDesc oTree;
    ASSERT_TRUE(qUiLoadObject(sTree, oTree, false));
    ASSERT_EQ(oTree.m_vpChildren.GetLength(), 2u);
    EXPECT_EQ(oTree.m_vpChildren[0]->m_sName, "a"_qs);
    EXPECT_EQ(oTree.m_vpChildren[1]->m_pParent, &oTree);
    // Climbs from the grandchild through two parent pointers and must end at the loaded root, not
    // at the tree the text was saved from.
    EXPECT_EQ(oTree.FindChildRec("c"_qs)->GetRootParent(), &oTree);
    EXPECT_EQ(SaveText(oTree), sTree);
}

// The first a_sFrom after the marker replaced.
std::string InObject(std::string a_s, std::string const& a_sMarker, std::string const& a_sFrom, std::string const& a_sTo)
{
    // The inner search finds the marker and the outer one starts there, so the same words in an
    // earlier object are passed over. If either is absent the text comes back unchanged.
    size_t const uAt = a_s.find(a_sFrom, a_s.find(a_sMarker));
    return uAt == std::string::npos ? a_s : a_s.replace(uAt, a_sFrom.size(), a_sTo);
}

TEST(qC2dElementDesc, SharedCyclicOrForeignChildrenAndWildAlignmentsAreRefused)
{
    // In the saved text &0 is a, &1 is b and &2 is c. Pointing a's entry at &1 gives b two owners,
    // and pointing it at &0 makes a its own child.
    qC2dElementDesc oRoot;
    MakeTree(oRoot);
    std::string const sTree = SaveText(oRoot);
    struct
    {
        char const* m_szCase;
        // In the "unreached loop" row a and c hold each other while the root's first entry no
        // longer leads to a. A check that only walked down from the root would miss it.
        std::string m_sFile;
    } const aCases[] = {
        {"shared", Replace(sTree, "Vector[0]=&2", "Vector[0]=&1")},
        {"cyclic", Replace(sTree, "Vector[0]=&2", "Vector[0]=&0")},
        {"self", Replace(sTree, "u|Vector.Length=0", "u|Vector.Length=1\nVector[0]=&1")},
        {"through a grandchild", InObject(sTree, "SingleObject2=C0\n{", "u|Vector.Length=0", "u|Vector.Length=1\nVector[0]=&0")},
        {"unreached loop", InObject(InObject(sTree, "SingleObject2=C0\n{", "u|Vector.Length=0", "u|Vector.Length=1\nVector[0]=&0"),
                                    "Object=C0\n{", "Vector[0]=&0", "Vector[0]=&1")},
        {"the main object", Replace(sTree, "Vector[0]=&2", "Vector[0]=MAIN")},
        {"not a description", Replace(Replace(sTree, "*Classes=2", "*Classes=3\n*Class2=qC2dElementAnim[263665083](1.0)<[1941868]"),
                                      "*SingleObject2=C0", "*SingleObject2=C2")},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        // A replacement that matched nothing would leave a good file, and the row would then test
        // nothing.
        ASSERT_NE(c.m_sFile, sTree);
        qC2dElementDesc oRead;
        EXPECT_FALSE(qUiLoadObject(c.m_sFile, oRead, false)) << c.m_sFile;
    }

    // Alignments past "Right/Bottom" in old data count as the first.
    qC2dElementDesc oWild;
    // 3 is the first value past the range and 4294967295 the largest an unsigned int holds. Both
    // give a pivot of 0 and the file still loads.
    ASSERT_TRUE(qUiLoadObject(Fixture("2", "f|=0\nf|=0\nf|=1\nf|=1\nu|=3\nu|=4294967295\ns|=\nb|=1\n" + c_sNoChildren),
                              oWild, false));
    EXPECT_EQ(oWild.m_oPivot.m_fPosX, 0.0f);
    EXPECT_EQ(oWild.m_oPivot.m_fPosY, 0.0f);
}

TEST(qC2dElementDesc, LocalRectanglesFollowTheFactorsFlagsAndRounding)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    struct
    {
        // The size is found first, then the position minus the pivot's share of it. In "centred"
        // the size is 960 by 540, so x is 0.5 * 1920 - 0.5 * 960 = 480 and y is 540 - 270 = 270.
        char const* m_szCase;
        float m_fSizeX, m_fSizeY;
        // With the width taken from the height, 0.5 means half of 1080, which is 540. A size
        // factor of 0 follows the other side instead, so (0.5, 0) gives 960 by 960.
        bool m_bWidthFromHeight, m_bSizeAbsolute;
        float m_fPosX, m_fPosY;
        // An absolute position is measured in root heights on both axes: x = 1 is 1080 pixels and
        // not 1920.
        bool m_bPosAbsolute;
        // The pivot works on the rounded size: 0.54 of 5 is 2.7 and becomes 3, then 0 - 0.9 * 3 =
        // -2.7 is cut to -2.
        float m_fPivX, m_fPivY;
        // The parent differs from the root in "size from the root", where an absolute size ignores
        // the parent's 100 by 100 and takes 960 by 540 from the root.
        qCIntRect m_oParent, m_oExpected;
    } const aCases[] = {
        {"half", 0.5f, 0.5f, false, false, 0, 0, false, 0, 0, c_oRoot, {0, 0, 960, 540}},
        {"width from height", 0.5f, 0.5f, true, false, 0, 0, false, 0, 0, c_oRoot, {0, 0, 540, 540}},
        {"height from the ratio", 0.5f, 0, false, false, 0, 0, false, 0, 0, c_oRoot, {0, 0, 960, 960}},
        {"width from the ratio", 0, 0.25f, false, false, 0, 0, false, 0, 0, c_oRoot, {0, 0, 270, 270}},
        {"centred", 0.5f, 0.5f, false, false, 0.5f, 0.5f, false, 0.5f, 0.5f, c_oRoot, {480, 270, 960, 540}},
        {"bottom-right on the anchor", 0.5f, 0.5f, false, false, 0.5f, 0.5f, false, 1, 1, c_oRoot, {0, 0, 960, 540}},
        {"absolute x is root heights", 0.1f, 0.1f, false, false, 1, 0, true, 0, 0, c_oRoot, {1080, 0, 192, 108}},
        {"size from the root", 0.5f, 0.5f, false, true, 0, 0, false, 0, 0, {0, 0, 100, 100}, {0, 0, 960, 540}},
        {"2.5 rounds down", 0.5f, 0.5f, false, false, 0, 0, false, 0, 0, {0, 0, 5, 5}, {0, 0, 2, 2}},
        {"2.6 rounds up", 0.52f, 0.52f, false, false, 0, 0, false, 0, 0, {0, 0, 5, 5}, {0, 0, 3, 3}},
        {"-2.7 truncates", 0.54f, 0.54f, false, false, 0, 0, false, 0.9f, 0.9f, {0, 0, 5, 5}, {-2, -2, 3, 3}},
        {"NaN factors count as 0", fNaN, 0.5f, false, false, fNaN, 0, false, fInf, 0, c_oRoot, {0, 0, 540, 540}},
        {"1e30 is held at 2^30", 1e30f, 0.5f, false, false, -1e30f, 0, false, 0, 0, c_oRoot,
         {-1073741824, 0, 1073741824, 540}},
        {"both 0 keep the size", 0, 0, false, false, 0.5f, 0.5f, false, 0.5f, 0.5f, c_oRoot, {955, 535, 10, 10}},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        qC2dElementDesc oDesc;
        oDesc.m_fSizeX = c.m_fSizeX;
        oDesc.m_fSizeY = c.m_fSizeY;
        oDesc.m_bWidthFromHeight = c.m_bWidthFromHeight;
        oDesc.m_bSizeAbsolute = c.m_bSizeAbsolute;
        oDesc.m_oPos = {false, c.m_bPosAbsolute, c.m_fPosX, c.m_fPosY};
        oDesc.m_oPivot = {false, false, c.m_fPivX, c.m_fPivY};
        // The rectangle is input as well as output: with both size factors 0 its 10 by 10 is kept,
        // and centring it gives 960 - 5 = 955 and 540 - 5 = 535.
        qCIntRect oOut(0, 0, 10, 10);
        oDesc.ComputeLocalRect(c_oRoot, c.m_oParent, oOut);
        EXPECT_EQ(oOut, c.m_oExpected);
    }
    // A tie goes down and a negative value is cut towards zero. NaN and infinity become 0, while a
    // finite value that is too large stops at 2^30.
    struct
    {
        float m_f;
        int m_i;
    } const aRound[] = {{2.5f, 2}, {2.6f, 3}, {-2.7f, -2}, {fNaN, 0}, {-fInf, 0}, {3e9f, 1073741824}};
    for (auto const& c : aRound)
        EXPECT_EQ(qUiRound(c.m_f), c.m_i) << c.m_f;
}

TEST(qC2dElementDesc, FindChildRecPrefersADirectChild)
{
    qC2dElementDesc oRoot;
    MakeTree(oRoot);
    // This second b lies below a, which comes before the root's own b, so a plain depth-first
    // search would reach it first.
    qC2dElementDesc* const pDeep = AddChild(*oRoot.m_vpChildren[0], "b");
    EXPECT_EQ(oRoot.FindChildRec("b"_qs), oRoot.m_vpChildren[1]);
    EXPECT_EQ(oRoot.m_vpChildren[0]->FindChildRec("b"_qs), pDeep);
    // FindChild looks at the direct children only; c is a grandchild.
    EXPECT_EQ(oRoot.FindChild("c"_qs), nullptr);
    EXPECT_EQ(oRoot.FindChildRec("c"_qs)->m_pParent, oRoot.m_vpChildren[0]);
    qCTString<char> sShort;
    oRoot.m_vpChildren[0]->m_vpChildren[0]->BuildShortName(sShort);
    EXPECT_EQ(sShort, "c"_qs);
}

TEST(qC2dElementDesc, TheFirstCallbackWinsAndARecursiveOneFillsOnlyEmptyElements)
{
    struct qSClicks
    {
        // Writes its own digit and the id of the element the event came from, so the log shows
        // which call ran where.
        void First(qC2dElementEvent& a_ro) { m_sLog += "1" + std::string(a_ro.GetId().m_sz) + " "; }
        void Second(qC2dElementEvent& a_ro) { m_sLog += "2" + std::string(a_ro.GetId().m_sz) + " "; }
        std::string m_sLog;
    } oClicks;
    // Both calls are bound to the same object and differ only in the method, so comparing the
    // objects alone could not tell them apart.
    qCTCall1<qC2dElementEvent&, void> const oFirst(&oClicks, &qSClicks::First), oSecond(&oClicks, &qSClicks::Second);
    qC2dElementDesc oRoot;
    MakeTree(oRoot);
    qC2dElementDesc& rA = *oRoot.m_vpChildren[0];
    qC2dElementDesc& rB = *oRoot.m_vpChildren[1];
    qC2dElementDesc& rC = *rA.m_vpChildren[0];

    oRoot.SetCall(oFirst, "c"_qs, false);          // found below, set there only
    oRoot.SetCall(oSecond, "c"_qs, false);         // the first wins
    oRoot.SetCall(oSecond, "a"_qs, true);          // a, and c keeps its own
    oRoot.SetCall(oFirst, "a"_qs, true);           // a has one: nothing, not even below
    // Called in the order root, a, b, c. The root and b have no call yet and add nothing to the
    // log.
    for (qC2dElementDesc* p : {&oRoot, &rA, &rB, &rC})
    {
        qC2dElementEvent oEvent(*p);
        if (p->m_oCall.IsSet())
            p->m_oCall(oEvent);
    }
    // a got the second call. c kept the first, although the recursive call for a passed over it.
    EXPECT_EQ(oClicks.m_sLog, "2a 1c ");
    oRoot.SetCall(oFirst, ""_qs, true);            // every element still without one
    EXPECT_TRUE(oRoot.m_oCall == oFirst && rB.m_oCall == oFirst);
    // Filling the rest of the tree leaves a call set earlier in place.
    EXPECT_TRUE(rA.m_oCall == oSecond);
    // A tree given no managers of its own answers with the shared ones.
    EXPECT_EQ(oRoot.GetAnimManager(), &qC2dElementAnimMgr::GrabAnimManager());
    EXPECT_EQ(oRoot.GetStyleManager(), &qC2dElementStyleMgr::GrabStyleManager());
}

TEST(qC2dElementDesc, TheEditorOutlineIsInWorldUnitsAndTurnsAboutItsCentre)
{
    qC2dElementDesc oDesc;
    // Puts the element in its parent's corner. The size factors keep their defaults, which halve
    // the parent's 400 by 200.
    oDesc.m_oPos.m_fPosX = oDesc.m_oPos.m_fPosY = 0.0f;
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo const oInfo;
    // Parent at (100, 50) 400x200: the element's pixels run (100, 50) to (300, 150).
    oDesc.DebugDrawSelfLine(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), 7, qColors::Red, 3.0f,
                            oRenderer, oInfo);
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 4u);
    // 50 pixels make one world unit and y points up: x from 100 to 300 becomes 2 to 6, y from 50
    // to 150 becomes -1 to -3. The lines run top, right, bottom, left, each starting where the
    // last one ended.
    float const afExpected[4][4] = {{2, -1, 6, -1}, {6, -1, 6, -3}, {6, -3, 2, -3}, {2, -3, 2, -1}};
    for (unsigned int u = 0; u < 4; ++u)
    {
        qCRecordingImRenderer::qSPrimitive const& r = oRenderer.m_vDrawn[u];
        EXPECT_EQ(r.m_sLine.rfind("Line ", 0), 0u) << r.m_sLine;   // the options' form
        // The points come from float divisions, so they are compared with a small tolerance.
        EXPECT_NEAR(r.m_vPoints[0].m_fX, afExpected[u][0], 1e-5f) << u;
        EXPECT_NEAR(r.m_vPoints[0].m_fY, afExpected[u][1], 1e-5f) << u;
        EXPECT_NEAR(r.m_vPoints[1].m_fX, afExpected[u][2], 1e-5f) << u;
        EXPECT_NEAR(r.m_vPoints[1].m_fY, afExpected[u][3], 1e-5f) << u;
        EXPECT_EQ(r.m_vPoints[0].m_fZ, 0.0f);
        EXPECT_EQ(r.m_oOptions.m_cColor, qColors::Red);
        EXPECT_EQ(r.m_oOptions.m_fSize, 3.0f);
    }
    EXPECT_TRUE(oRenderer.m_vDrawn[0].m_oOptions.m_m4Transform.IsRotationIdentity());

    // Turned: the centre (4, -2) stays, a corner moves.
    oRenderer.Clear();
    // The first four lines are cleared before this, so the count below belongs to the turned
    // outline alone.
    oDesc.m_fRotation = 0.5f;
    oDesc.DebugDrawSelfLine(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), 0, qColors::Red, 3.0f,
                            oRenderer, oInfo);
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 4u);
    // The turn is in the matrix handed over with the lines.
    qCMatrix4 const& m = oRenderer.m_vDrawn[0].m_oOptions.m_m4Transform;
    // (2 + 6) / 2 = 4 and (-1 - 3) / 2 = -2. A turn about the world's origin would carry this
    // point away.
    qCVec3 const vCentre = m.TransformPoint(qCVec3(4.0f, -2.0f, 0.0f));
    EXPECT_NEAR(vCentre.m_fX, 4.0f, 1e-5f);
    EXPECT_NEAR(vCentre.m_fY, -2.0f, 1e-5f);
    EXPECT_FALSE(m.IsRotationIdentity());
}
