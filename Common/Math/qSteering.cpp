// The steering behaviours, the scalar drive and the heading controller.
#include "Common/Math/qSteering.h"

#include "Common/Kernel/qTime.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Math/qGlobalPositioningNode.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qMathReflection_local.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Serialization/qSerializer.h"

#include <algorithm>
#include <cmath>

qIMPLEMENT_CLASS(qCSteeringDef);
qIMPLEMENT_CLASS(qCSteeringAngleSettings);

namespace qSteering
{
constexpr float c_fPi = 3.14159265f;
constexpr float c_fTwoPi = 6.28318531f;
constexpr float c_fZeroSquare = 3e-6f;                  // a vector at most this long squared is zero
constexpr float c_fZeroScalar = 1e-7f;

// If the bounds cross, the upper one wins. A NaN passes through unchanged because both comparisons
// fail on it, so the heading code still needs its own check for finite results.
float Clamp(float a_f, float a_fMin, float a_fMax)
{
    return std::min(std::max(a_f, a_fMin), a_fMax);
}
// A node without a valid radius counts as a point, whatever number its field holds.
float RadiusOf(qCGlobalPositioningNode const& a_ro)
{
    return a_ro.m_bRadiusValid ? a_ro.m_fRadius : 0.0f;
}
} // namespace qSteering

// ---------------------------------------------------------------- definition

void qCSteeringDef::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Steering settings"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // The angle is the full opening of the view, not the half: qSteeringEvade halves it before
    // comparing.
    qIMetaAttribute& roAngle =
        _qAddFloatAttribute(a_roMetaClass, 205164458, "m_fAngle", _qMemberOffset<qCSteeringDef>(&qCSteeringDef::m_fAngle), "Angle");
    roAngle.SetUnit(qCUnit::Rad);
    roAngle.AddConstraint(*new qCTClampMetaConstraint<float>(0.0f, qSteering::c_fTwoPi));
    _qAddAttribute<bool>(a_roMetaClass, 205164459, "m_bFullCircle", _qMemberOffset<qCSteeringDef>(&qCSteeringDef::m_bFullCircle),
                         "Full circle");
    _qAddFloatAttribute(a_roMetaClass, 205164460, "m_fRadius", _qMemberOffset<qCSteeringDef>(&qCSteeringDef::m_fRadius), "Radius")
        .SetUnit(qCUnit::M);
    _qAddFloatAttribute(a_roMetaClass, 205164461, "m_fWeight", _qMemberOffset<qCSteeringDef>(&qCSteeringDef::m_fWeight), "Weight");
    _qAddFloatAttribute(a_roMetaClass, 205164462, "m_fSecurity", _qMemberOffset<qCSteeringDef>(&qCSteeringDef::m_fSecurity),
                        "Security (Max)")
        .SetHelp(" 0 = none"_qs);
}

bool qCSteeringDef::Serialize(qISerializer& a_roSerializer)
{
    // The stream order is its own, with the full-circle flag ahead of the angle, unlike the
    // registration above. Changing it would make existing streams load into the wrong fields.
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_bFullCircle, nullptr)
        && a_roSerializer.Serialize(m_fAngle, nullptr) && a_roSerializer.Serialize(m_fRadius, nullptr)
        && a_roSerializer.Serialize(m_fWeight, nullptr) && a_roSerializer.Serialize(m_fSecurity, nullptr);
}

qCVec3 qCSteeringDef::ApplyWeightAndSecurity(qCVec3 const& a_v) const
{
    // The weight comes before the limit, so the limit applies to the final length: length 3 with
    // weight 2 and security 4 grows to 6 and is cut back to 4. A security of zero or less sets no
    // limit.
    qCVec3 v = a_v * m_fWeight;
    if (m_fSecurity > qSteering::c_fZeroScalar)
    {
        float const fSquare = v.GetSquareNorm();
        if (fSquare > m_fSecurity * m_fSecurity)
            v = v * (m_fSecurity / std::sqrt(fSquare));
    }
    return v;
}

void qCSteeringDef::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&, qCVec3 const& a_vPosition,
                              qCVec3 const& a_vDirection, qCColor const& a_rcColor) const
{
    // The circle lies flat, with +Y as its normal; the angle plays no part in it.
    if (m_bFullCircle)
        a_roRenderer.DrawCircle(a_vPosition, m_fRadius, qCVec3(0.0f, 1.0f, 0.0f), qCImDrawOpt(a_rcColor));
    else
        a_roRenderer.DrawFlatYCone(a_vPosition, a_vDirection, a_rcColor, m_fRadius, m_fAngle);
}

