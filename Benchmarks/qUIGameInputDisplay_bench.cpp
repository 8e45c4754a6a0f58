// 200 input displays of four-key combos drawn in a frame through the UI
// drawer into a counting 2D module, beside a hand-written floor of the same
// required work (the definition found by id in the same list, the atlas and
// combo chosen, the truncated four-key layout, the same 800 quads through the
// drawer), and the drawer's bare batch of those 800 quads.
#include "Common/Engine/qGameInputDef.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// Three benchmarks share one scene type, which each of them builds before its timed loop. The
// scene registers 200 input definitions, adds one display window for each to a desktop, and
// publishes its definition list through the global g_pCGameInputDefList. An iteration makes a new
// drawer, sends it the quads and then flushes the 2D module, whose override only adds up counts.
// The count divided by the iterations becomes "quads/frame", which shows whether the three
// variants draw the same amount.
constexpr unsigned int c_uDisplays = 200;

// Overriding the hook that receives the batched rectangles keeps the batching cost in the
// measurement while no graphics API is called.
class qCQuadCounting2dModule : public qI2dRenderModule
{
public:
    char const* GetName() const override { return "QuadCounting2dModule"; }
    void InternalDraw2DTextures(qCTexture const*, qC2dUvRect const* a_pRects, unsigned int a_uCount, bool) override
    {
        m_uQuads += a_uCount;
        // Reading the last rectangle makes the batch contents matter to the result. The index
        // needs a_uCount of at least 1, because the subtraction is unsigned.
        m_fSink += a_pRects[a_uCount - 1].m_fLeft;
    }
    unsigned long m_uQuads = 0;
    float m_fSink = 0.0f;
};

// Members are destroyed in reverse order, so the texture goes before the list whose atlas points
// at it. The destructor therefore has to undo that link by hand.
struct qSInputDisplayScene
{
    qCQuadCounting2dModule m_o2d;
    qCUIWindowMgr m_oMgr;
    qCUIDesktop* m_pDesktop = nullptr;
    qCGameInputDefList m_oList;
    qCTexture m_oTexture;
    std::vector<qCUIGameInputDisplay*> m_vpDisplays;
    std::vector<qCIntRect> m_vRects;
    std::vector<std::string> m_vsIds;

    qSInputDisplayScene()
    {
        // The static makes this run once per process, although a scene is built for each benchmark
        // run. The comma operator guarantees that Sort comes before InvokeAll.
        static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true, 3700, 7000), true);
        (void)s_bStarted;
        // Set before any display exists. The pointer refers to a member of this scene, so the
        // destructor clears it again.
        g_pCGameInputDefList = &m_oList;
        m_pDesktop = m_oMgr._AddDesktop(nullptr);
        m_pDesktop->SetSize(1920, 1080, true);
        // No pixels are loaded. The size is needed to turn atlas coordinates into pixels, and the
        // state is set by hand because no loader runs.
        m_oTexture._SetDimensions(qCUInt2(256, 128));
        m_oTexture.SetResourceState(qIResource::Loaded);
        qCGameInputAtlas* const pPad = m_oList.AddInputAtlas();
        pPad->SetDefaultPadLayout();
        pPad->m_pTexture._Set(&m_oTexture);
        // Only the first atlas has been given a layout and a texture; the second is created in the
        // argument and left as it is.
        m_oList.Initialize(pPad, m_oList.AddInputAtlas(), false);
        for (unsigned int u = 0; u < c_uDisplays; ++u)
        {
            // Only the first and third keys vary, with u % 4, so there are four different combos:
            // u = 0 gives 94, 95, 106, 110 and u = 5 gives 95, 95, 107, 110.
            m_vsIds.push_back("Input " + std::to_string(u));
            qCGameInputCombo const oPad(static_cast<qSInputKey::EType>(94 + u % 4), static_cast<qSInputKey::EType>(95),
                                        static_cast<qSInputKey::EType>(106 + u % 4), static_cast<qSInputKey::EType>(110));
            m_oList.AddInputDef(qCTStr<char>(m_vsIds.back().c_str()), qCGameInputCombo::None, oPad);
            qCUIGameInputDisplay* const p = new qCUIGameInputDisplay();
            m_pDesktop->AddChild(*p);
            p->SetInputId(qCTStr<char>(m_vsIds.back().c_str()));
            m_vpDisplays.push_back(p);
            // Twenty rectangles per row. For u = 47 the corner is (7 * 90, 2 * 100) = (630, 200).
            // The last one ends at (1793, 961), inside the 1920 by 1080 clip.
            m_vRects.push_back(qCIntRect(static_cast<int>(u % 20) * 90, static_cast<int>(u / 20) * 100, 83, 61));
        }
    }
    ~qSInputDisplayScene()
    {
        // Detach the texture before Clear, while the atlas can still be fetched from the list.
        m_oList.GetDefaultPadAtlas()->m_pTexture._Set(nullptr);
        m_oList.Clear();
        g_pCGameInputDefList = nullptr;
        m_oMgr._RemoveDesktop(*m_pDesktop);
        m_oMgr.FreeModuleResources();
    }
    // The benchmarks draw without going through a desktop render, so the clip rectangle is set
    // here to the desktop's size.
    static qCUiDrawer MakeDrawer()
    {
        qCUiDrawer o;
        o.m_oUiClip = qCIntRect(0, 0, 1920, 1080);
        return o;
    }
};

