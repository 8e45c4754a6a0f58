// The stored states of a scene's state stores, the part of a game save that
// puts the logic of a scene back. Until the store objects exist no store
// registers with a scene, so there is never an entry: every operation does
// what it does for a scene without stores, and a stored form naming entries
// is refused.
#pragma once

#include "Common/Engine/qGoPtr.h"
#include "Common/Serialization/qSerializable.h"

class qCGameReport;
class qCGameScene;

class qCStateSave : public qISerializable, public qIGoPtrOwner
{
    qDECLARE_CLASS(qCStateSave, qISerializable, 112052840)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);     // the label "Save state"
    unsigned int GetClassId() const override { return c_uClassId; }

    qCStateSave() = default;
    qCStateSave(qCStateSave const&) = delete;
    qCStateSave& operator=(qCStateSave const&) = delete;

    void SetScene(qCGameScene* a_pScene) { m_pScene = a_pScene; }
    qCGameScene* GetScene() const { return m_pScene; }

    void SynchroEntriesWithScene() {}                            // no store registers yet
    void SynchroValuesFromScene(qCTStr<char> const&) {}          // filter: a level short name, or all
    void ApplyToScene(qCTStr<char> const&) {}
    void GameCheck(qCGameReport&) const {}
    void Clear() {}
    // The base, then the multi-state and mono-state entry vectors (both empty).
    bool Serialize(qISerializer& a_roSerializer) override;

    // Pointers of entries resolve in the bound scene.
    qCTBuffer<qCGameObject*> const& GetSelectableGoList(qCTStr<char> const& a_rsContext) const override;
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const override;
    void GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const override;

    qCGameScene* m_pScene = nullptr;            // not owned, not stored
};
