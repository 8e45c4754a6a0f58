// The debug-draw flags registry: the built-in flags at start-up, registration,
// HasFlag, the singleton, and the stored form with its bad inputs.
#include "Common/Math/qDebugDrawFlags.h"

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qMathSerialize_testutil.h"
#include "Common/Reflection/qSubject.h"
#include "Common/Serialization/qObjectFile_testutil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The start-up and shut-down of the registry's init function (priority 1750) around each test.
struct qDebugDrawFlags : ::testing::Test
{
    // Equal lower and upper bounds run only the functions of that one priority.
    void SetUp() override { qCGlobalFunction::InvokeAll(true, 1750, 1750); }
    // Clearing the registry here keeps switches and extra flags set by one test from reaching the
    // next.
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 1750, 1750); }
};

// Writes each entry as key, plus or minus for the switch, name and a space, so an unnamed active
// key 42 reads "42+ ". Flags are indexed by key position, so a misaligned pair shows up in the
// text.
std::string _Keys(qCDebugDrawFlagsMgr const& a_roManager)
{
    std::string s;
    for (unsigned int u = 0; u < a_roManager.m_viKeys.GetLength(); ++u)
    {
        qCDebugDrawFlag const& r = a_roManager.m_vFlags[u];
        s += std::to_string(a_roManager.m_viKeys[u]) + (r.m_bActive ? "+" : "-") + r.m_sName.m_sz + " ";
    }
    return s;
}

} // namespace

TEST_F(qDebugDrawFlags, TheBuiltInFlagsExistInactiveFromStartUpToShutDown)
{
    qCDebugDrawFlagsMgr& r = g_oDebugDrawFlagMgr;
    // The global instance must be the singleton, since the init function and HasFlag go through
    // that pointer.
    EXPECT_EQ(*qCTSingleton<qCDebugDrawFlagsMgr>::_GrabPointer(), &r);
    EXPECT_EQ(_Keys(r), "264442687-WorldOBox 264442688-Graphic 264442689-Light 264442690-Sound ");
    EXPECT_STREQ(r.m_vFlags[0].m_sIcon.m_sz, "");
    EXPECT_STREQ(r.m_vFlags[1].m_sIcon.m_sz, "Editor/Icon/icon_geometry.png");
    EXPECT_STREQ(r.m_vFlags[2].m_sIcon.m_sz, "Editor/Icon/icon_omnilight.png");
    EXPECT_STREQ(r.m_vFlags[3].m_sIcon.m_sz, "Editor/Icon/speaker-yellow.png");

    qCDebugDrawInfo const oInfo;
    EXPECT_FALSE(oInfo.HasFlag(qSDebugDrawFlag::WorldOBox));
    // The switch is changed directly in the registry, and the same oInfo sees it because HasFlag
    // looks the key up on each call.
    r._FindFlag(qSDebugDrawFlag::WorldOBox)->m_bActive = true;
    EXPECT_TRUE(oInfo.HasFlag(qSDebugDrawFlag::WorldOBox));
    EXPECT_FALSE(oInfo.HasFlag(12345));

    // Shuts down early to check the emptied registry; TearDown then runs the same shut-down again
    // on empty vectors.
    qCGlobalFunction::InvokeAll(false, 1750, 1750);
    EXPECT_EQ(r.m_viKeys.GetLength(), 0u);
    EXPECT_EQ(r.m_vFlags.GetLength(), 0u);
    EXPECT_FALSE(oInfo.HasFlag(qSDebugDrawFlag::WorldOBox));
}

