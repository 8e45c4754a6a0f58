// A frame of 1,000 walking entities (pad steering, character move, look-at,
// positioning node; one fixed step of 0.04 s) beside a hand-written loop doing
// the same math over plain arrays. The counter "allocs" counts heap blocks
// per frame of the entity run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntCharacterMove.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/GameEntity/qEntityCpntLookAt.h"
#include "Common/GameEntity/qEntityCpntPadSteering.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qGlobalPositioningNode.h"
#include "Common/Math/qGlobalPositioningNodeRoot.h"
#include "Common/Math/qMatrix4.h"

// Every heap block of the program is counted: the engine's allocator ends in malloc.
namespace
{
// Runs from program start and is not set back to zero, so a single reading means little. Take the
// difference of two readings, as BM_qEntityWalkersFrame does.
unsigned long long g_uWalkersMallocs = 0;
}
// These are glibc's own entry points behind the standard names. The replacements below forward to
// them, because calling malloc from within malloc would recurse without end. free needs no
// replacement, as the blocks still come from glibc's heap.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* malloc(size_t a_u)
{
    ++g_uWalkersMallocs;
    return __libc_malloc(a_u);
}
extern "C" void* calloc(size_t a_u, size_t a_uSize)
{
    ++g_uWalkersMallocs;
    return __libc_calloc(a_u, a_uSize);
}
// Counts calls, so a resize that keeps the block in place adds one as well.
extern "C" void* realloc(void* a_p, size_t a_u)
{
    ++g_uWalkersMallocs;
    return __libc_realloc(a_p, a_u);
}

namespace
{
constexpr unsigned int c_uWalkers = 1000;
// The stick vector has length 1 (0.36 + 0.64), beyond the 0.9 at which the loops below reach their
// fast speed.
constexpr float c_fStickX = 0.6f, c_fStickZ = 0.8f;

// Creates a settings object through its registered meta class and adds it to the entity settings.
// The name matters: pickers of other components find their source by it. The typed pointer is
// returned so the caller can fill in the remaining fields before OnGameRegister.
template <class T>
T* WalkersAdd(qCEntitySettings& a_ro, char const* a_szName)
{
    T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    p->m_oCpntId.SetName(qCTStr<char>(a_szName));
    p->m_bAutoActivate = true;
    a_ro.m_vpCpntSettings.AddParam(p);
    return p;
}

struct qSWalkersWorld
{
    // Order matters here: global functions first, then both scene contexts, then the component
    // settings with their registration, and the entities last, since they are created from the
    // finished settings.
    qSWalkersWorld()
    {
        // Google Benchmark may call the benchmark function several times, and each call builds a
        // new world. The function-local static makes the start-up run once per process, and the
        // comma expression sorts the global functions before invoking them, with true as its
        // value.
        static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
        (void)s_bStarted;
        m_pContext = qCTRegisterClass<qCEntitySceneContext>::MetaClass()->CreateObjectPtrT<qCEntitySceneContext>();
        m_oScene.AddSceneContext(*m_pContext);
        m_pGpn = qCTRegisterClass<qCGpnSceneContext>::MetaClass()->CreateObjectPtrT<qCGpnSceneContext>();
        m_oScene.AddSceneContext(*m_pGpn);
        m_pContext->PreGameStart();
        WalkersAdd<qCEntityCpntGpnSettings>(m_oSettings, "Gpn")->m_oRadiusPicker.m_oDefaultValue.SetValue(0.5f);
        qCEntityCpntPadSteeringSettings* const pPad = WalkersAdd<qCEntityCpntPadSteeringSettings>(m_oSettings, "Pad");
        pPad->m_oPadValuePicker.m_oDefaultValue.SetValue(qCVec3(c_fStickX, 0.0f, c_fStickZ));
        qCEntityCpntCharacterMoveSettings* const pMove = WalkersAdd<qCEntityCpntCharacterMoveSettings>(m_oSettings, "Move");
        pMove->m_fMaxMoveSpeed = 4.0f;
        // Move and Look both take their input from the component named "Pad". This string must
        // match the name given to WalkersAdd above, and the value id selects that component's
        // steering output.
        pMove->m_oSteeringValuePicker.m_oCpntId.SetName("Pad"_qs);
        pMove->m_oSteeringValuePicker.m_iValueId = qCEntityCpntPadSteering::c_iSteeringValueId;
        qCEntityCpntLookAtSettings* const pLook = WalkersAdd<qCEntityCpntLookAtSettings>(m_oSettings, "Look");
        pLook->m_oLookDirValuePicker.m_oCpntId.SetName("Pad"_qs);
        pLook->m_oLookDirValuePicker.m_iValueId = qCEntityCpntPadSteering::c_iSteeringValueId;
        m_oSettings.OnGameRegister();
        // Places the walkers on a grid 32 wide with 3 units between neighbours: u = 33 gives x =
        // 3, z = 3, and the last, u = 999, gives x = 21, z = 93. With a radius of 0.5 the circles
        // start apart.
        for (unsigned int u = 0; u < c_uWalkers; ++u)
        {
            m_oData.m_v3Position = qCVec3(static_cast<float>(u % 32) * 3.0f, 0.0f, static_cast<float>(u / 32) * 3.0f);
            qCEntity* const p = m_pContext->CreateNewEntity(m_oSettings);
            m_pContext->GrabSpawner().AddSpawnableObject(*p, m_oData);
        }
    }
    // Takes the world down in the opposite direction: entities go while their settings are still
    // registered, and the contexts are destroyed last, in reverse order of being added.
    ~qSWalkersWorld()
    {
        m_pContext->GrabSpawner().DespawnAll();
        m_pContext->PostGameStop();
        m_oSettings.OnGameUnregister();
        m_oScene.DestroySceneContext(*m_pGpn);
        m_oScene.DestroySceneContext(*m_pContext);
    }
    // Advances the caller's clock once, so both contexts see the same step. The positioning
    // context goes before the entities; qSWalkersFloor::Step keeps that order by shaping its tree
    // before moving any walker.
    void Frame(qSTime& a_rt)
    {
        a_rt.Increment(0.04f);
        m_pGpn->PreGameUpdate(a_rt);
        m_pContext->PreGameUpdate(a_rt);
    }

