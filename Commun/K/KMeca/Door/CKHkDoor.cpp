// The sliding door: its record, its movement with sounds and triggers, and
// the detector logic that turns the heroes' places at each pair of zones into
// a situation and the situation into an action.
#include "Commun/K/KMeca/Door/CKHkDoor.h"

#include <cmath>
#include <new>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKDetectorBase.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace kdoor
{
namespace
{
// Extra reach beyond the leader's distance to the camera before a door
// counts as behind it.
constexpr float c_fBehindCameraMargin = 0.5f;

// Copies the raw bytes of T with no conversion, so T's size must match the record: the four reads
// at the head of Load take 4 + 4 + 2 + 1 = 11 bytes.
template <class T>
bool ReadValue(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof(T));
}

CVector3 LocalPosition(CSGMovable const* a_pNode)
{
    return CVector3(a_pNode->LocalMatrix().pos);
}

// The world matrix holds only once the node hangs in a tree.
CVector3 WorldPosition(CSGLeaf const* a_pLeaf)
{
    return a_pLeaf->m_pParent ? CVector3(a_pLeaf->WorldMatrix().pos) : CVector3(a_pLeaf->LocalMatrix().pos);
}

// A contiguous run of a_u8Count detector references; another kind is dropped.
bool ReadDetectorRun(IKFile* a_pFile, CKDetectorBase** a_ppOut, uint8_t a_u8Count)
{
    // The buffer has a fixed c_u8MaxPairs slots, so the caller must have bounded a_u8Count
    // already; Load does so before it allocates.
    IKSerializable* apRaw[CKHkDoor::c_u8MaxPairs] = {};
    if (!KReadReferences(a_pFile, apRaw, a_u8Count))
    {
        return false;
    }
    for (uint8_t i = 0; i < a_u8Count; ++i)
    {
        a_ppOut[i] = KReferenceOfKind<CKDetectorBase>(apRaw[i], CKDetectorBase::c_uIdent);
    }
    return true;
}
}  // namespace
}  // namespace kdoor

void CKHkDoor::Destroy()
{
    IKHkMeca::Destroy();
    FreeDetectors();
}

// Frees the two pointer arrays but not the detectors they point to. The count goes to 0 with them,
// because the loops over pairs index the arrays by it. Since delete[] ignores null, repeated calls
// do nothing more.
void CKHkDoor::FreeDetectors()
{
    delete[] m_ppZoneA;
    delete[] m_ppZoneB;
    m_ppZoneA = nullptr;
    m_ppZoneB = nullptr;
    m_u8PairCount = 0;
}

// Lets the hook handle the message first and adds to its answer only for the open and detector
// messages. The first byte of a_pData is the switch, nonzero meaning on. The open message merely
// sets or clears the request; Update then moves the leaves over the following frames.
unsigned CKHkDoor::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3 || (a_usMessage != c_usOpen && a_usMessage != c_usDetector))
    {
        return uBase;
    }
    if (!a_pData)
    {
        return 1;
    }
    if (!IsActivated())
    {
        return 0;
    }
    bool const bOn = *static_cast<uint8_t const*>(a_pData) != 0;
    if (a_usMessage == c_usOpen)
    {
        m_u32Flags = bOn ? m_u32Flags | eOpenRequested : m_u32Flags & ~eOpenRequested;
    }
    else if (bOn)
    {
        m_u32Flags |= eDetectorOn;
        // Switching detection on forgets earlier pair states, so heroes already standing in a zone
        // are classified anew by the next UpdateDetectors.
        InitHeroState();
    }
    else
    {
        m_u32Flags &= ~eDetectorOn;
    }
    return 0;
}

int CKHkDoor::RecursiveRegistration(ESerializationType a_eType)
{
    return IKHkMeca::RecursiveRegistration(a_eType) && m_OpenedTrigger.RecursiveRegistration(a_eType) &&
                   m_ClosedTrigger.RecursiveRegistration(a_eType)
               ? 1
               : 0;
}

