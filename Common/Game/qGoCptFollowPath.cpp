// The follow-path component: registration, stored form and the per-frame walk.
#include "Common/Game/qGoCptFollowPath.h"

#include <algorithm>
#include <cmath>

#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qSerializer.h"

// Walks a point along a line by distance travelled. Registration measures the line and resets the
// walk; each update then turns the scene's frame delta and the speed into a new distance, applies
// the loop or ping-pong rule at the ends, and looks the point up on the line. The length is
// measured only at registration, so a path changed later needs a new one.
qIMPLEMENT_CLASS(qCGoCptFollowPath);

void qCGoCptFollowPath::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Follow path component"_qs);
    a_roMetaClass.m_pfCopyConstruct = nullptr;
    // A real object is built just to measure where m_oPath lies, as offsetof is not guaranteed for
    // a class with virtual methods.
    qCGoCptFollowPath const o;
    unsigned long const uPath = static_cast<unsigned long>(reinterpret_cast<char const*>(&o.m_oPath)
                                                           - reinterpret_cast<char const*>(&o));
    qTRegisterAttribute<qCLine3d>(a_roMetaClass, 3948945, "m_oPath"_qs, uPath);
    qIMetaProperty& roSpeed = _qRegisterAccessorProperty<qCGoCptFollowPath>(
        a_roMetaClass, 20174461, "GetSpeed/SetSpeed"_qs, &qCGoCptFollowPath::GetSpeed, &qCGoCptFollowPath::SetSpeed);
    roSpeed.SetLabel("Speed"_qs);
    roSpeed.SetUnit(qCUnit::M_S);
    // These limits match the clamp in Serialize; SetSpeed itself stores whatever it is given.
    roSpeed.AddConstraint(*new qCTMinMetaConstraint<float>(0.0f));
    roSpeed.AddConstraint(*new qCTMaxMetaConstraint<float>(100.0f));
    _qRegisterAccessorProperty<qCGoCptFollowPath>(a_roMetaClass, 20174466, "GetLoop/SetLoop"_qs,
                                                  &qCGoCptFollowPath::GetLoop, &qCGoCptFollowPath::SetLoop)
        .SetLabel("Loop"_qs);
    _qRegisterAccessorProperty<qCGoCptFollowPath>(a_roMetaClass, 20174468, "GetPingPong/SetPingPong"_qs,
                                                  &qCGoCptFollowPath::GetPingPong, &qCGoCptFollowPath::SetPingPong)
        .SetLabel("Ping-pong"_qs);
}

qCGoCptFollowPath::qCGoCptFollowPath()
{
    m_oPath.AddPoint(qCVec3(0.0f, 0.0f, 0.0f));
    m_oPath.AddPoint(qCVec3(1.0f, 0.0f, 0.0f));
    m_oPath.AddPoint(qCVec3(0.0f, 1.0f, 0.0f));
}

bool qCGoCptFollowPath::Serialize(qISerializer& a_roSerializer)
{
    if (!qCGoComponent::Serialize(a_roSerializer) || !m_oPath.Serialize(a_roSerializer)
        || !a_roSerializer.Serialize(m_bPingPong, ""))
        return false;
    // Read into a local, so a failed load leaves m_fSpeed alone, though the path and the flags may
    // already have changed.
    float fSpeed = m_fSpeed;
    if (!a_roSerializer.Serialize(fSpeed, "") || !a_roSerializer.Serialize(m_bLoop, ""))
        return false;
    if (a_roSerializer.IsSaving())
        return true;
    // Level data bypasses the editor's constraints: a speed that is no number
    // would make the distance one for good.
    if (std::isnan(fSpeed))
        return false;
    // The test above has to come first, since std::clamp passes a NaN through. Infinities end at
    // the limits: -3 gives 0, 250 gives 100.
    m_fSpeed = std::clamp(fSpeed, 0.0f, 100.0f);
    return true;
}

void qCGoCptFollowPath::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    m_fPathLength = m_oPath.ComputeTotalLength();
    // m_v3CurrentPoint is not reset here; it follows at the first update.
    m_fDistance = 0.0f;
    m_iDirection = 1;
}

void qCGoCptFollowPath::GameUpdate(qSTime const&)
{
    qCGameScene const* const pScene = GetScene();
    float const fDelta = pScene ? pScene->GetTime().m_fDelta : 0.0f;
    float const fLength = m_fPathLength;
    float d = m_fDistance + static_cast<float>(m_iDirection) * fDelta * m_fSpeed;
    // A speed or delta that is no number would keep the distance one for good.
    if (std::isnan(d))
        return;
    // Each end counts only when moving towards it, so a point just turned at the end does not turn
    // again on the next frame. With length 10, 9.9 + 0.4 = 10.3 wraps to 0.3, or with ping-pong
    // flips the direction.
    if (m_bLoop && ((m_iDirection < 0 && d <= 0.0f) || (m_iDirection > 0 && d >= fLength)))
    {
        if (m_bPingPong)
            m_iDirection = -m_iDirection;
        else if (d >= fLength)
            d -= fLength;                               // the overshoot carries into the next lap
        else
            d = fLength;                                // backwards wraps to the end, no carry
    }
    // Holds the point at an end when not looping, and cuts the overshoot of a ping-pong turn: 10.3
    // becomes 10, and the way back starts next frame. It also bounds a step longer than a lap, as
    // the wrap takes off one length only.
    d = d <= 0.0f ? 0.0f : std::min(d, fLength);
    m_fDistance = d;
    m_v3CurrentPoint = m_oPath.ComputePositionAtLength(d);
}
