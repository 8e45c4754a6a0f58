// The registration of the math value types: class ids, display labels and
// the reflected members (attributes at their byte offsets, accessor
// properties, the script-visible methods of qCVec3) with their member ids.
#include "Common/Kernel/qUnit.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qSpherical.h"
#include "Common/Math/qTransform.h"
#include "Common/Math/qVec3f.h"
#include "Common/Math/qVec4.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qVariant.h"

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

namespace
{
template <class V> qIMetaType const* _qMetaTypeOf()
{
    if constexpr (qTNativeClassId<V> != 0)
        return qTGetNativeMetaClass<V>();
    else
        return qCTRegisterClass<V>::MetaClass();
}

// A float attribute of a class, at its byte offset.
qIMetaAttribute& _qAddFloatAttribute(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName,
                                     std::size_t a_uOffset, char const* a_szLabel)
{
    qIMetaAttribute* const pAttribute = new qIMetaAttribute();
    pAttribute->SetType(_qMetaTypeOf<float>());
    __qRegisterAttribute(0, a_roMetaClass, *pAttribute, a_uId, qCTStr<char>(a_szName, true, true), g_sCurrentCategory,
                         static_cast<unsigned long>(a_uOffset));
    pAttribute->SetLabel(qCTStr<char>(a_szLabel, true, true));
    return *pAttribute;
}

// A property behind a getter returning V and a setter taking V: reads give
// an owned copy of the getter's value, writes call the setter.
template <class C, class V, auto Get, auto Set>
class qCTMathProperty : public qIMetaProperty
{
public:
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return true; }
    void _GetValue(void* a_pObject, qCVariant& a_roOut, unsigned int, unsigned int) const override
    {
        V const tValue = (static_cast<C const*>(a_pObject)->*Get)();
        qIMetaType const& roType = *_qMetaTypeOf<V>();
        a_roOut.Construct(roType.CopyCreateObject(&tValue), roType, true);
    }
    void _SetValue(void* a_pObject, qCVariant const& a_roValue, unsigned int, unsigned int) const override
    {
        (static_cast<C*>(a_pObject)->*Set)(a_roValue.GetValue<V>());
    }
};

template <class C, class V, auto Get, auto Set>
qIMetaProperty& _qAddProperty(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName, char const* a_szLabel)
{
    qIMetaProperty* const pProperty = new qCTMathProperty<C, V, Get, Set>();
    pProperty->SetType(_qMetaTypeOf<V>());
    __qRegisterProperty(0, a_roMetaClass, *pProperty, a_uId, qCTStr<char>(a_szName, true, true), g_sCurrentCategory);
    pProperty->SetLabel(qCTStr<char>(a_szLabel, true, true));
    return *pProperty;
}

// A script method described by its name and its single argument's name, if any.
void _qAddMethod(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName, char const* a_szArgument)
{
    qIMetaMethod* const pMethod = new qIMetaMethod();
    if (a_szArgument)
        pMethod->AddArgument();
    qCTStr<char> const sNone;
    __qRegisterMethod(0, *pMethod, a_uId, qCTStr<char>(a_szName, true, true),
                      a_szArgument ? qCTStr<char>(a_szArgument, true, true) : sNone, sNone, sNone, sNone,
                      a_szArgument ? 1u : 0u);
    a_roMetaClass.RegisterMethod(*pMethod);
}
} // namespace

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
    _qAddMethod(a_roMetaClass, 23393687, "GetX", nullptr);
    _qAddMethod(a_roMetaClass, 23393706, "GetY", nullptr);
    _qAddMethod(a_roMetaClass, 23393708, "GetZ", nullptr);
    _qAddMethod(a_roMetaClass, 23393687, "SetX", "X");
    _qAddMethod(a_roMetaClass, 23393706, "SetY", "Y");
    _qAddMethod(a_roMetaClass, 23393708, "SetZ", "Z");
    _qAddMethod(a_roMetaClass, 23393709, "GetNorm", nullptr);
}

void qCVec3f::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    _qAddProperty<qCVec3f, float, &qCVec3f::_GetX, &qCVec3f::_SetX>(a_roMetaClass, 6559016, "_GetX/_SetX", "X");
    _qAddProperty<qCVec3f, float, &qCVec3f::_GetY, &qCVec3f::_SetY>(a_roMetaClass, 6559017, "_GetY/_SetY", "Y");
    // "ZY" is the label the editor has always shown for the z lane.
    _qAddProperty<qCVec3f, float, &qCVec3f::_GetZ, &qCVec3f::_SetZ>(a_roMetaClass, 6559018, "_GetZ/_SetZ", "ZY");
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
    _qAddProperty<qCQuaternion, qCVec3, &qCQuaternion::Ui_ComputeEuler, &qCQuaternion::SetFromEuler>(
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
