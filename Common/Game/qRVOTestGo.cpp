// The avoidance test objects.
#include "Common/Game/qRVOTestGo.h"

#include <cmath>
#include <vector>

#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qRandomGameCall.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Math/qBox2.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qMetaAspects.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Runs crowd avoidance on positioning nodes in two setups. In the first, a scene object owns the
// node root and the agent settings; an agent looks that object up at game start, adds its node to
// the root and registers two scheduled steps. One step reads the nodes from the root, computes a
// velocity and moves the simulated position; the other writes position and velocity back to the
// agent's node. The scene object keeps a list of its agents so that either side can be destroyed
// first. In the second setup a single object scatters nodes in its own root and recomputes one
// result per update without moving anything.
qIMPLEMENT_CLASS(qCRVOTestSceneGo);
qIMPLEMENT_CLASS(qCRVOTestAgentGo);
qIMPLEMENT_CLASS(qCRVOTestGo);

namespace qRVOTestLocal
{
constexpr float c_fRootHalfSide = 1000.0f;
constexpr float c_fTwoPi = 6.2831855f;

void InitRoot(qCGlobalPositioningNodeRoot& a_roRoot)
{
    a_roRoot.SetRootBounding(qCBox2(qCVec2(-c_fRootHalfSide, -c_fRootHalfSide), qCVec2(c_fRootHalfSide, c_fRootHalfSide)));
}

// Two draws of the game-call seam: an angle in [0, 2pi) and a fraction of a_fMax.
qCVec3 RandomFlat(float a_fMax)
{
    // The remainder gives 0 to 999, so the fraction ends at 0.999 and a full turn is never
    // reached. A draw of 1250 leaves 250, a fraction of 0.25 and a quarter turn; with sine on x
    // and cosine on z that points along +x, while angle 0 points along +z.
    float const fAngle = static_cast<float>(g_pfGameCallRand() % 1000) * 0.001f * c_fTwoPi;
    // Drawn after the angle, so the order of the two lines decides which draw becomes which. With
    // a maximum of 10 a draw of 500 gives a distance of 5. The distance is spread evenly along the
    // radius, not over the area, so points lie denser near the centre.
    float const fDistance = static_cast<float>(g_pfGameCallRand() % 1000) * 0.001f * a_fMax;
    return qCVec3(std::sin(fAngle) * fDistance, 0.0f, std::cos(fAngle) * fDistance);
}

// Moves the reader past floats that older data holds but the class no longer keeps. Stops at the
// first failed read and passes the failure on, so a truncated stream is refused.
bool ReadAndDrop(qISerializer& a_roSerializer, unsigned int a_uFloats)
{
    for (unsigned int u = 0; u < a_uFloats; ++u)
    {
        float fDropped = 0.0f;
        if (!a_roSerializer.Serialize(fDropped, nullptr))
            return false;
    }
    return true;
}

bool SerializeFloat(qISerializer& a_roSerializer, float& a_rf) { return a_roSerializer.Serialize(a_rf, nullptr); }

// These editor members have no fixed ids: they take dynamic ones (id 0).
template <class T>
qCTMetaAttribute<T>& Member(qCMetaClass& a_roMetaClass, char const* a_szName, unsigned long a_uOffset,
                            char const* a_szCategory = nullptr)
{
    qCTMetaAttribute<T>& ro = qTRegisterAttribute<T>(a_roMetaClass, 0, qCTStr<char>(a_szName, true, true), a_uOffset);
    // Without a category the attribute stays as the registration made it.
    if (a_szCategory)
        ro.SetCategory(qCTStr<char>(a_szCategory, true, true));
    return ro;
}
} // namespace qRVOTestLocal

using qCRVOTestAgentDynamicStep = qCTGameAtomArrayScheduleStep<qCRVOTestAgentGo, &qCRVOTestAgentGo::_DynamicUpdate, 10, 213634106u, false>;
using qCRVOTestAgentGpnStep = qCTGameAtomArrayScheduleStep<qCRVOTestAgentGo, &qCRVOTestAgentGo::_GpnUpdate, 5, 213634106u, false>;

// ------------------------------------------------------------ scene object

void qCRVOTestSceneGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("RVO Test Scene"_qs);
    // The minor here has to match the 3 that Serialize uses when saving: a stream is written with
    // the full set of fields, and its stored minor later decides which of them are read.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    using namespace qRVOTestLocal;
    // A default object to measure the member offsets against; it is needed only while the
    // attributes are registered.
    qCRVOTestSceneGo const o;
    char const* const szAgent = "Agent Settings";
    Member<qCRVOSettings>(a_roMetaClass, "m_oRVOSettings", qLogicGoOffset(o, o.m_oRVOSettings));
    Member<float>(a_roMetaClass, "m_fRadius", qLogicGoOffset(o, o.m_fRadius), szAgent);
    Member<float>(a_roMetaClass, "m_fVelocityMax", qLogicGoOffset(o, o.m_fVelocityMax), szAgent);
    Member<qCSteeringDef>(a_roMetaClass, "m_oTargetSteering", qLogicGoOffset(o, o.m_oTargetSteering), szAgent);
    Member<float>(a_roMetaClass, "m_fMinSteeringToMove", qLogicGoOffset(o, o.m_fMinSteeringToMove), szAgent);
    Member<float>(a_roMetaClass, "m_fMinSpeedToMove", qLogicGoOffset(o, o.m_fMinSpeedToMove), szAgent);
    Member<float>(a_roMetaClass, "m_fMaxSteeringToStop", qLogicGoOffset(o, o.m_fMaxSteeringToStop), szAgent);
    Member<float>(a_roMetaClass, "m_fMaxSpeedToStop", qLogicGoOffset(o, o.m_fMaxSpeedToStop), szAgent);
}

qCRVOTestSceneGo::qCRVOTestSceneGo() { qRVOTestLocal::InitRoot(m_oRoot); }

qCRVOTestSceneGo::~qCRVOTestSceneGo()
{
    // _LeaveScene erases the agent from this very list, which is what ends the loop. It has to run
    // in the destructor body, while m_oRoot still exists, because the agent removes its node from
    // that root and then clears its pointer to this object.
    while (!m_vpAgents.empty())
        m_vpAgents.back()->_LeaveScene();
}

bool qCRVOTestSceneGo::Serialize(qISerializer& s)
{
    // The placed part and the avoidance settings are in the stream at every minor; the fields
    // after them depend on it.
    if (!qCPosRotGo::Serialize(s) || !s.Serialize(m_oRVOSettings, ""))
        return false;
    // Saving writes the newest form. On loading, a field that the stored minor lacks keeps the
    // value it had before, which is the member default for a fresh object.
    unsigned int const uMinor = s.IsSaving() ? 3u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // The stream order is not the order in which the minors added fields: these come first
    // although they need minor 2, and the minor 1 fields follow. A minor 1 stream therefore holds
    // the settings, m_fMinSteeringToMove and the two stop values, in that order.
    if (uMinor >= 2
        && (!qRVOTestLocal::SerializeFloat(s, m_fRadius) || !qRVOTestLocal::SerializeFloat(s, m_fVelocityMax)
            || !s.Serialize(m_oTargetSteering, "")))
        return false;
    if (uMinor >= 1 && !qRVOTestLocal::SerializeFloat(s, m_fMinSteeringToMove))
        return false;
    // Sits between two minor 1 fields, so it must be skipped for minors 1 and 2 or the stop values
    // would be read one float too late.
    if (uMinor >= 3 && !qRVOTestLocal::SerializeFloat(s, m_fMinSpeedToMove))
        return false;
    // A minor 0 stream ends after the settings, which counts as success.
    return uMinor < 1
        || (qRVOTestLocal::SerializeFloat(s, m_fMaxSteeringToStop) && qRVOTestLocal::SerializeFloat(s, m_fMaxSpeedToStop));
}

// ------------------------------------------------------------ agent

void qCRVOTestAgentGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("RVO Test Agent"_qs);
    // Minor 5 goes with the 5 used for saving in Serialize; raise both together.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 5));
    qCRVOTestAgentGo const o;
    // Kept by reference because the handle below is built on this attribute, so the member has to
    // be registered first.
    qIMetaField const& roTarget = qRVOTestLocal::Member<qCVec3>(a_roMetaClass, "m_v3Target", qLogicGoOffset(o, o.m_v3Target));
    // The editor's handle on the target; registering it adds its pick and move adapters.
    qCPosRotMetaAspect* const pHandle = new qCPosRotMetaAspect();
    pHandle->SetLabel("Target"_qs);
    pHandle->SetFromFields(&roTarget, nullptr, qCVec3(0.5f, 0.5f, 0.5f));
    a_roMetaClass.RegisterAspect(*pHandle, qIMetaItem::GetNewDynamicId(), "PosRot"_qs);
}

