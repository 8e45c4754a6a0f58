// The graph algorithm both file kinds share: what the pre-pass collects, the
// post-load order, deferred deletions, the class-chain checks and the
// nesting bound. The test classes are registered here for the whole program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qSerializationTestClasses.h"
#include "Common/Serialization/qTextLoader.h"

namespace
{
class qCSerializationStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false); }
};
testing::Environment* const s_pStartUp = testing::AddGlobalTestEnvironment(new qCSerializationStartUp);

// Main leaf M: A and B both point at P1, Main at M, Null at nothing; its
// embedded part links to P2. P2 links to P3, P1 to P4: the pending list is
// worked last in, first out, so P3 is met before P4.
struct qSGraph
{
    qCSerTestLeaf m_oMain;
    qCSerTestPart m_aoParts[4];

    qSGraph()
    {
        for (unsigned int u = 0; u < 4; ++u)
            m_aoParts[u].m_uTag = u + 1;
        m_oMain.m_oPart.m_uTag = 100;
        m_oMain.m_pA = m_oMain.m_pB = &m_aoParts[0];
        m_oMain.m_pMain = &m_oMain;
        m_oMain.m_oPart.m_pLink = &m_aoParts[1];
        m_aoParts[1].m_pLink = &m_aoParts[2];
        m_aoParts[0].m_pLink = &m_aoParts[3];
    }
};
} // namespace

TEST(qCDependencyParser, TablesInFirstReachOrderWithALastInFirstOutPendingList)
{
    qSGraph oGraph;
    qCBinarySaver oSaver;
    qCMemoryBinaryStream oStream;
    ASSERT_TRUE(oSaver.Open(oStream));
    ASSERT_TRUE(oSaver.ProcessObjectAndPointers(oGraph.m_oMain, "Object"));

    // The main chain first, then each class as first met followed by its ancestors not yet listed.
    char const* const aszClasses[] = {"qCSerTestLeaf", "qCSerTestMiddle", "qCSerTestRoot", "qISerializable",
                                      "qCSerTestPart", "qCSerTestPartBase"};
    ASSERT_EQ(oSaver.m_vClassTable.GetLength(), 6u);
    for (unsigned int u = 0; u < 6; ++u)
        EXPECT_STREQ(oSaver.m_vClassTable[u].m_sName.m_sz, aszClasses[u]) << u;
    EXPECT_EQ(oSaver.m_vClassTable[0].m_uParentId, qCSerTestMiddle::c_uClassId);
    EXPECT_EQ(oSaver.m_vClassTable[3].m_uParentId, 0xFFFFFFFFu);
    EXPECT_EQ(oSaver.m_vClassTable[2].m_uVersionMin, 2u);

    // The shared target once, the main object never.
    qISerializable* const apExpected[] = {&oGraph.m_aoParts[0], &oGraph.m_aoParts[1], &oGraph.m_aoParts[2],
                                          &oGraph.m_aoParts[3]};
    ASSERT_EQ(oSaver.m_vpObjects.GetLength(), 4u);
    for (unsigned int u = 0; u < 4; ++u)
        EXPECT_EQ(oSaver.m_vpObjects[u], apExpected[u]) << u;
}

TEST(qCDependencyParser, AChainWithoutPointersGivesItsClassesMostDerivedFirstAndNoObjects)
{
    qCSerTestMiddle oMiddle;
    qCBinarySaver oCollector;               // only its pre-pass is run
    ASSERT_TRUE(oCollector.qISerializer::ProcessObjectAndPointers(oMiddle, "Object"));
    EXPECT_EQ(oCollector.m_vpObjects.GetLength(), 0u);
    ASSERT_EQ(oCollector.m_vClassTable.GetLength(), 3u);
    EXPECT_EQ(oCollector.m_vClassTable[0].m_uId, qCSerTestMiddle::c_uClassId);
    EXPECT_EQ(oCollector.m_vClassTable[1].m_uId, qCSerTestRoot::c_uClassId);
    EXPECT_EQ(oCollector.m_vClassTable[2].m_uId, qISerializable::c_uClassId);
}

