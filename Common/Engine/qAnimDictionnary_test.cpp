// The animation dictionary and its entries: their class rows (made and copied
// through the reflection), the stored form and its older class chains, the
// lookups, and the resolution of keys against an animation set that a
// resource tree holds and that LoadAnimSet requests.
#include "Common/Engine/qAnimDictionnary.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qAnimDictionnary_testutil.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Serialization/qTextLoader.h"

namespace
{
std::string AnimDicStr(qCTStr<char> const& a_rs) { return a_rs.m_sz ? a_rs.m_sz : ""; }

// A tree with the archives "Sets" and "Anims", the managers started on it for
// the scope's life. Sets are cooked as the program reads them; animations
// are object files of their own.
class AnimDicTree
{
public:
    AnimDicTree()
    {
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        m_oTree.AddFolder("Sets");
        m_oTree.AddFolder("Anims");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        qStartLibrariesOnTree(m_oTree);
    }
    ~AnimDicTree()
    {
        g_oLibraryManager.ForceFlushDynamicAndFileResources();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    AnimDicTree(AnimDicTree const&) = delete;
    AnimDicTree& operator=(AnimDicTree const&) = delete;

    bool WriteSet(char const* a_szStream, qCAnimSet& a_roSet)
    {
        qCTStr<char> const sStream(a_szStream);
        qCArchive* const pArchive = g_oArchiveManager.FindArchive("Sets"_qs, false);
        if (!pArchive)
            return false;
        if (!pArchive->FindEntry(sStream))
            pArchive->AddEntry(qCTStr<char>(), sStream);
        qCResourceRef const oRef("Sets"_qs, sStream, qCTRegisterClass<qCAnimSet>::MetaClass(), false);
        qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef);
        if (!pEntry)
            return false;
        qCResourceCookingInfo const oInfo(*oRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension,
                                          "_Cooking"_qs, nullptr, &qCCookingPlatform::PfmEditor);
        return qIResource::_CreateCookingFolderIfNeeded(oInfo.m_sCookedFilePath)
            && qISerializable::SaveContentToFile(a_roSet, oInfo.m_sCookedFilePath.m_sz, true);
    }
    void WriteAnimation(char const* a_szStream, float a_fDuration)
    {
        qCAnimation o;
        o.m_fDuration = a_fDuration;
        m_oTree.Add(std::string("Anims/") + a_szStream, "");
        ASSERT_TRUE(qISerializable::SaveContentToFile(o, (m_oTree / (std::string("Anims/") + a_szStream)).c_str(), true));
    }

    qCTestResourceTree m_oTree;
};
}   // namespace

// Both rows: ids, labels, the serializable root above them; each made, copied
// and destroyed through its class, the copy keeping every field.
TEST(qCAnimDictionnary, ClassRowsMadeAndCopiedThroughTheirClasses)
{
    struct
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        char const* szLabel;
    } const aRows[] = {
        {qCTRegisterClass<qCAnimDictionnary>::MetaClass(), 47381362, "Animation dictionary"},
        {qCTRegisterClass<qCAnimDictionnaryEntry>::MetaClass(), 47382207, "Animation dictionary entry"},
    };
    for (auto const& r : aRows)
    {
        ASSERT_NE(r.pClass, nullptr);
        SCOPED_TRACE(r.szLabel);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        EXPECT_STREQ(r.pClass->GetLabel().m_sz, r.szLabel);
        EXPECT_EQ(r.pClass->GetSuperClass(), qCTRegisterClass<qISerializable>::MetaClass());
        qCMetaClass const& rClass = *static_cast<qCMetaClass const*>(r.pClass);
        EXPECT_NE(rClass.m_pfDefaultConstruct, nullptr);
        EXPECT_NE(rClass.m_pfCopyConstruct, nullptr);
    }

    qCAnimDictionnary oSource;
    oSource.AddEntry("Idle"_qs, "Breathe"_qs);
    oSource.AddObsoleteEntry("Old"_qs);
    oSource.m_vEntries[1].m_rrAnimation.Set("Anims"_qs, "Old.qanm"_qs);
    oSource.m_rrAnimSet.Set("Sets"_qs, "Hero.aset"_qs);
    qCMetaClass const& rDic = *static_cast<qCMetaClass const*>(qCTRegisterClass<qCAnimDictionnary>::MetaClass());
    auto* const pMade = rDic.CreateObjectPtrT<qCAnimDictionnary>();
    ASSERT_NE(pMade, nullptr);
    EXPECT_EQ(pMade->m_vEntries.GetLength(), 0u);
    EXPECT_TRUE(pMade->m_rrAnimSet.IsEmpty());
    qISerializer::_DestroyObject(pMade);
    alignas(qCAnimDictionnary) unsigned char aBlock[sizeof(qCAnimDictionnary)];
    rDic.CopyConstructObject(aBlock, &oSource);
    qCAnimDictionnary& rCopy = *reinterpret_cast<qCAnimDictionnary*>(aBlock);
    ASSERT_EQ(rCopy.m_vEntries.GetLength(), 2u);
    EXPECT_EQ(AnimDicStr(rCopy.m_vEntries[0].m_sKey), "Idle");
    EXPECT_EQ(AnimDicStr(rCopy.m_vEntries[0].m_sSetName), "Breathe");
    EXPECT_TRUE(rCopy.m_vEntries[1].m_bObsolete);
    EXPECT_TRUE(rCopy.m_vEntries[1].m_rrAnimation == oSource.m_vEntries[1].m_rrAnimation);
    EXPECT_TRUE(rCopy.m_rrAnimSet == oSource.m_rrAnimSet);
    rCopy.~qCAnimDictionnary();

    qCAnimDictionnaryEntry oEntry;
    oEntry.m_sKey = "Run"_qs;
    qCTString<char> sShort;
    oEntry.BuildShortName(sShort);
    EXPECT_EQ(AnimDicStr(sShort), "Run") << "an entry is known by its key";
}

