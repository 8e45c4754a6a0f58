// Choreographies and their keys: level data, the key loop and the occupied
// marks carried from one key to the next.
#include "Commun/K/KSquad/CKChoreography.h"

#include "Commun/K/KSquad/KSquadUtil.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKTime.h"

// Plays a choreography as a loop of timed keys, each holding a list of positions with occupied
// marks. Start enters the first key; Update adds game time and, once the current key's duration is
// reached, moves on, wrapping after the last, and returns true. Entering a key clears its marks,
// and Update then copies over those of the key it left. Both Load methods read the level pass only
// and return 1 for other passes without reading.
int CKChoreoKey::RecursiveRegistration(ESerializationType a_eType)
{
    ksquad::RegisterForSaving(this, a_eType);
    return 1;
}

int CKChoreoKey::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    m_Positions.Free();
    // Each position is read as six floats and two bytes; the 6 added below covers the duration and
    // flags that follow them. The 64-bit product cannot wrap on a huge count.
    uint32_t u32Count = 0;
    // The count is checked against what the file still holds before any allocation.
    if (!ksquad::Read(a_pFile, u32Count) || !KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * c_u32PositionBytes + 6) ||
        !m_Positions.AllocateForRead(u32Count, c_u32EmptyCapacity))
    {
        m_Positions.Allocate(c_u32EmptyCapacity);
        return 0;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        SChoreoPosition p;
        float af[6];
        if (!KFileReadExact(a_pFile, af, sizeof af) || !ksquad::Read(a_pFile, p.m_u8Entry) ||
            !ksquad::Read(a_pFile, p.m_u8Order))
        {
            m_Positions.Clear();
            return 0;
        }
        p.m_vPoint = CVector3(af[0], af[1], af[2]);
        p.m_vDirection = CVector3(af[3], af[4], af[5]);
        m_Positions.Add(p);
    }
    if (!ksquad::Read(a_pFile, m_fDuration) || !ksquad::Read(a_pFile, m_u16Flags))
    {
        m_Positions.Clear();
        return 0;
    }
    return 1;
}

void CKChoreoKey::Start()
{
    for (uint32_t i = 0; i < m_Positions.m_u32Count; ++i)
    {
        m_Positions[i].m_u8Occupied = 0;
    }
}

int CKChoreography::RecursiveRegistration(ESerializationType a_eType)
{
    ksquad::RegisterForSaving(this, a_eType);
    return 1;
}

int CKChoreography::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // With the count at 0 from the start, each early return below leaves an empty choreography,
    // even after part of m_apKeys has been overwritten.
    m_u8KeyCount = 0;
    m_u8Current = 0;
    float fElapsed = 0.0f;
    uint8_t u8Current = 0;
    uint8_t u8Count = 0;
    if (!ksquad::Read(a_pFile, fElapsed) || !ksquad::Read(a_pFile, u8Current) || !ksquad::Read(a_pFile, u8Count) ||
        u8Count > c_u8MaxKeys || (u8Count > 0 && u8Current >= u8Count))
    {
        return 0;
    }
    IKSerializable* apRaw[c_u8MaxKeys] = {};
    if (!KReadReferences(a_pFile, apRaw, u8Count))
    {
        return 0;
    }
    for (uint8_t k = 0; k < u8Count; ++k)
    {
        m_apKeys[k] = KReferenceOfKind<CKChoreoKey>(apRaw[k], CKChoreoKey::c_uIdent);
        if (!m_apKeys[k])
        {
            return 0;
        }
    }
    m_fElapsed = fElapsed;
    m_u8Current = u8Current;
    m_u8KeyCount = u8Count;
    return 1;
}

void CKChoreography::Start()
{
    m_u8Current = 0;
    m_fElapsed = 0.0f;
    if (m_u8KeyCount)
    {
        m_apKeys[0]->Start();
    }
}

bool CKChoreography::Update(IKTime* a_pTime)
{
    CKChoreoKey* pOld = GetCurrentChoreoKey();
    if (!pOld)
    {
        return false;
    }
    m_fElapsed += a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    // Written as a negated >= so that a NaN time or duration also stays on the key.
    if (!(m_fElapsed >= pOld->m_fDuration))
    {
        return false;
    }
    // Time past the duration is dropped: a duration of 2 reached at 2.3 restarts from 0, and one
    // call moves on by one key at most.
    m_fElapsed = 0.0f;
    if (m_u8KeyCount >= 2)
    {
        m_u8Current = uint8_t((m_u8Current + 1) % m_u8KeyCount);
        CKChoreoKey* pNew = m_apKeys[m_u8Current];
        // Must come before the copy, whose marks it would otherwise erase. Going from 3 positions
        // to 5, marks 0 to 2 are copied while 3 and 4 stay 0.
        pNew->Start();
        // Members keep their position indices across keys: the common
        // positions keep their marks.
        for (uint32_t j = 0; j < pNew->m_Positions.m_u32Count && j < pOld->m_Positions.m_u32Count; ++j)
        {
            pNew->m_Positions[j].m_u8Occupied = pOld->m_Positions[j].m_u8Occupied;
        }
    }
    return true;
}

K_REGISTER_CLASS(CKChoreoKey, CKChoreoKey::c_uClassType, CKChoreoKey::c_uClassID, 1);
K_REGISTER_CLASS(CKChoreography, CKChoreography::c_uClassType, CKChoreography::c_uClassID, 1);
