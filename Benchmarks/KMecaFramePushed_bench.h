// The mechanism frame benchmark's pushed objects and water works, both of
// its sides: 10 movable blocks sliding to and fro along their bent paths as
// the level logic sends them back, 10 push bombs sliding down slide ground
// into a wall that lights them, exploding and popping up again, and 10
// water works rising and falling with their surfaces' heights and alphas;
// and the same per-mechanism work as a hand-written loop over plain arrays.
// Benchmarks only.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Benchmarks/KMecaFrameFloor_bench.h"
#include "Benchmarks/KMecaFrameScene_bench.h"
#include "Commun/K/KMeca/MovableBloc/CKHkMovableBloc.h"
#include "Commun/K/KMeca/PushBomb/CKHkPushBomb.h"
#include "Commun/K/KMeca/WaterWork/CKHkWaterWork.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

namespace kmecaframe
{
// Builds one scene twice from shared constants and place functions, so that two ways of stepping
// it can be compared. SPushedOurs sets up real machine objects, whose ground and wall questions
// CPushedOutlet answers with plain arithmetic, and its Frame restarts resting blocks and water
// works through Drive before updating them. SPushedFloor keeps the same scene in arrays and steps
// it by c_fDt, with the restarts folded into Blocs and Waters. In both, the constructor does all
// the setup and Frame then runs blocks, bombs and water works in that order. A change to a
// constant reaches both sides, but a change to a rule has to be made in each.
constexpr unsigned c_uBlocs = 10;
constexpr unsigned c_uBombs = 10;
constexpr unsigned c_uWaterWorks = 10;
constexpr unsigned c_uWaterNodes = 2;      // surface nodes of a water work
constexpr unsigned c_uWaterGeometries = 2;  // geometries of a surface node

// The blocks: a bend of two segments each, far from the other machines.
inline std::vector<CVector3> BlocPoints(unsigned a_u)
{
    // Block 2 starts at x = -112 and runs through (-112, 0, 0), (-109, 0, 3) and (-109, 0, 9):
    // segments of about 4.243 and 6, about 10.243 in all. Every x stays below c_fBombMinX, so the
    // blocks stand on the outlet's flat ground.
    float const x = -100.0f - float(a_u) * 6.0f;
    return {CVector3(x, 0.0f, 0.0f), CVector3(x + 3.0f, 0.0f, 3.0f), CVector3(x + 3.0f, 0.0f, 9.0f)};
}
constexpr float c_fBlocMaxSpeed = 3.0f, c_fBlocAcceleration = 4.0f, c_fBlocTurn = 2.0f, c_fBlocFall = 1.5f;

// The bombs: lying on slide ground that falls away along +z, a wall across
// it at c_fBombWallZ; their tuning.
constexpr float c_fBombMinX = 200.0f;  // slide ground from here on
inline CVector3 BombPlace(unsigned a_u)
{
    // Bomb 0 lies exactly on c_fBombMinX, so the border has to count as slide ground;
    // CPushedOutlet therefore tests with >= for the ground and < for the wall.
    return CVector3(c_fBombMinX + float(a_u) * 3.0f, 0.0f, 0.0f);
}
// The wall stops a bomb's surface, not its centre: with a radius of 0.5 the centre comes to rest
// at z = 5.5.
constexpr float c_fBombWallZ = 6.0f;
constexpr float c_fBombRadius = 0.5f, c_fBombGravity = 10.0f, c_fBombFriction = 2.0f, c_fBombFuse = 2.0f;
constexpr float c_fBombRespawn = 1.0f, c_fBombPop = 0.5f, c_fBombUpTurn = 4.0f;
// Times are fractions of c_fBombPop and the second number is the vertical scale, so with 0.5 s the
// bomb is tallest, 1.4, after 0.25 s and back at 1 after 0.5 s.
constexpr SMecaPopPoint c_aBombPop[3] = {{0.0f, 0.0f}, {0.5f, 1.4f}, {1.0f, 1.0f}};
// Has to stay of unit length (0.64 + 0.36 = 1), since SPushedFloor::Bomb derives the downhill
// direction from it by projection without normalising it first.
CVector3 const c_vSlideNormal(0.0f, 0.8f, 0.6f);

// The water works: 0 to 2 at 1 a second, alphas 60 to 240.
constexpr float c_fWaterMin = 0.0f, c_fWaterMax = 2.0f, c_fWaterSpeed = 1.0f;
// Both ends have to fit in a byte, because SPushedFloor::Waters stores the alpha as a uint8_t.
constexpr float c_fWaterMinAlpha = 60.0f, c_fWaterMaxAlpha = 240.0f;

// The world of the blocks and bombs: flat ground, slide ground beyond
// c_fBombMinX and the wall there.
class CPushedOutlet : public CBenchOutlet
{
public:
    // Both grounds are the plane y = 0; slide ground differs only in its mesh and its leaning
    // normal. The distance carries no sign, so the state has to tell the side: a point at y = -0.2
    // gives 0.2 and below, one at exactly 0 gives 0 and above.
    void GroundContact(CGroundContactDatasIn const&, CGroundContactDatasInOut* a_pOut, CVector3 const* a_pPoints,
                       unsigned a_uCount) override
    {
        for (unsigned u = 0; u < a_uCount; ++u)
        {
            CVector3 const& p = a_pPoints[u];
            bool const bSlide = p.x >= c_fBombMinX;
            CGroundContactDatasInOut& r = a_pOut[u];
            r.m_pMesh = bSlide ? &m_Slide : &m_Flat;
            r.m_i32FaceIndex = 0;
            r.m_v3Normal = bSlide ? c_vSlideNormal : CVector3(0.0f, 1.0f, 0.0f);
            r.m_i32State = p.y >= 0.0f ? CGroundContactDatasInOut::eStateAbove : CGroundContactDatasInOut::eStateBelow;
            r.m_v3Projection = CVector3(p.x, 0.0f, p.z);
            r.m_fDistance = std::fabs(p.y);
        }
    }
    // Only the end of the move is tested, not the way there. An end at z = 5.7 with radius 0.5
    // reaches 6.2, past the wall at 6, and gets a correction of -0.2 along z, which puts the
    // centre at 5.5. Without a hit it returns 0 and leaves a_rOut untouched.
    int SlideOnEdges(CLine const& a_Line, float a_fRadius, float, CSlideGroundEdgeDatasOut& a_rOut) override
    {
        float const fEndZ = a_Line.m_vOrigin.z + a_Line.m_vDirection.z;
        if (a_Line.m_vOrigin.x < c_fBombMinX || fEndZ + a_fRadius <= c_fBombWallZ)
        {
            return 0;
        }
        a_rOut.m_vCorrection = CVector3(0.0f, 0.0f, c_fBombWallZ - a_fRadius - fEndZ);
        return 2;
    }
    IKGrpHero* HeroGroup() override { return nullptr; }
    void MeshMoved(ICollisionMesh*) override {}
    void SetCameraTarget(CSGLeaf*) override {}