// Entries in order key, set name, reference; the obsolete flag is not stored;
// text and binary read back and save the same again. Reading replaces the
// entries: what the old ones held is let go.
TEST(qCAnimDictionnary, StoredFormRoundTripsAndReplacesTheEntries)
{
    qCAnimDictionnary oSaved;
    oSaved.AddEntry("Idle"_qs, "Breathe"_qs);
    oSaved.AddObsoleteEntry("Walk"_qs);
    oSaved.m_vEntries[1].m_rrAnimation.Set("Anims"_qs, "Walk.qanm"_qs);
    oSaved.m_rrAnimSet.Set("Sets"_qs, "Hero.aset"_qs);
    std::string const sText = qTestSaveText(oSaved);
    ASSERT_NE(sText.find("s|=Idle\ns|=Breathe\ns|=\ns|=\n"), std::string::npos) << sText;
    ASSERT_NE(sText.find("s|=Walk\ns|=\ns|=Anims\ns|=Walk.qanm\n}\n"), std::string::npos) << "no flag stored\n" << sText;
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSaved);

    qCAnimSet oHeld;                    // stands for what an older entry held
    qCTResourcePtr<qCAnimation> const pHeld = oHeld.AddAnim("Held"_qs)->m_ptrAnimation;
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        qCAnimDictionnary o;
        o.AddEntry("Stale"_qs);
        o.AddEntry("Stale2"_qs);
        o.m_vEntries[0].m_rrAnimation.m_ptrResource = pHeld;
        int const iHeld = pHeld->m_iRefCount;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(vBinary, o) : qTestLoadText(sText, o));
        EXPECT_EQ(pHeld->m_iRefCount, iHeld - 1) << "the old entry is gone";
        ASSERT_EQ(o.m_vEntries.GetLength(), 2u);
        EXPECT_EQ(AnimDicStr(o.m_vEntries[0].m_sKey), "Idle");
        EXPECT_EQ(AnimDicStr(o.m_vEntries[0].m_sSetName), "Breathe");
        EXPECT_TRUE(o.m_vEntries[0].m_rrAnimation.IsEmpty());
        EXPECT_EQ(AnimDicStr(o.m_vEntries[1].m_sKey), "Walk");
        EXPECT_FALSE(o.m_vEntries[1].m_bObsolete) << "not stored: read as not obsolete";
        EXPECT_TRUE(o.m_vEntries[1].m_rrAnimation == oSaved.m_vEntries[1].m_rrAnimation);
        EXPECT_TRUE(o.m_rrAnimSet == oSaved.m_rrAnimSet);
        EXPECT_EQ(o.m_vEntries[1].m_rrAnimation.GetResource(), nullptr) << "reading loads nothing";
        if (bBinary)
        {
            EXPECT_EQ(qTestSaveBinary(o), vBinary);
        }
        else
        {
            EXPECT_EQ(qTestSaveText(o), sText);
        }
    }
    // Cut short: refused, and the entries read so far are not taken for whole.
    for (size_t uDrop : {size_t(1), size_t(8), vBinary.size() / 2})
    {
        qCAnimDictionnary oCut;
        std::vector<unsigned char> const v(vBinary.begin(), vBinary.end() - static_cast<long>(uDrop));
        EXPECT_FALSE(qTestLoadBinary(v, oCut)) << uDrop;
        EXPECT_EQ(oCut.m_vEntries.GetLength(), 0u) << uDrop;
    }
}

