// The hero's bounding volumes: hits once per contact, the push table and its
// arithmetic, the boss's capped push, TakeHit's steps, the switch that stops
// every hit, the global sphere's radius and the spheres' parents; on the
// test hero and group, with collision records of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "Commun/K/KHero/IKEnemyMotion.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KHero/KTestHero.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

using namespace khero;

namespace
{
// A collision record as the collision service leaves it on a volume.
class CHitsTestPair final : public ICollision
{
public:
    CHitsTestPair(IKBoundingVolume* a_p1, IKBoundingVolume* a_p2) : m_p1(a_p1), m_p2(a_p2) {}
    IKBoundingVolume* GetBoundingVolume1() const override { return m_p1; }
    IKBoundingVolume* GetBoundingVolume2() const override { return m_p2; }
    bool HasContactSet() const override { return true; }
    bool AreResponseParamsActive(uint32_t a_u32Mask) const override
    {
        return (m_u32Mask & a_u32Mask & 15u) == (a_u32Mask & 15u);
    }
    bool IsResponseParamsMaskEqualTo(uint32_t a_u32Mask) const override { return (m_u32Mask & 15u) == a_u32Mask; }
    float GetUDeltaTime() const override { return m_fU; }
    float GetdInterpenetration() const override { return m_fDepth; }
    CVector3 const* GetNormale12() const override { return &m_vNormal; }
    CVector3 const* GetWorldContactPoint() const override { return &m_vNormal; }
    int GetCollisionType() const override { return 0; }

    IKBoundingVolume* m_p1;
    IKBoundingVolume* m_p2;
    uint32_t m_u32Mask = 2 | 4;
    float m_fU = 1.0f;
    float m_fDepth = 0.0f;
    CVector3 m_vNormal{1.0f, 0.0f, 0.0f};
};

// Logs what it is sent; fills the hit record from its own.
class CHitsTestHitter : public TKTestClass<12, 970, IKSerializable>
{
public:
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override
    {
        char sz[96];
        if (a_u16Id == IKHkHero::c_u16MsgHitProperties && a_pData)
        {
            auto* p = static_cast<SHeroHitProperties*>(a_pData);
            bool const bZeroed = p->m_afValues[0] == 0.0f && p->m_afValues[1] == 0.0f && p->m_afValues[2] == 0.0f &&
                                 p->m_vHitPosition == CVector3() && p->m_u8Byte0 == 0 && p->m_u8Byte1 == 0;
            std::snprintf(sz, sizeof sz, "%s 0c32 zeroed=%d volume=%s", m_szName, int(bZeroed),
                          p->m_pVolume ? "set" : "null");
            m_Heroes.push_back(p->m_pHero);
            m_Volumes.push_back(p->m_pVolume);
            std::copy(std::begin(m_Fill.m_afValues), std::end(m_Fill.m_afValues), p->m_afValues);
            p->m_vHitPosition = m_Fill.m_vHitPosition;
            p->m_u8Byte0 = m_Fill.m_u8Byte0;
            p->m_u8Byte1 = m_Fill.m_u8Byte1;
        }
        else
        {
            std::snprintf(sz, sizeof sz, "%s %04x", m_szName, unsigned(a_u16Id));
        }
        m_pLog->push_back(sz);
        return 0;
    }
    unsigned Hits() const { return unsigned(m_Heroes.size()); }

