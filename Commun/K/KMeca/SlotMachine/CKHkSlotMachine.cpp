// The slot machine: its record and its data component's, the use test in
// front of it, payment through the game manager, the lever and the wheel
// with its bursts and pitch, the draw, the prize, the free game of a thrown
// enemy and the lock queries.
#include "Commun/K/KMeca/SlotMachine/CKHkSlotMachine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Commun/K/KBonus/CKBonusSpitterCpnt.h"
#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Hook/KMecaGame.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"

namespace kslot
{
namespace
{
constexpr float c_fRadiansPerDegree = 0.01745329f;
constexpr float c_fLockRise = 1.5f;
constexpr float c_fLockScale = 1.3f;
constexpr uint32_t c_u32LockDroppedFlags = 0x1u | 0x20000u;
CVector3 const c_vUnitX(1.0f, 0.0f, 0.0f);
CVector3 const c_vRise(0.0f, 1.0f, 0.0f);

// Finite floats only: a NaN speed or distance would leave the machine
// turning or unusable without a word.
bool ReadFinite(IKFile* a_pFile, float& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, 4) && std::isfinite(a_rValue);
}

// Caps the count at 65535 because the spitter takes 16 bits: 70000 becomes 65535, where a bare
// cast would wrap it to 4464.
uint16_t SpitCount(uint32_t a_u32Count)
{
    return uint16_t(std::min<uint32_t>(a_u32Count, 0xFFFF));
}
}  // namespace
}  // namespace kslot

// ---- Data component ------------------------------------------------------------------

int CKSMCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKMecaCpnt::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // The reads follow the record's order, with the gain 2 effect ahead of gain 1, and the chain
    // stops at the first failure. Fields read before that point keep their new values although the
    // answer is 0. Swapping two operands shifts what the later fields receive.
    if (a_eType == eSerializationLevel &&
        (!KReadTypedReference(a_pFile, m_pLoseFx, CParticlesNodeFx::c_uIdent) ||
         !KReadTypedReference(a_pFile, m_pGain2Fx, CParticlesNodeFx::c_uIdent) ||
         !KReadTypedReference(a_pFile, m_pGain1Fx, CParticlesNodeFx::c_uIdent) ||
         !kslot::ReadFinite(a_pFile, m_fFxOffsetY) || !kslot::ReadFinite(a_pFile, m_fFxOffsetZ) ||
         !kslot::ReadFinite(a_pFile, m_fUseDistance) || !kslot::ReadFinite(a_pFile, m_fFrontThreshold) ||
         !KFileReadExact(a_pFile, &m_uContextAction, 4) || !kslot::ReadFinite(a_pFile, m_fLockDistance) ||
         !kslot::ReadFinite(a_pFile, m_fLockAngle)))
    {
        return 0;
    }
    // Kept squared so that the use test compares it with a dot product and needs no square root: a
    // distance of 2 gives 4. Code that changes m_fUseDistance after loading must refresh this too.
    m_fUseDistanceSq = m_fUseDistance * m_fUseDistance;
    return 1;
}

// ---- Record --------------------------------------------------------------------------

