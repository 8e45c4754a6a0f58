// The world blocs: particle emitters switched through the host, a pooled
// lightning refired while its time runs, a scene sound played to its start,
// a camera made current with its target, and a sequence with the streams
// lowered meanwhile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "K/KCore/CKSrvFx.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceCinematic/CKWorldCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/KTestBlocs.h"
#include "K/KServices/KServiceFx/Effects/IKFx.h"
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"
#include "K/KCore/CKSekens.h"

using namespace kcin;
using namespace kbloctest;

namespace
{
// Each test assigns this to the bloc's flags whole, alone or with option bits added. An assignment
// therefore also clears the options left by the row before.
constexpr uint32_t c_u32WorldFlow = IKCinematicElement::eUpdated | IKCinematicElement::eFollowsLinks;
using WorldCalls = std::vector<std::string>;

// ---- Particles ------------------------------------------------------------------------

class CParticleBlocTest : public ::testing::Test
{
protected:
    // m_W works on the graphic world's own m_World, so m_Graphic has to be declared ahead of it.
    // Members are built in declaration order and destroyed in reverse, which keeps that world
    // alive for as long as m_W exists.
    CParticleBlocTest() : m_W(m_Graphic.m_World)
    {
        // The key has to equal the model name copied into both emitters below.
        m_Host.m_Settings["Spark"] = true;
        for (auto*& p : m_apEmitters)
        {
            p = m_W.Make<CParticlesNodeFx>(CParticlesNodeFx::c_uIdent);
            std::strcpy(p->m_szModelName, "Spark");
        }
        m_pBloc = m_W.Make<CKParticleCinematicBloc>(CKParticleCinematicBloc::c_uIdent);
        // The bloc gets an array of its own, while m_apEmitters keeps the same two pointers. The
        // tests can therefore reach the emitters without going through the bloc. The count set
        // next has to match the array's size.
        m_pBloc->m_ppEmitters = new CParticlesNodeFx*[2]{m_apEmitters[0], m_apEmitters[1]};
        m_pBloc->m_u32EmitterCount = 2;
        m_W.Scene({m_pBloc}, 1);
    }
    // The host's entity calls since the last look, without the settings questions.
    WorldCalls Calls()
    {
        // TakeCalls hands over what was logged since the last take, so calling this and ignoring
        // the result also serves to discard old entries.
        WorldCalls calls;
        for (std::string const& s : m_Host.TakeCalls())
        {
            // rfind with position 0 tests for a prefix. "deactivate 1" does not begin with
            // "activate", so it needs a test of its own.
            if (s.rfind("activate", 0) == 0 || s.rfind("deactivate", 0) == 0 || s.rfind("impulse", 0) == 0)
            {
                calls.push_back(s);
            }
        }
        return calls;
    }

