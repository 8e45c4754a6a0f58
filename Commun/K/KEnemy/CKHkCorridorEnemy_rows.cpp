// The corridor enemy's rows: felling one (soldiers and helmets thrown,
// bonuses dropped, soldiers jumping out into the squad, the formation
// shortened or dead), the animation switches the states share, and the
// geometry alpha of the fading top object.
#include <cmath>

#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "Commun/K/KEnemy/CKHkCorridorEnemy.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

namespace
{
float RowsRandom()
{
    return float(KRand() & 0xFFFF) / 65535.0f;
}

CAnimation* RowsEntry(CAnimationDictionary const* a_pDictionary, uint8_t a_u8Index)
{
    // Null stands for a missing dictionary, a missing table or an index past its end; PlayRow,
    // PlayEnd and PlayTop pass it on as it is.
    return a_pDictionary && a_pDictionary->m_ppAnimations && a_u8Index < a_pDictionary->m_u32Count
               ? a_pDictionary->m_ppAnimations[a_u8Index]
               : nullptr;
}

float RowsDuration(CAnimation const* a_pAnimation)
{
    // A missing animation, or one without a positive duration, counts as lasting 1, so random
    // start times still spread out.
    return a_pAnimation && a_pAnimation->duration > 0.0f ? a_pAnimation->duration : 1.0f;
}

// Whether the node's loop ends within the next step.
bool RowsLoopEnds(CAnimatedNode const* a_pNode, float a_fStep)
{
    float const d = a_pNode->GetCurrentAnimDuration();
    if (!(d > 0.0f) || !std::isfinite(a_pNode->m_fTime) || !std::isfinite(a_fStep))
    {
        return false;
    }
    // Compares the number of whole loops before and after the step. With a duration of 2, a time
    // of 3.9 and a step of 0.2, floor(1.95) = 1 becomes floor(2.05) = 2, so the loop ends.
    return std::floor((a_pNode->m_fTime + a_fStep) / d) != std::floor(a_pNode->m_fTime / d);
}
}  // namespace

// ---- Animations ------------------------------------------------------------------------------

CAnimation* CKHkCorridorEnemy::RowAnimation(uint8_t a_u8Index) const
{
    return RowsEntry(m_pRowAnimations, a_u8Index);
}

CAnimation* CKHkCorridorEnemy::EndAnimation(uint8_t a_u8Index) const
{
    return RowsEntry(m_pEndAnimations, a_u8Index);
}

CAnimation* CKHkCorridorEnemy::TopAnimation(uint8_t a_u8Index) const
{
    return RowsEntry(m_pTopAnimations, a_u8Index);
}

void CKHkCorridorEnemy::PlayRow(uint8_t a_u8Row, uint8_t a_u8Anim, float a_fTime, bool a_bBlend)
{
    if (a_u8Row >= m_u32RowCount)
    {
        return;
    }
    // Recorded even when the row has no node, because PropagateHit and the two switches below go
    // by this number to choose what to do.
    m_pu8RowAnims[a_u8Row] = a_u8Anim;
    if (CAnimatedNode* p = m_ppRows[a_u8Row])
    {
        if (a_bBlend)
        {
            p->BlendNextAnimation(RowAnimation(a_u8Anim), CAnimatedNode::eBlendFromFrozenPose, 0.1f, a_fTime);
        }
        else
        {
            p->SetNextAnimation(RowAnimation(a_u8Anim), a_fTime);
        }
    }
}

void CKHkCorridorEnemy::PlayEnd(uint8_t a_u8End, uint8_t a_u8Anim, float a_fTime, bool a_bBlend)
{
    m_aEnds[a_u8End].m_u8Anim = a_u8Anim;
    if (CAnimatedNode* p = m_aEnds[a_u8End].m_pFigure)
    {
        if (a_bBlend)
        {
            p->BlendNextAnimation(EndAnimation(a_u8Anim), CAnimatedNode::eBlendFromFrozenPose, 0.1f, a_fTime);
        }
        else
        {
            p->SetNextAnimation(EndAnimation(a_u8Anim), a_fTime);
        }
    }
}

void CKHkCorridorEnemy::PlayTop(uint8_t a_u8Anim)
{
    // Read before the number is overwritten: the first animation has nothing to blend from and is
    // set outright.
    bool const bBlend = m_u8TopAnim != eAnimNone;
    m_u8TopAnim = a_u8Anim;
    if (m_pTopObject)
    {
        if (bBlend)
        {
            m_pTopObject->BlendNextAnimation(TopAnimation(a_u8Anim), CAnimatedNode::eBlendFromPrevious, 0.1f, 0.0f);
        }
        else
        {
            m_pTopObject->SetNextAnimation(TopAnimation(a_u8Anim), 0.0f);
        }
    }
}

