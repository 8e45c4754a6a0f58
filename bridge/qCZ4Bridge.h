// The one meeting point of the game engine and the general engine during
// play. A static class: its state lives for the whole process. The game
// engine reports what changes in its world (through the host it installs,
// IKMirrorEntityHost); reports from the loading thread are queued and drained
// once per frame on the main thread (ProcessAsync). Everything else runs on
// the main thread.
//
// Sources: qCZ4Bridge.cpp (state, set-up, queues, services, the host),
// qCZ4BridgeGeometry.cpp (the converted models that stand in for the game
// engine's geometries, and the mirroring of its scene leaves),
// qCZ4BridgeSound.cpp (sounds, music streams and voices), qCZ4BridgeText.cpp
// (the game engine's text table),
// qCZ4BridgeLevel.cpp (levels, sectors, the loading screen, the light list),
// qCZ4BridgeHooks.cpp (the game engine's text boxes, videos and game events).
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qString.h"
#include "Common/Render/qGeometry.h"
#include "Common/Resource/qResource.h"

class CAnimatedClone;
class CClone;
class CKGameSpawnPoint;
class CKSekens;
class CGeometry;
class CKSound;
class CKSoundStream;
class CKSrvCinematic;
class CKWave;
class CNode;
class CSGBranch;
class CSGLeaf;
class CSGLight;
class CText2d;
class IKText2d;
class PfChannelGroup;
class PfSoundGroup;
class qCArchive;
class qC3dSoundInstance;
class qCBasic3dGraphNode;
class qCGameObject;
class qCMutex;
class qCResourceRef;
class qCRenderWindowProgress;
class qCSceneGraph;
class qCUIWindow;
class qCMusic;
class qCSound;
class qCStreamedGameLevel;
class qCZ4BridgeSettingsGo;
class qCZ4GameScene;
class qCZ4PlayGs;
class qCZ4Profile;
class qCZ4RootGs;

// One attachment reported by the game engine; bone 255: on the branch itself.
struct qSBranchLeafPair
{
    CSGBranch* m_pBranch = nullptr;
    CSGLeaf* m_pLeaf = nullptr;
    int m_iBoneIndex = 255;

    bool operator==(qSBranchLeafPair const& a_ro) const { return m_pBranch == a_ro.m_pBranch && m_pLeaf == a_ro.m_pLeaf; }
};

// What a spawn point's message asks of the player's fast-travel list.
struct qEZ4FastTravelEvent
{
    enum EType : unsigned int { Show, Hide, Lock, Unlock };
};

class qCZ4Bridge
{
public:
    qCZ4Bridge() = delete;

    // ---- Set-up and frame (qCZ4Bridge.cpp) ----
    static void SetupGameScene(qCZ4GameScene& a_roScene);   // the root game state enters
    static void UnSetupGameScene();                         // the root game state exits
    static void ProcessAsync();                             // main thread, once per frame
    static void WaitProcessingAsyncList();                  // returns when no drain runs
    static void ClearAllAsync();                            // the loaded queues; a level is unloaded

    // What waits in the queues (the sector change: -1 when none).
    struct qSAsyncQueuesLengths
    {
        unsigned int m_uGeomLoaded = 0;
        unsigned int m_uAnimatedCloneLoaded = 0;
        unsigned int m_uCloneLoaded = 0;
        unsigned int m_uWaveLoaded = 0;
        unsigned int m_uAttached = 0;
        unsigned int m_uDetached = 0;
        unsigned int m_uFullDetach = 0;
        unsigned int m_uGeomUnloaded = 0;
        int m_iChangeSector = -1;

        bool operator==(qSAsyncQueuesLengths const&) const = default;
    };
    static qSAsyncQueuesLengths GetAsyncQueuesLengths();
    static bool IsGeometryLoadedQueued(CGeometry const& a_roGeometry);

