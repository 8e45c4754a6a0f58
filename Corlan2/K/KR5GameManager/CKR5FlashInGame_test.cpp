// The in-game HUD over the Flash test kit: what each element operation
// posts, which hidden bits it moves and what the host's HUD hears; the
// frame's hide timers and the HUD clock; the lock queue; the potion pie;
// the numbered notifications; the start state; and the boss HUD.
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Corlan2/K/KR5GameManager/CKR5ChallengeTimer.h"
#include "Corlan2/K/KR5GameManager/KTestR5FlashUI.h"
#include "Corlan2/K/KR5GameManager/KTestR5TipsBonus.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CFlashHotSpot.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashAnimation.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashText.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace
{
using r5fui::SHud;
using H = CKR5FlashInGame;
using VS = std::vector<std::string>;

TEST(CKR5FlashInGameTest, EachElementOperationPostsMovesItsBitAndTellsTheHost)
{
    // One case: m_fBefore prepares the HUD, m_fOp is the operation under test, and the rest is
    // what must follow. Bits in m_u32Set must be on afterwards and bits in m_u32Cleared off; other
    // bits are not checked.
    struct SRow
    {
        char const* m_szWhat;
        std::function<void(H&)> m_fBefore;
        std::function<void(H&)> m_fOp;
        VS m_Posted;
        uint32_t m_u32Set, m_u32Cleared;
        VS m_Host;
    };
    auto none = [](H&) {};
    // Most rows start from the HUD's start state, where the elements are hidden. The flame is the
    // exception, since the start leaves its bit alone, so its rows set it first.
    SRow const aRows[] = {
        {"show health", none, [](H& h) { h.ShowHealth(); }, {"BtnInGameUI_ShowHealth"}, 0, H::eFlagHealthHidden, {}},
        {"shown idle health", [](H& h) { h.ShowHealth(); }, [](H& h) { h.ShowHealth(); }, {}, 0, H::eFlagHealthHidden, {}},
        {"shown health gains", [](H& h) { h.ShowHealth(); }, [](H& h) { h.UpdateHealth(H::eObjectIncreased); },
         {"BtnInGameUI_ShowHealth"}, 0, H::eFlagHealthHidden, {}},
        {"shown health loses", [](H& h) { h.ShowHealth(); }, [](H& h) { h.UpdateHealth(H::eObjectDecreased); },
         {"BtnInGameUI_ShowHealth"}, 0, H::eFlagHealthHidden, {}},
        {"hide health", [](H& h) { h.ShowHealth(); }, [](H& h) { h.HideHealth(); }, {"BtnInGameUI_HideHealth"},
         H::eFlagHealthHidden, 0, {}},
        {"hide hidden health", none, [](H& h) { h.HideAll(); }, {}, H::eFlagHealthHidden | H::eFlagHelmetsHidden, 0, {}},
        {"withdraw", none, [](H& h) { h.WithdrawHelmets(); },
         {"BtnInGameUI_ShowHelmets", "BtnInGameUI_WithdrawHelmet"}, 0, H::eFlagHelmetsHidden, {}},
        {"show all", none, [](H& h) { h.ShowAll(); }, {"BtnInGameUI_ShowHealth", "BtnInGameUI_ShowHelmets"}, 0,
         H::eFlagHealthHidden | H::eFlagHelmetsHidden, {}},
        {"show multipliers", none, [](H& h) { h.ShowMultipliers(); },
         {"BtnInGameUI_ShowMultipliers", "BtnInGameUI_ShowHelmets"}, 0,
         H::eFlagMultipliersHidden | H::eFlagHelmetsHidden, {}},
        {"hide multipliers", [](H& h) { h.ShowMultipliers(); }, [](H& h) { h.HideMultipliers(); },
         {"BtnInGameUI_HideMultipliers"}, H::eFlagMultipliersHidden, 0, {}},
        {"show potion", none, [](H& h) { h.ShowPotion(); }, {"BtnInGameUI_ShowPotion"}, 0, H::eFlagPotionHidden,
         {"ShowPotion"}},
        {"hide hidden potion", none, [](H& h) { h.HidePotion(); }, {}, H::eFlagPotionHidden, 0, {"HidePotion"}},
        {"show flame", [](H& h) { h.HideFlame(); }, [](H& h) { h.ShowFlame(); }, {"BtnInGameUI_ShowFlame"}, 0,
         H::eFlagFlameHidden, {"ShowFlame"}},
        {"hide flame", [](H& h) { h.ShowFlame(); }, [](H& h) { h.HideFlame(); }, {"BtnInGameUI_HideFlame"},
         H::eFlagFlameHidden, 0, {"HideFlame"}},
        {"show action", none, [](H& h) { h.ShowContextualAction(); }, {"BtnInGameUI_ShowContextualAction"}, 0,
         H::eFlagContextualActionHidden, {}},
        {"hide action", [](H& h) { h.ShowContextualAction(); }, [](H& h) { h.HideContextualAction(); },
         {"BtnInGameUI_HideContextualAction"}, H::eFlagContextualActionHidden, 0, {}},
        {"show lock", none, [](H& h) { h.ShowLock(7); }, {"BtnInGameUI_ShowLock"}, 0,
         H::eFlagLockHidden | H::eFlagLockReady, {"ShowLock"}},
        {"hide lock", [](H& h) { h.ShowLock(7); }, [](H& h) { h.HideLock(false); }, {"BtnInGameUI_HideLock"},
         H::eFlagLockHidden, H::eFlagLockReady, {"HideLock"}},
        {"show timer", none, [](H& h) { h.ShowChallengeTimer(); }, {"BtnInGameUI_ShowTimer"}, 0, H::eFlagTimerHidden,
         {"ShowChallengeTimer"}},
        {"hide hidden timer", none, [](H& h) { h.HideChallengeTimer(); }, {}, H::eFlagTimerHidden, 0,
         {"HideChallengeTimer"}},
        {"tips show", none, [](H& h) { h.TipsBonusShow(); }, {}, 0, 0, {"ShowTipsBonus"}},
        {"tips combination", none, [](H& h) { h.TipsBonusShowCombination(); }, {"BtnTipBonusUI_ShowCombination"}, 0,
         H::eFlagTipsCombinationHidden, {"ShowTipsBonusCombination"}},
        {"tips failed, already hidden", none, [](H& h) { h.TipsBonusHideFailed(); }, {}, H::eFlagTipsResultHidden,
         H::eFlagTipsPassedUnacknowledged, {"HideTipsBonus failed"}},
        {"tips passed", [](H& h) { h.m_ui32Flags &= ~H::eFlagTipsResultHidden; }, [](H& h) { h.TipsBonusHidePassed(); },
         {"BtnTipBonusUI_HidePassed"}, H::eFlagTipsResultHidden | H::eFlagTipsPassedUnacknowledged, 0,
         {"HideTipsBonus passed"}},
    };
    // Each row gets a HUD of its own, so no bit, state or hide time passes from one row to the
    // next.
    for (SRow const& r : aRows)
    {
        SHud w;
        ASSERT_TRUE(w.m_K.m_bWorld && w.m_K.m_bManager);
        r.m_fBefore(w.m_Hud);
        // Empties the posted messages and the host's log, so that only the operation itself is
        // compared and not its preparation.
        w.Posted();
        w.m_Log.Take();
        r.m_fOp(w.m_Hud);
        EXPECT_EQ(w.Posted(), r.m_Posted) << r.m_szWhat;
        // Compares through the mask, so a row with 0 here makes no demand on set bits.
        EXPECT_EQ(w.m_Hud.m_ui32Flags & r.m_u32Set, r.m_u32Set) << r.m_szWhat;
        EXPECT_EQ(w.m_Hud.m_ui32Flags & r.m_u32Cleared, 0u) << r.m_szWhat;
        // An empty list is a demand too: the health, helmet, multiplier and contextual action rows
        // must leave the host's log empty.
        EXPECT_EQ(w.m_Log.Take(), r.m_Host) << r.m_szWhat;
    }
}

// Health and helmets hide 5 s after their last showing, the helmets not
// while the multipliers show; the flame after 3 s; the multipliers after
// 20 s of the HUD clock, which stands still while the HUD must be hidden.
TEST(CKR5FlashInGameTest, ElementsHideThemselvesOnTheirTimers)
{
    SHud w;
    ASSERT_TRUE(w.m_K.m_bWorld && w.m_K.m_bManager);
    // At time 0 this sets the health and the helmets to hide at 5 s and the flame, shown next, at
    // 3 s.
    w.m_Hud.ShowAll();
    w.m_Hud.ShowFlame();
    w.Posted();
    // A frame of the kit lasts 0.25 s unless told otherwise, so 11 frames end just before the
    // flame's 3 s.
    w.Frames(11);  // 2.75 s
    w.m_Hud.ShowHealth();  // shown and idle: only its time moves, to 7.75 s
    EXPECT_TRUE(w.Posted().empty());
    w.Frames(1);  // 3 s
    EXPECT_TRUE(w.Hidden(H::eFlagFlameHidden));
    EXPECT_EQ(w.Posted(), VS{"BtnInGameUI_HideFlame"});
    w.m_Hud.ShowMultipliers();  // until 23 s of the HUD clock (now 3 s)
    w.Posted();
    // The multipliers have shown the helmets again at 3 s, so the helmets are due at 8 s. Health
    // was moved to 7.75 s, and nothing falls due here.
    w.Frames(8);  // 5 s
    EXPECT_EQ(w.Posted(), VS{}) << "the helmets stay with the multipliers";
    w.Frames(11);  // 7.75 s
    EXPECT_EQ(w.Posted(), VS{"BtnInGameUI_HideHealth"});
    // The HUD clock stands still for 4 s while the HUD must be hidden.
    w.m_K.m_Manager.m_fContextualActionTime = 1e9f;
    // 16 frames of 0.25 s are 4 s of m_fTime. The helmets' 8 s pass in this stretch, yet no hide
    // message for them may turn up below.
    w.Frames(16);  // 11.75 s, HUD clock still 7.75
    w.m_K.m_Manager.m_fContextualActionTime = 0.0f;
    // 31 frames ran before the stop: 31 x 0.25 = 7.75.
    EXPECT_FLOAT_EQ(w.m_Hud.m_fHudClock, 7.75f);
    // 61 x 0.25 = 15.25, and 7.75 + 15.25 = 23, the very frame in which the multipliers are due.
    w.Frames(61);  // HUD clock 23 s
    EXPECT_TRUE(w.Hidden(H::eFlagMultipliersHidden));
    EXPECT_EQ(w.Posted(), VS{"BtnInGameUI_HideMultipliers"});
    // The helmets are tested before the multipliers within a frame, so they see the hidden bit one
    // frame later.
    w.Frame();
    EXPECT_EQ(w.Posted(), VS{"BtnInGameUI_HideHelmets"}) << "the helmets follow in the next frame";
    EXPECT_EQ(w.m_K.m_pStructure->m_u16Multiplier, 0u) << "hiding them resets the multiplier";
}

TEST(CKR5FlashInGameTest, TheMultiplierTextBlinksOnlyInItsLastFiveSeconds)
{
    SHud w;
    ASSERT_TRUE(w.m_K.m_bWorld && w.m_K.m_bManager);
    // Declared after the HUD and so destroyed before it, which is why the pair's pointer is
    // cleared at the end of the test.
    CText2d text;
    w.m_Hud.m_aPairs[H::ePairMultiplierText].m_pNode = &text;
    w.m_Hud.ShowMultipliers();
    // Target and current value are both 255, so the first blinking frame has nothing to move and
    // only turns the target.
    EXPECT_EQ(w.m_Hud.m_oMultiplierBlink.m_fTarget, 255.0f);
    EXPECT_EQ(w.m_Hud.m_oMultiplierBlink.m_fSpeed, 1000.0f);
    // 59 x 0.25 = 14.75 s lies just outside the blink, which starts at 20 - 5 = 15 s.
    w.Frames(59);  // 14.75 s: not yet
    EXPECT_EQ(w.m_Hud.m_oMultiplierBlink.m_fCurrent, 255.0f);
    EXPECT_EQ(w.m_Hud.m_oMultiplierBlink.m_fTarget, 255.0f);
    w.Frames(1);  // 15 s: at the target, the target flips to 0
    EXPECT_EQ(w.m_Hud.m_oMultiplierBlink.m_fTarget, 0.0f);
    // 0.125 s at 1000 per second is 125, and 255 - 125 = 130.
    w.Frame(0.125f);  // 125 down
    EXPECT_EQ(w.m_Hud.m_oMultiplierBlink.m_fCurrent, 130.0f);
    // This step could move 250, more than the 130 left, so the value must stop at exactly 0 and
    // the target turn back to 255.
    w.Frame(0.25f);
    EXPECT_EQ(w.m_Hud.m_oMultiplierBlink.m_fCurrent, 0.0f);
    EXPECT_EQ(w.m_Hud.m_oMultiplierBlink.m_fTarget, 255.0f);
    w.m_Hud.m_aPairs[H::ePairMultiplierText].m_pNode = nullptr;
}

TEST(CKR5FlashInGameTest, TheLockQueueShowsItsValuesInTurnAndEndsOnTheLast)
{
    SHud w;
    ASSERT_TRUE(w.m_K.m_bWorld && w.m_K.m_bManager);
    w.m_Hud.ShowLock(5);
    // Doubles stand next to each other here, which is the case the queue filters; it compares with
    // the last entry alone.
    for (unsigned u : {4u, 4u, 3u, 3u, 2u})
    {
        w.m_Hud.RefreshLockValue(u);
    }
    EXPECT_EQ(w.Queue(), (std::vector<uint32_t>{5, 4, 3, 2})) << "a value equal to the last is not queued";
    // The host hears the repeated 4 and 3 although the queue refuses them.
    EXPECT_EQ(w.m_Log.Take(), (VS{"ShowLock", "RefreshLockValue 4", "RefreshLockValue 4", "RefreshLockValue 3",
                                  "RefreshLockValue 3", "RefreshLockValue 2"}));
    w.Posted();
    // No notification is sent in this stretch, so the lock depends on its own 3 s to become ready.
    w.Frames(11);  // 2.75 s: not ready yet
    EXPECT_EQ(w.Queue().size(), 4u);
    // The ready bit is set after the queue's step in the frame, so the frame at 3 s moves nothing
    // and the next one does.
    w.Frames(1);  // 3 s: ready, the next frame moves on
    w.Frames(1);
    EXPECT_EQ(w.Queue(), (std::vector<uint32_t>{4, 3, 2}));
    EXPECT_EQ(w.Posted(), VS{"BtnInGameUI_LockChange"});
    // Variable 3 is the value on display; variable 2, checked further down, is the last one.
    EXPECT_EQ(w.m_K.Var(3), 4u);
    w.m_Hud.WarnMessageIn(183);  // the Flash side has played the change: ready at once
    w.Frames(1);
    EXPECT_EQ(w.Queue(), (std::vector<uint32_t>{3, 2}));
    // The lock has just moved and is not ready, so the replaced queue stays in place until the
    // notification below.
    w.m_Hud.HideLock(true);
    EXPECT_EQ(w.Queue(), (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 2}));
    w.m_Hud.WarnMessageIn(183);
    // The shift brings the second marker to the front and leaves the 2 at the end. The step takes
    // that 2 as the last value and empties the queue.
    w.Frames(1);
    EXPECT_EQ(w.Queue(), (std::vector<uint32_t>{}));
    EXPECT_EQ(w.m_K.Var(2), 2u) << "the last value shows";
    EXPECT_FALSE(w.Hidden(H::eFlagLockHidden));
    w.Posted();
    // The hide was set for 3 s after the frame that met the marker; 11 frames are 2.75 s and the
    // twelfth reaches it.
    w.Frames(11);
    EXPECT_FALSE(w.Hidden(H::eFlagLockHidden)) << "for 3 s";
    w.Frames(1);
    EXPECT_TRUE(w.Hidden(H::eFlagLockHidden));
    EXPECT_EQ(w.Posted(), VS{"BtnInGameUI_HideLock"});
}

