// Entities: the lifecycle of their components, inherited settings, the
// activation protocol, the fixed steps of the scene context, names and the
// stored formats.
#include "Common/GameEntity/qGameEntity_testutil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "Common/GameEntity/qEntityCpntGameUi_testutil.h"
#include "Common/Reflection/qEnumMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qSubject.h"
#include "Common/Reflection/qVariant_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

qIMPLEMENT_CLASS(qCEntityTestRecorderSettings);
qIMPLEMENT_CLASS(qCEntityTestRecorder);
qIMPLEMENT_CLASS(qCEntityTestPublisherSettings);
qIMPLEMENT_CLASS(qCEntityTestPublisher);

namespace
{
testing::Environment* const s_pEntityStartUp = testing::AddGlobalTestEnvironment(new qCEntityReflectionStartUp);

using tLog = std::vector<std::string>;

// Counts the destroy signals of the entities it is added to.
struct DestroyCounter
{
    int* m_pi;
    void On(qCEntity&) { ++*m_pi; }
};

struct EntityFixture : ::testing::Test
{
    EntityFixture() { g_vsEntityTestLog.clear(); }
    qCEntityTestRecorder* Cpnt(qCEntity& a_ro, char const* a_szName) { return qEntityTestCpnt(a_ro, a_szName); }

    qSEntityTestWarnings m_oWarnings;
    qCEntityTestScene m_oScene;
};
} // namespace

TEST_F(EntityFixture, LifecycleOfTheComponents)
{
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Door");
    qCEntitySettings& roSettings = roGo.GrabEntitySettings();
    qEntityTestAddRecorder(roSettings, "A", true);
    qEntityTestAddRecorder(roSettings, "B");
    qEntityTestAddRecorder(roSettings, "Off")->m_bEnabled = false;
    m_oScene.RegisterAll();
    ASSERT_TRUE(roSettings.IsAllResolved());

    qCEntitySpawnData oData;
    oData.m_v3Position = qCVec3(1.0f, 0.0f, 2.0f);
    oData.m_v3Direction = qCVec3(1.0f, 0.0f, 0.0f);
    qCEntity* const pEntity = m_oScene.Spawn(roSettings, oData);
    EXPECT_TRUE(pEntity->IsReady());
    EXPECT_EQ(qEntityTestTakeLog(), (tLog{"init A", "init B", "link A", "link B", "on A"}));
    EXPECT_EQ(pEntity->m_vpCpnts.GetLength(), 2u);
    EXPECT_EQ(pEntity->m_oNode.GetParent(), &m_oScene.GrabSceneGraph().GrabRootNode());
    qCQuaternion const& q = pEntity->GetOrientation();
    EXPECT_NEAR(q.m_fY, std::sin(0.7853982f), 1e-5f);
    EXPECT_NEAR(q.m_fW, std::cos(0.7853982f), 1e-5f);
    EXPECT_EQ(pEntity->GetPosition(), qCVec3(1.0f, 0.0f, 2.0f));

    int iDestroySignals = 0;
    DestroyCounter oCounter{&iDestroySignals};
    pEntity->m_oDestroySignal.Add(&oCounter, &DestroyCounter::On);
    pEntity->DestroyEntity();
    pEntity->DestroyEntity();                              // the second message finds the relay cleared
    EXPECT_EQ(m_oScene.m_oMessenger.GetCount(), 2u);
    m_oScene.Frame(0.03f);
    EXPECT_EQ(qEntityTestTakeLog(), (tLog{"off A", "unlink A", "unlink B", "destroy A", "destroy B"}));
    EXPECT_EQ(iDestroySignals, 1);
    EXPECT_TRUE(m_oScene.m_pContext->GrabSpawner().IsEmpty());
    EXPECT_EQ(m_oScene.m_oMessenger.GetCount(), 0u);
}

TEST_F(EntityFixture, InheritanceOrderAndOverrides)
{
    // A <- (B, C), B <- D; written before their parents, resolved at post-registration.
    qCEntitySettingsGo& roA = m_oScene.AddSettingsGo("A");
    qCEntitySettingsGo& roB = m_oScene.AddSettingsGo("B");
    qCEntitySettingsGo& roC = m_oScene.AddSettingsGo("C");
    qCEntitySettingsGo& roD = m_oScene.AddSettingsGo("D");
    qCEntityTestScene::AddParent(roA, "B");
    qCEntityTestScene::AddParent(roA, "C");
    qCEntityTestScene::AddParent(roB, "D");
    qEntityTestAddRecorder(roA.GrabEntitySettings(), "Door");
    qEntityTestAddRecorder(roB.GrabEntitySettings(), "Door");      // overridden by A's
    qEntityTestAddRecorder(roB.GrabEntitySettings(), "Bx");
    qEntityTestAddRecorder(roB.GrabEntitySettings(), nullptr);     // unnamed: always inherited
    qEntityTestAddRecorder(roD.GrabEntitySettings(), "Dx");
    qEntityTestAddRecorder(roD.GrabEntitySettings(), "Dx");        // same id in one parent: both taken
    qEntityTestAddRecorder(roC.GrabEntitySettings(), "Cx");
    qEntityTestAddRecorder(roC.GrabEntitySettings(), "Bx");        // overridden by B's
    m_oScene.RegisterAll();
    ASSERT_TRUE(roA.GetEntitySettings().IsAllResolved());
    std::string s;
    qCTVector<qIEntityCpntSettings const*> const& rvAll = roA.GetEntitySettings().GetAllEntityCpntSettings();
    for (unsigned int u = 0; u < rvAll.GetLength(); ++u)
        s += (rvAll[u]->GetCpntId().m_uId ? std::string(rvAll[u]->GetCpntId().m_sName.m_sz) : std::string("-")) + " ";
    EXPECT_EQ(s, "Door Bx - Dx Dx Cx ");
}

TEST_F(EntityFixture, ActivationRequestsDuringASwitch)
{
    // Each case: what A does from its own hooks, the log of one SafeActivate(A), the final state.
    struct
    {
        char const* m_szCase;
        std::function<void(qCEntityTestRecorder&)> m_fOnActivate;
        std::function<void(qCEntityTestRecorder&)> m_fOnDeactivate;
        bool m_bOneShot;
        tLog m_vLog;
        bool m_bActive;
    } const aCases[] = {
        {"plain", nullptr, nullptr, false, {"on A"}, true},
        {"deactivate then activate during activation",
         [](qCEntityTestRecorder& a_ro) {
             if (a_ro.m_uPendingDeactivations == 0 && g_vsEntityTestLog.size() == 1)
             {
                 qIEntityCpnt::SafeDeactivate(&a_ro);
                 qIEntityCpnt::SafeActivate(&a_ro);
             }
         },
         nullptr, false, {"on A", "off A", "on A"}, true},
        {"one-shot", nullptr, nullptr, true, {"on A", "off A"}, false},
        {"activate from its own deactivation", nullptr,
         [](qCEntityTestRecorder& a_ro) {
             if (g_vsEntityTestLog.size() == 2)
                 qIEntityCpnt::SafeActivate(&a_ro);
         },
         true, {"on A", "off A", "on A", "off A"}, false},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szCase);
        qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo(r.m_szCase);
        qEntityTestAddRecorder(roGo.GrabEntitySettings(), "A");
        if (!roGo.IsGameRegistered())
        {
            roGo.SetScene(&m_oScene);
            roGo.OnGameRegister();
        }
        qCEntity* const p = m_oScene.Spawn(roGo.GrabEntitySettings(), qCEntitySpawnData());
        qCEntityTestRecorder* const pA = Cpnt(*p, "A");
        ASSERT_NE(pA, nullptr);
        pA->m_fOnActivate = r.m_fOnActivate;
        pA->m_fOnDeactivate = r.m_fOnDeactivate;
        pA->m_bOneShot = r.m_bOneShot;
        g_vsEntityTestLog.clear();
        qIEntityCpnt::SafeActivate(pA);
        EXPECT_EQ(qEntityTestTakeLog(), r.m_vLog);
        EXPECT_EQ(pA->IsActivated(), r.m_bActive);
        EXPECT_EQ(pA->m_uPendingActivations + pA->m_uPendingDeactivations, 0u);
        m_oScene.m_pContext->GrabSpawner().DespawnAll();
        roGo.OnGameUnregister();
        g_vsEntityTestLog.clear();
    }
}

