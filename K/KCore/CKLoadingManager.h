// The loading manager (12, 7): reads every ".KWN" data file (game file,
// level files, sector streams, global and level texts, memory-card saves),
// creates what a file declares through the class factory, finds what exists
// through the yellow pages, registers GUIDs, loads then post-loads every
// object, and turns the handles in object data back into pointers. Bad data
// fails the import with 0x20002 and leaves nothing it created; a file that
// cannot be opened gives 0x20000. Imports run on the main thread; a stream
// is read on the loading thread while the main thread leaves the table alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "Common/Kernel/qMutex.h"
#include "K/KBasic/CGuid.h"
#include "K/KCore/CKTypeBundleLoad.h"
#include "K/KCore/IKLoadingInterfaces.h"

inline constexpr int c_iKErrCannotOpen = 0x20000;
inline constexpr int c_iKErrBadData = 0x20002;

// Written by the main thread, read by the loading thread.
extern std::atomic<bool> g_bBreakAsked;            // a running stream load stops as soon as it can
extern std::atomic<IKFile*> g_pCurrentlyLoading;   // the file of the running stream load
extern uint8_t g_ui8ReadStackDepth;
// Class types in the order blocks are read and post-loaded: dictionaries first.
inline constexpr uint32_t g_aui32StreamTypeOrder[15] = {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};

class CKLoadingManager : public IKLoadingInterfaces
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 7;
    static constexpr int c_iStreamCount = 127;
    enum EStreamState : uint32_t
    {
        eStreamLoading = 0,
        eStreamLoaded = 1,
        eStreamUnloading = 2,
        eStreamUnloaded = 3,
    };

    CKLoadingManager();   // the yellow pages' loading interface from now on
    ~CKLoadingManager() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKLoadingInterfaces::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned ReadHandle(IKFile* a_pFile, IKSerializable*& a_pObject) override;
    // ReadHandle, and for an object of a class array the array's first
    // instance as a sample of its class (else null).
    unsigned ReadHandleAndSample(IKFile* a_pFile, IKSerializable*& a_pObject, IKSerializable*& a_rpSample);
    unsigned ReadContiguousHandles(IKFile* a_pFile, IKSerializable*& a_pFirst, unsigned a_uCount) override;
    // A name of at most 31 characters, borrowed from the texture dictionary;
    // a longer name gives null. Bytes read, 0 when the file ends first.
    unsigned ReadTexture(IKFile* a_pFile, CTexture*& a_pTexture) override;

    int ImportKGame();
    int UnloadKGame();
    int ImportKLevel(unsigned char a_ucLevel);
    int UnloadKLevel();
    int ImportKLocalizedDatas(unsigned a_uLanguage, ESerializationType a_eType, unsigned a_uLevel);
    bool UnloadStream(char a_cStream);  // -1: the level, after any load that runs was broken off and ended
    // Starts a stream load: false, nothing changed, for a stream outside
    // 0-126, a stream not unloaded, or while another stream is current. With
    // a_bNow the stream is read on the calling thread, which must not hold
    // the level's mutex; else on a new "K Loading thread", once the last one
    // has been joined. Its end step runs under the current level's mutex,
    // calls a_pfEnd and signals m_oStreamSemaphore once.
    bool LoadStream(char a_cStream, bool a_bNow, void* a_pUser, void (*a_pfEnd)(void*, char, bool));
    void BreakLoadingProcess() { g_bBreakAsked = true; }
    // Waits for the last asynchronous load's thread to end; main thread, not
    // under the level's mutex while that load runs.
    void JoinLoadingThread();
    int GetPercentComplet() const { return 0; }
    void HandleToPointer(IKSerializable*& a_pRef);
    IKSerializable* ResolveHandle(uint32_t a_u32Handle, IKSerializable*& a_rpSample) const;  // sample as above
    IKSerializable* GetInstance(unsigned a_uType, unsigned a_uId, unsigned a_uIndex) const;
    uint32_t FindCorrespondingHandle(IKSerializable* a_pObject) const;
    int ImportMemoryCard(IKFile* a_pFile, ESerializationType a_eType, unsigned);  // 1, or 0x20002
    bool LoadAllRegisteredClassForMemoryCard(IKFile* a_pFile, ESerializationType a_eType);
    // A level file (stream -1) or a stream of the loaded level; false when it
    // was broken off or the data is bad.
    bool LoadAllRegisteredClassForStream(IKFile* a_pFile, char a_cStream, unsigned char = 0);
    int ReadKChunk(IKFile* a_pFile);        // 1; 0 on bad data (nothing of it left)
    int ReadKStreamChunk(IKFile* a_pFile);  // 1; 0 on bad data

    // The class entry of a type and id in the loaded level's table; null when none.
    CKIDBundleLoad* FindEntry(unsigned a_uType, unsigned a_uId) const
    {
        if (!m_pTypeBundles || a_uType >= 15 || a_uId >= m_pTypeBundles[a_uType].m_ui16EntryCount)
        {
            return nullptr;
        }
        return &m_pTypeBundles[a_uType].m_pIDBundles[a_uId];
    }
    bool IsLevelLoaded() const { return m_pTypeBundles != nullptr; }

    CKTypeBundleLoad* m_pTypeBundles = nullptr;
    CKIDBundleLoad* m_pIDBundles = nullptr;
    IKSerializable** m_ppGameObjects = nullptr;
    uint32_t m_ui32NbGameObjects = 0;
    int32_t m_i32NbLoadedInstances = 0;
    uint8_t m_ui8LevelHeaderByte = 0;
    uint8_t m_ui8CurrentLevel = 0;
    std::atomic<int8_t> m_i8CurrentStream{-1};
    std::atomic<uint32_t> m_aui32StreamState[c_iStreamCount];
    uint32_t m_eCurrentSerialization = eSerializationGameObjectCommon;
    CGuid m_oGameGuid;
    qCSemaphore m_oStreamSemaphore;  // count 0; one signal per stream load
    pthread_t m_pLoadingThread = 0;  // the last asynchronous load's thread, until joined

