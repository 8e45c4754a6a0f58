// The corridor enemy's combat frame: what touches its body, the hit waves
// through its rows, the top object on its roof with its tilt, what a hero
// it hits receives, where its volumes sit and its path-finding footprint.
// Also the small services the states share (geometry, sounds, volumes, lists).
#include <cmath>

#include "Commun/K/KEnemy/CKHkCorridorEnemy.h"
#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KGameManager/IKLeaderPowerState.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KHeroHitProperties.h"
#include "K/KBasic/CFreeList.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"

namespace
{
constexpr float c_fHitsPi = 3.14159265f;
constexpr float c_fHitsTwoPi = 6.28318531f;

// One list for every corridor enemy's touches, flags and waves.
CFreeList& CorridorLinks()
{
    // Built on the first call, so start-up order between source files does not matter. Touch, flag
    // and wave links come from this one list, so a link must go back through FreeLink and not
    // through delete.
    static CFreeList s_List(sizeof(CKHkCorridorEnemy::SLink), 64);
    return s_List;
}

float HitsRandom()
{
    // Both bounds can come out: 0 gives 0.0 and 0xFFFF gives exactly 1.0, so the callers' 1 - 2 *
    // r covers -1 to 1 inclusive.
    return float(KRand() & 0xFFFF) / 65535.0f;
}

CKSrvCollision* HitsCollision()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCollision<CKSrvCollision>() : nullptr;
}

CVector3 HitsAxis(LwV3d const& a_v)
{
    return CVector3(a_v.x, a_v.y, a_v.z);
}

// Moves and resizes a volume. Its orientation is kept because the new matrix starts as a copy of
// the old one. Null is skipped, so optional volumes can be passed untested.
void HitsPlaceVolume(IKBoundingVolume* a_pVolume, CVector3 const& a_vPosition, CVector3 const& a_vHalf)
{
    if (!a_pVolume)
    {
        return;
    }
    CMatrix34 m(a_pVolume->LocalMatrix());
    m.pos = {a_vPosition.x, a_vPosition.y, a_vPosition.z};
    a_pVolume->SetLocalMatrix(&m);
    if (a_pVolume->IsKindOfClass(IKBoundingBox::c_uIdent))
    {
        static_cast<IKBoundingBox*>(a_pVolume)->m_v3HalfExtents = a_vHalf;
    }
    // Radius of the sphere around the box, measured to a corner: half extents of 2, 3 and 6 give
    // 7.
    a_pVolume->m_fRadius = KVec::Length(a_vHalf);
}
}  // namespace

// ---- Lists ---------------------------------------------------------------------------------

CKHkCorridorEnemy::SLink* CKHkCorridorEnemy::NewLink()
{
    // The list hands back bare storage, so the link is set up by hand below. Flag and position are
    // left to the caller, which sets the one it uses. Null means no link was to be had.
    void* p = CorridorLinks().Allocate();
    if (!p)
    {
        return nullptr;
    }
    auto* pLink = static_cast<SLink*>(p);
    pLink->m_pNext = nullptr;
    pLink->m_pPayload = nullptr;
    return pLink;
}

void CKHkCorridorEnemy::FreeLink(SLink* a_pLink)
{
    if (a_pLink)
    {
        CorridorLinks().Free(a_pLink);
    }
}

// Takes the head by reference and leaves it null, ready for new links. The next pointer is read
// before the link is freed, since its memory belongs to the free list afterwards.
void CKHkCorridorEnemy::FreeLinks(SLink*& a_rpHead)
{
    while (a_rpHead)
    {
        SLink* pNext = a_rpHead->m_pNext;
        FreeLink(a_rpHead);
        a_rpHead = pNext;
    }
}

// The two lists run in parallel, the n-th flag belonging to the n-th volume, so they must be
// emptied together.
void CKHkCorridorEnemy::ClearTouchList()
{
    FreeLinks(m_pTouching);
    FreeLinks(m_pTouched);
}

void CKHkCorridorEnemy::ClearWaves()
{
    FreeLinks(m_pWaves);
}

// ---- Geometry, sounds, volumes ----------------------------------------------------------------

float CKHkCorridorEnemy::Length() const
{
    // First and last row both count, hence the + 1: rows 2 to 5 at a spacing of 1.5 give 4 * 1.5 =
    // 6. A single row still measures one spacing.
    return float(int(m_u8LastRow) - int(m_u8FirstRow) + 1) * m_Tuning.m_fRowSpacing;
}

