// The enemy hook's life cycle, frame, messages and state machine.
#include <cmath>

#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy_Frame.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KR5StateTable.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

namespace
{
// A null clock counts as no time passed, so a timer that subtracts this stands still instead of
// failing.
float Delta(IKTime* a_pTime)
{
    return a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
}

// Answers combine: 3 wins, then the base's 2, then 1 when both are non-zero.
unsigned CombineAnswers(unsigned a_uBase, unsigned a_uOwn)
{
    if (a_uBase == 3 || a_uOwn == 3)
    {
        return 3;
    }
    // The own answer gets no such rank: an own 2 beside a base of 1 falls through and comes out as
    // 1.
    if (a_uBase == 2)
    {
        return 2;
    }
    return a_uBase != 0 && a_uOwn != 0 ? 1 : 0;
}
}  // namespace

CKHkR5Enemy::CKHkR5Enemy() = default;
CKHkR5Enemy::~CKHkR5Enemy() = default;

SKMirrorEntitySettings const* CKHkR5Enemy::GetMirrorEntitySettings() const
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    return pHost ? pHost->GetEnemyEntitySettings() : nullptr;
}

int CKHkR5Enemy::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Only the level pass carries the projectile: the others keep it.
    if (a_eType == eSerializationLevel)
    {
        // Cleared before the base load, so a level pass that fails there leaves no projectile from
        // an earlier one.
        m_pDeathProjectile = nullptr;
    }
    if (IKHkEnemy::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // The other passes succeed here without reading a reference, so what follows the base's data
    // in the file differs by pass.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The projectile is optional: another kind reads as none.
    return KReadReferenceOfKind(a_pFile, m_pDeathProjectile, IKProjectileType::c_uIdent, false) ? 1 : 0;
}

void CKHkR5Enemy::Initialize()
{
    IKHkEnemy::Initialize();
    // The place in this list is the state number: 0 is respawn, 1 move, 2 attack, 3 hit, 4 stoned,
    // 5 taken, 6 thrown, 7 thrown to a hero, 8 dead. Moving an entry changes what a number passed
    // to CallState or ForceState runs.
    FState const aStates[c_u8StateCount] = {
        &CKHkR5Enemy::UpdateRespawnState, &CKHkR5Enemy::UpdateMoveState,       &CKHkR5Enemy::UpdateAttackState,
        &CKHkR5Enemy::UpdateHitState,     &CKHkR5Enemy::UpdateStonedState,     &CKHkR5Enemy::UpdateTakenByHeroState,
        &CKHkR5Enemy::UpdateThrownState,  &CKHkR5Enemy::UpdateThrownToHeroState, &CKHkR5Enemy::UpdateDeadState,
    };
    for (uint8_t i = 0; i < c_u8StateCount; ++i)
    {
        m_aStates[i] = aStates[i];
    }
    m_u8CurAnim = 0;
    SetNextAnimAndBlend(27, 0.2f);
    m_fYaw = 0.0f;
    m_u8HitPoints = 0;
    m_fReturnToPosTimer = m_fProtectionTimer = m_fHitTimer = m_fStonedTimer = m_fBetweenHitTimer = 0.0f;
    m_fFlightTime = m_fFlightSpeed = m_fRespawnRise = 0.0f;
    m_fAttack0Charge = m_fAttack1Charge = 0.0f;
    m_pTargetHero = nullptr;
    m_pThrowTarget = nullptr;
    m_pGroundTrail = nullptr;
    m_fPushSpeed = 0.0f;
    m_oJumpMove = SJumpMoveCpnt{};
    // A unit vector and not zero, because FlyWithDirMove moves along it: a zero direction would
    // leave the enemy hanging on the spot.
    m_v3HitDir = CVector3(0.0f, 0.0f, 1.0f);
    m_v3HitPos = m_v3FlightEnd = m_v3FlightStart = CVector3();
    for (uint8_t& u : m_au8TrailSlot)
    {
        u = c_u8NoTrail;
    }
    m_oHitProps = SR5EnemyHitProperties{};
    m_oHitProps.m_fKnockBack1 = 1.0f;
    m_oHitProps.m_fKnockBack2 = 1.0f;
    m_oHitProps.m_u8Damage = 1;
    // Respawn tests accept every cell kind.
    m_PathFinding.m_BaseCharacter.m_u32Word |= 0xF0;
}

