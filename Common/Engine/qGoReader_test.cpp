// Readers on a test kind that adds a float field and a reader of its own to
// the game-call test object: methods and fields read, what stops a read,
// forgetting members on renaming, labels, checks and the stored form.
#include "Common/Engine/qGoReader.h"

#include <gtest/gtest.h>

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// Exercises a reader held by one game object and aimed by name at another. A test sets the target
// name and a member id, calls Resolve, then reads, formats or checks, and calls Unresolve to start
// over. The holder kind ties the reader's life to its own: its constructors initialize it with
// float as the value type, its destructor terminates it, and Serialize puts it after the base's
// data. The fixture's tests use two named holders, while the stored-form tests save, edit and load
// unnamed ones.
class qCGoReaderHolderGo : public qCGameCallTestGo
{
    qDECLARE_CLASS(qCGoReaderHolderGo, qCGameCallTestGo, 920790)
    static void StaticConstructor(qCMetaClass& a_roMetaClass)
    {
        a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
        // Not standard layout: the offset is taken on a sample.
        qCGoReaderHolderGo const oSample;
        // The distance in bytes from the start of the object to the member, both taken on the same
        // sample so that the subtraction is valid.
        unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_fField)
                                                                 - reinterpret_cast<char const*>(&oSample));
        // This registration lets a reader find m_fField by id 920791 and fetch it through the
        // offset, with no method involved.
        qTRegisterAttribute<float>(a_roMetaClass, 920791, "m_fField"_qs, uOffset);
    }
    unsigned int GetClassId() const override { return c_uClassId; }

    // Float is set before any load, so a test that expects another value type, or none, knows that
    // it came from the data.
    qCGoReaderHolderGo() { m_oReader.Initialize(*this, *qTGetMetaType<float>()); }
    explicit qCGoReaderHolderGo(char const* a_szName) : qCGameCallTestGo(a_szName)
    {
        m_oReader.Initialize(*this, *qTGetMetaType<float>());
    }
    // Runs in the destructor body, while the reader and the base part of its owner still exist.
    ~qCGoReaderHolderGo() override { m_oReader.Terminate(); }

    bool Serialize(qISerializer& a_roSerializer) override
    {
        // The base goes first, and a failure there leaves the reader untouched. The hand-written
        // record below depends on this order.
        return qCGameCallTestGo::Serialize(a_roSerializer) && m_oReader.Serialize(a_roSerializer, "");
    }

    float m_fField = 0.0f;
    qCGoReader m_oReader;
};
qIMPLEMENT_CLASS(qCGoReaderHolderGo);

namespace
{
struct GoReaderFixture : ::testing::Test
{
    // Two members share a name here: this m_oTarget is the reader's pointer by name, while the
    // fixture's own m_oTarget is the object called "Target" that it has to find.
    GoReaderFixture() { m_oHolder.m_oReader.m_oTarget.SetTargetName("level:Target"_qs); }

    qCGoReader& Reader() { return m_oHolder.m_oReader; }

    qCGoReaderHolderGo m_oHolder{"Holder"};
    qCGoReaderHolderGo m_oTarget{"Target"};
};

// Keeps the messages in entry order and drops the levels, so a test that cares about a level reads
// the entry itself.
std::vector<std::string> GoReaderReport(qCGameReport const& a_roReport)
{
    std::vector<std::string> v;
    for (unsigned int u = 0; u < a_roReport.GetEntryCount(); ++u)
        v.push_back(a_roReport.GetEntry(u).m_sMessage.m_sz);
    return v;
}
} // namespace

TEST_F(GoReaderFixture, ReadsAMethodResultOrAFieldWithoutCalling)
{
    m_oTarget.m_fValue = 2.5f;
    m_oTarget.m_fField = 7.25f;
    struct Case
    {
        unsigned int uId;
        bool bReads;
        float fValue;
        // The number of Sc_Poke calls expected for the whole row, both read attempts and Resolve
        // included.
        unsigned int uPokes;
        char const* szWhy;
    };
    Case const aCases[] = {
        {0, false, 0.0f, 0, "member id 0 never reads"},
        {12345, false, 0.0f, 0, "no member of that id"},
        {920704, true, 2.5f, 0, "Sc_GetFloat: a method without arguments"},
        {920791, true, 7.25f, 0, "a field, read without calling anything"},
        {920706, false, 0.0f, 0, "Sc_TakeInt wants an argument"},
        {920705, true, 0.0f, 1, "Sc_Poke runs: a method is called"},
    };
    for (Case const& c : aCases)
    {
        // Drops what the previous row resolved; otherwise the first TryRead could succeed with the
        // old member.
        Reader().Unresolve();
        m_oTarget.m_uPokes = 0;
        Reader().m_uMemberId = c.uId;
        qCVariant oValue;
        // A read before Resolve fails even for a good id: 920704 gives false here and true a few
        // lines down.
        EXPECT_FALSE(Reader().TryRead(oValue)) << c.szWhy << ": not resolved";
        Reader().Resolve();
        // Only zero counts as an invalid id. 12345 passes this test although no member has it, and
        // fails only in TryRead.
        EXPECT_EQ(Reader().HasValidMemberId(), c.uId != 0);
        EXPECT_EQ(Reader().TryRead(oValue), c.bReads) << c.szWhy;
        // A zero fValue means there is no value to compare. The Sc_Poke row reads successfully but
        // is judged by its call count alone.
        if (c.bReads && c.fValue != 0.0f)
        {
            ASSERT_FALSE(oValue.IsEmpty()) << c.szWhy;
            // The type is asserted first because GetValue<float> is only meaningful on a variant
            // that holds a float.
            ASSERT_EQ(oValue.GetType(), qTGetMetaType<float>()) << c.szWhy;
            EXPECT_EQ(oValue.GetValue<float>(), c.fValue) << c.szWhy;
        }
        // One poke for 920705 also shows that neither the refused first read nor Resolve ran the
        // method.
        EXPECT_EQ(m_oTarget.m_uPokes, c.uPokes) << c.szWhy;
    }
}

