// The shader graph kinds at work: the pixel-shader graph's editing (canonical
// outputs, named inputs, material parameters) and its template expansion, the
// post-effect graph's entry point. Texts inserted by an earlier replacement
// are seen by the later ones, as the templates expect.
#include <cstring>

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Render/q2dGraph.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Resource/qResourceRef.h"

namespace q2dShaderGraphs
{
char const* const c_aszCanonicalOutputs[9] = {"outDiffuse", "outNormal", "outSpec",
                                              "outEmissive", "specExponent", "outAlpha", "outMrt2", "outMrt3", "outMrt4"};

// The five inputs a post-effect graph is made with, which its entry point passes by position.
struct SFixedInput
{
    // Compared with the name of the plug at the same position.
    char const* m_szName;
    // Compared as text with the plug's GetTypeName, so it is the shader-side type name and not a
    // plug class name.
    char const* m_szType;
};
// The index in this table is the plug position that is checked. The entry point declares locals
// with these same five names in its fixed text, so a changed name has to be changed there too.
SFixedInput const c_aPostFxInputs[5] = {{"inTexture", "sampler2D"}, {"inZBuff", "sampler2D"},
                                         {"inBlurTexture", "sampler2D"}, {"inUVs", "float2"}, {"inPixSize", "float2"}};

// Every occurrence, left to right, the inserted text not scanned again.
void ReplaceAll(qCTString<char>& a_rsText, char const* a_szFrom, qCTStr<char> const& a_rsTo)
{
    // The result is built in a separate string, so the text being searched does not change during
    // the search.
    qCTString<char> sOut;
    static_cast<qCTStr<char> const&>(a_rsText).Replace(qCTStr<char>(a_szFrom), a_rsTo, sOut);
    a_rsText = sOut;
}
} // namespace q2dShaderGraphs

// ------------------------------------------------------------ editing

void qCPixelShaderFxGraph::_ShowPlugExists(qCTStr<char> const& a_rsName)
{
    qCTString<char> sText("Can't add input '");
    sText += a_rsName.m_sz;
    sText += "' because it already exists.";
    qPlatform::MessageBoxOk(sText.m_sz, "Error adding input to pixel shader graph",
                            "Can't add input because it already exists.");
}

// T is the plug class and V the type of its starting value, deduced from the argument. The value
// is written straight into the plug after it has been added.
template <class T, class V>
void qCPixelShaderFxGraph::_AddOutputWithValue(char const* a_szName, V const& a_rValue)
{
    // A null result means that no plug was added, as when the name is already taken. The existing
    // output then keeps its own default value.
    if (T* const p = _Ui_AddOutput<T>(qCTStr<char>(a_szName)))
        p->m_tDefaultValue = a_rValue;
    // Outputs can be added in any sequence, so the order is restored after each addition. With
    // outDiffuse and outAlpha present, a new specExponent ends up between them.
    _FixOutputOrder();
}

// Colour outputs start as red and the two float outputs as 1.0. These values stand in the plug
// until something else sets them.
void qCPixelShaderFxGraph::UiAddDiffuseColorOutput() { _AddOutputWithValue<qC2dGraphPlugColor>("outDiffuse", qColors::Red); }
void qCPixelShaderFxGraph::UiAddNormalColorOutput() { _AddOutputWithValue<qC2dGraphPlugColor>("outNormal", qColors::Red); }
void qCPixelShaderFxGraph::UiAddSpecColorOutput() { _AddOutputWithValue<qC2dGraphPlugColor>("outSpec", qColors::Red); }
void qCPixelShaderFxGraph::UiAddEmissiveColorOutput() { _AddOutputWithValue<qC2dGraphPlugColor>("outEmissive", qColors::Red); }
void qCPixelShaderFxGraph::UiAddSpecExponentOutput() { _AddOutputWithValue<qC2dGraphPlugFloat>("specExponent", 1.0f); }
void qCPixelShaderFxGraph::UiAddAlphaOutput() { _AddOutputWithValue<qC2dGraphPlugFloat>("outAlpha", 1.0f); }
void qCPixelShaderFxGraph::UiAddMrt2Output() { _AddOutputWithValue<qC2dGraphPlugColor>("outMrt2", qColors::Red); }
void qCPixelShaderFxGraph::UiAddMrt3Output() { _AddOutputWithValue<qC2dGraphPlugColor>("outMrt3", qColors::Red); }
void qCPixelShaderFxGraph::UiAddMrt4Output() { _AddOutputWithValue<qC2dGraphPlugColor>("outMrt4", qColors::Red); }