CVector3 CKHkCorridorEnemy::ColumnAxis() const
{
    CSGLeaf const* pNode = GetSceneLeaf();
    return pNode ? HitsAxis(pNode->LocalMatrix().at) : CVector3(0, 0, 1);
}

CVector3 CKHkCorridorEnemy::WidthAxis() const
{
    CSGLeaf const* pNode = GetSceneLeaf();
    return pNode ? HitsAxis(pNode->LocalMatrix().right) : CVector3(1, 0, 0);
}

CVector3 CKHkCorridorEnemy::LocalPosition() const
{
    CSGLeaf const* pNode = GetSceneLeaf();
    return pNode ? HitsAxis(pNode->LocalMatrix().pos) : m_vBasePosition;
}

CVector3 CKHkCorridorEnemy::WorldPosition() const
{
    CSGLeaf const* pNode = GetSceneLeaf();
    if (!pNode)
    {
        return m_vBasePosition;
    }
    // A formation hung from nothing is where its local matrix says.
    return pNode->m_pParent ? HitsAxis(pNode->WorldMatrix().pos) : HitsAxis(pNode->LocalMatrix().pos);
}

CVector3 CKHkCorridorEnemy::LeaderPosition() const
{
    IKGameManager* p = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return p ? p->GetLeaderPosition() : g_nullVector;
}

CVector3 CKHkCorridorEnemy::LeaderDirection() const
{
    IKGameManager* p = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return p ? p->GetLeaderDirection() : g_nullVector;
}

unsigned char CKHkCorridorEnemy::ComputePointSide(CVector3 const& a_vPoint) const
{
    // Projects the point on the column axis, measured from end 0, and compares it with half the
    // length. With a length of 12, a projection of 7 gives end 1, while 6, the midpoint itself,
    // falls to end 0.
    return KVec::Dot(KVec::Sub(a_vPoint, LocalPosition()), ColumnAxis()) > Length() / 2.0f ? 1 : 0;
}

unsigned char CKHkCorridorEnemy::ComputeLeaderSide() const
{
    return ComputePointSide(LeaderPosition());
}

CKSound* CKHkCorridorEnemy::Sound(uint8_t a_u8Index) const
{
    return m_pSounds ? m_pSounds->GetKSound(a_u8Index) : nullptr;
}

void CKHkCorridorEnemy::PlaySoundOnNearestEnd(uint8_t a_u8Index, bool a_bLoop, float a_fPitch)
{
    if (CKSound* p = Sound(a_u8Index))
    {
        // Attached to the figure on the leader's side of the formation. Without a figure the sound
        // is still played, just not attached here.
        if (CSGLeaf* pFigure = m_aEnds[ComputeLeaderSide()].m_pFigure)
        {
            p->AttachToObject(pFigure);
        }
        p->SetLoop(a_bLoop);
        p->SetPitch(a_fPitch);
        p->Play(0.0f);
    }
}

void CKHkCorridorEnemy::PlaySoundAt(uint8_t a_u8Index, CVector3 const& a_vPoint, float a_fPitch)
{
    if (CKSound* p = Sound(a_u8Index))
    {
        p->SetPosition(a_vPoint);
        p->SetLoop(false);
        p->SetPitch(a_fPitch);
        p->Play(0.0f);
    }
}

void CKHkCorridorEnemy::StopSound(uint8_t a_u8Index)
{
    if (CKSound* p = Sound(a_u8Index))
    {
        if (p->IsActive())
        {
            p->Stop();
        }
    }
}

void CKHkCorridorEnemy::SleepVolume(IKBoundingVolume* a_pVolume)
{
    if (CKSrvCollision* p = HitsCollision(); p && a_pVolume)
    {
        p->AsleepForAllCollisions(a_pVolume);
    }
}

void CKHkCorridorEnemy::WakeVolume(IKBoundingVolume* a_pVolume)
{
    if (CKSrvCollision* p = HitsCollision(); p && a_pVolume)
    {
        p->AwakeForAllCollisions(a_pVolume);
    }
}

void CKHkCorridorEnemy::SleepAllVolumes()
{
    SleepVolume(m_pRoofVolume);
    SleepVolume(m_pBodyVolume);
    SleepVolume(m_pTopVolume);
    SleepVolume(m_aEnds[0].m_pSpearVolume);
    SleepVolume(m_aEnds[1].m_pSpearVolume);
}

