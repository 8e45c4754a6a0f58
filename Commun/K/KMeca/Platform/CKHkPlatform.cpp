// The platform's record, messages, travel and tilt.
#include "Commun/K/KMeca/Platform/CKHkPlatform.h"

#include <algorithm>
#include <cmath>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace
{
// Eighteen four-byte floats make the 72-byte block. Load and Save each list the fields in this
// order, so a change to one list has to be made in the other and here.
constexpr unsigned c_uPlatformValues = 18;  // fields 4 to 21, one block
// Index of m_fReserved in that block. Load accepts any bit pattern there because no arithmetic
// uses the value; it is carried through to Save.
constexpr unsigned c_uPlatformReserved = 10;
// Floor of the speed factor near both ends. At distance 0 the plain ratio would be 0 and a
// platform waiting there could not leave.
constexpr float c_fPlatformMinFactor = 0.1f;
constexpr float c_fPlatformFeetWeight = 0.95f;
// Rotate is given degrees, while std::acos returns radians.
constexpr float c_fPlatformRadToDeg = 57.29578f;
constexpr uint32_t c_u32ModeMask = 7u << CKHkPlatform::c_uModeShift;
// The bits InitVariables clears and then rebuilds from the initial settings. The other bits of
// m_u32Flags are configuration and survive a reset.
constexpr uint32_t c_u32RunTimeBits = CKHkPlatform::eFlagObstacle | c_u32ModeMask | CKHkPlatform::eFlagBackward |
                                      CKHkPlatform::eFlagApplied;

float Dot(CVector3 const& a_a, CVector3 const& a_b)
{
    return a_a.x * a_b.x + a_a.y * a_b.y + a_a.z * a_b.z;
}

// Drops the height and scales the rest to length one: (3, 5, 4) becomes (0.6, 0, 0.8). A purely
// vertical or zero vector comes back as zero, so a caller that needs a direction has to test for
// it.
CVector3 Flat(CVector3 a_v)
{
    a_v.y = 0.0f;
    float const f = std::sqrt(a_v.x * a_v.x + a_v.z * a_v.z);
    return f > 0.0f ? CVector3(a_v.x / f, 0.0f, a_v.z / f) : a_v;
}
}  // namespace

CKHkPlatform::CKHkPlatform() : m_pOutlet(CKMecaOutlet::Services()) {}

// ---- Record ----

int CKHkPlatform::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType == eSerializationLevel)
    {
        float afValues[c_uPlatformValues];
        float afVectors[9];
        float afRest[4];
        // The order of this chain is the record's layout and matches Save; the first short read
        // ends it. Numbers go into local arrays, so a record that fails here or in the checks
        // below leaves the numeric fields as they were.
        if (!KReadTypedReference(a_pFile, m_pGroundMesh, ICollisionMesh::c_uIdent) ||
            !KReadTypedReference(a_pFile, m_pSecondMesh, ICollisionMesh::c_uIdent) ||
            !KReadTypedReference(a_pFile, m_pPath, IKPath::c_uIdent) ||
            !KFileReadExact(a_pFile, afValues, sizeof afValues) || !KFileReadExact(a_pFile, afVectors, sizeof afVectors) ||
            !KFileReadExact(a_pFile, afRest, sizeof afRest) ||
            !KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) ||
            !m_oEndTrigger.Load(a_pFile, a_eType) || !m_oStartTrigger.Load(a_pFile, a_eType))
        {
            return 0;
        }
        // Lengths, speeds and times that are not numbers would leave the platform nowhere.
        for (unsigned u = 0; u < c_uPlatformValues; ++u)
        {
            if (u != c_uPlatformReserved && !std::isfinite(afValues[u]))
            {
                return 0;
            }
        }
        for (float f : afVectors)
        {
            if (!std::isfinite(f))
            {
                return 0;
            }
        }
        float* const apfFields[c_uPlatformValues] = {
            &m_fForwardSpeed, &m_fPauseTime,  &m_fAccelDistance,     &m_fInitialOffset,     &m_fTiltGainX,
            &m_fTiltGainZ,    &m_fTiltSpeed,  &m_fMaxTiltX,          &m_fMaxTiltZ,          &m_fAlignSpeed,
            &m_fReserved,     &m_fLength,     &m_fObstacleHalfWidth, &m_fObstacleHalfDepth, &m_fDecelDistance,
            &m_fBackwardSpeed, &m_fFinalOffset, &m_fSoundPitch};
        for (unsigned u = 0; u < c_uPlatformValues; ++u)
        {
            *apfFields[u] = afValues[u];
        }
        m_vOffset = CVector3(afVectors[0], afVectors[1], afVectors[2]);
        m_vLineStart = CVector3(afVectors[3], afVectors[4], afVectors[5]);
        m_vLineVector = CVector3(afVectors[6], afVectors[7], afVectors[8]);
        // One number serves both tests: a NaN or infinite component makes the sum non-finite, and
        // four zeros make it 0. Neither can be normalised into a rotation, so both fall back to
        // the identity.
        float const fSquared = afRest[0] * afRest[0] + afRest[1] * afRest[1] + afRest[2] * afRest[2] + afRest[3] * afRest[3];
        m_qRest = std::isfinite(fSquared) && fSquared > 0.0f ? CQuaternion(afRest[0], afRest[1], afRest[2], afRest[3])
                                                             : CQuaternion();
    }
    // Runs last because it derives the starting distance and orientation from the length, offset
    // and rest orientation just read.
    InitVariables();
    return 1;
}

