// The shader-graph code nodes: their plugs, the text each body writes, and
// the check that a loaded node still has the plugs its body takes.
#include "Common/Render/qShaderGraphNodes.h"

#include "Common/Render/q2dGraph.h"

qIMPLEMENT_CLASS(qCShaderGraphNodeFloatOp);
qIMPLEMENT_CLASS(qCShaderGraphNodeFloatOp2);
qIMPLEMENT_CLASS(qCShaderGraphNodeFloat2Op);
qIMPLEMENT_CLASS(qCShaderGraphNodeFloat2Op2);
qIMPLEMENT_CLASS(qCShaderGraphNodeColorOp);
qIMPLEMENT_CLASS(qCShaderGraphNodeColorOp2);
qIMPLEMENT_CLASS(qCShaderGraphNodeFloatConstant);
qIMPLEMENT_CLASS(qCShaderGraphNodeFloatClamp);
qIMPLEMENT_CLASS(qCShaderGraphNodeFloatZBuff);
qIMPLEMENT_CLASS(qCShaderGraphNodeInverse);
qIMPLEMENT_CLASS(qCShaderGraphNodeContrast);
qIMPLEMENT_CLASS(qCShaderGraphNodeBlackWhite);
qIMPLEMENT_CLASS(qCShaderGraphNodeTexPixel);
qIMPLEMENT_CLASS(qCShaderGraphNodeZTexPixel);
qIMPLEMENT_CLASS(qCShaderGraphNodeSphericalUv);
qIMPLEMENT_CLASS(qCShaderGraphNodeFloat3_XYZ);
qIMPLEMENT_CLASS(qCShaderGraphNodeFloat2_XY);
qIMPLEMENT_CLASS(qCShaderGraphNodeColor_RGBA);
qIMPLEMENT_CLASS(qCShaderGraphNodeRGBA_Color);
qIMPLEMENT_CLASS(qCShaderGraphNodeXYZ_Float3);
qIMPLEMENT_CLASS(qCShaderGraphNodeXY_Float2);
qIMPLEMENT_CLASS(qCShaderGraphNodeSinFloat);
qIMPLEMENT_CLASS(qCShaderGraphNodeMultiplyFloat);
qIMPLEMENT_CLASS(qCShaderGraphNodeIfFloatLower);
qIMPLEMENT_CLASS(qCShaderGraphNodeMultiplyFloat2);
qIMPLEMENT_CLASS(qCShaderGraphNodeRotateFloat2);
qIMPLEMENT_CLASS(qCShaderGraphNodeZoomFloat2);
qIMPLEMENT_CLASS(qCShaderGraphNodeAddFloat2);
qIMPLEMENT_CLASS(qCShaderGraphNodeAddFloat);
qIMPLEMENT_CLASS(qCShaderGraphNodeSubFloat);
qIMPLEMENT_CLASS(qCShaderGraphNodeMultiplyColor);
qIMPLEMENT_CLASS(qCShaderGraphNodeMixColor);
qIMPLEMENT_CLASS(qCShaderGraphNodeAddColor);