void CKHkCorridorEnemy::SetMeshesActive(bool a_bActive)
{
    for (SEnd& e : m_aEnds)
    {
        if (e.m_pMesh)
        {
            e.m_pMesh->SetActive(a_bActive);
        }
    }
}

void CKHkCorridorEnemy::ShowLeaf(CSGLeaf* a_pLeaf, bool a_bShown)
{
    if (a_pLeaf)
    {
        a_pLeaf->m_ui32Flags = a_bShown ? a_pLeaf->m_ui32Flags & ~uint32_t(CSGLeaf::eFlagHidden)
                                        : a_pLeaf->m_ui32Flags | CSGLeaf::eFlagHidden;
    }
}

void CKHkCorridorEnemy::PlaceSpear(uint8_t a_u8End, float a_fHeight, float a_fZ)
{
    if (CSGLeaf* p = m_aEnds[a_u8End].m_pSpear)
    {
        CMatrix34 m(p->LocalMatrix());
        m.pos = {0.0f, a_fHeight, a_fZ};
        p->SetLocalMatrix(&m);
    }
}

void CKHkCorridorEnemy::EmitEffect(CParticlesNodeFx* a_pEffect, CVector3 const* a_pvPoints, unsigned a_uCount)
{
    if (!a_pEffect)
    {
        return;
    }
    // Points are queued first and the emitter is switched on after the loop, so one activation
    // serves the whole batch. A count of zero still activates it.
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        a_pEffect->AddPointToList(&a_pvPoints[i], nullptr);
    }
    a_pEffect->m_ui32Flags |= 0x80;
    a_pEffect->ActivateEmitter(true);
}

// ---- Collisions -------------------------------------------------------------------------------

void CKHkCorridorEnemy::UpdateCollisions()
{
    if (m_pBodyVolume)
    {
        for (ICollision* p = static_cast<ICollision*>(m_pBodyVolume->m_pCollisionResults); p; p = p->m_pNext)
        {
            IKBoundingVolume* pFirst = p->GetBoundingVolume1();
            IKBoundingVolume* pSecond = p->GetBoundingVolume2();
            // The body can be either volume of the pair, so the owner decides which one is ours
            // and which is the other's.
            bool const bFirstMine = pFirst && pFirst->m_pOwner == this;
            IKBoundingVolume* pMine = bFirstMine ? pFirst : pSecond;
            IKBoundingVolume* pOther = bFirstMine ? pSecond : pFirst;
            CVector3 const* pPoint = p->GetWorldContactPoint();
            if (pMine && pOther)
            {
                // Without a contact point the formation's own position is used; its projection is
                // 0, so ComputePointSide puts the hit at end 0.
                OnCollision(pOther, pMine, pPoint ? *pPoint : LocalPosition());
            }
            if (m_u8State == eStateDead)
            {
                break;  // the formation fell: its volumes are asleep
            }
        }
    }
    // Sweep of contacts that ended, run once the results have renewed their flags. A flag of 1 is
    // reset to 0; a flag still at 0 means the volume was not seen this time, so its pair is
    // removed and a later return counts as a new hit. Walking pointers to the links spares a
    // special case for the head.
    SLink** ppVolume = &m_pTouching;
    SLink** ppFlag = &m_pTouched;
    while (*ppVolume && *ppFlag)
    {
        if (!(*ppFlag)->m_uFlag)
        {
            SLink* pVolume = *ppVolume;
            SLink* pFlag = *ppFlag;
            *ppVolume = pVolume->m_pNext;
            *ppFlag = pFlag->m_pNext;
            FreeLink(pVolume);
            FreeLink(pFlag);
            continue;
        }
        (*ppFlag)->m_uFlag = 0;
        ppVolume = &(*ppVolume)->m_pNext;
        ppFlag = &(*ppFlag)->m_pNext;
    }
}