int CKHkSlotMachine::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // One short-circuit chain in the record's order, so operands cannot be rearranged for
    // tidiness. InitStateTable sits in the middle but reads nothing; its failure fails the load
    // like a bad read. The wheel angle is read to keep the position in the file, and
    // SectorNowValid later sets it back to 0.
    bool const bOk =
        KReadTypedReference(a_pFile, m_pMachineSounds, CKSoundDictionaryID::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pWheelNode, CSGMovable::c_uIdent) && KReadReference(a_pFile, m_pExtraRef) &&
        KReadTypedReference(a_pFile, m_pSpitCpnt, CKBonusSpitterCpnt::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pMachineAnims, CAnimationDictionary::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pLockHotSpot, CSGHotSpot::c_uIdent) && KFileReadExact(a_pFile, &m_uPrice, 4) &&
        kslot::ReadFinite(a_pFile, m_fObstacleHalfSize) && kslot::ReadFinite(a_pFile, m_fWheelDeceleration) &&
        kslot::ReadFinite(a_pFile, m_fWheelLaunchSpeed) && kslot::ReadFinite(a_pFile, m_fWheelAngle) &&
        KFileReadExact(a_pFile, m_auGainWeights, sizeof m_auGainWeights) &&
        KFileReadExact(a_pFile, &m_uGainShields, 4) && KFileReadExact(a_pFile, &m_uGainHelmets, 4) &&
        KFileReadExact(a_pFile, &m_uGainHealth, 4) && KFileReadExact(a_pFile, &m_uGainMultipliers, 4) &&
        kslot::ReadFinite(a_pFile, m_vSpitSpeed.x) && kslot::ReadFinite(a_pFile, m_vSpitSpeed.y) &&
        kslot::ReadFinite(a_pFile, m_vSpitSpeed.z) &&
        KReadTypedReference(a_pFile, m_pMecaCpnt, CKMecaCpnt::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pSMCpnt, CKSMCpnt::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pTargetCpnt, CKTargetCpnt::c_uIdent) && InitStateTable() &&
        KFileReadExact(a_pFile, &m_uUnused, 4) && KFileReadExact(a_pFile, &m_uFreeGameOdds, 4);
    return bOk ? 1 : 0;
}

bool CKHkSlotMachine::InitStateTable()
{
    using FState = TStateTable<CKHkSlotMachine>::FState;
    // The table is indexed by EState, so the handlers must stand in the enumerators' order:
    // statique 0, activation 1, action 2. A new state needs its entry here and a larger
    // eStateCount.
    static constexpr FState c_apStates[eStateCount] = {&CKHkSlotMachine::UpdateStateStatique,
                                                        &CKHkSlotMachine::UpdateStateActivation,
                                                        &CKHkSlotMachine::UpdateStateAction};
    return m_States.Initialize(c_apStates, eStateCount);
}

// ---- Messages and queries ------------------------------------------------------------

unsigned CKHkSlotMachine::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    // The base class goes first, and its answers 2 and 3 end the matter here. With other answers
    // the machine still looks at the message, even if the base has already handled it.
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    if (a_usMessage == c_usAimQuery && a_pData)
    {
        // The caller's buffer must have room for a whole CVector3. The point is the node's world
        // position raised by 1, so a node at (2, 0, 3) answers (2, 1, 3).
        CVector3 const vAim = KVec::Add(NodeWorldPosition(), kslot::c_vRise);
        std::memcpy(a_pData, &vAim, sizeof vAim);
        return 0;
    }
    if (a_usMessage == c_usContextAction && a_pData)
    {
        // Two 32-bit words go out, the action first and the price second, so the buffer must hold
        // eight bytes. Without its data component the machine answers action 0 but still gives the
        // price.
        uint32_t const au32Answer[2] = {m_pSMCpnt ? m_pSMCpnt->m_uContextAction : 0u, m_uPrice};
        std::memcpy(a_pData, au32Answer, sizeof au32Answer);
        if (IKCommonGameManager* pManager = KMecaCommonGameManager())
        {
            pManager->ExtPlayerShowMoney();
        }
        return 0;
    }
    if (a_usMessage == c_usEnemyArrived)
    {
        // Only an enemy counts: the level logic can aim this message with any data.
        auto* pObject = static_cast<IKSerializable*>(a_pData);
        // The void pointer is taken for an IKSerializable before its class is asked, so a sender
        // must pass null or a pointer to that base. An object of another class leaves pEnemy null
        // and the message ends as handled.
        IKHkEnemy const* pEnemy =
            pObject && pObject->IsKindOfClass(IKHkEnemy::c_uIdent) ? KCastOfClass<IKHkEnemy>(pObject) : nullptr;
        if (pEnemy)
        {
            CVector3 const vNode = NodeLocalPosition();
            // Height plays no part: only x and z are compared, squared on both sides. An enemy at
            // (1, 3, 0) from a node at the origin gives 1 against 1.69 and counts.
            float const fDx = pEnemy->m_vPosition.x - vNode.x;
            float const fDz = pEnemy->m_vPosition.z - vNode.z;
            if (fDx * fDx + fDz * fDz <= c_fFreeGameReach * c_fFreeGameReach)
            {
                // The change is made from whatever state the machine is in. Out of the action
                // state it sends the leave event, which stops the wheel's looping sound. The flag
                // set next is read when the lever animation ends, where it selects the odds
                // instead of the payment.
                m_States.Change(this, nullptr, eStateActivation);
                m_bFreeGame = 1;
            }
        }
        return 0;
    }
    // Anything the base left unhandled is folded to 1, so a caller sees 0 for handled, 1 for not,
    // or the 2 and 3 passed through above.
    return uBase != 0 ? 1 : 0;
}

