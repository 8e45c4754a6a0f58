// The game's 2D interface frame: four Flash interfaces of 40 hot-spot
// decorations each and a pie gauge of a centre and 17 rim vertices, beside a
// hand-written loop doing the same required work over plain arrays: per
// decoration the two pulses, the three sines, the normalised quaternion and
// the scale written into the node's local matrix with FrameUpdateObjects;
// per rim vertex the turn and the texture coordinate between the same
// geometry lock and unlock; and the in-game HUD's frame with a full lock
// queue, blinking multipliers and five challenge timers (the queue step, the
// blink value and its colour, the timers' sum and the rope's frame). The
// players' own Maestro steps stay outside both. Counts allocations per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Corlan2/K/KR5GameManager/CKR5ChallengeTimer.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashMenus.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashAnimation.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "SceneLib/tool/2d/Lt2dSceneTestHost.h"
#include "SceneLib/tool/2danim/Lt2dAnimTestHost.h"
#include "SceneLib/world/LpGeometry.h"

namespace
{
// Builds two frames of the same work, one through the game's interface classes and one by hand
// over plain arrays, and times each through a shared loop. Both take their inputs from the same
// helpers for the decoration values, the timer course, the disc geometry and the fixed clock, so a
// change to a helper reaches both sides. A frame object does its setup in its constructor and all
// repeated work in its Update, which the loop calls for a warm-up and then for the measured
// frames. The hand-written side has to follow the other's steps and constants, or the two times
// stop being comparable.
constexpr int c_iInterfaces = 4;
constexpr int c_iDecorations = 40;
// Vertex 0 is the centre and 1 to 17 the rim; 17 rim vertices bound 16 segments, hence the
// division by 16 in the floor's disc code.
constexpr int c_iDiscVertices = 18;
constexpr float c_fDt = 1.0f / 60.0f;
constexpr float c_fTwoPi = 6.2831855f;
constexpr int c_iTimers = 5;
constexpr int c_iRopeFrames = 33;
constexpr uint32_t c_uLockQueue = 250;

// The challenge timers' course: timer i has 10 + i seconds in all and runs
// down by dt, starting again when it is out.
inline void RunTimerDown(float& a_rfLeft, float a_fWhole, float a_fDt)
{
    // The test is strict, so a timer that would land on zero or below goes back to its whole time
    // and the overshoot is dropped. With 0.01 s left and a step of 1/60 s, a 10 s timer returns to
    // 10.
    a_rfLeft = a_rfLeft > a_fDt ? a_rfLeft - a_fDt : a_fWhole;
}

// The rope of the challenge timer: an animation of c_iRopeFrames frames.
struct SRope
{
    SRope()
    {
        m_pScene = Lt2dSceneCreate();
        Lt2dTestRectShape(m_pScene, 0);
        // The unlock's return value replaces the pointer, so the animation props have to be
        // created after it, from the new value.
        m_pScene = Lt2dSceneUnlock(m_pScene);
        CKFlashAnimation::SFlashAnimInstanceProp* pInstance = m_Animation.AddInstance();
        pInstance->m_pProps = Lt2dAnimPropsCreate(m_pScene);
        std::vector<std::pair<LwReal, Lt2dKeyFrameList*>> frames;
        // Frame i starts at i/16 s, so the last one, frame 32, starts at 2 s.
        for (int i = 0; i < c_iRopeFrames; ++i)
        {
            frames.push_back({LwReal(i) / 16.0f,
                              Lt2dTestKeyFrameList(pInstance->m_pProps, {{0, Lt2dTestMoveTo(0, LwReal(i))}})});
        }
        pInstance->m_pAnim = Lt2dTestAnim(frames);
        Lt2dAnimAddDeltaFrameIndex(pInstance->m_pAnim, pInstance->m_pProps, 1);
    }
    ~SRope()
    {
        Lt2dAnimDestroy(m_Animation.m_pInstances[0].m_pAnim);
        Lt2dAnimPropsDestroy(m_Animation.m_pInstances[0].m_pProps);
        // The destructor of m_Animation runs after this body, so the pointers are cleared here to
        // keep it from seeing objects that are already destroyed.
        m_Animation.m_pInstances[0].m_pAnim = nullptr;
        m_Animation.m_pInstances[0].m_pProps = nullptr;
        Lt2dSceneDestroy(m_pScene);
    }
    Lt2dObject* m_pScene = nullptr;
    CKFlashAnimation m_Animation;
};

// The decoration values of decoration i: amplitude, frequency, phase, peak
// speed, speed rate, peak scale, scale rate, base scale.
void DecorationValues(int i, float (&a_rafValues)[14])
{
    // The values repeat every seven decorations. For i = 3 or i = 10, f is 0.3, which gives an x
    // amplitude of 0.5, a z amplitude of 0.15, an x frequency of 2.3 and a base scale of 1.3.
    float const f = float(i % 7) * 0.1f;
    float const afValues[14] = {0.2f + f, 0.1f, 0.3f - f * 0.5f, 2.0f + f, 3.0f, 1.5f, 0.1f * f, 0.2f, 0.3f,
                                1.5f,     0.5f, 1.25f,           0.5f,      1.0f + f};
    std::copy(std::begin(afValues), std::end(afValues), a_rafValues);
}

// A pie-gauge node: one geometry of a centre and a rim, with texture coordinates.
struct SDiscModel
{
    SDiscModel()
    {
        m_Geometry.m_pAtomic = LpAtomicCreate();
        LpGeometry* pMesh = LpGeometryCreate(c_iDiscVertices, 1, GeometryPositions | GeometryTextured);
        for (int v = 0; v < c_iDiscVertices; ++v)
        {
            LpGeometryGetMorphTarget(pMesh, 0)->vertexPositions[v] = {0.0f, 0.0f, 0.0f};
            pMesh->texCoords[0][v] = {0.0f, 0.0f};
        }
        // One triangle is enough here, because the floor's disc code writes only positions and
        // texture coordinates and does not touch the triangle list.
        LpGeometryTriangleSetVertexIndices(pMesh, &pMesh->triangles[0], 0, 1, 2);
        LpAtomicSetGeometry(m_Geometry.m_pAtomic, pMesh, 0);
        // The mesh is still reached through the atomic later on, so this gives up only the local
        // hold on it and has to follow LpAtomicSetGeometry.
        LpGeometryDestroy(pMesh);
        m_Node.AttachGeometry(&m_Geometry);
    }
    ~SDiscModel()
    {
        // The node lets go of the geometry first, so neither is destroyed while still attached to
        // the other.
        m_Node.DetachAllGeometries();
        m_Node.Destroy();
        m_Geometry.Destroy();
    }
    CGeometry m_Geometry;
    CNode m_Node;
};

// The clock both sides step by.
struct SClock
{
    SClock() { m_Time.m_pTime = &m_Clock; }
    // The clock is a plain member, not a heap object, so the manager's pointer is cleared before
    // m_Time is destroyed.
    ~SClock() { m_Time.m_pTime = nullptr; }
    // The step is a constant 1/60 s however long a measured frame takes, so the animation's course
    // does not depend on the speed of the machine.
    kgl::CFxClock m_Clock{IKTime::eRunning, c_fDt, c_fDt, c_fDt};
    CTimeManager m_Time;
};

// ---- The interfaces ---------------------------------------------------------------------

struct SInterfaceFrame
{
    SInterfaceFrame()
    {
        CKR5FlashInterface* const apInterfaces[c_iInterfaces] = {&m_OutGame, &m_InGame, &m_Hud, &m_Boss};
        for (int u = 0; u < c_iInterfaces; ++u)
        {
            CKR5FlashInterface& r = *apInterfaces[u];
            r.m_pFlashUI = &m_aUI[u];
            r.m_aHotSpotDecorations = new CKR5FlashInterface::SHotSpotDecoration[c_iDecorations];
            r.m_uHotSpotDecorationCount = c_iDecorations;
            for (int i = 0; i < c_iDecorations; ++i)
            {
                float afValues[14];
                DecorationValues(i, afValues);
                CKR5FlashInterface::SHotSpotDecoration& d = r.m_aHotSpotDecorations[i];
                // The decoration keeps a raw pointer to its node. A deque leaves references to
                // existing elements valid when it grows at the end; a vector could move the nodes
                // and leave the pointers dangling.
                d.m_pNode = &m_Nodes.emplace_back();
                d.m_vAmplitude = CVector3(afValues[0], afValues[1], afValues[2]);
                d.m_vFrequency = CVector3(afValues[3], afValues[4], afValues[5]);
                d.m_vPhase = CVector3(afValues[6], afValues[7], afValues[8]);
                d.m_fPeakSpeed = afValues[9];
                d.m_oSpeed.m_fSpeed = afValues[10];
                d.m_fPeakScale = afValues[11];
                d.m_oScale.m_fSpeed = afValues[12];
                d.m_fBaseScale = afValues[13];
            }
            m_aUI[u].StartInterface(true);
            r.Start();
        }
        // The HUD: a full lock queue, the multipliers blinking, five timers.
        m_Hud.m_aPairs[CKR5FlashInGame::ePairMultiplierText].m_pNode = &m_MultiplierText;
        m_Hud.m_aPairs[CKR5FlashInGame::ePairChallengeTimer].m_pNode = &m_TimerNode;
        m_Hud.m_pTimerAnimation = &m_Rope.m_Animation;
        m_Hud.ShowLock(0);
        // ShowLock has supplied value 0 and the loop supplies 1 to 249, which makes 250. The next
        // new value is therefore 250.
        for (uint32_t u = 1; u < c_uLockQueue; ++u)
        {
            m_Hud.RefreshLockValue(u);
        }
        m_u32Lock = c_uLockQueue;
        m_Hud.ShowMultipliers();
        m_Hud.m_ppChallengeTimers = m_apTimers;
        m_Hud.m_uChallengeTimerCount = c_iTimers;
        for (int i = 0; i < c_iTimers; ++i)
        {
            m_aTimers[i].m_u32Flags = CKR5ChallengeTimer::c_u32FlagActive;
            m_aTimers[i].m_fTotalTime = m_aTimers[i].m_fRemainingTime = 10.0f + float(i);
            m_apTimers[i] = &m_aTimers[i];
        }
    }
    ~SInterfaceFrame()
    {
        // The HUD was given m_apTimers, an array inside this object, so it is detached before the
        // HUD's own destructor runs.
        m_Hud.m_ppChallengeTimers = nullptr;
        m_Hud.m_uChallengeTimerCount = 0;
        for (CKFlashUI& ui : m_aUI)
        {
            ui.StopInterface(true);
        }
    }
    void Update()
    {
        m_OutGame.Update();
        m_InGame.Update();
        m_Hud.Update();
        m_Boss.Update();
        // The fraction climbs by 0.01 and restarts at 0 after reaching 1, so the gauge goes
        // through its whole range in about a hundred frames.
        m_fFraction = m_fFraction >= 1.0f ? 0.0f : m_fFraction + 0.01f;
        CKR5FlashInterface::UpdateDisc(&m_Disc.m_Node, m_fFraction);
        // The queue full again, ready for its next value; the multipliers in
        // their last seconds; the timers running down.
        m_Hud.RefreshLockValue(m_u32Lock++);
        m_Hud.m_ui32Flags |= CKR5FlashInGame::eFlagLockReady;
        // The hide time moves along with the HUD's clock and is set 3 s ahead each frame, so a
        // long run does not use up the multipliers' remaining time.
        m_Hud.m_fMultipliersHideTime = m_Hud.m_fHudClock + 3.0f;
        for (CKR5ChallengeTimer& r : m_aTimers)
        {
            // The timers step before UpdateInGameUI, so the HUD works from this frame's values, as
            // the floor does when it sums each timer right after stepping it.
            RunTimerDown(r.m_fRemainingTime, r.m_fTotalTime, c_fDt);
        }
        m_Hud.UpdateInGameUI();
    }