// A component going off in the stopping pass must not switch on one the pass
// has already passed: that one would stay in its update phases once freed.
TEST_F(EntityFixture, StoppingPassSwitchesNothingOn)
{
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Stopping");
    qCEntitySettings& roSettings = roGo.GrabEntitySettings();
    qEntityTestAddRecorder(roSettings, "A", true);
    qEntityTestAddRecorder(roSettings, "B", true);
    m_oScene.RegisterAll();
    qCEntity* const p = m_oScene.Spawn(roSettings, qCEntitySpawnData());
    qCEntityTestRecorder* const pA = Cpnt(*p, "A");
    Cpnt(*p, "B")->m_fOnDeactivate = [pA](qCEntityTestRecorder&) { qIEntityCpnt::SafeActivate(pA); };
    qEntityTestTakeLog();
    p->DestroyEntity();
    m_oScene.Frame(0.03f);
    EXPECT_EQ(qEntityTestTakeLog(), (tLog{"off A", "off B", "unlink A", "unlink B", "destroy A", "destroy B"}));
}

// A component may despawn its own entity at once (a game call reaching its
// spawner's "Sc_Despawn"): the entity goes, destroy signal included, but its
// components live on, stopped, until their code has returned and the next
// processing frees them; one that joined a phase meanwhile has left it.
TEST_F(EntityFixture, AComponentDespawningItsOwnEntityOutlivesItsCode)
{
    struct
    {
        char const* m_szCase;
        bool m_bFromUpdate;
    } const aCases[] = {{"from its activation", false}, {"from its fixed step", true}};
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Self");
    qEntityTestAddRecorder(roGo.GrabEntitySettings(), "A", false, 2, 3);
    qEntityTestAddRecorder(roGo.GrabEntitySettings(), "B", true, 2, 3);
    m_oScene.RegisterAll();
    m_oScene.GameStart();
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szCase);
        qCEntity* const p = m_oScene.Spawn(roGo.GrabEntitySettings(), qCEntitySpawnData());
        qCEntityTestRecorder* const pA = Cpnt(*p, "A");
        int iDestroySignals = 0;
        DestroyCounter oCounter{&iDestroySignals};
        p->m_oDestroySignal.Add(&oCounter, &DestroyCounter::On);
        qCSpawner& roSpawner = m_oScene.m_pContext->GrabSpawner();
        std::function<void(qCEntityTestRecorder&)> const fDespawn = [&](qCEntityTestRecorder& a_ro) {
            roSpawner.DespawnAll();
            EXPECT_TRUE(roSpawner.IsEmpty());
            EXPECT_EQ(iDestroySignals, 1);
            a_ro.Log("after");                              // its own object is still there
        };
        if (r.m_bFromUpdate)
            Cpnt(*p, "B")->m_fOnUpdate = fDespawn;
        else
            pA->m_fOnActivate = fDespawn;
        g_vsEntityTestLog.clear();
        if (r.m_bFromUpdate)
            m_oScene.Frame(0.03f);
        else
            qIEntityCpnt::SafeActivate(pA);
        tLog const vLog = qEntityTestTakeLog();
        ASSERT_FALSE(vLog.empty());
        EXPECT_EQ(std::count(vLog.begin(), vLog.end(), "destroy A"), r.m_bFromUpdate ? 1 : 0);
        EXPECT_NE(std::find(vLog.begin(), vLog.end(), r.m_bFromUpdate ? "after B" : "after A"), vLog.end());
        m_oScene.Frame(0.03f);
        EXPECT_EQ(qEntityTestTakeLog(), r.m_bFromUpdate ? tLog{} : (tLog{"destroy A", "destroy B"}));
        EXPECT_EQ(m_oScene.m_pContext->m_oStepUpdateScheduler.FindSingleStepByPriorityAndId(3, 207651628), nullptr);
    }
    m_oScene.GameStop();
}

TEST_F(EntityFixture, OneShotCycleThroughPickersIsCapped)
{
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Cycle");
    qCEntitySettings& roSettings = roGo.GrabEntitySettings();
    qEntityTestAddRecorder(roSettings, "A")->m_oOnActivatePicker.m_oCpntName.SetName("B"_qs);
    qEntityTestAddRecorder(roSettings, "B")->m_oOnActivatePicker.m_oCpntName.SetName("A"_qs);
    m_oScene.RegisterAll();
    qCEntity* const p = m_oScene.Spawn(roSettings, qCEntitySpawnData());
    Cpnt(*p, "A")->m_bOneShot = true;
    Cpnt(*p, "B")->m_bOneShot = true;
    qIEntityCpnt::SafeActivate(Cpnt(*p, "A"));
    EXPECT_GE(g_uEntityTestWarnings, 1u);
    // Bounded by the nesting cap rather than by the stack.
    EXPECT_LE(g_vsEntityTestLog.size(), 3u * qIEntityCpnt::c_uMaxNestedSwitches);
    EXPECT_EQ(Cpnt(*p, "A")->m_uPendingActivations + Cpnt(*p, "B")->m_uPendingActivations, 0u);
}

TEST_F(EntityFixture, FixedStepsOfOneFrame)
{
    struct
    {
        float m_fDelta;
        float m_fSceneFactor;
        std::vector<float> m_vSteps;
        float m_fPrePost;
    } const aCases[] = {
        {0.25f, 1.0f, {0.04f, 0.04f, 0.02f}, 0.1f},
        {0.08f, 1.0f, {0.04f, 0.04f}, 0.08f},
        {0.03f, 1.0f, {0.03f}, 0.03f},
        {0.5f, 2.0f, {0.04f, 0.04f, 0.04f, 0.04f, 0.04f}, 0.2f},
    };
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Stepper");
    qEntityTestAddRecorder(roGo.GrabEntitySettings(), "S", true, 7, 5);
    m_oScene.RegisterAll();
    m_oScene.GameStart();
    qCEntity* const p = m_oScene.Spawn(roGo.GrabEntitySettings(), qCEntitySpawnData());
    // One step per phase and priority, keyed by the component class.
    EXPECT_NE(m_oScene.m_pContext->m_oStepUpdateScheduler.FindSingleStepByPriorityAndId(5, 207651628), nullptr);
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_fDelta);
        m_oScene.SetTimeScale(r.m_fSceneFactor);
        g_vsEntityTestLog.clear();
        m_oScene.Frame(r.m_fDelta / r.m_fSceneFactor);
        tLog const v = qEntityTestTakeLog();
        ASSERT_EQ(v.size(), r.m_vSteps.size() + 2);
        float fPre = 0.0f, fT0 = 0.0f;
        std::sscanf(v.front().c_str(), "pre %f@%f", &fPre, &fT0);
        EXPECT_NEAR(fPre, r.m_fPrePost, 1e-5f);
        for (unsigned int u = 0; u < r.m_vSteps.size(); ++u)
        {
            float fStep = 0.0f, fT = 0.0f;
            std::sscanf(v[u + 1].c_str(), "step %f@%f", &fStep, &fT);
            EXPECT_NEAR(fStep, r.m_vSteps[u], 1e-5f);
            EXPECT_NEAR(fT, fT0 + 0.04f * static_cast<float>(u), 1e-4f);
        }
        EXPECT_EQ(v.back().substr(0, 4), "post");
    }
    // A factor so large that no step changes the remainder ends the loop
    // there: the rest goes in one last step, instead of looping for ever.
    for (float const fFactor : {1e30f, INFINITY})
    {
        SCOPED_TRACE(fFactor);
        m_oScene.SetTimeScale(fFactor);
        g_vsEntityTestLog.clear();
        m_oScene.Frame(0.03f);
        EXPECT_EQ(qEntityTestTakeLog().size(), 3u);
    }
    // The entity's own factor scales what its components get.
    m_oScene.SetTimeScale(1.0f);
    p->SetTimeFactor(0.5f);
    g_vsEntityTestLog.clear();
    m_oScene.Frame(0.03f);
    EXPECT_EQ(qEntityTestTakeLog().front().substr(0, 10), "pre 0.015@");
    // A zero-delta frame of the context still runs one step of 0.
    g_vsEntityTestLog.clear();
    qSTime t;
    m_oScene.m_pContext->PreGameUpdate(t);
    EXPECT_EQ(qEntityTestTakeLog().size(), 3u);
    m_oScene.m_pContext->GrabSpawner().DespawnAll();
    // The last one to leave takes the step with it.
    EXPECT_EQ(m_oScene.m_pContext->m_oStepUpdateScheduler.FindSingleStepByPriorityAndId(5, 207651628), nullptr);
    m_oScene.GameStop();
}

