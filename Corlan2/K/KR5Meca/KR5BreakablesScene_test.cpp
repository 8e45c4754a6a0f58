// The breakable things of one small level, played from a recorded input
// script: Corlan walks up to the first crate set and punches the stack of
// three down, crate by crate, the crates above falling and landing; he walks
// on to the wall and punches it until it cracks twice and breaks, which the
// level logic answers by starting the bonus spitter beside it; through the
// broken wall he empties a food basket with three punches; then he walks back
// until every set and basket has left the camera's view and returns, and
// the broken stack and the emptied basket stay gone while the others come
// back as they were. The crate hooks and the baskets are placed through the
// beacon service's own iterators, culled against the camera that follows him.
// Each frame's node matrices, hidden flags, beacon bits, bonuses spawned with
// their launch vectors, sounds with their pitch, particles, debris,
// explosions, obstacles and triggers match the reviewed trace beside this
// test (written anew with Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Commun/K/KBonus/CKBonusSpitterCpnt.h"
#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KBonus/KTestBonus.h"
#include "Commun/K/KEnemy/KEnemyHitProperties.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Crate/KTestCrate.h"
#include "Commun/K/KMeca/KTestMecaTrace.h"
#include "Commun/K/KMeca/Outlet/KTestMecaOutlet.h"
#include "Corlan2/K/KR5Meca/CKHkR5BossTrap.h"
#include "Corlan2/K/KR5Meca/CKHkR5CrumblyZone.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKLife.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceLife/CKBundle.h"
#include "K/KServices/KServiceLife/CKServiceLife.h"
#include "K/KServices/KServiceProjectiles/KTestProjectiles.h"
#include "cmake/qTestPaths.h"

