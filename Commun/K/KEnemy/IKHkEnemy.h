// The enemy hook (2, 80), abstract: what every enemy kind shares. The level
// data that ties an enemy to its model (dictionaries, nodes, hot spots,
// collision volumes, carried grounds, particle, trail and fog-box effects),
// an embedded path follower and avoidance component, the ground contact that
// keeps it on its fight zone's ground, its blob shadow, the volumes it
// borrows from the collision service for its attacks, and the spawn and
// despawn steps through which squads take enemies out of their pools and put
// them back. Each enemy kind runs its own state engines and calls these.
#pragma once

#include <cstdint>

#include "Commun/K/KHero/IKEnemyMotion.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKHook.h"
#include "K/KServices/KServiceAvoidance/CKSrvAvoidance.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServicePathFinding/PFFollower/CKPathFindingCpnt.h"
#include "K/KServices/KServiceShadow/CKSrvShadow.h"

class CAnimationDictionary;
class CFogBoxNodeFx;
class CKEnemyCpnt;
class CKGrpFightZone;
class CKHkMoveCpnt;
class CKShadowCpnt;
class CKSoundDictionaryID;
class CParticlesNodeFx;
class CSGLeaf;
class CSGHotSpot;
class CTrailNodeFx;
class ICollision;
class ICollisionMesh;
class IKBoundingVolume;
class IKGrpEnemy;

class IKHkEnemy : public IKHook, public IKEnemyMotion
{
public:
    static constexpr unsigned c_uClassType = 2;
    static constexpr unsigned c_uClassID = 80;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 5122
    static constexpr unsigned c_uKindIdent = c_uIdent;
    static constexpr unsigned c_uSquadPlaceIdent = 70;
    static constexpr unsigned c_uAvoidanceIdent = 134;
    static constexpr unsigned c_uMoveIdent = 12300;
    static constexpr unsigned c_uShadowCpntIdent = KMakeIdent(6, 18);  // 1158
    static constexpr unsigned c_uEnemyCpntIdent = KMakeIdent(6, 6);    // 390

    // Life flag bits.
    enum : uint32_t
    {
        eLifeCleared08 = 0x08,
        eLifeKilled = 0x10,
        eLifeDespawnedKilled = 0x20,
        eLifeFell = 0x40,
    };

    // One attack volume's stored record.
    struct SAttackRecord
    {
        uint16_t m_u16Properties = 0;
        uint8_t m_u8Kind = 0;
        int8_t m_i8Object = -1;   // -1: none, then the hot spot says
        int8_t m_i8HotSpot = -1;  // -1 the enemy's own node, -2 the common sector root
    };
    // Where the squad's choreography puts the enemy (36 bytes).
    struct SSquadPlace
    {
        CVector3 m_vTarget;
        CVector3 m_vDirection;
        uint32_t m_au32Kinds[3] = {0, 0, 0};  // the enemy kinds'
    };
    static_assert(sizeof(SSquadPlace) == 36, "the stored squad place");

