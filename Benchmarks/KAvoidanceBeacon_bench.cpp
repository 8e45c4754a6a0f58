// The avoidance service's frame with 50 subscribers (1,225 pairs in list
// order) and the beacon service's iteration over 500 klusters culled against
// the camera's far and side planes and sorted nearest first, each beside a
// hand-written loop doing the same required work over plain arrays: the same
// pairs, distances and pushes; the same five plane tests, Manhattan keys and
// sorted insertion. A steady frame allocates nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "K/KCore/CKBeaconSet.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KServices/KServiceAvoidance/CKSrvAvoidance.h"

namespace
{
constexpr int c_iSubscribers = 50;
constexpr int c_iKlusters = 500;

// ---- Avoidance ------------------------------------------------------------------------------

// Fifty characters within a 12-unit square, radius 0.5 to 1.5: about a
// third of the pairs are close enough to push.
struct SAvoidanceScene
{
    SAvoidanceScene()
    {
        m_Service.InitializeService();
        // The fixed seed gives both avoidance benchmarks the same positions and radii. A braced
        // list is evaluated left to right, so x is drawn before z, and the radius after them;
        // changing the order of the draws changes the scene and the number of pushed pairs.
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> pos(0.0f, 12.0f), radius(0.5f, 1.5f);
        for (int i = 0; i < c_iSubscribers; ++i)
        {
            m_aNodes[i].LocalMatrix().pos = {pos(rng), 0.0f, pos(rng)};
            // Carries the position just written to the local matrix into the world matrix, which
            // the hand-written loop reads.
            m_aNodes[i].UpdateSceneGraph(true);
            m_aCpnts[i].m_fRadius = radius(rng);
            m_aCpnts[i].m_pNode = &m_aNodes[i];
            m_Service.Subscribe(&m_aCpnts[i]);
        }
    }
    ~SAvoidanceScene()
    {
        // Members are destroyed in reverse order of declaration, the components before the
        // service, so without this the service would still list components that are gone.
        for (CKAvoidanceCpnt& c : m_aCpnts)
        {
            m_Service.UnSubscribe(&c);
        }
    }