// The queue holds 250 values; a full one drops what comes.
TEST(CKR5FlashInGameTest, AFullLockQueueDropsNewValues)
{
    SHud w;
    ASSERT_TRUE(w.m_K.m_bWorld && w.m_K.m_bManager);
    // The 0 takes the first of the 250 places, so 1 to 249 fill the rest and 250 to 399 are
    // dropped.
    w.m_Hud.ShowLock(0);
    for (unsigned u = 1; u < 400; ++u)
    {
        w.m_Hud.RefreshLockValue(u);
    }
    // An assertion and not an expectation, because the next line reads the last place.
    ASSERT_EQ(w.m_Hud.m_u32LockCount, H::c_uLockQueueSize);
    EXPECT_EQ(w.m_Hud.m_au32LockQueue[H::c_uLockQueueSize - 1], 249u);
}

TEST(CKR5FlashInGameTest, ThePotionPieFollowsThePotionUntilItEnds)
{
    SHud w;
    ASSERT_TRUE(w.m_K.m_bWorld && w.m_K.m_bManager);
    // The potion must be active before the first frame, or that frame would hide it at once.
    w.m_Potion.m_bActive = true;
    w.m_Hud.ShowPotion();
    w.m_Log.Take();
    CNode pie;
    // The ratio reaches the host only when the pair has a pie node, so the test supplies one.
    w.m_Hud.m_aPairs[H::ePairPotion].m_pNode = &pie;
    // The host must get 1 minus each ratio: 0, 0.25 and 0.75 become 1, 0.75 and 0.25.
    for (float fRatio : {0.0f, 0.25f, 0.75f})
    {
        w.m_Potion.m_fRatio = fRatio;
        w.Frame();
    }
    EXPECT_EQ(w.m_Log.Take(),
              (VS{"UpdatePotionRatio 1.000", "UpdatePotionRatio 0.750", "UpdatePotionRatio 0.250"}));
    w.m_Potion.m_bActive = false;
    w.Frame();
    EXPECT_EQ(w.m_Log.Take(), VS{"HidePotion"});
    EXPECT_TRUE(w.Hidden(H::eFlagPotionHidden));
    // The hidden bit keeps the frame out of the potion's part altogether, so HidePotion is not
    // reported twice.
    w.Frame();
    EXPECT_EQ(w.m_Log.Take(), VS{}) << "a hidden pie is left alone";
    // A dead player's potion hides as well.
    w.m_Potion.m_bActive = true;
    w.m_Hud.ShowPotion();
    // The potion itself stays active here, so the player's health of 0 is the one reason left to
    // hide it.
    w.m_K.m_pStructure->m_uPlayerHealth = 0;
    w.m_Log.Take();
    w.Frame();
    EXPECT_EQ(w.m_Log.Take(), VS{"HidePotion"});
    w.m_Hud.m_aPairs[H::ePairPotion].m_pNode = nullptr;
}

