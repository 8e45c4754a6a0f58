// The manual mesh's shape builders. Every vertex gets the normal (0, 1, 0);
// strips are pairs of vertices (qSTriangleMesh::SetAsStrip). A shape whose
// arguments would divide by zero, make a negative or absurd segment count, or
// read too few points is built empty.
#include "Common/Render/qManualMesh.h"

#include <cmath>

#include "Common/Math/qBezierSpline.h"

namespace qManualMeshBuildLocal
{
// Turns rings, arcs, arrows, lines, splines, ribbons and fans into the vertices of the one shared
// triangle mesh. Each full builder takes the mesh from _Begin and closes with _End on every path
// that got one, even after Empty, so the lock is released and the boxes follow. The overloads
// taking a settings record or two radii only convert arguments and forward. Line shapes get a
// horizontal direction and side from FlatDirection, and several place their pairs with LinePairs
// before Set adds the remaining vertex data. Arrays must be sized before any vertex is written,
// because the loops index straight into them.
constexpr float c_fTwoPi = 6.2831855f;
constexpr float c_fPi = 3.1415927f;

// A horizontal frame along a line. The defaults serve points that coincide: heading +Z, side +X
// and length 0.
struct qSFlat
{
    qCVec3 m_vDir{0.0f, 0.0f, 1.0f};
    qCVec3 m_vSide{1.0f, 0.0f, 0.0f};
    float m_fLength = 0.0f;
};

// Height differences are dropped, so m_fLength is the distance in the XZ plane and may be shorter
// than the real one.
qSFlat FlatDirection(qCVec3 const& a_vA, qCVec3 const& a_vB)
{
    qSFlat o;
    qCVec3 const vDelta(a_vB.m_fX - a_vA.m_fX, 0.0f, a_vB.m_fZ - a_vA.m_fZ);
    float const fLength2 = vDelta.Dot(vDelta);
    // The limit applies to the squared length, so points closer than about 0.0017 count as
    // coincident and keep the default direction with length 0. It also keeps the division below
    // away from zero.
    if (fLength2 > 3.0e-6f)
    {
        o.m_fLength = std::sqrt(fLength2);
        o.m_vDir = vDelta * (1.0f / o.m_fLength);
    }
    // A quarter turn of the direction in the XZ plane: heading (0, 0, 1) gives side (1, 0, 0), and
    // heading (1, 0, 0) gives side (0, 0, -1).
    o.m_vSide = qCVec3(o.m_vDir.m_fZ, 0.0f, -o.m_vDir.m_fX);
    return o;
}

// A null colour leaves the vertex's colour as it is. Builders that already placed their vertices
// pass the vertex's own position back in, which leaves it unchanged.
void Set(qSVertex& a_rv, qCVec3 const& a_vPosition, float a_fU, float a_fV, qCColor const* a_pColor)
{
    a_rv.m_v3Position = a_vPosition;
    a_rv.m_v3Normal = qCVec3(0.0f, 1.0f, 0.0f);
    a_rv.m_v2TexCoord = qCVec2(a_fU, a_fV);
    if (a_pColor != nullptr)
        a_rv.m_cColor = *a_pColor;
}

// Angle 0 lies on +Z and a quarter turn on +X; the point keeps the centre's height.
qCVec3 OnCircle(qCVec3 const& a_vCentre, float a_fRadius, float a_fAngle)
{
    return a_vCentre + qCVec3(std::sin(a_fAngle), 0.0f, std::cos(a_fAngle)) * a_fRadius;
}

// A segment count from a float: false for NaN, negative or absurd values.
bool Count(double a_dValue, unsigned int& a_ruOut)
{
    // The comparison is negated because NaN fails every comparison and so ends up here too. The
    // range must be checked before the cast, since converting a double that does not fit an
    // unsigned int is undefined.
    if (!(a_dValue >= 0.0) || a_dValue > double(qCManualMesh::c_uMaxSegments))
        return false;
    // The fraction is cut, not rounded: 15.9 becomes 15. Callers that need at least one segment
    // add to the result.
    a_ruOut = static_cast<unsigned int>(a_dValue);
    return true;
}

// Only clears the counts; the buffer is still locked, so _End has to follow.
void Empty(qSTriangleMesh& a_roMesh)
{
    a_roMesh.SetVertexCount(0);
    a_roMesh.SetTriangleCount(0);
}

// Strip of pairs (p + g s, p - g s) at distances along a flat line.
void LinePairs(qSTriangleMesh& a_roMesh, qCVec3 const& a_vFrom, qSFlat const& a_oFlat, float a_fHalf,
               float const* a_pfAt, unsigned int a_uPairs)
{
    // The number of pairs is one more than the number of segments, so at least one pair is
    // required; with zero the subtraction would wrap around. Only positions are written here, and
    // the caller fills in the rest.
    qCTVector<qSVertex>& rv = a_roMesh.SetAsStrip(a_uPairs - 1, false);
    for (unsigned int i = 0; i < a_uPairs; ++i)
    {
        qCVec3 const vP = a_vFrom + a_oFlat.m_vDir * a_pfAt[i];
        rv[2 * i].m_v3Position = vP + a_oFlat.m_vSide * a_fHalf;
        rv[2 * i + 1].m_v3Position = vP - a_oFlat.m_vSide * a_fHalf;
    }
}
} // namespace qManualMeshBuildLocal

using namespace qManualMeshBuildLocal;

