/*
 * Checks the report of a game check: how it counts entries per level, how filters narrow those
 * counts, what a listener hears, and how a level is labelled and stored. The recording listener
 * turns each call into a word of one string, so a single comparison covers both the order of the
 * calls and the entry count at each of them. For storage, a level is wrapped in a small value type
 * that the serialization helpers can save and load as text and as binary, after which damaged
 * input is fed to it.
 */
#include "Common/Engine/qGameReport.h"

#include "Common/Math/qMathSerialize_testutil.h"

#include <gtest/gtest.h>

#include <string>

qIMPLEMENT_CLASS(qCMathSerTestHolder);   // idempotent: the camera's tests hold their values in it too

namespace
{
// A bare nullptr names no pointee type; this constant passes an atom pointer to AddEntry, as
// against the void pointer cast used for the other entry.
qIGameAtom const* const c_pNoAtom = nullptr;

// An entry's word is what:level:count, so an Error that becomes the second entry of its report is
// written as "add:2:2 ".
class qCRecordingListener : public qIGameReportListener
{
public:
    void OnEntryAdded(qCGameReportEntry& a_roEntry) override { _Log("add", a_roEntry); }
    // The entry is still in the report when the listener hears of it.
    void OnEntryRemoved(qCGameReportEntry& a_roEntry) override { _Log("remove", a_roEntry); }
    void OnReportCleared(qCGameReport& a_roReport) override
    {
        // The count is read while Clear is under way and still includes the entries being dropped,
        // hence "clear:1" in the test below.
        m_s += "clear:" + std::to_string(a_roReport.GetEntryCount()) + " ";
    }
    void _Log(char const* a_szWhat, qCGameReportEntry& a_roEntry)
    {
        // The count is reached through the entry's own m_pReport, so an entry has to be tied to
        // its report before the add call and stay tied during the remove call.
        m_s += std::string(a_szWhat) + ":" + std::to_string(a_roEntry.m_eLevel) + ":" +
               std::to_string(a_roEntry.m_pReport->GetEntryCount()) + " ";
    }
    std::string m_s;
};

class qCRefuseLevel : public qIGameReportFilter
{
public:
    explicit qCRefuseLevel(qSGameReportLevel::EType a_eLevel) : m_eLevel(a_eLevel) {}
    bool FilterIncludesEntry(qCGameReportEntry const& a_roEntry) const override
    {
        // True keeps the entry in the count, false leaves it out.
        return a_roEntry.m_eLevel != m_eLevel;
    }
    qSGameReportLevel::EType m_eLevel;
};
} // namespace

TEST(qCGameReport, AnEmptyReportHasNoLevel)
{
    qCGameReport oReport;
    // Filled with 9 so that slots the call failed to write would give a sum of 27 instead of 0.
    unsigned int auCounts[3] = {9, 9, 9};
    // 3 is one past Error (2) and stands for no level at all; ComputeEntriesCount answers the same
    // when nothing is counted.
    EXPECT_EQ(oReport.GetHighestEntryLevel(), 3u);
    EXPECT_EQ(oReport.ComputeEntriesCount(auCounts, nullptr), 3u);
    EXPECT_EQ(auCounts[0] + auCounts[1] + auCounts[2], 0u);
    EXPECT_FALSE(oReport.HasEntries(0));
}

