// Game credits: the id matching rules as one table, the rebuild from a text
// table written by the test (order, kinds, exclusions, registration), the
// stored forms (minor-0 kind indexes, a kind index without a label) and
// destruction while registered.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Common/Game/qGameCredits.h"
#include "Common/Localization/qLocalText_testutil.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Ui/qUiStored_testutil.h"

namespace
{
// The order matters: the first text that matches is returned, so an id with an empty part, which
// matches any text, gets BigTitle. The counts 3 and 1 below are given by hand and must follow the
// arrays.
qCTString<char> const c_asCreditKinds[] = {"BigTitle", "Title", "Name"};
qCTString<char> const c_asCreditExclusions[] = {"Old"};
qCTBuffer<qCTString<char> const> const c_oCreditKinds(c_asCreditKinds, 3);
qCTBuffer<qCTString<char> const> const c_oCreditExclusions(c_asCreditExclusions, 1);

// The table "Texts/Credits~LTK.xls" with ids in a fixed order.
class qCGameCreditsTest : public qCLocalTextFilesTest
{
protected:
    void SetUp() override
    {
        qCLocalTextFilesTest::SetUp();
        m_oTree.Add("Texts/Credits~LTK.xls");
        std::string const sCooked = qStartCookedLocalText(m_oTree, m_oRef);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a table
        // that could not be prepared.
        ASSERT_FALSE(sCooked.empty());
        // The three lists are parallel: an id and its texts share a position. CREDITS_Name_12 is
        // third, so its text is "Alice" in both the FR and the RAW list. The ids mix kinds, an
        // excluded one and one without a kind, so that a reordering or a missed filter shows in
        // the result.
        WriteList(sCooked, {"CREDITS_BigTitle_1", "Name_Ol_3", "CREDITS_Name_12", "NOTHING_1", "Name_3_Ol", "CREDITS_Title"});
        WriteList(sCooked + ".FR", {"Jeu", "vieux", "Alice", "rien", "Bob", "Equipe"});
        WriteList(sCooked + ".RAW", {"Game", "old", "Alice", "none", "Bob", "Team"});
    }
    void TearDown() override
    {
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    // Flattens each line to "kind id", such as "Name CREDITS_Name_12", so a single vector
    // comparison checks count, order, kind and id together.
    static std::vector<std::string> Lines(qCGameCredits const& a_ro)
    {
        std::vector<std::string> v;
        for (qCGameCreditsLine const* p : a_ro.m_vpLines)
            v.push_back(std::string(p->m_sLineType.m_sz) + " " + p->m_oSentence.GetId().m_sz);
        return v;
    }

    // Must name the same archive and stream as the path added to the tree in SetUp, or the table
    // is not found.
    qCTResourceRef<qCLocalText> const m_oRef{"Texts"_qs, "Credits~LTK.xls"_qs};
    qCTestResourceTree m_oTree;
};
} // namespace

// Traced for CREDITS_Big_1: the parts are CREDITS, Big and 1. CREDITS begins none of the kinds,
// Big is followed by another part and begins BigTitle, so that is the answer. In CREDITS_1_Tit the
// part Tit comes last, where beginning Title is not enough.
TEST(qGameCredits, IdPartsMatchAsPrefixesExceptTheLast)
{
    qCTString<char> const asOld[] = {"Old"};
    qCTBuffer<qCTString<char> const> const oOld(asOld, 1);
    struct
    {
        char const* szId;
        qCTBuffer<qCTString<char> const> const* pList;
        char const* szExpected;
    } const aCases[] = {
        {"CREDITS_Name_12", &c_oCreditKinds, "Name"},
        {"CREDITS_Other_12", &c_oCreditKinds, ""},
        {"CREDITS_Big_1", &c_oCreditKinds, "BigTitle"},   // an inner part begins the text
        {"CREDITS_1_Title", &c_oCreditKinds, "Title"},    // the last part equals it
        {"CREDITS_1_Tit", &c_oCreditKinds, ""},           // the last part only begins it
        {"X_Ol_3", &oOld, "Old"},
        {"X_3_Ol", &oOld, ""},
        {"X__3", &oOld, "Old"},                          // an empty part matches anything
        {"_X", &c_oCreditKinds, "BigTitle"},
        {"", &c_oCreditKinds, "BigTitle"},
    };
    for (auto const& c : aCases)
    {
        // A result without a match may hold a null pointer, which is replaced by an empty text
        // before the std::string is built. The length comes from the result itself rather than
        // from a terminator.
        qCTStr<char> const s = _qGameCreditFindInId(qCTStr<char>(c.szId), *c.pList);
        EXPECT_EQ(std::string(s.m_sz ? s.m_sz : "", s.GetLength()), c.szExpected) << c.szId;
    }
}

TEST_F(qCGameCreditsTest, AutoSetupBuildsLinesInTableOrderAndRegistersThemWhenRegistered)
{
    qCGameCredits oCredits;
    // Registered while still empty, so the lines that AutoSetupText creates later must be
    // registered by that call; no other registration follows.
    oCredits.OnGameRegister();
    // Name_Ol_3 is excluded (Ol begins Old), Name_3_Ol is not (a last part must equal it).
    oCredits.AutoSetupText(m_oRef, c_oCreditKinds, c_oCreditExclusions);
    // Six ids give four lines. NOTHING_1 is dropped because neither part matches a kind, and
    // Name_Ol_3 is dropped by the exclusion although it has the kind Name.
    EXPECT_EQ(Lines(oCredits), (std::vector<std::string>{"BigTitle CREDITS_BigTitle_1", "Name CREDITS_Name_12",
                                                         "Name Name_3_Ol", "Title CREDITS_Title"}));
    // Registered at once: each line's sentence reads the table.
    ASSERT_EQ(oCredits.m_vpLines.GetLength(), 4u);
    EXPECT_STREQ(oCredits.m_vpLines[1]->m_oSentence.GetSentence().m_sz, "Alice");
    // An empty reference leaves the lines as they are.
    oCredits.AutoSetupText(qCTResourceRef<qCLocalText>(), c_oCreditKinds, c_oCreditExclusions);
    EXPECT_EQ(oCredits.m_vpLines.GetLength(), 4u);
    EXPECT_TRUE(oCredits.m_rrCreditsText.IsEmpty());       // taken, then nothing rebuilt
    // A table that cannot be loaded: the old lines go and none replace them.
    qCTResourceRef<qCLocalText> const oMissing("Texts"_qs, "Missing~LTK.xls"_qs);
    oCredits.AutoSetupText(oMissing, c_oCreditKinds, c_oCreditExclusions);
    EXPECT_EQ(oCredits.m_vpLines.GetLength(), 0u);
    // The new reference is kept even though its table did not load, just as the empty one was kept
    // above.
    EXPECT_EQ(oCredits.m_rrCreditsText, oMissing);
    // A good table after the failed one must build the full list again, which also gives the
    // unregistration below some lines to work on.
    oCredits.AutoSetupText(m_oRef, c_oCreditKinds, c_oCreditExclusions);
    ASSERT_EQ(oCredits.m_vpLines.GetLength(), 4u);
    // Unregistering keeps the lines in the list, so index 1 is still valid, but their sentences no
    // longer give the table's text and answer with the fixed placeholder instead.
    oCredits.OnGameUnregister();
    EXPECT_STREQ(oCredits.m_vpLines[1]->m_oSentence.GetSentence().m_sz, "<local sentence text not loaded>");
}

TEST_F(qCGameCreditsTest, DestroyedWhileRegisteredLeavesNoListener)
{
    qCGameCredits* const p = new qCGameCredits;
    // The credits' own sentence is set before registration and the lines come after it, so both
    // ways of becoming registered are covered by the deletion.
    p->m_oCreditsSentence.Set(m_oRef, "CREDITS_Title"_qs);
    p->OnGameRegister();
    p->AutoSetupText(m_oRef, c_oCreditKinds, c_oCreditExclusions);
    // OnGameUnregister is deliberately not called first: the destructor has to unregister the
    // credits' sentence and the lines by itself.
    delete p;
    // The table is reloaded with its language: a listener left behind would be called on freed memory.
    qCTResourceRef<qCLocalText> oHold = m_oRef;
    qCRscRequest const oRequest = qCRscRequest::Default;
    oHold.Load(&oRequest);
    // Without a loaded table the language changes would have nothing to reload, and the test would
    // pass without proving anything.
    ASSERT_NE(oHold.GetResource(), nullptr);
    // Two different languages in a row mean that at least one call is a real change, whatever
    // language was current before.
    qLocal::ChangeKindCurrentLanguage("LTK"_qs, qSLanguage::EN);
    qLocal::ChangeKindCurrentLanguage("LTK"_qs, qSLanguage::FR);
}

TEST(qGameCredits, StoredFormsAndMinorZeroKindIndexes)
{
    qCGameCredits oCredits;
    oCredits.m_rrCreditsText = qCTResourceRef<qCLocalText>("Texts"_qs, "Credits~LTK.xls"_qs);
    for (char const* sz : {"Title", "Name"})
    {
        // The credits take ownership of the line once it is in the vector and delete it in their
        // destructor, so the test must not free it.
        qCGameCreditsLine* const p = qCTRegisterClass<qCGameCreditsLine>::MetaClass()->CreateObjectPtrT<qCGameCreditsLine>();
        p->m_sLineType = qCTStr<char>(sz);
        p->SetTextId(oCredits.m_rrCreditsText, qCTStr<char>(sz));
        oCredits.m_vpLines.AddParam(p);
    }
    // The same object goes through the text and the binary form, each time into fresh credits, so
    // nothing left from the first pass can hide a loss in the second.
    for (bool bBinary : {false, true})
    {
        std::string const s = bBinary ? SaveBinary(oCredits) : SaveText(oCredits);
        qCGameCredits oBack;
        ASSERT_TRUE(qUiLoadObject(s, oBack, bBinary)) << bBinary;
        ASSERT_EQ(oBack.m_vpLines.GetLength(), 2u);
        EXPECT_STREQ(oBack.m_vpLines[1]->m_sLineType.m_sz, "Name");
        EXPECT_STREQ(oBack.m_vpLines[1]->m_oSentence.GetId().m_sz, "Name");
    }
    // Minor 0: the kind as an index; 1 is "Title", 5 has no label and fails.
    std::string const sText = Replace(SaveText(oCredits), "qCGameCreditsLine[267374858](1.1)",
                                      "qCGameCreditsLine[267374858](1.0)");
    struct
    {
        char const* szIndex;
        bool bLoads;
    } const aCases[] = {{"1", true}, {"5", false}};
    for (auto const& c : aCases)
    {
        // Both lines have to be converted, since at minor 0 each kind is read as a number. The
        // second always gets the valid index 2, so with "5" only the first line's index can make
        // the load fail. Its search text includes the following version entry to pin it to the
        // kind, which stands right before the sentence.
        std::string const s = Replace(sText, "s|=Title\n", std::string("u|=") + c.szIndex + "\n");
        std::string const s2 = Replace(s, "s|=Name\nu|Version", "u|=2\nu|Version");
        qCGameCredits oBack;
        EXPECT_EQ(qUiLoadObject(s2, oBack, false), c.bLoads) << s2;
        // After a failed load the content of the credits is not specified here, so it is checked
        // only when loading succeeds.
        if (c.bLoads)
        {
            ASSERT_EQ(oBack.m_vpLines.GetLength(), 2u);
            EXPECT_STREQ(oBack.m_vpLines[0]->m_sLineType.m_sz, "Title");
            EXPECT_STREQ(oBack.m_vpLines[1]->m_sLineType.m_sz, "Name");
        }
    }
    qCGameCreditsLine oLine;
    qCTString<char> sShort;
    // The sentence has no id yet. The result is not compared; the call only has to cope with an
    // empty sentence.
    oLine.BuildShortName(sShort);
    oLine.SetTextId(oCredits.m_rrCreditsText, "CREDITS_Name_12"_qs);
    qCTString<char> sId;
    // The line was never registered, so the short name has to come from the stored id and not from
    // the table's text.
    oLine.BuildShortName(sId);
    EXPECT_STREQ(sId.m_sz, "CREDITS_Name_12");
}

// Files this code did not write, each field a value of its own (the lines'
// kinds at both minors): two fields swapped in a reader fail here.
TEST(qGameCredits, AHandWrittenFileFillsEachField)
{
    struct
    {
        char const* m_szLineVersion;
        char const* m_szKind0;
        // Both rows describe the same two kinds, once as labels and once as indexes (2 is Name, 0
        // is BigTitle), so one set of expectations serves both minors.
        char const* m_szKind1;
    } const aCases[] = {{"1.1", "s|=Name", "s|=BigTitle"}, {"1.0", "u|=2", "u|=0"}};
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szLineVersion);
        // The class table numbers the credits C0, their base C1 and the line C2. The two lines are
        // written first as single objects, and the credits then refer to them by number. Most
        // entries have no name, so the reader depends on their order alone. The vector lists &1
        // before &0 on purpose.
        std::string const sFile = std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=3\n"
                                              "*Class0=qCGameCredits[267374861](1.0)<[1941868]\n"
                                              "*Class1=qISerializable[1941868](1.0)\n"
                                              "*Class2=qCGameCreditsLine[267374858](") +
                                  c.m_szLineVersion +
                                  ")<[1941868]\n"
                                  "*Objects=2\n*SingleObject0=C2\n*SingleObject1=C2\n"
                                  "SingleObject0=C2\n{\n" +
                                  c.m_szKind0 +
                                  "\nu|Version=2\ns|=Lines\ns|=A~LTK.xls\nu|Index=3\ns|Id=CREDITS_Name_1\n}\n"
                                  "SingleObject1=C2\n{\n" +
                                  c.m_szKind1 +
                                  "\nu|Version=2\ns|=Lines\ns|=B~LTK.xls\nu|Index=4\ns|Id=CREDITS_Big_2\n}\n"
                                  "Object=C0\n{\n"
                                  "s|=Texts\ns|=Credits~LTK.xls\n"
                                  "u|Version=2\ns|=Own\ns|=Own~LTK.xls\nu|Index=7\ns|Id=OWN\n"
                                  "u|Vector.Length=2\nVector[0]=&1\nVector[1]=&0\n}\n";
        qCGameCredits oCredits;
        ASSERT_TRUE(qUiLoadObject(sFile, oCredits, false)) << sFile;
        EXPECT_STREQ(oCredits.m_rrCreditsText.m_sArchiveId.m_sz, "Texts");
        EXPECT_STREQ(oCredits.m_rrCreditsText.m_sStreamId.m_sz, "Credits~LTK.xls");
        EXPECT_STREQ(oCredits.m_oCreditsSentence.GetText().m_sArchiveId.m_sz, "Own");
        EXPECT_EQ(oCredits.m_oCreditsSentence.GetIndex(), 7u);
        EXPECT_STREQ(oCredits.m_oCreditsSentence.GetId().m_sz, "OWN");
        // The vector's order, not the file's object order.
        ASSERT_EQ(oCredits.m_vpLines.GetLength(), 2u);
        qCGameCreditsLine const& r0 = *oCredits.m_vpLines[0];
        qCGameCreditsLine const& r1 = *oCredits.m_vpLines[1];
        EXPECT_STREQ(r0.m_sLineType.m_sz, "BigTitle");
        EXPECT_STREQ(r0.m_oSentence.GetText().m_sStreamId.m_sz, "B~LTK.xls");
        EXPECT_EQ(r0.m_oSentence.GetIndex(), 4u);
        EXPECT_STREQ(r0.m_oSentence.GetId().m_sz, "CREDITS_Big_2");
        EXPECT_STREQ(r1.m_sLineType.m_sz, "Name");
        EXPECT_STREQ(r1.m_oSentence.GetText().m_sArchiveId.m_sz, "Lines");
        EXPECT_STREQ(r1.m_oSentence.GetId().m_sz, "CREDITS_Name_1");
    }
}

