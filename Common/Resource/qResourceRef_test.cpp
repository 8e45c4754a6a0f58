// References: empty flag, text form, stored form, file paths, the safe-path
// rule. The start-up of the whole test program is here too.
#include <gtest/gtest.h>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qStream.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Serialization/qSerializable.h"
#include "Common/Serialization/qSerializer.h"

namespace
{
// Starts the global functions once before the first test and ends them after the last, since
// serialization and class lookups in the tests depend on them. The tests then take references
// through construction, text and stored forms, and conversion from and to file paths. Most path
// checks are tables of cases, with the failing case printed.
class qCResourceStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        // Sorting comes first so that the start functions run in their sorted order.
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false); }
};
// Added during static initialization, ahead of the test run; the test framework takes ownership
// and deletes the object.
testing::Environment* const s_pStartUp = testing::AddGlobalTestEnvironment(new qCResourceStartUp);

// A reference is not itself a qISerializable, so this wrapper carries one through the content save
// and load functions, which need such an object.
class qCRefHolder : public qISerializable
{
    qDECLARE_CLASS(qCRefHolder, qISerializable, 990101)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    // Saving and loading both pass through this one call; the serializer decides the direction.
    bool Serialize(qISerializer& a_roSerializer) override { return m_oRef.Serialize(a_roSerializer, "Ref"); }

    qCResourceRef m_oRef;
};
} // namespace
qIMPLEMENT_CLASS(qCRefHolder);

TEST(qCResourceRef, EmptyFlagAndReservedIds)
{
    qCResourceRef const oEmpty(""_qs, ""_qs, nullptr);
    EXPECT_TRUE(oEmpty.IsEmpty());
    // One filled id is enough: an archive id with an empty stream id is not an empty reference.
    qCResourceRef const oDynamic(g_DynamicArchiveId, ""_qs, nullptr);
    EXPECT_FALSE(oDynamic.IsEmpty());
    EXPECT_TRUE(oDynamic.IsDynamic());
    // Only the archive id decides this, so the stream id is checked separately.
    EXPECT_TRUE(g_DefaultResourceRef.IsDefault());
    EXPECT_TRUE(g_DefaultResourceRef.m_sStreamId.Equals(">DEFRSC"));
    // The flag given by the caller is kept as given.
    EXPECT_TRUE(qCResourceRef("A"_qs, "b"_qs, nullptr, true).IsEmpty());

    qCResourceRef oRef("Levels"_qs, "a"_qs, nullptr);
    EXPECT_NE(oRef, qCResourceRef("levels"_qs, "a"_qs, nullptr));   // exact comparison
    EXPECT_EQ(oRef, qCResourceRef("Levels"_qs, "a"_qs, nullptr));
    oRef.Clear();
    EXPECT_TRUE(oRef.IsEmpty());
    // Equality covers the flag and both ids, so Clear must have reset all three.
    EXPECT_EQ(oRef, g_EmptyResourceRef);

    // ">DYN" is reserved yet visible, because only the empty id, the default archive and a leading
    // '_' are hidden.
    struct Case
    {
        char const* m_szArchive;
        bool m_bVisible;
    } const aCases[] = {{"_Thumbs", false}, {"_Autosave", false}, {">DEFARCHIVE", false}, {"", false},
                        {"Levels", true}, {">DYN", true}};
    for (Case const& c : aCases)
        EXPECT_EQ(qCResourceRef(qCTStr<char>(c.m_szArchive), "x"_qs, nullptr).IsVisibleForUser(), c.m_bVisible)
            << c.m_szArchive;
}

