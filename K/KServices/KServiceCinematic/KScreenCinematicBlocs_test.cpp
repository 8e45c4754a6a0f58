// The screen blocs: a picture's fades and move on the picture scene, a
// video's calls to the host around it, and a Flash interface's state
// machine around its sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "K/KCore/CKSekens.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/KTest2d.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"
#include "K/KModules/KIL/KTestInput.h"
#include "K/KServices/KServiceCinematic/CKScreenCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/KTestBlocs.h"
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"

using namespace kcin;
using namespace kbloctest;

namespace
{
constexpr uint32_t c_u32ScreenFlow = IKCinematicElement::eUpdated | IKCinematicElement::eFollowsLinks;
constexpr float c_fScreenNaN = std::numeric_limits<float>::quiet_NaN();
using ScreenLog = std::vector<std::string>;

// ---- Picture --------------------------------------------------------------------------

class CPictureBlocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_2d.Ready());
        m_2d.m_pManager->m_pBackScene = &m_Picture;
        m_pBillboard = m_W.Make<CBillboard2d>(CBillboard2d::c_uIdent);
        m_pBloc = m_W.Make<CKDisplayPictureCinematicBloc>(CKDisplayPictureCinematicBloc::c_uIdent);
        m_W.Scene({m_pBloc}, 1);
        m_pBloc->m_pPicture = m_pBillboard;
        m_pBloc->m_Color = CColor{10, 20, 30, 77};
        m_pBloc->m_fWidth = 0.5f;
        m_pBloc->m_fHeight = 0.25f;
    }
    void TearDown() override
    {
        while (!m_Picture.IsEmpty())
        {
            m_Picture.RemoveNode(0u);
        }
        m_2d.m_pManager->m_pBackScene = nullptr;
    }
    bool Shown() const { return m_Picture.Count() == 1 && m_Picture.GetNode(0) == m_pBillboard; }

    kgl::C2dWorld m_2d{1280, 720};
    CCinematicWorld m_W{m_2d.m_W.m_World};
    CScene2d m_Picture;
    CBlocClock m_Clock;
    CBillboard2d* m_pBillboard = nullptr;
    CKDisplayPictureCinematicBloc* m_pBloc = nullptr;
};

TEST_F(CPictureBlocTest, FadesShowHoldAndFadeOutToTheEnd)
{
    struct SRow
    {
        char const* m_szName;
        uint8_t m_u8A, m_u8B, m_u8C;
        float m_fFade, m_fHold;
        std::vector<int> m_Alphas;  // the billboard's alpha after each update; the bloc ends in the last
    };
    SRow const aRows[] = {
        // S = |2B - A - C| / T = 255 a second: 31.875 an update at 0.125 s.
        {"A 0, B 255, C 255, T 1, H 0", 0, 255, 255, 1.0f, 0.0f,
         {0, 0, 31, 63, 95, 127, 159, 191, 223, 255}},
        // Hold 0.25 s: two more updates held.
        {"hold 0.25", 0, 255, 255, 1.0f, 0.25f, {0, 0, 0, 0, 31, 63, 95, 127, 159, 191, 223, 255}},
        // S = |2*0 - 200 - 0| / 0.5 = 400 a second: 50 an update, down from 200.
        {"A 200, B 0, C 0, T 0.5", 200, 0, 0, 0.5f, 0.0f, {200, 200, 150, 100, 50, 0}},
        {"no fade time snaps", 0, 128, 255, 0.0f, 0.0f, {0, 0, 255}},
        {"fade time no number snaps", 0, 128, 255, c_fScreenNaN, 0.0f, {0, 0, 255}},
    };
    for (SRow const& row : aRows)
    {
        m_pBloc->m_u8AlphaA = row.m_u8A;
        m_pBloc->m_u8AlphaB = row.m_u8B;
        m_pBloc->m_u8AlphaC = row.m_u8C;
        m_pBloc->m_fFadeTime = row.m_fFade;
        m_pBloc->m_fHoldTime = row.m_fHold;
        m_pBloc->m_u32Flags = c_u32ScreenFlow;
        m_pBloc->StartElement();
        EXPECT_TRUE(Shown()) << row.m_szName;
        EXPECT_EQ(m_pBillboard->m_Color.a, row.m_u8A) << row.m_szName << ": shows at A";
        EXPECT_EQ(m_pBillboard->m_vSize.x, 0.5f) << row.m_szName;
        EXPECT_EQ(m_pBillboard->m_vSize.y, 0.25f) << row.m_szName;
        ScreenLog alphas;
        for (size_t i = 0; i < row.m_Alphas.size() + 3 && m_pBloc->IsActive(); ++i)
        {
            m_Clock.Step(0.125f);
            m_pBloc->UpdateElement(&m_Clock);
            alphas.push_back(std::to_string(m_pBillboard->m_Color.a));
            EXPECT_EQ((std::vector<int>{m_pBillboard->m_Color.r, m_pBillboard->m_Color.g, m_pBillboard->m_Color.b}),
                      (std::vector<int>{10, 20, 30}))
                << row.m_szName << ": the level data's red, green and blue";
        }
        ScreenLog expected;
        for (int i : row.m_Alphas)
        {
            expected.push_back(std::to_string(i));
        }
        EXPECT_EQ(alphas, expected) << row.m_szName;
        EXPECT_FALSE(m_pBloc->IsActive()) << row.m_szName;
        EXPECT_TRUE(Shown()) << row.m_szName << ": kept on screen without bit 10";
        m_Picture.RemoveNode(0u);
    }
}

