// Level identifiers and resource unique ids: labels, stored forms by
// version, and the short-id rule with its message box.
#include <gtest/gtest.h>

#include <string>

#include "Common/Kernel/qPlatform.h"
#include "Common/Kernel/qStream.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Resource/qGameLevelIdentifier.h"

namespace
{
qCGameLevelIdentifier _MakeLevel()
{
    qCGameLevelIdentifier o;
    // SetupNew gives the reference a fresh id, so two levels made here share the reference but not
    // the id.
    o.m_oIdentifier.SetupNew(qCResourceRef("Levels"_qs, "World/Forest.level.ot"_qs, nullptr));
    o.m_sLevelFolder = "World"_qs;
    o.UiSetLevelShortId("Forest"_qs);
    return o;
}

// The class's stored version while the scope lives.
class qCStoredVersionScope
{
public:
    // m_oSaved is initialised from m_roClass, which works because m_roClass is declared first;
    // members are initialised in the order of their declaration.
    explicit qCStoredVersionScope(qCVersion a_oVersion)
        : m_roClass(*qCTRegisterClass<qCGameLevelIdentifier>::ms_pMetaClass), m_oSaved(m_roClass.GetVersion())
    {
        // This changes the registered class itself, so every save made while the scope lives
        // stores the given version.
        static_cast<qCMetaClass&>(m_roClass).SetVersion(a_oVersion);
    }
    // Putting the version back in the destructor also covers a fatal assertion that leaves the
    // test early; later tests then see 1.2 again.
    ~qCStoredVersionScope() { static_cast<qCMetaClass&>(m_roClass).SetVersion(m_oSaved); }

private:
    qIMetaClass& m_roClass;
    qCVersion m_oSaved;
};
} // namespace

TEST(qCResourceUniqueId, LabelSetupAndNull)
{
    qCResourceUniqueId o;
    qCTString<char> s;
    o.BuildLabel(s);
    EXPECT_TRUE(s.Equals("(Empty)"));
    o.SetupNew(qCResourceRef("Levels"_qs, "A/B.level.ot"_qs, nullptr));
    // The same string is used again: BuildLabel must replace "(Empty)" and not append to it. The
    // label is the archive id, a '/' and the stream id.
    o.BuildLabel(s);
    EXPECT_TRUE(s.Equals("Levels/A/B.level.ot"));
    EXPECT_FALSE(o.m_oId.IsNull());
    qCResourceUniqueId oOther;
    // The same reference set up a second time must get another id.
    oOther.SetupNew(o.m_oRef);
    EXPECT_FALSE(oOther.m_oId == o.m_oId);
    o.SetNull();
    EXPECT_TRUE(o.m_oRef.IsEmpty());
    EXPECT_TRUE(o.m_oId.IsNull());
}

TEST(qCGameLevelIdentifier, RoundTripsInBothFileKinds)
{
    qCGameLevelIdentifier oSaved = _MakeLevel();
    // One saved object serves both passes, while the loaded one starts empty each time, so no
    // value can come over from the text pass.
    for (bool bBinary : {false, true})
    {
        qCGameLevelIdentifier oLoaded;
        if (bBinary)
        {
            qCMemoryBinaryStream oStream;
            ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(oSaved, oStream));
            // The load starts at the stream's position, which stands at the end after the save.
            oStream.SeekToBeginning();
            ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oLoaded, oStream));
        }
        else
        {
            qCMemoryTextStream oStream;
            ASSERT_TRUE(qISerializable::SaveContentToTextStream(oSaved, oStream));
            ASSERT_TRUE(qISerializable::LoadContentFromTextStream(oLoaded, oStream));
        }
        EXPECT_TRUE(oLoaded.m_oIdentifier.m_oRef == oSaved.m_oIdentifier.m_oRef);
        EXPECT_TRUE(oLoaded.m_oIdentifier.m_oId == oSaved.m_oIdentifier.m_oId);
        EXPECT_TRUE(oLoaded.m_sLevelFolder.Equals("World"));
        EXPECT_TRUE(oLoaded.GetLevelShortId().Equals("Forest"));
    }
    // Clear nulls the reference and its id only; the folder is left alone.
    oSaved.Clear();
    EXPECT_TRUE(oSaved.m_oIdentifier.m_oRef.IsEmpty());
    EXPECT_TRUE(oSaved.m_oIdentifier.m_oId.IsNull());
    EXPECT_TRUE(oSaved.m_sLevelFolder.Equals("World"));
}

