// What the game engine tells its host and asks of it: a hook's mirror entity
// (the general-engine object that stands for the hook in the host's game
// scene), the coming and going of levels, sector changes, text variables, the
// scene graph's changes and the size of the host's main render window. Declared here so
// the game engine builds alone; the bridge installs the real host at start-up,
// tests a recording one. With none installed, hooks have no mirror.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"

class CAnimatedClone;
class CClone;
class CGeometry;
class CNode;
class CSGBranch;
class CSGLeaf;
class CText2d;
class IKText2d;
class IKHook;
class INodeFx;
class IKSerializable;
class CKSekens;
class CKSound;
class CKSoundStream;
class CKWave;
class qC3dSoundInstance;
class qCResourceRef;
class qCSpawnable;
struct SKMirrorEntitySettings;  // the host's own description of the entity to spawn

// The spawn data of one mirror entity; the host places it at the leaf's
// position (the leaf's layout belongs to the scene graph, which the host sees).
struct SKMirrorEntitySpawnData
{
    IKHook* m_pHook = nullptr;
    IKSerializable* m_pSceneLeaf = nullptr;
    float m_afDirection[3] = {0.0f, 0.0f, 1.0f};
    float m_afSecond[3] = {0.0f, 0.0f, 0.0f};
    // A node effect's entity: where it starts, and the node it follows.
    float m_afPosition[3] = {0.0f, 0.0f, 0.0f};
    INodeFx* m_pNodeFx = nullptr;
};

// An object that answers the host's pause-menu request; the lock gun drops
// its locks then. Plain interface: the object removes itself before it goes.
class IKPauseMenuAskListener
{
public:
    virtual void OnPauseMenuAskFromPlay(bool a_bAsk) = 0;

protected:
    ~IKPauseMenuAskListener() = default;
};

