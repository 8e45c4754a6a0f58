// The boss arena's ground marks: their record, their pool and their tank.
#include "Corlan2/K/KR5Enemy/KR5Boss/GroundPatch/CKR5BossGroundPatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/KError.h"
#include "K/KModules/KGL/Geometry/CParticleGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/plcore/LwMatrix.h"

namespace
{
constexpr uint32_t c_u32AlphaShift = 24;  // the fourth byte in memory order, little-endian
constexpr uint32_t c_u32MatrixFlagsCleared = 0x1u | 0x20000u;

// A null clock falls back to the time manager's, and no clock at all gives 0. AddPatch stamps
// births through that fallback while UpdatePatch passes its caller's clock, so ages hold only when
// both run on the same game time.
float GameTime(IKTime* a_pTime)
{
    if (!a_pTime)
    {
        CTimeManager* pTimes = g_pYellowPages ? g_pYellowPages->GetTimeManager() : nullptr;
        a_pTime = pTimes ? pTimes->GetTime() : nullptr;
    }
    return a_pTime ? a_pTime->GetTotal(IKTime::eGame) : 0.0f;
}

// A duration that is not a number of zero or more counts as none.
float Duration(float a_f)
{
    // NaN fails the comparison and infinity fails isfinite, so the sum of both durations stays
    // usable as an expiry limit.
    return a_f >= 0.0f && std::isfinite(a_f) ? a_f : 0.0f;
}

// The tank's entry of one kind, locked for writing; null when it lacks it.
bool Lock(LpAtomic* a_pTank, LwUInt32 a_uKind, LpPTankPiece& a_rPiece)
{
    return LpPTankAtomicLock(a_pTank, &a_rPiece, a_uKind, lpPTANKLOCKFORWRITE) && a_rPiece.data;
}

void* Entry(LpPTankPiece const& a_rPiece, uint32_t a_u32Index)
{
    // The stride is in bytes and comes from the tank, so entries are stepped by it and not by the
    // size of what is copied in.
    return static_cast<char*>(a_rPiece.data) + std::ptrdiff_t(a_u32Index) * a_rPiece.stride;
}
}  // namespace

CFreeList& CKR5BossGroundPatch::MarkPool()
{
    // One pool for all patches, built on the first call. It hands out raw slots: a mark is
    // constructed in place and destroyed by hand before Free.
    static CFreeList s_Pool(sizeof(SMark), c_u32MaxMarks);
    return s_Pool;
}

int CKR5BossGroundPatch::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Everything is read into locals first, so a record that ends early leaves the patch as it
    // was.
    CNode* pNode = nullptr;
    CParticleGeometry* pGeometry = nullptr;
    // A reference of another class reads as none: the patch then shows nothing.
    if (!KReadReferenceOfKind(a_pFile, pNode, CNode::c_uIdent, false) ||
        !KReadReferenceOfKind(a_pFile, pGeometry, CParticleGeometry::c_uIdent, false))
    {
        return K_Err(c_iKErrBadData, "K_Err: FILE_CORRUPTED");
    }
    CTexture* pTexture = nullptr;
    a_pFile->ReadTexture(pTexture, true);
    uint32_t u32Colour = 0;
    float afValues[4] = {};
    if (!KFileReadExact(a_pFile, &u32Colour, sizeof u32Colour) || !KFileReadExact(a_pFile, afValues, sizeof afValues))
    {
        // The texture read above already holds a reference, which no member owns yet.
        if (pTexture)
        {
            LwTextureDestroy(pTexture);
        }
        return K_Err(c_iKErrBadData, "K_Err: FILE_CORRUPTED");
    }
    // Gives back the previous texture before its pointer is overwritten. Reloading the same
    // texture is fine, since the read took a reference of its own.
    Destroy();
    m_pNode = pNode;
    m_pGeometry = pGeometry;
    m_pTexture = pTexture;
    m_u32Colour = u32Colour;
    m_fLength = afValues[0];
    m_fWidth = afValues[1];
    m_fLifetime = Duration(afValues[2]);
    m_fFadeDuration = Duration(afValues[3]);
    return 1;
}

void CKR5BossGroundPatch::Destroy()
{
    if (m_pTexture)
    {
        LwTextureDestroy(m_pTexture);
        m_pTexture = nullptr;
    }
}

void CKR5BossGroundPatch::AddPatch(CVector3 const& a_vPosition, CVector3 const& a_vDirection)
{
    if (m_u32MarkCount >= c_u32MaxMarks)
    {
        return;
    }
    void* pSlot = MarkPool().Allocate();
    if (!pSlot)
    {
        return;
    }
    SMark* pMark = new (pSlot) SMark;
    pMark->m_vPosition = a_vPosition;
    pMark->m_vDirection = a_vDirection;
    pMark->m_u32Colour = m_u32Colour;
    // Kept apart because the fade overwrites the colour's alpha byte: 0xC8302010 gives 200.
    pMark->m_fInitialAlpha = float(m_u32Colour >> c_u32AlphaShift);
    pMark->m_fBirth = GameTime(nullptr);
    pMark->m_pNext = m_pMarks;
    m_pMarks = pMark;
    ++m_u32MarkCount;
}

