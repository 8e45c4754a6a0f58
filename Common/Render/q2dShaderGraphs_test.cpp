// The graph kinds: the pixel-shader graph's template expansion (templates
// written by the test into a "shaders" archive of a temporary root), its
// canonical outputs and named inputs, the post-effect graph's entry point
// and the vertex-shader placeholder.
#include <gtest/gtest.h>

#include <string>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Render/q2dGraph.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Resource/qArchiveManager.h"

namespace
{
// Joins the output names with spaces, so that one string comparison covers which outputs exist and
// their order.
std::string q2dKindsOutputs(qI2dGraphNode const& a_roNode)
{
    std::string s;
    for (unsigned int u = 0; u < a_roNode.m_vpOutPlugs.GetLength(); ++u)
        s += (s.empty() ? "" : " ") + std::string(a_roNode.m_vpOutPlugs[u]->m_sName.m_sz);
    return s;
}

// Adds an input of a chosen class under a free choice of name, past the editor methods with their
// fixed names. The cast back to T holds because the plug added is the one just created as a T.
template <class T>
T& q2dKindsIn(qI2dGraphNode& a_roNode, char const* a_szName)
{
    return static_cast<T&>(a_roNode._AddPlugIn(*q2dGraphCreate<T>(), qCTStr<char>(a_szName)));
}

// A node copying its input to its output; its body names the node.
class q2dKindsTestNode : public qI2dShaderGraphNode
{
    qDECLARE_CLASS(q2dKindsTestNode, qI2dShaderGraphNode, 920605)
    unsigned int GetClassId() const override { return c_uClassId; }
    // The name is written unchanged. A node named like a template marker thereby puts that marker
    // into the graph source.
    void GenerateInner(qC2dGraphOutput& a_roOutput) const override { a_roOutput.m_sCode.AddPrint("\t%s;\n", m_sName.m_sz); }
};
} // namespace
qIMPLEMENT_CLASS(q2dKindsTestNode);

// Points the global resource root at a temporary folder with a "shaders" directory for the length
// of a test. Each test writes the templates it needs; before that there are none, which the first
// test uses.
class qCPixelShaderFxGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_oRoot.Path().empty());
        // The root is a global shared by the tests of the process, so TearDown needs the old value
        // to put it back.
        m_sOldRoot = g_sArchiveManagerResourceRootDirectory;
        g_sArchiveManagerResourceRootDirectory = qCTStr<char>(m_oRoot.Path().c_str());
        std::filesystem::create_directories(m_oRoot / "shaders");
    }
    void TearDown() override { g_sArchiveManagerResourceRootDirectory = m_sOldRoot; }

    // Writes the file that Generate looks up for the format. A second call with the same format
    // replaces the template, which lets one test try several.
    void Template(std::string const& a_sText, char const* a_szFormat = ".hlsl.px")
    {
        qCTestFolder::Write(m_oRoot / "shaders/_px_generate_template" + a_szFormat, a_sText);
    }
    // Each call starts with a fresh output, so the returned text comes from this run alone. It is
    // returned as a std::string, independent of the local output.
    std::string Generate(qC2dGraph const& a_roGraph, char const* a_szFormat = ".hlsl.px")
    {
        qC2dGraphOutput oOutput;
        oOutput.SetFormat(qCTStr<char>(a_szFormat));
        a_roGraph.Generate(oOutput);
        return oOutput.m_sCode.m_sz;
    }

    qCTestFolder m_oRoot;
    qCTString<char> m_sOldRoot;
};

TEST_F(qCPixelShaderFxGraphTest, WithoutTemplateTheTextIsEmpty)
{
    qCPixelShaderFxGraph oGraph;
    oGraph.UiAddUvInput();
    qC2dGraphOutput oOutput;
    oOutput.SetFormat(".hlsl.px"_qs);
    // Text is put in beforehand to show that a missing template clears the output and does not
    // merely add nothing.
    oOutput.m_sCode = "earlier text";
    oGraph.Generate(oOutput);
    EXPECT_EQ(oOutput.m_sCode.GetLength(), 0u);
    Template("T", ".glsl.px");              // another format's template is not this one's
    EXPECT_EQ(Generate(oGraph), "");
    EXPECT_NE(Generate(oGraph, ".glsl.px"), "");
}

