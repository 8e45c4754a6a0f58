// What a hero shows, plays and shakes around its moves: emitters and trails,
// the sounds of moves and fury, shock waves, explosions and quakes, pad
// vibrations, the camera sector mode of the leader's state, the model's
// visibility and the slow motion of a thrown enemy, and all of it switched
// off when the hero is locked. Every outside call goes through the outlet.
#include <cmath>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/KHeroTime.h"
#include "Commun/K/KMeca/Bumper/CKHkBumper.h"
#include "Commun/K/KMeca/Catapult/CKHkCatapult.h"
#include "Commun/K/Tools/KTools.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5GameManager/IKR5LevelPotion.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboLightningData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboMonolithRainData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboOutlet.h"
#include "Corlan2/K/KR5Hero/R5Combos/KR5ComboFrame.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceCamera/CKCameraFirstPersonTrack.h"
#include "K/KServices/KServiceCamera/IKCamera.h"

namespace
{
// Length of one burst of the fury flame, in the time unit of KHeroTotalTime. FuryFlameOn measures
// it from the last gain and, at level 2, from the later pulse as well.
constexpr float c_fFlameWindow = 0.15f;
constexpr uint32_t c_u32EnemyLifeBit14 = 1u << 14;
// Time scale at zero distance from the thrown enemy; TimeScaleManager blends from it up to 1.
constexpr float c_fSlowestTimeScale = 0.4f;
constexpr float c_fSlowMotionReach2 = 64.0f;  // normal speed from a distance of 8
// Sizes the condition table of VibrationManager, indexes asVibration with it, and bounds the loop
// in LockFX that stops the channels, so the three must stay in step.
constexpr uint8_t c_u8VibrationChannels = 8;


// Null when the yellow pages, the camera service or its active camera is missing, so callers test
// the result once.
IKCamera const* CurrentCamera()
{
    CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    return pCamera ? pCamera->m_pActiveCamera : nullptr;
}

// The square keeping its base's sign, truncated toward zero.
int SignedSquareSteps(float a_fU)
{
    // The factor 10 cuts the square into steps: 0.5 gives 2.5 and so 2, -0.5 gives -2, and
    // anything between about -0.316 and 0.316 gives 0. FuryFlameOn compares two such steps to time
    // its flicker.
    return int(std::trunc(10.0f * a_fU * std::fabs(a_fU)));
}
}  // namespace

// ---- Nodes of the hero ----

CParticlesNodeFx* CKHkR5Hero::Emitter(uint8_t a_u8Index) const
{
    // The index is checked against the group's own count, because the array carries no length of
    // its own.
    if (!m_ppParticles || a_u8Index >= GroupCount(&IKGrpHero::GetChildNumberOfParticles))
    {
        return nullptr;
    }
    IKSerializable* p = m_ppParticles[a_u8Index];
    // The array holds plain serializables, so the kind is checked before the downcast; an empty
    // slot or a node of another kind reads as null.
    return p && p->IsKindOfClass(CParticlesNodeFx::c_uIdent) ? static_cast<CParticlesNodeFx*>(p) : nullptr;
}

// Same gates as Emitter: no array, an index past the group's count, an empty slot or another kind
// of node all give null.
CTrailNodeFx* CKHkR5Hero::TrailNode(uint8_t a_u8Index) const
{
    if (!m_ppTrails || a_u8Index >= GroupCount(&IKGrpHero::GetChildNumberOfTrails))
    {
        return nullptr;
    }
    IKSerializable* p = m_ppTrails[a_u8Index];
    return p && p->IsKindOfClass(CTrailNodeFx::c_uIdent) ? static_cast<CTrailNodeFx*>(p) : nullptr;
}

// A missing emitter is skipped silently, which lets the managers name indexes without knowing how
// many the hero's group holds.
void CKHkR5Hero::SwitchEmitter(uint8_t a_u8Index, bool a_bOn, bool a_bImpulse)
{
    CParticlesNodeFx* pEmitter = Emitter(a_u8Index);
    if (!pEmitter)
    {
        return;
    }
    // The impulse flag is raised before the switch so that the emitter already carries it when it
    // starts. Nothing here lowers it: a later call without impulse leaves it as it was.
    if (a_bOn && a_bImpulse)
    {
        pEmitter->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
    }
    m_pOutlet->SwitchEmitter(pEmitter, a_bOn);
}