void CKHkR5Enemy::Start()
{
    IKHkEnemy::Start();
    // The state calls go through this pointer, so they need Initialize to have filled the array
    // and Start to have set it.
    m_pStateTable = m_aStates;
    m_u8State = c_u8NoState;
    m_u8StateCount = c_u8StateCount;
    // The killed flag can already be set when the hook starts. The component is told here because
    // no SetKilled call need follow to bring the two into step.
    if ((m_u32Flags & eFlagKilled) && m_pEnemyEntityCpnt)
    {
        m_pEnemyEntityCpnt->SetKilled(true);
    }
}

void CKHkR5Enemy::Stop()
{
    m_u32Flags &= ~uint32_t(eFlagFinished);
    ReleaseGroundTrail(true);
    IKHkEnemy::Stop();
}

// The base changes first, then the component gets the same value, so a kill and a revival both
// reach it.
void CKHkR5Enemy::SetKilled(bool a_bKilled)
{
    IKHkEnemy::SetKilled(a_bKilled);
    if (m_pEnemyEntityCpnt)
    {
        m_pEnemyEntityCpnt->SetKilled(a_bKilled);
    }
}

// The logic of these three wrappers is in the kr5enemy functions; they receive this object, its
// table and the table's size, which bounds the state number.
uint8_t CKHkR5Enemy::CallState(uint8_t a_u8State, IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other)
{
    return kr5enemy::CallState(*this, m_pStateTable, c_u8StateCount, a_u8State, a_pTime, a_eEvent, a_u8Other);
}

void CKHkR5Enemy::ForceState(IKTime* a_pTime, uint8_t a_u8State)
{
    kr5enemy::ForceState(*this, m_pStateTable, c_u8StateCount, m_u8State, a_pTime, a_u8State);
}

void CKHkR5Enemy::RunStateMachine(IKTime* a_pTime)
{
    kr5enemy::RunStateMachine(*this, m_pStateTable, c_u8StateCount, m_u8State, a_pTime);
}

void CKHkR5Enemy::Update(IKTime* a_pTime)
{
    IKHkEnemy::Update(a_pTime);
    DisablePropertiesBVByType(1, 0x2000);
    UpdateBVCollision();
    RunStateMachine(a_pTime);
    // Built after the state machine, so whatever it gathers from the enemy is as the state left it
    // this frame. The steps below that take it share this one copy.
    SFrame const frame = MakeFrame(a_pTime);
    UpdateAnim(frame);
    UpdateShadow();
    UpdateBurn(frame);
    UpdateAttackCharge(frame);
    UpdateProtectionRespawn(frame);
    UpdateBetweenHitCounter(frame);
    UpdateCollidingBVState(a_pTime);
    UpdateTipsBonus(frame);
}

// The base sees each message first, and its answer is then merged with the one chosen here, so a
// case below can add to the base's handling but not prevent it.
unsigned CKHkR5Enemy::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    unsigned const uBase = IKHkEnemy::MessageProc(a_u16Message, a_pData);
    // The neutral answer: for a message not handled below, a base answer of 0, 1, 2 or 3 comes out
    // unchanged.
    unsigned uOwn = 1;
    switch (a_u16Message)
    {
    // Gives the middle of the body as the point to aim at: at y 2 with a height of 1.8 the answer
    // is 2.9. Only the leading vector is written, so a sender may pass a larger struct that begins
    // with one, as FlyToTargetMove does.
    case 0x0400:
        if (a_pData)
        {
            CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
            CVector3 v = m_vPosition;
            v.y += pCpnt ? pCpnt->m_fHeight * 0.5f : 0.0f;
            *static_cast<CVector3*>(a_pData) = v;
        }
        uOwn = 0;
        break;
    case 0x0402:
        // An enemy that cannot be locked answers 3, which overrides whatever the base said;
        // otherwise 0 leaves the base's 2 or 3 standing.
        uOwn = ExtIsLockable() ? 0 : 3;
        break;
    case 0x0C32:
        if (a_pData)
        {
            auto* pAnswer = static_cast<SHeroHitProperties*>(a_pData);
            CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
            // The remainder keeps the index within the three attacks, so attack 4 reads entry 1.
            // Without a component the group is asked for entry -1.
            int const iIndex = pCpnt ? pCpnt->m_aAttacks[CurrentAttack() % 3].m_i32HitProperties : -1;
            // Without a group the caller's values stay: the group keeps the table and its defaults.
            if (IKGrpEnemy* pGroup = GetGroupEnemy())
            {
                SHeroHitProperties entry;
                pGroup->GetHitProperties(iIndex, entry);
                for (int i = 0; i < 3; ++i)
                {
                    pAnswer->m_afValues[i] = entry.m_afValues[i];
                }
                pAnswer->m_u8Byte0 = entry.m_u8Byte0;
            }
            // Written with or without a group, so the caller gets a position even when the other
            // values stay its own.
            pAnswer->m_vHitPosition = m_vPosition;
        }
        uOwn = 0;
        break;
    case 0x1304:
        AnswerWeaponBlow(static_cast<SR5EnemyHitProperties*>(a_pData));
        uOwn = 0;
        break;
    default:
        break;
    }
    return CombineAnswers(uBase, uOwn);
}

