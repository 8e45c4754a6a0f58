// The anim layer node: an anim-node component that lays one anim node over
// another through an auto-lerp, fading the layer in on activation and out on
// deactivation, per bone when asked. It puts to sleep the input that should
// not play (a fully covered base, a faded-out layer) and passes its own
// dormancy on, so layers nest.
#pragma once

#include "Common/GameEntity/qEntityCpntAnimNode.h"
#include "Common/GameEntity/qEntityCpntPicker.h"
#include "Common/Render/qAnimLerpNode.h"

class qCEntityCpntAnimLayerNodeSettings : public qIEntityCpntAnimNodeSettings
{
    qDECLARE_CLASS(qCEntityCpntAnimLayerNodeSettings, qIEntityCpntAnimNodeSettings, 262781183)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntAnimLayerNodeSettings();

    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 900; }
    void OnPostGameRegister(qCEntitySettings&) override {}
    // Base, graphic object (>= 1), blend, base and layer pickers, per-bone
    // flag, bone-set name, weights (>= 3), layer weight (>= 2).
    bool Serialize(qISerializer& a_roSerializer) override;

    qCEntityCpntPicker m_oGraphicObject;            // first found when empty
    bool m_bUseBoneWeights = false;
    qCTString<char> m_sBoneSetName;                 // stored, never read
    qCTVector<float> m_vfBoneWeights;               // one per bone, in bone order
    float m_fBlendDuration = 0.2f;                  // seconds
    qCEntityCpntPicker m_oBaseAnimNode;             // none when empty
    qCEntityCpntPicker m_oLayerAnimNode;            // none when empty
    float m_fLayerWeight = 1.0f;                    // stored, never read
};

class qCEntityCpntAnimLayerNode : public qIEntityCpntAnimNode
{
    qDECLARE_CLASS(qCEntityCpntAnimLayerNode, qIEntityCpntAnimNode, 262781181)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntAnimLayerNode(qCEntityCpntAnimLayerNodeSettings const& a_roSettings);

    // Drops an invalid pair: the same component twice, this component, or an
    // input leading back here through layer nodes.
    void Link() override;
    void Unlink() override;
    void InternActivate() override;
    void InternDeactivate() override;
    qIAnimNode& GrabAnimNode() override { return m_oLerpNode; }
    void GoDormant(bool a_bDormant) override;

    qIEntityCpntAnimNode* m_pBaseNode = nullptr;    // not owned
    qIEntityCpntAnimNode* m_pLayerNode = nullptr;
    qCAnimAutoLerpNode m_oLerpNode;

private:
    bool _LeadsBackHere(qCEntityCpntPicker const& a_roPicker) const;
    void _SetTarget(float a_fTarget);
    void _WakeInputs();                             // the states activation or deactivation give

    qCEntityCpntAnimLayerNodeSettings const& m_roSettings;
};
