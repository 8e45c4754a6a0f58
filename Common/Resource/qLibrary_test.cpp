// Libraries on a temporary resource tree: sharing by request word, the
// default resource, dynamic and pending resources, flushes, reloads,
// overrides, the file-name search, cooked loads and the typed reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <unistd.h>

#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource_testutil.h"

namespace
{
// Counts live test resources: up in the constructor, down in the destructor. TearDown expects 0,
// so a reference that leaks in one test shows at the end of that test.
int g_iAlive = 0;

// Loads a file whose text is not "bad"; remembers the cooked path it was given.
class qCTestResource : public qIResource
{
    qDECLARE_CLASS(qCTestResource, qIResource, 990121)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    qCTestResource() { ++g_iAlive; }
    ~qCTestResource() override { --g_iAlive; }

    // The text is stored before the result is known, so a failed load leaves it in place until
    // default content replaces it. Existence is asked separately from the text, which lets an
    // empty file count as loaded while a missing one and the text "bad" both fail.
    bool LoadFromEntry() override
    {
        std::string const sText = qCTestFolder::Read(GetArchiveEntry().m_sSourcePath.m_sz);
        m_sContent = sText;
        return qCTestFolder::Exists(GetArchiveEntry().m_sSourcePath.m_sz) && sText != "bad";
    }
    // Keeps the path even when the file is missing, so a test can see which cooked name was tried.
    // The content is not read: existence alone decides.
    bool LoadFromCooking(qCTStr<char> const& a_rsPath) override
    {
        m_sCookedPath = a_rsPath.m_sz;
        return qCTestFolder::Exists(m_sCookedPath);
    }
    bool UsesCooking() const override { return m_bCooking; }
    void LoadDefault() override { m_sContent = "default"; }
    // The base call resets the load and install state. Clearing the text as well means that
    // content seen after a reload must come from that reload.
    void Unload() override
    {
        qIResource::Unload();
        m_sContent.clear();
    }

    std::string m_sContent;
    std::string m_sCookedPath;
    // Static, because a test has to choose the mode before the library creates the object.
    // TearDown sets it back to false.
    static inline bool m_bCooking = false;
};

qCTLibrary<qCTestResource> g_oTestLibrary;

// Loads through the class's library, as references do, with an explicit request word in place of
// the library's default. The returned pointer holds a reference; when the result is used as a
// temporary, that reference ends with the full expression.
qCResourcePtr _Request(char const* a_szArchive, char const* a_szStream, unsigned int a_uRequest = 1)
{
    qCResourcePtr ptr;
    qCRscRequest const oRequest(a_uRequest);
    _qLoadResourceByType(qCResourceRef(qCTStr<char>(a_szArchive), qCTStr<char>(a_szStream), nullptr),
                         *qCTRegisterClass<qCTestResource>::MetaClass(), ptr, &oRequest, nullptr);
    return ptr;
}

// An unchecked cast and dereference: the pointer must hold an object, and that object must be a
// qCTestResource.
qCTestResource& _Of(qCResourcePtr const& a_rPtr)
{
    return *static_cast<qCTestResource*>(a_rPtr.m_pObject);
}

// A scanned tree with the libraries registered; everything goes at the end.
class qCLibraryTest : public testing::Test
{
protected:
    // The files are written before the archive manager and the libraries start. Tests that need a
    // file to turn up late add it themselves afterwards.
    void SetUp() override
    {
        m_oTree.Add("Levels/Menus/Main.level.ot", "main");
        m_oTree.Add("Levels/Bad.ot", "bad");
        m_oTree.Add("Patch/Menus/Main.level.ot", "patched");
        m_oTree.Add("Textures/xa.tga", "xa");
        m_oTree.Add("Textures/Ui/a.tga", "a");
        m_oTree.Add("Textures/Ui/Icons/Big/Deep/d.tga", "deep");
        m_oTree.Add("Textures/Ui/Icons/Big/Deeper/Folder/e.tga", "deeper");
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
        qStartLibrariesOnTree(m_oTree);
    }
    void TearDown() override
    {
        // The libraries go down before the archives, because file resources point at archive
        // entries.
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        qCTestResource::m_bCooking = false;
        EXPECT_EQ(g_iAlive, 0);
    }

    qCTestResourceTree m_oTree;
};
} // namespace
qIMPLEMENT_CLASS(qCTestResource);

// Words 1 and 5 on the same file give two objects, while a second request with word 1 shares the
// first object although its case and separators differ.
TEST_F(qCLibraryTest, RequestWordsSeparateResourcesAndIdsIgnoreCase)
{
    qCResourcePtr const p1 = _Request("Levels", "Menus/Main.level.ot", 1);
    qCResourcePtr const p5 = _Request("Levels", "Menus/Main.level.ot", 5);
    qCResourcePtr const pAgain = _Request("LEVELS", "menus\\main.level.ot", 1);
    ASSERT_TRUE(p1.m_pObject && p5.m_pObject);
    EXPECT_NE(p1.m_pObject, p5.m_pObject);
    EXPECT_EQ(p1.m_pObject, pAgain.m_pObject);
    EXPECT_EQ(_Of(p1).m_sContent, "main");
    // The holders are p1 and pAgain; the library's own list adds no reference to the count.
    EXPECT_EQ(p1.m_pObject->m_iRefCount, 2);
    EXPECT_EQ(p1.m_pObject->m_uInstallState, 1u);
    EXPECT_EQ(p1.m_pObject->m_eLoadState, qIResource::Loaded);
    EXPECT_EQ(g_oLibraryManager.CountFileResources(), 2u);
    // Starts at 0, which neither request used, so the 5 found below must have been written by the
    // search.
    qCRscRequest oFound(0);
    EXPECT_TRUE(_qFindFirstMatchResourceRequest(qCResourceRef("Levels"_qs, "Menus/Main.level.ot"_qs, nullptr),
                                                *qCTRegisterClass<qCTestResource>::MetaClass(), oFound));
    EXPECT_EQ(oFound.m_uWord, 5u);   // the newest first
    EXPECT_EQ(qFindLibraryFromResourceClass(*qCTRegisterClass<qCTestResource>::MetaClass()), &g_oTestLibrary);
}

