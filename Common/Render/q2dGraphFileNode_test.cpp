// File graph nodes over fixtures written under a temporary resource root
// ("Project/") and its sibling "CommonResources/": the search for files,
// plugs brought in line with a changed file, generation through included
// graphs and code files, inclusion cycles and resource dependencies.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Render/q2dGraph.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Serialization/qTextSaver.h"

// Made through reflection, as graphs destroy their nodes, then given the file.
qCFile2dGraphNode* q2dFileNodeMake(char const* a_szId)
{
    qCFile2dGraphNode* const p = q2dGraphCreate<qCFile2dGraphNode>();
    // The identifier is resolved and the plugs are read at once, so the resource root must be set
    // and the file written before this call. The result is ignored on purpose: a missing file
    // gives a node without plugs, which some tests want.
    p->SetNodeFileId(qCTStr<char>(a_szId));
    // SetNodeFileId leaves the name alone, unlike the constructor taking an identifier, so it is
    // set here. AddNode with an empty name then keeps it.
    p->m_sName = a_szId;
    return p;
}

// Points the global resource root at a temporary tree for one test and writes node files and graph
// files into it. Nodes resolve their identifiers against that root when they are made and again
// when they are loaded, so fixtures have to exist before the nodes that read them.
class qCFile2dGraphNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_oTree.Path().empty());
        // The trailing slash is needed because the resolver appends "ShaderBlocks/" directly to
        // the root. Being one level below the tree, the root also makes "../CommonResources/" land
        // inside the tree.
        m_sRoot = m_oTree / "Project/";
        std::filesystem::create_directories(m_sRoot);
        // The root is a process-wide global: it is kept here and put back in TearDown, so that
        // other tests don't see this tree.
        m_sOldRoot = g_sArchiveManagerResourceRootDirectory;
        g_sArchiveManagerResourceRootDirectory = qCTStr<char>(m_sRoot.c_str());
    }
    void TearDown() override { g_sArchiveManagerResourceRootDirectory = m_sOldRoot; }

    // a_sRelative under the tree (not the root): "Project/..." or "CommonResources/...".
    void Add(std::string const& a_sRelative, std::string const& a_sBytes)
    {
        std::filesystem::path const oPath = std::filesystem::path(m_oTree.Path()) / a_sRelative;
        // Parent folders are made on demand, so a fixture may name a folder no earlier one used.
        // Adding the same path again replaces the content, which is how a test changes a file
        // under a stored node.
        std::filesystem::create_directories(oPath.parent_path());
        qCTestFolder::Write(oPath.string(), a_sBytes);
    }
    void SaveGraph(std::string const& a_sRelative, qCPixelShaderFxGraph& a_roGraph)
    {
        // Writing an empty file first creates the folders on the way to the path the saver opens
        // next.
        Add(a_sRelative, "");
        qCTextSaver oSaver;
        // A fatal assertion leaves only the function it stands in, so a failure here ends this
        // helper and marks the test as failed, while the calling test runs on.
        ASSERT_TRUE(oSaver.Open((m_oTree / a_sRelative).c_str()) && oSaver.ProcessObjectAndPointers(a_roGraph, "ShaderGraph"));
    }
    // The graph file "Project/ShaderBlocks/<name>.sb.ot": input v, output w
    // (float), and between them file nodes of the identifiers given, chained.
    void SaveBlock(char const* a_szName, std::initializer_list<char const*> a_lIds)
    {
        qCPixelShaderFxGraph oGraph;
        oGraph.m_sName = a_szName;
        oGraph._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat>(), "v"_qs);
        oGraph._AddPlugOut(*q2dGraphCreate<qC2dGraphPlugFloat>(), "w"_qs);
        // The plug whose value the next node receives: the graph's input v at first, then the
        // first output of each linked node.
        qI2dGraphPlug* pLast = oGraph.m_vpInPlugs[0];
        for (char const* szId : a_lIds)
        {
            qCFile2dGraphNode* const pNode = q2dFileNodeMake(szId);
            oGraph.AddNode(*pNode, ""_qs);
            // A node whose file doesn't exist yet has no plugs, so indexing them would be out of
            // range. It stays in the graph and is saved with its identifier, but the chain passes
            // it by: with "Pong" missing, {"Pong"} links v straight to w.
            if (pNode->m_vpInPlugs.GetLength() && pNode->m_vpOutPlugs.GetLength())
            {
                oGraph.AddConnector(pLast, pNode->m_vpInPlugs[0]);
                pLast = pNode->m_vpOutPlugs[0];
            }
        }
        oGraph.AddConnector(pLast, oGraph.m_vpOutPlugs[0]);
        // The file is written last, after every node was made. A block naming itself therefore
        // finds no file of its own during the first save.
        SaveGraph(std::string("Project/ShaderBlocks/") + a_szName + ".sb.ot", oGraph);
    }

    qCTestFolder m_oTree;
    std::string m_sRoot;
    qCTString<char> m_sOldRoot;
};

