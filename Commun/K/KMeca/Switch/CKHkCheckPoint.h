// The checkpoint: a place where a leader standing near it and facing it is
// offered to save the game; using it asks the game manager to save at the
// checkpoint's spawn point.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"

class CKGameSpawnPoint;
class ICollisionMesh;

class CKHkCheckPoint : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 262;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 16770
    static constexpr unsigned short c_usUse = 0x93F;
    static constexpr unsigned short c_usContextAction = 0x2603;
    static constexpr uint32_t c_u32FlagCleared = 0x10;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x93F with a hero: the game manager saves at the spawn point (other
    // data: not handled); 0x2603: the action written, the value untouched.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    // The mechanism's record, then for every type the mesh, use distance,
    // action and spawn point. 0 when the file ends first, a reference names
    // another kind or the distance is not finite.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Start() override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;

    ICollisionMesh* m_pCollisionMesh = nullptr;
    float m_fUseDistance = 0.0f;
    uint32_t m_uContextAction = 0;
    CKGameSpawnPoint* m_pSpawnPoint = nullptr;
};