// Switches every trail of the node together. The result tells whether the node exists, not whether
// a trail changed state.
bool CKHkR5Hero::SwitchTrail(uint8_t a_u8Index, bool a_bOn)
{
    CTrailNodeFx* pNode = TrailNode(a_u8Index);
    for (uint32_t i = 0; pNode && pNode->m_ppTrails && i < pNode->m_ui32TrailCount; ++i)
    {
        STrailNodeData* pTrail = pNode->m_ppTrails[i];
        // A trail already in the wanted state is left alone; otherwise each repeated call would
        // reload its fade counter and, when on, pull its points back to the bone.
        if (!pTrail || bool(pTrail->m_ui8Flags & CTrailNodeFx::c_u8Emitting) == a_bOn)
        {
            continue;
        }
        pTrail->m_ui8Flags = a_bOn ? pTrail->m_ui8Flags | CTrailNodeFx::c_u8Emitting
                                   : pTrail->m_ui8Flags & ~CTrailNodeFx::c_u8Emitting;
        pTrail->m_ui8FadeCounter = uint8_t(pTrail->m_ui32PointsPerSide);
        // A trail starting again gets its control points put back on the bone, so it does not
        // stretch from where it was last used.
        if (a_bOn)
        {
            pNode->ResetCtrlPtsToBonePosition(pTrail);
        }
    }
    return pNode != nullptr;
}

// Callers with no pitch of their own pass -1.
void CKHkR5Hero::PlayHeroSound(unsigned a_uIndex, float a_fPitch)
{
    SR5SoundRequest request;
    request.m_fPitch = a_fPitch;
    m_pOutlet->PlaySoundWith(m_pSoundDictionary, a_uIndex, request);
}

// Starts from the hero's position and keeps it when the hot spot is missing, so the caller gets a
// usable point either way.
CVector3 CKHkR5Hero::HotSpotWorld(uint8_t a_u8Index) const
{
    CVector3 v = m_vPosition;
    CSGHotSpot const* pSpot = ExtGetHotSpot(a_u8Index);
    if (pSpot)
    {
        pSpot->ComputeHotSpotWorldPosition(v);
    }
    return v;
}

// ---- The base's effect pass ----

void CKHkR5Hero::ChildParticleManager(IKTime* a_pTime)
{
    // Most switches below are decided just once per animation change and hold until the next one;
    // the fury flame is the part that runs on each call.
    bool const bChanged = (m_u32DynamicFlags & eDynAnimChanged) != 0;
    bool const bRunning = !(m_u32DynamicFlags & eDynInAir) && m_u8SpeedMode == c_u8FastestSpeedMode &&
                          !(m_u32ControlFlags & eCtrlFootInWater);
    // Snibbet has its own two emitters and no fury flame, so its branch returns before the rest.
    if (m_u8HeroIndex == ER5Heros_Snibbet)
    {
        if (!bChanged)
        {
            return;
        }
        SwitchEmitter(0, bRunning, false);
        if (CParticlesNodeFx* pShow = Emitter(1))
        {
            CSGBranch* pNode = GetSceneLeaf<CSGBranch>();
            // The emitter is moved under the hero's own branch the first time; later passes find
            // the parent already right. It is detached from an old parent first, so that it does
            // not hang in two places of the graph.
            if (pNode && pShow->m_pParent != pNode)
            {
                if (pShow->m_pParent)
                {
                    pShow->m_pParent->DetachChild(pShow);
                }
                pNode->AttachChild(pShow);
            }
            // One unit above the branch's origin, and the world matrix is refreshed at once so
            // that the emitter is placed before it is switched.
            pShow->LocalMatrix().pos = LwV3d{0.0f, 1.0f, 0.0f};
            pShow->ForceWorldMatrixUpdate();
            m_pOutlet->SwitchEmitter(pShow, m_u16CurrentAnim >= 63 && m_u16CurrentAnim <= 65);
        }
        return;
    }
    // The fury flame, every frame.
    uint8_t const u8Flame = m_u8HeroIndex == ER5Heros_Corlan ? c_u8CorlanFuryEmitter : c_u8GrummetFuryEmitter;
    // Switched off first and on again below when FuryFlameOn agrees, so a flame whose condition
    // has lapsed needs no other code to stop it.
    SwitchEmitter(u8Flame, false, false);
    bool bHidden = false;
    bool const bOn = FuryFlameOn(KHeroTotalTime(a_pTime) - fFuryTime, bHidden);
    if (CParticlesNodeFx* pFlame = Emitter(u8Flame))
    {
        // Written even when the flame is off. FuryFlameOn resets the flag to false first, so a
        // flicker cannot leave the node hidden.
        KR5SetHidden(pFlame, bHidden);
        if (bOn)
        {
            SwitchEmitter(u8Flame, true, true);
            // The flame is fed one point at each of the hot spots 1 and 2, taken at their current
            // world position so that it follows the hero.
            for (uint8_t u8Spot : {uint8_t(1), uint8_t(2)})
            {
                CVector3 const vAt = HotSpotWorld(u8Spot);
                pFlame->AddPointToList(&vAt, nullptr);
            }
        }
    }
    if (!bChanged)
    {
        return;
    }
    SwitchEmitter(0, bRunning, false);
    SwitchEmitter(1, m_u16CurrentAnim == c_u16AnimSmashEnd, false);
    SwitchEmitter(4, m_u8FightStep == c_u8FightTwisterStart, false);
    SwitchEmitter(5, m_u8FightStep == c_u8FightTwisterStart, false);
    if (m_u8HeroIndex == ER5Heros_Corlan && m_u8FightStep == 21 && m_fVerticalSpeed == 0.0f)
    {
        SwitchEmitter(c_u8ComboEmitter1, true, true);
    }
}

