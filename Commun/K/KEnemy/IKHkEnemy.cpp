// The enemy hook: level data, the run-time reset, spawning and despawning,
// the shadow and the collision volumes by type.
#include "Commun/K/KEnemy/IKHkEnemy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Commun/K/KEnemy/CKEnemyCpnt.h"
#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "K/KBasic/CLine.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameManager.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CFogBoxNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace
{
// A u8 count, then that many references of the kind (nulls allowed), into a
// fresh array; null for a count of 0.
template <class T>
bool ReadReferenceArray(IKFile* a_pFile, T**& a_rppOut, uint8_t& a_ru8Count, unsigned a_uIdent)
{
    uint8_t u8Count = 0;
    // The count is checked against the file before an array is made for it, so a count the file
    // cannot back costs no allocation.
    if (!KFileReadExact(a_pFile, &u8Count, 1) || !KReferencesFit(a_pFile, u8Count))
    {
        return false;
    }
    // Set to 0 first, so that a failed allocation cannot leave a count that speaks for an array
    // which is not there.
    a_ru8Count = 0;
    // The caller's pointer is not touched here. It is null for a count of 0 because Load runs
    // FreeMemory before the first read.
    if (u8Count == 0)
    {
        return true;
    }
    // The empty parentheses set each slot to null, so an array whose reading breaks off halfway
    // holds no stray pointers. On failure the array stays in the caller's member, where Load's
    // FreeMemory finds it.
    a_rppOut = new (std::nothrow) T*[u8Count]();
    if (!a_rppOut)
    {
        return false;
    }
    a_ru8Count = u8Count;
    for (uint8_t i = 0; i < u8Count; ++i)
    {
        if (!KReadTypedReference(a_pFile, a_rppOut[i], a_uIdent))
        {
            return false;
        }
    }
    return true;
}

template <class T>
void FreeArray(T*& a_rp)
{
    // Deleting null does nothing, and the pointer is null afterwards, so FreeMemory may run any
    // number of times on the same object.
    delete[] a_rp;
    a_rp = nullptr;
}

// Gives null when the yellow pages are not there. Each caller tests the result before using it.
CKSrvCollision* Collision()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
}
}  // namespace

IKHkEnemy::IKHkEnemy()
{
    // An enemy counts as killed from construction on, until SetKilled(false) or another change of
    // the flags clears the bit.
    m_u32Flags |= eLifeKilled;
    m_GroundQuery.m_ui32IncludeMask = 1;
    m_GroundQuery.m_ui32ExcludeMask = 8;
    // A starting size: OnPostSpawn replaces the base character's with the radius of the move
    // component.
    m_PathFinding.m_BaseCharacter.m_fSize = 0.1f;
    m_PathFinding.m_CurrentCharacter.m_fSize = 0.1f;
}

// OnPostSpawn hands the address of the member m_Avoidance to the service, so a component still
// subscribed is taken back before this object's memory goes.
IKHkEnemy::~IKHkEnemy()
{
    if (m_Avoidance.m_u8Subscribed && g_pYellowPages && g_pYellowPages->GetServiceAvoidance())
    {
        g_pYellowPages->GetServiceAvoidance()->UnSubscribe(&m_Avoidance);
    }
    FreeMemory();
}

// Frees the arrays themselves and not the objects their elements refer to. The counts drop to 0
// together with the arrays because the other methods test an index against the count and then use
// the array without a null test.
void IKHkEnemy::FreeMemory()
{
    FreeArray(m_ppObjects);
    FreeArray(m_ppGrounds);
    FreeArray(m_ppVolumes);
    FreeArray(m_pu8VolumesPerType);
    FreeArray(m_pu8FirstVolumePerType);
    FreeArray(m_ppAttackVolumes);
    FreeArray(m_pAttackRecords);
    FreeArray(m_pu32AttackValues);
    FreeArray(m_pvAttackOffsets);
    FreeArray(m_ppHotSpots);
    FreeArray(m_ppParticles);
    FreeArray(m_ppTrails);
    FreeArray(m_ppFogBoxes);
    m_u8ObjectCount = m_u8GroundCount = m_u8VolumeCount = m_u8VolumeTypeCount = 0;
    m_u8AttackCount = m_u8HotSpotCount = m_u8ParticleCount = m_u8TrailCount = m_u8FogBoxCount = 0;
}

