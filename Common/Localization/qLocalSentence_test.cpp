// Sentences and sentence sets over tables served by the text library: index
// resolution, reload when the kind's language changes, checks, the random
// pick and the stored forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Common/Localization/qLocalSentence.h"
#include "Common/Localization/qLocalText_testutil.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Resource/qResource_testutil.h"

namespace
{
// Copies by the stored length and not up to the first zero byte, so a comparison also notices a
// string whose length is wrong.
std::string S(qCTStr<char> const& a_rs) { return std::string(a_rs.m_sz, a_rs.GetLength()); }

// A tree with the table "Texts/Menu~LTK.xls"; its cooked streams are written
// where the text's own load looks for them.
class qCLocalTextLibraryTest : public qCLocalTextFilesTest
{
protected:
    // The base fixture has to be ready before the tree is filled, and the table must be in the
    // tree before its cooking starts, because the returned path is the base name of the streams
    // written below.
    void SetUp() override
    {
        qCLocalTextFilesTest::SetUp();
        m_oTree.Add("Texts/Menu~LTK.xls");
        m_oTree.Add("_Hidden/Secret~LTK.xls");   // never shown to the user: its default content is not listed
        m_sCooked = qStartCookedLocalText(m_oTree, c_oMenuRef);
        // An empty path means the cooking did not start. Stopping here keeps the lists below from
        // being written to bare names such as ".FR".
        ASSERT_FALSE(m_sCooked.empty());
        // The stream without a suffix holds the ids; the suffixed ones hold a language or the raw
        // column. Rows are tied by position alone: row 1 is "B", "deux", "two" and "*b", which is
        // where the expected index 1 for "B" comes from.
        WriteList(m_sCooked, {"A", "B", "C"});
        WriteList(m_sCooked + ".FR", {"un", "deux", "trois"});
        WriteList(m_sCooked + ".EN", {"one", "two", "three"});
        WriteList(m_sCooked + ".RAW", {"*a", "*b", "*c"});
    }
    void TearDown() override
    {
        // The switch is global and some tests turn it on, so it is put back here for the next
        // test.
        qCLocalSentence::EnableTextReloadedCallbacks(false);
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }

    qCResourceRef const c_oMenuRef{"Texts"_qs, "Menu~LTK.xls"_qs, nullptr};
    qCTestResourceTree m_oTree;
    std::string m_sCooked;
};

// Target of a sentence's reload delegate. The delegate is bound to this object's address, so a
// counter has to outlive the sentences that may still call it; the tests declare it first for that
// reason.
struct qSReloadCounter
{
    unsigned int m_uCalls = 0;
    void OnReload(qCLocalSentence&) { ++m_uCalls; }
};
} // namespace

// Texts are held across a language change and read again through the same pointers: the reload
// replaces the content inside the object, so holders need not request the table again.
TEST_F(qCLocalTextLibraryTest, TextReloadsWhenItsKindChangesLanguage)
{
    qCTResourcePtr<qCLocalText> const pText = qCLocalText::Request(c_oMenuRef, qCRscRequest::Default);
    ASSERT_NE(pText.Get(), nullptr);
    EXPECT_FALSE(pText->IsDefaultLoaded());
    EXPECT_EQ(S(pText->GetSentence(1)), "deux");
    // The same table asked with another request word is another text; both follow.
    qCTResourcePtr<qCLocalText> const pOther = qCLocalText::Request(c_oMenuRef, qCRscRequest(3));
    ASSERT_NE(pOther.Get(), nullptr);
    // Were both requests answered with one object, the checks on the second text below would prove
    // nothing about it.
    EXPECT_NE(pOther.Get(), pText.Get());
    qLocal::ChangeKindCurrentLanguage("LTK"_qs, qSLanguage::EN);
    EXPECT_EQ(pText->GetLoadedLanguage(), qSLanguage::EN);
    EXPECT_EQ(S(pText->GetSentence(1)), "two");
    EXPECT_EQ(S(pOther->GetSentence(1)), "two");

    // A table that is not there gives the library's default content.
    qCTResourcePtr<qCLocalText> const pMissing =
        qCLocalText::Request(qCResourceRef("Texts"_qs, "Missing~LTK.xls"_qs, nullptr), qCRscRequest::Default);
    ASSERT_NE(pMissing.Get(), nullptr);
    // Default content ignores the row number, so index 0 is as good as any other although the
    // table has no rows.
    EXPECT_EQ(S(pMissing->GetSentence(0)), "<default sentence>");
}

