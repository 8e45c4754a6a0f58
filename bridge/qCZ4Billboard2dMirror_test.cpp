// The 2D mirror: which of the game engine's 2D nodes become quads, where and
// in which order, as the mirror's window draws them through a recording 2D
// module (a 640 x 360 game desktop over a 16:9 game-engine screen); its
// window's place among the game layers; and what a person sees of it on the
// software rasteriser.
#include "bridge/qCZ4Billboard2dMirror.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Engine/qGameUiDesktop.h"
#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUIWindowMgr.h"
#include "Common/Ui/qUi_testutil.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/2d/CBillboardList2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/KTest2d.h"
#include "K/KServices/KServiceCinematic/KTestCinematic.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"
#include "SceneLib/world/LpTestTextures.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Game.h"

namespace
{
// A billboard of the test: position, size, anchors (1: centre), stretch,
// colour, enabled.
struct qSZ4MirrorBoard
{
    float m_fX, m_fY, m_fW, m_fH;
    uint8_t m_u8H = 1, m_u8V = 1;
    bool m_bStretch = true;
    CColor m_Color{0, 0, 0, 255};
    bool m_bEnabled = true;
};

void Z4MirrorSetUp(CBillboard2d& a_r, qSZ4MirrorBoard const& a_o)
{
    a_r.m_vPos = CVector2{a_o.m_fX, a_o.m_fY};
    a_r.SetBillboardSize(CVector2{a_o.m_fW, a_o.m_fH});
    a_r.m_u8HAnchor = a_o.m_u8H;
    a_r.m_u8VAnchor = a_o.m_u8V;
    a_r.m_bStretch = a_o.m_bStretch;
    a_r.SetColor(a_o.m_Color);
    a_r.m_u8Flags = a_o.m_bEnabled ? IKNode2d::c_u8Enabled : 0;
}

// The game engine's 2D manager on a 320 x 180 screen with a back and a main
// scene of the test's; the UI test's desktop holding a 640 x 360 game
// desktop with the game's layers.
class qCZ4Billboard2dMirrorTest : public qCUiTest
{
protected:
    qCZ4Billboard2dMirrorTest() : m_o2dWorld(320, 180)
    {
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        m_pGameDesktop->SetSize(640, 360, true);
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
        m_oGame.m_pGameDesktop = m_pGameDesktop;
        if (m_o2dWorld.m_pManager)
        {
            m_o2dWorld.m_pManager->m_pBackScene = &m_oBack;
            m_o2dWorld.m_pManager->m_pMainScene = &m_oMain;
        }
    }
    ~qCZ4Billboard2dMirrorTest() override
    {
        m_oMirror.Destroy();
        EmptyScenes();
    }
    void EmptyScenes()
    {
        for (CScene2d* p : {&m_oBack, &m_oMain})
            while (!p->IsEmpty())
                p->RemoveNode(0u);
        m_oBack.Enable();
        m_oMain.Enable();
    }
    CBillboard2d& Board(CScene2d& a_roScene, qSZ4MirrorBoard const& a_o)
    {
        m_vpBoards.push_back(std::make_unique<CBillboard2d>());
        CBillboard2d& r = *m_vpBoards.back();
        Z4MirrorSetUp(r, a_o);
        a_roScene.AddNode(&r);
        return r;
    }
    // The rectangles the mirror's window draws, in drawing order.
    std::vector<std::string> Drawn()
    {
        m_oLog.m_vLines.clear();
        Draw();
        std::vector<std::string> v;
        for (std::string const& s : m_oLog.m_vLines)
            if (s.rfind("rect ", 0) == 0)
                v.push_back(s);
        return v;
    }

