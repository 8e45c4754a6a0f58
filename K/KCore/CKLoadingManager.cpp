// The loading manager: game file, level files and streams, texts and
// memory-card saves, and the resolution of handles.
#include "K/KCore/CKLoadingManager.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKSrvTrigger.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/KThread.h"

// Loads a game file, one level with its streams, text files and memory-card saves into live
// objects, and turns 32-bit file handles into pointers. The loaders share a pattern: check a count
// against the bytes left, create or find the objects, load one data block per object, then run
// PostLoad in a later pass, when the blocks have been read. Game objects stay in a flat list with
// a sorted run index, while level objects sit in class entries grouped into 15 type bundles that
// streams reuse. A level must therefore be loaded before any of its streams, and
// m_eCurrentSerialization decides whether handle lookup consults the level table at all.
K_REGISTER_CLASS(CKLoadingManager, CKLoadingManager::c_uClassType, CKLoadingManager::c_uClassID, 1);

// Polled by LoadAllRegisteredClassForStream before it starts and again after the class loop.
// Within this code it is cleared by the constructor alone, so a load attempted while it is still
// set returns false at once.
std::atomic<bool> g_bBreakAsked{false};
std::atomic<IKFile*> g_pCurrentlyLoading{nullptr};
uint8_t g_ui8ReadStackDepth = 0;

namespace
{
// A handle packs the class type in bits 0 to 5, the class id in bits 6 to 16 and an instance index
// in bits 17 to 31. The two values here are markers tested before any unpacking.
constexpr uint32_t c_u32NullHandle = 0xFFFFFFFF;
// In a file this marker is followed by a 16-byte GUID, which names the object instead of a class
// and index.
constexpr uint32_t c_u32GuidHandle = 0xFFFFFFFD;
constexpr uint32_t c_u32ClassEntryBytes = 8;   // A, B, C, by-GUID flag, mode
constexpr uint32_t c_u32BlockLeast = 4;         // an object block holds at least its end offset
// The 17 class bits of a handle leave 15 for the index, so a larger index would be cut off when
// shifted into place.
constexpr uint32_t c_u32MaxInstanceIndex = 0x7FFF;

CKCoreManager* CKLoadingManagerCore()
{
    return g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
}

CKCoreFactory* CKLoadingManagerFactory()
{
    return g_pYellowPages ? g_pYellowPages->GetCoreFactory() : nullptr;
}

// Existing objects of a class, a_uCount of them into a_ppOut: all must be there.
bool CKLoadingManagerFindExisting(unsigned a_uType, unsigned a_uId, unsigned a_uCount, IKSerializable** a_ppOut)
{
    IKSerializable** ppOut = a_ppOut;
    if (!g_pYellowPages || !g_pYellowPages->FindNonRecreableInstances(a_uType, a_uId, a_uCount, ppOut))
    {
        return false;
    }
    return std::all_of(a_ppOut, a_ppOut + a_uCount, [](IKSerializable* a_p) { return a_p != nullptr; });
}

// Called before a count from a file sizes an allocation or a loop. The product is taken in 64
// bits: 0x40000000 entries of 4 bytes would wrap to 0 in 32 bits and pass for an empty table.
bool CKLoadingManagerFits(IKFile* a_pFile, uint64_t a_u64Count, uint64_t a_u64Each)
{
    return a_u64Count * a_u64Each <= static_cast<uint64_t>(KFileBytesLeft(a_pFile));
}

uint32_t CKLoadingManagerIdent(IKSerializable const* a_pObject)
{
    return KMakeIdent(a_pObject->GetClassType(), a_pObject->GetClassID());
}

// Plain function that the constructor installs as the handle reader together with its own this
// pointer, which is why the downcast to CKLoadingManager holds.
unsigned CKLoadingManagerReadHandleAndSample(IKLoadingInterfaces* a_pSelf, IKFile* a_pFile,
                                             IKSerializable*& a_pObject, IKSerializable*& a_rpSample)
{
    return static_cast<CKLoadingManager*>(a_pSelf)->ReadHandleAndSample(a_pFile, a_pObject, a_rpSample);
}
}  // namespace

CKLoadingManager::CKLoadingManager()
{
    g_bBreakAsked = false;
    KCreateSemaphore(m_oStreamSemaphore, 0, 1);
    std::fill(m_aui32StreamState, m_aui32StreamState + c_iStreamCount, uint32_t(eStreamUnloaded));
    if (g_pYellowPages)
    {
        g_pYellowPages->SetLoadingInterface(this);
    }
    KInstallHandleSampleReader(this, CKLoadingManagerReadHandleAndSample);
}

CKLoadingManager::~CKLoadingManager()
{
    // The thread stops before anything is freed, since it could still be reading the level tables.
    // The hook goes next, so that no handle is resolved through tables being torn down.
    StopLoadingThread();
    KUninstallHandleSampleReader(this);
    ReleaseLevel();
    ReleaseGame();
    // Another manager may have registered itself since, and its registration must survive this
    // destructor.
    if (g_pYellowPages && g_pYellowPages->GetLoadingInterface() == this)
    {
        g_pYellowPages->SetLoadingInterface(nullptr);
    }
    KDestroySemaphore(m_oStreamSemaphore);
}

// Returns null both when the file cannot be opened and when there is no file manager. A file
// obtained here goes back through CloseDataFile, so that the manager that opened it also closes
// it.
IKFile* CKLoadingManager::OpenDataFile(char const* a_szName)
{
    CFileIOManager* pFiles = g_pYellowPages ? g_pYellowPages->GetFileIOManager() : nullptr;
    return pFiles ? pFiles->OpenFile(a_szName, IKFile::eOpenRead, CFileIOManager::eFileDisk,
                                     CFileIOManager::ePathData, true, -1, nullptr)
                  : nullptr;
}

void CKLoadingManager::CloseDataFile(IKFile* a_pFile)
{
    if (CFileIOManager* pFiles = g_pYellowPages ? g_pYellowPages->GetFileIOManager() : nullptr)
    {
        pFiles->CloseFile(a_pFile);
    }
}

// ---- The game file ------------------------------------------------------------------