TEST(CKR5FlashInGameTest, InitializeKeepsTheFlameAndTheHighBitsAndHidesTheRest)
{
    SHud w;
    ASSERT_TRUE(w.m_K.m_bWorld && w.m_K.m_bManager);
    // No bits, all bits, the flame's bit alone, and a mix of kept and forced ones. For 0x10 the
    // result is 0x237F; for 0xC3A0 the kept part is 0xC000 and the result 0xE36F.
    for (uint32_t u32Before : {0u, 0xFFFFFFFFu, 0x10u, 0x0000C3A0u})
    {
        w.m_Hud.m_ui32Flags = u32Before;
        // Puts a value in the queue and starts the ready time, so that the two checks after the
        // flags have something to see reset.
        w.m_Hud.ShowLock(3);
        w.m_Hud.InitializeUI();
        EXPECT_EQ(w.m_Hud.m_ui32Flags, (u32Before & 0xFFFFC010u) | 0x236Fu) << std::hex << u32Before;
        EXPECT_EQ(w.m_Hud.m_u32LockCount, 0u);
        EXPECT_EQ(w.m_Hud.m_fLockReadyTime, H::c_fNeverTime);
    }
    // Left shown, the flame hides on the first update (its time is 0).
    w.m_Hud.m_ui32Flags = 0;
    w.m_Hud.InitializeUI();
    w.m_Log.Take();
    w.Frame();
    EXPECT_TRUE(w.Hidden(H::eFlagFlameHidden));
    EXPECT_EQ(w.m_Log.Take(), VS{"HideFlame"});
}

