// Links static objects of one type into a single global list during static
// initialisation, without allocating: init/term functions and thread functions
// register this way. The list is made on the first registration (whatever the
// order of static initialisation) and marked not built when the last object
// leaves; registration inserts at the front, so the list is in reverse
// registration order.
#pragma once

#include <new>

#include "Common/Containers/qNodeList.h"

template <class T, unsigned int N = 0>
class qCTGlobalListNode : public qCTNodeListNode<T, N>
{
public:
    typedef qCTNodeList<T, N> List;

    // The global list, or null when it is not built.
    static List* GetGlobalList()
    {
        Storage& s = _GrabStorage();
        return s.m_bBuilt ? s.Get() : nullptr;
    }
    // The list's storage, whether or not it is built.
    static List* _GrabList() { return _GrabStorage().Get(); }

    void _Register()
    {
        Storage& s = _GrabStorage();
        if (!s.m_bBuilt)
        {
            new (s.m_aBytes) List();
            s.m_bBuilt = true;
        }
        s.Get()->AddFirst(static_cast<T&>(*this));
    }

    void _Unregister()
    {
        Storage& s = _GrabStorage();
        s.Get()->Remove(static_cast<T&>(*this));
        if (s.Get()->GetLength() == 0)
            s.m_bBuilt = false;
    }

private:
    // Trivial storage, so it is zero before any dynamic initialiser runs and
    // nothing is destroyed at exit while static objects still unregister.
    struct Storage
    {
        alignas(List) unsigned char m_aBytes[sizeof(List)];
        bool m_bBuilt;
        List* Get() { return std::launder(reinterpret_cast<qCTNodeList<T, N>*>(m_aBytes)); }
    };
    static Storage& _GrabStorage()
    {
        static Storage s_oStorage;
        return s_oStorage;
    }
};
