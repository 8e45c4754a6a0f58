// Shader text from graphs: node functions and names, the graph's body with
// its conversions in each style, the order of calls, nested graphs and the
// refusal of cycles.
#include <gtest/gtest.h>

#include <string>

#include "Common/Render/q2dGraph.h"

// A code node whose body is one line naming the node, so the text shows whose body it is.
class q2dGenTestNode : public qI2dShaderGraphNode
{
    qDECLARE_CLASS(q2dGenTestNode, qI2dShaderGraphNode, 920604)
    unsigned int GetClassId() const override { return c_uClassId; }
    void GenerateInner(qC2dGraphOutput& a_roOutput) const override
    {
        // The name is printed as it stands, so a node called Add Float gives body_Add Float, while
        // its function name drops the blank.
        a_roOutput.m_sCode.AddPrint("\tbody_%s;\n", m_sName.m_sz);
    }
};
qIMPLEMENT_CLASS(q2dGenTestNode);

namespace
{
// "float a, float2 b" -> plugs of those kinds; "tex t" a texture plug.
void q2dGenAddPlugs(qI2dGraphNode& a_roNode, std::string const& a_sList, bool a_bIn)
{
    // An empty list adds no plugs. A comma must not be followed by blanks alone, because no item
    // would start there and substr would throw.
    size_t uAt = 0;
    while (uAt < a_sList.size())
    {
        // The last item has no comma after it; find then gives npos and min cuts it to the length
        // of the list. In "float a, float2 b" the items end at 7 and 17.
        size_t const uEnd = std::min(a_sList.find(',', uAt), a_sList.size());
        std::string const sItem = a_sList.substr(a_sList.find_first_not_of(' ', uAt), uEnd - a_sList.find_first_not_of(' ', uAt));
        // Split at the first blank, so an item is exactly a type, one blank and a name.
        std::string const sType = sItem.substr(0, sItem.find(' ')), sName = sItem.substr(sItem.find(' ') + 1);
        // float4 is made as a colour plug, whose default prints as four times 1.000000. Any type
        // not tested below becomes a texture plug, so a misspelled type gives no error here.
        qI2dGraphPlug* p = nullptr;
        if (sType == "float")
            p = q2dGraphCreate<qC2dGraphPlugFloat>();
        else if (sType == "float2")
            p = q2dGraphCreate<qC2dGraphPlugFloat2>();
        else if (sType == "float4")
            p = q2dGraphCreate<qC2dGraphPlugColor>();
        else
            p = q2dGraphCreate<qCShaderGraphPlugTexture>();
        if (a_bIn)
            a_roNode._AddPlugIn(*p, qCTStr<char>(sName.c_str()));
        else
            a_roNode._AddPlugOut(*p, qCTStr<char>(sName.c_str()));
        uAt = uEnd + 1;
    }
}

q2dGenTestNode& q2dGenNode(qC2dGraph& a_roGraph, char const* a_szName, std::string const& a_sIn, std::string const& a_sOut)
{
    q2dGenTestNode* const p = q2dGraphCreate<q2dGenTestNode>();
    q2dGenAddPlugs(*p, a_sIn, true);
    q2dGenAddPlugs(*p, a_sOut, false);
    // The order of these calls fixes the numbers in the generated names: the first node added to a
    // flat graph becomes Node1, the second Node2.
    a_roGraph.AddNode(*p, qCTStr<char>(a_szName));
    return *p;
}

void q2dGenLink(qC2dGraph& a_roGraph, qI2dGraphNode& a_roFrom, char const* a_szOut, qI2dGraphNode& a_roTo, char const* a_szIn)
{
    // Seen from inside, the graph's inputs are sources and its outputs are targets, the reverse of
    // a node's. A nested graph passed here is not a_roGraph, so it is treated like any other node.
    qI2dGraphPlug* const pFrom = &a_roFrom == &a_roGraph ? a_roFrom.FindInPlugByName(qCTStr<char>(a_szOut))
                                                         : a_roFrom.FindOutPlugByName(qCTStr<char>(a_szOut));
    qI2dGraphPlug* const pTo = &a_roTo == &a_roGraph ? a_roTo.FindOutPlugByName(qCTStr<char>(a_szIn))
                                                     : a_roTo.FindInPlugByName(qCTStr<char>(a_szIn));
    // ASSERT_TRUE needs a function returning void and leaves only this helper. The test goes on
    // without the connection, but is marked as failed.
    ASSERT_TRUE(pFrom && pTo) << a_szOut << " -> " << a_szIn;
    a_roGraph.AddConnector(pFrom, pTo);
}

std::string q2dGenText(qC2dGraph const& a_roGraph, char const* a_szFormat)
{
    // A fresh output for each call, so the numbering of names starts at 1 again. A null format
    // leaves the mode at 0, which writes no conversions.
    qC2dGraphOutput oOutput;
    if (a_szFormat)
        oOutput.SetFormat(qCTStr<char>(a_szFormat));
    a_roGraph.Generate(oOutput);
    // EXPECT and not ASSERT, because the function returns a value.
    EXPECT_FALSE(oOutput.HasFailed()) << oOutput.GetFailure().m_sz;
    return oOutput.m_sCode.m_sz;
}

// The body of the graph's own function, the text after its last "{\n".
std::string q2dGenBody(std::string const& a_sText) { return a_sText.substr(a_sText.rfind("{\n") + 2); }

// The node names in the order the graph body calls them.
std::string q2dGenCallOrder(std::string const& a_sBody)
{
    std::string sOrder;
    // Only calls end in a closing bracket, a semicolon and an empty line; declarations and output
    // assignments end in a single line break.
    for (size_t u = a_sBody.find(");\n\n"); u != std::string::npos; u = a_sBody.find(");\n\n", u + 1))
    {
        // Goes back from the end of the call to a bracket on its line and then to the line's
        // start. If the call is on the first line, rfind gives npos and adding 1 wraps to 0. From
        // Node1A(Node1A_o) this takes Node1A.
        size_t const uStart = a_sBody.rfind('\n', a_sBody.rfind('(', u)) + 1;
        sOrder += (sOrder.empty() ? "" : " ") + a_sBody.substr(uStart, a_sBody.find('(', uStart) - uStart);
    }
    return sOrder;
}
} // namespace