int CKHkSlotMachine::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    // The base answers its own accessors first; 0 and 2 are returned as they are. The price is
    // only tried afterwards, and an accessor unknown to both ends at 1.
    int const iBase = IKHkMeca::GetInfo(a_pInfo, a_eType);
    if (iBase == 0 || iBase == 2)
    {
        return iBase;
    }
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        if (pInfo->m_u32AccessorId == c_u32AccessorPrice)
        {
            pInfo->Offer<&CKHkSlotMachine::AccessorPrice>();
            return 0;
        }
    }
    return 1;
}

IKComponent* CKHkSlotMachine::GetComponent(unsigned a_uIdent)
{
    switch (a_uIdent)
    {
        case CKSMCpnt::c_uIdent:
            return m_pSMCpnt;
        case CKMecaCpnt::c_uIdent:
            return m_pMecaCpnt;
        case CKTargetCpnt::c_uIdent:
            return m_pTargetCpnt;
        default:
            return nullptr;
    }
}

void CKHkSlotMachine::KGLObjectAttached(CSGLeaf*)
{
    // The sounds are attached to the machine's own scene leaf, not to the leaf passed in. Without
    // a leaf the loop does not run, and a sound missing from the dictionary is skipped.
    CSGLeaf* pNode = GetSceneLeaf();
    for (uint8_t i = 0; i < eSoundCount && pNode; ++i)
    {
        if (CKSound* pSound = Sound(i))
        {
            pSound->AttachToObject(pNode);
        }
    }
}

int32_t CKHkSlotMachine::ExtIsLockable(CVector3 const* a_pHeroPosition) const
{
    // The machine can be locked only while it waits for a player: during the lever animations and
    // the spin the answer is 0, whatever the position.
    if (GetState() != eStateStatique || !a_pHeroPosition || !m_pSMCpnt)
    {
        return 0;
    }
    CVector3 const vNode = NodeLocalPosition();
    float const fDx = a_pHeroPosition->x - vNode.x;
    float const fDz = a_pHeroPosition->z - vNode.z;
    if (std::sqrt(fDx * fDx + fDz * fDz) > m_pSMCpnt->m_fLockDistance)
    {
        return 0;
    }
    // The stored angle is the full opening, so half of it is compared. For 90 degrees the limit is
    // cos 45, about 0.707: a hero 2 aside and 2.1 ahead of the apex gives 2.1 / 2.9 = 0.724 and is
    // inside.
    float const fCos = std::cos(m_pSMCpnt->m_fLockAngle * 0.5f * kslot::c_fRadiansPerDegree);
    CVector3 vApex(0.0f, 0.0f, 0.0f);
    if (m_pLockHotSpot && !m_pLockHotSpot->ComputeHotSpotWorldPosition(vApex))
    {
        vApex = CVector3(0.0f, 0.0f, 0.0f);
    }
    CVector3 d(a_pHeroPosition->x - vApex.x, 0.0f, a_pHeroPosition->z - vApex.z);
    float const fLength = std::sqrt(d.x * d.x + d.z * d.z);
    // A hero exactly on the apex has no direction. The vector then stays zero, which avoids a
    // division by zero and makes the dot product below 0.
    if (fLength != 0.0f)
    {
        d = KVec::Scale(d, 1.0f / fLength);
    }
    CVector3 const vAt = NodeAt();
    return d.x * vAt.x + d.z * vAt.z > fCos ? 1 : 0;
}