void qCSteeringDef::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo,
                              qCGlobalPositioningNode const& a_roNode, qCColor const& a_rcColor) const
{
    // The radius is widened on a copy, so the shared definition stays as it is. The drawing then
    // shows the reach measured from the node's surface.
    qCSteeringDef oWidened(*this);
    oWidened.m_fRadius += qSteering::RadiusOf(a_roNode);
    oWidened.DebugDraw(a_roRenderer, a_roInfo, a_roNode.m_v3Position, a_roNode.m_v3Facing, a_rcColor);
}

// ------------------------------------------------------------------ settings

void qCSteeringAngleSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Steering Angle settings"_qs);
    // The minor number is what Serialize tests on loading, so a change to the stored fields needs
    // a new number here and a matching branch there.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    typedef qCSteeringAngleSettings C;
    struct
    {
        unsigned int uId;
        char const* szName;
        std::size_t uOffset;
        char const* szLabel;
        qCUnit const* pUnit;
        float fMin, fMax;
    } const aFields[] = {
        {205236917, "m_fMaxSpeed", _qMemberOffset<C>(&C::m_fMaxSpeed), "Angle speed", &qCUnit::Rad_S, 0.0f, 100.0f},
        {205236918, "m_fMaxAcc", _qMemberOffset<C>(&C::m_fMaxAcc), "Max Angle Acc", &qCUnit::Rad_S2, 0.0f, 10000.0f},
        {205236919, "m_fBrakeDist", _qMemberOffset<C>(&C::m_fBrakeDist), "Brake angle", &qCUnit::Rad, 0.0f, qSteering::c_fPi},
        {205236920, "m_fSteeringRatio", _qMemberOffset<C>(&C::m_fSteeringRatio), "Weight", nullptr, 0.01f, 100.0f},
    };
    // One loop registers every row of the table; a null unit marks a plain number, as for the
    // weight.
    for (auto const& r : aFields)
    {
        qIMetaAttribute& roField = _qAddFloatAttribute(a_roMetaClass, r.uId, r.szName, r.uOffset, r.szLabel);
        if (r.pUnit)
            roField.SetUnit(*r.pUnit);
        roField.AddConstraint(*new qCTClampMetaConstraint<float>(r.fMin, r.fMax));
    }
}

bool qCSteeringAngleSettings::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_fMaxSpeed, nullptr)
        || !a_roSerializer.Serialize(m_fMaxAcc, nullptr) || !a_roSerializer.Serialize(m_fBrakeDist, nullptr)
        || !a_roSerializer.Serialize(m_fSteeringRatio, nullptr))
        return false;
    // Saving writes the current layout in full and leaves here, since the loaded version looked up
    // below has a meaning only for reading.
    if (a_roSerializer.IsSaving())
        return a_roSerializer.Serialize(m_bClampToTarget, nullptr);
    unsigned int const uMinor = a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // Streams before minor 2 carry no flag, so the member keeps the value it had before the load.
    if (uMinor >= 2 && !a_roSerializer.Serialize(m_bClampToTarget, nullptr))
        return false;
    // The corrections add up by age: a minor 0 stream has its ratio limited to 50 and, like minor
    // 1, its stored acceleration replaced by a fixed value. They must follow the reads, which
    // would otherwise overwrite them.
    if (uMinor == 0)
        m_fSteeringRatio = std::min(m_fSteeringRatio, 50.0f);
    if (uMinor < 2)
        m_fMaxAcc = 628.31854f;
    return true;
}

// --------------------------------------------------------------- heading

float qCSteeringAngle::_ClampAngle(float a_fAngle)
{
    if (!std::isfinite(a_fAngle))
        return a_fAngle;                                // no loop would end on it
    // Large angles are first cut to less than one turn either way, which bounds the loops below:
    // an angle under this limit needs at most 32 steps.
    if (std::fabs(a_fAngle) > 64.0f * qSteering::c_fPi)
        a_fAngle = std::fmod(a_fAngle, qSteering::c_fTwoPi);
    while (a_fAngle < -qSteering::c_fPi)
        a_fAngle += qSteering::c_fTwoPi;
    // The upper end is excluded, so pi itself becomes -pi and every direction has a single value:
    // the result lies in [-pi, pi). An angle of 4 becomes about -2.283.
    while (a_fAngle >= qSteering::c_fPi)
        a_fAngle -= qSteering::c_fTwoPi;
    return a_fAngle;
}

