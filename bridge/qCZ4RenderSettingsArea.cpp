// Render settings areas: the coverage of the camera's point and the users it
// drives on the game view's settings stack.
#include "bridge/qCZ4RenderSettingsArea.h"

#include <cmath>

#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Serialization/qSerializer.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "bridge/qZ4Common.h"

// Blends up to three render settings objects into the main render pipeline by how far the camera's
// detected point reaches into an oriented box. Each GameUpdate has Contains turn that point into a
// coverage in [0, 1], which decides whether the users are on the settings stack and how strongly
// they count. Contains reads only the cached m_m4World and m_oLocalBox, so a change of position,
// rotation or size has no effect on the test until _RecomputeBoxes runs. References are resolved
// at registration, GameStart attaches the resolved objects as owners, and GameStop pops the users
// before it detaches them.
qIMPLEMENT_CLASS(qCZ4RenderSettingsArea);

namespace
{
// Raises each edge of an edited size below the minimum to it; a NaN passes.
class qCZ4MinSizeConstraint : public qIMetaConstraint
{
public:
    explicit qCZ4MinSizeConstraint(qCVec3 const& a_vMin) : m_vMin(a_vMin) {}

    bool CanApply(qCVariant const&) const override { return true; }
    // The variant holds a qCVec3.
    bool Apply(qCVariant const& a_roValue) const override
    {
        // The value behind the const variant is written in place, so the caller must pass a
        // variant whose value may change.
        qCVec3& rv = *static_cast<qCVec3*>(a_roValue.GetValuePtr());
        for (float qCVec3::*pf : {&qCVec3::m_fX, &qCVec3::m_fY, &qCVec3::m_fZ})
            if (rv.*pf < m_vMin.*pf)
                rv.*pf = m_vMin.*pf;
        return true;
    }
    void AppendText(qCTString<char>& a_rsOut) const override
    {
        a_rsOut += "minimum ";
        qSTStringFormat<qCVec3>::Format(m_vMin, a_rsOut, qCTTextTypeFormatParam<char>::GetEmpty());
    }

    qCVec3 m_vMin;
};
} // namespace

void qCZ4RenderSettingsArea::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb render area"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_Z4_RenderSettingsArea.png"_qs);
    // Minor 2 must agree with the 2 that Serialize assumes when saving; a new stored field needs
    // both raised.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, c_oZ4GoMetaClassCategory);
    // The editor keeps each edge at 0.5 m at least.
    qIMetaProperty& roSize = _qRegisterAccessorProperty<qCZ4RenderSettingsArea>(
        a_roMetaClass, 258876907, "UiGetSize/UiSetSize"_qs, &qCZ4RenderSettingsArea::UiGetSize,
        &qCZ4RenderSettingsArea::UiSetSize);
    // Edits go through the accessor pair, not the field, so that the cached box is rebuilt with
    // them. UiSetSize itself does not clamp: the 0.5 minimum comes from the constraint below.
    roSize.SetLabel("Internal size"_qs);
    roSize.SetUnit(qCUnit::M);
    roSize.AddConstraint(*new qCZ4MinSizeConstraint(qCVec3(0.5f, 0.5f, 0.5f)));
}

qCZ4RenderSettingsArea::qCZ4RenderSettingsArea()
    : m_pRenderSettings1(this, static_cast<qCRenderSettingsGo*>(nullptr), qSGoPtrContext::Default),
      m_pRenderSettings2(this, static_cast<qCRenderSettingsGo*>(nullptr), qSGoPtrContext::Default),
      m_pRenderSettings3(this, static_cast<qCRenderSettingsGo*>(nullptr), qSGoPtrContext::Default)
{
    SetGameUpdatable(true);
    // Makes the boxes usable before registration: the default size gives a local box of ±5, ±1.5,
    // ±5.
    _RecomputeBoxes();
}

