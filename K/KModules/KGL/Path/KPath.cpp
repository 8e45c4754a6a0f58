// The paths' file forms and their evaluation.
#include "K/KModules/KGL/Path/KPath.h"

#include <cmath>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"

// The two numbers repeat what GetClassType and GetClassID answer for each class in the header;
// they must be changed together.
K_REGISTER_CLASS(CKLine, 12, 30, 1);
K_REGISTER_CLASS(CKSpline4, 12, 11, 1);
K_REGISTER_CLASS(CKSpline4L, 12, 31, 1);

namespace kpath
{
CVector3 Sub(CVector3 const& a_a, CVector3 const& a_b)
{
    return CVector3(a_a.x - a_b.x, a_a.y - a_b.y, a_a.z - a_b.z);
}
// The factor is not clamped: from 0 to 10 with -0.2 gives -2. CKLine relies on this to extend its
// first segment for negative distances.
CVector3 Lerp(CVector3 const& a_a, CVector3 const& a_b, float a_f)
{
    return CVector3(a_a.x + a_f * (a_b.x - a_a.x), a_a.y + a_f * (a_b.y - a_a.y), a_a.z + a_f * (a_b.z - a_a.z));
}
float Dot(CVector3 const& a_a, CVector3 const& a_b)
{
    return a_a.x * a_b.x + a_a.y * a_b.y + a_a.z * a_b.z;
}
float Length(CVector3 const& a_v)
{
    return std::sqrt(Dot(a_v, a_v));
}
// A zero vector stays zero.
CVector3 Unit(CVector3 const& a_v)
{
    float const fLength = Length(a_v);
    return fLength != 0.0f ? CVector3(a_v.x / fLength, a_v.y / fLength, a_v.z / fLength) : a_v;
}
// p / |e|², 0 for a zero-length e (a sample repeated).
float Ratio(float a_fP, CVector3 const& a_e)
{
    // With a_fP the dot product of an offset and e, the result is the fraction of e covered:
    // offset (0.5, 0.2, 0) on e = (2, 0, 0) gives 1 / 4 = 0.25.
    float const fSq = Dot(a_e, a_e);
    return fSq != 0.0f ? a_fP / fSq : 0.0f;
}
// The sum of the axis differences, without a square root. The projection ranks its samples by this
// sum, not by straight-line distance.
float Manhattan(CVector3 const& a_a, CVector3 const& a_b)
{
    return std::fabs(a_a.x - a_b.x) + std::fabs(a_a.y - a_b.y) + std::fabs(a_a.z - a_b.z);
}

// A u32 count, then that many elements; the count bounded by the bytes left.
// A count of 0 still leaves room for one element.
template <class T>
bool ReadArray(IKFile* a_pFile, std::vector<T>& a_rOut, unsigned a_uElementSize = sizeof(T))
{
    a_rOut.clear();
    uint32_t u32Count = 0;
    // The product is taken in 64 bits: 0x40000000 points of 12 bytes would wrap to 0 in 32 bits
    // and pass the check. It comes before the resize, so a false count allocates nothing.
    if (!KFileReadExact(a_pFile, &u32Count, 4) ||
        uint64_t(u32Count) * a_uElementSize > uint64_t(KFileBytesLeft(a_pFile)))
    {
        return false;
    }
    a_rOut.reserve(u32Count ? u32Count : 1);
    a_rOut.resize(u32Count);
    // A read that fails here leaves the array at its new size; the Load that called empties it.
    return u32Count == 0 || KFileReadExact(a_pFile, a_rOut.data(), u32Count * a_uElementSize);
}

// Exactly a_uCount elements.
template <class T>
bool ReadRun(IKFile* a_pFile, std::vector<T>& a_rOut, unsigned a_uCount)
{
    a_rOut.clear();
    // No count is stored for a run: the caller derives it from the segment count, so that must
    // have been read before.
    if (uint64_t(a_uCount) * sizeof(T) > uint64_t(KFileBytesLeft(a_pFile)))
    {
        return false;
    }
    a_rOut.reserve(a_uCount ? a_uCount : 1);
    a_rOut.resize(a_uCount);
    return a_uCount == 0 || KFileReadExact(a_pFile, a_rOut.data(), unsigned(a_uCount * sizeof(T)));
}

void Answer(CVector3* a_pPosition, CVector3 const& a_vPosition, CVector3* a_pTangent, CVector3 const& a_vTangent)
{
    // Either output may be null, which lets a caller ask for the position or the direction alone.
    if (a_pPosition)
    {
        *a_pPosition = a_vPosition;
    }
    if (a_pTangent)
    {
        *a_pTangent = a_vTangent;
    }
}
}  // namespace kpath

