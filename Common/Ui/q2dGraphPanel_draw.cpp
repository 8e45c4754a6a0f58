// How the graph panel paints its graph: the frame on a tiled grid, comment
// boxes, link shadows then links, nodes as nine-slice boxes with their plugs,
// and the editing feedback. Everything in graph units through a local drawer.
#include <algorithm>
#include <cmath>

#include "Common/Kernel/qMath.h"
#include "Common/Render/qFont.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Ui/q2dGraphPanel.h"
#include "Common/Ui/qUiDrawer.h"

namespace q2dGraphPanelDraw
{
// GraphPanel_OnPaint fills the background with the caller's drawer, then copies that drawer, sets
// zoom and pan on the copy and passes it to everything else. _DrawGraph lays the graph down from
// back to front through _DrawNode, _DrawPlug and _DrawPlugLine, and the feedback for hover,
// selection and link dragging goes over it afterwards. Later calls paint over earlier ones, so
// moving a call changes what covers what. The pictures come from slots shared by all panels and
// filled on first use.
constexpr qCColor c_cLightGrey{0.75f, 0.75f, 0.75f, 1.0f};
constexpr qCColor c_cShadow{0.0f, 0.0f, 0.0f, 0.25f};
constexpr qCColor c_cComment{0.8f, 0.8f, 1.0f, 0.1f};

qCColor WithAlpha(qCColor c, float a_fAlpha)
{
    c.m_fA = a_fAlpha;
    return c;
}

// The casts cut toward zero: 10.7 gives 10 and -10.7 gives -10. The values must fit an int, since
// converting a float outside that range is undefined.
qCInt2 Whole(qCVec2 const& a_v)
{
    return qCInt2(int(a_v.m_fX), int(a_v.m_fY));
}
} // namespace q2dGraphPanelDraw

// Hands out the slot itself, so GetEditorPicture can fill it in place and later calls find it
// filled. The array is static, one for all panels; an index past the end gets slot 0 rather than
// memory outside the array.
qCTResourcePtr<qCTexture>& qC2dGraphPanel::_GrabEditorPicture(unsigned int a_uIndex)
{
    static qCTResourcePtr<qCTexture> s_arPictures[c_uEditorPictureCount];
    return s_arPictures[a_uIndex < c_uEditorPictureCount ? a_uIndex : 0];
}

// Requested once, kept for the program's life.
qCTexture const* qC2dGraphPanel::GetEditorPicture(unsigned int a_uIndex)
{
    static char const* const s_aszPaths[c_uEditorPictureCount] = {"Icon/Grid64.png", "Icon/node-split-bg.png",
                                                                  "Icon/node-plug-bg.png"};
    // Checked before the slot is taken, because _GrabEditorPicture would turn a bad index into the
    // grid's slot.
    if (a_uIndex >= c_uEditorPictureCount)
        return nullptr;
    qCTResourcePtr<qCTexture>& rPicture = _GrabEditorPicture(a_uIndex);
    // A request that yields null leaves the slot empty, so the next call asks again.
    if (!rPicture.Get())
    {
        // The grid repeats across the frame: the user-interface request
        // without its clamp bit, which would override the clamp mode.
        qCRscRequest const oRequest(a_uIndex == 0 ? qCTexture::RqUi.m_uWord & ~qCTexture::c_uRqClamp
                                                  : qCTexture::RqUi.m_uWord);
        rPicture = qCTexture::Request(
            qCResourceRef("Editor"_qs, qCTStr<char>(s_aszPaths[a_uIndex]), qCTRegisterClass<qCTexture>::MetaClass()),
            oRequest);
        if (a_uIndex == 0 && rPicture.Get())
            rPicture->SetUvClampMode(qSTextureUvClampMode::Repeat);
    }
    return rPicture.Get();
}

