// Steering utilities for agents on the ground plane: a stored definition of
// one behaviour's area, weight and length limit; pure functions that turn
// positions and velocities into steering vectors, interception points and
// integrated motion; and a heading controller that turns toward a target
// with speed and acceleration limits and an easing zone. Headings are yaw
// angles about +Y; angle a faces (sin a, 0, cos a).
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qVec3.h"
#include "Common/Serialization/qSerializable.h"

class qCDebugDrawInfo;
class qCGlobalPositioningNode;
class qCImRenderer;
struct qSTime;

typedef qCTVector<qCGlobalPositioningNode const*> qCGpnPtrVector;

class qCSteeringDef : public qISerializable
{
    qDECLARE_CLASS(qCSteeringDef, qISerializable, 205164457)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    bool m_bFullCircle = true;                          // else a cone of m_fAngle around the facing
    float m_fAngle = 6.2831855f;                        // full opening, radians
    float m_fRadius = 10.0f;
    float m_fWeight = 1.0f;                             // 0 or less switches the neighbour behaviours off
    float m_fSecurity = 0.0f;                           // length limit; up to 1e-7: none

    bool Serialize(qISerializer& a_roSerializer) override;
    qCVec3 ApplyWeightAndSecurity(qCVec3 const& a_v) const;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo, qCVec3 const& a_vPosition,
                   qCVec3 const& a_vDirection, qCColor const& a_rcColor) const;
    // The node's position and facing; its radius widens the area when it has one.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo, qCGlobalPositioningNode const& a_roNode,
                   qCColor const& a_rcColor) const;
};

class qCSteeringAngleSettings : public qISerializable
{
    qDECLARE_CLASS(qCSteeringAngleSettings, qISerializable, 205236916)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    float m_fMaxSpeed = 3.1415927f;                     // rad/s
    float m_fMaxAcc = 628.31854f;                       // rad/s^2
    float m_fBrakeDist = 1.5707964f;                    // radians
    float m_fSteeringRatio = 50.0f;                     // 1/s
    bool m_bClampToTarget = true;                       // stop on the target instead of passing it

    // The clamp flag arrived in minor 2; minor 0 data had no ratio limit and
    // below minor 2 the acceleration is not what it means now.
    bool Serialize(qISerializer& a_roSerializer) override;
};

class qCSteeringAngle
{
public:
    float m_fCurAngle = 0.0f;                           // [-pi, pi)
    float m_fCurAngleSpeed = 0.0f;                      // signed, rad/s
    float m_fTargetAngle = 0.0f;                        // [-pi, pi)
    qCSteeringAngleSettings const* m_pSettings = nullptr;   // the owner's

    qCSteeringAngle() = default;
    explicit qCSteeringAngle(qCSteeringAngleSettings const& a_roSettings) : m_pSettings(&a_roSettings) {}
    virtual ~qCSteeringAngle() = default;

    // An angle, turn or step that is not finite changes nothing: one NaN
    // would otherwise stay in the heading for good.
    void InitCurAngle(float a_fAngle);                  // current and target, speed 0
    void SetTargetAngle(float a_fAngle);
    float ComputeAngleDistToTarget() const;             // one correction of 2 pi into [-pi, pi]
    // Into [-pi, pi); a value that is not finite is returned as it is.
    static float _ClampAngle(float a_fAngle);
    void UpdateCurAngle(qSTime const& a_rt);
    void UpdateCurAngleWithTurn(qSTime const& a_rt, float a_fTurn);   // turn 1: full speed to the positive side
    void DebugDraw(qCImRenderer const& a_roRenderer, qCVec3 const& a_vPosition, float a_fLength) const;

private:
    void _KeepFinite(float a_fFrom);                    // back to a_fFrom, speed 0, when not finite
};

// ------------------------------------------------------------ speed functions
qCVec3 qComputeSpeedTo(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fSpeed);
qCVec3 qComputeArrivalSpeedTo(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fMaxSpeed, float a_fBrakeDist);
qCVec3 qComputeArrivalSpeedToAtSpeed(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fMaxSpeed, float a_fBrakeDist,
                                     qCVec3 const& a_vArrivalVelocity);
