// The game scene: the running world. It holds the loaded levels and every game
// object of them, the scene contexts, one messenger, one scheduler (with the
// game-call step and the scene graph's step), one scene graph and the level
// streamer. Levels come and go through the streamer or LoadLevel/UnloadLevel;
// GameStart and GameStop bracket play. Scenes and contexts are never copied or
// stored. Main thread only.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Engine/qMessenger.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Kernel/qScheduler.h"
#include "Common/Reflection/qTypedPtr.h"
#include "Common/Render/qSceneGraph.h"

class qCGameObject;
class qCGameLevel;
class qCMonoStateStoreGo;
class qCMultiStateStoreGo;
class qCGameLevelIdentifier;
class qCGameLevelLinks;
class qCGameReport;
class qCGameStream;
class qCImRenderer;
class qCDebugDrawInfo;
class qIGame;
class qIGameScene;
class qIGoPtrOwnerContextLister;
class qIPhysicWorld;
class qIReadBinaryStream;

class qIGameSceneContext : public qCTNodeListNode<qIGameSceneContext, 0>
{
    qDECLARE_VIRTUAL_CLASS(qIGameSceneContext, qCNullClass, 56891785)
    static void StaticConstructor(qCMetaClass&) {}
    virtual unsigned int GetClassId() const { return c_uClassId; }

    qIGameSceneContext() = default;
    qIGameSceneContext(qIGameSceneContext const&) = delete;
    qIGameSceneContext& operator=(qIGameSceneContext const&) = delete;
    virtual ~qIGameSceneContext() = default;

    virtual void AddToScene(qIGameScene& a_roScene) { m_pScene = &a_roScene; }
    virtual void RemoveFromScene(qIGameScene&) { m_pScene = nullptr; }
    virtual void PreGameStart() {}
    virtual void PostGameStart() {}
    virtual void PreGameUpdate(qSTime const&) {}
    virtual void PostGameUpdate(qSTime const&) {}
    virtual void PreGameStop() {}
    virtual void PostGameStop() {}
    virtual void DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&) const {}

    qIGameScene* GetScene() const { return m_pScene; }

protected:
    qIGameScene* m_pScene = nullptr;            // null when detached
};

typedef qCTNodeList<qIGameSceneContext, 0> tGameSceneContextList;

class qIGameScene
{
    qDECLARE_VIRTUAL_CLASS(qIGameScene, qCNullClass, 21429585)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);     // the label "Game scene"
    virtual unsigned int GetClassId() const { return c_uClassId; }

    qIGameScene() = default;
    qIGameScene(qIGameScene const&) = delete;
    qIGameScene& operator=(qIGameScene const&) = delete;
    virtual ~qIGameScene() = default;

    virtual void AddSceneContext(qIGameSceneContext& a_roContext);      // at the front, then told
    virtual void RemoveSceneContext(qIGameSceneContext& a_roContext);   // told, then unlinked
    virtual void RegisterDebugObjects() {}
    virtual void UnregisterDebugObjects() {}

    template <class F>
    qIGameSceneContext* FindSceneContext(F const& a_rfTester) const
    {
        for (qIGameSceneContext* p = m_lContexts.GetFirst(); !tGameSceneContextList::IsEnd(p); p = p->GetNext())
            if (a_rfTester(*p))
                return p;
        return nullptr;
    }
    void DestroySceneContext(qIGameSceneContext& a_roContext);          // removed, destroyed, freed
    tGameSceneContextList const& GetSceneContexts() const { return m_lContexts; }
    // The scene's physics world: null unless a physics scene context is attached.
    qIPhysicWorld* _GetPhysicWorld() const { return m_pPhysicWorld; }
    void _SetPhysicWorld(qIPhysicWorld* a_pWorld) { m_pPhysicWorld = a_pWorld; }   // physics scene contexts only

    tGameSceneContextList m_lContexts;
    qCMessenger m_oMessenger;
    qCScheduler m_oScheduler;
    qIPhysicWorld* m_pPhysicWorld = nullptr;    // not owned
};

