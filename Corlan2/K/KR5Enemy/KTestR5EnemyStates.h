// Test helpers of the game's enemy states, moves and contacts: a leader the
// test places (who may carry an enemy), a game manager with the leader-power
// seam, a profile host, projectile types, a bonus pool and enemy targets that
// log what the enemy asks of them, collision records made by hand, and one
// enemy with the types' 49 animations (the common types use 48), 7 hot
// spots, 12 effects and 20 sounds on an animated node. Tests and benchmarks
// only.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "Commun/K/KGameManager/IKLeaderPowerState.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KHero/KTestHeroGround.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTarget.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTargetPit.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/IKGameManager.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"
#include "K/KServices/KServiceProjectiles/KTestProjectiles.h"

namespace kr5enemy
{
inline std::string Vec(CVector3 const& a_v)
{
    char sz[96];
    std::snprintf(sz, sizeof sz, "(%.4f %.4f %.4f)", double(a_v.x), double(a_v.y), double(a_v.z));
    return sz;
}

// Whether the names (sounds played, effects given a point) hold a_s.
inline bool Listed(std::vector<std::string> const& a_Names, std::string const& a_s)
{
    for (std::string const& s : a_Names)
    {
        if (s == a_s)
        {
            return true;
        }
    }
    return false;
}

// A blow of a_u8Damage with a push of a_fSpeed slowing by a_fDeceleration a second, no switch and no stun.
inline SR5EnemyHitProperties Blow(uint8_t a_u8Damage = 1, float a_fSpeed = 1.0f, float a_fDeceleration = 1.0f)
{
    SR5EnemyHitProperties h;
    h.m_fKnockBack1 = a_fSpeed;
    h.m_fKnockBack2 = a_fDeceleration;
    h.m_u8Damage = a_u8Damage;
    h.m_fStunProbability = 0.0f;
    return h;
}

// A walking tuning of the movement component: the speeds, accelerations of
// 10, turn rates, the walk and run thresholds and the arrival radius.
inline void TuneWalking(CKHkMoveCpnt::STuning& t, float a_fWalk, float a_fRun, float a_fTurn, float a_fArrival)
{
    t.m_fRadius = 0.25f;
    t.m_fWalkSpeed = a_fWalk;
    t.m_fRunSpeed = t.m_fFastRunSpeed = a_fRun;
    t.m_fWalkAcceleration = t.m_fRunAcceleration = t.m_fFastAcceleration = 10.0f;
    t.m_fWalkTurnRate = t.m_fRunTurnRate = t.m_fFastTurnRate = a_fTurn;
    t.m_fWalkThreshold = 0.2f;
    t.m_fRunThreshold = 0.7f;
    t.m_fRunningTurnLimit = t.m_fStartRunTurnLimit = 3.2f;
    t.m_fArrivalRadius = a_fArrival;
    t.m_fDestinationWeight = 1.0f;
}

// The leader the enemies aim at: where the test puts him, perhaps carrying an enemy.
class CStateLeader : public khero::CTestHero
{
public:
    CStateLeader() { m_bLog = false; }
    bool ExtHasEnemyInHand() const override { return m_bHand; }
    void ExtAddFightFlags(uint32_t a_u32Bits) override { m_u32FightFlags |= a_u32Bits; }
    void Place(CVector3 const& a_v)
    {
        m_vPosition = a_v;
        m_vPositionOnGround = a_v;
    }
    bool m_bHand = false;
    uint32_t m_u32FightFlags = 0;
};

// A game manager that knows where its leader is, with the leader-power
// seam: the level potion's power, and the leader's fight flags handed to him.
class CStateManager : public CDefaultGameManager, public IKLeaderPowerState
{
public:
    CVector3 GetLeaderPosition() override { return m_pLeader ? m_pLeader->ExtGetPos() : CVector3(); }
    CVector3 GetLeaderPositionOnGround() override { return m_pLeader ? m_pLeader->ExtGetPosOnGround() : CVector3(); }
    bool IsPotionPowerOn() const override { return m_bPotion; }
    bool IsLeaderUnderCombo() const override { return false; }
    void SetLeaderFightFlags(uint32_t a_u32Bits) override
    {
        if (m_pLeader)
        {
            m_pLeader->ExtAddFightFlags(a_u32Bits);
        }
    }
    bool m_bPotion = false;
    IKHkHero* m_pLeader = nullptr;
};

// The profile's answers, the beaten enemies, and (as the sound host) every sound played.
class CStateHost : public ksl::CSoundHost
{
public:
    unsigned GetProfileUpgrade(unsigned a_uEntry) override { return a_uEntry < 13 ? m_auUpgrades[a_uEntry] : 0; }
    unsigned GetProfileSkill(unsigned a_uEntry) override { return a_uEntry < 8 ? m_auSkills[a_uEntry] : 0; }
    unsigned GetProfileThrownHitBonusLimit() override { return m_uThrownLimit; }
    void Achievement_BeatOneSoldier(char const* a_szName) override { m_Beaten.push_back(a_szName); }
    unsigned m_auUpgrades[13] = {};
    unsigned m_auSkills[8] = {};
    unsigned m_uThrownLimit = 0;
    std::vector<std::string> m_Beaten;
};

// One shot of a projectile type.
struct SShot
{
    CVector3 m_vFrom;
    CVector3 m_vDirection;
    float m_fSpeed = 0.0f;
    IKSerializable* m_pOwner = nullptr;
};

// A projectile type that keeps every shot it is asked for.
class CShotType : public kprojectiles::CTestProjectileType
{
public:
    void FireFrom(CVector3 const& a_vFrom, CVector3 const& a_vDirection, float a_fSpeed, IKSerializable* a_pOwner,
                  CMatrix34*) override
    {
        m_Shots.push_back({a_vFrom, a_vDirection, a_fSpeed, a_pOwner});
    }
    std::vector<SShot> m_Shots;
};

// A bonus pool of one type that keeps where each bonus was asked and lends
// basic bonuses (with no node) from its store while it has some.
class CBonusLog : public CKGrpBonusPool
{
public:
    explicit CBonusLog(uint32_t a_u32Type, size_t a_uStore = 32) : m_Store(a_uStore) { m_u32BonusType = a_u32Type; }
    IKHkBonus* SpawnBonus(CVector3 const& a_vPosition) override
    {
        m_Spawned.push_back(a_vPosition);
        return m_Spawned.size() <= m_Store.size() ? &m_Store[m_Spawned.size() - 1] : nullptr;
    }
    // The throw a lent bonus was given (its planned landing divides the ground part by the flight time).
    CVector3 Throw(size_t a_u) const
    {
        CKHkBasicBonus const& b = m_Store[a_u];
        return CVector3(b.m_vVelocity.x * b.m_fCatchDelay, b.m_vVelocity.y, b.m_vVelocity.z * b.m_fCatchDelay);
    }
    std::vector<CVector3> m_Spawned;
    std::vector<CKHkBasicBonus> m_Store;
};

// The bonus group with pools of types 2, 3 and 7.
struct SBonusGroup
{
    SBonusGroup()
    {
        m_Group.m_pFirstChild = &m_Two;
        m_Two.m_pNext = &m_Three;
        m_Three.m_pNext = &m_Seven;
    }
    ~SBonusGroup()
    {
        m_Group.m_pFirstChild = nullptr;
        m_Two.m_pNext = m_Three.m_pNext = nullptr;
    }
    size_t Count() const { return m_Two.m_Spawned.size() + m_Three.m_Spawned.size() + m_Seven.m_Spawned.size(); }
    CBonusLog m_Two{2};
    CBonusLog m_Three{3};
    CBonusLog m_Seven{7};
    CKGrpBonus m_Group;
};

// Enemy targets that log the message 0x1300 they get.
template <class TTarget>
class TLoggedTarget : public TTarget
{
public:
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override
    {
        if (a_u16Message == 0x1300)
        {
            m_Reached.push_back(static_cast<IKHook*>(a_pData));
        }
        return a_u16Message == 0x1300 ? 0 : TTarget::MessageProc(a_u16Message, a_pData);
    }
    std::vector<IKHook*> m_Reached;
};
using CLoggedTarget = TLoggedTarget<CKHkEnemyTarget>;
using CLoggedPit = TLoggedTarget<CKHkEnemyTargetPit>;

// A hook whose volume hits: it answers 0x1304 with its blow and counts the asks.
class CHitter : public TKTestClass<2, 977, IKHook>
{
public:
    explicit CHitter(CVector3 const& a_vAt = CVector3())
    {
        m_apRefs[1] = &m_Leaf;
        m_Leaf.WorldMatrix().pos = LwV3d{a_vAt.x, a_vAt.y, a_vAt.z};
        m_Blow.m_u8Damage = 2;
        m_Blow.m_fKnockBack1 = 3.0f;
    }
    ~CHitter() override { m_apRefs[1] = nullptr; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override
    {
        if (a_u16Message == 0x1304 && a_pData)
        {
            ++m_iAsked;
            auto* p = static_cast<SR5EnemyHitProperties*>(a_pData);
            m_pAsker = p->m_pHook;
            *p = m_Blow;
        }
        return 0;
    }
    CSGLeaf m_Leaf;
    SR5EnemyHitProperties m_Blow;
    int m_iAsked = 0;
    IKHook* m_pAsker = nullptr;
};

// A contact record as the collision service hangs it on a volume.
class CContact final : public ICollision
{
public:
    CContact(IKBoundingVolume* a_p1, IKBoundingVolume* a_p2) : m_p1(a_p1), m_p2(a_p2) {}
    IKBoundingVolume* GetBoundingVolume1() const override { return m_p1; }
    IKBoundingVolume* GetBoundingVolume2() const override { return m_p2; }
    bool HasContactSet() const override { return m_bSet; }
    bool AreResponseParamsActive(uint32_t) const override { return false; }
    bool IsResponseParamsMaskEqualTo(uint32_t) const override { return false; }
    float GetUDeltaTime() const override { return 1.0f; }
    float GetdInterpenetration() const override { return m_fDepth; }
    CVector3 const* GetNormale12() const override { return &m_vNormal; }
    CVector3 const* GetWorldContactPoint() const override { return &m_vPoint; }
    int GetCollisionType() const override { return 0; }