// Level 1 gives one burst after the gain, level 2 adds a second at the pulse time, and level 3
// stays on for good but flickers in the second half of its window. Other levels show nothing. The
// hidden flag is separate from the result: a flickering flame still emits.
bool CKHkR5Hero::FuryFlameOn(float a_fSinceGain, bool& a_rbHidden) const
{
    a_rbHidden = false;
    float const e = a_fSinceGain;
    switch (ui8FuryLevel)
    {
    case 1:
        return e <= c_fFlameWindow;
    case 2:
        return e <= c_fFlameWindow ||
               (m_Record.t.fFuryPulseTime <= e && e <= m_Record.t.fFuryPulseTime + c_fFlameWindow);
    case 3:
    {
        float const fWindow = m_Record.t.fFuryDecayLevel3Hit;
        // Without a window there is nothing to flicker by: the flame shows.
        if (!(fWindow > 0.0f))
        {
            return true;
        }
        float const x = e / fWindow;
        if (x >= 0.5f)
        {
            // u runs from 0 to 1 over the second half, and the flame hides while its step differs
            // from the step 0.15 time units earlier, which is 0.3 / window in u. As u is squared,
            // the blinks come closer together towards the end. With a window of 6, e = 4.5 gives u
            // = 0.5, steps 2 and 2, shown; e = 5 gives u = 0.667 against 0.617, steps 4 and 3,
            // hidden.
            float const u = 2.0f * (x - 0.5f);
            a_rbHidden = SignedSquareSteps(u) != SignedSquareSteps(u - 0.3f / fWindow);
        }
        return true;
    }
    default:
        return false;
    }
}

void CKHkR5Hero::ChildTrailManager(IKTime*)
{
    if (!(m_u32DynamicFlags & eDynAnimChanged))
    {
        return;
    }
    // The trail named by ui8ActiveTrail is left out, so the animation rules below neither start
    // nor stop it while it is claimed.
    auto const Trail = [this](uint8_t a_u8Index, bool a_bOn) {
        if (a_u8Index != ui8ActiveTrail)
        {
            SwitchTrail(a_u8Index, a_bOn);
        }
    };
    Trail(0, m_u8SpeedMode == c_u8FastestSpeedMode);
    uint16_t const a = m_u16CurrentAnim;
    // Without an external controller both tests are false, and the last trail depends on the dive
    // alone.
    IKSerializable const* pController = ExtGetExternController();
    bool const bBumper = pController && pController->IsKindOfClass(CKHkBumper::c_uIdent);
    bool const bCatapult = pController && pController->IsKindOfClass(CKHkCatapult::c_uIdent);
    // Tests the current animation against a short list. The lists may overlap: animation 40 lights
    // trails 1 and 2 together for both heroes.
    auto const In = [a](std::initializer_list<uint16_t> a_List) {
        for (uint16_t u : a_List)
        {
            if (u == a)
            {
                return true;
            }
        }
        return false;
    };
    if (m_u8HeroIndex == ER5Heros_Grummet)
    {
        Trail(1, In({32, 34, 35, 38, 40}));
        Trail(2, In({31, 33, 34, 35, 39, 40}));
        Trail(3, a == c_u16AnimFrontShoot);
        Trail(4, a == c_u16AnimDive || bBumper || bCatapult);
    }
    else if (m_u8HeroIndex == ER5Heros_Corlan)
    {
        Trail(1, In({32, 38, 40}));
        Trail(2, In({31, 33, 35, 36, 39, 40}));
        // Animation 34 has a trail to itself here, while for Grummet it lights trails 1 and 2. The
        // indexes of the two heroes are therefore not interchangeable, and the front shoot and the
        // dive sit one place further on.
        Trail(3, a == 34);
        Trail(4, a == c_u16AnimFrontShoot);
        Trail(5, a == c_u16AnimDive || bBumper);
    }
}

