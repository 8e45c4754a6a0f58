// Black bands, screen fades, the player's skip and the video chain, watched
// on the 2D manager's picture scene after each frame of the service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "K/KCore/CKKluster.h"
#include "K/KCore/CKParams.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKTrcManager.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/KTest2d.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KIL/KTestInput.h"
#include "K/KServices/KServiceCinematic/KTestCinematic.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"
#include "K/KServices/KServiceDetect/CKSrvDetect.h"

using namespace kcin;

namespace
{
using BandStrings = std::vector<std::string>;

class CBandClock : public IKTime
{
public:
    CBandClock() { m_i32State = eRunning; }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    void Update() override {}
    void Delta(float a_fSeconds) { m_afDeltas[eGame] = a_fSeconds; }
};

// Answers whether the host's video has ended, as the test says.
class CVideoHost : public IKMirrorEntityHost
{
public:
    CVideoHost() { Install(this); }
    ~CVideoHost() override { Install(nullptr); }
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const&) override
    {
        return nullptr;
    }
    void DespawnMirrorEntity(qCSpawnable*, bool) override {}
    void OnLevelLoaded(unsigned char) override {}
    void OnLevelUnloaded() override {}
    void OnSectorChange(unsigned) override {}
    void OnLocVarValueModified() override {}
    bool IsTheCurrentVideoFinished() override { return m_bFinished; }
    bool m_bFinished = true;
};

class CBandCamera : public CKSrvCamera
{
public:
    CSGLeaf* GetTarget() override { return nullptr; }
    void SetTarget(CSGLeaf*, float, bool) override {}
    void SetInputConfig(uint8_t) override {}
};

class CSkipHook : public TKTestClass<2, 62, IKHook>
{
};

// A listener that runs the test's probe when it hears a message.
class CSkipProbe : public TKTestClass<12, 955, IKSerializable>
{
public:
    unsigned MessageProc(unsigned short a_usMessage, void*) override
    {
        if (m_Probe)
        {
            m_Probe(a_usMessage);
        }
        return 0;
    }
    std::function<void(unsigned short)> m_Probe;
};

// One marker beacon (sector 0, kluster 0, slot 0, beacon 0) in a beacon
// service's memory, as a loaded sector would hold it.
struct SMarkerBeacon
{
    SMarkerBeacon(int16_t a_i16X, int16_t a_i16Y, int16_t a_i16Z, int8_t a_i8Heading)
    {
        int16_t const ai16[3] = {a_i16X, a_i16Y, a_i16Z};
        std::memcpy(m_au8Beacon, ai16, 6);
        m_au8Beacon[6] = uint8_t(a_i8Heading);
        m_Set.m_pBeacons = m_au8Beacon;
        m_Set.m_u32NbBeacons = 1;
        m_Set.m_u8BeaconSize = 8;
        m_Kluster.m_pBeaconSets = &m_Set;
        m_Kluster.m_pSetIndex = m_acIndex;
        m_Kluster.m_ui16SetParam = 1;
        m_Kluster.m_ui16NbSetSlots = 1;
        m_pKluster = &m_Kluster;
        m_Sector.m_ppKlusters = &m_pKluster;
        m_Sector.m_u32NbKlusters = 1;
        m_Service.m_pSectors = &m_Sector;
        m_Service.m_u32NbSectors = 1;
    }
    ~SMarkerBeacon()
    {
        m_Kluster.m_pBeaconSets = nullptr;
        m_Kluster.m_pSetIndex = nullptr;
        m_Sector.m_ppKlusters = nullptr;
        m_Service.m_pSectors = nullptr;
        m_Service.m_u32NbSectors = 0;
    }
    uint8_t m_au8Beacon[8] = {};
    char m_acIndex[1] = {0};
    CKBeaconSet m_Set;
    CKBeaconKluster m_Kluster;
    CKBeaconKluster* m_pKluster = nullptr;
    CKSrvBeacon::CKBeaconSector m_Sector;
    CKSrvBeacon m_Service;
};

// The picture scene after a frame: where bands A and B stand, the alpha of
// band A and of the fade band, and which quads are in it, in drawing order.
struct SBandFrame
{
    float m_fAy, m_fBy;
    int m_iBandAlpha, m_iFadeAlpha;
    char const* m_szPicture;
    bool m_bPlaying;
};

constexpr uint32_t c_u32BandColour = 0x4D1E140A;  // red 10, green 20, blue 30, alpha 77
constexpr float c_fBandHeight = 0.2f;
constexpr float c_fFrame = 0.1f;

class CBandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_2d.Ready());
        m_2d.m_pManager->m_pBackScene = &m_Picture;
        m_pService = m_W.Make<CKSrvCinematic>(CKSrvCinematic::c_uIdent);
        m_pService->InitializeService();
        m_pA = m_W.Make<CBillboard2d>(CBillboard2d::c_uIdent);
        m_pB = m_W.Make<CBillboard2d>(CBillboard2d::c_uIdent);
        m_pFade = m_W.Make<CBillboard2d>(CBillboard2d::c_uIdent);
        m_pService->m_BandsShown = {this, [](void* a_p) { ++static_cast<CBandsTest*>(a_p)->m_iShown; }};
        m_pService->m_BandsHidden = {this, [](void* a_p) { ++static_cast<CBandsTest*>(a_p)->m_iHidden; }};
        m_Clock.Delta(c_fFrame);
    }
    void TearDown() override
    {
        while (!m_Picture.IsEmpty())
        {
            m_Picture.RemoveNode(0u);
        }
        m_2d.m_pManager->m_pBackScene = nullptr;
    }
    void Install(std::vector<CKCinematicScene*> const& a_Scenes, std::vector<IKSerializable*> const& a_Listeners = {})
    {
        SBytes data;
        data.U32(uint32_t(a_Scenes.size()));
        for (CKCinematicScene* p : a_Scenes)
        {
            data.U32(m_W.Handle(p));
        }
        data.U32(m_W.Handle(m_pA)).U32(m_W.Handle(m_pB)).U32(m_W.Handle(m_pFade)).U32(uint32_t(a_Listeners.size()));
        for (IKSerializable* p : a_Listeners)
        {
            data.U32(m_W.Handle(p));
        }
        data.U32(0);
        ASSERT_EQ(m_W.Load(m_pService, data), 1);
    }
    // A scene whose bloc runs until stopped, with the test's band settings.
    CKCinematicScene* BandScene(uint8_t a_u8Start, uint8_t a_u8Stop, uint16_t a_u16State = 0)
    {
        CKCinematicScene* p = m_W.Scene({m_W.Bloc("bloc", 0)}, 1);
        p->m_u8BandFlags = uint8_t(CKCinematicScene::eBandsOn | (a_u8Start << 1) | (a_u8Stop << 3));
        p->m_u32BandColour = c_u32BandColour;
        p->m_fBandHeight = c_fBandHeight;
        p->m_fBandFadeIn = p->m_fBandFadeOut = p->m_fSlideIn = p->m_fSlideOut = 0.2f;
        p->m_fFadeBandTime = 0.4f;
        p->m_u16State = a_u16State;
        return p;
    }
    std::string Picture() const
    {
        std::string s;
        for (unsigned i = 0; i < m_Picture.Count(); ++i)
        {
            IKNode2d const* p = m_Picture.GetNode(i);
            s += p == m_pA ? 'A' : p == m_pB ? 'B' : p == m_pFade ? 'F' : '?';
        }
        return s;
    }
    void Expect(SBandFrame const& a_Frame, CKCinematicScene const* a_pScene, std::string const& a_sWhere) const
    {
        EXPECT_NEAR(m_pA->m_vPos.y, a_Frame.m_fAy, 1e-5f) << a_sWhere;
        EXPECT_NEAR(m_pB->m_vPos.y, a_Frame.m_fBy, 1e-5f) << a_sWhere;
        for (CBillboard2d const* p : {m_pA, m_pB})
        {
            EXPECT_EQ(p->m_vPos.x, 0.5f) << a_sWhere;
            EXPECT_EQ(p->m_vSize.x, 1.5f) << a_sWhere;
            EXPECT_EQ(p->m_vSize.y, c_fBandHeight) << a_sWhere;
            EXPECT_EQ(p->m_Color.a, m_pA->m_Color.a) << a_sWhere;
            EXPECT_EQ((std::vector<int>{p->m_Color.r, p->m_Color.g, p->m_Color.b}), (std::vector<int>{10, 20, 30}))
                << a_sWhere;
        }
        EXPECT_EQ(m_pA->m_Color.a, a_Frame.m_iBandAlpha) << a_sWhere;
        EXPECT_EQ(m_pFade->m_Color.a, a_Frame.m_iFadeAlpha) << a_sWhere;
        EXPECT_EQ(Picture(), a_Frame.m_szPicture) << a_sWhere;
        EXPECT_EQ(a_pScene->IsPlaying(), a_Frame.m_bPlaying) << a_sWhere;
    }
    void Frame() { m_pService->Update(&m_Clock); }

    kgl::C2dWorld m_2d{1280, 720};
    CCinematicWorld m_W{m_2d.m_W.m_World};
    CScene2d m_Picture;
    CBandClock m_Clock;
    CKSrvCinematic* m_pService = nullptr;
    CBillboard2d* m_pA = nullptr;
    CBillboard2d* m_pB = nullptr;
    CBillboard2d* m_pFade = nullptr;
    int m_iShown = 0;
    int m_iHidden = 0;
};

