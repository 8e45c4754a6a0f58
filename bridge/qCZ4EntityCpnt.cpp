/*
 * Copies settings field by field and ties a component to the game-engine object its entity
 * mirrors. Init keeps that object only if its kind matches m_uKIdent. Destroy gives it up before
 * the base's own teardown.
 */
#include "bridge/qCZ4EntityCpnt.h"

#include "Common/Kernel/qMemory.h"
#include "K/KCore/IKBaseClass.h"
#include "bridge/qCZ4Entity.h"

qCZ4EntityCpntSettings::qCZ4EntityCpntSettings(qCZ4EntityCpntSettings const& a_ro) : qIEntityCpntSettings()
{
    m_bDebugDraw = a_ro.m_bDebugDraw;
    m_bEditorFlag = a_ro.m_bEditorFlag;
    m_bAutoActivate = a_ro.m_bAutoActivate;
    m_bSavable = a_ro.m_bSavable;
    m_sEditorText = a_ro.m_sEditorText;
    m_oOnActivatePicker = a_ro.m_oOnActivatePicker;
    m_oOnDeactivatePicker = a_ro.m_oOnDeactivatePicker;
    m_oLinkedPicker = a_ro.m_oLinkedPicker;
    // Set after the assignments, so the owner ends up as this copy whatever they carried over.
    m_oOnActivatePicker.SetOwner(this);
    m_oOnDeactivatePicker.SetOwner(this);
    m_oLinkedPicker.SetOwner(this);
    m_oCpntId = a_ro.m_oCpntId;
    m_bEnabled = a_ro.m_bEnabled;
    // Registration is the copy's own business.
    m_pEntitySettings = nullptr;
}

void* qCZ4EntityCpnt::operator new(std::size_t a_uSize) noexcept
{
    return qCBasicAllocator::Allocate(a_uSize, c_uAlignment);
}

void qCZ4EntityCpnt::operator delete(void* a_pBlock) noexcept { qCBasicAllocator::Deallocate(a_pBlock); }

void qCZ4EntityCpnt::Init(qCEntity& a_roEntity)
{
    qIEntityCpnt::Init(a_roEntity);
    // An entity of another class mirrors nothing, so m_pKObject stays null.
    qCZ4Entity const* const pMirror =
        a_roEntity.GetMetaClass()->IsKindOf(*qCTRegisterClass<qCZ4Entity>::ms_pMetaClass)
            ? static_cast<qCZ4Entity const*>(&a_roEntity)
            : nullptr;
    IKBaseClass* const pObject = pMirror ? pMirror->GetKObject() : nullptr;
    if (pObject && pObject->IsKindOfClass(m_uKIdent))
    {
        m_pKObject = pObject;
        _SetKBackPointer(true);
    }
}

void qCZ4EntityCpnt::Destroy()
{
    // Overrides reach the hook through m_pKObject, so it is cleared only after this call.
    if (m_pKObject)
        _SetKBackPointer(false);
    m_pKObject = nullptr;
    qIEntityCpnt::Destroy();
}
