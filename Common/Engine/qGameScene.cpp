// The game scene: contexts, lifecycle, levels and their objects, updates,
// debug time keys, searches and the owner side of pointers across levels.
#include "Common/Engine/qGameScene.h"

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameSave.h"
#include "Common/Engine/qMonoStateStore.h"
#include "Common/Engine/qMultiStateStore.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qTextLoader.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <vector>

qIMPLEMENT_CLASS(qIGameSceneContext);
qIMPLEMENT_CLASS(qIGameScene);
qIMPLEMENT_CLASS(qCGameScene);

namespace
{
constexpr unsigned int c_uGameSceneMultiGoClassId = 5720;   // objects holding a level of their own
constexpr unsigned int c_uGameSceneModifierShiftAlt = 4;     // modifier indexes
constexpr unsigned int c_uGameSceneModifierShiftCtrl = 3;

// Pairs the begin and end notices through its lifetime, so each return from a load sends the end
// notice.
struct qSGameSceneBusy
{
    qSGameSceneBusy() { qPlatform::NotifyProcessBegin(-FLT_MAX); }
    ~qSGameSceneBusy() { qPlatform::NotifyProcessEnd(); }
};

// The length is compared first; otherwise a text shorter than the ending would put the pointer
// before its start.
bool GameSceneEndsWith(qCTStr<char> const& a_rsText, qCTStr<char> const& a_rsEnd)
{
    return a_rsText.GetLength() >= a_rsEnd.GetLength() &&
           qCTStr<char>(a_rsText.m_sz + a_rsText.GetLength() - a_rsEnd.GetLength(), a_rsEnd.GetLength()).Equals(a_rsEnd);
}

bool GameSceneContains(qCTStr<char> const& a_rsText, qCTStr<char> const& a_rsPart)
{
    if (a_rsPart.GetLength() == 0)
        return true;
    // The last start tried is the text length minus the part length: for 5 and 2 that is index 3.
    // A part longer than the text is not compared at all.
    for (unsigned int u = 0; u + a_rsPart.GetLength() <= a_rsText.GetLength(); ++u)
        if (qCTStr<char>(a_rsText.m_sz + u, a_rsPart.GetLength()).Equals(a_rsPart))
            return true;
    return false;
}
} // namespace

// Text is chosen only for the exact lower-case ending ".ot"; any other path, such as "level" or
// "level.OT", is opened as binary. Game saves follow a different rule, where an unknown ending
// means text.
bool _qFileIsBinary(qCTStr<char> const& a_rsPath)
{
    if (GameSceneEndsWith(a_rsPath, ".ob"_qs))
        return true;
    return !GameSceneEndsWith(a_rsPath, ".ot"_qs);
}

// ---------------------------------------------------------------- contexts

void qIGameScene::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetLabel("Game scene"_qs); }

void qIGameScene::AddSceneContext(qIGameSceneContext& a_roContext)
{
    // The newest context goes to the front and is thus called first. It is already in the list
    // when AddToScene runs.
    m_lContexts.AddFirst(a_roContext);
    a_roContext.AddToScene(*this);
}

void qIGameScene::RemoveSceneContext(qIGameSceneContext& a_roContext)
{
    // Reverse of adding: the context hears of its removal while it is still linked.
    a_roContext.RemoveFromScene(*this);
    m_lContexts.Remove(a_roContext);
}

void qIGameScene::DestroySceneContext(qIGameSceneContext& a_roContext)
{
    RemoveSceneContext(a_roContext);
    // The destructor and the release are two separate steps, so this is for contexts whose memory
    // came from qCBasicAllocator. One on the stack or inside another object must go through
    // RemoveSceneContext instead.
    a_roContext.~qIGameSceneContext();
    qCBasicAllocator::Deallocate(&a_roContext);
}

namespace
{
// The next context is read before the call, so a callback may remove or destroy its own context.
// It must leave the following one linked.
template <class F>
void GameSceneEachContext(tGameSceneContextList const& a_rlContexts, F const& a_rf)
{
    for (qIGameSceneContext* p = a_rlContexts.GetFirst(); !tGameSceneContextList::IsEnd(p);)
    {
        qIGameSceneContext* const pNext = p->GetNext();
        a_rf(*p);
        p = pNext;
    }
}
} // namespace

// ------------------------------------------------------------- the scene

void qCGameScene::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Game scene"_qs);
    a_roMetaClass.SetFlag(4, true);
    qTRegisterMethod(a_roMetaClass, &qCGameScene::Sc_FindObject, 22429659, "Sc_FindObject"_qs, "Name"_qs)
        .SetHelp("Find extra object which has given name"_qs);
    qTRegisterMethod(a_roMetaClass, &qCGameScene::Sc_FindGo, 39545448, "Sc_FindGo"_qs, "Name"_qs)
        .SetHelp("Find game object which has given name"_qs);
    qTRegisterMethod(a_roMetaClass, &qCGameScene::Sc_FindNearestGoContaining, 39545449, "Sc_FindNearestGoContaining"_qs,
                     "SubName"_qs, "Position"_qs, "MaxRadius"_qs)
        .SetHelp("Find nearest game object which contains given string"_qs);
    qTRegisterMethod(a_roMetaClass, &qCGameScene::Sc_FindAllGoContaining, 39545450, "Sc_FindAllGoContaining"_qs,
                     "SubName"_qs, "Position"_qs, "MaxRadius"_qs)
        .SetHelp("Find all game object which contains given string"_qs);
}

