// File graph nodes: identifiers resolved through the shader folders, plugs
// kept in line with their file after loading, code from a node file or from
// the graph of a graph file, and the files they depend on. Graph files may
// include graph files: the chain of those being read refuses a cycle, which
// would otherwise recurse without end.
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/q2dGraph.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Serialization/qTextLoader.h"

qIMPLEMENT_CLASS(qCFile2dGraphNode);

namespace q2dGraphFileNode
{
constexpr unsigned int c_uFileIdProperty = 86439277;

// The graph files being read, outermost first. Main thread only, as all graph work.
qCTVector<qCTString<char>>& Chain()
{
    static qCTVector<qCTString<char>> s_vChain;
    return s_vChain;
}

// An absolute identifier or one with a ".." part leaves the shader folders.
bool IsSafeId(qCTStr<char> const& a_rsId)
{
    char const* const sz = a_rsId.m_sz;
    if (sz[0] == '/' || sz[0] == '\\' || a_rsId.FindFirstIndex(':') != 0xFFFFFFFFu)
        return false;
    unsigned int uStart = 0;
    for (unsigned int u = 0; u <= a_rsId.GetLength(); ++u)
    {
        if (u < a_rsId.GetLength() && sz[u] != '/' && sz[u] != '\\')
            continue;
        if (u - uStart == 2 && sz[uStart] == '.' && sz[uStart + 1] == '.')
            return false;
        uStart = u + 1;
    }
    return true;
}

// The graph of a graph file read with its nodes (plugs of nested file nodes
// included), the file entered in the chain; null when it was there already.
// A failed read keeps what was read.
qCPixelShaderFxGraph* ReadGraph(qCTStr<char> const& a_rsPath)
{
    if (!qIFile2dGraphNode::_EnterGraphFile(a_rsPath))
        return nullptr;
    qCPixelShaderFxGraph* const pGraph = q2dGraphCreate<qCPixelShaderFxGraph>();
    {
        qCTextLoader oLoader;
        qCTString<char> const sPath(a_rsPath);
        if (oLoader.Open(sPath.m_sz))
            oLoader.ProcessObjectAndPointers(*pGraph, "ShaderGraph");
    }
    return pGraph;
}
} // namespace q2dGraphFileNode

qCTString<char> qCShaderGraph::GetResolvedFilePath(qCTStr<char> const& a_rsId)
{
    if (!a_rsId.GetLength() || !q2dGraphFileNode::IsSafeId(a_rsId))
        return qCTString<char>();
    qCTString<char> const& rsRoot = g_oArchiveManager.GetRootDirectory();
    struct
    {
        char const* m_szFolder;
        char const* m_szExtension;
    } const aCandidates[] = {
        {"ShaderBlocks/", ".sb.ot"},
        {"../CommonResources/ShaderBlocks/", ".sb.ot"},
        {"../CommonResources/ShaderBlocks/", ".px.ot"},
        {"ShaderBlocks/", ".px.ot"},
        {"../CommonResources/ShaderNodes/", ".shnode"},
    };
    for (auto const& r : aCandidates)
    {
        qCTString<char> sPath(rsRoot);
        sPath += r.m_szFolder;
        sPath += a_rsId.m_sz;
        sPath += r.m_szExtension;
        if (!qFile::GetFileExists(sPath))
            continue;
        if (sPath.FindFirstIndex("../"_qs) != 0xFFFFFFFFu)
            qFilePath::SimplifyPath(sPath, false);
        return sPath;
    }
    qCTString<char> sPath(rsRoot);
    sPath += "ShaderNodes/";
    sPath += a_rsId.m_sz;
    sPath += ".shnode";
    return sPath;
}

// ------------------------------------------------------------------ base

void qIFile2dGraphNode::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    if (&a_roMetaClass != qCTRegisterClass<qIFile2dGraphNode>::MetaClass())
        return;
    _qRegisterAccessorProperty<qIFile2dGraphNode>(a_roMetaClass, q2dGraphFileNode::c_uFileIdProperty, "Ui_GetFileId"_qs,
                                                  &qIFile2dGraphNode::Ui_GetFileId, tNullSetter(nullptr))
        .SetLabel("File Identifier"_qs);
}