void CKHkCorridorEnemy::OnCollision(IKBoundingVolume const* a_pOther, IKBoundingVolume const* a_pMine,
                                   CVector3 const& a_vPoint)
{
    if (!a_pMine || a_pMine != m_pBodyVolume || !a_pOther)
    {
        return;
    }
    // 1. A volume that stays in contact counts once.
    for (SLink *pVolume = m_pTouching, *pFlag = m_pTouched; pVolume && pFlag;
         pVolume = pVolume->m_pNext, pFlag = pFlag->m_pNext)
    {
        if (pVolume->m_pPayload == a_pOther)
        {
            // Already touching: the renewed flag makes the sweep in UpdateCollisions keep the
            // pair, and no hit is counted.
            pFlag->m_uFlag = 1;
            return;
        }
    }
    // 2.
    SLink* pVolume = NewLink();
    SLink* pFlag = NewLink();
    // Both links or neither: if one list grew alone, volumes and flags would no longer pair up.
    // The contact is dropped whole and is tried again if it is reported again.
    if (!pVolume || !pFlag)
    {
        FreeLink(pVolume);
        FreeLink(pFlag);
        return;
    }
    pVolume->m_pPayload = a_pOther;
    pVolume->m_pNext = m_pTouching;
    m_pTouching = pVolume;
    // Starts at 1 so the new pair survives the sweep that follows in UpdateCollisions.
    pFlag->m_uFlag = 1;
    pFlag->m_pNext = m_pTouched;
    m_pTouched = pFlag;
    // 3.
    uint8_t const u8End = ComputePointSide(a_vPoint);
    float fWave = 0.0f;
    if (u8End == 0)
    {
        // One flag steers the whole wave list, so a hit at the other end also turns the older
        // waves round.
        m_u32Flags |= eLifeHitFromEnd0;
        // Wave positions use the original row numbers, not the distance from the present end 0.
        // With first row 2, last row 5 and a spacing of 1.5, a wave starts at 3 from end 0, or at
        // 6 * 1.5 = 9 from end 1.
        fWave = float(m_u8FirstRow) * m_Tuning.m_fRowSpacing;
    }
    else
    {
        m_u32Flags &= ~uint32_t(eLifeHitFromEnd0);
        fWave = float(m_u8LastRow + 1) * m_Tuning.m_fRowSpacing;
    }
    if (SLink* pWave = NewLink())
    {
        pWave->m_fPosition = fWave;
        pWave->m_pNext = m_pWaves;
        m_pWaves = pWave;
    }
    // 4.
    if (m_aEnds[u8End].m_u8Anim != eAnimEndAttack)
    {
        // An end in the middle of its attack keeps that animation, yet still takes the hit below.
        PlayEnd(u8End, eAnimHit, 0.0f, false);
    }
    // 5.
    m_fTiltSpeed += (1.0f - 2.0f * HitsRandom()) * m_Tuning.m_fTiltAngle * 10.0f;
    // 6.
    EmitEffect(m_pHitSparks, &a_vPoint, 1);
    // 7.
    float const v = m_Tuning.m_fHitPitchVariation;
    // Pitch varies evenly around 1: with v = 0.1 it runs from 1.1 (random 0) down to 0.9 (random
    // 1).
    PlaySoundAt(eSoundEndHit, a_vPoint, 1.0f + v - 2.0f * HitsRandom() * v);
    // 8.
    SHitRecord record;
    // The other volume's owner receives the record by pointer and can write to it; the strength is
    // read back afterwards. Without an owner the record's initial strength decides.
    record.m_pSender = this;
    if (a_pOther->m_pOwner)
    {
        a_pOther->m_pOwner->MessageProc(c_u16MsgHitOwner, &record);
    }
    SEnd& end = m_aEnds[u8End];
    // A strength of 255 does not wear the end down: it clears the remaining hits at once when the
    // leader has the potion power or is in a combo, and otherwise leaves the count alone. Other
    // strengths take off one hit, whatever their value, and the test for > 0 stops the count at
    // zero.
    if (record.m_u8Strength == 255)
    {
        if (IKLeaderPowerState::PotionPowerOn() || IKLeaderPowerState::LeaderUnderCombo())
        {
            end.m_u8Hits = 0;
        }
    }
    else if (end.m_u8Hits > 0)
    {
        --end.m_u8Hits;
    }
    // 9.
    if (end.m_u8Hits == 0)
    {
        // Comes last because it can move the node, empty the touch lists or end the formation, and
        // nothing after it here relies on them.
        DestroyRow(u8End, a_vPoint);
    }
}

// ---- Hit waves ----------------------------------------------------------------------------------

