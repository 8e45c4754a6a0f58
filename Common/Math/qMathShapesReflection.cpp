// The registration of the integer pairs, rectangles, small value types, boxes
// and bounding shapes: class ids, labels and members with their member ids.
#include "Common/Math/qFloatInterval.h"
#include "Common/Math/qMathReflection_local.h"
#include "Common/Math/qRect.h"
#include "Common/Math/qShapes.h"
#include "Common/Math/qTriBool.h"
#include "Common/Reflection/qMetaConstraint.h"

#include <cfloat>
#include <cstddef>

// Registers the math value types with the reflection system, so that their members can be reached
// by id, name and label. Each StaticConstructor fills the qCMetaClass it is given. A member is
// added either as an attribute, found by its byte offset in the object, or as a property, reached
// through a getter and a setter passed as template arguments. Constraints and flags are set on the
// object that the add call returns. Types, names and offsets are written by hand, so a changed
// field needs the matching change here.
qIMPLEMENT_CLASS(qCInt2);
qIMPLEMENT_CLASS(qCUInt2);
qIMPLEMENT_CLASS(qCIntRect);
qIMPLEMENT_CLASS(qCUIntRect);
qIMPLEMENT_CLASS(qCFloatRect);
qIMPLEMENT_CLASS(qCTriBool);
qIMPLEMENT_CLASS(qCFloatInterval);
qIMPLEMENT_CLASS(qCBox3);
qIMPLEMENT_CLASS(qCOBox3);
qIMPLEMENT_CLASS(qCSphere);
qIMPLEMENT_CLASS(qCCone);
qIMPLEMENT_CLASS(qCCylinder);

// offsetof gives only the place of the field, while the template argument says how the bytes there
// are typed. The compiler does not compare that argument with the field's declaration, so the two
// must be changed together.
void qCInt2::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    _qAddAttribute<int>(a_roMetaClass, 6558920, "m_iX", offsetof(qCInt2, m_iX), "X");
    _qAddAttribute<int>(a_roMetaClass, 6558921, "m_iY", offsetof(qCInt2, m_iY), "Y");
}

void qCUInt2::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    _qAddAttribute<unsigned int>(a_roMetaClass, 1882859, "m_uX", offsetof(qCUInt2, m_uX), "X");
    _qAddAttribute<unsigned int>(a_roMetaClass, 1882860, "m_uY", offsetof(qCUInt2, m_uY), "Y");
}

// The rectangle is registered as a corner and a size, not as two corners, so a new top left alone
// moves it and leaves its size as it was.
void qCIntRect::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    _qAddAttribute<qCInt2>(a_roMetaClass, 1882838, "m_i2TopLeft", offsetof(qCIntRect, m_i2TopLeft), "Top left");
    _qAddAttribute<qCInt2>(a_roMetaClass, 1882839, "m_i2Size", offsetof(qCIntRect, m_i2Size), "Size");
}

void qCUIntRect::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Registered with the signed pair type, as stored data and the editor have always seen them.
    _qAddAttribute<qCInt2>(a_roMetaClass, 188847, "m_u2TopLeft", offsetof(qCUIntRect, m_u2TopLeft), "Top left");
    // The template argument alone decides the registered type. Changing it would change what users
    // of the meta class see, even with id, name and offset untouched.
    _qAddAttribute<qCInt2>(a_roMetaClass, 188848, "m_u2Size", offsetof(qCUIntRect, m_u2Size), "Size");
}

void qCFloatRect::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    _qAddAttribute<qCVec2>(a_roMetaClass, 239193947, "m_v2TopLeft", offsetof(qCFloatRect, m_v2TopLeft), "Left / Top");
    _qAddAttribute<qCVec2>(a_roMetaClass, 239193948, "m_v2Size", offsetof(qCFloatRect, m_v2Size), "Size");
    // The opposite corner has no attribute of its own and no offset here: reads and writes go
    // through the accessor pair, beside the two stored members above.
    _qAddProperty<qCFloatRect, &qCFloatRect::GetBottomRight, &qCFloatRect::Ui_SetBootomRight>(
        a_roMetaClass, 239193949, "GetBottomRight/Ui_SetBootomRight", "Right / Bottom");
}

// No field is registered, only three accessor pairs over the same object. Code that walks the
// members therefore sees three views of one state, not three independent values.
void qCTriBool::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    _qAddProperty<qCTriBool, &qCTriBool::UiGetIsDefault, &qCTriBool::UiSetIsDefault>(
        a_roMetaClass, 95516097, "UiGetIsDefault/UiSetIsDefault", "Default");
    _qAddProperty<qCTriBool, &qCTriBool::UiGetIsTrue, &qCTriBool::UiSetIsTrue>(a_roMetaClass, 95516141,
                                                                                    "UiGetIsTrue/UiSetIsTrue", "True");
    _qAddProperty<qCTriBool, &qCTriBool::UiGetIsFalse, &qCTriBool::UiSetIsFalse>(a_roMetaClass, 95516143,
                                                                                      "UiGetIsFalse/UiSetIsFalse", "False");
}

