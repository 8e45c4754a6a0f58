// The "Gauge" element of a UI description: three pictures with their
// colours, a fill direction and the clipped mode, handed to the gauge window
// it builds. The game drives the values through the window.
#pragma once

#include "Common/Render/qTexture.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUIGauge.h"

class qCUIGaugeDesc : public qC2dElementDesc
{
    qDECLARE_CLASS(qCUIGaugeDesc, qC2dElementDesc, 208256776)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int N = qEUIGaugeTexture::Count;

    qCUIGaugeDesc();                                       // empty pictures, white, left to right
    unsigned int GetClassId() const override { return c_uClassId; }
    // Pictures always, colours from minor 2, direction and clipped from 3.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;                        // pictures that are set and stay in the tree
    void OnGameUnregister() override;
    // Primary over the first half along the direction, Secondary the next
    // quarter, Back the last, each only when loaded.
    void DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCImRenderer const& a_roRenderer,
                       qCDebugDrawInfo const& a_roInfo) const override;
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;

    qCResourceRef m_arrTextures[N];
    qCTResourcePtr<qCTexture> m_apTextures[N];             // run time
    qCColor m_acColors[N];
    int32_t m_uDirection = qEUIGaugeDirection::LeftToRight;
    bool m_bClipped = false;
};
