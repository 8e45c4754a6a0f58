// Halo and advanced lens flares: their settings, stored forms and quads.
#include "Common/Engine/qLensFlareKinds.h"

#include <cmath>

#include "Common/Basis/qCamera.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Math/qBox2.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Serialization/qValueSerialization.h"

// Turns a light's emission into lens flare quads of two kinds. Settings objects carry the
// reflected and stored parameters and load their material and texture after a successful read;
// OnSettingsChanged hands those to the runtime's quad. To build a mesh, a runtime first gets
// position, direction and faded intensity from _ComputeEmission, then stops at the first test that
// leaves nothing to draw, and otherwise appends one quad through AddQuad. The halo projects a
// world-space size around the light, while the advanced flare is placed and sized in screen space
// and dimmed by two angles.
qIMPLEMENT_CLASS(qCHaloLensFlareSettings);
qIMPLEMENT_CLASS(qCHaloLensFlareRuntime);
qIMPLEMENT_CLASS(qCAdvancedLensRenderQuadParam);
qIMPLEMENT_CLASS(qCAdvancedLensFlareSettings);
qIMPLEMENT_CLASS(qCAdvancedLensFlareRuntime);

namespace qLensFlareKindsLocal
{
constexpr float c_fPi = 3.1415927f;

// The member's byte offset is measured on a default-built object, since offsetof cannot take a
// pointer to member. The attribute is returned so that callers can chain constraints and help
// text.
template <class V, class C>
qIMetaAttribute& AddAttribute(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName, V C::*a_pMember,
                              char const* a_szLabel, qCUnit const* a_pUnit = nullptr)
{
    C const o;
    unsigned long const uOffset =
        static_cast<unsigned long>(reinterpret_cast<char const*>(&(o.*a_pMember)) - reinterpret_cast<char const*>(&o));
    qIMetaAttribute& r = qTRegisterAttribute<V>(a_roMetaClass, a_uId, qCTStr<char>(a_szName, true, true), uOffset);
    // Without a label the attribute keeps its own: m_fSize is registered with none and still shows
    // as "Size".
    if (a_szLabel != nullptr)
        r.SetLabel(qCTStr<char>(a_szLabel, true, true));
    if (a_pUnit != nullptr)
        r.SetUnit(*a_pUnit);
    return r;
}

// NaN lands on the lower bound.
float Clamp(float a_f, float a_fMin, float a_fMax)
{
    // NaN fails every comparison, so the negated test catches it here; a plain a_f < a_fMin would
    // let it through.
    if (!(a_f >= a_fMin))
        return a_fMin;
    return a_f > a_fMax ? a_fMax : a_f;
}

bool SerializeVec2(qISerializer& s, qCVec2& a_rv)
{
    return s.Serialize(a_rv.m_fX, "") && s.Serialize(a_rv.m_fY, "");
}

bool SerializeVec3(qISerializer& s, qCVec3& a_rv)
{
    return s.Serialize(a_rv.m_fX, "") && s.Serialize(a_rv.m_fY, "") && s.Serialize(a_rv.m_fZ, "");
}

void Ramp(qCFloatRamp& a_ro, float a_fAt0, float a_fAt1)
{
    // Callers of EvalAt clamp or divide their input into 0 to 1, so these two keys span it.
    a_ro.SetOrInsertAt(0.0f, a_fAt0);
    a_ro.SetOrInsertAt(1.0f, a_fAt1);
}

template <class T>
void Load(qCTResourceRef<T>& a_rr, qCTResourcePtr<T>& a_rp, qCRscRequest const& a_roRequest)
{
    // Reset first, so a reference that has become empty does not leave the former resource behind.
    a_rp = qCTResourcePtr<T>();
    if (a_rr.IsEmpty())
        return;
    a_rr.Load(&a_roRequest);
    a_rp = a_rr.m_ptrResource;
}

// The rectangle (x +- w, y +- h) touches the screen square.
bool TouchesScreen(float a_fX, float a_fY, float a_fW, float a_fH)
{
    // Touching edges count: x = 1.05 with w = 0.1 starts at 0.95 and is kept. A NaN fails the test
    // and drops the quad.
    return a_fX - a_fW <= 1.0f && a_fX + a_fW >= -1.0f && a_fY - a_fH <= 1.0f && a_fY + a_fH >= -1.0f;
}

// The texture centred and upright: the least corner takes (0.5 - cx/2, 0.5 + cy/2).
void AddQuad(qSTriangleMesh& a_roMesh, float a_fX, float a_fY, float a_fW, float a_fH, float a_fAngle,
             qCVec2 const& a_vClamp, qCColor const& a_cColor)
{
    // V runs downwards from the least corner. A clamp of (0.5, 1) gives (0.25, 1) to (0.75, 0),
    // the middle half of the texture.
    qCBox2 oTexture;
    oTexture.m_v2Min = qCVec2(0.5f - a_vClamp.m_fX * 0.5f, 0.5f + a_vClamp.m_fY * 0.5f);
    oTexture.m_v2Max = qCVec2(0.5f + a_vClamp.m_fX * 0.5f, 0.5f - a_vClamp.m_fY * 0.5f);
    // The clamp shrinks the quad along with its texture rectangle, so the image is cropped and not
    // stretched.
    qSVertex* const pV = a_roMesh.Add2dQuadXY(qCVec2(a_fX, a_fY), qCVec2(a_fW * a_vClamp.m_fX, a_fH * a_vClamp.m_fY),
                                              a_fAngle, oTexture);
    for (unsigned int k = 0; k < 4; ++k)
        pV[k].m_cColor = a_cColor;
}
} // namespace qLensFlareKindsLocal