TEST_F(CPictureBlocTest, NoFadeTimeSnapsEvenInAFrameWithoutTime)
{
    for (float fFade : {0.0f, -1.0f, c_fScreenNaN})
    {
        m_pBloc->m_u8AlphaA = 0;
        m_pBloc->m_u8AlphaB = 100;
        m_pBloc->m_u8AlphaC = 200;
        m_pBloc->m_fFadeTime = fFade;
        m_pBloc->m_u32Flags = c_u32ScreenFlow;
        m_pBloc->StartElement();
        for (int i = 0; i < 3 && m_pBloc->IsActive(); ++i)
        {
            m_Clock.Step(0.0f);  // a paused game: no time passes
            m_pBloc->UpdateElement(&m_Clock);
        }
        EXPECT_FALSE(m_pBloc->IsActive()) << fFade;
        EXPECT_EQ(m_pBillboard->m_Color.a, 200) << fFade;
        EXPECT_EQ(m_pBloc->m_afCurrent[3], 200.0f) << fFade << ": a number, the target";
        m_Picture.RemoveNode(0u);
    }
}

TEST_F(CPictureBlocTest, MoveStopsAtTheEndAndBit10RemovesThePicture)
{
    struct SRow
    {
        char const* m_szName;
        float m_fMove, m_fDelta;
        int m_iEndsAt;
    };
    SRow const aRows[] = {
        {"M 2 at 0.125 s", 2.0f, 0.125f, 17},
        {"M 2 at 0.3 s: the last step stops on the end", 2.0f, 0.3f, 8},
        {"M 0: at the end at once", 0.0f, 0.125f, 3},
        {"M no number: at the end at once", c_fScreenNaN, 0.125f, 3},
    };
    for (SRow const& row : aRows)
    {
        m_pBloc->m_u8AlphaA = 255;
        m_pBloc->m_u8AlphaC = 255;
        m_pBloc->m_fFadeTime = 1.0f;
        m_pBloc->m_fMoveTime = row.m_fMove;
        m_pBloc->m_vStart = CVector2{0.0f, 0.0f};
        m_pBloc->m_vEnd = CVector2{1.0f, 0.5f};
        m_pBloc->m_u32Flags = c_u32ScreenFlow | CKDisplayPictureCinematicBloc::c_u32Move |
                              CKDisplayPictureCinematicBloc::c_u32RemoveAtEnd;
        m_pBloc->StartElement();
        int iEnd = 0;
        for (int i = 1; i <= 40 && !iEnd; ++i)
        {
            m_Clock.Step(row.m_fDelta);
            m_pBloc->UpdateElement(&m_Clock);
            iEnd = m_pBloc->IsActive() ? 0 : i;
            if (!iEnd)
            {
                EXPECT_TRUE(Shown()) << row.m_szName << " " << i;
            }
        }
        // Alpha holds at 255 from update 1 and the fade-out finds nothing to do
        // in update 3: the move alone decides from there.
        EXPECT_EQ(iEnd, row.m_iEndsAt) << row.m_szName;
        EXPECT_NEAR(m_pBillboard->m_vPos.x, 1.0f, 0.01f) << row.m_szName;
        EXPECT_NEAR(m_pBillboard->m_vPos.y, 0.5f, 0.01f) << row.m_szName;
        EXPECT_EQ(m_Picture.Count(), 0u) << row.m_szName << ": bit 10 removes it";
    }
    m_pBloc->StartElement();
    ASSERT_TRUE(Shown());
    m_pBloc->Stop();
    EXPECT_EQ(m_Picture.Count(), 0u) << "the stop removes it too";
    m_pBloc->StartElement();
    m_pBloc->InterruptElement();
    EXPECT_EQ(m_Picture.Count(), 0u) << "and the interrupt";
}

