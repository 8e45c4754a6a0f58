// The movable character's object: its registration and record (reserved
// fields round-tripped, cuts and counts refused), the heading of a forward
// vector, the choice of state, the zone's margin, fading in and out, and the
// messages.
#include "Commun/K/KMovableCharacter/CKHkMovableCharacter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Commun/K/KMovableCharacter/KTestMovableCharacter.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"
#include "K/KServices/KServiceShadow/KTestShadowSpots.h"

namespace kmovabletest
{
namespace
{
using C = CKHkMovableCharacter;
using kmovable::SMovableData;
constexpr float c_fPi = 3.1415927f;

// A character made from its record over a node the test owns (in the test's
// graphics world: nodes keep their matrices only in one).
struct SChar
{
    explicit SChar(SMovableData const& a_D = SMovableData()) : m_D(a_D) {}
    // Destroyed here, while the node and the data it was loaded with still exist.
    ~SChar() { m_C.Destroy(); }
    SChar(SChar const&) = delete;
    SChar& operator=(SChar const&) = delete;
    // Gives back Load's own answer when that is not 1, so a refused record shows as 0 and PostLoad
    // is not reached.
    int Load()
    {
        CKTestMemFile out;
        kmovable::WriteMovableCharacter(&out, m_D, &m_Node);
        CKTestMemFile in(out.m_Bytes);
        int const i = m_C.Load(&in, eSerializationLevel);
        return i == 1 ? m_C.PostLoad(eSerializationLevel) : i;
    }
    bool Ready()
    {
        if (Load() != 1)
        {
            return false;
        }
        m_C.Start();
        m_C.SectorNowValid();
        return true;
    }
    // The step can be chosen, so that the fades below fall on simple fractions of their duration.
    void Frame(float a_fDt = 0.05f)
    {
        m_Clock.Step(a_fDt);
        m_C.Update(&m_Clock);
    }
    ksl::CTestClock m_Clock;
    CAnimatedNode m_Node;
    SMovableData m_D;
    C m_C;
};

TEST(CKHkMovableCharacterTest, RoundTripsItsRecordReservedFieldsIncluded)
{
    kgl::CGraphicWorld w;
    CKAABB zone;
    CKShadowCpnt shadow;
    CAnimatedNode other;
    SChar s;
    s.m_D.m_apRefs[2] = &zone;  // a volume
    s.m_D.m_apRefs[3] = &shadow;
    s.m_D.m_apRefs[4] = &zone;
    // The character may stand in its own list, and an empty entry is kept and counted: two
    // entries, not one.
    s.m_D.m_Escape = {&s.m_C, nullptr};
    ASSERT_EQ(s.Load(), 1);
    // These values come from the record's defaults. They differ from each other and from 0, so a
    // field that was skipped or swapped would show.
    EXPECT_EQ(s.m_C.m_avReserved[1], CVector3(-4, 5, -6));
    EXPECT_EQ(s.m_C.m_afReserved[0], 7.5f);
    EXPECT_EQ(s.m_C.m_afReserved[1], -8.25f);
    EXPECT_EQ(s.m_C.m_fFadeDuration, 0.5f);
    EXPECT_EQ(s.m_C.m_pZone, &zone);
    EXPECT_EQ(s.m_C.m_u16EscapeCount, 2u);
    EXPECT_EQ(s.m_C.m_apEscapeFrom[0], &s.m_C);
    EXPECT_EQ(s.m_C.m_States.GetCount(), C::eStateCount);
    // Save writes the fields as they were read, reserved ones included.
    CKTestMemFile fields;
    // The movable fields alone, without the hook's part in front, which is also just what Save is
    // expected to write.
    kmovable::WriteMovableFields(&fields, s.m_D);
    CKTestMemFile saved;
    ASSERT_EQ(s.m_C.Save(&saved, eSerializationLevel), 1);
    EXPECT_EQ(saved.m_Bytes, fields.m_Bytes);
    // Every type reads the fields after the hook's record.
    CKTestMemFile game(fields.m_Bytes);
    C fromGame;
    EXPECT_EQ(fromGame.Load(&game, eSerializationGame), 1);
    EXPECT_EQ(fromGame.m_afReserved[0], 7.5f);
    // Read to the last byte: a field too few would leave some over.
    EXPECT_EQ(game.m_uPosition, fields.m_Bytes.size());
    fromGame.Destroy();

    // An empty list keeps one slot; a count beyond the bytes left, a cut and
    // a reference of another kind fail without a list.
    SChar empty;
    ASSERT_EQ(empty.Load(), 1);
    EXPECT_EQ(empty.m_C.m_u16EscapeCount, 0u);
    EXPECT_EQ(empty.m_C.m_u16EscapeCapacity, 1u);
    ASSERT_NE(empty.m_C.m_apEscapeFrom, nullptr);
    for (int iCase = 0; iCase < 4; ++iCase)
    {
        SChar b;
        b.m_D.m_Escape = {&b.m_C};
        // 0xFFFF announces far more entries than there are bytes, and 2 announces one more than is
        // listed. With -1 the count is left to the list itself, so cases 2 and 3 fail only by the
        // kind of a reference.
        b.m_D.m_i32EscapeCount = iCase == 0 ? 0xFFFF : iCase == 1 ? 2 : -1;
        if (iCase == 2)
        {
            b.m_D.m_Escape = {&zone};  // a volume is no hook
        }
        if (iCase == 3)
        {
            b.m_D.m_pPath = &zone;
        }
        EXPECT_EQ(b.Load(), 0) << iCase;
        // A failed load must leave no list behind, whether it failed in the count, in an entry or
        // in the path read after the list.
        EXPECT_EQ(b.m_C.m_apEscapeFrom, nullptr) << iCase;
    }
    CKTestMemFile whole;
    kmovable::WriteMovableCharacter(&whole, s.m_D, &s.m_Node);
    // Cuts the record at every third length, so the end of the file falls within many different
    // fields, and each cut has to be refused.
    for (size_t uCut = 0; uCut < whole.m_Bytes.size(); uCut += 3)
    {
        CKTestMemFile in(std::vector<unsigned char>(whole.m_Bytes.begin(), whole.m_Bytes.begin() + long(uCut)));
        C c;
        EXPECT_EQ(c.Load(&in, eSerializationLevel), 0) << uCut;
        EXPECT_EQ(c.m_apEscapeFrom, nullptr) << uCut;
        // Destroy has to cope with a character whose load broke off halfway.
        c.Destroy();
    }
}

TEST(CKHkMovableCharacterTest, TheHeadingOfAForwardVector)
{
    struct SCase
    {
        CVector3 m_v;
        float m_fAngle;
    };
    // The vectors of length 1.5 and 3 along z must give the same heading as those of length 1.
    SCase const cases[] = {
        {{0, 0, 1}, 0.0f},           {{0, 0, 1.5f}, 0.0f},      {{0, 0, -1}, c_fPi},
        {{0, 0, -3}, c_fPi},         {{1, 0, 0}, 1.5f * c_fPi}, {{-1, 0, 0}, 0.5f * c_fPi},
        {{0.7071068f, 0, 0.7071068f}, 1.75f * c_fPi},            {{-0.7071068f, 0, -0.7071068f}, 0.75f * c_fPi},
    };
    for (SCase const& c : cases)
    {
        float const a = GetAngleFromAtVector(c.m_v);
        EXPECT_NEAR(a, c.m_fAngle, 1e-5) << c.m_v.x << " " << c.m_v.z;
        // The heading stays in [0, 2 pi), so the +x side comes out as 1.5 pi and not as minus half
        // pi.
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 2.0f * c_fPi);
        // Only a unit vector can be rebuilt from its angle, so the longer ones are left out. For
        // (1, 0, 0) the angle is 1.5 pi, whose -sin is 1 and whose cos is 0.
        if (std::fabs(c.m_v.x * c.m_v.x + c.m_v.z * c.m_v.z - 1.0f) < 1e-5f)
        {
            // Heading h stands for the forward axis (-sin h, 0, cos h).
            EXPECT_NEAR(-std::sin(a), c.m_v.x, 1e-5);
            EXPECT_NEAR(std::cos(a), c.m_v.z, 1e-5);
        }
    }
}

TEST(CKHkMovableCharacterTest, TheStateChoiceFirstMatchWins)
{
    kgl::CGraphicWorld w;
    CKAABB zone;
    zone.LocalMatrix().pos = LwV3d{0, 0, 0};
    zone.m_v3HalfExtents = CVector3(5, 5, 5);
    struct SCase
    {
        char const* m_szName;
        uint32_t m_u32Flags;
        uint16_t m_u16State;
        bool m_bPath;
        bool m_bZone;
        float m_fX;  // the node's x; the zone spans [-5, 5]
        // The state's number: 0 on the ground, 1 on a path, 2 flying, 3 waiting, 4 escaping, 5
        // colliding.
        uint8_t m_u8Chosen;
    };
    uint32_t const uAll = C::eWalker | C::eMayWait | C::eFlees | 0x8;
    // The order tried is collision, flight, wait, path, then walker or flier. A choice that is not
    // allowed falls through: at x 5.0 the box no longer counts as inside, so the flight is passed
    // over and the wish to wait wins; at 6.0 there is no such wish and the walker's state is left.
    SCase const cases[] = {
        {"collision pending", uAll, C::eCollisionPending | C::eFleeing | C::eWantsToWait, true, true, 0, 5},
        {"pending without reacting", uAll & ~0x8u, C::eCollisionPending, false, false, 0, 0},
        {"each of the three reacting bits", 0x20, C::eCollisionPending, false, false, 0, 5},
        {"fleeing inside the box", uAll, C::eFleeing | C::eWantsToWait, true, true, 4.9f, 4},
        {"fleeing on the box's side", uAll, C::eFleeing | C::eWantsToWait, false, true, 5.0f, 3},
        {"fleeing outside the box", uAll, C::eFleeing, false, true, 6.0f, 0},
        {"fleeing without a zone", uAll, C::eFleeing, false, false, 60.0f, 4},
        {"fleeing but not a fleer", C::eWalker, C::eFleeing, false, false, 0, 0},
        {"wants to wait", uAll, C::eWantsToWait, true, false, 0, 3},
        {"wants to wait but may not", C::eWalker, C::eWantsToWait, false, false, 0, 0},
        {"a path", uAll, 0, true, false, 0, 1},
        {"a walker", C::eWalker, 0, false, false, 0, 0},
        {"a flier", 0, 0, false, false, 0, 2},
    };
    CKFlaggedPath path;
    CNode node;
    for (SCase const& c : cases)
    {
        C ch;
        // The node is hung on by hand, as no record is loaded here.
        ch.m_apRefs[1] = &node;
        ch.m_uCharacterFlags = c.m_u32Flags;
        ch.m_uStateFlags = c.m_u16State;
        ch.m_pPath = c.m_bPath ? &path : nullptr;
        ch.m_pZone = c.m_bZone ? &zone : nullptr;
        ch.InitializeData();
        // Set a second time, so that the choice sees the case's flags whatever the initialization
        // did to them.
        ch.m_uStateFlags = c.m_u16State;
        node.LocalMatrix().pos = LwV3d{c.m_fX, 0, 0};
        EXPECT_EQ(ch.TestChangeState(), c.m_u8Chosen) << c.m_szName;
        // The node is a local of the test, so the character lets go of it before it is destroyed.
        ch.m_apRefs[1] = nullptr;
    }
}

TEST(CKHkMovableCharacterTest, TheZoneShrinksByTheMarginAndATurnRateOfZeroGivesNone)
{
    kgl::CGraphicWorld w;
    CKAABB zone;
    zone.LocalMatrix().pos = LwV3d{10, 2, 0};
    zone.m_v3HalfExtents = CVector3(5, 2, 4);
    // The margin is the move speed times three quarters of pi over the turn rate. With a speed of
    // 1 and a rate of 3 that is 0.785, so the inner box begins at x 5.785; a rate of 0 or below
    // gives 0 instead of a division.
    for (auto [fTurnRate, fMargin] : {std::pair{3.0f, 1.0f * 2.3561945f / 3.0f}, std::pair{0.0f, 0.0f},
                                      std::pair{-1.0f, 0.0f}})
    {
        SChar s;
        s.m_D.m_apRefs[4] = &zone;
        s.m_D.m_afFloats[kmovable::eTurnRate] = fTurnRate;
        ASSERT_EQ(s.Load(), 1);
        EXPECT_TRUE(s.m_C.HasZone());
        EXPECT_FLOAT_EQ(s.m_C.m_fBoxMargin, fMargin) << fTurnRate;
        EXPECT_FLOAT_EQ(s.m_C.m_vInnerMin.x, 5.0f + fMargin);
        EXPECT_FLOAT_EQ(s.m_C.m_vInnerMin.y, 0.0f + fMargin);
        EXPECT_FLOAT_EQ(s.m_C.m_vInnerMax.z, 4.0f - fMargin);
        // Dividing by a rate of 0 would have made this infinite.
        EXPECT_TRUE(std::isfinite(s.m_C.m_vInnerMax.y)) << fTurnRate;
    }
    // A zone leaf with no box is no zone.
    CNode notABox;
    SChar s;
    s.m_D.m_apRefs[4] = &notABox;
    ASSERT_EQ(s.Load(), 1);
    // The load succeeds all the same: a leaf of the wrong sort only leaves the character without a
    // zone.
    EXPECT_FALSE(s.m_C.HasZone());
}

// The node's geometries' alpha.
int Alpha(CNode& a_rNode)
{
    // -1 for a node without geometry, which cannot be taken for a faded-out 0.
    return a_rNode.m_pFirstGeometry ? a_rNode.m_pFirstGeometry->m_Color.alpha : -1;
}

TEST(CKHkMovableCharacterTest, FadesInFromHiddenAndOutToHiddenAndAHiddenCharacterIsNotUpdated)
{
    kgl::CGraphicWorld g;
    SChar s;
    s.m_D.m_u32Flags = C::eHiddenAtStart;  // a flier
    s.m_D.m_afFloats[kmovable::eFade] = 0.5f;
    CGeometry geometry;
    // Lent to the node for the test and taken off again at its end, since the geometry is a local.
    s.m_Node.m_pFirstGeometry = &geometry;
    geometry.m_Color = {10, 20, 30, 0};
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.m_Node.IsHidden());
    CVector3 const vStart(s.m_Node.LocalMatrix().pos);
    for (int i = 0; i < 5; ++i)
    {
        s.Frame(0.1f);
    }
    EXPECT_EQ(CVector3(s.m_Node.LocalMatrix().pos), vStart) << "hidden: not updated";
    EXPECT_EQ(Alpha(s.m_Node), 0);