qCVec3 qComputeSpeedToAvoid(qCVec3 const& a_vA, qCVec3 const& a_vB, qCGpnPtrVector const& a_vpNodes);   // b
inline float qComputeSteeringRatioFromTime(float a_fTime) { return 1.0f / a_fTime; }
inline float qComputeSteeringRatioFromDist(float a_fA, float a_fB) { return a_fA / a_fB; }

// ---------------------------------------------------------------- behaviours
// Each answers a steering vector already weighted and limited by the definition.
qCVec3 qSteeringSeek(qCSteeringDef const& a_roDef, qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity, qCVec3 const& a_vTarget,
                     float a_fMaxSpeed);
qCVec3 qSteeringSeek(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCVec3 const& a_vTarget, float a_fMaxSpeed);
qCVec3 qSteeringFlee(qCSteeringDef const& a_roDef, qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity, qCVec3 const& a_vTarget,
                     float a_fMaxSpeed);
qCVec3 qSteeringFlee(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCVec3 const& a_vTarget, float a_fMaxSpeed);
qCVec3 qSteeringArrival(qCSteeringDef const& a_roDef, qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity,
                        qCVec3 const& a_vTarget, float a_fMaxSpeed);
qCVec3 qSteeringArrival(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCVec3 const& a_vTarget,
                        float a_fMaxSpeed);
qCVec3 qSteeringArrivalAtSpeed(qCSteeringDef const& a_roDef, qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity,
                               qCVec3 const& a_vTarget, float a_fMaxSpeed, qCVec3 const& a_vArrivalVelocity);
qCVec3 qSteeringArrivalAtSpeed(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCVec3 const& a_vTarget,
                               float a_fMaxSpeed, qCVec3 const& a_vArrivalVelocity);
qCVec3 qSteeringEvade(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCGpnPtrVector const& a_vpNodes);
qCVec3 qSteeringSeparation(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCGpnPtrVector const& a_vpNodes);
qCVec3 qSteeringCohesion(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCGpnPtrVector const& a_vpNodes);
qCVec3 qSteeringAlignement(qCSteeringDef const& a_roDef, qCGlobalPositioningNode const& a_roNode, qCGpnPtrVector const& a_vpNodes);
// The index forms answer the zero vector.
qCVec3 qSteeringEvade(qCSteeringDef const&, qCGlobalPositioningNode const&, qCTVector<unsigned int> const&);
qCVec3 qSteeringSeparation(qCSteeringDef const&, qCGlobalPositioningNode const&, qCTVector<unsigned int> const&);
qCVec3 qSteeringSeparation(qCSteeringDef const&, qCGlobalPositioningNode const&, qCGlobalPositioningNode const&, unsigned int);
qCVec3 qSteeringCohesion(qCSteeringDef const&, qCGlobalPositioningNode const&, qCTVector<unsigned int> const&);
qCVec3 qSteeringAlignement(qCSteeringDef const&, qCGlobalPositioningNode const&, qCTVector<unsigned int> const&);

// ------------------------------------------------------ motion, interception
void qComputeNewPosVelocityFromForce(qCVec3& a_rvPosition, qCVec3& a_rvVelocity, qCVec3 const& a_vForce, float a_fMass,
                                     float a_fMaxForce, float a_fMaxSpeed, qSTime const& a_rt);
float qGetTimeToIntercept(qCVec3 const& a_vPursuerPos, float a_fPursuerSpeed, qCVec3 const& a_vTargetPos,
                          qCVec3 const& a_vTargetVelocity);
qCVec3 qGetPositionToIntercept(qCVec3 const& a_vPursuerPos, float a_fPursuerSpeed, qCVec3 const& a_vTargetPos,
                               qCVec3 const& a_vTargetVelocity);
qCVec3 qGetPositionToInterceptGpn(qCVec3 const& a_vPursuerPos, float a_fPursuerSpeed, qCGlobalPositioningNode const& a_roNode);
// One scalar drive toward a target, eased inside the brake distance.
void qComputeSteeringTo(float& a_rfValue, float& a_rfSpeed, float a_fTarget, float a_fBrakeDist, float a_fMaxSpeed,
                        float a_fMaxAcc, float a_fRatio, qSTime const& a_rt);
void qComputeSteeringTo(float& a_rfValue, float& a_rfSpeed, float a_fTarget, float a_fDesiredSpeed, float a_fBrakeDist,
                        float a_fSpeedLimit, float a_fMaxAcc, float a_fRatio, qSTime const& a_rt);
