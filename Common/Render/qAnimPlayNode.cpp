// The play node's clock.
#include "Common/Render/qAnimPlayNode.h"

#include <cmath>

#include "Common/Kernel/qMath.h"
#include "Common/Kernel/qTime.h"

qIMPLEMENT_CLASS(qCAnimPlayNode);

float qCAnimPlayNode::GetDuration() const
{
    return m_pAnimation.Get() ? m_pAnimation->m_fDuration : 0.0f;
}

void qCAnimPlayNode::Update(qSTime const& a_roTime)
{
    float const fDuration = GetDuration();
    if (!m_pAnimation.Get() || !(fDuration > 1e-7f))
        return;
    float fTime = m_fTime + a_roTime.m_fDelta * m_fSpeed;
    if (m_bLoop)
    {
        // One reset however many periods pass: the closed form past a few
        // periods keeps a huge time from looping for ever.
        // An infinite or NaN time starts again from 0, a jump as well.
        int iWraps = 0;
        bool const bFinite = std::isfinite(fTime);
        m_fTime = bFinite ? qModuloInc(fTime, fDuration, 0.0f, iWraps) : 0.0f;
        if (iWraps != 0 || !bFinite)
            ResetRootMotion();
        return;
    }
    m_fTime = std::isnan(fTime) ? 0.0f : (fTime < 0.0f ? 0.0f : (fTime > fDuration ? fDuration : fTime));
}
