// Global references: the list they enter, and loading and unloading by group key.
#include <gtest/gtest.h>

#include "Common/Resource/qGlobalResourceRef.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Resource/qTextStream.h"

namespace
{
// Differs from the default request, so the test can tell which of the two a load has used.
qCRscRequest const c_oOwnRequest(9);
// Key 41: two with files, one with its own request, one empty; key 42: one.
qCTGlobalResourceRef<qCTextStream, 41> g_oIntro("Scripts", "Intro.gm");
qCTGlobalResourceRef<qCTextStream, 41> g_oOutro("Scripts", "Outro.gm", &c_oOwnRequest);
qCTGlobalResourceRef<qCTextStream, 41> g_oEmpty;
// Names the same file as g_oIntro, so only the key can keep it out of group 41.
qCTGlobalResourceRef<qCTextStream, 42> g_oOther("Scripts", "Intro.gm");
} // namespace

TEST(qIGlobalResourceRef, GroupsLoadAndUnloadByKey)
{
    qCTestResourceTree oTree;
    oTree.Add("Scripts/Intro.gm");
    oTree.Add("Scripts/Outro.gm");
    oTree.Write(oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
    // The archives have to be known before the library manager starts, since a request finds its
    // file through them.
    g_oArchiveManager.Init(qCTStr<char>(oTree.Path().c_str()));
    g_oArchiveManager.ScanArchives(qCTStr<char>((oTree / "EngineSettings.ini").c_str()));
    g_oLibraryManager.Init(&g_oArchiveManager);

    qIGlobalResourceRef::InitializeAll();
    EXPECT_EQ(g_oIntro.m_pClass, qCTRegisterClass<qCTextStream>::MetaClass());
    // The class is set for empty references as well; only loading skips them.
    EXPECT_EQ(g_oEmpty.m_pClass, qCTRegisterClass<qCTextStream>::MetaClass());

    qIGlobalResourceRef::LoadAll(41, qCRscRequest::Default);
    ASSERT_NE(g_oIntro.GetResource(), nullptr);
    EXPECT_TRUE(g_oIntro.GetResource()->GetPath().EndsWith("Scripts/Intro.gm"_qs));
    ASSERT_NE(g_oOutro.GetResource(), nullptr);
    // The reference's own request wins over the one passed to LoadAll, which g_oIntro gets.
    EXPECT_EQ(g_oOutro.GetResource()->m_oRequest, c_oOwnRequest);
    EXPECT_EQ(g_oIntro.GetResource()->m_oRequest, qCRscRequest::Default);
    EXPECT_EQ(g_oEmpty.GetResource(), nullptr);                   // empty references are skipped
    EXPECT_EQ(g_oOther.GetResource(), nullptr);                   // another key

    g_oOther.Load();                                              // no request of its own: the library's default
    ASSERT_NE(g_oOther.GetResource(), nullptr);
    EXPECT_EQ(g_oOther.GetResource()->m_oRequest, qCRscRequest::Default);

    qIGlobalResourceRef::UnloadAll(41);
    EXPECT_EQ(g_oIntro.GetResource(), nullptr);
    EXPECT_EQ(g_oOutro.GetResource(), nullptr);
    EXPECT_NE(g_oOther.GetResource(), nullptr);
    // Goes by no key: g_oOther outlived the unloading of group 41 and is released here.
    qIGlobalResourceRef::TerminateAll();
    EXPECT_EQ(g_oOther.GetResource(), nullptr);

    // The reverse of the order above: resources point at entries of the archives, so they go
    // first.
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
}

TEST(qIGlobalResourceRef, EntersTheListWhileItLives)
{
    auto const Count = [] {
        unsigned int u = 0;
        if (qIGlobalResourceRef::List* const pList = qIGlobalResourceRef::GetGlobalList())
            for (qIGlobalResourceRef* p = pList->GetFirst(); !pList->IsEnd(p); p = p->GetNext())
                ++u;
        return u;
    };
    // The static references of this program are in the list already, so only the difference is
    // compared.
    unsigned int const uBefore = Count();
    {
        // The constructor enters the object in the list and the destructor at the end of this
        // block takes it out, even for a const object.
        qCTGlobalResourceRef<qCTextStream, 43> const oLocal("Scripts", "Intro.gm");
        EXPECT_EQ(Count(), uBefore + 1);
    }
    EXPECT_EQ(Count(), uBefore);
}