    char const* m_szName = "hitter";
    std::vector<std::string>* m_pLog = &m_OwnLog;
    std::vector<std::string> m_OwnLog;
    SHeroHitProperties m_Fill;
    std::vector<IKHkHero*> m_Heroes;
    std::vector<IKBoundingVolume*> m_Volumes;
};

// An enemy as the hero sees it: its movement vector.
class CHitsTestEnemy : public TKTestClass<12, 971, IKSerializable>, public IKEnemyMotion
{
public:
    CVector3 const& GetEnemyMotion() const override { return m_vMotion; }
    CVector3 m_vMotion;
};

class CHitsTestBoss : public TKTestClass<2, 254, IKSerializable>
{
};

// The hero's controller and the game manager's reports, both into one log,
// with what the hero looked like at the call.
class CHitsTestController : public TKTestClass<12, 972, IKSerializable>
{
public:
    unsigned MessageProc(unsigned short a_u16Id, void*) override
    {
        char sz[64];
        std::snprintf(sz, sizeof sz, "controller %04x impact=%d", unsigned(a_u16Id),
                      int((m_pHero->m_u32DynamicFlags & IKHkHero::eDynImpact) != 0));
        m_pLog->push_back(sz);
        return 0;
    }
    IKHkHero* m_pHero = nullptr;
    std::vector<std::string>* m_pLog = nullptr;
};

class CHitsTestReports : public IKHeroPlayerReports
{
public:
    CHitsTestReports() { KSetHeroPlayerReports(this); }
    ~CHitsTestReports() { KSetHeroPlayerReports(nullptr); }
    void ExtPlayerKillPlayer() override { m_pLog->push_back("kill"); }
    void ExtPlayerTakeDamage(unsigned char a_u8Level) override
    {
        char sz[64];
        std::snprintf(sz, sizeof sz, "damage %d speed=%g hit=%d", int(a_u8Level), double(m_pHero->m_fHorizontalSpeed),
                      int((m_pHero->m_u32DynamicFlags & IKHkHero::eDynHitTaken) != 0));
        m_pLog->push_back(sz);
    }
    IKHkHero* m_pHero = nullptr;
    std::vector<std::string>* m_pLog = nullptr;
};

// Hero 0 (the leader unless told otherwise) with three volumes, the first a
// dynamic sphere of its own, and hero 1 over the same group.
struct SHits
{
    SHits()
    {
        m_Group.m_apTable[0] = &m_Hero;
        m_Group.m_apTable[1] = &m_Other;
        m_Other.m_u8HeroIndex = 1;
        for (CTestHero* pHero : {&m_Hero, &m_Other})
        {
            pHero->m_pHeroGroup = &m_Group;
            pHero->FirstTimeInitializeDatas();
            pHero->InitializeDatas(true);
            pHero->m_Log.clear();
        }
        m_Hero.m_ppBoundings = new IKSerializable*[3]{&m_Body, nullptr, &m_Plain};
        m_Hero.m_pfBoundingRadii = new float[3]{0.5f, 0.25f, 0.75f};
        m_Body.m_pOwner = &m_Hero;
        m_Plain.m_pOwner = &m_Hero;
        m_Hero.m_vDirection = CVector3(0.0f, 0.0f, 1.0f);
        m_Hero.m_vPosition = CVector3(10.0f, 1.0f, -4.0f);
        m_Hero.m_Angles.m_u8EdgeSpeedLoss = 40;
        m_Reports.m_pHero = &m_Hero;
        m_Reports.m_pLog = &m_Log;
    }
    ~SHits()
    {
        m_Body.m_pCollisionResults = m_Plain.m_pCollisionResults = nullptr;
        m_Hero.Destroy();
        m_Other.Destroy();
    }
    // One frame of the hero's volume tests with these records on the body.
    void Frame(std::vector<CHitsTestPair*> const& a_Pairs)
    {
        ICollision* pHead = nullptr;
        for (auto it = a_Pairs.rbegin(); it != a_Pairs.rend(); ++it)
        {
            (*it)->m_pNext = pHead;
            pHead = *it;
        }
        m_Body.m_pCollisionResults = pHead;
        m_Hero.TestBoundingsCollisions(&m_Time);
        m_Body.m_pCollisionResults = nullptr;
    }
    kgl::CGraphicWorld m_Graphic;
    CTestHeroGroup m_Group;
    CTestHero m_Hero;
    CTestHero m_Other;
    CKDynamicBoundingSphere m_Body;
    CKBoundingSphere m_Plain;
    kgl::CFxClock m_Time{IKTime::eRunning, 0.125f, 0.125f, 0.125f};
    std::vector<std::string> m_Log;
    CHitsTestReports m_Reports;
};

void ExpectNearXZ(CVector3 const& a_v, float a_fX, float a_fZ, char const* a_szWhat)
{
    EXPECT_NEAR(a_v.x, a_fX, 1e-5f) << a_szWhat;
    EXPECT_EQ(a_v.y, 0.0f) << a_szWhat;
    EXPECT_NEAR(a_v.z, a_fZ, 1e-5f) << a_szWhat;
}

// ---- Hits ------------------------------------------------------------------------

// Each hitter hits when its contact begins and again only after a frame
// without contact; a volume that does not hurt heroes never hits.
TEST(IKHkHeroHitsTest, AVolumeHitsOncePerContact)
{
    SHits s;
    CKBoundingSphere aOthers[3];
    CHitsTestHitter aHitters[3];
    for (int i = 0; i < 3; ++i)
    {
        aOthers[i].m_pOwner = &aHitters[i];
        aOthers[i].m_ui16BVProperties = i < 2 ? IKHkHero::c_u16BVHurtsHero : 0;
    }
    // Per frame: which volumes touch, and each hitter's hits so far.
    struct SFrame
    {
        bool m_abTouch[3];
        unsigned m_auHits[3];
    };
    SFrame const aFrames[] = {
        {{true, false, true}, {1, 0, 0}},  {{true, true, true}, {1, 1, 0}},   {{true, true, true}, {1, 1, 0}},
        {{true, false, true}, {1, 1, 0}},  {{true, true, true}, {1, 2, 0}},   {{false, true, true}, {1, 2, 0}},
        {{true, true, false}, {2, 2, 0}},  {{true, true, true}, {2, 2, 0}},   {{false, false, false}, {2, 2, 0}},
        {{true, true, true}, {3, 3, 0}},
    };
    int iFrame = 0;
    for (SFrame const& f : aFrames)
    {
        CHitsTestPair aPairs[3] = {{&s.m_Body, &aOthers[0]}, {&aOthers[1], &s.m_Body}, {&s.m_Body, &aOthers[2]}};
        std::vector<CHitsTestPair*> pairs;
        for (int i = 0; i < 3; ++i)
        {
            aPairs[i].m_u32Mask = 0;
            if (f.m_abTouch[i])
            {
                pairs.push_back(&aPairs[i]);
            }
        }
        s.Frame(pairs);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(aHitters[i].Hits(), f.m_auHits[i]) << "frame " << iFrame << " volume " << i;
        }
        ++iFrame;
    }
    EXPECT_EQ(aHitters[1].m_Volumes.back(), &aOthers[1]) << "its own volume, whichever side of the pair";
    EXPECT_EQ(aHitters[0].m_Heroes.back(), &s.m_Hero);
    // A frame without any contact empties the list.
    s.Frame({});
    EXPECT_TRUE(s.m_Hero.m_HiterList.IsEmpty());
    // Destroy gives a contact's entry back.
    CHitsTestPair again(&s.m_Body, &aOthers[0]);
    again.m_u32Mask = 0;
    s.Frame({&again});
    EXPECT_FALSE(s.m_Hero.m_HiterList.IsEmpty());
    s.m_Hero.Destroy();
    EXPECT_TRUE(s.m_Hero.m_HiterList.IsEmpty());
}

