// The game's hero group, frame side: the switch key with its delay, cooldown
// and refusal sound, the freeze of a leader about to hand over, the fury
// hand-over, and the search for the beacon Snibbet leads to.
#include <cmath>

#include "Commun/K/KExtendedMarkerBeacon/CKExtendedMarkerBeacon.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace
{
constexpr float c_fSwitchRetry = 0.01f;  // an airborne leader is asked again this soon
constexpr uint8_t c_u8HoldingEnemy = 6;   // fight action: catch, holding the enemy
constexpr uint16_t c_u16NoSwitchGround = 0x80;
constexpr uint32_t c_u32NoSwitchState = 1u << 19;
constexpr uint32_t c_u32NoSwitchControl = 0xFu << 24;
// The value serves as both squared and plain distance, since one squared is still one.
constexpr float c_fBeaconHeroClearance = 1.0f;  // squared
constexpr uint32_t c_u32R5FightMode = 1u << 5;  // a hero in fight mode lengthens the delay

// The result is null for a hero of another class, so callers test it before they read fury, fight
// or action fields.
CKHkR5Hero* AsR5(IKHkHero* a_pHero)
{
    return KReferenceOfKind<CKHkR5Hero>(a_pHero, CKHkR5Hero::c_uIdent);
}

// With no virtual sticks service the key counts as not pressed.
bool SwitchKeyJustPressed()
{
    IKVirtualSticks const* pSticks = IKVirtualSticks::Get();
    return pSticks && pSticks->GetJustStroke(IKVirtualSticks::eKeySwitchHero);
}

bool IsAsleep(IKHkHero const* a_pHero)
{
    return a_pHero->m_u32Flags & eLifeAsleep;
}

// A hero that is not a CKHkR5Hero counts as alive here, because only that class carries the action
// flag.
bool IsDead(IKHkHero* a_pHero)
{
    CKHkR5Hero const* pR5 = AsR5(a_pHero);
    return pR5 && (pR5->ui32ActionFlags & CKHkR5Hero::c_u32ActionDead);
}

// A hero with no ground is refused outright, which is why the callers deal with a jumping leader
// before they trust this answer.
bool HeroAllowsSwitch(IKHkHero const* a_pHero)
{
    CGround const* pGround = a_pHero->ExtGetGround();
    // The base's swim mode is its movement mode that forbids switching.
    return pGround && !(pGround->m_ui16Flags & c_u16NoSwitchGround) && !a_pHero->ExtIsSwimming() &&
           !(a_pHero->m_u32StateFlags & c_u32NoSwitchState) && !(a_pHero->m_u32ControlFlags & c_u32NoSwitchControl);
}
}  // namespace

// A missing dictionary or sound just means silence. With a_bUnlessPlaying a repeated request does
// not start the sound again over one still running.
void CKGrpR5Hero::PlaySwitchSound(uint32_t a_u32Sound, bool a_bUnlessPlaying)
{
    CKSound* pSound = m_pSoundDictionary ? m_pSoundDictionary->GetKSound(a_u32Sound) : nullptr;
    if (!pSound)
    {
        return;
    }
    if (a_bUnlessPlaying && (pSound->HasPlayingInstance() || (pSound->GetRunFlags() & CKSound::eRunPlaying)))
    {
        return;
    }
    pSound->Play(0.0f);
}

// Runs on every frame of the countdown, so a leader who is in the air at first is frozen by a
// later call once he lands. The other human hero is marked as next leader in either case.
void CKGrpR5Hero::FreezeForSwitch(IKHkHero* a_pLeader)
{
    if (!a_pLeader->ExtIsJumping())
    {
        a_pLeader->m_u32DynamicFlags |= c_u32FreezeStatus;
        a_pLeader->m_u32ControlFlags |= c_u32PadFrozen;
    }
    if (IKHkHero* pOther = OtherHumanHero(a_pLeader))
    {
        pOther->m_u32ControlFlags |= c_u32NextLeader;
    }
}

// Clears the bits of the given hero only. The mark that FreezeForSwitch put on the other hero has
// to be cleared separately.
void CKGrpR5Hero::ReleaseSwitchFreeze(IKHkHero* a_pHero)
{
    if (a_pHero)
    {
        a_pHero->m_u32DynamicFlags &= ~c_u32FreezeStatus;
        a_pHero->m_u32ControlFlags &= ~(c_u32PadFrozen | c_u32NextLeader);
    }
}

