// Writers of the bonus holders' level records, field by field in the order
// their loaders read them: the pooled hook's fields after the hook's own
// record, the holders' component, and a holder group's fields after the
// group's own record (the beacon key, the pool of hooks, the component).
// Tests, the ".KWN" harness and the sample content's writers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"

namespace kholder
{
// The hook's references after its spawnable part: mesh, volume, bonus hot
// spot, volume hot spot, the unused reference, leaf, animations, sounds.
struct SHolderRefs
{
    uint32_t m_u32Reserved = 0;
    IKSerializable* m_pGroup = nullptr;
    std::array<IKSerializable*, 8> m_apRefs = {};
};

inline bool WriteHolderFields(IKFile* a_pFile, SHolderRefs const& a_R)
{
    bool bOk = kmeca::PutValue(a_pFile, a_R.m_u32Reserved) && KWriteReference(a_pFile, a_R.m_pGroup);
    for (IKSerializable* p : a_R.m_apRefs)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk;
}

// The component's record; the explosion is written by its own Save.
struct SHolderCpntRecord
{
    float m_fRadius = 1.0f;
    float m_fUpSpeed = 4.0f;
    float m_fSpeed = 2.0f;
    float m_fFan = 90.0f;  // degrees
    int32_t m_i32Kind = 7;
    float m_fFxHeight = 0.5f;
    IKSerializable* m_pSparkle = nullptr;
};

inline bool WriteHolderCpnt(IKFile* a_pFile, SHolderCpntRecord const& a_R, CKExplosionFxData& a_rBlast)
{
    using kmeca::PutValue;
    return PutValue(a_pFile, a_R.m_fRadius) && PutValue(a_pFile, a_R.m_fUpSpeed) && PutValue(a_pFile, a_R.m_fSpeed) &&
           PutValue(a_pFile, a_R.m_fFan) && PutValue(a_pFile, a_R.m_i32Kind) && PutValue(a_pFile, a_R.m_fFxHeight) &&
           KWriteReference(a_pFile, a_R.m_pSparkle) && a_rBlast.Save(a_pFile, eSerializationLevel) == 1;
}

// A holder group's fields after the group's record: the beacon key, the pool
// (its count, its owner, its hooks) and the component.
inline bool WriteHolderGroupFields(IKFile* a_pFile, uint32_t a_u32BeaconKey, IKSerializable* a_pPoolOwner,
                                   std::vector<IKSerializable*> const& a_Hooks, IKSerializable* a_pCpnt)
{
    bool bOk = kmeca::PutValue(a_pFile, a_u32BeaconKey) && kmeca::PutValue(a_pFile, uint32_t(a_Hooks.size())) &&
               KWriteReference(a_pFile, a_pPoolOwner);
    for (IKSerializable* p : a_Hooks)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk && KWriteReference(a_pFile, a_pCpnt);
}
}  // namespace kholder