void qCManualMesh::BuildFlatCircleMesh(qCVec3 const& a_vCentre, float a_fRadius, float a_fWidth,
                                       unsigned int a_uDivisions, float a_fStartAngle, float a_fUAngleLength,
                                       bool a_bClampU, float a_fVOffset, qCColor const& a_cInner,
                                       qCColor const& a_cOuter)
{
    qSTriangleMesh* const pMesh = _Begin();
    if (pMesh == nullptr)
        return;
    // Zero divisions would divide by zero in the step below.
    if (a_uDivisions == 0 || a_uDivisions > c_uMaxSegments)
        Empty(*pMesh);
    else
    {
        qCTVector<qSVertex>& rv = pMesh->SetAsStrip(a_uDivisions, false);
        float const fStep = c_fTwoPi / float(a_uDivisions);
        // Runs one past the last segment, so the ring ends with a pair of its own at the full turn
        // rather than sharing the first pair. That lets the last pair carry a different u.
        for (unsigned int i = 0; i <= a_uDivisions; ++i)
        {
            float const fTheta = float(i) * fStep;
            float const fAlpha = fTheta + a_fStartAngle;
            float fU = 0.0f;
            // u falls from 1 as the angle grows. With a length of half a turn it is 1 at the
            // start, 0 at the half and -1 at the full turn; clamping holds it at 0 from the half
            // onwards. A length of 1e-6 or less leaves u at 0.
            if (a_fUAngleLength > 1e-6f)
                fU = a_bClampU ? 1.0f - std::fmin(1.0f, fTheta / a_fUAngleLength) : 1.0f - fTheta / a_fUAngleLength;
            Set(rv[2 * i], OnCircle(a_vCentre, a_fRadius - a_fWidth * 0.5f, fAlpha), fU, 1.0f + a_fVOffset, &a_cInner);
            Set(rv[2 * i + 1], OnCircle(a_vCentre, a_fRadius + a_fWidth * 0.5f, fAlpha), fU, a_fVOffset, &a_cOuter);
        }
        // The seam: the last pair is the first one's place exactly.
        rv[2 * a_uDivisions].m_v3Position = rv[0].m_v3Position;
        // Only positions are copied. The last pair keeps its own u, otherwise the texture would
        // run backwards across the final segment.
        rv[2 * a_uDivisions + 1].m_v3Position = rv[1].m_v3Position;
    }
    _End();
}

void qCManualMesh::BuildFlatCircleMesh(qCVec3 const& a_vCentre, float a_fRadius, qCFlatCircleMeshSettings const& a_ro)
{
    // Cycles become the angle one repeat covers: 4 cycles give 1.5708, so u falls by 4 over the
    // turn. Zero cycles pass length 0, which the full builder takes as no u at all.
    float const fULength = a_ro.m_uMatCycleCount != 0 ? c_fTwoPi / float(a_ro.m_uMatCycleCount) : 0.0f;
    BuildFlatCircleMesh(a_vCentre, a_fRadius, a_ro.m_fWidth, a_ro.m_uCircleDivCount, 0.0f, fULength, false, 0.0f,
                        a_ro.m_ColorInt, a_ro.m_ColorExt);
}

void qCManualMesh::BuildFlatCircleRadiusMinMaxMesh(qCVec3 const& a_vCentre, float a_fRadiusMin, float a_fRadiusMax,
                                                   unsigned int a_uDivisions, float a_fStartAngle,
                                                   float a_fUAngleLength, bool a_bClampU, float a_fVOffset,
                                                   qCColor const& a_cInner, qCColor const& a_cOuter)
{
    // Converts two edges to a middle radius and a width: 2 and 6 give radius 4 and width 4, which
    // the full builder splits back into 2 and 6.
    BuildFlatCircleMesh(a_vCentre, a_fRadiusMin + 0.5f * (a_fRadiusMax - a_fRadiusMin), a_fRadiusMax - a_fRadiusMin,
                        a_uDivisions, a_fStartAngle, a_fUAngleLength, a_bClampU, a_fVOffset, a_cInner, a_cOuter);
}