// Reads the level data in file order, and for another serialization type stops after the base
// class. The counts, volume runs and attack carriers are checked here once, and later methods
// index by them without checking again. On failure the arrays are all freed and the answer is 0.
int IKHkEnemy::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKHook::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Arrays from an earlier load go first; otherwise they would leak, and an array with a count
    // of 0 in the new file would keep its old pointer.
    FreeMemory();
    auto fail = [this]() {
        FreeMemory();
        return 0;
    };
    // 1-4.
    if (!KReadTypedReference(a_pFile, m_pAnimationDictionary, CAnimationDictionary::c_uIdent) ||
        !ReadReferenceArray(a_pFile, m_ppObjects, m_u8ObjectCount, CSGLeaf::c_uIdent) ||
        !ReadReferenceArray(a_pFile, m_ppGrounds, m_u8GroundCount, ICollisionMesh::c_uIdent) ||
        !ReadReferenceArray(a_pFile, m_ppVolumes, m_u8VolumeCount, IKBoundingVolume::c_uIdent))
    {
        return fail();
    }
    // 5. Volume types: each type's run must lie in the volume array.
    uint8_t u8Types = 0;
    // Each type takes two bytes, a volume count and a first index, so 3 types need 6 bytes. The
    // file holds all the counts first and then all the first indices.
    if (!KFileReadExact(a_pFile, &u8Types, 1) || !KFileHasBytesLeft(a_pFile, 2u * u8Types))
    {
        return fail();
    }
    if (u8Types)
    {
        m_pu8VolumesPerType = new (std::nothrow) uint8_t[u8Types];
        m_pu8FirstVolumePerType = new (std::nothrow) uint8_t[u8Types];
        if (!m_pu8VolumesPerType || !m_pu8FirstVolumePerType ||
            !KFileReadExact(a_pFile, m_pu8VolumesPerType, u8Types) ||
            !KFileReadExact(a_pFile, m_pu8FirstVolumePerType, u8Types))
        {
            return fail();
        }
        for (uint8_t t = 0; t < u8Types; ++t)
        {
            // With 6 volumes, a run that starts at 4 and has 3 volumes ends at 7 and is refused;
            // one with 2 ends at 6 and passes. The sum is formed wider than a byte, so 200 + 100
            // counts as 300 and does not wrap.
            if (unsigned(m_pu8FirstVolumePerType[t]) + m_pu8VolumesPerType[t] > m_u8VolumeCount)
            {
                return fail();
            }
        }
    }
    // Set after the runs have been checked, so the ByType methods do not see a type whose run is
    // still unchecked.
    m_u8VolumeTypeCount = u8Types;
    // 6. Attack volumes: 5 + 4 + 12 bytes each.
    uint8_t u8Attacks = 0;
    if (!KFileReadExact(a_pFile, &u8Attacks, 1) || !KFileHasBytesLeft(a_pFile, 21u * u8Attacks))
    {
        return fail();
    }
    if (u8Attacks)
    {
        // The volumes start as null: they are not in the file, and EnableProjectile takes each
        // from the collision service when it is first needed.
        m_ppAttackVolumes = new (std::nothrow) IKBoundingVolume*[u8Attacks]();
        m_pAttackRecords = new (std::nothrow) SAttackRecord[u8Attacks];
        m_pu32AttackValues = new (std::nothrow) uint32_t[u8Attacks];
        m_pvAttackOffsets = new (std::nothrow) CVector3[u8Attacks];
        if (!m_ppAttackVolumes || !m_pAttackRecords || !m_pu32AttackValues || !m_pvAttackOffsets)
        {
            return fail();
        }
        // The count is set once all four arrays exist. The file groups them by kind: two attacks
        // are 10 bytes of records, then 8 of values, then 24 of offsets.
        m_u8AttackCount = u8Attacks;
        for (uint8_t i = 0; i < u8Attacks; ++i)
        {
            // The 5 bytes are unpacked by hand, so the layout of SAttackRecord in memory need not
            // match the file. The last two bytes are signed: 0xFF becomes -1.
            uint8_t au8Record[5];
            if (!KFileReadExact(a_pFile, au8Record, 5))
            {
                return fail();
            }
            SAttackRecord& r = m_pAttackRecords[i];
            std::memcpy(&r.m_u16Properties, au8Record, 2);
            r.m_u8Kind = au8Record[2];
            r.m_i8Object = int8_t(au8Record[3]);
            r.m_i8HotSpot = int8_t(au8Record[4]);
        }
        if (!KFileReadExact(a_pFile, m_pu32AttackValues, 4u * u8Attacks) ||
            !KFileReadExact(a_pFile, m_pvAttackOffsets, 12u * u8Attacks))
        {
            return fail();
        }
    }
    // 7-11.
    if (!ReadReferenceArray(a_pFile, m_ppHotSpots, m_u8HotSpotCount, CSGHotSpot::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pSoundDictionary, CKSoundDictionaryID::c_uIdent) ||
        !ReadReferenceArray(a_pFile, m_ppParticles, m_u8ParticleCount, CParticlesNodeFx::c_uIdent) ||
        !ReadReferenceArray(a_pFile, m_ppTrails, m_u8TrailCount, CTrailNodeFx::c_uIdent) ||
        !ReadReferenceArray(a_pFile, m_ppFogBoxes, m_u8FogBoxCount, CFogBoxNodeFx::c_uIdent))
    {
        return fail();
    }
    // Each attack's carrier must exist.
    for (uint8_t i = 0; i < m_u8AttackCount; ++i)
    {
        SAttackRecord const& r = m_pAttackRecords[i];
        // This waits until here because the hot spots come after the attacks in the file. An
        // object index other than -1 decides alone and must lie in the object array. With -1 the
        // hot spot decides: -1 and -2 are the special carriers that EnableProjectile knows, and
        // other values must be a valid index. With 3 objects, object 3 is refused, while object -1
        // with hot spot -2 passes.
        bool const bCarrier = r.m_i8Object != -1 ? r.m_i8Object >= 0 && r.m_i8Object < m_u8ObjectCount
                                                 : r.m_i8HotSpot == -1 || r.m_i8HotSpot == -2 ||
                                                       (r.m_i8HotSpot >= 0 && r.m_i8HotSpot < m_u8HotSpotCount);
        if (!bCarrier)
        {
            return fail();
        }
    }
    // 12-21.
    float fRadius = 0.0f;
    // The reads are chained so that they run in file order and stop at the first that fails.
    // Reordering the terms would change the file format.
    if (!KFileReadExact(a_pFile, &m_u8EnemyType, 1) || !KReadReference(a_pFile, m_pSquad) ||
        !KReadReference(a_pFile, m_pSecondReference) || !KFileReadExact(a_pFile, &m_vPosition, 12) ||
        m_PathFinding.Load(a_pFile, a_eType) != 1 || !KFileReadExact(a_pFile, &fRadius, 4) ||
        !KReadTypedReference(a_pFile, m_pEnemyCpnt, CKEnemyCpnt::c_uIdent) ||
        !KFileReadExact(a_pFile, &m_SquadPlace, sizeof(m_SquadPlace)) ||
        !KFileReadExact(a_pFile, &m_u32SquadFlags, 4) ||
        !KReadTypedReference(a_pFile, m_pShadowCpnt, c_uShadowCpntIdent))
    {
        // Reads before the failing one may have set these pointers. FreeMemory deals with arrays
        // alone, so they are cleared here.
        m_pSquad = m_pSecondReference = nullptr;
        m_pEnemyCpnt = nullptr;
        m_pShadowCpnt = nullptr;
        return fail();
    }
    m_vMotion = g_nullVector;
    // The radius goes through a local, so a failed load leaves the avoidance component's radius as
    // it was.
    m_Avoidance.m_fRadius = fRadius;
    m_Avoidance.m_pNode = nullptr;
    return 1;
}