void qC2dGraphPanel::GraphPanel_OnPaint(qCUIPaintEvent& a_roEvent)
{
    using namespace q2dGraphPanelDraw;
    qCUiDrawer& roDrawer = a_roEvent.m_rDrawer;
    roDrawer.Draw2DRect(qCVec2(roDrawer.m_i2WindowOrigin), qCVec2(GetSize()), c_cLightGrey);
    // A copy, so zoom and pan do not leak into the caller's drawer. The offset adds client origin
    // and pan: with an origin of (10, 20) and a pan of (4, 6) the graph's origin moves by (14,
    // 26), whatever the zoom.
    qCUiDrawer oLocal = roDrawer;
    oLocal.m_fScale = m_fZoom;
    oLocal.m_v2Offset = roDrawer.m_v2Offset + qCVec2(roDrawer.m_i2ClientOrigin) + m_vPanOffset;
    if (!m_pGraph)
        return;
    _DrawGraph(oLocal);
    // A hovered node that is also selected is left to the loop below, otherwise it would get both
    // colours.
    if (m_pHoveredNode && !IsNodeSelected(*m_pHoveredNode))
        DrawNodeHilight(oLocal, *m_pHoveredNode, qColors::Gray);
    for (unsigned int i = 0; i < m_vpSelectedNodes.GetLength(); ++i)
        DrawNodeHilight(oLocal, *m_vpSelectedNodes[i], qColors::Green);
    if (m_bRectSelecting)
    {
        qCVec2 const a(m_vRectStart.m_fX / m_fZoom, m_vRectStart.m_fY / m_fZoom);
        qCVec2 const b(m_vLastMousePos.m_fX / m_fZoom, m_vLastMousePos.m_fY / m_fZoom);
        // The drag may run in any direction: from (200, 50) to (120, 90) the corner is (120, 50)
        // and the size (80, 40).
        qCVec2 const vMin(std::min(a.m_fX, b.m_fX), std::min(a.m_fY, b.m_fY));
        qCVec2 const vSize(std::fabs(a.m_fX - b.m_fX), std::fabs(a.m_fY - b.m_fY));
        oLocal.Draw2DLineRect(vMin, vSize, 1.0f, qColors::Green);
        oLocal.Draw2DRect(vMin, vSize, WithAlpha(qColors::Green, 0.1f));
        for (unsigned int i = 0; i < m_pGraph->m_vpNodes.GetLength(); ++i)
        {
            qI2dGraphNode const& ro = *m_pGraph->m_vpNodes[i];
            if (!IsNodeInSelectingRect(ro))
                continue;
            oLocal.Draw2DLineRect(ro.m_vPos, ro.m_vSize, 1.0f, qColors::Green);
            oLocal.Draw2DRect(ro.m_vPos, ro.m_vSize, WithAlpha(qColors::Green, 0.3f));
        }
    }
    if (!m_pSelectedPlug)
        return;
    qI2dGraphPlug const& roPlug = *m_pSelectedPlug;
    qCVec2 const vPlugPos = roPlug.GetPosition(), vPlugSize = roPlug.GetSize();
    oLocal.Draw2DLineRect(vPlugPos - vPlugSize * 0.5f, vPlugSize, 1.0f, qColors::Green);
    if (m_bLeftButtonDown)
    {
        qCVec2 const vMouse(m_vLastMousePos.m_fX / m_fZoom, m_vLastMousePos.m_fY / m_fZoom);
        qCVec2 const vStart = roPlug.GetBestBorderPosition(vMouse), vTangent = roPlug.GetBestTangent(vMouse);
        // The mouse has no tangent of its own, so its position also serves as the last control
        // point. The ten samples at k / 9 include both ends, k = 0 giving m_c0 alone and k = 9 the
        // sum of all four coefficients.
        qCTCatmullRom<qCVec2> const oCurve(vStart + vTangent, vStart, vMouse, vMouse);
        qCVec2 av[10];
        for (unsigned int k = 0; k < 10; ++k)
        {
            float const s = float(k) / 9.0f;
            av[k] = oCurve.m_c0 + oCurve.m_c1 * s + oCurve.m_c2 * (s * s) + oCurve.m_c3 * (s * s * s);
        }
        float const fWidth = m_bLinkTargetValid ? 5.0f : 2.0f;
        oLocal.Draw2DLineStrip(av, 9, fWidth, roPlug.GetColor());
        oLocal.Draw2DArrow(av[8], av[9], 5.0f, fWidth, roPlug.GetColor());
        if (m_bLinkTargetValid && m_pHoveredPlug)
        {
            // The plug under the mouse may already have a source. That link is overpainted in the
            // panel's background grey, unless it comes from the very plug being dragged from.
            qI2dGraphPlug* const pSource = m_pGraph->FindSourceOfPlug(m_pHoveredPlug);
            if (pSource && pSource != m_pSelectedPlug)
                _DrawPlugLine(oLocal, *pSource, *m_pHoveredPlug, c_cLightGrey, false, false);
        }
    }
    else
    {
        for (unsigned int i = 0; i < m_pGraph->m_vConnectors.GetLength(); ++i)
        {
            qC2dGraphConnector const& ro = m_pGraph->m_vConnectors[i];
            if ((ro.m_pSource == m_pSelectedPlug || ro.m_pTarget == m_pSelectedPlug) && ro.m_pSource && ro.m_pTarget)
                _DrawPlugLine(oLocal, *ro.m_pSource, *ro.m_pTarget, qColors::Green, false, false);
        }
    }
    if (roPlug.IsInput())
    {
        qCTString<char> const sValue = roPlug.GetDefaultValueAsString();
        oLocal.Draw2DText(sValue, vPlugPos + qCVec2(1.0f, 1.0f), qColors::Black, GetFont(), 1.0f);
        oLocal.Draw2DText(sValue, vPlugPos, qColors::White, GetFont(), 1.0f);
    }
}