    IKBoundingVolume* m_p1;
    IKBoundingVolume* m_p2;
    bool m_bSet = true;
    float m_fDepth = 0.0f;
    CVector3 m_vNormal{1.0f, 0.0f, 0.0f};
    CVector3 m_vPoint;
};

// Contacts hung on a volume for one frame, in order.
inline void Hang(IKBoundingVolume& a_rVolume, std::vector<CContact*> const& a_Contacts)
{
    ICollision* pHead = nullptr;
    for (auto it = a_Contacts.rbegin(); it != a_Contacts.rend(); ++it)
    {
        (*it)->m_pNext = pHead;
        pHead = *it;
    }
    a_rVolume.m_pCollisionResults = pHead;
}

// A volume of another life: its owner, category and property word.
inline void Own(IKBoundingVolume& a_rVolume, IKSerializable* a_pOwner, uint8_t a_u8Category, uint16_t a_u16Props)
{
    a_rVolume.m_pOwner = a_pOwner;
    a_rVolume.m_ui8BVType = a_u8Category;
    a_rVolume.m_ui16BVProperties = a_u16Props;
}

// The heroes' flat ground alone ([-20, 20]² at height 0, in a sector of ±200),
// or with a_bFlatOnly false their whole layout (the ledge 2 lower off the
// flat's -x side, no edge between, and holes between the grounds), with no
// path-finding graph. It makes the scene library's maths: no graphics world
// beside it.
struct SStateGround
{
    explicit SStateGround(bool a_bFlatOnly = true)
        : m_Ground(a_bFlatOnly), m_pSaved(g_pYellowPages->GetServicePathFinding())
    {
        m_bImported = m_Ground.Import();
        g_pYellowPages->SetServicePathFinding(nullptr);
    }
    ~SStateGround() { g_pYellowPages->SetServicePathFinding(m_pSaved); }
    SStateGround(SStateGround const&) = delete;
    SStateGround& operator=(SStateGround const&) = delete;
    khero::CHeroGroundWorld m_Ground;
    CKSrvPathFinding* m_pSaved;
    bool m_bImported = false;
};

// The flat ground with the sound module beside it: the sound world makes its
// own yellow pages current, which then take the ground world's collision
// service, camera service and level. The sound module is not stepped (its
// listener is not made beside the ground's file system): sounds are played,
// and the host logs them, but they never end on their own.
struct SSoundsOnGround
{
    explicit SSoundsOnGround(bool a_bFlatOnly = true) : m_Ground(a_bFlatOnly)
    {
        CKYellowPages* pGround = m_pGroundPages;
        g_pYellowPages->SetServiceCollision(pGround->GetServiceCollision());
        g_pYellowPages->SetServiceCamera(pGround->GetServiceCamera());
        g_pYellowPages->SetCurrentLevel(pGround->GetCurrentLevel());
    }
    ~SSoundsOnGround()
    {
        g_pYellowPages->SetServiceCollision(nullptr);
        g_pYellowPages->SetServiceCamera(nullptr);
        g_pYellowPages->SetCurrentLevel(&m_Sounds.m_Level);
    }
    SSoundsOnGround(SSoundsOnGround const&) = delete;
    SSoundsOnGround& operator=(SSoundsOnGround const&) = delete;
    SStateGround m_Ground;
    CKYellowPages* m_pGroundPages = g_pYellowPages;
    ksl::CSoundWorld m_Sounds;
};

// A path-finding graph (cells of 1) of three 8 x 8 nodes from x = 0, 8 and
// 30: the first two free and joined by an open transition each way, the
// third apart with every cell blocked; installed in the yellow pages.
struct SWalledGraph
{
    SWalledGraph() : m_pSaved(g_pYellowPages->GetServicePathFinding())
    {
        g_fPFFixedCellSize = 1.0f;
        CKSrvPathFinding::UpdatePFConstant();
        CPFGrid::InitializePalette();
        m_bReady = m_Service.InitializeService() == 1;
        std::vector<std::string> const free(8, "00000000");
        m_G.AddNode({0, 0, 0}, free);
        m_G.AddNode({8, 0, 0}, free);
        m_G.AddNode({30, 0, 0}, std::vector<std::string>(8, "FFFFFFFF"));
        m_G.Link(0, 1, CKPFGraphTransition::c_u32FlagOpen,
                 {kpftest::Portal(kpftest::Box({7.5f, 0, 0}, {8, 2, 8}), kpftest::Box({8, 0, 0}, {8.5f, 2, 8}), 0)});
        m_G.Link(1, 0, CKPFGraphTransition::c_u32FlagOpen,
                 {kpftest::Portal(kpftest::Box({8, 0, 0}, {8.5f, 2, 8}), kpftest::Box({7.5f, 0, 0}, {8, 2, 8}), 0)});
        m_bReady = m_bReady && m_G.Publish();
        m_Service.m_Graph.m_ppNodes = m_G.m_Graph.m_ppNodes;
        m_Service.m_Graph.m_u32Count = m_G.m_Graph.m_u32Count;
        g_pYellowPages->SetServicePathFinding(&m_Service);
    }
    ~SWalledGraph()
    {
        g_pYellowPages->SetServicePathFinding(m_pSaved);
        m_Service.m_Graph.Initialize();  // the builder owns the array
    }
    SWalledGraph(SWalledGraph const&) = delete;
    SWalledGraph& operator=(SWalledGraph const&) = delete;
    CKSrvPathFinding* m_pSaved;
    kpftest::CKTestPFGraph m_G;
    CKSrvPathFinding m_Service;
    bool m_bReady = false;
};

// One enemy (a TEnemy with a TCpnt) of type a_u8Type with everything its
// states touch, a leader, the game manager with the enemy group, the bonus
// group and a profile host, and a clock of 0.1 s. The scene library's maths
// must be made first (a graphics or ground world of the test).
template <class TEnemy = CKHkR5Enemy, class TCpnt = CKR5EnemyCpnt>
struct TStateWorld
{
    static constexpr unsigned c_uAnims = 49, c_uSounds = 20, c_uEffects = 12, c_uSpots = 7, c_uVolumes = 5;