int IKHkEnemy::PostLoad(ESerializationType a_eType)
{
    if (IKHook::PostLoad(a_eType) != 1)
    {
        return 0;
    }
    if (a_eType == eSerializationLevel)
    {
        // Initialize works from m_vPosition, which Load has filled by this point.
        Initialize();
    }
    return 1;
}

// Forgets the ground underfoot. With no mesh, the next StickToGround does not let a moving ground
// carry the enemy, and UpdateShadow switches the shadow off.
void IKHkEnemy::ClearContact()
{
    m_GroundContact.m_pMesh = nullptr;
    m_GroundContact.m_i32FaceIndex = -1;
    m_GroundContact.m_i32State = CGroundContactDatasInOut::eStateNoGround;
    m_GroundContact.m_ui8Sector = 0;
}

// Puts the run-time state back to its start. It runs both after a level load and at each spawn, so
// nothing from an earlier life, such as a deepened ground search or an old contact, reaches the
// next one.
void IKHkEnemy::Initialize()
{
    // These are the depths for an enemy that is not falling. StickToGround adds the height of a
    // fall to the same 0.2 and 2.0.
    m_GroundQuery.m_fFirstDepthTolerance = 0.2f;
    m_GroundQuery.m_fSecondDepthTolerance = 2.0f;
    m_GroundQuery.m_ui32IncludeMask = 1;
    m_GroundQuery.m_ui32ExcludeMask = 8;
    ClearContact();
    m_fFallThreshold = 0.5f;
    m_fKindValue = 0.0f;
    m_u64KindValue = 0;
    m_ShadowSpot.m_u8InUse = 0;
    // With both positions equal, the first StickToGround sees no drop, and a step back leads to
    // the spawn point and not to a place from before.
    m_vPreviousPosition = m_vPosition;
    m_vMotion = g_nullVector;
    m_Avoidance.m_pNode = GetSceneLeaf();
    m_PathFinding.ResetCurrentPosition(m_vPosition);
}

void IKHkEnemy::Start()
{
    IKHook::Start();
    if (CSGLeaf* pLeaf = GetSceneLeaf())
    {
        // The scene leaf's local matrix overrides the position from the level file. An enemy
        // without a leaf keeps the loaded one.
        m_vPosition = CVector3(pLeaf->LocalMatrix().pos);
    }
}

// The addresses of the members are handed out under a common pointer type, so the caller must cast
// the result back to the type that belongs to the identifier it asked for. The move component
// lives inside m_pEnemyCpnt and is null when that is missing.
IKComponent* IKHkEnemy::GetComponent(unsigned a_uIdent)
{
    switch (a_uIdent)
    {
    case c_uSquadPlaceIdent:
        return reinterpret_cast<IKComponent*>(&m_SquadPlace);
    case c_uAvoidanceIdent:
        return reinterpret_cast<IKComponent*>(&m_Avoidance);
    case c_uMoveIdent:
        return m_pEnemyCpnt ? reinterpret_cast<IKComponent*>(&m_pEnemyCpnt->m_Move) : nullptr;
    default:
        return nullptr;
    }
}

void IKHkEnemy::SetKilled(bool a_bKilled)
{
    m_u32Flags = a_bKilled ? m_u32Flags | eLifeKilled : m_u32Flags & ~uint32_t(eLifeKilled);
}

CKHkMoveCpnt* IKHkEnemy::GetMoveCpnt() const
{
    return m_pEnemyCpnt ? &m_pEnemyCpnt->m_Move : nullptr;
}

// Without a component the radius is 0, and the path-finding threshold that OnPostSpawn works out
// from it is 0 as well.
float IKHkEnemy::GetRadius() const
{
    return m_pEnemyCpnt ? m_pEnemyCpnt->m_Move.m_Tuning.m_fRadius : 0.0f;
}

IKGrpEnemy* IKHkEnemy::GetGroupEnemy()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    // The enemy group is looked up in the game manager's slot 0 and checked for its kind. Null
    // means no manager or no such group, and the spawn methods then leave the spawned list alone.
    return pManager ? KReferenceOfKind<IKGrpEnemy>(pManager->m_apLevelObjects[0], IKGrpEnemy::c_uIdent) : nullptr;
}

// Enters the enemy into the group's list and the avoidance service, then sizes its path finding
// and switches the shadow on. OnPreDespawn undoes these steps, so the two belong in pairs.
void IKHkEnemy::OnPostSpawn()
{
    if (IKGrpEnemy* pGroup = GetGroupEnemy())
    {
        pGroup->AddEnemyToList(this);
    }
    // Runs before Subscribe because it sets the avoidance component's node, so the service
    // receives a component that already knows its scene leaf.
    Initialize();
    if (CKSrvAvoidance* pAvoidance = g_pYellowPages ? g_pYellowPages->GetServiceAvoidance() : nullptr)
    {
        pAvoidance->Subscribe(&m_Avoidance);
    }
    m_u32Flags &= ~uint32_t(eLifeCleared08 | eLifeDespawnedKilled);
    float const r = GetRadius();
    m_PathFinding.m_BaseCharacter.m_fSize = r;
    // The tolerance is the smallest of the radius, what the radius leaves of 1, and half a cell,
    // and it is stored squared. If half a cell is not the smallest, a radius of 0.3 gives 0.3 and
    // a threshold of 0.09, and a radius of 0.8 gives 0.2 and 0.04.
    float const fTolerance = std::min({r, 1.0f - r, g_fPFHalfFixedCellSize});
    m_PathFinding.m_fThreshold = fTolerance * fTolerance;
    m_ShadowSpot.m_u8InUse = 0;
    ActiveShadow();
}