void CKHkCorridorEnemy::SetAnimIfNot(uint8_t a_u8Front, uint8_t a_u8Top, uint8_t a_u8Front2, uint8_t a_u8Top2)
{
    // The counter is wider than the row numbers: an 8-bit one would wrap and loop for ever with a
    // last row of 255.
    for (uint32_t r = m_u8FirstRow; r <= m_u8LastRow && r < m_u32RowCount; ++r)
    {
        uint8_t const u8Now = m_pu8RowAnims[r];
        if (u8Now == a_u8Top2 || u8Now == a_u8Top)
        {
            continue;
        }
        // A random start within the loop keeps the rows from moving in step. A row leaving the hit
        // pose, which PropagateHit blends by hand, is switched without a blend.
        float const fStart = RowsRandom() * RowsDuration(RowAnimation(a_u8Top2));
        PlayRow(uint8_t(r), a_u8Top2, fStart, u8Now != eAnimHit);
    }
    for (uint8_t e = 0; e < 2; ++e)
    {
        uint8_t const u8Now = m_aEnds[e].m_u8Anim;
        if (u8Now == a_u8Front || u8Now == a_u8Front2)
        {
            continue;
        }
        PlayEnd(e, a_u8Front2, RowsRandom() * RowsDuration(EndAnimation(a_u8Front2)), true);
    }
}

void CKHkCorridorEnemy::SetAnimIfCurrentEnds(float a_fStep, uint8_t a_u8Front, uint8_t a_u8Top)
{
    for (uint32_t r = m_u8FirstRow; r <= m_u8LastRow && r < m_u32RowCount; ++r)
    {
        CAnimatedNode const* p = m_ppRows[r];
        // A row changes just as its loop runs out, so the new animation can start at 0 without
        // cutting the old one short.
        if (p && RowsLoopEnds(p, a_fStep))
        {
            PlayRow(uint8_t(r), a_u8Top, 0.0f, m_pu8RowAnims[r] != eAnimHit);
        }
    }
    for (uint8_t e = 0; e < 2; ++e)
    {
        CAnimatedNode const* p = m_aEnds[e].m_pFigure;
        if (p && RowsLoopEnds(p, a_fStep))
        {
            PlayEnd(e, a_u8Front, 0.0f, true);
        }
    }
}

void CKHkCorridorEnemy::SetObjectAlpha(CNode* a_pNode, unsigned char a_u8Alpha)
{
    // The geometries keep their colours: only their alpha fades.
    KSetNodeGeometriesAlpha(a_pNode, a_u8Alpha);
}

// ---- Felling a row ------------------------------------------------------------------------------

float CKHkCorridorEnemy::ThrowSpeed(CVector3 const& a_vFrom, CVector3 const& a_vPoint, float a_fRandom) const
{
    STuning const& t = m_Tuning;
    CVector3 const d = KVec::Sub(a_vFrom, a_vPoint);
    // Squared distance, so the bonus falls off quickly away from the hit. With base 5, A 3, B 1,
    // factor 1 and random 0.5, a soldier at distance 1 gets 5 + 2 / 2 = 6, and one at distance 3
    // gets 5 + 2 / 10 = 5.2. A divisor of zero or less gives no bonus.
    float const fBelow = KVec::Dot(d, d) * t.m_fThrowDistanceFactor + t.m_fThrowBonusB;
    float const fBonus = fBelow > 0.0f ? (t.m_fThrowBonusA + t.m_fThrowBonusB) * a_fRandom / fBelow : 0.0f;
    float const fSpeed = t.m_fThrowBaseSpeed + fBonus;
    return std::isfinite(fSpeed) ? fSpeed : 0.0f;
}