    // ---- Services (qCZ4Bridge.cpp) ----
    static qCZ4GameScene* GetGameScene();
    // The profile of the scene's game; null outside a game.
    static qCZ4Profile* GetZ4Profile();
    static CKSrvCinematic* GetKSrvCinematic();              // null without one
    static unsigned int GetCurrentNumLevel();
    static unsigned int GetCurrentSector();
    static qCMutex* GetMutexDirtyFrameList();               // null outside a set-up
    static qCTCallSignal1<qCTStr<char> const&>& GrabGameManagerMessageCall();
    static void OnGameManagerMessage(qCTStr<char> const& a_rsMessage);
    static qCTCallSignal1<bool>& GrabPauseMenuGsAskFromPlayGsCall();
    static void OnPauseMenuGsAskFromPlayGs();
    static bool qIgnoreNameInLog(qCTStr<char> const& a_rsName);
    static qCArchive* GetArchiveKModels();                  // null until found at set-up
    static qCArchive* GetArchiveKAudio();
    static qCBasic3dGraphNode& GrabBgRoot();                // the background graph's root node
    static qCSceneGraph& GrabBgSceneGraph();
    // The engine game objects of each sector, lists 0 to 15 (sized at set-up).
    static qCTVector<qCTVector<qCGameObject*>>& GrabSectorGameObjectLists();
    // Made once, at the first set-up; null while the audio module cannot play.
    static PfSoundGroup* GetSpeechGroup();
    static PfSoundGroup* GetMusicGroup();
    static PfChannelGroup* GetSpeechChannelGroup();
    static PfChannelGroup* GetMusicChannelGroup();

    // ---- The game engine's reports: main thread at once, else queued (qCZ4Bridge.cpp) ----
    static void OnGeometryLoaded(CGeometry& a_roGeometry);
    static void OnGeometryUnloaded(CGeometry& a_roGeometry);
    static void OnCloneLoaded(CClone& a_roClone);
    static void OnCloneUnloaded(CClone& a_roClone);
    static void OnAnimatedCloneLoaded(CAnimatedClone& a_roClone);
    static void OnAnimatedCloneUnloaded(CAnimatedClone& a_roClone);
    static void OnBranchAttachChild(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf, int a_iBoneIndex);
    static void OnBranchDetachChild(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf);
    static void OnBranchDetachAllChild(CSGBranch& a_roBranch);
    static void OnGraphicNodeDestroy(CSGLeaf& a_roLeaf);
    static void OnSectorChange(int a_iSector);

    // ---- Converted models (qCZ4BridgeGeometry.cpp) ----
    static void FixString(qCTString<char>& a_rsText);
    static bool FindGeomEntryFromName(qCTStr<char> const& a_rsName, unsigned int a_uModelId, qCResourceRef& a_roRef);
    static qCTResourcePtr<qCGeometry> LoadGeomFromName(qCTStr<char> const& a_rsName, unsigned int a_uModelId,
                                                       qCResourceRef const* a_pRef);
    static qCTResourcePtr<qCGeometry> GetOGeomFromGeom(CGeometry& a_roGeometry);
    static qCTResourcePtr<qCGeometry> GetOGeomFromClone(CClone& a_roClone);
    static qCTResourcePtr<qCGeometry> GetOGeomFromAnimatedClone(CAnimatedClone& a_roClone);
    static qCTResourcePtr<qCGeometry> GetFirstOGeomFromGeomList(qCTVector<CGeometry*> const& a_rvpList, CGeometry** a_ppOut);
    static bool GetHeroesUseNewModel();
    static void SetCorlanAndGrummetUseNewModel(bool a_bNew);
    static bool IsCorlanNode(CNode* a_pNode);
    static bool IsGrummetNode(CNode* a_pNode);
    static void UnloadAllResources();

    // ---- Scene leaves (qCZ4BridgeGeometry.cpp) ----
    static void InitLeafAdditionnalData(CSGLeaf* a_pLeaf);
    static bool IsLeafBackground(CSGLeaf& a_roLeaf);
    static void OnGeometryAddedToNode(CNode& a_roNode, CGeometry& a_roGeometry);
    static void OnGeometryRemovedFromNode(CNode& a_roNode, CGeometry& a_roGeometry);

