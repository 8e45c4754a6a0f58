// The sequence service (1, 10) as the rest of the game engine uses it so far:
// choosing its input configuration, and its sequences as cinematic blocs
// ask for them. The sequence service completes this
// class under the same name; until then tests derive it.
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"

class CKSekens;

class CKSrvSekensor : public IKService
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 10;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 641

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKService::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    // The sequences' input dictionary of the configuration.
    virtual void SetInputConfig(uint8_t a_u8Config) = 0;
    // The sequence at the index; null when there is none.
    virtual CKSekens* GetSekens(int32_t) const { return nullptr; }
    // The index of the sequence being shown; -1 when none.
    virtual int32_t GetCurrentSekens() const { return -1; }
};