TEST_F(CBandsTest, StartModesPlaceColourAndShowTheBandsFrameByFrame)
{
    // Frame 0 is the picture right after the start; frames of 0.1 s; h 0.2;
    // fade-in and slide-in 0.2 s, fade-band time 0.4 s (half of it to clear).
    struct SRow
    {
        uint8_t m_u8Mode;
        std::vector<SBandFrame> m_Frames;
    };
    SRow const aRows[] = {
        {0, {{0.1f, 0.9f, 255, 0, "AB", true}, {0.1f, 0.9f, 255, 0, "AB", true}}},
        {1, {{0.1f, 0.9f, 0, 0, "AB", true}, {0.1f, 0.9f, 127, 0, "AB", true}, {0.1f, 0.9f, 255, 0, "AB", true},
             {0.1f, 0.9f, 255, 0, "AB", true}}},
        // Sliding in from beyond the edges: A from below, B from above.
        {2, {{1.1f, -0.1f, 255, 0, "AB", true}, {1.0f, 0.0f, 255, 0, "AB", true}, {0.9f, 0.1f, 255, 0, "AB", true},
             {0.9f, 0.1f, 255, 0, "AB", true}}},
        // The fade band is opaque first and drawn under the bands.
        {3, {{0.1f, 0.9f, 255, 255, "FAB", true}, {0.1f, 0.9f, 255, 127, "FAB", true},
             {0.1f, 0.9f, 255, 0, "FAB", true}, {0.1f, 0.9f, 255, 0, "FAB", true}}},
    };
    for (SRow const& row : aRows)
    {
        CKCinematicScene* pScene = BandScene(row.m_u8Mode, 0);
        Install({pScene});
        pScene->StartCinematic();
        for (size_t i = 0; i < row.m_Frames.size(); ++i)
        {
            if (i > 0)
            {
                Frame();
            }
            Expect(row.m_Frames[i], pScene, "start mode " + std::to_string(row.m_u8Mode) + " frame " + std::to_string(i));
        }
        EXPECT_FALSE(pScene->m_u8BandFlags & CKCinematicScene::eBandStartAnimation) << int(row.m_u8Mode);
        pScene->ResetCinematicDataWhenServiceStopped();
        m_pService->HideFadeBand();
        m_pA->m_Color = m_pB->m_Color = m_pFade->m_Color = CColor{};
    }
}