    // GroundContact hands out the addresses of these two meshes, so the outlet has to stay in
    // place for as long as a result may be used.
    CGround m_Flat;
    CGround m_Slide;
};

// The level logic's part: a block at rest at an end is pushed back to the other.
inline void Drive(CKHkMovableBloc& a_rBloc)
{
    if (a_rBloc.GetState() == CKHkMovableBloc::eStateStatic)
    {
        // A block that is not at its finish is sent forward, which also covers the very first
        // start. The direction is written before the state is forced, so the block is already
        // aimed when it begins to move.
        a_rBloc.m_fDirection = a_rBloc.IsAtFinishPosition(0) ? -1.0f : 1.0f;
        a_rBloc.ForceState(CKHkMovableBloc::eStateMoving);
    }
}
// A still water work is set moving again.
inline void Drive(CKHkWaterWork& a_rWork)
{
    // A work under way is left alone, so calling this every frame sends a message only after an
    // arrival.
    if (a_rWork.m_uMove == CKHkWaterWork::eStill)
    {
        a_rWork.MessageProc(CKHkWaterWork::c_usMove, nullptr);
    }
}

// ---- Our side ---------------------------------------------------------------------

struct SPushedOurs
{
    // The deques get their full size here and are never resized, because the machines keep raw
    // pointers to their elements. Each machine is wired up first and then taken through its
    // loading and start calls; blocks and water works are driven only after SectorLoaded.
    SPushedOurs()
        : m_BlocLines(c_uBlocs), m_BlocPaths(c_uBlocs), m_BlocNodes(c_uBlocs), m_Blocs(c_uBlocs), m_BombNodes(c_uBombs),
          m_Bombs(c_uBombs), m_Surfaces(c_uWaterWorks * c_uWaterNodes),
          m_Geometries(c_uWaterWorks * c_uWaterNodes * c_uWaterGeometries), m_Grounds(c_uWaterWorks),
          m_Works(c_uWaterWorks)
    {
        m_Outlet.m_Slide.m_ui16SecondFlags = CKHkPushBomb::c_u16SlideGround;
        m_BlocCpnt.m_fMaxSpeed = c_fBlocMaxSpeed;
        m_BlocCpnt.m_fAcceleration = c_fBlocAcceleration;
        m_BlocCpnt.m_fRotationSpeed = c_fBlocTurn;
        m_BlocCpnt.m_fFallHeight = c_fBlocFall;
        for (unsigned u = 0; u < c_uBlocs; ++u)
        {
            // The same points go into SPolyline::Set on the floor's side, which keeps the two
            // paths equal.
            kmeca::LoadTestLine(m_BlocLines[u], BlocPoints(u));
            m_BlocPaths[u].m_pPath = &m_BlocLines[u];
            CKHkMovableBloc& b = m_Blocs[u];
            b.m_pOutlet = &m_Outlet;
            b.m_apRefs[1] = &m_BlocNodes[u];
            b.m_pMovable = &m_BlocNodes[u];
            b.m_pBlocCpnt = &m_BlocCpnt;
            b.m_pPath = &m_BlocPaths[u];
            b.m_aHotSpots = new CKHkMovableBloc::sMovableBlocHotSpot[2];
            b.m_aHotSpots[1].m_uIndex = 1;
            // Has to match the size of the array allocated above, as the block gets only a bare
            // pointer to it.
            b.m_uHotSpotCount = 2;
            b.m_fObstacleHalfWidth = 1.0f;
            b.PostLoad(eSerializationLevel);
            b.SetDefaultState(false);
            b.Start();
            b.SectorLoaded(0);
            Drive(b);
        }
        m_BombCpnt.m_fRadius = c_fBombRadius;
        m_BombCpnt.m_fObstacleHalfWidth = 0.6f;
        m_BombCpnt.m_fAwakeDistance = 10.0f;
        m_BombCpnt.m_fUpRotationSpeed = c_fBombUpTurn;
        m_BombCpnt.m_fFuseDuration = c_fBombFuse;
        m_BombCpnt.m_fRespawnDelay = c_fBombRespawn;
        m_BombCpnt.m_fGravity = c_fBombGravity;
        m_BombCpnt.m_fFriction = c_fBombFriction;
        m_BombCpnt.m_fPopDuration = c_fBombPop;
        m_BombCpnt.m_fEdgeDamping = 1.0f;
        m_BombCpnt.m_fWickHeight = 0.3f;
        m_BombCpnt.m_uPopPointCount = 3;
        m_BombCpnt.m_aPopOscillationY = new SMecaPopPoint[3]{c_aBombPop[0], c_aBombPop[1], c_aBombPop[2]};
        for (unsigned u = 0; u < c_uBombs; ++u)
        {
            CVector3 const v = BombPlace(u);
            m_BombNodes[u].LocalMatrix().pos = {v.x, v.y, v.z};
            CKHkPushBomb& o = m_Bombs[u];
            o.m_pOutlet = &m_Outlet;
            o.m_apRefs[1] = &m_BombNodes[u];
            o.m_pBombCpnt = &m_BombCpnt;
            o.PostLoad(eSerializationLevel);
            o.SetDefaultState(false);
            o.Start();
            o.SectorLoaded(0);
        }
        for (unsigned u = 0; u < c_uWaterWorks; ++u)
        {
            CKHkWaterWork& w = m_Works[u];
            w.m_pOutlet = &m_Outlet;
            w.m_fMinHeight = c_fWaterMin;
            w.m_fMaxHeight = c_fWaterMax;
            w.m_fWaterSpeed = c_fWaterSpeed;
            w.m_fMinAlpha = c_fWaterMinAlpha;
            w.m_fMaxAlpha = c_fWaterMaxAlpha;
            w.m_uNodeCount = c_uWaterNodes;
            w.m_apWaterNodes = new CNode*[c_uWaterNodes];
            for (unsigned n = 0; n < c_uWaterNodes; ++n)
            {
                CNode& rNode = m_Surfaces[u * c_uWaterNodes + n];
                rNode.LocalMatrix().pos = {float(u) * 4.0f + float(n), 0.0f, -50.0f};
                // Surfaces and geometries are numbered straight through all works: work 3, node 1
                // is surface 7 and owns geometries 14 and 15.
                unsigned const uFirst = (u * c_uWaterNodes + n) * c_uWaterGeometries;
                // Links each geometry to the next one of the same surface. The last is left out,
                // so a surface's chain does not run on into its neighbour's.
                for (unsigned g = 0; g + 1 < c_uWaterGeometries; ++g)
                {
                    m_Geometries[uFirst + g].m_pNext = &m_Geometries[uFirst + g + 1];  // a deque is not one block
                }
                rNode.m_pFirstGeometry = &m_Geometries[uFirst];
                w.m_apWaterNodes[n] = &rNode;
            }
            w.m_uGroundCount = 1;
            w.m_apWaterGrounds = new ICollisionMesh*[1]{&m_Grounds[u]};
            w.SetDefaultState(false);
            w.Start();
            w.SectorLoaded(0);
            // Added after the loading calls, on top of the height they leave. The largest offset
            // is 0.9, still below c_fWaterMax, so no work starts at its upper end.
            w.m_fHeight += float(u) * 0.1f;  // each its own phase
            Drive(w);
        }
    }
    ~SPushedOurs()
    {
        // Members are destroyed in reverse order of declaration, so m_Geometries goes before
        // m_Surfaces; without this the nodes would be left pointing at geometries already gone.
        for (CNode& n : m_Surfaces)
        {
            n.m_pFirstGeometry = nullptr;
        }
        for (CKHkPushBomb& o : m_Bombs)
        {
            // The node belongs to m_BombNodes, not to the bomb, so the reference is taken back
            // before either is destroyed.
            o.m_apRefs[1] = nullptr;
        }
        for (CKHkMovableBloc& b : m_Blocs)
        {
            b.m_apRefs[1] = nullptr;
        }
    }
    // A copy's machines would still point at the outlet, nodes and settings of the original.
    SPushedOurs(SPushedOurs const&) = delete;
    SPushedOurs& operator=(SPushedOurs const&) = delete;

