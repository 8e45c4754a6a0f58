// The hit-point component: a count between 0 and a maximum, lowered by the
// hits its hittable receives, published as ratio, count, maximum and text.
// With savable settings the count lives on in a persistent data of the
// entity's spawner, which scripts can reset while the component is active.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/GameEntity/qEntityHitData.h"

class qCEntityCpntHittable;

class qCEntityCpntHitPointPersistentData : public qCEntityCpntPersistentData
{
    qDECLARE_CLASS(qCEntityCpntHitPointPersistentData, qCEntityCpntPersistentData, 266337270)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uResetMethodId = 266334795;

    bool Serialize(qISerializer& a_roSerializer) override;     // the base, hit points
    void Sc_ResetHitPoint();                                    // nothing without a component

    float m_fHitPoints = 100.0f;
    qCTCall0<void> m_oResetCallback;                            // set while the component is active
};

class qCEntityCpntHitPointSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntHitPointSettings, qIEntityCpntSettings, 266337267)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntHitPointSettings();

    // Base, hittable, death, damage (>= 1), max, [= 2: bool, value picker dropped].
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;
    qCEntityCpntPersistentData* NewPersistentData() const override;
    void InitPersistentData(qCEntityCpntPersistentData& a_roData) const override;
    int GetPriority() const override { return 700; }

    qCEntityCpntPicker m_oHittablePicker;
    qCEntityCpntPicker m_oActivateOnDeath;
    qCEntityCpntPicker m_oActivateOnDamage;
    float m_fMaxHitPoints = 100.0f;
};

class qCEntityCpntHitPoint : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntHitPoint, qIEntityCpnt, 266337273)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iRatioValueId = 266330337;
    static constexpr int c_iHitPointsValueId = 266330338;
    static constexpr int c_iMaxValueId = 266330339;
    static constexpr int c_iTextValueId = 266330340;

    explicit qCEntityCpntHitPoint(qCEntityCpntHitPointSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roHitSettings(a_roSettings)
    {
    }

    void Link() override;
    void Unlink() override;
    tEntityValueSignal* GrabValueSignal(int a_iId) override;
    void InternActivate() override;
    void InternDeactivate() override;

    void OnHit(qCEntityHitData const& a_roHit);
    float LooseHitPoints(float a_fAmount);                      // the amount lost; no on-damage sibling
    float GetHitPoints() const { return m_fHitPoints; }

    float m_fHitPoints = 0.0f;
    qCEntityCpntHittable* m_pHittable = nullptr;
    qIEntityCpnt* m_pDeathCpnt = nullptr;
    qIEntityCpnt* m_pDamageCpnt = nullptr;
    tEntityValueSignal m_oRatioSignal;
    tEntityValueSignal m_oHitPointsSignal;
    tEntityValueSignal m_oMaxSignal;
    tEntityValueSignal m_oTextSignal;

private:
    void _SetCurrentHitPoint(float a_fValue);
    void _ResetHitPoint();
    static float _AmountLost(float a_fOld, float a_fAmount);
    qCEntityCpntHitPointPersistentData* _GetHitPointData() const;

    qCEntityCpntHitPointSettings const& m_roHitSettings;
};