    uint8_t u8Show = 1;
    EXPECT_EQ(s.m_C.MessageProc(C::c_usShow, &u8Show), 0u);
    std::vector<int> alphas;
    for (int i = 0; i < 6; ++i)
    {
        s.Frame(0.1f);
        alphas.push_back(Alpha(s.m_Node));
        // Visible from the first frame of the fade on, not only at its end.
        EXPECT_FALSE(s.m_Node.IsHidden());
    }
    // A step of 0.1 in a fade of 0.5 is a fifth of 255, or 51 a frame. The sixth frame comes after
    // the end and stays at 255.
    EXPECT_EQ(alphas, (std::vector<int>{51, 102, 153, 204, 255, 255}));
    EXPECT_EQ(geometry.m_Color.red, 10) << "the colours stay";
    EXPECT_NE(CVector3(s.m_Node.LocalMatrix().pos), vStart) << "shown: it moves";
    EXPECT_EQ(s.m_C.MessageProc(C::c_usShow, &u8Show), 0u);
    // A fade started again would have set the timer above 0 and made the character blink.
    EXPECT_LE(s.m_C.m_fFadeTimer, 0.0f) << "already visible: nothing";

    uint8_t u8Hide = 0;
    s.m_C.MessageProc(C::c_usShow, &u8Hide);
    alphas.clear();
    for (int i = 0; i < 4; ++i)
    {
        s.Frame(0.125f);
        alphas.push_back(Alpha(s.m_Node));
    }
    // Each step is a quarter of the fade. 191.25, 127.5 and 63.75 become 191, 128 and 64, so the
    // alpha is rounded and not cut off.
    EXPECT_EQ(alphas, (std::vector<int>{191, 128, 64, 0}));
    // The node is hidden only when the fade is through; until then it has to be drawn.
    EXPECT_TRUE(s.m_Node.IsHidden());

