// The variant key's table, define lists, validity rule and debug text.
#include "Common/Render/qShaderCompileParam.h"

#include "Common/Render/qRenderSettings.h"

#include <cstring>

// Ordered by first bit, with each row starting where the one before ends, so a new field goes
// after bit 43 or moves everything behind it. LightCount at bit 21 with width 3 takes bits 21 to
// 23, and LightType0 follows at 24. The row count is also written out in the header's declaration
// and in GetParamDescriptionsCount; change all of them together.
qSShaderParamDesc const g_oShaderParamDescs[32] = {
    {"Shadow0", 0, 1},           {"Shadow1", 1, 1},           {"Shadow2", 2, 1},
    {"Shadow3", 3, 1},           {"ShadowQuality", 4, 3},     {"Skinning", 7, 1},
    {"SpecularMap", 8, 1},       {"NormalMap", 9, 1},         {"LightMap", 10, 1},
    {"LinearFog", 11, 1},        {"AdditiveFog", 12, 1},      {"OffsetMapping", 13, 1},
    {"CustomizeOutColor", 14, 1}, {"UserFlags0", 15, 1},      {"UserFlags1", 16, 1},
    {"UserFlags2", 17, 1},       {"UserFlags3", 18, 1},       {"UseForParticles", 19, 1},
    {"NoVertexTransform", 20, 1}, {"LightCount", 21, 3},      {"LightType0", 24, 3},
    {"Specular0", 27, 1},        {"LightType1", 28, 3},       {"Specular1", 31, 1},
    {"LightType2", 32, 3},       {"Specular2", 35, 1},        {"LightType3", 36, 3},
    {"Specular3", 39, 1},        {"TranspDiscard", 40, 1},    {"FixedPipelineInputs", 41, 1},
    {"InstanceWorld", 42, 1},    {"BinaryDiscard", 43, 1},
};

// Reads the constant-initialised render settings, so it is valid during static initialisation.
qCShaderCompileParam qCShaderCompileParam::Default;