// Reads the record strictly in order, so a new field must go at the same place here and in
// whatever writes the record. Earlier arrays are released first, which lets the same door be
// loaded again. A 0 return can leave fields partly filled.
int CKHkDoor::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    FreeDetectors();
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    uint8_t u8Pairs = 0;
    if (!kdoor::ReadValue(a_pFile, m_fOpeningDistance) || !kdoor::ReadValue(a_pFile, m_fSpeed) ||
        !kdoor::ReadValue(a_pFile, m_u16ActionTable) || !kdoor::ReadValue(a_pFile, u8Pairs))
    {
        return 0;
    }
    // A distance or speed that is not a number, or a speed below 0 (the
    // leaves would run away from both ends), would keep the door moving for ever.
    if (!std::isfinite(m_fOpeningDistance) || !std::isfinite(m_fSpeed) || m_fSpeed < 0.0f)
    {
        return 0;
    }
    // Past 10 pairs the states would shift out of their 30-bit word.
    if (u8Pairs > c_u8MaxPairs)
    {
        return 0;
    }
    if (u8Pairs > 0)
    {
        // Two references per pair, one for zone A and one for zone B: 10 pairs need 20. The check
        // comes before the allocations, so a count the file cannot satisfy costs no memory.
        if (!KReferencesFit(a_pFile, 2u * u8Pairs))
        {
            return 0;
        }
        m_ppZoneA = new (std::nothrow) CKDetectorBase*[u8Pairs]();
        m_ppZoneB = new (std::nothrow) CKDetectorBase*[u8Pairs]();
        if (!m_ppZoneA || !m_ppZoneB)
        {
            FreeDetectors();
            return 0;
        }
        // The count is set once both arrays exist, so it does not describe a missing array. The
        // slots start out null, and a failed read leaves the arrays for FreeDetectors to release.
        m_u8PairCount = u8Pairs;
        if (!kdoor::ReadDetectorRun(a_pFile, m_ppZoneA, u8Pairs) || !kdoor::ReadDetectorRun(a_pFile, m_ppZoneB, u8Pairs))
        {
            return 0;
        }
    }
    IKSerializable* apMeshes[2] = {};
    IKSerializable* pLeaf = nullptr;
    IKSerializable* apBlocking[2] = {};
    if (!KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) ||
        !KReadReferences(a_pFile, apMeshes, 2) || !KReadReference(a_pFile, pLeaf) ||
        !KReadReference(a_pFile, apBlocking[0]) || !KReadReference(a_pFile, apBlocking[1]))
    {
        return 0;
    }
    for (int i = 0; i < 2; ++i)
    {
        // Parts the door can do without: another kind counts as missing.
        m_apMeshes[i] = KReferenceOfKind<ICollisionMesh>(apMeshes[i], ICollisionMesh::c_uIdent);
        m_apBlocking[i] = KReferenceOfKind<IKLife>(apBlocking[i], eIdentIKLife);
    }
    m_pSecondLeaf = KReferenceOfKind<CSGLeaf>(pLeaf, CSGLeaf::c_uIdent);
    return m_OpenedTrigger.Load(a_pFile, a_eType) && m_ClosedTrigger.Load(a_pFile, a_eType) ? 1 : 0;
}

int CKHkDoor::PostLoad(ESerializationType a_eType)
{
    return IKHkMeca::PostLoad(a_eType) && m_OpenedTrigger.PostLoad(a_eType) && m_ClosedTrigger.PostLoad(a_eType) ? 1
                                                                                                             : 0;
}

// Copies the two default bits onto the live request and detector bits and leaves the other flags
// alone. The leaves do not jump: Update moves them towards the new request, or Restart places
// them.
void CKHkDoor::SetDefaultState(bool)
{
    uint32_t const u32Open = (m_u32Flags & eDefaultOpen) ? eOpenRequested : 0u;
    uint32_t const u32Detector = (m_u32Flags & eDefaultDetector) ? eDetectorOn : 0u;
    m_u32Flags = (m_u32Flags & ~(eOpenRequested | eDetectorOn)) | u32Open | u32Detector;
    if (m_u32Flags & eDetectorOn)
    {
        InitHeroState();
    }
}

