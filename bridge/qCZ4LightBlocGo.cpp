// Light boxes: their placement, lights, clipboard and the lighting they give.
#include "bridge/qCZ4LightBlocGo.h"

#include <cmath>

#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"
#include "bridge/qCZ4DynamicLightSettings.h"
#include "bridge/qCZ4GameScene.h"

// Keeps a box-shaped light volume in step with its object's position, lists it in its game scene
// while it is registered and visible, and blends such boxes into render lights. Placement setters
// end in ComputeWorldBox or ForceRecenterGoOnWorldBox, which keep the local box, the position and
// the cached world box in agreement. The lighting function reads that cached box through GetCover,
// gathers weights per occlusion level, then fills each light slot from the highest level down
// until its weight reaches 1. Code that writes m_oLocalBox directly must call ComputeWorldBox
// before the next lighting pass.
qIMPLEMENT_CLASS(qCZ4LightBlocGo);

// Attributes reach members by offset, accessor properties go through a getter and setter pair.
// Items are looked up by their numeric ids, so changing an id makes the item unreachable under the
// old one.
void qCZ4LightBlocGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Light Box"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/omni-light.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // The category is a global, so it is saved here and put back at the end; otherwise
    // registrations that run later would start out under "Lights".
    qCTStr<char> const sOldCategory = g_sCurrentCategory;
    g_sCurrentCategory = "Lights"_qs;
    // This instance serves only to measure member offsets. It is never registered, so its
    // destructor finds it unlisted and touches no scene.
    qCZ4LightBlocGo const o;
    // The clamp acts on values set through the attribute. Serialize writes the member directly, so
    // a loaded level can exceed 10, which is why GetOcclusionBucket caps it again.
    qTRegisterAttribute<unsigned int>(a_roMetaClass, 260371261, "m_uOcclusionLevel"_qs, qLogicGoOffset(o, o.m_uOcclusionLevel))
        .AddConstraint(*new qCTClampMetaConstraint<unsigned int>(0u, c_uMaxOcclusionLevel));
    qTRegisterAttribute<qCColor>(a_roMetaClass, 260371262, "m_asLightConfig[0].m_cColor"_qs,
                                 qLogicGoOffset(o, o.m_asLightConfig[0].m_cColor))
        .SetLabel("Ambient Color"_qs);
    qTRegisterAttribute<qCColor>(a_roMetaClass, 260371263, "m_asLightConfig[1].m_cColor"_qs,
                                 qLogicGoOffset(o, o.m_asLightConfig[1].m_cColor))
        .SetLabel("Main Light Color"_qs);
    // The light stores a direction vector while this property exposes an orientation, so it needs
    // accessors that convert instead of a plain offset.
    _qRegisterAccessorProperty<qCZ4LightBlocGo>(a_roMetaClass, 260371264,
                                                "UI_GetMainLightOrientation/UI_SetMainLightOrientation"_qs,
                                                &qCZ4LightBlocGo::UI_GetMainLightOrientation,
                                                &qCZ4LightBlocGo::UI_SetMainLightOrientation)
        .SetLabel("Main Light Direction"_qs);
    qTRegisterAttribute<qCColor>(a_roMetaClass, 260371265, "m_asLightConfig[2].m_cColor"_qs,
                                 qLogicGoOffset(o, o.m_asLightConfig[2].m_cColor))
        .SetLabel("Back Light Color"_qs);
    _qRegisterAccessorProperty<qCZ4LightBlocGo>(a_roMetaClass, 260371266,
                                                "UI_GetBackLightOrientation/UI_SetBackLightOrientation"_qs,
                                                &qCZ4LightBlocGo::UI_GetBackLightOrientation,
                                                &qCZ4LightBlocGo::UI_SetBackLightOrientation)
        .SetLabel("Back Light Direction"_qs);
    qTRegisterMethod(a_roMetaClass, &qCZ4LightBlocGo::Sc_SetLightColor, 260371267, "Sc_SetLightColor"_qs, "Color"_qs,
                     "Index"_qs)
        .SetLabel("Set Light Color"_qs);
    _qRegisterAccessorProperty<qCZ4LightBlocGo>(a_roMetaClass, 260371268, "UI_GetBox/UI_SetBox"_qs,
                                                &qCZ4LightBlocGo::UI_GetBox, &qCZ4LightBlocGo::UI_SetBox);
    // These methods all take no argument and return nothing, so one table and one loop register
    // them. A method with parameters, such as Sc_SetLightColor, needs its own call that names
    // them.
    struct
    {
        void (qCZ4LightBlocGo::*m_pfMethod)();
        unsigned int m_uId;
        qCTStr<char> m_sName, m_sLabel, m_sIcon;
    } const aEditorMethods[] = {
        {&qCZ4LightBlocGo::UI_CopyLightConfigs, 260371269, "UI_CopyLightConfigs"_qs, "Copy Light Config"_qs, qIcons::UiCopy},
        {&qCZ4LightBlocGo::UI_PasteAllLightConfig, 260371270, "UI_PasteAllLightConfig"_qs, "All"_qs, qIcons::UiPaste},
        {&qCZ4LightBlocGo::UI_PasteAmbiantLightConfig, 260371271, "UI_PasteAmbiantLightConfig"_qs, "Ambiant"_qs, qIcons::UiPaste},
        {&qCZ4LightBlocGo::UI_PasteDirectionnalLightConfig, 260371272, "UI_PasteDirectionnalLightConfig"_qs,
         "Directionnal"_qs, qIcons::UiPaste},
        {&qCZ4LightBlocGo::UI_PasteBackLightConfig, 260371273, "UI_PasteBackLightConfig"_qs, "Backlight"_qs, qIcons::UiPaste},
    };
    for (auto const& r : aEditorMethods)
    {
        qIMetaMethod& ro = qTRegisterMethod(a_roMetaClass, r.m_pfMethod, r.m_uId, r.m_sName);
        ro.SetLabel(r.m_sLabel);
        ro.SetIcon(r.m_sIcon);
    }
    g_sCurrentCategory = sOldCategory;
}