int CKHkCorridorEnemy::DrawFallenFiles(uint8_t a_u8Soldiers, int a_iHitFile, int a_iHalf, int a_iCount,
                                       uint8_t* a_pu8Out)
{
    int iFound = 0;
    if (a_u8Soldiers < 2)
    {
        return 0;  // no file to draw from: (soldiers - 2) would draw outside the row
    }
    for (int n = 0; n < a_iCount; ++n)
    {
        // Eleven tries per soldier bound the search when few files are free, so fewer files than
        // asked for may come back; the caller must go by the returned count.
        for (int iTry = 0; iTry < 11; ++iTry)
        {
            // Scales a 16-bit random number without a division. With 8 soldiers, 6 * 65535 >> 16
            // is 5, so files 1 to 6 come out and the outermost two, 0 and 7, stay out.
            int const f = 1 + ((int(a_u8Soldiers) - 2) * int(KRand() & 0xFFFF) >> 16);
            // Files around the hit are refused too: in ThrowSoldiers those are the ones that shed
            // helmets and bonuses.
            bool bTaken = f >= a_u8Soldiers || (f >= a_iHitFile - a_iHalf && f <= a_iHitFile + a_iHalf);
            for (int i = 0; i < iFound && !bTaken; ++i)
            {
                bTaken = a_pu8Out[i] == f;
            }
            if (!bTaken)
            {
                a_pu8Out[iFound++] = uint8_t(f);
                break;
            }
        }
    }
    return iFound;
}

void CKHkCorridorEnemy::ThrowSoldiers(unsigned char a_u8End, CVector3 const& a_vPoint, int a_iHitFile, int a_iHalf)
{
    STuning const& t = m_Tuning;
    CVector3 const vColumn = ColumnAxis();
    CVector3 const vWidth = WidthAxis();
    CVector3 const vBase = LocalPosition();
    CSGLeaf const* pNode = GetSceneLeaf();
    CMatrix34 m = pNode ? CMatrix34(pNode->LocalMatrix()) : CMatrix34();
    m.pos = {0.0f, 0.0f, 0.0f};
    float const fAlong = a_u8End == 0 ? t.m_fRowSpacing / 2.0f : Length() - t.m_fRowSpacing / 2.0f;
    CKGrpBonus* pBonuses = CKGrpBonus::GetGameBonusGroup();
    for (int k = 0; k < m_u8Soldiers; ++k)
    {
        // Centres the files on the column: 4 soldiers at a spacing of 2 stand at -3, -1, 1 and 3.
        float const fAcross = (float(k) - float(m_u8Soldiers) / 2.0f + 0.5f) * t.m_fFileSpacing;
        CVector3 p = KVec::AddScaled(vBase, vWidth, fAcross);
        p = KVec::AddScaled(p, vColumn, fAlong);
        p.y += t.m_fBodyHeight;
        // 1. A soldier.
        float const r0 = RowsRandom();
        float const r1 = RowsRandom();
        float const r2 = RowsRandom();
        // Mostly upwards: the vertical part is 1 before normalizing and the two sideways parts lie
        // within the spread.
        CVector3 const vDirection =
            KVec::Normalized(CVector3((1.0f - 2.0f * r0) * t.m_fThrowSpread, 1.0f, (1.0f - 2.0f * r1) * t.m_fThrowSpread));
        float const fSpeed = ThrowSpeed(p, a_vPoint, r2);
        m_pSoldierProjectile->FireFrom(p, vDirection, fSpeed, nullptr, &m);
        // 2. Dust at its feet.
        CVector3 vDust = p;
        vDust.y -= t.m_fBodyHeight / 2.0f;
        if (m_pRowDust)
        {
            m_pRowDust->AddPointToList(&vDust, nullptr);
        }
        // 3. Helmets and bonuses near the hit file.
        if (k >= a_iHitFile - a_iHalf && k <= a_iHitFile + a_iHalf)
        {
            float const h0 = RowsRandom();
            float const h1 = RowsRandom();
            // Helmets lean inwards over the formation, forward along the column from end 0 and
            // backward from end 1, with a random drift to either side.
            CVector3 vHelmet = KVec::AddScaled(g_unitYVector, vColumn, (a_u8End == 0 ? 1.0f : -1.0f) * h0 * t.m_fThrowSpread);
            vHelmet = KVec::Normalized(KVec::AddScaled(vHelmet, vWidth, (1.0f - 2.0f * h1) * t.m_fThrowSpread));
            float fHelmet = fSpeed < t.m_fHelmetMinSpeed ? t.m_fHelmetMinSpeed : fSpeed;
            fHelmet = fHelmet > t.m_fHelmetMaxSpeed ? t.m_fHelmetMaxSpeed : fHelmet;
            m_pHelmetProjectile->FireFrom(p, vHelmet, fHelmet, nullptr, nullptr);
            if (pBonuses)
            {
                IKHkBonus* pBonus = pBonuses->SpawnBonus(2, p);
                // The cast gives null both for a failed spawn and for another kind of bonus, and
                // the launch is then skipped.
                if (auto* pBasic = dynamic_cast<CKHkBasicBonus*>(pBonus))
                {
                    pBasic->InitSpeedAndLanding(CVector3(0.0f, 3.0f, 0.0f), nullptr);
                }
            }
        }
    }
    if (m_pRowDust)
    {
        m_pRowDust->m_ui32Flags |= 0x80;
        m_pRowDust->ActivateEmitter(true);
    }
}

