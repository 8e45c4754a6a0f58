// The service manager, module (0, 1), ident 64: creates one instance of every
// registered service (class type 1) at start-up and keeps them all; runs the
// ones the level file lists, in its order, through every life-cycle event.
// Main thread only.
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"

class CKServiceManager : public IKModule
{
public:
    static constexpr unsigned c_uClassType = 0;
    static constexpr unsigned c_uClassID = 1;

    ~CKServiceManager() override;  // the services go with it when DestroyModule did not run

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKModule::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: a u32 count and that many service references, the new running
    // list in file order. 0, list empty, when one is missing, not a service
    // or listed twice (the list would loop).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    void SetDefaultState(bool a_bRestart) override;
    void Start() override;
    void Restart() override;
    void PreRestart() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Update(IKTime* a_pTime) override;  // only while the time runs
    void PreSectorLoaded(int a_iSector) override;
    void SectorLoaded(int a_iSector) override;
    void SectorUnload(int a_iSector) override;
    void PostSectorUnload(int a_iSector) override;
    int InitializeModule(CKParams*) override;  // 1
    void DestroyModule() override;
    void PreUpdate(IKTime*) override {}
    void PostUpdate(IKTime*) override {}
    void UpdateInitialize() override;

    IKService* FindService(uint32_t a_u32Id) const;  // among all created services; null when none

    IKService* m_pFirstService = nullptr;  // the running list, linked through each service's m_pNext
    uint32_t m_u32MaxID = 0;
    uint32_t m_u32Count = 0;
    IKService** m_ppServices = nullptr;    // every created service, in ascending class id

private:
    template <class TCall>
    void ForEachRunning(TCall a_Call);
};
