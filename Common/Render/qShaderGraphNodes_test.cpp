// The code-node library: each node's class, parent, plugs and the function it
// writes; a graph's call of a node; object files; the refusal of a node whose
// stored plugs no longer fit its body; the file-made inverse node.
#include "Common/Render/qShaderGraphNodes.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Render/q2dGraph.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Serialization/qSerializer.h"

namespace
{
// Checks the shader nodes mostly by the exact text they write, compared character for character.
// One table of cases feeds both the class-and-function test and the save-and-load test, so a node
// added to it gets both. The remaining tests cover what the table cannot hold: the abstract bases,
// the node that writes a macro, nodes loaded from damaged text, a whole graph with connectors, and
// the node built from a file. Nodes made singly are released through qISerializer::_DestroyObject
// at the end of their test, while those added to a graph are left with it.
struct qSCodeNodeCase
{
    // Serves twice: as the name the metaclass must report and as the label in failure messages.
    char const* m_szClass;
    // A plain function pointer lets one table make nodes of unrelated classes without holding live
    // nodes in static data.
    qI2dShaderGraphNode* (*m_pfCreate)();
    unsigned int m_uId;
    // The id of the direct superclass in the reflection data, so a node registered under the wrong
    // base fails even when its text is right.
    unsigned int m_uParentId;
    char const* m_szParams;     // the head's parameters: plug names and kinds in order
    // Everything between the braces, including its own line break. The float constant's body has
    // none, so its closing brace is expected on the same line: "R = A;}".
    char const* m_szBody;
};

// Returns the base pointer so that each instantiation has the same function type and fits
// m_pfCreate.
template <class T>
qI2dShaderGraphNode* qCodeNodeTestCreate()
{
    return q2dGraphCreate<T>();
}

// The class name is turned into the expected string and also picks the creator, so the two cannot
// drift apart. The arguments fill the struct by position, so their order must follow its fields.
#define _qCASE(Class, Id, Parent, Params, Body) {#Class, &qCodeNodeTestCreate<Class>, Id, Parent, Params, Body}
// Parent id of the nodes that derive straight from the shader node. The round-trip test also
// searches for this number written out inside a string, so the two must stay equal.
constexpr unsigned int c_uShaderNode = 103222704;
// Each node listed must have at least one input plug, because the round-trip test reads input 0
// without asking. As a check on the depth formula used twice here: the numerator is -1000, so a
// depth of 0 gives -1000 / -5000.1, about 0.2, and a depth of 1 gives -1000 / -0.2 = 5000.
qSCodeNodeCase const c_aCodeNodeCases[] = {
    _qCASE(qCShaderGraphNodeFloatConstant, 5830, 6047, "in float A, out float R", "R = A;"),
    _qCASE(qCShaderGraphNodeFloatClamp, 5832, 6047, "in float A, in float inMin, in float inMax, out float R",
           "R = clamp(A, inMin, inMax);\n"),
    _qCASE(qCShaderGraphNodeFloatZBuff, 5833, 6047, "in float A, out float R",
           "R = (-2*5000*0.1 / (A * (5000-0.1) - (5000+0.1)));\n"),
    _qCASE(qCShaderGraphNodeContrast, 5835, 6052, "in float4 A, in float inPower, out float4 R", "R = pow(A, inPower);\n"),
    _qCASE(qCShaderGraphNodeBlackWhite, 5837, c_uShaderNode, "in float4 A, in float inBias, out float4 R",
           "R = length(A.xyz)>(inBias) ? float4(1,1,1,1) : float4(0,0,0,1);\n"),
    _qCASE(qCShaderGraphNodeTexPixel, 5842, c_uShaderNode,
           "Q_PARAM_TEX_DECLARE(inTexture), in float2 inUVs, out float4 outClr", "outClr = tex2D(inTexture, inUVs);\n"),
    _qCASE(qCShaderGraphNodeZTexPixel, 5843, c_uShaderNode,
           "Q_PARAM_TEX_DECLARE(inZBuff), in float2 inUVs, in float2 inUvOffset, out float outClr",
           "outClr = (-2*5000*0.1 / (tex2D(inZBuff, inUVs + inUvOffset).x * (5000-0.1) - (5000+0.1)));\n"),
    _qCASE(qCShaderGraphNodeSphericalUv, 85792113, c_uShaderNode, "in float3 WorldPos, in float3 WorldNormal, out float2 R",
           "float3 u = normalize(viewPos - WorldPos.xyz);float3 n = normalize( WorldNormal );\n"
           "float3 r = reflect( u, n );float m = 2.0 * sqrt( r.x*r.x + r.y*r.y + (r.z+1.0)*(r.z+1.0) );\n"
           "R.x = r.x/m + 0.5;\nR.y = r.y/m + 0.5;\n"),
    _qCASE(qCShaderGraphNodeFloat3_XYZ, 5855, c_uShaderNode, "in float3 In, out float X, out float Y, out float Z",
           "X = In.x;\nY = In.y;\nZ = In.z;\n"),
    _qCASE(qCShaderGraphNodeFloat2_XY, 5856, c_uShaderNode, "in float2 In, out float X, out float Y", "X = In.x;\nY = In.y;\n"),
    _qCASE(qCShaderGraphNodeColor_RGBA, 5858, c_uShaderNode,
           "in float4 Clr, out float R, out float G, out float B, out float A",
           "R = Clr.x;\nG = Clr.y;\nB = Clr.z;\nA = Clr.w;\n"),
    _qCASE(qCShaderGraphNodeRGBA_Color, 5859, c_uShaderNode,
           "in float R, in float G, in float B, in float A, out float4 Clr", "Clr = float4(R, G, B, A);\n"),
    _qCASE(qCShaderGraphNodeXYZ_Float3, 5860, c_uShaderNode, "in float X, in float Y, in float Z, out float3 Out",
           "Out = float3(X, Y, Z);\n"),
    _qCASE(qCShaderGraphNodeXY_Float2, 5861, c_uShaderNode, "in float X, in float Y, out float2 Out", "Out = float2(X, Y);\n"),
    _qCASE(qCShaderGraphNodeSinFloat, 5863, 6047, "in float A, in float inFreq, in float inMin, in float inMax, out float R",
           "R = inMin + (inMax-inMin) * sin(A * inFreq);\n"),
    _qCASE(qCShaderGraphNodeMultiplyFloat, 5864, 6049, "in float A, in float B, out float R", "R = A * B;\n"),
    _qCASE(qCShaderGraphNodeIfFloatLower, 85163138, 6047,
           "in float A, in float inTestVal, in float inIfLower, in float inIfUpper, out float R",
           "R = (A < inTestVal) ? inIfLower : inIfUpper;\n"),
    _qCASE(qCShaderGraphNodeMultiplyFloat2, 5865, 6051, "in float2 A, in float2 B, out float2 R", "R = A * B;\n"),
    _qCASE(qCShaderGraphNodeRotateFloat2, 5866, 6050, "in float2 A, in float angle, in float2 center, out float2 R",
           "R = float2(center.x + cos(angle) * (A.x-center.x) - sin(angle) * (A.y-center.y) , "
           "center.y + sin(angle) * (A.x-center.x) + cos(angle) * (A.y-center.y));\n"),
    _qCASE(qCShaderGraphNodeZoomFloat2, 5868, 6050, "in float2 A, in float factor, in float2 center, out float2 R",
           "R = float2(center.x + (A.x-center.x) * factor, center.y + (A.y-center.y) * factor);\n"),
    _qCASE(qCShaderGraphNodeAddFloat2, 5869, 6051, "in float2 A, in float2 B, out float2 R", "R = A + B;\n"),
    _qCASE(qCShaderGraphNodeAddFloat, 5870, 6049, "in float A, in float B, out float R", "R = A + B;\n"),
    _qCASE(qCShaderGraphNodeSubFloat, 5872, 6049, "in float A, in float B, out float R", "R = A - B;\n"),
    _qCASE(qCShaderGraphNodeMixColor, 5874, 6053, "in float4 A, in float4 B, in float amount, out float4 R",
           "R = lerp(A, B, amount);\n"),
    _qCASE(qCShaderGraphNodeAddColor, 5876, 6053, "in float4 A, in float4 B, in float amount, out float4 R",
           "R = A + B * amount;\n"),
};
#undef _qCASE

// The caller supplies the output so that it can still ask for failures or names afterwards. The
// text is copied into a std::string, which keeps it independent of the output's lifetime.
std::string qCodeNodeTestText(qI2dShaderGraphNode const& a_roNode, qC2dGraphOutput& a_roOutput)
{
    a_roNode.Generate(a_roOutput);
    return a_roOutput.m_sCode.m_sz;
}

// Every plug starts at its kind's default: 0, (0, 0), (0, 0, 0), white; textures have none.
void qCodeNodeTestExpectDefaults(qI2dGraphNode const& a_roNode, char const* a_szClass)
{
    // Loops over the addresses of the two lists, so neither is copied and both go through the same
    // checks.
    for (auto const* pv : {&a_roNode.m_vpInPlugs, &a_roNode.m_vpOutPlugs})
        for (qI2dGraphPlug const* p : *pv)
        {
            // Plugs are made inside the node's constructor, and each must point back to the very
            // node that holds it.
            EXPECT_EQ(p->GetOwner(), &a_roNode) << a_szClass;
            // The casts are tried in turn and the last branch demands a texture. A plug of a kind
            // not named here therefore fails, and a new kind needs its own branch.
            if (auto const* pF = dynamic_cast<qC2dGraphPlugFloat const*>(p))
                EXPECT_EQ(pF->m_tDefaultValue, 0.0f) << a_szClass << " " << p->m_sName.m_sz;
            else if (auto const* p2 = dynamic_cast<qC2dGraphPlugFloat2 const*>(p))
                EXPECT_TRUE(p2->m_tDefaultValue.m_fX == 0.0f && p2->m_tDefaultValue.m_fY == 0.0f) << a_szClass;
            else if (auto const* p3 = dynamic_cast<qC2dGraphPlugFloat3 const*>(p))
                EXPECT_TRUE(p3->m_tDefaultValue.m_fX == 0.0f && p3->m_tDefaultValue.m_fY == 0.0f
                            && p3->m_tDefaultValue.m_fZ == 0.0f) << a_szClass;
            else if (auto const* pC = dynamic_cast<qC2dGraphPlugColor const*>(p))
                EXPECT_EQ(pC->m_tDefaultValue, qColors::White) << a_szClass;
            else
                EXPECT_NE(dynamic_cast<qCShaderGraphPlugTexture const*>(p), nullptr) << a_szClass;
        }
}
} // namespace

