// The node model: plug kinds and texts, names, panel geometry, plug order,
// graph editing and the stored forms of graphs, nodes, plugs and connectors.
#include <gtest/gtest.h>

#include <string>

#include "Common/Render/q2dGraph_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// A node that counts its order notifications.
class q2dTestCountingNode : public qI2dShaderGraphNode
{
    qDECLARE_CLASS(q2dTestCountingNode, qI2dShaderGraphNode, 920601)
    unsigned int GetClassId() const override { return c_uClassId; }
    void GenerateInner(qC2dGraphOutput&) const override {}
    // Reached through MovePlugUp and MovePlugDown after a swap. The count lets a test tell a
    // refused move, which leaves it alone, from one that was carried out.
    void OnPlugOrderModified() override { ++m_uOrderChanges; }
    unsigned int m_uOrderChanges = 0;
};
qIMPLEMENT_CLASS(q2dTestCountingNode);

// A node that counts the instances alive.
class q2dTestStrayNode : public qI2dShaderGraphNode
{
    // Registered with an id of its own because the stray-owner test saves an instance and lets the
    // loader create it again.
    qDECLARE_CLASS(q2dTestStrayNode, qI2dShaderGraphNode, 920606)
    unsigned int GetClassId() const override { return c_uClassId; }
    q2dTestStrayNode() { ++ms_iAlive; }
    // A copy would skip the counting constructor yet still be counted down on destruction, so
    // copying is ruled out to keep ms_iAlive exact.
    q2dTestStrayNode(q2dTestStrayNode const&) = delete;
    ~q2dTestStrayNode() override { --ms_iAlive; }
    void GenerateInner(qC2dGraphOutput&) const override {}
    // Shared by the whole program, so a leaked instance would disturb later readings. The
    // stray-owner test therefore checks for 0 before it loads.
    static inline int ms_iAlive = 0;
};
qIMPLEMENT_CLASS(q2dTestStrayNode);

namespace
{
// Creates a plug of type T and hands it to the node, which lists it, becomes its owner and later
// destroys it. The result refers to that same plug.
template <class T>
T& q2dTestAddIn(qI2dGraphNode& a_roNode, char const* a_szName)
{
    return static_cast<T&>(a_roNode._AddPlugIn(*q2dGraphCreate<T>(), qCTStr<char>(a_szName)));
}
template <class T>
T& q2dTestAddOut(qI2dGraphNode& a_roNode, char const* a_szName)
{
    return static_cast<T&>(a_roNode._AddPlugOut(*q2dGraphCreate<T>(), qCTStr<char>(a_szName)));
}
} // namespace

TEST(qI2dGraphPlug, KindsGiveTheirTypeNameValueTextAndColour)
{
    q2dTestCountingNode oNode;
    struct
    {
        qI2dGraphPlug* m_pPlug;
        char const* m_szType;
        char const* m_szValue;
        qCColor m_cColor;
    } const aCases[] = {
        {&q2dTestAddIn<qC2dGraphPlugFloat>(oNode, "a"), "float", "0.000000", q2dGraphColors::DarkBlue},
        {&q2dTestAddIn<qC2dGraphPlugFloat2>(oNode, "b"), "float2", "float2(0.000000, 0.000000)", qColors::DarkGreen},
        {&q2dTestAddIn<qC2dGraphPlugFloat3>(oNode, "c"), "float3", "float3(0.000000, 0.000000, 0.000000)",
         qColors::DarkGray},
        {&q2dTestAddIn<qC2dGraphPlugColor>(oNode, "d"), "float4", "float4(1.000000, 1.000000, 1.000000, 1.000000)",
         q2dGraphColors::DarkRed},
        {&q2dTestAddIn<qC2dGraphPlugBool>(oNode, "e"), "bool", "false", q2dGraphColors::Orange},
        {&q2dTestAddIn<qC2dGraphPlugMatrix4>(oNode, "f"), "float4x4",
         "float4x4(float4(1.000000, 0.000000, 0.000000, 0.000000), float4(0.000000, 1.000000, 0.000000, 0.000000), "
         "float4(0.000000, 0.000000, 1.000000, 0.000000), float4(0.000000, 0.000000, 0.000000, 1.000000))",
         qColors::Cyan},
        {&q2dTestAddIn<qCShaderGraphPlugTexture>(oNode, "g"), "sampler2D", "sampler2D()", q2dGraphColors::Brown},
        {&q2dTestAddIn<qCShaderGraphPlugCubeMapTexture>(oNode, "h"), "samplerCube", "samplerCube()",
         q2dGraphColors::Orange},
    };
    // The plugs are still as created, so the texts show each kind's default: zeros for the floats,
    // white for the colour, false for the bool, identity for the matrix.
    for (auto const& r : aCases)
    {
        EXPECT_STREQ(r.m_pPlug->GetTypeName(), r.m_szType);
        EXPECT_STREQ(r.m_pPlug->GetDefaultValueAsString().m_sz, r.m_szValue) << r.m_szType;
        EXPECT_EQ(r.m_pPlug->GetColor(), r.m_cColor) << r.m_szType;
        EXPECT_EQ(r.m_pPlug->m_pOwner, &oNode);
        EXPECT_EQ(r.m_pPlug->m_uDirection, qI2dGraphPlug::c_uIn);
    }
    // Values are printed as they are, the matrix row by row.
    qC2dGraphPlugFloat3& roFloat3 = static_cast<qC2dGraphPlugFloat3&>(*aCases[2].m_pPlug);
    // Index 2 is the float3 row. This cast and those for rows 4 and 5 rely on the order of the
    // table, so a row inserted above them must shift the indices too.
    roFloat3.m_tDefaultValue = qCVec3(1.5f, -2.0f, 0.25f);
    EXPECT_STREQ(roFloat3.GetDefaultValueAsString().m_sz, "float3(1.500000, -2.000000, 0.250000)");
    qC2dGraphPlugMatrix4& roMatrix = static_cast<qC2dGraphPlugMatrix4&>(*aCases[5].m_pPlug);
    // Row 3, column 0 is the first number of the last row. The searched text ends in two brackets,
    // the second closing the whole matrix, so a match in an earlier row is impossible.
    roMatrix.m_tDefaultValue.m_af[3][0] = 7.0f;
    EXPECT_NE(std::string(roMatrix.GetDefaultValueAsString().m_sz).find("float4(7.000000, 0.000000, 0.000000, 1.000000))"),
              std::string::npos);
    static_cast<qC2dGraphPlugBool&>(*aCases[4].m_pPlug).m_tDefaultValue = true;
    EXPECT_STREQ(aCases[4].m_pPlug->GetDefaultValueAsString().m_sz, "true");
}

