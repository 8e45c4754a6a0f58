// The ".KWN" malformed-input harness's rows for the projectile types:
// ballistic, target lock, bomb, scrap and sandal, each over a table of what
// their level data names (nodes, animated nodes, particle and trail effects,
// explosion, shock-wave and fire-ball data, a shadow component, an animation
// dictionary, an item of no projectile kind). Seeds put the capacity at 0, 1
// and 255, the record nodes at none, and references at an unknown GUID and
// past the table; the harness's mutations give the rest (other classes,
// counts past the bytes). An accepted type is fired, flown five frames,
// emptied and destroyed. Included by KTestKwnMalformed.h before its row list.
// Tests only.
#pragma once

#include <type_traits>
#include <vector>

#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KProjectiles/KTestProjectileTypes.h"
#include "Commun/K/KSandal/CKSandal.h"
#include "K/KCore/KTestKwnHero.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKFireBallNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace kwnmalformed
{
struct SKwnProjectiles
{
    // Twelve objects go into the table. m_OutOfRange and m_Unknown are left out on purpose: they
    // exist only to be written as references that cannot be resolved.
    SKwnProjectiles()
        : m_Table({&m_aNodes[0], &m_aNodes[1], &m_aAnimated[0], &m_aAnimated[1], &m_Particles, &m_Trail, &m_Explosion,
                   &m_ShockWave, &m_FireBall, &m_Shadow, &m_Animations, &m_Item})
    {
        m_Unknown.m_Guid = {{7, 7, 7, 7}};
    }
    CNode m_aNodes[2];
    CAnimatedNode m_aAnimated[2];
    CParticlesNodeFx m_Particles;
    CTrailNodeFx m_Trail;
    CKExplosionFxData m_Explosion;
    CKShockWaveFxData m_ShockWave;
    CKFireBallFxData m_FireBall;
    CKShadowCpnt m_Shadow;
    CAnimationDictionary m_Animations;
    kwn::CItem m_Item;
    kwn::CItem m_OutOfRange;  // written as a handle past the table
    kwn::CItem m_Unknown;     // written by a GUID no object has
    CKwnHeroTable m_Table;
};

// Writes one record whose references become the table's handles. The two odd items are added after
// the table has filled the writer: one gets handle 60, well past the twelve entries, the other is
// marked to be written by its GUID. A failed write gives an empty record.
template <class TWrite>
Bytes KwnProjectilesWritten(SKwnProjectiles& a_O, TWrite a_Write)
{
    kwn::CHandleWriter handles;
    a_O.m_Table.FillWriter(handles);
    handles.m_Handles[&a_O.m_OutOfRange] = 60;
    handles.m_Handles[&a_O.m_Unknown] = 0;
    handles.m_ByGuid.insert(&a_O.m_Unknown);
    CKTestMemFile file;
    file.m_pSavingInterface = &handles;
    return a_Write(&file) ? file.m_Bytes : Bytes();
}

// Node lists of the capacities the seeds use, over the table's objects.
inline std::vector<IKSerializable*> KwnProjectileNodes(SKwnProjectiles& a_O, unsigned a_uCount, bool a_bAnimated)
{
    // The list alternates between two objects, so a capacity of 255 names the first 128 times and
    // the second 127 times. The pointers are borrowed from a_O, which must outlive the list.
    std::vector<IKSerializable*> nodes;
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        nodes.push_back(a_bAnimated ? static_cast<IKSerializable*>(&a_O.m_aAnimated[i % 2]) : &a_O.m_aNodes[i % 2]);
    }
    return nodes;
}

// The odd references every row tries in one slot: none, unknown, past the table.
inline std::vector<IKSerializable*> KwnProjectileOddRefs(SKwnProjectiles& a_O)
{
    return {nullptr, &a_O.m_Unknown, &a_O.m_OutOfRange};
}

