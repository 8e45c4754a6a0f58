// A front-end host for tests: records every call in order as text
// ("RefreshInputDefs", "ExtPlayerTakeHealth", "ExtPlayerTakeShield",
// "ExtPlayerDeacreaseHelmet 5", "IsPlayerUnderPotionEffect") and answers the
// potion question with m_bUnderPotion. Installed for its lifetime; the
// previous host comes back when it goes.
#pragma once

#include <string>
#include <vector>

#include "bridge/qIZ4FrontEndHost.h"

class qCZ4RecordingFrontEndHost : public qIZ4FrontEndHost
{
public:
    qCZ4RecordingFrontEndHost() : m_pPrevious(qIZ4FrontEndHost::Get()) { qIZ4FrontEndHost::Install(this); }
    ~qCZ4RecordingFrontEndHost() override { qIZ4FrontEndHost::Install(m_pPrevious); }
    qCZ4RecordingFrontEndHost(qCZ4RecordingFrontEndHost const&) = delete;
    qCZ4RecordingFrontEndHost& operator=(qCZ4RecordingFrontEndHost const&) = delete;

    void RefreshInputDefs(qCZ4LocalSettings const& a_roSettings) override
    {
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

    // ---- Message-box HUD and text icons: answers, not recorded (asked every draw) ----
    qCZ4MessageBoxHud* GetPlayMessageBoxHud() override { return m_pPlayMessageBoxHud; }
    unsigned int GetLocVarId(unsigned int a_uName) override { return a_uName < 18 ? m_au32LocVarIds[a_uName] : 0xFFFFFFFFu; }
    qCZ4MessageBoxHud* m_pPlayMessageBoxHud = nullptr;
    unsigned int m_au32LocVarIds[18] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

    // ---- HUD ----
    void StopPotionSounds() override { m_vCalls.push_back("StopPotionSounds"); }
    void SetTribalPotionInPause(bool a_bPause) override
    {
        m_vCalls.push_back(a_bPause ? "SetTribalPotionInPause 1" : "SetTribalPotionInPause 0");
    }
    int GetHeroLeader() override { return m_iHeroLeader; }
    int m_iHeroLeader = -1;

    std::vector<std::string> m_vCalls;
    qCZ4LocalSettings const* m_pLastSettings = nullptr;
    bool m_bUnderPotion = false;

private:
    qIZ4FrontEndHost* m_pPrevious;
};