TEST_F(EntityFixture, SetNameGivesTheNextFreeName)
{
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Names");
    qCEntitySettings& roSettings = roGo.GrabEntitySettings();
    // A digit run wider than any number keeps its width, and the next
    // number after it must not come out as a shorter name that is taken too.
    std::string const sWide = "W" + std::string(40, '0'), sWideNext = "W" + std::string(39, '0') + "1";
    std::string const sShort = "W" + std::string(31, '0');
    for (char const* sz : {"Door07", "Door9", "Timer", "X_", "No Name", "42", sWide.c_str(), sShort.c_str()})
        qEntityTestAddRecorder(roSettings, sz);
    m_oScene.RegisterAll();
    struct
    {
        char const* m_szIn;
        char const* m_szOut;
    } const aCases[] = {{"Door07", "Door08"}, {"Door9", "Door10"}, {"Timer", "Timer_1"}, {"X_", "X_1"},      {"", "No Name_1"},
                        {"Free", "Free"},     {"42", "43"},        {sWide.c_str(), sWideNext.c_str()}};
    for (auto const& r : aCases)
    {
        qCEntityTestRecorderSettings* const p = qEntityTestAddRecorder(roSettings, nullptr);
        p->OnGameRegister(roSettings);
        p->SetName(qCTStr<char>(r.m_szIn));
        EXPECT_STREQ(p->GetCpntId().m_sName.m_sz, r.m_szOut);
        roSettings.m_vpCpntSettings.Remove(roSettings.m_vpCpntSettings.GetLength() - 1);
        qISerializer::_DestroyObject(p);
    }
}

namespace qEntityStoredTest
{
// Component settings written by hand: the base part at a minor, with the
// bools of the row (enabled, auto-activate, the dropped ones of old minors,
// savable, editor flag), the text "Note" from minor 1, the three pickers
// (On, Off, then the manual name Man), then the recorder's own fields and
// its value picker (Pub, value id 7, from minor 1 a Vec3 default whose
// fields all differ).
std::string CpntSettingsFile(char a_cMinor, char a_cPickerMinor, char const* a_szBools)
{
    auto Bool = [&](unsigned int a_u) { return std::string("b|=") + a_szBools[a_u] + "\n"; };
    std::string s = std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=6\n"
                                "*Class0=qCEntityTestRecorderSettings[920960](1.0)<[207651625]\n"
                                "*Class1=qIEntityCpntSettings[207651625](1.") + a_cMinor + ")<[1941868]\n"
                    "*Class2=qISerializable[1941868](1.0)\n*Class3=qCEntityCpntPicker[228062177](1.0)<[1941868]\n"
                    "*Class4=qCEntityCpntValuePicker[228062178](1." + a_cPickerMinor + ")<[1941868]\n"
                    "*Class5=qCEntityValueUnion[228062179](1.2)<[1941868]\n*Objects=0\nObject=C0\n{\ns|=A\n"
                    + Bool(0) + Bool(1);
    if (a_cMinor <= '2')
        s += Bool(2);
    if (a_cMinor <= '1')
        s += Bool(3);
    s += Bool(4) + Bool(5) + (a_cMinor >= '1' ? "s|=Note\n" : "");
    s += "=C3\n{\ns|=On\ns|=\n}\n=C3\n{\ns|=Off\ns|=\n}\n=C3\n{\ns|=(Manual Name)\ns|=Man\n}\ni|=5\ni|=9\n=C4\n{\ns|=Pub\ni|=7\n";
    if (a_cPickerMinor >= '1')
        s += "=C5\n{\ni|=3\nf|=1.5\ni|=-4\nb|=1\nf|=2\nf|=3\nf|=4\nf|r=0.25\nf|g=0.5\nf|b=0.75\nf|a=0.125\n"
             "s|=Arch\ns|=T.png\ns|=text\n}\n";
    return s + "}\n}\n";
}
} // namespace qEntityStoredTest

// One row per bool set alone, so no two of them read in each other's place
// unseen; the old minors' dropped bools are set alone too and must be lost.
TEST(qEntityStored, AHandWrittenComponentSettingsGivesEachFieldItsPlace)
{
    struct
    {
        char m_cMinor, m_cPickerMinor;
        char const* m_szBools;           // enabled, auto, dropped (<= 2), dropped (<= 1), savable, editor flag
    } const aCases[] = {{'3', '1', "100000"}, {'3', '1', "010000"}, {'3', '1', "000010"}, {'3', '1', "000001"},
                        {'2', '1', "001000"}, {'1', '1', "001000"}, {'1', '1', "000100"}, {'0', '1', "000100"},
                        {'0', '0', "010001"}};
    for (auto const& r : aCases)
    {
        std::string const sFile = qEntityStoredTest::CpntSettingsFile(r.m_cMinor, r.m_cPickerMinor, r.m_szBools);
        SCOPED_TRACE(sFile);
        qCEntityTestRecorderSettings* const p =
            qCTRegisterClass<qCEntityTestRecorderSettings>::MetaClass()->CreateObjectPtrT<qCEntityTestRecorderSettings>();
        p->m_bEditorFlag = false;                               // the stored flag, not the default, must come
        p->m_oListened.m_oDefaultValue.SetValue(true);          // what a minor-0 value picker leaves
        ASSERT_TRUE(qTestLoadText(sFile, *p));
        EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "A");
        EXPECT_EQ(p->m_bEnabled, r.m_szBools[0] == '1');
        EXPECT_EQ(p->m_bAutoActivate, r.m_szBools[1] == '1');
        EXPECT_EQ(p->m_bSavable, r.m_szBools[4] == '1');
        EXPECT_EQ(p->m_bEditorFlag, r.m_szBools[5] == '1');
        EXPECT_STREQ(p->m_sEditorText.GetLength() ? p->m_sEditorText.m_sz : "", r.m_cMinor >= '1' ? "Note" : "");
        EXPECT_STREQ(p->m_oOnActivatePicker.m_oCpntName.m_sName.m_sz, "On");
        EXPECT_STREQ(p->m_oOnDeactivatePicker.m_oCpntName.m_sName.m_sz, "Off");
        EXPECT_EQ(p->m_oLinkedPicker.m_oCpntName.m_uId, qGameEntity::ManualNameId().m_uId);
        EXPECT_STREQ(p->m_oLinkedPicker.GetHashId().m_sName.m_sz, "Man");
        EXPECT_EQ(p->m_oOnActivatePicker.m_oManualName.m_uId, 0u);
        EXPECT_EQ(p->m_iPhases, 5);
        EXPECT_EQ(p->m_iPriority, 9);
        qCEntityCpntValuePicker const& ro = p->m_oListened;
        EXPECT_STREQ(ro.m_oCpntId.m_sName.m_sz, "Pub");
        EXPECT_EQ(ro.m_iValueId, 7);
        qCEntityValueUnion const& roValue = ro.m_oDefaultValue;
        if (r.m_cPickerMinor == '0')
        {
            EXPECT_EQ(roValue.m_eType, qCEntityValueUnion::Bool);
            EXPECT_TRUE(roValue.m_bValue);
        }
        else
        {
            EXPECT_EQ(roValue.m_eType, qCEntityValueUnion::Vec3);
            EXPECT_EQ(roValue.m_fValue, 1.5f);
            EXPECT_EQ(roValue.m_iValue, -4);
            EXPECT_TRUE(roValue.m_bValue);
            EXPECT_EQ(roValue.m_v3Value, qCVec3(2.0f, 3.0f, 4.0f));
            EXPECT_EQ(roValue.m_cValue, qCColor(0.25f, 0.5f, 0.75f, 0.125f));
            EXPECT_STREQ(roValue.m_rrTexture.m_sArchiveId.m_sz, "Arch");
            EXPECT_STREQ(roValue.m_rrTexture.m_sStreamId.m_sz, "T.png");
            EXPECT_STREQ(roValue.m_sValue.m_sz, "text");
        }
        qISerializer::_DestroyObject(p);
    }
}

TEST_F(EntityFixture, ValueUnionRoundTrips)
{
    qCEntityValueUnion o(qCTStr<char>("hello"));
    o.m_fValue = 1.5f;
    o.m_iValue = -3;
    o.m_v3Value = qCVec3(1.0f, 2.0f, 3.0f);
    std::string const sText = qTestSaveText(o);
    qCEntityValueUnion oText;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    EXPECT_EQ(oText.m_eType, qCEntityValueUnion::String);
    EXPECT_STREQ(oText.m_sValue.m_sz, "hello");
    EXPECT_EQ(oText.m_iValue, -3);
    EXPECT_EQ(oText.m_v3Value, qCVec3(1.0f, 2.0f, 3.0f));
    qCEntityValueUnion oBinary;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(o), oBinary));
    EXPECT_STREQ(oBinary.m_sValue.m_sz, "hello");
    EXPECT_EQ(qTestSaveText(oText), sText);
}