void qCSteeringAngle::InitCurAngle(float a_fAngle)
{
    // An infinite or NaN angle is ignored as a whole: heading, target and speed stay as they were.
    if (!std::isfinite(a_fAngle))
        return;
    m_fCurAngle = _ClampAngle(a_fAngle);
    // With the target on the new heading and the speed at zero, the next update starts at rest
    // instead of turning back to an old target.
    m_fTargetAngle = m_fCurAngle;
    m_fCurAngleSpeed = 0.0f;
}

void qCSteeringAngle::SetTargetAngle(float a_fAngle)
{
    // A target that is not finite leaves the previous one in force.
    if (std::isfinite(a_fAngle))
        m_fTargetAngle = _ClampAngle(a_fAngle);
}

float qCSteeringAngle::ComputeAngleDistToTarget() const
{
    // Both angles are kept in [-pi, pi), so the difference is less than one full turn and a single
    // correction gives the shorter way round. From 3 to -3 the raw difference is -6, which becomes
    // about 0.283: a short turn across the seam.
    float fDiff = m_fTargetAngle - m_fCurAngle;
    if (fDiff < -qSteering::c_fPi)
        fDiff += qSteering::c_fTwoPi;
    if (fDiff > qSteering::c_fPi)
        fDiff -= qSteering::c_fTwoPi;
    return fDiff;
}

void qCSteeringAngle::UpdateCurAngle(qSTime const& a_rt)
{
    // The heading is remembered before any change so that _KeepFinite can go back to it.
    float const fFrom = m_fCurAngle;
    if (!m_pSettings)
        return;
    qCSteeringAngleSettings const& s = *m_pSettings;
    float const dt = a_rt.m_fDelta;
    float const fDiff = ComputeAngleDistToTarget();
    float const fAd = std::fabs(fDiff);
    // Inside the brake angle the wanted speed falls in proportion to the distance: brake angle
    // 0.5, distance 0.1 and top speed 2 give 0.4. The strict comparison also means that a brake
    // angle of 0 never reaches the division.
    float fWanted = s.m_fBrakeDist > fAd ? fAd / s.m_fBrakeDist * s.m_fMaxSpeed : s.m_fMaxSpeed;
    fWanted = fDiff >= 0.0f ? std::fabs(fWanted) : -std::fabs(fWanted);
    // The speed error times the ratio acts as an acceleration, limited before it is multiplied by
    // the time step. With error 2, ratio 10, limit 5 and a step of 0.1, the 20 is cut to 5 and the
    // speed changes by 0.5.
    float const fStep = qSteering::Clamp(s.m_fSteeringRatio * (fWanted - m_fCurAngleSpeed), -s.m_fMaxAcc, s.m_fMaxAcc) * dt;
    // When the step is larger than the remaining error, the wanted speed is taken directly.
    // Without this, a high ratio with a long time step would overshoot and swing around it.
    float fSpeed = std::fabs(fWanted - m_fCurAngleSpeed) < std::fabs(fStep) ? fWanted : m_fCurAngleSpeed + fStep;
    m_fCurAngleSpeed = qSteering::Clamp(fSpeed, -s.m_fMaxSpeed, s.m_fMaxSpeed);
    // If this step would carry the heading past the target, it is set on the target exactly. The
    // speed is kept, so the following update slows it down from there.
    if (std::fabs(dt * m_fCurAngleSpeed) > fAd && s.m_bClampToTarget)
        m_fCurAngle = m_fTargetAngle;
    else
        m_fCurAngle = _ClampAngle(m_fCurAngle + dt * m_fCurAngleSpeed);
    _KeepFinite(fFrom);
}

void qCSteeringAngle::UpdateCurAngleWithTurn(qSTime const& a_rt, float a_fTurn)
{
    float const fFrom = m_fCurAngle;
    if (!m_pSettings)
        return;
    qCSteeringAngleSettings const& s = *m_pSettings;
    float const dt = a_rt.m_fDelta;
    // The turn input scales the top speed, so 0.5 asks for half of it, and its sign gives the
    // direction. The target angle is neither read nor moved here.
    m_fCurAngleSpeed += qSteering::Clamp((a_fTurn * s.m_fMaxSpeed - m_fCurAngleSpeed) * s.m_fSteeringRatio, -s.m_fMaxAcc, s.m_fMaxAcc) * dt;
    // The limit on the speed also covers inputs beyond 1 in size.
    m_fCurAngleSpeed = qSteering::Clamp(m_fCurAngleSpeed, -s.m_fMaxSpeed, s.m_fMaxSpeed);
    m_fCurAngle = _ClampAngle(m_fCurAngle + dt * m_fCurAngleSpeed);
    _KeepFinite(fFrom);
}

