// The class factory: 15 rows, one per class type 0-14, each a growable array
// of entries indexed by class id (count = highest id + 1, capacity starting at
// 20 and growing to (id + 1) / 20 * 20 + 20). Every concrete class registers
// four functions before main through a static CRegisterClass (K_REGISTER_CLASS
// writes them); objects are then created, deleted and type-tested by ident.
// Unregistered pairs, types above 14 and ids that do not fit an ident answer null.
#pragma once

#include <cstdint>
#include <new>

#include "K/KCore/IKBaseClass.h"

using KCreateFunc = IKBaseClass* (*)();
using KDeleteFunc = void (*)(IKBaseClass*);
using KCreateArrayFunc = IKBaseClass* (*)(unsigned a_uCount, unsigned short* a_pElementSize);
using KDeleteArrayFunc = void (*)(IKBaseClass*);

struct SKClassEntry
{
    KCreateFunc m_pCreate;  // null for an id never registered
    KDeleteFunc m_pDelete;
    KCreateArrayFunc m_pCreateArray;
    KDeleteArrayFunc m_pDeleteArray;
    uint16_t m_u16ClassID;
    uint16_t m_u16ClassType;
};

struct SKClassVector
{
    SKClassEntry* m_pEntries = nullptr;
    uint32_t m_u32Capacity = 0;
    uint32_t m_u32Count = 0;
};

class CKCoreFactory
{
public:
    static constexpr unsigned c_uTypeCount = 15;
    static constexpr unsigned c_uMaxClassID = 0x7FF;
    // The largest count CreateArrayClass makes: any count a level's class
    // table can hold (u16). A count read from a file may be passed unchecked.
    static constexpr unsigned c_uMaxArrayCount = 0xFFFF;

    CKCoreFactory();
    virtual ~CKCoreFactory();
    CKCoreFactory(CKCoreFactory const&) = delete;
    CKCoreFactory& operator=(CKCoreFactory const&) = delete;

    // False, nothing changed, for a type above 14, an id above 2047 or no memory,
    // and for a pair already registered: the first class stays, and the refusal
    // is reported as a warning through the kernel's failure channel.
    virtual bool AddPluginInfo(uint16_t a_u16Type, uint16_t a_u16Id, KCreateFunc a_pCreate, KDeleteFunc a_pDelete,
                               KCreateArrayFunc a_pCreateArray, KDeleteArrayFunc a_pDeleteArray);

    IKBaseClass* CreateClass(unsigned a_uType, unsigned a_uId);
    void DeleteClass(IKBaseClass* a_pObject);
    // Null, nothing made and no size written, for an unregistered pair, a count
    // of 0 or above c_uMaxArrayCount, or no memory.
    IKBaseClass* CreateArrayClass(unsigned a_uType, unsigned a_uId, unsigned a_uCount, unsigned short* a_pElementSize);
    void DeleteArrayClass(IKBaseClass* a_pFirst);
    // "Type '%d', Id '%d'" in a buffer of the calling thread, or null when unregistered.
    char const* KGetClassName(unsigned a_uType, unsigned a_uId) const;
    char const* KGetClassName(IKBaseClass const* a_pObject) const;
    unsigned KGetTypeMaxID(unsigned a_uType) const;   // count - 1; 0 for an empty row
    SKClassVector* GetClassVector(unsigned a_uType);  // null from type 15

    SKClassVector m_aRows[c_uTypeCount];

private:
    SKClassEntry const* FindEntry(unsigned a_uType, unsigned a_uId) const;  // registered entries only
};

// One static record per concrete class. The first record of the process runs
// the engine's first-call path, so the factory exists; every record is kept in
// a list so that a factory made again after tear-down can be refilled.
class CRegisterClass
{
public:
    CRegisterClass(unsigned a_uType, unsigned a_uId, unsigned a_uRevision, KCreateFunc a_pCreate,
                   KDeleteFunc a_pDelete, KCreateArrayFunc a_pCreateArray, KDeleteArrayFunc a_pDeleteArray,
                   char const* a_szName = nullptr);
    CRegisterClass(CRegisterClass const&) = delete;
    CRegisterClass& operator=(CRegisterClass const&) = delete;

    static void RegisterAll(CKCoreFactory* a_pFactory);  // every record made so far, in order

private:
    void Register(CKCoreFactory* a_pFactory) const;

    unsigned m_uType;
    unsigned m_uId;
    KCreateFunc m_pCreate;
    KDeleteFunc m_pDelete;
    KCreateArrayFunc m_pCreateArray;
    KDeleteArrayFunc m_pDeleteArray;
    CRegisterClass* m_pNext = nullptr;
};

// The generated functions of a class, written once as templates.
template <class T>
IKBaseClass* KTCreateClass()
{
    return new T;
}
template <class T>
void KTDeleteClass(IKBaseClass* a_pObject)
{
    delete a_pObject;
}
template <class T>
IKBaseClass* KTCreateArrayClass(unsigned a_uCount, unsigned short* a_pElementSize)
{
    static_assert(sizeof(T) <= 0xFFFF, "the element size is 16 bits");
    T* pArray = new (std::nothrow) T[a_uCount];
    if (pArray && a_pElementSize)
    {
        *a_pElementSize = static_cast<unsigned short>(sizeof(T));
    }
    return pArray;
}
template <class T>
void KTDeleteArrayClass(IKBaseClass* a_pFirst)
{
    delete[] static_cast<T*>(a_pFirst);
}

// Defines Create<Class>, Delete<Class>, CreateArray<Class>, DeleteArray<Class>
// and the class's registration record, in the class's source file.
#define K_REGISTER_CLASS(Class, Type, Id, Revision)                                                               \
    IKBaseClass* Create##Class() { return KTCreateClass<Class>(); }                                               \
    void Delete##Class(IKBaseClass* a_pObject) { KTDeleteClass<Class>(a_pObject); }                               \
    IKBaseClass* CreateArray##Class(unsigned a_uCount, unsigned short* a_pSize)                                    \
    {                                                                                                              \
        return KTCreateArrayClass<Class>(a_uCount, a_pSize);                                                       \
    }                                                                                                              \
    void DeleteArray##Class(IKBaseClass* a_pFirst) { KTDeleteArrayClass<Class>(a_pFirst); }                        \
    static CRegisterClass s_oRegister##Class(Type, Id, Revision, Create##Class, Delete##Class, CreateArray##Class, \
                                             DeleteArray##Class, #Class)

// Through the factory of the current yellow pages; null when there is none.
IKBaseClass* InternKCreateClassIdent(unsigned a_uIdent);
IKBaseClass* InternKCreateClassTI(unsigned a_uType, unsigned a_uId);
void KDeleteClass(IKBaseClass* a_pObject);
char const* KGetClassName(unsigned a_uType, unsigned a_uId);
char const* KGetClassName(IKBaseClass const* a_pObject);
char const* KGetClassName(unsigned a_uIdent);
char const* KGetNameOrClassName(IKSerializable const* a_pObject);
IKBaseClass* KCheckCastEx(unsigned a_uIdent, IKBaseClass* a_pObject);  // null unless the object is of that kind

// An object of the ident as a T; null, and nothing left behind, when the
// factory has none or makes something else.
template <class T>
T* KCreateClassAs(unsigned a_uIdent)
{
    IKBaseClass* pObject = InternKCreateClassIdent(a_uIdent);
    T* pTyped = dynamic_cast<T*>(pObject);
    if (pObject && !pTyped)
    {
        KDeleteClass(pObject);
    }
    return pTyped;
}