// Pause and step share the P key and differ in their modifiers alone. The keys are only set up
// here; GameStart is what puts them into the input module.
qCGameScene::qCGameScene()
    : m_oPauseKey(qSInputKey::KEY_P, qSInputKeyModifier::GetFlags(c_uGameSceneModifierShiftAlt).GetValue()),
      m_oStepKey(qSInputKey::KEY_P, qSInputKeyModifier::GetFlags(c_uGameSceneModifierShiftCtrl).GetValue()),
      m_oFastForwardKey(qSInputKey::KEY_F, qSInputKeyModifier::GetFlags(c_uGameSceneModifierShiftAlt).GetValue())
{
    m_oStreamer.SetScene(this);
    // The scheduler is handed steps that are members of this scene, which is why the destructor
    // takes both out again.
    m_oScheduler.AddStep(m_oCallScheduleStep);
    m_oScheduler.AddStep(m_oSceneGraph);
    m_oSceneGraph.SetSchedulerInUse(&m_oScheduler);
}

qCGameScene::~qCGameScene()
{
    // Levels a caller left behind leave first, so no object points here after.
    while (m_pFirstLevel)
        RemoveLevel(*m_pFirstLevel);
    // Stores that outlive the scene must not keep links into it.
    while (!m_lMonoStores.IsEmpty())
        m_lMonoStores.RemoveFirst();
    while (!m_lMultiStores.IsEmpty())
        m_lMultiStores.RemoveFirst();
    m_oMessenger.Clear();
    m_oCallScheduleStep.ClearAllCallOccurences();
    // The steps leave in the reverse order of their adding, before either member is destroyed.
    m_oScheduler.RemoveStep(m_oSceneGraph);
    m_oScheduler.RemoveStep(m_oCallScheduleStep);
    // The keys are in the module between GameStart and GameStop, so a scene that is not running
    // has none to remove; hence the test on each.
    if (m_oPauseKey.IsInModule())
        m_oPauseKey.RemoveFromModule();
    if (m_oStepKey.IsInModule())
        m_oStepKey.RemoveFromModule();
    if (m_oFastForwardKey.IsInModule())
        m_oFastForwardKey.RemoveFromModule();
}

void qCGameScene::_SetGame(qIGame* a_pGame)
{
    // The pointer is set before GameAssigned and cleared after GameClearing, so both hooks can use
    // the game.
    m_pGame = a_pGame;
    GameAssigned();
}

void qCGameScene::_ClearGame()
{
    GameClearing();
    m_pGame = nullptr;
}

void qCGameScene::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    // A scene without a game still has its objects checked.
    if (m_pGame)
        m_pGame->GameCheckScene(*this, a_eType, a_roReport);
    for (unsigned int u = 0; u < m_vpGameObjects.GetLength(); ++u)
        m_vpGameObjects[u]->GameCheck(a_eType, a_roReport);
}

// ---------------------------------------------------------------- lifecycle

void qCGameScene::_GameReinitGoBuffer(qCTBuffer<qCGameObject*> const& a_rvpObjects) const
{
    for (unsigned int u = 0; u < a_rvpObjects.GetLength(); ++u)
        a_rvpObjects[u]->GameReinit();
}

void qCGameScene::_GameStartGoBuffer(qCTBuffer<qCGameObject*> const& a_rvpObjects)
{
    // Every object of the buffer is started before any joins the update list. IsGameUpdatable is
    // asked after _GameStart, so an answer that changes during the start is respected.
    for (unsigned int u = 0; u < a_rvpObjects.GetLength(); ++u)
        a_rvpObjects[u]->_GameStart();
    for (unsigned int u = 0; u < a_rvpObjects.GetLength(); ++u)
        if (a_rvpObjects[u]->IsGameUpdatable())
            m_vpUpdatableGameObjects.AddParam(a_rvpObjects[u]);
}

void qCGameScene::_GameStopGoBuffer(qCTBuffer<qCGameObject*> const& a_rvpObjects)
{
    // Mirrors the start: all objects leave the update list before the first of them is stopped.
    for (unsigned int u = 0; u < a_rvpObjects.GetLength(); ++u)
        m_vpUpdatableGameObjects.FindAndRemove(a_rvpObjects[u]);
    for (unsigned int u = 0; u < a_rvpObjects.GetLength(); ++u)
        a_rvpObjects[u]->_GameStop();
}

void qCGameScene::GameStart()
{
    // Set before any callback, so contexts and objects already see a started scene. Clock and time
    // scale begin afresh on each start.
    m_bStarted = true;
    m_fTimeScale = 1.0f;
    m_tTime = qSTime();
    m_oFastForwardKey.AddToModule(0xFFFFFFFFu);
    m_oPauseKey.AddToModule(0xFFFFFFFFu);
    m_oStepKey.AddToModule(0xFFFFFFFFu);
    GameSceneEachContext(m_lContexts, [](qIGameSceneContext& c) { c.PreGameStart(); });
    // Objects of all levels are reinitialised before any object starts, so start code that reaches
    // into another level does not meet leftovers of the previous run.
    for (qCGameLevel* p = m_pFirstLevel; p; p = p->m_pNext)
        _GameReinitGoBuffer(p->GetGameObjects());
    for (qCGameLevel* p = m_pFirstLevel; p; p = p->m_pNext)
        _GameStartGoBuffer(p->GetGameObjects());
    GameSceneEachContext(m_lContexts, [](qIGameSceneContext& c) { c.PostGameStart(); });
}

