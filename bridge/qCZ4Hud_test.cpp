// The HUD over its four screens written by the level writer, in the game UI
// desktop of a qCZ4Game, on fixed frames: the callback's life, hearts and
// shields, the helmet count, fury, the multiplier, the grade events, tips,
// the cannon aim, every callback slot through the holder, and screens
// missing each element in turn.
#include "bridge/qCZ4Hud.h"
#include "bridge/qCZ4Hud_testutil.h"

#include "Common/Engine/q2dWindowDesc_testutil.h"
#include "Common/Engine/qGameState.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/q2dGaugeDesc.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIGauge.h"
#include "Common/Ui/qUIPicture.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"
#include "bridge/qZ4GameInputDef.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Every element the HUD looks up, front then back.
char const* const c_aszZ4HudElements[] = {
    "LIFE_FRAME", "HELMET_LABEL", "HELMET_FRAME", "SLOW_BLACK_FADE_PICTURE", "FAST_BLACK_FADE_PICTURE",
    "LOCK_FRAME", "LOCK_LABEL", "POTION_FRAME", "POTION_ANIMATED", "POTION_GAUGE", "SPAM_INPUT_FRAME", "SPAM_INPUT",
    "COMBO_GAUGE", "CURRENT_COMBO_SPINNER", "CURRENT_COMBO_MONOLITH", "CURRENT_COMBO_SHIELD",
    "VIDEO_BLACK_BCKGRND_PICTURE", "KAL_BLACK_BCKGRND_PICTURE", "FLAME1_FRAME", "FLAME2_FRAME", "FLAME3_FRAME",
    "FLAME_ANIM_PIC", "FLAME_GAUGE", "CANON_AIM", "BONUS_TIP_FRAME", "BONUS_TIP_BUTTON", "BONUS_TIP_SWITCH",
    "BONUS_TIP_CORLAN", "BONUS_TIP_GRUMMET", "BONUS_TIP_HEALTH", "BONUS_TIP_MULTIPLIER", "BONUS_TIP_SHIELD",
    "BONUS_TIP_POTION", "BONUS_TIP_SPHERE", "BONUS_TIP_MONOLITH", "BONUS_TIP_TORNADO", "FLAME_LOGO",
    "BONUS_TIP_BUTTON_MARGIN", "TIMER_FRAME", "TIMER_GAUGE", "CHALLENGE_GRADE_FRAME", "CHEKMARK_PICTURE",
    "CHALLENGE_BRONZE_PICTURE", "CHALLENGE_SILVER_PICTURE", "CHALLENGE_GOLD_PICTURE", "CHALLENGE_REWARD_LABEL",
    "CHALLENGE_BASE_FRAME", "CUR_GRADE_BRONZE_PICTURE", "CUR_GRADE_SILVER_PICTURE", "CUR_GRADE_GOLD_PICTURE",
    "CHALLENGE_TITLE_LABEL", "MULTI_X3", "MULTI_X6", "MULTI_X9", "LIFE_2_FRAME"};

// These five names are registered as animations by the fixture's constructor, and Playing reports
// them back. The constructor's loop and the array m_aoAnims both have the fixed size 5, so a name
// added here needs both raised.
char const* const c_aszZ4HudAnims[] = {"LifeGaugeUp", "LifeGaugeDown", "HelmetBounce", "SpamInput", "PotionActiveLoop"};

// Shared fixture: a game with a desktop, a scene, a profile and the registered animations, around
// one HUD that is not yet created. Each derived fixture or test calls Create itself, because some
// of them need to build the HUD over incomplete screens or over none.
class qCZ4HudTestBase : public qCWindowDescTest
{
public:
    explicit qCZ4HudTestBase(std::vector<qSWindowDescTestLevel> const& a_rvLevels) : qCWindowDescTest(a_rvLevels)
    {
        // The game desktop becomes a child of the test's desktop and is not deleted by this
        // fixture; m_pGameDesktop is only a pointer into that window tree.
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        m_pGameDesktop->SetSize(640, 360, true);
        // The layers have to exist before Create runs, since the front screen is hung under the
        // InGameTopHud layer and the back one under the InGame layer.
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
        m_oGame.m_pGameDesktop = m_pGameDesktop;
        m_oGame.m_pGameScene = &m_oScene;
        // Three containers give three hearts and, with them, three shields. The element counts,
        // the level uses and the quarter lists expected below all start from this number.
        m_oGame.GrabProfile().m_uLifeContainers = 3;
        for (unsigned int u = 0; u < 5; ++u)
        {
            m_aoAnims[u].m_sName = qCTStr<char>(c_aszZ4HudAnims[u]);
            m_aoAnims[u].m_fDuration = 1.0f;
            // Registration takes the fixture's own object, so the destructor has to unregister the
            // same five before the array goes. Each lasts one second, far longer than the 0.02 s
            // frames after which the tests ask what is playing.
            qC2dElementAnimMgr::GrabAnimManager().Register2dElemAnim(m_aoAnims[u]);
        }
    }
    // The order matters: the HUD goes first, while its desktop, the animations and the recording
    // host still exist, then the animations, then the game's pointer to the scene. Destroy also
    // runs here on a HUD that a test has already destroyed, or that was never created, as in the
    // play state tests, so it must accept both.
    ~qCZ4HudTestBase() override
    {
        m_oHud.Destroy();
        for (qC2dElementAnim const& ro : m_aoAnims)
            qC2dElementAnimMgr::GrabAnimManager().Unregister2dElemAnim(ro);
        m_oGame.m_pGameScene = nullptr;
    }
    // The same profile is read by the HUD's Update and written by it: OnKNotifyPunchLevel stores
    // the level in m_uPunchLevel, which several tests read back through this accessor.
    qCZ4Profile& Profile() { return m_oGame.GrabProfile(); }
    // Frames of a_fDt: the UI's (fades), then the HUD's update.
    void Step(unsigned int a_uCount, float a_fDt)
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            qSTime t;
            // Only the delta is filled in, so every countdown and smoothing seen in these tests
            // advances by a_fDt alone. Because the HUD updates after the UI frame, a check made
            // after Step sees what Update has just set, before the windows run again.
            t.m_fDelta = a_fDt;
            Run(qSUiFrame(a_fDt));
            m_oHud.Update(Profile(), t);
        }
    }
    // Looks in the front screen first, then in the back one, and returns the first match. Either
    // root may be null, after Destroy or when a screen was not built, and is then skipped. For
    // names that occur several times, such as FLAME_GAUGE, use Inside.
    qCUIWindow* Element(char const* a_sz) const
    {
        for (qC2dWindowDescHolder const* p : {&m_oHud.GetFrontHolder(), &m_oHud.GetBackHolder()})
            if (qCUIWindow* const pRoot = p->GetWindow())
                if (qCUIWindow* const pFound = pRoot->FindChildByIdentifierRec(qCTStr<char>(a_sz)))
                    return pFound;
        return nullptr;
    }
    // The child a_szChild of a_szParent (the flame frames share their children's names).
    qCUIWindow* Inside(char const* a_szParent, char const* a_szChild) const
    {
        qCUIWindow const* const p = Element(a_szParent);
        return p ? p->FindChildByIdentifierRec(qCTStr<char>(a_szChild)) : nullptr;
    }
    // A missing element counts as not visible, so a false result alone does not prove that the
    // element exists.
    bool Visible(char const* a_sz) const
    {
        qCUIWindow const* const p = Element(a_sz);
        return p && p->IsVisible();
    }
    // The text "(none)" stands for a missing element, so it can be told from a label that exists
    // but is empty, and a comparison with an expected text fails as it should.
    std::string Title(char const* a_sz) const
    {
        qCUIWindow const* const p = Element(a_sz);
        return p ? std::string(p->m_sTitle.m_sz) : std::string("(none)");
    }
    // Gives the animation's name, with " loop" added when it repeats, so one comparison checks
    // both which animation plays and how. A null window and a window at rest both give the empty
    // string.
    std::string Playing(qCUIWindow const* a_p) const
    {
        return a_p && a_p->m_pPlayingAnim ? std::string(a_p->m_pPlayingAnim->m_sName.m_sz) + (a_p->m_bAnimLoop ? " loop" : "")
                                          : std::string();
    }
    // The quarter count each element shows: the index of its one visible picture, -1 for none or several.
    static std::vector<int> Quarters(qCTVector<qCZ4HudLifeElementGameUi*> const& a_rv)
    {
        std::vector<int> v;
        for (qCZ4HudLifeElementGameUi const* p : a_rv)
        {
            int iShown = -1;
            unsigned int uCount = 0;
            // Null pictures are passed over. The visible ones are counted as well as remembered,
            // because an old picture left on beside the new one must not pass as a right answer:
            // two visible pictures give -1.
            for (unsigned int k = 0; k < 5; ++k)
                if (p->m_apPictures[k] && p->m_apPictures[k]->IsVisible())
                {
                    iShown = static_cast<int>(k);
                    ++uCount;
                }
            v.push_back(uCount == 1 ? iShown : -1);
        }
        return v;
    }

    // The recording host keeps the HUD's calls as texts in m_vCalls, in order, and supplies the
    // hero leader through m_iHeroLeader. Tests clear the list before the step they want to
    // examine.
    qCGameUiDesktop* m_pGameDesktop = nullptr;
    qC2dElementAnim m_aoAnims[5];
    qCZ4Game m_oGame;
    qCZ4Hud m_oHud;
    qCZ4RecordingFrontEndHost m_oHost;
};

