// The Monolith rain's data object: its record, and the rain's start, frame,
// crashes and stop as the heroes' states drive them.
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboMonolithRainData.h"

#include <cmath>
#include <new>

#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Commun/K/Tools/KTools.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboOutlet.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KIL/CKVibrationData.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

namespace
{
// Index of the hot spot on Grummet where the sky arcs end; Update uses the hero's position when he
// has no such spot.
constexpr uint8_t c_u8HandHotSpot = 4;
constexpr float c_fPresetIn = 0.5f;
constexpr float c_fPresetOut = 1.5f;

// The size read is the size of the field's own type, so changing a field's type shifts what the
// later reads get from the file.
template <class T>
bool RainRead(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof a_rValue);
}

template <class T>
bool RainReadRef(IKFile* a_pFile, T*& a_rp, unsigned a_uIdent)
{
    return KReadReferenceOfKind(a_pFile, a_rp, a_uIdent, false);
}

// A count, then that many floats; the table has room for at least four.
bool RainReadTable(IKFile* a_pFile, float*& a_rpTable, uint32_t& a_ru32Count)
{
    uint32_t u32Count = 0;
    // The product is made in 64 bits because a 32-bit one could wrap: a count of 0x40000001 would
    // ask for only 4 bytes and pass the test.
    if (!RainRead(a_pFile, u32Count) || !KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * 4u))
    {
        return false;
    }
    // The floats start at zero, so a count of 2 gives four entries with the last two 0. A failed
    // allocation gives null, which becomes a failed load.
    a_rpTable = new (std::nothrow) float[u32Count > 4 ? u32Count : 4]();
    if (!a_rpTable)
    {
        return false;
    }
    // The count is set before the floats are read. If that read fails, the table already belongs
    // to the data object and FreeTables frees it.
    a_ru32Count = u32Count;
    return u32Count == 0 || KFileReadExact(a_pFile, a_rpTable, u32Count * 4u);
}

IKHkHero* RainHero(IKGrpHero* a_pHeroes, uint8_t a_u8Index)
{
    return a_pHeroes ? a_pHeroes->ExtGetHero(a_u8Index) : nullptr;
}

CKGrpSquad* RainSquadOf(IKHkEnemy const* a_pEnemy)
{
    IKSerializable* pSquad = a_pEnemy->m_pSquad;
    // The enemy holds its squad as a plain serializable, so the kind is tested before the cast; no
    // squad or another kind gives null.
    return pSquad && pSquad->IsKindOfClass(CKGrpSquad::c_uIdent) ? static_cast<CKGrpSquad*>(pSquad) : nullptr;
}

bool RainKilled(IKHkEnemy const* a_pEnemy)
{
    return (a_pEnemy->m_u32Flags & IKHkEnemy::eLifeKilled) != 0;
}
}  // namespace

// The outlet is the shared one, so this object keeps the pointer without owning it and Destroy
// leaves it alone.
CKR5ComboMonolithRainData::CKR5ComboMonolithRainData() : m_pOutlet(CKR5ComboOutlet::Services()) {}

CKR5ComboMonolithRainData::~CKR5ComboMonolithRainData()
{
    Destroy();
}

void CKR5ComboMonolithRainData::FreeTables()
{
    // Pointers and counts are reset together, so a second call, as when the destructor follows an
    // explicit Destroy, frees nothing twice and no count outlives its table.
    delete[] afThrowIntervals;
    afThrowIntervals = nullptr;
    u32ThrowIntervalCount = 0;
    delete[] afPunchWindows;
    afPunchWindows = nullptr;
    u32PunchWindowCount = 0;
}

void CKR5ComboMonolithRainData::Destroy()
{
    SkyArcData.Destroy();
    FlashData.Destroy();
    ShockWaveData.Destroy();
    CrashQuake.Destroy();
    FreeTables();
    ui8TargetCount = 0;
    ui8ArcCount = 0;
}

// ---- Record ----

