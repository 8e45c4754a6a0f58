// The first machines together on one small level, played from a recorded
// input script: Corlan boards the catapult, Grummet strikes its palette
// until the winch has wound, Corlan flies the full path and lands; the
// bumper inflates on its message and throws Grummet, who steers; Corlan
// rides the floating ping-pong platform over the pool and tilts it; the
// launcher's barrels roll down the slope, bounce and explode. Each frame's
// node matrices, states, sounds, triggers, vibrations, camera sectors and
// obstacle calls match the reviewed trace beside this test (written anew
// with Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Bumper/CKHkBumper.h"
#include "Commun/K/KMeca/Bumper/KTestBumper.h"
#include "Commun/K/KMeca/Catapult/CKHkCatapult.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/KTestMecaTrace.h"
#include "Commun/K/KMeca/Outlet/KTestMecaOutlet.h"
#include "Commun/K/KMeca/Platform/CKHkPlatform.h"
#include "Commun/K/KMeca/RollingBarrel/CKHkRollingBarrel.h"
#include "Commun/K/KMeca/RollingBarrel/KTestRollingBarrel.h"
#include "K/KCore/CGround.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"

char const* qTestSourceDir();

namespace
{
constexpr float c_fDt = 1.0f / 30.0f;
constexpr float c_fHeroRadius = 0.5f;
constexpr float c_fWater = 0.5f;  // the pool's surface, under the platform's run
constexpr float c_fPoolFrom = 13.0f;
constexpr float c_fPoolTo = 27.0f;
constexpr unsigned short c_usPlatformPingPong = 0x900 | CKHkPlatform::eMsgPingPong;

// One stretch of the recorded input: a hero's stick (direction and speed),
// a jump held, the action key and the switch key stroked on its first frame,
// and the level logic's message to a machine sent on its first frame.
struct SInput
{
    int m_iFrames;
    int m_iHero;  // whose stick; the other stands still
    float m_fX, m_fZ, m_fSpeed;
    bool m_bJump = false;
    bool m_bAction = false;
    bool m_bSwitch = false;
    char m_cMachine = 0;  // 'b' bumper, 'p' platform, 'r' barrels, 's' barrels stop
};

std::vector<SInput> const& Script()
{
    static std::vector<SInput> const s = {
        {4, 0, 0, 0, 0, false, false, false, 'r'},  // the launcher's schedule on
        {25, 0, 0, 1, 3},                           // Corlan walks to the catapult's entrance
        {5, 0, 0, 0, 0, false, true},               // and takes the offer: seated, wound up
        {40, 1, 0, 0, 0},                           // the reception, then Grummet is the player
        // Grummet strikes the palette three times, 0.6 s apart.
        {4, 1, -1, 0, 3}, {4, 1, 1, 0, 3}, {10, 1, 0, 0, 0},
        {4, 1, -1, 0, 3}, {4, 1, 1, 0, 3}, {10, 1, 0, 0, 0},
        {4, 1, -1, 0, 3}, {4, 1, 1, 0, 3}, {10, 1, 0, 0, 0},
        {60, 1, 0, 0, 0, false, false, false, 'b'},  // the winch winds on; the bumper inflates meanwhile
        {170, 1, 0, 0, 0, false, false, false, 's'},  // the arm swings, Corlan flies; the launcher stops
        {5, 0, 0, 0, 0, false, false, true},          // landed: the player switches to Grummet
        {25, 1, 0, 1, 3},                             // who walks up to the bumper
        {3, 1, 0, 1, 3, true},                        // and jumps onto it
        {2, 1, 0, 0, 0},                              // the bounce: offered a throw
        {5, 1, 0, 0, 0, false, true},                 // takes the offer: thrown
        {25, 1, 1, 1, 1},                             // steering during the throw
        {60, 1, 0, 0, 0},                             // landed
        {5, 1, 0, 0, 0, false, false, true},          // the player back on Corlan
        {30, 0, 1, 0, 3},                             // who walks onto the platform's deck
        {10, 0, 0, 0, 0, false, false, false, 'p'},   // and it sets off, ping-pong
        {8, 0, 0, -1, 1},                             // a step sideways, off its centre line
        {360, 0, 0, 0, 0},                            // riding there and back
    };
    return s;
}

// One entry a frame: the strokes and the message on a stretch's first frame only.
std::vector<SInput> ScriptFrames()
{
    std::vector<SInput> frames;
    for (SInput const& s : Script())
    {
        for (int i = 0; i < s.m_iFrames; ++i)
        {
            SInput f = s;
            f.m_bAction = s.m_bAction && i == 0;
            f.m_bSwitch = s.m_bSwitch && i == 0;
            f.m_cMachine = i == 0 ? s.m_cMachine : 0;
            frames.push_back(f);
        }
    }
    return frames;
}

// The recording outlet on the level: contacts by where the heroes stand,
// the pool's surface, each machine's sounds and camera sector by name, the
// heroes' sticks from the script, and the last offer each hero heard (kept
// until the hero takes it).
class CSceneOutlet : public kmeca::CRecordingOutlet
{
public:
    unsigned Contacts(IKBoundingVolume* a_pVolume, SMecaContact* a_pOut, unsigned a_uMax) override
    {
        CVector3 const c(a_pVolume->WorldMatrix().pos);
        float const fRadius = static_cast<CKBoundingSphere*>(a_pVolume)->m_fRadius;
        unsigned uCount = 0;
        for (IKHkHero* pHero : m_Heroes)
        {
            CVector3 const h = pHero->ExtGetPos();
            bool const bTouches = std::hypot(h.x - c.x, h.z - c.z) < fRadius + c_fHeroRadius &&
                                  std::fabs(h.y - c.y) < fRadius + 2.0f * c_fHeroRadius;
            if (bTouches && uCount < a_uMax)
            {
                a_pOut[uCount++] = {pHero, nullptr, h};
            }
        }
        return uCount;
    }
    unsigned SendToHero(IKHkHero* a_pHero, unsigned short a_usMessage, void* a_pData) override
    {
        if (a_usMessage == c_usOffer)
        {
            m_Offers[a_pHero->ExtGetIndex()] = *static_cast<IKSerializable**>(a_pData);
        }
        return CRecordingOutlet::SendToHero(a_pHero, a_usMessage, a_pData);
    }
    CVector3 StickDirection(IKHkHero* a_pHero) override
    {
        return a_pHero ? m_aSticks[a_pHero->ExtGetIndex() & 1] : CVector3();
    }
    bool GroundHeight(CVector3 const& a_vPoint, float& a_rfHeight) override
    {
        a_rfHeight = a_vPoint.x > c_fPoolFrom && a_vPoint.x < c_fPoolTo ? c_fWater : 0.0f;
        return true;
    }
    float WaterHeight(ICollisionMesh const*) override { return c_fWater; }