TEST(qCGameReport, LevelsCountThisLevelOrWorseAndFiltersNarrowTheCounts)
{
    qCRecordingListener oListener;  // outlives the report, whose destruction it hears
    qCGameReport oReport;
    oReport.SetListener(&oListener);
    oReport.AddEntry(qSGameReportLevel::Info, "info"_qs, 7, static_cast<void const*>(nullptr));
    qCGameReportEntry& roError = oReport.AddEntry(qSGameReportLevel::Error, "error"_qs, 8, c_pNoAtom);
    EXPECT_TRUE(roError.m_sMessage.Equals("error"));
    EXPECT_EQ(roError.m_u64Value, 8u);
    EXPECT_TRUE(roError.m_bFlag);
    EXPECT_EQ(oReport.GetHighestEntryLevel(), 2u);
    // The entries are one Info (0) and one Error (2). Level 1 has none of its own but still
    // answers true, because the Error is worse; 3 lies above both.
    struct Case
    {
        unsigned int m_uLevel;
        bool m_bHas;
    } const aCases[] = {{0, true}, {1, true}, {2, true}, {3, false}};
    for (Case const& c : aCases)
        EXPECT_EQ(oReport.HasEntries(c.m_uLevel), c.m_bHas) << c.m_uLevel;

    qCRefuseLevel oNoErrors(qSGameReportLevel::Error), oNoInfo(qSGameReportLevel::Info);
    // Left unset on purpose: the sums below hold only if ComputeEntriesCount writes all three
    // slots itself.
    unsigned int auCounts[3];
    EXPECT_EQ(oReport.ComputeEntriesCount(auCounts, &oNoErrors), 0u);
    EXPECT_EQ(auCounts[0], 1u);
    EXPECT_EQ(auCounts[1] + auCounts[2], 0u);
    qCGameReportFilters oBoth;
    EXPECT_EQ(oReport.ComputeEntriesCount(auCounts, &oBoth), 2u);  // an empty list includes all
    oBoth.m_vFilters.AddParam(&oNoErrors);
    oBoth.m_vFilters.AddParam(&oNoInfo);
    // An entry must pass each filter of the list. One refuses the Error and the other the Info, so
    // nothing is left and the answer is 3.
    EXPECT_EQ(oReport.ComputeEntriesCount(auCounts, &oBoth), 3u);

    oReport.RemoveEntry(roError);
    EXPECT_FALSE(oReport.HasEntries(2));
    // With the Error gone the highest level falls back to that of the remaining Info entry.
    EXPECT_EQ(oReport.GetHighestEntryLevel(), 0u);
    oReport.Clear();
    EXPECT_EQ(oReport.GetEntryCount(), 0u);
    EXPECT_FALSE(oReport.HasEntries(0));
    // Clear is heard once for the whole report, with no remove call for the Info entry it drops.
    // The report is still alive here, so nothing from its destruction is in the text.
    EXPECT_EQ(oListener.m_s, "add:0:1 add:2:2 remove:2:2 clear:1 ");
}

// A level outside the three is counted as an error rather than written past
// the counts.
TEST(qCGameReport, ALevelAboveErrorCountsAsError)
{
    qCGameReport oReport;
    oReport.AddEntry(static_cast<qSGameReportLevel::EType>(7), "x"_qs, 0, c_pNoAtom);
    EXPECT_EQ(oReport.GetHighestEntryLevel(), 2u);
    EXPECT_EQ(oReport.m_auCounts[2], 1u);
}

TEST(qSGameReportLevel, LabelsLogLevelsAndCheckMoments)
{
    EXPECT_TRUE(qSGameReportLevel::GetLabel(0).Equals("Info"));
    EXPECT_TRUE(qSGameReportLevel::GetLabel(2).Equals("Error"));
    // An index past the last level gives an empty text, and GetIcon below does the same.
    EXPECT_EQ(qSGameReportLevel::GetLabel(3).GetLength(), 0u);
    EXPECT_TRUE(qSGameReportLevel::GetIcon(0).Equals("Editor/Icon/Info.png"));
    EXPECT_TRUE(qSGameReportLevel::GetIcon(1).Equals("Editor/Icon/Warning.png"));
    EXPECT_TRUE(qSGameReportLevel::GetIcon(2).Equals("Editor/Icon/Error.png"));
    EXPECT_EQ(qSGameReportLevel::GetIcon(3).GetLength(), 0u);
    EXPECT_EQ(qSGameReportLevel::GetLogLevel(qSGameReportLevel::Info), 2u);
    EXPECT_EQ(qSGameReportLevel::GetLogLevel(qSGameReportLevel::Warn), 3u);
    EXPECT_EQ(qSGameReportLevel::GetLogLevel(qSGameReportLevel::Error), 4u);
    EXPECT_TRUE(qSGameCheck::GetLabel(qSGameCheck::PostStart).Equals("Post-start"));
    qCTString<char> sOut;
    // The placeholder is filled with the label of the check moment, not with its number.
    qStringBlindFormat(sOut, "at {0}", qSGameCheck::SaveGame);
    EXPECT_TRUE(sOut.Equals("at Save game"));
}

