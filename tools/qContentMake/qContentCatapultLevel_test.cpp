// Level 0's catapult as the program loads and plays it: the game file and
// level 0 through the bridge give the level's animation manager the clips of
// our content, the catapult's dictionaries name them, and its frame and winch
// play them. Corlan steps into its entrance and is seated, Grummet, made the
// leader, strikes its palette, the winch winds its turns and Corlan is thrown
// along the full flight and lands free at its end. The catapult's models
// load from their cooked data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Catapult/CKHkCatapult.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "Common/Render/qGeometry.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Main/CAnimationManager.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "tools/qContentMake/qContentCatapult.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentManifest_testutil.h"

namespace
{
namespace qccat = qContentCatapult;

qCContentManifestAdd const s_oCatapultRows({
    {"KModels", qccat::c_szFrameModel, &qContentClassOf<qCGeometry>, "level 0's catapult"},
    {"KModels", qccat::c_szWinchModel, &qContentClassOf<qCGeometry>, "level 0's catapult winch"},
    {"KModels", qccat::c_szPaletteModel, &qContentClassOf<qCGeometry>, "level 0's catapult palette"},
});

// Level 0 has no collision pairs between heroes and machine volumes yet:
// this outlet stands for them alone, a hero touching a volume when it stands
// within the volume's radius of its centre (on the ground plane). Every
// other call goes to the live services.
class CCatapultContacts : public CKMecaOutlet
{
public:
    unsigned Contacts(IKBoundingVolume* a_pVolume, SMecaContact* a_pOut, unsigned a_uMax) override
    {
        unsigned uCount = 0;
        if (!a_pVolume || !a_pVolume->IsKindOfClass(CKBoundingSphere::c_uIdent))
            return 0;
        float const fRadius = static_cast<CKBoundingSphere const*>(a_pVolume)->m_fRadius;
        CVector3 const vCentre = a_pVolume->WorldMatrix().pos;
        for (uint32_t h = 0; h < 3 && uCount < a_uMax; ++h)
        {
            IKHkHero* const pHero = Hero(h);
            if (!pHero)
                continue;
            CVector3 const v = pHero->ExtGetPos();
            float const fX = v.x - vCentre.x, fZ = v.z - vCentre.z;
            if (fX * fX + fZ * fZ <= fRadius * fRadius)
                a_pOut[uCount++] = {pHero, nullptr, v};
        }
        return uCount;
    }
};

IKHkHero* _qCatapultLevelHero(uint8_t a_u8Index)
{
    IKGameManager* const p = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    auto* const pManager = p && p->IsKindOfClass(IKCommonGameManager::c_uIdent) ? static_cast<IKCommonGameManager*>(p) : nullptr;
    IKGrpHero* const pGroup = pManager ? pManager->GetHeroGroup() : nullptr;
    return pGroup ? pGroup->ExtGetHero(a_u8Index) : nullptr;
}

// A dictionary's animations: their durations, and whether each is the
// manager's own (null when any is missing or another's).
std::vector<float> _qCatapultLevelDurations(CAnimationDictionary const* a_pDictionary, CAnimationManager const* a_pManager)
{
    std::vector<float> v;
    for (uint32_t u = 0; a_pDictionary && a_pManager && u < a_pDictionary->m_u32Count; ++u)
    {
        CAnimation const* const pAnimation = a_pDictionary->m_ppAnimations[u];
        bool bOwn = false;
        for (uint32_t m = 0; pAnimation && m < a_pManager->m_u32Count; ++m)
            bOwn = bOwn || a_pManager->GetAnimation(m) == pAnimation;
        v.push_back(bOwn ? pAnimation->duration : -1.0f);
    }
    return v;
}

std::vector<float> _qCatapultLevelClipDurations(std::vector<kgl::STestClip> const& a_vClips)
{
    std::vector<float> v;
    for (kgl::STestClip const& c : a_vClips)
        v.push_back(c.m_fDuration);
    return v;
}

// What a run of the catapult showed, frame by frame.
struct SCatapultRun
{
    std::vector<uint8_t> m_vStates;   // each state once, in the order entered
    bool m_bSeated = false;           // Corlan held by the catapult, on its seat, in state 1 or 2
    bool m_bGrummetLed = false;       // Grummet the player while the winch winds
    uint32_t m_u32Turns = 0;          // the most winch turns
    bool m_bShortFlight = true;       // the flight taken was the short one
    float m_fTop = -1e9f;             // Corlan's highest point while flying
    CVector3 m_vLanded;               // Corlan where the catapult let him go
    bool m_bReleased = false;         // no control of Corlan's left with the catapult then
    bool m_bInUseAfter = true;
    bool m_bCorlanLeadsAfter = false;
    CVector3 m_vStanding;             // Corlan's own place half a second later
};
}  // namespace

