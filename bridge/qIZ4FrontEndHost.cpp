// The one installed front-end host and the calls that go through it.
#include "bridge/qIZ4FrontEndHost.h"

namespace
{
qIZ4FrontEndHost* s_pHost = nullptr;
}

void qIZ4FrontEndHost::Install(qIZ4FrontEndHost* a_pHost)
{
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

// ---- Message-box HUD and text icons ----
qCZ4MessageBoxHud* GetPlayMessageBoxHud()
{
    return s_pHost ? s_pHost->GetPlayMessageBoxHud() : nullptr;
}

unsigned int GetLocVarId(unsigned int a_uName)
{
    return s_pHost ? s_pHost->GetLocVarId(a_uName) : 0xFFFFFFFFu;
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
    return s_pHost ? s_pHost->GetHeroLeader() : -1;
}
} // namespace qZ4FrontEnd
