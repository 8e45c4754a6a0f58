// The game's own game manager (12, 167): the level, game and options
// records, the frame update around the common manager's, the game flow's
// state table, the level logic's messages (forwarded by name to the host),
// message boxes, options, and the player interface through which every other
// object reaches the player's values. Main thread only. Interfaces and
// objects whose classes come later are held as plain object references.
#pragma once

#include <cstdint>

#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KGameManager/IKLeaderPowerState.h"
#include "Commun/K/Tools/TStateTable.h"
#include "Corlan2/K/KR5GameManager/IKR5LevelPotion.h"
#include "Corlan2/K/KR5GameManager/IKR5TipsBonus.h"
#include "Corlan2/K/KR5GameManager/KR5GameManagerTypes.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KCore/IKGameObject.h"

struct CKBeaconAccessor;
class CKInputDico;
class CKR5FlashInGame;
class CKR5FlashInGameBoss;
class CKR5FlashMenuInGame;
class CKR5FlashInterface;
class CKR5FlashMenuOutGame;
class CKR5GameStage;
class CKR5GameState;
class CKR5GameStructure;
class CKR5SpawnPoint;
class CTexture;
class IKHook;
class IKVideo;

// The modules the options reach: language, subtitles, volumes, vibration,
// sound output and screen offset. The manager's own reaches the engine's
// modules through the yellow pages (a missing module is skipped); a test
// installs a double.
class IKR5OptionTargets
{
public:
    virtual ~IKR5OptionTargets() = default;
    virtual void ChangeCurrentLanguage(uint32_t a_uLanguage) = 0;
    virtual void ActivateSubTitles(bool a_bOn) = 0;
    virtual void SetAllVolume(float a_fOutput, float a_fStreams, float a_fSpeech, float a_fSounds) = 0;
    virtual bool ActiveVibration(bool a_bOn) = 0;  // answers the state the input module then reports
    virtual void SetSoundOutputProperties(uint32_t a_uConfig) = 0;
    virtual bool GetSoundOutputProperties(uint32_t& a_ruConfig) = 0;  // false: nothing reported
    virtual void SetScreenOffsetPosition(int a_iX, int a_iY) = 0;
    virtual void GetScreenOffsetPosition(int& a_riX, int& a_riY) = 0;  // unchanged without a module
};

