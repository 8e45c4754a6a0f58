// The in-game HUD and the boss HUD: their records and the operations the
// game manager calls on them. What the HUD shows (and when) comes with its
// own work; until then every operation here leaves the HUD as it is.
#pragma once

#include "Corlan2/K/KR5GameManager/CKR5FlashInterface.h"

class CKR5DiamondHelmet;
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
    uint32_t GetCompAttObjNb() const override { return c_uPairCount; }
    SCompAttObj* GetCompAttObjArray() const override { return const_cast<SCompAttObj*>(m_aPairs); }

    // The operations the game manager calls.
    void ShowAll() {}
    void HideAll() {}
    void ShowHealth() {}
    void UpdateHealth(EObjectState) {}
    void HideHealth() {}
    void ShowHelmets() {}
    void UpdateHelmets(EObjectState) {}
    void HideHelmets() {}
    void WithdrawHelmets() {}
    void ShowMultipliers() {}
    void UpdateMultipliers(EObjectState) {}
    void HideMultipliers() {}
    void ShowPotion() {}
    void HidePotion() {}
    void ShowFlame() {}
    void HideFlame() {}
    void ShowContextualAction(int) {}
    void ShowContextualAction() {}
    void HideContextualAction() {}
    bool IsContextualActionHidden() const { return (m_ui32Flags & eFlagContextualActionHidden) != 0; }
    void ShowLock(unsigned int) {}
    void RefreshLockValue(unsigned int) {}
    void HideLock(bool) {}
    bool IsLockHidden() const { return (m_ui32Flags & eFlagLockHidden) != 0; }
    void ShowDiamondHelmetText(unsigned short const*) {}
    void GotDiamondHelmet(CKR5DiamondHelmet*) {}
    void UpdateInGameUI() {}
    void TipsBonusStart() {}
    void TipsBonusUpdate() {}
    void TipsBonusResetFlags() {}

    SCompAttObj m_aPairs[c_uPairCount] = {};
    IKSerializable** m_ppChallengeTimers = nullptr;
    uint32_t m_uChallengeTimerCount = 0;
    CKSoundDictionaryID* m_pSoundDictionary = nullptr;
    CText2d* m_pDiamondHelmetText = nullptr;
    CKFlashMessageIn* m_apAcknowledgements[3] = {};  // A, B, C

private:
    bool LoadOwnRecord(IKFile* a_pFile);
    void FreeTimers();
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

    // The operations the game manager calls.
    void ShowBossHealth() {}
    void HideBossHealth() {}
    void BossHealthHit() {}
    void BossOpenIris() {}
    void BossCloseIris() {}
};