using namespace qLensFlareKindsLocal;

// ---------------------------------------------------------------- halo

void qCHaloLensFlareSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qCHaloLensFlareSettings;
    a_roMetaClass.SetLabel("Halo lens flare"_qs);
    // The minor number must match the one Serialize uses when saving, because a later load decides
    // by it which fields to read.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    // Serialize and SetSize do not apply this minimum, so BuildMesh tests the size itself.
    AddAttribute(a_roMetaClass, 132509483, "m_fSize", &C::m_fSize, nullptr, &qCUnit::M)
        .AddConstraint(*new qCTMinMetaConstraint<float>(0.0f));
    AddAttribute(a_roMetaClass, 132509484, "m_fAspectRatio", &C::m_fAspectRatio, "Width/height ratio", &qCUnit::Ratio)
        .SetHelp("The flare is square with a width/height ratio of 100%"_qs);
    AddAttribute(a_roMetaClass, 132509485, "m_oColor", &C::m_oColor, nullptr);
    AddAttribute(a_roMetaClass, 132509486, "m_v3WorldOffset", &C::m_v3WorldOffset, nullptr, &qCUnit::M);
    AddAttribute(a_roMetaClass, 132509487, "m_fRotation", &C::m_fRotation, nullptr, &qCUnit::Rad);
    AddAttribute(a_roMetaClass, 132751482, "m_oIntensityToRadius", &C::m_oIntensityToRadius, nullptr);
    AddAttribute(a_roMetaClass, 197297629, "m_oAngleToRadius", &C::m_oAngleToRadius, nullptr);
    AddAttribute(a_roMetaClass, 149074413, "m_v2TextureClamp", &C::m_v2TextureClamp, "Texture clamp", &qCUnit::Ratio);
}

// Names a default material without filling m_pMaterial; until _LoadResources has run, BuildMesh
// appends nothing.
qCHaloLensFlareSettings::qCHaloLensFlareSettings() : m_rrMaterial("samples"_qs, "Lens1.mat.ot"_qs)
{
    // The size follows the intensity by default, while facing has no effect. Files older than
    // either ramp leave these values in place.
    Ramp(m_oIntensityToRadius, 0.0f, 1.0f);
    Ramp(m_oAngleToRadius, 1.0f, 1.0f);
}

