// The virtual-stick component: registration, stored form and the directions.
#include "Common/Game/qGoCptVirtualStick.h"

#include <cmath>

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGame.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Serialization/qSerializer.h"

// Turns a stick position into a direction on the ground. The camera-based methods all end in the
// static ViewRelatedPosition, which applies the dead zone and then combines the camera's flat
// axes; the object form turns that result by a heading. The component keeps no result between
// calls.
qIMPLEMENT_CLASS(qCGoCptVirtualStick);

void qCGoCptVirtualStick::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Virtual stick component"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-stick.png"_qs);
    a_roMetaClass.m_pfCopyConstruct = nullptr;
}

bool qCGoCptVirtualStick::Serialize(qISerializer& a_roSerializer)
{
    return qCGoComponent::Serialize(a_roSerializer) && m_oStick.Serialize(a_roSerializer, "")
           && a_roSerializer.Serialize(m_fDeadZone, "");
}

qCVec2 qCGoCptVirtualStick::GetAbsolutePosition() const
{
    // Works per axis, unlike the length test in ViewRelatedPosition: with a zone of 0.4, (0.35,
    // 0.35) gives (0, 0) here but still moves there, its length being about 0.49.
    return qDeadZone0(m_oStick.GetPosition(), m_fDeadZone);
}

qCVec2 qCGoCptVirtualStick::ComputeViewRelatedPosition(qCCamera const& a_roCamera) const
{
    return ViewRelatedPosition(a_roCamera, m_oStick.GetPosition(), m_fDeadZone);
}

qCVec2 qCGoCptVirtualStick::ViewRelatedPosition(qCCamera const& a_roCamera, qCVec2 const& a_vStick, float a_fDeadZone)
{
    qCVec2 const p = a_vStick;
    // Squares spare the root. Nothing is rescaled past the zone, so the output starts at about the
    // zone's size, not at 0.
    if (!(p.m_fX * p.m_fX + p.m_fY * p.m_fY > a_fDeadZone * a_fDeadZone))
        return qCVec2(0.0f, 0.0f);
    qCVec3 const l = a_roCamera.GetLeftDirFlat();
    qCVec3 const a = a_roCamera.GetAtDirFlat();
    // Looking along +Z, stick up (0, -1) gives z = -1 * -1 = 1.
    return qCVec2(-a.m_fX * p.m_fY - l.m_fX * p.m_fX, -a.m_fZ * p.m_fY - l.m_fZ * p.m_fX);
}

qCVec2 qCGoCptVirtualStick::ComputeViewRelatedPosition() const
{
    qIGame* const pGame = GetGame();
    if (!pGame)
        return qCVec2(0.0f, 0.0f);
    return ComputeViewRelatedPosition(pGame->m_bFreeCam ? pGame->m_oFreeCamera : pGame->m_oCamera);
}

qCVec2 qCGoCptVirtualStick::ComputeObjectRelatedFlatPosition(qCCamera const& a_roCamera, float a_fAngle) const
{
    qCVec2 const v = ComputeViewRelatedPosition(a_roCamera);
    float const s = std::sin(a_fAngle), c = std::cos(a_fAngle);
    // The second component is the share along the heading (sin, cos), the first the share across
    // it. At angle 0, (1, 0) becomes (-1, 0).
    return qCVec2(s * v.m_fY - c * v.m_fX, c * v.m_fY + s * v.m_fX);
}

void qCGoCptVirtualStick::DebugDraw3d(qCImRenderer const& a_roRenderer, qCVec3 const& a_vCentre, float a_fRadius,
                                      qCImDrawOpt const& a_roOptions) const
{
    a_roRenderer.DrawCircle(a_vCentre, a_fRadius, qCVec3::UnitX, qCVec3::UnitZ, qCImDrawOpt::DefaultValues);
    qIGame* const pGame = GetGame();
    qCVec2 const v = pGame ? ComputeViewRelatedPosition(pGame->m_oCamera) : qCVec2(0.0f, 0.0f);
    a_roRenderer.DrawArrow(a_vCentre, a_vCentre + qCVec3(v.m_fX, 0.0f, v.m_fY) * a_fRadius, 0.3f, a_roOptions);
}