// The scene's list holds plain pointers, so a box destroyed while listed must take itself out or
// leave a dangling entry.
qCZ4LightBlocGo::~qCZ4LightBlocGo()
{
    _List(false);
}

qCZ4LightBlocGo::qSClipboard& qCZ4LightBlocGo::GrabClipboard()
{
    // Built on the first call and kept until the process ends, so a copy outlives the box it was
    // taken from.
    static qSClipboard s_oClipboard;
    return s_oClipboard;
}

bool qCZ4LightBlocGo::Serialize(qISerializer& a_roSerializer)
{
    // The chain stops at the first failure, and its order is the stored layout: moving a term
    // would misread data already saved.
    bool bRead = qCPosRotGo::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_uOcclusionLevel, "") &&
                 m_oLocalBox.Serialize(a_roSerializer, "");
    for (unsigned int u = 0; bRead && u < c_uLightCount; ++u)
        bRead = qSTSerialize<qCColor>::Serialize(a_roSerializer, m_asLightConfig[u].m_cColor, "") &&
                m_asLightConfig[u].m_vDirection.Serialize(a_roSerializer, "");
    // The world box is not stored, so loading rebuilds it from the position and local box, even
    // after a read that failed part way.
    if (!a_roSerializer.IsSaving())
        ComputeWorldBox();
    return bRead;
}

// m_bListed makes a repeated request return early, so registering twice adds no duplicate entry.
void qCZ4LightBlocGo::_List(bool a_bListed)
{
    if (a_bListed == m_bListed)
        return;
    qCZ4GameScene* const pScene = dynamic_cast<qCZ4GameScene*>(GetScene());
    // Listing without a game scene leaves the flag false, so a later call can try again. Unlisting
    // goes on without one and just clears the flag.
    if (a_bListed && !pScene)
        return;
    if (a_bListed)
        pScene->m_vpLightBlocs.AddParam(this);
    else if (pScene)
        pScene->m_vpLightBlocs.FindAndRemove(this);
    m_bListed = a_bListed;
}

void qCZ4LightBlocGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    m_bRegistered = true;
    ComputeWorldBox();
    // A hidden box is registered but not listed; SetVisible(true) lists it later because
    // m_bRegistered is already set.
    if (IsVisible())
        _List(true);
}

void qCZ4LightBlocGo::OnGameUnregister()
{
    // Done before the base class unregisters, so the scene lookup in _List does not depend on what
    // that call leaves behind.
    _List(false);
    m_bRegistered = false;
    qCPosRotGo::OnGameUnregister();
}

void qCZ4LightBlocGo::SetVisible(bool a_bVisible)
{
    // The comparison must come before the base class call updates the visibility; afterwards both
    // sides would agree and the list would never follow.
    if (a_bVisible != IsVisible() && m_bRegistered)
        _List(a_bVisible);
    qCPosRotGo::SetVisible(a_bVisible);
}

void qCZ4LightBlocGo::SetInitialPos(qCVec3 const& a_v)
{
    qCPosRotGo::SetInitialPos(a_v);
    ComputeWorldBox();
}