    void PlaySound(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, bool a_bLoop) override
    {
        CRecordingOutlet::PlaySound(a_pSounds, a_uIndex, a_bLoop);
        Name(a_pSounds, a_uIndex, a_bLoop);
    }
    void PlaySoundAt(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, CVector3 const& a_vAt, float a_fPitch) override
    {
        CRecordingOutlet::PlaySoundAt(a_pSounds, a_uIndex, a_vAt, a_fPitch);
        Name(a_pSounds, a_uIndex, false);
    }
    void PlayPitched(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, float a_fPitch, bool a_bLoop) override
    {
        CRecordingOutlet::PlayPitched(a_pSounds, a_uIndex, a_fPitch, a_bLoop);
        Name(a_pSounds, a_uIndex, a_bLoop);
    }
    void PlayOnNode(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, CSGLeaf* a_pNode, float a_fPitch, float a_fMin,
                    float a_fMax, float a_fVolume) override
    {
        CRecordingOutlet::PlayOnNode(a_pSounds, a_uIndex, a_pNode, a_fPitch, a_fMin, a_fMax, a_fVolume);
        Name(a_pSounds, a_uIndex, false);
    }
    void StopSound(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex) override
    {
        CRecordingOutlet::StopSound(a_pSounds, a_uIndex);
        m_Looping.erase({a_pSounds, a_uIndex});
        m_Log.back() = m_Names[a_pSounds] + " " + m_Log.back();
    }
    bool IsSoundPlaying(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex) override
    {
        return m_Looping.count({a_pSounds, a_uIndex}) != 0;
    }
    // Changes only: the machines keep telling a sector what it already is.
    void SetCameraSector(CKCameraSector* a_pSector, bool a_bActive) override
    {
        if (m_Cameras[a_pSector] != a_bActive)
        {
            m_Log.push_back("camera " + m_Names[a_pSector] + (a_bActive ? " on" : " off"));
        }
        m_Cameras[a_pSector] = a_bActive;
    }

