// The game's front-end host: what the front end asks of play, answered from
// the top-most play state on the game's stack (its HUD, message-box HUD and
// video background) and from the game inputs. The game manager's entries
// answer as without a game manager until the game manager exists. Installed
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
    bool IsPlayerUnderPotionEffect() override { return false; }         // the level potion comes later
    void ExtPlayerTakeHealth() override {}
    void ExtPlayerTakeShield() override {}
    void ExtPlayerDeacreaseHelmet(unsigned int) override {}
    void ExtPlayerTakeHelmet(unsigned int) override {}

    qCZ4MessageBoxHud* GetPlayMessageBoxHud() override;                 // null without a play state
    unsigned int GetLocVarId(unsigned int) override { return 0xFFFFFFFFu; }

    qIGameState* GetPlayGameState() override;
    void DeactiveVideoBckgrnd(qIGameState& a_roPlayState) override;     // a play state's; another state's: nothing

    unsigned int GetPlayerHealth() override { return 0; }
    unsigned int GetPlayerShield() override { return 0; }
    unsigned short GetComboMultiplier() override { return 0; }
    unsigned int GetHelmetCount() override { return 0; }
    void SetHelmetCount(unsigned int) override {}
    void ExtSetPlayerHealth(unsigned int) override {}
    void ExtSetPlayerShield(unsigned int) override {}
    unsigned int GetDiamondHelmetCount(CKGameStage const&) override { return 0; }
    IKGameObject* GetDiamondHelmet(CKGameStage const&, unsigned int) override { return nullptr; }
    unsigned char GetCountForProgress(CKGameModule const&) override { return 0; }
    bool IsAnActiveChallenge() override;                                // the play state's HUD
    void DisplayChallengeNewGrade(unsigned int a_uGrade, float a_fDuration) override;

    void StopPotionSounds() override {}
    void SetTribalPotionInPause(bool) override {}
    int GetHeroLeader() override { return -1; }

    qCZ4PlayGs* GetPlay() const;                                        // the top-most play state; null without one

    qIGame* m_pGame;
};