void qCSteeringAngle::_KeepFinite(float a_fFrom)
{
    // Both values feed the next update, so one NaN would stay for good. The heading returns to its
    // value before the update and the speed starts again from zero.
    if (std::isfinite(m_fCurAngle) && std::isfinite(m_fCurAngleSpeed))
        return;
    m_fCurAngle = a_fFrom;
    m_fCurAngleSpeed = 0.0f;
}

void qCSteeringAngle::DebugDraw(qCImRenderer const& a_roRenderer, qCVec3 const& a_vPosition, float a_fLength) const
{
    // Heading 0 points along +Z and grows towards +X, hence the sine in x and the cosine in z.
    // Green shows the target and red the current heading.
    a_roRenderer.DrawLine(a_vPosition,
                          a_vPosition + qCVec3(std::sin(m_fTargetAngle), 0.0f, std::cos(m_fTargetAngle)) * a_fLength,
                          qCImDrawOpt(qColors::Green));
    a_roRenderer.DrawLine(a_vPosition, a_vPosition + qCVec3(std::sin(m_fCurAngle), 0.0f, std::cos(m_fCurAngle)) * a_fLength,
                          qCImDrawOpt(qColors::Red));
}

// ------------------------------------------------------------ speed functions

qCVec3 qComputeSpeedTo(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fSpeed)
{
    qCVec3 const d = a_vTo - a_vFrom;
    float const fSquare = d.GetSquareNorm();
    // Points closer than about 0.0017 give no direction, so the result is zero instead of a
    // division by almost nothing.
    return fSquare > qSteering::c_fZeroSquare ? d * (a_fSpeed / std::sqrt(fSquare)) : qCVec3();
}

qCVec3 qComputeArrivalSpeedTo(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fMaxSpeed, float a_fBrakeDist)
{
    // Asking for speed 1 yields the bare unit direction, or zero when the points coincide.
    qCVec3 const u = qComputeSpeedTo(a_vFrom, a_vTo, 1.0f);
    float const fDist = (a_vTo - a_vFrom).GetNorm();
    // At distance 2 with brake distance 4 and top speed 6 the result is 3. The order inside
    // std::min matters for a brake distance of 0: an infinite or NaN quotient then leaves the top
    // speed, and on the target the zero direction still makes the product zero.
    return u * std::min(a_fMaxSpeed, fDist / a_fBrakeDist * a_fMaxSpeed);
}

qCVec3 qComputeArrivalSpeedToAtSpeed(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fMaxSpeed, float a_fBrakeDist,
                                     qCVec3 const& a_vArrivalVelocity)
{
    qCVec3 const u = qComputeSpeedTo(a_vFrom, a_vTo, 1.0f);
    // m is the share of the approach still to go, held at 1 outside the brake distance. At a
    // quarter of that distance the result is three quarters of the arrival velocity plus a quarter
    // of the top speed towards the target.
    float const m = std::min(1.0f, (a_vTo - a_vFrom).GetNorm() / a_fBrakeDist);
    return a_vArrivalVelocity * (1.0f - m) + u * (a_fMaxSpeed * m);
}

qCVec3 qComputeSpeedToAvoid(qCVec3 const&, qCVec3 const& a_vB, qCGpnPtrVector const&)
{
    return a_vB;
}

// ---------------------------------------------------------------- behaviours

namespace qSteering
{
qCVec3 Finish(qCSteeringDef const& a_roDef, qCVec3 const& a_vDesired, qCVec3 const& a_vVelocity, float a_fMaxSpeed)
{
    // The correction is the wanted velocity minus the present one, expressed as a fraction of the
    // top speed. Callers must have ruled out a top speed of zero, since it divides here.
    return a_roDef.ApplyWeightAndSecurity((a_vDesired - a_vVelocity) * (1.0f / a_fMaxSpeed));
}
} // namespace qSteering

qCVec3 qSteeringSeek(qCSteeringDef const& a_roDef, qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity, qCVec3 const& a_vTarget,
                     float a_fMaxSpeed)
{
    if (a_fMaxSpeed <= qSteering::c_fZeroScalar)
        return qCVec3();
    return qSteering::Finish(a_roDef, qComputeSpeedTo(a_vPosition, a_vTarget, a_fMaxSpeed), a_vVelocity, a_fMaxSpeed);
}

