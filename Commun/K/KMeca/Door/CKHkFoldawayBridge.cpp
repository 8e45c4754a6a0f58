// The foldaway bridge: its record, its placements folded and open, and the
// four states that slide the planks out, spring the railings up and raise
// the last plank.
#include "Commun/K/KMeca/Door/CKHkFoldawayBridge.h"

#include <cmath>
#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace kbridge
{
namespace
{
// Runs a bridge that unfolds one segment at a time once told to open. Load fills the segment
// array, and the sector and restart calls place everything folded or open at once. An open message
// starts the played route: the opening state slides a plank out, the railing state springs its
// railing up, and leaving that state moves m_u8CurrentSegment on, so the two alternate until the
// segments run out. The opening state then raises the last plank, fires the trigger and hands over
// to the open state. The helpers accept null parts, so a bridge with some missing still runs.
template <class T>
bool ReadValue(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof(T));
}

// Finite floats only: a spring or a slide over a NaN would never end.
bool ReadFinite(IKFile* a_pFile, float& a_rValue)
{
    return ReadValue(a_pFile, a_rValue) && std::isfinite(a_rValue);
}

// Moved off the origin the matrix is no identity any more, and the frame is
// marked: else the world matrix (what is drawn and collides) would stay the
// parent's, or where the plank was.
void Place(CSGLeaf* a_pLeaf, float a_fX, float a_fY, float a_fZ)
{
    // Only the translation changes; the rotation stays as it was. As the bridge uses it, y lifts a
    // part and z slides it outward.
    if (a_pLeaf && a_pLeaf->m_pFrame)
    {
        LwMatrix& m = a_pLeaf->LocalMatrix();
        m.pos = LwV3d{a_fX, a_fY, a_fZ};
        m.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
        FrameUpdateObjects(a_pLeaf->m_pFrame);
    }
}

void SetActive(ICollisionMesh* a_pMesh, bool a_bActive)
{
    if (a_pMesh)
    {
        a_pMesh->SetActive(a_bActive);
    }
}

bool IsActive(ICollisionMesh const* a_pMesh)
{
    return a_pMesh && (a_pMesh->m_ui16Flags & ICollisionMesh::c_ui16FlagActive);
}

template <class T>
bool ReadPart(IKFile* a_pFile, T*& a_rpOut, unsigned a_uIdent)
{
    // A part of another kind counts as missing: the bridge skips it.
    return KReadReferenceOfKind(a_pFile, a_rpOut, a_uIdent, false);
}

float Dt(IKTime* a_pTime)
{
    return a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
}
}  // namespace
}  // namespace kbridge

// The destructor frees the segments again after this, which does nothing because FreeSegments
// leaves a null pointer behind.
void CKHkFoldawayBridge::Destroy()
{
    IKHkMeca::Destroy();
    FreeSegments();
}

// The count is cleared with the pointer because the loops and LastPlank test only the count before
// they index the array.
void CKHkFoldawayBridge::FreeSegments()
{
    delete[] m_pSegments;
    m_pSegments = nullptr;
    m_u8SegmentCount = 0;
    m_u8CurrentSegment = 0;
}

unsigned CKHkFoldawayBridge::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    // The hook sees each message first. Its answers 2 and 3 are final even for the open message,
    // and a message other than open gets the hook's answer unchanged.
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3 || a_usMessage != c_usOpen)
    {
        return uBase;
    }
    // The open message needs a payload, but the value is not read: a byte of 0 opens the bridge as
    // well as a 1.
    if (!a_pData)
    {
        return 1;
    }
    // Only the folded state starts the unfolding, so a repeated message cannot throw a half-open
    // bridge back to its first plank. The message still returns 0 when it changes nothing.
    if (IsActivated() && m_States.GetCurrent() == eStateStatic)
    {
        InitForOpenning();
    }
    return 0;
}

int CKHkFoldawayBridge::RecursiveRegistration(ESerializationType a_eType)
{
    // The trigger is registered only when the hook's own registration succeeds, and both must
    // succeed for a 1.
    return IKHkMeca::RecursiveRegistration(a_eType) && m_OpenedTrigger.RecursiveRegistration(a_eType) ? 1 : 0;
}

