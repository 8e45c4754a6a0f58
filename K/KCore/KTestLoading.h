// Test helpers of the loaders: recording object classes whose Save matches
// their Load, a recording game manager, and a world with a loading manager,
// a service manager, the scene library and a temporary data folder. Tests
// and the malformed-input harness only.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKSavingManager.h"
#include "K/KCore/CKServiceManager.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/KTestDisk.h"

namespace kwn
{
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}
// Items log their calls unless a benchmark measures them.
inline bool& Logging()
{
    static bool s_bLogging = true;
    return s_bLogging;
}

// A value, a reference and a texture, written as it reads them; the log
// names each call and, on Load, whether its reference was resolved.
template <unsigned TType, unsigned TId>
class TItem : public TKTestGuidClass<TType, TId, IKSerializable>
{
public:
    int Save(IKFile* a_pFile, ESerializationType) override
    {
        IKSavingInterfaces* pSaving = a_pFile->m_pSavingInterface;
        bool bSaved = a_pFile->Write(&m_u32Value, 4) == 4 && KWriteReference(a_pFile, m_pRef);
        bSaved = bSaved && (!pSaving || pSaving->WriteTexture(a_pFile, m_pTexture) != 0);
        return bSaved ? 1 : 0;
    }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override
    {
        if (!KFileReadExact(a_pFile, &m_u32Value, 4) || !KReadReference(a_pFile, m_pRef))
        {
            return 0;
        }
        if (Logging())
        {
            Log().push_back("Load " + std::to_string(m_u32Value) + "/" + std::to_string(a_eType));
        }
        return !a_pFile->m_pLoadingInterface || a_pFile->ReadTexture(m_pTexture, false) != 0 ? 1 : 0;
    }
    int PostLoad(ESerializationType a_eType) override
    {
        if (Logging())
        {
            Log().push_back("PostLoad " + std::to_string(m_u32Value) + "/" + std::to_string(a_eType));
        }
        return 1;
    }
    void Destroy() override
    {
        if (Logging())
        {
            Log().push_back("Destroy " + std::to_string(m_u32Value));
        }
        m_pRef = nullptr;
    }

    uint32_t m_u32Value = 0;
    IKSerializable* m_pRef = nullptr;
    CTexture* m_pTexture = nullptr;
};
using CItem = TItem<12, 900>;

// The game manager double: it lists existing items and registers them for saving.
class CGameManager : public TKTestClass<12, 49, IKGameManager>
{
public:
    void Update(IKTime*) override {}
    int InitializeManager() override
    {
        Log().push_back("InitializeManager");
        return 1;
    }
    void DestroyManager() override { Log().push_back("DestroyManager"); }
    void StartGame() override { Log().push_back("StartGame"); }
    void Stop() override { Log().push_back("Stop"); }
    void ExitLevel(uint32_t) override {}
    void ExitGame() override {}
    void NewGame() override {}
    void StartSlotSelector(bool) override {}
    bool UpdateSlotSelector(bool, uint32_t*) override { return false; }
    void StopSlotSelector(bool) override {}
    unsigned GetPlayerClassIndent() override { return 0; }
    CSGLeaf* GetLeaderLeaf() override { return nullptr; }
    CVector3 GetLeaderPosition() override { return {}; }
    CVector3 GetLeaderPositionOnGround() override { return {}; }
    CVector3 GetLeaderDirection() override { return {}; }
    CVector3 GetLeaderTargetedDirection() override { return {}; }
    unsigned GetGameStructureClassIdent() override { return 0; }
    void UpdateInitialize() override {}
    bool LoopExitGame() override { return true; }
    // The double has no data of its own in the files it is named by.
    int Load(IKFile*, ESerializationType) override { return 1; }
    int PostLoad(ESerializationType) override { return 1; }
    bool FindNonRecreableInstances(unsigned a_uType, unsigned a_uId, unsigned a_uCount,
                                   IKSerializable**& a_ppOut) override
    {
        if (a_uType != 12 || a_uId != 901 || a_uCount > s_Existing.size())
        {
            return false;
        }
        for (unsigned i = 0; i < a_uCount; ++i)
        {
            a_ppOut[i] = s_Existing[i];
        }
        return true;
    }
    int RecursiveRegistration(ESerializationType) override
    {
        IKSavingInterfaces* pSaving = g_pYellowPages->GetSavingInterface();
        for (IKSerializable* p : s_ToSave)
        {
            pSaving->RegisterSerializableObject(p, nullptr);
        }
        return 1;
    }

    static inline std::vector<IKSerializable*> s_Existing;  // the (12, 901) objects
    static inline std::vector<IKSerializable*> s_ToSave;
};

// The world the loaders run in: disk, yellow pages, loading and saving
// managers, the service manager with every registered service.
class CLoadingWorld
{
public:
    explicit CLoadingWorld(LwMemoryFunctions const* a_pMemory = LwTestMemory::Table()) : m_Disk(a_pMemory)
    {
        Log().clear();
        CGameManager::s_Existing.clear();
        CGameManager::s_ToSave.clear();
        m_World.Register<CGameManager>();
        m_World.Register<CItem>();
        m_World.m_Files.SetDataPath((m_Disk.m_Dir.m_path.string() + "/").c_str());
        m_World.m_pPages->SetLoadingManager(&m_Loading);
        m_World.m_pPages->SetSavingInterface(&m_Saving);
        m_Services.InitializeModule(nullptr);
        m_World.m_pPages->SetServiceManager(&m_Services);
    }
    ~CLoadingWorld()
    {
        m_Loading.UnloadStream(-1);
        m_Loading.UnloadKGame();
        if (IKGameManager* pManager = m_World.m_pPages->GetKGameManager())
        {
            KDeleteClass(pManager);
            m_World.m_pPages->SetKGameManager(nullptr);
        }
        m_Services.DestroyModule();
        m_World.m_pPages->SetServiceManager(nullptr);
    }
    // A file of the data folder ("\" parts become folders). The first file
    // the disk did not take whole is kept in m_sUnwritten.
    void Put(std::string a_sName, Bytes const& a_Bytes) const
    {
        std::string const sAsked = a_sName;
        for (char& c : a_sName)
        {
            c = c == '\\' ? '/' : c;
        }
        if (!m_Disk.m_Dir.Write(a_sName, std::string(a_Bytes.begin(), a_Bytes.end())) && m_sUnwritten.empty())
        {
            m_sUnwritten = sAsked;
        }
    }

    CKTestWorld m_World;
    CKTestDisk m_Disk;
    mutable std::string m_sUnwritten;  // empty while every file was written whole
    CKTestLevelHost m_Host;
    CKLoadingManager m_Loading;
    CKSavingManager m_Saving;
    CKServiceManager m_Services;
};
}  // namespace kwn