qIFile2dGraphNode::qIFile2dGraphNode(qCTStr<char> const& a_rsId) : m_sFileId(a_rsId)
{
    m_sName = a_rsId;
    _ResolveFileIdToFileName();
    if (m_sFileId.GetLength())
        LoadPlugsFromFile(m_sResolvedPath);
}

qIFile2dGraphNode::~qIFile2dGraphNode()
{
    if (m_pIncludedGraph)
        qISerializer::_DestroyObject(m_pIncludedGraph);
}

void qIFile2dGraphNode::_ResolveFileIdToFileName()
{
    m_sResolvedPath = qCShaderGraph::GetResolvedFilePath(m_sFileId);
    m_bGraphFile = m_sResolvedPath.EndsWith(".px.ot"_qs) || m_sResolvedPath.EndsWith(".sb.ot"_qs);
}

bool qIFile2dGraphNode::_EnterGraphFile(qCTStr<char> const& a_rsPath)
{
    // One file may be named through different paths ("a/../b"): compared simplified.
    qCTString<char> sPath(a_rsPath);
    qFilePath::SimplifyPath(sPath, false);
    qCTVector<qCTString<char>>& rvChain = q2dGraphFileNode::Chain();
    for (unsigned int u = 0; u < rvChain.GetLength(); ++u)
    {
        if (!rvChain[u].Equals(sPath))
            continue;
        qCTString<char> sText("The shader graph file '");
        sText += qCTString<char>(a_rsPath).m_sz;
        sText += "' includes itself; the inclusion is ignored.";
        qPlatform::MessageBoxOk(sText.m_sz, "Shader graph file", nullptr);
        return false;
    }
    rvChain.AddParam(sPath);
    return true;
}

void qIFile2dGraphNode::_LeaveGraphFile()
{
    qCTVector<qCTString<char>>& rvChain = q2dGraphFileNode::Chain();
    if (rvChain.GetLength())
        rvChain.Remove(rvChain.GetLength() - 1);
}

void qIFile2dGraphNode::PreGenerate(qC2dGraphOutput& a_roOutput) const
{
    if (!m_bGraphFile)
    {
        PreGenerateFromFile(m_sResolvedPath, a_roOutput);
        return;
    }
    if (m_pIncludedGraph)                       // a PreGenerate without its PostGenerate
    {
        a_roOutput.ForgetNodes(*m_pIncludedGraph);
        qISerializer::_DestroyObject(m_pIncludedGraph);
    }
    m_pIncludedGraph = q2dGraphFileNode::ReadGraph(m_sResolvedPath);
    if (!m_pIncludedGraph)
        return;
    // Its nodes' functions come before every function of the enclosing graph;
    // nested graph files stay in the chain meanwhile.
    qCTVector<qI2dGraphNode*> const& rvpNodes = m_pIncludedGraph->m_vpNodes;
    for (unsigned int u = 0; u < rvpNodes.GetLength(); ++u)
        rvpNodes[u]->PreGenerate(a_roOutput);
    for (unsigned int u = 0; u < rvpNodes.GetLength(); ++u)
        rvpNodes[u]->Generate(a_roOutput);
    for (unsigned int u = 0; u < rvpNodes.GetLength(); ++u)
        rvpNodes[u]->PostGenerate(a_roOutput);
    _LeaveGraphFile();
}

void qIFile2dGraphNode::PostGenerate(qC2dGraphOutput& a_roOutput) const
{
    if (!m_pIncludedGraph)
        return;
    a_roOutput.ForgetNodes(*m_pIncludedGraph);
    qISerializer::_DestroyObject(m_pIncludedGraph);
    m_pIncludedGraph = nullptr;
}

void qIFile2dGraphNode::GenerateInner(qC2dGraphOutput& a_roOutput) const
{
    if (!m_bGraphFile)
        GenerateFromFile(m_sResolvedPath, a_roOutput);
    else if (m_pIncludedGraph)
        m_pIncludedGraph->GenerateInner(a_roOutput);
}

