#include "bridge/qCZ4Entity.h"

#include "Common/Reflection/qMetaClass.h"
#include "K/KCore/IKHook.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "bridge/qCZ4EntityCpntFxEntityUpdate.h"

qIMPLEMENT_CLASS(qCZ4EntitySpawnData);
qIMPLEMENT_CLASS(qCZ4Entity);

void qCZ4EntitySpawnData::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Entity Spawn Data"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.m_pfCopyConstruct = nullptr;
}

// Entities are made by the entity context from settings only.
void qCZ4Entity::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qRefuseReflectedConstruction(a_roMetaClass);
}

void qCZ4Entity::Init(qCSpawnData const& a_roData)
{
    if (a_roData.GetMetaClass()->IsKindOf(*qCTRegisterClass<qCZ4EntitySpawnData>::ms_pMetaClass))
        m_pKObject = static_cast<qCZ4EntitySpawnData const&>(a_roData).m_pKObject;
    qCEntity::Init(a_roData);
}

void qCZ4Entity::Destroy()
{
    // An effect-update component tells its node effect itself, once.
    bool const bNodeTold = FindFirstEntityCpntT<qCZ4EntityCpntFxEntityUpdate>(qCHashId(), false) != nullptr;
    qCEntity::Destroy();
    // An entity may end itself (its despawn component, its destroyed state)
    // while the hook or node effect that made it still holds it. Entities
    // come from a pool, so the next one is often made at the same address:
    // an owner that kept this one would take that one for it when it stops.
    if (IKHook* const pHook = dynamic_cast<IKHook*>(m_pKObject))
    {
        if (pHook->m_pMirrorEntity == this)
            pHook->m_pMirrorEntity = nullptr;
    }
    else if (INodeFx* const pNode = bNodeTold ? nullptr : dynamic_cast<INodeFx*>(m_pKObject))
        pNode->RemoveEntity(this);
    m_pKObject = nullptr;
}