// The input methods return the new plug, or null when an input of that name exists. Inputs are not
// sorted afterwards: their order decides the order of the arguments in the generated call.
qI2dGraphPlug* qCPixelShaderFxGraph::UiAddLocalPosInput() { return _Ui_AddInput<qC2dGraphPlugFloat3>("inLocalPos"_qs); }
qI2dGraphPlug* qCPixelShaderFxGraph::UiAddUvInput() { return _Ui_AddInput<qC2dGraphPlugFloat2>("inUVs"_qs); }
qI2dGraphPlug* qCPixelShaderFxGraph::UiAddUv2Input() { return _Ui_AddInput<qC2dGraphPlugFloat2>("inUV2s"_qs); }
qI2dGraphPlug* qCPixelShaderFxGraph::UiAddWorldPosInput() { return _Ui_AddInput<qC2dGraphPlugFloat3>("inWorldPos"_qs); }
qI2dGraphPlug* qCPixelShaderFxGraph::UiAddNormalInput() { return _Ui_AddInput<qC2dGraphPlugFloat3>("inNormal3"_qs); }
// IsTangentInputConnected looks this input up by the same literal name, as
// IsVertexColorInputConnected does for inColor, so each pair has to be changed together.
qI2dGraphPlug* qCPixelShaderFxGraph::UiAddTangentInput() { return _Ui_AddInput<qC2dGraphPlugFloat3>("inTangent3"_qs); }
qI2dGraphPlug* qCPixelShaderFxGraph::UiAddVxColorInput() { return _Ui_AddInput<qC2dGraphPlugColor>("inColor"_qs); }
qI2dGraphPlug* qCPixelShaderFxGraph::UiBlind0Input() { return _Ui_AddInput<qC2dGraphPlugColor>("inBlind0"_qs); }
qI2dGraphPlug* qCPixelShaderFxGraph::UiAddScreenSizeInput() { return _Ui_AddInput<qC2dGraphPlugFloat2>("ScreenSize"_qs); }
qI2dGraphPlug* qCPixelShaderFxGraph::UiAddInvViewProjInput() { return _Ui_AddInput<qC2dGraphPlugMatrix4>("InvViewProj"_qs); }
qI2dGraphPlug* qCPixelShaderFxGraph::UiAddViewProjInput() { return _Ui_AddInput<qC2dGraphPlugMatrix4>("ViewProj"_qs); }

// Takes the parameters the global set holds at the moment of the call. Parameters registered later
// need another call.
void qCPixelShaderFxGraph::UiAddGlobalMatInput() { AddInputPlugsFromParamSet(qCMaterial::ms_oGlobalParams, ""_qs); }

// Walks the set in its order and makes sure there is an input plug for each parameter that has a
// plug class. An input found by name is kept with its type and connections, so repeated calls add
// no duplicates.
void qCPixelShaderFxGraph::AddInputPlugsFromParamSet(qCShaderParamSet const& a_roSet, qCTStr<char> const& a_rsComment)
{
    qIMetaClass const* const pPlugKind = qCTRegisterClass<qI2dGraphPlug>::MetaClass();
    for (unsigned int u = 0; u < a_roSet.GetParamCount(); ++u)
    {
        qIShaderParam const& roParam = *a_roSet.GetParam(u);
        qCTString<char> const& rsName = roParam.m_oId.GetNameString();
        qI2dGraphPlug* pPlug = FindInPlugByName(rsName);
        if (!pPlug)
        {
            qIMetaClass const* const pClass = qIShaderParam::Get2dGraphPlugType(*roParam.GetMetaClass());
            // The kind is checked before an object is created, so a parameter class mapped to
            // nothing or to a class that is no plug is skipped without creating anything.
            if (!pClass || !pClass->IsKindOf(*pPlugKind))
                continue;
            pPlug = pClass->CreateObjectPtrT<qI2dGraphPlug>();
            if (!pPlug)
                continue;
            // The name was just found to be free, so the plug is added directly, without the
            // editor's message about existing names.
            _AddPlugIn(*pPlug, rsName);
        }
        // Reached for found and for new plugs alike, so a later call overwrites the comment of an
        // earlier one.
        pPlug->m_sComment = a_rsComment;
    }
}