    void Frame(IKTime* a_pClock)
    {
        for (CKHkMovableBloc& b : m_Blocs)
        {
            // Driven before the update, so a block that came to rest in the last frame sets off
            // again in this one.
            Drive(b);
            b.Update(a_pClock);
        }
        for (CKHkPushBomb& o : m_Bombs)
        {
            o.Update(a_pClock);  // no leader near: asleep
        }
        for (CKHkWaterWork& w : m_Works)
        {
            Drive(w);
            w.Update(a_pClock);
        }
    }

    // Declared first and so destroyed last: the machines hold pointers to it. For the same reason
    // nodes, paths, grounds and settings stand before the machines that use them.
    CPushedOutlet m_Outlet;
    CKMovableBlocCpnt m_BlocCpnt;
    std::deque<CKLine> m_BlocLines;
    std::deque<CKFlaggedPath> m_BlocPaths;
    std::deque<CNode> m_BlocNodes;
    std::deque<CKHkMovableBloc> m_Blocs;
    CKPushBombCpnt m_BombCpnt;
    std::deque<CNode> m_BombNodes;
    std::deque<CKHkPushBomb> m_Bombs;
    std::deque<CNode> m_Surfaces;
    std::deque<CGeometry> m_Geometries;
    std::deque<CGround> m_Grounds;
    std::deque<CKHkWaterWork> m_Works;
};

// ---- The floor --------------------------------------------------------------------

namespace floorframe
{
// The blocks' slides: the abscissa from the progress, the path's point and
// tangent, the ground's distance, the node's axes from the turning up and
// forward vectors, the arrival and the progress's step.
// The bombs: free sliding down the slide ground's slope, the ground snap,
// the wall's push-out that lights them, the fuse, the explosion, the
// respawn's pop and the up axis turned back.
// The water works: heights, arrivals, alphas on every geometry, heights of
// every surface and the grounds' water lines.
struct SPushedFloor
{
    // Sliding, burning and reappearing are flags beside the state rather than states of their own,
    // because a waiting bomb can slide and burn at once.
    enum : uint8_t
    {
        eBombWaiting = 0,
        eBombExplode = 2,
    };