class qCGameScene : public qIGameScene
{
    qDECLARE_CLASS(qCGameScene, qIGameScene, 22429585)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iCallScheduleStepPriority = -1000;
    static constexpr float c_fDebugStepDelta = 1.0f / 60.0f;
    static constexpr unsigned int c_uNoPadAxis = 10;

    // The call step, then the graph's step, join the scene's scheduler; the
    // graph's objects register on that scheduler too.
    qCGameScene();
    ~qCGameScene() override;                    // both steps leave; pending calls are dropped

    void AddSceneContext(qIGameSceneContext& a_roContext) override { qIGameScene::AddSceneContext(a_roContext); }
    void RemoveSceneContext(qIGameSceneContext& a_roContext) override { qIGameScene::RemoveSceneContext(a_roContext); }

    virtual void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const;
    virtual void GameStart();
    virtual void GameStop();
    virtual void GamePause(bool a_bPause) { m_bPaused = a_bPause; }
    virtual qCTBuffer<qCGameObject*> const& GetGameObjectsForGoPtr() const { return m_vpGameObjects; }
    virtual qCGameObject* _ResolveSceneGo(qCTStr<char> const& a_rsName) const { return FindGameObjectByName(a_rsName); }
    virtual void SaveLoaded() {}
    virtual bool SaveCurrentState(qCTStr<char> const& a_rsPath);       // a full file path
    virtual void GameAssigned() {}
    virtual void GameClearing() {}
    virtual void GameUpdate(qSTime const& a_rTime);
    virtual void _GameReinitGoBuffer(qCTBuffer<qCGameObject*> const& a_rvpObjects) const;
    virtual void _GameStartGoBuffer(qCTBuffer<qCGameObject*> const& a_rvpObjects);
    virtual void _GameStopGoBuffer(qCTBuffer<qCGameObject*> const& a_rvpObjects);

    void _SetGame(qIGame* a_pGame);
    void _ClearGame();
    qIGame* GetGame() const { return m_pGame; }

    // Levels. A level's file is binary unless it ends ".ot" (see qFileIsBinary).
    bool LoadLevel(qIGame* a_pGame, qCGameLevel* a_pLevel, qCTStr<char> const& a_rsPath, bool a_bPostRegister,
                   qCGameLevelIdentifier* a_pId = nullptr, qCGameLevelLinks* a_pLinks = nullptr);
    bool LoadLevel(qIGame* a_pGame, qCGameLevel* a_pLevel, qIReadBinaryStream& a_roStream, bool a_bPostRegister,
                   qCGameLevelIdentifier* a_pId = nullptr, qCGameLevelLinks* a_pLinks = nullptr);
    bool LoadLevel(qIGame* a_pGame, qCGameLevel* a_pLevel, qCGameStream* a_pStream, bool a_bPostRegister,
                   qCGameLevelIdentifier* a_pId = nullptr, qCGameLevelLinks* a_pLinks = nullptr);
    void UnloadLevel(qIGame* a_pGame, qCGameLevel& a_roLevel);           // removed, then cleared
    void AddLevel(qCGameLevel& a_roLevel, bool a_bPostRegister);
    void RemoveLevel(qCGameLevel& a_roLevel);
    qCGameLevel* GetFirstLevel() const { return m_pFirstLevel; }          // newest first; null when none
    unsigned int GetLevelCount() const { return m_uLevelCount; }

    // Objects a level adds or removes while it is in the scene.
    void AddGameObject(qCGameObject& a_roObject);
    void RemoveGameObject(qCGameObject& a_roObject);
    void _RemoveGameObject(qCGameObject& a_roObject);
    void _ForgetGameObject(qCGameObject& a_roObject);   // all but leaving the object list
    void _PostRegisterAllGo();

