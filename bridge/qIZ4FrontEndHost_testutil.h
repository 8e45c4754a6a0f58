// A front-end host for tests: records every call in order as text
// ("RefreshInputDefs", "ExtPlayerTakeHealth", "ExtPlayerTakeShield",
// "ExtPlayerDeacreaseHelmet 5", "ExtPlayerTakeHelmet 5", "IsPlayerUnderPotionEffect") and answers the
// potion question with m_bUnderPotion. Installed for its lifetime; the
// previous host comes back when it goes.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bridge/qIZ4FrontEndHost.h"

// Stands in for the game behind the qZ4FrontEnd calls: construction puts it in the host slot, and
// destruction restores whatever was there. Questions are answered from public fields that a test
// fills in beforehand, while actions append a line of text to m_vCalls for the test to compare
// afterwards. The potion question does both. Apart from the helmet count, recorded actions do not
// change the answers.
class qCZ4RecordingFrontEndHost : public qIZ4FrontEndHost
{
public:
    // The previous host is read in the initialiser, before the body installs this one; the other
    // way round the object would remember itself.
    qCZ4RecordingFrontEndHost() : m_pPrevious(qIZ4FrontEndHost::Get()) { qIZ4FrontEndHost::Install(this); }
    // Nested hosts must go in reverse order of creation. If the outer one died first, the inner
    // one's destructor would later install a pointer to a dead object.
    ~qCZ4RecordingFrontEndHost() override { qIZ4FrontEndHost::Install(m_pPrevious); }
    // A copy would not install itself, yet its destructor would still put the previous host back
    // and so unhook the original early.
    qCZ4RecordingFrontEndHost(qCZ4RecordingFrontEndHost const&) = delete;
    qCZ4RecordingFrontEndHost& operator=(qCZ4RecordingFrontEndHost const&) = delete;

    void RefreshInputDefs(qCZ4LocalSettings const& a_roSettings) override
    {
        // Only the address is kept, so a test can check which settings were passed; reading
        // through it requires that they still exist.
        m_pLastSettings = &a_roSettings;
        m_vCalls.push_back("RefreshInputDefs");
    }
    bool IsPlayerUnderPotionEffect() override
    {
        m_vCalls.push_back("IsPlayerUnderPotionEffect");
        return m_bUnderPotion;
    }
    void ExtPlayerTakeHealth() override { m_vCalls.push_back("ExtPlayerTakeHealth"); }
    void ExtPlayerTakeShield() override { m_vCalls.push_back("ExtPlayerTakeShield"); }
    void ExtPlayerDeacreaseHelmet(unsigned int a_uCount) override
    {
        m_vCalls.push_back("ExtPlayerDeacreaseHelmet " + std::to_string(a_uCount));
    }
    void ExtPlayerTakeHelmet(unsigned int a_uCount) override
    {
        m_vCalls.push_back("ExtPlayerTakeHelmet " + std::to_string(a_uCount));
    }

    // ---- Message-box HUD and text icons: answers, not recorded (asked every draw) ----
    qCZ4MessageBoxHud* GetPlayMessageBoxHud() override { return m_pPlayMessageBoxHud; }
    // Names 0 to 17 index the table; 18 and above get the same answer as a missing host.
    unsigned int GetLocVarId(unsigned int a_uName) override { return a_uName < 18 ? m_au32LocVarIds[a_uName] : 0xFFFFFFFFu; }
    qCZ4MessageBoxHud* m_pPlayMessageBoxHud = nullptr;
    unsigned int m_au32LocVarIds[18] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

    // ---- Video state and video object: the play state answered; its background drop recorded ----
    qIGameState* GetPlayGameState() override { return m_pPlayGameState; }
    void DeactiveVideoBckgrnd(qIGameState& a_roPlayState) override
    {
        // Compares addresses, so a test notices when the drop goes to a state other than the one
        // it set up. With m_pPlayGameState left null, any state counts as another one.
        m_vCalls.push_back(&a_roPlayState == m_pPlayGameState ? "DeactiveVideoBckgrnd" : "DeactiveVideoBckgrnd (another state)");
    }
    qIGameState* m_pPlayGameState = nullptr;