void qCZ4LightBlocGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCPosRotGo::SetInitialRot(a_q);
    ComputeWorldBox();
}

void qCZ4LightBlocGo::SetLightConfig(qSLightConfig const& a_roConfig, unsigned int a_uIndex)
{
    if (a_uIndex < c_uLightCount)
        m_asLightConfig[a_uIndex] = a_roConfig;
}

void qCZ4LightBlocGo::Sc_SetLightColor(qCColor const& a_roColor, unsigned int a_uIndex)
{
    if (a_uIndex < c_uLightCount)
        m_asLightConfig[a_uIndex].m_cColor = a_roColor;
}

// The index is not checked here or in _SetOrientation; the accessors pass the constants 0 to 2.
qCQuaternion qCZ4LightBlocGo::_GetOrientation(unsigned int a_uIndex) const
{
    return qCQuaternion::FromAtAndUp(m_asLightConfig[a_uIndex].m_vDirection, qCVec3(0.0f, 1.0f, 0.0f));
}

// Only the forward axis is kept. Any roll in the quaternion is lost, and _GetOrientation rebuilds
// one from the world's up axis.
void qCZ4LightBlocGo::_SetOrientation(unsigned int a_uIndex, qCQuaternion const& a_q)
{
    m_asLightConfig[a_uIndex].m_vDirection = a_q.ComputeAt();
}

void qCZ4LightBlocGo::UI_CopyLightConfigs()
{
    qSClipboard& ro = GrabClipboard();
    ro.m_bCopied = true;
    for (unsigned int u = 0; u < c_uLightCount; ++u)
        ro.m_asLights[u] = m_asLightConfig[u];
}

// Source and target slot are the same, so a main light cannot be pasted over a back light.
void qCZ4LightBlocGo::_Paste(unsigned int a_uIndex)
{
    qSClipboard const& ro = GrabClipboard();
    if (ro.m_bCopied)
        m_asLightConfig[a_uIndex] = ro.m_asLights[a_uIndex];
}

void qCZ4LightBlocGo::UI_PasteAllLightConfig()
{
    for (unsigned int u = 0; u < c_uLightCount; ++u)
        _Paste(u);
}

void qCZ4LightBlocGo::SetLocalBox(qCBox3 const& a_roBox)
{
    m_oLocalBox = a_roBox;
    ComputeWorldBox();
}

// The box is held under an identity matrix just long enough for the recentring to derive the
// position and local box from it. While a recentring is running, only the world box changes.
void qCZ4LightBlocGo::SetWorldBox(qCBox3 const& a_roBox)
{
    m_oWorldBox = qCOBox3(qCMatrix4::Identity, a_roBox);
    if (!m_bRecentering)
        ForceRecenterGoOnWorldBox();
}

void qCZ4LightBlocGo::ComputeWorldBox()
{
    if (!m_bRecentering)
        ForceComputeWorldBox();
}

void qCZ4LightBlocGo::ForceComputeWorldBox()
{
    qCMatrix4 m = qCMatrix4::Identity;
    // Only the translation is filled in. GetWorldBox relies on this when it adds the translation
    // to the extents instead of transforming corners.
    m.SetRow(3, GetPos());
    m_oWorldBox = qCOBox3(m, m_oLocalBox);
}

void qCZ4LightBlocGo::RecenterGoOnWorldBox()
{
    if (!m_bRecentering)
        ForceRecenterGoOnWorldBox();
}

// Makes the local box symmetric about the object. For a world box from (2, 4, 6) to (6, 5, 16),
// the half size is (2, 0.5, 5), the local box runs from (-2, -0.5, -5) to (2, 0.5, 5) and the
// object moves to (4, 4.5, 11).
void qCZ4LightBlocGo::ForceRecenterGoOnWorldBox()
{
    // The world box's corners are its extents placed by its matrix.
    qCVec3 const vMin = m_oWorldBox.m_m4Transform.TransformPoint(m_oWorldBox.m_b3Box.m_v3Min);
    qCVec3 const vMax = m_oWorldBox.m_m4Transform.TransformPoint(m_oWorldBox.m_b3Box.m_v3Max);
    qCVec3 const vHalf = (vMax - vMin) * 0.5f;
    m_oLocalBox = qCBox3(-vHalf, vHalf);
    // With the flag set, the ComputeWorldBox call inside SetInitialPos does nothing; the world box
    // is rebuilt once, by the forced call after it.
    m_bRecentering = true;
    SetInitialPos((vMin + vMax) * 0.5f);
    ForceComputeWorldBox();
    m_bRecentering = false;
}

