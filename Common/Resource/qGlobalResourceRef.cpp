// The global references' list walks.
#include "Common/Resource/qGlobalResourceRef.h"

// Takes the reference and the key from the other object but the request from the caller, even when
// that is null. The new object enters the list as an entry of its own.
qIGlobalResourceRef::qIGlobalResourceRef(qIGlobalResourceRef const& a_roOther, qCRscRequest const* a_pRequest)
    : qCResourceRef(a_roOther), m_uKey(a_roOther.m_uKey), m_pRequest(a_pRequest)
{
    _Register();
}

// m_pRequest stays null, so LoadAll uses the request it is given.
qIGlobalResourceRef::qIGlobalResourceRef(unsigned int a_uKey, qIMetaClass const* a_pClass)
    : qCResourceRef(a_pClass), m_uKey(a_uKey)
{
    _Register();
}

qIGlobalResourceRef::qIGlobalResourceRef(unsigned int a_uKey, char const* a_szArchiveId, char const* a_szStreamId,
                                         qIMetaClass const* a_pClass, qCRscRequest const* a_pRequest)
    : qCResourceRef(qCTStr<char>(a_szArchiveId, true, true), qCTStr<char>(a_szStreamId, true, true), a_pClass),
      m_uKey(a_uKey), m_pRequest(a_pRequest)
{
    _Register();
}

namespace
{
template <class F>
void _qForEachGlobalRef(F a_fCall)
{
    // There may be no list at all, which counts as an empty one.
    qIGlobalResourceRef::List* const pList = qIGlobalResourceRef::GetGlobalList();
    if (!pList)
        return;
    // The next entry is read after the call, so a_fCall must not destroy the entry or take it off
    // the list.
    for (qIGlobalResourceRef* p = pList->GetFirst(); !pList->IsEnd(p); p = p->GetNext())
        a_fCall(*p);
}
} // namespace

void qIGlobalResourceRef::InitializeAll()
{
    _qForEachGlobalRef([](qIGlobalResourceRef& a_ro) { a_ro.Initialize(); });
}

void qIGlobalResourceRef::TerminateAll()
{
    // Entries stay in the list; only their resources are let go.
    _qForEachGlobalRef([](qIGlobalResourceRef& a_ro) { a_ro.Destroy(); });
}

void qIGlobalResourceRef::LoadAll(unsigned int a_uKey, qCRscRequest const& a_roRequest)
{
    _qForEachGlobalRef([&](qIGlobalResourceRef& a_ro) {
        if (a_ro.m_uKey == a_uKey && !a_ro.IsEmpty())
            a_ro.Load(a_ro.m_pRequest ? *a_ro.m_pRequest : a_roRequest);
    });
}

void qIGlobalResourceRef::UnloadAll(unsigned int a_uKey)
{
    // Empty references are not skipped here, unlike in LoadAll: they hold no resource, so
    // unloading changes nothing for them.
    _qForEachGlobalRef([&](qIGlobalResourceRef& a_ro) {
        if (a_ro.m_uKey == a_uKey)
            a_ro.Unload();
    });
}