// Follows one sentence through its whole life: set, registered, reloaded with and without its id
// in the table, unregistered. The steps build on each other, notably the delegate count, which
// goes 0, 1, 2 and then stays.
TEST_F(qCLocalTextLibraryTest, SentenceResolvesAndFollowsReloads)
{
    qCLocalSentence::EnableTextReloadedCallbacks(true);
    qSReloadCounter oCounter;
    qCLocalSentence oSentence;
    oSentence.Set("Texts"_qs, "Menu~LTK.xls"_qs, "B"_qs);
    oSentence.SetReloadDelegate(qCLocalSentence::tReloadDelegate(&oCounter, &qSReloadCounter::OnReload));
    // Setting the reference loads nothing. Before registration GetSentence answers with a visible
    // marker, while GetSentenceIfSet answers with an empty string.
    EXPECT_EQ(S(oSentence.GetSentence()), "<local sentence text not loaded>");
    EXPECT_EQ(S(oSentence.GetSentenceIfSet()), "");

    oSentence.OnGameRegister(qCRscRequest::Default);
    // "B" is the second id of the list, so the index is 1 and both the French sentence and the raw
    // text come from that row.
    EXPECT_EQ(oSentence.GetIndex(), 1u);
    EXPECT_EQ(S(oSentence.GetSentence()), "deux");
    EXPECT_EQ(S(oSentence.GetRaw()), "*b");
    qCTString<char> sMessage;
    EXPECT_TRUE(oSentence.GameCheck(sMessage)) << sMessage.m_sz;

    qLocal::ChangeKindCurrentLanguage("LTK"_qs, qSLanguage::EN);
    EXPECT_EQ(S(oSentence.GetSentence()), "two");
    EXPECT_EQ(oCounter.m_uCalls, 1u);

    // The table loses B: a refresh keeps the index, a reload forgets it.
    WriteList(m_sCooked, {"A", "C"});
    // The shorter list is only on disk so far; the loaded table still has A, B and C. An id
    // missing from both is therefore needed to make the refresh fail, and the index stays at 1
    // from "B".
    oSentence.SetId("Z"_qs);
    oSentence._RefreshSentenceIndex();
    EXPECT_EQ(oSentence.GetIndex(), 1u);
    // "B" has to be back before the reload, so that the index is lost because the table changed
    // and not because the id is still "Z".
    oSentence.SetId("B"_qs);
    // This load reads the ids A and C. The French stream still has three rows and is cut to two,
    // so the old index 1 would now show "deux" for "C"; forgetting the index avoids showing
    // another id's sentence.
    qLocal::ChangeKindCurrentLanguage("LTK"_qs, qSLanguage::FR);
    EXPECT_EQ(oSentence.GetIndex(), 0xFFFFFFFFu);
    // The delegate is called even though the id was not found, so a listener must expect a
    // sentence without a valid index.
    EXPECT_EQ(oCounter.m_uCalls, 2u);
    EXPECT_EQ(S(oSentence.GetSentence()), "<local sentence index invalid>");
    EXPECT_EQ(S(oSentence.GetSentenceIfSet()), "");
    EXPECT_FALSE(oSentence.GameCheck(sMessage));
    EXPECT_EQ(S(sMessage), "Sentence index is invalid");

    oSentence.OnGameUnregister();
    EXPECT_EQ(S(oSentence.GetSentence()), "<local sentence text not loaded>");
    qLocal::ChangeKindCurrentLanguage("LTK"_qs, qSLanguage::EN);   // no listener left behind
    EXPECT_EQ(oCounter.m_uCalls, 2u);
}

