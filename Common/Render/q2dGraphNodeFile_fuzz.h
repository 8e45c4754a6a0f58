// The node-file fuzz target and its seed writer share this: any bytes as a
// node file (and, when they look like a text object file, as a shader block),
// read for plugs and expanded as a template; the shader block is also
// included by a file node of a graph (under a resource root of its own, with
// the code node "dbl" beside it) that is generated: generation must end and
// release what it read, whatever the block includes, itself too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <filesystem>

#include "Common/Render/q2dGraph.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResourceRef.h"

class q2dFuzzFileNode : public qI2dShaderGraphNode
{
    qDECLARE_CLASS(q2dFuzzFileNode, qI2dShaderGraphNode, 920603)
    unsigned int GetClassId() const override { return c_uClassId; }
    void GenerateInner(qC2dGraphOutput&) const override {}
};

// A file of this process's own for the bytes, named with the extension given.
inline std::string q2dFuzzWriteFile(uint8_t const* a_pData, size_t a_sSize, char const* a_szExtension)
{
    std::string const sPath = "/tmp/q2dGraphNodeFile_fuzz." + std::to_string(getpid()) + a_szExtension;
    FILE* const pFile = std::fopen(sPath.c_str(), "wb");
    if (!pFile)
        return std::string();
    if (a_sSize)
        std::fwrite(a_pData, 1, a_sSize, pFile);
    std::fclose(pFile);
    return sPath;
}

// The block as "ShaderBlocks/fuzz.sb.ot" under a root of this process's own.
inline void q2dFuzzIncludeBlock(uint8_t const* a_pData, size_t a_sSize)
{
    std::string const sRoot = "/tmp/q2dGraphNodeFile_fuzz." + std::to_string(getpid()) + ".root/";
    std::error_code oError;
    std::filesystem::create_directories(sRoot + "ShaderBlocks", oError);
    std::filesystem::create_directories(sRoot + "ShaderNodes", oError);
    if (FILE* const pNode = std::fopen((sRoot + "ShaderNodes/dbl.shnode").c_str(), "wb"))
    {
        std::fputs("// IN float x\n// OUT float y\n{y} = {x} * 2.0;\n", pNode);
        std::fclose(pNode);
    }
    if (FILE* const pBlock = std::fopen((sRoot + "ShaderBlocks/fuzz.sb.ot").c_str(), "wb"))
    {
        if (a_sSize)
            std::fwrite(a_pData, 1, a_sSize, pBlock);
        std::fclose(pBlock);
    }
    qCTString<char> const sOldRoot = g_sArchiveManagerResourceRootDirectory;
    g_sArchiveManagerResourceRootDirectory = qCTStr<char>(sRoot.c_str());
    {
        qC2dGraph oGraph;
        qCFile2dGraphNode* const pNode = q2dGraphCreate<qCFile2dGraphNode>();
        pNode->SetNodeFileId("fuzz"_qs);
        oGraph.AddNode(*pNode, "Included"_qs);
        if (pNode->m_vpOutPlugs.GetLength())
            oGraph._AddPlugOut(*q2dGraphCreate<qC2dGraphPlugFloat>(), "y"_qs);
        if (oGraph.m_vpOutPlugs.GetLength())
            oGraph.AddConnector(pNode->m_vpOutPlugs[0], oGraph.m_vpOutPlugs[0]);
        qC2dGraphOutput oOutput;
        oOutput.SetFormat(".hlsl.px"_qs);
        oGraph.Generate(oOutput);
        if (pNode->m_pIncludedGraph)
            std::abort();                           // released after generation
        qCTVector<qCResourceRef> vDependencies;
        oGraph.BuildResourceDependencies(vDependencies);
    }
    g_sArchiveManagerResourceRootDirectory = sOldRoot;
    std::filesystem::remove_all(sRoot, oError);
}

// False or a consistent node: every plug owned by the node, names within the
// format's words; the template's code no longer than the file allows.
inline void q2dFuzzNodeFile(uint8_t const* a_pData, size_t a_sSize)
{
    for (char const* szExtension : {".shnode", ".sb.ot"})
    {
        bool const bBlock = szExtension[1] == 's' && szExtension[2] == 'b';
        if (bBlock && !(a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/'))
            continue;
        std::string const sPath = q2dFuzzWriteFile(a_pData, a_sSize, szExtension);
        if (sPath.empty())
            return;
        q2dFuzzFileNode oNode;
        qCTStr<char> const sFile(sPath.c_str());
        oNode.LoadPlugsFromFile(sFile);
        for (auto const* pList : {&oNode.m_vpInPlugs, &oNode.m_vpOutPlugs})
            for (unsigned int u = 0; u < pList->GetLength(); ++u)
            {
                qI2dGraphPlug const& ro = *(*pList)[u];
                if (ro.m_pOwner != &oNode || (!bBlock && ro.m_sName.GetLength() > 127))
                    std::abort();
                ro.GetDefaultValueAsString();
                ro.GetPosition();
            }
        qC2dGraphOutput oOutput;
        oNode.GenerateFromFile(sFile, oOutput);
        if (oOutput.m_sCode.GetLength() > 2 * a_sSize + 2)
            std::abort();                           // a tab and a line feed per line, names shorter than placeholders
        std::remove(sPath.c_str());
        if (bBlock)
            q2dFuzzIncludeBlock(a_pData, a_sSize);
    }
}
