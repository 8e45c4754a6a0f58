// The trigger service and its two pools, from
// which triggers take their actions and trigger starters their handles, each
// the next free entries in load order. Entries taken while a sector stream
// loads are that stream's and come back when it unloads, so streaming a
// sector in and out never exhausts the pools. The core reaches the pools
// only (CKTriggerPools::GetCurrent); the service's code is its library's.
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"

class CKTriggerDomain;

// A pool of fixed-size entries inside the service's block, handed out in
// runs; a run remembers the stream that took it (-1: the level).
class CKTriggerPool
{
public:
    struct SRun
    {
        uint32_t m_u32First;
        uint32_t m_u32Count;
        int32_t m_i32Stream;
    };

    // a_pRuns holds room for a_u32Capacity runs (a run holds an entry at least).
    void Reset(void* a_pBlock, uint32_t a_u32EntrySize, uint32_t a_u32Capacity, SRun* a_pRuns);
    // The first of a_u32Count free entries in a row, the lowest such; null
    // when they do not fit (or when a_u32Count is 0).
    void* Take(uint32_t a_u32Count);
    void ReturnStream(int a_iStream);  // every run that stream took
    uint32_t GetCapacity() const { return m_u32Capacity; }
    uint32_t GetUsed() const { return m_u32Used; }  // entries handed out
    void* GetBlock() const { return m_pBlock; }

    // The stream whose objects the current thread loads (-1: none, the level).
    static int GetLoadingStream();
    static void SetLoadingStream(int a_iStream);

private:
    char* m_pBlock = nullptr;
    uint32_t m_u32EntrySize = 0;
    uint32_t m_u32Capacity = 0;
    uint32_t m_u32Used = 0;
    SRun* m_pRuns = nullptr;  // sorted by first entry
    uint32_t m_u32RunCount = 0;
};

// The trigger service's two pools. Those of the service that last read its
// level data are the current ones, which triggers and starters take from
// while they load; without them (no trigger service, or one that read no
// level) a starter reads its references and keeps none.
struct CKTriggerPools
{
    CKTriggerPool m_oActions;
    CKTriggerPool m_oHandles;

    // A stream's objects go: the entries they took come back.
    void ReturnStream(int a_iStream)
    {
        m_oActions.ReturnStream(a_iStream);
        m_oHandles.ReturnStream(a_iStream);
    }
    static CKTriggerPools* GetCurrent();
    static void SetCurrent(CKTriggerPools* a_pPools);
};

// Marks the objects the current thread loads as those of a stream.
class CKTriggerPoolStreamScope
{
public:
    explicit CKTriggerPoolStreamScope(int a_iStream) : m_iPrevious(CKTriggerPool::GetLoadingStream())
    {
        CKTriggerPool::SetLoadingStream(a_iStream);
    }
    ~CKTriggerPoolStreamScope() { CKTriggerPool::SetLoadingStream(m_iPrevious); }
    CKTriggerPoolStreamScope(CKTriggerPoolStreamScope const&) = delete;
    CKTriggerPoolStreamScope& operator=(CKTriggerPoolStreamScope const&) = delete;

private:
    int m_iPrevious;
};

class CKSrvTrigger : public IKService
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 18;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    CKSrvTrigger();
    ~CKSrvTrigger() override;

    bool IsKindOfClass(unsigned a_uIdent) const override;
    void Destroy() override;  // frees the pools and forgets the root domain
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: the root domain and the pools' capacities; 0 when the file ends
    // first, the root is no domain or the capacities exceed what the file
    // can still hold.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    void Start() override;
    void Stop() override;
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;
    void SectorLoaded(int a_iSector) override;
    void SectorUnload(int a_iSector) override;
    int InitializeService() override { return 1; }
    void DestroyService() override {}

    CKTriggerPool& GetActionPool() { return m_oPools.m_oActions; }
    CKTriggerPool& GetHandlePool() { return m_oPools.m_oHandles; }
    void ReturnStreamEntries(int a_iStream) { m_oPools.ReturnStream(a_iStream); }

    CKTriggerDomain* m_pRootDomain = nullptr;
    void* m_pPoolBlock = nullptr;  // the action pool, then the handle pool, then both run tables

private:
    CKTriggerPools m_oPools;
};
