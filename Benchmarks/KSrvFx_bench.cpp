// The effect service's frame: 255 pooled effects, half of them running (64
// electric arcs of 16 segments rebuilt every frame, 64 hedge-hop trails of 32
// vertices a ribbon and 8 control points a side, sliding), beside a
// hand-written loop doing the same required work over plain arrays: the same
// geometry locks, vertex rewrites, curve reads and random draws, Bezier
// samples, frame writes with FrameUpdateObjects and sphere writes, without the
// service's lists or the effect classes. Counts allocations per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKHedgeHopTrailNodeFx.h"
#include "K/KServices/KServiceFx/Effects/KFxVectorOps.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"

namespace
{
// Both pool sizes go into the pool record as a single byte, so neither may pass 255.
constexpr int c_iArcPool = 128;
constexpr int c_iTrailPool = 127;  // 255 pooled in all
// The running effects are slots 0 to 63 of each pool, and only these get a node and a model, so
// this must not exceed the smaller pool.
constexpr int c_iRunning = 64;     // of each kind
// An arc of 16 segments has 17 cross-sections of two vertices, which makes 34 vertices a model.
constexpr unsigned c_uSegments = 16;
// Must be even: a ribbon's vertices are split into a bottom and a top edge of 16 each.
constexpr uint32_t c_uRibbonVertices = 32;
constexpr uint32_t c_uPoints = 8;
constexpr float c_fDt = 1.0f / 60.0f;
// Maps a 16-bit draw onto 0 to 2: 65535 times this is 2, so one minus the product runs from 1 down
// to -1.
constexpr float c_fArcSpread = 3.0518044e-05f;

// One node with one geometry of a_iVertices positions, texture coordinates
// (set 1) and prelight colours.
struct SModel
{
    explicit SModel(int a_iVertices)
    {
        m_Geometry.m_pAtomic = LpAtomicCreate();
        LpGeometry* pMesh = LpGeometryCreate(a_iVertices, 1, GeometryPrelit | GeometryPositions | GeometryTextured);
        for (int v = 0; v < a_iVertices; ++v)
        {
            pMesh->preLitColors[v] = LwRGBA{255, 255, 255, 255};
            LpGeometryGetMorphTarget(pMesh, 0)->vertexPositions[v] = {0.0f, 0.0f, 0.0f};
            pMesh->texCoords[0][v] = {0.0f, 0.0f};
        }
        // The only triangle uses vertex 0 three times and so covers no area; the frames rewrite
        // vertices and need no real faces.
        LpGeometryTriangleSetVertexIndices(pMesh, &pMesh->triangles[0], 0, 0, 0);
        LpAtomicSetGeometry(m_Geometry.m_pAtomic, pMesh, 0);
        // The mesh is still reached through the atomic after this, so the call gives up only the
        // local hold on it.
        LpGeometryDestroy(pMesh);
        m_Node.AttachGeometry(&m_Geometry);
        m_Node.UpdateSceneGraph(true);
    }
    // The geometry is detached before the node is destroyed and is itself destroyed last, so
    // neither goes while still linked to the other.
    ~SModel()
    {
        m_Node.DetachAllGeometries();
        m_Node.Destroy();
        m_Geometry.Destroy();
    }
    CGeometry m_Geometry;
    CNode m_Node;
};

void ArcData(CKElectricArcFxData& a_rData)
{
    // Far longer than a run, so that arcs do not expire while frames are being timed.
    a_rData.m_fLifetime = 1.0e9f;
    a_rData.m_fHalfWidth = 0.2f;
    a_rData.m_fSplitAmplitude = 0.1f;
    a_rData.m_fRebuildPeriod = 0.0f;  // rebuilt every frame
    a_rData.m_fFadeInSpeed = 1.0e6f;
    a_rData.m_fFadeOutSpeed = 255.0f;
    a_rData.m_u8TextureBand = 1;
    a_rData.m_u8Flags = CKElectricArcFxData::eFlagOffsetCurve;
    float const afKeys[] = {0.0f, 0.0f, 0.5f, 0.3f, 1.0f, 0.0f};  // position, offset
    // The count is of key pairs, not floats: three keys from six values, with the offset rising to
    // 0.3 halfway and back to 0 at both ends.
    a_rData.m_Curve.SetKeys(afKeys, 3);
}

// Both benchmarks fill their trail data here, so the ribbons have the same shape on each side. As
// UpdateTrail reads them, the height decay and width growth are percentages per control point and
// the lean angle is in degrees.
void TrailData(CKHedgeHopTrailFxData& a_rData)
{
    a_rData.m_fRiseSpeed = 2.0f;
    a_rData.m_fPointSpacing = 3.0f;
    a_rData.m_fHalfWidth = 0.3f;
    a_rData.m_fTailHeight = 2.0f;
    a_rData.m_fHeightDecay = 20.0f;
    a_rData.m_fFadeSpeed = 100.0f;
    a_rData.m_fLargestWidth = 1.0f;
    a_rData.m_fSpreadSpeed = 1.0f;
    a_rData.m_fLeanAngle = 35.0f;
    a_rData.m_fWidthGrowth = 10.0f;
    a_rData.m_fHeadHeight = 0.1f;
}

CVector3 ArcStart(int i)
{
    return {float(i), 0.0f, 0.0f};
}
CVector3 ArcEnd(int i)
{
    return {float(i), 1.0f, 4.0f};
}
CVector3 TrailPosition(int i)
{
    return {float(i) * 3.0f, 0.0f, 10.0f};
}

// ---- The service ------------------------------------------------------------------------

struct SServiceFrame
{
    // Builds the service's pool record in memory, prepares the effects it refers to, loads the
    // service from it and starts 64 effects of each kind. Every step is chained through bOk, so
    // the first failure skips the checked steps after it and leaves m_bReady false.
    SServiceFrame()
    {
        ArcData(m_ArcData);
        TrailData(m_TrailData);
        kwn::COut out(nullptr);
        IKFile* f = out.File();
        uint8_t const au8ArcPool[] = {1, uint8_t(c_iArcPool), 0};
        uint8_t const au8TrailPool[] = {1, uint8_t(c_iTrailPool), 0};
        uint32_t const u32Arc = CKElectricArcNodeFx::c_uIdent, u32Trail = CKHedgeHopTrailNodeFx::c_uIdent;
        uint32_t const u32None = 0;
        uint8_t const u8Entries = 2, u8None = 0;
        // The record holds two entries, each made of three bytes with the pool size in the middle,
        // one reference per effect and the four-byte identifier of the effect class. Two zero
        // words and a zero byte close it.
        bool bOk = f->Write(&u8Entries, 1) == 1 && f->Write(au8ArcPool, 3) == 3;
        for (CKElectricArcNodeFx& arc : m_aArcs)
        {
            bOk = bOk && KWriteReference(f, &arc);
        }
        bOk = bOk && f->Write(&u32Arc, 4) == 4 && f->Write(au8TrailPool, 3) == 3;
        for (CKHedgeHopTrailNodeFx& trail : m_aTrails)
        {
            bOk = bOk && KWriteReference(f, &trail);
        }
        bOk = bOk && f->Write(&u32Trail, 4) == 4 && f->Write(&u32None, 4) == 4 && f->Write(&u32None, 4) == 4 &&
              f->Write(&u8None, 1) == 1;
        kwn::Bytes record = out.Take();

        // The running ones get a node and a model; trails their history.
        uint32_t const au32Trail[2] = {c_uRibbonVertices, c_uPoints};
        for (int i = 0; i < c_iRunning; ++i)
        {
            SModel& arcModel = m_Models.emplace_back(int(2 * (c_uSegments + 1)));
            m_aArcs[i].m_u8SegmentCount = uint8_t(c_uSegments);
            m_aArcs[i].m_u8BandCount = 1;
            m_aArcs[i].m_pNode = &arcModel.m_Node;
            SModel& trailModel = m_Models.emplace_back(int(2 * c_uRibbonVertices));
            // A trail takes its vertex and point counts by loading a small record, a null
            // reference followed by the two words, whereas the arcs have theirs set directly
            // above. The node is assigned after the load.
            bOk = bOk && kgl::FxRead(kgl::FxWrite([&](IKFile* t) {
                                         return KWriteReference(t, nullptr) && t->Write(au32Trail, 8) == 8;
                                     }),
                                     [&](IKFile* t) { return m_aTrails[i].Load(t, eSerializationLevel); }) == 1;
            m_aTrails[i].m_pNode = &trailModel.m_Node;
        }
        // Every pooled effect is post-loaded, the idle ones too, before the service loads the
        // record that refers to them.
        for (int i = 0; i < c_iArcPool; ++i)
        {
            bOk = bOk && m_aArcs[i].PostLoad(eSerializationLevel) == 1;
        }
        for (int i = 0; i < c_iTrailPool; ++i)
        {
            bOk = bOk && m_aTrails[i].PostLoad(eSerializationLevel) == 1;
        }
        CFileInMem block;
        block.Create(record.data(), unsigned(record.size()));
        CKFileMem file;
        // Open receives the address of the in-memory block through its name parameter, hence the
        // cast; block and record must both stay alive while the service loads.
        bOk = bOk && file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenRead, nullptr) &&
              m_Service.Load(&file, eSerializationLevel) == 1 && m_Service.PostLoad(eSerializationLevel) == 1;
        for (int i = 0; bOk && i < c_iRunning; ++i)
        {
            auto* pArc = static_cast<CKElectricArcNodeFx*>(m_Service.StartReservedEffect(&m_ArcData, &m_Owner));
            auto* pTrail = static_cast<CKHedgeHopTrailNodeFx*>(m_Service.StartReservedEffect(&m_TrailData, &m_Owner));
            // The service must hand out the effects in pool order, because only the first 64 of
            // each pool have a model. The pointers are compared before CanDraw is called, so a
            // null or unexpected trail is never used.
            bOk = pArc == &m_aArcs[i] && pTrail == &m_aTrails[i] && pTrail->CanDraw();
            if (bOk)
            {
                pArc->SetArcPositions(ArcStart(i), ArcEnd(i), &m_Owner);
                pTrail->SetTrailPositions(TrailPosition(i), g_unitZVector, &m_Owner);
                pTrail->m_au32Fill[0] = pTrail->m_au32Fill[1] = c_uPoints + 1;  // full: it slides
            }
        }
        m_bReady = bOk;
    }
    // Members are destroyed in reverse order of declaration, so the models would go before the
    // service and the effects that point at their nodes. Stopping and destroying the service first
    // ends its use of both.
    ~SServiceFrame()
    {
        m_Service.Stop();
        m_Service.Destroy();
        for (CKHedgeHopTrailNodeFx& trail : m_aTrails)
        {
            trail.Destroy();
        }
        m_ArcData.Destroy();
    }

