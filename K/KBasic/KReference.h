// Object references in files: through the file's loading or saving interface
// when it has one, else as the 8 raw bytes of a pointer. Raw references are
// only ever read back from bytes this process wrote; data files always carry
// the loading interface.
#pragma once

#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "K/KCore/IKBaseClass.h"

class IKFile;

bool KReadReference(IKFile* a_pFile, IKSerializable*& a_pObject);  // false when the file ends first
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

// One reference that must name an object of the kind a_uIdent (of class T):
// another kind is dropped (null) when the reference is optional; when it is
// required, another kind and null both fail. False also when the file ends.
template <class T>
bool KReadReferenceOfKind(IKFile* a_pFile, T*& a_pOut, unsigned a_uIdent, bool a_bRequired)
{
    a_pOut = nullptr;
    IKSerializable* pObject = nullptr;
    if (!KReadReference(a_pFile, pObject))
    {
        return false;
    }
    a_pOut = KReferenceOfKind<T>(pObject, a_uIdent);
    return a_pOut || !a_bRequired;
}

// One reference that is null or names an object of the kind a_uIdent (of
// class T): another kind fails, as does the end of the file.
template <class T>
bool KReadTypedReference(IKFile* a_pFile, T*& a_pOut, unsigned a_uIdent)
{
    a_pOut = nullptr;
    IKSerializable* pObject = nullptr;
    if (!KReadReference(a_pFile, pObject))
    {
        return false;
    }
    a_pOut = KReferenceOfKind<T>(pObject, a_uIdent);
    return a_pOut || !pObject;
}
