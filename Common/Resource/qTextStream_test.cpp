// Text resources through their library, and the resource application's
// flush of unheld resources when memory runs low.
#include <gtest/gtest.h>

#include <string>

#include "Common/Resource/qResourceApplication.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Resource/qTextStream.h"

namespace
{
// Runs text resources through the real managers on a temporary tree with a single script in it.
// The archive manager is started and has scanned the tree before the library manager is given its
// address, and the shutdown goes the other way round. One test follows the path through loading,
// unloading and a missing file; the other checks that low memory drops a released resource and
// spares a held one.
class qCTextStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_oTree.Add("Scripts/Intro.gm", "intro");
        // Written before the scan, which is handed the path of this file.
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oTree / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
    }
    void TearDown() override
    {
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }

    // Destroyed with the fixture, which is after TearDown has shut both managers down.
    qCTestResourceTree m_oTree;
};

// The cast is not checked and the result is dereferenced, so it takes only non-null pointers that
// came from qCTextStream::Request.
qCTextStream& _Of(qCTResourcePtr<qIResource> const& a_rp) { return *static_cast<qCTextStream*>(a_rp.Get()); }
} // namespace

TEST_F(qCTextStreamTest, KeepsItsSourcePath)
{
    qCTResourcePtr<qIResource> const pIntro = qCTextStream::Request(qCResourceRef("Scripts"_qs, "Intro.gm"_qs, nullptr),
                                                                    qCRscRequest::Default);
    ASSERT_NE(pIntro.Get(), nullptr);
    EXPECT_FALSE(_Of(pIntro).m_bDefaultLoaded);
    EXPECT_EQ(std::string(_Of(pIntro).GetPath().m_sz), m_oTree / "Scripts/Intro.gm");
    _Of(pIntro).Unload();
    EXPECT_EQ(_Of(pIntro).GetPath().GetLength(), 0u);

    // A missing file still gives an object, not null: the default one, with its flag set and no
    // path.
    qCTResourcePtr<qIResource> const pMissing =
        qCTextStream::Request(qCResourceRef("Scripts"_qs, "Missing.gm"_qs, nullptr), qCRscRequest::Default);
    ASSERT_NE(pMissing.Get(), nullptr);
    EXPECT_TRUE(_Of(pMissing).m_bDefaultLoaded);
    EXPECT_EQ(_Of(pMissing).GetPath().GetLength(), 0u);

    qCTString<char> const* const psExtensions = TryGetResourceFileExtensions(*qCTRegisterClass<qCTextStream>::MetaClass());
    ASSERT_NE(psExtensions, nullptr);
    EXPECT_TRUE(psExtensions->Equals("*.gm"));
}

TEST_F(qCTextStreamTest, LowMemoryFlushesWhatNobodyHolds)
{
    qCResourceApplication oApplication("Tool"_qs, "ToolResources/"_qs);
    qCTResourcePtr<qIResource> pHeld = qCTextStream::Request(qCResourceRef("Scripts"_qs, "Intro.gm"_qs, nullptr),
                                                             qCRscRequest::Default);
    {
        // The end of this block releases the only pointer the test has to this resource. The tree
        // holds no Other.gm, so it is a default resource, and it is counted like the others.
        qCTResourcePtr<qIResource> const pReleased =
            qCTextStream::Request(qCResourceRef("Scripts"_qs, "Other.gm"_qs, nullptr), qCRscRequest::Default);
    }
    // Counted after the release: the resource stays in its library until the flush, which then
    // lowers the count by exactly one.
    unsigned int const uBefore = g_oLibraryManager.CountFileResources();
    oApplication.OnLowMemory();
    EXPECT_EQ(g_oLibraryManager.CountFileResources(), uBefore - 1);
    EXPECT_TRUE(_Of(pHeld).GetPath().EndsWith("Scripts/Intro.gm"_qs));
}
