// The registration of the math value types: class ids, display labels and
// the reflected members (attributes at their byte offsets, accessor
// properties, the script-visible methods of qCVec3) with their member ids.
#include "Common/Kernel/qUnit.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qSpherical.h"
#include "Common/Math/qTransform.h"
#include "Common/Math/qVec3f.h"
#include "Common/Math/qVec4.h"
#include "Common/Math/qMathReflection_local.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qTextSerializationAccess.h"

#include <cstddef>

qIMPLEMENT_CLASS(qCVec2);
qIMPLEMENT_CLASS(qCVec3);
qIMPLEMENT_CLASS(qCVec3f);
qIMPLEMENT_CLASS(qCVec4);
qIMPLEMENT_CLASS(qCMatrix4);
qIMPLEMENT_CLASS(qCTransform);
qIMPLEMENT_CLASS(qCQuaternion);
qIMPLEMENT_CLASS(qCSpherical);
qIMPLEMENT_CLASS(qCCylindrical);


void qCVec2::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    _qAddFloatAttribute(a_roMetaClass, 239195120, "m_fX", offsetof(qCVec2, m_fX), "X");
    _qAddFloatAttribute(a_roMetaClass, 239195121, "m_fY", offsetof(qCVec2, m_fY), "Y");
}

void qCVec3::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("3D vector"_qs);
    // The mark of classes that offer methods to scripts, set before the methods.
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    // Getters and setters share member ids: lookups answer the getter, registered first.
    qTRegisterMethod(a_roMetaClass, &qCVec3::GetX, 23393687, "GetX"_qs);
    qTRegisterMethod(a_roMetaClass, &qCVec3::GetY, 23393706, "GetY"_qs);
    qTRegisterMethod(a_roMetaClass, &qCVec3::GetZ, 23393708, "GetZ"_qs);
    qTRegisterMethod(a_roMetaClass, &qCVec3::SetX, 23393687, "SetX"_qs, "X"_qs);
    qTRegisterMethod(a_roMetaClass, &qCVec3::SetY, 23393706, "SetY"_qs, "Y"_qs);
    qTRegisterMethod(a_roMetaClass, &qCVec3::SetZ, 23393708, "SetZ"_qs, "Z"_qs);
    qTRegisterMethod(a_roMetaClass, &qCVec3::GetNorm, 23393709, "GetNorm"_qs);
    a_roMetaClass.AddMetaAdapter(*new qCTMetaAdapterImpl<qITextSerializationAccess, qCMetaFieldsTextSerializationAccess>(),
                                 nullptr, 0, qCTStr<char>());
}

void qCVec3f::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    _qAddProperty<qCVec3f, &qCVec3f::_GetX, &qCVec3f::_SetX>(a_roMetaClass, 6559016, "_GetX/_SetX", "X");
    _qAddProperty<qCVec3f, &qCVec3f::_GetY, &qCVec3f::_SetY>(a_roMetaClass, 6559017, "_GetY/_SetY", "Y");
    // "ZY" is the label the editor has always shown for the z lane.
    _qAddProperty<qCVec3f, &qCVec3f::_GetZ, &qCVec3f::_SetZ>(a_roMetaClass, 6559018, "_GetZ/_SetZ", "ZY");
}

void qCVec4::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Vec4"_qs);
    _qAddFloatAttribute(a_roMetaClass, 41876562, "m_fX", offsetof(qCVec4, m_fX), "X");
    _qAddFloatAttribute(a_roMetaClass, 41876563, "m_fY", offsetof(qCVec4, m_fY), "Y");
    _qAddFloatAttribute(a_roMetaClass, 41876564, "m_fZ", offsetof(qCVec4, m_fZ), "Z");
    _qAddFloatAttribute(a_roMetaClass, 41876565, "m_fW", offsetof(qCVec4, m_fW), "W");
}

void qCQuaternion::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Quaternion"_qs);
    // The editor shows and edits a rotation as Euler angles.
    _qAddProperty<qCQuaternion, &qCQuaternion::Ui_ComputeEuler, &qCQuaternion::SetFromEuler>(
        a_roMetaClass, 22084611, "Ui_ComputeEuler/SetFromEuler", "Angles")
        .SetUnit(qCUnit::Rad);
}

void qCSpherical::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Spherical"_qs);
    _qAddFloatAttribute(a_roMetaClass, 1882846, "m_fLongitude", offsetof(qCSpherical, m_fLongitude), "Longitude")
        .SetUnit(qCUnit::Rad);
    _qAddFloatAttribute(a_roMetaClass, 1882847, "m_fLatitude", offsetof(qCSpherical, m_fLatitude), "Latitude")
        .SetUnit(qCUnit::Rad);
    _qAddFloatAttribute(a_roMetaClass, 1882848, "m_fRadius", offsetof(qCSpherical, m_fRadius), "Radius").SetUnit(qCUnit::M);
}

void qCCylindrical::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Cylindrical"_qs);
    _qAddFloatAttribute(a_roMetaClass, 1882852, "m_fLongitude", offsetof(qCCylindrical, m_fLongitude), "Longitude")
        .SetUnit(qCUnit::Rad);
    _qAddFloatAttribute(a_roMetaClass, 1882853, "m_fHeight", offsetof(qCCylindrical, m_fHeight), "Height").SetUnit(qCUnit::M);
    _qAddFloatAttribute(a_roMetaClass, 1882854, "m_fRadius", offsetof(qCCylindrical, m_fRadius), "Radius").SetUnit(qCUnit::M);
}
