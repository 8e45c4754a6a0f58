// Test help for the camera objects and the camera context: a game scene with
// its game and camera context driven in fixed frames, a movable target, a
// camera that logs its staged changes, and stand-in stagings that record
// every interpolation the context asks of them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Game/qCameraGameObject.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Game/qCameraStagingGO.h"

inline std::vector<std::string> g_vsCameraTestLog;

// A placed object with a settable position and rotation.
class qCCameraTestTarget : public qCGameObject
{
    qDECLARE_CLASS(qCCameraTestTarget, qCGameObject, 920163)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVec3 GetPos() const override { return m_vPos; }
    void SetPos(qCVec3 const& a_v) override { m_vPos = a_v; }
    qCQuaternion GetRot() const override { return m_qRot; }

    qCVec3 m_vPos;
    qCQuaternion m_qRot = qCQuaternion::Identity;
};
qIMPLEMENT_CLASS(qCCameraTestTarget);

// A camera that logs the changes of its staged state.
class qCCameraTestCamera : public qCCameraGameObject
{
    qDECLARE_CLASS(qCCameraTestCamera, qCCameraGameObject, 920164)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnCameraStageActiveChange(bool a_bActive) override
    {
        g_vsCameraTestLog.push_back(std::string(a_bActive ? "staged " : "unstaged ") + GetGoName().m_sz);
        qCCameraGameObject::OnCameraStageActiveChange(a_bActive);
    }
};
qIMPLEMENT_CLASS(qCCameraTestCamera);

// A staging reduced to what the context reads: it activates and leaves on
// the test's word and interpolates with the context's in-place form,
// recording (from, to, g).
class qCCameraTestStaging : public qCCameraStagingGO
{
public:
    struct qSLerp
    {
        qCCamera m_oFrom;
        qCCamera m_oTo;
        float m_fG;
    };
    void CameraLerp(qCCamera const& a_roFrom, qCCamera const& a_roTo, float a_fT, qCCamera& a_roOut) override
    {
        m_vLerps.push_back({a_roFrom, a_roTo, a_fT});
        qCCameraSceneContext::LerpCameraInPlace(a_roFrom, a_roTo, a_fT, a_roOut);
    }
    void GetWorldOBox(qCOBox3& a_roBox) const override { a_roBox = m_oBox; }
    qCCameraTestStaging(qCCameraGameObject* a_pCamera, float a_fBlendTime, char const* a_szName)
    {
        SetGoName(qCTStr<char>(a_szName));
        m_fBlendTime = a_fBlendTime;
        if (a_pCamera)
            m_oCameraPtr._SetResolved(qSGoPtrResolvingChangeReason::Registration, *a_pCamera);
    }
    ~qCCameraTestStaging() override { m_oCameraPtr._Terminate(); }
    void Activate(qCCameraSceneContext& a_roContext) { a_roContext.SetStagingActive(*this); }
    void Deactivate(qCCameraSceneContext& a_roContext) { a_roContext.NofyStagingRemoved(*this); }

    std::vector<qSLerp> m_vLerps;
    qCOBox3 m_oBox;
};

// The scene of play with its game and camera context; objects join one level.
struct qCCameraTestWorld
{
    qCCameraTestWorld()
    {
        m_oScene._SetGame(&m_oGame);
        m_pContext = qCTRegisterClass<qCCameraSceneContext>::ms_pMetaClass->CreateObjectPtrT<qCCameraSceneContext>();
        m_oScene.AddSceneContext(*m_pContext);
        g_vsCameraTestLog.clear();
    }
    ~qCCameraTestWorld()
    {
        if (m_oScene.IsStarted())
            m_oScene.GameStop();
        if (m_bIn)
            m_oScene.RemoveLevel(m_oLevel);
        if (m_pContext)
            m_oScene.DestroySceneContext(*m_pContext);
        m_oScene._ClearGame();
        g_vsCameraTestLog.clear();
    }
    template <class T>
    T& Add(char const* a_szName)
    {
        T* const p = qCTRegisterClass<T>::ms_pMetaClass->template CreateObjectPtrT<T>();
        p->SetGoName(qCTStr<char>(a_szName));
        m_oLevel.AddGameObject(*p);
        return *p;
    }
    // A camera at a_vPos looking at a_vTarget, straight into the game's camera.
    qCCameraTestCamera& AddCamera(char const* a_szName, qCVec3 const& a_vPos, qCVec3 const& a_vTarget)
    {
        qCCameraTestCamera& ro = Add<qCCameraTestCamera>(a_szName);
        ro.m_v3Pos = a_vPos;
        ro.m_v3TargetPos = a_vTarget;
        return ro;
    }
    void Start()
    {
        m_oScene.AddLevel(m_oLevel, true);
        m_bIn = true;
        m_oScene.GameStart();
    }
    void Frame(float a_fDelta) { m_oScene.Update(a_fDelta); }
    qCCamera& GameCamera() { return m_oGame.GrabCamera(); }

    qIGame m_oGame;
    qCGameCallTestScene m_oScene;
    qCGameLevel m_oLevel;
    qCCameraSceneContext* m_pContext = nullptr;
    bool m_bIn = false;
};

inline void CameraTestExpectNear(qCVec3 const& a_v, qCVec3 const& a_vExpected, char const* a_szWhat, float a_fTol = 1e-4f)
{
    EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, a_fTol) << a_szWhat;
    EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, a_fTol) << a_szWhat;
    EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, a_fTol) << a_szWhat;
}