namespace qShaderGraphNodes
{
// Plug kinds by letter: f float, 2 float2, 3 float3, c colour, t texture.
qI2dGraphPlug* CreatePlug(char a_cKind)
{
    // IsKind reads the same letters; a new kind needs a case in both switches, or a node would
    // fail the check on the very plugs it made.
    switch (a_cKind)
    {
    case 'f':
        return q2dGraphCreate<qC2dGraphPlugFloat>();
    case '2':
        return q2dGraphCreate<qC2dGraphPlugFloat2>();
    case '3':
        return q2dGraphCreate<qC2dGraphPlugFloat3>();
    case 'c':
        return q2dGraphCreate<qC2dGraphPlugColor>();
    // Any letter not listed above makes a texture plug too, so a mistyped kind is not reported
    // here.
    default:
        return q2dGraphCreate<qCShaderGraphPlugTexture>();
    }
}

// Asks for the exact class id, not for a conversion: a float plug does not pass where a body takes
// a float2, whatever the shader language would accept.
bool IsKind(qI2dGraphPlug const& a_roPlug, char a_cKind)
{
    unsigned int const uId = a_roPlug.GetClassId();
    switch (a_cKind)
    {
    case 'f':
        return uId == qC2dGraphPlugFloat::c_uClassId;
    case '2':
        return uId == qC2dGraphPlugFloat2::c_uClassId;
    case '3':
        return uId == qC2dGraphPlugFloat3::c_uClassId;
    case 'c':
        return uId == qC2dGraphPlugColor::c_uClassId;
    default:
        return uId == qCShaderGraphPlugTexture::c_uClassId;
    }
}

// The order of the calls gives the inputs their positions, and the bodies refer to plugs by
// position. Reordering the calls in a constructor therefore means changing the body's kinds and
// args as well.
void AddIn(qI2dGraphNode& a_roNode, char a_cKind, char const* a_szName)
{
    a_roNode._AddPlugIn(*CreatePlug(a_cKind), qCTStr<char>(a_szName));
}

// Outputs have a list and a numbering of their own, so o0 and i0 are different plugs.
void AddOut(qI2dGraphNode& a_roNode, char a_cKind, char const* a_szName)
{
    a_roNode._AddPlugOut(*CreatePlug(a_cKind), qCTStr<char>(a_szName));
}

// One node's body: the kinds of the plugs it takes by position (inputs,
// outputs), the text, and for each %s the plug filling it ('i' or 'o' and
// a digit: "o0i1" is the first output's name, then the second input's).
struct qSBody
{
    // One letter per plug, in list order. These two strings are all that HasPlugsOf checks, so
    // they must cover each position the args name.
    char const* m_szInKinds;
    char const* m_szOutKinds;
    char const* m_szText;
    // Needs one pair for each %s in the text, since WriteBody steps through both without comparing
    // their counts. A plug may appear more than once, and its position is a single digit, 0 to 9.
    char const* m_szArgs;
};

// Only the positions the body names are checked; further plugs do no harm. For "ff", a node with
// inputs float, float, colour passes, and one with a single float fails.
bool HasPlugsOf(qI2dGraphNode const& a_roNode, qSBody const& a_roBody)
{
    // Pairs each plug list with its kinds so that one loop serves both. The lists are held by
    // reference and not copied.
    struct
    {
        qCTVector<qI2dGraphPlug*> const& m_rv;
        char const* m_szKinds;
    } const aLists[2] = {{a_roNode.m_vpInPlugs, a_roBody.m_szInKinds}, {a_roNode.m_vpOutPlugs, a_roBody.m_szOutKinds}};
    // The order of the three tests matters: the length before the element is read, and the null
    // test before it is dereferenced.
    for (auto const& r : aLists)
        for (unsigned int u = 0; r.m_szKinds[u]; ++u)
            if (u >= r.m_rv.GetLength() || !r.m_rv[u] || !IsKind(*r.m_rv[u], r.m_szKinds[u]))
                return false;
    return true;
}

// Copies the text to the output's code and puts a plug's name in place of each %s. With "%s =
// %s.x;" and "o0i0", an output named a and an input named b give "a = b.x;". Names are appended as
// they are, so a percent sign in one is not taken as a placeholder.
void WriteBody(qI2dGraphNode const& a_roNode, qSBody const& a_roBody, qC2dGraphOutput& a_roOutput)
{
    // The loop below indexes and dereferences plugs without a test of its own. Nothing is reported
    // from here; Generate does that.
    if (!HasPlugsOf(a_roNode, a_roBody))
        return;
    qCTString<char>& rsCode = a_roOutput.m_sCode;
    char const* pArg = a_roBody.m_szArgs;
    for (char const* p = a_roBody.m_szText; *p; ++p)
    {
        if (p[0] == '%' && p[1] == 's')
        {
            // Any letter other than 'i' selects the outputs.
            qCTVector<qI2dGraphPlug*> const& rv = pArg[0] == 'i' ? a_roNode.m_vpInPlugs : a_roNode.m_vpOutPlugs;
            rsCode += rv[unsigned(pArg[1] - '0')]->m_sName.m_sz;
            pArg += 2;
            // Steps onto the 's'; the loop's own increment then passes it.
            ++p;
            continue;
        }
        // += is given a null-terminated text, so the single character gets a terminator. A '%'
        // without an 's' behind it also comes here and is copied as it is.
        char const sz[2] = {*p, 0};
        rsCode += sz;
    }
}

// The function only when the node still has the plugs its body takes.
void Generate(qI2dShaderGraphNode const& a_roNode, qSBody const& a_roBody, qC2dGraphOutput& a_roOutput)
{
    if (HasPlugsOf(a_roNode, a_roBody))
    {
        // The qualified name turns off virtual dispatch. A plain call would reach the node's own
        // override, which calls this function again, without end.
        a_roNode.qI2dShaderGraphNode::Generate(a_roOutput);
        return;
    }
    // Names the node and its class, with "?" where there is no meta class, so the message can be
    // traced to one node of the graph.
    qCTString<char> sText;
    sText.AddPrint("The node \"%s\" (%s) lacks the plugs its code takes: nothing is generated for it.",
                   a_roNode.m_sName.m_sz, a_roNode.GetMetaClass() ? a_roNode.GetMetaClass()->GetName().m_sz : "?");
    a_roOutput.ReportFailure(sText);
}
} // namespace qShaderGraphNodes