qCRVOTestAgentGo::~qCRVOTestAgentGo()
{
    // A scene pointer that is still set means the agent is still in the scene object's list, its
    // root and the scheduler, which would be left with pointers to a dead object. After a regular
    // GameStop the pointer is null and nothing is left to do. The qualified call names this
    // class's version, the one a destructor would reach anyway.
    if (m_pScene)
        qCRVOTestAgentGo::GameStop();
}

bool qCRVOTestAgentGo::Serialize(qISerializer& s)
{
    if (!qCPosRotGo::Serialize(s))
        return false;
    unsigned int const uMinor = s.IsSaving() ? 5u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // Up to minor 4 a steering definition and two floats stand before the target. They are read
    // into throwaway values only to bring the stream to the target.
    if (uMinor <= 4)
    {
        qCSteeringDef oDropped;
        if (!s.Serialize(oDropped, "") || !qRVOTestLocal::ReadAndDrop(s, 2))
            return false;
    }
    if (!s.Serialize(m_v3Target.m_fX, nullptr) || !s.Serialize(m_v3Target.m_fY, nullptr) || !s.Serialize(m_v3Target.m_fZ, nullptr))
        return false;
    // Minor 3 alone has three more floats behind the target; minor 4 and minor 5 end with it.
    return uMinor != 3 || qRVOTestLocal::ReadAndDrop(s, 3);
}

void qCRVOTestAgentGo::GameStart()
{
    qCPosRotGo::GameStart();
    // The walk starts at the initial position and from then on changes only m_v3Position.
    m_v3Position = GetInitialPos();
    m_v3CurVelocity = m_v3ArrivalVelocity = m_v3IntegratedVelocity = m_v3Acceleration = qCVec3::Null;
    // An agent at rest counts as arrived, and one that finds no scene object stays in this state.
    m_bArrived = true;
    m_oNode.m_fRadius = 1.0f;
    m_oNode.m_bRadiusValid = true;
    m_oNode.m_v3Velocity = qCVec3::Null;
    m_oNode.m_bVelocityValid = true;
    m_oNode.m_v3Position = m_v3Position;
    m_oNode.m_bPositionValid = true;
    qCGameScene* const pGameScene = GetScene();
    m_pScene = pGameScene ? dynamic_cast<qCRVOTestSceneGo*>(pGameScene->FindGameObjectByType(qCRVOTestSceneGo::c_uClassId))
                          : nullptr;
    // Leaves without a computer, a published node or registered steps. _LeaveScene and
    // _DynamicUpdate test for this state through the null pointers.
    if (!m_pScene)
        return;
    m_oNode.m_fRadius = m_pScene->m_fRadius;
    // The node enters the root only after its position, radius, velocity and valid flags are
    // filled in, so other agents never collect a half-set node.
    m_pScene->m_oRoot.AddGpn(m_oNode);
    m_pComputer = std::make_unique<qCRVOResult>();
    m_pComputer->SetSettings(m_pScene->m_oRVOSettings);
    m_pComputer->m_v3Position = m_v3Position;
    // Radius and maximum velocity reach the computer once, here. _DynamicUpdate refreshes only its
    // position and its current and target velocities.
    m_pComputer->m_fRadius = m_pScene->m_fRadius;
    m_pComputer->SetVelocityMax(m_pScene->m_fVelocityMax);
    // This entry lets the scene object's destructor find the agent and make it leave.
    m_pScene->m_vpAgents.push_back(this);
    qCScheduler& roScheduler = pGameScene->GrabScheduler();
    // Moving and publishing are separate steps: _DynamicUpdate never writes m_oNode, so an agent
    // that has just moved does not change what the others read until _GpnUpdate runs. _LeaveScene
    // must unregister with the same priority, id and parallel flag as used here.
    qCRVOTestAgentDynamicStep::RegisterToSchedulerT(roScheduler, *this, qCTStr<char>(), qCRVOTestAgentDynamicStep::c_iPriority,
                                                    qCRVOTestAgentDynamicStep::c_uId, qCRVOTestAgentDynamicStep::c_bParallel);
    qCRVOTestAgentGpnStep::RegisterToSchedulerT(roScheduler, *this, qCTStr<char>(), qCRVOTestAgentGpnStep::c_iPriority,
                                                qCRVOTestAgentGpnStep::c_uId, qCRVOTestAgentGpnStep::c_bParallel);
}