qCVec3 qSteeringFlee(qCSteeringDef const& a_roDef, qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity, qCVec3 const& a_vTarget,
                     float a_fMaxSpeed)
{
    if (a_fMaxSpeed <= qSteering::c_fZeroScalar)
        return qCVec3();
    // The mirror image of seeking. Exactly on the target there is no direction to flee in, so only
    // the braking of the present velocity remains.
    return qSteering::Finish(a_roDef, -qComputeSpeedTo(a_vPosition, a_vTarget, a_fMaxSpeed), a_vVelocity, a_fMaxSpeed);
}

qCVec3 qSteeringArrival(qCSteeringDef const& a_roDef, qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity,
                        qCVec3 const& a_vTarget, float a_fMaxSpeed)
{
    if (a_fMaxSpeed <= qSteering::c_fZeroScalar)
        return qCVec3();
    // The definition's radius serves as the brake distance: slowing down starts on entering it.
    return qSteering::Finish(a_roDef, qComputeArrivalSpeedTo(a_vPosition, a_vTarget, a_fMaxSpeed, a_roDef.m_fRadius), a_vVelocity,
                  a_fMaxSpeed);
}

qCVec3 qSteeringArrivalAtSpeed(qCSteeringDef const& a_roDef, qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity,
                               qCVec3 const& a_vTarget, float a_fMaxSpeed, qCVec3 const& a_vArrivalVelocity)
{
    if (a_fMaxSpeed <= qSteering::c_fZeroScalar)
        return qCVec3();
    // The arrival velocity is added in full at any distance, unlike the blend in
    // qComputeArrivalSpeedToAtSpeed. On the target it is all that is left of the wanted velocity.
    qCVec3 const vDesired = qComputeArrivalSpeedTo(a_vPosition, a_vTarget, a_fMaxSpeed, a_roDef.m_fRadius) + a_vArrivalVelocity;
    return qSteering::Finish(a_roDef, vDesired, a_vVelocity, a_fMaxSpeed);
}

qCVec3 qSteeringSeek(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCVec3 const& a_vTarget, float a_fMaxSpeed)
{
    return qSteeringSeek(a_roDef, a_roNode.m_v3Position, a_roNode.m_v3Velocity, a_vTarget, a_fMaxSpeed);
}

qCVec3 qSteeringFlee(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCVec3 const& a_vTarget, float a_fMaxSpeed)
{
    return qSteeringFlee(a_roDef, a_roNode.m_v3Position, a_roNode.m_v3Velocity, a_vTarget, a_fMaxSpeed);
}

qCVec3 qSteeringArrival(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCVec3 const& a_vTarget,
                        float a_fMaxSpeed)
{
    return qSteeringArrival(a_roDef, a_roNode.m_v3Position, a_roNode.m_v3Velocity, a_vTarget, a_fMaxSpeed);
}

qCVec3 qSteeringArrivalAtSpeed(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCVec3 const& a_vTarget,
                               float a_fMaxSpeed, qCVec3 const& a_vArrivalVelocity)
{
    return qSteeringArrivalAtSpeed(a_roDef, a_roNode.m_v3Position, a_roNode.m_v3Velocity, a_vTarget, a_fMaxSpeed,
                                   a_vArrivalVelocity);
}

