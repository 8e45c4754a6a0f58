// The flagged path's file form and its firing of the flags crossed.
#include "K/KModules/KGL/Path/CKFlaggedPath.h"

#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Path/KPath.h"

// Follows another path and activates the trigger starters whose flag positions are passed on the
// way. Loading reads the path, the current position and the flags, keeping positions and starters
// in one allocated block. An ordinary move compares the stored position with the new distance and
// fires what lies between; a reset moves without firing. Both then store the new distance, from
// which the next move is measured.
K_REGISTER_CLASS(CKFlaggedPath, 12, 23, 1);

namespace kflagged
{
// Positions first, the starters after them on their own alignment.
size_t StartersOffset(size_t a_uCount)
{
    size_t const uAlign = alignof(CTriggerStarter);
    // Rounds up to the alignment: with an alignment of 8, three floats take 12 bytes and the
    // starters begin at 16.
    return (a_uCount * sizeof(float) + uAlign - 1) / uAlign * uAlign;
}
}  // namespace kflagged

void CKFlaggedPath::FreeFlags()
{
    if (m_pfFlagPositions)
    {
        // The starters were built by placement new, so they are destroyed by hand before the block
        // goes. The count must still match the block here; callers reset it afterwards.
        for (int32_t i = 0; i < m_i32FlagCount; ++i)
        {
            m_pTriggerStarters[i].~CTriggerStarter();
        }
        ::operator delete(static_cast<void*>(m_pfFlagPositions), std::align_val_t(alignof(CTriggerStarter)));
    }
    m_pfFlagPositions = nullptr;
    m_pTriggerStarters = nullptr;
}

int CKFlaggedPath::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    FreeFlags();
    m_i32FlagCount = 0;
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    int32_t i32Count = 0;
    if (!KReadTypedReference(a_pFile, m_pPath, IKPath::c_uIdent) || !KFileReadExact(a_pFile, &i32Count, 4) ||
        !KFileReadExact(a_pFile, &m_fCurrentPosition, 4))
    {
        return 0;
    }
    // A path without flags is valid and loads with both pointers null.
    if (i32Count <= 0)
    {
        return 1;
    }
    // Each flag takes at least its position and its starter's count.
    if (uint64_t(i32Count) * 8 > uint64_t(KFileBytesLeft(a_pFile)))
    {
        return 0;
    }
    size_t const uCount = size_t(i32Count);
    size_t const uOffset = kflagged::StartersOffset(uCount);
    void* pBlock = ::operator new(uOffset + uCount * sizeof(CTriggerStarter),
                                  std::align_val_t(alignof(CTriggerStarter)));
    m_pfFlagPositions = static_cast<float*>(pBlock);
    m_pTriggerStarters = reinterpret_cast<CTriggerStarter*>(static_cast<uint8_t*>(pBlock) + uOffset);
    // Every starter is constructed before the count is set and reading begins, so a failed read
    // can release the whole block through FreeFlags.
    for (size_t i = 0; i < uCount; ++i)
    {
        new (&m_pTriggerStarters[i]) CTriggerStarter();
    }
    m_i32FlagCount = i32Count;
    bool bRead = KFileReadExact(a_pFile, m_pfFlagPositions, unsigned(uCount * sizeof(float)));
    for (size_t i = 0; bRead && i < uCount; ++i)
    {
        bRead = m_pTriggerStarters[i].Load(a_pFile, a_eType) == 1;
    }
    if (!bRead)
    {
        FreeFlags();
        m_i32FlagCount = 0;
        return 0;
    }
    return 1;
}

// Index of the last flag strictly below the distance, or -1. With flags at 10, 20 and 30, distance
// 25 gives 1 and distance 20 gives 0. The positions need to ascend for index ranges to match
// stretches of the path.
int CKFlaggedPath::HighestFlagBelow(float a_fDistance) const
{
    int iHighest = -1;
    for (int32_t i = 0; i < m_i32FlagCount; ++i)
    {
        if (m_pfFlagPositions[i] < a_fDistance)
        {
            iHighest = i;
        }
    }
    return iHighest;
}

void CKFlaggedPath::Answer(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent)
{
    m_fCurrentPosition = a_fDistance;
    if (m_pPath)
    {
        m_pPath->ComputePositionOnPath(a_pPosition, a_fDistance, a_pTangent);
        return;
    }
    // No path to follow: the origin, no direction.
    *a_pPosition = g_nullVector;
    if (a_pTangent)
    {
        *a_pTangent = g_nullVector;
    }
}

void CKFlaggedPath::ComputeNewPos(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent)
{
    if (m_pfFlagPositions)
    {
        int const d = HighestFlagBelow(m_fCurrentPosition);
        int const e = HighestFlagBelow(a_fDistance);
        // With flags at 10, 20 and 30, moving from 5 to 25 has d = -1 and e = 1 and fires flags 0
        // and 1; moving back fires the same two, again in ascending order. An unchanged distance
        // gives an empty range.
        int const iFirst = a_fDistance > m_fCurrentPosition ? d + 1 : e + 1;
        int const iLast = a_fDistance > m_fCurrentPosition ? e : d;
        for (int i = iFirst; i <= iLast; ++i)
        {
            m_pTriggerStarters[i].Activate();
        }
    }
    // Comes after the firing because it overwrites the position the range was measured from.
    Answer(a_pPosition, a_fDistance, a_pTangent);
}

void CKFlaggedPath::ComputeResetPos(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent)
{
    Answer(a_pPosition, a_fDistance, a_pTangent);
}