void CKHkCorridorEnemy::PropagateHit(IKTime* a_pTime)
{
    float const fStep = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    float const s = m_Tuning.m_fRowSpacing;
    float const fRange = m_Tuning.m_fHitWaveRange;
    bool const bToBack = (m_u32Flags & eLifeHitFromEnd0) != 0;
    float const fSpeed = std::isfinite(m_Tuning.m_fHitWaveSpeed) ? m_Tuning.m_fHitWaveSpeed : 0.0f;
    // 1.
    int const iFirst = m_u8FirstRow;
    int const iLast = m_u8LastRow;
    SLink** pp = &m_pWaves;
    while (*pp)
    {
        SLink* pWave = *pp;
        float const fOld = pWave->m_fPosition;
        pWave->m_fPosition += bToBack ? fSpeed * fStep : -fSpeed * fStep;
        if (s > 0.0f)
        {
            float const fLow = bToBack ? fOld : pWave->m_fPosition;
            float const fHigh = bToBack ? pWave->m_fPosition : fOld;
            // Rows whose index the wave passed this frame, clamped to the living ones.
            float const fFrom = std::fmax(float(iFirst), std::floor(fLow / s));
            // The row holding the old position counts as well as the one reached: with a spacing
            // of 2, a wave going up from 3 to 5 covers floor(1.5) = 1 to floor(2.5) = 2. Clamping
            // is done in floats, so a huge position is cut to the living rows before the
            // conversion to int.
            float const fTo = std::fmin(float(iLast), std::floor(fHigh / s));
            for (float fRow = fFrom; fRow <= fTo; fRow += 1.0f)
            {
                int const r = int(fRow);
                // Counted from the end that was hit, so the wave dies out along the column: with a
                // spacing of 2 and a range of 5, the first three rows (0, 2, 4) react and the
                // fourth (6) does not.
                float const fDistance = float(bToBack ? r - iFirst : iLast - r) * s;
                if (fDistance < fRange && uint32_t(r) < m_u32RowCount)
                {
                    PlayRow(uint8_t(r), eAnimHit, 0.0f, false);
                }
            }
        }
        // Negated comparisons make a position that is not a number count as gone too; with the
        // plain opposite test its link would stay in the list.
        bool const bGone = bToBack ? !(pWave->m_fPosition < float(iLast + 1) * s)
                                   : !(pWave->m_fPosition > float(iFirst) * s);
        if (bGone)
        {
            *pp = pWave->m_pNext;
            FreeLink(pWave);
            continue;
        }
        pp = &pWave->m_pNext;
    }
    // 2.
    if (m_pWaves)
    {
        float fFront = m_pWaves->m_fPosition;
        for (SLink* p = m_pWaves->m_pNext; p; p = p->m_pNext)
        {
            fFront = bToBack ? std::fmax(fFront, p->m_fPosition) : std::fmin(fFront, p->m_fPosition);
        }
        if (CKSound* pSound = Sound(eSoundEndHit))
        {
            CVector3 const vAt = KVec::AddScaled(LocalPosition(), ColumnAxis(), fFront);
            pSound->SetPosition(vAt);
        }
    }
    else
    {
        StopSound(eSoundEndHit);
    }
    // 3.
    uint8_t const u8Top = std::fabs(m_fTiltSpeed) > 0.01f ? eAnimWalk : eAnimIdle;
    // The top walks while the tilt is moving. PlayTop is called on a change alone, since it starts
    // the animation from time 0.
    if (m_u8TopAnim != u8Top)
    {
        PlayTop(u8Top);
    }
    // 4.
    SAction const* pAction = m_u8CurrentAction < m_u32ActionCount ? &m_pActions[m_u8CurrentAction] : nullptr;
    for (uint8_t e = 0; e < 2; ++e)
    {
        CAnimatedNode* pFigure = m_aEnds[e].m_pFigure;
        if (!pFigure)
        {
            continue;
        }
        float fAdvance = fStep;
        if (m_aEnds[e].m_u8Anim == eAnimWalk)
        {
            fAdvance *= SafeRatio(m_Tuning.m_fMoveSpeed, m_Tuning.m_fEndWalkAnimSpeed);
            float const fValue = pAction ? pAction->m_fValue : 0.0f;
            if ((e == 0 && fValue > 0.0f) || (e == 1 && fValue < 0.0f))
            {
                // The two ends face opposite ways, as SpawnFallen's vFacing shows, so for a
                // non-zero action value one of them walks backwards and its clock is run in
                // reverse.
                fAdvance = -fAdvance;
            }
        }
        pFigure->m_fTime += fAdvance;
    }
    // 5.
    for (int r = iFirst; r <= iLast && uint32_t(r) < m_u32RowCount; ++r)
    {
        CAnimatedNode* pRow = m_ppRows[r];
        if (!pRow)
        {
            continue;
        }
        pRow->m_fTime += fStep;
        if (m_pu8RowAnims[r] == eAnimHit)
        {
            // Rows between the struck end and this one. The hit pose fades with that distance:
            // with a spacing of 2 and a range of 10, the row 3 places in gets 1 - 6 / 10 = 0.4.
            // The clamp to 0.01 and 0.99 keeps both animations in the blend.
            float const d = float(bToBack ? r - iFirst : iLast - r);
            // No range: the hit pose stays all but whole.
            float fWeight = fRange > 0.0f ? 1.0f - d * s / fRange : 0.99f;
            fWeight = std::isfinite(fWeight) ? std::fmin(0.99f, std::fmax(0.01f, fWeight)) : 0.99f;
            pRow->BlendAnimationsManual(RowAnimation(eAnimHit), RowAnimation(eAnimIdle), pRow->m_fTime, pRow->m_fTime,
                                        fWeight);
        }
    }
    // 6.
    if (m_pTopObject)
    {
        m_pTopObject->m_fTime += m_aEnds[0].m_u8Anim == eAnimIdle && std::isfinite(m_Tuning.m_fTopAnimSpeedFactor)
                                     ? m_Tuning.m_fTopAnimSpeedFactor * fStep
                                     : fStep;
    }
}