namespace kbreakscene
{
using Z = CKHkCrumblyZone;

constexpr float c_fDt = 0.05f;
constexpr float c_fWalk = 4.0f;  // m/s
constexpr uint8_t c_u8CrateKind = kcrate::SCrateWorld::c_u8Kind;
constexpr uint8_t c_u8BasketKind = CKGrpR5FoodBasket::c_u8BeaconKind;
constexpr unsigned c_uCrateHooks = 2;
constexpr unsigned c_uCrateLeaves = 6;
constexpr unsigned c_uBaskets = 3;
constexpr unsigned c_uSpitBonuses = 3;
// The camera stands behind the leader looking along +z, a quarter turn wide,
// and sees as far as this beyond itself.
constexpr float c_fCameraBack = 4.0f;
constexpr float c_fCameraFar = 14.0f;
constexpr float c_fPunchRadius = 0.4f;
constexpr float c_fPunchReach = 0.8f;
constexpr float c_fPunchHeight = 0.5f;
CVector3 const c_vWall(0.0f, 1.0f, 8.0f);
constexpr float c_fWallRadius = 1.2f;
CVector3 const c_vSpitter(3.0f, 1.0f, 10.0f);

// One stretch of the recorded input: the stick (a direction; none stands
// still) and a punch on its first frame.
struct SInput
{
    int m_iFrames;
    float m_fX, m_fZ;
    bool m_bPunch = false;
};

std::vector<SInput> const& Script()
{
    static std::vector<SInput> const s = {
        {5, 0, 0},                                                                  // standing: the first set shows
        {15, -0.2425f, 0.9701f},                                                    // to the stack of three
        {1, 0, 0, true}, {12, 0, 0},                                                // the bottom crate: the two above fall
        {1, 0, 0, true}, {12, 0, 0},                                                // again
        {1, 0, 0, true}, {10, 0, 0},                                                // the last: its bonuses in a ring
        {17, 0.2425f, 0.9701f},                                                     // to the wall
        {1, 0, 0, true}, {10, 0, 0}, {1, 0, 0, true}, {10, 0, 0}, {1, 0, 0, true},  // cracks twice, breaks
        {24, 0, 0},                                                                 // the spitter spits
        {22, 0, 1},                                                                 // through the wall to a basket
        {1, 0, 0, true}, {12, 0, 0}, {1, 0, 0, true}, {12, 0, 0}, {1, 0, 0, true},  // emptied in three
        {10, 0, 0},
        {100, 0, -1},  // walks back: every set and basket leaves the view
        {10, 0, 0},
        {60, 0, 1},  // and returns
        {10, 0, 0},
    };
    return s;
}

std::vector<SInput> ScriptFrames()
{
    return kmeca::ScriptFrames(Script(), [](SInput& a_r, bool a_bFirst) { a_r.m_bPunch = a_r.m_bPunch && a_bFirst; });
}

// Corlan as the breakables see him: a hero of the group whose punch
// knocks one bonus out of a basket.
class CLeader : public khero::CTestHero
{
public:
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override
    {
        if (a_u16Id == CKHkBonusHolder::c_usHitQuery && a_pData)
        {
            static_cast<SHitProperties*>(a_pData)->m_u8Damage = 1;
            return 0;
        }
        return khero::CTestHero::MessageProc(a_u16Id, a_pData);
    }
};

class CSceneCamera : public CKSrvCamera
{
public:
    unsigned GetClassType() const override { return 1; }
    unsigned GetClassID() const override { return 3; }
    CSGLeaf* GetTarget() override { return nullptr; }
    void SetTarget(CSGLeaf*, float, bool) override {}
    void SetInputConfig(uint8_t) override {}
    // At a_vAt looking along +z: the far plane and the four sides.
    void Look(CVector3 const& a_vAt)
    {
        m_vCurrentPosition = a_vAt;
        float const h = std::sqrt(0.5f);
        CVector3 const aNormals[4] = {CVector3(h, 0, -h), CVector3(-h, 0, -h), CVector3(0, h, -h), CVector3(0, -h, -h)};
        m_aViewPlanes[eViewPlaneFar] = {CVector3(0, 0, 1), -(a_vAt.z + c_fCameraFar)};
        for (unsigned i = 0; i < 4; ++i)
        {
            m_aViewPlanes[eViewPlaneFirstSide + i] = {aNormals[i], -KVec::Dot(aNormals[i], a_vAt)};
        }
    }
};

// The recording outlet on this level: the punch's contacts with whatever
// volume it overlaps (none for a volume put out of the collisions), every
// sound named by its owner with its pitch, and the wall's break trigger
// answered by the level logic's start of the spitter.
class CSceneOutlet : public kmeca::CRecordingOutlet
{
public:
    unsigned Contacts(IKBoundingVolume* a_pVolume, SMecaContact* a_pOut, unsigned a_uMax) override
    {
        if (!m_pPunch || a_uMax == 0 || m_Asleep.count(a_pVolume) || !Touches(m_Places[a_pVolume]))
        {
            return 0;
        }
        a_pOut[0] = SMecaContact{m_pPunch->m_pOwner, m_pPunch, m_vPunch};
        return 1;
    }
    void WakeVolume(IKBoundingVolume* a_pVolume, bool a_bAwake) override
    {
        if (a_bAwake)
        {
            m_Asleep.erase(a_pVolume);
        }
        else
        {
            m_Asleep.insert(a_pVolume);
        }
    }
    void PlaySound(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, bool a_bLoop) override
    {
        m_Log.push_back(m_Names[a_pSounds] + " sound " + std::to_string(a_uIndex) + (a_bLoop ? " loop" : ""));
    }
    void PlaySoundAt(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, CVector3 const& a_vAt, float a_fPitch) override
    {
        m_Log.push_back(m_Names[a_pSounds] + " sound " + std::to_string(a_uIndex) + " at" + Vector(a_vAt) +
                        " pitch " + Number(a_fPitch));
    }
    void FireTrigger(CTriggerStarter const& a_Trigger) override
    {
        CRecordingOutlet::FireTrigger(a_Trigger);
        if (&a_Trigger == m_pSpitTrigger && m_pSpitter)
        {
            EXPECT_EQ(m_pSpitter->MessageProc(CKHkBonusSpitter::c_usSpit, nullptr), 0u);
        }
    }
    bool Touches(CVector3 const& a_vCentre, float a_fRadius = 0.5f) const
    {
        return m_pPunch && KVec::Length(KVec::Sub(a_vCentre, m_vPunch)) < a_fRadius + c_fPunchRadius;
    }