int CKHkPlatform::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Save(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float const afValues[c_uPlatformValues] = {
        m_fForwardSpeed, m_fPauseTime, m_fAccelDistance,     m_fInitialOffset,     m_fTiltGainX,     m_fTiltGainZ,
        m_fTiltSpeed,    m_fMaxTiltX,  m_fMaxTiltZ,          m_fAlignSpeed,        m_fReserved,      m_fLength,
        m_fObstacleHalfWidth, m_fObstacleHalfDepth, m_fDecelDistance, m_fBackwardSpeed, m_fFinalOffset, m_fSoundPitch};
    float const afVectors[9] = {m_vOffset.x,    m_vOffset.y,    m_vOffset.z,    m_vLineStart.x, m_vLineStart.y,
                                m_vLineStart.z, m_vLineVector.x, m_vLineVector.y, m_vLineVector.z};
    // Imaginary part first, real part last, which is the order Load passes to the CQuaternion
    // constructor.
    float const afRest[4] = {m_qRest.imaginaryPart.x, m_qRest.imaginaryPart.y, m_qRest.imaginaryPart.z, m_qRest.realPart};
    bool const bOk = KWriteReference(a_pFile, m_pGroundMesh) && KWriteReference(a_pFile, m_pSecondMesh) &&
                     KWriteReference(a_pFile, m_pPath) &&
                     a_pFile->Write(afValues, sizeof afValues) == sizeof afValues &&
                     a_pFile->Write(afVectors, sizeof afVectors) == sizeof afVectors &&
                     a_pFile->Write(afRest, sizeof afRest) == sizeof afRest && KWriteReference(a_pFile, m_pSounds) &&
                     m_oEndTrigger.Save(a_pFile) && m_oStartTrigger.Save(a_pFile);
    return bOk ? 1 : 0;
}

// ---- Configuration ----

void CKHkPlatform::SetMode(uint32_t a_uMode)
{
    // Masking the argument to three bits keeps it from spilling into eFlagBackward, the bit just
    // above the field. Mode 4 becomes 0x400000, and the other flags stay as they are.
    m_u32Flags = (m_u32Flags & ~c_u32ModeMask) | ((a_uMode & 7u) << c_uModeShift);
}