void qCGameScene::GameStop()
{
    // The pause is lifted while the scene still counts as started.
    if (m_bPaused)
        GamePause(false);
    // Messages not yet delivered are dropped, so none reaches an object after it has stopped.
    m_oMessenger.Clear();
    GameSceneEachContext(m_lContexts, [](qIGameSceneContext& c) { c.PreGameStop(); });
    // Cleared between PreGameStop and the stopping of the objects: the context hook still sees a
    // started scene, the objects no longer do.
    m_bStarted = false;
    for (qCGameLevel* p = m_pFirstLevel; p; p = p->m_pNext)
        _GameStopGoBuffer(p->GetGameObjects());
    // Comes after the objects have stopped, so calls they schedule while stopping are dropped as
    // well.
    m_oCallScheduleStep.ClearAllCallOccurences();
    for (qCGameLevel* p = m_pFirstLevel; p; p = p->m_pNext)
        _GameReinitGoBuffer(p->GetGameObjects());
    GameSceneEachContext(m_lContexts, [](qIGameSceneContext& c) { c.PostGameStop(); });
    m_oFastForwardKey.RemoveFromModule();
    m_oPauseKey.RemoveFromModule();
    m_oStepKey.RemoveFromModule();
}

// ------------------------------------------------------------------- update

void qCGameScene::_GameUpdate(qSTime const& a_rTime)
{
    // Turns the frame time into game time. With a frame of 0.02, a time scale of 0.5 and fast
    // forward held under debug time control, d is 0.02 * 0.5 * 6 = 0.06 and the ratio kept is 3.
    float const fFrame = a_rTime.m_fDelta;
    float d = fFrame;
    if (m_oPauseKey.IsInModule() && m_oPauseKey.GetJustStroke())
        m_bDebugPaused = !m_bDebugPaused;
    // While paused, the step key gives a single update of fixed length, independent of the frame
    // time; without it the delta is zero.
    if (m_bDebugPaused)
        d = m_oStepKey.IsInModule() && m_oStepKey.GetJustStroke() ? c_fDebugStepDelta : 0.0f;
    d *= m_fTimeScale;
    if (m_bDebugTimeControl)
    {
        if (!m_bDebugPaused)
        {
            // The pad-axis speed needs an axis reader the input module lacks; the path is off anyway.
            if (m_oFastForwardKey.GetPressed())
                d *= 6.0f;
        }
        // A frame of zero length reports the ratio 1 instead of dividing by zero.
        m_fLastTimeRatio = fFrame > 0.0f ? d / fFrame : 1.0f;
    }
    // With no time to pass, GameUpdate is not called at all, so a requested master change also
    // waits until the debug pause is lifted or stepped.
    if (d > 0.0f)
    {
        qSTime t = a_rTime;
        t.m_fDelta = d;
        GameUpdate(t);
    }
}

void qCGameScene::GameUpdate(qSTime const& a_rTime)
{
    if (!m_oPendingMasterLevel.IsEmpty())
    {
        // Works on a copy, in which only the last master is exchanged: with masters D and A and a
        // request for B, the new list is D and B. If the requested level is already last, nothing
        // is reloaded and m_oMasterLevelChanged is not called.
        qCTVector<qCResourceRef> vMasters = m_oStreamer.GetMasterLevels();
        if (!vMasters.GetLength() || vMasters[vMasters.GetLength() - 1] != m_oPendingMasterLevel)
        {
            // With no master at all the reference becomes the only one.
            if (vMasters.GetLength())
                vMasters[vMasters.GetLength() - 1] = m_oPendingMasterLevel;
            else
                vMasters.AddParam(m_oPendingMasterLevel);
            // The signal needs the reference after the member has been emptied, so it is copied
            // first.
            qCResourceRef const oPending = m_oPendingMasterLevel;
            m_oPendingMasterLevel = qCResourceRef();
            m_oStreamer.ReplaceMasterLevels(vMasters);
            m_oMasterLevelChanged.Call(oPending);
        }
        m_oPendingMasterLevel = qCResourceRef();
    }
    // Stands after the master change, which therefore also happens in a scene paused with
    // GamePause.
    if (m_bPaused)
        return;
    // Objects and contexts are given the scene's own clock, which advances by the scaled delta,
    // not the time passed in.
    m_tTime.Increment(a_rTime.m_fDelta);
    GameSceneEachContext(m_lContexts, [this](qIGameSceneContext& c) { c.PreGameUpdate(m_tTime); });
    // The length is read anew each round, because an update may add objects to the end of this
    // list; those are updated in the same frame.
    for (unsigned int u = 0; u < m_vpUpdatableGameObjects.GetLength(); ++u)
        m_vpUpdatableGameObjects[u]->GameUpdate(m_tTime);
    // Messages go out once all objects have been updated, and the scheduler's steps run after
    // that, so they see the results of both.
    m_oMessenger.Dispatch();
    m_oScheduler.Run(m_tTime);
    GameSceneEachContext(m_lContexts, [this](qIGameSceneContext& c) { c.PostGameUpdate(m_tTime); });
}

