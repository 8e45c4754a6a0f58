// The look-at component: turns its entity about +Y toward a point or a
// direction given as values, with the eased turning of a steering angle.
// It changes the orientation only, never the position.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/Math/qSteering.h"

// Pairs the stored settings with the component that acts on them. The settings say where three
// values come from and how the turn is eased; NewCpnt makes a component that listens to those
// values and drives a steering angle with them. The component keeps a reference to its settings,
// so they must outlive it.
class qCEntityCpntLookAtSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntLookAtSettings, qIEntityCpntSettings, 266060904)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntLookAtSettings();

    bool Serialize(qISerializer& a_roSerializer) override;     // base, target point, has-target, direction, turn
    qIEntityCpnt* NewCpnt() const override;

    // Read while has-target is false; its X and Z give the heading.
    qCEntityCpntValuePicker m_oLookDirValuePicker;
    qCEntityCpntValuePicker m_oTargetPosValuePicker;
    // Chooses the source at each step: true turns toward the target point, false along the
    // direction.
    qCEntityCpntValuePicker m_oHasTargetPosValuePicker;
    qCSteeringAngleSettings m_oTurnSettings;
};

class qCEntityCpntLookAt : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntLookAt, qIEntityCpnt, 266060901)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // Used both to connect and to disconnect; the two must agree.
    static constexpr int c_iStepPriority = 900;

    // The angle is declared before m_roLookSettings and so is initialised first; it must take the
    // turn settings from the parameter, since the reference is not bound yet.
    explicit qCEntityCpntLookAt(qCEntityCpntLookAtSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_oCurAngle(a_roSettings.m_oTurnSettings), m_roLookSettings(a_roSettings)
    {
    }

    void Init(qCEntity& a_roEntity) override { qIEntityCpnt::Init(a_roEntity); }
    void Destroy() override { qIEntityCpnt::Destroy(); }
    void Link() override;
    void Unlink() override;
    void StepUpdate(qSTime const& a_roTime) override;
    void InternActivate() override;
    void InternDeactivate() override;

    qCEntityCpntValueListener m_oLookDirListener;
    qCEntityCpntValueListener m_oTargetPosListener;
    qCEntityCpntValueListener m_oHasTargetPosListener;
    // Carries the eased angle from one step to the next; activation resets it to the entity's
    // heading.
    qCSteeringAngle m_oCurAngle;

private:
    bool _HasTargetPos() const { return m_oHasTargetPosListener.m_oValue.m_bValue; }
    qCVec3 _GetTargetPos() const;
    void _UpdateLookAtTarget();
    void _UpdateOrientation(qSTime const& a_roTime);

    qCEntityCpntLookAtSettings const& m_roLookSettings;
};
