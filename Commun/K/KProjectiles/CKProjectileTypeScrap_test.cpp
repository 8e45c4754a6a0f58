// The scrap: its random lifetime, reuse when full, bounces, the shrink and the
// fade that keeps each geometry's colour.
#include "Commun/K/KProjectiles/CKProjectileTypeScrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <vector>

#include "Commun/K/KHero/KTestHeroGround.h"
#include "Commun/K/KProjectiles/KTestProjectileTypes.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceProjectiles/CKSrvProjectiles.h"

namespace
{
using Scrap = CKProjectileTypeScrap;

bool LoadScrap(Scrap& a_rType, kproj::SScrapData a_D, std::vector<CNode>& a_rNodes)
{
    a_D.m_Nodes.clear();
    for (unsigned i = 0; i < a_D.m_u8Capacity; ++i)
    {
        a_D.m_Nodes.push_back(&a_rNodes[i]);
    }
    CKTestMemFile file;
    kproj::WriteScrap(&file, a_D);
    CKTestMemFile in(file.m_Bytes);
    return a_rType.Load(&in, eSerializationLevel) == 1 && in.m_uPosition == file.m_Bytes.size();
}

// Drives one type through the projectiles service.
struct SScrapService
{
    explicit SScrapService(IKProjectileType* a_pType) : m_apTypes{a_pType}
    {
        m_Service.m_ppTypes = m_apTypes;
        m_Service.m_ui8TypeCount = 1;
    }
    ~SScrapService()
    {
        m_Service.m_ppTypes = nullptr;
        m_Service.m_ui8TypeCount = 0;
    }
    CKSrvProjectiles m_Service;
    IKProjectileType* m_apTypes[1];
};

// Two geometries: one of an opaque kind (flag 0x800, material kind 2), one
// plain; both coloured, so a fade that whitens them shows.
struct SFadingNode
{
    SFadingNode()
    {
        m_OpaqueMaterial.m_ui32Flags = 2u << 3;
        m_PlainMaterial.m_ui32Flags = 0;
        m_aGeometries[0].m_pMaterial = &m_OpaqueMaterial;
        m_aGeometries[0].m_ui32RenderingFlags = 0x1Fu | 0x800u;
        m_aGeometries[0].m_Color = {10, 20, 30, 200};
        m_aGeometries[1].m_pMaterial = &m_PlainMaterial;
        m_aGeometries[1].m_ui32RenderingFlags = 0x1Fu | 0x800u;
        m_aGeometries[1].m_Color = {40, 50, 60, 90};
        m_aGeometries[0].m_pNext = &m_aGeometries[1];
    }
    void Hang(CNode& a_rNode) { a_rNode.m_pFirstGeometry = &m_aGeometries[0]; }
    CMaterial m_OpaqueMaterial;
    CMaterial m_PlainMaterial;
    CGeometry m_aGeometries[2];
};
}  // namespace

TEST(CKProjectileTypeScrapTest, LoadLandsEveryFieldAndFailsLeavingNothing)
{
    kgl::CGraphicWorld w;
    std::vector<CNode> nodes(2);
    CParticlesNodeFx death, trail;
    kproj::SScrapData d;
    d.m_u32Flags = 0x7F;
    d.m_Nodes = {&nodes[0], &nodes[1]};
    d.m_pDeath = &death;
    d.m_pTrail = &trail;
    // One value per tuning field, so that no two can trade places unseen.
    float const afTuning[10] = {10.0f, 0.5f, 2.0f, 3.0f, 0.1f, 0.75f, 0.25f, 4.0f, 0.625f, 1.5f};
    std::copy(std::begin(afTuning), std::end(afTuning), d.m_af);
    CKTestMemFile file;
    ASSERT_TRUE(kproj::WriteScrap(&file, d));
    Scrap t;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(t.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(t.m_ui32Flags, 0x7Fu);
    float const afLoaded[10] = {t.m_fGravity, t.m_fRestitution, t.m_fLifetime, t.m_fTumbleRate,
                                t.m_fRadius,  t.m_fLifetimeVariation, t.m_fFadeTime, t.m_fDrag,
                                t.m_fMinScale, t.m_fMaxScale};
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(afLoaded[i], afTuning[i]) << "field " << i;
    }
    EXPECT_EQ(t.m_pDeathFx, &death);
    EXPECT_EQ(t.m_pTrailFx, &trail);
    EXPECT_EQ(t.Record(1).m_pNode, &nodes[1]);
    EXPECT_TRUE(nodes[0].IsHidden());
    for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
        ASSERT_EQ(t.Load(&cut, eSerializationLevel), 0) << uCut;
        EXPECT_EQ(t.m_ppRecords, nullptr);
        EXPECT_EQ(t.m_pDeathFx, nullptr);
    }
    kproj::SScrapData wrong = d;
    wrong.m_pTrail = &nodes[0];  // a node where an effect goes
    CKTestMemFile bad;
    kproj::WriteScrap(&bad, wrong);
    CKTestMemFile badIn(bad.m_Bytes);
    EXPECT_EQ(t.Load(&badIn, eSerializationLevel), 0);
    EXPECT_EQ(t.m_ppRecords, nullptr);
}