TEST(qI2dGraphPlug, NamesAreLettersDigitsAndUnderscoresAndLookupIsExact)
{
    q2dTestCountingNode oNode;
    qI2dGraphPlug& roPlug = q2dTestAddIn<qC2dGraphPlugFloat>(oNode, "Width");
    struct
    {
        char const* m_szNew;
        char const* m_szAfter;
    } const aCases[] = {{"new name", "Width"}, {"a-b", "Width"}, {"u_Tint2", "u_Tint2"}, {"", ""}, {"x_1", "x_1"}};
    // The rows build on one another, since a refused name leaves the one before it. "new name" and
    // "a-b" fail on the space and the hyphen, so "Width" stays; the empty name is accepted.
    for (auto const& r : aCases)
    {
        roPlug.UiSetName(qCTString<char>(r.m_szNew));
        EXPECT_STREQ(roPlug.UiGetName().m_sz, r.m_szAfter) << r.m_szNew;
    }
    // The plug still bears "x_1" from the last row. The next two lookups differ in letter case and
    // in direction, and both miss.
    EXPECT_EQ(oNode.FindInPlugByName("x_1"_qs), &roPlug);
    EXPECT_EQ(oNode.FindInPlugByName("X_1"_qs), nullptr);
    EXPECT_EQ(oNode.FindOutPlugByName("x_1"_qs), nullptr);
    // "x_1" gives false and "u_Gloss", set next, gives true, so the answer follows the current
    // name and not the plug's kind.
    EXPECT_FALSE(roPlug.UiIsNameEnabled(nullptr));
    roPlug.UiSetName(qCTString<char>("u_Gloss"));
    EXPECT_TRUE(roPlug.UiIsNameEnabled(nullptr));
}

