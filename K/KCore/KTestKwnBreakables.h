// The ".KWN" malformed-input harness's rows for the breakable level objects:
// the crate hook, group and component (quake key counts 0, 1 and 3), the
// crumbly zones (ground-list counts 0, 1 and 3; the animated and the game's
// kinds) and their emitter component (0, 1, 3 emitters), the bonus holder,
// its component and the food baskets' group, the bonus spitter and the boss
// trap (curve key counts 0, 1 and 3), read over a table of what they name.
// The harness's mutations give the refusals (counts at 0xFFFFFFFF or past
// the bytes, references null, unknown or of other classes, records cut
// short). An accepted object is started, updated and destroyed.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include <vector>

#include "Commun/K/KMeca/BonusHolder/CKHkBonusHolder.h"
#include "Commun/K/KMeca/BonusHolder/KTestBonusHolder.h"
#include "Commun/K/KMeca/Crate/KTestCrate.h"
#include "Commun/K/KMeca/CrumblyZone/CKHkCrumblyZone.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Corlan2/K/KR5Meca/CKHkR5BossTrap.h"
#include "Corlan2/K/KR5Meca/CKHkR5CrumblyZone.h"
#include "K/KCore/CGround.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace kwnmalformed
{
// Holds one live object for each reference the seeds below can set. A seed writer and its reader
// each build their own copy, so a handle written from one table resolves to the matching object in
// the other copy.
struct SKwnBreakables
{
    // The position in this list is what a record's handle stands for, so a new object belongs at
    // the end. Inserting one in the middle would renumber those after it, in the seeds and in the
    // readers alike.
    SKwnBreakables()
        : m_Table({&m_Node, &m_Ground, &m_Crate, &m_CrateGroup, &m_CrateCpnt, &m_Fx, &m_Sounds, &m_Leaf, &m_Volume,
                   &m_Mesh, &m_HotSpot, &m_Anims, &m_HolderCpnt, &m_Baskets, &m_Zones, &m_Item, &m_Spitter})
    {
    }
    CSGBranch m_Node;
    CDynamicGround m_Ground;
    CKHkCrate m_Crate;
    CKGrpCrate m_CrateGroup;
    CKCrateCpnt m_CrateCpnt;
    CParticlesNodeFx m_Fx;
    CKSoundDictionaryID m_Sounds;
    CSGLeaf m_Leaf;
    CKBoundingSphere m_Volume;
    // The ground that the zone and holder seeds name. The crate hook's seed uses m_Ground, the
    // dynamic one, instead.
    CGround m_Mesh;
    CSGHotSpot m_HotSpot;
    CAnimationDictionary m_Anims;
    CKBonusHolderCpnt m_HolderCpnt;
    CKGrpR5FoodBasket m_Baskets;
    CKCrumblyZoneCpnt m_Zones;
    kwn::CItem m_Item;
    CKBonusSpitterCpnt m_Spitter;
    // Passed to the Update calls. It is not in the table, so a handle cannot resolve to it.
    kgl::CTestAnimClock m_Clock{0.25f};
    // Declared last, so it is built after the objects whose addresses it takes and is destroyed
    // before them.
    CKwnObjectTable m_Table;
};

// ---- Crates ----------------------------------------------------------------------------

inline std::vector<Bytes> CrateSeeds(CKwnWorld&)
{
    // One seed has its three references set and the other has them null, so both sides of each
    // reference are covered before any mutation.
    SKwnBreakables o;
    return {KwnWrittenWithHandles(o.m_Table,
                                  [&](IKFile* f) { return kcrate::WriteCrateHook(f, &o.m_Node, &o.m_Ground, &o.m_CrateCpnt); }),
            KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kcrate::WriteCrateHook(f, nullptr, nullptr, nullptr); })};
}

// Returns the result of Load, and 1 means accepted. The crate is used only then, but Destroy runs
// either way, so a record refused halfway is torn down too. The readers below follow the same
// pattern. The object set is declared before the crate and therefore outlives it, as the loaded
// references may point into it.
inline int ReadCrate(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBreakables o;
    CKHkCrate crate;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return crate.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        crate.Start();
        crate.Update(&o.m_Clock);
        crate.FreeAllCrates();
    }
    crate.Destroy();
    return iResult;
}

inline std::vector<Bytes> CrateGroupSeeds(CKwnWorld&)
{
    SKwnBreakables o;
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kcrate::WriteCrateGroup(f, &o.m_CrateCpnt); }),
            KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kcrate::WriteCrateGroup(f, nullptr); })};
}

// An accepted group gets a single call before Destroy. It is not started or updated, unlike the
// crate above.
inline int ReadCrateGroup(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBreakables o;
    CKGrpCrate group;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return group.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        group.DetachAllHooksFromBeacon();
    }
    group.Destroy();
    return iResult;
}