    kgl::CGraphicWorld m_Graphic;
    kgl::CFxHost m_Host;
    CCinematicWorld m_W;
    CBlocClock m_Clock;
    CParticlesNodeFx* m_apEmitters[2] = {};
    CKParticleCinematicBloc* m_pBloc = nullptr;
};

TEST_F(CParticleBlocTest, BurstTimedAndLeaveRunningModes)
{
    struct SRow
    {
        char const* m_szName;
        uint32_t m_u32Options;
        // False means that the bloc has already ended inside StartElement, before any update.
        bool m_bActiveAfterStart;
        WorldCalls m_AtStart;
    };
    SRow const aRows[] = {
        {"burst", CKParticleCinematicBloc::c_u32Burst, false, {"impulse 1", "impulse 2"}},
        {"leave running", CKParticleCinematicBloc::c_u32LeaveRunning, false, {"activate 1", "activate 2"}},
        {"timed", CKParticleCinematicBloc::c_u32Timed, true, {"activate 1", "activate 2"}},
    };
    for (SRow const& row : aRows)
    {
        // The numbers in the expected calls come from this counter. Without the reset the second
        // row would not see "activate 1" and "activate 2" again.
        m_Host.m_uSpawned = 0;
        for (CParticlesNodeFx* p : m_apEmitters)
        {
            // All rows share the same two emitters, so their entities and the impulse flag are
            // cleared to keep one row's mode from leaking into the next.
            p->m_Entities.clear();
            p->m_ui32Flags &= ~uint32_t(CParticlesNodeFx::eFlagImpulse);
        }
        m_pBloc->m_u32Flags = c_u32WorldFlow | row.m_u32Options;
        m_pBloc->StartElement();
        EXPECT_EQ(m_pBloc->IsActive(), row.m_bActiveAfterStart) << row.m_szName;
        // This look also empties the log, so the check after the stop and the interrupt sees only
        // what those two calls caused.
        EXPECT_EQ(Calls(), row.m_AtStart) << row.m_szName;
        m_pBloc->Stop();
        m_pBloc->InterruptElement();
        // The two sides are compared as booleans: leave-running must log nothing, and the other
        // two must log something. That includes burst, although its bloc was no longer active when
        // Stop was called.
        EXPECT_EQ(Calls().empty(), (row.m_u32Options & CKParticleCinematicBloc::c_u32LeaveRunning) != 0)
            << row.m_szName << ": only leave-running keeps its emitters on after the stop and the interrupt";
    }
}

TEST_F(CParticleBlocTest, TimedBlocTakesItsStartAtTheFirstUpdate)
{
    m_pBloc->m_u32Flags = c_u32WorldFlow | CKParticleCinematicBloc::c_u32Timed;
    m_pBloc->m_fDuration = 2.0f;
    m_Clock.Step(5.0f);  // the start comes later than the clock's zero
    m_pBloc->StartElement();
    // Drops the two activations, so that the final check sees the deactivations alone.
    Calls();
    int iEnd = 0;
    for (int i = 1; i <= 40 && !iEnd; ++i)
    {
        // Update i runs at 5 + 0.25 * i. The ninth is at 7.25, exactly the start plus 2 seconds,
        // and does not end the bloc yet; the tenth, at 7.5, does. These values are exact in binary
        // floating point, so the limit is hit without rounding.
        m_Clock.Step(0.25f);
        m_pBloc->UpdateElement(&m_Clock);
        // Zero stands for still active and keeps the loop going. The cap of 40 stops the test from
        // hanging if the bloc never ends, and iEnd then fails the check as 0.
        iEnd = m_pBloc->IsActive() ? 0 : i;
    }
    // Start 5.25; off in the first update past 7.25.
    EXPECT_EQ(iEnd, 10);
    EXPECT_EQ(Calls(), (WorldCalls{"deactivate 1", "deactivate 2"}));
    // After the end the field must read -1 and not the 5.25 taken in this run, so no old start
    // time is left in the bloc.
    EXPECT_EQ(m_pBloc->m_fStartTime, -1.0f);
}

TEST_F(CParticleBlocTest, NoEmittersEndsAtOnceAndPostLoadKeepsTheSpheres)
{
    m_pBloc->PostLoad(eSerializationLevel);
    for (CParticlesNodeFx* p : m_apEmitters)
    {
        EXPECT_TRUE(p->m_ui32Flags & CParticlesNodeFx::eFlagKeepSphere);
    }
    // Destroy leaves the bloc without emitters. The flags are written after it, so the start below
    // runs with known options.
    m_pBloc->Destroy();
    m_pBloc->m_u32Flags = c_u32WorldFlow;
    m_pBloc->StartElement();
    EXPECT_FALSE(m_pBloc->IsActive());
    EXPECT_TRUE(Calls().empty());
}

// ---- Lightning ------------------------------------------------------------------------

// A pooled effect that plays until the test stops it.
class CFakeLightning : public IKFx
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 1531; }
    void Show() override {}
    void Hide() override {}
    void StartFx() override
    {
        // Only the stopped bit is cleared. A reservation is held in the same byte and has to
        // survive the start.
        m_u8State &= uint8_t(~eStateStopped);
        ++m_iStarts;
    }
    void RestartFx() override {}
    void StopFx() override { m_u8State |= eStateStopped; }
    void PauseFx() override {}
    void ResumeFx() override {}
    void UpdateFx(IKTime*) override {}
    IKFxData* GetFxData() const override { return m_pData; }
    void SetFxData(IKFxData* a_pData) override { m_pData = a_pData; }
    IKFxData* m_pData = nullptr;
    int m_iStarts = 0;
};

