// A level's event logic from end to end: a ".KWN" level whose hero walks
// through a box zone and a gate. Each detector's entered event drives a
// trigger that adds 1 to an integer counter; a trigger of a sub-domain reads
// the counter's value and, at 2, starts a play list and switches its own
// domain off. The services run in the service manager's frame; the frame of
// each step and the stream calls match the reviewed golden file beside this
// test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSrvMusic.h"
#include "K/KCore/CKSrvTrigger.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCounter/CKCounters.h"
#include "K/KServices/KServiceCounter/CKSrvCounter.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"
#include "K/KServices/KServiceDetect/CKSrvDetect.h"
#include "K/KServices/KServiceDetect/KTestDetectRecords.h"
#include "K/KServices/KServiceMusic/CKMusicPlayList.h"
#include "K/KServices/KServiceTrigger/CKTrigger.h"
#include "K/KServices/KServiceTrigger/CKTriggerDomain.h"
#include "K/KServices/KServiceTrigger/IKEvaluator.h"
#include "K/KServices/KServiceTrigger/KTestTriggerRecords.h"

// Writes a small level, imports it again and plays 29 frames of a hero's walk, so that detectors,
// triggers, counter and music are tried together through their level data. SEventLevel holds both
// sides: the source objects that the written records refer to, and pointers to the objects the
// import made. Write, Import and Run must be called in that order, since Import reads what Write
// stored and Run uses the pointers Import fetched. Run returns a text log, which one test compares
// with the golden file and the other searches for the step that a broken link stops.
char const* qTestSourceDir();

namespace
{
// Writes level records field by field.
struct SRecord
{
    IKFile* m_pFile;
    // Once false it stays false: the && in Ref and Raw then skips the remaining writes, so a whole
    // chain can be checked by its last m_bOk.
    bool m_bOk = true;
    SRecord& U32(uint32_t a_u) { return Raw(&a_u, 4); }
    SRecord& U16(uint16_t a_u) { return Raw(&a_u, 2); }
    SRecord& U8(uint8_t a_u) { return Raw(&a_u, 1); }
    SRecord& F32(float a_f) { return Raw(&a_f, 4); }
    SRecord& Ref(IKSerializable* a_p)
    {
        m_bOk = m_bOk && KWriteReference(m_pFile, a_p);
        return *this;
    }
    SRecord& Raw(void const* a_p, unsigned a_uSize)
    {
        // A short write counts as a failure too, not just one that writes nothing.
        m_bOk = m_bOk && m_pFile->Write(a_p, a_uSize) == a_uSize;
        return *this;
    }
};

// The music streams as calls in a log; a stream's slot is its id + 1 and
// it never ends.
class CStreamLog : public IKMusicStreams
{
public:
    uint8_t LoadStream(uint32_t a_u32Id, bool a_bLoop, uint32_t a_u32Arg, bool a_bFlag, bool a_bSpeech) override
    {
        Add("LoadStream " + std::to_string(a_u32Id) + " loop " + std::to_string(a_bLoop) + " " +
            std::to_string(a_u32Arg) + " " + std::to_string(a_bFlag) + " " + std::to_string(a_bSpeech));
        // Stream 7, the one the level uses, gets slot 8, and GetStreamIndex gives the same number,
        // so the service finds the stream it loaded.
        return uint8_t(a_u32Id + 1);
    }
    void PrepareStream(uint8_t a_u8Slot, float a_fPos) override
    {
        Add("PrepareStream " + Slot(a_u8Slot) + Num(a_fPos));
    }
    void StreamFadeIn(uint8_t a_u8Slot, float a_fVolume, float a_fTime) override
    {
        Add("StreamFadeIn " + Slot(a_u8Slot) + Num(a_fVolume) + Num(a_fTime));
    }
    void StreamFadeOut(uint8_t a_u8Slot, float a_fTarget, float a_fTime) override
    {
        Add("StreamFadeOut " + Slot(a_u8Slot) + Num(a_fTarget) + Num(a_fTime));
    }
    void SetStreamPitch(uint8_t a_u8Slot, float a_fPitch) override
    {
        Add("SetStreamPitch " + Slot(a_u8Slot) + Num(a_fPitch));
    }
    void StopStream(uint8_t a_u8Slot) override { Add("StopStream " + Slot(a_u8Slot)); }
    void PauseStream(uint8_t a_u8Slot) override { Add("PauseStream " + Slot(a_u8Slot)); }
    void ResumeStream(uint8_t a_u8Slot) override { Add("ResumeStream " + Slot(a_u8Slot)); }
    float GetStreamPosition(uint8_t) override { return 0.0f; }
    float GetStreamLength(uint32_t) override { return 100.0f; }
    uint8_t GetStreamIndex(uint32_t a_u32Id) override { return uint8_t(a_u32Id + 1); }
    bool IsSuspended() override { return false; }

