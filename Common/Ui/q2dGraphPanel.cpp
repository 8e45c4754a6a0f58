// The graph panel's model and editing: attach, selection, the mouse, the
// deletions, the clipboard and the files.
#include "Common/Ui/q2dGraphPanel.h"

#include <algorithm>
#include <cmath>

#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qTextSaver.h"
#include "Common/Ui/qUILayouter.h"

qIMPLEMENT_CLASS(qC2dGraphPanel);


qC2dGraphPanel::qC2dGraphPanel()
{
    SetFlag(c_uFlagClip, true);
    SetFlag(c_uFlagFocusOnClick, true);
    m_pLayouter = &qIUILayouter::Null;
    SetAutoWidth(false);
    SetAutoHeight(false);
    m_OnPaint = qCTCall1<qCUIPaintEvent&>(this, &qC2dGraphPanel::GraphPanel_OnPaint);
    m_OnMouseEvent = qCTCall1<qCUIEvent&>(this, &qC2dGraphPanel::GraphPanel_OnMouseEvent);
}

void qC2dGraphPanel::OnParentChanged()
{
    qCUILayoutWindow::OnParentChanged();
    FitToParent(false, 0);
}

// Attaching the same graph again does nothing, so selection and hover survive it. The pointer is
// set before the listener is told, so a listener that asks the panel already sees the new graph.
// The graph itself becomes the selected node at the end; moving and deleting skip it.
void qC2dGraphPanel::AttachCurrentGraph(qC2dGraph& a_roGraph)
{
    if (m_pGraph == &a_roGraph)
        return;
    // Another graph in its place: nothing may keep pointing into the old one.
    if (m_pGraph)
        DetachCurrentGraph();
    m_pGraph = &a_roGraph;
    if (m_pListener)
    {
        m_pListener->OnGraphAttached(a_roGraph);
        m_pListener->OnGraphModified();
    }
    a_roGraph.AutoComputePosAndSize();
    SetSelectedNode(a_roGraph);
}

// Pointers into the old graph would outlive it: they go with it, unannounced.
void qC2dGraphPanel::DetachCurrentGraph()
{
    m_pGraph = nullptr;
    m_vpSelectedNodes.Clear();
    m_pSelectedPlug = m_pHoveredPlug = nullptr;
    m_pHoveredNode = m_pPressedNode = nullptr;
    m_pReplacedSource = m_pReplacedTarget = nullptr;
    m_bLinkTargetValid = false;
    m_bRectSelecting = false;
}

void qC2dGraphPanel::SetSelectedNode(qI2dGraphNode& a_roNode)
{
    // Selecting what is already the sole selection is silent, so the listener hears only of real
    // changes.
    if (m_vpSelectedNodes.GetLength() == 1 && m_vpSelectedNodes[0] == &a_roNode)
        return;
    m_vpSelectedNodes.Clear();
    m_vpSelectedNodes.AddParam(&a_roNode);
    if (m_pListener)
        m_pListener->OnSelectionChanged();
}

// Nodes and plug are cleared and announced separately, and each only if there was something to
// clear. The pointers are reset before the call, so the listener finds the new state.
void qC2dGraphPanel::ClearSelection()
{
    if (m_vpSelectedNodes.GetLength())
    {
        m_vpSelectedNodes.Clear();
        if (m_pListener)
            m_pListener->OnSelectionChanged();
    }
    if (m_pSelectedPlug)
    {
        m_pSelectedPlug = nullptr;
        if (m_pListener)
            m_pListener->OnSelectedPlugChanged(nullptr);
    }
}

void qC2dGraphPanel::AutoComputePosAndSize()
{
    if (m_pGraph)
        m_pGraph->AutoComputePosAndSize();
}

// Takes off the pan, then the zoom: with pan 50 and zoom 2, screen x 250 is local x 100.
qCVec2 qC2dGraphPanel::GetScreenToLocalPos(qCVec2 const& a_vPos) const
{
    return qCVec2((a_vPos.m_fX - m_vPanOffset.m_fX) / m_fZoom, (a_vPos.m_fY - m_vPanOffset.m_fY) / m_fZoom);
}

