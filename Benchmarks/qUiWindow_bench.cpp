// A steady frame of 1,000 skinned windows in vertical layouts, a tenth of them
// fading (updates, one mouse injection, the tree drawn into a counting 2D
// module) beside Dear ImGui building 1,000 framed widgets without a back end;
// and 1,000 children added under auto-sized parents beside one layout pass.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

namespace
{
// Times a steady UI frame, the matching ImGui frame, and the building and destroying of a window
// tree. The 2D module here counts stretched-bitmap draws at their entry point and does nothing
// more with them, so no batching or graphics work is measured. qSUiScene holds the modules, the
// manager and a desktop, and its Frame runs updates, mouse and drawing in that order. The last
// benchmark needs no frames: it fills and destroys a layout on each pass, with the root either
// locked or unlocked.
class qCCounting2dModule : public qI2dRenderModule
{
public:
    char const* GetName() const override { return "Counting2dModule"; }
    void Draw2DSplitStretchBitmap(qCTexture const*, qCInt2 const&, qCInt2 const&, qCInt2 const&, qCInt2 const&,
                                  qCInt2 const&, qCInt2 const&, qCColor const&) override
    {
        ++m_uCalls;
    }
    unsigned long m_uCalls = 0;
};

class qCPlainRenderModule : public qIRenderModule
{
public:
    char const* GetName() const override { return "PlainRenderModule"; }
};

// Several benchmarks here call this, and each may be entered more than once; the flag lets the
// start-up calls through only the first time.
void _StartReflection()
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true, 3700, 7000);
}

// 100 vertical layouts of 10 windows each; every tenth window fades for ever.
struct qSUiScene
{
    // The modules are declared before the manager, so they exist when it is constructed and are
    // still there when it is destroyed.
    qCCounting2dModule m_o2d;
    qCPlainRenderModule m_oRender;
    qCUIWindowMgr m_oMgr;
    qCUIDesktop* m_pDesktop;
    qSTime m_tTime;

    qSUiScene()
    {
        _StartReflection();
        m_pDesktop = m_oMgr._AddDesktop(nullptr);
        m_pDesktop->SetSize(1920, 1080, true);
        for (int iColumn = 0; iColumn < 100; ++iColumn)
        {
            qCUIWindow* const pLayout = m_pDesktop->AddLayoutWindow();
            // The lock holds back the layout work until all ten windows have their size.
            pLayout->m_bLayoutLocked = true;
            for (int i = 0; i < 10; ++i)
            {
                qCUIWindow* const pWindow = pLayout->AddWindow();
                pWindow->SetSize(150, 20, true);
                if (i == 0)
                {
                    // Set before Hide, which starts the fade. With time moving by 1/60 per frame,
                    // a duration of 1,000,000 would take 60 million frames, so the fade stays in
                    // progress throughout the run.
                    pWindow->m_fFadeDuration = 1.0e6f;
                    pWindow->Hide();
                }
            }
            pLayout->UnlockLayoutUpdate();
            // Twelve layouts per row: column 37 goes to (1 * 160, 3 * 120) = (160, 360).
            pLayout->_SetPosition(qCInt2((iColumn % 12) * 160, (iColumn / 12) * 120));
        }
    }
    ~qSUiScene()
    {
        m_oMgr._RemoveDesktop(*m_pDesktop);
        m_oMgr.FreeModuleResources();
    }

    // The fixed time step keeps the fades and updates the same from run to run, however long a
    // frame really takes.
    void Frame(int a_iFrame)
    {
        m_tTime.Increment(1.0f / 60.0f);
        m_oMgr.CallWindowUpdates(m_tTime);
        qCUIMouseBtnStatus oStatus;
        // The pointer moves from x = 100 to 106 and starts over, so its position changes between
        // frames.
        m_oMgr._InjectMouseInformation(*m_pDesktop, qCInt2(100 + a_iFrame % 7, 50), oStatus);
        qCUiDrawer::RenderDesktopToView(*m_pDesktop, nullptr, nullptr, qCUInt2(1920, 1080));
    }
};