namespace
{
// Lists the plugs as "type:name" separated by spaces, inputs before outputs, each in list order; a
// node without plugs gives an empty text. One comparison thus checks types, names and order
// together.
std::string q2dFileNodePlugs(qI2dGraphNode const& a_roNode)
{
    std::string s;
    for (auto const* pList : {&a_roNode.m_vpInPlugs, &a_roNode.m_vpOutPlugs})
        for (unsigned int u = 0; u < pList->GetLength(); ++u)
            s += (s.empty() ? "" : " ") + std::string((*pList)[u]->GetTypeName()) + ":" + (*pList)[u]->m_sName.m_sz;
    return s;
}

// The leading comment lines declare the plugs, and names in braces stand for them in the body: as
// node "dbl" with number 1 it becomes "void Node1dbl(in float x, out float y)" with the line "y =
// x * 2.0;".
char const* const c_szDoubleNode = "// IN float x\n// OUT float y\n{y} = {x} * 2.0;\n";
} // namespace

TEST_F(qCFile2dGraphNodeTest, IdentifiersResolveThroughTheSixPlaces)
{
    // Expected paths are written without "../": the search goes through
    // "Project/../CommonResources/" and simplifies what it finds there.
    std::string const sCommon = m_oTree / "CommonResources/";
    // Each name exists only in the places it is meant to compare, so a changed search order shows
    // up as a wrong path. Resolving looks only at whether a file exists, hence the same content
    // for all.
    for (char const* sz : {"Project/ShaderBlocks/both.sb.ot", "CommonResources/ShaderBlocks/both.sb.ot",
                           "CommonResources/ShaderBlocks/sbpx.sb.ot", "Project/ShaderBlocks/sbpx.px.ot",
                           "CommonResources/ShaderBlocks/pxboth.px.ot", "Project/ShaderBlocks/pxboth.px.ot",
                           "Project/ShaderBlocks/pxroot.px.ot", "CommonResources/ShaderNodes/common.shnode",
                           "Project/ShaderNodes/rootnode.shnode", "CommonResources/ShaderBlocks/pxnode.px.ot",
                           "CommonResources/ShaderNodes/pxnode.shnode"})
        Add(sz, "// IN float a\n");
    // The sixth place, the project's "ShaderNodes/", is the fallback and is returned without a
    // look at the disk, as "none" shows. Refused identifiers give an empty path; a backslash
    // separates parts just as a slash does, so "..\\x" counts as having a ".." part.
    struct
    {
        char const* m_szId;
        std::string m_sPath;
    } const aCases[] = {
        {"both", m_sRoot + "ShaderBlocks/both.sb.ot"},                     // the project's block, unsimplified
        {"sbpx", sCommon + "ShaderBlocks/sbpx.sb.ot"},                     // a common block beats a project graph
        {"pxboth", sCommon + "ShaderBlocks/pxboth.px.ot"},                 // common graphs beat the project's
        {"pxroot", m_sRoot + "ShaderBlocks/pxroot.px.ot"},
        {"pxnode", sCommon + "ShaderBlocks/pxnode.px.ot"},                 // graph files beat code files
        {"common", sCommon + "ShaderNodes/common.shnode"},                 // simplified, no "../"
        {"rootnode", m_sRoot + "ShaderNodes/rootnode.shnode"},
        {"none", m_sRoot + "ShaderNodes/none.shnode"},                     // whether or not it exists
        {"", ""},
        // Out of the shader folders: refused as a missing file.
        {"../Project/ShaderBlocks/both", ""},
        {"sub/../../CommonResources/ShaderNodes/common", ""},
        {"/etc/hostname", ""},
        {"..\\x", ""},
    };
    for (auto const& r : aCases)
        EXPECT_EQ(std::string(qCShaderGraph::GetResolvedFilePath(qCTStr<char>(r.m_szId)).m_sz), r.m_sPath) << r.m_szId;

    qCFile2dGraphNode oNode("common"_qs);
    EXPECT_EQ(q2dFileNodePlugs(oNode), "float:a");
    EXPECT_STREQ(oNode.m_sName.m_sz, "common");
    EXPECT_FALSE(oNode.m_bGraphFile);
    EXPECT_EQ(oNode.GetDrawColor(), qColors::White);
    // Whether a node is a graph file depends on the extension of the resolved path alone; the
    // content of this file is no graph.
    qCFile2dGraphNode oBlock("both"_qs);
    EXPECT_TRUE(oBlock.m_bGraphFile);
    EXPECT_EQ(oBlock.GetDrawColor(), qCColor(0.9f, 0.9f, 1.0f, 1.0f));
    qCFile2dGraphNode oOutside("../Project/ShaderBlocks/both"_qs);
    EXPECT_EQ(oOutside.m_vpInPlugs.GetLength() + oOutside.m_vpOutPlugs.GetLength(), 0u);
}