// ------------------------------------------------------------------- master

void qCGameScene::AsyncChangeMasterLevel(qCResourceRef const& a_roRef)
{
    // Asking again for the level already pending does not signal twice.
    if (m_oPendingMasterLevel == a_roRef)
        return;
    m_oPendingMasterLevel = a_roRef;
    // Listeners are told at once, while the level itself changes in the next GameUpdate.
    m_oMasterLevelChanging.Call(a_roRef);
}

void qCGameScene::AsyncChangeMasterLevel(qCGameLevel const& a_roLevel)
{
    // The reference comes from the streamer's entry, so a level added without the streamer is
    // ignored here.
    if (qCStreamedGameLevel const* const pEntry = m_oStreamer.FindLevel(a_roLevel))
        AsyncChangeMasterLevel(pEntry->m_oIdentifier.m_oIdentifier.m_oRef);
}

bool qCGameScene::SaveCurrentState(qCTStr<char> const& a_rsPath)
{
    qCGameSave oSave;
    oSave.SetScene(this);
    // True makes the save read the scene now; the save object lives just for this call.
    return oSave.WriteSaveGameToFile(a_rsPath, true);
}

// ------------------------------------------------------------------- levels

bool qCGameScene::_LoadLevel(qISerializer& a_roLoader, qIGame* a_pGame, qCGameLevel* a_pLevel, bool a_bPostRegister,
                             qCGameLevelIdentifier* a_pId, qCGameLevelLinks* a_pLinks)
{
    if (!qCGameLevel::_ProcessSerializer(a_roLoader, a_pLevel, a_pId, a_pLinks))
        return false;
    // Without a level, the call reads only what the identifier and links ask for, and the scene
    // stays as it is.
    if (a_pLevel)
    {
        a_pLevel->_SetGame(a_pGame);
        AddLevel(*a_pLevel, a_bPostRegister);
    }
    return true;
}

bool qCGameScene::LoadLevel(qIGame* a_pGame, qCGameLevel* a_pLevel, qCTStr<char> const& a_rsPath, bool a_bPostRegister,
                            qCGameLevelIdentifier* a_pId, qCGameLevelLinks* a_pLinks)
{
    // Lives until the function returns, so the busy notice spans both opening and reading the
    // file.
    qSGameSceneBusy const oBusy;
    qCTString<char> const sPath(a_rsPath);
    if (_qFileIsBinary(a_rsPath))
    {
        qCBinaryLoader oLoader;
        return oLoader.Open(sPath.m_sz) && _LoadLevel(oLoader, a_pGame, a_pLevel, a_bPostRegister, a_pId, a_pLinks);
    }
    qCTextLoader oLoader;
    return oLoader.Open(sPath.m_sz) && _LoadLevel(oLoader, a_pGame, a_pLevel, a_bPostRegister, a_pId, a_pLinks);
}

bool qCGameScene::LoadLevel(qIGame* a_pGame, qCGameLevel* a_pLevel, qIReadBinaryStream& a_roStream,
                            bool a_bPostRegister, qCGameLevelIdentifier* a_pId, qCGameLevelLinks* a_pLinks)
{
    // Streams are read as binary without looking at any name. The stream is rewound first, so it
    // may have been partly read.
    qSGameSceneBusy const oBusy;
    qCBinaryLoader oLoader;
    return a_roStream.SeekToBeginning() && oLoader.Open(a_roStream) &&
           _LoadLevel(oLoader, a_pGame, a_pLevel, a_bPostRegister, a_pId, a_pLinks);
}

bool qCGameScene::LoadLevel(qIGame* a_pGame, qCGameLevel* a_pLevel, qCGameStream* a_pStream, bool a_bPostRegister,
                            qCGameLevelIdentifier* a_pId, qCGameLevelLinks* a_pLinks)
{
    // Both a missing stream and one whose resource has not finished loading are refused before its
    // content is touched.
    if (!a_pStream || a_pStream->GetResourceState() != qIResource::Loaded)
        return false;
    return LoadLevel(a_pGame, a_pLevel, a_pStream->m_oStream, a_bPostRegister, a_pId, a_pLinks);
}

void qCGameScene::UnloadLevel(qIGame*, qCGameLevel& a_roLevel)
{
    // The scene lets go of the objects before the level is cleared; the other way round, its lists
    // would point at objects already gone.
    RemoveLevel(a_roLevel);
    a_roLevel.Clear();
}

void qCGameScene::_LinkLevel(qCGameLevel& a_roLevel)
{
    // New levels go to the front, so walks over the list meet the latest one first. m_pList marks
    // which scene's list holds the level.
    a_roLevel.m_pPrevious = nullptr;
    a_roLevel.m_pNext = m_pFirstLevel;
    if (m_pFirstLevel)
        m_pFirstLevel->m_pPrevious = &a_roLevel;
    m_pFirstLevel = &a_roLevel;
    a_roLevel.m_pList = this;
    ++m_uLevelCount;
}