// A lifetime of 2 with a variation of 0.5: each piece dies on the first frame
// its age passes its own lifetime, drawn from the seeded sequence, always
// between 1.5 and 2.5 seconds.
TEST(CKProjectileTypeScrapTest, RandomLifetimeWithinItsVariation)
{
    kgl::CGraphicWorld w;
    std::vector<CNode> nodes(1);
    Scrap t;
    kproj::SScrapData d;
    d.m_u8Capacity = 1;
    d.m_af[0] = 0.0f;  // no fall
    ASSERT_TRUE(LoadScrap(t, d, nodes));
    SScrapService service(&t);
    float const fDt = 0.01f;
    float fShortest = 10.0f, fLongest = 0.0f;
    for (unsigned uSeed = 1; uSeed <= 100; ++uSeed)
    {
        std::srand(uSeed);
        unsigned const r = unsigned(std::rand()) & 0xFFFFu;
        float const fExpected = 2.0f + 0.5f * (1.0f - float(r) * 65537.0f / 2147483648.0f);
        std::srand(uSeed);
        t.FireFrom({0, 10, 0}, {1, 0, 0}, 1.0f, nullptr, nullptr);
        ASSERT_EQ(t.m_ui8ActiveCount, 1);
        ASSERT_FLOAT_EQ(t.Record(0).m_fLifetime, fExpected);
        float fAge = 0.0f;
        while (t.m_ui8ActiveCount == 1 && fAge < 5.0f)
        {
            service.m_Service.UpdateAllProjectiles(fDt);
            fAge += fDt;
        }
        ASSERT_EQ(t.m_ui8ActiveCount, 0) << uSeed;
        EXPECT_GT(fAge, fExpected - 1e-3f) << uSeed;
        EXPECT_LE(fAge, fExpected + fDt + 1e-3f) << uSeed;
        fShortest = std::min(fShortest, fAge);
        fLongest = std::max(fLongest, fAge);
    }
    EXPECT_GE(fShortest, 1.5f);
    EXPECT_LE(fLongest, 2.5f + fDt);
    EXPECT_LT(fShortest, 1.7f) << "the variation is used";
    EXPECT_GT(fLongest, 2.3f);
    EXPECT_TRUE(nodes[0].IsHidden());
}

