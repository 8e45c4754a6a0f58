// Entities: the lifecycle of their components, inherited settings, the
// activation protocol, the fixed steps of the scene context, names and the
// stored formats.
#include "Common/GameEntity/qGameEntity_testutil.h"

#include <cmath>

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qObjectFile_testutil.h"

qIMPLEMENT_CLASS(qCEntityTestRecorderSettings);
qIMPLEMENT_CLASS(qCEntityTestRecorder);
qIMPLEMENT_CLASS(qCEntityTestPublisherSettings);
qIMPLEMENT_CLASS(qCEntityTestPublisher);

namespace
{
// Classes are built at start-up, as the program builds them.
class qCEntityReflectionStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 3700, 7000); }
};
testing::Environment* const s_pEntityStartUp = testing::AddGlobalTestEnvironment(new qCEntityReflectionStartUp);

using tLog = std::vector<std::string>;

unsigned int g_uEntityTestWarnings = 0;
bool EntityTestCountWarning(qCAssertParam const&)
{
    ++g_uEntityTestWarnings;
    return true;
}

struct EntityFixture : ::testing::Test
{
    EntityFixture()
    {
        g_vsEntityTestLog.clear();
        m_pfOldFailure = qAssertion::GetFailureFunction();
        qAssertion::SetFailureFunction(&EntityTestCountWarning);
        g_uEntityTestWarnings = 0;
    }
    ~EntityFixture() override { qAssertion::SetFailureFunction(m_pfOldFailure); }

    qCEntityTestRecorder* Cpnt(qCEntity& a_ro, char const* a_szName)
    {
        return a_ro.FindFirstEntityCpntT<qCEntityTestRecorder>(qCHashId(qCTStr<char>(a_szName), 0), false);
    }

    qAssertion::tFailurePf m_pfOldFailure;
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
    struct qSCounter
    {
        int* m_pi;
        void On(qCEntity&) { ++*m_pi; }
    } oCounter{&iDestroySignals};
    pEntity->m_oDestroySignal.Add(&oCounter, &qSCounter::On);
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
