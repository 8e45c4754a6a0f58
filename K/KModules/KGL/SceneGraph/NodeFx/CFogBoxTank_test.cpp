// Fog boxes' particle-tank fog: placements at random and on the grid,
// circles, rotations and the texture animation, written into a tank.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CFogBoxNodeFx.h"
#include "SceneLib/plugin/ptank/LpPTank.h"

namespace
{
// A fog box over a tank of a_uSprites sprites (positions, rotations), with
// a_uParticles particles in its table, every record and sprite at -9.
struct SFogTankScene
{
    // Every record and sprite starts at -9, a marker the tests can tell from real results: the
    // half extents stop at 5 and speeds never fall below 0, so a -9 left behind means nothing was
    // written there.
    SFogTankScene(uint32_t a_uSprites, uint32_t a_uParticles)
    {
        geometry.m_pAtomic = LpPTankAtomicCreate(LwInt32(a_uSprites), lpPTANKDFLAGPOSITION | lpPTANKDFLAG2DROTATE, 0);
        fog.m_pGeometry = &geometry;
        fog.m_ui32ParticleCount = a_uParticles;
        fog.m_Particles.assign(a_uParticles, CFogBoxNodeFx::SParticle{{-9, -9, -9}, {-9, -9, -9}, -9});
        fog.m_vHalfExtents = CVector3(2.0f, 5.0f, 4.0f);
        for (uint32_t i = 0; i < a_uSprites; ++i)
        {
            Sprite(i, [](LwV3d& a_rPos, LwReal& a_rRotation) {
                a_rPos = {-9, -9, -9};
                a_rRotation = -9;
            });
        }
    }
    // The fog lets go of the geometry before its own Destroy, since the geometry is a member of
    // this scene and is destroyed separately afterwards.
    ~SFogTankScene()
    {
        fog.m_pGeometry = nullptr;
        fog.Destroy();
        geometry.Destroy();
    }
    template <class F>
    void Sprite(uint32_t a_uIndex, F&& a_Do)
    {
        // Both arrays are addressed as base plus stride times index, because a tank may interleave
        // its sprite data. The references handed to the callback hold only until the unlock, so
        // callers copy values out.
        LpPTankPiece position = {}, rotation = {};
        LpPTankAtomicLock(geometry.m_pAtomic, &position, lpPTANKDFLAGPOSITION, lpPTANKLOCKFORWRITE);
        LpPTankAtomicLock(geometry.m_pAtomic, &rotation, lpPTANKDFLAG2DROTATE, lpPTANKLOCKFORWRITE);
        a_Do(*reinterpret_cast<LwV3d*>(static_cast<uint8_t*>(position.data) + position.stride * a_uIndex),
             *reinterpret_cast<LwReal*>(static_cast<uint8_t*>(rotation.data) + rotation.stride * a_uIndex));
        LpPTankAtomicUnlock(geometry.m_pAtomic);
    }
    CVector3 Position(uint32_t a_uIndex)
    {
        CVector3 v;
        Sprite(a_uIndex, [&](LwV3d& a_rPos, LwReal&) { v = CVector3(a_rPos.x, a_rPos.y, a_rPos.z); });
        return v;
    }
    float Rotation(uint32_t a_uIndex)
    {
        float f = 0;
        Sprite(a_uIndex, [&](LwV3d&, LwReal& a_rRotation) { f = a_rRotation; });
        return f;
    }

    // Declared first, so the graphics world is built before the geometry and the fog and outlives
    // both.
    kgl::CGraphicWorld w;
    CGeometry geometry;
    CFogBoxNodeFx fog;
};

float FogTankDraw()
{
    // One draw from the generator: 0 gives 1 and 65535 gives -1, both ends included. Each call
    // uses up one random number, so the tests must call it in the order the fog does.
    return 1.0f - 2.0f * float(KRand() & 0xFFFF) / 65535.0f;
}

CVector3 FogRecordStart(CFogBoxNodeFx::SParticle const& a_P)
{
    return CVector3(a_P.m_afStart[0], a_P.m_afStart[1], a_P.m_afStart[2]);
}

CVector3 FogRecordCurrent(CFogBoxNodeFx::SParticle const& a_P)
{
    return CVector3(a_P.m_afCurrent[0], a_P.m_afCurrent[1], a_P.m_afCurrent[2]);
}
}  // namespace

