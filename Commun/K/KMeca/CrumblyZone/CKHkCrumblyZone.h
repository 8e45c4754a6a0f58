// Crumbly zones: level geometry with an intact and a broken look, each with
// its leaf, its grounds and its path-finding box. Hits chosen by the hitter's
// kind and strength crack it (a smaller structure and a shake) or break it
// (looks and grounds swapped, debris, particles, sound, triggers). It shakes
// when heroes step on or off, hurts a hero that runs into it, and the level
// logic breaks or rebuilds it by message. The emitter component holds
// particle nodes any zone can burst at a point.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CTriggerStarter.h"

class CAnimatedNode;
class CAnimationDictionary;
class CKMecaOutlet;
class CKSoundDictionaryID;
class CParticlesNodeFx;
class CSGLeaf;
class ICollisionMesh;
class IKBoundingVolume;
class IKProjectileType;

class CKCrumblyZoneCpnt : public IKMecaCpnt
{
public:
    static constexpr unsigned c_uClassID = 3;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 198
    struct SEmitter
    {
        CParticlesNodeFx* m_pNode = nullptr;
        uint32_t m_u32LastFrame = 0;
    };

    ~CKCrumblyZoneCpnt() override { Free(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKMecaCpnt::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { Free(); }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // Type 0: the count (checked against the bytes left), then a particle node each.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    // Nothing for a negative or out-of-range index or an empty entry.
    void ImpulseEmitter(int a_iIndex, CVector3 const* a_pPosition, CVector3 const*);
    uint32_t GetNbImpulseEmitter() const { return m_uEmitterCount; }

    SEmitter* m_aEmitters = nullptr;  // owned
    uint32_t m_uEmitterCount = 0;

private:
    void Free();
};

class CKHkCrumblyZone : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 102;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 6530
    // Life flags.
    enum ELife : uint32_t
    {
        eLifeDebrisShift = 4,
        eLifeDebrisMask = 0x3F0,
        eLifeLatchPrevious = 1u << 10,
        eLifeLatchCurrent = 1u << 11,
        eLifeAimParticles = 1u << 12,
        eLifeKind5Breaks = 1u << 14,
        eLifeKind5Cracks = 1u << 15,
        eLifeKind5BreaksInit = 1u << 16,
        eLifeKind5CracksInit = 1u << 17,
        eLifeDebrisFromHit = 1u << 18,
        eLifeRebuildDebris = 1u << 20,
        eLifeRebuildParticles = 1u << 21,
        eLifeRebuildSound = 1u << 22,
        eLifeShakeKindShift = 23,
        eLifeBreakKindShift = 25,
        eLifeBreakSound = 1u << 27,
        eLifeShakeSound = 1u << 28,
        eLifeCrackOnlyShakes = 1u << 31,
    };
    // The zone's own word.
    enum EZone : uint32_t
    {
        eZoneKind1Breaks = 1u << 0,
        eZoneKind1Cracks = 1u << 1,
        eZoneShakeOnHeroes = 1u << 2,
        eZoneShaking = 1u << 3,
        eZoneAxesShift = 4,
        eZoneStructureShift = 7,
        eZoneInitStructureShift = 12,
        eZoneIntactBlocks = 1u << 17,
        eZoneBrokenBlocks = 1u << 18,
        eZoneKind2Breaks = 1u << 19,
        eZoneKind2Cracks = 1u << 20,
        eZoneShinePulse = 1u << 21,
        eZoneKind2BreaksInit = 1u << 22,
        eZoneKind2CracksInit = 1u << 23,
        eZoneKind1BreaksInit = 1u << 24,
        eZoneKind1CracksInit = 1u << 25,
        eZoneShakeToIdle = 1u << 26,
        eZoneBit27 = 1u << 27,  // the animated zone's second set to idle; the game's zone: the boss breaks
        eZoneBit28 = 1u << 28,
        eZoneBit29 = 1u << 29,
        eZoneBit30 = 1u << 30,
    };
    static constexpr uint32_t c_u32AccessorIntact = 78;
    static constexpr uint32_t c_u32AccessorBroken = 79;
    static constexpr uint32_t c_u32AccessorStructure = 80;
    static constexpr uint32_t c_u32GameStateBroken = 500;
    static constexpr uint16_t c_u16Break = 0x4;
    static constexpr uint16_t c_u16Crack = 0x8;

    struct SGroundNode
    {
        ICollisionMesh* m_pMesh = nullptr;
        SGroundNode* m_pNext = nullptr;
    };
    struct SVibration
    {
        uint8_t m_u8Motor = 0;
        uint8_t m_u8Strength = 0;
        float m_fSeconds = 0.0f;
    };

    CKHkCrumblyZone();
    ~CKHkCrumblyZone() override;  // both lists' nodes back to the shared pool
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the lists in list order
    // The hook's record; type 0 then the zone's: 0 at the first short read,
    // a reference of another kind or a list count past the bytes left.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void SetDefaultState(bool a_bRestart) override;            // the initial structure
    int SetGameState(SApplyGameState const* a_pState) override;  // kind 500
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // 78 to 80
    void Start() override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;

    virtual void Shake(IKTime* a_pTime);
    virtual void StartShake();
    virtual void CheckShaker();
    virtual void ComputeCollision(IKBoundingVolume const* a_pVolume);

    void Brake(CVector3 const& a_vHit);
    void SetBroken();
    void UnBrake();
    void Restore();
    void SwitchKGLObject(CSGLeaf* a_pLeaf);
    void SetSafeGroundActive(bool a_bOn);
    void SetPathFinding();
    unsigned IsAHeroOnGround() const;
    void UpdateAnimation(float a_fStep);
    bool IsCurrentAnimFinished(float a_fDt) const;

    unsigned GetStructure() const { return (m_uZoneFlags >> eZoneStructureShift) & 31u; }
    unsigned GetInitialStructure() const { return (m_uZoneFlags >> eZoneInitStructureShift) & 31u; }
    void SetStructure(unsigned a_uStructure);
    void TakeImpact(unsigned a_uStructure);  // the structure set, then a shake
    bool IsIntact() const { return GetStructure() != 0; }
    bool IsCurrentStateIntact(unsigned) const { return IsIntact(); }
    bool IsCurrentStateBroken(unsigned) const { return !IsIntact(); }
    uint32_t GetCurrentStructure(unsigned) const { return GetStructure(); }
    // Step 3 and 4 of the hit decision with the permissions chosen.
    void DecideHit(IKBoundingVolume const* a_pVolume, bool a_bBreaks, bool a_bCracks);

    CKSoundDictionaryID* m_pSounds = nullptr;
    ICollisionMesh* m_pIntactGround = nullptr;
    SGroundNode* m_lIntactGrounds = nullptr;  // owned nodes
    ICollisionMesh* m_pBrokenGround = nullptr;
    SGroundNode* m_lBrokenGrounds = nullptr;  // owned nodes
    CSGLeaf* m_pIntactLeaf = nullptr;
    CSGLeaf* m_pBrokenLeaf = nullptr;
    CVector3 m_vRestPos;
    CVector3 m_vShakeTarget;
    CVector3 m_vShakePos;
    float m_fShakeSpeed = 0.0f;
    float m_fShakeAmplitude = 0.0f;
    float m_fShakeDuration = 0.0f;
    float m_fShakeTime = 0.0f;
    uint8_t m_uHeroesOnGround = 0;
    float m_fSavedShininess = 0.0f;
    CKCrumblyZoneCpnt* m_pCrumblyCpnt = nullptr;
    IKBoundingVolume* m_pHitVolume = nullptr;
    CParticlesNodeFx* m_pBrakeFx = nullptr;
    float m_fBrakeFxSpeed = 0.0f;
    CParticlesNodeFx* m_pShakeFx = nullptr;
    int32_t m_iBrakeEmitter = -1;
    int32_t m_iShakeEmitter = -1;
    IKProjectileType* m_pDebrisType = nullptr;
    float m_fDebrisSpeed = 0.0f;
    CVector3 m_vDebrisExtent;
    CVector3 m_vDebrisOrigin;
    uint16_t m_uObstacleId = 0;
    float m_fObstacleScaleX = 1.0f;
    float m_fObstacleScaleZ = 1.0f;
    CTriggerStarter m_oTriggerBrake;
    CTriggerStarter m_oTriggerShake;
    uint8_t m_uCrackHeroMask = 0;
    uint8_t m_uBrakeHeroMask = 0;
    uint8_t m_uInitCrackHeroMask = 0;
    uint8_t m_uInitBrakeHeroMask = 0;
    uint32_t m_uZoneFlags = 0;
    float m_afHitImpulse[3] = {0.0f, 0.0f, 0.0f};
    uint8_t m_uHitDamage = 0;
    SVibration m_oBrakeVibration;
    SVibration m_oShakeVibration;
    CAnimationDictionary* m_pAnimations = nullptr;
    uint8_t m_uCurAnim = 0;
    uint8_t m_uWantedAnim = 0;
    float m_fAnimSpeed = 1.0f;
    CKMecaOutlet* m_pOutlet;  // the live services unless a test puts its own

protected:
    CAnimatedNode* AnimatedNode() const;
    // The intact or broken look with its grounds and volume, as Restart and a sector load put it.
    void ApplyLook();

private:
    CVector3 RandomAround(CVector3 const& a_v) const;
    CVector3 DebrisOrigin() const;
    void ThrowDebris(CVector3 const* a_pHit);
    void ImpulseBrakeParticles();
    void ImpulseShakeParticles();
    void ImpulseParticles(unsigned a_uKind, CParticlesNodeFx* a_pNode, int32_t a_iEmitter);
    void ObstacleOf(ICollisionMesh const* a_pMesh, bool a_bOn);
    void SetRestPosition();
    unsigned ReadList(IKFile* a_pFile, SGroundNode*& a_rpList);
};

// The zone with a second animation set played on the hook's animated node.
class CKHkCrumblyZoneAnimated : public CKHkCrumblyZone
{
public:
    static constexpr unsigned c_uClassID = 230;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 14722

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKHkCrumblyZone::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the base's, the second set forgotten
    unsigned GetClassID() const override { return c_uClassID; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // then the second set and its speed
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void StartShake() override;
    SKMirrorEntitySettings const* GetMirrorEntitySettings() const override;

    CAnimationDictionary* m_pAnimations2 = nullptr;
    uint8_t m_uCurAnim2 = 0;
    uint8_t m_uWantedAnim2 = 0;
    float m_fAnimSpeed2 = 1.0f;
};