// After loading, the stored plugs are compared by name with those of the file: new ones are
// appended, lost ones stay in place under a marked name. Saved values and connections therefore
// survive a change of the file.
TEST_F(qCFile2dGraphNodeTest, StoredPlugsFollowTheirFile)
{
    Add("Project/ShaderNodes/tint.shnode", "// IN float a\n// IN float gone\n// OUT float4 r\n{r} = {a};\n");
    qCPixelShaderFxGraph oGraph;
    oGraph._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat>(), "k"_qs);
    qCFile2dGraphNode* const pNode = q2dFileNodeMake("tint");
    oGraph.AddNode(*pNode, "Tint node"_qs);
    // A value other than the default, on the input about to vanish, shows that the old plug itself
    // is kept and not made anew.
    static_cast<qC2dGraphPlugFloat*>(pNode->m_vpInPlugs[1])->m_tDefaultValue = 3.0f;
    oGraph.AddConnector(oGraph.m_vpInPlugs[0], pNode->m_vpInPlugs[1]);
    std::string sText = qTestSaveText(oGraph);

    // The file gains a float2 input and a bool output and drops "gone".
    Add("Project/ShaderNodes/tint.shnode", "// IN float a\n// IN float2 uv\n// OUT float4 r\n// OUT bool b\n");
    // The first pass loads the text saved before the file changed and renames "gone". The second
    // loads the text saved by the first, where the name already contains the suffix and is left as
    // it is.
    for (int iLoad = 0; iLoad < 2; ++iLoad)
    {
        qCPixelShaderFxGraph oLoaded;
        ASSERT_TRUE(qTestLoadText(sText, oLoaded)) << iLoad;
        ASSERT_EQ(oLoaded.m_vpNodes.GetLength(), 1u);
        qCFile2dGraphNode const& roNode = dynamic_cast<qCFile2dGraphNode const&>(*oLoaded.m_vpNodes[0]);
        EXPECT_EQ(q2dFileNodePlugs(roNode), "float:a float:gone_OBSOLETE_ float2:uv float4:r bool:b") << iLoad;
        EXPECT_STREQ(roNode.m_sName.m_sz, "Tint node");
        EXPECT_EQ(static_cast<qC2dGraphPlugFloat const*>(roNode.m_vpInPlugs[1])->m_tDefaultValue, 3.0f);
        // An added plug is a new object of the file plug's class, so it starts with that class's
        // own default.
        EXPECT_EQ(static_cast<qC2dGraphPlugFloat2 const*>(roNode.m_vpInPlugs[2])->m_tDefaultValue, qCVec2(0.0f, 0.0f));
        EXPECT_EQ(roNode.m_vpInPlugs[2]->m_pOwner, &roNode);
        EXPECT_EQ(oLoaded.FindSourceOfPlug(roNode.m_vpInPlugs[1]), oLoaded.m_vpInPlugs[0]);   // the connection stays
        sText = qTestSaveText(oLoaded);    // loaded once more: the suffix is not added again
    }
}