// Each side moves by half of the size change. A box from 0 to 2 scaled by 2 has half size 1 and
// grows by 1 each way, to -1 and 3. A factor of 0 collapses the axis to its centre, after which
// the box covers nothing.
void qCZ4LightBlocGo::Scale(qCVec3 const& a_vFactor)
{
    qCVec3 const vHalf = m_oLocalBox.GetExtent() * 0.5f;
    qCVec3 const vGrow(a_vFactor.m_fX * vHalf.m_fX - vHalf.m_fX, a_vFactor.m_fY * vHalf.m_fY - vHalf.m_fY,
                       a_vFactor.m_fZ * vHalf.m_fZ - vHalf.m_fZ);
    m_oLocalBox.m_v3Max = m_oLocalBox.m_v3Max + vGrow;
    m_oLocalBox.m_v3Min = m_oLocalBox.m_v3Min - vGrow;
    ComputeWorldBox();
}

void qCZ4LightBlocGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCPosRotGo::DebugDraw(a_roRenderer, a_roInfo);
    qCBox3 const oBox = GetWorldBox();
    qCVec3 const vCentre = oBox.GetCenter();
    qCImDrawOpt oOptions(a_roInfo.m_oDefaultOptions);
    qCColor const& rcAmbient = m_asLightConfig[0].m_cColor;
    bool const bEmphasis = a_roInfo.m_bEmphasis || a_roInfo.m_bSecondaryEmphasis;
    oOptions.m_cColor = bEmphasis ? qCColor(0.0f, 1.0f, 0.0f, 1.0f) : qCColor(1.0f, 0.0f, 0.0f, 1.0f);
    a_roRenderer.DrawAABox(oBox, oOptions);
    oOptions.m_cColor = rcAmbient;
    if (bEmphasis)
        a_roRenderer.DrawLightStar(vCentre, rcAmbient, 0.3f, 1.0f, oOptions);
    else
        a_roRenderer.DrawSphere(vCentre, 0.15f, oOptions);
    // Slot 0 is drawn at the centre only, so its direction is not visible here although the
    // lighting uses it.
    for (unsigned int u = 1; u < c_uLightCount; ++u)
    {
        qSLightConfig const& r = m_asLightConfig[u];
        oOptions.m_cColor = r.m_cColor;
        if (bEmphasis)
            a_roRenderer.DrawArrow(vCentre, vCentre + r.m_vDirection * 2.0f, 0.6f, oOptions);
        else
            a_roRenderer.DrawLine(vCentre, vCentre + r.m_vDirection, oOptions);
    }
}

qCBox3 qCZ4LightBlocGo::GetWorldBox() const
{
    qCVec3 const vPos = m_oWorldBox.m_m4Transform.GetTranslation();
    return qCBox3(vPos + m_oWorldBox.m_b3Box.m_v3Min, vPos + m_oWorldBox.m_b3Box.m_v3Max);
}

namespace
{
// A box flat on one axis gives 0 and a NaN corner gives NaN. Callers test !(volume > 0), which
// rejects both.
float Volume(qCBox3 const& a_ro)
{
    return a_ro.GetExtentX() * a_ro.GetExtentY() * a_ro.GetExtentZ();
}
} // namespace

// The share is taken of the sampling box, not of the light box. A 2x2x2 sampling box (volume 8)
// overlapped over 1x2x2 (volume 4) gives 0.5, however large the light box is.
float qCZ4LightBlocGo::GetCover(qCBox3 const& a_roSampling) const
{
    float const fSampling = Volume(a_roSampling);
    qCBox3 const oWorld = GetWorldBox();
    qCBox3 oOverlap;
    if (!(fSampling > 0.0f) || !(Volume(oWorld) > 0.0f) || !oWorld.ComputeBoxIntersect(a_roSampling, oOverlap))
        return 0.0f;
    float const f = Volume(oOverlap) / fSampling;
    return std::isfinite(f) ? f : 0.0f;     // infinite boxes on both sides measure nothing
}

