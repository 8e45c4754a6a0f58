// Plugs and code of nodes from node files and shader blocks, through small
// files written beside the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Render/q2dGraph_testutil.h"
#include "Common/Serialization/qTextSaver.h"

// Checks how a node gets its plugs and its code from files, using a bare node class whose own
// generator is empty. The tests write small files into a qCTestFolder, call LoadPlugsFromFile or
// GenerateFromFile, and compare the outcome with literal expectations. Plug lists are turned into
// one string by q2dTestDescribe, which also checks each plug's owner and direction on the way.
// Loading replaces the plugs a node had, while generated code is appended to the output's text.
class q2dTestFileNode : public qI2dShaderGraphNode
{
    qDECLARE_CLASS(q2dTestFileNode, qI2dShaderGraphNode, 920602)
    unsigned int GetClassId() const override { return c_uClassId; }
    // Left empty because the tests call GenerateFromFile directly.
    void GenerateInner(qC2dGraphOutput&) const override {}
};
qIMPLEMENT_CLASS(q2dTestFileNode);

namespace
{
// "i:float2:uv" for an input float2 plug named uv.
std::string q2dTestDescribe(qI2dGraphNode const& a_roNode)
{
    // Inputs come first, then outputs, each in list order, so comparing the string also checks the
    // order. The type is the shader type name: a plug declared as matrix4 shows as float4x4.
    std::string s;
    for (auto const* pList : {&a_roNode.m_vpInPlugs, &a_roNode.m_vpOutPlugs})
        for (unsigned int u = 0; u < pList->GetLength(); ++u)
        {
            qI2dGraphPlug const& ro = *(*pList)[u];
            // Expectations, not assertions: ASSERT_EQ does not compile in a function that returns
            // a value, and this way the text is still completed after a mismatch.
            EXPECT_EQ(ro.m_pOwner, &a_roNode);
            EXPECT_EQ(ro.m_uDirection, pList == &a_roNode.m_vpInPlugs ? 0u : 1u);
            s += s.empty() ? "" : " ";
            s += std::string(ro.m_uDirection ? "o:" : "i:") + ro.GetTypeName() + ":" + ro.m_sName.m_sz;
        }
    return s;
}

std::string q2dTestRepeat(char a_c, size_t a_sCount) { return std::string(a_sCount, a_c); }
} // namespace