int CKHkFoldawayBridge::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // A second load on the same bridge must not leak the first array.
    FreeSegments();
    uint8_t u8Count = 0;
    // Each segment is five references, so the count is checked against the bytes left before
    // anything is allocated: a count of 255 needs room for 1275 references.
    if (!kbridge::ReadValue(a_pFile, u8Count) || !KReferencesFit(a_pFile, 5u * uint64_t(u8Count)))
    {
        return 0;
    }
    if (u8Count > 0)
    {
        m_pSegments = new (std::nothrow) SSegment[u8Count];
        if (!m_pSegments)
        {
            return 0;
        }
        // The count is set only once the array exists. If a later read fails, array and count
        // still agree and FreeSegments can release them.
        m_u8SegmentCount = u8Count;
    }
    for (uint8_t i = 0; i < u8Count; ++i)
    {
        SSegment& s = m_pSegments[i];
        // The reads follow the record's order, mesh B and the railing before mesh A and the plank,
        // and stop at the first failure.
        if (!kbridge::ReadPart(a_pFile, s.m_pMeshB, ICollisionMesh::c_uIdent) ||
            !kbridge::ReadPart(a_pFile, s.m_pRailing, CSGLeaf::c_uIdent) ||
            !kbridge::ReadPart(a_pFile, s.m_pMeshA, ICollisionMesh::c_uIdent) ||
            !kbridge::ReadPart(a_pFile, s.m_pPlank, CSGLeaf::c_uIdent) || !kbridge::ReadPart(a_pFile, s.m_pMeshC, ICollisionMesh::c_uIdent))
        {
            return 0;
        }
    }
    // The order of the operands is the order in the file: six motion values, the sounds, the
    // trigger, then three lengths. Unlike a segment part, a sound dictionary of the wrong kind
    // makes the load fail.
    if (!kbridge::ReadFinite(a_pFile, m_fPlankMaxSpeed) || !kbridge::ReadFinite(a_pFile, m_fPlankAcceleration) ||
        !kbridge::ReadFinite(a_pFile, m_fSpringStiffness) || !kbridge::ReadFinite(a_pFile, m_fSpringDamping) ||
        !kbridge::ReadFinite(a_pFile, m_fSettleThreshold) || !kbridge::ReadFinite(a_pFile, m_fMaxDeviation) ||
        !KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) ||
        !m_OpenedTrigger.Load(a_pFile, eSerializationLevel) || !kbridge::ReadFinite(a_pFile, m_fPlankLength) ||
        !kbridge::ReadFinite(a_pFile, m_fRailingHeight) || !kbridge::ReadFinite(a_pFile, m_fLastPlankRise))
    {
        return 0;
    }
    return InitStateTable() ? 1 : 0;
}

bool CKHkFoldawayBridge::InitStateTable()
{
    using FState = TStateTable<CKHkFoldawayBridge>::FState;
    // The position in this array is the state's number, so the order must match EState. The
    // handlers are virtual, so calls through these pointers still reach an override.
    static constexpr FState c_apStates[eStateCount] = {
        &CKHkFoldawayBridge::UpdateStateStatic, &CKHkFoldawayBridge::UpdateStateOpenning,
        &CKHkFoldawayBridge::UpdateStateOpen, &CKHkFoldawayBridge::UpdateStateBarriereOpenning};
    return m_States.Initialize(c_apStates, eStateCount);
}

// Clearing m_u8Placed makes the next SectorNowValid go by m_u8StartsOpen again. Nothing moves
// here, and a game state set earlier is lost, so it has to be applied after this call.
void CKHkFoldawayBridge::SetDefaultState(bool)
{
    m_u8StartsOpen = 0;
    m_u8Placed = 0;
}

int CKHkFoldawayBridge::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStateOpen)
    {
        return 0;
    }
    // The value is inverted: 0 means open, anything else folded. It is only stored here; Restart
    // or the first SectorNowValid acts on it.
    m_u8StartsOpen = a_pState->m_u32Value == 0 ? 1 : 0;
    return 1;
}