    std::vector<std::string> m_Calls;

private:
    static std::string Slot(uint8_t a_u8Slot) { return std::to_string(a_u8Slot); }
    static std::string Num(float a_f)
    {
        char sz[32];
        // %g drops trailing zeros, so 0.5 gives " 0.5" and 1.0 gives " 1". The leading space
        // separates the arguments; the format is part of the golden text.
        std::snprintf(sz, sizeof sz, " %g", double(a_f));
        return sz;
    }
    void Add(std::string a_s) { m_Calls.push_back(std::move(a_s)); }
};

// A file that can't be opened gives an empty string, so a missing golden file shows up as a failed
// comparison with the log printed. Binary mode keeps the line ends exactly as they were written.
std::string ReadText(std::string const& a_sPath)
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

constexpr uint32_t c_u32Counter = CKSrvCounter::c_uClassID;
constexpr uint32_t c_u32Trigger = CKSrvTrigger::c_uClassID;
constexpr uint32_t c_u32Detect = CKSrvDetect::c_uClassID;
constexpr uint32_t c_u32Music = CKSrvMusic::c_uClassID;

// Sector 0 holds a box detector (x 2..4) and a gate (the plane x = 8,
// crossed going +x) over the hero's movable. The root domain holds the
// sub-domain and the two counting triggers; the sub-domain holds the
// trigger that starts the play list and switches the sub-domain off.
struct SEventLevel
{
    // Indices into m_aData, with eDataCount as its size. The first two are events raised by the
    // detectors, the fourth reads the counter, and the other two are constants to compare with.
    enum EData
    {
        eBoxEntered,
        eGateEntered,
        eTrue,
        eCounterValue,
        eTwo,
        eDataCount,
    };

    SEventLevel()
    {
        kwn::Logging() = false;
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        pPages->SetGraphicModule(&m_Graphic);
        m_Graphic.CreateRender(&m_Params);  // the scene library the hero's leaf has its frame from
        // Has to follow CreateRender: a leaf made earlier would have no frame, and Import gives up
        // when m_pFrame is null.
        m_pHero = std::make_unique<CSGLeaf>();
        pPages->SetCurrentLevel(&m_Level);
        pPages->SetGameLoop(&m_Loop);
        m_Loop.SetGameManager(&m_Game);
    }
    ~SEventLevel()
    {
        if (auto* pMusic = static_cast<CKSrvMusic*>(Service(c_u32Music)))
        {
            // The music service lives in m_W, which is destroyed after m_Streams, so it is stopped
            // and cut off from the stream log while the log still exists.
            pMusic->Stop();
            pMusic->SetStreams(nullptr);
        }
        if (m_pMovable)
        {
            // The loaded movable names the hero's leaf, so the link goes before the leaf does. The
            // pointer is null when Import failed early or never ran.
            m_pMovable->m_pLeaf = nullptr;
        }
        m_pHero.reset();
        m_W.m_Loading.UnloadStream(-1);
        m_Level.Destroy();
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        // The yellow pages belong to m_W and outlive the game manager, the loop, the level and the
        // graphic module. Their pointers are cleared here, before those members are destroyed.
        m_Loop.SetGameManager(nullptr);
        pPages->SetGameLoop(nullptr);
        pPages->SetCurrentLevel(nullptr);
        m_Graphic.DestroyModule();
        pPages->SetGraphicModule(nullptr);
        kwn::Logging() = true;
    }
    // The yellow pages and the loop hold addresses of this object's members, so a copy would share
    // them and both destructors would clear them.
    SEventLevel(SEventLevel const&) = delete;
    SEventLevel& operator=(SEventLevel const&) = delete;