TEST(qEntityValue, OlderMinorsAndTextureReferences)
{
    // Hand-written minors 1 (no texture) and 0 (no string either) of a String union.
    std::string const sHead = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n*Class0=qCEntityValueUnion[228062179](1.";
    std::string const sTail = ")<[1941868]\n*Class1=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\ni|=5\nf|=2\ni|=3\nb|=1\n"
                              "f|=1\nf|=2\nf|=3\nf|r=0.5\nf|g=1\nf|b=1\nf|a=1\n";
    struct
    {
        char const* m_szMinor;
        char const* m_szRest;
        char const* m_szString;
    } const aCases[] = {{"1", "s|=abc\n}\n", "abc"}, {"0", "}\n", ""}};
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szMinor);
        qCEntityValueUnion o;
        ASSERT_TRUE(qTestLoadText(sHead + r.m_szMinor + sTail + r.m_szRest, o));
        EXPECT_EQ(o.m_eType, qCEntityValueUnion::String);
        EXPECT_STREQ(o.m_sValue.m_sz ? o.m_sValue.m_sz : "", r.m_szString);
        EXPECT_EQ(o.m_iValue, 3);                            // every kind's field is stored
        EXPECT_TRUE(o.m_bValue);
        EXPECT_EQ(o.m_cValue.m_fR, 0.5f);
        EXPECT_TRUE(o.m_rrTexture.IsEmpty());
    }
    // A kind above Ptr is refused.
    qCEntityValueUnion oBad;
    EXPECT_FALSE(qTestLoadText(qTestReplace(sHead + "2" + sTail + "s|=\ns|=\ns|=\n}\n", "i|=5\n", "i|=8\n"), oBad));

    // Copies of a Texture union count their reference; Int with and without an enum.
    qCTexture oTexture;
    {
        qCTResourceRef<qCTexture> rr;
        rr.m_ptrResource._Set(&oTexture);
        qCEntityValueUnion const oFromRef(rr);
        EXPECT_EQ(oFromRef.GetTexture(), &oTexture);
        EXPECT_TRUE(oFromRef.m_rrTexture.IsEmpty());
        int const iBefore = oTexture.m_iRefCount;
        {
            qCEntityValueUnion const oCopy(oFromRef);
            EXPECT_EQ(oTexture.m_iRefCount, iBefore + 1);
        }
        EXPECT_EQ(oTexture.m_iRefCount, iBefore);
    }
    EXPECT_EQ(oTexture.m_iRefCount, 0);
    qCEntityValueUnion oInt;
    qCEnumMetaClass const& roEnum = *reinterpret_cast<qCEnumMetaClass const*>(&oTexture);   // only compared
    oInt.SetValue(4, roEnum);
    EXPECT_EQ(oInt.m_pEnum, &roEnum);
    oInt.SetValue(5);
    EXPECT_EQ(oInt.m_pEnum, nullptr);
    EXPECT_EQ(oInt.m_eType, qCEntityValueUnion::Int);
    // A value picker's default takes the enum and drops it the same way.
    qCEntityCpntValuePicker oPicker;
    oPicker.SetOwnerAndDefaultValue(nullptr, 4, roEnum);
    EXPECT_EQ(oPicker.m_oDefaultValue.m_pEnum, &roEnum);
    EXPECT_EQ(oPicker.m_oDefaultValue.m_iValue, 4);
    oPicker.SetOwnerAndDefaultValue(nullptr, 5);
    EXPECT_EQ(oPicker.m_oDefaultValue.m_pEnum, nullptr);
}

TEST(qEntityValue, AssignmentLeavesEveryFieldAsTheSource)
{
    // A listener keeps one union and assigns every publication to it: text,
    // reference ids and flag, a resource held by the reference and the
    // counted texture must all follow the source, whatever the kinds before
    // and after. Each case is set in place, never through a copy.
    qCTexture oA, oB;
    constexpr unsigned int c_uCases = 8;
    auto Fill = [&](unsigned int a_uCase, qCEntityValueUnion& a_ro) {
        qCTResourceRef<qCTexture> rr;
        switch (a_uCase)
        {
        case 0: a_ro.SetValue(1.5f); break;
        case 1: a_ro.SetValue(qCVec3(1.0f, 2.0f, 3.0f)); break;
        case 2: a_ro.SetValue("abc"_qs); break;
        case 3: a_ro.SetValue(""_qs); break;
        case 4: rr.m_ptrResource._Set(&oA), a_ro.SetValue(rr); break;
        case 5: rr.m_ptrResource._Set(&oB), a_ro.SetValue(rr); break;
        case 6: a_ro.m_rrTexture.Set("Arch"_qs, "T.png"_qs); break;
        default: a_ro.m_rrTexture.m_bEmpty = false; break;     // empty ids, not flagged empty
        }
    };
    for (unsigned int uRun = 0; uRun < 2 * c_uCases * c_uCases; ++uRun)
    {
        unsigned int const uFrom = uRun % c_uCases, uTo = uRun / c_uCases % c_uCases;
        bool const bHeld = uRun >= c_uCases * c_uCases;
        SCOPED_TRACE(testing::Message() << "from " << uFrom << " to " << uTo << (bHeld ? " holding" : ""));
        {
            qCEntityValueUnion oFrom, oTo;
            Fill(uFrom, oFrom);
            Fill(uTo, oTo);
            if (bHeld)
                oTo.m_rrTexture.m_ptrResource._Set(&oB);   // the held resource always goes
            int const iA = oA.m_iRefCount, iB = oB.m_iRefCount;
            int const iGoneA = (oTo.GetTexture() == &oA ? 1 : 0) - (oFrom.GetTexture() == &oA ? 1 : 0);
            int const iGoneB = (oTo.GetTexture() == &oB ? 1 : 0) - (oFrom.GetTexture() == &oB ? 1 : 0) + (bHeld ? 1 : 0);
            oTo = oFrom;
            EXPECT_EQ(oTo.m_eType, oFrom.m_eType);
            EXPECT_EQ(oTo.m_fValue, oFrom.m_fValue);
            EXPECT_EQ(oTo.m_v3Value.m_fX, oFrom.m_v3Value.m_fX);
            EXPECT_STREQ(oTo.m_sValue.m_sz, oFrom.m_sValue.m_sz);
            EXPECT_EQ(oTo.m_sValue.GetLength(), oFrom.m_sValue.GetLength());
            EXPECT_TRUE(oTo.m_rrTexture == oFrom.m_rrTexture);
            EXPECT_EQ(oTo.m_rrTexture.m_pClass, oFrom.m_rrTexture.m_pClass);
            EXPECT_EQ(oTo.m_rrTexture.GetResource(), nullptr);
            EXPECT_EQ(oTo.GetTexture(), oFrom.GetTexture());
            EXPECT_EQ(oA.m_iRefCount, iA - iGoneA);
            EXPECT_EQ(oB.m_iRefCount, iB - iGoneB);
        }
        EXPECT_EQ(oA.m_iRefCount, 0);
        EXPECT_EQ(oB.m_iRefCount, 0);
    }
}

TEST(qEntityValue, KindEnumerationIsReflected)
{
    qCEnumMetaClass const* const pEnum = static_cast<qCEnumMetaClass const*>(qTGetMetaType<qCEntityValueUnion::EType>());
    ASSERT_NE(pEnum, nullptr);
    EXPECT_EQ(pEnum, qCMetaClassLister::GrabInstance().TryFindMetaClass(265469254));
    EXPECT_EQ(pEnum->GetItemType(), qIMetaItem::c_uItemMetaClass);
    EXPECT_STREQ(pEnum->GetName().m_sz, "qCEntityValueUnion::EType");
    EXPECT_STREQ(pEnum->GetLabel().m_sz, "Value Union type");
    char const* const aszLabels[] = {"Float", "Int", "Bool", "Vec3", "Color", "String", "Texture", "Ptr"};
    ASSERT_EQ(pEnum->GetEnumValuesCount(), std::size(aszLabels));
    for (unsigned int u = 0; u < std::size(aszLabels); ++u)
    {
        SCOPED_TRACE(u);
        qCMetaEnumValue const& roValue = pEnum->GetEnumValue(u);
        EXPECT_EQ(roValue.GetId(), 265469255u + u);
        EXPECT_EQ(roValue.GetValue(), static_cast<int>(u));
        EXPECT_STREQ(roValue.GetLabel().m_sz, aszLabels[u]);
        EXPECT_STREQ(qCEntityValueUnion::GetLabel(u).m_sz, aszLabels[u]);
    }
    for (unsigned int const uOut : {8u, 9u, 0xFFFFFFFFu})
        EXPECT_EQ(qCEntityValueUnion::GetLabel(uOut).GetLength(), 0u) << uOut;
    // The kind the editor shows is a field of that enumeration.
    qIMetaField const* const pKind =
        qCTRegisterClass<qCEntityValueUnion>::ms_pMetaClass->FindField(qCHashId::BuildId("m_eType"_qs, 0), false);
    ASSERT_NE(pKind, nullptr);
    EXPECT_EQ(pKind->GetType(), pEnum);
}

namespace
{
// A root subject on a union, and one child subject per editor field of its class.
struct ValueEditorTree
{
    static constexpr char const* c_aszFields[] = {"m_eType",  "m_fValue", "m_iValue", "Ui_GetEnumValue/Ui_SetEnumValue",
                                                  "m_bValue", "m_v3Value", "m_cValue", "m_sValue",
                                                  "Ui_GetTexture/Ui_SetTexture"};
    qCEntityValueUnion m_oValue;
    qCRecSubject m_oRoot;
    qCRecSubject m_aoFields[std::size(c_aszFields)];