// Resets the run-time state without touching path finding. It clears eFlagApplied, so a footprint
// still in place has to be removed with ApplyPF(false) first, or nothing would remember to take it
// out. The position is zeroed too; TeleportTo computes the real one.
void CKHkPlatform::InitVariables()
{
    // The offset is a share of the length: 0.5 on a length of 20 starts the platform at distance
    // 10.
    m_fDistance = m_fInitialOffset * m_fLength;
    m_vObstaclePoint = CVector3();
    m_u32Flags &= ~c_u32RunTimeBits;
    SetMode(InitialMode());
    if (m_u32Flags & eFlagObstacleInitial)
    {
        m_u32Flags |= eFlagObstacle;
    }
    m_fPause = 0.0f;
    m_qTilt = CQuaternion();
    // Without eFlagAlign nothing else writes m_qPath, so the rest orientation holds for the whole
    // run.
    m_qPath = m_qRest;
    m_vPos = CVector3();
}

void CKHkPlatform::SetAlignZOnPath(bool a_bOn)
{
    m_u32Flags = a_bOn ? (m_u32Flags | eFlagAlign) : (m_u32Flags & ~uint32_t(eFlagAlign));
}

int CKHkPlatform::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStateConfiguration)
    {
        return 0;
    }
    // Any value other than 1 selects the initial configuration.
    bool const bFinal = a_pState->m_u32Value == 1;
    SetMode(bFinal ? FinalMode() : InitialMode());
    bool const bObstacle = (m_u32Flags & (bFinal ? eFlagObstacleFinal : eFlagObstacleInitial)) != 0;
    m_u32Flags = bObstacle ? (m_u32Flags | eFlagObstacle) : (m_u32Flags & ~uint32_t(eFlagObstacle));
    // This changes the stored distance and position; the scene node follows at the next Place.
    TeleportTo((bFinal ? m_fFinalOffset : m_fInitialOffset) * m_fLength, false);
    return 1;
}

void CKHkPlatform::SetDefaultState(bool a_bKeep)
{
    // Has to come before InitVariables, which forgets that a footprint was applied.
    if (a_bKeep && IsSectorLoaded())
    {
        ApplyPF(false);
    }
    InitVariables();
    TeleportTo(m_fDistance, false);
}

// ---- Path ----

void CKHkPlatform::GetPositionAndTangentOnpath(float a_fDistance, CVector3& a_rvPosition, CVector3& a_rvTangent) const
{
    // The path object is used when both the flag and the pointer are there; otherwise the straight
    // segment is. Neither branch adds m_vOffset, which is left to the callers.
    if ((m_u32Flags & eFlagPathObject) && m_pPath)
    {
        m_pPath->ComputePositionOnPath(&a_rvPosition, a_fDistance, &a_rvTangent);
        return;
    }
    // Distance is scaled onto the segment, so m_vLineVector need not be m_fLength long: distance 5
    // of length 10 gives the midpoint. A length of zero gives the start point instead of a
    // division by zero.
    float const fRatio = m_fLength > 0.0f ? a_fDistance / m_fLength : 0.0f;
    a_rvPosition = CVector3(m_vLineStart.x + m_vLineVector.x * fRatio, m_vLineStart.y + m_vLineVector.y * fRatio,
                            m_vLineStart.z + m_vLineVector.z * fRatio);
    float const f = std::sqrt(Dot(m_vLineVector, m_vLineVector));
    a_rvTangent = f > 0.0f ? CVector3(m_vLineVector.x / f, m_vLineVector.y / f, m_vLineVector.z / f) : m_vLineVector;
}

// Expects a unit vector in the horizontal plane and gives the turn about the Y axis that brings +Z
// onto it.
void CKHkPlatform::ComputeQuaternionForRotationFromZToUnitVector(CVector3 const& a_vUnit, CQuaternion& a_rqResult)
{
    // Rounding can push z slightly past 1, where std::acos would return NaN; the clamp prevents
    // that.
    float fAngle = std::acos(std::clamp(a_vUnit.z, -1.0f, 1.0f));
    // The arc cosine covers 0 to 180 degrees and cannot tell left from right, so the sign of x
    // decides: (1, 0, 0) gives 90 degrees and (-1, 0, 0) gives -90.
    if (a_vUnit.x < 0.0f)
    {
        fAngle = -fAngle;
    }
    a_rqResult = CQuaternion();
    a_rqResult.Rotate(CVector3(0.0f, 1.0f, 0.0f), fAngle * c_fPlatformRadToDeg);
}