// ---- Video ----------------------------------------------------------------------------

class CScreenHost : public IKMirrorEntityHost
{
public:
    CScreenHost() { Install(this); }
    ~CScreenHost() override { Install(nullptr); }
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const&) override
    {
        return nullptr;
    }
    void DespawnMirrorEntity(qCSpawnable*, bool) override {}
    void OnLevelLoaded(unsigned char) override {}
    void OnLevelUnloaded() override {}
    void OnSectorChange(unsigned) override {}
    void OnLocVarValueModified() override {}
    float PlayVideo(char const* a_szName, CKSekens* a_pSekens) override
    {
        m_Log.push_back(std::string("PlayVideo(") + a_szName + (a_pSekens ? ", sequence)" : ", null)"));
        return 0.0f;
    }
    void SetReadyForSave(bool a_bReady) override
    {
        m_Log.push_back(a_bReady ? "SetReadyForSave(true)" : "SetReadyForSave(false)");
    }
    void ActiveVideoBackgrnd() override { m_Log.push_back("ActiveVideoBackgrnd"); }
    void DeactiveVideoBckgrnd() override { m_Log.push_back("DeactiveVideoBckgrnd"); }
    void AllowToShow(bool a_bAllow) override { m_Log.push_back(a_bAllow ? "AllowToShow(true)" : "AllowToShow(false)"); }
    void HideAll() override { m_Log.push_back("HideAll"); }
    ScreenLog Take()
    {
        ScreenLog log;
        log.swap(m_Log);
        return log;
    }
    ScreenLog m_Log;
};

class CBlocVideo : public TKTestClass<13, 1531, IKVideo>
{
public:
    LwRaster* CreateRaster(unsigned, unsigned, unsigned) override { return nullptr; }
    void StopVideo() override { ++m_iStops; }
    int m_iStops = 0;
};

class CVideoBlocTest : public ::testing::Test
{
protected:
    CVideoBlocTest()
    {
        m_W.m_World.Register<CBlocVideo>();
        m_pVideo = m_W.Make<CBlocVideo>(CBlocVideo::c_uIdent);
        std::strcpy(m_pVideo->m_szFileName, "intro.bik");
        m_pBloc = m_W.Make<CKPlayVideoCinematicBloc>(CKPlayVideoCinematicBloc::c_uIdent);
        m_W.Scene({m_pBloc}, 1);
        m_pBloc->m_u32Flags = c_u32ScreenFlow;
    }
    void Videos(uint32_t a_u32Count)
    {
        m_pBloc->Destroy();
        m_pBloc->m_u32Count = a_u32Count;
        if (a_u32Count)
        {
            m_pBloc->m_ppVideos = new IKVideo*[a_u32Count]{m_pVideo};
            m_pBloc->m_pi32Sekens = new int32_t[a_u32Count]{-1};
            m_pBloc->m_pu8Bytes = new uint8_t[a_u32Count]{};
        }
    }

