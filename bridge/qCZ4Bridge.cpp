// The bridge's state, its set-up and tear-down, the queues of the game
// engine's reports and their per-frame drain, and the small services.
//
// Reports arrive on the main thread (carried out at once) or on the game
// engine's loading thread (queued). One mutex guards every queue: producers
// append under it, the drain copies its batches out under it and runs the
// handlers without it, so a handler may report again.
#include "bridge/qCZ4Bridge.h"

#include <atomic>
#include <initializer_list>

#include "Common/AudioSoundLib/qSoundLibModule.h"
#include "Common/Kernel/qMutex.h"
#include "Common/Kernel/qThread.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Resource/qArchive.h"
#include "Common/Resource/qArchiveManager.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/Clone/CClone.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "SceneLib/src/LwFrame.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4InputBridge.h"
#include "bridge/qCZ4RenderPipeline.h"

namespace
{
constexpr unsigned int c_uMaxLoadedPerFrame = 20;
constexpr int c_iNoSectorChange = -1;
constexpr unsigned int c_uSectorListsCount = 16;

// The background graph and its root node: built on first use, so that no
// engine object is made during static initialisation.
struct SBackground
{
    qCSceneGraph m_oBgSceneGraph;
    qCBasic3dGraphNode m_oBgRoot;
    ~SBackground() { m_oBgRoot.DetachFromParent(); }
};

SBackground& _GrabBackground()
{
    static SBackground s_oBackground;
    return s_oBackground;
}

qCZ4GameScene* g_pZ4GameScene = nullptr;
qCArchive* g_pArchiveKModels = nullptr;
qCArchive* g_pArchiveKAudio = nullptr;
qCMutex* g_pMutexDirtyFramelist = nullptr;
// Written under g_oQueueLock on the main thread; atomic, so that the sound
// module may read the sector from any thread.
std::atomic<unsigned int> g_uNumLevelLoaded{0};
// Beside the number, since 0 is both a level's number and "no level".
std::atomic<bool> g_bLevelLoaded{false};
std::atomic<unsigned int> g_uCurrentSector{0};
qCTVector<qCTVector<qCGameObject*>> g_vvpSectorGameObject;

PfSoundGroup* g_pSpeechGroup = nullptr;
PfSoundGroup* g_pMusicGroup = nullptr;
PfChannelGroup* g_pSpeechChannelGroup = nullptr;
PfChannelGroup* g_pMusicChannelGroup = nullptr;

qCTCallSignal1<qCTStr<char> const&> g_oGameManagerMessage;
qCTCallSignal1<bool> g_oPauseAskFromPlay;

// A destroyed geometry keeps its model id beside it: by the time the queue
// drains, the game engine has freed the geometry and only the address is
// left to look up.
struct SGeomUnloaded
{
    CGeometry* m_pGeometry = nullptr;
    unsigned int m_uModelId = 0;
};

// The queues, under g_oQueueLock. Elements of the single-object queues are
// unique.
struct SQueues
{
    bool IsEmpty() const
    {
        return m_vGeomLoaded.GetLength() == 0 && m_vAnimatedCloneLoaded.GetLength() == 0 &&
               m_vCloneLoaded.GetLength() == 0 && m_vWaveLoaded.GetLength() == 0 &&
               m_vWaveDestroyed.GetLength() == 0 && m_vAttached.GetLength() == 0 && m_vDetached.GetLength() == 0 &&
               m_vFullDetach.GetLength() == 0 && m_vAttachedAfterFullDetach.GetLength() == 0 &&
               m_vGeomUnloaded.GetLength() == 0 &&
               m_iChangeSector == c_iNoSectorChange;
    }

