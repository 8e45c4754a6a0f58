// The saving manager: references as handles, and memory-card exports.
#include "K/KCore/CKSavingManager.h"

#include <cstdlib>
#include <cstring>

#include "K/KBasic/CGuid.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKTypeBundleSave.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKFile.h"

// Gathers the objects that want saving and writes them as one counted block. ExportMemoryCard sets
// the pass, has the game loop and the core manager register through RegisterSerializableObject,
// writes the gathered array and then drops it. m_eCurrentPass gates registration and
// PointerToHandle alike, so it has to be set before the first registration and kept until the last
// reference is written.
K_REGISTER_CLASS(CKSavingManager, CKSavingManager::c_uClassType, CKSavingManager::c_uClassID, 1);

namespace
{
bool CKSavingManagerInPass(uint32_t a_u32Pass)
{
    return a_u32Pass == eSerializationActivePlayer || a_u32Pass == eSerializationSaveSlots ||
           a_u32Pass == eSerializationOptions;
}
}  // namespace

CKSavingManager::CKSavingManager()
{
    m_ui32Capacity = c_u32Growth;  // the array itself comes with each export
}

CKSavingManager::~CKSavingManager()
{
    std::free(m_ppRegistered);
}

int CKSavingManager::KUWriteGuidHandle(IKSerializable*)
{
    return K_Err(0, "K_Err: K_ERROR");
}

int CKSavingManager::KUGetCurrentGuidFile()
{
    return K_Err(0, "K_Err: K_ERROR");
}

int CKSavingManager::RegisterSerializableObject(IKSerializable* a_pObject, IKSerializable*)
{
    // An ignored call also returns 1, so callers can't tell it from a registration; 0 means only
    // that memory ran out.
    if (!a_pObject || !CKSavingManagerInPass(m_eCurrentPass))
    {
        return 1;
    }
    // An object reachable by several paths is written once. The search is linear, so its cost
    // grows with each object registered.
    for (uint32_t i = 0; i < m_ui32NbRegistered; ++i)
    {
        if (m_ppRegistered[i] == a_pObject)
        {
            return 1;
        }
    }
    // Capacity reads 10 while no array exists, both in a new manager and after an export, so the
    // pointer needs its own test. The eleventh object takes the capacity from 10 to 20.
    if (m_ui32NbRegistered == m_ui32Capacity || !m_ppRegistered)
    {
        uint32_t u32Capacity = m_ppRegistered ? m_ui32Capacity + c_u32Growth : c_u32Growth;
        auto** ppGrown = static_cast<IKSerializable**>(std::realloc(m_ppRegistered, u32Capacity * sizeof(IKSerializable*)));
        // A failed realloc keeps the old block, so the array and its count stay valid.
        if (!ppGrown)
        {
            return 0;
        }
        m_ppRegistered = ppGrown;
        m_ui32Capacity = u32Capacity;
    }
    m_ppRegistered[m_ui32NbRegistered++] = a_pObject;
    return 1;
}

uint32_t CKSavingManager::PointerToHandle(IKSerializable* a_pObject) const
{
    CKLoadingManager* pLoading = g_pYellowPages ? g_pYellowPages->GetLoadingManager() : nullptr;
    if (!a_pObject || !CKSavingManagerInPass(m_eCurrentPass) || !pLoading)
    {
        return 0xFFFFFFFF;
    }
    return pLoading->FindCorrespondingHandle(a_pObject);
}

unsigned CKSavingManager::WriteAsHandle(IKFile* a_pFile, IKSerializable* a_pObject)
{
    uint32_t u32Handle = PointerToHandle(a_pObject);
    unsigned uWritten = a_pFile->Write(&u32Handle, 4);
    // This value announces a GUID after the handle. One is written even when the object has none,
    // or the reader would take the following data for it. The object can't be null here, since
    // null gives 0xFFFFFFFF.
    if (u32Handle == 0xFFFFFFFD)
    {
        CGuid const* pGuid = a_pObject->GetGuid();
        CGuid none;
        (pGuid ? pGuid : &none)->Save(a_pFile);
    }
    return uWritten;
}

unsigned CKSavingManager::WriteAsContiguousHandles(IKFile* a_pFile, IKSerializable*& a_pFirst, unsigned a_uCount)
{
    // The reference stands for the first element of an array, so its address is walked; a lone
    // pointer is valid only with a count of 1.
    IKSerializable** ppRun = &a_pFirst;
    unsigned uTotal = 0;
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        uTotal += WriteAsHandle(a_pFile, ppRun[i]);
    }
    return uTotal;
}

