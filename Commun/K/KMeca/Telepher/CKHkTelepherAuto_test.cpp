// The automatic cable car: its record and blink curve, the flip and the
// balance of the upside-down cabin, the rolls ending exactly upright or
// upside down, the forced roll near the end, the messages and the warning
// sign, and the rider knocked out by a ground or a ground edge.
#include "Commun/K/KMeca/Telepher/CKHkTelepherAuto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KMeca/KTestMecaFields.h"
#include "Commun/K/KMeca/Telepher/KTestTelepherWorld.h"
#include "K/KCore/CGround.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace
{
using ktelepher::SAutoData;
using ktelepher::WriteTelepherAuto;

// The car's world with the automatic car's own part: gauge, needle and a
// warning sign of one geometry, its two sounds, and a camera looking down +z.
struct SAuto : ktelepher::TCarWorld<CKHkTelepherAuto>
{
    SAuto()
    {
        m_S.Ready(m_aAuto[0], CKHkTelepher::eSoundCount, "flip");
        m_S.Ready(m_aAuto[1], CKHkTelepher::eSoundCount + 1, "tilt");
        m_apAuto[0] = &m_aAuto[0];
        m_apAuto[1] = &m_aAuto[1];
        m_AutoSounds.m_ppSounds = m_apAuto;
        m_AutoSounds.m_u32Count = 2;
        m_A.m_apRefs[0] = &m_Gauge;
        m_A.m_apRefs[1] = &m_Needle;
        m_A.m_apRefs[2] = &m_Sign;
        m_A.m_apRefs[3] = &m_AutoSounds;
        m_Sign.m_pFirstGeometry = &m_Geometry;
        m_Geometry.m_Color.alpha = 77;
        m_D.m_afFloats[0] = 1.0f;  // a slow ride: time to flip and balance before the end
        m_Write = [this](IKFile* a_pFile) { return WriteTelepherAuto(a_pFile, m_D, m_A); };
        m_S.m_W.m_World.m_pPages->SetServiceCamera(&m_Camera);
    }
    ~SAuto()
    {
        m_S.m_W.m_World.m_pPages->SetServiceCamera(nullptr);
        m_Sign.m_pFirstGeometry = nullptr;
        m_AutoSounds.m_ppSounds = nullptr;
        m_AutoSounds.m_u32Count = 0;
    }
    // Presses the action button for one frame.
    void Flip()
    {
        m_Corlan.m_bPadAction = true;
        Frame();
        m_Corlan.m_bPadAction = false;
    }
    uint32_t Flags() const { return m_Telepher.m_u32Flags; }
    bool UpsideDown() const { return Flags() & CKHkTelepherAuto::c_u32FlagUpsideDown; }
    bool Rolling() const { return Flags() & CKHkTelepherAuto::c_u32FlagRolling; }
    // Corlan boards, the ride starts and he flips the cabin; frames until it is upside down.
    void RideUpsideDown()
    {
        Board();
        ASSERT_EQ(m_Telepher.GetState(), CKHkTelepher::eStateMove);
        Flip();
        ASSERT_TRUE(Rolling());
        for (int i = 0; i < 100 && Rolling(); ++i)
        {
            Frame();
        }
        ASSERT_TRUE(UpsideDown());
        ASSERT_FALSE(Rolling());
    }

    SAutoData m_A;
    CNode m_Gauge;
    CNode m_Needle;
    CNode m_Sign;
    CGeometry m_Geometry;
    CKSound m_aAuto[2];
    CKSound* m_apAuto[2] = {};
    CKSoundDictionaryID m_AutoSounds;
    kdoor::CCameraAt m_Camera;
};

TEST(CKHkTelepherAutoTest, LoadsItsRecordAndItsBlinkCurveOnlyFromTheLevel)
{
    struct SCase
    {
        char const* m_szName;
        uint32_t m_u32Count;
        std::vector<float> m_Blink;
        ESerializationType m_eType;
        int m_iLoaded;
        uint32_t m_u32CountAfter;
    };
    SCase const cases[] = {
        {"no curve", 0, {}, eSerializationLevel, 1, 0},
        {"one entry", 1, {0.5f, 255.0f}, eSerializationLevel, 1, 1},
        {"two entries", 2, {0.0f, 255.0f, 1.0f, 0.0f}, eSerializationLevel, 1, 2},
        {"a count past the bytes", 0xFFFFFFFF, {0.0f, 255.0f}, eSerializationLevel, 0, 0},
        {"one entry short", 3, {0.0f, 255.0f, 1.0f, 0.0f}, eSerializationLevel, 0, 0},
        {"a NaN in the curve", 1, {std::nanf(""), 255.0f}, eSerializationLevel, 0, 0},
        {"a game record's count is dropped", 0xFFFFFFFF, {}, eSerializationGame, 1, 2},
    };
    for (SCase const& c : cases)
    {
        SAuto w;
        ASSERT_EQ(w.Load(), 1) << c.m_szName << ": the level record";
        w.m_A.m_u32BlinkCount = c.m_u32Count;
        w.m_A.m_Blink = c.m_Blink;
        CKTestMemFile out;
        WriteTelepherAuto(&out, w.m_D, w.m_A, c.m_eType);
        CKTestMemFile in(out.m_Bytes);
        EXPECT_EQ(w.m_Telepher.Load(&in, c.m_eType), c.m_iLoaded) << c.m_szName;
        if (c.m_iLoaded == 1)
        {
            EXPECT_EQ(w.m_Telepher.m_uWarningBlinkCount, c.m_u32CountAfter) << c.m_szName;
            EXPECT_EQ(w.m_Telepher.GetWarningAlphaOscillation() != nullptr, c.m_u32CountAfter != 0) << c.m_szName;
        }
    }
    SAuto w;
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_Telepher.m_pGauge, &w.m_Gauge);
    EXPECT_EQ(w.m_Telepher.m_pWarningNode, &w.m_Sign);
    EXPECT_EQ(w.m_Telepher.m_pAutoSounds, &w.m_AutoSounds);
    EXPECT_EQ(w.m_Telepher.m_fTiltMax, 30.0f);
    EXPECT_EQ(w.m_Telepher.m_fWarningDuration, 1.0f);
    EXPECT_EQ(w.m_Telepher.GetWarningAlphaOscillation()[2], 1.0f);
    EXPECT_EQ(w.m_Telepher.m_vHitDir.z, 1.0f) << "set when the sector is valid";
    EXPECT_TRUE(w.m_Telepher.IsKindOfClass(CKHkTelepher::c_uIdent));
    // Parts of another kind are dropped; a cut anywhere refuses the record.
    {
        SAuto s;
        s.m_A.m_apRefs[0] = &s.m_Path;
        s.m_A.m_apRefs[3] = &s.m_Cabin;
        ASSERT_EQ(s.Load(), 1);
        EXPECT_EQ(s.m_Telepher.m_pGauge, nullptr);
        EXPECT_EQ(s.m_Telepher.m_pAutoSounds, nullptr);
    }
    CKTestMemFile out;
    WriteTelepherAuto(&out, w.m_D, w.m_A);
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile in(std::vector<unsigned char>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        CKHkTelepherAuto car;
        EXPECT_EQ(car.Load(&in, eSerializationLevel), 0) << uCut;
        car.Destroy();
    }
}