TEST(qC2dGraphOutput, FormatsChooseTheConversionStyleAndChildrenInheritIt)
{
    qC2dGraphOutput oRoot;
    // Mode 0 holds until a format is set.
    EXPECT_EQ(oRoot.m_uFormatMode, 0u);
    EXPECT_TRUE(oRoot.SetFormat(".hlsl.px"_qs));
    EXPECT_EQ(oRoot.m_uFormatMode, 1u);
    // Set before the child is created, since the child takes over mode and option from its parent
    // on construction.
    oRoot.m_bOnlyConnectedInputs = true;
    qC2dGraphOutput oChild(&oRoot);
    EXPECT_EQ(oChild.m_uFormatMode, 1u);
    EXPECT_TRUE(oChild.m_bOnlyConnectedInputs);
    // Settings are inherited but text is not: a child starts with its own empty code.
    EXPECT_TRUE(oChild.m_sCode.GetLength() == 0);
    // False only says that the format is not .hlsl.px; the name is still stored and mode 2
    // selected.
    EXPECT_FALSE(oRoot.SetFormat(".glsl.px"_qs));
    EXPECT_EQ(oRoot.m_uFormatMode, 2u);
    EXPECT_STREQ(oRoot.m_sFormat.m_sz, ".glsl.px");

    // A child's failure is the root's; the first text stays.
    oChild.ReportFailure("first"_qs);
    // Dropped, because the root already holds a failure.
    oChild.ReportFailure("second"_qs);
    EXPECT_TRUE(oRoot.HasFailed());
    EXPECT_STREQ(oRoot.GetFailure().m_sz, "first");
}

TEST(qC2dGraph, AddFloatGraphGivesItsGoldenText)
{
    qC2dGraph oGraph;
    oGraph.m_sName = "Main";
    q2dGenAddPlugs(oGraph, "float x", true);
    q2dGenAddPlugs(oGraph, "float y", false);
    // Input b stays unconnected on purpose, so the expected call shows a converted default next to
    // x, which is passed bare because both types are float.
    q2dGenTestNode& roAdd = q2dGenNode(oGraph, "Add Float", "float a, float b", "float r");
    q2dGenLink(oGraph, oGraph, "x", roAdd, "a");
    q2dGenLink(oGraph, roAdd, "r", oGraph, "y");
    // The graph is numbered after its nodes, as its name is first asked for when its own function
    // is written. The assignment to y has a conversion although both sides are float, unlike the
    // argument x.
    EXPECT_EQ(q2dGenText(oGraph, ".hlsl.px"),
              "void Node1AddFloat(in float a, in float b, out float r)\n{\n\tbody_Add Float;\n}\n\n"
              "void Node2Main(in float x, out float y)\n{\n"
              "float Node1AddFloat_r;\n"
              "Node1AddFloat(x, (float)(0.000000), Node1AddFloat_r);\n\n"
              "y = (float)(Node1AddFloat_r);\n}\n");

    // A second node of the same name gets the next number.
    q2dGenNode(oGraph, "Add Float", "float a", "float r");
    // The graph now has two nodes, so its own function moves from Node2 to Node3.
    std::string const sText = q2dGenText(oGraph, ".hlsl.px");
    EXPECT_NE(sText.find("void Node2AddFloat(in float a, out float r)"), std::string::npos);
    EXPECT_NE(sText.find("void Node3Main("), std::string::npos);
    // ... and, feeding nothing, is never called.
    EXPECT_EQ(q2dGenBody(sText).find("Node2AddFloat"), std::string::npos);
}