    // Linear searches in registration order; the first match wins.
    template <class F>
    qCGameObject* FindGameObject(F const& a_rfTester) const
    {
        for (unsigned int u = 0; u < m_vpGameObjects.GetLength(); ++u)
            if (a_rfTester(*m_vpGameObjects[u]))
                return m_vpGameObjects[u];
        return nullptr;
    }
    // Through the name index: the first object of that name in registration order.
    qCGameObject* FindGameObjectByName(qCTStr<char> const& a_rsName) const;
    void _InvalidateNameIndex() { m_bNameIndexDirty = true; }
    qCGameObject* FindGameObjectByType(unsigned int a_uClassId) const;
    qCGameObject* FindGameObjectByNameAndType(qCTStr<char> const& a_rsName, unsigned int a_uClassId) const;
    qCTVector<qCGameObject*> const& GetGameObjects() const { return m_vpGameObjects; }
    qCTVector<qCGameObject*> const& GetUpdatableGameObjects() const { return m_vpUpdatableGameObjects; }

    // The owner side of game-object pointers, beyond the scene context.
    qCGameObject* _ResolveSiblingGo(qCGameLevel const&, qCTStr<char> const&) const { return nullptr; }
    qCTBuffer<qCGameObject*> const& GetSiblingGameObjects(qCGameLevel const&) const;
    qCGameObject* _ResolveOtherCtxGo(qCTStr<char> const& a_rsContext, qCTStr<char> const& a_rsName) const;
    qCTBuffer<qCGameObject*> const& GetOtherCtxGameObjects(qCTStr<char> const& a_rsContext) const;
    void _GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const;

    void AddExtScriptObject(qCTStr<char> const& a_rsName, qCTypedPtr const& a_roObject);
    void RemoveExtScriptObject(qCTypedPtr const& a_roObject);
    qCTypedPtr FindExtScriptObjectByName(qCTStr<char> const& a_rsName) const;

    // Master level: the change happens at the start of the next GameUpdate.
    void AsyncChangeMasterLevel(qCResourceRef const& a_roRef);
    void AsyncChangeMasterLevel(qCGameLevel const& a_roLevel);
    void _CallAsyncMasterLevelChangingSignal(qCResourceRef const& a_roRef) { m_oMasterLevelChanging.Call(a_roRef); }
    qCResourceRef const& GetPendingMasterLevel() const { return m_oPendingMasterLevel; }

    // The frame's entry: debug pause and step keys, time scale, then GameUpdate.
    void _GameUpdate(qSTime const& a_rTime);

    qCTypedPtr Sc_FindObject(qCTString<char> a_sName) const { return FindExtScriptObjectByName(a_sName); }
    qCGameObject* Sc_FindGo(qCTString<char> a_sName) const { return FindGameObjectByName(a_sName); }
    // Ties go to the later object; nothing beyond the radius.
    qCGameObject* Sc_FindNearestGoContaining(qCTString<char> a_sSubName, qCTypedPtr a_oPosition, float a_fMaxRadius) const;
    qCTVector<qCGameObject*> Sc_FindAllGoContaining(qCTString<char> a_sSubName, qCTypedPtr a_oPosition,
                                                    float a_fMaxRadius) const;

    bool IsStarted() const { return m_bStarted; }
    bool IsPaused() const { return m_bPaused; }
    bool IsDebugPaused() const { return m_bDebugPaused; }
    qSTime const& GetTime() const { return m_tTime; }
    void SetTimeScale(float a_fScale) { m_fTimeScale = a_fScale; }
    float GetTimeScale() const { return m_fTimeScale; }
    float GetLastTimeRatio() const { return m_fLastTimeRatio; }
    qCScheduler& GrabScheduler() { return m_oScheduler; }
    qCGameCallScheduleStep& GrabCallScheduleStep() { return m_oCallScheduleStep; }
    qCSceneGraph& GrabSceneGraph() { return m_oSceneGraph; }
    qCGameStreamer& GrabStreamer() { return m_oStreamer; }
    qCGameStreamer const& GetStreamer() const { return m_oStreamer; }