using qCContentCatapultLevelTest = qCContentSteppedLevelTest;

TEST_F(qCContentCatapultLevelTest, LevelZerosCatapultPlaysItsClipsAndThrowsCorlanAlongItsFlight)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false, bCatapult = false;
    std::vector<float> vCatapultClips, vRiderClips;
    bool bFrameShowsRest = false, bWinchShowsRest = false;
    float afFrameTime[2] = {-1.0f, -1.0f};
    SCatapultRun o;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        CKHkCatapult* const pCatapult = bLevel ? qContentMecaGroupHook<CKHkCatapult>() : nullptr;
        IKHkHero* const pCorlan = _qCatapultLevelHero(0);
        IKHkHero* const pGrummet = _qCatapultLevelHero(1);
        bCatapult = pCatapult && pCorlan && pGrummet;
        if (bCatapult)
        {
            FramesUntil(oGame, oScene, 10, [] { return false; });
            // The clips resolved through the level's animation manager, and
            // the frame and winch play the rest clip on the catapult's clock.
            CAnimationManager const* const pManager = g_pYellowPages->GetAnimationManager();
            vCatapultClips = _qCatapultLevelDurations(pCatapult->m_pCatapultAnims, pManager);
            vRiderClips = _qCatapultLevelDurations(pCatapult->m_pHeroAnims, pManager);
            CAnimatedNode const* const pFrame = pCatapult->GetSceneLeaf<CAnimatedNode>();
            CAnimation const* const pRest = vCatapultClips.empty() ? nullptr : pCatapult->m_pCatapultAnims->m_ppAnimations[0];
            bFrameShowsRest = pFrame && pRest && pFrame->m_pNextAnimation == pRest;
            bWinchShowsRest = pCatapult->m_pWinchNode && pRest && pCatapult->m_pWinchNode->m_pNextAnimation == pRest;
            afFrameTime[0] = pFrame ? pFrame->m_fTime : -1.0f;
            FramesUntil(oGame, oScene, 20, [] { return false; });
            afFrameTime[1] = pFrame ? pFrame->m_fTime : -1.0f;

            // Corlan walks into the entrance; Grummet goes to the palette
            // once the catapult hands him the lead.
            CCatapultContacts oContacts;
            pCatapult->m_pOutlet = &oContacts;
            CVector3 const vEntrance = pCatapult->m_pEntranceVolume->WorldMatrix().pos;
            CVector3 const vPalette = pCatapult->m_pPaletteVolume->WorldMatrix().pos;
            pCorlan->ExtTeleport(CVector3(vEntrance.x, 0.0f, vEntrance.z), CVector3(0.0f, 0.0f, 1.0f));
            bool bGrummetSent = false;
            o.m_vStates.push_back(pCatapult->GetState());
            FramesUntil(oGame, oScene, 900, [&] {
                uint8_t const u8State = pCatapult->GetState();
                if (o.m_vStates.empty() || o.m_vStates.back() != u8State)
                    o.m_vStates.push_back(u8State);
                CSGLeaf const* const pCorlanNode = pCorlan->ExtGetMovable();
                if ((u8State == CKHkCatapult::eReception || u8State == CKHkCatapult::ePreparation) && pCorlanNode &&
                    pCatapult->m_pHero == pCorlan && pCorlanNode->m_pParent == pCatapult->m_pHotSpot->m_pNode)
                    o.m_bSeated = true;
                if (u8State == CKHkCatapult::ePreparation)
                {
                    if (!bGrummetSent)
                        pGrummet->ExtTeleport(CVector3(vPalette.x, 0.0f, vPalette.z), CVector3(-1.0f, 0.0f, 0.0f));
                    bGrummetSent = true;
                    IKHkHero const* const pPlayer = oContacts.PlayerHero();
                    o.m_bGrummetLed = o.m_bGrummetLed || pPlayer == pGrummet;
                }
                o.m_u32Turns = std::max(o.m_u32Turns, pCatapult->m_uiTurns);
                if (u8State == CKHkCatapult::eDecollage)
                {
                    o.m_bShortFlight = pCatapult->m_bShortPath != 0;
                    if (pCorlanNode)
                        o.m_fTop = std::max(o.m_fTop, pCorlanNode->WorldMatrix().pos.y);
                }
                bool const bDone = o.m_vStates.size() > 1 && u8State == CKHkCatapult::eStatique;
                if (bDone && pCorlanNode)
                {
                    o.m_vLanded = pCorlanNode->WorldMatrix().pos;
                    o.m_bReleased = !pCorlan->ExtGetDynamicControl() && !pCorlan->ExtGetAnimControl();
                    o.m_bInUseAfter = pCatapult->m_bInUse != 0;
                    o.m_bCorlanLeadsAfter = oContacts.PlayerHero() == pCorlan;
                }
                return bDone;
            });
            // Half a second later he still stands where he landed: the hero
            // took the place the flight left him at as his own.
            FramesUntil(oGame, oScene, 30, [] { return false; });
            o.m_vStanding = pCorlan->ExtGetPos();
            pCatapult->m_pOutlet = CKMecaOutlet::Services();
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();
    ExpectSteppedClock();

    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    ASSERT_TRUE(bCatapult) << "no catapult in the mechanism group, or no Corlan and Grummet";
    // The clips: the manager's own animations, with the durations written.
    EXPECT_EQ(vCatapultClips, _qCatapultLevelClipDurations(qccat::CatapultClips()));
    EXPECT_EQ(vRiderClips, _qCatapultLevelClipDurations(qccat::RiderClips()));
    EXPECT_TRUE(bFrameShowsRest) << "the frame does not show the rest clip";
    EXPECT_TRUE(bWinchShowsRest) << "the winch does not show the rest clip";
    EXPECT_GT(afFrameTime[1], afFrameTime[0] + 0.1f) << "the rest clip's time stood still";
    // The ride as a person sees it: seated, the lead handed to Grummet, the
    // winch wound its turns, the full flight over the top, and Corlan free
    // where it ends, leading again.
    std::vector<uint8_t> const vStates = {CKHkCatapult::eStatique, CKHkCatapult::eReception, CKHkCatapult::ePreparation,
                                          CKHkCatapult::eDecollage, CKHkCatapult::eStatique};
    EXPECT_EQ(o.m_vStates, vStates);
    EXPECT_TRUE(o.m_bSeated) << "Corlan was never on the seat";
    EXPECT_TRUE(o.m_bGrummetLed) << "Grummet never led while the winch wound";
    EXPECT_GE(o.m_u32Turns, qccat::c_u32Turns);
    EXPECT_FALSE(o.m_bShortFlight) << "the winding was cut short";
    EXPECT_GT(o.m_fTop, qccat::c_aafFlight[1][1] - 0.5f) << "Corlan never flew over the top";
    // The frame that ends the flight puts him on its end; his own frame,
    // free again, may carry him a step on.
    EXPECT_NEAR(o.m_vLanded.x, qccat::c_aafFlight[2][0], 0.15f);
    EXPECT_NEAR(o.m_vLanded.y, qccat::c_aafFlight[2][1], 0.15f);
    EXPECT_NEAR(o.m_vLanded.z, qccat::c_aafFlight[2][2], 0.15f);
    EXPECT_NEAR(o.m_vStanding.x, qccat::c_aafFlight[2][0], 0.5f);
    EXPECT_NEAR(o.m_vStanding.y, qccat::c_aafFlight[2][1], 0.1f) << "not on the floor";
    EXPECT_NEAR(o.m_vStanding.z, qccat::c_aafFlight[2][2], 0.5f);
    EXPECT_TRUE(o.m_bReleased) << "the catapult kept control of Corlan";
    EXPECT_FALSE(o.m_bInUseAfter);
    EXPECT_TRUE(o.m_bCorlanLeadsAfter) << "the lead did not come back to Corlan";
    EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, the first " << (vMissing.empty() ? "" : vMissing[0]);
}