// Varies the key count of two curves, the amplitude of quake 0 and the frequency of quake 1. The
// other curves keep what a fresh record holds, so one seed mixes filled and default curves.
inline std::vector<Bytes> CrateCpntSeeds(CKwnWorld&)
{
    SKwnBreakables o;
    std::vector<Bytes> seeds;
    for (unsigned uKeys : {0u, 1u, 3u})
    {
        kcrate::SCpntRecord r;
        r.m_pGroup = &o.m_CrateGroup;
        r.m_pBreakFx = &o.m_Fx;
        r.m_pSounds = &o.m_Sounds;
        // Set in the one-key seed and null in the other two, so the reader meets both cases.
        r.m_pFirstFree = uKeys == 1 ? static_cast<IKSerializable*>(&o.m_Node) : nullptr;
        // Each key takes two entries, so 3 keys assign 6 and 0 keys leave the curve empty.
        r.m_aQuakes[0].m_Amplitude.assign(size_t(uKeys) * 2, 0.5f);
        r.m_aQuakes[1].m_Frequency.assign(size_t(uKeys) * 2, 0.25f);
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kcrate::WriteCrateCpnt(f, r); }));
    }
    return seeds;
}

inline int ReadCrateCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBreakables o;
    CKCrateCpnt cpnt;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    // PostLoad runs only after an accepted load. If it refuses, the component is not used, but the
    // function still returns the result of Load.
    if (iResult == 1 && cpnt.PostLoad(eSerializationLevel) == 1)
    {
        cpnt.OnStart();
        CVector3 const p(1, 2, 3);
        cpnt.AddCrateImpact(&p);
    }
    cpnt.Destroy();
    return iResult;
}

// ---- Crumbly zones -----------------------------------------------------------------------

// The zone's record after the hook's: the eight references, the tuning,
// two empty trigger lists, the lists with a_uGrounds meshes each.
inline bool WriteKwnZone(IKFile* a_pFile, SKwnBreakables& o, unsigned a_uGrounds, bool a_bAnimated)
{
    using kmeca::PutValue;
    // bOk carries the first failure through the whole record. Each later write sits behind an &&,
    // so nothing more is written once one has failed.
    bool bOk = kmeca::WriteHookBasics(a_pFile);
    // The sixth reference is null, while the leaf and the effect each fill two slots. The reader
    // therefore meets a null and shared objects in an otherwise valid record.
    IKSerializable* const apRefs[8] = {&o.m_Sounds, &o.m_Mesh, &o.m_Leaf, &o.m_Leaf,
                                       &o.m_Volume, nullptr,    &o.m_Fx,   &o.m_Fx};
    for (IKSerializable* p : apRefs)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    // The casts decide the type handed to PutValue and so belong to the record's layout:
    // uint8_t(7) written as a plain 7 would pass an int. The flag word is 2 << 12 | 3, which is
    // 0x2003.
    bOk = bOk && PutValue(a_pFile, 2.0f) && PutValue(a_pFile, CVector3(1, 1, 1)) && PutValue(a_pFile, CVector3()) &&
          PutValue(a_pFile, uint16_t(1)) && PutValue(a_pFile, uint32_t(0)) && PutValue(a_pFile, uint32_t(0)) &&
          PutValue(a_pFile, 0.5f) && PutValue(a_pFile, 0.3f) && PutValue(a_pFile, 4.0f) &&
          PutValue(a_pFile, uint32_t(2u << 12 | 0x3)) && PutValue(a_pFile, uint8_t(7)) && PutValue(a_pFile, uint8_t(7)) &&
          KWriteReference(a_pFile, &o.m_Mesh) && PutValue(a_pFile, 1.0f);
    for (int i = 0; i < 3; ++i)
    {
        bOk = bOk && PutValue(a_pFile, float(i));
    }
    bOk = bOk && PutValue(a_pFile, uint8_t(1));
    // Both lists get the same count, followed by that many references to one mesh. With 3 grounds
    // each list is a 3 and three equal handles, so duplicates are part of the seed; with 0 it is
    // just the count.
    for (int iList = 0; iList < 2; ++iList)
    {
        bOk = bOk && PutValue(a_pFile, uint32_t(a_uGrounds));
        for (unsigned i = 0; i < a_uGrounds; ++i)
        {
            bOk = bOk && KWriteReference(a_pFile, &o.m_Mesh);
        }
    }
    bOk = bOk && KWriteReference(a_pFile, &o.m_Zones) && PutValue(a_pFile, int32_t(0)) && PutValue(a_pFile, int32_t(5));
    for (int i = 0; i < 2; ++i)
    {
        bOk = bOk && PutValue(a_pFile, uint8_t(0)) && PutValue(a_pFile, uint8_t(9)) && PutValue(a_pFile, 0.5f);
    }
    bOk = bOk && KWriteReference(a_pFile, &o.m_Anims) && PutValue(a_pFile, 1.0f) && PutValue(a_pFile, 0.5f) &&
          PutValue(a_pFile, 0.5f);
    // The animated kind ends with one more reference and one more float. For the other kinds the
    // right side is skipped and the record stops here.
    return bOk && (!a_bAnimated || (KWriteReference(a_pFile, &o.m_Anims) && PutValue(a_pFile, 2.0f)));
}

