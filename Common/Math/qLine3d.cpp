// The polyline's bounds and registration.
#include "Common/Math/qLine3d.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCLine3d);

void qCLine3d::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Line 3D"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_line3d_64_line.png"_qs);
}

void qCLine3d::ComputeBoundingBox(qCBox3& a_rBox) const
{
    if (m_vPoints.GetLength() == 0)
    {
        a_rBox = qCBox3(qCVec3(0.0f), qCVec3(0.0f));
        return;
    }
    a_rBox = qCBox3(m_vPoints[0], m_vPoints[0]);
    for (qCVec3 const& rPoint : m_vPoints)
        a_rBox.Extend(rPoint);
}

bool qCLine3d::Serialize(qISerializer& a_roSerializer)
{
    return qSTSerialize<qCTVector<qCVec3>>::Serialize(a_roSerializer, m_vPoints, "Points");
}
