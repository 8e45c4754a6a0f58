// A cutscene from end to end in a ".KWN" level: the hero walks into a box
// detector whose trigger sends 0x0500 to a skippable scene with sliding
// bands; the scene's bloc hands the camera a track of its own; the player
// skips at frame 90 of 240. The per-frame trace of the picture scene's
// quads, the camera's active track and the hero's lock matches the reviewed
// golden file beside this test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKSrvTrigger.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KIL/KInputDico/CKInputDico.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServiceCinematic/KTestCinematic.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"
#include "K/KServices/KServiceDetect/CKSrvDetect.h"
#include "K/KServices/KServiceTrigger/CKTrigger.h"
#include "K/KServices/KServiceTrigger/CKTriggerDomain.h"
#include "K/KServices/KServiceTrigger/IKEvaluator.h"

char const* qTestSourceDir();

namespace
{
struct SE2eRecord
{
    IKFile* m_pFile;
    bool m_bOk = true;
    SE2eRecord& U32(uint32_t a_u) { return Raw(&a_u, 4); }
    SE2eRecord& U16(uint16_t a_u) { return Raw(&a_u, 2); }
    SE2eRecord& U8(uint8_t a_u) { return Raw(&a_u, 1); }
    SE2eRecord& F32(float a_f) { return Raw(&a_f, 4); }
    SE2eRecord& Ref(IKSerializable* a_p)
    {
        m_bOk = m_bOk && KWriteReference(m_pFile, a_p);
        return *this;
    }
    SE2eRecord& Raw(void const* a_p, unsigned a_uSize)
    {
        m_bOk = m_bOk && m_pFile->Write(a_p, a_uSize) == a_uSize;
        return *this;
    }
};

class CE2eClock : public IKTime
{
public:
    CE2eClock()
    {
        m_i32State = eRunning;
        m_afDeltas[0] = m_afDeltas[1] = m_afDeltas[2] = 1.0f / 30.0f;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

class CE2eTrack : public TKTestClass<9, 61, IKCamera>
{
public:
    void Start(CVector3 const*) override {}
    void Pause() override {}
    void Stop() override {}
    void Resume() override {}
    void Update(float) override {}
};

class CE2eHook : public TKTestClass<2, 63, IKHook>
{
};

// A camera service whose one mode holds one sector around the origin with
// one track; the pending camera becomes the active one in its frame.
class CE2eCamera : public CKSrvCamera
{
public:
    CE2eCamera()
    {
        float const afBox[6] = {100, 100, 100, -100, -100, -100};
        std::memcpy(m_Sector.m_afBox, afBox, sizeof afBox);
        m_Sector.m_u32NbTracks = 1;
        m_Sector.m_ppTracks = new IKCamera*[1]{&m_SectorTrack};
        m_Sector.m_u8Flags = CKCameraSector::eFlagActive | CKCameraSector::eFlagActiveAtStart;
        m_Node.m_pNext = nullptr;
        m_Node.m_pSector = &m_Sector;
        m_Mode.m_pFirst = &m_Node;
        m_Mode.m_u32Count = 1;
        m_pModes = &m_Mode;
        m_u32NbModes = 1;
        m_pActiveCamera = &m_SectorTrack;
    }
    ~CE2eCamera() override
    {
        m_pModes = nullptr;
        m_u32NbModes = 0;
    }
    CSGLeaf* GetTarget() override { return nullptr; }
    void SetTarget(CSGLeaf*, float, bool) override {}
    void SetInputConfig(uint8_t) override {}
    void Frame()
    {
        if (m_pPendingCamera)
        {
            m_pActiveCamera = m_pPendingCamera;
            m_pPendingCamera = nullptr;
        }
    }
    char const* Active() const
    {
        return m_pActiveCamera == &m_SectorTrack ? "sector" : m_pActiveCamera == &m_SceneTrack ? "scene" : "other";
    }
    CE2eTrack m_SectorTrack;
    CE2eTrack m_SceneTrack;
    CKCameraSector m_Sector;
    SSectorNode m_Node;
    SSectorMode m_Mode;
};

// A bloc that gives the camera service its scene track when it starts.
class CE2eCameraBloc : public TKTestClass<8, 63, kcin::CTestBloc>
{
public:
    void StartElement() override
    {
        kcin::CTestBloc::StartElement();
        if (auto* pCamera = dynamic_cast<CE2eCamera*>(g_pYellowPages->GetServiceCamera()))
        {
            pCamera->m_pPendingCamera = &pCamera->m_SceneTrack;
        }
    }
};

// The level: sector 0 with a box detector (x 2..4) over the hero's movable;
// one trigger sends 0x0500 to the scene when the box is entered. The scene:
// bands in, sliding (0.5 s), out by cutting; skippable; fade-band time 1 s;
// the hero takes part; one camera bloc of 200 updates.
struct SE2eLevel
{
    enum EData
    {
        eBoxEntered,
        eTrue,
        eDataCount,
    };

    SE2eLevel()
    {
        kwn::Logging() = false;
        m_W.m_World.Register<CE2eCameraBloc>();
        m_W.m_World.Register<CE2eHook>();
        m_SkipDico.m_u8ActionCount = 1;
        m_SkipDico.m_pIndexes = new uint8_t[1]{0};
        m_SkipDico.m_pInput = &m_Input;
        m_Input.m_pStates = m_au8States;
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        pPages->SetGraphicModule(&m_Graphic);
        m_Graphic.CreateRender(&m_Params);
        m_pManager = pPages->GetManager2d();
        if (m_pManager)
        {
            m_pManager->m_pBackScene = &m_Picture;
        }
        m_pHeroLeaf = std::make_unique<CSGLeaf>();
        m_pCamera = std::make_unique<CE2eCamera>();
        pPages->SetCurrentLevel(&m_Level);
        pPages->SetGameLoop(&m_Loop);
        m_Loop.SetGameManager(&m_Game);
    }
    ~SE2eLevel()
    {
        if (m_pMovable)
        {
            m_pMovable->m_pLeaf = nullptr;
        }
        if (CKSrvCinematic* p = Cinematic())
        {
            p->HideBlackBands();
            p->HideFadeBand();
            p->m_pBandA = p->m_pBandB = p->m_pFadeBand = nullptr;
            p->m_pInputDico = nullptr;
        }
        m_W.m_Loading.UnloadStream(-1);
        m_Level.Destroy();
        if (m_pManager)
        {
            m_pManager->m_pBackScene = nullptr;
        }
        m_pHeroLeaf.reset();
        m_pCamera.reset();
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        m_Loop.SetGameManager(nullptr);
        pPages->SetGameLoop(nullptr);
        pPages->SetCurrentLevel(nullptr);
        m_Graphic.DestroyModule();
        pPages->SetGraphicModule(nullptr);
        m_Input.m_pStates = nullptr;
        kwn::Logging() = true;
    }
    SE2eLevel(SE2eLevel const&) = delete;
    SE2eLevel& operator=(SE2eLevel const&) = delete;

    IKService* Service(uint32_t a_u32Id) const { return m_W.m_Services.FindService(a_u32Id); }
    CKSrvCinematic* Cinematic() const { return static_cast<CKSrvCinematic*>(Service(CKSrvCinematic::c_uClassID)); }

    void Write()
    {
        IKSerializable* const pTriggerService = Service(CKSrvTrigger::c_uClassID);
        IKSerializable* const pDetectService = Service(CKSrvDetect::c_uClassID);
        IKSerializable* const pCinematicService = Cinematic();
        ASSERT_TRUE(pTriggerService && pDetectService && pCinematicService);
        CKComparedData* const d = m_aData;

        kwn::SLevelClass serviceManager(0, 1, 0), triggerService(1, CKSrvTrigger::c_uClassID, 0),
            detectService(1, CKSrvDetect::c_uClassID, 0), cinematicService(1, CKSrvCinematic::c_uClassID, 0);
        serviceManager.m_Level = {{&m_W.m_Services, [=](IKFile* f) {
                                       return SE2eRecord{f}.U32(3).Ref(pTriggerService).Ref(pDetectService).Ref(
                                           pCinematicService).m_bOk;
                                   }}};
        triggerService.m_Level = {{pTriggerService, [&](IKFile* f) {
                                       return SE2eRecord{f}.Ref(&m_Domain).U32(8).U32(8).m_bOk;
                                   }}};
        detectService.m_Level = {{pDetectService, [&](IKFile* f) {
                                      return SE2eRecord{f}.U32(1).Ref(&m_MovableSource).m_bOk;
                                  }}};
        // One scene, bands and listeners set at run time.
        cinematicService.m_Level = {{pCinematicService, [&](IKFile* f) {
                                         return SE2eRecord{f}
                                             .U32(1)
                                             .Ref(&m_Scene)
                                             .Ref(nullptr)
                                             .Ref(nullptr)
                                             .Ref(nullptr)
                                             .U32(0)
                                             .U32(0)
                                             .m_bOk;
                                     }}};

        kwn::SSectorData sector;
        sector.m_pSectorRef0 = &m_SectorDetector;
        float const afBox[6] = {100, 100, 100, -100, -100, -100};
        std::copy(afBox, afBox + 6, sector.m_afBox);
        kwn::SLevelClass sectors(12, 4), level(12, 5, 0);
        sectors.m_Level = {kwn::SObject(&m_Sector, kwn::SectorData(sector))};
        level.m_Level = {{&m_Level, kwn::LevelData({&m_Sector}, 0, -1)}};

        kwn::SLevelClass sectorDetectors(12, 157), detectors(12, 160), zones(12, 158), movables(12, 161);
        sectorDetectors.m_Level = {{&m_SectorDetector, [&](IKFile* f) {
                                        return SE2eRecord{f}.U32(1).Ref(&m_Detector).U32(0).m_bOk;
                                    }}};
        detectors.m_Level = {{&m_Detector, [&](IKFile* f) {
                                  return SE2eRecord{f}
                                      .U32(0x30)
                                      .Ref(&m_Zone)
                                      .Ref(&m_MovableSource)
                                      .U32(0)
                                      .U32(0)
                                      .U32(0)
                                      .U32(1)
                                      .Ref(&d[eBoxEntered])
                                      .m_bOk;
                              }}};
        zones.m_Level = {{&m_Zone, [](IKFile* f) {
                              SE2eRecord r{f};
                              r.U8(CMultiGeometryBasic::eKindBox);
                              r.F32(4).F32(1).F32(1);
                              r.F32(2).F32(-1).F32(-1);
                              return r.m_bOk;
                          }}};
        movables.m_Level = {{&m_MovableSource, [](IKFile* f) { return SE2eRecord{f}.Ref(nullptr).U32(0).m_bOk; }}};

        kwn::SLevelClass domains(12, 163), triggers(12, 142), comparators(12, 140), data(12, 141);
        domains.m_Level = {{&m_Domain, [&](IKFile* f) {
                                return SE2eRecord{f}.Ref(nullptr).U32(0).U32(3).U32(0).U32(1).Ref(&m_Trigger).m_bOk;
                            }}};
        // Entered: the scene is told to start (message 0x0500, a byte argument).
        triggers.m_Level = {{&m_Trigger, [&](IKFile* f) {
                                 return SE2eRecord{f}.Ref(&m_Comparator).U32(1).Ref(&m_Scene).U16(0x0500).U32(0).U8(0).m_bOk;
                             }}};
        comparators.m_Level = {{&m_Comparator, [&](IKFile* f) {
                                    return SE2eRecord{f}
                                        .Ref(nullptr)
                                        .U32(CKComparedData::eOpEqual << 1)
                                        .Ref(&m_aData[eBoxEntered])
                                        .Ref(&m_aData[eTrue])
                                        .m_bOk;
                                }}};
        uint32_t const u32Event = eValueBool | CKComparedData::eSourceEvent << 2;
        data.m_Level = {{&d[eBoxEntered], [=](IKFile* f) { return SE2eRecord{f}.U32(u32Event).U8(0).m_bOk; }},
                        {&d[eTrue], [](IKFile* f) {
                             return SE2eRecord{f}.U32(eValueBool | CKComparedData::eSourceConstant << 2).U32(0).U8(1).m_bOk;
                         }}};

        kwn::SLevelClass scenes(CKCinematicScene::c_uClassType, CKCinematicScene::c_uClassID),
            actors(CKCinematicSceneData::c_uClassType, CKCinematicSceneData::c_uClassID),
            doors(IKCinematicElement::c_uClassType, CKStartDoor::c_uClassID),
            blocs(CE2eCameraBloc::c_uIdent & 63, CE2eCameraBloc::c_uIdent >> 6);
        uint8_t const u8Bands = CKCinematicScene::eBandsOn | (2 << 1) | (0 << 3);
        scenes.m_Level = {{&m_Scene, [&, u8Bands](IKFile* f) {
                               SE2eRecord r{f};
                               r.U16(CKCinematicScene::eSkippable).U32(1).Ref(&m_Actor).U32(1).Ref(&m_Bloc).Ref(&m_Door);
                               r.U8(u8Bands).U32(0xFF000000).F32(0.125f);
                               r.F32(0.5f).F32(0.5f).F32(0.5f).F32(0.5f).F32(1.0f);
                               return r.U32(0).U32(0).U32(0).Ref(nullptr).U8(0).F32(0.5f).m_bOk;
                           }}};
        // The hero's hook comes at run time; no marker.
        actors.m_Level = {{&m_Actor, [](IKFile* f) {
                               return SE2eRecord{f}
                                   .Ref(nullptr)
                                   .Ref(nullptr)
                                   .U8(CKCinematicSceneData::eTakesPart)
                                   .U32(0xFFFFFFFF)
                                   .m_bOk;
                           }}};
        doors.m_Level = {{&m_Door, [&](IKFile* f) {
                              return SE2eRecord{f}
                                  .U32(0)
                                  .U16(0)
                                  .U16(0xFFFF)
                                  .U16(1)
                                  .U32(IKCinematicElement::eFollowsLinks)
                                  .Ref(nullptr)
                                  .Ref(&m_Scene)
                                  .m_bOk;
                          }}};
        blocs.m_Level = {{&m_Bloc, [&](IKFile* f) {
                              return SE2eRecord{f}
                                  .U16(0xFFFF)
                                  .U16(0xFFFF)
                                  .U16(0)
                                  .Ref(&m_Actor)
                                  .Ref(nullptr)
                                  .U32(IKCinematicElement::eUpdated | IKCinematicElement::eFollowsLinks)
                                  .U32(0xFFFFFFFF)
                                  .U32(0xFFFFFFFF)
                                  .F32(0.0f)
                                  .Ref(&m_Scene)
                                  .U32(200)
                                  .m_bOk;
                          }}};

        kwn::CLevelWriter writer({serviceManager, triggerService, detectService, cinematicService, sectors, level,
                                  sectorDetectors, detectors, zones, movables, domains, triggers, comparators, data,
                                  scenes, actors, doors, blocs});
        m_W.Put("LVL006\\LVL06.KWN", writer.Level());
    }

    bool Import()
    {
        if (!m_pManager || m_W.m_Loading.ImportKLevel(6) != 1 || m_Level.m_ui32NbSectors != 1)
        {
            return false;
        }
        m_pMovable = static_cast<CKDetectedMovable*>(m_W.m_Loading.GetInstance(12, 161, 0));
        m_pScene = static_cast<CKCinematicScene*>(
            m_W.m_Loading.GetInstance(CKCinematicScene::c_uClassType, CKCinematicScene::c_uClassID, 0));
        auto* pActor = static_cast<CKCinematicSceneData*>(
            m_W.m_Loading.GetInstance(CKCinematicSceneData::c_uClassType, CKCinematicSceneData::c_uClassID, 0));
        CKSrvCinematic* pService = Cinematic();
        if (!m_pMovable || !m_pScene || !pActor || !m_pHeroLeaf->m_pFrame)
        {
            return false;
        }
        m_pMovable->m_pLeaf = m_pHeroLeaf.get();
        m_pCamera->m_pTargetLeaf = m_pHeroLeaf.get();  // the sector is chosen where the hero stands
        m_Hero.m_apRefs[1] = m_pHeroLeaf.get();
        pActor->m_pHook = &m_Hero;
        pService->m_pBandA = &m_aBands[0];
        pService->m_pBandB = &m_aBands[1];
        pService->m_pFadeBand = &m_aBands[2];
        m_Level.m_i32CurrentSector = 0;
        m_Level.GetSector(0)->SetLoaded(true);
        m_W.m_Services.PreSectorLoaded(0);
        m_W.m_Services.SectorLoaded(0);
        m_W.m_Services.Start();
        return true;
    }

    std::string Quad(char a_cName, CBillboard2d const& a_rQuad) const
    {
        char sz[96];
        std::snprintf(sz, sizeof sz, " %c(%.4f,%.4f %.2fx%.4f %d,%d,%d,%d)", a_cName, double(a_rQuad.m_vPos.x),
                      double(a_rQuad.m_vPos.y), double(a_rQuad.m_vSize.x), double(a_rQuad.m_vSize.y), a_rQuad.m_Color.r,
                      a_rQuad.m_Color.g, a_rQuad.m_Color.b, a_rQuad.m_Color.a);
        return sz;
    }

    // The hero walks along x at 0.1 a frame; the skip is held at frame 90.
    std::string Run()
    {
        CE2eClock time;
        CKSrvCinematic* pService = Cinematic();
        std::string sLog;
        for (int iFrame = 0; iFrame < 240; ++iFrame)
        {
            float const fX = 0.1f * float(iFrame);
            m_pHeroLeaf->WorldMatrix().pos = {fX, 0.0f, 0.0f};
            pService->m_pInputDico = iFrame == 90 ? &m_SkipDico : nullptr;
            m_W.m_Services.Update(&time);
            m_pCamera->Frame();
            char szAt[64];
            std::snprintf(szAt, sizeof szAt, "frame %d x %.1f:", iFrame, double(fX));
            std::string sLine = szAt;
            sLine += m_pScene->IsPlaying() ? " playing" : " idle";
            for (unsigned i = 0; i < m_Picture.Count(); ++i)
            {
                IKNode2d const* p = m_Picture.GetNode(i);
                for (int b = 0; b < 3; ++b)
                {
                    if (p == &m_aBands[b])
                    {
                        sLine += Quad("ABF"[b], m_aBands[b]);
                    }
                }
            }
            sLine += std::string(" camera ") + m_pCamera->Active();
            sLine += (m_pCamera->m_u32Flags & CKSrvCamera::eFlagSectorsOff) ? " sectors-off" : "";
            sLine += (m_Hero.m_u32Flags & eLifeLocked) ? " hero-locked" : " hero-free";
            sLog += sLine + "\n";
        }
        return sLog;
    }

    kwn::CLoadingWorld m_W;
    CKParams m_Params;
    CKGraphic m_Graphic;
    kwn::CGameManager m_Game;
    CKGameLoop m_Loop;
    CKLevel m_Level;
    CScene2d m_Picture;
    CManager2d* m_pManager = nullptr;
    CBillboard2d m_aBands[3];
    // What the writer writes for the level's objects.
    CKSector m_Sector;
    CKSectorDetector m_SectorDetector;
    CKDetectorEvent m_Detector;
    CMultiGeometry m_Zone;
    CKDetectedMovable m_MovableSource;
    CKTriggerDomain m_Domain;
    CKTrigger m_Trigger;
    CKComparator m_Comparator;
    CKComparedData m_aData[eDataCount];
    CKCinematicScene m_Scene;
    CKCinematicSceneData m_Actor;
    CKStartDoor m_Door;
    CE2eCameraBloc m_Bloc;
    // Run time.
    std::unique_ptr<CSGLeaf> m_pHeroLeaf;  // made once the scene library is open
    std::unique_ptr<CE2eCamera> m_pCamera;
    CE2eHook m_Hero;
    CKDetectedMovable* m_pMovable = nullptr;
    CKCinematicScene* m_pScene = nullptr;
    // The skip: a dictionary whose action 0 reads an input state that is on.
    CKInput m_Input;
    CKInputDico m_SkipDico;
    uint8_t m_au8States[1] = {1};
};

std::string E2eGolden()
{
    return std::string(qTestSourceDir()) + "/KCinematicEndToEnd_golden.txt";
}

std::string E2eReadText(std::string const& a_sPath)
{
    std::string s;
    if (std::FILE* pFile = std::fopen(a_sPath.c_str(), "rb"))
    {
        char ac[4096];
        for (size_t u; (u = std::fread(ac, 1, sizeof ac, pFile)) > 0;)
        {
            s.append(ac, u);
        }
        std::fclose(pFile);
    }
    return s;
}
}  // namespace

TEST(KCinematicEndToEndTest, TheHeroWalksIntoTheSceneAndThePlayerSkipsIt)
{
    SE2eLevel level;
    level.Write();
    ASSERT_TRUE(level.Import());
    std::string const sLog = level.Run();
    if (std::getenv("KCINEMATIC_WRITE_GOLDEN"))
    {
        std::FILE* pFile = std::fopen(E2eGolden().c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        std::fwrite(sLog.data(), 1, sLog.size(), pFile);
        std::fclose(pFile);
    }
    EXPECT_EQ(sLog, E2eReadText(E2eGolden()));
    EXPECT_STREQ(level.m_pCamera->Active(), "sector") << "the sector's track is back at the end";
    EXPECT_FALSE(level.m_Hero.m_u32Flags & eLifeLocked);
}