// The arrays are read straight into CVector3 storage, so padding would shift each point after the
// first.
static_assert(sizeof(CVector3) == 12, "points are stored as three floats");

int IKPath::Load(IKFile* a_pFile, ESerializationType)
{
    // Cleared before any read, so it is null after a failed load too.
    m_pReserved = nullptr;
    return KFileReadExact(a_pFile, &m_ui8SegmentCount, 1) && KFileReadExact(a_pFile, &m_fTotalLength, 4) ? 1 : 0;
}

CVector3 IKPath::GetPositionOnPath(float a_fDistance, CVector3* a_pTangent)
{
    CVector3 v;
    ComputePositionOnPath(&v, a_fDistance, a_pTangent);
    return v;
}

// ---- CKLine ----

int CKLine::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // The order matters: IKPath::Load sets the segment count that sizes both runs. 255 segments
    // take 256 points, which is why the sum is made in unsigned and not in a byte.
    bool bRead = IKPath::Load(a_pFile, a_eType) == 1 &&
                 kpath::ReadRun(a_pFile, m_Points, unsigned(m_ui8SegmentCount) + 1) &&
                 kpath::ReadRun(a_pFile, m_SegmentLengths, m_ui8SegmentCount);
    if (!bRead)
    {
        // The segment count keeps the value read, so the evaluation compares the array sizes with
        // it before indexing.
        m_Points.clear();
        m_SegmentLengths.clear();
    }
    return bRead ? 1 : 0;
}

void CKLine::ComputePositionOnPath(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent)
{
    unsigned const uCount = m_ui8SegmentCount;
    if (uCount == 0 || m_Points.size() < uCount + 1 || m_SegmentLengths.size() < uCount)
    {
        // No segment: the first point, no direction.
        kpath::Answer(a_pPosition, m_Points.empty() ? g_nullVector : m_Points[0], a_pTangent, g_nullVector);
        return;
    }
    // Only the far end is clamped; a negative distance goes through. For a non-number fmin answers
    // the other operand, the total length.
    float const a = std::fmin(a_fDistance, m_fTotalLength);
    float c = m_SegmentLengths[0];
    unsigned d = 0;
    // c is the distance at which segment d ends. The strict comparison leaves a joint with the
    // segment before it: lengths 2, 3, 4 at distance 5 stop at d = 1. The bound on d keeps the
    // last segment when the lengths add up to less than the total.
    while (a > c && d + 1 < uCount)
    {
        ++d;
        c += m_SegmentLengths[d];
    }
    float const l = m_SegmentLengths[d];
    // c - l is where the segment starts: at distance 3.5 with lengths 2, 3, 4, c = 5 and l = 3
    // give 1.5 / 3 = 0.5.
    float const f = l != 0.0f ? (a - (c - l)) / l : 0.0f;  // a zero-length segment: its start
    CVector3 vTangent;
    ComputeTangent(d, &vTangent);
    kpath::Answer(a_pPosition, kpath::Lerp(m_Points[d], m_Points[d + 1], f), a_pTangent, vTangent);
}

// One direction holds for a whole segment, so it jumps at a joint. Coinciding points give the zero
// vector through Unit.
void CKLine::ComputeTangent(unsigned a_uSegment, CVector3* a_pOut) const
{
    *a_pOut = a_uSegment + 1 < m_Points.size() ? kpath::Unit(kpath::Sub(m_Points[a_uSegment + 1], m_Points[a_uSegment]))
                                               : g_nullVector;
}

// Measured from the points, not taken from m_SegmentLengths.
float CKLine::ComputeSegmentLenght(unsigned a_uSegment) const
{
    return a_uSegment < m_ui8SegmentCount && a_uSegment + 1 < m_Points.size()
               ? kpath::Length(kpath::Sub(m_Points[a_uSegment + 1], m_Points[a_uSegment]))
               : 0.0f;
}

// ---- CKSpline4 ----