TEST(qISerializer, PostLoadOrderThenDeferredDeletions)
{
    qSGraph oGraph;
    qCMemoryTextStream oStream;
    {
        qCTextSaver oSaver;
        ASSERT_TRUE(oSaver.Open(oStream));
        ASSERT_TRUE(oSaver.ProcessObjectAndPointers(oGraph.m_oMain, "Object"));
    }
    g_oSerTestLog.Clear();
    qCSerTestLeaf oLoaded;
    qCTextLoader oLoader;
    ASSERT_TRUE(oLoader.Open(oStream));
    ASSERT_TRUE(oLoader.ProcessObjectAndPointers(oLoaded, "Object"));
    // The main object, then the post-load list in registration order (each
    // table object as read, then the embedded part), then the table objects again.
    unsigned int const auExpected[] = {1000, 1, 2, 3, 4, 100, 1, 2, 3, 4};
    ASSERT_EQ(g_oSerTestLog.m_uPostLoads, 10u);
    for (unsigned int u = 0; u < 10; ++u)
        EXPECT_EQ(g_oSerTestLog.m_auPostLoads[u], auExpected[u]) << u;
    EXPECT_EQ(oLoader.m_vpObjects.GetLength(), 0u);      // cleared: the objects are the graph's now
    EXPECT_EQ(oLoader.m_vpPostLoad.GetLength(), 0u);
    qDestroyLoadedParts(oLoaded);

    qCSerTestQueuer oQueuer;
    qCMemoryBinaryStream oBytes;
    {
        qCBinarySaver oSaver;
        ASSERT_TRUE(oSaver.Open(oBytes));
        ASSERT_TRUE(oSaver.ProcessObjectAndPointers(oQueuer, "Object"));
    }
    int const iPartsBefore = g_oSerTestLog.m_iPartsAlive;
    qCBinaryLoader oBinary;
    ASSERT_TRUE(oBinary.Open(oBytes));
    ASSERT_TRUE(oBinary.ProcessObjectAndPointers(oQueuer, "Object"));
    EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iPartsBefore);   // the queued temporary is gone
    EXPECT_EQ(oBinary.m_vpDeleteAfterPostLoad.GetLength(), 0u);
}

TEST(qISerializer, FlagsVersionsAndChangeHandlers)
{
    qCBinaryLoader oLoader;
    oLoader.ProcessFlag("Cooked"_qs, "1"_qs);
    EXPECT_TRUE(oLoader.m_bCooked);
    oLoader.ProcessFlag("Other"_qs, "0"_qs);
    EXPECT_TRUE(oLoader.m_bCooked);
    oLoader.ProcessFlag("Cooked"_qs, "0"_qs);
    EXPECT_FALSE(oLoader.m_bCooked);

    EXPECT_EQ(qSClassInfo(qMakeClassVersion(3, 7)), qSClassInfo(3, 7));
    EXPECT_FALSE(qSClassInfo(1, 0).IsValid());
    EXPECT_TRUE(qSClassInfo(1, 2).IsValid());
    EXPECT_EQ(oLoader.GetLoadedClassInfo(12345), qSClassInfo());

    qCTString<char> sName("qIObject");
    qSClassInfo oInfo(1, 0);
    int iAdded = 0;
    qCTStr<char> const sCurrent("qCSerTestRoot");
    qCSerializationChangeInfo oChange(oLoader, sName, sCurrent, oInfo, iAdded);
    oChange.m_uLoadedId = 5;
    oChange.m_uCurrentId = qCSerTestRoot::c_uClassId;
    EXPECT_FALSE(oChange.HandleClassIdChange(6, qCSerTestRoot::c_uClassId));
    EXPECT_EQ(oChange.m_uLoadedId, 5u);
    EXPECT_TRUE(oChange.HandleClassIdChange(5, qCSerTestRoot::c_uClassId));
    EXPECT_EQ(oChange.m_uLoadedId, qCSerTestRoot::c_uClassId);
    qCSerTestRoot oRoot;
    EXPECT_TRUE(oRoot.OnLoadingChangedClassHierarchy(oChange));   // "qIObject" 1.0 only
    EXPECT_STREQ(sName.m_sz, "qIApiObject");
    EXPECT_FALSE(oRoot.OnLoadingChangedClassHierarchy(oChange));
    EXPECT_TRUE(oChange.HandleClassNameChange("qIApiObject"_qs, "qCSerTestRoot"_qs));
    EXPECT_EQ(oChange.m_uLoadedId, qCSerTestRoot::c_uClassId);
    EXPECT_FALSE(oChange.HandleNewIntermediateClass("qIApiObject"_qs, "qCSerTestRoot"_qs, 1, 0));
}

