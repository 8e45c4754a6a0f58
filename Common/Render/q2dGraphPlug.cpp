// Plugs: registrations, stored forms, texts and panel geometry.
#include "Common/Render/q2dGraphPlug.h"

#include <cmath>

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/q2dGraph.h"
#include "Common/Serialization/qValueSerialization.h"

// Gives the plugs of graph nodes their reflection data, stored form, shader text and place on the
// editor panel. Serialization runs in layers: the base handles the common fields and the value
// template adds the default value behind them. The type-name and default-value methods return
// shader text, such as float2 and float2(0.000000, 0.000000). Geometry is computed on request from
// the owner's position, size and plug lists, so it follows a node that moves; without an owner a
// plug sits at the origin.
qIMPLEMENT_CLASS(qI2dGraphPlug);
qIMPLEMENT_CLASS(qC2dGraphPlugFloat);
qIMPLEMENT_CLASS(qC2dGraphPlugFloat2);
qIMPLEMENT_CLASS(qC2dGraphPlugFloat3);
qIMPLEMENT_CLASS(qC2dGraphPlugColor);
qIMPLEMENT_CLASS(qC2dGraphPlugBool);
qIMPLEMENT_CLASS(qC2dGraphPlugMatrix4);
qIMPLEMENT_CLASS(qCShaderGraphPlugTexture);
qIMPLEMENT_CLASS(qCShaderGraphPlugCubeMapTexture);

namespace q2dGraphPlugIds
{
// Member ids of the reflected plug items (stored by editors, never in object files).
constexpr unsigned int c_uName = 6045001;
constexpr unsigned int c_uComment = 6045002;
constexpr unsigned int c_uDefaultValue = 6045003;
} // namespace q2dGraphPlugIds

void qI2dGraphPlug::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Minor 1 is the version that has the comment. Serialize uses the same number when saving, so
    // the two must change together.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    // A meta-class other than the plug base's own gets the version but not the properties below.
    if (&a_roMetaClass != qCTRegisterClass<qI2dGraphPlug>::MetaClass())
        return;
    // The accessors are registered, not the field, so a name set through this property passes the
    // character check in UiSetName.
    _qRegisterAccessorProperty<qI2dGraphPlug>(a_roMetaClass, q2dGraphPlugIds::c_uName, "UiGetName/UiSetName"_qs,
                                              &qI2dGraphPlug::UiGetName, &qI2dGraphPlug::UiSetName)
        .SetLabel("Name"_qs);
    _qRegisterAccessorProperty<qI2dGraphPlug>(a_roMetaClass, q2dGraphPlugIds::c_uComment,
                                              "UiGetComment/UiSetComment"_qs, &qI2dGraphPlug::UiGetComment,
                                              &qI2dGraphPlug::UiSetComment)
        .SetLabel("Comment"_qs);
}

bool qI2dGraphPlug::Serialize(qISerializer& a_roSerializer)
{
    // The same calls load and save, so their order is the stored format. The first failure ends
    // the chain and the later fields are not touched.
    if (!qISerializable::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_uDirection, "")
        || !a_roSerializer.Serialize(m_sName, "") || !a_roSerializer.Serialize(m_pOwner, ""))
        return false;
    // Saving always writes the comment. When loading, the stored minor version decides: for 0 the
    // method returns true without reading a comment, and m_sComment stays as it was.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 1 : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    return uMinor < 1 || a_roSerializer.Serialize(m_sComment, "");
}

// One bad character rejects the whole text and leaves the old name: u_Tint is taken, u-Tint is
// ignored. An empty text skips the loop and clears the name.
void qI2dGraphPlug::UiSetName(qCTString<char> const& a_rsName)
{
    for (unsigned int u = 0; u < a_rsName.GetLength(); ++u)
    {
        char const c = a_rsName.m_sz[u];
        bool const bOk = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!bOk)
            return;
    }
    m_sName = a_rsName;
}

bool qI2dGraphPlug::UiIsNameEnabled(void const*) const
{
    // The length is tested first so that both characters exist. The bare prefix u_ already passes.
    return m_sName.GetLength() >= 2 && m_sName.m_sz[0] == 'u' && m_sName.m_sz[1] == '_';
}