int CKLoadingManager::ImportKGame()
{
    if (m_ui32NbGameObjects != 0)
    {
        UnloadKGame();  // a second import replaces the first
    }
    m_eCurrentSerialization = eSerializationGame;
    IKFile* pFile = OpenDataFile("GAME.KWN");
    if (!pFile)
    {
        return K_Err(c_iKErrCannotOpen, "K_Err: FILE_CANNOT_BE_OPENED");
    }
    CKGameLoop* pLoop = g_pYellowPages ? g_pYellowPages->GetGameLoop() : nullptr;
    // Remembered so that the failure path can tell whether ReadGameFile got as far as installing a
    // new manager. If the current one is still this one, it must not be destroyed.
    IKGameManager* pPreviousManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    bool bRead = ReadGameFile(pFile);
    CloseDataFile(pFile);
    if (bRead)
    {
        return 1;
    }
    ReleaseGame();
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    if (pManager && pManager != pPreviousManager)
    {
        pManager->DestroyManager();
        KDeleteClass(pManager);
        if (pLoop)
        {
            // The manager is put back by the route ReadGameFile used to install the new one:
            // through the game loop if there is one, otherwise directly in the yellow pages.
            pLoop->SetGameManager(pPreviousManager);
        }
        else
        {
            g_pYellowPages->SetKGameManager(pPreviousManager);
        }
    }
    return K_Err(c_iKErrBadData, "K_Err: FILE_CORRUPTED");
}

// Reads a header of object count, game GUID and manager class id, then the runs, one block per
// object, and last the debug information. On false it leaves partial state behind, which
// ImportKGame clears with ReleaseGame.
bool CKLoadingManager::ReadGameFile(IKFile* a_pFile)
{
    uint32_t u32Count = 0;
    uint32_t u32ManagerId = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4) || m_oGameGuid.Load(a_pFile) != 1 ||
        !KFileReadExact(a_pFile, &u32ManagerId, 4) || !CKLoadingManagerFits(a_pFile, u32Count, c_u32BlockLeast))
    {
        return false;
    }
    // The id is range-checked before it reaches the factory. The dynamic_cast that follows makes
    // sure the class created really is a game manager.
    IKBaseClass* pObject = u32ManagerId <= CKCoreFactory::c_uMaxClassID ? InternKCreateClassTI(12, u32ManagerId) : nullptr;
    auto* pManager = dynamic_cast<IKGameManager*>(pObject);
    if (!pManager)
    {
        KDeleteClass(pObject);
        // A class named by the file may be a manager that took the loading
        // interface in its constructor and gave it up in its destructor.
        g_pYellowPages->SetLoadingInterface(this);
        return false;
    }
    if (CKGameLoop* pLoop = g_pYellowPages->GetGameLoop())
    {
        pLoop->SetGameManager(pManager);
    }
    else
    {
        g_pYellowPages->SetKGameManager(pManager);
    }
    // The manager is installed before it is initialised, so a failure here relies on ImportKGame
    // to remove it again.
    if (pManager->InitializeManager() != 1)
    {
        return false;
    }
    // The slots start null, so a load that stops halfway can be released: ReleaseGame skips the
    // empty ones.
    m_ppGameObjects = new (std::nothrow) IKSerializable*[u32Count ? u32Count : 1]();
    if (!m_ppGameObjects)
    {
        return false;
    }
    // Set only once the list exists, because ReleaseGame uses this count to index it.
    m_ui32NbGameObjects = u32Count;
    if (!ReadGameRuns(a_pFile))
    {
        return false;
    }
    // Needs each slot filled, since it asks each object for its class, and must come before the
    // blocks, whose handles are looked up through the index.
    BuildRunIndex();
    CKCoreManager* pCore = CKLoadingManagerCore();
    // The created objects are registered before any block is read, so a block may name by GUID an
    // object that stands later in the list. Objects that merely existed already are not registered
    // here.
    for (uint32_t r = 0; r < m_u32GameRunCount; ++r)
    {
        for (uint32_t i = 0; pCore && i < m_pGameRuns[r].m_u32Count; ++i)
        {
            pCore->RegisterGuidObject(m_ppGameObjects[m_pGameRuns[r].m_u32First + i]);
        }
    }
    // Tells ReleaseGame that there are registrations to take back. If ReadGameRuns fails, some
    // slots of a run may be null, and the flag, still false, keeps them away from
    // UnregisterGuidObject.
    m_bGameGuidsRegistered = true;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (!KLoadObjectBlock(a_pFile, m_ppGameObjects[i], eSerializationGame))
        {
            return false;
        }
    }
    bool bPosted = true;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        // The call stands left of the &&, so PostLoad runs on the remaining objects even after one
        // has failed. Swapping the operands would stop at the first failure.
        bPosted = m_ppGameObjects[i]->PostLoad(eSerializationGame) == 1 && bPosted;
    }
    return bPosted && pCore && pCore->ReadAllGameDbgObjectInfo(a_pFile) == 1;
}

// Fills the object list run by run. A run is a class ident, a count and a created flag, and a
// created run is followed by one 16-byte GUID per object. The loop has no step of its own: each
// run moves the index on by its count.
bool CKLoadingManager::ReadGameRuns(IKFile* a_pFile)
{
    CKCoreFactory* pFactory = CKLoadingManagerFactory();
    for (uint32_t u32Index = 0; u32Index < m_ui32NbGameObjects;)
    {
        uint32_t u32Ident = 0;
        uint32_t u32Count = 0;
        uint8_t u8Created = 0;
        if (!KFileReadExact(a_pFile, &u32Ident, 4) || !KFileReadExact(a_pFile, &u32Count, 4) ||
            !KFileReadExact(a_pFile, &u8Created, 1))
        {
            return false;
        }
        unsigned uType = KIdentType(u32Ident), uId = KIdentId(u32Ident);
        // The ident must fit the 17 class bits of a handle. A zero count would keep the loop on
        // the same index while it used up the file. The subtraction cannot wrap because the index
        // is below the total: with 10 objects and index 7, a run of 4 exceeds the 3 slots left and
        // is refused.
        if (u32Ident >= (1u << 17) || uType >= CKCoreFactory::c_uTypeCount || u32Count == 0 ||
            u32Count > m_ui32NbGameObjects - u32Index)
        {
            return false;
        }
        IKSerializable** ppSlots = m_ppGameObjects + u32Index;
        // These objects belong to someone else. They are listed so that handles can reach them,
        // but get no SGameRun, so ReleaseGame does not delete them, and no GUIDs follow in the
        // file.
        if (u8Created == 0)
        {
            if (!CKLoadingManagerFindExisting(uType, uId, u32Count, ppSlots))
            {
                return false;
            }
            u32Index += u32Count;
            continue;
        }
        if (!pFactory || u32Count > c_u32LoaderMaxArrayCount || !CKLoadingManagerFits(a_pFile, u32Count, 16))
        {
            return false;
        }
        // Room for the record is made before the array is created, so an array never exists
        // without a place to note it. If realloc fails, the old block is still held by m_pGameRuns
        // and is freed later.
        auto* pRuns = static_cast<SGameRun*>(std::realloc(m_pGameRuns, (m_u32GameRunCount + 1) * sizeof(SGameRun)));
        if (!pRuns)
        {
            return false;
        }
        m_pGameRuns = pRuns;
        unsigned short u16Stride = 0;
        IKBaseClass* pArray = pFactory->CreateArrayClass(uType, uId, u32Count, &u16Stride);
        if (!pArray)
        {
            return false;
        }
        // Recorded before the GUIDs are read, so a file that ends among them still has its array
        // deleted by ReleaseGame.
        m_pGameRuns[m_u32GameRunCount++] = {u32Index, u32Count, pArray};
        auto* pFirst = dynamic_cast<IKSerializable*>(pArray);
        // The stride is the byte distance between elements as the factory reports it. With a
        // stride of 48, element 3 has its serializable part 144 bytes after that of element 0.
        for (uint32_t i = 0; i < u32Count; ++i)
        {
            // Each element holds its serializable part at the same offset.
            IKSerializable* pInstance =
                pFirst ? reinterpret_cast<IKSerializable*>(reinterpret_cast<char*>(pFirst) + size_t(i) * u16Stride)
                       : nullptr;
            CGuid guid;
            if (!pInstance || guid.Load(a_pFile) != 1)
            {
                return false;
            }
            pInstance->SetGuid(guid);  // a class without identity keeps none
            ppSlots[i] = pInstance;
        }
        u32Index += u32Count;
    }
    return true;
}