qCZ4RenderSettingsArea::~qCZ4RenderSettingsArea()
{
    // The users pop themselves; they must not read an owner that may be gone.
    for (qCRenderPipelineSettingsUser& ro : m_aoUsers)
        ro.SetOwner(nullptr);
    m_pRenderSettings1.Unresolve();
    m_pRenderSettings2.Unresolve();
    m_pRenderSettings3.Unresolve();
}

qCTGoPtr<qCRenderSettingsGo>* qCZ4RenderSettingsArea::_Reference(unsigned int a_u)
{
    // The order matches m_aoUsers, so reference u feeds user u. The index is not checked and must
    // stay below c_uUserCount.
    qCTGoPtr<qCRenderSettingsGo>* const ap[c_uUserCount] = {&m_pRenderSettings1, &m_pRenderSettings2, &m_pRenderSettings3};
    return ap[a_u];
}

bool qCZ4RenderSettingsArea::Serialize(qISerializer& a_roSerializer)
{
    if (!qCDynPosRotGo::Serialize(a_roSerializer) || !m_vSize.Serialize(a_roSerializer, "") ||
        !a_roSerializer.Serialize(m_fSoftRadius, ""))
        return false;
    // Saving writes all three references; loading follows the minor of the stored record, and
    // references it lacks keep their present state.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 2u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    bool const bRead = (uMinor < 1 || m_pRenderSettings1.Serialize(a_roSerializer, "")) &&
                       (uMinor < 2 || (m_pRenderSettings2.Serialize(a_roSerializer, "") &&
                                       m_pRenderSettings3.Serialize(a_roSerializer, "")));
    if (!a_roSerializer.IsSaving())
        _RecomputeBoxes();
    return bRead;
}

void qCZ4RenderSettingsArea::BuildShortName(qCTString<char>& a_rsOut) const
{
    // The reference need only have a name, not be resolved: an unnamed area pointing at
    // "level:One" is called "One".
    if (GetGoName().GetLength() == 0 && m_pRenderSettings1.IsNotEmpty())
        a_rsOut = qCTString<char>(m_pRenderSettings1.GetGoNameOnly());
    else
        qCDynPosRotGo::BuildShortName(a_rsOut);
}