// A null state, another kind or a value of 0 falls back to the defaults. Otherwise the eState
// bits, a second pair of stored settings, are copied onto the live bits in the same way.
int CKHkDoor::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStateOpen || a_pState->m_u32Value == 0)
    {
        SetDefaultState(false);
        return 1;
    }
    uint32_t const u32Open = (m_u32Flags & eStateOpen) ? eOpenRequested : 0u;
    uint32_t const u32Detector = (m_u32Flags & eStateDetector) ? eDetectorOn : 0u;
    m_u32Flags = (m_u32Flags & ~(eOpenRequested | eDetectorOn)) | u32Open | u32Detector;
    if (m_u32Flags & eDetectorOn)
    {
        InitHeroState();
    }
    return 1;
}

// An answer other than 1 from the hook is final. The door returns 0 once it has offered its opened
// accessor, and 1 when the request is not one it knows.
int CKHkDoor::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    int const iBase = IKHkMeca::GetInfo(a_pInfo, a_eType);
    if (iBase != 1)
    {
        return iBase;
    }
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        if (pInfo->m_u32AccessorId == c_u32AccessorIsOpened)
        {
            pInfo->Offer<&CKHkDoor::IsOpenedAccessor>();
            return 0;
        }
    }
    return 1;
}

void CKHkDoor::Start()
{
    IKHkMeca::Start();
    m_u32HeroStates = 0;
}

void CKHkDoor::Restart()
{
    IKHkMeca::Restart();
    // The closed position and the move direction are recorded by SectorNowValid, which also does
    // this start-up work, so nothing is placed while the sector is out.
    if (m_u32Flags & eLifeSectorNotLoaded)
    {
        return;
    }
    PlaceLeaves(0.0f);
    StartOpened((m_u32Flags & eOpenRequested) != 0);
    InitHeroState();
}

// Detectors run first so that a request they change takes effect in the same frame. The opening
// then runs towards m_fOpeningDistance or back to 0, and eEndSignalled makes the trigger and end
// sound fire once per arrival. Without a time object the step is 0.
void CKHkDoor::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    if (m_u32Flags & eDetectorOn)
    {
        UpdateDetectors();
    }
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    if (m_u32Flags & eOpenRequested)
    {
        if (m_fOpening != m_fOpeningDistance)
        {
            m_u32Flags &= ~eEndSignalled;
            LoopMoveSound();
            // Clamping lands exactly on the distance, which the equality tests around it rely on.
            // With distance 2, speed 3 and a 0.1 s step, 1.9 becomes fmin(2.2, 2) = 2.
            m_fOpening = std::fmin(m_fOpening + m_fSpeed * fDt, m_fOpeningDistance);
            PlaceLeaves(m_fOpening);
        }
        if (m_fOpening == m_fOpeningDistance && !(m_u32Flags & eEndSignalled))
        {
            OpenTransition();
            m_OpenedTrigger.Activate();
            m_u32Flags |= eEndSignalled;
            EndMovementSounds();
        }
        return;
    }
    if (m_fOpening != 0.0f)
    {
        m_u32Flags &= ~eEndSignalled;
        LoopMoveSound();
        m_fOpening -= m_fSpeed * fDt;
        if (m_fOpening <= 0.0f)
        {
            m_fOpening = 0.0f;
            PlaceLeaves(0.0f);
        }
        else
        {
            PlaceLeaves(m_fOpening);
            // The closed-state collision returns as soon as closing starts, while opening drops it
            // only at full opening. The first closing step must therefore undo OpenTransition.
            CloseTransition();
        }
    }
    if (m_fOpening == 0.0f && !(m_u32Flags & eEndSignalled))
    {
        CloseTransition();
        m_ClosedTrigger.Activate();
        m_u32Flags |= eEndSignalled;
        EndMovementSounds();
    }
}

