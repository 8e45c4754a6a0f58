// What the front end asks of parts of the game that come later than it: the
// play state's game input, the potions and the game manager. One host is
// installed for the process; with none, each call is skipped and each
// question answers false. The implementing side keeps its own names; tests
// install a recording double. Main thread only.
#pragma once

class CKGameModule;
class CKGameStage;
class IKGameObject;
class qCZ4LocalSettings;
class qCZ4MessageBoxHud;
class qIGameState;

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
    virtual void ExtPlayerTakeHelmet(unsigned int a_uCount) = 0;   // the play state's challenge reward

    // ---- Message-box HUD and text icons ----
    // The message-box HUD of the top-most play state on the stack (qCZ4Bridge::GetPlayGameState); null without one.
    virtual qCZ4MessageBoxHud* GetPlayMessageBoxHud() = 0;
    // The game manager's localisation-variable id of the k-th variable name (0 to 17).
    virtual unsigned int GetLocVarId(unsigned int a_uName) = 0;

    // ---- Video state and video object ----
    // The top-most play state on the game's state stack (qCZ4Bridge::GetPlayGameState); null without one.
    virtual qIGameState* GetPlayGameState() = 0;
    // qCZ4PlayGs::DeactiveVideoBckgrnd of that play state.
    virtual void DeactiveVideoBckgrnd(qIGameState& a_roPlayState) = 0;

    // ---- Profile synchronisation with the game engine ----
    // The game structure's values only the game's own structure holds.
    virtual unsigned int GetPlayerHealth() = 0;
    virtual unsigned int GetPlayerShield() = 0;
    virtual unsigned short GetComboMultiplier() = 0;
    virtual unsigned int GetHelmetCount() = 0;
    virtual void SetHelmetCount(unsigned int a_uCount) = 0;
    // Health limited to 4 per life container, the shield to 12.
    virtual void ExtSetPlayerHealth(unsigned int a_uHealth) = 0;
    virtual void ExtSetPlayerShield(unsigned int a_uShield) = 0;
    // The game structure's saved state written into the loaded level.
    virtual void ApplyGameStateToLevel() = 0;
    // A stage's diamond helmets in order (flags bit 1: found); an entry may be null.
    virtual unsigned int GetDiamondHelmetCount(CKGameStage const& a_roStage) = 0;
    virtual IKGameObject* GetDiamondHelmet(CKGameStage const& a_roStage, unsigned int a_uIndex) = 0;
    // A game module's count-for-progress byte (meaningful when bit 0 of its flags is set).
    virtual unsigned char GetCountForProgress(CKGameModule const& a_roModule) = 0;
    // qCZ4Hud's of the top-most play state: false / nothing without one.
    virtual bool IsAnActiveChallenge() = 0;
    virtual void DisplayChallengeNewGrade(unsigned int a_uGrade, float a_fDuration) = 0;

    // ---- HUD ----
    // qCZ4Bridge::StopPotionSounds and SetTribalPotionInPause.
    virtual void StopPotionSounds() = 0;
    virtual void SetTribalPotionInPause(bool a_bPause) = 0;
    // The leader of the game manager's hero group, 0 or 1; -1 without a group.
    virtual int GetHeroLeader() = 0;

    // ---- Fast travel ----
    // The game manager's two travel targets: the stage's number and the spawn point's.
    virtual void SetTravelTarget(int a_iStage, int a_iSpawn) = 0;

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
void ExtPlayerTakeHelmet(unsigned int a_uCount);

// ---- Message-box HUD and text icons ----
qCZ4MessageBoxHud* GetPlayMessageBoxHud();                  // null without a host
unsigned int GetLocVarId(unsigned int a_uName);             // 0xFFFFFFFF (no variable) without a host

// ---- Video state and video object ----
qIGameState* GetPlayGameState();                            // null without a host
void DeactiveVideoBckgrnd(qIGameState& a_roPlayState);

// ---- Profile synchronisation with the game engine ----
// Without a host: values 0, no helmets, no running challenge, calls skipped.
unsigned int GetPlayerHealth();
unsigned int GetPlayerShield();
unsigned short GetComboMultiplier();
unsigned int GetHelmetCount();
void SetHelmetCount(unsigned int a_uCount);
void ExtSetPlayerHealth(unsigned int a_uHealth);
void ExtSetPlayerShield(unsigned int a_uShield);
void ApplyGameStateToLevel();
unsigned int GetDiamondHelmetCount(CKGameStage const& a_roStage);
IKGameObject* GetDiamondHelmet(CKGameStage const& a_roStage, unsigned int a_uIndex);
unsigned char GetCountForProgress(CKGameModule const& a_roModule);
bool IsAnActiveChallenge();
void DisplayChallengeNewGrade(unsigned int a_uGrade, float a_fDuration);

// ---- HUD ----
void StopPotionSounds();
void SetTribalPotionInPause(bool a_bPause);
int GetHeroLeader();                                        // -1 without a host

// ---- Fast travel ----
void SetTravelTarget(int a_iStage, int a_iSpawn);
} // namespace qZ4FrontEnd
