// What the front end asks of parts of the game that come later than it: the
// play state's game input, the potions and the game manager. One host is
// installed for the process; with none, each call is skipped and each
// question answers false. The implementing side keeps its own names; tests
// install a recording double. Main thread only.
#pragma once

class qCZ4LocalSettings;
class qCZ4MessageBoxHud;

class qIZ4FrontEndHost
{
public:
    virtual ~qIZ4FrontEndHost() = default;

    // qSZ4GameInput::RefreshInputDefs: the keyboard input definitions from the 14 bindings.
    virtual void RefreshInputDefs(qCZ4LocalSettings const& a_roSettings) = 0;
    // qCZ4Bridge::IsPlayerUnderPotionEffect.
    virtual bool IsPlayerUnderPotionEffect() = 0;
    // CKR5GameManager's: each does nothing while there is no game manager.
    virtual void ExtPlayerTakeHealth() = 0;
    virtual void ExtPlayerTakeShield() = 0;
    virtual void ExtPlayerDeacreaseHelmet(unsigned int a_uCount) = 0;

    // ---- Message-box HUD and text icons ----
    // The message-box HUD of the top-most play state on the stack (qCZ4Bridge::GetPlayGameState); null without one.
    virtual qCZ4MessageBoxHud* GetPlayMessageBoxHud() = 0;
    // The game manager's localisation-variable id of the k-th variable name (0 to 17).
    virtual unsigned int GetLocVarId(unsigned int a_uName) = 0;

    // ---- HUD ----
    // qCZ4Bridge::StopPotionSounds and SetTribalPotionInPause.
    virtual void StopPotionSounds() = 0;
    virtual void SetTribalPotionInPause(bool a_bPause) = 0;
    // The leader of the game manager's hero group, 0 or 1; -1 without a group.
    virtual int GetHeroLeader() = 0;

    static void Install(qIZ4FrontEndHost* a_pHost);   // null uninstalls
    static qIZ4FrontEndHost* Get();
};

// The calls through the installed host; skipped (false) without one.
namespace qZ4FrontEnd
{
void RefreshInputDefs(qCZ4LocalSettings const& a_roSettings);
bool IsPlayerUnderPotionEffect();
void ExtPlayerTakeHealth();
void ExtPlayerTakeShield();
void ExtPlayerDeacreaseHelmet(unsigned int a_uCount);

// ---- Message-box HUD and text icons ----
qCZ4MessageBoxHud* GetPlayMessageBoxHud();                  // null without a host
unsigned int GetLocVarId(unsigned int a_uName);             // 0xFFFFFFFF (no variable) without a host

// ---- HUD ----
void StopPotionSounds();
void SetTribalPotionInPause(bool a_bPause);
int GetHeroLeader();                                        // -1 without a host
} // namespace qZ4FrontEnd
