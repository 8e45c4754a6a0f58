// The node-file fuzz target and its seed writer share this: any bytes as a
// node file (and, when they look like a text object file, as a shader block),
// read for plugs and expanded as a template.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Common/Render/q2dGraph.h"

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
    }
}
