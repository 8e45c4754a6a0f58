// Everything a machine does outside itself: the hero group (the player's
// hero, heroes by index, the next hero able to hit or ride a catapult), the
// game manager's usable object, the stick, the volumes' collision pairs,
// sounds, the pad, the camera sector, triggers and the path-finding
// obstacle. The default outlet reaches the live services and skips what is
// missing; a test puts a recording one in the machine's place.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"

class CKCameraQuakeDatas;
class CKCameraSector;
struct CGroundContactDatasIn;
struct CGroundContactDatasInOut;
struct CLine;
struct CPFCharacter;
struct CSlideGroundEdgeDatasOut;
class IKGrpHero;
class CKExplosionFxData;
class CKShadowCpnt;
struct CKShadowGround;
class CSGLeaf;
class CKSoundDictionaryID;
struct CTriggerStarter;
class ICollisionMesh;
class IKBoundingVolume;
class CParticlesNodeFx;
class IKHkBonus;
class IKHkHero;
class IKProjectileType;
class IKSerializable;

// One collision pair of a machine's volume: the other volume's owner and the contact.
struct SMecaContact
{
    IKSerializable* m_pOwner = nullptr;
    IKBoundingVolume* m_pVolume = nullptr;
    CVector3 m_vPoint;
};

class CKMecaOutlet
{
public:
    static constexpr uint8_t c_u8NoHero = 255;

    virtual ~CKMecaOutlet() = default;

    // ---- Heroes ----
    virtual IKHkHero* Hero(uint32_t a_u32Index);  // null out of range or without a hero group
    virtual IKHkHero* PlayerHero();                // first of the leaders list
    // The next hero after a_u32Start able to hit (or ride) the catapult; 255 when none.
    virtual uint8_t FindNextHero(uint32_t a_u32Start, bool a_bHitter);
    virtual void SetManualSwitchDisabled(bool a_bDisabled);
    virtual void OfferUsable(IKSerializable* a_pObject);  // to the game manager, priority 1
    virtual unsigned SendToHero(IKHkHero* a_pHero, unsigned short a_usMessage, void* a_pData);
    virtual CVector3 StickDirection(IKHkHero* a_pHero);  // the hero's stick as a direction; zero without one

    // ---- Collisions ----
    // The pairs of a_pVolume with other volumes, at most a_uMax.
    virtual unsigned Contacts(IKBoundingVolume* a_pVolume, SMecaContact* a_pOut, unsigned a_uMax);
    virtual void WakeVolume(IKBoundingVolume* a_pVolume, bool a_bAwake);  // for pair collisions

    // ---- Sounds, pad, camera, triggers, path finding ----
    virtual void PlaySound(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, bool a_bLoop);
    // Played at a place with a pitch (1.0 the sound's own).
    virtual void PlaySoundAt(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, CVector3 const& a_vPosition,
                             float a_fPitch);
    virtual void StopSound(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex);
    virtual void Vibrate(IKSerializable* a_pOwner, uint8_t a_u8Strength, float a_fSeconds);
    virtual void SetCameraSector(CKCameraSector* a_pSector, bool a_bActive);
    virtual void FireTrigger(CTriggerStarter const& a_Trigger);
    virtual void SetObstacle(CVector3 const& a_vMin, CVector3 const& a_vMax);
    // The footprint box put in (or taken out of) path finding at the graph
    // node holding a_vPoint: across the nodes the box touches when wide, else
    // in that node's sector alone. False, nothing done, when no node holds it
    // or its index is past the sectors.
    virtual bool ApplyObstacle(CVector3 const& a_vPoint, CVector3 const& a_vMin, CVector3 const& a_vMax, bool a_bOn,
                               bool a_bWide);

    // ---- Ground and water ----
    // The height of the ground under a_vPoint (the water's when higher), not
    // counting moving grounds; false when there is none.
    virtual bool GroundHeight(CVector3 const& a_vPoint, float& a_rfHeight);
    virtual float WaterHeight(ICollisionMesh const* a_pMesh);  // the mesh's water surface
    virtual void SwitchMesh(ICollisionMesh* a_pMesh, bool a_bOn);
    // A mesh moved with its node this frame: a moving ground or wall not yet
    // marked is marked and, while active, follows its node at once.
    virtual void MeshMoved(ICollisionMesh* a_pMesh);