// Puts the listed outputs in front by swapping. Slots below j are final. From outClr, outAlpha,
// outDiffuse the first pass swaps slots 2 and 0, outAlpha is then already at slot 1, and the
// result is outDiffuse, outAlpha, outClr. Swapping can change the relative order of unlisted
// outputs.
void qCPixelShaderFxGraph::_FixOutputOrder()
{
    unsigned int j = 0;
    for (char const* szName : q2dShaderGraphs::c_aszCanonicalOutputs)
    {
        // All plugs are placed, or there were none; the remaining names have nothing left to move.
        if (j == m_vpOutPlugs.GetLength())
            return;
        for (unsigned int b = 0; b < m_vpOutPlugs.GetLength(); ++b)
        {
            if (!m_vpOutPlugs[b]->m_sName.Equals(qCTStr<char>(szName)))
                continue;
            // Slots below j hold other canonical names, so a match has b equal to or above j. When
            // they are equal the plug is already in place and only j advances.
            if (b != j)
            {
                qI2dGraphPlug* const p = m_vpOutPlugs[b];
                m_vpOutPlugs[b] = m_vpOutPlugs[j];
                m_vpOutPlugs[j] = p;
            }
            ++j;
            break;
        }
    }
}

// An input the graph does not have counts as not connected, so callers need not check for it
// first.
bool qCPixelShaderFxGraph::_IsInputConnected(char const* a_szName) const
{
    qI2dGraphPlug const* const p = FindInPlugByName(qCTStr<char>(a_szName));
    return p && IsPlugConnected(p);
}

bool qCPixelShaderFxGraph::IsTangentInputConnected() const { return _IsInputConnected("inTangent3"); }
bool qCPixelShaderFxGraph::IsBinormalInputConnected() const { return _IsInputConnected("inBinormal3"); }
bool qCPixelShaderFxGraph::IsVertexColorInputConnected() const { return _IsInputConnected("inColor"); }

// ------------------------------------------------------------ generation