// Records the closed pose, then makes the second leaf a sibling of the first in that same pose. As
// a child it would inherit the first leaf's movement instead of sliding the opposite way.
void CKHkDoor::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    ComputeMoveDirection();
    StartOpened((m_u32Flags & eOpenRequested) != 0);
    m_u32Flags &= ~eCloseBehindCamera;
    CSGLeaf* pNode = Node();
    if (pNode)
    {
        // This takes the node's present place as closed, so the node must not be displaced here.
        // SectorNowInvalid puts it back for that reason.
        m_vClosedPosition = kdoor::LocalPosition(pNode);
    }
    if (m_pSecondLeaf && pNode)
    {
        if (m_pSecondLeaf->m_pParent)
        {
            // Detach before attaching, so the leaf does not hang under two parents.
            m_pSecondLeaf->m_pParent->DetachChild(m_pSecondLeaf);
        }
        if (pNode->m_pParent)
        {
            pNode->m_pParent->AttachChild(m_pSecondLeaf);
        }
        m_pSecondLeaf->LocalMatrix() = pNode->LocalMatrix();
        m_pSecondLeaf->m_ui32Flags &= ~CSGLeaf::eFlagHidden;
    }
    if (pNode)
    {
        pNode->m_ui32Flags &= ~CSGLeaf::eFlagHidden;
    }
    InitHeroState();
}

// Undoes SectorNowValid: the first leaf returns to its closed place and the second goes back under
// it, hidden. The move sound is stopped here because Update may not get to finish the movement.
void CKHkDoor::SectorNowInvalid()
{
    IKHkMeca::SectorNowInvalid();
    CSGLeaf* pNode = Node();
    if (pNode)
    {
        KMecaSetLocalPosition(pNode, m_vClosedPosition);
    }
    if (m_pSecondLeaf)
    {
        if (m_pSecondLeaf->m_pParent)
        {
            m_pSecondLeaf->m_pParent->DetachChild(m_pSecondLeaf);
        }
        if (pNode && pNode->IsKindOfClass(CSGBranch::c_uIdent))
        {
            static_cast<CSGBranch*>(pNode)->AttachChild(m_pSecondLeaf);
        }
        // Identity under the first leaf means the same pose as that leaf.
        m_pSecondLeaf->SetLocalMatrixToIdentity();
        m_pSecondLeaf->m_ui32Flags |= CSGLeaf::eFlagHidden;
    }
    SetMeshesActive(false);
    if (CKSound* pSound = Sound(eSoundMove))
    {
        pSound->SetLoop(false);
        pSound->Stop();
    }
}

void CKHkDoor::KGLObjectAttached(CSGLeaf*)
{
    CSGLeaf* pLeaf = Node();
    for (uint32_t u : {uint32_t(eSoundMove), uint32_t(eSoundEnd)})
    {
        if (CKSound* pSound = Sound(u); pSound && pLeaf)
        {
            pSound->AttachToObject(pLeaf);
        }
    }
}

// Resets the full range of pair slots, not just those in use, along with the stored situation.
// eFreshDetection tells the next UpdateDetectors to ignore what the detectors held before.
void CKHkDoor::InitHeroState()
{
    for (uint8_t i = 0; i < c_u8MaxPairs; ++i)
    {
        SetPairState(i, eNone);
    }
    m_u32Flags = (m_u32Flags & ~eSituationMask) | (uint32_t(eNone) << eSituationShift) | eFreshDetection;
}