TEST_F(qCFile2dGraphNodeTest, ChangingTheIdentifierReplacesThePlugsOnlyWhenItDiffers)
{
    Add("Project/ShaderNodes/dbl.shnode", c_szDoubleNode);
    Add("Project/ShaderNodes/other.shnode", "// IN float2 p\n");
    qC2dGraph oGraph;
    oGraph._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat>(), "k"_qs);
    qCFile2dGraphNode* const pNode = q2dFileNodeMake("dbl");
    oGraph.AddNode(*pNode, "Doubler"_qs);
    qI2dGraphPlug* const pX = pNode->m_vpInPlugs[0];
    oGraph.AddConnector(oGraph.m_vpInPlugs[0], pX);
    // An equal identifier returns before the plugs are removed, so plug pointers and the
    // connectors holding them stay valid.
    EXPECT_TRUE(pNode->SetNodeFileId("dbl"_qs));
    EXPECT_EQ(pNode->m_vpInPlugs[0], pX);
    EXPECT_EQ(oGraph.FindSourceOfPlug(pX), oGraph.m_vpInPlugs[0]);
    oGraph.RemoveNode(*pNode);                  // before its plugs change under the connection

    qCFile2dGraphNode oNode("dbl"_qs);
    EXPECT_TRUE(oNode.SetNodeFileId("other"_qs));
    EXPECT_EQ(q2dFileNodePlugs(oNode), "float2:p");
    EXPECT_STREQ(oNode.m_sName.m_sz, "dbl");
    // The old plugs go before the new file is read, so a failed change leaves the node empty and
    // not with its former plugs.
    EXPECT_FALSE(oNode.SetNodeFileId("missing"_qs));
    EXPECT_EQ(q2dFileNodePlugs(oNode), "");
}

TEST_F(qCFile2dGraphNodeTest, EachNodeOfAGraphFileEmitsItsOwnCopyOfTheIncludedFunctions)
{
    Add("Project/ShaderNodes/dbl.shnode", c_szDoubleNode);
    // The block runs v through two code nodes to w, so every file node using it brings two
    // functions of its own.
    SaveBlock("Twice", {"dbl", "dbl"});
    qC2dGraph oGraph;
    oGraph.m_sName = "Main";
    oGraph._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat>(), "k"_qs);
    oGraph._AddPlugOut(*q2dGraphCreate<qC2dGraphPlugFloat>(), "z"_qs);
    qCFile2dGraphNode* const pFirst = q2dFileNodeMake("Twice");
    qCFile2dGraphNode* const pSecond = q2dFileNodeMake("Twice");
    ASSERT_EQ(q2dFileNodePlugs(*pFirst), "float:v float:w");
    oGraph.AddNode(*pFirst, ""_qs);
    oGraph.AddNode(*pSecond, ""_qs);
    oGraph.AddConnector(oGraph.m_vpInPlugs[0], pFirst->m_vpInPlugs[0]);
    oGraph.AddConnector(pFirst->m_vpOutPlugs[0], pSecond->m_vpInPlugs[0]);
    oGraph.AddConnector(pSecond->m_vpOutPlugs[0], oGraph.m_vpOutPlugs[0]);
    qC2dGraphOutput oOutput;
    // Both file nodes read their graph before any function of this graph is written. The first
    // yields Node1dbl and Node2dbl, the second Node3dbl and Node4dbl, which leaves numbers 5 and 6
    // for the file nodes themselves.
    oGraph.Generate(oOutput);
    std::string const sText = oOutput.m_sCode.m_sz;
    EXPECT_FALSE(oOutput.HasFailed());
    // Included functions first (Node1..Node4), then the two file nodes, then the graph.
    EXPECT_EQ(sText.rfind("void Node1dbl(in float x, out float y)\n{\n\ty = x * 2.0;\n}\n"
                          "void Node2dbl(in float x, out float y)\n{\n\ty = x * 2.0;\n}\n"
                          "void Node3dbl(",
                          0),
              0u)
        << sText;
    // Inside the function the block's plugs go by their own names, while each node's output
    // becomes a local named after function and plug, such as Node1dbl_y, declared before the call
    // that fills it.
    EXPECT_NE(sText.find("void Node5Twice(in float v, out float w)\n{\nfloat Node1dbl_y;\nNode1dbl(v, Node1dbl_y);\n\n"
                         "float Node2dbl_y;\nNode2dbl(Node1dbl_y, Node2dbl_y);\n\nw = Node2dbl_y;\n}\n"),
              std::string::npos)
        << sText;
    EXPECT_NE(sText.find("Node6Twice(in float v, out float w)\n{\nfloat Node3dbl_y;\nNode3dbl(v, Node3dbl_y);"),
              std::string::npos);
    EXPECT_NE(sText.find("Node5Twice(k, Node5Twice_w);\n\nfloat Node6Twice_w;\nNode6Twice(Node5Twice_w, Node6Twice_w);"),
              std::string::npos);
    EXPECT_EQ(pFirst->m_pIncludedGraph, nullptr);       // released after generation
}