    IKService* Service(uint32_t a_u32Id) const { return m_W.m_Services.FindService(a_u32Id); }

    // Writes the level; a_iBreak > 0 writes the link of that number wrong.
    void Write(int a_iBreak = 0)
    {
        IKSerializable* const pCounterService = Service(c_u32Counter);
        IKSerializable* const pTriggerService = Service(c_u32Trigger);
        IKSerializable* const pDetectService = Service(c_u32Detect);
        IKSerializable* const pMusicService = Service(c_u32Music);
        // A failed ASSERT returns from this function alone, which is why Write returns void. The
        // caller goes on, and its check of Import then fails because no level was stored.
        ASSERT_TRUE(pCounterService && pTriggerService && pDetectService && pMusicService);
        CKComparedData* const d = m_aData;

        // The services the level runs, in the frame's order: the level lists them by class id.
        kwn::SLevelClass serviceManager(0, 1, 0);
        serviceManager.m_Level = {{&m_W.m_Services, [=](IKFile* f) {
                                       return SRecord{f}
                                           .U32(4)
                                           .Ref(pCounterService)
                                           .Ref(pTriggerService)
                                           .Ref(pDetectService)
                                           .Ref(pMusicService)
                                           .m_bOk;
                                   }}};
        kwn::SLevelClass counterService(1, c_u32Counter, 0), triggerService(1, c_u32Trigger, 0),
            detectService(1, c_u32Detect, 0), musicService(1, c_u32Music, 0);
        counterService.m_Level = {{pCounterService, [&](IKFile* f) {
                                       return SRecord{f}.U32(1).Ref(&m_Counter).U32(0).m_bOk;  // integers, times
                                   }}};
        triggerService.m_Level = {{pTriggerService, [&](IKFile* f) {
                                       return ktrig::WriteTriggerServiceRecord(f, &m_aDomains[0], 8, 8);
                                   }}};
        detectService.m_Level = {{pDetectService, [&](IKFile* f) {
                                      // This is what CKSrvDetect::Load reads back: the number of
                                      // movables, here 1, and their references.
                                      return kdetect::WriteDetectServiceRecord(f, {&m_MovableSource});
                                  }}};
        musicService.m_Level = {{pMusicService, [&](IKFile* f) {
                                     // Play lists, one priority level, no music detectors.
                                     return SRecord{f}.U32(1).Ref(&m_PlayList).U8(1).U32(0).m_bOk;
                                 }}};

        kwn::SSectorData sector;
        sector.m_u16Number = 0;
        sector.m_pSectorRef0 = &m_SectorDetector;
        // The corners lie at 100 and -100 on each axis, so the walk from x = 0 to 10 stays well
        // within the sector.
        float const afBox[6] = {100, 100, 100, -100, -100, -100};
        std::copy(afBox, afBox + 6, sector.m_afBox);
        kwn::SLevelClass sectors(12, 4), level(12, 5, 0);
        sectors.m_Level = {kwn::SObject(&m_Sector, kwn::SectorData(sector))};
        level.m_Level = {{&m_Level, kwn::LevelData({&m_Sector}, 0, -1)}};

        // Classes 160 and 161, the event detectors and the movable, are the ones Import asks for
        // again by number.
        kwn::SLevelClass sectorDetectors(12, 157), detectors(12, 160), zones(12, 158), movables(12, 161);
        sectorDetectors.m_Level = {{&m_SectorDetector, [&](IKFile* f) {
                                        return kdetect::WriteSectorDetectorRecord(f, {&m_aDetectors[0], &m_aDetectors[1]});
                                    }}};
        // Active, active by default, raising the entered event only.
        auto detector = [&](CMultiGeometry* a_pZone, CKComparedData* a_pEntered) {
            kdetect::SEventDetectorRecord r;
            r.m_pZone = a_pZone;
            r.m_pMovable = &m_MovableSource;
            r.m_Entered = {a_pEntered};
            // Captures r by value, since r is gone once this helper returns, while the record is
            // written later.
            return [r](IKFile* f) { return kdetect::WriteEventDetectorRecord(f, r); };
        };
        // Break 1 leaves the gate's starter without a target. The gate still detects the crossing,
        // but nothing tells the second trigger, so the counter stops at 1.
        detectors.m_Level = {{&m_aDetectors[0], detector(&m_aZones[0], &d[eBoxEntered])},
                             {&m_aDetectors[1], detector(&m_aZones[1], a_iBreak == 1 ? nullptr : &d[eGateEntered])}};
        zones.m_Level = {{&m_aZones[0], [](IKFile* f) {
                              // The maximum corner comes first. The hero walks at y = z = 0, in
                              // the middle of the box, and faces count as inside, so x = 2 already
                              // enters it and x = 4 is still within.
                              return kdetect::WriteBoxZoneRecord(f, {4.0f, 1.0f, 1.0f}, {2.0f, -1.0f, -1.0f});
                          }},
                         {&m_aZones[1], [](IKFile* f) {
                              // Centre, half-extents on y and z, direction x+.
                              SRecord r{f};
                              r.U8(CMultiGeometryBasic::eKindQuad).F32(8).F32(0).F32(0).F32(1).F32(1).U8(1);
                              return r.m_bOk;
                          }}};
        movables.m_Level = {{&m_MovableSource, [](IKFile* f) {
                                 return kdetect::WriteMovableRecord(f, nullptr, 0);  // the hero's leaf comes at run time
                             }}};

        kwn::SLevelClass domains(12, 163), triggers(12, 142), comparators(12, 140), data(12, 141);
        // Sector 0 (none), flags active and active at start, sub-domains, triggers.
        domains.m_Level = {{&m_aDomains[0], [&](IKFile* f) {
                                return ktrig::WriteDomainRecord(f, 0, 3, {&m_aDomains[1]}, {&m_aTriggers[0], &m_aTriggers[1]});
                            }},
                           {&m_aDomains[1], [&](IKFile* f) {
                                return ktrig::WriteDomainRecord(f, 0, 3, {}, {&m_aTriggers[2]});
                            }}};
        // An action: target, message, argument kind, argument.
        uint16_t const u16Add = a_iBreak == 2 ? IKCounter::eMsgSubtract : IKCounter::eMsgAdd;
        auto counting = [&, u16Add](CKComparator* a_pComparator) {
            return [=, this](IKFile* f) {
                return ktrig::WriteTriggerRecord(f, a_pComparator, {{&m_Counter, u16Add, 1, 1}});
            };
        };
        // One counting trigger for each zone, with the same action on the same counter. The
        // threshold of 2 therefore needs the box and the gate together.
        triggers.m_Level = {{&m_aTriggers[0], counting(&m_aComparators[0])},
                            {&m_aTriggers[1], counting(&m_aComparators[1])},
                            {&m_aTriggers[2], [&](IKFile* f) {
                                 // The counter stays at 2 once both zones are counted, so the
                                 // comparison stays true as well. The second action ends this by
                                 // switching off the domain that holds this very trigger; it
                                 // stands after the start so that the play list is started first.
                                 return ktrig::WriteTriggerRecord(
                                     f, &m_aComparators[2],
                                     {{&m_PlayList, CKMusicPlayList::c_usStart, 4},
                                      {&m_aDomains[1], CKTriggerDomain::eMessageDeactivate, 0, 0}});
                             }}};
        // Entered == true twice, value >= 2.
        auto comparator = [&](uint32_t a_u32Operator, CKComparedData* a_pLeft, CKComparedData* a_pRight) {
            return [=](IKFile* f) { return ktrig::WriteComparatorRecord(f, nullptr, a_u32Operator, a_pLeft, a_pRight); };
        };
        comparators.m_Level = {
            {&m_aComparators[0], comparator(CKComparedData::eOpEqual, &d[eBoxEntered], &d[eTrue])},
            {&m_aComparators[1], comparator(CKComparedData::eOpEqual, &d[eGateEntered], &d[eTrue])},
            {&m_aComparators[2], comparator(CKComparedData::eOpGreaterEqual, &d[eCounterValue], &d[eTwo])}};
        data.m_Level = {
            {&d[eBoxEntered], [](IKFile* f) { return ktrig::WriteEventRecord(f); }},
            {&d[eGateEntered], [](IKFile* f) { return ktrig::WriteEventRecord(f); }},
            {&d[eTrue], [](IKFile* f) { return ktrig::WriteBoolConstantRecord(f, 1); }},
            // The counter's value (accessor 1), argument 0.
            {&d[eCounterValue],
             [&, a_iBreak](IKFile* f) {
                 // Break 3 picks accessor 2, the loop count, instead of accessor 1. The counter
                 // still reaches 2, but the number compared with 2 is a different one and the play
                 // list doesn't start.
                 return ktrig::WriteAccessorRecord(f, eValueInt, &m_Counter, a_iBreak == 3 ? 2 : 1);
             }},
            {&d[eTwo], [](IKFile* f) { return ktrig::WriteIntConstantRecord(f, 2); }}};

        // Start 0 in 0..10, 5 loops at most, no starters; one sequence (stream
        // 7: fade-in 0.5, fade-out 1, volume 0.8, pitch 1), looping.
        kwn::SLevelClass counters(12, CKIntegerCounter::c_uClassID), playLists(12, CKMusicPlayList::c_uClassID);
        counters.m_Level = {{&m_Counter, [](IKFile* f) {
                                 // Start value, lower bound, upper bound and the limit of loops,
                                 // then three empty starters. Neither the two additions nor a
                                 // subtraction takes the value outside 0 to 10.
                                 return SRecord{f}.U32(0).U32(0).U32(10).U32(5).U32(0).U32(0).U32(0).m_bOk;
                             }}};
        playLists.m_Level = {{&m_PlayList, [](IKFile* f) {
                                  return SRecord{f}
                                      .U8(1)
                                      .U32(7)
                                      .F32(0.5f)
                                      .F32(1.0f)
                                      .F32(0.8f)
                                      .F32(1.0f)
                                      .U32(0)
                                      .F32(2.0f)
                                      .F32(1.0f)
                                      .U8(0)
                                      .U8(0)
                                      .U8(CKMusicPlayList::eFlagLoop)
                                      .m_bOk;
                              }}};

        // The record functions above capture locals of this call by reference, so the writer has
        // to finish before Write returns. What is stored are the finished bytes, under the path of
        // level 6, which Import asks for.
        kwn::CLevelWriter writer({serviceManager, counterService, triggerService, detectService, musicService, sectors,
                                  level, sectorDetectors, detectors, zones, movables, domains, triggers, comparators,
                                  data, counters, playLists});
        m_W.Put("LVL006\\LVL06.KWN", writer.Level());
    }

