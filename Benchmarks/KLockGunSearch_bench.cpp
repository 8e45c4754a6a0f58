// The lock machine gun's target search of one frame (FindTarget): 49
// spawned enemies (the enemy group's list holds 50 slots, the last one
// null) and 249 lockable mechanisms on a flat ground of 2,000 faces whose
// border and 24 walls are its edges, seen from a camera standing on it; the
// sight sweeps the screen from frame to frame, the locks of the last frame
// are forgotten first (each frame is a first frame of holding the button,
// the search's most expensive one). Per hook: rendered this frame, the 0x402
// refusal, the 0x400 lock point, the projection, the lock radius around the
// sight and the lock distance, the free slot, and for each candidate the line
// of sight through the collision service's ground-edge query with the hook's
// own mesh (0x401) switched off. With every slot taken the rest of the
// hooks are passed over.
//
// Beside it a hand-written floor over the same objects: it asks each hook
// the same three questions, then does the same projection, radius, distance
// and slot tests and the same edge test (box collection over the ground's
// edge arrays, 2D crossing, wall height rule) over plain arrays. Before
// timing, both sides must lock the same hooks in the same slots over a sweep
// of the sight; neither allocates in a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Benchmarks/KLockables_bench.h"
#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/LockMachineGun/CKHkLockMachineGun.h"
#include "Commun/K/KMeca/LockMachineGun/KTestLockMachineGun.h"
#include "Commun/K/KProjectiles/CKProjectileTypeBallisticPFX.h"
#include "K/KBasic/CLine.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestGroundLevel.h"
#include "K/KCore/KTestMeshes.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwRaster.h"

namespace
{
constexpr int c_iEnemies = 49;
constexpr int c_iMecas = klockables::c_iLockables;
constexpr int c_iHooks = c_iEnemies + c_iMecas;
constexpr int c_iQuadsX = 25;
constexpr int c_iQuadsZ = 40;  // 2,000 faces, 2 units a quad
constexpr int c_iWalls = 12;   // two edges each
constexpr float c_fWallHeight = 3.0f;
constexpr uint8_t c_u8Slots = 8;
constexpr float c_fLockRadius = 0.15f;
constexpr float c_fLockDistance = 60.0f;
constexpr uint16_t c_u16Frame = 5;
constexpr float c_fFov = 70.0f;
CVector3 const c_vCamera(25.0f, 2.0f, 1.0f);  // on the ground, looking along +z

uint16_t Vertex(int a_iX, int a_iZ)
{
    return uint16_t(a_iZ * (c_iQuadsX + 1) + a_iX);
}

// A camera service standing where the screen's camera stands.
class CBenchCamera : public CKSrvCamera
{
public:
    CSGLeaf* GetTarget() override { return nullptr; }
    void SetTarget(CSGLeaf*, float, bool) override {}
    void SetInputConfig(uint8_t) override {}
};

void PutNode(CSGLeaf& a_rNode, CVector3 const& a_v)
{
    a_rNode.LocalMatrix().pos = LwV3d{a_v.x, a_v.y, a_v.z};
    a_rNode.m_ui16LastRenderFrame = c_u16Frame;
}

struct SLockLevel
{
    SLockLevel()
    {
        MakeGround();
        MakeScreen();
        MakeHooks();
        MakeGun();
    }
    ~SLockLevel()
    {
        m_Gun.Destroy();
        for (kenemy::CTestHkEnemy& r : m_aEnemies)
        {
            r.m_apRefs[1] = nullptr;
        }
        m_Enemies.Destroy();
        m_oLevel.reset();
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        pPages->SetServiceCollision(nullptr);
        pPages->SetServiceCamera(nullptr);
        pPages->SetKGameManager(nullptr);
        g_ui16ThisRenderFrame = 0;
    }