// The nodes of a graph read for one file node are freed when that node is
// done; nodes read later for another may take their addresses, and must not
// take their function names with them.
TEST_F(qCFile2dGraphNodeTest, NodesReadAfterOthersWereFreedGetNamesOfTheirOwn)
{
    Add("Project/ShaderNodes/dbl.shnode", c_szDoubleNode);
    SaveBlock("Inner", {"dbl", "dbl"});
    SaveBlock("Outer", {"Inner"});
    qC2dGraph oGraph;
    oGraph.m_sName = "Main";
    oGraph._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat>(), "k"_qs);
    oGraph._AddPlugOut(*q2dGraphCreate<qC2dGraphPlugFloat>(), "z"_qs);
    qI2dGraphPlug* pLast = oGraph.m_vpInPlugs[0];
    for (int i = 0; i < 3; ++i)
    {
        qCFile2dGraphNode* const pNode = q2dFileNodeMake("Outer");
        oGraph.AddNode(*pNode, ""_qs);
        oGraph.AddConnector(pLast, pNode->m_vpInPlugs[0]);
        pLast = pNode->m_vpOutPlugs[0];
    }
    oGraph.AddConnector(pLast, oGraph.m_vpOutPlugs[0]);
    qC2dGraphOutput oOutput;
    // One output object serves all three nodes, while the graphs read for Inner are already freed
    // when one Outer node's PreGenerate ends. ForgetNodes has to run before each of them is
    // destroyed.
    oGraph.Generate(oOutput);
    std::string const sText = oOutput.m_sCode.m_sz;
    EXPECT_FALSE(oOutput.HasFailed());
    // Each function is defined once: three outer, three inner, six code nodes and the graph.
    std::set<std::string> oNames;
    unsigned int uDefinitions = 0;
    // Definitions start with "void " and calls don't, so only definitions count. The name runs
    // from five characters on to the next parenthesis: "void Node1dbl(" gives "Node1dbl".
    for (size_t u = sText.find("void "); u != std::string::npos; u = sText.find("void ", u + 1), ++uDefinitions)
        oNames.insert(sText.substr(u + 5, sText.find('(', u) - u - 5));
    EXPECT_EQ(uDefinitions, 13u) << sText;
    // The set drops duplicates, so equal numbers mean that no name was defined twice.
    EXPECT_EQ(oNames.size(), uDefinitions) << sText;
}

