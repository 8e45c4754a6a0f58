// The render settings object on a main window's pipeline: when it is on the
// stack (global, profile, registration), which of two global objects wins,
// and its stored form at minors 0 to 2.
#include "Common/Game/qRenderSettingsGo.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qSsaoRenderBloc.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Keeps the blended ambient-occlusion power the stack hands over.
class qCPowerPipeline : public qCRenderPipeline
{
public:
    // Settings of other kinds fail the cast and are ignored, so m_fPower holds the last
    // ambient-occlusion power applied.
    void ApplySettings(qIRenderPipelineSettings const& a_ro) override
    {
        if (auto const* p = dynamic_cast<qCSsaoRenderBlocSettings const*>(&a_ro))
            m_fPower = p->m_fPower;
    }
    float m_fPower = 0.0f;
};

// Links engine, window, view and pipeline so that FindMainPipeline ends at m_oPipeline, and starts
// each test at the medium profile.
struct RenderSettingsGoFixture : ::testing::Test
{
    RenderSettingsGoFixture()
    {
        // The current profile is shared by the whole process, so the old one is kept here and put
        // back in the destructor.
        m_eOldProfile = qCPlatformProfileSelector::GetCurrentPCProfile();
        qCPlatformProfileSelector::SetCurrentPCProfile(qSPlatformProfile::PcMedium);
        m_oView.SetPipeline(&m_oPipeline);
        m_oWindow.m_pView = &m_oView;
        m_oEngine.m_pMainRenderWindow = &m_oWindow;
    }
    ~RenderSettingsGoFixture() override
    {
        // Members are destroyed in reverse order, the pipeline and view before the window and the
        // window before the engine, so the links are cut while all of them still exist.
        m_oEngine.m_pMainRenderWindow = nullptr;
        m_oView.m_pPipeline = nullptr;   // the fixture owns it, not the view
        qCPlatformProfileSelector::SetCurrentPCProfile(m_eOldProfile);
    }
    // Adds a settings object with the given power to the list of a_ro, which owns it from then on.
    // The returned pointer is for looking only.
    static qCSsaoRenderBlocSettings* Power(qCRenderSettingsGo& a_ro, float a_fPower)
    {
        auto* const p = qCTRegisterClass<qCSsaoRenderBlocSettings>::ms_pMetaClass->CreateObjectPtrT<qCSsaoRenderBlocSettings>();
        p->m_fPower = a_fPower;
        a_ro.m_vpSettings.AddParam(p);
        return p;
    }
    bool OnStack(qCRenderSettingsGo const& a_ro) const
    {
        // The cast is needed because GrabSettingsStack is called on a non-const pipeline; only the
        // address of the stack is compared. A user that is on no stack returns null and so
        // compares unequal.
        return a_ro.m_oSettingsUser.GetStack() == &const_cast<qCPowerPipeline&>(m_oPipeline).GrabSettingsStack();
    }
    // Applies the stack anew on each call, so the result shows the stack as it is now and not as
    // it was at an earlier check.
    float Applied()
    {
        m_oPipeline.GrabSettingsStack().ApplyToPipeline(m_oPipeline);
        return m_oPipeline.m_fPower;
    }

    // Each log is declared before the object built on it, since members are initialized in this
    // order.
    qSEngineCallLog m_oLog;
    qCTestEngine m_oEngine{m_oLog};
    qSRenderCallLog m_oRenderLog;
    qCRecordingRenderWindow m_oWindow{m_oRenderLog};
    qCGfxView m_oView;
    qCPowerPipeline m_oPipeline;
    qSPlatformProfile::EType m_eOldProfile = qSPlatformProfile::PcLow;
};
} // namespace

TEST_F(RenderSettingsGoFixture, OnTheStackExactlyWhileRegisteredGlobalAndSelected)
{
    // The mask has one bit for each profile, at the position of its enum value.
    unsigned short const uMedium = 1u << qSPlatformProfile::PcMedium;
    struct
    {
        bool m_bGlobal;
        unsigned short m_uMask;
        // With the medium profile current, the third row selects every profile but that one and
        // the fourth selects all but is not global; either is enough to stay off the stack.
        bool m_bPushed;
    } const aRows[] = {{true, 0xFFFF, true}, {true, uMedium, true}, {true, 0xFFFF & ~uMedium, false}, {false, 0xFFFF, false}};
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(std::to_string(r.m_bGlobal) + " " + std::to_string(r.m_uMask));
        qCRenderSettingsGo o;
        o.m_bGlobal = r.m_bGlobal;
        o.m_oPlatformProfiles.m_uProfileMask = r.m_uMask;
        o.OnGameRegister();
        EXPECT_EQ(OnStack(o), r.m_bPushed);
        // The intensity is set in the constructor and does not depend on being pushed.
        EXPECT_EQ(o.m_oSettingsUser.GetIntensity(), 1.0f);
        o.OnGameUnregister();
        EXPECT_EQ(o.m_oSettingsUser.GetStack(), nullptr);
    }

    // Re-decided on each profile change, and no more once unregistered.
    qCRenderSettingsGo o;
    o.m_bGlobal = true;
    // The fixture starts at medium, so registering with only the high bit set leaves the object
    // off the stack until the profile changes.
    o.m_oPlatformProfiles.m_uProfileMask = 1u << qSPlatformProfile::PcHigh;
    o.OnGameRegister();
    EXPECT_FALSE(OnStack(o));
    qCPlatformProfileSelector::SetCurrentPCProfile(qSPlatformProfile::PcHigh);
    EXPECT_TRUE(OnStack(o));
    qCPlatformProfileSelector::SetCurrentPCProfile(qSPlatformProfile::PcLow);
    EXPECT_FALSE(OnStack(o));
    qCPlatformProfileSelector::SetCurrentPCProfile(qSPlatformProfile::PcHigh);
    EXPECT_TRUE(OnStack(o));
    o.OnGameUnregister();
    EXPECT_FALSE(OnStack(o));
    // The profile is still high here. Going to low first makes the second call a real change to
    // the selected profile, which would push the object again if it were still subscribed.
    qCPlatformProfileSelector::SetCurrentPCProfile(qSPlatformProfile::PcLow);
    qCPlatformProfileSelector::SetCurrentPCProfile(qSPlatformProfile::PcHigh);
    EXPECT_FALSE(OnStack(o)) << "the callback left with the registration";
}

