// The potion stone: its record, its enabled state, the appearing and
// closing plays of its node, the potion bonus it puts out and takes back,
// and its electric arcs.
#include "Corlan2/K/KR5Meca/CKHkR5PotionStone.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceFx/Effects/IKFx.h"

K_REGISTER_CLASS(CKHkR5PotionStone, CKHkR5PotionStone::c_uClassType, CKHkR5PotionStone::c_uClassID, 1);
K_REGISTER_CLASS(CKR5PotionStoneCpnt, CKR5PotionStoneCpnt::c_uClassType, CKR5PotionStoneCpnt::c_uClassID, 1);

namespace
{
// Gives null when there is no yellow pages, no manager, or a manager of another class. The kind
// test comes before the cast because IKGameManager alone does not have the level potion that
// Update asks for.
CKR5GameManager* StoneGameManager()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent) ? static_cast<CKR5GameManager*>(pManager)
                                                                           : nullptr;
}

// An arc end's random weight: 1 down to -1 over the 16-bit draw (the product
// needs 33 bits).
float StoneArcWeight(uint32_t a_u32Random)
{
    // A draw of 0 gives 1, 0x8000 gives just under 0, and 0xFFFF gives 65535 * 65537 / 2^31,
    // almost 2, hence -1. The 64-bit product keeps draws from 0x8000 up from overflowing a signed
    // 32-bit integer.
    return 1.0f - float(double(int64_t(a_u32Random) * 65537) / 2147483648.0);
}
}  // namespace

// ---- Component ------------------------------------------------------------------

void CKR5PotionStoneCpnt::Destroy()
{
    IKMecaCpnt::Destroy();
    ArcData.Destroy();
}

// Only the level serialization carries a record; for the other types nothing is read and the load
// succeeds. The fields are read in the record's order, and the first failed read ends it with 0.
int CKR5PotionStoneCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KFileReadExact(a_pFile, &fActivationRadius, 4) && KFileReadExact(a_pFile, &fSpawnRatio, 4) &&
                   ArcData.Load(a_pFile, eSerializationLevel) == 1
               ? 1
               : 0;
}

// ---- Record -----------------------------------------------------------------------

void CKHkR5PotionStone::FreeArcs()
{
    // Deletes the array only and does not release effect nodes still held in it; Stop does that.
    // Pointer and count are cleared together, so the loops over ui8ArcCount find nothing
    // afterwards and a second call is harmless.
    delete[] aArcs;
    aArcs = nullptr;
    ui8ArcCount = 0;
}

void CKHkR5PotionStone::Destroy()
{
    IKHkMeca::Destroy();
    FreeArcs();
}

int CKHkR5PotionStone::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Arcs of an earlier load go first, since LoadOwnRecord overwrites aArcs without deleting it.
    FreeArcs();
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (!LoadOwnRecord(a_pFile))
    {
        // A record cut short may leave an array filled only in part, so it is dropped whole.
        FreeArcs();
        return 0;
    }
    pSpawnedBonus = nullptr;
    return 1;
}

// Reads the references, the trigger, then the arcs behind a one-byte count, and last the odds of
// the arc sound. The order is the record's layout and cannot be changed alone. On false the arcs
// may be half read; Load frees them.
bool CKHkR5PotionStone::LoadOwnRecord(IKFile* a_pFile)
{
    if (!KReadReferenceOfKind(a_pFile, pAnims, CAnimationDictionary::c_uIdent, false) ||
        !KReadReferenceOfKind(a_pFile, pSounds, CKSoundDictionaryID::c_uIdent, false) ||
        !KReadReference(a_pFile, pExtraRef) ||
        !KReadReferenceOfKind(a_pFile, pAnimatedNode, CAnimatedNode::c_uIdent, false) ||
        !KReadReferenceOfKind(a_pFile, pBoundingVolume, IKBoundingVolume::c_uIdent, false) ||
        !KReadReferenceOfKind(a_pFile, pStoneCpnt, CKR5PotionStoneCpnt::c_uIdent, false) ||
        SpawnTrigger.Load(a_pFile, eSerializationLevel) != 1)
    {
        return false;
    }
    uint8_t u8Count = 0;
    if (!KFileReadExact(a_pFile, &u8Count, 1))
    {
        return false;
    }
    if (u8Count != 0)
    {
        // Nothing is sized beyond what the bytes left can hold.
        if (!KFileHasBytesLeft(a_pFile, uint64_t(u8Count) * c_uArcRecordSize))
        {
            return false;
        }
        aArcs = new (std::nothrow) SStoneArc[u8Count];
        if (!aArcs)
        {
            return false;
        }
        // The count is set only once the array exists, so a failed allocation leaves count 0 with
        // a null pointer.
        ui8ArcCount = u8Count;
    }
    for (uint8_t i = 0; i < ui8ArcCount; ++i)
    {
        // Each arc takes 32 bytes: start (12), spread (4), pause (4), end (12). The node and the
        // timer are run-time state and are not in the record.
        SStoneArc& rArc = aArcs[i];
        if (!KFileReadExact(a_pFile, &rArc.vStart, 12) || !KFileReadExact(a_pFile, &rArc.fSpread, 4) ||
            !KFileReadExact(a_pFile, &rArc.fPause, 4) || !KFileReadExact(a_pFile, &rArc.vEnd, 12))
        {
            return false;
        }
    }
    return KFileReadExact(a_pFile, &ui8ArcSoundOdds, 1);
}