    // Most arrays have no initialiser and get their first values here. The blocks begin at rest
    // and not at their finish, so the first call of Blocs sends them forward from abscissa 0.
    SPushedFloor()
    {
        for (unsigned u = 0; u < c_uBlocs; ++u)
        {
            m_aBlocPaths[u].Set(BlocPoints(u));
            float const fLength = m_aBlocPaths[u].m_fTotal;
            CVector3 p, t;
            m_aBlocPaths[u].At(0.0f, p, t);
            CMatrix34& m = m_aBlocNode[u];
            LwMatrixSetIdentity(&m);
            m.SetLocalUpWithRespectToAt(UpAgainst(CVector3(0.0f, 1.0f, 0.0f), t), t);
            m.pos = {p.x, p.y, p.z};
            m_avBlocAt[u] = m_avBlocTargetAt[u] = CVector3(m.at);
            m_avBlocUp[u] = m_avBlocTargetUp[u] = CVector3(m.up);
            m_aBlocProgress[u] = {fLength, c_fBlocMaxSpeed, 0.0f, c_fBlocAcceleration, 0.0f};
            m_abBlocMoving[u] = false;
            m_abBlocAtFinish[u] = false;
            m_afBlocAbscissa[u] = 0.0f;
            m_afBlocDirection[u] = 1.0f;
        }
        for (unsigned u = 0; u < c_uBombs; ++u)
        {
            m_avBombInitial[u] = m_avBombPos[u] = BombPlace(u);
            LwMatrixSetIdentity(&m_aBombNode[u]);
            m_aBombNode[u].pos = {m_avBombPos[u].x, m_avBombPos[u].y, m_avBombPos[u].z};
            m_avBombVelocity[u] = CVector3(0.0f, 0.0f, 0.0f);
            m_afBombSpeed[u] = m_afBombTimer[u] = m_afBombPop[u] = 0.0f;
            m_au8BombState[u] = eBombWaiting;
            m_abSliding[u] = m_abHurt[u] = m_abBurning[u] = m_abReappearing[u] = m_abBombHidden[u] = false;
        }
        for (unsigned u = 0; u < c_uWaterWorks; ++u)
        {
            m_afWater[u] = c_fWaterMin + float(u) * 0.1f;
            m_abRising[u] = true;
            for (unsigned n = 0; n < c_uWaterNodes; ++n)
            {
                LwMatrixSetIdentity(&m_aSurface[u][n]);
                m_aSurface[u][n].pos = {float(u) * 4.0f + float(n), c_fWaterMin, -50.0f};
            }
        }
    }