TEST(qShaderGraphNodes, EachNodeHasItsClassPlugsAndFunction)
{
    for (qSCodeNodeCase const& c : c_aCodeNodeCases)
    {
        // Names the class in each failure below, which a loop over many cases would otherwise
        // leave unclear.
        SCOPED_TRACE(c.m_szClass);
        qI2dShaderGraphNode* const p = c.m_pfCreate();
        // Stops the test here, since the following lines dereference the pointer.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetClassId(), c.m_uId);
        qIMetaClass const* const pClass = p->GetMetaClass();
        ASSERT_NE(pClass, nullptr);
        EXPECT_EQ(pClass->GetId(), c.m_uId);
        EXPECT_TRUE(pClass->GetName().Equals(qCTStr<char>(c.m_szClass)));
        EXPECT_FALSE(pClass->HasFlag(qIMetaItem::c_uFlagAbstract));
        ASSERT_NE(pClass->GetSuperClass(), nullptr);
        EXPECT_EQ(pClass->GetSuperClass()->GetId(), c.m_uParentId);
        // The name becomes part of the function's name, as the inverse node's "Node1inverse"
        // shows. Only an empty one gives the bare "Node1" expected below.
        EXPECT_EQ(p->m_sName.GetLength(), 0u);
        qCodeNodeTestExpectDefaults(*p, c.m_szClass);
        qC2dGraphOutput oOutput;
        // Builds the whole function from the table. For the clamp node that is the head "void
        // Node1(in float A, in float inMin, in float inMax, out float R)", then the brace, the
        // body and the closing brace, each with its line break.
        EXPECT_EQ(qCodeNodeTestText(*p, oOutput),
                  std::string("void Node1(") + c.m_szParams + ")\n{\n" + c.m_szBody + "}\n");
        EXPECT_FALSE(oOutput.HasFailed());
        qISerializer::_DestroyObject(p);
    }
}