void CKHkR5Hero::ChildSoundManager(IKTime*)
{
    bool const bPotion = IsPotionActive();
    bool const bChanged = (m_u32DynamicFlags & eDynAnimChanged) != 0;
    uint16_t const a = m_u16CurrentAnim;
    // 1.
    bool const bPotionPunchEdge =
        a == c_u16AnimPotionPunch && (bChanged || (m_u32DynamicFlags & eDynAnimEnds));
    // The potion punch sounds twice, once when its animation starts and once when it ends; a chain
    // punch sounds on its flag.
    if ((ui32ActionFlags & c_u32ActionChainPunch) || bPotionPunchEdge)
    {
        // An active potion uses entry 4 whatever the fury, and a level of 5 or more is held to 4
        // as well, so asPunchLevel is read from 0 to 4.
        uint8_t const u8Level = bPotion ? 4 : ui8FuryLevel < 5 ? ui8FuryLevel : 4;
        PlayHeroSound(c_uSoundPunch, m_Record.asPunchLevel[u8Level].m_fSoundPitch);
    }
    // 2.
    if (ui8PreviousFuryLevel < ui8FuryLevel || (ui32ActionFlags & c_u32ActionFuryWarning))
    {
        PlayHeroSound(c_uSoundFury, -1.0f);
    }
    // 3. The chain's own sounds; its last punch, or a length of 0 (wrapping
    // to 255, whose index no dictionary holds), falls back as the data says.
    if (ui32ActionFlags & c_u32ActionEnemyHit)
    {
        unsigned const uBase = bPotion ? c_uSoundHitPotion : c_uSoundHit;
        uint8_t const u8Length =
            (m_u32DynamicFlags & eDynInAir) ? m_Record.b.ui8PunchChainLengthAir : m_Record.b.ui8PunchChainLength;
        // With a chain length of 4, punches 0, 1 and 2 play the base sound plus their index, and
        // punch 3 returns to the base. The cast keeps the subtraction in 8 bits.
        bool const bInChain = (ui32ActionFlags & c_u32ActionPunchPlaying) && ui8PunchIndex < uint8_t(u8Length - 1);
        float const fMin = m_Record.t.fPunchPitchMin;
        // A random pitch between the two tuned bounds: with 0.9 and 1.1, a draw of 0.25 gives
        // 0.95.
        float const fPitch = fMin + (m_Record.t.fPunchPitchMax - fMin) * KRandUnit(KRandK());
        PlayHeroSound(bInChain ? uBase + ui8PunchIndex : uBase, fPitch);
    }
    // 4.
    if (ui32ActionFlags & c_u32ActionFlames)
    {
        PlayHeroSound(18, -1.0f);
    }
    if (ui32ActionFlags & c_u32ActionBiteNone)
    {
        PlayHeroSound(26, -1.0f);
    }
    if (ui32ActionFlags & c_u32ActionBiteFound)
    {
        PlayHeroSound(24, -1.0f);
    }
    if (ui32ActionFlags & c_u32ActionBiteEnded)
    {
        PlayHeroSound(27, -1.0f);
    }
    // 5. Snibbet's bark at a beacon.
    if (ui32ActionFlags & c_u32ActionShowingBeacon)
    {
        // Once the beacon is shown the bark comes on each pass with the flag up; before that it is
        // a matter of chance, and then just while the hero stands and the last bark is over.
        if (ui32FightFlags & c_u32FightBeaconShown)
        {
            PlayHeroSound(c_uSoundBark, 1.1f - 0.2f * KRandUnit(KRandK()));
        }
        else if (!(ui32ActionFlags & c_u32ActionWalkingToBeacon) && m_pOutlet->IsSoundFree(m_pSoundDictionary, c_uSoundBark))
        {
            // One draw decides both the chance and the pitch. With a scale of 1 the bark needs k
            // up to 0.02, so its pitch lies between about 1.067 and 1.07. A scale of 0 or less
            // means no bark and also keeps the division valid.
            float const k = KRandUnit(KRandK());
            float const fScale = m_Record.t.fSoundRandomScale;
            if (fScale > 0.0f && k <= 1.0f / (50.0f * fScale))
            {
                PlayHeroSound(c_uSoundBark, 1.07f - 0.14f * k);
            }
        }
    }
    // 6.
    if (m_u32StateFlags & eStateBounceEntered)
    {
        // Taken from pSoundDictionary, a different member from the m_pSoundDictionary that
        // PlayHeroSound uses.
        m_pOutlet->PlaySoundWith(pSoundDictionary, 0, SR5SoundRequest());
    }
    // 7.
    if (!bChanged)
    {
        // The sounds above follow flags and can start in the middle of an animation; those below
        // play once, on the change to their animation.
        return;
    }
    switch (a)
    {
    case c_u16AnimBiteJump:
        PlayHeroSound(25, -1.0f);
        break;
    case c_u16AnimFrontShoot:
        PlayHeroSound(15, -1.0f);
        break;
    case c_u16AnimDive:
        PlayHeroSound(16, -1.0f);
        break;
    case c_u16AnimDiveLanding:
        // Fight step 10 is the landing that ChildOtherFxManager answers with the fireball's end
        // and the larger set of effects, so it has its own sound.
        PlayHeroSound(m_u8FightStep == 10 ? 19 : 17, -1.0f);
        break;
    case 52:
    case 53:
        PlayHeroSound(22, -1.0f);
        // FightStatePowerHammer raises this flag for a hammer begun in the air, which adds a
        // second sound to its rise.
        if (a == 52 && (ui32ActionFlags & c_u32ActionSmashPowerHammer))
        {
            PlayHeroSound(20, -1.0f);
        }
        break;
    case 55:
        PlayHeroSound(23, -1.0f);
        break;
    case c_u16AnimWhip:
        PlayHeroSound(21, -1.0f);
        break;
    case c_u16AnimSmashEnd:
        PlayHeroSound(20, -1.0f);
        break;
    default:
        break;
    }
}