void qCRVOTestAgentGo::GameStop()
{
    _LeaveScene();
    qCPosRotGo::GameStop();
}

// Reached from GameStop, from the destructor through GameStop, and from the scene object's
// destructor. A second call finds both pointers null and changes nothing, so the order of these
// callers does not matter.
void qCRVOTestAgentGo::_LeaveScene()
{
    if (m_pScene)
    {
        std::erase(m_pScene->m_vpAgents, this);
        if (qCGameScene* const pGameScene = GetScene())
        {
            qCScheduler& roScheduler = pGameScene->GrabScheduler();
            qCRVOTestAgentDynamicStep::UnregisterFromScheduler(roScheduler, *this, qCRVOTestAgentDynamicStep::c_iPriority,
                                                               qCRVOTestAgentDynamicStep::c_uId,
                                                               qCRVOTestAgentDynamicStep::c_bParallel);
            qCRVOTestAgentGpnStep::UnregisterFromScheduler(roScheduler, *this, qCRVOTestAgentGpnStep::c_iPriority,
                                                           qCRVOTestAgentGpnStep::c_uId, qCRVOTestAgentGpnStep::c_bParallel);
        }
        // Needs the scene object alive, hence before m_pScene is cleared.
        m_pScene->m_oRoot.RemoveGpn(m_oNode);
    }
    if (m_pComputer)
        m_pComputer->ClearResult();
    m_pComputer.reset();
    // Cleared last: a null pointer marks the agent as out, which turns _DynamicUpdate into a no-op
    // and keeps the destructor from stopping the game part again.
    m_pScene = nullptr;
}

// The agent walks its simulated position, not the object's: the object stays
// where the level put it, as the start of the walk.
void qCRVOTestAgentGo::_DynamicUpdate(qSTime const& a_rTime)
{
    if (!m_pScene || !m_pComputer)
        return;
    float const fDelta = a_rTime.m_fDelta;
    // The velocity the agent would like to have if nobody were in its way; it becomes the
    // computer's target velocity.
    m_v3ArrivalVelocity = qComputeArrivalSpeedTo(m_v3Position, m_v3Target, m_pScene->m_fVelocityMax,
                                                 m_pScene->m_oTargetSteering.m_fRadius);
    m_pComputer->m_v3Position = m_v3Position;
    m_pComputer->SetCurrentVelocity(m_v3CurVelocity);
    m_pComputer->SetTargetVelocity(m_v3ArrivalVelocity);
    qCGpnConstPtrVector vpNodes;
    // The collected nodes include the agent's own, since GameStart put it in the same root.
    m_pScene->m_oRoot.GetAllGpn(vpNodes, nullptr);
    m_pComputer->ComputeObstacles(vpNodes);
    qCVec3 const v3Best = m_pComputer->ComputeBestVelocity();
    // The gap to the best velocity is closed gradually, scaled by the steering weight. With best
    // 5, current 1 and weight 0.5 the acceleration is 2; over a delta of 0.1 the velocity becomes
    // 1.2.
    m_v3Acceleration = (v3Best - m_v3CurVelocity) * m_pScene->m_oTargetSteering.m_fWeight;
    m_v3IntegratedVelocity = m_v3IntegratedVelocity + m_v3Acceleration * fDelta;
    // Uses the velocity just updated, not the one from the start of the step: in the example above
    // the agent moves 0.12, not 0.1.
    m_v3Position = m_v3Position + m_v3IntegratedVelocity * fDelta;
    m_v3CurVelocity = m_v3IntegratedVelocity;
    float const fFlatSpeed = std::sqrt(m_v3IntegratedVelocity.m_fX * m_v3IntegratedVelocity.m_fX
                                       + m_v3IntegratedVelocity.m_fZ * m_v3IntegratedVelocity.m_fZ);
    // Arrival is judged by flat speed alone, not by distance to the target, so an agent held up by
    // others or just setting off counts as arrived too. A velocity of 0.03 in x and 0.04 in z
    // gives 0.05, below the default limit of 0.1. The steps go on either way, and the flag can
    // turn false again.
    m_bArrived = m_pScene->m_fMaxSpeedToStop >= fFlatSpeed;
}

