// The node model of the engine's graphs: the node base with its owned input
// and output plugs, box and name, plug loading from node files and shader
// blocks, code from a node-file template; the connector, the note node, the
// shader-node layer and the code-generation output. Graphs are q2dGraph.h.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Render/q2dGraphPlug.h"
#include "Common/Render/qTexture.h"

class qC2dGraph;
class qCPixelShaderFxGraph;
class qC2dGraphOutput;
class qCResourceRef;

class qI2dGraphNode : public qISerializable
{
    qDECLARE_CLASS(qI2dGraphNode, qISerializable, 6046)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // A node owns its plugs: a copy would share them, so nodes are duplicated
    // through serialization only.
    qI2dGraphNode(qI2dGraphNode const&) = delete;
    qI2dGraphNode& operator=(qI2dGraphNode const&) = delete;
    ~qI2dGraphNode() override;                  // plugs destroyed, inputs first

    // Plugs are destroyed first; minor 0 carries one more string, dropped.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnPostLoad(qISerializerPostLoad& a_roSerializer) override;    // listed plugs point at this node
    bool GetHasPostLoad() const override { return true; }

    virtual void PreGenerate(qC2dGraphOutput&) const {}
    virtual void PostGenerate(qC2dGraphOutput&) const {}
    virtual void Generate(qC2dGraphOutput&) const {}                // the base node generates nothing
    virtual void GenerateInner(qC2dGraphOutput& a_roOutput) const = 0;
    virtual int GetDrawLayer() const { return 0; }
    virtual qCColor GetDrawColor() const { return qColors::White; }
    virtual void BuildResourceDependencies(qCTVector<qCResourceRef>&) const {}
    virtual void OnPlugOrderModified() {}

    // The node takes the plug: direction, name and owner set; the plug is returned.
    qI2dGraphPlug& _AddPlugIn(qI2dGraphPlug& a_roPlug, qCTStr<char> const& a_rsName);
    qI2dGraphPlug& _AddPlugOut(qI2dGraphPlug& a_roPlug, qCTStr<char> const& a_rsName);
    // Out of its list (inputs searched first), neither destroyed nor changed.
    void _RemovePlug(qI2dGraphPlug& a_roPlug);
    void RemoveAllPlugs();
    // Swaps with the neighbour in its list; false (no notification) at the list's end or outside both lists.
    bool MovePlugUp(qI2dGraphPlug& a_roPlug);
    bool MovePlugDown(qI2dGraphPlug& a_roPlug);
    qI2dGraphPlug* GetSingleOutPlug() const { return m_vpOutPlugs.GetLength() ? m_vpOutPlugs[0] : nullptr; }
    qI2dGraphPlug* FindInPlugByName(qCTStr<char> const& a_rsName) const;     // exact, case-sensitive
    qI2dGraphPlug* FindOutPlugByName(qCTStr<char> const& a_rsName) const;

    // Replaces every plug by those a node file (".shnode") declares, or by the
    // interface plugs of the graph a ".px.ot"/".sb.ot" file holds. False when
    // the file cannot be read; plugs made before a failure stay.
    bool LoadPlugsFromFile(qCTStr<char> const& a_rsPath);
    void PreGenerateFromFile(qCTStr<char> const&, qC2dGraphOutput&) const {}
    // The template's statement lines, tab-indented, placeholders "{name}" filled.
    void GenerateFromFile(qCTStr<char> const& a_rsPath, qC2dGraphOutput& a_roOutput) const;

    qCTVector<qI2dGraphPlug*> const& GetInPlugs() const { return m_vpInPlugs; }
    qCTVector<qI2dGraphPlug*> const& GetOutPlugs() const { return m_vpOutPlugs; }

    qCTVector<qI2dGraphPlug*> m_vpInPlugs;      // owned
    qCTVector<qI2dGraphPlug*> m_vpOutPlugs;     // owned
    qCVec2 m_vPos{0.0f, 0.0f};
    qCVec2 m_vSize{160.0f, 100.0f};
    qCTString<char> m_sName;
    qCTResourcePtr<qCTexture> m_rIcon;          // shown by the graph panel; not stored

protected:
    qI2dGraphNode() = default;

private:
    bool _LoadPlugsFromGraphFile(qCTStr<char> const& a_rsPath);
    bool _LoadPlugsFromNodeFile(qCTStr<char> const& a_rsPath);
};