// Moves the meter rather than copying it: level 2 with 3 hits leaves the new leader at 2 and 3 and
// the old one at 0 and 0. The two must be different heroes, since the reset comes after the copy
// and would wipe it.
void CKGrpR5Hero::HandOverFury(IKHkHero* a_pOld, IKHkHero* a_pNew) const
{
    CKHkR5Hero* pOld = AsR5(a_pOld);
    CKHkR5Hero* pNew = AsR5(a_pNew);
    if (!pOld || !pNew)
    {
        return;
    }
    pNew->fFuryTime = pOld->fFuryTime;
    pNew->ui8FuryLevel = pOld->ui8FuryLevel;
    pNew->ui8FuryHits = pOld->ui8FuryHits;
    pOld->fFuryTime = -1000.0f;
    pOld->ui8FuryLevel = 0;
    pOld->ui8FuryHits = 0;
    // Both fight times go far into the past, so a fight from before the hand-over does not count
    // as recent for either hero.
    pOld->fLeaderFightTime = -1000.0f;
    pNew->fLeaderFightTime = -1000.0f;
}

IKHkHero* CKGrpR5Hero::FirstOwnLeader() const
{
    for (uint8_t i = 0; i < m_u8HeroCount; ++i)
    {
        if (m_ppHeros[i] && m_ppHeros[i]->IsLeader())
        {
            return m_ppHeros[i];
        }
    }
    return nullptr;
}

// Goes by the hero's own index, not by his place in the list. Index 2 and above have no
// counterpart and give null.
IKHkHero* CKGrpR5Hero::OtherHumanHero(IKHkHero const* a_pHero) const
{
    switch (a_pHero->m_u8HeroIndex)
    {
        case 0:
            return ExtGetHero(1);
        case 1:
            return ExtGetHero(0);
        default:
            return nullptr;
    }
}

bool CKGrpR5Hero::AnyHeroInFightMode() const
{
    for (uint8_t i = 0; i < m_u8HeroCount; ++i)
    {
        CKHkR5Hero const* pR5 = AsR5(m_ppHeros[i]);
        if (pR5 && (pR5->ui32FightFlags & c_u32R5FightMode))
        {
            return true;
        }
    }
    return false;
}

// Both humans must pass, so a partner on forbidding ground blocks the leader too. The third hero
// has no say.
bool CKGrpR5Hero::CheckAllHeroGroundAllowSwitch() const
{
    IKHkHero const* pCorlan = ExtGetHero(0);
    IKHkHero const* pGrummet = ExtGetHero(1);
    return pCorlan && pGrummet && HeroAllowsSwitch(pCorlan) && HeroAllowsSwitch(pGrummet);
}

// Turns a key stroke into an immediate switch when the leader holds an enemy, and otherwise into a
// countdown that Update runs down through SwitchPendingUpdate.
void CKGrpR5Hero::TransformLeaderPadActions()
{
    bool const bPressed = SwitchKeyJustPressed();
    if (ExtGetManualSwitchDisabled())
    {
        IKHkHero* pLeader = m_ppLeaders ? m_ppLeaders[0] : nullptr;
        if (pLeader && !IsAsleep(pLeader) && bPressed)
        {
            PlaySwitchSound(eSoundSwitchRefused, true);
        }
        return;
    }
    // Exactly 0: both are clamped or set to 0 when they run out.
    if (m_fSwitchCountdown != 0.0f || m_fSwitchCooldownLeft != 0.0f || !bPressed)
    {
        return;
    }
    for (uint8_t i = 0; i < m_u8HeroCount; ++i)
    {
        IKHkHero* pHero = m_ppHeros[i];
        if (!pHero || !pHero->IsLeader() || IsAsleep(pHero))
        {
            continue;
        }
        CKHkR5Hero const* pR5 = AsR5(pHero);
        if (pR5 && pR5->GetFightAction() == c_u8HoldingEnemy)
        {
            if (!CheckAllHeroGroundAllowSwitch())
            {
                continue;
            }
            int32_t const i32Next = FindNextLeader(i);
            // The index must fit the uint8_t that ExtGetHero takes: unchecked, 256 would wrap to
            // hero 0.
            if (i32Next < 0 || i32Next > 0xFF)
            {
                PlaySwitchSound(eSoundSwitchRefused, true);
                continue;
            }
            IKHkHero* pNew = ExtGetHero(uint8_t(i32Next));
            HandOverFury(pHero, pNew);
            // The hero index travels as the pointer's value, so the receiver must convert it back
            // and not dereference it.
            MessageProc(0x0C00, reinterpret_cast<void*>(uintptr_t(i)));
            MessageProc(0x0C04, reinterpret_cast<void*>(uintptr_t(i32Next)));
            m_fSwitchCooldownLeft = m_fSwitchCooldown;
            return;  // one player: the new leader is not asked again this frame
        }
        // A jumping leader skips the ground test here. SwitchPendingUpdate makes it once he has
        // landed.
        if (!pHero->ExtIsJumping() && !CheckAllHeroGroundAllowSwitch())
        {
            PlaySwitchSound(eSoundSwitchRefused, true);
            continue;
        }
        PlaySwitchSound(eSoundSwitchAccepted, false);
        // The delay is picked at the stroke and stays fixed even if a fight starts or ends
        // meanwhile. It must be above zero, because Update runs the pending switch only while the
        // countdown is positive.
        m_fSwitchCountdown = AnyHeroInFightMode() ? m_fSwitchDelayFight : m_fSwitchDelay;
        return;
    }
}