// Each of the automatic car's own fields takes its own value, so that two
// fields read in each other's place fail here.
TEST(CKHkTelepherAutoTest, EachStoredFieldLandsInItsOwnMember)
{
    SAuto w;
    w.m_A.m_u32ContextAction = 41;
    kmeca::FillCountingUp(w.m_A.m_afFloats, 3.5f);
    w.m_A.m_u32BlinkCount = 2;
    w.m_A.m_Blink = {0.25f, 100.0f, 0.75f, 220.0f};
    ASSERT_EQ(w.Load(), 1);
    CKHkTelepherAuto const& c = w.m_Telepher;
    EXPECT_EQ(c.m_uContextAction, 41u);
    float const afRead[11] = {c.m_fRollSpeed,      c.m_fTiltInputMax,   c.m_fTiltInputRate, c.m_fTiltFall,
                              c.m_fTiltMax,        c.m_fHitRadius,      c.m_fHitHeightOffset, c.m_fEndMargin,
                              c.m_fWarningOffset1, c.m_fWarningOffset2, c.m_fWarningDuration};
    kmeca::ExpectCountingUp(afRead, 11, 3.5f, "float");
    ASSERT_EQ(c.m_uWarningBlinkCount, 2u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(c.GetWarningAlphaOscillation()[i], w.m_A.m_Blink[size_t(i)]) << "blink " << i;
    }
    IKSerializable const* const apRead[4] = {c.m_pGauge, c.m_pGaugeNeedle, c.m_pWarningNode, c.m_pAutoSounds};
    kmeca::ExpectSameReferences(apRead, w.m_A.m_apRefs, 4, "reference");
}