    kgl::CGraphicWorld m_W;
    CKSrvAvoidance m_Service;
    CSGLeaf m_aNodes[c_iSubscribers];
    CKAvoidanceCpnt m_aCpnts[c_iSubscribers];
};

void BM_AvoidanceFrame(benchmark::State& a_rState)
{
    SAvoidanceScene s;
    // Fewer subscribers would mean fewer pairs, and the time could no longer be set beside the
    // hand-written loop's.
    if (s.m_Service.m_u32NbCpnts != c_iSubscribers)
    {
        a_rState.SkipWithError("not every component subscribed");
        return;
    }
    long lAllocations = 0, lFrames = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        s.m_Service.Update(nullptr);
        benchmark::DoNotOptimize(s.m_aCpnts[7].m_vPush);
        lAllocations += g_lCountedAllocations - lBefore;
        ++lFrames;
    }
    // Read once, after the last frame. A push is counted on both components of a pair, so the sum
    // is halved below: 800 counts would be 400 pairs.
    uint32_t u32Pushes = 0;
    for (CKAvoidanceCpnt const& c : s.m_aCpnts)
    {
        u32Pushes += c.m_u32NbPushes;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
    a_rState.counters["pushed pairs"] = double(u32Pushes) / 2;
}
BENCHMARK(BM_AvoidanceFrame);

// The same frame over plain arrays: each subscriber's node asked whether it
// is a drawn node (a plain leaf always takes part) and its position read
// through its world matrix, then the 1,225 pairs in list order.
void BM_HandWrittenAvoidance(benchmark::State& a_rState)
{
    SAvoidanceScene s;
    CSGLeaf const* apNodes[c_iSubscribers];
    float afRadius[c_iSubscribers];
    for (int i = 0; i < c_iSubscribers; ++i)
    {
        apNodes[i] = &s.m_aNodes[i];
        afRadius[i] = s.m_aCpnts[i].m_fRadius;
    }
    float afPx[c_iSubscribers], afPy[c_iSubscribers], afPz[c_iSubscribers];
    float afX[c_iSubscribers], afY[c_iSubscribers], afZ[c_iSubscribers];
    uint32_t au32Pushes[c_iSubscribers];
    bool abPart[c_iSubscribers];
    long lAllocations = 0, lFrames = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        for (int i = 0; i < c_iSubscribers; ++i)
        {
            afPx[i] = afPy[i] = afPz[i] = 0.0f;
            au32Pushes[i] = 0;
            // The render-frame number is compared only for a node that is a CNode; for any other
            // leaf the class test alone settles it.
            abPart[i] = !apNodes[i]->IsKindOfClass(CNode::c_uIdent) ||
                        apNodes[i]->m_ui16LastRenderFrame == g_ui16ThisRenderFrame;
            LwV3d const& p = apNodes[i]->WorldMatrix().pos;
            afX[i] = p.x;
            afY[i] = p.y;
            afZ[i] = p.z;
        }
        for (int i = 0; i < c_iSubscribers; ++i)
        {
            if (!abPart[i])
            {
                continue;
            }
            for (int j = i + 1; j < c_iSubscribers; ++j)
            {
                if (!abPart[j])
                {
                    continue;
                }
                // r is the sum of the two radii and l, half as much again, is where pushing ends.
                // With radii from 0.5 to 1.5, r lies between 1 and 3, so l - r, the divisor below,
                // is never zero.
                float const r = afRadius[i] + afRadius[j], l = 1.5f * r;
                float const x = afX[j] - afX[i], y = afY[j] - afY[i], z = afZ[j] - afZ[i];
                float const sq = x * x + y * y + z * z;
                // Squares are compared so that distant pairs cost no square root. Written as a
                // negated less-than, the test also drops a pair whose distance is not a number.
                if (!(sq < l * l))
                {
                    continue;
                }
                float const d = std::sqrt(sq);
                // Two nodes at the very same point have no direction between them, so they keep
                // this default and part along x, which also avoids dividing by a zero d.
                float nx = 1.0f, ny = 0.0f, nz = 0.0f;
                if (d > 0.0f)
                {
                    float k = 1.0f / d;
                    // Up to r the push has length 1; from there it fades linearly to 0 at l. With
                    // both radii 1, r is 2 and l is 3: at d = 2.5 along x, k is 0.4 * 0.5 = 0.2
                    // and nx is 2.5 * 0.2 = 0.5.
                    if (d > r)
                    {
                        k *= (l - d) / (l - r);
                    }
                    nx = x * k;
                    ny = y * k;
                    nz = z * k;
                }
                // The two nodes take equal and opposite pushes, so one visit serves the pair and j
                // can start at i + 1.
                afPx[j] += nx;
                afPy[j] += ny;
                afPz[j] += nz;
                ++au32Pushes[j];
                afPx[i] -= nx;
                afPy[i] -= ny;
                afPz[i] -= nz;
                ++au32Pushes[i];
            }
        }
        benchmark::DoNotOptimize(afPx[7]);
        benchmark::DoNotOptimize(au32Pushes[7]);
        lAllocations += g_lCountedAllocations - lBefore;
        ++lFrames;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
}
BENCHMARK(BM_HandWrittenAvoidance);

// ---- Beacon iteration -----------------------------------------------------------------------

class CBenchCamera : public CKSrvCamera
{
public:
    unsigned GetClassType() const override { return 1; }
    unsigned GetClassID() const override { return 3; }
    CSGLeaf* GetTarget() override { return nullptr; }
    void SetTarget(CSGLeaf*, float, bool) override {}
    void SetInputConfig(uint8_t) override {}
};

// One loaded sector of 500 klusters spread over a 400-unit square, each with
// one set of the kind; a camera at the centre looking down +z with a 90-degree
// view and a far plane at 150 units keeps about a fifth of them.
struct SBeaconScene
{
    // Written into the bundle and asked of the iterator, so both places must use the same value.
    static constexpr uint8_t c_u8Kind = 4;