namespace
{
// Flag defines in their emission order, with their bit.
struct SFlagDefine
{
    unsigned int m_uBit;
    char const* m_szDefine;
};
// Not in bit order: bit 27 follows bit 7. BuildCompileParams walks the rows as they stand, so
// moving one changes the order of the defines. The user flags count from 0 in the key's table but
// from 1 here, so bit 15, UserFlags0, gives SH_USERFLAG1. SpecularMap, LightMap and TranspDiscard
// have no row: setting them changes the key but adds no define.
constexpr SFlagDefine c_aFlagDefines[] = {
    {7, "-DSH_SKINNING"},      {27, "-DSH_SPECULAR0"},      {31, "-DSH_SPECULAR1"},
    {35, "-DSH_SPECULAR2"},    {39, "-DSH_SPECULAR3"},      {9, "-DSH_NORMALMAP"},
    {42, "-DSH_INSTANCEWORLD"}, {43, "-DSH_BINARYDISCARD"}, {11, "-DSH_LINEAR_FOG"},
    {12, "-DSH_ADDITIVE_FOG"}, {13, "-DSH_OFFSETMAP"},      {14, "-DSH_CUSTOMIZEOUTCLR"},
    {19, "-DSH_PARTICLE"},     {20, "-DSH_NOVXTRANSFORM"},  {41, "-DSH_FIXED_PIPELINE_INPUTS"},
    {15, "-DSH_USERFLAG1"},    {16, "-DSH_USERFLAG2"},      {17, "-DSH_USERFLAG3"},
    {18, "-DSH_USERFLAG4"},
};
// Constant texts: nothing is formatted or allocated per list.
constexpr char const* c_aszShadows[4][2] = {{"-DSH_SHADOW0=0", "-DSH_SHADOW0=1"},
                                            {"-DSH_SHADOW1=0", "-DSH_SHADOW1=1"},
                                            {"-DSH_SHADOW2=0", "-DSH_SHADOW2=1"},
                                            {"-DSH_SHADOW3=0", "-DSH_SHADOW3=1"}};
// Indexed by the field's value. The field is 3 bits wide and can hold 4 to 7 as well, so check the
// index first.
constexpr char const* aStrShadowQual[4] = {"-DSH_SHADOWQUALITY=0", "-DSH_SHADOWQUALITY=1", "-DSH_SHADOWQUALITY=2",
                                           "-DSH_SHADOWQUALITY=3"};
// Eight texts for a 3-bit field: every value it can hold has one, so the lookup needs no check.
constexpr char const* aStrLightCount[8] = {"-DSH_LIGHTS=0", "-DSH_LIGHTS=1", "-DSH_LIGHTS=2", "-DSH_LIGHTS=3",
                                           "-DSH_LIGHTS=4", "-DSH_LIGHTS=5", "-DSH_LIGHTS=6", "-DSH_LIGHTS=7"};
// First index the light slot, second the kind. Kinds 6 and 7 fit the 3-bit field but lie past the
// row.
constexpr char const* aStrLightTypes[4][6] = {
    {"-DSH_LIGHT0=0", "-DSH_LIGHT0=1", "-DSH_LIGHT0=2", "-DSH_LIGHT0=3", "-DSH_LIGHT0=4", "-DSH_LIGHT0=5"},
    {"-DSH_LIGHT1=0", "-DSH_LIGHT1=1", "-DSH_LIGHT1=2", "-DSH_LIGHT1=3", "-DSH_LIGHT1=4", "-DSH_LIGHT1=5"},
    {"-DSH_LIGHT2=0", "-DSH_LIGHT2=1", "-DSH_LIGHT2=2", "-DSH_LIGHT2=3", "-DSH_LIGHT2=4", "-DSH_LIGHT2=5"},
    {"-DSH_LIGHT3=0", "-DSH_LIGHT3=1", "-DSH_LIGHT3=2", "-DSH_LIGHT3=3", "-DSH_LIGHT3=4", "-DSH_LIGHT3=5"},
};
// 24, 28, 32 and 36. The step is 4 and not 3 because each slot's specular bit sits right behind
// its type.
constexpr unsigned int c_auLightTypeBits[4] = {qCShaderCompileParam::c_uLightTypeBit, qCShaderCompileParam::c_uLightTypeBit + 4,
                                             qCShaderCompileParam::c_uLightTypeBit + 8, qCShaderCompileParam::c_uLightTypeBit + 12};
} // namespace

// Keeps the pointer and copies nothing, so a text must outlive the list.
void qCShaderCompileParamOut::Add(char const* a_szDefine)
{
    // The last accepted define goes to index 62, which leaves index 63 for the null. One
    // BuildCompileParams call adds at most 29 defines, so two calls fit one list, while a third
    // can lose its last ones without notice.
    if (m_uCount + 1 >= c_uCapacity)
        return;
    m_aszDefines[m_uCount++] = a_szDefine;
    m_aszDefines[m_uCount] = nullptr;
}

qCShaderCompileParam::qCShaderCompileParam()
{
    // m_uKey is already 0 here through its member initialiser. SetField masks the setting to three
    // bits: 1 gives key 0x10, and 9 would give the same.
    SetField(c_uShadowQualityBit, c_uShadowQualityWidth, qCRenderSettings::Get().m_uDefaultShadowQualityKey);
}

void qCShaderCompileParam::BuildCompileParams(qCShaderCompileParamOut& a_roOut) const
{
    // A flag that is off adds nothing, unlike the valued fields below, which write their zero too.
    for (SFlagDefine const& r : c_aFlagDefines)
        if (GetField(r.m_uBit, 1))
            a_roOut.Add(r.m_szDefine);
    // The shadow bits are bits 0 to 3, so the slot number is also the bit.
    for (unsigned int i = 0; i < 4; ++i)
        a_roOut.Add(c_aszShadows[i][GetField(i, 1)]);
    // Keys may come from variant-list files: a value past a table adds no define.
    const unsigned int uQuality = GetField(c_uShadowQualityBit, c_uShadowQualityWidth);
    if (uQuality < 4)
        a_roOut.Add(aStrShadowQual[uQuality]);
    a_roOut.Add(aStrLightCount[GetField(c_uLightCountBit, c_uLightCountWidth)]);
    for (unsigned int i = 0; i < 4; ++i)
    {
        const unsigned int uKind = GetField(c_auLightTypeBits[i], 3);
        if (uKind < 6)
            a_roOut.Add(aStrLightTypes[i][uKind]);
    }
}

