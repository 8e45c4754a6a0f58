// The Flash interface base's control of its player and of the input
// module's interface configuration, its post-load and the in-game question
// asked of the game manager's contextual-action time.
#include "Corlan2/K/KR5GameManager/CKR5FlashInterface.h"

#include <gtest/gtest.h>

#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/KTestFlash.h"
#include "K/KModules/KIL/KTestInput.h"

namespace
{
// An interface that counts its look-ups of named objects.
class CFuiCountingInterface : public CKR5FlashInterface
{
public:
    // The base version of this call does nothing, so the count is the only trace that PostLoad
    // made it.
    void RetrieveFUIObjects() override { ++m_iRetrieved; }
    int m_iRetrieved = 0;
};

TEST(CKR5FlashInterfaceControl, StartAndStopTurnTheInterfaceInputConfigurationWithThePlayer)
{
    kil::CInputWorld input;
    ASSERT_EQ(input.Load(kil::StandardRecord()), 1);
    CKFlashUI player;
    CKR5FlashInterface ui;
    // Configuration 1 is turned off by hand first, so that finding it off after a start without a
    // player shows that StartInterface left it alone.
    input.m_Input.SetActiveInputConfig(1, false);
    ui.StartInterface();
    EXPECT_FALSE(input.m_Input.IsActiveInputConfig(1)) << "no player: nothing";
    ui.m_pFlashUI = &player;
    ui.StartInterface();
    EXPECT_TRUE(input.m_Input.IsActiveInputConfig(1));
    EXPECT_TRUE(player.IsRunning());
    ui.StopInterface();
    EXPECT_FALSE(input.m_Input.IsActiveInputConfig(1));
    EXPECT_EQ(player.GetState(), uint32_t(CKFlashUI::eStateStopped));
    ui.StartInterface();
    // The player was started again just above, because a player that is already stopped could not
    // show that Stop acts on it.
    ui.Stop();  // Stop is StopInterface
    EXPECT_FALSE(input.m_Input.IsActiveInputConfig(1));
    EXPECT_EQ(player.GetState(), uint32_t(CKFlashUI::eStateStopped));
    // With the player gone StopInterface must not touch the input module, so the configuration
    // switched on by hand on the next line has to survive the call.
    ui.m_pFlashUI = nullptr;
    input.m_Input.SetActiveInputConfig(1, true);
    ui.StopInterface();
    EXPECT_TRUE(input.m_Input.IsActiveInputConfig(1)) << "no player: nothing";
}

TEST(CKR5FlashInterfaceControl, PostMessageOutPostsAListedOutgoingMessageOnly)
{
    kgl::CFlashWorld w;
    ASSERT_EQ(w.Load(), 1);
    w.m_UI.StartInterface(true);
    CKR5FlashInterface ui;
    ui.m_pFlashUI = &w.m_UI;
    // The entries come from new[] because the interface frees its lists itself in Destroy; an
    // array on the stack could not be handed over like this.
    ui.m_aFlashObjects = new CKR5FlashInterface::SFlashObjectEntry[2]{{GetIdFromString("SCORE"), &w.m_Text},
                                                                      {GetIdFromString("LAYOUT3"), &w.m_aOut[3]}};
    ui.m_uFlashObjectCount = 2;
    struct SCase
    {
        char const* m_szName;
        std::vector<std::vector<int>> m_Posted;
    };
    // Only LAYOUT3 is both listed and an outgoing message, so it alone queues an entry, whose
    // label is the layout base plus 3 to match m_aOut[3].
    SCase const aCases[] = {
        {"LAYOUT3", {{13, 0, kgl::c_iFlashLabelLayout0 + 3, 128}}},
        {"LAYOUT4", {}},  // a message of the player the list does not name
        {"SCORE", {}},    // a text is not posted
        {"", {}},
    };
    for (SCase const& c : aCases)
    {
        // Both the count and the read index go back to 0, so that the comparison sees this case's
        // posts alone.
        w.m_UI.m_pMaestro->messageQueue->count = w.m_UI.m_pMaestro->messageQueue->readIndex = 0;
        ui.PostMessageOut(c.m_szName);
        EXPECT_EQ(w.Queue(), c.m_Posted) << c.m_szName;
    }
    w.m_UI.StopInterface(true);
}

TEST(CKR5FlashInterfaceControl, PostLoadClearsTheFlagsAndLooksUpTheNamedObjectsOfALevelOnly)
{
    struct SCase
    {
        ESerializationType m_eType;
        bool m_bPostLoaded;
    };
    SCase const aCases[] = {{eSerializationLevel, true}, {eSerializationGame, false}};
    for (SCase const& c : aCases)
    {
        CKTestWorld world;
        CFuiCountingInterface ui;
        // Any non-zero pattern serves here: the level type must clear it to 0 and the game type
        // must leave all of it.
        ui.m_ui32Flags = 0x2F;
        EXPECT_EQ(ui.PostLoad(c.m_eType), 1);
        EXPECT_EQ(ui.m_ui32Flags, c.m_bPostLoaded ? 0u : 0x2Fu) << c.m_eType;
        EXPECT_EQ(ui.m_iRetrieved, c.m_bPostLoaded ? 1 : 0) << c.m_eType;
        // The level case has already cleared the flags, so they are set again to give Destroy
        // something to clear in both cases.
        ui.m_ui32Flags = 0x10;
        ui.Destroy();
        EXPECT_EQ(ui.m_ui32Flags, 0u);
    }
}

TEST(CKR5FlashInterfaceControl, TheInGameInterfaceMustHideWhileTheContextualActionTimeIsAhead)
{
    kil::CInputWorld input;
    CKR5GameManager manager;
    CKR5FlashInterface ui;
    EXPECT_FALSE(ui.InGameUIMustBeHidden()) << "no game manager";
    input.m_World.m_pPages->SetKGameManager(&manager);
    struct SCase
    {
        float m_fActionTime;
        float m_fPlayClock;
        bool m_bHidden;
    };
    // The comparison is strict: an action time of 5 hides the interface at play clock 4 but no
    // longer at 5, and two zero times do not hide it.
    SCase const aCases[] = {{5.0f, 4.0f, true}, {5.0f, 5.0f, false}, {5.0f, 6.0f, false}, {0.0f, 0.0f, false}};
    for (SCase const& c : aCases)
    {
        manager.m_fContextualActionTime = c.m_fActionTime;
        input.m_Time.m_afTotals[IKTime::ePlay] = c.m_fPlayClock;
        // At 100 these clocks lie past every action time in the table, so reading either of them
        // instead would turn the first case's answer to false.
        input.m_Time.m_afTotals[IKTime::eGame] = 100.0f;  // the other clocks do not count
        input.m_Time.m_afTotals[IKTime::eReal] = 100.0f;
        EXPECT_EQ(ui.InGameUIMustBeHidden(), c.m_bHidden) << c.m_fActionTime << " " << c.m_fPlayClock;
    }
    // The manager is declared after the input world and dies before it, so the pages must drop its
    // address here.
    input.m_World.m_pPages->SetKGameManager(nullptr);
}
}  // namespace