bool qC2dGraphPanel::IsNodeInSelectingRect(qI2dGraphNode const& a_roNode) const
{
    if (!m_bRectSelecting)
        return false;
    float const x0 = std::fmin(m_vRectStart.m_fX, m_vLastMousePos.m_fX) / m_fZoom;
    float const x1 = std::fmax(m_vRectStart.m_fX, m_vLastMousePos.m_fX) / m_fZoom;
    float const y0 = std::fmin(m_vRectStart.m_fY, m_vLastMousePos.m_fY) / m_fZoom;
    float const y1 = std::fmax(m_vRectStart.m_fY, m_vLastMousePos.m_fY) / m_fZoom;
    return a_roNode.m_vPos.m_fX >= x0 && a_roNode.m_vPos.m_fY >= y0 &&
           a_roNode.m_vPos.m_fX + a_roNode.m_vSize.m_fX <= x1 && a_roNode.m_vPos.m_fY + a_roNode.m_vSize.m_fY <= y1;
}

bool qC2dGraphPanel::IsNodeSelected(qI2dGraphNode const& a_roNode) const
{
    for (unsigned int i = 0; i < m_vpSelectedNodes.GetLength(); ++i)
        if (m_vpSelectedNodes[i] == &a_roNode)
            return true;
    return false;
}

void qC2dGraphPanel::SerializeEditorStatus(qISerializer& a_roSerializer)
{
    // The order pan x, pan y, zoom is the stored order and must stay the same for reading and
    // writing. The chain stops at the first value that fails.
    a_roSerializer.Serialize(m_vPanOffset.m_fX, "") && a_roSerializer.Serialize(m_vPanOffset.m_fY, "") &&
        a_roSerializer.Serialize(m_fZoom, "");
}

bool qC2dGraphPanel::SaveGraphToFile(char const* a_szPath)
{
    if (!m_pGraph)
        return false;
    qCTextSaver oSaver;
    if (!oSaver.Open(a_szPath))
        return false;
    bool const bWritten = oSaver.ProcessObjectAndPointers(*m_pGraph, "ShaderGraph");
    // Close stands first in the condition so that it runs even when writing failed.
    return oSaver.Close() && bWritten;
}

// Replaces the content of the attached graph in place. The panel's pointers to nodes and plugs
// must go before ClearNodes, and the selection goes first of all, so the listener is told while
// the old nodes still exist. When the load fails the old nodes are gone all the same; false does
// not mean the graph is unchanged.
bool qC2dGraphPanel::LoadGraphFromFile(char const* a_szPath)
{
    if (!m_pGraph)
        return false;
    ClearSelection();
    for (unsigned int i = 0; i < m_pGraph->m_vpNodes.GetLength(); ++i)
        _ForgetNode(*m_pGraph->m_vpNodes[i]);
    m_pHoveredPlug = nullptr;   // the graph's own plugs are reloaded too
    m_pReplacedSource = m_pReplacedTarget = nullptr;
    m_pGraph->ClearNodes();
    bool const bLoaded = qISerializable::LoadContentFromFile(*m_pGraph, a_szPath, false);
    m_pGraph->DropForeignConnectors(nullptr);   // the load drops them already; a file read elsewhere may not
    return bLoaded;
}

qCTString<char>& qC2dGraphPanel::GrabClipboardText()
{
    // One text for the whole process, shared by all panels: what is copied in one can be pasted in
    // another.
    static qCTString<char> s_sText;
    return s_sText;
}