int CKHkR5PotionStone::PostLoad(ESerializationType a_eType)
{
    int const iBase = IKHkMeca::PostLoad(a_eType);
    SpawnTrigger.PostLoad(a_eType);
    return iBase;
}

// ---- Enabled state ---------------------------------------------------------------

void CKHkR5PotionStone::SetEnabled(bool a_bEnabled)
{
    m_u32Flags = a_bEnabled ? m_u32Flags | c_u32FlagEnabled : m_u32Flags & ~c_u32FlagEnabled;
}

void CKHkR5PotionStone::TakeBonusBack()
{
    // A caught bonus is its catch's to take away: the pool may already have
    // handed it out again elsewhere.
    if (pSpawnedBonus && !pSpawnedBonus->IsCatched())
    {
        pSpawnedBonus->Despawn();
    }
    pSpawnedBonus = nullptr;
}

unsigned CKHkR5PotionStone::MessageProc(unsigned short a_u16Id, void* a_pData)
{
    // The base class sees each message first, and its answers 2 and 3 end the handling here. Its
    // other answers do not stop the stone's own two messages.
    unsigned const uBase = IKHkMeca::MessageProc(a_u16Id, a_pData);
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    if (a_u16Id == c_u16Enable && a_pData)
    {
        SetEnabled(*static_cast<uint8_t const*>(a_pData) != 0);
        // Enabling also takes a bonus back, so that the next appearance puts a new one out.
        TakeBonusBack();
        return 0;
    }
    if (a_u16Id == c_u16GameState && a_pData)
    {
        // The data is two 32-bit words, the kind and its value. The value says disabled, so 0
        // enables the stone. Another kind changes nothing but is still answered with 0.
        uint32_t au32[2];
        std::memcpy(au32, a_pData, sizeof au32);
        if (au32[0] == c_u32GameStateDisabled)
        {
            SetEnabled(au32[1] == 0);
        }
        return 0;
    }
    return uBase == 0 ? 0 : 1;
}

void CKHkR5PotionStone::SetDefaultState(bool)
{
    SetEnabled((m_u32Flags & c_u32FlagDefaultEnabled) != 0);
}

// The direct form of the game state message, with the same inverted value. Returns 1 only when the
// state was of the stone's kind and applied. Unlike the enable message, it leaves a bonus that is
// out where it is.
int CKHkR5PotionStone::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStateDisabled)
    {
        return 0;
    }
    SetEnabled(a_pState->m_u32Value == 0);
    return 1;
}

int CKHkR5PotionStone::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    int const iBase = IKHkMeca::GetInfo(a_pInfo, a_eType);
    return iBase == 0 || iBase == 2 ? iBase : 1;
}

// ---- Life ----------------------------------------------------------------------------

void CKHkR5PotionStone::ResetAnimation()
{
    // The bonus is only forgotten here, not despawned; TakeBonusBack is the one that despawns.
    pSpawnedBonus = nullptr;
    ui8CurrentAnim = 0;
    ui8RequestedAnim = 0;
    if (pAnimatedNode)
    {
        pAnimatedNode->SetNextAnimation(Animation(0), 0.0f);
    }
}

void CKHkR5PotionStone::Start()
{
    IKHkMeca::Start();
    AsleepBV();
}