int CKHkFoldawayBridge::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    int const iBase = IKHkMeca::GetInfo(a_pInfo, a_eType);
    // An answer other than 1 from the hook is final; a 1 lets the bridge look at the request
    // itself.
    if (iBase != 1)
    {
        return iBase;
    }
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        if (pInfo->m_u32AccessorId == c_u32AccessorIsOpen)
        {
            pInfo->Offer<&CKHkFoldawayBridge::IsOpenAccessor>();
            return 0;
        }
    }
    return 1;
}

void CKHkFoldawayBridge::Start()
{
    IKHkMeca::Start();
    if (m_States.GetCount() != eStateCount)
    {
        InitStateTable();
    }
}

void CKHkFoldawayBridge::Restart()
{
    IKHkMeca::Restart();
    if (m_u32Flags & eLifeSectorNotLoaded)
    {
        return;
    }
    if (m_u8StartsOpen)
    {
        SetOpenPosition();
    }
    else
    {
        SetClosedPosition();
    }
}

void CKHkFoldawayBridge::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    m_States.Update(this, a_pTime);
}

void CKHkFoldawayBridge::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    // The first validation goes by the game state, later ones by what the bridge had become. Only
    // a fully open bridge comes back open; one caught while unfolding is folded again.
    bool const bOpen = m_u8Placed ? m_States.GetCurrent() == eStateOpen : m_u8StartsOpen != 0;
    m_u8Placed = 1;
    if (bOpen)
    {
        SetOpenPosition();
    }
    else
    {
        SetClosedPosition();
    }
    if (CSGLeaf* pNode = GetSceneLeaf())
    {
        pNode->m_ui32Flags &= ~CSGLeaf::eFlagHidden;
    }
}

void CKHkFoldawayBridge::SectorNowInvalid()
{
    IKHkMeca::SectorNowInvalid();
}

void CKHkFoldawayBridge::KGLObjectAttached(CSGLeaf*)
{
    // Both sounds are tied to the bridge's own scene leaf, not to the leaf passed in.
    CSGLeaf* pNode = GetSceneLeaf();
    for (uint32_t u : {uint32_t(eSoundRailing), uint32_t(eSoundPlank)})
    {
        if (CKSound* pSound = Sound(u); pSound && pNode)
        {
            pSound->AttachToObject(pNode);
        }
    }
}

// ---- States -------------------------------------------------------------------------

uint8_t CKHkFoldawayBridge::UpdateStateStatic(IKTime*, STATE_EVENT, unsigned char)
{
    // No update ends the folded state; it is left only through ChangeState.
    return eStateStatic;
}

uint8_t CKHkFoldawayBridge::UpdateStateOpenning(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        // Entry runs for each segment and once more after the last, when no segment is left and no
        // plank sound plays.
        m_PlankMotion.m_fCurrent = 0.0f;
        m_PlankMotion.m_fSpeed = 0.0f;
        m_PlankMotion.m_fMaxSpeed = m_fPlankMaxSpeed;
        m_PlankMotion.m_fAcceleration = m_fPlankAcceleration;
        m_PlankMotion.m_fTarget = m_fPlankLength;
        if (m_u8CurrentSegment < m_u8SegmentCount)
        {
            PlaySound(eSoundPlank);
        }
        return eStateOpenning;
    }
    if (a_eEvent != eStateUpdate)
    {
        return eStateOpenning;
    }
    float const fDt = kbridge::Dt(a_pTime);
    if (m_u8CurrentSegment < m_u8SegmentCount)
    {
        SSegment const& s = m_pSegments[m_u8CurrentSegment];
        // Mesh A is tested on behalf of both A and C. When A is missing it reads as inactive, so C
        // is switched on again at every step of the slide.
        if (!kbridge::IsActive(s.m_pMeshA))
        {
            kbridge::SetActive(s.m_pMeshA, true);
            kbridge::SetActive(s.m_pMeshC, true);
        }
        m_PlankMotion.UpdateCurrentValue(fDt);
        kbridge::Place(s.m_pPlank, 0.0f, m_fLastPlankHeight, m_PlankMotion.m_fCurrent);
        return m_PlankMotion.m_fCurrent >= m_fPlankLength ? eStateBarriereOpenning : eStateOpenning;
    }
    // The height is tested before it is raised, so the bridge opens on the update after the plank
    // arrives. With acceleration 8, rise 0.3 and steps of 0.025 the height goes to 0.2, then 0.3,
    // and the third update fires the trigger. A bridge without segments comes here straight away.
    if (m_fLastPlankHeight >= m_fLastPlankRise)
    {
        m_OpenedTrigger.Activate();
        return eStateOpen;
    }
    m_fLastPlankHeight = std::fmin(m_fLastPlankRise, m_fLastPlankHeight + m_fPlankAcceleration * fDt);
    kbridge::Place(LastPlank(), 0.0f, m_fLastPlankHeight, m_fPlankLength);
    return eStateOpenning;
}

