// The perception components beside plain peers, in one run:
// - detectors: 2,000 nodes in one root, 200 detectors of each type, one
//   ComputeDetecteds each per step, beside a brute-force scan of every node
//   with the same tests (the node's own shape tests, the own-entity rule and
//   the same best-score choice); the counter "allocs" counts the heap
//   allocations of a step (the caller's vector is reused);
// - line of sight: one update of the visible polygon with 50 and 500
//   occluder segments in range, through the tree and directly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/GameEntity/qEntityCpntGpnDetector.h"
#include "Common/GameEntity/qEntityCpntLineOfSight.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qEdgeMesh2d.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"

// Every heap block of the program is counted: the engine's allocator ends in malloc.
namespace
{
unsigned long long g_uPerceptionMallocs = 0;
}
// These are glibc's own entry points. Forwarding to them keeps the replacements below from calling
// themselves, and since the blocks still come from glibc's heap, the ordinary free can release
// them.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
// Replaces the allocator for the whole process, so set-up and library allocations count too. A
// caller therefore takes the difference of two readings. Nothing in here may allocate, or it would
// recurse.
extern "C" void* malloc(size_t a_u)
{
    ++g_uPerceptionMallocs;
    return __libc_malloc(a_u);
}
extern "C" void* calloc(size_t a_u, size_t a_uSize)
{
    ++g_uPerceptionMallocs;
    return __libc_calloc(a_u, a_uSize);
}
extern "C" void* realloc(void* a_p, size_t a_u)
{
    // Counts one for each call, even when the block is resized in place.
    ++g_uPerceptionMallocs;
    return __libc_realloc(a_p, a_u);
}

namespace
{
constexpr unsigned int c_uNodes = 2000;
constexpr unsigned int c_uDetectors = 200;
constexpr float c_fField = 200.0f;

// The comma expression runs both start-up calls and then yields true, and the static makes it
// happen once per process, although a scene is built for each benchmark run.
void PerceptionStartUp()
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
}

// Creates a component's settings, names them and adds them to the entity settings. The name
// matters later: the fields look the spawned component up by it, as with "Det" and "Los". The
// pointer is returned so that the caller can finish the set-up before entities are spawned.
template <class T>
T* PerceptionAdd(qCEntitySettings& a_ro, char const* a_szName)
{
    T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    p->m_oCpntId.SetName(qCTStr<char>(a_szName));
    p->m_bAutoActivate = true;
    a_ro.m_vpCpntSettings.AddParam(p);
    return p;
}

// A scene with the entity, positioning-node and line-of-sight contexts.
struct PerceptionScene
{
    PerceptionScene()
    {
        m_pContext = qCTRegisterClass<qCEntitySceneContext>::MetaClass()->CreateObjectPtrT<qCEntitySceneContext>();
        m_oScene.AddSceneContext(*m_pContext);
        m_pGpn = qCTRegisterClass<qCGpnSceneContext>::MetaClass()->CreateObjectPtrT<qCGpnSceneContext>();
        m_oScene.AddSceneContext(*m_pGpn);
        m_pLos = qCTRegisterClass<qCLosSceneContext>::MetaClass()->CreateObjectPtrT<qCLosSceneContext>();
        m_oScene.AddSceneContext(*m_pLos);
        // Called once all three contexts are in the scene.
        m_pContext->PreGameStart();
    }
    ~PerceptionScene()
    {
        // Takes things down in the reverse order of set-up: play stops, the level leaves the
        // scene, then the contexts go, last added first.
        m_pContext->PostGameStop();
        m_oScene.RemoveLevel(m_oLevel);
        m_oScene.DestroySceneContext(*m_pLos);
        m_oScene.DestroySceneContext(*m_pGpn);
        m_oScene.DestroySceneContext(*m_pContext);
        // Goes round until a pass over all three libraries returns zero, because releasing a
        // geometry can leave its mesh, and then the mesh's buffer, pending in turn. u starts at 1
        // just to enter the loop.
        for (unsigned int u = 1; u != 0;)
            u = g_oGeometryLibrary.FlushPendingResources() + g_oMeshLibrary.FlushPendingResources()
                + g_oMeshBufferLibrary.FlushPendingResources();
    }
    // Puts a new entity kind into m_oLevel, which isn't part of the scene yet. The fields
    // configure their kinds first and then call AddLevel themselves, before they spawn.
    qCEntitySettings& Kind(char const* a_szName)
    {
        qCEntitySettingsGo* const p = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
        p->SetGoName(qCTStr<char>(a_szName));
        m_oLevel.AddGameObject(*p);
        return p->GrabEntitySettings();
    }
    // Creates the entity first and then hands it to the spawner with its place and facing. The
    // pointer is returned so that the fields can look up its components.
    qCEntity* Spawn(qCEntitySettings& a_ro, qCVec3 const& a_v, qCVec3 const& a_vFacing)
    {
        qCEntitySpawnData oData;
        oData.m_v3Position = a_v;
        oData.m_v3Direction = a_vFacing;
        qCEntity* const p = m_pContext->CreateNewEntity(a_ro);
        m_pContext->GrabSpawner().AddSpawnableObject(*p, oData);
        return p;
    }