// Gives nine records: the base, three capacities, three odd references and two reduced flag sets.
// t_bLock chooses the record layout and must match the reader's, as the target lock type reads its
// own form.
template <bool t_bLock>
std::vector<Bytes> BallisticSeeds(CKwnWorld&)
{
    SKwnProjectiles o;
    auto written = [&o](kproj::SBallisticData const& a_D) {
        return KwnProjectilesWritten(o, [&](IKFile* f) { return kproj::WriteBallistic(f, a_D, t_bLock); });
    };
    kproj::SBallisticData base;
    base.m_u32Flags = 0x3FFFF;  // every behaviour and effect
    base.m_Effects = {&o.m_Particles, &o.m_Particles, &o.m_Trail, &o.m_Explosion, &o.m_ShockWave, &o.m_FireBall};
    // One node per unit of capacity. Any seed that changes the capacity has to rebuild this list
    // as well, or the two would disagree.
    base.m_Nodes = KwnProjectileNodes(o, base.m_u8Capacity, false);
    std::vector<Bytes> seeds = {written(base)};
    for (unsigned uCapacity : {0u, 1u, 255u})
    {
        kproj::SBallisticData d = base;
        d.m_u8Capacity = uint8_t(uCapacity);
        d.m_Nodes = KwnProjectileNodes(o, uCapacity, false);
        seeds.push_back(written(d));
    }
    for (IKSerializable* pOdd : KwnProjectileOddRefs(o))
    {
        kproj::SBallisticData d = base;
        // The capacity stays as it was, while each node and all six effects become the same odd
        // reference, so the counts are right and only the references are bad.
        d.m_Nodes.assign(d.m_u8Capacity, pOdd);
        d.m_Effects.assign(6, pOdd);
        seeds.push_back(written(d));
    }
    kproj::SBallisticData bounce = base;
    // The base turns on all 18 low bits; this seed keeps four of them, 0x113, so those run without
    // the rest.
    bounce.m_u32Flags = 0x00002 | 0x00010 | 0x00100 | 0x00001;
    seeds.push_back(written(bounce));
    kproj::SBallisticData stick = base;
    stick.m_u32Flags = 0x00004 | 0x00008;
    stick.m_afTuning[4] = 0.0f;  // radius 0
    seeds.push_back(written(stick));
    return seeds;
}

// An accepted type: fired from and at points, flown, emptied, destroyed.
template <class TType>
void KwnFlyProjectiles(TType& a_rType, IKHook* a_pTarget)
{
    // Projectiles are fired with a pointer to this local, so the type has to be emptied before the
    // function returns.
    kproj::COwner owner;
    // Three rounds of three shots make nine requests, more than a type of capacity 0 or 1 can
    // hold, which also exercises firing when full.
    for (int i = 0; i < 3; ++i)
    {
        CVector3 const vFrom(float(i), 2.0f, 0.0f);
        // The target lock type takes owner and target separately; the others take a single object,
        // the target if there is one and otherwise the owner. The branch is chosen at compile time
        // because the two argument lists differ.
        if constexpr (std::is_same_v<TType, CKProjectileTypeTargetLock>)
        {
            a_rType.FireFrom(vFrom, CVector3(0, 0, 1), 3.0f, &owner, a_pTarget, nullptr);
        }
        else
        {
            a_rType.FireFrom(vFrom, CVector3(0, 0, 1), 3.0f, a_pTarget ? static_cast<IKSerializable*>(a_pTarget) : &owner,
                             nullptr);
        }
        a_rType.FireAt(vFrom, CVector3(4, 0, 4), 5.0f, &owner, &vFrom, 0.5f);
        // Start and aim are the same point, so there is no direction to derive, and the other
        // numbers are zero too.
        a_rType.FireAt(vFrom, vFrom, 0.0f, &owner, nullptr, 0.0f);
    }
    for (int iFrame = 0; iFrame < 5; ++iFrame)
    {
        // The index moves on only when the projectile survives. A kill shortens the active range,
        // so the same index may now hold another projectile: with three active, killing index 1
        // leaves two, and index 1 is examined again.
        for (unsigned j = 0; j < a_rType.m_ui8ActiveCount;)
        {
            uint8_t const u8Index = uint8_t(j);
            // The order follows the data: the new position comes first, then the bounds around it,
            // the collision that uses them, the transform, and last the question whether the
            // projectile is finished.
            a_rType.UpdateProjectilePosition(u8Index, 0.1f);
            a_rType.ComputeBoundingCollision(u8Index);
            a_rType.UpdateProjectileCollision(u8Index, 0.1f);
            a_rType.ApplyTransform(u8Index);
            if (a_rType.IsProjectileNeedToBeKilled(u8Index))
            {
                a_rType.KillProjectile(u8Index);
                continue;
            }
            ++j;
        }
    }
    SHeroHitProperties hit;
    a_rType.MessageProc(0x0C32, &hit);
    // Index 0 is valid as long as the count is above zero, and the loop ends because each kill
    // lowers that count.
    while (a_rType.m_ui8ActiveCount > 0)
    {
        a_rType.KillProjectile(0);
    }
}

