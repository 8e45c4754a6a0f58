// The road of one event through a level written by the level writer and read
// back into the real scene: a detector sees a mover enter, its delegate call
// toggles a toggle, whose true signal begins a timer, whose end triggers a
// basic signal whose call records the frame it runs in; with and without a
// pause.
#include <gtest/gtest.h>

#include "Common/Engine/qGameLevel.h"
#include "Common/Game/qBasicSignalGo.h"
#include "Common/Game/qDetectorGo.h"
#include "Common/Game/qGoDelegateCall.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Game/qTimerGo.h"
#include "Common/Game/qToggleGo.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Render/q2dGraphPlug.h"

namespace
{
template <class T>
T& RoadAdd(qCGameLevel& a_roLevel, char const* a_szName)
{
    T* const p = q2dGraphCreate<T>();
    p->SetGoName(qCTStr<char>(a_szName));
    a_roLevel.AddGameObject(*p);
    return *p;
}

void RoadDelegate(qCGameCallSignal& a_roSignal, char const* a_szTarget, unsigned int a_uMethod)
{
    qCGoDelegateCall& ro =
        *static_cast<qCGoDelegateCall*>(a_roSignal.CreateCall(*qCTRegisterClass<qCGoDelegateCall>::ms_pMetaClass));
    ro.m_oDelegate.m_oTarget.SetTargetName(qCTStr<char>(a_szTarget));
    ro.m_oDelegate.m_uMethodId = a_uMethod;
}

template <class T>
T* RoadFind(qCGameLevel const& a_roLevel, char const* a_szName)
{
    for (unsigned int u = 0; u < a_roLevel.GetGameObjects().GetLength(); ++u)
    {
        qCGameObject* const p = a_roLevel.GetGameObjects()[u];
        if (p->GetGoName().Equals(qCTStr<char>(a_szName)))
            return dynamic_cast<T*>(p);
    }
    return nullptr;
}

// Writes the level, reads it back into the scene, starts the game and plays
// frames of 0.25 s; the mover steps into the detector before frame 3. Answers
// the frame in which the toggle changed and the recording call's log.
std::vector<std::string> RoadPlay(std::vector<unsigned int> const& a_vuPaused, unsigned int& a_ruToggleFrame)
{
    qCTestFolder oFolder;
    std::string const sPath = oFolder / "Road.level.ot";
    {
        qCGameLevel oLevel;
        RoadAdd<qCDetectorTestMover>(oLevel, "Mover").SetInitialPos(qCVec3(10.0f, 0.0f, 0.0f));
        qCDetectorGo& roDetector = RoadAdd<qCDetectorGo>(oLevel, "Detector");
        roDetector.SetTargetPtrName("level:Mover"_qs);
        RoadDelegate(roDetector.m_oTargetEnters, "level:Toggle", 6114);
        qCToggleGo& roToggle = RoadAdd<qCToggleGo>(oLevel, "Toggle");
        RoadDelegate(roToggle.m_oCallTrue, "level:Timer", 8115);
        qCTimerGo& roTimer = RoadAdd<qCTimerGo>(oLevel, "Timer");
        roTimer.m_fLoopDuration = 0.5f;
        RoadDelegate(roTimer.m_oAllLoopsEndSignal, "level:Signal", 8106);
        qCBasicSignalGo& roSignal = RoadAdd<qCBasicSignalGo>(oLevel, "Signal");
        qCRecordingGameCall& roCall = *static_cast<qCRecordingGameCall*>(
            roSignal.m_oSignal.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass));
        roCall.m_sTag = "Recorded"_qs;
        EXPECT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, nullptr, nullptr));
    }
    qCLogicTestScene oScene;
    qCGameLevel oLevel;
    EXPECT_TRUE(oLevel.LoadFromTextFile(qCTStr<char>(sPath.c_str()), nullptr, nullptr));
    qCDetectorTestMover* const pMover = RoadFind<qCDetectorTestMover>(oLevel, "Mover");
    qCToggleGo* const pToggle = RoadFind<qCToggleGo>(oLevel, "Toggle");
    qCBasicSignalGo* const pSignal = RoadFind<qCBasicSignalGo>(oLevel, "Signal");
    EXPECT_TRUE(pMover && pToggle && pSignal && pSignal->m_oSignal.GetCallsCount() == 1);
    if (!pMover || !pToggle || !pSignal || pSignal->m_oSignal.GetCallsCount() != 1)
        return {};
    qCRecordingGameCall& roCall = *static_cast<qCRecordingGameCall*>(pSignal->m_oSignal.GetCall(0));
    roCall.m_fOnCall = [&oScene](qCRecordingGameCall&) { g_vGameCallTestLog.back() += "#" + std::to_string(oScene.m_uFrame); };
    g_vGameCallTestLog.clear();
    oScene.AddLevel(oLevel, true);
    oScene.GameStart();
    a_ruToggleFrame = 0;
    for (unsigned int u = 1; u <= 10; ++u)
    {
        if (u == 3)
            pMover->SetPos(qCVec3(0.0f, 0.0f, 0.0f));
        bool bPaused = false;
        for (unsigned int uPaused : a_vuPaused)
            bPaused = bPaused || uPaused == u;
        oScene.GamePause(bPaused);
        oScene.Frame(0.25f);
        if (!a_ruToggleFrame && pToggle->Sc_GetValueIsOn())
            a_ruToggleFrame = u;
    }
    oScene.GameStop();
    oScene.RemoveLevel(oLevel);
    return qLogicTestTakeLog();
}
} // namespace

TEST(LogicGoRoad, OneEventThroughDetectorToggleTimerAndSignal)
{
    unsigned int uToggleFrame = 0;
    EXPECT_EQ(RoadPlay({}, uToggleFrame), (std::vector<std::string>{"Recorded#5"}));
    EXPECT_EQ(uToggleFrame, 3u);
    EXPECT_EQ(RoadPlay({4, 5}, uToggleFrame), (std::vector<std::string>{"Recorded#7"}));
    EXPECT_EQ(uToggleFrame, 3u);
}
