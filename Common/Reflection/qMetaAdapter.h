// Adapter templates: an implementation of an access interface (API) attached
// to a meta-type or a field under an aspect. The adapter part comes first,
// the interface object second; GetApiPtr answers the interface object.
#pragma once

#include "Common/Reflection/qRegisterClass.h"

template <class Api>
class qITMetaAdapter : public qIMetaAdapter
{
public:
    qIMetaClass const* GetApiMetaClass() const override { return qCTRegisterClass<Api>::ms_pMetaClass; }
};

template <class Api, class Impl>
class qITMetaAdapterImpl : public qITMetaAdapter<Api>, public Impl
{
};

template <class Api, class Impl>
class qCTMetaAdapterImpl : public qITMetaAdapterImpl<Api, Impl>
{
public:
    void* GetApiPtr() const override
    {
        return static_cast<Api*>(const_cast<Impl*>(static_cast<Impl const*>(this)));
    }
};
