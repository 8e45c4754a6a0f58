// The recorded play of the test hero: its level written as a text file (the
// hero "Player" without physics, the follow camera "Cam" 4 m behind and 2 m
// up, the look camera "Look" at the hero's eyes and the marker "Marker"),
// keys held through the input module's states, and the level joined to a
// scene for as long as a test runs. Shared by the headless play and the
// picture of the same walk. Test-only.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qCameraGo_testutil.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Input/qInputModule.h"
#include "Common/PhysicsGame/qBasicHeroGo.h"
#include "Common/PhysicsGame/qTestCameraGo.h"
#include "Common/Render/q2dGraphPlug.h"

// The hero's body and clips, by archive and stream; a null name leaves that reference empty.
struct qSHeroPlayModel
{
    char const* m_szArchive = "Anim";
    char const* m_szBody = nullptr;
    char const* m_szIdle = nullptr;
    char const* m_szWalk = "walk.anim";     // also the run clip
};

// The follow camera's placement behind the hero, and where both cameras aim.
inline qCVec3 const c_vHeroPlayCamOffset(0.0f, 2.0f, -4.0f);
inline qCVec3 const c_vHeroPlayTargetOffset(0.0f, 1.0f, 0.0f);
// The first spans of the play: standing still, then "Up" held for a second.
inline constexpr int c_iHeroPlayRestFrames = 10;
inline constexpr int c_iHeroPlayWalkFrames = 60;
inline constexpr float c_fHeroPlayFrame = 1.0f / 60.0f;

inline void HeroPlayResetInput()
{
    qCInputModule::GrabFirstPadState().Reset();
    for (qCInputKeyState& r : g_aInputKeyStates)
        r = qCInputKeyState();
}

inline void HeroPlayHold(unsigned int a_uKey, bool a_bHeld)
{
    g_aInputKeyStates[a_uKey].SetFlag(qCInputKeyState::Held, a_bHeld);
}

inline void WriteHeroPlayLevel(std::string const& a_sPath, qSHeroPlayModel const& a_roModel = {})
{
    qCGameLevel oLevel;
    auto const Add = [&](auto* a_p, char const* a_szName)
    {
        a_p->SetGoName(qCTStr<char>(a_szName));
        oLevel.AddGameObject(*a_p);
        return a_p;
    };
    qCBasicHeroGo& roHero = *Add(q2dGraphCreate<qCBasicHeroGo>(), "Player");
    roHero.m_pCamera.SetTargetName("scene:Cam"_qs);
    roHero.m_pLookCamera.SetTargetName("scene:Look"_qs);
    roHero.m_pLookMarker.SetTargetName("scene:Marker"_qs);
    qCTStr<char> const sArchive(a_roModel.m_szArchive);
    if (a_roModel.m_szBody)
        roHero.m_oBody.m_rrGeometry.Set(sArchive, qCTStr<char>(a_roModel.m_szBody));
    if (a_roModel.m_szIdle)
        roHero.m_rrIdleAnim.Set(sArchive, qCTStr<char>(a_roModel.m_szIdle));
    if (a_roModel.m_szWalk)
    {
        roHero.m_rrWalkAnim.Set(sArchive, qCTStr<char>(a_roModel.m_szWalk));
        roHero.m_rrRunAnim.Set(sArchive, qCTStr<char>(a_roModel.m_szWalk));
    }
    for (char const* sz : {"Cam", "Look"})
    {
        qCBasicCamGo& ro = *Add(q2dGraphCreate<qCBasicCamGo>(), sz);
        ro.m_pTarget.SetTargetName("scene:Player"_qs);
        ro.m_v3CamTgtOffset = c_vHeroPlayTargetOffset;
        ro.m_v3CamPosOffset = sz[0] == 'C' ? c_vHeroPlayCamOffset : qCVec3(0.0f, 1.6f, -0.5f);
    }
    Add(q2dGraphCreate<qCCameraTestTarget>(), "Marker");
    ASSERT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(a_sPath.c_str()), false, nullptr, nullptr));
}

template <class T>
T* HeroPlayFind(qCGameLevel& a_roLevel, char const* a_szName)
{
    for (qCGameObject* p : a_roLevel.GetGameObjects())
        if (std::string(p->GetGoName().m_sz ? p->GetGoName().m_sz : "") == a_szName)
            return dynamic_cast<T*>(p);
    return nullptr;
}

// Joins the loaded level to the scene and takes it out again, however the test ends.
struct qSPlayLevelInScene
{
    qSPlayLevelInScene(qCGameScene& a_roScene, qCGameLevel& a_roLevel) : m_roScene(a_roScene), m_roLevel(a_roLevel)
    {
        m_roScene.AddLevel(m_roLevel, true);
    }
    ~qSPlayLevelInScene()
    {
        if (m_roScene.IsStarted())
            m_roScene.GameStop();
        m_roScene.RemoveLevel(m_roLevel);
    }
    qSPlayLevelInScene(qSPlayLevelInScene const&) = delete;
    qSPlayLevelInScene& operator=(qSPlayLevelInScene const&) = delete;
    qCGameScene& m_roScene;
    qCGameLevel& m_roLevel;
};
