// The HUD's and the message-box HUD's steady frame (hearts and shields
// unchanged, the helmet count written, fury smoothing its gauge, the
// multiplier, a reward counting down; a subtitle and the helmet notice shown,
// the notice's expiry checked) beside a hand-written floor doing the same
// required work on the same windows through the same UI calls: the same
// comparisons for the six life elements, the same formatted label texts,
// gauge value and visibilities, the same expiry check. The screens are
// written by the level writer and built as in play.
#include <benchmark/benchmark.h>

#include "cmake/qTestPaths.h"

#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIGauge.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4BridgeSettingsGo.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4Hud.h"
#include "bridge/qCZ4Hud_testutil.h"
#include "bridge/qCZ4MessageBoxHud.h"

// The UI test kit's data folders; the benchmark reads none of them.
char const* qTestSourceDir() { return ""; }
char const* qTestResourceRoot() { return ""; }

namespace
{
constexpr float c_fFrame = 1.0f / 60.0f;
constexpr float c_fRewardDuration = 1.0e5f;   // never reached while measured
constexpr unsigned int c_uRewardAmount = 100000;

// The test kit's archive, desktop and game scene, outside any test.
class qCZ4HudBenchScene : public qCWindowDescTest
{
public:
    qCZ4HudBenchScene() : qCWindowDescTest((StartReflection(), Levels()))
    {
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        m_pGameDesktop->SetSize(1280, 720, true);
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
        m_oGame.m_pGameDesktop = m_pGameDesktop;
        m_oGame.m_pGameScene = &m_oScene;
        qCZ4Profile& ro = m_oGame.GrabProfile();
        ro.m_uLifeContainers = 3;
        ro.m_uHealth = 10;
        ro.m_uShield = 5;
        ro.m_uHelmets = 42;
        ro.m_uComboMultiplier = 3;
        ro.m_uMaxPunchLevel = 3;
        m_oHud.Create(m_oGame);
        m_oHud.OnKNotifyPunchLevel(0, 0.7f);
        m_oHud.DisplayChallengeReward(qSZ4Grades::Gold, c_fRewardDuration, true, c_uRewardAmount);
        m_t.m_fDelta = c_fFrame;
        m_oHud.Update(ro, m_t);                            // hearts, shields and helmets settle
        m_oMsgHud.Create(m_oGame);
        m_oMsgHud.ChangeSubtitle("Hit \xEE\x80\x80 for a \xEE\x80\x82"_qs, 0);
        m_oMsgHud.ShowSubtitle();
        m_oMsgHud.ChangeCasque("Diamond helmet \"Ruins\""_qs);
        m_oMsgHud.ShowCasque();                            // the scene's clock stays: never expires
    }
    ~qCZ4HudBenchScene() override
    {
        m_oMsgHud.Destroy();
        m_oHud.Destroy();
        m_oGame.m_pGameScene = nullptr;
    }
    void TestBody() override {}
    static std::vector<qSWindowDescTestLevel> Levels()
    {
        std::vector<qSWindowDescTestLevel> v = qZ4HudTest::HudLevels("");
        v.push_back(qZ4HudTest::MessageBoxLevel());
        return v;
    }
    // The reflection classes, as the bridge's tests start them.
    static void StartReflection()
    {
        static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true, 3700, 7000), true);
        (void)s_bStarted;
    }
    template <class T>
    T* Find(qC2dWindowDescHolder const& a_ro, char const* a_sz) const
    {
        return a_ro.GetWindow()->FindChildByIdentifierRecT<T>(qCTStr<char>(a_sz));
    }

    qCGameUiDesktop* m_pGameDesktop = nullptr;
    qCZ4Game m_oGame;
    qCZ4Hud m_oHud;
    qCZ4MessageBoxHud m_oMsgHud;
    qSTime m_t;
};

void BM_HudSteadyFrame(benchmark::State& a_rState)
{
    qCZ4HudBenchScene oScene;
    qCZ4Profile const& roProfile = oScene.m_oGame.GrabProfile();
    for (auto _ : a_rState)
    {
        oScene.m_oHud.Update(roProfile, oScene.m_t);
        oScene.m_oMsgHud.Update(oScene.m_oScene.GetTime());
    }
    benchmark::DoNotOptimize(oScene.m_oHud.GetGradeRemaining());
}
BENCHMARK(BM_HudSteadyFrame);