    // ---- Sounds with a pitch ----
    virtual void PlayPitched(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, float a_fPitch, bool a_bLoop);
    virtual bool IsSoundPlaying(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex);
    // Attached to a node, with a pitch, its hearing distances and a volume.
    virtual void PlayOnNode(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, CSGLeaf* a_pNode, float a_fPitch,
                            float a_fMinDistance, float a_fMaxDistance, float a_fVolume);

    // ---- Effects and shadows ----
    // An explosion from the effect service's pool of its kind, bounding-owned
    // by a_pOwner; nothing when no node is free.
    virtual void Explode(CKExplosionFxData* a_pData, IKSerializable* a_pOwner, uint8_t a_u8OwnerType,
                         uint16_t a_u16Properties, CVector3 const& a_vPosition);
    virtual void ShadowSpot(CKShadowCpnt* a_pShadow, CSGLeaf* a_pNode, CKShadowGround* a_pGround, bool a_bOn);

    // ---- Pushed objects: ground under points, edges, walkable cells, the camera ----
    virtual IKGrpHero* HeroGroup();  // the game manager's; null without one
    // The ground under each point, as the collision service finds it; state 4 without a service.
    virtual void GroundContact(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut* a_pOut,
                               CVector3 const* a_pPoints, unsigned a_uCount);
    // A body of that radius and height sliding along the ground edges the
    // line crosses (the edges collected anew): 0 untouched, 1 blocked, 2 slid,
    // 3 pushed out; the correction is in a_rOut. 0 without a collision service.
    virtual int SlideOnEdges(CLine const& a_Line, float a_fRadius, float a_fHeight, CSlideGroundEdgeDatasOut& a_rOut);
    // Whether the point's grid cell is walkable for the character; a_rbInGraph
    // false (and the answer false) when no path-finding node holds the point.
    virtual bool IsPointWalkable(CVector3 const& a_vPoint, CPFCharacter const& a_Character, bool& a_rbInGraph);
    virtual void SetCameraTarget(CSGLeaf* a_pTarget);  // at once, the camera's own way
    // ---- What the breakable objects set off ----
    // A point added to the node (a direction or none) and its emitters
    // started; with a_bImpulse a single burst.
    virtual void BurstParticles(CParticlesNodeFx* a_pFx, CVector3 const& a_vPosition, CVector3 const* a_pDirection,
                                bool a_bImpulse);
    // The node turned to look along a_vAt (world up) and its particles sent along it at a_fSpeed.
    virtual void AimParticles(CParticlesNodeFx* a_pFx, CVector3 const& a_vAt, float a_fSpeed);
    // One projectile of the type, no owner, no matrix.
    virtual void FireDebris(IKProjectileType* a_pType, CVector3 const& a_vPosition, CVector3 const& a_vDirection,
                            float a_fSpeed);
    virtual void Quake(CKCameraQuakeDatas const* a_pQuake);  // the camera service's shake
    virtual bool HasBonusGroup();                            // the game manager's level bonus group
    // A bonus of the kind from the game's bonus group at the point; null when none came.
    virtual IKHkBonus* SpawnBonus(uint32_t a_u32Kind, CVector3 const& a_vPosition);
    virtual void LaunchBonus(IKHkBonus* a_pBonus, CVector3 const& a_vVelocity);  // no ground data
    virtual void WakeVolumeForAll(IKBoundingVolume* a_pVolume, bool a_bAwake);  // every collision test
    virtual ICollisionMesh* LeaderGround();  // the ground the player's hero last stood on
    // The heroes of the leaders list (or of the leaders and trackers) standing on the mesh now.
    virtual unsigned HeroesOnGround(ICollisionMesh const* a_pMesh, bool a_bLeadersOnly);
    // The box in path finding in the node of that index and in the nodes its corners are in.
    virtual void SetObstacleWide(uint16_t a_u16Node, CVector3 const& a_vMin, CVector3 const& a_vMax, bool a_bOn);

    static CKMecaOutlet* Services();  // the live services' outlet, shared by every machine
};