void qCGameScene::_UnlinkLevel(qCGameLevel& a_roLevel)
{
    // A level in no list, or in another scene's, is left alone, so the count falls only for a
    // level that was really linked.
    if (a_roLevel.m_pList != this)
        return;
    // Without a predecessor the level was the first, so the head of the list has to move on.
    if (a_roLevel.m_pPrevious)
        a_roLevel.m_pPrevious->m_pNext = a_roLevel.m_pNext;
    else
        m_pFirstLevel = a_roLevel.m_pNext;
    if (a_roLevel.m_pNext)
        a_roLevel.m_pNext->m_pPrevious = a_roLevel.m_pPrevious;
    a_roLevel.m_pNext = a_roLevel.m_pPrevious = nullptr;
    a_roLevel.m_pList = nullptr;
    --m_uLevelCount;
}

void qCGameScene::_GameRegisterGoBuffer(qCTBuffer<qCGameObject*> const& a_rvpObjects)
{
    // Two passes over the same buffer: objects that hold a level of their own register first, so
    // all the others register after them.
    for (unsigned int u = 0; u < a_rvpObjects.GetLength(); ++u)
        if (a_rvpObjects[u]->GetClassId() == c_uGameSceneMultiGoClassId)
            a_rvpObjects[u]->_GameRegister();
    for (unsigned int u = 0; u < a_rvpObjects.GetLength(); ++u)
        if (a_rvpObjects[u]->GetClassId() != c_uGameSceneMultiGoClassId)
            a_rvpObjects[u]->_GameRegister();
}

void qCGameScene::AddLevel(qCGameLevel& a_roLevel, bool a_bPostRegister)
{
    if (a_roLevel.m_pScene)
        return;                                 // a level is in one scene at a time
    ++m_uNesting;
    a_roLevel.m_pScene = this;
    _LinkLevel(a_roLevel);
    qCTVector<qCGameObject*> const& rvpObjects = a_roLevel.GetGameObjects();
    // Each object is listed and knows its scene before the first one registers, so registering
    // code can already find the others.
    for (unsigned int u = 0; u < rvpObjects.GetLength(); ++u)
    {
        m_vpGameObjects.AddParam(rvpObjects[u]);
        rvpObjects[u]->SetScene(this);
    }
    // Marks the index instead of rebuilding it, so several levels added in a row cost one rebuild,
    // at the next search by name.
    m_bNameIndexDirty = true;
    a_roLevel._SetGame(m_pGame);
    _GameRegisterGoBuffer(rvpObjects);
    --m_uNesting;
    // Runs over the objects of every level in the scene, not just this one, so objects registered
    // earlier get the call again.
    if (a_bPostRegister)
        _PostRegisterAllGo();
    // In a running scene the new objects are started right away. Unlike GameStart, no GameReinit
    // comes before it.
    if (m_bStarted)
        _GameStartGoBuffer(rvpObjects);
    m_oSceneGraph.ForceUpdateAllNodes();
}

namespace
{
void GameSceneRemoveAllListed(qCTVector<qCGameObject*>& a_rvpObjects, qCTBuffer<qCGameObject*> const& a_rvpGone);
} // namespace

void qCGameScene::RemoveLevel(qCGameLevel& a_roLevel)
{
    if (a_roLevel.m_pScene != this)
        return;
    ++m_uNesting;
    // Unlinked before its objects are stopped, so walks over the level list made by their
    // callbacks no longer meet it.
    _UnlinkLevel(a_roLevel);
    // A copy, so the loops below stay valid even if stopping or unregistering an object changes
    // the level's own list.
    qCTVector<qCGameObject*> const vpObjects = a_roLevel.GetGameObjects();
    if (m_bStarted)
        _GameStopGoBuffer(vpObjects);
    // All objects are unregistered before the first is forgotten, so each of them still has its
    // scene pointer during _GameUnregister.
    for (unsigned int u = 0; u < vpObjects.GetLength(); ++u)
        vpObjects[u]->_GameUnregister();
    for (unsigned int u = 0; u < vpObjects.GetLength(); ++u)
        _ForgetGameObject(*vpObjects[u]);
    // Takes all objects out of the scene's list in one pass, in place of a search for each.
    GameSceneRemoveAllListed(m_vpGameObjects, vpObjects);
    m_bNameIndexDirty = true;
    a_roLevel.m_pScene = nullptr;
    m_oSceneGraph.ForceUpdateAllNodes();
    --m_uNesting;
}

void qCGameScene::AddGameObject(qCGameObject& a_roObject)
{
    m_vpGameObjects.AddParam(&a_roObject);
    m_bNameIndexDirty = true;
    a_roObject.SetScene(this);
    // An object whose level is in no scene is not registered here.
    if (a_roObject.GetLevel() && a_roObject.GetLevel()->m_pScene)
    {
        // A buffer of one element lets a single object take the same path as a whole level.
        qCGameObject* apOne[1] = {&a_roObject};
        _GameRegisterGoBuffer(qCTBuffer<qCGameObject*>(apOne, 1));
    }
    if (m_bStarted)
    {
        qCGameObject* apOne[1] = {&a_roObject};
        _GameStartGoBuffer(qCTBuffer<qCGameObject*>(apOne, 1));
    }
}