    // The flat ground with its border as plain edges and the walls as edges
    // with heights, in one loaded sector's kluster as a level holds it.
    void MakeGround()
    {
        kwn::SMeshData d;
        for (int z = 0; z <= c_iQuadsZ; ++z)
        {
            for (int x = 0; x <= c_iQuadsX; ++x)
            {
                d.m_Vertices.push_back({float(x) * 2.0f, 0.0f, float(z) * 2.0f});
            }
        }
        for (int z = 0; z < c_iQuadsZ; ++z)
        {
            for (int x = 0; x < c_iQuadsX; ++x)
            {
                d.m_Faces.push_back({Vertex(x, z), Vertex(x, z + 1), Vertex(x + 1, z + 1)});
                d.m_Faces.push_back({Vertex(x, z), Vertex(x + 1, z + 1), Vertex(x + 1, z)});
            }
        }
        for (int x = 0; x < c_iQuadsX; ++x)
        {
            d.m_Edges.push_back({Vertex(x + 1, 0), Vertex(x, 0)});
            d.m_Edges.push_back({Vertex(x, c_iQuadsZ), Vertex(x + 1, c_iQuadsZ)});
        }
        for (int z = 0; z < c_iQuadsZ; ++z)
        {
            d.m_Edges.push_back({Vertex(0, z), Vertex(0, z + 1)});
            d.m_Edges.push_back({Vertex(c_iQuadsX, z + 1), Vertex(c_iQuadsX, z)});
        }
        // Short walls across the view, staggered, each over two quads.
        for (int w = 0; w < c_iWalls; ++w)
        {
            int const iZ = 4 + 3 * w;
            int const iX = 2 + (w * 7) % (c_iQuadsX - 4);
            for (int k = 0; k < 2; ++k)
            {
                d.m_EdgesWithHeights.push_back({Vertex(iX + k, iZ), Vertex(iX + k + 1, iZ), c_fWallHeight, c_fWallHeight});
            }
        }
        d.m_vMin = {0.0f, -1.0f, 0.0f};
        d.m_vMax = {float(c_iQuadsX) * 2.0f, c_fWallHeight, float(c_iQuadsZ) * 2.0f};
        CKTestMemFile file;
        kwn::GroundData(d)(&file);
        file.m_uPosition = 0;
        m_bLoaded = m_Ground.Load(&file, eSerializationLevel) == 1;

        m_oLevel.emplace(m_W.m_World.m_pPages, std::vector<CGround*>{&m_Ground});
        m_Pad.assign(c_uScratchPadSize, 0);
        m_Collision.m_pScratchPad = m_Pad.data();
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        pPages->SetServiceCollision(&m_Collision);
    }

    // The screen's camera and the camera service at the same place.
    void MakeScreen()
    {
        CScreen* pScreen = m_W.Screen();
        if (!pScreen)
        {
            m_bLoaded = false;
            return;
        }
        pScreen->m_pCameraMovable->SetLocalMatrixToIdentity();
        LwMatrix& m = pScreen->m_pCameraMovable->LocalMatrix();
        m.pos = LwV3d{c_vCamera.x, c_vCamera.y, c_vCamera.z};
        m.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
        m_W.m_Graphic.Update(nullptr);
        m_Camera.m_vCurrentPosition = c_vCamera;
        m_Camera.m_fFinalFieldOfView = c_fFov;
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        pPages->SetServiceCamera(&m_Camera);
        g_ui16ThisRenderFrame = c_u16Frame;
    }