TEST(CKR5FlashInGameTest, NotificationsOutside181To185AreIgnoredAndBClearsThePassedBit)
{
    SHud w;
    ASSERT_TRUE(w.m_K.m_bWorld && w.m_K.m_bManager);
    // The money that 181 writes to variable 0 comes from this field.
    w.m_K.m_pStructure->m_uHelmets = 42;
    w.m_Hud.WarnMessageIn(181);
    EXPECT_EQ(w.m_K.Var(0), 42u) << "the money";
    // The ready bit serves as the witness: 185 sets it, so a neighbouring number that reached that
    // case by mistake would show.
    w.m_Hud.m_ui32Flags &= ~H::eFlagLockReady;
    for (unsigned u : {0u, 180u, 186u, 189u, 0xFFFFFFFFu})
    {
        w.m_Hud.WarnMessageIn(u);
    }
    EXPECT_FALSE(w.Hidden(H::eFlagLockReady));
    // Shows that the witness works, since a number inside the range does move the bit.
    w.m_Hud.WarnMessageIn(185);
    EXPECT_TRUE(w.Hidden(H::eFlagLockReady));
    CKFlashMessageIn aAcks[3];
    for (int i = 0; i < 3; ++i)
    {
        w.m_Hud.m_apAcknowledgements[i] = &aAcks[i];
    }
    w.m_Hud.m_ui32Flags |= H::eFlagTipsPassedUnacknowledged;
    // The first and third acknowledgements go in before the second, while the bit is still set and
    // a wrong match could clear it.
    w.m_Hud.MessageProc(CKR5FlashInterface::c_u16MessageIn, &aAcks[0]);
    w.m_Hud.MessageProc(CKR5FlashInterface::c_u16MessageIn, &aAcks[2]);
    EXPECT_TRUE(w.Hidden(H::eFlagTipsPassedUnacknowledged)) << "A and C change nothing";
    w.m_Hud.MessageProc(CKR5FlashInterface::c_u16MessageIn, &aAcks[1]);
    EXPECT_FALSE(w.Hidden(H::eFlagTipsPassedUnacknowledged));
    // The acknowledgements live on this test's stack and go before the HUD does, so the pointers
    // are taken out.
    for (CKFlashMessageIn*& p : w.m_Hud.m_apAcknowledgements)
    {
        p = nullptr;
    }
}

