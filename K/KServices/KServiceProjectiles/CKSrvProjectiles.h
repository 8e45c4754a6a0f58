// The projectiles service (1, 13), priority 200: drives the level's projectile
// types once per frame (move, collision volume, collision, transform, kill)
// and kills every projectile on Stop and Restart. Main thread only.
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"

class IKProjectileType;

class CKSrvProjectiles : public IKService
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 13;
    static constexpr int32_t c_i32Priority = 200;

    CKSrvProjectiles();
    ~CKSrvProjectiles() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKService::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // Level pass only: the type count (u8) and the type references; 0, no list, when one is missing.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int InitializeService() override { return 1; }
    void DestroyService() override {}
    void Start() override {}
    void Pause() override {}
    void Resume() override {}
    unsigned MessageProc(unsigned short, void*) override { return 0; }
    void Update(IKTime* a_pTime) override;  // UpdateAllProjectiles with the game delta
    void Stop() override;                   // every projectile of every type killed
    void Restart() override { Stop(); }
    void Destroy() override;                // frees the type list

    void UpdateAllProjectiles(float a_fDeltaTime);

    IKProjectileType** m_ppTypes = nullptr;  // system allocator
    uint8_t m_ui8TypeCount = 0;
};
