// What a person sees and hears of the heroes, on the hero level fixture with
// ten test enemies around Corlan: a jump and a dive shoot to the ground
// (its landing's wave, quake and vibration), a punch chain up to fury 3 (the
// enemies asking for their hits as his blows land), a dive again that the
// fury turns into a flaming bash, then the potion with the Monolith rain
// and, once it has ended, the Lightning. Each frame that shows something is
// traced: the three heroes' fight actions, animations and hidden flags, the
// emitters each hero has on (h: its node hidden, as the fury flame
// flickers), the place and facing of Corlan's model as the scene graph
// placed it, the fury, the outlet's calls (sounds with pitch, vibrations,
// waves, quakes), the HUD's punch levels, the camera mode, the time scale and
// the combos' gauge; the trace equals the reviewed golden file beside this
// test.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "Common/Kernel/qFile_testutil.h"
#include "Corlan2/K/KR5Enemy/SR5EnemyHitProperties.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroLevel.h"
#include "Corlan2/K/KR5Hero/R5Combos/KTestR5Combo.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "cmake/qTestPaths.h"

namespace
{
// The script's phases: a dive, the punch chain, at fury 3 a dive again (a
// flaming bash then), the potion and its combos.
constexpr int c_iShowLeapFrames = 45;
constexpr int c_iShowPunchStart = c_iShowLeapFrames;
constexpr int c_iShowPunchEnd = c_iShowPunchStart + 120;
constexpr int c_iShowPotionFrame = c_iShowPunchEnd + c_iShowLeapFrames;
constexpr int c_iShowFrames = c_iShowPotionFrame + 300;
constexpr int c_aiShowJumpFrames[2] = {3, c_iShowPunchEnd + 5};
// Frames after each jump: high enough to dive, the second time high enough to bash.
constexpr int c_aiShowKickDelays[2] = {6, 8};
constexpr unsigned c_uShowAttack = 1u << IKVirtualSticks::eKeyPunch;

// Each hero's particle count in the game's group.
constexpr uint8_t c_au8ShowParticles[3] = {11, 10, 2};

// The recording outlet, keeping whether each of the heroes' emitters is on
// rather than writing down every switch (the fury flame is switched every
// frame): an emitter with its impulse flag bursts once, in this frame only,
// as the live emitter does. The combos' own emitters are written down as before.
class CShowOutlet : public kr5combo::CTestComboOutlet
{
public:
    void SwitchEmitter(CParticlesNodeFx* a_pEmitter, bool a_bOn) override
    {
        auto it = m_HeroEmitters.find(a_pEmitter);
        if (it == m_HeroEmitters.end())
        {
            kr5combo::CTestComboOutlet::SwitchEmitter(a_pEmitter, a_bOn);
            return;
        }
        if (a_bOn && (a_pEmitter->m_ui32Flags & CParticlesNodeFx::eFlagImpulse))
        {
            m_Bursts[a_pEmitter] = true;
            return;
        }
        it->second = a_bOn;
        m_Bursts.erase(a_pEmitter);
    }
    // "n" on, "n*" burst this frame, "h" its node hidden; empty when none is.
    std::string Emitters(CParticlesNodeFx const* a_pNodes, uint8_t a_u8Count)
    {
        std::string s;
        for (uint8_t n = 0; n < a_u8Count; ++n)
        {
            CParticlesNodeFx const* p = &a_pNodes[n];
            bool const bBurst = m_Bursts.count(p) != 0;
            if (m_HeroEmitters[p] || bBurst)
            {
                s += (s.empty() ? "" : " ") + std::to_string(n) + (bBurst ? "*" : "") + (p->IsHidden() ? "h" : "");
            }
        }
        return s;
    }
    std::map<CParticlesNodeFx const*, bool> m_HeroEmitters;
    std::map<CParticlesNodeFx const*, bool> m_Bursts;  // this frame's
};

class CKHkR5HeroShowLevelTest : public kr5hero::TR5HeroLevelFixture<>
{
public:
    void SetUp() override
    {
        kr5hero::TR5HeroLevelFixture<>::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        std::srand(173);
        for (uint8_t i = 0; i < 3; ++i)
        {
            CKHkR5Hero& hero = m_aR5[i];
            hero.m_pOutlet = &m_Outlet;
            for (uint8_t n = 0; n < c_au8ShowParticles[i]; ++n)
            {
                m_aapParticles[i][n] = &m_aaParticles[i][n];
                m_Outlet.m_HeroEmitters[&m_aaParticles[i][n]] = false;
            }
            hero.m_ppParticles = m_aapParticles[i];
            SR5HeroRecord& r = hero.m_Record;
            r.bPunchAllowed = 1;
            r.sPunchHit = {3.0f, 4.0f, 2};
            r.b.ui8PunchAngle = 180;
            r.b.ui8PunchChainLength = 3;
            r.b.ui8PunchChainLengthAir = 2;
            r.b.ui8FuryHitsPerLevel = 2;
            r.t.fPunchRadius = 3.0f;
            r.t.fPunchChainWindow = 0.4f;
            r.t.fFuryDecayLow = 3.0f;
            r.t.fFuryDecayLevel3 = 3.0f;
            r.t.fFuryDecayLevel3Hit = 1.5f;
            r.t.fFuryPulseTime = 1.0f;
            r.t.fPunchPitchMin = 0.9f;
            r.t.fPunchPitchMax = 1.1f;
            r.bDiveShootAllowed = 1;
            r.t.fDiveShootMinHeight = 0.5f;
            r.t.fFlamingRoundBashHeight = 0.8f;
            r.sDiveShootImpulse = {2.0f, -12.0f, 5.0f};
            for (int k = 0; k < 5; ++k)
            {
                r.asPunchLevel[k].m_fSoundPitch = 1.0f + 0.1f * float(k);
                r.asPunchLevel[k].m_fHalfBonus = 0.25f;
            }
            for (int k = 0; k < 8; ++k)
            {
                r.asVibration[k] = {1, uint8_t(50 + k), uint8_t(100 + k), 0.2f};
            }
        }
        m_Outlet.m_uFreeNodes = 16;  // enough for the landings and the rain's first arcs
        m_Rain.m_pOutlet = &m_Outlet;
        m_Rain.fDuration = 2.0f;
        m_Rain.fPunchGain = 2.0f;
        m_Rain.fGaugeDecay = 0.1f;
        m_Rain.fRiseHeight = 2.0f;
        m_Rain.fMonolithSpeed = 8.0f;
        m_Rain.fTargetRadius = 6.0f;
        m_Rain.fThrowSpread = 0.3f;
        m_Rain.fSpawnCutPeriod = 1.0f;
        m_Rain.pMonolithType = reinterpret_cast<IKProjectileType*>(&m_iType);  // only handed to the outlet
        kr5combo::SetRainTable(m_Rain.afThrowIntervals, m_Rain.u32ThrowIntervalCount, {0.5f, 0.25f});
        kr5combo::SetRainTable(m_Rain.afPunchWindows, m_Rain.u32PunchWindowCount, {0.5f, 0.5f});
        m_Lightning.m_pOutlet = &m_Outlet;
        m_Lightning.Ladder.ui32Levels = 2;
        m_Lightning.Ladder.ui8PunchesPerLevel = 1;
        kr5combo::SetWindows(m_Lightning, {0.5f, 0.5f});
        m_Lightning.fDuration = 1.5f;
        m_Lightning.fBallScaleLow = 1.5f;
        m_Lightning.fBallScaleHigh = 4.0f;
        m_Lightning.fBallScaleRate = 2.0f;
        m_Lightning.fBallFactorTop = 2.0f;
        m_Lightning.fHitShowTime = 0.3f;
        m_Lightning.fPitchStart = 0.8f;
        m_Lightning.fPitchRate = 0.5f;
        m_Lightning.fLoopPitchLow = 1.0f;
        m_Lightning.fLoopPitchHigh = 1.5f;
        m_Lightning.fSpiralRadiusSpeed = 1.0f;
        m_Lightning.fSpiralSpeed = 2.0f;
        m_R5Group.m_pComboMonolithRain = &m_Rain;
        m_R5Group.m_pComboLightning = &m_Lightning;
        m_R5Group.FirstTimeInitializeDatas();
        m_R5Group.Restart();
        CVector3 const vCorlan = m_aR5[0].m_vPosition;
        for (int e = 0; e < 10; ++e)
        {
            kr5hero::CTestR5Enemy& enemy = m_aEnemies[e];
            float const fAngle = 0.6f * float(e);
            float const fReach = e < 3 ? 1.4f : 2.5f + 0.3f * float(e);
            enemy.m_vPosition =
                CVector3(vCorlan.x + std::sin(fAngle) * fReach, vCorlan.y, vCorlan.z + std::cos(fAngle) * fReach);
            enemy.m_u8HitPoints = 200;
            enemy.SetKilled(false);
            m_apList[e] = &enemy;
        }
        m_Enemies.SetList(m_apList);
    }
    void TearDown() override
    {
        m_R5Group.m_pComboMonolithRain = nullptr;
        m_R5Group.m_pComboLightning = nullptr;
        for (uint8_t i = 0; i < 3; ++i)
        {
            m_aR5[i].m_ppParticles = nullptr;
            for (CParticlesNodeFx& node : m_aaParticles[i])
            {
                if (node.m_pParent)
                {
                    node.m_pParent->DetachChild(&node);
                }
            }
        }
        kr5hero::TR5HeroLevelFixture<>::TearDown();
    }

