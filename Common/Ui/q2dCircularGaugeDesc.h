// The "Circular Gauge" element of a UI description: two half-circle pictures,
// a colour ramp and a turning direction handed to the gauge window it builds.
#pragma once

#include "Common/Math/qRamp.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUIGauge.h"

class qCUICircularGaugeDesc : public qC2dElementDesc
{
    qDECLARE_CLASS(qCUICircularGaugeDesc, qC2dElementDesc, 216662160)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCUICircularGaugeDesc();                               // two empty pictures, a white ramp
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override; // the pictures (a fixed pair), the ramp
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;
    void OnGameRegister() override;                        // the pictures asked for
    void OnGameUnregister() override;
    // The editor preview, once both pictures are loaded: the gauge at half,
    // the full half in the ramp's colour at 0.5 and the empty half mirrored
    // in white; the direction swaps the halves.
    void DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCImRenderer const& a_roRenderer,
                       qCDebugDrawInfo const& a_roInfo) const override;

    qCResourceRef m_arrPictures[qEUICircularGaugeTexture::Count];
    qCTResourcePtr<qCTexture> m_apPictures[qEUICircularGaugeTexture::Count];
    bool m_bReversed = true;                               // never stored: every gauge turns this way
    qCColorRamp m_oRamp;
};
