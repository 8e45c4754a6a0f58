// The player profile as the saves manager stores it, shared by the save-file
// fuzz target, its seed writer, the profile's tests and its benchmark: a
// profile with every stored field set, of any size, and its save as a file
// of any minor version.
#pragma once

#include <string>

#include "Common/Engine/qEngine.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qZ4SaveFile_fuzz.h"

// a_uStages stages named by the zones (then "Niv_Extra<i>"), each with
// a_uModules game modules, a quarter as many diamond helmets (at least one)
// and spawn points; every stored field off its default, told apart by
// a_uSeed; the current spawn point in the last stage.
inline void qZ4SaveFileFillProfile(qCZ4Profile& a_ro, unsigned int a_uSeed, unsigned int a_uStages = 2,
                                   unsigned int a_uModules = 3)
{
    a_ro.m_uHealth = 12 + a_uSeed % 5;
    a_ro.m_uShield = 4 + a_uSeed % 9;
    a_ro.m_uHelmets = 100 + a_uSeed;
    unsigned int const uOthers = a_uModules / 4 ? a_uModules / 4 : 1;
    for (unsigned int s = 0; s < a_uStages; ++s)
    {
        qCZ4GameStage* const pStage = qZ4NewProfileObject<qCZ4GameStage>();
        pStage->m_sName = s < qSZ4GameStages::Count ? qSZ4GameStages::GetGameStageShortName(s)
                                                    : qCTStr<char>(("Niv_Extra" + std::to_string(s)).c_str());
        pStage->m_bState = (s + a_uSeed) % 2 == 0;
        for (unsigned int m = 0; m < a_uModules; ++m)
        {
            qCZ4Module* const p = qZ4NewProfileObject<qCZ4Module>();
            p->m_sShortName = qCTStr<char>(("Module_" + std::to_string(s) + "_" + std::to_string(m)).c_str());
            p->m_bState = (m + a_uSeed) % 3 == 0;
            p->m_bCountForProgress = m % 2 == 0;
            pStage->m_vpGameModules.AddParam(p);
        }
        for (unsigned int m = 0; m < uOthers; ++m)
        {
            qCZ4Module* const p = qZ4NewProfileObject<qCZ4Module>();
            p->m_sShortName = qCTStr<char>(("Helmet_" + std::to_string(s) + "_" + std::to_string(m)).c_str());
            p->m_bState = m % 2 == 1;
            pStage->m_vpDiamondHelmets.AddParam(p);
            qCZ4ModuleSpawnpoint* const pSpawnPoint = qZ4NewProfileObject<qCZ4ModuleSpawnpoint>();
            pSpawnPoint->m_sShortName = qCTStr<char>(("Spawn_" + std::to_string(s) + "_" + std::to_string(m)).c_str());
            pSpawnPoint->m_bState = m % 2 == 0;
            pSpawnPoint->m_bIsUnlock = m % 3 != 0;
            pStage->m_vpSpawnPoints.AddParam(pSpawnPoint);
        }
        a_ro.m_vpGameStages.AddParam(pStage);
    }
    if (a_uStages)
        a_ro.m_pCurrentSpawnPoint = a_ro.m_vpGameStages[a_uStages - 1]->m_vpSpawnPoints[0];
    for (unsigned int u = 0; u < qSZ4TechniqueItems::Count; ++u)
        a_ro.m_abTechnicItems[u] = (u + a_uSeed) % 2 == 0;
    for (unsigned int u = 0; u < qSZ4UpgradeItems::Count; ++u)
        a_ro.m_abUpgradeItems[u] = (u + a_uSeed) % 3 == 0;
    for (unsigned int u = 0; u < qSZ4FigurineItems::Count; ++u)
        a_ro.m_abFigurineItems[u] = (u + a_uSeed) % 4 == 0;
    for (unsigned int u = 0; u < 2 * a_uStages + 1; ++u)
        a_ro.m_vbPostCards.AddParam((u + a_uSeed) % 2 == 1);
    qCZ4AchievementProgress& roProgress = a_ro.m_oAchievementProgress;
    roProgress.m_uNumberOfSoldierBeatWithFury = 7 + a_uSeed;
    for (unsigned int u = 0; u < qSZ4Achievement::c_uProgressiveCount; ++u)
        roProgress.m_auCurrentProgression[u] = 3 * u + 1 + a_uSeed;
    for (char const* sz : {"soldier", "archer", "pirate"})
        roProgress.m_vsBeatenEnemyKinds.AddParam(qCTString<char>(sz));
    a_ro.m_bHeroesUseNewModel = true;
    a_ro.m_bAllSpawnPointsUnlocked = a_uSeed % 2 == 1;
}

// The manager's save of the profile written as that minor version (the
// fields it lacks left out, the arrays it dropped since written as false),
// read back from its file; empty on failure.
inline std::string qZ4SaveFileProfileAtMinor(std::string const& a_sRoot, qCZ4Profile& a_ro, unsigned int a_uMinor)
{
    qCTStr<char> const& rsFile = qCZ4Profile::c_sProfileFileName;
    qCZ4Profile::_SetWriteMinor(a_uMinor);
    bool const bSaved = qZ4SaveFileSave(a_ro, rsFile);
    qCZ4Profile::_SetWriteMinor(qCZ4Profile::c_uCurrentMinor);
    if (!bSaved)
        return std::string();
    std::string const sSave = qZ4SaveFileRead(a_sRoot + rsFile.m_sz + c_sGameSaveBinaryFileExt.m_sz);
    return qZ4SaveFileAtMinor(sSave, 0, qCZ4Profile::c_uClassId, a_uMinor, std::string());
}