    // Takes out of a_vUp its part along a_vAt and normalises what is left. Up (0, 1, 0) against at
    // (0, 0.6, 0.8) has a dot product of 0.6, leaving (0, 0.64, -0.48), which becomes (0, 0.8,
    // -0.6). If nothing is left, the two being parallel, the world's up is the answer.
    static CVector3 UpAgainst(CVector3 const& a_vUp, CVector3 const& a_vAt)
    {
        CVector3 const vAt = KVec::Normalized(a_vAt);
        CVector3 const vUp = KVec::Normalized(KVec::AddScaled(a_vUp, vAt, -KVec::Dot(a_vUp, vAt)));
        return KVec::Length(vUp) > 0.0f ? vUp : CVector3(0.0f, 1.0f, 0.0f);
    }
    static float Pop(float a_fTime)
    {
        for (unsigned i = 0; i + 1 < 3; ++i)
        {
            float const a = c_aBombPop[i].m_fTime * c_fBombPop;
            float const b = c_aBombPop[i + 1].m_fTime * c_fBombPop;
            // Half open, so a time on a key belongs to the stretch that starts there and b - a is
            // never zero here. At 0.125 s the scale is 0 + 1.4 * 0.125 / 0.25 = 0.7. From
            // c_fBombPop on no stretch matches and the result is 0, which is why Bomb asks only
            // below it.
            if (a <= a_fTime && a_fTime < b)
            {
                return c_aBombPop[i].m_fScale +
                       (c_aBombPop[i + 1].m_fScale - c_aBombPop[i].m_fScale) * (a_fTime - a) / (b - a);
            }
        }
        return 0.0f;
    }

