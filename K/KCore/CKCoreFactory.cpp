// Class factory, registration records and the free functions that reach it.
#include "K/KCore/CKCoreFactory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Common/Kernel/qAssertion.h"
#include "K/KCore/CKYellowPages.h"
#include "K/Projects/MainCommon/KMain.h"

namespace
{
// Row capacities are multiples of this step.
constexpr uint32_t c_u32RowStep = 20;

// Registration records in the order they ran; constant-initialised, so the
// first record can use it during static initialisation.
constinit CRegisterClass* s_pFirstRecord = nullptr;
// The link the next record is written into: the head at first, then the last record's own next
// pointer, so appending keeps the order without a walk.
constinit CRegisterClass** s_ppLastLink = &s_pFirstRecord;

// Null until the yellow pages exist and hold a factory; the free functions below then answer null
// or do nothing.
CKCoreFactory* CurrentFactory()
{
    return g_pYellowPages ? g_pYellowPages->GetCoreFactory() : nullptr;
}

// Objects are also created and deleted on the loading thread: one buffer each.
char const* FormatName(unsigned a_uType, unsigned a_uId, char* a_pBuffer, size_t a_uSize)
{
    std::snprintf(a_pBuffer, a_uSize, "Type '%d', Id '%d'", static_cast<int>(a_uType), static_cast<int>(a_uId));
    return a_pBuffer;
}
// The two name lookups have separate buffers, so a name got by type and id survives a lookup by
// object on the same thread. A second lookup of the same sort overwrites the first result.
thread_local char t_szClassName[32];
thread_local char t_szObjectClassName[32];
}  // namespace

CKCoreFactory::CKCoreFactory()
{
    for (SKClassVector& row : m_aRows)
    {
        // Zeroed entries have no create function and so read as unregistered. If the allocation
        // fails the capacity stays 0, and the first registration in the row allocates it through
        // realloc.
        row.m_pEntries = static_cast<SKClassEntry*>(std::calloc(c_u32RowStep, sizeof(SKClassEntry)));
        row.m_u32Capacity = row.m_pEntries ? c_u32RowStep : 0;
        row.m_u32Count = 0;
    }
}

CKCoreFactory::~CKCoreFactory()
{
    for (SKClassVector& row : m_aRows)
    {
        std::free(row.m_pEntries);
        row = SKClassVector();
    }
}

bool CKCoreFactory::AddPluginInfo(uint16_t a_u16Type, uint16_t a_u16Id, KCreateFunc a_pCreate, KDeleteFunc a_pDelete,
                                  KCreateArrayFunc a_pCreateArray, KDeleteArrayFunc a_pDeleteArray)
{
    if (a_u16Type >= c_uTypeCount || a_u16Id > c_uMaxClassID)
    {
        return false;
    }
    SKClassVector& row = m_aRows[a_u16Type];
    // An id below the count may still be a gap left by a higher id; only an entry with a create
    // function is taken.
    if (a_u16Id < row.m_u32Count && row.m_pEntries[a_u16Id].m_pCreate)
    {
        // Replacing would delete objects made before through the other class.
        char szText[64];
        std::snprintf(szText, sizeof szText, "Type '%d', Id '%d' registered twice: the first class stays",
                      static_cast<int>(a_u16Type), static_cast<int>(a_u16Id));
        qCAssertTrigger report("CKCoreFactory::AddPluginInfo", szText, __LINE__, qAssertion::eWarning);
        return false;
    }
    if (a_u16Id >= row.m_u32Count)
    {
        if (a_u16Id >= row.m_u32Capacity)
        {
            // Rounds down to a multiple of 20 and adds one step, so the new id always fits: id 25
            // gives 26 / 20 * 20 + 20 = 40, id 45 gives 60.
            uint32_t u32Capacity = (a_u16Id + 1u) / c_u32RowStep * c_u32RowStep + c_u32RowStep;
            // The result is kept apart until checked, because a failed realloc leaves the old
            // block valid and still owned by the row. A successful one may move the entries, so
            // pointers to them must not be kept across a registration.
            void* pEntries = std::realloc(row.m_pEntries, u32Capacity * sizeof(SKClassEntry));
            if (!pEntries)
            {
                return false;
            }
            row.m_pEntries = static_cast<SKClassEntry*>(pEntries);
            row.m_u32Capacity = u32Capacity;
        }
        // Memory from realloc is not zeroed, and FindEntry reads every entry below the count. With
        // count 3 and new id 7, entries 3 to 6 are cleared and the count becomes 8.
        for (uint32_t i = row.m_u32Count; i < a_u16Id; ++i)
        {
            row.m_pEntries[i] = SKClassEntry{};
        }
        row.m_u32Count = a_u16Id + 1u;
    }
    row.m_pEntries[a_u16Id] = {a_pCreate, a_pDelete, a_pCreateArray, a_pDeleteArray, a_u16Id, a_u16Type};
    return true;
}