qCVec3 qSteeringEvade(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCGpnPtrVector const& a_vpNodes)
{
    if (a_roDef.m_fWeight <= 0.0f)
        return qCVec3();
    qCVec3 const& f = a_roNode.m_v3Facing;
    // The facing turned by a quarter in the XZ plane: facing +Z gives a side vector along -X. The
    // result moves the node only along this line.
    qCVec3 const vSide(-f.m_fZ, 0.0f, f.m_fX);
    float const rn = qSteering::RadiusOf(a_roNode);
    // The threshold shrinks to the gap of each accepted node, so the node with the smallest gap
    // decides. That is why c is overwritten in the loop and not summed.
    float fThreshold = a_roDef.m_fRadius;
    float c = 0.0f;
    for (qCGlobalPositioningNode const* pOther : a_vpNodes)
    {
        if (!pOther)
            continue;
        qCGlobalPositioningNode const& o = *pOther;
        float const ro = qSteering::RadiusOf(o);
        qCVec3 d = a_roNode.m_v3Position - o.m_v3Position;
        float const L = d.GetNorm();
        float fGap;
        // Two nodes on the same spot give no direction to normalize, so a step along +Z stands in
        // for one.
        if (L < qSteering::c_fZeroSquare)
        {
            d = qCVec3(d.m_fX, d.m_fY, d.m_fZ + 1.0f);
            fGap = L;
        }
        else
        {
            d = d * (1.0f / L);
            // The gap is measured between the surfaces, with overlapping nodes counting as 0.
            fGap = std::max(0.0f, L - (rn + ro));
        }
        // On equal gaps the earlier node in the list stays chosen, and once a gap of 0 is found no
        // later node can replace it.
        if (!(fThreshold > fGap))
            continue;
        fThreshold = fGap;
        float h = 0.0f, e = L;
        if (o.m_bRadiusValid)
        {
            // h is half the angle that the two radii together fill as seen from this node: radii
            // adding up to 1 at distance 2 give asin(0.5), or 30 degrees. When the nodes overlap
            // it is pi, so the facing no longer matters.
            h = L >= rn + ro ? std::asin(qSteering::Clamp((rn + ro) / L, -1.0f, 1.0f)) : qSteering::c_fPi;
            e = L - ro;
        }
        // d points from the other node to this one, so -d is the direction to the obstacle. The
        // clamp keeps rounding from pushing the cosine outside the range acos accepts.
        float const a = std::acos(qSteering::Clamp(-d.Dot(f), -1.0f, 1.0f));
        float const fExcess = std::fabs(a) - std::fabs(h);
        float w = 1.0f;
        // Headed at the obstacle the factor is 1, and outside its outline it drops with the angle:
        // an opening of 90 degrees and an excess of 22.5 degrees leave one half.
        if (fExcess > 0.0f)
            w = 1.0f - fExcess / (a_roDef.m_bFullCircle ? qSteering::c_fPi : a_roDef.m_fAngle * 0.5f);
        // The push grows as the obstacle's surface comes closer: e = 2 with radius 8 gives 0.75.
        // Its sign leads to the side this node is already on, and dead ahead the side vector
        // itself is chosen.
        c = (1.0f - e / a_roDef.m_fRadius) * w * (d.Dot(vSide) >= 0.0f ? 1.0f : -1.0f);
    }
    return a_roDef.ApplyWeightAndSecurity(vSide * c);
}

qCVec3 qSteeringSeparation(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCGpnPtrVector const& a_vpNodes)
{
    if (a_roDef.m_fWeight <= 0.0f)
        return qCVec3();
    qCVec3 vSum;
    float const rn = qSteering::RadiusOf(a_roNode);
    for (qCGlobalPositioningNode const* pOther : a_vpNodes)
    {
        if (!pOther)
            continue;
        qCGlobalPositioningNode const& o = *pOther;
        float const dx = a_roNode.m_v3Position.m_fX - o.m_v3Position.m_fX, dz = a_roNode.m_v3Position.m_fZ - o.m_v3Position.m_fZ;
        // Distance is judged in the XZ plane alone, so nodes above one another count as being on
        // the same spot.
        float const L = std::sqrt(dx * dx + dz * dz);
        if (L < qSteering::c_fZeroSquare)
        {
            vSum = vSum + qCVec3(0.0f, 0.0f, 1.0f);
            continue;
        }
        float const g = rn + qSteering::RadiusOf(o);
        // With radii adding up to 1 and a definition radius of 2, the push is full up to distance
        // 1, one half at 2 and gone beyond 3. A radius of zero or less makes both limits equal;
        // the first test below then catches that distance, so the ramp never divides by zero.
        float const fInner = g + std::min(0.0f, a_roDef.m_fRadius), fOuter = g + a_roDef.m_fRadius;
        // Dividing by the flat distance gives a push of unit length in the XZ plane, with the
        // height difference scaled by the same factor.
        qCVec3 const vPush(dx / L, (a_roNode.m_v3Position.m_fY - o.m_v3Position.m_fY) / L, dz / L);
        if (L <= fInner)
            vSum = vSum + vPush;
        else if (L <= fOuter)
            vSum = vSum + vPush * ((fOuter - L) / (fOuter - fInner));
    }
    return a_roDef.ApplyWeightAndSecurity(vSum);
}