// Takes the enemy out of whatever holds its address or a slot for it. The list, avoidance, shadow
// and path slot come first because they can be released without a group; the fog boxes need the
// group to tell how many this enemy type uses.
void IKHkEnemy::OnPreDespawn()
{
    IKGrpEnemy* pGroup = GetGroupEnemy();
    if (pGroup)
    {
        pGroup->RemoveEnemyToList(this);
    }
    if (CKSrvAvoidance* pAvoidance = g_pYellowPages ? g_pYellowPages->GetServiceAvoidance() : nullptr)
    {
        pAvoidance->UnSubscribe(&m_Avoidance);
    }
    DesactiveShadow();
    m_PathFinding.ReleasePFSlot();
    if (!pGroup)
    {
        return;
    }
    // Give back this enemy's fog-box entries: the last entry moves into the
    // freed one by value, each entry keeping the matrix it owns.
    for (unsigned k = 0; k < pGroup->GetNumberOfFogBox(m_u8EnemyType) && k < m_u8FogBoxCount; ++k)
    {
        CFogBoxNodeFx* pFog = m_ppFogBoxes[k];
        if (!pFog || !pFog->m_pSubs)
        {
            continue;
        }
        // The test comes before the decrement, so the unsigned index ends cleanly at 0 and a box
        // with no entries is skipped. The break below ends the search at the first match, so one
        // entry per box is given back.
        for (uint32_t i = pFog->m_ui32SubsInUse; i-- > 0;)
        {
            CFogBoxNodeFx::SSub& sub = pFog->m_pSubs[i];
            if (sub.m_pOwner != this)
            {
                continue;
            }
            // With 4 entries in use and this enemy's at 1, the count drops to 3, entry 3 is copied
            // over entry 1, and entry 3 loses its owner. The entries in use thus stay together at
            // the front.
            uint32_t const uLast = --pFog->m_ui32SubsInUse;
            CFogBoxNodeFx::SSub& last = pFog->m_pSubs[uLast];
            if (i != uLast)
            {
                if (sub.m_pMatrix && last.m_pMatrix)
                {
                    std::memcpy(static_cast<void*>(sub.m_pMatrix), last.m_pMatrix, sizeof(CMatrix34));
                }
                sub.m_pOwner = last.m_pOwner;
            }
            last.m_pOwner = nullptr;
            pFog->ExternSwitchOff(i);
            break;
        }
    }
}

void IKHkEnemy::RespawnPosition(CVector3 a_vPosition, CVector3 a_vDirection, unsigned char)
{
    // The previous position is left as it was. When a spawn follows, Initialize copies the new
    // position into it, so the jump does not count as movement.
    m_vPosition = a_vPosition;
    if (CSGLeaf* pLeaf = GetSceneLeaf())
    {
        pLeaf->SetLocalAtWithRespectToUp(a_vDirection, g_unitYVector);
    }
}

void IKHkEnemy::ActiveShadow()
{
    CKSrvShadow* pShadow = g_pYellowPages ? g_pYellowPages->GetServiceShadow() : nullptr;
    // A spot already in use is left alone, so UpdateShadow can call this each time without
    // resetting the values it has worked out.
    if (!m_pShadowCpnt || m_ShadowSpot.m_u8InUse)
    {
        return;
    }
    if (pShadow)
    {
        pShadow->ActiveShadowSpot(m_pShadowCpnt, GetSceneLeaf(), &m_ShadowSpot, false, nullptr, false);
    }
    // Starting values, with the shadow flat at the enemy's own position, until UpdateShadow has a
    // ground to project on. The spot is marked in use even when there is no service.
    m_ShadowSpot.m_vPoint = m_vPosition;
    m_ShadowSpot.m_vNormal = g_unitYVector;
    m_ShadowSpot.m_fHeight = 0.0f;
    m_ShadowSpot.m_u8InUse = 1;
}

void IKHkEnemy::DesactiveShadow()
{
    // The in-use mark makes a second call harmless. It pairs with the mark set in ActiveShadow, so
    // each activation is undone at most once.
    if (!m_pShadowCpnt || !m_ShadowSpot.m_u8InUse)
    {
        return;
    }
    if (CKSrvShadow* pShadow = g_pYellowPages ? g_pYellowPages->GetServiceShadow() : nullptr)
    {
        pShadow->DesactiveShadowSpot(GetSceneLeaf(), m_pShadowCpnt);
    }
    m_ShadowSpot.m_u8InUse = 0;
}

void IKHkEnemy::PlayPointListFX(unsigned int a_uIndex, CVector3 a_vPoint, bool a_bImpulse)
{
    // An index past the loaded particles and an empty slot both end up as null, and the call then
    // does nothing.
    CParticlesNodeFx* pEffect = a_uIndex < m_u8ParticleCount ? m_ppParticles[a_uIndex] : nullptr;
    if (!pEffect)
    {
        return;
    }
    pEffect->AddPointToList(&a_vPoint, nullptr);
    if (a_bImpulse)
    {
        pEffect->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
    }
    pEffect->ActivateEmitter(true);
}

void IKHkEnemy::UpdateShadow()
{
    CGround* pGround = m_GroundContact.m_pMesh;
    if (!pGround || (pGround->m_ui16Flags & 0x40))
    {
        DesactiveShadow();
        return;
    }
    // This has to come before the projection: when it switches the shadow on, it fills the spot
    // with its starting values, which would overwrite the projected point and normal.
    ActiveShadow();
    if (m_GroundContact.m_i32State != CGroundContactDatasInOut::eStateNoGround)
    {
        m_GroundContact.ComputeWorldProjectionOnGround(m_ShadowSpot.m_vPoint);
        m_GroundContact.ComputeWorldNormalOfGroundFace(m_ShadowSpot.m_vNormal);
        m_ShadowSpot.m_fHeight = m_GroundContact.m_fDistance;
    }
}

void IKHkEnemy::AwakeBV(unsigned char a_u8Index)
{
    CKSrvCollision* pCollision = Collision();
    // Load allows null references in the volume array, so the element is tested as well as the
    // index. A bad index is ignored.
    if (pCollision && a_u8Index < m_u8VolumeCount && m_ppVolumes[a_u8Index])
    {
        pCollision->AwakeForAllCollisions(m_ppVolumes[a_u8Index]);
    }
}

