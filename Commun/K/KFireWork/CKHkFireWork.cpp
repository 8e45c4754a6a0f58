// The firework: its record, the launch of a rocket, the burst into sparks,
// and the frame that integrates every sparkle from the last to the first and
// feeds the trails.
#include "Commun/K/KFireWork/CKHkFireWork.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

// Simulates rockets and sparks as records in fixed pages, where the first m_u32Count slots are the
// live ones. Load reads the settings of both kinds and makes the first pages, Start shows the
// particle nodes, and the launch message adds a rocket. Update then ages, moves and draws each
// record, and turns a rocket whose life is over into sparks. Growing adds pages and moves none, so
// a reference to a slot holds until Destroy, but a kill may put another sparkle in that slot.
void CKHkFireWork::Destroy()
{
    for (SSparkle*& p : m_apPages)
    {
        delete[] p;
        p = nullptr;
    }
    m_u32Count = m_u32Capacity = 0;
    IKHook::Destroy();
}

bool CKHkFireWork::Grow()
{
    uint32_t const u32Pages = m_u32Capacity / c_u32PageSize;
    // The cap is 41 pages, so a call that starts at 40 adds one page instead of two.
    for (uint32_t i = u32Pages; i < u32Pages + c_u32Growth / c_u32PageSize && i < c_u32MaxPages; ++i)
    {
        m_apPages[i] = new (std::nothrow) SSparkle[c_u32PageSize];
        if (!m_apPages[i])
        {
            return false;
        }
        // Counted page by page, so that after a failed allocation the capacity still matches the
        // pages that exist.
        m_u32Capacity += c_u32PageSize;
    }
    return true;
}

bool CKHkFireWork::ReadKind(IKFile* a_pFile, SKind& a_rKind)
{
    // The order here is the order of the values in the record, which differs from the order of the
    // words in the names: the gravity lies between the two counts.
    float* const apf[] = {&a_rKind.m_fLifetime,    &a_rKind.m_fDrag,        &a_rKind.m_vSpread.x,
                          &a_rKind.m_vSpread.y,    &a_rKind.m_vSpread.z,    &a_rKind.m_fSpeedBase,
                          &a_rKind.m_fSpeedSpread, &a_rKind.m_fSpeedReserved, &a_rKind.m_fCountBase,
                          &a_rKind.m_fGravity,     &a_rKind.m_fCountExtra};
    bool bOk = KReadTypedReference(a_pFile, a_rKind.m_pFirstFx, CParticlesNodeFx::c_uIdent) &&
               KReadTypedReference(a_pFile, a_rKind.m_pSecondFx, CParticlesNodeFx::c_uIdent);
    // A value that is not a number would give sparkles that never die nor
    // stand anywhere.
    for (float* pf : apf)
    {
        bOk = bOk && KFileReadExact(a_pFile, pf, 4) && std::isfinite(*pf);
    }
    return bOk;
}

int CKHkFireWork::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // A second Load starts from no sparkles and no pages.
    Destroy();
    if (!IKHook::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (!ReadKind(a_pFile, m_Rocket) || !ReadKind(a_pFile, m_Spark))
    {
        return 0;
    }
    if (!Grow())
    {
        // The first page may exist when the second fails, so it is freed here.
        Destroy();
        return 0;
    }
    return 1;
}

unsigned CKHkFireWork::MessageProc(unsigned short a_usMessage, void*)
{
    if (a_usMessage == c_usLaunch)
    {
        ShootFireWork();
        return 0;
    }
    return 1;
}

void CKHkFireWork::Start()
{
    IKHook::Start();
    for (CParticlesNodeFx* p : {m_Rocket.m_pFirstFx, m_Rocket.m_pSecondFx, m_Spark.m_pFirstFx, m_Spark.m_pSecondFx})
    {
        if (p)
        {
            p->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
        }
    }
}

// For 2.9, 4.9 and a draw of 65535: the bases are cut to 2 and 4, 4 * 65535 >> 16 is 3, and the
// result is 5. The extra itself is not reached, as the draw stays below 65536.
uint32_t CKHkFireWork::SparkCount(float a_fBase, float a_fExtra, uint32_t a_uN)
{
    // Counts are whole and never negative; NaN counts as none.
    auto const Whole = [](float a_f) { return a_f > 0.0f ? uint64_t(std::fmin(a_f, 4294967295.0f)) : uint64_t(0); };
    // The product is formed in 64 bits before the shift, so a large extra does not overflow.
    uint64_t const u64 = Whole(a_fBase) + (Whole(a_fExtra) * (a_uN & 0xFFFFu) >> 16);
    return uint32_t(std::min<uint64_t>(u64, 0xFFFFFFFFu));
}

float CKHkFireWork::Spread(float a_fSpread, uint32_t a_uN)
{
    return a_fSpread * KRandSignedHalf(a_uN & 0xFFFFu);
}

