// qCImRenderModule: the process-wide keeper of timed debug spheres (moving and
// growing over their lifetime) and of the two signals through which overlay
// drawers are called when the UI draws. One static instance is built before
// main. The 2D drawer belongs to the render library, which this one does not
// link: it is only passed by reference here.
#pragma once

#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Math/qVec3.h"

class qCImRenderer;
class qI2dDrawer;
struct qSTime;

struct qCImRenderAnimatedSphere
{
    qCVec3 m_v3StartCenter;
    qCVec3 m_v3EndCenter;
    float m_fStartRadius = 0.0f;
    float m_fEndRadius = 0.0f;
    float m_fDuration = 0.0f;                           // seconds
    float m_fElapsed = 0.0f;
    qCColor m_cColor;
};

class qCImRenderModule : public qCTSingleton<qCImRenderModule>
{
public:
    qCImRenderModule() : qCTSingleton<qCImRenderModule>(this) {}
    virtual ~qCImRenderModule() = default;

    void AddAnimatedSphere(qCVec3 const& a_vStartCenter, qCVec3 const& a_vEndCenter, float a_fStartRadius, float a_fEndRadius,
                           float a_fDuration, qCColor const& a_rcColor);
    // Ages every sphere by the frame delta; a sphere goes once its age is
    // strictly past its duration, so it is drawn at its end state once.
    void Update(qSTime const& a_rt);
    void Draw(qCImRenderer const& a_roRenderer) const;
    void Draw2d(qI2dDrawer& a_roDrawer) { m_oDraw2dSignal.Call(a_roDrawer); }
    void Draw2dWatermark(qI2dDrawer& a_roDrawer) { m_oWatermarkSignal.Call(a_roDrawer); }

    qCTCallSignal1<qI2dDrawer&> m_oDraw2dSignal;
    qCTCallSignal1<qI2dDrawer&> m_oWatermarkSignal;
    qCTVector<qCImRenderAnimatedSphere> m_vAnimatedSpheres;
};