void CKHkR5PotionStone::Restart()
{
    IKHkMeca::Restart();
    AsleepBV();
    // With the sector not loaded the node is left alone; SectorNowValid does the same reset when
    // the sector comes in.
    if (!(m_u32Flags & eLifeSectorNotLoaded))
    {
        ResetAnimation();
    }
}

void CKHkR5PotionStone::Stop()
{
    IKHkMeca::Stop();
    for (uint8_t i = 0; i < ui8ArcCount; ++i)
    {
        SStoneArc& rArc = aArcs[i];
        if (rArc.pArcNode)
        {
            // The effect is released under the same owner, this, that it was started with. The
            // timer goes back to 0, so after a restart each arc waits its full pause again.
            rArc.pArcNode->ReleaseFx(this);
            rArc.pArcNode = nullptr;
        }
        rArc.fTimer = 0.0f;
    }
}

void CKHkR5PotionStone::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    ResetAnimation();
    if (CSGLeaf* pLeaf = GetSceneLeaf())
    {
        pLeaf->m_ui32Flags &= ~CSGLeaf::eFlagHidden;
    }
    if (pAnimatedNode)
    {
        // The animated node stays hidden until UpdateAnim starts animation 1; the stone's own leaf
        // is the one shown at rest.
        pAnimatedNode->m_ui32Flags |= CSGLeaf::eFlagHidden;
    }
}

void CKHkR5PotionStone::SectorNowInvalid()
{
    IKHkMeca::SectorNowInvalid();
    TakeBonusBack();
}

// ---- Services ----------------------------------------------------------------------

void CKHkR5PotionStone::RequestSound(uint8_t a_u8Sound)
{
    if (CKSound* pSound = pSounds ? pSounds->GetKSound(a_u8Sound) : nullptr)
    {
        pSound->Play(0.0f);
    }
}

void CKHkR5PotionStone::AwakeBV()
{
    CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
    if (pCollision && pBoundingVolume)
    {
        pCollision->AwakeForAllCollisions(pBoundingVolume);
    }
}

void CKHkR5PotionStone::AsleepBV()
{
    CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
    if (pCollision && pBoundingVolume)
    {
        pCollision->AsleepForAllCollisions(pBoundingVolume);
    }
}

CVector3 CKHkR5PotionStone::Position() const
{
    CSGLeaf* pLeaf = GetSceneLeaf();
    return pLeaf ? CVector3(pLeaf->WorldMatrix().pos) : CVector3();
}

CAnimation* CKHkR5PotionStone::Animation(uint8_t a_u8Index) const
{
    return pAnims && pAnims->m_ppAnimations && a_u8Index < pAnims->m_u32Count ? pAnims->m_ppAnimations[a_u8Index]
                                                                                 : nullptr;
}

// ---- Animation -----------------------------------------------------------------------

bool CKHkR5PotionStone::IsCurrentAnimFinished(float a_fStep) const
{
    // Tells whether a step would carry the current cycle past its end, or past its start when the
    // step is negative. With a duration of 2 and a time of 3.9, the time within the cycle is 1.9,
    // so a step of 0.2 finishes it. At 2.1 it is 0.1, so a step of -0.2 does. Without an animation
    // nothing ever finishes.
    if (!pAnimatedNode || !pAnimatedNode->m_pNextAnimation)
    {
        return false;
    }
    float const fDuration = pAnimatedNode->GetCurrentAnimDuration();
    if (!(fDuration > 0.0f))
    {
        return true;  // a cycle of no length is over at once (and must not divide)
    }
    float const fTime = pAnimatedNode->m_fTime;
    float const fWithin = fTime - std::trunc(fTime / fDuration) * fDuration;
    return a_fStep < 0.0f ? fWithin + a_fStep < 0.0f : fWithin + a_fStep >= fDuration;
}

float CKHkR5PotionStone::CycleTime(bool a_bClosing) const
{
    // With a duration of 2 and a time of 2, this gives 0 when opening and 2 when closing; at 2.5
    // both give 0.5. Without the closing case, UpdateDespawning would read 0 on the first closing
    // frame and take the bonus back at once.
    if (!pAnimatedNode || !pAnimatedNode->m_pNextAnimation)
    {
        return 0.0f;
    }
    float const fDuration = pAnimatedNode->GetCurrentAnimDuration();
    if (!(fDuration > 0.0f))
    {
        return 0.0f;
    }
    float const fTime = pAnimatedNode->m_fTime;
    float const fWithin = fTime - std::trunc(fTime / fDuration) * fDuration;
    // Animation 1 starts one duration in: forwards that is the start of the
    // cycle, backwards its end.
    return a_bClosing && fWithin == 0.0f && fTime > 0.0f ? fDuration : fWithin;
}