// Builds an arc either evenly divided or with a cap at each end that has a fixed length and its
// own share of u. The span, the segment count and the texture mode are settled first, then one
// loop writes the pairs.
void qCManualMesh::BuildFlatArcMesh(qCVec3 const& a_vCentre, float a_fRadius, float a_fStart, float a_fEnd,
                                    float a_fWidth, unsigned int a_uDivisions, float a_fDirectionHint,
                                    float a_fUAngleLength, float a_fEndLength, float a_fEndU, qCColor const& a_cColor)
{
    qSTriangleMesh* const pMesh = _Begin();
    if (pMesh == nullptr)
        return;
    // A negative span gets one full turn added, so an arc may cross angle zero: from 6.0 to 0.5
    // gives -5.5, then 0.783. One turn is all that is added.
    float fSpan = a_fEnd - a_fStart;
    if (fSpan < 0.0f)
        fSpan += c_fTwoPi;
    float fSigma = 1.0f;
    if (a_fDirectionHint != 0.0f)
        fSigma = a_fDirectionHint > 0.0f ? 1.0f : -1.0f;
    else if (fSpan >= c_fPi)
    {
        // Without a hint, a span of half a turn or more is swapped for the rest of the circle:
        // 4.712 becomes 1.571.
        fSpan = c_fTwoPi - fSpan;
        fSigma = -1.0f;
    }
    bool const bEnds = a_fEndLength > 0.0f;
    // Turns the cap's length along the arc into an angle: length 0.5 at radius 5 is 0.1 radians.
    // fMiddle is what remains between the two caps, and it is zero or negative when they meet or
    // overlap.
    float const fBeta = bEnds ? a_fEndLength / a_fRadius : 0.0f;
    float const fMiddle = fSpan - 2.0f * fBeta;
    unsigned int uCount = 0;
    // Refuses a span that is NaN or infinite and, when caps are wanted, a radius that cannot
    // divide the cap length.
    bool bOk = std::isfinite(fSpan) && (!bEnds || (a_fRadius > 0.0f && std::isfinite(fBeta)));
    // Without caps, the arc takes its part of the divisions plus one: 64 divisions over 1.5
    // radians give 15.28, cut to 15, so 16 segments. With caps, 3 are added: one for each cap and
    // at least one between them. Caps that leave no middle always take 3 segments. The comma
    // expressions raise the count and then yield true, so bOk reflects only whether Count
    // succeeded.
    if (bOk && !bEnds)
        bOk = Count(double(a_uDivisions) * (fSpan / c_fTwoPi), uCount) && (++uCount, true);
    else if (bOk && fMiddle <= 0.0f)
        uCount = 3;
    else if (bOk)
        bOk = Count(double(a_uDivisions) * (fMiddle / c_fTwoPi), uCount) && (uCount += 3, true);
    // The limit is tested again because the additions above can push an accepted count past it.
    if (!bOk || uCount > c_uMaxSegments)
    {
        Empty(*pMesh);
        _End();
        return;
    }
    qCTVector<qSVertex>& rv = pMesh->SetAsStrip(uCount, false);
    // u reached at the middle when the caps overlap, keeping the cap's texture scale. Span 0.1,
    // cap angle 0.1 and end u 0.25 give 0.5 x 0.25 = 0.125.
    float const fH = bEnds ? (fSpan * 0.5f) / fBeta * a_fEndU : 0.0f;
    for (unsigned int i = 0; i <= uCount; ++i)
    {
        float fN = 0.0f, fU = 0.0f;
        if (!bEnds)
        {
            fN = float(i) * fSigma * fSpan / float(uCount);
            // With a length, u counts repeats and may pass 1. Without one it runs from 0 to 1 over
            // the span, and a span near zero leaves it at 0.
            if (a_fUAngleLength > 1e-6f)
                fU = std::fabs(fN) / a_fUAngleLength;
            else if (fSpan > 1e-6f)
                fU = std::fmin(1.0f, std::fabs(fN) / fSpan);
        }
        else if (i == 0)
            fN = 0.0f, fU = 0.0f;
        else if (i == 1)
        {
            // The first cap ends here. When the caps overlap, this pair and the next to last both
            // sit at half the span but carry u = fH and u = 1 - fH, so the texture changes sides
            // across a segment of no length.
            if (fMiddle > 0.0f)
                fN = fBeta, fU = a_fEndU;
            else
                fN = fSpan * 0.5f, fU = fH;
        }
        else if (i == uCount - 1)
        {
            if (fMiddle > 0.0f)
                fN = fSpan - fBeta, fU = 1.0f - a_fEndU;
            else
                fN = fSpan * 0.5f, fU = 1.0f - fH;
        }
        else if (i == uCount)
            fN = fSpan, fU = 1.0f;
        else
        {
            // f is 0 at the first cap's end and 1 at the second's start, so the middle blends
            // evenly from a_fEndU to 1 - a_fEndU. With 6 segments, pair 3 gets f = 2 / 4 = 0.5 and
            // therefore u = 0.5. The branch needs at least 4 segments, so the divisor is not zero.
            float const f = float(i - 1) / float(uCount - 2);
            fN = fBeta + f * fMiddle;
            fU = a_fEndU + f * (1.0f - 2.0f * a_fEndU);
        }
        float const fAngle = fSigma * (a_fStart + fN);
        bool const bForward = fSigma > 0.0f;
        // The sign swaps which edge comes first in the pair and the v values swap with it, so the
        // inner edge has v = 1 and the outer edge v = 0 either way.
        Set(rv[2 * i], OnCircle(a_vCentre, a_fRadius - fSigma * a_fWidth * 0.5f, fAngle), fU, bForward ? 1.0f : 0.0f,
            &a_cColor);
        Set(rv[2 * i + 1], OnCircle(a_vCentre, a_fRadius + fSigma * a_fWidth * 0.5f, fAngle), fU,
            bForward ? 0.0f : 1.0f, &a_cColor);
    }
    _End();
}

void qCManualMesh::BuildFlatArcRadiusMinMaxMesh(qCVec3 const& a_vCentre, float a_fRadiusMin, float a_fRadiusMax,
                                                float a_fStart, float a_fEnd, unsigned int a_uDivisions,
                                                float a_fDirectionHint, float a_fUAngleLength, float a_fEndLength,
                                                float a_fEndU, qCColor const& a_cColor)
{
    BuildFlatArcMesh(a_vCentre, (a_fRadiusMin + a_fRadiusMax) * 0.5f, a_fStart, a_fEnd, a_fRadiusMax - a_fRadiusMin,
                     a_uDivisions, a_fDirectionHint, a_fUAngleLength, a_fEndLength, a_fEndU, a_cColor);
}