    // Declared first, so the graphic world exists before any model is built and outlives them all.
    kgl::CGraphicWorld m_W;
    CKSrvFx m_Service;
    CKElectricArcNodeFx m_aArcs[c_iArcPool];
    CKHedgeHopTrailNodeFx m_aTrails[c_iTrailPool];
    // A deque keeps its elements in place as it grows; the effects hold pointers to the nodes
    // inside, which a growing vector would invalidate.
    std::deque<SModel> m_Models;
    CKElectricArcFxData m_ArcData;
    CKHedgeHopTrailFxData m_TrailData;
    // Only its address matters here: it is passed as the owner when effects are started and
    // positioned, and its fields are not filled in.
    CKHedgeHopTrailFxData m_Owner;
    bool m_bReady = false;
};

// The scratch pad the curves are sampled in, as the game loop has it.
struct SScratchPad
{
    // The previous global pointer is saved before it is replaced and is put back by the
    // destructor, so pads must be released in the reverse order of their creation. The memory
    // starts uninitialised.
    SScratchPad() : m_pSaved(g_pScratchPad) { g_pScratchPad = m_pPad = std::malloc(c_uScratchPadSize); }
    ~SScratchPad()
    {
        g_pScratchPad = m_pSaved;
        std::free(m_pPad);
    }
    void* m_pSaved;
    void* m_pPad;
};