    ValueEditorTree()
    {
        m_oRoot.Set(&m_oValue, *qCTRegisterClass<qCEntityValueUnion>::ms_pMetaClass, nullptr, 0, nullptr, 0xFFFFFFFFu);
        for (unsigned int u = 0; u < std::size(c_aszFields); ++u)
        {
            qIMetaField const* const pField = qCTRegisterClass<qCEntityValueUnion>::ms_pMetaClass->FindField(
                qCHashId::BuildId(qCTStr<char>(c_aszFields[u], true, true), 0), false);
            EXPECT_NE(pField, nullptr) << c_aszFields[u];
            m_aoFields[u].Set(qCVariant(), nullptr, 0, pField, 0xFFFFFFFFu);
            m_oRoot.BuildFieldChild(m_aoFields[u]);
        }
    }
    qCRecSubject& Field(char const* a_szName)
    {
        for (unsigned int u = 0; u < std::size(c_aszFields); ++u)
            if (std::strcmp(c_aszFields[u], a_szName) == 0)
                return m_aoFields[u];
        ADD_FAILURE() << a_szName;
        return m_aoFields[0];
    }
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> vs;
        for (unsigned int u = 0; u < std::size(c_aszFields); ++u)
            if (qCEntityValueUnion::Ui_GetVisibleCb(m_aoFields[u]))
                vs.push_back(c_aszFields[u]);
        return vs;
    }
};

qCEnumMetaClass const& KindEnum()
{
    return *static_cast<qCEnumMetaClass const*>(qTGetMetaType<qCEntityValueUnion::EType>());
}

} // namespace

TEST(qEntityValue, EditorShowsTheCurrentKindsFieldOnly)
{
    // Each case starts from a union that has been every kind before, so a
    // stale enum or field cannot pass for the current one.
    struct
    {
        char const* m_szKind;
        std::function<void(qCEntityValueUnion&)> m_fSet;
        char const* m_szShown;
    } const aCases[] = {
        {"Float", [](qCEntityValueUnion& a_ro) { a_ro.SetValue(1.5f); }, "m_fValue"},
        {"Int", [](qCEntityValueUnion& a_ro) { a_ro.SetValue(3); }, "m_iValue"},
        {"Int with enum", [](qCEntityValueUnion& a_ro) { a_ro.SetValue(3, KindEnum()); }, "Ui_GetEnumValue/Ui_SetEnumValue"},
        {"Bool", [](qCEntityValueUnion& a_ro) { a_ro.SetValue(true); }, "m_bValue"},
        {"Vec3", [](qCEntityValueUnion& a_ro) { a_ro.SetValue(qCVec3(1.0f, 2.0f, 3.0f)); }, "m_v3Value"},
        {"Color", [](qCEntityValueUnion& a_ro) { a_ro.SetValue(qCColor(0.5f, 0.5f, 0.5f, 1.0f)); }, "m_cValue"},
        {"String", [](qCEntityValueUnion& a_ro) { a_ro.SetValue("abc"_qs); }, "m_sValue"},
        {"Texture", [](qCEntityValueUnion& a_ro) { a_ro.SetValue(qCTResourceRef<qCTexture>()); }, "Ui_GetTexture/Ui_SetTexture"},
        {"Ptr", [](qCEntityValueUnion& a_ro) { a_ro.SetValue(qCTypedPtr()); }, nullptr},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szKind);
        ValueEditorTree oTree;
        oTree.m_oValue.SetValue(7, KindEnum());
        for (auto const& rOther : aCases)
            rOther.m_fSet(oTree.m_oValue);
        r.m_fSet(oTree.m_oValue);
        std::vector<std::string> vsExpected{"m_eType"};
        if (r.m_szShown)
            vsExpected.push_back(r.m_szShown);
        EXPECT_EQ(oTree.Shown(), vsExpected);
    }
    // A kind outside the enumeration shows none of the values; a subject
    // whose parent is no union shows nothing.
    ValueEditorTree oTree;
    oTree.m_oValue.m_eType = qCEntityValueUnion::Count;
    EXPECT_EQ(oTree.Shown(), std::vector<std::string>{"m_eType"});
    qCRecSubject oLone(oTree.Field("m_fValue"));
    EXPECT_FALSE(qCEntityValueUnion::Ui_GetVisibleCb(oLone));
}

TEST(qEntityValue, EnumDropDownListsTheEnumsLabels)
{
    ValueEditorTree oTree;
    qCRecSubject& roDropDown = oTree.Field("Ui_GetEnumValue/Ui_SetEnumValue");
    struct
    {
        int m_iValue;
        char const* m_szShown;
    } const aCases[] = {
        {0, "Float"},
        {3, "Vec3"},
        {7, "Ptr"},
        {8, "GetEnumValuePossibleLabelsCb Error : (8) Enum Value in 'Value Union type' Not Found"},
        {-2, "GetEnumValuePossibleLabelsCb Error : (-2) Enum Value in 'Value Union type' Not Found"},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_iValue);
        oTree.m_oValue.SetValue(r.m_iValue, KindEnum());
        qCTVector<qCTString<char>> vsLabels;
        qCTString<char> sShown("stale"_qs);
        ASSERT_TRUE(qCEntityValueUnion::GetEnumValuePossibleLabelsCb(roDropDown, vsLabels, sShown));
        std::vector<std::string> vs;
        for (unsigned int u = 0; u < vsLabels.GetLength(); ++u)
            vs.push_back(vsLabels[u].m_sz);
        EXPECT_EQ(vs, (std::vector<std::string>{"Float", "Int", "Bool", "Vec3", "Color", "String", "Texture", "Ptr"}));
        EXPECT_STREQ(sShown.m_sz, r.m_szShown);
    }
    // Choosing from the drop-down writes the number and keeps the enum.
    ASSERT_TRUE(roDropDown.SetValue(qTOwnedVariant(5)));
    EXPECT_EQ(oTree.m_oValue.m_iValue, 5);
    EXPECT_EQ(oTree.m_oValue.m_pEnum, &KindEnum());
    EXPECT_EQ(oTree.m_oValue.m_eType, qCEntityValueUnion::Int);
    // Without an enum, or of another kind with a stale enum, there is no drop-down.
    for (auto const& fSet : std::initializer_list<std::function<void(qCEntityValueUnion&)>>{
             [](qCEntityValueUnion& a_ro) { a_ro.SetValue(2); },
             [](qCEntityValueUnion& a_ro) { a_ro.SetValue(2, KindEnum()), a_ro.SetValue(2.0f); }})
    {
        fSet(oTree.m_oValue);
        qCTVector<qCTString<char>> vsLabels;
        qCTString<char> sShown;
        EXPECT_FALSE(qCEntityValueUnion::GetEnumValuePossibleLabelsCb(roDropDown, vsLabels, sShown));
        EXPECT_EQ(vsLabels.GetLength(), 0u);
    }
}

TEST(qEntityValue, EditingTheTextureReleasesTheOldOneAndTakesTheNew)
{
    qCGameUiTestArchive oArchive;                           // holds a loadable texture
    ASSERT_TRUE(oArchive.m_bSheetWritten);
    // A registered union holds its texture twice: in the reference and as the counted resource.
    qCTexture oOld;
    ValueEditorTree oTree;
    oTree.m_oValue.m_rrTexture.Set("Ui"_qs, "Old.png"_qs);
    oTree.m_oValue.m_rrTexture.m_ptrResource._Set(&oOld);
    oTree.m_oValue.m_pTexture._Set(&oOld);
    oTree.m_oValue.m_eType = qCEntityValueUnion::Texture;
    ASSERT_EQ(oOld.m_iRefCount, 2);
    qCTResourceRef<qCTexture> rrNew;
    rrNew = GameUiTestSheetRef();
    ASSERT_TRUE(oTree.Field("Ui_GetTexture/Ui_SetTexture").SetValue(qTOwnedVariant(rrNew)));
    EXPECT_EQ(oOld.m_iRefCount, 0);
    EXPECT_TRUE(oTree.m_oValue.m_rrTexture == rrNew);
    qCTexture* const pNew = oTree.m_oValue.m_rrTexture.GetResource();
    ASSERT_NE(pNew, nullptr);
    EXPECT_NE(pNew, &oOld);
    EXPECT_EQ(oTree.m_oValue.GetTexture(), pNew);
    EXPECT_EQ(pNew->m_iRefCount, 2);
    oTree.m_oValue.OnGameUnregister();
    EXPECT_EQ(oTree.m_oValue.GetTexture(), nullptr);
}

