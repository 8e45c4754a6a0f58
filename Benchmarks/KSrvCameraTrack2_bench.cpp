// The second follow camera's frame on the camera test level (the target
// walks by the wall edge, so the final sight test slides and the recovery
// spring runs part of the time; the sight line and the ground contact run
// every frame) beside a hand-written floor doing the same required work over
// plain structs: the framing arithmetic, the placement and axis builds, the
// spring step, the same slide, edge and ground queries on the same meshes,
// the vertical limit and the side shift.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "Benchmarks/KAllocationCount_bench.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack2.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"

namespace
{
using namespace KCam;

constexpr float c_fTrack2Dt = 1.0f / 60.0f;
constexpr uint32_t c_u32Track2Flags = IKCamera::eFlagGroundContact | IKCamera::eFlagOcclusionRepair;

// Zoom 4, 8; turn 90, 180; target heights 0.5, 2, 1, 0.8; near (3, 6), far
// (10, 9), default (6, 7), close (4, -): a camera high enough to pass over
// the wall (up to 5) while the wall hides the target from it; side 0.5 at 1;
// vertical speed 3; above ground 0.4; zoom delay 1.
std::vector<float> Track2BenchFields()
{
    return {4, 8, 90, 180, 0.5f, 2, 1, 0.8f, 3, 6, 10, 9, 6, 7, 4, 9, 0.5f, 1, 3, 0.4f, 1};
}

// Walks to and from the wall edge (x = 60) and along it, with the camera on
// the edge's side: walking away pulls the framing out into the wall.
CVector3 Track2TargetAt(long a_lFrame)
{
    float const t = float(a_lFrame % 1200) * c_fTrack2Dt;
    return {56.0f + 2.5f * std::sin(1.3f * t), 0.0f, 10.0f + 4.0f * std::sin(0.5f * t)};
}

struct STrack2Frame
{
    STrack2Frame()
    {
        m_bLoaded = m_World.Import();
        std::vector<IKSerializable*> table;
        kcamera::SBaseRecord base;
        base.m_u32Flags = c_u32Track2Flags;
        base.m_fFar = 60.0f;
        kcamera::LoadRecord(m_Track, kcamera::WriteRecord(base, Track2BenchFields(), table), table);
        m_Track.PostLoad(eSerializationLevel);
        CKSrvCamera& s = *m_World.m_pCamera;
        s.m_aafCollisionSets[0][0] = 100.0f;  // spring stiffness
        s.m_pTargetLeaf = &m_Leaf;
        s.m_vCurrentAt = {-1, 0, 0};  // the camera starts on the far side of the wall
        Target(0);
        m_Track.Start(nullptr);
    }
    ~STrack2Frame() { m_Track.Destroy(); }
    void Target(long a_lFrame)
    {
        CKSrvCamera& s = *m_World.m_pCamera;
        s.m_vTargetedPosition = s.m_vTargetedPositionFound = Track2TargetAt(a_lFrame);
    }
    kcamera::CCameraWorld m_World;
    CKCameraClassicTrack2 m_Track;
    CSGLeaf m_Leaf;
    bool m_bLoaded = false;
};

void BM_CameraTrack2Frame(benchmark::State& a_rState)
{
    CKGraphic::SetSceneLibMemory(&g_oCountingLwMemory);
    {
        STrack2Frame f;
        if (!f.m_bLoaded || !f.m_Track.m_pMatrix)
        {
            a_rState.SkipWithError("the level does not load");
            return;
        }
        CKSrvCamera& s = *f.m_World.m_pCamera;
        long lAllocations = 0, lFrames = 0, lSpring = 0;
        for (auto _ : a_rState)
        {
            f.Target(lFrames);
            s.m_vTrackPosition = f.m_Track.m_vPosition;
            s.m_u32Flags = 0;  // as a frame of the service starts
            long const lBefore = g_lCountedAllocations;
            f.m_Track.Update(c_fTrack2Dt);
            lAllocations += g_lCountedAllocations - lBefore;
            lSpring += (s.m_u8OcclusionState & CKSrvCamera::eOcclusionRepaired) ? 1 : 0;
            ++lFrames;
        }
        benchmark::DoNotOptimize(f.m_Track.m_vPosition);
        a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
        a_rState.counters["spring frames"] = double(lSpring) / double(lFrames);
    }
    CKGraphic::SetSceneLibMemory(nullptr);
}
BENCHMARK(BM_CameraTrack2Frame);

// ---- The floor: the same work over plain structs ------------------------------------------

struct STrack2Floor
{
    CVector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, p;  // the camera matrix
    CVector3 vLast, vLookAt;
    float fTargetHeight = 1.0f, fDistance = 6.0f, fCameraHeight = 7.0f, fSide = 0.0f;
    bool bSpring = false;
    CVector3 vIdeal, vSpring;
    float fSpringSpeed = 0.0f, fSpringDistance = 0.0f;
    bool bHeightLimited = false;
    CGroundContactDatasInOut ground;
};

constexpr float c_afFloorTargetHeight[4] = {0.5f, 2, 1, 0.8f};
constexpr float c_afFloorDistance[4] = {3, 10, 6, 4};
constexpr float c_afFloorCameraHeight[4] = {6, 9, 7, 9};

void FloorAdapt(STrack2Floor& s, float a_fAmount, int a_iPosition)
{
    float* const apf[3] = {&s.fTargetHeight, &s.fDistance, &s.fCameraHeight};
    float const afGoal[3] = {c_afFloorTargetHeight[a_iPosition], c_afFloorDistance[a_iPosition],
                             c_afFloorCameraHeight[a_iPosition]};
    int const n = a_iPosition == 3 ? 2 : 3;
    float fLargest = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        fLargest = std::max(fLargest, std::fabs(afGoal[i] - *apf[i]));
    }
    if (fLargest > 0.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            float const fGap = afGoal[i] - *apf[i];
            float const fStep = std::fabs(fGap) * a_fAmount / fLargest;
            *apf[i] = fGap > 0.0f ? std::min(*apf[i] + fStep, afGoal[i]) : std::max(*apf[i] - fStep, afGoal[i]);
        }
    }
}

