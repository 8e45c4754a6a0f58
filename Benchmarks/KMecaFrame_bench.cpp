// The mechanisms' frame: 100 aligned platforms carried along their paths,
// floating on water and tilting under the player's hero, 50 barrel
// launchers keeping 16 barrels each rolling, bouncing and exploding, 20
// catapults being wound by a hitter striking their palettes, 60 doors
// watching two pairs of zones each that heroes walk through, 10 cable cars
// riding with a hero and swinging, 10 bridges of four segments unfolding over
// and over, and 50 bumpers inflating and deflating as the level logic asks
// (300 mechanisms), beside a
// hand-written loop over plain arrays doing the same per-mechanism work
// (the same travel steps, path evaluations, tilt slerps, barrel timers,
// rolls, bounces and pop curves, winding steps and distance tests, the
// doors' pair classification, the cabins' pendulum steps and turns, the
// planks' slides and the railings' springs,
// the bumpers' state steps and membrane curves) with the
// same math. Both are checked to move every mechanism alike before timing.
// A steady frame allocates nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Bumper/CKHkBumper.h"
#include "Commun/K/KMeca/Catapult/CKHkCatapult.h"
#include "Commun/K/KMeca/Door/CKHkDoor.h"
#include "Commun/K/KMeca/Door/CKHkFoldawayBridge.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "Commun/K/KMeca/Platform/CKHkPlatform.h"
#include "Commun/K/KMeca/RollingBarrel/CKHkRollingBarrel.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepher.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKDetectorBase.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

namespace
{
constexpr unsigned c_uPlatforms = 100;
constexpr unsigned c_uLaunchers = 50;
constexpr unsigned c_uBarrels = 16;
constexpr unsigned c_uCatapults = 20;
constexpr unsigned c_uDoors = 60;
constexpr unsigned c_uDoorPairs = 2;
constexpr unsigned c_uBridges = 10;
constexpr unsigned c_uSegments = 4;
constexpr unsigned c_uCars = 10;
constexpr unsigned c_uBumpers = 50;
constexpr float c_fDt = 1.0f / 60.0f;
constexpr float c_fWater = 0.5f;
constexpr float c_fRadToDeg = 57.29578f;
constexpr float c_fMinFactor = 0.1f;   // the platform's slowest share of its speed near an end
constexpr float c_fFeetWeight = 0.95f;  // a hero with feet in water weighs this share at most

// The world as the machines see it: the player's hero on every platform's
// ground with feet in water, water under everything, nothing touching.
class CBenchOutlet : public CKMecaOutlet
{
public:
    IKHkHero* Hero(uint32_t a_u32Index) override { return a_u32Index < 2 ? m_apHeroes[a_u32Index] : nullptr; }
    IKHkHero* PlayerHero() override { return m_apHeroes[1]; }
    uint8_t FindNextHero(uint32_t, bool a_bHitter) override { return a_bHitter ? 1 : 0; }
    void SetManualSwitchDisabled(bool) override {}
    void OfferUsable(IKSerializable*) override {}
    unsigned SendToHero(IKHkHero*, unsigned short, void*) override { return 0; }
    CVector3 StickDirection(IKHkHero*) override { return {}; }
    // The hitter strikes every palette it may.
    unsigned Contacts(IKBoundingVolume* a_pVolume, SMecaContact* a_pOut, unsigned a_uMax) override
    {
        if (a_pVolume != m_pPalette || a_uMax == 0)
        {
            return 0;
        }
        a_pOut[0] = {m_apHeroes[1], m_pPalette, CVector3()};
        return 1;
    }
    void WakeVolume(IKBoundingVolume*, bool) override {}
    void PlaySound(CKSoundDictionaryID*, unsigned, bool) override {}
    void PlaySoundAt(CKSoundDictionaryID*, unsigned, CVector3 const&, float) override {}
    void StopSound(CKSoundDictionaryID*, unsigned) override {}
    void Vibrate(IKSerializable*, uint8_t, float) override {}
    void SetCameraSector(CKCameraSector*, bool) override {}
    void FireTrigger(CTriggerStarter const&) override {}
    void SetObstacle(CVector3 const&, CVector3 const&) override {}
    bool ApplyObstacle(CVector3 const&, CVector3 const&, CVector3 const&, bool, bool) override { return true; }
    bool GroundHeight(CVector3 const&, float& a_rfHeight) override
    {
        a_rfHeight = c_fWater;
        return true;
    }
    float WaterHeight(ICollisionMesh const*) override { return c_fWater; }
    void SwitchMesh(ICollisionMesh*, bool) override {}
    void PlayPitched(CKSoundDictionaryID*, unsigned, float, bool) override {}
    bool IsSoundPlaying(CKSoundDictionaryID*, unsigned) override { return true; }
    void PlayOnNode(CKSoundDictionaryID*, unsigned, CSGLeaf*, float a_fPitch, float, float, float) override
    {
        m_fPitches += a_fPitch;
    }
    void Explode(CKExplosionFxData*, IKSerializable*, uint8_t, uint16_t, CVector3 const&) override { ++m_uExplosions; }
    void ShadowSpot(CKShadowCpnt*, CSGLeaf*, CKShadowGround*, bool) override {}