// Covers the two ways a registration could go wrong at destruction: the registered sentence must
// take its listener away, and a copy, which has the same text and delegate but no registration
// mark, must not count as registered.
TEST_F(qCLocalTextLibraryTest, SentenceDestroyedWhileRegisteredLeavesNoListener)
{
    qCLocalSentence::EnableTextReloadedCallbacks(true);
    qSReloadCounter oCounter;
    {
        auto* const pSentence = new qCLocalSentence();
        pSentence->Set("Texts"_qs, "Menu~LTK.xls"_qs, "B"_qs);
        pSentence->SetReloadDelegate(qCLocalSentence::tReloadDelegate(&oCounter, &qSReloadCounter::OnReload));
        pSentence->OnGameRegister(qCRscRequest::Default);
        // Made while the original is registered and destroyed after it, at the end of the block,
        // so the copy's destructor runs once the listener is already gone.
        qCLocalSentence const oCopy(*pSentence);        // never registered itself
        delete pSentence;
    }
    qLocal::ChangeKindCurrentLanguage("LTK"_qs, qSLanguage::EN);   // the sanitizer sees a call into freed memory
    // Zero, not one: the language did change, but no sentence was left to pass it on to the
    // delegate.
    EXPECT_EQ(oCounter.m_uCalls, 0u);
    qLocal::ChangeKindCurrentLanguage("LTK"_qs, qSLanguage::FR);
}

// The cases show which problem is reported when several apply. A table loaded as default is named
// before anything about the id, and an empty id is reported as such and not as an invalid index.
TEST_F(qCLocalTextLibraryTest, SentenceChecks)
{
    struct
    {
        char const* m_szStream;
        char const* m_szId;
        bool m_bRegister;
        bool m_bPasses;
        char const* m_szMessage;
    } const aCases[] = {
        {"", "A", false, true, ""},
        {"Missing~LTK.xls", "A", true, false, "Local text resource file 'Missing~LTK.xls' loaded as default"},
        {"Menu~LTK.xls", "", true, false, "Sentence ID is empty"},
        {"Menu~LTK.xls", "Z", true, false, "Sentence index is invalid"},
        {"Menu~LTK.xls", "C", true, true, ""},
    };
    for (auto const& c : aCases)
    {
        qCLocalSentence oSentence;
        // An empty stream name goes with an empty archive name, so the first case has no reference
        // at all. That counts as a sentence left unset and passes, even with the id "A".
        oSentence.Set(qCTStr<char>(*c.m_szStream ? "Texts" : ""), qCTStr<char>(c.m_szStream), qCTStr<char>(c.m_szId));
        if (c.m_bRegister)
            oSentence.OnGameRegister(qCRscRequest::Default);
        qCTString<char> sMessage;
        EXPECT_EQ(oSentence.GameCheck(sMessage), c.m_bPasses) << c.m_szStream << " " << c.m_szId;
        EXPECT_EQ(S(sMessage), c.m_szMessage);
        // Also runs for the first case, which was not registered, so unregistering has to cope
        // with that.
        oSentence.OnGameUnregister();
    }
    // An index that names another row than the id.
    qCMemoryBinaryStream oStream;
    {
        qCBinarySaver oSaver;
        ASSERT_TRUE(oSaver.Open(oStream));
        // Written by hand because setting and registering a sentence would resolve the index from
        // the id and could not give this mismatch: "A" is row 0, while index 2 is the row of "C".
        // The fields follow the order that the sentence reads.
        unsigned int uVersion = 2, uIndex = 2;
        qCTString<char> sArchive("Texts"), sStream("Menu~LTK.xls"), sId("A");
        ASSERT_TRUE(oSaver.Serialize(uVersion, "") && oSaver.Serialize(sArchive, "") && oSaver.Serialize(sStream, "")
                    && oSaver.Serialize(uIndex, "") && oSaver.Serialize(sId, ""));
    }
    oStream.SeekToBeginning();
    qCBinaryLoader oLoader;
    qCLocalSentence oSentence;
    ASSERT_TRUE(oLoader.Open(oStream) && oSentence.Serialize(oLoader, ""));
    qCTString<char> sMessage;
    // OnGameRegister was not called, yet the message quotes "C" from the table: the check gets at
    // the table's ids without it.
    EXPECT_FALSE(oSentence.GameCheck(sMessage));
    EXPECT_EQ(S(sMessage), "Sentence ID 'A' does not match with local text file sentence ID 'C' at index 2");
}