void FloorAim(STrack2Floor& s, CVector3 const& a_vAt)
{
    LookAt(s.p, a_vAt, s.y, s.x, s.y, s.z);
}

void FloorFrame(STrack2Floor& s, CKSrvCollision& a_rCollision, CVector3 const& t, float a_fRatio)
{
    constexpr CMasksOfGrdTypeForTests c_Ground{1, 0x80}, c_Sight{8, 0x80};
    float const r1 = 0.3f, r3 = 1.0f, r5 = 0.2f, c0 = 100.0f, fMaxV = 3.0f, dt = c_fTrack2Dt;
    float const fTan = std::tan(70.0f * c_fDegToRad * 0.5f);
    float const h = fTan * a_fRatio;
    CVector3 const vPrevious = s.p;

    // Framing from the target's motion, then placement and aim.
    bool const bMoved = !(t == s.vLast);
    if (bMoved)
    {
        FloorAim(s, t);
    }
    CVector3 const f = NormalizedXZ(s.z);
    float const fMove = Dot(Sub(t, s.vLast), f);
    if (fMove > 0.001f)
    {
        FloorAdapt(s, fMove, 2);
    }
    else if (fMove < -0.001f && s.fDistance >= 4.0f && s.fDistance <= 6.0f)
    {
        FloorAdapt(s, -fMove, 3);
    }
    CVector3 l{t.x, t.y + s.fTargetHeight, t.z};
    s.p = {t.x - f.x * s.fDistance, t.y + s.fCameraHeight, t.z - f.z * s.fDistance};
    FloorAim(s, l);
    CVector3 c = s.p;

    // Occlusion: spring, first slide, sight line, final sight test.
    CVector3 const tr{t.x, t.y, t.z};
    float const dh = LengthXZ(Sub(vPrevious, t));
    float const fMax = 12.0f;
    bool bSnapped = false;
    if (s.bHeightLimited)
    {
        c.y = vPrevious.y;
    }
    if (s.bSpring)
    {
        CVector3 const g{s.vIdeal.x - s.vSpring.x, 0.0f, s.vIdeal.z - s.vSpring.z};
        float const fLength = LengthXZ(g);
        if (fLength != 0.0f || s.fSpringSpeed != 0.0f)
        {
            float fSpeed = s.fSpringSpeed + (-c0 * fLength - 2.0f * std::sqrt(c0) * s.fSpringSpeed) * dt;
            if (dh <= fMax)
            {
                fSpeed = std::clamp(fSpeed, -fMaxV, fMaxV);
            }
            float const fNew = std::clamp(fLength + fSpeed * dt, 0.0f, 10000.0f);
            s.fSpringSpeed = fSpeed;
            if (fLength > 0.0f)
            {
                s.vSpring = AddScaled(s.vSpring, g, (fLength - fNew) / fLength);
            }
        }
        float const dx = s.vIdeal.x - s.vSpring.x, dz = s.vIdeal.z - s.vSpring.z;
        if (std::fabs(dx) <= 0.2f && std::fabs(dz) <= 0.2f && dx * dx + dz * dz <= 0.04f)
        {
            s.vSpring = s.vIdeal;
            bSnapped = true;
        }
        c.x = s.vSpring.x;
        c.z = s.vSpring.z;
    }
    if (dh <= fMax && !bSnapped)
    {
        float const fLow = r5 + h - 0.09f;
        CSlideGroundEdgeDatasOut out;
        int const iResult = a_rCollision.SlideOnGroundEdges(CLine{{vPrevious.x, vPrevious.y - fLow, vPrevious.z},
                                                                  Sub(c, vPrevious)},
                                                            r1, fLow + r3, out, nullptr, &c_Ground, true);
        if (iResult == 2 || iResult == 3)
        {
            c = Add(c, out.m_vCorrection);
        }
        else if (iResult == 1)
        {
            c.x = vPrevious.x;
            c.z = vPrevious.z;
        }
    }
    s.bHeightLimited = false;
    CVector3 const vEye{tr.x, tr.y + h + r5, tr.z};
    CGroundEdgeDatasOut edge;
    if (a_rCollision.FindBestIntersectionWithGroundEdges(CLine{vEye, Sub(c, tr)}, 0.0f, edge, false, &c_Sight, true))
    {
        CVector3 const vCross = AddScaled(vEye, Sub(c, tr), edge.m_fT);
        c.y = std::min(c.y, vCross.y - edge.m_fBaseGap + 0.02f - h - r5);
        s.bHeightLimited = true;
    }
    CSlideGroundEdgeDatasOut out, second;
    int const iFinal = a_rCollision.SlideOnGroundEdges(CLine{tr, Sub(c, tr)}, r1, r3, out, &second, &c_Ground, true);
    if (iFinal == 0 || iFinal == 1)
    {
        s.bSpring = false;
    }
    else if (iFinal == 2 || iFinal == 3)
    {
        if (dh <= fMax && !s.bSpring)
        {
            s.vSpring = c;
            s.fSpringDistance = std::min(s.fDistance, 10.0f);
            s.fSpringSpeed = 0.0f;
            CVector3 const vFirst = Add(c, out.m_vCorrection);
            CVector3 const d = NormalizedXZ(Sub(vFirst, tr));
            CVector3 const vPoint{tr.x + d.x * s.fSpringDistance, c.y, tr.z + d.z * s.fSpringDistance};
            int const iAgain =
                a_rCollision.SlideOnGroundEdges(CLine{tr, Sub(vPoint, tr)}, r1, r3, out, &second, &c_Ground, true);
            s.vIdeal = iAgain == 2 || iAgain == 3 ? Add(vPoint, second.m_vCorrection) : iAgain == 0 ? vPoint : vFirst;
        }
        s.bSpring = true;
    }

    // Ground contact under the camera, then the vertical limit.
    float const m = h + 0.1f + r5;
    float const dy = c.y - vPrevious.y;
    CGroundContactDatasIn in{0.0f, std::max(dy, 0.0f) + m, 1, 0x80};
    CVector3 q{c.x, vPrevious.y, c.z};
    CKSrvCollision::GetGroundContact(in, &s.ground, &q, 1);
    bool bPlaced = false;
    if (s.ground.m_i32State == CGroundContactDatasInOut::eStateNoGround || !s.ground.m_pMesh)
    {
        // No ground: the look-at's sight of a mesh, else back along the way from the last camera.
        CLineCollisionDatas hit;
        CGroundEdgeDatasOut back;
        if (!a_rCollision.FindLineCollision(CLine{l, Sub(c, l)}, hit, eLineCollisionGrounds, false, &c_Ground) &&
            !a_rCollision.FindBestIntersectionWithGroundEdges(CLine{vPrevious, Sub(q, vPrevious)}, 0.0f, back, false,
                                                              &c_Ground, true))
        {
            a_rCollision.FindLineCollision(CLine{vPrevious, Sub(q, vPrevious)}, hit, eLineCollisionGrounds, false,
                                           &c_Ground);
        }
        bPlaced = true;
    }
    else
    {
        CVector3 pc;
        s.ground.ComputeWorldProjectionOnGround(pc);
        float const g = pc.y + std::max(m, 0.4f) + 0.1f;
        if (g >= c.y)
        {
            c.y = g;
            bPlaced = true;
        }
    }
    if (!bPlaced)
    {
        c.y = std::clamp(c.y, vPrevious.y - fMaxV * dt, vPrevious.y + fMaxV * dt);
    }
    if (!(c == s.p))
    {
        s.p = c;
        s.fCameraHeight = std::clamp(c.y - t.y, 6.0f, 9.0f);
        float const fLength = LengthXZ(Sub(c, t));
        s.fDistance = fLength == 0.0f ? 0.0f : std::min(fLength, 10.0f);
        s.fTargetHeight = l.y - t.y;
        FloorAim(s, l);
    }

    // The side shift (no leader here: back to 0) by the frustum's half width.
    s.fSide = s.fSide > 0.0f ? std::max(s.fSide - dt, 0.0f) : std::min(s.fSide + dt, 0.0f);
    l = AddScaled(l, s.x, 2.0f * s.fSide * fTan * Length(Sub(l, s.p)));
    s.vLookAt = l;
    s.vLast = t;
}

