// A cutscene of working blocs from end to end in a ".KWN" level: the hero
// walks into a box detector whose trigger sends 0x0500 to a scene whose
// start door starts a path-finding bloc (an actor walks to a beacon over a
// route graph), a camera bloc (a fix track for 8 s) and a sequence bloc (two
// voiced lines); the sequence bloc's end starts a picture bloc that fades a
// logo in and out. The player skips the first line at frame 120 of 400. The
// per-frame trace matches the reviewed golden file beside this test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKSrvTrigger.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KSL/CKSoundStreamManager.h"
#include "K/KServices/KServiceCamera/CKCameraFixTrack.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"
#include "K/KServices/KServiceCinematic/CKScreenCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/CKWalkCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/CKWorldCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/KTestBlocs.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"
#include "K/KServices/KServiceDetect/CKSrvDetect.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"
#include "K/KServices/KServiceSekensor/KTestSekens.h"
#include "K/KServices/KServiceTrigger/CKTrigger.h"
#include "K/KServices/KServiceTrigger/CKTriggerDomain.h"
#include "K/KServices/KServiceTrigger/IKEvaluator.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"

// Plays a scripted cutscene through the real services and compares a text trace of it with a
// stored one. The fixture's constructor installs modules, clock, camera and beacons; Write then
// serialises the member objects into a level file, Import loads it and fills in what a file cannot
// hold (scene nodes, hook, logo, sequence, routes), and Run plays the frames. The calls must come
// in that order, since each uses what the one before left behind. Most level members only give the
// writer identities to refer to; the objects that play are the instances the loader made from
// them. The destructor undoes the borrowed pointers before their owners go.
char const* qTestSourceDir();

namespace
{
// About 13.3 s at 1/30 s a frame. The longest branch is the camera's: it starts near frame 20,
// when the hero reaches the box, and holds for 8 s or 240 frames, so it is over near frame 260.
// Longer durations in the records may need more frames here.
constexpr int c_iBlocsE2eFrames = 400;
// The clock steps before the services update, so the skip is seen at 121/30, about 4.03 s, some
// 100 frames after the hero enters the box.
constexpr int c_iBlocsE2eSkipFrame = 120;
constexpr float c_fBlocsE2eStep = 1.0f / 30.0f;

// A chained writer for one object's record. Each call appends its field and returns the same
// record, so the order of the calls is the file layout and must match what the class's load reads.
struct SBlocsE2eRecord
{
    IKFile* m_pFile;
    // Stays false after the first failed write. The tests on it below come first in their
    // conditions, so nothing more is written once a field has failed.
    bool m_bOk = true;
    SBlocsE2eRecord& U32(uint32_t a_u) { return Raw(&a_u, 4); }
    SBlocsE2eRecord& U16(uint16_t a_u) { return Raw(&a_u, 2); }
    SBlocsE2eRecord& U8(uint8_t a_u) { return Raw(&a_u, 1); }
    SBlocsE2eRecord& F32(float a_f) { return Raw(&a_f, 4); }
    SBlocsE2eRecord& Ref(IKSerializable* a_p)
    {
        m_bOk = m_bOk && KWriteReference(m_pFile, a_p);
        return *this;
    }
    SBlocsE2eRecord& Raw(void const* a_p, unsigned a_uSize)
    {
        // The bytes go out as they lie in memory, with no padding between fields; a short write
        // counts as a failure.
        m_bOk = m_bOk && m_pFile->Write(a_p, a_uSize) == a_uSize;
        return *this;
    }
    // The bloc base: links, actor, no spare, flags, no sequence tie, no blend, scene.
    SBlocsE2eRecord& Bloc(uint16_t a_u16Successor, uint16_t a_u16Count, IKSerializable* a_pActor, uint32_t a_u32Flags,
                          IKSerializable* a_pScene)
    {
        // Returns the record, so a caller appends its class's own fields straight after the
        // base's. The two 0xFFFFFFFF read as -1 in a signed 32-bit field.
        return U16(a_u16Successor)
            .U16(0xFFFF)
            .U16(a_u16Count)
            .Ref(a_pActor)
            .Ref(nullptr)
            .U32(a_u32Flags)
            .U32(0xFFFFFFFF)
            .U32(0xFFFFFFFF)
            .F32(0.0f)
            .Ref(a_pScene);
    }
};

// The frame's clock: every total advances by the step, the unscaled one too.
class CBlocsE2eClock : public IKTime
{
public:
    CBlocsE2eClock() { m_i32State = eRunning; }
    // No wall clock is read anywhere in this class, so two runs see the same times and can give
    // the same trace.
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    void Step()
    {
        for (int i = 0; i < 3; ++i)
        {
            m_afDeltas[i] = c_fBlocsE2eStep;
            m_afTotals[i] += c_fBlocsE2eStep;
        }
    }
};

// A camera service whose one mode holds one sector around the origin with
// its own fix track; the pending camera becomes the active one in its frame.
// The scene's fix track is the level's.
class CBlocsE2eCamera : public CKSrvCamera
{
public:
    CBlocsE2eCamera()
    {
        // The greater corner comes first, then the lesser one; the sector's box and the detector's
        // zone in Write follow the same order.
        float const afBox[6] = {100, 100, 100, -100, -100, -100};
        std::memcpy(m_Sector.m_afBox, afBox, sizeof afBox);
        m_Sector.m_u32NbTracks = 1;
        m_Sector.m_ppTracks = new IKCamera*[1]{&m_SectorTrack};
        m_Sector.m_u8Flags = CKCameraSector::eFlagActive | CKCameraSector::eFlagActiveAtStart;
        m_Node.m_pNext = nullptr;
        m_Node.m_pSector = &m_Sector;
        m_Mode.m_pFirst = &m_Node;
        m_Mode.m_u32Count = 1;
        // The base is pointed at a mode that is a member of this class, not at an allocated array.
        m_pModes = &m_Mode;
        m_u32NbModes = 1;
        m_pActiveCamera = &m_SectorTrack;
    }
    ~CBlocsE2eCamera() override
    {
        // Members are destroyed before the base destructor runs, so the base must find no modes
        // here rather than a pointer to one that is gone.
        m_pModes = nullptr;
        m_u32NbModes = 0;
    }
    CSGLeaf* GetTarget() override { return m_pTarget; }
    void SetTarget(CSGLeaf* a_pLeaf, float, bool) override { m_pTarget = a_pLeaf; }
    void SetInputConfig(uint8_t) override {}
    void Frame()
    {
        // Takes over at once, without a blend. Run calls this after the services' update, so a
        // camera asked for in a frame is already named in that frame's trace line.
        if (m_pPendingCamera)
        {
            m_pActiveCamera = m_pPendingCamera;
            m_pPendingCamera = nullptr;
        }
    }
    char const* Active() const
    {
        // The test for a null camera matters before Import has set m_pSceneTrack: two null
        // pointers would compare equal and read "fix" instead of "other".
        return m_pActiveCamera == &m_SectorTrack                    ? "sector"
               : m_pActiveCamera && m_pActiveCamera == m_pSceneTrack ? "fix"
                                                                      : "other";
    }
    CKCameraFixTrack m_SectorTrack;
    IKCamera const* m_pSceneTrack = nullptr;
    CKCameraSector m_Sector;
    SSectorNode m_Node;
    SSectorMode m_Mode;
    CSGLeaf* m_pTarget = nullptr;
};

// The level: sector 0 with a box detector (x 2..4) over the hero's movable;
// one trigger sends 0x0500 to the scene when the box is entered. The scene
// (low stream volume while its sequence bloc runs, not skippable as a whole):
// its start door starts the walk, the camera and the sequence blocs; the
// sequence bloc's end starts the picture bloc.
struct SBlocsE2eLevel
{
    enum EData
    {
        eBoxEntered,
        eTrue,
        eDataCount,
    };
    // Positions in the scene's bloc list. Doors and blocs name their successors by these numbers,
    // so the order here must stay that of the references in the scene's record.
    enum ELink
    {
        eLinkWalk,
        eLinkCamera,
        eLinkSekens,
        eLinkPicture,
        eLinkCount,
    };

