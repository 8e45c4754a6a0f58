// The common characters' free functions: angles at their bounds, turned
// directions, circle positions and a node's transparency.
#include "Commun/K/Tools/KTools.h"

#include <gtest/gtest.h>

#include <cmath>

#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/src/LwTestHost.h"

namespace
{
constexpr float c_fPi = 3.1415927f;
constexpr float c_fTwoPi = 6.2831855f;

TEST(KToolsTest, AnglesAreBroughtIntoTheirRangesAtTheBounds)
{
    struct SCase
    {
        float m_fIn;
        float m_fZeroToTwoPi;
        float m_fMinusPiToPi;
    };
    SCase const aCases[] = {
        {0.0f, 0.0f, 0.0f},
        {c_fTwoPi, 0.0f, 0.0f},
        {c_fPi, c_fPi, -c_fPi},
        {-c_fPi, c_fPi, -c_fPi},
        {5.0f, 5.0f, 5.0f - c_fTwoPi},
        {-0.5f, c_fTwoPi - 0.5f, -0.5f},
        {4.0f, 4.0f, 4.0f - c_fTwoPi},
        {-4.0f, c_fTwoPi - 4.0f, c_fTwoPi - 4.0f},
        // Far angles: reduced by whole turns however many.
        {1000.0f * c_fTwoPi + 1.0f, std::fmod(1000.0f * c_fTwoPi + 1.0f, c_fTwoPi),
         std::fmod(1000.0f * c_fTwoPi + 1.0f, c_fTwoPi)},
    };
    for (SCase const& c : aCases)
    {
        EXPECT_NEAR(NormalizeAngleZeroToTwoPi(c.m_fIn), c.m_fZeroToTwoPi, 2e-6f) << c.m_fIn;
        EXPECT_NEAR(NormalizeAngleMinusPiToPi(c.m_fIn), c.m_fMinusPiToPi, 2e-6f) << c.m_fIn;
    }
    // Angles a rounding step away from a bound stay inside the half-open ranges.
    for (float fIn : {-1e-9f, -1e-7f, c_fTwoPi - 1e-7f, std::nextafter(-c_fPi, -10.0f), std::nextafter(c_fPi, 0.0f),
                      -1e30f, 1e30f})
    {
        float const fZero = NormalizeAngleZeroToTwoPi(fIn);
        EXPECT_TRUE(fZero >= 0.0f && fZero < c_fTwoPi) << fIn << " -> " << fZero;
        float const fMinus = NormalizeAngleMinusPiToPi(fIn);
        EXPECT_TRUE(fMinus >= -c_fPi && fMinus < c_fPi) << fIn << " -> " << fMinus;
    }
    // Not a number comes back as it is, and an infinite angle does not loop.
    EXPECT_TRUE(std::isnan(NormalizeAngleZeroToTwoPi(NAN)));
    EXPECT_TRUE(std::isnan(NormalizeAngleMinusPiToPi(INFINITY)));
}

TEST(KToolsTest, TheAngleBetweenTwoDirectionsRunsFromTheFirstToTheSecond)
{
    LwTestEngine engine;  // the angle queries use the scene library's square root
    ASSERT_TRUE(engine.m_bStart);
    struct SCase
    {
        CVector3 m_vA;
        CVector3 m_vB;
        float m_fAngle;
    };
    SCase const aCases[] = {
        {g_unitXVector, g_unitXVector, 0.0f},
        {CVector3(-3.0f, 7.0f, -1e-7f), CVector3(-3.0f, 7.0f, -1e-7f), 0.0f},
        {CVector3(0.6f, 0.0f, -0.8f), CVector3(0.6f, 0.0f, -0.8f), 0.0f},
        {g_unitXVector, g_unitZVector, 0.5f * c_fPi},
        {g_unitZVector, g_unitXVector, 1.5f * c_fPi},
        {g_unitXVector, g_NegUnitXVector, c_fPi},
        {CVector3(1.0f, 0.0f, -1e-7f), CVector3(1.0f, 0.0f, 1e-7f), 2e-7f},
    };
    for (SCase const& c : aCases)
    {
        float const fAngle = GetMinYAngleBetweenVectors(c.m_vA, c.m_vB);
        EXPECT_NEAR(fAngle, c.m_fAngle, 2e-6f);
        EXPECT_LT(fAngle, c_fTwoPi) << "never a whole turn";
    }
    // From just above the x axis to just below it: nearly a whole turn, yet below it.
    float const fNearlyTurn = GetMinYAngleBetweenVectors(CVector3(1.0f, 0.0f, 1e-8f), CVector3(1.0f, 0.0f, -1e-8f));
    EXPECT_TRUE(fNearlyTurn >= 0.0f && fNearlyTurn < c_fTwoPi) << fNearlyTurn;
}

TEST(KToolsTest, TurnDirectionXZTurnsFlattensAndNormalises)
{
    struct SCase
    {
        CVector3 m_vIn;
        float m_fAngle;
        CVector3 m_vOut;
    };
    float const fHalf = std::sqrt(0.5f);
    SCase const aCases[] = {
        {g_unitXVector, 0.5f * c_fPi, g_unitZVector},
        {g_unitZVector, 0.5f * c_fPi, g_NegUnitXVector},
        {CVector3(2.0f, 5.0f, 0.0f), 0.0f, g_unitXVector},
        {CVector3(3.0f, -1.0f, 3.0f), 0.25f * c_fPi, CVector3(0.0f, 0.0f, 1.0f)},
        {CVector3(1.0f, 0.0f, 0.0f), -0.25f * c_fPi, CVector3(fHalf, 0.0f, -fHalf)},
        // Vertical: the turned vector has length 0 and stays so, unnormalised.
        {g_unitYVector, 1.0f, g_nullVector},
        // The null vector stays as it is.
        {g_nullVector, 1.0f, g_nullVector},
    };
    for (SCase const& c : aCases)
    {
        CVector3 v = c.m_vIn;
        TurnDirectionXZ(v, c.m_fAngle);
        EXPECT_NEAR(v.x, c.m_vOut.x, 1e-6f) << c.m_vIn.x << "," << c.m_vIn.y << "," << c.m_vIn.z;
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_NEAR(v.z, c.m_vOut.z, 1e-6f) << c.m_vIn.x << "," << c.m_vIn.y << "," << c.m_vIn.z;
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.z));
    }
}

