// A fight a person would recognise, on the hero level fixture: the game's
// three heroes on the flat, three test enemies in front of Corlan, the game
// manager with its in-game interface and a level potion. Ten seconds of a
// recorded attack script, then a potion drunk while Corlan runs at the last
// enemy. Each frame that changes something is traced: Corlan's fight action,
// animation, punch index and fury, the HUD's punch-level calls and the hit
// descriptions the enemies were given; the trace equals the reviewed golden
// file beside this test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"
#include "Corlan2/K/KR5Enemy/SR5EnemyHitProperties.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroLevel.h"
#include "cmake/qTestPaths.h"

namespace
{
constexpr int c_iScriptFrames = 300;
constexpr int c_iPotionFrames = 90;
constexpr unsigned c_uAttack = 1u << IKVirtualSticks::eKeyPunch;

// The attack strokes of the script: three chains, a lone punch after the
// chain window, a pause long enough for the fury to fall, and a last chain.
bool Stroke(int a_iFrame)
{
    static int const s_aiStrokes[] = {5,   12,  19,  26,  33,  40,  47,  54,  61,  68,  90,  97,  104, 111,
                                      118, 125, 132, 139, 150, 175, 182, 189, 196, 203, 210, 217, 224};
    for (int i : s_aiStrokes)
    {
        if (i == a_iFrame)
        {
            return true;
        }
    }
    // Under the potion: a punch while he starts to run (its impulse stops
    // him), then strokes far enough apart for him to be running again.
    return a_iFrame == c_iScriptFrames + 5 || (a_iFrame > c_iScriptFrames + 30 && a_iFrame % 20 == 15);
}

class CKHkR5HeroFightLevelTest : public kr5hero::TR5HeroLevelFixture<>
{
public:
    void SetUp() override
    {
        kr5hero::TR5HeroLevelFixture<>::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        for (uint8_t i = 0; i < 3; ++i)
        {
            CKHkR5Hero& hero = m_aR5[i];
            SR5HeroRecord& r = hero.m_Record;
            r.bPunchAllowed = 1;
            r.bPunchRecovery = 1;
            r.sPunchImpulse = {0.5f, 0.0f, 10.0f};
            r.sPunchHit = {3.0f, 4.0f, 2};
            CKHkR5Hero::ComputeFuryBonuses(2, hero.ui8FuryLevel2Bonus, hero.ui8FuryLevel3Bonus);
            r.b.ui8PunchAngle = 120;
            r.b.ui8PunchChainLength = 3;
            r.b.ui8PunchChainLengthAir = 2;
            r.b.ui8FuryHitsPerLevel = 3;
            r.b.ui8PotionDamageFactor = 4;
            r.t.fPunchRadius = 2.5f;
            r.t.fPunchChainWindow = 0.4f;
            r.t.fFuryDecayLow = 1.5f;
            r.t.fFuryDecayLevel3 = 2.0f;
            r.t.fFuryDecayLevel3Hit = 1.5f;
            r.t.fFuryPulseTime = 1.0f;
            r.t.fTrackerFightMemory = 2.0f;
            r.t.fFightFollowDistance = 4.0f;
            for (SR5HeroPunchProperties& punch : r.asPunchLevel)
            {
                punch.m_fHalfBonus = 0.25f;
            }
        }
        m_R5Group.FirstTimeInitializeDatas();
        m_R5Group.Restart();
        // Three enemies a step ahead of Corlan, to his left, ahead and right.
        CVector3 const vCorlan = m_aR5[0].m_vPosition;
        float const afX[3] = {-0.6f, 0.1f, 0.7f};
        float const afZ[3] = {1.2f, 1.6f, 1.3f};
        for (int e = 0; e < 3; ++e)
        {
            kr5hero::CTestR5Enemy& enemy = m_aEnemies[e];
            enemy.m_vPosition = CVector3(vCorlan.x + afX[e], vCorlan.y, vCorlan.z + afZ[e]);
            enemy.m_u8HitPoints = e == 2 ? 200 : 14;  // the last one outlasts the script
            enemy.SetKilled(false);  // spawned
            m_apList[e] = &enemy;
        }
        m_Enemies.SetList(m_apList);
        m_R5Host.m_uHighestFury = 3;
    }