void CKHkDoor::StartOpened(bool a_bOpen)
{
    if (a_bOpen)
    {
        // Stopping just short of the end makes the next Update see an unfinished movement, so it
        // places the leaves as well as firing the trigger. At exactly the full distance it would
        // skip PlaceLeaves.
        m_fOpening = m_fOpeningDistance - 0.001f;
        OpenTransition();
    }
    else
    {
        m_fOpening = 0.0f;
        CloseTransition();
    }
    m_u32Flags &= ~eEndSignalled;
}

// Each situation owns two bits of the table. Situation 3 with action 2 shifts by 6: bits 6 and 7
// are cleared, then 0x80 is set. Situations from eNone up have no entry and are ignored.
void CKHkDoor::SetDoorAction(uint8_t a_u8Situation, uint8_t a_u8Action)
{
    if (a_u8Situation >= eNone)
    {
        return;
    }
    unsigned const uShift = 2u * a_u8Situation;
    m_u16ActionTable = uint16_t((m_u16ActionTable & ~(3u << uShift)) | ((a_u8Action & 3u) << uShift));
}

// Three bits per pair: pair 9 uses bits 27 to 29, the last that fit under the limit of 10. The
// pair index is not checked here.
void CKHkDoor::SetPairState(uint8_t a_u8Pair, uint8_t a_u8State)
{
    unsigned const uShift = 3u * a_u8Pair;
    m_u32HeroStates = (m_u32HeroStates & ~(7u << uShift)) | (uint32_t(a_u8State & 7u) << uShift);
}

void CKHkDoor::UpdateDetectors()
{
    // Without pairs nothing is ever classified (an empty set would read as
    // "every pair left B").
    if (m_u8PairCount == 0)
    {
        return;
    }
    bool const bFresh = (m_u32Flags & eFreshDetection) != 0;
    for (int i = int(m_u8PairCount) - 1; i >= 0; --i)
    {
        CKDetectorBase* pA = m_ppZoneA[i];
        CKDetectorBase* pB = m_ppZoneB[i];
        if (!pA || !pB)
        {
            continue;
        }
        // The previous result must be read before Detect replaces it. On a fresh pass both count
        // as outside, so old results cannot produce a crossing.
        bool const bWasInA = !bFresh && pA->GetDetectionType(CKDetectorBase::eInside);
        bool const bWasInB = !bFresh && pB->GetDetectionType(CKDetectorBase::eInside);
        pA->Detect();
        pB->Detect();
        bool const bInA = pA->GetDetectionType(CKDetectorBase::eInside);
        bool const bInB = pB->GetDetectionType(CKDetectorBase::eInside);
        uint8_t const u8Pair = uint8_t(i);
        // The first zone entered decides the state; stepping into the other while still inside the
        // first changes nothing. A fresh pass also accepts a hero who is simply inside, with no
        // entry event. A is tested before B, so it wins when both apply.
        if (!bWasInA && !bWasInB)
        {
            if (pA->GetDetectionType(CKDetectorBase::eEntered))
            {
                SetPairState(u8Pair, eInA);
            }
            else if (pB->GetDetectionType(CKDetectorBase::eEntered))
            {
                SetPairState(u8Pair, eInB);
            }
            else if (bFresh && bInA)
            {
                SetPairState(u8Pair, eInA);
            }
            else if (bFresh && bInB)
            {
                SetPairState(u8Pair, eInB);
            }
        }
        // A walk through overlapping zones from A to B gives eInA, then eAToB on leaving A while
        // in B, then eLeftB. For a single pair the situations are 0, 4 and 3. If both zones are
        // left in one frame, the B test runs last and eLeftB stands.
        if (bWasInA && pA->GetDetectionType(CKDetectorBase::eLeft))
        {
            SetPairState(u8Pair, bInB ? eAToB : eLeftA);
        }
        if (bWasInB && pB->GetDetectionType(CKDetectorBase::eLeft))
        {
            SetPairState(u8Pair, bInA ? eBToA : eLeftB);
        }
    }
    uint8_t const u8Situation = ComputeSituation();
    // Actions run on a change of situation, not while one lasts, so a later open or close message
    // is not overridden each frame.
    if (u8Situation != GetSituation())
    {
        if (u8Situation != eNone)
        {
            unsigned const uAction = (m_u16ActionTable >> (2u * u8Situation)) & 3u;
            // Closing is only armed here and waits for LeaderTooFar, possibly many frames later.
            // An open action cancels the wait; other table values leave the request as it is.
            if (uAction == eActionCloseBehindCamera)
            {
                m_u32Flags |= eCloseBehindCamera;
            }
            else if (uAction == eActionOpen)
            {
                m_u32Flags = (m_u32Flags | eOpenRequested) & ~eCloseBehindCamera;
            }
        }
        m_u32Flags = (m_u32Flags & ~eSituationMask) | (uint32_t(u8Situation) << eSituationShift);
    }
    if ((m_u32Flags & eCloseBehindCamera) && LeaderTooFar())
    {
        m_u32Flags &= ~(eOpenRequested | eCloseBehindCamera);
    }
    m_u32Flags &= ~eFreshDetection;
}

