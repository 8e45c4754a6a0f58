// Object references in files: through the file's loading or saving interface
// when it has one, else as the 8 raw bytes of a pointer. Raw references are
// only ever read back from bytes this process wrote; data files always carry
// the loading interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "K/KCore/IKBaseClass.h"

class IKFile;
class IKLoadingInterfaces;

bool KReadReference(IKFile* a_pFile, IKSerializable*& a_pObject);  // false when the file ends first
// KReadReference that also answers a sample of the object's class when the
// loader knows one: the first instance of the class array the handle indexes,
// whose kind is that of every element. Checking the sample, which every
// reference into the array touches, spares a cache miss on each object read.
// Null when unknown (GUID handles, single or existing objects, raw references).
bool KReadReferenceAndSample(IKFile* a_pFile, IKSerializable*& a_pObject, IKSerializable*& a_rpSample);
// The loader installs its handle read for files that carry a_pOwner as their
// loading interface; other interfaces read without a sample.
using KFnReadHandleAndSample = unsigned (*)(IKLoadingInterfaces*, IKFile*, IKSerializable*&, IKSerializable*&);
void KInstallHandleSampleReader(IKLoadingInterfaces* a_pOwner, KFnReadHandleAndSample a_pfRead);
void KUninstallHandleSampleReader(IKLoadingInterfaces* a_pOwner);  // only when a_pOwner is the installed one
bool KReadReferences(IKFile* a_pFile, IKSerializable** a_ppRun, unsigned a_uCount);
bool KWriteReference(IKFile* a_pFile, IKSerializable* a_pObject);
bool KWriteReferences(IKFile* a_pFile, IKSerializable** a_ppRun, unsigned a_uCount);
// Whether a_u64Count references can still be in the file (4 bytes at least each
// through the loading interface, 8 raw): checked before allocating for them.
bool KReferencesFit(IKFile* a_pFile, uint64_t a_u64Count);

// dynamic_cast<T*>, remembered for the last few classes met. A cast's answer
// depends only on the object's class and on where the pointer sits in it,
// while the cast itself compares type names as strings at every step of the
// class graph: a level's runs of references to objects of one class pay for
// it once. The memory is per T and per thread (levels load on a thread).
template <class T>
T* KCastOfClass(IKSerializable* a_pObject)
{
    if (!a_pObject)
    {
        return nullptr;
    }
    struct SMemo
    {
        std::type_info const* m_pType = nullptr;
        std::ptrdiff_t m_iPlace = 0;   // the pointer's place in its whole object
        std::ptrdiff_t m_iOffset = 0;  // from the pointer to its T
        bool m_bCasts = false;
    };
    static thread_local SMemo s_aMemos[4];
    static thread_local unsigned s_uNext = 0;
    std::type_info const* const pType = &typeid(*a_pObject);
    char* const pObject = reinterpret_cast<char*>(a_pObject);
    std::ptrdiff_t const iPlace = pObject - static_cast<char*>(dynamic_cast<void*>(a_pObject));
    for (SMemo const& rMemo : s_aMemos)
    {
        if (rMemo.m_pType == pType && rMemo.m_iPlace == iPlace)
        {
            return rMemo.m_bCasts ? reinterpret_cast<T*>(pObject + rMemo.m_iOffset) : nullptr;
        }
    }
    T* const pCast = dynamic_cast<T*>(a_pObject);
    std::ptrdiff_t const iOffset = pCast ? reinterpret_cast<char*>(pCast) - pObject : 0;
    s_aMemos[s_uNext++ % 4] = {pType, iPlace, iOffset, pCast != nullptr};
    return pCast;
}

// The object as a T when it is of the kind a_uIdent, else null.
template <class T>
T* KReferenceOfKind(IKSerializable* a_pObject, unsigned a_uIdent)
{
    if (!a_pObject || !a_pObject->IsKindOfClass(a_uIdent))
    {
        return nullptr;
    }
    // Most references name an object of exactly T: no search of the class
    // graph. The type records' addresses are compared, never their names.
    if constexpr (std::is_base_of_v<IKSerializable, T>)
    {
        if (&typeid(*a_pObject) == &typeid(T))
        {
            return static_cast<T*>(a_pObject);
        }
    }
    return KCastOfClass<T>(a_pObject);
}

// KReferenceOfKind answered from a sample of the object's class (see
// KReadReferenceAndSample) when there is one: same class, same answer, and T
// at the same place within each object.
template <class T>
T* KReferenceOfKindBySample(IKSerializable* a_pObject, IKSerializable* a_pSample, unsigned a_uIdent)
{
    if (!a_pObject || !a_pSample || a_pSample == a_pObject)
    {
        return KReferenceOfKind<T>(a_pObject, a_uIdent);
    }
    T* pSampleAsT = KReferenceOfKind<T>(a_pSample, a_uIdent);
    if (!pSampleAsT)
    {
        return nullptr;
    }
    std::ptrdiff_t const iOffset = reinterpret_cast<char*>(pSampleAsT) - reinterpret_cast<char*>(a_pSample);
    return reinterpret_cast<T*>(reinterpret_cast<char*>(a_pObject) + iOffset);
}

// One reference that must name an object of the kind a_uIdent (of class T):
// another kind is dropped (null) when the reference is optional; when it is
// required, another kind and null both fail. False also when the file ends.
template <class T>
bool KReadReferenceOfKind(IKFile* a_pFile, T*& a_pOut, unsigned a_uIdent, bool a_bRequired)
{
    a_pOut = nullptr;
    IKSerializable* pObject = nullptr;
    IKSerializable* pSample = nullptr;
    if (!KReadReferenceAndSample(a_pFile, pObject, pSample))
    {
        return false;
    }
    a_pOut = KReferenceOfKindBySample<T>(pObject, pSample, a_uIdent);
    return a_pOut || !a_bRequired;
}

// One reference that is null or names an object of the kind a_uIdent (of
// class T): another kind fails, as does the end of the file.
template <class T>
bool KReadTypedReference(IKFile* a_pFile, T*& a_pOut, unsigned a_uIdent)
{
    a_pOut = nullptr;
    IKSerializable* pObject = nullptr;
    IKSerializable* pSample = nullptr;
    if (!KReadReferenceAndSample(a_pFile, pObject, pSample))
    {
        return false;
    }
    a_pOut = KReferenceOfKindBySample<T>(pObject, pSample, a_uIdent);
    return a_pOut || !pObject;
}