    // Members are initialised in declaration order, so this one has to stay above the scene and
    // the level.
    bool m_bStarted = (PerceptionStartUp(), true);   // before the members that need the classes
    qCGameScene m_oScene;
    qCGameLevel m_oLevel;
    qCEntitySceneContext* m_pContext;
    qCGpnSceneContext* m_pGpn;
    qCLosSceneContext* m_pLos;
};

// 2,000 nodes and 200 detectors of one type (each with a node of its own) on a 200 x 200 field.
struct DetectorField
{
    explicit DetectorField(int a_iType)
    {
        qCEntitySettings& roNode = m_oScene.Kind("Node");
        PerceptionAdd<qCEntityCpntGpnSettings>(roNode, "Gpn")->m_oRadiusPicker.m_oDefaultValue.SetValue(0.5f);
        qCEntitySettings& roEye = m_oScene.Kind("Eye");
        PerceptionAdd<qCEntityCpntGpnSettings>(roEye, "Gpn")->m_oRadiusPicker.m_oDefaultValue.SetValue(0.5f);
        qCEntityCpntGpnDetectorSettings* const p = PerceptionAdd<qCEntityCpntGpnDetectorSettings>(roEye, "Det");
        p->m_eDetectionType = a_iType;
        // The radii depend on the type. AroundPosition searches a ring from 2 to 10, InLine a
        // strip of length 10 with a radius of 2, and the others start at 0 and reach 10.
        p->m_oMinRadiusPicker.m_oDefaultValue.SetValue(a_iType == qSGpnDetectionType::AroundPosition ? 2.0f : 0.0f);
        p->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(a_iType == qSGpnDetectionType::InLine ? 2.0f : 10.0f);
        p->m_oLengthPicker.m_oDefaultValue.SetValue(10.0f);
        m_oScene.m_oScene.AddLevel(m_oScene.m_oLevel, true);
        // The fixed seed gives both detector benchmarks the same field, so their "found" counters
        // can be compared directly.
        std::mt19937 oRandom(7);
        std::uniform_real_distribution<float> oAt(-c_fField * 0.5f, c_fField * 0.5f), oTurn(-3.14159f, 3.14159f);
        for (unsigned int u = 0; u < c_uNodes; ++u)
            m_oScene.Spawn(roNode, qCVec3(oAt(oRandom), 0.0f, oAt(oRandom)), qCVec3::UnitZ);
        for (unsigned int u = 0; u < c_uDetectors; ++u)
        {
            float const a = oTurn(oRandom);
            // An angle of 0 faces +Z. BruteForce recovers the same angle with atan2(x, z), so the
            // two must keep the same order of sine and cosine.
            qCEntity* const pEntity = m_oScene.Spawn(roEye, qCVec3(oAt(oRandom), 0.0f, oAt(oRandom)), qCVec3(std::sin(a), 0.0f, std::cos(a)));
            m_vpDetectors.push_back(pEntity->FindFirstEntityCpntT<qCEntityCpntGpnDetector>(qCHashId("Det"_qs, 0), false));
        }
        // One level of the tree forms per frame: as after a few seconds of play.
        for (int i = 0; i < 16; ++i)
            m_oScene.m_pGpn->UpdateAllGpnRoot();
        m_pRoot = m_oScene.m_pGpn->GetGpnRoot(0);
        m_vAll.SetLength(0, false);
        // The peer's node list: every node of the root, as a flat array.
        m_pRoot->GetAllGpn(m_vAll, nullptr);
        m_vOut.SetLength(c_uNodes, false);
    }