// Fixture for the tests that start from a HUD already created over the usual screens.
class Z4Hud : public qCZ4HudTestBase
{
public:
    Z4Hud() : qCZ4HudTestBase(qZ4HudTest::HudLevels("")) {}
    void SetUp() override
    {
        // Creation is done here and not in the constructor because the fatal assertions need a
        // function returning void; when one fails, the test body is skipped, so the tests may use
        // both windows without checking them.
        m_oHud.Create(m_oGame);
        ASSERT_NE(m_oHud.GetFrontHolder().GetWindow(), nullptr);
        ASSERT_NE(m_oHud.GetBackHolder().GetWindow(), nullptr);
    }
};
} // namespace

TEST_F(Z4Hud, BuildsFrontOnTheTopHudLayerBackOnTheGameLayerAndIsTheCallbackUntilDestroyed)
{
    EXPECT_EQ(m_oHud.GetFrontHolder().GetWindow()->m_pParent,
              m_pGameDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::InGameTopHud)));
    EXPECT_EQ(m_oHud.GetBackHolder().GetWindow()->m_pParent,
              m_pGameDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::InGame)));
    // The holder hands out the interface pointer, so the HUD's address is converted to the same
    // type before the comparison.
    EXPECT_EQ(qCZ4HudBridge::GetHudCallback(), static_cast<qIZ4HudCallback*>(&m_oHud));
    for (char const* sz : {"SLOW_BLACK_FADE_PICTURE", "FAST_BLACK_FADE_PICTURE", "SPAM_INPUT_FRAME",
                           "VIDEO_BLACK_BCKGRND_PICTURE", "CHEKMARK_PICTURE", "CHALLENGE_GRADE_FRAME",
                           "CHALLENGE_BASE_FRAME", "CHALLENGE_TITLE_LABEL", "CHALLENGE_REWARD_LABEL",
                           "CUR_GRADE_GOLD_PICTURE", "CHALLENGE_GOLD_PICTURE", "CANON_AIM", "POTION_FRAME",
                           "BONUS_TIP_FRAME"})
        EXPECT_FALSE(Visible(sz)) << sz;
    // The animation loops from creation on, although SPAM_INPUT_FRAME around it is still hidden;
    // showing the frame is enough to see it moving.
    EXPECT_EQ(Playing(Element("SPAM_INPUT")), "SpamInput loop");
    // The unreached ladder colour takes its red and blue from the menu's disabled colour, while
    // its alpha is the HUD's own c_fUnreachedAlpha, 0.45.
    qCColor const c = static_cast<qCUIPicture*>(Element("CUR_GRADE_SILVER_PICTURE"))->m_cTint;
    EXPECT_EQ(c.m_fA, 0.45f);
    EXPECT_EQ(c.m_fR, c_cZ4Menu_Disabled.m_fR);
    EXPECT_EQ(c.m_fB, c_cZ4Menu_Disabled.m_fB);
    EXPECT_EQ(m_oHud.GetHearts().GetLength(), 3u);
    EXPECT_EQ(m_oHud.GetShields().GetLength(), 3u);
    // The use counts show who holds each level: one use for each of the two screens and one for
    // each life element, so three hearts mean three uses of the heart level. After Destroy all
    // four must be back at zero, or a screen would outlive its HUD.
    for (char const* sz : {"InGame/FrontHudUiDesc", "InGame/BackHudUiDesc"})
        EXPECT_EQ(Uses(sz), 1u) << sz;
    EXPECT_EQ(Uses("InGame/HudHeartElementUiDesc"), 3u);
    EXPECT_EQ(Uses("InGame/HudShieldElementUiDesc"), 3u);

    m_oHud.Destroy();
    for (char const* sz : {"InGame/FrontHudUiDesc", "InGame/BackHudUiDesc", "InGame/HudHeartElementUiDesc",
                           "InGame/HudShieldElementUiDesc"})
        EXPECT_EQ(Uses(sz), 0u) << sz;
    EXPECT_EQ(m_oHud.GetHearts().GetLength(), 0u);
    // After Destroy the holder still returns an object that can be called, so the game engine
    // needs no null check of its own. The calls below go through it.
    qIZ4HudCallback* const pNull = qCZ4HudBridge::GetHudCallback();
    EXPECT_NE(pNull, static_cast<qIZ4HudCallback*>(&m_oHud));
    // The game engine's calls now reach the null HUD: nothing of this HUD moves.
    m_oHost.m_iHeroLeader = 0;
    pNull->OnKNotifyPunchLevel(2, 0.5f);
    pNull->OnKShowPotion();
    pNull->OnNewBonusTip(3, 0, 0);
    pNull->OnKUpdatePosCanonAim(0.75f, 0.5f);
    // A live HUD would have stored level 2 here and would have told the host about the potion; the
    // untouched profile and the empty call list show that neither slot reached it.
    EXPECT_EQ(Profile().m_uPunchLevel, 0u);
    EXPECT_TRUE(m_oHost.m_vCalls.empty());
    EXPECT_EQ(m_oHud.GetTipHits().GetLength(), 0u);
}

// Checks how Update spreads health and shield over the elements, which way the gauge animation
// runs on a change, and where the elements stand.
TEST_F(Z4Hud, HeartsAndShieldsShowTheirQuartersFromTheLeftFirstGoingDown)
{
    struct qSCase
    {
        unsigned int m_uHealth, m_uShield;
        std::vector<int> m_viHearts, m_viShields;
    };
    // Element u shows the points left after the u elements before it, held between 0 and 4. Health
    // 10 gives 4, 4 and 10 - 8 = 2; shield 5 gives 4, 1, 0. Health 40 exceeds the 12 that three
    // hearts hold and simply fills them. The last row leaves the first heart at 3, from which the
    // single steps below continue.
    qSCase const aCases[] = {{10, 5, {4, 4, 2}, {4, 1, 0}},
                             {40, 0, {4, 4, 4}, {0, 0, 0}},
                             {0, 12, {0, 0, 0}, {4, 4, 4}},
                             {3, 9, {3, 0, 0}, {4, 4, 1}}};
    bool bFirst = true;
    for (qSCase const& c : aCases)
    {
        Profile().m_uHealth = c.m_uHealth;
        Profile().m_uShield = c.m_uShield;
        Step(1, 0.02f);
        EXPECT_EQ(Quarters(m_oHud.GetHearts()), c.m_viHearts) << c.m_uHealth;
        EXPECT_EQ(Quarters(m_oHud.GetShields()), c.m_viShields) << c.m_uShield;
        // Only the first frame can show this, since afterwards m_uShown holds a real count and the
        // direction depends on the change.
        if (bFirst)
        {
            // The shown number starts at none, above every count: the first frame goes down, full hearts too.
            for (qCZ4HudLifeElementGameUi const* p : m_oHud.GetHearts())
                EXPECT_EQ(Playing(p->m_apPictures[p->m_uShown]), "LifeGaugeDown");
            bFirst = false;
        }
    }
    // One quarter more: up on the heart that changed, the others left playing nothing new.
    qCZ4HudLifeElementGameUi const& roFirst = *m_oHud.GetHearts()[0];
    // The row before raised this heart from 0 to 3. From there 4 is a rise and plays the upward
    // animation on picture 4, and going from 4 to 1 plays the downward one on picture 1: the
    // animation always runs on the picture being shown, not on the one that leaves.
    roFirst.m_apPictures[3]->StopAnimation();
    Profile().m_uHealth = 4;
    Step(1, 0.02f);
    EXPECT_EQ(Playing(roFirst.m_apPictures[4]), "LifeGaugeUp");
    Profile().m_uHealth = 1;
    Step(1, 0.02f);
    EXPECT_EQ(Playing(roFirst.m_apPictures[1]), "LifeGaugeDown");

    // Hearts run from the left, shields follow them.
    int const iHeart = m_oHud.GetHearts()[0]->GetWindow()->GetWidth();
    int const iShield = m_oHud.GetShields()[0]->GetWindow()->GetWidth();
    ASSERT_GT(iHeart, 0);
    // The two widths must differ, or a layout that used the heart's width for the shields would
    // pass the position checks below.
    ASSERT_NE(iHeart, iShield);
    for (unsigned int u = 0; u < 3; ++u)
    {
        EXPECT_EQ(m_oHud.GetHearts()[u]->GetWindow()->GetPos().m_iX, static_cast<int>(u) * iHeart);
        // Shield u starts where the three hearts end. With hearts 20 wide and shields 16, for
        // example, the third shield would stand at 3 * 20 + 2 * 16 = 92.
        EXPECT_EQ(m_oHud.GetShields()[u]->GetWindow()->GetPos().m_iX, 3 * iHeart + static_cast<int>(u) * iShield);
        // The window's last rectangle has to agree with its position, so the new place has also
        // reached the layout and is not merely stored.
        EXPECT_EQ(m_oHud.GetShields()[u]->GetWindow()->m_LastRect.m_i2TopLeft.m_iX, 3 * iHeart + static_cast<int>(u) * iShield);
    }
}

