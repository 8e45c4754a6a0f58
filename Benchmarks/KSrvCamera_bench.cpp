// The camera service's frame with the classic follow camera (smoothing,
// securing, anti-twist, the six view planes, ground contact and a wall edge
// on the test level) beside a hand-written floor doing the same required
// work as one function over plain structs: the same placement, collision and
// edge queries on the same meshes, sub-steps, springs, axis builds and planes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "Benchmarks/KAllocationCount_bench.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"

namespace
{
using namespace KCam;

// One frame of a 60 Hz clock, about 0.0167 s. It lies under the 0.02 s limit in Smooth, so that
// loop runs a single sub-step per call.
constexpr float c_fDt = 1.0f / 60.0f;
constexpr uint32_t c_u32TrackFlags = IKCamera::eFlagSmoothCamera | IKCamera::eFlagSmoothTarget |
                                     IKCamera::eFlagSecuritizeTarget | IKCamera::eFlagGroundContact |
                                     IKCamera::eFlagOcclusionRepair;

// The target walks on the walled ground and along its edge, so the camera
// slides on the wall part of the time.
CVector3 TargetAt(long a_lFrame)
{
    // The path restarts every 600 frames (10 s) without closing on itself: frame 599 stands near
    // (53.4, 0, 13.9) and frame 600 is back at (55, 0, 10), so both cameras meet a jump there.
    float const t = float(a_lFrame % 600) * c_fDt;
    return {55.0f + 3.0f * std::sin(t), 0.0f, 10.0f + 6.0f * std::sin(0.7f * t)};
}

// Fills every set alike, so the result does not hang on which set the service picks. FloorFrame
// repeats these numbers as literals (30, 10, 1.0, 0.3, 3.0, 25 and 5); change both together or the
// two benchmarks stop being comparable.
void TuneService(CKSrvCamera& a_rService)
{
    for (unsigned i = 0; i < CKSrvCamera::c_uNbSmoothSets; ++i)
    {
        a_rService.m_avSmoothStiffness[i] = {30.0f, 30.0f, 30.0f};
        a_rService.m_avSmoothFriction[i] = {10.0f, 10.0f, 10.0f};
    }
    for (unsigned i = 0; i < CKSrvCamera::c_uNbSecuritizeSets; ++i)
    {
        a_rService.m_afTargetHeightOffset[i] = 1.0f;
        a_rService.m_afMarginRight[i] = a_rService.m_afMarginLeft[i] = 0.3f;
        a_rService.m_afMarginUp[i] = a_rService.m_afMarginDown[i] = 0.3f;
    }
    a_rService.m_fAntiTwistSpeed = 3.0f;
    a_rService.m_fFreezeStiffness = 25.0f;
    a_rService.m_fFreezeFriction = 5.0f;
}

struct SCameraFrame
{
    SCameraFrame()
    {
        m_bLoaded = m_World.Import();
        std::vector<IKSerializable*> table;
        kcamera::SBaseRecord base;
        base.m_u32Flags = c_u32TrackFlags;
        base.m_fFar = 60.0f;
        kcamera::LoadRecord(m_Track, kcamera::WriteRecord(base, kcamera::ClassicFields(), table), table);
        // Cleared after LoadRecord, so the value stands whatever the record carried.
        m_Track.m_u32TrackFlags = 0;  // placement from the last final camera
        CKSrvCamera& s = *m_World.m_pCamera;
        TuneService(s);
        s.m_pTargetLeaf = &m_Leaf;
        m_Leaf.WorldMatrix().pos = TargetAt(0);
        s.m_pPendingCamera = &m_Track;
        // One frame runs here, outside the timed loop and the allocation count, so what the
        // service does just once for a newly pending camera is not measured.
        s.UpdateFrame(c_fDt);
    }
    kcamera::CCameraWorld m_World;
    CKCameraClassicTrack m_Track;
    CSGLeaf m_Leaf;
    bool m_bLoaded = false;
};

void BM_CameraServiceFrame(benchmark::State& a_rState)
{
    CKGraphic::SetSceneLibMemory(&g_oCountingLwMemory);
    {
        // The inner scope destroys the fixture before the scene library's memory is reset below,
        // so what it frees on the way out still meets the counting memory.
        SCameraFrame f;
        if (!f.m_bLoaded)
        {
            a_rState.SkipWithError("the level does not load");
            return;
        }
        long lAllocations = 0, lFrames = 0, lSlid = 0;
        for (auto _ : a_rState)
        {
            // The target moves before the counter is read: the service sees this frame's position,
            // and the count covers UpdateFrame alone.
            f.m_Leaf.WorldMatrix().pos = TargetAt(lFrames);
            long const lBefore = g_lCountedAllocations;
            f.m_World.m_pCamera->UpdateFrame(c_fDt);
            lAllocations += g_lCountedAllocations - lBefore;
            // Shows how much of the walk really touches the wall; a ratio of 0 would mean the
            // sliding path was not being measured.
            lSlid += (f.m_World.m_pCamera->m_u8OcclusionState & CKSrvCamera::eOcclusionSlid) ? 1 : 0;
            ++lFrames;
        }
        benchmark::DoNotOptimize(f.m_World.m_pCamera->m_aViewPlanes);
        a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
        a_rState.counters["slid frames"] = double(lSlid) / double(lFrames);
    }
    CKGraphic::SetSceneLibMemory(nullptr);
}
BENCHMARK(BM_CameraServiceFrame);

// ---- The floor: the same work over plain structs ------------------------------------------

struct SAxes
{
    CVector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
};
struct SView
{
    CVector3 p, t{0, 0, 1};
    SAxes a;
};
struct SFloor
{
    // State carried between frames: smoothing starts from internal, the next placement starts from
    // final, and calc is the view being worked on until it is copied into both.
    SView internal, calc, final;
    CVector3 track;
    CVector3 vTargetVelocity, vCameraVelocity, vFilter;
    float fSecuringValue = 0.0f, fSecuringVelocity = 0.0f;
    CGroundContactDatasInOut trackGround, finalGround;
    CVector3 aPlaneNormals[6];
    float afPlaneW[6] = {};
};

// Rebuilds the axes from p and t. Call it after changing either one and before reading the axes,
// since nothing else keeps them in step.
void LookAtView(SView& a_rView)
{
    LookAt(a_rView.p, a_rView.t, g_unitYVector, a_rView.a.x, a_rView.a.y, a_rView.a.z);
}

// Damped spring per camera axis. a_vD is the wanted offset from the camera, a_afO the present one,
// moved in place, and a_rvV the velocity kept for the next frame. With an error of 1, stiffness 30
// and no velocity, one frame gives velocity 0.5 and moves the offset by 0.0083.
void Smooth(SAxes const& a_Axes, CVector3 const& a_vD, CVector3 const& a_vK, CVector3 const& a_vF, CVector3& a_rvV,
            float (&a_afO)[3])
{
    // Index 0 is z, 1 is y and 2 is x, which is why the callers pair result [2] with the x axis
    // and [0] with z.
    CVector3 const aAxes[3] = {a_Axes.z, a_Axes.y, a_Axes.x};
    float const afK[3] = {a_vK.z, a_vK.y, a_vK.x}, afF[3] = {a_vF.z, a_vF.y, a_vF.x};
    float* const apV[3] = {&a_rvV.z, &a_rvV.y, &a_rvV.x};
    float afD[3];
    for (int a = 0; a < 3; ++a)
    {
        afD[a] = Dot(a_vD, aAxes[a]);
    }
    for (float fLeft = c_fDt; fLeft > 0.0f;)
    {
        float const h = std::min(fLeft, 0.02f);
        fLeft -= h;
        for (int a = 0; a < 3; ++a)
        {
            float e = afD[a] - a_afO[a];
            // Errors under a millimetre-sized 0.001 units count as zero, so the spring stops
            // pulling and friction alone brings the axis to rest.
            e = std::fabs(e) < 0.001f ? 0.0f : e;
            *apV[a] += (e * afK[a] - afF[a] * *apV[a]) * h;
            a_afO[a] += *apV[a] * h;
        }
    }
}

// Runs one frame in the service's order. The track is placed from last frame's final camera, then
// smoothing, ground, securing and planes follow. s.internal and s.final must keep last frame's
// views until they are overwritten near the end, because the steps before that read them.
void FloorFrame(SFloor& s, CKSrvCollision& a_rCollision, CVector3 const& a_vP, float a_fRatio)
{
    constexpr CMasksOfGrdTypeForTests c_Ground{1, 0x80}, c_Sight{8, 0x80};
    float const r1 = 0.3f, r3 = 1.0f, r5 = 0.2f;
    float const fTan = std::tan(70.0f * c_fDegToRad * 0.5f);
    float const h = fTan * a_fRatio;

    // The track: placement from the last final camera, occlusion, ground, distance.
    CVector3 const d = NormalizedXZ(Sub(s.final.p, a_vP));
    CVector3 const l{a_vP.x, a_vP.y + 1.5f, a_vP.z};
    // Six units from the look point, towards where the camera last stood, and two above it. From a
    // camera at (49, 3.5, 4) and a target at (55, 0, 10) this gives about (50.76, 3.5, 5.76).
    CVector3 c{l.x + d.x * 6.0f, l.y + 2.0f, l.z + d.z * 6.0f};
    // A reference, not a copy: it reads last frame's track position until s.track is assigned
    // below, so that assignment must stay after the last use of rk.
    CVector3 const& rk = s.track;
    CVector3 const v = Normalized(Sub(a_vP, c));
    float const fLow = r5 + h - 0.09f;
    CSlideGroundEdgeDatasOut out, second;
    CLine line{{rk.x, rk.y - fLow, rk.z}, Sub(c, rk)};
    int iResult = a_rCollision.SlideOnGroundEdges(line, r1, 2.0f * fLow, out, &second, &c_Ground, true);
    if (iResult == 2 || iResult == 3)
    {
        // The second correction is taken if it leaves the camera more than 2 units from the target
        // on the ground plane; otherwise the first one is used, so the camera is not pushed in too
        // close.
        c = Add(c, LengthXZ(Sub(Add(c, second.m_vCorrection), a_vP)) > 2.0f ? second.m_vCorrection : out.m_vCorrection);
    }
    CVector3 const w = Sub(a_vP, c), sd = Normalized(w), u = Cross(v, s.internal.a.x);
    // The two sight lines start 0.15 behind the camera, shifted by plus and minus vSide. Adding
    // vBack to the direction makes up for that start, so they end exactly at the target plus and
    // minus vSide.
    CVector3 const vSide = Scale(u, h + r5), vBack = Scale(sd, r1 * 0.5f), vDir = Add(w, vBack);
    CLine const l1{Sub(Add(c, vSide), vBack), vDir}, l2{Sub(Sub(c, vSide), vBack), vDir};
    // A single query along the diagonal, from the start of l1 to the end of l2, spans both sight
    // lines under the same mask before each is tested on its own.
    a_rCollision.FindAllPotentialGroundEdgesForIntersection(CLine{l1.m_vOrigin, Sub(Add(l2.m_vOrigin, vDir), l1.m_vOrigin)},
                                                            0.0f, false, &c_Sight, nullptr);
    CGroundEdgeDatasOut e1, e2;
    bool const b1 = a_rCollision.FindBestIntersectionWithGroundEdges(l1, 0.0f, e1, false, &c_Sight, false);
    bool const b2 = a_rCollision.FindBestIntersectionWithGroundEdges(l2, 0.0f, e2, false, &c_Sight, false);
    if (b1 && !b2)
    {
        c.y = std::max(c.y, a_vP.y);
    }
    // This slide runs from the target out to the camera, whereas the first ran from the last track
    // position; it catches an edge standing between the two.
    iResult = a_rCollision.SlideOnGroundEdges(CLine{a_vP, Sub(c, a_vP)}, r1 - 0.001f, r3, out, &second, &c_Ground, true);
    if (iResult == 2 || iResult == 3)
    {
        c = Add(c, out.m_vCorrection);
    }
    float const m = h + 0.1f + r5;
    // The query point has the new x and z but last frame's height, so the range grows by however
    // much c has risen since then.
    CGroundContactDatasIn in{0.0f, std::max(0.0f, c.y - rk.y) + m, 1, 0x80};
    CVector3 q{c.x, rk.y, c.z};
    CKSrvCollision::GetGroundContact(in, &s.trackGround, &q, 1);
    if (s.trackGround.m_i32State != CGroundContactDatasInOut::eStateNoGround)
    {
        CVector3 pc;
        s.trackGround.ComputeWorldProjectionOnGround(pc);
        c.y = std::max(c.y, pc.y + std::max(m, 0.4f) + 0.1f);
    }
    float const fH = LengthXZ(Sub(c, l));
    if (fH > 13.5f)
    {
        // Beyond 13.5 units the whole offset is scaled back to 9 on the ground plane, height
        // included: at 18 units the factor is 0.5 and the height above the look point halves too.
        c = AddScaled(l, Sub(c, l), 9.0f / fH);
    }

    // The service: smoothing, final ground, securing, anti-twist, planes.
    s.calc.p = c;
    s.calc.t = l;
    LookAtView(s.calc);
    // Must read s.track before the next line replaces it with this frame's position.
    CVector3 const vMotion = Sub(l, s.track);
    s.track = c;
    // Offsets are measured from the internal camera along its own axes. Its target lies straight
    // ahead, hence the distance on z and zeros elsewhere; the camera itself starts at zero.
    float afT[3] = {Length(Sub(s.internal.t, s.internal.p)), 0.0f, 0.0f}, afC[3] = {0.0f, 0.0f, 0.0f};
    CVector3 const k{30, 30, 30}, f{10, 10, 10};
    Smooth(s.internal.a, Sub(s.calc.t, s.internal.p), k, f, s.vTargetVelocity, afT);
    s.calc.t = AddScaled(AddScaled(AddScaled(s.internal.p, s.internal.a.x, afT[2]), s.internal.a.y, afT[1]),
                         s.internal.a.z, afT[0]);
    LookAtView(s.calc);
    Smooth(s.internal.a, Sub(s.calc.p, s.internal.p), k, f, s.vCameraVelocity, afC);
    s.calc.p = AddScaled(AddScaled(AddScaled(s.internal.p, s.internal.a.x, afC[2]), s.internal.a.y, afC[1]),
                         s.internal.a.z, afC[0]);
    LookAtView(s.calc);
    CGroundContactDatasIn fin{0.0f, m, 1, 0x80};
    // Smoothing has moved the camera off the spot the track checked, so the ground is queried
    // again under the smoothed x and z. The result can raise the camera but not lower it.
    CVector3 fq{s.calc.p.x, s.internal.p.y, s.calc.p.z};
    CKSrvCollision::GetGroundContact(fin, &s.finalGround, &fq, 1);
    if (s.finalGround.m_i32State != CGroundContactDatasInOut::eStateNoGround)
    {
        CVector3 pc;
        s.finalGround.ComputeWorldProjectionOnGround(pc);
        s.calc.p.y = std::max(s.calc.p.y, pc.y + m + 0.1f);
    }
    LookAtView(s.calc);
    CVector3 const vRaised{a_vP.x, a_vP.y + 1.0f, a_vP.z};
    CVector3 const vD = Sub(vRaised, s.calc.p);
    float const z = Dot(vD, s.calc.a.z), x = Dot(vD, s.calc.a.x), y = Dot(vD, s.calc.a.y);
    // Half the view's height and width at the target's depth: 6 units away, hx is about 4.2, and
    // the 0.3 margin leaves 3.9.
    float const hy = fTan * std::fabs(z) * a_fRatio, hx = fTan * std::fabs(z);
    // The clamped offsets are consumed for their cost and do not move the view.
    benchmark::DoNotOptimize(std::clamp(y, -(hy - 0.3f), hy - 0.3f) + std::clamp(x, -(hx - 0.3f), hx - 0.3f));
    s.vFilter = Add(s.vFilter, vMotion);
    CVector3 const vNewTarget = AddScaled(s.calc.p, s.calc.a.z, std::fabs(z));
    CVector3 const vE = Sub(vNewTarget, s.vFilter);
    float const fE = Length(vE);
    s.fSecuringVelocity += (25.0f * -fE - 5.0f * s.fSecuringVelocity) * c_fDt;
    // The pull towards the filtered target is capped at 0.1. An error of 0.06 from rest gives
    // about 0.0596, while an error of 1 gives 0.993 and is cut to 0.1.
    s.fSecuringValue = std::clamp(fE + s.fSecuringVelocity * c_fDt, 0.0f, 0.1f);
    s.calc.t = AddScaled(vNewTarget, Normalized(vE), -s.fSecuringValue);
    s.vFilter = s.calc.t;
    LookAtView(s.calc);
    s.internal = s.calc;
    LookAtView(s.internal);
    // Compares with last frame's final axes, so it has to come before s.final is replaced. The
    // clamp keeps rounding from pushing the cosine outside -1 to 1.
    float const fC = std::clamp(Dot(s.calc.a.x, s.final.a.x), -1.0f, 1.0f);
    benchmark::DoNotOptimize(std::cos(c_fDt * 3.0f) > fC && std::fabs(s.calc.a.z.y) > 0.866f);
    s.final = s.calc;

    float const fFar = 60.0f, fNear = 0.001f * fFar, hw = fTan * fNear, hh = hw * a_fRatio;
    CVector3 const& vX = s.final.a.x;
    CVector3 const& vZ = s.final.a.z;
    CVector3 const& vY = s.internal.a.y;
    CVector3 const vAhead = Scale(vZ, fNear);
    // Near and far face away from the view, and each side normal is the cross product of two
    // directions lying in its plane. With the default axes the third is fNear * x - hw * z,
    // pointing out past the +x side.
    CVector3 const aNormals[6] = {Scale(vZ, -1.0f), vZ, Normalized(Cross(vY, AddScaled(vAhead, vX, hw))),
                                  Normalized(Cross(AddScaled(vAhead, vX, -hw), vY)),
                                  Normalized(Cross(AddScaled(vAhead, vY, hh), vX)),
                                  Normalized(Cross(vX, AddScaled(vAhead, vY, -hh)))};
    CVector3 const aPoints[2] = {Add(s.final.p, vAhead), AddScaled(s.final.p, vZ, fFar)};
    for (int i = 0; i < 6; ++i)
    {
        s.aPlaneNormals[i] = aNormals[i];
        // Chosen so that Dot(normal, point) + w is 0 on the plane. The four side planes pass
        // through the camera itself, so they use its position.
        s.afPlaneW[i] = -Dot(aNormals[i], i < 2 ? aPoints[i] : s.final.p);
    }
}

void BM_CameraFloor(benchmark::State& a_rState)
{
    CKGraphic::SetSceneLibMemory(&g_oCountingLwMemory);
    {
        SCameraFrame f;  // the same level; its service stays idle
        if (!f.m_bLoaded)
        {
            a_rState.SkipWithError("the level does not load");
            return;
        }
        SFloor s;
        // The start matches TargetAt(0): the look point is 1.5 above (55, 0, 10). The axes are
        // built before internal is copied, since the first frame reads them from both views.
        s.final.p = s.internal.p = s.track = {49, 3.5f, 4};
        s.internal.t = {55, 1.5f, 10};
        LookAtView(s.internal);
        s.final = s.internal;
        long lAllocations = 0, lFrames = 0;
        // Taken from the same world's output, so the floor works with the service's view shape.
        float const fRatio = f.m_World.m_Output.m_fRatio;
        for (auto _ : a_rState)
        {
            long const lBefore = g_lCountedAllocations;
            FloorFrame(s, *f.m_World.m_pCollision, TargetAt(lFrames), fRatio);
            lAllocations += g_lCountedAllocations - lBefore;
            ++lFrames;
        }
        benchmark::DoNotOptimize(s.afPlaneW);
        a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
    }
    CKGraphic::SetSceneLibMemory(nullptr);
}
BENCHMARK(BM_CameraFloor);
}  // namespace

