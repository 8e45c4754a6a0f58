// The in-game HUD and the boss HUD: their records and the operations the
// game manager calls on them. Each element is shown and hidden by a named
// outgoing message and a hidden bit of the flag word, most hide themselves
// after a fixed time, and every change is reported to the host's HUD. The
// lock values wait in a queue of at most 250 (a full queue drops new values).
#pragma once

#include "Corlan2/K/KR5GameManager/CKR5FlashInterface.h"
#include "K/KBasic/CSmoothedValue.h"

class CKFlashMessageOut;
class CKR5ChallengeTimer;
class CKR5DiamondHelmet;
class CKR5GameManager;
class CKSoundDictionaryID;
class CText2d;

class CKR5FlashInGame : public CKR5FlashInterface
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 225;
    static constexpr unsigned c_uIdent = KMakeIdent(12, 225);  // 14412
    static constexpr uint32_t c_uPairCount = 31;

    // Bits of the flag word: each element hidden.
    enum EFlag : uint32_t
    {
        eFlagHealthHidden = 1u << 0,
        eFlagHelmetsHidden = 1u << 1,
        eFlagMultipliersHidden = 1u << 2,
        eFlagPotionHidden = 1u << 3,
        eFlagFlameHidden = 1u << 4,
        eFlagContextualActionHidden = 1u << 5,
        eFlagLockHidden = 1u << 6,
        eFlagLockReady = 1u << 7,  // set: the next queued value may show
        eFlagTipsResultHidden = 1u << 8,
        eFlagTipsCombinationHidden = 1u << 9,
        eFlagTipsPassedUnacknowledged = 1u << 12,
        eFlagTimerHidden = 1u << 13,
    };
    static constexpr uint32_t c_u32InitialFlags = 0x236F;
    static constexpr uint32_t c_u32KeptOnInitialize = (1u << 4) | ~0x3FFFu;  // the flame and bits 14 and up
    static constexpr uint32_t c_uLockQueueSize = 250;
    static constexpr uint32_t c_u32LockEnd = 0xFFFFFFFF;
    static constexpr unsigned c_uTipsHits = 7;        // hit animations and texts
    static constexpr unsigned c_uTipsComboTexts = 4;

    // The outgoing messages, in the order of their names (s_aszMessageNames).
    enum EMessage : uint32_t
    {
        eMsgShowHealth,
        eMsgHideHealth,
        eMsgShowHelmets,
        eMsgHideHelmets,
        eMsgShowMultipliers,
        eMsgHideMultipliers,
        eMsgShowLock,
        eMsgHideLock,
        eMsgShowPotion,
        eMsgHidePotion,
        eMsgShowFlame,
        eMsgHideFlame,
        eMsgShowContextualAction,
        eMsgHideContextualAction,
        eMsgLockChange,
        eMsgLockChangeCombo,
        eMsgWithdrawHelmet,
        eMsgShowTimer,
        eMsgHideTimer,
        eMsgTipsShow,
        eMsgTipsShowCombination,
        eMsgTipsHideCombination,
        eMsgTipsHideFailed,
        eMsgTipsHidePassed,
        eMsgCount,
    };
    static char const* const s_aszMessageNames[eMsgCount];

    // Fixed pairs by index.
    enum EPair : uint32_t
    {
        ePairHelmets = 10,
        ePairHelmetGain = 11,
        ePairHelmetLoss = 12,
        ePairMultiplierText = 13,
        ePairMultiplierBurst = 14,
        ePairLockBurst = 15,
        ePairLockChange = 16,
        ePairLockEnd = 17,
        ePairPotion = 18,
        ePairContextualAction = 19,
        ePairChallengeTimer = 30,
    };

    // An element's last change.
    enum EObjectState : uint32_t
    {
        eObjectIncreased = 0,
        eObjectDecreased = 1,
        eObjectIdle = 2,
    };

    CKR5FlashInGame() = default;
    ~CKR5FlashInGame() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKR5FlashInterface::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the base's, then the challenge timers
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // Type 0: the base record, u32 C and C timer references, the sound
    // dictionary, the diamond-helmet text, acknowledgements A, B, C.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override;  // acknowledgement B clears bit 12
    uint32_t GetCompAttObjNb() const override { return c_uPairCount; }
    SCompAttObj* GetCompAttObjArray() const override { return const_cast<SCompAttObj*>(m_aPairs); }
    void RetrieveFUIObjects() override;  // the outgoing messages by name
    void Start() override;    // the base's, then InitializeUI
    void Restart() override;  // the same
    void StartInterface() override;  // the player without the input configuration
    void PauseInterface() override;  // and the diamond text disabled
    void StopInterface() override;   // likewise
    void WarnMessageIn(unsigned int a_uNumber) override;  // 181 to 185; the others are ignored
    bool ShowUI(bool a_bShow) override;

    // The operations the game manager calls (t is the interface time).
    void InitializeUI();
    void ShowAll();
    void HideAll();
    void ShowHealth();  // hides at t + 5; a shown, idle health only moves that time
    void UpdateHealth(EObjectState a_eState);
    void HideHealth();
    void ShowHelmets();
    void UpdateHelmets(EObjectState a_eState);
    void HideHelmets();
    void WithdrawHelmets();
    void ShowMultipliers();  // hides 20 s later on the HUD clock
    void UpdateMultipliers(EObjectState a_eState);
    void HideMultipliers();
    void ShowPotion();
    void HidePotion();
    void ShowFlame();
    void HideFlame();
    void ShowContextualAction(int a_iTextId);
    void ShowContextualAction();
    void HideContextualAction();
    bool IsContextualActionHidden() const { return (m_ui32Flags & eFlagContextualActionHidden) != 0; }
    void ShowLock(unsigned int a_uValue);
    void RefreshLockValue(unsigned int a_uValue);
    void HideLock(bool a_bImmediate);
    bool IsLockHidden() const { return (m_ui32Flags & eFlagLockHidden) != 0; }
    void ShowChallengeTimer();
    void HideChallengeTimer();
    void TipsBonusShow();
    void TipsBonusShowCombination();
    void TipsBonusHideCombination();
    void TipsBonusHideFailed();
    void TipsBonusHidePassed();
    void TipsBonusPlaySoundStart();   // sound 1, stopped 2 s later by the frame
    void TipsBonusPlaySoundPassed();  // sound 0
    // Entries i, 7 + i and 16 + i of the tips-bonus table; null past it or when missing.
    CKFlashAnimation* GetTipsBonusHitState(unsigned a_uHit) const;
    CKFlashText* GetTipsBonusHitText(unsigned a_uHit) const;
    CKFlashText* GetTipsBonusComboHitText(unsigned a_uHit) const;
    CKFlashAnimation* GetTipsBonusHitSwitch() const { return m_apTipsAnimations[c_uTipsHits]; }
    CKFlashAnimation* GetTipsBonusComboAnim() const { return m_apTipsAnimations[c_uTipsHits + 1]; }
    void ShowDiamondHelmetText(unsigned short const* a_pText);
    void GotDiamondHelmet(CKR5DiamondHelmet* a_pHelmet);
    void UpdateInGameUI();
    // The active timers' time left over their whole time: the gauge, the
    // animation's frame and the particles; nothing without the timer's
    // particle node (pair 30) or its animation.
    void ChallengeTimerUpdate();
    // A particle node fired once, unless the HUD must be hidden; nothing
    // when the pair holds no particle node.
    void FireBurst(uint32_t a_uPair) const;

    SCompAttObj m_aPairs[c_uPairCount] = {};
    CKR5ChallengeTimer** m_ppChallengeTimers = nullptr;  // another class reads as null
    uint32_t m_uChallengeTimerCount = 0;
    CKSoundDictionaryID* m_pSoundDictionary = nullptr;
    CText2d* m_pDiamondHelmetText = nullptr;
    CKFlashMessageIn* m_apAcknowledgements[3] = {};  // A, B, C

    // Run-time state.
    CKFlashMessageOut* m_apMessages[eMsgCount] = {};
    CKFlashAnimation* m_apTipsAnimations[c_uTipsHits + 2] = {};  // the hits, the hit switch, the combo
    CKFlashAnimation* m_pTimerAnimation = nullptr;
    CKFlashText* m_apTipsTexts[c_uTipsHits + c_uTipsComboTexts] = {};  // the hits', then the combos'
    float m_fHealthHideTime = 0.0f;
    float m_fHelmetsHideTime = 0.0f;
    float m_fMultipliersHideTime = 0.0f;  // on the HUD clock
    float m_fLockHideTime = 0.0f;         // 0: not scheduled
    float m_fFlameHideTime = 0.0f;
    float m_fStartSoundStopTime = 0.0f;
    float m_fDiamondTextHideTime = 0.0f;
    float m_fLockReadyTime = c_fNeverTime;
    float m_fHudClock = 0.0f;  // stands still while the HUD must be hidden
    EObjectState m_eHealthState = eObjectIdle;
    EObjectState m_eHelmetsState = eObjectIdle;
    EObjectState m_eMultipliersState = eObjectIdle;
    EObjectState m_eLockState = eObjectIdle;
    CSmoothedFloat32Linear m_oMultiplierBlink;
    uint32_t m_au32LockQueue[c_uLockQueueSize] = {};
    uint32_t m_u32LockCount = 0;

private:
    bool LoadOwnRecord(IKFile* a_pFile);
    void FreeTimers();
    void Post(EMessage a_eMessage) const;
    void SetTextVariable(unsigned a_uEntry, uint32_t a_u32Value) const;
    void SetMultiplierAlpha(uint32_t a_u32Alpha) const;
    void UpdateLockQueue();
    void UpdateDiamondText();
    static CKR5GameManager* Manager();
};

class CKR5FlashInGameBoss : public CKR5FlashInterface
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 39;
    static constexpr unsigned c_uIdent = KMakeIdent(12, 39);  // 2508

    enum EFlag : uint32_t
    {
        eFlagHealthHidden = 1u << 0,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKR5FlashInterface::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    void Start() override;    // the base's, then health hidden
    void Restart() override;  // likewise
    void StartInterface() override;  // the player without the input configuration
    void StopInterface() override;

    // The operations the game manager calls; hit and iris only while the health shows.
    void InitializeUI() { m_ui32Flags |= eFlagHealthHidden; }
    void ShowBossHealth();
    void HideBossHealth();
    void BossHealthHit();
    void BossOpenIris();
    void BossCloseIris();
    bool IsHealthHidden() const { return (m_ui32Flags & eFlagHealthHidden) != 0; }
};
