// The local transform object: drives another object of the scene from a
// translation and rotation expressed in its own frame. Its per-class step
// runs last in the scene frame and re-applies only what changed. Main thread only.
#pragma once

#include "Common/Game/qPositionedGo.h"
#include "Common/Kernel/qArrayScheduleStep.h"

class qCLocalTransformGo : public qCDynPosRotGo
{
    qDECLARE_CLASS(qCLocalTransformGo, qCDynPosRotGo, 120071812)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCLocalTransformGo();
    qCLocalTransformGo(qCLocalTransformGo const&) = delete;
    ~qCLocalTransformGo() override;                 // leaves the step when still active

    // Position-rotation part, target, local translation, local rotation, active-on-start.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;               // leaves the step too
    void GameStart() override;
    void GameStop() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void SetPos(qCVec3 const& a_v) override;        // a change re-applies the target's position
    void SetRot(qCQuaternion const& a_q) override;  // a change re-applies only the target's rotation

    void SetCurLocalTranslation(qCVec3 const& a_v);
    void SetCurLocalRotation(qCQuaternion const& a_q);
    void SetCurLocalRotation(qCVec3 const& a_vEuler);   // radians
    qCVec3 _CompteTransformedPos() const;
    qCQuaternion _CompteTransformedRot() const;
    void _TryActivate();                            // only with a resolved target
    void _Activate();
    void _Deactivate();
    // Nothing while the target is unresolved; the change flags then stay set.
    // A target that left the scene is dropped for what its name finds now.
    void _ApplyTransform(qSTime const& a_rTime);

    bool Sc_IsActive() const { return m_bActive; }
    void Sc_ToggleActivation();
    void Sc_SetActive(bool a_bActive);
    void Sc_Activate();
    void Sc_Deactivate();
    void Sc_SetLocalTranslationX(float a_f);
    void Sc_SetLocalTranslationY(float a_f);
    void Sc_SetLocalTranslationZ(float a_f);
    void Sc_SetLocalRotationX(float a_fDegrees);
    void Sc_SetLocalRotationY(float a_fDegrees);
    void Sc_SetLocalRotationZ(float a_fDegrees);

    qCTGoPtr<qCGameObject> m_pLocalTransformedGo;
    qCVec3 m_v3InitLocalTranslation;
    qCQuaternion m_qInitLocalRotation = qCQuaternion::Identity;
    bool m_bActiveOnStart = false;
    qCVec3 m_v3CurLocalTranslation;
    qCQuaternion m_qCurLocalRotation = qCQuaternion::Identity;
    bool m_bActive = false;
    bool m_bTranslationChanged = false;
    bool m_bRotationChanged = false;

private:
    void _SetLocalRotationAngle(unsigned int a_uAxis, float a_fDegrees);
    qCScheduler* m_pStepScheduler = nullptr;        // where the object was registered while active
};

// The class's step: after every other step of the scene frame.
typedef qCTGameAtomArrayScheduleStep<qCLocalTransformGo, &qCLocalTransformGo::_ApplyTransform, -2147483647 - 1, 120071812,
                                     false>
    tLocalTransformStep;