TEST(qCResourceRef, TextFormAndFileName)
{
    qCResourceRef const oRef("Levels"_qs, "Menus/Main.level.ot"_qs, nullptr);
    qCTString<char> s;
    oRef.Format(s);
    EXPECT_STREQ(s.m_sz, "[Levels/Menus/Main.level.ot]");
    qCTString<wchar_t> sWide;
    oRef.Format(sWide);
    EXPECT_STREQ(sWide.m_sz, L"[Levels/Menus/Main.level.ot]");
    EXPECT_TRUE(oRef.GetFileName().Equals("Main.level.ot"));
    // Without a '/' the result is empty, not the whole stream id, so "A.tga" gives length 0 while
    // "Dir/A.tga" gives "A.tga".
    EXPECT_EQ(qCResourceRef("A"_qs, "A.tga"_qs, nullptr).GetFileName().GetLength(), 0u);
    EXPECT_TRUE(qCResourceRef("A"_qs, "Dir/A.tga"_qs, nullptr).GetFileName().Equals("A.tga"));
}

TEST(qCResourceRef, StoredWithBackslashesAndReadBackWithSlashes)
{
    qCRefHolder oHolder;
    oHolder.m_oRef.Set("Levels"_qs, "Menus/Main.level.ot"_qs);
    qCMemoryTextStream oStream;
    ASSERT_TRUE(qISerializable::SaveContentToTextStream(oHolder, oStream));
    // The literal stands for two backslashes: the separator is turned into one, and the text
    // stream escapes it with another. 0xFFFFFFFF is the result for text that is not found.
    EXPECT_NE(oStream.m_sContent.FindFirstIndex("Menus\\\\Main.level.ot"_qs), 0xFFFFFFFFu) << oStream.m_sContent.m_sz;
    EXPECT_TRUE(oHolder.m_oRef.m_sStreamId.Equals("Menus/Main.level.ot"));   // saving changes nothing

    qCRefHolder oLoaded;
    ASSERT_TRUE(qISerializable::LoadContentFromTextStream(oLoaded, oStream));
    EXPECT_TRUE(oLoaded.m_oRef.m_sArchiveId.Equals("Levels"));
    EXPECT_TRUE(oLoaded.m_oRef.m_sStreamId.Equals("Menus/Main.level.ot"));
    EXPECT_FALSE(oLoaded.m_oRef.IsEmpty());

    // Two empty strings load as an empty reference.
    qCRefHolder oEmpty;
    qCMemoryTextStream oEmptyStream;
    ASSERT_TRUE(qISerializable::SaveContentToTextStream(oEmpty, oEmptyStream));
    // Filled beforehand, so that a load which left the old ids in place would fail the check
    // below.
    oLoaded.m_oRef.Set("X"_qs, "y"_qs);
    ASSERT_TRUE(qISerializable::LoadContentFromTextStream(oLoaded, oEmptyStream));
    EXPECT_TRUE(oLoaded.m_oRef.IsEmpty());
}