// Items start without an index and get it from their id at registration: "C" becomes 2, "A"
// becomes 0, and "Z" stays unresolved. The item's place in the set and its row in the table are
// different numbers, so item 0 reads "trois".
TEST_F(qCLocalTextLibraryTest, SetResolvesItemsAndDrawsWithTheSharedGenerator)
{
    qCLocalSentencesSet oSet;
    oSet.m_oText = c_oMenuRef;
    oSet.m_vItems.AddParam(&oSet, 0xFFFFFFFFu, "C"_qs);
    oSet.m_vItems.AddParam(&oSet, 0xFFFFFFFFu, "A"_qs);
    oSet.m_vItems.AddParam(&oSet, 0xFFFFFFFFu, "Z"_qs);
    EXPECT_EQ(S(oSet.GetSentence(0)), "<local sentence text not loaded>");
    oSet.OnGameRegister();
    EXPECT_EQ(S(oSet.GetSentence(0)), "trois");
    EXPECT_EQ(S(oSet.GetId(1)), "A");
    EXPECT_EQ(S(oSet.GetRaw(1)), "*a");
    EXPECT_EQ(S(oSet.GetSentence(2)), "<local sentence index invalid>");

    // Seed 1 draws 41, 18467, 6334, 26500, 19169: items 2, 2, 1, 1, 2 of three.
    g_oLocalSentencesSetRandom.m_uSeed = 1;
    // The picks match the draws' remainders by the item count: 41 is 13 * 3 + 2, item 2, and 6334
    // is 2111 * 3 + 1, item 1. Item 2 is the unresolved "Z", so an invalid item is drawn like the
    // others and is not skipped.
    char const* const aszExpected[] = {"<local sentence index invalid>", "<local sentence index invalid>", "un", "un",
                                       "<local sentence index invalid>"};
    for (char const* sz : aszExpected)
        EXPECT_EQ(S(oSet.GetRandomSentence()), sz);
    qCLocalSentencesSet const oEmpty;
    EXPECT_EQ(S(oEmpty.GetRandomSentence()), "<local sentence index invalid>");
    oSet.OnGameUnregister();
    EXPECT_EQ(S(oSet.GetSentence(0)), "<local sentence text not loaded>");
}

