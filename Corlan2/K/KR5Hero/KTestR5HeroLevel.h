// The game's three heroes on the hero level fixture, shared by the hero
// traces: Corlan, Grummet and Snibbet in the game's group with a dictionary
// of 66 animations and nodes of their own, the game's manager holding an
// enemy group whose list the test fills, a level potion and an in-game
// interface, a recording host and a HUD that writes down what it is told;
// NodesClock is the scene graph's pass for the heroes' nodes. Tests only.
#pragma once

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "Commun/K/KHero/KTestHeroLevel.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/IKR5LevelPotion.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroTuning.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

namespace kr5hero
{
// The host's HUD, writing down the punch level, the combo and its gauge it
// is told, each call once: repeats of one call in a row (every hero clears
// the meter under the potion) are counted rather than listed.
class CR5RecordingHud : public qIZ4HudCallback
{
public:
    CR5RecordingHud() { qCZ4HudBridge::SetHudCallback(this); }
    ~CR5RecordingHud() { qCZ4HudBridge::SetHudCallback(nullptr); }
    CR5RecordingHud(CR5RecordingHud const&) = delete;
    CR5RecordingHud& operator=(CR5RecordingHud const&) = delete;

    void OnKNotifyPunchLevel(unsigned int a_uLevel, float a_fRatio) override
    {
        char sz[40];
        std::snprintf(sz, sizeof sz, " hud %u %.2f", a_uLevel, double(a_fRatio));
        Note(sz);
    }
    void SetCurrentCombo(ER5Combos a_eCombo) override { Note(" combo " + std::to_string(int(a_eCombo))); }
    void UpdateComboGauge(float a_fRatio) override
    {
        char sz[32];
        std::snprintf(sz, sizeof sz, " gauge %.4f", double(a_fRatio));
        Note(sz);
    }
    // What was told since the last call.
    std::string Take()
    {
        Flush();
        std::string s;
        s.swap(m_s);
        return s;
    }

private:
    void Note(std::string const& a_s)
    {
        if (a_s == m_sLast)
        {
            ++m_uRepeats;
            return;
        }
        Flush();
        m_sLast = a_s;
    }
    void Flush()
    {
        m_s += m_sLast + (m_uRepeats ? " x" + std::to_string(m_uRepeats + 1) : std::string());
        m_sLast.clear();
        m_uRepeats = 0;
    }
    std::string m_s;
    std::string m_sLast;
    unsigned m_uRepeats = 0;
};

// The level's potion group, drunk when the script says.
class CR5ScriptPotion : public IKSerializable, public IKR5LevelPotion
{
public:
    unsigned GetClassType() const override { return 4; }
    unsigned GetClassID() const override { return 88; }
    bool ExtActivatePotion() override { return m_bActive = true; }
    bool IsPotionActive(unsigned) const override { return m_bActive; }
    void PausePotion() override {}
    void ResumePotion() override {}
    void ExtStopPotionSound() override {}
    void SetGamePaused(bool) override {}
    bool m_bActive = false;
};

inline constexpr unsigned c_uR5LevelAnims = 66;

// The fixture's three places hold the game's heroes: still, walk and run by
// the stick (the fastest run where the run is, when allowed), on the fixture's path-finding character, each with its node.
// Animations last 0.3 s but the recovery (37, 0.4 s) and the potion punch
// (41, 0.5 s) unless the test sets them.
template <class THero = CKHkR5Hero>
class TR5HeroLevelFixture : public kherolevel::CHeroLevelFixture
{
public:
    void SetUp() override
    {
        kherolevel::CHeroLevelFixture::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        for (unsigned i = 0; i < c_uR5LevelAnims; ++i)
        {
            m_aAnims[i].duration = i == 37 ? 0.4f : i == 41 ? 0.5f : 0.3f;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Dictionary.m_ppAnimations = m_apAnims;
        m_Dictionary.m_u32Count = c_uR5LevelAnims;
        m_aR5 = std::make_unique<THero[]>(3);
        m_R5Group.m_ppHeros = new IKHkHero*[3]{&m_aR5[0], &m_aR5[1], &m_aR5[2]};
        m_R5Group.m_u8HeroCount = 3;
        for (uint8_t i = 0; i < 3; ++i)
        {
            CKHkR5Hero& hero = m_aR5[i];
            hero.m_u8HeroIndex = i;
            hero.m_pHeroGroup = &m_R5Group;
            SetR5GroundTuning(hero);
            uint8_t const au8Threshold[4] = {0, 40, 180, 180};  // still, walk, run, fastest run by the stick
            for (int k = 0; k < 4; ++k)
            {
                hero.m_pSpeedModes[k].m_u8StickThreshold = au8Threshold[k];
            }
            hero.m_InitialState = {m_aHeroes[i].m_vPosition, CVector3(0.0f, 0.0f, 1.0f), 0, 0};
            hero.FirstTimeInitializeDatas();
            hero.InitializeDatas(true);
            hero.m_PFCharacter.m_u32Word |= 1u << 3;
            hero.m_PathFindingCpnt.m_BaseCharacter.m_u32Word |= 1u << 3;
            khero::CHeroGroundWorld::Place(hero, m_aHeroes[i].m_vPosition, CVector3(0.0f, 0.0f, 1.0f));
            hero.m_PFPoint = m_aHeroes[i].m_PFPoint;
            hero.m_PathFindingCpnt.ResetCurrentPosition(hero.m_vPosition);
            hero.m_apRefs[1] = &m_aR5Nodes[i];
            hero.m_pAnimDictionary = &m_Dictionary;
        }
        m_Manager.m_apLevelObjects[0] = &m_Enemies;
        m_Manager.m_pLevelPotionGroup = &m_Potion;
        m_Manager.m_pFlashInGame = &m_Flash;
        m_pSavedManager = g_pYellowPages->GetKGameManager();
        g_pYellowPages->SetKGameManager(&m_Manager);
    }
    void TearDown() override
    {
        if (m_aR5)
        {
            g_pYellowPages->SetKGameManager(m_pSavedManager);
            m_Manager.m_apLevelObjects[0] = nullptr;
            m_Manager.m_pLevelPotionGroup = nullptr;
            m_Manager.m_pFlashInGame = nullptr;
            for (int i = 0; i < 3; ++i)
            {
                m_aR5[i].m_pHeroGroup = nullptr;
                m_aR5[i].m_GroundContact = CGroundContactDatasInOut();
                m_aR5[i].m_apRefs[1] = nullptr;
                m_aR5[i].m_pAnimDictionary = nullptr;
            }
            m_R5Group.Destroy();
            m_aR5.reset();
            m_Dictionary.m_ppAnimations = nullptr;
            m_Dictionary.m_u32Count = 0;
        }
        kherolevel::CHeroLevelFixture::TearDown();
    }

    // The scene graph's pass for the heroes' nodes, whose clocks the heroes
    // drive themselves.
    void NodesClock()
    {
        for (CAnimatedNode& node : m_aR5Nodes)
        {
            float const fDuration = node.GetCurrentAnimDuration();
            node.m_fAnimTime = node.m_fTime > fDuration && fDuration > 0.0f
                                   ? node.m_fTime - std::trunc(node.m_fTime / fDuration) * fDuration
                                   : node.m_fTime;
            node.m_pCurrentAnimation = node.m_pNextAnimation;
        }
    }

    CAnimation m_aAnims[c_uR5LevelAnims];
    CAnimation* m_apAnims[c_uR5LevelAnims] = {};
    CAnimationDictionary m_Dictionary;
    std::unique_ptr<THero[]> m_aR5;
    CAnimatedNode m_aR5Nodes[3];
    CKGrpR5Hero m_R5Group;
    CR5HeroHost m_R5Host;
    CR5RecordingHud m_Hud;
    CKR5FlashInGame m_Flash;
    CKR5GameManager m_Manager;
    CTestR5EnemyGroup m_Enemies;
    CR5ScriptPotion m_Potion;
    IKGameManager* m_pSavedManager = nullptr;
};
}  // namespace kr5hero