// Sets the distance, position and, when aligned, the path orientation, but does not move the scene
// node. With a_bReapply the footprint is taken out before the move and put back after it; with
// false the caller looks after path finding.
void CKHkPlatform::TeleportTo(float a_fDistance, bool a_bReapply)
{
    if (a_bReapply)
    {
        ApplyPF(false);
    }
    m_fDistance = a_fDistance;
    CVector3 vPosition;
    CVector3 vTangent;
    GetPositionAndTangentOnpath(a_fDistance, vPosition, vTangent);
    m_vPos = CVector3(vPosition.x + m_vOffset.x, vPosition.y + m_vOffset.y, vPosition.z + m_vOffset.z);
    if (m_u32Flags & eFlagAlign)
    {
        ComputeQuaternionForRotationFromZToUnitVector(Flat(vTangent), m_qPath);
    }
    if (a_bReapply)
    {
        ApplyPF(true);
    }
}

// ---- Path finding ----

void CKHkPlatform::ApplyPF(bool a_bOn)
{
    // Repeated calls are harmless: a request that matches eFlagApplied does nothing. Removal needs
    // eFlagObstacle as well, so that bit must still be set when a footprint is taken out.
    if (!(m_u32Flags & eFlagObstacle) || ((m_u32Flags & eFlagApplied) != 0) == a_bOn)
    {
        return;
    }
    if (!a_bOn)
    {
        // Exactly what was applied: a stopped platform tilts under the hero
        // while its footprint stays, and a smaller box would leave a blocked strip.
        m_pOutlet->ApplyObstacle(m_vObstaclePoint, m_vObstacleMin, m_vObstacleMax, false, (m_u32Flags & eFlagWide) != 0);
        m_u32Flags &= ~uint32_t(eFlagApplied);
        return;
    }
    m_vObstaclePoint = m_vPos;
    CVector3 vRight(1.0f, 0.0f, 0.0f);
    CVector3 vAt(0.0f, 0.0f, 1.0f);
    // The footprint turns with the node's current matrix, so Place should have run before this.
    // With no scene leaf the world axes stand in.
    if (CSGLeaf* pLeaf = GetSceneLeaf())
    {
        LwMatrix const& m = pLeaf->LocalMatrix();
        vRight = CVector3(m.right.x, m.right.y, m.right.z);
        vAt = CVector3(m.at.x, m.at.y, m.at.z);
    }
    // Starting at the largest float values, inverted, lets the first corner replace every x and z
    // bound. The height stays at the platform's own, so the box is flat.
    CVector3 vMin(3.4028235e38f, m_vPos.y, 3.4028235e38f);
    CVector3 vMax(-3.4028235e38f, m_vPos.y, -3.4028235e38f);
    // Visits the four corners and keeps the axis-aligned box around them. With half sizes 2 and 1
    // and a quarter turn, the box reaches 1 along x and 2 along z.
    for (float fW : {-m_fObstacleHalfWidth, m_fObstacleHalfWidth})
    {
        for (float fD : {-m_fObstacleHalfDepth, m_fObstacleHalfDepth})
        {
            float const fX = m_vPos.x + fW * vRight.x + fD * vAt.x;
            float const fZ = m_vPos.z + fW * vRight.z + fD * vAt.z;
            vMin.x = std::min(vMin.x, fX);
            vMin.z = std::min(vMin.z, fZ);
            vMax.x = std::max(vMax.x, fX);
            vMax.z = std::max(vMax.z, fZ);
        }
    }
    // Kept for the later removal, which must name the same box even if the node has turned since.
    m_vObstacleMin = vMin;
    m_vObstacleMax = vMax;
    m_pOutlet->ApplyObstacle(m_vObstaclePoint, vMin, vMax, true, (m_u32Flags & eFlagWide) != 0);
    // The bit follows the request even where no graph node took the box.
    m_u32Flags |= eFlagApplied;
}

// ---- Sounds ----