int CKR5ComboMonolithRainData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    ui8Flags &= uint8_t(~c_u8FlagRunning);
    if (a_eType == 4 || a_eType == 5 || a_eType == 6)
    {
        return 1;
    }
    bool bOk = true;
    if (a_eType == eSerializationLevel)
    {
        // RainReadTable overwrites the pointers without freeing them, so tables from an earlier
        // load must go first.
        FreeTables();
        // The order of this chain is the order of the fields in the file. It stops at the first
        // failed read, and the fields after that one keep their former values.
        bOk = RainReadRef(a_pFile, pMonolithType, IKProjectileType::c_uIdent) &&
              RainReadRef(a_pFile, pSounds, CKSoundDictionaryID::c_uIdent) &&
              RainReadRef(a_pFile, pImpactParticles, CParticlesNodeFx::c_uIdent) && RainRead(a_pFile, fDuration) &&
              RainRead(a_pFile, fPunchGain) && RainRead(a_pFile, fGaugeDecay) && RainRead(a_pFile, fRiseHeight) &&
              RainRead(a_pFile, fMonolithSpeed) && RainRead(a_pFile, fTargetRadius) &&
              RainReadTable(a_pFile, afThrowIntervals, u32ThrowIntervalCount) &&
              RainReadTable(a_pFile, afPunchWindows, u32PunchWindowCount) &&
              RainRead(a_pFile, Effects.ui8WeatherPreset) && RainRead(a_pFile, Effects.ui8ScreenBlend) &&
              RainRead(a_pFile, Effects.ScreenColor) && RainRead(a_pFile, fThrowSpread) &&
              RainReadRef(a_pFile, Effects.pVibration,
                          KMakeIdent(CKVibrationData::c_uClassType, CKVibrationData::c_uClassID)) &&
              RainReadRef(a_pFile, Effects.pHdrData, CKHDRFxData::c_uIdent) && RainRead(a_pFile, fSpawnCutPeriod);
    }
    // For the types that skip the record bOk is still true, so these four load alone; after a
    // failed record none of them is read.
    bOk = bOk && SkyArcData.Load(a_pFile, a_eType) == 1 && FlashData.Load(a_pFile, a_eType) == 1 &&
          ShockWaveData.Load(a_pFile, a_eType) == 1 && CrashQuake.Load(a_pFile, a_eType) == 1;
    return bOk ? 1 : 0;
}

// ---- Start and stop ----

void CKR5ComboMonolithRainData::Start(IKGrpHero* a_pHeroes)
{
    // The clock starts just above 0 while the last throw and punch times are 0, so with an
    // interval of 0.5 the first monolith is due when the clock reaches 0.5.
    fElapsed = 0.001f;
    fPrevPunchTime = fLastThrowTime = fGauge = 0.0f;
    ui8Level = 0;
    bPunchPending = false;
    ui8TargetCount = 0;
    ui8ArcCount = 0;
    IKHkHero const* pCorlan = RainHero(a_pHeroes, ER5Heros_Corlan);
    vStartPos = pCorlan ? pCorlan->ExtGetPos() : CVector3();
    m_pOutlet->ChangePreset(Effects.ui8WeatherPreset, c_fPresetIn, this);
    SR5SoundRequest request;
    m_pOutlet->PlaySoundWith(pSounds, eSoundEntry, request);
    // The same request serves both sounds, so the loop is switched on only after the entry sound
    // has been played.
    request.m_bLoop = true;
    m_pOutlet->PlaySoundWith(pSounds, eSoundLoop, request);
    // A zero vector means that no fall direction is chosen yet; the first DropOn picks one.
    vThrowDir = CVector3();
    SpawnCut.Clear();
    ui8Flags |= c_u8FlagRunning;
}

void CKR5ComboMonolithRainData::Stop(IKGrpHero* a_pHeroes)
{
    if (a_pHeroes)
    {
        a_pHeroes->ExtSetManualSwitchDisabled(false);
    }
    m_pOutlet->StopPreset(Effects.ui8WeatherPreset, c_fPresetOut, this);
    m_pOutlet->StopSound(pSounds, eSoundLoop);
    m_pOutlet->ClearScreenColorization();
    for (uint8_t i = 0; i < ui8ArcCount; ++i)
    {
        // Only arcs still held are handed back here. Update has already unlocked the finished ones
        // and taken them out of the array, so none is given back twice.
        m_pOutlet->ReleaseEffect(apArcs[i], this);
        apArcs[i] = nullptr;
    }
    ui8ArcCount = 0;
    m_pOutlet->StopPadVibration(this, 0);
    ui8Flags &= uint8_t(~c_u8FlagRunning);
}

// ---- The frame ----