void qC2dGraphPanel::_DrawGraph(qCUiDrawer& a_roDrawer)
{
    using namespace q2dGraphPanelDraw;
    qC2dGraph const& roGraph = *m_pGraph;
    // The graph is a node itself, and the grid picture selects the tiled branch of _DrawNode. Its
    // plugs are painted here too, beneath the links. If the picture is null, the frame gets the
    // nine-slice box instead.
    _DrawNode(a_roDrawer, roGraph, GetEditorPicture(0), m_cBackground);
    for (unsigned int i = 0; i < roGraph.m_vpNodes.GetLength(); ++i)
    {
        qI2dGraphNode const& ro = *roGraph.m_vpNodes[i];
        // Comment boxes go down before links and nodes so that they stay behind both; the last
        // loop leaves them out so they are not painted twice.
        if (ro.GetClassId() != qCNoteGraphNode::c_uClassId)
            continue;
        a_roDrawer.Draw2DRect(ro.m_vPos, ro.m_vSize, c_cComment);
        a_roDrawer.Draw2DLineRect(ro.m_vPos, ro.m_vSize, 1.0f, qColors::Gray);
        a_roDrawer.Draw2DTextInRect(ro.m_sName, qCVec2(ro.m_vPos.m_fX, ro.m_vPos.m_fY - 16.0f),
                                    qCVec2(ro.m_vSize.m_fX, 16.0f), qEGfxAlign::Center, qEGfxAlign::Center,
                                    qColors::Black, GetFont(), 1.0f, false);
    }
    // Two passes over the links: with shadow and line drawn together, the shadow of a later link
    // would darken an earlier one.
    for (unsigned int i = 0; i < roGraph.m_vConnectors.GetLength(); ++i)
    {
        qC2dGraphConnector const& ro = roGraph.m_vConnectors[i];
        if (ro.m_pSource && ro.m_pTarget)
            _DrawPlugLine(a_roDrawer, *ro.m_pSource, *ro.m_pTarget, c_cShadow, true, false);
    }
    for (unsigned int i = 0; i < roGraph.m_vConnectors.GetLength(); ++i)
    {
        qC2dGraphConnector const& ro = roGraph.m_vConnectors[i];
        if (ro.m_pSource && ro.m_pTarget)
            _DrawPlugLine(a_roDrawer, *ro.m_pSource, *ro.m_pTarget, ro.m_pSource->GetColor(), false, false);
    }
    for (unsigned int i = 0; i < roGraph.m_vpNodes.GetLength(); ++i)
    {
        qI2dGraphNode const& ro = *roGraph.m_vpNodes[i];
        if (ro.GetClassId() != qCNoteGraphNode::c_uClassId)
            _DrawNode(a_roDrawer, ro, nullptr, ro.GetDrawColor());
    }
}

