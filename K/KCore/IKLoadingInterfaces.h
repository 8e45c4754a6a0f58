// The interfaces through which object loads read, and object saves write,
// their references to other objects. The loading and saving managers implement
// them; every file opened for reading or writing carries the current one.
// Reads answer the bytes consumed, 0 when the file ends first.
#pragma once

#include "K/KCore/IKBaseClass.h"

class CTexture;

class IKLoadingInterfaces : public IKBaseClass
{
public:
    bool IsKindOfClass(unsigned a_uIdent) const override { return a_uIdent == eIdentIKLoadingInterfaces; }
    virtual unsigned ReadHandle(IKFile* a_pFile, IKSerializable*& a_pObject) = 0;
    // Fills a_uCount adjacent slots starting at a_pFirst.
    virtual unsigned ReadContiguousHandles(IKFile* a_pFile, IKSerializable*& a_pFirst, unsigned a_uCount) = 0;
    virtual unsigned ReadTexture(IKFile* a_pFile, CTexture*& a_pTexture) = 0;
    virtual int KUInitialize() { return 1; }
    virtual void KUDestroy() { Destroy(); }
};

class IKSavingInterfaces : public IKBaseClass
{
public:
    virtual int RegisterSerializableObject(IKSerializable* a_pObject, IKSerializable* a_pOwner) = 0;
    virtual void SetCurrentlyRegisteringStream(char a_cStream) = 0;
    virtual char GetCurrentlyRegisteringStream() = 0;
    virtual bool KUIsClassRegistered(IKSerializable* a_pObject) = 0;
    virtual bool KUSaveFileName(IKFile* a_pFile, char const* a_szName) = 0;
    virtual int KUWriteGuidHandle(IKSerializable* a_pObject) = 0;
    virtual int KUGetCurrentGuidFile() = 0;
    virtual int GetTargetPlateform() = 0;
    virtual unsigned WriteAsHandle(IKFile* a_pFile, IKSerializable* a_pObject) = 0;  // bytes written
    virtual unsigned WriteAsContiguousHandles(IKFile* a_pFile, IKSerializable*& a_pFirst, unsigned a_uCount) = 0;
    virtual unsigned WriteTexture(IKFile* a_pFile, CTexture* a_pTexture) = 0;
    virtual int KUInitialize() { return 1; }
    virtual void KUDestroy() { Destroy(); }
    virtual int ExportMemoryCard(IKFile* a_pFile, ESerializationType a_eType, unsigned a_uValue) = 0;
};