    // Being the first member, the graphic world is constructed before the others and destroyed
    // after them.
    kgl::CGraphicWorld m_W;
    SClock m_Clock;
    CKFlashUI m_aUI[c_iInterfaces];
    CText2d m_MultiplierText;
    CParticlesNodeFx m_TimerNode;
    SRope m_Rope;
    CKR5ChallengeTimer m_aTimers[c_iTimers];
    CKR5ChallengeTimer* m_apTimers[c_iTimers] = {};
    uint32_t m_u32Lock = 0;
    CKR5FlashMenuOutGame m_OutGame;
    CKR5FlashMenuInGame m_InGame;
    CKR5FlashInGame m_Hud;
    CKR5FlashInGameBoss m_Boss;
    std::deque<CSGMovable> m_Nodes;
    SDiscModel m_Disc;
    float m_fFraction = 0.0f;
};

// ---- The floor --------------------------------------------------------------------------

// A linear pulse over plain floats: towards the target by rate x dt, stopping on it.
inline float FloorPulse(float& a_rfCurrent, float a_fTarget, float a_fRate, float a_fDt)
{
    // Arrival stores the target itself, not a sum close to it, so callers can test for it with ==.
    // At rate 0.5 and 1/60 s the step is about 0.0083: 1.495 towards 1.5 would pass it and becomes
    // exactly 1.5.
    float const fStep = a_fRate * a_fDt;
    if (a_rfCurrent < a_fTarget)
    {
        a_rfCurrent = a_rfCurrent + fStep >= a_fTarget ? a_fTarget : a_rfCurrent + fStep;
    }
    else if (a_rfCurrent > a_fTarget)
    {
        a_rfCurrent = a_rfCurrent - fStep <= a_fTarget ? a_fTarget : a_rfCurrent - fStep;
    }
    return a_rfCurrent;
}

struct SFloorFrame
{
    // The constructor fills this by position, so moving or inserting a field means changing the
    // initialiser in push_back as well.
    struct SDecoration
    {
        float m_afAmplitude[3], m_afFrequency[3], m_afPhase[3];
        float m_fPeakSpeed, m_fSpeedTarget, m_fSpeedRate, m_fSpeed;
        float m_fPeakScale, m_fScaleTarget, m_fScaleRate, m_fScale;
        float m_fBaseScale, m_fTime;
    };

