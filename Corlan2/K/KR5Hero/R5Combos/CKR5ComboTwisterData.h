// The Twister's data object (6, 60): the tuning and effect references of the
// whirlwind the leader turns into, and its simulation, which the hero's
// Twister states call (the engine never updates it). It steers, drifts to
// the nearest enemy, sucks up knocked-out enemies, kills the others it
// touches and throws arcs. Never saved: a combo does not outlive its level.
#pragma once

#include <cstdint>

#include "Corlan2/K/KR5Hero/R5Combos/KR5ComboFrame.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKModule.h"
#include "K/KServices/KServiceCamera/CKCameraQuakeDatas.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"

class CKBoundingSphere;
class CKHkR5Enemy;
class CKR5ComboOutlet;
class CKSoundDictionaryID;
class CParticlesNodeFx;
class CSGLeaf;
class IKFx;
class IKTime;

class CKR5ComboTwisterData : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 6;
    static constexpr unsigned c_uClassID = 60;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 3846
    static constexpr float c_fMagnetReach2 = 10000.0f;  // 100 units
    static constexpr float c_fInnerSphereShrink = 0.3f;
    static constexpr float c_fOuterSphereGrowth = 1.2f;
    static constexpr uint8_t c_u8CapturedAnim = 6;
    // The sound dictionary's entries.
    enum ESound : unsigned
    {
        eSoundEntry = 0,
        eSoundStart = 1,
        eSoundStop = 2,
        eSoundLoop = 3,
        eSoundSkyArc = 4,
        eSoundCount = 5,
    };
    struct SCaptured
    {
        CKHkR5Enemy* pEnemy = nullptr;  // null: a free entry
        float fHeight = 0.0f;
        float fRadius = 0.0f;
        float fAngle = 0.0f;
    };

    CKR5ComboTwisterData();
    ~CKR5ComboTwisterData() override;
    CKR5ComboTwisterData(CKR5ComboTwisterData const&) = delete;
    CKR5ComboTwisterData& operator=(CKR5ComboTwisterData const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    // The embedded descriptions, the window table and the captured list freed.
    void Destroy() override;
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int Save(IKFile*, ESerializationType) override { return 1; }  // a combo is never saved
    // Type 0: the record; 0 at the first field the file cannot give, the
    // window count checked against the bytes left before the table is made.
    // Other types read nothing.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    // ---- What the hero's Twister states call ----
    bool HasMeshes() const { return pTwisterNode && pTwisterNode2; }
    void StartTwister(CVector3 const& a_vPosition, CVector3 const& a_vDirection);
    // The ladder; a level change moves every current value by its step.
    void CheckTwisterLevel(float a_fDt, bool a_bPunched);
    void UpdateTwister(float a_fDt, CVector3 const& a_vStick, CVector3 const& a_vCentre, CVector3& a_rvMove);
    void StopTwister();
    void StartSkyEffect();
    void StopSkyEffect();
    // The pitch is set on every request; loop and restart as asked, and a
    // playing sound is not restarted unless asked.
    void RequestSound(unsigned a_uIndex, bool a_bLoop, float a_fPitch, bool a_bRestart);
    void StartComboEffects() { Effects.Start(m_pOutlet, this); }  // weather, pad, tint, glow
    void StopComboEffects() { Effects.Stop(m_pOutlet, this); }
    // The leader's spheres follow the whirlwind: s1 and s2 under the main
    // node, the centre sphere under the world's root.
    void AttachBS(CKBoundingSphere* a_pS1, CKBoundingSphere* a_pS2, CKBoundingSphere* a_pCentre);
    bool IsEnemyInList(CKHkR5Enemy const* a_pEnemy) const;

    // ---- Loaded ----
    CSGLeaf* pTwisterNode = nullptr;
    CSGLeaf* pTwisterNode2 = nullptr;
    CKElectricArcFxData SkyArcData;
    CKElectricArcFxData GroundArcData;
    CKFlashFxData FlashData;
    CParticlesNodeFx* apFunnelParticles[3] = {};
    CParticlesNodeFx* pBurstParticles = nullptr;
    CVector3 vThirdParticleOffset;
    CVector3 vGroundArcOffset;
    float fGroundArcPeriod = 0.0f;
    float fDuration = 0.0f;
    float fOrbitRadius = 0.0f;
    float fCenterSphereRadius = 0.0f;
    float fSpeedLow = 0.0f, fSpeedHigh = 0.0f;
    float fTurnRateLow = 0.0f, fTurnRateHigh = 0.0f;
    float fSpinSpeedLow = 0.0f, fSpinSpeedHigh = 0.0f;
    float fScaleLow = 0.0f, fScaleHigh = 0.0f;
    float fScaleRate = 0.0f;
    float afUvScroll[2] = {};
    float afUvScrollHigh[2] = {};  // read, not used: the scroll keeps the first level's speed
    CKCameraQuakeDatas StartQuake;
    float fOrbitSpeedLow = 0.0f, fOrbitSpeedHigh = 0.0f;
    SR5ComboLadder Ladder;  // the level word, the punches per level and the windows
    uint8_t ui8MaxCaptured = 0;
    float fFunnelRadiusBottom = 0.0f, fFunnelHeightBottom = 0.0f;
    float fFunnelRadiusTop = 0.0f, fFunnelHeightTop = 0.0f;
    float fCaptureRadiusLow = 0.0f, fCaptureRadiusHigh = 0.0f;
    float fRiseSpeedLow = 0.0f, fRiseSpeedHigh = 0.0f;
    float fAttraction = 0.0f;
    float fSpawnCutPeriod = 0.0f;  // read; every start runs the cut at 1.0
    float fRingScaleRate = 0.0f;
    CSGLeaf* pRingNode = nullptr;
    float fRingSwingAngle = 0.0f;
    float fRingSwingSpeed = 0.0f;
    CTriggerStarter StopTrigger;
    CTriggerStarter StartTrigger;
    CKSoundDictionaryID* pSounds = nullptr;
    SR5ComboEffects Effects;  // weather preset, screen blend and colour, vibration, glow

    // ---- Run time ----
    float fElapsed = 0.0f;
    float fSpeed = 0.0f, fSpeedStep = 0.0f;
    float fTurnRate = 0.0f, fTurnRateStep = 0.0f;
    float fSpinSpeed = 0.0f, fSpinSpeedStep = 0.0f;
    float fOrbitSpeed = 0.0f, fOrbitSpeedStep = 0.0f;
    float fCaptureRadius = 0.0f, fCaptureRadiusStep = 0.0f;
    float fRiseSpeed = 0.0f, fRiseSpeedStep = 0.0f;
    float fScaleStep = 0.0f;
    CSmoothedFloat32Linear Scale;
    CSmoothedFloat32Linear RingScale;
    CVector3 vDirection;
    CVector3 vDesiredDirection;
    float fSpin = 0.0f;
    float fOrbitPhase = 0.0f;
    CKHkR5Enemy* pMagneticEnemy = nullptr;
    SCaptured* aCaptured = nullptr;  // ui8MaxCaptured entries
    uint8_t ui8CapturedCount = 0;
    SR5SquadSpawnCut SpawnCut;
    IKFx* pSkyArcFx = nullptr;
    CVector3 vSkyArcEnd;
    float fGroundArcTimer = 0.0f;
    CMatrix34* pUvMatrix = nullptr;
    float fRingAngle = 0.0f;
    int8_t i8RingDir = 1;
    bool bSecondMeshHidden = false;  // the top level was left: hidden until the next start
    CKBoundingSphere* pSphere1 = nullptr;
    CKBoundingSphere* pSphere2 = nullptr;
    CKBoundingSphere* pCenterSphere = nullptr;
    CKR5ComboOutlet* m_pOutlet;

private:
    void StartTwisterFx();
    void ComputeTwisterMove(float a_fDt, CVector3 const& a_vStick, CVector3 const& a_vCentre, CVector3& a_rvMove);
    void FindMagneticEnemy(CVector3 const& a_vCentre);
    void CheckEnemis(float a_fDt, CVector3 const& a_vCentre);
    void UpdateTwistedEnemis(float a_fDt, CVector3 const& a_vCentre);
    void UpdateTwisterFx(float a_fDt);
    void StopTwistedEnemis();
    void StopSounds();
    bool AddEnemyToList(CKHkR5Enemy* a_pEnemy);
    void FreeKilledEntries();  // entries whose enemy was killed by other means
    void MoveCurrentValues(float a_fSign);
    CVector3 SkyArcEnd(CVector3 const& a_vFrom, CVector3 const& a_vDirection);
};
