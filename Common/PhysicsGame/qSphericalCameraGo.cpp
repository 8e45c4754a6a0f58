// The spherical camera: stored form, the sphere taken at game start, and
// each application (input, then the pull-in along the line of sight).
#include <algorithm>
#include <cmath>

#include "Common/Input/qInputKeyAction.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Physics/qPhysicWorld.h"
#include "Common/PhysicsGame/qTestCameraGo.h"
#include "Common/PhysicsGame/qPhysicsGame.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCSphericalCameraGo);

namespace qSphericalCameraLocal
{
constexpr float c_fTwoPi = 6.2831855f;
constexpr float c_fHalfPi = 1.5707964f;

bool Held(qSInputKey::EType a_eKey) { return g_aInputKeyStates[a_eKey].IsHeld(); }
} // namespace qSphericalCameraLocal

void qCSphericalCameraGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Spherical camera"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/Camera.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
    qCTStr<char> const sSaved = g_sCurrentCategory;
    g_sCurrentCategory = "Spherical Camera"_qs;
    qCSphericalCameraGo const o;
    auto const Add = [&](char const* a_szName, float const& a_rf, qCUnit const& a_rUnit) -> qIMetaAttribute& {
        qIMetaAttribute& r = qTRegisterAttribute<float>(a_roMetaClass, qIMetaItem::GetNewDynamicId(),
                                                        qCTStr<char>(a_szName), qPhysicsGameOffset(o, a_rf));
        r.SetUnit(a_rUnit);
        return r;
    };
    Add("m_fSphericalRadiusNormal", o.m_fSphericalRadiusNormal, qCUnit::M);
    Add("m_fSphericalRadiusMin", o.m_fSphericalRadiusMin, qCUnit::M);
    Add("m_fSphericalSpeedX", o.m_fSphericalSpeedX, qCUnit::Rad);
    Add("m_fSphericalSpeedY", o.m_fSphericalSpeedY, qCUnit::Rad);
    qIMetaAttribute& rLatitude = Add("m_fLatitudeMinMax", o.m_fLatitudeMinMax, qCUnit::Rad);
    rLatitude.SetLabel("Latitude Min Max"_qs);
    // The editor's range: at 0 the camera could reach the pole, past pi/2 its
    // latitude interval would be empty.
    rLatitude.AddConstraint(*new qCTClampMetaConstraint<float>(0.1f, qSphericalCameraLocal::c_fHalfPi));
    g_sCurrentCategory = sSaved;
}

bool qCSphericalCameraGo::Serialize(qISerializer& s)
{
    bool const bSaving = s.IsSaving();
    unsigned int const uMinor = bSaving ? c_uMinor : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCCameraGameObject::Serialize(s) || !s.Serialize(m_fSphericalRadiusNormal, ""))
        return false;
    if (uMinor >= 1 && !s.Serialize(m_fSphericalRadiusMin, ""))
        return false;
    if (uMinor >= 2 && (!s.Serialize(m_fSphericalSpeedX, "") || !s.Serialize(m_fSphericalSpeedY, "")))
        return false;
    if (uMinor >= 3 && !s.Serialize(m_fLatitudeMinMax, ""))
        return false;
    if (bSaving)
        return true;
    for (float f : {m_fSphericalRadiusNormal, m_fSphericalRadiusMin, m_fSphericalSpeedX, m_fSphericalSpeedY, m_fLatitudeMinMax})
        if (!std::isfinite(f))
            return false;
    return true;
}

void qCSphericalCameraGo::GameStart()
{
    qCCameraGameObject::GameStart();
    m_oSpherical.Set(GetPos() - ComputeTargetPosition());
}

void qCSphericalCameraGo::ApplyToCamera(qCCamera& a_roCamera)
{
    using namespace qSphericalCameraLocal;
    qCCameraGameObject::ApplyToCamera(a_roCamera);
    qCVec3 const c = GetLookAt();
    qCGameScene* const pScene = GetScene();
    float const dt = pScene ? pScene->GetTime().m_fDelta : 0.0f;

    qCVec2 v = qCInputModule::GetFirstPadState().m_oRightStick.GetPosition();
    v.m_fX += (Held(qSInputKey::KEY_D) ? 1.0f : 0.0f) - (Held(qSInputKey::KEY_Q) ? 1.0f : 0.0f);
    v.m_fY += (Held(qSInputKey::KEY_Z) ? 1.0f : 0.0f) - (Held(qSInputKey::KEY_S) ? 1.0f : 0.0f);
    v = v * dt;
    if (Held(qSInputKey::KEY_MouseButtonRight))
        v = v + g_oInputMousePosState.m_vRelativeDelta;

    m_oSpherical.m_fLongitude = std::fmod(m_oSpherical.m_fLongitude + m_fSphericalSpeedX * v.m_fX, c_fTwoPi);
    // Stored data may carry a limit past pi/2, which the editor would not
    // allow and which would invert the clamp's bounds: it counts as pi/2,
    // leaving the equator only.
    float const fLimit = std::min(m_fLatitudeMinMax, c_fHalfPi);
    m_oSpherical.m_fLatitude =
        std::clamp(m_oSpherical.m_fLatitude + m_fSphericalSpeedY * v.m_fY, -c_fHalfPi + fLimit, c_fHalfPi - fLimit);
    m_oSpherical.m_fLatitude = std::clamp(m_oSpherical.m_fLatitude, -c_fHalfPi, c_fHalfPi);

    // Pull in by eighths of the span until the line of sight is clear, never
    // below the minimum. The radius restarts from the normal one each time.
    float const fStep = (m_fSphericalRadiusNormal - m_fSphericalRadiusMin) * 0.125f;
    m_oSpherical.m_fRadius = m_fSphericalRadiusNormal;
    qCVec3 vOffset;
    vOffset.Set(m_oSpherical);
    qCVec3 E = c + vOffset;
    if (qIPhysicWorld* const pWorld = qGetPhysicWorld(pScene))
    {
        qCPhysicFilter const oFilter(0xFFFF, qCPhysicFilter::DefaultStatic.m_uFlags);
        while (pWorld->RayCast(oFilter, E, c, nullptr, nullptr, nullptr))
        {
            float const fRadius = m_oSpherical.m_fRadius - fStep;
            // A step too small to shrink the radius (or a minimum above the
            // normal radius) ends the search as the minimum would.
            if (fRadius < m_fSphericalRadiusMin || !(fRadius < m_oSpherical.m_fRadius))
                break;
            m_oSpherical.m_fRadius = fRadius;
            vOffset.Set(m_oSpherical);
            E = c + vOffset;
        }
    }
    a_roCamera.SetLookAt(c, true);
    a_roCamera.SetPos(E);
    SetPos(E);
}
