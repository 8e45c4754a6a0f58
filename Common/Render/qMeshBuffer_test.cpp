// Mesh buffers: the stored form at every version gate, the default unit box,
// the lock bookkeeping that drives a device reinstall, and installs through
// a recording render module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// A mesh buffer stored under class version 1.<minor>: one vertex at
// (1, 2, 3) and one triangle, the box (-1, -2, -3)-(4, 5, 6) from 1.1, the
// extra float of 1.2, the bone distance 7.5 from 1.3.
std::string _MeshBufferText(unsigned int a_uMinor)
{
    std::string s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=4\n*Class0=qCMeshBuffer[5825](1." +
                    std::to_string(a_uMinor) +
                    ")<[6070]\n*Class1=qIResource[6070](1.1)<[126890]\n*Class2=qIApiObject[126890](1.0)<[1941868]\n"
                    "*Class3=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\n";
    if (a_uMinor >= 4)
        s += "b|=0\n";
    s += "u|=3\nuc|=0\n// typeof(_qCVector)\nu|Vector.Length=1\nu|=0\nu|=0\nu|=0\nuc|=0\n// typeof(_qCVector)\n"
         "u|Vector.Length=1\nf|=1\nf|=2\nf|=3\nf|=0\nf|=0\nf|=1\nf|=0\nf|=0\nf|r=1\nf|g=1\nf|b=1\nf|a=1\n"
         "// typeof(_qCVector)\nu|Vector.Length=0\ns|=\n// typeof(_qCVector)\nu|Vector.Length=0\n";
    if (a_uMinor >= 1)
        s += "f|=-1\nf|=-2\nf|=-3\nf|=4\nf|=5\nf|=6\n";
    if (a_uMinor == 2)
        s += "f|=9\n";
    if (a_uMinor >= 3)
        s += "f|=7.5\n";
    return s + "}\n";
}

// A mesh of a_uCount vertices along x, with one triangle.
void _FillLine(qSTriangleMesh& a_ro, unsigned int a_uCount)
{
    for (unsigned int u = 0; u < a_uCount; ++u)
    {
        qSVertex o;
        o.m_v3Position = qCVec3(float(u), 0.0f, 0.0f);
        a_ro.m_vVertices.AddParam(o);
    }
    qSTriangle oTriangle;
    oTriangle.Set(0, 1, 2);
    a_ro.m_vTriangles.AddParam(oTriangle);
}
} // namespace

TEST(qCMeshBuffer, LoadsEveryVersionGate)
{
    qCBox3 const oStored(qCVec3(-1.0f, -2.0f, -3.0f), qCVec3(4.0f, 5.0f, 6.0f));
    for (unsigned int uMinor = 0; uMinor <= 4; ++uMinor)
    {
        SCOPED_TRACE(uMinor);
        qCMeshBuffer o;
        ASSERT_TRUE(qTestLoadText(_MeshBufferText(uMinor), o));
        ASSERT_EQ(o.GetVertexCount(), 1u);
        EXPECT_EQ(o.GetTriangleCount(), 1u);
        EXPECT_EQ(o.m_oInstances.GetSingle()->m_vVertices[0].m_v3Position, qCVec3(1.0f, 2.0f, 3.0f));
        EXPECT_TRUE(o.m_oBox == (uMinor >= 1 ? oStored : qCBox3()));
        // 1.2's extra float must not be taken for the bone distance.
        EXPECT_EQ(o.m_fMaxDistanceBoneToVx, uMinor >= 3 ? 7.5f : 0.0f);
        // Any cut of the body fails the load.
        std::string const sText = _MeshBufferText(uMinor);
        qCMeshBuffer oCut;
        EXPECT_FALSE(qTestLoadText(sText.substr(0, sText.rfind("f|=")) + "}\n", oCut));
    }
}

TEST(qCMeshBuffer, InstancesSaveFlatUnlessTheyPlaceTheMesh)
{
    // One instance under the identity: stored as the single mesh.
    qCMeshBuffer oOne;
    _FillLine(*oOne.m_oInstances.AddNewMesh(qCMatrix4::Identity), 3);
    std::string const sOne = qTestSaveText(oOne);
    EXPECT_NE(sOne.find("{\nb|=0\n"), std::string::npos);
    qCMeshBuffer oOneBack;
    ASSERT_TRUE(qTestLoadText(sOne, oOneBack));
    EXPECT_TRUE(oOneBack.m_oInstances.IsFlattened());
    EXPECT_EQ(oOneBack.GetVertexCount(), 3u);
    EXPECT_EQ(qTestSaveText(oOneBack), sOne);

    // Two placements of one mesh keep their transforms.
    qCMeshBuffer oTwo;
    qSTriangleMesh* const pMesh = oTwo.m_oInstances.AddNewMesh(qCMatrix4::Identity);
    _FillLine(*pMesh, 3);
    qCMatrix4 mMoved = qCMatrix4::Identity;
    mMoved.m_af[3][1] = 10.0f;
    oTwo.m_oInstances.AddMesh(pMesh, mMoved);
    std::string const sTwo = qTestSaveText(oTwo);
    EXPECT_NE(sTwo.find("{\nb|=1\n"), std::string::npos);
    qCMeshBuffer oTwoBack;
    ASSERT_TRUE(qTestLoadText(sTwo, oTwoBack));
    EXPECT_EQ(oTwoBack.GetVertexCount(), 6u);
    oTwoBack.RecomputeBBox();
    EXPECT_EQ(oTwoBack.GetBBox().m_v3Max, qCVec3(2.0f, 10.0f, 0.0f));
}