bool CKHkSlotMachine::ExtFillLockMatrix(CMatrix34* a_pMatrix) const
{
    CSGLeaf const* pNode = GetSceneLeaf();
    if (!pNode || !a_pMatrix)
    {
        return false;
    }
    *a_pMatrix = CMatrix34(KMecaWorldMatrix(*pNode));
    // Taken before the rows are scaled, so the position moves by the node's own at row. Read after
    // the loop below, the shift would be 1.3 times as long.
    CVector3 const vAt(a_pMatrix->at);
    CVector3 const vPosition = KVec::Add(KVec::Add(CVector3(a_pMatrix->pos), vAt), CVector3(0.0f, kslot::c_fLockRise, 0.0f));
    a_pMatrix->pos = LwV3d{vPosition.x, vPosition.y, vPosition.z};
    for (LwV3d* pRow : {&a_pMatrix->right, &a_pMatrix->up, &a_pMatrix->at})
    {
        pRow->x *= kslot::c_fLockScale;
        pRow->y *= kslot::c_fLockScale;
        pRow->z *= kslot::c_fLockScale;
    }
    a_pMatrix->flags &= ~kslot::c_u32LockDroppedFlags;
    return true;
}

// ---- Life ----------------------------------------------------------------------------

void CKHkSlotMachine::Start()
{
    IKHkMeca::Start();
    // Load fills the table only for a level record, since other types return earlier. This covers
    // a machine started without one, whose state calls would otherwise have no handlers.
    if (m_States.GetCount() != eStateCount)
    {
        InitStateTable();
    }
    m_uBurstPhase = 0;
}

void CKHkSlotMachine::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    // Stored before the states run because AnimationEnds and the wheel read m_fStep instead of the
    // time object. A null time gives a step of 0, so the wheel's angle stands still.
    m_fStep = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    m_States.Update(this, a_pTime);
    if (CSGLeaf* pNode = GetSceneLeaf(); pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent))
    {
        // The clock moves on after the states have run, so AnimationEnds judges the time shown so
        // far together with the coming step. An animation started by a state this frame is
        // advanced from here.
        static_cast<CAnimatedNode*>(pNode)->m_fTime += m_fStep;
    }
    if (m_pSpitCpnt)
    {
        // Updated after the states, so a prize queued on the frame the wheel stops is seen by the
        // spitter in that same frame.
        m_pSpitCpnt->Update(a_pTime);
    }
}

void CKHkSlotMachine::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    // Replaces the angle loaded from the record, and the wheel node is turned to match, so field
    // and node agree before the first game.
    m_fWheelAngle = 0.0f;
    if (m_pWheelNode)
    {
        m_pWheelNode->SetLocalOrientation(kslot::c_vUnitX, 0.0f);
    }
    SetPathFinding();
    // Entering this state starts the idle animation, so a sector that becomes valid again returns
    // the machine to waiting, whatever it was doing.
    m_States.Change(this, nullptr, eStateStatique);
    if (m_pSpitCpnt)
    {
        // The spitter keeps its own position and throw, filled in here from the node and the
        // record. A node moved later does not take the spawn point with it until this runs again.
        m_pSpitCpnt->m_vSpawnPosition = KVec::Add(NodeWorldPosition(), kslot::c_vRise);
        m_pSpitCpnt->m_vThrow = m_vSpitSpeed;
    }
    KMecaSetHidden(GetSceneLeaf(), false);
}