// ---- Top object ---------------------------------------------------------------------------------

void CKHkCorridorEnemy::RunTiltSpring(float a_fStep)
{
    float e = m_fTiltAngle - m_fTiltTarget;
    if (!std::isfinite(e) || !std::isfinite(m_fTiltSpeed))
    {
        // Bad tuning: the tilt rests on its target rather than spinning on NaN.
        m_fTiltAngle = std::isfinite(m_fTiltTarget) ? m_fTiltTarget : 0.0f;
        m_fTiltSpeed = 0.0f;
        return;
    }
    // Wraps the error to within pi of zero so the spring takes the short way round. With a target
    // of 0, an angle of 6.0 gives 6.0 - 6.283 = -0.283, a small lean to the other side.
    e -= c_fHitsTwoPi * std::floor((e + c_fHitsPi) / c_fHitsTwoPi);
    // Both must be small, as an angle crossing its target at speed is not at rest. Snapping ends
    // the last tiny swings and lets PropagateHit return the top object to idle.
    if (std::fabs(e) <= 0.01f && std::fabs(m_fTiltSpeed) <= 0.01f)
    {
        m_fTiltAngle = m_fTiltTarget;
        m_fTiltSpeed = 0.0f;
        return;
    }
    // Spring pull plus damping. The speed is updated first and the angle then uses the new value;
    // with the old speed the swing would gain energy from step to step.
    m_fTiltSpeed += a_fStep * (-(m_Tuning.m_fTiltStiffness * e) - m_Tuning.m_fTiltDamping * m_fTiltSpeed);
    m_fTiltAngle += a_fStep * m_fTiltSpeed;
    if (!std::isfinite(m_fTiltAngle) || !std::isfinite(m_fTiltSpeed))
    {
        m_fTiltAngle = std::isfinite(m_fTiltTarget) ? m_fTiltTarget : 0.0f;
        m_fTiltSpeed = 0.0f;
        return;
    }
    m_fTiltAngle -= c_fHitsTwoPi * std::floor(m_fTiltAngle / c_fHitsTwoPi);
    // A tiny negative angle can round up to exactly two pi in the wrap above, which lies outside
    // the half-open range.
    if (m_fTiltAngle >= c_fHitsTwoPi)
    {
        m_fTiltAngle = 0.0f;
    }
}

