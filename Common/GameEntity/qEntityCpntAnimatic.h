// The single animatic: an animatic node that plays one animation through a
// play node, optionally an alternate one chosen by a bool value when it is
// activated, optionally with root-motion extraction. Older data embed the
// animation, timeline and speed in one animatic object.
#pragma once

#include "Common/GameEntity/qEntityCpntAnimaticNode.h"
#include "Common/GameEntity/qEntityCpntPicker.h"
#include "Common/Render/qAnimPlayNode.h"
#include "Common/Render/qAnimation.h"

class qCAnimatic;

class qCEntityCpntAnimaticSettings : public qIEntityCpntAnimaticNodeSettings
{
    qDECLARE_CLASS(qCEntityCpntAnimaticSettings, qIEntityCpntAnimaticNodeSettings, 262773781)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntAnimaticSettings();
    ~qCEntityCpntAnimaticSettings() override;

    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 900; }
    bool Serialize(qISerializer& a_roSerializer) override;
    // Data from before the animatic-node base get it inserted at 1.0.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void OnGameRegister(qCEntitySettings& a_roSettings) override;
    void OnGameUnregister(qCEntitySettings& a_roSettings) override;
    // The animation was changed from the editor: reloaded, and the timeline
    // takes its duration.
    void MainAnimChange();

    bool m_bLoop = true;
    float m_fPlaySpeed = 1.0f;                      // below 0 the node counts as reversed
    qCTResourceRef<qCAnimation> m_oAnimation;
    bool m_bExtractRootMotion = false;
    float m_fRootMotionScale = 1.0f;
    qCEntityCpntValuePicker m_oUseAlternateAnimation;   // bool, read at activation
    qCTResourceRef<qCAnimation> m_oAlternateAnimation;

private:
    // Read from minors 0 and 1 and kept while the settings live: the event
    // track it carries gets its keys only once the whole load ends, after
    // the settings' own post-load.
    qCAnimatic* m_pOlderAnimatic = nullptr;
};

class qCEntityCpntAnimatic : public qIEntityCpntAnimaticNode
{
    qDECLARE_CLASS(qCEntityCpntAnimatic, qIEntityCpntAnimaticNode, 262773778)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntAnimatic(qCEntityCpntAnimaticSettings const& a_roSettings);

    void Link() override;
    void Unlink() override;
    void InternActivate() override;
    qIAnimNode& GrabAnimNode() override { return m_oPlayNode; }
    float GetAnimaticTime() const override { return m_oPlayNode.m_fTime; }
    bool IsAnimaticFinished(float a_fDt) const override;
    bool IsAnimaticLoop() const override { return m_roSettings.m_bLoop; }
    bool IsAnimaticReverse() const override { return m_roSettings.m_fPlaySpeed < 0.0f; }
    void SetCurAnimaticTime(float a_fTime) override;

    qCAnimPlayNode m_oPlayNode;
    qCEntityCpntValueListener m_oUseAlternateListener;

private:
    qCEntityCpntAnimaticSettings const& m_roSettings;
};
