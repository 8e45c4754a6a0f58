// Flares of level objects on the software rasteriser, in the lens-flare
// kit's scene whose pipeline is the main render window's: a light lens flare
// on an omni light, drawn in the layer the object adds itself at the light's
// place and intensity; and a spawner's flare in the pipeline's own lens and
// query layers, gone one frame after a wall is inserted, when the query of
// the frame that drew the wall is read. Reviewed references beside the kit's.
#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLensFlareRuntimeHelper.h"
#include "Common/Game/qLensFlareSettingsGo.h"
#include "Common/Game/qLensFlareSpawner.h"
#include "Common/Game/qLightLensFlareGo.h"
#include "Common/Game/qOmniLightGo.h"
#include "Common/GlEngine/qGlLensFlare_testutil.h"
#include "Common/Render/qRenderModule_testutil.h"

class qCLightLensFlarePictureTest : public qCGlLensFlareTest
{
protected:
    void SetUp() override
    {
        qCGlLensFlareTest::SetUp();
        if (!HasContext())
            return;
        qCLensFlareRuntimeHelper::_ResetDefaultLayers();
        m_oView.m_pPipeline = &m_oPipeline;
        m_oWindow.m_pView = &m_oView;
        m_oEngine.m_pMainRenderWindow = &m_oWindow;
        m_oGame.GrabCamera() = m_oCamera;
        m_oScene._SetGame(&m_oGame);
    }
    void TearDown() override
    {
        if (m_bIn)
            m_oScene.RemoveLevel(m_oLevel);
        m_bIn = false;
        m_oScene._ClearGame();
        m_oEngine.m_pMainRenderWindow = nullptr;
        m_oView.m_pPipeline = nullptr;
        qCLensFlareRuntimeHelper::_ResetDefaultLayers();
        qCGlLensFlareTest::TearDown();
    }
    template <class T>
    T& Add(char const* a_szName)
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        p->SetGoName(qCTStr<char>(a_szName));
        m_oLevel.AddGameObject(*p);
        return *p;
    }
    // The kit's halo: 0.25 wide, orange, on the lens shader with the notched texture.
    void AddHalo(qCLensFlareSettingsGroup& a_ro)
    {
        auto* const p = qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass()->CreateObjectPtrT<qCHaloLensFlareSettings>();
        p->m_pMaterial = m_pLensMaterial;
        p->m_pTexture = m_pTexture;
        p->m_fSize = 0.25f;
        p->m_oColor = qCColor(1.0f, 0.7f, 0.3f, 0.9f);
        a_ro.AddSetting(*p);
    }
    void Register()
    {
        m_oScene.AddLevel(m_oLevel, true);
        m_bIn = true;
    }
    // The kit's frame, then the light lens flares' layer when there is one.
    void FrameAll(unsigned int a_uFrame, bool a_bBox)
    {
        _Frame(a_uFrame, a_bBox);
        if (qCLensRenderLayer* const p = qCLightLensFlareGo::GetSharedLayer())
            p->Render(m_oPipeline, m_oView);
    }
    // Pixels of a that are brighter in red than in b.
    static int Brighter(qSTestImage const& a_roA, qSTestImage const& a_roB)
    {
        int i = 0;
        for (int y = 0; y < c_iHeight; ++y)
            for (int x = 0; x < c_iWidth; ++x)
                i += a_roA.At(x, y)[0] > a_roB.At(x, y)[0] + 8 ? 1 : 0;
        return i;
    }

    qSEngineCallLog m_oEngineLog;
    qCTestEngine m_oEngine{m_oEngineLog};
    qSRenderCallLog m_oRenderLog;
    qCRecordingRenderWindow m_oWindow{m_oRenderLog};
    qIGame m_oGame;
    qCGameScene m_oScene;
    qCGameLevel m_oLevel;
    bool m_bIn = false;
};

