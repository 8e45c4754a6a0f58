// The game engine's text ids read from the "Texts" table the set-up loads,
// and the HUD callback that the game code and the host talk to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Localization/qLocalText_testutil.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4MirrorEntityHost.h"

namespace
{
// Checks that a number gives the sentence of its row in the current language, and that HUD events
// reach whichever callback is registered. The fixture chooses the language, a test writes the
// cooked table, and only then does the set-up load it, so lookups outside that span give a fixed
// message. The HUD half turns each event into a string, so one expected list checks slot,
// arguments and order together. The registered callback is process-wide state, so the HUD test
// takes its recorder out again before it ends.
std::string Text(unsigned int a_uId)
{
    qCTString<char> const s = qCZ4Bridge::GetStringFromTextId(a_uId);
    // std::string's pointer-and-length constructor needs a valid pointer, so a null m_sz is
    // swapped for an empty literal.
    return std::string(s.m_sz ? s.m_sz : "", s.GetLength());
}

// "Texts/KTexts~GAM.xls" with rows 5 and 0, in English and French; the
// game's kind in French.
class qCZ4BridgeTextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An earlier test in the same process may have added the kind already; it is then switched
        // to French instead of added twice. Either way French is current when the table loads, so
        // id 5 gives "Bonjour" and not "Hello".
        if (qLocal::IsKindExisting("GAM"_qs))
            qLocal::ChangeKindCurrentLanguage("GAM"_qs, qSLanguage::FR);
        else
            qLocal::AddKind("GAM"_qs, qSLanguage::FR);
    }
    void TearDown() override
    {
        // The bridge goes first, because its table is released with the libraries still up. A test
        // that has torn the bridge down itself makes this the second call in a row, so the
        // tear-down has to stand being repeated.
        qCZ4Bridge::UnSetupGameScene();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    void WriteTable()
    {
        // Must run before SetupGameScene, which loads the table.
        m_oTree.Add("Texts/KTexts~GAM.xls");
        std::string const sCooked = qStartCookedLocalText(m_oTree, m_oRef);
        // A fatal failure leaves only this helper; the calling test still goes on to its set-up.
        ASSERT_FALSE(sCooked.empty());
        // The lists are parallel: position 0 holds id "5" and its sentence in each language. The
        // last two ids are traps for number 12, which is looked up as the text "12" and so equals
        // neither.
        WriteList(sCooked, {"5", "0", "12a", "012"});
        WriteList(sCooked + ".FR", {"Bonjour", "Zero", "Faux", "Faux"});
        WriteList(sCooked + ".EN", {"Hello", "Nought", "Wrong", "Wrong"});
        // The sentences differ from list to list, so an answer taken from the wrong one shows.
        WriteList(sCooked + ".RAW", {"Hi", "Zip", "No", "No"});
    }

    // Has to name the same folder and file as the bridge's own reference, or the lists land where
    // the bridge does not look.
    qCTResourceRef<qCLocalText> const m_oRef{"Texts"_qs, "KTexts~GAM.xls"_qs};
    qCTestResourceTree m_oTree;
    qCZ4GameScene m_oScene;
};
}  // namespace

