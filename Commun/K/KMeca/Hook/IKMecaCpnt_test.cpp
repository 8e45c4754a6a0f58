// The mechanism components: the push data's level and later records, the
// activation effect, and the lock marker's spin, pulse and visibility.
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace
{
using kmeca::CTestMeca;
using kmeca::PutValue;

using kmeca::WritePushCpnt;

TEST(CKPushCpntTest, ALaterRecordFillsTheLevelArraysOnlyWhenItsCountMatches)
{
    // Mechanisms serve as the referenced records, because the load takes references of any kind.
    // Only GetAnimation looks at the kind.
    CTestMeca anim0, anim1, anim2;
    CKPushCpnt push;
    CKTestMemFile level;
    // The record is one count byte, three values of four bytes, then three references.
    ASSERT_TRUE(WritePushCpnt(&level, 3, {10, 20, 30}, {&anim0, &anim1, &anim2}));
    CKTestMemFile in(level.m_Bytes);
    ASSERT_EQ(push.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, level.m_Bytes.size());
    ASSERT_EQ(push.m_ucCount, 3);
    EXPECT_EQ(push.m_puiValues[2], 30u);
    EXPECT_EQ(push.m_ppHeroAnims[1], &anim1);
    struct SCase
    {
        char const* m_szWhat;
        uint8_t m_u8Count;
        std::vector<uint32_t> m_Values;
        int m_iResult;
        std::vector<uint32_t> m_After;
    };
    // The cases run on the same component, so the first one's values, 11, 21 and 31, are what the
    // following ones must leave untouched, whether they skip a record or fail on it. The count of
    // 255 is the largest a byte can hold and fills the skip buffer exactly.
    std::vector<SCase> const cases = {
        {"same count", 3, {11, 21, 31}, 1, {11, 21, 31}},
        {"fewer: read past", 2, {5, 6}, 1, {11, 21, 31}},
        {"more: read past", 4, {1, 2, 3, 4}, 1, {11, 21, 31}},
        {"255: read past", 255, std::vector<uint32_t>(255, 9), 1, {11, 21, 31}},
        {"same count, cut", 3, {1, 2}, 0, {11, 21, 31}},
        {"more, cut", 4, {1, 2, 3}, 0, {11, 21, 31}},
    };
    for (SCase const& c : cases)
    {
        CKTestMemFile file;
        ASSERT_TRUE(WritePushCpnt(&file, c.m_u8Count, c.m_Values, {}));
        uint32_t const u32Next = 0xABCD;
        // A cut record gets no extra field, because its four bytes would stand in for the missing
        // value: {1, 2} with a count of 3 would then load.
        if (c.m_iResult == 1)
        {
            PutValue(&file, u32Next);  // the field after: reached only when the record was read whole
        }
        CKTestMemFile later(file.m_Bytes);
        EXPECT_EQ(push.Load(&later, eSerializationGame), c.m_iResult) << c.m_szWhat;
        if (c.m_iResult == 1)
        {
            uint32_t u32Read = 0;
            // Reading the next field from the same file shows that a skipped record leaves the
            // position exactly at its end.
            EXPECT_TRUE(KFileReadExact(&later, &u32Read, 4));
            EXPECT_EQ(u32Read, u32Next) << c.m_szWhat;
        }
        // A record of another length must not change the count either, since the arrays still have
        // three entries.
        EXPECT_EQ(push.m_ucCount, 3);
        EXPECT_EQ(std::vector<uint32_t>(push.m_puiValues, push.m_puiValues + 3), c.m_After) << c.m_szWhat;
    }
    // Before any level record there is nowhere to put values: read past.
    CKPushCpnt fresh;
    CKTestMemFile file;
    ASSERT_TRUE(WritePushCpnt(&file, 2, {1, 2}, {}));
    CKTestMemFile in2(file.m_Bytes);
    // The fresh component has count 0 and no arrays, so a record of two entries matches neither.
    // Its eight bytes are skipped and the load still succeeds.
    EXPECT_EQ(fresh.Load(&in2, eSerializationGame), 1);
    EXPECT_EQ(fresh.m_puiValues, nullptr);
    // A level record that falls short at any byte fails with nothing kept.
    for (size_t uCut = 0; uCut < level.m_Bytes.size(); ++uCut)
    {
        // The cuts fall in the count, in the values and in the references, so the failure before
        // the arrays are made and the clean-up after it are both reached.
        CKTestMemFile cut(std::vector<unsigned char>(level.m_Bytes.begin(), level.m_Bytes.begin() + long(uCut)));
        CKPushCpnt cutPush;
        EXPECT_EQ(cutPush.Load(&cut, eSerializationLevel), 0) << uCut;
        EXPECT_EQ(cutPush.m_puiValues, nullptr) << uCut;
        EXPECT_EQ(cutPush.m_ucCount, 0) << uCut;
    }
    // The destructor calls Destroy again at the end of the test, which the nulled pointers allow.
    push.Destroy();
    EXPECT_EQ(push.m_puiValues, nullptr);
    EXPECT_EQ(push.m_ppHeroAnims, nullptr);
}

TEST(CKMecaCpntTest, ItsEffectReferenceIsReadForEveryTypeAndPlaysABurst)
{
    kgl::CGraphicWorld w;
    CParticlesNodeFx fx;
    CTestMeca notAnEffect;
    // The save slots are included on purpose: the lock marker skips that type, but this component
    // reads its reference for it too.
    for (ESerializationType eType : {eSerializationLevel, eSerializationGame, eSerializationSaveSlots})
    {
        CKMecaCpnt cpnt;
        CKTestMemFile file;
        cpnt.m_pActivationFx = &fx;
        ASSERT_EQ(cpnt.Save(&file, eType), 1);
        // The pointer is cleared between saving and loading, so finding the effect again proves
        // that it came from the file.
        cpnt.m_pActivationFx = nullptr;
        CKTestMemFile in(file.m_Bytes);
        EXPECT_EQ(cpnt.Load(&in, eType), 1);
        EXPECT_EQ(cpnt.m_pActivationFx, &fx);
    }
    CKTestMemFile wrong;
    KWriteReference(&wrong, &notAnEffect);
    CKTestMemFile in(wrong.m_Bytes);
    CKMecaCpnt cpnt;
    // The reference resolves to an object, but not to a particle effect, so the typed read refuses
    // it.
    EXPECT_EQ(cpnt.Load(&in, eSerializationLevel), 0);
    cpnt.PlayMecaActivationFX({1, 2, 3}, true);  // no effect: nothing
    cpnt.m_pActivationFx = &fx;
    EXPECT_EQ(fx.m_ui32Flags & CParticlesNodeFx::eFlagImpulse, 0u);
    // The plain call is made before the burst, because the burst sets the impulse flag and neither
    // way of playing clears it. In the other order this check would see the flag of the burst.
    cpnt.PlayMecaActivationFX({1, 2, 3}, false);
    EXPECT_EQ(fx.m_ui32Flags & CParticlesNodeFx::eFlagImpulse, 0u);
    cpnt.PlayMecaActivationFX({4, 5, 6}, true);
    EXPECT_NE(fx.m_ui32Flags & CParticlesNodeFx::eFlagImpulse, 0u);
    fx.Destroy();
}

TEST(CKTargetCpntTest, ItsRecordByType)
{
    kgl::CGraphicWorld w;
    CSGLeaf marker;
    CTestMeca notANode;
    struct SCase
    {
        char const* m_szWhat;
        ESerializationType m_eType;
        IKSerializable* m_pNode;
        bool m_bNode;  // the reference is written
        float m_afValues[3];
        size_t m_uValues;
        int m_iResult;
    };
    // The rows fall into three groups: a level record with reference and values, a game record
    // with values only, and the types that read nothing. For the last group the file is empty, and
    // a successful load at position 0 is the expected result. A NaN or an infinity fails even
    // though the record is complete.
    SCase const aCases[] = {
        {"level", eSerializationLevel, &marker, true, {2.0f, 0.5f, 0.25f}, 3, 1},
        {"level, no node", eSerializationLevel, nullptr, true, {2.0f, 0.5f, 0.25f}, 3, 1},
        {"level, not a node", eSerializationLevel, &notANode, true, {2.0f, 0.5f, 0.25f}, 3, 0},
        {"level, NaN period", eSerializationLevel, &marker, true, {2.0f, NAN, 0.25f}, 3, 0},
        {"level, infinite spin", eSerializationLevel, &marker, true, {INFINITY, 1.0f, 0.25f}, 3, 0},
        {"game: values only", eSerializationGame, nullptr, false, {3.0f, 1.5f, 0.5f}, 3, 1},
        {"save slots: nothing", eSerializationSaveSlots, nullptr, false, {}, 0, 1},
        {"active player: nothing", eSerializationActivePlayer, nullptr, false, {}, 0, 1},
        {"options: nothing", eSerializationOptions, nullptr, false, {}, 0, 1},
    };
    for (SCase const& c : aCases)
    {
        CKTestMemFile file;
        if (c.m_bNode)
        {
            KWriteReference(&file, c.m_pNode);
        }
        for (size_t i = 0; i < c.m_uValues; ++i)
        {
            PutValue(&file, c.m_afValues[i]);
        }
        CKTargetCpnt cpnt;
        CKTestMemFile in(file.m_Bytes);
        EXPECT_EQ(cpnt.Load(&in, c.m_eType), c.m_iResult) << c.m_szWhat;
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(in.m_uPosition, file.m_Bytes.size()) << c.m_szWhat;
            // In the rows without a written reference the expected node is null, the value a new
            // component starts with, so the load must not have touched it.
            EXPECT_EQ(cpnt.m_pMarkerNode, c.m_pNode) << c.m_szWhat;
            if (c.m_uValues)
            {
                EXPECT_EQ(cpnt.m_fSpinSpeed, c.m_afValues[0]) << c.m_szWhat;
                EXPECT_EQ(cpnt.m_fPulsePeriod, c.m_afValues[1]) << c.m_szWhat;
                EXPECT_EQ(cpnt.m_fPulseAmplitude, c.m_afValues[2]) << c.m_szWhat;
            }
            // Only records that load whole are cut. An empty file has no shorter prefix, so the
            // loop does not run for the types that read nothing.
            for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
            {
                CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
                CKTargetCpnt cutCpnt;
                EXPECT_EQ(cutCpnt.Load(&cut, c.m_eType), 0) << c.m_szWhat << " cut at " << uCut;
            }
        }
    }
}