    // The level read, its sector loaded, the services started, the hero's
    // leaf given to the movable.
    bool Import()
    {
        // The number of sectors is checked as well, because the code below uses sector 0 without
        // asking for null.
        if (m_W.m_Loading.ImportKLevel(6) != 1 || m_Level.m_ui32NbSectors != 1)
        {
            return false;
        }
        auto* pMusic = static_cast<CKSrvMusic*>(Service(c_u32Music));
        pMusic->SetStreams(&m_Streams);
        // Instances are asked for by class type, class id and their place in the written list.
        // Domain 1 is therefore the sub-domain, and detectors 0 and 1 are the box and the gate.
        // These are new objects, not the sources that Write referred to.
        m_pMovable = static_cast<CKDetectedMovable*>(m_W.m_Loading.GetInstance(12, 161, 0));
        m_pCounter = static_cast<CKIntegerCounter*>(m_W.m_Loading.GetInstance(12, CKIntegerCounter::c_uClassID, 0));
        m_pSubDomain = static_cast<CKTriggerDomain*>(m_W.m_Loading.GetInstance(12, 163, 1));
        for (int i = 0; i < 2; ++i)
        {
            m_apDetectors[i] = static_cast<CKDetectorEvent*>(m_W.m_Loading.GetInstance(12, 160, unsigned(i)));
        }
        // Nothing is changed in the loaded objects until each of them is known to exist, so a
        // failed import leaves the destructor little to undo.
        if (!m_pMovable || !m_pHero->m_pFrame || !m_pCounter || !m_pSubDomain || !m_apDetectors[0] || !m_apDetectors[1])
        {
            return false;
        }
        // Comes before PreSectorLoaded, which records the movable's place and makes it active. The
        // place recorded is then the hero's own, and the first frame measures from it.
        m_pMovable->m_pLeaf = m_pHero.get();
        // The detection service walks the level's loaded sectors, so without the current sector
        // and the loaded flag its Update would find no detector to step.
        m_Level.m_i32CurrentSector = 0;
        m_Level.GetSector(0)->SetLoaded(true);
        m_W.m_Services.PreSectorLoaded(0);
        m_W.m_Services.SectorLoaded(0);
        m_W.m_Services.Start();
        return true;
    }