TEST(qC2dGraph, ConversionsFollowTheStyle)
{
    // A float2 input fed by a float4 output, an unconnected float input, a
    // texture input fed by a texture output and an unconnected one; the
    // graph's float4 output from a node, its float output from its own input.
    qC2dGraph oGraph;
    oGraph.m_sName = "G";
    q2dGenAddPlugs(oGraph, "float k", true);
    q2dGenAddPlugs(oGraph, "float4 o, float p, float4 q", false);
    // A node without inputs: its call and its header start directly with the outputs.
    q2dGenTestNode& roSource = q2dGenNode(oGraph, "Src", "", "float4 c, tex t");
    // The four inputs take the four ways an argument is written: converted from another type, a
    // default value, a connected texture and the default of an unconnected texture.
    q2dGenTestNode& roUser = q2dGenNode(oGraph, "Use", "float2 uv, float f, tex a, tex b", "float4 r");
    q2dGenLink(oGraph, roSource, "c", roUser, "uv");
    q2dGenLink(oGraph, roSource, "t", roUser, "a");
    q2dGenLink(oGraph, roUser, "r", oGraph, "o");
    q2dGenLink(oGraph, oGraph, "k", oGraph, "p");
    // Only the call of Use and the outputs vary with the style. Output q has no source, so its
    // line is the same in all three cases.
    struct
    {
        char const* m_szFormat;
        char const* m_szCall;
        char const* m_szOutputs;
    } const aCases[] = {
        {nullptr, "Node2Use(Node1Src_c, 0.000000, Q_PARAM_TEX(Node1Src_t), sampler2D(), Node2Use_r);\n\n",
         "o = Node2Use_r;\np = k;\nq = float4(1.000000, 1.000000, 1.000000, 1.000000);\n"},
        {".hlsl.px",
         "Node2Use((float2)(Node1Src_c), (float)(0.000000), Q_PARAM_TEX(Node1Src_t), (sampler2D)(sampler2D()), Node2Use_r);\n\n",
         "o = (float4)(Node2Use_r);\np = (float)(k);\nq = float4(1.000000, 1.000000, 1.000000, 1.000000);\n"},
        {".glsl.px",
         "Node2Use(float2(Node1Src_c), float(0.000000), Q_PARAM_TEX(Node1Src_t), sampler2D(sampler2D()), Node2Use_r);\n\n",
         "o = float4(Node2Use_r);\np = float(k);\nq = float4(1.000000, 1.000000, 1.000000, 1.000000);\n"},
    };
    for (auto const& r : aCases)
    {
        std::string const sText = q2dGenText(oGraph, r.m_szFormat);
        // Src has no inputs to convert, so its declarations and call are expected unchanged in
        // every style.
        std::string const sCalls = std::string("float4 Node1Src_c;\nsampler2D Node1Src_t;\nNode1Src(Node1Src_c, Node1Src_t);\n\n")
            + "float4 Node2Use_r;\n" + r.m_szCall;
        EXPECT_EQ(q2dGenBody(sText), sCalls + r.m_szOutputs + "}\n") << (r.m_szFormat ? r.m_szFormat : "none");
        // The header does not depend on the style either, and both textures are declared by the
        // macro, connected or not.
        EXPECT_NE(sText.find("void Node2Use(in float2 uv, in float f, Q_PARAM_TEX_DECLARE(a), Q_PARAM_TEX_DECLARE(b), "
                             "out float4 r)"),
                  std::string::npos);
        if (!r.m_szFormat)
        {
            // No cast of the form (t)(v) may appear anywhere in the text, the node functions
            // included, when no format was set.
            EXPECT_EQ(sText.find(")("), std::string::npos);
        }
    }
}

