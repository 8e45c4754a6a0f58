// The corridor enemy's level data, its script of actions, its five states,
// its frame and its lifecycle; the component's data and both factory rows.
#include "Commun/K/KEnemy/CKHkCorridorEnemy.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Commun/K/KGameManager/IKLeaderPowerState.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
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
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

namespace
{
constexpr float c_fCorridorPi = 3.14159265f;

// A null clock gives a step of zero, so a state handler called without one stands still instead of
// crashing.
float CorridorStep(IKTime* a_pTime)
{
    return a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
}

float CorridorRandom()
{
    // The low 16 bits over 65535 give 0 to 1, both ends included; the callers' 1.1 - 0.2 * r
    // therefore runs from 1.1 down to 0.9.
    return float(KRand() & 0xFFFF) / 65535.0f;
}

// Whether the selector (0 end 1, 1 end 0, 2 both) chooses the end.
bool CorridorChoosesEnd(uint8_t a_u8Selector, uint8_t a_u8End)
{
    // A selector outside 0 to 2 chooses neither end: with 3, both comparisons fail.
    return a_u8Selector == 2 || (a_u8End == 1 ? a_u8Selector == 0 : a_u8Selector == 1);
}

// Crossed within this frame's step: before it the timer was below the mark.
bool CorridorCrossed(float a_fTimer, float a_fStep, float a_fMark)
{
    // True on a single frame per crossing. With a mark of 0.5 and steps of 0.05, a timer of 0.52
    // was 0.47 before and counts; at 0.57 it was already 0.52 and does not.
    return a_fTimer >= a_fMark && a_fTimer - a_fStep < a_fMark;
}
}  // namespace

// ---- Component -------------------------------------------------------------------------

int CKCorridorEnemyCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // The effects are part of the level data alone; the other passes succeed without reading a
    // byte.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The four links go into locals first and reach the members after the last one has been read,
    // so a failure halfway leaves the component's links unchanged. The array order is the file
    // order.
    CParticlesNodeFx* ap[4] = {};
    for (CParticlesNodeFx*& p : ap)
    {
        if (!KReadTypedReference(a_pFile, p, CParticlesNodeFx::c_uIdent))
        {
            return 0;
        }
    }
    m_pRowDust = ap[0];
    m_pHitSparks = ap[1];
    m_pWalkingDust = ap[2];
    m_pAttackDust = ap[3];
    return 1;
}

K_REGISTER_CLASS(CKCorridorEnemyCpnt, CKCorridorEnemyCpnt::c_uClassType, CKCorridorEnemyCpnt::c_uClassID, 1);

// ---- Construction and data ---------------------------------------------------------------

CKHkCorridorEnemy::CKHkCorridorEnemy()
{
    // Update and ChangeState call the handlers through this table, indexed by the state's value. A
    // new state below eStateCount needs its entry here, or the call goes through an unset pointer.
    m_apStates[eStateWait] = &CKHkCorridorEnemy::WaitState;
    m_apStates[eStateMove] = &CKHkCorridorEnemy::MoveState;
    m_apStates[eStateStartAttack] = &CKHkCorridorEnemy::StartAttackState;
    m_apStates[eStateEndAttack] = &CKHkCorridorEnemy::EndAttackState;
    m_apStates[eStateDead] = &CKHkCorridorEnemy::DeadState;
}

CKHkCorridorEnemy::~CKHkCorridorEnemy()
{
    ClearTouchList();
    ClearWaves();
    FreeArrays();
}

// Releases the arrays this object owns; the nodes the row array points to are not deleted.
// Pointers and counts are cleared with them, so a second call (Destroy, then the destructor) does
// nothing more, and loops over rows or actions find none.
void CKHkCorridorEnemy::FreeArrays()
{
    delete[] m_ppRows;
    delete[] m_pu8RowAnims;
    delete[] m_pActions;
    m_ppRows = nullptr;
    m_pu8RowAnims = nullptr;
    m_pActions = nullptr;
    m_u32RowCount = m_u32ActionCount = 0;
    m_u32RowCapacity = m_u32ActionCapacity = 10;
}

void CKHkCorridorEnemy::Destroy()
{
    FreeArrays();
}

