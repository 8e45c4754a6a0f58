// The level potion group: at most one per level, held by the game manager.
// It says when a potion may be drunk, runs it for its duration and plays its
// effect sequence on Corlan (hero 0). It holds no hooks; everything it does
// to the world goes through its outlet (CKR5PotionOutlet), which reaches the
// services, the hero and the weather centre.
#pragma once

#include <cstdint>

#include "Commun/K/KCommonServiceFx/CKCommonScreenFx.h"
#include "Corlan2/K/KR5GameManager/IKR5LevelPotion.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKBaseGroup.h"
#include "K/KServices/KServiceCamera/CKCameraQuakeDatas.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"

class CAnimationDictionary;
class CKHDRFxData;
class CKR5PotionOutlet;
class CKSoundDictionaryID;
class CKVibrationData;
class CParticlesNodeFx;
class IKBoundingVolume;
class IKFx;

class CKGrpR5LevelPotion : public IKGroup<IKHook>, public IKR5LevelPotion
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 88;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr unsigned short c_u16MsgHeroLocked = 0x0940;
    static constexpr unsigned short c_u16MsgPlayerDied = 0x2601;
    static constexpr unsigned short c_u16MsgHitProperties = 0x1304;
    static constexpr uint32_t c_u32AccessorIsActive = 0;
    static constexpr unsigned c_uSoundCount = 7;
    static constexpr float c_fRingHeight = 0.8f;
    static constexpr float c_fShockStartRadius = 0.05f;
    static constexpr float c_fPresetInTime = 1.05f;
    static constexpr float c_fPresetOutTime = 0.5f;

    // The effect flag word.
    enum EFxFlag : uint32_t
    {
        eFxRunning = 1u << 0,
        eFxArc = 1u << 1,
        eFxHaloPhase1 = 1u << 2,
        eFxHaloDone = 1u << 3,
        eFxHaloPhase2 = 1u << 4,
        eFxShock = 1u << 5,
        eFxSparks = 1u << 6,
        eFxCorlanHeld = 1u << 7,
        eFxBit8 = 1u << 8,
    };
    // The sounds of the dictionary, by index.
    enum ESound : unsigned
    {
        eSoundDrink = 0,
        eSoundCrackle = 1,
        eSoundShockEnd = 2,
        eSoundHalo = 3,
        eSoundRing = 4,
        eSoundWarning = 5,
    };

    CKGrpR5LevelPotion();
    ~CKGrpR5LevelPotion() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHook>::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // links cleared, the embedded descriptions destroyed
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x0940 ends the potion; 0x2601 ends an active one; 0x1304 fills the
    // hit record (null record: 1). 0 for those, 1 for the rest.
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // The base group's record, then for type 0 the potion's fields; 0 at the
    // first read that falls short or a reference of another kind. The
    // active flag is cleared for every type.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // accessor 0: IsPotionActive
    void Start() override;
    void Restart() override;
    void Stop() override;
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;
    int GetParentClassID() const override { return 89; }
    int GetGroupType() const override { return 1; }

    bool IsAPotionActivable() const override;  // none active, re-use delay passed, no combo, player alive
    bool ExtActivatePotion() override;  // false when the player is dead; restarts a running potion
    void ExtStopActivePotion();
    void PausePotion() override { bPotionPaused = true; }
    void ResumePotion() override { bPotionPaused = false; }
    void ExtStopPotionSound() override;
    float ExtGetPotionCurrentTime() const { return fPotionTime; }
    float ExtGetPotionRatioTime() const override { return fDuration == 0.0f ? 1.0f : fPotionTime / fDuration; }
    void ExtLaunchTribalExplosion();  // the fire rings again, once they are over
    bool IsPotionActive(unsigned = 0) const override { return bActive; }
    void SetGamePaused(bool a_bPaused) override { bGamePaused = a_bPaused; }

    // The game manager's potion group, else null.
    static CKGrpR5LevelPotion* GetLevelPotionGroup();

    // Where the effects go; never null (the services' outlet by default).
    CKR5PotionOutlet* m_pOutlet;

    // Record.
    float fReuseDelay = 0.0f;
    float fWarningTime = 0.0f;
    CTriggerStarter EndTrigger;
    float fDuration = 0.0f;
    CParticlesNodeFx* pSparkParticles = nullptr;
    CParticlesNodeFx* pHaloParticles = nullptr;
    CKCameraQuakeDatas RingQuake;
    CKFlashFxData RingFlash;
    CKFlashFxData StartFlash;
    CKElectricArcFxData ArcData;
    float fArcTime = 0.0f;
    float fSparkPeriod = 0.0f;
    float fShockMaxRadius = 0.0f;
    float fShockGrowth = 0.0f;
    float fHaloHoldTime = 0.0f;
    float fHaloDecayRate = 0.0f;
    float fHaloAmplitude = 0.0f;
    float fHaloExtra1 = 0.0f;
    float fHaloBase = 0.0f;
    float fHaloExtra2 = 0.0f;
    CParticlesNodeFx* pRingParticles = nullptr;
    float afRingDelays[2] = {0.0f, 0.0f};
    CParticlesNodeFx* apPillarParticles[2] = {nullptr, nullptr};
    float afPillarHeights[2] = {0.0f, 0.0f};
    IKBoundingVolume* pShockVolume = nullptr;
    float fShockDelay = 0.0f;
    CKSoundDictionaryID* pSounds = nullptr;
    float fCrackleMaxInterval = 0.0f;
    uint32_t ui32Extra = 0;
    float fKnockBack1 = 0.0f;
    float fKnockBack2 = 0.0f;
    CAnimationDictionary* pCorlanAnims = nullptr;
    CKDistortionFxData Distortion;
    uint8_t ui8WeatherPreset = 0;
    CKVibrationData* pVibration = nullptr;
    CKHDRFxData* pHdrData = nullptr;

    // Run time.
    bool bActive = false;
    float fSincePotion = 0.0f;
    float fPotionTime = 0.0f;
    uint32_t ui32FxFlags = 0;
    bool bGamePaused = false;
    bool bEndFxPending = false;
    bool bPotionPaused = false;
    float fArcTimer = 0.0f;
    IKFx* pArcFx = nullptr;
    IKFx* pDistortionFx = nullptr;
    float fHaloTimer = 0.0f;
    uint8_t ui8Ring = 0;
    float fRingTimer = 0.0f;
    float fShockTimer = 0.0f;
    float fShockRadius = 0.0f;
    float fSparkTimer = 0.0f;
    float fCrackleTimer = 0.0f;

private:
    void PotionBegin();
    void PotionEnd();
    void DesactivatePotion();
    void UpdateTribalPotion(float a_fDt);
    void UpdateMagicPotionRunningFx(float a_fDt);
    void StartLightningForMagicPotion();
    void UpdateLightningForMagicPotion(float a_fDt);
    void StartFireHaloPartIncrease();
    void UpdateFireHaloPartIncrease(float a_fDt);
    void ActivateMushroomPillar(bool a_bOn);
    void PlacePillars();
    void StartCorlanAnimation();
    void UpdateCorlanAnimation(float a_fDt);
    void ReleaseCorlan();
    void StartFireRing(uint8_t a_u8Ring);
    void UpdateFireRing(float a_fDt);
    void UpdateShockSphere(float a_fDt);
    void EndMagicPotionFx();
    void ReleaseArc();
    void ReleaseDistortion();
    bool SaveEndTrigger(IKFile* a_pFile) const;
};
