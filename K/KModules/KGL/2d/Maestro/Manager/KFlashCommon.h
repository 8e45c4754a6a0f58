// Reading helpers shared by the Flash interface's classes: counted lists of
// references that must name objects of one kind, names cut to their buffer,
// and registration with the saving interface. A failed read leaves nothing.
#pragma once

#include <cstdint>
#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"

namespace kflash
{
constexpr int c_iNameSize = 1024;

int RegisterForSaving(IKSerializable* a_pObject, ESerializationType a_eType);  // type 0 only; 1

// A u32 count, then that many references, each of the kind a_uIdent (null
// and other kinds fail). Count 0 leaves the array null. On failure the array
// is null and the count 0.
template <class T>
bool ReadList(IKFile* a_pFile, T**& a_rpArray, uint32_t& a_ru32Count, unsigned a_uIdent)
{
    a_rpArray = nullptr;
    a_ru32Count = 0;
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return false;
    }
    if (u32Count == 0)
    {
        return true;
    }
    IKSerializable** ppRaw = new (std::nothrow) IKSerializable*[u32Count]();
    T** ppTyped = new (std::nothrow) T*[u32Count]();
    bool bRead = ppRaw && ppTyped && KReadReferences(a_pFile, ppRaw, u32Count);
    for (uint32_t i = 0; bRead && i < u32Count; ++i)
    {
        ppTyped[i] = KReferenceOfKind<T>(ppRaw[i], a_uIdent);
        bRead = ppTyped[i] != nullptr;
    }
    delete[] ppRaw;
    if (!bRead)
    {
        delete[] ppTyped;
        return false;
    }
    a_rpArray = ppTyped;
    a_ru32Count = u32Count;
    return true;
}
}  // namespace kflash
