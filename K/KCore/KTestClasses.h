// Test helpers for the object model: a class of a chosen ident over any base,
// yellow pages that give back the ones they displaced, and a world of the
// test's own (yellow pages, factory filled with every registered class, core
// manager with its GUID registry, file manager), made current for the test and
// given back after. Tests only.
#pragma once

#include <cstdint>

#include "K/KBasic/CFreeList.h"
#include "K/KBasic/CGuid.h"
#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKYellowPages.h"

template <unsigned TType, unsigned TId, class TBase>
class TKTestClass : public TBase
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(TType, TId);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || TBase::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return TType; }
    unsigned GetClassID() const override { return TId; }
};

// An object with an identity, as data files give them.
template <unsigned TType, unsigned TId, class TBase>
class TKTestGuidClass : public TKTestClass<TType, TId, TBase>
{
public:
    CGuid const* GetGuid() const override { return &m_Guid; }
    int SetGuid(CGuid const& a_Guid) override
    {
        m_Guid = a_Guid;
        return 1;
    }
    CGuid m_Guid;
};

// The pages current when these were made, taken before they make themselves current.
struct SKTestDisplacedYellowPages
{
    CKYellowPages* m_pDisplaced = g_pYellowPages;
};

// Yellow pages of the test's own, current for their life; the pages they
// displaced are current again after them, so later tests find the program's.
class CKTestYellowPages : private SKTestDisplacedYellowPages, public CKYellowPages
{
public:
    CKTestYellowPages() = default;
    ~CKTestYellowPages() { CKYellowPages::SetInstance(m_pDisplaced); }
    CKTestYellowPages(CKTestYellowPages const&) = delete;
    CKTestYellowPages& operator=(CKTestYellowPages const&) = delete;
};

class CKTestWorld
{
public:
    CKTestWorld() : m_pPages(new CKTestYellowPages)
    {
        InitializeFreeLists();
        CRegisterClass::RegisterAll(&m_Factory);
        m_pPages->SetCoreFactory(&m_Factory);
        m_pPages->SetCoreManager(&m_Core);
        m_pPages->SetFileIOManager(&m_Files);
        m_Core.InitializeCoreManager();
    }
    ~CKTestWorld()
    {
        m_Core.DestroyCoreManager();
        delete m_pPages;
        DestroyFreeLists();
    }
    CKTestWorld(CKTestWorld const&) = delete;
    CKTestWorld& operator=(CKTestWorld const&) = delete;

    // Registers T under its own ident; a class already there (an engine class
    // a test stands in for) is replaced in this world's fresh factory.
    template <class T>
    void Register()
    {
        T probe;
        unsigned const uType = probe.GetClassType();
        unsigned const uId = probe.GetClassID();
        SKClassVector* pRow = m_Factory.GetClassVector(uType);
        if (pRow && uId < pRow->m_u32Count && pRow->m_pEntries[uId].m_pCreate)
        {
            SKClassEntry& rEntry = pRow->m_pEntries[uId];
            rEntry.m_pCreate = &KTCreateClass<T>;
            rEntry.m_pDelete = &KTDeleteClass<T>;
            rEntry.m_pCreateArray = &KTCreateArrayClass<T>;
            rEntry.m_pDeleteArray = &KTDeleteArrayClass<T>;
            return;
        }
        m_Factory.AddPluginInfo(static_cast<uint16_t>(uType), static_cast<uint16_t>(uId), &KTCreateClass<T>,
                                &KTDeleteClass<T>, &KTCreateArrayClass<T>, &KTDeleteArrayClass<T>);
    }

    CKTestYellowPages* m_pPages;
    CKCoreFactory m_Factory;
    CKCoreManager m_Core;
    CFileIOManager m_Files;
};

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/KThread.h"

// A host that records the level events, installed for its lifetime. Sector
// changes come from the loading thread too: the record is locked.
class CKTestLevelHost : public IKMirrorEntityHost
{
public:
    CKTestLevelHost() { Install(this); }
    ~CKTestLevelHost() override { Install(nullptr); }
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const&) override
    {
        return nullptr;
    }
    void DespawnMirrorEntity(qCSpawnable*, bool) override {}
    void OnLevelLoaded(unsigned char a_ucLevel) override { Record("loaded " + std::to_string(a_ucLevel)); }
    void OnLevelUnloaded() override { Record("unloaded"); }
    void OnSectorChange(unsigned a_uSector) override
    {
        Record("sector " + std::to_string(a_uSector) + (IsMainThread() ? "" : " from another thread"));
    }
    void OnLocVarValueModified() override { Record("variable"); }
    void OnLevelStartLoading(int a_iLevel) override { Record("start loading " + std::to_string(a_iLevel)); }
    void OnRestart() override { Record("restart"); }
    void OnPlateformPostLoad() override { Record("platform post-load"); }
    void OnFastTravelEvent(IKSerializable* a_pSpawnPoint, int a_iKind) override
    {
        Record(std::string("fast travel ") + (a_pSpawnPoint ? a_pSpawnPoint->GetName() : "") + " " +
               std::to_string(a_iKind));
    }
    void Record(std::string a_sEvent)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(std::move(a_sEvent));
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }

    std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};
