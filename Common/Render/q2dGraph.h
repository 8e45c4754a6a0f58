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
    // Links not between plugs of this graph are dropped; what only they
    // reached (a foreign graph, node or plug nothing else holds) is handed
    // to the loader to free once post-load is over.
    void OnPostLoad(qISerializerPostLoad& a_roSerializer) override;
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
    // Listed by one of the nodes, or (when a_bFrame) by the graph itself.
    bool IsOwnPlug(qI2dGraphPlug const* a_pPlug, bool a_bFrame) const;
    bool IsOwnNode(qI2dGraphNode const* a_pNode) const;
    // Drops the links whose plugs are not both own (frame included); their
    // plugs are appended to a_pvpForeign when given.
    void DropForeignConnectors(qCTVector<qI2dGraphPlug*>* a_pvpForeign);

    unsigned int m_uNodeCounter = 0;            // never decremented
    qCTVector<qI2dGraphNode*> m_vpNodes;        // owned
    qCTVector<qC2dGraphConnector> m_vConnectors;
};

class qCPostFxGraph : public qC2dGraph
{
    qDECLARE_CLASS(qCPostFxGraph, qC2dGraph, 5828)
    unsigned int GetClassId() const override { return c_uClassId; }
    qCPostFxGraph();
    // The graph's functions and a "main" passing the fixed buffers and every
    // input; refused (reported, nothing written) when the first five inputs
    // are not the fixed ones, as a hand-edited file may have them.
    void Generate(qC2dGraphOutput& a_roOutput) const override;
};

// A placeholder: vertex-shader graphs generate nothing.
class qCVertexShaderFxGraph : public qC2dGraph
{
    qDECLARE_CLASS(qCVertexShaderFxGraph, qC2dGraph, 86185262)
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVertexShaderFxGraph() { m_sName = "MaterialVertexShader"; }
    void Generate(qC2dGraphOutput&) const override {}
};

class qCShaderParamSet;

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

    // The template "_px_generate_template<format>" of the archive "shaders"
    // filled with the graph's code and its inputs' declarations; an empty
    // text when there is no template.
    void Generate(qC2dGraphOutput& a_roOutput) const override;
    void OnPlugOrderModified() override { _FixOutputOrder(); }   // editor moves keep the canonical order

    // Each adds its output unless one of that name exists, then fixes the order.
    void UiAddDiffuseColorOutput();
    void UiAddNormalColorOutput();
    void UiAddSpecColorOutput();
    void UiAddEmissiveColorOutput();
    void UiAddSpecExponentOutput();
    void UiAddAlphaOutput();
    void UiAddMrt2Output();
    void UiAddMrt3Output();
    void UiAddMrt4Output();
    // Each adds its input with its kind's creation value; null when one of that name exists.
    qI2dGraphPlug* UiAddLocalPosInput();
    qI2dGraphPlug* UiAddUvInput();
    qI2dGraphPlug* UiAddUv2Input();
    qI2dGraphPlug* UiAddWorldPosInput();
    qI2dGraphPlug* UiAddNormalInput();
    qI2dGraphPlug* UiAddTangentInput();
    qI2dGraphPlug* UiAddVxColorInput();
    qI2dGraphPlug* UiBlind0Input();
    qI2dGraphPlug* UiAddScreenSizeInput();
    qI2dGraphPlug* UiAddInvViewProjInput();
    qI2dGraphPlug* UiAddViewProjInput();
    void UiAddGlobalMatInput();
    // An input per parameter (found by name, else made of the kind the
    // parameter's class names; a class naming none is skipped), its comment set.
    void AddInputPlugsFromParamSet(qCShaderParamSet const& a_roSet, qCTStr<char> const& a_rsComment);

    // A message box and null when a plug of that name exists.
    template <class T>
    T* _Ui_AddInput(qCTStr<char> const& a_rsName)
    {
        if (FindInPlugByName(a_rsName))
        {
            _ShowPlugExists(a_rsName);
            return nullptr;
        }
        return &static_cast<T&>(_AddPlugIn(*q2dGraphCreate<T>(), a_rsName));
    }
    template <class T>
    T* _Ui_AddOutput(qCTStr<char> const& a_rsName)
    {
        if (FindOutPlugByName(a_rsName))
        {
            _ShowPlugExists(a_rsName);
            return nullptr;
        }
        return &static_cast<T&>(_AddPlugOut(*q2dGraphCreate<T>(), a_rsName));
    }
    // The canonical outputs first, in canonical order; the others after them.
    void _FixOutputOrder();

    bool IsTangentInputConnected() const;
    bool IsBinormalInputConnected() const;
    bool IsVertexColorInputConnected() const;

    unsigned short m_u16GeneratorVersion = 0;   // 0: none recorded
    qCTVector<unsigned int> m_vuValues;

private:
    static void _ShowPlugExists(qCTStr<char> const& a_rsName);
    template <class T, class V>
    void _AddOutputWithValue(char const* a_szName, V const& a_rValue);
    bool _IsInputConnected(char const* a_szName) const;
};