TEST_F(qCLightLensFlarePictureTest, ALightLensFlareOnAnOmniLightShinesInItsOwnLayerAtTheLightsIntensity)
{
    qCOmniLightGo& rOmni = Add<qCOmniLightGo>("Omni");
    rOmni.SetInitialPos(_RightOfCentre(1.0f));
    qCLightLensFlareGo& rFlare = Add<qCLightLensFlareGo>("Flare");
    rFlare.m_oLightPtr.SetTargetName("level:Omni"_qs);
    AddHalo(rFlare.m_oLensFlare.m_oSettingsGroup);
    Register();
    qCLensRenderLayer* const pShared = qCLightLensFlareGo::GetSharedLayer();
    ASSERT_NE(pShared, nullptr);
    EXPECT_EQ(pShared->GetPipeline(), &m_oPipeline) << "added to the main render window's pipeline";
    EXPECT_EQ(pShared->m_pCamera, &m_oGame.GrabCamera());
    pShared->m_pRenderTarget = m_pTarget;

    FrameAll(0, false);
    qSTestImage const oVisible = _Picture();
    EXPECT_TRUE(qMatchesReferencePng(oVisible, std::string(Q_TEST_SOURCE_DIR) + "/testdata/LightLensFlareVisible.png",
                                     "LightLensFlareVisible"));
    // The halo at the light, as the kit's halo by hand: blue added to the grey 128 at its centre.
    EXPECT_NEAR(oVisible.At(240, 90)[2], 194, 2);

    // The same scene without the flare, and the light dimmed to nothing: the same picture.
    rFlare.m_oLensFlare.SetVisible(false);
    FrameAll(1, false);
    qSTestImage const oNone = _Picture();
    EXPECT_GT(Brighter(oVisible, oNone), 500);
    rFlare.m_oLensFlare.SetVisible(true);
    rOmni.Sc_SetDiffuseIntensity(0.0f);
    FrameAll(2, false);
    EXPECT_EQ(Brighter(_Picture(), oNone) + Brighter(oNone, _Picture()), 0) << "intensity 0 draws nothing";
    // Back to full intensity: the first picture again.
    rOmni.Sc_SetDiffuseIntensity(1.0f);
    FrameAll(3, false);
    EXPECT_EQ(Brighter(_Picture(), oVisible) + Brighter(oVisible, _Picture()), 0) << "back to the first frame";

    m_oScene.RemoveLevel(m_oLevel);
    m_bIn = false;
    EXPECT_EQ(qCLightLensFlareGo::GetSharedLayer(), nullptr);
    for (unsigned int u = 0; u < m_oPipeline.GetLayerCount(); ++u)
        EXPECT_NE(m_oPipeline.GetLayer(u), static_cast<qIRenderLayer*>(pShared)) << "out of the pipeline";
}

// The spawner's flare, drawn from a settings object of its level in the
// pipeline's lens layer with its occlusion query: full once the first query
// is read; the frame that inserts the wall still reads the open view, the
// next one the hidden count, and the flare is gone.
TEST_F(qCLightLensFlarePictureTest, ASpawnerFlareVanishesOneFrameAfterAWallIsInserted)
{
    qCLensFlareSettingsGo& rSettings = Add<qCLensFlareSettingsGo>("Flare");
    AddHalo(rSettings.m_oSettingsGroup);
    qCLensFlareSpawner& rSpawner = Add<qCLensFlareSpawner>("Spawner");
    rSpawner.m_oLensFlare.m_oSettingsPtr.SetTargetName("level:Flare"_qs);
    rSpawner.SetInitialPos(_RightOfCentre(1.0f));
    rSpawner.SetInitialRot(qCQuaternion(0.0f, 1.0f, 0.0f, 0.0f));   // facing the camera
    Register();
    ASSERT_TRUE(rSpawner.m_oLensFlare.m_oHelper.IsInLayer());
    EXPECT_EQ(rSpawner.m_oLensFlare.m_oHelper.GetPool().m_pLayer, m_pLensLayer) << "the pipeline's own lens layer";

    for (unsigned int u = 0; u < 3; ++u)
        _Frame(u, false);
    qSTestImage const oVisible = _Picture();
    EXPECT_TRUE(qMatchesReferencePng(oVisible, std::string(Q_TEST_SOURCE_DIR) + "/testdata/SpawnerFlareVisible.png",
                                     "SpawnerFlareVisible"));
    EXPECT_NEAR(oVisible.At(240, 90)[2], 194, 2);

    // The fade the spawner's flare was drawn with in a frame.
    qCQueryRenderLayerPrim const& rPrim = rSpawner.m_oLensFlare.m_oHelper.GetQueryPrim();
    auto const Fade = [&rPrim](unsigned int a_uFrame) {
        return qCLensFlareRuntimePool::ComputeFade(rPrim.m_aoSlots[qCQueryRenderLayerPrim::ReadSlot(a_uFrame)].m_fRatio);
    };
    EXPECT_EQ(Fade(2), 1.0f);
    _Frame(3, true);
    EXPECT_EQ(Fade(3), 1.0f) << "the frame of the wall reads the open view";
    _Frame(4, true);
    EXPECT_EQ(Fade(4), 0.0f);
    qSTestImage const oHidden = _Picture();
    EXPECT_TRUE(qMatchesReferencePng(oHidden, std::string(Q_TEST_SOURCE_DIR) + "/testdata/SpawnerFlareHidden.png",
                                     "SpawnerFlareHidden"));
    EXPECT_GT(Brighter(oVisible, oHidden), 500) << "gone one frame after the wall";

    // Hidden by script, it leaves the layer; shown again, it draws once more.
    rSpawner.Sc_Hide();
    EXPECT_FALSE(rSpawner.m_oLensFlare.m_oHelper.IsInLayer());
    rSpawner.Sc_Show();
    EXPECT_TRUE(rSpawner.m_oLensFlare.m_oHelper.IsInLayer());
}