qCVec2 qI2dGraphPlug::GetBestTangent(qCVec2 const&) const
{
    // A null owner makes the cast give null, so such a plug is treated as a node's.
    bool const bOfGraph = dynamic_cast<qC2dGraph const*>(m_pOwner) != nullptr;
    bool const bOut = m_uDirection == c_uOut;
    // Inside a graph its own plugs act the other way round, since its inputs feed nodes. So graph
    // inputs and node outputs get -200, graph outputs and node inputs get 200.
    return {(bOfGraph == bOut) ? 200.0f : -200.0f, 0.0f};
}

qCVec2 qI2dGraphPlug::GetPosition() const
{
    if (!m_pOwner)
        return {0.0f, 0.0f};
    qI2dGraphNode const& roNode = *m_pOwner;
    bool const bOut = m_uDirection == c_uOut;
    qCTVector<qI2dGraphPlug*> const& rvpList = bOut ? roNode.m_vpOutPlugs : roNode.m_vpInPlugs;
    // Stays 0 if the plug is not in its owner's list, which places it like the first one.
    unsigned int uIndex = 0;
    for (unsigned int u = 0; u < rvpList.GetLength(); ++u)
        if (rvpList[u] == this)
        {
            uIndex = u;
            break;
        }
    // One unit outside the box: outputs beyond the right edge, inputs before the left edge.
    float const fX = bOut ? roNode.m_vPos.m_fX + roNode.m_vSize.m_fX + 1.0f : roNode.m_vPos.m_fX - 1.0f;
    // The top 16 units are left free and the rest is split into one gap more than there are plugs.
    // For a node at y 0 with height 76 and two plugs, the remaining 60 units put them at 36 and
    // 56.
    float const fY = roNode.m_vPos.m_fY + 16.0f
        + (roNode.m_vSize.m_fY - 16.0f) * static_cast<float>(uIndex + 1) / static_cast<float>(rvpList.GetLength() + 1);
    return {fX, fY};
}

qCVec2 qI2dGraphPlug::GetBestBorderPosition(qCVec2 const& a_vTarget) const
{
    qCVec2 const vPos = GetPosition();
    if (!m_pOwner || dynamic_cast<qC2dGraph const*>(m_pOwner))
        return vPos;
    qCVec2 vTarget = a_vTarget;
    qCVec2 const vSize = GetSize();
    // Shifts the target by the plug's size. The x shift tests the y that was just shifted: from a
    // plug at (99, 36) with size 8, a target at (199, 36) becomes (199, 44) and then (207, 44).
    if (vTarget.m_fX > vPos.m_fX)
        vTarget.m_fY += vSize.m_fY;
    else if (vTarget.m_fX < vPos.m_fX)
        vTarget.m_fY -= vSize.m_fY;
    if (vTarget.m_fY > vPos.m_fY)
        vTarget.m_fX += vSize.m_fX;
    else if (vTarget.m_fY < vPos.m_fY)
        vTarget.m_fX -= vSize.m_fX;
    // Holds only when the target was the plug's own position, which gives no direction to step in.
    if (vTarget.m_fX == vPos.m_fX && vTarget.m_fY == vPos.m_fY)
        return vPos;
    float const fDx = vTarget.m_fX - vPos.m_fX, fDy = vTarget.m_fY - vPos.m_fY;
    float const fLength = std::sqrt(fDx * fDx + fDy * fDy);
    // A step of length one, or none at all when the distance is too small to divide by.
    qCVec2 const vStep = fLength > 0.0001f ? qCVec2(fDx / fLength, fDy / fLength) : qCVec2(0.0f, 0.0f);
    qI2dGraphNode const& roNode = *m_pOwner;
    // The comparisons are strict, so a point on the edge counts as outside and ends the loop
    // below.
    auto const Inside = [&roNode](qCVec2 const& a_v) {
        return a_v.m_fX > roNode.m_vPos.m_fX && a_v.m_fX < roNode.m_vPos.m_fX + roNode.m_vSize.m_fX
            && a_v.m_fY > roNode.m_vPos.m_fY && a_v.m_fY < roNode.m_vPos.m_fY + roNode.m_vSize.m_fY;
    };
    qCVec2 v = vPos;
    // Bounded: a box of huge floats must not hold the editor forever.
    unsigned int uSteps = 0;
    // The step is taken before the first test, so even a start outside the box moves one unit
    // towards the shifted target.
    do
        v = qCVec2(v.m_fX + vStep.m_fX, v.m_fY + vStep.m_fY);
    while (Inside(v) && ++uSteps < 1000000);
    return v;
}