TEST(qCMeshBuffer, DefaultIsTheUnitBox)
{
    qCMeshBuffer o;
    o.LoadDefault();
    EXPECT_TRUE(o.m_bDefaultLoaded);
    EXPECT_EQ(o.GetVertexCount(), 16u);
    EXPECT_EQ(o.GetTriangleCount(), 12u);
    EXPECT_TRUE(o.GetBBox() == qCBox3(qCVec3(-0.5f, -0.5f, -0.5f), qCVec3(0.5f, 0.5f, 0.5f)));
    qCTString<char> s;
    o.DumpInfo(s);
    EXPECT_STREQ(s.m_sz, "16 Vx 12 Tri");
    // Freed RAM reports no data.
    o.FreeRamData();
    o.DumpInfo(s);
    EXPECT_STREQ(s.m_sz, "0 Vx 0 Tri");
}

TEST(qCMeshBuffer, LockBookkeepingDrivesTheReinstall)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    qCMeshBuffer o;
    o.LoadDefault();
    o.InvalidateAllLockFlags();
    ASSERT_TRUE(o.InstallResource());
    EXPECT_EQ(oLog.m_s, "InstallMeshBuffer(16,12,ffffffff) ");
    EXPECT_EQ(o.m_uInstalledVertexCount, 16u);
    unsigned int uRam = 0, uVram = 0;
    o.EstimateMemorySize(uRam, uVram);
    EXPECT_EQ(uVram, 12u * 12 + 16u * 48);

    struct qSCase
    {
        char const* m_szName;
        unsigned int m_uBits;
        bool m_bKeepBox;
        float m_fExpectedMaxX;
        char const* m_szLog;
    };
    // The mesh moved by +2 on x between Lock and Unlock.
    qSCase const aCases[] = {
        {"positions", 0x1, false, 2.5f, "UninstallMeshBuffer InstallMeshBuffer(16,12,1) "},
        {"positions, kept box", 0x1, true, 0.5f, "UninstallMeshBuffer InstallMeshBuffer(16,12,1) "},
        {"colours only", 0x2, false, 0.5f, "UninstallMeshBuffer InstallMeshBuffer(16,12,2) "},
        {"nothing", 0x0, false, 0.5f, ""},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        o.LoadDefault();
        o.m_bKeepBox = r.m_bKeepBox;
        oLog.m_s.clear();
        o.Lock();
        EXPECT_EQ(o.m_uLockedVertexCount, 16u);
        for (qSVertex& rVertex : o.GrabSingle()->m_vVertices)
            rVertex.m_v3Position.m_fX += 2.0f;
        o.m_uChangeFlags = r.m_uBits;
        o.Unlock();
        EXPECT_FALSE(o.m_bLocked);
        EXPECT_EQ(o.GetBBox().m_v3Max.m_fX, r.m_fExpectedMaxX);
        EXPECT_EQ(oLog.m_s, r.m_szLog);
        EXPECT_EQ(o.m_uChangeFlags, 0u);
    }

    o.InvalidateAllLockFlags();
    EXPECT_EQ(o.m_uChangeFlags, 0xFFFFFFFFu);
    EXPECT_EQ(o.m_uLockedVertexCount, 0u);
    EXPECT_EQ(o.m_uLockedTriangleCount, 0u);
    ASSERT_TRUE(o.UninstallResource(false));
    EXPECT_EQ(o.m_uInstalledVertexCount, 0u);
    uVram = 0;
    o.EstimateMemorySize(uRam, uVram);
    EXPECT_EQ(uVram, 0u);
}

TEST(qCMeshBuffer, InstallKeepsOrFreesTheRamCopy)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    bool const bOldKeep = qCRenderSettings::Get().m_bKeepRamCopies;
    struct qSCase
    {
        bool m_bKeepSetting;
        unsigned int m_uRequest;
        bool m_bFail;
        unsigned int m_uVerticesAfter, m_uInstalledAfter;
    };
    qSCase const aCases[] = {
        {true, 1, false, 16, 16},
        {false, 1, false, 0, 16},
        {false, 1 | qCMeshBuffer::c_uRqKeepRam, false, 16, 16},
        {false, 1, true, 16, 0},   // a refused install keeps the data and no count
    };
    for (qSCase const& r : aCases)
    {
        qCRenderSettings::Grab().m_bKeepRamCopies = r.m_bKeepSetting;
        oModule.m_bFailMeshBuffers = r.m_bFail;
        qCMeshBuffer o;
        o.LoadDefault();
        o.m_oRequest = qCRscRequest(r.m_uRequest);
        EXPECT_EQ(o.InstallResource(), !r.m_bFail);
        EXPECT_EQ(o.GetVertexCount(), r.m_uVerticesAfter);
        EXPECT_EQ(o.m_uInstalledVertexCount, r.m_uInstalledAfter);
    }
    qCRenderSettings::Grab().m_bKeepRamCopies = bOldKeep;
}