    // The enemy Corlan's new punch lands on asks him what it does.
    void EnemiesAsk()
    {
        CKHkR5Hero& corlan = m_aR5[0];
        uint16_t const u16Anim = corlan.m_u16CurrentAnim;
        bool const bNewBlow = u16Anim != m_u16LastAnim && u16Anim >= 31 && u16Anim <= 36;
        m_u16LastAnim = u16Anim;
        if (bNewBlow && corlan.pFightTarget)
        {
            SR5EnemyHitProperties hit;
            hit.m_pHook = corlan.pFightTarget;
            corlan.MessageProc(CKHkR5Hero::c_u16MsgR5HitDescription, &hit);
        }
    }

    std::string Frame(int a_iFrame)
    {
        std::string s;
        char sz[160];
        for (CKHkR5Hero const& hero : {std::cref(m_aR5[0]), std::cref(m_aR5[1]), std::cref(m_aR5[2])})
        {
            uint8_t const u8Hero = hero.ExtGetIndex();
            std::snprintf(sz, sizeof sz, " h%d fa %2d an %2d%s", int(u8Hero), int(hero.GetFightAction()),
                          int(hero.m_u16CurrentAnim), m_aR5Nodes[u8Hero].IsHidden() ? " hid" : "");
            s += sz;
            std::string const sOn = m_Outlet.Emitters(m_aaParticles[u8Hero], c_au8ShowParticles[u8Hero]);
            if (!sOn.empty())
            {
                s += " em[" + sOn + "]";
            }
        }
        // Corlan's model as the scene graph placed it: its place and its facing.
        CKHkR5Hero const& c = m_aR5[0];
        LwMatrix const& m = m_aR5Nodes[0].WorldMatrix();
        std::snprintf(sz, sizeof sz, " | fury %d | at %.4f %.4f %.4f facing %.4f %.4f | cam %d ts %.3f",
                      int(c.ui8FuryLevel), double(m.pos.x), double(m.pos.y), double(m.pos.z), double(m.at.x),
                      double(m.at.z), m_Outlet.m_iCameraMode, double(m_Outlet.m_fTimeScale));
        s += sz;
        if (!m_Outlet.m_Gauges.empty())
        {
            std::snprintf(sz, sizeof sz, " gauge %.4f", double(m_Outlet.m_Gauges.back()));
            s += sz;
        }
        (void)a_iFrame;
        return s;
    }