int CKSpline4::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    bool bRead = IKPath::Load(a_pFile, a_eType) == 1 && KFileReadExact(a_pFile, &m_fSamplingStep, 4) &&
                 KFileReadExact(a_pFile, &m_ui8Byte, 1) && kpath::ReadArray(a_pFile, m_ControlPoints) &&
                 kpath::ReadArray(a_pFile, m_SegmentValues) && kpath::ReadArray(a_pFile, m_SampleSegments) &&
                 kpath::ReadArray(a_pFile, m_SampleParameters) && kpath::ReadArray(a_pFile, m_SegmentSplits);
    // The evaluation indexes each array by the others: they must agree.
    unsigned const uCount = m_ui8SegmentCount;
    // Four control points and one split per segment are the least needed; more are accepted.
    // Segments and parameters describe the same samples, so their counts must be equal.
    bRead = bRead && m_ControlPoints.size() >= 4 * size_t(uCount) && m_SegmentSplits.size() >= uCount &&
            m_SampleSegments.size() == m_SampleParameters.size();
    for (size_t i = 0; bRead && i < m_SampleSegments.size(); ++i)
    {
        // With two segments only 0 and 1 pass. With no segment a single sample is enough to fail
        // the load.
        bRead = m_SampleSegments[i] < uCount;
    }
    if (!bRead)
    {
        m_ControlPoints.clear();
        m_SegmentValues.clear();
        m_SampleSegments.clear();
        m_SampleParameters.clear();
        m_SegmentSplits.clear();
    }
    return bRead ? 1 : 0;
}

// The cubic Bezier form; the four weights add up to 1. The segment is not checked here, so the
// caller must. a_fU may exceed 1, as the length walk does in its last step.
void CKSpline4::GetPositionOnSegment(unsigned a_uSegment, float a_fU, CVector3* a_pOut) const
{
    CVector3 const* p = &m_ControlPoints[4 * size_t(a_uSegment)];
    float const u = a_fU, v = 1.0f - a_fU;
    float const b0 = v * v * v, b1 = 3.0f * u * v * v, b2 = 3.0f * u * u * v, b3 = u * u * u;
    *a_pOut = CVector3(b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x,
                       b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y,
                       b0 * p[0].z + b1 * p[1].z + b2 * p[2].z + b3 * p[3].z);
}

// Repeated interpolation: three points between the control points, then two between those. Their
// difference points along the derivative and Unit drops its scale. Where the two coincide the
// direction is zero.
void CKSpline4::ComputeTangent(unsigned a_uSegment, float a_fU, CVector3* a_pOut) const
{
    CVector3 const* p = &m_ControlPoints[4 * size_t(a_uSegment)];
    CVector3 const a = kpath::Lerp(p[0], p[1], a_fU), b = kpath::Lerp(p[1], p[2], a_fU),
                   c = kpath::Lerp(p[2], p[3], a_fU);
    *a_pOut = kpath::Unit(kpath::Sub(kpath::Lerp(b, c, a_fU), kpath::Lerp(a, b, a_fU)));
}