void CKR5BossGroundPatch::UpdatePatch(IKTime* a_pTime)
{
    LpAtomic* pTank = m_pGeometry && m_pGeometry->m_pAtomic && LpAtomicIsPTank(m_pGeometry->m_pAtomic)
                          ? m_pGeometry->m_pAtomic
                          : nullptr;
    LpPTankPiece matrices{}, colours{}, corners{};
    // Locking stops at the first kind the tank lacks, which can leave earlier ones locked.
    bool const bTank = pTank && m_pNode && Lock(pTank, lpPTANKDFLAGMATRIX, matrices) &&
                       Lock(pTank, lpPTANKDFLAGPRTCOLOR, colours) && Lock(pTank, lpPTANKDFLAGVTX2TEXCOORDS, corners);
    if (pTank && m_pNode && !bTank)
    {
        m_pGeometry->UnlockGeometry();  // a kind is missing: what was locked is given back
    }
    // Without a usable tank the capacity is 0: the loop below still ages and drops marks but
    // writes none.
    uint32_t const u32Capacity = bTank ? uint32_t(std::max(0, LpPTankAtomicGetMaximumParticlesCount(pTank))) : 0;
    float const fNow = GameTime(a_pTime);
    uint32_t u32Written = 0;
    // Walks the links rather than the marks, so the first mark and a middle one are unlinked
    // alike.
    for (SMark** ppMark = &m_pMarks; *ppMark;)
    {
        SMark* pMark = *ppMark;
        float const fAge = fNow - pMark->m_fBirth;
        // With lifetime 2 and fade 1, a mark goes at age 3. With no fade it goes at its lifetime,
        // so the division by the fade duration below is never reached with 0.
        if (!(fAge < m_fLifetime + m_fFadeDuration))  // a mark without an age (NaN) goes too
        {
            *ppMark = pMark->m_pNext;
            pMark->~SMark();
            MarkPool().Free(pMark);
            --m_u32MarkCount;
            continue;
        }
        ppMark = &pMark->m_pNext;
        if (fAge >= m_fLifetime)
        {
            // Worked out from the alpha at birth, not the last one written, so the update rate
            // does not matter: 200 at age 2.5, lifetime 2 and fade 1, gives 100.
            float const fAlpha = pMark->m_fInitialAlpha - (fAge - m_fLifetime) * pMark->m_fInitialAlpha / m_fFadeDuration;
            // NaN would pass through clamp, and converting it or an out-of-range float to an
            // integer is undefined.
            uint32_t const u32Alpha = uint32_t(std::clamp(std::isnan(fAlpha) ? 0.0f : fAlpha, 0.0f, 255.0f));
            pMark->m_u32Colour = (pMark->m_u32Colour & 0x00FFFFFFu) | (u32Alpha << c_u32AlphaShift);
        }
        if (u32Written >= u32Capacity)
        {
            continue;  // kept, not shown: the tank is full
        }
        LwTexCoords const aCorners[2] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
        std::memcpy(Entry(corners, u32Written), aCorners, sizeof aCorners);
        std::memcpy(Entry(colours, u32Written), &pMark->m_u32Colour, 4);
        CMatrix34 m;
        LwMatrixSetIdentity(&m);
        m.SetLocalAtWithRespectToUp(g_NegUnitYVector, pMark->m_vDirection);
        m.pos = pMark->m_vPosition;
        // Scaled once the axes are set: width goes across the mark, length along its direction.
        m.right = {m.right.x * m_fWidth, m.right.y * m_fWidth, m.right.z * m_fWidth};
        m.up = {m.up.x * m_fLength, m.up.y * m_fLength, m.up.z * m_fLength};
        m.flags &= ~c_u32MatrixFlagsCleared;
        std::memcpy(Entry(matrices, u32Written), static_cast<LwMatrix const*>(&m), sizeof(LwMatrix));
        ++u32Written;
    }
    if (bTank)
    {
        LpPTankAtomicSetActiveParticlesCount(pTank, LwInt32(u32Written));
        _lpPTankAtomicRecord(pTank)->instanceFlags |= lpPTANKIFLAGACTIVECOUNT;
        m_pGeometry->UnlockGeometry();
    }
    if (m_pNode)
    {
        // Also runs without a tank, where nothing was written and the node hides. Its other flags
        // are kept.
        m_pNode->m_ui32Flags = u32Written ? (m_pNode->m_ui32Flags & ~uint32_t(CSGLeaf::eFlagHidden))
                                          : (m_pNode->m_ui32Flags | CSGLeaf::eFlagHidden);
    }
}

// Touches neither tank nor node: both keep what they last showed until the next UpdatePatch.
void CKR5BossGroundPatch::ResetPatch()
{
    while (SMark* pMark = m_pMarks)
    {
        m_pMarks = pMark->m_pNext;
        pMark->~SMark();
        MarkPool().Free(pMark);
    }
    m_u32MarkCount = 0;
}
