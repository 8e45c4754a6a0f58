// The core manager's class (12, 9): its place in the object model and its
// fields. Its GUID registry, debug records and hook operations build on it.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CKGroupRoot;
class CKServiceLife;
struct SKGuidEntry;

class CKCoreManager : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 9;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned GetSerializationFlags() const override { return 0; }

    SKGuidEntry** m_ppGuidBuckets = nullptr;  // 37 heads once initialised
    uint32_t m_u32BucketCount = 37;
    uint32_t m_u32EntryCount = 0;
    CKGroupRoot* m_pGroupRoot = nullptr;
    CKServiceLife* m_pServiceLife = nullptr;
};
