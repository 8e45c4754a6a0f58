// State save: registration, stored form and the pointer-owner answers.
#include "Common/Engine/qStateSave.h"

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCStateSave);

void qCStateSave::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetLabel("Save state"_qs); }

namespace
{
// An entry vector in the generic vector form; with no entry class yet, a
// stored entry cannot be read and fails the load.
bool StateSaveEmptyVector(qISerializer& a_roSerializer)
{
    a_roSerializer.AddDebug("typeof(_qCVector)");
    unsigned int uCount = 0;
    if (a_roSerializer.IsSaving())
        return a_roSerializer.Serialize(uCount, "Vector.Length");
    bool bLegacy = false;
    if (!_qLoadVectorCount(a_roSerializer, uCount, bLegacy) || uCount != 0)
        return false;
    unsigned int uEnd = 0;
    return !bLegacy || a_roSerializer.Serialize(uEnd, "End");
}
} // namespace

bool qCStateSave::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && StateSaveEmptyVector(a_roSerializer) &&
           StateSaveEmptyVector(a_roSerializer);
}

qCTBuffer<qCGameObject*> const& qCStateSave::GetSelectableGoList(qCTStr<char> const& a_rsContext) const
{
    if (!m_pScene)
        return qCGameObject::c_vpEmptyGameObjectBuffer;
    if (a_rsContext.Equals(ContextScene))
        return m_pScene->GetGameObjectsForGoPtr();
    return m_pScene->GetOtherCtxGameObjects(a_rsContext);
}

qCGameObject* qCStateSave::ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const
{
    if (!m_pScene)
        return nullptr;
    if (a_rsContext.Equals(ContextScene))
        return m_pScene->_ResolveSceneGo(a_rsName);
    return m_pScene->_ResolveOtherCtxGo(a_rsContext, a_rsName);
}

void qCStateSave::GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const
{
    if (m_pScene)
        m_pScene->_GetAvaliableContexts(a_roLister);
}