// Joins a source plug to a target plug; owns neither.
class qC2dGraphConnector : public qISerializable
{
    qDECLARE_CLASS(qC2dGraphConnector, qISerializable, 5799)
    unsigned int GetClassId() const override { return c_uClassId; }

    qC2dGraphConnector() = default;
    qC2dGraphConnector(qI2dGraphPlug* a_pSource, qI2dGraphPlug* a_pTarget) : m_pSource(a_pSource), m_pTarget(a_pTarget) {}
    qC2dGraphConnector(qC2dGraphConnector const&) = default;
    qC2dGraphConnector& operator=(qC2dGraphConnector const&) = default;

    bool Serialize(qISerializer& a_roSerializer) override;      // the base, source, target

    qI2dGraphPlug* m_pSource = nullptr;
    qI2dGraphPlug* m_pTarget = nullptr;
};

// A comment box of the graph panel: its text is the node's name; no plugs, no code.
class qCNoteGraphNode : public qI2dGraphNode
{
    qDECLARE_CLASS(qCNoteGraphNode, qI2dGraphNode, 153924389)
    unsigned int GetClassId() const override { return c_uClassId; }

    qCNoteGraphNode() = default;
    void Generate(qC2dGraphOutput&) const override {}
    void GenerateInner(qC2dGraphOutput&) const override {}
    int GetDrawLayer() const override { return -1; }           // under the other nodes
};

// The base of every node that generates shader text.
class qI2dShaderGraphNode : public qI2dGraphNode
{
    qDECLARE_CLASS(qI2dShaderGraphNode, qI2dGraphNode, 103222704)
    unsigned int GetClassId() const override { return c_uClassId; }

    // Files older than this class store "qI2dGraphNode" as the parent of
    // shader nodes: it is read as inserted between the two, version 1.0.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    // "void <uid>(<inputs>, <outputs>)\n{\n", GenerateInner, "}\n".
    void Generate(qC2dGraphOutput& a_roOutput) const override;

protected:
    qI2dShaderGraphNode() = default;
};

// Where file nodes find their files, by short identifier.
class qCShaderGraph
{
public:
    // The first existing of: root "ShaderBlocks/<id>.sb.ot", the common
    // resources' "ShaderBlocks/<id>.sb.ot" and "<id>.px.ot", root
    // "ShaderBlocks/<id>.px.ot", the common "ShaderNodes/<id>.shnode"; else
    // root "ShaderNodes/<id>.shnode". Common paths come simplified. Empty for
    // an empty identifier, and for one that is absolute or climbs with "..",
    // which would reach outside the shader folders.
    static qCTString<char> GetResolvedFilePath(qCTStr<char> const& a_rsId);
};

// A shader node whose plugs and code come from a file; its file id is also its
// name. A graph file's graph is read for one generation only. Files that
// include themselves, directly or not, are refused with a message.
class qIFile2dGraphNode : public qI2dShaderGraphNode
{
    qDECLARE_CLASS(qIFile2dGraphNode, qI2dShaderGraphNode, 86439277)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr bool c_bRegisterAbstract = true;  // only its kinds with a file are made

    ~qIFile2dGraphNode() override;

    // Code files: nothing. Graph files: the graph read and its nodes' functions written.
    void PreGenerate(qC2dGraphOutput& a_roOutput) const override;
    void PostGenerate(qC2dGraphOutput& a_roOutput) const override;     // the graph read is released
    // The code file's lines, or the body of the graph read.
    void GenerateInner(qC2dGraphOutput& a_roOutput) const override;
    // The file once, then for a graph file what its graph depends on.
    void BuildResourceDependencies(qCTVector<qCResourceRef>& a_rvOut) const override;

    qCTString<char> const& Ui_GetFileId() const { return m_sFileId; }
    void _ResolveFileIdToFileName();

    // Graph files being read form a chain: entering one already in it (an
    // inclusion cycle) is refused with a message and answers false.
    static bool _EnterGraphFile(qCTStr<char> const& a_rsPath);
    static void _LeaveGraphFile();

