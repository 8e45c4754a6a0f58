// The character-move component: ground locomotion from a steering vector and
// a look-at vector read through value pickers. It owns the entity's position
// on the ground plane, its speed and its yaw while active, and publishes the
// speed limits, a strafe angle, a speed ratio and an animation rate.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/Kernel/qStateObject.h"
#include "Common/Kernel/qWaitingList.h"
#include "Common/Math/qSteering.h"

class qCEntityCpnt3dGraphicObject;

// The heading of a ground vector: atan2(x, z), and +-pi/2 (by the sign of x,
// 0 counting as positive) when z is too small for atan2 to be trusted.
float qEntityComputeHeadingXZ(float a_fX, float a_fZ);

class qCEntityCpntCharacterMoveSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntCharacterMoveSettings, qIEntityCpntSettings, 262099000)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntCharacterMoveSettings();

    // Base, min, max, turning, acceleration, steering (>= 1), look-at (>= 2),
    // strafe (>= 3), orient (>= 7), both thresholds, turn settings, slow anim
    // (>= 6), fast anim, [<= 3: six pickers dropped], graphic, idle, move (>= 5), slice.
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 300; }

    float m_fMinMoveSpeed = 1.0f;
    float m_fMaxMoveSpeed = 1.0f;
    float m_fMoveAcceleration = 1.0f;
    float m_fMoveTurningSpeed = 1.0f;
    qCSteeringAngleSettings m_oTurnSettings;
    qCEntityCpntValuePicker m_oSteeringValuePicker;
    float m_fStaticToMoveSteering = 0.5f;
    float m_fMoveToStaticSteering = -0.5f;
    bool m_bOrientWithSpeed = true;
    bool m_bStrafe = false;
    qCEntityCpntValuePicker m_oLookAtValuePicker;
    qCEntityCpntPicker m_oGraphicObject;
    qCEntityCpntPicker m_oLinkToIdleState;
    qCEntityCpntPicker m_oLinkToMoveState;
    float m_fSlowMoveAnimSpeed = 5.0f;
    float m_fFastMoveAnimSpeed = 5.0f;
    bool m_bSliceVerticalRaycast = false;
};

class qCEntityCpntCharacterMove : public qIEntityCpnt,
                                  public qCTStateObject<qCEntityCpntCharacterMove, qSTime const&, 0u>
{
    qDECLARE_CLASS(qCEntityCpntCharacterMove, qIEntityCpnt, 262099940)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iMinSpeedValueId = 263038138;
    static constexpr int c_iMaxSpeedValueId = 263038139;
    static constexpr int c_iStrafeAngleValueId = 263038140;
    static constexpr int c_iAnimRateValueId = 263038141;
    static constexpr int c_iSpeedRatioValueId = 263038142;
    static constexpr int c_iStepPriority = 900;

    explicit qCEntityCpntCharacterMove(qCEntityCpntCharacterMoveSettings const& a_roSettings);
    ~qCEntityCpntCharacterMove() override;

    void Link() override;
    void Unlink() override;
    tEntityValueSignal* GrabValueSignal(int a_iId) override;
    void StepUpdate(qSTime const& a_roTime) override;
    void InternActivate() override;
    void InternDeactivate() override;

    void StateStatic(qStateEvent::EType a_eEvent, qSTime const& a_roTime);
    void StateMove(qStateEvent::EType a_eEvent, qSTime const& a_roTime);
    void ApplySteering(qCVec3 const& a_v3Steering);
    void SetStaticLookAtAngle(float a_fAngle)
    {
        m_fStaticLookAtAngle = a_fAngle;
        m_bHasStaticLookAt = true;
    }
    void ResetStaticLookAtAngle() { m_bHasStaticLookAt = false; }
    float GetGroundYPos(bool a_bForce);
    void OnEntityTeleport(qCEntity& a_roEntity);
    bool IsMoving() const { return m_pfState == &qCEntityCpntCharacterMove::StateMove; }

    tEntityValueSignal m_oMinSpeedSignal;
    tEntityValueSignal m_oMaxSpeedSignal;
    tEntityValueSignal m_oStrafeAngleSignal;
    tEntityValueSignal m_oAnimRateSignal;
    tEntityValueSignal m_oSpeedRatioSignal;
    qCEntityCpnt3dGraphicObject* m_pGraphicObject = nullptr;
    qIEntityCpnt* m_pIdleLinkCpnt = nullptr;
    qIEntityCpnt* m_pMoveLinkCpnt = nullptr;
    qCEntityCpntValueListener m_oSteeringListener;
    qCEntityCpntValueListener m_oLookAtListener;
    float m_fSpeedSteering = 0.0f;
    float m_fTurnSteering = 0.0f;
    float m_fCurSpeed = 0.0f;
    qCSteeringAngle m_oCurAngle;
    bool m_bHasStaticLookAt = false;
    float m_fStaticLookAtAngle = 0.0f;
    qCWaitingTicket m_oGroundTicket;
    float m_fGroundY = 0.0f;

private:
    void _SetOrientationFromAngle();
    void _PublishAnimRate(float a_fReference);

    qCEntityCpntCharacterMoveSettings const& m_roMoveSettings;
};
