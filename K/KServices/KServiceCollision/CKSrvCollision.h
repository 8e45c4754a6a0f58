// The collision service (1, 2), priority 210: once per running frame it tests
// the level's awake volume pairs and the projectile pool against the target
// groups, fills one contact set per contact and delivers the records to the
// volumes' owners (messages 0x0300 and 0x0301) or hangs them on the volumes
// (volume flag 128). Every per-frame record lives in the object: nothing is
// allocated while playing. Main thread only.
#pragma once

#include <cstdint>

#include "K/KBasic/CLine.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKModule.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceCollision/KIntersections/KIntersections.h"

struct CBBox;
struct CLine;
class CContactToTest;
class CKMeshKluster;
struct CLineCollisionDatas;
struct CWallContactDatasInOut;
class IKFile;
class IKTime;

// A collision record: a list node whose getters read the record's contact set.
class ICollision
{
public:
    virtual IKBoundingVolume* GetBoundingVolume1() const = 0;
    virtual IKBoundingVolume* GetBoundingVolume2() const = 0;
    virtual bool HasContactSet() const = 0;                               // set number not 201, mask not 0
    virtual bool AreResponseParamsActive(uint32_t a_u32Mask) const = 0;   // every bit of a_u32Mask & 15 set
    virtual bool IsResponseParamsMaskEqualTo(uint32_t a_u32Mask) const = 0;  // mask & 15 == a_u32Mask
    virtual float GetUDeltaTime() const = 0;
    virtual float GetdInterpenetration() const = 0;
    virtual CVector3 const* GetNormale12() const = 0;
    virtual CVector3 const* GetWorldContactPoint() const = 0;
    virtual int GetCollisionType() const = 0;  // 0 pair, 1 projectile

    ICollision* m_pNext = nullptr;

protected:
    ~ICollision() = default;  // records live in the service's arrays
};

// The contact-set reads shared by both record kinds, from the set number.
class CCollisionBase : public ICollision
{
public:
    bool HasContactSet() const override;
    bool AreResponseParamsActive(uint32_t a_u32Mask) const override;
    bool IsResponseParamsMaskEqualTo(uint32_t a_u32Mask) const override;
    float GetUDeltaTime() const override;
    float GetdInterpenetration() const override;
    CVector3 const* GetNormale12() const override;
    CVector3 const* GetWorldContactPoint() const override;

protected:
    ~CCollisionBase() = default;
    virtual uint8_t ContactSetNumber() const = 0;
    CContactSet const* ContactSet() const;  // null for 201 (or any number past the sets)
};

class CCollision final : public CCollisionBase
{
public:
    IKBoundingVolume* GetBoundingVolume1() const override;
    IKBoundingVolume* GetBoundingVolume2() const override;
    int GetCollisionType() const override { return 0; }

    CContactToTest* m_pContactToTest = nullptr;

protected:
    uint8_t ContactSetNumber() const override;
};

class CProjectileCollision final : public CCollisionBase
{
public:
    IKBoundingVolume* GetBoundingVolume1() const override;  // the pool projectile's
    IKBoundingVolume* GetBoundingVolume2() const override;  // the target's volume that was hit
    int GetCollisionType() const override { return 1; }

    uint8_t m_ui8ContactSet = c_ui8NoContactSet;
    uint8_t m_ui8Projectile = 0;
    uint16_t m_ui16Target = 0;
    uint8_t m_ui8Volume = 0;

protected:
    uint8_t ContactSetNumber() const override { return m_ui8ContactSet; }
};

// A pair of volumes to test, linked in the awake or the asleep list.
class CContactToTest
{
public:
    static constexpr uint16_t c_u16NoElement = 0xFFFF;
    enum EFlag : uint16_t
    {
        eTypeMask = 0x03,
        eTypePlain = 0,
        eTypeGate = 1,   // a coarse pair: its hit is never reported, it opens its children
        eTypeChild = 2,  // follows its gate (m_pBack) in the awake list
        eRequestSide1 = 0x04,
        eRequestSide2 = 0x08,
        eRequests = 0x0C,
        eAwake = 0x10,  // in the awake list
    };

    unsigned Type() const { return m_ui16Flags & eTypeMask; }