TEST(CKHkTelepherAutoTest, FlippedTheCabinTiltsAwayEverFasterAndRollsBackExactlyUpright)
{
    SAuto w;
    ASSERT_EQ(w.Load(), 1);
    w.RideUpsideDown();
    EXPECT_EQ(w.Played().back(), "play flip");
    // The roll over ends exactly upside down, leaning a thousandth the way it rolled.
    CSGLeaf const& car = w.m_Car;
    EXPECT_EQ(CVector3(car.LocalMatrix().up).y, -1.0f);
    EXPECT_EQ(std::fabs(w.m_Telepher.m_fTilt), 0.001f);
    EXPECT_EQ(w.m_Telepher.m_fTilt > 0.0f, w.m_Telepher.m_fRollSpeed > 0.0f);
    // No stick: each update the tilt grows by 0.15 to 0.85 of the fall (1.0), whatever the frame time.
    float fPrevious = std::fabs(w.m_Telepher.m_fTilt);
    int iFrames = 0;
    while (w.UpsideDown() && iFrames++ < 500)
    {
        w.Frame(iFrames % 2 ? 0.1f : 0.05f);
        float const fTilt = std::fabs(w.m_Telepher.m_fTilt);
        if (!w.UpsideDown())
        {
            break;
        }
        EXPECT_GE(fTilt - fPrevious, 0.15f - 1e-4f) << iFrames;
        EXPECT_LE(fTilt - fPrevious, 0.85f + 1e-4f) << iFrames;
        // The cabin leans by the tilt; the gauge shows while upside down, the tilt loop's pitch follows.
        EXPECT_NEAR(car.LocalMatrix().up.y, -std::cos(fTilt * 3.14159265f / 180.0f), 1e-4f) << iFrames;
        EXPECT_FALSE(w.m_Gauge.IsHidden());
        EXPECT_FLOAT_EQ(w.m_aAuto[1].GetPitch(), 0.5f + fTilt / 30.0f);
        fPrevious = fTilt;
    }
    // The limit: clamped and rolling back upright.
    EXPECT_TRUE(w.Rolling());
    EXPECT_EQ(std::fabs(w.m_Telepher.m_fTilt), 30.0f);
    EXPECT_FLOAT_EQ(w.m_aAuto[1].GetPitch(), 1.5f);
    for (int i = 0; i < 100 && w.Rolling(); ++i)
    {
        w.Frame();
        EXPECT_TRUE(w.m_Gauge.IsHidden()) << "the gauge shows only upside down";
    }
    EXPECT_FALSE(w.Rolling());
    EXPECT_FALSE(w.UpsideDown());
    EXPECT_EQ(w.m_Telepher.m_fTilt, 0.0f);
    EXPECT_EQ(CVector3(car.LocalMatrix().up).y, 1.0f) << "exactly upright";
    // The swing starts afresh from where the cabin hangs.
    EXPECT_EQ(w.m_Telepher.m_vPendulumPos[0], car.LocalMatrix().pos.x);
    EXPECT_EQ(w.m_Telepher.m_vPendulumSpeed[0], 0.0f);
    EXPECT_EQ(w.m_Telepher.GetState(), CKHkTelepher::eStateMove);
}

TEST(CKHkTelepherAutoTest, TheStickPushesTheTiltAgainstItsSideUpsideDown)
{
    SAuto w;
    ASSERT_EQ(w.Load(), 1);
    w.RideUpsideDown();
    float const fBefore = w.m_Telepher.m_fTilt;
    // A full push along the camera's right: s = 255 x 0.003922 = 1.0001, negated upside down;
    // the smoothed input reaches 4 x 1.0001 x 0.1 = 0.40004 in one 0.1 s frame.
    w.m_Corlan.m_vPad = CVector3(1.0f, 0.0f, 0.0f);
    w.m_Corlan.m_u8PadIntensity = 255;
    w.Frame();
    float const h = -0.40004f;
    float const fFall = (fBefore < 0.0f ? -1.0f : 1.0f) * 0.15f;
    EXPECT_NEAR(w.m_Telepher.m_fTilt, fBefore + h + fFall, 1e-4f);
}