    SFloorFrame()
    {
        for (int i = 0; i < c_iInterfaces * c_iDecorations; ++i)
        {
            float v[14];
            // The index wraps at 40 so that each group of 40 matches one interface's set. Since 40
            // is not a multiple of 7, an unwrapped index would give decoration 40 the values of
            // decoration 5 instead of 0.
            DecorationValues(i % c_iDecorations, v);
            // Speed and scale start at 1 with targets of 1, so both pulses are at rest and stay
            // below their peaks of 1.5 and 1.25.
            m_Decorations.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}, v[9], 1.0f, v[10],
                                     1.0f, v[11], 1.0f, v[12], 1.0f, v[13], 0.0f});
            m_Nodes.emplace_back();
        }
        m_aUI[0].StartInterface(true);
        for (uint32_t u = 0; u < c_uLockQueue; ++u)
        {
            m_au32Queue[u] = u;
        }
        m_u32Count = c_uLockQueue;
        m_u32Lock = c_uLockQueue;
        for (int i = 0; i < c_iTimers; ++i)
        {
            m_afWhole[i] = m_afLeft[i] = 10.0f + float(i);
        }
    }
    ~SFloorFrame() { m_aUI[0].StopInterface(true); }
    void Update()
    {
        IKTime const* pTime = g_pTimeManager->GetTime();
        // A clock that is not running gives a step of 0, which holds the pulses, the decoration
        // times and the timers where they are.
        float const dt = pTime->GetState() == IKTime::eRunning ? pTime->GetDelta(IKTime::eGame) : 0.0f;
        m_fTime += dt;
        // The running test is part of the loop condition, so it is made once per decoration and
        // not once per frame.
        for (size_t i = 0; m_aUI[0].IsRunning() && i < m_Decorations.size(); ++i)
        {
            SDecoration& d = m_Decorations[i];
            float const fSpeed = FloorPulse(d.m_fSpeed, d.m_fSpeedTarget, d.m_fSpeedRate, dt);
            // Time is accumulated at the current speed, so a change of speed alters the pace of
            // the sines without making them jump.
            d.m_fTime += dt * fSpeed;
            float const fScale = FloorPulse(d.m_fScale, d.m_fScaleTarget, d.m_fScaleRate, dt);
            // Half angles (radians), the quaternion, normalised.
            float const hx = 0.5f * d.m_afAmplitude[0] * std::sin(d.m_afFrequency[0] * d.m_fTime - d.m_afPhase[0]);
            float const hy = 0.5f * d.m_afAmplitude[1] * std::sin(d.m_afFrequency[1] * d.m_fTime - d.m_afPhase[1]);
            float const hz = 0.5f * d.m_afAmplitude[2] * std::sin(d.m_afFrequency[2] * d.m_fTime - d.m_afPhase[2]);
            float const sx = std::sin(hx), cx = std::cos(hx), sy = std::sin(hy), cy = std::cos(hy);
            float const sz = std::sin(hz), cz = std::cos(hz);
            // This is the product of the three axis turns, x applied first, then y, then z. The
            // signs of the second terms depend on that order. Zero angles give (0, 0, 0, 1).
            float x = sx * cy * cz - cx * sy * sz, y = cx * sy * cz + sx * cy * sz, z = cx * cy * sz - sx * sy * cz;
            float w = cx * cy * cz + sx * sy * sz;
            // The product is already of unit length apart from rounding, so the root stays near 1
            // and the division cannot meet zero.
            float const fInv = 1.0f / std::sqrt(x * x + y * y + z * z + w * w);
            x *= fInv, y *= fInv, z *= fInv, w *= fInv;
            // The rotation rows, scaled by (s, s, -s), into the node's local matrix.
            float const s = d.m_fBaseScale * fScale;
            LwMatrix& m = m_Nodes[i].LocalMatrix();
            m.right = {s * (1.0f - 2.0f * (y * y + z * z)), s * 2.0f * (x * y + z * w), s * 2.0f * (x * z - y * w)};
            m.up = {s * 2.0f * (x * y - z * w), s * (1.0f - 2.0f * (x * x + z * z)), s * 2.0f * (y * z + x * w)};
            // With no rotation the rows come out as (s, 0, 0), (0, s, 0) and (0, 0, -s). The
            // position row is left as it was.
            m.at = {-s * 2.0f * (x * z + y * w), -s * 2.0f * (y * z - x * w), -s * (1.0f - 2.0f * (x * x + y * y))};
            m.flags = 0;
            // The rows were written straight into the matrix, so the frame has to be told of the
            // change once they are complete.
            FrameUpdateObjects(m_Nodes[i].m_pFrame);
            // The exact comparison works because FloorPulse returns the target itself on arrival.
            // The new target of 1 takes effect from the next frame's pulse.
            if (fSpeed == d.m_fPeakSpeed)
            {
                d.m_fSpeedTarget = 1.0f;
            }
            if (fScale == d.m_fPeakScale)
            {
                d.m_fScaleTarget = 1.0f;
            }
        }
        m_fFraction = m_fFraction >= 1.0f ? 0.0f : m_fFraction + 0.01f;
        LpGeometry* pLp = m_Disc.m_Geometry.FindLpGeometry();
        LpGeometryLock(pLp, 0x12);
        LwV3d* pV = LpGeometryGetMorphTarget(pLp, 0)->vertexPositions;
        LwTexCoords* pUV = pLp->texCoords[0];
        // The arc starts at this angle, measured from the top, and ends at a full turn. For a
        // fraction of 0.25 it starts at 1.5 pi, where g = -1 and f = 0, and 16 steps of about
        // 0.098 rad bring vertex 17 to the top. A fraction of 0 puts the whole rim there.
        float const fTheta = c_fTwoPi * (1.0f - m_fFraction);
        float g = std::sin(fTheta), f = std::cos(fTheta);
        float const fDelta = m_fFraction * c_fTwoPi / 16.0f, fC = std::cos(fDelta), fS = std::sin(fDelta);
        pUV[0] = {0.5f, 0.5f};
        for (int i = 1; i < c_iDiscVertices; ++i)
        {
            pV[i] = {pV[0].x + g, pV[0].y + f, pV[0].z};
            // The texture circle has radius 0.5 around the middle and its second coordinate runs
            // downwards: the top vertex, g = 0 and f = 1, gets (0.5, 0).
            pUV[i] = {0.5f + 0.5f * g, 0.5f - 0.5f * f};
            // The angle-sum formulas turn the pair by fDelta, so the whole rim needs only the four
            // sine and cosine calls above. The new g waits in gNext because the next line still
            // needs the old one.
            float const gNext = g * fC + f * fS;
            f = f * fC - g * fS;
            g = gNext;
        }
        m_Disc.m_Geometry.UnlockGeometry();

        // The lock queue: the new value appended when it differs from the
        // last and there is room, then the front dropped while ready.
        uint32_t const u32Value = m_u32Lock++;
        // The count is tested for zero before it is used to index the last entry. In the first
        // frame the queue is full, so 250 is not added and the drop below leaves 249; from then on
        // each frame adds one value and drops one.
        if (m_u32Count != 0 && m_u32Count < c_uLockQueue && m_au32Queue[m_u32Count - 1] != u32Value)
        {
            m_au32Queue[m_u32Count++] = u32Value;
        }
        // Readiness is forced on each frame, so the shift below is part of every measured frame
        // instead of waiting out the three seconds.
        m_bReady = true;
        // At least two entries are required, so the drop leaves one behind to show and the queue
        // does not become empty.
        if (m_bReady && m_u32Count >= 2)
        {
            // Source and destination overlap, which memmove allows and memcpy does not. With 250
            // entries this moves 249 values, or 996 bytes.
            std::memmove(m_au32Queue, m_au32Queue + 1, (m_u32Count - 1) * sizeof(uint32_t));
            --m_u32Count;
            m_u32Shown = m_au32Queue[0];
            m_bReady = false;
            m_fReadyTime = m_fTime + 3.0f;
        }
        // The multipliers' blink and the text colour it gives.
        m_fHudClock += dt;
        // At 1000 per second the step is about 16.7 a frame, so a sweep between 255 and 0 takes 16
        // frames, the last one cut short at the target.
        float const fBlink = FloorPulse(m_fBlink, m_fBlinkTarget, 1000.0f, dt);
        if (fBlink == m_fBlinkTarget)
        {
            // Subtracting from 255 swaps the target between 0 and 255, which turns the sweep
            // round.
            m_fBlinkTarget = 255.0f - m_fBlinkTarget;
        }
        // The blink stays within 0 to 255, so its whole part fits the top byte. After the first
        // frame it is about 238.3, which gives 0xEEFFFFFF.
        m_u32Colour = (uint32_t(fBlink) << 24) | 0xFFFFFFu;
        // The timers' sum and the rope's frame.
        float fLeft = 0.0f, fWhole = 0.0f;
        for (int i = 0; i < c_iTimers; ++i)
        {
            RunTimerDown(m_afLeft[i], m_afWhole[i], dt);
            fLeft += m_afLeft[i];
            fWhole += m_afWhole[i];
        }
        // The comparison also guards the division: equal sums, including two zeros, give 1. With
        // 30 of 60 s left x is 0.5, the gauge 0.5 and the rope frame 16; with all the time left
        // the frame is 32, the last one.
        float const x = fWhole > fLeft ? fLeft / fWhole : 1.0f;
        m_fGauge = 1.0f - x;
        m_u32Frame = uint32_t(std::lround(float(c_iRopeFrames - 1) * x));
        // These results are stored but not read again here, so the compiler is kept from dropping
        // the work that produces them.
        benchmark::DoNotOptimize(m_u32Shown);
        benchmark::DoNotOptimize(m_u32Colour);
        benchmark::DoNotOptimize(m_u32Frame);
        benchmark::DoNotOptimize(m_fGauge);
    }

    kgl::CGraphicWorld m_W;
    SClock m_Clock;
    CKFlashUI m_aUI[1];
    uint32_t m_au32Queue[c_uLockQueue] = {};
    uint32_t m_u32Count = 0, m_u32Lock = 0, m_u32Shown = 0, m_u32Colour = 0, m_u32Frame = 0;
    bool m_bReady = false;
    float m_fReadyTime = 0.0f, m_fHudClock = 0.0f, m_fBlink = 255.0f, m_fBlinkTarget = 0.0f, m_fGauge = 0.0f;
    float m_afLeft[c_iTimers] = {}, m_afWhole[c_iTimers] = {};
    std::vector<SDecoration> m_Decorations;
    std::deque<CSGMovable> m_Nodes;
    SDiscModel m_Disc;
    float m_fTime = 0.0f;
    float m_fFraction = 0.0f;
};