// The mechanisms' axes have length 1, so the length of a marker axis after the update is the pulse
// factor itself.
float AxisLength(LwV3d const& a_v)
{
    return std::sqrt(a_v.x * a_v.x + a_v.y * a_v.y + a_v.z * a_v.z);
}

TEST(CKTargetCpntTest, TheMarkerSpinsAndPulsesOnTheLockedMechanismAndHidesWithoutARequest)
{
    kgl::CGraphicWorld w;
    CSGLeaf marker;
    CKTargetCpnt cpnt;
    cpnt.m_pMarkerNode = &marker;
    cpnt.m_fSpinSpeed = 1.0f;       // one radian a second
    cpnt.m_fPulsePeriod = 1.0f;
    cpnt.m_fPulseAmplitude = 0.5f;
    // Post-load runs Initialize, which clears the running state but keeps the spin and pulse set
    // above.
    ASSERT_EQ(cpnt.PostLoad(eSerializationLevel), 1);
    CTestMeca first, second;
    // Both mechanisms have unit axes along x, y and z, so the turn and the scale can be read
    // directly from the marker's matrix. Only their positions differ, which shows whose matrix was
    // used.
    for (CTestMeca* p : {&first, &second})
    {
        p->m_bHasMatrix = true;
        p->m_Matrix.right = {1, 0, 0};
        p->m_Matrix.up = {0, 1, 0};
        p->m_Matrix.at = {0, 0, 1};
    }
    first.m_Matrix.pos = {1, 2, 3};
    second.m_Matrix.pos = {-4, 0, 8};
    // Each update advances the marker by a quarter of a second, a quarter of its pulse period.
    kgl::CTestAnimClock quarter(0.25f);
    // Step by step: the scale is 1 + 0.5 cos(2 pi elapsed), the angle about at is the elapsed time.
    struct SStep
    {
        CTestMeca* m_pRequest;  // null: no request this frame
        float m_fElapsed;
        bool m_bHidden;
    };
    // The time is added before the marker is placed, so the first step already shows 0.25 s: 1 +
    // 0.5 * cos(pi / 2) = 1. At 0.5 s the cosine is -1 and the scale 0.5. The last row asks for
    // the same mechanism as before the gap and must give 0.25, not 0.75.
    SStep const aSteps[] = {
        {&first, 0.25f, false},  // x = 1
        {&first, 0.5f, false},   // x = 0.5
        {&first, 0.75f, false},
        {&first, 1.0f, false},   // x = 1.5
        {&second, 0.25f, false}, // another mechanism: the spin and pulse start again
        {&second, 0.5f, false},
        {nullptr, 0.5f, true},   // no request: hidden, the target forgotten
        {&second, 0.25f, false}, // asked again: a new start
    };
    int i = 0;
    for (SStep const& s : aSteps)
    {
        // A step without a request still updates, as a frame would in which no hero asks for the
        // marker.
        if (s.m_pRequest)
        {
            cpnt.RequestShow(s.m_pRequest);
        }
        cpnt.Update(&quarter);
        // The request is used up by the update in hidden and visible steps alike.
        EXPECT_EQ(cpnt.m_bShowRequested, 0) << i;
        EXPECT_EQ(marker.IsHidden(), s.m_bHidden) << i;
        if (!s.m_bHidden)
        {
            EXPECT_EQ(cpnt.m_pTarget, s.m_pRequest) << i;
            EXPECT_FLOAT_EQ(cpnt.m_fElapsed, s.m_fElapsed) << i;
            LwMatrix const& m = marker.LocalMatrix();
            float const x = 1.0f + 0.5f * std::cos(s.m_fElapsed * 6.2831855f);
            EXPECT_NEAR(AxisLength(m.right), x, 1e-5f) << i;
            EXPECT_NEAR(AxisLength(m.up), x, 1e-5f) << i;
            EXPECT_NEAR(AxisLength(m.at), x, 1e-5f) << i;
            // Turned about at by the elapsed time in radians; at itself keeps its direction.
            EXPECT_NEAR(m.right.x / x, std::cos(s.m_fElapsed), 1e-5f) << i;
            // The sign is dropped, so the check holds for either direction of turn. Dividing by x
            // first removes the pulse, leaving the sine of the angle alone.
            EXPECT_NEAR(std::fabs(m.right.y / x), std::sin(s.m_fElapsed), 1e-5f) << i;
            EXPECT_NEAR(m.at.z / x, 1.0f, 1e-5f) << i;
            // The two bits are the orthogonal and identity marks, which the update clears because
            // the axes were scaled.
            EXPECT_EQ(m.flags & (0x1u | 0x20000u), 0u) << i;
            // The position must equal the mechanism's own, as the pulse scales the three axes
            // only.
            CVector3 const vPos = s.m_pRequest->m_Matrix.pos;
            EXPECT_EQ(CVector3(m.pos), vPos) << i;
        }
        else
        {
            EXPECT_EQ(cpnt.m_pTarget, nullptr) << i;
        }
        ++i;
    }
    // The pulse's bounds: 1.5 at a whole period, 0.5 at half of one.
    // A mechanism that gives no matrix leaves the marker where it was.
    LwMatrix const before = marker.LocalMatrix();
    // The last step left 0.25 s on this same target, so the request below starts nothing anew.
    // Without a matrix the update returns to the caller with the time not advanced, which is why
    // 0.25 is expected again.
    second.m_bHasMatrix = false;
    cpnt.RequestShow(&second);
    cpnt.Update(&quarter);
    EXPECT_EQ(CVector3(marker.LocalMatrix().pos), CVector3(before.pos));
    EXPECT_FLOAT_EQ(cpnt.m_fElapsed, 0.25f);
    // A period of 0 gives no pulse.
    second.m_bHasMatrix = true;
    // The elapsed time becomes 0.5 s here. A period of 1 would give a length of 0.5, so a length
    // of 1 shows that the pulse was left out and that no division by zero reached the matrix.
    cpnt.m_fPulsePeriod = 0.0f;
    cpnt.RequestShow(&second);
    cpnt.Update(&quarter);
    EXPECT_NEAR(AxisLength(marker.LocalMatrix().right), 1.0f, 1e-5f);
    // No marker node: the state still follows the requests.
    cpnt.m_pMarkerNode = nullptr;
    // The target is taken and dropped without a node to draw, so the component can run before a
    // marker is assigned.
    cpnt.RequestShow(&first);
    cpnt.Update(&quarter);
    EXPECT_EQ(cpnt.m_pTarget, &first);
    cpnt.Update(&quarter);
    EXPECT_EQ(cpnt.m_pTarget, nullptr);
}
}  // namespace
