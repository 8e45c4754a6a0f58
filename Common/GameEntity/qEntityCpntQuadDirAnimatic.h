// The quad-direction animatics: animatic nodes for directional locomotion.
// One blends four cycles (front, back, left, right) around a direction angle
// read from a value; the two-speed one holds a slow and a fast set of four
// and blends them by a speed ratio, keeping both cycles in phase. Their
// animations are fixed arrays in the stored form.
#pragma once

#include "Common/GameEntity/qEntityCpntAnimaticNode.h"
#include "Common/GameEntity/qEntityCpntPicker.h"
#include "Common/Render/qAnimQuadDirBlendNode.h"
#include "Common/Render/qAnimation.h"

// Declares two pairs of settings and component, where the settings hold the stored data and the
// component plays it. NewCpnt builds a component that keeps a reference to its settings, so the
// settings must live longer. Each component owns its blend node and exposes it through
// GrabAnimNode, while listeners turn entity value changes into calls on that node. Current time is
// asked of the node, whereas looping comes from the settings and reverse play from the speed
// listener.
class qCEntityCpntQuadDirAnimaticSettings : public qIEntityCpntAnimaticNodeSettings
{
    qDECLARE_CLASS(qCEntityCpntQuadDirAnimaticSettings, qIEntityCpntAnimaticNodeSettings, 263029962)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntQuadDirAnimaticSettings();

    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 900; }
    bool Serialize(qISerializer& a_roSerializer) override;
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void OnGameRegister(qCEntitySettings& a_roSettings) override;
    void OnGameUnregister(qCEntitySettings& a_roSettings) override;

    qCEntityCpntValuePicker m_oPlaySpeed;           // float, 1
    qCEntityCpntValuePicker m_oDirectionAngle;      // float, radians, 0
    bool m_bLoop = true;
    // The default is 2 pi, one full turn per second.
    float m_fAngleSpeed = 6.2831855f;               // rad/s
    // Link passes these by index, so the order is part of both the stored form and the blend.
    qCTResourceRef<qCAnimation> m_aoAnims[4];       // front, back, left, right
    float m_fReserved = 0.0f;                       // stored, never read
};

// Plays the four-way blend. Its node is set up in Link and only when the graphic object is
// skinned; before that it has no skeleton or animations.
class qCEntityCpntQuadDirAnimatic : public qIEntityCpntAnimaticNode
{
    qDECLARE_CLASS(qCEntityCpntQuadDirAnimatic, qIEntityCpntAnimaticNode, 263029959)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntQuadDirAnimatic(qCEntityCpntQuadDirAnimaticSettings const& a_roSettings);

    void Link() override;
    void Unlink() override;
    // Returns the member itself, so the reference is valid only as long as this component.
    qIAnimNode& GrabAnimNode() override { return m_oQuadDirNode; }
    float GetAnimaticTime() const override { return m_oQuadDirNode.GetCurTime(); }
    bool IsAnimaticFinished(float a_fDt) const override;
    bool IsAnimaticLoop() const override { return m_roSettings.m_bLoop; }
    // Reads the listener's live value, not the node. A speed of exactly 0 does not count as
    // reverse.
    bool IsAnimaticReverse() const override { return m_oPlaySpeedListener.m_oValue.m_fValue < 0.0f; }
    void SetCurAnimaticTime(float a_fTime) override;

    // Sets only the target angle and leaves the node to turn towards it, at the rate Link gave to
    // SetAngleSpeed. The value is read from the union as a float, so the picked entity value must
    // be one.
    void _OnDirValueChange(qCEntityValueUnion const& a_roValue) { m_oQuadDirNode.m_fTargetAngle = a_roValue.m_fValue; }
    void _OnPlaySpeedValueChange(qCEntityValueUnion const& a_roValue) { m_oQuadDirNode.SetSpeed(a_roValue.m_fValue); }

    qCEntityCpntValueListener m_oDirectionListener;
    qCEntityCpntValueListener m_oPlaySpeedListener;
    qCAnimQuadDirBlendNode m_oQuadDirNode;

private:
    qCEntityCpntQuadDirAnimaticSettings const& m_roSettings;
};