// Clones the whole graph and removes from the clone what is not selected, so links among the
// selected nodes come along without being rebuilt here. The attached graph is not touched, and the
// clipboard keeps its old text if the clone cannot be written.
void qC2dGraphPanel::CopySelected()
{
    if (!m_pGraph || !m_vpSelectedNodes.GetLength())
        return;
    qISerializable* pCopy = nullptr;
    if (!qISerializable::CloneObject(*m_pGraph, pCopy) || !pCopy)
        return;
    qC2dGraph& roClone = static_cast<qC2dGraph&>(*pCopy);
    // The clone lists its nodes in the same order as the graph.
    unsigned int const uCount = std::min(roClone.m_vpNodes.GetLength(), m_pGraph->m_vpNodes.GetLength());
    // Runs from the end because a removal shifts the entries behind it. With nodes A, B, C and
    // only B selected, C goes at 2 and A at 0, and each index still means the same node in both
    // lists.
    for (unsigned int i = uCount; i-- > 0;)
        if (!IsNodeSelected(*m_pGraph->m_vpNodes[i]))
            roClone.RemoveNode(*roClone.m_vpNodes[i]);
    qCTString<char> sText;
    if (qISerializable::CopyToString(roClone, sText))
        GrabClipboardText() = sText;
    qISerializer::_DestroyObject(pCopy);
}

// Reads the clipboard into a temporary graph, moves its nodes and inner links into the attached
// one and selects them. Each way out after a successful read has to destroy the temporary object.
void qC2dGraphPanel::PasteFromClipboard()
{
    qISerializable* pObject = nullptr;
    if (!qISerializable::PasteFromString(GrabClipboardText(), pObject) || !pObject)
    {
        qPlatform::MessageBoxOk("Cannot paste from clipboard.", "Message", "");
        return;
    }
    // The kind must be checked before the static_cast below, since the text can hold an object of
    // another class.
    if (!pObject->GetMetaClass()->IsKindOf(*qCTRegisterClass<qC2dGraph>::MetaClass()))
    {
        qISerializer::_DestroyObject(pObject);
        qPlatform::MessageBoxOk("Wrong type of object pasted.", "Message", "");
        return;
    }
    qC2dGraph& roPasted = static_cast<qC2dGraph&>(*pObject);
    if (!m_pGraph)
    {
        qISerializer::_DestroyObject(pObject);
        return;
    }
    m_vpSelectedNodes.Clear();
    // Works on a copy of the list, so the loop does not depend on what AddNode does to the pasted
    // graph.
    qCTVector<qI2dGraphNode*> const vpNodes = roPasted.m_vpNodes;
    for (unsigned int i = 0; i < vpNodes.GetLength(); ++i)
    {
        qI2dGraphNode& roNode = *vpNodes[i];
        m_pGraph->AddNode(roNode, roNode.m_sName);
        m_vpSelectedNodes.AddParam(&roNode);
        // 16 is also the step of Snap, so a node on the grid stays on it: x 32 becomes 48. The
        // shift keeps the paste from covering the original exactly.
        roNode.m_vPos.m_fX += 16.0f;
        roNode.m_vPos.m_fY += 16.0f;
    }
    // Only links between pasted nodes: never one to the pasted frame or to a plug elsewhere.
    for (unsigned int i = 0; i < roPasted.m_vConnectors.GetLength(); ++i)
    {
        qC2dGraphConnector const& ro = roPasted.m_vConnectors[i];
        if (roPasted.IsOwnPlug(ro.m_pSource, false) && roPasted.IsOwnPlug(ro.m_pTarget, false))
            m_pGraph->AddConnector(ro.m_pSource, ro.m_pTarget);
    }
    // The nodes now belong to the attached graph. The temporary one must give them up before it is
    // destroyed, or it would still refer to nodes in use.
    roPasted.UnrefAllNodesAndClearConnectors();
    qISerializer::_DestroyObject(pObject);
    if (m_pListener)
    {
        m_pListener->OnSelectionChanged();
        m_pListener->OnGraphModified();
    }
}

