// The resource base class: a counted, serializable object owned by the
// library of its class and bound to one archive entry; the counted pointer
// and typed reference that code holds; the one loading entry point; the
// scoped lock. A resource is only ever created and destroyed by its library.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Containers/qRefCountPointer.h"
#include "Common/Kernel/qCall.h"
#include "Common/Resource/qArchive.h"
#include "Common/Resource/qResourceRef.h"

class qILibrary;
class qIResource;
class qIResourceEditor;
class qIRscListenerNode;

struct qCRscEvent
{
    enum EKind : unsigned int
    {
        LoadingDone = 0,
        Unloading = 1,
        Reloading = 2,
        Reloaded = 3,
    };
    qIResource* m_pResource = nullptr;
    unsigned int m_uKind = LoadingDone;
};

// The untyped counted pointer libraries fill.
using qCResourcePtr = qCTRefCountPointer<qIResource, qIResource>;

class qIResource : public qIApiObject, public qCRefCountObject, public qCTNodeListNode<qIResource, 0>
{
    qDECLARE_CLASS(qIResource, qIApiObject, 6070)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    enum ELoadState : unsigned int
    {
        NotLoaded = 0,
        Loaded = 1,
    };

    ~qIResource() override = default;

    bool Serialize(qISerializer&) override { return true; }

    void BuildShortName(qCTString<char>& a_rsOut) const override;  // the stream id, or "[dynamic <label>]"
    virtual void Lock() { m_bLocked = true; }
    virtual void InvalidateAllLockFlags() {}
    virtual void ClearSpecificLockFlags(unsigned int) {}
    virtual void Unlock() { m_bLocked = false; }
    virtual void EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const;
    virtual void DumpInfo(qCTString<char>& a_rsOut) const { a_rsOut.Clear(); }
    virtual bool ReinstallAfterHardwareContextRestored();
    virtual void GetDependantResources(qCTVector<qCResourceRef>& a_rvOut) const;
    virtual bool Install() { return true; }
    virtual bool Uninstall() { return true; }
    virtual bool LoadFromEntry() { return false; }
    virtual void FreeRamData() {}
    virtual void LoadDefault() = 0;                 // the class's fallback content; sets default loaded
    virtual void LoadSkipped() { m_bLoadSkipped = true; }
    virtual void Unload();
    virtual bool UsesCooking() const { return false; }
    virtual bool LoadFromCooking(qCTStr<char> const& a_rsPath);   // the object file's content

    bool InstallResource();
    bool UninstallResource(bool a_bContextLost);
    bool LoadResource(bool a_bUseCooking);
    void SetResourceState(ELoadState a_eState) { m_eLoadState = a_eState; }
    ELoadState GetResourceState() const { return m_eLoadState; }
    qCArchiveEntry const& GetArchiveEntry() const { return m_pArchiveEntry ? *m_pArchiveEntry : g_oDynamicEntry; }
    qCTStr<char> GetArchiveId() const;
    qCTStr<char> GetStreamId() const;
    qCTString<char> UiGetArchiveId() const { return qCTString<char>(GetArchiveId()); }
    qCTString<char> UiGetStreamId() const { return qCTString<char>(GetStreamId()); }
    qCTString<char> Ui_GetName() const { return UiGetStreamId(); }
    bool Ui_GetLocked() const { return m_bLocked; }
    void Ui_SetLocked(bool a_bLocked);
    qCResourceRef ComputeResourceRef() const;
    void ForceDiskReload();
    bool IsLocalLoadingThread() const { return false; }
    static bool _CreateCookingFolderIfNeeded(qCTStr<char> const& a_rsPath);

    qCRscRequest m_oRequest;
    bool m_bLocked = false;
    bool m_bDefaultLoaded = false;
    bool m_bLoadSkipped = false;
    ELoadState m_eLoadState = NotLoaded;
    unsigned int m_uInstallState = 0;
    bool m_bContextLost = false;
    // 1: a file resource whose count reaches zero waits in the pending list;
    // any other value keeps it loaded until a flush.
    unsigned int m_uReleasePolicy = 0;
    qCArchiveEntry* m_pArchiveEntry = nullptr;
    qCTCallSafeSignal1<qCRscEvent&> m_oEventSignal;