    qCTVector<CGeometry*> m_vGeomLoaded;
    qCTVector<CAnimatedClone*> m_vAnimatedCloneLoaded;
    qCTVector<CClone*> m_vCloneLoaded;
    qCTVector<CKWave*> m_vWaveLoaded;
    // Waves destroyed off the main thread: their sounds leave the map at the
    // next drain, before any wave loaded since at the same address.
    qCTVector<CKWave*> m_vWaveDestroyed;
    qCTVector<qSBranchLeafPair> m_vAttached;
    qCTVector<qSBranchLeafPair> m_vDetached;
    qCTVector<CSGBranch*> m_vFullDetach;
    // Attachments reported after a queued full detach of their branch: the
    // drain carries them out after the full detaches, which would undo them.
    qCTVector<qSBranchLeafPair> m_vAttachedAfterFullDetach;
    qCTVector<SGeomUnloaded> m_vGeomUnloaded;
    int m_iChangeSector = c_iNoSectorChange;
    // Attachments held while no level is ready; not drained, but replayed
    // by level and sector loading.
    qCTVector<qSBranchLeafPair> m_vAttachedUnloaded;
};

// Made during static initialisation without allocating: reports are safe
// from the first one, on any thread.
qCMutex g_oQueueLock(false, "qCZ4Bridge queues");

SQueues& _GrabQueues()
{
    static SQueues s_oQueues;
    return s_oQueues;
}

// The batches a drain has taken out; main thread only. A main-thread purge
// nulls its entries so that the running drain skips them.
SQueues& _GrabBatches()
{
    static SQueues s_oBatches;
    return s_oBatches;
}

std::atomic<bool> g_bIsProcessingAsyncList{false};

class CQueueLock
{
public:
    CQueueLock() { g_oQueueLock.Lock(); }
    ~CQueueLock() { g_oQueueLock.Unlock(); }
    CQueueLock(CQueueLock const&) = delete;
    CQueueLock& operator=(CQueueLock const&) = delete;
};

// The duplicate test runs on every report while a stream loads, over a
// queue that holds the stream's objects: four compares a step.
template <class T>
bool _Contains(qCTVector<T*> const& a_rvpQueue, T const* a_pObject)
{
    T* const* p = a_rvpQueue.GetData();
    T* const* const pEnd = p + a_rvpQueue.GetLength();
    for (; pEnd - p >= 4; p += 4)
        if (p[0] == a_pObject || p[1] == a_pObject || p[2] == a_pObject || p[3] == a_pObject)
            return true;
    for (; p != pEnd; ++p)
        if (*p == a_pObject)
            return true;
    return false;
}

template <class T>
void _AppendOnce(qCTVector<T*>& a_rvpQueue, T* a_pObject)
{
    if (!_Contains(a_rvpQueue, a_pObject))
        a_rvpQueue.AddParam(a_pObject);
}

// Moves at most c_uMaxLoadedPerFrame elements from the queue's end, last
// queued first, into the batch.
template <class T>
void _TakeLoaded(qCTVector<T*>& a_rvpQueue, qCTVector<T*>& a_rvpBatch)
{
    unsigned int uCount = a_rvpQueue.GetLength();
    if (uCount > c_uMaxLoadedPerFrame)
        uCount = c_uMaxLoadedPerFrame;
    for (unsigned int u = 0; u < uCount; ++u)
        a_rvpBatch.AddParam(a_rvpQueue[a_rvpQueue.GetLength() - 1 - u]);
    a_rvpQueue.SetLength(a_rvpQueue.GetLength() - uCount, false);
}

// The batch is empty (the previous drain emptied it).
template <class T>
void _TakeAll(qCTVector<T>& a_rvQueue, qCTVector<T>& a_rvBatch)
{
    if (a_rvQueue.GetLength() == 0)
        return;
    a_rvBatch.CopyFrom(a_rvQueue.GetData(), a_rvQueue.GetLength());
    a_rvQueue.Empty();
}

// Drops every entry that is the object (or, for pairs, names it as child or
// branch): a queue loses it, a running batch gets a null entry in its place.
template <class T>
void _Drop(qCTVector<T*>& a_rvpList, T const* a_pObject, bool a_bBatch)
{
    for (unsigned int u = a_rvpList.GetLength(); u-- > 0;)
        if (a_rvpList[u] == a_pObject)
        {
            if (a_bBatch)
                a_rvpList[u] = nullptr;
            else
                a_rvpList.Remove(u);
        }
}

void _Drop(qCTVector<qSBranchLeafPair>& a_rvList, CSGLeaf const* a_pLeaf, bool a_bBatch)
{
    for (unsigned int u = a_rvList.GetLength(); u-- > 0;)
        if (a_rvList[u].m_pLeaf == a_pLeaf || static_cast<CSGLeaf const*>(a_rvList[u].m_pBranch) == a_pLeaf)
        {
            if (a_bBatch)
                a_rvList[u] = qSBranchLeafPair{};
            else
                a_rvList.Remove(u);
        }
}

// Runs the purge under the lock on the queues (a_bBatches false). Off the
// main thread it first waits for a running drain to end: the object may be
// in a batch that the main thread is handling, and the caller frees it once
// this returns. On the main thread the running drain's batches are purged
// too (a_bBatches true: entries are nulled, since the drain walks them by
// index).
template <class F>
void _Purge(F const& a_rfPurge)
{
    if (qThread::IsMain())
    {
        {
            CQueueLock oLock;
            a_rfPurge(_GrabQueues(), false);
        }
        a_rfPurge(_GrabBatches(), true);
        return;
    }
    for (;;)
    {
        {
            CQueueLock oLock;
            if (!g_bIsProcessingAsyncList.load())
            {
                a_rfPurge(_GrabQueues(), false);
                return;
            }
        }
        qThread::LocalSleep(1000);
    }
}

// The scene library's dirty-frame list takes the bridge's mutex while it exists.
void* _GetMutexDirtyFrameListHook() { return g_pMutexDirtyFramelist; }
void _LockDirtyFrameListHook(void* a_pMutex) { static_cast<qCMutex*>(a_pMutex)->Lock(); }
void _UnlockDirtyFrameListHook(void* a_pMutex) { static_cast<qCMutex*>(a_pMutex)->Unlock(); }
LwDirtyFrameListLockHooks const c_oDirtyFrameListLockHooks = {&_GetMutexDirtyFrameListHook, &_LockDirtyFrameListHook,
                                                              &_UnlockDirtyFrameListHook};

// Whether the group is one the audio module made and still holds.
template <class T>
bool _IsListed(qCTVector<T*> const& a_rvpList, T const* a_pGroup)
{
    return a_pGroup && _Contains(a_rvpList, a_pGroup);
}

// Under the lock. No level, or a level of the first ones while the common
// sector alone is loaded: the attachment waits for its level or sector.
bool _IsAttachHeld()
{
    unsigned int const uLevel = g_uNumLevelLoaded.load();
    return !g_bLevelLoaded.load() || (uLevel <= qCZ4Bridge::c_uLastLevelHeldAtSectorZero && g_uCurrentSector.load() == 0);
}
} // namespace