void CKHkSlotMachine::SetPathFinding()
{
    CKSrvPathFinding* pService = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
    if (!pService)
    {
        return;
    }
    CVector3 const v = NodeLocalPosition();
    m_oPFPoint.m_vPosition = v;
    // The point's position must be set first: this call finds the node index from it, and GetNode
    // below uses that index. Without a node there, no obstacle is placed.
    pService->UpdateGraphNodeIndex(m_oPFPoint);
    if (CKPFGraphNode* pNode = pService->GetNode(m_oPFPoint.m_i16NodeIndex))
    {
        float const h = m_fObstacleHalfSize;
        // The obstacle is a square around the node with no height of its own: with a half size of
        // 0.5 at the origin it runs from -0.5 to 0.5 in x and z.
        pNode->m_Area.SetDynamicObstacle(CVector3(v.x - h, v.y, v.z - h), CVector3(v.x + h, v.y, v.z + h), true);
    }
}

// ---- States --------------------------------------------------------------------------

uint8_t CKHkSlotMachine::UpdateStateStatique(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        StartAnimation(eAnimIdle);
    }
    // Handlers return the next state, so returning their own means staying. Enter and leave events
    // stop here, as does a frame in which the leader is not in place.
    if (a_eEvent != eStateUpdate || !UpdateCollisionForActivation())
    {
        return eStateStatique;
    }
    if (IKCommonGameManager* pManager = KMecaCommonGameManager())
    {
        // The offer is repeated on each frame the leader qualifies, before the action is read, so
        // the machine is offered even on the frame in which the game starts.
        pManager->ExtAddUsableObject(this, EHeroTakeControlPriority(1), 0);
    }
    IKHkHero const* pLeader = KMecaFirstLeader();
    if (!pLeader || !pLeader->ExtGetJoyAction())
    {
        return eStateStatique;
    }
    // A game begun by the leader is a paid one, so a mark left by an earlier enemy must not carry
    // over into it.
    m_bFreeGame = 0;
    return eStateActivation;
}

uint8_t CKHkSlotMachine::UpdateStateActivation(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        StartAnimation(eAnimLeverPulled);
        PlaySound(eSoundLeverPulled);
    }
    // Nothing is decided until the lever has finished moving. The money is therefore compared and
    // taken at the end of the animation, not when the action is pressed.
    if (a_eEvent != eStateUpdate || !AnimationEnds())
    {
        return eStateActivation;
    }
    if (m_bFreeGame)
    {
        // Cleared before the draw so that one landing gives one attempt, won or lost.
        m_bFreeGame = 0;
        if (FreeGameWins(KRandK()))
        {
            return eStateAction;
        }
        PlaySound(eSoundRefused);
        return eStateStatique;
    }
    IKCommonGameManager* pManager = KMecaCommonGameManager();
    // Having exactly the price is enough: 10 against a price of 10 plays, 9 is refused. The test
    // must come before the withdrawal, and without a manager the game is refused too.
    if (!pManager || pManager->ExtPlayerGetMoney() < m_uPrice)
    {
        PlaySound(eSoundRefused);
        return eStateStatique;
    }
    pManager->ExtPlayerWithdrawMoney(m_uPrice);
    return eStateAction;
}

