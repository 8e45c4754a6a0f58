// The crate component's hand-out of crate hooks: 2,000 crate beacons in 40
// sets, the camera sweeping so that 20 sets are seen each frame (nearest
// first), 30 hooks, beside a peer that makes the same assignment with
// std::vector and std::nth_element: the same sets in the same order, the same
// beacon bits read and written, the same hand-overs (free, detach, attach);
// only the bookkeeping differs. The two are checked to place every hook and
// leave every beacon bit alike before timing. A steady frame allocates
// nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Commun/K/KMeca/Crate/KTestCrate.h"
#include "K/KCore/CKBeaconSet.h"
#include "K/KCore/KBeaconBits.h"

namespace
{
constexpr unsigned c_uSets = 40;
constexpr unsigned c_uBeaconsPerSet = 50;
constexpr unsigned c_uSeen = 20;
constexpr unsigned c_uHooks = 30;
constexpr unsigned c_uLeaves = 90;

// 40 sets of 50 crate beacons, one to three crates each (every seventh
// empty), 30 hooks and their leaves.
struct SScene
{
    SScene() : m_W(c_uSets, c_uBeaconsPerSet, c_uHooks, c_uLeaves)
    {
        for (unsigned s = 0; s < c_uSets; ++s)
        {
            for (unsigned b = 0; b < c_uBeaconsPerSet; ++b)
            {
                unsigned const u = s * c_uBeaconsPerSet + b;
                m_W.SetBeacon(s, b, int16_t(s * 40), 0, int16_t(b * 10), u % 7 == 0 ? 0 : 1 + u % 3, u % 4);
            }
        }
        m_W.m_Cpnt.m_bBeaconsChanged = 0;
    }
    // Frame f sees sets f .. f + 19 (wrapping), nearest first, and not the
    // others; both lists chained as the iterator gives them.
    void Sweep(unsigned a_uFrame, CKBeaconSet*& a_rpSeen, CKBeaconSet*& a_rpUnseen)
    {
        a_rpSeen = a_rpUnseen = nullptr;
        for (unsigned i = c_uSets; i-- > 0;)
        {
            CKBeaconSet& set = m_W.m_Beacons.m_Sets[(a_uFrame + i) % c_uSets];
            CKBeaconSet*& rpHead = i < c_uSeen ? a_rpSeen : a_rpUnseen;
            set.m_pNext = rpHead;
            rpHead = &set;
        }
    }
    void Place(unsigned a_uFrame)
    {
        CKBeaconSet *pSeen = nullptr, *pUnseen = nullptr;
        Sweep(a_uFrame, pSeen, pUnseen);
        m_W.m_Cpnt.PlaceOnSets(&m_W.m_Beacons.m_Service, pSeen, pUnseen, nullptr);
    }

    kcrate::SCrateWorld m_W;
};

// The same rules over plain arrays: the unseen sets' attached bits cleared;
// the hooks whose bit went taken back (but the leader's); every seen beacon
// with crates and no hook ranked in pass order, the free hooks (in list
// order) given to the first of them, chosen with nth_element; the nearest
// set left lacking and the farthest set holding hooks from the same ranks;
// that set's first bits cleared to make room when it lies beyond.
struct SPeer
{
    struct SLacking
    {
        uint32_t m_u32Rank;
        uint32_t m_u32Accessor;
        CKBeaconSet* m_pSet;
        bool operator<(SLacking const& a_r) const { return m_u32Rank < a_r.m_u32Rank; }
    };