void CKHkPlatform::SetStartSounds()
{
    if (!IsSectorLoaded())
    {
        return;
    }
    // Entry 0 goes with starting, entry 1 with travelling and entry 2 with stopping.
    m_pOutlet->PlayPitched(m_pSounds, 0, m_fSoundPitch, false);
    PlayMoveSound();
}

void CKHkPlatform::SetStopSounds()
{
    if (!IsSectorLoaded())
    {
        return;
    }
    m_pOutlet->PlayPitched(m_pSounds, 2, m_fSoundPitch, false);
    StopMoveSound();
}

void CKHkPlatform::PlayMoveSound()
{
    // Update calls this on each travelling step, so the test keeps the sound from starting over
    // every time.
    if (!m_pOutlet->IsSoundPlaying(m_pSounds, 1))
    {
        m_pOutlet->PlayPitched(m_pSounds, 1, m_fSoundPitch, true);
    }
}

void CKHkPlatform::StopMoveSound()
{
    if (m_pOutlet->IsSoundPlaying(m_pSounds, 1))
    {
        m_pOutlet->StopSound(m_pSounds, 1);
    }
}

// ---- Messages and accessors ----

void CKHkPlatform::StartMode(uint32_t a_uMode)
{
    // Read before SetMode overwrites it. The start sound belongs to leaving the stopped state;
    // changing from one travel mode to another does not repeat it.
    bool const bWasStopped = Mode() == eStopped;
    m_fPause = 0.0f;
    m_u32Flags &= ~uint32_t(eFlagBackward);
    if (bWasStopped)
    {
        SetStartSounds();
    }
    SetMode(a_uMode);
}

unsigned CKHkPlatform::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    // The platform's own messages have 9 in the high byte, so eMsgReset arrives as 0x0996. A base
    // answer of 2 or 3 is final and is passed straight back.
    if (uBase == 2 || uBase == 3 || (a_usMessage >> 8) != 9)
    {
        return uBase;
    }
    uint8_t const u8Low = uint8_t(a_usMessage & 0xFF);
    // Taken before any case changes the mode. It is also true during a pause, unlike IsMoving,
    // which needs a distance strictly between the ends.
    bool const bMoving = Mode() != eStopped;
    switch (u8Low)
    {
        case eMsgReset:
            // The old footprint leaves path finding before the variables forget it was applied.
            ApplyPF(false);
            InitVariables();
            TeleportTo(m_fInitialOffset * m_fLength, true);
            InitialMode() != eStopped ? SetStartSounds() : SetStopSounds();
            return 0;
        case eMsgToStart:
            TeleportTo(0.0f, true);
            // Update counts this down before travelling on, and does so only while a travel mode
            // is set.
            m_fPause = m_fPauseTime;
            return 0;
        case eMsgToEnd:
            TeleportTo(m_fLength, true);
            m_fPause = m_fPauseTime;
            return 0;
        case eMsgToInitial:
            // Mode, direction and any running pause carry on unchanged; the position alone is
            // reset.
            TeleportTo(m_fInitialOffset * m_fLength, true);
            return 0;
        case eMsgStop:
            // An already stopped platform gives the base's answer and plays no second stop sound.
            if (!bMoving)
            {
                return uBase;
            }
            SetMode(eStopped);
            SetStopSounds();
            return 0;
        case eMsgInitialMode:
            m_fPause = 0.0f;
            SetMode(InitialMode());
            m_u32Flags &= ~uint32_t(eFlagBackward);
            // Sounds follow a change between stopped and travelling, so going from one travel mode
            // to another is silent here.
            if (bMoving && InitialMode() == eStopped)
            {
                SetStopSounds();
            }
            else if (!bMoving && InitialMode() != eStopped)
            {
                SetStartSounds();
            }
            return 0;
        case eMsgLoop:
            StartMode(eLoop);
            return 0;
        case eMsgPingPong:
            StartMode(ePingPong);
            return 0;
        case eMsgOneWay:
            StartMode(eOneWay);
            return 0;
        case eMsgThereAndBack:
            StartMode(eThereAndBack);
            return 0;
        case eMsgBack:
            m_fPause = 0.0f;
            m_u32Flags |= eFlagBackward;
            if (!bMoving)
            {
                SetStartSounds();
            }
            SetMode(eBack);
            return 0;
        case eMsgObstacleOn:
            if (!(m_u32Flags & eFlagObstacle))
            {
                // The bit goes on first because ApplyPF ignores requests without it; switching off
                // runs in the reverse order for the same reason.
                m_u32Flags |= eFlagObstacle;
                ApplyPF(true);
            }
            return 0;
        case eMsgObstacleOff:
            if (m_u32Flags & eFlagObstacle)
            {
                ApplyPF(false);
                m_u32Flags &= ~uint32_t(eFlagObstacle);
            }
            return 0;
        case eMsgOtherEnd:
            // Acts when the platform rests at or beyond an end, sending it towards the other one.
            // Between the ends the message is accepted but changes nothing.
            if (m_fDistance <= 0.0f)
            {
                m_fPause = 0.0f;
                m_u32Flags &= ~uint32_t(eFlagBackward);
                SetStartSounds();
                SetMode(eOneWay);
            }
            else if (m_fDistance >= m_fLength)
            {
                m_fPause = 0.0f;
                m_u32Flags |= eFlagBackward;
                SetStartSounds();
                SetMode(eBack);
            }
            return 0;
        default:
            return uBase;
    }
}