// Gives each object its position within an unbroken stretch of its class, then sorts by class,
// position and list index. Adjacent runs of one class count as a single stretch. For the classes
// P, P, Q, P the positions are 0, 1, 0, 0.
void CKLoadingManager::BuildRunIndex()
{
    delete[] m_pRunIndex;
    m_pRunIndex = new (std::nothrow) SRunKey[m_ui32NbGameObjects ? m_ui32NbGameObjects : 1];
    m_u32RunIndexCount = 0;
    if (!m_pRunIndex)
    {
        return;  // the search walks the list instead
    }
    uint32_t u32Position = 0;
    for (uint32_t i = 0; i < m_ui32NbGameObjects; ++i)
    {
        uint32_t u32Ident = CKLoadingManagerIdent(m_ppGameObjects[i]);
        u32Position = i > 0 && CKLoadingManagerIdent(m_ppGameObjects[i - 1]) == u32Ident ? u32Position + 1 : 0;
        m_pRunIndex[m_u32RunIndexCount++] = {u32Ident, u32Position, i};
    }
    // The list index settles ties, so that of several objects with the same class and position the
    // earliest in the list comes first.
    std::sort(m_pRunIndex, m_pRunIndex + m_u32RunIndexCount, [](SRunKey const& a, SRunKey const& b) {
        return a.m_u32Ident != b.m_u32Ident       ? a.m_u32Ident < b.m_u32Ident
               : a.m_u32Position != b.m_u32Position ? a.m_u32Position < b.m_u32Position
                                                    : a.m_u32Index < b.m_u32Index;
    });
}

// Without an index it recounts positions by walking the list, which is slower but gives the same
// answer. That walk ends at the first null slot, as a null object has no class to ask for.
IKSerializable* CKLoadingManager::FindInGameRuns(unsigned a_uIdent, uint32_t a_u32Position) const
{
    if (!m_pRunIndex)
    {
        uint32_t u32Position = 0;
        for (uint32_t i = 0; i < m_ui32NbGameObjects && m_ppGameObjects[i]; ++i)
        {
            uint32_t u32Ident = CKLoadingManagerIdent(m_ppGameObjects[i]);
            u32Position = i > 0 && CKLoadingManagerIdent(m_ppGameObjects[i - 1]) == u32Ident ? u32Position + 1 : 0;
            if (u32Ident == a_uIdent && u32Position == a_u32Position)
            {
                return m_ppGameObjects[i];
            }
        }
        return nullptr;
    }
    // The first object, in list order, at that position of a run of that class.
    SRunKey const* pEnd = m_pRunIndex + m_u32RunIndexCount;
    SRunKey const* pFound = std::lower_bound(static_cast<SRunKey const*>(m_pRunIndex), pEnd, SRunKey{a_uIdent, a_u32Position, 0},
                                             [](SRunKey const& a, SRunKey const& b) {
                                                 // The list index is left out of this comparison, so
                                                 // lower_bound stops at the first of equal class and
                                                 // position. For P, P, Q, P, asking for P at position
                                                 // 0 yields list entry 0, not entry 3.
                                                 return a.m_u32Ident != b.m_u32Ident ? a.m_u32Ident < b.m_u32Ident
                                                                                     : a.m_u32Position < b.m_u32Position;
                                             });
    return pFound != pEnd && pFound->m_u32Ident == a_uIdent && pFound->m_u32Position == a_u32Position
               ? m_ppGameObjects[pFound->m_u32Index]
               : nullptr;
}

int CKLoadingManager::UnloadKGame()
{
    ReleaseGame();
    return 1;
}

// Copes with a game that was only partly read and with being called again, since the pointers and
// counts are reset at the end. DestroyGame runs over the whole list before any array is deleted,
// so the objects still exist while each lets go.
void CKLoadingManager::ReleaseGame()
{
    for (uint32_t i = 0; i < m_ui32NbGameObjects; ++i)
    {
        if (m_ppGameObjects[i])
        {
            m_ppGameObjects[i]->DestroyGame();
        }
    }
    // The group root and life service the core manager keeps came from this file.
    CKCoreManager* pCore = CKLoadingManagerCore();
    // Skipped when no objects were loaded, so that roots which did not come from a game file are
    // left alone.
    if (pCore && m_ui32NbGameObjects != 0)
    {
        pCore->m_apRoots[0] = nullptr;
        pCore->m_apRoots[1] = nullptr;
    }
    // Only what this manager created goes: the runs it made, not whatever a
    // file listed as existing.
    CKCoreFactory* pFactory = CKLoadingManagerFactory();
    for (uint32_t r = 0; r < m_u32GameRunCount; ++r)
    {
        SGameRun const& run = m_pGameRuns[r];
        // Registrations are taken back before the array is deleted, or the registry would be left
        // with pointers to dead objects.
        for (uint32_t i = 0; m_bGameGuidsRegistered && pCore && i < run.m_u32Count; ++i)
        {
            pCore->UnregisterGuidObject(m_ppGameObjects[run.m_u32First + i]);
        }
        if (pFactory)
        {
            pFactory->DeleteArrayClass(run.m_pArray);
        }
    }
    // The runs came from realloc and so need free, whereas the index and the object list came from
    // new[] and need delete[].
    std::free(m_pGameRuns);
    m_pGameRuns = nullptr;
    m_u32GameRunCount = 0;
    m_bGameGuidsRegistered = false;
    delete[] m_pRunIndex;
    m_pRunIndex = nullptr;
    m_u32RunIndexCount = 0;
    delete[] m_ppGameObjects;
    m_ppGameObjects = nullptr;
    m_ui32NbGameObjects = 0;
}