    // No fade time: the end of the fade at once, nothing divided by 0.
    s.m_C.m_fFadeDuration = 0.0f;
    // No frame is run from here on: with a duration of 0 the message itself has to do the whole
    // change.
    s.m_C.MessageProc(C::c_usShow, &u8Show);
    EXPECT_FALSE(s.m_Node.IsHidden());
    EXPECT_EQ(Alpha(s.m_Node), 255);
    s.m_C.MessageProc(C::c_usShow, &u8Hide);
    EXPECT_TRUE(s.m_Node.IsHidden());
    EXPECT_EQ(Alpha(s.m_Node), 0);
    // 1 is the answer to a message the character does not know, where a handled one gives 0.
    EXPECT_EQ(s.m_C.MessageProc(0x1234, nullptr), 1u);
    s.m_Node.m_pFirstGeometry = nullptr;
}
// The record written by hand, a value of its own in every field (references
// included): two fields read in each other's place fail here, even when the
// save would swap them back.
TEST(CKHkMovableCharacterTest, EveryFieldOfTheRecordLandsInItsOwnPlace)
{
    kgl::CGraphicWorld w;
    CAnimationDictionary anims;
    CKSoundDictionaryID sounds;
    // Two boxes of the same type. Were one object used for both, a volume and a zone read in each
    // other's place would go unseen.
    CKAABB volume, zone;
    CKShadowCpnt shadow;
    CKFlaggedPath path;
    C threatA, threatB;
    CAnimatedNode node;
    CKTestMemFile file;
    bool bOk = ktesthook::WriteHookBasics(&file, &node) && kmovable::Put(&file, uint32_t(0x4C5)) &&
               kmovable::Put(&file, CVector3(1, 2, 3)) && kmovable::Put(&file, CVector3(4, 5, 6)) &&
               kmovable::Put(&file, CVector3(7, 8, 9));
    // Float i of the 21 is 10 + i.
    for (int i = 0; i < 21; ++i)
    {
        // The values run from 10 to 30 without a repeat, so a wrong value also tells which float
        // was read instead.
        bOk = bOk && kmovable::Put(&file, 10.0f + float(i));
    }
    // The five references come first, then the count with its threats, and the path last, after a
    // list whose length varies.
    ASSERT_TRUE(bOk && KWriteReference(&file, &anims) && KWriteReference(&file, &sounds) &&
                KWriteReference(&file, &volume) && KWriteReference(&file, &shadow) && KWriteReference(&file, &zone) &&
                kmovable::Put(&file, uint16_t(2)) && KWriteReference(&file, &threatA) &&
                KWriteReference(&file, &threatB) && KWriteReference(&file, &path));
    C c;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(c.Load(&in, eSerializationLevel), 1);
    // The load ends exactly at the record's end, neither short of it nor beyond.
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(c.m_uCharacterFlags, 0x4C5u);
    EXPECT_EQ(c.m_avReserved[0], CVector3(1, 2, 3));
    EXPECT_EQ(c.m_avReserved[1], CVector3(4, 5, 6));
    EXPECT_EQ(c.m_vInitialPos, CVector3(7, 8, 9));
    // Listed in the record's order: entries 13 and 14 are the reserved pair, expecting 23 and 24,
    // and the fade follows with 25. A new field in the record has to be added at the same place
    // here.
    float const* const apfFloats[] = {
        &c.m_fInitialHeading, &c.m_fMoveSpeed,      &c.m_fAcceleration,  &c.m_fTurnRate,       &c.m_fRangeMin,
        &c.m_fRangeMax,       &c.m_fMaxDeviation,   &c.m_fWaitProbability, &c.m_fWaitMin,      &c.m_fWaitMax,
        &c.m_fEscapeSpeed,    &c.m_fEscapeAcceleration, &c.m_fEscapeDistance, &c.m_afReserved[0], &c.m_afReserved[1],
        &c.m_fFadeDuration,   &c.m_fSpinSpeed,      &c.m_afAnimRates[0], &c.m_afAnimRates[1],  &c.m_afAnimRates[2],
        &c.m_afAnimRates[3]};
    for (int i = 0; i < 21; ++i)
    {
        EXPECT_EQ(*apfFloats[i], 10.0f + float(i)) << "float " << i;
    }
    EXPECT_EQ(c.m_pAnims, &anims);
    EXPECT_EQ(c.m_pSounds, &sounds);
    EXPECT_EQ(c.m_pBoundingVolume, &volume);
    EXPECT_EQ(c.m_pShadowCpnt, &shadow);
    EXPECT_EQ(c.m_pZone, &zone);
    ASSERT_EQ(c.m_u16EscapeCount, 2u);
    EXPECT_EQ(c.m_apEscapeFrom[0], &threatA);
    EXPECT_EQ(c.m_apEscapeFrom[1], &threatB);
    EXPECT_EQ(c.m_pPath, &path);
    c.Destroy();
}