// Builds a curved band as a strip, then appends a straight border at each end that runs inward to
// a_fBorderStartRadius. The band stops short of both end angles to leave room for the borders.
void qCManualMesh::BuildArcMeshWithBorder(qCVec3 const& a_vCentre, float a_fBorderStartRadius, float a_fRadius,
                                          float a_fStart, float a_fEnd, float a_fArcWidth, float a_fArcVLength,
                                          float a_fBorderWidth, float a_fBorderULength, unsigned int a_uDivisions,
                                          qCColor const& a_cColor)
{
    qSTriangleMesh* const pMesh = _Begin();
    if (pMesh == nullptr)
        return;
    // The border must fit the circle and the arc must be wider than the borders.
    bool bOk = a_fRadius > 0.0f && a_fBorderWidth >= 0.0f && a_fBorderWidth <= 2.0f * a_fRadius;
    // Half the angle a border takes up on the circle, from its width as a chord: width 1 at radius
    // 5 gives asin(0.1) = 0.1002. The test above keeps the argument at 1 or less, where asin is
    // defined.
    float const fBeta = bOk ? std::asin(0.5f * a_fBorderWidth / a_fRadius) : 0.0f;
    float fSpan = a_fEnd - a_fStart;
    if (fSpan < 0.0f)
        fSpan += c_fTwoPi;
    // Each border covers fBeta on the inner side of its end angle, so the band loses two of them.
    // A quarter turn with the borders above leaves 1.571 - 0.200 = 1.370.
    float const fArc = fSpan - 2.0f * fBeta;
    unsigned int uK = 0;
    // The limit is strict because one segment is added next. With 64 divisions, 1.370 gives 13.96,
    // cut to 13, so the strip has 14 segments.
    bOk = bOk && fArc > 0.0f && Count(double(a_uDivisions) * (fArc / c_fTwoPi), uK) && uK < c_uMaxSegments;
    if (!bOk)
    {
        Empty(*pMesh);
        _End();
        return;
    }
    unsigned int const uB = uK + 1;
    pMesh->SetAsStrip(uB, false);
    float const fIn = a_fRadius - a_fArcWidth * 0.5f, fOut = a_fRadius + a_fArcWidth * 0.5f;
    float const fV = a_fArcVLength, fBu = a_fBorderULength;
    for (unsigned int i = 0; i <= uB; ++i)
    {
        float const f = float(i) / float(uB);
        float const fAngle = a_fStart + fBeta + f * fArc;
        // u covers what the borders leave free, and the band takes the top part of v. With both
        // shares at 0.25, u runs from 0.25 to 0.75 and v from 0.75 to 1.
        float const fU = fBu + f * (1.0f - 2.0f * fBu);
        Set(pMesh->m_vVertices[2 * i], OnCircle(a_vCentre, fIn, fAngle), fU, 1.0f - fV, &a_cColor);
        Set(pMesh->m_vVertices[2 * i + 1], OnCircle(a_vCentre, fOut, fAngle), fU, 1.0f, &a_cColor);
    }
    // The strip fills 2 x uB + 2 vertices and 2 x uB triangles; the borders go after it with 4 of
    // each apiece. For 14 segments the first border vertex is 30, and the totals are 38 vertices
    // and 36 triangles.
    unsigned int const uFirst = 2 * uB + 2;
    pMesh->SetVertexCount(uFirst + 8);
    pMesh->SetTriangleCount(2 * uB + 8);
    // Taken only after both arrays have grown, since resizing may move their storage.
    qSVertex* const pv = pMesh->m_vVertices.GetData() + uFirst;
    qSTriangle* const pt = pMesh->m_vTriangles.GetData() + 2 * uB;
    float const fY = a_vCentre.m_fY;
    auto const Flat = [fY](qCVec3 v) { return v.m_fY = fY, v; };
    {
        // The first border follows the radius at the start angle. P is its outer corner, Q lies
        // one band width further in, S at the border's inner end, and T across from S on the side
        // facing the band.
        qCVec3 const vAxis(std::sin(a_fStart), 0.0f, std::cos(a_fStart));
        qCVec3 const vP = Flat(OnCircle(a_vCentre, fOut, a_fStart - fBeta));
        qCVec3 const vQ = vP - vAxis * a_fArcWidth;
        qCVec3 const vS = vP - vAxis * (fOut - a_fBorderStartRadius);
        qCVec3 const vT = vS + qCVec3(vAxis.m_fZ, 0.0f, -vAxis.m_fX) * a_fBorderWidth;
        Set(pv[0], vP, 0.0f, 1.0f, &a_cColor);
        Set(pv[1], vQ, 0.0f, 1.0f - fV, &a_cColor);
        Set(pv[2], vS, 0.0f, 0.0f, &a_cColor);
        Set(pv[3], vT, fBu, 0.0f, &a_cColor);
        unsigned int const P = uFirst, Q = uFirst + 1, S = uFirst + 2, T = uFirst + 3;
        // Vertices 0 and 1 are the strip's first inner and outer ones. Two triangles close the
        // band's corner between them and P and Q, and two more fill the stem down to S and T.
        // Sharing those strip vertices avoids a gap at the join.
        pt[0].Set(0, P, 1);
        pt[1].Set(0, Q, P);
        pt[2].Set(0, T, Q);
        pt[3].Set(Q, T, S);
    }
    {
        // Mirror image of the first border: T is offset the other way and u counts back from 1. It
        // joins the strip's last pair, 2 x uB and 2 x uB + 1, and the vertex order is mirrored as
        // well so the triangles face the same way.
        qCVec3 const vAxis(std::sin(a_fEnd), 0.0f, std::cos(a_fEnd));
        qCVec3 const vP = Flat(OnCircle(a_vCentre, fOut, a_fEnd + fBeta));
        qCVec3 const vQ = vP - vAxis * a_fArcWidth;
        qCVec3 const vS = vP - vAxis * (fOut - a_fBorderStartRadius);
        qCVec3 const vT = vS - qCVec3(vAxis.m_fZ, 0.0f, -vAxis.m_fX) * a_fBorderWidth;
        Set(pv[4], vP, 1.0f, 1.0f, &a_cColor);
        Set(pv[5], vQ, 1.0f, 1.0f - fV, &a_cColor);
        Set(pv[6], vS, 1.0f, 0.0f, &a_cColor);
        Set(pv[7], vT, 1.0f - fBu, 0.0f, &a_cColor);
        unsigned int const P = uFirst + 4, Q = uFirst + 5, S = uFirst + 6, T = uFirst + 7;
        pt[4].Set(2 * uB, 2 * uB + 1, P);
        pt[5].Set(2 * uB, P, Q);
        pt[6].Set(2 * uB, Q, T);
        pt[7].Set(Q, S, T);
    }
    _End();
}