// Update itself notices that the profile has more containers than there are hearts; no
// AddHeartPoint call is made here.
TEST_F(Z4Hud, RaisingTheLifeContainersAddsAHeartAndMovesTheShields)
{
    // Health 16 is more than three hearts can show, so with three containers the surplus of 4 is
    // not seen. Once the fourth heart exists it takes exactly those 4 points and comes up full.
    Profile().m_uHealth = 16;
    Step(1, 0.02f);
    Profile().m_uLifeContainers = 4;
    Step(1, 0.02f);
    ASSERT_EQ(m_oHud.GetHearts().GetLength(), 4u);
    EXPECT_EQ(Quarters(m_oHud.GetHearts()), (std::vector<int>{4, 4, 4, 4}));
    int const iHeart = m_oHud.GetHearts()[0]->GetWindow()->GetWidth();
    EXPECT_EQ(m_oHud.GetHearts()[3]->GetWindow()->GetPos().m_iX, 3 * iHeart);
    // The shields begin one heart's width further right, at 4 * iHeart instead of 3 * iHeart; left
    // where they were, the first one would lie under the new heart.
    EXPECT_EQ(m_oHud.GetShields()[0]->GetWindow()->GetPos().m_iX, 4 * iHeart);
    EXPECT_EQ(Uses("InGame/HudHeartElementUiDesc"), 4u);
}

// Separates the two halves of the helmet display: the bounce depends on a change of the count, the
// label text does not.
TEST_F(Z4Hud, AHelmetChangeBouncesOnceTheCountIsWrittenEveryFrame)
{
    qCUIWindow* const pFrame = Element("HELMET_FRAME");
    Step(1, 0.02f);
    // The shown count starts at 0, so a profile with no helmets is no change and the first frame
    // stays still.
    EXPECT_EQ(Playing(pFrame), "") << "0 helmets, as shown";
    EXPECT_EQ(Title("HELMET_LABEL"), "0");
    Profile().m_uHelmets = 42;
    Step(1, 0.02f);
    EXPECT_EQ(Playing(pFrame), "HelmetBounce");
    EXPECT_EQ(Title("HELMET_LABEL"), "42");
    pFrame->StopAnimation();
    // The label is spoiled by hand while the count stays at 42. The text comes back, so it is
    // written without regard to changes, yet the stopped bounce does not start again, because 42
    // is already the count shown.
    static_cast<qCUILabel*>(Element("HELMET_LABEL"))->SetTitle("x"_qs);
    Step(3, 0.02f);
    EXPECT_EQ(Playing(pFrame), "");
    EXPECT_EQ(Title("HELMET_LABEL"), "42");
}

TEST_F(Z4Hud, FurySmoothsTowardsTheRatioAndTheLevelPicksItsGauge)
{
    // k = min(1, 10 dt) of the way to the target each frame.
    struct
    {
        float m_fDt;
        // From 0 towards 0.8: a frame of 0.05 s has k = 0.5 and gives 0.4, the next covers half of
        // the remaining 0.4 and gives 0.6. A frame of 0.2 s would have k = 2 and overshoot to 1.0;
        // the limit of 1 makes it land on 0.8.
        float m_fExpected;
    } const aSmooth[] = {{0.05f, 0.4f}, {0.05f, 0.6f}, {0.2f, 0.8f}};
    Profile().m_uMaxPunchLevel = 3;
    m_oHud.OnKNotifyPunchLevel(0, 0.8f);
    for (auto const& r : aSmooth)
    {
        Step(1, r.m_fDt);
        EXPECT_NEAR(m_oHud.GetSmoothedFury(), r.m_fExpected, 1e-6f) << r.m_fDt;
    }

    // Level -> the pictures shown and the gauge given the ratio (none for 3; 1 for any other).
    struct qSCase
    {
        unsigned int m_uLevel, m_uMax;
        bool m_abPictures[3];
        bool m_abGauges[3];
        int m_iGauge;                                       // the one whose trail takes the ratio; -1 none
    };
    // Flame picture u shows when the level is above u. The gauge of the current level shows only
    // while that level is below the profile's maximum, so {1, 3} shows the second gauge and {1, 1}
    // none. A gauge can take the ratio while hidden, as in {0, 0}. Level 7 has no gauge of its
    // own: the ratio goes to the first one, which stays hidden because 7 is not below 3.
    qSCase const aCases[] = {{0, 3, {false, false, false}, {true, false, false}, 0},
                             {1, 3, {true, false, false}, {false, true, false}, 1},
                             {2, 3, {true, true, false}, {false, false, true}, 2},
                             {3, 3, {true, true, true}, {false, false, false}, -1},
                             {7, 3, {true, true, true}, {false, false, false}, 0},
                             {0, 0, {false, false, false}, {false, false, false}, 0},
                             {1, 1, {true, false, false}, {false, false, false}, 1},
                             {2, 2, {true, true, false}, {false, false, false}, 2}};
    char const* const aszFlames[] = {"FLAME1_FRAME", "FLAME2_FRAME", "FLAME3_FRAME"};
    for (qSCase const& c : aCases)
    {
        // The trails are set to zero before each row, so the single 0.7 found afterwards can only
        // have come from this notification.
        for (char const* sz : aszFlames)
            static_cast<qCUIGauge*>(Inside(sz, "FLAME_GAUGE"))->m_fSecondary = 0.0f;
        Profile().m_uMaxPunchLevel = c.m_uMax;
        m_oHud.OnKNotifyPunchLevel(c.m_uLevel, 0.7f);
        // The level goes into the profile as it came, even 7, which is above the maximum; it is
        // not reduced to fit.
        EXPECT_EQ(Profile().m_uPunchLevel, c.m_uLevel);
        for (unsigned int u = 0; u < 3; ++u)
        {
            qCUIGauge const* const pGauge = static_cast<qCUIGauge*>(Inside(aszFlames[u], "FLAME_GAUGE"));
            EXPECT_EQ(Inside(aszFlames[u], "FLAME_ANIM_PIC")->IsVisible(), c.m_abPictures[u]) << c.m_uLevel << " " << u;
            EXPECT_EQ(pGauge->IsVisible(), c.m_abGauges[u]) << c.m_uLevel << " max " << c.m_uMax << " " << u;
            // The trail, m_fSecondary, takes the raw ratio within the notification itself, without
            // a frame. The front value, m_fPrimary, follows the smoothed fury and is set by
            // Update, as the check further down shows.
            EXPECT_EQ(pGauge->m_fSecondary, c.m_iGauge == static_cast<int>(u) ? 0.7f : 0.0f) << c.m_uLevel << " " << u;
        }
    }

    // Shown only while both exceed 0.01; once hidden by the ratio, only a notification shows it again.
    Profile().m_uMaxPunchLevel = 3;
    m_oHud.OnKNotifyPunchLevel(1, 0.5f);
    qCUIGauge* const pGauge = static_cast<qCUIGauge*>(Inside("FLAME2_FRAME", "FLAME_GAUGE"));
    // A frame of 0.1 s makes k equal to 1, so the smoothed value reaches the target in one step
    // and the threshold can be tried without waiting.
    Step(1, 0.1f);
    EXPECT_TRUE(pGauge->IsVisible());
    EXPECT_EQ(pGauge->m_fPrimary, m_oHud.GetSmoothedFury());
    // 0.01 is not above the threshold of 0.01, so the next frame hides the gauge. The second frame
    // after it checks that Update does not turn the gauge back on by itself.
    m_oHud.OnKNotifyPunchLevel(1, 0.01f);
    Step(1, 0.1f);
    EXPECT_FALSE(pGauge->IsVisible());
    Step(1, 0.1f);
    EXPECT_FALSE(pGauge->IsVisible());
    // The gauge appears inside the call, while the smoothed value is still at the low 0.01. The
    // frame that follows must raise that value before it tests the threshold, or the gauge would
    // vanish again.
    m_oHud.OnKNotifyPunchLevel(1, 0.5f);
    EXPECT_TRUE(pGauge->IsVisible());
    Step(1, 0.1f);
    EXPECT_TRUE(pGauge->IsVisible());
}