// ---- Set-up and frame ----

void qCZ4Bridge::SetupGameScene(qCZ4GameScene& a_roScene)
{
    g_pZ4GameScene = &a_roScene;

    g_vvpSectorGameObject.Clear();
    g_vvpSectorGameObject.SetLength(c_uSectorListsCount, false);

    SBackground& roBackground = _GrabBackground();
    roBackground.m_oBgRoot.DetachFromParent();
    roBackground.m_oBgSceneGraph.GrabRootNode().AttachChild(roBackground.m_oBgRoot);
    if (qCZ4Game* const pGame = dynamic_cast<qCZ4Game*>(a_roScene.GetGame()))
        if (qCZ4RenderPipeline* const pPipeline = pGame->GetRenderPipeline())
            pPipeline->SetBackgroundSceneGraph(&roBackground.m_oBgSceneGraph);

    // Made once for the process; the module answers null when it cannot play.
    // A group the module no longer lists went with its system (the module
    // was terminated): it is made again rather than used freed.
    if (!_IsListed(g_oSoundLibAudioModule.m_vpCreatedSoundGroups, g_pSpeechGroup))
        g_pSpeechGroup = g_oSoundLibAudioModule.CreateGroup("z4-speech"_qs);
    if (!_IsListed(g_oSoundLibAudioModule.m_vpCreatedSoundGroups, g_pMusicGroup))
        g_pMusicGroup = g_oSoundLibAudioModule.CreateGroup("z4-music"_qs);
    if (!_IsListed(g_oSoundLibAudioModule.m_vpCreatedChannelGroups, g_pSpeechChannelGroup))
        g_pSpeechChannelGroup = g_oSoundLibAudioModule.CreateChannelGroup();
    if (!_IsListed(g_oSoundLibAudioModule.m_vpCreatedChannelGroups, g_pMusicChannelGroup))
        g_pMusicChannelGroup = g_oSoundLibAudioModule.CreateChannelGroup();

    g_pArchiveKModels = g_oArchiveManager.FindArchive("KModels"_qs, true);
    g_pArchiveKAudio = g_oArchiveManager.FindArchive("KAudio"_qs, true);
    // The loading thread looks models up in this listing: build it here, on
    // the main thread, so that both threads only read it afterwards.
    if (g_pArchiveKModels)
        g_pArchiveKModels->GetResourcesList();

    _LoadTextTable();
    _RequestHeroModels();

    if (!g_pMutexDirtyFramelist)
        g_pMutexDirtyFramelist = new qCMutex(false, "Z4 dirty frame list");
    LwFrameSetDirtyFrameListLockHooks(&c_oDirtyFrameListLockHooks);

    // The hero's controls, bound from the game's settings.
    qCZ4InputBridge* const pInputs = *qCZ4InputBridge::_GrabPointer();
    if (qCZ4Game* const pGame = dynamic_cast<qCZ4Game*>(a_roScene.GetGame()); pGame && pInputs)
        pInputs->InitializeInputs(*pGame);
}