void CKHkCorridorEnemy::UpdateTopBlockingObject(IKTime* a_pTime)
{
    if (m_u8State == eStateDead)
    {
        return;
    }
    float const fStep = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    // 1.
    m_Top.m_fSpeed = m_Tuning.m_fTopFollowSpeed;
    float fTarget = KVec::Dot(KVec::Sub(LeaderPosition(), LocalPosition()), ColumnAxis());
    float const fLow = m_Tuning.m_fTopMargin;
    float const fHigh = Length() - m_Tuning.m_fTopMargin;
    // The lower bound is applied last, so it wins when the formation is shorter than two margins:
    // a length of 3 and a margin of 2 give bounds of 1 and 2, and the target ends at 2.
    fTarget = fTarget > fHigh ? fHigh : fTarget;
    fTarget = fTarget < fLow ? fLow : fTarget;
    m_Top.m_fTarget = std::isfinite(fTarget) ? fTarget : m_Top.m_fCurrent;
    if (std::isfinite(m_Top.m_fSpeed) && m_Top.m_fSpeed >= 0.0f)
    {
        m_Top.UpdateCurrentValue(fStep);
    }
    // 2.
    float const fAhead = m_Top.m_fCurrent - m_Top.m_fTarget;
    if (fAhead > 0.01f)
    {
        m_fTiltTarget = m_Tuning.m_fTiltAngle;
    }
    else if (fAhead < -0.01f)
    {
        // The same lean to the other side, written as a positive angle: 0.3 becomes about 5.983,
        // which the spring's wrap treats as -0.3.
        m_fTiltTarget = c_fHitsTwoPi - m_Tuning.m_fTiltAngle;
    }
    else
    {
        m_fTiltTarget = 0.0f;
    }
    // 3.
    RunTiltSpring(fStep);
    // 4.
    if (m_pTopObject)
    {
        // Rebuilt from the angle each time, not turned further from the previous matrix, so
        // rounding does not build up.
        CMatrix34 m;
        m.right = {1, 0, 0};
        m.up = {0, 1, 0};
        m.at = {0, 0, 1};
        m.SetOrientationUniAxis(EMatrix34Axis(2), m_fTiltAngle);
        m.pos = {0.0f, 0.0f, m_Top.m_fCurrent};
        m_pTopObject->SetLocalMatrix(&m);
    }
    if (m_pTopVolume)
    {
        CMatrix34 m(m_pTopVolume->LocalMatrix());
        m.pos = {0.0f, m_Tuning.m_fTopHeight / 2.0f, m_Top.m_fCurrent};
        m_pTopVolume->SetLocalMatrix(&m);
    }
}

// ---- Hero hit properties ------------------------------------------------------------------------

void CKHkCorridorEnemy::AnswerHeroHit(SHeroHitProperties& a_rHit)
{
    CVector3 const vColumn = ColumnAxis();
    CVector3 const vHero = a_rHit.m_pHero ? a_rHit.m_pHero->m_vPosition : g_nullVector;
    float const z = KVec::Dot(KVec::Sub(vHero, WorldPosition()), vColumn);
    IKGrpEnemy* pGroup = IKHkEnemy::GetGroupEnemy();
    // The group's table fills the values; who was hit by what stays.
    IKHkHero* const pHero = a_rHit.m_pHero;
    IKBoundingVolume* const pVolume = a_rHit.m_pVolume;
    // The reaction bytes must be written after this call, which may overwrite them. Without a
    // group the values stay as they came in.
    auto fill = [&](uint8_t a_u8Index) {
        if (pGroup)
        {
            pGroup->GetHitProperties(a_u8Index, a_rHit);
            a_rHit.m_pHero = pHero;
            a_rHit.m_pVolume = pVolume;
        }
    };
    if (a_rHit.m_pVolume && a_rHit.m_pVolume == m_pTopVolume)
    {
        fill(m_u8TopHitProperties);
        a_rHit.m_u8Byte0 = m_u8TopHitReaction;
        a_rHit.m_u8Byte1 = 1;
        // Sets the speed instead of adding to it, so the kick does not depend on the present
        // swing: a tilt angle of 0.2 gives -1 for a hero beyond the margin and 1 otherwise.
        m_fTiltSpeed = m_Tuning.m_fTiltAngle * (z > m_Tuning.m_fTopMargin ? -5.0f : 5.0f);
        float const w = m_Tuning.m_fTopHitPitchVariation;
        PlaySoundAt(eSoundTopHit, vHero, 1.0f + w - 2.0f * HitsRandom() * w);
        SleepVolume(m_pTopVolume);
        // Read by UpdateBoundingPositionAndSize: its next pass clears the flag and leaves the
        // volume asleep, and the pass after that wakes it. The top object therefore cannot strike
        // again at once.
        m_u32Flags |= eLifeTopJustHit;
    }
    else
    {
        fill(m_u8EndHitProperties);
        a_rHit.m_u8Byte0 = m_u8EndHitReaction;
    }
    // One axis length from the hero, towards the inside of the column near end 0 and back towards
    // end 0 elsewhere: with a margin of 2, a hero at 1 gets 2 and a hero at 5 gets 4.
    a_rHit.m_vHitPosition = z <= m_Tuning.m_fTopMargin ? KVec::Add(vHero, vColumn) : KVec::Sub(vHero, vColumn);
}