TEST_F(CBandsTest, StopModesTakeTheBandsAwayAndEndTheSceneWhenTheyAreGone)
{
    // Each scene starts in mode 0, plays a frame, then is stopped (frame 0).
    struct SRow
    {
        uint8_t m_u8Mode;
        bool m_bKeep;
        std::vector<SBandFrame> m_Frames;
        size_t m_uTriggerFrame;  // the frame whose end the triggers have fired by
    };
    SRow const aRows[] = {
        {0, false, {{0.1f, 0.9f, 255, 0, "AB", true}, {0.1f, 0.9f, 255, 0, "", false}}, 0},
        {0, true, {{0.1f, 0.9f, 255, 0, "AB", true}, {0.1f, 0.9f, 255, 0, "AB", false}, {0.1f, 0.9f, 255, 0, "AB", false}}, 0},
        {1, false, {{0.1f, 0.9f, 255, 0, "AB", true}, {0.1f, 0.9f, 127, 0, "AB", true}, {0.1f, 0.9f, 0, 0, "", false}}, 0},
        // Sliding out: A from its place at the bottom edge downwards, B upwards; back in place at the end.
        {2, false, {{0.9f, 0.1f, 255, 0, "AB", true}, {1.0f, 0.0f, 255, 0, "AB", true}, {0.9f, 0.1f, 255, 0, "", false}}, 0},
        {2, true, {{0.9f, 0.1f, 255, 0, "AB", true}, {1.0f, 0.0f, 255, 0, "AB", true}, {0.9f, 0.1f, 255, 0, "AB", false},
                   {0.9f, 0.1f, 255, 0, "AB", false}}, 0},
        // A colour quad over the bands, left opaque; the triggers wait for it.
        {3, false, {{0.1f, 0.9f, 255, 0, "ABF", true}, {0.1f, 0.9f, 255, 127, "ABF", true},
                    {0.1f, 0.9f, 255, 255, "F", false}, {0.1f, 0.9f, 255, 255, "F", false}}, 2},
    };
    for (SRow const& row : aRows)
    {
        std::string const sRow = "stop mode " + std::to_string(row.m_u8Mode) + (row.m_bKeep ? " kept" : "");
        CKCinematicScene* pScene = BandScene(0, row.m_u8Mode, row.m_bKeep ? CKCinematicScene::eKeepBands : 0);
        CKComparedData trigger;
        CKComparedData* apTriggers[1] = {&trigger};
        pScene->m_EndTriggers.m_ppEvents = apTriggers;
        pScene->m_EndTriggers.m_ui32Count = 1;
        CListener* pListener = m_W.Make<CListener>(CListener::c_uIdent);
        pListener->m_sName = "listener";
        pListener->m_pExpected = pScene;
        Install({pScene}, {pListener});
        pScene->StartCinematic();
        Frame();
        m_W.Take();
        pScene->StopCinematic();
        for (size_t i = 0; i < row.m_Frames.size(); ++i)
        {
            if (i > 0)
            {
                Frame();
            }
            std::string const sWhere = sRow + " frame " + std::to_string(i);
            Expect(row.m_Frames[i], pScene, sWhere);
            EXPECT_EQ((trigger.m_ui8EventFlags & CKComparedData::eEventOccurred) != 0, i >= row.m_uTriggerFrame)
                << sWhere;
            BandStrings const log = m_W.Take();
            bool const bEndsNow = !row.m_Frames[i].m_bPlaying && (i == 0 || row.m_Frames[i - 1].m_bPlaying);
            EXPECT_EQ(std::count(log.begin(), log.end(), "listener:0501:scene"), bEndsNow ? 1 : 0) << sWhere;
        }
        pScene->m_EndTriggers.m_ppEvents = nullptr;
        pScene->m_EndTriggers.m_ui32Count = 0;
        m_pService->HideBlackBands();
        m_pService->HideFadeBand();
        m_pA->m_Color = m_pB->m_Color = m_pFade->m_Color = CColor{};
    }
}

TEST_F(CBandsTest, StopWhileTheBandsLeaveDoesNotRestartThemNorFireTheTriggersAgain)
{
    CKCinematicScene* pScene = BandScene(0, 2);
    CKComparedData trigger;
    CKComparedData* apTriggers[1] = {&trigger};
    pScene->m_EndTriggers.m_ppEvents = apTriggers;
    pScene->m_EndTriggers.m_ui32Count = 1;
    Install({pScene});
    pScene->StartCinematic();
    Frame();
    pScene->StopCinematic();
    Frame();
    EXPECT_NEAR(m_pA->m_vPos.y, 1.0f, 1e-5f);
    trigger.ClearEvent();
    EXPECT_EQ(pScene->MessageProc(0x0501, nullptr), 0u);
    EXPECT_FALSE(trigger.m_ui8EventFlags & CKComparedData::eEventOccurred);
    EXPECT_NEAR(m_pA->m_vPos.y, 1.0f, 1e-5f) << "the slide goes on from where it was";
    Frame();
    EXPECT_FALSE(pScene->IsPlaying());
    pScene->m_EndTriggers.m_ppEvents = nullptr;
    pScene->m_EndTriggers.m_ui32Count = 0;
}

TEST_F(CBandsTest, BandsAreShownEveryFrameTheyAreWantedAndOnlyHidingRemovesThem)
{
    CKCinematicScene* pScene = BandScene(0, 0);
    Install({pScene});
    pScene->StartCinematic();
    EXPECT_EQ(m_iShown, 1);
    for (int i = 0; i < 3; ++i)
    {
        Frame();
    }
    EXPECT_EQ(m_iShown, 4) << "once at the start, then every frame";
    EXPECT_EQ(m_iHidden, 0);
    EXPECT_TRUE(m_pService->m_u8Flags & CKSrvCinematic::eFlagBandsShown);
    pScene->StopCinematic();
    Frame();
    EXPECT_EQ(m_iHidden, 2) << "the scene's end hides them, then the frame wants none";
    EXPECT_EQ(Picture(), "");

    // Not wanted: only the callback runs; the bands stay until HideBlackBands.
    m_pService->ShowBlackBands();
    Frame();
    Frame();
    EXPECT_EQ(m_iHidden, 4);
    EXPECT_EQ(Picture(), "AB");
    EXPECT_TRUE(m_pService->m_u8Flags & CKSrvCinematic::eFlagBandsShown);
    m_pService->HideBlackBands();
    EXPECT_EQ(Picture(), "");
    EXPECT_FALSE(m_pService->m_u8Flags & CKSrvCinematic::eFlagBandsShown);
}

