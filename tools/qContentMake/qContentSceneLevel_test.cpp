// Level 0's scene as the program plays it: the game file and level 0
// through the bridge start the stage's skippable scene at level start. Run
// to its end, the bands fade in, the camera switches to the level's fix
// track and back, the sequence's text box shows the two lines of
// "KTexts~GAM" in English, the picture's billboard joins the back scene,
// fades out and leaves it, and the particle bloc plays; started again in
// French, the box shows the French lines. Nothing asked for is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the test kits read the paths it defines
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Ui/qUi_testutil.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKSekens.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"
#include "K/KServices/KServiceCinematic/CKScreenCinematicBlocs.h"
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"
#include "K/Projects/MainCommon/KMain.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4PlayGs.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentScene.h"
#include "tools/qContentMake/qContentTexts.h"

namespace
{
CKCinematicScene* _qSceneLevelScene()
{
    CKSrvCinematic* const p = g_pYellowPages ? g_pYellowPages->GetServiceCinematic() : nullptr;
    unsigned uCount = 0;
    CKCinematicScene** const pp = p ? p->GetSceneList(uCount) : nullptr;
    return pp && uCount == 1 ? pp[0] : nullptr;
}

unsigned _qSceneLevelCameraId()
{
    CKSrvCamera const* const p = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    return p && p->m_pActiveCamera ? p->m_pActiveCamera->GetClassID() : 0;
}

// The text box's words as shown, spaces between them.
std::u16string _qSceneLevelBoxText(IKNode2d const* a_pBox)
{
    auto const* pText = dynamic_cast<CText2d const*>(a_pBox);
    std::u16string s;
    for (uint32_t u = 0; pText && u < pText->m_u32TextLength; ++u)
        s.push_back(pText->m_awText[u] ? char16_t(pText->m_awText[u]) : u' ');
    return s;
}

// What one frame of the scene showed.
struct SSceneLevelFrame
{
    bool m_bPlaying = false;
    unsigned m_uCamera = 0;
    bool m_bBoxShown = false;
    std::u16string m_sBox;
    bool m_bPictureShown = false;  // in the back scene
    unsigned m_uPictureAlpha = 0;
    unsigned m_uBandAlpha = 0;
    bool m_bParticleActive = false;
    bool m_bParticlePlayed = false;
};

// The distinct values of a_Get over the frames, in the order first seen.
template <class T, class F>
std::vector<T> _qSceneLevelChanges(std::vector<SSceneLevelFrame> const& a_v, F const& a_Get)
{
    std::vector<T> vOut;
    for (SSceneLevelFrame const& r : a_v)
        if (vOut.empty() || !(vOut.back() == a_Get(r)))
            vOut.push_back(a_Get(r));
    return vOut;
}

std::u16string _qSceneLevelU16(char const* a_szUtf8)
{
    std::u16string s;
    for (unsigned char const* p = reinterpret_cast<unsigned char const*>(a_szUtf8); *p;)
    {
        char32_t c = *p++;
        int iMore = c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= iMore == 2 ? 0x0F : iMore == 1 ? 0x1F : 0x7F;
        for (; iMore > 0 && *p; --iMore)
            c = (c << 6) | (*p++ & 0x3F);
        s.push_back(char16_t(c));
    }
    return s;
}
}  // namespace

class qCContentSceneLevelTest : public qCContentLevelTest
{
protected:
    template <class F>
    bool FramesUntil(qCZ4Game& a_roGame, qCZ4GameScene& a_roScene, unsigned int a_uMax, bool a_bPaced, F const& a_fnDone)
    {
        // The game engine keeps the clock's time: paced frames are a sixtieth of a second apart.
        m_uFrameSleepMs = a_bPaced ? 17 : 0;
        return qCContentLevelTest::FramesUntil(a_roGame, a_roScene, a_uMax, a_fnDone);
    }

    // Paced frames until the scene ends (at most 20 s), one record each.
    bool RecordScene(qCZ4Game& a_roGame, qCZ4GameScene& a_roScene, std::vector<SSceneLevelFrame>& a_rv)
    {
        CKCinematicScene* const pScene = _qSceneLevelScene();
        CManager2d* const pManager = g_pYellowPages ? g_pYellowPages->GetManager2d() : nullptr;
        if (!pScene || pScene->m_u32LinkCount != 4 || !pManager || !pManager->m_pTextBoxScene)
            return false;
        auto const* pPicture = dynamic_cast<CKDisplayPictureCinematicBloc const*>(pScene->m_ppLinks[3]);
        IKCinematicElement const* const pParticle = pScene->m_ppLinks[2];
        CKSrvCinematic const* const pService = g_pYellowPages->GetServiceCinematic();
        if (!pPicture || !pPicture->m_pPicture || !pParticle || !pService->m_pBandA)
            return false;
        return FramesUntil(a_roGame, a_roScene, 1200, true, [&] {
            SSceneLevelFrame r;
            r.m_bPlaying = pScene->IsPlaying();
            r.m_uCamera = _qSceneLevelCameraId();
            IKNode2d const* const pBox = pManager->m_pTextBoxScene->GetNode(0);
            r.m_bBoxShown = pBox && pBox->IsEnabled();
            r.m_sBox = r.m_bBoxShown ? _qSceneLevelBoxText(pBox) : std::u16string();
            r.m_bPictureShown = pPicture->m_pPicture->GetOwner() == pManager->m_pBackScene;
            r.m_uPictureAlpha = pPicture->m_pPicture->m_Color.a;
            r.m_uBandAlpha = pService->m_pBandA->m_Color.a;
            r.m_bParticleActive = pParticle->IsActive();
            r.m_bParticlePlayed = (pParticle->m_u32Flags & IKCinematicElement::ePlayed) != 0;
            a_rv.push_back(r);
            return !r.m_bPlaying;
        });
    }
};

