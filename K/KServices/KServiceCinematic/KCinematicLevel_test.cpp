// The cinematic service in a ".KWN" level: the level's debug list names its
// scenes, and the chain from the forest video's scene to the village's runs
// on the names read from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/KTestLoading.h"
#include "K/KServices/KServiceCinematic/KTestCinematic.h"

namespace
{
// Chains writes into one expression. The first failed write clears m_bOk, and the && in Ref and
// Raw then skips all later writes, so the m_bOk read at the end of the chain answers for the whole
// record. The order of the calls is the order of the bytes in the file.
struct SCineRecord
{
    IKFile* m_pFile;
    bool m_bOk = true;
    SCineRecord& U32(uint32_t a_u) { return Raw(&a_u, 4); }
    SCineRecord& U16(uint16_t a_u) { return Raw(&a_u, 2); }
    SCineRecord& U8(uint8_t a_u) { return Raw(&a_u, 1); }
    SCineRecord& F32(float a_f) { return Raw(&a_f, 4); }
    SCineRecord& Ref(IKSerializable* a_p)
    {
        m_bOk = m_bOk && KWriteReference(m_pFile, a_p);
        return *this;
    }
    SCineRecord& Raw(void const* a_p, unsigned a_uSize)
    {
        // A short write counts as a failure too: the size returned must equal the size asked for.
        m_bOk = m_bOk && m_pFile->Write(a_p, a_uSize) == a_uSize;
        return *this;
    }
};

// Time is fixed rather than measured: all three deltas hold 1/30 s, so two calls of Update advance
// the services by the same amount on any machine.
class CCineClock : public IKTime
{
public:
    CCineClock()
    {
        m_i32State = eRunning;
        m_afDeltas[0] = m_afDeltas[1] = m_afDeltas[2] = 1.0f / 30.0f;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

// A level of sector 0 with the cinematic service and three scenes, each a
// start door starting one bloc that never ends; the debug list names the
// first two scenes.
struct SCinematicLevel
{
    SCinematicLevel()
    {
        kwn::Logging() = false;
        m_W.m_World.Register<kcin::CTestBloc>();
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        pPages->SetCurrentLevel(&m_Level);
        pPages->SetGameLoop(&m_Loop);
        m_Loop.SetGameManager(&m_Game);
    }
    // The order matters. The stream is unloaded while the level and the loop are still registered.
    // The pages' pointers are then cleared because m_W is declared first and so destroyed last: it
    // outlives m_Level, m_Loop and m_Game, and would otherwise keep pointers to dead objects.
    ~SCinematicLevel()
    {
        m_W.m_Loading.UnloadStream(-1);
        m_Level.Destroy();
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        m_Loop.SetGameManager(nullptr);
        pPages->SetGameLoop(nullptr);
        pPages->SetCurrentLevel(nullptr);
        kwn::Logging() = true;
    }
    SCinematicLevel(SCinematicLevel const&) = delete;
    SCinematicLevel& operator=(SCinematicLevel const&) = delete;

    CKSrvCinematic* Service() const
    {
        return static_cast<CKSrvCinematic*>(m_W.m_Services.FindService(CKSrvCinematic::c_uClassID));
    }

    void Write(std::vector<kwn::SDbgRecord> const& a_Names)
    {
        // If the service is missing, the assertion below leaves only Write, not the calling test,
        // which goes on to Import with no level file put in place.
        IKSerializable* const pService = Service();
        ASSERT_NE(pService, nullptr);
        kwn::SLevelClass serviceManager(0, 1, 0), cinematicService(1, CKSrvCinematic::c_uClassID, 0);
        serviceManager.m_Level = {{&m_W.m_Services, [=](IKFile* f) { return SCineRecord{f}.U32(1).Ref(pService).m_bOk; }}};
        cinematicService.m_Level = {{pService, [&](IKFile* f) {
                                         SCineRecord r{f};
                                         r.U32(3);
                                         for (CKCinematicScene& s : m_aScenes)
                                         {
                                             r.Ref(&s);
                                         }
                                         // After the scenes come three null references, a listener
                                         // count of 0 and a closing 0, the same layout that
                                         // CSceneTest::Install builds for this service.
                                         return r.Ref(nullptr).Ref(nullptr).Ref(nullptr).U32(0).U32(0).m_bOk;
                                     }}};
        kwn::SSectorData sector;
        float const afBox[6] = {100, 100, 100, -100, -100, -100};
        std::copy(afBox, afBox + 6, sector.m_afBox);
        kwn::SLevelClass sectors(12, 4), level(12, 5, 0);
        sectors.m_Level = {kwn::SObject(&m_Sector, kwn::SectorData(sector))};
        level.m_Level = {{&m_Level, kwn::LevelData({&m_Sector}, 0, -1)}};

        // The bloc's class has only a packed ident, so it is split here: the low six bits are the
        // class type and the rest the class ID. An ident of 3842, for example, gives 3842 & 63 = 2
        // and 3842 >> 6 = 60.
        kwn::SLevelClass scenes(CKCinematicScene::c_uClassType, CKCinematicScene::c_uClassID),
            doors(IKCinematicElement::c_uClassType, CKStartDoor::c_uClassID),
            blocs(kcin::CTestBloc::c_uIdent & 63, kcin::CTestBloc::c_uIdent >> 6);
        // Index i ties a scene to its own door and bloc, and the order of the push_back calls is
        // the order in which Import later asks for the scenes.
        for (int i = 0; i < 3; ++i)
        {
            CKCinematicScene* pScene = &m_aScenes[i];
            CKStartDoor* pDoor = &m_aDoors[i];
            kcin::CTestBloc* pBloc = &m_aBlocs[i];
            // Captures are by value because pScene, pDoor and pBloc are locals of this iteration,
            // while the callbacks are kept until the writer is built after the loop. The scene
            // refers to its bloc and door and both refer back to it, so some references must name
            // objects whose records come later.
            scenes.m_Level.push_back({pScene, [=](IKFile* f) {
                                          SCineRecord r{f};
                                          r.U16(0).U32(0).U32(1).Ref(pBloc).Ref(pDoor);
                                          r.U8(0).U32(0xFF000000).F32(0.1f);
                                          for (int t = 0; t < 5; ++t)
                                          {
                                              r.F32(0.5f);
                                          }
                                          return r.U32(0).U32(0).U32(0).Ref(nullptr).U8(0).F32(0.0f).m_bOk;
                                      }});
            // The door's link fields are 0, 0xFFFF and 1 where the bloc's are 0xFFFF, 0xFFFF and
            // 0: the door leads to the scene's only bloc, and the bloc leads nowhere.
            doors.m_Level.push_back({pDoor, [=](IKFile* f) {
                                         return SCineRecord{f}
                                             .U32(0)
                                             .U16(0)
                                             .U16(0xFFFF)
                                             .U16(1)
                                             .U32(IKCinematicElement::eFollowsLinks)
                                             .Ref(nullptr)
                                             .Ref(pScene)
                                             .m_bOk;
                                     }});
            blocs.m_Level.push_back({pBloc, [=](IKFile* f) {
                                         return SCineRecord{f}
                                             .U16(0xFFFF)
                                             .U16(0xFFFF)
                                             .U16(0)
                                             .Ref(nullptr)
                                             .Ref(nullptr)
                                             .U32(IKCinematicElement::eUpdated)
                                             .U32(0xFFFFFFFF)
                                             .U32(0xFFFFFFFF)
                                             .F32(0.0f)
                                             .Ref(pScene)
                                             .U32(0)
                                             .m_bOk;
                                     }});
        }
        kwn::CLevelWriter writer({serviceManager, cinematicService, sectors, level, scenes, doors, blocs});
        writer.m_DebugLists = {a_Names};
        // The path has to match the number given to ImportKLevel: level 6 is a three-digit folder
        // and a two-digit file name.
        m_W.Put("LVL006\\LVL06.KWN", writer.Level());
    }

    bool Import()
    {
        if (m_W.m_Loading.ImportKLevel(6) != 1 || m_Level.m_ui32NbSectors != 1)
        {
            return false;
        }
        for (unsigned i = 0; i < 3; ++i)
        {
            // These are new objects made by the loader, not the m_aScenes that were written, so
            // the tests must start and check m_apScenes. A null instance fails the import before a
            // test can dereference it.
            m_apScenes[i] = static_cast<CKCinematicScene*>(
                m_W.m_Loading.GetInstance(CKCinematicScene::c_uClassType, CKCinematicScene::c_uClassID, i));
            if (!m_apScenes[i])
            {
                return false;
            }
        }
        // No game loop runs here, so the sector is made current and marked loaded by hand. The
        // services then get their sector calls and Start, in that order, before a test calls
        // Update.
        m_Level.m_i32CurrentSector = 0;
        m_Level.GetSector(0)->SetLoaded(true);
        m_W.m_Services.PreSectorLoaded(0);
        m_W.m_Services.SectorLoaded(0);
        m_W.m_Services.Start();
        return true;
    }

    kwn::CLoadingWorld m_W;
    kwn::CGameManager m_Game;
    CKGameLoop m_Loop;
    CKLevel m_Level;
    // What the writer writes for the level's objects.
    CKSector m_Sector;
    CKCinematicScene m_aScenes[3];
    CKStartDoor m_aDoors[3];
    kcin::CTestBloc m_aBlocs[3];
    // The loaded level's.
    CKCinematicScene* m_apScenes[3] = {};
    CCineClock m_Clock;
};

TEST(KCinematicLevelTest, DebugListNamesTheScenesAndTheVideoChainRunsOnThem)
{
    SCinematicLevel level;
    // The chain runs from index 1 to index 0, so it can't pass merely by starting the next scene
    // in the level. Scene 2 gets no record, to show the name used without one.
    level.Write({{&level.m_aScenes[0], "video_au_village"}, {&level.m_aScenes[1], "video_la_foret"}});
    ASSERT_TRUE(level.Import());
    CKCinematicScene** pp = level.m_apScenes;
    EXPECT_STREQ(pp[0]->GetName(), "video_au_village");
    EXPECT_STREQ(pp[1]->GetName(), "video_la_foret");
    EXPECT_STREQ(pp[2]->GetName(), KGetClassName(pp[2])) << "no record: the class's text";

    CKSrvCinematic* pService = level.Service();
    pService->StartCinematic(static_cast<IKSerializable*>(pp[1]));
    EXPECT_EQ(pService->m_u8VideoChainPending, 1);
    // One Update is not enough: the village is still idle after the first and plays after the
    // second. The forest's bloc never ends by itself, so the village's start does not depend on
    // that bloc running out.
    level.m_W.m_Services.Update(&level.m_Clock);
    EXPECT_FALSE(pp[0]->IsPlaying());
    level.m_W.m_Services.Update(&level.m_Clock);
    EXPECT_TRUE(pp[0]->IsPlaying()) << "the village scene follows the forest's video";
}

TEST(KCinematicLevelTest, NamesAreComparedByteForByte)
{
    // A name that differs in case or by a trailing byte does not arm or fire the chain.
    SCinematicLevel level;
    // Each half of the chain gets a near miss: scene 1 differs from the arming name by its capital
    // V, scene 0 from the target name by a trailing space. Only scene 2 matches exactly, so the
    // search has to pass over scene 0 to reach it.
    level.Write({{&level.m_aScenes[0], "video_au_village "}, {&level.m_aScenes[1], "Video_la_foret"},
                 {&level.m_aScenes[2], "video_au_village"}});
    ASSERT_TRUE(level.Import());
    CKCinematicScene** pp = level.m_apScenes;
    CKSrvCinematic* pService = level.Service();
    pService->StartCinematic(static_cast<IKSerializable*>(pp[1]));
    EXPECT_EQ(pService->m_u8VideoChainPending, 0);
    pService->m_u8VideoChainPending = 1;  // as if the forest's scene had armed it
    level.m_W.m_Services.Update(&level.m_Clock);
    level.m_W.m_Services.Update(&level.m_Clock);
    EXPECT_FALSE(pp[0]->IsPlaying()) << "a trailing space is another name";
    EXPECT_TRUE(pp[2]->IsPlaying()) << "the first scene named exactly so";
}
}  // namespace