bool qCHaloLensFlareSettings::Serialize(qISerializer& s)
{
    if (!qILensFlareRsSettings::Serialize(s))
        return false;
    // Saving writes the newest layout; loading follows the minor version found in the file.
    unsigned int const uMinor = s.IsSaving() ? 3 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // The fields carry no names, so their order is the format. A new field goes at the end behind
    // its own minor test; a minor 1 file stops after the intensity ramp.
    bool const bOk =
        s.Serialize(m_fSize, "") && m_rrMaterial.Serialize(s, "") && m_rrTexture.Serialize(s, "") &&
        qSTSerialize<qCColor>::Serialize(s, m_oColor, "") && s.Serialize(m_fAspectRatio, "") &&
        SerializeVec3(s, m_v3WorldOffset) && s.Serialize(m_fRotation, "") &&
        (uMinor < 1 || m_oIntensityToRadius.Serialize(s, "")) && (uMinor < 2 || SerializeVec2(s, m_v2TextureClamp)) &&
        (uMinor < 3 || m_oAngleToRadius.Serialize(s, ""));
    if (bOk && !s.IsSaving())
        _LoadResources();
    return bOk;
}

void qCHaloLensFlareSettings::_LoadResources()
{
    Load(m_rrMaterial, m_pMaterial, qCRscRequest::DefaultMaterial);
    Load(m_rrTexture, m_pTexture, qCRscRequest::Default);
}

void qCHaloLensFlareSettings::BuildShortName(qCTString<char>& a_rsOut) const
{
    a_rsOut = m_rrTexture.GetFileName();
}

qIMetaClass* qCHaloLensFlareSettings::GetRuntimeClass() const
{
    // GetHalo casts the settings without a check, so this pairing of classes must hold.
    return qCTRegisterClass<qCHaloLensFlareRuntime>::MetaClass();
}

float qCHaloLensFlareSettings::GetDynamicSize(float a_fIntensity, float a_fFacing) const
{
    // Intensity above 1 does not enlarge the halo further, and a light facing away takes the angle
    // ramp's value at 0.
    return m_oIntensityToRadius.EvalAt(Clamp(a_fIntensity, 0.0f, 1.0f)) * m_fSize *
           m_oAngleToRadius.EvalAt(Clamp(a_fFacing, 0.0f, 1.0f));
}

void qCHaloLensFlareRuntime::OnSettingsChanged()
{
    if (qCHaloLensFlareSettings const* const p = GetHalo())
        qLensFlare::TakeMaterialAndTexture(*this, p->m_pMaterial, p->m_pTexture);
}

void qCHaloLensFlareRuntime::BuildMesh(qSTriangleMesh& a_roMesh, qCMatrix4 const& a_mViewProj,
                                       qCCamera const& a_roCamera, float a_fAspect,
                                       qCTResourcePtr<qCRenderTarget> const& a_rpDepth, bool a_bOcclusion) const
{
    // Stays ahead of the early returns: through the pool this also updates the occlusion query's
    // position and enabled state, even when no quad follows.
    qSLensFlareEmissionParam oEmission;
    _ComputeEmission(oEmission);
    qCHaloLensFlareSettings const* const pSettings = GetHalo();
    if (pSettings == nullptr || pSettings->m_pMaterial.Get() == nullptr)
        return;
    qCColor const& c = pSettings->m_oColor;
    float const fAlpha = c.m_fA * oEmission.m_fIntensity;
    if (fAlpha == 0.0f || c.m_fR + c.m_fG + c.m_fB == 0.0f)
        return;
    // 1 when the light points straight at the viewer: view (0, 0, 1) and direction (0, 0, -1).
    // Facing away gives -1, which GetDynamicSize clamps to 0.
    float const fFacing = -qLensFlare::ViewDirection(a_roCamera).Dot(oEmission.m_vDirection);
    float const fSize = pSettings->GetDynamicSize(oEmission.m_fIntensity, fFacing);
    if (!(fSize > 0.0f))
        return;
    qCVec3 const vP = oEmission.m_vPosition + pSettings->m_v3WorldOffset;
    qCVec3 const vC = a_mViewProj.TransformPointH(vP);
    // A point behind the eye projects to a depth above 1 and is dropped here; the negated form
    // drops NaN too.
    if (!(vC.m_fZ <= 1.0f))
        return;
    // A second point, fSize to the camera's left, is projected as well. Its screen distance from
    // the centre is the half width, so perspective is included: size 1 at 10 units under a 90
    // degree field gives 0.1.
    qCVec3 const vE = a_mViewProj.TransformPointH(vP + a_roCamera.GetLeftDir() * fSize);
    qCVec3 const vD = vC - vE;
    float const fW = std::sqrt(vD.Dot(vD));
    // The view's aspect makes up for the wider screen: half width 0.1 at 16/9 and ratio 1 gives
    // half height 0.178, equal in pixels.
    float const fH = a_fAspect * fW * pSettings->m_fAspectRatio;
    if (!TouchesScreen(vC.m_fX, vC.m_fY, fW, fH))
        return;
    // Comes last, so the depth target is read just for halos that would otherwise be drawn.
    if (a_bOcclusion && qLensFlare::IsDepthOcclusionOn() && a_rpDepth.Get() != nullptr &&
        _IsPointOccluded(vP, a_mViewProj, a_roCamera, a_rpDepth))
        return;
    AddQuad(a_roMesh, vC.m_fX, vC.m_fY, fW, fH, pSettings->m_fRotation, pSettings->m_v2TextureClamp,
            qCColor(c.m_fR, c.m_fG, c.m_fB, fAlpha));
}