uint8_t CKHkSlotMachine::UpdateStateAction(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        StartAnimation(eAnimLeverAction);
        PlaySound(eSoundLeverAction);
        return eStateAction;
    }
    // The loop is stopped on leaving rather than at each stop sector, so a spin broken off by a
    // landing enemy falls silent as well.
    if (a_eEvent == eStateLeave)
    {
        if (CKSound* pSound = Sound(eSoundWheel))
        {
            pSound->Stop();
        }
        return eStateAction;
    }
    // This state has two phases, told apart by the animation on the node: the lever action first,
    // then the spin once idle has been set. The launch below therefore runs a single time per
    // game.
    if (ShowsAnimation(eAnimLeverAction))
    {
        if (AnimationEnds())
        {
            StartAnimation(eAnimIdle);
            m_oWheelSpeed.m_fCurrent = m_fWheelLaunchSpeed;
            m_oWheelSpeed.m_fSpeed = m_fWheelDeceleration;
            // The wheel slows towards 80 degrees per second, not 0. It keeps turning until the
            // sector of its result comes round, and so cannot come to rest on a wrong one.
            m_oWheelSpeed.m_fTarget = c_fSpinTarget;
            m_fSpinPitch = c_fPitchStart;
            if (CKSound* pSound = Sound(eSoundWheel))
            {
                pSound->SetPitch(m_fSpinPitch);
                pSound->SetLoop(true);
                pSound->Play(0.0f);
            }
            // The result is fixed before the wheel turns; the spin only looks for a sector that
            // matches it.
            m_uGain = ChooseGain(KRandK());
        }
        return eStateAction;
    }
    // The speed is updated before the angle, so this frame's movement already uses the slowed
    // value.
    float const fSpeed = m_oWheelSpeed.UpdateCurrentValue(m_fStep);
    m_fWheelAngle += fSpeed * m_fStep;
    if (m_fWheelAngle > 360.0f)
    {
        // Whole turns off as one remainder (one turn, exactly as a
        // subtraction, below 720): a frame's step of several turns, taken off
        // one turn a frame, kept the angle past every sector for minutes, or
        // for good once too large for a turn to change it or not finite.
        m_fWheelAngle = std::isfinite(m_fWheelAngle) ? std::fmod(m_fWheelAngle, 360.0f) : 0.0f;
        // From 1.3 the pitch goes 1.25, 1.2 and so on, reaching the floor of 1.0 on the sixth
        // turn. A frame that covers several turns lowers it once and shows one burst.
        m_fSpinPitch = std::max(c_fPitchFloor, m_fSpinPitch - c_fPitchStep);
        if (CKSound* pSound = Sound(eSoundWheel))
        {
            pSound->SetPitch(m_fSpinPitch);
        }
        BurstOfTurn();
    }
    uint8_t u8Next = eStateAction;
    // A stop needs both the low speed and an angle inside the result's 20 degree sector. At 720 a
    // frame of 0.05 s moves 36 degrees and can jump the sector, which then waits for a later turn;
    // at 80 it moves 4 and cannot.
    if (fSpeed <= c_fStopSpeed)
    {
        float const a = m_fWheelAngle;
        if (m_bWon && m_uGain == eGain2 && a >= 125.0f && a < 145.0f)
        {
            Burst(m_pSMCpnt ? m_pSMCpnt->m_pGain2Fx : nullptr);
            SpitBonus();
            u8Next = eStateStatique;
        }
        else if (m_bWon && m_uGain == eGain1 && a >= 305.0f && a < 325.0f)
        {
            Burst(m_pSMCpnt ? m_pSMCpnt->m_pGain1Fx : nullptr);
            SpitBonus();
            u8Next = eStateStatique;
        }
        else if (!m_bWon && ((a >= 35.0f && a < 55.0f) || (a >= 215.0f && a < 235.0f)))
        {
            PlaySound(eSoundRefused);
            Burst(m_pSMCpnt ? m_pSMCpnt->m_pLoseFx : nullptr);
            u8Next = eStateStatique;
        }
    }
    // Done on the stopping frame too, so the node shows the angle that was tested. The waiting
    // state leaves the angle alone, and the next game goes on from it.
    TurnWheel();
    return u8Next;
}

// ---- Draw and prize ------------------------------------------------------------------

uint32_t CKHkSlotMachine::ChooseGain(uint32_t a_uK)
{
    m_bWon = 0;
    // In 64 bits: weights near the top of 32 bits would wrap the sum and the product.
    uint64_t const u64Lost = m_auGainWeights[0];
    uint64_t const u64Sum = u64Lost + m_auGainWeights[1] + m_auGainWeights[2];
    // Scales a 16-bit draw to the range from 0 up to the sum. With weights 1, 1, 1, a draw of
    // 21845 gives 65535 >> 16 = 0, lost; 21846 gives 1, gain 1; 43691 gives 2, gain 2.
    uint64_t const r = (uint64_t(a_uK & 0xFFFFu) * u64Sum) >> 16;
    // Strictly below, so a weight of 0 leaves its result no room. With three zero weights r is 0,
    // both comparisons fail and the result is gain 2.
    if (r < u64Lost)
    {
        return eGainLost;
    }
    m_bWon = 1;
    return r < u64Lost + m_auGainWeights[1] ? eGain1 : eGain2;
}