namespace
{
class qCSerTestTableLoader : public qCBinaryLoader
{
public:
    using qISerializer::_ResetClassTable;
    void AddRow(unsigned int a_uId, unsigned short a_uMinor)
    {
        qCMetaClassSaveInfo oRow;
        oRow.m_uId = a_uId;
        oRow.m_uVersionMaj = 1;
        oRow.m_uVersionMin = a_uMinor;
        m_vClassTable.AddParam(oRow);
    }
    // The answer a walk of the whole table gives (the ids are unique).
    qSClassInfo Scanned(unsigned int a_uId) const
    {
        for (unsigned int u = 0; u < m_vClassTable.GetLength(); ++u)
            if (m_vClassTable[u].m_uId == a_uId)
                return qSClassInfo(m_vClassTable[u].m_uVersionMaj, m_vClassTable[u].m_uVersionMin);
        return qSClassInfo();
    }
};
} // namespace

// Stored versions are asked many times per object: whatever is remembered
// between asks, each answer is the table's as it stands, through tables
// replaced, refilled with the same ids and grown.
TEST(qISerializer, LoadedClassInfoAlwaysAnswersFromTheCurrentTable)
{
    qCSerTestTableLoader oLoader;
    // Forty ids, more than any small memory holds, plus ids never stored.
    std::vector<unsigned int> vuAsked;
    for (unsigned int u = 0; u < 40; ++u)
        vuAsked.push_back(5700 + u * 37 + (u % 3) * 100000);
    unsigned int const auAbsent[] = {0, 1, 2, 6000, 0xFFFFFFFFu, 920701};
    struct qSStep
    {
        char const* m_szWhat;
        unsigned int m_uRows;           // rows of the table, from vuAsked
        unsigned short m_uMinorBase;
        bool m_bReset;
        bool m_bRebuild;
    };
    qSStep const aSteps[] = {
        {"first table", 40, 0, true, true},
        {"same ids, other versions", 40, 7, true, true},
        {"fewer rows", 12, 3, true, true},
        {"refilled, index not rebuilt", 12, 9, true, false},
        {"grown by rows", 30, 5, false, false},
        {"grown, index rebuilt", 30, 5, false, true},
    };
    for (qSStep const& roStep : aSteps)
    {
        if (roStep.m_bReset)
            oLoader._ResetClassTable();
        for (unsigned int u = oLoader.m_vClassTable.GetLength(); u < roStep.m_uRows; ++u)
            oLoader.AddRow(vuAsked[u], static_cast<unsigned short>(roStep.m_uMinorBase + u));
        if (roStep.m_bRebuild)
            oLoader.RebuildBuildMetaClassInfoCache();
        // Each id asked three times, in an order that mixes rows.
        for (unsigned int uPass = 0; uPass < 3; ++uPass)
        {
            for (unsigned int u = 0; u < vuAsked.size(); ++u)
            {
                unsigned int const uId = vuAsked[(u * 7 + uPass) % vuAsked.size()];
                EXPECT_EQ(oLoader.GetLoadedClassInfo(uId), oLoader.Scanned(uId)) << roStep.m_szWhat << " id " << uId;
            }
            for (unsigned int const uId : auAbsent)
                EXPECT_EQ(oLoader.GetLoadedClassInfo(uId), qSClassInfo()) << roStep.m_szWhat << " id " << uId;
        }
    }
}

TEST(qISerializer, ThirtyNestedLevelsLoadAThirtyFirstIsRefused)
{
    for (unsigned int uDepth : {29u, 30u})          // depth n nests n + 1 objects
    {
        qCSerTestNest oNest;
        oNest.m_uDepth = uDepth;
        qCSerTestNest* p = &oNest;
        for (unsigned int u = uDepth; u > 0; --u)
        {
            p->m_pChild = new qCSerTestNest;
            p->m_pChild->m_uDepth = u - 1;
            p = p->m_pChild;
        }
        for (int iKind = 0; iKind < 2; ++iKind)
        {
            qCSerTestNest oLoaded;
            bool bLoaded;
            qCTStr<char> sRule;
            if (iKind == 0)
            {
                qCMemoryTextStream oStream;
                qCTextSaver oSaver;
                ASSERT_TRUE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(oNest, "Object"));
                qCTextLoader oLoader;
                ASSERT_TRUE(oLoader.Open(oStream));
                bLoaded = oLoader.ProcessObjectAndPointers(oLoaded, "Object");
                sRule = oLoader.GetFailureRule();
            }
            else
            {
                qCMemoryBinaryStream oStream;
                qCBinarySaver oSaver;
                ASSERT_TRUE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(oNest, "Object"));
                qCBinaryLoader oLoader;
                ASSERT_TRUE(oLoader.Open(oStream));
                bLoaded = oLoader.ProcessObjectAndPointers(oLoaded, "Object");
                sRule = oLoader.GetFailureRule();
            }
            EXPECT_EQ(bLoaded, uDepth == 29) << uDepth << " kind " << iKind;
            if (!bLoaded)
            {
                EXPECT_STREQ(sRule.m_sz, "objects nested deeper than 30 levels");
                EXPECT_EQ(oLoaded.m_pChild, nullptr);     // reset to its default content
            }
        }
    }
}

