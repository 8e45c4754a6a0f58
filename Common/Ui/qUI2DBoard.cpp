// The 2D board's rings of samples and their polylines.
#include "Common/Ui/qUI2DBoard.h"

#include "Common/Ui/qUiDrawer.h"

// Stores integer samples in fixed-capacity rings and draws each ring as a polyline over the
// window's client width. AddPoint overwrites the oldest sample once the ring is full, and
// GetOldestSlot tells Draw where to start reading so that time runs from left to right.
qIMPLEMENT_CLASS(qCUI2DBoard);

int qCUI2DBoardGraph::AddPoint(int a_iValue)
{
    // The difference is taken in 64 bits and saturated: extreme raw values
    // would overflow a plain subtraction.
    long long lStored = m_bDeltaMode ? static_cast<long long>(a_iValue) - m_iLastValue : a_iValue;
    // Going from 2147483647 to -2147483648 is a change of -4294967295, stored as -2147483648.
    lStored = lStored > 2147483647ll ? 2147483647ll : (lStored < -2147483647ll - 1 ? -2147483647ll - 1 : lStored);
    int const iStored = static_cast<int>(lStored);
    unsigned int const uCapacity = GetCapacity();
    if (m_viSamples.GetLength() < uCapacity)
        m_viSamples.AddParam(iStored);
    else
        m_viSamples[m_uCount % uCapacity] = iStored;
    ++m_uCount;
    // The raw value is kept, not the stored one, so the next difference is unaffected by
    // saturation.
    m_iLastValue = a_iValue;
    return iStored;
}

unsigned int qCUI2DBoardGraph::GetOldestSlot() const
{
    // With capacity 4 the fifth sample lands in slot 0, which makes slot 1 the oldest.
    return m_uCount < GetCapacity() ? 0u : m_uCount % GetCapacity();
}

qCUI2DBoardGraph* qCUI2DBoard::AddGraph(qCColor const& a_roColor, bool a_bDeltaMode, unsigned int a_uCapacity)
{
    m_vGraphs.AddParam(qCUI2DBoardGraph());
    qCUI2DBoardGraph& r = m_vGraphs[m_vGraphs.GetLength() - 1];
    r.m_cColor = a_roColor;
    r.m_uCapacity = a_uCapacity;
    r.m_bDeltaMode = a_bDeltaMode;
    return &r;
}

void qCUI2DBoard::Draw(qCUiDrawer& a_roDrawer)
{
    qCInt2 const& o = a_roDrawer.m_i2WindowOrigin;
    float const fLeft = static_cast<float>(o.m_iX + m_InnerMargin.m_iLeft);
    float const fTop = static_cast<float>(o.m_iY + m_InnerMargin.m_iTop);
    int const iWidth = GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight;
    // A window narrower than its margins has nothing to plot across.
    unsigned long long const uWidth = iWidth > 0 ? static_cast<unsigned long long>(iWidth) : 0u;
    for (unsigned int g = 0; g < m_vGraphs.GetLength(); ++g)
    {
        qCUI2DBoardGraph const& r = m_vGraphs[g];
        unsigned int const uSamples = r.m_viSamples.GetLength();
        // One sample makes no segment, and skipping an empty ring keeps the modulo below from
        // dividing by zero.
        if (uSamples < 2)
            continue;
        unsigned int const uCapacity = r.GetCapacity(), uOldest = r.GetOldestSlot();
        // The step follows the capacity, not the number of samples, so a part-filled ring covers
        // only the left part. Multiplying first keeps precision: sample 9 of 50 over 500 pixels
        // sits at 90.
        auto const X = [&](unsigned int j) { return fLeft + static_cast<float>(j * uWidth / uCapacity); };
        auto const Y = [&](unsigned int j) {
            return fTop + static_cast<float>(r.m_viSamples[(uOldest + j) % uSamples]);
        };
        for (unsigned int j = 0; j + 1 < uSamples; ++j)
            a_roDrawer.Draw2DLine(qCVec2(X(j), Y(j)), qCVec2(X(j + 1), Y(j + 1)), 1.0f, r.m_cColor);
    }
}