bool CKHkSlotMachine::FreeGameWins(uint32_t a_uK) const
{
    // Wins about one time in m_uFreeGameOdds: with 4, draws up to 16383 win (65532) and 16384
    // loses (65536). Odds of 0 or 1 win on every draw. The product is 64-bit because 0x8000 times
    // 0x20000 would wrap to 0 in 32.
    return uint64_t(a_uK & 0xFFFFu) * m_uFreeGameOdds < 65536u;
}

void CKHkSlotMachine::SpitBonus()
{
    PlaySound(eSoundPrize);
    if (!m_pSpitCpnt)
    {
        return;
    }
    if (m_uGain == eGain1)
    {
        uint32_t const h = m_uGainHelmets;
        uint32_t const m = m_uGainMultipliers;
        // Tens go out as mega bonuses and the rest singly: 23 helmets make 3 and 2 mega. The
        // multipliers' rest is divided by 3 and cut, so 7 gives 2 and 25 gives 1 and 2 mega. Zero
        // counts are queued as well.
        m_pSpitCpnt->Spit(eBonusHelmet, kslot::SpitCount(h % 10));
        m_pSpitCpnt->Spit(eBonusMegaHelmet, kslot::SpitCount(h / 10));
        m_pSpitCpnt->Spit(eBonusMultiplier, kslot::SpitCount((m % 10) / 3));
        m_pSpitCpnt->Spit(eBonusMegaMultiplier, kslot::SpitCount(m / 10));
        return;
    }
    m_pSpitCpnt->Spit(eBonusShield, kslot::SpitCount(m_uGainShields));
    m_pSpitCpnt->Spit(eBonusHealth, kslot::SpitCount(m_uGainHealth));
}

// ---- Helpers -------------------------------------------------------------------------

bool CKHkSlotMachine::UpdateCollisionForActivation() const
{
    IKHkHero const* pLeader = KMecaFirstLeader();
    if (!pLeader || !m_pSMCpnt || !GetSceneLeaf())
    {
        return false;
    }
    CVector3 const vLeader = pLeader->ExtGetPos();
    CVector3 const vToLeader = KVec::Sub(vLeader, NodeWorldPosition());
    CVector3 const vAt = NodeAt();
    float const c = m_pSMCpnt->m_fFrontThreshold;
    // The threshold serves twice: against the facing direction as a cosine if that is a unit
    // vector, and against the unscaled offset as a distance along the at row. With 0.5, a leader
    // 0.4 ahead is refused however well he faces. The reach itself is included.
    return KVec::Dot(vToLeader, vToLeader) <= m_pSMCpnt->m_fUseDistanceSq &&
           KVec::Dot(pLeader->ExtGetDir(), vAt) < -c && KVec::Dot(vToLeader, vAt) > c;
}

CVector3 CKHkSlotMachine::NodeWorldPosition() const
{
    return KMecaWorldPosition(GetSceneLeaf());
}

CVector3 CKHkSlotMachine::NodeLocalPosition() const
{
    CSGLeaf const* pNode = GetSceneLeaf();
    // Local, where NodeWorldPosition gives the world position; the two differ once the node has a
    // moved parent. The enemy's reach, the lock distance and the path-finding obstacle use this
    // one. Without a node it answers the origin.
    return pNode ? CVector3(pNode->LocalMatrix().pos) : CVector3(0.0f, 0.0f, 0.0f);
}

CVector3 CKHkSlotMachine::NodeAt() const
{
    CSGLeaf const* pNode = GetSceneLeaf();
    return pNode ? CVector3(pNode->LocalMatrix().at) : CVector3(0.0f, 0.0f, 0.0f);
}