TEST(qISerializer, AFailedLoadDestroysWhatItMadeAndResetsTheMainObject)
{
    qSGraph oGraph;
    oGraph.m_aoParts[3].m_iValue = 7;
    qCMemoryTextStream oStream;
    {
        qCTextSaver oSaver;
        ASSERT_TRUE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(oGraph.m_oMain, "Object"));
    }
    qCMemoryBinaryStream oBytes;
    {
        qCBinarySaver oSaver;
        ASSERT_TRUE(oSaver.Open(oBytes) && oSaver.ProcessObjectAndPointers(oGraph.m_oMain, "Object"));
    }
    // The text fails in the main object's last value, after every table object was read.
    oStream.m_sContent.ReduceLength(oStream.m_sContent.GetLength() - 20);
    oStream.m_sContent += "\nPart=C99\n";
    // The binary fails at its last marker.
    oBytes.m_vContent.SetLength(oBytes.m_vContent.GetLength() - 1, true);

    int const iAlive = g_oSerTestLog.m_iPartsAlive;
    {
        qCSerTestLeaf oLoaded;
        qCTextLoader oLoader;
        ASSERT_TRUE(oLoader.Open(oStream));
        EXPECT_FALSE(oLoader.ProcessObjectAndPointers(oLoaded, "Object"));
        EXPECT_EQ(oLoaded.m_pA, nullptr);
        EXPECT_EQ(oLoaded.m_i, 0);
        EXPECT_EQ(oLoader.m_vpObjects.GetLength(), 0u);
    }
    EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive);
    {
        qCSerTestLeaf oLoaded;
        qCBinaryLoader oLoader;
        ASSERT_TRUE(oLoader.Open(oBytes));
        EXPECT_FALSE(oLoader.ProcessObjectAndPointers(oLoaded, "Object"));
        EXPECT_STREQ(oLoader.GetFailureRule().m_sz, "short read");
        EXPECT_EQ(oLoader.GetFailurePosition(), oBytes.m_vContent.GetLength() - 3);
        EXPECT_EQ(oLoaded.m_pA, nullptr);
    }
    EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive);

    // A failure before the main object is read leaves the caller's content alone.
    {
        qCMemoryTextStream oBadTable;
        oBadTable.m_sContent = oStream.m_sContent;
        qCTString<char>& rs = oBadTable.m_sContent;
        char* const pRow = std::strstr(rs.UnConstBuffer(), "*SingleObject3=C4");
        ASSERT_NE(pRow, nullptr);
        pRow[16] = '9';                     // class index 9 of 6
        qCSerTestLeaf oKept;
        oKept.m_i = 42;
        qCTextLoader oLoader;
        ASSERT_TRUE(oLoader.Open(oBadTable));
        EXPECT_FALSE(oLoader.ProcessObjectAndPointers(oKept, "Object"));
        EXPECT_STREQ(oLoader.GetFailureRule().m_sz, "object class index outside the class table");
        EXPECT_EQ(oKept.m_i, 42);
    }
    EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive);
}

namespace
{
// Owns the two parts it loads by taking them from the table; then one more value.
class qCSerTestOwner : public qISerializable
{
    qDECLARE_CLASS(qCSerTestOwner, qISerializable, 910060)
    unsigned int GetClassId() const override { return c_uClassId; }
    qCSerTestOwner() = default;
    qCSerTestOwner(qCSerTestOwner const&) = delete;
    ~qCSerTestOwner() override
    {
        for (qISerializable* p : m_apParts)
            _qDestroy(p);
    }

