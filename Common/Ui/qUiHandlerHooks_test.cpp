// The property UI handlers' hooks: each registered once at its priority, in
// the order of its file, and inert through a start-up and shut-down.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/qUiHandlerHooks.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct qSUiHandlerHook
{
    qCGlobalFunction::tFunction m_pf;
    unsigned int m_uPriority;
    unsigned int m_uFile;                                  // hooks of one file share a number
};

qSUiHandlerHook const c_aUiHandlerHooks[] = {
    {&_qGamePtrUiHandler, 3900, 0},
    {&_qGoStateUiHandler, 3900, 0},
    {&_qIRsSettingsGroupUiHandler, 3900, 0},
    {&_qCreateVariantUiHandlers, 6000, 1},
    {&_qCreateUniqueIdFieldsUiHandlers, 3900, 2},
    {&_qCreateKernelUiHandlers, 6000, 2},
    {&_qLocalSentenceUiHandlers, 3900, 3},
    {&_qCreateRootClassDefaultUiHandlers, 5000, 4},
    {&_qClearValuesUiReflectionClipboard, 0, 5},
    {&_qRenderUiHandlers, 3900, 6},
    {&_qVisualEffectParticleUiHandler, 3900, 6},
    {&_qParticleSettingUiHandler, 3900, 6},
    {&_qCreateCollectionUiHandlers, 6000, 7},
    {&_qCreateMathSpecificAccessUiHandlers, 6000, 8},
    {&_qCreateMathAdditionnalAccessUiHandlers, 3900, 8},
    {&_qCreateEventTrackUiHandlers, 3900, 8},
    {&_qCreateLine3dUiHandlers, 3900, 8},
    {&_qExternalValuesUiHandlers, 3900, 9},
};

// The registrations of the hooks, in the global list's order.
std::vector<std::pair<qCGlobalFunction*, unsigned int>> qUiHandlerHooksFound()
{
    std::vector<std::pair<qCGlobalFunction*, unsigned int>> v;
    qCTNodeList<qCGlobalFunction, 0>* const pList = qCGlobalFunction::GetGlobalList();
    if (!pList)
        return v;
    for (qCGlobalFunction* p = pList->GetFirst(); !pList->IsEnd(p); p = p->GetNext())
        for (unsigned int u = 0; u < std::size(c_aUiHandlerHooks); ++u)
            if (p->m_pfFunction == c_aUiHandlerHooks[u].m_pf)
                v.emplace_back(p, u);
    return v;
}
} // namespace

// The start-up environment has sorted the list once (sorting again would
// turn equal priorities round).
TEST(qUiHandlerHooks, EachIsRegisteredOnceAtItsPriorityInItsFilesOrder)
{
    auto const v = qUiHandlerHooksFound();
    ASSERT_EQ(18u, v.size());
    std::vector<unsigned int> vSeen(std::size(c_aUiHandlerHooks), 0);
    for (unsigned int k = 0; k < v.size(); ++k)
    {
        qSUiHandlerHook const& r = c_aUiHandlerHooks[v[k].second];
        ++vSeen[v[k].second];
        EXPECT_EQ(r.m_uPriority, v[k].first->GetPriority()) << v[k].second;
        // Equal priorities keep the registration order, which is the file's.
        for (unsigned int j = 0; j < k; ++j)
        {
            qSUiHandlerHook const& rEarlier = c_aUiHandlerHooks[v[j].second];
            if (rEarlier.m_uFile == r.m_uFile && rEarlier.m_uPriority == r.m_uPriority)
            {
                EXPECT_LT(v[j].second, v[k].second);
            }
        }
    }
    for (unsigned int u = 0; u < vSeen.size(); ++u)
        EXPECT_EQ(1u, vSeen[u]) << u;
}

TEST(qUiHandlerHooks, StartUpAndShutDownRunThemAndChangeNothing)
{
    auto const v = qUiHandlerHooksFound();
    ASSERT_EQ(18u, v.size());
    auto const IsHook = [&v](qCGlobalFunction const* a_p) {
        for (auto const& r : v)
            if (r.first == a_p)
                return true;
        return false;
    };
    qCTNodeList<qCGlobalFunction, 0>* const pList = qCGlobalFunction::GetGlobalList();
    std::vector<bool> vOthers;
    for (qCGlobalFunction* p = pList->GetFirst(); !pList->IsEnd(p); p = p->GetNext())
        if (!IsHook(p))
            vOthers.push_back(p->IsInvoked());
    // Each hook's start-up and shut-down (in whichever order its state asks),
    // then back as it was: nothing else moves.
    unsigned int uRun = 0;
    for (auto const& r : v)
    {
        bool const bWas = r.first->IsInvoked();
        uRun += r.first->Invoke(!bWas) ? 1u : 0u;
        EXPECT_EQ(!bWas, r.first->IsInvoked());
        EXPECT_TRUE(r.first->Invoke(bWas));
        EXPECT_EQ(bWas, r.first->IsInvoked());
    }
    EXPECT_EQ(18u, uRun);
    std::vector<bool> vAfter;
    for (qCGlobalFunction* p = pList->GetFirst(); !pList->IsEnd(p); p = p->GetNext())
        if (!IsHook(p))
            vAfter.push_back(p->IsInvoked());
    EXPECT_EQ(vOthers, vAfter);
    EXPECT_EQ(18u, qUiHandlerHooksFound().size());
}
