// qCTRefCountPointer<T, Base>: one counted reference to a shared object whose
// qCRefCountObject part (reached through Base) holds the count and the owning
// library. The handle never deletes: when the last reference goes it tells
// the owner, which decides. Counts are plain integers: main thread only.
#pragma once

#include "Common/Kernel/qMemory.h"

template <class T, class Base = T>
class qCTRefCountPointer
{
public:
    Base* m_pObject = nullptr;              // null when nothing is held

    qCTRefCountPointer() = default;
    qCTRefCountPointer(const qCTRefCountPointer& a_rOther) : m_pObject(a_rOther.m_pObject)
    {
        if (m_pObject)
            ++_Count(m_pObject).m_iRefCount;
    }
    ~qCTRefCountPointer()
    {
        if (m_pObject)
        {
            _Release(m_pObject);
            m_pObject = nullptr;
        }
    }
    qCTRefCountPointer& operator=(const qCTRefCountPointer& a_rOther)
    {
        _Set(a_rOther.m_pObject);
        return *this;
    }

    // Holds a_pObject (null allowed) instead of the current object. The new
    // reference is taken before the old one goes, so setting the object already
    // held, even as its last reference, never lets its count reach 0.
    void _Set(Base* a_pObject)
    {
        if (a_pObject)
            ++_Count(a_pObject).m_iRefCount;
        Base* const pOld = m_pObject;
        m_pObject = a_pObject;
        if (pOld)
            _Release(pOld);
    }

    T* Get() const { return static_cast<T*>(m_pObject); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

private:
    static qCRefCountObject& _Count(Base* a_pObject) { return *a_pObject; }
    static void _Release(Base* a_pObject)
    {
        qCRefCountObject& rCount = _Count(a_pObject);
        if (--rCount.m_iRefCount == 0 && rCount.m_pLibrary)
            rCount.m_pLibrary->ObjectRefCountReachedZero(rCount);
    }
};