// The player operations reach the HUD; without one they change only the values.
TEST(CKR5FlashInGameTest, ThePlayerOperationsTellTheHud)
{
    SHud w;
    ASSERT_TRUE(w.m_K.m_bWorld && w.m_K.m_bManager);
    CKR5GameManager& m = w.m_K.m_Manager;
    // Goes in through the manager and reads the state the HUD stored. Without a frame or a
    // notification in between, the gain or loss is still there to compare.
    m.ExtPlayerTakeHealth();
    EXPECT_EQ(w.m_Hud.m_eHealthState, H::eObjectIncreased);
    m.ExtPlayerTakeDamage(1);
    EXPECT_EQ(w.m_Hud.m_eHealthState, H::eObjectDecreased);
    m.ExtPlayerTakeHelmet();
    EXPECT_EQ(w.m_Hud.m_eHelmetsState, H::eObjectIncreased);
    m.ExtPlayerDeacreaseHelmet(1);
    EXPECT_EQ(w.m_Hud.m_eHelmetsState, H::eObjectDecreased);
    m.ExtPlayerTakeMultiplier();
    EXPECT_FALSE(w.Hidden(H::eFlagMultipliersHidden));
    // ShowMultipliers writes variable 1 itself, so the number is right before the Flash side sends
    // 182.
    EXPECT_EQ(w.m_K.Var(1), 3u);
    m.ExtShowLock(9);
    EXPECT_FALSE(m.ExtIsLockHidden());
    m.ExtShowContextualAction(-1);
    EXPECT_FALSE(m.ExtIsContextualActionHidden());
    m.ExtHideContextualAction();
    EXPECT_TRUE(m.ExtIsContextualActionHidden());
    // With the HUD taken away the manager must report the lock hidden, although the HUD itself
    // still has it shown.
    m.m_pFlashInGame = nullptr;
    EXPECT_TRUE(m.ExtIsLockHidden());
    m.ExtPlayerTakeHealth();  // no interface: values only
    m.m_pFlashInGame = &w.m_Hud;
}

TEST(CKR5FlashInGameTest, TheBossHudDropsHitsAndIrisWhileItsHealthIsHidden)
{
    r5fui::CR5FuiKit k;
    ASSERT_TRUE(k.m_bWorld && k.m_bManager);
    CKR5FlashInGameBoss boss;
    char const* const aszNames[5] = {"BtnInGameUI_ShowBossHealth", "BtnInGameUI_HideBossHealth",
                                     "BtnInGameUI_BossHealthHit", "BtnInGameUI_BossOpenIris",
                                     "BtnInGameUI_BossCloseIris"};
    // A deque leaves its elements in place when it grows. The entries keep pointers to them, which
    // a growing vector would break.
    std::deque<CKFlashMessageOut> posts;
    std::vector<CKR5FlashInterface::SFlashObjectEntry> entries;
    for (int i = 0; i < 5; ++i)
    {
        CKFlashMessageOut& r = posts.emplace_back();
        std::snprintf(r.m_szName, sizeof r.m_szName, "%s", aszNames[i]);
        r.m_pInterface = &k.m_World.m_UI;
        // The label index is what ties a posted message back to its name, so the five have to
        // differ.
        r.m_i32LabelIndex = 200 + i;
        k.m_PostNames[r.m_i32LabelIndex] = aszNames[i];
        // PostMessageOut is given a name, and the table is keyed by that name's id, so each
        // message is entered under the id of its own name.
        entries.push_back({GetIdFromString(aszNames[i]), &r});
    }
    boss.m_aFlashObjects = new CKR5FlashInterface::SFlashObjectEntry[entries.size()];
    std::copy(entries.begin(), entries.end(), boss.m_aFlashObjects);
    boss.m_uFlashObjectCount = uint32_t(entries.size());
    k.m_Manager.m_pFlashInGameBoss = &boss;
    boss.Start();
    EXPECT_TRUE(boss.IsHealthHidden());
    k.ClearPosted();
    CKR5GameManager& m = k.m_Manager;
    // The health is hidden after the start, so the hit and the iris are dropped, and hiding it
    // again posts nothing either.
    m.ExtBossHurt();
    m.ExtBossOpenIris();
    m.ExtBossHideHealth();
    EXPECT_EQ(k.Posted(), VS{});
    m.ExtBossShowHealth();
    // The second showing is there to prove that it posts nothing: one show message is expected for
    // two calls.
    m.ExtBossShowHealth();
    m.ExtBossHurt();
    m.ExtBossOpenIris();
    m.ExtBossCloseIris();
    m.ExtBossHideHealth();
    // The iris is closed a second time after the health has gone, and that call must leave no
    // trace in the list.
    m.ExtBossCloseIris();
    EXPECT_EQ(k.Posted(), (VS{"BtnInGameUI_ShowBossHealth", "BtnInGameUI_BossHealthHit", "BtnInGameUI_BossOpenIris",
                              "BtnInGameUI_BossCloseIris", "BtnInGameUI_HideBossHealth"}));
    // The manager outlives the boss HUD, which was declared later, so its pointer is cleared
    // before the HUD goes.
    k.m_Manager.m_pFlashInGameBoss = nullptr;
    boss.Destroy();
}
}  // namespace

