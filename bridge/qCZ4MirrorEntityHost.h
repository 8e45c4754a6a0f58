// The bridge's side of the game engine's host interface: each call goes to
// the qCZ4Bridge static that carries it out (or queues it, off the main
// thread). Installed by the bridge's init function, removed at its term.
#pragma once

#include "K/KCore/IKMirrorEntityHost.h"

class qCZ4MirrorEntityHost : public IKMirrorEntityHost
{
public:
    static qCZ4MirrorEntityHost& Grab();   // the one the init function installs

    // Mirror entities come with the game object and the bridge settings.
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const* a_pSettings,
                                   SKMirrorEntitySpawnData const& a_Data) override;
    void DespawnMirrorEntity(qCSpawnable* a_pEntity, bool a_bFlag) override;
    void OnLocVarValueModified() override;

    // ---- The game's flow, text boxes and videos: to the bridge's game hooks ----
    void OnRestart() override;
    void OnPlayerDeath() override;
    void FadeOutPlayerDeath() override;
    void PlaySpamInputForPotionCombo() override;
    void StopSpamInputForPotionCombo() override;
    // ---- The game's manager: to the bridge, and the profile's values (the defaults without one) ----
    void OnGameManagerMessage(char const* a_szName) override;
    unsigned GetCurrentDifficultyLvl() override;
    unsigned GetHeartCount() override;
    unsigned GetStoredHealth() override;
    unsigned GetStoredShield() override;
    unsigned GetHighestFuryLevel() override;
    unsigned GetFuryTimeMultiplier() override;
    bool HasHeroSkill(unsigned a_uSkill) override;
    void UnlockEverySpawnPoints() override;
    void LaunchEndGameGs() override;
    void SetAchievementStun10Soldiers() override;
    // The profile as the enemies read it: its 13 technique items are the
    // upgrades, its 8 upgrade items the skills, its hit limit the thrown-hit
    // bonus limit; 0 past an array and without a profile. A null name counts
    // a beaten enemy of no kind.
    unsigned GetProfileUpgrade(unsigned a_uEntry) override;
    unsigned GetProfileSkill(unsigned a_uEntry) override;
    float GetProfileDiveShootBoost() override;
    unsigned GetProfileThrownHitBonusLimit() override;
    void Achievement_BeatOneSoldier(char const* a_szEnemyName) override;
    unsigned GetProfileWhipLimit() override;
    void IncSoldierLaunched() override;
    void OnPlateformPostLoad() override;
    // A spawn point's message; anything else is no spawn point and is ignored.
    void OnFastTravelEvent(IKSerializable* a_pSpawnPoint, int a_iKind) override;
    void OnText2dEnable(CText2d& a_roText) override;
    void OnText2dDisable(CText2d& a_roText) override;
    void OnText2dSetTextId(IKText2d& a_roText, unsigned a_uTextId) override;
    bool IsTheCurrentVideoFinished() override;
    void OnShowSkipButton() override;
    void OnHideSkipButton() override;
    // A null name plays nothing (0).
    float PlayVideo(char const* a_szName, CKSekens* a_pSekens) override;
    // To the play state and its HUDs; nothing without a play state.
    void SetReadyForSave(bool a_bReady) override;
    void ActiveVideoBackgrnd() override;
    void DeactiveVideoBckgrnd() override;
    void AllowToShow(bool a_bAllow) override;
    void HideAll() override;

    // ---- The bridge settings object's answers (null without one) ----
    bool HasBridgeSettingsGo() override;
    // Names from data: any bytes, any length; null when nothing matches and there is no default.
    SKMirrorEntitySettings const* GetVfxSettingsFromModelName(char const* a_szName) override;
    unsigned GetCurrentNumLevel() override;
    SKMirrorEntitySettings const* GetHeroEntitySettings(unsigned a_uHero) override;
    SKMirrorEntitySettings const* GetEnemyEntitySettings() override;
    SKMirrorEntitySettings const* GetBonusEntitySettings(unsigned a_uType) override;
    SKMirrorEntitySettings const* GetLockableEntitySettings() override;

    void OnBranchAttachChild(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf, int a_iBone) override;
    void OnBranchDetachChild(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf) override;
    void OnGraphicNodeDestroy(CSGLeaf& a_roLeaf) override;
    void OnGeometryAddedToNode(CNode& a_roNode, CGeometry& a_roGeometry) override;
    void OnGeometryRemovedFromNode(CNode& a_roNode, CGeometry& a_roGeometry) override;
    bool FindGeomEntryFromName(char const* a_szName, unsigned a_uId, qCResourceRef& a_rOut) override;
    void OnGeometryLoaded(CGeometry& a_roGeometry) override;
    void OnGeometryUnloaded(CGeometry& a_roGeometry) override;
    void OnCloneLoaded(CClone& a_roClone) override;
    void OnCloneUnloaded(CClone& a_roClone) override;
    void OnAnimatedCloneLoaded(CAnimatedClone& a_roClone) override;
    void OnAnimatedCloneUnloaded(CAnimatedClone& a_roClone) override;
    void GetMainRenderWindowSize(uint32_t& a_rWidth, uint32_t& a_rHeight) override;
    void SetFirstPadVibration(unsigned a_uState, float a_fValue) override;

    // ---- Sounds, music streams and voices ----
    void OnWavLoaded(CKWave& a_roWave) override;
    void OnWavDestroyed(CKWave& a_roWave) override;
    void OnSoundPlay(CKSound& a_roSound) override;
    void SoundUpdate(CKSound& a_roSound) override;
    void OnSoundStop(CKSound& a_roSound) override;
    void OnSoundDestroy(CKSound& a_roSound) override;
    void PauseAllSound() override;
    void ResumeAllSound() override;
    void OnStreamPlay(CKSoundStream& a_roStream, char const* a_szName) override;
    void StreamUpdate(CKSoundStream& a_roStream) override;
    void OnStreamStop(CKSoundStream& a_roStream) override;
    void OnStreamPause(CKSoundStream& a_roStream) override;
    void OnStreamResume(CKSoundStream& a_roStream) override;
    void OnStreamUnload(CKSoundStream& a_roStream) override;
    bool IsStreamFinished(CKSoundStream& a_roStream) override;
    float GetStreamPosition(CKSoundStream& a_roStream) override;
    void OnStartVoice(unsigned a_uVoice) override;
    void OnStopVoice(unsigned a_uVoice) override;
    void OnPauseVoice(unsigned a_uVoice) override;
    void OnResumeVoice(unsigned a_uVoice) override;
    bool IsVoicePlaying(unsigned a_uVoice) override;
    qC3dSoundInstance* CreateSoundInstance() override;
    void DestroySoundInstance(qC3dSoundInstance* a_pInstance) override;
    bool IsSoundInstancePlaying(qC3dSoundInstance const* a_pInstance) override;

    // ---- The play state's pause menu: the bridge's pause-request signal ----
    void AddPauseMenuAskCall(IKPauseMenuAskListener* a_pListener) override;    // connected once; null: nothing
    void RemovePauseMenuAskCall(IKPauseMenuAskListener* a_pListener) override; // disconnected when connected

    // ---- The HUD ----
    void UpdateScreenColorization(CColor a_oColor) override;   // to the HUD callback

    // Levels and sectors.
    void OnLevelStartLoading(int a_iLevel) override;
    void OnLevelLoaded(unsigned char a_ucLevel) override;
    void OnLevelUnloaded() override;
    void OnSectorChange(unsigned a_uSector) override;
    int GetCurrentSector() override;

    // ---- Node effects' entities: to their effect entity update ----
    bool HasFxEntityComponents(SKMirrorEntitySettings const* a_pSettings) override;
    void ActivateFxEntity(qCSpawnable* a_pEntity, bool a_bOn) override;
    void FxEntityImpulse(qCSpawnable* a_pEntity) override;
};