    CKBoundingSphere* m_pPunch = nullptr;  // this frame's punch, or none
    CVector3 m_vPunch;
    std::map<IKBoundingVolume const*, CVector3> m_Places;  // the volumes the outlet's contacts test
    std::set<IKBoundingVolume const*> m_Asleep;
    std::map<CKSoundDictionaryID const*, std::string> m_Names;
    CTriggerStarter const* m_pSpitTrigger = nullptr;
    CKHkBonusSpitter* m_pSpitter = nullptr;
};

class CBreakablesSceneTest : public ::testing::Test
{
protected:
    CBreakablesSceneTest()
        : m_C({{c_u8CrateKind, 2, 2, 8, 8, 0}, {c_u8BasketKind, 1, c_uBaskets, 8, 8, 0}}, c_uCrateHooks,
              c_uCrateLeaves),
          m_Level(Pages(), 1)
    {
    }
    CKYellowPages* Pages() { return m_C.m_Graphic.m_World.m_pPages; }

    void SetUp() override
    {
        std::srand(179);
        Pages()->SetServiceCamera(&m_Camera);
        m_Outlet.m_Heroes = {&m_Leader};
        m_Outlet.m_pPlayer = &m_Leader;
        m_Punch.m_pOwner = &m_Leader;
        m_Punch.m_ui8BVType = 3;              // a hero's
        m_Punch.m_ui16BVProperties = 0x0A;   // attacking, cracking
        m_Punch.m_fRadius = c_fPunchRadius;
        MakeCrates();
        MakeWall();
        MakeBaskets();
        MakeSpitter();
        m_Outlet.m_Log.clear();
    }
    void TearDown() override
    {
        m_Game.m_apLevelObjects[3] = nullptr;
        Pages()->SetKGameManager(nullptr);
        Pages()->SetServiceCamera(nullptr);
        m_Baskets.m_oPool.m_ppObjects = nullptr;
        for (CKHkBonusHolder& hook : m_aBaskets)
        {
            m_C.m_Graphic.m_World.m_Core.KRemoveHookFromGroup(&hook, &m_Baskets);
        }
        m_C.m_Graphic.m_World.m_Core.m_apRoots[1] = nullptr;
        m_BasketAnims.m_ppAnimations = nullptr;
        m_BasketAnims.m_u32Count = 0;
        for (CKHkBasicBonus& b : m_aSpat)
        {
            b.m_apRefs[1] = nullptr;
        }
        m_BonusGroup.m_pFirstChild = nullptr;
        m_SpitPool.m_pFirstHook = nullptr;
        m_Zone.m_pDebrisType = nullptr;
    }

