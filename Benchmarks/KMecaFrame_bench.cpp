// The mechanisms' frame: 50 aligned platforms carried along their paths,
// floating on water and tilting under the player's hero, 50 barrel
// launchers keeping 16 barrels each rolling, bouncing and exploding, 20
// catapults being wound by a hitter striking their palettes, 60 doors
// watching two pairs of zones each that heroes walk through, 10 cable cars
// riding with a hero and swinging, 10 bridges of four segments unfolding over
// and over, 50 bumpers inflating and deflating as the level logic asks,
// 10 blocks sliding to and fro, 10 bombs sliding into a wall, exploding and
// popping up again, 10 water works rising and falling
// (KMecaFramePushed_bench.h), 10 pressure stones scanning the level's 249
// lockable mechanisms for one standing on them and 10 counters showing,
// counting down and fading out their 3D digits (KMecaFrameStones_bench.h;
// 300 mechanisms), beside a hand-written loop over plain arrays doing the
// same per-mechanism work with the same math (KMecaFrameFloor_bench.cpp,
// KMecaFrameStonesFloor_bench.h). Both are checked to move every mechanism
// alike before timing. A steady frame allocates nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Benchmarks/KMecaFrameFloor_bench.h"
#include "Benchmarks/KMecaFramePushed_bench.h"
#include "Benchmarks/KMecaFrameScene_bench.h"
#include "Benchmarks/KMecaFrameStonesFloor_bench.h"
#include "Benchmarks/KMecaFrameStones_bench.h"

