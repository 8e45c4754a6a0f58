// The animation manager (13, 8): the game's shared key-frame animations, read
// from the level file as the scene library's animation chunks, each followed
// by the engine's extended data; animation dictionaries name them by index.
// Created by the graphics module and published in the yellow pages.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CAnimation;

class CAnimationManager : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 13;
    static constexpr unsigned c_uClassID = 8;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr unsigned c_uAnimationChunk = 27;
    static constexpr int c_iExtendedSize = 16;
    static constexpr unsigned c_uMinAnimationSize = 12 + 16;  // a chunk header and the extended data

    // The custom data of the standard (1) and compressed (2) key-frame
    // schemes grows by 16 bytes while the manager lives.
    CAnimationManager();
    ~CAnimationManager() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // every animation destroyed, the table freed
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself for saving; 1
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: N animations in file order; 0 on bad data, with none kept.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    unsigned GetSerializationFlags() const override { return 0; }

    CAnimation* GetAnimation(uint32_t a_u32Index) const;  // null outside the table

    uint32_t m_u32Count = 0;
    CAnimation** m_ppAnimations = nullptr;

private:
    bool m_abRaised[2] = {false, false};
};