void CKSpline4::ComputePositionOnPath(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent)
{
    unsigned const uCount = m_ui8SegmentCount;
    if (uCount == 0 || m_ControlPoints.size() < 4 * size_t(uCount))
    {
        kpath::Answer(a_pPosition, m_ControlPoints.empty() ? g_nullVector : m_ControlPoints[0], a_pTangent,
                      g_nullVector);
        return;
    }
    size_t const uSamples = m_SampleSegments.size();
    unsigned k = 0;
    float u = 0.0f;
    // The end is answered without the table, so the last control point is met exactly. Past this
    // test a positive distance also means a positive total length, and fStep below cannot be 0 by
    // an empty path.
    if (a_fDistance >= m_fTotalLength)
    {
        k = uCount - 1;
        u = 1.0f;
    }
    else if (a_fDistance > 0.0f && uSamples >= 2)  // else the start (fewer than two samples: no table)
    {
        float const fStep = m_fTotalLength / float(uSamples - 1);
        float const q = a_fDistance / fStep;
        // i is the sample at or before the distance. Rounding may lift q to the last sample, and
        // the limit keeps the index inside the table.
        size_t const i = q < float(uSamples - 1) ? size_t(q) : uSamples - 1;
        float const f = (a_fDistance - float(i) * fStep) / fStep;
        float const* U = m_SampleParameters.data();
        k = m_SampleSegments[i];
        if (i + 1 < uSamples && m_SampleSegments[i + 1] == k)
        {
            // Both ends lie on one segment: with samples every 2.5 and parameters 0 and 0.6,
            // distance 1.25 gives f = 0.5 and u = 0.3.
            u = U[i] + f * (U[i + 1] - U[i]);
        }
        else if (i + 1 < uSamples)
        {
            // The interval crosses into another segment; t is the fraction of it at which segment
            // k ends.
            float const t = m_SegmentSplits[k];
            if (f < t)
            {
                // u runs from U[i] to 1 while f runs from 0 to t: U[i] = 0.6, t = 0.4, f = 0.2
                // give 0.8. Being above f >= 0, t is not 0 here.
                u = U[i] + (1.0f - U[i]) * f / t;
            }
            else
            {
                // The rest of the interval runs from 0 to U[i + 1] on the next sample's segment: f
                // = 0.8, t = 0.4 and U[i + 1] = 0.2 give 0.1333.
                u = (f - t) / (1.0f - t) * U[i + 1];
                k = m_SampleSegments[i + 1];
            }
        }
        else
        {
            // Reached only when i is the last sample, which has no successor to interpolate
            // towards; the segment's end takes that place.
            u = U[i] + f * (1.0f - U[i]);
        }
    }
    CVector3 vPosition, vTangent;
    GetPositionOnSegment(k, u, &vPosition);
    ComputeTangent(k, u, &vTangent);
    kpath::Answer(a_pPosition, vPosition, a_pTangent, vTangent);
}

float CKSpline4::ComputeSegmentLenght(unsigned a_uSegment) const
{
    float const h = 0.1f * m_fSamplingStep;
    // A step that does not advance, or so little that the walk would take
    // millions of points, gives no length.
    if (a_uSegment >= m_ui8SegmentCount || 4 * size_t(a_uSegment) + 3 >= m_ControlPoints.size() ||
        !(h >= c_fMinimumLengthStep) || !std::isfinite(h))
    {
        return 0.0f;
    }
    float fLength = 0.0f;
    // The test is on the start of a chord, so the last one may end beyond 1: h = 0.3 takes chords
    // from 0, 0.3, 0.6 and 0.9, the last reaching 1.2.
    for (float u = 0.0f; u <= 1.0f; u += h)
    {
        CVector3 a, b;
        GetPositionOnSegment(a_uSegment, u, &a);
        GetPositionOnSegment(a_uSegment, u + h, &b);
        fLength += kpath::Length(kpath::Sub(b, a));
    }
    return fLength;
}

// ---- CKSpline4L ----

int CKSpline4L::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // The evaluation goes by the number of samples alone, so nothing is compared with the segment
    // count.
    bool bRead = IKPath::Load(a_pFile, a_eType) == 1 && KFileReadExact(a_pFile, &m_fSamplingStep, 4) &&
                 KFileReadExact(a_pFile, &m_ui8Byte, 1) && kpath::ReadArray(a_pFile, m_ControlPoints) &&
                 kpath::ReadArray(a_pFile, m_Samples);
    if (!bRead)
    {
        m_ControlPoints.clear();
        m_Samples.clear();
    }
    return bRead ? 1 : 0;
}

void CKSpline4L::ComputeTangent(unsigned a_uSample, CVector3* a_pOut) const
{
    size_t const n = m_Samples.size();
    // The last sample has no following one and takes the direction of the interval before it.
    if (n < 2 || a_uSample >= n)
    {
        *a_pOut = g_nullVector;
        return;
    }
    *a_pOut = a_uSample + 1 < n ? kpath::Unit(kpath::Sub(m_Samples[a_uSample + 1], m_Samples[a_uSample]))
                                : kpath::Unit(kpath::Sub(m_Samples[a_uSample], m_Samples[a_uSample - 1]));
}

