// The timed debug spheres and the static module instance.
#include "Common/Math/qImRenderModule.h"

#include "Common/Kernel/qTime.h"
#include "Common/Math/qImRenderer.h"

#include <cmath>

// Built before main; every user reaches it through the singleton pointer.
static qCImRenderModule s_oImRenderModule;

void qCImRenderModule::AddAnimatedSphere(qCVec3 const& a_vStartCenter, qCVec3 const& a_vEndCenter, float a_fStartRadius,
                                         float a_fEndRadius, float a_fDuration, qCColor const& a_rcColor)
{
    qCImRenderAnimatedSphere& r = m_vAnimatedSpheres.Add();
    r.m_v3StartCenter = a_vStartCenter;
    r.m_v3EndCenter = a_vEndCenter;
    r.m_fStartRadius = a_fStartRadius;
    r.m_fEndRadius = a_fEndRadius;
    r.m_fDuration = a_fDuration;
    r.m_fElapsed = 0.0f;
    r.m_cColor = a_rcColor;
}

void qCImRenderModule::Update(qSTime const& a_rt)
{
    // Last to first, so a removal never skips the next sphere.
    for (unsigned int u = m_vAnimatedSpheres.GetLength(); u-- > 0;)
    {
        qCImRenderAnimatedSphere& r = m_vAnimatedSpheres[u];
        r.m_fElapsed += a_rt.m_fDelta;
        if (r.m_fElapsed > r.m_fDuration)
            m_vAnimatedSpheres.Remove(u);
    }
}

void qCImRenderModule::Draw(qCImRenderer const& a_roRenderer) const
{
    for (qCImRenderAnimatedSphere const& r : m_vAnimatedSpheres)
    {
        // A duration of 0 or NaN would give 0/0: such a sphere is at its end state.
        float const f = (r.m_fDuration == 0.0f || std::isnan(r.m_fDuration)) ? 1.0f : r.m_fElapsed / r.m_fDuration;
        qCVec3 const vCentre = r.m_v3StartCenter * (1.0f - f) + r.m_v3EndCenter * f;
        float const fRadius = r.m_fStartRadius * (1.0f - f) + r.m_fEndRadius * f;
        a_roRenderer.DrawSphere(vCentre, fRadius, qCImDrawOpt(r.m_cColor));
    }
}