TEST_F(Z4Hud, TheMultiplierPictureMatchesTheComboMultiplier)
{
    // The match is exact: 1, 5 and 0 show no picture at all. Since 5 comes straight after 9, it
    // also checks that the last picture is taken away and not just left standing.
    for (unsigned int uMultiplier : {1u, 3u, 6u, 9u, 5u, 0u})
    {
        Profile().m_uComboMultiplier = uMultiplier;
        Step(1, 0.02f);
        EXPECT_EQ(Visible("MULTI_X3"), uMultiplier == 3) << uMultiplier;
        EXPECT_EQ(Visible("MULTI_X6"), uMultiplier == 6) << uMultiplier;
        EXPECT_EQ(Visible("MULTI_X9"), uMultiplier == 9) << uMultiplier;
    }
}

// Follows one reward of 100 over 4 s from the first frame to the one in which the frame
// disappears.
TEST_F(Z4Hud, ARewardCountsDownWithTheCheckMarkAtSixTenthsThenTheEventEnds)
{
    m_oHud.DisplayChallengeReward(qSZ4Grades::Silver, 4.0f, false, 100);
    EXPECT_TRUE(Visible("CHALLENGE_GRADE_FRAME"));
    EXPECT_TRUE(Visible("CHALLENGE_SILVER_PICTURE"));
    EXPECT_FALSE(Visible("CHALLENGE_GOLD_PICTURE"));
    EXPECT_EQ(Title("CHALLENGE_REWARD_LABEL"), "100");
    // Single precision, as the label is computed; the mark once 2.4 s remain.
    float fRemaining = 4.0f;
    std::vector<int> viShown;
    bool bMarkSeen = false;
    for (unsigned int u = 0; u < 50 && fRemaining > 0.0f; ++u)
    {
        Step(1, 0.1f);
        // The same subtraction and lower limit as the HUD's, in the same float type, so the two
        // remaining times can be compared for equality instead of within a tolerance.
        fRemaining = fRemaining - 0.1f > 0.0f ? fRemaining - 0.1f : 0.0f;
        EXPECT_EQ(m_oHud.GetGradeRemaining(), fRemaining);
        viShown.push_back(std::stoi(Title("CHALLENGE_REWARD_LABEL")));
        // The label is the amount scaled by the time left and cut to a whole number: after the
        // first frame 100 * 3.9 / 4 = 97.5 shows as 97.
        EXPECT_EQ(viShown.back(), static_cast<int>(static_cast<unsigned int>(100.0f * fRemaining / 4.0f)));
        // The frame that reaches 0 is left out, because it ends the event and hides the mark
        // although 0 is also below 2.4.
        if (fRemaining > 0.0f)
        {
            EXPECT_EQ(Visible("CHEKMARK_PICTURE"), fRemaining <= 2.4f) << fRemaining;
            bMarkSeen = bMarkSeen || Visible("CHEKMARK_PICTURE");
        }
    }
    EXPECT_TRUE(bMarkSeen);
    // Four seconds in steps of 0.1 take about 40 frames; rounding may leave a tiny rest that needs
    // one more. The loop's limit of 50 leaves room for that and still ends if the countdown never
    // does.
    ASSERT_GE(viShown.size(), 40u);
    EXPECT_EQ(viShown.front(), 97);
    EXPECT_EQ(viShown.back(), 0);
    for (size_t u = 1; u < viShown.size(); ++u)
        EXPECT_LE(viShown[u], viShown[u - 1]);
    // Reached 0: mark, label and pictures go; the frame goes the frame after.
    for (char const* sz : {"CHEKMARK_PICTURE", "CHALLENGE_REWARD_LABEL", "CHALLENGE_SILVER_PICTURE"})
        EXPECT_FALSE(Visible(sz)) << sz;
    EXPECT_TRUE(Visible("CHALLENGE_GRADE_FRAME"));
    Step(1, 0.1f);
    EXPECT_FALSE(Visible("CHALLENGE_GRADE_FRAME"));
}

// While an event is running, a second one does not replace its picture or its time. The first half
// of the test shows that, the second half starts a grade event with nothing in its way.
TEST_F(Z4Hud, ANewGradeDuringACountDownOnlyShowsTheFrameAgain)
{
    m_oHud.DisplayChallengeReward(qSZ4Grades::Bronze, 4.0f, true, 50);
    Step(5, 0.1f);
    float const fRemaining = m_oHud.GetGradeRemaining();
    m_oHud.DisplayChallengeNewGrade(qSZ4Grades::Gold, 3.0f);
    EXPECT_FALSE(Visible("CHALLENGE_GOLD_PICTURE"));
    EXPECT_EQ(m_oHud.GetGradeRemaining(), fRemaining);

    // Without a reward: the picture, 3 s, the mark once 1.8 s remain.
    m_oHud.HideChallengeEventFrame();
    // Hiding the event also ends its countdown: the next grade is accepted in full, with its own
    // picture and its whole 3 s, instead of being treated as a call during the old reward.
    EXPECT_FALSE(Visible("CHALLENGE_GRADE_FRAME"));
    Step(1, 0.02f);
    m_oHud.DisplayChallengeNewGrade(qSZ4Grades::Gold, 3.0f);
    EXPECT_TRUE(Visible("CHALLENGE_GRADE_FRAME"));
    EXPECT_TRUE(Visible("CHALLENGE_GOLD_PICTURE"));
    EXPECT_EQ(m_oHud.GetGradeRemaining(), 3.0f);
    // After 11 frames about 1.9 s are left, above 0.6 * 3 = 1.8, and after two more about 1.7. The
    // frame in between lands on the limit itself, where float rounding would decide, so nothing is
    // checked there.
    Step(11, 0.1f);
    EXPECT_FALSE(Visible("CHEKMARK_PICTURE"));
    Step(2, 0.1f);
    EXPECT_TRUE(Visible("CHEKMARK_PICTURE"));
}

TEST_F(Z4Hud, TheLadderTakesWhiteUpToTheGradeAndShowsWithTheTimer)
{
    // The init call has to come before the timer is shown: it is what allows the ladder to appear
    // with the timer.
    m_oHud.OnBaseChallengeInit();
    m_oHud.OnBaseChallengeLadderUp(qSZ4Grades::Silver);
    char const* const aszLadder[] = {"CUR_GRADE_BRONZE_PICTURE", "CUR_GRADE_SILVER_PICTURE", "CUR_GRADE_GOLD_PICTURE"};
    for (unsigned int u = 0; u < 3; ++u)
    {
        qCColor const c = static_cast<qCUIPicture*>(Element(aszLadder[u]))->m_cTint;
        // Silver is index 1, so bronze and silver turn opaque and gold keeps the unreached alpha.
        EXPECT_EQ(c.m_fA, u <= 1 ? 1.0f : 0.45f) << u;
    }
    qIZ4HudCallback& ro = *qCZ4HudBridge::GetHudCallback();
    ro.OnKShowChallengeTimer();
    EXPECT_TRUE(m_oHud.IsAnActiveChallenge());
    for (char const* sz : {"CHALLENGE_BASE_FRAME", "CHALLENGE_TITLE_LABEL", "CUR_GRADE_GOLD_PICTURE"})
        EXPECT_TRUE(Visible(sz)) << sz;
    ro.OnKHideChallengeTimer();
    m_oHud.HideBaseChallengeFrame();
    // The timer comes up a second time with no new init call in between, so the ladder frame stays
    // hidden.
    ro.OnKShowChallengeTimer();
    EXPECT_FALSE(Visible("CHALLENGE_BASE_FRAME")) << "the ladder shows once per challenge";
    ro.OnKHideChallengeTimer();
    EXPECT_FALSE(m_oHud.IsAnActiveChallenge());
}