    IKHkHero* m_apHeroes[2] = {};  // the rider, the hitter (the player)
    IKBoundingVolume* m_pPalette = nullptr;
    float m_fPitches = 0.0f;
    unsigned m_uExplosions = 0;
};

// Each platform's path: a bend of two segments starting at its own place.
std::vector<CVector3> PlatformPoints(unsigned a_u)
{
    float const x = float(a_u % 10) * 6.0f, z = float(a_u / 10) * 6.0f;
    return {CVector3(x, 0.0f, z), CVector3(x + 3.0f, 0.0f, z + 2.0f), CVector3(x + 4.0f, 0.0f, z + 5.0f)};
}
// Each launcher's path: down a slope, up a ramp (the bounce) and down again.
std::vector<CVector3> LauncherPoints(unsigned a_u)
{
    float const z = float(a_u) * 3.0f;
    return {CVector3(0, 10, z), CVector3(10, 0, z), CVector3(16, 3, z), CVector3(30, 0, z + 4.0f)};
}
constexpr float c_fPopCurve[3][2] = {{0.0f, 1.0f}, {0.5f, 0.6f}, {1.0f, 1.0f}};
constexpr float c_fPopDuration = 0.4f;
constexpr float c_fBarrelRadius = 0.5f;
constexpr float c_fFirePeriod = 0.1f;
constexpr float c_fFireTime = 0.05f;
constexpr float c_fStartSpeed = 2.0f, c_fMaxSpeed = 6.0f, c_fClimb = 4.0f, c_fDescent = 3.0f;

// The platforms' settings, shared by both sides.
void SetUpPlatform(CKHkPlatform& a_rP, unsigned a_u)
{
    a_rP.m_u32Flags = uint32_t(CKHkPlatform::eFlagPathObject) | CKHkPlatform::eFlagAlign |
                      CKHkPlatform::eFlagTiltSide | CKHkPlatform::eFlagTiltForward | CKHkPlatform::eFlagFollowGround |
                      uint32_t(CKHkPlatform::ePingPong) << CKHkPlatform::c_uInitialModeShift;
    a_rP.m_fForwardSpeed = 2.0f + float(a_u % 3);
    a_rP.m_fBackwardSpeed = 1.5f + float(a_u % 4);
    a_rP.m_fPauseTime = 0.5f;
    a_rP.m_fAccelDistance = 1.0f;
    a_rP.m_fDecelDistance = 1.5f;
    a_rP.m_fInitialOffset = float(a_u % 10) / 10.0f;
    a_rP.m_fTiltGainX = 10.0f;
    a_rP.m_fTiltGainZ = 8.0f;
    a_rP.m_fMaxTiltX = 15.0f;
    a_rP.m_fMaxTiltZ = 12.0f;
    a_rP.m_fTiltSpeed = 4.0f;
    a_rP.m_fAlignSpeed = 3.0f;
    a_rP.m_vOffset = CVector3(0.0f, 0.25f, 0.0f);
}

// Each catapult's place; the hitter stands within reach of the first ones.
CVector3 CatapultPlace(unsigned a_u)
{
    return CVector3(19.0f + float(a_u % 5) * 0.5f, 0.0f, 24.0f + float(a_u / 5) * 0.5f);
}
constexpr float c_fHitImpulse = 12.0f;
constexpr float c_fUnwindSpeed = 2.0f;
constexpr float c_fLeaderMaxDistance = 100.0f;
constexpr float c_fUsableDistance = 2.0f;  // the catapult's reach for its usable offer
constexpr float c_fHitDecay = 3.0f, c_fUnwindRate = 1.5f, c_fCollisionPause = 0.5f;
constexpr float c_fTwoPi = 6.2831855f;
constexpr float c_fPaletteRate = 10.0f;

// The bumpers' membrane curves (inflating, deflating), the same for all.
constexpr CKBumperCpnt::SKey c_aInflate[3] = {{0.0f, 0.3f}, {1.2f, 1.25f}, {2.0f, 1.0f}};
constexpr CKBumperCpnt::SKey c_aDeflate[3] = {{0.0f, 1.0f}, {0.5f, 1.1f}, {2.0f, 0.3f}};
constexpr float c_fBumperTime = CKHkBumper::c_fAnimationTime;

// The level logic's part: a deflated bumper is inflated, an inflated one deflated.
void Drive(CKHkBumper& a_rBumper)
{
    uint8_t const u8State = a_rBumper.GetState();
    if (u8State == CKHkBumper::eOff)
    {
        a_rBumper.MessageProc(CKHkBumper::c_usInflate, nullptr);
    }
    else if (u8State == CKHkBumper::eOn)
    {
        a_rBumper.MessageProc(CKHkBumper::c_usDeflate, nullptr);
    }
}

// A zone walked through over and over: entered, 38 frames inside, left,
// then 80 frames empty; each zone of a door its own phase in the cycle.
constexpr unsigned c_uZoneCycle = 120;
uint32_t ZoneBits(unsigned a_uFrame)
{
    unsigned const u = a_uFrame % c_uZoneCycle;
    return u == 0 ? CKDetectorBase::eFlagEntered | CKDetectorBase::eFlagInside
         : u < 40 ? uint32_t(CKDetectorBase::eFlagInside)
         : u == 40 ? uint32_t(CKDetectorBase::eFlagLeft)
                   : 0u;
}
// Zone A of pair p of door d, and zone B 39 frames later (crossed from A to B).
unsigned ZonePhase(unsigned a_uDoor, unsigned a_uPair, bool a_bB)
{
    return a_uDoor * 7 + a_uPair * 60 + (a_bB ? c_uZoneCycle - 39 : 0);
}
// Situation 0 (heroes in A) opens the door; the others ask nothing.
constexpr uint16_t c_u16DoorActions = 0xAAA8;
constexpr float c_fDoorDistance = 2.0f, c_fDoorSpeed = 1.0f;

// The bridges' motion: planks sliding out, railings springing up, the last plank rising.
constexpr float c_fPlankAcceleration = 4.0f, c_fPlankLength = 1.5f, c_fLastPlankRise = 0.3f;
constexpr float c_fRailingHeight = 1.0f, c_fStiffness = 60.0f, c_fDamping = 6.0f, c_fSettle = 0.01f;
constexpr float c_fMaxDeviation = 0.5f;
float PlankSpeed(unsigned a_uBridge)
{
    return 1.5f + 0.1f * float(a_uBridge);
}

// The level logic's part: a folded bridge is unfolded, an open one folded back.
void Drive(CKHkFoldawayBridge& a_rBridge)
{
    if (a_rBridge.GetState() == CKHkFoldawayBridge::eStateStatic)
    {
        uint8_t u8Open = 1;
        a_rBridge.MessageProc(CKHkFoldawayBridge::c_usOpen, &u8Open);
    }
    else if (a_rBridge.GetState() == CKHkFoldawayBridge::eStateOpen)
    {
        a_rBridge.SetClosedPosition();
    }
}

// The cable cars: a 30 m cable, a flag at its start, a rider aboard; the
// level logic sends a cabin near the far end back to the start.
std::vector<CVector3> CablePoints(unsigned a_u)
{
    float const z = 100.0f + float(a_u) * 5.0f;
    return {CVector3(0, 20, z), CVector3(15, 18, z + 2.0f), CVector3(30, 16, z)};
}
constexpr float c_fFlag = 0.5f, c_fCarSpeed = 4.0f, c_fCarAcceleration = 2.0f;
constexpr float c_fCarStiffness = -8.0f, c_fRiderStiffness = -2.0f, c_fCarDamping = 1.5f, c_fCarDrive = 0.5f;
constexpr float c_fCarMaxOffset = 0.6f, c_fUpTurn = 1.0f, c_fAtTurn = 2.0f;
float CarStart(unsigned a_u)
{
    return 1.0f + float(a_u);
}
void Drive(CKHkTelepher& a_rCar)
{
    if (a_rCar.m_fPathPos > a_rCar.PathLength() - 1.0f)
    {
        a_rCar.m_fPathPos = 1.0f;
    }
}

class CCycleDetector : public CKDetectorBase
{
public:
    CCycleDetector() { m_u32Flags = eFlagActive; }
    void Detect() override { m_u32Flags = (m_u32Flags & ~eFlagEvents) | ZoneBits(m_uFrame++); }
    unsigned m_uFrame = 0;
};

// ---- Our side ---------------------------------------------------------------------

struct SOurs
{
    SOurs()
        : m_Lines(c_uPlatforms), m_Leaves(c_uPlatforms), m_Platforms(c_uPlatforms), m_LauncherLines(c_uLaunchers),
          m_Paths(c_uLaunchers), m_Cpnts(c_uLaunchers), m_BarrelNodes(size_t(c_uLaunchers) * c_uBarrels * 2),
          m_Launchers(c_uLaunchers), m_CatapultLeaves(c_uCatapults), m_Catapults(c_uCatapults),
          m_Bumpers(c_uBumpers), m_Detectors(c_uDoors * c_uDoorPairs * 2), m_Doors(c_uDoors),
          m_BridgeLeaves(c_uBridges * c_uSegments * 2), m_Bridges(c_uBridges), m_CableLines(c_uCars),
          m_Cables(c_uCars), m_Cabins(c_uCars), m_Cars(c_uCars)
    {
        for (unsigned u = 0; u < c_uCars; ++u)
        {
            kmeca::LoadTestLine(m_CableLines[u], CablePoints(u));
            CKFlaggedPath& rPath = m_Cables[u];
            rPath.m_pPath = &m_CableLines[u];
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
                CCycleDetector* pA = &m_Detectors[(d * c_uDoorPairs + p) * 2];
                CCycleDetector* pB = pA + 1;
                pA->m_uFrame = ZonePhase(d, p, false);
                pB->m_uFrame = ZonePhase(d, p, true);
                door.m_ppZoneA[p] = pA;
                door.m_ppZoneB[p] = pB;
            }
            door.m_u16ActionTable = c_u16DoorActions;
            door.m_fOpeningDistance = c_fDoorDistance;
            door.m_fSpeed = c_fDoorSpeed;
            door.m_u32Flags |= CKHkDoor::eDetectorOn;
            door.InitHeroState();
        }
        m_BumperCpnt.m_apCurves[CKBumperCpnt::eInflate] = new CKBumperCpnt::SKey[3];
        m_BumperCpnt.m_apCurves[CKBumperCpnt::eDeflate] = new CKBumperCpnt::SKey[3];
        std::copy(std::begin(c_aInflate), std::end(c_aInflate), m_BumperCpnt.m_apCurves[CKBumperCpnt::eInflate]);
        std::copy(std::begin(c_aDeflate), std::end(c_aDeflate), m_BumperCpnt.m_apCurves[CKBumperCpnt::eDeflate]);
        m_BumperCpnt.m_au32CurveCounts[CKBumperCpnt::eInflate] = 3;
        m_BumperCpnt.m_au32CurveCounts[CKBumperCpnt::eDeflate] = 3;
        m_BumperCpnt.m_uiHeroIndex = 1;
        for (unsigned u = 0; u < c_uBumpers; ++u)
        {
            CKHkBumper& b = m_Bumpers[u];
            b.m_pOutlet = &m_Outlet;
            b.m_pBumperCpnt = &m_BumperCpnt;
            b.m_fBodyRadius = 1.0f;
            b.m_u32Flags |= IKHkMeca::c_u32FlagActivated;
            b.ModuleInit_StateDegonfle();
            b.MessageProc(CKHkBumper::c_usInflate, nullptr);
            b.m_fStateTime = float(u % 20) * 0.1f;
        }
        m_Rider.m_bLog = false;
        m_Hero.m_u8HeroIndex = 1;
        m_Outlet.m_apHeroes[0] = &m_Rider;
        m_Outlet.m_apHeroes[1] = &m_Hero;
        m_Outlet.m_pPalette = &m_Palette;
        m_Hero.m_bLog = false;
        m_Hero.m_GroundContact.m_pMesh = &m_Ground;
        m_Hero.m_vPosition = CVector3(20.0f, 0.0f, 25.0f);
        m_Hero.m_u32ControlFlags |= 1u << 8;  // feet in water
        m_Hero.m_Tuning.m_fWaterLineHeight = 2.0f;
        for (unsigned u = 0; u < c_uPlatforms; ++u)
        {
            CKHkPlatform& p = m_Platforms[u];
            kmeca::LoadTestLine(m_Lines[u], PlatformPoints(u));
            SetUpPlatform(p, u);
            p.m_pPath = &m_Lines[u];
            p.m_fLength = m_Lines[u].GetTotalLenght();
            p.m_pGroundMesh = &m_Ground;
            p.m_apRefs[1] = &m_Leaves[u];
            p.m_pOutlet = &m_Outlet;
            p.InitVariables();
            p.TeleportTo(p.m_fDistance, false);
        }
        for (unsigned u = 0; u < c_uLaunchers; ++u)
        {
            kmeca::LoadTestLine(m_LauncherLines[u], LauncherPoints(u));
            m_Paths[u].m_pPath = &m_LauncherLines[u];
            CKRollingBarrelCpnt& c = m_Cpnts[u];
            c.m_ucBarrelCount = c_uBarrels;
            c.m_pBarrelBlock = new SBarrel[c_uBarrels];
            c.m_ppBarrels = new SBarrel*[c_uBarrels];
            for (unsigned b = 0; b < c_uBarrels; ++b)
            {
                c.m_ppBarrels[b] = &c.m_pBarrelBlock[b];
                c.m_pBarrelBlock[b].m_pRootNode = &m_BarrelNodes[(u * c_uBarrels + b) * 2];
                c.m_pBarrelBlock[b].m_pMeshNode = &m_BarrelNodes[(u * c_uBarrels + b) * 2 + 1];
            }
            c.m_fBarrelRadius = c_fBarrelRadius;
            c.m_fPopDuration = c_fPopDuration;
            c.m_uiPopPointCount = 3;
            c.m_pPopCurve = new CKRollingBarrelCpnt::SPopPoint[3];
            for (unsigned i = 0; i < 3; ++i)
            {
                c.m_pPopCurve[i] = {c_fPopCurve[i][0], c_fPopCurve[i][1]};
            }
            c.m_fBouncePitchMin = 0.8f;
            c.m_fBouncePitchMax = 1.2f;
            c.PostLoad(eSerializationLevel);
            CKHkRollingBarrel& l = m_Launchers[u];
            l.m_pOutlet = &m_Outlet;
            l.m_pBarrelCpnt = &c;
            l.m_pPath = &m_Paths[u];
            l.m_fPeriod = c_fFirePeriod;
            l.m_pfFireTimes = new float[1]{c_fFireTime};
            l.m_uiFireTimeCapacity = l.m_uiFireTimeCount = 1;
            l.m_fStartSpeed = c_fStartSpeed;
            l.m_fMaxSpeed = c_fMaxSpeed;
            l.m_fClimbDeceleration = c_fClimb;
            l.m_fDescentAcceleration = c_fDescent;
            l.m_u32Flags |= CKHkRollingBarrel::c_u32FlagScheduledAtStart;
            l.Start();
            l.m_fTimer = float(u % 5) * 0.02f;
        }
        for (unsigned u = 0; u < c_uCatapults; ++u)
        {
            CKHkCatapult& c = m_Catapults[u];
            CSGLeaf& rLeaf = m_CatapultLeaves[u];
            CVector3 const v = CatapultPlace(u);
            rLeaf.LocalMatrix().pos = {v.x, v.y, v.z};
            rLeaf.ForceWorldMatrixUpdate();
            c.m_apRefs[1] = &rLeaf;
            c.m_pOutlet = &m_Outlet;
            c.m_pPaletteVolume = &m_Palette;
            c.m_uiRiderIndex = 0;
            c.m_uiTurnsToLaunch = 1000000;  // wound for ever
            c.m_fHitImpulse = c_fHitImpulse;
            c.m_fUnwindSpeed = c_fUnwindSpeed;
            c.m_fLeaderMaxDistance = c_fLeaderMaxDistance;
            c.ResetCatapult();
            c.ForceState(CKHkCatapult::ePreparation);
        }
    }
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
    SOurs(SOurs const&) = delete;
    SOurs& operator=(SOurs const&) = delete;