// Drops each pointer the panel holds to the node or to one of its plugs. It has to run while the
// node still exists, since the plugs are asked for their owner. It tells the listener nothing;
// announcing the change is up to the caller.
void qC2dGraphPanel::_ForgetNode(qI2dGraphNode const& a_roNode)
{
    if (m_pHoveredNode == &a_roNode)
        m_pHoveredNode = nullptr;
    if (m_pPressedNode == &a_roNode)
        m_pPressedNode = nullptr;
    if (m_pHoveredPlug && m_pHoveredPlug->m_pOwner == &a_roNode)
        m_pHoveredPlug = nullptr;
    if (m_pSelectedPlug && m_pSelectedPlug->m_pOwner == &a_roNode)
        m_pSelectedPlug = nullptr;
    // The two plugs name one link, so losing either end clears both.
    if ((m_pReplacedSource && m_pReplacedSource->m_pOwner == &a_roNode) ||
        (m_pReplacedTarget && m_pReplacedTarget->m_pOwner == &a_roNode))
        m_pReplacedSource = m_pReplacedTarget = nullptr;
    m_vpSelectedNodes.FindAndRemove(const_cast<qI2dGraphNode*>(&a_roNode));
}

// Without a selected plug the selected nodes are deleted. With one, a single call does one thing:
// it removes the first link that ends in the plug, or, if there is none, the plug itself.
void qC2dGraphPanel::DeleteSelected()
{
    if (!m_pGraph)
        return;
    if (!m_pSelectedPlug)
    {
        bool const bHadSelection = m_vpSelectedNodes.GetLength() != 0;
        // A copy is needed because _ForgetNode takes each node out of m_vpSelectedNodes during the
        // loop.
        qCTVector<qI2dGraphNode*> const vpSelected = m_vpSelectedNodes;
        for (unsigned int i = 0; i < vpSelected.GetLength(); ++i)
        {
            qI2dGraphNode* const pNode = vpSelected[i];
            // The graph can be in its own selection but cannot be deleted from itself. Nodes the
            // listener refuses are skipped too and remain selected until the end.
            if (pNode == m_pGraph || (m_pListener && !m_pListener->CanDeleteNode(*pNode)))
                continue;
            _ForgetNode(*pNode);
            m_pGraph->RemoveNode(*pNode);
        }
        if (m_pListener)
        {
            m_pListener->OnSelectionDeleted();
            m_pListener->OnGraphModified();
        }
        // Nodes that were skipped are still selected, and ClearSelection announces their removal.
        // If all were deleted the list is already empty and ClearSelection would stay silent, so
        // the change is announced here.
        if (m_vpSelectedNodes.GetLength())
            ClearSelection();
        else if (bHadSelection && m_pListener)
            m_pListener->OnSelectionChanged();
        return;
    }
    qI2dGraphPlug* const pPlug = m_pSelectedPlug;
    // Plugs of the graph itself are included because they can be the target of a link whether or
    // not they are inputs.
    if (pPlug->IsInput() || pPlug->m_pOwner == m_pGraph)
    {
        for (unsigned int i = 0; i < m_pGraph->m_vConnectors.GetLength(); ++i)
        {
            if (m_pGraph->m_vConnectors[i].m_pTarget != pPlug)
                continue;
            // Read before Remove, because the entry is gone afterwards and the listener needs both
            // ends.
            qI2dGraphPlug* const pSource = m_pGraph->m_vConnectors[i].m_pSource;
            m_pGraph->m_vConnectors.Remove(i);
            if (m_pListener)
            {
                m_pListener->OnConnectorRemoved(pSource, pPlug);
                m_pListener->OnGraphModified();
            }
            return;
        }
    }
    // A plug that still feeds a link is kept: deleting it would leave the link pointing at a
    // destroyed plug.
    for (unsigned int i = 0; i < m_pGraph->m_vConnectors.GetLength(); ++i)
        if (m_pGraph->m_vConnectors[i].m_pSource == pPlug)
            return;
    if (m_pListener && !m_pListener->CanDeletePlug(*pPlug))
        return;
    // The order matters: the owner releases the plug, then the panel's own pointers are cleared,
    // and only then is it destroyed.
    if (qI2dGraphNode* const pOwner = pPlug->m_pOwner)
        pOwner->_RemovePlug(*pPlug);
    if (m_pHoveredPlug == pPlug)
        m_pHoveredPlug = nullptr;
    if (m_pReplacedSource == pPlug || m_pReplacedTarget == pPlug)
        m_pReplacedSource = m_pReplacedTarget = nullptr;
    m_pSelectedPlug = nullptr;
    qISerializer::_DestroyObject(pPlug);
    if (m_pListener)
        m_pListener->OnGraphModified();
}