int CKHkPlatform::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    // Zero means the request was answered, here or in the base; an accessor id outside 200 to 204
    // returns 1.
    if (IKHkMeca::GetInfo(a_pInfo, a_eType) == 0)
    {
        return 0;
    }
    CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
    if (!pInfo)
    {
        return 1;
    }
    switch (pInfo->m_u32AccessorId)
    {
        case 200: pInfo->Offer<&CKHkPlatform::IsAtStart>(); return 0;
        case 201: pInfo->Offer<&CKHkPlatform::IsAtEnd>(); return 0;
        case 202: pInfo->Offer<&CKHkPlatform::IsMoving>(); return 0;
        case 203: pInfo->Offer<&CKHkPlatform::IsMovingForward>(); return 0;
        case 204: pInfo->Offer<&CKHkPlatform::IsMovingBackWard>(); return 0;
        default: return 1;
    }
}

// ---- Life ----

void CKHkPlatform::Place()
{
    CSGLeaf* pLeaf = GetSceneLeaf();
    if (!pLeaf)
    {
        return;
    }
    CQuaternion q;
    // Tilt and path orientation are kept apart and combined only here, so each can be eased at its
    // own speed. The product is normalised because the matrix conversion takes a unit quaternion.
    q.Multiply(m_qTilt, m_qPath);
    q.Normalize();
    CMatrix34 m;
    q.ConvertToMatrixUnit(m);
    m.pos = {m_vPos.x, m_vPos.y, m_vPos.z};
    pLeaf->SetLocalMatrix(&m);
}

void CKHkPlatform::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    // The node is placed first since ApplyPF reads the footprint's axes from its matrix.
    Place();
    ApplyPF(true);
}

void CKHkPlatform::SectorNowInvalid()
{
    IKHkMeca::SectorNowInvalid();
    ApplyPF(false);
}

void CKHkPlatform::Restart()
{
    IKHkMeca::Restart();
    // When the sector is not loaded, SectorNowValid does the same two steps once it is.
    if (IsSectorLoaded())
    {
        Place();
        ApplyPF(true);
    }
}

void CKHkPlatform::ReachEnd()
{
    // Cuts off any overshoot, so the platform rests exactly at the end and IsAtEnd holds.
    m_fDistance = m_fLength;
    m_pOutlet->FireTrigger(m_oEndTrigger);
    switch (Mode())
    {
        case eLoop:
            // No reapply is needed: Update took the footprint out before the step and applies it
            // again at its end.
            TeleportTo(0.0f, false);
            m_u32Flags &= ~uint32_t(eFlagBackward);
            m_fPause = m_fPauseTime;
            break;
        case ePingPong:
        case eThereAndBack:
            // The start sounds come back when the pause runs out. With a pause time of zero there
            // is no such moment, and PlayMoveSound picks up at the next step.
            SetStopSounds();
            m_u32Flags |= eFlagBackward;
            m_fPause = m_fPauseTime;
            break;
        case eOneWay:
            SetStopSounds();
            SetMode(eStopped);
            break;
        default:
            break;
    }
}