void IKHkEnemy::AsleepBV(unsigned char a_u8Index)
{
    CKSrvCollision* pCollision = Collision();
    if (pCollision && a_u8Index < m_u8VolumeCount && m_ppVolumes[a_u8Index])
    {
        pCollision->AsleepForAllCollisions(m_ppVolumes[a_u8Index]);
    }
}

void IKHkEnemy::AwakeBVByType(unsigned char a_u8Type)
{
    // The type is tested in the loop condition ahead of the array read, so an unknown type runs no
    // pass at all. A type with first index 2 and 3 volumes wakes volumes 2, 3 and 4.
    for (unsigned i = 0; a_u8Type < m_u8VolumeTypeCount && i < m_pu8VolumesPerType[a_u8Type]; ++i)
    {
        // The cast loses nothing: Load has made sure that first index plus count stays within the
        // volume count, which is itself a byte.
        AwakeBV(static_cast<unsigned char>(m_pu8FirstVolumePerType[a_u8Type] + i));
    }
}

void IKHkEnemy::AsleepBVByType(unsigned char a_u8Type)
{
    for (unsigned i = 0; a_u8Type < m_u8VolumeTypeCount && i < m_pu8VolumesPerType[a_u8Type]; ++i)
    {
        AsleepBV(static_cast<unsigned char>(m_pu8FirstVolumePerType[a_u8Type] + i));
    }
}

void IKHkEnemy::DisablePropertiesBVByType(unsigned char a_u8Type, unsigned short a_u16Bits)
{
    for (unsigned i = 0; a_u8Type < m_u8VolumeTypeCount && i < m_pu8VolumesPerType[a_u8Type]; ++i)
    {
        // The volume array is indexed here without a bounds test and relies on Load's check of
        // each type's run. A null volume is passed over.
        if (IKBoundingVolume* pVolume = m_ppVolumes[m_pu8FirstVolumePerType[a_u8Type] + i])
        {
            // Clears the given bits and keeps the rest: 0x0007 with bits 0x0002 becomes 0x0005.
            // The complement is computed as int, hence the cast back to 16 bits.
            pVolume->m_ui16BVProperties &= uint16_t(~a_u16Bits);
        }
    }
}

void IKHkEnemy::EnablePropertiesBVByType(unsigned char a_u8Type, unsigned short a_u16Bits)
{
    for (unsigned i = 0; a_u8Type < m_u8VolumeTypeCount && i < m_pu8VolumesPerType[a_u8Type]; ++i)
    {
        if (IKBoundingVolume* pVolume = m_ppVolumes[m_pu8FirstVolumePerType[a_u8Type] + i])
        {
            pVolume->m_ui16BVProperties |= a_u16Bits;
        }
    }
}

namespace
{
// The borders belong to the box, so a point lying exactly on a face is inside.
bool InBox(CBBox const& a_Box, CVector3 const& a_v)
{
    return a_v.x >= a_Box.m_vMin.x && a_v.x <= a_Box.m_vMax.x && a_v.y >= a_Box.m_vMin.y && a_v.y <= a_Box.m_vMax.y &&
           a_v.z >= a_Box.m_vMin.z && a_v.z <= a_Box.m_vMax.z;
}

constexpr unsigned c_uMovingGroundID = 19;
// This bit is tested in the path component's m_u32Status, while c_u32PFSimple below is tested in
// its m_u32Flags. The two are not interchangeable.
constexpr uint32_t c_u32PFCrossing = 0x40;
constexpr uint32_t c_u32PFSimple = 0x400;
}  // namespace

// The zone is the parent of the enemy's squad. The answer is null without a squad, with a
// reference of another kind, or when the parent is no fight zone; StickToGround then sets no area
// limit.
CKGrpFightZone* IKHkEnemy::GetFightZone() const
{
    auto* pSquad = KReferenceOfKind<CKGrpSquad>(m_pSquad, CKGrpSquad::c_uIdent);
    return pSquad ? KReferenceOfKind<CKGrpFightZone>(pSquad->GetParent(), CKGrpFightZone::c_uIdent) : nullptr;
}

// True means the new position may stand. False means the enemy was put back to its previous
// position or, where that is no way out, marked killed; StickToGround then ends its step.
bool IKHkEnemy::ValidateOnPathGraph()
{
    CKSrvPathFinding* pService = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
    CKPathFindingCpnt& f = m_PathFinding;
    // A crossing enemy is let through unchecked unless its simple flag is set. One that has both
    // bits goes through the checks below, with a change of node allowed.
    bool const bCrossing = (f.m_u32Status & c_u32PFCrossing) != 0;
    // A level without a graph has none to keep to (no node 0).
    if (!pService || !pService->GetNode(0) || (bCrossing && !(f.m_u32Flags & c_u32PFSimple)))
    {
        return true;
    }
    int16_t const i16Node = f.m_CurrentPosition.m_i16NodeIndex;
    CPFPoint point{m_vPosition, i16Node};
    // The call updates the node index inside the point, which is why point is compared with
    // i16Node further down. When the new position has no node, the previous one is tried; if that
    // has none either, there is nowhere to return to and the enemy is killed.
    if (!pService->UpdateGraphNodeIndex(point))
    {
        CPFPoint previous{m_vPreviousPosition, i16Node};
        if (pService->UpdateGraphNodeIndex(previous))
        {
            m_vPosition = m_vPreviousPosition;
        }
        else
        {
            SetKilled(true);
        }
        return false;
    }
    // Leaving the node is reserved for a crossing. An enemy in node 3 whose step ends in node 4
    // goes back if it is not crossing.
    if (point.m_i16NodeIndex != i16Node && !bCrossing)
    {
        m_vPosition = m_vPreviousPosition;
        return false;
    }
    if (pService->IsPointInGridWalkable(point, f.m_BaseCharacter))
    {
        return true;
    }
    CKPFGraphNode const* pNode = pService->GetNode(point.m_i16NodeIndex);
    CPFPoint previous{m_vPreviousPosition, point.m_i16NodeIndex};
    // The previous position is tested against the node of the new one, which differs after a
    // crossing. Its bounds are checked first, so the grid test is made for a point inside that
    // node.
    if (pNode && InBox(pNode->m_Area.m_Bounds, m_vPreviousPosition) &&
        pService->IsPointInGridWalkable(previous, f.m_BaseCharacter))
    {
        m_vPosition = m_vPreviousPosition;
        if (bCrossing)
        {
            // After a crossing, the node the path component holds may no longer fit, so it is told
            // to start again from the restored position.
            f.ResetCurrentPosition(m_vPosition);
        }
        return false;
    }
    // A thin enemy may still stand there: only then does it go on.
    f.m_BaseCharacter.m_fSize = 0.0f;
    bool const bThin = pNode && InBox(pNode->m_Area.m_Bounds, m_vPosition) &&
                       pService->IsPointInGridWalkable(point, f.m_BaseCharacter);
    // The size of 0 holds for the one test above. It must be put back before either return, or
    // later grid tests would treat the enemy as having no width.
    f.m_BaseCharacter.m_fSize = GetRadius();
    if (!bThin)
    {
        SetKilled(true);
        return false;
    }
    return true;
}