    // Walks the hero along x (0.5 a frame to x = 10, then back to 6) and
    // logs, frame by frame, what each link did.
    std::string Run()
    {
        kgl::CFxClock time(IKTime::eRunning, 1.0f / 30.0f, 1.0f / 30.0f, 1.0f / 30.0f);
        std::string sLog;
        // The starting values are taken before the first frame, so the log shows changes and not
        // the initial state.
        int32_t i32Counter = m_pCounter->m_i32Value;
        bool bSubDomain = m_pSubDomain->IsActive();
        char const* const aszDetectors[2] = {"box", "gate"};
        for (int iFrame = 0; iFrame <= 28; ++iFrame)
        {
            // Frame 20 stands at x = 10 and frame 28 at x = 6. Steps of 0.5 are exact in floating
            // point, so the hero lands exactly on the zones: x = 2 at frame 4 enters the box, x =
            // 4.5 at frame 9 leaves it, and frame 16 ends on the gate's plane x = 8, which counts
            // as crossing it.
            float const fX = iFrame <= 20 ? 0.5f * float(iFrame) : 10.0f - 0.5f * float(iFrame - 20);
            m_pHero->WorldMatrix().pos = {fX, 0.0f, 0.0f};
            // The leaf has moved already, so the detectors see this frame's position, while the
            // recorded one is still that of the frame before.
            m_W.m_Services.Update(&time);
            char szAt[32];
            std::snprintf(szAt, sizeof szAt, "frame %d x %.1f: ", iFrame, double(fX));
            std::string const sAt = szAt;
            for (int i = 0; i < 2; ++i)
            {
                for (auto [eType, szName] : {std::pair{CKDetectorBase::eEntered, "entered"},
                                             std::pair{CKDetectorBase::eLeft, "left"}})
                {
                    // The entered and left bits last for one step, so a transition gives one line
                    // even while the hero stays in the box. The way back from 10 to 6 passes the
                    // gate against its direction, which is reported as left.
                    if (m_apDetectors[i]->GetDetectionType(eType))
                    {
                        sLog += sAt + aszDetectors[i] + " " + szName + "\n";
                    }
                }
            }
            // Only the value after the frame is seen; two changes within one frame would give a
            // single line.
            if (m_pCounter->m_i32Value != i32Counter)
            {
                i32Counter = m_pCounter->m_i32Value;
                sLog += sAt + "counter " + std::to_string(i32Counter) + "\n";
            }
            // The starting trigger's actions: the play list's stream calls, then its domain off.
            for (std::string const& s : m_Streams.m_Calls)
            {
                sLog += sAt + s + "\n";
            }
            // Emptied each frame so that a call is logged under the frame it was made in. Calls
            // made during Import, if there are any, come out under frame 0.
            m_Streams.m_Calls.clear();
            if (m_pSubDomain->IsActive() != bSubDomain)
            {
                bSubDomain = m_pSubDomain->IsActive();
                sLog += sAt + "sub-domain " + (bSubDomain ? "on" : "off") + "\n";
            }
        }
        return sLog;
    }