TEST_F(qCLibraryTest, AnIdOfAnyLengthFindsItsResourceWhateverItsCaseAndSeparators)
{
    // Names shorter than a word, of whole words, with a tail, and past the
    // characters a look-up compares in place; separators and case anywhere.
    struct qSCase
    {
        char const* m_szStored;
        char const* m_szAsked;
    } const aCases[] = {
        {"xa.tga", "XA.TGA"},
        {"Ui/a.tga", "ui\\A.tga"},
        {"Ui/Icons/Big/Deep/d.tga", "UI\\icons/BIG\\deep\\D.tga"},
        {"Ui/Icons/Big/Deeper/Folder/e.tga", "ui/icons/big/deeper\\folder\\E.TGA"},
    };
    for (qSCase const& ro : aCases)
    {
        SCOPED_TRACE(ro.m_szAsked);
        qCResourcePtr const pStored = _Request("Textures", ro.m_szStored);
        qCResourcePtr const pAsked = _Request("TEXTURES", ro.m_szAsked);
        // A default-loaded resource is ruled out first, so the equality below speaks of the real
        // file and not of two requests that both failed.
        ASSERT_TRUE(pStored.m_pObject && !pStored.m_pObject->m_bDefaultLoaded);
        EXPECT_EQ(pAsked.m_pObject, pStored.m_pObject);
    }
    // Four names asked twice make four resources. The count is taken before the near misses below,
    // since a missing file in a known archive gets a resource of its own.
    EXPECT_EQ(g_oLibraryManager.CountFileResources(), 4u);
    // One character off is another resource, whatever part of the name it is in.
    EXPECT_TRUE(_Request("Textures", "Ui/Icons/Big/Deep/e.tga").m_pObject->m_bDefaultLoaded);
    EXPECT_TRUE(_Request("Textures", "Ui/Icons/Big/Deeper/Folder/d.tga").m_pObject->m_bDefaultLoaded);
}

// Ids compared one byte at a time: A-Z equal to a-z, nothing else folded,
// '\\' in the asked stream id read as '/'.
bool _qSameIdsByBytes(std::string const& a_sStored, std::string const& a_sAsked, bool a_bStream)
{
    // Lengths must agree, so neither a prefix nor a longer id can match.
    if (a_sStored.size() != a_sAsked.size())
        return false;
    // Works on unsigned bytes: 'A' (65) becomes 97, while '@' (64), '[' (91) and bytes from 128 up
    // pass unchanged.
    auto const Fold = [](unsigned char a_c) { return a_c >= 'A' && a_c <= 'Z' ? a_c + ('a' - 'A') : a_c; };
    for (size_t u = 0; u < a_sStored.size(); ++u)
    {
        // The conversion is one-way: a backslash in the asked stream id matches a stored '/', but
        // one in an archive id stays a plain character.
        unsigned char const cAsked = a_bStream && a_sAsked[u] == '\\' ? '/' : static_cast<unsigned char>(a_sAsked[u]);
        if (Fold(static_cast<unsigned char>(a_sStored[u])) != Fold(cAsked))
            return false;
    }
    return true;
}