// The spot is the shadow service's while it shows: a restart in between
// neither loses it at the sector's end nor takes a second one at its start.
TEST(CKHkMovableCharacterTest, ItsShadowSpotIsGivenBackAtTheSectorsEndEvenAfterARestart)
{
    kgl::CGraphicWorld w;
    // Made before the character, so the spots are still there when it is destroyed.
    kshadow::STestShadowSpots shadows;
    ASSERT_EQ(shadows.m_iLoaded, 1);
    CKShadowCpnt shadow;
    SChar s;
    s.m_D.m_u32Flags = C::eShadow;  // a flier
    s.m_D.m_apRefs[3] = &shadow;
    ASSERT_TRUE(s.Ready());
    CSGLeaf* const pLeaf = &s.m_Node;
    // The whole list is compared and not just searched, so a second spot for the same node would
    // fail too.
    EXPECT_EQ(shadows.Displayed(), std::vector<CSGLeaf*>{pLeaf});
    // Restarted while its spot is showing, then told again that the sector is valid: the spot held
    // from before has to be kept and not asked for anew.
    s.m_C.Restart();
    s.m_C.SectorNowValid();
    EXPECT_EQ(shadows.Displayed(), std::vector<CSGLeaf*>{pLeaf}) << "one spot";
    s.m_C.SectorNowInvalid();
    EXPECT_TRUE(shadows.Displayed().empty()) << "the spot given back";
    // The character's own record of the spot is cleared as well; if it still counted as in use,
    // the next start of the sector might not ask for one.
    EXPECT_EQ(s.m_C.m_oShadowGround.m_u8InUse, 0u);
    // A second round shows that giving the spot back leaves the character able to take one again.
    s.m_C.SectorNowValid();
    EXPECT_EQ(shadows.Displayed(), std::vector<CSGLeaf*>{pLeaf});
    s.m_C.SectorNowInvalid();
    EXPECT_TRUE(shadows.Displayed().empty());
}
}  // namespace
}  // namespace kmovabletest
