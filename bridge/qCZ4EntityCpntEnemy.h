// The enemy's mirror component: keeps the entity on the enemy hook (at its
// node's local position) and switches the picked components on the enemy's
// events; while the tips-bonus UI is shown it lifts that UI to a named bone.
// It serves only the enemy hook kind; on any other entity it stays inert.
#pragma once

#include "Commun/K/KHero/IKEnemyEntityCpnt.h"
#include "bridge/qCZ4EntityCpnt.h"
#include "bridge/qCZ4EntityCpntEnemySettings.h"

class CAnimatedNode;
class IKHook;
class qCEntityCpntGameUi;
class qCEntityCpntState;

class qCZ4EntityCpntEnemy : public qCZ4EntityCpnt, public IKEnemyEntityCpnt
{
    qDECLARE_CLASS(qCZ4EntityCpntEnemy, qIEntityCpnt, 263729241)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // made only by its settings
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uNoBone = 255;

    explicit qCZ4EntityCpntEnemy(qCZ4EntityCpntEnemySettings const& a_roSettings);

    // The base's; on an enemy hook, the bone node and index of the bone name.
    void Init(qCEntity& a_roEntity) override;
    void Link() override;
    void Unlink() override;   // only the spawn component and the tips-bonus UI forgotten
    void PostUpdate(qSTime const& a_roTime) override;

    void OnKSpawn() override;
    void OnKDespawn() override;
    void OnKSetTipBonused() override;
    void OnKUnsetTipBonused() override;
    void SetKilled(bool a_bKilled) override;

    IKHook* GetHook() const;   // null on an entity of another kind

    qIEntityCpnt* m_pSpawnCpnt = nullptr;
    qCEntityCpntGameUi* m_pTipsBonusUi = nullptr;
    qCEntityCpntState* m_pKilledState = nullptr;
    bool m_bKilled = false;
    CAnimatedNode* m_pBoneNode = nullptr;   // null without a bone name matching one of the node's bones
    unsigned int m_uBoneIndex = c_uNoBone;

protected:
    void _SetKBackPointer(bool a_bSet) override;

private:
    qCZ4EntityCpntEnemySettings const& m_roEnemySettings;
};