// A full type reuses the first piece not drawn in this render frame whose age
// is not 0, else the oldest (the first on ties); the count does not rise.
TEST(CKProjectileTypeScrapTest, FullTypeReusesAPieceNotDrawn)
{
    kgl::CGraphicWorld w;
    struct SCase
    {
        char const* m_szWhat;
        uint16_t m_au16Drawn[3];
        float m_afAges[3];
        int m_iReused;
    };
    SCase const aCases[] = {
        {"second not drawn", {7, 3, 3}, {0.5f, 0.7f, 0.2f}, 1},
        {"first not drawn is new", {3, 7, 3}, {0.0f, 0.7f, 0.2f}, 2},
        {"all drawn: the oldest", {7, 7, 7}, {0.5f, 0.7f, 0.2f}, 1},
        {"all drawn, tie: the first", {7, 7, 7}, {0.7f, 0.2f, 0.7f}, 0},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        std::vector<CNode> nodes(3);
        Scrap t;
        kproj::SScrapData d;
        d.m_u8Capacity = 3;
        ASSERT_TRUE(LoadScrap(t, d, nodes));
        for (int i = 0; i < 3; ++i)
        {
            t.FireFrom({float(i), 0, 0}, {0, 1, 0}, 1.0f, nullptr, nullptr);
            t.Record(uint8_t(i)).m_fAge = c.m_afAges[i];
            nodes[size_t(i)].m_ui16LastRenderFrame = c.m_au16Drawn[i];
        }
        uint16_t const u16Saved = g_ui16ThisRenderFrame;
        g_ui16ThisRenderFrame = 7;
        t.FireFrom({9, 9, 9}, {0, 1, 0}, 1.0f, nullptr, nullptr);
        g_ui16ThisRenderFrame = u16Saved;
        EXPECT_EQ(t.m_ui8ActiveCount, 3);
        for (int i = 0; i < 3; ++i)
        {
            bool const bReused = i == c.m_iReused;
            EXPECT_EQ(t.Record(uint8_t(i)).m_vPosition == CVector3(9, 9, 9), bReused) << i;
            EXPECT_EQ(t.Record(uint8_t(i)).m_fAge, bReused ? 0.0f : c.m_afAges[i]) << i;
        }
    }
}

// The fade (flag 0x40) in the last fade-time seconds sets each geometry's
// alpha byte alone: RGB kept, the opaque kind held at 255, the plain one
// switched to blending; the shrink (flag 0x10) brings the size down to
// 1 - 0.99 x age / lifetime. The tumble turns about the horizontal axis.
TEST(CKProjectileTypeScrapTest, FadeKeepsColourAndShrinkFollowsTheAge)
{
    kgl::CGraphicWorld w;
    std::vector<CNode> nodes(1);
    SFadingNode fading;
    fading.Hang(nodes[0]);
    Scrap t;
    kproj::SScrapData d;
    d.m_u8Capacity = 1;
    d.m_u32Flags = Scrap::eFlagFade | Scrap::eFlagShrink | Scrap::eFlagTumble;
    d.m_af[0] = 0.0f;  // no fall
    d.m_af[5] = 0.0f;  // lifetime exactly 2
    ASSERT_TRUE(LoadScrap(t, d, nodes));
    t.FireFrom({0, 10, 0}, {1, 0, 0}, 1.0f, nullptr, nullptr);
    EXPECT_EQ(fading.m_aGeometries[1].m_Color.alpha, 255) << "made opaque at firing";
    EXPECT_EQ(fading.m_aGeometries[1].m_Color.red, 40);
    float const fDt = 0.25f;
    for (int i = 0; i < 7; ++i)  // age 1.75: a quarter of a second left of the half-second fade
    {
        t.UpdateProjectilePosition(0, fDt);
        t.ApplyTransform(0);
    }
    CGeometry const& opaque = fading.m_aGeometries[0];
    CGeometry const& plain = fading.m_aGeometries[1];
    EXPECT_EQ(plain.m_Color.alpha, 127);
    EXPECT_EQ(plain.m_Color.red, 40);
    EXPECT_EQ(plain.m_Color.green, 50);
    EXPECT_EQ(plain.m_Color.blue, 60);
    EXPECT_EQ(plain.m_ui32RenderingFlags & 0x400u, 0x400u);
    EXPECT_EQ(opaque.m_Color.alpha, 255);
    EXPECT_EQ(opaque.m_Color.red, 10);
    EXPECT_EQ(opaque.m_Color.blue, 30);
    EXPECT_EQ(opaque.m_ui32RenderingFlags & 0x400u, 0u);
    LwMatrix const& m = nodes[0].LocalMatrix();
    float const fSize = std::sqrt(m.right.x * m.right.x + m.right.y * m.right.y + m.right.z * m.right.z);
    EXPECT_NEAR(fSize, 1.0f - 0.99f * 1.75f / 2.0f, 1e-4f);
    EXPECT_NEAR(m.right.z, 0.0f, 1e-4f) << "turned about the horizontal axis across the flight";
    EXPECT_GT(std::fabs(m.right.y), 0.1f) << "turned";
    EXPECT_EQ(CVector3(m.pos), t.Record(0).m_vPosition);
    nodes[0].m_pFirstGeometry = nullptr;
}