void qCRVOTestAgentGo::_GpnUpdate(qSTime const&)
{
    m_oNode.m_v3Position = m_v3Position;
    m_oNode.m_bPositionValid = true;
    m_oNode.m_v3Velocity = m_v3CurVelocity;
    // An arrived agent stays in the root as an obstacle with a position but no valid velocity.
    m_oNode.m_bVelocityValid = !m_bArrived;
    // The node is in a root only while the scene pointer is set.
    if (m_pScene)
        m_oNode.UpdatePosition();
}

void qCRVOTestAgentGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCVec3 const vAt = GetDrawPos();
    a_roRenderer.DrawCircleXZ(vAt, m_pScene ? m_pScene->m_fRadius : 1.0f, qCImDrawOpt(qColors::Blue));
    a_roRenderer.DrawCircleXZ(m_v3Target, 0.5f, qCImDrawOpt(qColors::LightBlue));
    if (!m_pComputer)
        return;
    if (a_roInfo.m_bSecondaryEmphasis)
        m_pComputer->DebugDraw(a_roRenderer);
    if (!a_roInfo.m_bAlternateMode)
    {
        a_roRenderer.DrawLine(vAt, m_v3Target, qCImDrawOpt(qColors::Blue));
        return;
    }
    // Alternate mode draws from the node, so it shows what _GpnUpdate last published to the others
    // rather than the simulated position.
    if (!m_oNode.m_bPositionValid)
        return;
    qCVec3 const& vNode = m_oNode.m_v3Position;
    a_roRenderer.DrawLine(vNode, m_v3Target, qCImDrawOpt(qColors::Blue));
    a_roRenderer.DrawLine(vNode, vNode + m_v3Acceleration, qCImDrawOpt(qColors::Green));
    a_roRenderer.DrawLine(vNode, vNode + m_v3IntegratedVelocity, qCImDrawOpt(qColors::Red));
}

// ------------------------------------------------------------ stand-alone test

void qCRVOTestGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("RVO Test"_qs);
    // Minor 2 matches the value used for saving in Serialize.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    using namespace qRVOTestLocal;
    qCRVOTestGo const o;
    Member<float>(a_roMetaClass, "m_fGpnRadius", qLogicGoOffset(o, o.m_fGpnRadius));
    Member<unsigned int>(a_roMetaClass, "m_uGpnCount", qLogicGoOffset(o, o.m_uGpnCount));
    Member<float>(a_roMetaClass, "m_fGpnSpawnRadius", qLogicGoOffset(o, o.m_fGpnSpawnRadius));
    Member<float>(a_roMetaClass, "m_fGpnSpeed", qLogicGoOffset(o, o.m_fGpnSpeed));
    Member<float>(a_roMetaClass, "m_fTestMaxSpeed", qLogicGoOffset(o, o.m_fTestMaxSpeed));
    Member<float>(a_roMetaClass, "m_fTestTargetSpeed", qLogicGoOffset(o, o.m_fTestTargetSpeed));
    Member<float>(a_roMetaClass, "m_fTestCurSpeed", qLogicGoOffset(o, o.m_fTestCurSpeed));
    Member<qCRVOSettings>(a_roMetaClass, "m_oRVOSettings", qLogicGoOffset(o, o.m_oRVOSettings));
}

qCRVOTestGo::qCRVOTestGo()
{
    qRVOTestLocal::InitRoot(m_oRoot);
    m_oComputer.SetSettings(m_oRVOSettings);
    SetGameUpdatable(true);
}

qCRVOTestGo::~qCRVOTestGo()
{
    // Also runs after GameStop, or without any GameStart, so RemoveGpn is called here for a node
    // that is not in the root.
    m_oRoot.RemoveGpn(m_oNode);
    _FreeSpawned();
}

bool qCRVOTestGo::Serialize(qISerializer& s)
{
    // The count is stored before the radius, unlike the order of registration above; these fields
    // and the settings are present at every minor.
    if (!qCPosRotGo::Serialize(s) || !s.Serialize(m_uGpnCount, nullptr) || !qRVOTestLocal::SerializeFloat(s, m_fGpnRadius)
        || !qRVOTestLocal::SerializeFloat(s, m_fGpnSpawnRadius) || !qRVOTestLocal::SerializeFloat(s, m_fGpnSpeed)
        || !s.Serialize(m_oRVOSettings, ""))
        return false;
    unsigned int const uMinor = s.IsSaving() ? 2u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor >= 1
        && (!qRVOTestLocal::SerializeFloat(s, m_fTestMaxSpeed) || !qRVOTestLocal::SerializeFloat(s, m_fTestTargetSpeed)))
        return false;
    return uMinor < 2 || qRVOTestLocal::SerializeFloat(s, m_fTestCurSpeed);
}