    qCTString<char> m_sFileId;
    qCTString<char> m_sResolvedPath;
    bool m_bGraphFile = false;                  // ".px.ot" or ".sb.ot"
    mutable qCPixelShaderFxGraph* m_pIncludedGraph = nullptr;   // owned, between PreGenerate and PostGenerate

protected:
    qIFile2dGraphNode() = default;
    // Identifier and display name set, the path resolved, the plugs loaded.
    explicit qIFile2dGraphNode(qCTStr<char> const& a_rsId);
};

class qCFile2dGraphNode : public qIFile2dGraphNode
{
    qDECLARE_CLASS(qCFile2dGraphNode, qIFile2dGraphNode, 86440971)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr bool c_bRegisterAbstract = false;  // made by loaders, unlike its base

    qCFile2dGraphNode() = default;
    explicit qCFile2dGraphNode(qCTStr<char> const& a_rsId) : qIFile2dGraphNode(a_rsId) {}

    // The node part, then the identifier; loading resolves it.
    bool Serialize(qISerializer& a_roSerializer) override;
    // Inputs and outputs the file gained are appended with their creation
    // value; those it dropped get "_OBSOLETE_" once, keeping their connections.
    void OnPostLoad(qISerializerPostLoad& a_roSerializer) override;
    bool GetHasPostLoad() const override { return true; }
    qCColor GetDrawColor() const override;
    // The same identifier changes nothing; another replaces the plugs. The display name stays.
    bool SetNodeFileId(qCTStr<char> const& a_rsId);
};

// Where a graph's code goes: the text, the graph being written, the format
// of conversions, and the ids given to nodes. A child output asks its parent
// for ids and reports its failures to the root, where the caller reads them.
class qC2dGraphOutput
{
public:
    qC2dGraphOutput() = default;
    // The parent's conversion style and input option; an empty text and table.
    explicit qC2dGraphOutput(qC2dGraphOutput* a_pParent)
        : m_uFormatMode(a_pParent ? a_pParent->m_uFormatMode : 0),
          m_bOnlyConnectedInputs(a_pParent && a_pParent->m_bOnlyConnectedInputs), m_pParent(a_pParent)
    {
    }
    qC2dGraphOutput(qC2dGraphOutput const&) = delete;
    qC2dGraphOutput& operator=(qC2dGraphOutput const&) = delete;

    // Style 1 for ".hlsl.px", 2 for any other format; true for ".hlsl.px".
    bool SetFormat(qCTStr<char> const& a_rsFormat);
    qC2dGraphOutput& GetRoot() { return m_pParent ? m_pParent->GetRoot() : *this; }
    // "Node<count><letters and digits of the name>", fixed at the node's first
    // request; "_<n>" is added when another node already has that name.
    qCTString<char> GetUid(qI2dGraphNode const& a_roNode);

    // The graph's nodes (those of graphs inside it too) are about to be freed:
    // their names stay taken, but a node made later at the same address is a
    // new node with a name of its own.
    void ForgetNodes(qC2dGraph const& a_roGraph);

    // Generation that cannot be completed (a cycle of nodes): the first text is kept.
    void ReportFailure(qCTStr<char> const& a_rsText);
    bool HasFailed() { return GetRoot().m_bFailed; }
    qCTString<char> const& GetFailure() { return GetRoot().m_sFailure; }

    qC2dGraph const* m_pGraph = nullptr;        // the graph whose function is being written
    unsigned int m_uFormatMode = 0;             // 0 none, 1 "(type)(v)", 2 "type(v)"
    bool m_bOnlyConnectedInputs = false;
    qC2dGraphOutput* m_pParent = nullptr;
    qCTString<char> m_sFormat;
    qCTString<char> m_sCode;
    bool m_bFailed = false;
    qCTString<char> m_sFailure;

private:
    struct qSNodeId
    {
        qI2dGraphNode const* m_pNode;
        qCTString<char> m_sId;
    };
    bool _IsUidTaken(qCTString<char> const& a_rsId) const;

    qCTVector<qSNodeId> m_vIds;
};
