// Camera sectors: the volume test, the level record and the choice of the
// best track by the distance and angle rules.
#include "K/KServices/KServiceCamera/CKCameraSector.h"

#include <cmath>
#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/KError.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"

// Tests whether a point lies in a sector's volume and picks the best of the sector's camera
// tracks. ComputeBestCamera starts the candidate tracks so that they have a placement, then passes
// each through the distance and angle rules, which compare it with the service's current camera
// and target. Messages, game state and the default state all act on the one active bit in the
// flags. The sector owns the array of track pointers but not the tracks, and Load replaces that
// array only after the whole record has been read.
K_REGISTER_CLASS(CKCameraSector, CKCameraSector::c_uClassType, CKCameraSector::c_uClassID, 9);

namespace
{
// The lowest finite float, so that the first cosine always beats it.
constexpr float c_fNoAngleYet = -3.4028235e38f;
// Squared distances are never negative, so -1 cannot be mistaken for a real one.
constexpr float c_fNoDistanceYet = -1.0f;

// The cosine of the largest angle each rule accepts; rules past the table take 0.
float AngleThreshold(uint8_t a_u8Rule)
{
    // Rule 1 takes -2, below every cosine, and so accepts any direction; rule 5 takes 0.5, which
    // is 60 degrees.
    static constexpr float c_afThresholds[11] = {0.0f,        -2.0f,      0.0f,       0.17364818f,
                                                 0.34202015f, 0.5f,       0.64278764f, 0.76604444f,
                                                 0.8660254f,  0.9396926f, 0.9848077f};
    return a_u8Rule < 11 ? c_afThresholds[a_u8Rule] : 0.0f;
}
}  // namespace

void CKCameraSector::FreeTracks()
{
    delete[] m_ppTracks;
    m_ppTracks = nullptr;
    m_u32NbTracks = 0;
}

unsigned CKCameraSector::MessageProc(unsigned short a_u16Message, void*)
{
    if (a_u16Message == c_u16MsgActivate)
    {
        m_u8Flags |= eFlagActive;
        return 0;
    }
    if (a_u16Message == c_u16MsgDeactivate)
    {
        m_u8Flags &= uint8_t(~eFlagActive);
        return 0;
    }
    return 1;
}

int CKCameraSector::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
        {
            pSaving->RegisterSerializableObject(this, nullptr);
        }
    }
    return 1;
}

void CKCameraSector::SetDefaultState(bool a_bKeep)
{
    if (!a_bKeep)
    {
        // The active bit is rebuilt from the start bit and the others are kept: 0x05 becomes 0x07,
        // and 0x06 becomes 0x04.
        m_u8Flags = uint8_t((m_u8Flags & ~eFlagActive) | ((m_u8Flags & eFlagActiveAtStart) ? eFlagActive : 0));
    }
}

int CKCameraSector::SetGameState(SApplyGameState const* a_pState)
{
    // The sense is inverted: 1 switches the sector off and 0 switches it on. A null state or
    // another value changes nothing.
    if (a_pState && a_pState->m_u32Value == 1)
    {
        m_u8Flags &= uint8_t(~eFlagActive);
    }
    else if (a_pState && a_pState->m_u32Value == 0)
    {
        m_u8Flags |= eFlagActive;
    }
    return 1;
}

int CKCameraSector::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Once a write falls short, bWritten skips the rest. The distance rule goes out before the
    // angle rule, the reverse of their order in the class, and Load expects it so.
    bool bWritten = a_pFile->Write(&m_u8Flags, 1) == 1 && a_pFile->Write(m_afBox, sizeof m_afBox) == sizeof m_afBox &&
                    a_pFile->Write(&m_u32NbTracks, 4) == 4;
    for (uint32_t u = 0; bWritten && u < m_u32NbTracks; ++u)
    {
        bWritten = KWriteReference(a_pFile, m_ppTracks[u]);
    }
    bWritten = bWritten && a_pFile->Write(&m_fTransitionDuration, 4) == 4 &&
               a_pFile->Write(&m_u8TransitionKind, 1) == 1 && a_pFile->Write(&m_u8DistanceRule, 1) == 1 &&
               a_pFile->Write(&m_u8AngleRule, 1) == 1;
    return bWritten ? 1 : K_Err(0, "K_Err: FILE_WRITE");
}

