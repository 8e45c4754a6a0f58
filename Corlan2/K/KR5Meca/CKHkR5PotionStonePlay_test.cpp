// What a player sees around a potion stone, frame by frame: Corlan walks to
// the stone, which rises and puts out the potion; he catches it and the
// HUD's pie falls while it runs; he picks up a helmet and a health bonus on
// his way; the potion runs out; a tip is offered on one of the two enemies
// (a first attempt during the potion is refused), its hits are performed and
// its reward follows. Every frame's posted names, host HUD calls, flag
// words, stone animation and bonus states are checked against the golden
// file beside this test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Commun/K/KBonus/KTestBonus.h"
#include "Corlan2/K/KR5Bonus/CKGrpR5BonusPool.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/KTestR5TipsBonus.h"
#include "Corlan2/K/KR5Meca/CKHkR5PotionStone.h"
#include "Corlan2/K/KR5Meca/KTestR5Meca.h"
#include "Common/Kernel/qFile_testutil.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "cmake/qTestPaths.h"

namespace
{
constexpr float c_fPlayDt = 0.125f;
constexpr float c_fPlayPotionLength = 4.0f;

// One pool of the game's kind with its own bonuses, in the bonus group.
struct SPlayPool
{
    explicit SPlayPool(uint32_t a_u32Kind)
    {
        kbonus::TuneTestCpnt(m_Cpnt);
        m_Pool.m_pComponent = &m_Cpnt;
        m_Pool.m_u32BonusType = a_u32Kind;
        for (int i = 1; i >= 0; --i)
        {
            CKHkBasicBonus& b = m_aBonuses[i];
            b.m_apRefs[1] = &m_aLeaves[i];
            m_aLeaves[i].m_ui32Flags |= CSGLeaf::eFlagHidden;
            b.m_pPool = &m_Pool;
            b.m_pParameters = &m_Cpnt;
            m_Pool.AddHookToList(&b);
        }
    }
    ~SPlayPool()
    {
        for (CKHkBasicBonus& b : m_aBonuses)
        {
            b.m_apRefs[1] = nullptr;
        }
        m_Pool.m_pFirstHook = nullptr;
        m_Pool.m_pNext = nullptr;
    }
    SPlayPool(SPlayPool const&) = delete;
    SPlayPool& operator=(SPlayPool const&) = delete;
    // "-", "out" or "caught" for the pool's first bonus.
    std::string State(IKHkBonus const* a_pBonus) const
    {
        if (!a_pBonus)
        {
            return "-";
        }
        auto const* p = static_cast<CKHkBasicBonus const*>(a_pBonus);
        return p->IsCatched() ? "caught" : p->IsShown() ? "out" : "gone";
    }