bool qCShaderCompileParam::_HasParametersNeedingLight() const
{
    // The first mask is the four shadow bits, the second bits 24 to 39, the light types and
    // speculars of all four slots. ShadowQuality and LightCount are left out, so a default key
    // with quality 1 needs no light.
    return (m_uKey & 0xFull) != 0 || (m_uKey & 0xFFFF000000ull) != 0;
}

bool qCShaderCompileParam::IsConfigurationValid(bool) const
{
    // Specular in slot n needs at least n + 1 lights: bit 31, slot 1, fails with a count of 1 and
    // passes this step with 2.
    const unsigned int uLc = GetField(c_uLightCountBit, c_uLightCountWidth);
    if (GetField(27, 1) && uLc == 0)
        return false;
    if (GetField(31, 1) && uLc < 2)
        return false;
    if (GetField(39, 1) && uLc < 4)
        return false;
    if (GetField(35, 1) && uLc < 3)
        return false;
    // Kind 0 means an empty slot, and slots must fill from 0 up without a gap. Kinds 1, 1, 0, 1
    // fail at the last of the three checks.
    const unsigned int uT0 = GetField(24, 3), uT1 = GetField(28, 3), uT2 = GetField(32, 3), uT3 = GetField(36, 3);
    if (uT0 == 0 && (uT1 || uT2 || uT3))
        return false;
    if (uT1 == 0 && (uT2 || uT3))
        return false;
    if (uT2 == 0 && uT3)
        return false;
    const bool bNeedsLight = _HasParametersNeedingLight();
    // Counts 5 to 7 fit the field but do not count as lit.
    const bool bLit = uLc >= 1 && uLc <= 4;
    const bool bSkinning = GetField(c_uSkinningBit, 1) != 0;
    const bool bInstances = GetField(c_uInstanceWorldBit, 1) != 0;
    // These keys take no light, skinning or instancing, yet a count of 0 or 5 to 7 passes because
    // it is not lit.
    if (GetField(c_uUseForParticlesBit, 1) || GetField(c_uNoVertexTransformBit, 1))
        return !bSkinning && !bInstances && !bNeedsLight && !bLit;
    return !(bSkinning && bInstances) && (bLit || !bNeedsLight);
}

void qCShaderCompileParam::BuildParamsDebugString(qCTString<char>& a_rsOut) const
{
    a_rsOut.Clear();
    qCShaderCompileParamOut oOut;
    BuildCompileParams(oOut);
    for (unsigned int i = 0; i < oOut.GetCount(); ++i)
    {
        char const* sz = oOut.GetDefines()[i];
        // Flag defines hold no "=" and stay; only the valued ones can be dropped.
        if (std::strstr(sz, "=0"))
            continue;
        // Every define starts "-DSH_", which becomes "/".
        a_rsOut += "/";
        // Skips the five characters of the prefix: "-DSH_LIGHTS=1" ends up as "/LIGHTS=1".
        a_rsOut += sz + 5;
    }
}

qSShaderParamDesc const* qCShaderCompileParam::GetParamDescriptions()
{
    return g_oShaderParamDescs;
}

qSShaderParamDesc const* qCShaderCompileParam::FindParamDescription(qCTStr<char> const& a_rsName)
{
    // Lengths are compared first, so memcmp stays within both names and a mere prefix such as
    // "LightCoun" does not match. The result points into the static table; no match gives null.
    for (qSShaderParamDesc const& r : g_oShaderParamDescs)
        if (r.m_sName.GetLength() == a_rsName.GetLength() &&
            std::memcmp(r.m_sName.m_sz, a_rsName.m_sz, a_rsName.GetLength()) == 0)
            return &r;
    return nullptr;
}