    IKBoundingVolume* m_pBV1 = nullptr;
    IKBoundingVolume* m_pBV2 = nullptr;
    uint16_t m_ui16Element1 = c_u16NoElement;
    uint16_t m_ui16Element2 = c_u16NoElement;
    CContactToTest* m_pNext = nullptr;  // awake: also the record to test after a hit
    CContactToTest* m_pSkip = nullptr;  // awake: the record to test after a miss
    CContactToTest* m_pBack = nullptr;  // a child's gate; a top-level record's gate that skips to it
    uint16_t m_ui16Flags = 0;
    uint8_t m_ui8ContactSet = c_ui8NoContactSet;
    uint8_t m_ui8Priority = 0;
};

// An owner notified of pair collisions: its list of this frame's records.
class CCollisionElement
{
public:
    ICollision* m_pCollisions = nullptr;
    IKSerializable* m_pOwner = nullptr;
    CCollisionElement* m_pNext = nullptr;  // in this frame's list; null when not listed
};

class CProjectileEntry
{
public:
    ICollision* m_pCollisions = nullptr;
    IKBoundingVolume* m_pVolume = nullptr;
};

// A group that projectiles hit: a coarse first volume, then the fine ones.
class CProjectileTarget
{
public:
    static constexpr unsigned c_uMaxVolumes = 16;
    ICollision* m_pCollisions = nullptr;
    IKBoundingVolume* m_apVolumes[c_uMaxVolumes] = {};
    uint8_t m_ui8Count = 0;
};

// A ground passes when its flags share a bit with the include mask and none with the exclude mask.
struct CMasksOfGrdTypeForTests
{
    uint32_t m_ui32Include = 0;
    uint32_t m_ui32Exclude = 0;
};

struct CGroundEdgeDatasOut
{
    static constexpr uint8_t c_u8FlagWall = 1;
    static constexpr uint8_t c_u8FlagEndPoint = 2;

    CVector3 m_vEdgeStart;
    CVector3 m_vEdgeVector;
    CVector3 m_vEdgeNormal;
    float m_fT = 2.0f;  // along the line; 2 for none
    float m_fU = 0.0f;  // along the edge
    float m_fTopGap = 0.0f;
    float m_fBaseGap = 0.0f;
    uint8_t m_ui8Flags = 0;  // other bits are the caller's
};

struct CSlideGroundEdgeDatasOut
{
    static constexpr uint8_t c_u8FlagWall = 1;
    static constexpr uint8_t c_u8FlagSecondEdge = 2;
    static constexpr uint8_t c_u8FlagValid = 4;

    CVector3 m_vCorrection;  // added to the step's end; y is 0
    CVector3 m_vNormal;
    float m_fTopGap = 0.0f;
    float m_fBaseGap = 0.0f;
    float m_fContactHeight = 0.0f;
    uint8_t m_ui8Flags = 0;  // other bits are the caller's
};

// Which of a kluster's meshes the line query tests.
enum ELineCollision_MeshToTest : uint32_t
{
    eLineCollisionGrounds = 1,  // the active grounds
    eLineCollisionWalls = 2,
    eLineCollisionMeshes = 4,
};

struct CWallContactDatasIn
{
    CLine m_Line;  // from the previous position; the new one is origin + direction
    float m_fTolerance = 0.0f;
    uint8_t m_ui8CrossingFlag = 0;  // track the side of a crossed wall
};

extern float* g_pfDeltaTime;
extern CProjectileEntry* g_aProjectile;
extern CProjectileTarget* g_aProjectileTarget;