    // ---- Profile synchronisation with the game engine: the structure's values
    // are answered from the fields; what is set or shown is recorded
    // ("SetHelmetCount 3", "ExtSetPlayerHealth 8", "ExtSetPlayerShield 2",
    // "ApplyGameStateToLevel", "DisplayChallengeNewGrade 2 3.0") ----
    unsigned int GetPlayerHealth() override { return m_uHealth; }
    unsigned int GetPlayerShield() override { return m_uShield; }
    unsigned short GetComboMultiplier() override { return m_u16ComboMultiplier; }
    unsigned int GetHelmetCount() override { return m_uHelmetCount; }
    void SetHelmetCount(unsigned int a_uCount) override
    {
        // Stored as well as recorded, so a later GetHelmetCount answers the new count.
        m_uHelmetCount = a_uCount;
        m_vCalls.push_back("SetHelmetCount " + std::to_string(a_uCount));
    }
    void ExtSetPlayerHealth(unsigned int a_uHealth) override
    {
        // m_uHealth stays as it was and no limit is applied: the text shows exactly what the
        // caller asked for.
        m_vCalls.push_back("ExtSetPlayerHealth " + std::to_string(a_uHealth));
    }
    void ExtSetPlayerShield(unsigned int a_uShield) override
    {
        m_vCalls.push_back("ExtSetPlayerShield " + std::to_string(a_uShield));
    }
    void ApplyGameStateToLevel() override { m_vCalls.push_back("ApplyGameStateToLevel"); }
    unsigned int GetDiamondHelmetCount(CKGameStage const& a_roStage) override
    {
        // Stages are matched by address. Using find rather than the index operator keeps a mere
        // question from adding an empty entry.
        auto const it = m_mDiamondHelmets.find(&a_roStage);
        return it == m_mDiamondHelmets.end() ? 0u : static_cast<unsigned int>(it->second.size());
    }
    IKGameObject* GetDiamondHelmet(CKGameStage const& a_roStage, unsigned int a_uIndex) override
    {
        auto const it = m_mDiamondHelmets.find(&a_roStage);
        // An unknown stage, an index past the end and a stored null all answer null.
        return it == m_mDiamondHelmets.end() || a_uIndex >= it->second.size() ? nullptr : it->second[a_uIndex];
    }
    unsigned char GetCountForProgress(CKGameModule const&) override { return m_u8CountForProgress; }
    bool IsAnActiveChallenge() override { return m_bActiveChallenge; }
    void DisplayChallengeNewGrade(unsigned int a_uGrade, float a_fDuration) override
    {
        char sz[64];
        // One decimal keeps the text predictable: grade 2 for 3 seconds gives
        // "DisplayChallengeNewGrade 2 3.0". Text beyond 63 characters is cut, not overrun.
        std::snprintf(sz, sizeof sz, "DisplayChallengeNewGrade %u %.1f", a_uGrade, static_cast<double>(a_fDuration));
        m_vCalls.push_back(sz);
    }
    unsigned int m_uHealth = 0;
    unsigned int m_uShield = 0;
    // Starts at 1, whereas the call without any host answers 0, so a test can tell the two apart.
    unsigned short m_u16ComboMultiplier = 1;
    unsigned int m_uHelmetCount = 0;
    // Each vector is in helmet index order. The objects belong to the test, and entries may be
    // null.
    std::map<CKGameStage const*, std::vector<IKGameObject*>> m_mDiamondHelmets;
    unsigned char m_u8CountForProgress = 1;
    bool m_bActiveChallenge = false;

    // ---- HUD ----
    void StopPotionSounds() override { m_vCalls.push_back("StopPotionSounds"); }
    void SetTribalPotionInPause(bool a_bPause) override
    {
        m_vCalls.push_back(a_bPause ? "SetTribalPotionInPause 1" : "SetTribalPotionInPause 0");
    }
    int GetHeroLeader() override { return m_iHeroLeader; }
    int m_iHeroLeader = -1;

    // ---- Fast travel ("SetTravelTarget 3 5") ----
    void SetTravelTarget(int a_iStage, int a_iSpawn) override
    {
        m_vCalls.push_back("SetTravelTarget " + std::to_string(a_iStage) + " " + std::to_string(a_iSpawn));
    }

    // Grows until the test clears it; the order is the order of the calls.
    std::vector<std::string> m_vCalls;
    qCZ4LocalSettings const* m_pLastSettings = nullptr;
    bool m_bUnderPotion = false;

private:
    qIZ4FrontEndHost* m_pPrevious;
};
