// The game's front-end host: what the front end asks of play, answered from
// the top-most play state on the game's stack (its HUD, message-box HUD and
// video background) and from the game inputs. The game manager's entries go
// to the game engine's registered game manager when it is the game's own;
// with none (or another) they are skipped and answer as without a host. Installed
// by the game from its start to its stop, unless another host (a test's) is
// already there. Main thread only.
#pragma once

#include "bridge/qIZ4FrontEndHost.h"

class qIGame;
class qCZ4PlayGs;

class qCZ4FrontEndHost : public qIZ4FrontEndHost
{
public:
    explicit qCZ4FrontEndHost(qIGame* a_pGame = nullptr) : m_pGame(a_pGame) {}

    // Installs the process's host for the game (null: uninstalls it); another
    // installed host is left in place.
    static void InstallFor(qIGame* a_pGame);

    void RefreshInputDefs(qCZ4LocalSettings const& a_roSettings) override;
    bool IsPlayerUnderPotionEffect() override;                          // the bridge's hooks
    void ExtPlayerTakeHealth() override;
    void ExtPlayerTakeShield() override;
    void ExtPlayerDeacreaseHelmet(unsigned int a_uCount) override;
    void ExtPlayerTakeHelmet(unsigned int a_uCount) override;

    qCZ4MessageBoxHud* GetPlayMessageBoxHud() override;                 // null without a play state
    unsigned int GetLocVarId(unsigned int a_uName) override;              // 0xFFFFFFFF past the 18

    qIGameState* GetPlayGameState() override;
    void DeactiveVideoBckgrnd(qIGameState& a_roPlayState) override;     // a play state's; another state's: nothing

    unsigned int GetPlayerHealth() override;
    unsigned int GetPlayerShield() override;
    unsigned short GetComboMultiplier() override;
    unsigned int GetHelmetCount() override;
    void SetHelmetCount(unsigned int a_uCount) override;
    void ExtSetPlayerHealth(unsigned int a_uHealth) override;
    void ExtSetPlayerShield(unsigned int a_uShield) override;
    void ApplyGameStateToLevel() override;
    unsigned int GetDiamondHelmetCount(CKGameStage const& a_roStage) override;         // 0 for another stage class
    IKGameObject* GetDiamondHelmet(CKGameStage const& a_roStage, unsigned int a_uIndex) override;  // null past the list
    unsigned char GetCountForProgress(CKGameModule const& a_roModule) override;  // 0 for another module class
    bool IsAnActiveChallenge() override;                                // the play state's HUD
    void DisplayChallengeNewGrade(unsigned int a_uGrade, float a_fDuration) override;

    void StopPotionSounds() override;
    void SetTribalPotionInPause(bool a_bPause) override;
    int GetHeroLeader() override;  // the first leader's hero index
    void SetTravelTarget(int a_iStage, int a_iSpawn) override;

    qCZ4PlayGs* GetPlay() const;                                        // the top-most play state; null without one

    qIGame* m_pGame;
};