    // The peer: every node through the same tests.
    void BruteForce(qCEntityCpntGpnDetector& a_ro, qCTVector<qCGlobalPositioningNode const*>& a_rvOut) const
    {
        qCEntityCpntGpnDetectorSettings const& rs = a_ro.GetDetectorSettings();
        qCVec3 const vCentre = a_ro.GetDetectionCenter();
        qCVec3 const vForward = a_ro.GetForwardDirection();
        float const fMin = a_ro.m_oMinRadiusListener.m_oValue.m_fValue, fMax = a_ro.m_oMaxRadiusListener.m_oValue.m_fValue;
        float const fHalf = a_ro.m_oAngleListener.m_oValue.m_fValue * 0.5f;
        qCVec3 const vEnd = vCentre + vForward * a_ro.m_oLengthListener.m_oValue.m_fValue;
        qCEntity const* const pSelf = a_ro.GetEntity();
        qCGlobalPositioningNode const* pBest = nullptr;
        // For Closest the limit starts at the maximum radius, so a node at or beyond it can't win.
        // For the scored type it starts at 0, so a winner needs a positive score.
        float fBest = rs.m_eDetectionType == qSGpnDetectionType::Closest ? fMax : 0.0f;
        float const fForwardHeading = std::atan2(vForward.m_fX, vForward.m_fZ);
        for (qCGlobalPositioningNode const* p : m_vAll)
        {
            qCEntityCpntGpn const* const pOwner = qCEntityCpntGpn::FromGpn(*p);
            // Skips the node that belongs to the detector's own entity, which would otherwise be
            // found at distance zero. A node without an owning component is still tested.
            if (pOwner && pOwner->GetEntity() == pSelf)
                continue;
            switch (rs.m_eDetectionType)
            {
            case qSGpnDetectionType::AroundPosition:
                if (p->IsInRange(vCentre, fMin, fMax, false))
                    a_rvOut.AddParam(p);
                break;
            case qSGpnDetectionType::InCone:
                if (p->IsInCone(vCentre, vForward, fMin, fMax, fHalf, false))
                    a_rvOut.AddParam(p);
                break;
            case qSGpnDetectionType::InLine:
                if (p->IsInLine(vCentre, vEnd, fMax, false))
                    a_rvOut.AddParam(p);
                break;
            case qSGpnDetectionType::Closest:
            {
                float const d = p->GetDistanceX0Z(vCentre);
                // Strictly smaller, so of two nodes at equal distance the one earlier in the list
                // wins.
                if (d < fBest)
                {
                    fBest = d;
                    pBest = p;
                }
                break;
            }
            default:
            {
                float const dx = p->m_v3Position.m_fX - vCentre.m_fX, dz = p->m_v3Position.m_fZ - vCentre.m_fZ;
                float const fLength = std::sqrt(dx * dx + dz * dz);
                // A node practically on the centre, within about 1.7 mm, has no usable heading and
                // is skipped.
                if (fLength * fLength <= 3e-6f)
                    break;
                // Measured to the rim of the node's circle: with a radius of 0.5, a node whose
                // centre is 10.4 away counts as 9.9 and is still within 10.
                float const d = fLength - p->m_fRadius;
                if (d > fMax)
                    break;
                float fDelta = std::atan2(dx, dz) - fForwardHeading;
                // remainder brings the difference into -pi..pi. Headings of 3.0 and -3.0 differ by
                // 6.0, which becomes -0.283, so nodes just across the wrap aren't taken for far
                // off to the side.
                fDelta = std::fabs(std::remainder(fDelta, 6.2831853f));
                if (fDelta > fHalf)
                    break;
                // Adds closeness and alignment with equal weight. With fMax = 10 and d = 5 the
                // first term is 0.5; with fHalf = 0.5 and fDelta = 0.25 the second is 0.5 as well,
                // so the score is 1.
                float const fScore = (fMax - d) / fMax + (fHalf - fDelta) / fHalf;
                if (fScore > fBest)
                {
                    fBest = fScore;
                    pBest = p;
                }
            }
            }
        }
        if (pBest)
            a_rvOut.AddParam(pBest);
    }

