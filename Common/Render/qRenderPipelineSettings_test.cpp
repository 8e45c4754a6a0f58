/*
 * Drives the settings stack through a pipeline and checks the value that one test class ends up
 * with. A source bundles a settings object with the user that applies it; after the stack changes,
 * the next Render rebuilds the current objects and hands them to a logging bloc. The tests
 * therefore render first and then read the bloc's log and the current object. Others cover the
 * dirty flag, destruction in either order, and the enabled flag in saved data of different minors.
 */
#include "Common/Render/qRenderPipelineSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Render/qRenderPipeline_testutil.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

qIMPLEMENT_CLASS(qCTestPipelineSettings);

namespace
{
// A source of one settings object of the test class.
class qCTestSettingsSource : public qIRenderPipelineSettingsOwner
{
public:
    // Wires the source to itself: the vector holds the address of m_oSettings and the user points
    // back to this object, so a source has to stay where it was built.
    qCTestSettingsSource(float a_fValue, float a_fIntensity, bool a_bEnabled = true)
    {
        m_oSettings.m_fValue = a_fValue;
        m_oSettings.m_bEnable = a_bEnabled;
        m_vpSettings.AddParam(&m_oSettings);
        m_oUser.SetOwner(this);
        m_oUser.SetIntensity(a_fIntensity);
    }
    qCTVector<qIRenderPipelineSettings*> const& GetSettings() const override { return m_vpSettings; }

    qCTestPipelineSettings m_oSettings;
    qCTVector<qIRenderPipelineSettings*> m_vpSettings;
    // Declared last and so destroyed first: a user still on a stack pops itself while the settings
    // it reaches through its owner are alive.
    qCRenderPipelineSettingsUser m_oUser;
};

// The test class's current value after a rebuild, or -1 when it has no current object.
float CurrentValue(qCRenderPipeline& a_roPipeline)
{
    // Reads what the last rebuild left and starts none itself. The blended values here lie between
    // 0 and 1, which keeps -1 free to mean that no object exists.
    qCRenderPipelineSettingsStack& roStack = a_roPipeline.GrabSettingsStack();
    for (unsigned int u = 0; u < roStack.m_vpCurrent.GetLength(); ++u)
        if (roStack.m_vpCurrent[u]->GetClassId() == qCTestPipelineSettings::c_uClassId)
            return static_cast<qCTestPipelineSettings*>(roStack.m_vpCurrent[u])->m_fValue;
    return -1.0f;
}
} // namespace

TEST(qCRenderPipelineSettingsStack, RebuildsTheDefaultsThenEveryUsersBlendInPushOrder)
{
    // A blend moves the current value by the intensity towards the source's value, from a default
    // of 0. A then B gives 1, then 1 + (0.2 - 1) * 0.5 = 0.6; B then A gives 0.1, then 1.
    qCTestSettingsSource oA(1.0f, 1.0f), oB(0.2f, 0.5f), oDisabled(1.0f, 1.0f, false);
    struct
    {
        char const* m_szCase;
        qCTestSettingsSource* m_apPushed[2];
        char const* m_szBloc;
        float m_fValue;
    } const aCases[] = {
        {"a disabled object makes its class's object and moves nothing", {&oDisabled, nullptr}, "ApplySettings(0.00) ", 0.0f},
        {"A then B: halfway from A's value to B's", {&oA, &oB}, "ApplySettings(0.60) ", 0.6f},
        {"B then A: the last at intensity 1 wins", {&oB, &oA}, "ApplySettings(1.00) ", 1.0f},
        {"no user: nothing to make", {nullptr, nullptr}, "", -1.0f},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        std::string sLog;
        qCRenderPipeline oPipeline;
        qCLogRenderBloc oBloc(sLog);
        oPipeline.RegisterRenderPipelineBloc(oBloc);
        for (qCTestSettingsSource* p : c.m_apPushed)
            if (p)
                p->m_oUser.ApplyToPipeline(oPipeline, true);
        // A new stack starts dirty, so this first frame rebuilds even when nobody was pushed; with
        // no current object there is nothing to hand over and the log stays empty.
        qCGfxView oView;
        oPipeline.Render(oView);
        EXPECT_EQ(sLog, c.m_szBloc);
        EXPECT_FLOAT_EQ(CurrentValue(oPipeline), c.m_fValue);
        EXPECT_FALSE(oPipeline.GrabSettingsStack().IsDirty());
        // The sources outlive this round's pipeline and serve the next case, where a user still on
        // a stack would not be pushed.
        for (qCTestSettingsSource* p : c.m_apPushed)
            if (p)
                p->m_oUser.ApplyToPipeline(oPipeline, false);
        EXPECT_EQ(oA.m_oUser.GetStack(), nullptr);
    }
}

TEST(qCRenderPipelineSettingsStack, PoppingTheFirstUserLetsTheSecondBlendFromTheDefaults)
{
    std::string sLog;
    qCRenderPipeline oPipeline;
    qCLogRenderBloc oBloc(sLog);
    oPipeline.RegisterRenderPipelineBloc(oBloc);
    qCTestSettingsSource oA(1.0f, 1.0f), oB(0.2f, 0.5f);
    oA.m_oUser.ApplyToPipeline(oPipeline, true);
    oB.m_oUser.ApplyToPipeline(oPipeline, true);
    qCGfxView oView;
    oPipeline.Render(oView);
    EXPECT_FLOAT_EQ(CurrentValue(oPipeline), 0.6f);
    oA.m_oUser.ApplyToPipeline(oPipeline, false);
    // The pop only marks the stack. The value changes at the next Render, which blends B from the
    // default: 0 + (0.2 - 0) * 0.5 = 0.1.
    ASSERT_TRUE(oPipeline.GrabSettingsStack().IsDirty());
    sLog.clear();
    oPipeline.Render(oView);
    EXPECT_FLOAT_EQ(CurrentValue(oPipeline), 0.1f);
    EXPECT_EQ(sLog, "ApplySettings(0.10) ");
    // With no user left the class goes back to its defaults; its object stays.
    oB.m_oUser.ApplyToPipeline(oPipeline, false);
    oPipeline.Render(oView);
    EXPECT_FLOAT_EQ(CurrentValue(oPipeline), 0.0f);
    EXPECT_EQ(oPipeline.GrabSettingsStack().m_vpCurrent.GetLength(), 1u);
}