// ---------------------------------------------------------------- advanced

void qCAdvancedLensRenderQuadParam::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qCAdvancedLensRenderQuadParam;
    a_roMetaClass.SetLabel("Advanced lens quad"_qs);
    // The lower limit keeps the maximum usable as a divisor in BuildMesh.
    AddAttribute(a_roMetaClass, 239194156, "m_fEmissionAngleMax", &C::m_fEmissionAngleMax, "Emission max", &qCUnit::Rad)
        .AddConstraint(*new qCTClampMetaConstraint<float>(0.01f, c_fPi));
    AddAttribute(a_roMetaClass, 239194157, "m_oEmissionAngleIntensity", &C::m_oEmissionAngleIntensity, "Emission ramp");
    AddAttribute(a_roMetaClass, 239194158, "m_fIncidenceAngleMax", &C::m_fIncidenceAngleMax, "Incidence max",
                 &qCUnit::Rad)
        .AddConstraint(*new qCTClampMetaConstraint<float>(0.01f, c_fPi));
    AddAttribute(a_roMetaClass, 239194159, "m_oIncidenceAngleIntensity", &C::m_oIncidenceAngleIntensity,
                 "Incidence ramp");
    AddAttribute(a_roMetaClass, 239194160, "m_cColor", &C::m_cColor, "Color");
    AddAttribute(a_roMetaClass, 239194161, "m_v2TextureClamp", &C::m_v2TextureClamp, "Texture clamp", &qCUnit::Ratio);
    AddAttribute(a_roMetaClass, 239194154, "m_fScreenHalfHeight", &C::m_fScreenHalfHeight, "Screen height",
                 &qCUnit::Ratio)
        .AddConstraint(*new qCTClampMetaConstraint<float>(0.0f, 100.0f));
    qIMetaAttribute& roRatio = AddAttribute(a_roMetaClass, 239194155, "m_fWidthHeightRatio", &C::m_fWidthHeightRatio,
                                            "Width/height ratio", &qCUnit::Ratio);
    roRatio.AddConstraint(*new qCTClampMetaConstraint<float>(0.0f, 100.0f));
    roRatio.SetHelp("The flare is square with a width/height ratio of 100%"_qs);
    AddAttribute(a_roMetaClass, 239194151, "m_fImageRotation", &C::m_fImageRotation, "Image rotation", &qCUnit::Rad);
    AddAttribute(a_roMetaClass, 239194152, "m_fRotationOffset", &C::m_fRotationOffset, "Rotation offset", &qCUnit::Rad);
    // No range here, because negative values are meaningful: they mirror the quad through the
    // screen centre.
    AddAttribute(a_roMetaClass, 239194153, "m_fDispersal", &C::m_fDispersal, "Dispersal", &qCUnit::Ratio);
}

qCAdvancedLensRenderQuadParam::qCAdvancedLensRenderQuadParam() : m_rrMaterial("samples"_qs, "Lens1.mat.ot"_qs)
{
    Ramp(m_oEmissionAngleIntensity, 1.0f, 1.0f);
    Ramp(m_oIncidenceAngleIntensity, 1.0f, 1.0f);
}