TEST(qI2dGraphPlug, PlugsSpreadDownTheBoxBelowTheTitle)
{
    q2dTestCountingNode oNode;
    oNode.m_vPos = qCVec2(10.0f, 20.0f);
    // With 16 taken by the title, 84 of the 100 remain. Plug k of n, counted from 1, sits at k /
    // (n + 1) of that: the three inputs at 21, 42 and 63, which gives y = 57, 78 and 99.
    oNode.m_vSize = qCVec2(160.0f, 100.0f);
    qI2dGraphPlug& roOut = q2dTestAddOut<qC2dGraphPlugFloat>(oNode, "o");
    qI2dGraphPlug& roIn0 = q2dTestAddIn<qC2dGraphPlugFloat>(oNode, "i0");
    qI2dGraphPlug& roIn1 = q2dTestAddIn<qC2dGraphPlugFloat>(oNode, "i1");
    q2dTestAddIn<qC2dGraphPlugFloat>(oNode, "i2");
    // One output: half way down below the title; three inputs: the middle one at the same height.
    EXPECT_EQ(roOut.GetPosition(), qCVec2(10.0f + 160.0f + 1.0f, 20.0f + 16.0f + 84.0f / 2.0f));
    EXPECT_EQ(roIn1.GetPosition(), qCVec2(9.0f, 20.0f + 16.0f + 84.0f / 2.0f));
    EXPECT_EQ(roIn0.GetPosition(), qCVec2(9.0f, 20.0f + 16.0f + 84.0f / 4.0f));
    EXPECT_EQ(roIn0.GetSize(), qCVec2(8.0f, 8.0f));
    // Tangents point away from a node and into a graph.
    EXPECT_EQ(roOut.GetBestTangent(qCVec2()), qCVec2(-200.0f, 0.0f));
    EXPECT_EQ(roIn0.GetBestTangent(qCVec2()), qCVec2(200.0f, 0.0f));
    // A graph's own input is met from inside the graph, where it acts as a source, so its tangent
    // has the sign of an ordinary node's output.
    qCPixelShaderFxGraph oGraph;
    qI2dGraphPlug& roGraphIn = q2dTestAddIn<qC2dGraphPlugFloat>(oGraph, "gi");
    EXPECT_EQ(roGraphIn.GetBestTangent(qCVec2()), qCVec2(-200.0f, 0.0f));
    EXPECT_EQ(roGraphIn.GetBestBorderPosition(qCVec2(500.0f, 500.0f)), roGraphIn.GetPosition());
    // Towards a point to the right, shifted down by the plug's height: one
    // unit step from the plug, which already lies outside the box.
    EXPECT_EQ(roIn1.GetBestBorderPosition(qCVec2(1000.0f, 78.0f - 8.0f)), qCVec2(10.0f, 78.0f));
    EXPECT_EQ(roIn1.GetBestBorderPosition(qCVec2(9.0f, 78.0f)), qCVec2(9.0f, 78.0f));
}

TEST(qI2dGraphNode, MovingPlugsSwapsNeighboursAndNotifiesOnlyOnAChange)
{
    q2dTestCountingNode oNode;
    qI2dGraphPlug& roA = q2dTestAddIn<qC2dGraphPlugFloat>(oNode, "A");
    qI2dGraphPlug& roB = q2dTestAddIn<qC2dGraphPlugFloat>(oNode, "B");
    qI2dGraphPlug& roOut = q2dTestAddOut<qC2dGraphPlugFloat>(oNode, "O");
    qC2dGraphPlugFloat oStranger;
    // Four refusals: A is already first, B already last, O is the single output, and the stranger
    // is not listed. None of them may count as a change.
    EXPECT_FALSE(oNode.MovePlugUp(roA));
    EXPECT_FALSE(oNode.MovePlugDown(roB));
    EXPECT_FALSE(oNode.MovePlugUp(roOut));
    EXPECT_FALSE(oNode.MovePlugUp(oStranger));
    EXPECT_EQ(oNode.m_uOrderChanges, 0u);
    // B goes from index 1 to 0 and A takes its place, with one notification for the pair.
    EXPECT_TRUE(oNode.MovePlugUp(roB));
    EXPECT_EQ(oNode.m_vpInPlugs[0], &roB);
    EXPECT_EQ(oNode.m_vpInPlugs[1], &roA);
    EXPECT_EQ(oNode.m_uOrderChanges, 1u);
    EXPECT_TRUE(oNode.MovePlugDown(roB));
    EXPECT_EQ(oNode.m_vpInPlugs[0], &roA);
    EXPECT_EQ(oNode.m_uOrderChanges, 2u);
    // A removed plug is neither destroyed nor changed.
    oNode._RemovePlug(roOut);
    EXPECT_EQ(oNode.m_vpOutPlugs.GetLength(), 0u);
    // The owner pointer is left standing, so it does not prove that the node still lists the plug.
    EXPECT_EQ(roOut.m_pOwner, &oNode);
    // After the removal the node no longer destroys the plug, so the test has to. roOut must not
    // be used from here on.
    qISerializer::_DestroyObject(&roOut);
    EXPECT_EQ(oNode.GetSingleOutPlug(), nullptr);
}