void qC2dGraphPanel::_DrawNode(qCUiDrawer& a_roDrawer, qI2dGraphNode const& a_roNode, qCTexture const* a_pPicture,
                               qCColor const& a_roColor)
{
    using namespace q2dGraphPanelDraw;
    qCVec2 const& vPos = a_roNode.m_vPos;
    qCVec2 const& vSize = a_roNode.m_vSize;
    if (a_pPicture)
    {
        // Texels = graph units, so the grid stays put in graph space.
        a_roDrawer.Draw2DTexure(a_pPicture, Whole(vPos), Whole(vPos + vSize), Whole(vPos), Whole(vPos + vSize),
                                a_roColor, true);
        a_roDrawer.Draw2DLineRect(vPos, vSize, 1.0f, qColors::Black);
    }
    else
    {
        // The corner points cut the picture at x 9 and 21 and at y 17 and 21, so the borders keep
        // their size while the middle stretches.
        a_roDrawer.Draw2DSplitStretchBitmap(GetEditorPicture(1), qCInt2(0, 0), qCInt2(9, 17), qCInt2(21, 21),
                                            qCInt2(32, 32), Whole(vPos), Whole(vPos + vSize), a_roColor);
        // The icon is a square in the space below the name. A node of 160 x 100 at (40, 40) gives
        // s = 70 and a centre of (120, 98), so the icon runs from (85, 63) to (155, 133). At a
        // height of 31, s is 1 and no icon is drawn.
        float const s = std::min(vSize.m_fX, vSize.m_fY) - 30.0f;
        if (a_roNode.m_rIcon.Get() && s > 1.0f)
        {
            qCVec2 const vCentre(vPos.m_fX + vSize.m_fX * 0.5f, vPos.m_fY + 16.0f + (vSize.m_fY - 16.0f) * 0.5f);
            a_roDrawer.Draw2DTexure(a_roNode.m_rIcon.Get(), vCentre - qCVec2(s, s) * 0.5f,
                                    vCentre + qCVec2(s, s) * 0.5f, qColors::White, true);
        }
    }
    qCFont const* const pFont = GetFont();
    float const fTextHeight = pFont ? pFont->GetLineHeightF() : 16.0f;
    a_roDrawer.Draw2DTextInRect(a_roNode.m_sName, vPos, qCVec2(vSize.m_fX, fTextHeight), qEGfxAlign::Center,
                                qEGfxAlign::Center, qColors::Black, pFont, 1.0f, false);
    for (unsigned int i = 0; i < a_roNode.m_vpInPlugs.GetLength(); ++i)
        _DrawPlug(a_roDrawer, *a_roNode.m_vpInPlugs[i]);
    for (unsigned int i = 0; i < a_roNode.m_vpOutPlugs.GetLength(); ++i)
        _DrawPlug(a_roDrawer, *a_roNode.m_vpOutPlugs[i]);
}

void qC2dGraphPanel::_DrawPlug(qCUiDrawer& a_roDrawer, qI2dGraphPlug const& a_roPlug)
{
    qCVec2 const vPos = a_roPlug.GetPosition();
    qCVec2 vSize = a_roPlug.GetSize();
    qCColor cColor = a_roPlug.GetColor();
    // 0xFFFFFFFF is the answer for not found, so the marker counts anywhere in the name, as in
    // B_OBSOLETE_.
    if (a_roPlug.m_sName.FindFirstIndex("_OBSOLETE_"_qs) != 0xFFFFFFFFu)
    {
        vSize = vSize * 2.0f;
        cColor = qColors::Red;
    }
    qCVec2 const vHalf = vSize * 0.5f;
    a_roDrawer.Draw2DTexure(GetEditorPicture(2), q2dGraphPanelDraw::Whole(vPos - vHalf),
                            q2dGraphPanelDraw::Whole(vPos + vSize), cColor, true);
    // Labels show for the plugs of the frame, for those of the hovered node, and for every plug
    // while a link is dragged from the selected plug and the mouse is not over that plug.
    bool const bLabel = a_roPlug.m_pOwner == m_pGraph || (m_pHoveredNode && a_roPlug.m_pOwner == m_pHoveredNode) ||
                        (m_bLeftButtonDown && m_pSelectedPlug && m_pSelectedPlug != m_pHoveredPlug);
    if (!bLabel)
        return;
    qCTString<char> sText = a_roPlug.m_sName;
    if (a_roPlug.m_sComment.GetLength())
    {
        sText += "\n  ";
        sText += a_roPlug.m_sComment.m_sz;
    }
    qCFont const* const pFont = GetFont();
    float const fLines = a_roPlug.m_sComment.GetLength() ? 2.0f : 1.0f;
    qCVec2 const vText = pFont ? qCVec2(pFont->GetStringWidthF(sText, 1.0f), pFont->GetLineHeightF() * fLines)
                               : qCVec2(0.0f, 0.0f);
    // The label keeps one plug width from the plug's position: an input's text ends there on the
    // left, an output's starts there on the right. With a text 40 wide and a plug 10 wide at x =
    // 100, the input label starts at 50 and the output label at 110.
    float const x = a_roPlug.IsInput() ? vPos.m_fX - (vText.m_fX + vSize.m_fX) : vPos.m_fX + vSize.m_fX;
    a_roDrawer.Draw2DText(sText, qCVec2(x, vPos.m_fY - vText.m_fY * 0.5f), qColors::Black, pFont, 1.0f);
}

