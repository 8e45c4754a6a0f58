// The delayed-task pool: tasks go to the front, count down by the frame
// delta and fire (unlinked, stamped with the frame's time) once at 0 or
// below; a callback that empties the pool ends the walk; FreeAll frees
// without running. The sound sub-effect's delayed start: one 3D play at the
// task's place, no loop, no instance, the task freed.
#include "Common/Game/qFxGoDelayedTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Game/qGoCptSound.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Game/qSoundDesc_testutil.h"

TEST(qCDelayedTaskPool, FrontInsertionCountdownAndFreeing)
{
    struct qSRecorder
    {
        void Run(qIDelayedTask& a_ro)
        {
            m_vfTimes.push_back(a_ro.m_oTime.m_fTime);
            m_vpRun.push_back(&a_ro);
            EXPECT_EQ(a_ro.m_pPool, nullptr);
            delete &a_ro;
        }
        std::vector<float> m_vfTimes;
        std::vector<qIDelayedTask*> m_vpRun;
    } oRecorder;
    qCDelayedTaskPool oPool;
    qIDelayedTask* ap[3];
    float const afDelays[3] = {0.5f, 0.25f, 0.5f};
    for (int i = 0; i < 3; ++i)
    {
        ap[i] = new qIDelayedTask();
        ap[i]->m_oCallback = qCTCall1<qIDelayedTask&>(&oRecorder, &qSRecorder::Run);
        oPool.Add(*ap[i], afDelays[i]);
        EXPECT_EQ(oPool.m_pFirst, ap[i]);
        EXPECT_EQ(ap[i]->m_pPool, &oPool);
    }
    EXPECT_EQ(oPool.m_uLength, 3u);
    EXPECT_EQ(oPool.m_pLast, ap[0]);
    qSTime t;
    t.Increment(0.25f);
    oPool.Update(t);
    EXPECT_EQ(oRecorder.m_vpRun, std::vector<qIDelayedTask*>{ap[1]});
    t.Increment(0.25f);
    oPool.Update(t);
    // The front first: the last added of the two.
    EXPECT_EQ(oRecorder.m_vpRun, (std::vector<qIDelayedTask*>{ap[1], ap[2], ap[0]}));
    EXPECT_EQ(oRecorder.m_vfTimes, (std::vector<float>{0.25f, 0.5f, 0.5f}));
    EXPECT_TRUE(oPool.IsEmpty());
    EXPECT_EQ(oPool.m_pFirst, nullptr);
    EXPECT_EQ(oPool.m_pLast, nullptr);
    // Freed without running.
    oPool.Add(*new qIDelayedTask(), 1.0f);
    oPool.Add(*new qIDelayedTask(), 2.0f);
    oPool.FreeAll();
    EXPECT_EQ(oPool.m_uLength, 0u);
    EXPECT_EQ(oRecorder.m_vpRun.size(), 3u);
}

// A callback that stops everything (frees the pool) mid-walk: the tasks that
// followed are gone and are not visited.
TEST(qCDelayedTaskPool, ACallbackThatEmptiesThePoolEndsTheWalk)
{
    struct qSStopper
    {
        void Run(qIDelayedTask& a_ro)
        {
            ++m_uRuns;
            delete &a_ro;
            m_pPool->FreeAll();
        }
        qCDelayedTaskPool* m_pPool = nullptr;
        unsigned int m_uRuns = 0;
    };
    qCDelayedTaskPool oPool;
    qSStopper oStopper;
    oStopper.m_pPool = &oPool;
    for (int i = 0; i < 3; ++i)
    {
        qIDelayedTask* const p = new qIDelayedTask();
        p->m_oCallback = qCTCall1<qIDelayedTask&>(&oStopper, &qSStopper::Run);
        oPool.Add(*p, 0.1f);
    }
    qSTime t;
    t.Increment(0.5f);
    oPool.Update(t);
    EXPECT_EQ(oStopper.m_uRuns, 1u);
    EXPECT_TRUE(oPool.IsEmpty());
}

TEST(qCGoCptSoundDelay, DelayedPlayIsOneThreeDPlayAtTheTaskPlace)
{
    qCSoundDescRig oRig{"a.wav"};
    qCLogicTestScene oScene;
    qCPosRotGo oOwner;
    qCGoCptSoundDelay oSound;
    oSound.m_oSound.m_rrSound.Set("snd"_qs, "a.wav"_qs);
    oSound.m_oSound.m_fGaspDuration = 0.0f;
    oOwner.AddExistingComponent(oSound, "Sound"_qs);
    oScene.Start(oOwner);
    oRig.m_oModule.Take();
    qIDelayedTask* const p = new qIDelayedTask();
    p->m_vPosition = qCVec3(1.0f, -2.0f, 3.0f);
    oSound._DelayedPlay(*p);                        // freed: the sanitizer's leak check sees it
    // The module hears the play, then the end of the passing instance (not a stop).
    EXPECT_EQ(oRig.m_oModule.Take(), (std::vector<std::string>{"Play3d", "Destroyed"}));
    EXPECT_EQ(oRig.m_oModule.TakePlays(),
              std::vector<std::string>{"3d a.wav vol 0.5 pitch 1 loop 0 fade -1 -1 dist 25 100 pos 1 -2 3 vel 0 0 0"});
    // No instance: an immediate stop of the sub-effect leaves the play alone.
    oSound.StopImmediate();
    EXPECT_EQ(oRig.m_oModule.Take(), std::vector<std::string>{});
    oScene.Remove(oOwner);
}