// Reads the record strictly in file order, blocks 1 to 10. Each failure after the base class has
// loaded leaves through the fail lambda, which frees the arrays and returns 0; the plain members
// keep whatever was read up to then.
int CKHkCorridorEnemy::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKHook::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // A second load on the same object must drop the arrays of the first before new ones are
    // allocated below.
    FreeArrays();
    auto fail = [this]() {
        FreeArrays();
        return 0;
    };
    // 1-2: the eleven links and the component, each of its own class.
    if (!KReadTypedReference(a_pFile, m_pRowAnimations, CAnimationDictionary::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pEndAnimations, CAnimationDictionary::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pTopAnimations, CAnimationDictionary::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pTopObject, CAnimatedNode::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pTopVolume, IKBoundingVolume::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pBodyVolume, IKBoundingVolume::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pRoofVolume, IKBoundingVolume::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pSquad, c_uSquadIdent) ||
        !KReadTypedReference(a_pFile, m_pSoldierProjectile, c_uProjectileTypeIdent) ||
        !KReadTypedReference(a_pFile, m_pHelmetProjectile, c_uProjectileTypeIdent) ||
        !KReadTypedReference(a_pFile, m_pComponent, CKCorridorEnemyCpnt::c_uIdent))
    {
        return fail();
    }
    // 3-5.
    uint8_t au8Bytes[9];
    // The tuning block is read in one piece straight into STuning, so the order, types and size of
    // its members are the file's layout; a member added or moved there shifts everything read
    // after it.
    if (!KFileReadExact(a_pFile, &m_Tuning, sizeof(STuning)) || !KFileReadExact(a_pFile, &m_fEndAttackDelay, 4) ||
        !KFileReadExact(a_pFile, au8Bytes, 9))
    {
        return fail();
    }
    m_u8Soldiers = au8Bytes[0];
    m_u8HitsPerEnd = au8Bytes[1];
    m_u8EndHitReaction = au8Bytes[2];
    m_u8EndHitProperties = au8Bytes[3];
    m_u8TopHitReaction = au8Bytes[4];
    m_u8TopHitProperties = au8Bytes[5];
    m_u8BonusSpread = au8Bytes[6];
    m_u8MinSpawns = au8Bytes[7];
    m_u8MaxSpawns = au8Bytes[8];
    // 6.
    if (m_DeathTrigger.Load(a_pFile, a_eType) != 1)
    {
        return fail();
    }
    // 7. The rows: at least one (the last row index must mean a row), at most
    // what a u8 row index reaches.
    uint32_t u32Rows = 0;
    // The count is held against the bytes left before anything is allocated, so a damaged file
    // cannot ask for a huge array.
    if (!KFileReadExact(a_pFile, &u32Rows, 4) || u32Rows == 0 || u32Rows > c_u32MaxRows ||
        !KReferencesFit(a_pFile, u32Rows))
    {
        return fail();
    }
    // The nothrow form gives null instead of an exception, and the trailing parentheses clear the
    // row pointers. Both arrays are stored in members before the test, so when one allocation
    // fails FreeArrays releases the other.
    m_ppRows = new (std::nothrow) CAnimatedNode*[u32Rows]();
    m_pu8RowAnims = new (std::nothrow) uint8_t[u32Rows];
    if (!m_ppRows || !m_pu8RowAnims)
    {
        return fail();
    }
    // No row has an animation yet; new[] alone would leave these bytes undefined.
    std::memset(m_pu8RowAnims, eAnimNone, u32Rows);
    m_u32RowCapacity = m_u32RowCount = u32Rows;
    for (uint32_t i = 0; i < u32Rows; ++i)
    {
        if (!KReadTypedReference(a_pFile, m_ppRows[i], CAnimatedNode::c_uIdent))
        {
            return fail();
        }
    }
    // 8.
    for (SEnd& e : m_aEnds)
    {
        // Index 0 is the front end, at the column's origin, and index 1 the back end, one column
        // length further; the file holds them in that order.
        if (!KReadTypedReference(a_pFile, e.m_pFigure, CAnimatedNode::c_uIdent) ||
            !KReadTypedReference(a_pFile, e.m_pSpear, CNode::c_uIdent) ||
            !KReadTypedReference(a_pFile, e.m_pSpearVolume, IKBoundingVolume::c_uIdent) ||
            !KReadTypedReference(a_pFile, e.m_pMesh, ICollisionMesh::c_uIdent))
        {
            return fail();
        }
    }
    // 9. An empty script would leave the state engine nothing to run.
    uint32_t u32Actions = 0;
    // An action takes 6 bytes: kind, selector and a 4-byte float. The 6ull makes the product
    // 64-bit, so even a count of 0xFFFFFFFF gives 25769803770 and cannot wrap to a small number
    // that passes.
    if (!KFileReadExact(a_pFile, &u32Actions, 4) || u32Actions == 0 || !KFileHasBytesLeft(a_pFile, 6ull * u32Actions))
    {
        return fail();
    }
    m_pActions = new (std::nothrow) SAction[u32Actions];
    if (!m_pActions)
    {
        return fail();
    }
    m_u32ActionCapacity = m_u32ActionCount = u32Actions;
    for (uint32_t i = 0; i < u32Actions; ++i)
    {
        // Read as bytes and not into SAction, whose padding need not match the file. The float
        // starts at byte 2, which is not aligned for it, hence the memcpy below.
        uint8_t au8Record[6];
        if (!KFileReadExact(a_pFile, au8Record, 6))
        {
            return fail();
        }
        m_pActions[i].m_u8Kind = au8Record[0];
        m_pActions[i].m_u8Selector = au8Record[1];
        std::memcpy(&m_pActions[i].m_fValue, au8Record + 2, 4);
    }
    // 10.
    if (!KFileReadExact(a_pFile, &m_vBasePosition, 12))
    {
        return fail();
    }
    // The script is not entered yet; ReInitSectorizedData picks the first state from action 0.
    m_u8State = eStateNone;
    return 1;
}

int CKHkCorridorEnemy::PostLoad(ESerializationType a_eType)
{
    // Every pass outside the range from active player to options takes the sector's readiness
    // back. Restart then does nothing until ReInitSectorizedData has run again and set the flag.
    if (a_eType < eSerializationActivePlayer || a_eType > eSerializationOptions)
    {
        m_u32Flags &= ~uint32_t(eLifeSectorReady);
    }
    return 1;
}

void CKHkCorridorEnemy::Start()
{
    IKHook::Start();
    ReInitData();  // the level starts: the node stays hidden until its sector comes
}

void CKHkCorridorEnemy::Restart()
{
    if (m_u32Flags & eLifeSectorReady)
    {
        ReInitSectorizedData();
    }
}

void CKHkCorridorEnemy::SectorNowValid()
{
    ReInitSectorizedData();
}

// Switches off what can be heard, touched or seen. State, timer, offset and the spears' flags keep
// their values, and SectorNowValid sets the scene up again from them.
void CKHkCorridorEnemy::SectorNowInvalid()
{
    StopSounds();
    SleepAllVolumes();
    SetMeshesActive(false);
    ShowLeaf(GetSceneLeaf(), false);
}

// ---- Messages, accessor, game state -----------------------------------------------------

unsigned CKHkCorridorEnemy::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    switch (a_u16Message)
    {
    case c_u16MsgReInit:
        // The order matters: ReInitData clears eLifeDead, by which ReInitSectorizedData chooses
        // between the hidden dead enemy and the live one, and it hides the node, which
        // ReInitSectorizedData then shows. Swapped, the enemy would end up hidden.
        ReInitData();
        ReInitSectorizedData();
        WakeVolume(m_pRoofVolume);
        WakeVolume(m_pBodyVolume);
        WakeVolume(m_pTopVolume);
        SetMeshesActive(true);
        return 0;
    case c_u16MsgInstantKill:
        InstantKill();
        return 0;
    case c_u16MsgHeroHit:
        if (a_pData)
        {
            AnswerHeroHit(*static_cast<SHeroHitProperties*>(a_pData));
        }
        return 0;
    default:
        return 1;
    }
}

// Offers IsDead to a caller that asks for the dead accessor and answers 0; any other request gets
// 1 and is left untouched.
int CKHkCorridorEnemy::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
    if (!pInfo || pInfo->m_u32AccessorId != c_u32IsDeadAccessor)
    {
        return 1;
    }
    pInfo->Offer<&CKHkCorridorEnemy::IsDead>();
    return 0;
}