TEST(qC2dGraph, CallsComeSourcesFirstWhateverTheListOrder)
{
    struct
    {
        char const* m_szCase;
        // Each builder receives a graph that already has the outputs y and z, and connects those
        // it needs.
        void (*m_pfBuild)(qC2dGraph&);
        char const* m_szOrder;
    } const aCases[] = {
        {"chain listed reader first",
         [](qC2dGraph& g) {
             // Only A feeds an output, so the list starts as A. The first pass puts B in front,
             // the second puts C before B, and the third finds nothing to insert.
             q2dGenTestNode& a = q2dGenNode(g, "A", "float i", "float o");
             q2dGenTestNode& b = q2dGenNode(g, "B", "float i", "float o");
             q2dGenTestNode& c = q2dGenNode(g, "C", "", "float o");
             q2dGenLink(g, c, "o", b, "i");
             q2dGenLink(g, b, "o", a, "i");
             q2dGenLink(g, a, "o", g, "y");
         },
         "Node3C Node2B Node1A"},
        {"diamond: the shared source once and first",
         [](qC2dGraph& g) {
             // B and C are put in front of A one after the other, which leaves C before B. D is
             // then inserted once for C and already found when B is looked at.
             q2dGenTestNode& a = q2dGenNode(g, "A", "float i, float j", "float o");
             q2dGenTestNode& b = q2dGenNode(g, "B", "float i", "float o");
             q2dGenTestNode& c = q2dGenNode(g, "C", "float i", "float o");
             q2dGenTestNode& d = q2dGenNode(g, "D", "", "float o");
             q2dGenLink(g, b, "o", a, "i");
             q2dGenLink(g, c, "o", a, "j");
             q2dGenLink(g, d, "o", b, "i");
             q2dGenLink(g, d, "o", c, "i");
             q2dGenLink(g, a, "o", g, "y");
         },
         "Node4D Node3C Node2B Node1A"},
        {"a source after its reader at index 0 (the index wraps)",
         [](qC2dGraph& g) {
             // X and W each feed an output, so the list starts as X W. W is moved from index 1 to
             // 0, the index drops from 0 to 0xFFFFFFFF, and the next round starts at 0 with W.
             q2dGenTestNode& x = q2dGenNode(g, "X", "float i", "float o");
             q2dGenTestNode& w = q2dGenNode(g, "W", "", "float o");
             q2dGenLink(g, x, "o", g, "y");
             q2dGenLink(g, w, "o", g, "z");
             q2dGenLink(g, w, "o", x, "i");
         },
         "Node2W Node1X"},
    };
    for (auto const& r : aCases)
    {
        qC2dGraph oGraph;
        oGraph.m_sName = "G";
        // Where a case leaves z unconnected, it only gets its default value, which adds no call to
        // the order.
        q2dGenAddPlugs(oGraph, "float y, float z", false);
        r.m_pfBuild(oGraph);
        EXPECT_EQ(q2dGenCallOrder(q2dGenBody(q2dGenText(oGraph, nullptr))), r.m_szOrder) << r.m_szCase;
    }
}

TEST(qC2dGraph, ACycleIsReportedAndTheGraphFunctionNotWritten)
{
    // Without bSelf, A reads B and B reads A. With it, A reads itself, and B merely reads A
    // without feeding an output.
    for (bool bSelf : {false, true})
    {
        qC2dGraph oGraph;
        oGraph.m_sName = "Loop";
        q2dGenAddPlugs(oGraph, "float y", false);
        q2dGenTestNode& roA = q2dGenNode(oGraph, "A", "float i", "float o");
        q2dGenTestNode& roB = q2dGenNode(oGraph, "B", "float i", "float o");
        q2dGenLink(oGraph, roA, "o", oGraph, "y");
        q2dGenLink(oGraph, bSelf ? roA : roB, "o", roA, "i");
        q2dGenLink(oGraph, roA, "o", roB, "i");
        qC2dGraphOutput oRoot;
        // Generating into a child shows that the failure arrives at the root.
        qC2dGraphOutput oChild(&oRoot);
        oGraph.Generate(oChild);
        // The report is read next, so there is no point in going on without one.
        ASSERT_TRUE(oRoot.HasFailed()) << bSelf;
        std::string const sReport = oRoot.GetFailure().m_sz;
        // In the loop of two either node is a correct answer. With bSelf only A lies on the cycle,
        // so B would be wrong.
        EXPECT_TRUE(sReport.find("'A'") != std::string::npos || (!bSelf && sReport.find("'B'") != std::string::npos))
            << sReport;
        std::string const sText = oChild.m_sCode.m_sz;
        // The node functions are written before the cycle is looked for, so they remain in the
        // text.
        EXPECT_NE(sText.find("void Node1A("), std::string::npos);
        // The graph's name would show up in its function header, so this proves that not even the
        // header was begun.
        EXPECT_EQ(sText.find("Loop"), std::string::npos);
        // The body alone refuses too.
        qC2dGraphOutput oBody;
        // Called without Generate, so the refusal has to come from the check inside GenerateInner
        // itself.
        oGraph.GenerateInner(oBody);
        EXPECT_TRUE(oBody.HasFailed());
        EXPECT_TRUE(oBody.m_sCode.GetLength() == 0);
    }
}