void qCZ4Bridge::UnSetupGameScene()
{
    _GrabBackground().m_oBgRoot.DetachFromParent();
    _ReleaseHeroModels();
    _ReleaseTextTable();
    _ReleaseVoices();
    LwFrameSetDirtyFrameListLockHooks(nullptr);
    delete g_pMutexDirtyFramelist;
    g_pMutexDirtyFramelist = nullptr;
    // The scene goes with its root state: level loading must not reach it afterwards.
    g_pZ4GameScene = nullptr;
}

void qCZ4Bridge::ProcessAsync()
{
    // The loading thread is reading a sector stream: its reports wait.
    if (g_pCurrentlyLoading.load() != nullptr)
        return;

    SQueues& roBatches = _GrabBatches();
    {
        CQueueLock oLock;
        SQueues& roQueues = _GrabQueues();
        if (roQueues.IsEmpty())
            return;
        g_bIsProcessingAsyncList.store(true);
        _TakeLoaded(roQueues.m_vGeomLoaded, roBatches.m_vGeomLoaded);
        _TakeLoaded(roQueues.m_vAnimatedCloneLoaded, roBatches.m_vAnimatedCloneLoaded);
        _TakeLoaded(roQueues.m_vCloneLoaded, roBatches.m_vCloneLoaded);
        _TakeAll(roQueues.m_vWaveDestroyed, roBatches.m_vWaveDestroyed);
        _TakeLoaded(roQueues.m_vWaveLoaded, roBatches.m_vWaveLoaded);
        _TakeAll(roQueues.m_vAttached, roBatches.m_vAttached);
        _TakeAll(roQueues.m_vDetached, roBatches.m_vDetached);
        _TakeAll(roQueues.m_vFullDetach, roBatches.m_vFullDetach);
        _TakeAll(roQueues.m_vAttachedAfterFullDetach, roBatches.m_vAttachedAfterFullDetach);
        _TakeAll(roQueues.m_vGeomUnloaded, roBatches.m_vGeomUnloaded);
        roBatches.m_iChangeSector = roQueues.m_iChangeSector;
        roQueues.m_iChangeSector = c_iNoSectorChange;
    }

    // By index and re-reading each entry: a handler may purge later entries.
    for (unsigned int u = 0; u < roBatches.m_vGeomLoaded.GetLength(); ++u)
        if (CGeometry* const pGeometry = roBatches.m_vGeomLoaded[u])
            _GeometryLoadedNow(*pGeometry);
    for (unsigned int u = 0; u < roBatches.m_vAnimatedCloneLoaded.GetLength(); ++u)
        if (CAnimatedClone* const pClone = roBatches.m_vAnimatedCloneLoaded[u])
            _AnimatedCloneLoadedNow(*pClone);
    for (unsigned int u = 0; u < roBatches.m_vCloneLoaded.GetLength(); ++u)
        if (CClone* const pClone = roBatches.m_vCloneLoaded[u])
            _CloneLoadedNow(*pClone);
    for (CKWave* const pWave : roBatches.m_vWaveDestroyed)
        _WavDestroyedNow(pWave);
    for (unsigned int u = 0; u < roBatches.m_vWaveLoaded.GetLength(); ++u)
        if (CKWave* const pWave = roBatches.m_vWaveLoaded[u])
            _WavLoadedNow(*pWave);
    for (unsigned int u = 0; u < roBatches.m_vAttached.GetLength(); ++u)
    {
        qSBranchLeafPair const oPair = roBatches.m_vAttached[u];
        if (oPair.m_pLeaf)
            _BranchAttachChildNow(*oPair.m_pBranch, *oPair.m_pLeaf, oPair.m_iBoneIndex);
    }
    for (unsigned int u = 0; u < roBatches.m_vDetached.GetLength(); ++u)
    {
        qSBranchLeafPair const oPair = roBatches.m_vDetached[u];
        if (oPair.m_pLeaf)
            _BranchDetachChildNow(*oPair.m_pBranch, *oPair.m_pLeaf);
    }
    for (unsigned int u = 0; u < roBatches.m_vFullDetach.GetLength(); ++u)
        if (CSGBranch* const pBranch = roBatches.m_vFullDetach[u])
            _BranchDetachAllChildNow(*pBranch);
    for (unsigned int u = 0; u < roBatches.m_vAttachedAfterFullDetach.GetLength(); ++u)
    {
        qSBranchLeafPair const oPair = roBatches.m_vAttachedAfterFullDetach[u];
        if (oPair.m_pLeaf)
            _BranchAttachChildNow(*oPair.m_pBranch, *oPair.m_pLeaf, oPair.m_iBoneIndex);
    }
    for (unsigned int u = 0; u < roBatches.m_vGeomUnloaded.GetLength(); ++u)
    {
        SGeomUnloaded const oEntry = roBatches.m_vGeomUnloaded[u];
        if (oEntry.m_pGeometry)
            _GeometryUnloadedNow(*oEntry.m_pGeometry, oEntry.m_uModelId);
    }
    if (roBatches.m_iChangeSector != c_iNoSectorChange)
        _SectorChangeNow(static_cast<unsigned int>(roBatches.m_iChangeSector));

    roBatches.m_vGeomLoaded.Empty();
    roBatches.m_vAnimatedCloneLoaded.Empty();
    roBatches.m_vCloneLoaded.Empty();
    roBatches.m_vWaveDestroyed.Empty();
    roBatches.m_vWaveLoaded.Empty();
    roBatches.m_vAttached.Empty();
    roBatches.m_vDetached.Empty();
    roBatches.m_vFullDetach.Empty();
    roBatches.m_vAttachedAfterFullDetach.Empty();
    roBatches.m_vGeomUnloaded.Empty();
    roBatches.m_iChangeSector = c_iNoSectorChange;
    g_bIsProcessingAsyncList.store(false);
}