    kgl::C2dWorld m_o2dWorld;
    CScene2d m_oBack, m_oMain;
    std::vector<std::unique_ptr<CBillboard2d>> m_vpBoards;
    qCGameUiDesktop* m_pGameDesktop = nullptr;
    qCZ4Game m_oGame;
    qCZ4Billboard2dMirror m_oMirror;
};

TEST_F(qCZ4Billboard2dMirrorTest, EnabledPlainBillboardsOfTheBackThenTheMainSceneBecomeQuads)
{
    ASSERT_TRUE(m_o2dWorld.Ready());
    ASSERT_TRUE(m_oMirror.Create(m_oGame));
    CTexture* const pTexture = CTexture::Of(LpTestRasterlessTexture("picture", nullptr));
    CText2d oText;
    oText.m_u8Flags = IKNode2d::c_u8Enabled;
    CBillboardList2d oList;
    oList.m_u8Flags = IKNode2d::c_u8Enabled;
    qSZ4MirrorBoard const oLowerHalf{0.5f, 0.25f, 1.0f, 0.5f, 1, 1, true, CColor{0, 0, 0, 128}};
    struct
    {
        char const* m_szWhat;
        std::function<void()> m_fnFill;
        std::vector<std::string> m_vDrawn;
    } const aCases[] = {
        {"a half-alpha black billboard over the lower half", [&] { Board(m_oBack, oLowerHalf); },
         {"rect 0.00 180.00 640.00 180.00 (0.00 0.00 0.00 0.50)"}},
        {"the main scene's quads after every back-scene quad, each scene in its order",
         [&] {
             Board(m_oMain, {0.25f, 0.75f, 0.5f, 0.5f, 1, 1, true, CColor{255, 0, 0, 255}});
             Board(m_oBack, {0.0f, 1.0f, 0.25f, 0.5f, 0, 0, true, CColor{0, 255, 0, 255}});
             Board(m_oMain, {1.0f, 0.0f, 0.5f, 0.25f, 2, 2, true, CColor{0, 0, 255, 51}});
             Board(m_oBack, {0.5f, 0.5f, 0.5f, 0.5f, 1, 1, true, CColor{255, 255, 255, 255}});
         },
         {"rect 0.00 0.00 160.00 180.00 (0.00 1.00 0.00 1.00)", "rect 160.00 90.00 320.00 180.00 (1.00 1.00 1.00 1.00)",
          "rect 0.00 0.00 320.00 180.00 (1.00 0.00 0.00 1.00)", "rect 320.00 270.00 320.00 90.00 (0.00 0.00 1.00 0.20)"}},
        {"a disabled billboard", [&] { Board(m_oBack, {0.5f, 0.5f, 1, 1, 1, 1, true, {}, false}); }, {}},
        {"a billboard of a disabled scene",
         [&] {
             Board(m_oMain, oLowerHalf);
             m_oMain.Disable();
         },
         {}},
        {"a textured billboard",
         [&] {
             CBillboard2d& r = Board(m_oBack, oLowerHalf);
             r.m_pBrush = Lt2dBrushCreate();
             ASSERT_TRUE(r.SetTexture(pTexture));
         },
         {}},
        {"a text and a billboard list",
         [&] {
             m_oBack.AddNode(&oText);
             m_oMain.AddNode(&oList);
         },
         {}},
        {"0.2 x 0.1 without stretch on 16:9 is 0.1125 wide",
         [&] { Board(m_oMain, {0.0f, 1.0f, 0.2f, 0.1f, 0, 0, false, CColor{0, 0, 0, 255}}); },
         {"rect 0.00 0.00 72.00 36.00 (0.00 0.00 0.00 1.00)"}},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        c.m_fnFill();
        m_oMirror.Update();
        EXPECT_EQ(Drawn(), c.m_vDrawn);
        EmptyScenes();
        m_vpBoards.clear();
    }
    m_oMirror.Update();
    EXPECT_TRUE(Drawn().empty());
    LwTextureDestroy(pTexture);
}

TEST_F(qCZ4Billboard2dMirrorTest, ABillboardRemovedFromItsSceneIsGoneTheNextFrame)
{
    ASSERT_TRUE(m_o2dWorld.Ready());
    ASSERT_TRUE(m_oMirror.Create(m_oGame));
    CBillboard2d& r = Board(m_oBack, {0.5f, 0.25f, 1.0f, 0.5f, 1, 1, true, CColor{0, 0, 0, 128}});
    m_oMirror.Update();
    EXPECT_EQ(Drawn().size(), 1u);
    m_oBack.RemoveNode(&r);
    EXPECT_EQ(Drawn().size(), 1u) << "the frame's quads stay until the next update";
    m_oMirror.Update();
    EXPECT_TRUE(Drawn().empty());
}

// A scene list from bad data that loops back is walked once, no further than
// the scene's count.
TEST_F(qCZ4Billboard2dMirrorTest, ALoopingSceneListIsWalkedNoFurtherThanItsCount)
{
    ASSERT_TRUE(m_o2dWorld.Ready());
    CBillboard2d& rFirst = Board(m_oBack, {0.25f, 0.5f, 0.5f, 1.0f, 1, 1, true, CColor{255, 0, 0, 255}});
    CBillboard2d& rSecond = Board(m_oBack, {0.75f, 0.5f, 0.5f, 1.0f, 1, 1, true, CColor{0, 0, 255, 255}});
    rSecond.m_pNext = &rFirst;
    m_oMirror.Update();
    rSecond.m_pNext = nullptr;
    ASSERT_EQ(m_oMirror.GetQuads().GetLength(), 2u);
    EXPECT_EQ(m_oMirror.GetQuads()[0].m_cColor.m_fR, 1.0f);
    EXPECT_EQ(m_oMirror.GetQuads()[1].m_cColor.m_fB, 1.0f);
}

// One window, first (lowest) of the game layer "InGame", covering it; none
// without the game's desktop; gone at Destroy. No 2D manager, or one whose
// screen has no aspect yet, gives no quads.
TEST_F(qCZ4Billboard2dMirrorTest, OneFullWindowUnderTheGameLayersOthersAndNothingWithoutItsSources)
{
    qCUIWindow* const pLayer = m_pGameDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::InGame));
    qCUIWindow* const pEarlier = pLayer->AddWindow();
    ASSERT_TRUE(m_oMirror.Create(m_oGame));
    qCUIWindow* const pWindow = m_oMirror.GetWindow();
    ASSERT_NE(pWindow, nullptr);
    EXPECT_EQ(pWindow->m_pParent, pLayer);
    EXPECT_EQ(pLayer->GetFirstChild(), pWindow);
    EXPECT_EQ(pWindow->GetNextSibling(), pEarlier);
    EXPECT_EQ(pWindow->GetWidth(), 640);
    EXPECT_EQ(pWindow->GetHeight(), 360);
    EXPECT_FALSE(pWindow->HasFlag(qCUIWindow::c_uFlagReceiveMouse));
    EXPECT_TRUE(m_oMirror.Create(m_oGame));
    EXPECT_EQ(m_oMirror.GetWindow(), pWindow) << "a second Create builds no second window";

    Board(m_oBack, {0.5f, 0.25f, 1.0f, 0.5f, 1, 1, false, CColor{0, 0, 0, 128}});
    m_oMirror.Update(nullptr, nullptr);
    EXPECT_EQ(m_oMirror.GetQuads().GetLength(), 0u);
    float const fAspect = m_o2dWorld.m_pManager->m_fAspect;
    m_o2dWorld.m_pManager->m_fAspect = 0.0f;
    m_oMirror.Update();
    EXPECT_EQ(m_oMirror.GetQuads().GetLength(), 0u) << "no width without an aspect";
    m_o2dWorld.m_pManager->m_fAspect = fAspect;
    m_oMirror.Update();
    EXPECT_EQ(m_oMirror.GetQuads().GetLength(), 1u);

    m_oMirror.Destroy();
    EXPECT_FALSE(m_oMirror.IsCreated());
    EXPECT_EQ(pLayer->GetFirstChild(), pEarlier);
    EXPECT_EQ(pEarlier->GetNextSibling(), nullptr);

    qCZ4Game oNoDesktop;
    qCZ4Billboard2dMirror oMirror;
    EXPECT_FALSE(oMirror.Create(oNoDesktop));
    EXPECT_FALSE(oMirror.IsCreated());
}