TEST_F(qDebugDrawFlags, RegistrationKeepsKeysAndFlagsAligned)
{
    qCDebugDrawFlagsMgr& r = g_oDebugDrawFlagMgr;
    r._FindFlag(qSDebugDrawFlag::Light)->m_bActive = true;
    qCDebugDrawFlag& roAgain = r.RegisterFlag(qSDebugDrawFlag::Light, "Lights"_qs, "icon.png"_qs);
    // The same address as entry 2 shows that the existing flag was updated in place, not appended
    // again.
    EXPECT_EQ(&roAgain, &r.m_vFlags[2]);
    EXPECT_EQ(_Keys(r), "264442687-WorldOBox 264442688-Graphic 264442689+Lights 264442690-Sound ");
    EXPECT_STREQ(roAgain.m_sIcon.m_sz, "icon.png");

    r.UnregisterFlag(qSDebugDrawFlag::Graphic);
    // An unknown key must leave the other entries alone.
    r.UnregisterFlag(777);
    EXPECT_EQ(_Keys(r), "264442687-WorldOBox 264442689+Lights 264442690-Sound ");
    // Starts at a value that is not the answer, so the check proves the index was written.
    // Removing Graphic moved Sound from 3 to 2.
    unsigned int uIndex = 9;
    EXPECT_EQ(r._FindFlag(qSDebugDrawFlag::Sound, &uIndex), &r.m_vFlags[2]);
    EXPECT_EQ(uIndex, 2u);
    EXPECT_EQ(r._FindFlag(qSDebugDrawFlag::Graphic), nullptr);

    // A flag without a name is present, not registered; its switch still counts as active.
    r.RegisterFlag(5, qCTStr<char>(), qCTStr<char>()).m_bActive = true;
    EXPECT_FALSE(r.IsFlagRegistered(5));
    EXPECT_TRUE(r.IsFlagActive(5));
    // The switch is on, but HasFlag also asks for a name.
    EXPECT_FALSE(qCDebugDrawInfo().HasFlag(5));
    EXPECT_TRUE(r.IsFlagRegistered(qSDebugDrawFlag::Sound));
    EXPECT_FALSE(r.IsFlagActive(qSDebugDrawFlag::Sound));
}

TEST_F(qDebugDrawFlags, OnlyTheGlobalRegistryIsTheSingletonUnlessAnotherIsBuilt)
{
    qCDebugDrawFlagsMgr** const ppSingle = qCTSingleton<qCDebugDrawFlagsMgr>::_GrabPointer();
    {
        // Copying must neither take the singleton pointer nor, when the copy is destroyed, clear
        // it.
        qCDebugDrawFlagsMgr const oCopy(g_oDebugDrawFlagMgr);
        EXPECT_EQ(*ppSingle, &g_oDebugDrawFlagMgr);
        EXPECT_EQ(_Keys(oCopy), _Keys(g_oDebugDrawFlagMgr));
    }
    EXPECT_EQ(*ppSingle, &g_oDebugDrawFlagMgr) << "a copy's end leaves it";
    {
        // A default-constructed registry does take the pointer over.
        qCDebugDrawFlagsMgr const oOther;
        EXPECT_EQ(*ppSingle, &oOther);
    }
    // Its destruction leaves the pointer null and does not bring the global registry back. The
    // test has to restore it, or TearDown and the later tests would find no registry.
    EXPECT_EQ(*ppSingle, nullptr);
    *ppSingle = &g_oDebugDrawFlagMgr;
}

TEST_F(qDebugDrawFlags, EditorCallbacksReadTheFlagAndTellTheChange)
{
    qCDebugDrawFlag& roLight = *g_oDebugDrawFlagMgr._FindFlag(qSDebugDrawFlag::Light);
    qCRecSubject oSubject;
    // Points the subject at the live flag in the registry, with the flag's own meta class so that
    // the type check passes.
    oSubject.Set(&roLight, *qCTRegisterClass<qCDebugDrawFlag>::ms_pMetaClass, nullptr, 0, nullptr, 0xFFFFFFFFu);
    EXPECT_STREQ(qCDebugDrawFlag::Ui_GetLabelCb(oSubject).m_sz, "Light");
    EXPECT_STREQ(qCDebugDrawFlag::Ui_GetIconCb(oSubject).m_sz, "Editor/Icon/icon_omnilight.png");
    EXPECT_TRUE(qCDebugDrawFlag::Ui_GetVisibleCb(oSubject));
    // Only the name is emptied, which shows that visibility depends on it and not on the switch or
    // icon.
    roLight.m_sName = qCTStr<char>();
    EXPECT_FALSE(qCDebugDrawFlag::Ui_GetVisibleCb(oSubject));
    EXPECT_FALSE(qCDebugDrawFlag::Ui_GetVisibleCb(qCRecSubject())) << "not a flag";

    struct qSWatcher
    {
        int m_iCalls = 0;
        void OnModified(qCRecSubject const&, qCRecSubject const& a_roChanged, qSMemberNotificationCause::EType)
        {
            // A call with a value adds 1 and one without adds 100, so a total of 1 proves a single
            // call that carried the changed subject.
            m_iCalls += a_roChanged.m_oValue.GetValuePtr() != nullptr ? 1 : 100;
        }
    } oWatcher;
    qCDebugDrawFlagsMgr::Ui_FlagModifiedNotification(oSubject, oSubject, qSMemberNotificationCause::Edit);   // no callback yet
    g_oDebugDrawFlagMgr.m_oModifiedCallback = qCDebugDrawFlagsMgr::tModifiedCall(&oWatcher, &qSWatcher::OnModified);
    qCDebugDrawFlagsMgr::Ui_FlagModifiedNotification(oSubject, oSubject, qSMemberNotificationCause::Edit);
    // The callback must be reset before oWatcher goes out of scope: the global registry outlives
    // it, and clearing the flags does not touch the callback.
    g_oDebugDrawFlagMgr.m_oModifiedCallback = qCDebugDrawFlagsMgr::tModifiedCall();
    EXPECT_EQ(oWatcher.m_iCalls, 1);
}