void qCGameScene::RemoveGameObject(qCGameObject& a_roObject)
{
    qCGameObject* apOne[1] = {&a_roObject};
    qCTBuffer<qCGameObject*> const vOne(apOne, 1);
    // Stopped and then reinitialised, as GameStop does for all objects; RemoveLevel stops its
    // objects without this reinit.
    if (m_bStarted)
    {
        _GameStopGoBuffer(vOne);
        _GameReinitGoBuffer(vOne);
    }
    // Same condition as in AddGameObject, so just those objects are unregistered whose level is in
    // a scene.
    if (a_roObject.GetLevel() && a_roObject.GetLevel()->m_pScene)
        a_roObject._GameUnregister();
    _RemoveGameObject(a_roObject);
}

namespace
{
// Each object is listed once: searched from the end, where the levels added
// last (the ones streaming replaces) keep theirs, it is the same element.
void GameSceneRemoveListed(qCTVector<qCGameObject*>& a_rvpObjects, qCGameObject* a_pObject)
{
    // The test runs before the decrement, so index 0 is still visited and an empty list is not
    // entered, although u is unsigned.
    for (unsigned int u = a_rvpObjects.GetLength(); u-- > 0;)
        if (a_rvpObjects[u] == a_pObject)
        {
            a_rvpObjects.Remove(u);
            return;
        }
}

// The objects of a level at once, each as GameSceneRemoveListed would: the
// last listing of each one goes, in one pass over the list's tail instead of
// one search per object. The objects still to take out are counted in a small
// open-addressing table (an object named twice goes twice).
struct qSGameSceneGoneSlot
{
    // Null marks a free slot, which is what ends a search in the table.
    qCGameObject* m_pObject;
    unsigned int m_uCount;
};

void GameSceneRemoveAllListed(qCTVector<qCGameObject*>& a_rvpObjects, qCTBuffer<qCGameObject*> const& a_rvpGone)
{
    unsigned int uLeft = a_rvpGone.GetLength();
    if (uLeft == 0)
        return;
    unsigned int uBits = 4;
    // The table has at least 16 slots and stays at most half full, so each probe meets a free slot
    // and ends. 20 objects need 40 slots and get 64.
    while ((1u << uBits) < 2 * uLeft)
        ++uBits;
    unsigned int const uMask = (1u << uBits) - 1;
    // Multiplicative hashing: the top bits of the product choose the slot. The low bits of an
    // address are poor for this, as alignment makes them alike.
    auto const Home = [uBits](qCGameObject const* a_p) {
        std::uint64_t const uMixed = reinterpret_cast<std::uintptr_t>(a_p) * 0x9E3779B97F4A7C15ull;
        return static_cast<unsigned int>(uMixed >> (64 - uBits));
    };
    std::vector<qSGameSceneGoneSlot> vSlots(size_t(uMask) + 1, qSGameSceneGoneSlot{nullptr, 0});
    for (unsigned int u = 0; u < a_rvpGone.GetLength(); ++u)
    {
        unsigned int h = Home(a_rvpGone[u]);
        // Moves on slot by slot, wrapping at the end through the mask, until it finds the object
        // or a free slot. An object named twice lands in the same slot and raises its count.
        while (vSlots[h].m_pObject && vSlots[h].m_pObject != a_rvpGone[u])
            h = (h + 1) & uMask;
        vSlots[h].m_pObject = a_rvpGone[u];
        ++vSlots[h].m_uCount;
    }
    std::vector<unsigned int> vuGone;           // indices, from the end
    vuGone.reserve(uLeft);
    // Goes backwards and stops once everything has been found, so for a level added last the older
    // part of the list is not visited.
    for (unsigned int u = a_rvpObjects.GetLength(); u-- > 0 && uLeft;)
    {
        unsigned int h = Home(a_rvpObjects[u]);
        while (vSlots[h].m_pObject && vSlots[h].m_pObject != a_rvpObjects[u])
            h = (h + 1) & uMask;
        // Zero means a free slot, or an object whose listings have all been taken; both stay in
        // the list.
        if (vSlots[h].m_uCount)
        {
            --vSlots[h].m_uCount;
            --uLeft;
            vuGone.push_back(u);
        }
    }
    // None of the objects was listed, and back() below needs at least one index.
    if (vuGone.empty())
        return;
    // Closes the gaps from the lowest removed index upwards, keeping the order. The indices were
    // collected in falling order, so they are used from the back. With 6 entries and 4 and 2
    // removed, entry 3 moves to 2, entry 5 to 3, and the new length is 4.
    unsigned int uWrite = vuGone.back();
    for (unsigned int uRead = uWrite, uNext = unsigned(vuGone.size()); uRead < a_rvpObjects.GetLength(); ++uRead)
        if (uNext && vuGone[uNext - 1] == uRead)
            --uNext;
        else
            a_rvpObjects[uWrite++] = a_rvpObjects[uRead];
    a_rvpObjects.SetLength(uWrite, false);
}
} // namespace

void qCGameScene::_ForgetGameObject(qCGameObject& a_roObject)
{
    // Messages still waiting for the object are dropped here, so a later Dispatch does not reach
    // for an object that may be gone.
    m_oMessenger.RemoveAllMessagesTo(a_roObject);
    if (m_bStarted && a_roObject.IsGameUpdatable())
        GameSceneRemoveListed(m_vpUpdatableGameObjects, &a_roObject);
    a_roObject.SetScene(nullptr);
}