    PerceptionScene m_oScene;
    std::vector<qCEntityCpntGpnDetector*> m_vpDetectors;
    qCGlobalPositioningNodeRoot* m_pRoot = nullptr;
    qCTVector<qCGlobalPositioningNode const*> m_vAll;
    qCTVector<qCGlobalPositioningNode const*> m_vOut;       // reserved once, emptied in place
};

void BM_Detectors(benchmark::State& a_roState)
{
    DetectorField f(static_cast<int>(a_roState.range(0)));
    unsigned long long uFound = 0, uMallocs = 0, uSteps = 0;
    for (auto _ : a_roState)
    {
        // The two readings enclose just the 200 detector calls, so building the field doesn't show
        // in "allocs".
        unsigned long long const uBefore = g_uPerceptionMallocs;
        for (qCEntityCpntGpnDetector* p : f.m_vpDetectors)
        {
            // Setting the length directly empties the vector but keeps its storage, so each
            // detector writes into the same buffer.
            f.m_vOut.m_uLength = 0;
            p->ComputeDetecteds(f.m_vOut, nullptr);
            uFound += f.m_vOut.GetLength();
        }
        uMallocs += g_uPerceptionMallocs - uBefore;
        ++uSteps;
    }
    benchmark::DoNotOptimize(uFound);
    // Both counters are averages over steps, and a step is one call for each of the 200 detectors.
    a_roState.counters["found"] = static_cast<double>(uFound) / static_cast<double>(uSteps);
    a_roState.counters["allocs"] = static_cast<double>(uMallocs) / static_cast<double>(uSteps);
    a_roState.SetLabel(qSGpnDetectionType::GetLabel(static_cast<int>(a_roState.range(0))).m_sz);
}

void BM_DetectorsBruteForce(benchmark::State& a_roState)
{
    DetectorField f(static_cast<int>(a_roState.range(0)));
    unsigned long long uFound = 0, uSteps = 0;
    for (auto _ : a_roState)
    {
        for (qCEntityCpntGpnDetector* p : f.m_vpDetectors)
        {
            f.m_vOut.m_uLength = 0;
            f.BruteForce(*p, f.m_vOut);
            uFound += f.m_vOut.GetLength();
        }
        ++uSteps;
    }
    benchmark::DoNotOptimize(uFound);
    a_roState.counters["found"] = static_cast<double>(uFound) / static_cast<double>(uSteps);
    a_roState.SetLabel(qSGpnDetectionType::GetLabel(static_cast<int>(a_roState.range(0))).m_sz);
}