// Null for a type or id out of range and for a gap, so callers need no range checks of their own.
SKClassEntry const* CKCoreFactory::FindEntry(unsigned a_uType, unsigned a_uId) const
{
    if (a_uType >= c_uTypeCount || a_uId >= m_aRows[a_uType].m_u32Count)
    {
        return nullptr;
    }
    SKClassEntry const& entry = m_aRows[a_uType].m_pEntries[a_uId];
    return entry.m_pCreate ? &entry : nullptr;
}

IKBaseClass* CKCoreFactory::CreateClass(unsigned a_uType, unsigned a_uId)
{
    SKClassEntry const* pEntry = FindEntry(a_uType, a_uId);
    return pEntry ? pEntry->m_pCreate() : nullptr;
}

void CKCoreFactory::DeleteClass(IKBaseClass* a_pObject)
{
    if (!a_pObject)
    {
        return;
    }
    // The object's own virtual type and id select the delete function, so they must match the ones
    // its class was registered with.
    if (SKClassEntry const* pEntry = FindEntry(a_pObject->GetClassType(), a_pObject->GetClassID()))
    {
        pEntry->m_pDelete(a_pObject);
    }
}

IKBaseClass* CKCoreFactory::CreateArrayClass(unsigned a_uType, unsigned a_uId, unsigned a_uCount,
                                             unsigned short* a_pElementSize)
{
    SKClassEntry const* pEntry = FindEntry(a_uType, a_uId);
    // An empty array would have no first element to be deleted by.
    bool const bCountOk = a_uCount != 0 && a_uCount <= c_uMaxArrayCount;
    return pEntry && bCountOk ? pEntry->m_pCreateArray(a_uCount, a_pElementSize) : nullptr;
}

void CKCoreFactory::DeleteArrayClass(IKBaseClass* a_pFirst)
{
    if (!a_pFirst)
    {
        return;
    }
    if (SKClassEntry const* pEntry = FindEntry(a_pFirst->GetClassType(), a_pFirst->GetClassID()))
    {
        pEntry->m_pDeleteArray(a_pFirst);
    }
}

char const* CKCoreFactory::KGetClassName(unsigned a_uType, unsigned a_uId) const
{
    if (!FindEntry(a_uType, a_uId))
    {
        return nullptr;
    }
    return FormatName(a_uType, a_uId, t_szClassName, sizeof t_szClassName);
}

char const* CKCoreFactory::KGetClassName(IKBaseClass const* a_pObject) const
{
    unsigned uType = a_pObject->GetClassType(), uId = a_pObject->GetClassID();
    if (!FindEntry(uType, uId))
    {
        return nullptr;
    }
    return FormatName(uType, uId, t_szObjectClassName, sizeof t_szObjectClassName);
}

// The highest registered id, not a number of classes, since gaps count. 0 means either an empty
// row or one whose only id is 0.
unsigned CKCoreFactory::KGetTypeMaxID(unsigned a_uType) const
{
    if (a_uType >= c_uTypeCount || m_aRows[a_uType].m_u32Count == 0)
    {
        return 0;
    }
    return m_aRows[a_uType].m_u32Count - 1;
}

