// Test help for the cinematic object and the game blocs: a scene driven in
// fixed frames with one level the test fills, cinematic objects whose
// cinematic holds the recording blocs of the cinematic library's kit, and the
// stored form of a class rewritten to an older minor.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/CinematicGame/qCCinematicGo.h"
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Serialization/qObjectFile_seeds.h"

// A placed object that moves (implemented by the object test file).
class qCCineTestPlacedGo : public qCDynPosRotGo
{
    qDECLARE_CLASS(qCCineTestPlacedGo, qCDynPosRotGo, 920985)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};

class qCCineGoTestScene : public qCGameScene
{
public:
    void Frame(float a_fDelta)
    {
        qSTime t = GetTime();
        t.m_fDelta = a_fDelta;
        t.m_fTime += a_fDelta;
        _GameUpdate(t);
    }
};

class qCCineGoSceneFixture : public testing::Test
{
protected:
    void SetUp() override { g_vsCineTestLog.clear(); }
    void TearDown() override
    {
        if (m_bStarted)
            m_oScene.GameStop();
        if (m_bIn)
            m_oScene.RemoveLevel(m_oLevel);
        g_vsCineTestLog.clear();
    }
    template <class T>
    T& Add(char const* a_szName)
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        p->SetGoName(qCTStr<char>(a_szName));
        m_oLevel.AddGameObject(*p);
        return *p;
    }
    // A cinematic object of that duration, its component's flags as given.
    qCCinematicGo& AddCinematic(char const* a_szName, float a_fDuration, bool a_bPlayAtStart = false)
    {
        qCCinematicGo& ro = Add<qCCinematicGo>(a_szName);
        ro.m_oCineCpt.m_oCinematic.m_fDuration = a_fDuration;
        ro.m_oCineCpt.m_bPlayAtStart = a_bPlayAtStart;
        return ro;
    }
    void Register()
    {
        m_oScene.AddLevel(m_oLevel, true);
        m_bIn = true;
    }
    void Start()
    {
        if (!m_bIn)
            Register();
        m_oScene.GameStart();
        m_bStarted = true;
    }
    bool HasCinematicStep() { return m_oScene.GrabScheduler().FindSingleStepByPriorityAndId(10, 23534660) != nullptr; }

    qCCineGoTestScene m_oScene;
    qCGameLevel m_oLevel;
    bool m_bIn = false;
    bool m_bStarted = false;
};

// The class row "<name>[<id>](1.<current>)" of saved bytes set to an older minor.
inline std::string qCineGoAtMinor(std::string const& a_sBytes, bool a_bBinary, char const* a_szName, unsigned int a_uId,
                                  unsigned int a_uCurrent, unsigned int a_uMinor)
{
    if (a_bBinary)
        return Replace(a_sBytes, Word(a_uId) + Word(1) + Word(a_uCurrent), Word(a_uId) + Word(1) + Word(a_uMinor));
    std::string const sRow = std::string(a_szName) + "[" + std::to_string(a_uId) + "](1.";
    return Replace(a_sBytes, sRow + std::to_string(a_uCurrent) + ")", sRow + std::to_string(a_uMinor) + ")");
}

// Cinematics of the fixture's scene and level, played by their own players
// in fixed steps; stopped and unloaded before the scene goes.
class qCCineBlocSceneFixture : public qCCineGoSceneFixture
{
protected:
    void TearDown() override
    {
        for (std::unique_ptr<qCCinematic>& rp : m_vpCinematics)
        {
            rp->m_oPlayer.Stop();
            rp->UnloadBlocsData();
        }
        m_vpCinematics.clear();
        qCCineGoSceneFixture::TearDown();
    }
    // Owns the bloc; its data loaded with the cinematic's.
    template <class T>
    T& AddBloc(qCCinematic& a_roCinematic, float a_fStart)
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        p->m_fStartTime = a_fStart;
        a_roCinematic.AddBloc(*p);
        return *p;
    }
    qCCinematic& NewCinematic(float a_fDuration)
    {
        m_vpCinematics.push_back(std::make_unique<qCCinematic>());
        qCCinematic& ro = *m_vpCinematics.back();
        ro.m_fDuration = a_fDuration;
        ro.m_oContext.m_pScene = &m_oScene;
        ro.m_oContext.m_pLevel = &m_oLevel;
        return ro;
    }
    // Loads the blocs' data and plays from 0 with an update at once.
    static void Play(qCCinematic& a_ro, bool a_bLoop = false)
    {
        a_ro.LoadBlocsData();
        a_ro.m_oPlayer.Restart(a_bLoop, 0.0f, true);
    }
    static void Step(qCCinematic& a_ro, float a_fDelta) { a_ro.m_oPlayer.Update(qSTime{a_fDelta, 0.0f}); }

    std::vector<std::unique_ptr<qCCinematic>> m_vpCinematics;
};
