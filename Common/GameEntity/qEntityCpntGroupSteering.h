// The group-steering component: every fixed step, one steering behaviour
// applied to the entity's own positioning node against the nodes its
// detector perceives, published as a Vec3 for movement components to read.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/Math/qSteering.h"

class qCEntityCpntGpn;
class qCEntityCpntGpnDetector;

struct qSSteeringType
{
    enum EType : int
    {
        Flee = 0,
        Seek = 1,
        Arrival = 2,
        ArrivalAtSpeed = 3,
        Evade = 4,
        Separation = 5,
        Cohesion = 6,
        Alignment = 7,
        Count = 8
    };
    static qCTStr<char> GetLabel(int a_iValue);                // empty outside the eight
};

class qCEntityCpntGroupSteeringSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntGroupSteeringSettings, qIEntityCpntSettings, 272972125)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntGroupSteeringSettings();

    // Base, detector, node, type, definition, then at minor 0 a dropped float
    // and vector, from minor 1 the two value pickers (never both).
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 1000; }

    qCEntityCpntPicker m_oDetectorPicker;
    qCEntityCpntPicker m_oGpnPicker;
    qCSteeringDef m_oSteeringDef;
    qCEntityCpntValuePicker m_oMaxSpeedValuePicker;
    qCEntityCpntValuePicker m_oArrivalSpeedValuePicker;
    int m_eSteeringType = qSSteeringType::Flee;                 // as read: values outside 1-7 flee
};

class qCEntityCpntGroupSteering : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntGroupSteering, qIEntityCpnt, 272972128)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iSteeringValueId = 272972647;
    static constexpr int c_iStepPriority = 1000;

    explicit qCEntityCpntGroupSteering(qCEntityCpntGroupSteeringSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roGroupSettings(a_roSettings)
    {
    }

    void Init(qCEntity& a_roEntity) override { qIEntityCpnt::Init(a_roEntity); }
    void Destroy() override { qIEntityCpnt::Destroy(); }
    void Link() override;
    void Unlink() override;
    tEntityValueSignal* GrabValueSignal(int a_iId) override;
    void StepUpdate(qSTime const& a_roTime) override;
    void InternActivate() override { ConnectToStepUpdate(c_iStepPriority); }
    void InternDeactivate() override { DisconnectToStepUpdate(c_iStepPriority); }
    qCVec3 ComputeSteering();                                  // this step's vector, not published

    qCEntityCpntGpnDetector* m_pDetector = nullptr;
    qCEntityCpntGpn* m_pGpnCpnt = nullptr;
    qCEntityCpntValueListener m_oMaxSpeedListener;
    qCEntityCpntValueListener m_oArrivalSpeedListener;
    tEntityValueSignal m_oSteeringSignal;

private:
    qCEntityCpntGroupSteeringSettings const& m_roGroupSettings;
    qCGpnPtrVector m_vNeighbours;                              // emptied, never freed, each step
};
