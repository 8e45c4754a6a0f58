// The generic heroes' frame fixture: four heroes with the generic IA, fight
// and animation tables on the flat ground, the leader driven by a scripted
// stick under a turning camera. Shared by the hero benchmark and the busy
// level's frame.
#pragma once

#include <cmath>

#include "Commun/K/KHero/KTestHeroGeneric.h"
#include "Commun/K/KHero/KTestHeroGround.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

namespace kbenchhero
{
using namespace khero;
constexpr int c_iGenericHeroes = 4;
constexpr float c_fGenericDelta = 1.0f / 60.0f;

struct SGenericHeroes
{
    SGenericHeroes() : m_W(true)
    {
        m_W.Import();
        for (int i = 0; i < c_iGenericHeroes; ++i)
        {
            CGenericHero& hero = m_aHeroes[i];
            hero.m_bRecordMoves = false;
            hero.m_u8HeroIndex = uint8_t(i);
            hero.m_pHeroGroup = &m_Group;
            hero.m_apRefs[1] = &m_aNodes[i];
            m_aNodes[i].WorldMatrix() = HeroIdentity();
            SetGroundHeroTuning(hero);
            hero.FirstTimeInitializeDatas();
            hero.InitializeDatas(true);
            hero.m_pAnimDictionary = &m_Anims.m_Dictionary;
            hero.m_GroundContactIn.m_ui32IncludeMask = 0x1;
            hero.m_Angles.m_u8AnimSpeedTolerance = 10;
            hero.m_Angles.m_u8LeftFootstepMark = 25;
            hero.m_Angles.m_u8RightFootstepMark = 75;
            hero.m_Tuning.m_fComfortRadiusOuter = 3.0f;
            hero.m_Tuning.m_fComfortRadiusInner = 1.0f;
            hero.m_Tuning.m_fArrivalDistanceMoving = 1.5f;
            hero.m_Tuning.m_fArrivalDistanceStatic = 0.5f;
            hero.m_Tuning.m_fCatchUpDistanceFactor = 10.0f;
            hero.m_Tuning.m_fMinApproachSpeed = 0.5f;
            hero.m_Tuning.m_fDecelerationStepMoving = 0.1f;
            for (int r = 0; r < 5; ++r)
            {
                hero.m_pSpeedModes[r].m_fAnimNormalHorizontalSpeed = 1.0f + float(r);
                hero.m_pSpeedModes[r].m_u8StickThreshold = uint8_t(r * 60);
            }
            CHeroGroundWorld::Place(hero, Start(i), {0, 0, 1});
        }
        m_Group.m_apTable[0] = &m_aHeroes[0];
        m_Group.m_apTable[1] = &m_aHeroes[1];
        m_W.m_Time.m_afDeltas[IKTime::eGame] = c_fGenericDelta;
    }
    ~SGenericHeroes()
    {
        for (CGenericHero& hero : m_aHeroes)
        {
            hero.m_apRefs[1] = nullptr;
            hero.m_pAnimDictionary = nullptr;
            hero.Destroy();
        }
    }
    static CVector3 Start(int a_i) { return {-6.0f + 3.0f * float(a_i), 0.0f, -5.0f}; }
    // The stick and the camera of frame a_uFrame, the same for both sides;
    // back to the start every 512 frames so that both walk the same circles.
    void Drive(unsigned a_uFrame)
    {
        float const a = 0.03f * float(a_uFrame);
        m_Sticks.m_Hero = {0.6f * std::cos(a), -0.8f};
        m_W.m_Camera.m_vCurrentAt = CVector3(std::sin(0.01f * float(a_uFrame)), -0.3f,
                                             std::cos(0.01f * float(a_uFrame)));
        if ((a_uFrame & 511) == 0)
        {
            for (int i = 0; i < c_iGenericHeroes; ++i)
            {
                CHeroGroundWorld::Place(m_aHeroes[i], Start(i), {0, 0, 1});
            }
        }
        m_W.m_Time.m_afTotals[IKTime::eGame] += c_fGenericDelta;
    }
    // The node's own clock step: the played animation and its wrapped time.
    static void NodeClock(CAnimatedNode& a_rNode)
    {
        float const d = a_rNode.GetCurrentAnimDuration();
        a_rNode.m_fAnimTime = a_rNode.m_fTime > d ? a_rNode.m_fTime - std::trunc(a_rNode.m_fTime / d) * d
                                                  : a_rNode.m_fTime;
        a_rNode.m_pCurrentAnimation = a_rNode.m_pNextAnimation;
    }

    CHeroSticks m_Sticks;
    CHeroGroundWorld m_W;
    CGenericAnims m_Anims;
    CGenericHeroGroup m_Group;
    CAnimatedNode m_aNodes[c_iGenericHeroes];
    CGenericHero m_aHeroes[c_iGenericHeroes];
};
}  // namespace kbenchhero