// Compares FindResource with the plain byte compare above over many near misses, so a faster
// comparison inside the library must agree with it byte for byte.
TEST_F(qCLibraryTest, ALookUpMatchesIdsExactlyAsAByteCompareDoes)
{
    // Names of every length up to past the characters held in place, each
    // asked again with one byte's bit 5 flipped (a letter's case, or another
    // character: '@' and '`', '[' and '{', bytes past 127), with '\\' for '/'.
    std::string const sAlphabet = "aB@[`{Zz/\xC1\xE1mQ";
    std::vector<std::pair<std::string, qIResource*>> vStored;
    // The alphabet has 13 characters with '/' at index 8, so lengths 9, 22 and 35 end in '/' and
    // are skipped, which leaves 37 stored names.
    for (size_t uLength = 1; uLength <= 40; ++uLength)
    {
        std::string sName;
        for (size_t u = 0; u < uLength; ++u)
            sName += sAlphabet[u % sAlphabet.size()];
        // A name ending in a separator is a folder request. It would get the shared default
        // resource and could not be told from the others.
        if (sName.back() == '/')
            continue;
        // No such files exist, yet each name gets its own resource with default content. The
        // reference ends with the loop pass, but under release policy 0 the resource stays in the
        // file list, so the raw pointer kept below remains valid.
        qCResourcePtr const ptr = _Request("Textures", sName.c_str());
        ASSERT_TRUE(ptr.m_pObject && ptr.m_pObject != g_oTestLibrary.m_pDefaultResource) << sName;
        vStored.emplace_back(sName, ptr.m_pObject);
    }
    qCRscRequest const oRequest(1);
    unsigned int uMatches = 0, uMisses = 0;
    // The archive ids cover one exact match, one that differs in case, one whose last byte is 'S'
    // with the top bit set, one with a space too many and one that is too short.
    for (auto const& [sStored, pStored] : vStored)
        for (size_t uAt = 0; uAt <= sStored.size(); ++uAt)
            for (char const* szArchive : {"Textures", "tEXTURES", "Texture\xD3", "Textures\x20", "Textur"})
            {
                std::string sAsked = sStored;
                // At uAt == size nothing is changed and the stored name itself is asked. Elsewhere
                // 'a' (0x61) turns into 'A' (0x41) and must still match, while '@' (0x40) turns
                // into '`' (0x60) and must not.
                if (uAt < sAsked.size())
                    sAsked[uAt] = sAsked[uAt] == '/' ? '\\' : static_cast<char>(sAsked[uAt] ^ 0x20);
                bool const bExpected = _qSameIdsByBytes(sStored, sAsked, true) && _qSameIdsByBytes("Textures", szArchive, false);
                // FindResource is called directly because it answers a miss with null. A request
                // would answer with a default resource and add to the list under test.
                qIResource* const pFound = g_oTestLibrary.FindResource(
                    qCResourceRef(qCTStr<char>(szArchive), qCTStr<char>(sAsked.c_str()), nullptr), oRequest);
                EXPECT_EQ(pFound, bExpected ? pStored : nullptr) << sStored << " asked " << szArchive << "/" << sAsked;
                (bExpected ? uMatches : uMisses)++;
            }
    // Both outcomes are exercised.
    EXPECT_GT(uMatches, 100u);
    EXPECT_GT(uMisses, 100u);
}

// An unknown archive, a folder and the default archive all end in the library's one default
// resource, unlike a missing file in a known archive, which gets an object of its own.
TEST_F(qCLibraryTest, DefaultResourceForWhatCannotBeServed)
{
    qCResourcePtr const pUnknown = _Request("NoSuchArchive", "a.tga");
    qCResourcePtr const pFolder = _Request("Levels", "Menus/");
    qCResourcePtr const pDefaultArchive = _Request(">DEFARCHIVE", "a.tga");
    ASSERT_NE(pUnknown.m_pObject, nullptr);
    EXPECT_EQ(pUnknown.m_pObject, g_oTestLibrary.m_pDefaultResource);
    EXPECT_EQ(pFolder.m_pObject, pUnknown.m_pObject);                 // created once, shared
    EXPECT_EQ(pDefaultArchive.m_pObject, pUnknown.m_pObject);
    EXPECT_TRUE(pUnknown.m_pObject->m_bDefaultLoaded);
    EXPECT_EQ(_Of(pUnknown).m_sContent, "default");
    EXPECT_STREQ(g_oTestLibrary.m_oDefaultRef.m_sStreamId.m_sz, ">DEFRSC");

    // Ids that would leave the root get the default and add no entry.
    qCArchive* const pLevels = g_oArchiveManager.FindArchive("Levels"_qs, false);
    // A merely missing file does add an entry to its archive, so an unchanged count shows that the
    // ids below were refused before any entry was made.
    unsigned int const uEntries = pLevels->GetResourcesList().GetLength();
    // Four ways out of the root: climbing at once, an absolute path, going down one folder and up
    // two, and a drive letter.
    for (char const* szStream : {"../../etc/passwd", "/etc/passwd", "a/../../x", "C:/x"})
        EXPECT_EQ(_Request("Levels", szStream).m_pObject, pUnknown.m_pObject) << szStream;
    EXPECT_EQ(_Request("Lev/els", "x").m_pObject, pUnknown.m_pObject);
    EXPECT_EQ(pLevels->GetResourcesList().GetLength(), uEntries);
}