    // Declared first and so destroyed last: it owns the services and the yellow pages, which the
    // destructor has to detach from the members below.
    kwn::CLoadingWorld m_W;
    CKParams m_Params;
    CKGraphic m_Graphic;
    kwn::CGameManager m_Game;
    CKGameLoop m_Loop;
    CKLevel m_Level;
    CStreamLog m_Streams;
    // What the writer writes for the level's objects.
    CKSector m_Sector;
    // These stay as they were constructed. The writer uses their addresses to tell the objects
    // apart, and the contents come from the record functions in Write.
    CKSectorDetector m_SectorDetector;
    CKDetectorEvent m_aDetectors[2];
    CMultiGeometry m_aZones[2];
    CKDetectedMovable m_MovableSource;
    CKTriggerDomain m_aDomains[2];
    CKTrigger m_aTriggers[3];
    CKComparator m_aComparators[3];
    CKComparedData m_aData[eDataCount];
    CKIntegerCounter m_Counter;
    CKMusicPlayList m_PlayList;
    // The loaded level's.
    std::unique_ptr<CSGLeaf> m_pHero;  // made once the scene library is open
    // Set by Import and not owned here; the objects go with the level when the destructor unloads
    // it.
    CKDetectedMovable* m_pMovable = nullptr;
    CKIntegerCounter* m_pCounter = nullptr;
    CKTriggerDomain* m_pSubDomain = nullptr;
    CKDetectorEvent* m_apDetectors[2] = {};
};

std::string Golden()
{
    return std::string(qTestSourceDir()) + "/KEventLevel_golden.txt";
}
}  // namespace