void qCZ4Bridge::WaitProcessingAsyncList()
{
    while (g_bIsProcessingAsyncList.load())
        qThread::LocalSleep(1000);
}

void qCZ4Bridge::ClearAllAsync()
{
    CQueueLock oLock;
    SQueues& roQueues = _GrabQueues();
    roQueues.m_vGeomLoaded.Clear();
    roQueues.m_vAnimatedCloneLoaded.Clear();
    roQueues.m_vCloneLoaded.Clear();
    roQueues.m_vWaveLoaded.Clear();
    _ClearPlayingSoundInstances();
}

qCZ4Bridge::qSAsyncQueuesLengths qCZ4Bridge::GetAsyncQueuesLengths()
{
    CQueueLock oLock;
    SQueues const& roQueues = _GrabQueues();
    qSAsyncQueuesLengths oLengths;
    oLengths.m_uGeomLoaded = roQueues.m_vGeomLoaded.GetLength();
    oLengths.m_uAnimatedCloneLoaded = roQueues.m_vAnimatedCloneLoaded.GetLength();
    oLengths.m_uCloneLoaded = roQueues.m_vCloneLoaded.GetLength();
    oLengths.m_uWaveLoaded = roQueues.m_vWaveLoaded.GetLength();
    oLengths.m_uAttached = roQueues.m_vAttached.GetLength() + roQueues.m_vAttachedAfterFullDetach.GetLength();
    oLengths.m_uDetached = roQueues.m_vDetached.GetLength();
    oLengths.m_uFullDetach = roQueues.m_vFullDetach.GetLength();
    oLengths.m_uGeomUnloaded = roQueues.m_vGeomUnloaded.GetLength();
    oLengths.m_iChangeSector = roQueues.m_iChangeSector;
    return oLengths;
}

bool qCZ4Bridge::IsGeometryLoadedQueued(CGeometry const& a_roGeometry)
{
    CQueueLock oLock;
    return _Contains(_GrabQueues().m_vGeomLoaded, &a_roGeometry);
}

// ---- Services ----

qCZ4GameScene* qCZ4Bridge::GetGameScene() { return g_pZ4GameScene; }

CKSrvCinematic* qCZ4Bridge::GetKSrvCinematic()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCinematic() : nullptr;
}

unsigned int qCZ4Bridge::GetCurrentNumLevel() { return g_uNumLevelLoaded; }
unsigned int qCZ4Bridge::GetCurrentSector() { return g_uCurrentSector; }
qCMutex* qCZ4Bridge::GetMutexDirtyFrameList() { return g_pMutexDirtyFramelist; }

qCTCallSignal1<qCTStr<char> const&>& qCZ4Bridge::GrabGameManagerMessageCall() { return g_oGameManagerMessage; }