// The first folder after the root becomes the archive id and the rest the stream id:
// "/res/root/Levels/Menus/Main.level.ot" gives "Levels" and "Menus/Main.level.ot". A leading '@'
// on the archive is dropped, so "@Common/x.tga" gives "Common". With "CommonResources" in the
// path, everything up to and including that folder is dropped first.
TEST(qCResourceRef, SetFromFilePath)
{
    // Sets the root that the full paths in the table begin with.
    qCResourceRootScope oRoot("/res/root/");
    struct Case
    {
        char const* m_szPath;
        bool m_bResult;
        char const* m_szArchive;   // expected afterwards; the reference starts as [Old/old.tga]
        char const* m_szStream;
    } const aCases[] = {
        {"@Common/Textures/A.tga", true, "Common", "Textures/A.tga"},
        {"/res/root/Levels/Menus/Main.level.ot", true, "Levels", "Menus/Main.level.ot"},
        {"/res/root/@Common/x.tga", true, "Common", "x.tga"},
        {"Game/CommonResources/Fonts/a.fnt", true, "Fonts", "a.fnt"},
        {"Textures", false, "Old", "old.tga"},              // no separator: unchanged
        {"Levels/../x", false, "", ""},                     // climbs: cleared
        {"Levels/a/../../x", false, "", ""},
        {"Levels/a..b.tga", false, "", ""},                 // any "..", as stored data always had it
        {"../Levels/x", false, "", ""},                     // the archive id itself climbs
        {"", false, "", ""},
        {"C:/elsewhere/a.tga", false, "", ""},              // absolute and not an entry
        {"/etc/passwd", false, "", ""},
        {"Levels\\a.tga", false, "", ""},                   // a backslash makes it absolute: not an entry
    };
    for (Case const& c : aCases)
    {
        // Each case starts from a filled reference, which tells a refusal that leaves it unchanged
        // from one that clears it.
        qCResourceRef oRef("Old"_qs, "old.tga"_qs, nullptr);
        EXPECT_EQ(oRef.SetFromFilePath(qCTStr<char>(c.m_szPath)), c.m_bResult) << c.m_szPath;
        EXPECT_TRUE(oRef.m_sArchiveId.Equals(c.m_szArchive)) << c.m_szPath << " -> " << oRef.m_sArchiveId.m_sz;
        EXPECT_TRUE(oRef.m_sStreamId.Equals(c.m_szStream)) << c.m_szPath << " -> " << oRef.m_sStreamId.m_sz;
        // The flag must follow the ids on every outcome, including a refusal.
        EXPECT_EQ(oRef.IsEmpty(), c.m_szArchive[0] == 0 && c.m_szStream[0] == 0) << c.m_szPath;
    }
}

// The two ids are judged by different rules: a separator is fine inside a stream id but refused in
// an archive id, which must be a single folder name.
TEST(qCResourceRef, SafePathRule)
{
    struct Case
    {
        char const* m_szArchive;
        char const* m_szStream;
        bool m_bSafe;
    } const aCases[] = {
        {"Levels", "Menus/Main.level.ot", true},
        {"Levels", "", true},
        {">DYN", "", true},
        {"Levels", "a..b/c.tga", true},     // a name holding two dots is not a climb
        {"Levels", "../x", false},
        {"Levels", "a/../../x", false},
        {"Levels", "a\\..\\x", false},
        {"Levels", "./x", false},
        {"Levels", "/etc/passwd", false},
        {"Levels", "\\x", false},
        {"Levels", "C:/x", false},
        {"Lev/els", "x", false},
        {"Lev\\els", "x", false},
        {"..", "x", false},
        {".", "x", false},
        {"C:", "x", false},
    };
    for (Case const& c : aCases)
        EXPECT_EQ(qIsSafeResourcePath(qCTStr<char>(c.m_szArchive), qCTStr<char>(c.m_szStream)), c.m_bSafe)
            << c.m_szArchive << " " << c.m_szStream;
    // A NUL inside the text is not a terminator for the rule.
    EXPECT_FALSE(qIsSafeResourceStreamId(qCTStr<char>("a\0b", 3u)));
    // The explicit length of 3 keeps the NUL and the 'b' inside the text; measured as a C string
    // it would be just "a", which is allowed.
    EXPECT_FALSE(qIsSafeResourceArchiveId(qCTStr<char>("a\0b", 3u)));

    // A reference with an unsafe id names no file.
    qCResourceRootScope oRoot("/res/root/");
    qCTString<char> sPath;
    // Joined as it stands, this stream id would climb out of "/res/root/", so the path must come
    // back empty.
    qCResourceRef("Levels"_qs, "../../etc/passwd"_qs, nullptr).GetSourceFilePath(sPath);
    EXPECT_EQ(sPath.GetLength(), 0u);
    // No archive of this name is known, so the path is built from its parts: "/res/root/" +
    // "Nowhere" + "/" + "a/b.tga".
    qCResourceRef("Nowhere"_qs, "a/b.tga"_qs, nullptr).GetSourceFilePath(sPath);
    EXPECT_STREQ(sPath.m_sz, "/res/root/Nowhere/a/b.tga");
}