void BM_CameraTrack2Floor(benchmark::State& a_rState)
{
    CKGraphic::SetSceneLibMemory(&g_oCountingLwMemory);
    {
        STrack2Frame f;  // the same level; its track stays idle
        if (!f.m_bLoaded)
        {
            a_rState.SkipWithError("the level does not load");
            return;
        }
        STrack2Floor s;
        s.p = f.m_Track.m_vPosition;
        s.vLast = Track2TargetAt(0);
        s.vLast.y -= 0.00001f;
        FloorAim(s, {s.vLast.x, 1.0f, s.vLast.z});
        long lAllocations = 0, lFrames = 0, lSpring = 0;
        float const fRatio = f.m_World.m_Output.m_fRatio;
        for (auto _ : a_rState)
        {
            long const lBefore = g_lCountedAllocations;
            FloorFrame(s, *f.m_World.m_pCollision, Track2TargetAt(lFrames), fRatio);
            lAllocations += g_lCountedAllocations - lBefore;
            lSpring += s.bSpring ? 1 : 0;
            ++lFrames;
        }
        benchmark::DoNotOptimize(s.vLookAt);
        a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
        a_rState.counters["spring frames"] = double(lSpring) / double(lFrames);
    }
    CKGraphic::SetSceneLibMemory(nullptr);
}
BENCHMARK(BM_CameraTrack2Floor);
}  // namespace