void qC2dGraphPanel::_DrawPlugLine(qCUiDrawer& a_roDrawer, qI2dGraphPlug const& a_roSource,
                                   qI2dGraphPlug const& a_roTarget, qCColor const& a_roColor, bool a_bShadow,
                                   bool a_bHighlight)
{
    qCVec2 const vSourcePos = a_roSource.GetPosition(), vTargetPos = a_roTarget.GetPosition();
    // Each end chooses its border point and tangent by where the other plug lies, so both must be
    // asked again whenever either plug has moved.
    qCVec2 const vStart = a_roSource.GetBestBorderPosition(vTargetPos);
    qCVec2 const vStartTangent = a_roSource.GetBestTangent(vTargetPos);
    qCVec2 const vEnd = a_roTarget.GetBestBorderPosition(vSourcePos);
    qCVec2 const vEndTangent = a_roTarget.GetBestTangent(vSourcePos);
    qCTCatmullRom<qCVec2> const oCurve(vStart + vStartTangent, vStart, vEnd, vEnd + vEndTangent);
    qCVec2 const vShift = a_bShadow ? qCVec2(1.0f, 1.0f) : qCVec2(0.0f, 0.0f);
    qCVec2 av[10];
    for (unsigned int k = 0; k < 10; ++k)
    {
        float const s = float(k) / 9.0f;
        av[k] = oCurve.m_c0 + oCurve.m_c1 * s + oCurve.m_c2 * (s * s) + oCurve.m_c3 * (s * s * s) + vShift;
    }
    float const fWidth = (a_bHighlight ? 5.0f : 2.0f) + (a_bShadow ? 1.0f : 0.0f);
    a_roDrawer.Draw2DLineStrip(av, 9, fWidth, a_roColor);
    a_roDrawer.Draw2DArrow(av[8], av[9], 5.0f, fWidth, a_roColor);
}

void qC2dGraphPanel::DrawNodeHilight(qCUiDrawer& a_roDrawer, qI2dGraphNode const& a_roNode, qCColor const& a_roColor)
{
    a_roDrawer.Draw2DLineRect(a_roNode.m_vPos, a_roNode.m_vSize, 2.0f, a_roColor);
    // The frame gets the outline only: the tint would cover the whole graph. The test also keeps a
    // null m_pGraph from being read below.
    if (&a_roNode == m_pGraph || !m_pGraph)
        return;
    a_roDrawer.Draw2DRect(a_roNode.m_vPos, a_roNode.m_vSize, q2dGraphPanelDraw::WithAlpha(a_roColor, 0.1f));
    for (unsigned int i = 0; i < m_pGraph->m_vConnectors.GetLength(); ++i)
    {
        qC2dGraphConnector const& ro = m_pGraph->m_vConnectors[i];
        if (ro.m_pSource && ro.m_pTarget && (ro.m_pSource->m_pOwner == &a_roNode || ro.m_pTarget->m_pOwner == &a_roNode))
            _DrawPlugLine(a_roDrawer, *ro.m_pSource, *ro.m_pTarget, a_roColor, false, false);
    }
}
