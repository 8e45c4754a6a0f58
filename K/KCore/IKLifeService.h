// The life service and its bundles as the object model reaches them. Their
// classes (CKServiceLife, CKBundle) live above this library, in
// K/KServices/KServiceLife: groups attach and detach their hooks through the
// bundle, and the core manager wakes lives and puts them to sleep through the
// life service.
#pragma once

#include "K/KCore/IKModule.h"

class IKLife;

class IKLifeBundle : public IKUpdatable
{
public:
    virtual void AttachLife(IKLife* a_pLife) = 0;  // into the list its asleep bit names
    virtual void DetachLife(IKLife* a_pLife) = 0;  // nothing when it is not there
};

class IKLifeService : public IKService
{
public:
    // Moves a hook between its bundle's lists; the asleep bit and the
    // callbacks follow the service's state.
    virtual void AwakeLife(IKLife* a_pLife, bool a_bAwake, IKLifeBundle* a_pBundle) = 0;
};
