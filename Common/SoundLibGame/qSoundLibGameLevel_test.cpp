// A level written by the level writer and read back into the real scene: a
// sound-event object playing on start, a category object, and a priority-5
// mix applied by a timer at 1 s; on the event double and on the real library.
#include <gtest/gtest.h>

#include <cmath>

#include "Common/AudioSoundLib/qSoundLibEvent_testutil.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Game/qGoDelegateCall.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Game/qTimerGo.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Render/q2dGraphPlug.h"
#include "Common/SoundLibGame/qSoundLibEventGo.h"
#include "Common/SoundLibGame/qSoundLibEventMixGo.h"

namespace
{
// The object is named before it joins the level, and the returned reference lets the caller fill
// in the fields afterwards. The name is what LevelFind and the "level:" targets go by.
template <class T>
T& LevelAdd(qCGameLevel& a_roLevel, char const* a_szName)
{
    T* const p = q2dGraphCreate<T>();
    p->SetGoName(qCTStr<char>(a_szName));
    a_roLevel.AddGameObject(*p);
    return *p;
}

// The first object with the name decides: if it is of another type the cast gives null, and later
// objects of the same name are not tried.
template <class T>
T* LevelFind(qCGameLevel const& a_roLevel, char const* a_szName)
{
    for (unsigned int u = 0; u < a_roLevel.GetGameObjects().GetLength(); ++u)
        if (a_roLevel.GetGameObjects()[u]->GetGoName().Equals(qCTStr<char>(a_szName)))
            return dynamic_cast<T*>(a_roLevel.GetGameObjects()[u]);
    return nullptr;
}

struct qSSoundLibLevelRun
{
    std::vector<std::string> vsLog;      // the double's calls, in order
    float fReachedAt = -1.0f;            // scene time the category first reached 0.2
    size_t uInstancesPlayed = 0;         // the object's instances at 0.5 s
};

class qCSoundLibLevelTest : public qCSoundLibEventTest
{
protected:
    // Writes the level, reads it back, starts the game and plays 3 s of 0.1 s frames, then stops.
    qSSoundLibLevelRun Play(bool a_bDouble)
    {
        // The double is taken away before StartEvents, so that the events start without it.
        if (!a_bDouble)
            PfSoundTest::SetEventSystem(nullptr);
        StartEvents({{"Game.fev", qSoundLibTestProject()}});
        // Null on the real library, which leaves fReachedAt at -1 in that run.
        PfEventTest::Category* const pMusic = a_bDouble ? &m_oEvents.AddCategory("music") : nullptr;
        // The written level lives in a scope of its own and is gone before the file is read, so
        // what plays below can come only from the file.
        std::string const sPath = m_oFolder / "Sound.level.ot";
        {
            qCGameLevel oLevel;
            qCBasicSoundLibEventGo& rSound = LevelAdd<qCBasicSoundLibEventGo>(oLevel, "Wind");
            rSound.m_oEvent.SetProjectRefAndEventName(ProjectRef("Game.fev"), "amb/wind"_qs);
            rSound.m_bPlayOnStart = true;
            rSound.SetInitialPos(qCVec3(4, 5, 6));
            LevelAdd<qCSoundLibEventCategoryGo>(oLevel, "Music").m_oCategory.m_sName = "music";
            qCSoundLibEventMixGo& rMix = LevelAdd<qCSoundLibEventMixGo>(oLevel, "Quiet");
            rMix.m_uPriority = 5;
            qCSoundLibEventMixSetup& rSetup = rMix.AddCategory();
            // The target is the level object named "Music"; the lower-case "music" set above is
            // the category's name in the sound library. The link is stored as a name and has to be
            // found again in the level that is read back.
            rSetup.m_pCategoryGo.SetTargetName("level:Music"_qs);
            rSetup.m_oSetup.m_fVolume = 0.2f;
            qCTimerGo& rTimer = LevelAdd<qCTimerGo>(oLevel, "Timer");
            rTimer.m_fLoopDuration = 1.0f;
            rTimer.m_bBeginOnGameStart = true;
            // The call is created by the signal from the class's meta object and is returned as
            // its base, hence the cast to the type just asked for.
            qCGoDelegateCall& rCall = *static_cast<qCGoDelegateCall*>(
                rTimer.m_oAllLoopsEndSignal.CreateCall(*qCTRegisterClass<qCGoDelegateCall>::ms_pMetaClass));
            rCall.m_oDelegate.m_oTarget.SetTargetName("level:Quiet"_qs);
            rCall.m_oDelegate.m_uMethodId = 125829719;          // Sc_Apply
            EXPECT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, nullptr, nullptr));
        }
        qSSoundLibLevelRun oRun;
        // The scene is declared before the level, so the level is destroyed first.
        qCLogicTestScene oScene;
        qCGameLevel oLevel;
        EXPECT_TRUE(oLevel.LoadFromTextFile(qCTStr<char>(sPath.c_str()), nullptr, nullptr));
        qCBasicSoundLibEventGo* const pSound = LevelFind<qCBasicSoundLibEventGo>(oLevel, "Wind");
        // EXPECT_TRUE records a failure but goes on, so the null check below is still needed
        // before the loop uses pSound.
        EXPECT_TRUE(pSound && LevelFind<qCSoundLibEventMixGo>(oLevel, "Quiet"));
        if (!pSound)
            return oRun;
        // Drops the calls made while the events started, so that the log begins with what the
        // level causes.
        m_oEvents.m_vsLog.clear();
        oScene.AddLevel(oLevel, true);
        oScene.GameStart();
        for (int i = 1; i <= 30; ++i)
        {
            oScene.Frame(0.1f);
            Update();
            // Five frames of 0.1 s make 0.5 s, well before the timer applies the mix at 1 s.
            if (i == 5)
                oRun.uInstancesPlayed = pSound->m_vpInstances.GetLength();
            // The margin of 1e-4 absorbs float rounding on the way to 0.2. Once set, fReachedAt is
            // no longer negative, so later frames leave it alone.
            if (pMusic && oRun.fReachedAt < 0.0f && pMusic->m_fVolume <= 0.2f + 1e-4f)
                oRun.fReachedAt = oScene.GetTime().m_fTime;
        }
        oScene.GameStop();
        oScene.RemoveLevel(oLevel);
        // rfind with position 0 matches only at the start of the line, so this keeps the lines
        // that begin with neither word. The double's own log is not altered and still holds the
        // volume lines.
        for (std::string const& s : m_oEvents.m_vsLog)
            if (s.rfind("volume", 0) != 0 && s.rfind("paused", 0) != 0)      // the category's every-frame settings
                oRun.vsLog.push_back(s);
        return oRun;
    }

    qCTestFolder m_oFolder;
};
} // namespace