// Adds a speed ratio and a second set of four animations to what the four-direction settings hold.
// The layout is versioned separately, so a field added to one class does not affect the other.
class qCEntityCpntQuadDirTwoSpeedAnimaticSettings : public qIEntityCpntAnimaticNodeSettings
{
    qDECLARE_CLASS(qCEntityCpntQuadDirTwoSpeedAnimaticSettings, qIEntityCpntAnimaticNodeSettings, 263234796)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntQuadDirTwoSpeedAnimaticSettings();

    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 900; }
    bool Serialize(qISerializer& a_roSerializer) override;
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void OnGameRegister(qCEntitySettings& a_roSettings) override;
    void OnGameUnregister(qCEntitySettings& a_roSettings) override;

    qCEntityCpntValuePicker m_oPlaySpeed;           // float, 1
    qCEntityCpntValuePicker m_oDirectionAngle;      // float, radians, 0
    qCEntityCpntValuePicker m_oSpeedRatio;          // float, 0 slow .. 1 fast
    bool m_bLoop = true;
    float m_fAngleSpeed = 6.2831855f;
    // Link hands the node the inverse, so the default of 0.2 becomes a rate of 5 per second.
    // Values up to 1e-7, negative ones included, are not passed on.
    float m_fRatioBlendTime = 0.2f;                 // seconds for the ratio to move by 1
    // The fast set starts at index 4, with the same direction order as the slow one: index 2 is
    // slow left and index 6 fast left.
    qCTResourceRef<qCAnimation> m_aoAnims[8];       // slow front, back, left, right, then fast
    // Both reserved floats are stored from minor 3 on; older data leaves them at 0.
    float m_fReserved1 = 0.0f;
    float m_fReserved2 = 0.0f;
};

// Plays the two-speed blend. Time, end test and seeking all refer to the fast set, so a time read
// from GetAnimaticTime can be given back to SetCurAnimaticTime.
class qCEntityCpntQuadDirTwoSpeedAnimatic : public qIEntityCpntAnimaticNode
{
    qDECLARE_CLASS(qCEntityCpntQuadDirTwoSpeedAnimatic, qIEntityCpntAnimaticNode, 263234799)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntQuadDirTwoSpeedAnimatic(qCEntityCpntQuadDirTwoSpeedAnimaticSettings const& a_roSettings);

    void Link() override;
    void Unlink() override;
    qIAnimNode& GrabAnimNode() override { return m_oTwoSpeedNode; }
    float GetAnimaticTime() const override { return m_oTwoSpeedNode.m_oFast.GetCurTime(); }
    bool IsAnimaticFinished(float a_fDt) const override;
    bool IsAnimaticLoop() const override { return m_roSettings.m_bLoop; }
    bool IsAnimaticReverse() const override { return m_oPlaySpeedListener.m_oValue.m_fValue < 0.0f; }
    void SetCurAnimaticTime(float a_fTime) override;

    // These three callbacks read the union as a float, so each picked value has to be a float.
    void _OnPlaySpeedValueChange(qCEntityValueUnion const& a_roValue) { m_oTwoSpeedNode.SetSpeed(a_roValue.m_fValue); }
    void _OnDirValueChange(qCEntityValueUnion const& a_roValue) { m_oTwoSpeedNode.SetAngle(a_roValue.m_fValue); }
    void _OnSpeedLerpValueChange(qCEntityValueUnion const& a_roValue) { m_oTwoSpeedNode.SetLerpRatio(a_roValue.m_fValue); }

    qCEntityCpntValueListener m_oPlaySpeedListener;
    qCEntityCpntValueListener m_oDirectionListener;
    qCEntityCpntValueListener m_oSpeedRatioListener;
    qCAnimQuadDirTwoSpeedBlendNode m_oTwoSpeedNode;

private:
    qCEntityCpntQuadDirTwoSpeedAnimaticSettings const& m_roSettings;
};