    std::map<void const*, std::string> m_Names;
    std::map<uint8_t, IKSerializable*> m_Offers;
    CVector3 m_aSticks[2];

private:
    void Name(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, bool a_bLoop)
    {
        if (a_bLoop)
        {
            m_Looping.insert({a_pSounds, a_uIndex});
        }
        m_Log.back() = m_Names[a_pSounds] + " " + m_Log.back();
    }
    std::set<std::pair<CKSoundDictionaryID*, unsigned>> m_Looping;
    std::map<void const*, bool> m_Cameras;
};

// The inflate curve rises past 1 and settles; the deflate one sinks to 0.3;
// impact and ejection dip the membrane and bring it back.
std::vector<kmeca::SKeys> const& BumperCurves()
{
    static std::vector<kmeca::SKeys> const s_Curves = {
        {{0.0f, 0.0f}, {1.0f, 1.2f}, {2.0f, 1.0f}},
        {{0.0f, 1.0f}, {2.0f, 0.3f}},
        {{0.0f, 1.0f}, {0.5f, 0.6f}, {2.0f, 1.0f}},
        {{0.0f, 1.0f}, {0.3f, 0.5f}, {2.0f, 1.0f}},
    };
    return s_Curves;
}

class CMachinesSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::srand(11);
        PutNode(m_Root, CVector3());
        m_World.m_World.m_pPages->SetCommunSectorRootNode(&m_Root);
        MakeHeroes();
        MakeCatapult();
        MakeBumper();
        MakePlatform();
        MakeLauncher();
    }
    void TearDown() override
    {
        m_Launcher.Stop();
        for (CAnimationDictionary* p : {&m_CatapultAnims, &m_HeroAnims})
        {
            p->m_ppAnimations = nullptr;
            p->m_u32Count = 0;
        }
        for (int h = 0; h < 2; ++h)
        {
            m_aHeroes[h].m_apRefs[1] = nullptr;
            if (CSGBranch* pParent = m_aHeroNodes[h].m_pParent)
            {
                pParent->DetachChild(&m_aHeroNodes[h]);
            }
        }
        m_World.m_World.m_pPages->SetCommunSectorRootNode(nullptr);
    }

    void MakeHeroes()
    {
        for (unsigned i = 0; i < 6; ++i)
        {
            m_aAnims[i].duration = i == 3 ? 4.0f : 1.0f;
            m_apAnims[i] = &m_aAnims[i];
        }
        for (CAnimationDictionary* p : {&m_CatapultAnims, &m_HeroAnims})
        {
            p->m_ppAnimations = m_apAnims;
            p->m_u32Count = 6;
        }
        CVector3 const avStart[2] = {CVector3(0.0f, 0.0f, -4.0f), CVector3(3.45f, 0.0f, 0.0f)};
        for (uint8_t i = 0; i < 2; ++i)
        {
            khero::CTestHero& hero = m_aHeroes[i];
            hero.m_bLog = false;
            hero.m_u8HeroIndex = i;
            hero.m_Tuning.m_fWaterLineHeight = 1.0f;
            hero.m_vPosition = avStart[i];
            hero.m_apRefs[1] = &m_aHeroNodes[i];
            PutNode(m_aHeroNodes[i], avStart[i]);
            m_Outlet.m_Heroes.push_back(&hero);
        }
        m_Outlet.m_pPlayer = &m_aHeroes[0];
        m_Outlet.m_u8Hitter = 1;
        m_Outlet.m_u8Rider = 0;
        m_Outlet.m_bObstacleNode = true;
    }

    // At the origin: the entrance behind it, the palette to its right, the
    // seat above; the full path up over a hill to (10, 0, 0), the short one
    // a hop back.
    void MakeCatapult()
    {
        m_Outlet.m_Names[&m_CatapultSounds] = "catapult";
        m_Outlet.m_Names[&m_CatapultCamera] = "catapult";
        m_Outlet.m_Names[static_cast<IKSerializable*>(&m_Catapult)] = "catapult";
        PutVolume(m_Entrance, CVector3(0.0f, 0.0f, -1.0f), 0.5f);
        PutVolume(m_PaletteVolume, CVector3(2.0f, 0.5f, 0.0f), 0.6f);
        EXPECT_TRUE(kmeca::LoadTestLine(m_FlightLine, {CVector3(0, 1, 0), CVector3(5, 5, 0), CVector3(10, 0, 0)}));
        EXPECT_TRUE(kmeca::LoadTestLine(m_ShortLine, {CVector3(0, 1, 0), CVector3(0, 0, -2)}));
        m_FlightPath.m_pPath = &m_FlightLine;
        m_ShortPath.m_pPath = &m_ShortLine;
        PutNode(m_CatapultNode, CVector3());
        PutNode(m_WinchNode, CVector3(1.0f, 0.5f, 0.0f));
        PutNode(m_PaletteNode, CVector3(2.0f, 0.5f, 0.0f));
        CKHkCatapult& c = m_Catapult;
        c.m_pOutlet = &m_Outlet;
        c.m_apRefs[1] = &m_CatapultNode;
        c.m_pWinchNode = &m_WinchNode;
        c.m_pPaletteNode = &m_PaletteNode;
        c.m_pCatapultAnims = &m_CatapultAnims;
        c.m_pWinchAnims = &m_CatapultAnims;
        c.m_pHeroAnims = &m_HeroAnims;
        c.m_pEntranceVolume = &m_Entrance;
        c.m_pPaletteVolume = &m_PaletteVolume;
        c.m_pPath = &m_FlightPath;
        c.m_pShortPath = &m_ShortPath;
        c.m_pSounds = &m_CatapultSounds;
        c.m_pCameraSector = &m_CatapultCamera;
        m_Seat.m_pNode = &m_CatapultNode;
        m_Seat.m_v3Offset = CVector3(0.0f, 0.8f, -0.3f);
        c.m_pHotSpot = &m_Seat;
        c.m_uiRiderIndex = 0;
        c.m_uiTurnsToLaunch = 3;
        c.m_fHitImpulse = 8.0f;
        c.m_fUnwindSpeed = 2.0f;
        c.m_fMaxSpeed = 6.0f;
        c.m_fMinSpeed = 2.0f;
        c.m_fAcceleration = 4.0f;
        c.m_fDeceleration = 4.0f;
        c.m_fLeaderMaxDistance = 6.0f;
        c.m_iContextualAction = 7;
        m_Outlet.m_Triggers = {{&c.m_oEnterTrigger, "catapult enter trigger"},
                               {&c.m_oLandTrigger, "catapult land trigger"},
                               {&m_Bumper.m_oLandTrigger, "bumper land trigger"},
                               {&m_Platform.m_oEndTrigger, "platform end trigger"},
                               {&m_Platform.m_oStartTrigger, "platform start trigger"}};
        c.Start();
        c.ResetCatapult();
        c.ForceState(CKHkCatapult::eStatique);
    }

    // Ahead of Grummet's palette: served hero Grummet, thrown up and over
    // along z; the stick steers by up to a tenth of the path's length.
    void MakeBumper()
    {
        m_Outlet.m_Names[&m_BumperSounds] = "bumper";
        m_Outlet.m_Names[&m_BumperCamera] = "bumper";
        m_Outlet.m_Names[static_cast<IKSerializable*>(&m_Bumper)] = "bumper";
        CKTestMemFile file;
        EXPECT_TRUE(kmeca::WriteBumperCpnt(&file, eSerializationLevel, BumperCurves()));
        CKTestMemFile in(file.m_Bytes);
        EXPECT_EQ(m_BumperCpnt.Load(&in, eSerializationLevel), 1);
        m_BumperCpnt.m_uiHeroIndex = 1;
        m_BumperCpnt.m_fSteerFactor = 1.0f;
        m_BumperCpnt.m_pSounds = &m_BumperSounds;
        EXPECT_TRUE(kmeca::LoadTestLine(m_BumperLine,
                                        {CVector3(3.45f, 1, 4.05f), CVector3(3.45f, 4, 9), CVector3(3.45f, 0, 14)}));
        m_BumperPath.m_pPath = &m_BumperLine;
        PutNode(m_BumperNode, CVector3(3.45f, 0.0f, 4.05f));
        PutNode(m_MembraneNode, CVector3(3.45f, 0.3f, 4.05f));
        PutVolume(m_BumperBody, CVector3(3.45f, 0.3f, 4.05f), 0.7f);
        PutVolume(m_BumperJump, CVector3(3.45f, 0.5f, 4.05f), 0.8f);
        CKHkBumper& b = m_Bumper;
        b.m_pOutlet = &m_Outlet;
        b.m_apRefs[1] = &m_BumperNode;
        b.m_pMembraneNode = &m_MembraneNode;
        b.m_pBumperCpnt = &m_BumperCpnt;
        b.m_pPath = &m_BumperPath;
        b.m_pBodyVolume = &m_BumperBody;
        b.m_pJumpVolume = &m_BumperJump;
        b.m_pCameraSector = &m_BumperCamera;
        b.m_fBodyRadius = 1.25f;
        b.m_fMaxSpeed = 8.0f;
        b.m_fMinSpeed = 3.0f;
        b.m_fAcceleration = 4.0f;
        b.m_fDeceleration = 4.0f;
        b.Start();
        b.ModuleInit_StateDegonfle();
    }

    // Over the pool from x = 14 to 24, floating on its surface, aligned with
    // its run, tilted by the player's hero on its deck; a footprint in path
    // finding that moves with it.
    void MakePlatform()
    {
        m_Outlet.m_Names[&m_PlatformSounds] = "platform";
        PutNode(m_PlatformNode, CVector3());
        CKHkPlatform& p = m_Platform;
        p.m_pOutlet = &m_Outlet;
        p.m_apRefs[1] = &m_PlatformNode;
        p.m_pGroundMesh = &m_Deck;
        p.m_pSounds = &m_PlatformSounds;
        p.m_u32Flags = CKHkPlatform::eFlagFollowGround | CKHkPlatform::eFlagAlign | CKHkPlatform::eFlagTiltSide |
                       CKHkPlatform::eFlagTiltForward | CKHkPlatform::eFlagObstacleInitial;
        p.m_fLength = 10.0f;
        p.m_fForwardSpeed = 3.0f;
        p.m_fBackwardSpeed = 4.0f;
        p.m_fAccelDistance = 2.0f;
        p.m_fDecelDistance = 2.0f;
        p.m_fPauseTime = 1.0f;
        p.m_fTiltGainX = 8.0f;
        p.m_fTiltGainZ = 8.0f;
        p.m_fMaxTiltX = 10.0f;
        p.m_fMaxTiltZ = 10.0f;
        p.m_fTiltSpeed = 3.0f;
        p.m_fAlignSpeed = 2.0f;
        p.m_vLineStart = CVector3(14.0f, c_fWater, 0.0f);
        p.m_vLineVector = CVector3(10.0f, 0.0f, 0.0f);
        p.m_fObstacleHalfWidth = 1.5f;
        p.m_fObstacleHalfDepth = 1.5f;
        p.InitVariables();
        p.TeleportTo(p.m_fDistance, false);
        p.Update(&m_Clock);  // afloat before anyone comes
        m_Outlet.m_Log.clear();
    }

    // Up the slope at x = -10: down 6 over 8, a level stretch, then a climb
    // that makes the barrels bounce; a pool of four barrels with their nodes.
    void MakeLauncher()
    {
        std::vector<IKSerializable*> refs;
        for (int i = 0; i < 4; ++i)
        {
            m_Outlet.m_Names[&m_aBarrelSounds[i]] = "barrel";
            refs.insert(refs.end(), {&m_aBarrelRoots[i], &m_aBarrelMeshes[i], &m_aBarrelVolumes[i], &m_aBarrelSounds[i]});
        }
        CKTestMemFile file;
        EXPECT_TRUE(kmeca::WriteBarrelCpnt(&file, eSerializationLevel, 4, refs, 3, {0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}));
        CKTestMemFile in(file.m_Bytes);
        EXPECT_EQ(m_BarrelCpnt.Load(&in, eSerializationLevel), 1);
        m_BarrelCpnt.PostLoad(eSerializationLevel);
        EXPECT_TRUE(kmeca::LoadTestLine(
            m_SlopeLine, {CVector3(-10, 6, 0), CVector3(-10, 0, 8), CVector3(-10, 0, 10), CVector3(-10, 1.5f, 13)}));
        m_SlopePath.m_pPath = &m_SlopeLine;
        CKHkRollingBarrel& l = m_Launcher;
        l.m_pOutlet = &m_Outlet;
        l.m_pBarrelCpnt = &m_BarrelCpnt;
        l.m_pPath = &m_SlopePath;
        l.m_fPeriod = 2.0f;
        l.m_pfFireTimes = new float[2]{0.5f, 1.5f};
        l.m_uiFireTimeCapacity = l.m_uiFireTimeCount = 2;
        l.m_fStartSpeed = 2.0f;
        l.m_fMaxSpeed = 7.0f;
        l.m_fClimbDeceleration = 3.0f;
        l.m_fDescentAcceleration = 3.0f;
        l.Start();
    }

    // Every node put here hangs on nothing or on the root at rest, so its
    // world matrix is its local one.
    static void PutNode(CSGLeaf& a_rNode, CVector3 const& a_vAt)
    {
        a_rNode.SetLocalMatrixToIdentity();
        a_rNode.LocalMatrix().pos = {a_vAt.x, a_vAt.y, a_vAt.z};
        a_rNode.WorldMatrix() = a_rNode.LocalMatrix();
    }
    static void PutVolume(CKBoundingSphere& a_rVolume, CVector3 const& a_vAt, float a_fRadius)
    {
        a_rVolume.WorldMatrix().pos = {a_vAt.x, a_vAt.y, a_vAt.z};
        a_rVolume.m_fRadius = a_fRadius;
    }

    // The heroes' side of a frame: a free hero walks by its stick, stands on
    // the ground, the pool or the platform's deck (carried by it), hops while
    // the jump is held; a hero held by a machine is where its node is put.
    void MoveHeroes(SInput const& a_In, CVector3 const& a_vDeckMove)
    {
        for (int h = 0; h < 2; ++h)
        {
            khero::CTestHero& hero = m_aHeroes[h];
            CSGLeaf& node = m_aHeroNodes[h];
            bool const bOwn = a_In.m_iHero == h;
            m_Outlet.m_aSticks[h] = bOwn ? CVector3(a_In.m_fX, 0.0f, a_In.m_fZ) : CVector3();
            if (hero.ExtGetExternController())
            {
                node.ForceWorldMatrixUpdate();
                hero.m_vPosition = CVector3(node.WorldMatrix().pos);
                continue;
            }
            bool const bOnDeck = hero.m_GroundContact.m_pMesh == &m_Deck;
            if (bOnDeck)
            {
                hero.m_vPosition = Add(hero.m_vPosition, a_vDeckMove);
            }
            if (bOwn)
            {
                hero.m_vPosition.x += a_In.m_fX * a_In.m_fSpeed * c_fDt;
                hero.m_vPosition.z += a_In.m_fZ * a_In.m_fSpeed * c_fDt;
            }
            CVector3 const vDeck(m_PlatformNode.WorldMatrix().pos);
            bool const bDeck = std::fabs(hero.m_vPosition.x - vDeck.x) < 1.5f &&
                               std::fabs(hero.m_vPosition.z - vDeck.z) < 1.5f;
            float fGround = 0.0f;
            m_Outlet.GroundHeight(hero.m_vPosition, fGround);
            fGround = bDeck ? vDeck.y : fGround;
            bool const bJump = bOwn && a_In.m_bJump;
            hero.m_vPosition.y = fGround + (bJump ? 1.0f : 0.0f);
            hero.m_u32DynamicFlags = bJump ? (hero.m_u32DynamicFlags | IKHkHero::eDynInAir)
                                           : (hero.m_u32DynamicFlags & ~uint32_t(IKHkHero::eDynInAir));
            hero.m_GroundContact.m_pMesh = bDeck ? &m_Deck : nullptr;
            bool const bFeetIn = hero.m_vPosition.y <= c_fWater && hero.m_vPosition.x > c_fPoolFrom &&
                                 hero.m_vPosition.x < c_fPoolTo;
            hero.m_u32ControlFlags = bFeetIn ? (hero.m_u32ControlFlags | (1u << 8)) : (hero.m_u32ControlFlags & ~(1u << 8));
            PutNode(node, hero.m_vPosition);
        }
    }
    static CVector3 Add(CVector3 const& a_v, CVector3 const& a_w) { return CVector3(a_v.x + a_w.x, a_v.y + a_w.y, a_v.z + a_w.z); }

    // The strokes of the frame: the action key grants control to what
    // offered itself to the player's hero; the switch key changes the player
    // unless a machine holds the switch; the level logic's message.
    void Strokes(SInput const& a_In)
    {
        IKHkHero* pPlayer = m_Outlet.m_pPlayer;
        if (a_In.m_bAction && pPlayer && m_Outlet.m_Offers.count(pPlayer->ExtGetIndex()))
        {
            IKSerializable* pOffered = m_Outlet.m_Offers[pPlayer->ExtGetIndex()];
            m_Outlet.m_Log.push_back("action " + m_Outlet.m_Names[pOffered]);
            m_Outlet.m_Offers.erase(pPlayer->ExtGetIndex());
            EXPECT_EQ(pOffered->MessageProc(CKHkCatapult::c_usTakeControl, pPlayer), 0u);
        }
        if (a_In.m_bSwitch && !m_Outlet.m_bSwitchDisabled)
        {
            m_Outlet.m_pPlayer = &m_aHeroes[1 - pPlayer->ExtGetIndex()];
            m_Outlet.m_Log.push_back("switch");
        }
        switch (a_In.m_cMachine)
        {
            case 'b': EXPECT_EQ(m_Bumper.MessageProc(CKHkBumper::c_usInflate, nullptr), 0u); break;
            case 'p': EXPECT_EQ(m_Platform.MessageProc(c_usPlatformPingPong, nullptr), 0u); break;
            case 'r': EXPECT_EQ(m_Launcher.MessageProc(CKHkRollingBarrel::c_usStartSchedule, nullptr), 0u); break;
            case 's': EXPECT_EQ(m_Launcher.MessageProc(CKHkRollingBarrel::c_usStopSchedule, nullptr), 0u); break;
            default: break;
        }
    }

    // One line a frame: the player; per hero its node and ground; the
    // catapult's state, winch, turns and palette; the bumper's state and
    // membrane; the platform's mode and node; each rolling barrel's distance,
    // speed and nodes; then what the machines did this frame.
    std::string Line(int a_iFrame)
    {
        std::string s;
        kmeca::PutTrace(s, "%3.0f", a_iFrame);
        kmeca::PutTrace(s, " P%.0f", m_Outlet.m_pPlayer ? m_Outlet.m_pPlayer->ExtGetIndex() : 9.0);
        for (int h = 0; h < 2; ++h)
        {
            khero::CTestHero const& hero = m_aHeroes[h];
            s += h ? " | g" : " | c";
            s += hero.ExtGetExternController() ? "*" : "";
            s += hero.m_GroundContact.m_pMesh == &m_Deck ? "d" : "";
            LwMatrix const& m = m_aHeroNodes[h].WorldMatrix();
            for (float f : {m.pos.x, m.pos.y, m.pos.z, m.at.x, m.at.z})
            {
                kmeca::PutTrace(s, " %.4f", double(f));
            }
        }
        CKHkCatapult const& c = m_Catapult;
        kmeca::PutTrace(s, " | C%.0f", c.GetState());
        kmeca::PutTrace(s, " w %.4f", double(c.m_fWinchAngle));
        kmeca::PutTrace(s, " t %.0f", c.m_uiTurns);
        kmeca::PutTrace(s, " p %.4f", double(m_PaletteNode.LocalMatrix().right.x));
        LwMatrix const& w = m_WinchNode.LocalMatrix();
        kmeca::PutTrace(s, " %.4f", double(w.at.x));
        kmeca::PutTrace(s, " %.4f", double(w.at.z));
        kmeca::PutTrace(s, " | B%.0f", m_Bumper.GetState());
        LwMatrix const& mb = m_MembraneNode.LocalMatrix();
        kmeca::PutTrace(s, " %.4f", double(mb.right.x));
        kmeca::PutTrace(s, " %.4f", double(mb.up.y));
        kmeca::PutTrace(s, " | L%.0f", m_Platform.Mode());
        kmeca::PutTrace(s, " %.4f", double(m_Platform.m_fDistance));
        kmeca::PutTraceMatrix(s, m_PlatformNode.LocalMatrix());
        kmeca::PutTrace(s, " | R%.0f", m_Launcher.m_ucActiveCount);
        for (uint8_t i = 0; i < m_Launcher.m_ucActiveCount; ++i)
        {
            SBarrel const& b = *m_Launcher.m_apActive[i];
            kmeca::PutTrace(s, " [%.4f", double(b.m_fDistance));
            kmeca::PutTrace(s, " %.4f", double(b.m_fSpeed));
            LwMatrix const& r = b.m_pRootNode->LocalMatrix();
            for (float f : {r.pos.x, r.pos.y, r.pos.z})
            {
                kmeca::PutTrace(s, " %.4f", double(f));
            }
            LwMatrix const& mm = b.m_pMeshNode->LocalMatrix();
            kmeca::PutTrace(s, " %.4f", double(mm.up.y));
            kmeca::PutTrace(s, " %.4f]", double(mm.up.z));
        }
        for (std::string const& sEvent : m_Outlet.m_Log)
        {
            s += " ; " + sEvent;
            m_Events.push_back(sEvent);
        }
        m_Outlet.m_Log.clear();
        return s + "\n";
    }

    // A whole frame: the input, the machines in their group's order, the heroes.
    std::string Frame(int a_iFrame, SInput const& a_In)
    {
        Strokes(a_In);
        CVector3 const vDeckBefore(m_PlatformNode.WorldMatrix().pos);
        m_Catapult.Update(&m_Clock);
        m_Bumper.Update(&m_Clock);
        m_Platform.Update(&m_Clock);
        m_PlatformNode.ForceWorldMatrixUpdate();
        m_Launcher.Update(&m_Clock);
        CVector3 const vDeckAfter(m_PlatformNode.WorldMatrix().pos);
        MoveHeroes(a_In, CVector3(vDeckAfter.x - vDeckBefore.x, 0.0f, vDeckAfter.z - vDeckBefore.z));
        return Line(a_iFrame);
    }

    int Count(std::string const& a_sEvent) const { return int(std::count(m_Events.begin(), m_Events.end(), a_sEvent)); }
    int CountStarting(std::string const& a_sStart) const
    {
        return int(std::count_if(m_Events.begin(), m_Events.end(),
                                 [&](std::string const& s) { return s.rfind(a_sStart, 0) == 0; }));
    }

    kgl::CGraphicWorld m_World;
    kgl::CTestAnimClock m_Clock{c_fDt};
    CSGBranch m_Root;  // the common sector root
    CSceneOutlet m_Outlet;
    std::vector<std::string> m_Events;  // every frame's, in order
    khero::CTestHero m_aHeroes[2];
    CAnimatedNode m_aHeroNodes[2];
    CAnimation m_aAnims[6];
    CAnimation* m_apAnims[6] = {};
    CAnimationDictionary m_CatapultAnims;
    CAnimationDictionary m_HeroAnims;

    CAnimatedNode m_CatapultNode;
    CSGHotSpot m_Seat;
    CAnimatedNode m_WinchNode;
    CSGBranch m_PaletteNode;
    CKBoundingSphere m_Entrance;
    CKBoundingSphere m_PaletteVolume;
    CKLine m_FlightLine;
    CKLine m_ShortLine;
    CKFlaggedPath m_FlightPath;
    CKFlaggedPath m_ShortPath;
    CKSoundDictionaryID m_CatapultSounds;
    CKCameraSector m_CatapultCamera;
    CKHkCatapult m_Catapult;

    CKBumperCpnt m_BumperCpnt;
    CSGBranch m_BumperNode;
    CSGBranch m_MembraneNode;
    CKBoundingSphere m_BumperBody;
    CKBoundingSphere m_BumperJump;
    CKLine m_BumperLine;
    CKFlaggedPath m_BumperPath;
    CKSoundDictionaryID m_BumperSounds;
    CKCameraSector m_BumperCamera;
    CKHkBumper m_Bumper;

    CSGBranch m_PlatformNode;
    CGround m_Deck;
    CKSoundDictionaryID m_PlatformSounds;
    CKHkPlatform m_Platform;

    CSGBranch m_aBarrelRoots[4];
    CSGBranch m_aBarrelMeshes[4];
    CKBoundingSphere m_aBarrelVolumes[4];
    CKSoundDictionaryID m_aBarrelSounds[4];
    CKRollingBarrelCpnt m_BarrelCpnt;
    CKLine m_SlopeLine;
    CKFlaggedPath m_SlopePath;
    CKHkRollingBarrel m_Launcher;
};
}  // namespace