void qCPixelShaderFxGraph::Generate(qC2dGraphOutput& a_roOutput) const
{
    // The format of the root output is appended as it stands: ".hlsl.px" selects
    // "_px_generate_template.hlsl.px". Each format therefore needs a template of its own in the
    // "shaders" archive.
    qCTString<char> sTemplateName("_px_generate_template");
    sTemplateName += a_roOutput.GetRoot().m_sFormat.m_sz;
    qCTString<char> sTemplatePath;
    qCResourceRef("shaders"_qs, sTemplateName, nullptr).GetSourceFilePath(sTemplatePath);
    qCTString<char> sTemplate;
    // The tests run from left to right, so no file is opened for an empty or missing path. On
    // failure the caller's earlier text is cleared too and no failure is reported, so an empty
    // text is the sign.
    if (!sTemplatePath.GetLength() || !qFile::GetFileExists(sTemplatePath) || !qGetTextFileContent(sTemplatePath, sTemplate))
    {
        a_roOutput.m_sCode.Clear();
        return;
    }
    // The graph's functions are collected in a child output, because they belong inside the
    // template and not at the end of the caller's text.
    qC2dGraphOutput oGraphSource(&a_roOutput);
    // The call list built further down names every input, connected or not, so the graph function
    // has to take them all.
    oGraphSource.m_bOnlyConnectedInputs = false;
    qC2dGraph::Generate(oGraphSource);

    qCTString<char> sDefines;
    sDefines.Print("#define GENERATOR_VERSION %u\n", static_cast<unsigned int>(GetGeneratorVersion()));
    // Inputs come first, then outputs. A template can test for a plug, for its type and for its
    // connection with plain #ifdef; the CONNECTED define is left out for a plug without a
    // connection.
    for (unsigned int uSide = 0; uSide < 2; ++uSide)
    {
        qCTVector<qI2dGraphPlug*> const& rvp = uSide ? m_vpOutPlugs : m_vpInPlugs;
        char const* const szSide = uSide ? "OUT" : "IN";
        for (unsigned int u = 0; u < rvp.GetLength(); ++u)
        {
            qI2dGraphPlug const& ro = *rvp[u];
            sDefines.AddPrint("#define %s_PARAM_%s\n", szSide, ro.m_sName.m_sz);
            sDefines.AddPrint("#define %s_PARAM_%s_TYPE_%s\n", szSide, ro.m_sName.m_sz, ro.GetTypeName());
            if (IsPlugConnected(&ro))
                sDefines.AddPrint("#define %s_PARAM_CONNECTED_%s\n", szSide, ro.m_sName.m_sz);
        }
    }
    qCTString<char> sText;
    // 0xFFFFFFFF is the "not found" index. Without the marker the defines go in front of the whole
    // template, so that they hold from its first line.
    if (sTemplate.FindFirstIndex("[[PREPROC_DEFINES]]"_qs) != 0xFFFFFFFFu)
    {
        sText = sTemplate;
        q2dShaderGraphs::ReplaceAll(sText, "[[PREPROC_DEFINES]]", sDefines);
    }
    else
    {
        sText = sDefines;
        sText += sTemplate.m_sz;
    }
    // The graph source goes in before the other markers are filled, so a marker written in a
    // node's body is replaced as well.
    q2dShaderGraphs::ReplaceAll(sText, "[[GRAPH_SOURCE]]", oGraphSource.m_sCode);

    // With no built-in line in the text the list is a lone comma, in which no input name is found,
    // and each input becomes a uniform.
    qCTString<char> sBuiltIns(",");
    qCTStr<char> const sMarker("//#BUILTIN_IN_PARAMS=");
    unsigned int const uMarker = sText.FindFirstIndex(sMarker);
    if (uMarker != 0xFFFFFFFFu)
    {
        unsigned int const uStart = uMarker + sMarker.GetLength();
        unsigned int uEnd = uStart;
        // Stops at '\r' as well as '\n'. With Windows line ends the '\r' would otherwise stick to
        // the last name and keep it from matching.
        while (uEnd < sText.GetLength() && sText.m_sz[uEnd] != '\r' && sText.m_sz[uEnd] != '\n')
            ++uEnd;
        sBuiltIns = sText.SubStr(uStart, uEnd - uStart);
        // Closes the last name, so that each name in the list is followed by a comma, which the
        // match below relies on.
        if (!sBuiltIns.EndsWith(','))
            sBuiltIns._AddChar(',');
    }

    qCTString<char> sUniformParams, sUniformVariables, sCBufferEntries, sTexturesHlsl, sTextures, sFakeSamplers, sCall;
    for (unsigned int u = 0; u < m_vpInPlugs.GetLength(); ++u)
    {
        qI2dGraphPlug const& ro = *m_vpInPlugs[u];
        char const* const szName = ro.m_sName.m_sz;
        char const* const szType = ro.GetTypeName();
        bool const bTexture = !std::strcmp(szType, "sampler2D");
        // A hit counts when a comma follows it. For "inUVs,inColor," the input inUV is found at 0,
        // but the character at 4 is 's', so it is not built in. For a name not found uAfter wraps
        // around, which does no harm because uFound is tested first.
        unsigned int const uFound = sBuiltIns.FindFirstIndex(ro.m_sName);
        unsigned int const uAfter = uFound + ro.m_sName.GetLength();
        bool const bBuiltIn = uFound != 0xFFFFFFFFu && uAfter < sBuiltIns.GetLength() && sBuiltIns.m_sz[uAfter] == ',';
        if (!bBuiltIn)
        {
            // Each entry brings its own leading comma, so it continues a parameter list that the
            // template has begun.
            sUniformParams.AddPrint("\t, uniform %s %s\n", szType, szName);
            // Textures get separate declarations and stay out of the constant buffer entries,
            // which take the remaining types.
            if (bTexture)
            {
                sTextures.AddPrint("Q_DECLARE_TEX( %s )\n", szName);
                sTexturesHlsl.AddPrint("Texture2D %s;\nSamplerState %s_sampler;\n", szName, szName);
                sFakeSamplers.AddPrint("float %s_sampler;\n", szName);
            }
            else
            {
                sUniformVariables.AddPrint("CB_ENTRY %s %s;\n", szType, szName);
                sCBufferEntries.AddPrint("\t%s %s;\n", szType, szName);
            }
        }
        // Built-in inputs are passed as well, since the graph function takes them like the others.
        // The arguments follow the order of the input plugs.
        sCall += u ? ", " : "";
        if (bTexture)
            sCall.AddPrint("Q_PARAM_TEX(%s)", szName);
        else
            sCall += szName;
    }
    qCTString<char> sCBuffer;
    // With no entries the marker is replaced by nothing and no empty buffer is declared. The
    // opening and closing lines sit under Q_HLSL, so elsewhere the entries are plain declarations.
    if (sCBufferEntries.GetLength())
    {
        sCBuffer = "#ifdef Q_HLSL\ncbuffer ConstantBuffer_ParamsIn {\n#endif\n";
        sCBuffer += sCBufferEntries.m_sz;
        sCBuffer += "#ifdef Q_HLSL\n}\n#endif\n";
    }
    q2dShaderGraphs::ReplaceAll(sText, "[[INIT_FAKE_SAMPLERS]]", sFakeSamplers);
    q2dShaderGraphs::ReplaceAll(sText, "[[UNIFORM_PARAMS_IN]]", sUniformParams);
    q2dShaderGraphs::ReplaceAll(sText, "[[UNIFORM_VARIABLES]]", sUniformVariables);
    q2dShaderGraphs::ReplaceAll(sText, "[[CBUFFER_PARAMS_IN]]", sCBuffer);
    q2dShaderGraphs::ReplaceAll(sText, "[[TEXTURES_HLSL_IN]]", sTexturesHlsl);
    q2dShaderGraphs::ReplaceAll(sText, "[[TEXTURES_IN]]", sTextures);
    q2dShaderGraphs::ReplaceAll(sText, "[[UNIFORM_PARAMS_CALL]]", sCall);
    // This is the name the graph's function bears in the inserted source, so the template can call
    // it.
    q2dShaderGraphs::ReplaceAll(sText, "[[MAIN_VX_SHADER_FX_NAME]]", a_roOutput.GetUid(*this));
    // On success the text is appended, unlike the failing path above, which clears what was there.
    a_roOutput.m_sCode += sText.m_sz;
}