// Slides the step from a_vFrom to the current position along the ground edges and returns the
// service's result, or 0 without a service. Results 2 and 3 move the enemy here; the callers
// decide what 0 and 1 mean.
int IKHkEnemy::SlideFromTo(CVector3 const& a_vFrom)
{
    CKSrvCollision* pCollision = Collision();
    if (!pCollision)
    {
        return 0;
    }
    CLine line;
    line.m_vOrigin = a_vFrom;
    // The direction is the full step and is not normalised, so the line ends at the enemy's
    // position: from x 1.0 to x 1.5 it is 0.5 long.
    line.m_vDirection = CVector3(m_vPosition.x - a_vFrom.x, m_vPosition.y - a_vFrom.y, m_vPosition.z - a_vFrom.z);
    float const fRadius = m_GroundQuery.m_fSecondDepthTolerance;
    int const iResult = pCollision->SlideOnGroundEdges(line, fRadius, fRadius, m_Slide, nullptr, nullptr, true);
    if (iResult == 2 || iResult == 3)
    {
        // The correction is applied in the horizontal plane alone. The height goes back to the
        // previous one, since the step had ended off usable ground.
        m_vPosition.x += m_Slide.m_vCorrection.x;
        m_vPosition.z += m_Slide.m_vCorrection.z;
        m_vPosition.y = m_vPreviousPosition.y;
    }
    return iResult;
}

// Finds a start for the slide on the circle through the box's corners seen from above, on the
// enemy's side. For a box 6 by 8 around the origin the radius is 0.5 * sqrt(36 + 64) = 5, so an
// enemy at x 2, z 0 gets a start at x 5, z 0.
CVector3 IKHkEnemy::MovingGroundSlideStart(CBBox const& a_Box, CVector3 const& a_vPosition, float a_fHeight)
{
    float const cx = 0.5f * (a_Box.m_vMin.x + a_Box.m_vMax.x);
    float const cz = 0.5f * (a_Box.m_vMin.z + a_Box.m_vMax.z);
    float const ex = a_Box.m_vMax.x - a_Box.m_vMin.x;
    float const ez = a_Box.m_vMax.z - a_Box.m_vMin.z;
    float const r = 0.5f * std::sqrt(ex * ex + ez * ez);
    float const dx = a_vPosition.x - cx;
    float const dz = a_vPosition.z - cz;
    float const fLength = std::sqrt(dx * dx + dz * dz);
    CVector3 vStart(cx, a_fHeight, cz);
    // An enemy exactly above the centre gives no direction to go in. The start then stays at the
    // centre, and a division by zero is avoided.
    if (fLength > 0.0f)
    {
        vStart.x += dx / fLength * r;
        vStart.z += dz / fLength * r;
    }
    return vStart;
}

