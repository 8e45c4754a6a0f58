// The blob shadow: a geometry component laid on the ground under a caster
// position, found by a ray cast straight down through the game's physics
// engine, and hidden when the ray finds no ground. Without an engine, or
// when the engine gives no ray-cast agent, it is never placed.
#pragma once

#include "Common/Game/qGoCptGeometry.h"

class qCRayCastAgent;

class qCGoCptShadow : public qCGoCptGeometry
{
    qDECLARE_CLASS(qCGoCptShadow, qCGoCptGeometry, 3876857)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Shadow component"

public:
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr float c_fRayLength = 100.0f;
    static constexpr float c_fLift = 0.05f;                     // above the ground, against depth fighting

    qCGoCptShadow() = default;
    ~qCGoCptShadow() override;

    bool Serialize(qISerializer& a_roSerializer) override;       // exactly the geometry component's
    void OnGameRegister() override;                             // an agent from the game's engine; dirty
    void OnGameUnregister() override;                           // the agent given back
    // While visible, with a node, dirty and an agent: one ray down from the
    // caster; a hit places and scales the node, a miss hides the component.
    void GameUpdate(qSTime const& a_rTime) override;
    bool IsGameUpdatable() const override { return true; }

    // Dirty only when a coordinate differs from the last caster position.
    void SetCasterPos(qCVec3 const& a_v);
    qCVec3 const& GetCasterPos() const { return m_vCasterPos; }
    qCRayCastAgent* GetRayCastAgent() const { return m_pRayCastAgent; }
    bool IsDirty() const { return m_bDirty; }

    float m_fSize = 0.5f;                                       // half the node's scale

private:
    void _ReleaseAgent();

    qCRayCastAgent* m_pRayCastAgent = nullptr;                  // its engine's, held while registered
    qCVec3 m_vCasterPos;
    qCVec3 m_vLastCasterPos;
    bool m_bDirty = false;
};