TEST_F(qCPixelShaderFxGraphTest, TemplateMarkersAreFilledInTheirOrder)
{
    // Inputs: two built-in ones, a name that only begins a built-in name, a
    // texture and a user float; one node fed by inUV feeds outDiffuse.
    qCPixelShaderFxGraph oGraph;
    oGraph.m_sName = "Px";
    // The order of these calls is the order expected in the defines, the uniforms and the argument
    // list below.
    oGraph.UiAddUvInput();
    oGraph.UiAddVxColorInput();
    q2dKindsIn<qC2dGraphPlugFloat2>(oGraph, "inUV");
    q2dKindsIn<qCShaderGraphPlugTexture>(oGraph, "u_Tex");
    q2dKindsIn<qC2dGraphPlugFloat>(oGraph, "u_Gain");
    oGraph.UiAddDiffuseColorOutput();
    oGraph.UiAddAlphaOutput();
    // The node has one input and one output, which is enough to connect a graph input to a graph
    // output through it.
    q2dKindsTestNode* const pNode = q2dGraphCreate<q2dKindsTestNode>();
    q2dKindsIn<qC2dGraphPlugFloat2>(*pNode, "uv");
    pNode->_AddPlugOut(*q2dGraphCreate<qC2dGraphPlugColor>(), "c"_qs);
    // The node's body carries a marker: graph source is inserted before the markers are filled.
    oGraph.AddNode(*pNode, "[[MAIN_VX_SHADER_FX_NAME]]"_qs);
    // These two connections are why inUV and outDiffuse alone get a CONNECTED define in the
    // expected text.
    oGraph.AddConnector(oGraph.FindInPlugByName("inUV"_qs), pNode->m_vpInPlugs[0]);
    oGraph.AddConnector(pNode->m_vpOutPlugs[0], oGraph.FindOutPlugByName("outDiffuse"_qs));

    // The list line ends in "\r\n" on purpose: were the '\r' taken into the list, inColor would
    // not be followed by a comma and would turn up as a uniform. The short tags mark off each
    // filled marker for Between, and [[TEXTURES_IN]] stands twice to check repeated replacement.
    Template("//#BUILTIN_IN_PARAMS=inUVs,inColor\r\n"
             "<D>[[PREPROC_DEFINES]]</D>\n<S>[[GRAPH_SOURCE]]</S>\n"
             "<F>[[INIT_FAKE_SAMPLERS]]</F><P>[[UNIFORM_PARAMS_IN]]</P><V>[[UNIFORM_VARIABLES]]</V>"
             "<C>[[CBUFFER_PARAMS_IN]]</C><H>[[TEXTURES_HLSL_IN]]</H><T>[[TEXTURES_IN]]</T>"
             "<A>[[UNIFORM_PARAMS_CALL]]</A><M>[[MAIN_VX_SHADER_FX_NAME]]</M>[[TEXTURES_IN]]");
    std::string const sText = Generate(oGraph);
    // Cuts out the text between a tag and its closing tag. A missing tag gives "(none)", so a
    // failed comparison shows that the tag was absent and not that its content was empty.
    auto const Between = [&sText](char const* a_szTag) {
        std::string const sOpen = std::string("<") + a_szTag + ">", sClose = std::string("</") + a_szTag + ">";
        size_t const uStart = sText.find(sOpen);
        return uStart == std::string::npos ? std::string("(none)")
                                           : sText.substr(uStart + sOpen.size(), sText.find(sClose) - uStart - sOpen.size());
    };
    EXPECT_EQ(sText.rfind("//#BUILTIN_IN_PARAMS=inUVs,inColor\r\n<D>", 0), 0u);     // the marker line stays
    // Three facts per plug at most, in plug order, inputs before outputs. A newly made graph
    // writes version 4, and a colour plug shows up as float4.
    EXPECT_EQ(Between("D"),
              "#define GENERATOR_VERSION 4\n"
              "#define IN_PARAM_inUVs\n#define IN_PARAM_inUVs_TYPE_float2\n"
              "#define IN_PARAM_inColor\n#define IN_PARAM_inColor_TYPE_float4\n"
              "#define IN_PARAM_inUV\n#define IN_PARAM_inUV_TYPE_float2\n#define IN_PARAM_CONNECTED_inUV\n"
              "#define IN_PARAM_u_Tex\n#define IN_PARAM_u_Tex_TYPE_sampler2D\n"
              "#define IN_PARAM_u_Gain\n#define IN_PARAM_u_Gain_TYPE_float\n"
              "#define OUT_PARAM_outDiffuse\n#define OUT_PARAM_outDiffuse_TYPE_float4\n#define OUT_PARAM_CONNECTED_outDiffuse\n"
              "#define OUT_PARAM_outAlpha\n#define OUT_PARAM_outAlpha_TYPE_float\n");
    // The function name drops the brackets and underscores of the node's name, so it is no marker
    // and stays. The body holds the name unchanged, which is why the replacement shows there.
    EXPECT_NE(Between("S").find("void Node1MAINVXSHADERFXNAME(in float2 uv, out float4 c)"), std::string::npos);
    EXPECT_NE(Between("S").find("\tNode2Px;\n"), std::string::npos);       // the marker in the body was filled
    EXPECT_NE(Between("S").find("void Node2Px("), std::string::npos);
    EXPECT_EQ(Between("F"), "float u_Tex_sampler;\n");
    // inUVs and inColor are missing because the template lists them as built in. inUV is present
    // although it begins the name inUVs.
    EXPECT_EQ(Between("P"), "\t, uniform float2 inUV\n\t, uniform sampler2D u_Tex\n\t, uniform float u_Gain\n");
    // The texture is a uniform parameter but neither a variable here nor an entry of the constant
    // buffer below.
    EXPECT_EQ(Between("V"), "CB_ENTRY float2 inUV;\nCB_ENTRY float u_Gain;\n");
    EXPECT_EQ(Between("C"), "#ifdef Q_HLSL\ncbuffer ConstantBuffer_ParamsIn {\n#endif\n\tfloat2 inUV;\n\tfloat u_Gain;\n"
                            "#ifdef Q_HLSL\n}\n#endif\n");
    EXPECT_EQ(Between("H"), "Texture2D u_Tex;\nSamplerState u_Tex_sampler;\n");
    EXPECT_EQ(Between("T"), "Q_DECLARE_TEX( u_Tex )\n");
    // All five inputs are passed, the built-in ones too, and the texture goes through its macro.
    EXPECT_EQ(Between("A"), "inUVs, inColor, inUV, Q_PARAM_TEX(u_Tex), u_Gain");
    EXPECT_EQ(Between("M"), "Node2Px");
    // 23 is the length of the expected declaration with its line end, so this looks at the very
    // end of the text, where the marker stands for the second time.
    EXPECT_EQ(sText.substr(sText.size() - 23), "Q_DECLARE_TEX( u_Tex )\n");    // every occurrence
    EXPECT_EQ(sText.find("[["), std::string::npos);
}