TEST_F(GoReaderFixture, RenamingForgetsMembersOfDerivedClassesUntilTheNextResolution)
{
    Reader().m_uMemberId = 920704;                  // declared by a class derived from qCGameObject
    Reader().Resolve();
    ASSERT_NE(Reader().GetMember(), nullptr);
    // The notification is sent by hand, with the reader's own pointer as the sender, so the target
    // itself keeps its name and can be found again.
    Reader().GoPtrUnresolving(qSGoPtrResolvingChangeReason::SceneChanged, Reader().m_oTarget);
    EXPECT_NE(Reader().GetMember(), nullptr) << "only reason 0 forgets";
    Reader().GoPtrUnresolving(qSGoPtrResolvingChangeReason::TargetNameChanged, Reader().m_oTarget);
    EXPECT_EQ(Reader().GetMember(), nullptr);
    // Forgetting drops the member but leaves m_uMemberId alone, which is why a plain Resolve is
    // enough to get it back.
    Reader().Resolve();
    EXPECT_NE(Reader().GetMember(), nullptr) << "found again";

    Reader().m_uMemberId = 1273886;                 // Sc_GetGoName, qCGameObject's own
    Reader().Resolve();
    ASSERT_NE(Reader().GetMember(), nullptr);
    // The same reason that dropped 920704 above keeps this member: a new target of whatever kind
    // still has what qCGameObject declares.
    Reader().GoPtrUnresolving(qSGoPtrResolvingChangeReason::TargetNameChanged, Reader().m_oTarget);
    EXPECT_NE(Reader().GetMember(), nullptr) << "every game object has it";

    // Unlike the renaming notice, Unresolve makes no exception for members of qCGameObject.
    Reader().Unresolve();
    EXPECT_EQ(Reader().GetMember(), nullptr);
    EXPECT_FALSE(Reader().m_bResolved);
}

TEST_F(GoReaderFixture, LabelsAndChecks)
{
    qCTString<char> s;
    Reader().FormatTo(s);
    EXPECT_STREQ(s.m_sz, "level:Target.<None>");
    // A nonzero id without a resolved member changes the text from <None> to <not found>.
    Reader().m_uMemberId = 920704;
    s.Clear();
    Reader().FormatTo(s);
    EXPECT_STREQ(s.m_sz, "level:Target.<not found>") << "not resolved yet";
    Reader().Resolve();
    s.Clear();
    Reader().FormatTo(s);
    EXPECT_STREQ(s.m_sz, "level:Target.GetFloat");
    s.Clear();
    Reader().BuildLabel(s);
    EXPECT_STREQ(s.m_sz, "Target.GetFloat") << "a level target by its name alone";

    Reader().Unresolve();
    // No object has this name, so the label gets the <not found> prefix and the full name. The
    // member was forgotten by Unresolve, so nothing follows the dot.
    Reader().m_oTarget.SetTargetName("scene:Nobody"_qs);
    s.Clear();
    Reader().BuildLabel(s);
    EXPECT_STREQ(s.m_sz, "<not found>scene:Nobody.");

    qCGameReport oReport;
    // Back to a target that exists, so that the messages below are about the member alone.
    Reader().m_oTarget.SetTargetName("level:Target"_qs);
    Reader().m_uMemberId = 0;
    Reader().GameCheck(qSGameCheck::PreStart, oReport, &m_oHolder, "Pre"_qs);
    // The message is built from the prefix given to GameCheck, the short label with nothing after
    // its dot, and the reason.
    EXPECT_EQ(GoReaderReport(oReport), std::vector<std::string>{"Pre Target. method not set"});
    ASSERT_EQ(oReport.GetEntryCount(), 1u);
    EXPECT_EQ(oReport.GetEntry(0).m_eLevel, qSGameReportLevel::Error);
    oReport.Clear();
    // A nonzero id that matches nothing is reported as not found, where zero was reported as not
    // set.
    Reader().m_uMemberId = 12345;
    Reader().GameCheck(qSGameCheck::PreStart, oReport, &m_oHolder, "Pre"_qs);
    EXPECT_EQ(GoReaderReport(oReport), std::vector<std::string>{"Pre Target. method not found"});
}

