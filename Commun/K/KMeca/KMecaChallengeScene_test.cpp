// The level challenges and inputs together on one flat level, played from a
// recorded input script at 10 frames a second: Corlan walks up to a board
// that needs two thrown enemies, its counter's "2" fading in above it; he
// throws two enemies at it, the counter shows "1", then ends (fades out and
// grows); he presses a stone and the second stone of a two-group switch,
// strikes a lever, saves at a checkpoint, mans a one-slot gun, locks one of
// its three targets, fires, turns the sight with the stick and jumps off.
// Each frame's node matrices, hidden flags, geometry alphas, states,
// triggers, HUD calls and shots match the reviewed trace beside this test
// (written anew with Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Counter/CKHkCounter.h"
#include "Commun/K/KMeca/Counter/KTestChallengeWorld.h"
#include "Commun/K/KMeca/Counter/KTestCounter.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTarget.h"
#include "Commun/K/KMeca/EnemyTarget/KTestEnemyTarget.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/LockMachineGun/CKHkLockMachineGun.h"
#include "Commun/K/KMeca/LockMachineGun/KTestLockMachineGun.h"
#include "Commun/K/KMeca/Switch/CKHkActivator.h"
#include "Commun/K/KMeca/Switch/CKHkCheckPoint.h"
#include "Commun/K/KMeca/Switch/CKHkPressionStone.h"
#include "Commun/K/KMeca/Switch/CKHkSwitch.h"
#include "Commun/K/KMeca/Switch/KTestSwitch.h"
#include "Commun/K/KProjectiles/CKProjectileTypeBallisticPFX.h"
#include "Common/Kernel/qFile_testutil.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

// Plays a fixed input script against the real machines and turns each frame into one line of text.
// The fixture builds every machine from a record written to memory and loaded back. Frame then
// applies the strokes, steps the clock, moves the leader and the thrown enemy, updates the
// machines in a fixed order and lets Line print the result. Shots, HUD calls, triggers and uses
// gather in m_Events, which Line empties into the text and into m_AllEvents. The test first checks
// event counts and end states, then compares the lines with the golden file.
char const* qTestSourceDir();

// A named namespace: the unity batches share file-local names.
namespace kchallengescene
{
using kdoor::CScriptDetector;
using kdoor::STestTrigger;

// The step is fixed, so the script's frame counts are also times and distances: a speed of 5 moves
// Corlan 0.5 a frame, and twenty such frames take him the 10 units from x -20 to the lone stone at
// x -10.
constexpr float c_fDt = 0.1f;
constexpr int c_iDigitNodes = 20;
// Both g_ui16ThisRenderFrame and the gun targets' m_ui16LastRenderFrame are set to this value and
// the test advances neither, so the targets go on counting as drawn in the current frame.
constexpr uint16_t c_u16Frame = 7;
CVector3 const c_vBoard(-20.0f, 0.0f, 6.0f);
// Corlan starts 14 units away, at z -8 against the board's 6, and so outside. At 0.3 a frame his
// seventh step brings him to z -5.9, which is 11.9 away and inside.
constexpr float c_fZone = 12.0f;  // the board's zone: the leader within it is inside
// Corlan passes the stones at z 0.1, where his walk to the board ended, in steps of 0.5. With the
// reach of 0.5 used in Move he is on a stone just in the frames where his x is the stone's: one
// step before or after, he is about 0.51 away.
CVector3 const c_vStone(-10.0f, 0.0f, 0.0f);
CVector3 const c_avSwitchStones[2] = {CVector3(-7.0f, 0.0f, 0.0f), CVector3(-5.0f, 0.0f, 0.0f)};
CVector3 const c_vLever(0.0f, 0.0f, 0.0f);
CVector3 const c_vCheckPoint(3.0f, 0.0f, 0.0f);
CVector3 const c_vGun(8.0f, 0.0f, 0.0f);
CVector3 const c_vCamera(8.0f, 1.0f, -2.0f);  // the view, along +z, and the gun's
// Seen from c_vCamera the first target lies straight ahead, 12 units deep, so a centred sight
// points at it. The other two stand 2.5 to either side, 14 and 16 units deep.
CVector3 const c_avGunTargets[3] = {CVector3(8.0f, 1.0f, 10.0f), CVector3(5.5f, 1.0f, 12.0f),
                                    CVector3(10.5f, 1.0f, 14.0f)};

// One stretch of the recorded input: where Corlan walks (direction and
// speed), the gun's stick (towards the screen's right, or up), the action
// key held (its first frame strokes it), a jump, a throw and a strike.
struct SInput
{
    // The rows of Script fill these fields by position, so a new field belongs at the end or every
    // row has to change. This one has no default because a row without frames would do nothing.
    int m_iFrames;
    float m_fX = 0.0f, m_fZ = 0.0f, m_fSpeed = 0.0f;
    float m_fStickRight = 0.0f;
    bool m_bAction = false;
    bool m_bJump = false;
    bool m_bThrow = false;
    bool m_bStrike = false;
};

std::vector<SInput> const& Script()
{
    // The 24 rows add up to 180 frames, or 18 seconds. Each walk starts where the one before
    // ended, so changing the frames or the speed of one row moves the places reached after it, and
    // the golden trace with them.
    static std::vector<SInput> const s = {
        {27, 0, 1, 3},                                  // towards the board: into its zone, "2" fades in
        {3},                                            // standing, the counter full
        {12, 0, 0, 0, 0, false, false, true},           // throws the first enemy: "1"
        {12, 0, 0, 0, 0, false, false, true},           // and the second: the ending
        {20, 1, 0, 5},                                  // to the stone
        {4},                                            // on it: pressed, stays down
        {10, 1, 0, 5},                                  // over the switch's first stone to its second
        {6},                                            // the switch hands over, the first stone rises
        {8, 1, 0, 5},                                   // before the lever
        {1, 0, 0, 0, 0, false, false, false, true},     // strikes it
        {8},                                            // on, then back off
        {6, 1, 0, 5},                                   // before the checkpoint
        {2},                                            // offered
        {2, 0, 0, 0, 0, true},                          // uses it: saved
        {9, 1, 0, 5},                                   // to the gun
        {2},                                            // offered
        {1, 0, 0, 0, 0, true},                          // takes it over
        {15},                                           // the take-over animations, the sight fading in
        {3, 0, 0, 0, 0, true},                          // holds the action: the first target locks
        {6},                                            // lets go: three shots at it, then a straight one
        {5, 0, 0, 0, 1},                                // the stick to the right: the sight goes right
        {3},                                            // lets the stick go
        {1, 0, 0, 0, 0, false, true},                   // jumps off
        {14},                                           // the gun back at rest
    };
    return s;
}

std::vector<SInput> ScriptFrames()
{
    std::vector<SInput> frames;
    for (SInput const& s : Script())
    {
        for (int i = 0; i < s.m_iFrames; ++i)
        {
            SInput f = s;
            // A throw and a strike are single events, so they stay on the first frame of their
            // row. Repeated over the twelve frames of a throw row, the flag would make Move
            // restart the flight each frame and the enemy would not reach the board. The action
            // and the jump are left on for the whole row, as held keys.
            f.m_bThrow = s.m_bThrow && i == 0;
            f.m_bStrike = s.m_bStrike && i == 0;
            frames.push_back(f);
        }
    }
    return frames;
}

// The HUD's canon-aim calls, logged when they change something.
class CSceneHud : public qIZ4HudCallback
{
public:
    void OnKShowCanonAim() override
    {
        if (!m_bShown)
        {
            m_Log.push_back("aim shown");
        }
        m_bShown = true;
    }
    void OnKHideCanonAim() override
    {
        if (m_bShown)
        {
            m_Log.push_back("aim hidden");
        }
        m_bShown = false;
    }
    void OnKUpdatePosCanonAim(float a_fX, float a_fY) override
    {
        std::string s = "aim at";
        kmeca::PutTrace(s, " %.4f", double(a_fX));
        kmeca::PutTrace(s, " %.4f", double(a_fY));
        // Positions are compared as printed, so a move too small for the fourth decimal logs
        // nothing. The last text is kept across a hide: an aim shown again at the same place logs
        // that it is shown, but not where.
        if (s != m_sLast)
        {
            m_Log.push_back(s);
        }
        m_sLast = s;
    }
    bool m_bShown = false;
    std::string m_sLast;
    std::vector<std::string> m_Log;
};

// The gun's projectile type: what it is asked to fire.
class CSceneShots : public CKProjectileTypeTargetLock
{
public:
    void FireFrom(CVector3 const&, CVector3 const& a_vDirection, float, IKSerializable*, CMatrix34*) override
    {
        // The test counts these shots by the prefix "fire straight", and the ones at the locked
        // target by "fire at target 0", so the wording has to stay the same in both places.
        Log(a_vDirection, "straight");
    }
    void FireFrom(CVector3 const&, CVector3 const& a_vDirection, float, IKSerializable*, IKHook* a_pTarget,
                  CMatrix34*) override
    {
        // Just the first target gets a name of its own, as it is the one the script locks. A shot
        // at another one would be missing from the test's count of three.
        Log(a_vDirection, a_pTarget == m_pFirst ? "at target 0" : "at another target");
    }
    void Log(CVector3 const& a_v, char const* a_sz)
    {
        std::string s = std::string("fire ") + a_sz;
        for (float f : {a_v.x, a_v.y, a_v.z})
        {
            kmeca::PutTrace(s, " %.4f", double(f));
        }
        m_pLog->push_back(s);
    }
    // Both pointers are set at the end of MakeGun. Log follows m_pLog without testing it, so no
    // shot may be fired before then.
    IKHook const* m_pFirst = nullptr;
    std::vector<std::string>* m_pLog = nullptr;
};

// A game manager with the player's health, for the gun.
class CSceneManager : public kchallenge::CLockManager
{
public:
    // A constant, so that no line of the trace depends on health lost or won.
    unsigned char ExtPlayerGetTotalHealth() const override { return 10; }
};

// A target of the gun, drawn this frame, lockable (it answers 0x402 with 0).
struct SGunTarget : kmeca::CTestMeca
{
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override
    {
        return a_usMessage == CKHkLockMachineGun::c_usNotLockable ? 0u : kmeca::CTestMeca::MessageProc(a_usMessage, a_pData);
    }
    CNode m_Node;
};

// The machines point at nodes, volumes, dictionaries and one another, all of them members here.
// Members are destroyed in the reverse of their declaration, which does not suit every one of
// these links, so TearDown undoes them by hand while everything still exists. A new machine needs
// its links undone there too.
class CChallengeSceneTest : public ::testing::Test
{
protected:
    CChallengeSceneTest() : m_C(5) {}