TEST_F(CMachinesSceneTest, TheMachinesMatchTheReviewedTrace)
{
    std::vector<SInput> const frames = ScriptFrames();
    std::vector<std::string> lines;
    float fMostTilt = 0.0f;
    float fMostSteered = 0.0f;
    int iSeatedFrames = 0;
    float fLowestDeck = 1e9f;
    CVector3 vCorlanLanded;
    for (int i = 0; i < int(frames.size()); ++i)
    {
        bool const bFlying = m_Catapult.GetState() == CKHkCatapult::eDecollage;
        lines.push_back(Frame(i, frames[size_t(i)]));
        iSeatedFrames += m_Catapult.GetState() == CKHkCatapult::ePreparation &&
                         m_aHeroNodes[0].m_pParent == &m_CatapultNode;
        if (bFlying && m_Catapult.GetState() == CKHkCatapult::eStatique)
        {
            vCorlanLanded = m_aHeroes[0].m_vPosition;
        }
        if (m_aHeroes[1].ExtGetExternController() == &m_Bumper)
        {
            fMostSteered = std::max(fMostSteered, std::fabs(m_aHeroes[1].m_vPosition.x - 3.45f));
        }
        if (m_aHeroes[0].m_GroundContact.m_pMesh == &m_Deck)
        {
            fMostTilt = std::max(fMostTilt, std::fabs(m_PlatformNode.LocalMatrix().at.y));
            fLowestDeck = std::min(fLowestDeck, m_PlatformNode.LocalMatrix().pos.y);
        }
    }

    // What a reviewer checks, whatever the golden file says. The catapult:
    // Corlan seated through the winding, three strikes, three clicks, Corlan
    // thrown from the seat to the full path's end, under the scene root.
    EXPECT_EQ(Count("send 1 1027"), 3);
    EXPECT_EQ(Count("catapult sound 0"), 3);
    EXPECT_EQ(Count("vibrate 180 0.3"), 1);
    EXPECT_NEAR(vCorlanLanded.x, 10.0f, 1e-4f);
    EXPECT_NEAR(vCorlanLanded.y, 0.0f, 1e-4f);
    EXPECT_GT(iSeatedFrames, 100);
    EXPECT_EQ(m_aHeroNodes[0].m_pParent, &m_Root);
    // Each trigger once; both camera sectors on and back off.
    for (char const* sz : {"catapult enter trigger", "catapult land trigger", "bumper land trigger",
                           "platform end trigger", "platform start trigger", "camera catapult on",
                           "camera catapult off", "camera bumper on", "camera bumper off"})
    {
        EXPECT_EQ(Count(sz), 1) << sz;
    }
    // The bumper took Grummet, the stick moved him off the path while held,
    // and, let go, he came back to it and landed at its end.
    EXPECT_EQ(Count("action bumper"), 1);
    EXPECT_GT(fMostSteered, 0.3f);
    EXPECT_NEAR(m_aHeroes[1].m_vPosition.x, 3.45f, 1e-4f);
    EXPECT_NEAR(m_aHeroes[1].m_vPosition.z, 14.0f, 1e-4f);
    // The platform floated on the pool and tilted under Corlan, within its limit.
    EXPECT_EQ(fLowestDeck, c_fWater);
    EXPECT_GT(fMostTilt, 0.05f);
    EXPECT_LT(fMostTilt, std::sin(10.0f * 3.14159265f / 180.0f) + 1e-4f);
    // Every barrel bounced once at the dip and exploded once at the slope's end.
    EXPECT_GE(Count("explode 1 244 -10 2 13"), 3);
    EXPECT_EQ(Count("explode 1 244 -10 2 13"), CountStarting("explode"));
    EXPECT_EQ(Count("barrel sound 0"), CountStarting("explode"));
    EXPECT_EQ(m_Launcher.m_ucActiveCount, 0);

    kmeca::ExpectReviewedTrace(std::string(qTestSourceDir()) + "/KMecaMachinesScene_golden.txt", lines);
}