class IKMirrorEntityHost
{
public:
    virtual ~IKMirrorEntityHost() = default;
    // Creates a spawnable from the settings with the game scene's spawner and
    // adds it there with the spawn data; the data is not kept.
    virtual qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const* a_pSettings,
                                           SKMirrorEntitySpawnData const& a_Data) = 0;
    virtual void DespawnMirrorEntity(qCSpawnable* a_pEntity, bool a_bFlag) = 0;
    // A level file was read whole (a failed one is not announced), or the
    // level is about to be unloaded.
    virtual void OnLevelLoaded(unsigned char a_ucLevel) = 0;
    virtual void OnLevelUnloaded() = 0;
    // The current sector changed (0: only the common sector is left). Called
    // on the loading thread too: the host queues it for its main thread.
    virtual void OnSectorChange(unsigned a_uSector) = 0;
    virtual void OnLocVarValueModified() = 0;  // a text variable was set by its index

    // The scene graph's reports, made as the change happens; while a sector
    // streams they come from the loading thread, and the host queues them.
    // bone 255: the leaf hangs from the branch itself.
    virtual void OnBranchAttachChild(CSGBranch&, CSGLeaf&, int /*a_iBone*/) {}
    virtual void OnBranchDetachChild(CSGBranch&, CSGLeaf&) {}
    virtual void OnGraphicNodeDestroy(CSGLeaf&) {}
    virtual void OnGeometryAddedToNode(CNode&, CGeometry&) {}
    virtual void OnGeometryRemovedFromNode(CNode&, CGeometry&) {}
    // The converted model of a geometry name (its id: the lower-cased name's
    // hash): true with the reference set, else false (the caller clears it).
    virtual bool FindGeomEntryFromName(char const* /*a_szName*/, unsigned /*a_uId*/, qCResourceRef& /*a_rOut*/)
    {
        return false;
    }
    // Every geometry load and destruction, name id 0 included (the host ignores those).
    virtual void OnGeometryLoaded(CGeometry&) {}
    virtual void OnGeometryUnloaded(CGeometry&) {}
    // A clone post-loaded (the host loads the model it names and mirrors it)
    // or being destroyed.
    virtual void OnCloneLoaded(CClone&) {}
    virtual void OnCloneUnloaded(CClone&) {}
    virtual void OnAnimatedCloneLoaded(CAnimatedClone&) {}
    virtual void OnAnimatedCloneUnloaded(CAnimatedClone&) {}
    // The general engine's main render window in pixels; 0 x 0 while it has none.
    virtual void GetMainRenderWindowSize(uint32_t& a_rWidth, uint32_t& a_rHeight)
    {
        a_rWidth = 0;
        a_rHeight = 0;
    }

    // The game's flow: a level is about to load (before the old one goes), a
    // level restart, the game file's initial state applied, and a spawn
    // point shown (0), hidden (1), locked (2) or unlocked (3) in the player's
    // fast-travel list.
    virtual void OnLevelStartLoading(int /*a_iLevel*/) {}
    virtual void OnRestart() {}
    virtual void OnPlayerDeath() {}       // a hero's death begins: the host's death fade shows
    virtual void FadeOutPlayerDeath() {}  // the death state is left: the fade goes
    virtual void PlaySpamInputForPotionCombo() {}  // a combo runs: the prompt to hammer the key shows
    virtual void StopSpamInputForPotionCombo() {}  // ... and goes
    virtual void OnPlateformPostLoad() {}
    virtual void OnFastTravelEvent(IKSerializable* /*a_pSpawnPoint*/, int /*a_iKind*/) {}
    // The input module's pad adapter: the strength (0 to 1) of vibration
    // state 0 or 1 of the host's first pad.
    virtual void SetFirstPadVibration(unsigned /*a_uState*/, float /*a_fValue*/) {}
    // A 2D text box shown, hidden or given a text id, reported before the
    // text changes its own state (the host shows the box chosen by its name).
    virtual void OnText2dEnable(CText2d&) {}
    virtual void OnText2dDisable(CText2d&) {}
    virtual void OnText2dSetTextId(IKText2d&, unsigned /*a_uTextId*/) {}
    // Whether the full-screen video the host plays for the game has ended;
    // a host that plays none answers true so that nothing waits on it.
    virtual bool IsTheCurrentVideoFinished() { return true; }
    // The skip button of a skippable text sequence, shown and hidden.
    virtual void OnShowSkipButton() {}
    virtual void OnHideSkipButton() {}
    // Starts the named full-screen video; the sequence (null: none) gives its
    // blocks as timed subtitle lines. Answers the last line's end, 0 without.
    virtual float PlayVideo(char const* /*a_szName*/, CKSekens* /*a_pSekens*/) { return 0.0f; }
    // Saving held back (false nests, each true undoes one) and the video's
    // background behind the game while a video plays.
    virtual void SetReadyForSave(bool /*a_bReady*/) {}
    virtual void ActiveVideoBackgrnd() {}
    virtual void DeactiveVideoBckgrnd() {}
    // The message boxes of the host's HUD: allowed or forbidden, all hidden.
    virtual void AllowToShow(bool /*a_bAllow*/) {}
    virtual void HideAll() {}
    // ---- The sound module's reports and questions ----
    // Sounds: the host plays each one on its own sound instances, which it
    // makes through CreateSoundInstance and the sound keeps (AddSoundInstance).
    virtual void OnSoundPlay(CKSound&) {}
    virtual void SoundUpdate(CKSound&) {}
    virtual void OnSoundStop(CKSound&) {}
    virtual void OnSoundDestroy(CKSound&) {}
    virtual void PauseAllSound() {}
    virtual void ResumeAllSound() {}
    virtual int GetCurrentSector() { return 0; }  // the sector the host regards as current
    virtual void OnWavLoaded(CKWave&) {}
    // A wave is being destroyed (its dictionary goes): the host forgets what
    // it keeps for that address, which a later wave may reuse.
    virtual void OnWavDestroyed(CKWave&) {}
    // Streams: the host plays the audio named by the stream table's entry.
    virtual void OnStreamPlay(CKSoundStream&, char const* /*a_szName*/) {}
    virtual void StreamUpdate(CKSoundStream&) {}
    virtual void OnStreamStop(CKSoundStream&) {}
    virtual void OnStreamPause(CKSoundStream&) {}
    virtual void OnStreamResume(CKSoundStream&) {}
    virtual void OnStreamUnload(CKSoundStream&) {}
    virtual bool IsStreamFinished(CKSoundStream&) { return true; }  // true while it holds no music for it
    virtual float GetStreamPosition(CKSoundStream&) { return 0.0f; }  // seconds played
    // Voices of the speech, by number.
    virtual void OnStartVoice(unsigned) {}
    virtual void OnStopVoice(unsigned) {}
    virtual void OnPauseVoice(unsigned) {}
    virtual void OnResumeVoice(unsigned) {}
    virtual bool IsVoicePlaying(unsigned) { return false; }
    // The host's 3D sound instances, opaque here: made and destroyed by the
    // host; one counts as playing while its playing flag is set (a paused one
    // does not).
    virtual qC3dSoundInstance* CreateSoundInstance() { return nullptr; }
    virtual void DestroySoundInstance(qC3dSoundInstance*) {}
    virtual bool IsSoundInstancePlaying(qC3dSoundInstance const*) { return false; }

    // The screen's tint, as the colorized screen effect has it now; (255,
    // 255, 255, 0) when it ends. The host hands it to its HUD.
    virtual void UpdateScreenColorization(CColor) {}

    // ---- Node effects' mirror entities ----
    // Whether the bridge's settings object is registered; with none, node
    // effects get no settings and stay inert.
    virtual bool HasBridgeSettingsGo() { return false; }
    // The visual-effect settings of a model name; null when there are none.
    virtual SKMirrorEntitySettings const* GetVfxSettingsFromModelName(char const* /*a_szName*/) { return nullptr; }
    virtual unsigned GetCurrentNumLevel() { return 0; }
    // The settings of the hook kinds' mirror entities; null without the
    // bridge's settings object, or for a hero or bonus type it does not know.
    virtual SKMirrorEntitySettings const* GetHeroEntitySettings(unsigned /*a_uHero*/) { return nullptr; }
    virtual SKMirrorEntitySettings const* GetEnemyEntitySettings() { return nullptr; }
    virtual SKMirrorEntitySettings const* GetBonusEntitySettings(unsigned /*a_uType*/) { return nullptr; }
    virtual SKMirrorEntitySettings const* GetLockableEntitySettings() { return nullptr; }
    // Whether the settings hold both the effect's and the effect update's component settings.
    virtual bool HasFxEntityComponents(SKMirrorEntitySettings const*) { return false; }
    // Activates (or deactivates) the entity's first effect-update component,
    // an inactive one included.
    virtual void ActivateFxEntity(qCSpawnable*, bool /*a_bOn*/) {}
    virtual void FxEntityImpulse(qCSpawnable*) {}  // restarts the effect where the entity stands

    // ---- The game's manager ----
    // A game-manager message by name, for the engine's listeners.
    virtual void OnGameManagerMessage(char const* /*a_szName*/) {}
    // The difficulty chosen and the profile's heart count, stored health and
    // stored shield. These defaults (also the answers without a host) start
    // a bare game alive: difficulty 1, 4 hearts, nothing stored.
    virtual unsigned GetCurrentDifficultyLvl() { return 1; }
    virtual unsigned GetHeartCount() { return 4; }
    virtual unsigned GetStoredHealth() { return 0; }
    virtual unsigned GetStoredShield() { return 0; }
    // The profile's fury: the highest level a hero may earn (1 to 3, 1 in a
    // fresh profile), the multiplier of the decay window, and whether a
    // skill of the 13 bought skills is owned.
    virtual unsigned GetHighestFuryLevel() { return 1; }
    virtual unsigned GetFuryTimeMultiplier() { return 1; }
    virtual bool HasHeroSkill(unsigned /*a_uSkill*/) { return false; }
    // The profile's dive-shoot boost, which a dive shoot applies while the
    // skill that buys it is owned (1.3, as in a fresh profile, without one).
    virtual float GetProfileDiveShootBoost() { return 1.3f; }
    // The end of the game: every spawn point of the player's fast-travel
    // list unlocked, then the host's end-game state launched.
    virtual void UnlockEverySpawnPoints() {}
    virtual void LaunchEndGameGs() {}
    // Ten enemies stunned at once: the platform's achievement (granted once).
    virtual void SetAchievementStun10Soldiers() {}
    // The player profile as the enemies read it: entry n of its 13 upgrades
    // and of its 8 skills, and its thrown-hit bonus limit (0 past the arrays
    // and without a profile); one beaten enemy, by the name of its node.
    virtual unsigned GetProfileUpgrade(unsigned /*a_uEntry*/) { return 0; }
    virtual unsigned GetProfileSkill(unsigned /*a_uEntry*/) { return 0; }
    virtual unsigned GetProfileThrownHitBonusLimit() { return 0; }
    virtual void Achievement_BeatOneSoldier(char const* /*a_szEnemyName*/) {}
    // How many times one caught enemy may be whipped (3 without a profile),
    // and one enemy thrown onto something that no squad spawned.
    virtual unsigned GetProfileWhipLimit() { return 3; }
    virtual void IncSoldierLaunched() {}

    // ---- The play state's pause menu ----
    // The listener is called when the play state opens the pause menu; it is
    // added once however often it is added, and removed when it is there.
    virtual void AddPauseMenuAskCall(IKPauseMenuAskListener* /*a_pListener*/) {}
    virtual void RemovePauseMenuAskCall(IKPauseMenuAskListener* /*a_pListener*/) {}

    static void Install(IKMirrorEntityHost* a_pHost);  // null uninstalls
    static IKMirrorEntityHost* Get();
};