TEST_F(qCPixelShaderFxGraphTest, DefinesGoFirstWithoutTheirMarkerAndTexturesAloneLeaveNoConstantBuffer)
{
    qCPixelShaderFxGraph oGraph;
    // With inUVs listed as built in by the first template, the texture is the one input left, and
    // it makes no constant buffer entry.
    q2dKindsIn<qCShaderGraphPlugTexture>(oGraph, "u_Tex");
    oGraph.UiAddUvInput();
    Template("//#BUILTIN_IN_PARAMS=inUVs\n<C>[[CBUFFER_PARAMS_IN]]</C>");
    std::string const sText = Generate(oGraph);
    // rfind with position 0 matches at the start or not at all, so the defines have to precede the
    // template's own first line.
    EXPECT_EQ(sText.rfind("#define GENERATOR_VERSION 4\n#define IN_PARAM_u_Tex\n", 0), 0u) << sText;
    EXPECT_NE(sText.find("<C></C>"), std::string::npos);
    // Without the marker line every input is a uniform.
    Template("<P>[[UNIFORM_PARAMS_IN]]</P>");
    // The same graph without the list: inUVs is now a uniform, after the texture, because the
    // inputs keep the order in which they were added.
    EXPECT_NE(Generate(oGraph).find("<P>\t, uniform sampler2D u_Tex\n\t, uniform float2 inUVs\n</P>"), std::string::npos);
    // A recorded version is written as recorded.
    oGraph.m_u16GeneratorVersion = 2;
    EXPECT_EQ(Generate(oGraph).rfind("#define GENERATOR_VERSION 2\n", 0), 0u);
}

