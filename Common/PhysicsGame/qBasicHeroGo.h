// The test hero: a positioned object with an animated body, a virtual stick
// and a physical character, walked, run, turned and jumped by the arrow keys
// or the first pad, or sent somewhere by an AI move. It swaps a follow and a
// look camera while the look key is held and reports what it does through
// call signals. Without physics (or without a world) it moves itself. Main
// thread only.
#pragma once

#include <initializer_list>

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGameProbe.h"
#include "Common/Game/qGoCptGeometry.h"
#include "Common/Game/qGoCptVirtualStick.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/PhysicsGame/qPhysicCharacterGoCpt.h"
#include "Common/PhysicsGame/qTestCameraGo.h"
#include "Common/Render/qAnimation.h"

class qCAnimGraphic3dObject;
class qIPhysicObject;
struct qSTime;

class qCBasicHeroGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCBasicHeroGo, qCPosRotGo, 41709178)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Basic hero", 1.14
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uMinor = 14;
    static constexpr int c_iStepPriority = 40;
    static constexpr float c_fBlendTime = 0.25f;

    // The animation a frame asked for: one of the five, or an extra one.
    enum EAnim : int { AnimNone = -1, AnimIdle = 0, AnimWalk, AnimFall, AnimRun, AnimTurn, AnimExtra };

    qCBasicHeroGo();
    qCBasicHeroGo(qCBasicHeroGo const&) = delete;
    ~qCBasicHeroGo() override;

    // The fields by minor (see the table in the source); non-finite speeds
    // and distances are refused.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameStart() override;                      // hidden on start: never updated
    void GameStop() override;
    void SetVisible(bool a_b) override;
    void GetWorldOBox(qCOBox3& a_roBox) const override;
    qCAxisFreedom GetRotFreedom() const override;   // about y only
    void SetInitialPos(qCVec3 const& a_v) override;
    void SetInitialRot(qCQuaternion const& a_q) override;
    qCVec3 GetPos() const override { return m_vPos; }
    void SetPos(qCVec3 const& a_v) override;
    qCQuaternion GetRot() const override { return m_qRot; }
    void SetRot(qCQuaternion const& a_q) override;

    void AiMove(qCVec3 const& a_vPos, qCQuaternion const& a_qRot);

    bool Sc_IsHeroVisible() const { return IsVisible(); }
    void Sc_ToggleHeroVisibility() { SetVisible(!IsVisible()); }
    void Sc_HideHero() { SetVisible(false); }
    void Sc_ShowHero() { SetVisible(true); }
    void Sc_AiMoveTo(qCTypedPtr const& a_oParameter);
    void Sc_AiLookAt(qCTypedPtr const& a_oParameter);
    void Sc_AiMoveToAndPlayExtraAnim(qCTypedPtr const& a_oParameter, unsigned int a_uIndex, bool a_bLoop);
    bool Sc_AiIsMoving() const { return m_bAiMove; }
    void Sc_AiStop() { m_bAiMove = false; }
    void Sc_PlayExtraAnim(unsigned int a_uIndex, bool a_bLoop);
    bool Sc_IsPlayingExtraAnim() const { return m_iExtraAnim >= 0; }
    void Sc_StopExtraAnim() { m_iExtraAnim = -1; }

    void _GameUpdate(qSTime const& a_rTime);

    // Yaw of a rotation's forward vector about y, from +z towards +x.
    static float YawOf(qCQuaternion const& a_q);
    float GetYaw() const { return m_fYaw; }
    bool IsLookMode() const { return m_bLookMode; }
    bool IsDetectorInSight() const { return m_bDetectorInSight; }
    qCVec3 const& GetAiTargetPos() const { return m_vAiPos; }
    qCQuaternion const& GetAiTargetRot() const { return m_qAiRot; }
    EAnim GetWantedAnim() const { return m_eWantedAnim; }
    qCVec2 const& GetSmoothedStick() const { return m_vSmoothedStick; }
    qCTBuffer<qIPhysicObject*> const& GetIgnoreList() const { return m_vpIgnore; }

    qCGoCptGeometryAnim m_oBody;
    qCGoCptVirtualStick m_oStick;
    qCPhysicCharacterGoCpt m_oCharacter;
    qCTResourceRef<qCAnimation> m_rrIdleAnim;
    qCTResourceRef<qCAnimation> m_rrWalkAnim;
    float m_fWalkSpeed = 1.0f;
    float m_fTurnSpeed = 1.5707964f;                // rad/s
    bool m_bUsePhysics = false;
    bool m_bTankControls = false;
    qCTResourceRef<qCAnimation> m_rrFallAnim;
    qCTResourceRef<qCAnimation> m_rrRunAnim;
    float m_fRunSpeed = 2.0f;
    bool m_bShowHero = true;
    qCVec2 m_v2StickSmoothing;                      // 1/s per axis; 0 follows at once
    bool m_bUseStick = true;
    qCTGoPtr<qCBasicCamGo> m_pCamera;
    qCTGoPtr<qCBasicCamGo> m_pLookCamera;
    qCTGoPtr<qCGameObject> m_pLookMarker;
    qCTResourceRef<qCAnimation> m_rrTurnAnim;
    float m_fLookDistance = 10.0f;
    qCGameCallSignal m_oOnDetectorInSight;
    qCGameCallSignal m_oOnDetectorOutOfSight;
    qCGameCallSignal m_oOnDetectorActivated;
    qCGameCallSignal m_oOnJump;
    float m_fRunThreshold = 0.6f;
    qCTVector<qCTResourceRef<qCAnimation>> m_vrrExtraAnims;
    qCGameProbe m_oActionProbe;
    qCGameCallSignal m_oOnLookModeEnter;
    qCGameCallSignal m_oOnLookModeLeave;
    qCGameCallSignal m_oOnAiMoveDone;