    SBlocsE2eLevel()
    {
        kwn::Logging() = false;
        m_W.m_World.Register<kbloctest::CBlocHook>();
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        pPages->SetGraphicModule(&m_Graphic);
        m_Graphic.CreateRender(&m_Params);
        // Asked for only after the render is created. A null manager is tolerated through the
        // constructor and makes Ready return false.
        m_pManager = pPages->GetManager2d();
        if (m_pManager)
        {
            // Both scenes are members of this fixture; the destructor takes them out of the
            // manager again.
            m_pManager->m_pBackScene = &m_Picture;
            m_pManager->m_pTextBoxScene = &m_Boxes;
            m_pManager->m_apFonts[0] = kgl::RecordingFont();
        }
        CKTestMemFile game, texts;
        kwn::LocGameData(10, 0, 3, {{120, "SCORE"}})(&game);
        // The position in the last list is the text's number: the sequence's two lines ask for 1
        // and 2, and "zero" only fills the first place.
        kwn::LocGlobalTexts({100}, {1}, {}, {u"zero", u"Look, the beacon.", u"Off we go."})(&texts);
        // Writing left both files at their end, so they are rewound before the loads.
        game.m_uPosition = texts.m_uPosition = 0;
        m_bLoc = m_Loc.Load(&game, eSerializationGame) == 1 && m_Loc.Load(&texts, eSerializationGlobalTexts) == 1;
        m_Box.m_pLocManager = &m_Loc;
        m_Box.m_vBoxSize = CVector2{0.8f, 0.2f};
        m_Box.m_fSizeFactor = 25.6f;
        m_Box.m_pBrush = Lt2dBrushCreate();
        m_Box.m_u8Kind = IKNode2d::c_u8KindTextBox;
        m_Box.SetFontId(0);
        m_Boxes.AddNode(&m_Box);
        // Whatever asks the time manager for the time now gets the scripted clock.
        m_TimeManager.m_pTime = &m_Clock;
        pPages->SetTimeManager(&m_TimeManager);
        pPages->SetCurrentLevel(&m_Level);
        pPages->SetGameLoop(&m_Loop);
        pPages->SetSoundModule(&m_Sound);
        m_Loop.SetGameManager(&m_Game);
        CKSoundManager::s_pSleep = &ksl::SSleeps::Sleep;
        // The sound module opens the scene library's file names itself: the test disk opened them.
        CloseLwFileSystem();
        m_iSound = m_Sound.InitializeModule(nullptr);
        m_pHeroLeaf = std::make_unique<CSGLeaf>();
        m_pWalkerNode = std::make_unique<CAnimatedNode>();
        // Made after the service manager's: the blocs and the scene find these.
        m_pCamera = std::make_unique<CBlocsE2eCamera>();
        // The beacon lookup scales positions by 0.1 and the heading byte by pi/128: 35 and 30
        // become 3.5 and 3, and 64 becomes pi/2.
        m_pBeacons = std::make_unique<kbloctest::CBlocBeacons>(
            std::vector<kbloctest::CBlocBeacons::SBeacon>{{35, 0, 30, 64}});  // (3.5, 0, 3), facing +x
    }
    ~SBlocsE2eLevel()
    {
        // The loaded movable only borrows the hero's leaf, which this fixture owns. It lets go
        // before the level is unloaded and the leaf deleted. The pointer is null when Import
        // stopped early.
        if (m_pMovable)
        {
            m_pMovable->m_pLeaf = nullptr;
        }
        if (CKSrvPathFinding* p = PathFinding())
        {
            p->m_Graph.Initialize();  // the builder owns the nodes' array
        }
        // The service was handed a pointer to m_Sekens, so it ends and drops its sequences before
        // the sequence itself is destroyed.
        if (CKSrvSekensor* p = Sekensor())
        {
            p->EndSekens();
            p->Destroy();
        }
        m_Sekens.Destroy();
        m_W.m_Loading.UnloadStream(-1);
        m_Level.Destroy();
        // The logo is a member too, so the scene must not keep it. Removing it here covers a run
        // that ended before the picture bloc took it away.
        m_Picture.RemoveNode(&m_Logo);
        m_Boxes.Destroy();  // the box is the fixture's, not the scene's
        if (m_pManager)
        {
            m_pManager->m_pBackScene = m_pManager->m_pTextBoxScene = nullptr;
        }
        // Reset by hand because members are otherwise destroyed after this body, when the graphic
        // module would already be down.
        m_pBeacons.reset();
        m_pHeroLeaf.reset();
        m_pWalkerNode.reset();
        m_pCamera.reset();
        m_Sound.DestroyModule();
        m_Sound.Destroy();
        CKSoundManager::s_pSleep = &KSleep;
        // Opened again for the test disk, which closes them.
        CloseLwFileSystem();
        OpenLwFileSystem();
        // The pages belong to m_W, the first member and so the last destroyed. They outlive the
        // modules below, and each pointer to one is cleared while its target still exists.
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        m_Loop.SetGameManager(nullptr);
        pPages->SetSoundModule(nullptr);
        pPages->SetGameLoop(nullptr);
        pPages->SetCurrentLevel(nullptr);
        pPages->SetTimeManager(nullptr);
        m_TimeManager.m_pTime = nullptr;
        m_Graphic.DestroyModule();
        pPages->SetGraphicModule(nullptr);
        kwn::Logging() = true;
    }
    // Services, pages and scenes hold addresses of members, which a copy would not carry over.
    SBlocsE2eLevel(SBlocsE2eLevel const&) = delete;
    SBlocsE2eLevel& operator=(SBlocsE2eLevel const&) = delete;