    SBeaconScene()
    {
        m_Level.m_vpSectors = static_cast<CKSector**>(std::calloc(1, sizeof(CKSector*)));
        m_Sector.m_ui16Number = 0;
        m_Sector.m_ui16Flags = CKSector::eFlagLoaded;
        m_Level.m_vpSectors[0] = &m_Sector;
        m_Level.m_ui32NbSectors = 1;
        m_Level.m_i32CurrentSector = 0;
        m_W.m_World.m_pPages->SetCurrentLevel(&m_Level);
        m_W.m_World.m_pPages->SetServiceCamera(&m_Camera);
        // The normals point out of the view and have length 1, so a plane's value at a centre is a
        // distance that can be compared with the radius; a sphere is out when that value is
        // greater. At z = 152 the far plane gives 2, which drops a radius of 1 and keeps one of 5.
        // At x = 100, z = 90 the first side plane gives about 7.07, beyond the largest radius of
        // 5.
        float const fHalf = std::sqrt(0.5f);
        m_Camera.m_aViewPlanes[CKSrvCamera::eViewPlaneFar] = {CVector3(0, 0, 1), -150.0f};
        m_Camera.m_aViewPlanes[CKSrvCamera::eViewPlaneFirstSide] = {CVector3(fHalf, 0, -fHalf), 0.0f};
        m_Camera.m_aViewPlanes[CKSrvCamera::eViewPlaneFirstSide + 1] = {CVector3(-fHalf, 0, -fHalf), 0.0f};
        m_Camera.m_aViewPlanes[CKSrvCamera::eViewPlaneFirstSide + 2] = {CVector3(0, fHalf, -fHalf), 0.0f};
        m_Camera.m_aViewPlanes[CKSrvCamera::eViewPlaneFirstSide + 3] = {CVector3(0, -fHalf, -fHalf), 0.0f};

        m_Service.m_pBundles = new CKSrvBeacon::CKBeaconBundle[1];
        m_Service.m_pBundles[0].m_au8Bytes[2] = 0;  // slot
        m_Service.m_pBundles[0].m_au8Bytes[3] = c_u8Kind;
        m_Service.m_u32BundleCapacity = m_Service.m_u32NbBundles = 1;
        m_Service.m_pSectors = new CKSrvBeacon::CKBeaconSector[1];
        m_Service.m_u32NbSectors = 1;
        CKSrvBeacon::CKBeaconSector& rSector = m_Service.m_pSectors[0];
        rSector.m_ppKlusters = new CKBeaconKluster*[c_iKlusters];
        rSector.m_u32NbKlusters = c_iKlusters;
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> pos(-200.0f, 200.0f), height(-20.0f, 20.0f), radius(1.0f, 5.0f);
        for (int k = 0; k < c_iKlusters; ++k)
        {
            CKBeaconKluster& rKluster = m_aKlusters[k];
            rKluster.m_oSphere[0] = pos(rng);
            rKluster.m_oSphere[1] = height(rng);
            rKluster.m_oSphere[2] = pos(rng);
            rKluster.m_oSphere[3] = radius(rng);
            rKluster.m_pBeaconSets = &m_aSets[k];
            // One byte serves all the klusters: it holds 0, the slot written in the bundle, and
            // each kluster has a single set.
            rKluster.m_pSetIndex = &m_acSlot;
            rKluster.m_ui16SetParam = 1;
            rKluster.m_ui16NbSetSlots = 1;
            rSector.m_ppKlusters[k] = &rKluster;
        }
    }
    ~SBeaconScene()
    {
        for (CKBeaconKluster& k : m_aKlusters)
        {
            k.m_pBeaconSets = nullptr;  // this scene's, not the service's
            k.m_pSetIndex = nullptr;
        }
        m_Service.Destroy();
        // The pages let go of the camera and the level before the level is destroyed, so they are
        // not left pointing at either.
        m_W.m_World.m_pPages->SetServiceCamera(nullptr);
        m_W.m_World.m_pPages->SetCurrentLevel(nullptr);
        m_Level.Destroy();
    }