void qCZ4Bridge::OnGameManagerMessage(qCTStr<char> const& a_rsMessage) { g_oGameManagerMessage.Call(a_rsMessage); }

qCTCallSignal1<bool>& qCZ4Bridge::GrabPauseMenuGsAskFromPlayGsCall() { return g_oPauseAskFromPlay; }

void qCZ4Bridge::OnPauseMenuGsAskFromPlayGs() { g_oPauseAskFromPlay.Call(true); }

bool qCZ4Bridge::qIgnoreNameInLog(qCTStr<char> const& a_rsName)
{
    static qCTStr<char> const s_asIgnored[] = {"Arm_shuriken01"_qs, "Arm_bouclier01_LOD0"_qs, "mec_bouton_invisible"_qs};
    for (qCTStr<char> const& rsIgnored : s_asIgnored)
        if (a_rsName.FindFirstIndexInsensitive(rsIgnored) != 0xFFFFFFFFu)
            return true;
    return false;
}

qCArchive* qCZ4Bridge::GetArchiveKModels() { return g_pArchiveKModels; }
qCArchive* qCZ4Bridge::GetArchiveKAudio() { return g_pArchiveKAudio; }
qCBasic3dGraphNode& qCZ4Bridge::GrabBgRoot() { return _GrabBackground().m_oBgRoot; }
qCSceneGraph& qCZ4Bridge::GrabBgSceneGraph() { return _GrabBackground().m_oBgSceneGraph; }
qCTVector<qCTVector<qCGameObject*>>& qCZ4Bridge::GrabSectorGameObjectLists() { return g_vvpSectorGameObject; }
PfSoundGroup* qCZ4Bridge::GetSpeechGroup() { return g_pSpeechGroup; }
PfSoundGroup* qCZ4Bridge::GetMusicGroup() { return g_pMusicGroup; }
PfChannelGroup* qCZ4Bridge::GetSpeechChannelGroup() { return g_pSpeechChannelGroup; }
PfChannelGroup* qCZ4Bridge::GetMusicChannelGroup() { return g_pMusicChannelGroup; }

// ---- The game engine's reports ----

void qCZ4Bridge::OnGeometryLoaded(CGeometry& a_roGeometry)
{
    if (a_roGeometry.m_ui32NameId == 0)
        return;
    if (qThread::IsMain())
    {
        _GeometryLoadedNow(a_roGeometry);
        return;
    }
    CQueueLock oLock;
    _AppendOnce(_GrabQueues().m_vGeomLoaded, &a_roGeometry);
}

void qCZ4Bridge::OnGeometryUnloaded(CGeometry& a_roGeometry)
{
    CGeometry* const pGeometry = &a_roGeometry;
    unsigned int const uModelId = a_roGeometry.m_ui32NameId;
    bool const bMain = qThread::IsMain();
    _Purge([pGeometry, uModelId, bMain](SQueues& a_roList, bool a_bBatch) {
        _Drop(a_roList.m_vGeomLoaded, pGeometry, a_bBatch);
        // Off the main thread the unload itself waits for the next drain,
        // with the id read now: the geometry is freed before then. An
        // earlier unload at the same address (a freed block used again)
        // stays queued: its model id must go too.
        if (!bMain && uModelId != 0)
        {
            for (SGeomUnloaded const& roEntry : a_roList.m_vGeomUnloaded)
                if (roEntry.m_pGeometry == pGeometry && roEntry.m_uModelId == uModelId)
                    return;
            a_roList.m_vGeomUnloaded.AddParam(SGeomUnloaded{pGeometry, uModelId});
        }
    });
    if (bMain)
        _GeometryUnloadedNow(a_roGeometry, uModelId);
}

void qCZ4Bridge::OnCloneLoaded(CClone& a_roClone)
{
    if (qThread::IsMain())
    {
        _CloneLoadedNow(a_roClone);
        return;
    }
    CQueueLock oLock;
    _AppendOnce(_GrabQueues().m_vCloneLoaded, &a_roClone);
}

void qCZ4Bridge::OnCloneUnloaded(CClone& a_roClone)
{
    CClone* const pClone = &a_roClone;
    _Purge([pClone](SQueues& a_roList, bool a_bBatch) { _Drop(a_roList.m_vCloneLoaded, pClone, a_bBatch); });
    // The maps are the main thread's; the game engine unloads clones there.
    if (qThread::IsMain())
        _CloneUnloadedNow(a_roClone);
}

