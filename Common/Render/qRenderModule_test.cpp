/*
 * Checks the render module's base behaviour through a recording subclass that logs calls and
 * forwards some of them to the base. Each module test builds its own log and module, and the
 * module registers itself as the global singleton for as long as it lives. The quality tests
 * instead share one process-wide table and current level, so what one test registers stays for
 * those after it. Operations that only a back end can carry out are expected to end the process.
 */
#include "Common/Render/qRenderModule_testutil.h"

#include "Common/Kernel/qGlobalFunction_testutil.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Registered during static initialisation, so its set-up runs before the first test. GoogleTest
// owns the object, which must not be deleted here.
testing::Environment* const s_pStartUp = testing::AddGlobalTestEnvironment(new qCUtilitiesStartUp);

std::string _StrRenderModule(qCTStr<char> const& a_rs)
{
    return std::string(a_rs.m_sz, a_rs.GetLength());
}
} // namespace

TEST(qIRenderModule, TheModuleIsTheSingletonWhileItLives)
{
    qSRenderCallLog oLog;
    // The inner block destroys the module before the last check, which expects the singleton to be
    // null again.
    EXPECT_EQ(qIRenderModule::Get(), nullptr);
    {
        qCRecordingRenderModule oModule(oLog);
        EXPECT_EQ(qIRenderModule::Get(), &oModule);
        EXPECT_EQ(_StrRenderModule(oModule.GetFeedName()), "RecordingRenderModule");
        EXPECT_EQ(oModule.m_sRendererName.GetLength(), 0u);
        EXPECT_EQ(oModule.GetDefaultShadowMapSize(), 0u);
        oModule.SetDefaultShadowMapSize(1024);
        EXPECT_EQ(oModule.GetDefaultShadowMapSize(), 1024u);
    }
    EXPECT_EQ(qIRenderModule::Get(), nullptr);
}

TEST(qIRenderModule, TheViewCounterStartsAtOneAndGrowsPerView)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    EXPECT_EQ(oModule.GetViewCounter(), 1u);
    qCGfxView const& roView = qUnreadArgument<qCGfxView>();
    oModule.BeginRenderingOnView(roView);
    oModule.BeginRenderingOnView(roView);
    oModule.EndRenderingOnView(roView);
    // One at the start plus two begins makes 3; ending a view doesn't count. The recorder must
    // forward BeginRenderingOnView to the base for this to advance.
    EXPECT_EQ(oModule.GetViewCounter(), 3u);
    EXPECT_EQ(oLog.m_s, "BeginRenderingOnView BeginRenderingOnView ");
}

// The recorder overrides none of the query calls, so the base's own state changes are tested: 0
// idle, 1 begun, 2 ended.
TEST(qIRenderModule, QueriesMoveFromIdleToBegunToEndedAndCancelToIdle)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    qCRenderQueryParams oQuery;
    EXPECT_EQ(oQuery.m_uState, 0u);
    oModule.BeginQuery(oQuery, false);
    EXPECT_EQ(oQuery.m_uState, 1u);
    EXPECT_EQ(oModule.GetCurrentQuery(), &oQuery);
    oModule.EndQuery(oQuery);
    EXPECT_EQ(oQuery.m_uState, 2u);
    EXPECT_EQ(oModule.GetCurrentQuery(), nullptr);
    EXPECT_TRUE(oModule.IsQueryReady(oQuery));
    oModule.CancelQuery(oQuery);
    EXPECT_EQ(oQuery.m_uState, 0u);
}

TEST(qIRenderModule, ShaderFilesCapsAndMatrices)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    qCTString<char> sFile;
    oModule.RequestShaderFile("u_Diffuse", sFile);
    EXPECT_EQ(_StrRenderModule(sFile), "u_Diffuse.px.ot");
    EXPECT_EQ(oModule.GetShaderExtension().GetLength(), 0u);

    qSRenderModuleCaps oCaps;
    oModule.FillCaps(oCaps);
    EXPECT_EQ(oCaps.m_auBackEnd[0], 0u);
    EXPECT_EQ(oCaps.m_auBackEnd[1], 0u);
    EXPECT_EQ(oCaps.m_uMaxTextureSize, 8192u);
    for (unsigned int u : oCaps.m_auLimits)
        EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_EQ(oCaps.m_uVideoMemory, 0u);

    qCMatrix4 oScale;
    oScale.m_af[0][0] = 2.0f;
    // Read before the setter runs, to show that the 2 found afterwards comes from SetModelView.
    EXPECT_EQ(oModule.m_oModelView.m_af[0][0], 1.0f);
    oModule.SetModelView(oScale);
    oModule.SetProjection(oScale);
    EXPECT_EQ(oModule.m_oModelView.m_af[0][0], 2.0f);
    EXPECT_EQ(oModule.m_oProjection.m_af[0][0], 2.0f);
    EXPECT_FALSE(oModule.CompileShader("a", "b", qUnreadArgument<qSCompileShaderParams>()));
}