TEST_F(EntityFixture, ListenerHoldsEveryFieldOfWhatItLastHeard)
{
    // A listener copies only the plain fields while both its value and what
    // it hears have nothing else; every other field must still follow what
    // it last heard, from any default and after any earlier value.
    qCTexture oA;
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Ear");
    m_oScene.RegisterAll();
    qCEntity* const pEntity = m_oScene.Spawn(roGo.GrabEntitySettings(), qCEntitySpawnData());
    int iPtrTarget = 0;
    constexpr unsigned int c_uCases = 7;
    auto Fill = [&](unsigned int a_uCase, qCEntityValueUnion& a_ro) {
        qCTResourceRef<qCTexture> rr;
        switch (a_uCase)
        {
        case 0: a_ro.SetValue(1.5f); break;
        case 1: a_ro.SetValue(qCVec3(1.0f, 2.0f, 3.0f)); break;
        case 2: a_ro.SetValue("abc"_qs); break;
        case 3: rr.m_ptrResource._Set(&oA), a_ro.SetValue(rr); break;
        case 4: a_ro.m_rrTexture.Set("Arch"_qs, "T.png"_qs); break;
        case 5: a_ro.SetValue(qCTypedPtr(&iPtrTarget, qCTRegisterClass<qCTexture>::ms_pMetaClass)); break;
        default: a_ro.SetValue(true); break;
        }
    };
    for (unsigned int uRun = 0; uRun < c_uCases * c_uCases * c_uCases; ++uRun)
    {
        unsigned int const uDefault = uRun % c_uCases, uFirst = uRun / c_uCases % c_uCases, uLast = uRun / (c_uCases * c_uCases);
        SCOPED_TRACE(testing::Message() << "default " << uDefault << ", heard " << uFirst << " then " << uLast);
        {
            qCEntityCpntValuePicker oPicker;                // no component: the default stays until heard
            Fill(uDefault, oPicker.m_oDefaultValue);
            qCEntityCpntValueListener oListener;
            oListener.Init(*pEntity, oPicker);
            qCEntityValueUnion oFirst, oLast;
            Fill(uFirst, oFirst);
            Fill(uLast, oLast);
            oListener.OnValueChange(oFirst);
            oListener.OnValueChange(oLast);
            qCEntityValueUnion const& ro = oListener.m_oValue;
            EXPECT_EQ(ro.m_eType, oLast.m_eType);
            EXPECT_EQ(ro.m_fValue, oLast.m_fValue);
            EXPECT_EQ(ro.m_v3Value, oLast.m_v3Value);
            EXPECT_EQ(ro.m_bValue, oLast.m_bValue);
            EXPECT_STREQ(ro.m_sValue.m_sz, oLast.m_sValue.m_sz);
            EXPECT_TRUE(ro.m_rrTexture == oLast.m_rrTexture);
            EXPECT_EQ(ro.m_rrTexture.m_pClass, oLast.m_rrTexture.m_pClass);
            EXPECT_EQ(ro.GetTexture(), oLast.GetTexture());
            EXPECT_EQ(ro.m_oPtr.m_pObject, oLast.m_oPtr.m_pObject);
            EXPECT_EQ(ro.m_oPtr.m_pMetaClass, oLast.m_oPtr.m_pMetaClass);
            // Held by the listener and the last value, and by the default and the first value while they live.
            EXPECT_EQ(oA.m_iRefCount, (oLast.GetTexture() ? 2 : 0) + (oFirst.GetTexture() ? 1 : 0)
                                          + (oPicker.m_oDefaultValue.GetTexture() ? 1 : 0));
        }
        EXPECT_EQ(oA.m_iRefCount, 0);
    }
}

namespace qEntityTestPublish
{
std::string Describe(qCEntityValueUnion const& a_ro)
{
    std::ostringstream o;
    o << a_ro.m_eType << ' ' << a_ro.m_fValue << ' ' << a_ro.m_iValue << ' ' << a_ro.m_pEnum << ' ' << a_ro.m_bValue << " ("
      << a_ro.m_v3Value.m_fX << ' ' << a_ro.m_v3Value.m_fY << ' ' << a_ro.m_v3Value.m_fZ << ") (" << a_ro.m_cValue.m_fR << ' '
      << a_ro.m_cValue.m_fG << ' ' << a_ro.m_cValue.m_fB << ' ' << a_ro.m_cValue.m_fA << ") '" << a_ro.m_sValue.m_sz << "' "
      << a_ro.m_rrTexture.m_bEmpty << ' ' << (a_ro.m_rrTexture.m_pClass != nullptr) << ' ' << a_ro.GetTexture() << ' '
      << a_ro.m_oPtr.m_pObject;
    return o.str();
}

// One signal heard, in this order, by a listener of an enumerated int, a
// foreign callable, a listener holding text, a listener of a colour with its
// own callback (which publishes again on its first bool), and the foreign
// callable again. Everything heard goes to the log.
struct qSWorld
{
    bool m_bPublish;
    tEntityValueSignal m_oSignal;
    qCEntityCpntValueListener m_aListeners[3];
    tLog m_vLog;
    bool m_bNested = false;

    qSWorld(bool a_bPublish, qCEntity& a_roEntity, qCEnumMetaClass const& a_roEnum) : m_bPublish(a_bPublish)
    {
        qCEntityCpntValuePicker aPickers[3];
        aPickers[0].m_oDefaultValue.SetValue(4, a_roEnum);
        aPickers[1].m_oDefaultValue.SetValue("abc"_qs);
        aPickers[2].m_oDefaultValue.SetValue(qCColor(0.5f, 0.25f, 0.125f, 1.0f));
        for (unsigned int u = 0; u < 3; ++u)
        {
            m_aListeners[u].Init(a_roEntity, aPickers[u]);
            m_aListeners[u].m_pSignal = &m_oSignal;     // as Init does on finding a source
            m_aListeners[u].m_bConnected = true;
        }
        m_aListeners[2].m_oOnChange = qCTCall1<qCEntityValueUnion const&>(this, &qSWorld::OnColourListener);
        m_oSignal.Add(&m_aListeners[0], &qCEntityCpntValueListener::OnValueChange);
        m_oSignal.Add(this, &qSWorld::OnForeign);
        m_oSignal.Add(&m_aListeners[1], &qCEntityCpntValueListener::OnValueChange);
        m_oSignal.Add(&m_aListeners[2], &qCEntityCpntValueListener::OnValueChange);
        m_oSignal.Add(this, &qSWorld::OnForeign);
    }
    template <class T>
    void Send(T const& a_v)
    {
        if (m_bPublish)
            qEntityPublish(m_oSignal, a_v);
        else
            m_oSignal.Call(qCEntityValueUnion(a_v));
    }
    void OnForeign(qCEntityValueUnion const& a_ro) { m_vLog.push_back("foreign " + Describe(a_ro)); }
    void OnColourListener(qCEntityValueUnion const& a_ro)
    {
        m_vLog.push_back("callback " + Describe(a_ro) + (&a_ro == &m_aListeners[2].m_oValue ? " own" : " other")
                         + (m_aListeners[2].m_bNotifying ? " notifying" : ""));
        m_vLog.push_back("first then " + Describe(m_aListeners[0].m_oValue));
        if (a_ro.m_eType == qCEntityValueUnion::Bool && !m_bNested)
        {
            m_bNested = true;
            Send(qCVec3(9.0f, 8.0f, 7.0f));
        }
    }
    tLog Final() const
    {
        tLog v;
        for (qCEntityCpntValueListener const& ro : m_aListeners)
            v.push_back(Describe(ro.m_oValue) + (ro.m_bPlainValue ? " plain" : "") + (ro.m_bNotifying ? " notifying" : ""));
        return v;
    }
};
} // namespace qEntityTestPublish

TEST_F(EntityFixture, PublishedPlainValuesAreHeardAsTheirUnion)
{
    // Value listeners take a published plain value without its union: every
    // listener and every other callable must hear, in the same order and with
    // the same fields, what calling the signal with that union gives, whatever
    // the listener held before, a callback publishing again from inside included.
    using namespace qEntityTestPublish;
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Ears");
    m_oScene.RegisterAll();
    qCEntity* const pEntity = m_oScene.Spawn(roGo.GrabEntitySettings(), qCEntitySpawnData());
    int iEnumStandIn = 0;
    qCEnumMetaClass const& roEnum = *reinterpret_cast<qCEnumMetaClass const*>(&iEnumStandIn);   // only compared
    constexpr unsigned int c_uKinds = 6;
    auto const Send = [](qSWorld& a_ro, unsigned int a_uKind) {
        switch (a_uKind)
        {
        case 0: a_ro.Send(1.5f); break;
        case 1: a_ro.Send(-3); break;
        case 2: a_ro.Send(true); break;
        case 3: a_ro.Send(qCVec3(1.0f, -2.0f, 3.0f)); break;
        case 4: a_ro.Send(qCColor(0.1f, 0.2f, 0.3f, 0.4f)); break;
        default: a_ro.Send(qCTStr<char>("text")); break;     // not plain: the signal's own Call
        }
    };
    for (unsigned int uRun = 0; uRun < c_uKinds * c_uKinds * c_uKinds; ++uRun)
    {
        unsigned int const aKinds[3] = {uRun % c_uKinds, uRun / c_uKinds % c_uKinds, uRun / (c_uKinds * c_uKinds)};
        SCOPED_TRACE(testing::Message() << "kinds " << aKinds[0] << ", " << aKinds[1] << ", " << aKinds[2]);
        qSWorld oPublished(true, *pEntity, roEnum), oCalled(false, *pEntity, roEnum);
        for (unsigned int k : aKinds)
        {
            Send(oPublished, k);
            Send(oCalled, k);
        }
        EXPECT_EQ(oPublished.m_vLog, oCalled.m_vLog);
        EXPECT_EQ(oPublished.Final(), oCalled.Final());
        EXPECT_FALSE(oCalled.m_vLog.empty());
    }
}

