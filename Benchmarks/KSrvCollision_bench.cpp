// The collision service's frame: 100 awake touching pairs spread over ten
// owners, and 50 projectiles against 20 targets (each projectile hits one),
// beside a hand-written loop doing the same required work on flat arrays:
// the pair walk with its skips, the sphere test writing a contact set, the
// records on each owner's list and on each group's and projectile's list, and
// the 0x0300 / 0x0301 messages to the same owners, each test chosen through
// a table by the volumes' kinds as the service must. Counts allocations per
// frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceCollision/KTestCollision.h"
#include "SceneLib/src/LwFrame.h"

namespace
{
// The flat loop writes this 100 as a literal in its limits and in the offset of its projectile
// sets; a change here must be carried over there.
constexpr int c_iPairs = 100;
constexpr int c_iOwners = 10;
constexpr int c_iProjectiles = 50;
constexpr int c_iTargets = 20;

// An owner that only takes note of what it is sent.
class CCountingOwner : public TKTestClass<13, 904, IKSerializable>
{
public:
    unsigned MessageProc(unsigned short a_u16Msg, void* a_pData) override
    {
        // Adds up message codes instead of counting calls, so the counters divide by 0x300. A
        // 0x0301 weighs slightly more than one: owner 0 gets one 0x0300 and seven 0x0301 in a flat
        // frame, which reads as 8.009.
        m_uCalls += a_u16Msg;
        // Folding the pointer in makes the argument matter to the result, so building the lists
        // cannot be dropped as dead work.
        m_uSeen ^= reinterpret_cast<uintptr_t>(a_pData);
        return 1;
    }
    uint64_t m_uCalls = 0;
    uintptr_t m_uSeen = 0;
};

void Place(CSGLeaf& a_Leaf, float a_fX, float a_fZ)
{
    a_Leaf.LocalMatrix().pos = {a_fX, 0.0f, a_fZ};
    // The position is written to the local matrix, so the scene graph has to be updated before
    // anything reads the leaf's world position.
    a_Leaf.UpdateSceneGraph(true);
}

// Pair i joins volumes 2i and 2i + 1, half a unit apart; target t stands at
// z = 100 + 10 t and projectile p beside target p mod 20.
struct SCollisionFrame
{
    SCollisionFrame()
    {
        m_Service.InitializeService();
        for (int i = 0; i < 2 * c_iPairs + c_iTargets; ++i)
        {
            CKBoundingSphere& s = m_Spheres.emplace_back();
            s.m_fRadius = 1.0f;
            s.m_ui8BVFlags = CKSrvCollision::c_u8FlagAwakeForPairs | CKSrvCollision::c_u8FlagAwakeForProjectiles;
            bool const bTarget = i >= 2 * c_iPairs;
            int const t = i - 2 * c_iPairs;
            // Volume 6 stands at x = 30 and volume 7 at 30.5: the two overlap, while the next pair
            // is 10 units on, too far for radii of 1 to touch.
            Place(s, bTarget ? 0.0f : float(i / 2) * 10.0f + float(i % 2) * 0.5f,
                  bTarget ? 100.0f + 10.0f * float(t) : 0.0f);
            s.m_pOwner = &m_aOwners[i % c_iOwners];
        }
        kcollision::SLevelRecord level;
        level.m_Pool = kcollision::PoolOf(m_Service);
        for (int t = 0; t < c_iTargets; ++t)
        {
            level.m_Targets.push_back({&m_Spheres[size_t(2 * c_iPairs + t)]});
        }
        for (CCountingOwner& o : m_aOwners)
        {
            // Pushed in owner order, so the element numbers in the pairs below line up with
            // indices into m_aOwners.
            level.m_Elements.push_back(&o);
        }
        for (int i = 0; i < c_iPairs; ++i)
        {
            kcollision::SLevelRecord::SPair pair;
            pair.m_u16Flags = CContactToTest::eRequestSide1 | CContactToTest::eAwake;
            pair.m_pV1 = &m_Spheres[size_t(2 * i)];
            pair.m_pV2 = &m_Spheres[size_t(2 * i + 1)];
            pair.m_u16Element1 = uint16_t(i % c_iOwners);
            // Three further on, so the two sides of a pair report to different owners: pair 8
            // joins elements 8 and 1. Each owner ends up on 20 pair sides.
            pair.m_u16Element2 = uint16_t((i + 3) % c_iOwners);
            // Falls from 200 to 101 along the chain, within a byte; more than 200 pairs would wrap
            // it.
            pair.m_u8Priority = uint8_t(200 - i);
            // Next and skip name the same successor, so a miss passes over no further pairs and
            // all 100 are visited. 0xFFFF ends the chain.
            pair.m_u16Next = pair.m_u16Skip = i + 1 < c_iPairs ? uint16_t(i + 1) : 0xFFFF;
            level.m_Pairs.push_back(pair);
        }
        level.m_u16AwakeHead = 0;
        m_bLoaded = kcollision::LoadRecord(m_Service, level.Write(m_Table), m_Table) == 1;
        for (int p = 0; p < c_iProjectiles; ++p)
        {
            IKBoundingVolume* pShot = m_Service.GetProjectile();
            // Half a unit from its target, while targets are 10 apart, so a shot overlaps one
            // target and no other. Targets 0 to 9 receive three shots and targets 10 to 19 two.
            Place(*pShot, 0.5f, 100.0f + 10.0f * float(p % c_iTargets));
            pShot->m_ui8BVFlags = uint8_t((pShot->m_ui8BVFlags & ~CKSrvCollision::c_u8FlagDynamic) |
                                          CKSrvCollision::c_u8FlagAwakeForProjectiles);
            pShot->m_fRadius = 1.0f;
            pShot->m_pOwner = &m_aOwners[p % c_iOwners];
        }
        // Comes last, once the pairs, targets and projectiles are all in place.
        m_Service.UpdateInitialize();
    }
    ~SCollisionFrame()
    {
        // The service goes first, because it holds pointers to the spheres and owners, which must
        // still exist while it is torn down.
        m_Service.Destroy();
        for (CKBoundingSphere& s : m_Spheres)
        {
            s.Destroy();
        }
    }

