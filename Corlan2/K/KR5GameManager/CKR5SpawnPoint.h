// The game's spawn point (12, 199): the base's place to start from, with a
// beacon per hero for its initial placement and a weather preset.
#pragma once

#include "Commun/K/KHero/KHeroData.h"
#include "Corlan2/K/KR5GameManager/KR5GameManagerTypes.h"
#include "K/KCore/CKGameModule.h"

class CKR5SpawnPoint : public CKGameSpawnPoint
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 199;
    static constexpr unsigned c_uIdent = R5Ident::c_uSpawnPoint;
    static constexpr unsigned c_uHeroCount = 3;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKGameSpawnPoint::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    // The hero's placement from its beacon; null without one.
    SHeroInitialState const* ExtGetHeroInitialState(unsigned char a_u8Hero);

    uint8_t m_auHeroBeacons[c_uHeroCount][4] = {{0xFF, 0xFF, 0xFF, 0xFF},
                                                 {0xFF, 0xFF, 0xFF, 0xFF},
                                                 {0xFF, 0xFF, 0xFF, 0xFF}};
    SHeroInitialState m_aHeroInitialStates[c_uHeroCount] = {};
    IKSerializable* m_pWeatherPreset = nullptr;  // a weather preset, class-checked by its own class
};
