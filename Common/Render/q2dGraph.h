// Graphs of nodes: a graph is itself a shader node that owns its nodes and
// the connectors between their plugs; its own plugs are its interface. The
// shader kinds (pixel, post-effect, vertex) specialise it. A graph is stored
// as a text object file whose main object is "ShaderGraph".
#pragma once

#include <climits>

#include "Common/Render/q2dGraphNode.h"

class qC2dGraph : public qI2dShaderGraphNode
{
    qDECLARE_CLASS(qC2dGraph, qI2dShaderGraphNode, 5800)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qC2dGraph() = default;
    // A copy would share the nodes it destroys: graphs are duplicated through serialization.
    qC2dGraph(qC2dGraph const&) = delete;
    ~qC2dGraph() override;                      // nodes, then (in the base) the graph's own plugs

    // The node part, the node counter (minor 1 and later), nodes, connectors.
    // Loading empties both lists without destroying nodes still held.
    bool Serialize(qISerializer& a_roSerializer) override;
    // Every node's function, then the graph's own; nothing of the graph's own
    // when its nodes form a cycle (reported through the output).
    void Generate(qC2dGraphOutput& a_roOutput) const override;
    // Locals and calls of the nodes feeding the outputs, sources first, then the outputs.
    void GenerateInner(qC2dGraphOutput& a_roOutput) const override;
    int GetDrawLayer() const override { return INT_MIN; }    // behind its nodes
    void BuildResourceDependencies(qCTVector<qCResourceRef>& a_rvOut) const override;

    // Takes the node; a non-empty name becomes its display name.
    void AddNode(qI2dGraphNode& a_roNode, qCTStr<char> const& a_rsName);
    // Drops its connectors (others keep their order), then destroys it when held.
    void RemoveNode(qI2dGraphNode& a_roNode);
    void ClearNodes();
    void UnrefAllNodesAndClearConnectors();     // the caller has taken the nodes over
    qC2dGraphConnector& AddConnector(qI2dGraphPlug* a_pSource, qI2dGraphPlug* a_pTarget);   // no check
    qC2dGraphConnector const* FindConnector(qI2dGraphPlug const* a_pSource, qI2dGraphPlug const* a_pTarget) const;
    qC2dGraphConnector const* FindSourceConnectorOfPlug(qI2dGraphPlug const* a_pPlug) const;
    qI2dGraphPlug* FindSourceOfPlug(qI2dGraphPlug const* a_pPlug) const;
    bool IsPlugConnected(qI2dGraphPlug const* a_pPlug) const;
    // The box around the nodes with a margin of 50; (100, 100) 250 x 150 without nodes.
    void AutoComputePosAndSize();

    unsigned int m_uNodeCounter = 0;            // never decremented
    qCTVector<qI2dGraphNode*> m_vpNodes;        // owned
    qCTVector<qC2dGraphConnector> m_vConnectors;
};

class qCPostFxGraph : public qC2dGraph
{
    qDECLARE_CLASS(qCPostFxGraph, qC2dGraph, 5828)
    unsigned int GetClassId() const override { return c_uClassId; }
    qCPostFxGraph();
};

class qCVertexShaderFxGraph : public qC2dGraph
{
    qDECLARE_CLASS(qCVertexShaderFxGraph, qC2dGraph, 86185262)
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVertexShaderFxGraph() { m_sName = "MaterialVertexShader"; }
};

class qCPixelShaderFxGraph : public qC2dGraph
{
    qDECLARE_CLASS(qCPixelShaderFxGraph, qC2dGraph, 5829)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned short c_u16CurrentGeneratorVersion = 4;

    qCPixelShaderFxGraph() = default;
    // The graph part, the generator version (minor 1 on; saved as 4), the
    // value list (minor 4 on; older data empties it).
    bool Serialize(qISerializer& a_roSerializer) override;
    // Nodes destroyed, then the "ShaderGraph" object of a text object file read into this graph.
    bool LoadFromFile(qCTStr<char> const& a_rsPath);
    unsigned short GetGeneratorVersion() const { return m_u16GeneratorVersion ? m_u16GeneratorVersion : c_u16CurrentGeneratorVersion; }

    unsigned short m_u16GeneratorVersion = 0;   // 0: none recorded
    qCTVector<unsigned int> m_vuValues;
};