// The missing-resource hook hears of every request of a named resource that
// ends in a default one, and of no other; without the hook nothing is called.
TEST_F(qCLibraryTest, TheMissingResourceHookHearsEachRequestThatEndsInADefault)
{
    // The hook is a lambda without captures, so the list it fills travels through the context
    // pointer.
    std::vector<std::string> vHeard;
    auto const fnHook = [](qCResourceRef const& a_rRef, qILibrary const& a_roLibrary, void* a_pContext) {
        EXPECT_EQ(&a_roLibrary, &g_oTestLibrary);
        static_cast<std::vector<std::string>*>(a_pContext)->push_back(std::string(a_rRef.m_sArchiveId.m_sz) + "/" +
                                                                       a_rRef.m_sStreamId.m_sz);
    };
    qSetResourceMissingHook(fnHook, &vHeard);
    // A failed ASSERT returns from the test at once. The guard is declared after vHeard and so is
    // destroyed before it, which keeps the hook from being left with a dead vector.
    struct qSUnhook
    {
        ~qSUnhook() { qSetResourceMissingHook(nullptr, nullptr); }   // whatever way the test ends
    } const oUnhook;
    struct
    {
        char const* m_szArchive;
        char const* m_szStream;
        bool m_bMissing;
    } const aCases[] = {
        {"Levels", "Menus/Main.level.ot", false},
        {"levels", "MENUS\\main.level.ot", false},   // the same, found again
        {"Textures", "Ui/a.tga", false},
        {"NoSuchArchive", "a.tga", true},             // no archive
        {"Levels", "Later.ot", true},                 // no entry
        {"Levels", "Later.ot", true},                 // the default it left, served again
        {"Levels", "Bad.ot", true},                   // a load that failed
        {"Levels", "../../etc/passwd", true},         // leaves the root
        {"Levels", "Menus/", true},                   // a folder
        {">DEFARCHIVE", ">DEFRSC", false},            // the default asked for
        {"", "", false},                              // an empty reference
    };
    for (auto const& ro : aCases)
    {
        // Measured around each request, so a hook called twice fails just as a silent one does,
        // and the failing case is named.
        size_t const uBefore = vHeard.size();
        qCResourcePtr const p = _Request(ro.m_szArchive, ro.m_szStream);
        ASSERT_EQ(vHeard.size(), uBefore + (ro.m_bMissing ? 1u : 0u)) << ro.m_szArchive << "/" << ro.m_szStream;
        if (!ro.m_bMissing)
            continue;
        EXPECT_TRUE(p.m_pObject && p.m_pObject->m_bDefaultLoaded) << ro.m_szArchive << "/" << ro.m_szStream;
        // The hook receives the ids as they were asked, refused ones included, for example
        // "Levels/../../etc/passwd".
        EXPECT_EQ(vHeard.back(), std::string(ro.m_szArchive) + "/" + ro.m_szStream);
    }
    qSetResourceMissingHook(nullptr, nullptr);
    size_t const uHeard = vHeard.size();
    (void)_Request("NoSuchArchive", "b.tga");
    EXPECT_EQ(vHeard.size(), uHeard);
}

// Shut down, the manager serves nothing, as before its Init (the libraries
// outlive it): a later request holds no object.
TEST_F(qCLibraryTest, AfterShutDownARequestHoldsNothing)
{
    EXPECT_NE(_Request("NoSuchArchive", "a.tga").m_pObject, nullptr);
    EXPECT_NE(_Request("Levels", "Menus/Main.level.ot").m_pObject, nullptr);
    // The temporaries above have already released their resources. TearDown calls ShutDown again,
    // so a repeated call has to be accepted.
    g_oLibraryManager.ShutDown();
    // Even the default resource is withheld now, though the same request returned an object a
    // moment ago.
    EXPECT_EQ(_Request("NoSuchArchive", "a.tga").m_pObject, nullptr);
    EXPECT_EQ(_Request("Levels", "Menus/Main.level.ot").m_pObject, nullptr);
}

TEST_F(qCLibraryTest, MissingAndFailedFilesHoldDefaultContentAndReloadTriesAgain)
{
    qCResourcePtr const pMissing = _Request("Levels", "Later.ot");
    ASSERT_NE(pMissing.m_pObject, nullptr);
    // The missing file has its own object, not the shared default, so a later reload can fill it
    // in place for everyone who holds it.
    EXPECT_NE(pMissing.m_pObject, g_oTestLibrary.m_pDefaultResource);
    EXPECT_TRUE(pMissing.m_pObject->m_bDefaultLoaded);
    EXPECT_EQ(_Of(pMissing).m_sContent, "default");
    // Later.ot is not among the files of SetUp, so this entry was made by the request itself.
    qCArchiveEntry* const pEntry = g_oArchiveManager.FindArchive("Levels"_qs, false)->FindEntry("Later.ot"_qs);
    ASSERT_NE(pEntry, nullptr);
    // The source path already names the place where the file would be; that is how the reload
    // below finds it once it exists.
    EXPECT_STREQ(pEntry->m_sSourcePath.m_sz, (m_oTree.Path() + "Levels/Later.ot").c_str());

    qCResourcePtr const pBad = _Request("Levels", "Bad.ot");
    EXPECT_TRUE(pBad.m_pObject->m_bDefaultLoaded);
    EXPECT_EQ(pBad.m_pObject->m_bLocked, false);   // unlocked after the default content

    // Written after the archives were scanned: the reload must go to the disk and not rely on what
    // the scan saw.
    m_oTree.Add("Levels/Later.ot", "now");
    int iEvents = 0;
    struct qSListener
    {
        int* m_piEvents;
        void On(qCRscEvent&) { ++*m_piEvents; }
    } oListener{&iEvents};
    pMissing.m_pObject->m_oEventSignal.Add(qCTCall1<qCRscEvent&>(&oListener, &qSListener::On));
    // The ids are given in lower case and still reach the resource. It is reloaded in place, so
    // pMissing sees the new text without a new request.
    g_oLibraryManager.ReloadResource(qCResourceRef("levels"_qs, "later.ot"_qs, nullptr));
    EXPECT_EQ(_Of(pMissing).m_sContent, "now");
    EXPECT_EQ(pMissing.m_pObject->m_eLoadState, qIResource::Loaded);
    EXPECT_EQ(iEvents, 2);   // unloading, reloaded
}

