// The multi-blend node: a stack of inputs, oldest first, each fading in over
// its own time on top of the older ones. Inputs hidden under a fully faded-in
// newer one are dropped. The node owns its entries, not their nodes.
#pragma once

#include "Common/Render/qAnimCtrl.h"

struct qCAnimBlendingEntry
{
    float m_fRate = 0.0f;                   // 1 / fade time
    float m_fWeight = 0.0f;                 // how far it has faded in, 0 to 1
    qIAnimNode* m_pNode = nullptr;          // not owned
};

class qCAnimMultiBlendNode : public qIAnimNode
{
    qDECLARE_CLASS(qCAnimMultiBlendNode, qIAnimNode, 262708749)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCAnimMultiBlendNode() = default;
    qCAnimMultiBlendNode(qCAnimMultiBlendNode const& a_ro);   // entries duplicated, nodes shared
    qCAnimMultiBlendNode& operator=(qCAnimMultiBlendNode const& a_ro);
    ~qCAnimMultiBlendNode() override { _ClearBlendingEntries(); }

    // Makes the node the newest input; a fade below 1e-7 drops the others.
    qCAnimBlendingEntry* BlendTo(qIAnimNode& a_roNode, float a_fFadeTime);
    void Update(qSTime const& a_roTime) override;
    void Compute(qCLocalAnimPose& a_rPose) override;
    void _ClearBlendingEntries();

    qCLocalAnimPose m_oResult;
    qCLocalAnimPose m_oScratch;
    qCTVector<qCAnimBlendingEntry*> m_vpEntries;   // oldest first

private:
    void _Remove(unsigned int a_uIndex);
};