TEST_F(qCFile2dGraphNodeTest, GraphFilesIncludingThemselvesAreRefusedAndGenerationGoesOn)
{
    Add("Project/ShaderNodes/dbl.shnode", c_szDoubleNode);
    // The inner Self node has no plugs while this is saved and stays unlinked. Only the identifier
    // is stored, not the path, so on loading it resolves to the finished file and closes the
    // cycle.
    SaveBlock("Self", {"dbl", "Self"});         // directly
    SaveBlock("Ping", {"Pong"});                // through another: Pong does not exist yet
    SaveBlock("Pong", {"dbl", "Ping"});
    testing::internal::CaptureStderr();
    // Making the Pong node reads Pong, which holds Ping, whose earlier file holds Pong again. That
    // is why the message names Pong, and why the capture starts before the save.
    SaveBlock("Ping", {"Pong"});                // now with Pong's plugs, and the cycle
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Pong.sb.ot' includes itself"), std::string::npos);
    for (char const* szId : {"Self", "Ping"})
    {
        testing::internal::CaptureStderr();
        qC2dGraph oGraph;
        oGraph.m_sName = "Main";
        qCFile2dGraphNode* const pNode = q2dFileNodeMake(szId);
        EXPECT_EQ(q2dFileNodePlugs(*pNode), "float:v float:w") << szId;
        oGraph.AddNode(*pNode, ""_qs);
        qC2dGraphOutput oOutput;
        oGraph.Generate(oOutput);
        // Dependencies are gathered by reading the files anew, so this walk needs the cycle check
        // as much as generation does.
        qCTVector<qCResourceRef> vDependencies;
        oGraph.BuildResourceDependencies(vDependencies);
        std::string const sMessages = testing::internal::GetCapturedStderr();
        std::string const sText = oOutput.m_sCode.m_sz;
        EXPECT_NE(sMessages.find("includes itself"), std::string::npos) << szId;
        EXPECT_NE(sText.find("void Node"), std::string::npos);
        EXPECT_NE(sText.find("Main("), std::string::npos) << szId << "\n" << sText;    // the graph's function too
        EXPECT_NE(sText.find("y = x * 2.0;"), std::string::npos);
        // Self depends on itself and dbl; Ping on itself, Pong and dbl.
        EXPECT_EQ(vDependencies.GetLength(), szId[0] == 'S' ? 2u : 3u) << szId;
    }
}