    CScreenHost m_Host;
    CCinematicWorld m_W;
    CBlocVideo* m_pVideo = nullptr;
    CKPlayVideoCinematicBloc* m_pBloc = nullptr;
};

TEST_F(CVideoBlocTest, VideoBlocksTheGameAndEndsInItsSecondUpdate)
{
    Videos(1);
    m_pBloc->StartElement();
    EXPECT_EQ(m_Host.Take(), (ScreenLog{"SetReadyForSave(false)", "AllowToShow(false)", "HideAll",
                                        "ActiveVideoBackgrnd", "PlayVideo(intro.bik, null)"}));
    m_pBloc->UpdateElement(nullptr);
    EXPECT_TRUE(m_pBloc->IsActive()) << "the first update after the video";
    EXPECT_TRUE(m_Host.Take().empty());
    m_pBloc->UpdateElement(nullptr);
    EXPECT_FALSE(m_pBloc->IsActive()) << "the second ends it";
    EXPECT_EQ(m_Host.Take(), (ScreenLog{"SetReadyForSave(true)", "AllowToShow(true)", "DeactiveVideoBckgrnd"}));
    EXPECT_EQ(m_pVideo->m_iStops, 0);
    m_pBloc->Stop();
    EXPECT_EQ(m_pVideo->m_iStops, 0) << "no video current after the end";

    m_pBloc->StartElement();
    m_Host.Take();
    m_pBloc->InterruptElement();
    EXPECT_EQ(m_pVideo->m_iStops, 1) << "an interrupt while it plays stops it";
    EXPECT_EQ(m_Host.Take(), (ScreenLog{"SetReadyForSave(true)", "AllowToShow(true)", "DeactiveVideoBckgrnd"}));
}

TEST_F(CVideoBlocTest, NoVideoEndsAtTheStartWithoutTouchingTheGame)
{
    for (uint32_t u32Count : {0u, 1u})
    {
        Videos(u32Count);
        if (u32Count)
        {
            m_pBloc->m_ppVideos[0] = nullptr;
        }
        m_pBloc->StartElement();
        EXPECT_FALSE(m_pBloc->IsActive()) << u32Count;
        EXPECT_TRUE(m_pBloc->m_u32Flags & IKCinematicElement::ePlayed) << u32Count;
        EXPECT_TRUE(m_Host.Take().empty()) << u32Count;
    }
}

TEST_F(CVideoBlocTest, LevelDataRoundTripsAndHugeCountsFail)
{
    CKCinematicScene* pScene = m_W.Scene({}, 0);
    SBytes data = BlocBase(m_W, nullptr, c_u32ScreenFlow, pScene);
    SBytes const base = data;
    data.U32(1).U32(m_W.Handle(m_pVideo)).U32(3).U8(7).U32(0xBEEF);
    ASSERT_EQ(m_W.Load(m_pBloc, data), 1);
    ASSERT_EQ(m_pBloc->m_u32Count, 1u);
    EXPECT_EQ(m_pBloc->m_ppVideos[0], m_pVideo);
    EXPECT_EQ(m_pBloc->m_pi32Sekens[0], 3);
    EXPECT_EQ(m_W.Save(m_pBloc), data.m_Bytes);
    for (uint32_t u32Count : {0xFFFFFFFFu, 2u})
    {
        SBytes huge = base;
        huge.U32(u32Count).U32(m_W.Handle(m_pVideo)).U32(3).U8(7).U32(0xBEEF);
        EXPECT_EQ(m_W.Load(m_pBloc, huge), 0) << u32Count;
    }
    SBytes wrong = base;
    wrong.U32(1).U32(m_W.Handle(pScene)).U32(3).U8(7).U32(0xBEEF);
    EXPECT_EQ(m_W.Load(m_pBloc, wrong), 0) << "a video that is no video";
    SBytes none = base;
    none.U32(0).U32(0xBEEF);
    EXPECT_EQ(m_W.Load(m_pBloc, none), 1);
    EXPECT_EQ(m_pBloc->m_ppVideos, nullptr);
}