// The path shared by the projectile rows: load, and only on acceptance register and fly, then
// destroy whatever the load left, even after a refusal. Callers declare a_O before the type, so
// the objects it refers to outlive it.
template <class TType>
int KwnReadProjectileType(CKwnWorld& a_W, Bytes const& a_Input, SKwnProjectiles& a_O, TType& a_rType,
                          IKHook* a_pTarget)
{
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return a_rType.Load(f, eSerializationLevel); }, &a_O.m_Table);
    if (iResult == 1)
    {
        a_rType.RecursiveRegistration(eSerializationLevel);
        KwnFlyProjectiles(a_rType, a_pTarget);
    }
    a_rType.Destroy();
    kproj::Log().clear();  // what the owner and the target heard; grown by every input otherwise
    // The nodes belong to a_O and not to the type, so flags left on them by the flight are cleared
    // here. Animated nodes are not covered; the sandal's reader clears its own.
    for (CNode& n : a_O.m_aNodes)
    {
        n.m_ui32Flags = 0;
    }
    return iResult;
}

template <bool t_bLock>
int ReadBallistic(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnProjectiles o;
    kproj::CTarget target;
    // Only the target lock type is given the target. With null, the owner made inside the flight
    // takes its place in FireFrom.
    if constexpr (t_bLock)
    {
        CKProjectileTypeTargetLock type;
        return KwnReadProjectileType(a_W, a_Input, o, type, &target);
    }
    else
    {
        CKProjectileTypeBallisticPFX type;
        return KwnReadProjectileType(a_W, a_Input, o, type, nullptr);
    }
}

// Gives eight records: the base, three capacities, three odd references and one with zero tuning
// values.
inline std::vector<Bytes> BombSeeds(CKwnWorld&)
{
    SKwnProjectiles o;
    auto written = [&o](kproj::SBombData const& a_D) {
        return KwnProjectilesWritten(o, [&](IKFile* f) { return kproj::WriteBomb(f, a_D); });
    };
    kproj::SBombData base;
    base.m_u32Flags = 1;
    base.m_Effects.assign(5, &o.m_Particles);
    base.m_pShadow = &o.m_Shadow;
    base.m_Nodes = KwnProjectileNodes(o, base.m_u8Capacity, false);
    std::vector<Bytes> seeds = {written(base)};
    for (unsigned uCapacity : {0u, 1u, 255u})
    {
        kproj::SBombData d = base;
        d.m_u8Capacity = uint8_t(uCapacity);
        d.m_Nodes = KwnProjectileNodes(o, uCapacity, false);
        seeds.push_back(written(d));
    }
    for (IKSerializable* pOdd : KwnProjectileOddRefs(o))
    {
        kproj::SBombData d = base;
        // Here the odd reference replaces the nodes and the shadow, while the five effects stay
        // good, so a refusal or a null comes from those slots alone.
        d.m_Nodes.assign(d.m_u8Capacity, pOdd);
        d.m_pShadow = pOdd;
        seeds.push_back(written(d));
    }
    kproj::SBombData flat = base;
    flat.m_afTuning[3] = 0.0f;  // radius 0
    flat.m_afTuning[5] = 0.0f;  // fuse 0
    seeds.push_back(written(flat));
    return seeds;
}