    explicit TStateWorld(float a_fDuration = 1.0f, uint8_t a_u8Type = 0)
    {
        m_pSavedManager = g_pYellowPages->GetKGameManager();
        m_Manager.m_apLevelObjects[0] = &m_Group;
        m_Manager.m_apLevelObjects[1] = &m_Heroes;
        m_Manager.m_apLevelObjects[3] = &m_Bonuses.m_Group;
        m_Manager.m_pLeader = &m_Leader;
        g_pYellowPages->SetKGameManager(&m_Manager);
        m_apLeaders[0] = &m_Leader;
        m_Heroes.m_ppLeaders = m_apLeaders;
        m_Group.m_fTimeUnit = 0.25f;
        for (unsigned i = 0; i < c_uAnims; ++i)
        {
            m_aAnims[i].duration = a_fDuration;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Dictionary.m_ppAnimations = m_apAnims;
        m_Dictionary.m_u32Count = c_uAnims;
        for (unsigned i = 0; i < c_uSpots; ++i)
        {
            m_aSpots[i].m_pNode = &m_Node;
            m_aSpots[i].m_v3Offset = CVector3(0.0f, 0.25f * float(i), 0.0f);
            m_apSpots[i] = &m_aSpots[i];
        }
        for (unsigned i = 0; i < c_uEffects; ++i)
        {
            m_apEffects[i] = &m_aEffects[i];
        }
        for (unsigned i = 0; i < c_uVolumes; ++i)
        {
            m_apVolumes[i] = &m_aVolumes[i];
            m_aVolumes[i].m_pOwner = &m_Enemy;
        }
        TEnemy& e = m_Enemy;
        e.m_u8EnemyType = a_u8Type;
        e.m_pEnemyCpnt = &m_Cpnt;
        e.m_pEnemyEntityCpnt = &m_Mirror;
        e.m_pAnimationDictionary = &m_Dictionary;
        e.m_apRefs[1] = &m_Node;
        e.m_ppHotSpots = m_apSpots;
        e.m_u8HotSpotCount = c_uSpots;
        e.m_ppParticles = m_apEffects;
        e.m_u8ParticleCount = c_uEffects;
        e.m_ppObjects = m_apObjects;
        e.m_u8ObjectCount = 1;
        // Volume types 0 to 3 as the type's table: 1, 1, 2, 1 from 0, 3, 1, 4.
        e.m_ppVolumes = m_apVolumes;
        e.m_u8VolumeCount = c_uVolumes;
        e.m_u8VolumeTypeCount = 4;
        e.m_pu8VolumesPerType = m_au8PerType;
        e.m_pu8FirstVolumePerType = m_au8FirstOfType;
        e.Initialize();
        e.Start();
        e.SetKilled(false);
        m_Clock.Step(0.1f);
    }
    ~TStateWorld()
    {
        TEnemy& e = m_Enemy;
        for (IKBoundingVolume& v : m_aVolumes)
        {
            v.m_pCollisionResults = nullptr;
        }
        if (m_Shield.m_pParent)
        {
            m_Shield.m_pParent->DetachChild(&m_Shield);
        }
        e.m_u8State = 255;
        e.m_pEnemyEntityCpnt = nullptr;
        e.m_pAnimationDictionary = nullptr;
        e.m_pSoundDictionary = nullptr;
        e.m_apRefs[1] = nullptr;
        e.m_ppHotSpots = nullptr;
        e.m_u8HotSpotCount = 0;
        e.m_ppParticles = nullptr;
        e.m_u8ParticleCount = 0;
        e.m_ppObjects = nullptr;
        e.m_u8ObjectCount = 0;
        e.m_ppVolumes = nullptr;
        e.m_u8VolumeCount = 0;
        e.m_u8VolumeTypeCount = 0;
        e.m_pu8VolumesPerType = nullptr;
        e.m_pu8FirstVolumePerType = nullptr;
        m_Dictionary.m_ppAnimations = nullptr;
        m_Dictionary.m_u32Count = 0;
        m_Sounds.m_ppSounds = nullptr;
        m_Sounds.m_u32Count = 0;
        m_Heroes.m_ppLeaders = nullptr;
        g_pYellowPages->SetKGameManager(m_pSavedManager);
        for (IKSerializable*& p : m_Manager.m_apLevelObjects)
        {
            p = nullptr;
        }
    }
    TStateWorld(TStateWorld const&) = delete;
    TStateWorld& operator=(TStateWorld const&) = delete;

    // The type's 20 sounds over a sound world, named s0 to s19; the host
    // (which logs them) takes the world's place.
    void UseSounds(ksl::CSoundWorld& a_rSounds)
    {
        a_rSounds.SetDictionaries({int(c_uSounds)});
        for (uint32_t i = 0; i < c_uSounds; ++i)
        {
            a_rSounds.Ready(m_aSounds[i], i, "s" + std::to_string(i));
            m_apSounds[i] = &m_aSounds[i];
        }
        m_Host.m_Names = a_rSounds.m_Host.m_Names;
        IKMirrorEntityHost::Install(&m_Host);
        m_Sounds.m_ppSounds = m_apSounds;
        m_Sounds.m_u32Count = c_uSounds;
        m_Enemy.m_pSoundDictionary = &m_Sounds;
    }
    // The sounds played since the last call, as "s<n>" names.
    std::vector<std::string> Played()
    {
        std::vector<std::string> out;
        for (std::string const& s : m_Host.m_Log)
        {
            if (s.rfind("play ", 0) == 0)
            {
                out.push_back(s.substr(5));
            }
        }
        m_Host.m_Log.clear();
        return out;
    }
    // The point-list effects given a point since the last call, as "e<n>" names.
    std::vector<std::string> Effects()
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < c_uEffects; ++i)
        {
            if (m_aEffects[i].m_ui8PointCount != 0)
            {
                out.push_back("e" + std::to_string(i));
                m_aEffects[i].m_ui8PointCount = 0;
            }
        }
        return out;
    }
    // A blow from a_vDirection (the push), as a hero's ExtHitEnemy gives it.
    void Blow(SR5EnemyHitProperties const& a_Hit, CVector3 const& a_vDirection = CVector3(0, 0, -1))
    {
        m_Enemy.ExtHitEnemy(a_Hit, a_vDirection);
    }
    // One game frame; the node's world matrix follows, as the scene's update would.
    void Frame(float a_fDt = 0.1f)
    {
        m_Clock.Step(a_fDt);
        m_Enemy.Update(&m_Clock);
        m_Node.UpdateSceneGraph(true);
    }
    // Frames until the state leaves a_u8State (at most a_iMax); -1 when it stays.
    int FramesIn(uint8_t a_u8State, int a_iMax, float a_fDt = 0.1f)
    {
        for (int i = 1; i <= a_iMax; ++i)
        {
            Frame(a_fDt);
            if (m_Enemy.GetState() != a_u8State)
            {
                return i;
            }
        }
        return -1;
    }
    // Spawned and placed in Move at a_v, facing +Z.
    void SpawnInMove(CVector3 const& a_v = CVector3())
    {
        m_Enemy.OnPostSpawn();
        m_Enemy.RespawnPosition(a_v, CVector3(0, 0, 1), 0);
        m_Enemy.m_vPosition = a_v;
        m_Enemy.ApplyTransform();
        Frame();
    }
    CAnimatedNode& Node() { return m_Node; }