// The id "out/secret.ot" contains no "..", so checking the text of the id is not enough to keep it
// inside the root; the link has to be followed to find out.
TEST_F(qCLibraryTest, ARequestThroughALinkOutOfTheRootReadsNothingThere)
{
    qCTestFolder oOutside;
    qCTestFolder::Write(oOutside / "secret.ot", "secret");
    // Levels/out leads to a separate temporary folder, while Levels/alias leads to Levels/Menus
    // inside the tree.
    ASSERT_EQ(symlink(oOutside.Path().c_str(), (m_oTree / "Levels/out").c_str()), 0);
    ASSERT_EQ(symlink((m_oTree / "Levels/Menus").c_str(), (m_oTree / "Levels/alias").c_str()), 0);
    qCResourcePtr const pOut = _Request("Levels", "out/secret.ot");
    EXPECT_EQ(_Of(pOut).m_sContent, "default");
    qCArchive* const pLevels = g_oArchiveManager.FindArchive("Levels"_qs, false);
    ASSERT_NE(pLevels->FindEntry("out/secret.ot"_qs), nullptr);
    // The entry exists but its source path is empty, which leaves a load nothing to open.
    EXPECT_EQ(pLevels->FindEntry("out/secret.ot"_qs)->m_sSourcePath.GetLength(), 0u);
    // A reload reads the entry's source: still nothing from outside.
    g_oLibraryManager.ReloadResource(qCResourceRef("Levels"_qs, "out/secret.ot"_qs, nullptr));
    EXPECT_EQ(_Of(pOut).m_sContent, "default");
    // A link that stays inside the root still names its file.
    qCResourcePtr const pAlias = _Request("Levels", "alias/Main.level.ot");
    // The path keeps the name of the link and is not rewritten to Levels/Menus.
    EXPECT_STREQ(pLevels->FindEntry("alias/Main.level.ot"_qs)->m_sSourcePath.m_sz,
                 (m_oTree.Path() + "Levels/alias/Main.level.ot").c_str());
}

TEST_F(qCLibraryTest, DynamicResourcesGoToPendingAndTheNextFrameDestroysThem)
{
    // The counter is static and other tests may have raised it, so the test compares it with this
    // starting value.
    unsigned int const uCounter = qILibrary::ms_uInternalUnnamedResourceCounter;
    {
        qCResourcePtr const pDynamic = _Request(">DYN", "");
        ASSERT_NE(pDynamic.m_pObject, nullptr);
        EXPECT_EQ(pDynamic.m_pObject->m_eLoadState, qIResource::Loaded);
        EXPECT_EQ(g_oLibraryManager.CountDynamicResources(), 1u);
        qCTString<char> sName;
        // A dynamic resource has no archive entry, so its name is built from the class label.
        pDynamic.m_pObject->BuildShortName(sName);
        EXPECT_STREQ(sName.m_sz, "[dynamic qCTestResource]");
    }
    EXPECT_EQ(qILibrary::ms_uInternalUnnamedResourceCounter, uCounter + 1);
    // The last reference ended with the block above. That moved the resource to the pending list
    // without destroying it, which is why one object is still alive.
    EXPECT_EQ(g_oTestLibrary.m_lPendingResources.GetLength(), 1u);
    EXPECT_EQ(g_iAlive, 1);
    g_oLibraryManager.PostGameUpdate();
    EXPECT_EQ(g_iAlive, 0);
}

TEST_F(qCLibraryTest, ReleasePolicies)
{
    // A raw pointer that holds no reference; it serves to recognise the same object after the
    // release.
    qIResource* pKept = nullptr;
    {
        qCResourcePtr const p = _Request("Levels", "Menus/Main.level.ot");
        pKept = p.m_pObject;
    }
    // Policy 0: stays loaded in the file list until a forced flush.
    g_oLibraryManager.PostGameUpdate();
    EXPECT_EQ(g_oTestLibrary.m_lFileResources.GetFirst(), pKept);
    // The returned number counts the destroyed resources, here the one that policy 0 had kept.
    EXPECT_EQ(g_oLibraryManager.ForceFlushDynamicAndFileResources(), 1u);
    EXPECT_EQ(g_iAlive, 0);

    {
        qCResourcePtr const p = _Request("Levels", "Menus/Main.level.ot");
        // Policy 1 sends a file resource to the pending list when its last reference goes, where
        // policy 0 left it in the file list.
        p.m_pObject->m_uReleasePolicy = 1;
    }
    EXPECT_EQ(g_oTestLibrary.m_lPendingResources.GetLength(), 1u);
    // A pending resource held again through a kept pointer is not destroyed.
    qCResourcePtr oHeldAgain;
    // Taking a reference does not itself remove the resource from the pending list. The next flush
    // sees that it is held, destroys nothing and moves it back to the file list.
    oHeldAgain._Set(g_oTestLibrary.m_lPendingResources.GetFirst());
    EXPECT_EQ(g_oLibraryManager.FlushPendingResources(true), 0u);
    EXPECT_EQ(g_oTestLibrary.m_lFileResources.GetFirst(), oHeldAgain.m_pObject);
    // The policy is still 1, so this release makes the resource pending once more and the second
    // flush destroys it.
    oHeldAgain._Set(nullptr);
    EXPECT_EQ(g_oLibraryManager.FlushPendingResources(false), 1u);
    EXPECT_EQ(g_iAlive, 0);
}

