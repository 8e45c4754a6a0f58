// Keeps the entity of a game-engine node effect where the node says, from
// its Init to its Destroy whether active or not, and drives the entity's
// effect component: started on activation until the node's first impulse,
// started again by each impulse. Until the effect component kind exists the
// effect pointer stays null: positions follow, impulses do nothing.
#pragma once

#include "bridge/qCZ4EntityCpnt.h"
#include "bridge/qCZ4EntityCpntFxEntityUpdateSettings.h"

class INodeFx;

class qCZ4EntityCpntFxEntityUpdate : public qCZ4EntityCpnt
{
    qDECLARE_CLASS(qCZ4EntityCpntFxEntityUpdate, qIEntityCpnt, 264268013)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // made only by its settings
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCZ4EntityCpntFxEntityUpdate(qCZ4EntityCpntFxEntityUpdateSettings const& a_roSettings);

    // The base's; on a node effect's entity, the post-update joined at once.
    void Init(qCEntity& a_roEntity) override;
    // The node told to forget the entity, the post-update left, then the base's.
    void Destroy() override;
    // The base's, then the picked effect (the entity's first when the picker is empty).
    void Link() override;
    void PostUpdate(qSTime const&) override { UpdateEntityPos(); }

    // Nothing without a node effect or when the node no longer lists the entity.
    void UpdateEntityPos();
    // The node's impulse: nothing without an effect component.
    void MakeFxImpulse();

    INodeFx* GetNodeFx() const;   // null on an entity of another kind

    qIEntityCpnt* m_pFxCpnt = nullptr;   // the entity's effect, from Link
    bool m_bImpulseDone = false;

protected:
    void InternActivate() override;
    void InternDeactivate() override;

private:
    qCZ4EntityCpntFxEntityUpdateSettings const& m_roFxSettings;
};