void CKR5ComboMonolithRainData::UpdateGauge(float a_fDt)
{
    // This decay applies on every frame, punch or not. With a decay of 0.2 and a frame of 0.1, the
    // gauge loses 0.02 with a punch and 0.04 without.
    fGauge -= fGaugeDecay * a_fDt;
    if (bPunchPending)
    {
        // The pending punch is a flag, not a count, so several AddPunch calls before one update
        // count as one punch.
        float const fInterval = fElapsed - fPrevPunchTime;
        // The time moves on even if the punch came too late for its window, so the next punch is
        // measured from this one.
        fPrevPunchTime = fElapsed;
        // A table shorter than the levels gives its last window; none, no gain.
        if (u32PunchWindowCount)
        {
            uint32_t const u32At = ui8Level < u32PunchWindowCount ? ui8Level : u32PunchWindowCount - 1;
            if (fInterval <= afPunchWindows[u32At])
            {
                // The gain follows the time since the last punch, so hammering faster inside the
                // window earns no more: with a gain of 2, two punches 0.2 apart and four punches
                // 0.1 apart both add 0.8.
                fGauge += fInterval * fPunchGain;
            }
        }
        bPunchPending = false;
    }
    else
    {
        fGauge -= fGaugeDecay * a_fDt;  // without punches the gauge falls twice as fast
    }
    // The excess carries into the next level: 1.2 at level 1 becomes level 2 with 0.2. At the top
    // level the gauge stays at 1. At most one level is gained per update.
    if (fGauge >= 1.0f)
    {
        if (ui8Level < TopLevel())
        {
            ++ui8Level;
            fGauge -= 1.0f;
            m_pOutlet->StartEffect(&FlashData, this);
        }
        else
        {
            fGauge = 1.0f;
        }
    }
    // The mirror of the rise: -0.1 at level 2 becomes level 1 with 0.9, and level 0 stops at 0.
    if (fGauge < 0.0f)
    {
        if (ui8Level > 0)
        {
            --ui8Level;
            fGauge += 1.0f;
        }
        else
        {
            fGauge = 0.0f;
        }
    }
    // The scale fits four intervals: the top level is then 3, and a full gauge gives (3 + 1) *
    // 0.25 = 1. Level 1 with 0.5 shows 0.375.
    m_pOutlet->UpdateComboGauge((float(ui8Level) + fGauge) * 0.25f);
}

unsigned CKR5ComboMonolithRainData::DueMonoliths(float& a_rfInterval) const
{
    // The level is the index into the table; a level past its end gives 0, which drops nothing.
    a_rfInterval = ui8Level < u32ThrowIntervalCount ? afThrowIntervals[ui8Level] : 0.0f;
    // No positive interval drops nothing (and never loops without end).
    if (!(a_rfInterval > 0.0f))
    {
        return 0;
    }
    // Only whole intervals count: 0.35 since the last throw with an interval of 0.1 gives 3, and
    // Update then moves the throw time by 0.3, leaving 0.05 for later.
    float const fDue = std::trunc((fElapsed - fLastThrowTime) / a_rfInterval);
    // The limit is applied while the value is still a float, since converting one too large for
    // unsigned is undefined.
    return fDue <= 0.0f ? 0u : fDue >= float(c_uMaxDropsPerFrame) ? c_uMaxDropsPerFrame : unsigned(fDue);
}

void CKR5ComboMonolithRainData::Update(float a_fDt, IKGrpHero* a_pHeroes)
{
    // 1. to 4.
    fElapsed += a_fDt;
    // The gauge comes first, so a level won or lost in this frame already sets the interval that
    // DueMonoliths uses.
    UpdateGauge(a_fDt);
    // 5.
    float fInterval = 0.0f;
    unsigned const uDue = DueMonoliths(fInterval);
    // 6.
    for (uint8_t i = 0; i < ui8TargetCount;)
    {
        STarget& target = aTargets[i];
        target.fTime -= a_fDt;
        if (target.fTime <= 0.0f || RainKilled(target.pEnemy))
        {
            // The last entry fills the hole and i stays put, so the moved entry is aged and tested
            // in this same frame. Once removed, a living enemy can be aimed at again.
            target = aTargets[--ui8TargetCount];
            continue;
        }
        ++i;
    }
    // 7.
    IKHkHero* pGrummet = RainHero(a_pHeroes, ER5Heros_Grummet);
    // The hand falls back in steps: the hot spot, then Grummet's position, then the origin.
    CVector3 vHand = pGrummet ? pGrummet->ExtGetPos() : CVector3();
    CSGHotSpot const* pHand = pGrummet ? pGrummet->ExtGetHotSpot(c_u8HandHotSpot) : nullptr;
    if (pHand)
    {
        pHand->ComputeHotSpotWorldPosition(vHand);
    }
    // Without an enemy list or a monolith type nothing falls, yet the throw time still advances
    // below, so the missed monoliths do not pile up for later.
    if (CKHkR5Hero::GetEnemiesList() && pMonolithType)
    {
        DropMonoliths(uDue, a_pHeroes, vHand);
        // This runs after DropMonoliths so that the squads of enemies aimed at in this frame are
        // included.
        for (uint8_t i = 0; i < ui8TargetCount; ++i)
        {
            SpawnCut.Meet(RainSquadOf(aTargets[i].pEnemy));
        }
        SpawnCut.fPeriod = fSpawnCutPeriod;
        SpawnCut.Step(a_fDt);
    }
    // 8.
    for (uint8_t i = 0; i < ui8ArcCount;)
    {
        if (!m_pOutlet->IsEffectRunning(apArcs[i]))
        {
            m_pOutlet->UnLockEffect(apArcs[i], this);
            // The last arc fills the hole and its old slot is cleared, so no pointer is left past
            // the count; i stays put to test the moved arc.
            apArcs[i] = apArcs[--ui8ArcCount];
            apArcs[ui8ArcCount] = nullptr;
            continue;
        }
        // Only the lower end follows the hand; the sky end stays where DropOn set it.
        m_pOutlet->MoveArcEnd(apArcs[i], vHand, this);
        ++i;
    }
    // 9. The fractions carry over.
    fLastThrowTime += float(uDue) * fInterval;
}