bool qCAdvancedLensRenderQuadParam::Serialize(qISerializer& s, char const*)
{
    // Holds the current version for saving; a load overwrites it with the file's own.
    unsigned int uVersion = c_uVersion;
    if (!s.Serialize(uVersion, ""))
        return false;
    if (uVersion > c_uVersion)
        return false;                       // written by a later program: not ours to guess
    bool bOk = m_rrMaterial.Serialize(s, "") && (uVersion == 0 || m_rrTexture.Serialize(s, "")) &&
               s.Serialize(m_fEmissionAngleMax, "") && m_oEmissionAngleIntensity.Serialize(s, "") &&
               s.Serialize(m_fIncidenceAngleMax, "") && m_oIncidenceAngleIntensity.Serialize(s, "") &&
               qSTSerialize<qCColor>::Serialize(s, m_cColor, "");
    if (bOk && uVersion < 2)
    {
        // Before version 2 a size pair was stored: (0.4, 0.2) becomes half height 0.2 and ratio 2.
        qCVec2 vSize;
        bOk = SerializeVec2(s, vSize);
        m_fScreenHalfHeight = vSize.m_fY;
        m_fWidthHeightRatio = vSize.m_fX / vSize.m_fY;
    }
    else if (bOk)
        bOk = s.Serialize(m_fScreenHalfHeight, "") && s.Serialize(m_fWidthHeightRatio, "");
    // A flag stored since version 3 and not kept. It must still be read and written, or the
    // texture clamp after it would shift by one value.
    bool bUnused = true;
    bOk = bOk && s.Serialize(m_fImageRotation, "") && s.Serialize(m_fDispersal, "") &&
          (uVersion < 3 || s.Serialize(bUnused, "")) && (uVersion < 4 || SerializeVec2(s, m_v2TextureClamp)) &&
          (uVersion < 5 || s.Serialize(m_fRotationOffset, ""));
    if (bOk && !s.IsSaving())
    {
        // The editor's limits, kept for data that never went through it: a
        // maximum of 0 would divide the ramp's input by zero.
        m_fEmissionAngleMax = Clamp(m_fEmissionAngleMax, 0.01f, c_fPi);
        m_fIncidenceAngleMax = Clamp(m_fIncidenceAngleMax, 0.01f, c_fPi);
        m_fScreenHalfHeight = Clamp(m_fScreenHalfHeight, 0.0f, 100.0f);
        // Also catches the infinite or NaN ratio that an old size pair with zero height produces.
        m_fWidthHeightRatio = Clamp(m_fWidthHeightRatio, 0.0f, 100.0f);
        _LoadResources();
    }
    return bOk;
}

void qCAdvancedLensRenderQuadParam::_LoadResources()
{
    Load(m_rrMaterial, m_pMaterial, qCRscRequest::DefaultMaterial);
    Load(m_rrTexture, m_pTexture, qCRscRequest::Default);
}

