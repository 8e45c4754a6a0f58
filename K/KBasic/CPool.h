// A serializable pool of pre-created objects handed out and taken back.
// Entries [0, available) are free, [available, count) in use. The pool owns
// its array of references, not the objects.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class IKFile;

class CPool
{
public:
    CPool() = default;
    CPool(CPool const&) = delete;
    CPool& operator=(CPool const&) = delete;
    ~CPool();

    IKSerializable* Acquire();                 // the entry below `available`, or null when none is free
    void Release(IKSerializable* a_pObject);   // an object not in use changes nothing
    // Type 0 only: u32 count, owner reference, count references; other types
    // read and write nothing. Load answers 0, pool left empty, when the
    // references cannot all be there.
    int Save(IKFile* a_pFile, ESerializationType a_eType);
    int Load(IKFile* a_pFile, ESerializationType a_eType);

    IKSerializable** m_ppObjects = nullptr;
    IKSerializable* m_pOwner = nullptr;
    uint32_t m_u32Count = 0;
    uint32_t m_u32Available = 0;

private:
    void Clear();
};

// How every node list writes and reads its members: a reference through the
// file's saving or loading interface, else 8 raw bytes of this process.
int EUL_TSNodeList_Write(IKFile* a_pFile, IKSerializable* a_pObject);
int EUL_TSNodeList_WriteInt32(IKFile* a_pFile, uint32_t a_u32Value);
int EUL_TSNodeList_Read(IKFile* a_pFile, IKSerializable** a_ppObject);  // 0, null out, when the file ends first
int EUL_TSNodeList_ReadInt32(IKFile* a_pFile, uint32_t* a_pu32Value);