// Restores the dead flag from a saved state: value 1 means dead, any other value alive. Only the
// flag changes here; node, volumes and state follow when ReInitSectorizedData reads it. Returns 0
// when the state is null or of another kind.
int CKHkCorridorEnemy::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32DeadGameState)
    {
        return 0;
    }
    if (a_pState->m_u32Value == 1)
    {
        m_u32Flags |= eLifeDead;
    }
    else
    {
        m_u32Flags &= ~uint32_t(eLifeDead);
    }
    return 1;
}

// ---- Script -----------------------------------------------------------------------------

uint8_t CKHkCorridorEnemy::GetFirstStateForAction(uint8_t a_u8Kind)
{
    // Kinds 2 and 3 both push the spears out. Kind 2 goes on to withdraw them within the same
    // action, kind 3 leaves them out, and kind 4 only withdraws. Unknown kinds, and the 255 passed
    // for an empty script, lead to the dead state.
    switch (a_u8Kind)
    {
    case 0: return eStateWait;
    case 1: return eStateMove;
    case 2:
    case 3: return eStateStartAttack;
    case 4: return eStateEndAttack;
    default: return eStateDead;
    }
}

float CKHkCorridorEnemy::SafeRatio(float a_fNumerator, float a_fDenominator) const
{
    // Zero, negative or NaN divisors from the data mean "no such motion".
    if (!(a_fDenominator > 0.0f))
    {
        return 0.0f;
    }
    float const f = a_fNumerator / a_fDenominator;
    return std::isfinite(f) ? f : 0.0f;
}

// Time an action takes, from its value and the tuning. A move's sign only gives its direction: -3
// rows of 2 units at speed 4 with a start delay of 0.5 take 3 * 2 / 4 + 0.5 = 2 seconds. An index
// past the script, or an unknown kind, takes no time.
float CKHkCorridorEnemy::GetActionDuration(uint32_t a_u32Index) const
{
    if (a_u32Index >= m_u32ActionCount)
    {
        return 0.0f;
    }
    SAction const& a = m_pActions[a_u32Index];
    STuning const& t = m_Tuning;
    float fDuration = 0.0f;
    switch (a.m_u8Kind)
    {
    case 0: fDuration = a.m_fValue; break;
    case 1: fDuration = SafeRatio(std::fabs(a.m_fValue) * t.m_fRowSpacing, t.m_fMoveSpeed) + t.m_fMoveStartDelay; break;
    case 2: fDuration = SafeRatio(2.0f * t.m_fSpearReach, t.m_fSpearSpeed) + t.m_fAttackDelay; break;
    case 3: fDuration = SafeRatio(t.m_fSpearReach, t.m_fSpearSpeed) + t.m_fAttackDelay; break;
    case 4: fDuration = SafeRatio(t.m_fSpearReach, t.m_fSpearSpeed) + m_fEndAttackDelay; break;
    default: break;
    }
    // A NaN duration would hold the script for ever; it passes at once.
    return std::isfinite(fDuration) ? fDuration : 0.0f;
}

// Handlers get an event code: 2 on leaving, 1 on entering, 0 for a frame. The old state is left
// while m_u8State still names it and the new one entered after the change, so a handler sees its
// own state in m_u8State both times. The third argument is the state on the other side of the
// change. The timer is not reset.
void CKHkCorridorEnemy::ChangeState(uint8_t a_u8State, IKTime* a_pTime)
{
    uint8_t const u8Old = m_u8State;
    if (u8Old < eStateCount)
    {
        (this->*m_apStates[u8Old])(a_pTime, 2, a_u8State);
    }
    m_u8State = a_u8State;
    if (a_u8State < eStateCount)
    {
        (this->*m_apStates[a_u8State])(a_pTime, 1, u8Old);
    }
}

void CKHkCorridorEnemy::FinishAction(IKTime* a_pTime)
{
    // The duration is taken off instead of setting the timer to zero, so that what a frame
    // overshot counts for the next action: a wait of 1 second ended at 1.02 leaves 0.02.
    m_fTimer -= GetActionDuration(m_u8CurrentAction);
    uint32_t u32Next = uint32_t(m_u8CurrentAction) + 1;
    if (u32Next >= m_u32ActionCount)
    {
        // After the last action the script starts over.
        u32Next = 0;
    }
    m_u8CurrentAction = uint8_t(u32Next);
    ChangeState(GetFirstStateForAction(m_u32ActionCount ? m_pActions[u32Next].m_u8Kind : 255), a_pTime);
}

// Tests room for a single row, however many the action asks for; MoveState stops the column at the
// limit if the rest does not fit.
bool CKHkCorridorEnemy::IsMovePossible(float a_fValue) const
{
    float const s = m_Tuning.m_fRowSpacing;
    // A 0-row move is tested as a backward one (kept as the data expects).
    if (a_fValue > 0.0f)
    {
        // Last minus first plus 1 is the number of rows standing, plus 1 more for the step. With
        // rows 0 to 3, a spacing of 2 and an offset of 4, the far end would reach 5 * 2 + 4 = 14,
        // which a limit of 14 still allows.
        return float(int(m_u8LastRow) - int(m_u8FirstRow) + 2) * s + m_fOffset <= m_Tuning.m_fForwardLimit;
    }
    // With a backward limit of 1 and rows of 2, a column at offset 0 would go to -2, beyond -1,
    // and may not move.
    return -m_Tuning.m_fBackwardLimit <= m_fOffset - s;
}

// ---- States -------------------------------------------------------------------------------

uint8_t CKHkCorridorEnemy::WaitState(IKTime* a_pTime, int a_iEvent, uint8_t)
{
    if (a_iEvent == 1)
    {
        SetAnimIfNot(eAnimHit, eAnimHit, eAnimIdle, eAnimIdle);
        return m_u8State;
    }
    if (a_iEvent != 0)
    {
        return m_u8State;
    }
    float const fStep = CorridorStep(a_pTime);
    m_fTimer += fStep;
    SetAnimIfCurrentEnds(fStep, eAnimIdle, eAnimIdle);
    float const fValue = m_u8CurrentAction < m_u32ActionCount ? m_pActions[m_u8CurrentAction].m_fValue : 0.0f;
    if (!(m_fTimer < fValue))  // a NaN wait passes at once
    {
        FinishAction(a_pTime);
    }
    return m_u8State;
}

