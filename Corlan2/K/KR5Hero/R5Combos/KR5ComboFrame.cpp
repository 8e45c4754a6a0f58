// The combos' shared frame: the level ladder, the squad spawn cut and the
// start and stop effects.
#include "Corlan2/K/KR5Hero/R5Combos/KR5ComboFrame.h"

#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboOutlet.h"

// ---- Level ladder ----

void SR5ComboLadder::Start()
{
    SetLevel(1);
    fLevelTimer = 0.0f;
    ui8Punches = 0;
}

bool SR5ComboLadder::Window(uint8_t a_u8Level, float& a_rfWindow) const
{
    if (!pfWindows || u32WindowCount == 0)
    {
        return false;
    }
    // Levels count from 1 and the table from 0, so level 3 wants entry 2; with two windows loaded
    // it gets entry 1, the last. Level 0 reads as level 1.
    uint32_t const u32Wanted = a_u8Level ? uint32_t(a_u8Level - 1) : 0u;
    a_rfWindow = pfWindows[u32Wanted < u32WindowCount ? u32Wanted : u32WindowCount - 1];
    return true;
}

int SR5ComboLadder::CheckLevel(float a_fDt, bool a_bPunched, float& a_rfGauge)
{
    a_rfGauge = 0.0f;
    uint8_t u8Level = Level() ? Level() : uint8_t(1);
    float fWindow = 0.0f;
    if (!Window(u8Level, fWindow))
    {
        return 0;
    }
    uint8_t const u8N = PunchesPerLevel();
    int iChange = 0;
    fLevelTimer += a_fDt;
    // The frame's time is added before the punch is looked at, so a punch on the frame the window
    // runs out goes uncounted.
    if (fLevelTimer < fWindow)
    {
        if (a_bPunched)
        {
            ui8Punches = ui8Punches < 255 ? uint8_t(ui8Punches + 1) : ui8Punches;
            fLevelTimer = 0.0f;
        }
        // The punch after the full count makes the climb: with three per level, the fourth climbs
        // and counts as the first of the new level. That 1 also keeps the drop test below from
        // undoing the climb.
        if (ui8Punches > u8N)
        {
            if (u8Level < LevelCount())
            {
                ++u8Level;
                ui8Punches = 1;
                iChange = 1;
            }
            else
            {
                // No level to climb: the count stops where the gauge is full.
                ui8Punches = u8N;
            }
        }
    }
    else
    {
        ui8Punches = 0;
        fLevelTimer = 0.0f;
    }
    // A window that runs out above level 1 costs one level but leaves a full count and a fresh
    // timer there. Level 1 has nothing below it and stays.
    if (u8Level >= 2 && ui8Punches == 0)
    {
        --u8Level;
        ui8Punches = u8N;
        iChange = -1;
    }
    SetLevel(u8Level);
    Window(u8Level, fWindow);
    // A window of zero or less has no share to show (and no 0/0).
    float const fTerm = fWindow > 0.0f ? (1.0f - fLevelTimer / fWindow) * (float(ui8Punches) / float(u8N)) : 0.0f;
    // A level is worth a quarter of the gauge: level 3 with two punches of four and half its
    // window gone gives (2 + 0.5 * 0.5) * 0.25 = 0.5625.
    a_rfGauge = (float(u8Level - 1) + fTerm) * 0.25f;
    return iChange;
}

// ---- Squad spawn cut ----

void SR5SquadSpawnCut::Clear()
{
    for (unsigned i = 0; i < c_uSquads; ++i)
    {
        apSquads[i] = nullptr;
        au8Hits[i] = 0;
    }
    fTimer = 0.0f;
    // The period is reset too, so a tuned one has to be set after Clear.
    fPeriod = 1.0f;
}

void SR5SquadSpawnCut::Meet(CKGrpSquad* a_pSquad)
{
    if (!a_pSquad)
    {
        return;
    }
    unsigned uFree = c_uSquads;
    for (unsigned i = 0; i < c_uSquads; ++i)
    {
        if (apSquads[i] == a_pSquad)
        {
            au8Hits[i] = au8Hits[i] < 255 ? uint8_t(au8Hits[i] + 1) : au8Hits[i];
            return;
        }
        if (!apSquads[i] && uFree == c_uSquads)
        {
            uFree = i;
        }
    }
    if (uFree < c_uSquads)
    {
        apSquads[uFree] = a_pSquad;
        au8Hits[uFree] = 1;
    }
}

void SR5SquadSpawnCut::Step(float a_fDt)
{
    bool bAny = false;
    uint8_t u8MostHits = 0;
    for (unsigned i = 0; i < c_uSquads; ++i)
    {
        if (apSquads[i])
        {
            bAny = true;
            u8MostHits = au8Hits[i] > u8MostHits ? au8Hits[i] : u8MostHits;
        }
    }
    if (bAny)
    {
        fTimer += a_fDt;
        // More hits in a frame shorten the wait: with a period of 1.0, four hits on one squad let
        // the cut fire once the timer passes 0.25. A frame without hits divides by 1.
        if (fTimer > fPeriod / float(u8MostHits ? u8MostHits : 1))
        {
            for (CKGrpSquad* pSquad : apSquads)
            {
                if (pSquad)
                {
                    pSquad->ExtRemoveEnemyToSpawn(-1, 1);
                }
            }
            fTimer = 0.0f;
        }
    }
    for (uint8_t& u8Hits : au8Hits)
    {
        u8Hits = 0;
    }
}

// ---- Start and stop effects ----

void SR5ComboEffects::Start(CKR5ComboOutlet* a_pOutlet, IKSerializable* a_pOwner)
{
    a_pOutlet->ChangePreset(ui8WeatherPreset, c_fPresetInTime, a_pOwner);
    a_pOutlet->Vibration(pVibration, true);
    a_pOutlet->ColorizeScreen(ScreenColor, ui8ScreenBlend);
    a_pOutlet->StartGlow(pHdrData, a_pOwner);
}

void SR5ComboEffects::Stop(CKR5ComboOutlet* a_pOutlet, IKSerializable* a_pOwner)
{
    // The preset, glow and vibration are named by the same fields as in Start, so these must not
    // change in between.
    a_pOutlet->ClearScreenColorization();
    a_pOutlet->RemoveGlow(pHdrData, a_pOwner);
    a_pOutlet->StopPreset(ui8WeatherPreset, c_fPresetOutTime, a_pOwner);
    a_pOutlet->Vibration(pVibration, false);
}
