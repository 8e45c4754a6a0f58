// The external values object: a set of reflected field values meant for one
// other game object, written into it only on the editor's request, with other
// external values objects as parents whose sets the set inherits from. In
// play it only keeps its pointers resolved.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Serialization/qExternalValue.h"

class qCExternalValuesGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCExternalValuesGo, qIImmaterialGo, 140872333)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    typedef qCTGoPtr<qCExternalValuesGo> tParentPtr;
    typedef qCTVector<tParentPtr> tParents;

    qCExternalValuesGo();
    qCExternalValuesGo(qCExternalValuesGo const&) = delete;
    qCExternalValuesGo& operator=(qCExternalValuesGo const&) = delete;
    ~qCExternalValuesGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    // The object, the set, the target, then the parents (minor 1 on).
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    // A parent pointer letting go of its object empties the value set's
    // parents: the set must never keep the set of an object gone.
    void GoPtrUnresolving(qSGoPtrResolvingChangeReason::EType a_eReason, qIGoPtr const& a_roPtr) override;

    qCTGoPtr<qCGameObject> const& GetTargetPtr() const { return m_pTarget; }
    void _Ui_SetTargetPtr(qCTGoPtr<qCGameObject> const& a_roPtr);
    qCTString<char> GetTargetClassName() const;     // qCNullClass's without a resolved target
    qCTString<char> GetTargetClassLabel() const;
    // Writes the set into the target, only when it is resolved and of the set's class.
    bool Apply();
    void _Ui_Apply() { Apply(); }
    void _Ui_AddParent();
    // The names of the list, duplicates dropped (the first stays), bound to
    // this object and resolved; then the set's parents rebuilt.
    void _Ui_SetParents(tParents const& a_rvParents);
    tParents const& _Ui_GetParents() const { return m_vParents; }
    static bool _qGoPtrEqualByTargetName(qIGoPtr const& a_roA, qIGoPtr const& a_roB);
    void _RefreshValueSetParents();
    void ClearParents();

    qCExternalValueSet m_oValueSet;
    qCTGoPtr<qCGameObject> m_pTarget;
    tParents m_vParents;

private:
    tParentPtr& _NewParent();
};