TEST(qShaderGraphNodes, BasesAreAbstractAndMultiplyColorWritesAMacro)
{
    struct
    {
        unsigned int m_uId;
        char const* m_szName;
    } const aBases[] = {{6047, "qCShaderGraphNodeFloatOp"},   {6049, "qCShaderGraphNodeFloatOp2"},
                        {6050, "qCShaderGraphNodeFloat2Op"},  {6051, "qCShaderGraphNodeFloat2Op2"},
                        {6052, "qCShaderGraphNodeColorOp"},   {6053, "qCShaderGraphNodeColorOp2"}};
    for (auto const& b : aBases)
    {
        // The bases have protected constructors, so no object can be made to ask for its class.
        // They are looked up by id among the registered metaclasses instead.
        qIMetaClass const* const p = qCMetaClassLister::GrabInstance().TryFindMetaClass(b.m_uId);
        ASSERT_NE(p, nullptr) << b.m_szName;
        EXPECT_TRUE(p->GetName().Equals(qCTStr<char>(b.m_szName)));
        EXPECT_TRUE(p->HasFlag(qIMetaItem::c_uFlagAbstract)) << b.m_szName;
        EXPECT_EQ(p->GetSuperClass()->GetId(), c_uShaderNode) << b.m_szName;
    }

    // Kept out of the table because its output has no "void" head and no braces, which the table's
    // comparison adds to each case.
    qCShaderGraphNodeMultiplyColor* const p = q2dGraphCreate<qCShaderGraphNodeMultiplyColor>();
    EXPECT_EQ(p->GetMetaClass()->GetSuperClass()->GetId(), 6053u);
    EXPECT_EQ(p->GetClassId(), 5873u);
    qCodeNodeTestExpectDefaults(*p, "MultiplyColor");
    qC2dGraphOutput oOutput;
    // The macro has its own parameter names, c1, c2 and r, and does not use the plug names A, B
    // and R.
    EXPECT_EQ(qCodeNodeTestText(*p, oOutput), "#define Node1(c1, c2, r) r = c1 * c2;\n");
    qISerializer::_DestroyObject(p);
}

