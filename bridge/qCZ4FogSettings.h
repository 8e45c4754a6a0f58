// The level's fog: a colour over a distance range with height ranges, and a
// near colour over a range of its own. The game pipeline turns the blended
// record into the lighting pass's parameters.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Math/qVec2.h"
#include "Common/Render/qRenderPipelineSettings.h"

// The defaults, shared with the pipeline's initial shader parameters.
namespace qZ4DefaultFogSettings
{
inline constexpr qCColor c_cFogColor = qColors::Black;
inline constexpr qCColor c_cNearColor = qColors::Black;
inline qCVec2 const c_v2FogRange(100.0f, 1000.0f);
inline qCVec2 const c_v2FogHeightRange(-1000.0f, -100.0f);
inline qCVec2 const c_v2FogWorldHeightRange(-1000.0f, -100.0f);
inline qCVec2 const c_v2NearRange(0.0f, 1.0f);
} // namespace qZ4DefaultFogSettings

class qCZ4FogSettings : public qIRenderPipelineSettings
{
    qDECLARE_CLASS(qCZ4FogSettings, qIRenderPipelineSettings, 256755891)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, icon, 1.0
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4FogSettings() { ResetToDefault(); }

    // The base; fog colour, range, height range, world height range, near
    // colour, near range.
    bool Serialize(qISerializer& a_roSerializer) override;
    void ResetToDefault() override;          // the enabled flag stays
    void LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio) override;

    qCColor m_cFogColor;
    qCVec2 m_v2FogRange;
    qCVec2 m_v2FogHeightRange;
    qCVec2 m_v2FogWorldHeightRange;
    qCColor m_cNearColor;
    qCVec2 m_v2NearRange;
};