    void SetUp() override
    {
        CKYellowPages* pPages = m_C.m_S.m_W.m_World.m_pPages;
        // The manager goes into the yellow pages before a machine is loaded, because helpers such
        // as KMecaCommonGameManager look it up there and answer null without one.
        pPages->SetKGameManager(&m_Manager);
        m_Manager.m_apLevelObjects[1] = &m_C.m_Group;
        m_Manager.m_apLevelObjects[2] = &m_Mecas;
        m_Manager.m_apLevelObjects[3] = &m_Bonuses;
        m_Mecas.PostLoad(eSerializationLevel);
        qCZ4HudBridge::SetHudCallback(&m_Hud);
        // The view: the screen's camera and the camera service at the same place, looking along +z.
        CScreen* pScreen = m_C.m_S.m_W.Screen();
        ASSERT_NE(pScreen, nullptr);
        pScreen->m_pCameraMovable->SetLocalMatrixToIdentity();
        LwMatrix& m = pScreen->m_pCameraMovable->LocalMatrix();
        m.pos = LwV3d{c_vCamera.x, c_vCamera.y, c_vCamera.z};
        // The flag goes once the position is written, as in KMecaMarkMoved: a matrix still marked
        // as identity may be taken for one, and its position ignored.
        m.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
        m_C.m_S.m_W.m_Graphic.Update(nullptr);
        g_ui16ThisRenderFrame = c_u16Frame;  // the frame the gun's targets were drawn in
        m_C.m_Camera.m_vCurrentPosition = c_vCamera;
        m_C.m_Camera.m_vCurrentAt = CVector3(0.0f, 0.0f, 1.0f);

        khero::CTestHero& rLeader = m_C.m_Leader;
        rLeader.m_vPosition = CVector3(c_vBoard.x, 0.0f, -8.0f);
        rLeader.m_vDirection = CVector3(0.0f, 0.0f, 1.0f);
        // Slot 1 of m_apRefs carries the object's node, here as for the enemies and the gun's
        // targets. The node is a member of the fixture, so TearDown empties the slot again.
        rLeader.m_apRefs[1] = &m_LeaderNode;
        PutNode(m_LeaderNode, rLeader.m_vPosition);
        rLeader.m_GroundContact.m_pMesh = &m_Flat;

        for (int i = 0; i < 5; ++i)
        {
            // The first animation, at 0.25 s, is no whole number of 0.1 s steps: after two steps
            // it still runs and the third goes past its end. The others last two steps exactly, so
            // both kinds of ending occur.
            m_aAnims[i].duration = i == 0 ? 0.25f : 0.2f;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Anims.m_ppAnimations = m_apAnims;
        m_Anims.m_u32Count = 5;
        // The lever shares the array of the other dictionary, but its count of 1 leaves it the
        // first entry alone; a lookup such as Entry checks the index against that count.
        m_LeverAnims.m_ppAnimations = m_apAnims;
        m_LeverAnims.m_u32Count = 1;

        MakeBoard();
        MakeStones();
        MakeLever();
        MakeCheckPoint();
        MakeGun();
        // Loading and starting the machines may already log something. Emptying both logs makes
        // the trace begin with what frame 0 brings.
        m_Events.clear();
        m_Hud.m_Log.clear();
    }
    void TearDown() override
    {
        m_Hit.m_pCollisionResults = nullptr;
        // The test triggers are tied to starters inside the machines and are declared before them,
        // so without this they would be destroyed after the starters they refer to.
        m_Triggers.clear();
        // A machine is destroyed before the ones its record refers to: the switch before its
        // stones, the target before its counter, the counter before its number.
        m_Gun.Destroy();
        m_Lever.Destroy();
        m_Switch.Destroy();
        for (CKHkPressionStone& r : m_aStones)
        {
            r.Destroy();
        }
        m_Target.Destroy();
        m_Counter.Destroy();
        m_Number.Destroy();
        m_CheckPoint.Destroy();
        for (SGunTarget& r : m_aGunTargets)
        {
            r.m_apRefs[1] = nullptr;
        }
        m_Mecas.Destroy();
        // Both dictionaries borrow m_apAnims, an array inside the fixture that they do not own, so
        // each lets go of it before its own destruction.
        m_Anims.m_ppAnimations = nullptr;
        m_Anims.m_u32Count = 0;
        m_LeverAnims.m_ppAnimations = nullptr;
        m_LeverAnims.m_u32Count = 0;
        m_HotSpot.m_pNode = nullptr;
        // The branches give up their children while parents and children are all still alive, so
        // no node is left with a link to one already destroyed.
        m_Anchor.DetachAllChilds();
        m_Board.DetachAllChilds();
        m_GunBase.DetachAllChilds();
        m_Canon.DetachAllChilds();
        m_LeverNode.DetachAllChilds();
        // The gun may have hung the leader's node under one of its own. That node is declared
        // before the gun's nodes and so outlives them, which is why it is taken off whatever
        // parent it has at this point.
        if (CSGBranch* pParent = m_LeaderNode.m_pParent)
        {
            pParent->DetachChild(&m_LeaderNode);
        }
        m_C.m_Leader.m_apRefs[1] = nullptr;
        for (CNode& r : m_aDigitNodes)
        {
            // The geometries are declared after the digit nodes and are destroyed first, so the
            // nodes must not point at them any longer.
            r.m_pFirstGeometry = nullptr;
        }
        // The callback, the render frame and the game manager are settings that reach beyond the
        // fixture, so they are put back for the next test. The manager goes last, since the
        // Destroy calls above may still ask the yellow pages for it.
        qCZ4HudBridge::SetHudCallback(nullptr);
        g_ui16ThisRenderFrame = 0;
        m_C.m_S.m_W.m_World.m_pPages->SetKGameManager(nullptr);
    }

    // Resetting to identity first drops any rotation left from before, so the node ends up with a
    // translation alone. The identity flag that the reset brings is then cleared, or the new
    // position could be ignored.
    static void PutNode(CSGLeaf& a_rNode, CVector3 const& a_v)
    {
        a_rNode.SetLocalMatrixToIdentity();
        LwMatrix& m = a_rNode.LocalMatrix();
        m.pos = LwV3d{a_v.x, a_v.y, a_v.z};
        m.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
    }
    void Trigger(CTriggerStarter& a_rStarter, std::string const& a_sName)
    {
        // The trigger is held by pointer because the vector moves its pairs as it grows, while a
        // trigger tied to a starter has to keep its address.
        m_Triggers.emplace_back(std::make_unique<STestTrigger>(a_rStarter), a_sName);
    }

    // The board facing the leader's side (-z), needing two enemies, one turn
    // a hit; its counter in 3D over 20 digit models, driven by it.
    void MakeBoard()
    {
        PutNode(m_Board, c_vBoard);
        LwMatrix& b = m_Board.LocalMatrix();
        // Half a turn about the vertical axis: right and at are both negated and up stays, so the
        // matrix remains a pure rotation. PutNode has already cleared the identity flag, so the
        // rotation counts.
        b.right = LwV3d{-1.0f, 0.0f, 0.0f};
        b.at = LwV3d{0.0f, 0.0f, -1.0f};
        std::vector<IKSerializable*> nodes;
        for (int i = 0; i < c_iDigitNodes; ++i)
        {
            m_aGeometries[i].m_pMaterial = &m_Material;
            m_aDigitNodes[i].m_pFirstGeometry = &m_aGeometries[i];
            // Node i carries geometry i, and the number is given the nodes in this order. Line
            // depends on it when it uses one slot both for the number's node and for
            // m_aGeometries.
            nodes.push_back(&m_aDigitNodes[i]);
        }
        std::vector<float> widths;
        for (int d = 0; d < 10; ++d)
        {
            // Each digit gets a width of its own, from 0.5 for 0 to 0.95 for 9; "2" has 0.6 and
            // "1" has 0.55. A width taken from the wrong digit can thus show in the trace.
            widths.push_back(0.5f + 0.05f * float(d));
        }
        CKTestMemFile numberOut;
        kcounter::WriteNumber(&numberOut, nodes, widths);
        CKTestMemFile numberIn(numberOut.m_Bytes);
        // The machines are set up by their own Load from bytes a test writer made, so their
        // reading code runs as well. A failed assert leaves just this helper: SetUp carries on
        // with the next one, and googletest then skips the test body.
        ASSERT_EQ(m_Number.Load(&numberIn, eSerializationLevel), 1);

        kcounter::SCounterData c;
        c.m_pLeaf = &m_CounterNode;
        c.m_pSounds = &m_C.m_Sounds;
        c.m_pNumber = &m_Number;
        c.m_pAnchor = &m_Anchor;
        c.m_fShowDistance = 10.0f;
        c.m_fFadeDistance = 4.0f;
        c.m_fInitDigitSize = 1.0f;
        c.m_bDriven = 1;
        c.m_b3DMode = 1;
        // The counter gets its value through this entry, from the target's enemies left: 2 at
        // first, as m_u8EnemiesNeeded asks, and 1 after the first hit.
        c.m_Entries = {{&m_Target, 0, CKHkEnemyTarget::c_u32AccessorEnemiesLeft}};
        CKTestMemFile counterOut;
        kcounter::WriteCounter(&counterOut, c);
        CKTestMemFile counterIn(counterOut.m_Bytes);
        ASSERT_EQ(m_Counter.Load(&counterIn, eSerializationLevel), 1);

        kenemytarget::STargetData t;
        t.m_pLeaf = &m_Board;
        t.m_pDetector = &m_Detector;
        t.m_u8TurnsPerHit = 1;
        t.m_u8EnemiesNeeded = 2;
        t.m_fSpinSpeed = 20.0f;
        t.m_pHitVolume = &m_BoardVolume;
        t.m_pSounds = &m_C.m_Sounds;
        t.m_pCounter = &m_Counter;
        t.m_pFrontNode = &m_Front;
        t.m_pTargetCpnt = &m_TargetCpnt;
        CKTestMemFile targetOut;
        kenemytarget::WriteEnemyTarget(&targetOut, t);
        CKTestMemFile targetIn(targetOut.m_Bytes);
        ASSERT_EQ(m_Target.Load(&targetIn, eSerializationLevel), 1);
        Trigger(m_Target.m_oTriggerHit, "board hit");
        Trigger(m_Target.m_oTriggerFull, "board full");
        // The target and the counter refer to each other, one reading the enemies left and the
        // other being driven, so both are loaded before either gets its PostLoad.
        m_Counter.PostLoad(eSerializationLevel);
        m_Target.PostLoad(eSerializationLevel);
        m_Counter.Start();
        m_Target.Start();
        m_Target.SetDefaultState(false);
        m_Counter.SectorNowValid();
        m_Target.SectorNowValid();
        // The enemies begin 1.5 to either side of Corlan's column. Move takes the first one over
        // at once, while the second stays at x -21.5 until the first throw is finished.
        CVector3 const avEnemies[2] = {CVector3(-18.5f, 0.0f, 0.0f), CVector3(-21.5f, 0.0f, 0.0f)};
        for (int i = 0; i < 2; ++i)
        {
            PutNode(m_aEnemyNodes[i], avEnemies[i]);
            m_aEnemies[i].m_apRefs[1] = &m_aEnemyNodes[i];
        }
    }

    // A lone stone, then the switch's two stones, one a group; the first
    // group is held down from the start.
    void MakeStones()
    {
        CVector3 const avAt[3] = {c_vStone, c_avSwitchStones[0], c_avSwitchStones[1]};
        char const* const aszNames[3] = {"stone", "switch stone 0", "switch stone 1"};
        // One index stands for the same stone in the nodes, plates, grounds and stones. Index 0 is
        // the lone one and 1 and 2 belong to the switch, so Move and Line can loop over all three
        // alike.
        for (int i = 0; i < 3; ++i)
        {
            PutNode(m_aStoneNodes[i], avAt[i]);
            kswitch::SStoneData d;
            d.m_pLeaf = &m_aStoneNodes[i];
            d.m_pPlate = &m_aPlates[i];
            // This ground is how a stone learns who is on it: Move makes it the mesh of the
            // leader's ground contact when he stands within reach.
            d.m_apGrounds[0] = &m_aStoneGrounds[i];
            d.m_pSounds = &m_C.m_Sounds;
            CKTestMemFile out;
            kswitch::WriteStone(&out, d);
            CKTestMemFile in(out.m_Bytes);
            CKHkPressionStone& r = m_aStones[i];
            ASSERT_EQ(r.Load(&in, eSerializationLevel), 1);
            std::string const sName = aszNames[i];
            Trigger(r.m_oTriggerLeader, sName + " leader");
            Trigger(r.m_oTriggerOther, sName + " other");
            Trigger(r.m_oTriggerReleased, sName + " released");
            r.PostLoad(eSerializationLevel);
            r.Start();
            r.SetDefaultState(false);
            r.SectorNowValid();
        }
        kswitch::SSwitchData s;
        s.m_pLeaf = &m_SwitchNode;
        // The starts are indexes into the members, each group running up to the next start: group
        // 0 is the stone at x -7, group 1 the one at x -5. The stones are loaded first, as the
        // switch's record points at them.
        s.m_GroupStarts = {0, 1};
        s.m_Members = {&m_aStones[1], &m_aStones[2]};
        CKTestMemFile out;
        kswitch::WriteSwitch(&out, s);
        CKTestMemFile in(out.m_Bytes);
        ASSERT_EQ(m_Switch.Load(&in, eSerializationLevel), 1);
        Trigger(m_Switch.m_oTriggerGroupChange, "switch changed");
        m_Switch.PostLoad(eSerializationLevel);
        m_Switch.Start();
        m_Switch.SetDefaultState(false);
        m_Switch.SectorNowValid();
    }

    // A momentary lever: struck on, it plays its 0.25 s forward and back.
    void MakeLever()
    {
        PutNode(m_LeverNode, c_vLever);
        kswitch::SActivatorData d;
        d.m_pLeaf = &m_LeverNode;
        d.m_u32Flags = CKHkActivator::c_u32FlagMomentary;
        d.m_pAnimations = &m_LeverAnims;
        d.m_pSounds = &m_C.m_Sounds;
        d.m_pHitVolume = &m_Hit;
        CKTestMemFile out;
        kswitch::WriteActivator(&out, d);
        CKTestMemFile in(out.m_Bytes);
        ASSERT_EQ(m_Lever.Load(&in, eSerializationLevel), 1);
        Trigger(m_Lever.m_oTriggerOn, "lever on");
        m_Lever.PostLoad(eSerializationLevel);
        m_Lever.Start();
        m_Lever.SetDefaultState(false);
        m_Lever.SectorNowValid();
        // The property marks the leader's volume as one that hits. Frame pairs it with m_Hit on
        // the frame of the strike, which is how the blow reaches the lever.
        m_Fist.m_ui16BVProperties = CKHkActivator::c_u16HittingVolume;
    }

    void MakeCheckPoint()
    {
        PutNode(m_CheckPointNode, c_vCheckPoint);
        kswitch::SCheckPointData d;
        d.m_pLeaf = &m_CheckPointNode;
        d.m_pMesh = &m_CheckPointMesh;
        // Frame recognises a save by finding this very spawn point in the manager's
        // m_pSpawnPointToSave.
        d.m_pSpawnPoint = &m_Spawn;
        CKTestMemFile out;
        kswitch::WriteCheckPoint(&out, d);
        CKTestMemFile in(out.m_Bytes);
        ASSERT_EQ(m_CheckPoint.Load(&in, eSerializationLevel), 1);
        m_CheckPoint.Start();
        m_CheckPoint.SectorNowValid();
    }

    // A gun standing at (8, 0, 0) facing +z, manned by Corlan alone, one lock
    // slot; three targets ahead of it.
    void MakeGun()
    {
        PutNode(m_GunBase, c_vGun);
        m_Sight.m_vSize = CVector2{0.1f, 0.1f};
        m_HotSpot.m_pNode = &m_GunBase;
        klockgun::SGunData d;
        d.m_pLeaf = &m_GunBase;
        // With one slot, a single lock fills them all, and the gun then fires three times at that
        // target; the test counts those shots.
        d.m_u8LockSlots = 1;
        // The canon, the base and the hero share one dictionary, so an entry has the same duration
        // for all three and the take-over stays in step.
        d.m_pCanonAnims = &m_Anims;
        d.m_pBaseAnims = &m_Anims;
        d.m_pCanon = &m_Canon;
        d.m_pSight = &m_Sight;
        d.m_pInterface = &m_Interface;
        d.m_LockMarks = {&m_LockMark};
        d.m_ShootMarks = {&m_ShootMark};
        d.m_pCameraTarget = &m_CameraTarget;
        d.m_pVolume = &m_GunVolume;
        d.m_pProjectile = &m_Shots;
        d.m_u8HeroSlots = 1;
        d.m_SlotHeroes = {&m_C.m_Leader};
        d.m_HeroAnims = {&m_Anims};
        d.m_HeroHotSpots = {&m_HotSpot};
        CKTestMemFile out;
        klockgun::WriteGun(&out, d);
        CKTestMemFile in(out.m_Bytes);
        ASSERT_EQ(m_Gun.Load(&in, eSerializationLevel), 1);
        Trigger(m_Gun.m_oTriggerUse, "gun used");
        Trigger(m_Gun.m_oTriggerLeave, "gun left");
        m_Gun.PostLoad(eSerializationLevel);
        m_Gun.Start();
        m_Gun.SectorNowValid();
        for (int i = 0; i < 3; ++i)
        {
            SGunTarget& r = m_aGunTargets[i];
            PutNode(r.m_Node, c_avGunTargets[i]);
            r.m_Node.m_ui16LastRenderFrame = c_u16Frame;
            r.m_apRefs[1] = &r.m_Node;
            r.SectorNowValid();
        }
        m_Shots.m_pFirst = &m_aGunTargets[0];
        m_Shots.m_pLog = &m_Events;
    }

    // The level's side of a frame: Corlan walks by the script unless a
    // machine holds him, stands on the stone he is over, the board's zone
    // sees him, a thrown enemy flies to the board and touches it.
    void Move(SInput const& a_In, int a_iFrame)
    {
        khero::CTestHero& rLeader = m_C.m_Leader;
        if (rLeader.ExtGetExternController())
        {
            // While a machine holds Corlan the script's walking is ignored and his position
            // follows his node. The node may hang under the gun, so its world matrix is brought up
            // to date before it is read; otherwise the position could be an earlier frame's.
            m_LeaderNode.ForceWorldMatrixUpdate();
            rLeader.m_vPosition = CVector3(m_LeaderNode.WorldMatrix().pos);
        }
        else
        {
            rLeader.m_vPosition.x += a_In.m_fX * a_In.m_fSpeed * c_fDt;
            rLeader.m_vPosition.z += a_In.m_fZ * a_In.m_fSpeed * c_fDt;
            // A standing frame has no direction, so the facing is left as it was and does not
            // become a zero vector. Corlan therefore still faces the board when he throws.
            if (a_In.m_fSpeed > 0.0f)
            {
                rLeader.m_vDirection = CVector3(a_In.m_fX, 0.0f, a_In.m_fZ);
            }
            PutNode(m_LeaderNode, rLeader.m_vPosition);
        }
        // The flat ground is the default each frame, so stepping off a stone needs no code of its
        // own. The stones are at least 2 apart and the reach is 0.5, so no two of them can claim
        // him at once.
        rLeader.m_GroundContact.m_pMesh = &m_Flat;
        for (int i = 0; i < 3; ++i)
        {
            CVector3 const v(m_aStoneNodes[i].LocalMatrix().pos);
            if (std::hypot(rLeader.m_vPosition.x - v.x, rLeader.m_vPosition.z - v.z) < 0.5f)
            {
                rLeader.m_GroundContact.m_pMesh = &m_aStoneGrounds[i];
            }
        }
        float const fToBoard = std::hypot(rLeader.m_vPosition.x - c_vBoard.x, rLeader.m_vPosition.z - c_vBoard.z);
        // The answer is queued before Frame updates the target, which asks the detector. The
        // comparison is strict, so a distance of exactly 12 is outside.
        m_Detector.Then({fToBoard < c_fZone ? uint32_t(CScriptDetector::eIn) : uint32_t(CScriptDetector::eOut)});
        if (a_In.m_bThrow)
        {
            // The start is fixed at the throw, so a leader who walks on during the flight does not
            // bend its path.
            m_iThrowFrame = a_iFrame;
            m_vThrowFrom = CVector3(rLeader.m_vPosition.x, 1.0f, rLeader.m_vPosition.z);
        }
        // The thrown enemy: five frames of flight to the board's face, two touching it, then gone.
        if (m_iThrown < 2 && m_iThrowFrame >= 0)
        {
            // Frames since the throw, 0 on the throw's own frame. The fraction f then goes 0.2,
            // 0.4 and so on up to 1 at t 4: thrown from z 0.1 towards 5.5, the enemy is at z 1.18
            // in its first frame. Later frames are held at 1, so it stays at the face.
            int const t = a_iFrame - m_iThrowFrame;
            CNode& rNode = m_aEnemyNodes[m_iThrown];
            CVector3 const vFace(c_vBoard.x, 1.0f, c_vBoard.z - 0.5f);
            float const f = std::min(1.0f, float(t + 1) / 5.0f);
            PutNode(rNode, CVector3(m_vThrowFrom.x + (vFace.x - m_vThrowFrom.x) * f,
                                    m_vThrowFrom.y + (vFace.y - m_vThrowFrom.y) * f,
                                    m_vThrowFrom.z + (vFace.z - m_vThrowFrom.z) * f));
            if (t >= 4 && t < 6)
            {
                // An enemy touches on two frames in a row, t 4 and t 5, and still has to count as
                // one hit: the test expects two hits from four touches.
                m_Target.ExtEnemyTouched(&m_aEnemies[m_iThrown]);
            }
            if (t == 6)
            {
                rNode.m_ui32Flags |= CSGLeaf::eFlagHidden;
                // Back to -1 means that nothing flies, so the next enemy waits beside Corlan until
                // the script throws again. Seven frames are used, which fits the twelve of a throw
                // row.
                m_iThrowFrame = -1;
                ++m_iThrown;
            }
        }
        else if (m_iThrown < 2)
        {
            // Waiting beside the leader to be caught.
            PutNode(m_aEnemyNodes[m_iThrown],
                    CVector3(rLeader.m_vPosition.x + 1.5f, 0.0f, rLeader.m_vPosition.z));
        }
    }

    // The strokes of a frame: the action key's first frame uses what offered
    // itself to the leader last frame; the gun reads the held key and the stick.
    void Strokes(SInput const& a_In)
    {
        khero::CTestHero& rLeader = m_C.m_Leader;
        // The hold time is read before the next line raises it, so it is 0 just on the first frame
        // of a press. Over the two frames at the checkpoint it reads 0 and then 0.1, which gives
        // one use and not two.
        bool const bStroke = a_In.m_bAction && rLeader.m_fActionHoldTime == 0.0f;
        rLeader.m_fActionHoldTime = a_In.m_bAction ? rLeader.m_fActionHoldTime + c_fDt : 0.0f;
        uint32_t u32Priority = 0;
        IKSerializable* pOffered = m_Manager.GetUsableObjectOffer(u32Priority);
        // While a machine holds Corlan the key uses nothing, so holding it at the gun serves to
        // lock a target and does not take the gun over again.
        if (bStroke && pOffered && !rLeader.ExtGetExternController())
        {
            m_Events.push_back(std::string("use ") + (pOffered == &m_Gun ? "gun" : pOffered == &m_CheckPoint ? "checkpoint" : "?"));
            EXPECT_EQ(pOffered->MessageProc(CKHkLockMachineGun::c_usUse, &rLeader), 0u);
        }
        // The screen's right is the world's -x, looking along +z.
        rLeader.m_vStickDirection = CVector3(-a_In.m_fStickRight, 0.0f, 0.0f);
        rLeader.m_u8StickIntensity = a_In.m_fStickRight != 0.0f ? 255 : 0;
        // The jump bit is set or cleared each frame and the other control flags are kept, so a
        // jump lasts just as long as its row.
        rLeader.m_u32ControlFlags = a_In.m_bJump ? (rLeader.m_u32ControlFlags | IKHkHero::eCtrlStickJump)
                                                 : (rLeader.m_u32ControlFlags & ~uint32_t(IKHkHero::eCtrlStickJump));
        if (a_In.m_bStrike)
        {
            // This is just the note for the trace. The blow itself is the collision pair that
            // Frame gives the lever.
            m_Events.push_back("strike");
        }
    }

    std::string Frame(int a_iFrame, SInput const& a_In)
    {
        // The strokes come before the manager's reset because they use the offers made by last
        // frame's updates. The updates further down then make the offers that Line prints for this
        // frame.
        Strokes(a_In);
        m_Manager.InternResetHeroControlInfos();
        m_C.m_S.m_Clock.Step(c_fDt);
        Move(a_In, a_iFrame);
        // The target goes before its counter and the stones before their switch, so what one finds
        // out this frame can be taken up by the other in the same frame. Another order could shift
        // events by a frame and change the trace.
        m_Target.Update(&m_C.m_S.m_Clock);
        m_Counter.Update(&m_C.m_S.m_Clock);
        for (CKHkPressionStone& r : m_aStones)
        {
            r.Update(&m_C.m_S.m_Clock);
        }
        m_Switch.Update(&m_C.m_S.m_Clock);
        // The pair lives on the stack for this call, so the volume points at it just during the
        // lever's update and is set back to null right after. On frames without a strike the lever
        // sees no collision.
        kmeca::CTestPair pair(&m_Hit, &m_Fist, c_vLever);
        m_Hit.m_pCollisionResults = a_In.m_bStrike ? static_cast<ICollision*>(&pair) : nullptr;
        m_Lever.Update(&m_C.m_S.m_Clock);
        m_Hit.m_pCollisionResults = nullptr;
        m_CheckPoint.Update(&m_C.m_S.m_Clock);
        m_Gun.Update(&m_C.m_S.m_Clock);
        // The manager may keep the spawn point for several frames, so m_bSaved makes sure the save
        // is logged once.
        if (m_Manager.m_pSpawnPointToSave == &m_Spawn && !m_bSaved)
        {
            m_Events.push_back("save at the checkpoint's spawn point");
            m_bSaved = true;
        }
        for (auto& r : m_Triggers)
        {
            // Each trigger is asked once a frame and adds at most one event, in the order in which
            // the Make helpers registered them.
            if (r.first->Fired())
            {
                m_Events.push_back(std::string("trigger ") + r.second);
            }
        }
        return Line(a_iFrame);
    }

    // One line a frame: Corlan; the board and its counter (state, value,
    // alpha, size, the anchor, each shown digit's model, tag, place, scale,
    // hidden flag and geometry alpha); the enemies; the stones and the
    // switch; the lever; the offer; the gun (state, sight, its alpha, the
    // locked target, the marks, the canon); then what happened this frame.
    std::string Line(int a_iFrame)
    {
        std::string s;
        // Numbers are printed with a set count of decimals, so the lines can be compared as plain
        // text. A change to the format or the order of fields makes the golden file out of date.
        kmeca::PutTrace(s, "%3.0f", a_iFrame);
        khero::CTestHero const& rLeader = m_C.m_Leader;
        s += " | c";
        s += rLeader.ExtGetExternController() ? "*" : "";
        for (float f : {rLeader.m_vPosition.x, rLeader.m_vPosition.y, rLeader.m_vPosition.z})
        {
            kmeca::PutTrace(s, " %.4f", double(f));
        }
        kmeca::PutTrace(s, " | T%.0f", m_Target.m_uEnemiesLeft);
        kmeca::PutTrace(s, " %.4f", double(m_Target.m_fSpinAngle));
        LwMatrix const& b = m_Board.LocalMatrix();
        for (float f : {b.up.y, b.up.z, b.at.y, b.at.z})
        {
            kmeca::PutTrace(s, " %.4f", double(f));
        }
        kmeca::PutTrace(s, " | N%.0f", m_Counter.GetState());
        kmeca::PutTrace(s, " v%.0f", m_Counter.m_uValue);
        kmeca::PutTrace(s, " a%.0f", m_Counter.m_uAlpha);
        kmeca::PutTrace(s, " s%.4f", double(m_Counter.m_fDigitSize));
        s += (m_Anchor.m_ui32Flags & CSGLeaf::eFlagHidden) ? " h" : " -";
        kmeca::PutTraceMatrix(s, m_Anchor.LocalMatrix());
        // An unused slot holds c_u8NoSlot, which is no index, and has to be skipped before the
        // number, its nodes and the geometries are looked up with it.
        for (uint8_t u8Slot : m_Counter.m_aDigitSlots)
        {
            if (u8Slot == CKHkCounter::c_u8NoSlot)
            {
                continue;
            }
            CSGLeaf const* pNode = m_Number.GetNode(u8Slot);
            LwMatrix const& m = pNode->LocalMatrix();
            kmeca::PutTrace(s, " [%.0f", u8Slot);
            kmeca::PutTrace(s, " d%.0f", m_Number.m_aNodes[u8Slot].m_u8DigitTag);
            kmeca::PutTrace(s, " %.4f", double(m.pos.x));
            kmeca::PutTrace(s, " %.4f", double(m.right.x));
            s += pNode->m_pParent == &m_Anchor ? " on" : " off";
            s += (pNode->m_ui32Flags & CSGLeaf::eFlagHidden) ? " h" : " -";
            kmeca::PutTrace(s, " a%.0f]", m_aGeometries[u8Slot].m_Color.alpha);
        }
        // The models drawn: hung on the anchor and not hidden.
        int iDrawn = 0;
        // This goes over all twenty models and not just the slots in use, so a model left visible
        // on the anchor after its digit changed still shows in the trace.
        for (CNode const& r : m_aDigitNodes)
        {
            iDrawn += r.m_pParent == &m_Anchor && !(r.m_ui32Flags & CSGLeaf::eFlagHidden) ? 1 : 0;
        }
        kmeca::PutTrace(s, " drawn %.0f", iDrawn);
        s += " | e";
        for (CNode const& r : m_aEnemyNodes)
        {
            LwMatrix const& m = r.LocalMatrix();
            for (float f : {m.pos.x, m.pos.y, m.pos.z})
            {
                kmeca::PutTrace(s, " %.4f", double(f));
            }
            s += (r.m_ui32Flags & CSGLeaf::eFlagHidden) ? " h" : " -";
        }
        s += " | S";
        for (int i = 0; i < 3; ++i)
        {
            CKHkPressionStone const& r = m_aStones[i];
            kmeca::PutTrace(s, " %.4f", double(m_aPlates[i].LocalMatrix().pos.y));
            s += r.IsPressed() ? "p" : "";
            s += r.IsForced() ? "f" : "";
        }
        kmeca::PutTrace(s, " g%.0f", m_Switch.m_uActiveGroup);
        kmeca::PutTrace(s, " | L %.4f", double(m_LeverNode.m_fTime));
        s += m_Lever.IsOn() ? " on" : " off";
        uint32_t u32Priority = 0;
        // Read after the updates, so this is what the machines offer now; a key pressed in the
        // next frame uses it.
        IKSerializable const* pOffer = m_Manager.GetUsableObjectOffer(u32Priority);
        s += pOffer == &m_CheckPoint ? " | offer checkpoint" : pOffer == &m_Gun ? " | offer gun" : " | offer -";
        kmeca::PutTrace(s, " | G%.0f", m_Gun.GetState());
        kmeca::PutTrace(s, " %.4f", double(m_Gun.m_fSightX));
        kmeca::PutTrace(s, " %.4f", double(m_Gun.m_fSightY));
        s += m_Sight.IsEnabled() ? " on" : " off";
        kmeca::PutTrace(s, " a%.0f", m_Sight.m_Color.a);
        // The array of locked targets can be null, and then the line reads as nothing locked.
        IKHook const* pLocked = m_Gun.m_apLockTargets ? m_Gun.m_apLockTargets[0] : nullptr;
        s += pLocked == &m_aGunTargets[0] ? " lock 0" : pLocked ? " lock ?" : " lock -";
        s += m_LockMark.IsEnabled() ? " mark" : " -";
        kmeca::PutTrace(s, " %.4f", double(m_LockMark.m_vPos.x));
        kmeca::PutTrace(s, " %.4f", double(m_LockMark.m_vPos.y));
        LwMatrix const& c = m_Canon.LocalMatrix();
        for (float f : {c.at.x, c.at.y, c.at.z})
        {
            kmeca::PutTrace(s, " %.4f", double(f));
        }
        // HUD calls are added last, so within a line the uses and strikes come first, then shots,
        // the save, triggers and the HUD.
        for (std::string const& e : m_Hud.m_Log)
        {
            m_Events.push_back(e);
        }
        m_Hud.m_Log.clear();
        for (std::string const& e : m_Events)
        {
            s += " ; " + e;
            m_AllEvents.push_back(e);
        }
        m_Events.clear();
        return s + "\n";
    }

    // Matches whole texts, which suits triggers and the save. Shots also carry their direction, so
    // the test counts those by prefix.
    int Count(std::string const& a_s) const { return int(std::count(m_AllEvents.begin(), m_AllEvents.end(), a_s)); }

    kchallenge::SChallengeWorld m_C;
    CSceneManager m_Manager;
    CKGrpMeca m_Mecas;
    CKGrpBonus m_Bonuses;
    CSceneHud m_Hud;
    CAnimatedNode m_LeaderNode;
    CGround m_Flat;
    CAnimation m_aAnims[5];
    CAnimation* m_apAnims[5] = {};
    CAnimationDictionary m_Anims;
    CAnimationDictionary m_LeverAnims;
    std::vector<std::pair<std::unique_ptr<STestTrigger>, std::string>> m_Triggers;
    std::vector<std::string> m_Events;
    std::vector<std::string> m_AllEvents;

    CNode m_Board;
    CNode m_Front;
    CKAABB m_BoardVolume;
    CScriptDetector m_Detector;
    CKTargetCpnt m_TargetCpnt;
    CKHkEnemyTarget m_Target;
    CNode m_CounterNode;
    CNode m_Anchor;
    CNode m_aDigitNodes[c_iDigitNodes];
    CGeometry m_aGeometries[c_iDigitNodes];
    CMaterial m_Material;
    CKNumber m_Number;
    CKHkCounter m_Counter;
    kenemy::CTestHkEnemy m_aEnemies[2];
    CNode m_aEnemyNodes[2];
    int m_iThrown = 0;
    // The frame of the throw in flight, or -1 when there is none. With m_iThrown at 2 no enemy is
    // left and Move leaves both nodes alone.
    int m_iThrowFrame = -1;
    CVector3 m_vThrowFrom;

    CNode m_aStoneNodes[3];
    CNode m_aPlates[3];
    CGround m_aStoneGrounds[3];
    CKHkPressionStone m_aStones[3];
    CNode m_SwitchNode;
    CKHkSwitch m_Switch;

    CAnimatedNode m_LeverNode;
    CKBoundingSphere m_Hit;
    CKBoundingSphere m_Fist;  // the leader's striking volume
    CKHkActivator m_Lever;

    CNode m_CheckPointNode;
    CCollisionMesh m_CheckPointMesh;
    CKGameSpawnPoint m_Spawn;
    CKHkCheckPoint m_CheckPoint;
    bool m_bSaved = false;

    CAnimatedNode m_GunBase;
    CAnimatedNode m_Canon;
    CSGHotSpot m_HotSpot;
    CBillboard2d m_Sight;
    CBillboard2d m_Interface;
    CBillboard2d m_LockMark;
    CBillboard2d m_ShootMark;
    CNode m_CameraTarget;
    CKBoundingSphere m_GunVolume;
    CSceneShots m_Shots;
    SGunTarget m_aGunTargets[3];
    CKHkLockMachineGun m_Gun;
};
TEST_F(CChallengeSceneTest, TheChallengesMatchTheReviewedTrace)
{
    std::vector<SInput> const frames = ScriptFrames();
    std::vector<std::string> lines;
    std::string sTrace;
    uint8_t u8MostAlphaBeforeThrow = 0;
    // A negative value means not yet taken, which works because the sight's x is not expected
    // below zero.
    float fSightXBeforeStick = -1.0f;
    float fSightXAfterStick = -1.0f;
    for (int i = 0; i < int(frames.size()); ++i)
    {
        bool const bStick = frames[size_t(i)].m_fStickRight != 0.0f;
        if (bStick && fSightXBeforeStick < 0.0f)
        {
            // Taken before Frame runs, so this is where the sight stood at the end of the last
            // frame without the stick.
            fSightXBeforeStick = m_Gun.m_fSightX;
        }
        if (!bStick && fSightXBeforeStick >= 0.0f && fSightXAfterStick < 0.0f)
        {
            // Likewise taken before the first frame with the stick let go, so it holds the effect
            // of all five stick frames and nothing later.
            fSightXAfterStick = m_Gun.m_fSightX;
        }
        lines.push_back(Frame(i, frames[size_t(i)]));
        sTrace += lines.back();
        // Checked after Frame, and the first throw sets m_iThrowFrame inside it, so the maximum
        // covers frames 0 to 29, the walk and the three standing frames.
        if (m_iThrown == 0 && m_iThrowFrame < 0)
        {
            u8MostAlphaBeforeThrow = std::max(u8MostAlphaBeforeThrow, m_Counter.m_uAlpha);
        }
    }

    // What a reviewer checks, whatever the golden file says.
    EXPECT_EQ(u8MostAlphaBeforeThrow, 255) << "the counter faded in fully";
    EXPECT_EQ(Count("trigger board hit"), 2);
    EXPECT_EQ(Count("trigger board full"), 1);
    EXPECT_EQ(m_Counter.GetState(), 4) << "the counter completed";
    EXPECT_EQ(Count("trigger stone leader"), 1);
    EXPECT_EQ(Count("trigger switch changed"), 1);
    EXPECT_EQ(m_Switch.m_uActiveGroup, 1);
    EXPECT_TRUE(m_aStones[0].IsPressed()) << "no rise bit: it stays down";
    EXPECT_FALSE(m_aStones[1].IsPressed()) << "the first group let go";
    EXPECT_EQ(Count("trigger lever on"), 1);
    EXPECT_FALSE(m_Lever.IsOn()) << "momentary";
    EXPECT_EQ(Count("save at the checkpoint's spawn point"), 1);
    EXPECT_EQ(Count("trigger gun used"), 1);
    EXPECT_EQ(Count("trigger gun left"), 1);
    EXPECT_EQ(m_Gun.GetState(), CKHkLockMachineGun::eGunOff);
    int iAtTarget = 0, iStraight = 0;
    for (std::string const& e : m_AllEvents)
    {
        // A search limited to position 0 is a test for the prefix; the direction printed after it
        // does not matter here.
        iAtTarget += e.rfind("fire at target 0", 0) == 0 ? 1 : 0;
        iStraight += e.rfind("fire straight", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(iAtTarget, 3) << "the one slot locked is every slot: three at once";
    EXPECT_EQ(iStraight, 1);
    EXPECT_GT(fSightXAfterStick, fSightXBeforeStick + 0.1f) << "the stick to the right moves the sight right";

    std::string const sPath = std::string(qTestSourceDir()) + "/KMecaChallengeScene_golden.txt";
    // The whole trace is built before it is handed over, so a rewritten golden file is complete.
    // The checks above do not read that file, so they hold for a new trace as well.
    std::istringstream want(qReferenceText(sPath, sTrace));
    std::string sWant;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        ASSERT_TRUE(std::getline(want, sWant)) << sPath << " ends before frame " << i << " (Q_UPDATE_GOLDENS=1 writes it)";
        // Reading a line drops its newline while Line keeps one, so it is put back here. Comparing
        // line by line stops at the first frame that differs and names it, which is where a change
        // began.
        ASSERT_EQ(sWant + "\n", lines[i]) << "frame " << i;
    }
    // The loop ends with the frames played, so this last read catches a golden file that is longer
    // than the script.
    EXPECT_FALSE(std::getline(want, sWant)) << sPath << " has more frames";
}
}  // namespace kchallengescene