TEST_F(CBandsTest, ColourStepsTowardsTheTargetAndSnapsWhenTheStepPassesIt)
{
    // Start mode 0 leaves an old target: the current colour then moves to
    // it with no effect on the bands.
    m_pService->m_u32TargetColour = 0xFF0000C8;  // red 200, opaque
    m_pService->m_fColourSpeed = 1.0f;           // 25.5 per frame of 0.1 s
    CKCinematicScene* pScene = BandScene(0, 0);
    Install({pScene});
    pScene->StartCinematic();
    EXPECT_EQ(m_pService->m_u32TargetColour, 0xFF0000C8u);
    EXPECT_EQ(m_pService->m_u32CurrentColour, 0xFF1E140Au);
    Frame();
    // D = (190, -20, -30, 0), |D| = 193.39: F moves by D x 25.5 / |D|.
    float const afExpected[4] = {35.0527f, 17.3629f, 26.0443f, 255.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(m_pService->m_afColour[i], afExpected[i], 1e-3f) << i;
    }
    EXPECT_EQ(m_pService->m_u32CurrentColour, 0xFF1A1123u) << "each component truncated";
    EXPECT_EQ(m_pA->m_Color.a, 255);
    EXPECT_EQ(m_pA->m_Color.r, 10) << "the bands keep their colour";
    m_pService->m_fColourSpeed = 100.0f;
    Frame();
    EXPECT_EQ(m_pService->m_u32CurrentColour, 0xFF0000C8u) << "a step past the target snaps to it";
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(m_pService->m_afColour[i], afExpected[i], 1e-3f) << "the components stay: " << i;
    }
}

TEST_F(CBandsTest, BadTimesAndHeightsGiveFiniteBandsThatStillEnd)
{
    // Zero, negative and NaN times act as a thousandth of a second; a NaN
    // height as 0. Every mode still finishes.
    float const fNaN = std::nanf("");
    for (float fTime : {0.0f, -1.0f, fNaN})
    {
        for (uint8_t u8Mode = 0; u8Mode < 4; ++u8Mode)
        {
            CKCinematicScene* pScene = BandScene(u8Mode, u8Mode);
            pScene->m_fBandFadeIn = pScene->m_fBandFadeOut = pScene->m_fSlideIn = pScene->m_fSlideOut = fTime;
            pScene->m_fFadeBandTime = fTime;
            pScene->m_fBandHeight = std::isnan(fTime) ? fNaN : c_fBandHeight;
            Install({pScene});
            pScene->StartCinematic();
            m_Clock.Delta(0.0f);
            Frame();
            m_Clock.Delta(c_fFrame);
            Frame();
            std::string const sWhere = std::to_string(fTime) + " mode " + std::to_string(u8Mode);
            EXPECT_FALSE(pScene->m_u8BandFlags & CKCinematicScene::eBandStartAnimation) << sWhere;
            EXPECT_TRUE(std::isfinite(m_pA->m_vPos.y) && std::isfinite(pScene->m_fSlideOffset)) << sWhere;
            pScene->StopCinematic();
            Frame();
            EXPECT_FALSE(pScene->IsPlaying()) << sWhere;
            m_pService->HideBlackBands();
            m_pService->HideFadeBand();
        }
    }
}

TEST_F(CBandsTest, ServiceAnswersWhichNodesAreItsBands)
{
    Install({});
    EXPECT_TRUE(m_pService->IsBandNode(m_pA));
    EXPECT_TRUE(m_pService->IsBandNode(m_pB));
    EXPECT_FALSE(m_pService->IsBandNode(m_pFade)) << "the fade band is drawn as any quad";
    EXPECT_FALSE(m_pService->IsBandNode(nullptr));
    CBillboard2d other;
    EXPECT_FALSE(m_pService->IsBandNode(&other));
    m_pService->Destroy();
    EXPECT_FALSE(m_pService->IsBandNode(m_pA)) << "no bands after the level";
}

// ---- The player's skip ----------------------------------------------------------------------