    void Frame()
    {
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
    }

    kgl::CGraphicWorld m_World;
    kgl::CTestAnimClock m_Clock{c_fDt};
    CGround m_Ground;
    khero::CTestHero m_Rider;
    khero::CTestHero m_Hero;  // the hitter, the player's hero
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
    std::vector<CCycleDetector> m_Detectors;
    std::deque<CKHkDoor> m_Doors;
    std::deque<CSGLeaf> m_BridgeLeaves;
    std::deque<CKHkFoldawayBridge> m_Bridges;
    float m_afFlags[c_uCars] = {c_fFlag, c_fFlag, c_fFlag, c_fFlag, c_fFlag, c_fFlag, c_fFlag, c_fFlag, c_fFlag, c_fFlag};
    CTriggerStarter m_aFlagStarters[c_uCars];
    std::deque<CKLine> m_CableLines;
    std::deque<CKFlaggedPath> m_Cables;
    std::deque<CSGLeaf> m_Cabins;
    std::deque<CKHkTelepher> m_Cars;
};

// ---- The floor --------------------------------------------------------------------
// Plain arrays and one loop per kind: each path a polyline with its segment
// lengths and unit directions, each platform's and barrel's state in flat
// arrays, matrices written straight into an array; the sounds, triggers and
// effects that the bench's world ignores are not asked for, the explosions
// and bounce pitches are counted as the outlet counts them.
namespace floorframe
{
struct SPolyline
{
    CVector3 m_avPoints[4];
    CVector3 m_avDirections[3];
    float m_afLengths[3] = {};
    unsigned m_uSegments = 0;
    float m_fTotal = 0.0f;

