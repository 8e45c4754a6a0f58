// The line and ramp test objects.
#include "Common/Game/qRampLineTestGo.h"

#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaProperty.h"

// Registers three test classes with the reflection system and fills each new object with default
// content. Each StaticConstructor gives its metaclass a label, a version and the members it shows;
// the two ramp classes do this through one shared template, which publishes the same ramp twice,
// by offset and by accessor. The constructors then set the line or the two ramp keys.
qIMPLEMENT_CLASS(qCLine3dTestGo);
qIMPLEMENT_CLASS(qCColorRampTestGo);
qIMPLEMENT_CLASS(qCFloatRampTestGo);

namespace qRampLineTestLocal
{
// C is the object class and R its ramp type. C must be default constructible and have m_oRamp,
// GetRamp and SetRamp.
template <class C, class R>
void RegisterRamp(qCMetaClass& a_roMetaClass, qCTStr<char> const& a_rsLabel, unsigned int a_uAttribute,
                  unsigned int a_uProperty)
{
    a_roMetaClass.SetLabel(a_rsLabel);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // A throwaway instance, from which the offset of m_oRamp is taken.
    C const o;
    qTRegisterAttribute<R>(a_roMetaClass, a_uAttribute, "m_oRamp"_qs, qLogicGoOffset(o, o.m_oRamp)).SetLabel("Attribute"_qs);
    // GetRamp and SetRamp come from the template base, so their addresses are pointers to members
    // of that base; the casts turn them into members of C.
    _qRegisterAccessorProperty<C>(a_roMetaClass, a_uProperty, "GetRamp/SetRamp"_qs,
                                  static_cast<R const& (C::*)() const>(&C::GetRamp),
                                  static_cast<void (C::*)(R const&)>(&C::SetRamp))
        .SetLabel("Property"_qs);
}
} // namespace qRampLineTestLocal

void qCLine3dTestGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("3D line test"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qCLine3dTestGo const o;
    qTRegisterAttribute<qCLine3d>(a_roMetaClass, 239196723, "m_oWorldLine"_qs, qLogicGoOffset(o, o.m_oWorldLine));
}

qCLine3dTestGo::qCLine3dTestGo() { m_oWorldLine.SetAsCircle(1.0f, 10, qCMatrix4::Identity, false); }

bool qCLine3dTestGo::Serialize(qISerializer& a_roSerializer)
{
    // The base part goes first both ways, and a failure there leaves the line untouched.
    return qCPosRotGo::Serialize(a_roSerializer) && m_oWorldLine.Serialize(a_roSerializer);
}

void qCColorRampTestGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qRampLineTestLocal::RegisterRamp<qCColorRampTestGo, qCColorRamp>(a_roMetaClass, "Color ramp test"_qs, 955, 956);
}

qCColorRampTestGo::qCColorRampTestGo()
{
    m_oRamp.SetOrInsertAt(0.0f, qCColor(0.0f, 0.0f, 0.5f, 1.0f));
    m_oRamp.SetOrInsertAt(1.0f, qCColor(1.0f, 0.6f, 0.0f, 1.0f));
}

void qCFloatRampTestGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qRampLineTestLocal::RegisterRamp<qCFloatRampTestGo, qCFloatRamp>(a_roMetaClass, "Float ramp test"_qs, 958, 959);
}

qCFloatRampTestGo::qCFloatRampTestGo()
{
    m_oRamp.SetOrInsertAt(0.0f, 0.2f);
    m_oRamp.SetOrInsertAt(1.0f, 0.9f);
}