// The pointer is stored in the slot of the wave even when it is null, and a new launch replaces
// the old one. With a_bHits the hero is passed as the wave's striker; without it the wave is given
// none.
IKFx* CKHkR5Hero::LaunchHeroWave(uint8_t a_u8Wave, CVector3 const& a_vAt, bool a_bHits)
{
    IKFx*& rpWave = apShockWaveFx[a_u8Wave];
    rpWave = m_pOutlet->TakeEffect(&aShockWaveFx[a_u8Wave], this);
    if (rpWave)
    {
        m_pOutlet->LaunchShockWave(rpWave, a_vAt, a_bHits ? this : nullptr, this);
    }
    return rpWave;
}

// The explosion's pointer is not kept, so the hero has no further hold on it once launched.
void CKHkR5Hero::LaunchHeroExplosion(uint8_t a_u8Explosion, CVector3 const& a_vAt)
{
    if (IKFx* pExplosion = m_pOutlet->TakeEffect(&aExplosionFx[a_u8Explosion], this))
    {
        m_pOutlet->LaunchExplosion(pExplosion, a_vAt, this);
    }
}

// Forgetting the pointer after the fade makes a repeated call do nothing, which the dive landing
// relies on.
void CKHkR5Hero::ReleaseFireBall()
{
    if (pFireBallFx)
    {
        m_pOutlet->FadeOffFireBall(pFireBallFx, this);
        pFireBallFx = nullptr;
    }
}

