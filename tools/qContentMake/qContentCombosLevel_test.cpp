// Level 0's Monolith rain and Lightning as the program loads and plays them:
// the game file and level 0 through the bridge and the play state give the
// hero group both combos' data, the rain its monolith type (in the projectile
// service's list, its nodes hidden on the monolith's model) and impact
// emitter, the Lightning its emitters and its ball's volume (asleep), and the
// heroes the combos' clips and a fastest run of their own. Then, on the game clock taken over with fixed
// steps, a player who knows both combos plays them with the input bridge's
// debug switch on instead of a potion: the rain lifts Corlan, drops
// monoliths that crash and quake the camera and ends when he has landed;
// the Lightning charges Grummet through his clip, holds the ball with its
// volume awake, and ends with the volume asleep.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Common/Render/qGeometry.h"
#include "Commun/K/KProjectiles/CKProjectileTypeBallisticPFX.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboLightningData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboMonolithRainData.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceProjectiles/CKSrvProjectiles.h"
#include "bridge/qCZ4MirrorEntityHost.h"
#include "tools/qContentMake/qContentClock_testutil.h"
#include "tools/qContentMake/qContentCombos.h"
#include "tools/qContentMake/qContentHeroes.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentManifest_testutil.h"

namespace
{
namespace qcco = qContentCombos;

qCContentManifestAdd const s_oCombosRows({
    {"KModels", qcco::c_szMonolithModel, &qContentClassOf<qCGeometry>, "level 0's monolith"},
});

CKGrpR5Hero* _qCombosHeroGroup()
{
    IKGameManager* const p = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    auto* const pManager = p && p->IsKindOfClass(CKR5GameManager::c_uIdent) ? static_cast<CKR5GameManager*>(p) : nullptr;
    IKSerializable* const pGroup = pManager ? pManager->m_apLevelObjects[1] : nullptr;
    return pGroup && pGroup->IsKindOfClass(CKGrpR5Hero::c_uIdent) ? static_cast<CKGrpR5Hero*>(pGroup) : nullptr;
}

CKHkR5Hero* _qCombosHero(CKGrpR5Hero* a_pGroup, uint8_t a_u8Hero)
{
    IKHkHero* const p = a_pGroup ? a_pGroup->ExtGetHero(a_u8Hero) : nullptr;
    return p && p->IsKindOfClass(CKHkR5Hero::c_uIdent) ? static_cast<CKHkR5Hero*>(p) : nullptr;
}

// The player's controls: the input bridge's debug switch on (combos without
// the potion), a combo's last input and the attack key as the script says.
class CComboSticks : public IKVirtualSticks
{
public:
    CVector2 GetStickPosition(unsigned) const override { return {}; }
    bool GetJustStroke(unsigned a_uAction) const override { return a_uAction == eKeyPunch && m_bPunch; }
    bool GetComboComplete(unsigned a_uCombo) const override { return a_uCombo == m_uCombo; }
    bool Debug_GetPotionComboAlwaysActive() const override { return true; }
    unsigned m_uCombo = eComboCount;  // none
    bool m_bPunch = false;
};

// The bridge's host for a player who has learnt both combos.
class CComboHost : public qCZ4MirrorEntityHost
{
public:
    bool HasHeroSkill(unsigned a_uSkill) override
    {
        return a_uSkill == CKHkR5Hero::c_uSkillMonolithRain || a_uSkill == CKHkR5Hero::c_uSkillLightning ||
               qCZ4MirrorEntityHost::HasHeroSkill(a_uSkill);
    }
};

bool _qCombosIsAwake(IKBoundingVolume const* a_pVolume)
{
    return a_pVolume && (a_pVolume->m_ui8BVFlags & CKSrvCollision::c_u8FlagAwakeForPairs);
}
}  // namespace

class qCContentCombosLevelTest : public qCContentLevelTest
{
};