    // Declared first, so it is built before and destroyed after the service and the volumes.
    kgl::CGraphicWorld m_W;
    CKSrvCollision m_Service;
    // A deque grows at its end without moving its elements, so a volume keeps its address while
    // the others are added.
    std::deque<CKBoundingSphere> m_Spheres;
    CCountingOwner m_aOwners[c_iOwners];
    std::vector<IKSerializable*> m_Table;
    bool m_bLoaded = false;
};

void BM_CollisionServiceFrame(benchmark::State& a_rState)
{
    CKGraphic::SetSceneLibMemory(&g_oCountingLwMemory);
    {
        SCollisionFrame f;
        if (!f.m_bLoaded)
        {
            a_rState.SkipWithError("the level does not load");
            return;
        }
        kcollision::CClock clock;
        long lAllocations = 0;
        long lFrames = 0;
        for (auto _ : a_rState)
        {
            // Read on both sides of Update, so allocations made by the benchmark library are left
            // out.
            long const lBefore = g_lCountedAllocations;
            f.m_Service.Update(&clock);
            lAllocations += g_lCountedAllocations - lBefore;
            ++lFrames;
        }
        benchmark::DoNotOptimize(f.m_aOwners[0].m_uSeen);
        a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
        a_rState.counters["messages/frame"] = double(f.m_aOwners[0].m_uCalls) / double(lFrames) / 0x300;
    }
    CKGraphic::SetSceneLibMemory(nullptr);
}
BENCHMARK(BM_CollisionServiceFrame);

// ---- The same work on flat arrays ------------------------------------------------------------

struct SFlatSet
{
    uint32_t m_u32Mask;
    float m_fTime, m_fDepth;
    float m_afNormal[3], m_afPoint[3];
};
struct SFlatRecord
{
    // Intrusive link: a record can sit on one list at a time, which is why a projectile hit needs
    // two of them.
    SFlatRecord* m_pNext;
    int m_iPair;
};
struct SFlatPair
{
    // Indices into the flat arrays; -1 in m_iNext or m_iSkip ends the walk.
    int m_iV1, m_iV2, m_iE1, m_iE2, m_iNext, m_iSkip, m_iSet;
};

// Writes the contact into a_rSet and returns true if the spheres overlap. On a miss the set is
// left untouched, so the caller can offer the same slot to the next test.
bool FlatSphereTest(float const* a_pA, float a_fRA, float const* a_pB, float a_fRB, SFlatSet& a_rSet)
{
    float const fR = a_fRA + a_fRB;
    float const dx = a_pB[0] - a_pA[0], dy = a_pB[1] - a_pA[1], dz = a_pB[2] - a_pA[2];
    // Rejects on a single axis first, which settles far pairs without the squared distance.
    if (std::fabs(dx) > fR || std::fabs(dz) > fR || std::fabs(dy) > fR)
    {
        return false;
    }
    float const fD2 = dx * dx + dy * dy + dz * dz;
    if (fD2 > fR * fR)
    {
        return false;
    }
    float const fD = std::sqrt(fD2);
    // Spheres that just touch count as a miss: the squared test above lets equality through, and
    // it is turned away here before a depth of 0 could be recorded.
    if (fD == fR)
    {
        return false;
    }
    float const fDepth = fR - fD;
    if (fD > 0.0f)
    {
        a_rSet.m_u32Mask = (a_rSet.m_u32Mask & ~15u) | 14u;
        float const afN[3] = {dx / fD, dy / fD, dz / fD};
        // Puts the point midway through the overlap. With radii 1 and centres 0.5 apart the depth
        // is 1.5, so the point lies 0.25 from A, halfway between the centres.
        float const fAlong = a_fRA - fDepth * 0.5f;
        for (int k = 0; k < 3; ++k)
        {
            a_rSet.m_afNormal[k] = afN[k];
            a_rSet.m_afPoint[k] = a_pA[k] + afN[k] * fAlong;
        }
    }
    else
    {
        // With coinciding centres there is no direction to divide out, so the old normal stays,
        // the point is A's centre and the mask gets 10 in place of 14.
        a_rSet.m_u32Mask = (a_rSet.m_u32Mask & ~15u) | 10u;
        for (int k = 0; k < 3; ++k)
        {
            a_rSet.m_afPoint[k] = a_pA[k];
        }
    }
    a_rSet.m_fDepth = fDepth;
    return true;
}

using TFlatTest = bool (*)(float const*, float, float const*, float, SFlatSet&);

// The service chooses each pair's test by the two volumes' kinds: the floor
// dispatches through a table by kind bytes as well (all spheres here).
void BM_FlatLoop(benchmark::State& a_rState)
{
    // A single entry is filled because every kind here is 0; the callers test for null before
    // calling, as an empty entry means no test for that couple of kinds.
    TFlatTest aaTests[2][2] = {{FlatSphereTest, nullptr}, {nullptr, nullptr}};
    benchmark::DoNotOptimize(aaTests);  // a table the compiler cannot see through, as the service's
    CCountingOwner aOwners[c_iOwners];
    // One numbering for all volumes: 0 to 199 belong to the pairs, 200 to 219 are targets and 220
    // to 269 projectiles.
    int const iVolumes = 2 * c_iPairs + c_iTargets + c_iProjectiles;
    std::vector<float> positions(size_t(iVolumes) * 3, 0.0f);
    std::vector<float> radii(size_t(iVolumes), 1.0f);
    // The loops below test bits 2, 4 and 128. The value 7 holds the first two and not 128, so pair
    // records go on the element lists.
    std::vector<uint8_t> flags(size_t(iVolumes), 7);  // awake both ways; in use for the projectiles
    std::vector<uint8_t> kinds(size_t(iVolumes), 0);  // spheres
    std::vector<IKSerializable*> owners(static_cast<size_t>(iVolumes));
    for (int i = 0; i < iVolumes; ++i)
    {
        float* p = &positions[size_t(i) * 3];
        if (i < 2 * c_iPairs)
        {
            p[0] = float(i / 2) * 10.0f + float(i % 2) * 0.5f;
        }
        else if (i < 2 * c_iPairs + c_iTargets)
        {
            p[2] = 100.0f + 10.0f * float(i - 2 * c_iPairs);
        }
        else
        {
            p[0] = 0.5f;
            p[2] = 100.0f + 10.0f * float((i - 2 * c_iPairs - c_iTargets) % c_iTargets);
        }
        owners[size_t(i)] = &aOwners[i % c_iOwners];
    }
    std::vector<SFlatPair> pairs(c_iPairs);
    for (int i = 0; i < c_iPairs; ++i)
    {
        // The trailing 201 lies outside the 200 sets and marks a pair with no contact set yet; a
        // hit replaces it.
        pairs[size_t(i)] = {2 * i, 2 * i + 1, i % c_iOwners, (i + 3) % c_iOwners,
                            i + 1 < c_iPairs ? i + 1 : -1, i + 1 < c_iPairs ? i + 1 : -1, 201};
    }
    // Slots 0 to 99 take the pairs' contacts and 100 to 199 the projectiles', so neither walk
    // overwrites the other's.
    std::vector<SFlatSet> sets(200, SFlatSet{});
    std::vector<SFlatRecord> records(200), projectileRecords(200);
    std::vector<SFlatRecord*> elementLists(c_iOwners, nullptr), targetLists(c_iTargets, nullptr),
        projectileLists(c_iProjectiles, nullptr);
    // The first element listed stores the old head, -1, as its next. That value already means end
    // of list, so being unlisted needs a value of its own.
    std::vector<int> elementNext(c_iOwners, -2);  // -2: not listed
    int const iFirstTarget = 2 * c_iPairs, iFirstProjectile = 2 * c_iPairs + c_iTargets;
    // Kept outside the frame loop, because the next frame starts from it to take this frame's
    // lists apart.
    int iHead = -1;
    for (auto _ : a_rState)
    {
        // Last frame's element lists are taken apart, record by record.
        for (int e = iHead; e >= 0;)
        {
            for (SFlatRecord* r = elementLists[size_t(e)]; r;)
            {
                SFlatRecord* pNext = r->m_pNext;
                r->m_pNext = nullptr;
                r = pNext;
            }
            elementLists[size_t(e)] = nullptr;
            // Read before the entry is reset to -2, or the rest of the chain would be lost.
            int const iNext = elementNext[size_t(e)];
            elementNext[size_t(e)] = -2;
            e = iNext;
        }
        // The pair walk.
        iHead = -1;
        int n = 0, iUsed = 0;
        for (int i = 0; i >= 0 && n < 100;)
        {
            SFlatPair& pair = pairs[size_t(i)];
            TFlatTest const pTest = aaTests[kinds[size_t(pair.m_iV1)]][kinds[size_t(pair.m_iV2)]];
            if (!pTest || !pTest(&positions[size_t(pair.m_iV1) * 3], radii[size_t(pair.m_iV1)],
                                 &positions[size_t(pair.m_iV2) * 3], radii[size_t(pair.m_iV2)], sets[size_t(n)]))
            {
                // A miss uses up neither a contact set nor a record, since n and iUsed have not
                // moved.
                i = pair.m_iSkip;
                continue;
            }
            pair.m_iSet = n;
            for (int iSide = 0; iSide < 2; ++iSide)
            {
                int const e = iSide == 0 ? pair.m_iE1 : pair.m_iE2;
                SFlatRecord& r = records[size_t(iUsed++)];
                r.m_iPair = i;
                if (flags[size_t(iSide == 0 ? pair.m_iV1 : pair.m_iV2)] & 128)
                {
                    continue;  // none here: the volume's own list
                }
                // An element joins the chain on its first record of the frame, so it is messaged
                // once however many pairs it has.
                if (elementNext[size_t(e)] == -2)
                {
                    elementNext[size_t(e)] = iHead;
                    iHead = e;
                }
                // Records go in at the front, newest first: element 0 begins with pair 97 (side
                // 2), then 90 (side 1), then 87.
                r.m_pNext = elementLists[size_t(e)];
                elementLists[size_t(e)] = &r;
            }
            ++n;
            i = pair.m_iNext;
        }
        for (int e = iHead; n > 0 && e >= 0; e = elementNext[size_t(e)])
        {
            // Sent after the walk has ended, so each owner receives a finished list.
            aOwners[e].MessageProc(0x0300, elementLists[size_t(e)]);
        }
        // The projectiles against the targets.
        for (int t = 0; t < c_iTargets; ++t)
        {
            // Dropping the heads is enough here: the links of projectileRecords are rewritten as
            // the records are handed out again.
            targetLists[size_t(t)] = nullptr;
        }
        for (int p = 0; p < c_iProjectiles; ++p)
        {
            projectileLists[size_t(p)] = nullptr;
        }
        for (int p = c_iProjectiles; p-- > 0;)
        {
            benchmark::DoNotOptimize(flags[size_t(iFirstProjectile + p)] & 2);  // none released
        }
        int m = 0, iProjectileUsed = 0;
        for (int p = 0; p < c_iProjectiles && m < 100; ++p)
        {
            int const v = iFirstProjectile + p;
            if (!(flags[size_t(v)] & 4))
            {
                continue;
            }
            // The projectile's kind is fixed for the inner loop, so its table row is looked up
            // once.
            TFlatTest const* const pRow = aaTests[kinds[size_t(v)]];
            for (int t = 0; t < c_iTargets && m < 100; ++t)
            {
                int const w = iFirstTarget + t;
                TFlatTest const pTest = pRow[kinds[size_t(w)]];
                if (!pTest || !(flags[size_t(w)] & 4) ||
                    !pTest(&positions[size_t(v) * 3], radii[size_t(v)], &positions[size_t(w) * 3], radii[size_t(w)],
                           sets[size_t(100 + m)]))
                {
                    continue;
                }
                SFlatRecord& rt = projectileRecords[size_t(iProjectileUsed++)];
                // Holds the number of the contact set, whereas the pair walk stores the pair's
                // index in this field.
                rt.m_iPair = 100 + m;
                rt.m_pNext = targetLists[size_t(t)];
                targetLists[size_t(t)] = &rt;
                SFlatRecord& rp = projectileRecords[size_t(iProjectileUsed++)];
                rp.m_iPair = 100 + m;
                rp.m_pNext = projectileLists[size_t(p)];
                projectileLists[size_t(p)] = &rp;
                ++m;
            }
        }
        for (int t = 0; t < c_iTargets; ++t)
        {
            // Targets report before projectiles, and after all tests are done. With every target
            // and projectile hit, that makes 20 + 50 messages of 0x0301 per frame, on top of ten
            // of 0x0300.
            if (targetLists[size_t(t)])
            {
                owners[size_t(iFirstTarget + t)]->MessageProc(0x0301, targetLists[size_t(t)]);
            }
        }
        for (int p = 0; p < c_iProjectiles; ++p)
        {
            if (projectileLists[size_t(p)])
            {
                owners[size_t(iFirstProjectile + p)]->MessageProc(0x0301, projectileLists[size_t(p)]);
            }
        }
        benchmark::DoNotOptimize(sets.data());
    }
    benchmark::DoNotOptimize(aOwners[0].m_uSeen);
    a_rState.counters["messages/frame"] = double(aOwners[0].m_uCalls) / double(a_rState.iterations()) / 0x300;
}
BENCHMARK(BM_FlatLoop);
}  // namespace