    // ---- Main-thread bodies of the reports above (qCZ4BridgeGeometry.cpp); the
    // queue side (qCZ4Bridge.cpp) calls them at once or from the drain ----
    static void _GeometryLoadedNow(CGeometry& a_roGeometry);
    static void _GeometryUnloadedNow(CGeometry& a_roGeometry, unsigned int a_uModelId);
    static void _CloneLoadedNow(CClone& a_roClone);
    static void _CloneUnloadedNow(CClone& a_roClone);
    static void _AnimatedCloneLoadedNow(CAnimatedClone& a_roClone);
    static void _AnimatedCloneUnloadedNow(CAnimatedClone& a_roClone);
    static void _BranchAttachChildNow(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf, int a_iBoneIndex);
    static void _BranchDetachChildNow(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf);
    static void _BranchDetachAllChildNow(CSGBranch& a_roBranch);
    static void _GraphicNodeDestroyNow(CSGLeaf& a_roLeaf);
    static void _RequestHeroModels();                       // set-up
    static void _ReleaseHeroModels();                       // tear-down
    // The node that carries hero 0 (the first) or 1; set by the hero rule of
    // animated nodes, null until that node is seen and after it is destroyed.
    static void _SetHeroNode(unsigned int a_uHero, CNode* a_pNode);
    static qCTResourcePtr<qCGeometry> _GetHeroModel(unsigned int a_uHero, bool a_bNew);  // null outside a set-up

    // ---- Sound, music and voices (qCZ4BridgeSound.cpp; the queue side of
    // OnWavLoaded and OnWavDestroyed in qCZ4Bridge.cpp) ----
    static void OnWavLoaded(CKWave& a_roWave);          // any thread
    static void OnWavDestroyed(CKWave& a_roWave);       // any thread
    static void OnSoundPlay(CKSound& a_roSound);
    static void SoundUpdate(CKSound& a_roSound);
    static void OnSoundStop(CKSound& a_roSound);
    static void OnSoundDestroy(CKSound& a_roSound);
    static void PauseAllSound();
    static void ResumeAllSound();
    static qC3dSoundInstance* CreateSoundInstance();
    static void DestroySoundInstance(qC3dSoundInstance* a_pInstance);   // leaves the playing list too
    static bool IsSoundInstancePlaying(qC3dSoundInstance const* a_pInstance);
    static void OnStreamPlay(CKSoundStream& a_roStream, qCTStr<char> const& a_rsFileName);
    static void StreamUpdate(CKSoundStream& a_roStream);
    static void OnStreamStop(CKSoundStream& a_roStream);
    static void OnStreamPause(CKSoundStream& a_roStream);
    static void OnStreamResume(CKSoundStream& a_roStream);
    static void OnStreamUnload(CKSoundStream& a_roStream);
    static bool IsStreamFinished(CKSoundStream& a_roStream);
    static float GetStreamPosition(CKSoundStream& a_roStream);
    static void OnStartVoice(unsigned int a_uVoice);
    static void OnPauseVoice(unsigned int a_uVoice);
    static void OnResumeVoice(unsigned int a_uVoice);
    static void OnStopVoice(unsigned int a_uVoice);
    static bool IsVoicePlaying(unsigned int a_uVoice);
    static void SetSpeechVolume(float a_fVolume);       // clamped to 0..1
    static void SetMusicVolume(float a_fVolume);        // clamped to 0..1
    static bool FindAudioResourceRef(qCTStr<char> const& a_rsPath, qCResourceRef& a_roRef, bool a_bFallBackToFileName);
    static qCTString<char> ComputeVoicePathFromIndex(unsigned int a_uVoice, bool a_bDefaultLanguage);
    // What the bridge holds: the sound of a wave, the music of a stream (null
    // when none or released), whether the stream has an entry, the voice in
    // progress (255: none) and the instances it started.
    static qCTResourcePtr<qCSound> GetWaveSound(CKWave const& a_roWave);
    static qCTResourcePtr<qCMusic> GetStreamMusic(CKSoundStream const& a_roStream);
    static bool HasStreamEntry(CKSoundStream const& a_roStream);
    static qCTResourcePtr<qCMusic> GetVoiceMusic(unsigned int a_uVoice);
    static unsigned int GetCurrentVoice();
    static qCTVector<qC3dSoundInstance*> const& GetPlayingSoundInstances();
    static void _WavLoadedNow(CKWave& a_roWave);
    static void _WavDestroyedNow(CKWave const* a_pWave);   // the address only: the wave may be gone
    static void _ClearPlayingSoundInstances();          // ClearAllAsync
    static void _UnloadSoundResources();                // UnloadAllResources: the wave and stream maps
    static void _ReleaseVoices();                       // tear-down