TEST(KEventLevelTest, TheHerosWalkCountsTwoZonesAndStartsThePlayList)
{
    SEventLevel level;
    level.Write();
    ASSERT_TRUE(level.Import());
    std::string const sLog = level.Run();
    // The variable only has to exist; its value isn't read. The file is written before the
    // comparison, so such a run compares the log with itself and passes, and the new text must be
    // looked over by eye.
    if (std::getenv("KEVENT_WRITE_GOLDEN"))
    {
        std::FILE* pFile = std::fopen(Golden().c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        std::fwrite(sLog.data(), 1, sLog.size(), pFile);
        std::fclose(pFile);
    }
    EXPECT_EQ(sLog, ReadText(Golden()));
}

// One link written wrong at a time: the chain runs up to that link and the
// play list never starts.
TEST(KEventLevelTest, ABrokenLinkStopsTheChainThere)
{
    struct SCase
    {
        int m_iBreak;
        char const* m_szLink;
        char const* m_szReached;     // the last step that still happens
        char const* m_szNotReached;  // the step the broken link stops
    };
    // The texts are searched as parts of the log. "counter 2" still allows the "counter 1" that
    // the box brings in the first case, while the bare "counter" of the second rules out any
    // change of the value.
    for (SCase const& c : {SCase{1, "the gate's entered starter names nothing", "gate entered", "counter 2"},
                           SCase{2, "the counting actions subtract", "gate entered", "counter"},
                           SCase{3, "the comparison reads the loop count", "counter 2", "sub-domain off"}})
    {
        SEventLevel level;
        level.Write(c.m_iBreak);
        // A broken level must still import: each wrong link is well-formed data, and the
        // difference has to show in what the frames do.
        ASSERT_TRUE(level.Import()) << c.m_szLink;
        std::string const sLog = level.Run();
        EXPECT_NE(sLog.find(c.m_szReached), std::string::npos) << c.m_szLink << "\n" << sLog;
        EXPECT_EQ(sLog.find(c.m_szNotReached), std::string::npos) << c.m_szLink << "\n" << sLog;
        // Starting the play list would have to load its stream, so this one text stands for the
        // end of the chain in all three cases.
        EXPECT_EQ(sLog.find("LoadStream"), std::string::npos) << c.m_szLink << "\n" << sLog;
    }
}
