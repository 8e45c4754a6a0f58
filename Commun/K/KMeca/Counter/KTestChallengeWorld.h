// A test world for the level challenges: the sound world and its clock, a
// leader (Corlan) in a hero group, a game manager logging the lock display
// calls and a camera service whose direction the test sets; a sound
// dictionary of a given number of sounds. Tests only.
#pragma once

#include <string>
#include <vector>

#include "Commun/K/KGameManager/CKPlayer.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/KTestHero.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KModules/KSL/KTestSound.h"

namespace kchallenge
{
// A game manager logging the lock display calls; the display starts hidden.
class CLockManager : public TKTestClass<12, 241, IKCommonGameManager>
{
public:
    unsigned GetPlayerClassIndent() override { return CKPlayer::c_uIdent; }
    unsigned GetGameStructureClassIdent() override { return KMakeIdent(12, 213); }
    void ExtShowLock(unsigned int a_uValue) override
    {
        m_bHidden = false;
        m_Log.push_back("show " + std::to_string(a_uValue));
    }
    void ExtHideLock(bool a_bDone) override
    {
        m_bHidden = true;
        m_Log.push_back(std::string("hide ") + (a_bDone ? "1" : "0"));
    }
    bool ExtIsLockHidden() const override { return m_bHidden; }
    void ExtRefreshLockValue(unsigned int a_uValue) override { m_Log.push_back("refresh " + std::to_string(a_uValue)); }
    bool m_bHidden = true;
    std::vector<std::string> m_Log;
};

// A camera service whose direction the test sets.
class CChallengeCamera : public CKSrvCamera
{
public:
    CSGLeaf* GetTarget() override { return nullptr; }
    void SetTarget(CSGLeaf*, float, bool) override {}
    void SetInputConfig(uint8_t) override {}
};

struct SChallengeWorld
{
    static constexpr int c_iSounds = 5;

    explicit SChallengeWorld(int a_iSounds = 1)
    {
        m_S.SetDictionaries({c_iSounds});
        for (int i = 0; i < a_iSounds && i < c_iSounds; ++i)
        {
            m_S.Ready(m_aSound[i], uint32_t(i), "s" + std::to_string(i));
            m_apSounds[i] = &m_aSound[i];
        }
        m_Sounds.m_ppSounds = m_apSounds;
        m_Sounds.m_u32Count = uint32_t(a_iSounds);
        m_Group.m_apTable[0] = &m_Leader;
        m_Leader.m_pHeroGroup = &m_Group;
        m_Leader.FirstTimeInitializeDatas();
        m_Leader.InitializeDatas(true);
        m_Group.FirstTimeInitializeDatas();
        m_Group.UpdateLeadersAndTrackersLists();
        m_Manager.m_apLevelObjects[1] = &m_Group;
        m_S.m_W.m_World.m_pPages->SetKGameManager(&m_Manager);
        m_S.m_W.m_World.m_pPages->SetServiceCamera(&m_Camera);
    }
    ~SChallengeWorld()
    {
        m_S.m_W.m_World.m_pPages->SetServiceCamera(nullptr);
        m_S.m_W.m_World.m_pPages->SetKGameManager(nullptr);
        m_Sounds.m_ppSounds = nullptr;
        m_Sounds.m_u32Count = 0;
        m_Leader.Destroy();
    }
    SChallengeWorld(SChallengeWorld const&) = delete;
    SChallengeWorld& operator=(SChallengeWorld const&) = delete;
    std::vector<std::string> Played() const { return m_S.m_Host.Only("play "); }

    ksl::CSoundWorld m_S;
    CKSound m_aSound[c_iSounds];
    CKSound* m_apSounds[c_iSounds] = {};
    CKSoundDictionaryID m_Sounds;
    khero::CTestHeroGroup m_Group;
    khero::CTestHero m_Leader;
    CLockManager m_Manager;
    CChallengeCamera m_Camera;
};
}  // namespace kchallenge