void CKHkR5Enemy::UpdateAttackCharge(IKTime* a_pTime)
{
    UpdateAttackCharge(MakeFrame(a_pTime));
}

// Reads a curve of straight pieces whose point times are fractions of the pop-in time. With a
// pop-in time of 0.5 and points (0, 0) and (0.4, 1.2), the first piece spans 0 to 0.2 s, so 0.1 s
// is halfway and gives 0.6.
float CKHkR5Enemy::GetPopScaleValue(float a_fTime) const
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    SR5PopPoint const* pPoints = pCpnt ? pCpnt->GetPopOscillation() : nullptr;
    // The negated comparison also turns away a time that is not a number.
    if (!pPoints || pCpnt->m_u32PopPointCount == 0 || !(a_fTime <= pCpnt->m_fShieldPopInTime))
    {
        return 0.0f;
    }
    if (pCpnt->m_u32PopPointCount == 1)
    {
        return pPoints[0].m_fScale;
    }
    float const T = pCpnt->m_fShieldPopInTime;
    for (uint32_t i = 0; i + 1 < pCpnt->m_u32PopPointCount; ++i)
    {
        float const t0 = pPoints[i].m_fTime * T;
        float const t1 = pPoints[i + 1].m_fTime * T;
        // The end is excluded, so two points at the same time form an empty piece and the division
        // below cannot be by zero.
        if (a_fTime >= t0 && a_fTime < t1)
        {
            float const f = (a_fTime - t0) / (t1 - t0);
            return pPoints[i].m_fScale + (pPoints[i + 1].m_fScale - pPoints[i].m_fScale) * f;
        }
    }
    // Reached when the time lies before the first point, or at or after the last one.
    return 0.0f;
}

void CKHkR5Enemy::UpdateBetweenHitCounter(IKTime* a_pTime)
{
    UpdateBetweenHitCounter(MakeFrame(a_pTime));
}

void CKHkR5Enemy::UpdateReturnToPosTimer(IKTime* a_pTime)
{
    if (m_fReturnToPosTimer <= 0.0f)
    {
        return;
    }
    float const dx = m_SquadPlace.m_vTarget.x - m_vPosition.x;
    float const dz = m_SquadPlace.m_vTarget.z - m_vPosition.z;
    // Being within 0.2 of the squad place on the ground ends the wait early; height is ignored.
    // Offsets of 0.1 and 0.15 give 0.0325, under the limit of 0.04. A countdown that slips below
    // zero is taken as finished by the test above.
    m_fReturnToPosTimer = dx * dx + dz * dz <= 0.2f * 0.2f ? 0.0f : m_fReturnToPosTimer - Delta(a_pTime);
}

float CKHkR5Enemy::GetUnitOfTime() const
{
    CKGrpR5Enemy* pGroup = GetR5Group();
    return pGroup ? pGroup->GetUnitOfTime() : 0.0f;
}

K_REGISTER_CLASS(CKHkR5Enemy, CKHkR5Enemy::c_uClassType, CKHkR5Enemy::c_uClassID, 1);