void CKHkR5Hero::ChildOtherFxManager(IKTime*)
{
    // 1. A wave's pointer lives until its node is back with the service.
    for (IKFx*& pWave : apShockWaveFx)
    {
        if (pWave && !m_pOutlet->IsEffectRunning(pWave))
        {
            pWave = nullptr;
        }
    }
    // 2.
    if (ui32ActionFlags & c_u32ActionFlames)
    {
        pFireBallFx = m_pOutlet->TakeEffect(&FireBallFx, this);
        // The outlet may have no effect to give; the hero then goes on without a fireball.
        if (pFireBallFx)
        {
            m_pOutlet->AttachFireBall(pFireBallFx, ExtGetMovable(), this);
        }
    }
    // 3. A potion hit.
    if (IsPotionActive() && IsLeader() && (ui32ActionFlags & c_u32ActionEnemyHit))
    {
        // The blast is placed on the part that was hit, or on the hero when there is no hook or it
        // has no scene leaf.
        CSGLeaf const* pHitLeaf = pLastHitHook ? pLastHitHook->GetSceneLeaf() : nullptr;
        CVector3 const vHit = pHitLeaf ? CVector3(pHitLeaf->WorldMatrix().pos) : m_vPosition;
        LaunchHeroWave(3, vHit, false);
        LaunchHeroExplosion(0, vHit);
        m_pOutlet->Quake(&aCameraQuake[0]);
    }
    // 4.
    if (!(m_u32DynamicFlags & eDynAnimChanged))
    {
        return;
    }
    uint16_t const a = m_u16CurrentAnim;
    // The landing of fight step 10 drops the fireball and launches a wave that hits; any other
    // dive landing launches one without a striker.
    if (a == c_u16AnimDiveLanding && m_u8FightStep == 10)
    {
        ReleaseFireBall();
        LaunchHeroWave(4, m_vPosition, true);
        LaunchHeroExplosion(1, m_vPosition);
        m_pOutlet->Quake(&aCameraQuake[1]);
    }
    else if (a == c_u16AnimDiveLanding)
    {
        // The profile's boost grows the landing's wave.
        CKShockWaveFxData& wave = aShockWaveFx[3];
        // The wave's data are edited in place, so this must come before the launch. The flag has
        // to be cleared as well as set because it stays in the data between launches, and the
        // potion hit above launches from the same entry 3.
        if (HasProfileSkill(c_uSkillDiveShootBoost))
        {
            wave.m_u8Flags |= CKShockWaveFxData::c_u8FlagRadiusMultiplier;
            wave.m_fRadiusMultiplier = ProfileDiveShootBoost();
        }
        else
        {
            wave.m_u8Flags &= uint8_t(~CKShockWaveFxData::c_u8FlagRadiusMultiplier);
        }
        LaunchHeroWave(3, m_vPosition, false);
        LaunchHeroExplosion(0, m_vPosition);
        m_pOutlet->Quake(&aCameraQuake[0]);
    }
    // The fireball belongs to fight step 10: the first animation change seen in any other step
    // lets it go, so an interrupted dive cannot keep it.
    if (m_u8FightStep != 10)
    {
        ReleaseFireBall();
    }
    if (a == 55)
    {
        // The hammer begun in the air gets the larger explosion and quake; the other picks its
        // wave by the target, and no target counts as not tough.
        if (ui32ActionFlags & c_u32ActionSmashPowerHammer)
        {
            LaunchHeroWave(2, m_vPosition, true);
            LaunchHeroExplosion(1, m_vPosition);
            m_pOutlet->Quake(&aCameraQuake[1]);
        }
        else
        {
            bool const bTough = pFightTarget && (pFightTarget->m_u32Flags & c_u32EnemyLifeBit14);
            LaunchHeroWave(bTough ? 1 : 0, m_vPosition, true);
            LaunchHeroExplosion(0, m_vPosition);
            m_pOutlet->Quake(&aCameraQuake[0]);
        }
    }
}

// ---- Step 4 of Update ----