TEST(qGameCredits, RegistrationTable)
{
    // The assertion leaves the test on a null result, before the next statement dereferences the
    // same lookup.
    ASSERT_NE(qCMetaClassLister::GrabInstance().TryFindMetaClass(qTEnumClassId<qSGameCreditsLineType::EType>), nullptr);
    qCEnumMetaClass const& r =
        *static_cast<qCEnumMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(qTEnumClassId<qSGameCreditsLineType::EType>));
    // Only the three real kinds are registered; the enum's Count member is not a value of the meta
    // class.
    ASSERT_EQ(r.GetEnumValuesCount(), 3u);
    char const* const aszLabels[] = {"BigTitle", "Title", "Name"};
    for (unsigned int u = 0; u < 3; ++u)
    {
        // The value ids continue from the enum's class id 267375283: BigTitle has 267375284 and
        // Name 267375286.
        EXPECT_EQ(r.GetEnumValue(u).GetId(), 267375284u + u);
        EXPECT_EQ(r.GetEnumValue(u).GetValue(), static_cast<int>(u));
        // The values all carry the same name, so only the label tells them apart, and the label is
        // also what a line stores as its kind.
        EXPECT_STREQ(r.GetEnumValue(u).GetName().m_sz, "i");
        EXPECT_STREQ(r.GetEnumValue(u).GetLabel().m_sz, aszLabels[u]);
    }
    EXPECT_STREQ(r.GetLabel().m_sz, "Game credits line type");
    // Saved files carry these class ids next to the class names, as the handwritten file above
    // shows, so a changed id would no longer agree with them.
    EXPECT_EQ(qCTRegisterClass<qCGameCreditsLine>::MetaClass()->GetId(), 267374858u);
    EXPECT_STREQ(qCTRegisterClass<qCGameCreditsLine>::MetaClass()->GetLabel().m_sz, "Credits line");
    // Minor 1 marks lines that store their kind as a label. The credits themselves are still at
    // minor 0, matching the (1.0) in the handwritten file.
    EXPECT_EQ(qGetClassInfo(*qCTRegisterClass<qCGameCreditsLine>::MetaClass()), qSClassInfo(1, 1));
    EXPECT_EQ(qCTRegisterClass<qCGameCredits>::MetaClass()->GetId(), 267374861u);
    EXPECT_STREQ(qCTRegisterClass<qCGameCredits>::MetaClass()->GetLabel().m_sz, "Game Credits");
    EXPECT_EQ(qGetClassInfo(*qCTRegisterClass<qCGameCredits>::MetaClass()), qSClassInfo(1, 0));
}