void qCManualMesh::BuildArcMeshWithBorder(qCVec3 const& a_vCentre, float a_fBorderStartRadius, float a_fRadius,
                                          float a_fStart, float a_fEnd, qCArcMeshWithBorderSettings const& a_ro)
{
    BuildArcMeshWithBorder(a_vCentre, a_fBorderStartRadius, a_fRadius, a_fStart, a_fEnd, a_ro.m_fArcWidth,
                           a_ro.m_fArcVLength, a_ro.m_fBorderWidth, a_ro.m_fBorderULength, a_ro.m_uCircleDivCount,
                           a_ro.m_Color);
}

void qCManualMesh::BuildFlatArrowMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth,
                                      qCColor const& a_cColor)
{
    qSTriangleMesh* const pMesh = _Begin();
    if (pMesh == nullptr)
        return;
    qSFlat const o = FlatDirection(a_vFrom, a_vTo);
    float const g = a_fWidth * 0.5f;
    // A line shorter than its width has no room for two ends and a shaft, so only the first two
    // distances are used: one square around the start point with the first quarter of v.
    bool const bShort = o.m_fLength < a_fWidth;
    // Tail, shaft and head, each end centred on its point. Width 2 and length 10 give distances
    // -1, 1, 9 and 11, with v going from 0.25 to 1 in equal steps.
    float const afAt[4] = {-g, g, o.m_fLength - g, o.m_fLength + g};
    float const afShortV[2] = {0.0f, 0.25f};
    float const afLongV[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    unsigned int const uPairs = bShort ? 2 : 4;
    LinePairs(*pMesh, a_vFrom, o, g, afAt, uPairs);
    for (unsigned int i = 0; i < uPairs; ++i)
    {
        float const fV = bShort ? afShortV[i] : afLongV[i];
        Set(pMesh->m_vVertices[2 * i], pMesh->m_vVertices[2 * i].m_v3Position, 0.0f, fV, &a_cColor);
        Set(pMesh->m_vVertices[2 * i + 1], pMesh->m_vVertices[2 * i + 1].m_v3Position, 1.0f, fV, &a_cColor);
    }
    _End();
}

void qCManualMesh::BuildFlatArrowMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCWidthColorMeshSettings const& a_ro)
{
    BuildFlatArrowMesh(a_vFrom, a_vTo, a_ro.m_fWidth, a_ro.m_Color);
}

// Like the flat arrow but with no separate tail piece, and it writes no colours.
void qCManualMesh::BuildFlatSimpleArrowMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth)
{
    qSTriangleMesh* const pMesh = _Begin();
    if (pMesh == nullptr)
        return;
    qSFlat const o = FlatDirection(a_vFrom, a_vTo);
    float const g = a_fWidth * 0.5f;
    bool const bShort = o.m_fLength < a_fWidth;
    float const afShortAt[2] = {-g, g}, afShortV[2] = {0.5f, 1.0f};
    // Width 2 and length 10 give distances -1, 9 and 11: the shaft takes the lower half of v and
    // the head the upper half. The short form uses the head's half alone.
    float const afLongAt[3] = {-g, o.m_fLength - g, o.m_fLength + g}, afLongV[3] = {0.0f, 0.5f, 1.0f};
    unsigned int const uPairs = bShort ? 2 : 3;
    LinePairs(*pMesh, a_vFrom, o, g, bShort ? afShortAt : afLongAt, uPairs);
    for (unsigned int i = 0; i < uPairs; ++i)
    {
        float const fV = bShort ? afShortV[i] : afLongV[i];
        Set(pMesh->m_vVertices[2 * i], pMesh->m_vVertices[2 * i].m_v3Position, 0.0f, fV, nullptr);
        Set(pMesh->m_vVertices[2 * i + 1], pMesh->m_vVertices[2 * i + 1].m_v3Position, 1.0f, fV, nullptr);
    }
    _End();
}