// Min and max are attributes read in place. Center and extent are offered on top of them as
// properties, first as whole vectors and then per axis, so one box can be reached through several
// members.
void qCBox3::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    _qAddAttribute<qCVec3>(a_roMetaClass, 42244371, "m_v3Min", offsetof(qCBox3, m_v3Min), "Min");
    _qAddAttribute<qCVec3>(a_roMetaClass, 42244372, "m_v3Max", offsetof(qCBox3, m_v3Max), "Max");
    _qAddProperty<qCBox3, &qCBox3::GetCenter, &qCBox3::SetCenter>(a_roMetaClass, 42244373, "GetCenter/SetCenter",
                                                                         "Center");
    _qAddProperty<qCBox3, &qCBox3::GetExtent, &qCBox3::SetExtent>(a_roMetaClass, 42244374, "GetExtent/SetExtent",
                                                                         "Extent");
    // The per-axis forms go without the default member flag.
    qIMetaProperty* const apAxes[] = {
        &_qAddProperty<qCBox3, &qCBox3::GetCenterX, &qCBox3::SetCenterX>(a_roMetaClass, 42244409,
                                                                               "GetCenterX/SetCenterX", "CenterX"),
        &_qAddProperty<qCBox3, &qCBox3::GetCenterY, &qCBox3::SetCenterY>(a_roMetaClass, 42244439,
                                                                               "GetCenterY/SetCenterY", "CenterY"),
        &_qAddProperty<qCBox3, &qCBox3::GetCenterZ, &qCBox3::SetCenterZ>(a_roMetaClass, 42244440,
                                                                               "GetCenterZ/SetCenterZ", "CenterZ"),
        &_qAddProperty<qCBox3, &qCBox3::GetExtentX, &qCBox3::SetExtentX>(a_roMetaClass, 42244459,
                                                                               "GetExtentX/SetExtentX", "ExtentX"),
        &_qAddProperty<qCBox3, &qCBox3::GetExtentY, &qCBox3::SetExtentY>(a_roMetaClass, 42244460,
                                                                               "GetExtentY/SetExtentY", "ExtentY"),
        &_qAddProperty<qCBox3, &qCBox3::GetExtentZ, &qCBox3::SetExtentZ>(a_roMetaClass, 42244461,
                                                                               "GetExtentZ/SetExtentZ", "ExtentZ"),
    };
    // The array keeps the address of each object returned by _qAddProperty, so the flag can be
    // cleared in one pass. A further per-axis property belongs in the array too, or it would keep
    // the flag; the array's size adjusts itself.
    for (qIMetaProperty* p : apAxes)
        p->SetFlag(qIMetaItem::c_uFlagOption1, false);
}

// The labels differ from what the members hold: the whole box is shown as "Size" and the full 4x4
// matrix as "Orientation".
void qCOBox3::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    _qAddAttribute<qCBox3>(a_roMetaClass, 136358910, "m_b3Box", offsetof(qCOBox3, m_b3Box), "Size");
    _qAddAttribute<qCMatrix4>(a_roMetaClass, 136358917, "m_m4Transform", offsetof(qCOBox3, m_m4Transform), "Orientation");
}

void qCSphere::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Sphere"_qs);
    _qAddAttribute<qCVec3>(a_roMetaClass, 1882831, "m_v3Center", offsetof(qCSphere, m_v3Center), "Center");
    // The radius goes through its accessors instead of an offset, so a write by way of reflection
    // runs SetRadius, just as a call from code does.
    _qAddProperty<qCSphere, &qCSphere::GetRadius, &qCSphere::SetRadius>(a_roMetaClass, 1882832, "GetRadius/SetRadius",
                                                                              "Radius");
}

void qCCone::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Cone"_qs);
    _qAddAttribute<qCVec3>(a_roMetaClass, 932, "m_v3Apex", offsetof(qCCone, m_v3Apex), "Apex");
    _qAddProperty<qCCone, &qCCone::Ui_GetAt, &qCCone::Ui_SetAt>(a_roMetaClass, 933, "Ui_GetAt/Ui_SetAt", "At");
    // Zero is still an accepted height, as the constraint sets a lower bound of 0.0f and no upper
    // one.
    _qAddAttribute<float>(a_roMetaClass, 934, "m_fHeight", offsetof(qCCone, m_fHeight), "Height")
        .AddConstraint(*new qCTMinMetaConstraint<float>(0.0f));
    // Short of a right angle, so the cone keeps a finite base.
    _qAddAttribute<float>(a_roMetaClass, 935, "m_fHalfAngle", offsetof(qCCone, m_fHalfAngle), "Half angle")
        .AddConstraint(*new qCTClampMetaConstraint<float>(0.0f, 1.4707963f));
}

// All four members are plain attributes with a null label and no constraint, so unlike the cone's
// height and half angle, these values carry no range in the meta data.
void qCCylinder::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    _qAddAttribute<qCVec3>(a_roMetaClass, 42244381, "m_v3Center", offsetof(qCCylinder, m_v3Center), nullptr);
    _qAddAttribute<float>(a_roMetaClass, 42244382, "m_fRadius", offsetof(qCCylinder, m_fRadius), nullptr);
    _qAddAttribute<float>(a_roMetaClass, 42244383, "m_fTop", offsetof(qCCylinder, m_fTop), nullptr);
    _qAddAttribute<float>(a_roMetaClass, 42244384, "m_fBottom", offsetof(qCCylinder, m_fBottom), nullptr);
}