    // ---- Texts (qCZ4BridgeText.cpp) ----
    // The sentence of a game-engine text id in the current language; fixed
    // messages for the id 0xFFFFFFFF (""), no table, or a missing row.
    static qCTString<char> GetStringFromTextId(unsigned int a_uTextId);
    static void _LoadTextTable();                       // set-up
    static void _ReleaseTextTable();                    // tear-down

    // ---- Levels, sectors, the loading screen and the lights (qCZ4BridgeLevel.cpp) ----
    // The first levels show the common sector alone until a sector streams
    // in: their attachments wait for it. Above, they are mirrored at once.
    static constexpr unsigned int c_uLastLevelHeldAtSectorZero = 7;
    static void OnLevelStartLoading(unsigned int a_uLevel);
    static void OnLevelLoaded(unsigned int a_uLevel);
    static void OnLevelUnloaded();
    static void OnSectorLoad(unsigned int a_uSector);
    static void OnSectorUnload();                           // the current sector becomes 0
    static void RequestStartLoadingScreen();
    static void RequestStopLoadingScreen();                 // one without a pending start is ignored
    static unsigned int GetLoadingScreenRequestCount();
    static void OnDisplayProgress(qCRenderWindowProgress& a_roProgress);
    static void IncrementUnloadCount();                     // every frame: the flush countdown
    static void FlushUnusedLevel();
    static void AskForUnload();
    static qCStreamedGameLevel* GetCurrentStreamedLevel();  // the "Sets" level; null when none
    // The topmost root state on the scene's game's stack; null without one.
    static qCZ4RootGs* GetRootGameState();
    // A game object's folder in the editor's tree: true, with the number,
    // when it names a sector ("Sector" somewhere, a number from index 6).
    static bool ParseSectorFolderName(qCTStr<char> const& a_rsFolder, unsigned int& a_ruSector);
    static void FindLightRec(CSGLeaf* a_pLeaf);             // every light leaf under it, once
    static qCTVector<CSGLight*> const& GetLights();
    // Main-thread body of OnSectorChange (also the drain's).
    static void _SectorChangeNow(unsigned int a_uSector);