TEST_F(qCLibraryTest, OverridesAndTheFileNameSearch)
{
    qCCommandLine oLine;
    char const* const aszArguments[] = {"program", "-override@Patch@Levels"};
    oLine.Build(2, aszArguments);
    // SetUp scanned the archives without the override, so they are started and scanned again after
    // the command line is built.
    g_oArchiveManager.ShutDown();
    g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
    g_oArchiveManager.ScanArchives(qCTStr<char>(m_oTree / "EngineSettings.ini"));
    EXPECT_EQ(_Of(_Request("Levels", "Menus/Main.level.ot")).m_sContent, "patched");
    qCResourcePtr const pBad = _Request("Levels", "Bad.ot");   // only Levels has it
    EXPECT_TRUE(pBad.m_pObject->m_bDefaultLoaded);
    // Patch has no Bad.ot, so the request falls back to Levels, and the resource reports that
    // archive.
    EXPECT_TRUE(pBad.m_pObject->GetArchiveId().Equals("Levels"_qs));

    // Bit 16: the file name in any archive, at a folder boundary only.
    qCResourcePtr const pFound = _Request("Levels", "Elsewhere/a.tga", 17);
    EXPECT_EQ(_Of(pFound).m_sContent, "a");
    EXPECT_TRUE(pFound.m_pObject->GetStreamId().Equals("Ui/a.tga"_qs));
    EXPECT_TRUE(_Request("Levels", "Elsewhere/a.tga", 1).m_pObject->m_bDefaultLoaded);
}

TEST_F(qCLibraryTest, LoadsThroughCookedFiles)
{
    qCTestResource::m_bCooking = true;
    // The key is the class name without its first two characters plus "DefaultCooking", and the
    // section is the name of the file. This ini lies in the file's folder, while the one for
    // Bad.ot below lies beside its file and uses the section "All".
    m_oTree.Add("Levels/Menus/qImportEditor.ini", "[Main.level.ot]\nTestResourceDefaultCooking=.big\n");
    m_oTree.Add("_Cooking/Levels/Menus/Main.level.ot.TestResource.big");
    // Used as it stands, this value would lead the cooked path out of the cooking folder.
    m_oTree.Add("Levels/Bad.ot.ini", "[All]\nTestResourceDefaultCooking=/../../x\n");
    m_oTree.Add("_Cooking/Levels/Bad.ot.TestResource.gen");
    qCResourcePtr const pVariant = _Request("Levels", "Menus/Main.level.ot");
    // The cooked name is the source path below _Cooking, then the class name without its first two
    // characters, then the variant ".big".
    EXPECT_EQ(_Of(pVariant).m_sCookedPath, m_oTree.Path() + "_Cooking/Levels/Menus/Main.level.ot.TestResource.big");
    EXPECT_FALSE(pVariant.m_pObject->m_bDefaultLoaded);
    // A variant that is not '.' and a name falls back to ".gen".
    EXPECT_EQ(_Of(_Request("Levels", "Bad.ot")).m_sCookedPath, m_oTree.Path() + "_Cooking/Levels/Bad.ot.TestResource.gen");
    // Bit 8: the source file even where the class cooks.
    EXPECT_EQ(_Of(_Request("Levels", "Bad.ot", 9)).m_sCookedPath, "");

    // The platform may skip a load.
    qPlatform::SetNotifyProcessFunction([](qPlatform::EProcessMsg::Type, qSNotifyProcessParam const&) {
        // LoadResource takes the answer 2 as an order to skip: it calls LoadSkipped and returns
        // false before it looks at a file.
        return static_cast<qPlatform::EProcessReturnMsg::Type>(2);
    });
    // This file has not been requested in this test, so the request really loads; a resource that
    // was already loaded would not ask the platform.
    qCResourcePtr const pSkipped = _Request("Textures", "xa.tga");
    // Taken back before the checks, so that later loads, in other tests too, are not skipped.
    qPlatform::SetNotifyProcessFunction(nullptr);
    EXPECT_TRUE(pSkipped.m_pObject->m_bLoadSkipped);
    EXPECT_TRUE(pSkipped.m_pObject->m_bDefaultLoaded);
}

TEST_F(qCLibraryTest, TypedReferences)
{
    qCTResourceRef<qCTestResource> oRef("Levels"_qs, "Menus/Main.level.ot"_qs);
    // The reference merely names its target until Load; the resource is taken here.
    oRef.Load();
    ASSERT_NE(oRef.GetResource(), nullptr);
    EXPECT_EQ(oRef.GetResource()->m_sContent, "main");
    // Copy construction shares the loaded resource and so counts as a second holder, unlike the
    // assignment below.
    qCTResourceRef<qCTestResource> oCopy(oRef);
    EXPECT_EQ(oRef.GetResource()->m_iRefCount, 2);
    // Assigning releases, even the same target; the next Load takes it again.
    oCopy = oRef;
    EXPECT_EQ(oCopy.GetResource(), nullptr);
    // The count falls from 2 to 1, since oRef still holds the resource that oCopy gave up.
    EXPECT_EQ(oRef.GetResource()->m_iRefCount, 1);
    oCopy.Load();
    EXPECT_EQ(oCopy.GetResource(), oRef.GetResource());
    qCTString<char> sName;
    oCopy.m_ptrResource.FormatValue(sName);
    EXPECT_STREQ(sName.m_sz, "Menus/Main.level.ot");
    oCopy = qCResourceRef();
    oCopy.Load();   // empty: releases
    EXPECT_EQ(oCopy.GetResource(), nullptr);
    oCopy.m_ptrResource.FormatValue(sName);
    EXPECT_STREQ(sName.m_sz, "<NULL>");
}