class CLightningBlocTest : public ::testing::Test
{
protected:
    // Beacon positions are given in tenths: 10, 20, 30 is expected in the effect data as 1.0, 2.0,
    // 3.0, and -40, 0, 50 as -4.0, 0.0, 5.0.
    CLightningBlocTest() : m_Beacons({{10, 20, 30, 0}, {-40, 0, 50, 0}})
    {
        m_pBloc = m_W.Make<CKLightningCinematicBloc>(CKLightningCinematicBloc::c_uIdent);
        m_W.Scene({m_pBloc}, 1);
        // The last byte picks the beacon: 1 is the second one for the end, and 0 is the first one
        // for the start.
        uint8_t const au8End[4] = {0, 0, 0, 1};
        std::memcpy(m_pBloc->m_au8End, au8End, 4);
        uint8_t const au8Start[4] = {0, 0, 0, 0};
        std::memcpy(m_pBloc->m_au8Start, au8Start, 4);
        // 0xFC is 11111100 in binary. The start is expected to turn it into 0xFB, 11111011, so it
        // rewrites the low three bits from 100 to 011 and keeps the upper five.
        m_pBloc->m_Data.m_u8Flags = 0xFC;
    }
    // The effect service's pool for the lightning data: a_uCount instances.
    void Pool(unsigned a_uCount)
    {
        // Drops the mapping of an earlier call, so a test can swap pools as often as it likes.
        m_Fx.Destroy();
        m_Fx.m_u8MappingCount = 1;
        // malloc runs no constructor, here or for the two blocks below, so every field that the
        // lookup relies on has to be written by hand.
        m_Fx.m_pMapping = static_cast<CKSrvFx::CMappingindex*>(std::malloc(sizeof(CKSrvFx::CMappingindex)));
        // The identifier here and the variant below are asked from the bloc's own data, so the
        // pool is filed under the keys that belong to that data.
        m_Fx.m_pMapping[0].m_u32Ident = m_pBloc->m_Data.GetAssociatedFxClassIdentifier();
        m_Fx.m_pMapping[0].m_u8PoolCount = 1;
        m_Fx.m_pMapping[0].m_pPools = static_cast<CKSrvFx::CTypePool*>(std::malloc(sizeof(CKSrvFx::CTypePool)));
        CKSrvFx::CTypePool& rPool = m_Fx.m_pMapping[0].m_pPools[0];
        rPool.m_u8Variant = m_pBloc->m_Data.GetAssociatedFxClassType();
        rPool.m_u8Count = uint8_t(a_uCount);
        // There is room for four pointers, but a_uCount may be at most 2, the size of
        // m_aInstances. With 0 the pool exists and is empty.
        rPool.m_ppInstances = static_cast<IKFx**>(std::malloc(sizeof(IKFx*) * 4));
        for (unsigned i = 0; i < a_uCount; ++i)
        {
            rPool.m_ppInstances[i] = &m_aInstances[i];
        }
    }

    CCinematicWorld m_W;
    CBlocBeacons m_Beacons;
    CKSrvFx m_Fx;
    CFakeLightning m_aInstances[2];
    CBlocClock m_Clock;
    CKLightningCinematicBloc* m_pBloc = nullptr;
};