SKClassVector* CKCoreFactory::GetClassVector(unsigned a_uType)
{
    return a_uType < c_uTypeCount ? &m_aRows[a_uType] : nullptr;
}

CRegisterClass::CRegisterClass(unsigned a_uType, unsigned a_uId, unsigned, KCreateFunc a_pCreate,
                               KDeleteFunc a_pDelete, KCreateArrayFunc a_pCreateArray, KDeleteArrayFunc a_pDeleteArray,
                               char const*)
    : m_uType(a_uType), m_uId(a_uId), m_pCreate(a_pCreate), m_pDelete(a_pDelete), m_pCreateArray(a_pCreateArray),
      m_pDeleteArray(a_pDeleteArray)
{
    Common_PreMain();
    *s_ppLastLink = this;
    // The list holds the record's address and not a copy, so a record must outlive every later
    // registration and RegisterAll.
    s_ppLastLink = &m_pNext;
    // Without a factory this does nothing, and the record waits in the list for RegisterAll.
    Register(CurrentFactory());
}

void CRegisterClass::Register(CKCoreFactory* a_pFactory) const
{
    // Checked before the narrowing casts: type 0x10001 would otherwise register as type 1.
    if (a_pFactory && m_uType <= 0xFFFF && m_uId <= 0xFFFF)
    {
        a_pFactory->AddPluginInfo(static_cast<uint16_t>(m_uType), static_cast<uint16_t>(m_uId), m_pCreate, m_pDelete,
                                  m_pCreateArray, m_pDeleteArray);
    }
}

void CRegisterClass::RegisterAll(CKCoreFactory* a_pFactory)
{
    // Runs in construction order, so of two records with the same type and id the earlier one
    // wins.
    for (CRegisterClass const* pRecord = s_pFirstRecord; pRecord; pRecord = pRecord->m_pNext)
    {
        pRecord->Register(a_pFactory);
    }
}

IKBaseClass* InternKCreateClassIdent(unsigned a_uIdent)
{
    // For example ident 844 splits into type 12 and id 13.
    return InternKCreateClassTI(KIdentType(a_uIdent), KIdentId(a_uIdent));
}

IKBaseClass* InternKCreateClassTI(unsigned a_uType, unsigned a_uId)
{
    CKCoreFactory* pFactory = CurrentFactory();
    return pFactory ? pFactory->CreateClass(a_uType, a_uId) : nullptr;
}

void KDeleteClass(IKBaseClass* a_pObject)
{
    if (CKCoreFactory* pFactory = CurrentFactory())
    {
        pFactory->DeleteClass(a_pObject);
    }
}

char const* KGetClassName(unsigned a_uType, unsigned a_uId)
{
    CKCoreFactory* pFactory = CurrentFactory();
    return pFactory ? pFactory->KGetClassName(a_uType, a_uId) : nullptr;
}

char const* KGetClassName(IKBaseClass const* a_pObject)
{
    CKCoreFactory* pFactory = CurrentFactory();
    return pFactory && a_pObject ? pFactory->KGetClassName(a_pObject) : nullptr;
}

char const* KGetClassName(unsigned a_uIdent)
{
    return KGetClassName(KIdentType(a_uIdent), KIdentId(a_uIdent));
}

char const* KGetNameOrClassName(IKSerializable const* a_pObject)
{
    return a_pObject->GetName();
}

IKBaseClass* KCheckCastEx(unsigned a_uIdent, IKBaseClass* a_pObject)
{
    // A base class's ident passes too: a CGround is accepted for 844, the ident of ICollisionMesh.
    return a_pObject && a_pObject->IsKindOfClass(a_uIdent) ? a_pObject : nullptr;
}

char const* IKSerializable::GetName() const
{
    // Without debug info the text lies in this thread's buffer and lasts until the next lookup by
    // object; it is null for an unregistered class.
    return m_pDbgInfo ? m_pDbgInfo->m_szName : KGetClassName(this);
}