namespace
{
// The tips-bonus table is looked up by its exact names; a hit past the
// table answers null. The start sound is stopped 2 s after it starts.
TEST(CKR5FlashInGameTest, TheTipsBonusTableIsFoundByNameAndTheStartSoundTimed)
{
    CKTestWorld world;
    CKFlashAnimation hit3, hitSwitch;
    CKFlashText tip1, combo4;
    // Holds a few of the names RetrieveFUIObjects asks for, so the gaps show that a missing name
    // leaves null and does not shift its neighbours.
    std::vector<CKR5FlashInterface::SFlashObjectEntry> entries = {
        {GetIdFromString("/grInGameUI_TipBonus/grTipBonusUI_Hit3/"), &hit3},
        {GetIdFromString("/grInGameUI_TipBonus/grTipBonusUI_HitSwitch/"), &hitSwitch},
        {GetIdFromString("tip1"), &tip1},
        {GetIdFromString("combo4"), &combo4},
        {GetIdFromString("tip2"), &hit3},  // an animation where a text is named: not taken
    };
    H hud;
    hud.m_aFlashObjects = new CKR5FlashInterface::SFlashObjectEntry[entries.size()];
    std::copy(entries.begin(), entries.end(), hud.m_aFlashObjects);
    hud.m_uFlashObjectCount = uint32_t(entries.size());
    hud.RetrieveFUIObjects();
    // Hit3 counts from 1 and the getter from 0, hence the 2.
    EXPECT_EQ(hud.GetTipsBonusHitState(2), &hit3);
    EXPECT_EQ(hud.GetTipsBonusHitState(0), nullptr);
    // Past the hits the getter must give null, although the array goes on with the switch
    // animation.
    EXPECT_EQ(hud.GetTipsBonusHitState(7), nullptr);
    EXPECT_EQ(hud.GetTipsBonusHitSwitch(), &hitSwitch);
    EXPECT_EQ(hud.GetTipsBonusComboAnim(), nullptr);
    EXPECT_EQ(hud.GetTipsBonusHitText(0), &tip1);
    // The name tip2 exists but leads to an animation, so the check of the kind refuses it.
    EXPECT_EQ(hud.GetTipsBonusHitText(1), nullptr);
    EXPECT_EQ(hud.GetTipsBonusComboHitText(3), &combo4);
    EXPECT_EQ(hud.GetTipsBonusComboHitText(4), nullptr);
    // The start is not at 0, so the stop time must be an offset: 1.5 + 2 = 3.5. The HUD has been
    // given no sounds, and the time is set all the same.
    hud.m_fTime = 1.5f;
    hud.TipsBonusPlaySoundStart();
    EXPECT_EQ(hud.m_fStartSoundStopTime, 3.5f);
    hud.Destroy();
}
}  // namespace

namespace
{
// Everything due in one frame acts in the frame's order: health, helmets
// (held by the shown multipliers), multipliers, potion, flame, lock, the
// challenge timer, the start sound, the diamond text.
TEST(CKR5FlashInGameTest, OneFrameActsInItsStepOrder)
{
    SHud w;
    ASSERT_TRUE(w.m_K.m_bWorld && w.m_K.m_bManager);
    H& h = w.m_Hud;
    CParticlesNodeFx timerNode;
    w.Add("/grInGameUI_Timer/corde/", w.m_K.AddAnimation(&w.m_K.m_Out, "/grInGameUI_Timer/corde/", 5));
    CKR5ChallengeTimer timer;
    timer.m_u32Flags = CKR5ChallengeTimer::c_u32FlagActive;
    timer.m_fRemainingTime = 3.0f;
    timer.m_fTotalTime = 4.0f;
    CKR5ChallengeTimer* apTimers[1] = {&timer};
    h.m_ppChallengeTimers = nullptr;
    h.m_aPairs[H::ePairChallengeTimer].m_pNode = &timerNode;
    h.ShowAll();
    h.ShowMultipliers();
    // Makes the multipliers due at once without running the HUD clock through its 20 s.
    h.m_fMultipliersHideTime = 0.0f;
    // The potion is active for the showing and inactive by the time of the frame, so the frame
    // itself has to hide it.
    w.m_Potion.m_bActive = true;
    h.ShowPotion();
    w.m_Potion.m_bActive = false;
    h.ShowFlame();
    h.ShowLock(5);
    h.RefreshLockValue(4);
    // Stands in for the Flash side's answer; otherwise the queue would wait 3 s and the lock would
    // do nothing in this frame.
    h.m_ui32Flags |= H::eFlagLockReady;
    // A time of 0 is due in any frame. The helmets are due as well but are held, since the
    // multipliers still show when their step comes.
    h.m_fHealthHideTime = h.m_fHelmetsHideTime = h.m_fFlameHideTime = 0.0f;
    CText2d diamond;
    diamond.Enable();
    h.m_pDiamondHelmetText = &diamond;
    w.Posted();
    w.m_Log.Take();
    // The timer joins after the logs are emptied, so its first effect falls within the frame under
    // test.
    h.m_ppChallengeTimers = apTimers;
    h.m_uChallengeTimerCount = 1;
    w.Frame();
    h.m_ppChallengeTimers = nullptr;
    h.m_uChallengeTimerCount = 0;
    EXPECT_EQ(w.Posted(), (VS{"BtnInGameUI_HideHealth", "BtnInGameUI_HideMultipliers", "BtnInGameUI_HidePotion",
                              "BtnInGameUI_HideFlame", "BtnInGameUI_LockChange", "BtnInGameUI_ShowTimer"}));
    // Health, multipliers and the lock's change have no host call here, so this list is shorter
    // than the posted one. The 0.250 is the part used: 1 - 3 / 4.
    EXPECT_EQ(w.m_Log.Take(), (VS{"HidePotion", "HideFlame", "ChallengeTimerUpdate 0.250", "ShowChallengeTimer"}));
    EXPECT_FALSE(w.Hidden(H::eFlagHelmetsHidden)) << "hidden from the next frame";
    EXPECT_FALSE(diamond.IsEnabled()) << "outside InGame the diamond text goes";
    h.m_pDiamondHelmetText = nullptr;
    h.m_aPairs[H::ePairChallengeTimer].m_pNode = nullptr;
}

// The active timers' time left over their whole time gives the gauge
// (1 - x to the host) and the animation frame nearest (F - 1) x; with
// nothing left the timer hides. Inactive timers do not count.
TEST(CKR5FlashInGameTest, TheChallengeTimerShowsTheActiveTimersTimeLeft)
{
    SHud w;
    ASSERT_TRUE(w.m_K.m_bWorld && w.m_K.m_bManager);
    H& h = w.m_Hud;
    // Nine frames make the last index 8, so the expected frames are 8 times the part left,
    // rounded.
    CKFlashAnimation* pRope = w.m_K.AddAnimation(&w.m_K.m_Out, "/grInGameUI_Timer/corde/", 9);
    CParticlesNodeFx node;
    CKR5ChallengeTimer aTimers[3];
    // The empty place in the middle checks that the sum skips it and still reaches the timers
    // behind it.
    CKR5ChallengeTimer* apTimers[4] = {&aTimers[0], nullptr, &aTimers[1], &aTimers[2]};
    h.m_ppChallengeTimers = apTimers;
    h.m_uChallengeTimerCount = 4;
    // The early return comes before any call to the host, so the log stays empty even though
    // timers are attached.
    h.ChallengeTimerUpdate();
    EXPECT_EQ(w.m_Log.Take(), VS{}) << "no node, no animation: nothing";
    h.m_aPairs[H::ePairChallengeTimer].m_pNode = &node;
    h.ChallengeTimerUpdate();
    EXPECT_EQ(w.m_Log.Take(), VS{}) << "no animation: nothing";
    w.Add("/grInGameUI_Timer/corde/", pRope);
    struct SRow
    {
        float m_afLeft[3], m_afWhole[3];
        uint32_t m_u32Active;  // bit i: timer i active
        char const* m_szHost;  // null: hidden
        uint32_t m_u32Frame;
    };
    // Each row sets the timers anew but keeps the HUD and the node, so the last two rows also test
    // hiding after a showing. The third row has 8 x 1 / 16 = 0.5, which rounds up to frame 1. For
    // a row without host text the frame is not compared.
    SRow const aRows[] = {
        {{3, 0, 0}, {4, 0, 0}, 1, "ChallengeTimerUpdate 0.250", 6},  // 8 x 0.75
        {{3, 1, 9}, {4, 4, 9}, 3, "ChallengeTimerUpdate 0.500", 4},  // 8 x 0.5; the third is off
        {{1, 0, 0}, {16, 0, 0}, 1, "ChallengeTimerUpdate 0.938", 1},  // 0.5 rounds away from 0
        {{3, 1, 0}, {16, 16, 0}, 3, "ChallengeTimerUpdate 0.875", 1},  // 8 x 0.125 = 1
        {{5, 0, 0}, {0, 0, 0}, 1, "ChallengeTimerUpdate 0.000", 8},  // no whole time: a full gauge
        {{0, 0, 0}, {4, 4, 4}, 7, nullptr, 8},
        {{3, 3, 3}, {4, 4, 4}, 0, nullptr, 8},
    };
    for (SRow const& r : aRows)
    {
        for (int i = 0; i < 3; ++i)
        {
            aTimers[i].m_fRemainingTime = r.m_afLeft[i];
            aTimers[i].m_fTotalTime = r.m_afWhole[i];
            // Writes bit 0 of the timer's flags, so the case holds only while that is the active
            // flag.
            aTimers[i].m_u32Flags = (r.m_u32Active >> i) & 1u;
        }
        w.m_Log.Take();
        h.ChallengeTimerUpdate();
        if (r.m_szHost)
        {
            EXPECT_EQ(w.m_Log.Take(), (VS{r.m_szHost, "ShowChallengeTimer"}));
            EXPECT_EQ(r5fui::CR5FuiKit::Frame(pRope), r.m_u32Frame) << r.m_szHost;
            EXPECT_FALSE(node.m_ui32Flags & CSGLeaf::eFlagHidden);
            EXPECT_FALSE(w.Hidden(H::eFlagTimerHidden));
        }
        else
        {
            EXPECT_EQ(w.m_Log.Take(), VS{"HideChallengeTimer"});
            EXPECT_TRUE(node.m_ui32Flags & CSGLeaf::eFlagHidden);
            EXPECT_TRUE(w.Hidden(H::eFlagTimerHidden));
        }
    }
    h.m_ppChallengeTimers = nullptr;
    h.m_uChallengeTimerCount = 0;
    h.m_aPairs[H::ePairChallengeTimer].m_pNode = nullptr;
}
}  // namespace

