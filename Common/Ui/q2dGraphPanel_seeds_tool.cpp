// Writes the seed corpus of the graph panel's fuzz target from what our own
// writers save: a graph file of the panel, the clipboard text of a copy, two
// objects in one text, an object that is not a graph, graphs whose links
// reach plugs of another graph, each cut after every line, and plain text.
// Commit the folder.
//   q2dGraphPanel_seeds <corpus folder>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qShaderGraphNodes.h"
#include "Common/Ui/q2dGraphPanel.h"
#include "Common/Ui/qUIWindowMgr.h"

namespace
{
void q2dGraphPanelSeedWrite(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sBytes)
{
    std::ofstream(a_sFolder + "/" + a_sName, std::ios::binary) << a_sBytes;
}

void q2dGraphPanelSeedWriteCuts(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sText)
{
    q2dGraphPanelSeedWrite(a_sFolder, a_sName, a_sText);
    // About thirty cuts, each after a line, spread over the text.
    unsigned int uLines = 0;
    for (char c : a_sText)
        uLines += c == '\n';
    unsigned int const uStep = uLines / 30 + 1;
    unsigned int uLine = 0;
    for (size_t u = a_sText.find('\n'); u != std::string::npos; u = a_sText.find('\n', u + 1))
        if (++uLine % uStep == 0)
            q2dGraphPanelSeedWrite(a_sFolder, a_sName + "-cut-" + std::to_string(uLine), a_sText.substr(0, u));
}

// Two adders and a comment; n0.R feeds n1.A, n1.R the frame's output "Out",
// the frame's input "In" n0.B.
qC2dGraph* q2dGraphPanelSeedGraph()
{
    qC2dGraph* const p = q2dGraphCreate<qC2dGraph>();
    p->_AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat>(), "In"_qs);
    p->_AddPlugOut(*q2dGraphCreate<qC2dGraphPlugFloat>(), "Out"_qs);
    for (int i = 0; i < 2; ++i)
    {
        qI2dGraphNode* const pNode = q2dGraphCreate<qCShaderGraphNodeAddFloat>();
        p->AddNode(*pNode, qCTStr<char>(i ? "n1" : "n0"));
        pNode->m_vPos = qCVec2(40.0f + 320.0f * float(i), 40.0f);
    }
    qCNoteGraphNode* const pNote = q2dGraphCreate<qCNoteGraphNode>();
    p->AddNode(*pNote, "a note"_qs);
    p->AddConnector(p->m_vpNodes[0]->m_vpOutPlugs[0], p->m_vpNodes[1]->m_vpInPlugs[0]);
    p->AddConnector(p->m_vpNodes[1]->m_vpOutPlugs[0], p->m_vpOutPlugs[0]);
    p->AddConnector(p->m_vpInPlugs[0], p->m_vpNodes[0]->m_vpInPlugs[1]);
    return p;
}

std::string q2dGraphPanelSeedRead(std::string const& a_sPath)
{
    std::ifstream o(a_sPath, std::ios::binary);
    std::stringstream ss;
    ss << o.rdbuf();
    return ss.str();
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: q2dGraphPanel_seeds <corpus folder>\n");
        return 2;
    }
    std::string const sFolder = a_aszArgv[1];
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    {
        qCUIWindowMgr oMgr;
        qCUIDesktop* const pDesktop = oMgr._AddDesktop(nullptr);
        qC2dGraphPanel* const pPanel = new qC2dGraphPanel();
        pDesktop->AddChild(*pPanel);
        qC2dGraph* const pGraph = q2dGraphPanelSeedGraph();
        pPanel->AttachCurrentGraph(*pGraph);
        std::string const sTemp = sFolder + "/.graph.tmp";
        if (!pPanel->SaveGraphToFile(sTemp.c_str()))
            return 1;
        q2dGraphPanelSeedWriteCuts(sFolder, "graph-file", q2dGraphPanelSeedRead(sTemp));
        std::remove(sTemp.c_str());

        pPanel->m_vpSelectedNodes.Clear();
        pPanel->m_vpSelectedNodes.AddParam(pGraph->m_vpNodes[0]);
        pPanel->m_vpSelectedNodes.AddParam(pGraph->m_vpNodes[1]);
        pPanel->CopySelected();
        q2dGraphPanelSeedWriteCuts(sFolder, "clipboard", qC2dGraphPanel::GrabClipboardText().m_sz);

        // Two objects in one text, and a plug alone.
        qC2dGraph* const pSecond = q2dGraphPanelSeedGraph();
        qISerializable* apTwo[2] = {pGraph, pSecond};
        qCTBuffer<qISerializable*> aTwo(apTwo, 2);
        qCTString<char> s;
        if (qISerializable::CopyToString(aTwo, s))
            q2dGraphPanelSeedWriteCuts(sFolder, "two-graphs", s.m_sz);
        qC2dGraphPlugFloat* const pPlug = q2dGraphCreate<qC2dGraphPlugFloat>();
        if (qISerializable::CopyToString(*pPlug, s))
            q2dGraphPanelSeedWrite(sFolder, "not-a-graph", s.m_sz);
        qISerializer::_DestroyObject(pPlug);

        // A link into the second graph's node alone: that graph is stored
        // only as the owner of what the link reaches.
        pGraph->AddConnector(pGraph->m_vpNodes[0]->m_vpOutPlugs[0], pSecond->m_vpNodes[1]->m_vpInPlugs[1]);
        if (pPanel->SaveGraphToFile(sTemp.c_str()))
            q2dGraphPanelSeedWriteCuts(sFolder, "foreign-node-link-file", q2dGraphPanelSeedRead(sTemp));
        std::remove(sTemp.c_str());
        if (qISerializable::CopyToString(*pGraph, s))
            q2dGraphPanelSeedWrite(sFolder, "foreign-node-link-clipboard", s.m_sz);
        pGraph->m_vConnectors.Remove(pGraph->m_vConnectors.GetLength() - 1);

        // Links from this graph into the second one's node and frame: the
        // writers follow the pointers and store both.
        pGraph->AddConnector(pGraph->m_vpNodes[0]->m_vpOutPlugs[0], pSecond->m_vpNodes[1]->m_vpInPlugs[1]);
        pGraph->AddConnector(pSecond->m_vpInPlugs[0], pGraph->m_vpNodes[1]->m_vpInPlugs[1]);
        if (pPanel->SaveGraphToFile(sTemp.c_str()))
            q2dGraphPanelSeedWriteCuts(sFolder, "foreign-links-file", q2dGraphPanelSeedRead(sTemp));
        std::remove(sTemp.c_str());
        if (qISerializable::CopyToString(*pGraph, s))
            q2dGraphPanelSeedWriteCuts(sFolder, "foreign-links-clipboard", s.m_sz);
        pGraph->m_vConnectors.Remove(pGraph->m_vConnectors.GetLength() - 1);
        pGraph->m_vConnectors.Remove(pGraph->m_vConnectors.GetLength() - 1);

        q2dGraphPanelSeedWrite(sFolder, "plain-text", "a graph, surely\n");
        q2dGraphPanelSeedWrite(sFolder, "empty", "");
        pPanel->DetachCurrentGraph();
        pPanel->DestroyAndDelete();
        oMgr._RemoveDesktop(*pDesktop);
        qISerializer::_DestroyObject(pSecond);
        qISerializer::_DestroyObject(pGraph);
    }
    qCGlobalFunction::InvokeAll(false);
    std::printf("q2dGraphPanel_seeds: written to %s\n", sFolder.c_str());
    return 0;
}