int CKCameraSector::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint8_t u8Flags = 0;
    float afBox[6];
    uint32_t u32NbTracks = 0;
    // The track count is checked against the file before it sizes an allocation.
    if (!KFileReadExact(a_pFile, &u8Flags, 1) || !KFileReadExact(a_pFile, afBox, sizeof afBox) ||
        !KFileReadExact(a_pFile, &u32NbTracks, 4) || !KReferencesFit(a_pFile, u32NbTracks))
    {
        return K_Err(0, "K_Err: FILE_CORRUPTED");
    }
    IKCamera** ppTracks = u32NbTracks ? new (std::nothrow) IKCamera*[u32NbTracks] : nullptr;
    // A null array is a failure only when there are tracks to hold.
    bool bRead = ppTracks || !u32NbTracks;
    for (uint32_t u = 0; bRead && u < u32NbTracks; ++u)
    {
        bRead = KReadReferenceOfKind(a_pFile, ppTracks[u], IKCamera::c_uIdent, true);
    }
    float fDuration = 0.0f;
    uint8_t au8Bytes[3] = {0, 0, 0};  // transition kind, distance rule, angle rule
    bRead = bRead && KFileReadExact(a_pFile, &fDuration, 4) && KFileReadExact(a_pFile, au8Bytes, 3);
    if (!bRead)
    {
        delete[] ppTracks;
        return K_Err(0, "K_Err: FILE_CORRUPTED");
    }
    FreeTracks();
    m_u8Flags = u8Flags;
    for (int i = 0; i < 6; ++i)
    {
        m_afBox[i] = afBox[i];
    }
    m_ppTracks = ppTracks;
    m_u32NbTracks = u32NbTracks;
    m_u32TrackCapacity = u32NbTracks;
    m_fTransitionDuration = fDuration;
    m_u8TransitionKind = au8Bytes[0];
    m_u8DistanceRule = au8Bytes[1];
    m_u8AngleRule = au8Bytes[2];
    return 1;
}

bool CKCameraSector::IsTargetInsideSector(CVector3 const& a_vPoint) const
{
    // Written as a negated "inside" test so that a NaN coordinate, which fails every comparison,
    // counts as outside. The faces themselves are inside. This runs for all shapes, so the box
    // also clips the cylinder and the sphere.
    if (!(a_vPoint.x <= m_afBox[0] && a_vPoint.y <= m_afBox[1] && a_vPoint.z <= m_afBox[2] &&
          a_vPoint.x >= m_afBox[3] && a_vPoint.y >= m_afBox[4] && a_vPoint.z >= m_afBox[5]))
    {
        return false;
    }
    CVector3 const vCentre{(m_afBox[0] + m_afBox[3]) * 0.5f, (m_afBox[1] + m_afBox[4]) * 0.5f,
                           (m_afBox[2] + m_afBox[5]) * 0.5f};
    // The radius comes from the x extent alone.
    float const fHalfX = (m_afBox[0] - m_afBox[3]) * 0.5f;
    CVector3 const vDelta = KCam::Sub(a_vPoint, vCentre);
    switch (GetShape())
    {
    case 0:
        return true;
    case 1:
        // Height was already bounded by the box. With x and z from -2 to 2, the point (1.5, 1.5)
        // passes the box but has 4.5 against 4 and is outside.
        return vDelta.x * vDelta.x + vDelta.z * vDelta.z <= fHalfX * fHalfX;
    case 2:
        return KCam::Dot(vDelta, vDelta) <= fHalfX * fHalfX;
    default:
        return false;
    }
}