// Sorting must be stable: libraries of equal priority keep the order of the global list.
TEST(qCLibraryManager, SortsByAscendingPriorityKeepingEqualOnesInOrder)
{
    std::vector<unsigned int> const vPriorities = {3, 1, 0, 1, 2};
    // The static libraries of the program's resource classes take part too.
    g_oLibraryManager.RegisterAllLibraries();
    // How many static libraries there are depends on the program, so the number is measured and
    // added to the expected size.
    size_t const uStatic = g_oLibraryManager.m_vpLibraries.GetLength();
    // Emptied so that the second registration starts from nothing and does not list the static
    // libraries twice.
    g_oLibraryManager.m_vpLibraries.Clear();
    qCTVector<qILibrary*> vLibraries;
    std::vector<qCTLibrary<qCTestResource>*> vOwned;
    for (unsigned int u : vPriorities)
    {
        vOwned.push_back(new qCTLibrary<qCTestResource>);
        // The priority has to be set before RegisterAllLibraries, whose result is checked for
        // order.
        vOwned.back()->m_uPriority = u;
    }
    g_oLibraryManager.RegisterAllLibraries();
    std::vector<std::pair<unsigned int, qILibrary*>> vSeen;
    for (qILibrary* p : g_oLibraryManager.m_vpLibraries)
        vSeen.emplace_back(p->m_uPriority, p);
    ASSERT_EQ(vSeen.size(), vPriorities.size() + uStatic);
    for (size_t u = 1; u < vSeen.size(); ++u)
        EXPECT_LE(vSeen[u - 1].first, vSeen[u].first);
    // The global list is newest first: of the two libraries of priority 1,
    // the later one comes first, and the static test library after both.
    std::vector<qILibrary*> vOnes;
    // Other static libraries may have priority 1 as well, so the list is narrowed to the test's
    // own before the order is compared.
    for (auto const& r : vSeen)
        if (r.first == 1 && (r.second == &g_oTestLibrary || std::find(vOwned.begin(), vOwned.end(), r.second) != vOwned.end()))
            vOnes.push_back(r.second);
    // Priority 1 stands at indices 1 and 3 of vPriorities. Index 3 was created later and so comes
    // first.
    EXPECT_EQ(vOnes, (std::vector<qILibrary*>{vOwned[3], vOwned[1], &g_oTestLibrary}));
    // The manager holds plain pointers, so its list is emptied before the libraries are deleted.
    g_oLibraryManager.m_vpLibraries.Clear();
    for (auto* p : vOwned)
        delete p;
    g_oLibraryManager.RegisterAllLibraries();   // the static library is the class's own again
    g_oLibraryManager.m_vpLibraries.Clear();
}

TEST(qCLibraryFileIndex, FindsEveryResourceThroughCollisionsAndRemovals)
{
    std::vector<std::unique_ptr<qCTestResource>> vResources;
    for (unsigned int u = 0; u < 300; ++u)
        vResources.push_back(std::make_unique<qCTestResource>());
    // Few distinct hashes, some near the top of the table: long runs that wrap.
    auto const Hash = [](unsigned int a_u) { return a_u % 5 == 0 ? 0xFFFFFFFFu : a_u % 11; };
    qCLibraryFileIndex oIndex;
    // Every fifth resource has the hash 0xFFFFFFFF, 60 of the 300, and the others share the values
    // 0 to 10; for example 10 gets the top hash and 12 gets 1.
    for (unsigned int u = 0; u < 300; ++u)
        oIndex.Add(Hash(u), *vResources[u]);
    std::vector<bool> vPresent(300, true);
    // A fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::mt19937 oRandom(3);
    for (unsigned int uRound = 0; uRound < 200; ++uRound)
    {
        unsigned int const u = oRandom() % 300;
        // Each round toggles one resource. vPresent ensures that Remove is called for a resource
        // that is in the index and Add for one that is not.
        if (vPresent[u])
            oIndex.Remove(Hash(u), *vResources[u]);
        else
            oIndex.Add(Hash(u), *vResources[u]);
        vPresent[u] = !vPresent[u];
    }
    unsigned int uCount = 0;
    for (unsigned int u = 0; u < 300; ++u)
    {
        // Many resources share a hash, so the match compares the pointer. A removal that cut a run
        // short would make a resource further along it unreachable here.
        qIResource* const pFound =
            oIndex.Find(Hash(u), [&](qCLibraryFileIndex::qSSlot const& a_r) { return a_r.m_pResource == vResources[u].get(); });
        EXPECT_EQ(pFound, vPresent[u] ? vResources[u].get() : nullptr) << u;
        uCount += vPresent[u];
    }
    EXPECT_EQ(oIndex.GetCount(), uCount);
    // Of several matches, the one added last.
    qCLibraryFileIndex oOrder;
    oOrder.Add(7, *vResources[0]);
    oOrder.Add(7, *vResources[1]);
    oOrder.Add(7, *vResources[2]);
    // With the newest gone, the search must return number 1, the newest one left, and not number
    // 0, the oldest.
    oOrder.Remove(7, *vResources[2]);
    EXPECT_EQ(oOrder.Find(7, [](qCLibraryFileIndex::qSSlot const&) { return true; }), vResources[1].get());
}