    kgl::CGraphicWorld m_W;
    CKLevel m_Level;
    CKSector m_Sector;
    CBenchCamera m_Camera;
    CKSrvBeacon m_Service;
    CKBeaconKluster m_aKlusters[c_iKlusters];
    CKBeaconSet m_aSets[c_iKlusters];
    char m_acSlot = 0;
    CVector3 const m_vPoint{0.0f, 0.0f, 0.0f};
};

void BM_BeaconIteration(benchmark::State& a_rState)
{
    SBeaconScene s;
    long lAllocations = 0, lFrames = 0;
    unsigned uAccepted = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        // The call returns the head of a list already linked through m_pNext. Walking it below is
        // part of the timed frame but lies outside the allocation count.
        CKBeaconSet* pSet = s.m_Service.GetBeaconKlusterIterator(
            SBeaconScene::c_u8Kind, CKSrvBeacon::eIterCull | CKSrvBeacon::eIterSort, nullptr, &s.m_vPoint);
        benchmark::DoNotOptimize(pSet);
        lAllocations += g_lCountedAllocations - lBefore;
        ++lFrames;
        // Restarted every frame, so the counter reports the last frame's list and not a running
        // total.
        uAccepted = 0;
        for (; pSet; pSet = pSet->m_pNext)
        {
            ++uAccepted;
        }
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
    a_rState.counters["accepted"] = double(uAccepted);
}
BENCHMARK(BM_BeaconIteration);

// The same iteration over plain arrays: spheres side by side, the five
// planes, the Manhattan key and insertion into an index-linked list.
void BM_HandWrittenBeaconIteration(benchmark::State& a_rState)
{
    SBeaconScene s;
    static float s_afSphere[c_iKlusters][4];
    static uint32_t s_au32Key[c_iKlusters];
    static int s_aiNext[c_iKlusters];
    for (int k = 0; k < c_iKlusters; ++k)
    {
        for (int i = 0; i < 4; ++i)
        {
            s_afSphere[k][i] = s.m_aKlusters[k].m_oSphere[i];
        }
    }
    CKSrvCamera::SViewPlane aPlanes[5];
    for (int p = 0; p < 5; ++p)
    {
        // Counts on the four side planes following the far plane directly in the enumeration;
        // otherwise other planes would be copied.
        aPlanes[p] = s.m_Camera.m_aViewPlanes[CKSrvCamera::eViewPlaneFar + p];
    }
    CVector3 const v = s.m_vPoint;
    long lAllocations = 0, lFrames = 0;
    unsigned uAccepted = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        // -1 stands for an empty list here and for the end of the list in s_aiNext, since 0 is a
        // valid kluster index.
        int iHead = -1;
        for (int k = 0; k < c_iKlusters; ++k)
        {
            float const* c = s_afSphere[k];
            // The key is the Manhattan distance in thousandths of a unit: a centre at (3, -1, 2)
            // seen from the origin gives 6 * 1000 = 6000.
            float const m = (std::fabs(c[0] - v.x) + std::fabs(c[1] - v.y) + std::fabs(c[2] - v.z)) * 1000.0f;
            // 4294967040 is the largest float below 2 to the 32nd; converting anything from that
            // power up to uint32_t would be undefined, so larger values, and one that is not a
            // number, become the greatest distance.
            uint32_t const u32Distance = m < 4294967040.0f ? (m > 0.0f ? uint32_t(m) : 0u) : 0xFFFFFFFFu;
            // The complement turns the order round, so the nearest kluster has the largest key:
            // 6000 becomes 4294961295.
            uint32_t const u32Key = ~u32Distance;
            bool bIn = true;
            for (int p = 0; p < 5 && bIn; ++p)
            {
                // The loop stops at the first plane that rejects the sphere. One that just touches
                // a plane or crosses it is kept, as only a value greater than the radius puts it
                // out.
                bIn = !(aPlanes[p].m_vNormal.x * c[0] + aPlanes[p].m_vNormal.y * c[1] + aPlanes[p].m_vNormal.z * c[2] +
                            aPlanes[p].m_fW >
                        c[3]);
            }
            if (!bIn)
            {
                continue;
            }
            s_au32Key[k] = u32Key;
            // pLink points at the link to be rewritten, the head or some entry's next index, so
            // inserting at the front needs no case of its own.
            int* pLink = &iHead;
            // Passes the entries that are nearer than the new one. With distances 2000 and 5000 in
            // the list, 3000 passes the first and goes in before the second. At equal keys the
            // walk stops, so the later kluster comes first. A culled kluster's entry in s_aiNext
            // may be stale, but no link leads to it.
            while (*pLink >= 0 && s_au32Key[*pLink] > u32Key)
            {
                pLink = &s_aiNext[*pLink];
            }
            s_aiNext[k] = *pLink;
            *pLink = k;
        }
        benchmark::DoNotOptimize(iHead);
        lAllocations += g_lCountedAllocations - lBefore;
        ++lFrames;
        uAccepted = 0;
        for (int k = iHead; k >= 0; k = s_aiNext[k])
        {
            ++uAccepted;
        }
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
    // Should match the accepted counter of BM_BeaconIteration, as the two run the same scene; a
    // difference would mean that they do not do the same work.
    a_rState.counters["accepted"] = double(uAccepted);
}
BENCHMARK(BM_HandWrittenBeaconIteration);
}  // namespace