void CKHkCorridorEnemy::SpawnFallen(unsigned char a_u8End, int a_iHitFile, int a_iHalf)
{
    // The end meshes are inactive while the squad places its soldiers and come back after the
    // loop. When the last row falls, DestroyRow switches them off again, so that step has to
    // follow this call.
    SetMeshesActive(false);
    int const iSpread = int(m_u8MaxSpawns) - int(m_u8MinSpawns);
    // The upper bound is not reached when the two differ: 2 and 5 give 2 + (3 * 65535 >> 16) = 4
    // at most. Equal bounds give exactly that number.
    int const iCount = int(m_u8MinSpawns) + ((iSpread * int(KRand() & 0xFFFF)) >> 16);
    uint8_t au8Files[256];
    int const iFound = DrawFallenFiles(m_u8Soldiers, a_iHitFile, a_iHalf, iCount > 255 ? 255 : iCount, au8Files);
    STuning const& t = m_Tuning;
    CVector3 const vColumn = ColumnAxis();
    CVector3 const vWidth = WidthAxis();
    // Half a row inside the felled row's end; end 0's face along the column's
    // negative, end 1's along it.
    float const fAlong = a_u8End == 0 ? t.m_fRowSpacing / 2.0f : Length() - t.m_fRowSpacing / 2.0f;
    CVector3 const vFacing = KVec::Scale(vColumn, a_u8End == 0 ? -1.0f : 1.0f);
    for (int i = 0; i < iFound; ++i)
    {
        float const fAcross = (float(au8Files[i]) - float(m_u8Soldiers) / 2.0f + 0.5f) * t.m_fFileSpacing;
        CVector3 p = KVec::AddScaled(LocalPosition(), vColumn, fAlong);
        p = KVec::AddScaled(p, vWidth, fAcross);
        m_pSquad->ForcedSpawn(0, p, vFacing, false);
    }
    SetMeshesActive(true);
}

void CKHkCorridorEnemy::SecondVolley(unsigned char a_u8End, CVector3 const& a_vPoint)
{
    STuning const& t = m_Tuning;
    CVector3 const vColumn = ColumnAxis();
    CVector3 const vWidth = WidthAxis();
    CSGLeaf const* pNode = GetSceneLeaf();
    CMatrix34 m = pNode ? CMatrix34(pNode->LocalMatrix()) : CMatrix34();
    m.pos = {0.0f, 0.0f, 0.0f};
    m.Rotate(vWidth, a_u8End == 0 ? -90.0f : 90.0f);
    for (int k = 0; k < m_u8Soldiers; ++k)
    {
        CVector3 p = LocalPosition();
        p.y += t.m_fBodyHeight / 2.0f;
        p = KVec::AddScaled(p, vWidth, (float(k) - float(m_u8Soldiers) / 2.0f + 0.5f) * t.m_fFileSpacing);
        if (a_u8End == 1)
        {
            p = KVec::AddScaled(p, vColumn, Length());
        }
        float const r0 = RowsRandom();
        float const r1 = RowsRandom();
        float const r2 = RowsRandom();
        // Along the column the throw may go either way, across it within the spread, and the
        // vertical part is not negative, so the bodies leave level or upwards.
        CVector3 v = KVec::Scale(vColumn, 1.0f - 2.0f * r0);
        v = KVec::AddScaled(v, vWidth, (1.0f - 2.0f * r1) * t.m_fSecondVolleySpread);
        v = KVec::AddScaled(v, g_unitYVector, r2 * t.m_fSecondVolleySpread);
        m_pSoldierProjectile->FireFrom(p, KVec::Normalized(v), ThrowSpeed(p, a_vPoint, RowsRandom()), nullptr, &m);
    }
}

