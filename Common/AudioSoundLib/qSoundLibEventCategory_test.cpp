// Event categories, setups and reverb presets on the event double.
#include "Common/AudioSoundLib/qSoundLibEvent.h"
#include "Common/AudioSoundLib/qSoundLibEventCategory.h"
#include "Common/AudioSoundLib/qSoundLibEvent_testutil.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qVariant.h"

#include <gtest/gtest.h>

TEST(qCSoundLibEventCategory, NameValidity)
{
    struct
    {
        char const* szName;
        bool bValid;
    } const aCases[] = {
        {"master", true}, {"masterx", true}, {"music", true},  {"music/menu", true}, {"master/x", false},
        {"a/", false},    {"", false},       {"master/", false}, {"/", false},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(qCSoundLibEventCategory::IsValidName(qCTStr<char>(c.szName)), c.bValid) << c.szName;
}

TEST(qCSoundLibEventCategory, ASetupMadeFromAVolumeClampsIt)
{
    for (auto [fIn, fOut] : {std::pair{0.4f, 0.4f}, std::pair{-1.0f, 0.0f}, std::pair{7.0f, 1.0f}})
    {
        qCSoundLibEventCategorySetup const o(fIn);
        EXPECT_FLOAT_EQ(o.m_fVolume, fOut) << fIn;
        EXPECT_TRUE(o.m_bApplyVolume);
        EXPECT_FALSE(o.m_bApplyPause);
    }
}

TEST_F(qCSoundLibEventTest, ACategoryAppliesASetupStepByStepAndIsInertWithoutItsBus)
{
    StartEvents({{"Game.fev", qSoundLibTestProject()}});
    PfEventTest::Category& rMusic = m_oEvents.AddCategory("music");
    qCSoundLibEventCategory oCategory;
    oCategory.SetName("music"_qs);
    ASSERT_TRUE(oCategory.Initialize());

    qCSoundLibEventCategorySetup oAll;
    oAll.m_bStopAllEvents = oAll.m_bApplyMute = oAll.m_bApplyPause = oAll.m_bApplyPitch = true;
    oAll.m_bMute = false;
    oAll.m_fPitch = 0.5f;
    oAll.m_fVolume = 0.3f;
    m_oEvents.m_vsLog.clear();
    oCategory.ApplySetup(oAll);
    EXPECT_EQ(m_oEvents.TakeLog(), (std::vector<std::string>{"stopAllEvents music", "mute music 0", "paused music 1",
                                                             "pitch music 0.5 3", "volume music 0.3"}));
    bool bMuted = true, bPaused = false;
    float fVolume = 0.0f, fPitch = 0.0f;
    oCategory.CollectSetup(bMuted, bPaused, fVolume, fPitch);
    EXPECT_FALSE(bMuted);
    EXPECT_TRUE(bPaused);
    EXPECT_FLOAT_EQ(fVolume, 0.3f);
    EXPECT_FLOAT_EQ(fPitch, 0.5f);

    oCategory.ApplySetup(qCSoundLibEventCategorySetup());
    EXPECT_EQ(m_oEvents.TakeLog(), (std::vector<std::string>{"volume music 1"}));
    EXPECT_FLOAT_EQ(rMusic.m_fVolume, 1.0f);

    // Renamed to a bus the event system lacks: every call is inert.
    oCategory.SetName("sfx"_qs);
    EXPECT_EQ(oCategory.m_pCategory, nullptr);
    oCategory.ApplySetup(oAll);
    oCategory.SetVolume(0.1f);
    oCategory.SetPaused(true);
    oCategory.SetMuted(true);
    oCategory.SetPitch(2.0f);
    oCategory.StopAllEvents(true);
    EXPECT_TRUE(m_oEvents.TakeLog().empty());
    EXPECT_FLOAT_EQ(oCategory.GetVolume(), 1.0f);
    EXPECT_FLOAT_EQ(oCategory.GetPitch(), 0.0f);
    EXPECT_FALSE(oCategory.GetMuted());
    EXPECT_FALSE(oCategory.GetPause());

    // A project loaded later may bring the bus: it is looked up again.
    m_oEvents.AddCategory("sfx");
    ASSERT_NE(Project("Game.fev"), nullptr);
    EXPECT_EQ(oCategory.m_pCategory, m_oEvents.FindCategory("sfx"));
    oCategory.Terminate();
    EXPECT_EQ(oCategory.m_pCategory, nullptr);

    // An invalid name never finds a bus, even one of that name.
    m_oEvents.AddCategory("master/x");
    qCSoundLibEventCategory oInvalid;
    oInvalid.SetName("master/x"_qs);
    EXPECT_FALSE(oInvalid.Initialize());
}

TEST_F(qCSoundLibEventTest, ReverbPresetsBuiltInByNumberOrNamedByTheProjects)
{
    StartEvents();
    PfReverbProperties oHall;
    oHall.m_iEnvironment = 42;
    m_oEvents.AddReverbPreset("Hall", oHall);
    struct Case
    {
        char const* szName;
        std::vector<std::string> vsLog;             // the reverb calls, in order
    };
    std::vector<Case> const vCases = {
        {"<preset> 8", {"reverb 8"}},                // the cave
        {"<preset> 0", {"reverb 0"}},
        {"<preset> 22", {"reverb 22"}},
        {"<preset> x", {}},                          // not a number: unchanged
        {"<preset> 23", {}},                         // past the table: unchanged
        {"<preset> 4000000000", {}},
        {"<preset>8", {}},                           // no prefix: a project name nobody defined
        {"Hall", {"reverb 42"}},
        {"Cellar", {}},
        {"", {"reverb -1"}},                         // off
    };
    for (Case const& c : vCases)
    {
        SCOPED_TRACE(c.szName);
        qCSoundLibEventReverbPreset oPreset;
        oPreset.m_sName = c.szName;
        m_oEvents.m_vsLog.clear();
        oPreset.ApplyToGlobal();
        EXPECT_EQ(m_oEvents.TakeLog(), c.vsLog);
    }
    qCSoundLibEventReverbPreset oCave;
    oCave.m_sName = "<preset> 8";
    oCave.ApplyToGlobal();
    EXPECT_EQ(m_oEvents.m_oReverb.m_iEnvironment, 8);

    // The stored form is the name.
    qCSoundLibEventReverbPreset oRead;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oCave), oRead));
    EXPECT_EQ(std::string(oRead.m_sName.m_sz), "<preset> 8");
}