// Checks the new position against the fight zone and the path graph, then puts the enemy on the
// ground or slides it along the edges. False means the step was refused and the enemy was put back
// or killed. The order matters: the ground search runs on a position that has passed the first two
// checks.
bool IKHkEnemy::StickToGround()
{
    // 1-2. The fight zone's area; an enemy with no zone above it has none to keep to.
    m_u32Flags &= ~uint32_t(eLifeFell);
    if (CKGrpFightZone const* pZone = GetFightZone(); pZone && !InBox(pZone->m_AreaBox, m_vPosition))
    {
        // Going back helps if the previous position was inside the zone. An enemy that was outside
        // before as well has no valid place to return to and is killed.
        if (InBox(pZone->m_AreaBox, m_vPreviousPosition))
        {
            m_vPosition = m_vPreviousPosition;
        }
        else
        {
            SetKilled(true);
        }
        return false;
    }
    // 3. The path-finding graph.
    if (!ValidateOnPathGraph())
    {
        return false;
    }
    // 4. A moving ground carries the enemy.
    CGround* pGround = m_GroundContact.m_pMesh;
    // This is still the contact from the previous call, or the cleared one: it tells what the
    // enemy stood on before this step.
    bool const bWasMoving = pGround && pGround->GetClassID() == c_uMovingGroundID;
    if (bWasMoving)
    {
        CVector3 vCarried;
        m_GroundContact.ComputeWorldProjectionOnGround(vCarried);
        // The height follows the ground's own movement, with 0.1 added so that the search below
        // starts just above the surface.
        m_vPosition.y = vCarried.y + 0.1f;
    }
    // 5. A fall deepens the search.
    float const d = m_vPreviousPosition.y - m_vPosition.y;
    if (d > 0.0f)
    {
        // A fast fall could otherwise pass below the search depth. Dropping from 5.0 to 3.5 gives
        // d = 1.5 and depths of 1.7 and 3.5.
        m_GroundQuery.m_fFirstDepthTolerance = d + 0.2f;
        m_GroundQuery.m_fSecondDepthTolerance = d + 2.0f;
    }
    // 6.
    float const fOldHeight = m_vPosition.y;
    CKSrvCollision::GetGroundContact(m_GroundQuery, &m_GroundContact, &m_vPosition, 1);
    // The search may have found another mesh, so the pointer and the moving test are taken again.
    // The values from before it describe the old ground.
    pGround = m_GroundContact.m_pMesh;
    bool const bMoving = pGround && pGround->GetClassID() == c_uMovingGroundID;
    switch (m_GroundContact.m_i32State)
    {
    case CGroundContactDatasInOut::eStateAbove:
        if (bMoving)
        {
            m_GroundContact.ComputeWorldProjectionOnGround(m_vPosition);
        }
        else
        {
            m_vPosition = m_GroundContact.m_v3Projection;
            // fOldHeight was saved before the search because m_vPosition has just been
            // overwritten. With the threshold at 0.5, a drop from 3.0 to 2.4 counts as a fall and
            // one to 2.6 does not. The mark is cleared at the start of each call, so it speaks for
            // this step alone.
            if (fOldHeight - m_GroundContact.m_v3Projection.y >= m_fFallThreshold)
            {
                m_u32Flags |= eLifeFell;
            }
        }
        break;
    case CGroundContactDatasInOut::eStateBelow:
        if (bMoving)
        {
            m_GroundContact.ComputeWorldProjectionOnGround(m_vPosition);
        }
        else
        {
            m_vPosition = m_GroundContact.m_v3Projection;
        }
        break;
    case CGroundContactDatasInOut::eStateDeepBelow:
        if (bMoving)
        {
            // The slide starts from outside the moving ground's box and not from the previous
            // position, which the ground may have moved over in the meantime.
            int const iResult =
                SlideFromTo(MovingGroundSlideStart(pGround->m_oBBox, m_vPosition, m_vPreviousPosition.y));
            if (iResult == 0)
            {
                m_GroundContact.ComputeWorldProjectionOnGround(m_vPosition);
            }
            else
            {
                if (iResult == 1)
                {
                    m_vPosition = m_vPreviousPosition;
                }
                // The enemy was slid off or put back, so it no longer stands on this ground.
                // Clearing the contact keeps the next call from carrying it along.
                ClearContact();
            }
        }
        else
        {
            int const iResult = SlideFromTo(m_vPreviousPosition);
            if (iResult == 1)
            {
                m_vPosition = m_vPreviousPosition;
                return false;
            }
            // Result 0 puts the enemy on the ground that was found. For 2 and 3, SlideFromTo has
            // already set the position.
            if (iResult == 0)
            {
                m_vPosition = m_GroundContact.m_v3Projection;
            }
        }
        break;
    case CGroundContactDatasInOut::eStateNoGround:
    {
        int const iResult = SlideFromTo(m_vPreviousPosition);
        // Here 0 also means going back, unlike in the case above: with no ground found there is no
        // projection to stand on.
        if (iResult == 0 || iResult == 1)
        {
            m_vPosition = m_vPreviousPosition;
            return false;
        }
        break;
    }
    default:
        break;
    }
    return true;
}

namespace
{
// The root of sector 0, or null when the level, the sector or a root of branch type is missing.
CSGBranch* CommonSectorRoot()
{
    CKLevel* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr;
    CKSector* pSector = pLevel ? pLevel->GetSector(0) : nullptr;
    return pSector ? dynamic_cast<CSGBranch*>(pSector->m_pSectorRoot) : nullptr;
}
}  // namespace

// Arms one attack: takes a volume from the collision service if the slot is empty, hangs it on the
// carrier named by the record, and fills in the attack's data. The volume stays in the slot until
// DisableProjectile gives it back, so enabling again reuses it.
void IKHkEnemy::EnableProjectile(unsigned char a_u8Index)
{
    CKSrvCollision* pCollision = Collision();
    if (a_u8Index >= m_u8AttackCount || !pCollision)
    {
        return;
    }
    // A reference to the slot, so the assignments below change the array and not a local copy.
    IKBoundingVolume*& rpVolume = m_ppAttackVolumes[a_u8Index];
    if (!rpVolume)
    {
        rpVolume = pCollision->GetProjectile();
        if (!rpVolume)
        {
            return;  // an empty pool arms nothing
        }
    }
    IKBoundingVolume* pVolume = rpVolume;
    // An attack enabled a second time still hangs on its old carrier and must come off before it
    // is attached again.
    if (pVolume->m_pParent)
    {
        pVolume->m_pParent->DetachChild(pVolume);
    }
    // The carrier, by the record; one that is not there arms nothing.
    SAttackRecord const& r = m_pAttackRecords[a_u8Index];
    CVector3 vOrigin;
    bool bAttached = false;
    // The record names the carrier in steps: an object index other than -1 comes first; with -1,
    // hot spot -1 is the enemy's own scene leaf, -2 the common sector root, and 0 or more an entry
    // in the hot spot array.
    if (r.m_i8Object != -1)
    {
        // The objects are loaded as leaves, and one that is no branch cannot carry a child. The
        // cast then gives null and the attack is not armed.
        auto* pBranch = r.m_i8Object >= 0 && r.m_i8Object < m_u8ObjectCount
                            ? dynamic_cast<CSGBranch*>(m_ppObjects[r.m_i8Object])
                            : nullptr;
        if (pBranch)
        {
            pBranch->AttachChild(pVolume);
            vOrigin = CVector3(pBranch->WorldMatrix().pos);
            bAttached = true;
        }
    }
    else if (r.m_i8HotSpot == -1 || r.m_i8HotSpot == -2)
    {
        CSGBranch* pBranch = r.m_i8HotSpot == -1 ? GetSceneLeaf<CSGBranch>() : CommonSectorRoot();
        if (pBranch)
        {
            pBranch->AttachChild(pVolume);
            vOrigin = r.m_i8HotSpot == -1 ? CVector3(pBranch->WorldMatrix().pos) : g_nullVector;
            bAttached = true;
        }
    }
    else if (r.m_i8HotSpot >= 0 && r.m_i8HotSpot < m_u8HotSpotCount && m_ppHotSpots[r.m_i8HotSpot])
    {
        CSGHotSpot const* pSpot = m_ppHotSpots[r.m_i8HotSpot];
        // Both calls must succeed. The volume may already hang on the hot spot when the position
        // fails, which is why the path below tests for a parent again.
        bAttached = pSpot->AttachToHotSpot(pVolume) && pSpot->ComputeHotSpotWorldPosition(vOrigin);
    }
    if (!bAttached)
    {
        if (pVolume->m_pParent)
        {
            pVolume->m_pParent->DetachChild(pVolume);
        }
        pCollision->FreeProjectile(pVolume);
        // The volume has gone back to the service, so the slot must not keep its address; the next
        // call takes a new one.
        rpVolume = nullptr;
        return;
    }
    CVector3 const& vOffset = m_pvAttackOffsets[a_u8Index];
    // The offset is local to the carrier, so it is written to the local matrix, and the scene
    // graph is updated afterwards.
    pVolume->LocalMatrix().pos = LwV3d{vOffset.x, vOffset.y, vOffset.z};
    pVolume->UpdateSceneGraph(true);
    pVolume->m_ui32CollisionValue = m_pu32AttackValues[a_u8Index];
    pVolume->m_ui8BVFlags |= 0x2C;
    pVolume->m_pOwner = this;
    pVolume->SetVelocity(g_nullVector);
    if (auto* pSphere = dynamic_cast<CKDynamicBoundingSphere*>(pVolume))
    {
        // Both positions are set to the carrier's, so the sphere does not begin with a movement
        // from wherever it was last used.
        pSphere->m_v3PreviousPosition = vOrigin;
        pSphere->m_v3CurrentPosition = vOrigin;
    }
    pVolume->m_ui8BVType = r.m_u8Kind;
    pVolume->m_ui16BVProperties = r.m_u16Properties;
    // This flag is set last, once the owner, value, type and properties belong to the new attack.
    pVolume->m_ui8BVFlags |= 0x80;
}