TEST(qI2dGraphNode, NodeFilesDeclarePlugsUntilTheFirstOtherLine)
{
    // CR-only text: the whole file is one physical line for the file stream.
    std::string sCrOnly;
    // The growing length serves as name suffix, and the loop ends once the text is longer than
    // 1023 bytes, the longest line the table below expects to load.
    while (sCrOnly.size() <= 1023)
        sCrOnly += "// IN float a" + std::to_string(sCrOnly.size()) + "\r";
    // 14 is the length of "// IN float a ", so the fills make lines of exactly 1023 and 1024
    // characters. For single words the limit is 127: a name of 128 has its declaration skipped and
    // the next line is still read.
    struct
    {
        char const* m_szCase;
        std::string m_sText;
        // False here only for physical lines longer than 1023; a skipped declaration or an empty
        // file still counts as success.
        bool m_bResult;
        // The plugs on the node after the call, also after a failed one: with an overlong second
        // line the result is false, yet a from the first line stays. A lone CR loses the rest of
        // its physical line, so b is missing and c is read.
        std::string m_sPlugs;
    } const aCases[] = {
        {"letter cases", "// in FLOAT2 uv\n// Out float4 clr\n{uv} = 1;\n", true, "i:float2:uv o:float4:clr"},
        {"statement first", "x = 1;\n// IN float a\n", true, ""},
        {"unknown type skipped", "// IN vector3 p\n// IN float q\n", true, "i:float:q"},
        {"unknown direction skipped", "// INOUT float p\n// OUT bool q\n", true, "o:bool:q"},
        {"two words end the block", "// IN float a\n// just words\n// IN float b\n", true, "i:float:a"},
        {"no blank, extra words", "//IN matrix4 m more words\n// in TEXTURE t\n// in cubemaptexture c\n", true,
         "i:float4x4:m i:sampler2D:t i:samplerCube:c"},
        {"every kind", "// out float a\n// out float3 b\n// out bool c\n", true, "o:float:a o:float3:b o:bool:c"},
        {"empty file", "", true, ""},
        {"line of 1023", "// IN float a " + q2dTestRepeat('x', 1023 - 14) + "\n// IN float b\n", true,
         "i:float:a i:float:b"},
        {"line of 1024", "// IN float a\n// IN float b " + q2dTestRepeat('x', 1024 - 14) + "\n// IN float c\n", false,
         "i:float:a"},
        {"lone CR", "// IN float a\r// IN float b\n// IN float c\n", true, "i:float:a i:float:c"},
        {"CR-only file over 1023 bytes", sCrOnly, false, ""},
        {"short CR-only file", "// IN float a\r// IN float b\r", true, "i:float:a"},
        {"word of 127", "// IN float " + q2dTestRepeat('n', 127) + "\n", true, "i:float:" + q2dTestRepeat('n', 127)},
        {"word of 128 skipped", "// IN float " + q2dTestRepeat('n', 128) + "\n// IN bool k\n", true, "i:bool:k"},
        {"direction of 200 skipped", "// " + q2dTestRepeat('I', 200) + " float a\n// IN bool k\n", true, "i:bool:k"},
        {"NUL inside a line", std::string("// IN float a\0b\n// IN bool k\n", 29), true, "i:float:a i:bool:k"},
    };
    qCTestFolder oFolder;
    for (auto const& r : aCases)
    {
        std::string const sPath = oFolder / "node.shnode";
        qCTestFolder::Write(sPath, r.m_sText);
        q2dTestFileNode oNode;
        // No expected text contains this plug, so each case, the failing and empty ones included,
        // also checks that loading drops the plugs already there.
        oNode._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat>(), "stale"_qs);
        EXPECT_EQ(oNode.LoadPlugsFromFile(qCTStr<char>(sPath.c_str())), r.m_bResult) << r.m_szCase;
        EXPECT_EQ(q2dTestDescribe(oNode), r.m_sPlugs) << r.m_szCase;
    }
    q2dTestFileNode oNode;
    EXPECT_FALSE(oNode.LoadPlugsFromFile(qCTStr<char>((oFolder / "missing.shnode").c_str())));
}