// The free functions on their own: first touch answers true and lists the
// volume seen; the update drops the unseen and clears the flag of the rest.
TEST(IKHkHeroHitsTest, HitterListEntriesLiveWhileSeen)
{
    SHits s;  // the world's free lists
    TSList<SHiterBVCollision> list;
    CKBoundingSphere a, b;
    EXPECT_TRUE(IsFirstHiterBVCollision(list, &a));
    EXPECT_TRUE(IsFirstHiterBVCollision(list, &b));
    EXPECT_FALSE(IsFirstHiterBVCollision(list, &a));
    ASSERT_NE(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetHead()->m_Value.m_pVolume, &b) << "new entries at the head";
    UpdateHiterBVCollision(list);
    for (auto* p = list.GetHead(); p; p = p->m_pNext)
    {
        EXPECT_EQ(p->m_Value.m_u8Seen, 0);
    }
    EXPECT_FALSE(IsFirstHiterBVCollision(list, &b));  // b seen again, a not
    UpdateHiterBVCollision(list);
    ASSERT_NE(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetHead()->m_Value.m_pVolume, &b);
    EXPECT_EQ(list.GetHead()->m_pNext, nullptr) << "a left";
    UpdateHiterBVCollision(list);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(IsFirstHiterBVCollision(list, &a)) << "a new contact";
    list.Clear();
}

// ---- The push table -----------------------------------------------------------------

