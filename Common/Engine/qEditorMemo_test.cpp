// Editor memos load what they saved, and older minor versions load as the
// editor wrote them.
#include "Common/Engine/qEditorMemo.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Kernel/qStream.h"

namespace
{
// Checks that the memos survive a save and load, in text and in binary, and that data of minor
// version 0 still loads. The old data is not stored anywhere: a memo is saved as text in today's
// form, the text is edited into the old form, and the result is loaded into another object. The
// edits therefore depend on the exact text the serializer writes.
std::string qEditorMemoText(qISerializable& a_ro)
{
    qCMemoryTextStream o;
    EXPECT_TRUE(qISerializable::SaveContentToTextStream(a_ro, o));
    return o.m_sContent.m_sz;
}

bool qEditorMemoLoadText(qISerializable& a_ro, std::string const& a_s)
{
    qCMemoryTextStream o;
    o.m_sContent = a_s.c_str();
    return qISerializable::LoadContentFromTextStream(a_ro, o);
}

// Replaces the first match only. A missing match is a fatal failure, but it returns from this
// helper alone, so the calling test runs on with the text unedited.
void qEditorMemoReplace(std::string& a_rs, std::string const& a_sFrom, std::string const& a_sTo)
{
    size_t const u = a_rs.find(a_sFrom);
    ASSERT_NE(std::string::npos, u) << a_sFrom << " in\n" << a_rs;
    a_rs.replace(u, a_sFrom.size(), a_sTo);
}
}   // namespace

TEST(qCEditorMemo, BothRoundTripInTextAndBinary)
{
    qCEditorMemoTreeViewStatus oTree;
    oTree.m_oFirst.AddOrSet("Root", true);
    oTree.m_oFirst.AddOrSet("Root:Child", false);
    oTree.m_oSecond.AddOrSet("Other", true);
    qCEditorMemoCamera oCamera;
    // Slot 3 gets (3, 1.5, -3), for example, so slots swapped or components mixed up on the way
    // would show.
    for (unsigned int u = 0; u < 8; ++u)
        oCamera.m_avPlacements[u] = qCVec3(float(u), float(u) * 0.5f, -float(u));

    qCEditorMemoTreeViewStatus oTreeText, oTreeBinary;
    ASSERT_TRUE(qEditorMemoLoadText(oTreeText, qEditorMemoText(oTree)));
    qCMemoryBinaryStream oBinary;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(oTree, oBinary));
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oTreeBinary, oBinary));
    for (qCEditorMemoTreeViewStatus* p : {&oTreeText, &oTreeBinary})
    {
        // The lengths are asserted ahead of the lookups, so nothing a FindOrAdd call might insert
        // can count towards them.
        ASSERT_EQ(2u, p->m_oFirst.GetLength());
        EXPECT_FALSE(p->m_oFirst.FindOrAdd("Root:Child"));
        EXPECT_TRUE(p->m_oFirst.FindOrAdd("Root"));
        ASSERT_EQ(1u, p->m_oSecond.GetLength());
        EXPECT_TRUE(p->m_oSecond.FindOrAdd("Other"));
    }

    qCEditorMemoCamera oCameraText, oCameraBinary;
    ASSERT_TRUE(qEditorMemoLoadText(oCameraText, qEditorMemoText(oCamera)));
    qCMemoryBinaryStream oCameraStream;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(oCamera, oCameraStream));
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oCameraBinary, oCameraStream));
    for (unsigned int u = 0; u < 8; ++u)
    {
        EXPECT_EQ(oCamera.m_avPlacements[u], oCameraText.m_avPlacements[u]) << u;
        EXPECT_EQ(oCamera.m_avPlacements[u], oCameraBinary.m_avPlacements[u]) << u;
    }
}

TEST(qCEditorMemo, MinorZeroDataLoadsAsTheEditorWroteIt)
{
    // A tree view with one map of numbers: read, dropped, two empty maps.
    qCEditorMemoTreeViewStatus oTree;
    std::string sTree = qEditorMemoText(oTree);
    qEditorMemoReplace(sTree, "qCEditorMemoTreeViewStatus[56978649](1.1)", "qCEditorMemoTreeViewStatus[56978649](1.0)");
    // Two empty maps become one map with the single entry 7 -> true, whose key is a number where
    // today's maps hold strings.
    qEditorMemoReplace(sTree, "=C2\n{\nu|=0\n}\n=C2\n{\nu|=0\n}\n", "=C2\n{\nu|=1\nu|Key=7\nb|Value=1\n}\n");
    qCEditorMemoTreeViewStatus oTreeLoaded;
    // Gives the load something to clear; with an empty target the test would pass even if old
    // entries were left in place.
    oTreeLoaded.m_oFirst.AddOrSet("Stale", true);
    ASSERT_TRUE(qEditorMemoLoadText(oTreeLoaded, sTree)) << sTree;
    EXPECT_EQ(0u, oTreeLoaded.m_oFirst.GetLength());
    EXPECT_EQ(0u, oTreeLoaded.m_oSecond.GetLength());

    // A camera with two vectors: the other six stay at the origin.
    qCEditorMemoCamera oCamera;
    oCamera.m_avPlacements[0] = qCVec3(1, 2, 3);
    oCamera.m_avPlacements[1] = qCVec3(4, 5, 6);
    std::string sCamera = qEditorMemoText(oCamera);
    qEditorMemoReplace(sCamera, "qCEditorMemoCamera[32347560](1.1)", "qCEditorMemoCamera[32347560](1.0)");
    std::string sSix;
    // Six vectors of three floats make 18 zero lines, the text of slots 2 to 7.
    for (unsigned int u = 0; u < 18; ++u)
        sSix += "f|=0\n";
    // The 6 is the last component of slot 1, so anchoring on it removes the zeros that follow the
    // two old vectors and no others.
    qEditorMemoReplace(sCamera, "f|=6\n" + sSix, "f|=6\n");
    qCEditorMemoCamera oCameraLoaded;
    ASSERT_TRUE(qEditorMemoLoadText(oCameraLoaded, sCamera)) << sCamera;
    EXPECT_EQ(qCVec3(4, 5, 6), oCameraLoaded.m_avPlacements[1]);
    for (unsigned int u = 2; u < 8; ++u)
        EXPECT_EQ(qCVec3::Null, oCameraLoaded.m_avPlacements[u]) << u;
}
