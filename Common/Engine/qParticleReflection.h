// Registration of the particle settings' editor properties: an accessor pair
// with its label, unit and limits, in the order the editor lists them.
#pragma once

#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaProperty.h"

namespace qParticleReflection
{
// a_szAccessors names the pair ("GetX/UiSetX"); a null label leaves the name's.
template <class Owner, class G, class S>
qIMetaProperty& AddProperty(qCMetaClass& a_roMetaClass, char const* a_szAccessors, G a_pGetter, S a_pSetter,
                            char const* a_szLabel, qCUnit const* a_pUnit = nullptr)
{
    qIMetaProperty& roProperty = _qRegisterAccessorProperty<Owner>(
        a_roMetaClass, 0, qCTStr<char>(a_szAccessors, true, true), a_pGetter, a_pSetter);
    if (a_szLabel != nullptr)
        roProperty.SetLabel(qCTStr<char>(a_szLabel, true, true));
    if (a_pUnit != nullptr)
        roProperty.SetUnit(*a_pUnit);
    return roProperty;
}

template <class T>
void AtLeast(qIMetaProperty& a_roProperty, T a_tMin)
{
    a_roProperty.AddConstraint(*new qCTMinMetaConstraint<T>(a_tMin));
}
} // namespace qParticleReflection