// Walks the column by the action's number of rows: a start delay with the prepare animation, then
// steps along the column axis, then a snap to the row grid. Whether there is room is decided once
// on entering and kept in eLifeMovePossible for the whole action.
uint8_t CKHkCorridorEnemy::MoveState(IKTime* a_pTime, int a_iEvent, uint8_t)
{
    SAction const a = m_u8CurrentAction < m_u32ActionCount ? m_pActions[m_u8CurrentAction] : SAction{};
    if (a_iEvent == 1)
    {
        m_u32Flags &= ~uint32_t(eLifeMovePossible);
        if (IsMovePossible(a.m_fValue))
        {
            m_u32Flags |= eLifeMovePossible;
            PlaySoundOnNearestEnd(eSoundMoveStart, false, 1.0f);
            // The second test protects the array when there are no rows: ReInitData then leaves
            // the last row at 0, which alone would still let one turn through.
            for (uint32_t r = m_u8FirstRow; r <= m_u8LastRow && r < m_u32RowCount; ++r)
            {
                PlayRow(uint8_t(r), eAnimRowPrepare, 0.0f, false);
            }
        }
        else
        {
            SetAnimIfNot(eAnimHit, eAnimHit, eAnimIdle, eAnimIdle);
        }
        return m_u8State;
    }
    if (a_iEvent == 2)
    {
        // Leaving by any route, a death in mid-step included, must end the walking loop.
        StopSound(eSoundWalk);
        return m_u8State;
    }
    float const fStep = CorridorStep(a_pTime);
    m_fTimer += fStep;
    float const fDuration = GetActionDuration(m_u8CurrentAction);
    float const fDelay = m_Tuning.m_fMoveStartDelay;
    // A blocked move idles for as long as the walk would have taken, so the script keeps its
    // rhythm.
    if (!(m_u32Flags & eLifeMovePossible))
    {
        SetAnimIfCurrentEnds(fStep, eAnimIdle, eAnimIdle);
        if (m_fTimer >= fDuration)
        {
            FinishAction(a_pTime);
        }
        return m_u8State;
    }
    if (m_fTimer < fDelay)
    {
        SetAnimIfCurrentEnds(fStep, eAnimIdle, eAnimRowPrepare);
        return m_u8State;
    }
    // The walk starts on the one frame that passes the delay; later frames only renew animations
    // that end.
    if (CorridorCrossed(m_fTimer, fStep, fDelay))
    {
        PlaySoundOnNearestEnd(eSoundWalk, true, 1.0f);
        SetAnimIfNot(eAnimHit, eAnimWalk, eAnimWalk, eAnimWalk);
    }
    else
    {
        SetAnimIfCurrentEnds(fStep, eAnimWalk, eAnimWalk);
    }
    if (!(m_fTimer < fDuration))
    {
        StopSound(eSoundWalk);
        float const s = m_Tuning.m_fRowSpacing;
        if (s > 0.0f && std::isfinite(m_fOffset))
        {
            // Snaps to the nearest whole row, removing what uneven frame steps left over: an
            // offset of 5.9 with rows of 2 becomes round(2.95) * 2 = 6. A spacing of zero or a
            // non-finite offset is kept out by the test above.
            m_fOffset = std::round(m_fOffset / s) * s;  // halves away from zero
        }
        FinishAction(a_pTime);
    }
    else
    {
        float const fMove = std::isfinite(m_Tuning.m_fMoveSpeed) ? fStep * m_Tuning.m_fMoveSpeed : 0.0f;
        // A 0-row move lasts just its start delay, so the branch above has already finished it and
        // its direction does not matter here.
        if (a.m_fValue >= 0.0f)
        {
            m_fOffset += fMove;
            // The offset is that of the front end, but the far end meets the forward limit first,
            // hence the length taken off: a limit of 14 and a length of 8 stop the offset at 6.
            float const fLimit = m_Tuning.m_fForwardLimit - Length();
            if (m_fOffset >= fLimit)
            {
                m_fOffset = fLimit;
                StopSound(eSoundWalk);
                SetAnimIfNot(eAnimHit, eAnimHit, eAnimIdle, eAnimIdle);
            }
            else
            {
                EmitWalkingDust(false);
                // The top's position shifts by the same step the other way, so the column's walk
                // does not carry the top along with it.
                m_Top.m_fCurrent -= fMove;
            }
        }
        else
        {
            m_fOffset -= fMove;
            if (m_fOffset <= -m_Tuning.m_fBackwardLimit)
            {
                m_fOffset = -m_Tuning.m_fBackwardLimit;
                StopSound(eSoundWalk);
                SetAnimIfNot(eAnimHit, eAnimHit, eAnimIdle, eAnimIdle);
            }
            else
            {
                EmitWalkingDust(true);
                m_Top.m_fCurrent += fMove;
            }
        }
    }
    // Reached on the finishing frame too, so the snapped offset gets to the node. The place is
    // worked out from the base position each time, not added to the last one, so no error builds
    // up; the node's orientation is kept.
    if (CSGLeaf* pNode = GetSceneLeaf())
    {
        CMatrix34 m(pNode->LocalMatrix());
        CVector3 const vPos = KVec::AddScaled(m_vBasePosition, ColumnAxis(), m_fOffset);
        m.pos = {vPos.x, vPos.y, vPos.z};
        pNode->SetLocalMatrix(&m);
    }
    return m_u8State;
}

// Raises dust at the trailing end: at the front end (z 0) when the column goes forward, at the
// back end when it goes backward.
void CKHkCorridorEnemy::EmitWalkingDust(bool a_bBack)
{
    if (!m_pWalkingDust || m_u8Soldiers == 0)
    {
        return;
    }
    // Large enough for every u8 soldier count: 255 gives a half of 127 and 254 points.
    CVector3 av[256];
    unsigned uCount = 0;
    int const iHalf = m_u8Soldiers / 2;
    for (int i = -iHalf; i <= iHalf - 1; ++i)
    {
        // One point per file, centred on the column: 4 soldiers give i from -2 to 1 and x at -1.5,
        // -0.5, 0.5 and 1.5 file spacings.
        av[uCount++] = CVector3((float(i) + 0.5f) * m_Tuning.m_fFileSpacing, 0.0f, a_bBack ? Length() : 0.0f);
    }
    EmitEffect(m_pWalkingDust, av, uCount);
}