namespace
{
using namespace kmecaframe;

// ---- Our side ---------------------------------------------------------------------

struct SOurs
{
    // The containers get their full size here and are not resized afterwards, because the body
    // below stores the addresses of their elements in the mechanisms. Two barrel nodes are made
    // per barrel, two leaves per bridge segment and two detectors per pair of zones.
    SOurs()
        : m_Lines(c_uPlatforms), m_Leaves(c_uPlatforms), m_Platforms(c_uPlatforms), m_LauncherLines(c_uLaunchers),
          m_Paths(c_uLaunchers), m_Cpnts(c_uLaunchers), m_BarrelNodes(size_t(c_uLaunchers) * c_uBarrels * 2),
          m_Launchers(c_uLaunchers), m_CatapultLeaves(c_uCatapults), m_Catapults(c_uCatapults),
          m_Bumpers(c_uBumpers), m_Detectors(c_uDoors * c_uDoorPairs * 2), m_Doors(c_uDoors),
          m_BridgeLeaves(c_uBridges * c_uSegments * 2), m_Bridges(c_uBridges), m_CableLines(c_uCars),
          m_Cables(c_uCars), m_Cabins(c_uCars), m_Cars(c_uCars)
    {
        // A car is given its path and tuning first, then started, then forced into its riding
        // state. Position, speed and cabin come after that, so they stand whatever Start and the
        // state change left behind.
        for (unsigned u = 0; u < c_uCars; ++u)
        {
            kmeca::LoadTestLine(m_CableLines[u], CablePoints(u));
            CKFlaggedPath& rPath = m_Cables[u];
            rPath.m_pPath = &m_CableLines[u];
            // One flag per path. Its position and its starter are elements of arrays held by this
            // struct, so the path merely borrows them and the destructor takes them back.
            rPath.m_i32FlagCount = 1;
            rPath.m_pfFlagPositions = &m_afFlags[u];
            rPath.m_pTriggerStarters = &m_aFlagStarters[u];
            CKHkTelepher& c = m_Cars[u];
            c.m_apRefs[1] = &m_Cabins[u];
            c.m_pPath = &rPath;
            c.m_pHero = &m_Rider;
            c.m_u32Flags |= IKHkMeca::c_u32FlagActivated;
            c.m_fMaxSpeed = c_fCarSpeed;
            c.m_fAcceleration = c_fCarAcceleration;
            c.m_fPendulumStiffness = c_fCarStiffness;
            c.m_fHeroStiffness = c_fRiderStiffness;
            c.m_fPendulumDamping = c_fCarDamping;
            c.m_fPendulumDrive = c_fCarDrive;
            c.m_fPendulumMaxOffset = c_fCarMaxOffset;
            c.m_fUpTurnRate = c_fUpTurn;
            c.m_fAtTurnRate = c_fAtTurn;
            c.Start();
            c.m_States.Change(&c, nullptr, CKHkTelepher::eStateMove);  // riding from here
            c.m_fPathPos = CarStart(u);
            c.m_oSpeed = {c_fCarSpeed, c_fCarAcceleration, 0.0f};
            // The cabin is put at the path point matching m_fPathPos before InitDynamic, so the
            // swing is set up for a cabin already at its place on the cable and not at the origin.
            CVector3 v, d;
            rPath.ComputeResetPos(&v, c.m_fPathPos, &d);
            m_Cabins[u].LocalMatrix().pos = {v.x, v.y, v.z};
            c.InitDynamic();
        }
        for (unsigned u = 0; u < c_uBridges; ++u)
        {
            CKHkFoldawayBridge& b = m_Bridges[u];
            b.m_u8SegmentCount = c_uSegments;
            b.m_pSegments = new CKHkFoldawayBridge::SSegment[c_uSegments];
            for (unsigned i = 0; i < c_uSegments; ++i)
            {
                // Plank and railing leaves alternate: even index for the plank, the next odd one
                // for the railing. With four segments, segment 2 of bridge 1 takes (1 * 4 + 2) * 2
                // = 12 and 13. SameFrames reads the leaves back with the same formula.
                b.m_pSegments[i].m_pPlank = &m_BridgeLeaves[(u * c_uSegments + i) * 2];
                b.m_pSegments[i].m_pRailing = &m_BridgeLeaves[(u * c_uSegments + i) * 2 + 1];
            }
            b.m_fPlankMaxSpeed = PlankSpeed(u);
            b.m_fPlankAcceleration = c_fPlankAcceleration;
            b.m_fPlankLength = c_fPlankLength;
            b.m_fLastPlankRise = c_fLastPlankRise;
            b.m_fRailingHeight = c_fRailingHeight;
            b.m_fSpringStiffness = c_fStiffness;
            b.m_fSpringDamping = c_fDamping;
            b.m_fSettleThreshold = c_fSettle;
            b.m_fMaxDeviation = c_fMaxDeviation;
            // Started after the segments and lengths are filled in, then laid out closed, so the
            // first frames have something to unfold.
            b.Start();
            b.SetClosedPosition();
        }
        for (unsigned d = 0; d < c_uDoors; ++d)
        {
            CKHkDoor& door = m_Doors[d];
            door.m_u8PairCount = c_uDoorPairs;
            door.m_ppZoneA = new CKDetectorBase*[c_uDoorPairs];
            door.m_ppZoneB = new CKDetectorBase*[c_uDoorPairs];
            for (unsigned p = 0; p < c_uDoorPairs; ++p)
            {
                // The two zones of a pair are neighbours in m_Detectors. With two pairs per door,
                // pair 1 of door 3 uses (3 * 2 + 1) * 2 = 14 for zone A and 15 for zone B.
                CCycleDetector* pA = &m_Detectors[(d * c_uDoorPairs + p) * 2];
                CCycleDetector* pB = pA + 1;
                // ZonePhase gives the starting frame from the door, the pair and the side, the
                // last argument being true for zone B.
                pA->m_uFrame = ZonePhase(d, p, false);
                pB->m_uFrame = ZonePhase(d, p, true);
                door.m_ppZoneA[p] = pA;
                door.m_ppZoneB[p] = pB;
            }
            door.m_u16ActionTable = c_u16DoorActions;
            door.m_fOpeningDistance = c_fDoorDistance;
            door.m_fSpeed = c_fDoorSpeed;
            door.m_u32Flags |= CKHkDoor::eDetectorOn;
            // Called last, once both zone tables are filled and the detector flag is set.
            door.InitHeroState();
        }
        // One component with its two curves serves all the bumpers. The key counts set below must
        // match these allocations, and std::copy takes the whole source array, so neither
        // c_aInflate nor c_aDeflate may hold more than three keys.
        m_BumperCpnt.m_apCurves[CKBumperCpnt::eInflate] = new CKBumperCpnt::SKey[3];
        m_BumperCpnt.m_apCurves[CKBumperCpnt::eDeflate] = new CKBumperCpnt::SKey[3];
        std::copy(std::begin(c_aInflate), std::end(c_aInflate), m_BumperCpnt.m_apCurves[CKBumperCpnt::eInflate]);
        std::copy(std::begin(c_aDeflate), std::end(c_aDeflate), m_BumperCpnt.m_apCurves[CKBumperCpnt::eDeflate]);
        m_BumperCpnt.m_au32CurveCounts[CKBumperCpnt::eInflate] = 3;
        m_BumperCpnt.m_au32CurveCounts[CKBumperCpnt::eDeflate] = 3;
        // The same index as m_Hero.m_u8HeroIndex and as the hitter's place in the outlet's
        // m_apHeroes; the three have to change together.
        m_BumperCpnt.m_uiHeroIndex = 1;
        for (unsigned u = 0; u < c_uBumpers; ++u)
        {
            CKHkBumper& b = m_Bumpers[u];
            b.m_pOutlet = &m_Outlet;
            b.m_pBumperCpnt = &m_BumperCpnt;
            b.m_fBodyRadius = 1.0f;
            b.m_u32Flags |= IKHkMeca::c_u32FlagActivated;
            // The bumper is put in its deflated state and then sent the inflate message, so it
            // begins by inflating through its own message handling.
            b.ModuleInit_StateDegonfle();
            b.MessageProc(CKHkBumper::c_usInflate, nullptr);
            // Spreads the bumpers over their curve so that they don't all do the same step at
            // once: bumper 7 starts at 0.7 s, bumper 19 at 1.9 s, and bumper 20 is back at 0.
            // Written after the message so that this value is the one that stands.
            b.m_fStateTime = float(u % 20) * 0.1f;
        }
        m_Rider.m_bLog = false;
        // The heroes and the outlet are filled here, ahead of the platforms, launchers and
        // catapults, whose set-up calls run with them in place. The cars and bumpers above stored
        // just the addresses.
        m_Hero.m_u8HeroIndex = 1;
        m_Outlet.m_apHeroes[0] = &m_Rider;
        m_Outlet.m_apHeroes[1] = &m_Hero;
        m_Outlet.m_pPalette = &m_Palette;
        m_Hero.m_bLog = false;
        m_Hero.m_GroundContact.m_pMesh = &m_Ground;
        // BM_Floor_MecaFrame repeats this position, the control bit and the water line height as
        // literals. A change here has to be made there too, or the two timed frames no longer do
        // the same work; SameFrames copies the values and would not notice.
        m_Hero.m_vPosition = CVector3(20.0f, 0.0f, 25.0f);
        m_Hero.m_u32ControlFlags |= 1u << 8;  // feet in water
        m_Hero.m_Tuning.m_fWaterLineHeight = 2.0f;
        for (unsigned u = 0; u < c_uPlatforms; ++u)
        {
            CKHkPlatform& p = m_Platforms[u];
            // The line has to be loaded before its total length is read into m_fLength below.
            kmeca::LoadTestLine(m_Lines[u], PlatformPoints(u));
            SetUpPlatform(p, u);
            p.m_pPath = &m_Lines[u];
            p.m_fLength = m_Lines[u].GetTotalLenght();
            p.m_pGroundMesh = &m_Ground;
            p.m_apRefs[1] = &m_Leaves[u];
            p.m_pOutlet = &m_Outlet;
            p.InitVariables();
            // Moves the platform to the distance it already has, so its leaf stands on the path
            // before the first frame.
            p.TeleportTo(p.m_fDistance, false);
        }
        for (unsigned u = 0; u < c_uLaunchers; ++u)
        {
            kmeca::LoadTestLine(m_LauncherLines[u], LauncherPoints(u));
            m_Paths[u].m_pPath = &m_LauncherLines[u];
            CKRollingBarrelCpnt& c = m_Cpnts[u];
            c.m_ucBarrelCount = c_uBarrels;
            // The barrels live in one block and m_ppBarrels is a table of pointers into it, filled
            // in block order at first.
            c.m_pBarrelBlock = new SBarrel[c_uBarrels];
            c.m_ppBarrels = new SBarrel*[c_uBarrels];
            for (unsigned b = 0; b < c_uBarrels; ++b)
            {
                c.m_ppBarrels[b] = &c.m_pBarrelBlock[b];
                // Root and mesh nodes alternate as the bridge leaves do. With 16 barrels per
                // launcher, barrel 3 of launcher 2 gets (2 * 16 + 3) * 2 = 70 as its root and 71
                // as its mesh.
                c.m_pBarrelBlock[b].m_pRootNode = &m_BarrelNodes[(u * c_uBarrels + b) * 2];
                c.m_pBarrelBlock[b].m_pMeshNode = &m_BarrelNodes[(u * c_uBarrels + b) * 2 + 1];
            }
            c.m_fBarrelRadius = c_fBarrelRadius;
            c.m_fPopDuration = c_fPopDuration;
            // Must equal the length of the array allocated on the next line and the bound of the
            // loop that fills it.
            c.m_uiPopPointCount = 3;
            c.m_pPopCurve = new CKRollingBarrelCpnt::SPopPoint[3];
            for (unsigned i = 0; i < 3; ++i)
            {
                c.m_pPopCurve[i] = {c_fPopCurve[i][0], c_fPopCurve[i][1]};
            }
            c.m_fBouncePitchMin = 0.8f;
            c.m_fBouncePitchMax = 1.2f;
            // Runs once the barrels, their nodes, the radius and the pop curve are all in place.
            c.PostLoad(eSerializationLevel);
            CKHkRollingBarrel& l = m_Launchers[u];
            l.m_pOutlet = &m_Outlet;
            l.m_pBarrelCpnt = &c;
            l.m_pPath = &m_Paths[u];
            l.m_fPeriod = c_fFirePeriod;
            // A schedule of a single shot per period; count and capacity are both one to match the
            // array.
            l.m_pfFireTimes = new float[1]{c_fFireTime};
            l.m_uiFireTimeCapacity = l.m_uiFireTimeCount = 1;
            l.m_fStartSpeed = c_fStartSpeed;
            l.m_fMaxSpeed = c_fMaxSpeed;
            l.m_fClimbDeceleration = c_fClimb;
            l.m_fDescentAcceleration = c_fDescent;
            // Set before Start, so that the launcher is already marked as scheduled when it
            // starts.
            l.m_u32Flags |= CKHkRollingBarrel::c_u32FlagScheduledAtStart;
            l.Start();
            // Shifts the launchers against one another in groups of five: launcher 7 starts at 2 *
            // 0.02 = 0.04 s. Set after Start so that the shift is kept.
            l.m_fTimer = float(u % 5) * 0.02f;
        }
        for (unsigned u = 0; u < c_uCatapults; ++u)
        {
            CKHkCatapult& c = m_Catapults[u];
            CSGLeaf& rLeaf = m_CatapultLeaves[u];
            CVector3 const v = CatapultPlace(u);
            rLeaf.LocalMatrix().pos = {v.x, v.y, v.z};
            // The leaf was moved through its local matrix, so its world matrix is brought up to
            // date before ResetCatapult runs on it.
            rLeaf.ForceWorldMatrixUpdate();
            c.m_apRefs[1] = &rLeaf;
            c.m_pOutlet = &m_Outlet;
            c.m_pPaletteVolume = &m_Palette;
            // Slot 0 of the outlet's heroes is m_Rider, while the hitter sits in slot 1, so the
            // rider and the one striking the palette are different heroes.
            c.m_uiRiderIndex = 0;
            c.m_uiTurnsToLaunch = 1000000;  // wound for ever
            c.m_fHitImpulse = c_fHitImpulse;
            c.m_fUnwindSpeed = c_fUnwindSpeed;
            c.m_fLeaderMaxDistance = c_fLeaderMaxDistance;
            c.ResetCatapult();
            // Comes after the reset and puts the catapult straight into the winding state.
            // SameFrames expects to find it there on every frame, which the huge number of turns
            // above makes possible.
            c.ForceState(CKHkCatapult::ePreparation);
        }
    }
    // Barrels are killed while the outlet, components and nodes they refer to still exist. After
    // that the mechanisms let go of the leaves, cabins, rider and flag arrays, which are members
    // of this struct and are destroyed with it, not by the mechanisms.
    ~SOurs()
    {
        for (CKHkRollingBarrel& l : m_Launchers)
        {
            l.KillAllBarrel();
        }
        for (CKHkPlatform& p : m_Platforms)
        {
            p.m_apRefs[1] = nullptr;
        }
        for (CKHkCatapult& c : m_Catapults)
        {
            c.m_apRefs[1] = nullptr;
        }
        for (unsigned u = 0; u < c_uCars; ++u)
        {
            m_Cars[u].m_apRefs[1] = nullptr;
            m_Cars[u].m_pHero = nullptr;
            m_Cables[u].m_pfFlagPositions = nullptr;  // the bench's own, not the path's block
            m_Cables[u].m_pTriggerStarters = nullptr;
        }
    }
    // The mechanisms hold addresses of this struct's own members, so a copy would point into the
    // object it was copied from.
    SOurs(SOurs const&) = delete;
    SOurs& operator=(SOurs const&) = delete;

