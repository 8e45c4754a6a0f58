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

    // Type 0, after the base's level record: the hero beacons, the leader
    // and player index pairs (last hero first; pairs beyond the three heroes
    // read and dropped) and the weather preset. 0 at the first short read,
    // the spawn point's own fields then unchanged.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void InitializeLevelData() override;
    void DestroyLevelData() override;
    void DestroyGameData() override { IKGameObject::DestroyGameData(); }
    // Nothing in the menu level (answers false); elsewhere the base's.
    bool ApplyToLevel() override;
    // The scene leaf of the first hero whose initial state names it as its
    // own leader; null without one or without the game manager's hero group.
    IKSerializable* GetCameraTarget() override;

    // The hero's placement from its beacon; null for a hero past the three,
    // without a beacon or when the beacon service cannot find it.
    SHeroInitialState const* ExtGetHeroInitialState(unsigned char a_u8Hero);

    uint8_t m_auHeroBeacons[c_uHeroCount][4] = {{0xFF, 0xFF, 0xFF, 0xFF},
                                                 {0xFF, 0xFF, 0xFF, 0xFF},
                                                 {0xFF, 0xFF, 0xFF, 0xFF}};
    SHeroInitialState m_aHeroInitialStates[c_uHeroCount] = {};
    IKSerializable* m_pWeatherPreset = nullptr;  // a weather preset, class-checked by its own class
};