void CKHkR5Hero::VibrationManager(IKTime*)
{
    // A follower never shakes the pad, whatever happens to it.
    if (!IsLeader())
    {
        return;
    }
    bool const bChanged = (m_u32DynamicFlags & eDynAnimChanged) != 0;
    uint16_t const a = m_u16CurrentAnim;
    bool const bHammer55 = m_u8FightStep == 13 && bChanged && a == 55;
    bool const bSmash = (ui32ActionFlags & c_u32ActionSmashPowerHammer) != 0;
    bool const bTough = pFightTarget && (pFightTarget->m_u32Flags & c_u32EnemyLifeBit14);
    // The position in this table is both the pad channel and the index into asVibration, so
    // reordering it would pair conditions with the wrong settings. The last three exclude one
    // another: the air hammer wins, then the target's toughness decides.
    bool const abWhen[c_u8VibrationChannels] = {
        (m_u32DynamicFlags & eDynHitTaken) != 0,
        ((m_u32DynamicFlags & eDynAttackTouched) && (ui32ActionFlags & c_u32ActionFrontShootHit)) ||
            ((ui32ActionFlags & c_u32ActionEnemyHit) && IsPotionActive()),
        m_u8FightStep == 9 && bChanged && a == c_u16AnimDiveLanding,
        m_u8FightStep == 9 && (ui32ActionFlags & c_u32ActionShieldHeld),
        m_u8FightStep == 10 && bChanged && a == c_u16AnimDiveLanding,
        bHammer55 && !bSmash && !bTough,
        bHammer55 && !bSmash && bTough,
        bHammer55 && bSmash,
    };
    for (uint8_t i = 0; i < c_u8VibrationChannels; ++i)
    {
        SR5HeroVibrationProperties const& v = m_Record.asVibration[i];
        // A channel can be turned off in the hero's data even when its condition holds.
        if (abWhen[i] && v.m_u8On)
        {
            m_pOutlet->PadTimedVibration(this, i, v.m_u8Motor1, v.m_u8Motor2, v.m_fDuration);
        }
    }
}

// Picks the first match in order: first person, the fight step, a smashable enemy, then hero and
// fight mode. A result of -1 means no mode, and c_iCameraModeSmashable is a signal for
// CameraModeManager rather than a sector mode.
int CKHkR5Hero::CameraModeFor() const
{
    if (ui32ActionFlags & c_u32ActionFirstPerson)
    {
        return m_u8HeroIndex == ER5Heros_Corlan ? 3 : m_u8HeroIndex == ER5Heros_Grummet ? 4 : -1;
    }
    switch (m_u8FightStep)
    {
    case 18:
    case 19:
        return 0;
    case 20:
    case 21:
    case 22:
        return 1;
    case 23:
    case 24:
        return 2;
    case 10:
        return 9;
    default:
        break;
    }
    // The list ends with a null entry, and a null list counts as empty. Enemies that AsR5Enemy
    // does not recognise are passed over.
    for (IKHkEnemy* const* ppEnemy = GetEnemiesList(); ppEnemy && *ppEnemy; ++ppEnemy)
    {
        CKHkR5Enemy const* pEnemy = AsR5Enemy(*ppEnemy);
        if (pEnemy && pEnemy->ExtIsSmatchable())
        {
            return c_iCameraModeSmashable;
        }
    }
    bool const bFight = (ui32FightFlags & c_u32FightMode) != 0;
    return m_u8HeroIndex == ER5Heros_Corlan ? (bFight ? 7 : 5) : m_u8HeroIndex == ER5Heros_Grummet ? (bFight ? 8 : 6) : -1;
}

void CKHkR5Hero::CameraModeManager(IKTime*)
{
    // A hero that stops leading loses the pass flag here, so it cannot bring back an old slow
    // motion when it leads again.
    if (!IsLeader())
    {
        ui32FightFlags &= ~c_u32FightSmashPass;
        return;
    }
    int const iMode = CameraModeFor();
    // Handled before the general case: it raises the flag TimeScaleManager reads and sends no
    // sector mode, so the one set last stays in force.
    if (iMode == c_iCameraModeSmashable)
    {
        ui32FightFlags |= c_u32FightSmashPass;
        return;
    }
    // With -1 the outlet is not called and the sector mode is left as it is.
    if (iMode >= 0)
    {
        m_pOutlet->CameraSectorMode(uint8_t(iMode));
    }
    ui32FightFlags &= ~c_u32FightSmashPass;
}

void CKHkR5Hero::TimeScaleManager(IKTime*)
{
    if (!IsLeader())
    {
        return;
    }
    CSGLeaf const* pThrown = pThrownEnemy ? pThrownEnemy->GetSceneLeaf() : nullptr;
    if ((ui32FightFlags & c_u32FightSmashPass) && pThrownEnemy)
    {
        CVector3 const vThrown = pThrown ? CVector3(pThrown->WorldMatrix().pos) : m_vPosition;
        float const fDx = vThrown.x - m_vPosition.x;
        float const fDz = vThrown.z - m_vPosition.z;
        // Height is ignored. At a flat distance of 4 the share is 16 / 64 = 0.25 and the scale 0.4
        // + 0.6 * 0.25 = 0.55; from 8 on it is 1. Without a scene leaf the distance is 0 and time
        // runs slowest.
        float const fShare = std::fmin(1.0f, (fDx * fDx + fDz * fDz) / c_fSlowMotionReach2);
        m_pOutlet->SetTimeScale(c_fSlowestTimeScale + (1.0f - c_fSlowestTimeScale) * fShare);
    }
    else if (!(ui32ActionFlags & c_u32ActionDead))
    {
        // Not reached while the leader is dead, so a time scale set for the death by others is not
        // overwritten.
        m_pOutlet->SetTimeScale(1.0f);
    }
}