// TAnimated only decides whether WriteKwnZone adds its tail. It has to agree with the zone class
// that reads the seeds, or the tail would be missing or left over.
template <bool TAnimated>
std::vector<Bytes> CrumblySeeds(CKwnWorld&)
{
    SKwnBreakables o;
    std::vector<Bytes> seeds;
    for (unsigned uGrounds : {0u, 1u, 3u})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return WriteKwnZone(f, o, uGrounds, TAnimated); }));
    }
    return seeds;
}

// One reader serves the different zone classes. TZone needs the calls made below, from Load to
// Destroy, but no common base is asked for here.
template <class TZone>
int ReadCrumbly(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBreakables o;
    TZone zone;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return zone.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        // The sector is made valid before the start and invalid again after the last message, so
        // the shake and its three updates happen in between.
        zone.SectorNowValid();
        zone.Start();
        zone.StartShake();
        for (int i = 0; i < 3; ++i)
        {
            zone.Update(&o.m_Clock);
        }
        // Both messages carry a null argument, so their handlers are run without any data.
        zone.MessageProc(0x905, nullptr);
        zone.MessageProc(0x904, nullptr);
        zone.SectorNowInvalid();
    }
    zone.Destroy();
    return iResult;
}

inline std::vector<Bytes> CrumblyCpntSeeds(CKwnWorld&)
{
    SKwnBreakables o;
    std::vector<Bytes> seeds;
    for (unsigned uCount : {0u, 1u, 3u})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            bool bOk = kmeca::PutValue(f, uint32_t(uCount));
            for (unsigned i = 0; i < uCount; ++i)
            {
                // The second entry is null. Three emitters are written as effect, null, effect,
                // while the one-emitter seed has no null.
                bOk = bOk && KWriteReference(f, i == 1 ? nullptr : &o.m_Fx);
            }
            return bOk;
        }));
    }
    return seeds;
}

inline int ReadCrumblyCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBreakables o;
    CKCrumblyZoneCpnt cpnt;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        CVector3 const p(1, 2, 3);
        // Runs from -1 to 3 to reach past both ends of the list. With three emitters 0 to 2 are
        // inside and -1 and 3 are outside; with none, each index is outside.
        for (int i = -1; i < 4; ++i)
        {
            cpnt.ImpulseEmitter(i, &p, nullptr);
        }
    }
    cpnt.Destroy();
    return iResult;
}

// ---- Bonus holders, the food baskets and the spitter ---------------------------------------

inline std::vector<Bytes> HolderSeeds(CKwnWorld&)
{
    SKwnBreakables o;
    kholder::SHolderRefs r;
    r.m_pGroup = &o.m_Baskets;
    // The order is the order of the holder's reference slots. The two hot spot slots share one
    // object, and the item is a plain one that no other seed here names.
    r.m_apRefs = {&o.m_Mesh, &o.m_Volume, &o.m_HotSpot, &o.m_HotSpot, &o.m_Item, &o.m_Leaf, &o.m_Anims, &o.m_Sounds};
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        return kmeca::WriteHookBasics(f, &o.m_Node) && kholder::WriteHolderFields(f, r);
    })};
}

inline int ReadHolder(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBreakables o;
    CKHkBonusHolder holder;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return holder.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        holder.Start();
        // The update runs between waking and sleeping, so the holder is exercised while awake and
        // then put back to sleep before Destroy.
        holder.LifeAwaked();
        holder.Update(&o.m_Clock);
        holder.LifeAsleeped();
    }
    holder.Destroy();
    return iResult;
}

inline std::vector<Bytes> HolderCpntSeeds(CKwnWorld&)
{
    SKwnBreakables o;
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        CKExplosionFxData blast;
        kholder::SHolderCpntRecord r;
        r.m_pSparkle = &o.m_Fx;
        // The result is kept in a local so that the blast data can be destroyed before returning,
        // whether or not the write succeeded.
        bool const bOk = kholder::WriteHolderCpnt(f, r, blast);
        blast.Destroy();
        return bOk;
    })};
}

