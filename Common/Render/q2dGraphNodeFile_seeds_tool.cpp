// Writes the node-file fuzz target's seed corpus: node files of every plug
// kind with templates, the edge cases of the format (NUL bytes, lone carriage
// returns, lines of 1023, 1024 and 5,000 characters, words of 128, unbalanced
// braces), a shader block the text saver wrote, and blocks of code nodes:
// every node, and nodes whose stored plug lists were cut or reordered. Run by
// scripts/object-file-seeds.sh; commit the folder.
//   q2dGraphNodeFile_seeds <corpus folder>
#include <cstdio>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/q2dGraphNodeFile_fuzz.h"
#include "Common/Render/q2dGraph_testutil.h"
#include "Common/Render/qShaderGraphNodes.h"
#include "Common/Serialization/qObjectFile_seeds.h"

// Writes a set of seed files into the folder named on the command line. Plain node files come from
// a table of literal texts. Shader blocks are built as qCPixelShaderFxGraph objects in memory,
// saved through a qCTextSaver into a memory stream, and the stream's bytes are then written to a
// file. The global functions are sorted and invoked before any node or plug is made through its
// meta-class. A block that does not save is reported on stderr and the run goes on.
qIMPLEMENT_CLASS(q2dFuzzFileNode);

int main(int a_iArgc, char** a_aszArgv)
{
    // The count includes the program name, so 2 means exactly one folder. A wrong call ends before
    // anything is written.
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: q2dGraphNodeFile_seeds <corpus folder>\n");
        return 2;
    }
    // Runs ahead of every graph, node and plug made below; new seeds belong after it.
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];
    // Eight declarations, one for each concrete plug class: five inputs and three outputs. They
    // also vary the form: IN and in, OUT and out, a line with no blank after the slashes, and
    // extra words behind a plug name.
    std::string const sKinds = "// IN texture tex\n// in cubeMapTexture cube\n// IN float f\n// IN float2 uv\n"
                               "// IN float3 n\n// OUT float4 clr\n// out bool b\n//OUT matrix4 m extra words\n";
    // The prefix "// IN float a " has 14 characters, so 1009 x make a line of 1023 and 1010 make
    // one of 1024, line feed not counted. The text with NULs gets an explicit length because a
    // std::string built from a plain literal would end at the first NUL.
    struct
    {
        char const* m_szName;
        std::string m_sText;
    } const aSeeds[] = {
        {"kinds.shnode", sKinds + "\n{clr} = tex2D({tex}, {uv}) * {f};\n// comment\n{b} = true;\n"},
        {"statement-first.shnode", "x = 1;\n// IN float a\n"},
        {"unknown-type.shnode", "// IN vector3 p\n// IN float q\n// two words\n// IN float r\n"},
        {"nul.shnode", std::string("// IN float a\0b\n// IN bool k\n{a}\0{k}\n", 38)},
        {"lone-cr.shnode", "// IN float a\r// IN float b\n// IN float c\r\n{a} = {c};\r\n"},
        {"line-1023.shnode", "// IN float a " + std::string(1023 - 14, 'x') + "\n{a};\n"},
        {"line-1024.shnode", "// IN float a " + std::string(1024 - 14, 'x') + "\n{a};\n"},
        {"line-5000.shnode", "// IN float a\n" + std::string(5000, 'y') + "{a}\n"},
        {"cr-only.shnode", [] {
             // Each declaration ends in a CR and takes the text's current length as its suffix, so
             // no two names are equal: a0, then a15, then a31. The loop stops with the first piece
             // that takes the text over 1100 bytes.
             std::string s;
             while (s.size() <= 1100)
                 s += "// IN float a" + std::to_string(s.size()) + "\r";
             return s;
         }()},
        {"word-128.shnode", "// IN float " + std::string(128, 'n') + "\n// IN float " + std::string(127, 'm') + "\n"},
        {"unbalanced.shnode", "// IN float a\n{a = {{a}} + {;\n}{a\n"},
        {"empty.shnode", ""},
    };
    for (auto const& r : aSeeds)
        Write(sFolder, r.m_szName, r.m_sText);
    // Filled by the same helper, with the same flag, as the shader-block test in
    // q2dGraphNodeFile_test.cpp, and saved under the same name, "ShaderGraph".
    qCPixelShaderFxGraph oBlock;
    qTestFill2dGraph(oBlock, true);
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    if (!oSaver.Open(oStream) || !oSaver.ProcessObjectAndPointers(oBlock, "ShaderGraph"))
        std::fprintf(stderr, "the shader block did not save\n");
    Write(sFolder, "block.sb.ot", std::string(oStream.m_sContent.m_sz, oStream.m_sContent.GetLength()));

    // Blocks that include files: the code node "dbl", themselves (the target
    // stores each block as "fuzz"), a cycle of two nodes inside.
    for (char const* szCase : {"includes-dbl", "includes-itself", "inner-cycle"})
    {
        // One character tells the cases apart: index 9 is i only in "includes-itself" (d and l in
        // the others), and index 2 is n only in "inner-cycle" (c in the others). Check a new or
        // renamed case against both indexes.
        bool const bSelf = szCase[9] == 'i', bCycle = szCase[2] == 'n';
        qCPixelShaderFxGraph oIncluding;
        oIncluding._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat>(), "v"_qs);
        oIncluding._AddPlugOut(*q2dGraphCreate<qC2dGraphPlugFloat>(), "w"_qs);
        qCFile2dGraphNode* const pFirst = q2dGraphCreate<qCFile2dGraphNode>();
        qCFile2dGraphNode* const pSecond = q2dGraphCreate<qCFile2dGraphNode>();
        for (qCFile2dGraphNode* p : {pFirst, pSecond})
        {
            p->m_sFileId = bSelf ? "fuzz" : "dbl";
            // The plugs carry the names of the included block's interface: v and w, as declared
            // above, when the block includes itself, otherwise x and y.
            p->_AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat>(), bSelf ? "v"_qs : "x"_qs);
            p->_AddPlugOut(*q2dGraphCreate<qC2dGraphPlugFloat>(), bSelf ? "w"_qs : "y"_qs);
            oIncluding.AddNode(*p, ""_qs);
        }
        // Seen from inside, the block's inputs are sources and its outputs are targets, so the
        // plain chain is v, first, second, w.
        oIncluding.AddConnector(oIncluding.m_vpInPlugs[0], pFirst->m_vpInPlugs[0]);
        oIncluding.AddConnector(pFirst->m_vpOutPlugs[0], pSecond->m_vpInPlugs[0]);
        // In the cycle the second node feeds the first one's input, the plug already given a
        // connector from v, and w is fed from the first node instead.
        oIncluding.AddConnector(pSecond->m_vpOutPlugs[0], bCycle ? pFirst->m_vpInPlugs[0] : oIncluding.m_vpOutPlugs[0]);
        if (bCycle)
            oIncluding.AddConnector(pFirst->m_vpOutPlugs[0], oIncluding.m_vpOutPlugs[0]);
        qCMemoryTextStream oIncludingStream;
        qCTextSaver oIncludingSaver;
        if (!oIncludingSaver.Open(oIncludingStream) || !oIncludingSaver.ProcessObjectAndPointers(oIncluding, "ShaderGraph"))
            std::fprintf(stderr, "the block %s did not save\n", szCase);
        Write(sFolder, std::string(szCase) + ".sb.ot",
              std::string(oIncludingStream.m_sContent.m_sz, oIncludingStream.m_sContent.GetLength()));
    }
    // Every code node, each fed from the block's input; then the same with each
    // node's first input and last output dropped, and with its inputs reversed.
    for (char const* szCase : {"code-nodes", "code-nodes-cut", "code-nodes-reordered"})
    {
        // Copied into a std::string so that == compares the text; on two char const* it would
        // compare addresses.
        std::string const sCase = szCase;
        bool const bCut = sCase == "code-nodes-cut", bReordered = sCase == "code-nodes-reordered";
        qCPixelShaderFxGraph oCodes;
        oCodes._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat>(), "v"_qs);
        oCodes._AddPlugOut(*q2dGraphCreate<qC2dGraphPlugFloat>(), "w"_qs);
        qI2dShaderGraphNode* const apNodes[] = {
            q2dGraphCreate<qCShaderGraphNodeFloatConstant>(), q2dGraphCreate<qCShaderGraphNodeFloatClamp>(),
            q2dGraphCreate<qCShaderGraphNodeFloatZBuff>(),    q2dGraphCreate<qCShaderGraphNodeInverse>(),
            q2dGraphCreate<qCShaderGraphNodeContrast>(),      q2dGraphCreate<qCShaderGraphNodeBlackWhite>(),
            q2dGraphCreate<qCShaderGraphNodeTexPixel>(),      q2dGraphCreate<qCShaderGraphNodeZTexPixel>(),
            q2dGraphCreate<qCShaderGraphNodeSphericalUv>(),   q2dGraphCreate<qCShaderGraphNodeFloat3_XYZ>(),
            q2dGraphCreate<qCShaderGraphNodeFloat2_XY>(),     q2dGraphCreate<qCShaderGraphNodeColor_RGBA>(),
            q2dGraphCreate<qCShaderGraphNodeRGBA_Color>(),    q2dGraphCreate<qCShaderGraphNodeXYZ_Float3>(),
            q2dGraphCreate<qCShaderGraphNodeXY_Float2>(),     q2dGraphCreate<qCShaderGraphNodeSinFloat>(),
            q2dGraphCreate<qCShaderGraphNodeMultiplyFloat>(), q2dGraphCreate<qCShaderGraphNodeIfFloatLower>(),
            q2dGraphCreate<qCShaderGraphNodeMultiplyFloat2>(), q2dGraphCreate<qCShaderGraphNodeRotateFloat2>(),
            q2dGraphCreate<qCShaderGraphNodeZoomFloat2>(),    q2dGraphCreate<qCShaderGraphNodeAddFloat2>(),
            q2dGraphCreate<qCShaderGraphNodeAddFloat>(),      q2dGraphCreate<qCShaderGraphNodeSubFloat>(),
            q2dGraphCreate<qCShaderGraphNodeMultiplyColor>(), q2dGraphCreate<qCShaderGraphNodeMixColor>(),
            q2dGraphCreate<qCShaderGraphNodeAddColor>()};
        // Ends up as the first output of the last node in the array that still has one; the cut
        // can leave a node with none.
        qI2dGraphPlug* pLast = nullptr;
        for (qI2dShaderGraphNode* p : apNodes)
        {
            // Both pointers are picked before either plug is removed, and a node without inputs or
            // outputs gives null for that side. The cut comes before AddNode and the connectors,
            // so no connector made here refers to a destroyed plug.
            if (bCut)
                for (qI2dGraphPlug* pPlug : {p->m_vpInPlugs.GetLength() ? p->m_vpInPlugs[0] : nullptr,
                                             p->m_vpOutPlugs.GetLength() ? p->m_vpOutPlugs[p->m_vpOutPlugs.GetLength() - 1] : nullptr})
                    if (pPlug)
                    {
                        // Taken out of the node's list first, so that the list never holds a
                        // pointer to a destroyed plug.
                        p->_RemovePlug(*pPlug);
                        qISerializer::_DestroyObject(pPlug);
                    }
            if (bReordered)
                for (unsigned int u = 0; u + 1 < p->m_vpInPlugs.GetLength(); ++u)
                    p->MovePlugDown(*p->m_vpInPlugs[0]);
            oCodes.AddNode(*p, ""_qs);
            // Index 0 is whichever input is left after the cut. Plug kinds are not compared here,
            // so the float v is offered to first inputs whatever their kind.
            if (p->m_vpInPlugs.GetLength())
                oCodes.AddConnector(oCodes.m_vpInPlugs[0], p->m_vpInPlugs[0]);
            if (p->m_vpOutPlugs.GetLength())
                pLast = p->m_vpOutPlugs[0];
        }
        if (pLast)
            oCodes.AddConnector(pLast, oCodes.m_vpOutPlugs[0]);
        qCMemoryTextStream oCodesStream;
        qCTextSaver oCodesSaver;
        if (!oCodesSaver.Open(oCodesStream) || !oCodesSaver.ProcessObjectAndPointers(oCodes, "ShaderGraph"))
            std::fprintf(stderr, "the block %s did not save\n", szCase);
        Write(sFolder, std::string(szCase) + ".sb.ot", std::string(oCodesStream.m_sContent.m_sz, oCodesStream.m_sContent.GetLength()));
    }
    return 0;
}
