// References held by static objects: each enters one global list when it is
// built and leaves it when destroyed, and the engine initialises, loads and
// unloads them in groups by key. Main thread only.
#pragma once

#include "Common/Kernel/qGlobalList.h"
#include "Common/Resource/qResource.h"

class qIGlobalResourceRef : public qCResourceRef, public qCTGlobalListNode<qIGlobalResourceRef, 0>
{
public:
    qIGlobalResourceRef(qIGlobalResourceRef const& a_roOther, qCRscRequest const* a_pRequest);
    qIGlobalResourceRef(unsigned int a_uKey, qIMetaClass const* a_pClass);
    // The texts are literals: they are shared, so building one allocates nothing.
    qIGlobalResourceRef(unsigned int a_uKey, char const* a_szArchiveId, char const* a_szStreamId,
                        qIMetaClass const* a_pClass, qCRscRequest const* a_pRequest);
    virtual ~qIGlobalResourceRef() { _Unregister(); }
    qIGlobalResourceRef& operator=(qIGlobalResourceRef const&) = delete;

    virtual void Initialize() = 0;                              // the expected class, once classes exist
    virtual void Destroy() { Unload(); }
    virtual void Load() = 0;                                    // its own request, else the library's default
    virtual void Load(qCRscRequest const& a_roRequest) = 0;
    virtual void Unload() = 0;

    // Each walks the whole list from its head.
    static void InitializeAll();
    static void TerminateAll();
    // Entries of that key whose reference is not empty, with their own request when they have one.
    static void LoadAll(unsigned int a_uKey, qCRscRequest const& a_roRequest);
    static void UnloadAll(unsigned int a_uKey);

    unsigned int m_uKey = 0;
    qCRscRequest const* m_pRequest = nullptr;
};

template <class T, unsigned int K>
class qCTGlobalResourceRef : public qIGlobalResourceRef
{
public:
    qCTGlobalResourceRef() : qIGlobalResourceRef(K, nullptr) {}
    qCTGlobalResourceRef(char const* a_szArchiveId, char const* a_szStreamId, qCRscRequest const* a_pRequest = nullptr)
        : qIGlobalResourceRef(K, a_szArchiveId, a_szStreamId, nullptr, a_pRequest)
    {
    }

    void Initialize() override { m_pClass = qCTRegisterClass<T>::MetaClass(); }
    void Load() override
    {
        _qLoadResourceByType(*this, *qCTRegisterClass<T>::MetaClass(), m_ptrResource, m_pRequest, nullptr);
    }
    void Load(qCRscRequest const& a_roRequest) override
    {
        _qLoadResourceByType(*this, *qCTRegisterClass<T>::MetaClass(), m_ptrResource, &a_roRequest, nullptr);
    }
    void Unload() override { m_ptrResource._Set(nullptr); }
    T* GetResource() const { return m_ptrResource.Get(); }

    qCTResourcePtr<T> m_ptrResource;
};