// Runs every row of the hit table through the display and compares each built window with the
// table's own codes.
TEST_F(Z4Hud, EachTipBuildsItsHitsPlacedAndColouredFromTheCurrentHit)
{
    qCUIWindow* const pButton = Element("BONUS_TIP_BUTTON");
    // Hits are placed side by side, one button width plus one margin apart. The margin's width
    // must be above zero, or its share in the step would go unnoticed.
    int const iStep = pButton->GetWidth() + Element("BONUS_TIP_BUTTON_MARGIN")->GetWidth();
    ASSERT_GT(Element("BONUS_TIP_BUTTON_MARGIN")->GetWidth(), 0);
    // Hit codes 0 to 5 index this list of input names. Code 6 has no entry because it is drawn as
    // a picture and not as an input.
    char const* const aszLabels[] = {"Hero Jump", "Hero Punch", "Hero Grab", "Hero Kick", "Hero Switch", "Attack Snibbet"};
    unsigned int const auCounts[c_uZ4TipCount] = {2, 3, 3, 5, 4, 4, 6, 1, 4, 4, 4};
    for (unsigned int uTip = 0; uTip < c_uZ4TipCount; ++uTip)
    {
        // Hero 2 fits either leader, so the buttons are shown whoever leads, and bonus 4 matches
        // none of the four bonus pictures; both stay out of the way of what is checked here.
        m_oHud.OnNewBonusTip(static_cast<unsigned char>(uTip), 2, 4);
        EXPECT_TRUE(Visible("BONUS_TIP_FRAME"));
        qCTVector<qCUIWindow*> const& rv = m_oHud.GetTipHits();
        ASSERT_EQ(rv.GetLength(), auCounts[uTip]) << uTip;
        // Hit 1 becomes the current one: hit 0, already done, turns grey and faint, hit 1 white,
        // the later ones grey but opaque. Tip 7 has a single hit, so for it the index lies one
        // past the end and its only hit counts as done; the HUD has to accept that.
        m_oHud.OnUpdateCurrentBonusTip(1);
        for (unsigned int u = 0; u < rv.GetLength(); ++u)
        {
            qCUIWindow* const p = rv[u];
            // Byte 0 of a row is its count, hence the offset of one. Tip 6 with its six hits fills
            // all seven bytes.
            unsigned char const ucCode = sg_uiR5TipsBonusHitsList[uTip][1 + u];
            EXPECT_EQ(p->m_pParent, pButton);
            EXPECT_EQ(p->GetPos().m_iX, static_cast<int>(u) * iStep) << uTip << " " << u;
            EXPECT_EQ(p->GetSize(), pButton->GetSize());
            EXPECT_TRUE(p->IsVisible());
            qCColor const cExpected = u == 1 ? qCColor(1, 1, 1, 1) : u == 0 ? qCColor(0.4f, 0.4f, 0.4f, 0.4f)
                                                                          : qCColor(0.4f, 0.4f, 0.4f, 1.0f);
            // The colour goes to a different member for each kind of window: a picture takes it as
            // its tint, an input display as its text colour.
            if (ucCode == 6)
            {
                qCUIPicture const* const pPicture = dynamic_cast<qCUIPicture*>(p);
                ASSERT_NE(pPicture, nullptr) << uTip << " " << u;
                EXPECT_EQ(pPicture->m_cTint, cExpected);
            }
            else
            {
                qCUIGameInputDisplay const* const pInput = dynamic_cast<qCUIGameInputDisplay*>(p);
                ASSERT_NE(pInput, nullptr) << uTip << " " << u;
                EXPECT_EQ(std::string(pInput->m_sInputId.m_sz), aszLabels[ucCode]) << uTip << " " << u;
                EXPECT_EQ(pInput->m_cTextColor, cExpected);
                EXPECT_EQ(pInput->GetFont(), Element("BONUS_TIP_SWITCH")->GetFont());
            }
        }
    }
    m_oHud.OnNewBonusTip(7, 2, 4);
    ASSERT_EQ(m_oHud.GetTipHits().GetLength(), 1u);
    EXPECT_EQ(std::string(static_cast<qCUIGameInputDisplay*>(m_oHud.GetTipHits()[0])->m_sInputId.m_sz), "Attack Snibbet");
    m_oHud.OnNewBonusTip(4, 2, 4);
    EXPECT_NE(dynamic_cast<qCUIPicture*>(m_oHud.GetTipHits()[0]), nullptr);
    // The new first hit is also the button's first child, so the hits of the tip before have left
    // the window tree and not only the list.
    EXPECT_EQ(pButton->GetFirstChild(), m_oHud.GetTipHits()[0]);

    // Success and failure clear the hits.
    qCZ4HudBridge::GetHudCallback()->OnSuccessBonusTip();
    EXPECT_EQ(m_oHud.GetTipHits().GetLength(), 0u);
    EXPECT_EQ(pButton->GetFirstChild(), nullptr);
    EXPECT_FALSE(Visible("BONUS_TIP_FRAME"));
}

// A tip past the table's 11 rows reads nothing of it and only clears the display.
TEST_F(Z4Hud, ATipPastTheTableOnlyClearsTheTipDisplay)
{
    m_oHud.OnNewBonusTip(6, 0, 1);
    ASSERT_EQ(m_oHud.GetTipHits().GetLength(), 6u);
    // 11 is the first index past the table and 255 the largest the parameter can hold. Six hits
    // are built again before each, so there is always something to clear.
    for (unsigned char ucTip : {static_cast<unsigned char>(11), static_cast<unsigned char>(12), static_cast<unsigned char>(255)})
    {
        m_oHud.OnNewBonusTip(6, 0, 1);
        m_oHud.OnNewBonusTip(ucTip, 0, 0);
        EXPECT_EQ(m_oHud.GetTipHits().GetLength(), 0u) << int(ucTip);
        EXPECT_FALSE(Visible("BONUS_TIP_FRAME")) << int(ucTip);
        EXPECT_TRUE(Visible("BONUS_TIP_MULTIPLIER")) << "the previous tip's bonus is left as it was";
    }
}

TEST_F(Z4Hud, TheBonusPicturesFollowTheBonusAndTheComboTips)
{
    char const* const aszBonus[] = {"BONUS_TIP_HEALTH", "BONUS_TIP_MULTIPLIER", "BONUS_TIP_SHIELD", "BONUS_TIP_POTION"};
    // Bonuses 0 to 3 pick the picture of the same index; 4 picks none and must also hide the one
    // shown before it.
    for (unsigned int uBonus = 0; uBonus <= 4; ++uBonus)
    {
        m_oHud.OnNewBonusTip(1, 0, uBonus);
        for (unsigned int u = 0; u < 4; ++u)
            EXPECT_EQ(Visible(aszBonus[u]), u == uBonus) << uBonus << " " << u;
    }
    struct
    {
        unsigned char m_ucTip;
        char const* m_szShown;
    } const aCombos[] = {{8, "BONUS_TIP_TORNADO"}, {9, "BONUS_TIP_MONOLITH"}, {10, "BONUS_TIP_SPHERE"}, {7, ""}};
    // Only tips 8, 9 and 10 have a combo picture. Tip 7 comes last, so it also checks that the
    // picture of tip 10 is taken away.
    for (auto const& r : aCombos)
    {
        m_oHud.OnNewBonusTip(r.m_ucTip, 2, 4);
        for (char const* sz : {"BONUS_TIP_TORNADO", "BONUS_TIP_MONOLITH", "BONUS_TIP_SPHERE"})
            EXPECT_EQ(Visible(sz), std::string(sz) == r.m_szShown) << int(r.m_ucTip) << sz;
    }
    // The hero pictures in front, the first hero's last.
    qCUIWindow const* pLast = nullptr;
    // Walks to the last child of the tip frame, which is the one drawn over its siblings.
    for (qCUIWindow const* p = Element("BONUS_TIP_FRAME")->GetFirstChild(); p; p = p->GetNextSibling())
        pLast = p;
    EXPECT_EQ(pLast, Element("BONUS_TIP_CORLAN"));
}

TEST_F(Z4Hud, APlayerSwitchShowsTheHitsOrTheHeroToLeadAndTheSwitchPrompt)
{
    struct qSCase
    {
        int m_iLeader;
        unsigned int m_uHero;
        unsigned char m_ucTip, m_ucHit;
        bool m_bButtons, m_bCorlan, m_bGrummet;
    };
    // The buttons show when the leader is the tip's hero or the hero is 2. Otherwise the switch
    // prompt shows with the picture of the hero who should lead, so leader 1 on a tip of hero 0
    // shows the first hero. Tips 3 and 6 are different from hit 3 on: they show the buttons even
    // under the other leader, while tip 5 at the same hit still asks for the switch.
    qSCase const aCases[] = {
        {0, 0, 1, 0, true, false, false},  {1, 1, 1, 0, true, false, false},  {0, 2, 9, 0, true, false, false},
        {1, 2, 9, 0, true, false, false},  {1, 0, 1, 0, false, true, false},  {0, 1, 1, 0, false, false, true},
        {1, 0, 3, 2, false, true, false},  {1, 0, 3, 3, true, false, false},  {0, 1, 6, 3, true, false, false},
        {0, 1, 5, 3, false, false, true},
    };
    for (qSCase const& c : aCases)
    {
        m_oHost.m_iHeroLeader = c.m_iLeader;
        m_oHud.OnNewBonusTip(c.m_ucTip, c.m_uHero, 4);
        // The choice between buttons and prompt is made again at each hit: tip 3 asks for the
        // switch at hit 2 and no longer does at hit 3.
        m_oHud.OnUpdateCurrentBonusTip(c.m_ucHit);
        EXPECT_EQ(Visible("BONUS_TIP_BUTTON"), c.m_bButtons) << c.m_iLeader << c.m_uHero << int(c.m_ucTip) << int(c.m_ucHit);
        EXPECT_EQ(Visible("BONUS_TIP_SWITCH"), !c.m_bButtons) << c.m_iLeader << c.m_uHero << int(c.m_ucTip);
        EXPECT_EQ(Visible("BONUS_TIP_CORLAN"), c.m_bCorlan) << c.m_iLeader << c.m_uHero << int(c.m_ucTip);
        EXPECT_EQ(Visible("BONUS_TIP_GRUMMET"), c.m_bGrummet) << c.m_iLeader << c.m_uHero << int(c.m_ucTip);
    }
    // Without a hero group nothing changes.
    m_oHost.m_iHeroLeader = -1;
    qCZ4HudBridge::GetHudCallback()->OnPlayerSwitch();
    EXPECT_TRUE(Visible("BONUS_TIP_SWITCH"));
    EXPECT_TRUE(Visible("BONUS_TIP_GRUMMET"));
}

