// The anim track component: one animation held as a motion track, loaded
// while its owner is registered, whose single track's key positions the
// debug view draws as a path. It has no per-frame work.
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Render/qAnimation.h"
#include "Common/Resource/qResource.h"

class qCGoCptAnimTrack : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCptAnimTrack, qCGoComponent, 5159821)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Anim track component", 1.1, "Loop"

public:
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGoCptAnimTrack() = default;
    // The component part, then the animation reference (the loop flag is an attribute only).
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;                     // loads a named animation
    void OnGameUnregister() override;                   // lets it go; the reference stays
    // With a loaded animation of exactly one track: its keys' positions as one line strip.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    qCTResourceRef<qCAnimation> m_rrAnimation;
    bool m_bLoop = false;                               // read by nothing here
};