// A despawn processed by one spawner may take another spawner with it (the
// entity whose component held it): the walk over the spawners goes on past
// the one that left, never into it.
TEST_F(EntityFixture, ASpawnerLeavingWhileAnotherProcessesIsNotVisited)
{
    struct qCHookObject : qCSpawnable
    {
        qCHookObject() : qCSpawnable(nullptr) {}
        void Destroy() override { m_fOnDestroy(); }
        std::function<void()> m_fOnDestroy;
    };
    qCEntitySceneContext& ro = *m_oScene.m_pContext;
    qCSpawner* pLater = new qCSpawner;                      // registered first: after the other in the list
    ro.RegisterSpawner(*pLater);
    qCSpawner oFirst;
    ro.RegisterSpawner(oFirst);
    qCHookObject* const pObject = new qCHookObject;
    oFirst.AddSpawnableObject(*pObject, qCSpawnData());
    pObject->m_fOnDestroy = [&] {
        ro.UnregisterSpawner(*pLater);
        delete pLater;
        pLater = nullptr;
    };
    pObject->Despawn(false);
    ro.ProcessDespawnRequest();
    EXPECT_TRUE(oFirst.IsEmpty());
    EXPECT_EQ(pLater, nullptr);
    ro.UnregisterSpawner(oFirst);
}

TEST_F(EntityFixture, PhaseStepsAndTickets)
{
    // Two recorders of one priority share a step; one of them leaving during
    // the run (from the first) skips nobody; the context's waiting list has
    // its grant limits.
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Steps");
    qEntityTestAddRecorder(roGo.GrabEntitySettings(), "A", true, 2, 3);
    qEntityTestAddRecorder(roGo.GrabEntitySettings(), "B", true, 2, 3);
    qEntityTestAddRecorder(roGo.GrabEntitySettings(), "C", true, 2, 3);
    qEntityTestAddRecorder(roGo.GrabEntitySettings(), "Low", true, 2, 1);
    m_oScene.RegisterAll();
    m_oScene.GameStart();
    qCEntity* const p = m_oScene.Spawn(roGo.GrabEntitySettings(), qCEntitySpawnData());
    qCScheduler& roSteps = m_oScene.m_pContext->m_oStepUpdateScheduler;
    unsigned int uSteps = 0;
    for (qIScheduleStep* s = roSteps.m_oSteps.GetFirst(); !qCScheduler::tStepList::IsEnd(s); s = s->GetNext())
        ++uSteps;
    EXPECT_EQ(uSteps, 2u);
    Cpnt(*p, "A")->m_fOnUpdate = [this, p](qCEntityTestRecorder&) { qIEntityCpnt::SafeDeactivate(Cpnt(*p, "A")); };
    g_vsEntityTestLog.clear();
    m_oScene.Frame(0.03f);
    EXPECT_EQ(qEntityTestTakeLog(), (tLog{"step 0.03@0.03 A", "off A", "step 0.03@0.03 B", "step 0.03@0.03 C", "step 0.03@0.03 Low"}));
    EXPECT_EQ(m_oScene.m_pContext->m_oWaitingList.m_uCallsPerUpdate, 16u);
    EXPECT_EQ(m_oScene.m_pContext->m_oWaitingList.m_uMaxConsecutiveCalls, 3u);
    m_oScene.m_pContext->GrabSpawner().DespawnAll();
    EXPECT_EQ(roSteps.m_oSteps.GetFirst(), qCScheduler::tStepList::GetEnd());
    m_oScene.GameStop();
}

// Each entity listens to its settings' all-resolved signal from spawn to
// despawn; leaving, in any order, takes out its own entry and keeps the
// order of the others.
TEST_F(EntityFixture, LeavingEntitiesTakeOnlyTheirOwnResolvedListener)
{
    qCEntitySettings& roSettings = m_oScene.AddSettingsGo("Crate").GrabEntitySettings();
    qEntityTestAddRecorder(roSettings, "A", true);
    m_oScene.RegisterAll();
    ASSERT_TRUE(roSettings.IsAllResolved());
    auto const Listeners = [&roSettings] {
        std::vector<void*> v;
        for (unsigned int u = 0; u < roSettings.m_oAllResolvedSignal.m_vCalls.GetLength(); ++u)
            v.push_back(roSettings.m_oAllResolvedSignal.m_vCalls[u].m_pObject);
        return v;
    };
    std::vector<void*> const vBefore = Listeners();
    qCEntitySpawnData const oData;
    qCEntity* const apEntities[4] = {m_oScene.Spawn(roSettings, oData), m_oScene.Spawn(roSettings, oData),
                                     m_oScene.Spawn(roSettings, oData), m_oScene.Spawn(roSettings, oData)};
    auto const With = [&vBefore](std::initializer_list<qCEntity*> a_lEntities) {
        std::vector<void*> v = vBefore;
        v.insert(v.end(), a_lEntities.begin(), a_lEntities.end());
        return v;
    };
    EXPECT_EQ(Listeners(), With({apEntities[0], apEntities[1], apEntities[2], apEntities[3]}));
    qCSpawner& roSpawner = m_oScene.m_pContext->GrabSpawner();
    roSpawner.DespawnObject(*apEntities[1]);                // from the middle
    EXPECT_EQ(Listeners(), With({apEntities[0], apEntities[2], apEntities[3]}));
    roSpawner.DespawnObject(*apEntities[0]);                // the oldest
    EXPECT_EQ(Listeners(), With({apEntities[2], apEntities[3]}));
    roSpawner.DespawnObject(*apEntities[3]);                // the newest
    EXPECT_EQ(Listeners(), With({apEntities[2]}));
    roSpawner.DespawnAll();
    EXPECT_EQ(Listeners(), vBefore);
    qEntityTestTakeLog();
}

namespace qEntityPhaseOrder
{
// The order of calls a phase must keep, written the plain way: per priority a
// list in join order, a leave takes the last entry of that component, a run
// goes by falling priority and re-reads its list after every call (a run
// position moves down when an entry before it goes).
struct qSModel
{
    std::map<int, std::vector<char>, std::greater<int>> m_mSteps;
    std::map<char, std::vector<std::string>> m_mDuringRun;   // one-shot ops when that component runs next
    std::vector<std::string> m_vsCalls;
    int m_iRunning = 0;
    bool m_bRunning = false;
    unsigned int m_uRunPos = 0;

    void Op(std::string const& a_s)
    {
        char const cCpnt = a_s[1];
        int const iPriority = std::atoi(a_s.c_str() + 2);
        if (a_s[0] == '+')
        {
            m_mSteps[iPriority].push_back(cCpnt);
            return;
        }
        auto it = m_mSteps.find(iPriority);
        if (it == m_mSteps.end())
            return;
        std::vector<char>& v = it->second;
        for (unsigned int u = static_cast<unsigned int>(v.size()); u-- > 0;)
            if (v[u] == cCpnt)
            {
                v.erase(v.begin() + u);
                if (m_bRunning && m_iRunning == iPriority && u < m_uRunPos)
                    --m_uRunPos;
                break;
            }
        if (v.empty() && !(m_bRunning && m_iRunning == iPriority))
            m_mSteps.erase(it);
    }
    void Run()
    {
        auto it = m_mSteps.begin();
        while (it != m_mSteps.end())
        {
            m_bRunning = true;
            m_iRunning = it->first;
            for (m_uRunPos = 0; m_uRunPos < m_mSteps[m_iRunning].size();)
            {
                char const c = m_mSteps[m_iRunning][m_uRunPos++];
                m_vsCalls.push_back(std::string(1, c));
                std::vector<std::string> const vOps = std::move(m_mDuringRun[c]);
                m_mDuringRun.erase(c);
                for (std::string const& s : vOps)
                    Op(s);
            }
            m_bRunning = false;
            it = m_mSteps.find(m_iRunning);
            if (it->second.empty())
                it = m_mSteps.erase(it);
            else
                ++it;
        }
    }
};
} // namespace qEntityPhaseOrder