    void MakeHooks()
    {
        std::mt19937 random(17);
        std::uniform_real_distribution<float> x(2.0f, 48.0f), z(4.0f, 78.0f), y(0.5f, 1.5f);
        for (SEnemy& r : m_aEnemies)
        {
            PutNode(r.m_Node, CVector3(x(random), y(random), z(random)));
            r.m_apRefs[1] = &r.m_Node;
            m_Enemies.AddEnemyToList(&r);
        }
        // Every eleventh refuses a lock this frame, every thirteenth was not drawn.
        bool const bListed = m_Lockables.List([&](int) { return CVector3(x(random), y(random), z(random)); });
        m_bLoaded = m_bLoaded && bListed;
        for (int i = 0; i < c_iMecas; ++i)
        {
            klockables::CBenchLockable& r = m_Lockables.m_aLockables[i];
            r.m_Node.m_ui16LastRenderFrame = i % 13 == 7 ? c_u16Frame - 1 : c_u16Frame;
            r.m_bRefuse = i % 11 == 5;
        }
        m_Manager.m_apLevelObjects[0] = &m_Enemies;
        m_Manager.m_apLevelObjects[2] = &m_Lockables.m_Group;
        m_W.m_World.m_pPages->SetKGameManager(&m_Manager);
    }

    void MakeGun()
    {
        klockgun::SGunData d;
        d.m_u8LockSlots = c_u8Slots;
        d.m_afLock[0] = c_fLockRadius;
        d.m_fLockDistance = c_fLockDistance;
        CKTestMemFile out;
        klockgun::WriteGun(&out, d);
        CKTestMemFile in(out.m_Bytes);
        m_bLoaded = m_bLoaded && m_Gun.Load(&in, eSerializationLevel) == 1 && m_Gun.PostLoad(eSerializationLevel) == 1;
        m_Gun.m_uFlags |= CKHkLockMachineGun::c_u8LockMode;
    }

    // The sight of frame a_i: across the screen and back, a little up and down.
    static void Sight(int a_i, float& a_rfX, float& a_rfY)
    {
        float const f = float(a_i % 200) / 100.0f;
        a_rfX = 0.1f + 0.8f * (f < 1.0f ? f : 2.0f - f);
        a_rfY = 0.5f + 0.2f * std::sin(float(a_i) * 0.05f);
    }

