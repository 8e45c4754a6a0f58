// The busy level: four generic heroes, ten squads with fifty walking
// enemies, 500 ballistic projectiles, 500 trigger domains, 200 detectors and
// a cutscene of ten blocs, each built by its own benchmark's fixture and all
// stepped in one frame. Each part runs with its own world current, as its
// benchmark runs it alone. A frame reads one input record (the leader's
// stick and a few bits), so that a run can be driven at random, recorded and
// replayed. Shared by the busy-frame benchmark and the soak program.
#pragma once

#include <cstdint>

#include "Benchmarks/KHeroFixture_bench.h"
#include "Benchmarks/KProjectilesFixture_bench.h"
#include "Benchmarks/KSquadFixture_bench.h"
#include "Benchmarks/KSrvDetectFixture_bench.h"
#include "Benchmarks/KSrvTriggerFixture_bench.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"
#include "K/KServices/KServiceCinematic/CKSmallCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/IKCinematicElement.h"

namespace kbusybench
{
constexpr unsigned c_uBusyProjectilesPerType = 125;  // four types: 500 projectiles
constexpr int c_iBusyBlocs = 10;
constexpr float c_fBusyDelta = 1.0f / 60.0f;

// One frame's input. Bits: 0-1 which quarter of the trigger events is
// raised, 2 every projectile killed and fired again, 3 the cutscene paused
// (resumed when clear), 4 the detectors' movables jump ahead by 37 steps.
struct SBusyInput
{
    float m_fStickX = 0.0f;
    float m_fStickY = 0.0f;
    uint32_t m_u32Bits = 0;

    enum : uint32_t
    {
        eEventQuarter = 0x3,
        eRefire = 0x4,
        ePauseScene = 0x8,
        eDetectJump = 0x10,
    };
};

// The scene's clock: every total advances by the frame's step.
class CBusyClock : public IKTime
{
public:
    CBusyClock() { m_i32State = eRunning; }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    void Step(float a_fDelta)
    {
        for (int i = 0; i < 3; ++i)
        {
            m_afDeltas[i] = a_fDelta;
            m_afTotals[i] += a_fDelta;
        }
    }
};

// A cutscene of ten pause blocs of different lengths, each starting the next
// when it ends and the last the first again: it plays for ever.
struct SBusyCutscene
{
    SBusyCutscene()
    {
        m_Scene.m_pStartDoor = &m_Start;
        m_Scene.m_u32LinkCount = c_iBusyBlocs;
        m_Scene.m_ppLinks = new IKCinematicElement*[c_iBusyBlocs];
        for (int i = 0; i < c_iBusyBlocs; ++i)
        {
            CKPauseCinematicBloc& bloc = m_aBlocs[i];
            bloc.m_u32Flags = IKCinematicElement::eUpdated | IKCinematicElement::eFollowsLinks;
            bloc.m_fDuration = 0.05f * float(i + 1);
            bloc.m_pScene = &m_Scene;
            bloc.m_u16SuccessorStart = uint16_t((i + 1) % c_iBusyBlocs);
            bloc.m_u16InterruptStart = IKCinematicElement::c_u16NoLink;
            bloc.m_u16LinkCount = 1;
            m_Scene.m_ppLinks[i] = &bloc;
        }
        m_Start.m_pScene = &m_Scene;
        m_Start.m_u16SuccessorStart = 0;
        m_Start.m_u16InterruptStart = IKCinematicElement::c_u16NoLink;
        m_Start.m_u16LinkCount = 1;
        m_Scene.StartCinematic();
    }
    ~SBusyCutscene()
    {
        m_Scene.StopCinematic();
        m_Scene.Destroy();
    }
    SBusyCutscene(SBusyCutscene const&) = delete;
    SBusyCutscene& operator=(SBusyCutscene const&) = delete;

    void Update()
    {
        m_Clock.Step(c_fBusyDelta);
        m_Scene.UpdateCinematic(&m_Clock);
    }
    // Which bloc plays (its index, or -1 for none).
    int Playing() const
    {
        for (int i = 0; i < c_iBusyBlocs; ++i)
        {
            if (m_aBlocs[i].IsActive())
            {
                return i;
            }
        }
        return -1;
    }

    CBusyClock m_Clock;
    CKStartDoor m_Start;
    CKPauseCinematicBloc m_aBlocs[c_iBusyBlocs];
    CKCinematicScene m_Scene;
};

// Puts a part's world in front for the length of its step.
class CBusyPagesScope
{
public:
    explicit CBusyPagesScope(CKYellowPages* a_pPages) : m_pSaved(g_pYellowPages) { g_pYellowPages = a_pPages; }
    ~CBusyPagesScope() { g_pYellowPages = m_pSaved; }
    CBusyPagesScope(CBusyPagesScope const&) = delete;
    CBusyPagesScope& operator=(CBusyPagesScope const&) = delete;

private:
    CKYellowPages* m_pSaved;
};

struct SBusyLevel
{
    bool Ready() const { return m_Squads.m_bReady && m_Projectiles.m_bReady && m_Cutscene.Playing() >= 0; }

