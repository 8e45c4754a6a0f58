// The play node: an evaluation node that advances its own time with a speed,
// looping or clamped to the animation.
#pragma once

#include "Common/Render/qAnimCtrl.h"

class qCAnimPlayNode : public qCAnimEvalNode
{
    qDECLARE_CLASS(qCAnimPlayNode, qCAnimEvalNode, 262706024)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCAnimPlayNode() = default;

    // Time += delta x speed; looping wraps into [0, D] (one root-motion reset
    // however many periods pass), otherwise it is clamped to [0, D]. Nothing
    // without an animation or for a duration not above 1e-7.
    void Update(qSTime const& a_roTime) override;
    float GetDuration() const;              // 0 without animation

    float m_fSpeed = 1.0f;                  // negative plays backwards
};
