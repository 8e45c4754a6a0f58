// qCLine3d: the editable 3D polyline (points joined in order), its cursor
// qCLine3dPosition, measures, sampling, queries and builders. Lines come from
// level data, so every query accepts 0 or 1 points: an empty line answers the
// origin and has no segment, a single point answers that point.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qVec3.h"
#include "Common/Reflection/qRegisterClass.h"

class qISerializer;
class qCMatrix4;
class qCQuaternion;
class qCVariant;

// A place on a line: the segment and the ratio along it (0 at its first point).
struct qCLine3dPosition
{
    uint32_t m_uSegment = 0;
    float m_fRatio = 0.0f;

    void ResetToBegin()
    {
        m_uSegment = 0;
        m_fRatio = 0.0f;
    }
};

// atan2(y2, x2) - atan2(y1, x1), brought into -pi..pi.
float Angle2D(float a_fX1, float a_fY1, float a_fX2, float a_fY2);

class qCLine3d
{
public:
    qDECLARE_VIRTUAL_CLASS(qCLine3d, qCNullClass, 2376391)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCTVector<qCVec3> m_vPoints;   // segment i joins point i to point i + 1
    bool m_bVisible = true;
    bool m_bPickable = true;

    virtual ~qCLine3d() = default;
    virtual bool Serialize(qISerializer& a_roSerializer);   // the points only, not the switches
    virtual void CopyFrom(qCLine3d const& a_roOther) { m_vPoints = a_roOther.m_vPoints; }   // the points only
    virtual void Clear() { m_vPoints.Clear(); }
    virtual void SetVisible(bool a_bVisible) { m_bVisible = a_bVisible; }
    virtual bool IsVisible() const { return m_bVisible; }
    virtual void AddPoint(qCVec3 const& a_v) { m_vPoints.Add() = a_v; }
    virtual void InsertPoint(unsigned int a_uIndex, qCVec3 const& a_v) { *m_vPoints.Insert(a_uIndex) = a_v; }   // before index
    virtual void RemovePoint(unsigned int a_uIndex) { m_vPoints.Remove(a_uIndex); }   // index below the count
    virtual void ComputeBoundingBox(qCBox3& a_rBox) const;   // both corners at the origin when empty

    void Translate(qCVec3 const& a_vOffset);
    void Rotate(qCVec3 const& a_vCentre, qCQuaternion const& a_qRotation);   // about the centre

    unsigned int GetSegmentsCount() const { return m_vPoints.GetLength() < 2 ? 0 : m_vPoints.GetLength() - 1; }
    void ComputeSegment(unsigned int a_uIndex, qCVec3& a_rOut) const;   // index below the segment count
    float ComputeSegmentNorm(unsigned int a_uIndex) const;
    float ComputeSegmentSquareNorm(unsigned int a_uIndex) const;
    float ComputeTotalLength() const;

    // Negative lengths extrapolate before point 0 along segment 0; beyond the total: the last point.
    qCVec3 ComputePositionAtLength(float a_fLength) const;
    qCVec3 ComputePosition(qCLine3dPosition const& a_oPosition) const;   // a segment past the end: the last
    qCVec3 ComputeTangentLerp(qCLine3dPosition const& a_oPosition) const;   // not normalised
    // True when an end is reached (forward: ratio 1 of the last segment; back: ratio 0 of segment 0).
    bool MoveLinear(qCLine3dPosition& a_roPosition, float a_fDistance) const;
    bool MoveForwardLinear(qCLine3dPosition& a_roPosition, float a_fDistance) const;

    // Squared distances; the largest float when there is no segment (out: the
    // line's only point, or the origin). Ties keep the first segment.
    float GetNearestPoint(qCVec3 const& a_vPoint, qCVec3& a_rOut) const;
    float GetNearestPoint(qCVec3 const& a_vPoint, qCVec3& a_rOut, unsigned int& a_ruSegment, float& a_rfRatio) const;
    float GetNearestPoint(qCVec3 const& a_vPoint, qCLine3dPosition& a_roPosition) const;
    float GetNearestControlPoint(qCVec3 const& a_vPoint, unsigned int& a_ruIndex) const;   // index untouched when empty
    bool IsPointInsideClosedPolygon(qCVec3 const& a_vPoint) const;   // on XZ, the last point joined to the first

    // The circle builders append (the line is not cleared first).
    void SetAsCircle(float a_fRadius, unsigned int a_uCount, qCVec3 const& a_vCentre, qCVec3 const& a_vAxisA,
                     qCVec3 const& a_vAxisB, bool a_bClosed);
    void SetAsCircle(float a_fRadius, unsigned int a_uCount, qCVec3 const& a_vCentre, qCVec3 const& a_vNormal, bool a_bClosed);
    void SetAsCircle(float a_fRadius, unsigned int a_uCount, qCMatrix4 const& a_m, bool a_bClosed);
    void SetAsStraightLine(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, unsigned int a_uSegments);   // n + 1 points

    // Of the line a reflected variant holds (0 when it holds none).
    static unsigned int PointsCount(qCVariant const& a_roValue);
    static unsigned int SegmentsCount(qCVariant const& a_roValue);
};

struct qSFunctionsMetaPropertyInfo;

// Point i of the line, i being the function property's index, for an editor's
// indexed property. An index past the points reads the origin and writes nothing.
qCVec3 _qCLine3d_GetPtPos(qSFunctionsMetaPropertyInfo const& a_roInfo, qCLine3d const& a_roLine);
void _qCLine3d_SetPtPos(qSFunctionsMetaPropertyInfo const& a_roInfo, qCLine3d& a_roLine, qCVec3 a_v);