    // The parts one by one; Frame runs them all.
    void StepHeroes(SBusyInput const& a_rInput)
    {
        CBusyPagesScope scope(m_Heroes.m_W.m_W.m_World.m_pPages);
        m_Heroes.Drive(m_uFrame);
        m_Heroes.m_Sticks.m_Hero = CVector2{a_rInput.m_fStickX, a_rInput.m_fStickY};
        for (int i = 0; i < kbenchhero::c_iGenericHeroes; ++i)
        {
            m_Heroes.m_aHeroes[i].Update(&m_Heroes.m_W.m_Time);
            kbenchhero::SGenericHeroes::NodeClock(m_Heroes.m_aNodes[i]);
        }
    }
    void StepSquads()
    {
        CBusyPagesScope scope(m_Squads.m_W.m_World.m_pPages);
        m_Squads.Update();
    }
    void StepProjectiles(SBusyInput const& a_rInput)
    {
        CBusyPagesScope scope(m_Projectiles.m_W.m_World.m_pPages);
        if (a_rInput.m_u32Bits & SBusyInput::eRefire)
        {
            m_Projectiles.KillAll();
            m_Projectiles.FireAll();
        }
        m_Projectiles.Update();
    }
    void StepTriggers(SBusyInput const& a_rInput)
    {
        m_Triggers.RaiseEvents(a_rInput.m_u32Bits & SBusyInput::eEventQuarter);
        for (int d = 0; d < ktrigbench::c_iDomains; ++d)
        {
            m_Triggers.m_aDomains[d].Update();
        }
    }
    void StepDetectors(SBusyInput const& a_rInput)
    {
        CBusyPagesScope scope(m_Detect.m_World.m_pPages);
        m_lDetectFrame += (a_rInput.m_u32Bits & SBusyInput::eDetectJump) ? 37 : 1;
        m_Detect.Place(m_lDetectFrame);
        m_Detect.m_Service.Update(nullptr);
        m_u64Events += m_Detect.TakeEvents();
    }
    void StepCutscene(SBusyInput const& a_rInput)
    {
        bool const bPause = (a_rInput.m_u32Bits & SBusyInput::ePauseScene) != 0;
        if (bPause != m_bScenePaused)
        {
            bPause ? m_Cutscene.m_Scene.PauseCinematic() : m_Cutscene.m_Scene.ResumeCinematic();
            m_bScenePaused = bPause;
        }
        m_Cutscene.Update();
    }
    void Frame(SBusyInput const& a_rInput)
    {
        StepHeroes(a_rInput);
        StepSquads();
        StepProjectiles(a_rInput);
        StepTriggers(a_rInput);
        StepDetectors(a_rInput);
        StepCutscene(a_rInput);
        ++m_uFrame;
    }

    // A sum over every part's state: two runs of the same input agree on it.
    double Checksum() const
    {
        double d = double(m_Squads.Checksum()) + double(m_Squads.WalkersChecksum());
        for (int i = 0; i < kbenchhero::c_iGenericHeroes; ++i)
        {
            CVector3 const& v = m_Heroes.m_aHeroes[i].m_vPosition;
            d += double(v.x) + double(v.z);
        }
        d += double(m_Projectiles.Live());
        for (CSGBranch const& n : m_Projectiles.m_Nodes)
        {
            d += double(const_cast<CSGBranch&>(n).LocalMatrix().pos.y) * 1e-3;
        }
        d += double(m_Triggers.m_Target.m_u64Count % 1000003u) + double(m_u64Events % 1000003u);
        d += double(m_Cutscene.Playing()) + double(m_Cutscene.m_aBlocs[0].m_fRemaining);
        return d;
    }

    kbenchhero::SGenericHeroes m_Heroes;
    ksquadbench::SEngineFrame m_Squads;
    kprojbench::SServiceFrame m_Projectiles{c_uBusyProjectilesPerType};
    ktrigbench::SEngine m_Triggers;
    kdetbench::CDetectWorld m_Detect;
    SBusyCutscene m_Cutscene;
    unsigned m_uFrame = 0;
    long m_lDetectFrame = 0;
    uint64_t m_u64Events = 0;
    bool m_bScenePaused = false;
};
}  // namespace kbusybench