void qCGameScene::_RemoveGameObject(qCGameObject& a_roObject)
{
    _ForgetGameObject(a_roObject);
    GameSceneRemoveListed(m_vpGameObjects, &a_roObject);
    m_bNameIndexDirty = true;
}

void qCGameScene::_PostRegisterAllGo()
{
    for (qCGameLevel* p = m_pFirstLevel; p; p = p->m_pNext)
    {
        qCTVector<qCGameObject*> const& rvpObjects = p->GetGameObjects();
        // Objects not registered yet are passed over, as this call is meant to follow
        // _GameRegister.
        for (unsigned int u = 0; u < rvpObjects.GetLength(); ++u)
            if (rvpObjects[u]->IsGameRegistered())
                rvpObjects[u]->_PostGameRegister();
    }
}

// ----------------------------------------------------------------- searches

namespace
{
// The 32-bit FNV-1a hash. The cast keeps bytes above 127 from being sign-extended, and the product
// is meant to wrap. Case counts, as it does in the comparison that follows a match.
uint32_t GameSceneNameHash(qCTStr<char> const& a_rsName)
{
    uint32_t uHash = 2166136261u;
    for (unsigned int u = 0; u < a_rsName.GetLength(); ++u)
        uHash = (uHash ^ static_cast<unsigned char>(a_rsName.m_sz[u])) * 16777619u;
    return uHash;
}
} // namespace

// Builds pairs of name hash and list position. They are a snapshot, so whatever changes an
// object's name or the list has to set m_bNameIndexDirty, or searches go by old names and
// positions.
void qCGameScene::_RebuildNameIndex() const
{
    m_vNameIndex.SetLength(m_vpGameObjects.GetLength(), true);
    for (unsigned int u = 0; u < m_vpGameObjects.GetLength(); ++u)
        m_vNameIndex[u] = qSNameIndexEntry{GameSceneNameHash(m_vpGameObjects[u]->GetGoName()), u};
    // Equal hashes are ordered by position, so among objects of the same name the one listed first
    // is found.
    std::sort(m_vNameIndex.GetData(), m_vNameIndex.GetData() + m_vNameIndex.GetLength(),
              [](qSNameIndexEntry const& a, qSNameIndexEntry const& b) {
                  return a.m_uHash != b.m_uHash ? a.m_uHash < b.m_uHash : a.m_uIndex < b.m_uIndex;
              });
    m_bNameIndexDirty = false;
}

qCGameObject* qCGameScene::FindGameObjectByName(qCTStr<char> const& a_rsName) const
{
    if (m_bNameIndexDirty)
        _RebuildNameIndex();
    uint32_t const uHash = GameSceneNameHash(a_rsName);
    qSNameIndexEntry const* const pBegin = m_vNameIndex.GetData();
    qSNameIndexEntry const* const pEnd = pBegin + m_vNameIndex.GetLength();
    // Finds the first entry with this hash, then walks the run of equal ones. The names are still
    // compared, because different names can share a hash.
    qSNameIndexEntry const* p = std::lower_bound(pBegin, pEnd, uHash,
                                                 [](qSNameIndexEntry const& e, uint32_t h) { return e.m_uHash < h; });
    for (; p != pEnd && p->m_uHash == uHash; ++p)
        if (m_vpGameObjects[p->m_uIndex]->GetGoName().Equals(a_rsName))
            return m_vpGameObjects[p->m_uIndex];
    return nullptr;
}

qCGameObject* qCGameScene::FindGameObjectByType(unsigned int a_uClassId) const
{
    return FindGameObject([&](qCGameObject const& o) { return o.GetClassId() == a_uClassId; });
}

qCGameObject* qCGameScene::FindGameObjectByNameAndType(qCTStr<char> const& a_rsName, unsigned int a_uClassId) const
{
    return FindGameObject(
        [&](qCGameObject const& o) { return o.GetClassId() == a_uClassId && o.GetGoName().Equals(a_rsName); });
}

qCGameObject* qCGameScene::Sc_FindNearestGoContaining(qCTString<char> a_sSubName, qCTypedPtr a_oPosition,
                                                      float a_fMaxRadius) const
{
    qCVec3 vPosition;
    // The script may pass something from which no position can be taken; the search then finds
    // nothing.
    if (!qCGameObject::FindScriptPosFromParameter(a_oPosition, vPosition))
        return nullptr;
    qCGameObject* pBest = nullptr;
    float fBest = a_fMaxRadius;
    for (unsigned int u = 0; u < m_vpGameObjects.GetLength(); ++u)
    {
        qCGameObject* const p = m_vpGameObjects[u];
        if (!GameSceneContains(p->GetGoName(), a_sSubName))
            continue;
        float const fDistance = (p->GetPos() - vPosition).GetNorm();
        // The radius shrinks to the best distance so far. An object exactly at a_fMaxRadius
        // counts, and of two equally near ones the later in the list wins.
        if (fDistance <= fBest)
        {
            pBest = p;
            fBest = fDistance;
        }
    }
    return pBest;
}

