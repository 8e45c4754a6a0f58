// The enemy pit: a pit with a lid that opens when the heroes arrive,
// wobbles when an enemy hits it, and closes when they leave or when the pit
// is full; a hinge turns towards the leader so the pit can be aimed at.
// Enemies that fall in are counted; completing the pit again after it was
// once completed makes its bonus spitter throw bonuses.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CTriggerStarter.h"

class CKBonusSpitterCpnt;
class CKHkCounter;
class CKSoundDictionaryID;
class CKTargetCpnt;
class CSGHotSpot;
class CSGLeaf;
class ICollisionMesh;
class IKBoundingVolume;

class CKHkEnemyTargetPit : public IKHkMecaZonable
{
public:
    static constexpr unsigned c_uClassID = 236;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 15106
    static constexpr unsigned short c_usAimQuery = 0x400;
    static constexpr unsigned short c_usEnemyArrived = 0x1300;
    static constexpr unsigned c_uEnemyKey = KMakeIdent(2, 80);  // the enemy hooks' kind
    static constexpr uint32_t c_u32LidShift = 4;
    static constexpr uint32_t c_u32LidMask = 3u << c_u32LidShift;
    static constexpr uint32_t c_u32FlagInFlight = 1u << 6;
    static constexpr uint32_t c_u32FlagHitLatch = 1u << 7;
    static constexpr uint32_t c_u32FlagRotation0 = 1u << 8;
    static constexpr uint32_t c_u32RotationMask = 7u << 8;
    static constexpr uint32_t c_u32FlagOpensOnEntry = 1u << 12;
    static constexpr uint32_t c_u32FlagCompleted = 1u << 13;
    static constexpr uint32_t c_u32FlagInitRequested = 1u << 14;
    static constexpr uint32_t c_u32AccessorAtInit = 200;
    static constexpr uint32_t c_u32AccessorAtFinish = 201;
    static constexpr uint32_t c_u32AccessorEnemiesLeft = 202;
    static constexpr uint32_t c_u32AccessorCompleted = 203;
    static constexpr uint32_t c_u32GameStateCompleted = 204;
    static constexpr unsigned c_uComponentTarget = 134;
    static constexpr unsigned c_uComponentSpitter = 2886;
    static constexpr float c_fFlightTimeout = 5.0f;
    static constexpr int c_iNodeBase = 0;
    static constexpr int c_iNodeHinge = 1;
    static constexpr int c_iNodeLid = 2;

    enum ELid : uint8_t
    {
        eLidOpen = 0,
        eLidOpening = 1,
        eLidToClose = 2,
        eLidClosed = 3,
    };
    enum ERotation : uint8_t
    {
        eRotationOpen = 0,
        eRotationWobble = 1,
        eRotationClose = 2,
    };
    struct SCurvePoint
    {
        float m_fTime;   // fraction of the duration
        float m_fAngle;  // degrees
    };

    CKHkEnemyTargetPit() = default;
    ~CKHkEnemyTargetPit() override { ReleaseMemory(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMecaZonable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x900 after the base; 0x400 (aim query, more than 8 bytes: the vector
    // filled, the enemy at the third 8-byte word), 0x1300 (the enemy). Only
    // objects of the enemy kind are remembered or forgotten.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    // The zonable base's record; type 0 then the pit's. 0 when the file ends
    // first, a reference names another kind, a float is not finite or a
    // curve's points are not all in the file; the curves are freed then.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void SetDefaultState(bool a_bRestart) override;
    int SetGameState(SApplyGameState const* a_pState) override;  // kind 204
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    IKComponent* GetComponent(unsigned a_uIdent) override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;
    void ReleaseMemory() override;  // the three curves
    int32_t ExtIsLockable(CVector3 const* a_pHeroPosition) const override;
    bool ExtFillLockMatrix(CMatrix34* a_pMatrix) const override;

    void ExtEnemyTouched(IKHook const* a_pEnemy);
    void ExtEnemyInPit();

    uint8_t GetLidState() const { return uint8_t((m_u32Flags & c_u32LidMask) >> c_u32LidShift); }
    void SetLidState(uint8_t a_u8State);
    bool IsCompleted() const { return (m_u32Flags & c_u32FlagCompleted) != 0; }
    // Degrees: 0 past the duration or for an empty curve, the only angle of
    // a one-point curve, else interpolated in its segment or the last point's.
    float GetRotationValue(float a_fTime, uint8_t a_u8Rotation) const;
    void StartOscillations(uint8_t a_u8Rotation, float a_fNow);
    void SetCouvercleOrientation(float a_fDegrees);
    void CloseCouvercle();
    bool IsLeaderOnLimitAngle(CVector3 const& a_vPosition) const;
    void UpdateGondOrientation();
    void InitializeStateWithDetector();

    bool IsAtInitState(unsigned) const { return GetLidState() == eLidOpen && m_uEnemiesIn == 0; }
    bool IsAtFinishState(unsigned) const { return GetLidState() == eLidClosed && m_uEnemiesIn == m_uEnemiesNeeded; }
    int32_t GetNbEnnemisLeft(unsigned) const { return int32_t(m_uEnemiesNeeded) - int32_t(m_uEnemiesIn); }
    bool IsChallengeCompleted(unsigned) const { return IsCompleted(); }

    CKHkCounter* m_pCounter = nullptr;
    IKBoundingVolume* m_pPitVolume = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CSGLeaf* m_apNodes[3] = {};
    ICollisionMesh* m_apRimGrounds[2] = {};
    ICollisionMesh* m_pOpenGround = nullptr;
    ICollisionMesh* m_pClosedGround = nullptr;
    CSGHotSpot* m_pHotSpot = nullptr;
    IKHook const* m_pLastEnemy = nullptr;  // not owned
    CVector3 m_vSpare{0.0f, 0.0f, 0.0f};
    CVector3 m_vHingeTarget{0.0f, 0.0f, 0.0f};
    CVector3 m_vHingeDir{0.0f, 0.0f, 0.0f};
    float m_fHingeSpeed = 0.0f;
    CKBonusSpitterCpnt* m_pBonusSpitter = nullptr;
    CKTargetCpnt* m_pTargetCpnt = nullptr;
    float m_fLockAngle = 0.0f;
    float m_fFlightTime = 0.0f;
    SCurvePoint* m_apLidCurves[3] = {};  // owned
    uint32_t m_auLidCurveCounts[3] = {};
    float m_afLidStart[3] = {};
    float m_afLidDuration[3] = {};
    CTriggerStarter m_oTriggerHit;
    CTriggerStarter m_oTriggerFull;
    uint8_t m_uEnemiesNeeded = 0;
    uint8_t m_uEnemiesIn = 0;

private:
    void PlaySound(uint8_t a_u8Index);
    void StopSound(uint8_t a_u8Index);
    bool IsSoundPlaying(uint8_t a_u8Index) const;
    void SetVolumeAwake(bool a_bAwake);
    void RunLidRotations(float a_fNow);
    bool IsOnPitGround(ICollisionMesh const* a_pGround) const;
    void CounterStandBy();
    void CounterHideIfShown();
    static void SetGround(ICollisionMesh* a_pGround, bool a_bOn);

    bool m_bVolumeAwake = false;
    float m_fNow = 0.0f;
};