// Drives either side through the same clock, seed and warm-up, so that the two timings differ only
// by what TFrame::Update does.
template <class TFrame>
void RunFrames(benchmark::State& a_rState, TFrame& a_rFrame)
{
    kgl::CFxClock clock(IKTime::eRunning, c_fDt, c_fDt, c_fDt);
    std::srand(5);
    // These 120 steps make two seconds. The tallest top climbs from 0.1 to 2.0 at 2.0 a second,
    // which takes 0.95 seconds, so the timed frames start from a steady shape.
    for (int i = 0; i < 120; ++i)  // rises and spreads settle
    {
        a_rFrame.Update(&clock);
    }
    long lAllocations = 0;
    long lFrames = 0;
    for (auto _ : a_rState)
    {
        // Adds two separate tallies, the counted allocations and the requests logged by the
        // graphics test memory. Taking the difference around each frame leaves out what setup and
        // warm-up requested.
        long const lBefore = g_lCountedAllocations + long(LwTestMemory::s_Requests.size());
        a_rFrame.Update(&clock);
        lAllocations += g_lCountedAllocations + long(LwTestMemory::s_Requests.size()) - lBefore;
        ++lFrames;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(std::max(lFrames, 1L));
    // A rate divides the frames by the elapsed time, and inverting it gives seconds per frame.
    a_rState.counters["s/frame"] =
        benchmark::Counter(double(lFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Gives the service the Update member that RunFrames calls, the same form as SFloorFrame has.
struct SServiceRun : SServiceFrame
{
    void Update(IKTime* a_pClock) { m_Service.Update(a_pClock); }
};

void BM_EffectServiceFrame(benchmark::State& a_rState)
{
    // Declared before the effects, so the pad is in place while they are built and is freed only
    // after they are gone.
    SScratchPad pad;
    SServiceRun f;
    // Without this check a failed setup would still report a time, measured over effects that were
    // not running.
    if (!f.m_bReady)
    {
        a_rState.SkipWithError("the effects do not start");
        return;
    }
    RunFrames(a_rState, f);
    // Counted over both whole pools once timing is over, so the counter shows whether the 64
    // effects of each kind were still running at the end.
    int iRunning = 0;
    for (CKElectricArcNodeFx& arc : f.m_aArcs)
    {
        iRunning += (arc.m_u8State & IKFx::eStateStopped) ? 0 : 1;
    }
    for (CKHedgeHopTrailNodeFx& trail : f.m_aTrails)
    {
        iRunning += (trail.m_u8State & IKFx::eStateStopped) ? 0 : 1;
    }
    a_rState.counters["running"] = iRunning;
}
BENCHMARK(BM_EffectServiceFrame);

// ---- The same work on plain arrays ------------------------------------------------------

struct SFloorArc
{
    CNode* m_pNode;
    CGeometry* m_pGeometry;
    CVector3 m_vStart, m_vEnd;
    float m_fElapsed, m_fTimer;
};

struct SFloorTrail
{
    CNode* m_pNode;
    CGeometry* m_pGeometry;
    // Four runs of eight points, starting at 0, 8, 16 and 24; a bottom point and its top are eight
    // apart, and the two ribbons sixteen.
    CVector3 m_avPoints[4 * c_uPoints];  // ribbon 0 bottom, top, ribbon 1 bottom, top
    CVector3 m_avHead[2][2];
};

struct SFloorFrame
{
    // Puts every arc and trail straight into the state the service's effects are started with.
    // Each trail's history is full from the outset, with all eight points of an edge lying on its
    // head.
    SFloorFrame()
    {
        ArcData(m_ArcData);
        TrailData(m_TrailData);
        CKHedgeHopTrailFxData const& d = m_TrailData;
        for (int i = 0; i < c_iRunning; ++i)
        {
            SModel& arcModel = m_Models.emplace_back(int(2 * (c_uSegments + 1)));
            m_aArcs[i] = {&arcModel.m_Node, &arcModel.m_Geometry, ArcStart(i), ArcEnd(i), 0.0f, 0.0f};
            SModel& trailModel = m_Models.emplace_back(int(2 * c_uRibbonVertices));
            SFloorTrail& t = m_aTrails[i];
            t.m_pNode = &trailModel.m_Node;
            t.m_pGeometry = &trailModel.m_Geometry;
            CVector3 const vSide(-1.0f, 0.0f, 0.0f);  // heading +z
            // Converts degrees to radians: 35 degrees become about 0.611.
            float const fAngle = d.m_fLeanAngle * 0.01745329f;
            for (int j = 0; j < 2; ++j)
            {
                float const fSign = j == 0 ? 1.0f : -1.0f;
                // A unit vector leaning away from the trail's middle. With 35 degrees and a head
                // height of 0.1, a top starts about 0.057 outward of its bottom and 0.082 above
                // it.
                CVector3 const vLean(fSign * std::sin(fAngle) * vSide.x, std::cos(fAngle), 0.0f);
                t.m_avHead[j][0] = KVec::Add(TrailPosition(i), KVec::Scale(vSide, fSign * d.m_fHalfWidth));
                t.m_avHead[j][1] = KVec::Add(t.m_avHead[j][0], KVec::Scale(vLean, d.m_fHeadHeight));
                std::fill_n(t.m_avPoints + 2 * j * c_uPoints, c_uPoints, t.m_avHead[j][0]);
                std::fill_n(t.m_avPoints + (2 * j + 1) * c_uPoints, c_uPoints, t.m_avHead[j][1]);
            }
        }
    }
    ~SFloorFrame() { m_ArcData.Destroy(); }

    // Interpolates linearly between the two keys around a_fT: at 0.25 it gives 0.15, half of the
    // middle key's 0.3. The interval is half open, so two keys at one position can't cause a
    // division by zero. A value outside all intervals, such as 1.0, yields the last key's offset.
    // There must be at least one key.
    float Curve(float a_fT) const
    {
        float const* k = m_ArcData.m_Curve.m_pfKeys;  // position, offset pairs
        uint32_t const uCount = m_ArcData.m_Curve.m_u32Count;
        for (uint32_t i = 0; i + 1 < uCount; ++i)
        {
            if (k[2 * i] <= a_fT && a_fT < k[2 * i + 2])
            {
                return k[2 * i + 1] + (a_fT - k[2 * i]) / (k[2 * i + 2] - k[2 * i]) * (k[2 * i + 3] - k[2 * i + 1]);
            }
        }
        return k[2 * uCount - 1];
    }

    void UpdateArc(SFloorArc& a, float a_fDt)
    {
        a.m_fElapsed += a_fDt;
        a.m_fTimer += a_fDt;
        // With a period of zero, any positive time step passes this test, so the arc is rebuilt
        // every frame.
        if (a.m_fTimer > m_ArcData.m_fRebuildPeriod)
        {
            LpGeometry* pMesh = LpGeometryLock(a.m_pGeometry->FindLpGeometry(), GeometryLockVertices);
            LwV3d* pV = pMesh->morphTargets[0].vertexPositions;
            float const fHalf = m_ArcData.m_fHalfWidth;
            float const fA = m_ArcData.m_fSplitAmplitude;
            // The arc is built in its own space, one unit long from z = -0.5 to 0.5; the frame
            // matrix below stretches it to its real length.
            LwV3d vPoint = {0.0f, 0.0f, -0.5f};
            float fT = 0.0f;
            for (unsigned i = 0; i < c_uSegments; ++i)
            {
                pV[2 * i] = {vPoint.x + fHalf, vPoint.y, vPoint.z};
                pV[2 * i + 1] = {vPoint.x - fHalf, vPoint.y, vPoint.z};
                fT += 1.0f / float(c_uSegments);
                // Each pass writes the current point first and then works out the next. At fT =
                // 0.5 the curve gives 0.3 and the draw moves it by at most 0.1, so x lies between
                // 0.2 and 0.4.
                vPoint = {Curve(fT) + fA * (1.0f - float(KRand() & 0xFFFF) * c_fArcSpread), 0.0f, -0.5f + fT};
            }
            // The last pair is written without offset, so the arc ends exactly on its end point;
            // the point computed by the final pass is dropped, though its random draw has been
            // made.
            pV[2 * c_uSegments] = {fHalf, 0.0f, 0.5f};
            pV[2 * c_uSegments + 1] = {-fHalf, 0.0f, 0.5f};
            a.m_pGeometry->UnlockGeometry();
            a.m_fTimer = 0.0f;
        }
        // Facing the camera (at +z, right +x); one frame write.
        float fLength;
        CVector3 vD = FxUnit(KVec::Sub(a.m_vEnd, a.m_vStart), fLength);
        CVector3 vR = KVec::Cross(vD, g_unitZVector);
        CVector3 const vU = KVec::Cross(vR, vD);
        // Negating both axes turns the arc around while vU remains valid. The arcs set up here
        // have no x component, so their dot product is zero and they skip this.
        if (KVec::Dot(g_unitXVector, vD) > 0.0f)
        {
            vR = KVec::Scale(vR, -1.0f);
            vD = KVec::Scale(vD, -1.0f);
        }
        LwMatrix& m = a.m_pNode->m_pFrame->localMatrix;
        m.right = vR;
        m.up = vU;
        // The scaled axis and the midpoint together place local z = -0.5 on the start and 0.5 on
        // the end. For these arcs the length is the root of 17, about 4.12.
        m.at = KVec::Scale(vD, fLength);
        m.pos = KVec::Scale(KVec::Add(a.m_vStart, a.m_vEnd), 0.5f);
        m.flags = 0;
        FrameUpdateObjects(a.m_pNode->m_pFrame);
    }

    // The steps build on one another: the points slide after the head, the tops rise, the two
    // ribbons spread, and only then are the curves sampled into the mesh.
    void UpdateTrail(SFloorTrail& t, float a_fDt)
    {
        CKHedgeHopTrailFxData const& d = m_TrailData;
        uint32_t const n = c_uPoints;
        for (int j = 0; j < 2; ++j)
        {
            // The full history slides after its head.
            CVector3* pB = t.m_avPoints + 2 * j * n;
            CVector3* pT = pB + n;
            // The distance and the first direction must be taken before the head overwrites point
            // 0, or the move would always be zero.
            float const fMove = FxDistance(pB[0], t.m_avHead[j][0]);
            float fIgnored;
            CVector3 vDir = FxUnit(KVec::Sub(pB[0], pB[1]), fIgnored);
            pB[0] = t.m_avHead[j][0];
            pT[0] = t.m_avHead[j][1];
            for (uint32_t k = 1; k < n; ++k)
            {
                // Bottom and top get the same move, which preserves the ribbon's height and lean.
                // Point 1 heads for the old point 0, and each later one for its already moved
                // predecessor.
                pB[k] = KVec::Add(pB[k], KVec::Scale(vDir, fMove));
                pT[k] = KVec::Add(pT[k], KVec::Scale(vDir, fMove));
                // Past the last bottom point lies the first top point, so no direction may be
                // taken there.
                if (k + 1 < n)
                {
                    vDir = FxUnit(KVec::Sub(pB[k], pB[k + 1]), fIgnored);
                }
            }
            // Tops rise to their caps.
            float fCap = d.m_fTailHeight;
            // Runs from the tail to the head with a cap that shrinks by 20 percent a point: 2.0,
            // 1.6, 1.28 and so on to about 0.42 at point 0, never below the head height.
            for (uint32_t k = n; k-- > 0;)
            {
                float fLength;
                CVector3 const vUnit = FxUnit(KVec::Sub(pT[k], pB[k]), fLength);
                pT[k] = KVec::Add(pB[k], KVec::Scale(vUnit, std::min(fCap, fLength + d.m_fRiseSpeed * a_fDt)));
                fCap = std::max(d.m_fHeadHeight, fCap * (1.0f - d.m_fHeightDecay * 0.01f));
            }
        }
        float fWidth = d.m_fHalfWidth;
        // Each ribbon takes half of the spread, so at 1.0 a second the gap widens by 1/60 a frame.
        float const fStep = d.m_fSpreadSpeed * 0.5f * a_fDt;
        for (uint32_t k = 0; k < n; ++k)
        {
            float fLength;
            CVector3 const vUnit = FxUnit(KVec::Sub(t.m_avPoints[2 * n + k], t.m_avPoints[k]), fLength);
            // Points move apart only while their gap is under the limit for their place, which
            // starts at 0.3 and grows by 10 percent a point, 0.33, then 0.363, up to 1.0 at most.
            // Tops move with their bottoms.
            if (fWidth > fLength)
            {
                CVector3 const vMove = KVec::Scale(vUnit, fStep);
                t.m_avPoints[k] = KVec::Sub(t.m_avPoints[k], vMove);
                t.m_avPoints[n + k] = KVec::Sub(t.m_avPoints[n + k], vMove);
                t.m_avPoints[2 * n + k] = KVec::Add(t.m_avPoints[2 * n + k], vMove);
                t.m_avPoints[3 * n + k] = KVec::Add(t.m_avPoints[3 * n + k], vMove);
            }
            fWidth = std::min(d.m_fLargestWidth, fWidth * (1.0f + d.m_fWidthGrowth * 0.01f));
        }
        LpGeometry* pMesh = LpGeometryLock(t.m_pGeometry->FindLpGeometry(), GeometryLockVertices | GeometryLockPrelight);
        // Indexing through this pointer relies on CVector3 adding no data to the vector type it
        // derives from.
        auto* pV = static_cast<CVector3*>(pMesh->morphTargets[0].vertexPositions);
        int const iHalf = int(c_uRibbonVertices / 2);
        for (int e = 0; e < 4; ++e)
        {
            // Each edge's eight control points yield 16 samples, written at vertices 0, 16, 32 and
            // 48, which fills all 64 vertices of the model.
            Decasteljau(int(n), t.m_avPoints + e * n, iHalf, pV + e * iHalf);
        }
        t.m_pGeometry->UnlockGeometry();
        // The sphere is set by hand with a fixed radius instead of being fitted to the points.
        // Clearing the interpolator's dirty bit marks it as current, while the atomic's world
        // sphere is marked for renewal.
        t.m_pGeometry->m_pAtomic->boundingSphere = {t.m_pNode->WorldMatrix().pos, 300000.0f};
        t.m_pGeometry->m_pAtomic->interpolator.flags &= ~LwInt32(InterpolatorDirtySphere);
        t.m_pGeometry->m_pAtomic->object.object.internalFlags |= AtomicWorldSphereDirty;
    }

    void Update(IKTime* a_pClock)
    {
        float const fDt = a_pClock->GetDelta(IKTime::eGame);
        for (SFloorArc& a : m_aArcs)
        {
            UpdateArc(a, fDt);
        }
        for (SFloorTrail& t : m_aTrails)
        {
            UpdateTrail(t, fDt);
        }
    }

    kgl::CGraphicWorld m_W;
    std::deque<SModel> m_Models;
    CKElectricArcFxData m_ArcData;
    CKHedgeHopTrailFxData m_TrailData;
    SFloorArc m_aArcs[c_iRunning];
    SFloorTrail m_aTrails[c_iRunning];
};

void BM_FlatLoop(benchmark::State& a_rState)
{
    SScratchPad pad;
    SFloorFrame f;
    RunFrames(a_rState, f);
}
BENCHMARK(BM_FlatLoop);
}  // namespace