void qCZ4RenderSettingsArea::OnGameRegister()
{
    qCDynPosRotGo::OnGameRegister();
    _RecomputeBoxes();
    for (unsigned int u = 0; u < c_uUserCount; ++u)
        _Reference(u)->_TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCZ4RenderSettingsArea::OnPostGameRegister()
{
    qCDynPosRotGo::OnPostGameRegister();
    for (unsigned int u = 0; u < c_uUserCount; ++u)
        _Reference(u)->SceneChanged();
}

void qCZ4RenderSettingsArea::OnGameUnregister()
{
    for (unsigned int u = 0; u < c_uUserCount; ++u)
        _Reference(u)->Unresolve();
    qCDynPosRotGo::OnGameUnregister();
}

void qCZ4RenderSettingsArea::GameStart()
{
    qCDynPosRotGo::GameStart();
    m_bInside = false;
    for (unsigned int u = 0; u < c_uUserCount; ++u)
    {
        qCTGoPtr<qCRenderSettingsGo>& ro = *_Reference(u);
        // A second try for a target that could not be found at registration. If this fails too,
        // the user gets a null owner and GameUpdate passes over it.
        if (!ro.IsResolved())
            ro._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
        qCRenderSettingsGo* const pSettings = ro.Get();
        m_aoUsers[u].SetOwner(pSettings ? static_cast<qIRenderPipelineSettingsOwner*>(pSettings) : nullptr);
        m_aoUsers[u].SetIntensity(0.0f);
    }
}

void qCZ4RenderSettingsArea::GameUpdate(qSTime const& a_rTime)
{
    qCDynPosRotGo::GameUpdate(a_rTime);
    float const fCoverage = Contains(_GetDetectedPosition());
    // Strictly above 0, so a point exactly at the outer end of the border counts as outside.
    m_bInside = fCoverage > 0.0f;
    qCRenderPipeline* const pPipeline = qCRenderSettingsGo::FindMainPipeline();
    if (!pPipeline)
        return;
    for (qCRenderPipelineSettingsUser& ro : m_aoUsers)
        if (ro.m_pOwner)
        {
            // Runs every frame with the current state: true puts the user on the stack, false
            // takes it off. Users go on in index order, so a later reference blends over an
            // earlier one.
            ro.ApplyToPipeline(*pPipeline, m_bInside);
            ro.SetIntensity(fCoverage);
        }
}

void qCZ4RenderSettingsArea::GameStop()
{
    if (m_bInside)
    {
        // This must come before the owners are cleared below, because the loop skips users without
        // an owner and would leave them on the stack.
        for (qCRenderPipelineSettingsUser& ro : m_aoUsers)
            if (ro.m_pOwner && ro.GetStack())
                ro.GetStack()->PopSettings(ro);
        m_bInside = false;
    }
    for (qCRenderPipelineSettingsUser& ro : m_aoUsers)
    {
        ro.SetOwner(nullptr);
        ro.SetIntensity(0.0f);
    }
    qCDynPosRotGo::GameStop();
}

void qCZ4RenderSettingsArea::SetInitialPos(qCVec3 const& a_v)
{
    qCDynPosRotGo::SetInitialPos(a_v);
    // The base only moves the object; without the rebuild the tested box would stay at the old
    // place.
    _RecomputeBoxes();
}

void qCZ4RenderSettingsArea::SetInitialRot(qCQuaternion const& a_q)
{
    qCDynPosRotGo::SetInitialRot(a_q);
    _RecomputeBoxes();
}

void qCZ4RenderSettingsArea::UiSetSize(qCVec3 const& a_vSize)
{
    m_vSize = a_vSize;
    _RecomputeBoxes();
}

void qCZ4RenderSettingsArea::Scale(qCVec3 const& a_vFactor)
{
    // Applied after the multiplication, so a zero or negative factor also ends at 0.5. An edge of
    // 3 scaled by 0.1 gives 0.3 and becomes 0.5.
    auto const AtLeastHalf = [](float a_f) { return a_f < 0.5f ? 0.5f : a_f; };
    m_vSize = qCVec3(AtLeastHalf(m_vSize.m_fX * a_vFactor.m_fX), AtLeastHalf(m_vSize.m_fY * a_vFactor.m_fY),
                     AtLeastHalf(m_vSize.m_fZ * a_vFactor.m_fZ));
    _RecomputeBoxes();
}

void qCZ4RenderSettingsArea::_RecomputeBoxes()
{
    // The matrix holds rotation and translation only, with the position in row 3. The size goes
    // into the local box instead, which keeps the matrix orthonormal, as Contains needs for its
    // inverse transform.
    m_m4World = qCMatrix4::Identity;
    m_m4World.SetOrientation(GetRot());
    m_m4World.SetRow(3, GetPos());
    qCVec3 const vHalf = m_vSize * 0.5f;
    m_oLocalBox = qCBox3(-vHalf, vHalf);
}

void qCZ4RenderSettingsArea::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCDynPosRotGo::DebugDraw(a_roRenderer, a_roInfo);
    a_roRenderer.DrawOBox(m_oLocalBox, m_m4World, a_roInfo.m_oDefaultOptions);
    // A NaN radius is a hard box; an infinite one has no border to draw.
    if (m_fSoftRadius != 0.0f && std::isfinite(m_fSoftRadius))
    {
        // The sign carries through: radius -0.5 on a 4 x 2 x 8 box draws ±1.5, ±0.5, ±3.5.
        qCVec3 const vGrow(m_fSoftRadius, m_fSoftRadius, m_fSoftRadius);
        qCImDrawOpt oOptions(a_roInfo.m_oDefaultOptions);
        oOptions.m_cColor = qCColor(0.5f, 0.5f, 0.5f, 1.0f);
        a_roRenderer.DrawOBox(qCBox3(m_oLocalBox.m_v3Min - vGrow, m_oLocalBox.m_v3Max + vGrow), m_m4World, oOptions);
    }
}

