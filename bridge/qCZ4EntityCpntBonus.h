// The bonus's mirror component: keeps the entity on the bonus hook (at its
// node's local position) and switches the picked components when the bonus
// is spawned (at once) or fast-spawned from its pool (at its next update,
// while active; a fast spawn and despawn in one frame cancel out).
#pragma once

#include "Commun/K/KHero/IKBonusEntityCpnt.h"
#include "bridge/qCZ4EntityCpnt.h"
#include "bridge/qCZ4EntityCpntBonusSettings.h"

class IKHook;

class qCZ4EntityCpntBonus : public qCZ4EntityCpnt, public IKBonusEntityCpnt
{
    qDECLARE_CLASS(qCZ4EntityCpntBonus, qIEntityCpnt, 260359594)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // made only by its settings
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCZ4EntityCpntBonus(qCZ4EntityCpntBonusSettings const& a_roSettings);

    void Link() override;
    void Unlink() override;
    void PostUpdate(qSTime const& a_roTime) override;

    void OnKSpawn() override;
    void OnKDespawn() override;
    void OnKFastSpawn() override;      // the flag only
    void OnKFastDespawn() override;    // the flag only

    IKHook* GetHook() const;   // null on an entity of another kind

    qIEntityCpnt* m_pSpawnCpnt = nullptr;
    qIEntityCpnt* m_pFastSpawnCpnt = nullptr;
    bool m_bFastSpawnAsked = false;
    bool m_bFastDespawnAsked = false;

protected:
    void _SetKBackPointer(bool a_bSet) override;

private:
    qCZ4EntityCpntBonusSettings const& m_roBonusSettings;
};