TEST(KToolsTest, ComputePosOnCircleWritesOnePositionPerTurnAndTheLastDirection)
{
    CVector3 const vCenter(10.0f, 3.0f, -2.0f);
    CVector3 const vSentinel(-99.0f, -99.0f, -99.0f);
    CVector3 avOut[5] = {vSentinel, vSentinel, vSentinel, vSentinel, vSentinel};
    CVector3 vLast = vSentinel;

    // Count 0: nothing written, the start direction returned.
    ComputePosOnCircle(vCenter, g_unitXVector, 0.5f * c_fPi, 2.0f, avOut, 0, &vLast);
    for (CVector3 const& v : avOut)
    {
        EXPECT_EQ(v, vSentinel);
    }
    EXPECT_EQ(vLast, g_unitXVector);

    // Four quarter turns from +x: +z, -x, -z, +x around the centre, at its height.
    ComputePosOnCircle(vCenter, g_unitXVector, 0.5f * c_fPi, 2.0f, avOut, 4, &vLast);
    CVector3 const avExpected[4] = {{10.0f, 3.0f, 0.0f}, {8.0f, 3.0f, -2.0f}, {10.0f, 3.0f, -4.0f},
                                    {12.0f, 3.0f, -2.0f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(avOut[i].x, avExpected[i].x, 1e-5f) << i;
        EXPECT_EQ(avOut[i].y, 3.0f) << i;
        EXPECT_NEAR(avOut[i].z, avExpected[i].z, 1e-5f) << i;
    }
    EXPECT_EQ(avOut[4], vSentinel) << "nothing past the count";
    EXPECT_NEAR(vLast.x, 1.0f, 1e-5f);
    EXPECT_NEAR(vLast.z, 0.0f, 1e-5f);

    // Without a place for the last direction.
    ComputePosOnCircle(vCenter, g_unitZVector, c_fPi, 1.0f, avOut, 1, nullptr);
    EXPECT_NEAR(avOut[0].z, -3.0f, 1e-5f);
}

// Counts the recomputations of the rendering properties.
struct CCountedGeometry : public CGeometry
{
    void UpdateProperties() override
    {
        ++m_iUpdates;
        CGeometry::UpdateProperties();
    }
    int m_iUpdates = 0;
};

TEST(KToolsTest, ChangeNodeTransparencyKeepsOpaqueKindsAndRecomputesOnlyOnABlendingChange)
{
    struct SCase
    {
        bool m_bKeepFlag;
        uint32_t m_u32Kind;
        bool m_bKeepsOpaque;
    };
    SCase const aCases[] = {
        {false, 0, false}, {false, 1, false}, {false, 6, false}, {false, 7, false},
        {true, 0, false},  {true, 1, true},   {true, 6, true},   {true, 7, false},
    };
    for (SCase const& c : aCases)
    {
        CMaterial material;
        material.m_ui32Flags = c.m_u32Kind << 3 | CMaterial::eFlagPerFrameUpdate;
        // Two geometries: every geometry of the node follows.
        CCountedGeometry aGeometries[2];
        CNode node;
        node.m_pFirstGeometry = &aGeometries[0];
        aGeometries[0].m_pNext = &aGeometries[1];
        for (CCountedGeometry& geometry : aGeometries)
        {
            geometry.m_pMaterial = &material;
            geometry.m_Color = {1, 2, 3, 4};
            geometry.m_ui32RenderingFlags = 0x1Fu | (c.m_bKeepFlag ? 0x800u : 0u);
        }
        struct SStep
        {
            uint8_t m_u8Alpha;
            int m_iUpdates;  // so far
        };
        // Opaque kinds never blend, so never recompute; the others recompute
        // on entering and on leaving translucency, not on staying.
        SStep const aSteps[] = {{255, 0}, {128, c.m_bKeepsOpaque ? 0 : 1}, {100, c.m_bKeepsOpaque ? 0 : 1},
                                {255, c.m_bKeepsOpaque ? 0 : 2}};
        for (SStep const& step : aSteps)
        {
            ChangeNodeTransparency(&node, step.m_u8Alpha);
            for (CCountedGeometry const& geometry : aGeometries)
            {
                uint8_t const u8Alpha = c.m_bKeepsOpaque ? 255 : step.m_u8Alpha;
                EXPECT_EQ(geometry.m_Color.red, 255);
                EXPECT_EQ(geometry.m_Color.green, 255);
                EXPECT_EQ(geometry.m_Color.blue, 255);
                EXPECT_EQ(geometry.m_Color.alpha, u8Alpha) << c.m_bKeepFlag << " kind " << c.m_u32Kind;
                EXPECT_EQ((geometry.m_ui32RenderingFlags & 0x400u) != 0, u8Alpha != 255)
                    << c.m_bKeepFlag << " kind " << c.m_u32Kind << " alpha " << int(step.m_u8Alpha);
                EXPECT_EQ(geometry.m_iUpdates, step.m_iUpdates)
                    << c.m_bKeepFlag << " kind " << c.m_u32Kind << " alpha " << int(step.m_u8Alpha);
                EXPECT_TRUE(geometry.m_ui32RenderingFlags & 0x800u || !c.m_bKeepFlag) << "the flag stays";
            }
        }
        node.m_pFirstGeometry = nullptr;
    }
    ChangeNodeTransparency(nullptr, 0);  // no node: nothing to change

    // A geometry that blended before turns opaque-kind: the bit clears, once.
    CMaterial material;
    material.m_ui32Flags = 2u << 3;
    CCountedGeometry geometry;
    geometry.m_pMaterial = &material;
    geometry.m_ui32RenderingFlags = 0x1Fu | 0x800u | 0x400u;
    CNode node;
    node.m_pFirstGeometry = &geometry;
    ChangeNodeTransparency(&node, 128);
    EXPECT_EQ(geometry.m_Color.alpha, 255);
    EXPECT_EQ(geometry.m_ui32RenderingFlags & 0x400u, 0u);
    EXPECT_EQ(geometry.m_iUpdates, 1);
    node.m_pFirstGeometry = nullptr;
}

// A fading node: each geometry keeps its own colour and takes the alpha by
// the same rule (the opaque kinds hold 255 and never blend).
TEST(KToolsTest, NodeGeometriesFadeKeepingEachColour)
{
    struct SCase
    {
        bool m_bKeepFlag;
        uint32_t m_u32Kind;
        bool m_bKeepsOpaque;
    };
    SCase const aCases[] = {{false, 3, false}, {true, 0, false}, {true, 1, true}, {true, 6, true}, {true, 7, false}};
    for (SCase const& c : aCases)
    {
        CMaterial material;
        material.m_ui32Flags = c.m_u32Kind << 3;
        CCountedGeometry aGeometries[2];
        CNode node;
        node.m_pFirstGeometry = &aGeometries[0];
        aGeometries[0].m_pNext = &aGeometries[1];
        aGeometries[0].m_Color = {10, 20, 30, 255};
        aGeometries[1].m_Color = {200, 100, 50, 255};
        for (CCountedGeometry& geometry : aGeometries)
        {
            geometry.m_pMaterial = &material;
            geometry.m_ui32RenderingFlags = c.m_bKeepFlag ? 0x800u : 0u;
        }
        for (uint8_t u8Alpha : {uint8_t(128), uint8_t(0), uint8_t(255)})
        {
            KSetNodeGeometriesAlpha(&node, u8Alpha);
            uint8_t const u8Expected = c.m_bKeepsOpaque ? 255 : u8Alpha;
            EXPECT_EQ(aGeometries[0].m_Color.red, 10);
            EXPECT_EQ(aGeometries[0].m_Color.green, 20);
            EXPECT_EQ(aGeometries[0].m_Color.blue, 30);
            EXPECT_EQ(aGeometries[1].m_Color.red, 200);
            EXPECT_EQ(aGeometries[1].m_Color.green, 100);
            EXPECT_EQ(aGeometries[1].m_Color.blue, 50);
            for (CCountedGeometry const& geometry : aGeometries)
            {
                EXPECT_EQ(geometry.m_Color.alpha, u8Expected) << c.m_u32Kind << " " << int(u8Alpha);
                EXPECT_EQ((geometry.m_ui32RenderingFlags & 0x400u) != 0, u8Expected != 255);
            }
        }
        // Into translucency and back: two recomputations, none for the opaque kinds.
        EXPECT_EQ(aGeometries[1].m_iUpdates, c.m_bKeepsOpaque ? 0 : 2) << c.m_u32Kind;
        node.m_pFirstGeometry = nullptr;
    }
    KSetNodeGeometriesAlpha(nullptr, 0);  // no node: nothing to change
}
}  // namespace
