// An owned variant holding a copy of a value: what a reflected write takes.
#pragma once

#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qVariant.h"

template <class T>
qCVariant qTOwnedVariant(T const& a_rtValue)
{
    qCVariant oVariant;
    qIMetaType const& roType = *qTGetMetaType<T>();
    oVariant.Construct(roType.CopyCreateObject(&a_rtValue), roType, true);
    return oVariant;
}