qCTVector<qCGameObject*> qCGameScene::Sc_FindAllGoContaining(qCTString<char> a_sSubName, qCTypedPtr a_oPosition,
                                                             float a_fMaxRadius) const
{
    qCTVector<qCGameObject*> vpFound;
    qCVec3 vPosition;
    // An unusable position gives an empty list. Otherwise the matches come in the order of the
    // scene's list, not by distance.
    if (!qCGameObject::FindScriptPosFromParameter(a_oPosition, vPosition))
        return vpFound;
    for (unsigned int u = 0; u < m_vpGameObjects.GetLength(); ++u)
    {
        qCGameObject* const p = m_vpGameObjects[u];
        if (GameSceneContains(p->GetGoName(), a_sSubName) && (p->GetPos() - vPosition).GetNorm() <= a_fMaxRadius)
            vpFound.AddParam(p);
    }
    return vpFound;
}

// ------------------------------------------------------ pointers across levels

void qCGameScene::RegisterStore(qCMonoStateStoreGo& a_roStore)
{
    // A store already linked is not added again. The base is spelled out to name the list node
    // that is meant.
    if (!a_roStore.qCTNodeListNode<qCMonoStateStoreGo, 0>::IsLinked())
        m_lMonoStores.AddFirst(a_roStore);
}

void qCGameScene::UnregisterStore(qCMonoStateStoreGo& a_roStore)
{
    // The owner is compared, so a store held by another scene's list, or by none, stays where it
    // is.
    if (a_roStore.qCTNodeListNode<qCMonoStateStoreGo, 0>::GetOwner() == &m_lMonoStores)
        m_lMonoStores.Remove(a_roStore);
}

void qCGameScene::RegisterStore(qCMultiStateStoreGo& a_roStore)
{
    if (!a_roStore.qCTNodeListNode<qCMultiStateStoreGo, 0>::IsLinked())
        m_lMultiStores.AddFirst(a_roStore);
}

void qCGameScene::UnregisterStore(qCMultiStateStoreGo& a_roStore)
{
    if (a_roStore.qCTNodeListNode<qCMultiStateStoreGo, 0>::GetOwner() == &m_lMultiStores)
        m_lMultiStores.Remove(a_roStore);
}

qCTBuffer<qCGameObject*> const& qCGameScene::GetSiblingGameObjects(qCGameLevel const&) const
{
    // The result is a reference, so the shared empty buffer is returned and not a temporary.
    return qCGameObject::c_vpEmptyGameObjectBuffer;
}

qCGameObject* qCGameScene::_ResolveOtherCtxGo(qCTStr<char> const& a_rsContext, qCTStr<char> const& a_rsName) const
{
    // A context is the short id of a streamed level. The first level with that id decides: if the
    // name is not found in it, no further level is tried.
    for (qCStreamedGameLevel* p = m_oStreamer.GetEntries().GetFirst(); !tStreamedGameLevelList::IsEnd(p);
         p = p->GetNext())
        if (p->m_oIdentifier.GetLevelShortId().Equals(a_rsContext))
            return p->m_oLevel._ResolveLevelGo(a_rsName);
    return nullptr;
}

qCTBuffer<qCGameObject*> const& qCGameScene::GetOtherCtxGameObjects(qCTStr<char> const& a_rsContext) const
{
    // An unknown context gives the shared empty buffer, so callers can loop over the result
    // without a test.
    for (qCStreamedGameLevel* p = m_oStreamer.GetEntries().GetFirst(); !tStreamedGameLevelList::IsEnd(p);
         p = p->GetNext())
        if (p->m_oIdentifier.GetLevelShortId().Equals(a_rsContext))
            return p->m_oLevel.GetGameObjects();
    return qCGameObject::c_vpEmptyGameObjectBuffer;
}

void qCGameScene::_GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const
{
    // A level without a short id cannot be addressed by context, so it is not offered.
    for (qCStreamedGameLevel* p = m_oStreamer.GetEntries().GetFirst(); !tStreamedGameLevelList::IsEnd(p);
         p = p->GetNext())
        if (p->m_oIdentifier.GetLevelShortId().GetLength())
            a_roLister.AddContext(p->m_oIdentifier.GetLevelShortId());
}

// -------------------------------------------------------- script objects

void qCGameScene::AddExtScriptObject(qCTStr<char> const& a_rsName, qCTypedPtr const& a_roObject)
{
    // Names and objects are parallel lists tied by their index, so each change has to be made to
    // both.
    m_vsExtScriptNames.AddParam(a_rsName);
    m_voExtScriptObjects.AddParam(a_roObject);
}

void qCGameScene::RemoveExtScriptObject(qCTypedPtr const& a_roObject)
{
    // Matched by the object's address, not its name. One pair is removed per call, so an object
    // added twice needs two.
    for (unsigned int u = 0; u < m_voExtScriptObjects.GetLength(); ++u)
        if (m_voExtScriptObjects[u].m_pObject == a_roObject.m_pObject)
        {
            m_voExtScriptObjects.Remove(u);
            m_vsExtScriptNames.Remove(u);
            return;
        }
}

qCTypedPtr qCGameScene::FindExtScriptObjectByName(qCTStr<char> const& a_rsName) const
{
    // With several objects under one name, the one added first is returned; an unknown name gives
    // a default qCTypedPtr.
    for (unsigned int u = 0; u < m_vsExtScriptNames.GetLength(); ++u)
        if (m_vsExtScriptNames[u].Equals(a_rsName))
            return m_voExtScriptObjects[u];
    return qCTypedPtr();
}