    // Two sets: the first before the wall (a stack of three with two
    // bonuses, one of two with one), the second beyond the baskets (one
    // crate with three bonuses). Their klusters' spheres are what the camera sees.
    void MakeCrates()
    {
        m_C.m_Cpnt.m_pOutlet = &m_Outlet;
        m_C.m_Cpnt.m_pSounds = &m_CrateSounds;
        m_C.m_Cpnt.m_pDebrisType = &m_Debris;
        m_C.m_Cpnt.m_uDebrisCount = 2;
        m_C.m_Cpnt.m_fLandingSpeed = 1.0f;
        m_C.m_Cpnt.m_aiBonusKinds[1] = 8;
        m_Outlet.m_Names[&m_CrateSounds] = "crate";
        m_C.SetBeacon(0, 0, -10, 0, 40, 3, 2);
        m_C.SetBeacon(0, 1, 15, 0, 45, 2, 1, 0, 1);
        m_C.SetBeacon(1, 0, 20, 0, 170, 1, 3);
        m_C.SetBeacon(1, 1, 0, 0, 0, 0, 0);  // an empty beacon: never a hook
        m_C.m_Beacons.SetSphere(0, CVector3(0.25f, 1.0f, 4.25f), 1.5f);
        m_C.m_Beacons.SetSphere(1, CVector3(2.0f, 1.0f, 17.0f), 1.5f);
        m_C.m_Cpnt.OnStart();
        for (CKHkCrate& hook : m_C.m_Hooks)
        {
            hook.Start();
        }
    }
    // The wall of structure 3 that Corlan may crack but not break outright:
    // its shakes, its break with debris, particles and sound, its triggers.
    void MakeWall()
    {
        Z& z = m_Zone;
        z.m_pOutlet = &m_Outlet;
        z.m_pSounds = &m_WallSounds;
        m_Outlet.m_Names[&m_WallSounds] = "wall";
        z.m_pIntactLeaf = &m_Intact;
        z.m_pBrokenLeaf = &m_Broken;
        z.m_pIntactGround = &m_IntactGround;
        z.m_pBrokenGround = &m_BrokenGround;
        z.m_pHitVolume = &m_WallVolume;
        z.m_pDebrisType = &m_Debris;
        z.m_pBrakeFx = &m_WallBreakFx;
        z.m_pShakeFx = &m_WallShakeFx;
        z.m_fDebrisSpeed = 5.0f;
        z.m_vDebrisExtent = CVector3(1.5f, 0.8f, 0.2f);
        m_WallVolume.m_pOwner = &z;
        z.m_uZoneFlags = 3u << Z::eZoneInitStructureShift | Z::eZoneIntactBlocks | 0u << Z::eZoneAxesShift;
        z.SetStructure(3);
        z.m_u32Flags |= 3u << Z::eLifeDebrisShift | 1u << Z::eLifeShakeKindShift | 1u << Z::eLifeBreakKindShift |
                        Z::eLifeBreakSound | Z::eLifeShakeSound | Z::eLifeDebrisFromHit;
        z.m_uInitCrackHeroMask = 0x1;
        z.m_fShakeAmplitude = 0.2f;
        z.m_fShakeDuration = 0.3f;
        z.m_fShakeSpeed = 4.0f;
        m_IntactGround.m_oBBox.m_vMin = CVector3(-2, 0, 7.5f);
        m_IntactGround.m_oBBox.m_vMax = CVector3(2, 2, 8.5f);
        m_BrokenGround.m_oBBox.m_vMin = CVector3(-2, 0, 7.5f);
        m_BrokenGround.m_oBBox.m_vMax = CVector3(2, 0.3f, 8.5f);
        m_Intact.LocalMatrix().pos = c_vWall;
        m_Broken.LocalMatrix().pos = CVector3(0.0f, 0.0f, 8.0f);
        m_Outlet.m_Places[&m_WallVolume] = c_vWall;
        m_Outlet.m_Triggers = {{&z.m_oTriggerBrake, "wall broken"}, {&z.m_oTriggerShake, "wall shakes"}};
        m_Outlet.m_pSpitTrigger = &z.m_oTriggerBrake;
        z.SectorNowValid();
        z.Start();
    }
    // Three baskets in a row behind the wall, on a pool of three holder
    // hooks in the food baskets' group, each with its squash clips.
    void MakeBaskets()
    {
        uint8_t const au8Content[c_uBaskets] = {2, 3, 1};
        for (unsigned b = 0; b < c_uBaskets; ++b)
        {
            m_C.m_Beacons.SetRecord(2, b, int16_t(-15 + 15 * int(b)), 0, 120, uint16_t(uint8_t(b * 20) | au8Content[b] << 8));
            m_C.m_Beacons.SetBits(2, b, 0, 8, au8Content[b]);
        }
        m_C.m_Beacons.SetSphere(2, CVector3(0.0f, 0.5f, 12.0f), 1.8f);
        for (CAnimation& anim : m_aBasketClips)
        {
            anim.duration = 0.5f;
        }
        m_BasketAnims.m_ppAnimations = m_apBasketClips;
        m_BasketAnims.m_u32Count = 3;
        m_BasketCpnt.m_pOutlet = &m_Outlet;
        m_BasketCpnt.m_fHolderRadius = 0.5f;
        m_BasketCpnt.m_fBonusUpSpeed = 4.0f;
        m_BasketCpnt.m_fBonusSpeed = 2.0f;
        m_BasketCpnt.m_fBonusFan = 90.0f;
        m_BasketCpnt.m_iHolderBonusKind = 7;
        m_BasketCpnt.m_fFxHeight = 0.5f;
        m_Baskets.m_pGroupCpnt = &m_BasketCpnt;
        m_Outlet.m_Names[&m_BasketSounds] = "basket";
        CKCoreManager& core = m_C.m_Graphic.m_World.m_Core;
        m_Bundle.InitializeData(&m_Baskets);
        m_Baskets.m_apRefs[2] = &m_Bundle;
        m_Life.m_pFirstBundle = &m_Bundle;
        core.m_apRoots[1] = &m_Life;
        m_Life.Resume();
        for (unsigned i = 0; i < c_uBaskets; ++i)
        {
            CKHkBonusHolder& h = m_aBaskets[i];
            h.m_u32Flags = eLifeAsleep;
            h.m_apRefs[1] = &m_aBasketNodes[i];
            h.m_pHolderMesh = &m_aBasketMeshes[i];
            h.m_pHolderVolume = &m_aBasketVolumes[i];
            h.m_pHolderAnims = &m_BasketAnims;
            h.m_pHolderSounds = &m_BasketSounds;
            h.m_pSpawnGroup = &m_Baskets;
            h.Start();
            core.KAddHookToGroup(&h, &m_Baskets);
            m_apBasketPool[i] = &h;
        }
        m_Baskets.m_oPool.m_ppObjects = m_apBasketPool;
        m_Baskets.m_oPool.m_u32Count = m_Baskets.m_oPool.m_u32Available = c_uBaskets;
        m_Baskets.m_oPool.m_pOwner = &m_Baskets;
        m_Baskets.Start();
    }
    // The spitter right of the wall, with three bonuses of kind 2 to throw
    // once started; its bonuses come from the game's bonus group.
    void MakeSpitter()
    {
        kbonus::TuneTestCpnt(m_SpitTuning);
        m_SpitPool.m_pComponent = &m_SpitTuning;
        m_SpitPool.m_u32BonusType = 2;
        for (size_t i = c_uSpitBonuses; i-- > 0;)
        {
            CKHkBasicBonus& b = m_aSpat[i];
            b.m_apRefs[1] = &m_aSpatLeaves[i];
            m_aSpatLeaves[i].m_ui32Flags |= CSGLeaf::eFlagHidden;
            b.m_pPool = &m_SpitPool;
            b.m_pParameters = &m_SpitTuning;
            m_SpitPool.AddHookToList(&b);
        }
        m_BonusGroup.m_pFirstChild = &m_SpitPool;
        m_BonusGroup.Start();
        m_Game.m_apLevelObjects[3] = &m_BonusGroup;
        Pages()->SetKGameManager(&m_Game);
        m_SpitCpnt.m_fInterval = 0.25f;
        m_SpitCpnt.m_vThrow = CVector3(-1.0f, 3.0f, 0.0f);
        CKBonusSpitterCpnt::SEntry* pEntry = CKBonusSpitterCpnt::TakeNode();
        ASSERT_NE(pEntry, nullptr);
        pEntry->m_u16Type = 2;
        pEntry->m_u16Count = c_uSpitBonuses;
        m_SpitCpnt.m_pTypical = pEntry;
        m_SpitOrigin.LocalMatrix().pos = c_vSpitter;
        m_Spitter.m_pOutlet = &m_Outlet;
        m_Spitter.m_pSpitCpnt = &m_SpitCpnt;
        m_Spitter.m_pSpitOrigin = &m_SpitOrigin;
        m_Spitter.m_pSpitSounds = &m_SpitSounds;
        m_Spitter.m_fPitchMin = 0.9f;
        m_Spitter.m_fPitchMax = 1.1f;
        m_Outlet.m_Names[&m_SpitSounds] = "spitter";
        m_Outlet.m_pSpitter = &m_Spitter;
        m_Spitter.Start();
    }