// ---- Volumes and footprint ----------------------------------------------------------------------

void CKHkCorridorEnemy::UpdateBoundingPositionAndSize()
{
    // Half the width, as volumes take half extents: 6 soldiers 1.5 apart give 4.5.
    float const w = float(m_u8Soldiers) * m_Tuning.m_fFileSpacing / 2.0f;
    float const L = Length();
    float const fBody = m_Tuning.m_fBodyHeight / 2.0f;
    float const fTop = m_Tuning.m_fTopHeight / 2.0f;
    float const fReach = m_Tuning.m_fSpearReach;
    // The node's origin is at end 0, so a centre half a length along and half a height up makes
    // the box run from 0 to L and from 0 to the full body height.
    HitsPlaceVolume(m_pBodyVolume, CVector3(0, fBody, L / 2.0f), CVector3(w, fBody, L / 2.0f));
    HitsPlaceVolume(m_pTopVolume, CVector3(0, fTop, m_Top.m_fCurrent),
                    CVector3(w, fTop, m_Tuning.m_fTopLength / 2.0f));
    if (m_u32Flags & eLifeTopJustHit)
    {
        m_u32Flags &= ~uint32_t(eLifeTopJustHit);
    }
    else if (m_u8State != eStateDead && m_pTopVolume &&
             !(m_pTopVolume->m_ui8BVFlags & CKSrvCollision::c_u8FlagAwakeForPairs))
    {
        WakeVolume(m_pTopVolume);
    }
    for (SEnd& e : m_aEnds)
    {
        HitsPlaceVolume(e.m_pSpearVolume, CVector3(0, 0, fReach / 2.0f),
                        CVector3(w, m_Tuning.m_fSpearVolumeHeight / 2.0f, fReach / 2.0f));
    }
    HitsPlaceVolume(m_pRoofVolume, CVector3(0, fTop, (L - 2.0f * fReach) / 2.0f), CVector3(w, fTop, L / 2.0f));
}

void CKHkCorridorEnemy::UpdateDynamicPF(bool a_bActive)
{
    CKSrvPathFinding* pService = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
    // Stored before the service is looked for, so the point is current even when there is no graph
    // to mark.
    m_vPathPoint = LocalPosition();
    if (!pService)
    {
        return;
    }
    CPFPoint point{m_vPathPoint, m_i16PathNode};
    if (!pService->UpdateGraphNodeIndex(point))
    {
        return;
    }
    m_i16PathNode = point.m_i16NodeIndex;
    CKPFGraphNode* pNode = pService->GetNode(point.m_i16NodeIndex);
    if (!pNode)
    {
        return;  // past the service's nodes
    }
    float const w = float(m_u8Soldiers) * m_Tuning.m_fFileSpacing / 2.0f;
    CVector3 const vColumn = ColumnAxis();
    CVector3 const vWidth = WidthAxis();
    CVector3 const vEnd = KVec::AddScaled(m_vPathPoint, vColumn, Length());
    CVector3 const av[4] = {KVec::AddScaled(m_vPathPoint, vWidth, w), KVec::AddScaled(m_vPathPoint, vWidth, -w),
                            KVec::AddScaled(vEnd, vWidth, w), KVec::AddScaled(vEnd, vWidth, -w)};
    // The obstacle is an axis-aligned box while the formation may stand at an angle, so the box is
    // grown over all four corners. A diagonal formation marks more ground than it covers.
    CVector3 vMin = av[0];
    CVector3 vMax = av[0];
    for (CVector3 const& v : av)
    {
        vMin = CVector3(std::fmin(vMin.x, v.x), std::fmin(vMin.y, v.y), std::fmin(vMin.z, v.z));
        vMax = CVector3(std::fmax(vMax.x, v.x), std::fmax(vMax.y, v.y), std::fmax(vMax.z, v.z));
    }
    // The margin on both axes: a formation 4 wide and 6 long, running from the origin along z,
    // marks x from -1.9 to 1.9 and z from 0.1 to 5.9.
    vMin.x += 0.1f;
    vMin.z += 0.1f;
    vMax.x -= 0.1f;
    vMax.z -= 0.1f;
    if (!(vMin.x <= vMax.x) || !(vMin.z <= vMax.z))
    {
        return;  // a footprint thinner than its margins (or not a number) marks nothing
    }
    pNode->m_Area.SetDynamicObstacle(vMin, vMax, a_bActive);
}