// The floor: what a frame must do, written out over the same windows.
void BM_HudSteadyFrameFloor(benchmark::State& a_rState)
{
    qCZ4HudBenchScene oScene;
    qCZ4Profile const& roProfile = oScene.m_oGame.GrabProfile();
    qC2dWindowDescHolder const& roFront = oScene.m_oHud.GetFrontHolder();
    qC2dWindowDescHolder const& roBack = oScene.m_oHud.GetBackHolder();
    qCUILabel* const pHelmetLabel = oScene.Find<qCUILabel>(roFront, "HELMET_LABEL");
    qCUIWindow* const pFlame = oScene.Find<qCUIWindow>(roBack, "FLAME1_FRAME");
    qCUIGauge* const pGauge = pFlame->FindChildByIdentifierRecT<qCUIGauge>("FLAME_GAUGE"_qs);
    qCUIWindow* const apMultipliers[] = {oScene.Find<qCUIWindow>(roBack, "MULTI_X3"),
                                         oScene.Find<qCUIWindow>(roBack, "MULTI_X6"),
                                         oScene.Find<qCUIWindow>(roBack, "MULTI_X9")};
    qCUILabel* const pReward = oScene.Find<qCUILabel>(roBack, "CHALLENGE_REWARD_LABEL");
    qCUIWindow* const pCheck = oScene.Find<qCUIWindow>(roBack, "CHEKMARK_PICTURE");
    qCUIWindow* const pCasque = oScene.Find<qCUIWindow>(oScene.m_oMsgHud.GetHolder(), "MSG_CASQUE");
    float const fCasqueShown = oScene.m_oScene.GetTime().m_fTime;
    unsigned int auShown[6] = {4, 4, 2, 4, 1, 0};
    unsigned int uHelmetsShown = roProfile.m_uHelmets;
    float fTarget = 0.7f, fSmoothed = oScene.m_oHud.GetSmoothedFury();
    float fRemaining = oScene.m_oHud.GetGradeRemaining();
    float const fCheck = 0.6f * c_fRewardDuration;
    qCTString<char> s;
    for (auto _ : a_rState)
    {
        float const fDt = oScene.m_t.m_fDelta;
        unsigned int uLeft = roProfile.m_uHealth;
        for (unsigned int u = 0; u < 3; ++u)
        {
            unsigned int const uWant = uLeft < 4 ? uLeft : 4;
            if (auShown[u] != uWant)
                auShown[u] = uWant;
            uLeft = uLeft >= 4 ? uLeft - 4 : 0;
        }
        uLeft = roProfile.m_uShield;
        for (unsigned int u = 3; u < 6; ++u)
        {
            unsigned int const uWant = uLeft < 4 ? uLeft : 4;
            if (auShown[u] != uWant)
                auShown[u] = uWant;
            uLeft = uLeft >= 4 ? uLeft - 4 : 0;
        }
        if (roProfile.m_uHelmets != uHelmetsShown)
            uHelmetsShown = roProfile.m_uHelmets;
        s.ReduceLength(0);
        qStringBlindFormat(s, "{0}", roProfile.m_uHelmets);
        pHelmetLabel->SetTitle(s);
        float const k = 10.0f * fDt < 1.0f ? 10.0f * fDt : 1.0f;
        fSmoothed = (1.0f - k) * fSmoothed + k * fTarget;
        if (pGauge->IsVisible())
        {
            pGauge->m_fPrimary = fSmoothed;
            pGauge->_SetVisible(fTarget > 0.01f && fSmoothed > 0.01f, false);
        }
        unsigned int const auMultipliers[] = {3, 6, 9};
        for (unsigned int u = 0; u < 3; ++u)
            apMultipliers[u]->_SetVisible(roProfile.m_uComboMultiplier == auMultipliers[u], false);
        fRemaining = fRemaining - fDt > 0.0f ? fRemaining - fDt : 0.0f;
        s.ReduceLength(0);
        qStringBlindFormat(s, "{0}", static_cast<unsigned int>(static_cast<float>(c_uRewardAmount) * fRemaining / c_fRewardDuration));
        pReward->SetTitle(s);
        if (fRemaining <= fCheck && !pCheck->IsVisible())
            pCheck->_SetVisible(true, false);
        // The helmet notice's expiry on the scene's clock.
        float fDuration = qCZ4BridgeSettingsGo::c_fDefaultMessageDuration;
        if (qCZ4BridgeSettingsGo const* const pSettings = qCZ4Bridge::GetBridgeSettingsGo())
            fDuration = pSettings->m_fDiamondHelmetmessageDuration;
        if (pCasque->IsVisible() && fCasqueShown < oScene.m_oScene.GetTime().m_fTime - fDuration)
            pCasque->Hide();
    }
    benchmark::DoNotOptimize(auShown);
    benchmark::DoNotOptimize(fRemaining);
}
BENCHMARK(BM_HudSteadyFrameFloor);
} // namespace