// Where the current chain has the serializable root, a stored level of
// another name is read as the root (one class added to the count); the base
// rule still applies; any other change is refused.
TEST(qCAnimDictionnary, OlderClassChainsReadAsTheSerializableRoot)
{
    struct
    {
        char const* szWhat;
        char const* szLoaded;
        char const* szCurrent;
        qSClassInfo oLoadedInfo;
        bool bAccepted;
        char const* szLoadedAfter;
        int iAddedAfter;
    } const aCases[] = {
        {"a former base where the root is", "qCAnimBase", "qISerializable", qSClassInfo(1, 0), true, "qISerializable", 1},
        {"the base rule first", "qIObject", "qIApiObject", qSClassInfo(1, 0), true, "qIApiObject", 0},
        {"a renamed dictionary", "qCAnimDictionary", "qCAnimDictionnary", qSClassInfo(1, 0), false, "qCAnimDictionary", 0},
        {"a former base where another class is", "qCAnimBase", "qIApiObject", qSClassInfo(1, 0), false, "qCAnimBase", 0},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        qCTextLoader oLoader;
        qCTString<char> sLoaded(c.szLoaded);
        qCTStr<char> const sCurrent(c.szCurrent);
        qSClassInfo oInfo = c.oLoadedInfo;
        int iAdded = 0;
        qCSerializationChangeInfo oChange(oLoader, sLoaded, sCurrent, oInfo, iAdded);
        qCAnimDictionnary o;
        EXPECT_EQ(o.OnLoadingChangedClassHierarchy(oChange), c.bAccepted);
        EXPECT_EQ(AnimDicStr(sLoaded), c.szLoadedAfter);
        EXPECT_EQ(iAdded, c.iAddedAfter);
    }

    // A file whose dictionary stood on a base of its own loads.
    qCAnimDictionnary oSaved;
    oSaved.AddEntry("Idle"_qs, "Breathe"_qs);
    std::string const s = qAnimDicOnFormerBase(qTestSaveText(oSaved), "qCAnimBase");
    ASSERT_NE(s.find("qCAnimDictionnary[47381362](1.0)<[91919191]"), std::string::npos) << s;
    qCAnimDictionnary oLoaded;
    ASSERT_TRUE(qTestLoadText(s, oLoaded)) << s;
    ASSERT_EQ(oLoaded.m_vEntries.GetLength(), 1u);
    EXPECT_EQ(AnimDicStr(oLoaded.m_vEntries[0].m_sSetName), "Breathe");
}

// A set's source that no importer reads (asked for without its cooked
// data): the request still answers, with the empty default set.
TEST(qCAnimDictionnary, SetSourceNoImporterReadsGivesTheEmptyDefault)
{
    AnimDicTree oTree;
    oTree.m_oTree.Add("Sets/Raw.aset", "not an object file");
    g_oArchiveManager.ScanArchives(qCTStr<char>((oTree.m_oTree / "EngineSettings.ini").c_str()));
    qCTResourcePtr<qCAnimSet> const p = qCAnimSet::Request(
        qCResourceRef("Sets"_qs, "Raw.aset"_qs, qCTRegisterClass<qCAnimSet>::MetaClass(), false),
        qCRscRequest(qCRscRequest::c_uInstall | qCRscRequest::c_uNoCooking));
    ASSERT_NE(p.Get(), nullptr);
    EXPECT_TRUE(p->m_bDefaultLoaded);
    EXPECT_EQ(p->m_vEntries.GetLength(), 0u);
    EXPECT_EQ(&p->FindAnimByName("Walk"_qs), &qCAnimation::NullPtr);
}

