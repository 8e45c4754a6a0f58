// Feeds any bytes to the graph panel as a graph file (LoadGraphFromFile) and
// as clipboard text (PasteFromClipboard): each must answer (false, or the
// message box on standard error), never crash or leak; afterwards every link
// of the attached graph joins plugs listed by its own nodes or its frame, and
// the panel hovers, edits, paints and deletes over what was read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Ui/q2dGraphPanel.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

namespace
{
// Each input is used twice on one panel and graph: first through a temporary file, then, with the
// nodes cleared, as clipboard text, and q2dGraphPanelFuzzExercise drives the panel after both.
// That function copies before its last delete, and a third round pastes what it copied, so the
// panel's own writer feeds its reader. q2dGraphPanelFuzzCheckLinks aborts on a bad link, which the
// fuzzer reports like a crash. The window manager, the desktop and this drawing module, which
// discards the quads, live across inputs; panel and graph are made anew.
class q2dGraphPanelFuzz2dModule : public qI2dRenderModule
{
public:
    char const* GetName() const override { return "GraphPanelFuzz2dModule"; }
    void InternalDraw2DTextures(qCTexture const*, qC2dUvRect const*, unsigned int, bool) override {}
};

bool q2dGraphPanelFuzzListed(qCTVector<qI2dGraphPlug*> const& a_rv, qI2dGraphPlug const* a_p)
{
    for (unsigned int i = 0; i < a_rv.GetLength(); ++i)
        if (a_rv[i] == a_p)
            return true;
    return false;
}

void q2dGraphPanelFuzzCheckLinks(qC2dGraph const& a_roGraph)
{
    for (unsigned int i = 0; i < a_roGraph.m_vConnectors.GetLength(); ++i)
        for (qI2dGraphPlug const* p : {a_roGraph.m_vConnectors[i].m_pSource, a_roGraph.m_vConnectors[i].m_pTarget})
        {
            if (!p || !p->m_pOwner)
                std::abort();
            // The owner is first compared by address with the frame and the nodes, and only then
            // are its plug lists read, so an owner outside the graph is not followed.
            bool bOwned = p->m_pOwner == &a_roGraph;
            for (unsigned int j = 0; !bOwned && j < a_roGraph.m_vpNodes.GetLength(); ++j)
                bOwned = a_roGraph.m_vpNodes[j] == p->m_pOwner;
            if (!bOwned || (!q2dGraphPanelFuzzListed(p->m_pOwner->m_vpInPlugs, p) &&
                            !q2dGraphPanelFuzzListed(p->m_pOwner->m_vpOutPlugs, p)))
                std::abort();   // a link to a foreign plug got through
        }
}

void q2dGraphPanelFuzzMouse(qC2dGraphPanel& a_roPanel, qCInt2 const& a_i2, bool a_bLeft, bool a_bPressed, bool a_bReleased)
{
    qCUIEvent oEvent(a_roPanel);
    oEvent.m_i2MousePos = a_i2;
    oEvent.m_MouseBtnStatus.m_Left.m_bDown = a_bLeft;
    oEvent.m_MouseBtnStatus.m_Left.m_bPressed = a_bPressed;
    oEvent.m_MouseBtnStatus.m_Left.m_bReleased = a_bReleased;
    a_roPanel.GraphPanel_OnMouseEvent(oEvent);
}

// Over every plug of the graph and its nodes: hover, select, paint; then
// select all by rectangle, paint and delete.
void q2dGraphPanelFuzzExercise(qC2dGraphPanel& a_roPanel, q2dGraphPanelFuzz2dModule& a_ro2d)
{
    qC2dGraph& roGraph = *a_roPanel.m_pGraph;
    q2dGraphPanelFuzzCheckLinks(roGraph);
    qCUiDrawer oDrawer;
    oDrawer.m_p2dRenderModule = &a_ro2d;
    qCUIPaintEvent oPaint(a_roPanel, oDrawer);
    unsigned int uPlugs = 0;
    // The loop runs one step past the nodes to take the frame itself: with 3 nodes, i = 3 picks
    // roGraph. At most 32 plugs are tried, which bounds the work for one input.
    for (unsigned int i = 0; i <= roGraph.m_vpNodes.GetLength() && uPlugs < 32; ++i)
    {
        qI2dGraphNode const& roNode = i < roGraph.m_vpNodes.GetLength() ? *roGraph.m_vpNodes[i] : roGraph;
        for (qCTVector<qI2dGraphPlug*> const* pv : {&roNode.m_vpInPlugs, &roNode.m_vpOutPlugs})
            for (unsigned int j = 0; j < pv->GetLength() && uPlugs < 32; ++j, ++uPlugs)
            {
                qCVec2 const v = (*pv)[j]->GetPosition();
                // Positions come from the input. Casting NaN or a float beyond the int range is
                // undefined, so such plugs are skipped; they still count toward the 32.
                if (!std::isfinite(v.m_fX) || !std::isfinite(v.m_fY) || std::fabs(v.m_fX) > 1e6f || std::fabs(v.m_fY) > 1e6f)
                    continue;
                qCInt2 const i2(int(v.m_fX), int(v.m_fY));
                q2dGraphPanelFuzzMouse(a_roPanel, i2, true, true, false);
                // Painted with the button held, so the link preview can be drawn as well.
                a_roPanel.GraphPanel_OnPaint(oPaint);
                q2dGraphPanelFuzzMouse(a_roPanel, i2, false, false, true);
            }
    }
    a_roPanel.GraphPanel_OnPaint(oPaint);
    a_roPanel.DeleteSelected();
    // A move with the button up takes the hover off the nodes before the press; the one-pixel step
    // then starts the rectangle that the next move stretches over the graph.
    q2dGraphPanelFuzzMouse(a_roPanel, qCInt2(-100000, -100000), false, false, false);
    q2dGraphPanelFuzzMouse(a_roPanel, qCInt2(-100000, -100000), true, true, false);
    q2dGraphPanelFuzzMouse(a_roPanel, qCInt2(-99999, -100000), true, false, false);
    q2dGraphPanelFuzzMouse(a_roPanel, qCInt2(100000, 100000), true, false, false);
    q2dGraphPanelFuzzMouse(a_roPanel, qCInt2(100000, 100000), false, false, true);
    a_roPanel.GraphPanel_OnPaint(oPaint);
    a_roPanel.CopySelected();
    a_roPanel.DeleteSelected();
    q2dGraphPanelFuzzCheckLinks(roGraph);
    a_ro2d.Flush2DTextureBuffer();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    // The comma chain runs once per process, at the first input, in this order.
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true),
                                    setenv("Q_MESSAGE_BOXES_TO_STDERR", "1", 1), true);
    (void)s_bStarted;
    static qCUIWindowMgr* const s_pMgr = new qCUIWindowMgr();
    static qCUIDesktop* const s_pDesktop = s_pMgr->_AddDesktop(nullptr);
    static q2dGraphPanelFuzz2dModule s_o2d;
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    std::string const sPath = "/tmp/q2dGraphPanel_fuzz." + std::to_string(getpid()) + ".ot";
    if (FILE* const pFile = std::fopen(sPath.c_str(), "wb"))
    {
        if (a_sSize)
            std::fwrite(a_pData, 1, a_sSize, pFile);
        std::fclose(pFile);
    }
    qC2dGraphPanel* const pPanel = new qC2dGraphPanel();
    s_pDesktop->AddChild(*pPanel);
    s_pMgr->m_pFocus = pPanel;
    qC2dGraph* const pGraph = q2dGraphCreate<qC2dGraph>();
    pPanel->AttachCurrentGraph(*pGraph);
    pPanel->LoadGraphFromFile(sPath.c_str());
    q2dGraphPanelFuzzExercise(*pPanel, s_o2d);
    std::remove(sPath.c_str());

    pGraph->ClearNodes();
    qC2dGraphPanel::GrabClipboardText() = qCTStr<char>(reinterpret_cast<char const*>(a_pData), a_sSize);
    pPanel->PasteFromClipboard();
    q2dGraphPanelFuzzExercise(*pPanel, s_o2d);
    pPanel->PasteFromClipboard();   // what the exercise copied
    q2dGraphPanelFuzzCheckLinks(*pGraph);

    // The manager outlives this input, so its focus must not keep pointing at the panel. The graph
    // goes last, after the panel has let go of it.
    s_pMgr->m_pFocus = nullptr;
    pPanel->DetachCurrentGraph();
    pPanel->DestroyAndDelete();
    qISerializer::_DestroyObject(pGraph);
    qC2dGraphPanel::GrabClipboardText().Clear();
    return 0;
}