void qCAdvancedLensRenderQuadParam::BuildMesh(qSTriangleMesh& a_roMesh, qCMatrix4 const& a_mViewProj,
                                              qCCamera const& a_roCamera, float a_fAspect,
                                              qSLensFlareEmissionParam const& a_roEmission, bool) const
{
    qCVec3 const vView = qLensFlare::ViewDirection(a_roCamera);
    float const fIntensity = a_roEmission.m_fIntensity;
    float const fAlpha = m_cColor.m_fA * fIntensity;
    if (fAlpha == 0.0f || m_cColor.m_fR + m_cColor.m_fG + m_cColor.m_fB == 0.0f)
        return;
    qCVec3 const vToEye = a_roCamera.m_vPos - a_roEmission.m_vPosition;
    float const fLength2 = vToEye.Dot(vToEye);
    // A light closer than about 0.0017 units to the eye has no usable direction.
    if (!(fLength2 > 3e-6f))
        return;
    qCVec3 const vN = vToEye * (1.0f / std::sqrt(fLength2));
    // The angle between the light's axis and the line to the eye. Rounding can push the dot
    // product just past 1, where acos would return NaN, hence the clamp.
    float const fEmission = std::acos(Clamp(a_roEmission.m_vDirection.Dot(vN), -1.0f, 1.0f));
    if (fEmission > m_fEmissionAngleMax)
        return;
    // The return above keeps this quotient within 0 to 1.
    float const fE = m_oEmissionAngleIntensity.EvalAt(fEmission / m_fEmissionAngleMax);
    // The angle between the viewing direction and the line to the light; 0 when looking straight
    // at it.
    float const fIncidence = std::acos(Clamp(-vN.Dot(vView), -1.0f, 1.0f));
    if (fIncidence > m_fIncidenceAngleMax)
        return;
    float const fI = m_oIncidenceAngleIntensity.EvalAt(fIncidence / m_fIncidenceAngleMax);
    qCVec3 const vS = a_mViewProj.TransformPointH(a_roEmission.m_vPosition);
    if (!(vS.m_fZ <= 1.0f))
        return;
    float fX = vS.m_fX, fY = vS.m_fY;
    if (m_fRotationOffset != 0.0f)
    {
        float const fCos = std::cos(m_fRotationOffset), fSin = std::sin(m_fRotationOffset);
        // Kept apart from fX because the next line still needs the unrotated x.
        float const fRx = fCos * fX - fSin * fY;
        fY = fSin * fX + fCos * fY;
        fX = fRx;
    }
    // Slides the quad along the line through the screen centre: 1 is on the light, 0 the centre,
    // -1 the mirrored point.
    fX *= m_fDispersal;
    fY *= m_fDispersal;
    // Intensity enters here and in fAlpha, so a fading flare shrinks as it grows fainter.
    float const fH = fI * fE * fIntensity * m_fScreenHalfHeight;
    // Half height 0.2 with ratio 1 at 16/9 gives half width 0.1125, square in pixels. A zero
    // aspect yields zero width instead of a division by zero.
    float const fW = a_fAspect != 0.0f ? m_fWidthHeightRatio * fH / a_fAspect : 0.0f;
    if (!TouchesScreen(fX, fY, fW, fH))
        return;
    AddQuad(a_roMesh, fX, fY, fW, fH, m_fImageRotation, m_v2TextureClamp,
            qCColor(m_cColor.m_fR, m_cColor.m_fG, m_cColor.m_fB, fAlpha));
}

void qCAdvancedLensFlareSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Advanced lens flare"_qs);
    AddAttribute(a_roMetaClass, 6754, "m_oParam", &qCAdvancedLensFlareSettings::m_oParam, "Lens quad parameters");
}

bool qCAdvancedLensFlareSettings::Serialize(qISerializer& s)
{
    // The parameter set stores a version number of its own, so its layout can change without a new
    // class version here.
    return qILensFlareRsSettings::Serialize(s) && m_oParam.Serialize(s, "");
}

void qCAdvancedLensFlareSettings::BuildShortName(qCTString<char>& a_rsOut) const
{
    a_rsOut = m_oParam.m_rrTexture.GetFileName();
}

qIMetaClass* qCAdvancedLensFlareSettings::GetRuntimeClass() const
{
    return qCTRegisterClass<qCAdvancedLensFlareRuntime>::MetaClass();
}

void qCAdvancedLensFlareRuntime::OnSettingsChanged()
{
    if (qCAdvancedLensFlareSettings const* const p = GetAdvanced())
        qLensFlare::TakeMaterialAndTexture(*this, p->m_oParam.m_pMaterial, p->m_oParam.m_pTexture);
}

void qCAdvancedLensFlareRuntime::BuildMesh(qSTriangleMesh& a_roMesh, qCMatrix4 const& a_mViewProj,
                                           qCCamera const& a_roCamera, float a_fAspect,
                                           qCTResourcePtr<qCRenderTarget> const& a_rpDepth, bool a_bOcclusion) const
{
    qSLensFlareEmissionParam oEmission;
    _ComputeEmission(oEmission);
    qCAdvancedLensFlareSettings const* const pSettings = GetAdvanced();
    if (pSettings == nullptr || !(oEmission.m_fIntensity > 0.0f))
        return;
    // Taken before the build, so that the occlusion check can cut back exactly what this flare
    // appended and leave earlier quads in the mesh alone.
    unsigned int const uVertices = a_roMesh.GetNbVertices(), uTriangles = a_roMesh.GetNbTriangles();
    pSettings->m_oParam.BuildMesh(a_roMesh, a_mViewProj, a_roCamera, a_fAspect, oEmission, a_bOcclusion);
    if (a_bOcclusion && qLensFlare::IsDepthOcclusionOn())
        _CheckOcclusionOnMesh(oEmission, a_roMesh, a_mViewProj, a_roCamera, a_rpDepth, uVertices, uTriangles);
}
