// The polyline's bounds, serialization and registration.
#include "Common/Math/qLine3d.h"

#include "Common/Math/qLine3dAdapters.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qValueSerialization.h"

// Makes the polyline known to reflection with three adapters that act on it as a whole, and
// supplies its bounds and the saving and loading of its point list.
qIMPLEMENT_CLASS(qCLine3d);

void qCLine3d::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Line 3D"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_line3d_64_line.png"_qs);
    // The whole line; point and segment adapters go on the aspects an owner gives its lines.
    a_roMetaClass.AddMetaAdapter(*new qCLine3dPick3dAdapter(), nullptr, qIMetaItem::GetNewDynamicId(), "Line3dPick3d"_qs);
    a_roMetaClass.AddMetaAdapter(*new qCLine3dDraw3dAdapter(), nullptr, qIMetaItem::GetNewDynamicId(), "Line3dDraw3d"_qs);
    a_roMetaClass.AddMetaAdapter(*new qCLine3dMove3dAdapter(), nullptr, qIMetaItem::GetNewDynamicId(), "Line3dMove3d"_qs);
}

void qCLine3d::ComputeBoundingBox(qCBox3& a_rBox) const
{
    if (m_vPoints.GetLength() == 0)
    {
        a_rBox = qCBox3(qCVec3(0.0f), qCVec3(0.0f));
        return;
    }
    // Starting from the first point rather than the origin keeps the origin out of the box: points
    // at x = 5 and x = 7 give 5..7, not 0..7.
    a_rBox = qCBox3(m_vPoints[0], m_vPoints[0]);
    for (qCVec3 const& rPoint : m_vPoints)
        a_rBox.Extend(rPoint);
}

bool qCLine3d::Serialize(qISerializer& a_roSerializer)
{
    return qSTSerialize<qCTVector<qCVec3>>::Serialize(a_roSerializer, m_vPoints, "Points");
}