void qCPostFxGraph::Generate(qC2dGraphOutput& a_roOutput) const
{
    // The length is tested first, so the loop can index five plugs. It ends at the first name or
    // type that differs, since the call below passes these inputs by position.
    bool bFixed = m_vpInPlugs.GetLength() >= 5;
    for (unsigned int u = 0; bFixed && u < 5; ++u)
        bFixed = m_vpInPlugs[u]->m_sName.Equals(qCTStr<char>(q2dShaderGraphs::c_aPostFxInputs[u].m_szName))
            && !std::strcmp(m_vpInPlugs[u]->GetTypeName(), q2dShaderGraphs::c_aPostFxInputs[u].m_szType);
    if (!bFixed)
    {
        qCTString<char> sText;
        sText.Print("Post-effect graph '%s': the first five inputs must be inTexture, inZBuff, inBlurTexture, inUVs "
                    "and inPixSize; not generated.",
                    m_sName.m_sz);
        a_roOutput.ReportFailure(sText);
        return;
    }
    // The output may carry a failure from earlier work. Remembering it makes the check below react
    // to a failure of this graph alone; after an older one the entry point is still written.
    bool const bFailedBefore = a_roOutput.HasFailed();
    qC2dGraph::Generate(a_roOutput);
    if (!bFailedBefore && a_roOutput.HasFailed())
        return;                                 // no graph function to call
    qCTString<char>& rs = a_roOutput.m_sCode;
    rs += "\n\nvoid main(\n\t\tfloat4 inTexCoord:TEXCOORD0\n\t\t, out float4 outColor:COLOR\n\t\t, uniform sampler2D "
          "qBackBuffer\n\t\t, uniform sampler2D qGlowBuffer\n\t\t, uniform sampler2D qZBuffer\n\t\t, uniform float2 "
          "qPixelSize\n";
    // Inputs from the sixth on become uniforms under their own names. The first five are missing
    // here because they are declared as locals below.
    for (unsigned int u = 5; u < m_vpInPlugs.GetLength(); ++u)
        rs.AddPrint("\t, uniform %s %s\n", m_vpInPlugs[u]->GetTypeName(), m_vpInPlugs[u]->m_sName.m_sz);
    rs += "\t)\n{\n";
    // The fixed buffers are renamed to the graph's input names, so the loop over the inputs can
    // write each argument as its plug name.
    rs += "float2 inUVs = inTexCoord.xy;\nfloat2 inPixSize = qPixelSize;\nsampler2D inTexture = qBackBuffer;\n"
          "sampler2D inBlurTexture = qGlowBuffer;\nsampler2D inZBuff = qZBuffer;\n";
    rs.AddPrint("%s(", a_roOutput.GetUid(*this).m_sz);
    for (unsigned int u = 0; u < m_vpInPlugs.GetLength(); ++u)
    {
        rs += u ? ", " : "";
        rs += m_vpInPlugs[u]->m_sName.m_sz;
    }
    // The graph function declares its output after its inputs, so outColor is the last argument.
    rs += ", outColor);\n}\n";
}
