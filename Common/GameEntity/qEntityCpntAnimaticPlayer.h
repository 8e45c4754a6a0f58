// The animatic player: the anim-node component that plays one animatic node
// at a time through a cross-fade stack and steps the timeline of the node it
// plays every post-update, after the graphic object (priority 100) has
// advanced the animation. Dormant, it neither starts nor steps timelines.
#pragma once

#include "Common/GameEntity/qEntityCpntAnimNode.h"
#include "Common/Render/qAnimMultiBlendNode.h"

class qIEntityCpntAnimaticNode;

class qCEntityCpntAnimaticPlayerSettings : public qIEntityCpntAnimNodeSettings
{
    qDECLARE_CLASS(qCEntityCpntAnimaticPlayerSettings, qIEntityCpntAnimNodeSettings, 262778041)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 900; }
};

class qCEntityCpntAnimaticPlayer : public qIEntityCpntAnimNode
{
    qDECLARE_CLASS(qCEntityCpntAnimaticPlayer, qIEntityCpntAnimNode, 262778039)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iPostUpdatePriority = 99;

    explicit qCEntityCpntAnimaticPlayer(qCEntityCpntAnimaticPlayerSettings const& a_roSettings);

    void Init(qCEntity& a_roEntity) override { qIEntityCpntAnimNode::Init(a_roEntity); }
    void Destroy() override { qIEntityCpntAnimNode::Destroy(); }
    void Link() override { qIEntityCpntAnimNode::Link(); }
    void Unlink() override { qIEntityCpntAnimNode::Unlink(); }
    void PostUpdate(qSTime const& a_roTime) override;
    void InternActivate() override;
    void InternDeactivate() override;
    qIAnimNode& GrabAnimNode() override { return m_oBlendNode; }
    void GoDormant(bool a_bDormant) override;

    // Cross-fades to the node, which becomes the one played.
    void BlendAnimaticNode(qIEntityCpntAnimaticNode& a_roNode, float a_fDuration);
    // Cross-fades to any anim node; no animatic node is played after it.
    void BlendAnimNode(qIEntityCpntAnimNode& a_roNode, float a_fDuration);
    // Stops the previous node's timeline; starts the new one unless dormant.
    void _SetAnimaticNode(qIEntityCpntAnimaticNode& a_roNode);

    qIEntityCpntAnimaticNode* GetCurAnimaticNode() const { return m_pCurAnimaticNode; }

    qIEntityCpntAnimaticNode* m_pCurAnimaticNode = nullptr;     // not owned
    qCAnimMultiBlendNode m_oBlendNode;
};