// ---- Flash UI -------------------------------------------------------------------------

class CFlashBlocTest : public ::testing::Test
{
protected:
    CFlashBlocTest()
    {
        m_Service.InitializeService();
        m_Service.AddSekens(&m_Sekens);
        m_pBloc = m_W.Make<CKFlashUICinematicBloc>(CKFlashUICinematicBloc::c_uIdent);
        m_W.Scene({m_pBloc}, 1);
        m_pBloc->m_u32Flags = c_u32ScreenFlow;
        m_pBloc->m_pInterface = &m_Interface;
        m_pBloc->m_pIntroMessage = &m_Intro;
        m_pBloc->m_pEndMessage = &m_End;
        m_pBloc->m_pExitMessage = &m_Exit;
    }
    ~CFlashBlocTest() override { m_Service.Destroy(); }
    void Flash(CKFlashMessageIn* a_pMessage) { EXPECT_EQ(m_pBloc->MessageProc(0x2300, a_pMessage), 0u); }

    CCinematicWorld m_W;
    CKSrvSekensor m_Service;
    CKSekens m_Sekens;
    CKFlashUI m_Interface;
    CKFlashMessageIn m_Intro;
    CKFlashMessageIn m_End;
    CKFlashMessageOut m_Exit;
    CKFlashUICinematicBloc* m_pBloc = nullptr;
};

TEST_F(CFlashBlocTest, SequenceBegunOnceThenExitThenEndMessage)
{
    m_pBloc->m_u32Sekens = 0;
    m_pBloc->StartElement();
    EXPECT_TRUE(m_Interface.IsRunning());
    EXPECT_EQ(m_pBloc->m_u8State, CKFlashUICinematicBloc::eWaitingIntro);
    m_pBloc->UpdateElement(nullptr);
    EXPECT_TRUE(m_pBloc->IsActive()) << "waits for the intro";
    Flash(&m_End);
    EXPECT_EQ(m_pBloc->m_u8State, CKFlashUICinematicBloc::eWaitingIntro) << "not the intro";
    Flash(&m_Intro);
    EXPECT_EQ(m_pBloc->m_u8State, CKFlashUICinematicBloc::eIntroSeen);
    m_Sekens.m_u32CurrentBlock = 0;  // the sequence runs its first block
    for (int i = 0; i < 5; ++i)
    {
        m_pBloc->UpdateElement(nullptr);
        EXPECT_TRUE(m_pBloc->IsActive()) << "runs while its sequence runs: " << i;
        EXPECT_EQ(m_pBloc->m_u8State, CKFlashUICinematicBloc::eIntroSeen) << i;
    }
    EXPECT_TRUE(m_Sekens.IsUsedByFlash()) << "begun as the interface's";
    EXPECT_FALSE(m_pBloc->m_u32Flags & CKFlashUICinematicBloc::c_u32BeginSekens) << "begun once";
    m_Sekens.m_u32CurrentBlock = CKSekens::c_u32None;  // its end
    m_pBloc->UpdateElement(nullptr);
    EXPECT_EQ(m_pBloc->m_u8State, CKFlashUICinematicBloc::eLeaving) << "the exit message posted";
    EXPECT_TRUE(m_pBloc->IsActive()) << "waits for the end message";
    m_pBloc->UpdateElement(nullptr);
    EXPECT_TRUE(m_pBloc->IsActive());
    Flash(&m_End);
    EXPECT_FALSE(m_pBloc->IsActive());
    EXPECT_FALSE(m_Interface.IsRunning()) << "the end message stops the interface";
}