bool CKCameraSector::KeepCameraFromDistanceRuleOfChoice(IKCamera* a_pCamera, CVector3 const& a_vTargeted,
                                                        CVector3 const& a_vFinalPosition, float& a_rfBest) const
{
    if (m_u8DistanceRule == 0)
    {
        return true;
    }
    // An unknown rule refuses every track, so the sector then yields no camera.
    if (m_u8DistanceRule > 4)
    {
        return false;
    }
    // Rules 1 and 2 measure from the target, 3 and 4 from the current camera position.
    CVector3 const& vReference = m_u8DistanceRule <= 2 ? a_vTargeted : a_vFinalPosition;
    CVector3 vDelta = KCam::Sub(a_pCamera->m_vPosition, vReference);
    if (!(m_u8Flags & eFlagThreeDimensional))
    {
        vDelta.y = 0.0f;
    }
    // Squared lengths order the same way as lengths, so no root is needed; a_rfBest is squared as
    // well.
    float const fDistance = KCam::Dot(vDelta, vDelta);
    bool const bClosest = m_u8DistanceRule == 1 || m_u8DistanceRule == 3;
    // Rules 1 and 3 want the nearest track, 2 and 4 the farthest. The first track is taken
    // whatever its distance, and on a tie the earlier one stays.
    bool const bAccepted =
        a_rfBest == c_fNoDistanceYet || (bClosest ? fDistance < a_rfBest : fDistance > a_rfBest);
    if (bAccepted)
    {
        a_rfBest = fDistance;
    }
    return bAccepted;
}

bool CKCameraSector::KeepCameraFromAngleRuleOfChoice(IKCamera* a_pCamera, CVector3 const& a_vFinalForward,
                                                     CVector2 const& a_vFinalForwardXZ, float& a_rfBest) const
{
    if (m_u8AngleRule == 0)
    {
        return true;
    }
    CVector3 const vView = KCam::Sub(a_pCamera->m_vTarget, a_pCamera->m_vPosition);
    float fScore = 0.0f;
    if (m_u8Flags & eFlagThreeDimensional)
    {
        fScore = KCam::Dot(KCam::Normalized(vView), a_vFinalForward);
    }
    else
    {
        CVector3 const vViewXZ = KCam::NormalizedXZ(vView);
        // The y of the 2D forward holds the world z.
        fScore = vViewXZ.x * a_vFinalForwardXZ.x + vViewXZ.z * a_vFinalForwardXZ.y;
    }
    // A track must be within the rule's angle and also beat the best so far; an equal score does
    // not replace it.
    if (fScore > AngleThreshold(m_u8AngleRule) && fScore > a_rfBest)
    {
        a_rfBest = fScore;
        return true;
    }
    return false;
}

IKCamera* CKCameraSector::ComputeBestCamera(CVector3 const&, CMatrix34 const*)
{
    CKSrvCamera* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    if (!pService)
    {
        return nullptr;
    }
    CVector3 const vForwardXZ3 = KCam::NormalizedXZ(pService->m_vCurrentAt);
    CVector2 const vForwardXZ{vForwardXZ3.x, vForwardXZ3.z};
    CVector3 const* pStart =
        (pService->m_u32Flags & CKSrvCamera::eFlagStartPosition) ? &pService->m_vStartPosition : nullptr;
    IKCamera* pBest = nullptr;
    float fBestDistance = c_fNoDistanceYet;
    float fBestAngle = c_fNoAngleYet;
    for (uint32_t u = 0; u < m_u32NbTracks; ++u)
    {
        IKCamera* pTrack = m_ppTracks[u];
        if (!pTrack)
        {
            continue;
        }
        // The rules read the position and target that Start sets. The active camera is already
        // placed, and starting it again would disturb the running view.
        if (pTrack != pService->m_pActiveCamera)
        {
            pTrack->Start(pStart);
        }
        // The angle decides alone here, and its best score carries over between tracks. If the
        // angle rule is 0 too, each track is accepted and the last one wins.
        if (m_u8DistanceRule == 0)
        {
            if (KeepCameraFromAngleRuleOfChoice(pTrack, pService->m_vCurrentAt, vForwardXZ, fBestAngle))
            {
                pBest = pTrack;
            }
            continue;
        }
        // Worked on a copy, so a track that the angle rule then refuses does not set the mark.
        // With rule 1, a refused track at 4 leaves the way open for the next at 9.
        float fDistance = fBestDistance;
        if (KeepCameraFromDistanceRuleOfChoice(pTrack, pService->m_vTargetedPosition, pService->m_vCurrentPosition,
                                               fDistance))
        {
            // This copy is dropped after the test: with a distance rule the angle is only a limit
            // to pass, not a contest between tracks.
            float fAngle = fBestAngle;
            if (KeepCameraFromAngleRuleOfChoice(pTrack, pService->m_vCurrentAt, vForwardXZ, fAngle))
            {
                pBest = pTrack;
                fBestDistance = fDistance;
            }
        }
    }
    // Still null when no track passed the rules.
    return pBest;
}
