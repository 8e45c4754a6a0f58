// The game's entity: an engine entity that remembers the game-engine object
// it mirrors (a hook, or a node effect), and the spawn data that names it.
// Every entity made through the game scene's entity context is one, also
// when it mirrors nothing.
#pragma once

#include "Common/GameEntity/qEntity.h"

class IKBaseClass;

class qCZ4EntitySpawnData : public qCEntitySpawnData
{
    qDECLARE_CLASS(qCZ4EntitySpawnData, qCEntitySpawnData, 260357945)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4EntitySpawnData() = default;

    // Not stored: the stored form is the base's.
    IKBaseClass* m_pKObject = nullptr;
};

class qCZ4Entity : public qCEntity
{
    qDECLARE_CLASS(qCZ4Entity, qCEntity, 260358065)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCZ4Entity(qCEntitySettings const& a_roSettings) : qCEntity(a_roSettings) {}

    // Takes the mirrored object from game spawn data only, then the base's Init.
    void Init(qCSpawnData const& a_roData) override;
    void Destroy() override;                // the base's; its hook or node effect lets go; forgets the object

    IKBaseClass* GetKObject() const { return m_pKObject; }

private:
    IKBaseClass* m_pKObject = nullptr;      // not owned; null when mirroring nothing
};