// Runs in two passes: the first adds each box's weighted lights to its level's sums, the second
// composes each slot from level 10 down to 0. The list must hold no null pointer, and an early
// return leaves the configuration empty.
void qZ4ComputeLightBoxLighting(qCBox3 const& a_roSampling, qCVec3 const& a_vPosition,
                                qCTVector<qCZ4LightBlocGo*> const& a_rvpBoxes, qCZ4DynamicLightSettings const& a_roSettings,
                                qCRenderLightConfig& a_roConfig)
{
    constexpr unsigned int c_uLevels = qCZ4LightBlocGo::c_uMaxOcclusionLevel + 1;
    constexpr unsigned int c_uSlots = qCZ4LightBlocGo::c_uLightCount;
    a_roConfig.Clear();
    // Each level's sums are kept as its boxes come in list order: the same
    // sums a bucket of the level's boxes would give, without storing one.
    qCColor acLevel[c_uLevels][c_uSlots];
    qCVec3 avLevel[c_uLevels][c_uSlots];
    float afWeight[c_uLevels][c_uSlots];
    for (unsigned int l = 0; l < c_uLevels; ++l)
        for (unsigned int n = 0; n < c_uSlots; ++n)
        {
            acLevel[l][n] = qColors::TransparentBlack;
            avLevel[l][n] = qCVec3(0.0f, 0.0f, 0.0f);
            afWeight[l][n] = 0.0f;
        }
    if (!(Volume(a_roSampling) > 0.0f))
        return;                             // nothing to cover (NaN included)
    for (unsigned int u = 0; u < a_rvpBoxes.GetLength(); ++u)
    {
        qCZ4LightBlocGo const& roBox = *a_rvpBoxes[u];
        float const fCover = roBox.GetCover(a_roSampling);
        if (!(fCover > 0.0f))
            continue;
        unsigned int const l = roBox.GetOcclusionBucket();
        for (unsigned int n = 0; n < c_uSlots; ++n)
        {
            qSLightConfig const& roLight = roBox.m_asLightConfig[n];
            // Opacity times cover is the weight. Colour and direction are summed already
            // multiplied by it, so dividing by afWeight later gives the level's mean.
            float const w = roLight.m_cColor.m_fA * fCover;
            qCColor& rc = acLevel[l][n];
            rc.m_fR += roLight.m_cColor.m_fR * w;
            rc.m_fG += roLight.m_cColor.m_fG * w;
            rc.m_fB += roLight.m_cColor.m_fB * w;
            rc.m_fA += roLight.m_cColor.m_fA * w;
            avLevel[l][n] = avLevel[l][n] + roLight.m_vDirection * w;
            afWeight[l][n] += w;
        }
    }
    for (unsigned int n = 0; n < c_uSlots; ++n)
    {
        float fTotal = 0.0f;
        qCColor c = qColors::TransparentBlack;
        qCVec3 v(0.0f, 0.0f, 0.0f);
        // Higher levels claim weight first and lower ones get what remains. A level 5 box covering
        // half takes 0.5, so a level 0 box covering everything, with weight 1, adds only the other
        // 0.5.
        for (unsigned int l = c_uLevels; l-- > 0 && fTotal < 1.0f;)
        {
            float const fWeight = afWeight[l][n];
            // An empty level must be skipped, as the divisions below would be 0 / 0.
            if (!(fWeight > 0.0f))
                continue;
            // Caps the slot at a total of 1. Two opaque boxes of one level that both cover
            // everything weigh 2, so s is 1 and the result is their average, not their sum.
            float const s = fWeight < 1.0f - fTotal ? fWeight : 1.0f - fTotal;
            c.m_fR += acLevel[l][n].m_fR * s / fWeight;
            c.m_fG += acLevel[l][n].m_fG * s / fWeight;
            c.m_fB += acLevel[l][n].m_fB * s / fWeight;
            c.m_fA += acLevel[l][n].m_fA * s / fWeight;
            v = v + avLevel[l][n] * s / fWeight;
            fTotal += s;
        }
        float const fLength2 = v.m_fX * v.m_fX + v.m_fY * v.m_fY + v.m_fZ * v.m_fZ;
        // A direction read as infinite from a file has no normal form: no light.
        if (!(fTotal > 0.0f) || !(fLength2 > 3e-6f) || !std::isfinite(fLength2))
            continue;
        qCRenderLight oLight;
        oLight.m_uType = qCRenderLight::Directional;
        oLight.m_cColor = c;
        oLight.m_vDirection = v * (1.0f / std::sqrt(fLength2));
        // Intensities go by slot, not by position in the configuration: if slot 0 is skipped, the
        // main light is added first but still uses entry 1.
        oLight.m_fAmbientIntensity = a_roSettings.m_afAmbientIntensity[n];
        oLight.m_fDiffuseIntensity = a_roSettings.m_afDiffuseIntensity[n];
        oLight.m_fSpecularExponent = 1.0f;
        oLight.m_fSpecularIntensity = a_roSettings.m_afSpecularIntensity[n];
        oLight.m_vPosition = a_vPosition;
        a_roConfig.AddDirectionalRenderLight(oLight);
    }
}