TEST(qCRenderPipelineSettingsUser, MarksItsStackDirtyOnlyForRealChangesAndIsPushedOnce)
{
    qCRenderPipeline oPipeline, oOther;
    qCRenderPipelineSettingsStack& roStack = oPipeline.GrabSettingsStack();
    qCTestSettingsSource oA(1.0f, 1.0f);
    oA.m_oUser.ApplyToPipeline(oPipeline, true);
    oA.m_oUser.ApplyToPipeline(oPipeline, true);
    oA.m_oUser.ApplyToPipeline(oOther, true);   // on a stack already: left alone
    EXPECT_EQ(roStack.m_vpUsers.GetLength(), 1u);
    EXPECT_EQ(oOther.GrabSettingsStack().m_vpUsers.GetLength(), 0u);
    oA.m_oUser.ApplyToPipeline(oOther, false);  // not on that stack: left alone
    EXPECT_EQ(oA.m_oUser.GetStack(), &roStack);

    float const fNan = std::nanf("");
    struct
    {
        // The rows build on each other: the intensity starts at 1, so setting 1 changes nothing,
        // 0.5 does so once, and NaN counts both times because it is unequal even to itself.
        float m_fValue;
        bool m_bDirty;
    } const aCases[] = {{1.0f, false}, {0.5f, true}, {0.5f, false}, {fNan, true}, {fNan, true}};
    for (auto const& c : aCases)
    {
        // Cleared for each row, since a flag left by the row before would hide a call that marks
        // nothing.
        roStack.SetDirty(false);
        oA.m_oUser.SetIntensity(c.m_fValue);
        EXPECT_EQ(roStack.IsDirty(), c.m_bDirty) << c.m_fValue;
    }
    roStack.SetDirty(false);
    oA.m_oUser.SetDirty();
    EXPECT_TRUE(roStack.IsDirty());
}

TEST(qCRenderPipelineSettingsUser, NeitherAUserNorAPipelineLeavesTheOtherPointingAtItWhenItGoes)
{
    qCRenderPipeline oPipeline;
    {
        qCTestSettingsSource oGone(1.0f, 1.0f);
        // The user goes with oGone at the end of this block and has to take itself off the stack,
        // or m_vpUsers would keep a dangling pointer.
        oGone.m_oUser.ApplyToPipeline(oPipeline, true);
    }
    EXPECT_EQ(oPipeline.GrabSettingsStack().m_vpUsers.GetLength(), 0u);
    qCGfxView oView;
    oPipeline.Render(oView);                 // would read the user that went

    qCTestSettingsSource oStays(1.0f, 1.0f);
    {
        // On the heap so that it can go while oStays lives on.
        qCRenderPipeline* const pShort = new qCRenderPipeline;
        oStays.m_oUser.ApplyToPipeline(*pShort, true);
        delete pShort;
    }
    EXPECT_EQ(oStays.m_oUser.GetStack(), nullptr);
    oStays.m_oUser.SetIntensity(0.25f);      // would write into the pipeline that went
}

TEST(qIRenderPipelineSettings, StoresItsEnabledFlagFromMinorOneOn)
{
    qCTestPipelineSettings oSaved;
    // Differs from the default of true, so a loaded false can only have come from the data.
    oSaved.m_bEnable = false;
    std::string const sText = SaveText(oSaved);
    std::string const sBinary = SaveBinary(oSaved);
    for (std::string const* ps : {&sText, &sBinary})
    {
        qCTestPipelineSettings oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(ps->data()), ps->size(), oLoaded));
        EXPECT_FALSE(oLoaded.m_bEnable);
    }
    // Older data has no flag: it loads enabled. Newer data without it fails.
    struct
    {
        char const* m_szCase;
        // The saved text with its version or flag line edited. The second case keeps the line b|=0
        // under minor 0 and still expects true.
        std::string m_sText;
        bool m_bLoads;
        bool m_bEnable;
    } const aCases[] = {
        {"minor 0 with no flag", Replace(Replace(sText, "[256747207](1.1)", "[256747207](1.0)"), "b|=0\n", ""), true, true},
        {"minor 0 with a value after it is not read", Replace(sText, "[256747207](1.1)", "[256747207](1.0)"), true, true},
        {"minor 1 without the flag", Replace(sText, "b|=0\n", ""), false, true},
        {"minor 2, newer than this build, is refused", Replace(sText, "[256747207](1.1)", "[256747207](1.2)"), false, false},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        qCTestPipelineSettings oLoaded;
        EXPECT_EQ(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(c.m_sText.data()), c.m_sText.size(), oLoaded),
                  c.m_bLoads);
        if (c.m_bLoads)
        {
            EXPECT_EQ(oLoaded.m_bEnable, c.m_bEnable);
        }
    }
}