TEST(qC2dGraph, NestedGraphsComeBeforeLaterNodesAndNamesLastTheRootsLife)
{
    qC2dGraph oOuter;
    oOuter.m_sName = "Outer";
    q2dGenAddPlugs(oOuter, "float y", false);
    q2dGenTestNode& roFirst = q2dGenNode(oOuter, "First", "", "float o");
    qC2dGraph* const pInner = q2dGraphCreate<qC2dGraph>();
    q2dGenAddPlugs(*pInner, "float a", true);
    q2dGenAddPlugs(*pInner, "float b", false);
    // Inner is added before Deep exists, and its inputs and outputs are already in place for the
    // links below.
    oOuter.AddNode(*pInner, "Inner"_qs);
    q2dGenTestNode& roDeep = q2dGenNode(*pInner, "Deep", "float i", "float o");
    q2dGenLink(*pInner, *pInner, "a", roDeep, "i");
    q2dGenLink(*pInner, roDeep, "o", *pInner, "b");
    q2dGenTestNode& roLast = q2dGenNode(oOuter, "Last", "float i", "float o");
    // For the outer graph Inner is an ordinary node, so a is found among its inputs. In the links
    // inside pInner the same plug serves as a source.
    q2dGenLink(oOuter, roFirst, "o", *pInner, "a");
    // Connects Inner's output b to Last's input i by position instead of by name.
    oOuter.AddConnector(pInner->m_vpOutPlugs[0], roLast.m_vpInPlugs[0]);
    q2dGenLink(oOuter, roLast, "o", oOuter, "y");

    qC2dGraphOutput oOutput;
    oOuter.Generate(oOutput);
    std::string const sFirst = oOutput.m_sCode.m_sz;
    // Listed in the expected order of the text. The numbers run 1, 3, 2, 4, 5 because Inner gets
    // its name before its contents are written, but its own function follows them.
    size_t const aAt[] = {sFirst.find("void Node1First("), sFirst.find("void Node3Deep("),
                          sFirst.find("void Node2Inner(in float a, out float b)"), sFirst.find("void Node4Last("),
                          sFirst.find("void Node5Outer(")};
    for (size_t u = 1; u < sizeof(aAt) / sizeof(aAt[0]); ++u)
        EXPECT_LT(aAt[u - 1], aAt[u]) << u;
    // Deep is missing from this order because only Inner's function calls it.
    EXPECT_EQ(q2dGenCallOrder(q2dGenBody(sFirst)), "Node1First Node2Inner Node4Last");
    EXPECT_NE(sFirst.find("Node2Inner(Node1First_o, Node2Inner_b);"), std::string::npos);

    // Again into the same root: the same names, the same text appended.
    oOuter.Generate(oOutput);
    // The root keeps the names it gave out, so the second run finds them and does not continue
    // with Node6. Generate appends and never clears the earlier text.
    EXPECT_EQ(std::string(oOutput.m_sCode.m_sz), sFirst + sFirst);
}

TEST(qC2dGraph, ConnectedInputsOnlyTrimsTheGraphsOwnFunction)
{
    qC2dGraph oGraph;
    oGraph.m_sName = "G";
    // Only the input called used is linked below; idle has no reader.
    q2dGenAddPlugs(oGraph, "float used, float idle", true);
    q2dGenAddPlugs(oGraph, "float y", false);
    q2dGenTestNode& roNode = q2dGenNode(oGraph, "N", "float i, float j", "float o");
    q2dGenLink(oGraph, oGraph, "used", roNode, "i");
    q2dGenLink(oGraph, roNode, "o", oGraph, "y");
    qC2dGraphOutput oOutput;
    oOutput.m_bOnlyConnectedInputs = true;
    oGraph.Generate(oOutput);
    std::string const sText = oOutput.m_sCode.m_sz;
    // N keeps j although nothing is connected to it, because the option does not trim the
    // functions of plain nodes. The call in the graph's body passes a default for j, so the
    // parameter has to exist.
    EXPECT_NE(sText.find("void Node1N(in float i, in float j, out float o)"), std::string::npos);
    EXPECT_NE(sText.find("void Node2G(in float used, out float y)"), std::string::npos);
    // The pointer is set only while the graph's own function is written. If it stayed set, nodes
    // written later into this output would lose inputs.
    EXPECT_EQ(oOutput.m_pGraph, nullptr);
}