// ---- Levels and streams ---------------------------------------------------------------

int CKLoadingManager::ImportKLevel(unsigned char a_ucLevel)
{
    if (m_pTypeBundles)
    {
        UnloadStream(-1);  // one level at a time
    }
    m_ui8CurrentLevel = a_ucLevel;
    m_i8CurrentStream = -1;
    m_eCurrentSerialization = eSerializationLevel;
    char szName[32];
    // Level 3 gives LVL003\LVL03.KWN: the folder number has at least three digits and the file
    // number at least two.
    std::snprintf(szName, sizeof szName, "%s%03d\\%s%02d%s", "LVL", a_ucLevel, "LVL", a_ucLevel, ".KWN");
    IKFile* pFile = OpenDataFile(szName);
    if (!pFile)
    {
        return c_iKErrCannotOpen;
    }
    bool bRead = LoadAllRegisteredClassForStream(pFile, -1);
    CloseDataFile(pFile);
    g_pCurrentlyLoading = nullptr;
    if (!bRead)
    {
        UnloadStream(-1);
        return K_Err(c_iKErrBadData, "K_Err: FILE_CORRUPTED");
    }
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnLevelLoaded(a_ucLevel);
    }
    return 1;
}

int CKLoadingManager::UnloadKLevel()
{
    // The host is told while the level's objects still exist. On loading the order is reversed: it
    // hears of a level only after the load has succeeded.
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnLevelUnloaded();
    }
    UnloadStream(-1);
    return 1;
}

// Serves the level (negative stream) and a single stream alike: header, class blocks in the order
// of g_aui32StreamTypeOrder, then PostLoad in the same order. False means either bad data or a
// break that was asked for.
bool CKLoadingManager::LoadAllRegisteredClassForStream(IKFile* a_pFile, char a_cStream, unsigned char)
{
    auto eType = static_cast<ESerializationType>(m_eCurrentSerialization);
    bool bLevel = a_cStream < 0;
    // A stream brings no class table of its own, so it cannot load without the bundles of a level.
    if (g_bBreakAsked || a_pFile->Seek(0, IKFile::eSeekBegin) != 0 || (!bLevel && !m_pTypeBundles))
    {
        return false;
    }
    m_i32NbLoadedInstances = 0;
    // Trigger pool entries the stream's objects take come back when it unloads.
    CKTriggerPoolStreamScope oPoolScope(bLevel ? -1 : a_cStream);
    uint32_t au32Ignored[2];
    // The level header is followed by two 32-bit values that are read just to move past them. A
    // stream header has none.
    bool bOk = bLevel ? ReadKChunk(a_pFile) == 1 && KFileReadExact(a_pFile, au32Ignored, sizeof au32Ignored)
                      : ReadKStreamChunk(a_pFile) == 1;
    for (uint32_t u32Order = 0; bOk && u32Order < 15; ++u32Order)
    {
        CKTypeBundleLoad& bundle = m_pTypeBundles[g_aui32StreamTypeOrder[u32Order]];
        uint16_t u16Classes = 0;
        // Each type starts with its class count and the end of its block. The count is bounded by
        // the classes that qualify in this mode, so LoadAllIDs is not asked for more than the
        // table holds.
        if (!KFileReadExact(a_pFile, &u16Classes, 2) || !KFileReadExact(a_pFile, &bundle.m_ui32BlockEnd, 4) ||
            u16Classes > bundle.QualifyingCount(bLevel))
        {
            bOk = false;
            break;
        }
        (bLevel ? bundle.m_ui16LevelClassCount : bundle.m_ui16StreamClassCount) = u16Classes;
        // A negative result is an error, zero means the load was broken off, and a positive one
        // lets the loop go on.
        int iResult = bundle.LoadAllIDs(this, a_pFile, eType, a_cStream, m_i32NbLoadedInstances);
        bOk = iResult >= 0;
        if (iResult == 0)
        {
            break;  // broken off
        }
    }
    // A break leaves before PostLoad and before the cleanup at the end. What was read so far stays
    // in place, and m_i32NbLoadedInstances is kept for a later UnloadStream.
    if (bOk && g_bBreakAsked)
    {
        return false;
    }
    // A separate pass, so that PostLoad in one class can rely on the blocks of the other classes
    // having been read, whatever their order.
    for (uint32_t u32Order = 0; bOk && u32Order < 15; ++u32Order)
    {
        bOk = m_pTypeBundles[g_aui32StreamTypeOrder[u32Order]].PostLoadAllIDs(eType, a_cStream);
    }
    if (bOk && bLevel)
    {
        CKCoreManager* pCore = CKLoadingManagerCore();
        bOk = pCore && pCore->ReadAllLevelDbgObjectInfo(a_pFile) == 1;
    }
    // Only streams are cleaned up here. A bad level is taken down by ImportKLevel through
    // UnloadStream(-1).
    if (!bOk && !bLevel && m_pTypeBundles)
    {
        UnloadStreamInstances(a_cStream);  // nothing of a bad stream stays loaded
    }
    return bOk;
}

