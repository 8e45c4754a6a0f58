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

// The object as a T when it is of the kind a_uIdent, else null.
template <class T>
T* KReferenceOfKind(IKSerializable* a_pObject, unsigned a_uIdent)
{
    if (!a_pObject || !a_pObject->IsKindOfClass(a_uIdent))
    {
        return nullptr;
    }
    // Most references name an object of exactly T: no search of the class graph.
    if constexpr (std::is_base_of_v<IKSerializable, T>)
    {
        if (typeid(*a_pObject) == typeid(T))
        {
            return static_cast<T*>(a_pObject);
        }
    }
    return dynamic_cast<T*>(a_pObject);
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