void CKGrpR5Hero::SwitchPendingUpdate(IKTime* a_pTime)
{
    if (ExtGetManualSwitchDisabled())
    {
        for (uint8_t i = 0; i < m_u8HeroCount; ++i)
        {
            if (m_ppHeros[i] && m_ppHeros[i]->IsLeader())
            {
                ReleaseSwitchFreeze(m_ppHeros[i]);
            }
        }
        m_fSwitchCountdown = 0.0f;
        PlaySwitchSound(eSoundSwitchRefused, false);
        return;
    }
    // Without a time object the countdown stands still.
    m_fSwitchCountdown -= a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    IKHkHero* pLeader = FirstOwnLeader();
    if (m_fSwitchCountdown > 0.0f)
    {
        if (pLeader)
        {
            FreezeForSwitch(pLeader);
        }
        return;
    }
    // An overshoot such as -0.004 must become exactly 0: Update ignores a negative countdown and
    // the key handler would refuse every later stroke.
    m_fSwitchCountdown = 0.0f;
    if (!pLeader)
    {
        return;
    }
    if (pLeader->ExtIsJumping())
    {
        m_fSwitchCountdown = c_fSwitchRetry;
        return;
    }
    // Checked again although the stroke passed, since the leader may have died or either hero
    // moved during the delay.
    if (IsDead(pLeader) || !CheckAllHeroGroundAllowSwitch())
    {
        ReleaseSwitchFreeze(pLeader);
        PlaySwitchSound(eSoundSwitchRefused, false);
        return;
    }
    int32_t const i32Next = FindNextLeader(pLeader->m_u8HeroIndex);
    if (i32Next < 0 || i32Next > 0xFF)
    {
        // Nobody to take over: no hero is left frozen or marked next.
        ReleaseSwitchFreeze(pLeader);
        if (IKHkHero* pOther = OtherHumanHero(pLeader))
        {
            pOther->m_u32ControlFlags &= ~c_u32NextLeader;
        }
        return;
    }
    IKHkHero* pNew = ExtGetHero(uint8_t(i32Next));
    HandOverFury(pLeader, pNew);
    if (pNew)
    {
        pNew->m_u32ControlFlags &= ~c_u32NextLeader;
    }
    // Freeze and mark are gone before the messages go out, so whatever they set off finds the old
    // leader free to move.
    ReleaseSwitchFreeze(pLeader);
    MessageProc(0x0C00, reinterpret_cast<void*>(uintptr_t(pLeader->m_u8HeroIndex)));
    MessageProc(0x0C02, reinterpret_cast<void*>(uintptr_t(i32Next)));
    m_fSwitchCooldownLeft = m_fSwitchCooldown;
}