    CKBonusCpnt m_Cpnt;
    CKGrpR5BonusPool m_Pool;
    CKHkBasicBonus m_aBonuses[2];
    CNode m_aLeaves[2];
};

// The tips kit's level with the game's potion, helmet and health pools and
// a potion stone at (10, 0, 0) (radius 4, animations of 1 s, the bonus out
// half-way); the enemies stand at (12, 0, 3) and (14, 0, 3).
struct SPlay
{
    SPlay()
    {
        CKGrpBonus& rBonuses = m_T.m_Bonuses;
        rBonuses.m_pFirstChild = &m_Potions.m_Pool;
        m_Potions.m_Pool.m_pNext = &m_Helmets.m_Pool;
        m_Helmets.m_Pool.m_pNext = &m_Health.m_Pool;
        rBonuses.Start();
        for (int e = 0; e < 2; ++e)
        {
            m_T.m_aEnemies[e].m_vPosition = CVector3(12.0f + 2.0f * float(e), 0.0f, 3.0f);
        }
        SFZBonusTipsConfig& c = m_T.m_Enemies.m_Config;
        c.m_fMinDelay = c.m_fMaxDelay = 6.0f;
        m_T.m_W.m_K.m_pStructure->m_uPlayerHealth = 6;
        m_T.Hud().m_aPairs[CKR5FlashInGame::ePairPotion].m_pNode = &m_Pie;
        // The stone.
        for (int i = 0; i < 2; ++i)
        {
            m_aAnims[i].duration = 1.0f;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Anims.m_ppAnimations = m_apAnims;
        m_Anims.m_u32Count = 2;
        m_Cpnt.fActivationRadius = 4.0f;
        m_Cpnt.fSpawnRatio = 0.5f;
        m_StoneNode.WorldMatrix().pos = CVector3(10.0f, 0.0f, 0.0f);
        kr5meca::SStoneRecord d;
        d.m_apRefs[0] = &m_StoneNode;
        d.m_apRefs[1] = &m_Anims;
        d.m_apRefs[4] = &m_Animated;
        d.m_apRefs[6] = &m_Cpnt;
        CKTestMemFile out;
        kr5meca::WriteStone(&out, d);
        CKTestMemFile in(out.m_Bytes);
        m_bStone = m_Stone.Load(&in, eSerializationLevel) == 1;
        m_Stone.Start();
        m_Stone.SetDefaultState(false);
        m_Stone.SectorNowValid();
        // A helmet and a health bonus on Corlan's way.
        m_Helmets.m_Pool.SpawnBonus(CVector3(12.0f, 0.0f, 0.0f));
        m_Health.m_Pool.SpawnBonus(CVector3(13.0f, 0.0f, 0.0f));
        m_T.m_W.Posted();
        m_T.m_W.m_Log.Take();
    }
    ~SPlay()
    {
        m_Stone.Destroy();
        m_T.m_Bonuses.m_pFirstChild = nullptr;
        m_Anims.m_ppAnimations = nullptr;
        m_Anims.m_u32Count = 0;
    }
    SPlay(SPlay const&) = delete;
    SPlay& operator=(SPlay const&) = delete;

    void Walk(float a_fX)
    {
        m_T.m_aHeroNodes[0].WorldMatrix().pos = CVector3(a_fX, 0.0f, 0.0f);
        m_T.m_aHeroNodes[1].WorldMatrix().pos = CVector3(a_fX - 1.0f, 0.0f, 0.0f);
        m_T.m_Corlan.m_vPosition = CVector3(a_fX, 0.0f, 0.0f);
        m_T.m_Grummet.m_vPosition = CVector3(a_fX - 1.0f, 0.0f, 0.0f);
    }
    // One game frame: the clock, the HUD's time, the stone, the bonuses, the
    // potion's course, then the game manager's InGame update.
    void Frame()
    {
        r5fui::CHudPotion& rPotion = m_T.m_W.m_Potion;
        m_T.m_W.Step(c_fPlayDt);
        m_T.Hud().Update();
        m_Stone.Update(&m_T.m_W.m_Clock);
        m_T.m_Bonuses.Update(&m_T.m_W.m_Clock);
        if (rPotion.m_bActive)
        {
            rPotion.m_fRatio += c_fPlayDt / c_fPlayPotionLength;
            if (rPotion.m_fRatio >= 1.0f)
            {
                // Its re-use delay outlasts the script: the stone stays down.
                rPotion.m_bActive = false;
                rPotion.m_bActivable = false;
                rPotion.m_fRatio = 0.0f;
            }
        }
        m_T.Manager().UpdateStateInGame(&m_T.m_W.m_Clock, eStateUpdate, eR5GMInGame);
    }

    r5tips::STips m_T;
    SPlayPool m_Potions{1};
    SPlayPool m_Helmets{2};
    SPlayPool m_Health{7};
    CAnimation m_aAnims[2];
    CAnimation* m_apAnims[2] = {};
    CAnimationDictionary m_Anims;
    CAnimatedNode m_Animated;
    CNode m_StoneNode;
    CNode m_Pie;
    CKR5PotionStoneCpnt m_Cpnt;
    CKHkR5PotionStone m_Stone;
    bool m_bStone = false;
};

std::string PlayJoin(std::vector<std::string> const& a_Items)
{
    std::string s;
    for (std::string const& i : a_Items)
    {
        s += (s.empty() ? "" : ", ") + i;
    }
    return s;
}

TEST(CKHkR5PotionStonePlay, APotionAHelmetAHealthBonusAndATipFrameByFrameMatchTheGolden)
{
    SPlay p;
    ASSERT_TRUE(p.m_bStone);
    std::srand(1);
    r5tips::STips& t = p.m_T;
    CKR5GameManager& m = t.Manager();
    std::string sTrace;
    float fX = 4.0f;
    float fTipStart = -1.0f;
    uint32_t u32LastHud = ~0u, u32LastGm = ~0u;
    float fLastNext = -1.0f;
    for (int iFrame = 1; iFrame <= 166; ++iFrame)
    {
        // Corlan walks at 2 units a second to the stone, waits there, then
        // walks on over the helmet and the health bonus and stops at 14.
        if (fX < 9.75f || (iFrame > 40 && fX < 14.0f))
        {
            fX += 2.0f * c_fPlayDt;
        }
        p.Walk(fX);
        // The tip's hits: stoned, taken by a hero, whipped, a second apart.
        r5tips::CTipsEnemy* pTarget = m.m_pTipsBonusEnemy == &t.m_aEnemies[0]   ? &t.m_aEnemies[0]
                              : m.m_pTipsBonusEnemy == &t.m_aEnemies[1] ? &t.m_aEnemies[1]
                                                                        : nullptr;
        float fNow = m.TipsBonusNow();
        if (pTarget && fTipStart < 0.0f)
        {
            fTipStart = fNow;
        }
        if (pTarget && fNow >= fTipStart + 1.0f)
        {
            pTarget->m_bStoned = true;
        }
        if (pTarget && fNow >= fTipStart + 2.0f)
        {
            pTarget->m_u8State = 5;
        }
        if (pTarget && fNow >= fTipStart + 3.0f)
        {
            m.ExtPlayerWhipEnemy(pTarget);
        }
        p.Frame();
        fNow = m.TipsBonusNow();

        char szLine[256];
        uint32_t const u32Hud = t.Hud().m_ui32Flags;
        uint32_t const u32Gm = m.m_u32RequestFlags & 0x3FE000u;
        std::snprintf(szLine, sizeof szLine, "%3d t %6.3f x %5.2f | stone %u>%u %s %.3f | potion %s %.3f | health %u helmets %u",
                      iFrame, double(fNow), double(fX), unsigned(p.m_Stone.ui8CurrentAnim),
                      unsigned(p.m_Stone.ui8RequestedAnim),
                      p.m_Animated.m_ui32Flags & CSGLeaf::eFlagHidden ? "hidden" : "shown",
                      double(p.m_Animated.m_fTime), t.m_W.m_Potion.m_bActive ? "on" : "off",
                      double(t.m_W.m_Potion.m_fRatio), t.m_W.m_K.m_pStructure->m_uPlayerHealth,
                      t.m_W.m_K.m_pStructure->m_uHelmets);
        sTrace += szLine;
        sTrace += " | bonuses " + p.m_Potions.State(p.m_Stone.pSpawnedBonus) + " " +
                  p.m_Helmets.State(&p.m_Helmets.m_aBonuses[0]) + " " + p.m_Health.State(&p.m_Health.m_aBonuses[0]);
        if (m.m_pTipsBonusEnemy)
        {
            std::snprintf(szLine, sizeof szLine, " | tip enemy %d row %u hero %u type %u hit %u",
                          m.m_pTipsBonusEnemy == &t.m_aEnemies[0] ? 0 : 1, unsigned(m.m_u8TipsBonusRow),
                          unsigned(m.m_u8TipsBonusHero), unsigned(m.m_u8TipsBonusType),
                          unsigned(m.m_u8TipsBonusProgress));
            sTrace += szLine;
            for (unsigned u = 0; u < 3; ++u)
            {
                sTrace += " " + std::to_string(t.HitFrame(u));
            }
        }
        if (m.m_fTipsBonusNextTime != fLastNext)
        {
            fLastNext = m.m_fTipsBonusNextTime;
            std::snprintf(szLine, sizeof szLine, fLastNext == CKR5GameManager::c_fNeverTime ? " | next tip: draw"
                                                                                           : " | next tip %.3f",
                          double(fLastNext));
            sTrace += szLine;
        }
        if (u32Hud != u32LastHud || u32Gm != u32LastGm)
        {
            std::snprintf(szLine, sizeof szLine, " | hud %04X gm %06X", u32Hud, u32Gm);
            sTrace += szLine;
            u32LastHud = u32Hud;
            u32LastGm = u32Gm;
        }
        std::vector<std::string> const posted = t.m_W.Posted();
        std::vector<std::string> const host = t.m_W.m_Log.Take();
        if (!posted.empty())
        {
            sTrace += "\n      posted: " + PlayJoin(posted);
        }
        if (!host.empty())
        {
            sTrace += "\n      host: " + PlayJoin(host);
        }
        sTrace += "\n";
    }
    std::string const sGolden = std::string(qTestSourceDir()) + "/CKHkR5PotionStonePlay_golden.txt";
    EXPECT_EQ(sTrace, qReferenceText(sGolden, sTrace)) << sGolden << " (Q_UPDATE_GOLDENS=1 writes it)";
}
}  // namespace