// Pushes out the spears of the chosen ends: an announcement on entering, a delay, a slide to full
// reach, then the withdrawal (kind 2) or the next action.
uint8_t CKHkCorridorEnemy::StartAttackState(IKTime* a_pTime, int a_iEvent, uint8_t)
{
    SAction const a = m_u8CurrentAction < m_u32ActionCount ? m_pActions[m_u8CurrentAction] : SAction{};
    if (a_iEvent == 1)
    {
        bool bAllOut = true;
        bool bAnyIn = false;
        for (uint8_t e = 0; e < 2; ++e)
        {
            bAnyIn = bAnyIn || !m_aEnds[e].m_bSpearsOut;
            if (CorridorChoosesEnd(a.m_u8Selector, e) && !m_aEnds[e].m_bSpearsOut)
            {
                bAllOut = false;
            }
        }
        // With the spears of the chosen ends already out there is nothing to announce; the frames
        // that follow still let the action's time pass.
        if (bAllOut)
        {
            return m_u8State;
        }
        PlaySoundOnNearestEnd(eSoundAttackAnnounce, false, 1.0f);
        if (bAnyIn)
        {
            SetAnimIfNot(eAnimHit, eAnimHit, eAnimEndAttack, eAnimIdle);
        }
        if (m_pAttackDust && m_u8Soldiers > 0)
        {
            // Room for both ends at the largest count: a half of 127 gives 253 points an end, 506
            // in all.
            CVector3 av[512];
            unsigned uCount = 0;
            int const iHalf = m_u8Soldiers / 2;
            float const s = m_Tuning.m_fRowSpacing;
            for (int side = 0; side < 2; ++side)
            {
                uint8_t const u8End = side == 0 ? 1 : 0;  // back first
                if (!CorridorChoosesEnd(a.m_u8Selector, u8End))
                {
                    continue;
                }
                // A tenth of a row outside the end: with rows of 2 and a length of 8, z is 8.2 at
                // the back and -0.2 at the front.
                float const z = u8End == 1 ? Length() + 0.1f * s : -0.1f * s;
                // The points lie between the files, one fewer than the walking dust has: 4
                // soldiers give x at -1, 0 and 1 file spacings.
                for (int i = 1 - iHalf; i <= iHalf - 1; ++i)
                {
                    av[uCount++] = CVector3(float(i) * m_Tuning.m_fFileSpacing, m_Tuning.m_fSpearHeight, z);
                }
            }
            EmitEffect(m_pAttackDust, av, uCount);
        }
        return m_u8State;
    }
    if (a_iEvent != 0)
    {
        return m_u8State;
    }
    float const fStep = CorridorStep(a_pTime);
    m_fTimer += fStep;
    float const fDelay = m_Tuning.m_fAttackDelay;
    // The outward stroke alone, for kind 2 as well, since EndAttackState times the way back. A
    // reach of 3 at speed 6 after a delay of 0.5 gives 1 second.
    float const fDuration = SafeRatio(m_Tuning.m_fSpearReach, m_Tuning.m_fSpearSpeed) + fDelay;
    float const fReach = m_Tuning.m_fSpearReach;
    if (m_fTimer < fDuration)
    {
        SetAnimIfCurrentEnds(fStep, eAnimIdle, eAnimIdle);
        if (m_fTimer < fDelay)
        {
            return m_u8State;
        }
        if (CorridorCrossed(m_fTimer, fStep, fDelay))
        {
            PlaySoundOnNearestEnd(eSoundSpearsOut, false, 1.1f - 0.2f * CorridorRandom());
        }
        // Distance slid since the delay ended: at 0.75 s with a delay of 0.5 and speed 6 it is
        // 1.5, so the back spear stands 1.5 past the length and the front one at -1.5.
        float const fSlide = m_Tuning.m_fSpearSpeed > 0.0f ? (m_fTimer - fDelay) * m_Tuning.m_fSpearSpeed : 0.0f;
        for (uint8_t e = 0; e < 2; ++e)
        {
            // An end whose spears were out before this action keeps them at full reach instead of
            // sliding them again.
            if (CorridorChoosesEnd(a.m_u8Selector, e) && !m_aEnds[e].m_bSpearsOut)
            {
                WakeVolume(m_aEnds[e].m_pSpearVolume);
                ShowLeaf(m_aEnds[e].m_pSpear, true);
                PlaceSpear(e, m_Tuning.m_fSpearHeight, e == 1 ? Length() + fSlide : -fSlide);
            }
        }
        return m_u8State;
    }
    for (uint8_t e = 0; e < 2; ++e)
    {
        if (CorridorChoosesEnd(a.m_u8Selector, e))
        {
            // The last slide step rarely lands on the full reach, and a speed of zero gives no
            // slide at all, so the final place is set outright.
            PlaceSpear(e, m_Tuning.m_fSpearHeight, e == 1 ? Length() + fReach : -fReach);
            WakeVolume(m_aEnds[e].m_pSpearVolume);
            ShowLeaf(m_aEnds[e].m_pSpear, true);
            m_aEnds[e].m_bSpearsOut = true;
        }
    }
    m_fTimer -= fDuration;
    if (a.m_u8Kind == 2)
    {
        // The current action stays the same, so EndAttackState reads this action's selector and
        // withdraws the same ends. The time left over after the stroke already counts towards its
        // delay.
        ChangeState(eStateEndAttack, a_pTime);
    }
    else
    {
        FinishAction(a_pTime);
    }
    return m_u8State;
}