template <class T>
bool qCT2dGraphPlug<T>::Serialize(qISerializer& a_roSerializer)
{
    // The base fields come first; if they fail, the default value is left untouched.
    return qI2dGraphPlug::Serialize(a_roSerializer) && _qSerializeVectorElement(a_roSerializer, m_tDefaultValue, "");
}

// The member is defined in this file only, so each value type has to be instantiated here for
// other files to link. A plug with a new value type needs its own line; the texture kinds carry no
// value and derive from qI2dGraphPlug directly.
template class qCT2dGraphPlug<float>;
template class qCT2dGraphPlug<qCVec2>;
template class qCT2dGraphPlug<qCVec3>;
template class qCT2dGraphPlug<qCColor>;
template class qCT2dGraphPlug<bool>;
template class qCT2dGraphPlug<qCMatrix4>;

namespace
{
template <class Plug>
void q2dGraphPlugRegister(qCMetaClass& a_roMetaClass, char const* a_szLabel, bool a_bValue)
{
    a_roMetaClass.SetLabel(qCTStr<char>(a_szLabel));
    // Decided at compile time: the texture plugs have no m_tDefaultValue, so for them this block
    // is discarded and only the label is set.
    if constexpr (requires(Plug& p) { p.m_tDefaultValue; })
    {
        if (a_bValue)
        {
            // A sample object yields the member's offset from the start of the complete plug, base
            // classes included.
            Plug const oSample;
            unsigned long const uOffset = static_cast<unsigned long>(
                reinterpret_cast<char const*>(&oSample.m_tDefaultValue) - reinterpret_cast<char const*>(&oSample));
            // decltype names the member's declared type, so the const of the sample does not get
            // into the registered type.
            qTRegisterAttribute<decltype(oSample.m_tDefaultValue)>(a_roMetaClass, q2dGraphPlugIds::c_uDefaultValue,
                                                                  "m_tDefaultValue"_qs, uOffset)
                .SetLabel("Default value"_qs);
        }
    }
}

// a_uCount must match the format's placeholders and the floats behind a_pf; a count other than 1
// to 3 reads four.
qCTString<char> q2dGraphPlugPrint(char const* a_szFormat, float const* a_pf, unsigned int a_uCount)
{
    qCTString<char> s;
    switch (a_uCount)
    {
    case 1: s.Print(a_szFormat, a_pf[0]); break;
    case 2: s.Print(a_szFormat, a_pf[0], a_pf[1]); break;
    case 3: s.Print(a_szFormat, a_pf[0], a_pf[1], a_pf[2]); break;
    default: s.Print(a_szFormat, a_pf[0], a_pf[1], a_pf[2], a_pf[3]); break;
    }
    return s;
}
} // namespace

#define _q2dPLUG_STATIC(Class, Label)                                                                            \
    void Class::StaticConstructor(qCMetaClass& a_roMetaClass) { q2dGraphPlugRegister<Class>(a_roMetaClass, Label, true); }

_q2dPLUG_STATIC(qC2dGraphPlugFloat, "Float plug")
_q2dPLUG_STATIC(qC2dGraphPlugFloat2, "Float2 plug")
_q2dPLUG_STATIC(qC2dGraphPlugFloat3, "Float3 plug")
_q2dPLUG_STATIC(qC2dGraphPlugColor, "Color plug")
_q2dPLUG_STATIC(qC2dGraphPlugBool, "Bool plug")
_q2dPLUG_STATIC(qC2dGraphPlugMatrix4, "Matrix4 plug")
_q2dPLUG_STATIC(qCShaderGraphPlugTexture, "Texture plug")
_q2dPLUG_STATIC(qCShaderGraphPlugCubeMapTexture, "CubeMapTexture plug")
#undef _q2dPLUG_STATIC

