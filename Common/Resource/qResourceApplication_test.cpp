#include "Common/Resource/qResourceApplication.h"

#include <gtest/gtest.h>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Resource/qArchiveManager.h"

TEST(qCResourceApplication, KindAndResourceFolder)
{
    qCResourceApplication oApplication("Tool"_qs, "ToolResources/"_qs);
    EXPECT_TRUE(oApplication.GetResourceFolder().Equals("ToolResources/"));
    EXPECT_TRUE(oApplication.GetName().Equals("Tool"));
    struct Case
    {
        unsigned int m_uKind;
        bool m_bIs;
    } const aCases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
    for (Case const& c : aCases)
        EXPECT_EQ(oApplication.IsKind(c.m_uKind), c.m_bIs) << c.m_uKind;
    EXPECT_EQ(*qCTSingleton<qIApplication>::_GrabPointer(), &oApplication);
}

TEST(qCResourceApplication, RootSetUpHonoursTheFolderOverride)
{
    // Neither folder exists, so the root is the last candidate of the search,
    // ending with the folder asked for.
    qCResourceApplication oApplication("Tool"_qs, "qNoSuchToolResources/"_qs);
    _qResourceApplicationSetupRscDir(true);
    EXPECT_TRUE(g_oArchiveManager.GetRootDirectory().EndsWith("/qNoSuchToolResources/"_qs))
        << g_oArchiveManager.GetRootDirectory().m_sz;
    g_oArchiveManager.ShutDown();

    oApplication.GrabCommandLine().Add("-ord=qNoSuchOtherResources/"_qs);
    EXPECT_TRUE(oApplication.GetRscDir().Equals("qNoSuchOtherResources/"));
    _qResourceApplicationSetupRscDir(true);
    EXPECT_TRUE(g_oArchiveManager.GetRootDirectory().EndsWith("/qNoSuchOtherResources/"_qs))
        << g_oArchiveManager.GetRootDirectory().m_sz;
    // Terminating does nothing; the root stays for the whole run.
    _qResourceApplicationSetupRscDir(false);
    EXPECT_TRUE(g_oArchiveManager.GetRootDirectory().EndsWith("/qNoSuchOtherResources/"_qs));
    g_oArchiveManager.ShutDown();

    // The function is registered at 9501: after the memory functions, before
    // the settings file is named.
    unsigned int uFound = 0;
    auto* const pList = qCGlobalFunction::GetGlobalList();
    ASSERT_NE(pList, nullptr);
    for (qCGlobalFunction* p = pList->GetFirst(); !pList->IsEnd(p); p = p->GetNext())
        if (p->m_pfFunction == &_qResourceApplicationSetupRscDir)
        {
            ++uFound;
            EXPECT_EQ(p->GetPriority(), 9501u);
        }
    EXPECT_EQ(uFound, 1u);
}
