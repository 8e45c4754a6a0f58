// The Monolith rain's data object (6, 61): the tuning and effect references
// of the rain that Grummet's hammering calls down while Corlan hovers, and
// the rain itself, which Corlan's fight state runs (the engine never updates
// it). Its lists are fixed blocks: a frame allocates nothing. Never saved.
#pragma once

#include <cstdint>

#include "Corlan2/K/KR5Hero/R5Combos/KR5ComboFrame.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKModule.h"
#include "K/KServices/KServiceCamera/CKCameraQuakeDatas.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"

class CKHkR5Enemy;
class CKR5ComboOutlet;
class CKSoundDictionaryID;
class CParticlesNodeFx;
class IKFx;
class IKGrpHero;
class IKProjectileType;

class CKR5ComboMonolithRainData : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 6;
    static constexpr unsigned c_uClassID = 61;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 3910
    static constexpr uint8_t c_u8FlagHovering = 0x1;  // Corlan at the top
    static constexpr uint8_t c_u8FlagRunning = 0x2;
    static constexpr unsigned c_uTargets = 32;     // enemies aimed at recently; more are aimed at again
    static constexpr unsigned c_uArcs = 32;        // arcs still running; more are skipped
    static constexpr unsigned c_uMaxDropsPerFrame = 64;  // the rest carries over to the next frames
    static constexpr float c_fTargetExclusion = 3.0f;
    static constexpr float c_fCrashMinDistance = 10.0f;
    static constexpr float c_fCrashMaxDistance = 10000.0f;
    // The sound dictionary's entries.
    enum ESound : unsigned
    {
        eSoundEntry = 0,
        eSoundLoop = 2,
        eSoundThrow = 3,
        eSoundFall = 4,
        eSoundCrash = 5,
    };
    struct STarget
    {
        CKHkR5Enemy* pEnemy = nullptr;
        float fTime = 0.0f;
    };

    CKR5ComboMonolithRainData();
    ~CKR5ComboMonolithRainData() override;
    CKR5ComboMonolithRainData(CKR5ComboMonolithRainData const&) = delete;
    CKR5ComboMonolithRainData& operator=(CKR5ComboMonolithRainData const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    // The embedded descriptions and both value tables freed.
    void Destroy() override;
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }  // a combo is never saved
    // Type 0: the record; types 4 to 6: nothing; others: the four embedded
    // descriptions. The running flag is cleared whatever the type. 0 at the
    // first field the file cannot give, a table's count checked against the
    // bytes left before the table is made.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    // ---- What the hero's states call ----
    bool IsRunning() const { return ui8Flags & c_u8FlagRunning; }
    void Start(IKGrpHero* a_pHeroes);
    // One frame of the rain (Corlan's fight state).
    void Update(float a_fDt, IKGrpHero* a_pHeroes);
    void AddPunch() { bPunchPending = true; }
    void MonolithCrash(CVector3 const& a_vPosition, IKGrpHero* a_pHeroes);
    void Stop(IKGrpHero* a_pHeroes);
    // The level of the gauge's top: N - 1, and 0 with no interval.
    uint8_t TopLevel() const { return uint8_t(u32ThrowIntervalCount > 1 ? u32ThrowIntervalCount - 1 : 0); }
    // Monoliths due this frame: none without a positive interval, at most 64.
    unsigned DueMonoliths(float& a_rfInterval) const;
    // The fall direction, reversed: tilted by a from the vertical towards G.
    static CVector3 ThrowDirection(CVector3 const& a_vGrummet, CVector3 const& a_vTarget, float a_fTilt);

    // ---- Loaded ----
    IKProjectileType* pMonolithType = nullptr;
    CKSoundDictionaryID* pSounds = nullptr;
    CParticlesNodeFx* pImpactParticles = nullptr;
    float fDuration = 0.0f;
    float fPunchGain = 0.0f;
    float fGaugeDecay = 0.0f;
    float fRiseHeight = 0.0f;
    float fMonolithSpeed = 0.0f;
    float fTargetRadius = 0.0f;
    float* afThrowIntervals = nullptr;  // room for at least four
    uint32_t u32ThrowIntervalCount = 0;
    float* afPunchWindows = nullptr;  // room for at least four
    uint32_t u32PunchWindowCount = 0;
    SR5ComboEffects Effects;  // weather preset, screen blend and colour, vibration, glow
    float fThrowSpread = 0.0f;
    float fSpawnCutPeriod = 0.0f;
    CKElectricArcFxData SkyArcData;
    CKFlashFxData FlashData;
    CKShockWaveFxData ShockWaveData;
    CKCameraQuakeDatas CrashQuake;

    // ---- Run time ----
    float fElapsed = 0.0f;
    float fPrevPunchTime = 0.0f;
    float fLastThrowTime = 0.0f;
    float fGauge = 0.0f;
    uint8_t ui8Level = 0;
    bool bPunchPending = false;
    CVector3 vStartPos;
    CVector3 vThrowDir;
    STarget aTargets[c_uTargets];
    uint8_t ui8TargetCount = 0;
    IKFx* apArcs[c_uArcs] = {};
    uint8_t ui8ArcCount = 0;
    uint8_t ui8Flags = 0;
    SR5SquadSpawnCut SpawnCut;
    CKR5ComboOutlet* m_pOutlet;

private:
    void UpdateGauge(float a_fDt);
    void DropMonoliths(unsigned a_uCount, IKGrpHero* a_pHeroes, CVector3 const& a_vHand);
    void DropOn(CVector3 const& a_vTarget, CVector3 const& a_vGrummet, CVector3 const& a_vHand,
                IKSerializable* a_pGrummet);
    bool IsTarget(CKHkR5Enemy const* a_pEnemy) const;
    void AddTarget(CKHkR5Enemy* a_pEnemy);
    void FreeTables();
};