    qCGameScene m_oScene;
    qCEntitySceneContext* m_pContext;
    qCGpnSceneContext* m_pGpn;
    qCEntitySettings m_oSettings;
    qCEntitySpawnData m_oData;
};

void BM_qEntityWalkersFrame(benchmark::State& a_rState)
{
    qSWalkersWorld oWorld;
    qSTime t;
    for (int i = 0; i < 50; ++i)                                // past the start: walking at full speed
        oWorld.Frame(t);
    // Read after the warm-up, so blocks taken while building the world and during its first 50
    // frames stay out of the count.
    unsigned long long const uBefore = g_uWalkersMallocs;
    unsigned long long uFrames = 0;
    for (auto _ : a_rState)
    {
        oWorld.Frame(t);
        ++uFrames;
    }
    // An average over the timed frames, which makes it independent of the iteration count the
    // library picks: 2,000 blocks over 100 frames would show as 20.
    a_rState.counters["allocs"] = static_cast<double>(g_uWalkersMallocs - uBefore) / static_cast<double>(uFrames);
}
BENCHMARK(BM_qEntityWalkersFrame)->Unit(benchmark::kMicrosecond);

// The same per-entity math over plain arrays: pad steering, the steering
// split, the move state's speed and heading, the position on the ground, the
// turning of both steering angles, the orientation and the node's circle.
struct qSWalkersPeer
{
    // One array per quantity; index u means the same walker in all of them.
    std::vector<float> m_vX, m_vZ, m_vVX, m_vVZ, m_vSpeed, m_vNodeX, m_vNodeZ, m_vQY, m_vQW;
    std::vector<qCSteeringAngle> m_vMoveAngle, m_vLookAngle;
    // Each steering angle holds a pointer to this member. A copied or moved peer would have angles
    // still pointing into the old object, so keep it where it was built.
    qCSteeringAngleSettings m_oTurn;
    std::vector<qCGlobalPositioningNode> m_vNodes;