void qCManualMesh::BuildFlatFadingLineMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth,
                                           float a_fFadeLength, qCColor const& a_cColor, float a_fStartV,
                                           float a_fEndV)
{
    qSTriangleMesh* const pMesh = _Begin();
    if (pMesh == nullptr)
        return;
    qSFlat const o = FlatDirection(a_vFrom, a_vTo);
    float const L = o.m_fLength, F = a_fFadeLength;
    // When the two fades would overlap they meet in the middle, at the opacity they have reached
    // there: length 3 with fade 2 peaks at 1.5 / 2 = 0.75.
    bool const bShort = L < 2.0f * F;
    float const afShortAt[3] = {0.0f, L * 0.5f, L};
    // The test for zero is needed because this array is filled even when the long form is chosen.
    float const afShortA[3] = {0.0f, F != 0.0f ? (L * 0.5f) / F : 0.0f, 0.0f};
    // Length 10 with fade 2 gives distances 0, 2, 8 and 10, opaque between 2 and 8.
    float const afLongAt[4] = {0.0f, F, L - F, L}, afLongA[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    unsigned int const uPairs = bShort ? 3 : 4;
    float const* const pfAt = bShort ? afShortAt : afLongAt;
    LinePairs(*pMesh, a_vFrom, o, a_fWidth * 0.5f, pfAt, uPairs);
    for (unsigned int i = 0; i < uPairs; ++i)
    {
        // Coincident points: L = 0, and v stays at its start.
        float const fV = L > 0.0f ? a_fStartV + (a_fEndV - a_fStartV) * pfAt[i] / L : a_fStartV;
        // The fade replaces the colour's own alpha instead of scaling it.
        qCColor const c(a_cColor.m_fR, a_cColor.m_fG, a_cColor.m_fB, bShort ? afShortA[i] : afLongA[i]);
        Set(pMesh->m_vVertices[2 * i], pMesh->m_vVertices[2 * i].m_v3Position, 0.0f, fV, &c);
        Set(pMesh->m_vVertices[2 * i + 1], pMesh->m_vVertices[2 * i + 1].m_v3Position, 1.0f, fV, &c);
    }
    _End();
}

void qCManualMesh::BuildFlatZoneLineMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth, float a_fRamp,
                                         float a_fZoneStart, float a_fZoneEnd, qCColor const& a_cColor,
                                         float a_fOutsideAlpha, float a_fStartV, float a_fEndV)
{
    qSTriangleMesh* const pMesh = _Begin();
    if (pMesh == nullptr)
        return;
    qSFlat const o = FlatDirection(a_vFrom, a_vTo);
    float const L = o.m_fLength;
    if (!(L > 0.0f))
    {
        Empty(*pMesh);                      // v divides by the length
        _End();
        return;
    }
    // The distances are used as given, neither sorted nor clamped, so the zone and both ramps
    // should lie within the line. Length 20, ramp 1 and zone 5 to 12 give 0, 4, 5, 12, 13 and 20.
    float const afAt[6] = {0.0f, a_fZoneStart - a_fRamp, a_fZoneStart, a_fZoneEnd, a_fZoneEnd + a_fRamp, L};
    LinePairs(*pMesh, a_vFrom, o, a_fWidth * 0.5f, afAt, 6);
    // Here the alpha is scaled: 0.8 with an outside factor of 0.5 becomes 0.4. The two zone pairs
    // keep the full colour, and the change happens across the ramp segments.
    qCColor const cOutside(a_cColor.m_fR, a_cColor.m_fG, a_cColor.m_fB, a_cColor.m_fA * a_fOutsideAlpha);
    for (unsigned int i = 0; i < 6; ++i)
    {
        // The two ends take their v directly, so they match the arguments without rounding.
        float const fV = i == 0 ? a_fStartV : i == 5 ? a_fEndV : a_fStartV + (a_fEndV - a_fStartV) * afAt[i] / L;
        qCColor const& c = (i == 2 || i == 3) ? a_cColor : cOutside;
        Set(pMesh->m_vVertices[2 * i], pMesh->m_vVertices[2 * i].m_v3Position, 0.0f, fV, &c);
        Set(pMesh->m_vVertices[2 * i + 1], pMesh->m_vVertices[2 * i + 1].m_v3Position, 1.0f, fV, &c);
    }
    _End();
}

void qCManualMesh::BuildFlatQuadSquareMesh(qCVec3 const& a_vCentre, qCVec3 const& a_vDirection, float a_fWidth,
                                           qCColor const& a_cColor)
{
    qSTriangleMesh* const pMesh = _Begin();
    if (pMesh == nullptr)
        return;
    // The direction is measured from the origin, so its height and its length do not matter; one
    // that is almost zero or vertical falls back to +Z.
    qSFlat const o = FlatDirection(qCVec3(0.0f, 0.0f, 0.0f), a_vDirection);
    float const g = a_fWidth * 0.5f;
    qCTVector<qSVertex>& rv = pMesh->SetAsStrip(1, false);
    Set(rv[0], a_vCentre - o.m_vDir * g + o.m_vSide * g, 0.0f, 0.0f, &a_cColor);
    Set(rv[1], a_vCentre - o.m_vDir * g - o.m_vSide * g, 1.0f, 0.0f, &a_cColor);
    Set(rv[2], a_vCentre + o.m_vDir * g + o.m_vSide * g, 0.0f, 1.0f, &a_cColor);
    Set(rv[3], a_vCentre + o.m_vDir * g - o.m_vSide * g, 1.0f, 1.0f, &a_cColor);
    _End();
}

void qCManualMesh::BuildFlatQuadSquareMesh(qCVec3 const& a_vCentre, qCVec3 const& a_vDirection,
                                           qCWidthColorMeshSettings const& a_ro)
{
    BuildFlatQuadSquareMesh(a_vCentre, a_vDirection, a_ro.m_fWidth, a_ro.m_Color);
}