TEST(qShaderGraphNodes, EveryNodeRoundTripsThroughBothObjectFileKinds)
{
    for (qSCodeNodeCase const& c : c_aCodeNodeCases)
    {
        SCOPED_TRACE(c.m_szClass);
        qI2dShaderGraphNode* const pSaved = c.m_pfCreate();
        // Gives the name a value other than the constructor's empty one, so that a name lost in
        // loading shows up as a difference.
        pSaved->m_sName = "Named";
        // Applies only where the first input is a float; for other kinds the cast gives null and
        // the default stays. 0.75 is exact in binary floating point, so rounding cannot disturb
        // the comparison.
        if (auto* const pFloat = dynamic_cast<qC2dGraphPlugFloat*>(pSaved->m_vpInPlugs[0]))
            pFloat->m_tDefaultValue = 0.75f;                // a value the user edited
        std::string const sText = qTestSaveText(*pSaved);
        // The target already has the plugs its constructor made. Loading must replace them, since
        // plugs added to the old ones would make the second save differ from the first.
        qI2dShaderGraphNode* const pFromText = c.m_pfCreate();
        ASSERT_TRUE(qTestLoadText(sText, *pFromText));
        EXPECT_EQ(qTestSaveText(*pFromText), sText);
        // The binary form is checked the same way, by saving the loaded node again and comparing
        // bytes, so no list of fields has to be kept up here.
        std::vector<unsigned char> const vBinary = qTestSaveBinary(*pSaved);
        qI2dShaderGraphNode* const pFromBinary = c.m_pfCreate();
        ASSERT_TRUE(qTestLoadBinary(vBinary, *pFromBinary));
        EXPECT_EQ(qTestSaveBinary(*pFromBinary), vBinary);
        // The loaded node writes what the saved one writes.
        qC2dGraphOutput oSavedOut, oLoadedOut;
        // Each node writes to a fresh output of its own, so the numbering in both function names
        // starts alike and the texts can be compared whole.
        EXPECT_EQ(qCodeNodeTestText(*pFromBinary, oLoadedOut), qCodeNodeTestText(*pSaved, oSavedOut));
        for (qI2dShaderGraphNode* p : {pSaved, pFromText, pFromBinary})
            qISerializer::_DestroyObject(p);
    }
    // The black-and-white node is stored under the shader node, not the colour base.
    qCShaderGraphNodeBlackWhite* const p = q2dGraphCreate<qCShaderGraphNodeBlackWhite>();
    std::string const sText = qTestSaveText(*p);
    // The stored header gives the class name, its id, its version and then the ids of its bases.
    // The match runs up to the first base, which must be the shader node.
    EXPECT_NE(sText.find("=qCShaderGraphNodeBlackWhite[5837](1.1)<[103222704]"), std::string::npos) << sText;
    EXPECT_EQ(sText.find("qCShaderGraphNodeColorOp"), std::string::npos);
    qISerializer::_DestroyObject(p);
}