void CKHkR5PotionStone::UpdateSpawning()
{
    // One bonus at a time: while one is held, caught or not, no new play is asked for, and a
    // running one goes on to its end in UpdateAnim.
    if (pSpawnedBonus)
    {
        return;
    }
    ui8RequestedAnim = 1;
    if (ui8CurrentAnim != 1 || !pStoneCpnt || !pAnimatedNode)
    {
        return;
    }
    // The bonus comes out partway through the play: with a ratio of 0.5 and a duration of 2, once
    // the cycle is past 1. If no bonus is given, the pointer stays null and a later frame tries
    // again, so the trigger and the sound go only with a real bonus.
    if (CycleTime(false) > pStoneCpnt->fSpawnRatio * pAnimatedNode->GetCurrentAnimDuration())
    {
        CKGrpBonus* pBonuses = CKGrpBonus::GetGameBonusGroup();
        pSpawnedBonus = pBonuses ? pBonuses->SpawnBonus(c_u32PotionBonusKind, Position()) : nullptr;
        if (pSpawnedBonus)
        {
            SpawnTrigger.Activate();
            RequestSound(eSoundBonusOut);
        }
    }
}

void CKHkR5PotionStone::UpdateDespawning()
{
    // Without a bonus there is nothing to close, so an appearance already under way is not turned
    // back.
    if (!pSpawnedBonus)
    {
        return;
    }
    // Closing is animation 1 played backwards, so it is requested again if it had ended.
    // UpdateAnim switches to it later in the frame, and the test below waits until it is current.
    ui8RequestedAnim = 1;
    StopSpawning();
    if (ui8CurrentAnim != 1 || !pStoneCpnt || !pAnimatedNode)
    {
        return;
    }
    // The mirror of the spawning test: going backwards, the bonus leaves when the cycle falls
    // below the same point it came out at, below 1 for a ratio of 0.5 and a duration of 2.
    if (pStoneCpnt->fSpawnRatio * pAnimatedNode->GetCurrentAnimDuration() > CycleTime(true))
    {
        TakeBonusBack();
    }
}

void CKHkR5PotionStone::UpdateAnim(float a_fStep)
{
    // A change of animation takes the whole frame: the step is not applied until the next one. The
    // requests made by the spawning and despawning updates take effect here.
    if (ui8RequestedAnim != ui8CurrentAnim)
    {
        ui8CurrentAnim = ui8RequestedAnim;
        CAnimation* pAnimation = Animation(ui8CurrentAnim);
        if (pAnimatedNode)
        {
            pAnimatedNode->SetNextAnimation(pAnimation, 0.0f);
        }
        if (ui8CurrentAnim == 1)
        {
            RequestSound(eSoundAppear);
            AwakeBV();
            if (pAnimatedNode && pAnimation)
            {
                // One duration ahead shows the same pose but leaves room to play backwards from
                // the very start, which CycleTime relies on.
                pAnimatedNode->m_fTime += pAnimatedNode->GetCurrentAnimDuration();
            }
        }
    }
    else if (IsClosing())
    {
        if (pAnimatedNode)
        {
            pAnimatedNode->m_fTime -= a_fStep;
        }
        // The time has already moved back, so this asks whether the next step would cross the
        // start, and the play ends before it wraps round to the end of the cycle.
        if (IsCurrentAnimFinished(-a_fStep))
        {
            m_u32Flags &= ~c_u32FlagClosing;
            ui8RequestedAnim = 0;
            AsleepBV();
        }
    }
    else
    {
        if (ui8CurrentAnim == 1 && IsCurrentAnimFinished(a_fStep))
        {
            ui8RequestedAnim = 0;
            AsleepBV();
        }
        if (pAnimatedNode)
        {
            pAnimatedNode->m_fTime += a_fStep;
        }
    }
    if (pAnimatedNode)
    {
        // Set each frame from the current animation, so the node shows only during animation 1.
        pAnimatedNode->m_ui32Flags = ui8CurrentAnim == 1 ? pAnimatedNode->m_ui32Flags & ~CSGLeaf::eFlagHidden
                                                         : pAnimatedNode->m_ui32Flags | CSGLeaf::eFlagHidden;
    }
}