    void Set(std::vector<CVector3> const& a_Points)
    {
        m_uSegments = unsigned(a_Points.size() - 1);
        m_fTotal = 0.0f;
        for (unsigned i = 0; i < a_Points.size(); ++i)
        {
            m_avPoints[i] = a_Points[i];
        }
        for (unsigned i = 0; i < m_uSegments; ++i)
        {
            CVector3 const d(m_avPoints[i + 1].x - m_avPoints[i].x, m_avPoints[i + 1].y - m_avPoints[i].y,
                             m_avPoints[i + 1].z - m_avPoints[i].z);
            m_afLengths[i] = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            m_avDirections[i] = CVector3(d.x / m_afLengths[i], d.y / m_afLengths[i], d.z / m_afLengths[i]);
            m_fTotal += m_afLengths[i];
        }
    }
    void At(float a_fDistance, CVector3& a_rvPosition, CVector3& a_rvTangent) const
    {
        float const a = std::fmin(a_fDistance, m_fTotal);
        float c = m_afLengths[0];
        unsigned d = 0;
        while (a > c && d + 1 < m_uSegments)
        {
            c += m_afLengths[++d];
        }
        float const f = (a - (c - m_afLengths[d])) / m_afLengths[d];
        CVector3 const& p = m_avPoints[d];
        CVector3 const& q = m_avPoints[d + 1];
        a_rvPosition = CVector3(p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f);
        a_rvTangent = m_avDirections[d];
    }
};

inline CVector3 Flat(CVector3 a_v)
{
    float const f = std::sqrt(a_v.x * a_v.x + a_v.z * a_v.z);
    return f > 0.0f ? CVector3(a_v.x / f, 0.0f, a_v.z / f) : CVector3(a_v.x, 0.0f, a_v.z);
}
inline float Dot(CVector3 const& a_a, CVector3 const& a_b)
{
    return a_a.x * a_b.x + a_a.y * a_b.y + a_a.z * a_b.z;
}
inline void TurnFromZ(CVector3 const& a_vUnit, CQuaternion& a_rq)
{
    float fAngle = std::acos(std::clamp(a_vUnit.z, -1.0f, 1.0f));
    a_rq = CQuaternion();
    a_rq.Rotate(CVector3(0.0f, 1.0f, 0.0f), (a_vUnit.x < 0.0f ? -fAngle : fAngle) * c_fRadToDeg);
}

struct SPlatforms
{
    SPolyline m_aPaths[c_uPlatforms];
    float m_afLength[c_uPlatforms], m_afDistance[c_uPlatforms], m_afPause[c_uPlatforms];
    float m_afForward[c_uPlatforms], m_afBackward[c_uPlatforms], m_afPauseTime[c_uPlatforms];
    bool m_abBackward[c_uPlatforms];
    CQuaternion m_aqTilt[c_uPlatforms], m_aqPath[c_uPlatforms];
    CVector3 m_avPos[c_uPlatforms];
    CMatrix34 m_aMatrices[c_uPlatforms];
    // The settings every platform shares.
    float m_fAccel, m_fDecel, m_fGainX, m_fGainZ, m_fMaxX, m_fMaxZ, m_fTiltSpeed, m_fAlignSpeed;
    CVector3 m_vOffset;
};

struct SLaunchers
{
    SPolyline m_aPaths[c_uLaunchers];
    float m_afTimer[c_uLaunchers];
    uint8_t m_au8Active[c_uLaunchers][c_uBarrels];  // barrel slots rolling, in firing order
    uint8_t m_au8ActiveCount[c_uLaunchers];
    uint8_t m_au8Pool[c_uLaunchers][c_uBarrels];    // the first m_au8InUse taken
    uint8_t m_au8InUse[c_uLaunchers];
    float m_afDistance[c_uLaunchers][c_uBarrels], m_afSpeed[c_uLaunchers][c_uBarrels];
    float m_afPop[c_uLaunchers][c_uBarrels];
    CVector3 m_avDirection[c_uLaunchers][c_uBarrels];
    CMatrix34 m_aRoot[c_uLaunchers][c_uBarrels];
    LwMatrix m_aMesh[c_uLaunchers][c_uBarrels];
    bool m_abHidden[c_uLaunchers][c_uBarrels];
    float m_fPitches = 0.0f;
    unsigned m_uExplosions = 0;
};

struct SCatapults
{
    CVector3 m_avPlace[c_uCatapults];
    uint32_t m_au32Leader[c_uCatapults], m_au32Rider[c_uCatapults], m_au32Turns[c_uCatapults];
    bool m_abWait[c_uCatapults];
    float m_afWait[c_uCatapults], m_afWinch[c_uCatapults], m_afTurnAngle[c_uCatapults];
    CSmoothedFloat32Linear m_aHit[c_uCatapults], m_aUnwind[c_uCatapults];
    float m_afPalette[c_uCatapults], m_afPaletteTarget[c_uCatapults];
    IKSerializable* m_apContact[c_uCatapults];  // the owner of each palette's contact this frame
    unsigned m_uOffers = 0, m_uClicks = 0;
};

struct SDoors
{
    unsigned m_auZoneFrame[c_uDoors][c_uDoorPairs][2];  // each zone's place in its cycle
    uint32_t m_au32Zone[c_uDoors][c_uDoorPairs][2];      // each zone's detection bits
    uint32_t m_au32Pairs[c_uDoors];                       // 3 bits a pair
    uint8_t m_au8Situation[c_uDoors];
    bool m_abFresh[c_uDoors], m_abOpen[c_uDoors], m_abEnd[c_uDoors];
    float m_afOpening[c_uDoors];
    unsigned m_uOpened = 0, m_uClosed = 0;
};

struct SCars
{
    SPolyline m_aPaths[c_uCars];
    float m_afPos[c_uCars];
    CSmoothedFloat32Linear m_aSpeed[c_uCars];
    float m_aafPendulum[c_uCars][2], m_aafSwing[c_uCars][2];
    CVector3 m_avUp[c_uCars];
    CMatrix34 m_aCabin[c_uCars];
};

struct SBridges
{
    uint8_t m_au8State[c_uBridges], m_au8Segment[c_uBridges];
    CSmoothedFloat32AcceleratedLinear m_aPlank[c_uBridges];
    float m_afLastHeight[c_uBridges], m_afRail[c_uBridges], m_afRailSpeed[c_uBridges];
    CVector3 m_avPlank[c_uBridges][c_uSegments], m_avRailing[c_uBridges][c_uSegments];
    unsigned m_uOpened = 0;
};

struct SBumpers
{
    uint8_t m_au8State[c_uBumpers];  // the machine's own numbers
    float m_afTime[c_uBumpers], m_afScale[c_uBumpers];
    bool m_abOpen[c_uBumpers];
    float m_fPitches = 0.0f;
};

// A curve's value at a_fTime: between two keys their line, at a key its
// value, before the first key the first value, after the last the last.
inline float Curve(CKBumperCpnt::SKey const (&a_aKeys)[3], float a_fTime)
{
    for (unsigned j = 0; j + 1 < 3; ++j)
    {
        CKBumperCpnt::SKey const& a = a_aKeys[j];
        CKBumperCpnt::SKey const& b = a_aKeys[j + 1];
        if (a.m_fTime < a_fTime && a_fTime < b.m_fTime)
        {
            return a.m_fValue + (b.m_fValue - a.m_fValue) * (a_fTime - a.m_fTime) / (b.m_fTime - a.m_fTime);
        }
        if (a_fTime == a.m_fTime)
        {
            return a.m_fValue;
        }
    }
    return a_fTime <= a_aKeys[0].m_fTime ? a_aKeys[0].m_fValue : a_aKeys[2].m_fValue;
}

struct SFloor
{
    SFloor()
    {
        SPlatforms& s = *m_pPlatforms;
        CKHkPlatform setting;
        SetUpPlatform(setting, 0);
        s.m_fAccel = setting.m_fAccelDistance;
        s.m_fDecel = setting.m_fDecelDistance;
        s.m_fGainX = setting.m_fTiltGainX;
        s.m_fGainZ = setting.m_fTiltGainZ;
        s.m_fMaxX = setting.m_fMaxTiltX;
        s.m_fMaxZ = setting.m_fMaxTiltZ;
        s.m_fTiltSpeed = setting.m_fTiltSpeed;
        s.m_fAlignSpeed = setting.m_fAlignSpeed;
        s.m_vOffset = setting.m_vOffset;
        for (unsigned u = 0; u < c_uPlatforms; ++u)
        {
            CKHkPlatform p;
            SetUpPlatform(p, u);
            s.m_aPaths[u].Set(PlatformPoints(u));
            s.m_afLength[u] = s.m_aPaths[u].m_fTotal;
            s.m_afDistance[u] = p.m_fInitialOffset * s.m_afLength[u];
            s.m_afPause[u] = 0.0f;
            s.m_afForward[u] = p.m_fForwardSpeed;
            s.m_afBackward[u] = p.m_fBackwardSpeed;
            s.m_afPauseTime[u] = p.m_fPauseTime;
            s.m_abBackward[u] = false;
            s.m_aqTilt[u] = CQuaternion();
            CVector3 vPosition, vTangent;
            s.m_aPaths[u].At(s.m_afDistance[u], vPosition, vTangent);
            TurnFromZ(Flat(vTangent), s.m_aqPath[u]);
        }
        SLaunchers& l = *m_pLaunchers;
        for (unsigned u = 0; u < c_uLaunchers; ++u)
        {
            l.m_aPaths[u].Set(LauncherPoints(u));
            l.m_afTimer[u] = float(u % 5) * 0.02f;
            l.m_au8ActiveCount[u] = 0;
            l.m_au8InUse[u] = 0;
            for (unsigned b = 0; b < c_uBarrels; ++b)
            {
                l.m_au8Pool[u][b] = uint8_t(b);
                l.m_aRoot[u][b] = CMatrix34();
                LwMatrixSetIdentity(&l.m_aMesh[u][b]);
                l.m_abHidden[u][b] = true;
            }
        }
        SCatapults& c = *m_pCatapults;
        for (unsigned u = 0; u < c_uCatapults; ++u)
        {
            c.m_avPlace[u] = CatapultPlace(u);
            c.m_au32Rider[u] = 0;
            c.m_au32Leader[u] = 1;
            c.m_au32Turns[u] = 0;
            c.m_abWait[u] = false;
            c.m_afWait[u] = c.m_afWinch[u] = c.m_afTurnAngle[u] = 0.0f;
            c.m_aHit[u] = {0.0f, c_fHitDecay, 0.0f};
            c.m_aUnwind[u] = {c_fUnwindSpeed, c_fUnwindRate, 0.0f};
            c.m_afPalette[u] = c.m_afPaletteTarget[u] = CKHkCatapult::c_fPaletteRest;
        }
        SDoors& r = *m_pDoors;
        for (unsigned d = 0; d < c_uDoors; ++d)
        {
            for (unsigned p = 0; p < c_uDoorPairs; ++p)
            {
                r.m_auZoneFrame[d][p][0] = ZonePhase(d, p, false);
                r.m_auZoneFrame[d][p][1] = ZonePhase(d, p, true);
                r.m_au32Zone[d][p][0] = r.m_au32Zone[d][p][1] = 0;
            }
            r.m_au32Pairs[d] = 0;
            for (unsigned p = 0; p < CKHkDoor::c_u8MaxPairs; ++p)
            {
                r.m_au32Pairs[d] |= uint32_t(CKHkDoor::eNone) << (3 * p);
            }
            r.m_au8Situation[d] = CKHkDoor::eNone;
            r.m_abFresh[d] = true;
            r.m_abOpen[d] = r.m_abEnd[d] = false;
            r.m_afOpening[d] = 0.0f;
        }
        SCars& k = *m_pCars;
        for (unsigned u = 0; u < c_uCars; ++u)
        {
            k.m_aPaths[u].Set(CablePoints(u));
            k.m_afPos[u] = CarStart(u);
            k.m_aSpeed[u] = {c_fCarSpeed, c_fCarAcceleration, 0.0f};
            CVector3 v, d;
            k.m_aPaths[u].At(k.m_afPos[u], v, d);
            k.m_aCabin[u] = CMatrix34();
            k.m_aCabin[u].right.x = k.m_aCabin[u].up.y = k.m_aCabin[u].at.z = 1.0f;
            k.m_aCabin[u].pos = {v.x, v.y, v.z};
            k.m_aafPendulum[u][0] = v.x;
            k.m_aafPendulum[u][1] = v.z;
            k.m_aafSwing[u][0] = k.m_aafSwing[u][1] = 0.0f;
            k.m_avUp[u] = CVector3(0.0f, 1.0f, 0.0f);
        }
        for (unsigned u = 0; u < c_uBridges; ++u)
        {
            FoldBridge(u);
        }
        SBumpers& b = *m_pBumpers;
        for (unsigned u = 0; u < c_uBumpers; ++u)
        {
            EnterBumper(u, CKHkBumper::eGonflage);
            b.m_afTime[u] = float(u % 20) * 0.1f;
        }
    }