    kgl::CGraphicWorld m_W;
    CDefaultGameManager m_Manager;
    CBenchCamera m_Camera;
    CGround m_Ground;
    std::optional<kwn::SGroundLevel> m_oLevel;
    std::vector<unsigned char> m_Pad;
    CKSrvCollision m_Collision;
    kenemy::CTestGrpEnemy m_Enemies;
    struct SEnemy : kenemy::CTestHkEnemy
    {
        CNode m_Node;
    };
    SEnemy m_aEnemies[c_iEnemies];
    klockables::SLockables m_Lockables;
    CKHkLockMachineGun m_Gun;
    bool m_bLoaded = false;
};

void BM_LockGunSearch(benchmark::State& a_rState)
{
    SLockLevel level;
    if (!level.m_bLoaded)
    {
        a_rState.SkipWithError("the level does not load");
        return;
    }
    CKHkLockMachineGun& gun = level.m_Gun;
    long lAllocations = 0;
    long lLocked = 0;
    int i = 0;
    for (auto _ : a_rState)
    {
        SLockLevel::Sight(i++, gun.m_fSightX, gun.m_fSightY);
        long const lBefore = g_lCountedAllocations;
        gun.InitializeTargetLock();
        gun.FindTarget(nullptr);
        lAllocations += g_lCountedAllocations - lBefore;
        lLocked += gun.m_uLockedCount;
    }
    benchmark::DoNotOptimize(lLocked);
    a_rState.counters["locked/frame"] = double(lLocked) / double(i);
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(i);
}

// ---- The floor ----------------------------------------------------------------------------

// The ground's edges as the level stores them: plain arrays of vertices,
// of plain edges (two vertex indices) and of walls (indices and heights).
struct SFloorEdges
{
    CVector3 const* m_pVertices = nullptr;
    SGroundEdge const* m_pEdges = nullptr;
    int m_iEdges = 0;
    SGroundEdgeWithHeights const* m_pWalls = nullptr;
    int m_iWalls = 0;
};

SFloorEdges FloorEdges(CGround const& a_rGround)
{
    return {a_rGround.m_pVertices, a_rGround.m_pEdges, a_rGround.m_ui16NbEdges, a_rGround.m_pEdgesWithHeights,
            a_rGround.m_ui16NbEdgesWithHeights};
}

// The x-z crossing of the segment o + t d with the edge a b, t and u in [0, 1].
inline bool FloorCrossing(CVector3 const& o, CVector3 const& d, CVector3 const& a, CVector3 const& b, float& a_rT,
                          float& a_rU)
{
    float const ex = b.x - a.x, ez = b.z - a.z;
    float const fDenominator = d.x * ez - d.z * ex;
    if (fDenominator == 0.0f)
    {
        return false;
    }
    float const wx = a.x - o.x, wz = a.z - o.z;
    a_rT = (wx * ez - wz * ex) / fDenominator;
    a_rU = (wx * d.z - wz * d.x) / fDenominator;
    return a_rT >= 0.0f && a_rT <= 1.0f && a_rU >= 0.0f && a_rU <= 1.0f;
}

inline bool FloorMeetsBox(CVector3 const& a, CVector3 const& b, float a_fMinX, float a_fMaxX, float a_fMinZ,
                          float a_fMaxZ)
{
    return std::max(a.x, b.x) >= a_fMinX && std::min(a.x, b.x) <= a_fMaxX && std::max(a.z, b.z) >= a_fMinZ &&
           std::min(a.z, b.z) <= a_fMaxZ;
}

// Whether the segment o + t d, t in [0, 1], crosses an edge under the
// height rule (a plain edge at or below the segment, a wall spanning it):
// the edges whose x-z box meets the segment's box, then the 2D crossing.
bool FloorCrossesAnEdge(SFloorEdges const& a_E, CVector3 const& o, CVector3 const& d)
{
    float const fMinX = std::min(o.x, o.x + d.x), fMaxX = std::max(o.x, o.x + d.x);
    float const fMinZ = std::min(o.z, o.z + d.z), fMaxZ = std::max(o.z, o.z + d.z);
    float const fMaxY = std::max(o.y, o.y + d.y);
    float const fMinY = std::min(o.y, o.y + d.y);
    float t = 0.0f, u = 0.0f;
    for (int i = 0; i < a_E.m_iEdges; ++i)
    {
        CVector3 const& a = a_E.m_pVertices[a_E.m_pEdges[i].m_ui16Start];
        CVector3 const& b = a_E.m_pVertices[a_E.m_pEdges[i].m_ui16End];
        if (FloorMeetsBox(a, b, fMinX, fMaxX, fMinZ, fMaxZ) && std::min(a.y, b.y) <= fMaxY &&
            FloorCrossing(o, d, a, b, t, u) && a.y + (b.y - a.y) * u <= o.y + d.y * t)
        {
            return true;
        }
    }
    for (int i = 0; i < a_E.m_iWalls; ++i)
    {
        SGroundEdgeWithHeights const& w = a_E.m_pWalls[i];
        CVector3 const& a = a_E.m_pVertices[w.m_ui16Start];
        CVector3 const& b = a_E.m_pVertices[w.m_ui16End];
        if (!FloorMeetsBox(a, b, fMinX, fMaxX, fMinZ, fMaxZ) ||
            std::max(a.y + std::max(w.m_fStartHeight, 0.0f), b.y + std::max(w.m_fEndHeight, 0.0f)) < fMinY ||
            std::min(a.y + std::min(w.m_fStartHeight, 0.0f), b.y + std::min(w.m_fEndHeight, 0.0f)) > fMaxY ||
            !FloorCrossing(o, d, a, b, t, u))
        {
            continue;
        }
        float const e = o.y + d.y * t;
        float const g = a.y + (b.y - a.y) * u;
        float const fTop = g + w.m_fStartHeight + (w.m_fEndHeight - w.m_fStartHeight) * u;
        if (fTop >= g ? (g <= e && e <= fTop) : (e <= g && e >= fTop))
        {
            return true;
        }
    }
    return false;
}

// What the floor knows of the level besides its objects: the edges, the
// camera's view matrix and the screen, the hooks in the search's order.
struct SFloor
{
    explicit SFloor(SLockLevel& a_rLevel) : m_Edges(FloorEdges(a_rLevel.m_Ground)), m_rCamera(a_rLevel.m_Camera)
    {
        CScreen* pScreen = a_rLevel.m_W.Screen();
        m_View = *LwCameraGetViewMatrix(pScreen->m_pMainCamera);
        m_fWidth = float(LwRasterGetWidth(pScreen->m_pFrameBufferRaster));
        m_fHeight = float(LwRasterGetHeight(pScreen->m_pFrameBufferRaster));
        m_fRadius = c_fLockRadius * std::sqrt(m_fWidth * m_fWidth + m_fHeight * m_fHeight);
        m_fTan = 2.0f * std::tan(m_rCamera.m_fFinalFieldOfView * 0.5f * 0.0174533f);
        m_fAspect = m_rCamera.GetHeightToWidthRatio();
        for (IKHkEnemy* const* pp = a_rLevel.m_Enemies.m_ppSpawned; *pp; ++pp)
        {
            m_apHooks[m_iHooks++] = *pp;
        }
        for (IKHkMeca* const* pp = a_rLevel.m_Lockables.m_Group.m_ppLockableMecas; *pp; ++pp)
        {
            m_apHooks[m_iHooks++] = *pp;
        }
    }