// The expected values are computed from a seed, then the same seed is set again and the fog must
// arrive at exactly the same floats. Four records meet three sprites, so the last record is placed
// without a sprite to show it.
TEST(CFogBoxTankTest, RandomPlacementsFillTheRecordsAndTheSpritesThereAre)
{
    for (bool bWind : {false, true})
    {
        SFogTankScene s(3, 4);
        s.fog.m_afDistance[0] = 1.0f;
        s.fog.m_afDistance[1] = 2.0f;
        std::srand(3);
        std::vector<CVector3> positions;
        std::vector<float> speeds;
        for (int i = 0; i < 4; ++i)
        {
            // Separate statements fix the order x, y, z, speed. As arguments of one call the draws
            // could run in any order, since C++ leaves that open.
            float const fX = FogTankDraw() * 2.0f;
            float const fY = FogTankDraw() * 5.0f;
            float const fZ = FogTankDraw() * 4.0f;
            positions.push_back(CVector3(fX, fY, fZ));
            // The speed is the first distance plus or minus the second, here 1 + 2u, from -1 to 3.
            // Draws below -0.5 would make it negative and are held at 0.
            float const fSpeed = 1.0f + 2.0f * FogTankDraw();
            speeds.push_back(fSpeed > 0.0f ? fSpeed : 0.0f);
        }
        std::srand(3);
        bWind ? s.fog.WindPositionInitialize() : s.fog.PositionInitialize();
        for (uint32_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(FogRecordStart(s.fog.m_Particles[i]), positions[i]) << i;
            EXPECT_EQ(FogRecordCurrent(s.fog.m_Particles[i]), positions[i]) << i;
            EXPECT_EQ(s.fog.m_Particles[i].m_fSpeed, speeds[i]) << i;
            if (i < 3)
            {
                EXPECT_EQ(s.Position(i), positions[i]) << i << ": the sprite at the particle";
            }
        }
    }
    // A negative speed is none; the wind's form does nothing without a geometry.
    SFogTankScene s(2, 2);
    // With -10 and 1 the speed falls between -11 and -9 for any draw, so both particles must end
    // at 0 whatever the seed.
    s.fog.m_afDistance[0] = -10.0f;
    s.fog.m_afDistance[1] = 1.0f;
    s.fog.PositionInitialize();
    EXPECT_EQ(s.fog.m_Particles[0].m_fSpeed, 0.0f);
    EXPECT_EQ(s.fog.m_Particles[1].m_fSpeed, 0.0f);
    // The marker goes back in, as the call above has just set the speed to 0.
    s.fog.m_Particles[0].m_fSpeed = -9.0f;
    s.fog.m_pGeometry = nullptr;
    std::srand(3);
    s.fog.WindPositionInitialize();
    EXPECT_EQ(s.fog.m_Particles[0].m_fSpeed, -9.0f);
    // The number after the wind's call must equal the first one of a fresh seed, which holds only
    // if that call took none.
    uint32_t const uNext = KRand();
    std::srand(3);
    EXPECT_EQ(KRand(), uNext) << "nothing drawn";
    // Without a geometry the plain form still places the records.
    s.fog.PositionInitialize();
    // The -9 has become the clamped 0, which shows the records are written even with no tank to
    // fill.
    EXPECT_EQ(s.fog.m_Particles[0].m_fSpeed, 0.0f);
}

// A 3 x 1 x 2 grid has 6 cells, laid again for each sub in use, with the subs in use held to the
// sub count: 9 in use of 2 still gives 2 x 6 = 12 records.
TEST(CFogBoxTankTest, TheGridIsLaidOncePerSubInUse)
{
    struct SCase
    {
        char const* m_szCase;
        uint32_t m_uInUse;
        uint32_t m_uSubs;
        uint32_t m_uWantCells;  // records placed
    };
    SCase const aCases[] = {{"two subs in use", 2, 2, 12}, {"more in use than subs", 9, 2, 12}, {"none", 0, 2, 0}};
    for (SCase const& c : aCases)
    {
        // 14 records leave two beyond the 12 placed, which must keep their marker, and 8 sprites
        // are fewer than the records placed, so the tank's end is passed as well.
        SFogTankScene s(8, 14);
        s.fog.m_au8Grid[0] = 3;
        s.fog.m_au8Grid[1] = 1;  // y stays at 0
        s.fog.m_au8Grid[2] = 2;
        s.fog.m_ui32SubsInUse = c.m_uInUse;
        s.fog.m_ui32SubCount = c.m_uSubs;  // no sub records: the grid does not read them
        s.fog.RegularlyInitialize();
        // Cleared straight after the call, so that the scene's destructor runs with counts that
        // match the absent sub records.
        s.fog.m_ui32SubCount = 0;
        s.fog.m_ui32SubsInUse = 0;
        // Cells run from one half extent to the other with z changing fastest: x takes -2, 0, 2
        // and z takes -4, 4. An axis with a single cell sits at 0.
        std::vector<CVector3> const cells = {CVector3(-2, 0, -4), CVector3(-2, 0, 4), CVector3(0, 0, -4),
                                             CVector3(0, 0, 4),   CVector3(2, 0, -4),  CVector3(2, 0, 4)};
        for (uint32_t i = 0; i < 14; ++i)
        {
            CFogBoxNodeFx::SParticle const& p = s.fog.m_Particles[i];
            // The second sub repeats the first one's cells, so record 6 is cell 0 again at (-2, 0,
            // -4).
            CVector3 const vWant = i < c.m_uWantCells ? cells[i % 6] : CVector3(-9, -9, -9);
            EXPECT_EQ(FogRecordStart(p), vWant) << c.m_szCase << " " << i;
            EXPECT_EQ(FogRecordCurrent(p), vWant) << c.m_szCase << " " << i;
            EXPECT_EQ(p.m_fSpeed, i < c.m_uWantCells ? 0.0f : -9.0f) << c.m_szCase << " " << i;
            if (i < 8)
            {
                EXPECT_EQ(s.Position(i), vWant) << c.m_szCase << " sprite " << i;
            }
        }
    }
}