TEST_F(qCSoundLibLevelTest, OnTheDoubleTheLevelPlaysQuietensAndStops)
{
    qSSoundLibLevelRun const oRun = Play(true);
    EXPECT_EQ(oRun.uInstancesPlayed, 1u);
    // The project loads when the level registers; the description is released when it leaves.
    EXPECT_EQ(oRun.vsLog, (std::vector<std::string>{"load KAudio/Game.fev", "start wind 4 5 6", "stop now wind",
                                                    "release wind"}));
    // The mix is applied at 1 s and 0.2 is reached 0.8 s later, which fits a fall from 1 to 0.2 at
    // 1 per second. The tolerance is far below the 0.1 s frame, so a single frame too early or too
    // late fails.
    EXPECT_NEAR(oRun.fReachedAt, 1.8f, 1e-3f);
    EXPECT_GE(Count("volume music 0.2"), 1u);
}

// The same level must load and run its 30 frames with no event system: the object then makes no
// instance, and the double, though still there, must not be called.
TEST_F(qCSoundLibLevelTest, OnTheRealLibraryTheLevelRunsAndNothingReachesTheLibrary)
{
    qSSoundLibLevelRun const oRun = Play(false);
    EXPECT_EQ(m_pModule->m_pEventSystem, nullptr);
    EXPECT_EQ(oRun.uInstancesPlayed, 0u);
    EXPECT_TRUE(oRun.vsLog.empty());
    EXPECT_TRUE(m_oEvents.m_vsLog.empty());
    EXPECT_EQ(m_pModule->GetSystemChannelsPlaying(), 0);
}
