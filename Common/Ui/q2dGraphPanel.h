// The node-graph editor panel: shows one attached graph of the render core,
// pans and zooms it, selects nodes (click, Shift-click, rectangle), moves and
// resizes them with snapping, drags links between plugs, edits float and bool
// plug values by dragging, reorders and deletes, copies and pastes through a
// process-local clipboard text, saves and loads text object files. The graph
// is not owned. Editing is q2dGraphPanel.cpp, painting q2dGraphPanel_draw.cpp.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Render/q2dGraph.h"
#include "Common/Ui/qUIWindow.h"

class qC2dGraphPanel;
class qCUiDrawer;

// Told about every change; may veto links and deletions. Without one every
// question is answered yes and nothing is told.
class qI2dGraphPanelListener
{
public:
    virtual ~qI2dGraphPanelListener() = default;
    // May name an existing link that the new one replaces.
    virtual bool CanConnect(qI2dGraphPlug& a_roSource, qI2dGraphPlug& a_roTarget,
                            qC2dGraphConnector const*& a_rpReplaced, qC2dGraphPanel& a_roPanel) = 0;
    virtual void OnConnectorAdded(qC2dGraphConnector& a_roConnector) = 0;
    virtual void OnConnectorRemoved(qI2dGraphPlug* a_pSource, qI2dGraphPlug* a_pTarget) = 0;
    virtual bool CanDeletePlug(qI2dGraphPlug& a_roPlug) = 0;
    virtual bool CanDeleteNode(qI2dGraphNode& a_roNode) = 0;
    virtual void OnNodeDoubleClicked(qI2dGraphNode& a_roNode) = 0;
    virtual void OnSelectionDeleted() = 0;
    virtual void OnHoveredPlugChanged(qI2dGraphPlug* a_pPlug) = 0;
    virtual void OnSelectedPlugChanged(qI2dGraphPlug* a_pPlug) = 0;
    virtual void OnSelectionChanged() = 0;
    virtual void OnGraphAttached(qC2dGraph& a_roGraph) = 0;
    virtual void OnPlugValueChanged(qI2dGraphPlug& a_roPlug) = 0;
    virtual void OnGraphModified() = 0;
    virtual void OnNodeMoved() = 0;
};

class qC2dGraphPanel : public qCUILayoutWindow
{
    qDECLARE_CLASS(qC2dGraphPanel, qCUILayoutWindow, 113923793)

public:
    qC2dGraphPanel();                                      // clip, focus on click, Null layouter, no auto size
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnParentChanged() override;                       // fits the parent, no margins

    void AttachCurrentGraph(qC2dGraph& a_roGraph);
    void DetachCurrentGraph();                             // selection and hover forgotten too, silently
    void SetSelectedNode(qI2dGraphNode& a_roNode);
    void ClearSelection();
    void AutoComputePosAndSize();
    qCVec2 GetScreenToLocalPos(qCVec2 const& a_vPos) const;
    bool IsNodeInSelectingRect(qI2dGraphNode const& a_roNode) const;
    bool IsNodeSelected(qI2dGraphNode const& a_roNode) const;
    void SerializeEditorStatus(qISerializer& a_roSerializer);
    bool SaveGraphToFile(char const* a_szPath);
    bool LoadGraphFromFile(char const* a_szPath);
    void CopySelected();
    void PasteFromClipboard();
    void DeleteSelected();

    void GraphPanel_OnMouseEvent(qCUIEvent& a_roEvent);
    void GraphPanel_OnPaint(qCUIPaintEvent& a_roEvent);

    // Whole part, then 0 inside (-9, 9), else the nearest multiple of 16, ties away from zero.
    static float Snap(float a_f);
    // The process-local clipboard the copy and paste use.
    static qCTString<char>& GrabClipboardText();

    qC2dGraph* m_pGraph = nullptr;
    qI2dGraphPanelListener* m_pListener = nullptr;
    qCTVector<qI2dGraphNode*> m_vpSelectedNodes;
    qI2dGraphPlug* m_pSelectedPlug = nullptr;
    qCVec2 m_vLastMousePos{0.0f, 0.0f};
    bool m_bLinkTargetValid = false;
    qI2dGraphPlug* m_pHoveredPlug = nullptr;
    qI2dGraphNode* m_pHoveredNode = nullptr;
    qI2dGraphNode* m_pPressedNode = nullptr;
    bool m_bLeftButtonDown = false;
    float m_fZoom = 1.0f;
    qCVec2 m_vPanOffset{0.0f, 0.0f};
    qCColor m_cBackground = qColors::White;
    bool m_bRectSelecting = false;
    qCVec2 m_vRectStart{0.0f, 0.0f};
    qI2dGraphPlug* m_pReplacedSource = nullptr;            // the link CanConnect named, by its plugs
    qI2dGraphPlug* m_pReplacedTarget = nullptr;

    // Drawing (q2dGraphPanel_draw.cpp).
    void _DrawGraph(qCUiDrawer& a_roDrawer);
    void _DrawNode(qCUiDrawer& a_roDrawer, qI2dGraphNode const& a_roNode, qCTexture const* a_pPicture,
                   qCColor const& a_roColor);
    void _DrawPlug(qCUiDrawer& a_roDrawer, qI2dGraphPlug const& a_roPlug);
    void _DrawPlugLine(qCUiDrawer& a_roDrawer, qI2dGraphPlug const& a_roSource, qI2dGraphPlug const& a_roTarget,
                       qCColor const& a_roColor, bool a_bShadow, bool a_bHighlight);
    void DrawNodeHilight(qCUiDrawer& a_roDrawer, qI2dGraphNode const& a_roNode, qCColor const& a_roColor);
    static constexpr unsigned int c_uEditorPictureCount = 3;
    static qCTexture const* GetEditorPicture(unsigned int a_uIndex);   // grid, node box, plug marker
    // Where the pictures are kept: a harness may install its own before the first paint.
    static qCTResourcePtr<qCTexture>& _GrabEditorPicture(unsigned int a_uIndex);

private:
    void _ForgetNode(qI2dGraphNode const& a_roNode);      // hover, press, selection
    bool _HitNode(qI2dGraphNode const& a_roNode, qCVec2 const& a_vLocal) const;
    static bool _HitPlug(qI2dGraphPlug const& a_roPlug, qCVec2 const& a_vLocal);
};