// Withdraws the spears of the chosen ends: a delay with a dip in height, a slide back, then spears
// hidden and their volumes asleep. Entering and leaving need no work.
uint8_t CKHkCorridorEnemy::EndAttackState(IKTime* a_pTime, int a_iEvent, uint8_t)
{
    if (a_iEvent != 0)
    {
        return m_u8State;
    }
    SAction const a = m_u8CurrentAction < m_u32ActionCount ? m_pActions[m_u8CurrentAction] : SAction{};
    float const fStep = CorridorStep(a_pTime);
    m_fTimer += fStep;
    float const fDelay = m_fEndAttackDelay;
    float const fDuration = SafeRatio(m_Tuning.m_fSpearReach, m_Tuning.m_fSpearSpeed) + fDelay;
    float const fReach = m_Tuning.m_fSpearReach;
    float const fLength = Length();
    if (m_fTimer < fDelay)
    {
        // No bob without a delay to bob over.
        float const fBob = fDelay > 0.0f ? std::sin(c_fCorridorPi * m_fTimer / fDelay) : 0.0f;
        // Half a sine wave over the delay: the height sinks by 30 percent at its middle and is
        // back at its end. A height of 1 with a delay of 1 second is 0.7 at half a second.
        float const fHeight = m_Tuning.m_fSpearHeight * (1.0f - 0.3f * fBob);
        PlaceSpear(1, fHeight, fLength + fReach);
        PlaceSpear(0, fHeight, -fReach);
        return m_u8State;
    }
    if (m_fTimer < fDuration)
    {
        if (CorridorCrossed(m_fTimer, fStep, fDelay))
        {
            PlaySoundOnNearestEnd(eSoundSpearsIn, false, 1.1f - 0.2f * CorridorRandom());
        }
        // Distance already drawn back, from 0 up to the reach: 0.25 s after the delay at speed 6
        // it is 1.5, so a reach of 3 leaves 1.5 showing.
        float const fBack = m_Tuning.m_fSpearSpeed > 0.0f ? m_Tuning.m_fSpearSpeed * (m_fTimer - fDelay) : 0.0f;
        if (CorridorChoosesEnd(a.m_u8Selector, 1) && m_aEnds[1].m_bSpearsOut)
        {
            PlaceSpear(1, m_Tuning.m_fSpearHeight, fLength + fReach - fBack);
        }
        if (CorridorChoosesEnd(a.m_u8Selector, 0) && m_aEnds[0].m_bSpearsOut)
        {
            PlaceSpear(0, m_Tuning.m_fSpearHeight, fBack - fReach);
        }
        return m_u8State;
    }
    for (uint8_t e = 0; e < 2; ++e)
    {
        if (CorridorChoosesEnd(a.m_u8Selector, e))
        {
            // Set flush with the end whatever the last slide step was. Clearing the flag lets a
            // later attack push these spears out again.
            PlaceSpear(e, m_Tuning.m_fSpearHeight, e == 1 ? fLength : 0.0f);
            m_aEnds[e].m_bSpearsOut = false;
            SleepVolume(m_aEnds[e].m_pSpearVolume);
            ShowLeaf(m_aEnds[e].m_pSpear, false);
        }
    }
    m_fTimer -= fDuration;
    FinishAction(a_pTime);
    return m_u8State;
}

// Entering stops the looping sounds, frees the top object from the column and gives it a side to
// fall to. Each frame then tilts and fades it until it is hidden. The script does not go on from
// here.
uint8_t CKHkCorridorEnemy::DeadState(IKTime* a_pTime, int a_iEvent, uint8_t)
{
    if (a_iEvent == 1)
    {
        m_u32Flags |= eLifeDead;
        StopSound(eSoundAmbient);
        StopSound(eSoundWalk);
        StopSound(eSoundEndHit);
        if (m_pTopObject)
        {
            // Re-hung under end 0's figure's parent, keeping its place in the world.
            CMatrix34 m(m_pTopObject->WorldMatrix());
            // Detached before it is hung elsewhere, and the world matrix was copied before that,
            // while the old parent still counted in it.
            if (m_pTopObject->m_pParent)
            {
                m_pTopObject->m_pParent->DetachChild(m_pTopObject);
            }
            m_pTopObject->SetLocalMatrix(&m);
            CSGBranch* pParent = m_aEnds[0].m_pFigure ? m_aEnds[0].m_pFigure->m_pParent : nullptr;
            if (pParent && pParent != static_cast<CSGBranch*>(m_pTopObject))  // data naming one node twice
            {
                pParent->AttachChild(m_pTopObject);
            }
        }
        // The top falls to one side or the other by the leader's side: from just above 0 up to 90
        // degrees, or from just below 360 down to 270. The 0.01 radian start already leans it the
        // right way.
        if (ComputeLeaderSide() == 0)
        {
            m_fTiltTarget = c_fCorridorPi / 2.0f;
            m_fTiltAngle = 0.01f;
        }
        else
        {
            m_fTiltTarget = 3.0f * c_fCorridorPi / 2.0f;
            m_fTiltAngle = 2.0f * c_fCorridorPi - 0.01f;
        }
        m_fTiltSpeed = 0.0f;
        return m_u8State;
    }
    if (a_iEvent != 0 || !m_pTopObject || m_pTopObject->IsHidden())
    {
        return m_u8State;
    }
    if (m_u8TopAlpha == 0)
    {
        ShowLeaf(m_pTopObject, false);
        return m_u8State;
    }
    RunTiltSpring(CorridorStep(a_pTime));
    // A target beyond half a turn marks the fall from 360 down, so 270 degrees is its floor. On
    // reaching it the speed turns round at a tenth: -4 becomes 0.4. The other side mirrors this, 4
    // becoming -0.4.
    if (m_fTiltTarget >= c_fCorridorPi)
    {
        if (m_fTiltAngle <= 3.0f * c_fCorridorPi / 2.0f)
        {
            m_fTiltAngle = 3.0f * c_fCorridorPi / 2.0f;
            m_fTiltSpeed = std::fabs(m_fTiltSpeed) * 0.1f;
        }
    }
    else if (m_fTiltAngle >= c_fCorridorPi / 2.0f)
    {
        m_fTiltAngle = c_fCorridorPi / 2.0f;
        m_fTiltSpeed = -std::fabs(m_fTiltSpeed) * 0.1f;
    }
    if (CSGLeaf* pNode = GetSceneLeaf())
    {
        // The tilt is applied afresh to the enemy's own orientation each frame, so it does not add
        // up. The copied matrix also brings the enemy's position, which is why the top's own is
        // saved first and put back.
        CMatrix34 m(pNode->LocalMatrix());
        LwV3d const vKeep = m_pTopObject->LocalMatrix().pos;
        m.Rotate(WidthAxis(), m_fTiltAngle * 180.0f / c_fCorridorPi);
        m.pos = vKeep;
        m_pTopObject->SetLocalMatrix(&m);
    }
    // From 255 the fade takes 51 frames, whatever their length; the test keeps the last step from
    // wrapping below zero.
    m_u8TopAlpha = m_u8TopAlpha > 5 ? uint8_t(m_u8TopAlpha - 5) : 0;  // 5 a frame, as the data was tuned
    SetObjectAlpha(m_pTopObject, m_u8TopAlpha);
    return m_u8State;
}

// ---- Frame --------------------------------------------------------------------------------