void BM_qCUIWindowMgr_Frame(benchmark::State& a_rState)
{
    qSUiScene oScene;
    // A frame before the allocation mark keeps first-use allocations out of bytes_per_frame.
    oScene.Frame(0);
    uint64_t const uBefore = g_sTotalAlloc.load();
    int iFrame = 0;
    for (auto _ : a_rState)
        oScene.Frame(++iFrame);
    a_rState.counters["bytes_per_frame"] = benchmark::Counter(
        static_cast<double>(g_sTotalAlloc.load() - uBefore) / static_cast<double>(iFrame ? iFrame : 1));
    // The draw count is not reset after the warm-up frame, so that frame is included in the
    // divisor.
    a_rState.counters["draws_per_frame"] =
        benchmark::Counter(static_cast<double>(oScene.m_o2d.m_uCalls) / static_cast<double>(iFrame + 1));
}
BENCHMARK(BM_qCUIWindowMgr_Frame);

void BM_ImGui_Frame(benchmark::State& a_rState)
{
    ImGui::CreateContext();
    ImGuiIO& roIo = ImGui::GetIO();
    roIo.DisplaySize = ImVec2(1920.0f, 1080.0f);
    // No settings file is read or written during the run.
    roIo.IniFilename = nullptr;
    unsigned char* pPixels = nullptr;
    int iWidth = 0, iHeight = 0;
    // NewFrame needs a built font atlas, and no back end is there to ask for it.
    roIo.Fonts->GetTexDataAsRGBA32(&pPixels, &iWidth, &iHeight);
    int iFrame = 0;
    for (auto _ : a_rState)
    {
        roIo.DeltaTime = 1.0f / 60.0f;
        roIo.MousePos = ImVec2(static_cast<float>(100 + ++iFrame % 7), 50.0f);
        ImGui::NewFrame();
        for (int iColumn = 0; iColumn < 100; ++iColumn)
        {
            ImGui::PushID(iColumn);
            // Must precede Begin, which consumes the position.
            ImGui::SetNextWindowPos(ImVec2(static_cast<float>((iColumn % 12) * 160),
                                           static_cast<float>((iColumn / 12) * 120)));
            char acName[16];
            std::snprintf(acName, sizeof(acName), "w%d", iColumn);
            ImGui::Begin(acName, nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
            for (int i = 0; i < 10; ++i)
            {
                // The ten buttons share one label, so the pushed index is what gives each its own
                // id.
                ImGui::PushID(i);
                ImGui::Button("", ImVec2(150.0f, 20.0f));
                ImGui::PopID();
            }
            ImGui::End();
            ImGui::PopID();
        }
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
    ImGui::DestroyContext();
}
BENCHMARK(BM_ImGui_Frame);

// 1,000 children, ten under each of 100 auto-sized layouts: every addition
// lays the parents out again.
void BM_qCUIWindow_AddChildren(benchmark::State& a_rState, bool a_bLocked)
{
    _StartReflection();
    qCCounting2dModule o2d;
    qCUIWindowMgr oMgr;
    qCUIDesktop* const pDesktop = oMgr._AddDesktop(nullptr);
    pDesktop->SetSize(1920, 1080, true);
    for (auto _ : a_rState)
    {
        qCUIWindow* const pRoot = pDesktop->AddLayoutWindow();
        // Only the root is locked. With false, layout work is not held back while the tree grows,
        // which is the cost the two variants compare.
        pRoot->m_bLayoutLocked = a_bLocked;
        // Ten layouts with 100 windows each make the 1,000 children.
        for (int iColumn = 0; iColumn < 10; ++iColumn)
        {
            qCUIWindow* const pLayout = pRoot->AddLayoutWindow();
            for (int i = 0; i < 100; ++i)
                pLayout->AddWindow()->SetSize(150, 20, true);
        }
        // Called in both variants, so the code path differs only in the lock flag.
        pRoot->UnlockLayoutUpdate();
        // Part of the timed pass: the next one has to start from an empty desktop, and both
        // variants pay for the destruction.
        pRoot->DestroyAndDelete();
    }
    oMgr._RemoveDesktop(*pDesktop);
    oMgr.FreeModuleResources();
}
BENCHMARK_CAPTURE(BM_qCUIWindow_AddChildren, relayout_each, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_qCUIWindow_AddChildren, one_pass, true)->Unit(benchmark::kMicrosecond);
} // namespace