    // The clock advances once, then every group is updated with that same time. Cars, bridges and
    // bumpers are driven just before their update, so the input given by Drive counts in the same
    // frame. The two nested sides receive the clock already advanced and must not be given a
    // second tick.
    void Frame()
    {
        Tick(m_Clock);
        for (CKHkPlatform& p : m_Platforms)
        {
            p.Update(&m_Clock);
        }
        for (CKHkRollingBarrel& l : m_Launchers)
        {
            l.Update(&m_Clock);
        }
        for (CKHkCatapult& c : m_Catapults)
        {
            c.Update(&m_Clock);
        }
        for (CKHkDoor& d : m_Doors)
        {
            d.Update(&m_Clock);
        }
        for (CKHkTelepher& c : m_Cars)
        {
            Drive(c);
            c.Update(&m_Clock);
        }
        for (CKHkFoldawayBridge& b : m_Bridges)
        {
            Drive(b);
            b.Update(&m_Clock);
        }
        for (CKHkBumper& b : m_Bumpers)
        {
            Drive(b);
            b.Update(&m_Clock);
        }
        m_Pushed.Frame(&m_Clock);
        m_Stones.Frame(&m_Clock);
    }

    // First member, hence built before the mechanisms and destroyed after them. The order below
    // matters too: lines, nodes, components and detectors are declared ahead of the mechanisms
    // that point to them, so the users are destroyed first.
    kgl::CGraphicWorld m_World;
    kgl::CTestAnimClock m_Clock{c_fDt};
    CGround m_Ground;
    khero::CTestHero m_Rider;
    khero::CTestHero m_Hero;  // the hitter, the player's hero
    // One volume shared by the outlet and by all the catapults.
    CKBoundingSphere m_Palette;
    CBenchOutlet m_Outlet;
    std::deque<CKLine> m_Lines;
    std::deque<CSGLeaf> m_Leaves;
    std::deque<CKHkPlatform> m_Platforms;
    std::deque<CKLine> m_LauncherLines;
    std::deque<CKFlaggedPath> m_Paths;
    std::deque<CKRollingBarrelCpnt> m_Cpnts;
    std::deque<CSGLeaf> m_BarrelNodes;
    std::deque<CKHkRollingBarrel> m_Launchers;
    std::deque<CSGLeaf> m_CatapultLeaves;
    std::deque<CKHkCatapult> m_Catapults;
    CKBumperCpnt m_BumperCpnt;
    std::deque<CKHkBumper> m_Bumpers;
    // Doors keep raw pointers into this vector, so growing it after construction would leave them
    // dangling.
    std::vector<CCycleDetector> m_Detectors;
    std::deque<CKHkDoor> m_Doors;
    std::deque<CSGLeaf> m_BridgeLeaves;
    std::deque<CKHkFoldawayBridge> m_Bridges;
    // One entry per car, written out by hand for ten cars. With a larger c_uCars the remaining
    // entries would silently be zero; with a smaller one the initializer would not compile.
    float m_afFlags[c_uCars] = {c_fFlag, c_fFlag, c_fFlag, c_fFlag, c_fFlag, c_fFlag, c_fFlag, c_fFlag, c_fFlag, c_fFlag};
    CTriggerStarter m_aFlagStarters[c_uCars];
    std::deque<CKLine> m_CableLines;
    std::deque<CKFlaggedPath> m_Cables;
    std::deque<CSGLeaf> m_Cabins;
    std::deque<CKHkTelepher> m_Cars;
    SPushedOurs m_Pushed;
    SStonesOurs m_Stones;
};


bool Near(float a_fA, float a_fB)
{
    // The tolerance is 0.001 for values up to 1 and grows with the first argument beyond that:
    // 0.25 around 250. A NaN on either side makes the comparison false, so it counts as a
    // difference.
    return std::fabs(a_fA - a_fB) <= 1e-3f * std::max(1.0f, std::fabs(a_fA));
}

bool NearMatrix(LwMatrix const& a_m, LwMatrix const& a_n)
{
    // Compares the position and three entries of the axes, not the whole matrix. The right axis is
    // left out, which is why SameStones tests right.x separately for the digits.
    return Near(a_m.pos.x, a_n.pos.x) && Near(a_m.pos.y, a_n.pos.y) && Near(a_m.pos.z, a_n.pos.z) &&
           Near(a_m.at.x, a_n.at.x) && Near(a_m.at.z, a_n.at.z) && Near(a_m.up.y, a_n.up.y);
}

// The blocks, bombs and water works of both sides alike this frame.
bool SamePushed(SPushedOurs const& a_Ours, floorframe::SPushedFloor const& a_Floor)
{
    for (unsigned u = 0; u < c_uBlocs; ++u)
    {
        if (!Near(a_Ours.m_Blocs[u].m_fAbscissa, a_Floor.m_afBlocAbscissa[u]) ||
            !NearMatrix(a_Ours.m_BlocNodes[u].LocalMatrix(), a_Floor.m_aBlocNode[u]))
        {
            return false;
        }
    }
    for (unsigned u = 0; u < c_uBombs; ++u)
    {
        CKHkPushBomb const& o = a_Ours.m_Bombs[u];
        bool const bHidden = (a_Ours.m_BombNodes[u].m_ui32Flags & CSGLeaf::eFlagHidden) != 0;
        // States and visibility must match exactly; the timer and the matrix are computed in
        // floats and are compared with a tolerance.
        if (o.GetState() != a_Floor.m_au8BombState[u] || bHidden != a_Floor.m_abBombHidden[u] ||
            !Near(o.m_fTimer, a_Floor.m_afBombTimer[u]) ||
            !NearMatrix(a_Ours.m_BombNodes[u].LocalMatrix(), a_Floor.m_aBombNode[u]))
        {
            return false;
        }
    }
    for (unsigned u = 0; u < c_uWaterWorks; ++u)
    {
        CKHkWaterWork const& w = a_Ours.m_Works[u];
        // Looks at the first surface node of each water work, found at u * c_uWaterNodes, and at
        // the alpha of that node's first geometry.
        CNode const& rNode = a_Ours.m_Surfaces[u * c_uWaterNodes];
        if (!Near(w.m_fHeight, a_Floor.m_afWater[u]) || !Near(rNode.LocalMatrix().pos.y, a_Floor.m_aSurface[u][0].pos.y) ||
            rNode.m_pFirstGeometry->m_Color.alpha != a_Floor.m_aau8Alpha[u][0])
        {
            return false;
        }
    }
    return true;
}

// What the stones and counters went through in the check: unseen, a part of
// their work was never compared.
struct SStonesSeen
{
    unsigned m_auFired[c_uStones][3] = {};  // our triggers: leader, other, released
    bool m_abDigits[4] = {};                // 0 to 3 digits shown
    bool m_bBand = false, m_bHidden = false, m_bFading = false, m_bCompleted = false;
};

// The stones and counters of both sides alike this frame: the stones'
// depths, states, pressers, plates and triggers; the counters' states,
// activation, values, alphas, sizes, slots, anchors, and every model of
// their pools.
bool SameStones(SStonesOurs& a_Ours, floorframe::SStonesFloor const& a_Floor, SStonesSeen& a_rSeen)
{
    for (unsigned u = 0; u < c_uStones; ++u)
    {
        CKHkPressionStone const& s = a_Ours.m_aStones[u];
        for (unsigned t = 0; t < 3; ++t)
        {
            // Triggers lie three to a stone, so stone 4 has 12, 13 and 14. The counts add up over
            // the whole run and are compared with the floor's running totals, so this function has
            // to be called once for every frame.
            a_rSeen.m_auFired[u][t] += a_Ours.m_Triggers[3 * u + t].Fired() ? 1 : 0;
        }
        // The floor stores the presser as an index, negative for none. It is turned into the
        // address of our lockable with the same index, so that both sides must have picked the
        // same mechanism and not merely some mechanism.
        int const iPresser = a_Floor.m_aiPresser[u];
        IKHkMeca const* pPresser = iPresser < 0 ? nullptr : &a_Ours.m_Lockables.m_aLockables[iPresser];
        // The leader's trigger is required to stay silent for the whole run, while the other two
        // must match the floor's counts.
        if (!Near(s.m_fDepth, a_Floor.m_afDepth[u]) || s.IsPressed() != a_Floor.m_abPressed[u] ||
            s.IsForced() != a_Floor.m_abForced[u] || s.m_pPressingMeca != pPresser ||
            !Near(a_Ours.m_aPlates[u].LocalMatrix().pos.y, a_Floor.m_avPlate[u].y) || a_rSeen.m_auFired[u][0] != 0 ||
            a_rSeen.m_auFired[u][1] != a_Floor.m_auOther[u] || a_rSeen.m_auFired[u][2] != a_Floor.m_auReleased[u])
        {
            return false;
        }
    }
    for (unsigned u = 0; u < c_uCounters; ++u)
    {
        CKHkCounter const& c = a_Ours.m_aCounters[u];
        CKNumber const& rPool = a_Ours.m_aPools[u];
        CNode const& rAnchor = a_Ours.m_aAnchors[u];
        bool const bAnchorHidden = (rAnchor.m_ui32Flags & CSGLeaf::eFlagHidden) != 0;
        if (c.GetState() != a_Floor.m_au8State[u] || c.m_uValue != a_Floor.m_au32Value[u] ||
            c.IsActivated() != a_Floor.m_abActivated[u] || c.m_uAlpha != a_Floor.m_au8Alpha[u] ||
            !Near(c.m_fDigitSize, a_Floor.m_afSize[u]) ||
            (c.m_bVisible != 0) != a_Floor.m_abVisible[u] || bAnchorHidden != a_Floor.m_abAnchorHidden[u] ||
            !NearMatrix(rAnchor.LocalMatrix(), a_Floor.m_aAnchor[u]))
        {
            return false;
        }
        // Counts the digits that hold a slot while comparing them. With three digits the result is
        // 0 to 3, which is a valid index into m_abDigits below.
        unsigned uShown = 0;
        for (unsigned k = 0; k < 3; ++k)
        {
            uShown += c.m_aDigitSlots[k] != CKHkCounter::c_u8NoSlot ? 1 : 0;
            if (c.m_aDigitSlots[k] != a_Floor.m_aau8Slots[u][k])
            {
                return false;
            }
        }
        // Walks the whole pool, not just the models in use, so a model that one side failed to
        // release, hide or detach shows up as well.
        for (uint8_t i = 0; i < c_uDigitModels; ++i)
        {
            CNode const& rNode = a_Ours.m_aaDigits[u][i];
            CGeometry const& rGeometry = a_Ours.m_aaGeometries[u][i];
            bool const bHidden = (rNode.m_ui32Flags & CSGLeaf::eFlagHidden) != 0;
            bool const bTranslucent = (rGeometry.m_ui32RenderingFlags & CGeometry::c_u32AlphaBit) != 0;
            LwMatrix const& m = rNode.LocalMatrix();
            if (rPool.IsUsed(i) != a_Floor.m_aabUsed[u][i] ||
                (rPool.m_aNodes[i].m_bVisible != 0) != a_Floor.m_aabShown[u][i] ||
                bHidden != a_Floor.m_aabHidden[u][i] || (rNode.m_pParent == &rAnchor) != a_Floor.m_aabHung[u][i] ||
                rGeometry.m_Color.alpha != a_Floor.m_aau8GeometryAlpha[u][i] ||
                bTranslucent != a_Floor.m_aabTranslucent[u][i] || !NearMatrix(m, a_Floor.m_aaDigit[u][i]) ||
                !Near(m.right.x, a_Floor.m_aaDigit[u][i].right.x))
            {
                return false;
            }
        }
        // Reached once this counter has matched. Notes which situations came up, so that
        // SameFrames can refuse a run in which, for example, no counter was ever half transparent
        // while ending.
        uint8_t const u8State = c.GetState();
        bool const bBetween = c.m_uAlpha > 0 && c.m_uAlpha < 255;
        a_rSeen.m_abDigits[uShown] = true;
        a_rSeen.m_bBand = a_rSeen.m_bBand || (u8State == CKHkCounter::eStateVisible && bBetween && uShown > 0);
        a_rSeen.m_bHidden = a_rSeen.m_bHidden || (u8State == CKHkCounter::eStateVisible && bAnchorHidden);
        a_rSeen.m_bFading = a_rSeen.m_bFading || (u8State == CKHkCounter::eStateEnding && bBetween);
        a_rSeen.m_bCompleted = a_rSeen.m_bCompleted || u8State == CKHkCounter::eStateCompleted;
    }
    return true;
}

// Whether both sides place every platform and every rolling barrel alike
// over ten seconds of frames.
bool SameFrames()
{
    SOurs ours;
    floorframe::SFloor floor;
    floorframe::SPushedFloor pushed;
    floorframe::SStonesFloor stones;
    SStonesSeen seen;
    // The stones' side reports whether its mechanisms could be set up; without them there is
    // nothing to compare.
    if (!ours.m_Stones.m_bReady)
    {
        return false;
    }
    // The floor gets a hitter with the same index, position, control flags and water line as ours,
    // but standing on its own ground mesh.
    floor.m_Hero.m_GroundContact.m_pMesh = &floor.m_Ground;
    floor.m_Hero.m_u8HeroIndex = 1;
    floor.m_Hero.m_vPosition = ours.m_Hero.m_vPosition;
    floor.m_Hero.m_u32ControlFlags = ours.m_Hero.m_u32ControlFlags;
    floor.m_Hero.m_Tuning.m_fWaterLineHeight = ours.m_Hero.m_Tuning.m_fWaterLineHeight;
    // Both sides advance in lockstep and are compared after each frame, so a difference is caught
    // when it appears and can't cancel out later.
    for (int f = 0; f < 600; ++f)
    {
        ours.Frame();
        floor.Frame();
        pushed.Frame();
        stones.Frame();
        if (!SamePushed(ours.m_Pushed, pushed) || !SameStones(ours.m_Stones, stones, seen))
        {
            return false;
        }
        for (unsigned u = 0; u < c_uPlatforms; ++u)
        {
            CKHkPlatform const& p = ours.m_Platforms[u];
            LwMatrix const& m = ours.m_Leaves[u].LocalMatrix();
            CMatrix34 const& n = floor.m_pPlatforms->m_aMatrices[u];
            if (!Near(p.m_fDistance, floor.m_pPlatforms->m_afDistance[u]) || !Near(m.pos.x, n.pos.x) ||
                !Near(m.pos.y, n.pos.y) || !Near(m.pos.z, n.pos.z) || !Near(m.at.x, n.at.x) || !Near(m.up.z, n.up.z))
            {
                return false;
            }
        }
        for (unsigned u = 0; u < c_uLaunchers; ++u)
        {
            // For the barrels, the number active is compared on each frame; the total of
            // explosions is compared once at the end.
            if (ours.m_Launchers[u].m_ucActiveCount != floor.m_pLaunchers->m_au8ActiveCount[u])
            {
                return false;
            }
        }
        for (unsigned u = 0; u < c_uCars; ++u)
        {
            LwMatrix const& m = ours.m_Cabins[u].LocalMatrix();
            CMatrix34 const& n = floor.m_pCars->m_aCabin[u];
            // A car that left the riding state fails the check even if the positions agree, since
            // the riding and swinging work is what is to be measured.
            if (ours.m_Cars[u].GetState() != CKHkTelepher::eStateMove ||
                !Near(ours.m_Cars[u].m_fPathPos, floor.m_pCars->m_afPos[u]) || !Near(m.pos.x, n.pos.x) ||
                !Near(m.up.x, n.up.x) || !Near(m.up.z, n.up.z) || !Near(m.at.z, n.at.z))
            {
                return false;
            }
        }
        for (unsigned u = 0; u < c_uBridges; ++u)
        {
            CKHkFoldawayBridge const& b = ours.m_Bridges[u];
            floorframe::SBridges const& r = *floor.m_pBridges;
            if (b.GetState() != r.m_au8State[u] || b.m_u8CurrentSegment != r.m_au8Segment[u] ||
                !Near(b.m_fLastPlankHeight, r.m_afLastHeight[u]))
            {
                return false;
            }
            for (unsigned i = 0; i < c_uSegments; ++i)
            {
                LwV3d const& vPlank = ours.m_BridgeLeaves[(u * c_uSegments + i) * 2].LocalMatrix().pos;
                LwV3d const& vRailing = ours.m_BridgeLeaves[(u * c_uSegments + i) * 2 + 1].LocalMatrix().pos;
                if (!Near(vPlank.y, r.m_avPlank[u][i].y) || !Near(vPlank.z, r.m_avPlank[u][i].z) ||
                    !Near(vRailing.y, r.m_avRailing[u][i].y))
                {
                    return false;
                }
            }
        }
        for (unsigned u = 0; u < c_uCatapults; ++u)
        {
            CKHkCatapult const& c = ours.m_Catapults[u];
            if (c.GetState() != CKHkCatapult::ePreparation || !Near(c.m_fWinchAngle, floor.m_pCatapults->m_afWinch[u]) ||
                c.m_uiTurns != floor.m_pCatapults->m_au32Turns[u] ||
                !Near(c.m_fPaletteScale, floor.m_pCatapults->m_afPalette[u]))
            {
                return false;
            }
        }
    }
    // Doors and bumpers are compared after the last frame only. The opening must be exactly equal,
    // without tolerance, and not zero, so a door that ends the run shut fails too.
    for (unsigned d = 0; d < c_uDoors; ++d)
    {
        CKHkDoor const& door = ours.m_Doors[d];
        if (door.m_u32HeroStates != floor.m_pDoors->m_au32Pairs[d] ||
            door.GetSituation() != floor.m_pDoors->m_au8Situation[d] ||
            door.m_fOpening != floor.m_pDoors->m_afOpening[d] || door.m_fOpening == 0.0f)
        {
            return false;
        }
    }
    for (unsigned u = 0; u < c_uBumpers; ++u)
    {
        if (ours.m_Bumpers[u].GetState() != floor.m_pBumpers->m_au8State[u] ||
            !Near(ours.m_Bumpers[u].m_fMembraneScale, floor.m_pBumpers->m_afScale[u]))
        {
            return false;
        }
    }
    // From here on the test is whether the run exercised enough: two sides that both did nothing
    // would agree, and their timings would mean little.
    if (floor.m_pBridges->m_uOpened < c_uBridges)
    {
        return false;  // some bridge never unfolded: nothing compared
    }
    if (ours.m_Catapults[0].m_uiTurns == 0)
    {
        return false;  // the winding never got a turn: nothing compared
    }
    if (pushed.m_uExplosions == 0 || ours.m_Pushed.m_Outlet.m_uExplosions != pushed.m_uExplosions)
    {
        return false;  // no bomb went off, or not alike
    }
    for (unsigned u = 0; u < c_uStones; ++u)
    {
        if (seen.m_auFired[u][1] == 0 || seen.m_auFired[u][2] == 0)
        {
            return false;  // a stone never went down and up again
        }
    }
    if (!seen.m_abDigits[1] || !seen.m_abDigits[2] || !seen.m_abDigits[3] || !seen.m_bBand || !seen.m_bHidden ||
        !seen.m_bFading || !seen.m_bCompleted)
    {
        return false;  // a part of the counters' work never came
    }
    // Explosions must agree in number and have happened at all, and the first launcher must end
    // with its full set of barrels, which shows that exploded barrels are being replaced.
    return ours.m_Outlet.m_uExplosions == floor.m_pLaunchers->m_uExplosions && ours.m_Outlet.m_uExplosions > 0 &&
           ours.m_Launchers[0].m_ucActiveCount == c_uBarrels;
}

void BM_MecaFrame(benchmark::State& a_rState)
{
    // Done outside the timed loop. The library may call this function several times while it looks
    // for an iteration count, and the check then runs again each time. Its own SOurs is gone
    // before the one below is built.
    if (!SameFrames())
    {
        a_rState.SkipWithError("our mechanisms and the floor move differently");
        return;
    }
    SOurs s;
    for (int f = 0; f < 600; ++f)
    {
        s.Frame();  // every launcher's barrels rolling
    }
    long lAllocations = 0, lFrames = 0;
    for (auto _ : a_rState)
    {
        // Read on both sides of the frame, so that just the frame's own allocations are added up.
        long const lBefore = g_lCountedAllocations;
        s.Frame();
        lAllocations += g_lCountedAllocations - lBefore;
        ++lFrames;
    }
    // An average over the timed frames: 3 allocations in 1000 frames would show as 0.003, so even
    // a rare one keeps the figure from being zero.
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
}
BENCHMARK(BM_MecaFrame)->Unit(benchmark::kMicrosecond);

void BM_Floor_MecaFrame(benchmark::State& a_rState)
{
    // SOurs brings its own world as a member; the floor structures are given one here, built
    // before them.
    kgl::CGraphicWorld world;
    floorframe::SFloor s;
    floorframe::SPushedFloor pushed;
    floorframe::SStonesFloor stones;
    // The same hitter as the SOurs constructor sets up, written out again because no SOurs exists
    // here to copy it from.
    s.m_Hero.m_GroundContact.m_pMesh = &s.m_Ground;
    s.m_Hero.m_u8HeroIndex = 1;
    s.m_Hero.m_vPosition = CVector3(20.0f, 0.0f, 25.0f);
    s.m_Hero.m_u32ControlFlags |= 1u << 8;
    s.m_Hero.m_Tuning.m_fWaterLineHeight = 2.0f;
    // The same 600 frames of warm-up as on our side, so both are timed from the same point of
    // their motion.
    for (int f = 0; f < 600; ++f)
    {
        s.Frame();
        pushed.Frame();
        stones.Frame();
    }
    long lAllocations = 0, lFrames = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        s.Frame();
        pushed.Frame();
        stones.Frame();
        benchmark::DoNotOptimize(pushed);  // their states escape: every frame's work is kept
        benchmark::DoNotOptimize(stones);
        lAllocations += g_lCountedAllocations - lBefore;
        ++lFrames;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
}
BENCHMARK(BM_Floor_MecaFrame)->Unit(benchmark::kMicrosecond);

// A part of the frame alone, both sides (checked alike within the whole
// frame's check above): the pushed objects and water works, the stones and
// counters.
template <class TOurs>
void BM_PartFrame(benchmark::State& a_rState)
{
    kgl::CGraphicWorld world;
    kgl::CTestAnimClock clock{c_fDt};
    TOurs s;
    // Decided at compile time: a side with an m_bReady member is asked whether it loaded, and one
    // without it goes straight on to the warm-up.
    if constexpr (requires { s.m_bReady; })
    {
        if (!s.m_bReady)
        {
            a_rState.SkipWithError("the mechanisms do not load");
            return;
        }
    }
    for (int f = 0; f < 600; ++f)
    {
        // These sides don't advance the time themselves; the caller ticks before each frame, as
        // SOurs::Frame does. Without it they would be updated with a clock that stands still.
        Tick(clock);
        s.Frame(&clock);
    }
    long lAllocations = 0, lFrames = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        Tick(clock);
        s.Frame(&clock);
        lAllocations += g_lCountedAllocations - lBefore;
        ++lFrames;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
}

template <class TFloor>
void BM_Floor_PartFrame(benchmark::State& a_rState)
{
    kgl::CGraphicWorld world;  // the maths library's tables
    TFloor s;
    for (int f = 0; f < 600; ++f)
    {
        s.Frame();
    }
    // Times the floor's part alone. Its Frame takes no clock, and allocations are not counted
    // here, unlike in BM_PartFrame.
    for (auto _ : a_rState)
    {
        s.Frame();
        benchmark::DoNotOptimize(s);  // its state escapes: every frame's work is kept
    }
}
// The explicit names replace the template spellings in the report, and each part of our side is
// registered next to its floor so that the two can be read as a pair.
BENCHMARK(BM_PartFrame<SPushedOurs>)->Name("BM_PushedFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_PartFrame<floorframe::SPushedFloor>)->Name("BM_Floor_PushedFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PartFrame<SStonesOurs>)->Name("BM_StonesFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_PartFrame<floorframe::SStonesFloor>)->Name("BM_Floor_StonesFrame")->Unit(benchmark::kMicrosecond);
}  // namespace