qCVec3 qSteeringCohesion(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCGpnPtrVector const& a_vpNodes)
{
    // The radius is a divisor below, so a definition without one yields no pull.
    if (a_roDef.m_fWeight <= 0.0f || a_roDef.m_fRadius <= qSteering::c_fZeroScalar)
        return qCVec3();
    qCVec3 vSum;
    for (qCGlobalPositioningNode const* pOther : a_vpNodes)
    {
        if (!pOther)
            continue;
        // The factor grows with distance and multiplies an offset that grows too, so far nodes
        // pull much harder than near ones. With a distance of 2 and radius 4, an offset of (0, 0,
        // 2) adds (0, 0, 1). The radius is a scale here, not a cut-off.
        float const k = std::max(0.0f, a_roNode.GetDistanceX0Z(pOther->m_v3Position)) / a_roDef.m_fRadius;
        vSum = vSum + (pOther->m_v3Position - a_roNode.m_v3Position) * k;
    }
    return a_roDef.ApplyWeightAndSecurity(vSum);
}

qCVec3 qSteeringAlignement(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCGpnPtrVector const& a_vpNodes)
{
    if (a_roDef.m_fWeight <= 0.0f)
        return qCVec3();
    qCVec3 vSum;
    unsigned int uCount = 0;
    for (qCGlobalPositioningNode const* pOther : a_vpNodes)
        if (pOther && pOther->m_bVelocityValid)
        {
            vSum = vSum + pOther->m_v3Velocity;
            ++uCount;
        }
    // Nodes without a valid velocity are left out of the average altogether. If none remains the
    // result is zero, which avoids the division and also keeps the node from being slowed towards
    // a standstill.
    qCVec3 const vRaw = uCount ? vSum * (1.0f / static_cast<float>(uCount)) - a_roNode.m_v3Velocity : qCVec3();
    return a_roDef.ApplyWeightAndSecurity(vRaw);
}

qCVec3 qSteeringEvade(qCSteeringDef const&, qCGlobalPositioningNode const&, qCTVector<unsigned int> const&)
{
    return qCVec3();
}
qCVec3 qSteeringSeparation(qCSteeringDef const&, qCGlobalPositioningNode const&, qCTVector<unsigned int> const&)
{
    return qCVec3();
}
qCVec3 qSteeringSeparation(qCSteeringDef const&, qCGlobalPositioningNode const&, qCGlobalPositioningNode const&, unsigned int)
{
    return qCVec3();
}
qCVec3 qSteeringCohesion(qCSteeringDef const&, qCGlobalPositioningNode const&, qCTVector<unsigned int> const&)
{
    return qCVec3();
}
qCVec3 qSteeringAlignement(qCSteeringDef const&, qCGlobalPositioningNode const&, qCTVector<unsigned int> const&)
{
    return qCVec3();
}

// ------------------------------------------------------ motion, interception

void qComputeNewPosVelocityFromForce(qCVec3& a_rvPosition, qCVec3& a_rvVelocity, qCVec3 const& a_vForce, float a_fMass,
                                     float a_fMaxForce, float a_fMaxSpeed, qSTime const& a_rt)
{
    float const dt = a_rt.m_fDelta;
    qCVec3 vForce = a_vForce;
    float const fForce = vForce.GetNorm();
    // Only the length is cut and the direction stays; a force of 10 with limit 5, mass 2 and a
    // step of 0.1 changes the velocity by 0.25.
    if (fForce > a_fMaxForce)
        vForce = vForce * (a_fMaxForce / fForce);
    a_rvVelocity = a_rvVelocity + vForce * (dt / a_fMass);
    float const fSpeed = a_rvVelocity.GetNorm();
    if (fSpeed > a_fMaxSpeed)
        a_rvVelocity = a_rvVelocity * (a_fMaxSpeed / fSpeed);
    // The position moves with the new, already limited velocity, so no step is longer than the top
    // speed times the time step.
    a_rvPosition = a_rvPosition + a_rvVelocity * dt;
}