    IKHkEnemy();
    ~IKHkEnemy() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHook::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { FreeMemory(); }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short, void*) override { return 1; }
    // Level pass: the 21 items. 0, every array freed, when the file ends
    // first, a reference is of another kind, or an index points past its array.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // then Initialize
    void Start() override;                               // the hook's, then position := the node's
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime*) override { m_vPreviousPosition = m_vPosition; }  // previous position := position
    IKComponent* GetComponent(unsigned a_uIdent) override;

    virtual void SetKilled(bool a_bKilled);
    virtual void FreeMemory();
    virtual void Initialize();
    virtual void OnPreSpawn() {}
    virtual void OnPostSpawn();
    virtual void OnPreDespawn();
    virtual void OnPostDespawn() {}
    virtual void RespawnPosition(CVector3 a_vPosition, CVector3 a_vDirection, unsigned char);
    virtual bool StickToGround();
    virtual void UpdateShadow();
    virtual CGround* GetCurrentGround() { return m_GroundContact.m_pMesh; }
    virtual void AwakeBV(unsigned char a_u8Index);
    virtual void AsleepBV(unsigned char a_u8Index);
    virtual void AwakeBVByType(unsigned char a_u8Type);
    virtual void AsleepBVByType(unsigned char a_u8Type);
    virtual void DisablePropertiesBVByType(unsigned char a_u8Type, unsigned short a_u16Bits);
    virtual void EnablePropertiesBVByType(unsigned char a_u8Type, unsigned short a_u16Bits);

    virtual void EnableProjectile(unsigned char a_u8Index);
    virtual void DisableProjectile(unsigned char a_u8Index);
    // The first free trail of trail effect t started between the points; its
    // index, -1 when every entry is active (or there is no such effect).
    virtual int GetAndActiveFreeTrail(unsigned char a_u8Effect, CVector3& a_rvA, CVector3& a_rvB);
    virtual void FreeAndDescativateTrail(unsigned char a_u8Effect, unsigned char a_u8Trail);

    CVector3 const& GetEnemyMotion() const override { return m_vMotion; }  // what pushes a hero

    static IKGrpEnemy* GetGroupEnemy();
    // The other volume of the pair: its second when its first is mine, else its first.
    static IKBoundingVolume* GetCollidingBV(IKBoundingVolume* a_pMine, ICollision const* a_pCollision);
    void ActiveShadow();
    void DesactiveShadow();
    // The point (no direction) joins particle effect i's emission points; an
    // impulse when asked; then the emitter is switched on. An index past the
    // effects, or an empty entry, does nothing.
    void PlayPointListFX(unsigned int a_uIndex, CVector3 a_vPoint, bool a_bImpulse);
    // Where a slide onto a moving ground starts: the ray from the box's xz
    // centre towards the position crosses the circle of half the box's xz
    // diagonal there (the centre itself for a position at the centre), at
    // the given height.
    static CVector3 MovingGroundSlideStart(CBBox const& a_Box, CVector3 const& a_vPosition, float a_fHeight);
    CKHkMoveCpnt* GetMoveCpnt() const;
    float GetRadius() const;  // the move component's first float; 0 without one

    // Level data.
    CAnimationDictionary* m_pAnimationDictionary = nullptr;
    CSGLeaf** m_ppObjects = nullptr;
    ICollisionMesh** m_ppGrounds = nullptr;
    IKBoundingVolume** m_ppVolumes = nullptr;
    uint8_t m_u8ObjectCount = 0;
    uint8_t m_u8GroundCount = 0;
    uint8_t m_u8VolumeCount = 0;
    uint8_t m_u8VolumeTypeCount = 0;
    uint8_t* m_pu8VolumesPerType = nullptr;
    uint8_t* m_pu8FirstVolumePerType = nullptr;
    uint8_t m_u8AttackCount = 0;
    IKBoundingVolume** m_ppAttackVolumes = nullptr;  // run-time: borrowed while armed
    SAttackRecord* m_pAttackRecords = nullptr;
    uint32_t* m_pu32AttackValues = nullptr;
    CVector3* m_pvAttackOffsets = nullptr;
    CSGHotSpot** m_ppHotSpots = nullptr;
    uint8_t m_u8HotSpotCount = 0;
    CKSoundDictionaryID* m_pSoundDictionary = nullptr;
    CParticlesNodeFx** m_ppParticles = nullptr;
    uint8_t m_u8ParticleCount = 0;
    CTrailNodeFx** m_ppTrails = nullptr;
    uint8_t m_u8TrailCount = 0;
    CFogBoxNodeFx** m_ppFogBoxes = nullptr;
    uint8_t m_u8FogBoxCount = 0;
    uint8_t m_u8EnemyType = 0;
    CGroundContactDatasIn m_GroundQuery;
    CGroundContactDatasInOut m_GroundContact;
    float m_fKindValue = 0.0f;
    float m_fFallThreshold = 0.5f;
    uint64_t m_u64KindValue = 0;
    IKSerializable* m_pSquad = nullptr;
    IKSerializable* m_pSecondReference = nullptr;
    CVector3 m_vPosition;
    CVector3 m_vPreviousPosition;
    CVector3 m_vMotion;
    CKPathFindingCpnt m_PathFinding;
    CKAvoidanceCpnt m_Avoidance;
    SSquadPlace m_SquadPlace;
    int32_t m_i32SquadPlaceIndex = -1;
    uint8_t m_u8PoolIndex = 0;
    uint32_t m_u32SquadFlags = 0;
    CKEnemyCpnt* m_pEnemyCpnt = nullptr;
    CKShadowGround m_ShadowSpot;
    CKShadowCpnt* m_pShadowCpnt = nullptr;

    CSlideGroundEdgeDatasOut m_Slide;  // the last slide along the ground edges

    // The fight zone above the squad; null without a squad or a zone.
    CKGrpFightZone* GetFightZone() const;

private:
    void ClearContact();
    bool ValidateOnPathGraph();                   // false: put back or killed
    int SlideFromTo(CVector3 const& a_vFrom);     // the slide's result; 2 and 3 moved the position
};