class CKSrvCollision : public IKService
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 2;
    static constexpr int32_t c_i32Priority = 210;
    static constexpr unsigned c_uContactSets = c_uContactSetCount;
    static constexpr unsigned c_uPairContactSets = c_uPairContactSetCount;
    static constexpr unsigned c_uRecords = 200;
    static constexpr unsigned c_uPoolSize = 50;
    static constexpr unsigned c_uListedVolumes = 400;
    static constexpr unsigned short c_u16MsgPairs = 0x0300;
    static constexpr unsigned short c_u16MsgProjectiles = 0x0301;
    static constexpr uint8_t c_u8FlagAwakeForPairs = 0x01;
    static constexpr uint8_t c_u8FlagProjectileInUse = 0x02;
    static constexpr uint8_t c_u8FlagAwakeForProjectiles = 0x04;
    static constexpr uint8_t c_u8FlagTemporary = 0x08;
    static constexpr uint8_t c_u8FlagTracks = 0x10;
    static constexpr uint8_t c_u8FlagDynamic = 0x20;
    static constexpr uint8_t c_u8FlagUnused = 0x40;
    static constexpr uint8_t c_u8FlagOwnList = 0x80;  // records hang on the volume, no message
    enum EPassFlag : uint32_t
    {
        ePassWake = 1,
        ePassSleep = 2,
    };

    CKSrvCollision();
    ~CKSrvCollision() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKService::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    int InitializeService() override;  // 1; the pool volumes come from the factory
    void DestroyService() override;
    // The level record (level pass only); 0, the service left empty, on data that does not hold together.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the shorter record: no elements, no pairs
    int PostLoad(ESerializationType) override { return 1; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    bool FindNonRecreableInstances(unsigned a_uType, unsigned a_uId, unsigned a_uCount,
                                   IKSerializable**& a_ppOut) override;
    void UpdateInitialize() override;
    void Update(IKTime* a_pTime) override;
    void Destroy() override;

    void FindCollisions();
    void FindProjectilesCollisions();

    void AwakeForCoupleCollisions(IKBoundingVolume* a_pVolume);
    void AsleepForCoupleCollisions(IKBoundingVolume* a_pVolume);
    void AwakeForAllCollisions(IKBoundingVolume* a_pVolume);
    void AsleepForAllCollisions(IKBoundingVolume* a_pVolume);
    void AwakeCoupleForOneCollision(IKBoundingVolume* a_pVolume1, IKBoundingVolume* a_pVolume2);
    void AsleepCoupleForOneCollision(IKBoundingVolume* a_pVolume1, IKBoundingVolume* a_pVolume2);
    bool AwakeElementForOneCollision(IKBoundingVolume* a_pVolume1, IKBoundingVolume* a_pVolume2,
                                     IKSerializable* a_pElement);
    bool AsleepElementForOneCollision(IKBoundingVolume* a_pVolume1, IKBoundingVolume* a_pVolume2,
                                      IKSerializable* a_pElement);
    void AddContactToTestToAwakeList(CContactToTest* a_pRecord);
    void AsleepContactToTestIfNecessary();
    void AwakeContactToTestIfNecessary();
    void LinkCollisionResOnBoundingVolume(IKBoundingVolume* a_pVolume, ICollision* a_pCollision);
    void ResetBVListingCollisionRes();

    IKBoundingVolume* GetProjectile();  // null when the pool is all in use
    void FreeProjectile(IKBoundingVolume* a_pVolume);

    // ---- Line and wall queries (CKSrvCollisionLine.cpp) ------------------------------
    // The closest hit of the segment with the chosen meshes, starting in the
    // first kluster that holds its origin: a hit there ends the query.
    bool FindLineCollision(CLine const& a_Line, CLineCollisionDatas& a_rResult, uint32_t a_u32MeshToTest,
                           bool a_bOneSided, CMasksOfGrdTypeForTests const* a_pMasks);
    // For each entry, the wall closest to the new position (best and second)
    // or the wall the segment crossed.
    void FindWallContact(CWallContactDatasIn const* a_pIn, CWallContactDatasInOut* a_pBest,
                         CWallContactDatasInOut* a_pSecond, uint32_t a_u32Count);
    void FindWallContactOnKlusterList(CKMeshKluster* a_pFirst, CWallContactDatasIn const& a_In,
                                      CWallContactDatasInOut& a_rBest, CWallContactDatasInOut& a_rSecond);
    // A point behind a wall outranks one in front; behind, the deeper wins; in front, the nearer.
    static void ChangeWallDatasIfNecessary(CWallContactDatasInOut const& a_Candidate, CWallContactDatasInOut& a_rBest,
                                           CWallContactDatasInOut& a_rSecond);
    // ---- End of line and wall queries ------------------------------------------------

    // ---- Ground contact ------------------------------------------------------------
    // The ground query (CKSrvCollisionGround.cpp) reads the current level and
    // no state of the service's own. For each
    // point with its record: a record whose sector is gone is reset, then the
    // loaded sectors that contain the point (the current streamed one, then
    // sector 0) are searched; state 4 when none gives contact.
    static void GetGroundContact(struct CGroundContactDatasIn const& a_In, struct CGroundContactDatasInOut* a_pInOut,
                                 CVector3 const* a_pPoints, uint32_t a_u32Count);
    // One sector's klusters from a_pFirst, then each one's active grounds
    // highest first; the first ground that accepts the point wins.
    static bool GetGroundContactOnKlusterList(class CKMeshKluster* a_pFirst, CGroundContactDatasIn const& a_In,
                                              CGroundContactDatasInOut& a_rInOut, CVector3 const& a_vPoint);
    // ---- End of ground contact -----------------------------------------------------

    // ---- Ground edges (CKSrvCollisionEdges.cpp) --------------------------------------
    static constexpr uint16_t c_ui16LastRayId = 0xFFFE;
    // Each collection and line query takes a fresh id; a mesh stamped with it
    // has already been visited. Past the last id every mesh is reset first.
    void AdvanceRayID();
    // Every ground, wall and collision mesh of the loaded sectors back to 0.
    static void ResetAllMeshRayID();

    static constexpr unsigned c_uMaxEdges = 100;  // records the scratch pad holds per collection
    // Candidate edges into the scratch pad: the grounds of the loaded sectors
    // that the box (the line's own box when null) meets, each once. The
    // records last only until another service uses the pad.
    void FindAllPotentialGroundEdgesForIntersection(CLine const& a_Line, float a_fHeight, bool a_bOneSided,
                                                    CMasksOfGrdTypeForTests const* a_pMasks, CBBox const* a_pBox);
    // The same with the edges moved out by the radius.
    void FindAllPotentialGroundEdgesForIntersection(CLine const& a_Line, float a_fRadius, float a_fHeight,
                                                    bool a_bOneSided, CMasksOfGrdTypeForTests const* a_pMasks,
                                                    CBBox const* a_pBox);
    // The first edge the line crosses; without a_bCollect the last records are reused.
    bool FindBestIntersectionWithGroundEdges(CLine const& a_Line, float a_fHeight, CGroundEdgeDatasOut& a_rOut,
                                             bool a_bOneSided, CMasksOfGrdTypeForTests const* a_pMasks,
                                             bool a_bCollect);
    // Also meets the circles of the radius around the edges' end points.
    bool FindBestIntersectionWithGroundEdges(CLine const& a_Line, float a_fRadius, float a_fHeight,
                                             CGroundEdgeDatasOut& a_rOut, bool a_bOneSided,
                                             CMasksOfGrdTypeForTests const* a_pMasks, bool a_bCollect);
    // 0 nothing to correct, 2 slide; the second out gets the stop result.
    int SlideOnGroundEdges(CLine const& a_Line, float a_fHeight, CSlideGroundEdgeDatasOut& a_rOut,
                           CSlideGroundEdgeDatasOut* a_pSecond, CMasksOfGrdTypeForTests const* a_pMasks,
                           bool a_bCollect);
    // Also 3: the body stood or ends inside an edge's band and is pushed out.
    int SlideOnGroundEdges(CLine const& a_Line, float a_fRadius, float a_fHeight, CSlideGroundEdgeDatasOut& a_rOut,
                           CSlideGroundEdgeDatasOut* a_pSecond, CMasksOfGrdTypeForTests const* a_pMasks,
                           bool a_bCollect);
    // The point within the radius band in front of a collected edge (or of an end point).
    bool IsInsideEdgeSpace(CVector3 const& a_vPoint, float a_fRadius, float a_fHeight,
                           CSlideGroundEdgeDatasOut& a_rOut) const;
    bool FindInsideEdgeSpace(CVector3 const& a_vPoint, float a_fRadius, float a_fHeight,
                             CSlideGroundEdgeDatasOut& a_rOut, CMasksOfGrdTypeForTests const* a_pMasks,
                             bool a_bCollect);
    // ---- End of ground edges -----------------------------------------------------------

    uint32_t m_ui32PassFlags = 0;
    uint16_t m_ui16CurrentRayId = 0;
    void* m_pScratchPad = nullptr;
    uint8_t m_ui8EdgeCount = 0;

    IKBaseClass* m_pPoolArray = nullptr;  // the factory's array of the 50 (11, 6)
    CKDynBSphereProjectile* m_apPoolVolumes[c_uPoolSize] = {};  // its volumes in order
    CProjectileEntry m_aProjectiles[c_uPoolSize];
    CProjectileTarget* m_pTargets = nullptr;
    uint16_t m_ui16TargetCount = 0;
    uint8_t m_ui8ProjectilesInUse = 0;
    uint8_t m_ui8ProjectilesWithList = 0;
    uint16_t m_ui16TargetsWithList = 0;

    CContactToTest* m_pAwakeHead = nullptr;
    CContactToTest* m_pAsleepHead = nullptr;
    CCollisionElement* m_pElementListHead = nullptr;

    CContactToTest* m_pContacts = nullptr;
    CCollisionElement* m_pElements = nullptr;
    CCollisionElement m_EndMark;  // closes this frame's element list; never notified
    uint16_t m_ui16ContactCount = 0;
    uint16_t m_ui16ElementCount = 0;

    CContactSet m_aContactSets[c_uContactSets];
    CCollision m_aCollisions[c_uRecords];
    CProjectileCollision m_aProjectileCollisions[c_uRecords];

    uint32_t m_ui32ListedCount = 0;
    IKBoundingVolume* m_apListed[c_uListedVolumes] = {};

    float m_fDeltaTime = 0.0f;
    TIntersectionTest m_aTests[c_iBoundingKindCount][c_iBoundingKindCount] = {};

private:
    void SetGlobals();
    void CollectEdges(CLine const& a_Line, float a_fHeight, float a_fRadius, bool a_bRadius, bool a_bOneSided,
                      CMasksOfGrdTypeForTests const* a_pMasks, CBBox const* a_pBox);
    void ResetLevel();  // frees and empties what Load makes
    void ResetPool();   // the pool's own volumes, none in use
    void EmptyElementList();
    void EmptyProjectileLists();
    bool ReadLevel(IKFile* a_pFile);
    bool CheckLists();  // the lists' shape, before any pass walks them

    void InsertAwake(CContactToTest* a_pRecord);  // without the link rebuild
    void InsertTopLevel(CContactToTest* a_pRecord);
    void RebuildAwakeLinks();  // skip and back from the awake list's order
    bool UnlinkAsleep(CContactToTest* a_pRecord, CContactToTest*& a_rpPredecessor);
    void PushAsleep(CContactToTest* a_pRecord);
    // Puts the awake record at *a_ppLink to sleep with what goes with it;
    // answers the link to go on from.
    CContactToTest** SleepAt(CContactToTest** a_ppLink, CContactToTest** a_ppPreviousLink);
    CContactToTest** PreviousLink(CContactToTest** a_ppLink);
    CContactToTest* FindPair(IKBoundingVolume* a_pVolume1, IKBoundingVolume* a_pVolume2, bool a_bAwake,
                             bool a_bNeedRequest);
    CContactToTest* FindElementSide(IKBoundingVolume* a_pVolume1, IKBoundingVolume* a_pVolume2,
                                    IKSerializable* a_pElement, uint16_t& a_rRequestBit);
    bool Test(IKBoundingVolume* a_pVolume1, IKBoundingVolume* a_pVolume2, unsigned a_uContactSet);
    void ReportProjectileSide(IKBoundingVolume* a_pVolume, ICollision*& a_rpList, unsigned a_uCounter,
                              CProjectileCollision const& a_Record);

    uint8_t* m_pFirstVolumeKinds = nullptr;        // per target, refreshed by each projectile pass
    // Per target, refreshed by each projectile pass: the first volume's centre
    // and radius, read once rather than once a projectile (nothing moves
    // during the pass: the owners hear of it after).
    struct SFirstVolumeSphere
    {
        CVector3 m_vCentre;
        float m_fRadius;
    };
    SFirstVolumeSphere* m_pFirstVolumeSpheres = nullptr;
    uint32_t m_ui32CollisionsUsed = 0;            // pair records handed out this frame
    uint32_t m_ui32ProjectileCollisionsUsed = 0;  // projectile records handed out this frame
};