float qGetTimeToIntercept(qCVec3 const& a_vPursuerPos, float a_fPursuerSpeed, qCVec3 const& a_vTargetPos,
                          qCVec3 const& a_vTargetVelocity)
{
    // Solves the triangle of target, pursuer and meeting point with the law of sines. D runs from
    // the target to the pursuer, A is the angle at the target, B the one at the pursuer, and the
    // third angle lies at the meeting point.
    qCVec3 const D = a_vPursuerPos - a_vTargetPos;
    // A target that stands still or is already reached needs no lead, and its length would
    // otherwise divide below.
    if (D.GetSquareNorm() <= qSteering::c_fZeroSquare || a_vTargetVelocity.GetSquareNorm() <= qSteering::c_fZeroSquare)
        return 0.0f;
    float const fSpeed = std::max(0.01f, a_fPursuerSpeed);
    float const fD = D.GetNorm(), fV = a_vTargetVelocity.GetNorm();
    float const A = std::acos(qSteering::Clamp(D.Dot(a_vTargetVelocity) / (fD * fV), -1.0f, 1.0f));
    // The two paths are as long as the speeds demand, which fixes the sine of B. A target too fast
    // to be caught would push it past 1, so it is held there.
    float const B = std::asin(qSteering::Clamp(fV / fSpeed * std::sin(A), -1.0f, 1.0f));
    float const sC = std::sin(qSteering::c_fPi - (A + B));
    // The sides do not meet in a usable triangle, so no lead time is given.
    if (sC < qSteering::c_fZeroScalar)
        return 0.0f;
    // A target at distance 4 crossing at right angles with speed 3, and a pursuer of speed 5, give
    // sin B = 0.6 and a third sine of 0.8. The path is then 4 / 0.8 = 5 and the time 1.
    return fD * (std::sin(A) / sC) / fSpeed;
}

qCVec3 qGetPositionToIntercept(qCVec3 const& a_vPursuerPos, float a_fPursuerSpeed, qCVec3 const& a_vTargetPos,
                               qCVec3 const& a_vTargetVelocity)
{
    // A time of 0 leaves the target's present position, so the caller always gets a point to head
    // for.
    return a_vTargetPos + a_vTargetVelocity * qGetTimeToIntercept(a_vPursuerPos, a_fPursuerSpeed, a_vTargetPos, a_vTargetVelocity);
}

qCVec3 qGetPositionToInterceptGpn(qCVec3 const& a_vPursuerPos, float a_fPursuerSpeed, qCGlobalPositioningNode const& a_roNode)
{
    // Without a valid velocity the node is treated as standing still, which leads to its own
    // position.
    return qGetPositionToIntercept(a_vPursuerPos, a_fPursuerSpeed, a_roNode.m_v3Position,
                                   a_roNode.m_bVelocityValid ? a_roNode.m_v3Velocity : qCVec3());
}

void qComputeSteeringTo(float& a_rfValue, float& a_rfSpeed, float a_fTarget, float a_fBrakeDist, float a_fMaxSpeed,
                        float a_fMaxAcc, float a_fRatio, qSTime const& a_rt)
{
    // The top speed is passed twice, once as the wanted speed and once as the limit.
    qComputeSteeringTo(a_rfValue, a_rfSpeed, a_fTarget, a_fMaxSpeed, a_fBrakeDist, a_fMaxSpeed, a_fMaxAcc, a_fRatio, a_rt);
}

void qComputeSteeringTo(float& a_rfValue, float& a_rfSpeed, float a_fTarget, float a_fDesiredSpeed, float a_fBrakeDist,
                        float a_fSpeedLimit, float a_fMaxAcc, float a_fRatio, qSTime const& a_rt)
{
    float const dt = a_rt.m_fDelta;
    // A plain difference without any wrapping, so angles need qCSteeringAngle instead.
    float const fDiff = a_fTarget - a_rfValue;
    float fWanted = a_fDesiredSpeed;
    // Inside the brake distance the wanted speed drops in proportion: speed 4, brake distance 2
    // and a difference of 1 give 2.
    if (a_fBrakeDist >= std::fabs(fDiff))
        // On the target with no brake distance the ratio is 0/0: nothing is wanted.
        fWanted = (a_fBrakeDist == 0.0f && fDiff == 0.0f) ? 0.0f : std::fabs(a_fDesiredSpeed) * std::fabs(fDiff) / a_fBrakeDist;
    // The sign of the desired speed is corrected to lead towards the target, so callers may pass
    // just its size: 4 becomes -4 when the target lies below the value.
    if ((fWanted >= 0.0f) != (fDiff >= 0.0f))
        fWanted = -fWanted;
    float const fAcc = qSteering::Clamp((fWanted - a_rfSpeed) * a_fRatio, -a_fMaxAcc, a_fMaxAcc);
    a_rfSpeed = qSteering::Clamp(a_rfSpeed + fAcc * dt, -a_fSpeedLimit, a_fSpeedLimit);
    // The value moves with the speed just computed and is not set onto the target, so it can pass
    // it and be steered back by later calls.
    a_rfValue += a_rfSpeed * dt;
}