TEST_F(Z4Hud, TheCannonAimMovesFromTheCentreOfItsParent)
{
    qCUIWindow* const pAim = Element("CANON_AIM");
    int const iW = pAim->m_pParent->GetWidth(), iH = pAim->m_pParent->GetHeight();
    ASSERT_GT(iW, 0);
    struct
    {
        float m_fX, m_fY, m_fTx, m_fTy;
    } const aCases[] = {{0.75f, 0.5f, 0.25f * iW, 0.0f}, {0.5f, 0.5f, 0.0f, 0.0f}, {0.0f, 1.0f, -0.5f * iW, 0.5f * iH}};
    for (auto const& r : aCases)
    {
        qCZ4HudBridge::GetHudCallback()->OnKUpdatePosCanonAim(r.m_fX, r.m_fY);
        // The shift is carried by the animation matrix, whose other entries stay those of the
        // identity: the aim moves without being scaled or turned.
        EXPECT_EQ(pAim->m_m2Anim, qCMatrix2(1.0f, 0.0f, 0.0f, 1.0f, r.m_fTx, r.m_fTy)) << r.m_fX << " " << r.m_fY;
    }
}

// The HUD remembers whether it was the bands that hid the potion, in m_bPotionHiddenByBands, so
// that their going cannot bring back a potion the game engine has hidden itself.
TEST_F(Z4Hud, BlackBandsHideThePotionAndGiveItBackOnlyWhenTheyHidIt)
{
    qIZ4HudCallback& ro = *qCZ4HudBridge::GetHudCallback();
    m_oHud.OnHidePotion();
    EXPECT_TRUE(m_oHost.m_vCalls.empty()) << "no potion shown";
    ro.OnKShowPotion();
    m_oHud.OnShowSpamInput();
    // Showing the potion has already made a host call. The list is emptied so that the comparison
    // below holds the calls of OnHidePotion alone, in their order.
    m_oHost.m_vCalls.clear();
    m_oHud.OnHidePotion();
    EXPECT_EQ(m_oHost.m_vCalls, (std::vector<std::string>{"StopPotionSounds", "SetTribalPotionInPause 1"}));
    EXPECT_FALSE(Visible("POTION_FRAME"));
    // The bands take the spam input away together with the potion.
    EXPECT_FALSE(Visible("SPAM_INPUT_FRAME"));
    EXPECT_EQ(Playing(Element("POTION_ANIMATED")), "");
    m_oHud.OnShowPotion();
    EXPECT_TRUE(Visible("POTION_FRAME"));
    // Hiding stopped the animation, so giving the potion back has to start the loop again as well
    // as show the frame.
    EXPECT_EQ(Playing(Element("POTION_ANIMATED")), "PotionActiveLoop loop");
    // This time the game engine hides the potion. The bands' return call then finds nothing of its
    // own to undo and does not speak to the host either.
    ro.OnKHidePotion();
    m_oHost.m_vCalls.clear();
    m_oHud.OnShowPotion();
    EXPECT_FALSE(Visible("POTION_FRAME")) << "the bands did not hide it";
    EXPECT_TRUE(m_oHost.m_vCalls.empty());
}

TEST_F(Z4Hud, TheVideoBackgroundAndTheScreenBlackFlag)
{
    m_oHud.ActiveVideoBackground();
    EXPECT_TRUE(Visible("VIDEO_BLACK_BCKGRND_PICTURE"));
    // The whole front screen is hidden while the video background is on, so the hearts and the
    // helmet count do not lie over the video, and it returns when the background goes.
    EXPECT_FALSE(m_oHud.GetFrontHolder().GetWindow()->IsVisible());
    m_oHud.DeactiveVideoBackground();
    EXPECT_FALSE(Visible("VIDEO_BLACK_BCKGRND_PICTURE"));
    EXPECT_TRUE(m_oHud.GetFrontHolder().GetWindow()->IsVisible());
    m_oHud.SetScreenBlackAtFirstFrameAndNow();
    EXPECT_TRUE(Visible("VIDEO_BLACK_BCKGRND_PICTURE"));
    // The new back screen would start with this picture hidden, as a fresh HUD does. That it
    // starts visible comes from the flag, which is kept in the HUD object and not in the window.
    m_oHud.Destroy();
    m_oHud.Create(m_oGame);
    EXPECT_TRUE(Visible("VIDEO_BLACK_BCKGRND_PICTURE")) << "the flag outlives Destroy";
}