// The cases of resolution, one dictionary over a set written into a tree:
// an entry's own animation first, else its set name in the loaded set; the
// first entry of a key only; obsolete entries resolve but are not offered;
// nothing before LoadAnimSet or after UnloadAnimSet.
TEST(qCAnimDictionnary, ResolutionTable)
{
    AnimDicTree oTree;
    {
        qCAnimSet oSet;
        oSet.AddAnim("Walk"_qs)->m_ptrAnimation->m_fDuration = 1.0f;
        oSet.AddAnim("Jump"_qs)->m_ptrAnimation->m_fDuration = 2.0f;
        ASSERT_TRUE(oTree.WriteSet("Hero.aset", oSet));
    }
    oTree.WriteAnimation("Run.qanm", 3.0f);

    struct qSRow
    {
        char const* szKey;
        char const* szSetName;
        char const* szOwn;          // the entry's own animation in "Anims"
        bool bObsolete;
        bool bHas;                  // HasEntry
        float fResolved;            // the answer's duration; < 0: the null pointer
    };
    qSRow const aRows[] = {
        {"walk", "Walk", "", false, true, 1.0f},
        {"jump", "Jump", "", true, false, 2.0f},                 // obsolete: resolved, not offered
        {"run", "Walk", "Run.qanm", false, true, 3.0f},          // its own first
        {"own", "", "Run.qanm", false, true, 3.0f},
        {"bare", "", "", false, true, -1.0f},
        {"absent", "Crawl", "", false, true, -1.0f},             // not in the set
        {"twice", "", "", false, true, -1.0f},                   // the first of a key only
        {"twice", "Walk", "", false, true, -1.0f},
    };
    qCAnimDictionnary o;
    for (qSRow const& r : aRows)
    {
        if (r.bObsolete)
            o.AddObsoleteEntry(qCTStr<char>(r.szKey));
        else
            o.AddEntry(qCTStr<char>(r.szKey), qCTStr<char>(r.szSetName));
        if (*r.szOwn)
            o.m_vEntries[o.m_vEntries.GetLength() - 1].m_rrAnimation.Set("Anims"_qs, qCTStr<char>(r.szOwn));
        o.m_vEntries[o.m_vEntries.GetLength() - 1].m_sSetName = qCTStr<char>(r.szSetName);
    }
    EXPECT_FALSE(o.HasEntry("unknown"_qs));
    EXPECT_EQ(o.GrabEntry("unknown"_qs), nullptr);
    EXPECT_EQ(&o.ResolveEntry("unknown"_qs), &qCAnimation::NullPtr);
    EXPECT_EQ(o.GrabEntry("twice"_qs), &o.m_vEntries[6]);
    EXPECT_EQ(o.GrabEntry("jump"_qs), &o.m_vEntries[1]) << "obsolete entries are grabbed";

    for (qSRow const& r : aRows)
        EXPECT_EQ(o.ResolveEntry(qCTStr<char>(r.szKey)).Get(), nullptr) << r.szKey << " before the set is loaded";
    // A set reference left empty: set names resolve to nothing, own animations do.
    o.LoadAnimSet();
    EXPECT_EQ(o.ResolveEntry("walk"_qs).Get(), nullptr);
    ASSERT_NE(o.ResolveEntry("own"_qs).Get(), nullptr);
    o.UnloadAnimSet();

    o.m_rrAnimSet.Set("Sets"_qs, "Hero.aset"_qs);
    o.LoadAnimSet();
    ASSERT_NE(o.m_rrAnimSet.GetResource(), nullptr);
    ASSERT_FALSE(o.m_rrAnimSet.GetResource()->m_bDefaultLoaded) << "the written set was read";
    EXPECT_EQ(qCAnimSet::Request(o.m_rrAnimSet, qCRscRequest::Default).Get(), o.m_rrAnimSet.GetResource())
        << "one set in the library, whoever asks";
    for (qSRow const& r : aRows)
    {
        SCOPED_TRACE(r.szKey);
        EXPECT_EQ(o.HasEntry(qCTStr<char>(r.szKey)), r.bHas);
        qCTResourcePtr<qCAnimation> const& rp = o.ResolveEntry(qCTStr<char>(r.szKey));
        if (r.fResolved < 0.0f)
        {
            EXPECT_EQ(&rp, &qCAnimation::NullPtr);
            continue;
        }
        ASSERT_NE(rp.Get(), nullptr);
        EXPECT_EQ(rp->m_fDuration, r.fResolved);
    }
    // The set's animations were read from data: named after their entries.
    EXPECT_EQ(AnimDicStr(o.ResolveEntry("walk"_qs)->m_sSourcePath), "Walk");
    EXPECT_EQ(AnimDicStr(o.ResolveEntry("jump"_qs)->m_sSourcePath), "Jump");

    o.UnloadAnimSet();
    EXPECT_EQ(o.m_rrAnimSet.GetResource(), nullptr);
    for (qSRow const& r : aRows)
        EXPECT_EQ(o.ResolveEntry(qCTStr<char>(r.szKey)).Get(), nullptr) << r.szKey << " after unloading";
    EXPECT_EQ(AnimDicStr(o.m_rrAnimSet.m_sStreamId), "Hero.aset") << "the references stay";
    EXPECT_EQ(AnimDicStr(o.m_vEntries[2].m_rrAnimation.m_sStreamId), "Run.qanm");

    // Removing takes the first entry of a key; an unknown key changes nothing.
    o.RemoveEntry("twice"_qs);
    o.RemoveEntry("unknown"_qs);
    ASSERT_EQ(o.m_vEntries.GetLength(), 7u);
    EXPECT_EQ(AnimDicStr(o.m_vEntries[6].m_sSetName), "Walk");
    o.LoadAnimSet();
    EXPECT_EQ(o.ResolveEntry("twice"_qs)->m_fDuration, 1.0f) << "the second is now the first";
    o.UnloadAnimSet();
}