    // The accessors below cast the result without a check of the type; a null service stays null
    // through the cast, which is what their callers test for.
    IKService* Service(uint32_t a_u32Id) const { return m_W.m_Services.FindService(a_u32Id); }
    CKSrvCinematic* Cinematic() const { return static_cast<CKSrvCinematic*>(Service(CKSrvCinematic::c_uClassID)); }
    CKSrvSekensor* Sekensor() const { return static_cast<CKSrvSekensor*>(Service(CKSrvSekensor::c_uClassID)); }
    CKSrvPathFinding* PathFinding() const
    {
        return static_cast<CKSrvPathFinding*>(Service(CKSrvPathFinding::c_uClassID));
    }
    // Gathers the constructor's results, since a constructor cannot return a failure; Import
    // refuses to start without it.
    bool Ready() const { return m_pManager && m_bLoc && m_iSound == 1 && m_Sound.GetSpeechManager(); }

    void Write()
    {
        IKSerializable* const pTriggerService = Service(CKSrvTrigger::c_uClassID);
        IKSerializable* const pDetectService = Service(CKSrvDetect::c_uClassID);
        IKSerializable* const pCinematicService = Cinematic();
        ASSERT_TRUE(pTriggerService && pDetectService && pCinematicService);
        // A plain pointer, so that the lambdas which capture by value copy the address and not the
        // array; references written from it keep the identity of the members.
        CKComparedData* const d = m_aData;

        kwn::SLevelClass serviceManager(0, 1, 0), triggerService(1, CKSrvTrigger::c_uClassID, 0),
            detectService(1, CKSrvDetect::c_uClassID, 0), cinematicService(1, CKSrvCinematic::c_uClassID, 0);
        // A count of 3, then the three services. The sequence and path-finding services are not
        // among them, which is why Run updates those two itself.
        serviceManager.m_Level = {{&m_W.m_Services, [=](IKFile* f) {
                                       return SBlocsE2eRecord{f}
                                           .U32(3)
                                           .Ref(pTriggerService)
                                           .Ref(pDetectService)
                                           .Ref(pCinematicService)
                                           .m_bOk;
                                   }}};
        triggerService.m_Level = {{pTriggerService, [&](IKFile* f) {
                                       return SBlocsE2eRecord{f}.Ref(&m_Domain).U32(8).U32(8).m_bOk;
                                   }}};
        detectService.m_Level = {{pDetectService, [&](IKFile* f) {
                                      return SBlocsE2eRecord{f}.U32(1).Ref(&m_MovableSource).m_bOk;
                                  }}};
        cinematicService.m_Level = {{pCinematicService, [&](IKFile* f) {
                                         return SBlocsE2eRecord{f}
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
        // The sector refers to its detectors here; from there the chain of references runs over
        // the detector to the zone, the movable and the event datum.
        sector.m_pSectorRef0 = &m_SectorDetector;
        float const afBox[6] = {100, 100, 100, -100, -100, -100};
        std::copy(afBox, afBox + 6, sector.m_afBox);
        kwn::SLevelClass sectors(12, 4), level(12, 5, 0);
        sectors.m_Level = {kwn::SObject(&m_Sector, kwn::SectorData(sector))};
        level.m_Level = {{&m_Level, kwn::LevelData({&m_Sector}, 0, -1)}};

        kwn::SLevelClass sectorDetectors(12, 157), detectors(12, 160), zones(12, 158), movables(12, 161);
        sectorDetectors.m_Level = {{&m_SectorDetector, [&](IKFile* f) {
                                        return SBlocsE2eRecord{f}.U32(1).Ref(&m_Detector).U32(0).m_bOk;
                                    }}};
        detectors.m_Level = {{&m_Detector, [&](IKFile* f) {
                                  return SBlocsE2eRecord{f}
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
        // The hero moves along x with y and z at 0, through the middle of this box. At 0.1 a frame
        // he reaches x = 2 around frame 20 and x = 4 around frame 40.
        zones.m_Level = {{&m_Zone, [](IKFile* f) {
                              SBlocsE2eRecord r{f};
                              r.U8(CMultiGeometryBasic::eKindBox);
                              r.F32(4).F32(1).F32(1);
                              r.F32(2).F32(-1).F32(-1);
                              return r.m_bOk;
                          }}};
        // The leaf is written as null; Import attaches the hero's leaf to the loaded movable.
        movables.m_Level = {{&m_MovableSource, [](IKFile* f) {
                                 return SBlocsE2eRecord{f}.Ref(nullptr).U32(0).m_bOk;
                             }}};

        kwn::SLevelClass domains(12, 163), triggers(12, 142), comparators(12, 140), data(12, 141);
        domains.m_Level = {{&m_Domain, [&](IKFile* f) {
                                return SBlocsE2eRecord{f}.Ref(nullptr).U32(0).U32(3).U32(0).U32(1).Ref(&m_Trigger).m_bOk;
                            }}};
        triggers.m_Level = {{&m_Trigger, [&](IKFile* f) {
                                 return SBlocsE2eRecord{f}
                                     .Ref(&m_Comparator)
                                     .U32(1)
                                     .Ref(&m_Scene)
                                     .U16(0x0500)
                                     .U32(0)
                                     .U8(0)
                                     .m_bOk;
                             }}};
        // True when the box datum equals the constant. The operator is stored one bit up, hence
        // the shift.
        comparators.m_Level = {{&m_Comparator, [&](IKFile* f) {
                                    return SBlocsE2eRecord{f}
                                        .Ref(nullptr)
                                        .U32(CKComparedData::eOpEqual << 1)
                                        .Ref(&m_aData[eBoxEntered])
                                        .Ref(&m_aData[eTrue])
                                        .m_bOk;
                                }}};
        // The value type sits in the low bits and the source from bit 2 up; the shift binds
        // tighter than the or. The event datum starts as 0 and the constant below is 1, so the
        // comparison does not hold until the detector changes the datum.
        uint32_t const u32Event = eValueBool | CKComparedData::eSourceEvent << 2;
        data.m_Level = {{&d[eBoxEntered], [=](IKFile* f) { return SBlocsE2eRecord{f}.U32(u32Event).U8(0).m_bOk; }},
                        {&d[eTrue], [](IKFile* f) {
                             return SBlocsE2eRecord{f}
                                 .U32(eValueBool | CKComparedData::eSourceConstant << 2)
                                 .U32(0)
                                 .U8(1)
                                 .m_bOk;
                         }}};

        // Each ident is split into the class type (its low six bits) and the class ID (the rest),
        // as the writer wants them apart.
        kwn::SLevelClass scenes(CKCinematicScene::c_uClassType, CKCinematicScene::c_uClassID),
            actors(CKCinematicSceneData::c_uClassType, CKCinematicSceneData::c_uClassID),
            doors(IKCinematicElement::c_uClassType, CKStartDoor::c_uClassID),
            walks(CKPathFindingCinematicBloc::c_uIdent & 63, CKPathFindingCinematicBloc::c_uIdent >> 6),
            cameras(CKManageCameraCinematicBloc::c_uIdent & 63, CKManageCameraCinematicBloc::c_uIdent >> 6),
            sekens(CKSekensorCinematicBloc::c_uIdent & 63, CKSekensorCinematicBloc::c_uIdent >> 6),
            pictures(CKDisplayPictureCinematicBloc::c_uIdent & 63, CKDisplayPictureCinematicBloc::c_uIdent >> 6),
            tracks(CKCameraFixTrack::c_uIdent & 63, CKCameraFixTrack::c_uIdent >> 6);
        // The fix track: placed above the beacon's side of the room, looking 0.5 above its target.
        tracks.m_Level = {{&m_FixTrack, [](IKFile* f) {
                               kcamera::SBaseRecord base;
                               base.m_vPosition = CVector3(6.0f, 3.0f, 6.0f);
                               base.m_vTarget = CVector3(3.5f, 0.0f, 3.0f);
                               base.WriteTo(f);
                               return SBlocsE2eRecord{f}.F32(0.5f).F32(0.0f).m_bOk;
                           }}};
        scenes.m_Level = {{&m_Scene, [&](IKFile* f) {
                               SBlocsE2eRecord r{f};
                               r.U16(CKCinematicScene::eLowStreamVolume).U32(1).Ref(&m_Actor);
                               // The count and the four blocs in the order of ELink. Swapping two
                               // references here without changing the enum would make the door and
                               // the sequence bloc start the wrong ones.
                               r.U32(eLinkCount).Ref(&m_Walk).Ref(&m_CameraBloc).Ref(&m_SekensBloc).Ref(&m_PictureBloc);
                               r.Ref(&m_Door);
                               r.U8(0).U32(0xFF000000).F32(0.125f);
                               r.F32(0.5f).F32(0.5f).F32(0.5f).F32(0.5f).F32(1.0f);
                               return r.U32(0).U32(0).U32(0).Ref(nullptr).U8(0).F32(0.5f).m_bOk;
                           }}};
        // The walker's hook comes at run time; it takes no part (its life is not locked).
        actors.m_Level = {{&m_Actor, [](IKFile* f) {
                               return SBlocsE2eRecord{f}.Ref(nullptr).Ref(nullptr).U8(0).U32(0xFFFFFFFF).m_bOk;
                           }}};
        // First link 0 and a count of eLinkPicture, which is 3: blocs 0, 1 and 2 start together.
        // The picture bloc, number 3, is left to the sequence bloc.
        doors.m_Level = {{&m_Door, [&](IKFile* f) {
                              return SBlocsE2eRecord{f}
                                  .U32(0)
                                  .U16(eLinkWalk)
                                  .U16(0xFFFF)
                                  .U16(eLinkPicture)
                                  .U32(IKCinematicElement::eFollowsLinks)
                                  .Ref(nullptr)
                                  .Ref(&m_Scene)
                                  .m_bOk;
                          }}};
        // Shared by all four blocs; the camera and picture blocs add a flag of their own.
        uint32_t const u32Flow = IKCinematicElement::eUpdated | IKCinematicElement::eFollowsLinks;
        // 1.5 m/s, turning at pi/s, arrived within 0.3 m, facing the beacon's heading at the end.
        walks.m_Level = {{&m_Walk, [&, u32Flow](IKFile* f) {
                              return SBlocsE2eRecord{f}
                                  .Bloc(0xFFFF, 0, &m_Actor, u32Flow, &m_Scene)
                                  .F32(1.5f)
                                  .F32(3.14159265f)
                                  .F32(0.3f)
                                  .F32(0.0f)
                                  .U32(0)
                                  .U8(CKPathFindingCinematicBloc::eTurnToBeacon)
                                  .U32(0)
                                  .m_bOk;
                          }}};
        // The level's fix track, aimed at the walker for 8 s.
        cameras.m_Level = {{&m_CameraBloc, [&, u32Flow](IKFile* f) {
                                return SBlocsE2eRecord{f}
                                    .Bloc(0xFFFF, 0, &m_Actor, u32Flow | CKManageCameraCinematicBloc::c_u32Timed,
                                          &m_Scene)
                                    .Ref(&m_FixTrack)
                                    .F32(0.5f)
                                    .U8(0)
                                    .Ref(nullptr)
                                    .F32(8.0f)
                                    .m_bOk;
                            }}};
        // Its one successor is the picture bloc, so the logo waits for the whole sequence, and the
        // moment it appears depends on the skip.
        sekens.m_Level = {{&m_SekensBloc, [&, u32Flow](IKFile* f) {
                               return SBlocsE2eRecord{f}.Bloc(eLinkPicture, 1, nullptr, u32Flow, &m_Scene).U32(0).m_bOk;
                           }}};
        // The logo (comes at run time): orange, 0.5 x 0.25, standing at (0.25, 0.75); shown
        // opaque, held 0.5 s, faded out at |2 x 255 - 255 - 0| / 1 s, taken away at the end.
        pictures.m_Level = {{&m_PictureBloc, [&, u32Flow](IKFile* f) {
                                 uint8_t const au8Colour[4] = {255, 128, 0, 255};
                                 return SBlocsE2eRecord{f}
                                     .Bloc(0xFFFF, 0, nullptr, u32Flow | CKDisplayPictureCinematicBloc::c_u32RemoveAtEnd,
                                           &m_Scene)
                                     .Ref(nullptr)
                                     .Raw(au8Colour, 4)
                                     .F32(0.25f)
                                     .F32(0.5f)
                                     .F32(1.0f)
                                     .F32(0.5f)
                                     .F32(0.0f)
                                     .F32(0.0f)
                                     .F32(0.0f)
                                     .F32(0.25f)
                                     .F32(0.75f)
                                     .U8(255)
                                     .U8(255)
                                     .U8(0)
                                     .m_bOk;
                             }}};

        // A class record left out of this list is not written, even if its m_Level was filled
        // above.
        kwn::CLevelWriter writer({serviceManager, triggerService, detectService, cinematicService, sectors, level,
                                  sectorDetectors, detectors, zones, movables, domains, triggers, comparators, data,
                                  scenes, actors, doors, walks, cameras, sekens, pictures, tracks});
        // The number in the path is the one Import passes to ImportKLevel. The lambdas hold
        // references to locals of this method, so the writer must do its work before it returns.
        m_W.Put("LVL006\\LVL06.KWN", writer.Level());
    }

    template <class T>
    T* Instance() const
    {
        // The first loaded object of the class. The cast is unchecked, so the ident alone vouches
        // for the type, and Import tests the results for null.
        return static_cast<T*>(m_W.m_Loading.GetInstance(T::c_uIdent & 63, T::c_uIdent >> 6, 0));
    }

    // The sequence: line 1 waits for the skip (its voice, 4, plays on), line
    // 2 lasts 2 s while its voice (5) is not heard; both voiced from 1 s markers.
    bool MakeSekens()
    {
        CKSrvSekensor* pService = Sekensor();
        // The objects that references in the sequence's data can resolve to: the 2D manager and
        // the sound module.
        std::vector<IKSerializable*> objects = {m_pManager, &m_Sound};
        CKTestLoadingInterface loading;
        loading.m_pObjects = &objects;
        CKTestMemFile file(ksek::CSekensWorld::SekensData({{1, -1.0f, 4}, {2, 2.0f, 5}}, 0, true), &loading);
        if (!pService || m_Sekens.Load(&file, eSerializationLevel) != 1)
        {
            return false;
        }
        CKTestMemFile texts;
        ksl::WriteTestSpeechParam(&texts, 0, {1.0f, 1.0f}, 2);
        texts.m_uPosition = 0;
        // The same sequence is loaded a second time, now for its speech markers. PostLoad follows
        // both passes, and the service gets the sequence only once it is complete.
        if (m_Sekens.Load(&texts, eSerializationLevelTexts) != 1)
        {
            return false;
        }
        m_Sekens.PostLoad(eSerializationLevel);
        // The trace prints the text box's state and text number, so the lines must be shown.
        pService->ActivateSubTitles(true);
        return pService->AddSekens(&m_Sekens);
    }

    // One route node, 4 x 4 walkable cells from the origin.
    bool MakeRoutes()
    {
        CKSrvPathFinding* pService = PathFinding();
        if (!pService)
        {
            return false;
        }
        // A global, set before the constants are brought up to date and the node is built. With
        // cells of 1, the four rows of four cover 0 to 4 on both axes, which holds the walker's
        // start at (0.5, 0.5) and the beacon at (3.5, 3).
        g_fPFFixedCellSize = 1.0f;
        CKSrvPathFinding::UpdatePFConstant();
        CPFGrid::InitializePalette();
        m_Graph.AddNode(CVector3{0.0f, 0.0f, 0.0f}, {"1111", "1111", "1111", "1111"});
        if (!m_Graph.Publish())
        {
            return false;
        }
        // The service shares the builder's array and does not get a copy, so m_Graph has to stay
        // alive while routes are sought.
        pService->m_Graph.m_ppNodes = m_Graph.m_Graph.m_ppNodes;
        pService->m_Graph.m_u32Count = m_Graph.m_Graph.m_u32Count;
        return true;
    }

    bool Import()
    {
        // Ready comes first, so nothing is imported into a half-built world. The sector count is
        // read from m_Level itself: the level, like the services, is loaded in place.
        if (!Ready() || m_W.m_Loading.ImportKLevel(6) != 1 || m_Level.m_ui32NbSectors != 1)
        {
            return false;
        }
        // From here on the loaded instances are used, not the members Write referred to; setting
        // m_Scene or m_Actor would not touch the running scene.
        m_pMovable = static_cast<CKDetectedMovable*>(m_W.m_Loading.GetInstance(12, 161, 0));
        m_pScene = static_cast<CKCinematicScene*>(
            m_W.m_Loading.GetInstance(CKCinematicScene::c_uClassType, CKCinematicScene::c_uClassID, 0));
        auto* pActor = static_cast<CKCinematicSceneData*>(
            m_W.m_Loading.GetInstance(CKCinematicSceneData::c_uClassType, CKCinematicSceneData::c_uClassID, 0));
        auto* pCameraBloc = Instance<CKManageCameraCinematicBloc>();
        auto* pPictureBloc = Instance<CKDisplayPictureCinematicBloc>();
        // Checks that each loaded object exists before it is used below. The comparison with the
        // loaded fix track shows that the bloc's camera reference was resolved to that instance.
        // Both nodes must have a frame, since their matrices are written.
        if (!m_pMovable || !m_pScene || !pActor || !pCameraBloc || !pCameraBloc->m_pCamera || pCameraBloc->m_pCamera != Instance<CKCameraFixTrack>() || !pPictureBloc || !Instance<CKSekensorCinematicBloc>() ||
            !Instance<CKPathFindingCinematicBloc>() || !m_pHeroLeaf->m_pFrame || !m_pWalkerNode->m_pFrame)
        {
            return false;
        }
        m_pMovable->m_pLeaf = m_pHeroLeaf.get();
        m_pCamera->m_pTargetLeaf = m_pHeroLeaf.get();
        // The walker stands at (0.5, 0, 0.5) facing +z.
        LwMatrix& rWalker = m_pWalkerNode->LocalMatrix();
        // The axes form a right-handed set: up (0,1,0) cross at (0,0,1) gives right (1,0,0).
        rWalker.pos = CVector3(0.5f, 0.0f, 0.5f);
        rWalker.at = CVector3(0.0f, 0.0f, 1.0f);
        rWalker.up = CVector3(0.0f, 1.0f, 0.0f);
        rWalker.right = CVector3(1.0f, 0.0f, 0.0f);
        // The blocs reach the actor's node through its hook and get null if there is none, so the
        // node goes into the hook before the services start.
        m_WalkerHook.m_apRefs[1] = m_pWalkerNode.get();
        m_WalkerHook.m_pShadow = &m_Shadow;
        pActor->m_pHook = &m_WalkerHook;
        // Fetched after the hook has its shadow. Feeding the shadow does nothing for an actor
        // without this pointer.
        pActor->m_pShadow = m_WalkerHook.GetComponent(CKCinematicSceneData::c_uShadowIdent);
        m_pCamera->m_pSceneTrack = Instance<CKCameraFixTrack>();
        // A colour the record does not use: if the trace shows 255, 128, 0, the bloc set it.
        m_Logo.SetColor(CColor{1, 2, 3, 4});
        pPictureBloc->m_pPicture = &m_Logo;
        // The sector is made current and marked loaded before the services are told of it, and
        // they start last.
        m_Level.m_i32CurrentSector = 0;
        m_Level.GetSector(0)->SetLoaded(true);
        m_W.m_Services.PreSectorLoaded(0);
        m_W.m_Services.SectorLoaded(0);
        m_W.m_Services.Start();
        // The sequence and the routes are added last; if the sequence fails, the routes are not
        // tried.
        return MakeSekens() && MakeRoutes();
    }

    std::string Frame(int a_iFrame, float a_fHeroX)
    {
        char sz[160];
        std::string sLine;
        std::snprintf(sz, sizeof sz, "frame %d x %.1f: %s", a_iFrame, double(a_fHeroX),
                      m_pScene->IsPlaying() ? "playing" : "idle");
        sLine = sz;
        LwMatrix const& rWalker = m_pWalkerNode->LocalMatrix();
        // Three decimals keep the trace readable and hide float differences too small to matter.
        std::snprintf(sz, sizeof sz, " actor(%.3f,%.3f at %.3f,%.3f)", double(rWalker.pos.x), double(rWalker.pos.z),
                      double(rWalker.at.x), double(rWalker.at.z));
        sLine += sz;
        std::snprintf(sz, sizeof sz, " text %s %d", m_Box.IsEnabled() ? "shown" : "hidden", int(m_Box.m_i32TextId));
        sLine += sz;
        // The logo is printed only while it is a node of the picture scene, so the trace shows
        // when the bloc adds it and when it takes it away.
        bool bLogo = false;
        for (unsigned i = 0; i < m_Picture.Count(); ++i)
        {
            bLogo = bLogo || m_Picture.GetNode(i) == &m_Logo;
        }
        if (bLogo)
        {
            std::snprintf(sz, sizeof sz, " logo(%d,%d,%d,%d at %.2f,%.2f)", m_Logo.m_Color.r, m_Logo.m_Color.g,
                          m_Logo.m_Color.b, m_Logo.m_Color.a, double(m_Logo.m_vPos.x), double(m_Logo.m_vPos.y));
            sLine += sz;
        }
        CKSoundStreamManager const* pStreams = m_Sound.GetStreamManager();
        sLine += pStreams && pStreams->m_bLowMode ? " streams-low" : "";
        sLine += std::string(" track ") + m_pCamera->Active();
        for (std::string const& s : m_Host.m_Log)
        {
            // A find anywhere in the entry for the skip button, but rfind from position 0 tests
            // for a prefix. Other host calls are dropped from the trace.
            if (s.find("SkipButton") != std::string::npos || s.rfind("voice", 0) == 0 || s.rfind("stream", 0) == 0)
            {
                sLine += " [" + s + "]";
            }
        }
        // Emptied each frame, so that an entry appears only under the frame in which it was
        // logged.
        m_Host.m_Log.clear();
        return sLine + "\n";
    }

    // The hero walks along x at 0.1 a frame; the skip is stroked at frame 120.
    std::string Run()
    {
        // The voice of the first line. Voice 5 is not reported as playing, so the second line runs
        // on its own 2 s.
        m_Host.m_uPlayingVoice = 4;
        // Drops what loading and setup logged, which would otherwise land in frame 0.
        m_Host.m_Log.clear();
        std::string sLog;
        for (int iFrame = 0; iFrame < c_iBlocsE2eFrames; ++iFrame)
        {
            // Computed from the frame number and not summed, so no rounding error builds up along
            // the walk.
            float const fX = 0.1f * float(iFrame);
            m_pHeroLeaf->WorldMatrix().pos = {fX, 0.0f, 0.0f};
            // Held for exactly one frame: pressed at 120 and released at 121.
            m_Sticks.m_bSkip = iFrame == c_iBlocsE2eSkipFrame;
            // Time moves first, so even frame 0 has a delta and a total of 1/30 s. The hero's
            // position is set before the services too, as the detector reads it in their update.
            m_Clock.Step();
            m_W.m_Services.Update(&m_Clock);
            // The sequence and route services run outside this level's service list.
            Sekensor()->Update(&m_Clock);
            PathFinding()->Update(&m_Clock);
            // Sound follows the services, so requests made in this frame's update can reach the
            // log before Frame reads it.
            m_Sound.PreUpdate(&m_Clock);
            m_Sound.Update(&m_Clock);
            m_Sound.PostUpdate(&m_Clock);
            m_pCamera->Frame();
            sLog += Frame(iFrame, fX);
        }
        m_Sticks.m_bSkip = false;
        return sLog;
    }

    // First member, so it is built before and destroyed after all the others, which register with
    // its pages and services.
    kwn::CLoadingWorld m_W;
    ksl::CSoundHost m_Host;  // after the level world's, so that it is the installed host
    CKParams m_Params;
    CKGraphic m_Graphic;
    kwn::CGameManager m_Game;
    CKGameLoop m_Loop;
    CKLevel m_Level;
    CBlocsE2eClock m_Clock;
    CTimeManager m_TimeManager;
    CKSoundManager m_Sound;
    int m_iSound = 0;
    CManager2d* m_pManager = nullptr;
    CScene2d m_Picture;
    CScene2d m_Boxes;
    CText2d m_Box;
    CLocManager m_Loc;
    bool m_bLoc = false;
    CBillboard2d m_Logo;
    ksek::CSekensSticks m_Sticks;
    CKSekens m_Sekens;
    kpftest::CKTestPFGraph m_Graph;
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
    CKPathFindingCinematicBloc m_Walk;
    CKManageCameraCinematicBloc m_CameraBloc;
    CKSekensorCinematicBloc m_SekensBloc;
    CKDisplayPictureCinematicBloc m_PictureBloc;
    CKCameraFixTrack m_FixTrack;
    // Run time.
    std::unique_ptr<CSGLeaf> m_pHeroLeaf;  // made once the scene library is open
    std::unique_ptr<CAnimatedNode> m_pWalkerNode;
    std::unique_ptr<CBlocsE2eCamera> m_pCamera;
    std::unique_ptr<kbloctest::CBlocBeacons> m_pBeacons;
    kbloctest::CBlocHook m_WalkerHook;
    CKShadowGround m_Shadow;
    // Not owned: found by Import among the loaded instances, null until then, and not to be used
    // once the destructor has unloaded the level.
    CKDetectedMovable* m_pMovable = nullptr;
    CKCinematicScene* m_pScene = nullptr;
};

std::string BlocsE2eGolden()
{
    return std::string(qTestSourceDir()) + "/KCinematicBlocsEndToEnd_golden.txt";
}

std::string BlocsE2eReadText(std::string const& a_sPath)
{
    std::string s;
    // Read in binary, as the file is written, so line ends compare byte for byte. A file that
    // cannot be opened gives an empty string, and the comparison with a trace then fails.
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

TEST(KCinematicBlocsEndToEndTest, TheHeroStartsAWalkCameraSpeechAndLogoSceneAndThePlayerSkipsTheFirstLine)
{
    SBlocsE2eLevel level;
    level.Write();
    ASSERT_TRUE(level.Import());
    std::string const sLog = level.Run();
    // With this variable set, to whatever value, the file is replaced before it is read back, so
    // the comparison below only checks the file just written. The three checks after it still test
    // the run itself.
    if (std::getenv("KCINEMATIC_WRITE_GOLDEN"))
    {
        std::FILE* pFile = std::fopen(BlocsE2eGolden().c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        std::fwrite(sLog.data(), 1, sLog.size(), pFile);
        std::fclose(pFile);
    }
    EXPECT_EQ(sLog, BlocsE2eReadText(BlocsE2eGolden()));
    // These hold whatever the stored trace says, so a trace written from a scene that never ended
    // would still fail here.
    EXPECT_FALSE(level.m_pScene->IsPlaying()) << "the scene is over within the script";
    EXPECT_STREQ(level.m_pCamera->Active(), "sector") << "the sector's track is back at the end";
    EXPECT_TRUE(level.m_Sekens.IsEnded());
}