class CSkipTest : public CBandsTest
{
protected:
    void SetUp() override
    {
        CBandsTest::SetUp();
        m_W.m_World.Register<CSkipHook>();
        m_W.m_World.Register<CSkipProbe>();
        m_Times.m_pTime = &m_InputClock;
        m_W.m_World.m_pPages->SetTimeManager(&m_Times);
        m_W.m_World.m_pPages->SetTrcManager(&m_Trc);
        m_W.m_World.m_pPages->SetInputModule(&m_Input);
        m_Input.InitializeModule(&m_Params);
        // The standard record with its second dictionary named as the cinematic service's.
        kil::SRecordSpec spec = kil::StandardRecord();
        spec.m_DicoIds[1] = GetIdFromString("Service Cin\xE9matique");
        CKTestMemFile file(kil::RecordBytes(spec));
        ASSERT_EQ(m_Input.Load(&file, eSerializationGame), 1);
    }
    void TearDown() override
    {
        m_Input.DestroyGame();
        m_Input.DestroyModule();
        m_W.m_World.m_pPages->SetInputModule(nullptr);
        m_W.m_World.m_pPages->SetTrcManager(nullptr);
        m_W.m_World.m_pPages->SetTimeManager(nullptr);
        m_Times.m_pTime = nullptr;
        CBandsTest::TearDown();
    }
    // The state of the skip action as the input module holds it.
    void Skip(bool a_bOn)
    {
        CKInputDico* pDico = m_pService->GetInputDico();
        ASSERT_NE(pDico, nullptr);
        m_Input.m_pStates[pDico->m_pIndexes[0]] = a_bOn ? 1 : 0;
    }

    kil::CTestTime m_InputClock;
    CTimeManager m_Times;
    CKTrcManager m_Trc;
    CKParams m_Params;
    CKInput m_Input;
};

TEST_F(CSkipTest, SkipActionIsActionZeroOfTheCinematicDictionary)
{
    CKCinematicScene* pScene = BandScene(0, 0, CKCinematicScene::eSkippable);
    Install({pScene});
    EXPECT_EQ(m_pService->GetInputDico(), nullptr) << "no configuration set: nothing is skippable";
    m_pService->SetInputConfig(1);
    EXPECT_EQ(m_pService->GetInputDico(), m_Input.GetInputDico(1, 1));
    m_pService->SetInputConfig(2);
    EXPECT_EQ(m_pService->GetInputDico(), nullptr) << "no such configuration";

    // Another name in the dictionary's place: no dictionary.
    m_Input.m_pDicoNameIds[1] = GetIdFromString("Service Cinematique");
    m_pService->SetInputConfig(0);
    EXPECT_EQ(m_pService->GetInputDico(), nullptr);
    m_Input.m_pDicoNameIds[1] = GetIdFromString("Service Cin\xE9matique");
    m_pService->SetInputConfig(0);
    ASSERT_EQ(m_pService->GetInputDico(), m_Input.GetInputDico(1, 0));

    pScene->StartCinematic();
    Skip(true);
    Frame();
    EXPECT_TRUE(pScene->m_u8BandFlags & CKCinematicScene::eBandInterruptFade);
}

TEST_F(CSkipTest, SkipInterruptsOnlySkippableScenesAndOthersUpdateInThatFrame)
{
    m_pService->SetInputConfig(0);
    CKCinematicScene* pSkippable = BandScene(0, 0, CKCinematicScene::eSkippable);
    CKCinematicScene* pOther = m_W.Scene({m_W.Bloc("other", 0)}, 1);
    CKCinematicScene* pFading = BandScene(0, 0, CKCinematicScene::eSkippable);
    Install({pSkippable, pOther, pFading});
    for (CKCinematicScene* p : {pSkippable, pOther, pFading})
    {
        p->StartCinematic();
    }
    pFading->InterruptCinematic();
    m_W.Take();
    Skip(true);
    Frame();
    EXPECT_EQ(m_W.Take(), (BandStrings{"bloc:stop", "other:update"}))
        << "the skippable scene's bloc stopped, the other scene updated";
    EXPECT_TRUE(pSkippable->m_u8BandFlags & CKCinematicScene::eBandInterruptFade);
    EXPECT_EQ(pFading->m_u8FadeAlpha, 127) << "a running fade goes on: 510 / 0.4 s over 0.1 s";
    EXPECT_EQ(Picture(), "ABF") << "bands still wanted; one fade band for both";

    // Without a dictionary nothing is skipped.
    CKCinematicScene* pLater = BandScene(0, 0, CKCinematicScene::eSkippable);
    Install({pLater});
    pLater->StartCinematic();
    m_pService->m_pInputDico = nullptr;
    m_W.Take();
    Frame();
    EXPECT_FALSE(pLater->m_u8BandFlags & CKCinematicScene::eBandInterruptFade);
    EXPECT_EQ(m_W.Take(), BandStrings{"bloc:update"});
}