TEST(qC2dGraph, RemovingANodeDropsItsConnectorsAndKeepsTheOthersInOrder)
{
    qCPixelShaderFxGraph oGraph;
    // Without inner nodes the helper leaves the counter at 0 and adds no connectors, so the counts
    // below come from this test alone.
    qTestFill2dGraph(oGraph, false);
    q2dTestCountingNode* const pSource = q2dGraphCreate<q2dTestCountingNode>();
    q2dTestCountingNode* const pUser1 = q2dGraphCreate<q2dTestCountingNode>();
    q2dTestCountingNode* const pUser2 = q2dGraphCreate<q2dTestCountingNode>();
    oGraph.AddNode(*pSource, "Source"_qs);
    oGraph.AddNode(*pUser1, ""_qs);
    oGraph.AddNode(*pUser2, "User2"_qs);
    EXPECT_EQ(oGraph.m_uNodeCounter, 3u);
    EXPECT_STREQ(pUser1->m_sName.m_sz, "");
    qI2dGraphPlug& roOut = q2dTestAddOut<qC2dGraphPlugFloat>(*pSource, "v");
    qI2dGraphPlug& roIn1 = q2dTestAddIn<qC2dGraphPlugFloat>(*pUser1, "v");
    qI2dGraphPlug& roIn2 = q2dTestAddIn<qC2dGraphPlugFloat>(*pUser2, "v");
    qI2dGraphPlug& roOut1 = q2dTestAddOut<qC2dGraphPlugFloat>(*pUser1, "w");
    qI2dGraphPlug* const pGraphIn = oGraph.m_vpInPlugs[0];
    // The order of these five matters: the two that start at roOut take indices 1 and 3, so the
    // removal has to close gaps between connectors that stay.
    oGraph.AddConnector(pGraphIn, &roIn1);
    oGraph.AddConnector(&roOut, &roIn1);
    oGraph.AddConnector(&roOut1, oGraph.m_vpOutPlugs[0]);
    oGraph.AddConnector(&roOut, &roIn2);
    oGraph.AddConnector(pGraphIn, &roIn2);
    EXPECT_TRUE(oGraph.IsPlugConnected(&roOut));
    // roIn1 has two sources, the graph's input at index 0 and roOut at index 1. The search gives
    // the first in list order.
    EXPECT_EQ(oGraph.FindSourceOfPlug(&roIn1), pGraphIn);
    EXPECT_NE(oGraph.FindConnector(&roOut, &roIn2), nullptr);

    // Old indices 0, 2 and 4 survive and move to 0, 1 and 2.
    oGraph.RemoveNode(*pSource);
    ASSERT_EQ(oGraph.m_vConnectors.GetLength(), 3u);
    EXPECT_EQ(oGraph.m_vConnectors[0].m_pTarget, &roIn1);
    EXPECT_EQ(oGraph.m_vConnectors[1].m_pSource, &roOut1);
    EXPECT_EQ(oGraph.m_vConnectors[2].m_pTarget, &roIn2);
    EXPECT_EQ(oGraph.m_vpNodes.GetLength(), 2u);
    // The counter does not go down with a removal: two nodes remain, but it still says 3.
    EXPECT_EQ(oGraph.m_uNodeCounter, 3u);
    EXPECT_EQ(oGraph.FindConnector(&roOut, &roIn2), nullptr);
}

TEST(qC2dGraph, BoxFitsItsNodesAndLayersDrawGraphsBehindNotesBehindNodes)
{
    qCPixelShaderFxGraph oGraph;
    oGraph.AutoComputePosAndSize();
    EXPECT_EQ(oGraph.m_vPos, qCVec2(100.0f, 100.0f));
    EXPECT_EQ(oGraph.m_vSize, qCVec2(250.0f, 150.0f));
    qTestFill2dGraph(oGraph, true);     // post graph at (10, 20) 160 x 100; note at (0, 0) 300 x 40
    // The two nodes span (0, 0) to (300, 120): the right edge comes from the note, the bottom from
    // the post graph at 20 + 100. A margin of 50 on each side makes that (-50, -50) and 400 x 220.
    oGraph.AutoComputePosAndSize();
    EXPECT_EQ(oGraph.m_vPos, qCVec2(-50.0f, -50.0f));
    EXPECT_EQ(oGraph.m_vSize, qCVec2(400.0f, 220.0f));
    // INT_MIN puts the graph behind whatever has a greater layer. The note's -1 lies between that
    // and the 0 of an ordinary node.
    EXPECT_EQ(oGraph.GetDrawLayer(), INT_MIN);
    EXPECT_EQ(oGraph.m_vpNodes[1]->GetDrawLayer(), -1);
    q2dTestCountingNode oNode;
    EXPECT_EQ(oNode.GetDrawLayer(), 0);
    EXPECT_EQ(oNode.GetDrawColor(), qColors::White);
    // A note writes nothing.
    qC2dGraphOutput oOutput;
    oGraph.m_vpNodes[1]->Generate(oOutput);
    oGraph.m_vpNodes[1]->GenerateInner(oOutput);
    EXPECT_EQ(oOutput.m_sCode.GetLength(), 0u);
}