// Builds the level's class table, replacing any earlier one. The file gives 4 skipped bytes, a
// header byte, a GUID that is not kept and the total number of entries, then for each of the 15
// types a 16-bit count and that many entries. Returns 1, or 0 with nothing left allocated.
int CKLoadingManager::ReadKChunk(IKFile* a_pFile)
{
    ReleaseLevel();
    uint32_t u32Skipped = 0;
    uint32_t u32Entries = 0;
    CGuid levelGuid;
    if (!KFileReadExact(a_pFile, &u32Skipped, 4) || !KFileReadExact(a_pFile, &m_ui8LevelHeaderByte, 1) ||
        levelGuid.Load(a_pFile) != 1 || !KFileReadExact(a_pFile, &u32Entries, 4) ||
        !CKLoadingManagerFits(a_pFile, u32Entries, c_u32ClassEntryBytes))
    {
        return 0;
    }
    // Raised while the table is being read. The loop below ends through bOk rather than by
    // returning, so the matching decrement is reached on failure too.
    ++g_ui8ReadStackDepth;
    m_pTypeBundles = new (std::nothrow) CKTypeBundleLoad[15]();
    m_pIDBundles = new (std::nothrow) CKIDBundleLoad[u32Entries ? u32Entries : 1]();
    m_u32EntryCount = u32Entries;
    bool bOk = m_pTypeBundles && m_pIDBundles;
    uint32_t u32Used = 0;
    for (unsigned uType = 0; bOk && uType < 15; ++uType)
    {
        uint16_t u16Count = 0;
        // A type may not claim more entries than are left of the total. As u32Used never passes
        // u32Entries, the subtraction cannot wrap.
        bOk = KFileReadExact(a_pFile, &u16Count, 2) && u16Count <= CKCoreFactory::c_uMaxClassID + 1 &&
              u16Count <= u32Entries - u32Used;
        if (!bOk || u16Count == 0)
        {
            continue;
        }
        // The types share one array and each bundle points at its slice. With counts 2, 0 and 3,
        // the first slice starts at entry 0, the third type's at entry 2, and 5 entries are used.
        m_pTypeBundles[uType].m_pIDBundles = m_pIDBundles + u32Used;
        m_pTypeBundles[uType].m_ui16EntryCount = u16Count;
        u32Used += u16Count;
        // The file does not store the class id: it is the entry's place within its type, so
        // classes without instances still take an entry.
        for (unsigned uId = 0; bOk && uId < u16Count; ++uId)
        {
            bOk = ReadClassEntry(a_pFile, uType, uId, m_pTypeBundles[uType].m_pIDBundles[uId]);
        }
    }
    --g_ui8ReadStackDepth;
    // The counts of the types must add up to the announced total exactly; entries left over also
    // mark the file as bad.
    if (!bOk || u32Used != u32Entries)
    {
        ReleaseLevel();
        return 0;
    }
    // GUIDs go to the registry once the whole table is good, so a bad table leaves none.
    CKCoreManager* pCore = CKLoadingManagerCore();
    for (uint32_t e = 0; pCore && e < u32Entries; ++e)
    {
        CKIDBundleLoad& entry = m_pIDBundles[e];
        // Only array instances of by-GUID classes are registered, as those are the ones
        // ReadClassEntry gave a GUID from the file.
        for (uint32_t i = 0; entry.m_ui8Mode != 0 && entry.m_bByGuid && i < entry.m_ui16LevelCount; ++i)
        {
            pCore->RegisterGuidObject(entry.ArrayInstance(i));
        }
    }
    return 1;
}

// Reads one class entry: A instances to create, B that belong to the level, C existing objects
// named by GUID, then two flag bytes. A non-zero mode creates an array; mode 0 looks up B existing
// objects. False may leave the entry half filled, and ReadKChunk then releases the whole table.
bool CKLoadingManager::ReadClassEntry(IKFile* a_pFile, unsigned a_uType, unsigned a_uId, CKIDBundleLoad& a_rEntry)
{
    uint16_t au16Counts[3] = {0, 0, 0};
    if (!KFileReadExact(a_pFile, au16Counts, 6) || !KFileReadExact(a_pFile, &a_rEntry.m_bByGuid, 1) ||
        !KFileReadExact(a_pFile, &a_rEntry.m_ui8Mode, 1))
    {
        return false;
    }
    uint32_t A = au16Counts[0], B = au16Counts[1], C = au16Counts[2];
    a_rEntry.m_ui16CreateCount = static_cast<uint16_t>(A);
    a_rEntry.m_ui16LevelCount = static_cast<uint16_t>(B);
    a_rEntry.m_ui16GuidObjectCount = static_cast<uint16_t>(C);
    // Type 2, id 5 and B = 3 give 2 + 320 + 393216 = 393538. The index part therefore starts at
    // the first index after the level's own instances.
    a_rEntry.m_ui32Handle = a_uType + (a_uId << 6) + (B << 17);
    bool bMode = a_rEntry.m_ui8Mode != 0;
    bool bGuids = bMode && a_rEntry.m_bByGuid && (A | B | C) != 0;
    // Every instance the level holds has a block of its own further on.
    if (B > c_u32MaxInstanceIndex || (C != 0 && (!bMode || !a_rEntry.m_bByGuid)) ||
        (bMode && (B > A || A > c_u32LoaderMaxArrayCount)) ||
        !CKLoadingManagerFits(a_pFile, uint64_t(B) + C, bGuids ? 16 + c_u32BlockLeast : c_u32BlockLeast))
    {
        return false;
    }
    if ((A | B | C) == 0)
    {
        return true;
    }
    if (!bMode)
    {
        if (B == 0)
        {
            return true;
        }
        // A single object is stored directly in m_pInstances, without a list. Readers must
        // therefore test for mode 0 with a level count of 1 before they treat the field as a list.
        if (B == 1)
        {
            IKSerializable* pSingle = nullptr;
            bool bFound = CKLoadingManagerFindExisting(a_uType, a_uId, 1, &pSingle);
            a_rEntry.m_pInstances = pSingle;
            return bFound;
        }
        auto** ppList = static_cast<IKSerializable**>(std::calloc(B, sizeof(IKSerializable*)));
        // Here the field really holds a list of pointers, hence the reinterpret_cast. It is stored
        // before the search, so the entry still holds the list if that fails.
        a_rEntry.m_pInstances = reinterpret_cast<IKBaseClass*>(ppList);
        return ppList && CKLoadingManagerFindExisting(a_uType, a_uId, B, ppList);
    }
    if (A != 0)
    {
        CKCoreFactory* pFactory = CKLoadingManagerFactory();
        unsigned short u16Stride = 0;
        a_rEntry.m_pInstances = pFactory ? pFactory->CreateArrayClass(a_uType, a_uId, A, &u16Stride) : nullptr;
        // The array is kept under its base-class pointer, while instances are reached from the
        // serializable part of the first element plus the stride. A class without that part is
        // refused.
        a_rEntry.m_pFirstInstance = dynamic_cast<IKSerializable*>(a_rEntry.m_pInstances);
        a_rEntry.m_ui16Stride = u16Stride;
        if (!a_rEntry.m_pFirstInstance)
        {
            return false;
        }
    }
    if (!bGuids)
    {
        return true;
    }
    // The GUIDs of the C existing objects come first in the file, followed by those of the level's
    // own B instances. The two loops must keep that order.
    if (C != 0)
    {
        a_rEntry.m_ppGuidObjects = static_cast<IKSerializable**>(std::calloc(C, sizeof(IKSerializable*)));
        CKCoreManager* pCore = CKLoadingManagerCore();
        for (uint32_t i = 0; i < C; ++i)
        {
            CGuid guid;
            IKSerializable* pObject = a_rEntry.m_ppGuidObjects && pCore && guid.Load(a_pFile) == 1
                                          ? pCore->GetGuidObject(guid)
                                          : nullptr;
            // An existing object of this very class.
            if (!KCheckCastEx(KMakeIdent(a_uType, a_uId), pObject))
            {
                return false;
            }
            a_rEntry.m_ppGuidObjects[i] = pObject;
        }
    }
    // B is at most A here, so each index lies within the array just created.
    for (uint32_t i = 0; i < B; ++i)
    {
        CGuid guid;
        if (guid.Load(a_pFile) != 1)
        {
            return false;
        }
        a_rEntry.ArrayInstance(i)->SetGuid(guid);
    }
    return true;
}