TEST_F(CSkipTest, AtTheOpaquePointTheWorldIsRearrangedInOrderAndTheFadeBackEndsTheScene)
{
    m_pService->SetInputConfig(0);
    CBandCamera camera;
    CKSrvDetect detect;
    SMarkerBeacon marker(25, -10, 40, 64);  // at (2.5, -1, 4), a quarter turn: facing +x
    CSkipHook* pHook = m_W.Make<CSkipHook>(CSkipHook::c_uIdent);
    CSGLeaf leaf;
    pHook->m_apRefs[1] = &leaf;
    CKDetectedMovable movable;
    movable.m_pLeaf = &leaf;
    movable.m_u8Active = 1;
    CKDetectedMovable* apMovables[1] = {&movable};
    detect.m_ppMovables = apMovables;
    detect.m_u32MovableCount = 1;

    CKCinematicScene* pScene = BandScene(0, 0, CKCinematicScene::eSkippable);
    pScene->m_fFadeBandTime = 1.0f;  // 51 a frame
    pScene->m_u8SectorCameraOff = 1;
    auto* pActor = m_W.Make<CKCinematicSceneData>(CKCinematicSceneData::c_uIdent);
    pActor->m_pHook = pHook;
    pActor->m_u8Flags = CKCinematicSceneData::eTakesPart;
    std::memset(pActor->m_au8Marker, 0, 4);
    pScene->m_ppActors = new CKCinematicSceneData*[1]{pActor};
    pScene->m_u32ActorCount = 1;
    CKComparedData trigger;
    CKComparedData* apTriggers[1] = {&trigger};
    pScene->m_EndTriggers.m_ppEvents = apTriggers;
    pScene->m_EndTriggers.m_ui32Count = 1;
    auto* pProbe = m_W.Make<CSkipProbe>(CSkipProbe::c_uIdent);
    std::vector<std::string> heard;
    pProbe->m_Probe = [&](unsigned short a_usMessage) {
        if (a_usMessage != 0x0501)
        {
            return;
        }
        // What the listeners find done when they are told.
        LwMatrix const& m = leaf.LocalMatrix();
        heard.push_back("bands " + Picture());
        heard.push_back(m.pos.x == 2.5f && m.pos.y == -1.0f && m.pos.z == 4.0f ? "on marker" : "elsewhere");
        heard.push_back(movable.m_avRecorded[0] == CVector3(2.5f, -1.0f, 4.0f) ? "movable moved" : "movable stale");
        heard.push_back((trigger.m_ui8EventFlags & CKComparedData::eEventOccurred) ? "triggered" : "not triggered");
        heard.push_back((camera.m_u32Flags & CKSrvCamera::eFlagSectorsOff) ? "camera off" : "camera back");
    };
    Install({pScene}, {pProbe});

    pScene->StartCinematic();
    ASSERT_TRUE(pHook->m_u32Flags & eLifeLocked);
    Skip(true);
    Frame();  // the skip: the fade starts clear
    Skip(false);
    EXPECT_EQ(pScene->m_u8FadeAlpha, 0);
    EXPECT_EQ(Picture(), "ABF");
    Frame();  // 51
    Frame();  // 102
    Frame();  // 153
    Frame();  // 204
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(m_pFade->m_Color.a, 204);
    Frame();  // 255: opaque
    EXPECT_EQ(heard, (std::vector<std::string>{"bands F", "on marker", "movable moved", "triggered", "camera off"}));
    EXPECT_FALSE(camera.m_u32Flags & CKSrvCamera::eFlagSectorsOff) << "the camera is restored after";
    EXPECT_EQ(m_pFade->m_Color.a, 255);
    LwMatrix const& m = leaf.LocalMatrix();
    EXPECT_NEAR(m.at.x, 1.0f, 1e-6f);
    EXPECT_NEAR(m.at.z, 0.0f, 1e-6f);
    EXPECT_NEAR(m.right.z, -1.0f, 1e-6f) << "right = Y x at";
    EXPECT_EQ(m.up.y, 1.0f);
    EXPECT_TRUE(pHook->m_u32Flags & eLifeLocked) << "lives are released at the next update";
    EXPECT_TRUE(pScene->IsPlaying());
    Frame();  // 204
    EXPECT_FALSE(pHook->m_u32Flags & eLifeLocked);
    EXPECT_EQ(m_pFade->m_Color.a, 204);
    for (int i = 0; i < 3; ++i)
    {
        Frame();
    }
    EXPECT_TRUE(pScene->IsPlaying());
    EXPECT_EQ(m_pFade->m_Color.a, 51);
    EXPECT_EQ(Picture(), "F");
    Frame();  // 0: the scene is over
    EXPECT_FALSE(pScene->IsPlaying());
    EXPECT_EQ(Picture(), "");
    EXPECT_EQ(m_pFade->m_Color.a, 0);
    EXPECT_EQ(heard.size(), 5u) << "the end was told once";
    EXPECT_TRUE(pScene->m_u16State & CKCinematicScene::ePlayed);
    EXPECT_EQ(pScene->m_u8BandFlags & 0xE0, 0);
    detect.m_ppMovables = nullptr;
    detect.m_u32MovableCount = 0;
    pScene->m_EndTriggers.m_ppEvents = nullptr;
    pScene->m_EndTriggers.m_ui32Count = 0;
}