TEST(qC2dGraph, ReflectionRefusesToCopyNodesAndGraphs)
{
    // A copy would share plugs or nodes that both copies destroy.
    for (qIMetaClass const* pClass :
         {qCTRegisterClass<qCNoteGraphNode>::MetaClass(), qCTRegisterClass<qC2dGraph>::MetaClass(),
          qCTRegisterClass<qCPixelShaderFxGraph>::MetaClass(), qCTRegisterClass<qCPostFxGraph>::MetaClass(),
          qCTRegisterClass<qCVertexShaderFxGraph>::MetaClass(), qCTRegisterClass<qCFile2dGraphNode>::MetaClass()})
        EXPECT_EQ(static_cast<qCMetaClass const*>(pClass)->m_pfCopyConstruct, nullptr) << pClass->GetName().m_sz;
    // Plugs and connectors copy their fields.
    EXPECT_NE(static_cast<qCMetaClass const*>(qCTRegisterClass<qC2dGraphPlugColor>::MetaClass())->m_pfCopyConstruct,
              nullptr);
    EXPECT_TRUE(qCTRegisterClass<qI2dGraphNode>::MetaClass()->HasFlag(qIMetaItem::c_uFlagAbstract));
    EXPECT_TRUE(qCTRegisterClass<qI2dGraphPlug>::MetaClass()->HasFlag(qIMetaItem::c_uFlagAbstract));
    EXPECT_TRUE(qCTRegisterClass<qIFile2dGraphNode>::MetaClass()->HasFlag(qIMetaItem::c_uFlagAbstract));
}

TEST(qC2dGraphOutput, NodeIdsCountNodesAndKeepTheNamesLettersAndDigits)
{
    q2dTestCountingNode oA, oB;
    // The underscore, the space and the hyphen fall away, which leaves "Mynode2x" to follow the
    // number.
    oA.m_sName = "My_node 2-x";
    oB.m_sName = "b";
    qC2dGraphOutput oRoot;
    // Numbering runs across both outputs: oB is first asked for through the child and gets 2,
    // where a separate count would give 1.
    qC2dGraphOutput oChild(&oRoot);
    EXPECT_STREQ(oRoot.GetUid(oA).m_sz, "Node1Mynode2x");
    EXPECT_STREQ(oChild.GetUid(oB).m_sz, "Node2b");      // the child asks its parent
    EXPECT_STREQ(oRoot.GetUid(oB).m_sz, "Node2b");
    EXPECT_STREQ(oChild.GetUid(oA).m_sz, "Node1Mynode2x");
    // The count meets the name's digits: node 11 named "B" after node 1
    // named "1B" cannot share its function name.
    q2dTestCountingNode aoMore[10];
    aoMore[0].m_sName = "1B";
    aoMore[9].m_sName = "B";
    // A fresh output starts at 1 again, so the array's nodes take the numbers 1 to 10 in order.
    qC2dGraphOutput oOther;
    for (q2dTestCountingNode& ro : aoMore)
        (void)oOther.GetUid(ro);
    // The number 1 and "1B" run together to "Node11B". Asking again takes no new number, so the
    // next new node is the eleventh.
    EXPECT_STREQ(oOther.GetUid(aoMore[0]).m_sz, "Node11B");
    q2dTestCountingNode oEleventh;
    oEleventh.m_sName = "B";
    // The number 11 and "B" would give "Node11B" a second time, so a suffix tells the two apart.
    EXPECT_STREQ(oOther.GetUid(oEleventh).m_sz, "Node11B_2");
}