void IKHkEnemy::DisableProjectile(unsigned char a_u8Index)
{
    CKSrvCollision* pCollision = Collision();
    // Without a collision service nothing is released: the volume stays in its slot and can still
    // be given back later.
    if (a_u8Index >= m_u8AttackCount || !m_ppAttackVolumes[a_u8Index] || !pCollision)
    {
        return;
    }
    IKBoundingVolume* pVolume = m_ppAttackVolumes[a_u8Index];
    if (pVolume->m_pParent)
    {
        pVolume->m_pParent->DetachChild(pVolume);
    }
    // The volume is off its carrier before it goes back to the pool, and the slot is emptied after
    // that, so a second call finds nothing to free.
    pCollision->FreeProjectile(pVolume);
    m_ppAttackVolumes[a_u8Index] = nullptr;
}

// Looks for the first trail whose bit 0x01 is clear, claims it and returns its index, or -1 when
// the effect is missing or its trails are all taken. The caller passes the index to
// FreeAndDescativateTrail to release it.
int IKHkEnemy::GetAndActiveFreeTrail(unsigned char a_u8Effect, CVector3& a_rvA, CVector3& a_rvB)
{
    CTrailNodeFx* pTrail = a_u8Effect < m_u8TrailCount ? m_ppTrails[a_u8Effect] : nullptr;
    if (!pTrail || !pTrail->m_ppTrails)
    {
        return -1;
    }
    // At most 255 trails are searched, so a returned index is 254 at the highest and fits the
    // unsigned char that the release method takes.
    uint32_t const uCount = std::min<uint32_t>(pTrail->m_ui32TrailCount, 255);
    for (uint32_t i = 0; i < uCount; ++i)
    {
        STrailNodeData* pData = pTrail->m_ppTrails[i];
        if (!pData || (pData->m_ui8Flags & 0x01))
        {
            continue;
        }
        pData->m_vFixedA = a_rvA;
        pData->m_vFixedB = a_rvB;
        pData->m_ui8Flags |= 0x01;
        // The counter is a byte, so the points per side are capped: 300 becomes 255 where a plain
        // cast would give 44.
        pData->m_ui8FadeCounter = uint8_t(std::min<uint32_t>(pData->m_ui32PointsPerSide, 255));
        pTrail->ResetCtrlPtsToBonePosition(pData);
        return int(i);
    }
    return -1;
}

void IKHkEnemy::FreeAndDescativateTrail(unsigned char a_u8Effect, unsigned char a_u8Trail)
{
    CTrailNodeFx* pTrail = a_u8Effect < m_u8TrailCount ? m_ppTrails[a_u8Effect] : nullptr;
    if (!pTrail || !pTrail->m_ppTrails || a_u8Trail >= pTrail->m_ui32TrailCount)
    {
        return;
    }
    STrailNodeData* pData = pTrail->m_ppTrails[a_u8Trail];
    // A trail that is already free is left alone, so releasing twice does not restart its fade.
    // Clearing the bit makes it available to the next search at once.
    if (pData && (pData->m_ui8Flags & 0x01))
    {
        pData->m_ui8Flags &= uint8_t(~0x01);
        pData->m_ui8FadeCounter = uint8_t(std::min<uint32_t>(pData->m_ui32PointsPerSide, 255));
    }
}

IKBoundingVolume* IKHkEnemy::GetCollidingBV(IKBoundingVolume* a_pMine, ICollision const* a_pCollision)
{
    if (!a_pCollision)
    {
        return nullptr;
    }
    IKBoundingVolume* pFirst = a_pCollision->GetBoundingVolume1();
    // Returns the partner of a_pMine. When the first volume is not a_pMine it is returned without
    // a look at the second, so the caller must pass one of the two volumes in the collision.
    return pFirst == a_pMine ? a_pCollision->GetBoundingVolume2() : pFirst;
}