    bool Serialize(qISerializer& s) override
    {
        for (qISerializable*& rp : m_apParts)
        {
            if (s.IsSaving())
            {
                if (!s.Serialize(rp, "Part"))
                    return false;
                continue;
            }
            qISerializable* p = nullptr;
            if (!s.Serialize(p, "Part") || !s.AdoptTableObject(p))
                return false;
            rp = p;
        }
        return s.Serialize(m_iTail, "Tail");
    }

    static void _qDestroy(qISerializable* a_p)
    {
        if (a_p)
            a_p->GetMetaClass()->DestroyObject(a_p);
    }

    qISerializable* m_apParts[2] = {nullptr, nullptr};
    int m_iTail = 0;
};
} // namespace
qIMPLEMENT_CLASS(qCSerTestOwner);

TEST(qISerializer, AnAdoptedTableObjectHasOneOwnerAndAFailedLoadLeavesItToThatOwner)
{
    qCSerTestPart aoParts[2];
    std::string sText;
    {
        qCSerTestOwner oSaved;
        oSaved.m_apParts[0] = &aoParts[0];
        oSaved.m_apParts[1] = &aoParts[1];
        oSaved.m_iTail = 5;
        qCMemoryTextStream oStream;
        qCTextSaver oSaver;
        EXPECT_TRUE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(oSaved, "Object"));
        sText = oStream.m_sContent.m_sz;
        oSaved.m_apParts[0] = oSaved.m_apParts[1] = nullptr;
    }
    auto _Load = [](std::string const& a_sFile, qCSerTestOwner& a_roOwner)
    {
        qCMemoryTextStream oStream;
        oStream.m_sContent = a_sFile.c_str();
        qCTextLoader oLoader;
        bool const bOk = oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_roOwner, "Object");
        // Outside a load nothing can be adopted, and the main object never.
        EXPECT_FALSE(oLoader.AdoptTableObject(&a_roOwner));
        return bOk;
    };
    auto _Replace = [](std::string a_s, std::string const& a_sFrom, std::string const& a_sTo)
    {
        size_t const u = a_s.find(a_sFrom);
        EXPECT_NE(u, std::string::npos) << a_sFrom;
        return u == std::string::npos ? a_s : a_s.replace(u, a_sFrom.size(), a_sTo);
    };

    int const iAlive = g_oSerTestLog.m_iPartsAlive;
    {
        qCSerTestOwner oLoaded;
        ASSERT_TRUE(_Load(sText, oLoaded)) << sText;
        EXPECT_NE(oLoaded.m_apParts[0], oLoaded.m_apParts[1]);
        EXPECT_EQ(oLoaded.m_iTail, 5);
        EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive + 2);
    }
    EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive);
    // The same object taken twice, the main object, a failure after both were taken:
    // each part is destroyed once (by its owner or by the discard), none leaks.
    std::string const asBad[] = {
        _Replace(sText, "Part=&1", "Part=&0"),
        _Replace(sText, "Part=&1", "Part=MAIN"),
        _Replace(sText, "i|Tail=5\n", ""),
    };
    for (std::string const& rsBad : asBad)
    {
        {
            qCSerTestOwner oLoaded;
            EXPECT_FALSE(_Load(rsBad, oLoaded)) << rsBad;
            EXPECT_EQ(oLoaded.m_apParts[0], nullptr);      // reset to its default content
        }
        EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive) << rsBad;
    }
}

namespace
{
// Shows the pre-pass an object that its save then leaves out (a null pointer
// in its place), so the file's table holds an object nothing reaches.
class qCSerTestHider : public qISerializable
{
    qDECLARE_CLASS(qCSerTestHider, qISerializable, 910075)
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& s) override
    {
        qISerializable* pLeftOut = nullptr;
        return s.Serialize(s.IsGatheringObjects() ? m_pHidden : pLeftOut, "Hidden") && s.Serialize(m_pKept, "Kept");
    }
    qISerializable* m_pHidden = nullptr;
    qISerializable* m_pKept = nullptr;
};
} // namespace
qIMPLEMENT_CLASS(qCSerTestHider);

