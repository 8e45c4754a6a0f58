// Random vector generators: each owns its generator, so two built with the
// same seed and range give the same vectors. Components are drawn x, y, z.
#pragma once

#include "Common/Kernel/qRandom.h"
#include "Common/Math/qVec3.h"

class qCRandVec2
{
public:
    qCRandom m_oRandom;
    float m_fMin = 0.0f;
    float m_fMax = 1.0f;

    qCVec2 Get()
    {
        qCVec2 v;
        Set(v);
        return v;
    }
    void Set(qCVec2& a_rOut)
    {
        a_rOut.m_fX = m_oRandom.GetFloat(m_fMin, m_fMax);
        a_rOut.m_fY = m_oRandom.GetFloat(m_fMin, m_fMax);
    }
};

class qCRandVec3
{
public:
    qCRandom m_oRandom;
    float m_fMin = 0.0f;
    float m_fMax = 1.0f;

    qCRandVec3(float a_fMin, float a_fMax, uint32_t a_uSeed) : m_fMin(a_fMin), m_fMax(a_fMax) { m_oRandom.m_uSeed = a_uSeed; }
    explicit qCRandVec3(uint32_t a_uSeed) : qCRandVec3(0.0f, 1.0f, a_uSeed) {}

    qCVec3 Get()
    {
        qCVec3 v;
        Set(v);
        return v;
    }
    void Set(qCVec3& a_rOut)
    {
        a_rOut.m_fX = m_oRandom.GetFloat(m_fMin, m_fMax);
        a_rOut.m_fY = m_oRandom.GetFloat(m_fMin, m_fMax);
        a_rOut.m_fZ = m_oRandom.GetFloat(m_fMin, m_fMax);
    }

    // Each component between the two vectors' components.
    static qCVec3 GetBetween(qCRandom& a_rRandom, qCVec3 const& a_vLow, qCVec3 const& a_vHigh)
    {
        float const fX = a_rRandom.GetFloat(a_vLow.m_fX, a_vHigh.m_fX);
        float const fY = a_rRandom.GetFloat(a_vLow.m_fY, a_vHigh.m_fY);
        float const fZ = a_rRandom.GetFloat(a_vLow.m_fZ, a_vHigh.m_fZ);
        return {fX, fY, fZ};
    }
    // Each component within its range around the centre's.
    static qCVec3 GetAround(qCRandom& a_rRandom, qCVec3 const& a_vCentre, qCVec3 const& a_vRange)
    {
        float const fX = a_rRandom.GetFloatAround(a_vCentre.m_fX, a_vRange.m_fX);
        float const fY = a_rRandom.GetFloatAround(a_vCentre.m_fY, a_vRange.m_fY);
        float const fZ = a_rRandom.GetFloatAround(a_vCentre.m_fZ, a_vRange.m_fZ);
        return {fX, fY, fZ};
    }
};