namespace
{
// Checks a loaded copy of the graph that qTestFill2dGraph makes with inner nodes. A failed ASSERT
// leaves just this helper, and the calling test goes on.
void q2dTestExpectSameGraph(qCPixelShaderFxGraph const& a_roLoaded)
{
    ASSERT_EQ(a_roLoaded.m_vpInPlugs.GetLength(), 2u);
    ASSERT_EQ(a_roLoaded.m_vpNodes.GetLength(), 2u);
    ASSERT_EQ(a_roLoaded.m_vConnectors.GetLength(), 3u);
    qC2dGraphPlugColor const* const pTint = dynamic_cast<qC2dGraphPlugColor const*>(a_roLoaded.m_vpInPlugs[1]);
    ASSERT_NE(pTint, nullptr);
    EXPECT_EQ(pTint->m_tDefaultValue, qCColor(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_STREQ(pTint->m_sComment.m_sz, "tint");
    EXPECT_EQ(pTint->m_pOwner, &a_roLoaded);
    qI2dGraphNode const* const pPost = a_roLoaded.m_vpNodes[0];
    // Compared as pointers: after a load a connector has to refer to the very plugs in the lists,
    // not to equal copies of them.
    EXPECT_EQ(a_roLoaded.m_vConnectors[0].m_pSource, a_roLoaded.m_vpInPlugs[0]);
    EXPECT_EQ(a_roLoaded.m_vConnectors[0].m_pTarget, pPost->m_vpInPlugs[3]);
    EXPECT_EQ(pPost->m_vpInPlugs[3]->m_pOwner, pPost);
    EXPECT_EQ(a_roLoaded.m_uNodeCounter, 2u);
    EXPECT_EQ(a_roLoaded.m_u16GeneratorVersion, 4u);
}
} // namespace

TEST(qC2dGraph, GraphsRoundTripByteForByteInBothFileKinds)
{
    qCPixelShaderFxGraph oSaved;
    qTestFill2dGraph(oSaved, true);
    // The helper leaves the value list empty; one entry makes the list's contents part of the
    // comparison.
    oSaved.m_vuValues.AddParam(17u);
    std::string const sText = qTestSaveText(oSaved);
    qCPixelShaderFxGraph oFromText;
    ASSERT_TRUE(qTestLoadText(sText, oFromText));
    q2dTestExpectSameGraph(oFromText);
    // Saving the loaded graph again also compares stored fields that the helper does not look at,
    // such as the nodes' positions.
    EXPECT_EQ(qTestSaveText(oFromText), sText);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSaved);
    qCPixelShaderFxGraph oFromBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oFromBinary));
    q2dTestExpectSameGraph(oFromBinary);
    EXPECT_EQ(qTestSaveBinary(oFromBinary), vBinary);
    ASSERT_EQ(oFromBinary.m_vuValues.GetLength(), 1u);
    EXPECT_EQ(oFromBinary.m_vuValues[0], 17u);
}

TEST(qC2dGraph, OlderMinorsReadWithoutTheCounterTheCommentAndWithTheDroppedString)
{
    qCPixelShaderFxGraph oSaved;
    qTestFill2dGraph(oSaved, false);
    // Seven cannot come from counting, as this graph has no inner nodes, so finding it after a
    // load proves that it was read.
    oSaved.m_uNodeCounter = 7;
    std::string const sText = qTestSaveText(oSaved);
    // Graph minor 0: no counter after the name.
    std::string sOld = qTestReplace(sText, "qC2dGraph[5800](1.1)", "qC2dGraph[5800](1.0)");
    // The version and the field have to change together, because the loader goes by the minor to
    // decide whether a counter follows the name.
    sOld = qTestReplace(sOld, "s|=Block\nu|=7\n", "s|=Block\n");
    qCPixelShaderFxGraph oGraph0;
    ASSERT_TRUE(qTestLoadText(sOld, oGraph0));
    EXPECT_EQ(oGraph0.m_uNodeCounter, 0u);
    EXPECT_EQ(oGraph0.m_vpInPlugs.GetLength(), 2u);
    // Node minor 0: a string after the name, dropped.
    sOld = qTestReplace(sText, "qI2dGraphNode[6046](1.1)", "qI2dGraphNode[6046](1.0)");
    // If the extra string were not skipped, the counter would be read from the wrong line; the 7
    // checked below shows that it was not.
    sOld = qTestReplace(sOld, "s|=Block\n", "s|=Block\ns|=old preview\n");
    qCPixelShaderFxGraph oNode0;
    ASSERT_TRUE(qTestLoadText(sOld, oNode0));
    EXPECT_EQ(oNode0.m_uNodeCounter, 7u);
    EXPECT_STREQ(oNode0.m_sName.m_sz, "Block");
    // Plug minor 0: no comment; pixel graph minor 3: no value list.
    sOld = qTestReplace(sText, "qI2dGraphPlug[6045](1.1)", "qI2dGraphPlug[6045](1.0)");
    // All three plugs share the plug base, so each must lose its comment line: "tint" here, and
    // the empty ones of the other two in the two passes of the loop.
    sOld = qTestReplace(sOld, "s|=tint\n", "");
    for (char const* szEmpty : {"=MAIN\ns|=\n", "=MAIN\ns|=\n"})
        sOld = qTestReplace(sOld, szEmpty, "=MAIN\n");
    qCPixelShaderFxGraph oPlug0;
    ASSERT_TRUE(qTestLoadText(sOld, oPlug0));
    EXPECT_STREQ(oPlug0.m_vpInPlugs[1]->m_sComment.m_sz, "");
    // The default value follows the comment in the file, so a blue of 0.75 shows that reading went
    // on at the right place.
    EXPECT_EQ(static_cast<qC2dGraphPlugColor*>(oPlug0.m_vpInPlugs[1])->m_tDefaultValue.m_fB, 0.75f);
}