    // The frame's input: the leader walks by his stick, the camera follows;
    // a punch is a hitting volume before him for this frame alone.
    void Move(SInput const& a_In)
    {
        CVector3 const vStick(a_In.m_fX, 0.0f, a_In.m_fZ);
        if (KVec::Length(vStick) > 0.0f)
        {
            m_vLeader = KVec::AddScaled(m_vLeader, vStick, c_fWalk * c_fDt);
            if (a_In.m_fZ >= 0.0f)
            {
                m_vFacing = KVec::Normalized(vStick);
            }
        }
        m_Camera.Look(CVector3(m_vLeader.x, 2.0f, m_vLeader.z - c_fCameraBack));
        m_Outlet.m_pPunch = nullptr;
        if (!a_In.m_bPunch)
        {
            return;
        }
        m_Outlet.m_pPunch = &m_Punch;
        m_Outlet.m_vPunch = KVec::Add(KVec::AddScaled(m_vLeader, m_vFacing, c_fPunchReach),
                                      CVector3(0.0f, c_fPunchHeight, 0.0f));
        m_Punch.LocalMatrix().pos = m_Outlet.m_vPunch;
        m_Outlet.m_Log.push_back("punch" + kmeca::CRecordingOutlet::Vector(m_Outlet.m_vPunch));
    }
    // The collision service's lists of this frame's punch: the crate pairs
    // to the crate component, the wall's to the wall.
    void Collide()
    {
        if (!m_Outlet.m_pPunch)
        {
            return;
        }
        for (CKHkCrate& hook : m_C.m_Hooks)
        {
            for (unsigned i = 0; i < hook.StackCount(); ++i)
            {
                IKBoundingVolume* pVolume = m_C.m_Cpnt.LeafVolume(hook.m_apCrates[i]);
                if (m_Outlet.Touches(KMecaWorldPosition(hook.m_apCrates[i])))
                {
                    kmeca::CTestPair pair(&m_Punch, pVolume);
                    EXPECT_EQ(m_C.m_Cpnt.MessageProc(0x300, &pair), 0u);
                    return;  // the punch stops at the first crate it meets
                }
            }
        }
        if (m_Zone.IsIntact() && m_Outlet.Touches(c_vWall, c_fWallRadius))
        {
            kmeca::CTestPair pair(&m_WallVolume, &m_Punch);
            m_Zone.MessageProc(0x300, &pair);
        }
    }
    // The machines in their groups' order: the crate group (its hand-out,
    // then its hooks), the baskets' group (its pass, then its awake hooks),
    // the wall, the spitter; then the scene graph's matrices.
    void Update()
    {
        m_C.m_Time.m_afDeltas[IKTime::eGame] = c_fDt;
        m_C.m_Time.m_afTotals[IKTime::eGame] += c_fDt;
        m_C.m_Group.Update(&m_C.m_Time);
        for (IKHook* p = m_C.m_Group.m_pFirstHook; p; p = p->m_pNext)
        {
            p->Update(&m_C.m_Time);
        }
        m_C.UpdateMatrices();
        for (unsigned i = 0; i < c_uBaskets; ++i)
        {
            m_Outlet.m_Places[&m_aBasketVolumes[i]] = KMecaWorldPosition(&m_aBasketNodes[i]);
        }
        m_Baskets.Update(&m_C.m_Time);
        for (CKHkBonusHolder& h : m_aBaskets)
        {
            if (!(h.m_u32Flags & eLifeAsleep))
            {
                h.Update(&m_C.m_Time);
            }
        }
        m_Zone.Update(&m_C.m_Time);
        m_Spitter.Update(&m_C.m_Time);
        if (m_SpitCpnt.HasSpat())
        {
            m_Outlet.m_Log.push_back("spat" + kmeca::CRecordingOutlet::Vector(m_SpitCpnt.m_vSpawnPosition));
        }
    }