// A lifetime of 0 or less, or a fade time of 0 or less, has nothing to
// divide: no shrink, no fade, and the piece dies at its first kill test.
TEST(CKProjectileTypeScrapTest, ZeroLifetimeOrFadeTimeDividesNothing)
{
    kgl::CGraphicWorld w;
    struct SCase
    {
        float m_fLifetime, m_fFade;
        bool m_bDiesAtOnce;
    };
    SCase const aCases[] = {{0.0f, 0.5f, true}, {-1.0f, 0.5f, true}, {2.0f, 0.0f, false}, {2.0f, -0.5f, false}};
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(::testing::Message() << c.m_fLifetime << " " << c.m_fFade);
        std::vector<CNode> nodes(1);
        SFadingNode fading;
        fading.Hang(nodes[0]);
        Scrap t;
        kproj::SScrapData d;
        d.m_u8Capacity = 1;
        d.m_u32Flags = Scrap::eFlagFade | Scrap::eFlagShrink;
        d.m_af[0] = 0.0f;
        d.m_af[2] = c.m_fLifetime;
        d.m_af[5] = 0.0f;
        d.m_af[6] = c.m_fFade;
        ASSERT_TRUE(LoadScrap(t, d, nodes));
        t.FireFrom({0, 10, 0}, {1, 0, 0}, 1.0f, nullptr, nullptr);
        t.UpdateProjectilePosition(0, 0.1f);
        t.ApplyTransform(0);
        LwMatrix const& m = nodes[0].LocalMatrix();
        EXPECT_TRUE(std::isfinite(m.right.x) && std::isfinite(m.up.y));
        if (c.m_fLifetime <= 0.0f)
        {
            EXPECT_EQ(m.right.x, 1.0f) << "no shrink";
        }
        EXPECT_EQ(fading.m_aGeometries[1].m_Color.alpha, 255) << "no fade";
        EXPECT_EQ(t.IsProjectileNeedToBeKilled(0), c.m_bDiesAtOnce);
        nodes[0].m_pFirstGeometry = nullptr;
    }
}

// On the flat: a bouncing piece pushed out with its velocity reflected by
// (1 + e); off the ground it turns back horizontally and returns to where it
// was drawn; without the bounce flag the ground kills it.
TEST(CKProjectileTypeScrapTest, GroundBouncesAndKills)
{
    khero::CHeroGroundWorld world;
    ASSERT_TRUE(world.Import());
    std::vector<CNode> nodes(1);
    for (bool bBounce : {true, false})
    {
        SCOPED_TRACE(bBounce);
        Scrap t;
        kproj::SScrapData d;
        d.m_u8Capacity = 1;
        d.m_u32Flags = bBounce ? uint32_t(Scrap::eFlagBounce) : 0u;
        ASSERT_TRUE(LoadScrap(t, d, nodes));
        t.FireFrom({1, 0.15f, 1}, {0.6f, -0.8f, 0}, 5.0f, nullptr, nullptr);
        t.Record(0).m_vPosition = {1, 0.05f, 1};  // sunk 0.05
        t.UpdateProjectileCollision(0, 0.1f);
        Scrap::SRecord const& r = t.Record(0);
        if (bBounce)
        {
            EXPECT_NEAR(r.m_vVelocity.x, 3.0f, 1e-5f);
            EXPECT_NEAR(r.m_vVelocity.y, 4.0f * 0.5f, 1e-5f) << "reflected by (1 + e)";
            EXPECT_NEAR(r.m_vPosition.y, 0.05f + 1.5f * 0.05f, 2e-3f);
            EXPECT_FALSE(t.IsProjectileNeedToBeKilled(0));
            // Off every ground: back to the drawn position, horizontal speed reversed x e.
            t.ApplyTransform(0);
            CVector3 const vDrawn = r.m_vPosition;
            t.Record(0).m_vPosition = {500, 5, 500};
            t.UpdateProjectileCollision(0, 0.1f);
            EXPECT_EQ(r.m_vPosition, vDrawn);
            EXPECT_NEAR(r.m_vVelocity.x, -1.5f, 1e-5f);
            EXPECT_NEAR(r.m_vVelocity.y, 2.0f, 1e-5f);
        }
        else
        {
            EXPECT_TRUE(t.IsProjectileNeedToBeKilled(0));
        }
        t.KillProjectile(0);
    }
}