// Reduces the pair states to one situation by asking which allowed set contains them all. A mix
// that fits no set, such as one pair in A and another in B, gives eNone, and so does a pair not
// yet classified.
uint8_t CKHkDoor::ComputeSituation() const
{
    // The set of pair states seen, one bit per state.
    unsigned uSeen = 0;
    for (uint8_t i = 0; i < m_u8PairCount; ++i)
    {
        uSeen |= 1u << GetPairState(i);
    }
    auto const within = [uSeen](unsigned a_uAllowed) { return (uSeen & ~a_uAllowed) == 0; };
    constexpr unsigned c_u0 = 1u << eInA, c_u1 = 1u << eInB, c_u2 = 1u << eLeftA, c_u3 = 1u << eLeftB,
                       c_u4 = 1u << eAToB, c_u5 = 1u << eBToA;
    // Narrow sets must be tested before the wider ones that contain them. Pairs at eLeftB and
    // eAToB give 4; add one at eInA and the result is 0. Testing the widest first would hide 3 and
    // 4.
    if (within(c_u3))
    {
        return 3;
    }
    if (within(c_u3 | c_u4))
    {
        return 4;
    }
    if (within(c_u0 | c_u3 | c_u4))
    {
        return 0;
    }
    if (within(c_u2))
    {
        return 2;
    }
    if (within(c_u2 | c_u5))
    {
        return 5;
    }
    if (within(c_u1 | c_u2 | c_u5))
    {
        return 1;
    }
    return eNone;
}

// True when the door lies outside a circle around the leader whose radius is the camera's
// horizontal distance plus the margin. With the camera offset by 6 in x and 8 in z the reach is
// 10.5, so a door 12 away may close and one 9 away waits. The camera's height plays no part.
bool CKHkDoor::LeaderTooFar() const
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    IKSerializable* pObject = pManager ? pManager->m_apLevelObjects[1] : nullptr;
    IKGrpHero const* pGroup =
        pObject && pObject->IsKindOfClass(IKGrpHero::c_uIdent) ? static_cast<IKGrpHero*>(pObject) : nullptr;
    CSGLeaf const* pLeader = pGroup ? pGroup->ExtGetLeaderVirtualMovable() : nullptr;
    CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    CSGLeaf const* pNode = Node();
    // Nothing to measure against: the door waits.
    if (!pLeader || !pCamera || !pNode)
    {
        return false;
    }
    CVector3 const vLeader = kdoor::WorldPosition(pLeader);
    CVector3 const& vCamera = pCamera->m_vCurrentPosition;
    float const fDx = vCamera.x - vLeader.x;
    float const fDz = vCamera.z - vLeader.z;
    float const fReach = std::sqrt(fDx * fDx + fDz * fDz) + kdoor::c_fBehindCameraMargin;
    return !kdoor::WorldPosition(pNode).Get2DProximityTo(vLeader, fReach);
}