class CKR5GameManager : public IKCommonGameManager, public IKLeaderPowerState
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 167;
    static constexpr unsigned c_uIdent = R5Ident::c_uGameManager;  // 10700
    static constexpr unsigned c_uLevelStageCount = 11;
    static constexpr unsigned c_uChapterCount = 9;
    static constexpr unsigned c_uTextureCount = 18;
    static constexpr unsigned c_uTextIdCount = 18;
    static constexpr unsigned c_uTextIdContextualValue = 11;
    static constexpr unsigned c_uTextIdWithdrawn = 15;
    static constexpr unsigned c_uFUIMessageIdCount = 249;
    static constexpr unsigned c_uMessageBoxTextLength = 1024;  // UTF-16 units, terminator included
    // Message-box kinds and answers.
    static constexpr unsigned c_uMsgBoxKindOk = 107;
    static constexpr unsigned c_uMsgBoxKindYesNo = 108;
    static constexpr unsigned c_uMsgBoxOk = 0;
    static constexpr unsigned c_uMsgBoxYes = 5;
    static constexpr unsigned c_uMsgBoxNo = 6;
    static constexpr unsigned c_uMsgBoxNotABox = 8;
    static constexpr unsigned short c_u16MsgContextualAction = 0x2603;
    static constexpr float c_fContextualActionDelay = 0.06f;
    static constexpr float c_fNeverTime = 3.4028235e38f;

    struct SSouvenirVideo
    {
        IKSerializable* m_pEntry;
        CTexture* m_pSelected;
        CTexture* m_pUnselected;
    };

    CKR5GameManager();
    ~CKR5GameManager() override;
    CKR5GameManager(CKR5GameManager const&) = delete;
    CKR5GameManager& operator=(CKR5GameManager const&) = delete;

    // ---- K object model ----
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKCommonGameManager::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void DestroyGame() override;
    void Destroy() override;
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // type 6: the options record
    // Types 0, 1, 6; 0 at the first read that falls short (nothing sized from it).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    void Start() override;
    void Restart() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Update(IKTime* a_pTime) override;
    int InitializeManager() override;  // the base's, then the state table
    void DestroyManager() override;
    void StartGame() override;
    void ExitLevel(uint32_t a_u32Level) override;
    void ExitGame() override;
    void NewGame() override;
    void StartSlotSelector(bool a_bLoad) override;
    bool UpdateSlotSelector(bool a_bLoad, uint32_t* a_pu32Slot) override;
    void StopSlotSelector(bool a_bLoad) override;
    unsigned GetPlayerClassIndent() override { return R5Ident::c_uPlayer; }
    IKSerializable* GetLoadingLevelVideo(int a_iLevel) override;
    void ApplyDefaultOptions() override;
    bool CheckAndRepairServiceCameraTargetedLeaf() override;
    unsigned GetGameStructureClassIdent() override { return R5Ident::c_uGameStructure; }
    unsigned GetGameSpawnPointClassIdent() override { return R5Ident::c_uSpawnPoint; }
    unsigned GetGameStageClassIdent() override { return R5Ident::c_uGameStage; }
    unsigned GetGameModuleClassIdent() override { return R5Ident::c_uGameModule; }
    unsigned GetGameStateClassIdent() override { return R5Ident::c_uGameState; }
    bool ExtIsPadUpDownInverted() override { return m_oOptionsData.m_u8PadUpDownInverted != 0; }
    bool ExtIsPadLeftRightInverted() override { return m_oOptionsData.m_u8PadLeftRightInverted != 0; }
    float GetPathFindingFixedCellSize() override { return 2.0f; }
    void PreSaveGameOnMemcard() override {}
    void PostSaveGameOnMemcard(EMCReturnState) override {}
    void PreLoadGameFromMemcard() override {}
    void PostLoadGameFromMemcard(EMCReturnState a_eResult) override;
    void PostSaveOptionsOnMemcard(EMCReturnState a_eResult) override;
    virtual void PreSaveOnMemcard() {}

    // ---- Player interface (slots 67-80, 82) ----
    void ExtPlayerKillPlayer() override;
    void ExtPlayerTakeDamage(unsigned char a_u8Amount) override;
    bool ExtPlayerIsDead() const override;                   // health + shield is 0; false without structure
    unsigned char ExtPlayerGetTotalHealth() const override;  // health + shield; 255 without structure
    void ExtPlayerWithdrawMoney(unsigned int a_uAmount) override;
    unsigned int ExtPlayerGetMoney() const override;
    void ExtAnEnemyHasBeenKilled(unsigned char a_u8Kind) override;
    SHeroInitialState const* ExtGetHeroInitialState(unsigned char a_u8Hero) const override;
    void ExtShowLock(unsigned int a_uValue) override;
    void ExtHideLock(bool a_bFlag) override;
    bool ExtIsLockHidden() const override;
    void ExtRefreshLockValue(unsigned int a_uValue) override;
    void ExtPlayerShowHealth() const override;
    void ExtPlayerShowMoney() const override;
    virtual void ExtPlayerTakeDamage(unsigned char a_u8Amount, bool a_bKeepFull);
    virtual void ExtActivateCameraSectorMode(unsigned char a_u8Mode);

    // The rest of the player interface (not virtual).
    void ExtPlayerTakeHealth();
    void ExtPlayerTakeShield();
    void ExtPlayerTakeHelmet();
    void ExtPlayerTakeHelmet(unsigned int a_uCount);
    void ExtPlayerTakeMegaHelmet();
    void ExtPlayerDeacreaseHelmet(unsigned int a_uCount);
    bool ExtPlayerHelmetTiltReached() const;
    void ExtPlayerTakeMultiplier();
    void ExtPlayerTakeMegaMultiplier();
    // The level potion drunk when there is one and the player lives; the
    // in-game interface shows it when the potion answers true.
    bool ExtPlayerTakePotion();
    IKR5LevelPotion* GetLevelPotion() const;  // behind m_pLevelPotionGroup, else null
    void ExtPlayerResetMultiplier();
    unsigned int ExtPlayerGetMultipliers() const;
    void ExtPlayerTakeDiamondHelmet(CKBeaconAccessor& a_rAccessor);
    bool ExtIsComboAcquired(unsigned int a_uCombo) const;
    bool ExtPlayerIsUnderCombo() const;
    bool ExtPlayerIsOnValidGround(unsigned int) const;
    bool ExtPlayerIsCorlanLeader(unsigned int) const;
    void ExtShowContextualAction(int a_iAction);
    void ExtHideContextualAction();
    bool ExtIsContextualActionHidden() const;
    void ExtRefreshContextualActionValue(unsigned int a_uValue);  // text variable of text id 11
    void ExtPlayerBurstIntoFlame();
    void ExtNotifyPunchLevel(unsigned int a_uLevel, float a_fRatio);
    void ExtBossShowHealth();
    void ExtBossHideHealth();
    void ExtBossHurt();
    void ExtBossOpenIris();
    void ExtBossCloseIris();
    void ExtPlayerRoundBashHitEnemy(IKHook const* a_pHook);
    // The tip's enemy died: a pass in rows 2, 3, 5 and 6 when the last hit
    // holds, then the tip ends; another hook changes nothing.
    virtual void ExtTipsBonusedEnemyIsDead(IKHook const* a_pHook);
    void ExtPlayerPowerHammerCrashEnemy(IKHook const* a_pHook);
    void ExtPlayerWhipEnemy(IKHook const* a_pHook);
    void ExtPlayerSmashEnemy(IKHook const* a_pHook);
    void ExtSnibbetBitEnemy(IKHook const* a_pHook);
    bool ExtIsTipsBonusSnibbet() const;
    void ExtPlayerStartFlamingRoundBash();
    // The in-game interface's health or helmet display told of a change (an
    // element state of the interface); nothing without the interface.
    void HudUpdateHealth(int a_iState);
    void HudUpdateHelmets(int a_iState);

    // ---- Leader power seam (live between InitializeManager and DestroyManager) ----
    bool IsLeaderPowerInstalled() const override { return m_bLeaderPowerInstalled; }
    bool IsPotionPowerOn() const override;
    bool IsLeaderUnderCombo() const override { return ExtPlayerIsUnderCombo(); }
    void SetLeaderFightFlags(uint32_t a_u32Bits) override;

    // ---- Game flow ----
    void InitializeState();
    void LoadMenuOutGameLevel(EMenuOutGameOpeningState a_eState);
    void LoadAndStartChapter(unsigned int a_uChapter);
    void StartCurrentLevel();
    IKSerializable* GetNextDemoVideo();
    void CheatHurtBoss();
    void ExtShoppingAreaVisit(IKSerializable* a_pArea);
    bool IsMenuLevel();  // the current stage is entry 0 of the level stages
    // The current stage is a boss stage (entries 7 to 10 of the level
    // stages) and the boss group's first hook is a boss with life left.
    bool IsBossFightOn();
    static constexpr unsigned c_uFirstBossStage = 7;
    CKR5GameStructure* GetR5GameStructure() const;
    void ApplyGameStateToLevel();  // the game structure's, reaching the current stage's collectables
    void ChangeState(uint8_t a_u8State);  // exit(new), store, enter(old)
    uint8_t GetCurrentState() const { return m_oStates.GetCurrent(); }
    uint8_t GetStateCount() const { return m_oStates.GetCount(); }

    // The game-flow states (filled by the states' own work; update answers the current one).
    virtual uint8_t UpdateStateOpening(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    virtual uint8_t UpdateStateVideo(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    virtual uint8_t UpdateStateLogos(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    virtual uint8_t UpdateStateOnBoot(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    virtual uint8_t UpdateStateLanguageUI(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    virtual uint8_t UpdateStateVideoSouvenir(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    virtual uint8_t UpdateStatePostCardSouvenir(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    virtual uint8_t UpdateStatePause(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    virtual uint8_t UpdateStateInGame(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    virtual uint8_t UpdateStateDead(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    virtual uint8_t UpdateStateTheEnd(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    virtual uint8_t UpdateStateTipsBonusHelp(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    virtual uint8_t UpdateStateIdle(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);

    // ---- Game-flow states: their shared work (CKR5GameManagerStates.cpp) ----
    // Key-frame segments of a loaded video (frames numbered from 1): start
    // at key·frames + 1; loop back there at frames·(key + 1) + 1 or the last
    // frame; pause past frames/2 + frames·key + 1. A video that reports no
    // frames never loops nor pauses.
    void FUIStartVideoKeyFrame(IKVideo* a_pVideo, unsigned a_uFrames, unsigned a_uKey);
    void FUIUpdateVideoKeyFrame(IKVideo* a_pVideo, unsigned a_uFrames, unsigned a_uKey);
    void FUIUpdateVideoKeyFrameWithPause(IKVideo* a_pVideo, unsigned a_uFrames, unsigned a_uKey);
    // The help caption of a frame: the first range in file order (the array
    // walked from its last entry) holding it, else text 29.
    uint32_t GetTipsBonusHelpCaption(unsigned a_uFrame) const;
    // The death hook still plays the death: a hook of the death effect's
    // class whose effect is active; false without one.
    bool IsDeathHookActive() const;
    // Sends a_u16Id to the five base groups (fifth first) and the boss
    // group, each to the group, its hooks and its sub-groups in depth.
    void SendToLevelGroups(unsigned short a_u16Id);
    static constexpr uint32_t c_uDefaultCaptionTextId = 29;
    // The help captions' text on the main and the pause interface (our name:
    // the interfaces' records name no caption of their own).
    static constexpr char const* c_szTipsBonusHelpCaption = "txtTipBonusUI_Caption";
    static constexpr unsigned short c_u16MsgPlayerDied = 0x2601;
    static constexpr unsigned short c_u16MsgDeathEnded = 0x2602;

    // ---- Message boxes ----
    unsigned ExtShowMessageBox(unsigned int a_uKind, unsigned int a_uDefaultButton, unsigned int a_uTextId);
    unsigned ExtShowMessageBox(unsigned int a_uKind, unsigned int a_uDefaultButton, unsigned short const* a_pText);

    // ---- Options ----
    void InitializeDefaultOptionsData();
    void InitializeDefaultTempOptionsData();
    void CopyTempToOptionsData() { m_oOptionsData = m_oTempOptionsData; }
    void CopyOptionsDataToTemp() { m_oTempOptionsData = m_oOptionsData; }
    void ApplyTempOptionsData() { InternApplyOptions(m_oTempOptionsData, false); }
    void ApplyOptionsData() { InternApplyOptions(m_oOptionsData, true); }
    void InternApplyOptions(SOptionsData& a_rData, bool a_bApplyVibration);

    // ---- Tips bonus (CKR5GameManagerTipsBonus.cpp, CKR5GameManagerTipsBonusRun.cpp) ----
    // Hit kinds of each row (a count, then up to six kinds) and the bonus
    // kind of each reward type.
    static uint8_t const sg_uiR5TipsBonusHitsList[11][7];
    static uint8_t const sg_uiR5TipsBonusBonusType[4];
    static constexpr uint8_t c_u8TipsBonusRows = 11;
    static constexpr uint8_t c_u8TipsBonusComboType = 4;
    // Hit results: the wrong hero leads, done, not yet done.
    static constexpr uint8_t c_u8TipsHitWrongHero = 2;
    static constexpr uint8_t c_u8TipsHitDone = 4;
    static constexpr uint8_t c_u8TipsHitNotDone = 5;
    // Bits 13 to 17, 20 and 21 of the request word live until the end of the
    // update after their setting.
    static constexpr uint32_t c_u32TipsBonusResetMask = 0xFFCC1FFF;
    void TipsBonusStart();   // an idle manager draws a new delay at the next update
    void TipsBonusUpdate();  // the InGame state's, each update
    void TipsBonusResetFlags() { m_u32RequestFlags &= c_u32TipsBonusResetMask; }
    void TipsBonusStop();       // the tip ends as failed
    void TipsBonusSucceeded();  // as passed; the reward follows at the next update
    // A weighted draw among a_u8Count weights (entries excluded by 0xFF in
    // a_pExclusion, or of weight 0, left out); 255 when none may be drawn.
    // a_pScratch receives the candidates and holds a_u8Count bytes.
    static uint8_t TipsBonusGetElected(uint8_t const* a_pWeights, uint8_t* a_pScratch, uint8_t a_u8Count,
                                       uint8_t const* a_pExclusion);
    // The same draw with a given 16-bit random number.
    static uint8_t TipsBonusElect(uint8_t const* a_pWeights, uint8_t* a_pScratch, uint8_t a_u8Count,
                                  uint8_t const* a_pExclusion, uint32_t a_u32Random);
    void TipsBonusNotify(IKHook const* a_pHook, unsigned a_uAction);  // bit 13 + action, for the tip's enemy
    // No external controller, tracking or leading (or its tracker not lost),
    // and under no combo; false for null.
    bool TipsBonusIsHeroAvailable(IKHkHero const* a_pHero) const;
    IKHook* TipsBonusFindBestEnemy();  // for a new tip of m_u8TipsBonusRow; null: none
    uint8_t TipsBonusEvaluate(uint8_t a_u8Hit) const;  // of the current row: 2, 4 or 5
    // The questions of the tip's enemy; null without a tip or when its class has none.
    IKR5TipsBonusEnemy* TipsBonusEnemy() const;
    float TipsBonusNow() const;  // the scaled game clock's total

    // ---- Tips bonus state (none serialized) ----
    float m_fTipsBonusArrowTime = c_fNeverTime;  // the arrow replaces the reward icon from then on
    float m_fTipsBonusNextTime = c_fNeverTime;   // the next start attempt; never: a delay is drawn
    IKHook* m_pTipsBonusEnemy = nullptr;         // null: no tip runs
    uint8_t m_u8TipsBonusHero = 0;               // 0 Corlan, 1 Grummet
    uint8_t m_u8TipsBonusRow = 0;
    uint8_t m_u8TipsBonusType = 0;  // 0 to 3; 4 a combo tip
    uint8_t m_u8TipsBonusProgress = 0;
    CSmoothedFloat32Linear m_oTipsBonusIconPulse;

    // ---- The interface half ----
    int FUILoad(IKFile* a_pFile, ESerializationType a_eType);
    int FUISave(IKFile*, ESerializationType) { return 1; }
    void FUIDestroy();
    int FUIRecursiveRegistration(ESerializationType) { return 1; }
    int FUIPostLoad(ESerializationType) { return 1; }
    void FUIStart();    // each interface that exists: out-of-game menu, in-game menu, HUD, boss HUD
    void FUIRestart();
    void FUIUpdate();
    void FUIStop();
    void FUIApplyHelmetTiltState() {}
    void FUIUpdateOptionsUILanguage() {}
    void FUIMessageProc(IKSerializable* a_pObject);  // an incoming interface message; anything else is ignored
    IKSerializable* FUIGetUIParent() const;

    // ==== Interface messages and menu refreshes (CKR5GameManagerFlashUI.cpp) ====
    // Every refresh works on the menu of the current state and does nothing
    // without one; a missing animation, text or picture is skipped.
    void FUIStartOptionsUI();
    void FUIUpdateOptionsUI();
    void FUIUpdateOptionsUISubtitles();
    void FUIUpdateOptionsUIAudio();
    void FUIUpdateOptionsUISoundVol();
    void FUIUpdateOptionsUISpeechVol();
    void FUIUpdateOptionsUIMusicVol();
    void FUIUpdateOptionsUIVibration();
    void FUIUpdateOptionsUIPadUDInv();
    void FUIUpdateOptionsUIPadLRInv();
    void FUIUpdateOptionsUICentring();
    bool FUICanUseChapterUI() const;  // the out-of-game menu with its chapter pairs 1-12 set
    void FUIUpdateChapterUI(unsigned a_uSelected, bool a_bNextPage);
    bool FUICanUseVideosUI() const;  // the out-of-game menu with its video pairs 19-30 set
    void FUIUpdateVideosUI(unsigned a_uSelected, bool a_bNextPage);
    void FUIUpdateStatisticsUI();
    void FUIUpdateSelector(unsigned a_uSlot, bool a_bLoading);
    void FUIUpdateSouvenirUI();
    void FUIUpdateHitsUI();
    void FUIUpdateHitsUIVideo(unsigned a_uKey);
    bool FUIGetPersosUnLocked(unsigned a_uCharacter, uint32_t a_uFound, uint32_t a_uTotal);
    void FUIUpdatePersosUI();
    void FUIUpdatePersosVideo(char const* a_szName);
    void FUIUpdatePostCardsUI();
    void FUIUpdatePostCards(char const* a_szName);
    void FUIBuyPostCard();
    void FUIUpdateDHelmUI(unsigned a_uStage);
    // ==== end of the interface messages ====
    void FUIPostMessage(IKSerializable* a_pInterface, char const* a_szName);  // nothing without a valid interface

    // ---- Level record ----
    IKSerializable* m_pBossGroup = nullptr;
    IKSerializable* m_pLevelPotionGroup = nullptr;
    IKSerializable* m_pDeathHook = nullptr;
    IKSerializable* m_pWeatherCenter = nullptr;
    // ---- Game record ----
    uint32_t m_auTextIds[c_uTextIdCount] = {};
    CKInputDico* m_pInputDico = nullptr;
    TStateTable<CKR5GameManager> m_oStates;
    IKTime* m_pStateTime = nullptr;  // the time the state functions are given
    uint32_t m_uDiamondHelmetTextId = 0;
    CTriggerStarter m_oMsgBoxOkTrigger;
    CTriggerStarter m_oMsgBoxYesTrigger;
    CTriggerStarter m_oMsgBoxNoTrigger;
    CTriggerStarter m_oDeathTrigger;
    CTriggerStarter m_oFlamingRoundBashTrigger;
    IKSerializable* m_pLevelRegisteredObject = nullptr;
    // Interface half: message ids and the four interfaces (a reference of
    // another class loads as null).
    uint32_t m_aFUIMessageIds[c_uFUIMessageIdCount] = {};
    CKR5FlashMenuOutGame* m_pFlashMenuOutGame = nullptr;
    CKR5FlashMenuInGame* m_pFlashMenuInGame = nullptr;
    CKR5FlashInGame* m_pFlashInGame = nullptr;
    CKR5FlashInGameBoss* m_pFlashInGameBoss = nullptr;
    uint32_t m_aOutputConfigTextIds[6] = {};
    uint32_t m_aHitsTextIds[14] = {};
    uint32_t m_uPageIndex = 0;
    int32_t m_aSavedScreenOffset[2] = {};
    // Videos of the level record.
    TKGameArray<IKVideo*> m_vLogoVideos;
    IKVideo* m_pPressStartVideo = nullptr;
    IKVideo* m_pMenuVideo = nullptr;
    IKVideo* m_pMenuButtonVideo = nullptr;
    TKGameArray<IKVideo*> m_vDemoVideos;
    float m_fAttractDelay = 0.0f;
    float m_fPressStartDuration = 0.0f;
    uint32_t m_au32LevelKept[2] = {};
    IKVideo* m_pHitsVideo = nullptr;
    IKVideo* m_pTipsBonusHelpVideo = nullptr;
    uint8_t m_u8TipsBonusHelpReturnState = 0;
    SR5HelpCaption m_aTipsBonusHelpCaptions[3] = {};  // the file's order reversed
    uint32_t m_au32GameKept[4] = {};                   // the game record's two kept pairs
    float m_fContextualActionTime = 0.0f;
    int32_t m_i32SlotSelection = -1;
    uint8_t m_bAttractAllowed = 0;
    float m_fIdleTime = 0.0f;
    IKVideo* m_pNextVideo = nullptr;
    IKVideo* m_pCurrentVideo = nullptr;
    IKVideo* m_pPreviousVideo = nullptr;
    uint8_t m_u8DemoVideoIndex = 0;
    uint8_t m_u8VideoReturnState = eR5GMIdle;
    EMenuOutGameOpeningState m_eMenuOutGameOpeningState = eMenuOpeningTitle;
    uint32_t m_uKeyFrameIndex = 0;
    SOptionsData m_oOptionsData;
    SOptionsData m_oTempOptionsData;
    CKR5GameState* m_pNewGameState = nullptr;
    CKR5GameState* m_pMenuOutGameState = nullptr;
    IKSerializable* m_pGameSpareRef = nullptr;
    CKR5GameState* m_apChapterStates[c_uChapterCount] = {};
    CTexture* m_apTextures[c_uTextureCount] = {};
    uint32_t m_auChapterTitleTextIds[c_uChapterCount] = {};
    CKR5GameStage* m_apLevelStages[c_uLevelStageCount] = {};
    IKVideo* m_apLoadingVideos[c_uLevelStageCount] = {};
    IKVideo* m_pBootLoadingVideo = nullptr;
    // Souvenirs (level record).
    IKSerializable* m_apSouvenirs[3] = {};
    TKGameArray<SSouvenirVideo> m_vSouvenirVideos;
    IKVideo* m_pCharactersVideo = nullptr;
    CTexture* m_apLockedVideoTextures[2] = {};
    uint32_t m_auPostCardCosts[24] = {};
    uint32_t m_auPostCardTextIds[3] = {};
    IKVideo* m_pPostCardVideo = nullptr;
    uint32_t m_uShoppingFirstVisitTextId = 0;
    uint32_t m_uShoppingContextualAction = 0;
    uint32_t m_uShoppingQuestionTextId = 0;
    uint32_t m_auTipsBonusHitTextIds[7] = {};
    bool m_bLeaderPowerInstalled = false;
    IKR5OptionTargets* m_pOptionTargets = nullptr;  // null: the engine's modules
    // Fast travel: where the front end's travel menu sends the game (the
    // stage's level number and the spawn point's sector; -1 / -2 none yet).
    int32_t m_i32TravelStage = -1;
    int32_t m_i32TravelSpawn = -2;
    void SetTravelTarget(int32_t a_i32Stage, int32_t a_i32Spawn)
    {
        m_i32TravelStage = a_i32Stage;
        m_i32TravelSpawn = a_i32Spawn;
    }

protected:
    // The common manager's answer to a message (its own handling included).
    virtual unsigned BaseMessageProc(unsigned short a_u16Id, void* a_pData);

private:
    int LoadLevelRecord(IKFile* a_pFile);
    int LoadGameRecord(IKFile* a_pFile);
    int LoadOptionsRecord(IKFile* a_pFile);
    void FreeLevelLists();
    void FadeIn();
    void ShowInGameInterfaces(bool a_bShow);
    void ClearRequestsAndSuppression();
    // Tips bonus: a start attempt (a failure draws a new delay next time),
    // its steps, the frame of a running tip, and a pass up to its report.
    void TipsBonusTryStart(SFZBonusTipsConfig const& a_rConfig);
    bool TipsBonusStartTip(SFZBonusTipsConfig const& a_rConfig);
    void TipsBonusRunningUpdate();
    void TipsBonusPass();
    // ==== Interface messages: helpers ====
    template <class TCall>
    void FUIForEachInterface(TCall a_Call);
    CKR5FlashInterface* FUIMenu() const;
    CKR5FlashInterface* FUIMenuOutGame() const;
    bool FUIMenuIsInGame(CKR5FlashInterface const* a_pMenu) const;
    void FUIGroupMenus(int a_iSlot);
    void FUIGroupMenusLate(int a_iSlot);
    void FUIGroupEveryState(int a_iSlot);
    bool FUIVolumeStep(char const* a_szAnimation, bool a_bUp, float& a_rfVolume);
    void FUIShowVolume(char const* a_szAnimation, float a_fVolume);
    void FUISetStatistics(uint32_t a_uEnemies, uint32_t a_uCurrent, uint32_t a_uTotal, float a_fPlayTime,
                          uint32_t a_uMoney, uint32_t a_uHelmetsFound, uint32_t a_uHelmetsInAll);
    CKR5GameState* FUISlotState(unsigned a_uSlot) const;  // null when the slot holds no save
    bool FUISlotHoldsSave(unsigned a_uSlot) const;
    void FUIHelmetCounts(uint32_t& a_ruFound, uint32_t& a_ruTotal);
    bool FUIPostCardBought(unsigned a_uCard) const;
    bool FUIPostCardBuyable(unsigned a_uCard) const;
    void FUIShowPostCard(unsigned a_uCard, uint32_t a_uFrame);
    // ==== end ====
};

// The name a game-manager message is forwarded under: the table's for
// numbers 106 to 123, "!" for any other.
char const* R5GmGetInfoName(uint8_t a_u8Number);

// The host's answers (IKMirrorEntityHost); without a host: difficulty 1,
// 4 hearts, no stored health or shield.
unsigned KR5HostDifficultyLvl();
unsigned KR5HostHeartCount();
unsigned KR5HostStoredHealth();
unsigned KR5HostStoredShield();
void KR5HostGameManagerMessage(char const* a_szName);

// Raised by a passed tip, the reward given (and the flag lowered) by the
// next tips-bonus update.
extern bool bCCCTipSuccess;