TEST_F(CSkipTest, SkipWithNoFadeTimeCoversInOneFrameAndUncoversInTheNext)
{
    // A fade-band time of 0 is a thousandth of a second: at 60 frames a
    // second the step is capped at 255 rather than wrapped to a small one.
    m_pService->SetInputConfig(0);
    CKCinematicScene* pScene = BandScene(0, 0, CKCinematicScene::eSkippable);
    pScene->m_fFadeBandTime = 0.0f;
    Install({pScene});
    pScene->StartCinematic();
    Skip(true);
    m_Clock.Delta(1.0f / 60.0f);
    Frame();
    Skip(false);
    Frame();
    EXPECT_EQ(pScene->m_u8FadeAlpha, 255);
    EXPECT_TRUE(pScene->m_u16State & CKCinematicScene::eInterruptOpaque);
    Frame();
    EXPECT_EQ(pScene->m_u8FadeAlpha, 0);
    EXPECT_FALSE(pScene->IsPlaying());
}

// ---- The video chain ----------------------------------------------------------------------------

TEST_F(CBandsTest, VideoChainStartsTheVillageSceneOnceAfterTheForestVideoEnds)
{
    CVideoHost host;
    SDbgObjectInfo forestName{};
    SDbgObjectInfo villageName{};
    std::strcpy(forestName.m_szName, "video_la_foret");
    std::strcpy(villageName.m_szName, "video_au_village");
    CKCinematicScene* pForest = m_W.Scene({m_W.Bloc("forest", 0)}, 1);
    CKCinematicScene* pVillage = m_W.Scene({m_W.Bloc("village", 0)}, 1);
    pForest->m_pDbgInfo = &forestName;
    pVillage->m_pDbgInfo = &villageName;
    Install({pVillage, pForest});

    // Started by a message: the chain is not armed.
    EXPECT_EQ(pForest->MessageProc(0x0500, nullptr), 0u);
    Frame();
    Frame();
    EXPECT_FALSE(pVillage->IsPlaying());
    pForest->StopCinematic();

    pForest->SetDefaultState(false);
    m_pService->StartCinematic(static_cast<IKSerializable*>(pForest));
    EXPECT_EQ(m_pService->m_u8VideoChainPending, 1);
    host.m_bFinished = false;
    Frame();  // the playing forest scene is recorded
    EXPECT_EQ(m_pService->m_i32VideoChainIndex, 1);
    Frame();
    EXPECT_FALSE(pVillage->IsPlaying()) << "the video still plays";
    host.m_bFinished = true;
    m_W.Take();
    Frame();
    EXPECT_TRUE(pVillage->IsPlaying());
    EXPECT_EQ(m_pService->m_i32VideoChainIndex, -1);
    EXPECT_EQ(m_pService->m_u8VideoChainPending, 0);
    pVillage->StopCinematic();
    Frame();
    Frame();
    EXPECT_FALSE(pVillage->IsPlaying()) << "started once";

    // A chain armed and then reset (a game's end) never fires.
    m_pService->StartCinematic(static_cast<IKSerializable*>(pForest));
    Frame();
    m_pService->ResetVideoChain();
    EXPECT_EQ(m_pService->m_i32VideoChainIndex, -1);
    EXPECT_EQ(m_pService->m_u8VideoChainPending, 0);
    Frame();
    Frame();
    EXPECT_FALSE(pVillage->IsPlaying());
    pForest->StopCinematic();
    pForest->m_pDbgInfo = pVillage->m_pDbgInfo = nullptr;
}
}  // namespace