TEST(qIRenderModule, DepthDecodesFromNearToFarAndAnUnreadDepthIsFar)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    qCUInt2 const& roPixel = qUnreadArgument<qCUInt2>();
    struct SCase
    {
        bool m_bReadable;
        float m_fDepth;
        float m_fExpected;
    };
    // With planes at 1 and 100, the expected values follow near * far / (far - depth * (far -
    // near)): depth 0.5 gives 100 / 50.5, about 1.98, far from the midpoint of the range.
    const SCase aCases[] = {
        {true, 0.0f, 1.0f},                 // near
        {true, 1.0f, 100.0f},               // far
        {true, 0.5f, 2.0f * 100.0f / 101.0f},
        {false, 0.0f, 100.0f},              // nothing read: far, not garbage
    };
    for (SCase const& c : aCases)
    {
        oModule.m_bHasDepth = c.m_bReadable;
        oModule.m_fDepth = c.m_fDepth;
        EXPECT_FLOAT_EQ(oModule.ReadAndDecodeRenderTargetDepth(nullptr, roPixel, 1.0f, 100.0f), c.m_fExpected)
            << c.m_bReadable << " " << c.m_fDepth;
    }
    float f = 7.0f;
    // The qualified call bypasses the recorder's override. The base must report failure and leave
    // the output alone, which the 7 reveals.
    EXPECT_FALSE(oModule.qIRenderModule::ReadRenderTargetDepth(nullptr, roPixel, f));
    EXPECT_EQ(f, 7.0f);
}

TEST(qIRenderModule, TheBackEndOnlyOperationsAreFatal)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    unsigned char* p = nullptr;
    unsigned int uSize = 0;
    // Qualified because the recorder overrides this one with a working renderer. The empty pattern
    // accepts any message, so only the death itself is checked, in a child process.
    EXPECT_DEATH(oModule.qIRenderModule::CreateNewRenderer(), "");
    EXPECT_DEATH(oModule.GetTextureBufferFromVideoMemory(qUnreadArgument<qCTexture>(), nullptr, 0), "");
    EXPECT_DEATH(oModule.TakeScreenShotToMemory(p, uSize), "");
}

TEST(qRenderQuality, FiveLabelsAtStartUpAndRegistrationAlwaysAppends)
{
    ASSERT_EQ(qRenderQuality::GetCount(), 5u);
    char const* const aszLabels[] = {"Fastest", "Fast", "Good", "Beautiful", "Ultra"};
    for (unsigned int i = 0; i < 5; ++i)
        EXPECT_EQ(_StrRenderModule(qRenderQuality::GetLabel(i)), aszLabels[i]);
    qCTString<char> s;
    qRenderQuality::Format(qRenderQuality::Good, s);
    EXPECT_EQ(_StrRenderModule(s), "Good(2)");

    // "Good" already sits at index 2, yet it gets a new index: registration doesn't look for
    // duplicates. The entry remains, so the count of 5 above holds only once per process.
    EXPECT_EQ(qRenderQuality::RegisterNewQuality("Good"), 5u);
    EXPECT_EQ(qRenderQuality::GetCount(), 6u);
    EXPECT_EQ(_StrRenderModule(qRenderQuality::GetLabel(5)), "Good");

    EXPECT_EQ(qRenderQuality::GetCurrent(), qRenderQuality::Fastest);
    qRenderQuality::SetCurrent(qRenderQuality::Ultra);
    EXPECT_EQ(qRenderQuality::GetCurrent(), qRenderQuality::Ultra);
    // The current level is process-wide, so it is put back for later tests.
    qRenderQuality::SetCurrent(qRenderQuality::Fastest);
}

// A quality level formats as its label and number, in both text widths; a
// level past the table only as its number.
TEST(qRenderQuality, ALevelFormatsAsItsLabelAndNumber)
{
    struct
    {
        qRenderQuality::EType m_eQuality;
        char const* m_szText;
        wchar_t const* m_wszText;
    } const aCases[] = {
        {qRenderQuality::Fastest, "Fastest(0)", L"Fastest(0)"},
        {qRenderQuality::Beautiful, "Beautiful(3)", L"Beautiful(3)"},
        {static_cast<qRenderQuality::EType>(99), "(99)", L"(99)"},
    };
    // Level 99 lies past the table even after the other test has added its sixth entry, so the
    // order of the tests doesn't matter.
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szText);
        qCTString<char> s;
        // The angle brackets show that text around the placeholder survives.
        qStringBlindFormat(s, "<{0}>", c.m_eQuality);
        EXPECT_EQ(_StrRenderModule(s), std::string("<") + c.m_szText + ">");
        qCTString<wchar_t> ws;
        qStringBlindFormat(ws, L"{0}", c.m_eQuality);
        EXPECT_EQ(std::wstring(ws.m_sz, ws.GetLength()), c.m_wszText);
    }
}

TEST(qIRenderModule, TheModuleClassIsRegisteredUnderItsId)
{
    // The id is written out as a number, so changing the class's id makes this test fail.
    qIMetaClass* const p = qCMetaClassLister::GrabInstance().TryFindMetaClass(27170017u);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(_StrRenderModule(p->GetName()), "qIRenderModule");
}
