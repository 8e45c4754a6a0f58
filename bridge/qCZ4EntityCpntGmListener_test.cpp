// The game-manager listener: the bridge's message names switch a picked
// component of its entity, whether or not the listener is active, from its
// Init to its Destroy.
#include "bridge/qCZ4EntityCpntGmListener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/GameEntity/qGameEntity_testutil.h"
#include "Common/GameEntity/qEntity.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4EntityCpntGmListenerSettings.h"

namespace
{
// The names the game manager gives its messages 106 to 123; any other
// number of its class arrives as "!".
char const* const c_aszGmMessages[] = {
    "KMSG_R5_GM_ACQUIRE_COMBO",       "KMSG_R5_GM_SHOW_MSGBOX_OK",      "KMSG_R5_GM_SHOW_MSGBOX_YES_NO",
    "KMSG_R5_GM_BOSS_SHOW_HEALTH",    "KMSG_R5_GM_BOSS_HIDE_HEALTH",    "KMSG_R5_GM_THE_END",
    "KMSG_R5_GM_TIPS_BONUS_HELP",     "KMSG_R5_GM_STOP_TIPS_BONUS",     "KMSG_R5_GM_SHOW_TUTO_FURY",
    "KMSG_R5_GM_HIDE_TUTO_FURY",      "KMSG_R5_GM_CHALLENGE_START",     "KMSG_R5_GM_CHALLENGE_LADDER_UP",
    "KMSG_R5_GM_CHALLENGE_TIMEOUT",   "KMSG_R5_GM_CHALLENGE_DEATH",     "KMSG_R5_GM_CUSTOM_MSG1",
    "KMSG_R5_GM_CUSTOM_MSG2",         "KMSG_R5_GM_CUSTOM_MSG3",         "KMSG_R5_GM_CUSTOM_MSG4",
    "!",
};

// An entity kind with a listener "Listener" (not auto-activated) whose
// target is the recorder "Target".
struct qCZ4GmListenerTest : ::testing::Test
{
    qCZ4GmListenerTest()
    {
        qCEntitySettingsGo& roGo = m_oScene.AddSettingsGo("Kind");
        m_pSettings =
            qCTRegisterClass<qCZ4EntityCpntGmListenerSettings>::MetaClass()->CreateObjectPtrT<qCZ4EntityCpntGmListenerSettings>();
        m_pSettings->m_oCpntId.SetName("Listener"_qs);
        m_pSettings->m_oTargetPicker.m_oCpntName.SetName("Target"_qs);
        roGo.GrabEntitySettings().m_vpCpntSettings.AddParam(m_pSettings);
        qEntityTestAddRecorder(roGo.GrabEntitySettings(), "Target");
        m_pKind = &roGo.GrabEntitySettings();
        m_oScene.RegisterAll();
    }
    qCEntity* Spawn()
    {
        qCEntitySpawnData oData;
        qCEntity* const p = m_oScene.Spawn(*m_pKind, oData);
        g_vsEntityTestLog.clear();
        return p;
    }
    static qCZ4EntityCpntGmListener* Listener(qCEntity& a_ro)
    {
        return a_ro.FindFirstEntityCpntT<qCZ4EntityCpntGmListener>(qCHashId("Listener"_qs, 0), false);
    }

    qCEntityTestScene m_oScene;
    qCZ4EntityCpntGmListenerSettings* m_pSettings = nullptr;
    qCEntitySettings* m_pKind = nullptr;
};
} // namespace

