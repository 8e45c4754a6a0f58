// Avoidance test objects placed in a level: a scene object holding the
// positioning-node root and the shared agent settings, agents walking to a
// target while avoiding each other, and a stand-alone test scattering moving
// nodes around one virtual agent to show the avoidance result.
#pragma once

#include <memory>
#include <vector>

#include "Common/Game/qPositionedGo.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qGlobalPositioningNode.h"
#include "Common/Math/qGlobalPositioningNodeRoot.h"
#include "Common/Math/qRVO.h"
#include "Common/Math/qSteering.h"

class qCRVOTestAgentGo;

class qCRVOTestSceneGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCRVOTestSceneGo, qCPosRotGo, 213634110)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCRVOTestSceneGo();                             // root box (-1000, -1000) to (1000, 1000)
    // The agents still walking in it leave it first: they hold its root and
    // settings.
    ~qCRVOTestSceneGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    // The placed part, the settings; older data lacks the later agent values.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCGlobalPositioningNodeRoot m_oRoot;
    qCRVOSettings m_oRVOSettings;
    float m_fRadius = 1.0f;
    float m_fVelocityMax = 5.0f;
    qCSteeringDef m_oTargetSteering;
    float m_fMinSteeringToMove = 1.0f;              // stored only
    float m_fMinSpeedToMove = 1.0f;                 // stored only
    float m_fMaxSteeringToStop = 0.5f;              // stored only
    float m_fMaxSpeedToStop = 0.1f;
    std::vector<qCRVOTestAgentGo*> m_vpAgents;      // run time: the started agents that found it
};

class qCRVOTestAgentGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCRVOTestAgentGo, qCPosRotGo, 213634106)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    ~qCRVOTestAgentGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    // The placed part, the target; older data holds settings that are dropped.
    bool Serialize(qISerializer& a_roSerializer) override;
    // Without an avoidance scene object in the scene the agent stays put.
    void GameStart() override;
    void GameStop() override;

    // Leaves its steps and the scene object's root, drops its computer.
    void _LeaveScene();
    void _DynamicUpdate(qSTime const& a_rTime);
    void _GpnUpdate(qSTime const& a_rTime);
    // Its circle and the target's; with an avoidance computer, the computer
    // (second emphasis) and the way to the target, or in alternate mode the
    // node's way with its acceleration (green) and velocity (red).
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    // Where the agent is shown: its simulated position once started.
    qCVec3 GetDrawPos() const { return IsGameStarted() ? m_v3Position : GetPos(); }

    qCVec3 m_v3Target;
    qCRVOTestSceneGo* m_pScene = nullptr;
    qCGlobalPositioningNode m_oNode;
    std::unique_ptr<qCRVOResult> m_pComputer;
    bool m_bArrived = true;
    qCVec3 m_v3Position;                            // simulated
    qCVec3 m_v3CurVelocity;
    qCVec3 m_v3ArrivalVelocity;
    qCVec3 m_v3IntegratedVelocity;
    qCVec3 m_v3Acceleration;
};

class qCRVOTestGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCRVOTestGo, qCPosRotGo, 213439129)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uMaxGpnCount = 10000;   // a count from data never drives a bigger allocation

    qCRVOTestGo();
    ~qCRVOTestGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    void GameStart() override;                      // scatters the nodes (the game call draw), publishes its own
    void GameUpdate(qSTime const& a_rTime) override;
    void GameStop() override;

    void ApplySettings();                           // own node and computer from the initial transform
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;   // the computer's
    qCVec3 const& GetLastBestVelocity() const { return m_v3Best; }

    float m_fGpnRadius = 1.0f;
    unsigned int m_uGpnCount = 0;
    float m_fGpnSpawnRadius = 10.0f;
    float m_fGpnSpeed = 5.0f;
    float m_fTestMaxSpeed = 5.0f;
    float m_fTestTargetSpeed = 2.5f;
    float m_fTestCurSpeed = 1.0f;
    qCRVOSettings m_oRVOSettings;

    qCGlobalPositioningNodeRoot m_oRoot;
    qCGlobalPositioningNode m_oNode;
    std::vector<std::unique_ptr<qCGlobalPositioningNode>> m_vpSpawned;
    qCRVOResult m_oComputer;
    qCGpnConstPtrVector m_vpNodes;                  // collected at the last update
    qCVec3 m_v3Best;

private:
    void _FreeSpawned();
};
