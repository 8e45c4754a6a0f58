// The mechanism frame benchmark's scene, shared by both of its sides: how
// many machines of each kind, their paths and settings, the level logic
// that keeps them busy, the world as the machines see it (an outlet) and the
// zones the doors watch. Benchmarks only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>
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

namespace kmecaframe
{
constexpr unsigned c_uPlatforms = 50;  // with the 30 pushed objects and water works, the 20 stones and counters: 300 machines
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
inline std::vector<CVector3> PlatformPoints(unsigned a_u)
{
    float const x = float(a_u % 10) * 6.0f, z = float(a_u / 10) * 6.0f;
    return {CVector3(x, 0.0f, z), CVector3(x + 3.0f, 0.0f, z + 2.0f), CVector3(x + 4.0f, 0.0f, z + 5.0f)};
}
// Each launcher's path: down a slope, up a ramp (the bounce) and down again.
inline std::vector<CVector3> LauncherPoints(unsigned a_u)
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
inline void SetUpPlatform(CKHkPlatform& a_rP, unsigned a_u)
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
inline CVector3 CatapultPlace(unsigned a_u)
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
inline void Drive(CKHkBumper& a_rBumper)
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
inline uint32_t ZoneBits(unsigned a_uFrame)
{
    unsigned const u = a_uFrame % c_uZoneCycle;
    return u == 0 ? CKDetectorBase::eFlagEntered | CKDetectorBase::eFlagInside
         : u < 40 ? uint32_t(CKDetectorBase::eFlagInside)
         : u == 40 ? uint32_t(CKDetectorBase::eFlagLeft)
                   : 0u;
}
// Zone A of pair p of door d, and zone B 39 frames later (crossed from A to B).
inline unsigned ZonePhase(unsigned a_uDoor, unsigned a_uPair, bool a_bB)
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
inline float PlankSpeed(unsigned a_uBridge)
{
    return 1.5f + 0.1f * float(a_uBridge);
}

// The level logic's part: a folded bridge is unfolded, an open one folded back.
inline void Drive(CKHkFoldawayBridge& a_rBridge)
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
inline std::vector<CVector3> CablePoints(unsigned a_u)
{
    float const z = 100.0f + float(a_u) * 5.0f;
    return {CVector3(0, 20, z), CVector3(15, 18, z + 2.0f), CVector3(30, 16, z)};
}
constexpr float c_fFlag = 0.5f, c_fCarSpeed = 4.0f, c_fCarAcceleration = 2.0f;
constexpr float c_fCarStiffness = -8.0f, c_fRiderStiffness = -2.0f, c_fCarDamping = 1.5f, c_fCarDrive = 0.5f;
constexpr float c_fCarMaxOffset = 0.6f, c_fUpTurn = 1.0f, c_fAtTurn = 2.0f;
inline float CarStart(unsigned a_u)
{
    return 1.0f + float(a_u);
}
inline void Drive(CKHkTelepher& a_rCar)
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

}  // namespace kmecaframe