TEST_F(CLightningBlocTest, StartTakesAFreeInstanceBetweenTheBeacons)
{
    Pool(2);
    // The instance is stopped but reserved, and stopped alone does not make it free. The bloc has
    // to pass over it and take the second one.
    m_aInstances[0].m_u8State = IKFx::eStateStopped | IKFx::eStateReserved;  // locked by someone else
    m_pBloc->m_u32Flags = c_u32WorldFlow;
    m_pBloc->StartElement();
    ASSERT_TRUE(m_pBloc->IsActive());
    EXPECT_EQ(m_pBloc->m_pRunning, &m_aInstances[1]);
    EXPECT_EQ(m_aInstances[1].m_pData, &m_pBloc->m_Data);
    EXPECT_EQ(m_aInstances[1].m_pOwner, m_pBloc);
    EXPECT_TRUE(m_aInstances[1].IsReservedBy(m_pBloc));
    EXPECT_EQ(m_pBloc->m_Data.m_vStart, CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(m_pBloc->m_Data.m_vEnd, CVector3(-4.0f, 0.0f, 5.0f));
    EXPECT_EQ(m_pBloc->m_Data.m_u8Flags, 0xFB) << "low three bits 0b011";
    m_Clock.Step(0.1f);
    m_pBloc->UpdateElement(&m_Clock);
    EXPECT_TRUE(m_pBloc->IsActive()) << "still playing";
    // The bloc does not notice the stop by itself; it takes the next update to see it, end and let
    // go of the instance.
    m_aInstances[1].StopFx();
    m_pBloc->UpdateElement(&m_Clock);
    EXPECT_FALSE(m_pBloc->IsActive()) << "ends once its lightning stopped";
    EXPECT_EQ(m_pBloc->m_pRunning, nullptr);

    // Both counts leave nothing to take: 0 gives an empty pool, and 1 gives a pool whose only
    // instance is still the reserved one from above.
    for (unsigned uCount : {0u, 1u})
    {
        Pool(uCount);
        m_pBloc->StartElement();
        EXPECT_FALSE(m_pBloc->IsActive()) << "no free instance ends it at the start: " << uCount;
        EXPECT_EQ(m_pBloc->m_pRunning, nullptr) << uCount;
    }
    Pool(2);
    // There are only two beacons, so 9 is out of range. The second instance is back in the pool,
    // yet its start count stays at 1 from the first run: the bloc gives up before it fires
    // anything.
    m_pBloc->m_au8End[3] = 9;
    m_pBloc->StartElement();
    EXPECT_FALSE(m_pBloc->IsActive()) << "an end beacon that names nothing";
    EXPECT_EQ(m_aInstances[1].m_iStarts, 1);
}

TEST_F(CLightningBlocTest, RepeatRefiresForItsDurationThenReleasesTheRunningOne)
{
    Pool(2);
    m_pBloc->m_u32Flags = c_u32WorldFlow | CKLightningCinematicBloc::c_u32Repeat;
    m_pBloc->m_fDuration = 1.5f;
    m_pBloc->StartElement();
    int iEnd = 0;
    for (int i = 1; i <= 40 && !iEnd; ++i)
    {
        // The stop comes before the update of the same frame, so the refire happens in updates 3,
        // 6, 9 and 12 themselves and not one later.
        if (i % 3 == 0 && m_pBloc->m_pRunning)
        {
            m_pBloc->m_pRunning->StopFx();  // each lightning lasts three frames
        }
        m_Clock.Step(0.125f);
        m_pBloc->UpdateElement(&m_Clock);
        iEnd = m_pBloc->IsActive() ? 0 : i;
    }
    // 1.5 s at 0.125 s: the twelfth update runs the time out, the thirteenth ends.
    EXPECT_EQ(iEnd, 13);
    // The starts are summed over both instances because it does not matter which of them each
    // refire takes.
    EXPECT_EQ(m_aInstances[0].m_iStarts + m_aInstances[1].m_iStarts, 5) << "the start, then at updates 3, 6, 9, 12";
    EXPECT_EQ(m_pBloc->m_pRunning, nullptr);
    for (CFakeLightning const& r : m_aInstances)
    {
        EXPECT_FALSE(r.IsReservedBy(m_pBloc)) << "the running one released at the end";
        // The last lightning was fired in update 12 and the test did not stop it in 13, so this
        // stop has to come from the bloc as it ends.
        EXPECT_TRUE(r.m_u8State & IKFx::eStateStopped);
    }
}

// ---- Sound ----------------------------------------------------------------------------

class CSoundBlocTest : public ::testing::Test
{
protected:
    CSoundBlocTest() : m_W(m_Sound.m_W.m_World)
    {
        m_Sound.SetDictionaries({2});
        m_Sound.Ready(m_Voice, 0, "voice");
        m_pDictionary = m_W.Make<CKSoundDictionaryID>(CKSoundDictionaryID::c_uIdent);
        // The dictionary points at a fixture member. It has one entry, so 0 is the only valid
        // index.
        m_pDictionary->m_ppSounds = new CKSound*[1]{&m_Voice};
        m_pDictionary->m_u32Count = 1;
        m_pBloc = m_W.Make<CKPlaySoundCinematicBloc>(CKPlaySoundCinematicBloc::c_uIdent);
        m_pScene = m_W.Scene({m_pBloc}, 1);
        m_pScene->m_pSoundDictionary = m_pDictionary;
    }
    // The body runs before any member is destroyed, so the voice is stopped and gives up its
    // instance while the sound world still exists.
    ~CSoundBlocTest() override
    {
        m_Voice.Stop();
        m_Voice.ClearSoundInstance();
    }

    ksl::CSoundWorld m_Sound;
    CCinematicWorld m_W;
    CKSound m_Voice;
    CKSoundDictionaryID* m_pDictionary = nullptr;
    CKPlaySoundCinematicBloc* m_pBloc = nullptr;
    CKCinematicScene* m_pScene = nullptr;
};

TEST_F(CSoundBlocTest, SoundEndsOnceItPlaysAndALoopOnlyByInterrupt)
{
    struct SRow
    {
        char const* m_szName;
        uint32_t m_u32Sound;
        uint32_t m_u32Options;
        // A bloc that had already ended in StartElement would also read as 1 here, since activity
        // is first looked at after an update.
        int m_iEndsAt;  // 0: still active after 5 updates
        bool m_bPlays;
    };
    SRow const aRows[] = {
        {"one shot", 0, 0, 1, true},
        {"loop", 0, CKPlaySoundCinematicBloc::c_u32Loop, 0, true},
        {"no sound", 0xFFFFFFFF, 0, 1, false},
        {"an index the dictionary lacks", 7, 0, 1, false},
    };
    for (SRow const& row : aRows)
    {
        // The play and stop counts below are per row, so the log has to start empty.
        m_Sound.m_Host.m_Log.clear();
        m_pBloc->m_u32Sound = row.m_u32Sound;
        m_pBloc->m_fVolume = 0.5f;
        m_pBloc->m_fPitch = 1.0f;
        m_pBloc->m_u32Flags = c_u32WorldFlow | row.m_u32Options;
        m_pBloc->StartElement();
        EXPECT_EQ(m_Sound.m_Host.Only("play").size(), row.m_bPlays ? 1u : 0u) << row.m_szName;
        if (row.m_bPlays)
        {
            EXPECT_FLOAT_EQ(m_Voice.GetVolume(), 0.5f) << row.m_szName;
            EXPECT_EQ((m_Voice.GetFlags() & CKSound::eFlagLoop) != 0, row.m_u32Options != 0) << row.m_szName;
        }
        int iEnd = 0;
        for (int i = 1; i <= 5 && !iEnd; ++i)
        {
            // No clock is passed: these rows end, or go on, without any regard to time.
            m_pBloc->UpdateElement(nullptr);
            iEnd = m_pBloc->IsActive() ? 0 : i;
        }
        EXPECT_EQ(iEnd, row.m_iEndsAt) << row.m_szName;
        if (!iEnd)
        {
            m_pBloc->InterruptElement();
            EXPECT_FALSE(m_pBloc->IsActive()) << row.m_szName;
            EXPECT_EQ(m_Sound.m_Host.Only("stop").size(), 1u) << row.m_szName << ": the interrupt stops the sound";
        }
        // The voice is shared by all rows. A one shot's bloc ends while the test has not yet
        // stopped its sound, so it is silenced here before the next row.
        m_Voice.Stop();
    }
}

// ---- Camera ---------------------------------------------------------------------------

class CCameraBlocTest : public ::testing::Test
{
protected:
    CCameraBlocTest()
    {
        // The camera type is registered before Make asks for it by its identifier.
        m_W.m_World.Register<CBlocCamera>();
        m_pCamera = m_W.Make<CBlocCamera>(CBlocCamera::c_uIdent);
        m_pLeaf = m_W.Make<CSGLeaf>(CSGLeaf::c_uIdent);
        m_pBloc = m_W.Make<CKManageCameraCinematicBloc>(CKManageCameraCinematicBloc::c_uIdent);
        m_W.Scene({m_pBloc}, 1);
        m_pBloc->m_pCamera = m_pCamera;
        m_pBloc->m_pTarget = m_pLeaf;
        // The bloc's 0.75 and 2 differ from the service's 9 and 9, so a check can tell whose
        // transition was used.
        m_pBloc->m_fTransitionDuration = 0.75f;
        m_pBloc->m_u8TransitionKind = 2;
        m_Service.m_fNextTransitionDuration = 9.0f;
        m_Service.m_u8NextTransitionKind = 9;
    }
    CCinematicWorld m_W;
    CBlocCameraService m_Service;
    CBlocClock m_Clock;
    CBlocCamera* m_pCamera = nullptr;
    CSGLeaf* m_pLeaf = nullptr;
    CKManageCameraCinematicBloc* m_pBloc = nullptr;
};

TEST_F(CCameraBlocTest, SetsThePendingCameraAndTargetOnce)
{
    struct SRow
    {
        char const* m_szName;
        bool m_bActor;
        bool m_bKeep;
        bool m_bAlreadyActive;
    };
    SRow const aRows[] = {
        {"target leaf, transition given", false, false, false},
        {"actor's leaf first", true, false, false},
        {"service keeps its transition", false, true, false},
        {"camera already active", false, false, true},
    };
    for (SRow const& row : aRows)
    {
        // The actor lives for one row only. The next line sets the bloc's pointer anew in each
        // row, and the last row sets it to null.
        CBlocActor actor(m_W);
        m_pBloc->m_pActor = row.m_bActor ? actor.m_pData : nullptr;
        m_Service.m_u32Flags = row.m_bKeep ? uint32_t(CKSrvCamera::eFlagKeepTransition) : 0u;
        m_Service.m_pActiveCamera = row.m_bAlreadyActive ? m_pCamera : nullptr;
        m_Service.m_pPendingCamera = nullptr;
        m_Service.m_fNextTransitionDuration = 9.0f;
        m_Service.m_u8NextTransitionKind = 9;
        m_Service.m_iTargetSets = 0;
        m_pCamera->m_iResets = 0;
        m_pBloc->m_u32Flags = c_u32WorldFlow;
        m_pBloc->StartElement();
        // Four updates run, yet the counters below must stand at 1: the camera is set up once and
        // not again in each frame.
        for (int i = 0; i < 4; ++i)
        {
            m_Clock.Step(0.1f);
            m_pBloc->UpdateElement(&m_Clock);
        }
        EXPECT_TRUE(m_pBloc->IsActive()) << row.m_szName << ": without bit 7 it stays";
        EXPECT_EQ(m_pCamera->m_iResets, 1) << row.m_szName;
        EXPECT_EQ(m_Service.m_iTargetSets, 1) << row.m_szName;
        EXPECT_EQ(m_Service.m_pTarget, row.m_bActor ? static_cast<CSGLeaf*>(actor.m_pNode) : m_pLeaf) << row.m_szName;
        // A camera that is already active is not made pending again, but its reset and the setting
        // of the target still take place, as the two counters show.
        EXPECT_EQ(m_Service.m_pPendingCamera, row.m_bAlreadyActive ? nullptr : m_pCamera) << row.m_szName;
        // The service takes the bloc's transition only if it may be overwritten and a camera
        // change really happens. Either condition failing leaves the 9 and 9.
        bool const bTakes = !row.m_bKeep && !row.m_bAlreadyActive;
        EXPECT_FLOAT_EQ(m_Service.m_fNextTransitionDuration, bTakes ? 0.75f : 9.0f) << row.m_szName;
        EXPECT_EQ(int(m_Service.m_u8NextTransitionKind), bTakes ? 2 : 9) << row.m_szName;
        m_pBloc->Stop();
        EXPECT_EQ(m_pCamera->m_iResets, 2) << row.m_szName << ": the stop resets the camera";
    }
}

// The time left is looked at before the frame's time is taken off, so the bloc outlives the update
// that brings it below zero by one more.
TEST_F(CCameraBlocTest, TimedCameraEndsOnceItsTimeIsBelowZero)
{
    // Every ordered comparison with NaN is false, so a plain test for below zero would never end
    // this bloc. The expected end in update 2 demands that a time which is not a number counts as
    // run out.
    for (float fDuration : {0.25f, std::numeric_limits<float>::quiet_NaN()})
    {
        m_pBloc->m_u32Flags = c_u32WorldFlow | CKManageCameraCinematicBloc::c_u32Timed;
        m_pBloc->m_fDuration = fDuration;
        m_pBloc->StartElement();
        int iEnd = 0;
        for (int i = 1; i <= 10 && !iEnd; ++i)
        {
            m_Clock.Step(0.1f);
            m_pBloc->UpdateElement(&m_Clock);
            iEnd = m_pBloc->IsActive() ? 0 : i;
        }
        // Set up in 1; 0.25 -> 0.15 -> 0.05 -> -0.05 in 2 to 4; ends in 5.
        EXPECT_EQ(iEnd, fDuration == fDuration ? 5 : 2) << fDuration;
    }
}

// ---- Sequence -------------------------------------------------------------------------

TEST_F(CSoundBlocTest, SequenceBlocLowersTheStreamsUntilItsEnd)
{
    CKSoundStreamManager* pStreams = m_Sound.m_Sound.GetStreamManager();
    ASSERT_NE(pStreams, nullptr);
    auto* pBloc = m_W.Make<CKSekensorCinematicBloc>(CKSekensorCinematicBloc::c_uIdent);
    // The bloc gets a scene of its own with this state bit set, and the streams are expected to go
    // low as soon as the bloc starts.
    m_W.Scene({pBloc}, 1)->m_u16State |= CKCinematicScene::eLowStreamVolume;
    struct SRow
    {
        char const* m_szName;
        uint32_t m_u32Sekens;
        bool m_bInterrupt;
        bool m_bLowAfter;
    };
    // The interrupted rows differ only in the sequence number: with one the streams are raised
    // again, and with 0xFFFFFFFF they stay low.
    SRow const aRows[] = {
        {"a sequence the service lacks ends at its first update", 3, false, false},
        {"interrupted with a sequence", 3, true, false},
        {"interrupted without a sequence keeps the streams low", 0xFFFFFFFF, true, true},
    };
    for (SRow const& row : aRows)
    {
        // Cleared by hand, so that the low mode seen after the start comes from this row's start.
        pStreams->m_bLowMode = false;
        pBloc->m_u32Sekens = row.m_u32Sekens;
        pBloc->m_u32Flags = c_u32WorldFlow;
        pBloc->StartElement();
        EXPECT_TRUE(pStreams->m_bLowMode) << row.m_szName;
        if (row.m_bInterrupt)
        {
            pBloc->InterruptElement();
        }
        else
        {
            pBloc->UpdateElement(nullptr);
        }
        EXPECT_FALSE(pBloc->IsActive()) << row.m_szName;
        EXPECT_EQ(pStreams->m_bLowMode, row.m_bLowAfter) << row.m_szName;
    }
    // The last row left the streams low and nothing resets them here, so the final check shows
    // that Stop raises them even without a sequence, unlike the interrupt.
    pBloc->m_u32Sekens = 0xFFFFFFFF;
    pBloc->StartElement();
    pBloc->UpdateElement(nullptr);
    EXPECT_TRUE(pBloc->IsActive()) << "without a sequence it runs until ended from outside";
    pBloc->Stop();
    EXPECT_FALSE(pStreams->m_bLowMode) << "the stop raises the streams";
}
}  // namespace