// By the other volume's kind, the hero's role, whether each moves and the
// full-push bit: the push of a 0.4 contact along x (0 none, 0.5 half, 1 full).
TEST(IKHkHeroHitsTest, PushTable)
{
    enum EOwner
    {
        eWall,         // kind 1, no owner
        eStandingFoe,  // kind 2, motion null
        eMovingFoe,    // kind 2, motion set
        eMute,         // kind 2, an owner that tells no motion
        eOtherHero,    // kind 3
    };
    struct SCase
    {
        char const* m_szWhat;
        uint8_t m_u8Kind;
        EOwner m_eOwner;
        bool m_bLeader;
        float m_fSpeed;
        uint16_t m_u16Other;  // the other volume's bits beyond solid
        bool m_bOtherLeader;
        float m_fOtherSpeed;
        uint32_t m_u32Dyn, m_u32Ctrl;  // set on the hero
        float m_fPush;
        uint32_t m_u32Touched;
    };
    constexpr uint16_t F = IKHkHero::c_u16BVFullPush;
    constexpr uint32_t K1 = IKHkHero::eDynTouchedKind1, K2 = IKHkHero::eDynTouchedKind2,
                       K3 = IKHkHero::eDynTouchedHero;
    SCase const aCases[] = {
        {"wall, standing leader", 1, eWall, true, 0, 0, false, 0, 0, 0, 1, K1},
        {"wall, moving follower", 1, eWall, false, 2, 0, false, 0, 0, 0, 1, K1},
        {"foe pushing fully, standing leader", 2, eMovingFoe, true, 0, F, false, 0, 0, 0, 1, K2},
        {"foe pushing fully, standing follower", 2, eMovingFoe, false, 0, F, false, 0, 0, 0, 1, K2},
        {"foe, standing leader", 2, eStandingFoe, true, 0, 0, false, 0, 0, 0, 0, K2},
        {"foe, standing follower", 2, eStandingFoe, false, 0, 0, false, 0, 0, 0, 0, K2},
        {"standing foe, moving leader", 2, eStandingFoe, true, 2, 0, false, 0, 0, 0, 1, K2},
        {"moving foe, moving leader", 2, eMovingFoe, true, 2, 0, false, 0, 0, 0, 0.5f, K2},
        {"standing foe, moving follower", 2, eStandingFoe, false, 2, 0, false, 0, 0, 0, 0.5f, K2},
        {"moving foe, moving follower", 2, eMovingFoe, false, 2, 0, false, 0, 0, 0, 0, K2},
        {"an owner without motion stands", 2, eMute, true, 2, 0, false, 0, 0, 0, 1, K2},
        {"hero pushing fully", 3, eOtherHero, true, 0, F, false, 0, 0, 0, 1, K3},
        {"hero pushing fully, bit 6", 3, eOtherHero, true, 2, F, false, 0, 1u << 6, 0, 0, K3},
        {"two standing leaders", 3, eOtherHero, true, 0, 0, true, 0, 0, 0, 0.5f, K3},
        {"standing leader, follower", 3, eOtherHero, true, 0, 0, false, 0, 0, 0, 0, K3},
        {"moving leader, standing follower", 3, eOtherHero, true, 2, 0, false, 0, 0, 0, 0.5f, K3},
        {"moving leader, moving follower", 3, eOtherHero, true, 2, 0, false, 3, 0, 0, 0, K3},
        {"follower corrected by path finding", 3, eOtherHero, false, 2, 0, true, 0, 0, 1u << 7, 0, K3},
        {"follower slid on an edge", 3, eOtherHero, false, 2, 0, true, 0, 1u << 18, 0, 0, K3},
        {"two followers", 3, eOtherHero, false, 0, 0, false, 0, 0, 0, 0.5f, K3},
        {"moving follower, moving leader: sliding", 3, eOtherHero, false, 2, 0, true, 3, 0, 0, 1, K3},
        {"both standing: sliding", 3, eOtherHero, false, 0, 0, true, 0, 0, 0, 1, K3},
        {"standing follower, moving leader", 3, eOtherHero, false, 0, 0, true, 3, 0, 0, 0.5f, K3},
        {"kind 4 pushes nothing", 4, eWall, true, 2, 0, false, 0, 0, 0, 0, 0},
        {"dynamics handed out", 1, eWall, true, 2, 0, false, 0, 0, IKHkHero::eCtrlDynamicsHandedOut, 0, 0},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SHits s;
        s.m_Hero.m_u8LeaderIndex = c.m_bLeader ? 0 : 1;
        s.m_Other.m_u8LeaderIndex = c.m_bOtherLeader ? 1 : 0;
        s.m_Hero.m_fHorizontalSpeed = c.m_fSpeed;
        s.m_Other.m_fHorizontalSpeed = c.m_fOtherSpeed;
        s.m_Hero.m_u32DynamicFlags |= c.m_u32Dyn;
        s.m_Hero.m_u32ControlFlags |= c.m_u32Ctrl;
        CHitsTestEnemy foe;
        foe.m_vMotion = c.m_eOwner == eMovingFoe ? CVector3(0.0f, 0.0f, 0.1f) : CVector3();
        CHitsTestHitter mute;
        IKSerializable* pOwner = c.m_eOwner == eWall         ? nullptr
                                 : c.m_eOwner == eOtherHero ? static_cast<IKSerializable*>(&s.m_Other)
                                 : c.m_eOwner == eMute      ? static_cast<IKSerializable*>(&mute)
                                                            : static_cast<IKSerializable*>(&foe);
        CKBoundingSphere other;
        other.m_pOwner = pOwner;
        other.m_ui8BVType = c.m_u8Kind;
        other.m_ui16BVProperties = IKHkHero::c_u16BVSolid | c.m_u16Other;
        CHitsTestPair pair(&other, &s.m_Body);
        pair.m_fDepth = 0.4f;
        s.Frame({&pair});
        ExpectNearXZ(s.m_Hero.m_vDisplacement, 0.4f * c.m_fPush, 0.0f, "push");
        EXPECT_EQ(s.m_Hero.m_u32DynamicFlags & (K1 | K2 | K3), c.m_u32Touched);
        EXPECT_EQ(s.m_Hero.m_pLastPushingOwner, c.m_u8Kind == 2 || c.m_u8Kind == 3 ? pOwner : nullptr);
        EXPECT_EQ(s.m_Hero.m_fHorizontalSpeed, c.m_fSpeed) << "the push runs across the hero";
    }
}

// Only solid volumes push, and a hero volume that ignores pushes is never pushed.
TEST(IKHkHeroHitsTest, OnlySolidVolumesPushAndAVolumeMayIgnorePushes)
{
    struct SCase
    {
        uint16_t m_u16Other, m_u16Mine;
        float m_fPush;
    };
    SCase const aCases[] = {{IKHkHero::c_u16BVSolid, 0, 0.4f},
                            {0, 0, 0.0f},
                            {IKHkHero::c_u16BVSolid, IKHkHero::c_u16BVFullPush, 0.0f},
                            {IKHkHero::c_u16BVFullPush, 0, 0.0f}};
    for (SCase const& c : aCases)
    {
        SHits s;
        CKBoundingSphere wall;
        wall.m_ui8BVType = 1;
        wall.m_ui16BVProperties = c.m_u16Other;
        s.m_Body.m_ui16BVProperties = c.m_u16Mine;
        CHitsTestPair pair(&wall, &s.m_Body);
        pair.m_fDepth = 0.4f;
        s.Frame({&pair});
        ExpectNearXZ(s.m_Hero.m_vDisplacement, c.m_fPush, 0.0f, "push");
        EXPECT_EQ((s.m_Hero.m_u32DynamicFlags & IKHkHero::eDynTouchedKind1) != 0, c.m_fPush != 0.0f);
    }
}