// Each message name switches the target when it is the activation or the
// deactivation message, whole and with case; an inactive listener reacts too.
TEST_F(qCZ4GmListenerTest, TheActivationAndDeactivationMessagesSwitchTheTarget)
{
    qCEntity* const pEntity = Spawn();
    qCZ4EntityCpntGmListener* const pListener = Listener(*pEntity);
    ASSERT_NE(pListener, nullptr);
    EXPECT_FALSE(pListener->IsActivated());
    ASSERT_NE(pListener->GetTarget(), nullptr);
    struct
    {
        char const* m_szOn;
        char const* m_szOff;
        std::vector<char const*> m_vszMessages;
        std::vector<std::string> m_vsLog;
    } const aCases[] = {
        {"KMSG_R5_GM_CUSTOM_MSG1", "KMSG_R5_GM_CUSTOM_MSG2",
         {"KMSG_R5_GM_CUSTOM_MSG1", "KMSG_R5_GM_CUSTOM_MSG1", "KMSG_R5_GM_CUSTOM_MSG2", "KMSG_R5_GM_CUSTOM_MSG2"},
         {"on Target", "off Target"}},
        // One name for both: on, then off, by the same message.
        {"KMSG_R5_GM_THE_END", "KMSG_R5_GM_THE_END", {"KMSG_R5_GM_THE_END"}, {"on Target", "off Target"}},
        {"KMSG_R5_GM_CUSTOM_MSG2", "", {"kmsg_r5_gm_custom_msg2", "KMSG_R5_GM_CUSTOM_MSG", "KMSG_R5_GM_CUSTOM_MSG22", "!"},
         {}},
        // An empty message matches no name.
        {"", "", {"!", "KMSG_R5_GM_ACQUIRE_COMBO"}, {}},
        {"!", "", {"!"}, {"on Target"}},
    };
    for (auto const& r : aCases)
    {
        m_pSettings->m_sActivationMessage = qCTStr<char>(r.m_szOn);
        m_pSettings->m_sDeactivationMessage = qCTStr<char>(r.m_szOff);
        for (char const* sz : r.m_vszMessages)
            qCZ4Bridge::OnGameManagerMessage(qCTStr<char>(sz));
        EXPECT_EQ(qEntityTestTakeLog(), r.m_vsLog) << r.m_szOn << " / " << r.m_szOff;
        qIEntityCpnt::SafeDeactivate(pListener->GetTarget());
        g_vsEntityTestLog.clear();
    }
    EXPECT_FALSE(pListener->IsActivated()) << "it switched others, never itself";
    pEntity->Despawn(true);
}

// Of every name the game manager sends, one listener's message is only its own.
TEST_F(qCZ4GmListenerTest, EachGameManagerMessageNameMatchesOnlyItself)
{
    qCEntity* const pEntity = Spawn();
    qIEntityCpnt* const pTarget = Listener(*pEntity)->GetTarget();
    ASSERT_NE(pTarget, nullptr);
    for (char const* szListened : c_aszGmMessages)
    {
        m_pSettings->m_sActivationMessage = qCTStr<char>(szListened);
        for (char const* szSent : c_aszGmMessages)
        {
            qCZ4Bridge::OnGameManagerMessage(qCTStr<char>(szSent));
            EXPECT_EQ(pTarget->IsActivated(), szSent == szListened) << szListened << " <- " << szSent;
            qIEntityCpnt::SafeDeactivate(pTarget);
        }
    }
    pEntity->Despawn(true);
}

// Connected from Init to Destroy: after its entity is gone a message finds
// no listener (a freed one would be called otherwise).
TEST_F(qCZ4GmListenerTest, AfterDestroyABridgeMessageReachesNothing)
{
    unsigned int const uBefore = qCZ4Bridge::GrabGameManagerMessageCall().GetCount();
    m_pSettings->m_sActivationMessage = "KMSG_R5_GM_CUSTOM_MSG1"_qs;
    qCEntity* const pFirst = Spawn();
    qCEntity* const pSecond = Spawn();
    EXPECT_EQ(qCZ4Bridge::GrabGameManagerMessageCall().GetCount(), uBefore + 2);
    pFirst->Despawn(true);
    g_vsEntityTestLog.clear();
    EXPECT_EQ(qCZ4Bridge::GrabGameManagerMessageCall().GetCount(), uBefore + 1);
    qCZ4Bridge::OnGameManagerMessage("KMSG_R5_GM_CUSTOM_MSG1"_qs);
    EXPECT_EQ(qEntityTestTakeLog(), (std::vector<std::string>{"on Target"})) << "the second entity's only";
    pSecond->Despawn(true);
    g_vsEntityTestLog.clear();
    EXPECT_EQ(qCZ4Bridge::GrabGameManagerMessageCall().GetCount(), uBefore);
    qCZ4Bridge::OnGameManagerMessage("KMSG_R5_GM_CUSTOM_MSG1"_qs);
    EXPECT_TRUE(qEntityTestTakeLog().empty());

    // Without a target a message does nothing.
    m_pSettings->m_oTargetPicker.m_oCpntName.SetName("Nobody"_qs);
    qCEntity* const pLone = Spawn();
    EXPECT_EQ(Listener(*pLone)->GetTarget(), nullptr);
    qCZ4Bridge::OnGameManagerMessage("KMSG_R5_GM_CUSTOM_MSG1"_qs);
    EXPECT_TRUE(qEntityTestTakeLog().empty());
    pLone->Despawn(true);
}
