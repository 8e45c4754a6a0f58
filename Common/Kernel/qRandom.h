// The engine's small pseudo-random generator: one 32-bit state per owner, a linear
// congruential step and 15-bit outputs, so each owner's sequence is reproducible
// whatever other generators do. Every draw performs exactly one step.
#pragma once

#include <atomic>
#include <cstdint>

class qCRandom
{
public:
    uint32_t m_uSeed = 0;  // the state; owners seed by assigning it
    // A process-wide generator drawn from several threads at once steps by a
    // compare-and-swap on the state: every draw still takes exactly one step.
    bool m_bConcurrent = false;

    // Bit 16 of the new state.
    bool GetBool() { return (_Step() & 0x10000u) != 0; }

    // 0 to a_iMax inclusive. A negative maximum (a caller's error) gives 0 instead
    // of a division by zero or a value above the maximum.
    int GetInt(int a_iMax)
    {
        uint32_t const out = _Output(_Step());
        if (a_iMax < 0)
            return 0;
        return int(out % (uint32_t(a_iMax) + 1u));
    }

    // a_fMin + u * (a_fMax - a_fMin), u in [0, 1] with both ends reachable.
    float GetFloat(float a_fMin, float a_fMax) { return a_fMin + _Unit() * (a_fMax - a_fMin); }

    float GetFloatAround(float a_fCentre, float a_fRadius)
    {
        float const lo = a_fCentre - a_fRadius;
        return lo + _Unit() * ((a_fCentre + a_fRadius) - lo);
    }

    float GetFloatAroundZero(float a_fRadius) { return 2.0f * a_fRadius * _Unit() - a_fRadius; }

    static constexpr float c_fUnitScale = 3.0518509e-5f;  // 1 / 32767

private:
    uint32_t _Step()
    {
        if (!m_bConcurrent)
            return m_uSeed = m_uSeed * 214013u + 2531011u;
        std::atomic_ref<uint32_t> oState(m_uSeed);
        uint32_t uOld = oState.load(std::memory_order_relaxed);
        uint32_t uNew;
        do
            uNew = uOld * 214013u + 2531011u;
        while (!oState.compare_exchange_weak(uOld, uNew, std::memory_order_relaxed));
        return uNew;
    }
    static uint32_t _Output(uint32_t a_uState) { return (a_uState >> 16) & 0x7FFFu; }
    float _Unit() { return float(_Output(_Step())) * c_fUnitScale; }
};

// Reflected parameter: a seed and the range its draws cover.
struct qCRandomFloat
{
    uint32_t m_uSeed = 0;
    float    m_fMin  = 0.0f;
    float    m_fMax  = 0.0f;

    constexpr qCRandomFloat(float a_fMin = 0.0f, float a_fMax = 0.0f, uint32_t a_uSeed = 0)
        : m_uSeed(a_uSeed), m_fMin(a_fMin), m_fMax(a_fMax)
    {
    }
};
