// The entity spawner component, which spawns entities of a settings game
// object at an attachment point of its entity on each activation (free, held
// while active, or carried under the attachment point), and the despawn
// component, which ends its own entity when activated. Main thread only.
#pragma once

#include "Common/Game/qSpawner.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qGameEntityCommon.h"

class qCEntityCpntEntitySpawnerSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntEntitySpawnerSettings, qIEntityCpntSettings, 267629483)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // A stored count past this is refused: the spawning loop runs on the main thread.
    static constexpr unsigned int c_uMaxCount = 65536;

    qCEntityCpntEntitySpawnerSettings();

    // Settings pointer, locator, [<= 2: bool and vec3 dropped], speed,
    // reserved, count, [<= 2: float dropped], attach, while active.
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;
    void OnGameRegister(qCEntitySettings& a_roSettings) override;      // the pointer resolved
    void OnPostGameRegister(qCEntitySettings& a_roSettings) override;
    void OnGameUnregister(qCEntitySettings& a_roSettings) override;

    qCTGoPtr<qCEntitySettingsGo> m_oEntitySettings;
    qC3dGraphicObjectCpntLocator m_oLocator;
    float m_fSpeed = 0.0f;                                  // along the locator's Z
    float m_fReserved = 0.0f;                               // stored only
    unsigned int m_uCount = 1;
    bool m_bAttachToSpawner = false;
    bool m_bSpawnWhileActive = false;
};

class alignas(16) qCEntityCpntEntitySpawner : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntEntitySpawner, qIEntityCpnt, 267629480)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iPostPriority = 90;

    explicit qCEntityCpntEntitySpawner(qCEntityCpntEntitySpawnerSettings const& a_roSettings);
    ~qCEntityCpntEntitySpawner() override;

    void Destroy() override;
    void Link() override;
    void Unlink() override;                                 // every owned entity despawned
    void PostUpdate(qSTime const& a_roTime) override;       // attached mode only
    void InternActivate() override;
    void InternDeactivate() override;

    void _Spawn();
    void _UpdateAttachNode();                               // changed values only; never the scale
    bool _OwnsItsEntities() const
    {
        return m_roSpawnerSettings.m_bAttachToSpawner || m_roSpawnerSettings.m_bSpawnWhileActive;
    }

    qCWorldLocator m_oWorldLocator;
    qCBasic3dGraphNode m_oAttachNode;
    qCSpawner m_oSpawner;

private:
    qCEntityCpntEntitySpawnerSettings const& m_roSpawnerSettings;
    bool m_bSpawnerRegistered = false;
};

class qCEntityCpntDespawnSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntDespawnSettings, qIEntityCpntSettings, 265043361)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qIEntityCpnt* NewCpnt() const override;
};

class qCEntityCpntDespawn : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntDespawn, qIEntityCpnt, 265043379)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntDespawn(qCEntityCpntDespawnSettings const& a_roSettings) : qIEntityCpnt(a_roSettings) {}
    void InternActivate() override;                         // a destruction message, then off
};