inline int ReadHolderCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBreakables o;
    CKBonusHolderCpnt cpnt;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    // The component is loaded but not used further. Its explosion data is released here by hand,
    // after a refused load as well.
    cpnt.m_oBreakFx.Destroy();
    return iResult;
}

inline std::vector<Bytes> FoodBasketSeeds(CKwnWorld&)
{
    SKwnBreakables o;
    std::vector<Bytes> seeds;
    for (uint32_t u32Count : {0u, 2u})
    {
        // The hook list is made of nulls, so the two-hook seed gives the reader a non-empty list
        // that leads to no holder.
        std::vector<IKSerializable*> const vHooks(u32Count, nullptr);
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            return kmeca::WriteGroupBasics(f) && kholder::WriteHolderGroupFields(f, 3, &o.m_Baskets, vHooks, &o.m_HolderCpnt);
        }));
    }
    return seeds;
}

inline int ReadFoodBasket(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBreakables o;
    CKGrpR5FoodBasket group;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return group.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        // Takes an accepted group through a full cycle, with the restart coming after an update,
        // so it acts on a group that has already run.
        group.Start();
        group.Update(&o.m_Clock);
        group.Restart();
        group.Stop();
    }
    group.Destroy();
    return iResult;
}

inline std::vector<Bytes> SpitterSeeds(CKwnWorld&)
{
    SKwnBreakables o;
    // The hook's basics come first, then the three references, then the two floats.
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        return kmeca::WriteHookBasics(f) && KWriteReference(f, &o.m_Spitter) && KWriteReference(f, &o.m_Leaf) &&
               KWriteReference(f, &o.m_Sounds) && kmeca::PutValue(f, 0.8f) && kmeca::PutValue(f, 1.2f);
    })};
}

inline int ReadSpitter(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBreakables o;
    CKHkBonusSpitter spitter;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return spitter.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        // The component that the seed names was constructed but not loaded from a record, so the
        // hook works with that component's initial values.
        spitter.Start();
        spitter.MessageProc(0x996, nullptr);
        spitter.Update(&o.m_Clock);
        spitter.SetDefaultState(false);
    }
    spitter.Destroy();
    return iResult;
}

// ---- The boss trap ------------------------------------------------------------------------

inline std::vector<Bytes> BossTrapSeeds(CKwnWorld&)
{
    SKwnBreakables o;
    std::vector<Bytes> seeds;
    for (uint32_t u32Keys : {0u, 1u, 3u})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            CKExplosionFxData blast;
            // The explosion data is saved in the middle of the record, after the four references
            // and before the floats. A failed Save stops the rest like any other failed write.
            bool bOk = kmeca::WriteHookBasics(f, &o.m_Node, 8) && KWriteReference(f, &o.m_Sounds) &&
                       KWriteReference(f, &o.m_Leaf) && KWriteReference(f, &o.m_Volume) &&
                       KWriteReference(f, &o.m_HotSpot) && blast.Save(f, eSerializationLevel) == 1;
            // Released right after its bytes are written, and also when an earlier write failed
            // and Save was not reached.
            blast.Destroy();
            // Twelve floats that repeat 0, 1, 2, 3 three times, so zeros occur among the tuning
            // values.
            for (int i = 0; i < 3 + 9; ++i)
            {
                bOk = bOk && kmeca::PutValue(f, float(i % 4));
            }
            bOk = bOk && kmeca::PutValue(f, u32Keys);
            // Each key is a pair whose first value rises by 0.5. Three keys give (0, 1), (0.5, 1)
            // and (1, 1); no keys leave the count as the last thing in the record.
            for (uint32_t i = 0; i < u32Keys; ++i)
            {
                bOk = bOk && kmeca::PutValue(f, float(i) * 0.5f) && kmeca::PutValue(f, 1.0f);
            }
            return bOk;
        }));
    }
    return seeds;
}

inline int ReadBossTrap(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBreakables o;
    CKHkR5BossTrap trap;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return trap.Load(f, eSerializationLevel); }, &o.m_Table);
    // As with the crate component, a refusal by PostLoad skips the use below but does not change
    // the returned result.
    if (iResult == 1 && trap.PostLoad(eSerializationLevel) == 1)
    {
        trap.SectorNowValid();
        trap.MessageProc(0x996, nullptr);
        trap.MessageProc(0x997, nullptr);
        // Four updates follow the two messages, and one more follows the impact, so the trap is
        // also updated after being hit.
        for (int i = 0; i < 4; ++i)
        {
            trap.Update(&o.m_Clock);
        }
        trap.Impact();
        trap.Update(&o.m_Clock);
        // 0.1 falls between the first two keys of the three-key seed, 0 and 0.5. The other seeds
        // ask the same of a curve with one key or none.
        trap.GetOscillationValue(0.1f);
    }
    trap.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