// Prepares the level's entries for one stream: for each type a count, then one 16-bit index per
// class entry. The count must match the level's table exactly, which refuses a stream made for a
// different table.
int CKLoadingManager::ReadKStreamChunk(IKFile* a_pFile)
{
    for (unsigned uType = 0; uType < 15; ++uType)
    {
        CKTypeBundleLoad& bundle = m_pTypeBundles[uType];
        uint16_t u16Count = 0;
        // One value for every class entry the level has of the type.
        if (!KFileReadExact(a_pFile, &u16Count, 2) || u16Count != bundle.m_ui16EntryCount)
        {
            return 0;
        }
        for (uint32_t i = 0; i < u16Count; ++i)
        {
            uint16_t u16Stream = 0;
            if (!KFileReadExact(a_pFile, &u16Stream, 2))
            {
                return 0;
            }
            CKIDBundleLoad& entry = bundle.m_pIDBundles[i];
            entry.m_bBlockRead = false;
            // Classes of existing objects have no array for a stream to fill. Their value has
            // already been read, which keeps the file position right.
            if (entry.m_ui8Mode == 0)
            {
                continue;
            }
            if (u16Stream > c_u32MaxInstanceIndex)
            {
                return 0;
            }
            // Keeps the 17 class bits and replaces the index. A handle of 393538, index 3, becomes
            // 917826 when the stream gives index 7.
            entry.m_ui32Handle = (entry.m_ui32Handle & 0x1FFFF) | (uint32_t(u16Stream) << 17);
            entry.m_ui16FirstIndex = entry.m_ui16CreateCount;  // none read yet: no instance to unload
            entry.m_ui16StreamLoaded = 0;
        }
    }
    return 1;
}

// Takes down one stream, or with a negative argument the whole level including the stream now
// loaded. Returns true on each path, also when there was nothing to unload.
bool CKLoadingManager::UnloadStream(char a_cStream)
{
    if (!m_pTypeBundles)
    {
        // No level: nothing was read, but a load that ended here must not
        // leave its stream loading, or no later level could load it.
        if (a_cStream >= 0 && a_cStream < c_iStreamCount)
        {
            m_aui32StreamState[int(a_cStream)] = eStreamUnloaded;
            if (m_i8CurrentStream == a_cStream)
            {
                m_i8CurrentStream = -1;
            }
        }
        return true;
    }
    bool bStream = a_cStream >= 0;
    if (bStream)
    {
        if (a_cStream >= c_iStreamCount)
        {
            return true;
        }
        m_aui32StreamState[int(a_cStream)] = eStreamUnloading;
        // With no instances counted there is nothing to destroy, so the stream goes straight back
        // to unloaded.
        if (m_i32NbLoadedInstances == 0)
        {
            m_i8CurrentStream = -1;
            m_aui32StreamState[int(a_cStream)] = eStreamUnloaded;
            return true;
        }
    }
    else
    {
        StopLoadingThread();  // the level's tables go: nothing may read them any more
        if (m_i8CurrentStream >= 0)
        {
            // The current stream goes before the level, whose entries and arrays it uses. The
            // argument is not negative, so the call does not recurse further.
            UnloadStream(m_i8CurrentStream);
        }
    }
    for (unsigned uType = 0; uType < 15; ++uType)
    {
        // The running instance count is passed along, and a false result ends the walk before the
        // remaining types.
        if (!m_pTypeBundles[uType].DestroyAllIDs(a_cStream, m_i32NbLoadedInstances))
        {
            break;
        }
    }
    m_i8CurrentStream = -1;
    if (bStream)
    {
        m_aui32StreamState[int(a_cStream)] = eStreamUnloaded;
        return true;
    }
    ReleaseLevel();
    IKModule* pGraphic = g_pYellowPages ? g_pYellowPages->GetGraphicModule<IKModule>() : nullptr;
    if (auto* pServices = dynamic_cast<IKGraphicLoopServices*>(pGraphic))
    {
        // Done after ReleaseLevel, so that what the level's objects gave back is already on the
        // free lists when they are purged.
        pServices->PurgeAllFreeList();
    }
    return true;
}

// Clears up after a failed stream load. It uses the bundles without a check, so the caller must
// make sure that a level is loaded.
bool CKLoadingManager::UnloadStreamInstances(char a_cStream)
{
    // Stands in for the running count, so the destruction is not cut short by a count that a
    // failed load left too low.
    int iAll = INT_MAX;
    for (unsigned uType = 0; uType < 15; ++uType)
    {
        m_pTypeBundles[uType].DestroyAllIDs(a_cStream, iAll);
    }
    if (CKTriggerPools* pPools = CKTriggerPools::GetCurrent())
    {
        pPools->ReturnStream(a_cStream);
    }
    m_i32NbLoadedInstances = 0;
    return true;
}

void CKLoadingManager::ReleaseLevel()
{
    // Releases the entries last to first. The test compares before it decrements, so 3 entries are
    // visited as 2, 1, 0 and a count of 0 visits none. A missing table counts as 0, which makes a
    // second call harmless.
    for (uint32_t e = m_pIDBundles ? m_u32EntryCount : 0; e-- > 0;)
    {
        m_pIDBundles[e].Release();
    }
    delete[] m_pIDBundles;
    delete[] m_pTypeBundles;
    m_pIDBundles = nullptr;
    m_pTypeBundles = nullptr;
    m_u32EntryCount = 0;
}

// ---- Texts ----------------------------------------------------------------------------