TEST(qCLibraryFileIndex, OfSeveralMatchesFindsTheOneAddedLastThroughGrowthWrapsAndRemovals)
{
    // The index against a plain list of what is present, in order of adding:
    // for each hash and each subset a match accepts, the newest accepted one.
    std::vector<std::unique_ptr<qCTestResource>> vResources;
    for (unsigned int u = 0; u < 120; ++u)
        vResources.push_back(std::make_unique<qCTestResource>());
    // 3 and 4 are neighbours, so their runs can grow into each other; the two large values agree
    // in their low 31 bits but are different hashes.
    unsigned int const auHashes[] = {3, 0xFFFFFFFFu, 0x7FFFFFFFu, 4};
    auto const Hash = [&](unsigned int a_u) { return auHashes[a_u % 4]; };
    qCLibraryFileIndex oIndex;
    std::vector<unsigned int> vAdded;   // present, oldest first
    std::mt19937 oRandom(11);
    for (unsigned int uRound = 0; uRound < 600; ++uRound)
    {
        unsigned int const u = oRandom() % 120;
        auto const it = std::find(vAdded.begin(), vAdded.end(), u);
        if (it != vAdded.end())
        {
            // Index and list change together. Erasing keeps the order of the rest, and a resource
            // added again goes to the end as the newest.
            oIndex.Remove(Hash(u), *vResources[u]);
            vAdded.erase(it);
        }
        else
        {
            oIndex.Add(Hash(u), *vResources[u]);
            vAdded.push_back(u);
        }
        // The full comparison is costly, so it runs in rounds 0, 7, 14 up to 595: 86 times, with
        // 12 look-ups each.
        if (uRound % 7)
            continue;
        for (unsigned int const uHash : auHashes)
            for (unsigned int uModulo = 1; uModulo <= 3; ++uModulo)
            {
                // Modulo 1 accepts all resources. In round 14, modulo 3 accepts 2, 5, 8 and so on,
                // so newer matches of the hash are refused and the search must go on to older
                // ones.
                auto const Accepts = [&](unsigned int a_u) { return a_u % uModulo == uRound % uModulo; };
                // Walking from oldest to newest and overwriting leaves the last accepted one, or
                // null if none was accepted.
                qIResource* pExpected = nullptr;
                for (unsigned int const uAdded : vAdded)
                    if (Hash(uAdded) == uHash && Accepts(uAdded))
                        pExpected = vResources[uAdded].get();
                // A slot gives the resource pointer, so its number is recovered from its position
                // in vResources before Accepts can judge it.
                qIResource* const pFound = oIndex.Find(uHash, [&](qCLibraryFileIndex::qSSlot const& a_r) {
                    return Accepts(static_cast<unsigned int>(
                        std::find_if(vResources.begin(), vResources.end(),
                                     [&](auto const& a_p) { return a_p.get() == a_r.m_pResource; })
                        - vResources.begin()));
                });
                ASSERT_EQ(pFound, pExpected) << "round " << uRound << " hash " << uHash << " modulo " << uModulo;
            }
    }
    EXPECT_EQ(oIndex.GetCount(), vAdded.size());
}

// The two ids are those registered by the base class, so this also shows that a derived class
// finds inherited properties.
TEST_F(qCLibraryTest, EditorProperties)
{
    qCResourcePtr const p = _Request("Levels", "Menus/Main.level.ot");
    qCMetaClass const& rClass = *static_cast<qCMetaClass const*>(qCTRegisterClass<qCTestResource>::MetaClass());
    qIMetaProperty* const pName = rClass.FindProperty(22892710, true);
    qIMetaProperty* const pLock = rClass.FindProperty(22890428, true);
    ASSERT_TRUE(pName && pLock);
    EXPECT_STREQ(pName->GetLabel().m_sz, "Resource name");
    EXPECT_STREQ(pLock->GetLabel().m_sz, "Lock");
    // The name was registered with a null setter, which makes the property read-only.
    EXPECT_FALSE(pName->_CanSetValue());
    qCVariant oName;
    pName->_GetValue(p.m_pObject, oName, 0xFFFFFFFFu, 0);
    ASSERT_FALSE(oName.IsEmpty());
    EXPECT_STREQ(oName.GetValue<qCTString<char>>().m_sz, "Menus/Main.level.ot");
    bool const bTrue = true;
    qCVariant oTrue;
    // The variant is given its own copy of the bool, made through the meta type, and not the
    // address of the local.
    oTrue.Construct(qTGetMetaType<bool>()->CopyCreateObject(&bTrue), *qTGetMetaType<bool>(), true);
    // Goes through the setter Ui_SetLocked, so the lock flag below changes as it would from an
    // editor.
    EXPECT_TRUE(pLock->SetValue(p.m_pObject, oTrue, 0xFFFFFFFFu, 0));
    EXPECT_TRUE(p.m_pObject->m_bLocked);
    p.m_pObject->Ui_SetLocked(false);
    EXPECT_FALSE(p.m_pObject->m_bLocked);
}
