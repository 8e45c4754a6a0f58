// What the three potion combos share: the level ladder the player climbs by
// hammering the attack key, the four-squad spawn cut that stops caught
// squads from sending more enemies, and the effects a combo's data object
// starts and stops around it. Plain parts the data objects embed; they hold
// no references of their own and allocate nothing.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

class CKGrpSquad;
class CKHDRFxData;
class CKR5ComboOutlet;
class CKVibrationData;
class IKSerializable;

// A node's hide flag (nothing without the node).
inline void KR5SetHidden(CSGLeaf* a_pNode, bool a_bHidden)
{
    if (a_pNode)
    {
        a_pNode->m_ui32Flags = a_bHidden ? a_pNode->m_ui32Flags | CSGLeaf::eFlagHidden
                                         : a_pNode->m_ui32Flags & ~uint32_t(CSGLeaf::eFlagHidden);
    }
}

// The level word (count in bits 0-4, current level, 1-based, in bits 5-9),
// the per-level windows and the punch count.
struct SR5ComboLadder
{
    static constexpr uint32_t c_u32CountMask = 0x1Fu;
    static constexpr uint32_t c_u32LevelShift = 5;

    uint32_t ui32Levels = 0;
    float* pfWindows = nullptr;  // owned by the data object that loaded it
    uint32_t u32WindowCount = 0;
    uint8_t ui8PunchesPerLevel = 0;
    float fLevelTimer = 0.0f;
    uint8_t ui8Punches = 0;

    uint8_t LevelCount() const { return uint8_t(ui32Levels & c_u32CountMask); }
    uint8_t Level() const { return uint8_t((ui32Levels >> c_u32LevelShift) & c_u32CountMask); }
    void SetLevel(uint8_t a_u8Level)
    {
        ui32Levels = (ui32Levels & ~(c_u32CountMask << c_u32LevelShift)) |
                     (uint32_t(a_u8Level & c_u32CountMask) << c_u32LevelShift);
    }
    // Level 1, no punch, timer 0.
    void Start();
    // A zero punch count in the data reads as one.
    uint8_t PunchesPerLevel() const { return ui8PunchesPerLevel ? ui8PunchesPerLevel : uint8_t(1); }
    // The window of the level, the table's last when the table is shorter
    // than the levels; false with no window at all.
    bool Window(uint8_t a_u8Level, float& a_rfWindow) const;
    // One frame: the timer, the punch, the climb or the drop. Answers +1, -1
    // or 0 for the level change and the gauge for the HUD. Without windows
    // the level stays and the gauge is 0.
    int CheckLevel(float a_fDt, bool a_bPunched, float& a_rfGauge);
    // The step of a tuned pair: (high - low) / (levels + 1).
    float Step(float a_fLow, float a_fHigh) const { return (a_fHigh - a_fLow) / float(LevelCount() + 1); }
};

// Up to four squads met by a combo, each with its hits of the frame, and the
// timer that removes one waiting enemy from each of them.
struct SR5SquadSpawnCut
{
    static constexpr unsigned c_uSquads = 4;

    CKGrpSquad* apSquads[c_uSquads] = {};
    uint8_t au8Hits[c_uSquads] = {};
    float fTimer = 0.0f;
    float fPeriod = 1.0f;

    void Clear();  // no squad, timer 0, period 1.0
    // The squad of a caught enemy (null: nothing); a fifth squad is ignored.
    void Meet(CKGrpSquad* a_pSquad);
    // The frame's end: with a squad met, the timer runs; past the period
    // divided by the frame's largest hit count each squad loses one enemy
    // waiting to spawn. The frame's hits are then forgotten.
    void Step(float a_fDt);
};

// The effects a combo's data object holds and plays at its start and stop.
struct SR5ComboEffects
{
    uint8_t ui8WeatherPreset = 0;
    uint8_t ui8ScreenBlend = 0;
    CColor ScreenColor;
    CKVibrationData* pVibration = nullptr;
    CKHDRFxData* pHdrData = nullptr;

    static constexpr float c_fPresetInTime = 1.05f;
    static constexpr float c_fPresetOutTime = 0.5f;

    void Start(CKR5ComboOutlet* a_pOutlet, IKSerializable* a_pOwner);
    void Stop(CKR5ComboOutlet* a_pOutlet, IKSerializable* a_pOwner);
};