    // State stores of the registered objects, most recently registered first;
    // the state save walks them.
    void RegisterStore(qCMonoStateStoreGo& a_roStore);
    void UnregisterStore(qCMonoStateStoreGo& a_roStore);          // a store in no list is left alone
    qCTNodeList<qCMonoStateStoreGo, 0> const& GetMonoStores() const { return m_lMonoStores; }
    void RegisterStore(qCMultiStateStoreGo& a_roStore);
    void UnregisterStore(qCMultiStateStoreGo& a_roStore);
    qCTNodeList<qCMultiStateStoreGo, 0> const& GetMultiStores() const { return m_lMultiStores; }
    qCMessenger& GrabMessenger() { return m_oMessenger; }

    qCSceneGraph m_oSceneGraph;
    qIGame* m_pGame = nullptr;                  // not owned
    qCGameStreamer m_oStreamer;
    qCResourceRef m_oPendingMasterLevel;        // empty: no change pending
    qCTCallSignal1<qCResourceRef const&> m_oMasterLevelChanging;
    qCTCallSignal1<qCResourceRef const&> m_oMasterLevelChanged;
    qCGameCallScheduleStep m_oCallScheduleStep;
    qCTVector<qCGameObject*> m_vpGameObjects;   // registration order; not owned
    qCTVector<qCGameObject*> m_vpUpdatableGameObjects;
    qCGameLevel* m_pFirstLevel = nullptr;       // newest first; not owned
    qCTNodeList<qCMonoStateStoreGo, 0> m_lMonoStores;      // not owned
    qCTNodeList<qCMultiStateStoreGo, 0> m_lMultiStores;    // not owned
    unsigned int m_uLevelCount = 0;
    unsigned int m_uNesting = 0;                // raised while a level is added or removed
    bool m_bStarted = false;
    bool m_bPaused = false;
    // Set only by an editor: script components then list their script's members as parameters.
    bool m_bListScriptParams = false;
    qSTime m_tTime;                             // scene seconds: advanced only while the scene runs
    float m_fTimeScale = 1.0f;
    float m_fLastTimeRatio = 1.0f;
    qCTVector<qCTString<char>> m_vsExtScriptNames;
    qCTVector<qCTypedPtr> m_voExtScriptObjects;
    qCInputKeyAction m_oPauseKey;
    qCInputKeyAction m_oStepKey;
    qCInputKeyAction m_oFastForwardKey;
    unsigned int m_uPadAxis = 9;
    bool m_bDebugPaused = false;
    bool m_bDebugTimeControl = false;           // nothing sets it: fast forward and the pad axis stay off

    // Name hash and registration index, sorted by both; rebuilt on the first
    // search after an object came, went or was renamed.
    struct qSNameIndexEntry
    {
        uint32_t m_uHash;
        uint32_t m_uIndex;
    };
    mutable qCTVector<qSNameIndexEntry> m_vNameIndex;
    mutable bool m_bNameIndexDirty = true;

private:
    void _RebuildNameIndex() const;
    void _GameRegisterGoBuffer(qCTBuffer<qCGameObject*> const& a_rvpObjects);
    bool _LoadLevel(qISerializer& a_roLoader, qIGame* a_pGame, qCGameLevel* a_pLevel, bool a_bPostRegister,
                    qCGameLevelIdentifier* a_pId, qCGameLevelLinks* a_pLinks);
    void _LinkLevel(qCGameLevel& a_roLevel);
    void _UnlinkLevel(qCGameLevel& a_roLevel);
};

// True for ".ob", false for ".ot", true for anything else.
bool _qFileIsBinary(qCTStr<char> const& a_rsPath);