    void EnterBumper(unsigned a_u, uint8_t a_u8State)
    {
        SBumpers& b = *m_pBumpers;
        b.m_au8State[a_u] = a_u8State;
        switch (a_u8State)
        {
        case CKHkBumper::eGonflage:
        case CKHkBumper::eDegonflage:
            b.m_afTime[a_u] = 0.0f;
            b.m_fPitches += 1.5f - float(KRand() & 0xFFFF) / 65535.0f;  // its sound
            b.m_abOpen[a_u] = b.m_abOpen[a_u] && a_u8State == CKHkBumper::eGonflage;
            break;
        case CKHkBumper::eOn:
            b.m_abOpen[a_u] = true;
            b.m_afTime[a_u] = c_fBumperTime;
            break;
        default:
            break;
        }
    }

    // The doors: each pair's zones detected, the pair's state from what they
    // saw, the situation of all pairs and its action, then the leaves' move.
    void Doors()
    {
        SDoors& r = *m_pDoors;
        constexpr uint32_t c_u32In = CKDetectorBase::eFlagInside, c_u32Entered = CKDetectorBase::eFlagEntered,
                           c_u32Left = CKDetectorBase::eFlagLeft;
        for (unsigned d = 0; d < c_uDoors; ++d)
        {
            uint32_t& rPairs = r.m_au32Pairs[d];
            auto const Set = [&rPairs](unsigned a_uPair, uint32_t a_u32State) {
                rPairs = (rPairs & ~(7u << (3 * a_uPair))) | a_u32State << (3 * a_uPair);
            };
            for (int p = int(c_uDoorPairs) - 1; p >= 0; --p)
            {
                uint32_t* const pZones = r.m_au32Zone[d][p];
                bool const bWasInA = !r.m_abFresh[d] && (pZones[0] & c_u32In);
                bool const bWasInB = !r.m_abFresh[d] && (pZones[1] & c_u32In);
                pZones[0] = ZoneBits(r.m_auZoneFrame[d][p][0]++);
                pZones[1] = ZoneBits(r.m_auZoneFrame[d][p][1]++);
                bool const bInA = pZones[0] & c_u32In, bInB = pZones[1] & c_u32In;
                if (!bWasInA && !bWasInB)
                {
                    if (pZones[0] & c_u32Entered)
                    {
                        Set(unsigned(p), CKHkDoor::eInA);
                    }
                    else if (pZones[1] & c_u32Entered)
                    {
                        Set(unsigned(p), CKHkDoor::eInB);
                    }
                    else if (r.m_abFresh[d] && (bInA || bInB))
                    {
                        Set(unsigned(p), bInA ? CKHkDoor::eInA : CKHkDoor::eInB);
                    }
                }
                if (bWasInA && (pZones[0] & c_u32Left))
                {
                    Set(unsigned(p), bInB ? CKHkDoor::eAToB : CKHkDoor::eLeftA);
                }
                if (bWasInB && (pZones[1] & c_u32Left))
                {
                    Set(unsigned(p), bInA ? CKHkDoor::eBToA : CKHkDoor::eLeftB);
                }
            }
            unsigned uSeen = 0;
            for (unsigned p = 0; p < c_uDoorPairs; ++p)
            {
                uSeen |= 1u << ((rPairs >> (3 * p)) & 7u);
            }
            auto const Within = [uSeen](unsigned a_uAllowed) { return (uSeen & ~a_uAllowed) == 0; };
            uint8_t const u8Situation = Within(1u << 3)                           ? 3
                                      : Within(1u << 3 | 1u << 4)                 ? 4
                                      : Within(1u << 0 | 1u << 3 | 1u << 4)       ? 0
                                      : Within(1u << 2)                           ? 2
                                      : Within(1u << 2 | 1u << 5)                 ? 5
                                      : Within(1u << 1 | 1u << 2 | 1u << 5)       ? 1
                                                                                  : CKHkDoor::eNone;
            if (u8Situation != r.m_au8Situation[d])
            {
                if (u8Situation != CKHkDoor::eNone && ((c_u16DoorActions >> (2 * u8Situation)) & 3u) == 0)
                {
                    r.m_abOpen[d] = true;
                }
                r.m_au8Situation[d] = u8Situation;
            }
            r.m_abFresh[d] = false;
            float& rfOpening = r.m_afOpening[d];
            if (r.m_abOpen[d])
            {
                if (rfOpening != c_fDoorDistance)
                {
                    r.m_abEnd[d] = false;
                    rfOpening = std::fmin(rfOpening + c_fDoorSpeed * c_fDt, c_fDoorDistance);
                }
                if (rfOpening == c_fDoorDistance && !r.m_abEnd[d])
                {
                    ++r.m_uOpened;
                    r.m_abEnd[d] = true;
                }
                continue;
            }
            if (rfOpening == 0.0f && !r.m_abEnd[d])
            {
                ++r.m_uClosed;
                r.m_abEnd[d] = true;
            }
        }
    }