TEST_F(qCContentCombosLevelTest, LevelZerosMonolithRainAndLightningAreLoadedWithTheirTypeNodesAndEmitters)
{
    struct SSeen
    {
        bool m_bGroup = false, m_bRain = false, m_bLightning = false;
        float m_fRainDuration = 0.0f, m_fLightningDuration = 0.0f;
        bool m_bType = false;          // a ballistic type of the projectile service's list
        unsigned m_uHiddenMonoliths = 0;
        std::vector<std::string> m_vGeometries;
        bool m_bImpact = false;        // the rain's emitter, named
        unsigned m_uLightningEmitters = 0;
        bool m_bBallAsleep = false;    // a sphere, asleep, owned by the Lightning's data
        float m_afClips[2] = {-1.0f, -1.0f};  // the heroes' throw and charge
        unsigned m_uOtherClips = 0;
        float m_afFastest[3] = {-1.0f, -1.0f, -1.0f};  // each hero's fastest run: its speed, off at the start
    } o;
    CComboSticks oSticks;
    bool bLevel = false;
    PlayLevel(bLevel, &oSticks, [&](qCZ4Game&, qCZ4GameScene&) {
        CKGrpR5Hero* const pGroup = _qCombosHeroGroup();
        o.m_bGroup = pGroup != nullptr;
        if (!pGroup)
            return;
        IKSerializable* const pRainData = pGroup->m_pComboMonolithRain;
        IKSerializable* const pLightningData = pGroup->m_pComboLightning;
        auto* const pRain = pRainData && pRainData->IsKindOfClass(CKR5ComboMonolithRainData::c_uIdent)
                                ? static_cast<CKR5ComboMonolithRainData*>(pRainData)
                                : nullptr;
        auto* const pLightning = pLightningData && pLightningData->IsKindOfClass(CKR5ComboLightningData::c_uIdent)
                                     ? static_cast<CKR5ComboLightningData*>(pLightningData)
                                     : nullptr;
        o.m_bRain = pRain != nullptr;
        o.m_bLightning = pLightning != nullptr;
        if (pRain)
        {
            o.m_fRainDuration = pRain->fDuration;
            auto* const pType = pRain->pMonolithType && pRain->pMonolithType->IsKindOfClass(CKProjectileTypeBallisticPFX::c_uIdent)
                                    ? static_cast<CKProjectileTypeBallisticPFX*>(pRain->pMonolithType)
                                    : nullptr;
            CKSrvProjectiles const* const pService = g_pYellowPages->GetServiceProjectiles();
            for (uint8_t t = 0; pType && pService && t < pService->m_ui8TypeCount; ++t)
                o.m_bType = o.m_bType || pService->m_ppTypes[t] == pType;
            for (uint8_t r = 0; pType && r < pType->m_ui8Capacity; ++r)
            {
                CSGBranch const* const pNode = pType->Record(r).m_pNode;
                auto const* pPlain = pNode && pNode->IsKindOfClass(CNode::c_uIdent) ? static_cast<CNode const*>(pNode) : nullptr;
                o.m_uHiddenMonoliths += pPlain && pPlain->IsHidden() ? 1u : 0u;
                CGeometry const* const pGeometry = pPlain ? pPlain->m_pFirstGeometry : nullptr;
                o.m_vGeometries.push_back(pGeometry ? std::string(pGeometry->m_sName.c_str()) : std::string());
            }
            o.m_bImpact = pRain->pImpactParticles &&
                          std::string(pRain->pImpactParticles->m_szModelName) == qcco::c_aszEmitters[0];
        }
        if (pLightning)
        {
            o.m_fLightningDuration = pLightning->fDuration;
            for (unsigned s = 0; s < 3; ++s)
                o.m_uLightningEmitters += pLightning->apSpiralParticles[s] &&
                                          std::string(pLightning->apSpiralParticles[s]->m_szModelName) == qcco::c_aszEmitters[1 + s];
            o.m_uLightningEmitters += pLightning->pHitParticles &&
                                      std::string(pLightning->pHitParticles->m_szModelName) == qcco::c_aszEmitters[4];
            o.m_uLightningEmitters += pLightning->pBallParticles &&
                                      std::string(pLightning->pBallParticles->m_szModelName) == qcco::c_aszEmitters[5];
            IKBoundingVolume const* const pBall = pLightning->pBallVolume;
            o.m_bBallAsleep = pBall && pBall->IsKindOfClass(CKBoundingSphere::c_uIdent) && !_qCombosIsAwake(pBall) &&
                              pBall->m_pOwner == pLightning;
        }
        // The fastest run the potion allows has a speed of its own, not a
        // value past every other.
        for (uint8_t h = 0; h < 3; ++h)
        {
            CKHkR5Hero const* const pHero = _qCombosHero(pGroup, h);
            if (pHero && pHero->m_pSpeedModes && CKHkR5Hero::c_u8FastestSpeedMode < pHero->m_u8SpeedModeCount)
            {
                SHeroSpeedMode const& mode = pHero->m_pSpeedModes[CKHkR5Hero::c_u8FastestSpeedMode];
                o.m_afFastest[h] = mode.m_u8InitiallyEnabled ? -2.0f : mode.m_afEntrySpeeds[0];
            }
        }
        CKHkR5Hero const* const pGrummet = _qCombosHero(pGroup, 1);
        CAnimationDictionary const* const pClips = pGrummet ? pGrummet->m_pAnimDictionary : nullptr;
        for (uint32_t u = 0; pClips && u < pClips->m_u32Count; ++u)
        {
            CAnimation const* const pClip = pClips->m_ppAnimations[u];
            if (u == qcco::c_u16ThrowAnimation || u == qcco::c_u16ChargeAnimation)
                o.m_afClips[u == qcco::c_u16ChargeAnimation] = pClip ? pClip->duration : -2.0f;
            else
                o.m_uOtherClips += pClip ? 1u : 0u;
        }
    });
    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(o.m_bGroup) << "no hero group of the game";
    ASSERT_TRUE(o.m_bRain) << "the hero group names no Monolith rain";
    ASSERT_TRUE(o.m_bLightning) << "the hero group names no Lightning";
    EXPECT_EQ(o.m_fRainDuration, qcco::c_fRainDuration);
    EXPECT_EQ(o.m_fLightningDuration, qcco::c_fLightningDuration);
    EXPECT_TRUE(o.m_bType) << "the monolith type is not the projectile service's";
    EXPECT_EQ(o.m_uHiddenMonoliths, unsigned(qcco::c_u8Monoliths));
    ASSERT_EQ(o.m_vGeometries.size(), size_t(qcco::c_u8Monoliths));
    for (std::string const& s : o.m_vGeometries)
        EXPECT_EQ(s, qcco::c_szMonolithGeometryName);
    EXPECT_TRUE(o.m_bImpact);
    EXPECT_EQ(o.m_uLightningEmitters, 5u);
    EXPECT_TRUE(o.m_bBallAsleep) << "the ball's volume sleeps until the ball starts";
    EXPECT_EQ(o.m_afClips[0], qcco::c_fThrowSeconds);
    EXPECT_EQ(o.m_afClips[1], qcco::c_fChargeSeconds);
    EXPECT_EQ(o.m_uOtherClips, 0u) << "the heroes' other animations have no clips";
    for (float f : o.m_afFastest)
        EXPECT_EQ(f, qContentHeroes::c_afSpeeds[3]);
}