TEST(qCPixelShaderFxGraph, OutputsKeepTheirCanonicalOrderAndRepeatedPlugsAreRefused)
{
    qCPixelShaderFxGraph oGraph;
    // _AddPlugOut does not sort, so the outputs can be given a wrong order to start from. outClr
    // is not a canonical name and has to end last.
    oGraph._AddPlugOut(*q2dGraphCreate<qC2dGraphPlugColor>(), "outClr"_qs);
    oGraph._AddPlugOut(*q2dGraphCreate<qC2dGraphPlugFloat>(), "outAlpha"_qs);
    oGraph._AddPlugOut(*q2dGraphCreate<qC2dGraphPlugColor>(), "outDiffuse"_qs);
    oGraph._FixOutputOrder();
    EXPECT_EQ(q2dKindsOutputs(oGraph), "outDiffuse outAlpha outClr");
    // An editor move is undone by the order fix.
    ASSERT_TRUE(oGraph.MovePlugDown(*oGraph.m_vpOutPlugs[0]));
    EXPECT_EQ(q2dKindsOutputs(oGraph), "outDiffuse outAlpha outClr");
    // With specExponent appended, the outputs are outDiffuse, outAlpha, outClr, specExponent.
    // Swapping slots 3 and 1, then 3 and 2, gives outDiffuse, specExponent, outAlpha, outClr.
    // Adding outNormal at the end takes three such swaps and gives the order expected below.
    oGraph.UiAddSpecExponentOutput();
    oGraph.UiAddNormalColorOutput();
    EXPECT_EQ(q2dKindsOutputs(oGraph), "outDiffuse outNormal specExponent outAlpha outClr");
    // The cast also checks that the output was created as a colour plug, which the name alone
    // would not show.
    auto const* const pNormal = dynamic_cast<qC2dGraphPlugColor const*>(oGraph.FindOutPlugByName("outNormal"_qs));
    ASSERT_NE(pNormal, nullptr);
    EXPECT_EQ(pNormal->m_tDefaultValue, qColors::Red);
    EXPECT_EQ(static_cast<qC2dGraphPlugFloat const*>(oGraph.FindOutPlugByName("specExponent"_qs))->m_tDefaultValue, 1.0f);

    // A name that exists: the message box, null, nothing added.
    ASSERT_NE(oGraph.UiAddInvViewProjInput(), nullptr);
    // In this build the message box writes its title and text to stderr, so the refusals can be
    // read back. The method for outNormal returns nothing, which leaves the message and the
    // unchanged plug lists as evidence.
    testing::internal::CaptureStderr();
    EXPECT_EQ(oGraph.UiAddInvViewProjInput(), nullptr);
    oGraph.UiAddNormalColorOutput();
    std::string const sMessages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sMessages, "Error adding input to pixel shader graph: Can't add input 'InvViewProj' because it already exists.\n"
                         "Error adding input to pixel shader graph: Can't add input 'outNormal' because it already exists.\n");
    EXPECT_EQ(oGraph.m_vpInPlugs.GetLength(), 1u);
    EXPECT_EQ(q2dKindsOutputs(oGraph), "outDiffuse outNormal specExponent outAlpha outClr");
    EXPECT_STREQ(oGraph.m_vpInPlugs[0]->GetTypeName(), "float4x4");
}