TEST(qCGameLevelIdentifier, OlderMinorVersionsReadFewerFields)
{
    // Data stored as 1.0 has no folder and no short id, 1.1 no short id; a
    // load reads only what its stored version has.
    struct
    {
        unsigned int m_uMinor;
        bool m_bFolder;
        bool m_bShortId;
    } const aCases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (auto const& c : aCases)
    {
        qCGameLevelIdentifier oSaved = _MakeLevel();
        qCMemoryTextStream oStream;
        {
            // The scope covers the save alone. At the load the class is back at 1.2, so the older
            // minor can only come from the stream. Serialize writes both strings whatever version
            // is set, and the load then stops after those its minor allows.
            qCStoredVersionScope const oScope(qMakeClassVersion(1, c.m_uMinor));
            ASSERT_TRUE(qISerializable::SaveContentToTextStream(oSaved, oStream));
        }
        qCGameLevelIdentifier oLoaded;
        // A known value in the target: for minor 0 the folder is not read, so it must not become
        // "World".
        oLoaded.m_sLevelFolder = "Before"_qs;
        ASSERT_TRUE(qISerializable::LoadContentFromTextStream(oLoaded, oStream)) << c.m_uMinor;
        EXPECT_TRUE(oLoaded.m_oIdentifier.m_oRef == oSaved.m_oIdentifier.m_oRef) << c.m_uMinor;
        EXPECT_EQ(oLoaded.m_sLevelFolder.Equals("World"), c.m_bFolder) << c.m_uMinor;
        EXPECT_EQ(oLoaded.GetLevelShortId().Equals("Forest"), c.m_bShortId) << c.m_uMinor;
        // The short id starts empty, so its length is 0 exactly in the cases that do not read it,
        // minors 0 and 1.
        EXPECT_EQ(oLoaded.GetLevelShortId().GetLength() == 0, !c.m_bShortId) << c.m_uMinor;
    }
}

TEST(qCGameLevelIdentifier, ShortIdRuleRefusesWithAMessage)
{
    struct
    {
        char const* m_szShortId;
        bool m_bAccepted;
    } const aCases[] = {
        {"MyLevel", true}, {"levelA", false}, {"a:b", false}, {"scene2", false}, {"sibling", false},
        {"Level", true},   {"mylevel", true}, {"", true},     {":", false},
    };
    qPlatform::SetCommandLineMode(true);   // the message box goes to standard error
    for (auto const& c : aCases)
    {
        qCGameLevelIdentifier o;
        // Set before the capture starts, so that only the output of the second call is compared.
        // "Old" is also what a refused text must leave in place.
        o.UiSetLevelShortId("Old"_qs);
        testing::internal::CaptureStderr();
        o.UiSetLevelShortId(qCTString<char>(c.m_szShortId));
        std::string const sShown = testing::internal::GetCapturedStderr();
        // The empty text is accepted too and replaces "Old", so an id can be taken away again.
        EXPECT_TRUE(o.GetLevelShortId().Equals(c.m_bAccepted ? c.m_szShortId : "Old")) << c.m_szShortId;
        // An accepted id must print nothing at all; a refused one prints the title, a colon and
        // the text.
        EXPECT_EQ(sShown, c.m_bAccepted ? "" : "Message: Invalid short ID\n") << c.m_szShortId;
    }
    // The mode is not tied to this test's objects, so it is switched back for the tests that
    // follow.
    qPlatform::SetCommandLineMode(false);
}

TEST(qCGameLevelIdentifier, Reflection)
{
    qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(105465426);
    ASSERT_NE(pClass, nullptr);
    EXPECT_TRUE(pClass->GetLabel().Equals("Game level links"));
    EXPECT_EQ(pClass->GetVersion(), qMakeClassVersion(1, 2));
    qIMetaClass const* const pUniqueId = qCMetaClassLister::GrabInstance().TryFindMetaClass(105465753);
    ASSERT_NE(pUniqueId, nullptr);
    EXPECT_TRUE(pUniqueId->GetName().Equals("qCResourceUniqueId"));
    EXPECT_NE(pUniqueId->FindAttribute(105476172, false), nullptr);
    EXPECT_NE(pUniqueId->FindAttribute(105476182, false), nullptr);
    EXPECT_NE(pClass->FindAttribute(105465709, false), nullptr);
    EXPECT_NE(pClass->FindAttribute(105465710, false), nullptr);
    // The short id is looked up as a property, since it is registered through its accessors and
    // not as an attribute.
    EXPECT_NE(pClass->FindProperty(132065340, false), nullptr);

    // Through reflection a copy copies every field.
    qCGameLevelIdentifier const oSource = _MakeLevel();
    // The short id has no attribute of its own, so a copy made from the listed attributes alone
    // would lose it; the check on "Forest" below covers that.
    auto* const pCopy = static_cast<qCGameLevelIdentifier*>(pClass->CopyCreateObject(&oSource));
    ASSERT_NE(pCopy, nullptr);
    EXPECT_TRUE(pCopy->m_oIdentifier.m_oId == oSource.m_oIdentifier.m_oId);
    EXPECT_TRUE(pCopy->m_sLevelFolder.Equals("World"));
    EXPECT_TRUE(pCopy->GetLevelShortId().Equals("Forest"));
    pClass->DestroyObject(pCopy);
}