TEST_F(qCSoundLibEventTest, WithoutAnEventSystemReverbAndCategoriesDoNothing)
{
    PfSoundTest::SetEventSystem(nullptr);
    Start();
    qCSoundLibEventReverbPreset oOff;
    oOff.ApplyToGlobal();
    qCSoundLibEventCategory oMaster;
    oMaster.SetName(qSoundLib::MasterEventCategoryName);
    EXPECT_FALSE(oMaster.Initialize());
    EXPECT_FLOAT_EQ(oMaster.GetVolume(), 1.0f);
    EXPECT_TRUE(m_oEvents.m_vsLog.empty());
}

TEST_F(qCSoundLibEventTest, TheEditorColoursCategoryNamesByWhatTheEventSystemHas)
{
    StartEvents();
    m_oEvents.AddCategory("music");
    struct
    {
        char const* szName;
        qCColor cColor;
    } const aCases[] = {
        {"master", qColors::Blue}, {"music", qColors::DarkGreen}, {"sfx", qColors::Orange}, {"music/", qColors::Red},
        {"master/music", qColors::Red},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(_qCSoundLibEventCategoryGetNameColor(qCTStr<char>(c.szName)), c.cColor) << c.szName;
}

TEST_F(qCSoundLibEventTest, ACategoryInitializedTwiceIsHeardOnceAndNotAfterItIsGone)
{
    StartEvents({{"Game.fev", qSoundLibTestProject()}});
    unsigned int const uLoaded = qCSoundLibEventProject::GrabProjectLoadedSignal().GetCount();
    unsigned int const uUnloading = qCSoundLibEventProject::GrabProjectUnloadingSignal().GetCount();
    {
        qCSoundLibEventCategory oCategory;
        oCategory.SetName("music"_qs);
        oCategory.Initialize();
        oCategory.Initialize();
        EXPECT_EQ(qCSoundLibEventProject::GrabProjectLoadedSignal().GetCount(), uLoaded + 1);
        EXPECT_EQ(qCSoundLibEventProject::GrabProjectUnloadingSignal().GetCount(), uUnloading + 1);
    }
    EXPECT_EQ(qCSoundLibEventProject::GrabProjectLoadedSignal().GetCount(), uLoaded);
    EXPECT_EQ(qCSoundLibEventProject::GrabProjectUnloadingSignal().GetCount(), uUnloading);
    EXPECT_NE(Project("Game.fev"), nullptr);        // a load the gone category must not hear
}

namespace
{
qIMetaAttribute const* _qSoundLibFindAttribute(qIMetaClass const& a_roClass, char const* a_szName)
{
    for (qIMetaAttribute const* p : a_roClass.GetAttributes())
        if (p->m_sName == qCTStr<char>(a_szName))
            return p;
    return nullptr;
}
} // namespace

TEST(qCSoundLibEventCategory, TheEditorSeesEachSetupFieldWithItsLabelAndUnitAndTheVolumesClamp)
{
    struct
    {
        qIMetaClass const* pClass;
        char const* szName;
        char const* szLabel;            // null: the name's own
        qCUnit const* pUnit;
    } const aCases[] = {
        {qCTRegisterClass<qCSoundLibEventCategorySetup>::MetaClass(), "m_bStopAllEvents", nullptr, nullptr},
        {qCTRegisterClass<qCSoundLibEventCategorySetup>::MetaClass(), "m_bApplyMute", "Use mute", nullptr},
        {qCTRegisterClass<qCSoundLibEventCategorySetup>::MetaClass(), "m_bApplyPause", "Use pause", nullptr},
        {qCTRegisterClass<qCSoundLibEventCategorySetup>::MetaClass(), "m_bApplyPitch", "Use pitch (FMOD4 only)", nullptr},
        {qCTRegisterClass<qCSoundLibEventCategorySetup>::MetaClass(), "m_bApplyVolume", "Use volume", nullptr},
        {qCTRegisterClass<qCSoundLibEventCategorySetup>::MetaClass(), "m_bMute", nullptr, nullptr},
        {qCTRegisterClass<qCSoundLibEventCategorySetup>::MetaClass(), "m_bPause", nullptr, nullptr},
        {qCTRegisterClass<qCSoundLibEventCategorySetup>::MetaClass(), "m_fPitch", nullptr, &c_oSoundLibTonePitchUnit},
        {qCTRegisterClass<qCSoundLibEventCategorySetup>::MetaClass(), "m_fVolume", nullptr, &qCUnit::Ratio},
        {qCTRegisterClass<qCSoundLibEventCategory>::MetaClass(), "m_sName", nullptr, nullptr},
        {qCTRegisterClass<qCSoundLibDataDrivenEvent>::MetaClass(), "m_fVolume", nullptr, &qCUnit::Ratio},
        {qCTRegisterClass<qCSoundLibDataDrivenEvent>::MetaClass(), "m_vParameters", nullptr, nullptr},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        qIMetaAttribute const* const p = _qSoundLibFindAttribute(*c.pClass, c.szName);
        ASSERT_NE(p, nullptr);
        if (c.szLabel)
        {
            EXPECT_EQ(p->GetLabel(), qCTStr<char>(c.szLabel));
        }
        if (c.pUnit)
        {
            EXPECT_EQ(p->m_oUnit.m_pCompute, c.pUnit);
        }
    }
    EXPECT_STREQ(c_oSoundLibTonePitchUnit.m_szSymbol, "t");
    EXPECT_STREQ(c_oSoundLibTonePitchUnit.m_szLabel, "tones");

    // The fields sit where the setup keeps them, and a volume set through them stays within 0 to 1.
    qCSoundLibEventCategorySetup oSetup;
    qIMetaAttribute const* const pVolume =
        _qSoundLibFindAttribute(*qCTRegisterClass<qCSoundLibEventCategorySetup>::MetaClass(), "m_fVolume");
    qIMetaAttribute const* const pMute =
        _qSoundLibFindAttribute(*qCTRegisterClass<qCSoundLibEventCategorySetup>::MetaClass(), "m_bApplyMute");
    ASSERT_NE(pVolume, nullptr);
    ASSERT_NE(pMute, nullptr);
    float fValue = 3.0f;
    qCVariant oValue;
    oValue.Construct(&fValue, *qTGetNativeMetaClass<float>(), false);
    EXPECT_TRUE(pVolume->SetValue(&oSetup, oValue, 0, 0));
    EXPECT_FLOAT_EQ(oSetup.m_fVolume, 1.0f);
    bool bValue = true;
    qCVariant oMute;
    oMute.Construct(&bValue, *qTGetNativeMetaClass<bool>(), false);
    EXPECT_TRUE(pMute->SetValue(&oSetup, oMute, 0, 0));
    EXPECT_TRUE(oSetup.m_bApplyMute);
    EXPECT_FALSE(oSetup.m_bStopAllEvents);
}
