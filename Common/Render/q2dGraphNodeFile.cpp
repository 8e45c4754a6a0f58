// Plugs and code of a node from files: node files (".shnode": a declaration
// block of "// IN|OUT type name" lines, then statement lines) and the
// interface plugs of a pixel-shader graph or shader block (".px.ot", ".sb.ot").
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Common/Kernel/qStream.h"
#include "Common/Kernel/qStringUtil.h"
#include "Common/Render/q2dGraph.h"
#include "Common/Serialization/qTextLoader.h"

namespace
{
// A line of 1023 characters and its line feed fit; a longer line fails its read.
constexpr unsigned int c_u2dNodeFileLine = 1025;

qI2dGraphPlug* q2dNodeFileMakePlug(char const* a_szType)
{
    if (!strcasecmp(a_szType, "texture"))
        return q2dGraphCreate<qCShaderGraphPlugTexture>();
    if (!strcasecmp(a_szType, "cubeMapTexture"))
        return q2dGraphCreate<qCShaderGraphPlugCubeMapTexture>();
    if (!strcasecmp(a_szType, "float"))
        return q2dGraphCreate<qC2dGraphPlugFloat>();
    if (!strcasecmp(a_szType, "float2"))
        return q2dGraphCreate<qC2dGraphPlugFloat2>();
    if (!strcasecmp(a_szType, "float3"))
        return q2dGraphCreate<qC2dGraphPlugFloat3>();
    if (!strcasecmp(a_szType, "float4"))
        return q2dGraphCreate<qC2dGraphPlugColor>();
    if (!strcasecmp(a_szType, "bool"))
        return q2dGraphCreate<qC2dGraphPlugBool>();
    if (!strcasecmp(a_szType, "matrix4"))
        return q2dGraphCreate<qC2dGraphPlugMatrix4>();
    return nullptr;
}

// A word the bounded scan cut (longer than 127 characters) runs on past its end.
bool q2dNodeFileWordEnds(char const* a_szLine, int a_iEnd)
{
    char const c = a_szLine[a_iEnd];
    return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

bool qI2dGraphNode::LoadPlugsFromFile(qCTStr<char> const& a_rsPath)
{
    RemoveAllPlugs();
    if (a_rsPath.EndsWith(".px.ot"_qs) || a_rsPath.EndsWith(".sb.ot"_qs))
        return _LoadPlugsFromGraphFile(a_rsPath);
    return _LoadPlugsFromNodeFile(a_rsPath);
}

bool qI2dGraphNode::_LoadPlugsFromGraphFile(qCTStr<char> const& a_rsPath)
{
    // The graph's file nodes load their own plugs: a file including itself is refused here.
    if (!qIFile2dGraphNode::_EnterGraphFile(a_rsPath))
        return false;
    qCPixelShaderFxGraph oGraph;
    {
        qCTextLoader oLoader;
        qCTString<char> const sPath(a_rsPath);
        bool const bRead = oLoader.Open(sPath.m_sz) && oLoader.ProcessObjectAndPointers(oGraph, "ShaderGraph");
        qIFile2dGraphNode::_LeaveGraphFile();
        if (!bRead)
            return false;
    }
    oGraph.ClearNodes();
    while (oGraph.m_vpInPlugs.GetLength())
    {
        qI2dGraphPlug* const p = oGraph.m_vpInPlugs[0];
        oGraph._RemovePlug(*p);
        m_vpInPlugs.AddParam(p);
        p->m_pOwner = this;
    }
    while (oGraph.m_vpOutPlugs.GetLength())
    {
        qI2dGraphPlug* const p = oGraph.m_vpOutPlugs[0];
        oGraph._RemovePlug(*p);
        m_vpOutPlugs.AddParam(p);
        p->m_pOwner = this;
    }
    return true;
}

bool qI2dGraphNode::_LoadPlugsFromNodeFile(qCTStr<char> const& a_rsPath)
{
    qCFileTextStream oFile;
    if (!oFile.OpenAsRead(a_rsPath))
        return false;
    char acLine[c_u2dNodeFileLine];
    char acDirection[128], acType[128], acName[128];
    while (!oFile.IsEof())
    {
        if (oFile.ReadLine(acLine, sizeof(acLine)) < 0)
            return false;
        if (acLine[0] != '/' || acLine[1] != '/')
            return true;
        int aiEnd[3] = {0, 0, 0};
        if (qStrScan(acLine, "// %127s%n %127s%n %127s%n", acDirection, &aiEnd[0], acType, &aiEnd[1], acName, &aiEnd[2]) < 3)
            return true;
        if (!q2dNodeFileWordEnds(acLine, aiEnd[0]) || !q2dNodeFileWordEnds(acLine, aiEnd[1])
            || !q2dNodeFileWordEnds(acLine, aiEnd[2]))
            continue;                       // a word past the format's 127 characters: not a declaration
        bool const bIn = !strcasecmp(acDirection, "IN");
        if (!bIn && strcasecmp(acDirection, "OUT"))
            continue;
        qI2dGraphPlug* const pPlug = q2dNodeFileMakePlug(acType);
        if (!pPlug)
            continue;
        if (bIn)
            _AddPlugIn(*pPlug, qCTStr<char>(acName));
        else
            _AddPlugOut(*pPlug, qCTStr<char>(acName));
    }
    return true;
}

void qI2dGraphNode::GenerateFromFile(qCTStr<char> const& a_rsPath, qC2dGraphOutput& a_roOutput) const
{
    qCFileTextStream oFile;
    if (!oFile.OpenAsRead(a_rsPath))
        return;
    qCTString<char> sCode;
    char acLine[c_u2dNodeFileLine];
    // A line too long loses its first 1023 characters; the read took one more,
    // which is kept here to start the rest of the line.
    unsigned int uCarried = 0;
    while (!oFile.IsEof() || uCarried)
    {
        int iLength = 0;
        if (!oFile.IsEof())
            iLength = oFile.ReadLine(acLine + uCarried, sizeof(acLine) - uCarried);
        else
            acLine[uCarried] = 0;
        if (iLength < 0)
        {
            if (std::ferror(oFile.m_pFile))
                break;
            bool const bFull = uCarried + std::strlen(acLine + uCarried) == sizeof(acLine) - 1;
            if (bFull)
                acLine[0] = acLine[sizeof(acLine) - 2];
            uCarried = bFull ? 1 : 0;
            continue;
        }
        iLength += static_cast<int>(uCarried);
        uCarried = 0;
        if (iLength == 0 || (acLine[0] == '/' && acLine[1] == '/'))
            continue;
        sCode += "\t";
        sCode.AddRange(qCTStr<char>(acLine, static_cast<unsigned int>(iLength)), 0, static_cast<unsigned int>(iLength));
        sCode += "\n";
    }
    for (qCTVector<qI2dGraphPlug*> const* pList : {&m_vpInPlugs, &m_vpOutPlugs})
        for (unsigned int u = 0; u < pList->GetLength(); ++u)
        {
            qCTStr<char> const& rsName = (*pList)[u]->m_sName;
            qCTString<char> sPlaceholder("{");
            sPlaceholder += rsName.m_sz;
            sPlaceholder += "}";
            sCode.Replace(sPlaceholder, rsName);
        }
    a_roOutput.m_sCode += sCode.m_sz;
}
