// Libraries: one per resource class, owner of every resource of that class.
// A library finds a loaded resource for a reference, loads new ones from
// archive entries, makes dynamic ones, supplies the default resource, keeps
// released resources until a flush and destroys them. The library manager
// registers, sorts and flushes all libraries. Main thread only.
#pragma once

#include "Common/Kernel/qFreeAllocator.h"
#include "Common/Kernel/qGlobalList.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Resource/qResource.h"

class qCArchiveManager;

struct EHardwareRessourceContext
{
    enum Type : unsigned int
    {
        None = 0,
        Graphics = 1,       // every GPU resource library
    };
};

// The file resources of one library by the hash of their ids: open
// addressing with linear probing, at most half full, removal by shifting back.
// Of several resources with matching ids, the one added last is found, as the
// newest-first file list would give it: slots of one hash lie newest first
// along their run, so a look-up stops at its first match.
class qCLibraryFileIndex
{
public:
    static constexpr unsigned int c_uInlineName = 24;

    // One cache line holding what a look-up compares: request word, archive,
    // the stream id's length and its first characters (A-Z as a-z, zeros
    // after the end). The id's text elsewhere is read only for characters
    // past those, so a hit on a short name costs one line of the table.
    struct alignas(64) qSSlot
    {
        unsigned int m_uHash;
        unsigned int m_uSequence;
        qIResource* m_pResource;            // null: empty
        qCArchive const* m_pArchive;
        char const* m_szStreamId;           // the entry's name, which never changes while listed
        unsigned int m_uStreamLength;
        qCRscRequest m_oRequest;
        char m_acStreamStart[c_uInlineName];

        // Whether the slot's stream id is a_rsStreamId without regard to A-Z
        // case; a_pStart holds a_rsStreamId's first characters as FoldStart gives them.
        bool HasStreamId(qCTStr<char> const& a_rsStreamId, char const* a_pStart) const;
    };
    static void FoldStart(qCTStr<char> const& a_rsText, char* a_pOut);   // c_uInlineName bytes

    void Add(unsigned int a_uHash, qIResource& a_roResource);
    void Remove(unsigned int a_uHash, qIResource const& a_roResource);
    // The last added resource with the hash whose slot a_rMatch accepts.
    template <class Match>
    qIResource* Find(unsigned int a_uHash, Match const& a_rMatch) const
    {
        if (m_vSlots.GetLength() == 0)
            return nullptr;
        unsigned int const uMask = m_vSlots.GetLength() - 1;
        for (unsigned int u = a_uHash & uMask;; u = (u + 1) & uMask)
        {
            qSSlot const& rSlot = m_vSlots[u];
            if (!rSlot.m_pResource)
                return nullptr;
            if (rSlot.m_uHash != a_uHash)
                continue;
            // The caller takes a counted pointer to what is found: its line is
            // fetched while the ids are compared.
            __builtin_prefetch(rSlot.m_pResource, 1);
            if (a_rMatch(rSlot))
                return rSlot.m_pResource;
        }
    }
    void Clear();
    unsigned int GetCount() const { return m_uCount; }

private:
    void _Grow();
    void _Place(qSSlot a_oSlot);

    qCTVector<qSSlot> m_vSlots;             // a power of two, or empty
    unsigned int m_uCount = 0;
    unsigned int m_uSequence = 0;
};

class qILibrary : public qIRefCountOwner, public qCTGlobalListNode<qILibrary, 0>
{
public:
    typedef qCTNodeList<qIResource, 0> tResourceList;

    void ObjectRefCountReachedZero(qCRefCountObject& a_rObject) override;
    virtual ~qILibrary();
    virtual qIMetaClass* GetResourceMetaClass() const = 0;
    virtual void RequestResource(qCResourceRef const& a_rRef, qCRscRequest const& a_rRequest, qCResourcePtr& a_rPtr,
                                 qIRscListenerNode* a_pNode) = 0;
    virtual qCRscRequest GetDefaultRscRequest() const = 0;
    virtual qIResource* _CreateResource() = 0;         // counted by this library
    virtual void _DestroyResource(qIResource& a_roResource) = 0;

    // The first file resource with the same request word and the same ids,
    // ignoring case; a '\\' in the stream id is read as '/'.
    qIResource* FindResource(qCResourceRef const& a_rRef, qCRscRequest const& a_rRequest) const;
    void _RequestResource(qCResourceRef const& a_rRef, qCRscRequest const& a_rRequest, qCResourcePtr& a_rPtr,
                          qIRscListenerNode* a_pNode);
    void _RequestResource(qCArchive& a_roArchive, qCResourceRef const& a_rRef, qCRscRequest const& a_rRequest,
                          qCResourcePtr& a_rPtr, qIRscListenerNode* a_pNode);
    qIResource* LoadAndReturnDefaultRessource();       // made on first use

    bool FlushFileResource(qIResource& a_roResource);  // only at count 0
    unsigned int FlushFileResources();
    // Destroys the pending resources nobody holds; one whose count came back
    // above 0 returns to its list.
    unsigned int FlushPendingResources();
    void Clear();                                      // every file and dynamic resource
    void _UninstallUnloadDestroyResource(qIResource& a_roResource);

    void ReloadResource(qCResourceRef const& a_rRef);
    void ReloadResource(qIResource& a_roResource);
    void ReloadAll();
    void UninstallUnloadAll(qCTVector<qIResource*>& a_rvOut);
    void ReloadInstall(qCTVector<qIResource*> const& a_rvResources);
    void HardwareContextLost();
    void HardwareContextRestored();