TEST(CKHkTelepherAutoTest, NearTheEndOrWithoutATiltLimitTheCabinRollsBackUpright)
{
    {
        SAuto w;
        ASSERT_EQ(w.Load(), 1);
        w.RideUpsideDown();
        w.m_Telepher.m_fPathPos = 27.5f;  // within the end margin of 3
        w.Frame();
        EXPECT_TRUE(w.Rolling());
        EXPECT_FALSE(w.UpsideDown());
        w.Flip();
        EXPECT_FALSE(w.UpsideDown()) << "no flipping near the end";
        for (int i = 0; i < 100 && w.Rolling(); ++i)
        {
            w.Frame();
        }
        EXPECT_EQ(CVector3(w.m_Car.LocalMatrix().up).y, 1.0f);
    }
    // A tilt limit of 0 or less: nothing to balance within, back at once, the loop at its top pitch.
    for (float fMax : {0.0f, -5.0f})
    {
        SAuto w;
        w.m_A.m_afFloats[4] = fMax;
        ASSERT_EQ(w.Load(), 1);
        w.RideUpsideDown();
        w.Frame();
        EXPECT_TRUE(w.Rolling()) << fMax;
        EXPECT_FALSE(w.UpsideDown()) << fMax;
        EXPECT_FLOAT_EQ(w.m_aAuto[1].GetPitch(), 1.5f) << fMax;
        EXPECT_TRUE(std::isfinite(w.m_Telepher.m_fTilt)) << fMax;
    }
}

TEST(CKHkTelepherAutoTest, AnswersItsMessagesOnlyWhileActivatedAndLoaded)
{
    SAuto w;
    ASSERT_EQ(w.Load(), 1);
    uint32_t au32Query[2] = {0xFFFFFFFF, 55};
    EXPECT_EQ(w.m_Telepher.MessageProc(CKHkTelepherAuto::c_usContextAction, au32Query), 0u);
    EXPECT_EQ(au32Query[0], 7u);
    EXPECT_EQ(au32Query[1], 55u) << "the value is left alone";
    SHeroHitProperties hit;
    EXPECT_EQ(w.m_Telepher.MessageProc(CKHkTelepherAuto::c_usHeroHit, &hit), 0u);
    EXPECT_EQ(hit.m_afValues[0], 15.0f);
    EXPECT_EQ(hit.m_afValues[1], 0.0f);
    EXPECT_EQ(hit.m_afValues[2], 30.0f);
    EXPECT_EQ(hit.m_vHitPosition.z, 1.0f) << "the hit direction";
    uint16_t u16Bytes = 0;
    std::memcpy(&u16Bytes, &hit.m_u8Byte0, 2);
    EXPECT_EQ(u16Bytes, 256u);
    struct SCase
    {
        uint8_t m_u8Byte;
        uint32_t m_u32Kind;
    };
    for (SCase const& c : {SCase{0, CKHkTelepherAuto::c_u32FlagWarningAbove},
                           SCase{1, CKHkTelepherAuto::c_u32FlagWarningBelow},
                           SCase{0, CKHkTelepherAuto::c_u32FlagWarningAbove}})
    {
        w.m_Telepher.m_fWarningTime = 0.5f;
        EXPECT_EQ(w.m_Telepher.MessageProc(CKHkTelepherAuto::c_usWarning, const_cast<uint8_t*>(&c.m_u8Byte)), 0u);
        EXPECT_EQ(w.Flags() & (CKHkTelepherAuto::c_u32FlagWarningAbove | CKHkTelepherAuto::c_u32FlagWarningBelow),
                  c.m_u32Kind);
        EXPECT_EQ(w.m_Telepher.m_fWarningTime, 0.0f);
    }
    // Deactivated, or its sector unloaded: not answered.
    for (bool bUnloaded : {false, true})
    {
        SAuto s;
        ASSERT_EQ(s.Load(), 1);
        if (bUnloaded)
        {
            s.m_Telepher.SectorUnload(0);
        }
        else
        {
            s.Activate(false);
        }
        uint32_t au32[2] = {0xFFFFFFFF, 0};
        EXPECT_EQ(s.m_Telepher.MessageProc(CKHkTelepherAuto::c_usContextAction, au32), 1u) << bUnloaded;
        EXPECT_EQ(au32[0], 0xFFFFFFFFu) << bUnloaded;
    }
}