    // One line a frame: Corlan; each crate hook (its beacon, node, count and
    // crates); each crate beacon's crates, bonuses and attached bit; the wall
    // (structure, shaking, the intact leaf's place, both leaves' hidden
    // flags); each basket hook (its beacon, node and hidden flag) and each
    // basket beacon's content; the spitter's bonuses shown; then what
    // happened this frame.
    std::string Line(int a_iFrame)
    {
        std::string s;
        kmeca::PutTrace(s, "%3.0f", a_iFrame);
        kmeca::PutTrace(s, " | c %.4f", double(m_vLeader.x));
        kmeca::PutTrace(s, " %.4f", double(m_vLeader.z));
        for (CKHkCrate const& hook : m_C.m_Hooks)
        {
            s += " | K" + Beacon(hook.m_oBeaconAccessor);
            if (!hook.IsAttachedToBeacon())
            {
                kmeca::PutTrace(s, " h%.0f", hook.Node()->IsHidden());
                continue;
            }
            kmeca::PutTraceMatrix(s, hook.Node()->LocalMatrix());
            kmeca::PutTrace(s, " n%.0f", hook.StackCount());
            for (unsigned i = 0; i < hook.StackCount(); ++i)
            {
                LwMatrix const& m = hook.m_apCrates[i]->LocalMatrix();
                for (float f : {m.pos.x, m.pos.y, m.pos.z, m.at.x, m.at.z})
                {
                    kmeca::PutTrace(s, " %.4f", double(f));
                }
            }
        }
        s += " | B";
        for (unsigned set = 0; set < 2; ++set)
        {
            for (unsigned b = 0; b < 2; ++b)
            {
                kmeca::PutTrace(s, " %.0f", m_C.Left(set, b));
                kmeca::PutTrace(s, "/%.0f", m_C.Bonuses(set, b));
                s += m_C.Attached(set, b) ? "a" : "";
            }
        }
        kmeca::PutTrace(s, " | W%.0f", m_Zone.GetStructure());
        s += m_Zone.m_uZoneFlags & Z::eZoneShaking ? "s" : "";
        LwMatrix const& w = m_Intact.LocalMatrix();
        for (float f : {w.pos.x, w.pos.y, w.pos.z})
        {
            kmeca::PutTrace(s, " %.4f", double(f));
        }
        kmeca::PutTrace(s, " h%.0f", m_Intact.IsHidden());
        kmeca::PutTrace(s, "%.0f", m_Broken.IsHidden());
        for (unsigned i = 0; i < c_uBaskets; ++i)
        {
            CKHkBonusHolder const& h = m_aBaskets[i];
            s += " | F" + Beacon(h.GetBeaconAccessor());
            kmeca::PutTrace(s, " h%.0f", m_aBasketNodes[i].IsHidden());
            if (h.IsAttachedToBeacon())
            {
                kmeca::PutTraceMatrix(s, m_aBasketNodes[i].LocalMatrix());
            }
        }
        s += " | C";
        for (unsigned b = 0; b < c_uBaskets; ++b)
        {
            kmeca::PutTrace(s, " %.0f", m_C.m_Beacons.Bits(2, b, 0, 8));
        }
        s += " | S";
        for (CSGLeaf const& leaf : m_aSpatLeaves)
        {
            s += leaf.IsHidden() ? " -" : "";
            if (!leaf.IsHidden())
            {
                for (float f : {leaf.LocalMatrix().pos.x, leaf.LocalMatrix().pos.y, leaf.LocalMatrix().pos.z})
                {
                    kmeca::PutTrace(s, " %.4f", double(f));
                }
            }
        }
        for (std::string const& sEvent : m_Outlet.m_Log)
        {
            s += " ; " + sEvent;
            m_Events.push_back(sEvent);
        }
        m_Outlet.m_Log.clear();
        return s + "\n";
    }
    // A beacon by its set and index; "-" for none.
    std::string Beacon(uint32_t a_u32Accessor) const
    {
        for (unsigned set = 0; set < 3; ++set)
        {
            for (unsigned b = 0; b < 3; ++b)
            {
                if (b < m_C.m_Beacons.m_Sets[set].m_u32NbBeacons && m_C.m_Beacons.AccessorOf(set, b) == a_u32Accessor)
                {
                    return std::to_string(set) + "." + std::to_string(b);
                }
            }
        }
        return "-";
    }