    void Dump(bool) {}
    void DumpCSV(qCTString<char>& a_rsOut) const;
    void _InstallResourceNow(qIResource& a_roResource);
    void _UnInstallResourceNow(qIResource& a_roResource) { a_roResource.UninstallResource(false); }
    void _AddResourceToInstall(qIResource& a_roResource) { _InstallResourceNow(a_roResource); }
    static void ProcessPendingAsyncInstalls() {}
    static void ProcessPendingAsyncNotifs() {}

    EHardwareRessourceContext::Type m_eHardwareContext = EHardwareRessourceContext::None;
    unsigned int m_uPriority = 1;
    qCResourceRef m_oDefaultRef;
    qIResource* m_pDefaultResource = nullptr;
    tResourceList m_lFileResources;                    // newest first
    qCLibraryFileIndex m_oFileIndex;
    tResourceList m_lDynamicResources;
    tResourceList m_lPendingResources;

    static unsigned int ms_uInternalUnnamedResourceCounter;

protected:
    qILibrary() { _Register(); }

    static unsigned int _ComputeIdsHash(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId);

private:
    bool _UseCooking(qIResource const& a_roResource, qCRscRequest const& a_rRequest) const;
    // The file list and its index change together.
    void _AddFileResource(qIResource& a_roResource);
    void _RemoveFileResource(qIResource& a_roResource);
};

// The library of resource class T, its resources taken from one fixed-size pool.
template <class T>
class qCTLibrary : public qILibrary
{
public:
    qCTLibrary() : m_oPool(sizeof(T)) {}
    ~qCTLibrary() override
    {
        Clear();
        while (!m_lPendingResources.IsEmpty())
            _UninstallUnloadDestroyResource(*m_lPendingResources.RemoveFirst());
    }

    qIMetaClass* GetResourceMetaClass() const override { return qCTRegisterClass<T>::MetaClass(); }
    void RequestResource(qCResourceRef const& a_rRef, qCRscRequest const& a_rRequest, qCResourcePtr& a_rPtr,
                         qIRscListenerNode* a_pNode) override
    {
        _RequestResource(a_rRef, a_rRequest, a_rPtr, a_pNode);
    }
    qCRscRequest GetDefaultRscRequest() const override { return m_oDefaultRequest; }
    qIResource* _CreateResource() override
    {
        T* const pResource = ::new (m_oPool.Allocate()) T();
        pResource->m_pLibrary = this;
        return pResource;
    }
    void _DestroyResource(qIResource& a_roResource) override
    {
        T* const pResource = static_cast<T*>(&a_roResource);
        pResource->~T();
        m_oPool.Deallocate(pResource);
    }

    // The material library asks with DefaultMaterial (5).
    qCRscRequest m_oDefaultRequest = qCRscRequest::Default;
    qCFreeAllocatorProxy m_oPool;
};

class qCLibraryManager : public qCTSingleton<qCLibraryManager>
{
public:
    qCLibraryManager() : qCTSingleton<qCLibraryManager>(this) {}

    void Init(qCArchiveManager* a_pArchiveManager);
    // Every library of the global list, attached to its class, then sorted
    // by ascending priority; equal priorities keep their order.
    void RegisterAllLibraries();
    void RegisterLibrary(qILibrary& a_roLibrary) { m_vpLibraries.AddParam(&a_roLibrary); }
    void UnregisterLibrary(qILibrary& a_roLibrary) { m_vpLibraries.FindAndRemove(&a_roLibrary); }
    qILibrary* FindLibrary(qIMetaClass const& a_roClass) const;
    unsigned int FlushPendingResources(bool a_bRepeat);
    void PreGameUpdate();
    void PostGameUpdate() { FlushPendingResources(false); }
    unsigned int ForceFlushDynamicAndFileResources();
    unsigned int CountFileResources() const;
    unsigned int CountDynamicResources() const;
    void ReloadResource(qCResourceRef const& a_rRef);
    void ReloadResourceAll();
    void DumpAllLibraries(bool a_b);
    void DumpAllLibrariesCSV(qCTString<char>& a_rsOut) const;
    void HardwareContextLost(EHardwareRessourceContext::Type a_eKind);
    void HardwareContextRestored(EHardwareRessourceContext::Type a_eKind);
    void ShutDown();
    void ClearAllLibraries();
    void _ResourceDiskChangeDeleted(qCArchiveManager*) {}

    qCTVector<qILibrary*> m_vpLibraries;
    qCArchiveManager* m_pArchiveManager = nullptr;
};

extern qCLibraryManager g_oLibraryManager;

// Test hook of the missing-resource path: called for every request of a
// named resource (not empty, not of the default archive) that ends in a
// default resource: no such
// archive, no such entry, an id that leaves the root, a load that failed, or
// a resource an earlier such request left default. Null (the program's case)
// costs one test per default served. Main thread only, as requests are.
typedef void (*qFResourceMissingHook)(qCResourceRef const& a_rRef, qILibrary const& a_roLibrary, void* a_pContext);
void qSetResourceMissingHook(qFResourceMissingHook a_pfHook, void* a_pContext);

// Ascending priority: -1, 0 or 1.
int qCompareLibPrio(qILibrary* const& a_rp1, qILibrary* const& a_rp2);