// ---- The cinematic service's bands ------------------------------------------------------

namespace
{
class qCZ4MirrorCinematicClock : public IKTime
{
public:
    explicit qCZ4MirrorCinematicClock(float a_fDelta)
    {
        m_i32State = eRunning;
        m_afDeltas[eGame] = a_fDelta;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    void Update() override {}
};

// The 2D manager's back scene is the cinematic service's picture scene; the
// service holds bands A and B and the fade band (a full-screen billboard).
class qCZ4Billboard2dMirrorCinematicTest : public qCZ4Billboard2dMirrorTest
{
protected:
    ~qCZ4Billboard2dMirrorCinematicTest() override
    {
        // The world owns the billboards: out of the scenes before it goes.
        EmptyScenes();
    }
    // The service loaded with its three billboards, each enabled, anchored
    // at its centre and stretched; the fade band covers the screen.
    bool Install(CKCinematicScene* a_pScene)
    {
        m_pService = m_W.Make<CKSrvCinematic>(CKSrvCinematic::c_uIdent);
        m_pService->InitializeService();
        for (CBillboard2d** pp : {&m_pA, &m_pB, &m_pFade})
        {
            *pp = m_W.Make<CBillboard2d>(CBillboard2d::c_uIdent);
            Z4MirrorSetUp(**pp, {0.5f, 0.5f, 1.0f, 1.0f});
        }
        kcin::SBytes data;
        data.U32(1).U32(m_W.Handle(a_pScene));
        data.U32(m_W.Handle(m_pA)).U32(m_W.Handle(m_pB)).U32(m_W.Handle(m_pFade)).U32(0).U32(0);
        return m_W.Load(m_pService, data) == 1;
    }
    // Which of the service's billboards the back scene holds, in its order.
    std::string Picture() const
    {
        std::string s;
        for (unsigned int u = 0; u < m_oBack.Count(); ++u)
        {
            IKNode2d const* const p = m_oBack.GetNode(u);
            s += p == m_pA ? 'A' : p == m_pB ? 'B' : p == m_pFade ? 'F' : '?';
        }
        return s;
    }