inline int ReadBomb(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnProjectiles o;
    // The bomb has no target, so both ways of firing receive the local owner.
    CKBomb type;
    return KwnReadProjectileType(a_W, a_Input, o, type, nullptr);
}

inline std::vector<Bytes> ScrapSeeds(CKwnWorld&)
{
    SKwnProjectiles o;
    auto written = [&o](kproj::SScrapData const& a_D) {
        return KwnProjectilesWritten(o, [&](IKFile* f) { return kproj::WriteScrap(f, a_D); });
    };
    kproj::SScrapData base;
    base.m_u32Flags = 0x7F;
    base.m_af[8] = 0.5f;  // scales from 0.5 to 1
    base.m_Nodes = KwnProjectileNodes(o, base.m_u8Capacity, false);
    // Death and trail share one particle effect, so a single object is referred to from two slots
    // of the record.
    base.m_pDeath = base.m_pTrail = &o.m_Particles;
    std::vector<Bytes> seeds = {written(base)};
    for (unsigned uCapacity : {0u, 1u, 255u})
    {
        kproj::SScrapData d = base;
        d.m_u8Capacity = uint8_t(uCapacity);
        d.m_Nodes = KwnProjectileNodes(o, uCapacity, false);
        seeds.push_back(written(d));
    }
    for (IKSerializable* pOdd : KwnProjectileOddRefs(o))
    {
        kproj::SScrapData d = base;
        d.m_Nodes.assign(d.m_u8Capacity, pOdd);
        // Only the trail and the nodes turn odd; the death effect stays valid, which leaves a
        // record with one good and one bad effect.
        d.m_pTrail = pOdd;
        seeds.push_back(written(d));
    }
    kproj::SScrapData zero = base;
    zero.m_af[2] = 0.0f;  // lifetime 0
    zero.m_af[6] = 0.0f;  // fade 0
    seeds.push_back(written(zero));
    return seeds;
}

inline int ReadScrap(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnProjectiles o;
    CKProjectileTypeScrap type;
    return KwnReadProjectileType(a_W, a_Input, o, type, nullptr);
}

inline std::vector<Bytes> SandalSeeds(CKwnWorld&)
{
    SKwnProjectiles o;
    auto written = [&o](kproj::SSandalData const& a_D) {
        return KwnProjectilesWritten(o, [&](IKFile* f) { return kproj::WriteSandal(f, a_D); });
    };
    kproj::SSandalData base;
    base.m_u32Flags = 3;
    base.m_pDeath = &o.m_Particles;
    // Passing true picks the animated nodes, since the sandal's nodes come with an animation
    // dictionary.
    base.m_Nodes = KwnProjectileNodes(o, base.m_u8Capacity, true);
    base.m_pAnimations = &o.m_Animations;
    std::vector<Bytes> seeds = {written(base)};
    for (unsigned uCapacity : {0u, 1u, 255u})
    {
        kproj::SSandalData d = base;
        d.m_u8Capacity = uint8_t(uCapacity);
        d.m_Nodes = KwnProjectileNodes(o, uCapacity, true);
        seeds.push_back(written(d));
    }
    for (IKSerializable* pOdd : KwnProjectileOddRefs(o))
    {
        // Nodes and dictionary fail together here, while the death effect stays good.
        kproj::SSandalData d = base;
        d.m_Nodes.assign(d.m_u8Capacity, pOdd);
        d.m_pAnimations = pOdd;
        seeds.push_back(written(d));
    }
    return seeds;
}

inline int ReadSandal(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnProjectiles o;
    // This object goes in as the target argument, but the sandal takes the single-object form of
    // FireFrom, so it arrives there as the owner. FireAt still gets the flight's own local owner.
    kproj::CTarget owner;
    CKSandal type;
    int const iResult = KwnReadProjectileType(a_W, a_Input, o, type, &owner);
    // The shared reader resets only the plain nodes, so the animated ones the sandal used are
    // reset here, after the type has been destroyed.
    for (CAnimatedNode& n : o.m_aAnimated)
    {
        n.m_ui32Flags = 0;
    }
    return iResult;
}
}  // namespace kwnmalformed