void CKHkCorridorEnemy::DestroyRow(unsigned char a_u8End, CVector3 const& a_vPoint)
{
    STuning const& t = m_Tuning;
    uint8_t const u8End = a_u8End ? 1 : 0;
    // 1. The file hit, and how far from it the helmets and bonuses fly.
    float const fAcross = SafeRatio(KVec::Dot(KVec::Sub(a_vPoint, LocalPosition()), WidthAxis()), t.m_fFileSpacing);
    // Turns the distance across the column into a file number: 6 soldiers at a spacing of 2, hit 3
    // to the width side, give 3 + 1.5 = 4.5, so file 4, whose centre is at 3.
    float const fHit = float(m_u8Soldiers) / 2.0f + fAcross;
    // Converting a float too large for an int is undefined, so the range is tested first. The
    // result may still lie outside the row; the window around it then covers fewer files or none.
    int const iHitFile = std::isfinite(fHit) && std::fabs(fHit) < 1e6f ? int(fHit) : 0;
    int const iHalf = m_u8BonusSpread / 2;
    // 2-4.
    if (m_pHelmetProjectile && m_pSoldierProjectile)
    {
        // The throws and spawns measure with Length and LocalPosition while the felled row still
        // counts, so they must run before the shortening below.
        ThrowSoldiers(u8End, a_vPoint, iHitFile, iHalf);
    }
    if (m_pSquad)
    {
        SpawnFallen(u8End, iHitFile, iHalf);
    }
    if (m_pSoldierProjectile)
    {
        SecondVolley(u8End, a_vPoint);
    }
    // 5. The last row: the formation falls.
    if (m_u8FirstRow >= m_u8LastRow)
    {
        PlaySoundAt(eSoundDestroyed, a_vPoint, 1.0f);
        // The footprint is worked out from the current position and length, so it is cleared while
        // both still describe the standing formation. The dead state set below stops
        // UpdateCollisions and keeps the top volume from being woken again.
        UpdateDynamicPF(false);
        SleepAllVolumes();
        SetMeshesActive(false);
        ShowLeaf(GetSceneLeaf(), false);
        ChangeState(eStateDead, nullptr);
        m_DeathTrigger.Activate();
        return;
    }
    // 6. Shortened at the end hit.
    PlaySoundAt(eSoundRowDestroyed, a_vPoint, 1.0f);
    float const s = t.m_fRowSpacing;
    auto shift = [](CSGLeaf* a_pLeaf, float a_fZ) {
        if (a_pLeaf)
        {
            CMatrix34 m(a_pLeaf->LocalMatrix());
            m.pos.z += a_fZ;
            a_pLeaf->SetLocalMatrix(&m);
        }
    };
    if (u8End == 0)
    {
        ShowLeaf(m_ppRows[m_u8FirstRow], false);
        if (CSGLeaf* pNode = GetSceneLeaf())
        {
            // The node steps one row forward; what it carries steps back, so
            // the rows stay where they stand in the world.
            CMatrix34 m(pNode->LocalMatrix());
            CVector3 const v = KVec::AddScaled(CVector3(m.pos), ColumnAxis(), s);
            m.pos = {v.x, v.y, v.z};
            pNode->SetLocalMatrix(&m);
        }
        ++m_u8FirstRow;
        // End 1 is shifted back to stay in place in the world. End 0's figure and spear are left
        // alone, so the node carries them forward to the new first row.
        shift(m_aEnds[1].m_pFigure, -s);
        shift(m_aEnds[1].m_pSpear, -s);
        // Starts from the row number already raised above, so the hidden row is left out of the
        // shift.
        for (uint32_t r = m_u8FirstRow; r <= m_u8LastRow && r < m_u32RowCount; ++r)
        {
            shift(m_ppRows[r], -s);
        }
        m_fOffset += s;
        // The top object's place is measured from the node's origin, which has just moved forward
        // by one row.
        m_Top.m_fCurrent -= s;
    }
    else
    {
        ShowLeaf(m_ppRows[m_u8LastRow], false);
        --m_u8LastRow;
        // The node does not move here, so the rows need no shift; end 1's figure and spear step
        // back to the new last row.
        shift(m_aEnds[1].m_pFigure, -s);
        shift(m_aEnds[1].m_pSpear, -s);
        shift(m_pTopObject, -s);
    }
    m_aEnds[u8End].m_u8Hits = m_u8HitsPerEnd;
    // Needs the new row numbers, since the body and roof volumes are sized from Length.
    UpdateBoundingPositionAndSize();
    // Forgetting the contacts makes a volume that is still touching count as a new hit when it is
    // next reported, this time against the shortened formation.
    ClearTouchList();
}
