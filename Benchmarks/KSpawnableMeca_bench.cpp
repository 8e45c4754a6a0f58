// The spawnable mechanisms' placing pass: 2,000 beacons in 40 sets, the
// camera sweeping so that 20 sets are seen each frame (nearest first), a pool
// of 30 hooks, beside a peer that makes the same assignment with std::vector
// and std::nth_element: the same sets in the same order, the same set
// look-up, the same pool hand-overs and wake-ups, only the bookkeeping
// differs. The two are checked to place every hook alike before timing. A
// steady frame allocates nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Commun/K/KMeca/SpawnableMeca/IKGrpSpawnableMeca.h"
#include "K/KCore/CKBeaconSet.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/KTestClasses.h"
#include "K/KServices/KServiceLife/CKBundle.h"
#include "K/KServices/KServiceLife/CKServiceLife.h"

namespace
{
constexpr unsigned c_uSets = 40;
constexpr unsigned c_uBeaconsPerSet = 50;
constexpr unsigned c_uSeen = 20;
// Fewer hooks than one set has beacons: 20 seen sets offer 1,000 beacons, but the 30 nearest all
// lie in the nearest set. That set changes every frame, so no beacon chosen in one frame is chosen
// again in the next.
constexpr unsigned c_uHooks = 30;
constexpr uint8_t c_u8Kind = 42;
constexpr uint8_t c_u8Slot = 1;

// Adds nothing but a class id; attaching, detaching and the accessor come from the base, so both
// passes drive the same hook code.
class CBenchSpawnable : public IKHkSpawnableMeca
{
public:
    unsigned GetClassID() const override { return 903; }
};

class CBenchGroup : public IKGrpSpawnableMeca
{
public:
    unsigned GetClassID() const override { return 903; }
    // Answers the same kind whatever the argument; it has to match byte 3 of the scene's bundle.
    uint8_t GetMecaBeaconID(unsigned) const override { return c_u8Kind; }
};

// One sector of 40 klusters, one set of the kind each; the group's bundle in
// a running life service; the pool's hooks asleep.
struct SScene
{
    SScene() : m_Klusters(c_uSets), m_Sets(c_uSets), m_apKlusters(c_uSets), m_Hooks(c_uHooks), m_Pool(c_uHooks)
    {
        // Ties the kind to slot 1, the entry of each kluster's index that PeerLocateSet reads.
        m_aBundles[0].m_au8Bytes[2] = c_u8Slot;
        m_aBundles[0].m_au8Bytes[3] = c_u8Kind;
        m_Beacons.assign(size_t(c_uSets) * c_uBeaconsPerSet * 8, 0);
        for (unsigned s = 0; s < c_uSets; ++s)
        {
            // Beacons take 8 bytes, so a set spans 400 and set 3 starts at byte 1,200. The sets
            // point into m_Beacons, which must not be resized afterwards.
            m_Sets[s].m_pBeacons = m_Beacons.data() + size_t(s) * c_uBeaconsPerSet * 8;
            m_Sets[s].m_u32NbBeacons = c_uBeaconsPerSet;
            m_Sets[s].m_u8BeaconSize = 8;
            m_Klusters[s].m_pBeaconSets = &m_Sets[s];
            // All klusters share one index: slot 0 holds 0xFF and slot 1 holds 0, the kluster's
            // only set. The set parameter of 1 is the bound that entry 0 has to stay under.
            m_Klusters[s].m_pSetIndex = m_acIndex;
            m_Klusters[s].m_ui16NbSetSlots = 2;
            m_Klusters[s].m_ui16SetParam = 1;
            m_apKlusters[s] = &m_Klusters[s];
        }
        m_aSectors[0].m_ppKlusters = m_apKlusters.data();
        m_aSectors[0].m_u32NbKlusters = c_uSets;
        m_Service.m_pBundles = m_aBundles;
        m_Service.m_u32NbBundles = 1;
        m_Service.m_pSectors = m_aSectors;
        m_Service.m_u32NbSectors = 1;
        m_Bundle.InitializeData(&m_Group);
        m_Group.m_apRefs[2] = &m_Bundle;
        m_Life.m_pFirstBundle = &m_Bundle;
        m_World.m_Core.m_apRoots[1] = &m_Life;
        m_Life.Resume();
        for (unsigned i = 0; i < c_uHooks; ++i)
        {
            m_Hooks[i].m_u32Flags = eLifeAsleep;
            m_World.m_Core.KAddHookToGroup(&m_Hooks[i], &m_Group);
            m_Pool[i] = &m_Hooks[i];
        }
        m_Group.m_oPool.m_ppObjects = m_Pool.data();
        // Objects from index m_u32Available up to m_u32Count are the ones in use, as SPeer::Pass
        // reads them; with both at 30 the pool starts with every hook free.
        m_Group.m_oPool.m_u32Count = m_Group.m_oPool.m_u32Available = c_uHooks;
        m_Group.m_oPool.m_pOwner = &m_Group;
    }
    ~SScene()
    {
        // The pool, the klusters and the service hold pointers to storage that belongs to this
        // scene, so they are cleared before the members go. Members are destroyed in reverse order
        // of declaration, the hooks before the group and the world, hence the hooks leave the
        // group here, while all of them still exist.
        m_Group.m_oPool.m_ppObjects = nullptr;
        for (CBenchSpawnable& hook : m_Hooks)
        {
            m_World.m_Core.KRemoveHookFromGroup(&hook, &m_Group);
        }
        m_World.m_Core.m_apRoots[1] = nullptr;
        for (CKBeaconKluster& kluster : m_Klusters)
        {
            kluster.m_pBeaconSets = nullptr;
            kluster.m_pSetIndex = nullptr;
        }
        m_Service.m_pBundles = nullptr;
        m_Service.m_u32NbBundles = 0;
        m_Service.m_pSectors = nullptr;
        m_Service.m_u32NbSectors = 0;
    }
    // A copy would keep pointers into the first scene's arrays and members.
    SScene(SScene const&) = delete;
    SScene& operator=(SScene const&) = delete;

