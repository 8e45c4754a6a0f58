// A steady frame of 500 buttons and 500 labels in vertical minimum-size
// layouts (updates, one mouse injection, the tree drawn with its text into a
// counting 2D back end) beside Dear ImGui building 500 buttons and 500 texts
// into its draw list; bytes allocated per frame are counted.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qFont_testutil.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdio>

namespace
{
// Counts the quads the module hands to its back end.
class qCQuadCounting2dModule : public qI2dRenderModule
{
public:
    char const* GetName() const override { return "QuadCounting2dModule"; }
    void InternalDraw2DTextures(qCTexture const*, qC2dUvRect const*, unsigned int a_uCount, bool) override
    {
        m_uQuads += a_uCount;
    }
    unsigned long m_uQuads = 0;
};

// The scene constructs one before the window manager and does not call it directly; it adds
// nothing but a name to the base class.
class qCWidgetsRenderModule : public qIRenderModule
{
public:
    char const* GetName() const override { return "WidgetsRenderModule"; }
};

// The benchmark function can be entered several times, each time with a new scene, so the flag
// limits the start-up calls to one run per process.
void _qUiWidgetsBenchStart()
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true, 3700, 7000);
}

// 50 vertical layouts, each of 10 buttons and 10 labels, on a 1920 x 1080 desktop.
struct qSUiWidgetsScene
{
    qCQuadCounting2dModule m_o2d;
    qCWidgetsRenderModule m_oRender;
    // Both the 2D module and the skin receive a pointer to this font. It is declared before the
    // manager, so it is destroyed after it.
    qCTestFont m_oFont{8.0f, 16};
    qCUIWindowMgr m_oMgr;
    qCUIDesktop* m_pDesktop;
    qSTime m_tTime;

    qSUiWidgetsScene()
    {
        _qUiWidgetsBenchStart();
        // The font is set in both places before any widget is created, since minimum-size layouts
        // depend on the text's measure.
        m_o2d.m_pDefaultFont = &m_oFont;
        m_oMgr.GetSkin()->SetFont(&m_oFont);
        m_pDesktop = m_oMgr._AddDesktop(nullptr);
        m_pDesktop->SetSize(1920, 1080, true);
        char acText[32];
        for (int iColumn = 0; iColumn < 50; ++iColumn)
        {
            qCUIWindow* const pLayout = m_pDesktop->AddLayoutWindow(qIUILayouter::VertMini);
            // Locked while the 20 children are added, so that the layout is worked out once at the
            // unlock and not after each addition.
            pLayout->m_bLayoutLocked = true;
            for (int i = 0; i < 10; ++i)
            {
                std::snprintf(acText, sizeof(acText), "Button %d", iColumn * 10 + i);
                pLayout->AddButton(qCTStr<char>(acText));
                std::snprintf(acText, sizeof(acText), "Label %d", iColumn * 10 + i);
                pLayout->AddLabel(qCTStr<char>(acText), false)->m_cTextColor = qColors::White;
            }
            pLayout->UnlockLayoutUpdate();
            // Ten layouts per row: column 23 goes to (3 * 190, 2 * 210) = (570, 420).
            pLayout->_SetPosition(qCInt2((iColumn % 10) * 190, (iColumn / 10) * 210));
        }
    }
    ~qSUiWidgetsScene()
    {
        m_oMgr._RemoveDesktop(*m_pDesktop);
        m_oMgr.FreeModuleResources();
    }

    // Time advances by a fixed 1/60, whatever the real speed, so the work does not depend on the
    // machine. Updates come first, then the mouse, then drawing.
    void Frame(int a_iFrame)
    {
        m_tTime.Increment(1.0f / 60.0f);
        m_oMgr.CallWindowUpdates(m_tTime);
        qCUIMouseBtnStatus oStatus;
        // The x position runs from 40 to 46 and starts over, so the pointer moves between frames
        // but stays in the same small area.
        m_oMgr._InjectMouseInformation(*m_pDesktop, qCInt2(40 + a_iFrame % 7, 30), oStatus);
        qCUiDrawer::RenderDesktopToView(*m_pDesktop, nullptr, nullptr, qCUInt2(1920, 1080));
        // Without the flush, quads still waiting in the buffer would be missing from this frame's
        // count.
        m_o2d.Flush2DTextureBuffer();
    }
};

void BM_qCUIWidgets_Frame(benchmark::State& a_rState)
{
    qSUiWidgetsScene oScene;
    // One frame outside the timing absorbs first-use work. The quad count and the allocation mark
    // are taken after it, so they cover the timed frames alone.
    oScene.Frame(0);
    oScene.m_o2d.m_uQuads = 0;
    uint64_t const uBefore = g_sTotalAlloc.load();
    int iFrame = 0;
    for (auto _ : a_rState)
        oScene.Frame(++iFrame);
    // Avoids a division by zero if the loop made no pass.
    double const dFrames = static_cast<double>(iFrame ? iFrame : 1);
    a_rState.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(g_sTotalAlloc.load() - uBefore) / dFrames);
    a_rState.counters["quads_per_frame"] = benchmark::Counter(static_cast<double>(oScene.m_o2d.m_uQuads) / dFrames);
}
BENCHMARK(BM_qCUIWidgets_Frame)->Unit(benchmark::kMicrosecond);

void BM_ImGui_WidgetsFrame(benchmark::State& a_rState)
{
    ImGui::CreateContext();
    ImGuiIO& roIo = ImGui::GetIO();
    roIo.DisplaySize = ImVec2(1920.0f, 1080.0f);
    // Keeps ImGui from reading or writing a settings file.
    roIo.IniFilename = nullptr;
    unsigned char* pPixels = nullptr;
    int iWidth = 0, iHeight = 0;
    // Builds the font atlas, which NewFrame needs and a rendering back end would normally request.
    // The pixels themselves are not used.
    roIo.Fonts->GetTexDataAsRGBA32(&pPixels, &iWidth, &iHeight);
    int iFrame = 0;
    char acText[32];
    for (auto _ : a_rState)
    {
        roIo.DeltaTime = 1.0f / 60.0f;
        // The same seven-step mouse path as in the scene's Frame.
        roIo.MousePos = ImVec2(static_cast<float>(40 + ++iFrame % 7), 30.0f);
        ImGui::NewFrame();
        for (int iColumn = 0; iColumn < 50; ++iColumn)
        {
            ImGui::PushID(iColumn);
            // Applies to the next Begin only, so it has to come before it.
            ImGui::SetNextWindowPos(ImVec2(static_cast<float>((iColumn % 10) * 190),
                                           static_cast<float>((iColumn / 10) * 210)));
            std::snprintf(acText, sizeof(acText), "w%d", iColumn);
            ImGui::Begin(acText, nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
            for (int i = 0; i < 10; ++i)
            {
                std::snprintf(acText, sizeof(acText), "Button %d", iColumn * 10 + i);
                ImGui::Button(acText);
                ImGui::Text("Label %d", iColumn * 10 + i);
            }
            ImGui::End();
            ImGui::PopID();
        }
        // Render closes the frame and completes the draw data, so building that list is part of
        // the measured time.
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
    ImGui::DestroyContext();
}
BENCHMARK(BM_ImGui_WidgetsFrame)->Unit(benchmark::kMicrosecond);
} // namespace