    SPeer()
    {
        m_Lacking.reserve(c_uSets * c_uBeaconsPerSet);
        m_Free.reserve(c_uHooks);
    }
    // The set's beacons' field bits in the sector's live bits; false when the service does not hold it.
    static bool Field(CKSrvBeacon const& a_rService, CKBeaconSet const* a_pSet, uint8_t a_u8Slot,
                      uint32_t& a_ru32Bytes, uint8_t*& a_rpBits)
    {
        if (!kbeacon::LocateSet(&a_rService, a_pSet, a_u8Slot, a_ru32Bytes))
        {
            return false;
        }
        a_rpBits = a_rService.m_pSectors[a_ru32Bytes & 0xFF].m_pLiveBits;
        return a_rpBits != nullptr;
    }
    static uint32_t Bits(uint8_t const* a_pBits, uint32_t a_u32Bit, uint32_t a_u32Count)
    {
        uint32_t u = 0;
        for (uint32_t j = 0; j < a_u32Count; ++j)
        {
            uint32_t const p = a_u32Bit + j;
            u |= uint32_t(a_pBits[p >> 3] >> (p & 7) & 1u) << j;
        }
        return u;
    }
    static void ClearBit(uint8_t* a_pBits, uint32_t a_u32Bit) { a_pBits[a_u32Bit >> 3] &= uint8_t(~(1u << (a_u32Bit & 7))); }
    static uint32_t FieldStart(CKBeaconSet const* a_pSet, uint32_t a_u32Beacon)
    {
        return a_pSet->m_u16FirstBit + a_u32Beacon * a_pSet->m_u8BitsPerBeacon;
    }
    static uint32_t Count(CKBeaconSet const* a_pSet) { return std::min(a_pSet->m_u32NbBeacons, 256u); }

    void Pass(kcrate::SCrateWorld& a_rW, CKBeaconSet* a_pSeen, CKBeaconSet* a_pUnseen,
              ICollisionMesh const* a_pLeaderGround)
    {
        using kcrate::c_u32FieldAttached;
        CKSrvBeacon const& rService = a_rW.m_Beacons.m_Service;
        uint8_t const u8Slot = kbeacon::KindSlot(&rService, a_rW.m_Cpnt.m_uBeaconType);
        uint32_t u32Bytes = 0;
        uint8_t* pBits = nullptr;
        for (CKBeaconSet* pSet = a_pUnseen; pSet; pSet = pSet->m_pNext)
        {
            for (uint32_t k = 0, n = Field(rService, pSet, u8Slot, u32Bytes, pBits) ? Count(pSet) : 0; k < n; ++k)
            {
                uint32_t const p = FieldStart(pSet, k) + c_u32FieldAttached;
                if (Bits(pBits, p, 1))
                {
                    ClearBit(pBits, p);
                    m_bChanged = true;
                }
            }
        }
        if (m_bChanged)
        {
            for (CKHkCrate& hook : a_rW.m_Hooks)
            {
                uint32_t u32 = 0;
                if (!hook.IsAttachedToBeacon() ||
                    (kbeacon::GetBits(&rService, hook.m_oBeaconAccessor, c_u32FieldAttached, 1, u32) && u32))
                {
                    continue;
                }
                if (a_pLeaderGround && a_pLeaderGround == hook.Ground())
                {
                    kbeacon::SetBits(&rService, hook.m_oBeaconAccessor, c_u32FieldAttached, 1, 1);
                    continue;
                }
                if (hook.StackCount() > 0)
                {
                    hook.IsChainRunning() ? hook.BrakeAllCrates() : hook.FreeAllCrates();
                }
                hook.DetachFromBeacon();
            }
            m_bChanged = false;
        }
        m_Lacking.clear();
        CKBeaconSet* pFarthest = nullptr;
        uint32_t u32FarthestBytes = 0;
        uint8_t* pFarthestBits = nullptr;
        uint32_t u32FarthestRank = 0;
        uint32_t u32Rank = 0;  // every beacon walked, in pass order
        for (CKBeaconSet* pSet = a_pSeen; pSet; pSet = pSet->m_pNext)
        {
            for (uint32_t k = 0, n = Field(rService, pSet, u8Slot, u32Bytes, pBits) ? Count(pSet) : 0; k < n; ++k, ++u32Rank)
            {
                uint32_t const u32Field = Bits(pBits, FieldStart(pSet, k), kcrate::c_u32FieldBits);
                if (u32Field >> c_u32FieldAttached & 1)
                {
                    pFarthest = pSet;
                    u32FarthestBytes = u32Bytes;
                    pFarthestBits = pBits;
                    u32FarthestRank = u32Rank;
                }
                else if (u32Field & 7)
                {
                    m_Lacking.push_back({u32Rank, k << 24 | u32Bytes, pSet});
                }
            }
        }
        m_Free.clear();
        for (CKHkCrate& hook : a_rW.m_Hooks)
        {
            if (!hook.IsAttachedToBeacon())
            {
                m_Free.push_back(&hook);
            }
        }
        size_t const uChosen = std::min(m_Free.size(), m_Lacking.size());
        std::nth_element(m_Lacking.begin(), m_Lacking.begin() + long(uChosen), m_Lacking.end());
        std::sort(m_Lacking.begin(), m_Lacking.begin() + long(uChosen));
        for (size_t i = 0; i < uChosen; ++i)
        {
            m_Free[i]->AttachToBeacon(m_Lacking[i].m_u32Accessor);
        }
        if (m_Lacking.size() > uChosen && pFarthest)
        {
            // The nearest set lacking: the lowest rank of those left.
            auto const itNearest = std::min_element(m_Lacking.begin() + long(uChosen), m_Lacking.end());
            uint32_t u32Missing = uint32_t(m_Lacking.size() - uChosen);
            if (itNearest->m_pSet != pFarthest && u32FarthestRank > itNearest->m_u32Rank)
            {
                for (uint32_t k = 0, n = Count(pFarthest); k < n && u32Missing > 0; ++k)
                {
                    uint32_t const p = FieldStart(pFarthest, k) + c_u32FieldAttached;
                    if (Bits(pFarthestBits, p, 1))
                    {
                        ClearBit(pFarthestBits, p);
                        m_bChanged = true;
                        --u32Missing;
                    }
                }
            }
        }
        (void)u32FarthestBytes;
    }