// Every callback slot, called through the holder, and what it changes.
TEST_F(Z4Hud, EverySlotThroughTheHolder)
{
    // Leader 1 matches the hero of the tip started below, so that tip begins with its buttons
    // shown and the later player switch has something to change.
    m_oHost.m_iHeroLeader = 1;
    Profile().m_uMaxPunchLevel = 3;
    auto const Gauge = [this](char const* sz) { return static_cast<qCUIGauge*>(Element(sz)); };
    auto const Picture = [this](char const* sz) { return static_cast<qCUIPicture*>(Element(sz)); };
    // One callback slot: its name for messages, the call, and a test of the state it should bring
    // about. The test is evaluated before the call as well as after it, so it must be false
    // beforehand.
    struct qSSlot
    {
        char const* m_szName;
        std::function<void(qIZ4HudCallback&)> m_fnCall;
        std::function<bool()> m_fnDone;                    // null: the slot changes nothing
    };
    // The order is part of the test, since each row starts from what the rows before it left: a
    // show slot precedes its hide slot, and the tip of three hits must exist before hit 2 of it
    // can turn white. The rows with a null check are the slots that qCZ4Hud does not override.
    qSSlot const aSlots[] = {
        {"OnKShowLock", [](qIZ4HudCallback& r) { r.OnKShowLock(); }, [this] { return Visible("LOCK_FRAME"); }},
        {"OnKHideLock", [](qIZ4HudCallback& r) { r.OnKHideLock(); }, [this] { return !Visible("LOCK_FRAME"); }},
        {"OnKRefreshLockValue", [](qIZ4HudCallback& r) { r.OnKRefreshLockValue(7); },
         [this] { return Title("LOCK_LABEL") == "X 7"; }},
        {"OnKShowChallengeTimer", [](qIZ4HudCallback& r) { r.OnKShowChallengeTimer(); }, [this] { return Visible("TIMER_FRAME"); }},
        {"OnKChallengeTimerUpdate", [](qIZ4HudCallback& r) { r.OnKChallengeTimerUpdate(0.25f); },
         [=] { return Gauge("TIMER_GAUGE")->m_fPrimary == 0.25f; }},
        {"OnKHideChallengeTimer", [](qIZ4HudCallback& r) { r.OnKHideChallengeTimer(); }, [this] { return !Visible("TIMER_FRAME"); }},
        {"OnKShowTipsBonus", [](qIZ4HudCallback& r) { r.OnKShowTipsBonus(); }, nullptr},
        {"OnKHideTipsBonus", [](qIZ4HudCallback& r) { r.OnKHideTipsBonus(true); }, nullptr},
        {"OnKShowTipsBonusCombination", [](qIZ4HudCallback& r) { r.OnKShowTipsBonusCombination(); }, nullptr},
        {"OnKHideTipsBonusCombination", [](qIZ4HudCallback& r) { r.OnKHideTipsBonusCombination(); }, nullptr},
        {"OnKGotDiamondHelmet", [](qIZ4HudCallback& r) { r.OnKGotDiamondHelmet(nullptr); }, nullptr},
        {"OnKHideFlame", [](qIZ4HudCallback& r) { r.OnKHideFlame(); }, nullptr},
        {"OnKShowFlame", [](qIZ4HudCallback& r) { r.OnKShowFlame(); }, nullptr},
        {"OnKNotifyPunchLevel", [](qIZ4HudCallback& r) { r.OnKNotifyPunchLevel(2, 0.5f); },
         [this] { return Profile().m_uPunchLevel == 2 && Inside("FLAME2_FRAME", "FLAME_ANIM_PIC")->IsVisible(); }},
        {"OnKShowPotion", [](qIZ4HudCallback& r) { r.OnKShowPotion(); },
         [this] { return Visible("POTION_FRAME") && m_oHost.m_vCalls == std::vector<std::string>{"SetTribalPotionInPause 0"}; }},
        {"OnKHidePotion", [](qIZ4HudCallback& r) { r.OnKHidePotion(); },
         [this] { return !Visible("POTION_FRAME") && m_oHost.m_vCalls == std::vector<std::string>{"SetTribalPotionInPause 1"}; }},
        {"OnKUpdatePotionRatio", [](qIZ4HudCallback& r) { r.OnKUpdatePotionRatio(0.3f); },
         [=] { return Gauge("POTION_GAUGE")->m_fPrimary == 0.3f && Gauge("POTION_GAUGE")->m_fSecondary == 0.3f; }},
        {"OnKShowCanonAim", [](qIZ4HudCallback& r) { r.OnKShowCanonAim(); }, [this] { return Visible("CANON_AIM"); }},
        {"OnKUpdatePosCanonAim", [](qIZ4HudCallback& r) { r.OnKUpdatePosCanonAim(0.5f, 0.75f); },
         [this] { return Element("CANON_AIM")->m_m2Anim.m_fTy > 0.0f; }},
        {"OnKHideCanonAim", [](qIZ4HudCallback& r) { r.OnKHideCanonAim(); }, [this] { return !Visible("CANON_AIM"); }},
        {"OnNewBonusTip", [](qIZ4HudCallback& r) { r.OnNewBonusTip(1, 1, 0); },
         [this] { return m_oHud.GetTipHits().GetLength() == 3 && Visible("BONUS_TIP_BUTTON"); }},
        {"OnUpdateCurrentBonusTip", [](qIZ4HudCallback& r) { r.OnUpdateCurrentBonusTip(2); },
         [this] { return m_oHud.GetTipHits()[2]->m_cTextColor == qCColor(1, 1, 1, 1); }},
        {"OnPlayerSwitch",
         [this](qIZ4HudCallback& r)
         {
             // The leader is changed in the host first, because the slot carries no hero and the
             // HUD has to ask for it.
             m_oHost.m_iHeroLeader = 0;
             r.OnPlayerSwitch();
         },
         [this] { return Visible("BONUS_TIP_GRUMMET") && !Visible("BONUS_TIP_BUTTON"); }},
        {"OnSuccessBonusTip", [](qIZ4HudCallback& r) { r.OnSuccessBonusTip(); },
         [this] { return m_oHud.GetTipHits().GetLength() == 0 && !Visible("BONUS_TIP_FRAME"); }},
        {"OnFailureBonusTip", [](qIZ4HudCallback& r) { r.OnFailureBonusTip(); },
         [this] { return m_oHud.GetTipHits().GetLength() == 0 && !Visible("BONUS_TIP_FRAME"); }},
        {"ResetHUD", [](qIZ4HudCallback& r) { r.ResetHUD(); },
         [this] { return !Visible("CANON_AIM") && m_oHud.GetSmoothedFury() == 0.0f && !Inside("FLAME1_FRAME", "FLAME_GAUGE")->IsVisible(); }},
        {"UpdateComboGauge", [](qIZ4HudCallback& r) { r.UpdateComboGauge(0.6f); },
         [=] { return Gauge("COMBO_GAUGE")->m_fPrimary == 0.6f; }},
        {"SetCurrentCombo", [](qIZ4HudCallback& r) { r.SetCurrentCombo(ER5Combos_MonolithRain); },
         [this] { return !Visible("CURRENT_COMBO_SPINNER") && Visible("CURRENT_COMBO_MONOLITH") && !Visible("CURRENT_COMBO_SHIELD"); }},
        {"UpdateScreenColorization", [](qIZ4HudCallback& r) { r.UpdateScreenColorization(CColor{255, 0, 51, 102}); },
         [=] { return Picture("KAL_BLACK_BCKGRND_PICTURE")->m_cTint == C2C(CColor{255, 0, 51, 102}); }},
    };
    // What two slots undo is set up just before them, so that each check sees its own slot act.
    std::map<std::string, std::function<void(qIZ4HudCallback&)>> const mSetUps = {
        {"OnFailureBonusTip", [](qIZ4HudCallback& r) { r.OnNewBonusTip(0, 2, 4); }},
        {"ResetHUD",
         [this](qIZ4HudCallback& r)
         {
             // ResetHUD is checked on three things at once, so the aim, a visible first gauge and
             // a smoothed fury above zero are all needed first. One frame of 0.05 s moves the fury
             // half way to 0.9.
             r.OnKShowCanonAim();
             r.OnKNotifyPunchLevel(0, 0.9f);
             Step(1, 0.05f);
         }}};
    // These two frames are hidden by hand so that the checks of their show slots are false before
    // the call.
    for (char const* sz : {"LOCK_FRAME", "TIMER_FRAME"})
        Element(sz)->_SetVisible(false, true);
    for (qSSlot const& r : aSlots)
    {
        qIZ4HudCallback& roHolder = *qCZ4HudBridge::GetHudCallback();
        if (auto const it = mSetUps.find(r.m_szName); it != mSetUps.end())
            it->second(roHolder);
        // The potion rows compare the host's whole call list, so calls made by earlier rows or by
        // the set-up must not remain in it.
        m_oHost.m_vCalls.clear();
        bool const bBefore = r.m_fnDone ? r.m_fnDone() : false;
        r.m_fnCall(roHolder);
        if (r.m_fnDone)
        {
            // Without this check a slot that did nothing would pass whenever an earlier row had
            // already left the expected state.
            EXPECT_FALSE(bBefore) << r.m_szName << " was already so";
            EXPECT_TRUE(r.m_fnDone()) << r.m_szName;
        }
        else
            EXPECT_TRUE(m_oHost.m_vCalls.empty()) << r.m_szName;
    }
}

// ---- Missing elements ----------------------------------------------------------------

namespace
{
// One run for each element name, which goes to HudLevels so that the screens are written without
// that element. The HUD is not created here; the test does it.
class Z4HudMissing : public qCZ4HudTestBase, public ::testing::WithParamInterface<char const*>
{
public:
    Z4HudMissing() : qCZ4HudTestBase(qZ4HudTest::HudLevels(GetParam())) {}
};

// Every operation of the HUD, each slot through the holder, and frames.
void Z4HudExercise(qCZ4HudTestBase& a_ro)
{
    // Used with screens lacking one element and with no screens at all, so it dereferences no
    // window itself. Its values matter to the caller: the lock value 3, the 42 helmets, health 9
    // and the five containers are what the checks afterwards expect.
    qCZ4Hud& roHud = a_ro.m_oHud;
    a_ro.m_oHost.m_iHeroLeader = 0;
    a_ro.Profile().m_uMaxPunchLevel = 3;
    a_ro.Profile().m_uHealth = 9;
    a_ro.Profile().m_uShield = 5;
    a_ro.Profile().m_uHelmets = 42;
    a_ro.Profile().m_uComboMultiplier = 6;
    qIZ4HudCallback& r = *qCZ4HudBridge::GetHudCallback();
    r.OnKShowLock();
    r.OnKRefreshLockValue(3);
    r.OnKShowChallengeTimer();
    r.OnKChallengeTimerUpdate(0.5f);
    for (unsigned int u = 0; u <= 3; ++u)
        r.OnKNotifyPunchLevel(u, 0.5f);
    // Level 3 has no gauge. Going back to level 1 leaves a live gauge for the frames below to
    // fill.
    r.OnKNotifyPunchLevel(1, 0.5f);
    r.OnKShowPotion();
    r.OnKUpdatePotionRatio(0.5f);
    roHud.OnHidePotion();
    roHud.OnShowPotion();
    roHud.OnShowSpamInput();
    r.OnKShowCanonAim();
    r.OnKUpdatePosCanonAim(0.75f, 0.5f);
    for (unsigned int u = 0; u < c_uZ4TipCount; ++u)
    {
        // The remainders mix the three heroes and the five bonus values with the tips. Hit 2, set
        // next, lies past the end for tips 0 and 7, which have two hits and one.
        r.OnNewBonusTip(static_cast<unsigned char>(u), u % 3, u % 5);
        r.OnUpdateCurrentBonusTip(2);
        r.OnPlayerSwitch();
    }
    r.UpdateComboGauge(0.5f);
    r.SetCurrentCombo(ER5Combos_Lightning);
    r.UpdateScreenColorization(CColor{1, 2, 3, 4});
    roHud.OnBaseChallengeInit();
    roHud.OnBaseChallengeLadderUp(qSZ4Grades::Gold);
    roHud.ShowBaseChallengeFrame();
    roHud.DisplayChallengeReward(qSZ4Grades::Gold, 1.0f, true, 10);
    // Comes during the reward's countdown, so it takes the path that only shows the frame again;
    // the grade further down, after the countdown has ended, takes the full one.
    roHud.DisplayChallengeNewGrade(qSZ4Grades::Silver, 1.0f);
    roHud.SetScreenBlackAtFirstFrameAndNow();
    roHud.ActiveVideoBackground();
    roHud.DeactiveVideoBackground();
    // 1.2 s outlast the event of one second, so the frames cover the countdown, its end and the
    // hiding of the frame afterwards.
    a_ro.Step(12, 0.1f);
    // Raised while the HUD is running, so that Update has to add two hearts and lay out the
    // shields anew, also where the life frame is missing.
    a_ro.Profile().m_uLifeContainers = 5;
    a_ro.Step(1, 0.1f);
    roHud.DisplayChallengeNewGrade(qSZ4Grades::Bronze, 1.0f);
    a_ro.Step(12, 0.1f);
    (void)roHud.IsAnActiveChallenge();
    // Drawn before the hiding calls, while most elements are still shown.
    a_ro.Draw();
    r.OnSuccessBonusTip();
    r.OnFailureBonusTip();
    r.OnKHidePotion();
    roHud.OnHideSpamInput();
    r.OnKHideCanonAim();
    r.OnKHideChallengeTimer();
    r.OnKHideLock();
    roHud.HideChallengeEventFrame();
    r.ResetHUD();
}
} // namespace

