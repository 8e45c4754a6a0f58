// The enemy component's level data and factory row.
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"

#include <cstdlib>
#include <cstring>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"

namespace
{
// Reads little-endian fields out of the fixed part of the record.
struct SFieldReader
{
    uint8_t const* m_pBytes;
    // Nothing here checks the offset against the buffer's end, so the fields read through one
    // reader must add up to no more than the buffer holds.
    unsigned m_uAt = 0;
    template <class T>
    void operator()(T& a_rValue)
    {
        // The record is packed, so a field can start at an odd offset: the float after the
        // one-byte hit points sits at byte 1. memcpy allows that, where a cast pointer would be a
        // misaligned read.
        std::memcpy(&a_rValue, m_pBytes + m_uAt, sizeof(T));
        m_uAt += sizeof(T);
    }
};

// Goes field by field because the record has no padding while the struct does. The reader comes by
// reference so that its offset moves on 25 bytes for the next attack.
void ReadAttack(SFieldReader& a_r, SR5EnemyAttack& a_rAttack)
{
    a_r(a_rAttack.m_fRange);
    a_r(a_rAttack.m_u8Anticipation);
    a_r(a_rAttack.m_u8Recovery);
    a_r(a_rAttack.m_i32HitProperties);
    a_r(a_rAttack.m_u8Enabled);
    a_r(a_rAttack.m_au8Open[0]);
    a_r(a_rAttack.m_au8Open[1]);
    a_r(a_rAttack.m_au8Open[2]);
    a_r(a_rAttack.m_u8CancelOnDistance);
    a_r(a_rAttack.m_fCancelDistance);
    a_r(a_rAttack.m_u8HasMinimum);
    a_r(a_rAttack.m_fMinimum);
    a_r(a_rAttack.m_u8LandingRecovery);
}
}  // namespace

CKR5EnemyCpnt::~CKR5EnemyCpnt()
{
    FreePopPoints();
}

// Resets the pointer and count as well, so it can run repeatedly: after Destroy, the destructor's
// call frees null, which does nothing.
void CKR5EnemyCpnt::FreePopPoints()
{
    std::free(m_pPopPoints);
    m_pPopPoints = nullptr;
    m_u32PopPointCount = 0;
}

void CKR5EnemyCpnt::Destroy()
{
    CKEnemyCpnt::Destroy();
    m_SkidTrail.Destroy();
    m_CrashExplosion.Destroy();
    m_LostShieldExplosion.Destroy();
    FreePopPoints();
}

int CKR5EnemyCpnt::RecursiveRegistration(ESerializationType a_eType)
{
    return CKEnemyCpnt::RecursiveRegistration(a_eType) == 1 && m_CrashExplosion.RecursiveRegistration(a_eType) == 1 &&
                   m_LostShieldExplosion.RecursiveRegistration(a_eType) == 1
               ? 1
               : 0;
}

int CKR5EnemyCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        // Comes before the first read, so a level load that fails early leaves no points from the
        // previous one.
        FreePopPoints();  // only the level pass carries them: another keeps the level's
    }
    if (CKEnemyCpnt::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint8_t au8Fixed[c_uFixedBytes];
    if (!KFileReadExact(a_pFile, au8Fixed, c_uFixedBytes))
    {
        return 0;
    }
    // The order of these calls is the file layout: 56 bytes, three attacks of 25, then 45 more
    // make the 176 read above. Moving or resizing one field shifts all those after it.
    SFieldReader r{au8Fixed};
    r(m_u8HitPoints);
    r(m_fHeight);
    r(m_fMoveTrailSpeed);
    r(m_u32TrailColor);
    r(m_fPitchLow);
    r(m_fPitchHigh);
    r(m_u8Reserved0);
    r(m_u8IdleVariation);
    r(m_fVariationProbability);
    r(m_u8SpecialIdle);
    r(m_u8IdleLoopCount);
    r(m_u8ShieldKind);
    r(m_u8Reserved1);
    r(m_u8BonusKind);
    r(m_u8OffensiveWalk);
    r(m_u8OffensiveRun);
    r(m_fDelayAfterAttack);
    r(m_fAttack1Charge);
    r(m_u8JumpAttack);
    r(m_u8ChaseWithoutShield);
    r(m_fJumpStopDistance);
    r(m_fAttack0Charge);
    r(m_fGuardRadius);
    for (SR5EnemyAttack& rAttack : m_aAttacks)
    {
        ReadAttack(r, rAttack);
    }
    r(m_fStonedTime);
    r(m_fReserved2);
    r(m_u8HitsWhileStoned);
    r(m_fHitRecovery);
    r(m_fEjectGravity);
    r(m_fEjectSpeed);
    r(m_fThrowOvershoot);
    r(m_fThrowArcHeight);
    r(m_fThrowFlightSpeed);
    r(m_fThrownSpeed);
    r(m_fFlatteningAngle);
    r(m_fSkidHeight);
    // Derived, so it takes no bytes from the record: a stoned time of 4 gives a bonus of 2, and
    // GetStonedTime returns 6 with the skill.
    m_fStonedTimeBonus = m_fStonedTime * 0.5f;

    float afRise[3];
    float afShield[2];
    uint32_t u32Count = 0;
    // The tests run in file order and stop at the first failure. The five loose floats wait in
    // locals until all of them pass, but the fixed fields are already overwritten by then.
    if (m_SkidTrail.Load(a_pFile, a_eType) != 1 || !KFileReadExact(a_pFile, afRise, sizeof afRise) ||
        m_CrashExplosion.Load(a_pFile, a_eType) != 1 || m_LostShieldExplosion.Load(a_pFile, a_eType) != 1 ||
        !KFileReadExact(a_pFile, afShield, sizeof afShield) || !KFileReadExact(a_pFile, &u32Count, 4))
    {
        return 0;
    }
    m_fRiseSpeed = afRise[0];
    m_fRiseDustRadius = afRise[1];
    m_fFallGravity = afRise[2];
    m_fShieldRegrowTime = afShield[0];
    m_fShieldPopInTime = afShield[1];
    // Leaves the pointer null, and avoids malloc(0), whose result may or may not be null.
    if (u32Count == 0)
    {
        return 1;
    }
    // The count sizes an allocation: it must fit both the cap and the bytes left.
    uint64_t const u64Bytes = uint64_t(u32Count) * sizeof(SR5PopPoint);
    // The cap keeps the size at 32768 bytes or less, so the narrowing casts below lose nothing.
    if (u32Count > c_u32MaxPopPoints || !KFileHasBytesLeft(a_pFile, u64Bytes))
    {
        return 0;
    }
    m_pPopPoints = static_cast<SR5PopPoint*>(std::malloc(size_t(u64Bytes)));
    if (!m_pPopPoints || !KFileReadExact(a_pFile, m_pPopPoints, unsigned(u64Bytes)))
    {
        FreePopPoints();
        return 0;
    }
    // Set only once the array is fully read, so a nonzero count means that many valid points.
    m_u32PopPointCount = u32Count;
    return 1;
}

float CKR5EnemyCpnt::GetStonedTime() const
{
    // Looked up on each call, so the result follows the current profile; with no host the plain
    // time applies.
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    bool const bSkill = pHost && pHost->GetProfileSkill(7) != 0;
    return bSkill ? m_fStonedTime + m_fStonedTimeBonus : m_fStonedTime;
}

K_REGISTER_CLASS(CKR5EnemyCpnt, CKR5EnemyCpnt::c_uClassType, CKR5EnemyCpnt::c_uClassID, 1);