namespace
{
TEST_F(CSoundBlocTest, SequenceBlocRunsUntilItsSequenceEndsAndAnInterruptEndsIt)
{
    CKSrvSekensor service;
    service.InitializeService();
    CKSekens sekens;
    // The first sequence added is number 0, which is the number the bloc is given below.
    service.AddSekens(&sekens);
    CKSoundStreamManager* pStreams = m_Sound.m_Sound.GetStreamManager();
    auto* pBloc = m_W.Make<CKSekensorCinematicBloc>(CKSekensorCinematicBloc::c_uIdent);
    m_W.Scene({pBloc}, 1)->m_u16State |= CKCinematicScene::eLowStreamVolume;
    pBloc->m_u32Sekens = 0;
    for (bool bInterrupt : {false, true})
    {
        pBloc->m_u32Flags = c_u32WorldFlow;
        pBloc->StartElement();
        EXPECT_EQ(service.GetCurrentSekens(), 0) << "begun";
        EXPECT_TRUE(pStreams->m_bLowMode);
        // Nothing plays the sequence in this test, so its progress is written into it by hand.
        // While a block is set the bloc has to stay active, however many updates pass.
        sekens.m_u32CurrentBlock = 0;  // the sequence shows its first block
        for (int i = 0; i < 3; ++i)
        {
            pBloc->UpdateElement(nullptr);
            EXPECT_TRUE(pBloc->IsActive()) << bInterrupt << " " << i;
        }
        if (bInterrupt)
        {
            pBloc->InterruptElement();
            EXPECT_EQ(service.GetCurrentSekens(), -1) << "the interrupt ends the service's current sequence";
        }
        else
        {
            // With no current block the sequence counts as over, and the bloc finds that out in
            // its next update.
            sekens.m_u32CurrentBlock = CKSekens::c_u32None;  // its end
            pBloc->UpdateElement(nullptr);
        }
        EXPECT_FALSE(pBloc->IsActive()) << bInterrupt;
        EXPECT_FALSE(pStreams->m_bLowMode) << bInterrupt;
        // Leaves the service without a current sequence, so that the second pass begins from the
        // same state as the first.
        service.EndSekens();
    }
    // The service was given the address of sekens, a local that is destroyed before it. The
    // shutdown is therefore done here, while both still exist.
    service.Destroy();
}
}  // namespace
