// Positioning-node auto detect: what it publishes and switches, in which
// order, as the count of detected nodes changes step by step; deactivation;
// settings of minor 0 without a detector.
#include "Common/GameEntity/qEntityCpntGpn_testutil.h"

#include "Common/GameEntity/qEntityCpntGpnAutoDetect.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace qEntityCpntGpnAutoDetectTest
{
// Logs the auto detect's own signals into the recorders' log.
struct AutoDetectEar
{
    void Count(qCEntityValueUnion const& a_ro)
    {
        g_vsEntityTestLog.push_back(a_ro.m_eType == qCEntityValueUnion::Int ? "int " + std::to_string(a_ro.m_iValue) : "int?");
    }
    void Detected(qCEntityValueUnion const& a_ro)
    {
        g_vsEntityTestLog.push_back(a_ro.m_eType == qCEntityValueUnion::Bool ? (a_ro.m_bValue ? "bool true" : "bool false") : "bool?");
    }
    void Change(bool a_b) { g_vsEntityTestLog.push_back(a_b ? "change true" : "change false"); }
    void Nodes(qCTVector<qCGlobalPositioningNode const*>& a_rv, qSTime const&)
    {
        g_vsEntityTestLog.push_back("nodes " + std::to_string(a_rv.GetLength()));
    }
};

// A sentry with a detector (within 5) and an auto detect switching two
// recorders, and three targets parked far away.
struct AutoDetectField
{
    explicit AutoDetectField(bool a_bDetector = true)
    {
        qCEntitySettings& ro = m_oWorld.AddKind("Sentry");
        qCEntityCpntGpnDetectorSettings* const pDet = qCGpnTestWorld::AddCpnt<qCEntityCpntGpnDetectorSettings>(ro, "Det");
        pDet->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(5.0f);
        qEntityTestAddRecorder(ro, "OnChange");
        qEntityTestAddRecorder(ro, "While");
        qCEntityCpntGpnAutoDetectSettings* const p = qCGpnTestWorld::AddCpnt<qCEntityCpntGpnAutoDetectSettings>(ro, "Auto");
        if (a_bDetector)
            p->m_oDetectorPicker.m_oCpntName.SetName("Det"_qs);
        p->m_oOnChangePicker.m_oCpntName.SetName("OnChange"_qs);
        p->m_oWhileDetectedPicker.m_oCpntName.SetName("While"_qs);
        qCEntitySettings& roTarget = m_oWorld.AddGpnKind("Target", 0.5f);
        m_oWorld.Start();
        // Targets first: their nodes make the root the detector binds to.
        for (int i = 0; i < 3; ++i)
            m_apTargets[i] = m_oWorld.Spawn(roTarget, qCVec3(100.0f, 0.0f, 0.0f));
        m_pSentry = m_oWorld.Spawn(ro, qCVec3());
        m_pAuto = qCGpnTestWorld::Cpnt<qCEntityCpntGpnAutoDetect>(*m_pSentry, "Auto");
        qEntityTestCpnt(*m_pSentry, "OnChange")->m_bOneShot = true;   // each request shows as on, off
        m_pAuto->m_oCountValueSignal.Add(&m_oEar, &AutoDetectEar::Count);
        m_pAuto->m_oDetectedValueSignal.Add(&m_oEar, &AutoDetectEar::Detected);
        m_pAuto->m_oDetectedChangeSignal.Add(&m_oEar, &AutoDetectEar::Change);
        m_pAuto->m_oDetectedsSignal.Add(&m_oEar, &AutoDetectEar::Nodes);
        qEntityTestTakeLog();
    }
    // The first a_uNear targets come near, the others go away; then one step.
    std::vector<std::string> StepWith(unsigned int a_uNear)
    {
        for (unsigned int u = 0; u < 3; ++u)
            m_apTargets[u]->SetPosition(u < a_uNear ? qCVec3(0.0f, 0.0f, 1.0f + static_cast<float>(u)) : qCVec3(100.0f, 0.0f, 0.0f));
        m_oWorld.Step();
        return qEntityTestTakeLog();
    }

    qCGpnTestWorld m_oWorld;
    AutoDetectEar m_oEar;
    qCEntity* m_pSentry = nullptr;
    qCEntity* m_apTargets[3] = {};
    qCEntityCpntGpnAutoDetect* m_pAuto = nullptr;
};

typedef std::vector<std::string> tAutoLog;
} // namespace qEntityCpntGpnAutoDetectTest

using namespace qEntityCpntGpnAutoDetectTest;