float qC2dGraphPanel::Snap(float a_f)
{
    // The fraction goes first, so 8.9 becomes 8 and gives 0, while 9 gives 9 / 16 = 0.56, rounded
    // to 1, thus 16. Ties: 24 / 16 = 1.5 gives 32, and -24 gives -32.
    float const t = std::trunc(a_f);
    if (t > -9.0f && t < 9.0f)
        return 0.0f;
    return std::round(t / 16.0f) * 16.0f;   // std::round takes ties away from zero
}

// The margin of 5 equals the reach of _HitPlug. Plugs are tested only once their node is hit, so
// without it the outer half of a plug on the node's edge could not be reached. A node from x 100
// to 200 is hit from 95 to 205.
bool qC2dGraphPanel::_HitNode(qI2dGraphNode const& a_roNode, qCVec2 const& a_vLocal) const
{
    return a_vLocal.m_fX >= a_roNode.m_vPos.m_fX - 5.0f && a_vLocal.m_fY >= a_roNode.m_vPos.m_fY - 5.0f &&
           a_vLocal.m_fX <= a_roNode.m_vPos.m_fX + a_roNode.m_vSize.m_fX + 5.0f &&
           a_vLocal.m_fY <= a_roNode.m_vPos.m_fY + a_roNode.m_vSize.m_fY + 5.0f;
}

bool qC2dGraphPanel::_HitPlug(qI2dGraphPlug const& a_roPlug, qCVec2 const& a_vLocal)
{
    qCVec2 const v = a_roPlug.GetPosition();
    return std::fabs(a_vLocal.m_fX - v.m_fX) <= 5.0f && std::fabs(a_vLocal.m_fY - v.m_fY) <= 5.0f;
}

