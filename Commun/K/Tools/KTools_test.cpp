// The common characters' free functions: angles at their bounds, turned
// directions, circle positions and a node's transparency.
#include "Commun/K/Tools/KTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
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

TEST(KToolsTest, AnAnimationEndsWhenTheStepReachesItsDurationWithinTheCycle)
{
    struct SCase
    {
        float m_fTime;
        float m_fDuration;
        float m_fStep;
        bool m_bEnds;
    };
    SCase const aCases[] = {
        {0.0f, 1.0f, 0.5f, false},
        {0.5f, 1.0f, 0.5f, true},    // lands exactly on the end
        {0.49f, 1.0f, 0.5f, false},
        {2.75f, 1.0f, 0.25f, true},  // third cycle: the time within it counts
        {2.5f, 1.0f, 0.25f, false},
        {0.0f, 1.0f, 1.0f, true},    // a step as long as the animation
        {0.0f, 0.0f, 1.0f, false},   // no duration: never ends
        {1.0f, -2.0f, 5.0f, false},
        {3.0f, 2.0f, 0.0f, false},   // no step: time 1 of 2
    };
    for (SCase const& c : aCases)
    {
        EXPECT_EQ(KIsAnimationEnding(c.m_fTime, c.m_fDuration, c.m_fStep), c.m_bEnds)
            << c.m_fTime << " / " << c.m_fDuration << " + " << c.m_fStep;
    }
    // The node form: no node or no animation never ends; otherwise the node's time and duration.
    LtAnimAnimation animation{};
    animation.duration = 2.0f;
    CAnimatedNode node;
    EXPECT_FALSE(KIsNodeAnimationEnding(nullptr, 10.0f));
    EXPECT_FALSE(KIsNodeAnimationEnding(&node, 10.0f));
    node.m_pCurrentAnimation = CAnimation::Of(&animation);
    node.m_fAnimTime = 5.5f;  // 1.5 into the third cycle
    EXPECT_FALSE(KIsNodeAnimationEnding(&node, 0.4f));
    EXPECT_TRUE(KIsNodeAnimationEnding(&node, 0.5f));
    node.m_pCurrentAnimation = nullptr;
}

TEST(KToolsTest, AVectorTurnsByItsStepOrSnapsOntoTheTarget)
{
    struct SCase
    {
        CVector3 m_vCurrent;
        CVector3 m_vTarget;
        float m_fStep;
        CVector3 m_vAfter;
        bool m_bChanged;
    };
    SCase const aCases[] = {
        {{0, 0, 0}, {3, 0, 4}, 1.0f, {0.6f, 0.0f, 0.8f}, true},   // one unit along the difference
        {{0, 0, 0}, {3, 0, 4}, 5.0f, {0.6f * 5, 0.0f, 0.8f * 5}, true},  // step^2 = |d|^2: moved, not snapped
        {{0, 0, 0}, {3, 0, 4}, 5.01f, {3, 0, 4}, true},           // past the target: snapped
        {{1, 1, 1}, {1, 1, 1}, 2.0f, {1, 1, 1}, false},           // equal: nothing
        {{1, 2, 3}, {1, 2, 1}, 0.5f, {1, 2, 2.5f}, true},
        {{0, 1, 0}, {0, -1, 0}, 0.0f, {0, 1, 0}, true},            // no step: stays, though asked
    };
    for (SCase const& c : aCases)
    {
        CVector3 v = c.m_vCurrent;
        EXPECT_EQ(KTurnVectorTowards(v, c.m_vTarget, c.m_fStep), c.m_bChanged);
        EXPECT_NEAR(v.x, c.m_vAfter.x, 1e-5f);
        EXPECT_NEAR(v.y, c.m_vAfter.y, 1e-5f);
        EXPECT_NEAR(v.z, c.m_vAfter.z, 1e-5f);
    }
}

