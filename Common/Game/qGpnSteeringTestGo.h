// Spatial test objects placed in a level: a positioning-node finder test that
// scatters nodes around itself and shows which ones a query of the chosen kind
// finds, and a steering test turning a heading toward the object's own
// orientation.
#pragma once

#include <memory>
#include <vector>

#include "Common/Game/qPositionedGo.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qGlobalPositioningNode.h"
#include "Common/Math/qGlobalPositioningNodeRoot.h"
#include "Common/Math/qSteering.h"

struct qSGpnTestId
{
    enum EType
    {
        None = -1,
        GpnAround = 0,
        GpnInCone = 1,
        GpnInLine = 2,
        GpnInOBox = 3,
    };
    static char const* GetLabel(int a_iValue);      // "(None)" for None; null outside the kinds
};

class qCGpnTestGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCGpnTestGo, qCPosRotGo, 212918515)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uMaxGpnCount = 10000;   // a count from data never drives a bigger allocation

    qCGpnTestGo();
    ~qCGpnTestGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    void GameStart() override;                      // scatters the nodes (the game call draw)
    void GameUpdate(qSTime const& a_rTime) override;   // the query of the chosen kind; the box kind runs none
    void GameStop() override;
    // In red: the query's shape around the current position, then a circle per found node.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    int m_iGpnTestId = qSGpnTestId::GpnAround;
    float m_fGpnRadius = 0.5f;
    unsigned int m_uGpnCount = 5;
    float m_fGpnSpawnRadius = 10.0f;
    bool m_bIgnoreGpnRadius = false;
    float m_fAroundRadiusMin = 1.0f;
    float m_fAroundRadiusMax = 5.0f;
    float m_fConeAngle = 1.5707964f;                // full angle, radians
    float m_fLineLength = 10.0f;

    qCGlobalPositioningNodeRoot m_oRoot;
    std::vector<std::unique_ptr<qCGlobalPositioningNode>> m_vpNodes;
    qCGpnConstPtrVector m_vpResults;

private:
    void _FreeNodes();
};

class qCSteeringTestGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCSteeringTestGo, qCPosRotGo, 212918475)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCSteeringTestGo();
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    void GameStart() override;                      // the current heading at the rotation's
    void GameUpdate(qSTime const& a_rTime) override;   // turns toward the rotation's heading
    float ComputeHeading() const;
    // Unit lines from the position: green to the target heading, red to the current one.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;                   // XZ heading of the current rotation: direction (sin h, 0, cos h)

    qCSteeringAngleSettings m_oSteeringAngleSettings;
    qCSteeringAngle m_oSteeringAngle;
};