void CKHkPlatform::ReachStart()
{
    m_fDistance = 0.0f;
    SetStopSounds();
    m_pOutlet->FireTrigger(m_oStartTrigger);
    switch (Mode())
    {
        case ePingPong:
            m_u32Flags &= ~uint32_t(eFlagBackward);
            m_fPause = m_fPauseTime;
            break;
        case eBack:
        case eThereAndBack:
            // The return leg is over, so both modes finish at distance 0.
            SetMode(eStopped);
            break;
        default:
            break;
    }
}

void CKHkPlatform::Update(IKTime* a_pTime)
{
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    CVector3 vForward(0.0f, 0.0f, 1.0f);
    CQuaternion qPathTarget = m_qPath;
    bool bAxesFromPath = false;
    if (Mode() != eStopped)
    {
        // The update in which the pause runs out plays the start sounds but does not travel;
        // movement begins with the next one.
        if (m_fPause > 0.0f)
        {
            m_fPause -= fDt;
            if (m_fPause <= 0.0f)
            {
                m_fPause = 0.0f;
                SetStartSounds();
            }
        }
        else
        {
            // Clears eFlagApplied as well as the old box. Otherwise the ApplyPF(true) at the end
            // of Update would return early and leave the footprint behind.
            ApplyPF(false);
            float const c = m_fDistance;
            float k = 1.0f;
            // Speed depends on the distance to the near end, whichever way the platform travels.
            // With an acceleration distance of 4, distance 1 gives 0.25, while 0.2 gives 0.05 and
            // is raised to 0.1. Where the two zones overlap, the one at the start wins.
            if (c < m_fAccelDistance)
            {
                k = std::max(c_fPlatformMinFactor, c / m_fAccelDistance);
            }
            else if (c > m_fLength - m_fDecelDistance)
            {
                k = std::max(c_fPlatformMinFactor, (m_fLength - c) / m_fDecelDistance);
            }
            bool const bBackward = (m_u32Flags & eFlagBackward) != 0;
            m_fDistance = bBackward ? c - k * m_fBackwardSpeed * fDt : c + k * m_fForwardSpeed * fDt;
            if (m_fDistance <= 0.0f)
            {
                ReachStart();
            }
            else if (m_fDistance >= m_fLength)
            {
                ReachEnd();
            }
            else
            {
                PlayMoveSound();
            }
        }
        CVector3 vPosition;
        CVector3 vTangent;
        // Computed again from m_fDistance because ReachStart or ReachEnd may have just changed it.
        GetPositionAndTangentOnpath(m_fDistance, vPosition, vTangent);
        m_vPos = CVector3(vPosition.x + m_vOffset.x, vPosition.y + m_vOffset.y, vPosition.z + m_vOffset.z);
        if (m_u32Flags & eFlagFollowGround)
        {
            // The platform's own meshes are switched off around the query so that it finds the
            // ground below, not the platform itself. Both must be switched on again whatever the
            // result.
            m_pOutlet->SwitchMesh(m_pGroundMesh, false);
            m_pOutlet->SwitchMesh(m_pSecondMesh, false);
            float fHeight = 0.0f;
            if (m_pOutlet->GroundHeight(m_vPos, fHeight))
            {
                // Replaces the path height, including m_vOffset.y. When no ground is found the
                // path height stays.
                m_vPos.y = fHeight;
            }
            m_pOutlet->SwitchMesh(m_pGroundMesh, true);
            m_pOutlet->SwitchMesh(m_pSecondMesh, true);
        }
        if (m_u32Flags & eFlagAlign)
        {
            vForward = Flat(vTangent);
            // A vertical tangent has no heading. Falling back to +Z keeps the tilt axes below from
            // becoming zero vectors.
            if (vForward.x == 0.0f && vForward.z == 0.0f)
            {
                vForward = CVector3(0.0f, 0.0f, 1.0f);
            }
            ComputeQuaternionForRotationFromZToUnitVector(vForward, qPathTarget);
            bAxesFromPath = true;
        }
    }
    if ((m_u32Flags & eFlagAlign) && !bAxesFromPath)
    {
        // Stopped and aligned: the tilt follows the way the platform faces now.
        CMatrix34 m;
        m_qPath.ConvertToMatrixUnit(m);
        vForward = Flat(CVector3(m.at.x, m.at.y, m.at.z));
    }
    // Horizontal and at right angles to the heading: forward (0, 0, 1) gives side (1, 0, 0).
    CVector3 const vSide(vForward.z, 0.0f, -vForward.x);
    m_vTiltForward = vForward;

    CQuaternion qTiltTarget;
    IKHkHero const* pHero = (m_u32Flags & (eFlagTiltSide | eFlagTiltForward)) ? m_pOutlet->PlayerHero() : nullptr;
    // The hero counts only when standing on the ground mesh, not the second one. In all other
    // cases the target stays the identity and the platform eases back to level.
    if (pHero && m_pGroundMesh && pHero->ExtGetGroundIfOnGround() == m_pGroundMesh)
    {
        CVector3 const vHero = pHero->ExtGetPos();
        CVector3 const r(vHero.x - m_vPos.x, 0.0f, vHero.z - m_vPos.z);
        float w = 1.0f;
        if (pHero->ExtIsSwimming())
        {
            w = 0.0f;
        }
        else if (pHero->ExtGetFootInWater() && pHero->ExtGetWaterLineHeight() > 0.0f)
        {
            // A water line of no height would divide by zero: the hero then weighs fully.
            w = (1.0f - (m_pOutlet->WaterHeight(m_pGroundMesh) - vHero.y) / pHero->ExtGetWaterLineHeight()) *
                c_fPlatformFeetWeight;
        }
        if (m_u32Flags & eFlagTiltSide)
        {
            // The hero's lead along the heading turns the platform about the side axis. Two units
            // ahead with a gain of 3 asks for 6 degrees, cut to 5 if that is the limit. The limit
            // must not be negative, since std::clamp needs ordered bounds.
            qTiltTarget.Rotate(vSide, std::clamp(Dot(vForward, r) * m_fTiltGainX * w, -m_fMaxTiltX, m_fMaxTiltX));
        }
        if (m_u32Flags & eFlagTiltForward)
        {
            qTiltTarget.Rotate(vForward,
                               std::clamp(-(w * Dot(vSide, r) * m_fTiltGainZ), -m_fMaxTiltZ, m_fMaxTiltZ));
        }
    }
    CQuaternion qTilt;
    // The share covered per update is capped at 1 so a long frame lands on the target instead of
    // passing it: speed 4 gives 0.2 at a delta of 0.05, and 1 at 0.5.
    qTilt.Slerp(m_qTilt, qTiltTarget, std::min(1.0f, m_fTiltSpeed * fDt));
    qTilt.Normalize();
    m_qTilt = qTilt;
    if (m_u32Flags & eFlagAlign)
    {
        CQuaternion qPath;
        // While stopped the target equals m_qPath, so the heading holds still.
        qPath.Slerp(m_qPath, qPathTarget, std::min(1.0f, m_fAlignSpeed * fDt));
        qPath.Normalize();
        m_qPath = qPath;
    }
    // Must precede the calls below, which depend on the node's new matrix.
    Place();
    // The meshes the heroes stand on follow the node now, not at the next
    // collision update, so the ground queries of this frame see the move.
    m_pOutlet->MeshMoved(m_pGroundMesh);
    m_pOutlet->MeshMoved(m_pSecondMesh);
    // Has an effect only if no footprint is in place, as after a travelling step; a paused or
    // stopped platform keeps the one it has.
    ApplyPF(true);
}