TEST_F(CFlashBlocTest, InterruptedWhileWaitingPostsItsExitAndWaitsForTheEnd)
{
    m_pBloc->StartElement();
    m_pBloc->InterruptElement();
    EXPECT_EQ(m_pBloc->m_u8State, CKFlashUICinematicBloc::eLeaving);
    EXPECT_TRUE(m_pBloc->IsActive());
    Flash(&m_Intro);
    EXPECT_FALSE(m_pBloc->IsActive()) << "an intro while leaving ends it too";
    EXPECT_TRUE(m_Interface.IsRunning()) << "only the end message stops the interface";
    m_pBloc->Stop();
    EXPECT_FALSE(m_Interface.IsRunning());

    m_pBloc->m_pInterface = nullptr;
    m_pBloc->StartElement();
    m_pBloc->InterruptElement();
    EXPECT_FALSE(m_pBloc->IsActive()) << "without an interface nothing would send the end";
}

TEST(CFlashBlocInput, InputConfigurationOneFollowsBit8AndIsGivenBack)
{
    kil::CInputWorld input;
    ASSERT_EQ(input.Load(kil::StandardRecord()), 1);
    CCinematicWorld w(input.m_World);
    CKFlashUI ui;
    CKFlashMessageIn end;
    auto* pBloc = w.Make<CKFlashUICinematicBloc>(CKFlashUICinematicBloc::c_uIdent);
    w.Scene({pBloc}, 1);
    pBloc->m_pInterface = &ui;
    pBloc->m_pEndMessage = &end;
    struct SRow
    {
        bool m_bBefore, m_bBit8, m_bByStop;
    };
    SRow const aRows[] = {{false, true, false}, {true, false, false}, {true, true, true}, {false, false, true}};
    for (SRow const& row : aRows)
    {
        input.m_Input.SetActiveInputConfig(1, row.m_bBefore);
        pBloc->m_u32Flags = c_u32ScreenFlow | (row.m_bBit8 ? CKFlashUICinematicBloc::c_u32InputConfig : 0u);
        pBloc->StartElement();
        EXPECT_EQ(input.m_Input.IsActiveInputConfig(1), row.m_bBit8) << row.m_bBefore << row.m_bBit8;
        if (row.m_bByStop)
        {
            pBloc->Stop();
        }
        else
        {
            pBloc->InterruptElement();
            EXPECT_EQ(input.m_Input.IsActiveInputConfig(1), row.m_bBit8) << "kept until the end message";
            EXPECT_EQ(pBloc->MessageProc(0x2300, &end), 0u);
        }
        EXPECT_FALSE(pBloc->IsActive());
        EXPECT_EQ(input.m_Input.IsActiveInputConfig(1), row.m_bBefore) << row.m_bBefore << row.m_bBit8;
    }
}

TEST_F(CFlashBlocTest, SubtitleOptionHidesTheHotSpotsWhileSubtitlesAreOff)
{
    struct SRow
    {
        bool m_bOption, m_bSubtitles, m_bHidden;
    };
    SRow const aRows[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (SRow const& row : aRows)
    {
        m_Service.ActivateSubTitles(row.m_bSubtitles);
        m_pBloc->m_u32Flags = c_u32ScreenFlow | (row.m_bOption ? CKFlashUICinematicBloc::c_u32SubtitleOption : 0u);
        m_pBloc->StartElement();
        m_pBloc->UpdateElement(nullptr);
        EXPECT_EQ((m_Interface.m_u32Flags & CKFlashUI::eFlagHotSpotsHidden) != 0, row.m_bHidden)
            << row.m_bOption << row.m_bSubtitles;
        EXPECT_EQ(m_pBloc->MustBeHidden(), row.m_bHidden) << row.m_bOption << row.m_bSubtitles;
        m_pBloc->Stop();
    }
}
}  // namespace