// Saved streams are read back into fresh objects that are not registered, so the values checked
// come from the stream and not from a later look-up.
TEST_F(qCLocalTextLibraryTest, StoredForms)
{
    // A cooked save resolves the index first; versions 0 and 1 are still read.
    qCLocalSentence oSentence;
    oSentence.Set("Texts"_qs, "Menu~LTK.xls"_qs, "C"_qs);
    qCMemoryBinaryStream oStream;
    {
        qCBinarySaver oSaver;
        // Set before the sentence is saved, since it is what makes the save look up the index. The
        // sentence was not registered, so without it there would be no 2 to read back.
        oSaver.m_bCooked = true;
        ASSERT_TRUE(oSaver.Open(oStream));
        ASSERT_TRUE(oSentence.Serialize(oSaver, ""));
    }
    oStream.SeekToBeginning();
    {
        qCBinaryLoader oLoader;
        qCLocalSentence oRead;
        ASSERT_TRUE(oLoader.Open(oStream) && oRead.Serialize(oLoader, ""));
        EXPECT_EQ(oRead.GetIndex(), 2u);
        EXPECT_EQ(S(oRead.GetId()), "C");
        EXPECT_TRUE(oRead.GetText() == c_oMenuRef);
    }
    // Version 1 ids are brought to plain characters on loading: byte e9 becomes "e" and byte 01
    // becomes "-". Version 2 ids are kept byte for byte, and version 0 has no id field, which the
    // null pointer stands for.
    struct
    {
        unsigned int m_uVersion;
        char const* m_szStoredId;
        char const* m_szId;
    } const aOlder[] = {{1, "caf\xe9\x01", "cafe-"}, {0, nullptr, ""}, {2, "caf\xe9", "caf\xe9"}};
    for (auto const& c : aOlder)
    {
        qCMemoryBinaryStream oOld;
        {
            qCBinarySaver oSaver;
            ASSERT_TRUE(oSaver.Open(oOld));
            // Index 4 lies outside the three rows of the table and still comes back as 4: loading
            // does not test the index against the table.
            unsigned int uVersion = c.m_uVersion, uIndex = 4;
            qCTString<char> sArchive("Texts"), sStream("Menu~LTK.xls");
            ASSERT_TRUE(oSaver.Serialize(uVersion, "") && oSaver.Serialize(sArchive, "")
                        && oSaver.Serialize(sStream, "") && oSaver.Serialize(uIndex, ""));
            if (c.m_szStoredId)
            {
                qCTString<char> sId(c.m_szStoredId);
                ASSERT_TRUE(oSaver.Serialize(sId, ""));
            }
        }
        oOld.SeekToBeginning();
        qCBinaryLoader oLoader;
        qCLocalSentence oRead;
        ASSERT_TRUE(oLoader.Open(oOld) && oRead.Serialize(oLoader, "")) << c.m_uVersion;
        EXPECT_EQ(oRead.GetIndex(), 4u);
        EXPECT_EQ(S(oRead.GetId()), c.m_szId) << c.m_uVersion;
    }

    // A set's items get the loaded set as their owner.
    qCLocalSentencesSet oSet;
    oSet.m_oText = c_oMenuRef;
    oSet.m_vItems.AddParam(&oSet, 1u, "B"_qs);
    oSet.m_vItems.AddParam(&oSet, 0xFFFFFFFFu, "Q"_qs);
    qCMemoryBinaryStream oSetStream;
    {
        qCBinarySaver oSaver;
        ASSERT_TRUE(oSaver.Open(oSetStream) && oSet.Serialize(oSaver, ""));
    }
    oSetStream.SeekToBeginning();
    qCBinaryLoader oLoader;
    qCLocalSentencesSet oRead;
    ASSERT_TRUE(oLoader.Open(oSetStream) && oRead.Serialize(oLoader, ""));
    ASSERT_EQ(oRead.GetCount(), 2u);
    EXPECT_TRUE(oRead.m_oText == c_oMenuRef);
    // The saved items pointed to oSet. Keeping that address would tie the loaded items to another
    // set, so loading has to put in the address of the set being read.
    EXPECT_EQ(oRead.m_vItems[0].m_pOwner, &oRead);
    EXPECT_EQ(oRead.m_vItems[1].m_pOwner, &oRead);
    EXPECT_EQ(oRead.m_vItems[0].m_uIndex, 1u);
    EXPECT_EQ(S(oRead.m_vItems[1].m_sId), "Q");
}