    std::string Frame(int a_iFrame, SInput const& a_In)
    {
        Move(a_In);
        Collide();
        Update();
        return Line(a_iFrame);
    }
    int Count(std::string const& a_sPrefix) const
    {
        return int(std::count_if(m_Events.begin(), m_Events.end(),
                                 [&](std::string const& s) { return s.rfind(a_sPrefix, 0) == 0; }));
    }

    kcrate::SCrateWorld m_C;  // the crates, the beacon service and the scene library's world
    kmeca::SBeaconLevel m_Level;
    CSceneCamera m_Camera;
    CSceneOutlet m_Outlet;
    CLeader m_Leader;
    CVector3 m_vLeader;
    CVector3 m_vFacing{0.0f, 0.0f, 1.0f};
    CKBoundingSphere m_Punch;
    kprojectiles::CTestProjectileType m_Debris;
    std::vector<std::string> m_Events;
    CKSoundDictionaryID m_CrateSounds;

    CKHkR5CrumblyZone m_Zone;
    CKSoundDictionaryID m_WallSounds;
    CSGLeaf m_Intact;
    CSGLeaf m_Broken;
    CGround m_IntactGround;
    CGround m_BrokenGround;
    CKBoundingSphere m_WallVolume;
    CParticlesNodeFx m_WallBreakFx;
    CParticlesNodeFx m_WallShakeFx;

