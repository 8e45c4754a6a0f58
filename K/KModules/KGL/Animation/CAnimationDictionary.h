// The animation dictionary (9, 1): a level's or an object's list of
// animations, stored as indices into the animation manager's table and
// turned into pointers after loading. The animations are the manager's.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CAnimation;

class CAnimationDictionary : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 9;
    static constexpr unsigned c_uClassID = 1;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint32_t c_u32None = 0xFFFFFFFF;

    ~CAnimationDictionary() override { Destroy(); }

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the array freed
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0: itself for saving; 1
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Every type: the count and that many indices; 0 on bad data.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // Type 0: each index becomes the manager's animation, null for 0xFFFFFFFF
    // and for an index outside the manager's table.
    int PostLoad(ESerializationType a_eType) override;

    CAnimation** m_ppAnimations = nullptr;  // owned; null when empty
    uint32_t m_u32Count = 0;
    bool m_bHoldsIndices = false;  // from Load to the post-load that resolves them
};