void qCManualMesh::BuildFlatQuadLineMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth,
                                         qCColor const& a_cColor, float a_fStartU, float a_fEndU)
{
    qSTriangleMesh* const pMesh = _Begin();
    if (pMesh == nullptr)
        return;
    // Only the sideways offset is flat. The corners start from the given points, so the quad
    // slopes when their heights differ. Here u runs along the line and v across it.
    qSFlat const o = FlatDirection(a_vFrom, a_vTo);
    float const g = a_fWidth * 0.5f;
    qCTVector<qSVertex>& rv = pMesh->SetAsStrip(1, false);
    Set(rv[0], a_vFrom + o.m_vSide * g, a_fStartU, 0.0f, &a_cColor);
    Set(rv[1], a_vFrom - o.m_vSide * g, a_fStartU, 1.0f, &a_cColor);
    Set(rv[2], a_vTo + o.m_vSide * g, a_fEndU, 0.0f, &a_cColor);
    Set(rv[3], a_vTo - o.m_vSide * g, a_fEndU, 1.0f, &a_cColor);
    _End();
}

void qCManualMesh::BuildFlatQuadLineMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCWidthColorMeshSettings const& a_ro,
                                         float a_fStartU, float a_fEndU)
{
    BuildFlatQuadLineMesh(a_vFrom, a_vTo, a_ro.m_fWidth, a_ro.m_Color, a_fStartU, a_fEndU);
}

void qCManualMesh::BuildQuadLineMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth, float a_fStartV,
                                     float a_fEndV)
{
    qSTriangleMesh* const pMesh = _Begin();
    if (pMesh == nullptr)
        return;
    float const g = a_fWidth * 0.5f;
    qCVec3 const vDelta = a_vTo - a_vFrom;
    float const fLength2 = vDelta.Dot(vDelta);
    // Used when the points nearly coincide: the width then lies along X.
    qCVec3 vOffset(g, 0.0f, 0.0f);
    if (fLength2 > 3.0e-6f)
    {
        float const fLength = std::sqrt(fLength2);
        // Divides by the full length, height included, so the offset gets smaller on slopes. For a
        // difference of (0, 4, 3) and half width 1 it is 3 / 5 = 0.6.
        vOffset = qCVec3(vDelta.m_fZ / fLength, 0.0f, -vDelta.m_fX / fLength) * g;
    }
    qCTVector<qSVertex>& rv = pMesh->SetAsStrip(1, false);
    Set(rv[0], a_vFrom + vOffset, 0.0f, a_fStartV, nullptr);
    Set(rv[1], a_vFrom - vOffset, 1.0f, a_fStartV, nullptr);
    Set(rv[2], a_vTo + vOffset, 0.0f, a_fEndV, nullptr);
    Set(rv[3], a_vTo - vOffset, 1.0f, a_fEndV, nullptr);
    _End();
}

// Draws the part of a curve already covered, walking back from the progress point towards the
// start.
void qCManualMesh::BuildFlatSplineMesh(qCVec3 a_vFrom, qCVec3 a_vTo, float a_fWidth, float a_fHeight, float a_fTangent,
                                       float a_fProgress, float a_fULength, float a_fStep, qCColor const& a_cColor)
{
    qSTriangleMesh* const pMesh = _Begin();
    if (pMesh == nullptr)
        return;
    unsigned int uCount = 0;
    // The step must be positive, and the negated test also refuses NaN. Progress 0.8 with step
    // 0.25 gives 3.2, cut to 3 segments, so the pairs sit at 0.8, 0.55, 0.3 and 0.05.
    if (!(a_fStep > 0.0f) || !Count(double(a_fProgress) / double(a_fStep), uCount))
    {
        Empty(*pMesh);
        _End();
        return;
    }
    qCVec3 const vLift(0.0f, a_fHeight, 0.0f);
    // The inner control points lie a_fTangent / 2 of the way in from each end and are raised by
    // a_fHeight. From (0, 0, 0) to (10, 0, 0), tangent 0.5 and height 3 give (2.5, 3, 0) and (7.5,
    // 3, 0).
    qCVec3 const vP1 = a_vFrom + (a_vTo - a_vFrom) * (a_fTangent * 0.5f) + vLift;
    qCVec3 const vP2 = a_vTo - (a_vTo - a_vFrom) * (a_fTangent * 0.5f) + vLift;
    // One side vector serves the whole strip, so its width stays horizontal and does not twist.
    qSFlat const o = FlatDirection(a_vFrom, a_vTo);
    qCTVector<qSVertex>& rv = pMesh->SetAsStrip(uCount, false);
    float fTau = std::fmin(1.0f, std::fmax(0.0f, a_fProgress));
    float fPath = 0.0f;
    qCVec3 vPrevious;
    for (unsigned int j = 0; j <= uCount; ++j)
    {
        qCVec3 const vP = qSpline::GetSplinePos(a_vFrom, vP1, vP2, a_vTo, fTau);
        if (j > 0)
        {
            qCVec3 const vStep = vP - vPrevious;
            fPath += std::sqrt(vStep.Dot(vStep));
        }
        // Distance is summed from the first pair written, so u is 0 at the progress point and
        // grows towards the start. A zero length leaves u at 0.
        float const fU = j == 0 || a_fULength == 0.0f ? 0.0f : fPath / a_fULength;
        Set(rv[2 * j], vP - o.m_vSide * (a_fWidth * 0.5f), fU, 1.0f, &a_cColor);
        Set(rv[2 * j + 1], vP + o.m_vSide * (a_fWidth * 0.5f), fU, 0.0f, &a_cColor);
        vPrevious = vP;
        // Subtracting no more than what is left keeps the parameter from going below 0; any
        // further pairs stay at the start point.
        fTau -= std::fmin(fTau, a_fStep);
    }
    _End();
}