void qCZ4Bridge::OnAnimatedCloneLoaded(CAnimatedClone& a_roClone)
{
    if (qThread::IsMain())
    {
        _AnimatedCloneLoadedNow(a_roClone);
        return;
    }
    CQueueLock oLock;
    _AppendOnce(_GrabQueues().m_vAnimatedCloneLoaded, &a_roClone);
}

void qCZ4Bridge::OnAnimatedCloneUnloaded(CAnimatedClone& a_roClone)
{
    CAnimatedClone* const pClone = &a_roClone;
    _Purge([pClone](SQueues& a_roList, bool a_bBatch) {
        _Drop(a_roList.m_vAnimatedCloneLoaded, pClone, a_bBatch);
    });
    if (qThread::IsMain())
        _AnimatedCloneUnloadedNow(a_roClone);
}

void qCZ4Bridge::OnBranchAttachChild(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf, int a_iBoneIndex)
{
    // The play state copies the leaf's transform at its next synchronisation.
    a_roLeaf.m_bSyncNeeded = 1;
    qSBranchLeafPair const oPair{&a_roBranch, &a_roLeaf, a_iBoneIndex};
    {
        CQueueLock oLock;
        if (_IsAttachHeld())
        {
            _GrabQueues().m_vAttachedUnloaded.AddParam(oPair);
            return;
        }
        if (!qThread::IsMain())
        {
            // The drain runs attachments before detachments and full
            // detaches: a queued detach of this pair would undo the
            // attachment made after it, and after a queued full detach of
            // the branch the attachment waits until that has run. An
            // attachment moves the leaf, so its earlier queued ones are
            // overtaken: left queued, one after a full detach would move it
            // back.
            SQueues& roQueues = _GrabQueues();
            for (unsigned int u = roQueues.m_vDetached.GetLength(); u-- > 0;)
                if (roQueues.m_vDetached[u] == oPair)
                    roQueues.m_vDetached.Remove(u);
            for (qCTVector<qSBranchLeafPair>* pvList : {&roQueues.m_vAttached, &roQueues.m_vAttachedAfterFullDetach})
                for (unsigned int u = pvList->GetLength(); u-- > 0;)
                    if ((*pvList)[u].m_pLeaf == &a_roLeaf)
                        pvList->Remove(u);
            if (_Contains(roQueues.m_vFullDetach, &a_roBranch))
                roQueues.m_vAttachedAfterFullDetach.AddParam(oPair);
            else
                roQueues.m_vAttached.AddParam(oPair);
            return;
        }
    }
    _BranchAttachChildNow(a_roBranch, a_roLeaf, a_iBoneIndex);
}

void qCZ4Bridge::OnBranchDetachChild(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf)
{
    qSBranchLeafPair const oPair{&a_roBranch, &a_roLeaf, 255};
    bool const bMain = qThread::IsMain();
    {
        CQueueLock oLock;
        // A queued or held attachment that is undone before it is carried
        // out never happens; the latest one goes (those after a full detach
        // came after the others).
        for (qCTVector<qSBranchLeafPair>* pvList : {&_GrabQueues().m_vAttachedAfterFullDetach, &_GrabQueues().m_vAttached,
                                                    &_GrabQueues().m_vAttachedUnloaded})
            for (unsigned int u = pvList->GetLength(); u-- > 0;)
                if ((*pvList)[u] == oPair)
                {
                    pvList->Remove(u);
                    return;
                }
        if (!bMain)
        {
            _GrabQueues().m_vDetached.AddParam(oPair);
            return;
        }
    }
    _BranchDetachChildNow(a_roBranch, a_roLeaf);
}

void qCZ4Bridge::OnBranchDetachAllChild(CSGBranch& a_roBranch)
{
    {
        // Attachments to the branch held until a level is ready are undone
        // by this detach: the replay must not make them.
        CQueueLock oLock;
        qCTVector<qSBranchLeafPair>& rvHeld = _GrabQueues().m_vAttachedUnloaded;
        for (unsigned int u = rvHeld.GetLength(); u-- > 0;)
            if (rvHeld[u].m_pBranch == &a_roBranch)
                rvHeld.Remove(u);
    }
    if (qThread::IsMain())
    {
        _BranchDetachAllChildNow(a_roBranch);
        return;
    }
    CQueueLock oLock;
    // What was attached to the branch after an earlier full detach goes with this one.
    qCTVector<qSBranchLeafPair>& rvAfter = _GrabQueues().m_vAttachedAfterFullDetach;
    for (unsigned int u = rvAfter.GetLength(); u-- > 0;)
        if (rvAfter[u].m_pBranch == &a_roBranch)
            rvAfter.Remove(u);
    _GrabQueues().m_vFullDetach.AddParam(&a_roBranch);
}