TEST_F(qCFile2dGraphNodeTest, DependenciesListEachFileOnceThroughGraphFiles)
{
    Add("Project/ShaderNodes/dbl.shnode", c_szDoubleNode);
    Add("Project/ShaderNodes/blank.shnode", "");
    SaveBlock("Inner", {"dbl"});
    // An empty file and a missing one are both left out of the list.
    SaveBlock("Outer", {"Inner", "dbl", "blank", "missing"});
    qC2dGraph oGraph;
    oGraph.AddNode(*q2dFileNodeMake("Outer"), ""_qs);
    oGraph.AddNode(*q2dFileNodeMake("dbl"), ""_qs);
    oGraph.AddNode(*q2dFileNodeMake("Inner"), ""_qs);
    qCTVector<qCResourceRef> vDependencies;
    oGraph.BuildResourceDependencies(vDependencies);
    std::string sList;
    for (unsigned int u = 0; u < vDependencies.GetLength(); ++u)
    {
        qCTString<char> s;
        vDependencies[u].Format(s);
        sList += s.m_sz;
    }
    // A graph file is listed before the files its nodes need, depth first: Outer, Inner, then
    // Inner's dbl. Later mentions of dbl and Inner are found in the list and add nothing.
    EXPECT_EQ(sList, "[ShaderBlocks/Outer.sb.ot][ShaderBlocks/Inner.sb.ot][ShaderNodes/dbl.shnode]");
}
// Written by hand, each field a value of its own: the node part, then the
// identifier; the pixel graph's generator version and value list after the
// graph part.
TEST_F(qCFile2dGraphNodeTest, AHandWrittenFileNodeLoadsFieldByField)
{
    Add("Project/ShaderNodes/dbl.shnode", c_szDoubleNode);
    // The node is object 0 and its input object 1; "&1" and "&0" link the plug and its owner. The
    // node stores no outputs, so y can only come from the file. Minor 4 of the pixel graph makes
    // the loader read both the generator version and the value list.
    std::string const sText = R"(//QPROJECT qCTextSaver
//V1.12
//FLAGS=0
*Classes=9
*Class0=qCPixelShaderFxGraph[5829](1.4)<[5800]
*Class1=qC2dGraph[5800](1.1)<[103222704]
*Class2=qI2dShaderGraphNode[103222704](1.1)<[6046]
*Class3=qI2dGraphNode[6046](1.1)<[1941868]
*Class4=qISerializable[1941868](1.0)
*Class5=qCFile2dGraphNode[86440971](1.0)<[86439277]
*Class6=qIFile2dGraphNode[86439277](1.0)<[103222704]
*Class7=qC2dGraphPlugFloat[5795](1.0)<[6045]
*Class8=qI2dGraphPlug[6045](1.1)<[1941868]
*Objects=2
*SingleObject0=C5
*SingleObject1=C7
SingleObject0=C5
{
// typeof(_qCVector)
u|Vector.Length=1
Vector[0]=&1
// typeof(_qCVector)
u|Vector.Length=0
f|=7
f|=8
f|=9
f|=10
s|=Shown
s|=dbl
}
SingleObject1=C7
{
u|=0
s|=x
=&0
s|=kept
f|=1.5
}
Object=C0
{
// typeof(_qCVector)
u|Vector.Length=0
// typeof(_qCVector)
u|Vector.Length=0
f|=0
f|=0
f|=160
f|=100
s|=
u|=1
// typeof(_qCVector)
u|Vector.Length=1
Vector[0]=&0
// typeof(_qCVector)
u|Vector.Length=0
u|=3
// typeof(_qCVector)
u|Vector.Length=2
u|Vector[0]=21
u|Vector[1]=22
}
)";
    qCPixelShaderFxGraph oGraph;
    ASSERT_TRUE(qTestLoadText(sText, oGraph));
    EXPECT_EQ(oGraph.m_u16GeneratorVersion, 3u);
    // A recorded version is returned as it is; only 0 would be answered with the current one, 4.
    EXPECT_EQ(oGraph.GetGeneratorVersion(), 3u);
    ASSERT_EQ(oGraph.m_vuValues.GetLength(), 2u);
    EXPECT_EQ(oGraph.m_vuValues[0], 21u);
    EXPECT_EQ(oGraph.m_vuValues[1], 22u);
    ASSERT_EQ(oGraph.m_vpNodes.GetLength(), 1u);
    qCFile2dGraphNode const& roNode = dynamic_cast<qCFile2dGraphNode const&>(*oGraph.m_vpNodes[0]);
    EXPECT_STREQ(roNode.m_sName.m_sz, "Shown");
    EXPECT_STREQ(roNode.Ui_GetFileId().m_sz, "dbl");
    // The path isn't part of the text: it is worked out from the identifier while loading. Only
    // its end is compared, as the tree lies in a temporary folder.
    EXPECT_NE(std::string(roNode.m_sResolvedPath.m_sz).find("Project/ShaderNodes/dbl.shnode"), std::string::npos);
    EXPECT_FALSE(roNode.m_bGraphFile);
    EXPECT_EQ(roNode.m_vPos, qCVec2(7.0f, 8.0f));
    EXPECT_EQ(roNode.m_vSize, qCVec2(9.0f, 10.0f));
    // The stored input keeps its value and comment; the file's output is added.
    EXPECT_EQ(q2dFileNodePlugs(roNode), "float:x float:y");
    EXPECT_EQ(static_cast<qC2dGraphPlugFloat const*>(roNode.m_vpInPlugs[0])->m_tDefaultValue, 1.5f);
    EXPECT_STREQ(roNode.m_vpInPlugs[0]->m_sComment.m_sz, "kept");
    EXPECT_EQ(roNode.m_vpOutPlugs[0]->m_pOwner, &roNode);
}