void CKHkCorridorEnemy::Update(IKTime* a_pTime)
{
    if (m_u8State != eStateDead)
    {
        UpdateDynamicPF(false);
        UpdateCollisions();
        UpdateTopBlockingObject(a_pTime);
        UpdateBoundingPositionAndSize();
        if (CKSound* pAmbient = Sound(eSoundAmbient))
        {
            // Attached anew each frame, so the sound follows the leader to the end nearer to him.
            pAmbient->AttachToObject(m_aEnds[ComputeLeaderSide()].m_pFigure);
        }
    }
    if (m_u8State < eStateCount)
    {
        uint8_t const u8Wanted = (this->*m_apStates[m_u8State])(a_pTime, 0, m_u8State);
        // The five handlers change state themselves and return the m_u8State they end with, so the
        // values match here and a state just entered is not entered a second time.
        if (u8Wanted != m_u8State)
        {
            ChangeState(u8Wanted, a_pTime);
        }
    }
    if (m_u8State == eStateDead)
    {
        return;
    }
    PropagateHit(a_pTime);
    UpdateDynamicPF(true);
    // While the leader has the power the spears are withdrawn, and a leader
    // right at an end facing in may charge through.
    if (!IKLeaderPowerState::PotionPowerOn() && !IKLeaderPowerState::LeaderUnderCombo())
    {
        for (SEnd& e : m_aEnds)
        {
            if (e.m_bSpearsOut)
            {
                ShowLeaf(e.m_pSpear, true);
                WakeVolume(e.m_pSpearVolume);
            }
        }
        ShowLeaf(m_pAttackDust, true);
        return;
    }
    // Only the picture and the volumes go; m_bSpearsOut is left alone, so the loop above brings
    // the same spears back when the power ends.
    for (SEnd& e : m_aEnds)
    {
        ShowLeaf(e.m_pSpear, false);
        SleepVolume(e.m_pSpearVolume);
    }
    ShowLeaf(m_pAttackDust, false);
    CVector3 const vColumn = ColumnAxis();
    CVector3 const vWidth = WidthAxis();
    CVector3 d = KVec::Sub(LeaderPosition(), WorldPosition());
    float const fDirection = KVec::Dot(LeaderDirection(), vColumn);
    float const fHalfWidth = float(m_u8Soldiers) * m_Tuning.m_fFileSpacing / 2.0f;
    float const fNear = 2.0f * m_Tuning.m_fRowSpacing;
    // At the front end: within two rows along the column, within half its width across, and
    // looking along the axis into the column. With 4 soldiers at a file spacing of 1 and rows of
    // 2, that means under 4 units along and under 2 across.
    bool bCharge = std::fabs(KVec::Dot(d, vColumn)) < fNear && std::fabs(KVec::Dot(d, vWidth)) < fHalfWidth &&
                   fDirection > 0.5f;
    // Moves the reference point from the front end to the back end, where looking in means looking
    // against the axis, hence the opposite sign below.
    d = KVec::AddScaled(d, vColumn, -Length());
    bCharge = bCharge ||
              (std::fabs(KVec::Dot(d, vColumn)) < fNear && std::fabs(KVec::Dot(d, vWidth)) < fHalfWidth &&
               fDirection < -0.5f);
    if (bCharge)
    {
        IKLeaderPowerState::LeaderFightFlags(c_u32LeaderFightFlag);
    }
}

// ---- Re-initialisation --------------------------------------------------------------------

void CKHkCorridorEnemy::ReInitData()
{
    m_vPathPoint = m_vBasePosition;
    m_i16PathNode = -1;
    m_u8FirstRow = 0;
    m_u8LastRow = m_u32RowCount ? uint8_t(m_u32RowCount - 1) : 0;
    m_u8CurrentAction = 0;
    // Only these two flags go. The others are kept, among them eLifeSpearsStartOut, read just
    // below, and eLifeSectorReady, on which Restart depends.
    m_u32Flags &= ~uint32_t(eLifeDead | eLifeTopJustHit);
    for (SEnd& e : m_aEnds)
    {
        e.m_bSpearsOut = (m_u32Flags & eLifeSpearsStartOut) != 0;
        e.m_u8Hits = m_u8HitsPerEnd;
    }
    m_fTimer = m_fOffset = 0.0f;
    m_fTiltTarget = m_fTiltAngle = m_fTiltSpeed = 0.0f;
    // The middle of the first row, the same place PlaceStatics gives the top object and its
    // volume.
    m_Top.m_fTarget = m_Top.m_fCurrent = m_Tuning.m_fRowSpacing / 2.0f;
    m_Top.m_fSpeed = m_Tuning.m_fTopFollowSpeed;
    m_u8TopAlpha = 255;
    ClearWaves();
    if (CSGLeaf* pNode = GetSceneLeaf())
    {
        CMatrix34 m(pNode->LocalMatrix());
        m.pos = {m_vBasePosition.x, m_vBasePosition.y, m_vBasePosition.z};
        pNode->SetLocalMatrix(&m);
    }
    // Must follow the reset of the row range, from which it works out where the back end stands.
    PlaceStatics();
    if (m_pTopObject)
    {
        // Data naming the top object as end 0's figure (or its parent) must not hang it from itself.
        CAnimatedNode* pFigure = m_aEnds[0].m_pFigure;
        if (pFigure && pFigure != m_pTopObject && pFigure->m_pParent != m_pTopObject &&
            m_pTopObject->m_pParent != pFigure)
        {
            if (m_pTopObject->m_pParent)
            {
                m_pTopObject->m_pParent->DetachChild(m_pTopObject);
            }
            pFigure->AttachChild(m_pTopObject);
        }
        // Undoes the fade of an earlier death.
        SetObjectAlpha(m_pTopObject, 255);
        ShowLeaf(m_pTopObject, true);
    }
    ShowLeaf(GetSceneLeaf(), false);
    // The component's effects are copied over the enemy's own pointers here; without a component
    // those stay as they are.
    if (m_pComponent)
    {
        m_pHitSparks = m_pComponent->m_pHitSparks;
        m_pRowDust = m_pComponent->m_pRowDust;
        m_pWalkingDust = m_pComponent->m_pWalkingDust;
        m_pAttackDust = m_pComponent->m_pAttackDust;
    }
}

