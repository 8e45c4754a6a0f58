// The lockable mirror component: while the lock machine gun is locked on the
// hook it keeps the picked locked component active, until the gun has shot
// the hook (an enemy can be locked again from its next update). It accepts
// any hook, and keeps a crumbling zone's entity at the zone's world position.
#pragma once

#include "K/KCore/IKLockableEntityCpnt.h"
#include "bridge/qCZ4EntityCpnt.h"
#include "bridge/qCZ4EntityCpntLockableSettings.h"

class IKHook;

class qCZ4EntityCpntLockable : public qCZ4EntityCpnt, public IKLockableEntityCpnt
{
    qDECLARE_CLASS(qCZ4EntityCpntLockable, qIEntityCpnt, 263748498)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // made only by its settings
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCZ4EntityCpntLockable(qCZ4EntityCpntLockableSettings const& a_roSettings);

    void Link() override;
    void Unlink() override;
    void PostUpdate(qSTime const& a_roTime) override;

    void OnKSetLocked() override;
    void OnKSetUnlocked() override;
    void OnKSpawn() override;
    void OnKDespawn() override;

    IKHook* GetHook() const;   // null when the entity mirrors no hook

    qIEntityCpnt* m_pSpawnCpnt = nullptr;
    qIEntityCpnt* m_pLockedCpnt = nullptr;

protected:
    void _SetKBackPointer(bool a_bSet) override;

private:
    qCZ4EntityCpntLockableSettings const& m_roLockSettings;
};