    // One frame's search with the sight at (x, y): the slots taken, in order.
    int Search(float a_fSightX, float a_fSightY, int* a_piSlots) const
    {
        CKSrvCamera const& cam = m_rCamera;
        float const fSightPx = a_fSightX * m_fWidth, fSightPy = (1.0f - a_fSightY) * m_fHeight;
        // The sight's point one unit in front of the camera.
        float const fRight = (0.5f - a_fSightX) * m_fTan, fUp = (a_fSightY - 0.5f) * m_fTan * m_fAspect;
        CVector3 const vFrom(
            cam.m_vCurrentPosition.x + cam.m_vCurrentAt.x + cam.m_vCurrentRight.x * fRight + cam.m_vCurrentUp.x * fUp,
            cam.m_vCurrentPosition.y + cam.m_vCurrentAt.y + cam.m_vCurrentRight.y * fRight + cam.m_vCurrentUp.y * fUp,
            cam.m_vCurrentPosition.z + cam.m_vCurrentAt.z + cam.m_vCurrentRight.z * fRight + cam.m_vCurrentUp.z * fUp);
        LwMatrix const& v = m_View;
        int iTaken = 0;
        for (int h = 0; h < m_iHooks && iTaken < c_u8Slots; ++h)
        {
            // The hook's answers of this frame.
            IKHook* pHook = m_apHooks[h];
            CSGLeaf const* pLeaf = pHook->GetSceneLeaf();
            uint16_t u16Frame = g_ui16ThisRenderFrame;
            if (!pLeaf || pLeaf->m_ui16LastRenderFrame != g_ui16ThisRenderFrame ||
                pHook->MessageProc(CKHkLockMachineGun::c_usNotLockable, &u16Frame) != 0)
            {
                continue;
            }
            CKProjectileTypeTargetLock::SAim aim;
            LwV3d const& p = pLeaf->LocalMatrix().pos;
            aim.m_vAim = CVector3(p.x, p.y, p.z);
            pHook->MessageProc(CKHkLockMachineGun::c_usAimPoint, &aim);
            float const x = aim.m_vAim.x, y = aim.m_vAim.y, z = aim.m_vAim.z;
            float const vx = v.right.x * x + v.up.x * y + v.at.x * z + v.pos.x;
            float const vy = v.right.y * x + v.up.y * y + v.at.y * z + v.pos.y;
            float const vz = v.right.z * x + v.up.z * y + v.at.z * z + v.pos.z;
            if (vz <= 0.0f)
            {
                continue;
            }
            float const fDx = vx / vz * m_fWidth - fSightPx, fDy = vy / vz * m_fHeight - fSightPy;
            float const cx = x - cam.m_vCurrentPosition.x, cy = y - cam.m_vCurrentPosition.y,
                        cz = z - cam.m_vCurrentPosition.z;
            if (fDx * fDx + fDy * fDy > m_fRadius * m_fRadius ||
                std::sqrt(cx * cx + cy * cy + cz * cz) > c_fLockDistance)
            {
                continue;
            }
            // The hook's own mesh is off during its test; these hooks name none.
            ICollisionMesh* pOwn = nullptr;
            pHook->MessageProc(CKHkLockMachineGun::c_usOwnMesh, &pOwn);
            ++m_lEdgeTests;
            if (FloorCrossesAnEdge(m_Edges, vFrom, CVector3(x - vFrom.x, y - vFrom.y, z - vFrom.z)))
            {
                continue;
            }
            a_piSlots[iTaken++] = h;
        }
        return iTaken;
    }