    // The cable cars riding: the speed towards its cruise, the cabin on the
    // cable, the pendulum's step held within its reach (a held swing moving
    // outwards bounces back), the up axis turned towards the swing and the at
    // axis towards the cable.
    void Cars()
    {
        SCars& k = *m_pCars;
        for (unsigned u = 0; u < c_uCars; ++u)
        {
            float& rfPos = k.m_afPos[u];
            float const fLength = k.m_aPaths[u].m_fTotal;
            if (rfPos > fLength - 1.0f)
            {
                rfPos = 1.0f;
            }
            CSmoothedFloat32Linear& rSpeed = k.m_aSpeed[u];
            rSpeed.UpdateCurrentValue(c_fDt);
            rfPos += rSpeed.m_fCurrent * c_fDt;
            if (rfPos >= fLength)
            {
                rfPos = fLength;
                rSpeed.m_fCurrent = 0.0f;
            }
            CVector3 v, vDir;
            k.m_aPaths[u].At(rfPos, v, vDir);
            CMatrix34& m = k.m_aCabin[u];
            m.pos = {v.x, v.y, v.z};
            float const afP[2] = {v.x, v.z};
            float const afDir[2] = {vDir.x, vDir.z};
            float* const P = k.m_aafPendulum[u];
            float* const V = k.m_aafSwing[u];
            float afM[2];
            for (int i = 0; i < 2; ++i)
            {
                V[i] += ((c_fCarStiffness + c_fRiderStiffness) * (P[i] - afP[i]) - c_fCarDamping * V[i]) * c_fDt;
                P[i] += V[i] * c_fDt;
                afM[i] = afDir[i] * rSpeed.m_fCurrent;
                P[i] += afM[i] * std::min(c_fDt, 0.04f) * c_fCarDrive;
            }
            float const afD[2] = {afP[0] - P[0], afP[1] - P[1]};
            bool bHeld = false;
            for (int i = 0; i < 2; ++i)
            {
                if (std::fabs(afD[i]) > c_fCarMaxOffset)
                {
                    bHeld = true;
                    P[i] = afD[i] < 0.0f ? afP[i] + c_fCarMaxOffset : afP[i] - c_fCarMaxOffset;
                }
            }
            if (bHeld && afD[0] * V[0] + afD[1] * V[1] < 0.0f && V[0] * afM[0] + V[1] * afM[1] <= 0.0f)
            {
                float const fLengthD = std::sqrt(afD[0] * afD[0] + afD[1] * afD[1]);
                float const n[2] = {afD[0] / fLengthD, afD[1] / fLengthD};
                float const fVN = V[0] * n[0] + V[1] * n[1];
                V[0] -= 2.0f * fVN * n[0];
                V[1] -= 2.0f * fVN * n[1];
            }
            CVector3 vUp(afP[0] - P[0], 1.0f, afP[1] - P[1]);
            vUp = KVec::Scale(vUp, 1.0f / KVec::Length(vUp));
            KTurnVectorTowards(k.m_avUp[u], vUp, c_fUpTurn * c_fDt);
            k.m_avUp[u] = KVec::Normalized(k.m_avUp[u]);
            CVector3 vAt(m.at.x, m.at.y, m.at.z);
            KTurnVectorTowards(vAt, vDir, c_fAtTurn * c_fDt);
            m.SetLocalUpWithRespectToAt(k.m_avUp[u], KVec::Normalized(vAt));
        }
    }

    void FoldBridge(unsigned a_u)
    {
        SBridges& r = *m_pBridges;
        for (unsigned i = 0; i < c_uSegments; ++i)
        {
            r.m_avPlank[a_u][i] = CVector3(0.0f, 0.0f, CKHkFoldawayBridge::c_fClosedPlankStep * float(i));
            r.m_avRailing[a_u][i] = CVector3();
        }
        r.m_afLastHeight[a_u] = 0.0f;
        r.m_au8State[a_u] = CKHkFoldawayBridge::eStateStatic;
    }
    void SlidePlank(unsigned a_u)
    {
        SBridges& r = *m_pBridges;
        r.m_aPlank[a_u] = {c_fPlankLength, PlankSpeed(a_u), 0.0f, c_fPlankAcceleration, 0.0f};
        r.m_au8State[a_u] = CKHkFoldawayBridge::eStateOpenning;
    }

    // The bridges: the level logic's messages, then plank by plank a slide
    // and the railing's spring, then the last plank's rise.
    void Bridges()
    {
        SBridges& r = *m_pBridges;
        for (unsigned u = 0; u < c_uBridges; ++u)
        {
            if (r.m_au8State[u] == CKHkFoldawayBridge::eStateStatic)
            {
                r.m_au8Segment[u] = 0;
                for (unsigned i = 0; i < c_uSegments; ++i)
                {
                    r.m_avPlank[u][i] = r.m_avRailing[u][i] = CVector3();
                }
                SlidePlank(u);
            }
            else if (r.m_au8State[u] == CKHkFoldawayBridge::eStateOpen)
            {
                FoldBridge(u);
            }
            unsigned const uSegment = r.m_au8Segment[u];
            if (r.m_au8State[u] == CKHkFoldawayBridge::eStateOpenning)
            {
                if (uSegment < c_uSegments)
                {
                    float const fAt = r.m_aPlank[u].UpdateCurrentValue(c_fDt);
                    r.m_avPlank[u][uSegment] = CVector3(0.0f, r.m_afLastHeight[u], fAt);
                    if (fAt >= c_fPlankLength)
                    {
                        r.m_afRail[u] = r.m_afRailSpeed[u] = 0.0f;
                        r.m_au8State[u] = CKHkFoldawayBridge::eStateBarriereOpenning;
                    }
                }
                else if (r.m_afLastHeight[u] >= c_fLastPlankRise)
                {
                    ++r.m_uOpened;
                    for (unsigned i = 0; i < c_uSegments; ++i)
                    {
                        r.m_avPlank[u][i] = CVector3(0.0f, 0.0f, c_fPlankLength);
                        r.m_avRailing[u][i] = CVector3(0.0f, c_fRailingHeight, 0.0f);
                    }
                    r.m_avPlank[u][c_uSegments - 1] = CVector3(0.0f, r.m_afLastHeight[u], c_fPlankLength);
                    r.m_au8State[u] = CKHkFoldawayBridge::eStateOpen;
                }
                else
                {
                    r.m_afLastHeight[u] = std::fmin(c_fLastPlankRise, r.m_afLastHeight[u] + c_fPlankAcceleration * c_fDt);
                    r.m_avPlank[u][c_uSegments - 1] = CVector3(0.0f, r.m_afLastHeight[u], c_fPlankLength);
                }
                continue;
            }
            if (r.m_au8State[u] != CKHkFoldawayBridge::eStateBarriereOpenning)
            {
                continue;
            }
            // The railing's spring towards its height, held within the deviation, settling near it.
            float const h = c_fRailingHeight, g = r.m_afRail[u], v = r.m_afRailSpeed[u];
            bool bMoved = false;
            if (h - g != 0.0f || v != 0.0f)
            {
                float const fForce = h - g != 0.0f ? c_fStiffness * (h - g) : 0.0f;
                float fV = v + (fForce - c_fDamping * v) * c_fDt;
                float fG = std::fmax(h - c_fMaxDeviation, std::fmin(h + c_fMaxDeviation, g + fV * c_fDt));
                if (std::fabs(fV) <= c_fSettle && std::fabs(fG - h) <= c_fSettle)
                {
                    fV = 0.0f;
                    fG = h;
                }
                r.m_afRailSpeed[u] = fV;
                r.m_afRail[u] = fG;
                r.m_avRailing[u][uSegment] = CVector3(0.0f, fG, 0.0f);
                bMoved = fG != g;
            }
            if (!bMoved)
            {
                r.m_afRail[u] = h;
                r.m_avRailing[u][uSegment] = CVector3(0.0f, h, 0.0f);
                ++r.m_au8Segment[u];
                SlidePlank(u);
            }
        }
    }

    // The bumpers: the level logic's messages, then each state's step; the
    // jump volume's pairs (none in this scene) are asked while inflating.
    void Bumpers()
    {
        SBumpers& b = *m_pBumpers;
        for (unsigned u = 0; u < c_uBumpers; ++u)
        {
            if (b.m_au8State[u] == CKHkBumper::eOff)
            {
                EnterBumper(u, CKHkBumper::eGonflage);
            }
            else if (b.m_au8State[u] == CKHkBumper::eOn)
            {
                EnterBumper(u, CKHkBumper::eDegonflage);
            }
            float& rfTime = b.m_afTime[u];
            switch (b.m_au8State[u])
            {
            case CKHkBumper::eGonflage:
            {
                rfTime += c_fDt;
                bool const bDone = rfTime >= c_fBumperTime;
                b.m_afScale[u] = bDone ? 1.0f : Curve(c_aInflate, rfTime);
                if (bDone)
                {
                    EnterBumper(u, CKHkBumper::eOn);
                }
                break;
            }
            case CKHkBumper::eDegonflage:
            {
                rfTime += c_fDt;
                bool const bDone = rfTime >= c_fBumperTime;
                b.m_afScale[u] = bDone ? CKHkBumper::c_fDeflatedScale : Curve(c_aDeflate, rfTime);
                if (bDone)
                {
                    EnterBumper(u, CKHkBumper::eOff);
                }
                break;
            }
            default:
                break;
            }
        }
    }

    void Frame()
    {
        Platforms();
        Launchers();
        Catapults();
        Doors();
        Cars();
        Bridges();
        Bumpers();
    }

