// Test help of the rolling barrel launcher: its component's record written
// field by field as Load reads it. Tests only.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/RollingBarrel/CKHkRollingBarrel.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"

namespace kmeca
{
// The component's record: a_u8Count barrels named by a_Refs (four each, as
// far as given), the pop curve of a_u32Points declared with a_Points written.
inline bool WriteBarrelCpnt(IKFile* a_pFile, ESerializationType a_eType, uint8_t a_u8Count,
                            std::vector<IKSerializable*> const& a_Refs, uint32_t a_u32Points,
                            std::vector<float> const& a_Points)
{
    bool bOk = true;
    if (a_eType == eSerializationLevel)
    {
        bOk = PutValue(a_pFile, a_u8Count);
    }
    bOk = bOk && PutValue(a_pFile, 0.5f) && PutValue(a_pFile, 0.4f);
    if (a_eType == eSerializationLevel)
    {
        for (IKSerializable* p : a_Refs)
        {
            bOk = bOk && KWriteReference(a_pFile, p);
        }
        bOk = bOk && KWriteReference(a_pFile, nullptr);
    }
    bOk = bOk && PutValue(a_pFile, 0.4f) && PutValue(a_pFile, a_u32Points);
    for (float f : a_eType == eSerializationLevel ? a_Points : std::vector<float>())
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    CKExplosionFxData explosion;
    return bOk && explosion.Save(a_pFile, a_eType) == 1 && KWriteReference(a_pFile, nullptr) &&
           PutValue(a_pFile, 0.8f) && PutValue(a_pFile, 1.2f) && PutValue(a_pFile, 30.0f) && PutValue(a_pFile, 2.0f) &&
           PutValue(a_pFile, 0.9f);
}
}  // namespace kmeca
