// Test helpers for a machine's rig: the machine's sounds as one dictionary
// of named sounds resolved in the sound world (the log names them), its
// animations of one duration in a dictionary, and Corlan leading with
// Grummet beside him in a test hero group. Each lets go of its arrays when
// it goes. Tests only.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Commun/K/KHero/KTestHero.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KSL/KTestSound.h"

namespace kmeca
{
template <unsigned N>
struct TNamedSounds
{
    // Dictionary a_u32First of the sound world holds their waves, from a_u32First's wave 0 on.
    TNamedSounds(ksl::CSoundWorld& a_rWorld, std::initializer_list<char const*> a_Names, uint32_t a_u32FirstId = 0)
    {
        uint32_t i = 0;
        for (char const* szName : a_Names)
        {
            if (i < N)
            {
                a_rWorld.Ready(m_aSounds[i], a_u32FirstId + i, szName);
                m_apSounds[i] = &m_aSounds[i];
                ++i;
            }
        }
        m_Dictionary.m_ppSounds = m_apSounds;
        m_Dictionary.m_u32Count = i;
    }
    ~TNamedSounds()
    {
        m_Dictionary.m_ppSounds = nullptr;
        m_Dictionary.m_u32Count = 0;
    }
    TNamedSounds(TNamedSounds const&) = delete;
    TNamedSounds& operator=(TNamedSounds const&) = delete;
    CKSound m_aSounds[N];
    CKSound* m_apSounds[N] = {};
    CKSoundDictionaryID m_Dictionary;
};

template <unsigned N>
struct TTestAnimations
{
    explicit TTestAnimations(float a_fDuration)
    {
        for (unsigned i = 0; i < N; ++i)
        {
            m_aAnims[i].duration = a_fDuration;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Dictionary.m_ppAnimations = m_apAnims;
        m_Dictionary.m_u32Count = N;
    }
    ~TTestAnimations()
    {
        m_Dictionary.m_ppAnimations = nullptr;
        m_Dictionary.m_u32Count = 0;
    }
    TTestAnimations(TTestAnimations const&) = delete;
    TTestAnimations& operator=(TTestAnimations const&) = delete;
    CAnimation m_aAnims[N];
    CAnimation* m_apAnims[N] = {};
    CAnimationDictionary m_Dictionary;
};

// Corlan (hero 0) leading, Grummet (hero 1) beside him; the leaders list made.
template <class THero = khero::CTestHero>
struct TLeaderPair
{
    TLeaderPair()
    {
        m_Group.m_apTable[0] = &m_Leader;
        m_Group.m_apTable[1] = &m_Follower;
        m_Follower.m_u8HeroIndex = 1;
        for (THero* pHero : {&m_Leader, &m_Follower})
        {
            pHero->m_pHeroGroup = &m_Group;
            pHero->FirstTimeInitializeDatas();
            pHero->InitializeDatas(true);
        }
        m_Group.FirstTimeInitializeDatas();
        m_Group.UpdateLeadersAndTrackersLists();
    }
    ~TLeaderPair()
    {
        m_Leader.m_apRefs[1] = nullptr;
        m_Leader.Destroy();
        m_Follower.Destroy();
    }
    TLeaderPair(TLeaderPair const&) = delete;
    TLeaderPair& operator=(TLeaderPair const&) = delete;
    khero::CTestHeroGroup m_Group;
    THero m_Leader;
    THero m_Follower;
};
}  // namespace kmeca