    // Each catapult being wound: the hitter's distance tests, its strike
    // once the pause after the last is over, the winch driven and unwinding,
    // its turns counted and the palette's size.
    void Catapults()
    {
        SCatapults& c = *m_pCatapults;
        IKHkHero* const apHeroes[2] = {&m_Rider, &m_Hero};
        for (unsigned u = 0; u < c_uCatapults; ++u)
        {
            c.m_apContact[u] = &m_Hero;  // what the collision pairs give this frame
        }
        for (unsigned u = 0; u < c_uCatapults; ++u)
        {
            uint32_t const u32Leader = c.m_au32Leader[u];
            if (u32Leader == c.m_au32Rider[u] || m_Hero.ExtGetIndex() == c.m_au32Rider[u])
            {
                continue;  // never in this scene: the rider is let go or launched
            }
            CVector3 const vLeader = apHeroes[u32Leader]->ExtGetPos();
            float const fX = vLeader.x - c.m_avPlace[u].x, fZ = vLeader.z - c.m_avPlace[u].z;
            float const fSq = fX * fX + fZ * fZ;
            if (fSq > c_fLeaderMaxDistance * c_fLeaderMaxDistance)
            {
                continue;
            }
            if (fSq <= c_fUsableDistance * c_fUsableDistance)
            {
                ++c.m_uOffers;
            }
            if (c.m_abWait[u])
            {
                c.m_afWait[u] += c_fDt;
                c.m_abWait[u] = c.m_afWait[u] <= c_fCollisionPause;
            }
            else if (c.m_apContact[u] == apHeroes[u32Leader])
            {
                c.m_aHit[u].m_fCurrent = c_fHitImpulse;
                c.m_aUnwind[u].m_fCurrent = 0.0f;
                c.m_abWait[u] = true;
                c.m_afWait[u] = 0.0f;
            }
            float const fDrive = c.m_aHit[u].UpdateCurrentValue(c_fDt);
            float& rfWinch = c.m_afWinch[u];
            if (fDrive != 0.0f)
            {
                rfWinch += fDrive * c_fDt;
            }
            else if (rfWinch > 0.0f)
            {
                rfWinch -= c.m_aUnwind[u].m_fCurrent * c_fDt;
                c.m_aUnwind[u].UpdateCurrentValue(c_fDt);
                if (rfWinch <= 0.0f)
                {
                    rfWinch = 0.0f;
                    c.m_aUnwind[u].m_fCurrent = 0.0f;
                }
            }
            uint32_t const uTurns = uint32_t(std::trunc(rfWinch / c_fTwoPi));
            c.m_uClicks += uTurns > c.m_au32Turns[u];
            c.m_au32Turns[u] = uTurns;
            c.m_afTurnAngle[u] = rfWinch - float(uTurns) * c_fTwoPi;
        }
        for (unsigned u = 0; u < c_uCatapults; ++u)
        {
            float& rfScale = c.m_afPalette[u];
            float const fTarget = c.m_afPaletteTarget[u];
            if (fTarget == CKHkCatapult::c_fPalettePulse)
            {
                rfScale += c_fPaletteRate * c_fDt;
                if (rfScale >= CKHkCatapult::c_fPalettePulse)
                {
                    rfScale = CKHkCatapult::c_fPalettePulse;
                    c.m_afPaletteTarget[u] = CKHkCatapult::c_fPaletteWinding;
                }
                continue;
            }
            if (rfScale > fTarget)
            {
                rfScale -= c_fPaletteRate * c_fDt;
            }
            rfScale = std::max(rfScale, fTarget);
        }
    }

    void Platforms()
    {
        SPlatforms& s = *m_pPlatforms;
        CVector3 const vHero = m_Hero.ExtGetPos();
        // The hero's weight on a platform: nothing swimming, less with feet in water.
        float w = 1.0f;
        bool const bOnGround = m_Hero.ExtGetGroundIfOnGround() == &m_Ground;
        if (m_Hero.ExtIsSwimming())
        {
            w = 0.0f;
        }
        else if (m_Hero.ExtGetFootInWater() && m_Hero.ExtGetWaterLineHeight() > 0.0f)
        {
            w = (1.0f - (c_fWater - vHero.y) / m_Hero.ExtGetWaterLineHeight()) * c_fFeetWeight;
        }
        for (unsigned u = 0; u < c_uPlatforms; ++u)
        {
            float& rfDistance = s.m_afDistance[u];
            float& rfPause = s.m_afPause[u];
            if (rfPause > 0.0f)
            {
                rfPause = std::max(0.0f, rfPause - c_fDt);
            }
            else
            {
                float const c = rfDistance;
                float const fLength = s.m_afLength[u];
                float k = 1.0f;
                if (c < s.m_fAccel)
                {
                    k = std::max(c_fMinFactor, c / s.m_fAccel);
                }
                else if (c > fLength - s.m_fDecel)
                {
                    k = std::max(c_fMinFactor, (fLength - c) / s.m_fDecel);
                }
                rfDistance = s.m_abBackward[u] ? c - k * s.m_afBackward[u] * c_fDt : c + k * s.m_afForward[u] * c_fDt;
                if (rfDistance <= 0.0f)
                {
                    rfDistance = 0.0f;
                    s.m_abBackward[u] = false;
                    rfPause = s.m_afPauseTime[u];
                }
                else if (rfDistance >= fLength)
                {
                    rfDistance = fLength;
                    s.m_abBackward[u] = true;
                    rfPause = s.m_afPauseTime[u];
                }
            }
            CVector3 vPosition, vTangent;
            s.m_aPaths[u].At(rfDistance, vPosition, vTangent);
            CVector3& rvPos = s.m_avPos[u];
            rvPos = CVector3(vPosition.x + s.m_vOffset.x, c_fWater, vPosition.z + s.m_vOffset.z);
            CVector3 vForward = Flat(vTangent);
            if (vForward.x == 0.0f && vForward.z == 0.0f)
            {
                vForward = CVector3(0.0f, 0.0f, 1.0f);
            }
            CQuaternion qPathTarget;
            TurnFromZ(vForward, qPathTarget);
            CVector3 const vSide(vForward.z, 0.0f, -vForward.x);
            CQuaternion qTiltTarget;
            if (bOnGround)
            {
                CVector3 const r(vHero.x - rvPos.x, 0.0f, vHero.z - rvPos.z);
                qTiltTarget.Rotate(vSide, std::clamp(Dot(vForward, r) * s.m_fGainX * w, -s.m_fMaxX, s.m_fMaxX));
                qTiltTarget.Rotate(vForward, std::clamp(-(w * Dot(vSide, r) * s.m_fGainZ), -s.m_fMaxZ, s.m_fMaxZ));
            }
            CQuaternion q;
            q.Slerp(s.m_aqTilt[u], qTiltTarget, std::min(1.0f, s.m_fTiltSpeed * c_fDt));
            q.Normalize();
            s.m_aqTilt[u] = q;
            q.Slerp(s.m_aqPath[u], qPathTarget, std::min(1.0f, s.m_fAlignSpeed * c_fDt));
            q.Normalize();
            s.m_aqPath[u] = q;
            q.Multiply(s.m_aqTilt[u], s.m_aqPath[u]);
            q.Normalize();
            CMatrix34& m = s.m_aMatrices[u];
            q.ConvertToMatrixUnit(m);
            m.pos = {rvPos.x, rvPos.y, rvPos.z};
        }
    }

    // The pop curve at a_fTime, 0 past it.
    static float PopScale(float a_fTime)
    {
        if (a_fTime > c_fPopDuration)
        {
            return 0.0f;
        }
        for (unsigned i = 0; i + 1 < 3; ++i)
        {
            float const fA = c_fPopCurve[i][0] * c_fPopDuration;
            float const fB = c_fPopCurve[i + 1][0] * c_fPopDuration;
            if (fA <= a_fTime && a_fTime < fB)
            {
                return c_fPopCurve[i][1] + (c_fPopCurve[i + 1][1] - c_fPopCurve[i][1]) * (a_fTime - fA) / (fB - fA);
            }
        }
        return 0.0f;
    }

    void Fire(unsigned a_u)
    {
        SLaunchers& l = *m_pLaunchers;
        if (l.m_au8ActiveCount[a_u] >= c_uBarrels || l.m_au8InUse[a_u] >= c_uBarrels)
        {
            return;
        }
        uint8_t const b = l.m_au8Pool[a_u][l.m_au8InUse[a_u]++];
        l.m_abHidden[a_u][b] = false;
        l.m_afDistance[a_u][b] = 0.0f;
        l.m_avDirection[a_u][b] = CVector3(0.0f, 1.0f, 0.0f);
        l.m_afSpeed[a_u][b] = c_fStartSpeed;
        l.m_afPop[a_u][b] = 0.0f;
        l.m_au8Active[a_u][l.m_au8ActiveCount[a_u]++] = b;
    }