// ---- Arcs -------------------------------------------------------------------------------

void CKHkR5PotionStone::UpdateElectricArcsEffect(float a_fStep)
{
    CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr;
    for (uint8_t i = 0; i < ui8ArcCount; ++i)
    {
        SStoneArc& rArc = aArcs[i];
        // Each arc place either holds a running effect or counts its pause; the timer stands still
        // while an effect runs.
        if (!rArc.pArcNode && rArc.fTimer > rArc.fPause)
        {
            // With no free node the place waits, its timer held.
            rArc.pArcNode = pService && pStoneCpnt ? pService->StartReservedEffect(&pStoneCpnt->ArcData, this) : nullptr;
            if (rArc.pArcNode)
            {
                rArc.bFollowHero = 0;
                // The sound plays about once in ui8ArcSoundOdds arcs: with 4, only draws below
                // 16384 of 65536 pass. With 0 or 1 every draw passes.
                if ((KRand() & 0xFFFF) * uint32_t(ui8ArcSoundOdds) < 65536u)
                {
                    RequestSound(eSoundArc);
                }
                float const f1 = StoneArcWeight(KRand() & 0xFFFF);
                float const f2 = StoneArcWeight(KRand() & 0xFFFF);
                CSGLeaf* pLeaf = GetSceneLeaf();
                CVector3 const vRight = pLeaf ? CVector3(pLeaf->WorldMatrix().right) : CVector3();
                CVector3 const vAt = pLeaf ? CVector3(pLeaf->WorldMatrix().at) : CVector3();
                // A random direction in the plane of the leaf's right and at axes. Normalizing it
                // puts the arc's end at fSpread from vEnd whatever the weights; the start does not
                // move.
                CVector3 const vU = KVec::Normalized(KVec::Add(KVec::Scale(vRight, f2), KVec::Scale(vAt, f1)));
                if (rArc.pArcNode->IsKindOfClass(CKElectricArcNodeFx::c_uIdent))
                {
                    static_cast<CKElectricArcNodeFx*>(rArc.pArcNode)
                        ->SetArcPositions(rArc.vStart, KVec::AddScaled(rArc.vEnd, vU, rArc.fSpread), this);
                }
            }
        }
        else if (!rArc.pArcNode)
        {
            rArc.fTimer += a_fStep;
        }
        if (rArc.pArcNode && (rArc.pArcNode->m_u8State & IKFx::eStateStopped))
        {
            // A stopped effect is given up at once and the pause starts over from 0.
            rArc.pArcNode->UnLockFx(this);
            rArc.pArcNode = nullptr;
            rArc.fTimer = 0.0f;
        }
    }
}

// ---- Frame -------------------------------------------------------------------------------

void CKHkR5PotionStone::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    CKR5GameManager* pManager = StoneGameManager();
    IKR5LevelPotion* pPotion = pManager ? pManager->GetLevelPotion() : nullptr;
    // Without a level potion, or while disabled, the stone freezes as it is: animation, arcs and
    // bonus all wait.
    if (!pPotion || !IsEnabled())
    {
        return;
    }
    float const fStep = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    IKGrpHero* pHeroes = pManager->GetHeroGroup();
    IKHkHero* pCorlan = pHeroes ? pHeroes->ExtGetHero(0) : nullptr;
    bool bInRange = false;
    if (pCorlan && pStoneCpnt)
    {
        CVector3 const d = KVec::Sub(pCorlan->ExtGetPos(), Position());
        // Squared distances avoid a root: a radius of 3 is in range while the squared distance is
        // below 9.
        bInRange = pStoneCpnt->fActivationRadius * pStoneCpnt->fActivationRadius > KVec::Dot(d, d);
    }
    // A caught bonus keeps the stone on this branch even out of range. UpdateSpawning then does
    // nothing, as the pointer is still set, so no second bonus appears until the pointer is
    // cleared, for instance by the enable message or by UpdateDespawning once no potion can be
    // activated.
    if (pPotion->IsAPotionActivable() && pCorlan && pCorlan->ExtIsLeader() &&
        (bInRange || (pSpawnedBonus && pSpawnedBonus->IsCatched())))
    {
        UpdateSpawning();
        UpdateElectricArcsEffect(fStep);
    }
    else
    {
        UpdateDespawning();
    }
    // Last, so that the animation requested above starts in this same frame.
    UpdateAnim(fStep);
}
