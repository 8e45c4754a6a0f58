// Changing an animatic's animation: unloaded, only the reference changes;
// loaded, the new animation loads with the request of the previous load.
#include "Common/Animatic/qAnimatic.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResource_testutil.h"

namespace qAnimaticSetAnimTest
{
// Two keys of a matrix text animation, moving along x.
std::string TwoKeyAnimationText()
{
    return "1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1\n1 0 0 0 0 1 0 0 0 0 1 0 2 2 3 1\n";
}

qCResourceRef AnimationRef(char const* a_szPath)
{
    return qCResourceRef("Anims"_qs, qCTStr<char>(a_szPath), qCTRegisterClass<qCAnimation>::MetaClass(), false);
}
} // namespace qAnimaticSetAnimTest

using namespace qAnimaticSetAnimTest;

TEST(qCAnimatic, SetAnimReloadsWithThePreviousRequest)
{
    qCTestResourceTree oTree;
    oTree.Add("Anims/Walk.anm.bak", TwoKeyAnimationText());
    oTree.Add("Anims/Run.anm.bak", TwoKeyAnimationText());
    oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
    g_oArchiveManager.Init(qCTStr<char>(oTree.Path().c_str()));
    g_oArchiveManager.ScanArchives(qCTStr<char>((oTree / "EngineSettings.ini").c_str()));
    g_oLibraryManager.Init(&g_oArchiveManager);
    {
        // Unloaded: the reference only.
        qCAnimatic oIdle;
        oIdle.SetAnim(AnimationRef("Walk.anm.bak"));
        EXPECT_STREQ(oIdle.m_rrAnimation.m_sStreamId.m_sz, "Walk.anm.bak");
        EXPECT_EQ(oIdle.m_rrAnimation.GetResource(), nullptr);

        // Loaded without cooking (the only way these sources load): the new one too.
        qCAnimatic o;
        o.m_rrAnimation = AnimationRef("Walk.anm.bak");
        ASSERT_TRUE(o.LoadIfNotNull(qCRscRequest(qCRscRequest::c_uNoCooking)));
        qCAnimation const* const pWalk = o.m_rrAnimation.GetResource();
        ASSERT_NE(pWalk, nullptr);
        ASSERT_FALSE(pWalk->m_bDefaultLoaded);
        o.SetAnim(AnimationRef("Run.anm.bak"));
        EXPECT_STREQ(o.m_rrAnimation.m_sStreamId.m_sz, "Run.anm.bak");
        qCAnimation const* const pRun = o.m_rrAnimation.GetResource();
        ASSERT_NE(pRun, nullptr);
        EXPECT_NE(pRun, pWalk);
        EXPECT_FALSE(pRun->m_bDefaultLoaded);
        EXPECT_EQ(pRun->m_oRequest, qCRscRequest(qCRscRequest::c_uNoCooking));
        EXPECT_TRUE(pRun->m_sSourcePath.Str().EndsWith("Run.anm.bak"_qs));
        o.Unload();
    }
    g_oLibraryManager.ForceFlushDynamicAndFileResources();
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
}
