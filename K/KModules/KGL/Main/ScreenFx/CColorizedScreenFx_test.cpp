// The colorized screen effect: its fades against unscaled time, its reports
// to the host, its accumulators, update and sorting rules, and its record.
#include "K/KModules/KGL/Main/ScreenFx/CColorizedScreenFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <vector>

#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/IAccumulator.h"

namespace
{
// Records the tints reported; installed over whatever host there was.
class CTintHost : public IKMirrorEntityHost
{
public:
    // Get() runs in the initializer, before Install(this) replaces the host, so m_pBefore holds
    // the host that was there. The destructor puts it back. Hosts that overlap must therefore end
    // in the reverse order of their start, as locals of one scope do.
    CTintHost() : m_pBefore(Get()) { Install(this); }
    ~CTintHost() override { Install(m_pBefore); }
    // A copy would hold the same m_pBefore and its destructor would reinstall that host while the
    // first object is still in use, so copying is ruled out.
    CTintHost(CTintHost const&) = delete;
    CTintHost& operator=(CTintHost const&) = delete;
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const&) override
    {
        return nullptr;
    }
    void DespawnMirrorEntity(qCSpawnable*, bool) override {}
    void OnLevelLoaded(unsigned char) override {}
    void OnLevelUnloaded() override {}
    void OnSectorChange(unsigned) override {}
    void OnLocVarValueModified() override {}
    // Appends in call order, so a test can compare the number of reports, their order and their
    // values in one go.
    void UpdateScreenColorization(CColor a_Color) override { m_Tints.push_back(a_Color); }
    IKMirrorEntityHost* m_pBefore;
    std::vector<CColor> m_Tints;
};