int CKLoadingManager::ImportKLocalizedDatas(unsigned a_uLanguage, ESerializationType a_eType, unsigned a_uLevel)
{
    char szName[48];
    if (a_eType == eSerializationLevelTexts)
    {
        // Language 1 and level 3 give LVL003\01LLOC03.KWN. The global texts of that language are
        // in 01GLOC.KWN.
        std::snprintf(szName, sizeof szName, "%s%03u\\%02u%s%02u%s", "LVL", a_uLevel, a_uLanguage, "LLOC", a_uLevel,
                      ".KWN");
    }
    else if (a_eType == eSerializationGlobalTexts)
    {
        std::snprintf(szName, sizeof szName, "%02u%s%s", a_uLanguage, "GLOC", ".KWN");
    }
    else
    {
        return c_iKErrCannotOpen;
    }
    m_eCurrentSerialization = a_eType;
    IKFile* pFile = OpenDataFile(szName);
    if (!pFile)
    {
        return c_iKErrCannotOpen;
    }
    uint32_t u32Count = 0;
    // A record is at least 12 bytes: 8 for the class type and id, and 4 for the end offset of its
    // block.
    bool bOk = KFileReadExact(pFile, &u32Count, 4) && CKLoadingManagerFits(pFile, u32Count, 8 + c_u32BlockLeast);
    IKSerializable** ppObjects = bOk ? new (std::nothrow) IKSerializable*[u32Count ? u32Count : 1]() : nullptr;
    bOk = bOk && ppObjects;
    for (uint32_t i = 0; bOk && i < u32Count; ++i)
    {
        uint32_t au32Class[2] = {0, 0};
        // The class is checked first, then its object is found, and only then is the block read
        // into it, so the order of the && terms matters.
        bOk = KFileReadExact(pFile, au32Class, 8) && au32Class[0] < 15 && au32Class[1] <= CKCoreFactory::c_uMaxClassID &&
              CKLoadingManagerFindExisting(au32Class[0], au32Class[1], 1, &ppObjects[i]) &&
              KLoadObjectBlock(pFile, ppObjects[i], a_eType);
    }
    for (uint32_t i = 0; bOk && i < u32Count; ++i)
    {
        bOk = ppObjects[i]->PostLoad(a_eType) == 1;
    }
    delete[] ppObjects;
    CloseDataFile(pFile);
    return bOk ? 1 : K_Err(c_iKErrBadData, "K_Err: FILE_CORRUPTED");
}

// ---- Handles --------------------------------------------------------------------------

void CKLoadingManager::HandleToPointer(IKSerializable*& a_pRef)
{
    IKSerializable* pSample = nullptr;
    a_pRef = ResolveHandle(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a_pRef)), pSample);
}

// Looks in the level table first, then in the game runs. The sample is set only for an object from
// a created level array, where the first element can stand for the class of the rest.
IKSerializable* CKLoadingManager::ResolveHandle(uint32_t a_u32Handle, IKSerializable*& a_rpSample) const
{
    a_rpSample = nullptr;
    if (a_u32Handle == c_u32NullHandle)
    {
        return nullptr;
    }
    // Undoes the packing: 393538 gives type 2, id 5 and index 3.
    unsigned uType = a_u32Handle & 0x3F, uId = (a_u32Handle >> 6) & 0x7FF;
    uint32_t u32Index = a_u32Handle >> 17;
    // While the game file is loading, its handles refer to the game's own list, so a level table
    // is ignored even if there is one.
    CKIDBundleLoad const* pEntry = m_eCurrentSerialization != eSerializationGame ? FindEntry(uType, uId) : nullptr;
    if (pEntry)
    {
        // For a created class the array decides alone: an index it does not hold gives null and
        // the game runs are not tried.
        if (pEntry->m_ui8Mode != 0)
        {
            // One array of one class: its first element stands for the kind of all.
            IKSerializable* pObject = pEntry->ArrayInstance(u32Index);
            a_rpSample = pObject ? pEntry->m_pFirstInstance : nullptr;
            return pObject;
        }
        // There is one object of the class, so the index in the handle is not looked at.
        if (pEntry->m_ui16LevelCount == 1)
        {
            return static_cast<IKSerializable*>(pEntry->m_pInstances);
        }
    }
    IKSerializable* pObject = FindInGameRuns(KMakeIdent(uType, uId), u32Index);
    // The level's list of existing objects is the last resort, after the game runs have found
    // nothing.
    return !pObject && pEntry ? pEntry->Instance(u32Index) : pObject;
}

unsigned CKLoadingManager::ReadHandle(IKFile* a_pFile, IKSerializable*& a_pObject)
{
    IKSerializable* pSample = nullptr;
    return ReadHandleAndSample(a_pFile, a_pObject, pSample);
}

// Returns the number of bytes used: 4 for a plain handle, 20 for the marker with its GUID, 0 if
// the file ended. An object that cannot be found is not an error: the pointer is null and the byte
// count is still returned.
unsigned CKLoadingManager::ReadHandleAndSample(IKFile* a_pFile, IKSerializable*& a_pObject,
                                               IKSerializable*& a_rpSample)
{
    a_pObject = nullptr;
    a_rpSample = nullptr;
    uint32_t u32Handle = 0;
    if (!KFileReadExact(a_pFile, &u32Handle, 4))
    {
        return 0;
    }
    if (u32Handle == c_u32GuidHandle)
    {
        CGuid guid;
        CKCoreManager* pCore = CKLoadingManagerCore();
        if (guid.Load(a_pFile) != 1)
        {
            return 0;
        }
        a_pObject = pCore ? pCore->GetGuidObject(guid) : nullptr;
        return 20;
    }
    // Most references of a level are null: no lookup for them.
    if (u32Handle != c_u32NullHandle)
    {
        a_pObject = ResolveHandle(u32Handle, a_rpSample);
    }
    return 4;
}

// The reference must be the first of a_uCount adjacent pointers, which are filled in turn. Three
// handles of which one is by GUID give 4 + 20 + 4 = 28. The result is 0 on a short read, but also
// when a_uCount is 0.
unsigned CKLoadingManager::ReadContiguousHandles(IKFile* a_pFile, IKSerializable*& a_pFirst, unsigned a_uCount)
{
    IKSerializable** ppRun = &a_pFirst;
    unsigned uTotal = 0;
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        unsigned uRead = ReadHandle(a_pFile, ppRun[i]);
        if (uRead == 0)
        {
            return 0;
        }
        uTotal += uRead;
    }
    return uTotal;
}