    void Blocs()
    {
        for (unsigned u = 0; u < c_uBlocs; ++u)
        {
            float const fLength = m_aBlocPaths[u].m_fTotal;
            CSmoothedFloat32AcceleratedLinear& rProgress = m_aBlocProgress[u];
            if (!m_abBlocMoving[u])
            {
                m_afBlocDirection[u] = m_abBlocAtFinish[u] ? -1.0f : 1.0f;
                // The progress counts the distance covered in the present run, whichever way it
                // goes, so every run starts from zero with no speed.
                rProgress.m_fCurrent = rProgress.m_fSpeed = 0.0f;
                m_abBlocMoving[u] = true;
            }
            float const fDirection = m_afBlocDirection[u];
            // On a path of 10.243 a progress of 4 is abscissa 4 going forward and 6.243 coming
            // back.
            m_afBlocAbscissa[u] = fDirection == 1.0f ? rProgress.m_fCurrent : fLength - rProgress.m_fCurrent;
            CVector3 p, t;
            m_aBlocPaths[u].At(m_afBlocAbscissa[u], p, t);
            if (std::fabs(p.y) >= c_fBlocFall)
            {
                continue;  // never on these paths
            }
            CMatrix34& m = m_aBlocNode[u];
            m.pos = {p.x, p.y, p.z};
            m_avBlocTargetUp[u] = UpAgainst(m_avBlocUp[u], t);
            // The path's own direction, also on the way back, so a returning block slides
            // backwards instead of turning round. At the bend it jumps by 45 degrees; the block's
            // axes follow it in small turns.
            m_avBlocTargetAt[u] = t;
            CVector3 const vUp = KVec::Normalized(m_avBlocUp[u]);
            CVector3 const vAt = KVec::Normalized(m_avBlocAt[u]);
            if (KVec::Length(vUp) > 0.0f && KVec::Length(vAt) > 0.0f)
            {
                // Uses the axes as the previous frame's turn left them; this frame's turn comes
                // further down and shows in the next.
                m.SetLocalUpWithRespectToAt(vUp, vAt);
            }
            // The block already stands at its end when this is seen. Leaving here skips the turns
            // and the progress step, and the next call sends it back from that end.
            if ((fDirection == 1.0f && m_afBlocAbscissa[u] >= fLength) ||
                (fDirection == -1.0f && m_afBlocAbscissa[u] <= 0.0f))
            {
                m_abBlocMoving[u] = false;
                m_abBlocAtFinish[u] = fDirection == 1.0f;
                continue;
            }
            KTurnVectorTowards(m_avBlocUp[u], m_avBlocTargetUp[u], c_fBlocTurn * c_fDt);
            KTurnVectorTowards(m_avBlocAt[u], m_avBlocTargetAt[u], c_fBlocTurn * c_fDt);
            rProgress.UpdateCurrentValue(c_fDt);
        }
    }

    // The up axis turned towards the world's and the node's frame rebuilt from it.
    static void TurnUp(CMatrix34& a_rm)
    {
        // The node's matrix is the only store of a bomb's axes, unlike the blocks, which keep
        // theirs in arrays of their own.
        CVector3 vUp(a_rm.up);
        KTurnVectorTowards(vUp, CVector3(0.0f, 1.0f, 0.0f), c_fBombUpTurn * c_fDt);
        vUp = KVec::Normalized(vUp);
        CVector3 const vAt(a_rm.at);
        if (KVec::Length(vUp) > 0.0f && KVec::Length(vAt) > 0.0f)
        {
            a_rm.SetLocalUpWithRespectToAt(vUp, vAt);
        }
    }

