// The relayout of a built tree of 1,000 descriptions at 1920 by 1080 (every
// window placed, sized and turned, element classes told) beside a plain
// recursion computing the same rectangles into an array.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUIWindowMgr.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Builds one tree of descriptions and times two ways of working out its rectangles. This helper
// links a new node to its parent in both directions and derives its place and size from a running
// index, so siblings differ but every run gets the same tree. The scene builds windows from the
// finished tree once; UpdateWindowsRectRec then lays those out, while PlainRec follows the same
// child links and only stores rectangles. Both start from the same root rectangle.
qC2dElementDesc* _AddDesc(qC2dElementDesc& a_roParent, int a_iIndex)
{
    qC2dElementDesc* const p =
        static_cast<qC2dElementDesc*>(qCTRegisterClass<qC2dElementDesc>::MetaClass()->CreateObject());
    p->m_pParent = &a_roParent;
    p->m_oPos.m_fPosX = 0.1f * static_cast<float>(a_iIndex % 10);
    p->m_oPos.m_fPosY = 0.05f * static_cast<float>(a_iIndex % 20);
    p->m_fSizeX = 0.3f + 0.01f * static_cast<float>(a_iIndex % 7);
    // Every third index gets a height of 0, so the layout meets that input too. Index 37 gives
    // position (0.7, 0.85) and size 0.32 by 0.25.
    p->m_fSizeY = a_iIndex % 3 == 0 ? 0.0f : 0.25f;
    p->m_oPivot.m_fPosX = p->m_oPivot.m_fPosY = 0.5f;
    a_roParent.m_vpChildren.AddParam(p);
    return p;
}

// A root, 9 children, each with 10 children of 10: 1,000 nodes, built once.
struct qSLayoutScene
{
    qCUIWindowMgr m_oMgr;
    qCUIDesktop* m_pDesktop;
    qC2dElementDesc m_oRoot;
    qCIntRect const m_oRootRect{0, 0, 1920, 1080};
    std::vector<qCIntRect> m_vRects;

    qSLayoutScene()
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
        m_pDesktop = m_oMgr._AddDesktop(nullptr);
        m_pDesktop->SetSize(1920, 1080, true);
        int iIndex = 0;
        for (int a = 0; a < 9; ++a)
        {
            qC2dElementDesc* const pA = _AddDesc(m_oRoot, iIndex++);
            for (int b = 0; b < 10; ++b)
            {
                qC2dElementDesc* const pB = _AddDesc(*pA, iIndex++);
                for (int c = 0; c < 10; ++c)
                    _AddDesc(*pB, iIndex++);
            }
        }
        // 1 + 9 + 90 + 900 nodes. PlainRec writes through a bare pointer without a bounds check,
        // so this must match the tree.
        m_vRects.resize(1000);
        m_oRoot.Build(*m_pDesktop);
    }
    ~qSLayoutScene()
    {
        // The windows hang under the desktop, so they are destroyed before it is removed.
        m_oRoot.Destroy(false);
        m_oMgr._RemoveDesktop(*m_pDesktop);
    }

    // Writes in preorder and returns the next free slot. A parent's rectangle must be finished
    // before its children are computed from it.
    qCIntRect* PlainRec(qC2dElementDesc const& a_roDesc, qCIntRect const& a_roParent, qCIntRect* a_pOut)
    {
        qCIntRect& roOut = *a_pOut++;
        a_roDesc.ComputeLocalRect(m_oRootRect, a_roParent, roOut);
        for (unsigned int u = 0; u < a_roDesc.m_vpChildren.GetLength(); ++u)
            a_pOut = PlainRec(*a_roDesc.m_vpChildren[u], roOut, a_pOut);
        return a_pOut;
    }
};

void BM_UpdateWindowsRectRec(benchmark::State& a_roState)
{
    qSLayoutScene oScene;
    for (auto _ : a_roState)
    {
        oScene.m_oRoot.UpdateWindowsRectRec(oScene.m_oRootRect);
        benchmark::DoNotOptimize(oScene.m_oRoot.m_pWindow->m_Rect);
    }
}
BENCHMARK(BM_UpdateWindowsRectRec);

void BM_PlainRecursion(benchmark::State& a_roState)
{
    qSLayoutScene oScene;
    for (auto _ : a_roState)
    {
        oScene.PlainRec(oScene.m_oRoot, oScene.m_oRootRect, oScene.m_vRects.data());
        benchmark::DoNotOptimize(oScene.m_vRects.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainRecursion);
} // namespace