void CKHkR5Hero::KGLObjectVisibilityManager(IKTime*)
{
    CSGLeaf* pModel = ExtGetMovable();
    // 1.
    bool bHidden = false;
    if (IsLeader() && (ui32ActionFlags & c_u32ActionFirstPerson))
    {
        IKCamera const* pCamera = CurrentCamera();
        // The flag alone is not enough: the model stays visible until the active camera really is
        // the first-person one.
        bHidden = pCamera && pCamera->IsKindOfClass(CKCameraFirstPersonTrack::c_uIdent);
    }
    // 2.
    bHidden = bHidden || m_u8FightStep == c_u8FightTwisterRun;
    if (m_u8HeroIndex == ER5Heros_Corlan && m_u8FightStep >= 20 && m_u8FightStep <= 24)
    {
        // 3.
        CKR5ComboLightningData const* pLightning = GetComboLightning();
        // This pass also moves the hero: while the strike shows, he is turned and drawn along with
        // it.
        if ((m_u8FightStep == 23 || m_u8FightStep == 24) && pLightning && pLightning->IsStrikeShown())
        {
            FollowStrike(*pLightning);
        }
        // 4.
        CKR5ComboMonolithRainData const* pRain = GetComboMonolithRain();
        // Replaces the answer worked out above instead of adding to it, so in these steps the hero
        // is hidden just while the rain hovers, and shown when there is no rain data.
        bHidden = pRain && (pRain->ui8Flags & CKR5ComboMonolithRainData::c_u8FlagHovering);
    }
    KR5SetHidden(pModel, bHidden);
}

void CKHkR5Hero::FollowStrike(CKR5ComboLightningData const& a_Lightning)
{
    m_vDirection = a_Lightning.vStrikeFacing;
    // The heading is derived from the new direction at once so that the two agree.
    m_fHeading = m_vDirection.GetAngleAroundYAxis();
    // The goal lies 0.2 behind the strike along its facing. With the strike at x = 5 facing +x and
    // the hero at x = 3, the goal is 4.8 and the displacement 1.8. The position itself is not
    // written.
    CVector3 const vGoal = KVec::AddScaled(a_Lightning.vStrikePos, a_Lightning.vStrikeFacing, -0.2f);
    m_vDisplacement = KVec::Sub(vGoal, m_vPosition);
}

void CKHkR5Hero::LockFX()
{
    if (m_u8HeroIndex == ER5Heros_Snibbet)
    {
        SwitchEmitter(0, false, false);
    }
    else
    {
        // The emitters ChildParticleManager switches on an animation change; a locked hero must
        // not wait for the next change to lose them.
        for (uint8_t u8 : {uint8_t(0), uint8_t(1), uint8_t(4), uint8_t(5)})
        {
            SwitchEmitter(u8, false, false);
        }
        SwitchEmitter(m_u8HeroIndex == ER5Heros_Corlan ? c_u8CorlanFuryEmitter : c_u8GrummetFuryEmitter, false, false);
    }
    // Goes to SwitchTrail directly, so the active trail, which ChildTrailManager spares, is
    // stopped too.
    for (uint8_t i = 0, n = GroupCount(&IKGrpHero::GetChildNumberOfTrails); i < n; ++i)
    {
        SwitchTrail(i, false);
    }
    ui8ActiveTrail = c_u8NoTrail;
    for (uint8_t i = 0; i < c_u8VibrationChannels; ++i)
    {
        // Done without asking who leads, unlike VibrationManager, so a vibration begun before a
        // change of leader stops as well.
        m_pOutlet->StopPadVibration(this, i);
    }
    // The hero may be locked while first person, the twister or the rain hides him; he is shown
    // again here.
    KR5SetHidden(ExtGetMovable(), false);
    ReleaseHeldEffects();
    ui32FightFlags &= ~c_u32FightSmashPass;
}
