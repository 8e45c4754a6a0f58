// The rolling barrel launcher: barrels taken from its component's fixed pool
// on a repeating schedule or on command, rolling down a flagged path faster
// downhill and slower uphill, bouncing where the path turns upward, and
// exploding at the path's end or on a stopping volume. Nothing is allocated
// while barrels roll. It answers its messages whether activated or not.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "K/KCore/CGround.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceShadow/CKSrvShadow.h"

class CKFlaggedPath;
class CKMecaOutlet;
class CKShadowCpnt;
class CKSoundDictionaryID;
class CSGLeaf;
class IKBoundingVolume;

struct SBarrel
{
    CSGLeaf* m_pRootNode = nullptr;
    CSGLeaf* m_pMeshNode = nullptr;
    float m_fDistance = 0.0f;
    CVector3 m_vDirection{0.0f, 0.0f, 1.0f};
    float m_fSpeed = 0.0f;
    IKBoundingVolume* m_pVolume = nullptr;
    float m_fPopTime = 0.0f;
    CKShadowGround m_oShadowGround;
    CGroundContactDatasInOut m_oGroundOut;  // under the barrel, for its shadow
    CKSoundDictionaryID* m_pSounds = nullptr;  // 0: the bounce
};

class CKRollingBarrelCpnt : public IKMecaCpnt
{
public:
    static constexpr unsigned c_uClassID = 54;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    using SPopPoint = SMecaPopPoint;

    ~CKRollingBarrelCpnt() override { Free(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKMecaCpnt::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // the barrels and the pop curve freed
    // Type 0: count, sizes, the barrels' references, shadows, pop curve
    // (its count checked against the bytes left), explosion, bounce. Other
    // types: the values without the references and the curve's points.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // none taken

    SBarrel* GetBarrel();                    // null when all are taken
    void ReleaseBarrel(SBarrel* a_pBarrel);  // back among the free ones
    float GetPopScaleValueY(float a_fTime) const;
    void SetBarrelRadius(float a_fRadius);
    void SetBarrelHalfWidth(float a_fHalfWidth);
    // Every barrel's volume sized to the barrel (a box's half extents, its
    // bounding radius) and raised with the body to the radius; the shadows'
    // ground search follows the radius.
    void UpdateRadiusAndExtent();
    void PlayRollingBarrelBounceParticleFX(CVector3 a_vPosition, bool a_bImpulse);

    uint8_t m_ucBarrelCount = 0;
    uint8_t m_ucBarrelsInUse = 0;
    SBarrel** m_ppBarrels = nullptr;  // owned; the first m_ucBarrelsInUse taken
    SBarrel* m_pBarrelBlock = nullptr;  // owned
    float m_fBarrelRadius = 0.0f;
    float m_fBarrelHalfWidth = 0.0f;
    CKShadowCpnt* m_pShadowCpnt = nullptr;
    float m_fPopDuration = 0.0f;
    uint32_t m_uiPopPointCount = 0;
    SPopPoint* m_pPopCurve = nullptr;  // owned
    CKExplosionFxData m_oExplosionData;
    CParticlesNodeFx* m_pBounceFx = nullptr;
    float m_fBouncePitchMin = 1.0f;
    float m_fBouncePitchMax = 1.0f;
    float m_fBounceMaxDistance = 0.0f;
    float m_fBounceMinDistance = 0.0f;
    float m_fBounceVolume = 1.0f;
    CGroundContactDatasIn m_oGroundIn;  // the shadows' ground search, from the radius at post-load

private:
    void Free();
};

class CKHkRollingBarrel : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 256;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr unsigned short c_usStartSchedule = 0x996;
    static constexpr unsigned short c_usStopSchedule = 0x997;
    static constexpr unsigned short c_usFire = 0x998;
    static constexpr unsigned short c_usHeroHit = 0xC32;
    static constexpr uint32_t c_u32FlagScheduled = 0x10;
    static constexpr uint32_t c_u32FlagScheduledAtStart = 0x20;
    static constexpr unsigned c_uMaxActive = 16;
    static constexpr uint8_t c_u8ExplosionOwnerType = 1;
    static constexpr uint16_t c_u16ExplosionProperties = 0x244;

    ~CKHkRollingBarrel() override { delete[] m_pfFireTimes; }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    // Type 0: the component and the path; every type: period, fire times
    // (their count checked against the bytes left), speeds.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Start() override;
    void Stop() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    bool ExtIsHitable() const override { return false; }

    void FireABarrel();  // refused, the barrel left in the pool, with 16 rolling
    void KillABarrel(SBarrel* a_pBarrel);
    void KillAllBarrel();
    void UpdateBarrelTimer(float a_fDt);
    void UpdateBarrels(float a_fDt);
    void UpdateBarrelsCollision();
    void UpdateBarrelsBounce(float a_fDt);

    SBarrel* m_apActive[c_uMaxActive] = {};
    uint8_t m_ucActiveCount = 0;
    CKRollingBarrelCpnt* m_pBarrelCpnt = nullptr;
    CKFlaggedPath* m_pPath = nullptr;
    float m_fPeriod = 0.0f;
    float* m_pfFireTimes = nullptr;  // owned
    uint32_t m_uiFireTimeCapacity = 0;
    uint32_t m_uiFireTimeCount = 0;
    float m_fTimer = 0.0f;
    float m_fStartSpeed = 0.0f;
    float m_fMaxSpeed = 0.0f;
    float m_fClimbDeceleration = 0.0f;
    float m_fDescentAcceleration = 0.0f;
    CKMecaOutlet* m_pOutlet;  // the live services unless a test puts its own

    CKHkRollingBarrel();

private:
    void Rest(SBarrel* a_pBarrel);  // hidden, asleep, no shadow
    void ActiveShadow(SBarrel* a_pBarrel);
    void DesactiveShadow(SBarrel* a_pBarrel);
    // The shadow on the ground under the barrel; none without ground or on a ground that casts none.
    void UpdateShadow(SBarrel* a_pBarrel);
    void PlayBounceSound(SBarrel* a_pBarrel);
};