TEST(qCPixelShaderFxGraph, InputsComeFromParameterSetsAndConnectionsAreAsked)
{
    qIMetaClass& roFloatParam = *qCTRegisterClass<qCFloatShaderParam>::MetaClass();
    // The mapping from parameter class to plug class belongs to the meta class and outlives this
    // test, so the old value is kept for restoring.
    qIMetaClass const* const pBefore = qIShaderParam::Get2dGraphPlugType(roFloatParam);
    qIShaderParam::Set2dGraphPlugType(roFloatParam, qCTRegisterClass<qC2dGraphPlugFloat>::MetaClass());
    qCShaderParamSet oSet;
    oSet.AddParamFloat(qCGfxId("u_Gain"_qs));
    // This parameter has the name of the input that UiAddUvInput makes, so it has to meet the
    // existing plug and not create a second one.
    oSet.AddParamVec2(qCGfxId("inUVs"_qs));
    oSet.AddParamInt(qCGfxId("u_Count"_qs));    // its class names no plug kind: skipped
    qCPixelShaderFxGraph oGraph;
    qI2dGraphPlug* const pUvs = oGraph.UiAddUvInput();
    // There is no tangent input at all yet; asking must answer false.
    EXPECT_FALSE(oGraph.IsTangentInputConnected());
    oGraph.AddInputPlugsFromParamSet(oSet, "from the material"_qs);
    oGraph.AddInputPlugsFromParamSet(oSet, "again"_qs);     // found by name, not added twice
    // Restored before the first ASSERT, because a failing ASSERT leaves the test at once and would
    // leave the changed mapping to later tests.
    qIShaderParam::Set2dGraphPlugType(roFloatParam, pBefore);
    ASSERT_EQ(oGraph.m_vpInPlugs.GetLength(), 2u);
    // The same object is still in place, so its connections would have survived. u_Gain comes
    // second although it leads the set, because inUVs was in the graph before.
    EXPECT_EQ(oGraph.m_vpInPlugs[0], pUvs);
    EXPECT_STREQ(pUvs->m_sComment.m_sz, "again");
    qI2dGraphPlug const* const pGain = oGraph.m_vpInPlugs[1];
    EXPECT_STREQ(pGain->m_sName.m_sz, "u_Gain");
    EXPECT_STREQ(pGain->GetTypeName(), "float");
    EXPECT_EQ(pGain->m_pOwner, &oGraph);

    qI2dGraphPlug* const pTangent = oGraph.UiAddTangentInput();
    // The input exists now, but existing is not enough: the answer turns true after the connector
    // is added below.
    EXPECT_FALSE(oGraph.IsTangentInputConnected());
    EXPECT_FALSE(oGraph.IsVertexColorInputConnected());
    q2dKindsTestNode* const pNode = q2dGraphCreate<q2dKindsTestNode>();
    q2dKindsIn<qC2dGraphPlugFloat3>(*pNode, "t");
    oGraph.AddNode(*pNode, "N"_qs);
    oGraph.AddConnector(pTangent, pNode->m_vpInPlugs[0]);
    EXPECT_TRUE(oGraph.IsTangentInputConnected());
    // No input named inBinormal3 was added, and the tangent's connection does not count for it.
    EXPECT_FALSE(oGraph.IsBinormalInputConnected());
}