// The push's arithmetic: depth along the normal (negated for volume 1),
// else back along the hero volume's velocity to the moment of contact with
// the speed lost; the edge loss when running into it; the sliding side step.
TEST(IKHkHeroHitsTest, PushArithmetic)
{
    struct SCase
    {
        char const* m_szWhat;
        bool m_bSliding;   // a follower against its moving leader; else a wall
        bool m_bHeroFirst;
        uint32_t m_u32Mask;
        float m_fDepth;
        CVector3 m_vNormal;
        float m_fU;
        CVector3 m_vDirection;
        float m_fSpeed;
        float m_fPushX, m_fPushZ, m_fSpeedAfter;
    };
    SCase const aCases[] = {
        {"depth along the normal", false, false, 6, 0.5f, {0.6f, 0.0f, 0.8f}, 1, {0, 0, 1}, 5, 0.3f, 0.4f, 5},
        {"the hero as volume 1", false, true, 6, 0.5f, {0.6f, 0.0f, 0.8f}, 1, {0, 0, 1}, 5, -0.3f, -0.4f,
         5 * (1 - 0.8f * 0.4f)},
        {"depth without a normal", false, false, 2, 0.5f, {0.6f, 0.0f, 0.8f}, 1, {0, 0, 1}, 5, 0, 0, 5},
        {"back to the contact", false, false, 1, 0.5f, {0.6f, 0.0f, 0.8f}, 0.25f, {0, 0, 1}, 5, -1.5f, 3.0f, 0},
        {"no parameters", false, false, 0, 0.5f, {0.6f, 0.0f, 0.8f}, 0.25f, {0, 0, 1}, 5, 0, 0, 0},
        {"head on: the whole loss", false, false, 6, 0.5f, {-1, 0, 0}, 1, {1, 0, 0}, 5, -0.5f, 0, 3},
        {"sliding to the right", true, false, 6, 0.5f, {0, 0, -1}, 1, {0, 0, 1}, 5, 3 * 0.125f, -0.5f, 3},
        {"sliding to the left", true, false, 6, 1.0f, {-0.6f, 0, -0.8f}, 1, {0, 0, 1}, 5, -0.6f - 3.4f * 0.125f,
         -0.8f, 5 * (1 - 0.8f * 0.4f)},
        {"sliding while not running into it", true, false, 6, 0.5f, {0, 0, 1}, 1, {0, 0, 1}, 5, 0, 0.5f, 5},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SHits s;
        s.m_Hero.m_vDirection = c.m_vDirection;
        s.m_Hero.m_fHorizontalSpeed = c.m_fSpeed;
        s.m_Body.SetVelocity(CVector3(2.0f, 7.0f, -4.0f));
        CKBoundingSphere other;
        other.m_ui16BVProperties = IKHkHero::c_u16BVSolid;
        other.m_ui8BVType = 1;
        if (c.m_bSliding)
        {
            other.m_ui8BVType = 3;
            other.m_pOwner = &s.m_Other;
            s.m_Hero.m_u8LeaderIndex = 1;
            s.m_Other.m_u8LeaderIndex = 1;
            s.m_Other.m_fHorizontalSpeed = 2.0f;
        }
        CHitsTestPair pair = c.m_bHeroFirst ? CHitsTestPair(&s.m_Body, &other) : CHitsTestPair(&other, &s.m_Body);
        pair.m_u32Mask = c.m_u32Mask;
        pair.m_fDepth = c.m_fDepth;
        pair.m_vNormal = c.m_vNormal;
        pair.m_fU = c.m_fU;
        s.Frame({&pair});
        ExpectNearXZ(s.m_Hero.m_vDisplacement, c.m_fPushX, c.m_fPushZ, "push");
        EXPECT_NEAR(s.m_Hero.m_fHorizontalSpeed, c.m_fSpeedAfter, 1e-5f);
    }
}