unsigned CKLoadingManager::ReadTexture(IKFile* a_pFile, CTexture*& a_pTexture)
{
    a_pTexture = nullptr;
    // One character more than a name may hold: a longer name shows as 32.
    char szName[CTexture::c_iNameSize + 1];
    int iRead = a_pFile->ReadString(szName, sizeof szName);
    // An empty or overlong name leaves the texture null but still returns the bytes read, so the
    // caller's position count stays right.
    if (iRead == 0 || szName[0] == '\0' || std::strlen(szName) >= static_cast<size_t>(CTexture::c_iNameSize))
    {
        return static_cast<unsigned>(iRead);
    }
    if ((a_pTexture = CTexture::ReadTexture(szName)) != nullptr)
    {
        LwTextureDestroy(a_pTexture);  // borrowed: the dictionary keeps it
    }
    return static_cast<unsigned>(iRead);
}

// Searches the level table only and does not fall back to the game runs as ResolveHandle does. For
// a class with a single existing object, any index returns that object.
IKSerializable* CKLoadingManager::GetInstance(unsigned a_uType, unsigned a_uId, unsigned a_uIndex) const
{
    CKIDBundleLoad const* pEntry = FindEntry(a_uType, a_uId);
    if (!pEntry)
    {
        return nullptr;
    }
    if (pEntry->m_ui8Mode == 0 && pEntry->m_ui16LevelCount == 1)
    {
        return static_cast<IKSerializable*>(pEntry->m_pInstances);
    }
    return pEntry->Instance(a_uIndex);
}

// The reverse of ResolveHandle for objects of the level table. A class the level does not list
// gives the null handle, even if the object came from the game file.
uint32_t CKLoadingManager::FindCorrespondingHandle(IKSerializable* a_pObject) const
{
    if (!a_pObject)
    {
        return c_u32NullHandle;
    }
    unsigned uType = a_pObject->GetClassType(), uId = a_pObject->GetClassID();
    CKIDBundleLoad const* pEntry = FindEntry(uType, uId);
    if (!pEntry)
    {
        return c_u32NullHandle;
    }
    // Only the marker is returned; the GUID that identifies the object is not part of the result.
    if (pEntry->m_bByGuid)
    {
        return c_u32GuidHandle;
    }
    uint32_t u32Class = uType + (uId << 6);
    if (pEntry->m_ui8Mode != 0)
    {
        if (pEntry->m_pFirstInstance && pEntry->m_ui16Stride != 0)
        {
            // Turns the address into an index. With a stride of 64, an object 192 bytes past the
            // first gets index 3. Negative offsets, addresses between elements and indices past
            // the level's own count are rejected.
            intptr_t iOffset = reinterpret_cast<char*>(a_pObject) - reinterpret_cast<char*>(pEntry->m_pFirstInstance);
            if (iOffset >= 0 && iOffset % pEntry->m_ui16Stride == 0 &&
                iOffset / pEntry->m_ui16Stride < pEntry->m_ui16LevelCount)
            {
                return u32Class + (static_cast<uint32_t>(iOffset / pEntry->m_ui16Stride) << 17);
            }
        }
        for (uint32_t i = 0; pEntry->m_ppGuidObjects && i < pEntry->m_ui16GuidObjectCount; ++i)
        {
            if (pEntry->m_ppGuidObjects[i] == a_pObject)
            {
                return u32Class + (i << 17);
            }
        }
        return c_u32NullHandle;
    }
    if (pEntry->m_ui16LevelCount == 1)
    {
        return static_cast<IKSerializable*>(pEntry->m_pInstances) == a_pObject ? u32Class : c_u32NullHandle;
    }
    for (uint32_t i = 0; i < pEntry->m_ui16LevelCount; ++i)
    {
        if (pEntry->Instance(i) == a_pObject)
        {
            return u32Class + (i << 17);
        }
    }
    return c_u32NullHandle;
}

// ---- Memory-card saves ----------------------------------------------------------------

int CKLoadingManager::ImportMemoryCard(IKFile* a_pFile, ESerializationType a_eType, unsigned)
{
    a_pFile->Tell();
    bool bRead = LoadAllRegisteredClassForMemoryCard(a_pFile, a_eType);
    a_pFile->Tell();
    return bRead ? 1 : K_Err(c_iKErrBadData, "K_Err: FILE_CORRUPTED");
}

// Each record is a reference followed by the object's block, so at least 8 bytes. The objects must
// already exist: the save only refills them.
bool CKLoadingManager::LoadAllRegisteredClassForMemoryCard(IKFile* a_pFile, ESerializationType a_eType)
{
    m_eCurrentSerialization = a_eType;
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !CKLoadingManagerFits(a_pFile, u32Count, 4 + c_u32BlockLeast))
    {
        return false;
    }
    if (u32Count == 0)
    {
        return true;
    }
    IKSerializable** ppObjects = new (std::nothrow) IKSerializable*[u32Count]();
    bool bOk = ppObjects != nullptr;
    for (uint32_t i = 0; bOk && i < u32Count; ++i)
    {
        bOk = KReadReference(a_pFile, ppObjects[i]);
        if (bOk && !ppObjects[i])
        {
            // An object this game no longer has: its data is skipped.
            uint32_t u32End = 0;
            // The end offset is an absolute file position. It may not lie before the current one,
            // or the seek would go back over data already read. With the position at 104 and an
            // end of 160, 56 bytes are skipped.
            bOk = KFileReadExact(a_pFile, &u32End, 4) && u32End >= static_cast<uint32_t>(a_pFile->Tell()) &&
                  a_pFile->Seek(static_cast<int>(u32End), IKFile::eSeekBegin) == 0;
            continue;
        }
        bOk = bOk && KLoadObjectBlock(a_pFile, ppObjects[i], a_eType);
    }
    for (uint32_t i = 0; bOk && i < u32Count; ++i)
    {
        // Slots of skipped records are null and count as done.
        bOk = !ppObjects[i] || ppObjects[i]->PostLoad(a_eType) == 1;
    }
    delete[] ppObjects;
    return bOk;
}

// Answers whether the named data file exists on disk. Only the last argument is used, and a null
// name or a missing file manager gives false.
bool CKLoadingManagerTrcCallBack(void*, unsigned, void* a_pName)
{
    CFileIOManager* pFiles = g_pYellowPages ? g_pYellowPages->GetFileIOManager() : nullptr;
    return pFiles && a_pName &&
           pFiles->Exist(static_cast<char const*>(a_pName), CFileIOManager::eFileDisk, CFileIOManager::ePathData);
}