    kcin::CCinematicWorld m_W{m_o2dWorld.m_W.m_World};
    CKSrvCinematic* m_pService = nullptr;
    CBillboard2d* m_pA = nullptr;
    CBillboard2d* m_pB = nullptr;
    CBillboard2d* m_pFade = nullptr;
};
} // namespace

// A scene in start mode 3 (the fade band over the picture, fading out while
// the bands stay): the band window stands for bands A and B, so the mirror
// draws the fade band's quad alone, frame after frame; the same scene seen
// without the service draws all three.
TEST_F(qCZ4Billboard2dMirrorCinematicTest, WhileAFadeBandStartFadesInOnlyTheFadeBandIsDrawn)
{
    ASSERT_TRUE(m_o2dWorld.Ready());
    ASSERT_TRUE(m_oMirror.Create(m_oGame));
    CKCinematicScene* const pScene = m_W.Scene({m_W.Bloc("bloc", 0)}, 1);
    pScene->m_u8BandFlags = uint8_t(CKCinematicScene::eBandsOn | (3 << 1));
    pScene->m_u32BandColour = 0xFF1E140A;   // red 10, green 20, blue 30
    pScene->m_fBandHeight = 0.2f;
    pScene->m_fFadeBandTime = 0.4f;         // half of it to clear the picture
    ASSERT_TRUE(Install(pScene));
    ASSERT_EQ(qCZ4Bridge::GetKSrvCinematic(), m_pService);

    qCZ4MirrorCinematicClock oClock(0.1f);
    pScene->StartCinematic();
    char const* const aszFade[] = {"1.00", "0.50", "0.00"};
    for (unsigned int u = 0; u < 3; ++u)
    {
        SCOPED_TRACE("frame " + std::to_string(u));
        if (u > 0)
            m_pService->Update(&oClock);
        ASSERT_EQ(Picture(), "FAB") << "the bands are in the picture scene";
        m_oMirror.Update();
        EXPECT_EQ(Drawn(), std::vector<std::string>{std::string("rect 0.00 0.00 640.00 360.00 (0.04 0.08 0.12 ") +
                                                    aszFade[u] + ")"});
    }
    m_oMirror.Update(m_o2dWorld.m_pManager, nullptr);
    EXPECT_EQ(Drawn().size(), 3u) << "without the service nothing names the bands";
    pScene->ResetCinematicDataWhenServiceStopped();
}

// ---- On the software rasteriser ------------------------------------------------------

// 320 x 180: an opaque background of eight colours (two rows of four
// blocks) below the game desktop, the mirror's half-alpha black billboard
// over the lower half, and a HUD-layer picture in the lower left above it.
class qCZ4Billboard2dMirrorPictureTest : public qCGl2dModuleTest
{
protected:
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        if (!HasContext())
            return;
        m_p2dWorld = std::make_unique<kgl::C2dWorld>(320, 180);
        m_pMgr = std::make_unique<qCUIWindowMgr>();
        m_pDesktop = m_pMgr->_AddDesktop(nullptr);
        m_pDesktop->SetSize(c_iWidth, c_iHeight, true);
        m_pBackground = m_pDesktop->AddPicture();
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        m_pGameDesktop->SetSize(c_iWidth, c_iHeight, true);
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
        m_oGame.m_pGameDesktop = m_pGameDesktop;
        if (m_p2dWorld->m_pManager)
            m_p2dWorld->m_pManager->m_pBackScene = &m_oBack;
    }
    void TearDown() override
    {
        if (HasContext())
        {
            m_oMirror.Destroy();
            while (!m_oBack.IsEmpty())
                m_oBack.RemoveNode(0u);
            m_o2d.Flush2DTextureBuffer();
            m_pMgr->_RemoveDesktop(*m_pDesktop);
            m_pMgr->FreeModuleResources();
            m_pMgr.reset();
            m_p2dWorld.reset();
        }
        qCGl2dModuleTest::TearDown();
    }