// The parameter classes name their own plug classes: a set with one
// parameter of each class gives one input per plug-carrying parameter, in the
// set's order; integers and arrays give none. The global material set goes
// the same way.
TEST(qCPixelShaderFxGraph, EachParameterClassWithAPlugGivesOneInputInTheSetsOrder)
{
    qCShaderParamSet oSet;
    // Parameters with and without a plug class alternate, so a skipped one in the middle would
    // show if it disturbed the order of those after it.
    oSet.AddParamIntArray(qCGfxId("u_Ints"_qs), 2);
    oSet.AddParamTexture(qCGfxId("u_Albedo"_qs));
    oSet.AddParamInt(qCGfxId("u_Count"_qs));
    oSet.AddParamVec4(qCGfxId("u_Tint"_qs));
    oSet.AddParamFloatArray(qCGfxId("u_Weights"_qs), 2);
    oSet.AddParamMatrix4(qCGfxId("u_Bone"_qs));
    oSet.AddParamVec2Array(qCGfxId("u_Offsets"_qs), 2);
    oSet.AddParamFloat(qCGfxId("u_Gain"_qs));
    oSet.AddParamVec3Array(qCGfxId("u_Dirs"_qs), 2);
    oSet.AddParamCubeMapTexture(qCGfxId("u_Sky"_qs));
    oSet.AddParamVec4Array(qCGfxId("u_Colours"_qs), 2);
    oSet.AddParamVec3(qCGfxId("u_Axis"_qs));
    oSet.AddParamMatrix4Array(qCGfxId("u_Bones"_qs), 2);
    oSet.AddParamVec2(qCGfxId("u_Scroll"_qs));
    oSet.AddParamTextureArray(qCGfxId("u_Layers"_qs), 2);
    qCPixelShaderFxGraph oGraph;
    oGraph.AddInputPlugsFromParamSet(oSet, "material"_qs);
    std::string sInputs;
    for (unsigned int u = 0; u < oGraph.m_vpInPlugs.GetLength(); ++u)
    {
        qI2dGraphPlug const& r = *oGraph.m_vpInPlugs[u];
        // Name, plug class and comment are joined for each input. The class name is used because
        // it tells a texture plug from a cube map plug.
        sInputs += std::string(r.m_sName.m_sz) + ":" + r.GetMetaClass()->GetName().m_sz + ":" + r.m_sComment.m_sz + " ";
    }
    // Seven of the fifteen parameters give an input.
    EXPECT_EQ(sInputs, "u_Albedo:qCShaderGraphPlugTexture:material u_Tint:qC2dGraphPlugColor:material "
                       "u_Bone:qC2dGraphPlugMatrix4:material u_Gain:qC2dGraphPlugFloat:material "
                       "u_Sky:qCShaderGraphPlugCubeMapTexture:material u_Axis:qC2dGraphPlugFloat3:material "
                       "u_Scroll:qC2dGraphPlugFloat2:material ");

    qCPixelShaderFxGraph oGlobal;
    // The global set has to be empty at the start, since the counts below depend on it and the
    // Clear that follows would remove the parameters of others.
    ASSERT_EQ(qCMaterial::ms_oGlobalParams.GetParamCount(), 0u);     // no render module here
    qCMaterial::ms_oGlobalParams.AddParamFloat(qCGfxId("g_Wind"_qs));
    qCMaterial::ms_oGlobalParams.AddParamInt(qCGfxId("g_Frame"_qs));
    qCMaterial::ms_oGlobalParams.AddParamVec4(qCGfxId("g_Fog"_qs));
    oGlobal.UiAddGlobalMatInput();
    // Cleared before the next ASSERT, so an early exit cannot leave test parameters in the static
    // set. The plugs already made remain usable, as the checks after it show.
    qCMaterial::ms_oGlobalParams.Clear();
    ASSERT_EQ(oGlobal.m_vpInPlugs.GetLength(), 2u);
    EXPECT_STREQ(oGlobal.m_vpInPlugs[0]->m_sName.m_sz, "g_Wind");
    EXPECT_STREQ(oGlobal.m_vpInPlugs[0]->GetTypeName(), "float");
    EXPECT_STREQ(oGlobal.m_vpInPlugs[1]->m_sName.m_sz, "g_Fog");
    EXPECT_STREQ(oGlobal.m_vpInPlugs[1]->GetTypeName(), "float4");
}