void qCRVOTestGo::GameStart()
{
    qCPosRotGo::GameStart();
    // A stored count of 0xFFFFFFFF ends up as 10000, and 0 spawns nothing.
    unsigned int const uCount = m_uGpnCount < c_uMaxGpnCount ? m_uGpnCount : c_uMaxGpnCount;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        // Held by pointer because the root is given the node itself: its address must not change
        // when m_vpSpawned grows.
        auto pNode = std::make_unique<qCGlobalPositioningNode>();
        pNode->m_v3Position = GetInitialPos() + qRVOTestLocal::RandomFlat(m_fGpnSpawnRadius);
        pNode->m_bPositionValid = true;
        pNode->m_fRadius = m_fGpnRadius;
        pNode->m_bRadiusValid = true;
        // The third draw for this node, after the angle and distance of its position. The velocity
        // is only published; no code here advances the node's position.
        float const fAngle = static_cast<float>(g_pfGameCallRand() % 1000) * 0.001f * qRVOTestLocal::c_fTwoPi;
        pNode->m_v3Velocity = qCVec3(std::sin(fAngle) * m_fGpnSpeed, 0.0f, std::cos(fAngle) * m_fGpnSpeed);
        pNode->m_bVelocityValid = true;
        m_oRoot.AddGpn(*pNode);
        m_vpSpawned.push_back(std::move(pNode));
    }
    // Fills m_oNode before it is added to the root.
    ApplySettings();
    m_oRoot.AddGpn(m_oNode);
}

void qCRVOTestGo::ApplySettings()
{
    // Forward is local +z turned by the initial rotation. Unrotated and with default speeds, the
    // node gets a velocity of 1 and the computer a target velocity of 2.5, both along z.
    qCVec3 const v3Forward = GetInitialRot().TransformVector(qCVec3(0.0f, 0.0f, 1.0f));
    m_oNode.m_v3Velocity = v3Forward * m_fTestCurSpeed;
    m_oNode.m_bVelocityValid = true;
    m_oNode.m_fRadius = m_fGpnRadius;
    m_oNode.m_bRadiusValid = true;
    m_oNode.m_v3Position = GetInitialPos();
    m_oNode.m_bPositionValid = true;
    m_oComputer.SetSettings(m_oRVOSettings);
    m_oComputer.SetVelocityMax(m_fTestMaxSpeed);
    m_oComputer.SetCurrentVelocity(v3Forward * m_fTestCurSpeed);
    m_oComputer.SetTargetVelocity(v3Forward * m_fTestTargetSpeed);
    // Taken from the node, so the computer and the published node agree on place and size.
    m_oComputer.m_v3Position = m_oNode.m_v3Position;
    m_oComputer.m_fRadius = m_oNode.m_fRadius;
}

void qCRVOTestGo::GameUpdate(qSTime const& a_rTime)
{
    qCPosRotGo::GameUpdate(a_rTime);
    // Applied anew each update, so edited members take effect without a restart.
    ApplySettings();
    // The old result goes before the tree is updated and the nodes are collected again; the order
    // from here to ComputeBestVelocity must stay.
    m_oComputer.ClearResult();
    m_oRoot._UpdateTreeForm(m_oRoot.m_oRoot, 0);
    // The list is a member that outlives the update, so it is emptied before it is filled.
    m_vpNodes.Clear();
    m_oRoot.GetAllGpn(m_vpNodes, nullptr);
    m_oComputer.ComputeObstacles(m_vpNodes);
    m_v3Best = m_oComputer.ComputeBestVelocity();
}

void qCRVOTestGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    m_oComputer.DebugDraw(a_roRenderer);
}

void qCRVOTestGo::GameStop()
{
    // The result was computed from the nodes freed on the next line, so it is dropped first.
    m_oComputer.ClearResult();
    _FreeSpawned();
    m_oRoot.RemoveGpn(m_oNode);
    qCPosRotGo::GameStop();
}

void qCRVOTestGo::_FreeSpawned()
{
    // Each node leaves the root before the clear below destroys it; otherwise the root would keep
    // references to freed nodes.
    for (auto& pNode : m_vpSpawned)
        m_oRoot.RemoveGpn(*pNode);
    m_vpSpawned.clear();
}