TEST(KToolsTest, TheRandomValuesAreFunctionsOfTheSixteenBits)
{
    struct SCase
    {
        uint32_t m_uK;
        float m_fUnit;
        double m_dWide;  // 1 - k 65537 / 2^31
        float m_fHalf;   // 1 - 2k / 65535
    };
    SCase const aCases[] = {
        {0, 0.0f, 1.0, 1.0f},
        {1, 1.0f / 65535.0f, 1.0 - 65537.0 / 2147483648.0, 1.0f - 2.0f / 65535.0f},
        {32768, 32768.0f / 65535.0f, 1.0 - 32768.0 * 65537.0 / 2147483648.0, 1.0f - 65536.0f / 65535.0f},
        {65535, 1.0f, -1.0 + 1.0 / 2147483648.0, -1.0f},
    };
    for (SCase const& c : aCases)
    {
        EXPECT_FLOAT_EQ(KRandUnit(c.m_uK), c.m_fUnit) << c.m_uK;
        EXPECT_EQ(KRandSignedWide(c.m_uK), c.m_dWide) << c.m_uK;
        EXPECT_FLOAT_EQ(KRandSignedHalf(c.m_uK), c.m_fHalf) << c.m_uK;
    }
    // The two signed forms part at the top: the wide one never reaches -1.
    EXPECT_EQ(KRandSignedHalf(65535), -1.0f);
    EXPECT_GT(KRandSignedWide(65535), -1.0);
    EXPECT_EQ(KRandSignedWide(65535) - double(KRandSignedHalf(65535)), 1.0 / 2147483648.0);
    // k follows the engine's generator: the same seed, the same low 16 bits.
    std::srand(17);
    uint32_t const uFirst = KRandK();
    uint32_t const uSecond = KRandK();
    std::srand(17);
    EXPECT_EQ(uFirst, KRand() & 0xFFFFu);
    EXPECT_EQ(uSecond, KRand() & 0xFFFFu);
    EXPECT_LE(uFirst, 0xFFFFu);
}

// A publisher of three accessors of different kinds.
class CAccessorOwner : public IKSerializable
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 900; }
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override
    {
        if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
        {
            switch (pInfo->m_u32AccessorId)
            {
            case 1: pInfo->Offer<&CAccessorOwner::IsOn>(); return 0;
            case 2: pInfo->Offer<&CAccessorOwner::Count>(); return 0;
            case 3: pInfo->Offer<&CAccessorOwner::Height>(); return 0;
            case 4: return 0;  // answered without an accessor
            default: break;
            }
        }
        return 1;
    }
    bool IsOn(unsigned) const { return m_bOn; }
    int Count(unsigned a_uArgument) const { return m_iCount + int(a_uArgument); }
    float Height() const { return m_fHeight; }
    bool m_bOn = true;
    int m_iCount = 40;
    float m_fHeight = 2.5f;
};

TEST(KToolsTest, AnAccessorRecordKeepsTheObjectTheFunctionAndTheValueKind)
{
    CAccessorOwner owner;
    struct SCase
    {
        uint32_t m_u32Id;
        bool m_bValid;
        EKValueType m_eKind;
    };
    SCase const aCases[] = {{1, true, eValueBool}, {2, true, eValueInt}, {3, true, eValueFloat},
                            {4, false, eValueBool}, {5, false, eValueBool}};
    for (SCase const& c : aCases)
    {
        SKAccessor const accessor = KAskAccessor(&owner, c.m_u32Id);
        EXPECT_EQ(accessor.IsValid(), c.m_bValid) << c.m_u32Id;
        if (c.m_bValid)
        {
            EXPECT_EQ(accessor.m_pObject, &owner);
            EXPECT_EQ(accessor.m_eKind, c.m_eKind) << c.m_u32Id;
        }
        else
        {
            EXPECT_EQ(accessor.Read(3).m_u64, 0u);  // nothing called
        }
    }
    owner.m_bOn = false;
    EXPECT_EQ(KAskAccessor(&owner, 1).Read(0).m_au8[0], 0);
    owner.m_bOn = true;
    EXPECT_EQ(KAskAccessor(&owner, 1).Read(0).m_au8[0], 1);
    EXPECT_EQ(KAskAccessor(&owner, 2).Read(2).m_i32, 42);
    EXPECT_EQ(KAskAccessor(&owner, 3).Read(0).m_f, 2.5f);
    EXPECT_FALSE(KAskAccessor(nullptr, 1).IsValid());
}
}  // namespace
