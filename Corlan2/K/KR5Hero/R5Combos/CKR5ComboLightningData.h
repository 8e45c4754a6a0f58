// The Lightning's data object (6, 63): the tuning and effect references of
// the charge Grummet gathers and the power ball he then holds, and their
// simulation, which Grummet's states call (the engine never updates it).
// The ball's volume belongs to it: an enemy the volume touches asks it for
// the hit and is killed. Never saved.
#pragma once

#include <cstdint>

#include "Commun/K/KCommonServiceFx/CKPowerBallFx.h"
#include "Corlan2/K/KR5Hero/R5Combos/KR5ComboFrame.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKModule.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"

class CKR5ComboOutlet;
class CKSoundDictionaryID;
class CParticlesNodeFx;
class CTrailNodeFx;
class IKBoundingVolume;
class IKFx;

class CKR5ComboLightningData : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 6;
    static constexpr unsigned c_uClassID = 63;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 4038
    static constexpr unsigned short c_u16MsgHitQuery = 0x0403;
    static constexpr uint32_t c_u32StrikeShown = 1u << 10;
    static constexpr uint32_t c_u32StrikeThisFrame = 1u << 11;
    static constexpr float c_fTransformPitchTop = 1.5f;
    static constexpr float c_fStrikeBoltRise = 0.2f;
    static constexpr uint8_t c_u8StrikeDamage = 255;
    static constexpr float c_fPresetIn = 1.5f;
    static constexpr float c_fPresetOut = 0.5f;
    enum ESound : unsigned
    {
        eSoundTransform = 0,
        eSoundStart = 1,
        eSoundStop = 2,
        eSoundLoop = 3,
        eSoundStrike = 4,
    };
    struct SArc
    {
        IKFx* pFx = nullptr;
        CVector3 vOffset;
    };

    CKR5ComboLightningData();
    ~CKR5ComboLightningData() override;
    CKR5ComboLightningData(CKR5ComboLightningData const&) = delete;
    CKR5ComboLightningData& operator=(CKR5ComboLightningData const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    // The embedded descriptions, the window table and the arc table freed.
    void Destroy() override;
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x0403: the asking hit's damage byte becomes 255 (0); others 1.
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override;
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }  // a combo is never saved
    // Type 0: the record, the ball's volume put to sleep; other types read
    // nothing. The node pointers are cleared in every case. 0 at the first
    // field the file cannot give; a count past the bytes left makes no table.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    // ---- What the hero's Lightning states call ----
    // G: Grummet's position, K: Corlan's model, H: Grummet's hand.
    void StartTransform(CVector3 const& a_vGrummet, CVector3 const& a_vCorlan);
    void UpdateTransform(float a_fDt, CVector3 const& a_vGrummet);
    void StartLightning(CVector3 const& a_vGrummet, CVector3 const& a_vHand);
    void UpdateLightning(float a_fDt, CVector3 const& a_vGrummet, CVector3 const& a_vHand, bool a_bPunched);
    void StopLightning();
    // Loop and pitch, then stopped, or played unless already playing.
    void RequestSound(unsigned a_uIndex, bool a_bLoop, float a_fPitch, bool a_bStop);
    bool IsStrikeShown() const { return Ladder.ui32Levels & c_u32StrikeShown; }
    bool IsNewStrike() const { return Ladder.ui32Levels & c_u32StrikeThisFrame; }
    // Corlan's animation of a strike: 38, 39 or 40 by a 16-bit random.
    static uint16_t StrikeAnimation(uint32_t a_uK) { return uint16_t(38 + (3u * a_uK / 4096u) / 16u); }

    // ---- Loaded ----
    CParticlesNodeFx* apSpiralParticles[3] = {};
    CParticlesNodeFx* pHitParticles = nullptr;
    CTrailNodeFx* pBoltTrail = nullptr;
    CParticlesNodeFx* pBallParticles = nullptr;
    SR5ComboLadder Ladder;  // the level word (bits 10 and 11: strikes), the punches per level, the windows
    CKElectricArcFxData ArcData;
    CKFlashFxData FlashData;
    CKPowerBallFxData PowerBallData;
    CKShockWaveFxData ShockWaveData;
    uint8_t ui8ArcCount = 0;
    float fHeightOffset = 0.0f;
    float fArcLength = 0.0f;
    float fSpiralSpeed = 0.0f;
    float fSpiralRadius = 0.0f;
    float fSpiralRadiusSpeed = 0.0f;
    float afSpiralHeights[3] = {};
    float fTrailLength = 0.0f;
    float fTrailFollowSpeed = 0.0f;
    float fTrailSpin = 0.0f;
    float fTrailJitter = 0.0f;
    float fTrailStartHeight = 0.0f;
    float fTrailRadius = 0.0f;
    float fFlashLead = 0.0f;
    float fFlashPeriod = 0.0f;
    float fDuration = 0.0f;
    float fBallScaleRate = 0.0f;
    float fBallScaleLow = 0.0f, fBallScaleHigh = 0.0f;
    float fBallValueA = 0.0f, fBallValueB = 0.0f;
    float fBallFactorTop = 0.0f;
    float fHitShowTime = 0.0f;
    CKSoundDictionaryID* pSounds = nullptr;
    float fPitchStart = 0.0f;
    float fPitchRate = 0.0f;
    float fLoopPitchLow = 0.0f, fLoopPitchHigh = 0.0f;
    SR5ComboEffects Effects;  // weather preset, screen blend and colour, vibration, glow
    IKBoundingVolume* pBallVolume = nullptr;
    float fSpawnCutPeriod = 0.0f;

    // ---- Run time ----
    float fElapsed = 0.0f;
    CSmoothedFloat32Linear BallScale;
    float fBallScaleStep = 0.0f;
    float fBallFactorStep = 0.0f;
    float fLoopPitch = 0.0f, fLoopPitchStep = 0.0f;
    float fTransformPitch = 0.0f;
    float fSpiralAngle = 0.0f;
    float fSpiralCurrentRadius = 0.0f;
    float fFlashTimer = 0.0f;
    IKFx* pTransformArc = nullptr;
    IKFx* pBallFx = nullptr;
    SArc* aArcs = nullptr;  // ui8ArcCount entries
    CVector3 vBoltPoint, vBoltTarget;
    CVector3 vStrikePos, vStrikeFacing;
    float fSinceStrike = 0.0f;
    SR5SquadSpawnCut SpawnCut;
    CKR5ComboOutlet* m_pOutlet;

private:
    void CheckLevel(float a_fDt, bool a_bPunched);
    void CheckEnemis(float a_fDt, CVector3 const& a_vGrummet);
    void UpdateArcs(CVector3 const& a_vGrummet, float a_fScale);
    void UpdateBolt(float a_fDt, CVector3 const& a_vGrummet, float a_fScale);
    void ReleaseArcs();
    void StopBolt();
    void ShowEmitter(CParticlesNodeFx* a_pEmitter, bool a_bOn);
};
