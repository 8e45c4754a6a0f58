// What the cinematic library's editors share: the filter of methods offered
// to the float delegates of the ramp and noise blocs, and the registration of
// a bloc's reflected attributes.
#pragma once

#include "Common/Kernel/qStr.h"
#include "Common/Reflection/qMetaAttribute.h"

class qIMetaMethod;

// A script method (flag 4) of exactly one native float parameter.
bool qFloatSetterMethodSelector(qIMetaMethod const& a_roMethod);

// Registers a member of a bloc as an attribute of its name. The attributes
// have no fixed ids (the blocs store them by their own Serialize), so they take
// dynamic ones; offsets are measured on a sample, the blocs not being standard
// layout.
template <class T, class C>
qCTMetaAttribute<T>& qCineBlocAddAttribute(qCMetaClass& a_roMetaClass, C const& a_roSample, T const& a_rtMember,
                                           char const* a_szName)
{
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rtMember)
                                                             - reinterpret_cast<char const*>(&a_roSample));
    return qTRegisterAttribute<T>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), qCTStr<char>(a_szName, true, true),
                                  uOffset);
}