// Files cut by hand: plugs dropped or put in another order. Loading works; a
// node lacking what its body takes by position writes nothing and says so.
TEST(qShaderGraphNodes, ANodeStoredWithoutThePlugsItsBodyTakesIsNotGenerated)
{
    // Each case saves a whole node, swaps one piece of the text and loads the result into a new
    // node. The clamp node keeps one input of the three it needs. The swapped texture and
    // coordinates no longer match in kind, while two swapped floats still do, so only that last
    // case is generated.
    struct
    {
        char const* m_szCase;
        qI2dShaderGraphNode* (*m_pfCreate)();
        // Must match the saved text exactly, line breaks included. A change to the text format
        // means changing these strings too.
        char const* m_szFrom;
        char const* m_szTo;
        bool m_bGenerated;
    } const aCases[] = {
        {"inputs cut to one", &qCodeNodeTestCreate<qCShaderGraphNodeFloatClamp>,
         "u|Vector.Length=3\nVector[0]=&0\nVector[1]=&1\nVector[2]=&2\n", "u|Vector.Length=1\nVector[0]=&0\n", false},
        {"outputs cut", &qCodeNodeTestCreate<qCShaderGraphNodeFloat3_XYZ>,
         "u|Vector.Length=3\nVector[0]=&1\nVector[1]=&2\nVector[2]=&3\n", "u|Vector.Length=0\n", false},
        {"texture and coordinates swapped", &qCodeNodeTestCreate<qCShaderGraphNodeTexPixel>,
         "Vector[0]=&0\nVector[1]=&1\n", "Vector[0]=&1\nVector[1]=&0\n", false},
        {"same kinds swapped", &qCodeNodeTestCreate<qCShaderGraphNodeAddFloat>,
         "Vector[0]=&0\nVector[1]=&1\n", "Vector[0]=&1\nVector[1]=&0\n", true},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        qI2dShaderGraphNode* const pSaved = c.m_pfCreate();
        std::string const sText = qTestSaveText(*pSaved);
        // Without this check a fragment that is not found would leave the text untouched, and the
        // case would quietly test an undamaged node.
        ASSERT_NE(sText.find(c.m_szFrom), std::string::npos) << sText;
        qI2dShaderGraphNode* const pLoaded = c.m_pfCreate();
        ASSERT_TRUE(qTestLoadText(qTestReplace(sText, c.m_szFrom, c.m_szTo), *pLoaded));
        qC2dGraphOutput oRoot;
        // The node writes to a child output, so the test can see that the text stays in the child
        // while the failure travels up to the root.
        qC2dGraphOutput oChild(&oRoot);
        pLoaded->Generate(oChild);
        EXPECT_EQ(oChild.m_sCode.GetLength() != 0, c.m_bGenerated);
        EXPECT_EQ(oRoot.HasFailed(), !c.m_bGenerated) << "reported on the root";
        if (!c.m_bGenerated)
        {
            // The message must contain the class name, so that a user can tell which node in a
            // graph was refused.
            EXPECT_NE(std::string(oRoot.GetFailure().m_sz).find(pLoaded->GetMetaClass()->GetName().m_sz), std::string::npos);
        }
        // The body alone writes nothing either.
        qC2dGraphOutput oBody;
        // Calls the body directly, past any check made in Generate, so GenerateInner has to refuse
        // unsuitable plugs by itself. The output is new, so nothing written earlier can count.
        pLoaded->GenerateInner(oBody);
        EXPECT_EQ(oBody.m_sCode.GetLength() != 0, c.m_bGenerated);
        qISerializer::_DestroyObject(pSaved);
        qISerializer::_DestroyObject(pLoaded);
    }
}

