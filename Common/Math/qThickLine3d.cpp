// The thick line's widths through edits, bounds and storage.
#include "Common/Math/qThickLine3d.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCThickLine3d);

void qCThickLine3d::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Soldiers path"_qs);
}

bool qCThickLine3d::Serialize(qISerializer& a_roSerializer)
{
    // The base writes or reads the points first, and a failure there or in the widths returns
    // before the counts are compared.
    if (!qCLine3d::Serialize(a_roSerializer) || !qSTSerialize<qCTVector<float>>::Serialize(a_roSerializer, m_vfWidth, "Width"))
        return false;
    unsigned int const uPoints = m_vPoints.GetLength();
    // The counts are matched on saving too, but only after the widths are written, so a stream can
    // still hold a count that differs from the points.
    if (m_vfWidth.GetLength() > uPoints)
        m_vfWidth.SetLength(uPoints, true);
    while (m_vfWidth.GetLength() < uPoints)
        m_vfWidth.AddParam(1.0f);
    return true;
}

void qCThickLine3d::CopyFrom(qCLine3d const& a_roOther)
{
    qCLine3d::CopyFrom(a_roOther);
    if (qCThickLine3d const* const pThick = dynamic_cast<qCThickLine3d const*>(&a_roOther))
        m_vfWidth = pThick->m_vfWidth;
    else
    {
        // Clearing comes first because AddParam appends: old widths would otherwise stay in front
        // of the new ones.
        m_vfWidth.Clear();
        for (unsigned int u = 0; u < m_vPoints.GetLength(); ++u)
            m_vfWidth.AddParam(1.0f);
    }
}

void qCThickLine3d::Clear()
{
    qCLine3d::Clear();
    m_vfWidth.Clear();
}

void qCThickLine3d::AddPoint(qCVec3 const& a_v)
{
    m_vfWidth.AddParam(1.0f);
    qCLine3d::AddPoint(a_v);
}

void qCThickLine3d::InsertPoint(unsigned int a_uIndex, qCVec3 const& a_v)
{
    // An index equal to the length is valid and appends. The test comes before either list
    // changes, so a refused insert leaves both alone.
    if (a_uIndex > m_vPoints.GetLength())
        return;
    *m_vfWidth.Insert(a_uIndex) = 1.0f;
    qCLine3d::InsertPoint(a_uIndex, a_v);
}

void qCThickLine3d::RemovePoint(unsigned int a_uIndex)
{
    if (a_uIndex >= m_vPoints.GetLength())
        return;
    qCLine3d::RemovePoint(a_uIndex);
    m_vfWidth.Remove(a_uIndex);
}

void qCThickLine3d::ComputeBoundingBox(qCBox3& a_rBox) const
{
    if (m_vPoints.GetLength() == 0)
    {
        a_rBox = qCBox3(qCVec3(0.0f), qCVec3(0.0f));
        return;
    }
    for (unsigned int u = 0; u < m_vPoints.GetLength(); ++u)
    {
        // m_vfWidth is public and may be shorter than the points; a point without a width counts
        // as 1.
        float const w = u < m_vfWidth.GetLength() ? m_vfWidth[u] : 1.0f;
        qCBox3 const oCube(m_vPoints[u] - qCVec3(w, w, w), m_vPoints[u] + qCVec3(w, w, w));
        // The first cube replaces whatever the caller's box held; extending it instead would keep
        // the old contents inside the bounds.
        if (u == 0)
            a_rBox = oCube;
        else
            a_rBox.Extend(oCube);
    }
}

float qCThickLine3d::ComputeWidth(qCLine3dPosition const& a_oPosition) const
{
    unsigned int const uCount = m_vfWidth.GetLength();
    if (uCount == 0)
        return 1.0f;
    if (uCount == 1)
        return m_vfWidth[0];
    // At least two widths exist here, so the unsigned subtractions cannot wrap. With three widths,
    // segment 9 becomes 1 and i + 1 stays the last index. The ratio is not clamped, so a value
    // outside 0 to 1 extrapolates.
    unsigned int const i = a_oPosition.m_uSegment < uCount - 1 ? a_oPosition.m_uSegment : uCount - 2;
    float const r = a_oPosition.m_fRatio;
    return (1.0f - r) * m_vfWidth[i] + r * m_vfWidth[i + 1];
}