void qCZ4Bridge::OnGraphicNodeDestroy(CSGLeaf& a_roLeaf)
{
    CSGLeaf* const pLeaf = &a_roLeaf;
    bool const bMain = qThread::IsMain();
    _Purge([pLeaf, bMain](SQueues& a_roList, bool a_bBatch) {
        _Drop(a_roList.m_vAttached, pLeaf, a_bBatch);
        _Drop(a_roList.m_vAttachedAfterFullDetach, pLeaf, a_bBatch);
        _Drop(a_roList.m_vDetached, pLeaf, a_bBatch);
        _Drop(a_roList.m_vAttachedUnloaded, pLeaf, a_bBatch);
        for (unsigned int u = a_roList.m_vFullDetach.GetLength(); u-- > 0;)
            if (static_cast<CSGLeaf*>(a_roList.m_vFullDetach[u]) == pLeaf)
            {
                if (a_bBatch)
                    a_roList.m_vFullDetach[u] = nullptr;
                else
                    a_roList.m_vFullDetach.Remove(u);
            }
        // Not queued: the leaf is freed when this returns. Off the main
        // thread its data goes here, under the lock, so that no drain runs
        // meanwhile.
        if (!bMain)
            _GraphicNodeDestroyNow(*pLeaf);
    });
    if (bMain)
        _GraphicNodeDestroyNow(a_roLeaf);
}

void qCZ4Bridge::OnSectorChange(int a_iSector)
{
    if (qThread::IsMain())
    {
        _SectorChangeNow(static_cast<unsigned int>(a_iSector));
        return;
    }
    CQueueLock oLock;
    _GrabQueues().m_iChangeSector = a_iSector;
}

// ---- Waves: queued off the main thread, their sounds made on it
// (qCZ4BridgeSound.cpp) ----

void qCZ4Bridge::OnWavLoaded(CKWave& a_roWave)
{
    if (qThread::IsMain())
    {
        {
            // The address names this wave now: a destroy queued for an
            // earlier wave there is done with.
            CQueueLock oLock;
            _Drop(_GrabQueues().m_vWaveDestroyed, &a_roWave, false);
        }
        _WavLoadedNow(a_roWave);
        return;
    }
    CQueueLock oLock;
    _AppendOnce(_GrabQueues().m_vWaveLoaded, &a_roWave);
}

void qCZ4Bridge::OnWavDestroyed(CKWave& a_roWave)
{
    CKWave* const pWave = &a_roWave;
    bool const bMain = qThread::IsMain();
    _Purge([pWave, bMain](SQueues& a_roList, bool a_bBatch) {
        _Drop(a_roList.m_vWaveLoaded, pWave, a_bBatch);
        // The map is the main thread's: off it, the sound goes at the next drain.
        if (!bMain)
            _AppendOnce(a_roList.m_vWaveDestroyed, pWave);
    });
    if (bMain)
        _WavDestroyedNow(pWave);
}

// ---- Attachments held while no level is ready ----

void qCZ4Bridge::_SetCurrentNumLevel(unsigned int a_uLevel)
{
    CQueueLock oLock;
    g_uNumLevelLoaded.store(a_uLevel);
    g_bLevelLoaded.store(a_uLevel != 0);
}

void qCZ4Bridge::_SetLevelLoaded(unsigned int a_uLevel)
{
    CQueueLock oLock;
    g_uNumLevelLoaded.store(a_uLevel);
    g_bLevelLoaded.store(true);
}

bool qCZ4Bridge::IsLevelLoaded() { return g_bLevelLoaded; }

void qCZ4Bridge::_SetCurrentSector(unsigned int a_uSector)
{
    CQueueLock oLock;
    g_uCurrentSector.store(a_uSector);
}

void qCZ4Bridge::_TakeHeldAttachments(qCTVector<qSBranchLeafPair>& a_rvOut)
{
    CQueueLock oLock;
    qCTVector<qSBranchLeafPair>& rvHeld = _GrabQueues().m_vAttachedUnloaded;
    a_rvOut.CopyFrom(rvHeld.GetData(), rvHeld.GetLength());
    rvHeld.Empty();
}

unsigned int qCZ4Bridge::GetHeldAttachmentCount()
{
    CQueueLock oLock;
    return _GrabQueues().m_vAttachedUnloaded.GetLength();
}