// Lays out the ends, spears, top and rows in the column's own space: front at z 0, back at the far
// edge of the last row, spears drawn in and hidden. Callers that want spears out must place them
// afterwards.
void CKHkCorridorEnemy::PlaceStatics()
{
    float const s = m_Tuning.m_fRowSpacing;
    // Last row plus 1, since a row takes up one spacing: with the last row at 3 and a spacing of
    // 2, the back is at 8.
    float const fBack = float(m_u8LastRow + 1) * s;
    CMatrix34 mFront;
    mFront.right = {1, 0, 0};
    mFront.up = {0, 1, 0};
    mFront.at = {0, 0, 1};
    CMatrix34 mTurned = mFront;
    // Right and at negated with up kept is half a turn about the vertical, so the back end looks
    // the other way.
    mTurned.right = {-1, 0, 0};
    mTurned.at = {0, 0, -1};
    // The matrix comes by value, so setting the position does not spoil the shared mFront and
    // mTurned.
    auto place = [](CSGLeaf* a_pLeaf, CMatrix34 a_m, float a_fY, float a_fZ) {
        if (a_pLeaf)
        {
            a_m.pos = {0.0f, a_fY, a_fZ};
            a_pLeaf->SetLocalMatrix(&a_m);
        }
    };
    place(m_aEnds[0].m_pFigure, mFront, 0.0f, 0.0f);
    place(m_aEnds[0].m_pSpear, mFront, m_Tuning.m_fSpearHeight, 0.0f);
    ShowLeaf(m_aEnds[0].m_pSpear, false);
    place(m_aEnds[1].m_pFigure, mTurned, 0.0f, fBack);
    ShowLeaf(m_aEnds[1].m_pFigure, true);
    place(m_aEnds[1].m_pSpear, mTurned, m_Tuning.m_fSpearHeight, fBack);
    ShowLeaf(m_aEnds[1].m_pSpear, false);
    place(m_pTopObject, mFront, 0.0f, s / 2.0f);
    place(m_pTopVolume, mFront, m_Tuning.m_fTopHeight / 2.0f, s / 2.0f);
    for (uint32_t r = m_u8FirstRow; r <= m_u8LastRow && r < m_u32RowCount; ++r)
    {
        if ((m_u32Flags & eLifeRandomRowFacing) && (KRand() & 1))
        {
            // A turned row reaches backward from its origin, so it is set one spacing further and
            // fills the same strip: row 1 with a spacing of 2 stands at 4 turned, at 2 otherwise,
            // and covers 2 to 4 both ways.
            place(m_ppRows[r], mTurned, 0.0f, float(r + 1) * s);
        }
        else
        {
            place(m_ppRows[r], mFront, 0.0f, float(r) * s);
        }
        ShowLeaf(m_ppRows[r], true);
    }
}

// Sets the scene up when the sector comes or the enemy restarts. Everything is put to sleep and
// laid out first, then the dead flag decides whether the enemy stays hidden or is woken and its
// script entered.
void CKHkCorridorEnemy::ReInitSectorizedData()
{
    SleepVolume(m_pRoofVolume);
    SleepVolume(m_pBodyVolume);
    SleepVolume(m_pTopVolume);
    SleepVolume(m_aEnds[0].m_pSpearVolume);
    SleepVolume(m_aEnds[1].m_pSpearVolume);
    SetMeshesActive(false);
    PlaceStatics();
    float const fLength = Length();
    for (uint8_t e = 0; e < 2; ++e)
    {
        // PlaceStatics has just drawn both spears in and hidden them, so those marked as out are
        // put back at full reach here, without a slide.
        if (m_aEnds[e].m_bSpearsOut)
        {
            float const fReach = m_Tuning.m_fSpearReach;
            PlaceSpear(e, m_Tuning.m_fSpearHeight, e == 1 ? fLength + fReach : -fReach);
            ShowLeaf(m_aEnds[e].m_pSpear, true);
            WakeVolume(m_aEnds[e].m_pSpearVolume);
        }
    }
    UpdateBoundingPositionAndSize();
    StopSounds();
    if (m_u32Flags & eLifeDead)
    {
        ShowLeaf(GetSceneLeaf(), false);
        // Set directly and not through ChangeState, so DeadState's entry does not run and an enemy
        // already dead does not start falling over again.
        m_u8State = eStateDead;
    }
    else
    {
        ShowLeaf(GetSceneLeaf(), true);
        WakeVolume(m_pRoofVolume);
        WakeVolume(m_pBodyVolume);
        WakeVolume(m_pTopVolume);
        SetMeshesActive(true);
        UpdateDynamicPF(true);
        PlayEnd(0, eAnimIdle, 0.0f, false);
        PlayEnd(1, eAnimIdle, 0.0f, false);
        PlayTop(eAnimIdle);
        for (uint32_t r = m_u8FirstRow; r <= m_u8LastRow && r < m_u32RowCount; ++r)
        {
            PlayRow(uint8_t(r), eAnimIdle, 0.0f, false);
        }
        IKTime const* pTime = g_pTimeManager ? g_pTimeManager->GetTime() : nullptr;
        // The ambient loop starts only while game time is running.
        if (pTime && pTime->GetState() == IKTime::eRunning)
        {
            PlaySoundOnNearestEnd(eSoundAmbient, true, 1.0f);
        }
        // No clock is at hand here and none is needed: the entering branches of the states do not
        // read it.
        ChangeState(GetFirstStateForAction(m_u32ActionCount ? m_pActions[0].m_u8Kind : 255), nullptr);
    }
    // From now on Restart may set the scene up again.
    m_u32Flags |= eLifeSectorReady;
}

// Kills without the show: the state is set directly, so no fall is started. The flag keeps the
// enemy hidden when its sector comes again, until ReInitData clears it.
void CKHkCorridorEnemy::InstantKill()
{
    UpdateDynamicPF(false);
    m_u32Flags |= eLifeDead;
    ShowLeaf(GetSceneLeaf(), false);
    SleepAllVolumes();
    SetMeshesActive(false);
    StopSounds();
    m_u8State = eStateDead;
}

void CKHkCorridorEnemy::StopSounds()
{
    for (uint8_t i = 0; i < eSoundCount; ++i)
    {
        StopSound(i);
    }
}

K_REGISTER_CLASS(CKHkCorridorEnemy, CKHkCorridorEnemy::c_uClassType, CKHkCorridorEnemy::c_uClassID, 1);