// Against the boss the hero's dynamic sphere is never pushed more than 3
// units in a frame: the whole push is cut to 3 and the sphere put there.
TEST(IKHkHeroHitsTest, BossPushIsCappedAtThreeUnits)
{
    struct SCase
    {
        char const* m_szWhat;
        bool m_bBoss;
        bool m_bDynamicMine;
        float m_fBefore;  // already pushed this frame, along x
        float m_fDepth;
        float m_fAfter;
        bool m_bSphereMoved;
    };
    SCase const aCases[] = {
        {"a long push", true, true, 0, 5, 3, true},
        {"within the cap", true, true, 0, 2, 2, false},
        {"exactly the cap", true, true, 0, 3, 3, false},
        {"the frame's pushes together", true, true, 2, 2, 3, true},
        {"not the boss", false, true, 0, 5, 5, false},
        {"a plain sphere", true, false, 0, 5, 5, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SHits s;
        CHitsTestBoss boss;
        CHitsTestHitter plain;
        CKBoundingSphere bossVolume;
        bossVolume.m_pOwner = c.m_bBoss ? static_cast<IKSerializable*>(&boss) : &plain;
        bossVolume.m_ui8BVType = 1;
        bossVolume.m_ui16BVProperties = IKHkHero::c_u16BVSolid;
        IKBoundingVolume* pMine = c.m_bDynamicMine ? static_cast<IKBoundingVolume*>(&s.m_Body) : &s.m_Plain;
        CVector3 const vSentinel(-7.0f, -7.0f, -7.0f);
        s.m_Body.SetVelocity(vSentinel);
        s.m_Body.m_v3CurrentPosition = s.m_Body.m_v3PreviousPosition = vSentinel;
        s.m_Hero.m_vDisplacement = CVector3(c.m_fBefore, 0.0f, 0.0f);
        CHitsTestPair pair(&bossVolume, pMine);
        pair.m_fDepth = c.m_fDepth;
        pMine->m_pCollisionResults = &pair;
        s.m_Hero.TestBoundingsCollisions(&s.m_Time);
        pMine->m_pCollisionResults = nullptr;
        ExpectNearXZ(s.m_Hero.m_vDisplacement, c.m_fAfter, 0.0f, "push");
        CVector3 const vPlaced = c.m_bSphereMoved ? CVector3(13.0f, 1.0f, -4.0f) : vSentinel;
        EXPECT_EQ(s.m_Body.GetVelocity(), c.m_bSphereMoved ? CVector3() : vSentinel);
        EXPECT_NEAR(s.m_Body.m_v3CurrentPosition.x, vPlaced.x, 1e-5f);
        EXPECT_EQ(s.m_Body.m_v3CurrentPosition.y, vPlaced.y);
        EXPECT_EQ(s.m_Body.m_v3CurrentPosition.z, vPlaced.z);
        EXPECT_EQ(s.m_Body.m_v3PreviousPosition, s.m_Body.m_v3CurrentPosition);
    }
}

// What the hero's attack volumes touch.
TEST(IKHkHeroHitsTest, AnAttackVolumeRemembersWhatItTouches)
{
    for (uint16_t u16Mine : {uint16_t(0x0002), uint16_t(0x0040), uint16_t(0x0001), uint16_t(0x0100)})
    {
        SHits s;
        CKBoundingSphere other;
        s.m_Body.m_ui16BVProperties = u16Mine;
        CHitsTestPair pair(&s.m_Body, &other);
        s.Frame({&pair});
        bool const bAttack = (u16Mine & 0x006E) != 0;
        EXPECT_EQ(s.m_Hero.m_pAttackedVolume, bAttack ? &other : nullptr) << u16Mine;
        EXPECT_EQ((s.m_Hero.m_u32DynamicFlags & IKHkHero::eDynAttackTouched) != 0, bAttack) << u16Mine;
    }
}

// ---- TakeHit ----------------------------------------------------------------------------

// The hitter hears first with a zeroed record; then the hero is let go,
// pushed, hurt (the leader), marked hit. Immune (dynamic bit 26 or state bit
// 2) without force: no impulse, no damage; with force: the impulse only.
TEST(IKHkHeroHitsTest, TakeHitStepsByImmunityForceAndLeadership)
{
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Dyn, m_u32State;
        uint8_t m_u8Force;
        bool m_bLeader;
        uint8_t m_u8Damage;
        bool m_bImpulse;
        bool m_bDamage;
    };
    SCase const aCases[] = {
        {"leader", 0, 0, 0, true, 3, true, true},
        {"leader, forced", 0, 0, 1, true, 3, true, true},
        {"leader, no damage", 0, 0, 0, true, 0, true, false},
        {"follower", 0, 0, 0, false, 3, true, false},
        {"immune leader", 1u << 26, 0, 0, true, 3, false, false},
        {"immortal leader", 0, 1u << 2, 0, true, 3, false, false},
        {"immune leader, forced", 1u << 26, 0, 1, true, 3, true, false},
        {"immortal follower, forced", 0, 1u << 2, 1, false, 3, true, false},
        {"immune follower", 1u << 26, 0, 0, false, 3, false, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SHits s;
        CHitsTestController controller;
        controller.m_pHero = &s.m_Hero;
        controller.m_pLog = &s.m_Log;
        ASSERT_TRUE(s.m_Hero.ExtTakeControl(&controller, EHeroTakeControlPriority(2)));
        s.m_Hero.m_u8LeaderIndex = c.m_bLeader ? 0 : 1;
        s.m_Hero.m_u32DynamicFlags |= c.m_u32Dyn;
        s.m_Hero.m_u32StateFlags |= c.m_u32State;
        s.m_Hero.m_fHorizontalSpeed = 1.0f;
        CHitsTestHitter hitter;
        hitter.m_pLog = &s.m_Log;
        hitter.m_Fill.m_afValues[0] = 7.0f;  // horizontal, vertical speeds, deceleration
        hitter.m_Fill.m_afValues[2] = 2.0f;
        hitter.m_Fill.m_vHitPosition = CVector3(10.0f, 1.0f, -6.0f);  // behind the hero
        hitter.m_Fill.m_u8Byte0 = c.m_u8Damage;
        hitter.m_Fill.m_u8Byte1 = c.m_u8Force;
        s.m_Hero.TakeHit(&hitter, &s.m_Plain);
        std::vector<std::string> expected = {"hitter 0c32 zeroed=1 volume=set", "controller 0940 impact=0"};
        if (c.m_bDamage)
        {
            expected.push_back("damage 3 speed=7 hit=0");  // after the impulse, before the hit bit
        }
        EXPECT_EQ(s.m_Log, expected);
        ASSERT_EQ(hitter.m_Heroes.size(), 1u);
        EXPECT_EQ(hitter.m_Heroes[0], &s.m_Hero);
        EXPECT_EQ(hitter.m_Volumes[0], &s.m_Plain);
        EXPECT_EQ((s.m_Hero.m_u32DynamicFlags & IKHkHero::eDynImpact) != 0, c.m_bImpulse);
        EXPECT_EQ(s.m_Hero.m_fHorizontalSpeed, c.m_bImpulse ? 7.0f : 1.0f);
        if (c.m_bImpulse)
        {
            EXPECT_NEAR(s.m_Hero.m_Impulse.m_vPushDirection.z, 1.0f, 1e-6f) << "away from the hit position";
        }
        EXPECT_TRUE(s.m_Hero.m_u32DynamicFlags & IKHkHero::eDynHitTaken);
        s.m_Hero.ExtReleaseControl();
    }
    // No hitter: nothing at all.
    SHits s;
    s.m_Hero.TakeHit(nullptr, &s.m_Plain);
    EXPECT_TRUE(s.m_Log.empty());
    EXPECT_FALSE(s.m_Hero.m_u32DynamicFlags & IKHkHero::eDynHitTaken);
}

// State bit 22 (and the follower's path step, dynamic bit 5) stop every
// hit, the forced one too, which waits until the tests are on again.
TEST(IKHkHeroHitsTest, SwitchedOffTestsTakeNoHitNotEvenAForcedOne)
{
    struct SCase
    {
        uint32_t m_u32Dyn, m_u32State;
    };
    for (SCase const c : {SCase{0, IKHkHero::eStateDontTestBounding}, SCase{IKHkHero::eDynFollowerPathStep, 0}})
    {
        SHits s;
        CHitsTestHitter forced, volumeOwner;
        forced.m_szName = "forced";
        forced.m_pLog = volumeOwner.m_pLog = &s.m_Log;
        CKBoundingSphere hurting;
        hurting.m_pOwner = &volumeOwner;
        hurting.m_ui16BVProperties = IKHkHero::c_u16BVHurtsHero | IKHkHero::c_u16BVSolid;
        hurting.m_ui8BVType = 1;
        s.m_Hero.m_pForcedHitter = &forced;
        s.m_Hero.m_u32StateFlags |= IKHkHero::eStateForcedHit | c.m_u32State;
        s.m_Hero.m_u32DynamicFlags |= c.m_u32Dyn;
        for (int i = 0; i < 2; ++i)
        {
            CHitsTestPair pair(&s.m_Body, &hurting);
            pair.m_fDepth = 0.5f;
            s.Frame({&pair});
        }
        EXPECT_TRUE(s.m_Log.empty());
        EXPECT_FALSE(s.m_Hero.m_u32DynamicFlags & IKHkHero::eDynHitTaken);
        EXPECT_EQ(s.m_Hero.m_vDisplacement, CVector3()) << "no push either";
        EXPECT_EQ(s.m_Hero.m_pForcedHitter, &forced) << "still pending";
        EXPECT_TRUE(s.m_Hero.m_u32StateFlags & IKHkHero::eStateForcedHit);
        // On again: the forced hit first (no volume), then the volume's.
        s.m_Hero.m_u32StateFlags &= ~c.m_u32State;
        s.m_Hero.m_u32DynamicFlags &= ~c.m_u32Dyn;
        CHitsTestPair pair(&s.m_Body, &hurting);
        s.Frame({&pair});
        EXPECT_EQ(s.m_Log, (std::vector<std::string>{"forced 0c32 zeroed=1 volume=null", "hitter 0c32 zeroed=1 volume=set"}));
        EXPECT_EQ(s.m_Hero.m_pForcedHitter, nullptr);
        EXPECT_FALSE(s.m_Hero.m_u32StateFlags & IKHkHero::eStateForcedHit);
        EXPECT_TRUE(s.m_Hero.m_u32DynamicFlags & IKHkHero::eDynHitTaken);
    }
}

// ---- The volumes themselves --------------------------------------------------------------

// The global sphere covers the frame's move; an index past the volumes (or
// 0xFF, none) or a missing volume grows nothing.
TEST(IKHkHeroHitsTest, UpdateBoundingsGrowsTheGlobalSphereByTheMove)
{
    struct SCase
    {
        uint8_t m_u8Index;
        float m_afRadii[3];
    };
    SCase const aCases[] = {
        {0, {0.5f + 6.5f, -1, -1}},
        {2, {-1, -1, 0.75f + 6.5f}},
        {1, {-1, -1, -1}},  // no volume there
        {3, {-1, -1, -1}},
        {0xFF, {-1, -1, -1}},
    };
    for (SCase const& c : aCases)
    {
        SHits s;
        s.m_Group.m_Counts.m_u8GlobalBounding = c.m_u8Index;
        s.m_Body.m_fRadius = s.m_Plain.m_fRadius = -1.0f;
        s.m_Hero.m_vMove = CVector3(2.5f, 6.0f, 0.0f);  // 6.5 long
        s.m_Hero.UpdateBoundings();
        EXPECT_FLOAT_EQ(s.m_Body.m_fRadius, c.m_afRadii[0]) << int(c.m_u8Index);
        EXPECT_FLOAT_EQ(s.m_Plain.m_fRadius, c.m_afRadii[2]) << int(c.m_u8Index);
    }
}

// -1 the hero's node, -2 the common sector root, a hot spot by index; a
// sphere already there is left alone; another value reparents nothing;
// the radius is set every time.
TEST(IKHkHeroHitsTest, SpheresFollowTheirParentAndTakeTheirRadius)
{
    SHits s;
    CNode heroNode, root, spotNode;
    heroNode.UpdateSceneGraph(true);
    root.UpdateSceneGraph(true);
    spotNode.UpdateSceneGraph(true);
    s.m_Hero.m_apRefs[1] = &heroNode;
    IKSerializable* pSavedRoot = g_pYellowPages->GetCommunSectorRootNode<IKSerializable>();
    g_pYellowPages->SetCommunSectorRootNode(&root);
    CSGHotSpot spots[2];
    spots[1].m_pNode = &spotNode;
    CSGHotSpot* apSpots[2] = {&spots[0], &spots[1]};
    s.m_Hero.m_ppHotSpots = apSpots;
    CKBoundingSphere sphere;
    kgl::CSceneHost& host = s.m_Graphic.m_Host;
    host.m_Names = {{&heroNode, "hero"}, {&root, "root"}, {&spotNode, "spot"}, {&sphere, "sphere"}};
    host.Take();
    struct SStep
    {
        int m_iParent;
        float m_fRadius;
        void const* m_pParentAfter;
        std::vector<std::string> m_Reports;
    };
    SStep const aSteps[] = {
        {-1, 1.0f, &heroNode, {"attach hero sphere 255"}},
        {-1, 2.0f, &heroNode, {}},
        {-2, 3.0f, &root, {"detach hero sphere", "attach root sphere 255"}},
        {1, 4.0f, &spotNode, {"detach root sphere", "attach spot sphere 255"}},
        {1, 4.5f, &spotNode, {}},
        {0, 5.0f, &spotNode, {}},  // a hot spot without a node
        {2, 6.0f, &spotNode, {}},  // past the hot-spot count
        {-3, 7.0f, &spotNode, {}},
        {-1, 8.0f, &heroNode, {"detach spot sphere", "attach hero sphere 255"}},
    };
    for (SStep const& step : aSteps)
    {
        s.m_Hero.BSUpdateParentAndRadius(&sphere, char(step.m_iParent), step.m_fRadius);
        EXPECT_EQ(sphere.m_pParent, step.m_pParentAfter) << step.m_iParent;
        EXPECT_EQ(sphere.m_fRadius, step.m_fRadius);
        EXPECT_EQ(host.Take(), step.m_Reports) << step.m_iParent;
    }
    s.m_Hero.BSUpdateParentAndRadius(nullptr, -1, 1.0f);  // no sphere: nothing
    heroNode.DetachChild(&sphere);
    s.m_Hero.m_ppHotSpots = nullptr;
    s.m_Hero.m_apRefs[1] = nullptr;
    g_pYellowPages->SetCommunSectorRootNode(pSavedRoot);
}

// ---- In the frame ---------------------------------------------------------------------------

// Step 7 takes the hits and pushes before the dynamics; the effects (step
// 13) see the hit and touch bits, which are cleared after them; the next
// frame starts without the hit bit. Step 12 grows the global sphere.
TEST(IKHkHeroHitsTest, UpdateTakesHitsBeforeTheEffectsAndClearsTheTouchBitsAfter)
{
    SHits s;
    CTestHero& hero = s.m_Hero;
    hero.m_bLogSteps = true;
    CHitsTestHitter owner;
    CKBoundingSphere hurting;
    hurting.m_pOwner = &owner;
    hurting.m_ui8BVType = 1;
    hurting.m_ui16BVProperties = IKHkHero::c_u16BVHurtsHero | IKHkHero::c_u16BVSolid;
    CHitsTestPair pair(&hurting, &s.m_Body);
    pair.m_fDepth = 0.25f;
    s.m_Body.m_pCollisionResults = &pair;
    s.m_Body.m_fRadius = -1.0f;
    hero.Update(&s.m_Time);
    s.m_Body.m_pCollisionResults = nullptr;
    EXPECT_EQ(owner.Hits(), 1u);
    auto const DynAt = [&](char const* a_szStep) {
        for (std::string const& line : hero.m_Log)
        {
            if (line.rfind(a_szStep, 0) == 0)
            {
                return unsigned(std::stoul(line.substr(line.find("dyn=") + 4, 8), nullptr, 16));
            }
        }
        return 0xDEADu;
    };
    uint32_t const u32Bits = IKHkHero::eDynHitTaken | IKHkHero::eDynTouchedKind1;
    EXPECT_EQ(DynAt("TestBoundingsCollisions") & u32Bits, 0u) << "cleared at the frame's start";
    EXPECT_EQ(DynAt("DynamicManager") & u32Bits, u32Bits) << "before the dynamics";
    EXPECT_EQ(DynAt("FxAndSoundManager") & u32Bits, u32Bits) << "the effects hear of it";
    EXPECT_EQ(hero.m_u32DynamicFlags & u32Bits, uint32_t(IKHkHero::eDynHitTaken)) << "touch bits cleared after";
    EXPECT_FLOAT_EQ(s.m_Body.m_fRadius, 0.5f + KVec::Length(hero.m_vMove)) << "step 12";
    // The next frame, without contact: no hit bit, and the volume may hit again later.
    hero.m_Log.clear();
    hero.Update(&s.m_Time);
    EXPECT_EQ(DynAt("FxAndSoundManager") & u32Bits, 0u);
    EXPECT_TRUE(hero.m_HiterList.IsEmpty());
}
}  // namespace