void qIFile2dGraphNode::BuildResourceDependencies(qCTVector<qCResourceRef>& a_rvOut) const
{
    if (!m_sResolvedPath.GetLength() || !qFile::GetFileExists(m_sResolvedPath) || qGetFileSize(m_sResolvedPath) == 0)
        return;
    qCTString<char> sPath(m_sResolvedPath);
    qFilePath::SimplifyPath(sPath, false);
    qCResourceRef oRef;
    if (!oRef.SetFromFilePath(sPath))
        return;
    bool bListed = false;
    for (unsigned int u = 0; u < a_rvOut.GetLength() && !bListed; ++u)
        bListed = a_rvOut[u] == oRef;
    if (!bListed)
        a_rvOut.AddParam(oRef);
    if (!m_bGraphFile)
        return;
    qCTString<char> sSource;
    oRef.GetSourceFilePath(sSource);
    if (qCPixelShaderFxGraph* const pGraph = q2dGraphFileNode::ReadGraph(sSource))
    {
        pGraph->BuildResourceDependencies(a_rvOut);
        qISerializer::_DestroyObject(pGraph);
        _LeaveGraphFile();
    }
}

// ------------------------------------------------------------------ graph file node

void qCFile2dGraphNode::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetLabel("Graph File Node"_qs); }

bool qCFile2dGraphNode::Serialize(qISerializer& a_roSerializer)
{
    if (!qIFile2dGraphNode::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_sFileId, ""))
        return false;
    if (!a_roSerializer.IsSaving())
        _ResolveFileIdToFileName();
    return true;
}

namespace q2dGraphFileNode
{
// Plugs of the file missing from the node are appended as new plugs of their
// class; plugs the file lost are marked, once.
void SyncPlugs(qI2dGraphNode& a_roNode, qCTVector<qI2dGraphPlug*> const& a_rvpFile, bool a_bIn)
{
    qCTVector<qI2dGraphPlug*> const& rvpNode = a_bIn ? a_roNode.m_vpInPlugs : a_roNode.m_vpOutPlugs;
    for (unsigned int u = 0; u < a_rvpFile.GetLength(); ++u)
    {
        qI2dGraphPlug const& roFile = *a_rvpFile[u];
        if (a_bIn ? a_roNode.FindInPlugByName(roFile.m_sName) : a_roNode.FindOutPlugByName(roFile.m_sName))
            continue;
        qI2dGraphPlug* const pNew = roFile.GetMetaClass()->CreateObjectPtrT<qI2dGraphPlug>();
        if (!pNew)
            continue;
        if (a_bIn)
            a_roNode._AddPlugIn(*pNew, roFile.m_sName);
        else
            a_roNode._AddPlugOut(*pNew, roFile.m_sName);
    }
    for (unsigned int u = 0; u < rvpNode.GetLength(); ++u)
    {
        qI2dGraphPlug& ro = *rvpNode[u];
        bool bInFile = false;
        for (unsigned int v = 0; v < a_rvpFile.GetLength() && !bInFile; ++v)
            bInFile = a_rvpFile[v]->m_sName.Equals(ro.m_sName);
        if (!bInFile && ro.m_sName.FindFirstIndex("_OBSOLETE_"_qs) == 0xFFFFFFFFu)
            ro.m_sName += "_OBSOLETE_";
    }
}
} // namespace q2dGraphFileNode

void qCFile2dGraphNode::OnPostLoad(qISerializerPostLoad& a_roSerializer)
{
    qIFile2dGraphNode::OnPostLoad(a_roSerializer);
    if (!m_sFileId.GetLength())
        return;
    qCFile2dGraphNode oFile;
    if (!oFile.LoadPlugsFromFile(m_sResolvedPath))
        return;
    q2dGraphFileNode::SyncPlugs(*this, oFile.m_vpInPlugs, true);
    q2dGraphFileNode::SyncPlugs(*this, oFile.m_vpOutPlugs, false);
}

qCColor qCFile2dGraphNode::GetDrawColor() const
{
    return m_bGraphFile ? qCColor(0.9f, 0.9f, 1.0f, 1.0f) : qColors::White;
}

bool qCFile2dGraphNode::SetNodeFileId(qCTStr<char> const& a_rsId)
{
    if (m_sFileId.Equals(a_rsId))
        return true;
    RemoveAllPlugs();
    m_sFileId = a_rsId;
    _ResolveFileIdToFileName();
    return LoadPlugsFromFile(m_sResolvedPath);
}
