// The root-motion component: while active, it turns the horizontal
// translation of every root-motion matrix its graphic object sends into a
// displacement of the entity along its facing (or a direction value), scaled
// by the model's base scale and a factor value.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/GameEntity/qEntityCpntPicker.h"

class qCEntityCpnt3dGraphicObject;
class qCMatrix4;

class qCEntityCpntRootMotionSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntRootMotionSettings, qIEntityCpntSettings, 266158977)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntRootMotionSettings();

    qIEntityCpnt* NewCpnt() const override;
    // Base, graphic object, use-direction flag (>= 2), direction, scale (>= 1).
    bool Serialize(qISerializer& a_roSerializer) override;

    qCEntityCpntPicker m_oGraphicObject;            // first found when empty
    bool m_bUseDirectionValue = false;
    qCEntityCpntValuePicker m_oDirection;           // Vec3, (0, 0, 0)
    qCEntityCpntValuePicker m_oMotionScale;         // float, 1
};

class qCEntityCpntRootMotion : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntRootMotion, qIEntityCpnt, 266158981)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntRootMotion(qCEntityCpntRootMotionSettings const& a_roSettings);

    void Link() override;
    void Unlink() override;
    void InternActivate() override;                 // joins the graphic object's root-motion calls
    void InternDeactivate() override;               // leaves them

    void _OnRootMotionSignal(qCMatrix4 const& a_m);

    qCEntityCpnt3dGraphicObject* m_pGraphicObject = nullptr;   // between Link and Unlink
    qCEntityCpntValueListener m_oDirectionListener;
    qCEntityCpntValueListener m_oMotionScaleListener;

private:
    qCEntityCpntRootMotionSettings const& m_roSettings;
    qCEntityCpnt3dGraphicObject* m_pSubscribed = nullptr;      // whose signal holds our call
};