    IKGameManager* m_pSavedManager = nullptr;
    CStateHost m_Host;
    CStateManager m_Manager;
    CKGrpR5Enemy m_Group;
    khero::CTestHeroGroup m_Heroes;
    CStateLeader m_Leader;
    IKHkHero* m_apLeaders[2] = {nullptr, nullptr};
    SBonusGroup m_Bonuses;
    TCpnt m_Cpnt;
    CLogMirror m_Mirror;
    CAnimation m_aAnims[c_uAnims] = {};
    CAnimation* m_apAnims[c_uAnims] = {};
    CAnimationDictionary m_Dictionary;
    CAnimatedNode m_Node;
    CSGHotSpot m_aSpots[c_uSpots];
    CSGHotSpot* m_apSpots[c_uSpots] = {};
    CParticlesNodeFx m_aEffects[c_uEffects];
    CParticlesNodeFx* m_apEffects[c_uEffects] = {};
    CSGLeaf m_Shield;
    CSGLeaf* m_apObjects[1] = {&m_Shield};
    CKDynamicBoundingSphere m_aVolumes[c_uVolumes];
    IKBoundingVolume* m_apVolumes[c_uVolumes] = {};
    uint8_t m_au8PerType[4] = {1, 1, 2, 1};
    uint8_t m_au8FirstOfType[4] = {0, 3, 1, 4};
    CKSound m_aSounds[c_uSounds];
    CKSound* m_apSounds[c_uSounds] = {};
    CKSoundDictionaryID m_Sounds;
    ksl::CTestClock m_Clock;
    TEnemy m_Enemy;
};
using SStateWorld = TStateWorld<>;

// Several worlds' sounds over one sound world, named "<a_szName> s<n>" in the
// host that logs them (the fight traces tell the enemies' voices apart).
template <class TWorld>
void NameSounds(TWorld& a_rW, ksl::CSoundWorld& a_rSounds, CStateHost& a_rHost, char const* a_szName)
{
    for (uint32_t i = 0; i < TWorld::c_uSounds; ++i)
    {
        a_rSounds.Ready(a_rW.m_aSounds[i], i, std::string(a_szName) + " s" + std::to_string(i));
        a_rW.m_apSounds[i] = &a_rW.m_aSounds[i];
        a_rHost.m_Names[&a_rW.m_aSounds[i]] = std::string(a_szName) + " s" + std::to_string(i);
    }
    a_rW.m_Sounds.m_ppSounds = a_rW.m_apSounds;
    a_rW.m_Sounds.m_u32Count = TWorld::c_uSounds;
    a_rW.m_Enemy.m_pSoundDictionary = &a_rW.m_Sounds;
}
}  // namespace kr5enemy
