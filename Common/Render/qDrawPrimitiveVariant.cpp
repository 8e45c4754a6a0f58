// The batch order of primitives and the distance sort of a batch.
#include <cstring>

#include "Common/Basis/qCamera.h"
#include "Common/Math/qBox3.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qShader.h"

namespace qDrawPrimitiveVariantLocal
{
// Squares order the same way as distances, so no root is taken. A primitive without a box counts
// as nearest.
float SquaredDistance(qCDrawPrimitiveEx const& a_ro, qCVec3 const& a_vEye)
{
    if (!a_ro.m_pWorldBox)
        return 0.0f;
    qCVec3 const v = a_ro.m_pWorldBox->GetCenter() - a_vEye;
    return v.Dot(v);
}
} // namespace qDrawPrimitiveVariantLocal

// Zero means the same material and an equal light choice. The addresses merely group equal
// materials; which group comes first can differ between runs.
int qCDrawPrimitiveEx::CompareForBatchSort(qCDrawPrimitiveEx const& a_roA, qCDrawPrimitiveEx const& a_roB)
{
    if (a_roA.m_pMaterial != a_roB.m_pMaterial)
        return a_roA.m_pMaterial < a_roB.m_pMaterial ? -1 : 1;
    return qCLightsParams::CompareForBatchSort(a_roA.m_oLightsParams, a_roB.m_oLightsParams);
}

void qCDrawPrimitiveBatch::SortByDistance(qCVec3 const& a_vEye, unsigned int a_uSortType)
{
    using qDrawPrimitiveVariantLocal::SquaredDistance;
    unsigned int const uCount = m_uCount;
    if (uCount < 2)
        return;
    // Ascending keys, the far-first order negated. Taken last to first, then
    // merged stably: equal keys end in the reverse of the list's order, as
    // an insertion sort leaves them.
    float const fSign = a_uSortType == qERenderSortType::BackToFront ? -1.0f : 1.0f;
    // Two halves of uCount keys: a pass reads one and writes the other.
    if (m_vSortScratch.GetLength() < 2 * uCount)
        m_vSortScratch.SetLength(2 * uCount, false);
    qSSortKey* pFrom = m_vSortScratch.GetData();
    qSSortKey* pTo = pFrom + uCount;
    unsigned int u = uCount;
    // Keys are computed once here, not per comparison. The index kept is the primitive's slot, not
    // its place in the order, so an already sorted list can be sorted again.
    for (unsigned int uAt = 0; uAt < uCount; ++uAt)
        pFrom[--u] = {fSign * SquaredDistance(Get(uAt), a_vEye), m_vOrder[uAt]};
    // Sorted runs double in length: 5 entries take passes of 1, 2 and 4, with the run ends clipped
    // to the count.
    for (unsigned int uRun = 1; uRun < uCount; uRun *= 2)
    {
        for (unsigned int uLo = 0; uLo < uCount; uLo += 2 * uRun)
        {
            unsigned int const uMid = uLo + uRun < uCount ? uLo + uRun : uCount;
            unsigned int const uHi = uLo + 2 * uRun < uCount ? uLo + 2 * uRun : uCount;
            unsigned int i = uLo, j = uMid, k = uLo;
            // The right run must be strictly smaller to go first. On a tie the left one wins,
            // which the reversed fill relies on.
            while (i < uMid && j < uHi)
                pTo[k++] = pFrom[j].m_fKey < pFrom[i].m_fKey ? pFrom[j++] : pFrom[i++];
            while (i < uMid)
                pTo[k++] = pFrom[i++];
            while (j < uHi)
                pTo[k++] = pFrom[j++];
        }
        // After the swap pFrom holds the latest pass, whichever half that is.
        qSSortKey* const pSwap = pFrom;
        pFrom = pTo;
        pTo = pSwap;
    }
    for (u = 0; u < uCount; ++u)
        m_vOrder[u] = pFrom[u].m_uIndex;
}