// The limit counts code points, not bytes. The accented first letter takes two bytes, so the text
// of "A" is 20 code points in 21 bytes and must stay whole; "B" has one code point more and is
// cut.
TEST_F(qCLocalTextLibraryTest, ShortNameCutsAtTwentyCodePoints)
{
    // The literals are split after the accent because the letters b to f are hexadecimal digits
    // and would otherwise be read as part of the escape. The list is replaced before the first
    // registration so that this text is the one loaded.
    WriteList(m_sCooked + ".FR", {"\xc3\xa9" "bcdefghijklmnopqrst", "\xc3\xa9" "bcdefghijklmnopqrstu", "trois"});
    struct
    {
        char const* m_szId;
        char const* m_szShort;
    } const aCases[] = {{"A", "\xc3\xa9" "bcdefghijklmnopqrst"}, {"B", "\xc3\xa9" "bcdefghijklmnopqrst..."}};
    for (auto const& c : aCases)
    {
        qCLocalSentence oSentence;
        oSentence.Set("Texts"_qs, "Menu~LTK.xls"_qs, qCTStr<char>(c.m_szId));
        oSentence.OnGameRegister(qCRscRequest::Default);
        qCTString<char> sShort;
        oSentence.BuildShortName(sShort);
        EXPECT_EQ(S(sShort), c.m_szShort);
        oSentence.OnGameUnregister();
    }
}

// Characters are listed in the order they are first met, each once: "deux" after "un" adds only
// "dex", and the doubled accented letter of the English row appears a single time. The lone byte
// at the end of "bad" adds nothing.
TEST_F(qCLocalTextLibraryTest, CharacterInventoryOfALanguage)
{
    // D has no French sentence (its id counts); "bad" ends with a cut sequence.
    WriteList(m_sCooked + ".EN", {"one", "two", "thr\xc3\xa9\xc3\xa9", "bad\xc3"});
    // The extraction changes the language of every kind and leaves it so, the system language
    // included; this value is what the end of the test puts back.
    qSLanguage::EType const eSystem = qLocal::GetSystemLanguage();
    // Four ids against three French rows and three raw rows: row 3 has neither a sentence nor a
    // raw text, so its look-up falls back to the id and adds "D".
    WriteList(m_sCooked, {"A", "B", "C", "D"});
    struct
    {
        qSLanguage::EType m_eLanguage;
        wchar_t const* m_wszExpected;
    } const aCases[] = {{qSLanguage::FR, L"undextroisD"}, {qSLanguage::EN, L"onetwhr\u00e9bad"}};
    for (auto const& c : aCases)
    {
        qCTString<wchar_t> sOut;
        qLocalTextExtractLangToString(c.m_eLanguage, sOut);
        EXPECT_EQ(std::wstring(sOut.m_sz, sOut.GetLength()), c.m_wszExpected);
        EXPECT_EQ(qLocal::GetKindCurrentLanguage("LTK"_qs), c.m_eLanguage);
        EXPECT_EQ(qLocal::GetSystemLanguage(), c.m_eLanguage);
    }
    qLocal::SetSystemLanguage(eSystem);
}

// Needs no fixture or table, since the classes are looked up by number in the class list. A null
// label in the cases means the label is not checked.
TEST(qLocalizationClasses, RegisteredUnderTheirIdsAndLabels)
{
    struct
    {
        unsigned int m_uId;
        char const* m_szName;
        char const* m_szLabel;
    } const aCases[] = {{22016549, "qCLocalText", "Localized text"},
                        {875, "qCLocalSentence", "Local sentence"},
                        {876, "qCLocalSentencesSet", "Local sentence"},
                        {877, "qCLocalSentencesSetItem", nullptr}};
    for (auto const& c : aCases)
    {
        qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(c.m_uId);
        ASSERT_NE(pClass, nullptr) << c.m_uId;
        EXPECT_TRUE(pClass->GetName().Equals(c.m_szName)) << c.m_uId;
        if (c.m_szLabel)
        {
            EXPECT_TRUE(pClass->GetLabel().Equals(c.m_szLabel)) << c.m_uId;
        }
    }
    // Tables are reached by explicit references: no file extension names them.
    qCTString<char> const* const psExtensions = TryGetResourceFileExtensions(*qCTRegisterClass<qCLocalText>::MetaClass());
    // A null pointer would mean the class registered no extension list at all. The list has to be
    // there and be empty.
    ASSERT_NE(psExtensions, nullptr);
    EXPECT_EQ(psExtensions->GetLength(), 0u);
}