    // An exploded bomb only waits for its respawn. Otherwise it pops up or slides, and then its
    // fuse is handled: explosion first, then lighting, then the countdown. A freshly lit bomb thus
    // loses its first step at once, but explodes only in a frame that finds the timer already
    // below zero.
    void Bomb(unsigned u)
    {
        CVector3& rPos = m_avBombPos[u];
        CMatrix34& m = m_aBombNode[u];
        if (m_au8BombState[u] == eBombExplode)
        {
            m_afBombTimer[u] -= c_fDt;
            if (m_afBombTimer[u] < 0.0f)
            {
                rPos = m_avBombInitial[u];
                m.pos = {rPos.x, rPos.y, rPos.z};
                m_afBombPop[u] = 0.0f;
                m_afBombTimer[u] = 0.0f;
                m_au8BombState[u] = eBombWaiting;
                m_abBombHidden[u] = false;
                m_abReappearing[u] = true;
                m_afBombSpeed[u] = 0.0f;
                // Bomb starts from the stored speed only when the velocity is exactly zero, so
                // both are cleared; otherwise the new bomb would go on with the old one's motion.
                m_avBombVelocity[u] = CVector3(0.0f, 0.0f, 0.0f);
            }
            return;
        }
        if (m_abReappearing[u])
        {
            m_afBombPop[u] += c_fDt;
            CVector3 vAt = KVec::Normalized(CVector3(m.at));
            // Rebuilds the axes from a normalised at before scaling, so that the scales of
            // successive frames do not multiply up.
            m.SetLocalAtWithRespectToUp(vAt, CVector3(0.0f, 1.0f, 0.0f));
            m.pos = {rPos.x, rPos.y, rPos.z};
            if (m_afBombPop[u] < c_fBombPop)
            {
                float const s = Pop(m_afBombPop[u]);
                // Width shrinks as height grows: at 1.4 the factors are 0.6, 1.4, 0.6. As 2 - s
                // stays between 0.6 and 2, the at axis never collapses and can be read again next
                // frame.
                m.Scale(CVector3(2.0f - s, s, 2.0f - s));
            }
            else
            {
                m_abReappearing[u] = false;
                // The sliding flag survives the explosion, so this sends the next frame to the
                // friction branch, where the zero speed keeps the bomb still. The slide begins one
                // frame later, as it does after the constructor.
                m_bGroundKnown[u] = false;
            }
        }
        else
        {
            // Free: sliding on the slope, or stopped by friction off it.
            if (m_abSliding[u])
            {
                if (m_bGroundKnown[u])
                {
                    CVector3 const& n = c_vSlideNormal;
                    // The world's up projected onto the slope and reversed, which points downhill:
                    // (0, -0.36, 0.48) becomes (0, -0.6, 0.8).
                    CVector3 const d = KVec::Normalized(KVec::Sub(KVec::Scale(n, n.y), CVector3(0.0f, 1.0f, 0.0f)));
                    if (m_avBombVelocity[u] == CVector3(0.0f, 0.0f, 0.0f))
                    {
                        m_avBombVelocity[u] = KVec::Scale(d, m_afBombSpeed[u]);
                    }
                    // The gain is (1 - 0.8) * 10 = 2 units per second squared along the slope.
                    // Only 0.8 of the motion goes into z, so the 5.5 units to the wall take about
                    // 2.6 s.
                    m_avBombVelocity[u] =
                        KVec::AddScaled(m_avBombVelocity[u], d, (1.0f - n.y) * c_fBombGravity * c_fDt);
                    rPos = KVec::AddScaled(rPos, m_avBombVelocity[u], c_fDt);
                    m_afBombSpeed[u] = KVec::Length(m_avBombVelocity[u]);
                }
                else if (c_fBombFriction * c_fDt > m_afBombSpeed[u])
                {
                    m_afBombSpeed[u] = 0.0f;
                    m_avBombVelocity[u] = CVector3(0.0f, 0.0f, 0.0f);
                }
            }
            // The slope's ground: snapped onto it, pushed out of the wall and lit.
            m_bGroundKnown[u] = true;
            // The ground is the plane y = 0, so the slope motion's drop is discarded from the
            // position, while the velocity keeps its downward part.
            rPos.y = 0.0f;
            if (rPos.z + c_fBombRadius > c_fBombWallZ)
            {
                // The velocity is left as it is, so while the fuse burns the bomb moves into the
                // wall and is put back at 5.5 again and again.
                rPos.z += c_fBombWallZ - c_fBombRadius - rPos.z;
                m_abHurt[u] = true;
            }
            m_abSliding[u] = true;
            TurnUp(m);
            m.pos = {rPos.x, rPos.y, rPos.z};
        }
        // Strictly below zero: with steps of 0.5 s a fuse of 2 s stands at 0 after four frames and
        // at -0.5 after five, and the sixth sets it off.
        if (m_abBurning[u] && m_afBombTimer[u] < 0.0f)
        {
            m_abHurt[u] = m_abBurning[u] = m_abReappearing[u] = false;
            ++m_uExplosions;
            m_abBombHidden[u] = true;
            // Fuse and respawn share one timer. They cannot overlap, as an exploded bomb returns
            // early until its respawn clears the timer.
            m_afBombTimer[u] = c_fBombRespawn;
            m_au8BombState[u] = eBombExplode;
            return;
        }
        // The wall hurts the bomb again in later frames; testing the burning flag keeps those hits
        // from restarting the fuse.
        if (m_abHurt[u] && !m_abBurning[u])
        {
            m_abBurning[u] = true;
            m_afBombTimer[u] = c_fBombFuse;
        }
        if (m_abBurning[u])
        {
            m_afBombTimer[u] -= c_fDt;
        }
    }