    // The camera's sweep: frame f sees sets f .. f + 19 (wrapping), nearest
    // first, and not the others; both lists chained as the iterator gives them.
    void Sweep(unsigned a_uFrame, CKBeaconSet*& a_rpSeen, CKBeaconSet*& a_rpUnseen)
    {
        a_rpSeen = a_rpUnseen = nullptr;
        // Each set is pushed at the head of its list, so going from the farthest down to i = 0
        // leaves the nearest first. At frame 30 the seen list is 30 to 39 then 0 to 9, and the
        // unseen one 10 to 29.
        for (unsigned i = c_uSets; i-- > 0;)
        {
            CKBeaconSet& set = m_Sets[(a_uFrame + i) % c_uSets];
            CKBeaconSet*& rpHead = i < c_uSeen ? a_rpSeen : a_rpUnseen;
            set.m_pNext = rpHead;
            rpHead = &set;
        }
    }

    CKTestWorld m_World;
    CKSrvBeacon m_Service;
    CKSrvBeacon::CKBeaconBundle m_aBundles[1];
    CKSrvBeacon::CKBeaconSector m_aSectors[1];
    std::deque<CKBeaconKluster> m_Klusters;
    std::vector<CKBeaconSet> m_Sets;
    std::vector<CKBeaconKluster*> m_apKlusters;
    char m_acIndex[2] = {char(0xFF), 0};
    std::vector<uint8_t> m_Beacons;
    CKServiceLife m_Life;
    CKBundle m_Bundle;
    CBenchGroup m_Group;
    std::deque<CBenchSpawnable> m_Hooks;
    std::vector<IKSerializable*> m_Pool;
};

// The set's identifying bytes, looked up as the group looks them up.
bool PeerLocateSet(CKSrvBeacon const& a_rService, CKBeaconSet const* a_pSet, uint32_t& a_ru32Bytes)
{
    // Sector and kluster numbers get one byte each in the word, hence the limits of 256.
    for (uint32_t s = 0; s < a_rService.m_u32NbSectors && s < 256; ++s)
    {
        CKSrvBeacon::CKBeaconSector const& rSector = a_rService.m_pSectors[s];
        for (uint32_t k = 0; k < rSector.m_u32NbKlusters && k < 256; ++k)
        {
            CKBeaconKluster const* pKluster = rSector.m_ppKlusters[k];
            uint8_t const u8Entry = uint8_t(pKluster->m_pSetIndex[c_u8Slot]);
            if (u8Entry != CKBeaconKluster::c_u8EmptySlot && u8Entry < pKluster->m_ui16SetParam &&
                &pKluster->m_pBeaconSets[u8Entry] == a_pSet)
            {
                // Sector in the low byte, then kluster, then slot; the top byte is left for the
                // beacon. Set 5 gives 0x010500, and its beacon 7 becomes 0x07010500 in Pass.
                a_ru32Bytes = s | k << 8 | uint32_t(c_u8Slot) << 16;
                return true;
            }
        }
    }
    return false;
}

// The same assignment over standard containers: every seen beacon ranked,
// the pool's worth of nearest chosen with nth_element, the hooks that keep
// their beacon kept, the others released and handed to the chosen beacons
// left, in rank order.
struct SPeer
{
    SPeer()
    {
        // Room for every beacon and every hook up front, so that Pass never grows a vector while
        // allocations are counted.
        m_Ranked.reserve(c_uSets * c_uBeaconsPerSet);
        m_InUse.reserve(c_uHooks);
        m_Queue.reserve(c_uHooks);
    }
    void Pass(SScene& a_rScene, CKBeaconSet* a_pSeen)
    {
        CPool& rPool = a_rScene.m_Group.m_oPool;
        m_InUse.clear();
        // Copies the hooks in use, last first: with a count of 30 and 28 available it takes
        // indexes 29 and 28, and nothing when all are available.
        for (uint32_t i = rPool.m_u32Count; i-- > rPool.m_u32Available;)
        {
            m_InUse.push_back(static_cast<IKHkSpawnableMeca*>(rPool.m_ppObjects[i]));
        }
        m_Ranked.clear();
        uint32_t u32Rank = 0;
        for (CKBeaconSet* pSet = a_pSeen; pSet; pSet = pSet->m_pNext)
        {
            uint32_t u32Bytes = 0;
            if (!PeerLocateSet(a_rScene.m_Service, pSet, u32Bytes))
            {
                continue;
            }
            for (uint32_t k = 0; k < pSet->m_u32NbBeacons && k < 256; ++k)
            {
                // Ranks run on across the sets and are unique, so comparing pairs orders them by
                // rank alone and never falls back on the word.
                m_Ranked.emplace_back(u32Rank++, k << 24 | u32Bytes);
            }
        }
        // Hooks in use plus available ones make the whole pool; the second bound covers a frame
        // that shows fewer beacons than there are hooks.
        size_t const uChosen = std::min<size_t>(m_InUse.size() + rPool.m_u32Available, m_Ranked.size());
        std::nth_element(m_Ranked.begin(), m_Ranked.begin() + long(uChosen), m_Ranked.end());
        std::sort(m_Ranked.begin(), m_Ranked.begin() + long(uChosen));
        m_Queue.clear();
        for (size_t i = 0; i < uChosen; ++i)
        {
            uint32_t const a = m_Ranked[i].second;
            auto it = std::find_if(m_InUse.begin(), m_InUse.end(),
                                   [a](IKHkSpawnableMeca const* p) { return p->GetBeaconAccessor() == a; });
            if (it != m_InUse.end())
            {
                // A hook already on a chosen beacon leaves the list, so what remains in m_InUse
                // after the loop is the hooks to release.
                m_InUse.erase(it);
            }
            else
            {
                m_Queue.push_back(a);
            }
        }
        CKCoreManager& rCore = a_rScene.m_World.m_Core;
        // Releasing comes before acquiring, since the queue is served from the hooks freed here. A
        // hook not ready to despawn keeps its beacon, and the queue may then find the pool empty.
        for (IKHkSpawnableMeca* pHook : m_InUse)
        {
            if (pHook->IsReadyToDespawn())
            {
                rCore.KAwakeHook(pHook, false, &a_rScene.m_Group);
                pHook->DetachFromBeacon();
                rPool.Release(pHook);
            }
        }
        for (uint32_t a : m_Queue)
        {
            auto* pHook = static_cast<IKHkSpawnableMeca*>(rPool.Acquire());
            if (!pHook)
            {
                // The queue is in rank order, so the beacons left without a hook are the farthest.
                break;
            }
            pHook->AttachToBeacon(CKBeaconAccessor::FromWord(a));
            rCore.KAwakeHook(pHook, true, &a_rScene.m_Group);
        }
    }
    std::vector<std::pair<uint32_t, uint32_t>> m_Ranked;
    std::vector<IKHkSpawnableMeca*> m_InUse;
    std::vector<uint32_t> m_Queue;
};

// Whether the group and the peer place every hook alike over two sweeps.
bool SamePlacements()
{
    // Each pass changes its pool and hooks, so each gets its own scene, swept through the same 80
    // frames.
    SScene group, peerScene;
    SPeer peer;
    for (unsigned f = 0; f < 2 * c_uSets; ++f)
    {
        CKBeaconSet *pSeen = nullptr, *pUnseen = nullptr;
        group.Sweep(f, pSeen, pUnseen);
        group.m_Group.SpawnOnSets(&group.m_Service, pSeen, pUnseen);
        peerScene.Sweep(f, pSeen, pUnseen);
        peer.Pass(peerScene, pSeen);
        for (unsigned i = 0; i < c_uHooks; ++i)
        {
            // Hooks are compared by index, so the pool must also hand them over in the same order,
            // not just fill the same beacons.
            if (group.m_Hooks[i].GetBeaconAccessor() != peerScene.m_Hooks[i].GetBeaconAccessor() ||
                (group.m_Hooks[i].m_u32Flags & eLifeAsleep) != (peerScene.m_Hooks[i].m_u32Flags & eLifeAsleep))
            {
                return false;
            }
        }
    }
    return true;
}

void BM_SpawnablePlacement(benchmark::State& a_rState)
{
    // Runs ahead of the timed loop, so its cost stays out of the result; a mismatch ends the
    // benchmark with an error instead of a time.
    if (!SamePlacements())
    {
        a_rState.SkipWithError("the group and the peer place the hooks differently");
        return;
    }
    SScene s;
    unsigned uFrame = 0;
    CKBeaconSet *pSeen = nullptr, *pUnseen = nullptr;
    s.Sweep(uFrame, pSeen, pUnseen);
    s.m_Group.SpawnOnSets(&s.m_Service, pSeen, pUnseen);  // the shared list's first block
    long lAllocations = 0, lFrames = 0;
    for (auto _ : a_rState)
    {
        // Frame 0 was placed above, so timing starts at frame 1. The sweep is timed in both
        // benchmarks alike but falls outside the allocation count.
        s.Sweep(++uFrame, pSeen, pUnseen);
        long const lBefore = g_lCountedAllocations;
        s.m_Group.SpawnOnSets(&s.m_Service, pSeen, pUnseen);
        lAllocations += g_lCountedAllocations - lBefore;
        ++lFrames;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
}
BENCHMARK(BM_SpawnablePlacement);

void BM_VectorPeerPlacement(benchmark::State& a_rState)
{
    SScene s;
    // Needs no untimed first pass, as the constructor reserves its vectors; the first timed frame
    // therefore fills an untouched pool, with nothing to release.
    SPeer peer;
    unsigned uFrame = 0;
    CKBeaconSet *pSeen = nullptr, *pUnseen = nullptr;
    long lAllocations = 0, lFrames = 0;
    for (auto _ : a_rState)
    {
        s.Sweep(++uFrame, pSeen, pUnseen);
        long const lBefore = g_lCountedAllocations;
        peer.Pass(s, pSeen);
        lAllocations += g_lCountedAllocations - lBefore;
        ++lFrames;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
}
BENCHMARK(BM_VectorPeerPlacement);
}  // namespace