// Null when the hook has no scene object or one of another kind, so callers must test the result.
CSGLeaf* CKHkDoor::Node() const
{
    return KReferenceOfKind<CSGLeaf>(GetSceneLeafObject(), CSGLeaf::c_uIdent);
}

CKSound* CKHkDoor::Sound(uint32_t a_u32Index) const
{
    return m_pSounds ? m_pSounds->GetKSound(a_u32Index) : nullptr;
}

// Called on each moving frame; the activity test keeps the sound from restarting every time.
void CKHkDoor::LoopMoveSound()
{
    CKSound* pSound = Sound(eSoundMove);
    if (pSound && !pSound->IsActive())
    {
        pSound->SetLoop(true);
        pSound->Play(0.0f);
    }
}

void CKHkDoor::EndMovementSounds()
{
    if (CKSound* pEnd = Sound(eSoundEnd))
    {
        pEnd->Play(0.0f);
    }
    if (CKSound* pMove = Sound(eSoundMove))
    {
        pMove->SetLoop(false);
        pMove->Stop();
    }
}

// Both leaves are placed from the one closed position, in opposite directions. Closed at x = 10
// with direction (1, 0, 0) and opening 2, the first goes to 12 and the second to 8. Working from
// the closed position rather than the last one keeps errors from adding up.
void CKHkDoor::PlaceLeaves(float a_fOpening)
{
    CVector3 const vOffset = KVec::Scale(m_vMoveDirection, a_fOpening);
    if (CSGLeaf* pNode = Node())
    {
        KMecaSetLocalPosition(pNode, KVec::Add(m_vClosedPosition, vOffset));
    }
    if (m_pSecondLeaf)
    {
        KMecaSetLocalPosition(m_pSecondLeaf, KVec::Sub(m_vClosedPosition, vOffset));
    }
}

void CKHkDoor::SetMeshesActive(bool a_bActive)
{
    for (ICollisionMesh* pMesh : m_apMeshes)
    {
        if (pMesh)
        {
            pMesh->SetActive(a_bActive);
        }
    }
}

// Turns off the door's collision meshes and marks the blocking objects as if their sector were not
// loaded. CloseTransition reverses both, and either can be repeated without further effect on the
// flags.
void CKHkDoor::OpenTransition()
{
    SetMeshesActive(false);
    for (IKLife* pLife : m_apBlocking)
    {
        if (pLife)
        {
            pLife->m_u32Flags |= eLifeSectorNotLoaded;
        }
    }
}

void CKHkDoor::CloseTransition()
{
    SetMeshesActive(true);
    for (IKLife* pLife : m_apBlocking)
    {
        if (pLife)
        {
            pLife->m_u32Flags &= ~eLifeSectorNotLoaded;
        }
    }
}

// Takes the direction from the node's local axes, in the parent's space where PlaceLeaves applies
// it. The vector is not normalised, so a scaled axis scales the travel: a right axis of length 2
// and an opening of 1.5 move a leaf by 3. Odd axis codes reverse the even code before them.
void CKHkDoor::ComputeMoveDirection()
{
    CSGLeaf const* pNode = Node();
    if (!pNode)
    {
        m_vMoveDirection = CVector3();
        return;
    }
    LwMatrix const& m = pNode->LocalMatrix();
    switch ((m_u32Flags & eAxisMask) >> eAxisShift)
    {
    case 0: m_vMoveDirection = CVector3(m.right); break;
    case 1: m_vMoveDirection = KVec::Scale(CVector3(m.right), -1.0f); break;
    case 2: m_vMoveDirection = CVector3(m.up); break;
    case 3: m_vMoveDirection = KVec::Scale(CVector3(m.up), -1.0f); break;
    case 4: m_vMoveDirection = CVector3(m.at); break;
    case 5: m_vMoveDirection = KVec::Scale(CVector3(m.at), -1.0f); break;
    default: m_vMoveDirection = CVector3(); break;  // no axis: the leaves stay put
    }
}