// ------------------------------------------------------------------ bases

qCShaderGraphNodeFloatOp::qCShaderGraphNodeFloatOp()
{
    // Base constructors run before those of derived classes, so A is always i0 and R is o0. An
    // input that a derived node adds starts at i1, as inMin does in the clamp node.
    qShaderGraphNodes::AddIn(*this, 'f', "A");
    qShaderGraphNodes::AddOut(*this, 'f', "R");
}

// A is i0 and B is i1, which matters where the operands cannot be swapped, as in a subtraction.
// Inputs added by a derived node start at i2.
qCShaderGraphNodeFloatOp2::qCShaderGraphNodeFloatOp2()
{
    qShaderGraphNodes::AddIn(*this, 'f', "A");
    qShaderGraphNodes::AddIn(*this, 'f', "B");
    qShaderGraphNodes::AddOut(*this, 'f', "R");
}

qCShaderGraphNodeFloat2Op::qCShaderGraphNodeFloat2Op()
{
    qShaderGraphNodes::AddIn(*this, '2', "A");
    qShaderGraphNodes::AddOut(*this, '2', "R");
}

// The same positions as the float pair, but with float2 plugs: a body over them must say "22", as
// "ff" would fail the check.
qCShaderGraphNodeFloat2Op2::qCShaderGraphNodeFloat2Op2()
{
    qShaderGraphNodes::AddIn(*this, '2', "A");
    qShaderGraphNodes::AddIn(*this, '2', "B");
    qShaderGraphNodes::AddOut(*this, '2', "R");
}

qCShaderGraphNodeColorOp::qCShaderGraphNodeColorOp()
{
    qShaderGraphNodes::AddIn(*this, 'c', "A");
    qShaderGraphNodes::AddOut(*this, 'c', "R");
}

// Two colours at i0 and i1. The mix and add nodes put their amount behind them, hence the kinds
// "ccf" and the amount at i2.
qCShaderGraphNodeColorOp2::qCShaderGraphNodeColorOp2()
{
    qShaderGraphNodes::AddIn(*this, 'c', "A");
    qShaderGraphNodes::AddIn(*this, 'c', "B");
    qShaderGraphNodes::AddOut(*this, 'c', "R");
}

// ------------------------------------------------------------------ nodes

