// What the projectile types share: small vector sums, placing and showing a
// record's node, the pool volume fitted under a node, the effect instances
// they launch (shock wave, explosion, fire ball), the hit values they hand a
// hero that asks, and the record storage every type allocates at load.
// Nothing here keeps state of its own.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "K/KBasic/CVector3.h"

class CKExplosionFxData;
class CKFireBallFxData;
class CKFireBallNodeFx;
class CKShockWaveFxData;
class CSGBranch;
class CSGLeaf;
class CSGMovable;
class IKBoundingVolume;
class IKProjectileType;
class IKSerializable;

namespace kprojectiles
{
inline CVector3 Add(CVector3 const& a_vA, CVector3 const& a_vB)
{
    return {a_vA.x + a_vB.x, a_vA.y + a_vB.y, a_vA.z + a_vB.z};
}
inline CVector3 Sub(CVector3 const& a_vA, CVector3 const& a_vB)
{
    return {a_vA.x - a_vB.x, a_vA.y - a_vB.y, a_vA.z - a_vB.z};
}
inline CVector3 Scale(CVector3 const& a_v, float a_f)
{
    return {a_v.x * a_f, a_v.y * a_f, a_v.z * a_f};
}
inline float Dot(CVector3 const& a_vA, CVector3 const& a_vB)
{
    return a_vA.x * a_vB.x + a_vA.y * a_vB.y + a_vA.z * a_vB.z;
}
inline float Length(CVector3 const& a_v)
{
    return std::sqrt(Dot(a_v, a_v));
}
// The unit vector, or the vector as it is when its length is 0.
inline CVector3 NormalizedOrSelf(CVector3 const& a_v)
{
    float const f = Length(a_v);
    return f > 0.0f ? Scale(a_v, 1.0f / f) : a_v;
}

// The node's translation, the frame marked for its world matrix.
void PlaceNode(CSGMovable* a_pNode, CVector3 const& a_vPosition);
void ShowNode(CSGLeaf* a_pNode, bool a_bShown);
// The rotation is handed to the scene graph in degrees.
void RotateNodeLocally(CSGMovable* a_pNode, CVector3 const& a_vAxis, float a_fRadians);

// A pool volume made the projectile's: under the node at its origin, with the
// radius as its radius, the owner, no velocity, both positions at a_vPosition.
void FitVolumeUnderNode(IKBoundingVolume* a_pVolume, CSGBranch* a_pNode, CVector3 const& a_vPosition,
                        IKSerializable* a_pOwner);
// Detached and handed back to the collision service's pool.
void ReturnVolume(IKBoundingVolume* a_pVolume);
// The volume's velocity and positions after the owner moved the projectile.
void ResetVolumeMotion(IKBoundingVolume* a_pVolume, CVector3 const& a_vPosition);

// Instances from the effect service's variant pools; nothing when none is idle.
void LaunchShockWave(CKShockWaveFxData* a_pData, IKProjectileType* a_pType, IKSerializable* a_pBoundingOwner,
                     uint8_t a_u8Kind, uint16_t a_u16Properties, CVector3 const& a_vPoint);
void LaunchExplosion(CKExplosionFxData* a_pData, IKProjectileType* a_pType, IKSerializable* a_pBoundingOwner,
                     uint8_t a_u8Kind, uint16_t a_u16Properties, CVector3 const& a_vPosition);
CKFireBallNodeFx* StartFireBall(CKFireBallFxData* a_pData, IKProjectileType* a_pType, CSGLeaf* a_pNode,
                                CVector3 const& a_vDirection);

// Message 0x0C32: the enemy group's hit record at the index (its defaults when
// out of range) copied into the hero's record; the hit position from the
// hitting volume when it names one.
void AnswerHeroHit(void* a_pData, uint32_t a_u32HitIndex);

// Pointer table and storage of a_uCount records, each built by its default
// constructor; the base type's Destroy frees both with free(), so the record
// keeps nothing to destroy. False (nothing kept) when memory runs out.
template <class TRecord>
bool AllocateRecords(void**& a_rppTable, void*& a_rpStorage, unsigned a_uCount)
{
    static_assert(std::is_trivially_destructible_v<TRecord>, "freed without destructors");
    a_rppTable = nullptr;
    a_rpStorage = nullptr;
    if (a_uCount == 0)
    {
        return true;
    }
    auto* ppTable = static_cast<void**>(std::calloc(a_uCount, sizeof(void*)));
    auto* pStorage = static_cast<TRecord*>(std::calloc(a_uCount, sizeof(TRecord)));
    if (!ppTable || !pStorage)
    {
        std::free(ppTable);
        std::free(pStorage);
        return false;
    }
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        ppTable[i] = new (&pStorage[i]) TRecord();
    }
    a_rppTable = ppTable;
    a_rpStorage = pStorage;
    return true;
}

// Killing record i: the last live record's pointer takes slot i and record i's
// the freed last slot; the live count drops by one.
inline void SwapWithLastLive(void** a_ppTable, uint8_t& a_ru8Live, uint8_t a_u8Index)
{
    uint8_t const u8Last = uint8_t(a_ru8Live - 1u);
    if (a_u8Index != u8Last)
    {
        void* const p = a_ppTable[a_u8Index];
        a_ppTable[a_u8Index] = a_ppTable[u8Last];
        a_ppTable[u8Last] = p;
    }
    a_ru8Live = u8Last;
}
}  // namespace kprojectiles