TEST(qISerializer, TableObjectsNothingReachesAreFreedAfterASuccessfulLoad)
{
    // Each case: what the hidden pointer and the kept one lead to. Parts
    // reached from the kept one stay alive; every other table object goes.
    struct qSCase
    {
        char const* m_szName;
        void (*m_pfSetUp)(qCSerTestHider&, qCSerTestPart*, qCSerTestOwner&);
        int m_iKept;
    } const aCases[] = {
        {"a lone object", [](qCSerTestHider& h, qCSerTestPart* p, qCSerTestOwner&) { h.m_pHidden = &p[0]; }, 0},
        {"a chain from it",
         [](qCSerTestHider& h, qCSerTestPart* p, qCSerTestOwner&) {
             h.m_pHidden = &p[0];
             p[0].m_pLink = &p[1];
             p[1].m_pLink = &p[2];
         },
         0},
        {"a ring",
         [](qCSerTestHider& h, qCSerTestPart* p, qCSerTestOwner&) {
             h.m_pHidden = &p[0];
             p[0].m_pLink = &p[1];
             p[1].m_pLink = &p[0];
         },
         0},
        {"an owner and what it adopted",
         [](qCSerTestHider& h, qCSerTestPart* p, qCSerTestOwner& o) {
             h.m_pHidden = &o;
             o.m_apParts[0] = &p[0];
             o.m_apParts[1] = &p[1];
         },
         0},
        {"a link into the kept graph",
         [](qCSerTestHider& h, qCSerTestPart* p, qCSerTestOwner&) {
             h.m_pHidden = &p[0];
             p[0].m_pLink = &p[1];
             h.m_pKept = &p[1];
             p[1].m_pLink = &p[2];
         },
         2},
        {"nothing hidden: the main object holds every object",
         [](qCSerTestHider& h, qCSerTestPart* p, qCSerTestOwner&) { h.m_pKept = &p[0]; },
         1},
    };
    for (qSCase const& ro : aCases)
        for (bool bBinary : {false, true})
        {
            SCOPED_TRACE(std::string(ro.m_szName) + (bBinary ? " (binary)" : " (text)"));
            qCMemoryTextStream oText;
            qCMemoryBinaryStream oBytes;
            {
                qCSerTestPart aoParts[3];
                qCSerTestOwner oOwner;
                qCSerTestHider oSaved;
                ro.m_pfSetUp(oSaved, aoParts, oOwner);
                qCTextSaver oTextSaver;
                qCBinarySaver oBinarySaver;
                ASSERT_TRUE(bBinary ? oBinarySaver.Open(oBytes) && oBinarySaver.ProcessObjectAndPointers(oSaved, "Object")
                                    : oTextSaver.Open(oText) && oTextSaver.ProcessObjectAndPointers(oSaved, "Object"));
                oOwner.m_apParts[0] = oOwner.m_apParts[1] = nullptr;   // the test's own parts
            }
            int const iAlive = g_oSerTestLog.m_iPartsAlive;
            qCSerTestHider oLoaded;
            qCTextLoader oTextLoader;
            qCBinaryLoader oBinaryLoader;
            ASSERT_TRUE(bBinary ? oBinaryLoader.Open(oBytes) && oBinaryLoader.ProcessObjectAndPointers(oLoaded, "Object")
                                : oTextLoader.Open(oText) && oTextLoader.ProcessObjectAndPointers(oLoaded, "Object"));
            EXPECT_EQ(oLoaded.m_pHidden, nullptr);
            EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive + ro.m_iKept);
            qISerializable* const apKept[1] = {oLoaded.m_pKept};
            qDestroyReachedParts(&oLoaded, apKept, 1);
            EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive);
        }
}

