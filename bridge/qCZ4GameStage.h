// The profile's copy of the game engine's progress objects: a module (a game
// module or a diamond helmet) with its done state, a spawn point (discovered
// and unlocked), and a stage with its modules, diamond helmets and spawn
// points, which it owns. Modules and stages are matched with the game
// engine's objects by short names: the object's name without its first
// characters (12 for a game module, 10 for a diamond helmet, 13 for any
// other object, 4 for a stage). Main thread only.
#pragma once

#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qString.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializable.h"
#include "bridge/qZ4Common.h"

class CKGameModule;
class CKGameSpawnPoint;
class CKGameStage;
class IKGameObject;
class qCZ4Profile;

class qCZ4Module : public qISerializable
{
    qDECLARE_CLASS(qCZ4Module, qISerializable, 257351450)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Zorb Module" 1.0
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    // The short name; "<error> non latin printable name" when it may hold
    // UTF-8 sequences; the class label when it is empty.
    void BuildShortName(qCTString<char>& a_rsOut) const override;

    qCZ4Module() = default;
    qCZ4Module(qCZ4Module const&) = delete;
    qCZ4Module& operator=(qCZ4Module const&) = delete;

    static constexpr unsigned int c_uModuleNameSkip = 12;          // a game module's prefix
    static constexpr unsigned int c_uDiamondHelmetNameSkip = 10;
    static constexpr unsigned int c_uOtherNameSkip = 13;           // spawn points and the rest
    static constexpr unsigned int c_uStageNameSkip = 4;

    // ---- Synchronisation with the game engine (a_bExisting: the entry was
    // already held, so it keeps its stored state) ----
    void InitFrom(CKGameModule const& a_roModule, bool a_bExisting);
    void InitFromDiamondHelmet(IKGameObject const& a_roHelmet, bool a_bExisting);
    void InitFrom(CKGameSpawnPoint const& a_roSpawnPoint, bool a_bExisting);
    // The state takes bit 1 of the object's flags; true when it changed (the
    // state-changed call has run then).
    bool CopyFrom(CKGameModule const& a_roModule);
    // As CopyFrom; a change in a zone (0 to 9) with registered settings raises
    // the play state's helmet notice for each description of this helmet.
    bool CopyFromDiamondHelmet(IKGameObject const& a_roHelmet, unsigned int a_uCurrentZone);
    // Bit 1 of the object's flags becomes m_bState; its other bits stay.
    void ApplyTo(IKGameObject& a_roObject) const;
    bool IsEqualByName(IKGameObject const& a_roObject, unsigned int a_uSkip) const
    {
        return ShortNameOf(a_roObject, a_uSkip) == m_sShortName;
    }
    // The object's name without its first a_uSkip characters (empty when shorter).
    static qCTStr<char> ShortNameOf(IKGameObject const& a_roObject, unsigned int a_uSkip);

    IKGameObject* GetLinkedKObject() const { return m_pKObject; }
    void LinkToKGObject(IKGameObject const& a_roObject) { m_pKObject = const_cast<IKGameObject*>(&a_roObject); }

    qCTString<char> m_sShortName;
    bool m_bState = false;                      // done; for a spawn point, discovered
    bool m_bCountForProgress = false;
    qCTCall1<qCZ4Module&> m_oStateChangedCall;  // when the game engine changes m_bState
    IKGameObject* m_pKObject = nullptr;         // not stored
};

class qCZ4ModuleSpawnpoint : public qCZ4Module
{
    qDECLARE_CLASS(qCZ4ModuleSpawnpoint, qCZ4Module, 263309097)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Zorb ModuleSpawnpoint" 1.0
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    bool m_bIsUnlock = true;                    // can be travelled to
};

class qCZ4GameStage : public qISerializable
{
    qDECLARE_CLASS(qCZ4GameStage, qISerializable, 257345463)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Zorb GameStage" 1.0
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    qCZ4GameStage() = default;
    qCZ4GameStage(qCZ4GameStage const&) = delete;
    qCZ4GameStage& operator=(qCZ4GameStage const&) = delete;
    ~qCZ4GameStage() override;                  // the three lists' entries go

    // One challenge description of the stage's zone: its bronze, silver and
    // gold modules; null where the stage has none of that name.
    struct SChallengeRow
    {
        qCZ4Module* m_apModules[qSZ4Grades::Count] = {};
    };

    // The stage's zone by its name; qSZ4GameStages::Count when it is none.
    unsigned int GetZoneId() const { return qSZ4GameStages::GetGameStageId(m_sName); }
    // From the zone's registered settings; nothing for no zone or no settings.
    void ComputeChalengeListFromModules();
    void ComputePostCardListFromModules();
    // First of that short name in the list; null when none.
    qCZ4Module* FindGameModule(qCTStr<char> const& a_rsShortName) const;
    qCZ4Module* FindDiamondHelmet(qCTStr<char> const& a_rsShortName) const;
    qCZ4ModuleSpawnpoint* FindSpawnPoint(qCTStr<char> const& a_rsShortName) const;
    qCZ4Module* FindPostCard(qCTStr<char> const& a_rsShortName) const;

    // ---- Synchronisation with the game engine ----
    // The name, then each list rebuilt in the game engine's order: entries of
    // a short name held are reused, others made; the ones left over go to
    // a_rvpDropped for the caller to destroy. A new stage takes the engine
    // stage's state.
    void InitFrom(CKGameStage const& a_roStage, bool a_bExisting, qCTVector<qCZ4Module*>& a_rvpDropped);
    bool IsEqualByName(CKGameStage const& a_roStage) const;
    // Entry i of each list to object i of its kind, over the smaller count.
    void LinkKObjectsToOObjects(CKGameStage const& a_roStage);
    unsigned int GetPostCardAccomplishedCount(qCZ4Profile const& a_roProfile) const;
    unsigned int GetDiamondHelmetAccomplishedCount() const;

    qCTString<char> m_sName;                                // without the engine stage's first 4 characters
    bool m_bState = false;
    qCTVector<qCZ4Module*> m_vpGameModules;                 // owned
    qCTVector<qCZ4Module*> m_vpDiamondHelmets;              // owned
    qCTVector<qCZ4ModuleSpawnpoint*> m_vpSpawnPoints;       // owned
    qCTVector<SChallengeRow> m_vChallengeRows;              // not stored
    qCTVector<qCZ4Module*> m_vpPostCards;                   // not stored; game modules
};

// A new stage, module or spawn point, allocated as a load allocates them:
// whoever owns it destroys it through qISerializer::_DestroyObject.
template <class T>
T* qZ4NewProfileObject()
{
    return qCTRegisterClass<T>::ms_pMetaClass->template CreateObjectPtrT<T>();
}