TEST_F(qCContentCombosLevelTest, BothCombosPlayInTheShippedLevelWithTheDebugSwitch)
{
    struct SPlayed
    {
        bool m_bHost = false;
        int m_iRainFrame = -1;         // every hero at the rain's first step
        float m_fRise = 0.0f;          // Corlan's highest above his start
        unsigned m_uMonolithsAtOnce = 0;
        bool m_bCrash = false;         // a monolith's crash quaked the camera
        int m_iRainEnd = -1;           // no hero in a combo any more, the rain stopped
        bool m_bLandedAtEnd = false;
        int m_iChargeFrame = -1;       // Grummet charging
        int m_iBallFrame = -1;         // Grummet holding the ball
        bool m_bBallAwake = false;     // its volume awake while he holds it
        bool m_bLevelClimbed = false;  // the hammering climbed the ladder
        int m_iLightningEnd = -1;
        bool m_bBallAsleepAtEnd = false;
        bool m_bCorlanShownAtEnd = false;
    } o;
    CComboSticks oSticks;
    bool bLevel = false;
    PlayLevel(bLevel, &oSticks, [&](qCZ4Game& a_rGame, qCZ4GameScene& a_rScene) {
        CKGrpR5Hero* const pGroup = _qCombosHeroGroup();
        CKHkR5Hero* const apHeroes[3] = {_qCombosHero(pGroup, 0), _qCombosHero(pGroup, 1), _qCombosHero(pGroup, 2)};
        auto* const pRain = pGroup ? dynamic_cast<CKR5ComboMonolithRainData*>(pGroup->m_pComboMonolithRain) : nullptr;
        auto* const pLightning = pGroup ? dynamic_cast<CKR5ComboLightningData*>(pGroup->m_pComboLightning) : nullptr;
        CKSrvCamera const* const pCamera = g_pYellowPages->GetServiceCamera();
        qContentClock::CTestGameTime oClock(qContentClock::CTestGameTime::eStepped);
        IKMirrorEntityHost* const pBridgeHost = IKMirrorEntityHost::Get();
        o.m_bHost = pBridgeHost != nullptr;
        if (!pBridgeHost || !apHeroes[0] || !apHeroes[1] || !apHeroes[2] || !pRain || !pLightning || !pCamera ||
            !oClock.Installed())
            return;
        // A player who has learnt both combos.
        CComboHost oHost;
        IKMirrorEntityHost::Install(&oHost);
        auto* const pType = static_cast<CKProjectileTypeBallisticPFX*>(pRain->pMonolithType);
        float const fStartY = apHeroes[0]->m_vPosition.y;
        int iFrame = 0;
        FramesUntil(a_rGame, a_rScene, 1500, [&] {
            bool bAnyInCombo = false;
            for (CKHkR5Hero const* pHero : apHeroes)
                bAnyInCombo = bAnyInCombo || pHero->ExtIsUnderCombo();
            // The rain.
            if (o.m_iRainFrame < 0 && apHeroes[0]->GetFightAction() == 20 && apHeroes[1]->GetFightAction() == 20 &&
                apHeroes[2]->GetFightAction() == 20)
                o.m_iRainFrame = iFrame;
            if (o.m_iRainFrame >= 0 && o.m_iRainEnd < 0)
            {
                o.m_fRise = std::max(o.m_fRise, apHeroes[0]->m_vPosition.y - fStartY);
                if (pType)
                    o.m_uMonolithsAtOnce = std::max(o.m_uMonolithsAtOnce, unsigned(pType->m_ui8ActiveCount));
                o.m_bCrash = o.m_bCrash || ((pCamera->m_u32Flags & CKSrvCamera::eFlagQuake) &&
                                            pCamera->m_pQuakeDatas == &pRain->CrashQuake);
                if (!bAnyInCombo && !pRain->IsRunning())
                {
                    o.m_iRainEnd = iFrame;
                    o.m_bLandedAtEnd = !(apHeroes[0]->m_u32DynamicFlags & IKHkHero::eDynInAir);
                }
            }
            // The Lightning.
            if (o.m_iChargeFrame < 0 && apHeroes[1]->GetFightAction() == 23)
                o.m_iChargeFrame = iFrame;
            if (o.m_iChargeFrame >= 0 && o.m_iBallFrame < 0 && apHeroes[1]->GetFightAction() == 24)
                o.m_iBallFrame = iFrame;
            if (o.m_iBallFrame >= 0 && o.m_iLightningEnd < 0)
            {
                o.m_bBallAwake = o.m_bBallAwake || _qCombosIsAwake(pLightning->pBallVolume);
                o.m_bLevelClimbed = o.m_bLevelClimbed || pLightning->Ladder.Level() > 1;
                if (!bAnyInCombo)
                {
                    o.m_iLightningEnd = iFrame;
                    o.m_bBallAsleepAtEnd = !_qCombosIsAwake(pLightning->pBallVolume);
                    CSGLeaf const* const pModel = apHeroes[0]->ExtGetMovable();
                    o.m_bCorlanShownAtEnd = pModel && !pModel->IsHidden();
                }
            }
            // The next frame's input: the rain's last key a second in, then
            // the Lightning's half a second after the rain; the attack key
            // hammered every sixth frame meanwhile.
            ++iFrame;
            bool const bRainKey = iFrame == 60;
            bool const bLightningKey = o.m_iRainEnd >= 0 && iFrame == o.m_iRainEnd + 30;
            oSticks.m_uCombo = bRainKey ? unsigned(IKVirtualSticks::eComboMonolithRain)
                               : bLightningKey ? unsigned(IKVirtualSticks::eComboLightning)
                                               : unsigned(IKVirtualSticks::eComboCount);
            oSticks.m_bPunch = bAnyInCombo && iFrame % 6 == 0;
            oClock.Step(1.0 / 60.0);
            return o.m_iLightningEnd >= 0 && iFrame > o.m_iLightningEnd + 10;
        });
        IKMirrorEntityHost::Install(pBridgeHost);
    });
    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(o.m_bHost) << "no host of the bridge";
    // The rain: every hero in it from its key, Corlan up its height, the
    // monoliths falling and crashing, over after its time once he has landed.
    ASSERT_GE(o.m_iRainFrame, 60) << "the rain did not start";
    EXPECT_LE(o.m_iRainFrame, 62);
    EXPECT_NEAR(o.m_fRise, qcco::c_fRiseHeight, 0.25f);
    EXPECT_GE(o.m_uMonolithsAtOnce, 1u) << "no monolith fell";
    EXPECT_TRUE(o.m_bCrash) << "no monolith crashed";
    ASSERT_GE(o.m_iRainEnd, 0) << "the rain did not end";
    EXPECT_GT(o.m_iRainEnd - o.m_iRainFrame, int(qcco::c_fRainDuration * 60.0f));
    EXPECT_TRUE(o.m_bLandedAtEnd);
    // The Lightning: Grummet's charge lasts his clip, then the ball for its time.
    ASSERT_GE(o.m_iChargeFrame, 0) << "the Lightning did not start";
    ASSERT_GE(o.m_iBallFrame, 0) << "Grummet never held the ball";
    EXPECT_NEAR(float(o.m_iBallFrame - o.m_iChargeFrame) / 60.0f, qcco::c_fChargeSeconds, 0.1f);
    EXPECT_TRUE(o.m_bBallAwake);
    EXPECT_TRUE(o.m_bLevelClimbed) << "the hammering never climbed a level";
    ASSERT_GE(o.m_iLightningEnd, 0) << "the Lightning did not end";
    EXPECT_NEAR(float(o.m_iLightningEnd - o.m_iBallFrame) / 60.0f, qcco::c_fLightningDuration, 0.1f);
    EXPECT_TRUE(o.m_bBallAsleepAtEnd);
    EXPECT_TRUE(o.m_bCorlanShownAtEnd);
}