// A paste hands the objects its carrier lists to the caller, who then owns
// them and what they own. Any other object of the text belongs to one of
// them or is freed: an object listed that another one owns (or listed twice,
// or the carrier itself) and one reached that nobody owns refuse the paste.
TEST(qISerializable, APasteGivesEveryObjectOfTheTextOneOwner)
{
    // What is copied from an owner O (of p0 and p1), free parts p2 and p3
    // and a hider h; then an edit of the copy's text.
    struct qSCase
    {
        char const* m_szName;
        void (*m_pfSetUp)(qCSerTestPart*, qCSerTestOwner&, qCSerTestHider&, qCTVector<qISerializable*>&);
        char const* m_szFrom;
        char const* m_szTo;
        int m_iPasted;                              // objects pasted, -1 when refused
        int m_iAlive;                               // parts alive while the caller holds them
    };
    auto const OwnerAndParts = [](qCSerTestPart* p, qCSerTestOwner& o, qCSerTestHider&, qCTVector<qISerializable*>& v) {
        o.m_apParts[0] = &p[0];
        o.m_apParts[1] = &p[1];
        v.AddParam(&o);
    };
    qSCase const aCases[] = {
        {"an owner and its parts", OwnerAndParts, nullptr, nullptr, 1, 2},
        {"two parts linked both ways",
         [](qCSerTestPart* p, qCSerTestOwner&, qCSerTestHider&, qCTVector<qISerializable*>& v) {
             p[2].m_pLink = &p[3];
             p[3].m_pLink = &p[2];
             v.AddParam(&p[2]);
             v.AddParam(&p[3]);
         },
         nullptr, nullptr, 2, 2},
        {"a part nothing reaches is freed",
         [](qCSerTestPart* p, qCSerTestOwner&, qCSerTestHider& h, qCTVector<qISerializable*>& v) {
             h.m_pHidden = &p[2];
             v.AddParam(&h);
         },
         nullptr, nullptr, 1, 0},
        {"a part its owner holds too", OwnerAndParts, "Vector[0]=&0\n", "Vector[0]=&1\n", -1, 0},
        {"the owner listed twice", OwnerAndParts, "u|Vector.Length=1\nVector[0]=&0\n",
         "u|Vector.Length=2\nVector[0]=&0\nVector[1]=&0\n", -1, 0},
        {"the carrier itself", OwnerAndParts, "Vector[0]=&0\n", "Vector[0]=MAIN\n", -1, 0},
        {"a part that only a link reaches",
         [](qCSerTestPart* p, qCSerTestOwner&, qCSerTestHider&, qCTVector<qISerializable*>& v) {
             p[2].m_pLink = &p[3];
             v.AddParam(&p[2]);
         },
         nullptr, nullptr, -1, 0},
        {"an owned part linking to a part nobody owns",
         [](qCSerTestPart* p, qCSerTestOwner& o, qCSerTestHider&, qCTVector<qISerializable*>& v) {
             o.m_apParts[0] = &p[0];
             o.m_apParts[1] = &p[1];
             p[1].m_pLink = &p[2];
             v.AddParam(&o);
         },
         nullptr, nullptr, -1, 0},
    };
    for (qSCase const& ro : aCases)
    {
        SCOPED_TRACE(ro.m_szName);
        qCTString<char> sText;
        {
            qCSerTestPart aoParts[4];
            qCSerTestOwner oOwner;
            qCSerTestHider oHider;
            qCTVector<qISerializable*> vpCopied;
            ro.m_pfSetUp(aoParts, oOwner, oHider, vpCopied);
            qCTBuffer<qISerializable*> apCopied(vpCopied.m_ptData, vpCopied.GetLength());
            ASSERT_TRUE(qISerializable::CopyToString(apCopied, sText));
            oOwner.m_apParts[0] = oOwner.m_apParts[1] = nullptr;   // the test's own parts
        }
        if (ro.m_szFrom)
        {
            std::string s = sText.m_sz;
            size_t const u = s.find(ro.m_szFrom);
            ASSERT_NE(u, std::string::npos) << s;
            sText = s.replace(u, std::strlen(ro.m_szFrom), ro.m_szTo).c_str();
        }
        int const iAlive = g_oSerTestLog.m_iPartsAlive;
        qCTVector<qISerializable*> vpPasted;
        bool const bPasted = qISerializable::PasteFromString(sText, vpPasted);
        int const iPasted = bPasted ? static_cast<int>(vpPasted.GetLength()) : -1;
        EXPECT_EQ(iPasted, ro.m_iPasted) << sText.m_sz;
        if (iPasted != ro.m_iPasted)
            continue;                               // what came may be no one's to free
        EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive + ro.m_iAlive);
        for (qISerializable* p : vpPasted)
            qISerializer::_DestroyObject(p);
        EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive);
    }
}

namespace
{
// Points at another object until its post-load puts null in the pointer's place.
class qCSerTestRepointer : public qISerializable
{
    qDECLARE_CLASS(qCSerTestRepointer, qISerializable, 910074)
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& s) override { return s.Serialize(m_pLink, "Link"); }
    bool GetHasPostLoad() const override { return true; }
    void OnPostLoad(qISerializerPostLoad& a_roSerializer) override
    {
        if (qISerializer* const pLoader = dynamic_cast<qISerializer*>(&a_roSerializer))
            pLoader->ForgetPointerRead(this, m_pLink);
        m_pLink = nullptr;
    }
    qISerializable* m_pLink = nullptr;
};
} // namespace
qIMPLEMENT_CLASS(qCSerTestRepointer);