TEST_F(qCContentSceneLevelTest, TheStageStartsTheSceneAtLevelStartAndItRunsToItsEndInBothLanguages)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bStarted = false, bEnglishRun = false, bFrenchRun = false;
    std::vector<SSceneLevelFrame> vEnglish, vFrench;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        // Nothing starts the scene but the stage, once the level is there.
        bStarted = FramesUntil(oGame, oScene, 600, false, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0 &&
                   _qSceneLevelScene() && _qSceneLevelScene()->IsPlaying();
        });
        if (bStarted)
        {
            bEnglishRun = RecordScene(oGame, oScene, vEnglish);
            CKCoreManager* const pCore = g_pYellowPages->GetCoreManager();
            CKSrvCinematic* const pService = g_pYellowPages->GetServiceCinematic();
            if (bEnglishRun && pCore && pService)
            {
                pCore->ChangeCurrentLanguage(1, true);
                pService->StartCinematic(_qSceneLevelScene());
                bFrenchRun = RecordScene(oGame, oScene, vFrench);
            }
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();

    ASSERT_TRUE(bStarted) << "level 0 was not loaded, or its stage did not start its scene";
    ASSERT_TRUE(bEnglishRun) << "the scene, its blocs or its 2D objects are missing, or it did not end";
    ASSERT_TRUE(bFrenchRun) << "the scene did not run to its end again";
    struct
    {
        std::vector<SSceneLevelFrame> const* m_pv;
        char const* m_szFirst;
        char const* m_szSecond;
    } const aCases[] = {
        {&vEnglish, "The gate opens at dawn.", "Keep the gems safe."},
        {&vFrench, "La porte s’ouvre à l’aube.", "Gardez les gemmes à l’abri."},
    };
    for (auto const& c : aCases)
    {
        std::vector<SSceneLevelFrame> const& v = *c.m_pv;
        ASSERT_GE(v.size(), 2u);
        // The box: the two lines in turn from the scene's start, then hidden.
        EXPECT_EQ(_qSceneLevelChanges<std::u16string>(v, [](SSceneLevelFrame const& r) { return r.m_sBox; }),
                  (std::vector<std::u16string>{_qSceneLevelU16(c.m_szFirst), _qSceneLevelU16(c.m_szSecond), u""}))
            << c.m_szFirst;
        // The camera: the fix track (class 6) while its bloc holds it, then the level's own again.
        std::vector<unsigned> const vCameras =
            _qSceneLevelChanges<unsigned>(v, [](SSceneLevelFrame const& r) { return r.m_uCamera; });
        ASSERT_GE(vCameras.size(), 1u);
        EXPECT_NE(std::find(vCameras.begin(), vCameras.end(), 6u), vCameras.end()) << c.m_szFirst;
        EXPECT_NE(vCameras.back(), 6u) << c.m_szFirst << ": the scene's camera outlived it";
        // The picture: off, in the back scene once the lines are over, out at the end.
        EXPECT_EQ(_qSceneLevelChanges<bool>(v, [](SSceneLevelFrame const& r) { return r.m_bPictureShown; }),
                  (std::vector<bool>{false, true, false}))
            << c.m_szFirst;
        std::vector<unsigned> vAlphas;
        for (SSceneLevelFrame const& r : v)
            if (r.m_bPictureShown)
                vAlphas.push_back(r.m_uPictureAlpha);
        ASSERT_FALSE(vAlphas.empty());
        EXPECT_EQ(vAlphas.front(), 255u) << "shown opaque";
        EXPECT_LT(vAlphas.back(), vAlphas.front()) << "faded out";
        for (size_t u = 1; u < vAlphas.size(); ++u)
            EXPECT_LE(vAlphas[u], vAlphas[u - 1]) << "frame " << u << " of the picture";
        // The bands come in (their alpha rises) while the scene plays.
        unsigned uBandMax = 0;
        for (SSceneLevelFrame const& r : v)
            uBandMax = std::max(uBandMax, r.m_uBandAlpha);
        EXPECT_GT(uBandMax, 128u) << c.m_szFirst;
        // The particle burst ended as it started, and counts as played.
        for (SSceneLevelFrame const& r : v)
            EXPECT_FALSE(r.m_bParticleActive) << c.m_szFirst;
        EXPECT_TRUE(v.back().m_bParticlePlayed) << c.m_szFirst;
        EXPECT_FALSE(v.back().m_bPlaying);
    }
    EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, first: " << (vMissing.empty() ? "" : vMissing[0]);
}