TEST(qI2dGraphNode, NodeFilePlugsHaveTheirKindsDefaultValues)
{
    qCTestFolder oFolder;
    std::string const sPath = oFolder / "n.shnode";
    qCTestFolder::Write(sPath, "// in FLOAT2 uv\n// Out float4 clr\n");
    q2dTestFileNode oNode;
    ASSERT_TRUE(oNode.LoadPlugsFromFile(qCTStr<char>(sPath.c_str())));
    // The cast gives null both for a missing plug and for one of another class, so the assertions
    // must come before the values are read.
    auto const* const pUv = dynamic_cast<qC2dGraphPlugFloat2 const*>(oNode.FindInPlugByName("uv"_qs));
    auto const* const pClr = dynamic_cast<qC2dGraphPlugColor const*>(oNode.FindOutPlugByName("clr"_qs));
    ASSERT_NE(pUv, nullptr);
    ASSERT_NE(pClr, nullptr);
    // Neither value is in the file: the float2 plug value-initialises its default, while the
    // colour plug's constructor sets white.
    EXPECT_EQ(pUv->m_tDefaultValue, qCVec2(0.0f, 0.0f));
    EXPECT_EQ(pClr->m_tDefaultValue, qCColor(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST(qI2dGraphNode, TemplatesKeepStatementLinesWithPlaceholdersFilled)
{
    qCTestFolder oFolder;
    q2dTestFileNode oNode;
    // The plugs are added by hand and the file's declarations are not loaded, so placeholders are
    // matched against the node: {A} is filled, {B} is kept as text.
    oNode._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat>(), "A"_qs);
    oNode._AddPlugOut(*q2dGraphCreate<qC2dGraphPlugFloat>(), "Out"_qs);
    // Each kept line gets a tab in front and a line feed behind; blank and comment lines vanish.
    // Overlong lines lose pieces of 1023: of 1024 y followed by "tail{A}", the first 1023 y are
    // dropped and "ytail{A}" is read as a line, giving "ytailA". With 2046 y two pieces go and
    // "ab" is left.
    struct
    {
        char const* m_szCase;
        std::string m_sText;
        std::string m_sCode;
    } const aCases[] = {
        {"placeholders", "// IN float A\n// OUT float Out\n\n{Out} = {A} * {A};\n// note\nreturn;\n",
         "\tOut = A * A;\n\treturn;\n"},
        {"unknown and unbalanced braces kept", "{B} = {A;\n", "\t{B} = {A;\n"},
        {"lone CR cuts the line's text", "x = {A};\r lost\ny = 1;\n", "\tx = A;\n\ty = 1;\n"},
        {"line of 1023 kept whole", q2dTestRepeat('y', 1023) + "\nz;\n", "\t" + q2dTestRepeat('y', 1023) + "\n\tz;\n"},
        {"long line: 1023 dropped, the rest read as a line", q2dTestRepeat('y', 1024) + "tail{A}\nz;\n",
         "\tytailA\n\tz;\n"},
        {"long rest dropped again", q2dTestRepeat('y', 2046) + "ab\n", "\tab\n"},
        {"long last line without a line feed", q2dTestRepeat('y', 1024), "\ty\n"},
        {"empty", "", ""},
    };
    for (auto const& r : aCases)
    {
        std::string const sPath = oFolder / "t.shnode";
        qCTestFolder::Write(sPath, r.m_sText);
        qC2dGraphOutput oOutput;
        // Text that must survive, showing that code is appended and not assigned.
        oOutput.m_sCode = "before;";
        oNode.GenerateFromFile(qCTStr<char>(sPath.c_str()), oOutput);
        EXPECT_EQ(std::string(oOutput.m_sCode.m_sz), "before;" + r.m_sCode) << r.m_szCase;
    }
    qC2dGraphOutput oOutput;
    oNode.GenerateFromFile(qCTStr<char>((oFolder / "none.shnode").c_str()), oOutput);
    EXPECT_EQ(oOutput.m_sCode.GetLength(), 0u);
    // A path that opens but cannot be read (a folder) ends the reading instead of retrying forever.
    oNode.GenerateFromFile(qCTStr<char>(oFolder.Path().c_str()), oOutput);
    EXPECT_EQ(oOutput.m_sCode.GetLength(), 0u);
    EXPECT_FALSE(oNode.LoadPlugsFromFile(qCTStr<char>(oFolder.Path().c_str())));
}

TEST(qI2dGraphNode, AShaderBlockGivesItsGraphsInterfacePlugsInOrder)
{
    qCTestFolder oFolder;
    std::string const sPath = oFolder / "Tint.sb.ot";
    {
        // The block and the saver go out of scope before the load, so the node depends only on
        // what was written to the file.
        qCPixelShaderFxGraph oBlock;
        qTestFill2dGraph(oBlock, true);     // inner nodes are read and dropped
        qCTextSaver oSaver;
        ASSERT_TRUE(oSaver.Open(sPath.c_str()) && oSaver.ProcessObjectAndPointers(oBlock, "ShaderGraph"));
    }
    q2dTestFileNode oNode;
    oNode._AddPlugOut(*q2dGraphCreate<qC2dGraphPlugBool>(), "stale"_qs);
    ASSERT_TRUE(oNode.LoadPlugsFromFile(qCTStr<char>(sPath.c_str())));
    EXPECT_EQ(q2dTestDescribe(oNode), "i:float2:inUVs i:float4:u_Tint o:float4:outDiffuse");
    // Index 1 is u_Tint, after inUVs. Its value and comment must come from the stored plug; a
    // freshly made colour plug would be white.
    auto const* const pTint = dynamic_cast<qC2dGraphPlugColor const*>(oNode.m_vpInPlugs[1]);
    ASSERT_NE(pTint, nullptr);
    EXPECT_EQ(pTint->m_tDefaultValue, qCColor(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_STREQ(pTint->m_sComment.m_sz, "tint");

    // A block that does not read fails; so does a missing one.
    std::string const sBroken = oFolder / "Broken.px.ot";
    qCTestFolder::Write(sBroken, "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=1\n*Class0=nonsense\n");
    EXPECT_FALSE(oNode.LoadPlugsFromFile(qCTStr<char>(sBroken.c_str())));
    EXPECT_FALSE(oNode.LoadPlugsFromFile(qCTStr<char>((oFolder / "None.sb.ot").c_str())));
    // The earlier load left two inputs and one output, so a sum of 0 shows that failed loads leave
    // neither list filled.
    EXPECT_EQ(oNode.m_vpInPlugs.GetLength() + oNode.m_vpOutPlugs.GetLength(), 0u);
}