    SFloorEdges m_Edges;
    CKSrvCamera const& m_rCamera;
    LwMatrix m_View;
    float m_fWidth = 0.0f, m_fHeight = 0.0f, m_fRadius = 0.0f, m_fTan = 0.0f, m_fAspect = 0.0f;
    IKHook* m_apHooks[c_iHooks] = {};
    int m_iHooks = 0;
    mutable long m_lEdgeTests = 0;
};

// Both sides lock the same hooks in the same slots over a sweep of the sight.
bool SameLocks(SLockLevel& a_rLevel, SFloor const& a_rFloor)
{
    CKHkLockMachineGun& gun = a_rLevel.m_Gun;
    int aiSlots[c_u8Slots];
    for (int i = 0; i < 400; ++i)
    {
        SLockLevel::Sight(i, gun.m_fSightX, gun.m_fSightY);
        gun.InitializeTargetLock();
        gun.FindTarget(nullptr);
        int const iTaken = a_rFloor.Search(gun.m_fSightX, gun.m_fSightY, aiSlots);
        for (int k = 0; k < c_u8Slots; ++k)
        {
            if (gun.m_apLockTargets[k] != (k < iTaken ? a_rFloor.m_apHooks[aiSlots[k]] : nullptr))
            {
                return false;
            }
        }
    }
    return true;
}

void BM_Floor_LockGunSearch(benchmark::State& a_rState)
{
    SLockLevel level;
    if (!level.m_bLoaded)
    {
        a_rState.SkipWithError("the level does not load");
        return;
    }
    SFloor const floor(level);
    if (!SameLocks(level, floor))
    {
        a_rState.SkipWithError("the floor locks other hooks than the gun");
        return;
    }
    floor.m_lEdgeTests = 0;
    int aiSlots[c_u8Slots];
    long lAllocations = 0;
    long lLocked = 0;
    int i = 0;
    for (auto _ : a_rState)
    {
        float fSightX = 0.0f, fSightY = 0.0f;
        SLockLevel::Sight(i++, fSightX, fSightY);
        long const lBefore = g_lCountedAllocations;
        benchmark::ClobberMemory();
        int const iTaken = floor.Search(fSightX, fSightY, aiSlots);
        benchmark::DoNotOptimize(aiSlots);
        lAllocations += g_lCountedAllocations - lBefore;
        lLocked += iTaken;
    }
    benchmark::DoNotOptimize(lLocked);
    a_rState.counters["locked/frame"] = double(lLocked) / double(i);
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(i);
    a_rState.counters["edge tests/frame"] = double(floor.m_lEdgeTests) / double(i);
}
}  // namespace

BENCHMARK(BM_LockGunSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_LockGunSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