    std::vector<SLacking> m_Lacking;
    std::vector<CKHkCrate*> m_Free;
    bool m_bChanged = false;
};

void PeerPlace(SScene& a_rScene, SPeer& a_rPeer, unsigned a_uFrame)
{
    CKBeaconSet *pSeen = nullptr, *pUnseen = nullptr;
    a_rScene.Sweep(a_uFrame, pSeen, pUnseen);
    a_rPeer.Pass(a_rScene.m_W, pSeen, pUnseen, nullptr);
}

// Whether the component and the peer place every hook and leave every
// beacon bit alike over two sweeps.
bool SamePlacements()
{
    SScene own;
    own.m_W.m_Cpnt.m_usCrateFlags = 0;  // no obstacles: the peer puts none
    std::vector<uint32_t> ownHooks(c_uHooks), ownBits;
    std::vector<std::pair<std::vector<uint32_t>, std::vector<uint8_t>>> frames;
    for (unsigned f = 0; f < 2 * c_uSets; ++f)
    {
        own.Place(f);
        for (unsigned i = 0; i < c_uHooks; ++i)
        {
            ownHooks[i] = own.m_W.m_Hooks[i].m_oBeaconAccessor;
        }
        frames.push_back({ownHooks, own.m_W.m_Beacons.m_SectorBits[0]});
    }
    SScene peerScene;
    SPeer peer;
    unsigned uMoves = 0;
    for (unsigned f = 0; f < 2 * c_uSets; ++f)
    {
        PeerPlace(peerScene, peer, f);
        for (unsigned i = 0; i < c_uHooks; ++i)
        {
            uint32_t const a = peerScene.m_W.m_Hooks[i].m_oBeaconAccessor;
            uMoves += f > 0 && frames[f - 1].first[i] != a ? 1 : 0;
            if (a != frames[f].first[i])
            {
                return false;
            }
        }
        if (peerScene.m_W.m_Beacons.m_SectorBits[0] != frames[f].second)
        {
            return false;
        }
    }
    return uMoves > c_uSets * c_uHooks / 2;  // the sweep hands hooks over, most frames
}

void BM_CratePlacement(benchmark::State& a_rState)
{
    if (!SamePlacements())
    {
        a_rState.SkipWithError("the component and the peer place the hooks differently");
        return;
    }
    SScene s;
    s.m_W.m_Cpnt.m_usCrateFlags = 0;
    unsigned uFrame = 0;
    s.Place(uFrame);
    long lAllocations = 0, lFrames = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        s.Place(++uFrame);
        lAllocations += g_lCountedAllocations - lBefore;
        ++lFrames;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
}
BENCHMARK(BM_CratePlacement);

void BM_VectorPeerCratePlacement(benchmark::State& a_rState)
{
    SScene s;
    SPeer peer;
    unsigned uFrame = 0;
    PeerPlace(s, peer, uFrame);
    long lAllocations = 0, lFrames = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        PeerPlace(s, peer, ++uFrame);
        lAllocations += g_lCountedAllocations - lBefore;
        ++lFrames;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
}
BENCHMARK(BM_VectorPeerCratePlacement);
}  // namespace