// The powers 2, 5 and 9 tell the three objects apart. With both global ones on the stack the
// result is 5, without the second it falls back to 2, and with none it is 1.
TEST_F(RenderSettingsGoFixture, AGlobalObjectRegisteredLaterWinsAndANonGlobalOneIsOnlyRead)
{
    qCRenderSettingsGo oFirst, oSecond, oLocal;
    oFirst.m_bGlobal = oSecond.m_bGlobal = true;
    Power(oFirst, 2.0f);
    Power(oSecond, 5.0f);
    qCSsaoRenderBlocSettings* const pLocal = Power(oLocal, 9.0f);
    oFirst.OnGameRegister();
    // Registered between the two global objects, yet its 9 must not show up in any result.
    oLocal.OnGameRegister();
    oSecond.OnGameRegister();
    EXPECT_EQ(Applied(), 5.0f);
    EXPECT_FALSE(OnStack(oLocal));
    ASSERT_EQ(oLocal.GetSettings().GetLength(), 1u);
    EXPECT_EQ(oLocal.GetSettings()[0], pLocal);
    oSecond.OnGameUnregister();
    EXPECT_EQ(Applied(), 2.0f);
    oFirst.OnGameUnregister();
    oLocal.OnGameUnregister();
    EXPECT_EQ(Applied(), 1.0f) << "the default power";
}

// Saves one object and loads it as text and as binary, then derives the two older text forms by
// editing the current one, each from the next newer.
TEST(qCRenderSettingsGo, StoredFormAtEveryMinor)
{
    qCRenderSettingsGo oSaved;
    oSaved.m_bGlobal = true;
    // Bits 2 and 5, 4 + 32 = 36, which is the number in the text block taken out below for minor
    // 1.
    oSaved.m_oPlatformProfiles.m_uProfileMask = 0x0024;
    RenderSettingsGoFixture::Power(oSaved, 4.0f);
    // A second entry with default values, so that order and count are checked and the list can be
    // cut short at the end.
    oSaved.m_vpSettings.AddParam(qCTRegisterClass<qCSsaoRenderBlocSettings>::ms_pMetaClass->CreateObjectPtrT<qCSsaoRenderBlocSettings>());
    std::string const sText = qTestSaveText(oSaved);
    for (bool bBinary : {false, true})
    {
        qCRenderSettingsGo o;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(oSaved), o) : qTestLoadText(sText, o)) << sText;
        EXPECT_TRUE(o.m_bGlobal);
        EXPECT_EQ(o.m_oPlatformProfiles.m_uProfileMask, 0x0024);
        ASSERT_EQ(o.m_vpSettings.GetLength(), 2u);
        EXPECT_EQ(static_cast<qCSsaoRenderBlocSettings*>(o.m_vpSettings[0])->m_fPower, 4.0f);
    }

    // Minor 1: no selector; minor 0: also one bool after the global flag, dropped.
    std::string const sMinor1 = qTestReplace(qTestReplace(sText, "[256747219](1.2)", "[256747219](1.1)"),
                                             "=C10\n{\nu|=36\n}\n", "");
    // The bool goes directly before the list's type comment, which is just after the global flag,
    // where Serialize reads it at minor 0.
    std::string const sMinor0 = qTestReplace(qTestReplace(sMinor1, "[256747219](1.1)", "[256747219](1.0)"),
                                             "// typeof(_qCVector)", "b|=0\n// typeof(_qCVector)");
    for (std::string const& s : {sMinor0, sMinor1})
    {
        qCRenderSettingsGo o;
        ASSERT_TRUE(qTestLoadText(s, o)) << s;
        EXPECT_TRUE(o.m_bGlobal);
        // With no selector in the file, the mask keeps the value a new object has.
        EXPECT_EQ(o.m_oPlatformProfiles.m_uProfileMask, 0xFFFF) << "all profiles";
        ASSERT_EQ(o.m_vpSettings.GetLength(), 2u);
        EXPECT_EQ(static_cast<qCSsaoRenderBlocSettings*>(o.m_vpSettings[0])->m_fPower, 4.0f);
    }
    // A list cut short fails; what was read is the object's and goes with it.
    qCRenderSettingsGo oShort;
    // Only the line of the second entry is taken out; the first can still be read before the load
    // fails.
    EXPECT_FALSE(qTestLoadText(qTestReplace(sText, "Vector[1]=&1\n", ""), oShort));
}