private:
    template <class F>
    void _ForEachSignal(F&& a_f)                    // the seven, in stored order
    {
        for (qCGameCallSignal* p : {&m_oOnDetectorInSight, &m_oOnDetectorOutOfSight, &m_oOnDetectorActivated, &m_oOnJump,
                                    &m_oOnLookModeEnter, &m_oOnLookModeLeave, &m_oOnAiMoveDone})
            a_f(*p);
    }
    qCTResourceRef<qCAnimation>* _AnimRef(EAnim a_eAnim);
    void _LeaveStep();
    void _LookAtDetectors(qCVec3 const& a_vEye, qCVec3 const& a_vEnd, bool a_bAction);
    void _Fire(qCGameCallSignal& a_roSignal) { a_roSignal.Call(qCGameCallSignalInfo(*this)); }

    qCVec3 m_vPos;
    qCQuaternion m_qRot = qCQuaternion::Identity;
    float m_fYaw = 0.0f;
    qCVec2 m_vSmoothedStick;
    qCVec3 m_vAiPos;
    qCQuaternion m_qAiRot = qCQuaternion::Identity;
    bool m_bAiMove = false;
    bool m_bLookMode = false;
    bool m_bDetectorInSight = false;
    qCAnimGraphic3dObject* m_pAnimObject = nullptr;
    qCAnimation const* m_pCurrentAnim = nullptr;
    EAnim m_eWantedAnim = AnimNone;
    int m_iExtraAnim = -1;
    bool m_bExtraLoop = false;
    float m_fArrival = 0.8f;
    qCTVector<qIPhysicObject*> m_vpIgnore;
    bool m_bInStep = false;
};

// Sends a hero to another object's current position and rotation.
class qCBasicHeroAiMoveCall : public qIGameCall
{
    qDECLARE_CLASS(qCBasicHeroAiMoveCall, qIGameCall, 116074117)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "BasicHero Ai Move"
    unsigned int GetClassId() const override { return c_uClassId; }

    qCBasicHeroAiMoveCall();
    ~qCBasicHeroAiMoveCall() override;

    bool Serialize(qISerializer& a_roSerializer) override;
    void Call() override;                           // nothing unless both pointers resolve
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // "Ai Move {0} to {1}"
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const override;

    qCTGoPtr<qCBasicHeroGo> m_pHero;
    qCTGoPtr<qCGameObject> m_pDestination;
};
