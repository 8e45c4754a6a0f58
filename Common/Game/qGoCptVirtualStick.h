// The virtual-stick component: a pad stick or four keys read as a movement
// direction on the ground plane, relative to a camera or to an object's
// heading. It reads input only; it moves nothing.
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Input/qInputPad.h"
#include "Common/Math/qVec2.h"

class qCCamera;
class qCImDrawOpt;

class qCGoCptVirtualStick : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCptVirtualStick, qCGoComponent, 23535661)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;   // the component's part, the stick, the dead zone

    qCVec2 GetAbsolutePosition() const;                 // each component within the dead zone becomes 0
    // On the ground plane as (x, z); (0, 0) while the stick is within the dead
    // zone. Stick up (negative y) goes along the camera's flat view direction.
    qCVec2 ComputeViewRelatedPosition(qCCamera const& a_roCamera) const;
    // The same for any stick position and dead zone (a stick reading NaN counts as centred).
    static qCVec2 ViewRelatedPosition(qCCamera const& a_roCamera, qCVec2 const& a_vStick, float a_fDeadZone);
    // The game's free camera while enabled, else its main camera; (0, 0) outside a game.
    qCVec2 ComputeViewRelatedPosition() const;
    // The view-related position turned into the frame of an object heading at the angle (radians).
    qCVec2 ComputeObjectRelatedFlatPosition(qCCamera const& a_roCamera, float a_fAngle) const;
    // A circle about the centre on XZ and an arrow toward the view-related
    // position for the game's main camera.
    void DebugDraw3d(qCImRenderer const& a_roRenderer, qCVec3 const& a_vCentre, float a_fRadius,
                     qCImDrawOpt const& a_roOptions) const;

    qCInputVirtualStickState m_oStick;                  // the first pad's left stick and the four direction keys
    float m_fDeadZone = 0.4f;
};