    std::unique_ptr<kgl::C2dWorld> m_p2dWorld;
    std::unique_ptr<qCUIWindowMgr> m_pMgr;
    qCUIDesktop* m_pDesktop = nullptr;
    qCUIPicture* m_pBackground = nullptr;
    qCGameUiDesktop* m_pGameDesktop = nullptr;
    CScene2d m_oBack;
    CBillboard2d m_oBoard;
    qCZ4Game m_oGame;
    qCZ4Billboard2dMirror m_oMirror;
};

TEST_F(qCZ4Billboard2dMirrorPictureTest, TheHalfAlphaBlackQuadDarkensTheLowerHalfUnderTheHud)
{
    if (!HasContext())
        return;
    ASSERT_TRUE(m_p2dWorld->Ready());
    ASSERT_EQ(c_iWidth, 320);
    ASSERT_EQ(c_iHeight, 180);
    std::vector<qCColor4u> const vBlocks = {
        qCColor4u(200, 40, 40, 255),  qCColor4u(40, 200, 40, 255),  qCColor4u(40, 40, 200, 255),
        qCColor4u(220, 220, 60, 255), qCColor4u(60, 220, 220, 255), qCColor4u(220, 60, 220, 255),
        qCColor4u(250, 250, 250, 255), qCColor4u(120, 90, 30, 255)};
    m_pBackground->SetTexture(&Texture(4, 2, vBlocks));
    m_pBackground->_SetPosition(qCInt2(0, 0));
    m_pBackground->SetSize(c_iWidth, c_iHeight, true);
    qCUIWindow* const pHudLayer = m_pGameDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::InGameTopHud));
    qCUIPicture* const pHud = pHudLayer->AddPicture();
    pHud->SetTexture(&Texture(1, 1, {qCColor4u(255, 160, 0, 255)}));
    pHud->_SetPosition(qCInt2(16, 120));
    pHud->SetSize(64, 32, true);

    ASSERT_TRUE(m_oMirror.Create(m_oGame));
    Z4MirrorSetUp(m_oBoard, {0.5f, 0.25f, 1.0f, 0.5f, 1, 1, true, CColor{0, 0, 0, 128}});
    m_oBack.AddNode(&m_oBoard);
    m_oMirror.Update();

    m_oStates.SetClearColor(qColors::Black);
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    qCUiDrawer oDrawer;
    oDrawer.m_oUiClip = qCIntRect(0, 0, c_iWidth, c_iHeight);
    m_pDesktop->DrawWithChildren(oDrawer);
    m_o2d.Flush2DTextureBuffer();

    // Blocks of 80 x 90; the lower row kept at 1 - 128/255 of itself; the
    // HUD picture untouched.
    qSTestImage oExpected = qSTestImage::Filled(c_iWidth, c_iHeight, 0, 0, 0);
    float const fKept = 1.0f - 128.0f / 255.0f;
    for (int y = 0; y < c_iHeight; ++y)
        for (int x = 0; x < c_iWidth; ++x)
        {
            qCColor4u const& c = vBlocks[size_t((y / 90) * 4 + x / 80)];
            float const f = y >= 90 ? fKept : 1.0f;
            auto const Kept = [f](uint8_t a_u) { return uint8_t(float(a_u) * f + 0.5f); };
            oExpected.Set(x, y, Kept(c.m_u8R), Kept(c.m_u8G), Kept(c.m_u8B));
            if (x >= 16 && x < 80 && y >= 120 && y < 152)
                oExpected.Set(x, y, 255, 160, 0);
        }
    EXPECT_TRUE(FrameIs(oExpected, "Z4Billboard2dMirror"));
}
} // namespace