qCVec3 qCZ4RenderSettingsArea::_GetDetectedPosition() const
{
    CKSrvCamera const* const pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    // Contains maps a NaN point to coverage 0, so losing the camera service empties the area.
    if (!pCamera)
        return qCVec3(NAN, NAN, NAN);
    return V2V(pCamera->m_vCurrentPosition) + V2V(pCamera->m_vCurrentAt) * 3.0f;
}

namespace
{
// The distance from p to the box [a_vMin, a_vMax] (0 inside).
float DistanceToBox(qCVec3 const& p, qCVec3 const& a_vMin, qCVec3 const& a_vMax)
{
    auto const Clamp = [](float a_f, float a_fMin, float a_fMax) { return a_f < a_fMin ? a_fMin : (a_f > a_fMax ? a_fMax : a_f); };
    // The nearest point of the box to p. The distance is Euclidean, so the border is rounded at
    // edges and corners: (6, 2.5, 0) lies 1.41 m from a centred 10 x 3 x 10 box, not 1 m.
    qCVec3 const q(Clamp(p.m_fX, a_vMin.m_fX, a_vMax.m_fX), Clamp(p.m_fY, a_vMin.m_fY, a_vMax.m_fY),
                   Clamp(p.m_fZ, a_vMin.m_fZ, a_vMax.m_fZ));
    qCVec3 const d = p - q;
    return std::sqrt(d.m_fX * d.m_fX + d.m_fY * d.m_fY + d.m_fZ * d.m_fZ);
}

// Falls linearly from 1 at distance 0 to 0 at a_fWidth and beyond: 1 m into a 2 m border gives
// 0.5.
float Fade(float a_fDistance, float a_fWidth)
{
    float const f = a_fDistance / a_fWidth;
    // Written as a negation so that NaN, such as infinity over infinity, also counts as full
    // coverage.
    if (!(f > 0.0f))
        return 1.0f;
    return 1.0f - (f < 1.0f ? f : 1.0f);
}
} // namespace

float qCZ4RenderSettingsArea::Contains(qCVec3 const& a_vPoint) const
{
    qCVec3 const p = m_m4World.OrthoNormInvTransformPoint(a_vPoint);
    if (std::isnan(p.m_fX) || std::isnan(p.m_fY) || std::isnan(p.m_fZ))
        return 0.0f;
    qCVec3 const& vMin = m_oLocalBox.m_v3Min;
    qCVec3 const& vMax = m_oLocalBox.m_v3Max;
    float const r = m_fSoftRadius;
    if (r > 0.0f)
    {
        float const d = DistanceToBox(p, vMin, vMax);
        // The distance can still be NaN here when an infinite point meets an infinite box edge.
        return std::isnan(d) ? 0.0f : Fade(d, r);
    }
    if (r < 0.0f)
    {
        qCVec3 const vShrink(-r, -r, -r);
        // A negative radius puts the border inside the box: full coverage in the shrunk core, 0 at
        // the faces. With a 10 m edge and radius -1 the core ends at 4, so 4.5 gives 0.5 and 5
        // gives 0.
        qCVec3 const vInMin = vMin + vShrink, vInMax = vMax - vShrink;
        // A core with no extent on some axis covers nothing. A 2 m edge with radius -1 leaves 0 to
        // 0 and is refused; the negated tests refuse NaN bounds as well.
        if (!(vInMax.m_fX > vInMin.m_fX) || !(vInMax.m_fY > vInMin.m_fY) || !(vInMax.m_fZ > vInMin.m_fZ))
            return 0.0f;
        float const d = DistanceToBox(p, vInMin, vInMax);
        return std::isnan(d) ? 0.0f : Fade(d, -r);
    }
    // 0 and NaN: a hard box, bounds included.
    return p.m_fX >= vMin.m_fX && p.m_fX <= vMax.m_fX && p.m_fY >= vMin.m_fY && p.m_fY <= vMax.m_fY &&
                   p.m_fZ >= vMin.m_fZ && p.m_fZ <= vMax.m_fZ
               ? 1.0f
               : 0.0f;
}