TEST_F(qCZ4BridgeTextTest, TextIdsGiveTheirSentenceOrAFixedMessage)
{
    EXPECT_EQ(Text(5), "KTexts not loaded") << "before the set-up";
    // This id is answered before the table is looked at, so it stays empty even with nothing
    // loaded.
    EXPECT_EQ(Text(0xFFFFFFFFu), "");
    WriteTable();
    qCZ4Bridge::SetupGameScene(m_oScene);
    // Id 0 is an ordinary row, not a "no text" value. 0xFFFFFFFE, one below the reserved id, is
    // looked up like others and is printed unsigned, as 4294967294 and not -2.
    struct
    {
        unsigned int m_uId;
        char const* m_szText;
    } const aCases[] = {
        {5, "Bonjour"},
        {0, "Zero"},
        {12, "Text #12 not found in KTexts"},       // "012" and "12a" are other rows
        {0xFFFFFFFFu, ""},
        {0xFFFFFFFEu, "Text #4294967294 not found in KTexts"},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(Text(c.m_uId), c.m_szText) << c.m_uId;

    qCZ4Bridge::UnSetupGameScene();
    EXPECT_EQ(Text(5), "KTexts not loaded") << "after the tear-down";
}

TEST_F(qCZ4BridgeTextTest, WithoutTheTableEveryIdSaysSo)
{
    // The folder exists but holds another file, so the set-up runs without finding its table.
    m_oTree.Add("Texts/Other~GAM.xls");
    qStartCookedLocalText(m_oTree, m_oRef);
    qCZ4Bridge::SetupGameScene(m_oScene);
    EXPECT_EQ(Text(5), "KTexts not loaded");
    EXPECT_EQ(Text(0xFFFFFFFFu), "");
}

namespace
{
// Logs every event by its slot number and arguments.
class CRecordingHud : public qIZ4HudCallback
{
public:
    void OnKHideLock() override { Log("0"); }
    void OnKShowLock() override { Log("1"); }
    void OnKRefreshLockValue(unsigned int a_u) override { Log("2 " + std::to_string(a_u)); }
    void OnKShowChallengeTimer() override { Log("3"); }
    void OnKHideChallengeTimer() override { Log("4"); }
    // std::to_string writes a float with six decimals, so 1.5 is logged as "5 1.500000".
    void OnKChallengeTimerUpdate(float a_f) override { Log("5 " + std::to_string(a_f)); }
    void OnKShowTipsBonus() override { Log("6"); }
    void OnKHideTipsBonus(bool a_b) override { Log("7 " + std::to_string(a_b)); }
    void OnKShowTipsBonusCombination() override { Log("8"); }
    void OnKHideTipsBonusCombination() override { Log("9"); }
    // Logs only whether a helmet was passed, since an address would change from run to run.
    void OnKGotDiamondHelmet(CKR5DiamondHelmet* a_p) override { Log(a_p ? "10 helmet" : "10 null"); }
    void OnKHideFlame() override { Log("11"); }
    void OnKShowFlame() override { Log("12"); }
    void OnKNotifyPunchLevel(unsigned int a_u, float a_f) override { Log("13 " + std::to_string(a_u) + " " + std::to_string(a_f)); }
    void OnKHidePotion() override { Log("14"); }
    void OnKShowPotion() override { Log("15"); }
    void OnKUpdatePotionRatio(float a_f) override { Log("16 " + std::to_string(a_f)); }
    void OnKHideCanonAim() override { Log("17"); }
    void OnKShowCanonAim() override { Log("18"); }
    void OnKUpdatePosCanonAim(float a_fX, float a_fY) override { Log("19 " + std::to_string(a_fX) + " " + std::to_string(a_fY)); }
    void OnNewBonusTip(unsigned char a_uc, unsigned int a_u1, unsigned int a_u2) override
    {
        Log("20 " + std::to_string(a_uc) + " " + std::to_string(a_u1) + " " + std::to_string(a_u2));
    }
    void OnSuccessBonusTip() override { Log("21"); }
    void OnFailureBonusTip() override { Log("22"); }
    // The unsigned char is promoted to an integer, so 4 is logged as "23 4" and not as a
    // character.
    void OnUpdateCurrentBonusTip(unsigned char a_uc) override { Log("23 " + std::to_string(a_uc)); }
    void OnPlayerSwitch() override { Log("24"); }
    void ResetHUD() override { Log("25"); }
    void UpdateComboGauge(float a_f) override { Log("26 " + std::to_string(a_f)); }
    void SetCurrentCombo(ER5Combos a_e) override { Log("27 " + std::to_string(unsigned(a_e))); }
    void UpdateScreenColorization(CColor a_o) override
    {
        Log("28 " + std::to_string(a_o.r) + " " + std::to_string(a_o.g) + " " + std::to_string(a_o.b) + " " +
            std::to_string(a_o.a));
    }

    std::vector<std::string> m_vLog;

private:
    void Log(std::string const& a_s) { m_vLog.push_back(a_s); }
};

// Every slot once, through whichever callback is current.
void CallEverySlot()
{
    qIZ4HudCallback& ro = *qCZ4HudBridge::GetHudCallback();
    ro.OnKHideLock();
    ro.OnKShowLock();
    ro.OnKRefreshLockValue(3);
    ro.OnKShowChallengeTimer();
    ro.OnKHideChallengeTimer();
    ro.OnKChallengeTimerUpdate(1.5f);
    ro.OnKShowTipsBonus();
    ro.OnKHideTipsBonus(true);
    ro.OnKShowTipsBonusCombination();
    ro.OnKHideTipsBonusCombination();
    ro.OnKGotDiamondHelmet(nullptr);
    ro.OnKHideFlame();
    ro.OnKShowFlame();
    ro.OnKNotifyPunchLevel(2, 0.5f);
    ro.OnKHidePotion();
    ro.OnKShowPotion();
    ro.OnKUpdatePotionRatio(0.25f);
    ro.OnKHideCanonAim();
    ro.OnKShowCanonAim();
    ro.OnKUpdatePosCanonAim(0.5f, -0.5f);
    // Different values in one call make swapped arguments visible in the log.
    ro.OnNewBonusTip(1, 2, 3);
    ro.OnSuccessBonusTip();
    ro.OnFailureBonusTip();
    ro.OnUpdateCurrentBonusTip(4);
    ro.OnPlayerSwitch();
    ro.ResetHUD();
    ro.UpdateComboGauge(0.75f);
    ro.SetCurrentCombo(ER5Combos_Lightning);
    ro.UpdateScreenColorization(CColor{1, 2, 3, 4});
}
}  // namespace

TEST(qCZ4HudCallbackTest, TheRegisteredHudGetsEveryEventAndNullSelectsOneThatDoesNothing)
{
    // Taken while no HUD is registered, so this is the do-nothing callback that a null
    // registration must bring back.
    qIZ4HudCallback* const pNull = qCZ4HudBridge::GetHudCallback();
    ASSERT_NE(pNull, nullptr);
    CRecordingHud oHud;
    qCZ4HudBridge::SetHudCallback(&oHud);
    EXPECT_EQ(qCZ4HudBridge::GetHudCallback(), &oHud);
    CallEverySlot();
    // Slots 0 to 28 in the order CallEverySlot makes its calls, 29 entries in all.
    std::vector<std::string> const vAll = {"0",  "1",  "2 3",  "3",  "4",  "5 1.500000", "6", "7 1", "8", "9",
                                           "10 null", "11", "12", "13 2 0.500000", "14", "15", "16 0.250000", "17",
                                           "18", "19 0.500000 -0.500000", "20 1 2 3", "21", "22", "23 4", "24", "25",
                                           "26 0.750000", "27 2", "28 1 2 3 4"};
    EXPECT_EQ(oHud.m_vLog, vAll);

    // The host's screen tint reaches the registered HUD as it is.
    oHud.m_vLog.clear();
    qCZ4MirrorEntityHost::Grab().UpdateScreenColorization(CColor{255, 128, 0, 64});
    EXPECT_EQ(oHud.m_vLog, std::vector<std::string>({"28 255 128 0 64"}));

    // Unregistered: the callback that does nothing, never null.
    oHud.m_vLog.clear();
    // The recorder lives on this test's stack, so it must be unregistered before the test returns.
    qCZ4HudBridge::SetHudCallback(nullptr);
    EXPECT_EQ(qCZ4HudBridge::GetHudCallback(), pNull);
    CallEverySlot();
    qCZ4MirrorEntityHost::Grab().UpdateScreenColorization(CColor{255, 128, 0, 64});
    EXPECT_TRUE(oHud.m_vLog.empty());
}
