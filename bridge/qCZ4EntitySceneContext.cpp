/*
 * Makes every entity of this context a new qCZ4Entity on the heap and clears its metaclass's
 * copy-construct hook.
 */
#include "bridge/qCZ4EntitySceneContext.h"

#include "bridge/qCZ4Entity.h"

qIMPLEMENT_CLASS(qCZ4EntitySceneContext);

void qCZ4EntitySceneContext::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.m_pfCopyConstruct = nullptr; }

qCEntity* qCZ4EntitySceneContext::CreateNewEntity(qCEntitySettings const& a_roSettings) const
{
    return new qCZ4Entity(a_roSettings);
}