// A pointer that a post-load replaced keeps nothing alive: what only it
// reached is freed, what something else reaches too stays.
TEST(qISerializer, APointerReplacedAfterLoadingKeepsNothingAlive)
{
    // The main object holds the repointer R and a part A; R points at B,
    // and so does A in the second case.
    for (bool bAlsoFromA : {false, true})
        for (bool bBinary : {false, true})
        {
            SCOPED_TRACE(std::string(bAlsoFromA ? "reached from A too" : "reached from R only") + (bBinary ? " (binary)" : " (text)"));
            qCMemoryTextStream oText;
            qCMemoryBinaryStream oBytes;
            {
                qCSerTestPart oA, oB;
                qCSerTestRepointer oR;
                oR.m_pLink = &oB;
                oA.m_pLink = bAlsoFromA ? &oB : nullptr;
                qCSerTestValues oSaved;
                oSaved.m_vpObjects.AddParam(&oR);
                oSaved.m_vpObjects.AddParam(&oA);
                qCTextSaver oTextSaver;
                qCBinarySaver oBinarySaver;
                ASSERT_TRUE(bBinary ? oBinarySaver.Open(oBytes) && oBinarySaver.ProcessObjectAndPointers(oSaved, "Object")
                                    : oTextSaver.Open(oText) && oTextSaver.ProcessObjectAndPointers(oSaved, "Object"));
            }
            int const iAlive = g_oSerTestLog.m_iPartsAlive;
            qCSerTestValues oLoaded;
            qCTextLoader oTextLoader;
            qCBinaryLoader oBinaryLoader;
            ASSERT_TRUE(bBinary ? oBinaryLoader.Open(oBytes) && oBinaryLoader.ProcessObjectAndPointers(oLoaded, "Object")
                                : oTextLoader.Open(oText) && oTextLoader.ProcessObjectAndPointers(oLoaded, "Object"));
            ASSERT_EQ(oLoaded.m_vpObjects.GetLength(), 2u);
            EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive + (bAlsoFromA ? 2 : 1));
            qDestroyLoadedParts(oLoaded);
            EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive);
        }
}

namespace qSerializerCastCases
{
class qCCastBase : public qISerializable
{
};
class qCCastLeaf : public qCCastBase
{
};
class qCCastOther : public qISerializable
{
};
struct qSCastMixin
{
    virtual ~qSCastMixin() = default;
    int m_i = 0;
};
// qISerializable away from the start of the whole object.
class qCCastMixed : public qSCastMixin, public qCCastLeaf
{
};
// Two qISerializable places in one object: the same type answers
// differently from each.
class qCCastTwice : public qSCastMixin, public qCCastOther, public qCCastBase
{
};

template <class T>
void ExpectCastsAgree(std::vector<qISerializable*> const& a_rvp, char const* a_szKind)
{
    for (int iRound = 0; iRound < 2; ++iRound)
        for (std::size_t u = 0; u < a_rvp.size(); ++u)
            for (int iAgain = 0; iAgain < 2; ++iAgain)
                EXPECT_EQ(qTCastLoaded<T>(a_rvp[u]), dynamic_cast<T*>(a_rvp[u]))
                    << a_szKind << " from entry " << u << " round " << iRound;
}
} // namespace qSerializerCastCases

// A loaded pointer is cast as dynamic_cast would, whatever object came before:
// same and other kinds, bases away from the start, one type reached from two
// places, null.
TEST(qISerializer, LoadedPointerCastsAgreeWithTheFullCast)
{
    using namespace qSerializerCastCases;
    qCCastBase oBase;
    qCCastLeaf oLeaf, oLeaf2;
    qCCastOther oOther;
    qCCastMixed oMixed, oMixed2;
    qCCastTwice oTwice;
    std::vector<qISerializable*> const vp = {
        &oBase, &oLeaf, &oLeaf2, &oOther, &oMixed, &oMixed2, static_cast<qCCastOther*>(&oTwice),
        static_cast<qCCastBase*>(&oTwice), nullptr, &oLeaf, static_cast<qCCastBase*>(&oTwice),
        static_cast<qCCastOther*>(&oTwice), &oMixed,
    };
    ExpectCastsAgree<qCCastBase>(vp, "base");
    ExpectCastsAgree<qCCastLeaf>(vp, "leaf");
    ExpectCastsAgree<qCCastOther>(vp, "other");
    ExpectCastsAgree<qCCastMixed>(vp, "mixed");
    ExpectCastsAgree<qCCastTwice>(vp, "twice");
}
