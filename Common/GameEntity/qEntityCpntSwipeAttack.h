// The swipe attack: hits every entity its detector perceives, at most once
// per activation, through the target's positioning-node circle facing the
// attacker; tells its own entity by "ATTACK" and "ATTACK_HIT". Once per
// activation, or at every fixed step while active in its continuous mode.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/GameEntity/qEntityHitData.h"

class qCEntityCpntBasicDamage;
class qCEntityCpntGpnDetector;
class qCGlobalPositioningNode;

// The payload of "ATTACK_HIT" (a pointer tagged c_uPayloadType), valid only
// while the event is delivered; none when the event had to wait for another.
struct qSEntityAttackHitEvent
{
    static constexpr uint32_t c_uPayloadType = 266340555;
    qCVec3 m_v3Position;
    qCVec3 m_v3Normal;
    qCBasicDamageFeedback* m_pFeedback = nullptr;
};

// The entity of the component owning the node; null for other owners.
qCEntity* qGetGpnEntity(qCGlobalPositioningNode const& a_roNode);

class qCEntityCpntSwipeAttackSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntSwipeAttackSettings, qIEntityCpntSettings, 266340559)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntSwipeAttackSettings();

    // Base, single (>= 3), each-hit, [<= 1: id pickers dropped], damage,
    // [0: float dropped], detector (>= 2), [<= 1: bool, value picker, four
    // floats, two locators dropped].
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;

    bool m_bSingleAttack = true;
    qCEntityCpntPicker m_oActivateOnEachHit;
    qCEntityCpntPicker m_oDamagePicker;
    qCEntityCpntPicker m_oDetectorPicker;
};

class qCEntityCpntSwipeAttack : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntSwipeAttack, qIEntityCpnt, 266340555)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iPositionValueId = 267443180;
    static constexpr int c_iNormalValueId = 267443177;
    static constexpr int c_iStepPriority = 200;

    explicit qCEntityCpntSwipeAttack(qCEntityCpntSwipeAttackSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roSwipeSettings(a_roSettings)
    {
    }

    void Destroy() override;
    void Link() override;
    void Unlink() override;
    tEntityValueSignal* GrabValueSignal(int a_iId) override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void StepUpdate(qSTime const&) override { Attack(); }
    void InternActivate() override;
    void InternDeactivate() override;
    void Attack();

    tEntityValueSignal m_oPositionSignal;
    tEntityValueSignal m_oNormalSignal;
    qIEntityCpnt* m_pActivateOnHit = nullptr;
    qCEntityCpntBasicDamage* m_pBasicDamage = nullptr;
    qCEntityCpntGpnDetector* m_pDetector = nullptr;
    qCTVector<qCEntity*> m_vHitEntities;                       // not owned; since the last activation

private:
    void _DamageAllHittableGpn(qCVec3 a_vCentre, qCTVector<qCGlobalPositioningNode const*> const& a_rvNodes,
                               qCEntityCpntBasicDamage& a_roDamage);
    // A hit entity leaves the list when it is destroyed: entities come from
    // pools, and the next one made in its block must not pass for it.
    void _OnHitEntityDestroyed(qCEntity& a_roEntity);
    void _ForgetHitEntities();                                  // empty, no longer listening

    qCEntityCpntSwipeAttackSettings const& m_roSwipeSettings;
    qCTVector<qCGlobalPositioningNode const*> m_vDetecteds;   // kept from attack to attack
    bool m_bAttacking = false;
};
