// The level streamer of a game scene: which levels are in memory and in the
// scene. Each request (master or manual) loads a level with its siblings and
// dependencies, recursively; counters count request paths, so a level shared
// by several requests is loaded once and leaves the scene when the last path
// that needs it is released. Loads are synchronous. Main thread only.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Containers/qVector.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameLevelLinks.h"
#include "Common/Kernel/qCall.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Resource/qResourceRef.h"

class qCGameScene;
class qCGameStreamer;

class qCStreamedGameLevel : public qCTNodeListNode<qCStreamedGameLevel, 0>
{
public:
    qCStreamedGameLevel() = default;
    qCStreamedGameLevel(qCStreamedGameLevel const&) = delete;
    qCStreamedGameLevel& operator=(qCStreamedGameLevel const&) = delete;

    bool IsReferenced() const { return m_uMasterCount || m_uSiblingCount || m_uDependencyCount; }
    // "'{name}',M{master}/S{sibling}/D{dependency}", the key's file name without extensions.
    void Format(qCTString<char>& a_rsOut) const;
    void Format(qCTString<wchar_t>& a_rsOut) const;

    qCGameLevel m_oLevel;
    qCGameLevelIdentifier m_oIdentifier;
    qCGameLevelLinks m_oLinks;
    qCTResourcePtr<qCGameStream> m_pResource;   // held while reading; kept by a manual entry
    qCResourceRef m_oKey;
    unsigned int m_uMasterCount = 0;
    unsigned int m_uSiblingCount = 0;
    unsigned int m_uDependencyCount = 0;
    unsigned int m_uDependencyFromMasterCount = 0;
};

typedef qCTNodeList<qCStreamedGameLevel, 0> tStreamedGameLevelList;

// One count a request took, so a failed request can give it back.
struct qSStreamerCount
{
    qCStreamedGameLevel* m_pEntry;
    unsigned int m_uCounter;
};

// One per public operation, on the stack.
class qCStreamerLoadContext
{
public:
    explicit qCStreamerLoadContext(qCGameStreamer& a_roStreamer);
    ~qCStreamerLoadContext();                   // frees the lists, never their entries
    qCStreamerLoadContext(qCStreamerLoadContext const&) = delete;
    qCStreamerLoadContext& operator=(qCStreamerLoadContext const&) = delete;

    qCGameStreamer* m_pStreamer;
    qCTVector<qCStreamedGameLevel*> m_vpLoading;    // cuts cycles
    qCTVector<qCStreamedGameLevel*> m_vpAdded;      // new entries to add to the scene
    qCTVector<qCStreamedGameLevel*> m_vpRemoved;    // entries to destroy
    qCTVector<qCStreamedGameLevel*> m_vpCreated;    // entries this request created (undone on failure)
    qCTVector<qSStreamerCount> m_vCounts;           // every count this request raised
};

class qCResourceCookingInfo;

// The cooking's level-merge hook: empty until a tool installs one; nothing in
// the engine calls it.
inline qCTCall2<qCGameLevel&, qCResourceCookingInfo&> g_oLevelMergeCall;

class qCGameStreamer
{
public:
    qCGameStreamer() = default;
    ~qCGameStreamer();                          // expects no entry left
    qCGameStreamer(qCGameStreamer const&) = delete;
    qCGameStreamer& operator=(qCGameStreamer const&) = delete;

    void SetScene(qCGameScene* a_pScene) { m_pScene = a_pScene; }
    qCGameScene* GetScene() const { return m_pScene; }

    // Master levels.
    bool AddMasterLevel(qCResourceRef const& a_roRef, qCStreamedGameLevel** a_ppEntry, bool a_bPostRegister);
    void RemoveMasterLevel(qCResourceRef const& a_roRef, bool a_bUnused = false);
    void RemoveMasterLevel(qCStreamedGameLevel& a_roEntry, bool a_bUnused = false);
    void RemoveAllMasterLevels();
    // New masters first, then the old ones go: shared levels never leave.
    bool ReplaceMasterLevels(qCTBuffer<qCResourceRef> const& a_rvRefs);
    bool ReplaceMasterLevel(qCResourceRef const& a_roRef);
    bool AddInternalMasterLevel(qCResourceRef const& a_roRef, qIReadBinaryStream& a_roStream,
                                qCStreamedGameLevel** a_ppEntry);
    qCStreamedGameLevel* AddEditionMasterLevel();
    void RemoveEditionMasterLevel(qCStreamedGameLevel& a_roEntry);
    qCTVector<qCResourceRef> const& GetMasterLevels() const { return m_vMasterLevels; }

