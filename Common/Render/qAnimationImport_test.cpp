// The text import of matrices: a key a line, 24 lines a second, the Z row
// negated, stopping at the first line that is not 16 numbers; through a
// resource request and for a file that cannot be read.
#include "Common/Render/qAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResource_testutil.h"

namespace
{
// A matrix line as the exporting tool writes it, its Z row pointing the other
// way: the identity, or a quarter turn about y (x to -z, z to x), then the
// translation (x, 2, 3).
std::string _qImportLine(float a_fX, bool a_bTurned = false, char const* a_szEnd = "\n")
{
    char ac[256];
    if (a_bTurned)
        std::snprintf(ac, sizeof(ac), "0 0 -1 0 0 1 0 0 -1 0 0 0 %g 2 3 1%s", static_cast<double>(a_fX), a_szEnd);
    else
        std::snprintf(ac, sizeof(ac), "1 0 0 0 0 1 0 0 0 0 -1 0 %g 2 3 1%s", static_cast<double>(a_fX), a_szEnd);
    return ac;
}
}  // namespace

TEST(qCAnimationImport, MatrixLinesTable)
{
    struct
    {
        char const* szWhat;
        std::string sText;
        unsigned int uKeys;
    } const aCases[] = {
        {"three lines", _qImportLine(1) + _qImportLine(2) + _qImportLine(3), 3},
        {"CRLF line ends", _qImportLine(1, false, "\r\n") + _qImportLine(2, false, "\r\n"), 2},
        {"no final line end", _qImportLine(1) + _qImportLine(2, false, ""), 2},
        {"stops at a short line", _qImportLine(1) + "1 2 3 4 5 6 7 8\n" + _qImportLine(3), 1},
        {"stops at an empty line", _qImportLine(1) + "\n" + _qImportLine(3), 1},
        {"stops at a word", _qImportLine(1) + "1 0 0 0 0 1 0 0 0 0 -1 0 x 2 3 1\n", 1},
        {"stops at a NaN or an infinity", _qImportLine(1) + "nan 0 0 0 0 1 0 0 0 0 -1 0 0 2 3 1\n" + _qImportLine(3), 1},
        {"extra numbers on a line are left", "1 0 0 0 0 1 0 0 0 0 -1 0 5 2 3 1 9 9\n" + _qImportLine(2), 2},
        {"a short line is not completed from the next", "1 0 0 0 0 1 0 0\n0 0 -1 0 5 2 3 1\n", 0},
        {"nothing", "", 0},
    };
    for (auto const& c : aCases)
    {
        qCAnimationTrack oTrack;
        EXPECT_EQ(qCAnimation::ImportMatrixLines(c.sText.data(), c.sText.size(), oTrack), c.uKeys) << c.szWhat;
        ASSERT_EQ(oTrack.GetKeyCount(), c.uKeys) << c.szWhat;
        ASSERT_EQ(oTrack.m_vfTimes.GetLength(), c.uKeys) << c.szWhat;
        for (unsigned int u = 0; u < c.uKeys; ++u)
            EXPECT_NEAR(oTrack.m_vfTimes[u], float(u) / 24.0f, 1e-6f) << c.szWhat;
    }

    // The Z row is negated before the rotation is taken: the tool's frames
    // read as rotations; the translation row is kept.
    std::string const sTurn = _qImportLine(4) + _qImportLine(5, true);
    qCAnimationTrack oTrack;
    ASSERT_EQ(qCAnimation::ImportMatrixLines(sTurn.data(), sTurn.size(), oTrack), 2u);
    qCQuaternion const& q0 = oTrack.m_vKeys[0].m_qRotation;
    EXPECT_NEAR(std::fabs(q0.m_fW), 1.0f, 1e-5f) << "the identity";
    EXPECT_FLOAT_EQ(oTrack.m_vKeys[0].m_v3Translation.m_fX, 4.0f);
    EXPECT_FLOAT_EQ(oTrack.m_vKeys[0].m_v3Translation.m_fZ, 3.0f);
    qCMatrix4 m;
    m.SetOrientation(oTrack.m_vKeys[1].m_qRotation);
    EXPECT_NEAR(m.GetRow(0).m_fZ, -1.0f, 1e-5f) << "x to -z";
    EXPECT_NEAR(m.GetRow(2).m_fX, 1.0f, 1e-5f) << "z to x";
    EXPECT_NEAR(m.GetRow(1).m_fY, 1.0f, 1e-5f);
}

TEST(qCAnimationImport, ThroughARequestAndFromAMissingFile)
{
    qCTestResourceTree oTree;
    oTree.Add("Anims/Walk.anm.bak", _qImportLine(1) + _qImportLine(2) + "end\n");
    oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
    g_oArchiveManager.Init(qCTStr<char>(oTree.Path().c_str()));
    g_oArchiveManager.ScanArchives(qCTStr<char>((oTree / "EngineSettings.ini").c_str()));
    g_oLibraryManager.Init(&g_oArchiveManager);
    {
        qCTResourcePtr<qCAnimation> const p = qCAnimation::Request(
            qCResourceRef("Anims"_qs, "Walk.anm.bak"_qs, qCTRegisterClass<qCAnimation>::MetaClass(), false),
            qCRscRequest(qCRscRequest::c_uNoCooking));
        ASSERT_NE(p.Get(), nullptr);
        EXPECT_FALSE(p->m_bDefaultLoaded);
        ASSERT_EQ(p->m_vTracks.GetLength(), 1u);
        EXPECT_EQ(p->m_vTracks[0].m_sName.GetLength(), 0u);
        EXPECT_EQ(p->m_vTracks[0].GetKeyCount(), 2u);
        EXPECT_EQ(p->m_fDuration, 0.0f) << "the duration is left as it was";
        EXPECT_TRUE(p->m_sSourcePath.Str().EndsWith("Walk.anm.bak"_qs));
    }
    g_oLibraryManager.ForceFlushDynamicAndFileResources();
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();

    qCAnimation o;
    EXPECT_FALSE(o.ImportMatrixText((oTree / "Anims/Missing.anm.bak").c_str()));
    EXPECT_EQ(o.m_vTracks.GetLength(), 0u);
}
