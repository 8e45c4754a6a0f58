// The one installed front-end host and the calls that go through it.
#include "bridge/qIZ4FrontEndHost.h"

namespace
{
// Shared by every call in this file and read afresh each time, so a newly installed host takes
// effect with the next call. The pointer does not own the host: nothing here deletes it, and
// whoever installed it must uninstall it before it dies.
qIZ4FrontEndHost* s_pHost = nullptr;
}

void qIZ4FrontEndHost::Install(qIZ4FrontEndHost* a_pHost)
{
    // The former host is simply forgotten. A caller that wants it back has to ask Get() before
    // installing, as the recording host's constructor does.
    s_pHost = a_pHost;
}

qIZ4FrontEndHost* qIZ4FrontEndHost::Get()
{
    return s_pHost;
}

namespace qZ4FrontEnd
{
void RefreshInputDefs(qCZ4LocalSettings const& a_roSettings)
{
    if (s_pHost)
        s_pHost->RefreshInputDefs(a_roSettings);
}

bool IsPlayerUnderPotionEffect()
{
    return s_pHost && s_pHost->IsPlayerUnderPotionEffect();
}

void ExtPlayerTakeHealth()
{
    if (s_pHost)
        s_pHost->ExtPlayerTakeHealth();
}

void ExtPlayerTakeShield()
{
    if (s_pHost)
        s_pHost->ExtPlayerTakeShield();
}

void ExtPlayerDeacreaseHelmet(unsigned int a_uCount)
{
    if (s_pHost)
        s_pHost->ExtPlayerDeacreaseHelmet(a_uCount);
}

void ExtPlayerTakeHelmet(unsigned int a_uCount)
{
    if (s_pHost)
        s_pHost->ExtPlayerTakeHelmet(a_uCount);
}

// ---- Message-box HUD and text icons ----
qCZ4MessageBoxHud* GetPlayMessageBoxHud()
{
    return s_pHost ? s_pHost->GetPlayMessageBoxHud() : nullptr;
}

unsigned int GetLocVarId(unsigned int a_uName)
{
    // Zero could not stand for "no variable" here, because it is an id a host may answer; the
    // recording host gives it for name 0.
    return s_pHost ? s_pHost->GetLocVarId(a_uName) : 0xFFFFFFFFu;
}

// ---- Video state and video object ----
qIGameState* GetPlayGameState()
{
    return s_pHost ? s_pHost->GetPlayGameState() : nullptr;
}

void DeactiveVideoBckgrnd(qIGameState& a_roPlayState)
{
    // The state is passed on unchecked. Callers get it from GetPlayGameState, whose null answer
    // has to be tested before it can become a reference.
    if (s_pHost)
        s_pHost->DeactiveVideoBckgrnd(a_roPlayState);
}

// ---- Profile synchronisation with the game engine ----
unsigned int GetPlayerHealth()
{
    return s_pHost ? s_pHost->GetPlayerHealth() : 0;
}

unsigned int GetPlayerShield()
{
    return s_pHost ? s_pHost->GetPlayerShield() : 0;
}

unsigned short GetComboMultiplier()
{
    return s_pHost ? s_pHost->GetComboMultiplier() : 0;
}

unsigned int GetHelmetCount()
{
    return s_pHost ? s_pHost->GetHelmetCount() : 0;
}

void SetHelmetCount(unsigned int a_uCount)
{
    if (s_pHost)
        s_pHost->SetHelmetCount(a_uCount);
}

void ExtSetPlayerHealth(unsigned int a_uHealth)
{
    if (s_pHost)
        s_pHost->ExtSetPlayerHealth(a_uHealth);
}

void ExtSetPlayerShield(unsigned int a_uShield)
{
    if (s_pHost)
        s_pHost->ExtSetPlayerShield(a_uShield);
}

void ApplyGameStateToLevel()
{
    if (s_pHost)
        s_pHost->ApplyGameStateToLevel();
}

unsigned int GetDiamondHelmetCount(CKGameStage const& a_roStage)
{
    // A count of 0 keeps a loop over the helmets from starting when no host is installed.
    return s_pHost ? s_pHost->GetDiamondHelmetCount(a_roStage) : 0;
}

IKGameObject* GetDiamondHelmet(CKGameStage const& a_roStage, unsigned int a_uIndex)
{
    // Null can mean no host or an empty entry in the stage's list, so callers test each result
    // even for an index below the count.
    return s_pHost ? s_pHost->GetDiamondHelmet(a_roStage, a_uIndex) : nullptr;
}

unsigned char GetCountForProgress(CKGameModule const& a_roModule)
{
    return s_pHost ? s_pHost->GetCountForProgress(a_roModule) : 0;
}

bool IsAnActiveChallenge()
{
    return s_pHost && s_pHost->IsAnActiveChallenge();
}

void DisplayChallengeNewGrade(unsigned int a_uGrade, float a_fDuration)
{
    if (s_pHost)
        s_pHost->DisplayChallengeNewGrade(a_uGrade, a_fDuration);
}

// ---- HUD ----
void StopPotionSounds()
{
    if (s_pHost)
        s_pHost->StopPotionSounds();
}

void SetTribalPotionInPause(bool a_bPause)
{
    if (s_pHost)
        s_pHost->SetTribalPotionInPause(a_bPause);
}

int GetHeroLeader()
{
    // Both 0 and 1 are real leaders, so the missing host needs a value outside that range.
    return s_pHost ? s_pHost->GetHeroLeader() : -1;
}

void SetTravelTarget(int a_iStage, int a_iSpawn)
{
    // Without a host the targets are dropped, not kept for one installed later.
    if (s_pHost)
        s_pHost->SetTravelTarget(a_iStage, a_iSpawn);
}
} // namespace qZ4FrontEnd