    qSWalkersPeer()
        : m_vX(c_uWalkers), m_vZ(c_uWalkers), m_vVX(c_uWalkers), m_vVZ(c_uWalkers), m_vSpeed(c_uWalkers, 1.0f),
          m_vNodeX(c_uWalkers), m_vNodeZ(c_uWalkers), m_vQY(c_uWalkers), m_vQW(c_uWalkers, 1.0f), m_vMoveAngle(c_uWalkers),
          m_vLookAngle(c_uWalkers), m_vNodes(c_uWalkers)
    {
        for (unsigned int u = 0; u < c_uWalkers; ++u)
        {
            m_vX[u] = static_cast<float>(u % 32) * 3.0f;
            m_vZ[u] = static_cast<float>(u / 32) * 3.0f;
            m_vMoveAngle[u].m_pSettings = &m_oTurn;
            m_vLookAngle[u].m_pSettings = &m_oTurn;
            m_vNodes[u].m_fRadius = 0.5f;
        }
    }
    // Kept out of line so the compiler cannot merge the loop into the benchmark body. The caller
    // must increment the time first, as the step length is read from it.
    __attribute__((noinline)) void Step(qSTime const& a_rt)
    {
        // fMin and fMax bound the walking speed, and fMax repeats the 4.0 set on the entities'
        // move settings. fSlow and fFast are the ends of the pad's speed blend.
        float const dt = a_rt.m_fDelta, fMin = 1.0f, fMax = 4.0f, fSlow = 2.0f, fFast = 5.0f;
        for (unsigned int u = 0; u < c_uWalkers; ++u)
        {
            // Pad steering.
            float const fLen = std::sqrt(c_fStickX * c_fStickX + c_fStickZ * c_fStickZ);
            // Maps stick length 0.3 to 0 and 0.9 to 1. Here the length is 1, so 0.7 / 0.6 = 1.17
            // is cut to 1 and the wanted speed w becomes 5.
            float k = (fLen - 0.3f) / 0.6f;
            k = k > 0.0f ? (k < 1.0f ? k : 1.0f) : 0.0f;
            float const w = fFast * k + fSlow * (1.0f - k);
            // Steering is the wanted velocity minus the current one, divided by the wanted speed.
            // From rest it is (0.6, 0.8); it shrinks as the walker nears the wanted velocity. The
            // blend keeps w at 2 or more, so the division is defined.
            float const sx = (c_fStickX / fLen * w - m_vVX[u]) / w, sz = (c_fStickZ / fLen * w - m_vVZ[u]) / w;
            // Look-at.
            m_vLookAngle[u].SetTargetAngle(qEntityComputeHeadingXZ(sx, sz));
            m_vLookAngle[u].UpdateCurAngle(a_rt);
            // Character move: split, speed, heading, position, turning.
            float const v2 = m_vVX[u] * m_vVX[u] + m_vVZ[u] * m_vVZ[u];
            // Values for a walker that hardly moves: the whole steering length goes into speed,
            // with no turn and heading 0. The threshold below also keeps fV away from zero.
            float fSpeedSteer = std::sqrt(sx * sx + sz * sz), fTurn = 0.0f, h = 0.0f;
            if (v2 > 3e-6f)
            {
                float const fV = std::sqrt(v2);
                // The dot product gives the steering along the walk, the cross product on the next
                // line the part across it. With velocity (0, 1.04) and steering (0.6, 0.592) they
                // are 0.592 and -0.6.
                fSpeedSteer = (m_vVX[u] * sx + m_vVZ[u] * sz) / fV;
                fTurn = (m_vVX[u] * sz - m_vVZ[u] * sx) / fV;
                h = qEntityComputeHeadingXZ(m_vVX[u], m_vVZ[u]);
            }
            float s = m_vSpeed[u] + fSpeedSteer * dt;
            // The lower bound keeps a walker moving even when steering brakes. In the first frame
            // 1 + 1 * 0.04 gives 1.04, which passes unchanged.
            s = s <= fMin ? fMin : (s > fMax ? fMax : s);
            m_vSpeed[u] = s;
            // The minus sign turns the walker toward the steering: fTurn = -0.6 over 0.04 s adds
            // 0.024 to the heading, and sin(h2) then gives a velocity toward positive x.
            float const h2 = h - fTurn * dt;
            m_vVX[u] = std::sin(h2) * s;
            m_vVZ[u] = std::cos(h2) * s;
            m_vX[u] += m_vVX[u] * dt;
            m_vZ[u] += m_vVZ[u] * dt;
            m_vMoveAngle[u].SetTargetAngle(h2);
            m_vMoveAngle[u].UpdateCurAngle(a_rt);
            // A rotation about the y axis needs just the y and w parts of the quaternion, the sine
            // and cosine of half the angle.
            m_vQY[u] = std::sin(m_vMoveAngle[u].m_fCurAngle * 0.5f);
            m_vQW[u] = std::cos(m_vMoveAngle[u].m_fCurAngle * 0.5f);
            // Node.
            m_vNodes[u].m_v3Position = qCVec3(m_vX[u], 0.0f, m_vZ[u]);
            // These nodes are not added to any root, unlike those of qSWalkersFloor.
            m_vNodes[u].UpdatePosition();
        }
    }
};

void BM_PeerWalkersArrays(benchmark::State& a_rState)
{
    qSWalkersPeer oPeer;
    qSTime t;
    for (auto _ : a_rState)
    {
        t.Increment(0.04f);
        oPeer.Step(t);
        // Makes the compiler treat the stored results as read, so the writes of Step cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(oPeer.m_vX.data());
}
BENCHMARK(BM_PeerWalkersArrays)->Unit(benchmark::kMicrosecond);
// The least a walker's frame must do beside the math above, still over plain
// arrays and without calls between parts: the steering heard by its two
// listeners as a fresh plain value (kind, the seven plain fields, the
// notifying flag), the look-at's own orientation (its sin and cos), both
// orientation and the position setters (compare, store on the entity and on
// its node, mark the node dirty, test the signal for listeners), the velocity
// stored, the unheard publications' listener counts (strafe, speed ratio,
// anim rate), the node's world position and facing under the root's world
// matrix, the positioning node's fields and its move in a real quadtree
// (shaped each frame as the scene context does).
struct qSWalkersFloorListener
{
    int m_eType;
    float m_fValue;
    int m_iValue;
    void const* m_pEnum;
    bool m_bValue;
    bool m_bNotifying;
    qCVec3 m_v3Value;
    qCColor m_cValue;
};
struct qSWalkersFloorEntity
{
    qCVec3 m_vPosition, m_vVelocity;
    qCQuaternion m_qOrientation;
    qCVec3 m_vNodeTranslation, m_vNodeScale{1.0f, 1.0f, 1.0f};
    qCQuaternion m_qNodeRotation;
    uint32_t m_uNodeFlags = 0;
    // Nothing raises these counts, so the tests on them in Step and Orient fail. They stand for
    // the check a signal makes before calling listeners, and the DoNotOptimize behind each test
    // keeps the branch from being removed as empty.
    unsigned int m_uPositionCalls = 0, m_uOrientationCalls = 0, m_uStrafeCalls = 0, m_uRatioCalls = 0, m_uRateCalls = 0;
    // Slot 0 is read by the character move, slot 1 by the look-at.
    qSWalkersFloorListener m_aSteering[2];
};
struct qSWalkersFloor
{
    std::vector<float> m_vSpeed;
    std::vector<qCSteeringAngle> m_vMoveAngle, m_vLookAngle;
    qCSteeringAngleSettings m_oTurn;
    std::vector<qSWalkersFloorEntity> m_vEntities;
    std::vector<qCGlobalPositioningNode> m_vNodes;
    // Declared after m_vNodes and therefore destroyed before it, while the nodes added to it still
    // exist.
    qCGlobalPositioningNodeRoot m_oRoot;
    qCMatrix4 m_mRootWorld = qCMatrix4::Identity;

    qSWalkersFloor()
        : m_vSpeed(c_uWalkers, 1.0f), m_vMoveAngle(c_uWalkers), m_vLookAngle(c_uWalkers), m_vEntities(c_uWalkers),
          m_vNodes(c_uWalkers)
    {
        m_oRoot.SetRootBounding(qCBox2(qCVec2(-1000.0f, -1000.0f), qCVec2(1000.0f, 1000.0f)));   // the scene context's default
        for (unsigned int u = 0; u < c_uWalkers; ++u)
        {
            qSWalkersFloorEntity& e = m_vEntities[u];
            e.m_vPosition = e.m_vNodeTranslation =
                qCVec3(static_cast<float>(u % 32) * 3.0f, 0.0f, static_cast<float>(u / 32) * 3.0f);
            e.m_qOrientation = e.m_qNodeRotation = qCQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
            m_vMoveAngle[u].m_pSettings = &m_oTurn;
            m_vLookAngle[u].m_pSettings = &m_oTurn;
            m_vNodes[u].m_fRadius = 0.5f;
            // Radius and position are set before AddGpn, so the node is added with its real
            // circle.
            m_vNodes[u].m_v3Position = e.m_vPosition;
            m_oRoot.AddGpn(m_vNodes[u]);
        }
    }
    // Writes every field, including those a vector value does not use, because the whole value is
    // rebuilt for each listener.
    static void Hear(qSWalkersFloorListener& a_r, qCVec3 const& a_v)
    {
        a_r.m_eType = 3;
        a_r.m_fValue = 0.0f;
        a_r.m_iValue = 0;
        a_r.m_pEnum = nullptr;
        a_r.m_bValue = false;
        a_r.m_v3Value = a_v;
        a_r.m_cValue = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
        a_r.m_bNotifying = false;
    }
    // Stores only on change: an equal angle returns after one comparison. The node's rotation is
    // compared separately, and bit 0 of its flags is set when it differs.
    static void Orient(qSWalkersFloorEntity& a_r, float a_fAngle)
    {
        float const fHalf = a_fAngle * 0.5f;
        qCQuaternion const q(0.0f, std::sin(fHalf), 0.0f, std::cos(fHalf));
        if (q == a_r.m_qOrientation)
            return;
        a_r.m_qOrientation = q;
        if (!(a_r.m_qNodeRotation == q))
        {
            a_r.m_qNodeRotation = q;
            a_r.m_uNodeFlags |= 1u;
        }
        if (a_r.m_uOrientationCalls)
            benchmark::DoNotOptimize(a_r);
    }
    __attribute__((noinline)) void Step(qSTime const& a_rt)
    {
        float const dt = a_rt.m_fDelta, fMin = 1.0f, fMax = 4.0f, fSlow = 2.0f, fFast = 5.0f;
        qCMatrix4 const& p = m_mRootWorld;
        qCBox2 const& oBox = m_oRoot.m_oRoot.m_oBox;
        // The tree is shaped only if the root box has a positive extent on both axes, and before
        // the walkers move their nodes in it.
        if (oBox.m_v2Max.m_fX > oBox.m_v2Min.m_fX && oBox.m_v2Max.m_fY > oBox.m_v2Min.m_fY)
            m_oRoot._UpdateTreeForm(m_oRoot.m_oRoot, 0);
        for (unsigned int u = 0; u < c_uWalkers; ++u)
        {
            qSWalkersFloorEntity& e = m_vEntities[u];
            // Pad steering, heard by the character move and the look-at.
            float const fLen = std::sqrt(c_fStickX * c_fStickX + c_fStickZ * c_fStickZ);
            float k = (fLen - 0.3f) / 0.6f;
            k = k > 0.0f ? (k < 1.0f ? k : 1.0f) : 0.0f;
            float const w = fFast * k + fSlow * (1.0f - k);
            qCVec3 const vSteer((c_fStickX / fLen * w - e.m_vVelocity.m_fX) / w, 0.0f,
                                (c_fStickZ / fLen * w - e.m_vVelocity.m_fZ) / w);
            Hear(e.m_aSteering[0], vSteer);
            Hear(e.m_aSteering[1], vSteer);
            // Read back from the listener's copy instead of vSteer, as a real listener would work
            // from what it heard.
            float const sx = e.m_aSteering[0].m_v3Value.m_fX, sz = e.m_aSteering[0].m_v3Value.m_fZ;
            // Look-at.
            m_vLookAngle[u].SetTargetAngle(qEntityComputeHeadingXZ(e.m_aSteering[1].m_v3Value.m_fX, e.m_aSteering[1].m_v3Value.m_fZ));
            m_vLookAngle[u].UpdateCurAngle(a_rt);
            Orient(e, m_vLookAngle[u].m_fCurAngle);
            // Character move.
            float const vx = e.m_vVelocity.m_fX, vz = e.m_vVelocity.m_fZ, v2 = vx * vx + vz * vz;
            float fSpeedSteer = std::sqrt(sx * sx + sz * sz), fTurn = 0.0f, h = 0.0f;
            if (v2 > 3e-6f)
            {
                float const fV = std::sqrt(v2);
                fSpeedSteer = (vx * sx + vz * sz) / fV;
                fTurn = (vx * sz - vz * sx) / fV;
                h = qEntityComputeHeadingXZ(vx, vz);
            }
            if (e.m_uStrafeCalls)
                benchmark::DoNotOptimize(e);
            float s = m_vSpeed[u] + fSpeedSteer * dt;
            s = s <= fMin ? fMin : (s > fMax ? fMax : s);
            m_vSpeed[u] = s;
            float const h2 = h - fTurn * dt;
            qCVec3 const vNew(std::sin(h2) * s, 0.0f, std::cos(h2) * s);
            qCVec3 const vPos(e.m_vPosition.m_fX + vNew.m_fX * dt, 0.0f, e.m_vPosition.m_fZ + vNew.m_fZ * dt);
            // As in Orient, an unchanged position costs just the comparison; entity and node each
            // keep their own copy.
            if (!(vPos == e.m_vPosition))
            {
                e.m_vPosition = vPos;
                if (!(e.m_vNodeTranslation == vPos))
                {
                    e.m_vNodeTranslation = vPos;
                    e.m_uNodeFlags |= 1u;
                }
                if (e.m_uPositionCalls)
                    benchmark::DoNotOptimize(e);
            }
            // Replaced only now, since the steering and the split above work from the previous
            // frame's velocity.
            e.m_vVelocity = vNew;
            m_vMoveAngle[u].SetTargetAngle(h2);
            m_vMoveAngle[u].UpdateCurAngle(a_rt);
            // The second Orient of the step. It overrides the look-at's orientation, so the node's
            // facing below comes from the move angle.
            Orient(e, m_vMoveAngle[u].m_fCurAngle);
            // The bitwise or checks both counts with a single branch.
            if (e.m_uRatioCalls | e.m_uRateCalls)
                benchmark::DoNotOptimize(e);
            // Positioning node: the two world rows, then the tree.
            qCVec3 const vAt = e.m_qNodeRotation.ComputeAt() * e.m_vNodeScale.m_fZ;
            qCVec3 const& t = e.m_vNodeTranslation;
            qCGlobalPositioningNode& n = m_vNodes[u];
            float af[2][3];
            for (unsigned int j = 0; j < 3; ++j)
            {
                // Row 0 is a direction, so its weight of 0 leaves out the root's translation; row
                // 1 is a point and takes it with weight 1. Under the identity matrix set above, a
                // translation of (3, 0, 3) comes out unchanged.
                af[0][j] = vAt.m_fX * p.m_af[0][j] + vAt.m_fY * p.m_af[1][j] + vAt.m_fZ * p.m_af[2][j] + 0.0f * p.m_af[3][j];
                af[1][j] = t.m_fX * p.m_af[0][j] + t.m_fY * p.m_af[1][j] + t.m_fZ * p.m_af[2][j] + 1.0f * p.m_af[3][j];
            }
            n.m_v3Facing = qCVec3(af[0][0], af[0][1], af[0][2]);
            n.m_bFacingValid = true;
            n.m_v3Position = qCVec3(af[1][0], af[1][1], af[1][2]);
            n.m_bPositionValid = true;
            n.m_v3Velocity = e.m_vVelocity;
            n.m_bVelocityValid = true;
            // Comes last, once the new position is in the node, because the move in the tree works
            // from it.
            n.UpdatePosition();
        }
    }
};

void BM_FloorWalkersArrays(benchmark::State& a_rState)
{
    qSWalkersFloor oFloor;
    qSTime t;
    for (int i = 0; i < 50; ++i)                                // as the entity run: the tree shaped, walking
    {
        t.Increment(0.04f);
        oFloor.Step(t);
    }
    for (auto _ : a_rState)
    {
        t.Increment(0.04f);
        oFloor.Step(t);
        benchmark::ClobberMemory();
    }
    // Passes the entity array's address to the library so that its contents count as used.
    benchmark::DoNotOptimize(oFloor.m_vEntities.data());
}
BENCHMARK(BM_FloorWalkersArrays)->Unit(benchmark::kMicrosecond);
} // namespace