CKHkFireWork::SSparkle* CKHkFireWork::Add()
{
    if (m_u32Count >= c_u32MaxSparkles)
    {
        return nullptr;
    }
    if (m_u32Count == m_u32Capacity && (!Grow() || m_u32Count == m_u32Capacity))
    {
        return nullptr;
    }
    // The slot may hold what a killed sparkle left, so it is reset before use.
    SSparkle* p = &Sparkle(m_u32Count++);
    *p = SSparkle();
    return p;
}

void CKHkFireWork::ShootFireWork()
{
    SSparkle* p = Add();
    if (!p)
    {
        return;
    }
    p->m_u8Rocket = 1;
    p->m_fSpeed = m_Rocket.m_fSpeedBase + Spread(m_Rocket.m_fSpeedSpread, KRandK());
    float const fX = Spread(m_Rocket.m_vSpread.x, KRandK());
    float const fZ = Spread(m_Rocket.m_vSpread.z, KRandK());
    // The fixed 1 for y makes each rocket start upwards, and the vector to normalize cannot be
    // zero.
    p->m_vDirection = KVec::Normalized(CVector3(fX, 1.0f, fZ));
}

void CKHkFireWork::ShootExplosionFrom(CVector3 const& a_vPosition)
{
    uint32_t const u32Sparks = SparkCount(m_Spark.m_fCountBase, m_Spark.m_fCountExtra, KRandK());
    for (uint32_t i = 0; i < u32Sparks; ++i)
    {
        SSparkle* p = Add();
        if (!p)
        {
            return;
        }
        p->m_vPrevious = p->m_vPosition = a_vPosition;
        p->m_fSpeed = m_Spark.m_fSpeedBase + Spread(m_Spark.m_fSpeedSpread, KRandK());
        float const fX = Spread(m_Spark.m_vSpread.x, KRandK());
        float const fY = Spread(m_Spark.m_vSpread.y, KRandK());
        float const fZ = Spread(m_Spark.m_vSpread.z, KRandK());
        p->m_vDirection = KVec::Normalized(CVector3(fX, fY, fZ));
    }
}

void CKHkFireWork::KillSparkle(uint32_t a_u32Index)
{
    if (a_u32Index >= m_u32Count)
    {
        return;
    }
    // For the last index this copies the record onto itself, and the smaller count alone removes
    // it.
    Sparkle(a_u32Index) = Sparkle(m_u32Count - 1);
    --m_u32Count;
}

void CKHkFireWork::Update(IKTime* a_pTime)
{
    float const dt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    // Runs downwards because a burst appends at the end and a kill moves the last record into the
    // hole. With 3 live and a rocket dying at 1, two sparks go to 3 and 4, then 4 moves to 1, and
    // the loop goes on at 0. New sparks thus wait for the next frame.
    for (uint32_t i = m_u32Count; i-- > 0;)
    {
        SSparkle& s = Sparkle(i);
        SKind const& k = s.m_u8Rocket ? m_Rocket : m_Spark;
        if (s.m_fAge >= k.m_fLifetime)
        {
            if (s.m_u8Rocket)
            {
                CVector3 const vAt = s.m_vPosition;
                ShootExplosionFrom(vAt);
            }
            KillSparkle(i);
            continue;
        }
        // Age 0 marks the first frame, in which a sparkle is drawn where it was made.
        if (s.m_fAge != 0.0f)
        {
            s.m_fSpeed -= k.m_fDrag * s.m_fSpeed * dt;
            s.m_vPrevious = s.m_vPosition;
            CVector3 v = KVec::Scale(s.m_vDirection, s.m_fSpeed);
            v.y -= k.m_fGravity * dt;
            s.m_vPosition = KVec::AddScaled(s.m_vPosition, v, dt);
            // The speed now includes gravity's share. At zero the old direction stays, which
            // avoids a division by zero.
            s.m_fSpeed = KVec::Length(v);
            if (s.m_fSpeed != 0.0f)
            {
                s.m_vDirection = KVec::Scale(v, 1.0f / s.m_fSpeed);
            }
        }
        // A rocket gives its second node two points a frame, this midpoint and then its position.
        if (s.m_u8Rocket && k.m_pSecondFx)
        {
            CVector3 const vMid = KVec::Scale(KVec::Add(s.m_vPrevious, s.m_vPosition), 0.5f);
            k.m_pSecondFx->AddPointToList(&vMid, nullptr);
        }
        if (k.m_pSecondFx)
        {
            k.m_pSecondFx->AddPointToList(&s.m_vPosition, nullptr);
        }
        if (k.m_pFirstFx)
        {
            k.m_pFirstFx->AddPointToList(&s.m_vPosition, nullptr);
        }
        s.m_fAge += dt;
    }
}