    // ---- Game hooks (qCZ4BridgeHooks.cpp): the game engine's text boxes,
    // videos and game events. Those that need the play state or a level
    // potion do nothing without one (false, 0). ----
    // The topmost play state on the scene's game's stack; null without one.
    static qCZ4PlayGs* GetPlayGameState();
    // A window of the play state's HUD by identifier, front screen first;
    // null without a play state or such a window.
    static qCUIWindow* _FindPlayHudWindow(qCTStr<char> const& a_rsName);
    // To the play state's message-box HUD, the box chosen by the text's name.
    static void OnText2dEnable(CText2d& a_roText);
    static void OnText2dDisable(CText2d& a_roText);
    static void OnText2dSetTextId(IKText2d& a_roText, unsigned int a_uTextId);
    static void OnLocVarValueModified();
    static void OnShowSkipButton();
    static void OnHideSkipButton();
    // Starts the video in a video state over the play state and gives it the
    // sequence's blocks as subtitle lines: the lines' end, 0 without a
    // sequence or a video state.
    static float PlayVideo(qCTStr<char> const& a_rsName, CKSekens* a_pSekens);
    // The walk of PlayVideo over a sequence, for any type with the game
    // engine's sequence accessors: from the current block on, each line
    // begins at the previous line's end plus the start timer read then and
    // lasts the block's duration; at most one line per block, none once the
    // sequence has ended. Answers the last line's end (0 without a line).
    template <class TSekens, class TAddLine>
    static float _AddSekensLines(TSekens& a_roSekens, TAddLine const& a_rfnAddLine)
    {
        float fEnd = 0.0f;
        for (unsigned int u = 0; u < a_roSekens.BlocksCount(); ++u)
        {
            unsigned int const uBlock = a_roSekens.GetCurrentBlock();
            if (uBlock >= a_roSekens.BlocksCount())
                break;
            float const fBegin = fEnd + a_roSekens.GetStartTimer();
            float const fDuration = a_roSekens.GetDuration();
            fEnd = fBegin + fDuration;
            a_rfnAddLine(GetStringFromTextId(a_roSekens.GetTextId(uBlock)), fDuration, fBegin, fEnd);
            if (!a_roSekens.ForceNextBlock())
                break;
        }
        return fEnd;
    }
    static bool IsTheCurrentVideoFinished();                // no video state on the stack
    static void OnPlayerDeath();
    static void FadeOutPlayerDeath();
    static void OnRestart();
    static void OnPlateformPostLoad();                      // the profile from the structure, then back into it
    static void LaunchEndGameGs();                          // the top play state asked to push the end of the game; nothing without one
    static void UnlockEverySpawnPoints();
    static void OnFastTravelEvent(CKGameSpawnPoint const& a_roPoint, qEZ4FastTravelEvent::EType a_eEvent);
    static void SetAchievementStun10Soldiers();
    // The registered game manager's boss cheat when it is the game's own; else nothing.
    static void TryHurtCurrentBoss();
    // No level potion yet: false, and nothing to stop or pause.
    static bool IsPlayerUnderPotionEffect();
    static void StopPotionSounds();
    static void SetTribalPotionInPause(bool a_bPause);
    static void PlaySpamInputForPotionCombo();
    static void StopSpamInputForPotionCombo();

    // ---- Attachments held while no level is ready (qCZ4Bridge.cpp) ----
    // Level and sector are written under the queue lock: the hold reads
    // them there, on any thread.
    // The number of the level the game engine has loaded; 0 also stands for
    // none here. _SetLevelLoaded records a level, level 0 included, as loaded.
    static void _SetCurrentNumLevel(unsigned int a_uLevel);
    static void _SetLevelLoaded(unsigned int a_uLevel);
    static bool IsLevelLoaded();                            // level 0 is a level
    static void _SetCurrentSector(unsigned int a_uSector);
    static void _TakeHeldAttachments(qCTVector<qSBranchLeafPair>& a_rvOut);   // first held first; the list emptied
    static unsigned int GetHeldAttachmentCount();

    // ---- The bridge settings object (qCZ4BridgeSettingsGo.cpp) ----
    // A later registration replaces the earlier; unregistering one that was
    // replaced leaves the newer in place.
    static void RegisterBridgeSettingsGo(qCZ4BridgeSettingsGo& a_roSettings);
    static void UnregisterBridgeSettingsGo(qCZ4BridgeSettingsGo& a_roSettings);
    static qCZ4BridgeSettingsGo* GetBridgeSettingsGo();     // null while none is registered

    // ---- What the scene's game holds (qCZ4BridgeGame.cpp); without a scene
    // of the game's own: difficulty 0, the default render settings' distances ----
    static unsigned int GetCurrentDifficultyLvl();          // the local settings' difficulty
    static float GetDefaultStartDisappearCamDist();         // the game pipeline's render settings
    static float GetDefaultMaxCamDist();
    // The sentence of the common text table's row; "Text with id <id> not
    // found in Common Element text" for an absent row, "Common text not
    // loaded" without the table.
    static qCTString<char> GetCommonElementNameFromId(qCTStr<char> const& a_rsId);
};
