// The other bases of the object model: services (run by the service manager
// in priority order), modules (graphics, input, sound, service manager) and
// components (class type 6).
#pragma once

#include "K/KBasic/KNode.h"
#include "K/KCore/IKBaseClass.h"

// Declares the bases for services, modules and components, which answer a type test by checking
// their own identifier and then asking their base. Services and modules both build on the
// updatable base, do nothing when the game is destroyed and report no serialization flags, while
// components derive straight from the serializable base. A service has default bodies throughout,
// so a derived class overrides what it needs; a module has to supply its start, its shutdown and
// both update steps.
class CKUErrorReporting;
struct CKParams;

class IKService : public IKUpdatable, public CSPriorityBaseNode<IKService*>
{
public:
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == eIdentIKService || IKUpdatable::IsKindOfClass(a_uIdent);
    }
    void DestroyGame() override {}
    unsigned GetSerializationFlags() const override { return 0; }

    // Answers 1 by default, the value InitializeModule uses for success, so a service without
    // start-up work need not override it.
    virtual int InitializeService() { return 1; }
    virtual void DestroyService() {}
    virtual void UpdateInitialize() {}
    virtual void UpdateLocalizedData(bool, CKUErrorReporting*) {}
    virtual void DestroyLocalizedData() {}
};

class IKModule : public IKUpdatable
{
public:
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == eIdentIKModule || IKUpdatable::IsKindOfClass(a_uIdent);
    }
    void DestroyGame() override {}
    unsigned GetSerializationFlags() const override { return 0; }

    virtual int InitializeModule(CKParams*) = 0;  // 1 on success
    virtual void DestroyModule() = 0;
    virtual void PreUpdate(IKTime*) = 0;
    virtual void PostUpdate(IKTime*) = 0;
    virtual void UpdateInitialize() {}
    virtual void UpdateLocalizedData(bool, CKUErrorReporting*) {}
    virtual void DestroyLocalizedData() {}
};

class IKComponent : public IKSerializable
{
public:
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == eIdentIKComponent || IKSerializable::IsKindOfClass(a_uIdent);
    }
};