    std::string Run()
    {
        std::string sTrace, sPrevious, sPreviousHud;
        for (int i = 0; i < c_iShowFrames; ++i)
        {
            m_W.m_Time.m_afDeltas[IKTime::eGame] = kherolevel::c_fLevelDt;
            m_W.m_Time.m_afTotals[IKTime::eGame] += kherolevel::c_fLevelDt;
            bool const bPunches = i >= c_iShowPunchStart && i < c_iShowPunchEnd;
            bool const bStroke = bPunches ? (i - c_iShowPunchStart) % 7 == 5 : i >= c_iShowPotionFrame && i % 4 == 1;
            m_Sticks.m_u32Stroke = bStroke ? c_uShowAttack : 0u;
            char const* szKey = bStroke ? " atk" : "    ";
            for (int j = 0; j < 2; ++j)
            {
                if (i == c_aiShowJumpFrames[j])
                {
                    m_Sticks.m_u32Stroke = 1u << IKVirtualSticks::eKeyJump;
                    szKey = " jmp";
                }
                if (i == c_aiShowJumpFrames[j] + c_aiShowKickDelays[j])
                {
                    m_Sticks.m_u32Stroke = 1u << IKVirtualSticks::eKeyKick;
                    szKey = " kck";
                }
            }
            if (i == c_iShowPotionFrame)
            {
                m_Potion.ExtActivatePotion();
            }
            // The combos' requests: the monolith rain at once, the lightning once it has ended.
            if (i == c_iShowPotionFrame + 2)
            {
                m_aR5[0].ExtAddFightFlags(CKHkR5Hero::c_u32FightComboMonolith);
            }
            if (i >= c_iShowPotionFrame + 2 && !m_aR5[0].ExtIsUnderCombo() && m_bRainDone && !m_bLightningAsked)
            {
                CKHkR5Hero* pLeader = m_aR5[0].GetLeaderHook();
                pLeader->ExtAddFightFlags(CKHkR5Hero::c_u32FightComboLightning);
                m_bLightningAsked = true;
            }
            m_Outlet.m_Log.clear();
            m_Outlet.m_Gauges.clear();
            m_Outlet.m_Bursts.clear();
            m_Hud.Take();
            m_R5Group.Update(&m_W.m_Time);
            for (int h = 0; h < 3; ++h)
            {
                if (m_aR5[h].ExtIsUnderSpecificCombo(1))
                {
                    m_bRainDone = true;
                }
                m_aR5[h].Update(&m_W.m_Time);
            }
            NodesClock();
            for (CAnimatedNode& node : m_aR5Nodes)
            {
                node.UpdateSceneGraph(true);
            }
            EnemiesAsk();
            std::string const sState = Frame(i);
            std::string sCalls = m_Outlet.Joined();
            // The HUD's notes, each beginning with a space; the potion's
            // meter cleared every frame is written down when it starts.
            std::string const sHud = m_Hud.Take();
            bool const bNewHud = sHud != sPreviousHud;
            sPreviousHud = sHud;
            if (!sHud.empty() && bNewHud)
            {
                sCalls += sCalls.empty() ? sHud.substr(1) : "," + sHud;
            }
            if (sState != sPrevious || !sCalls.empty())
            {
                char szFrame[16];
                std::snprintf(szFrame, sizeof szFrame, "%3d%s", i, szKey);
                sTrace += szFrame + sState + (sCalls.empty() ? "" : " | " + sCalls) + "\n";
            }
            sPrevious = sState;
        }
        return sTrace;
    }