// Rounds toward zero, so 41.5 becomes 41.
int Trunc(float a_f) { return static_cast<int>(a_f); }

void BM_InputDisplays(benchmark::State& a_roState)
{
    qSInputDisplayScene oScene;
    for (auto _ : a_roState)
    {
        qCUiDrawer oDrawer = qSInputDisplayScene::MakeDrawer();
        for (unsigned int u = 0; u < c_uDisplays; ++u)
        {
            qCIntRect const& r = oScene.m_vRects[u];
            // StaticDraw takes two corners, while the stored rectangle holds a corner and a size.
            qCInt2 const i2Br(r.m_i2TopLeft.m_iX + r.m_i2Size.m_iX, r.m_i2TopLeft.m_iY + r.m_i2Size.m_iY);
            qCUIGameInputDisplay::StaticDraw(oDrawer, r.m_i2TopLeft, i2Br, oScene.m_vpDisplays[u]->m_sInputId, 1.0f,
                                             *oScene.m_vpDisplays[u]);
        }
        // Flushing inside the loop charges the batch to the frame that filled it and brings its
        // quads into the count.
        oScene.m_o2d.Flush2DTextureBuffer();
    }
    a_roState.counters["quads/frame"] =
        static_cast<double>(oScene.m_o2d.m_uQuads) / static_cast<double>(a_roState.iterations());
}