void CKHkSlotMachine::StartAnimation(uint8_t a_u8Index)
{
    CSGLeaf* pNode = GetSceneLeaf();
    // A node that is not animated, a missing dictionary or an index past its end leaves the
    // current animation in place. Callers get no sign of it.
    if (pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent) && m_pMachineAnims &&
        a_u8Index < m_pMachineAnims->m_u32Count)
    {
        static_cast<CAnimatedNode*>(pNode)->SetNextAnimation(m_pMachineAnims->m_ppAnimations[a_u8Index], 0.0f);
    }
}

bool CKHkSlotMachine::ShowsAnimation(uint8_t a_u8Index) const
{
    CSGLeaf const* pNode = GetSceneLeaf();
    // Compares animation pointers, not indices, so the idle and lever action entries must be
    // different animations. If they were the same, the action state would go on seeing the lever
    // phase after setting idle.
    return pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent) && m_pMachineAnims &&
           a_u8Index < m_pMachineAnims->m_u32Count &&
           static_cast<CAnimatedNode const*>(pNode)->m_pNextAnimation == m_pMachineAnims->m_ppAnimations[a_u8Index];
}

bool CKHkSlotMachine::AnimationEnds() const
{
    // The machine advances its node's clock itself: the animation set and that clock.
    CSGLeaf const* pNode = GetSceneLeaf();
    if (!pNode || !pNode->IsKindOfClass(CAnimatedNode::c_uIdent))
    {
        return false;
    }
    auto const* pAnimated = static_cast<CAnimatedNode const*>(pNode);
    // With no animation set the answer is false, so a state waiting on it stays where it is.
    return pAnimated->m_pNextAnimation &&
           KIsAnimationEnding(pAnimated->m_fTime, pAnimated->GetCurrentAnimDuration(), m_fStep);
}

CKSound* CKHkSlotMachine::Sound(uint8_t a_u8Index) const
{
    return m_pMachineSounds ? m_pMachineSounds->GetKSound(a_u8Index) : nullptr;
}

void CKHkSlotMachine::PlaySound(uint8_t a_u8Index)
{
    if (CKSound* pSound = Sound(a_u8Index))
    {
        pSound->Play(0.0f);
    }
}

void CKHkSlotMachine::Burst(CParticlesNodeFx* a_pFx)
{
    CVector3 v = NodeWorldPosition();
    if (m_pSMCpnt)
    {
        v.y += m_pSMCpnt->m_fFxOffsetY;
        v.z += m_pSMCpnt->m_fFxOffsetZ;
    }
    KMecaBurst(a_pFx, v);
}

void CKHkSlotMachine::BurstOfTurn()
{
    CParticlesNodeFx* pLose = m_pSMCpnt ? m_pSMCpnt->m_pLoseFx : nullptr;
    CParticlesNodeFx* pGain1 = m_pSMCpnt ? m_pSMCpnt->m_pGain1Fx : nullptr;
    CParticlesNodeFx* pGain2 = m_pSMCpnt ? m_pSMCpnt->m_pGain2Fx : nullptr;
    switch (m_uBurstPhase)
    {
        case 0:
            Burst(pLose);
            m_uBurstPhase = 1;
            break;
        case 1:
            // The phases run lose, gain 1, gain 2 and start over, leaving out a gain whose weight
            // is 0. With weights 1, 0, 1 the turns alternate lose and gain 2. The phase is kept
            // from one game to the next; Start sets it to 0.
            if (m_auGainWeights[1] != 0)
            {
                Burst(pGain1);
                m_uBurstPhase = m_auGainWeights[2] != 0 ? 2 : 0;
            }
            else
            {
                Burst(pGain2);
                m_uBurstPhase = 0;
            }
            break;
        case 2:
            Burst(pGain2);
            m_uBurstPhase = 0;
            break;
        default:
            m_uBurstPhase = 0;
            break;
    }
}

void CKHkSlotMachine::TurnWheel()
{
    if (m_pWheelNode)
    {
        // Sets the whole angle about the local x axis instead of adding a step, so rounding does
        // not build up in the node's matrix.
        m_pWheelNode->SetLocalOrientation(kslot::c_vUnitX, m_fWheelAngle);
    }
}