    void _Notify(unsigned int a_uKind);       // the event signal, with this resource

protected:
    qIResource() = default;
};

// A counted pointer to a loaded resource of class T.
template <class T>
class qCTResourcePtr : public qCResourcePtr
{
public:
    T* Get() const { return static_cast<T*>(m_pObject); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    void FormatValue(qCTString<char>& a_rsOut) const
    {
        if (m_pObject)
            m_pObject->BuildShortName(a_rsOut);
        else
            a_rsOut = "<NULL>"_qs;
    }
};

// The library of a resource class (user data 5486157 of its meta-class).
qILibrary* qFindLibraryFromResourceClass(qIMetaClass const& a_roClass);
// The one entry point: an empty reference releases; any other always ends
// with a resource held (found, loaded, dynamic or default).
void _qLoadResourceByType(qCResourceRef const& a_rRef, qIMetaClass const& a_roClass, qCResourcePtr& a_rPtr,
                          qCRscRequest const* a_pRequest, qIRscListenerNode* a_pNode);
bool _qFindFirstMatchResourceRequest(qCResourceRef const& a_rRef, qIMetaClass const& a_roClass,
                                     qCRscRequest& a_rRequest);

// File extensions (user data 4467238: patterns joined by ';') and the
// editor (user data 107191336) of a resource class.
void RegisterResourceFileExtensions(qIMetaClass& a_roClass, qCTStr<char> const& a_rsPatterns);
qCTString<char> const* TryGetResourceFileExtensions(qIMetaClass const& a_roClass);
void RegisterResourceFileEditor(qIMetaClass& a_roClass, qIResourceEditor* a_pEditor);
void UnregisterResourceFileEditor(qIMetaClass& a_roClass, qIResourceEditor* a_pEditor);
qIResourceEditor* TryGetResourceFileEditor(qIMetaClass const& a_roClass);

// A reference that also holds its resource once loaded.
template <class T>
class qCTResourceRef : public qCResourceRef
{
public:
    qCTResourceRef() : qCResourceRef(qCTRegisterClass<T>::MetaClass()) {}
    qCTResourceRef(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId)
        : qCResourceRef(a_rsArchiveId, a_rsStreamId, qCTRegisterClass<T>::MetaClass())
    {
    }
    qCTResourceRef(qCTResourceRef const&) = default;       // shares the resource: one more count
    ~qCTResourceRef() = default;                            // the pointer releases it
    // The held resource goes first, even when the target is the same; the new
    // one is not loaded until the next Load.
    qCTResourceRef& operator=(qCTResourceRef const& a_rOther) { return operator=(static_cast<qCResourceRef const&>(a_rOther)); }
    qCTResourceRef& operator=(qCResourceRef const& a_rOther)
    {
        m_ptrResource._Set(nullptr);
        qCResourceRef::Set(a_rOther.m_sArchiveId, a_rOther.m_sStreamId, qCTRegisterClass<T>::MetaClass());
        m_bEmpty = a_rOther.m_bEmpty;
        return *this;
    }

    void Load(qCRscRequest const* a_pRequest = nullptr)
    {
        _qLoadResourceByType(*this, *qCTRegisterClass<T>::MetaClass(), m_ptrResource, a_pRequest, nullptr);
    }
    void Unload() { m_ptrResource._Set(nullptr); }
    T* GetResource() const { return m_ptrResource.Get(); }

    qCTResourcePtr<T> m_ptrResource;
};

class qCRscLocker
{
public:
    qCRscLocker() = default;
    explicit qCRscLocker(qIResource* a_pResource) { Lock(a_pResource); }
    ~qCRscLocker() { Unlock(); }
    qCRscLocker(qCRscLocker const&) = delete;
    qCRscLocker& operator=(qCRscLocker const&) = delete;

    void Lock(qIResource* a_pResource)
    {
        Unlock();
        m_pResource = a_pResource;
        Lock();
    }
    void Lock()
    {
        if (m_pResource)
            m_pResource->Lock();
    }
    void Unlock()
    {
        if (m_pResource)
            m_pResource->Unlock();
        m_pResource = nullptr;
    }
    qIResource* operator->() const { return m_pResource; }

    qIResource* m_pResource = nullptr;
};