TEST_F(EntityFixture, PhaseJoinsAndLeavesKeepTheirOrder)
{
    // Scripts of joins (+Cp: component C, priority p), leaves (-Cp), runs (r)
    // and ops done while a component runs (@C-Dp), played on the step phase
    // and on the plain model; the calls must match.
    char const* const aszCases[] = {
        "+A0 +B0 +C0 r -B0 r -A0 r -C0",
        "+A0 +B0 +C0 -A0 r -B0 r -C0",                                    // the first leaves, the rest keep their order
        "+A0 +B0 +C0 +D0 +E0 -E0 -D0 -C0 -B0 r +F0 r -A0 -F0",
        "+A0 +B0 +C0 +D0 +E0 -A0 -B0 -C0 +F0 -D0 r +A0 r -E0 -F0 -A0",   // holes outnumber, closed at a join
        "+A0 +A0 +B0 r -A0 r -A0 r -B0",                                  // one component twice in a step
        "+A0 +A5 +B5 +B0 r -A0 r -B5 r -A5 -B0",                          // one phase, two priorities
        "+A0 -B0 -A5 r -A0 -A0",                                          // leaving where it never joined
        "+C0 +D5 -C5 r -C0 -D5",                                          // leaving a step of others, not its own
        "+A0 +B0 +C0 @A-B0 r r -A0 -C0",                                  // leaves before its turn
        "+A0 +B0 +C0 @B-A0 r r -B0 -C0",                                  // leaves after its turn
        "+A0 +B0 @A-A0 @A+A0 r r -A0 -B0",                                // leaves and joins again in its own call
        "+A0 +B0 @A+C0 @C-B0 r r -A0 -C0",                                // joins during the run and runs in it
        "+A5 @A+B0 @A+C9 r r -A5 -B0 -C9",                                // a new step behind runs, one ahead waits
        "+A0 @A-A0 r +A0 r -A0",                                          // the last leaves during its own run
        "+A0 +B0 +C0 +D0 -B0 -C0 r +E0 -A0 r -D0 r -E0",
        "+A0 +B0 +C0 +D0 +E0 +F0 -A0 -C0 -E0 +A0 +C0 -B0 -D0 +B0 r -F0 -A0 r -C0 -B0",
    };
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Order");
    for (char const* sz : {"A", "B", "C", "D", "E", "F"})
        qEntityTestAddRecorder(roGo.GrabEntitySettings(), sz);
    m_oScene.RegisterAll();
    m_oScene.GameStart();
    qCEntity* const p = m_oScene.Spawn(roGo.GrabEntitySettings(), qCEntitySpawnData());
    qCScheduler& roSteps = m_oScene.m_pContext->m_oStepUpdateScheduler;
    for (char const* szCase : aszCases)
    {
        SCOPED_TRACE(szCase);
        qEntityPhaseOrder::qSModel oModel;
        std::vector<std::string> vsCalls;
        auto const Apply = [this, p](std::string const& a_s) {
            qCEntityTestRecorder* const pCpnt = Cpnt(*p, a_s.substr(1, 1).c_str());
            int const iPriority = std::atoi(a_s.c_str() + 2);
            a_s[0] == '+' ? pCpnt->ConnectToStepUpdate(iPriority) : pCpnt->DisconnectToStepUpdate(iPriority);
        };
        std::map<char, std::vector<std::string>> mDuringRun;
        for (char const* sz : {"A", "B", "C", "D", "E", "F"})
            Cpnt(*p, sz)->m_fOnUpdate = [&vsCalls, &mDuringRun, &Apply](qCEntityTestRecorder& ro) {
                char const c = ro.Name()[0];
                vsCalls.push_back(std::string(1, c));
                std::vector<std::string> const vOps = std::move(mDuringRun[c]);
                mDuringRun.erase(c);
                for (std::string const& s : vOps)
                    Apply(s);
            };
        std::istringstream oIn(szCase);
        for (std::string s; oIn >> s;)
            if (s == "r")
            {
                qSTime t;
                t.Increment(0.01f);
                roSteps.Run(t);
                oModel.Run();
            }
            else if (s[0] == '@')
            {
                mDuringRun[s[1]].push_back(s.substr(2));
                oModel.m_mDuringRun[s[1]].push_back(s.substr(2));
            }
            else
            {
                Apply(s);
                oModel.Op(s);
            }
        EXPECT_EQ(vsCalls, oModel.m_vsCalls);
        // Every script leaves all it joined: no step is left behind.
        EXPECT_TRUE(oModel.m_mSteps.empty());
        EXPECT_EQ(roSteps.m_oSteps.GetFirst(), qCScheduler::tStepList::GetEnd());
    }
    for (char const* sz : {"A", "B", "C", "D", "E", "F"})
        Cpnt(*p, sz)->m_fOnUpdate = nullptr;
    m_oScene.m_pContext->GrabSpawner().DespawnAll();
    qEntityTestTakeLog();
    m_oScene.GameStop();
}

// Blocks of components and entities: a freed block is what the next request
// of its rounded size gets, up to the byte limit per size; large blocks go
// back to the heap; every byte asked for is usable (the address sanitizer
// checks the fills).
TEST(qEntityBlocks, FreedBlocksAreTakenAgainUpToTheLimit)
{
    struct qSCase
    {
        size_t m_sFreed;
        size_t m_sAsked;            // same rounded size as m_sFreed unless the block is not kept
        bool m_bKept;
    };
    qSCase const aCases[] = {
        {1, 16, true},     {16, 1, true},       {17, 32, true},     {256, 250, true},
        {672, 672, true},  {2048, 2033, true},  {2049, 2049, false}, {4096, 4096, false},
    };
    for (qSCase const& ro : aCases)
    {
        SCOPED_TRACE(ro.m_sFreed);
        void* const p = qEntityBlocks::Allocate(ro.m_sFreed);
        size_t const sKept = qEntityBlocks::GetKeptCount(ro.m_sFreed);
        std::memset(p, 0xA5, ro.m_sFreed);
        qEntityBlocks::Free(p, ro.m_sFreed);
        EXPECT_EQ(qEntityBlocks::GetKeptCount(ro.m_sFreed), sKept + (ro.m_bKept ? 1 : 0));
        void* const q = qEntityBlocks::Allocate(ro.m_sAsked);
        std::memset(q, 0x5A, ro.m_sAsked);
        if (ro.m_bKept)
        {
            EXPECT_EQ(q, p);
        }
        EXPECT_EQ(qEntityBlocks::GetKeptCount(ro.m_sFreed), sKept);
        qEntityBlocks::Free(q, ro.m_sAsked);
    }

    // Past the limit of one size, the heap takes the rest (the leak checker
    // sees them freed).
    size_t const sSize = 1024;
    size_t const sMost = qEntityBlocks::c_sKeptBytesPerSize / sSize;
    std::vector<void*> vp;
    for (size_t u = 0; u < sMost + 20; ++u)
        vp.push_back(qEntityBlocks::Allocate(sSize));
    for (void* p : vp)
        qEntityBlocks::Free(p, sSize);
    EXPECT_EQ(qEntityBlocks::GetKeptCount(sSize), sMost);
}

// Despawned entities and components give their blocks back; the next spawn
// of the same settings is made of those blocks and runs as the first one did.
TEST_F(EntityFixture, ASpawnAfterADespawnRunsOnRecycledBlocks)
{
    qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Door");
    qCEntitySettings& roSettings = roGo.GrabEntitySettings();
    qEntityTestAddRecorder(roSettings, "A", true);
    qEntityTestAddRecorder(roSettings, "B", true);
    qEntityTestAddRecorder(roSettings, "C");
    m_oScene.RegisterAll();
    tLog avLogs[2];
    std::set<void const*> asBlocks[2];
    for (unsigned int u = 0; u < 2; ++u)
    {
        qEntityTestTakeLog();
        qCEntity* const p = m_oScene.Spawn(roSettings, qCEntitySpawnData());
        ASSERT_EQ(p->m_vpCpnts.GetLength(), 3u);
        asBlocks[u].insert(p);
        for (unsigned int c = 0; c < p->m_vpCpnts.GetLength(); ++c)
            asBlocks[u].insert(p->m_vpCpnts[c]);
        m_oScene.Frame(0.05f);
        m_oScene.m_pContext->GrabSpawner().DespawnObject(*p);
        avLogs[u] = qEntityTestTakeLog();
    }
    EXPECT_EQ(asBlocks[1], asBlocks[0]);
    EXPECT_EQ(avLogs[0], (tLog{"init A", "init B", "init C", "link A", "link B", "link C", "on A", "on B", "off A", "off B",
                               "unlink A", "unlink B", "unlink C", "destroy A", "destroy B", "destroy C"}));
    EXPECT_EQ(avLogs[1], avLogs[0]);
}