// Keeps DropMonoliths from choosing a listed enemy again, both in later frames and in the second
// pass of the same frame.
bool CKR5ComboMonolithRainData::IsTarget(CKHkR5Enemy const* a_pEnemy) const
{
    for (uint8_t i = 0; i < ui8TargetCount; ++i)
    {
        if (aTargets[i].pEnemy == a_pEnemy)
        {
            return true;
        }
    }
    return false;
}

void CKR5ComboMonolithRainData::AddTarget(CKHkR5Enemy* a_pEnemy)
{
    if (ui8TargetCount < c_uTargets)
    {
        aTargets[ui8TargetCount++] = {a_pEnemy, c_fTargetExclusion};
    }
}

// Makes exactly a_uCount drops: with 5 due and 2 enemies eligible, 3 fall on random points around
// Grummet.
void CKR5ComboMonolithRainData::DropMonoliths(unsigned a_uCount, IKGrpHero* a_pHeroes, CVector3 const& a_vHand)
{
    IKHkHero* pGrummet = RainHero(a_pHeroes, ER5Heros_Grummet);
    CVector3 const vGround = pGrummet ? pGrummet->ExtGetPosOnGround() : CVector3();
    // Squared once, so that the range test needs no square root. An enemy exactly at the radius is
    // out of range.
    float const fReach2 = fTargetRadius * fTargetRadius;
    unsigned uDropped = 0;
    // Drawn enemies first, then any in range.
    for (int iPass = 0; iPass < 2 && uDropped < a_uCount; ++iPass)
    {
        for (IKHkEnemy* const* ppEnemy = CKHkR5Hero::GetEnemiesList(); ppEnemy && *ppEnemy && uDropped < a_uCount;
             ++ppEnemy)
        {
            CKHkR5Enemy* pEnemy = CKHkR5Hero::AsR5Enemy(*ppEnemy);
            // The first pass leaves out enemies that are not drawn; the second takes them too, and
            // IsTarget screens out those just chosen.
            if (!pEnemy || IsTarget(pEnemy) || (iPass == 0 && !CKHkR5Hero::IsHookDrawn(pEnemy)))
            {
                continue;
            }
            CVector3 const vTo = KVec::Sub(pEnemy->m_vPosition, vGround);
            if (KVec::Dot(vTo, vTo) >= fReach2)
            {
                continue;
            }
            AddTarget(pEnemy);
            DropOn(pEnemy->m_vPosition, vGround, a_vHand, pGrummet);
            ++uDropped;
        }
    }
    // Then points of the square around Grummet.
    for (; uDropped < a_uCount; ++uDropped)
    {
        float const fU = KRandSignedHalf(KRandK());
        float const fW = KRandSignedHalf(KRandK());
        DropOn(CVector3(vGround.x + fU * fTargetRadius, vGround.y, vGround.z + fW * fTargetRadius), vGround, a_vHand,
               pGrummet);
    }
}

// The result points up from the target to the sky, with the tilt in radians. A tilt of 0 gives (0,
// 1, 0); one of 30 degrees takes 0.5 of the way towards Grummet and adds 0.866 upwards.
CVector3 CKR5ComboMonolithRainData::ThrowDirection(CVector3 const& a_vGrummet, CVector3 const& a_vTarget, float a_fTilt)
{
    CVector3 const vToward = KVec::Normalized(KVec::Sub(a_vGrummet, a_vTarget));
    return KVec::Add(KVec::Scale(vToward, std::sin(a_fTilt)), CVector3(0.0f, std::cos(a_fTilt), 0.0f));
}

