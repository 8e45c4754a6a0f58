// A recording outlet for the machines' tests: heroes by index, the player's
// hero and the next hitter or rider scripted; contacts per volume given by
// the test; sounds, stops, vibrations, leader changes, offers and triggers
// logged in order. Tests only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "Commun/K/KEnemy/KEnemyHitProperties.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace kmeca
{
// Records what a machine asks of the world; the leaders list is scripted,
// and a hero told to lead (0xC33) becomes the player's hero.
class CRecordingOutlet : public CKMecaOutlet
{
public:
    static constexpr unsigned short c_usOffer = 0x93E;
    static constexpr unsigned short c_usBecomeLeader = 0xC33;
    static constexpr unsigned short c_usHit = 0x403;

    // Indexes m_Heroes directly; past the end gives null, as does a null entry the test put in the
    // list.
    IKHkHero* Hero(uint32_t a_u32Index) override
    {
        return a_u32Index < m_Heroes.size() ? m_Heroes[a_u32Index] : nullptr;
    }
    IKHkHero* PlayerHero() override { return m_pPlayer; }
    // The start index is ignored, so asking again gives the same hero until the test changes the
    // field. Setting a field to c_u8NoHero scripts the case where nobody is able.
    uint8_t FindNextHero(uint32_t, bool a_bHitter) override { return a_bHitter ? m_u8Hitter : m_u8Rider; }
    void SetManualSwitchDisabled(bool a_bDisabled) override { m_bSwitchDisabled = a_bDisabled; }
    void OfferUsable(IKSerializable*) override { ++m_iOffers; }
    // Logs one line of the hero's index and the message in decimal, with an extra number for two
    // of the messages. Hero 2 told 0xC33 with a pointer value of 1 gives "send 2 3123 1". The hero
    // must not be null, since its index is read first, and the answer is 0 for every message.
    unsigned SendToHero(IKHkHero* a_pHero, unsigned short a_usMessage, void* a_pData) override
    {
        std::string s = "send " + std::to_string(a_pHero->ExtGetIndex()) + " " + std::to_string(a_usMessage);
        if (a_usMessage == c_usBecomeLeader)
        {
            s += " " + std::to_string(reinterpret_cast<uintptr_t>(a_pData));  // the index in the pointer's value
            // Takes effect at once, so a PlayerHero call later in the same machine step already
            // sees the new leader.
            m_pPlayer = a_pHero;
        }
        // A hit sent without data is still logged; there is just nothing to write back.
        if (a_usMessage == c_usHit && a_pData)
        {
            // Answered as a hero answers a hit description: its every field written.
            auto* pHit = static_cast<SHitProperties*>(a_pData);
            pHit->m_fKnockBack1 = pHit->m_fKnockBack2 = 0.0f;
            pHit->m_u8Damage = 0;
        }
        if (a_usMessage == c_usOffer)
        {
            // The offer's data must not be null and must hold a byte right after a leading
            // pointer-sized part; that byte is logged as a number, not as a character.
            s += " " + std::to_string(static_cast<uint8_t const*>(a_pData)[sizeof(void*)]);
        }
        m_Log.push_back(s);
        return 0;
    }
    // Volumes other than m_pEntrance all get the m_Palette list. The list is cut to the room
    // given: three contacts with a_uMax 2 copy the first two and return 2.
    unsigned Contacts(IKBoundingVolume* a_pVolume, SMecaContact* a_pOut, unsigned a_uMax) override
    {
        std::vector<SMecaContact> const& list = a_pVolume == m_pEntrance ? m_Entrance : m_Palette;
        unsigned const uCount = std::min(unsigned(list.size()), a_uMax);
        std::copy(list.begin(), list.begin() + uCount, a_pOut);
        return uCount;
    }
    void WakeVolume(IKBoundingVolume*, bool) override {}
    void PlaySound(CKSoundDictionaryID*, unsigned a_uIndex, bool a_bLoop) override
    {
        m_Log.push_back("sound " + std::to_string(a_uIndex) + (a_bLoop ? " loop" : ""));
    }
    CVector3 StickDirection(IKHkHero*) override { return m_vStick; }
    // The log line is the same as for a one-shot PlaySound; only the entry added to m_Pitches
    // tells them apart.
    void PlaySoundAt(CKSoundDictionaryID*, unsigned a_uIndex, CVector3 const&, float a_fPitch) override
    {
        m_Log.push_back("sound " + std::to_string(a_uIndex));
        m_Pitches.push_back(a_fPitch);
    }
    void StopSound(CKSoundDictionaryID*, unsigned a_uIndex) override
    {
        // Sound 1 is the one index whose playing state is tracked. Stopping another index leaves
        // the flag alone, and a stop is logged even when nothing was playing.
        m_bMovePlaying = m_bMovePlaying && a_uIndex != 1;
        m_Log.push_back("stop " + std::to_string(a_uIndex));
    }
    void Vibrate(IKSerializable*, uint8_t a_u8Strength, float a_fSeconds) override
    {
        char sz[48];
        std::snprintf(sz, sizeof sz, "vibrate %u %.1f", unsigned(a_u8Strength), double(a_fSeconds));
        m_Log.push_back(sz);
    }
    void SetCameraSector(CKCameraSector*, bool a_bActive) override { m_bCamera = a_bActive; }
    void FireTrigger(CTriggerStarter const& a_Trigger) override
    {
        std::string sName = "trigger";
        for (auto const& [pTrigger, sLabel] : m_Triggers)
        {
            // Matched by address, so the machine must fire the very object the test registered,
            // not a copy. The loop runs to the end, so with duplicates the last label wins.
            sName = pTrigger == &a_Trigger ? sLabel : sName;
        }
        m_Log.push_back(sName);
    }
    void SetObstacle(CVector3 const&, CVector3 const&) override {}
    // The call is logged before the scripted answer is returned, so a refused obstacle shows in
    // the log too. Only x and z are written: a wide box from (1, 0, 2) to (3, 5, 4) put in reads
    // "obstacle on wide 1 2 3 4".
    bool ApplyObstacle(CVector3 const&, CVector3 const& a_vMin, CVector3 const& a_vMax, bool a_bOn,
                       bool a_bWide) override
    {
        char sz[96];
        std::snprintf(sz, sizeof sz, "obstacle %s%s %g %g %g %g", a_bOn ? "on" : "off", a_bWide ? " wide" : "",
                      double(a_vMin.x), double(a_vMin.z), double(a_vMax.x), double(a_vMax.z));
        m_Log.push_back(sz);
        return m_bObstacleNode;
    }
    bool GroundHeight(CVector3 const&, float& a_rfHeight) override
    {
        // Written even when the answer is false, so with no ground the caller's variable still
        // becomes m_fGround.
        a_rfHeight = m_fGround;
        return m_bGround;
    }
    float WaterHeight(ICollisionMesh const*) override { return m_fWater; }
    void SwitchMesh(ICollisionMesh*, bool) override {}
    void PlayPitched(CKSoundDictionaryID*, unsigned a_uIndex, float a_fPitch, bool a_bLoop) override
    {
        m_Log.push_back("sound " + std::to_string(a_uIndex) + (a_bLoop ? " loop" : ""));
        m_Pitches.push_back(a_fPitch);
        // Only a looping start of sound 1 raises the flag; a one-shot of it leaves the flag as it
        // was. PlaySound never touches it, even when looping.
        m_bMovePlaying = m_bMovePlaying || (a_uIndex == 1 && a_bLoop);
    }
    void PlayOnNode(CKSoundDictionaryID*, unsigned a_uIndex, CSGLeaf*, float a_fPitch, float, float, float) override
    {
        m_Log.push_back("sound " + std::to_string(a_uIndex));
        m_Pitches.push_back(a_fPitch);
    }
    void Explode(CKExplosionFxData*, IKSerializable*, uint8_t a_u8OwnerType, uint16_t a_u16Properties,
                 CVector3 const& a_vPosition) override
    {
        char sz[96];
        // The properties are in hexadecimal and the owner type in decimal: type 2 with properties
        // 16 starts "explode 2 10".
        std::snprintf(sz, sizeof sz, "explode %u %x %g %g %g", unsigned(a_u8OwnerType), unsigned(a_u16Properties),
                      double(a_vPosition.x), double(a_vPosition.y), double(a_vPosition.z));
        m_Log.push_back(sz);
    }
    void ShadowSpot(CKShadowCpnt*, CSGLeaf*, CKShadowGround*, bool a_bOn) override
    {
        m_Log.push_back(a_bOn ? "shadow on" : "shadow off");
    }
    bool IsSoundPlaying(CKSoundDictionaryID*, unsigned a_uIndex) override { return a_uIndex == 1 && m_bMovePlaying; }
    // A null direction drops the "along" part: a single burst at (1, 0, 2) without one reads
    // "particles 1.0000 0.0000 2.0000 burst".
    void BurstParticles(CParticlesNodeFx*, CVector3 const& a_vPosition, CVector3 const* a_pDirection,
                        bool a_bImpulse) override
    {
        std::string s = "particles" + Vector(a_vPosition);
        s += a_pDirection ? " along" + Vector(*a_pDirection) : "";
        m_Log.push_back(s + (a_bImpulse ? " burst" : ""));
    }
    void AimParticles(CParticlesNodeFx*, CVector3 const& a_vAt, float a_fSpeed) override
    {
        m_Log.push_back("aim" + Vector(a_vAt) + " " + Number(a_fSpeed));
    }
    void FireDebris(IKProjectileType*, CVector3 const& a_vPosition, CVector3 const& a_vDirection,
                    float a_fSpeed) override
    {
        // Kept unrounded beside the log text, which has four decimals, so a test can do arithmetic
        // on it.
        m_Debris.push_back(a_vDirection);
        m_Log.push_back("debris" + Vector(a_vPosition) + " along" + Vector(a_vDirection) + " " + Number(a_fSpeed));
    }
    void Quake(CKCameraQuakeDatas const* a_pQuake) override
    {
        std::string sName = "quake";
        for (auto const& [pQuake, sLabel] : m_Quakes)
        {
            sName = pQuake == a_pQuake ? sLabel : sName;
        }
        m_Log.push_back(sName);
    }
    bool HasBonusGroup() override { return m_bBonusGroup; }
    IKHkBonus* SpawnBonus(uint32_t a_u32Kind, CVector3 const& a_vPosition) override
    {
        if (!m_bBonusGroup || m_iBonusesLeft == 0)
        {
            m_Log.push_back("no bonus " + std::to_string(a_u32Kind));
            return nullptr;
        }
        // Counts down only from a positive number: 2 allows two spawns and then null, while -1
        // never reaches the zero that refuses.
        m_iBonusesLeft -= m_iBonusesLeft > 0 ? 1 : 0;
        m_Log.push_back("bonus " + std::to_string(a_u32Kind) + Vector(a_vPosition));
        // Each spawn returns the same object, owned by this outlet, so state set on one bonus is
        // still there on the next.
        return &m_Bonus;
    }
    void LaunchBonus(IKHkBonus*, CVector3 const& a_vVelocity) override
    {
        m_Launches.push_back(a_vVelocity);
        m_Log.push_back("thrown" + Vector(a_vVelocity));
    }
    void WakeVolumeForAll(IKBoundingVolume*, bool) override {}
    ICollisionMesh* LeaderGround() override { return m_pLeaderGround; }
    // A null mesh counts nobody, even when null entries stand for heroes on no ground. With
    // grounds A, B, A, asking for A gives 2, or 1 for leaders only; asking for B with leaders only
    // gives 0.
    unsigned HeroesOnGround(ICollisionMesh const* a_pMesh, bool a_bLeadersOnly) override
    {
        unsigned uCount = 0;
        for (size_t i = 0; i < m_HeroGrounds.size(); ++i)
        {
            uCount += m_HeroGrounds[i] == a_pMesh && a_pMesh && (!a_bLeadersOnly || i == 0) ? 1 : 0;
        }
        return uCount;
    }
    void SetObstacleWide(uint16_t a_u16Node, CVector3 const& a_vMin, CVector3 const& a_vMax, bool a_bOn) override
    {
        m_Log.push_back("obstacle " + std::string(a_bOn ? "on" : "off") + " node " + std::to_string(a_u16Node) +
                        Vector(a_vMin) + Vector(a_vMax));
    }

    static std::string Number(float a_f)
    {
        char sz[24];
        std::snprintf(sz, sizeof sz, "%.4f", double(a_f));
        std::string s = sz;
        // A tiny negative such as -0.00001 rounds to "-0.0000"; dropping the sign keeps rounding
        // noise from breaking comparisons of log lines.
        return s == "-0.0000" ? "0.0000" : s;
    }
    // Starts with a space, so callers append it straight after a word or another vector.
    static std::string Vector(CVector3 const& a_v) { return " " + Number(a_v.x) + " " + Number(a_v.y) + " " + Number(a_v.z); }

    // Compares whole lines: counting "sound 1" leaves out "sound 1 loop".
    int Count(std::string const& a_s) const { return int(std::count(m_Log.begin(), m_Log.end(), a_s)); }

    // Not owned; the test keeps the heroes alive. The position here is what Hero looks up, while
    // SendToHero logs the hero's own ExtGetIndex.
    std::vector<IKHkHero*> m_Heroes;
    IKHkHero* m_pPlayer = nullptr;
    uint8_t m_u8Hitter = 1;
    uint8_t m_u8Rider = 0;
    bool m_bSwitchDisabled = false;
    bool m_bCamera = false;
    int m_iOffers = 0;
    IKBoundingVolume* m_pEntrance = nullptr;
    std::vector<std::pair<CTriggerStarter const*, std::string>> m_Triggers;  // names in the log; else "trigger"
    std::vector<SMecaContact> m_Entrance;
    std::vector<SMecaContact> m_Palette;
    std::vector<std::string> m_Log;
    // Filled by PlaySoundAt, PlayPitched and PlayOnNode but not by PlaySound, so its positions
    // need not match the sound lines in m_Log.
    std::vector<float> m_Pitches;
    CVector3 m_vStick;
    bool m_bObstacleNode = true;
    bool m_bGround = false;
    float m_fGround = 0.0f;
    float m_fWater = 0.0f;
    bool m_bMovePlaying = false;
    std::vector<std::pair<CKCameraQuakeDatas const*, std::string>> m_Quakes;  // names in the log; else "quake"
    std::vector<CVector3> m_Debris;    // directions, in order
    std::vector<CVector3> m_Launches;  // bonus velocities, in order
    CKHkBasicBonus m_Bonus;            // what every spawn hands out
    bool m_bBonusGroup = true;
    int m_iBonusesLeft = -1;  // -1: as many as asked
    ICollisionMesh* m_pLeaderGround = nullptr;
    std::vector<ICollisionMesh const*> m_HeroGrounds;  // per hero of the leaders-and-trackers list, the first leading
};

}  // namespace kmeca