    // The enemy Corlan's new blow lands on asks him what it does: his
    // target for a punch, the nearest living one for the potion punch.
    std::string EnemiesAsk()
    {
        CKHkR5Hero& corlan = m_aR5[0];
        uint16_t const u16Anim = corlan.m_u16CurrentAnim;
        bool const bNewBlow =
            u16Anim != m_u16LastAnim && ((u16Anim >= 31 && u16Anim <= 36) || u16Anim == 41);
        m_u16LastAnim = u16Anim;
        if (!bNewBlow)
        {
            return "";
        }
        kr5hero::CTestR5Enemy* pHit = nullptr;
        for (kr5hero::CTestR5Enemy& enemy : m_aEnemies)
        {
            bool const bAlive = !(enemy.m_u32Flags & IKHkEnemy::eLifeKilled);
            if (bAlive && (corlan.m_u16CurrentAnim == 41 ? pHit == nullptr : corlan.pFightTarget == &enemy))
            {
                pHit = &enemy;
            }
        }
        if (!pHit)
        {
            return "";
        }
        SR5EnemyHitProperties hit;
        hit.m_pHook = pHit;
        corlan.MessageProc(CKHkR5Hero::c_u16MsgR5HitDescription, &hit);
        int const iHp = int(pHit->m_u8HitPoints) - int(hit.m_u8Damage);
        pHit->m_u8HitPoints = uint8_t(iHp > 0 ? iHp : 0);
        if (iHp <= 0)
        {
            pHit->SetKilled(true);
            pHit->m_bPunchable = false;
        }
        char sz[96];
        std::snprintf(sz, sizeof sz, " hit e%d d%u kb %.1f/%.1f A%u B%u f%.1f hp %d", int(pHit - m_aEnemies),
                      unsigned(hit.m_u8Damage), double(hit.m_fKnockBack1), double(hit.m_fKnockBack2),
                      unsigned(hit.m_u8BreaksShields), unsigned(hit.m_u8PiercesShields), double(hit.m_fStunProbability), iHp > 0 ? iHp : 0);
        return sz;
    }

    std::string Run()
    {
        std::string sTrace;
        std::string sPrevious;
        std::string sPreviousHud;
        for (int i = 0; i < c_iScriptFrames + c_iPotionFrames; ++i)
        {
            m_W.m_Time.m_afDeltas[IKTime::eGame] = kherolevel::c_fLevelDt;
            m_W.m_Time.m_afTotals[IKTime::eGame] += kherolevel::c_fLevelDt;
            bool const bPotion = i >= c_iScriptFrames;
            if (i == c_iScriptFrames)
            {
                m_Potion.ExtActivatePotion();
            }
            // Under the potion Corlan runs at the enemies, in the corridor
            // whose enemies mark the leader's fight flags.
            m_Sticks.m_Hero = bPotion ? CVector2{0.0f, 1.0f} : CVector2{};
            m_Sticks.m_u32Stroke = Stroke(i) ? c_uAttack : 0u;
            if (bPotion)
            {
                m_aR5[0].ExtAddFightFlags(CKHkR5Hero::c_u32FightCorridor);
            }
            m_Hud.Take();
            m_R5Group.Update(&m_W.m_Time);
            for (int h = 0; h < 3; ++h)
            {
                m_aR5[h].Update(&m_W.m_Time);
            }
            NodesClock();
            if (bPotion)
            {
                m_fTopPotionSpeed = std::max(m_fTopPotionSpeed, m_aR5[0].ExtGetHSpeed());
            }
            std::string const sHits = EnemiesAsk();
            CKHkR5Hero const& c = m_aR5[0];
            char sz[96];
            std::snprintf(sz, sizeof sz, "fa %2d anim %2d idx %d fury %d/%d", int(c.GetFightAction()),
                          int(c.m_u16CurrentAnim), int(c.ui8PunchIndex), int(c.ui8FuryLevel), int(c.ui8FuryHits));
            std::string const sState = sz;
            bool const bStroke = Stroke(i);
            std::string const sHud = m_Hud.Take();
            if (sState != sPrevious || bStroke || sHud != sPreviousHud || !sHits.empty())
            {
                char szFrame[16];
                std::snprintf(szFrame, sizeof szFrame, "%3d %s ", i, bStroke ? "atk" : "   ");
                sTrace += szFrame + sState + sHud + sHits + "\n";
            }
            sPrevious = sState;
            sPreviousHud = sHud;
        }
        return sTrace;
    }

    kr5hero::CTestR5Enemy m_aEnemies[3];
    IKHkEnemy* m_apList[4] = {};
    uint16_t m_u16LastAnim = 0xFFFF;
    float m_fTopPotionSpeed = 0.0f;
};
}  // namespace

TEST_F(CKHkR5HeroFightLevelTest, AFightAPersonWouldRecogniseMatchesTheReviewedTrace)
{
    std::string const sTrace = Run();
    std::string const sGolden = std::string(qTestSourceDir()) + "/CKHkR5HeroFightLevel_golden.txt";
    EXPECT_EQ(sTrace, qReferenceText(sGolden, sTrace)) << sGolden << " (Q_UPDATE_GOLDENS=1 writes it)";
    // What the trace shows, checked on its own.
    EXPECT_NE(sTrace.find("hud 3 0.00"), std::string::npos) << "fury 3 reached and shown";
    EXPECT_NE(sTrace.find("anim 41"), std::string::npos) << "the potion punch";
    EXPECT_NE(sTrace.find("anim 37"), std::string::npos) << "the recovery";
    // Under the potion he runs at his fastest mode's speed and no faster.
    float const fFastest = m_aR5[0].m_pSpeedModes[CKHkR5Hero::c_u8FastestSpeedMode].m_afEntrySpeeds[0];
    EXPECT_NEAR(m_fTopPotionSpeed, fFastest, 1e-4f);
}