TEST(qCGoReader, StoredFormRoundTripsAndKeepsAKnownTypeForAnUnknownId)
{
    qCGoReaderHolderGo oSource;
    oSource.m_oReader.m_uMemberId = 920791;
    // No object of this name is made: the test compares the stored name and resolves nothing.
    oSource.m_oReader.m_oTarget.SetTargetName("scene:Box"_qs);
    std::string const sText = qTestSaveText(oSource);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSource);
    for (int iBinary = 0; iBinary < 2; ++iBinary)
    {
        qCGoReaderHolderGo oLoaded;
        // The constructor has already set float. Clearing it here proves that the type checked
        // below came from the data.
        oLoaded.m_oReader.m_pValueType = nullptr;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vBinary, oLoaded) : qTestLoadText(sText, oLoaded));
        EXPECT_EQ(oLoaded.m_oReader.m_uMemberId, 920791u);
        EXPECT_STREQ(oLoaded.m_oReader.m_oTarget.GetTargetName().m_sz, "scene:Box");
        EXPECT_EQ(oLoaded.m_oReader.GetValueType(), qTGetMetaType<float>());
    }
    // An empty type id clears the value type; one that names no type keeps it.
    oSource.m_oReader.m_pValueType = nullptr;
    std::string const sEmpty = qTestSaveText(oSource);
    qCGoReaderHolderGo oCleared;
    ASSERT_TRUE(qTestLoadText(sEmpty, oCleared));
    // oCleared was constructed with float, so null shows that loading the empty id really
    // overwrote it.
    EXPECT_EQ(oCleared.m_oReader.GetValueType(), nullptr);
    qCGoReaderHolderGo oKept;
    // Only the stored type id is replaced. The load must still succeed, and oKept is left with the
    // float its constructor set.
    std::string const sUnknown = qTestReplace(sText, "u|Item=15", "u|Item=987654");
    ASSERT_TRUE(qTestLoadText(sUnknown, oKept)) << sUnknown;
    EXPECT_EQ(oKept.m_oReader.GetValueType(), qTGetMetaType<float>());
}

// The check finds the member as a read does: a method, else a field.
TEST_F(GoReaderFixture, TheCheckAcceptsWhatAReadCanRead)
{
    struct Case
    {
        unsigned int uId;
        std::vector<std::string> vReport;
    } const aCases[] = {
        {920704, {}},                                       // a method
        {920791, {}},                                       // a field
        {12345, {"Pre Target. method not found"}},
    };
    for (Case const& c : aCases)
    {
        qCGameReport oReport;
        Reader().m_uMemberId = c.uId;
        // The check runs on an unresolved reader, so it has to look the member up by itself rather
        // than use the one Resolve finds.
        Reader().GameCheck(qSGameCheck::PreStart, oReport, &m_oHolder, "Pre"_qs);
        EXPECT_EQ(GoReaderReport(oReport), c.vReport) << c.uId;
        Reader().Resolve();
        qCVariant oValue;
        // An empty report must mean that the read works, and a reported member that it fails.
        EXPECT_EQ(Reader().TryRead(oValue), c.vReport.empty()) << c.uId;
        // Leaves the next row an unresolved reader again.
        Reader().Unresolve();
    }
}
// The reader's part written by hand after its holder's, a different value in
// each field: a format word (ignored), the value type's full id, the member
// id, then the target.
TEST(qCGoReader, AHandWrittenRecordFillsEachField)
{
    qCGoReaderHolderGo oFresh;
    std::string const sFresh = qTestSaveText(oFresh);
    // The last match is taken because the holder's part comes right before the reader's, and the
    // same text could occur earlier.
    size_t const uReader = sFresh.rfind("Test=NULL\n}\n");
    ASSERT_NE(uReader, std::string::npos) << sFresh;
    // The 12 characters kept after the match position are the marker itself: 9 for Test=NULL, then
    // a line end, a brace and a line end. All that follows, the saved reader part, is replaced.
    std::string const sText = sFresh.substr(0, uReader + 12) + "u|=7\nu|=1\nu|=1882833\nb|=0\nu|=920704\ni|=2\ns|=scene:Box\n}\n";
    qCGoReaderHolderGo oLoaded;
    ASSERT_TRUE(qTestLoadText(sText, oLoaded)) << sText;
    // A fresh holder has float, so qCVec3 can only come from the 1882833 in the record.
    EXPECT_EQ(oLoaded.m_oReader.GetValueType(), qTGetMetaType<qCVec3>());
    EXPECT_EQ(oLoaded.m_oReader.m_uMemberId, 920704u);
    EXPECT_STREQ(oLoaded.m_oReader.m_oTarget.GetTargetName().m_sz, "scene:Box");
}