    void Waters()
    {
        float const fInv = 1.0f / (c_fWaterMax - c_fWaterMin);
        float const fRange = c_fWaterMaxAlpha - c_fWaterMinAlpha;
        for (unsigned u = 0; u < c_uWaterWorks; ++u)
        {
            float& h = m_afWater[u];
            if (m_abRising[u])
            {
                h += c_fWaterSpeed * c_fDt;
                // Held at the end before the alpha is worked out, which keeps the alpha within its
                // limits. The turn is noted at once, so the next frame already falls.
                if (h >= c_fWaterMax)
                {
                    h = c_fWaterMax;
                    m_abRising[u] = false;
                }
            }
            else
            {
                h -= c_fWaterSpeed * c_fDt;
                if (h <= c_fWaterMin)
                {
                    h = c_fWaterMin;
                    m_abRising[u] = true;
                }
            }
            // Linear in the height: at 0.5 it is 240 - 1.5 * 0.5 * 180 = 105.
            float const fAlpha = c_fWaterMaxAlpha - (c_fWaterMax - h) * fInv * fRange;
            // The fraction is cut off, not rounded, and the low byte kept; values from 60 to 240
            // pass through whole.
            uint8_t const u8Alpha = uint8_t(uint32_t(int32_t(fAlpha)) & 0xFFu);
            for (unsigned n = 0; n < c_uWaterNodes; ++n)
            {
                m_aSurface[u][n].pos.y = h;
                for (unsigned g = 0; g < c_uWaterGeometries; ++g)
                {
                    m_aau8Alpha[u][n * c_uWaterGeometries + g] = u8Alpha;
                }
            }
            m_afLine[u] = h;
        }
    }

    // Out of line, as the rest of the floor's frame is, so that a profile
    // counts each part's frame where it is called.
    [[gnu::noinline]] void Frame()
    {
        // The three parts share no state, so their order changes no result; it follows
        // SPushedOurs::Frame.
        Blocs();
        for (unsigned u = 0; u < c_uBombs; ++u)
        {
            Bomb(u);
        }
        Waters();
    }

    SPolyline m_aBlocPaths[c_uBlocs];
    CSmoothedFloat32AcceleratedLinear m_aBlocProgress[c_uBlocs];
    float m_afBlocAbscissa[c_uBlocs], m_afBlocDirection[c_uBlocs];
    bool m_abBlocMoving[c_uBlocs], m_abBlocAtFinish[c_uBlocs];
    // The turned axes are kept apart from the node's matrix, because they lag behind the path. The
    // targets are worked out anew on each moving frame.
    CVector3 m_avBlocAt[c_uBlocs], m_avBlocTargetAt[c_uBlocs], m_avBlocUp[c_uBlocs], m_avBlocTargetUp[c_uBlocs];
    CMatrix34 m_aBlocNode[c_uBlocs];

    CVector3 m_avBombPos[c_uBombs], m_avBombInitial[c_uBombs], m_avBombVelocity[c_uBombs];
    float m_afBombSpeed[c_uBombs], m_afBombTimer[c_uBombs], m_afBombPop[c_uBombs];
    uint8_t m_au8BombState[c_uBombs];
    bool m_abSliding[c_uBombs], m_abHurt[c_uBombs], m_abBurning[c_uBombs], m_abReappearing[c_uBombs];
    bool m_abBombHidden[c_uBombs];
    // False means the bomb has not yet met the ground since its start or its last pop, which holds
    // the slide back.
    bool m_bGroundKnown[c_uBombs] = {};
    CMatrix34 m_aBombNode[c_uBombs];
    unsigned m_uExplosions = 0;

    float m_afWater[c_uWaterWorks];
    bool m_abRising[c_uWaterWorks];
    CMatrix34 m_aSurface[c_uWaterWorks][c_uWaterNodes];
    // Like m_afLine, filled only by Waters, so it holds nothing usable before the first Frame.
    uint8_t m_aau8Alpha[c_uWaterWorks][c_uWaterNodes * c_uWaterGeometries];
    float m_afLine[c_uWaterWorks];
};
}  // namespace floorframe
}  // namespace kmecaframe