uint8_t CKHkFoldawayBridge::UpdateStateOpen(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        for (uint8_t i = 0; i < m_u8SegmentCount; ++i)
        {
            kbridge::Place(m_pSegments[i].m_pPlank, 0.0f, 0.0f, m_fPlankLength);
            kbridge::Place(m_pSegments[i].m_pRailing, 0.0f, m_fRailingHeight, 0.0f);
        }
        SetAllMeshesActive(true);
        // This has to follow the loop, which has just put the last plank at height 0 with the
        // others.
        kbridge::Place(LastPlank(), 0.0f, m_fLastPlankHeight, m_fPlankLength);
        m_u8Open = 1;
    }
    return eStateOpen;
}

uint8_t CKHkFoldawayBridge::UpdateStateBarriereOpenning(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        m_fRailingTarget = m_fRailingHeight;
        m_fRailingPosition = 0.0f;
        m_fRailingVelocity = 0.0f;
        PlaySound(eSoundRailing);
        if (m_u8CurrentSegment < m_u8SegmentCount)
        {
            kbridge::SetActive(m_pSegments[m_u8CurrentSegment].m_pMeshB, true);
        }
        return eStateBarriereOpenning;
    }
    if (a_eEvent == eStateLeave)
    {
        // Counted on leaving, so the next entry to the opening state already sees the following
        // segment. InitForOpenning sets it back to 0 before a new run, whatever cut the last one
        // short.
        ++m_u8CurrentSegment;
        return eStateBarriereOpenning;
    }
    if (StepRailingSpring(kbridge::Dt(a_pTime)))
    {
        return eStateBarriereOpenning;
    }
    // A swing can stand still for a step at its turning point: the railing is
    // put at rest there too, not left off its height until the bridge is open.
    m_fRailingPosition = m_fRailingHeight;
    if (m_u8CurrentSegment < m_u8SegmentCount)
    {
        kbridge::Place(m_pSegments[m_u8CurrentSegment].m_pRailing, 0.0f, m_fRailingHeight, 0.0f);
    }
    return eStateOpenning;
}

bool CKHkFoldawayBridge::StepRailingSpring(float a_fDt)
{
    float const h = m_fRailingTarget;
    float const g = m_fRailingPosition;
    float const v = m_fRailingVelocity;
    float fForce = 0.0f;
    if (h - g != 0.0f)
    {
        fForce = m_fSpringStiffness * (h - g);
    }
    else if (v == 0.0f)
    {
        return false;  // settled
    }
    // The speed is updated first, and the new speed moves the railing. With target 0.8, position
    // 0, stiffness 200, damping 10 and a step of 0.05, the force is 160, the speed becomes 8 and
    // the position 0.4. The clamp limits the position alone; the speed is kept.
    float fV = v + (fForce - m_fSpringDamping * v) * a_fDt;
    float fG = std::fmax(h - m_fMaxDeviation, std::fmin(h + m_fMaxDeviation, g + fV * a_fDt));
    // Speed and distance must both be small, or a fast pass through the target would be taken for
    // rest. A snap that moves the railing still returns true; the next step then finds it settled.
    if (std::fabs(fV) <= m_fSettleThreshold && std::fabs(fG - h) <= m_fSettleThreshold)
    {
        fV = 0.0f;
        fG = h;
    }
    m_fRailingVelocity = fV;
    m_fRailingPosition = fG;
    if (m_u8CurrentSegment < m_u8SegmentCount)
    {
        kbridge::Place(m_pSegments[m_u8CurrentSegment].m_pRailing, 0.0f, fG, 0.0f);
    }
    return fG != g;
}