// Lays a ribbon along a list of points, one pair per point, and shifts the pairs at inner points
// so the edges follow the turn.
void qCManualMesh::BuildFlatLineRubanMesh(qCTVector<qCVec3> const& a_rvPoints, float a_fWidth, float a_fULength,
                                          qCColor const& a_cColor, bool a_bSwapUv)
{
    qSTriangleMesh* const pMesh = _Begin();
    if (pMesh == nullptr)
        return;
    unsigned int const n = a_rvPoints.GetLength();
    if (n < 2 || n - 1 > c_uMaxSegments)
    {
        Empty(*pMesh);
        _End();
        return;
    }
    // Angle of a direction from +Z towards +X. A z close to zero is answered directly with a
    // quarter turn either way.
    auto const Heading = [](qCVec3 const& a_v) {
        if (std::fabs(a_v.m_fZ) < 1e-6f)
            return a_v.m_fX >= 0.0f ? c_fPi * 0.5f : -c_fPi * 0.5f;
        return std::atan2(a_v.m_fX, a_v.m_fZ);
    };
    // Brings an angle into -pi up to but excluding pi by adding or taking one turn. That is enough
    // for the difference of two wrapped angles: 3.0 - (-3.0) = 6.0 becomes -0.283, the short way
    // round.
    auto const Wrap = [](float a_f) {
        if (a_f < -c_fPi)
            a_f += c_fTwoPi;
        else if (a_f >= c_fPi)
            a_f -= c_fTwoPi;
        return a_f;
    };
    qCTVector<qSVertex>& rv = pMesh->SetAsStrip(n - 1, false);
    float const g = a_fWidth * 0.5f;
    float fPath = 0.0f;
    for (unsigned int i = 0; i < n; ++i)
    {
        qCVec3 const& vP = a_rvPoints[i];
        // Each point uses the segment that leads to it; the first has none and looks ahead to the
        // second.
        qSFlat const o = i == 0 ? FlatDirection(vP, a_rvPoints[1]) : FlatDirection(a_rvPoints[i - 1], vP);
        if (i > 0)
        {
            // Path length includes height, although the direction above ignores it.
            qCVec3 const vStep = vP - a_rvPoints[i - 1];
            fPath += std::sqrt(vStep.Dot(vStep));
        }
        qCVec3 vFirst = vP + o.m_vSide * g, vSecond = vP - o.m_vSide * g;
        // The first and last points have no turn, so their pairs stay square to the line.
        if (i > 0 && i + 1 < n)
        {
            float const fIn = Wrap(Heading(o.m_vDir));
            float const fOut = Wrap(Heading(a_rvPoints[i + 1] - vP));
            float const fHalf = Wrap(fOut - fIn) * 0.5f;
            if (fHalf < 1.5707973f)
            {
                float const k = a_fWidth * std::tan(fHalf);
                // The two edges slide in opposite directions along the incoming segment: the one
                // on the inside of the turn moves back and the outer one forward. The sign of k
                // makes this hold for turns to either side.
                vFirst = vFirst - o.m_vDir * k;
                vSecond = vSecond + o.m_vDir * k;
            }
        }
        float const m = a_fULength != 0.0f ? fPath / a_fULength : 0.0f;
        // Swapping lets the path length run along v rather than u, for textures laid out the other
        // way.
        Set(rv[2 * i], vFirst, a_bSwapUv ? 1.0f : m, a_bSwapUv ? m : 1.0f, &a_cColor);
        Set(rv[2 * i + 1], vSecond, a_bSwapUv ? 0.0f : m, a_bSwapUv ? m : 0.0f, &a_cColor);
    }
    _End();
}

// Builds a closed fan around the local origin, with one triangle per rim point.
void qCManualMesh::BuildLosMesh(qCTVector<qCVec2> const& a_rvPoints, float a_fRange, qCColor const& a_cColor)
{
    qSTriangleMesh* const pMesh = _Begin();
    if (pMesh == nullptr)
        return;
    unsigned int const n = a_rvPoints.GetLength();
    if (n == 0 || n > c_uMaxSegments)
    {
        Empty(*pMesh);
        _End();
        return;
    }
    // The rim points take indices 0 to n - 1, and the extra vertex, index n, is the centre.
    pMesh->SetVertexCount(n + 1);
    pMesh->SetTriangleCount(n);
    // Maps the square from -range to +range onto the texture: with range 10, x = -10 gives u = 0
    // and x = 10 gives u = 1. A zero range puts all of u and v at 0.5.
    float const fScale = a_fRange != 0.0f ? 1.0f / (2.0f * a_fRange) : 0.0f;
    for (unsigned int i = 0; i < n; ++i)
    {
        qCVec2 const& v = a_rvPoints[i];
        // The second coordinate of a point becomes Z, and the rim lies at height 0.
        Set(pMesh->m_vVertices[i], qCVec3(v.m_fX, 0.0f, v.m_fY), v.m_fX * fScale + 0.5f, v.m_fY * fScale + 0.5f,
            &a_cColor);
        // The remainder joins the last point back to the first: with 4 points, the last triangle
        // is (4, 3, 0).
        pMesh->m_vTriangles[i].Set(n, i, (i + 1) % n);
    }
    Set(pMesh->m_vVertices[n], qCVec3(0.0f, 0.0f, 0.0f), 0.5f, 0.5f, &a_cColor);
    _End();
}