private:
    struct SGameRun  // a run the game file created here: its place in the list, its array
    {
        uint32_t m_u32First;
        uint32_t m_u32Count;
        IKBaseClass* m_pArray;
    };
    struct SRunKey  // the game list's run search, sorted: (ident, position in run) to list index
    {
        uint32_t m_u32Ident;
        uint32_t m_u32Position;
        uint32_t m_u32Index;
    };

    bool ReadGameRuns(IKFile* a_pFile);
    bool ReadGameFile(IKFile* a_pFile);
    void ReleaseGame();           // what the game file created: GUIDs, arrays, the list
    void BuildRunIndex();
    IKSerializable* FindInGameRuns(unsigned a_uIdent, uint32_t a_u32Position) const;
    bool ReadClassEntry(IKFile* a_pFile, unsigned a_uType, unsigned a_uId, CKIDBundleLoad& a_rEntry);
    void ReleaseLevel();          // the class table and what it created
    void StopLoadingThread();     // breaks off a load that runs, then joins its thread
    bool UnloadStreamInstances(char a_cStream);
    IKFile* OpenDataFile(char const* a_szName);
    void CloseDataFile(IKFile* a_pFile);

    SGameRun* m_pGameRuns = nullptr;
    uint32_t m_u32GameRunCount = 0;
    SRunKey* m_pRunIndex = nullptr;
    uint32_t m_u32RunIndexCount = 0;
    uint32_t m_u32EntryCount = 0;  // E
    bool m_bGameGuidsRegistered = false;
};

// The body and the end step of a stream load (the parameters are the load's
// own static block); both answer 0.
int LoadStreamStart(void* a_pParams);
int LoadStreamStop(void* a_pParams);

// A requirement manager's retry test: whether the named file is in the data folder.
bool CKLoadingManagerTrcCallBack(void*, unsigned, void* a_pName);