TEST_F(qDebugDrawFlags, ALoadTakesSwitchesAndKeepsKeysUnique)
{
    // Saved: the built-ins with Graphic on, an unknown key 42 on.
    qCDebugDrawFlagsMgr oSaved(g_oDebugDrawFlagMgr);
    // oSaved is a copy, so these edits leave the global registry's flags as they were.
    oSaved._FindFlag(qSDebugDrawFlag::Graphic)->m_bActive = true;
    oSaved.RegisterFlag(42, "Mine"_qs, qCTStr<char>()).m_bActive = true;
    std::string const sFile = qTestSaveText(oSaved);

    // Loaded into a registry where Light is on and Sound is gone.
    qCDebugDrawFlagsMgr oLoaded(g_oDebugDrawFlagMgr);
    oLoaded._FindFlag(qSDebugDrawFlag::Light)->m_bActive = true;
    oLoaded.UnregisterFlag(qSDebugDrawFlag::Sound);
    ASSERT_TRUE(qTestLoadText(sFile, oLoaded));
    // Light was on but is stored off, so it turns off. Sound's key was removed, so it comes back
    // at the end without a name, followed by 42.
    EXPECT_EQ(_Keys(oLoaded), "264442687-WorldOBox 264442688+Graphic 264442689-Light 264442690- 42+ ");
    EXPECT_FALSE(oLoaded.IsFlagRegistered(42)) << "names are not stored";
    EXPECT_TRUE(oLoaded.IsFlagActive(42));

    // Again, and with a key twice in the data: each key once, the last switch read.
    std::string const sTwice = qTestReplace(sFile, "i|Vector[4]=42", "i|Vector[4]=264442687");
    // The data now holds WorldOBox first as off and again in the fifth place as on, so it ends on.
    // Key 42 is no longer in the data and keeps the switch from the previous load.
    ASSERT_TRUE(qTestLoadText(sTwice, oLoaded));
    EXPECT_EQ(_Keys(oLoaded), "264442687+WorldOBox 264442688+Graphic 264442689-Light 264442690- 42+ ");
}

TEST_F(qDebugDrawFlags, BadDataFailsTheLoadAndChangesNothing)
{
    unsigned int const uLight = qSDebugDrawFlag::Light;
    {
        // The numbers are read in stored order: 2 keys, Light and 42, then 2 flags with both
        // switches on. This good run shows that the failures below come from the data and not from
        // the loader.
        qMathSerTest::qCScriptedLoader oGood{2, uLight, 42, 2, 1, 1};
        qCDebugDrawFlagsMgr oLoaded(g_oDebugDrawFlagMgr);
        ASSERT_TRUE(oLoaded.Serialize(oGood));
        EXPECT_EQ(_Keys(oLoaded), "264442687-WorldOBox 264442688-Graphic 264442689+Light 264442690-Sound 42+ ");
    }
    struct
    {
        // Each case follows the layout of the good run. The first two can be read to the end and
        // fail on unequal counts, as with 3 keys against 2 flags; the other three fail while a
        // vector is being read.
        char const* szCase;
        qMathSerTest::qCScriptedLoader oLoader;
    } aCases[] = {
        {"more keys than flags", {3, uLight, 42, 7, 2, 1, 1}},
        {"fewer keys than flags", {1, uLight, 2, 1, 1}},
        {"a count above 1000000", {1000001, uLight}},
        {"cut in the keys", {2, uLight}},
        {"cut in the flags", {2, uLight, 42, 2, 1}},
    };
    // Taken by non-const reference because Serialize needs a loader it may change.
    for (auto& c : aCases)
    {
        qCDebugDrawFlagsMgr oLoaded(g_oDebugDrawFlagMgr);
        EXPECT_FALSE(oLoaded.Serialize(c.oLoader)) << c.szCase;
        // Each case starts from a fresh copy of the global registry, so equal text means that
        // nothing was merged before the failure.
        EXPECT_EQ(_Keys(oLoaded), _Keys(g_oDebugDrawFlagMgr)) << c.szCase;
    }
}