void CKGrpR5Hero::Update(IKTime* a_pTime)
{
    IKHkHero* pFirst = m_ppLeaders ? m_ppLeaders[0] : nullptr;
    if (pFirst && IsDead(pFirst))
    {
        m_fSwitchCountdown = 0.0f;
    }
    else if (m_fSwitchCountdown > 0.0f)
    {
        SwitchPendingUpdate(a_pTime);
    }
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    // This also runs on the frame of the switch, so a cooldown of 0.5 with a step of 0.02 ends
    // that frame at 0.48.
    m_fSwitchCooldownLeft = m_fSwitchCooldownLeft - fDt > 0.0f ? m_fSwitchCooldownLeft - fDt : 0.0f;
    IKGrpHero::Update(a_pTime);
}

float CKGrpR5Hero::GetNearestSnibbetBeacon(CVector3 const& a_vPosition, CKExtendedMarkerBeacon*& a_rpBeacon,
                                           bool a_bInView, float a_fFacingAngle) const
{
    a_rpBeacon = nullptr;
    // Distances stay squared until the return. The starting value is also a limit: a beacon at
    // c_fNoBeaconDistance or beyond is not taken.
    float fBest = c_fNoBeaconDistance * c_fNoBeaconDistance;
    CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    CKHkR5Hero* pSnibbet = GetR5Hero(2);
    if (!pSnibbet)
    {
        return c_fNoBeaconDistance;
    }
    constexpr float c_fDegrees = 3.14159265358979f / 180.0f;
    CVector3 const vCamera = pCamera ? pCamera->m_vCurrentPosition : CVector3();
    CVector3 const vView = pCamera ? pCamera->m_vCurrentAt : CVector3(0.0f, 0.0f, 1.0f);
    float const fViewAngle = pCamera ? pCamera->m_fFinalFieldOfView : 0.0f;
    // The field of view is used whole, so 60 degrees gives 0.5 and admits beacons up to 60 degrees
    // off the view axis. With no camera the limit is 1, which leaves only what lies straight along
    // +z.
    float const fA = std::cos(fViewAngle * c_fDegrees);
    // This angle is halved: 90 allows 45 degrees to either side, a limit of about 0.707.
    float const fB = a_fFacingAngle >= 0.0f ? std::cos(a_fFacingAngle * 0.5f * c_fDegrees) : 0.0f;
    IKHkHero const* apHumans[2] = {ExtGetHero(0), ExtGetHero(1)};
    for (uint32_t i = 0; i < m_u32BeaconCount; ++i)
    {
        CKExtendedMarkerBeacon* pBeacon = m_ppBeacons[i];
        if (!pBeacon || !pBeacon->IsOn())
        {
            continue;
        }
        CVector3 const& vBeacon = pBeacon->m_vPosition;
        CVector3 const vGap = KVec::Sub(vBeacon, a_vPosition);
        float const fDistance = KVec::Dot(vGap, vGap);
        // Strictly nearer, so of two equally distant beacons the one listed first wins.
        if (!(fDistance < fBest))
        {
            continue;
        }
        if (a_bInView && !(KVec::Dot(KVec::Normalized(KVec::Sub(vBeacon, vCamera)), vView) >= fA))
        {
            continue;
        }
        if (a_fFacingAngle > 0.0f)
        {
            CMatrix34 m;
            pBeacon->m_qOrientation.ConvertToMatrixUnit(m);
            // Compares the beacon's forward axis with the view direction, so it must point the
            // same way as the camera, not towards it.
            if (!(KVec::Dot(CVector3(m.at.x, m.at.y, m.at.z), vView) >= fB))
            {
                continue;
            }
        }
        bool bHeroThere = false;
        for (IKHkHero const* pHuman : apHumans)
        {
            CVector3 const vHero = pHuman ? KVec::Sub(pHuman->m_vPosition, vBeacon) : CVector3();
            bHeroThere |= pHuman && KVec::Dot(vHero, vHero) <= c_fBeaconHeroClearance;
        }
        // Reachability is asked last, only for a beacon that has passed all other tests and beats
        // the best so far.
        if (bHeroThere || !pSnibbet->ExtIsPointReachable(vBeacon, true, -1))
        {
            continue;
        }
        // Stored only after every test, so a near beacon that was rejected cannot hide a farther
        // one that qualifies.
        fBest = fDistance;
        a_rpBeacon = pBeacon;
    }
    return a_rpBeacon ? std::sqrt(fBest) : c_fNoBeaconDistance;
}