TEST(CKHkTelepherAutoTest, TheWarningSignStandsOnItsSideAndBlinksFromItsCurve)
{
    struct SCase
    {
        char const* m_szName;
        uint8_t m_u8Byte;
        bool m_bUpsideDown;
        float m_fOffsetY;  // of the sign from the cabin
        float m_fUpY;      // the sign's up axis
    };
    SCase const cases[] = {
        {"above, upright: no offset", 0, false, 0.0f, 1.0f},
        {"above, upside down: offset 1 up", 0, true, 1.5f, 1.0f},
        {"below, upright: offset 2 down", 1, false, -2.0f, -1.0f},
        {"below, upside down: no offset", 1, true, 0.0f, -1.0f},
    };
    for (SCase const& c : cases)
    {
        SAuto w;
        ASSERT_EQ(w.Load(), 1);
        if (c.m_bUpsideDown)
        {
            w.RideUpsideDown();
        }
        else
        {
            w.Board();
        }
        uint8_t u8 = c.m_u8Byte;
        w.m_Telepher.MessageProc(CKHkTelepherAuto::c_usWarning, &u8);
        w.Frame();
        EXPECT_FALSE(w.m_Sign.IsHidden()) << c.m_szName;
        EXPECT_NEAR(w.m_Sign.LocalMatrix().pos.y - w.m_Car.LocalMatrix().pos.y, c.m_fOffsetY, 1e-5f) << c.m_szName;
        EXPECT_EQ(w.m_Sign.LocalMatrix().up.y, c.m_fUpY) << c.m_szName;
    }
    // The curve {0: 255, 1: 0} over 1 s: shown while the value is 200 or more (to 0.216 s), then not.
    {
        SAuto w;
        ASSERT_EQ(w.Load(), 1);
        w.Board();
        uint8_t u8 = 0;
        w.m_Telepher.MessageProc(CKHkTelepherAuto::c_usWarning, &u8);
        std::vector<int> alpha;
        for (int i = 0; i < 12; ++i)
        {
            w.Frame();
            alpha.push_back(w.m_Geometry.m_Color.alpha);
        }
        EXPECT_EQ(alpha, (std::vector<int>{255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(w.Flags() & CKHkTelepherAuto::c_u32FlagWarningAbove, 0u) << "over once its duration passed";
        EXPECT_TRUE(w.m_Sign.IsHidden());
    }
    // Fewer than 2 entries: the sign shows but its visibility never changes.
    for (uint32_t u32Count : {0u, 1u})
    {
        SAuto w;
        w.m_A.m_u32BlinkCount = u32Count;
        w.m_A.m_Blink.resize(u32Count * 2);
        ASSERT_EQ(w.Load(), 1);
        w.Board();
        uint8_t u8 = 0;
        w.m_Telepher.MessageProc(CKHkTelepherAuto::c_usWarning, &u8);
        for (int i = 0; i < 5; ++i)
        {
            w.Frame();
            EXPECT_EQ(w.m_Geometry.m_Color.alpha, 77) << u32Count;
        }
    }
}

// The automatic car over the heroes' ground level, its tested point on a hot
// spot of the car's node at a_vOffset, its cable from a_vCable.
struct SGroundAuto : SAuto
{
    explicit SGroundAuto(CVector3 const& a_vOffset, CVector3 const& a_vCable = CVector3(0.0f, 0.0f, 0.0f))
    {
        LoadLine(a_vCable);
        m_Tested.m_pNode = &m_Car;
        m_Tested.m_v3Offset = a_vOffset;
        m_D.m_apRefs[6] = &m_Tested;
    }
    CSGHotSpot m_Tested;
    ktelepher::SBorrowedGround m_Ground{m_S.m_W.m_World.m_pPages};
};

TEST(CKHkTelepherAutoTest, TouchingAGroundOrCrossingAGroundEdgeKnocksTheRiderOutAndTheCarAnswersItsHit)
{
    enum ECause
    {
        eNone,
        eGround,  // the ground query at the tested point
        eEdge,    // the tested point's step across a ground edge
    };
    struct SCase
    {
        char const* m_szName;
        float m_afOffset[3];  // in the car's node: its at axis runs along the cable (+x)
        float m_fCableX;      // where the cable starts
        ECause m_eCause;
    };
    // The ceiling over [0, 10]^2 at 2.5: a point 0.3 under it touches it; one over the open flat does not.
    // The wall ground [40, 60] x [-10, 10] at 0 has a wall 5 high along x = 60: the car starts its ride
    // at 57.5 on a cable from 55, and a point 3 over that ground (beyond the query's reach below)
    // starting just short of the wall crosses it within a few frames; 6 over it the point passes above.
    SCase const cases[] = {
        {"under the ceiling", {0.0f, 2.2f, 1.0f}, 0.0f, eGround},
        {"in the open", {0.0f, 1.0f, -5.0f}, 0.0f, eNone},
        {"into the wall", {0.0f, 3.0f, 2.0f}, 55.0f, eEdge},
        {"over the wall", {0.0f, 6.0f, 2.0f}, 55.0f, eNone},
    };
    for (SCase const& c : cases)
    {
        bool const bKnockedOut = c.m_eCause != eNone;
        SGroundAuto w(CVector3(c.m_afOffset[0], c.m_afOffset[1], c.m_afOffset[2]), CVector3(c.m_fCableX, 0.0f, 0.0f));
        ASSERT_TRUE(w.m_Ground.m_bImported);
        ASSERT_EQ(w.Load(), 1);
        w.Board();
        CVector3 vTested;
        for (int i = 0; i < 10 && w.m_Telepher.GetState() == CKHkTelepher::eStateMove; ++i)
        {
            w.m_Tested.ComputeHotSpotWorldPosition(vTested);
            w.Frame();
        }
        EXPECT_EQ(w.m_Telepher.GetState(), bKnockedOut ? CKHkTelepher::eStateJumpFromNacelle : CKHkTelepher::eStateMove)
            << c.m_szName;
        EXPECT_EQ(w.m_Telepher.m_pHero == nullptr, bKnockedOut) << c.m_szName;
        EXPECT_EQ((w.m_Corlan.m_u32StateFlags & IKHkHero::eStateForcedHit) != 0, bKnockedOut) << c.m_szName;
        if (!bKnockedOut)
        {
            continue;
        }
        EXPECT_EQ(w.m_Corlan.ExtGetExternController(), nullptr) << c.m_szName;
        EXPECT_FALSE(w.m_Corlan.ExtGetImmortality()) << c.m_szName;
        EXPECT_FALSE(w.RiderAboard()) << c.m_szName;
        if (c.m_eCause == eGround)
        {
            // From the contact up on the ceiling down to the rider.
            EXPECT_LT(w.m_Telepher.m_vHitDir.y, 0.0f);
        }
        else
        {
            // The last step started just short of the wall's foot, where the ground query finds the
            // ground 3 below, not a ground to touch: the crossing knocked the rider out.
            EXPECT_NEAR(vTested.x, 60.0f, 0.5f);
            CGroundContactDatasIn in;
            in.m_fFirstDepthTolerance = 2.0f;
            in.m_fSecondDepthTolerance = 2.0f;
            in.m_ui32IncludeMask = 1;
            CGroundContactDatasInOut contact;
            CKSrvCollision::GetGroundContact(in, &contact, &vTested, 1);
            EXPECT_NE(contact.m_i32State, CGroundContactDatasInOut::eStateBelow);
            EXPECT_NE(contact.m_i32State, CGroundContactDatasInOut::eStateDeepBelow);
            // From the crossing at the wall back along the cable to the rider on the seat.
            EXPECT_LT(w.m_Telepher.m_vHitDir.x, -1.0f);
        }
        SHeroHitProperties hit;
        EXPECT_EQ(w.m_Telepher.MessageProc(CKHkTelepherAuto::c_usHeroHit, &hit), 0u);
        EXPECT_EQ(hit.m_vHitPosition.x, w.m_Telepher.m_vHitDir.x) << c.m_szName;
        EXPECT_EQ(hit.m_vHitPosition.y, w.m_Telepher.m_vHitDir.y) << c.m_szName;
    }
}
}  // namespace