// Handles one mouse event in numbered stages whose order matters. The view changes first, then
// hover is found afresh, then a press picks a plug, a release links or selects, and finally nodes
// move or values change. Later stages rely on the hover and selection set by earlier ones.
// Positions here have the pan taken off but not the zoom; vLocal has both taken off.
void qC2dGraphPanel::GraphPanel_OnMouseEvent(qCUIEvent& a_roEvent)
{
    if (!m_pGraph)
        return;
    qCVec2 const vPos(float(a_roEvent.m_i2MousePos.m_iX) - m_vPanOffset.m_fX,
                      float(a_roEvent.m_i2MousePos.m_iY) - m_vPanOffset.m_fY);
    // The position is still followed without focus; otherwise the first event after gaining it
    // would see one large jump as movement. An unfinished rectangle is dropped.
    if (!GetHasFocus())
    {
        m_bRectSelecting = false;
        m_vLastMousePos = vPos;
        return;
    }
    qCUIMouseBtnStatus const& roButtons = a_roEvent.m_MouseBtnStatus;
    qCInputKeyModifierFlags const oModifiers = qCInputModule::GetCurrentKeyModifier();
    bool const bShift = oModifiers.Has(qCInputKeyModifierFlags::Shift);
    float const dx = vPos.m_fX - m_vLastMousePos.m_fX, dy = vPos.m_fY - m_vLastMousePos.m_fY;
    bool const bMoved = dx != 0.0f || dy != 0.0f;
    qCVec2 const vLocal(vPos.m_fX / m_fZoom, vPos.m_fY / m_fZoom);

    // 2. Buttons, pan and zoom.
    m_bLeftButtonDown = roButtons.m_Left.m_bDown;
    bool bPanned = false;
    if (!oModifiers.Has(qCInputKeyModifierFlags::Alt))
    {
        if (roButtons.m_Middle.m_bDown)
        {
            m_vPanOffset.m_fX += dx;
            m_vPanOffset.m_fY += dy;
            bPanned = true;
            AutoComputePosAndSize();
        }
        if (roButtons.m_iWheel > 0)
        {
            // 1.25 and 0.8 are reciprocal, so one notch up and one down lead back to the same
            // zoom, apart from rounding. vLocal was computed before, so this event is still
            // hit-tested in the old view.
            m_fZoom *= 1.25f;
            AutoComputePosAndSize();
        }
        else if (roButtons.m_iWheel < 0)
        {
            m_fZoom *= 0.8f;
            AutoComputePosAndSize();
        }
    }

    // 3. What is under the mouse: nodes from the last, then the graph.
    qI2dGraphPlug* const pPreviousHovered = m_pHoveredPlug;
    qI2dGraphPlug* const pPreviousSelected = m_pSelectedPlug;
    m_bLinkTargetValid = false;
    m_pHoveredPlug = nullptr;
    m_pHoveredNode = nullptr;
    unsigned int const uCount = m_pGraph->m_vpNodes.GetLength();
    // The extra round, k equal to uCount, stands for the graph, whose own plugs can be hovered
    // though the graph never becomes the hovered node. Among overlapping nodes the highest draw
    // layer wins; on equal layers the first one visited stays, which is the later one in the list.
    for (unsigned int k = 0; k <= uCount; ++k)
    {
        qI2dGraphNode* const pNode = k < uCount ? m_pGraph->m_vpNodes[uCount - 1 - k] : m_pGraph;
        if (!_HitNode(*pNode, vLocal))
            continue;
        if (pNode != m_pGraph && (!m_pHoveredNode || pNode->GetDrawLayer() > m_pHoveredNode->GetDrawLayer()))
            m_pHoveredNode = pNode;
        for (unsigned int j = 0; j < pNode->m_vpInPlugs.GetLength(); ++j)
            if (_HitPlug(*pNode->m_vpInPlugs[j], vLocal))
            {
                m_pHoveredPlug = pNode->m_vpInPlugs[j];
                break;
            }
        for (unsigned int j = 0; !m_pHoveredPlug && j < pNode->m_vpOutPlugs.GetLength(); ++j)
            if (_HitPlug(*pNode->m_vpOutPlugs[j], vLocal))
                m_pHoveredPlug = pNode->m_vpOutPlugs[j];
    }
    // 4.
    if (m_pHoveredPlug != pPreviousHovered && m_pListener)
        m_pListener->OnHoveredPlugChanged(m_pHoveredPlug);
    // 5.
    if (roButtons.m_Left.m_bPressed)
    {
        // Remembered from the press, so that a drag that began on a node does not turn into a
        // rectangle once the mouse leaves it.
        m_pPressedNode = m_pHoveredNode;
        if (m_pHoveredPlug)
            ClearSelection();
        // A press beside all plugs also lands here and deselects the plug with null.
        m_pSelectedPlug = m_pHoveredPlug;
    }
    // 6. A plug never links to itself.
    m_pReplacedSource = m_pReplacedTarget = nullptr;
    if (m_pSelectedPlug && m_pHoveredPlug && m_pSelectedPlug != m_pHoveredPlug)
    {
        qC2dGraphConnector const* pReplaced = nullptr;
        m_bLinkTargetValid =
            !m_pListener || m_pListener->CanConnect(*m_pSelectedPlug, *m_pHoveredPlug, pReplaced, *this);
        if (m_bLinkTargetValid && pReplaced)
        {
            // The link is remembered by its two plugs instead of by pReplaced, so the release can
            // look it up in the list as it is then.
            m_pReplacedSource = pReplaced->m_pSource;
            m_pReplacedTarget = pReplaced->m_pTarget;
        }
    }
    // 7.
    if (roButtons.m_Left.m_bDown && !m_bRectSelecting && !m_pPressedNode && !m_pSelectedPlug && bMoved)
    {
        m_bRectSelecting = true;
        m_vRectStart = vPos;
    }
    // 8. Releases, and a press on a node body.
    bool const bRectWasSelecting = m_bRectSelecting;
    // A press on a node body selects at once, so the same drag can already move it. With Shift the
    // choice waits for the release, since handling both would toggle the node twice.
    if (roButtons.m_Left.m_bReleased || roButtons.m_Right.m_bReleased ||
        (roButtons.m_Left.m_bPressed && m_pHoveredNode && !bShift && !m_pHoveredPlug))
    {
        if (m_bRectSelecting)
        {
            m_vLastMousePos = vPos;   // the rectangle ends here
            // Without Shift the rectangle replaces the selection, with Shift it adds to it.
            if (!bShift)
                m_vpSelectedNodes.Clear();
            for (unsigned int i = 0; i < m_pGraph->m_vpNodes.GetLength(); ++i)
            {
                qI2dGraphNode* const pNode = m_pGraph->m_vpNodes[i];
                if (IsNodeInSelectingRect(*pNode) && !IsNodeSelected(*pNode))
                    m_vpSelectedNodes.AddParam(pNode);
            }
            m_bRectSelecting = false;
            if (m_pListener)
                m_pListener->OnSelectionChanged();
        }
        else if (m_bLinkTargetValid && !m_pGraph->FindConnector(m_pSelectedPlug, m_pHoveredPlug))
        {
            // The link to be replaced goes before the new one is added. The plug where the drag
            // began is passed as the source, the one under the mouse as the target.
            if (m_pReplacedSource || m_pReplacedTarget)
                for (unsigned int i = 0; i < m_pGraph->m_vConnectors.GetLength(); ++i)
                    if (m_pGraph->m_vConnectors[i].m_pSource == m_pReplacedSource &&
                        m_pGraph->m_vConnectors[i].m_pTarget == m_pReplacedTarget)
                    {
                        m_pGraph->m_vConnectors.Remove(i);
                        break;
                    }
            qC2dGraphConnector& roAdded = m_pGraph->AddConnector(m_pSelectedPlug, m_pHoveredPlug);
            if (m_pListener)
            {
                m_pListener->OnConnectorAdded(roAdded);
                m_pListener->OnGraphModified();
            }
            m_pSelectedPlug = nullptr;
        }
        else if (!m_pHoveredPlug || m_pHoveredPlug != m_pSelectedPlug)
        {
            m_pSelectedPlug = nullptr;
            if (m_pHoveredNode)
            {
                if (bShift)
                {
                    if (!m_vpSelectedNodes.FindAndRemove(m_pHoveredNode))
                        m_vpSelectedNodes.AddParam(m_pHoveredNode);
                    if (m_pListener)
                        m_pListener->OnSelectionChanged();
                }
                else if (!IsNodeSelected(*m_pHoveredNode))
                    SetSelectedNode(*m_pHoveredNode);
            }
            else
                ClearSelection();
        }
    }
    // 9. Moving (left) and resizing (right) the selected nodes.
    if (!bRectWasSelecting && !m_pSelectedPlug)
    {
        bool const bRight = roButtons.m_Right.m_bDown || roButtons.m_Right.m_bReleased;
        // The release counts as well, so movement that arrives with it is applied before snapping.
        bool const bLeft = roButtons.m_Left.m_bDown || roButtons.m_Left.m_bReleased;
        bool bTouched = false;
        for (unsigned int i = 0; i < m_vpSelectedNodes.GetLength(); ++i)
        {
            qI2dGraphNode& roNode = *m_vpSelectedNodes[i];
            if (&roNode == m_pGraph)
                continue;
            if ((bLeft || bRight) && bMoved)
            {
                // With both buttons in play the right one wins and the size changes. Mouse
                // movement is in zoomed units: 10 at zoom 1.25 moves the node by 8.
                qCVec2& rv = bRight ? roNode.m_vSize : roNode.m_vPos;
                rv.m_fX += dx / m_fZoom;
                rv.m_fY += dy / m_fZoom;
                bTouched = true;
                if (m_pListener)
                    m_pListener->OnNodeMoved();
            }
            // Snapping happens on release only, even without movement; during the drag the node
            // follows the mouse freely. An x of 37.6 ends at 32.
            if (roButtons.m_Right.m_bReleased)
            {
                roNode.m_vSize = qCVec2(Snap(roNode.m_vSize.m_fX), Snap(roNode.m_vSize.m_fY));
                bTouched = true;
            }
            else if (roButtons.m_Left.m_bReleased)
            {
                roNode.m_vPos = qCVec2(Snap(roNode.m_vPos.m_fX), Snap(roNode.m_vPos.m_fY));
                bTouched = true;
            }
        }
        // Once for all nodes, after the last one has its final place and size.
        if (bTouched)
            AutoComputePosAndSize();
    }
    // 10.
    if (m_pSelectedPlug != pPreviousSelected && m_pListener)
        m_pListener->OnSelectedPlugChanged(m_pSelectedPlug);
    // 11. Dragging a default value.
    if (roButtons.m_Right.m_bDown && m_pSelectedPlug)
    {
        qCTStr<char> const sType(m_pSelectedPlug->GetTypeName());
        bool bChanged = false;
        // Both the type name and the class are checked, since the cast relies on the class.
        if (sType == "float"_qs && m_pSelectedPlug->GetMetaClass()->IsKindOf(*qCTRegisterClass<qC2dGraphPlugFloat>::MetaClass()))
        {
            float& rf = static_cast<qC2dGraphPlugFloat*>(m_pSelectedPlug)->m_tDefaultValue;
            // Moving 500 to the right adds 1, moving down needs 1000 for the same: dx 50 and dy 20
            // add 0.1 + 0.02 = 0.12. With Shift the result goes to the nearest quarter, so 0.7
            // becomes 0.75.
            float f = rf + dx / 500.0f + dy / 1000.0f;
            if (bShift)
                f = std::round(f * 4.0f) / 4.0f;
            bChanged = f != rf;
            rf = f;
        }
        else if (sType == "bool"_qs && dx != 0.0f &&
                 m_pSelectedPlug->GetMetaClass()->IsKindOf(*qCTRegisterClass<qC2dGraphPlugBool>::MetaClass()))
        {
            // Only the horizontal direction counts: to the right sets true, to the left false.
            static_cast<qC2dGraphPlugBool*>(m_pSelectedPlug)->m_tDefaultValue = dx > 0.0f;
            bChanged = true;
        }
        if (bChanged && m_pListener)
        {
            m_pListener->OnPlugValueChanged(*m_pSelectedPlug);
            m_pListener->OnGraphModified();
        }
    }
    // 12.
    if (roButtons.m_Left.m_bDoubleClick && m_pHoveredNode && m_pListener)
        m_pListener->OnNodeDoubleClicked(*m_pHoveredNode);
    // 13. Page up and down reorder the selected plug.
    if (m_pSelectedPlug && m_pSelectedPlug->m_pOwner)
    {
        // The keys are looked at only while a mouse event is handled. Strokes already eaten
        // elsewhere are ignored, and page up wins if both are struck.
        qCInputKeyState const& roUp = g_aInputKeyStates[qSInputKey::KEY_PageUp];
        qCInputKeyState const& roDown = g_aInputKeyStates[qSInputKey::KEY_PageDown];
        bool bMovedPlug = false;
        if (roUp.IsJustStroke() && !roUp.IsEaten())
            bMovedPlug = m_pSelectedPlug->m_pOwner->MovePlugUp(*m_pSelectedPlug);
        else if (roDown.IsJustStroke() && !roDown.IsEaten())
            bMovedPlug = m_pSelectedPlug->m_pOwner->MovePlugDown(*m_pSelectedPlug);
        if (bMovedPlug && m_pListener)
            m_pListener->OnGraphModified();
    }
    // 14.
    m_vLastMousePos = bPanned ? qCVec2(vPos.m_fX - dx, vPos.m_fY - dy) : vPos;
}