    void Kill(unsigned a_u, unsigned a_uActive)
    {
        SLaunchers& l = *m_pLaunchers;
        uint8_t const b = l.m_au8Active[a_u][a_uActive];
        l.m_au8Active[a_u][a_uActive] = l.m_au8Active[a_u][--l.m_au8ActiveCount[a_u]];
        l.m_abHidden[a_u][b] = true;
        CVector3 vPosition, vTangent;
        l.m_aPaths[a_u].At(l.m_afDistance[a_u][b], vPosition, vTangent);
        ++l.m_uExplosions;
        for (int i = int(l.m_au8InUse[a_u]) - 1; i >= 0; --i)
        {
            if (l.m_au8Pool[a_u][i] == b)
            {
                --l.m_au8InUse[a_u];
                std::swap(l.m_au8Pool[a_u][i], l.m_au8Pool[a_u][l.m_au8InUse[a_u]]);
                break;
            }
        }
    }

    void Launchers()
    {
        SLaunchers& l = *m_pLaunchers;
        for (unsigned u = 0; u < c_uLaunchers; ++u)
        {
            // The schedule: a fire time crossed in this frame, across the period's wrap too.
            float const t0 = l.m_afTimer[u];
            float t1 = t0 + c_fDt;
            if (t1 > c_fFirePeriod)
            {
                t1 -= c_fFirePeriod;
                if (t1 > c_fFireTime || t0 < c_fFireTime)
                {
                    Fire(u);
                }
            }
            else if (t0 < c_fFireTime && c_fFireTime < t1)
            {
                Fire(u);
            }
            l.m_afTimer[u] = t1;
            // The rolls.
            float const fLength = l.m_aPaths[u].m_fTotal;
            for (int i = int(l.m_au8ActiveCount[u]) - 1; i >= 0; --i)
            {
                uint8_t const b = l.m_au8Active[u][i];
                float& rfSpeed = l.m_afSpeed[u][b];
                CVector3& rvDirection = l.m_avDirection[u][b];
                rfSpeed = rvDirection.y > 0.0f ? std::max(rfSpeed - c_fClimb * c_fDt, c_fStartSpeed)
                                               : std::min(rfSpeed + c_fDescent * c_fDt, c_fMaxSpeed);
                float& rfDistance = l.m_afDistance[u][b];
                rfDistance += rfSpeed * c_fDt;
                if (rfDistance > fLength)
                {
                    Kill(u, unsigned(i));
                    continue;
                }
                CVector3 p, v;
                l.m_aPaths[u].At(rfDistance, p, v);
                CMatrix34& rRoot = l.m_aRoot[u][b];
                rRoot.pos = {p.x, p.y, p.z};
                if (v.y > 0.0f && rvDirection.y <= 0.0f)
                {
                    l.m_afPop[u][b] = c_fDt;
                    l.m_fPitches += 0.8f + float(KRand() & 0xFFFF) / 65535.0f * (1.2f - 0.8f);
                }
                rvDirection = v;
                CVector3 vFace = std::fabs(v.y) >= 0.99f ? CVector3(rRoot.at.x, rRoot.at.y, rRoot.at.z) : v;
                rRoot.SetLocalAtWithRespectToUp(Flat(vFace), CVector3(0.0f, 1.0f, 0.0f));
                LwMatrix& rMesh = l.m_aMesh[u][b];
                LwV3d const vKeep = rMesh.pos;
                LwV3d const vAxis = {1.0f, 0.0f, 0.0f};
                LwMatrixRotate(&rMesh, &vAxis, rfSpeed / c_fBarrelRadius * c_fDt * c_fRadToDeg, lwCOMBINEPOSTCONCAT);
                rMesh.pos = vKeep;
            }
            // The bounces' squash.
            for (int i = int(l.m_au8ActiveCount[u]) - 1; i >= 0; --i)
            {
                uint8_t const b = l.m_au8Active[u][i];
                float& rfPop = l.m_afPop[u][b];
                if (rfPop <= 0.0f)
                {
                    continue;
                }
                if (rfPop < c_fPopDuration)
                {
                    float const s = PopScale(rfPop);
                    CMatrix34& rRoot = l.m_aRoot[u][b];
                    for (float* pf : {&rRoot.up.x, &rRoot.up.y, &rRoot.up.z})
                    {
                        *pf *= s;
                    }
                    for (float* pf : {&rRoot.at.x, &rRoot.at.y, &rRoot.at.z})
                    {
                        *pf *= 2.0f - s;
                    }
                    rfPop += c_fDt;
                }
                else
                {
                    rfPop = 0.0f;
                }
            }
        }
    }

    CGround m_Ground;
    khero::CTestHero m_Rider;
    khero::CTestHero m_Hero;
    std::unique_ptr<SPlatforms> m_pPlatforms{new SPlatforms};
    std::unique_ptr<SLaunchers> m_pLaunchers{new SLaunchers};
    std::unique_ptr<SCatapults> m_pCatapults{new SCatapults};
    std::unique_ptr<SDoors> m_pDoors{new SDoors};
    std::unique_ptr<SCars> m_pCars{new SCars};
    std::unique_ptr<SBridges> m_pBridges{new SBridges};
    std::unique_ptr<SBumpers> m_pBumpers{new SBumpers{}};
};
}  // namespace floorframe

bool Near(float a_fA, float a_fB)
{
    return std::fabs(a_fA - a_fB) <= 1e-3f * std::max(1.0f, std::fabs(a_fA));
}

// Whether both sides place every platform and every rolling barrel alike
// over ten seconds of frames.
bool SameFrames()
{
    SOurs ours;
    floorframe::SFloor floor;
    floor.m_Hero.m_GroundContact.m_pMesh = &floor.m_Ground;
    floor.m_Hero.m_u8HeroIndex = 1;
    floor.m_Hero.m_vPosition = ours.m_Hero.m_vPosition;
    floor.m_Hero.m_u32ControlFlags = ours.m_Hero.m_u32ControlFlags;
    floor.m_Hero.m_Tuning.m_fWaterLineHeight = ours.m_Hero.m_Tuning.m_fWaterLineHeight;
    for (int f = 0; f < 600; ++f)
    {
        ours.Frame();
        floor.Frame();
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
            if (ours.m_Launchers[u].m_ucActiveCount != floor.m_pLaunchers->m_au8ActiveCount[u])
            {
                return false;
            }
        }
        for (unsigned u = 0; u < c_uCars; ++u)
        {
            LwMatrix const& m = ours.m_Cabins[u].LocalMatrix();
            CMatrix34 const& n = floor.m_pCars->m_aCabin[u];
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
    if (floor.m_pBridges->m_uOpened < c_uBridges)
    {
        return false;  // some bridge never unfolded: nothing compared
    }
    if (ours.m_Catapults[0].m_uiTurns == 0)
    {
        return false;  // the winding never got a turn: nothing compared
    }
    return ours.m_Outlet.m_uExplosions == floor.m_pLaunchers->m_uExplosions && ours.m_Outlet.m_uExplosions > 0 &&
           ours.m_Launchers[0].m_ucActiveCount == c_uBarrels;
}

void BM_MecaFrame(benchmark::State& a_rState)
{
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
        long const lBefore = g_lCountedAllocations;
        s.Frame();
        lAllocations += g_lCountedAllocations - lBefore;
        ++lFrames;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
}
BENCHMARK(BM_MecaFrame)->Unit(benchmark::kMicrosecond);

void BM_Floor_MecaFrame(benchmark::State& a_rState)
{
    kgl::CGraphicWorld world;
    floorframe::SFloor s;
    s.m_Hero.m_GroundContact.m_pMesh = &s.m_Ground;
    s.m_Hero.m_u8HeroIndex = 1;
    s.m_Hero.m_vPosition = CVector3(20.0f, 0.0f, 25.0f);
    s.m_Hero.m_u32ControlFlags |= 1u << 8;
    s.m_Hero.m_Tuning.m_fWaterLineHeight = 2.0f;
    for (int f = 0; f < 600; ++f)
    {
        s.Frame();
    }
    long lAllocations = 0, lFrames = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        s.Frame();
        lAllocations += g_lCountedAllocations - lBefore;
        ++lFrames;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
}
BENCHMARK(BM_Floor_MecaFrame)->Unit(benchmark::kMicrosecond);
}  // namespace
