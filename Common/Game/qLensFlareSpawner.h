// The lens-flare spawner: a placed object showing one runtime flare at its
// own position, facing along its own rotation, at full intensity. Script calls
// show and hide it; the flare's elements come from a settings object named
// by the runtime component. Main thread only.
#pragma once

#include "Common/Game/qGoCptLensFlareRuntime.h"
#include "Common/Game/qPositionedGo.h"

class qCLensFlareSpawner : public qCPosRotGo
{
    qDECLARE_CLASS(qCLensFlareSpawner, qCPosRotGo, 424257100)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Lens flare", 1.0, Sc_Show/Sc_Hide
    unsigned int GetClassId() const override { return c_uClassId; }

    qCLensFlareSpawner();
    qCLensFlareSpawner(qCLensFlareSpawner const&) = delete;
    qCLensFlareSpawner& operator=(qCLensFlareSpawner const&) = delete;
    ~qCLensFlareSpawner() override;

    bool Serialize(qISerializer& a_roSerializer) override;      // the position-rotation object, the component
    void SetVisible(bool a_bVisible) override;                  // the object, then its flare
    // Sphere of the occlusion radius, the facing arrow and the icon; nothing
    // in the alternate mode.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    void Sc_Show() { SetVisible(true); }
    void Sc_Hide() { SetVisible(false); }
    void _ComputeLensFlareEmissionParam(qSLensFlareEmissionParam& a_roParam) const;   // intensity 1

    qCGoCptLensFlareRuntime m_oLensFlare;
};