// The constructor adds the own plugs (inputs, then outputs) after the base's;
// the body names the kinds of every plug it takes, base ones included.
#define _qSHADER_CODE_NODE_IMPL(Class, OwnIns, OwnOuts, InKinds, OutKinds, Text, Args)                            \
    namespace                                                                                                     \
    {                                                                                                             \
    qShaderGraphNodes::qSBody const c_o##Class##Body = {InKinds, OutKinds, Text, Args};                           \
    }                                                                                                             \
    Class::Class()                                                                                                \
    {                                                                                                             \
        OwnIns;                                                                                                   \
        OwnOuts;                                                                                                  \
    }                                                                                                             \
    void Class::Generate(qC2dGraphOutput& a_roOutput) const                                                      \
    {                                                                                                             \
        qShaderGraphNodes::Generate(*this, c_o##Class##Body, a_roOutput);                                         \
    }                                                                                                             \
    void Class::GenerateInner(qC2dGraphOutput& a_roOutput) const                                                 \
    {                                                                                                             \
        qShaderGraphNodes::WriteBody(*this, c_o##Class##Body, a_roOutput);                                        \
    }

// Several plugs for one macro argument go in parentheses, joined by commas. The parentheses keep
// the preprocessor from splitting the argument, and the comma operator runs the calls from left to
// right, so the plugs are added in the order written.
#define _qIN(Kind, Name) qShaderGraphNodes::AddIn(*this, Kind, Name)
#define _qOUT(Kind, Name) qShaderGraphNodes::AddOut(*this, Kind, Name)
// An expression that does nothing, so that the constructor's statement stays valid for a node with
// no plugs of its own.
#define _qNONE ((void)0)

// In each entry below, the kinds and digits count the base's plugs first. The sine node takes
// "ffff": A is i0, then inFreq, inMin and inMax are i1 to i3, so "o0i2i3i2i0i1" reads R = inMin +
// (inMax-inMin) * sin(A * inFreq). Comparisons are strict: a value equal to inTestVal yields
// inIfUpper. Rotating by angle 0 or zooming by factor 1 gives A back. The two depth nodes share
// one formula, which turns 1 into 5000 and 0 into about 0.2. The spherical node also reads
// viewPos, which no plug supplies.
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeFloatConstant, _qNONE, _qNONE, "f", "f", "%s = %s;", "o0i0")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeFloatClamp, (_qIN('f', "inMin"), _qIN('f', "inMax")), _qNONE, "fff", "f",
                        "%s = clamp(%s, %s, %s);\n", "o0i0i1i2")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeFloatZBuff, _qNONE, _qNONE, "f", "f",
                        "%s = (-2*5000*0.1 / (%s * (5000-0.1) - (5000+0.1)));\n", "o0i0")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeContrast, _qIN('f', "inPower"), _qNONE, "cf", "c", "%s = pow(%s, %s);\n",
                        "o0i0i1")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeBlackWhite, (_qIN('c', "A"), _qIN('f', "inBias")), _qOUT('c', "R"), "cf", "c",
                        "%s = length(%s.xyz)>(%s) ? float4(1,1,1,1) : float4(0,0,0,1);\n", "o0i0i1")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeTexPixel, (_qIN('t', "inTexture"), _qIN('2', "inUVs")), _qOUT('c', "outClr"),
                        "t2", "c", "%s = tex2D(%s, %s);\n", "o0i0i1")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeZTexPixel,
                        (_qIN('t', "inZBuff"), _qIN('2', "inUVs"), _qIN('2', "inUvOffset")), _qOUT('f', "outClr"),
                        "t22", "f",
                        "%s = (-2*5000*0.1 / (tex2D(%s, %s + %s).x * (5000-0.1) - (5000+0.1)));\n", "o0i0i1i2")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeSphericalUv, (_qIN('3', "WorldPos"), _qIN('3', "WorldNormal")),
                        _qOUT('2', "R"), "33", "2",
                        "float3 u = normalize(viewPos - %s.xyz);float3 n = normalize( %s );\n"
                        "float3 r = reflect( u, n );float m = 2.0 * sqrt( r.x*r.x + r.y*r.y + (r.z+1.0)*(r.z+1.0) );\n"
                        "%s.x = r.x/m + 0.5;\n%s.y = r.y/m + 0.5;\n",
                        "i0i1o0o0")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeFloat3_XYZ, _qIN('3', "In"), (_qOUT('f', "X"), _qOUT('f', "Y"), _qOUT('f', "Z")),
                        "3", "fff", "%s = %s.x;\n%s = %s.y;\n%s = %s.z;\n", "o0i0o1i0o2i0")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeFloat2_XY, _qIN('2', "In"), (_qOUT('f', "X"), _qOUT('f', "Y")), "2", "ff",
                        "%s = %s.x;\n%s = %s.y;\n", "o0i0o1i0")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeColor_RGBA, _qIN('c', "Clr"),
                        (_qOUT('f', "R"), _qOUT('f', "G"), _qOUT('f', "B"), _qOUT('f', "A")), "c", "ffff",
                        "%s = %s.x;\n%s = %s.y;\n%s = %s.z;\n%s = %s.w;\n", "o0i0o1i0o2i0o3i0")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeRGBA_Color, (_qIN('f', "R"), _qIN('f', "G"), _qIN('f', "B"), _qIN('f', "A")),
                        _qOUT('c', "Clr"), "ffff", "c", "%s = float4(%s, %s, %s, %s);\n", "o0i0i1i2i3")