TEST(qI2dShaderGraphNode, FilesFromBeforeTheShaderNodeClassLoad)
{
    qCPixelShaderFxGraph oSaved;
    qTestFill2dGraph(oSaved, true);
    std::string const sText = qTestSaveText(oSaved);
    // The graph classes then derived from the node base directly.
    std::string const sOld = qTestReplace(sText, "qC2dGraph[5800](1.1)<[103222704]", "qC2dGraph[5800](1.1)<[6046]");
    // Just the parent id in the class line differs. The objects' fields stay as they were, since
    // the class in between adds none to the file.
    qCPixelShaderFxGraph oLoaded;
    ASSERT_TRUE(qTestLoadText(sOld, oLoaded));
    q2dTestExpectSameGraph(oLoaded);
}

TEST(qC2dGraph, APlugBelongsToTheNodeThatListsItWhateverItsStoredOwner)
{
    qCPixelShaderFxGraph oSaved;
    qTestFill2dGraph(oSaved, true);
    std::string const sText = qTestSaveText(oSaved);
    // The post graph's "inUVs" (fed by a connector) names the note as its owner.
    std::string const sOwner = "s|=inUVs\n=&3\n";
    // Makes sure that the pattern occurs, since the test means nothing unless the owner really
    // changes below.
    ASSERT_NE(sText.find(sOwner), std::string::npos);
    qCPixelShaderFxGraph oLoaded;
    ASSERT_TRUE(qTestLoadText(qTestReplace(sText, sOwner, "s|=inUVs\n=&4\n"), oLoaded));
    qI2dGraphNode* const pPost = oLoaded.m_vpNodes[0];
    EXPECT_EQ(pPost->m_vpInPlugs[3]->m_pOwner, pPost);
    // Removing the node drops every connector to its plugs, so none is left dangling.
    oLoaded.RemoveNode(*pPost);
    // All three connectors touch the post graph: two end at its inputs 3 and 4, and one starts at
    // its output 0.
    EXPECT_EQ(oLoaded.m_vConnectors.GetLength(), 0u);
}

// A plug's stored owner that no graph lists was read for that pointer only:
// once the lister takes the plug, nothing holds that node, which is freed
// with the load in both file kinds.
TEST(qC2dGraph, ANodeOnlyAPlugsStoredOwnerNamedIsFreed)
{
    std::string sText;
    std::vector<unsigned char> vBinary;
    {
        qCPixelShaderFxGraph oSaved;
        qTestFill2dGraph(oSaved, true);
        // It is not added to the graph, so the owner pointer of one plug is the single way by
        // which the saver reaches it.
        q2dTestStrayNode* const pStray = q2dGraphCreate<q2dTestStrayNode>();
        qI2dGraphPlug& roPlug = *oSaved.m_vpNodes[0]->m_vpInPlugs[3];
        roPlug.m_pOwner = pStray;
        sText = qTestSaveText(oSaved);
        vBinary = qTestSaveBinary(oSaved);
        // Put back before the stray is destroyed, so that the plug does not point to a dead node
        // when the graph goes.
        roPlug.m_pOwner = oSaved.m_vpNodes[0];
        qISerializer::_DestroyObject(pStray);
    }
    // Shows that the stray did get into the file; otherwise the zero counts below would hold for
    // the wrong reason.
    ASSERT_NE(sText.find("q2dTestStrayNode"), std::string::npos);
    ASSERT_EQ(q2dTestStrayNode::ms_iAlive, 0);
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        qCPixelShaderFxGraph oLoaded;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(vBinary, oLoaded) : qTestLoadText(sText, oLoaded));
        // Read while oLoaded is still alive, so the load itself freed the stray and not the
        // graph's destructor.
        EXPECT_EQ(q2dTestStrayNode::ms_iAlive, 0);
        EXPECT_EQ(oLoaded.m_vpNodes[0]->m_vpInPlugs[3]->m_pOwner, oLoaded.m_vpNodes[0]);
        q2dTestExpectSameGraph(oLoaded);
    }
}