    CShowOutlet m_Outlet;
    CParticlesNodeFx m_aaParticles[3][11];
    IKSerializable* m_aapParticles[3][11] = {};
    CKR5ComboMonolithRainData m_Rain;
    CKR5ComboLightningData m_Lightning;
    kr5hero::CTestR5Enemy m_aEnemies[10];
    IKHkEnemy* m_apList[11] = {};
    int m_iType = 0;
    uint16_t m_u16LastAnim = 0xFFFF;
    bool m_bRainDone = false;
    bool m_bLightningAsked = false;
};
}  // namespace

TEST_F(CKHkR5HeroShowLevelTest, WhatAPersonSeesAndHearsMatchesTheReviewedTrace)
{
    std::string const sTrace = Run();
    std::string const sGolden = std::string(qTestSourceDir()) + "/CKHkR5HeroShowLevel_golden.txt";
    EXPECT_EQ(sTrace, qReferenceText(sGolden, sTrace)) << sGolden << " (Q_UPDATE_GOLDENS=1 writes it)";
    // What the trace shows, checked on its own.
    EXPECT_NE(sTrace.find("fury 3"), std::string::npos) << "fury 3 reached";
    EXPECT_NE(sTrace.find("hud 3 0.00"), std::string::npos) << "fury 3 told to the HUD";
    EXPECT_NE(sTrace.find("h0 fa  1 an 33 em[10*]"), std::string::npos) << "Corlan's fury flame";
    EXPECT_NE(sTrace.find("em[10*h]"), std::string::npos) << "the level-3 flame's flicker";
    EXPECT_NE(sTrace.find("h1 fa 20 an 59 em[6 7*]"), std::string::npos) << "Grummet's hammering in the rain";
    EXPECT_NE(sTrace.find("h0 fa  9 an 49"), std::string::npos) << "the dive's landing";
    EXPECT_NE(sTrace.find("vibration 2 52/102 0.2"), std::string::npos) << "the landing's vibration";
    EXPECT_NE(sTrace.find("quake"), std::string::npos) << "the landing's quake";
    EXPECT_NE(sTrace.find("h0 fa 10 an 49"), std::string::npos) << "the flaming bash's landing";
    EXPECT_NE(sTrace.find("h0 fa 21"), std::string::npos) << "Corlan rises in the rain";
    EXPECT_NE(sTrace.find("h1 fa 24"), std::string::npos) << "Grummet holds the ball";
    EXPECT_NE(sTrace.find("play 10 pitch"), std::string::npos) << "a hit sound";
    EXPECT_NE(sTrace.find("cam 1"), std::string::npos) << "the rain's camera";
}
