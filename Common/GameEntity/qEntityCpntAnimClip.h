// The anim clip: plays an action of up to three animatic nodes in sequence
// (in, a loop held for a time, out), then activates a follow-up component
// and deactivates itself. It animates nothing itself: it activates the
// nodes and watches the playing one finish, in the post-update.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/GameEntity/qEntityCpntPicker.h"
#include "Common/Kernel/qStateObject.h"

class qIEntityCpntAnimaticNode;

class qCEntityCpntAnimClipSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntAnimClipSettings, qIEntityCpntSettings, 265213113)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntAnimClipSettings();

    qIEntityCpnt* NewCpnt() const override;
    // Older minors carry fields of the former attack class, read and dropped.
    bool Serialize(qISerializer& a_roSerializer) override;
    // "qCEntityCpntBasicAttackSettings" data are read as this class.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;

    qCEntityCpntPicker m_oActivateOnEnd;            // any kind; none when empty
    qCEntityCpntPicker m_oAnimaticIn;               // animatic nodes; none when empty
    qCEntityCpntPicker m_oAnimaticLoop;
    qCEntityCpntPicker m_oAnimaticOut;
    float m_fLoopDuration = 0.0f;                   // 0 or less: the loop holds until deactivated
};

class qCEntityCpntAnimClip : public qIEntityCpnt, public qCTStateObject<qCEntityCpntAnimClip, qSTime const&, 0u>
{
    qDECLARE_CLASS(qCEntityCpntAnimClip, qIEntityCpnt, 210606682)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iPostUpdatePriority = 900;

    explicit qCEntityCpntAnimClip(qCEntityCpntAnimClipSettings const& a_roSettings);

    void Link() override;
    void Unlink() override;
    void PostUpdate(qSTime const& a_roTime) override;
    void InternActivate() override;
    void InternDeactivate() override;

    void StateAnimIn(qStateEvent::EType a_eEvent, qSTime const& a_roTime);
    void StateAnimLoop(qStateEvent::EType a_eEvent, qSTime const& a_roTime);
    void StateAnimOut(qStateEvent::EType a_eEvent, qSTime const& a_roTime);

    qIEntityCpnt* m_pActivateOnEnd = nullptr;       // not owned
    qIEntityCpntAnimaticNode* m_pAnimaticIn = nullptr;
    qIEntityCpntAnimaticNode* m_pAnimaticLoop = nullptr;
    qIEntityCpntAnimaticNode* m_pAnimaticOut = nullptr;
    float m_fLoopTimeLeft = 0.0f;

private:
    void _ClipEnd();

    qCEntityCpntAnimClipSettings const& m_roSettings;
};
