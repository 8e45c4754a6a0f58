// Registration of the editor accesses, change notification up a subject tree
// and the member-notification adapter of fields.
#include "Common/Reflection/qEditorAccess.h"

#include "Common/Reflection/qMetaClass.h"

qIMPLEMENT_CLASS(qIMemberNotificationAccess);
qIMPLEMENT_CLASS(qIPopupMenuAccess);
qIMPLEMENT_CLASS(qIConfirmDestroyAccess);
qIMPLEMENT_CLASS(qISaveRestoreAccess);
qIMPLEMENT_CLASS(qIValuesUiAccess);
qIMPLEMENT_CLASS(qCFuncValuesUiAccess);
qIMPLEMENT_CLASS(qIDraw3dAccess);
qIMPLEMENT_CLASS(qCFuncDraw3dAccess);
qIMPLEMENT_CLASS(qISnap3dAccess);

// Climbs from the changed subject to the root. Each callback gets the current level first and the
// original subject second, so an ancestor can tell what changed beneath it.
void qIMemberNotificationAccess::NotifyHierarchy(qCRecSubject const& a_roSubject,
                                                 qSMemberNotificationCause::EType a_eCause)
{
    qIMetaClass const& roApi = *qCTRegisterClass<qIMemberNotificationAccess>::ms_pMetaClass;
    for (qCRecSubject const* pLevel = &a_roSubject; pLevel; pLevel = pLevel->m_pParent)
    {
        // A level without a field or aspect skips this step but is still asked through its value
        // type below. When both accesses exist, both are called, the field's first.
        if (pLevel->m_pField && pLevel->m_pAspect)
            if (void* const pApi = pLevel->m_pField->FindAdaptedApi(roApi.GetId(), *pLevel->m_pAspect))
                static_cast<qIMemberNotificationAccess*>(pApi)->FieldSet(*pLevel, a_roSubject, a_eCause);
        if (void* const pApi = pLevel->qCSubject::FindApi(roApi, true))
            static_cast<qIMemberNotificationAccess*>(pApi)->FieldSet(*pLevel, a_roSubject, a_eCause);
    }
}

void qCreateMemberNotificationAdapter(qIMetaField& a_roField, qCFuncMemberNotificationAccess::tFunction a_pfCallback)
{
    typedef qCTMetaAdapterImpl<qIMemberNotificationAccess, qCFuncMemberNotificationAccess> tAdapter;
    // The adapter is allocated here and handed to the field; this function keeps no pointer to it
    // and does not delete it.
    tAdapter* const pAdapter = new tAdapter();
    pAdapter->m_pfFunction = a_pfCallback;
    // The null aspect selects the default aspect of the field's type.
    a_roField.AddAdapter(*pAdapter, nullptr);
}