// The output first; inputs and outputs are separate lists.
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeXYZ_Float3, (_qOUT('3', "Out"), _qIN('f', "X"), _qIN('f', "Y"), _qIN('f', "Z")),
                        _qNONE, "fff", "3", "%s = float3(%s, %s, %s);\n", "o0i0i1i2")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeXY_Float2, (_qIN('f', "X"), _qIN('f', "Y")), _qOUT('2', "Out"), "ff", "2",
                        "%s = float2(%s, %s);\n", "o0i0i1")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeSinFloat, (_qIN('f', "inFreq"), _qIN('f', "inMin"), _qIN('f', "inMax")), _qNONE,
                        "ffff", "f", "%s = %s + (%s-%s) * sin(%s * %s);\n", "o0i2i3i2i0i1")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeMultiplyFloat, _qNONE, _qNONE, "ff", "f", "%s = %s * %s;\n", "o0i0i1")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeIfFloatLower,
                        (_qIN('f', "inTestVal"), _qIN('f', "inIfLower"), _qIN('f', "inIfUpper")), _qNONE, "ffff", "f",
                        "%s = (%s < %s) ? %s : %s;\n", "o0i0i1i2i3")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeMultiplyFloat2, _qNONE, _qNONE, "22", "2", "%s = %s * %s;\n", "o0i0i1")
// R, center, angle, A, center, angle, A, center, center, angle, A, center, angle, A, center.
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeRotateFloat2, (_qIN('f', "angle"), _qIN('2', "center")), _qNONE, "2f2", "2",
                        "%s = float2(%s.x + cos(%s) * (%s.x-%s.x) - sin(%s) * (%s.y-%s.y) , "
                        "%s.y + sin(%s) * (%s.x-%s.x) + cos(%s) * (%s.y-%s.y));\n",
                        "o0i2i1i0i2i1i0i2i2i1i0i2i1i0i2")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeZoomFloat2, (_qIN('f', "factor"), _qIN('2', "center")), _qNONE, "2f2", "2",
                        "%s = float2(%s.x + (%s.x-%s.x) * %s, %s.y + (%s.y-%s.y) * %s);\n", "o0i2i0i2i1i2i0i2i1")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeAddFloat2, _qNONE, _qNONE, "22", "2", "%s = %s + %s;\n", "o0i0i1")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeAddFloat, _qNONE, _qNONE, "ff", "f", "%s = %s + %s;\n", "o0i0i1")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeSubFloat, _qNONE, _qNONE, "ff", "f", "%s = %s - %s;\n", "o0i0i1")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeMixColor, _qIN('f', "amount"), _qNONE, "ccf", "c", "%s = lerp(%s, %s, %s);\n",
                        "o0i0i1i2")
_qSHADER_CODE_NODE_IMPL(qCShaderGraphNodeAddColor, _qIN('f', "amount"), _qNONE, "ccf", "c", "%s = %s + %s * %s;\n",
                        "o0i0i1i2")

#undef _qSHADER_CODE_NODE_IMPL
#undef _qIN
#undef _qOUT
#undef _qNONE

void qCShaderGraphNodeMultiplyColor::Generate(qC2dGraphOutput& a_roOutput) const
{
    // Writes no body through WriteBody and checks no plugs. It emits a preprocessor macro named by
    // the node's uid, with the result as the last parameter: the macro assigns to r and brings its
    // own semicolon, so it stands as a statement and not inside an expression.
    a_roOutput.m_sCode.AddPrint("#define %s(c1, c2, r) r = c1 * c2;\n", a_roOutput.GetUid(*this).m_sz);
}

// Adds no plugs and gives no text body of its own here; it only passes the name "inverse" to its
// base.
qCShaderGraphNodeInverse::qCShaderGraphNodeInverse() : qIFile2dGraphNode("inverse"_qs)
{
}