    // Manual levels.
    bool AddManualLevel(qCResourceRef const& a_roRef, qCStreamedGameLevel** a_ppEntry, bool a_bUnused = false);
    bool AddManualLevelIfNotExist(qCResourceRef const& a_roRef, qCStreamedGameLevel** a_ppEntry, bool a_bUnused = false);
    void RemoveManualLevel(qCStreamedGameLevel& a_roEntry, bool a_bUnused = false);

    // Look-ups, newest entry first.
    qCStreamedGameLevel* FindLevel(qCResourceRef const& a_roRef) const;
    qCStreamedGameLevel* FindLevel(qCGameLevel const& a_roLevel) const;
    qCGameLevel* FindLevelFromShortName(qCTStr<char> const& a_rsName) const;
    bool TryGetShortNameFromLevel(qCGameLevel const& a_roLevel, qCTString<char>& a_rsOut) const;
    bool TryGetNameFromLevel(qCGameLevel const& a_roLevel, qCTString<char>& a_rsOut) const;
    tStreamedGameLevelList const& GetEntries() const { return m_lEntries; }

    // Editor: scene membership without loading.
    void AddToGameSceneWithDependencies(qCStreamedGameLevel& a_roEntry, qCGameScene& a_roScene, bool a_bAsMaster);
    void RemoveFromGameSceneWithDependencies(qCStreamedGameLevel& a_roEntry, qCGameScene& a_roScene);

    bool m_bTolerant = false;                   // nothing sets it
    qCGameScene* m_pScene = nullptr;
    tStreamedGameLevelList m_lEntries;
    qCTCallSignal1<qCStreamedGameLevel&> m_oLevelAdded;
    qCTCallSignal1<qCStreamedGameLevel&> m_oLevelRemoving;
    qCTVector<qCResourceRef> m_vMasterLevels;
    qCRscRequest m_oRequest = qCRscRequest::Default;
    qCTVector<qCStreamerLoadContext*> m_vpContexts;
    unsigned int m_uPendingDepth = 0;
    unsigned int m_uRemovalDepth = 0;

private:
    void _ReleasePostRegister(bool a_bRunAnyway);

    unsigned int m_uPostRegisterHold = 0;       // a replacement post-registers once, at its end
    bool m_bPostRegisterHeld = false;           // a pass was due while held

    bool _LoadLevel(qCResourceRef const& a_roRef, qCStreamedGameLevel*& a_rpEntry, bool a_bWithSiblings,
                    bool a_bAsMaster, qCRscRequest const& a_roRequest, qCStreamerLoadContext& a_roContext);
    bool _LoadLevelSiblings(qCStreamedGameLevel& a_roEntry, qCRscRequest const& a_roRequest,
                            qCStreamerLoadContext& a_roContext);
    bool _LoadLevelDependencies(qCStreamedGameLevel& a_roEntry, bool a_bAsMaster, qCRscRequest const& a_roRequest,
                                qCStreamerLoadContext& a_roContext);
    bool _AddInternalLevel(qCStreamedGameLevel& a_roEntry);
    void _DecLevelSiblingRefs(qCStreamedGameLevel& a_roEntry, qCStreamerLoadContext& a_roContext);
    void _DecLevelDependencyRefs(qCStreamedGameLevel& a_roEntry, bool a_bAsMaster, qCStreamerLoadContext& a_roContext);
    void _RemoveAndDelete(qCStreamedGameLevel& a_roEntry, qCStreamerLoadContext& a_roContext);
    void _RemoveInternalLevel(qCStreamedGameLevel& a_roEntry);
    void _ProcessPendingSceneActions(qCStreamerLoadContext& a_roContext);
    void _RaiseMasterCount(qCStreamedGameLevel& a_roEntry);
    // Gives back every count the request took and destroys what it created.
    void _UndoRequest(qCStreamerLoadContext& a_roContext);
    static void _Destroy(qCStreamedGameLevel* a_pEntry);
};

// Appends the reference's file name less as many characters as ".level.ot" has.
void qCGameStreamerAppendLvl(qCTString<char>& a_rsOut, qCResourceRef const& a_roRef);