TEST(CFogBoxTankTest, CirclesAndRotations)
{
    SFogTankScene s(3, 4);
    s.fog.m_afDistance[0] = 10.0f;
    s.fog.m_afDistance[1] = 3.0f;
    // Both arrays are sized here, one entry per particle, with -1 as a marker outside the expected
    // angles and radii.
    s.fog.m_Angles.assign(4, -1.0f);
    s.fog.m_Radii.assign(4, -1.0f);
    std::srand(11);
    std::vector<float> radii;
    for (int i = 0; i < 4; ++i)
    {
        // One draw per particle and none for the angle, giving radii from 7 to 13.
        radii.push_back(10.0f + 3.0f * FogTankDraw());
    }
    std::srand(11);
    s.fog.TrajectoryInitialize();
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Particles share the full turn evenly: with four of them, particle 3 starts at 3 x pi /
        // 2.
        EXPECT_FLOAT_EQ(s.fog.m_Angles[i], float(i) * 3.14159265f / 2.0f) << i;
        EXPECT_EQ(s.fog.m_Radii[i], radii[i]) << i;
    }

    s.fog.m_afFirstRotation[0] = 1.0f;
    s.fog.m_afFirstRotation[1] = 0.5f;
    s.fog.m_afSecondRotation[0] = -2.0f;
    s.fog.m_afSecondRotation[1] = 0.25f;
    s.fog.RotationInitialize();
    EXPECT_EQ(s.Rotation(0), -9.0f) << "no rotations array: nothing";
    // Two entries per particle, the first rotation at 2i and the second at 2i + 1, drawn in that
    // order.
    s.fog.m_Rotations.assign(8, 0.0f);
    std::srand(12);
    std::vector<float> expected;
    for (int i = 0; i < 4; ++i)
    {
        expected.push_back(1.0f + 0.5f * FogTankDraw());
        expected.push_back(-2.0f + 0.25f * FogTankDraw());
    }
    std::srand(12);
    s.fog.RotationInitialize();
    EXPECT_EQ(s.fog.m_Rotations, expected);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s.Rotation(i), expected[2 * i]) << i << ": the tank turns by the first rotation";
    }
}

TEST(CFogBoxTankTest, TheTextureAnimationStepsThroughTheFrameTable)
{
    SFogTankScene s(1, 0);
    // Entry i holds (i, -i), so the coordinates found in the tank tell which table entries were
    // used. Frame f takes entries 2f and 2f + 1.
    for (uint32_t i = 0; i < CFogBoxNodeFx::c_u32UvCount; ++i)
    {
        s.fog.m_afUvs[2 * i] = float(i);
        s.fog.m_afUvs[2 * i + 1] = -float(i);
    }
    auto Pair = [&] {
        LwTexCoords const* p = LpPTankAtomicGetConstantVtx2TexCoords(s.geometry.m_pAtomic);
        return std::vector<float>{p[0].u, p[0].v, p[1].u, p[1].v};
    };
    struct SCase
    {
        char const* m_szCase;
        uint8_t m_u8Columns, m_u8Rows;
        std::vector<uint8_t> m_Frames;  // after each advance
    };
    // The frame count is columns times rows, held to 36. The frame advances before it is shown, so
    // 2 x 2 starts at 1 and wraps after 3; with no frames it stays at 0 and still writes the first
    // pair.
    SCase const aCases[] = {
        {"2 x 2", 2, 2, {1, 2, 3, 0, 1}},
        {"10 x 10: the table's 36", 10, 10, {1, 2}},
        {"no frames", 0, 3, {0, 0}},
    };
    for (SCase const& c : aCases)
    {
        s.fog.m_ui8AnimColumns = c.m_u8Columns;
        s.fog.m_ui8AnimRows = c.m_u8Rows;
        s.fog.m_ui8AnimFrame = 0;
        for (uint8_t u8Want : c.m_Frames)
        {
            s.fog.AdvanceAnimUV();
            EXPECT_EQ(s.fog.m_ui8AnimFrame, u8Want) << c.m_szCase;
            float const e = float(2 * u8Want);
            EXPECT_EQ(Pair(), (std::vector<float>{e, -e, e + 1, -(e + 1)})) << c.m_szCase;
        }
    }
    s.fog.m_ui8AnimColumns = 10;
    s.fog.m_ui8AnimRows = 10;
    // 35 + 1 reaches the limit of 36, although the grid alone would allow 100 frames.
    s.fog.m_ui8AnimFrame = 35;
    s.fog.AdvanceAnimUV();
    EXPECT_EQ(s.fog.m_ui8AnimFrame, 0) << "back to the first after the table's last";
    s.fog.m_ui8AnimFrame = 200;  // set by game code past the table
    s.fog.AdvanceAnimUV();
    EXPECT_EQ(s.fog.m_ui8AnimFrame, 0);
    EXPECT_NE(LpPTankAtomicGetConstantVtx2TexCoords(s.geometry.m_pAtomic), nullptr);
}
