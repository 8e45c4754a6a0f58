// The spawn manager (13, 46): the renderer's managed object that holds the
// level's spawn pools and their parameter sets, and starts and stops their
// motion with the game and with sector loading. It draws nothing itself.
#pragma once

#include <cstdint>

#include "K/KModules/KGL/Main/IRendableObject.h"

class CKSpawnPool;
class CKSpawnPoolParams;

class CSpawnManager : public IRendableObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 46);

    ~CSpawnManager() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the renderable's; the pool array freed, no parameters
    unsigned GetClassID() const override { return 46; }
    // Type 0: the renderable part, the pools, the parameter sets (references
    // of their kinds, counts bounded by the bytes left). 0 on bad data.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    unsigned GetSerializationFlags() const override { return 0; }
    void Render(IKTime*) override {}
    void PreUpdate(IKTime* a_pTime) override;  // each parameter set with flag 0x01
    bool CanBeUpdated() override;              // false while 3D extraction is suspended

    virtual void InitializeManager();  // room for two parameter sets
    virtual void DestroyManager() {}
    virtual void Start() {}
    virtual void Stop();                        // every pool's
    virtual void PreSectorLoaded(int a_iSector);  // every pool's
    virtual void PostSectorUnload(int) {}

    uint32_t m_ui32NbPools = 0;
    CKSpawnPool** m_vpPools = nullptr;
    CKSpawnPoolParams** m_vpParams = nullptr;
    uint32_t m_ui32ParamsCapacity = 0;
    uint32_t m_ui32NbParams = 0;
};