// The floor: the same lookup, choice, truncated layout and quads, with
// nothing a general display needs (no other key counts, labels or pluses).
void BM_InputDisplaysFloor(benchmark::State& a_roState)
{
    qSInputDisplayScene oScene;
    qCGameInputDefList const& roList = oScene.m_oList;
    for (auto _ : a_roState)
    {
        qCUiDrawer oDrawer = qSInputDisplayScene::MakeDrawer();
        for (unsigned int u = 0; u < c_uDisplays; ++u)
        {
            // The result is used unchecked because the scene registered a definition for each of
            // these ids.
            qCGameInputDef const* const pDef = roList.FindInputDef(oScene.m_vpDisplays[u]->m_sInputId);
            qCGameInputAtlas const* const pAtlas = roList.GetCurrentAtlas();
            qCGameInputCombo const& roCombo = pDef->GetCurrentPlatformKey();
            qCTexture const* const pTexture = pAtlas->GetTexture();
            float const fW = static_cast<float>(pTexture->GetWidth()), fH = static_cast<float>(pTexture->GetHeight());
            qCIntRect const& r = oScene.m_vRects[u];
            float const F = oScene.m_vpDisplays[u]->m_fFourKeysScale;
            // One key's size, cut to whole pixels before the positions are derived, so
            // neighbouring keys share an edge. With a scale of 0.5, 83 by 61 gives 41 by 30.
            qCInt2 const E(Trunc(static_cast<float>(r.m_i2Size.m_iX) * F), Trunc(static_cast<float>(r.m_i2Size.m_iY) * F));
            qCInt2 aPos[4];
            // The first key sits above the middle of a row of three. For a 41 by 30 key it is at
            // (41, 15) from the corner, and the others are at x = 0, 41 and 82 with y = 45.
            aPos[0] = qCInt2(r.m_i2TopLeft.m_iX + E.m_iX, r.m_i2TopLeft.m_iY + Trunc(0.5f * static_cast<float>(E.m_iY)));
            for (int i = 1; i < 4; ++i)
                aPos[i] = qCInt2(r.m_i2TopLeft.m_iX + (i - 1) * E.m_iX,
                                 r.m_i2TopLeft.m_iY + Trunc(1.5f * static_cast<float>(E.m_iY)));
            for (int i = 0; i < 4; ++i)
            {
                qC2dQuadUv const& roUv = *pAtlas->GetKeyUv(roCombo.m_aeKeys[i]);
                // Atlas coordinates are fractions, while the drawer is given pixels: (0.25, 0.5)
                // on the 256 by 128 texture becomes (64, 64).
                oDrawer.Draw2DTexure(pTexture, qCVec2(roUv.m_av[0].m_fX * fW, roUv.m_av[0].m_fY * fH),
                                     qCVec2(roUv.m_av[1].m_fX * fW, roUv.m_av[1].m_fY * fH),
                                     qCVec2(roUv.m_av[2].m_fX * fW, roUv.m_av[2].m_fY * fH),
                                     qCVec2(roUv.m_av[3].m_fX * fW, roUv.m_av[3].m_fY * fH), aPos[i],
                                     qCInt2(aPos[i].m_iX + E.m_iX, aPos[i].m_iY + E.m_iY), qColors::White, true);
            }
        }
        oScene.m_o2d.Flush2DTextureBuffer();
    }
    a_roState.counters["quads/frame"] =
        static_cast<double>(oScene.m_o2d.m_uQuads) / static_cast<double>(a_roState.iterations());
}

// The 800 quads alone, rectangles and texture pixels ready.
void BM_InputDisplaysBareBatch(benchmark::State& a_roState)
{
    qSInputDisplayScene oScene;
    std::vector<qCInt2> vPos;
    // Positions are worked out before timing, 80 to a row at a pitch of 24: u = 85 gives (120,
    // 24).
    for (unsigned int u = 0; u < c_uDisplays * 4; ++u)
        vPos.push_back(qCInt2(static_cast<int>(u % 80) * 24, static_cast<int>(u / 80) * 24));
    for (auto _ : a_roState)
    {
        qCUiDrawer oDrawer = qSInputDisplayScene::MakeDrawer();
        for (qCInt2 const& i2 : vPos)
            oDrawer.Draw2DTexure(&oScene.m_oTexture, qCVec2(0.0f, 0.0f), qCVec2(32.0f, 0.0f), qCVec2(32.0f, 32.0f),
                                 qCVec2(0.0f, 32.0f), i2, qCInt2(i2.m_iX + 20, i2.m_iY + 15), qColors::White, true);
        oScene.m_o2d.Flush2DTextureBuffer();
    }
    a_roState.counters["quads/frame"] =
        static_cast<double>(oScene.m_o2d.m_uQuads) / static_cast<double>(a_roState.iterations());
}
} // namespace

BENCHMARK(BM_InputDisplays);
BENCHMARK(BM_InputDisplaysFloor);
BENCHMARK(BM_InputDisplaysBareBatch);
BENCHMARK_MAIN();