namespace
{
// The Flash side's notifications 181 to 185: what each fires, moves and
// leaves; a gain or loss burst first moves to the helmet counter's hot spot.
TEST(CKR5FlashInGameTest, EachNotificationActsOnItsElement)
{
    struct SRow
    {
        unsigned m_uNumber;
        H::EObjectState m_eBefore;
        uint32_t m_uFired;  // the pair whose burst fires; 0: none
    };
    SRow const aRows[] = {
        {181, H::eObjectIncreased, H::ePairHelmetGain}, {181, H::eObjectDecreased, H::ePairHelmetLoss},
        {181, H::eObjectIdle, 0},                        {182, H::eObjectIncreased, H::ePairMultiplierBurst},
        {182, H::eObjectDecreased, 0},                   {183, H::eObjectDecreased, H::ePairLockBurst},
        {183, H::eObjectIncreased, 0},                   {184, H::eObjectDecreased, 0},
        {185, H::eObjectIdle, H::ePairLockChange},
    };
    for (SRow const& r : aRows)
    {
        // A new HUD for each row, because the notifications change hot spots, variables and states
        // that the next row must find fresh.
        SHud w;
        ASSERT_TRUE(w.m_K.m_bWorld && w.m_K.m_bManager);
        H& h = w.m_Hud;
        CFlashHotSpot counterSpot, otherSpot;
        CSGMovable counter;
        // The bursts occupy seven pairs in a row from ePairHelmetGain, so one index serves both
        // the array and the pairs.
        CParticlesNodeFx aBursts[7];
        h.m_aPairs[H::ePairHelmets] = {&counterSpot, &counter};
        for (uint32_t u = 0; u < 7; ++u)
        {
            // They start hidden and FireBurst clears that bit, so a visible node afterwards means
            // that its burst fired.
            aBursts[u].m_ui32Flags = CSGLeaf::eFlagHidden;
            h.m_aPairs[H::ePairHelmetGain + u] = {&otherSpot, &aBursts[u]};
        }
        // Really hangs the gain burst on the other hot spot, so the move has something to detach.
        // The loss burst has the other spot recorded but is not attached to it.
        otherSpot.AttachObject(&aBursts[0], 1);
        h.m_aHotSpotDecorations = new CKR5FlashInterface::SHotSpotDecoration[1];
        h.m_uHotSpotDecorationCount = 1;
        CKR5FlashInterface::SHotSpotDecoration& d = h.m_aHotSpotDecorations[0];
        d.m_pNode = &counter;
        // 3 and 2 differ from the 1 that a helmet burst writes, so both a missing and an unwanted
        // reset can be seen.
        d.m_oSpeed.m_fTarget = 3.0f;
        d.m_oScale.m_fCurrent = 2.0f;
        // All three elements get the same state, so a notification has to pick its own element and
        // not just any changed one.
        h.m_eHelmetsState = h.m_eMultipliersState = h.m_eLockState = r.m_eBefore;
        w.m_K.m_pStructure->m_u16Multiplier = 2;
        // Different numbers in the last and the shown value make the swap by 185 visible.
        w.m_K.m_Loc.SetVarValue(2, 7);
        w.m_K.m_Loc.SetVarValue(3, 9);
        h.m_ui32Flags &= ~H::eFlagLockReady;
        // Any time other than never would do: 183 and 185 must replace it and the rest leave it as
        // it is.
        h.m_fLockReadyTime = 5.0f;
        h.WarnMessageIn(r.m_uNumber);
        std::string const sCase = std::to_string(r.m_uNumber) + " from state " + std::to_string(r.m_eBefore);
        // Checks all seven and not just the expected one, so a burst fired by mistake fails the
        // row too.
        for (uint32_t u = 0; u < 7; ++u)
        {
            bool const bFired = H::ePairHelmetGain + u == r.m_uFired;
            EXPECT_EQ(!(aBursts[u].m_ui32Flags & CSGLeaf::eFlagHidden), bFired) << sCase << ", pair " << 11 + u;
        }
        bool const bHelmetBurst = r.m_uNumber == 181 && r.m_uFired != 0;
        // A row that fires nothing looks at the gain pair instead, which then must still stand at
        // the other hot spot.
        EXPECT_EQ(h.m_aPairs[r.m_uFired ? r.m_uFired : H::ePairHelmetGain].m_pHotSpot == &counterSpot, bHelmetBurst)
            << sCase << ": the burst stands at the counter";
        if (bHelmetBurst)
        {
            // Exactly one object: the burst was attached to the counter's spot once and the other
            // bursts stayed away.
            EXPECT_EQ(counterSpot.Get3dObjectNb(), 1u) << sCase;
            EXPECT_EQ(d.m_oSpeed.m_fTarget, 1.0f) << sCase;
            EXPECT_EQ(d.m_oScale.m_fCurrent, 1.0f) << sCase;
        }
        else
        {
            EXPECT_EQ(d.m_oSpeed.m_fTarget, 3.0f) << sCase;
        }
        bool const bLockReady = r.m_uNumber == 183 || r.m_uNumber == 185;
        EXPECT_EQ(w.Hidden(H::eFlagLockReady), bLockReady) << sCase;
        EXPECT_EQ(h.m_fLockReadyTime, bLockReady ? H::c_fNeverTime : 5.0f) << sCase;
        EXPECT_EQ(w.m_K.Var(2), r.m_uNumber == 185 ? 9u : 7u) << sCase << ": 185 swaps the lock values";
        EXPECT_EQ(w.m_K.Var(3), r.m_uNumber == 185 ? 7u : 9u) << sCase;
        H::EObjectState const eAfter = r.m_uNumber == 181   ? h.m_eHelmetsState
                                       : r.m_uNumber == 182 ? h.m_eMultipliersState
                                                            : h.m_eLockState;
        // 185 is the one notification here that leaves its element's state alone.
        EXPECT_EQ(eAfter, r.m_uNumber == 185 ? r.m_eBefore : H::eObjectIdle) << sCase;
        if (r.m_uNumber == 182)
        {
            EXPECT_EQ(w.m_K.Var(1), 2u) << "the multipliers' number";
        }
        // The nodes and hot spots are local to the row and go before the HUD, so the pairs let go
        // of them first.
        for (uint32_t u = 0; u < 7; ++u)
        {
            h.m_aPairs[H::ePairHelmetGain + u] = {};
        }
        h.m_aPairs[H::ePairHelmets] = {};
        counterSpot.Destroy();
        otherSpot.Destroy();
    }
}
}  // namespace

namespace
{
// Under a combo the lock's next value plays the combo's change; the start
// of the HUD tells its Flash side 180 then 181.
TEST(CKR5FlashInGameTest, TheLockChangesTheComboWayUnderACombo)
{
    r5tips::STips t;
    H& h = t.Hud();
    for (bool bCombo : {false, true})
    {
        t.m_Corlan.m_bUnderCombo = bCombo;
        // Starts the queue anew, so the second pass does not depend on what the first one left.
        h.ShowLock(5);
        h.RefreshLockValue(4);
        // Ready and two entries long, the queue steps in the very next frame, and that step
        // chooses between the two messages.
        h.m_ui32Flags |= H::eFlagLockReady;
        t.m_W.Posted();
        t.m_W.Frame();
        EXPECT_EQ(t.m_W.Posted(), VS{bCombo ? "BtnInGameUI_LockChangeCombo" : "BtnInGameUI_LockChange"}) << bCombo;
    }
    // The recorder notes the numbers passed to WarnMessageIn, which makes the 180 visible although
    // the HUD itself does nothing with it.
    r5fui::CR5FuiHud recorder;
    recorder.InitializeUI();
    EXPECT_EQ(recorder.m_Warned, (std::vector<unsigned>{180, 181}));
}
}  // namespace