void CKR5ComboMonolithRainData::DropOn(CVector3 const& a_vTarget, CVector3 const& a_vGrummet, CVector3 const& a_vHand,
                                       IKSerializable* a_pGrummet)
{
    // 1. One fall direction for the whole combo.
    if (vThrowDir.x == 0.0f && vThrowDir.y == 0.0f && vThrowDir.z == 0.0f)
    {
        // Chosen on the first drop after Start, from that drop's target; later monoliths fall
        // parallel to it.
        vThrowDir = ThrowDirection(a_vGrummet, a_vTarget, KRandUnit(KRandK()) * fThrowSpread);
    }
    // 2. One unit above the top of the view.
    CVector3 vNormal;
    float fDistance = 0.0f;
    float fT = 0.0f;
    if (m_pOutlet->UpperFrustumPlane(vNormal, fDistance))
    {
        float const fDot = KVec::Dot(vNormal, vThrowDir);
        // Solves for the point of the line through the target that lies on the plane. With normal
        // (0, -1, 0), distance 20, target height 5 and a vertical direction, fT is 15 and the
        // monolith starts at height 21. A line parallel to the plane gives 0.
        fT = fDot != 0.0f ? -(KVec::Dot(vNormal, a_vTarget) + fDistance) / fDot : 0.0f;
    }
    // The throw direction points upwards, so the shot below uses its negative to come back down
    // through the target.
    CVector3 const vSky = KVec::AddScaled(a_vTarget, vThrowDir, fT + 1.0f);
    // 3.
    m_pOutlet->FireProjectile(pMonolithType, vSky, KVec::Scale(vThrowDir, -1.0f), fMonolithSpeed, a_pGrummet);
    // 4.
    if (ui8ArcCount < c_uArcs)
    {
        // The arc is taken only when a slot is free to remember it, because Update and Stop can
        // hand back only the arcs in the array.
        if (IKFx* pArc = m_pOutlet->TakeEffect(&SkyArcData, this))
        {
            m_pOutlet->SetArc(pArc, vSky, a_vHand, this);
            apArcs[ui8ArcCount++] = pArc;
        }
    }
    // 5.
    SR5SoundRequest fall;
    fall.m_b2D = false;
    fall.m_vPosition = vSky;
    fall.m_fMinDistance = c_fCrashMinDistance;
    fall.m_fMaxDistance = c_fCrashMaxDistance;
    fall.m_fPitch = 1.0f;
    m_pOutlet->PlaySoundWith(pSounds, eSoundFall, fall);
    // Unlike the fall sound this one keeps the request's 2D default and the sound's own pitch.
    SR5SoundRequest thrown;
    thrown.m_fMinDistance = c_fCrashMinDistance;
    thrown.m_fMaxDistance = c_fCrashMaxDistance;
    m_pOutlet->PlaySoundWith(pSounds, eSoundThrow, thrown);
}

void CKR5ComboMonolithRainData::MonolithCrash(CVector3 const& a_vPosition, IKGrpHero* a_pHeroes)
{
    // 1.
    SR5SoundRequest crash;
    crash.m_b2D = false;
    crash.m_vPosition = a_vPosition;
    crash.m_fMinDistance = c_fCrashMinDistance;
    crash.m_fMaxDistance = c_fCrashMaxDistance;
    crash.m_fPitch = 1.0f + 0.1f * KRandSignedHalf(KRandK());
    m_pOutlet->PlaySoundWith(pSounds, eSoundCrash, crash);
    // 2. A crash closer than a unit to Grummet shakes less.
    IKHkHero const* pGrummet = RainHero(a_pHeroes, ER5Heros_Grummet);
    CVector3 const vTo = KVec::Sub(a_vPosition, pGrummet ? pGrummet->ExtGetPosOnGround() : CVector3());
    // The scale is the squared distance capped at 1: a crash 0.5 away shakes at 0.25, and one a
    // unit or more away at full strength. It must be set before Quake is given the description.
    CrashQuake.m_fAmplitudeScale = std::fmin(1.0f, KVec::Dot(vTo, vTo));
    m_pOutlet->Quake(&CrashQuake);
    // 3.
    if (pImpactParticles)
    {
        m_pOutlet->AddEmitterPoint(pImpactParticles, a_vPosition);
        m_pOutlet->SwitchEmitter(pImpactParticles, true);
    }
    // 4.
    m_pOutlet->Vibration(Effects.pVibration, true);
}