char const* qC2dGraphPlugFloat::GetTypeName() const { return "float"; }
char const* qC2dGraphPlugFloat2::GetTypeName() const { return "float2"; }
char const* qC2dGraphPlugFloat3::GetTypeName() const { return "float3"; }
char const* qC2dGraphPlugColor::GetTypeName() const { return "float4"; }
char const* qC2dGraphPlugBool::GetTypeName() const { return "bool"; }
// Node files call this kind matrix4; only the shader text says float4x4.
char const* qC2dGraphPlugMatrix4::GetTypeName() const { return "float4x4"; }
char const* qCShaderGraphPlugTexture::GetTypeName() const { return "sampler2D"; }
char const* qCShaderGraphPlugCubeMapTexture::GetTypeName() const { return "samplerCube"; }

qCColor qC2dGraphPlugFloat::GetColor() const { return q2dGraphColors::DarkBlue; }
qCColor qC2dGraphPlugFloat2::GetColor() const { return qColors::DarkGreen; }
qCColor qC2dGraphPlugFloat3::GetColor() const { return qColors::DarkGray; }
qCColor qC2dGraphPlugColor::GetColor() const { return q2dGraphColors::DarkRed; }
qCColor qC2dGraphPlugBool::GetColor() const { return q2dGraphColors::Orange; }
qCColor qC2dGraphPlugMatrix4::GetColor() const { return qColors::Cyan; }
qCColor qCShaderGraphPlugTexture::GetColor() const { return q2dGraphColors::Brown; }
// The same orange as the bool plug, so colour alone does not tell these two kinds apart.
qCColor qCShaderGraphPlugCubeMapTexture::GetColor() const { return q2dGraphColors::Orange; }

qCTString<char> qC2dGraphPlugFloat::GetDefaultValueAsString() const
{
    // %f prints six decimals, so 0.5 reads 0.500000. The single float is passed as an array of
    // one.
    return q2dGraphPlugPrint("%f", &m_tDefaultValue, 1);
}

qCTString<char> qC2dGraphPlugFloat2::GetDefaultValueAsString() const
{
    // Copied member by member, so nothing depends on how qCVec2 lays out its fields.
    float const af[2] = {m_tDefaultValue.m_fX, m_tDefaultValue.m_fY};
    return q2dGraphPlugPrint("float2(%f, %f)", af, 2);
}

qCTString<char> qC2dGraphPlugFloat3::GetDefaultValueAsString() const
{
    float const af[3] = {m_tDefaultValue.m_fX, m_tDefaultValue.m_fY, m_tDefaultValue.m_fZ};
    return q2dGraphPlugPrint("float3(%f, %f, %f)", af, 3);
}

qCTString<char> qC2dGraphPlugColor::GetDefaultValueAsString() const
{
    float const af[4] = {m_tDefaultValue.m_fR, m_tDefaultValue.m_fG, m_tDefaultValue.m_fB, m_tDefaultValue.m_fA};
    return q2dGraphPlugPrint("float4(%f, %f, %f, %f)", af, 4);
}

qCTString<char> qC2dGraphPlugBool::GetDefaultValueAsString() const
{
    return qCTString<char>(m_tDefaultValue ? "true" : "false");
}

qCTString<char> qC2dGraphPlugMatrix4::GetDefaultValueAsString() const
{
    qCTString<char> s("float4x4(");
    for (unsigned int r = 0; r < 4; ++r)
    {
        // The separator goes in front of rows 1 to 3, which leaves no comma before the first row
        // or after the last.
        s += r ? ", " : "";
        s += q2dGraphPlugPrint("float4(%f, %f, %f, %f)", m_tDefaultValue.m_af[r], 4).m_sz;
    }
    s += ")";
    return s;
}

// No value is stored for textures, so the text is the same for each such plug.
qCTString<char> qCShaderGraphPlugTexture::GetDefaultValueAsString() const { return qCTString<char>("sampler2D()"); }
qCTString<char> qCShaderGraphPlugCubeMapTexture::GetDefaultValueAsString() const { return qCTString<char>("samplerCube()"); }