void CKSpline4L::ComputePositionOnPath(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent)
{
    size_t const n = m_Samples.size();
    if (n < 2)
    {
        kpath::Answer(a_pPosition, n ? m_Samples[0] : g_nullVector, a_pTangent, g_nullVector);
        return;
    }
    // n samples bound n - 1 equal intervals, so this is both the last index and the divisor for
    // the step.
    unsigned const uLast = unsigned(n - 1);
    CVector3 vTangent;
    if (a_fDistance >= m_fTotalLength)
    {
        ComputeTangent(uLast, &vTangent);
        kpath::Answer(a_pPosition, m_Samples[uLast], a_pTangent, vTangent);
        return;
    }
    // Distances before the start become 0. fmax turns a non-number into 0 as well, which answers
    // the first sample.
    float const s = std::fmax(a_fDistance, 0.0f);
    float const fStep = m_fTotalLength / float(uLast);
    float const q = s / fStep;
    if (q >= 0.0f && q < float(uLast))  // a zero step or a non-number: the last sample
    {
        unsigned const i = unsigned(q);
        // Length 6 over three intervals gives a step of 2: distance 5.5 is i = 2 and f = 0.75.
        float const f = (s - float(i) * fStep) / fStep;
        ComputeTangent(i, &vTangent);
        kpath::Answer(a_pPosition, kpath::Lerp(m_Samples[i], m_Samples[i + 1], f), a_pTangent, vTangent);
        return;
    }
    ComputeTangent(uLast, &vTangent);
    kpath::Answer(a_pPosition, m_Samples[uLast], a_pTangent, vTangent);
}

// Finds the nearest sample, then projects the point onto one of the intervals beside it. The
// fraction covered, added to or taken from the sample's index, times the step gives the distance.
float CKSpline4L::ComputeProjectionOnPath(CVector3 const& a_vPoint) const
{
    size_t const n = m_Samples.size();
    if (n < 2)
    {
        return 0.0f;
    }
    CVector3 const* S = m_Samples.data();
    size_t i = 0;
    float fBest = kpath::Manhattan(a_vPoint, S[0]);
    for (size_t j = 1; j < n; ++j)
    {
        float const fSum = kpath::Manhattan(a_vPoint, S[j]);
        // Strictly less, so of equally near samples the lowest index stays. The closed path case
        // below depends on it: the first sample wins over the last.
        if (fSum < fBest)
        {
            fBest = fSum;
            i = j;
        }
    }
    size_t const uLast = n - 1;
    CVector3 const v = kpath::Sub(a_vPoint, S[i]);
    float const fStep = m_fTotalLength / float(uLast);
    if (i == 0)
    {
        CVector3 const e = kpath::Sub(S[1], S[0]);
        float const p = kpath::Dot(v, e);
        if (p >= 0.0f)
        {
            return fStep * kpath::Ratio(p, e);
        }
        // When the last sample is as near as the first, the point may lie beside the path's final
        // interval. On a square of length 8 with step 2, (-0.5, 1, 0) covers half of it backward:
        // 2 * (4 - 0.5) = 7.
        if (kpath::Manhattan(a_vPoint, S[uLast]) == fBest)  // a closed path: onto the last segment
        {
            CVector3 const e2 = kpath::Sub(S[uLast - 1], S[uLast]);
            float const p2 = kpath::Dot(kpath::Sub(a_vPoint, S[uLast]), e2);
            return p2 < 0.0f ? 0.0f : fStep * (float(uLast) - kpath::Ratio(p2, e2));
        }
        return 0.0f;
    }
    if (i == uLast)
    {
        // The interval is taken backward from the last sample, so its fraction is subtracted: on
        // samples ending (2, 2, 0), (4, 2, 0) with step 2, (3.5, 2.5, 0) gives 2 * (3 - 0.25) =
        // 5.5.
        CVector3 const e = kpath::Sub(S[uLast - 1], S[i]);
        float const p = kpath::Dot(v, e);
        return p < 0.0f ? m_fTotalLength : fStep * (float(i) - kpath::Ratio(p, e));
    }
    CVector3 const e = kpath::Sub(S[i + 1], S[i]);
    float const p = kpath::Dot(v, e);
    // The interval ahead is tried first and wins when the point projects onto both, as inside a
    // corner. When it projects onto neither, the sample's own distance is the answer.
    if (p > 0.0f)
    {
        return fStep * (float(i) + kpath::Ratio(p, e));
    }
    CVector3 const e2 = kpath::Sub(S[i - 1], S[i]);
    float const p2 = kpath::Dot(v, e2);
    return p2 > 0.0f ? fStep * (float(i) - kpath::Ratio(p2, e2)) : fStep * float(i);
}
