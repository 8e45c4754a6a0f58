// Multi state stores and apply objects: a store holds one of two named state
// indexes; each apply object attached to it keeps one snapshot of its targets'
// states per index and puts the right one back when the index is applied.
// Stores and apply objects never outlive their links to each other. Main thread only.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoStateBuffer.h"

class qCMultiStateApplyGo;

class qCMultiStateStoreGo : public qIImmaterialGo, public qCTNodeListNode<qCMultiStateStoreGo, 0>
{
    qDECLARE_CLASS(qCMultiStateStoreGo, qIImmaterialGo, 112028715)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCMultiStateStoreGo();
    qCMultiStateStoreGo(qCMultiStateStoreGo const&) = delete;
    // Apply objects still attached are let go (their registered store cleared).
    ~qCMultiStateStoreGo() override;

    bool Serialize(qISerializer& a_roSerializer) override;     // the object part, then both names
    void OnGameRegister() override;                 // then at the front of the scene's multi stores
    void OnGameUnregister() override;

    qCTStr<char> GetStateLabel(unsigned int a_uIndex) const { return a_uIndex == 0 ? m_sStateName0 : m_sStateName1; }
    void Register(qCMultiStateApplyGo& a_roApply);              // at the front: applied first
    void Unregister(qCMultiStateApplyGo& a_roApply);            // one not in this list is left alone
    void LoadState(unsigned int a_uIndex);                      // the index itself stays
    void SetCurrentState(unsigned int a_uIndex, bool a_bApply);
    unsigned int GetCurrentState() const { return m_uCurrentState; }
    qCTNodeList<qCMultiStateApplyGo, 0> const& GetApplies() const { return m_lApplies; }

    qCTString<char> m_sStateName0;
    qCTString<char> m_sStateName1;
    qCTNodeList<qCMultiStateApplyGo, 0> m_lApplies;             // not owned, newest first
    unsigned int m_uCurrentState = 0;                           // run time; only a state save keeps it
};

class qCStateApplyTarget : public qISerializable, public qIGoPtrOwner
{
    qDECLARE_CLASS(qCStateApplyTarget, qISerializable, 112031141)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCStateApplyTarget();
    qCStateApplyTarget(qCStateApplyTarget const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;     // the base, then the pointer
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_oTarget.GetTargetName(); }
    qCGameObject* GetGo() const { return m_oTarget.TestResolve(); }
    qCTGoPtr<qCGameObject> const& UiGetObject() const { return m_oTarget; }
    void UiSetObject(qCTGoPtr<qCGameObject> const& a_ro) { m_oTarget = a_ro; }

    // Answered by the apply object; nothing without one.
    qCTBuffer<qCGameObject*> const& GetSelectableGoList(qCTStr<char> const& a_rsContext) const override;
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const override;
    void GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const override;

    qCTGoPtr<qCGameObject> m_oTarget;
    qCMultiStateApplyGo* m_pOwner = nullptr;                    // not owned, not stored
};

class qCStateApplyState : public qISerializable
{
    qDECLARE_CLASS(qCStateApplyState, qISerializable, 112029823)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCStateApplyState() = default;
    qCStateApplyState(qCStateApplyState const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;     // the base, then the buffer embedded
    void Synchronize(qCTBuffer<qCGameObject*> const& a_rvpObjects) { m_oState.Synchronize(a_rvpObjects); }
    void Save(qCTBuffer<qCGameObject*> const& a_rvpObjects) { m_oState.Save(a_rvpObjects); }
    void Load(qCTBuffer<qCGameObject*> const& a_rvpObjects) { m_oState.Load(a_rvpObjects); }

    qCGoStateBuffer m_oState;
    qCMultiStateApplyGo* m_pOwner = nullptr;                    // not owned, not stored
};

class qCMultiStateApplyGo : public qIImmaterialGo, public qCTNodeListNode<qCMultiStateApplyGo, 0>
{
    qDECLARE_CLASS(qCMultiStateApplyGo, qIImmaterialGo, 112028825)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCMultiStateApplyGo();
    qCMultiStateApplyGo(qCMultiStateApplyGo const&) = delete;
    ~qCMultiStateApplyGo() override;                // leaves its store's list, then destroys all

    // The object part, the store pointer, the targets, the states.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    void GameStart() override;                      // registers once, then loads the store's index
    void OnGameUnregister() override;

    void RegisterStore();                           // a restart does not register twice
    void UnregisterStore();
    void LoadStateByIndex(unsigned int a_uIndex);   // past the states: nothing
    void SynchronizeStatesWithStore();              // two states, one slot per target
    void FillPointers(qCTVector<qCGameObject*>& a_rvpObjects) const;
    void Clear();                                   // every state, then every target
    qCStateApplyTarget& AddTarget(qCGameObject const& a_roObject);      // a scene pointer to it
    qCMultiStateStoreGo* GetRegisteredStore() const { return m_pRegisteredStore; }

    qCTGoPtr<qCMultiStateStoreGo> m_oStore;
    qCMultiStateStoreGo* m_pRegisteredStore = nullptr;          // run time
    qCTVector<qCStateApplyTarget*> m_vpTargets;                 // owned
    qCTVector<qCStateApplyState*> m_vpStates;                   // owned; state i is applied for index i
};