TEST(qShaderGraphNodes, AGraphPassesAnUnconnectedPlugsOwnValue)
{
    qC2dGraph oGraph;
    oGraph.m_sName = "Mix";
    oGraph._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugColor>(), "c1"_qs);
    oGraph._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugColor>(), "c2"_qs);
    oGraph._AddPlugOut(*q2dGraphCreate<qC2dGraphPlugColor>(), "r"_qs);
    qCShaderGraphNodeMixColor* const pMix = q2dGraphCreate<qCShaderGraphNodeMixColor>();
    oGraph.AddNode(*pMix, qCTStr<char>());
    qCShaderGraphNodeMultiplyColor* const pMul = q2dGraphCreate<qCShaderGraphNodeMultiplyColor>();
    oGraph.AddNode(*pMul, qCTStr<char>());
    // Wires c1 and c2 into the mix, the mix result and c2 into the product, and the product into
    // r. One graph input feeds two nodes, and input 2 of the mix, "amount", is left open on
    // purpose.
    oGraph.AddConnector(oGraph.m_vpInPlugs[0], pMix->m_vpInPlugs[0]);
    oGraph.AddConnector(oGraph.m_vpInPlugs[1], pMix->m_vpInPlugs[1]);
    oGraph.AddConnector(pMix->m_vpOutPlugs[0], pMul->m_vpInPlugs[0]);
    oGraph.AddConnector(oGraph.m_vpInPlugs[1], pMul->m_vpInPlugs[1]);
    oGraph.AddConnector(pMul->m_vpOutPlugs[0], oGraph.m_vpOutPlugs[0]);
    qC2dGraphOutput oOutput;
    oOutput.SetFormat(".hlsl.px"_qs);
    oGraph.Generate(oOutput);
    EXPECT_FALSE(oOutput.HasFailed());
    std::string const s = oOutput.m_sCode.m_sz;
    // The names are asked of the output after generating, so the test does not depend on the order
    // in which the graph numbers its nodes.
    std::string const sMix = oOutput.GetUid(*pMix).m_sz, sMul = oOutput.GetUid(*pMul).m_sz;
    EXPECT_NE(s.find("void " + sMix + "(in float4 A, in float4 B, in float amount, out float4 R)\n{\nR = lerp(A, B, amount);\n}\n"),
              std::string::npos) << s;
    // Graph inputs are passed by name, the open "amount" as its own default written as a cast
    // literal, and the result goes to a variable named after the node and its plug.
    EXPECT_NE(s.find(sMix + "(c1, c2, (float)(0.000000), " + sMix + "_R);"), std::string::npos) << s;
    // The product is a one-line macro, called like any node.
    EXPECT_NE(s.find("#define " + sMul + "(c1, c2, r) r = c1 * c2;\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("void " + sMul), std::string::npos) << s;
    EXPECT_NE(s.find(sMul + "(" + sMix + "_R, c2, " + sMul + "_R);"), std::string::npos) << s;
}

TEST(qShaderGraphNodes, TheInverseNodeTakesItsPlugsAndBodyFromItsFile)
{
    qCTestFolder oTree;
    // Keeps the trailing slash because the folder name is appended to it directly.
    std::string const sRoot = oTree / "Project/";
    std::filesystem::create_directories(sRoot + "ShaderNodes");
    // The comment lines declare the plugs, with direction, type and name. A name in braces in the
    // body stands for the plug of that name.
    qCTestFolder::Write(sRoot + "ShaderNodes/inverse.shnode", "// IN float4 c\n// IN float k\n// OUT float4 r\n{r} = {k} - {c};\n");
    // The root directory is global, so its old value is kept for the tests that run after this
    // one. It has to be changed before the node is made, because the node already has its plugs
    // from the file when it is created.
    qCTString<char> const sOldRoot = g_sArchiveManagerResourceRootDirectory;
    g_sArchiveManagerResourceRootDirectory = qCTStr<char>(sRoot.c_str());
    {
        qCShaderGraphNodeInverse* const p = q2dGraphCreate<qCShaderGraphNodeInverse>();
        EXPECT_EQ(p->GetClassId(), 5834u);
        EXPECT_EQ(p->GetMetaClass()->GetSuperClass()->GetId(), qIFile2dGraphNode::c_uClassId);
        EXPECT_TRUE(p->m_sFileId.Equals("inverse"));
        EXPECT_TRUE(p->m_sName.Equals("inverse"));
        // The counts are asserted before the plugs are indexed below.
        ASSERT_EQ(p->m_vpInPlugs.GetLength(), 2u);
        ASSERT_EQ(p->m_vpOutPlugs.GetLength(), 1u);
        EXPECT_TRUE(p->m_vpInPlugs[0]->m_sName.Equals("c"));
        EXPECT_STREQ(p->m_vpInPlugs[0]->GetTypeName(), "float4");
        EXPECT_TRUE(p->m_vpInPlugs[1]->m_sName.Equals("k"));
        EXPECT_TRUE(p->m_vpOutPlugs[0]->m_sName.Equals("r"));
        qC2dGraphOutput oOutput;
        // "{r} = {k} - {c};" comes out as "r = k - c;", indented by a tab, and the node's name
        // follows "Node1" in the head.
        EXPECT_EQ(qCodeNodeTestText(*p, oOutput), "void Node1inverse(in float4 c, in float k, out float4 r)\n{\n\tr = k - c;\n}\n");
        qISerializer::_DestroyObject(p);
    }
    // Put back only after the node is destroyed, so the node lives entirely under the test's root.
    g_sArchiveManagerResourceRootDirectory = sOldRoot;
}