    CAnimation m_aBasketClips[3];
    CAnimation* m_apBasketClips[3] = {&m_aBasketClips[0], &m_aBasketClips[1], &m_aBasketClips[2]};
    CAnimationDictionary m_BasketAnims;
    CKSoundDictionaryID m_BasketSounds;
    CKBonusHolderCpnt m_BasketCpnt;
    CKServiceLife m_Life;
    CKBundle m_Bundle;
    CKGrpR5FoodBasket m_Baskets;
    CAnimatedNode m_aBasketNodes[c_uBaskets];
    CGround m_aBasketMeshes[c_uBaskets];
    CKBoundingSphere m_aBasketVolumes[c_uBaskets];
    CKHkBonusHolder m_aBaskets[c_uBaskets];
    IKSerializable* m_apBasketPool[c_uBaskets] = {};

    CDefaultGameManager m_Game;
    CKBonusCpnt m_SpitTuning;
    CKGrpBonusPool m_SpitPool;
    CKGrpBonus m_BonusGroup;
    CSGLeaf m_aSpatLeaves[c_uSpitBonuses];
    CKHkBasicBonus m_aSpat[c_uSpitBonuses];
    CKBonusSpitterCpnt m_SpitCpnt;
    CSGLeaf m_SpitOrigin;
    CKSoundDictionaryID m_SpitSounds;
    CKHkBonusSpitter m_Spitter;
};
}  // namespace kbreakscene

using kbreakscene::CBreakablesSceneTest;

TEST_F(CBreakablesSceneTest, StacksTheWallAndTheBasketsMatchTheReviewedTrace)
{
    std::vector<kbreakscene::SInput> const frames = kbreakscene::ScriptFrames();
    std::vector<std::string> lines;
    for (int i = 0; i < int(frames.size()); ++i)
    {
        lines.push_back(Frame(i, frames[size_t(i)]));
    }

    // What a reviewer checks, whatever the golden file says. The stack of
    // three: three breaks, its two bonuses out, its beacon empty and free;
    // the other stack of the set is back with both crates after the walk.
    EXPECT_EQ(Count("punch"), 9);
    EXPECT_EQ(Count("crate sound 4"), 4) << "each crate above a break lands, at once and below";
    EXPECT_EQ(m_C.Left(0, 0), 0u);
    EXPECT_EQ(m_C.Bonuses(0, 0), 0u);
    EXPECT_FALSE(m_C.Attached(0, 0));
    EXPECT_EQ(m_C.Left(0, 1), 2u);
    EXPECT_TRUE(m_C.Attached(0, 1));
    EXPECT_EQ(Count("bonus 7 -"), 2);
    EXPECT_EQ(Count("obstacle off -1.70711 3.29289 -0.292893 4.70711"), 1);
    // The wall: cracked twice (a shake each), broken by the third punch,
    // which started the spitter: three bonuses of kind 2 out, shown.
    EXPECT_EQ(m_Zone.GetStructure(), 0u);
    EXPECT_EQ(Count("wall shakes"), 2);
    EXPECT_EQ(Count("wall broken"), 1);
    EXPECT_TRUE(m_Intact.IsHidden());
    EXPECT_FALSE(m_Broken.IsHidden());
    EXPECT_EQ(Count("spat"), int(kbreakscene::c_uSpitBonuses));
    for (CSGLeaf const& leaf : m_aSpatLeaves)
    {
        EXPECT_FALSE(leaf.IsHidden());
    }
    EXPECT_TRUE(m_SpitCpnt.IsIdle());
    // The middle basket: one bonus a punch, burst at the third, and it
    // stays empty when the baskets come back into view; the others show.
    EXPECT_EQ(Count("bonus 7 0.0000 0.0000 12.0000"), 3);
    EXPECT_EQ(Count("explode"), 1);
    EXPECT_EQ(m_C.m_Beacons.Bits(2, 1, 0, 8), 0u);
    for (unsigned i = 0; i < kbreakscene::c_uBaskets; ++i)
    {
        CKHkBonusHolder const& h = m_aBaskets[i];
        ASSERT_TRUE(h.IsAttachedToBeacon()) << i;
        bool const bEmptied = h.GetBeaconAccessor() == m_C.m_Beacons.AccessorOf(2, 1);
        EXPECT_EQ(m_aBasketNodes[i].IsHidden(), bEmptied) << i;
    }

    kmeca::ExpectReviewedTrace(std::string(qTestSourceDir()) + "/KR5BreakablesScene_golden.txt", lines);
}
