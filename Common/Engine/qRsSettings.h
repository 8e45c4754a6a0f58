// Runtime settings: a stored settings object knows which runtime class to
// create; a group owns a list of settings and tells its owner when the list
// or a value changes; a pool holds the runtimes made from one group, in the
// group's order, kept (with their state) while the classes still match.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qGlobalList.h"
#include "Common/Reflection/qAccess.h"
#include "Common/Serialization/qSerializable.h"

class qIRsSettings;
class qIRsRuntime;
class qCRsRuntimePool;

class qIRsSettingsListener
{
public:
    virtual ~qIRsSettingsListener() = default;
    virtual void DeleteSetting(qIRsSettings& a_roSettings) = 0;
    virtual void CloneSetting(qIRsSettings& a_roSettings) = 0;
    virtual void SettingValueModified(qIRsSettings& a_roSettings) = 0;
};

class qIRsSettings : public qISerializable
{
    qDECLARE_CLASS(qIRsSettings, qISerializable, 79609644)

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    virtual qIMetaClass* GetRuntimeClass() const = 0;

    // A new runtime of GetRuntimeClass() holding these settings; null when
    // the class cannot be created.
    qIRsRuntime* CreateRuntimeInstance() const;
    void NotifyValueModified();              // tells the listener, when there is one

    qIRsSettingsListener* m_pListener = nullptr;   // the group, once loaded into one

protected:
    qIRsSettings() = default;
    qIRsSettings(qIRsSettings const&) = delete;
};

class qIRsRuntime
{
    qDECLARE_VIRTUAL_CLASS(qIRsRuntime, qCNullClass, 79610352)

public:
    virtual unsigned int GetClassId() const { return c_uClassId; }
    virtual ~qIRsRuntime() = default;
    virtual void OnSettingsChanged() {}

    void SetSettings(qIRsSettings const& a_roSettings);   // then OnSettingsChanged
    qIRsSettings const* GetSettings() const { return m_pSettings; }

    qIRsSettings const* m_pSettings = nullptr;

protected:
    qIRsRuntime() = default;
    qIRsRuntime(qIRsRuntime const&) = delete;
};

class qIRsRuntimeTraverser
{
public:
    virtual ~qIRsRuntimeTraverser() = default;
    virtual bool Traverse(qIRsRuntime& a_roRuntime) = 0;   // false stops the traversal
};

// Owns its settings. Stored as the settings vector, each an object pointer.
class qIRsSettingsGroup : public qISerializable, public qIRsSettingsListener
{
    qDECLARE_CLASS(qIRsSettingsGroup, qISerializable, 79610629)

public:
    // The settings list, reflected as "Settings list"; the serializable's label.
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    ~qIRsSettingsGroup() override;
    // Reading destroys the settings held, then takes the stored ones; a
    // failed read destroys what it read.
    bool Serialize(qISerializer& a_roSerializer) override;
    virtual void _GroupSlot() = 0;           // the typed group's own

    void AddSetting(qIRsSettings& a_roSettings);        // owned from now on, then the callback
    // Settings the group does not hold are left alone.
    void DeleteSetting(qIRsSettings& a_roSettings) override;
    void CloneSetting(qIRsSettings& a_roSettings) override;   // a deep copy appended
    void SettingValueModified(qIRsSettings&) override { _SettingsListModified(); }
    void _SettingsListModified();
    void Clear();                                       // destroys every settings object
    void SynchronizeRuntimePool(qCRsRuntimePool& a_roPool) const;

    qCTCall1<qIRsSettingsGroup&> m_oOnChanged;
    qCTVector<qIRsSettings*> m_vpSettings;

protected:
    qIRsSettingsGroup() = default;
    qIRsSettingsGroup(qIRsSettingsGroup const&) = delete;
    qIRsSettingsGroup& operator=(qIRsSettingsGroup const&) = delete;   // a group owns its settings alone
};

class qCRsRuntimePool
{
public:
    qCRsRuntimePool() = default;
    qCRsRuntimePool(qCRsRuntimePool const&) = delete;
    qCRsRuntimePool& operator=(qCRsRuntimePool const&) = delete;
    virtual ~qCRsRuntimePool() { Clear(); }
    virtual void RuntimeAdd(qIRsRuntime&) {}
    virtual void RuntimeRemove(qIRsRuntime&) {}

    void Add(qIRsRuntime& a_roRuntime);                 // RuntimeAdd, then appended
    void RemoveAndDelete(qIRsRuntime& a_roRuntime);     // the first occurrence
    void Clear();
    bool TraverseRuntimes(qIRsRuntimeTraverser& a_roTraverser);

    qCTVector<qIRsRuntime*> m_vpRuntimes;               // owned, in the group's order
};

// The reflected base of resource actions. Every action is on one
// process-wide list while it exists; the program itself defines none.
class qIResourceAction : public qIAccess, public qCTGlobalListNode<qIResourceAction, 0>
{
    qDECLARE_CLASS(qIResourceAction, qIAccess, 116414615)

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    ~qIResourceAction() override { _Unregister(); }

protected:
    qIResourceAction() { _Register(); }
    qIResourceAction(qIResourceAction const&) = delete;
};