// ---- Placements -----------------------------------------------------------------------

void CKHkFoldawayBridge::SetClosedPosition()
{
    for (uint8_t i = 0; i < m_u8SegmentCount; ++i)
    {
        kbridge::Place(m_pSegments[i].m_pPlank, 0.0f, 0.0f, c_fClosedPlankStep * float(i));
        kbridge::Place(m_pSegments[i].m_pRailing, 0.0f, 0.0f, 0.0f);
    }
    if (!(m_u32Flags & eLifeSectorNotLoaded))
    {
        SetAllMeshesActive(false);
    }
    m_u8Open = 0;
    m_fLastPlankHeight = 0.0f;
    ChangeState(eStateStatic);
}

void CKHkFoldawayBridge::SetOpenPosition()
{
    // Set before ChangeState, because entry to the open state reads this height for the last
    // plank. That entry also puts the other planks at height 0. The opened trigger does not fire
    // on this route.
    m_fLastPlankHeight = m_fLastPlankRise;
    m_u8Open = 1;
    for (uint8_t i = 0; i < m_u8SegmentCount; ++i)
    {
        kbridge::Place(m_pSegments[i].m_pPlank, 0.0f, m_fLastPlankRise, m_fPlankLength);
        kbridge::Place(m_pSegments[i].m_pRailing, 0.0f, m_fRailingHeight, 0.0f);
    }
    SetAllMeshesActive(true);
    ChangeState(eStateOpen);
}

void CKHkFoldawayBridge::InitForOpenning()
{
    // Reset before ChangeState, because entry to the opening state checks the index at once to
    // decide on the plank sound.
    m_u8CurrentSegment = 0;
    for (uint8_t i = 0; i < m_u8SegmentCount; ++i)
    {
        // The slide counts from z = 0, so the planks first leave their stacked depths; plank 3 was
        // at -0.6.
        kbridge::Place(m_pSegments[i].m_pPlank, 0.0f, 0.0f, 0.0f);
        kbridge::Place(m_pSegments[i].m_pRailing, 0.0f, 0.0f, 0.0f);
    }
    SetAllMeshesActive(false);
    ChangeState(eStateOpenning);
}

void CKHkFoldawayBridge::ChangeState(uint8_t a_u8State)
{
    // A placement may come before Start has built the table, so it is built here if needed.
    if (m_States.GetCount() != eStateCount)
    {
        InitStateTable();
    }
    m_States.Change(this, nullptr, a_u8State);
}

CKSound* CKHkFoldawayBridge::Sound(uint32_t a_u32Index) const
{
    return m_pSounds ? m_pSounds->GetKSound(a_u32Index) : nullptr;
}

void CKHkFoldawayBridge::PlaySound(uint32_t a_u32Index)
{
    if (CKSound* pSound = Sound(a_u32Index))
    {
        pSound->Play(0.0f);
    }
}

void CKHkFoldawayBridge::SetAllMeshesActive(bool a_bActive)
{
    for (uint8_t i = 0; i < m_u8SegmentCount; ++i)
    {
        kbridge::SetActive(m_pSegments[i].m_pMeshA, a_bActive);
        kbridge::SetActive(m_pSegments[i].m_pMeshB, a_bActive);
        kbridge::SetActive(m_pSegments[i].m_pMeshC, a_bActive);
    }
}

CSGLeaf* CKHkFoldawayBridge::LastPlank() const
{
    // Null when there are no segments or the last plank is missing; Place accepts that.
    return m_u8SegmentCount ? m_pSegments[m_u8SegmentCount - 1].m_pPlank : nullptr;
}