namespace
{
// A level as a value the test holder can store under its field name.
struct qSLevelValue
{
    qSGameReportLevel::EType m_eLevel;
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName)
    {
        return qSGameReportLevel::Serialize(a_roSerializer, m_eLevel, a_szName);
    }
};

// Writes into the value it is given, then reports a failure.
class qCSpoilingSerializer : public qMathSerTest::qCFailingSerializer
{
public:
    using qMathSerTest::qCFailingSerializer::Serialize;
    // Replaces this one overload; the using declaration keeps the inherited ones visible, which
    // the override would otherwise hide.
    bool Serialize(unsigned int& a_ru, char const*) override
    {
        // 1 is Warn, a valid level, so a value wrongly taken over would show against the Error
        // held by the test.
        a_ru = 1;
        return false;
    }
};
} // namespace

TEST(qSGameReportLevel, IsStoredAsAU32UnderItsFieldNameAndKeptWhenTheReadFails)
{
    using namespace qMathSerTest;
    for (qSGameReportLevel::EType eLevel : {qSGameReportLevel::Info, qSGameReportLevel::Warn, qSGameReportLevel::Error})
    {
        SCOPED_TRACE(eLevel);
        qSLevelValue oSaved{eLevel};
        std::string const sText = _Save(oSaved, false);
        // For Warn the payload is the line "u|Value=1"; in binary it is one 32-bit word without
        // the name.
        EXPECT_EQ(_TextPayload(sText), "u|Value=" + std::to_string(eLevel) + "\n");
        std::string const sBinary = _Save(oSaved, true);
        EXPECT_EQ(_BinaryPayload(sBinary, 4), qSWords().U32(eLevel).m_s);
        for (bool bBinary : {false, true})
        {
            // Loading starts from a level other than the expected one, so a load that changes
            // nothing cannot pass.
            qSLevelValue oLoaded{qSGameReportLevel::Info};
            if (eLevel == qSGameReportLevel::Info)
                oLoaded.m_eLevel = qSGameReportLevel::Warn;
            ASSERT_TRUE(_Load(bBinary ? sBinary : sText, oLoaded, bBinary));
            EXPECT_EQ(oLoaded.m_eLevel, eLevel);
        }
    }

    // A read that fails leaves the level as it was, whatever the serializer wrote.
    qSLevelValue oKept{qSGameReportLevel::Error};
    qCSpoilingSerializer oSpoiling;
    oSpoiling.m_bSaving = false;
    EXPECT_FALSE(oKept.Serialize(oSpoiling, "Value"));
    EXPECT_EQ(oKept.m_eLevel, qSGameReportLevel::Error);

    qSLevelValue oSaved{qSGameReportLevel::Warn};
    std::string sBad = _Save(oSaved, false);
    // Both texts are nine characters long, so only the digit changes, to a letter that is no
    // number.
    sBad.replace(sBad.find("u|Value=1"), 9, "u|Value=x");
    std::string const sBinary = _Save(oSaved, true);
    for (bool bBinary : {false, true})
    {
        qSLevelValue oLoaded{qSGameReportLevel::Error};
        // The binary form is cut by its last six bytes. Both damaged forms must be refused with
        // the Error kept.
        EXPECT_FALSE(_Load(bBinary ? sBinary.substr(0, sBinary.size() - 6) : sBad, oLoaded, bBinary));
        EXPECT_EQ(oLoaded.m_eLevel, qSGameReportLevel::Error);
    }
}