unsigned CKSavingManager::WriteTexture(IKFile* a_pFile, CTexture* a_pTexture)
{
    // The bound matters for a name that fills its field without a terminator. A name of 5
    // characters gives 2 + 5 = 7 bytes.
    size_t uLength = a_pTexture ? strnlen(a_pTexture->name, sizeof a_pTexture->name) : 0;
    auto i16Length = static_cast<int16_t>(uLength);
    unsigned uWritten = a_pFile->Write(&i16Length, 2);
    return uWritten + (uLength ? a_pFile->Write(a_pTexture->name, static_cast<unsigned>(uLength)) : 0);
}

bool CKSavingManager::SaveAllRegisteredClassForMemoryCard(IKFile* a_pFile, IKSerializable** a_ppObjects,
                                                          unsigned a_uCount, ESerializationType a_ePass)
{
    // A failure between the placeholder and its patch would leave an entry pending and upset the
    // next end offset, so the depth is put back.
    uint8_t u8Depth = g_ui8WriteStackDepth;
    uint32_t u32Count = a_uCount;
    bool bOk = a_pFile->Write(&u32Count, 4) == 4;
    for (unsigned i = 0; bOk && i < a_uCount; ++i)
    {
        // The order of these calls is the record layout. The end offset is known only after Save,
        // hence the placeholder patched last; it lets a reader step over an entry whose reference
        // it can't resolve.
        bOk = KWriteReference(a_pFile, a_ppObjects[i]) && KPushPlaceholder(a_pFile, 4) &&
              a_ppObjects[i]->Save(a_pFile, a_ePass) == 1 && KPatchEndOffset(a_pFile);
    }
    if (!bOk)
    {
        g_ui8WriteStackDepth = u8Depth;
    }
    return bOk;
}

int CKSavingManager::ExportMemoryCard(IKFile* a_pFile, ESerializationType a_ePass, unsigned)
{
    m_eCurrentPass = a_ePass;
    m_ui32NbRegistered = 0;
    std::free(m_ppRegistered);
    m_ppRegistered = static_cast<IKSerializable**>(std::malloc(c_u32Growth * sizeof(IKSerializable*)));
    // With no memory the capacity is 0 and the pointer null, and the first registration tries to
    // allocate again.
    m_ui32Capacity = m_ppRegistered ? c_u32Growth : 0;
    if (g_pYellowPages)
    {
        if (CKGameLoop* pLoop = g_pYellowPages->GetGameLoop())
        {
            pLoop->RecursiveRegistration(a_ePass);
        }
        if (CKCoreManager* pCore = g_pYellowPages->GetCoreManager())
        {
            pCore->RecursiveRegistration(a_ePass);
        }
    }
    a_pFile->Tell();
    bool bSaved = SaveAllRegisteredClassForMemoryCard(a_pFile, m_ppRegistered, m_ui32NbRegistered, a_ePass);
    a_pFile->Tell();
    std::free(m_ppRegistered);
    m_ppRegistered = nullptr;
    m_ui32Capacity = c_u32Growth;
    m_ui32NbRegistered = 0;
    m_eCurrentPass = c_u32NoPass;
    m_ui32TargetPlatform = c_u32TargetPlatform;
    return bSaved ? 1 : 0;
}

void CKSavingManager::SortSerializableArray(IKSerializable** a_ppObjects, unsigned a_uCount)
{
    // qsort passes pointers to the elements, hence the double indirection; null entries are not
    // allowed. Type 1 comes before type 12, and within 12, id 6 before 17. Objects of one class
    // compare equal, and their relative order is unspecified.
    std::qsort(a_ppObjects, a_uCount, sizeof(IKSerializable*), [](void const* a, void const* b) {
        IKSerializable const* pA = *static_cast<IKSerializable* const*>(a);
        IKSerializable const* pB = *static_cast<IKSerializable* const*>(b);
        unsigned uA = pA->GetClassType(), uB = pB->GetClassType();
        if (uA != uB)
        {
            return uA < uB ? -1 : 1;
        }
        uA = pA->GetClassID();
        uB = pB->GetClassID();
        return uA < uB ? -1 : uA > uB ? 1 : 0;
    });
}