TEST(qEntityCpntGpnAutoDetect, CountsPublishAndSwitchInOrder)
{
    AutoDetectField f;
    EXPECT_EQ(f.StepWith(0), tAutoLog());
    EXPECT_EQ(f.StepWith(2), (tAutoLog{"nodes 2", "int 2", "change true", "bool true", "on OnChange", "off OnChange", "on While"}));
    EXPECT_EQ(f.StepWith(3), (tAutoLog{"nodes 3", "int 3"}));
    EXPECT_EQ(f.StepWith(3), (tAutoLog{"nodes 3"}));   // steady: only the nodes signal
    EXPECT_EQ(f.StepWith(0), (tAutoLog{"int 0", "change false", "bool false", "on OnChange", "off OnChange", "off While"}));
    EXPECT_EQ(f.m_pAuto->m_uDetectedCount, 0u);
    // Deactivating while detecting: the while-detected component goes, 0 and
    // false are published, the change signal stays silent.
    f.StepWith(1);
    qIEntityCpnt::SafeDeactivate(f.m_pAuto);
    EXPECT_EQ(qEntityTestTakeLog(), (tAutoLog{"off While", "int 0", "bool false"}));
    EXPECT_EQ(f.StepWith(2), tAutoLog());   // no step while inactive
    qIEntityCpnt::SafeActivate(f.m_pAuto);
    EXPECT_EQ(qEntityTestTakeLog(), (tAutoLog{"int 0", "bool false"}));
    EXPECT_EQ(f.m_pAuto->GrabValueSignal(265455237), &f.m_pAuto->m_oDetectedValueSignal);
    EXPECT_EQ(f.m_pAuto->GrabValueSignal(265455238), &f.m_pAuto->m_oCountValueSignal);
    EXPECT_EQ(f.m_pAuto->GrabValueSignal(static_cast<int>(qIEntityCpnt::c_uIsActiveValueId)), &f.m_pAuto->m_oIsActiveValue);
}

namespace qEntityCpntGpnAutoDetectTest
{
// Turns the auto detect off from one of its own signals, as level logic may.
struct AutoDetectSwitchOff
{
    qCEntityCpntGpnAutoDetect* m_pAuto = nullptr;
    void Off(bool) { qIEntityCpnt::SafeDeactivate(m_pAuto); }
    void OffOnValue(qCEntityValueUnion const& a_ro)
    {
        if (a_ro.m_bValue)
            qIEntityCpnt::SafeDeactivate(m_pAuto);
    }
};
} // namespace qEntityCpntGpnAutoDetectTest

// Turned off by a listener of its first detection, it leaves as inactive
// ones do: nothing switched on after its own deactivation switched it off.
TEST(qEntityCpntGpnAutoDetect, TurnedOffByItsOwnDetectionItLeavesNothingOn)
{
    for (bool bFromValue : {false, true})
    {
        SCOPED_TRACE(bFromValue);
        AutoDetectField f;
        AutoDetectSwitchOff oSwitch{f.m_pAuto};
        if (bFromValue)
            f.m_pAuto->m_oDetectedValueSignal.Add(&oSwitch, &AutoDetectSwitchOff::OffOnValue);
        else
            f.m_pAuto->m_oDetectedChangeSignal.Add(&oSwitch, &AutoDetectSwitchOff::Off);
        f.StepWith(2);
        EXPECT_FALSE(f.m_pAuto->IsActivated());
        EXPECT_FALSE(qEntityTestCpnt(*f.m_pSentry, "While")->IsActivated());
        EXPECT_EQ(f.m_pAuto->m_uDetectedCount, 0u);
        f.StepWith(2);
        EXPECT_FALSE(qEntityTestCpnt(*f.m_pSentry, "While")->IsActivated());
    }
}

TEST(qEntityCpntGpnAutoDetect, StepsAfterTheNodesHaveMoved)
{
    // Nodes step at 100, the auto detect at 50: a target moved in this step is seen in this step.
    AutoDetectField f;
    EXPECT_EQ(f.StepWith(1).front(), "nodes 1");
    EXPECT_EQ(f.m_pAuto->m_uDetectedCount, 1u);
}

TEST(qEntityCpntGpnAutoDetect, MinorZeroHasNoDetector)
{
    qCEntityCpntGpnAutoDetectSettings* const pSource =
        qCTRegisterClass<qCEntityCpntGpnAutoDetectSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntGpnAutoDetectSettings>();
    pSource->m_oDetectorPicker.m_oCpntName.SetName("Det"_qs);
    pSource->m_oOnChangePicker.m_oCpntName.SetName("A"_qs);
    pSource->m_oWhileDetectedPicker.m_oCpntName.SetName("B"_qs);
    for (unsigned int uMinor : {0u, 1u})
    {
        std::string s;
        {
            qSGpnTestOlderMinor<qCEntityCpntGpnAutoDetectSettings> oOlder(uMinor);
            s = qTestSaveText(*pSource);
        }
        qCEntityCpntGpnAutoDetectSettings* const p =
            qCTRegisterClass<qCEntityCpntGpnAutoDetectSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntGpnAutoDetectSettings>();
        ASSERT_TRUE(qTestLoadText(s, *p));
        EXPECT_EQ(p->m_oDetectorPicker.m_oCpntName.m_uId != 0, uMinor == 1);
        EXPECT_STREQ(p->m_oWhileDetectedPicker.m_oCpntName.m_sName.m_sz, "B");
        qISerializer::_DestroyObject(p);
    }
    qISerializer::_DestroyObject(pSource);

    AutoDetectField f(false);
    EXPECT_EQ(f.m_pAuto->m_pDetector, nullptr);
    EXPECT_EQ(f.StepWith(2), tAutoLog());
    EXPECT_EQ(f.m_pAuto->m_uDetectedCount, 0u);
}

// The detected list is kept from step to step: a steady step allocates nothing.
TEST(qEntityCpntGpnAutoDetect, ASteadyStepAllocatesNothing)
{
    AutoDetectField f;
    f.StepWith(3);
    f.StepWith(3);
    uint64_t const uBefore = g_sTotalAlloc.load();
    for (int i = 0; i < 3; ++i)
        f.m_oWorld.Step();
    EXPECT_EQ(g_sTotalAlloc.load(), uBefore);
    EXPECT_EQ(qEntityTestTakeLog(), (tAutoLog{"nodes 3", "nodes 3", "nodes 3"}));
}
