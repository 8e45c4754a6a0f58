// Mono state stores: immaterial objects a designer places to list the game
// objects whose state a save keeps one by one. A store only lists; the state
// save walks the list when it takes or puts back snapshots. Main thread only.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Engine/qGameObject.h"

class qCMonoStateStoreGo;

// The handle a game object's TryGetStateStore answers.
class qIGoStateStore
{
public:
    virtual ~qIGoStateStore() = default;
};

class qCMonoStateStoreGoEntry : public qISerializable, public qCGoPtrOwnerRelay
{
    qDECLARE_CLASS(qCMonoStateStoreGoEntry, qISerializable, 112474346)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCMonoStateStoreGoEntry();
    qCMonoStateStoreGoEntry(qCMonoStateStoreGoEntry const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;         // the base, then the target
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_pTarget.GetTargetName(); }

    qCGameObject* GetTarget() const { return m_pTarget.TestResolve(); }    // not kept resolved
    // "<level short name>:<name>"; false (pointer unchanged) when the object's
    // level has no short name in its scene's streamer.
    bool SetTargetGo(qCGameObject const& a_roObject);
    void TryConvertScenePtrToLevelPtr();
    void SetParent(qCMonoStateStoreGo* a_pStore);

    qCTGoPtr<qCGameObject> m_pTarget;
    qCMonoStateStoreGo* m_pParent = nullptr;                            // not owned, not stored
};

class qCMonoStateStoreGo : public qIImmaterialGo, public qCTNodeListNode<qCMonoStateStoreGo, 0>, public qIGoStateStore
{
    qDECLARE_CLASS(qCMonoStateStoreGo, qIImmaterialGo, 112478780)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCMonoStateStoreGo() = default;
    qCMonoStateStoreGo(qCMonoStateStoreGo const&) = delete;
    ~qCMonoStateStoreGo() override;                 // the entries go; a store still listed leaves its list

    // The object part, the entries, then the restriction (minor 1 on).
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;                 // then at the front of the scene's mono stores
    void OnGameUnregister() override;               // out of the scene's list first
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;

    bool AddGo(qCGameObject const& a_roObject);     // does not test for a listing already there
    void RemoveGo(qCGameObject const& a_roObject);  // the first entry resolving to it
    bool ContainsGo(qCGameObject const& a_roObject) const;
    void ClearEntries();

    qCTString<char> m_sRestrictToLevel;             // a level short name; empty: any level
    qCTVector<qCMonoStateStoreGoEntry*> m_vpEntries;    // owned, in the order they were added
};

// The short name the scene's streamer knows for the object's level; false
// for an object outside a level or scene, or a level without one.
bool qTryGetGoLevelShortName(qCGameObject const& a_roObject, qCTString<char>& a_rsOut);