template <class TFrame>
void RunFrames(benchmark::State& a_rState, TFrame& a_rFrame)
{
    // The 120 frames cover 2 s of game time. They also take the floor's queue past its first
    // frame, and keep any allocation made only in the early frames out of the count.
    for (int i = 0; i < 120; ++i)  // the pulses settle
    {
        a_rFrame.Update();
    }
    long lAllocations = 0;
    long lFrames = 0;
    for (auto _ : a_rState)
    {
        // Allocations are recorded in two places, a global counter and the test memory's request
        // list. The sum is read on both sides of Update, so only the difference made by that frame
        // is added.
        long const lBefore = g_lCountedAllocations + long(LwTestMemory::s_Requests.size());
        a_rFrame.Update();
        lAllocations += g_lCountedAllocations + long(LwTestMemory::s_Requests.size()) - lBefore;
        ++lFrames;
    }
    // The divisor is at least 1, so a run without frames reports 0 and does not divide by zero.
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(std::max(lFrames, 1L));
    // The rate flag divides the frames by the elapsed seconds and the invert flag turns that over,
    // giving seconds per frame: 1000 frames in 0.5 s show as 0.0005.
    a_rState.counters["s/frame"] =
        benchmark::Counter(double(lFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FlashInterfacesFrame(benchmark::State& a_rState)
{
    // The frame is built before the timed loop and destroyed when this function returns, so setup
    // and teardown are not timed and its clock and world are gone before another benchmark builds
    // its own.
    SInterfaceFrame f;
    RunFrames(a_rState, f);
}
BENCHMARK(BM_FlashInterfacesFrame);

void BM_FlashInterfacesFloor(benchmark::State& a_rState)
{
    SFloorFrame f;
    RunFrames(a_rState, f);
}
BENCHMARK(BM_FlashInterfacesFloor);
}  // namespace
