// The bumper: an inflatable trampoline that level logic inflates and
// deflates; while up, the served hero landing on it in a jump is taken over
// and thrown along its path with a little steering from the stick. Its
// component holds the membrane's scale curves, sounds, bounce effect and
// throw parameters. Everything outside it goes through the machines' outlet.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/Tools/TStateTable.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KCore/CTriggerStarter.h"

class CKCameraSector;
class CKFlaggedPath;
class CKMecaOutlet;
class CKSoundDictionaryID;
class CSGMovable;
class IKBoundingVolume;
class IKHkHero;

class CKBumperCpnt : public IKMecaCpnt
{
public:
    static constexpr unsigned c_uClassID = 59;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    enum ECurve : uint8_t
    {
        eInflate = 0,
        eDeflate = 1,
        eImpact = 2,
        eEject = 3,
        eCurveCount = 4,
    };
    struct SKey
    {
        float m_fTime;
        float m_fValue;
    };

    ~CKBumperCpnt() override { Destroy(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKMecaCpnt::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // the curves freed
    // Type 0: effect, sounds, four counted curves (counts checked against the
    // bytes left), then the throw values. Other types: the effect, each
    // curve's count read and dropped (the curves stay as loaded), the values.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    // Between two keys, the line through them; at a key its value, before the
    // first the first, after the last the last; -1 with fewer than 2 keys.
    float GetScaleValue(uint8_t a_u8Curve, float a_fTime) const;
    void PlayBumperFX(CVector3 a_vPosition);
    uint32_t GetUsedHeroNumber(CKMecaOutlet* a_pOutlet);  // the player's hero when serving the leader

    CParticlesNodeFx* m_pBounceFx = nullptr;  // not owned
    CKSoundDictionaryID* m_pSounds = nullptr;  // 0 bounce, 1 impact, 2 inflate, 3 deflate
    SKey* m_apCurves[eCurveCount] = {};        // owned
    uint32_t m_au32CurveCounts[eCurveCount] = {};
    uint8_t m_bUseLeader = 0;
    uint32_t m_uiHeroIndex = 0;
    float m_fSteerFactor = 0.0f;
    float m_fSteerSpeed = 0.0f;
    float m_fReserved = 0.0f;
};

class CKHkBumper : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 258;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr unsigned short c_usOffer = 0x93E;
    static constexpr unsigned short c_usTakeControl = 0x93F;
    static constexpr unsigned short c_usGiveControl = 0x940;
    static constexpr unsigned short c_usInflate = 0x996;
    static constexpr unsigned short c_usDeflate = 0x997;
    static constexpr uint32_t c_u32AccessorOpen = 152;
    static constexpr uint32_t c_u32GameStateInflated = 1;
    static constexpr float c_fAnimationTime = 2.0f;
    static constexpr float c_fDeflatedScale = 0.3f;
    enum EState : uint8_t
    {
        eOff = 0,
        eGonflage = 1,
        eOn = 2,
        eDegonflage = 3,
        eStateCount = 4,
    };
    enum ESound : unsigned
    {
        eSoundBounce = 0,
        eSoundImpact = 1,
        eSoundInflate = 2,
        eSoundDeflate = 3,
    };

    CKHkBumper();
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // 152: open; 2 the base's
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;      // type 0: the 16 fields
    int SetGameState(SApplyGameState const* a_pState) override;          // kind 1: value 0 = inflated
    void SetDefaultState(bool a_bKeep) override;
    void Start() override;
    void Restart() override;
    void Stop() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;

    uint8_t UpdateStateOff(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    uint8_t UpdateStateGonflage(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    uint8_t UpdateStateOn(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);
    uint8_t UpdateStateDegonflage(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State);

    bool ACCES_IsOpen(unsigned) const { return m_bOpen != 0; }
    uint8_t GetState() const { return m_States.GetCurrent(); }
    void ModuleInit_StateGonfle();
    void ModuleInit_StateDegonfle();
    bool MoveOnPath(float a_fDt);  // true at the path's end

    // Loaded.
    CSGMovable* m_pMembraneNode = nullptr;
    IKBoundingVolume* m_pBodyVolume = nullptr;
    IKBoundingVolume* m_pJumpVolume = nullptr;
    CKFlaggedPath* m_pPath = nullptr;
    IKSerializable* m_pReserved = nullptr;
    CKBumperCpnt* m_pBumperCpnt = nullptr;
    uint32_t m_uiReserved1 = 0;
    float m_fBodyRadius = 0.0f;
    uint32_t m_uiReserved2 = 0;
    uint8_t m_bStartsInflated = 0;
    CKCameraSector* m_pCameraSector = nullptr;
    float m_fMaxSpeed = 0.0f;
    float m_fMinSpeed = 0.0f;
    float m_fAcceleration = 0.0f;
    float m_fDeceleration = 0.0f;
    CTriggerStarter m_oLandTrigger;

    // Run time.
    TStateTable<CKHkBumper> m_States;
    IKHkHero* m_pHero = nullptr;
    CSmoothedFloat32Linear m_oSideOffset;
    CSmoothedFloat32Linear m_oUpOffset;
    CVector3 m_vHeroPos;
    float m_fDistanceOnPath = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fSteerFactor = 0.0f;
    float m_fStateTime = 0.0f;
    float m_fMembraneScale = 1.0f;  // the last uniform scale, the vertical one while up
    uint8_t m_bOpen = 0;
    uint8_t m_bLanded = 0;
    uint8_t m_bAsked = 0;
    uint8_t m_bInflated = 0;
    uint8_t m_bInitialised = 0;
    CKMecaOutlet* m_pOutlet;  // the live services unless a test puts its own

private:
    void Force(uint8_t a_u8State);
    void SetBody(float a_fRadius, float a_fHeight);
    void ScaleMembrane(float a_fScale, bool a_bVertical);
    void ResetOffsets();
    void UpdateOffsets(float a_fDt);
    void WakeJump(bool a_bAwake);
    CVector3 Position() const;
    void PlaySound(unsigned a_uSound);
    bool UpdateCollisionForEntrance();
    void TakeHeroControl(IKHkHero* a_pHero);
    void ReleaseHeroControl();
    void Throw(float a_fDt);  // offsets, step, and the hero let go at the end
    void Land();
    void AfterLanding();
};