TEST(qCPostFxGraph, EntryPointPassesTheFixedBuffersAndEveryInput)
{
    qCPostFxGraph oGraph;
    EXPECT_STREQ(oGraph.m_sName.m_sz, "PostFx");
    ASSERT_EQ(oGraph.m_vpInPlugs.GetLength(), 5u);
    EXPECT_EQ(q2dKindsOutputs(oGraph), "outClr");
    // This is the sixth input, the first one the entry point declares as a uniform of its own and
    // passes after the five fixed ones.
    q2dKindsIn<qC2dGraphPlugFloat>(oGraph, "u_Gain");
    qC2dGraphOutput oOutput;
    oGraph.Generate(oOutput);
    EXPECT_FALSE(oOutput.HasFailed());
    // The whole text is compared, so the function's signature and the call can be checked against
    // each other: same name, same order of inputs, output last. The unconnected outClr gets its
    // default value in the function body.
    EXPECT_EQ(std::string(oOutput.m_sCode.m_sz),
              "void Node1PostFx(Q_PARAM_TEX_DECLARE(inTexture), Q_PARAM_TEX_DECLARE(inZBuff), "
              "Q_PARAM_TEX_DECLARE(inBlurTexture), in float2 inUVs, in float2 inPixSize, in float u_Gain, out float4 outClr)\n"
              "{\noutClr = float4(1.000000, 1.000000, 1.000000, 1.000000);\n}\n"
              "\n\nvoid main(\n\t\tfloat4 inTexCoord:TEXCOORD0\n\t\t, out float4 outColor:COLOR\n"
              "\t\t, uniform sampler2D qBackBuffer\n\t\t, uniform sampler2D qGlowBuffer\n\t\t, uniform sampler2D qZBuffer\n"
              "\t\t, uniform float2 qPixelSize\n\t, uniform float u_Gain\n\t)\n{\n"
              "float2 inUVs = inTexCoord.xy;\nfloat2 inPixSize = qPixelSize;\nsampler2D inTexture = qBackBuffer;\n"
              "sampler2D inBlurTexture = qGlowBuffer;\nsampler2D inZBuff = qZBuffer;\n"
              "Node1PostFx(inTexture, inZBuff, inBlurTexture, inUVs, inPixSize, u_Gain, outColor);\n}\n");

    // A file whose fixed inputs were edited is refused, with a report.
    for (bool bRename : {true, false})
    {
        qCPostFxGraph oEdited;
        if (bRename)
            oEdited.m_vpInPlugs[1]->m_sName = "inDepth";
        else
            oEdited.MovePlugDown(*oEdited.m_vpInPlugs[2]);
        qC2dGraphOutput oRefused;
        oEdited.Generate(oRefused);
        // The streamed value tells which of the two edits was not refused.
        EXPECT_TRUE(oRefused.HasFailed()) << bRename;
        EXPECT_NE(std::string(oRefused.GetFailure().m_sz).find("PostFx"), std::string::npos);
        // The check comes before anything is written, so a refused graph leaves no partial shader
        // text behind.
        EXPECT_EQ(oRefused.m_sCode.GetLength(), 0u);
    }
}

TEST(qCVertexShaderFxGraph, GeneratesNothing)
{
    qCVertexShaderFxGraph oGraph;
    EXPECT_STREQ(oGraph.m_sName.m_sz, "MaterialVertexShader");
    EXPECT_EQ(oGraph.m_vpInPlugs.GetLength() + oGraph.m_vpOutPlugs.GetLength(), 0u);
    // A node is added so that the graph has something it could generate; an empty graph would
    // prove little.
    q2dKindsTestNode* const pNode = q2dGraphCreate<q2dKindsTestNode>();
    oGraph.AddNode(*pNode, "N"_qs);
    qC2dGraphOutput oOutput;
    // The text put in beforehand must come out unchanged: nothing appended and, unlike the
    // pixel-shader graph without a template, nothing cleared.
    oOutput.m_sCode = "kept";
    oGraph.Generate(oOutput);
    EXPECT_STREQ(oOutput.m_sCode.m_sz, "kept");
}