// A clock of a given unscaled delta and a game time scale.
class CTintClock : public IKTime
{
public:
    // Only the eGame delta is scaled; ePlay and eReal get the plain one. With 0.1 and 0.5 the game
    // delta is 0.05, so an effect that read the wrong delta would show it by moving half as far.
    CTintClock(float a_fDelta, float a_fScale)
    {
        m_i32State = eRunning;
        m_afDeltas[ePlay] = m_afDeltas[eReal] = a_fDelta;
        m_afDeltas[eGame] = a_fDelta * a_fScale;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

class CTintAccumulator : public IAccumulator
{
public:
    // Keeps the bare pointer and takes no ownership. The size of m_Added is the number of
    // submissions, a repeated object counted again.
    void AddRendableObject(IRendableObject* a_pObject) override { m_Added.push_back(a_pObject); }
    std::vector<IRendableObject*> m_Added;
};

CColor const c_TintRed{255, 0, 0, 255};
// The value expected as the last report of an effect that ends: white with alpha 0.
CColor const c_TintClear{255, 255, 255, 0};
}  // namespace

TEST(CColorizedScreenFxTest, AHalfSecondFadeFollowsUnscaledTimeAndEndsReportingOnce)
{
    CTintHost host;
    CColorizedScreenFx fx;
    fx.SetActive(true);
    // The fade duration of 0.5 s becomes a speed of 1 / 0.5 = 2 whole fades per second. The last
    // argument, the return duration, plays no part in this mode.
    fx.SetColorizeParameters(g_opacBlack, CMaterial::eBlendAlpha, CColorizedScreenFx::ePriority0,
                             CColorizedScreenFx::eColorFade, c_TintRed, 0.5f, 1.0f);
    EXPECT_TRUE(fx.IsActive()) << "the caller's bit is kept";
    EXPECT_EQ(fx.m_CurrentColor, g_opacBlack);
    EXPECT_EQ(fx.m_TargetColor, c_TintRed);
    EXPECT_FLOAT_EQ(fx.m_fSpeed, 2.0f);
    CTintClock clock(0.1f, 0.5f);  // the game runs at half speed
    for (int i = 1; i <= 4; ++i)
    {
        fx.UpdateAndExtract(nullptr, &clock);
        // Red goes from 0 to 255 at speed 2, so a frame of 0.1 s adds 0.1 * 2 * 255 = 51: 51, 102,
        // 153, 204. With the game delta it would add 25.5. The tolerance covers the rounding of
        // the repeated additions.
        EXPECT_NEAR(fx.m_afCurrent[0], 51.0f * float(i), 1e-3f) << i;
        EXPECT_TRUE(fx.IsActive());
    }
    EXPECT_TRUE(host.m_Tints.empty()) << "mode 1 does not report its fade";
    // The fifth step brings red to 255. On that same frame the effect takes the target colour,
    // switches itself off and makes its only report, the clear tint.
    fx.UpdateAndExtract(nullptr, &clock);
    EXPECT_EQ(fx.m_CurrentColor, c_TintRed);
    EXPECT_FALSE(fx.IsActive());
    EXPECT_EQ(host.m_Tints, (std::vector<CColor>{c_TintClear}));
}

// A duration of no number or below zero (from a record of the data) gives a
// speed of no number or a step away from the target: the fade would never
// end, its channels leaving 0..255. Such a fade reaches its target at once.
TEST(CColorizedScreenFxTest, AFadeOfNoNumberOrNegativeDurationEndsAtOnce)
{
    CTintHost host;
    // Both values are needed: every ordered comparison with NAN is false, so a plain test for a
    // duration below zero catches -0.5 but not NAN.
    for (float fFade : {NAN, -0.5f})
    {
        CColorizedScreenFx fx;
        fx.SetActive(true);
        fx.SetColorizeParameters(g_opacBlack, CMaterial::eBlendAlpha, CColorizedScreenFx::ePriority0,
                                 CColorizedScreenFx::eColorFadeAndBack, c_TintRed, fFade, 1.0f);
        CTintClock clock(0.1f, 1.0f);
        fx.UpdateAndExtract(nullptr, &clock);
        EXPECT_EQ(fx.m_CurrentColor, c_TintRed) << fFade;
        for (float f : fx.m_afCurrent)
        {
            // Written as a positive range test on purpose: a NaN channel fails both comparisons
            // and so fails the check, while a test for "below 0 or above 255" would let it pass.
            EXPECT_TRUE(f >= 0.0f && f <= 255.0f) << fFade;
        }
        // On reaching the target this mode makes the start colour the new target, so the current
        // colour is red while the target is already black.
        EXPECT_EQ(fx.m_TargetColor, g_opacBlack) << "on its way back";
    }
}

TEST(CColorizedScreenFxTest, ModeTwoGoesThereAndBackReportingEveryFrame)
{
    CTintHost host;
    CColorizedScreenFx fx;
    fx.SetActive(true);
    CColor const start{0, 0, 0, 0}, end{0, 0, 0, 200};
    fx.SetColorizeParameters(start, CMaterial::eBlendAlpha, CColorizedScreenFx::ePriority1,
                             CColorizedScreenFx::eColorFadeAndBack, end, 0.5f, 1.0f);
    CTintClock clock(0.25f, 1.0f);
    // Six frames are two there and four back. The IsActive test ends the loop if the effect stops
    // sooner, and the expected list then shows the difference.
    for (int i = 0; i < 6 && fx.IsActive(); ++i)
    {
        fx.UpdateAndExtract(nullptr, &clock);
    }
    // 0.5 s there in two frames (100, 200), then back at half the speed (150, 100, 50, 0).
    std::vector<CColor> const expected = {{0, 0, 0, 100}, {0, 0, 0, 200}, {0, 0, 0, 150},
                                          {0, 0, 0, 100}, {0, 0, 0, 50},  {0, 0, 0, 0}, c_TintClear};
    // Alpha moves by 0.25 * 2 * 200 = 100 a frame on the way there and, with a return of 1 s, by
    // 0.25 * 1 * 200 = 50 on the way back. Six frames give seven reports, because the last frame
    // reports its own colour and then the clear tint.
    EXPECT_EQ(host.m_Tints, expected);
    EXPECT_FALSE(fx.IsActive());
}

TEST(CColorizedScreenFxTest, EqualColoursEndAtOnceInModeOneAndTurnBackOnceInModeTwo)
{
    CTintHost host;
    CTintClock clock(0.1f, 1.0f);
    CColorizedScreenFx fade;
    fade.SetActive(true);
    fade.SetColorizeParameters(c_TintRed, CMaterial::eBlendAlpha, CColorizedScreenFx::ePriority0,
                               CColorizedScreenFx::eColorFade, c_TintRed, 0.5f, 0.5f);
    // With no distance to cover the speed is 0, not the 1 / 0.5 = 2 that the duration alone would
    // give. The first update must still see the target as reached, or the fade would stay on for
    // good.
    EXPECT_EQ(fade.m_fSpeed, 0.0f);
    fade.UpdateAndExtract(nullptr, &clock);
    EXPECT_FALSE(fade.IsActive());
    EXPECT_EQ(host.m_Tints, (std::vector<CColor>{c_TintClear}));

    // The three cases share one host, so the list is emptied between them and each expectation
    // holds the reports of its own case only.
    host.m_Tints.clear();
    CColorizedScreenFx back;
    back.SetActive(true);
    back.SetColorizeParameters(c_TintRed, CMaterial::eBlendAlpha, CColorizedScreenFx::ePriority0,
                               CColorizedScreenFx::eColorFadeAndBack, c_TintRed, 0.5f, 0.5f);
    back.UpdateAndExtract(nullptr, &clock);
    EXPECT_TRUE(back.IsActive()) << "turned back";
    back.UpdateAndExtract(nullptr, &clock);
    EXPECT_FALSE(back.IsActive()) << "and ended on the next frame";
    // Red is reported on the turning frame and again on the ending frame, which then adds the
    // clear tint.
    EXPECT_EQ(host.m_Tints, (std::vector<CColor>{c_TintRed, c_TintRed, c_TintClear}));

    // Hold mode stays active without reporting.
    host.m_Tints.clear();
    CColorizedScreenFx hold;
    hold.SetActive(true);
    hold.SetColorizeParameters(c_TintRed, CMaterial::eBlendAlpha, CColorizedScreenFx::ePriority0,
                               CColorizedScreenFx::eColorHold, g_opacBlack, 0.5f, 0.5f);
    // Hold mode takes the start colour as its target and ignores the end colour, here black.
    EXPECT_EQ(hold.m_TargetColor, c_TintRed);
    hold.UpdateAndExtract(nullptr, &clock);
    EXPECT_TRUE(hold.IsActive());
    EXPECT_TRUE(host.m_Tints.empty());
}

TEST(CColorizedScreenFxTest, PriorityChoosesTheAccumulatorTheUpdateRuleAndTheSortingCoefficient)
{
    kgl::CGraphicWorld w;
    // An ASSERT, because the loop below writes through this pointer.
    ASSERT_NE(w.m_pRenderer, nullptr);
    CTintHost host;
    struct SPriorityRow
    {
        CColorizedScreenFx::EColorRenderPriority m_ePriority;
        unsigned m_uAccumulator;
        bool m_bUpdatedWhile2DSuspended;
        float m_afCoef[3];  // for orders 0, 1, 2
    };
    // Priorities 0 and 1 share accumulator 15 and are told apart by the order that gives them
    // coefficient 1: order 1 for the first, order 2 for the second. Priorities 2 and 3 repeat that
    // pair, but in accumulators 17 and 20, and they stop while 2D is suspended.
    SPriorityRow const rows[] = {
        {CColorizedScreenFx::ePriority0, 15, true, {0.0f, 1.0f, 0.0f}},
        {CColorizedScreenFx::ePriority1, 15, true, {0.0f, 0.0f, 1.0f}},
        {CColorizedScreenFx::ePriority2, 17, false, {0.0f, 1.0f, 0.0f}},
        {CColorizedScreenFx::ePriority3, 20, false, {0.0f, 0.0f, 1.0f}},
    };
    for (SPriorityRow const& row : rows)
    {
        // Twenty-one entries make index 20, the highest in the table, valid. A fresh set for each
        // row keeps the counts of one priority out of the next.
        CTintAccumulator accumulators[21];
        IAccumulator* apAccumulators[21];
        for (int i = 0; i < 21; ++i)
        {
            apAccumulators[i] = &accumulators[i];
        }
        CColorizedScreenFx fx;
        fx.SetColorizeParameters(g_opacBlack, CMaterial::eBlendAlpha, row.m_ePriority,
                                 CColorizedScreenFx::eColorHold, g_opacBlack, 1.0f, 1.0f);
        // No clock is passed here or below: a held colour is extracted without one.
        fx.UpdateAndExtract(apAccumulators, nullptr);
        EXPECT_TRUE(accumulators[row.m_uAccumulator].m_Added.empty()) << "inactive: nothing";
        fx.SetActive(true);
        fx.UpdateAndExtract(apAccumulators, nullptr);
        for (unsigned i = 0; i < 21; ++i)
        {
            // Looks at all 21 slots, so an effect added to a second accumulator fails as surely as
            // one missing from its own.
            EXPECT_EQ(accumulators[i].m_Added.size(), i == row.m_uAccumulator ? 1u : 0u) << row.m_ePriority << " " << i;
        }
        // The assignment replaces the whole flag word, so the suspended bit is the only one set.
        // It is set back to 0 below, before the next row uses the same renderer.
        w.m_pRenderer->m_ui32Flags = CRenderer::eFlag2DSuspended;
        EXPECT_EQ(fx.CanBeUpdated(), row.m_bUpdatedWhile2DSuspended) << row.m_ePriority;
        w.m_pRenderer->m_ui32Flags = 0;
        EXPECT_TRUE(fx.CanBeUpdated());
        for (int iOrder = 0; iOrder < 3; ++iOrder)
        {
            fx.ComputeSortingCoef(IRendableObject::ESortingOrder(iOrder));
            EXPECT_EQ(fx.m_fSortingCoef, row.m_afCoef[iOrder]) << row.m_ePriority << " " << iOrder;
        }
    }
}

// A record as the data holds it, each field a different value: the two
// colours, the two durations, blend mode, colour blend mode, flags.
TEST(CColorizedScreenFxTest, AHandWrittenRecordReadsFieldByField)
{
    std::vector<unsigned char> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    for (float f : {0.5f, 2.0f})
    {
        unsigned char aRaw[4];
        std::memcpy(aRaw, &f, 4);
        bytes.insert(bytes.end(), aRaw, aRaw + 4);
    }
    // Blend mode 3, colour blend mode 1 and flags 2 end the record at 8 + 8 + 3 = 19 bytes. The
    // extra 0xAB must stay unread, which the position check at the end proves.
    bytes.insert(bytes.end(), {3, 1, 2, 0xAB});
    CKTestMemFile file(bytes);
    CColorizedScreenData data;
    ASSERT_EQ(data.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(data.m_StartColor, (CColor{1, 2, 3, 4}));
    EXPECT_EQ(data.m_EndColor, (CColor{5, 6, 7, 8}));
    EXPECT_EQ(data.m_fFadeDuration, 0.5f);
    EXPECT_EQ(data.m_fReturnDuration, 2.0f);
    EXPECT_EQ(data.m_u8BlendMode, 3);
    EXPECT_EQ(data.m_u8ColorBlendMode, 1);
    EXPECT_EQ(data.m_u8Flags, 2);
    EXPECT_EQ(file.m_uPosition, bytes.size() - 1);
}

TEST(CColorizedScreenFxTest, PostLoadSwitchesOffAndTheRecordGivesItsPriorityFromItsFlags)
{
    CTintHost host;
    CColorizedScreenData data;
    data.m_StartColor = CColor{1, 2, 3, 4};
    data.m_EndColor = CColor{5, 6, 7, 8};
    data.m_fFadeDuration = 2.0f;
    data.m_fReturnDuration = 3.0f;
    data.m_u8BlendMode = 2;
    data.m_u8ColorBlendMode = 2;
    struct SFlagsRow
    {
        uint8_t m_u8Flags;
        uint32_t m_u32Priority;
    };
    // Bit 0 clear adds 2 to the priority and bit 1 set adds 1. Flags 2 give 2 + 1 = 3, and flags 3
    // give 0 + 1 = 1.
    for (SFlagsRow const& row : {SFlagsRow{0, 2}, SFlagsRow{1, 0}, SFlagsRow{2, 3}, SFlagsRow{3, 1}})
    {
        data.m_u8Flags = row.m_u8Flags;
        CColorizedScreenFx fx;
        fx.SetColorizeParameters(&data);
        EXPECT_EQ(fx.GetPriority(), row.m_u32Priority) << int(row.m_u8Flags);
        EXPECT_EQ(fx.GetColorBlendMode(), 2u);
        // The effect keeps the address of the record, not a copy, so the record has to outlive its
        // use by the effect.
        EXPECT_EQ(fx.m_pParameters, &data);
        EXPECT_EQ(fx.m_eBlendMode, CMaterial::eBlendAdditive);
        EXPECT_EQ(fx.m_EndColor, (CColor{5, 6, 7, 8}));
    }

    CKTestMemFile saved;
    ASSERT_EQ(data.Save(&saved, eSerializationLevel), 1);
    // Two colours of 4 bytes, two floats of 4 and three single bytes: 19.
    ASSERT_EQ(saved.m_Bytes.size(), 19u);
    CKTestMemFile in(saved.m_Bytes);
    CColorizedScreenData loaded;
    ASSERT_EQ(loaded.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(loaded.m_EndColor, data.m_EndColor);
    EXPECT_EQ(loaded.m_fReturnDuration, 3.0f);
    // The flags are 3 here, left by the last row of the loop above.
    EXPECT_EQ(loaded.m_u8Flags, data.m_u8Flags);
    // Without its last byte the record lacks only its flags, and even that makes Load return 0.
    CKTestMemFile cut(std::vector<unsigned char>(saved.m_Bytes.begin(), saved.m_Bytes.end() - 1));
    EXPECT_EQ(loaded.Load(&cut, eSerializationLevel), 0);

    CColorizedScreenFx fx;
    fx.SetColorizeParameters(&data);
    fx.SetActive(true);
    ASSERT_EQ(fx.PostLoad(eSerializationLevel), 1);
    EXPECT_FALSE(fx.IsActive());
    EXPECT_EQ(fx.m_pParameters, nullptr);
    // The list covers the whole test, so this also shows that setting parameters, switching on and
    // saving report nothing; only PostLoad does.
    EXPECT_EQ(host.m_Tints, (std::vector<CColor>{c_TintClear}));
}
