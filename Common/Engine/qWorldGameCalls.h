// Game calls that act on the world when they run: the teleport moves one
// object onto another, the master-level call asks the scene to switch its
// master level, and the progress call sets a multi state store's index.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qMultiStateStore.h"
#include "Common/Resource/qResource.h"

class qCBasicTeleportCall : public qIGameCall
{
    qDECLARE_CLASS(qCBasicTeleportCall, qIGameCall, 116064127)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCBasicTeleportCall();
    qCBasicTeleportCall(qCBasicTeleportCall const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;     // call part, object, destination, rotation flag
    void BuildShortName(qCTString<char>& a_rsOut) const override;  // "Teleport {0} to {1}"
    void Call() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const override;
    // A run keeps both ends resolved; objects may go with their level, so the
    // ends are forgotten here and looked up again by the next run.
    void OnGameUnregister() override { _ForgetEnds(); }
    void OnPostGameRegister() override { _ForgetEnds(); }

    qCTGoPtr<qCGameObject> m_pObject;
    qCTGoPtr<qCGameObject> m_pDestination;
    bool m_bApplyRotation = true;

private:
    void _ForgetEnds()
    {
        m_pObject.Unresolve();
        m_pDestination.Unresolve();
    }
};

class qCSetMasterLevelGameCall : public qIGameCall
{
    qDECLARE_CLASS(qCSetMasterLevelGameCall, qIGameCall, 1490)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCSetMasterLevelGameCall() = default;
    qCSetMasterLevelGameCall(qCSetMasterLevelGameCall const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;     // call part, then the reference
    void BuildShortName(qCTString<char>& a_rsOut) const override;  // the reference's name, or "This level"
    // An empty reference stands for the sender's level; nothing without a scene or sender level.
    void Call() override;
    void SetLevelRef(qCTResourceRef<qCGameStream> const& a_roRef) { m_oLevelRef = a_roRef; }

    qCTResourceRef<qCGameStream> m_oLevelRef;
};

class qCMultiStateCall : public qIGameCall
{
    qDECLARE_CLASS(qCMultiStateCall, qIGameCall, 112119105)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCMultiStateCall();
    qCMultiStateCall(qCMultiStateCall const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;     // call part, store, index, apply now
    void Call() override;                                       // only a store resolving now; never resolves it
    qCMultiStateStoreGo* GetStore() const { return static_cast<qCMultiStateStoreGo*>(m_oStore.TestResolve()); }

    qCTGoPtr<qCMultiStateStoreGo> m_oStore;
    unsigned int m_uStateIndex = 0;
    bool m_bApplyNow = false;
};