// Each run leaves out one element, sends the HUD through every operation and then checks that the
// lock, helmet and life displays still work unless they needed that element.
TEST_P(Z4HudMissing, TurnsOffOnlyItsOwnFeature)
{
    std::string const sMissing = GetParam();
    m_oHud.Create(m_oGame);
    Z4HudExercise(*this);
    // Features the missing element does not hold keep working.
    if (sMissing != "LOCK_LABEL")
    {
        EXPECT_EQ(Title("LOCK_LABEL"), "X 3");
    }
    // The helmet display needs both its label and its frame: without either one the label does not
    // read 42.
    bool const bHelmet = sMissing != "HELMET_LABEL" && sMissing != "HELMET_FRAME";
    EXPECT_EQ(Title("HELMET_LABEL") == "42", bHelmet);
    // Five hearts, after the containers were raised, and three shields, whose number does not
    // grow. Without the life frame none is made, as they have nowhere to go.
    unsigned int const uElements = sMissing == "LIFE_FRAME" ? 0u : 8u;
    EXPECT_EQ(m_oHud.GetHearts().GetLength() + m_oHud.GetShields().GetLength(), uElements);
    if (uElements)
    {
        // Health 9 fills the first heart, which shows that the elements are not only present but
        // also updated.
        EXPECT_EQ(Quarters(m_oHud.GetHearts())[0], 4);
    }
    m_oHud.Destroy();
    EXPECT_EQ(Uses("InGame/BackHudUiDesc"), 0u);
}

// Every name of the element list becomes a test of its own, so an element added to that list is
// covered with no further change here.
INSTANTIATE_TEST_SUITE_P(EachElement, Z4HudMissing, ::testing::ValuesIn(c_aszZ4HudElements));

// Screens that cannot be built (no levels, or no scene and desktop): nothing
// is looked up, every operation does nothing, and the HUD is still the
// callback until it is destroyed.
class Z4HudUnbuilt : public qCZ4HudTestBase
{
public:
    // The fixture still has a desktop and a scene but no levels to build from; the test adds a
    // game that has neither.
    Z4HudUnbuilt() : qCZ4HudTestBase({}) {}
};

TEST_F(Z4HudUnbuilt, EveryOperationIsHarmless)
{
    qCZ4Game oBare;
    // The first game fails for lack of a scene and desktop, the second for lack of levels. The
    // same HUD object serves both, so creating it again after Destroy is tried too.
    for (qCZ4Game* p : {&oBare, &m_oGame})
    {
        m_oHud.Create(*p);
        EXPECT_EQ(m_oHud.GetFrontHolder().GetWindow(), nullptr);
        // The HUD registers as the callback even though no screen was built, so the game engine's
        // calls arrive here and every slot has to cope with null elements.
        EXPECT_EQ(qCZ4HudBridge::GetHudCallback(), static_cast<qIZ4HudCallback*>(&m_oHud));
        Z4HudExercise(*this);
        EXPECT_EQ(m_oHud.GetHearts().GetLength(), 0u);
        EXPECT_EQ(m_oHud.GetTipHits().GetLength(), 0u);
        m_oHud.Destroy();
        EXPECT_NE(qCZ4HudBridge::GetHudCallback(), static_cast<qIZ4HudCallback*>(&m_oHud));
    }
}

// ---- In a play state -----------------------------------------------------------------

namespace
{
// The least of a play state: its HUD made on entering, updated every frame
// with the game's profile and destroyed on leaving.
class qCZ4HudTestPlayGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4HudTestPlayGs, qIGameState, 0x7E57B145u)

public:
    // The base class enters first and leaves last, so the HUD lives strictly inside the state's
    // own life. Without a game no HUD is created, and the Destroy on leaving then meets one that
    // never was.
    void OnEnter(qSTime const& a_rt) override
    {
        qIGameState::OnEnter(a_rt);
        if (s_pGame)
            m_oHud.Create(*s_pGame);
    }
    void OnExit(qSTime const& a_rt) override
    {
        m_oHud.Destroy();
        qIGameState::OnExit(a_rt);
    }
    void PreUpdate(qSTime const& a_rt) override
    {
        if (s_pGame)
            m_oHud.Update(s_pGame->GrabProfile(), a_rt);
    }

    // The state is made through its registered class, which passes no arguments, so the game has
    // to reach it through this static. The fixture sets it before the state is pushed and clears
    // it after the state has gone.
    static inline qCZ4Game* s_pGame = nullptr;
    qCZ4Hud m_oHud;
};
qIMPLEMENT_CLASS(qCZ4HudTestPlayGs);

class Z4HudInPlay : public qCZ4HudTestBase
{
public:
    Z4HudInPlay() : qCZ4HudTestBase(qZ4HudTest::HudLevels("")) { qCZ4HudTestPlayGs::s_pGame = &m_oGame; }
    // The stack is emptied first, so that a state left there by a failed assertion still destroys
    // its HUD while the game, the desktop and the static pointer are there.
    ~Z4HudInPlay() override
    {
        m_oGame.GrabStack().PopAll();
        qCZ4HudTestPlayGs::s_pGame = nullptr;
    }
    // Like Step, but the HUD is reached only through the state stack, so what changes on screen
    // shows that the state passes its updates on.
    void Frames(unsigned int a_uCount, float a_fDt)
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            qSTime t;
            t.m_fDelta = a_fDt;
            Run(qSUiFrame(a_fDt));
            m_oGame.GrabStack().Update(t);
        }
    }
};
} // namespace

// Checks the life of the callback from outside: pushing the state installs its HUD, the frames
// drive it with the game's profile, and popping the state takes both the callback and the screens
// away.
TEST_F(Z4HudInPlay, ThePlayStatesHudIsTheGameEnginesWhileTheStateLives)
{
    qCZ4HudTestPlayGs* const pPlay = qCTRegisterClass<qCZ4HudTestPlayGs>::MetaClass()->CreateObjectPtrT<qCZ4HudTestPlayGs>();
    m_oGame.GrabStack().Push(*pPlay);
    ASSERT_EQ(qCZ4HudBridge::GetHudCallback(), static_cast<qIZ4HudCallback*>(&pPlay->m_oHud));
    Profile().m_uHealth = 10;
    Profile().m_uShield = 5;
    Profile().m_uMaxPunchLevel = 3;
    // Sent through the holder, as the game engine would do it. With the target at 1 and frames of
    // 0.05 s the smoothed fury goes 0.5, then 0.75.
    qCZ4HudBridge::GetHudCallback()->OnKNotifyPunchLevel(0, 1.0f);
    Frames(2, 0.05f);
    EXPECT_EQ(Quarters(pPlay->m_oHud.GetHearts()), (std::vector<int>{4, 4, 2}));
    EXPECT_EQ(Quarters(pPlay->m_oHud.GetShields()), (std::vector<int>{4, 1, 0}));
    EXPECT_NEAR(pPlay->m_oHud.GetSmoothedFury(), 0.75f, 1e-6f) << "two frames of k = 0.5";

    // Popping runs OnExit, whose Destroy gives the callback back and releases the levels; the
    // three checks below depend on that having happened within this call.
    m_oGame.GrabStack().Pop();
    EXPECT_NE(qCZ4HudBridge::GetHudCallback(), static_cast<qIZ4HudCallback*>(&pPlay->m_oHud));
    EXPECT_EQ(Uses("InGame/BackHudUiDesc"), 0u) << "the screens went with the state";
    EXPECT_EQ(Uses("InGame/HudHeartElementUiDesc"), 0u);
}