// An eye at the origin with a sight radius of 10 and N short segments in range.
struct LosField
{
    LosField(unsigned int a_uSegments, bool a_bTree)
    {
        qCEntitySettings& ro = m_oScene.Kind("Eye");
        qCEntityCpntLineOfSightSettings* const p = PerceptionAdd<qCEntityCpntLineOfSightSettings>(ro, "Los");
        p->m_bUseRayCastTree = a_bTree;
        std::mt19937 oRandom(11);
        std::uniform_real_distribution<float> oAt(-9.0f, 9.0f), oTurn(0.0f, 6.2831853f);
        for (unsigned int u = 0; u < a_uSegments; ++u)
        {
            qCVec2 const vA(oAt(oRandom), oAt(oRandom));
            // Starts within 1 unit of the eye are drawn again, which leaves the segments, 0.4
            // long, at least 0.6 away from it. The decrement cancels the loop's increment, so
            // exactly a_uSegments remain. At u = 0 it wraps around and the increment brings it
            // back to 0, which is well defined for unsigned.
            if (vA.m_fX * vA.m_fX + vA.m_fY * vA.m_fY < 1.0f)
            {
                --u;
                continue;
            }
            float const a = oTurn(oRandom);
            // The index is taken before the two vertices are added, so the edge joins precisely
            // those two and no two segments share a vertex.
            unsigned int const uFirst = m_oMesh.m_vVertices.GetLength();
            m_oMesh.m_vVertices.AddParam(qC2dVertex(vA));
            m_oMesh.m_vVertices.AddParam(qC2dVertex(vA + qCVec2(std::cos(a), std::sin(a)) * 0.4f));
            m_oMesh.m_vEdges.AddParam(qC2dEdge(uFirst, uFirst + 1));
        }
        m_oOccluder.Set2dEdgeMesh(m_oMesh);
        m_oOccluder.AddToOccluderNodeTree(m_oScene.m_pLos->m_oOccluderNodeTree);
        m_oOccluder.UpdateOccluder();
        // Runs before the timed loop, so the work these updates do on the occluder tree isn't part
        // of the measurement.
        for (int i = 0; i < 16; ++i)
            m_oScene.m_pLos->PreGameUpdate(qSTime());
        m_oScene.m_oScene.AddLevel(m_oScene.m_oLevel, true);
        qCEntity* const pEntity = m_oScene.Spawn(ro, qCVec3(), qCVec3::UnitZ);
        m_pLos = pEntity->FindFirstEntityCpntT<qCEntityCpntLineOfSight>(qCHashId("Los"_qs, 0), false);
    }
    // The body runs before any member is destroyed, so the occluder clears its nodes while the
    // scene that holds the tree still exists.
    ~LosField() { m_oOccluder.ClearAllNode(); }

    PerceptionScene m_oScene;
    // Declared before the occluder that is given this mesh, and therefore destroyed after it.
    qC2dEdgeMesh m_oMesh;
    qCLineOfSightOccluder m_oOccluder;
    qCEntityCpntLineOfSight* m_pLos = nullptr;
};

void BM_LineOfSight(benchmark::State& a_roState)
{
    LosField f(static_cast<unsigned int>(a_roState.range(0)), a_roState.range(1) != 0);
    for (auto _ : a_roState)
    {
        // Called directly, so each iteration computes the polygon anew without a scene update
        // around it. Neither eye nor occluders move between iterations.
        f.m_pLos->_UpdateLos();
        benchmark::DoNotOptimize(f.m_pLos->GetLosPolygon().GetLength());
    }
    a_roState.counters["points"] = static_cast<double>(f.m_pLos->GetLosPolygon().GetLength());
    a_roState.counters["segments"] = static_cast<double>(f.m_pLos->m_vSegments.GetLength());
    a_roState.SetLabel(a_roState.range(1) ? "tree" : "direct");
}
} // namespace

// DenseRange includes both ends, which gives five runs, one per detection type. The number is
// passed straight on as m_eDetectionType, and the peer's default branch takes the type its named
// cases leave over.
BENCHMARK(BM_Detectors)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectorsBruteForce)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
// Gives four runs: 50 and 500 segments, each with 0 for the direct way and 1 for the tree.
BENCHMARK(BM_LineOfSight)->ArgsProduct({{50, 500}, {0, 1}})->Unit(benchmark::kMicrosecond);