TEST(qC2dGraph, AHandWrittenGraphFileLoadsFieldByField)
{
    // Written by hand, each field a value of its own, so that two fields read
    // in each other's place fail here.
    std::string const sText = R"(//QPROJECT qCTextSaver
//V1.12
//FLAGS=0
*Classes=9
*Class0=qCPixelShaderFxGraph[5829](1.4)<[5800]
*Class1=qC2dGraph[5800](1.1)<[103222704]
*Class2=qI2dShaderGraphNode[103222704](1.1)<[6046]
*Class3=qI2dGraphNode[6046](1.1)<[1941868]
*Class4=qISerializable[1941868](1.0)
*Class5=qC2dGraphPlugFloat[5795](1.0)<[6045]
*Class6=qI2dGraphPlug[6045](1.1)<[1941868]
*Class7=qC2dGraphConnector[5799](1.0)<[1941868]
*Class8=qCNoteGraphNode[153924389](1.0)<[6046]
*Objects=3
*SingleObject0=C5
*SingleObject1=C5
*SingleObject2=C8
SingleObject0=C5
{
u|=0
s|=a
=MAIN
s|=first
f|=2.5
}
SingleObject1=C5
{
u|=1
s|=b
=MAIN
s|=second
f|=-4
}
SingleObject2=C8
{
// typeof(_qCVector)
u|Vector.Length=0
// typeof(_qCVector)
u|Vector.Length=0
f|=11
f|=12
f|=13
f|=14
s|=remember
}
Object=C0
{
// typeof(_qCVector)
u|Vector.Length=1
Vector[0]=&0
// typeof(_qCVector)
u|Vector.Length=1
Vector[0]=&1
f|=1
f|=2
f|=3
f|=5
s|=G
u|=6
// typeof(_qCVector)
u|Vector.Length=1
Vector[0]=&2
// typeof(_qCVector)
u|Vector.Length=1
Vector[0]=C7
{
=&0
=&1
}
u|=4
// typeof(_qCVector)
u|Vector.Length=0
}
)";
    // The graph's block above holds, in order, the inputs, the outputs, position and size, the
    // name, the counter, the nodes, the connectors, the version and the value list. References
    // such as &0 point to the SingleObject blocks.
    qCPixelShaderFxGraph oGraph;
    ASSERT_TRUE(qTestLoadText(sText, oGraph));
    EXPECT_EQ(oGraph.m_vPos, qCVec2(1.0f, 2.0f));
    EXPECT_EQ(oGraph.m_vSize, qCVec2(3.0f, 5.0f));
    EXPECT_STREQ(oGraph.m_sName.m_sz, "G");
    // The stored 6 is taken over although one node is listed, so the counter is read and not
    // recounted.
    EXPECT_EQ(oGraph.m_uNodeCounter, 6u);
    ASSERT_EQ(oGraph.m_vpInPlugs.GetLength(), 1u);
    ASSERT_EQ(oGraph.m_vpOutPlugs.GetLength(), 1u);
    auto const* const pIn = dynamic_cast<qC2dGraphPlugFloat const*>(oGraph.m_vpInPlugs[0]);
    auto const* const pOut = dynamic_cast<qC2dGraphPlugFloat const*>(oGraph.m_vpOutPlugs[0]);
    ASSERT_NE(pIn, nullptr);
    ASSERT_NE(pOut, nullptr);
    EXPECT_EQ(pIn->m_uDirection, 0u);
    EXPECT_STREQ(pIn->m_sName.m_sz, "a");
    EXPECT_STREQ(pIn->m_sComment.m_sz, "first");
    EXPECT_EQ(pIn->m_tDefaultValue, 2.5f);
    // "=MAIN" in a plug's block stands for the graph being loaded, which is not itself among the
    // SingleObject blocks.
    EXPECT_EQ(pIn->m_pOwner, &oGraph);
    EXPECT_EQ(pOut->m_uDirection, 1u);
    EXPECT_STREQ(pOut->m_sName.m_sz, "b");
    EXPECT_STREQ(pOut->m_sComment.m_sz, "second");
    EXPECT_EQ(pOut->m_tDefaultValue, -4.0f);
    ASSERT_EQ(oGraph.m_vpNodes.GetLength(), 1u);
    auto const* const pNote = dynamic_cast<qCNoteGraphNode const*>(oGraph.m_vpNodes[0]);
    ASSERT_NE(pNote, nullptr);
    EXPECT_EQ(pNote->m_vPos, qCVec2(11.0f, 12.0f));
    EXPECT_EQ(pNote->m_vSize, qCVec2(13.0f, 14.0f));
    EXPECT_STREQ(pNote->m_sName.m_sz, "remember");
    ASSERT_EQ(oGraph.m_vConnectors.GetLength(), 1u);
    // The connector's block names the source first, &0, and then the target, &1. Swapped reading
    // would fail here.
    EXPECT_EQ(oGraph.m_vConnectors[0].m_pSource, pIn);
    EXPECT_EQ(oGraph.m_vConnectors[0].m_pTarget, pOut);
    EXPECT_EQ(oGraph.m_u16GeneratorVersion, 4u);
}
