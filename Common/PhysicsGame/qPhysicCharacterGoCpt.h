// The physical character component: a body its owner walks, turns and jumps
// with, either the world's kinematic character or a dynamic capsule it
// steers itself and tests for ground once per frame. It holds nothing
// physical beyond the one object it made; without a physics world it makes
// nothing and every movement call does nothing. Main thread only.
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Physics/qPhysicFilter.h"

class qIDynamicCapsule;
class qIPhysicCharacter;
class qIPhysicObject;
struct qSTime;

class qCPhysicCharacterGoCpt : public qCGoComponent
{
    qDECLARE_CLASS(qCPhysicCharacterGoCpt, qCGoComponent, 23534661)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Character component", 1.5
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uMinor = 5;
    static constexpr int c_iStepPriority = 40;
    static constexpr float c_fAirborneTime = 0.1f;   // air time from which a capsule is off the ground

    qCPhysicCharacterGoCpt() = default;
    qCPhysicCharacterGoCpt(qCPhysicCharacterGoCpt const&) = delete;
    ~qCPhysicCharacterGoCpt() override;

    // Five sizes and speeds; minors 1 to 4 two bare filter words (read only);
    // then the mode (from 2), jump speed (3) and maximum slope (4).
    bool Serialize(qISerializer& a_roSerializer) override;
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void GameStart() override;                      // makes the body when the start flag is set
    void GameStop() override;                       // lets the body go

    // Positions are the feet; a capsule's own position is its centre.
    void SetPos(qCVec3 const& a_v);
    qCVec3 GetPos() const;                          // (0, 0, 0) without a body
    void SetRot(qCQuaternion const& a_q);
    void Move(qCVec3 const& a_vVelocity, float a_fDelta);   // a capsule keeps its vertical speed
    void Jump(float a_fDelta, float a_fFactor);     // no ground test: the caller makes it
    bool IsOnGround() const;                        // true without a body
    qIPhysicObject* TryGetPhysicObject() const;
    void ActivatePhysicCharacter(bool a_b);
    void SetEnableGravity(bool a_b);                // a capsule only stores the flag

    void SetStartEnabled(bool a_b) { m_bStartEnabled = a_b; }
    qIPhysicCharacter* GetCharacter() const { return m_pCharacter; }
    qIDynamicCapsule* GetCapsule() const { return m_pCapsule; }
    float GetAirTime() const { return m_fAirTime; }
    bool IsGravityEnabled() const { return m_bGravity; }
    qCPhysicFilter const& GetFilter() const { return m_oFilter; }

    void _GameUpdateCapsuleBody(qSTime const& a_rTime);   // the capsule's ground test, once per frame

    float m_fWidth = 0.4f;
    float m_fHeight = 1.8f;
    float m_fGravity = 29.4f;                       // m/s², 3 g
    float m_fFallSpeed = 0.4f;
    float m_fStepHeight = 1.0f;
    float m_fMaxSlope = 0.7853982f;                 // radians
    float m_fJumpUpSpeed = 5.0f;
    float m_fJumpForceForward = 5.0f;               // edited, never stored nor read
    bool m_bUseBuiltInCharacter = true;

private:
    void _Create();

    qCPhysicFilter m_oFilter = qCPhysicFilter::DefaultDynamic;
    bool m_bGravity = true;
    bool m_bStartEnabled = true;
    bool m_bInStep = false;
    qIPhysicCharacter* m_pCharacter = nullptr;
    qIDynamicCapsule* m_pCapsule = nullptr;
    float m_fAirTime = 0.0f;
};
