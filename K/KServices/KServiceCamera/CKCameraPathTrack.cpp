// The path track: distance along the path, target by mode, roll by keys.
#include "K/KServices/KServiceCamera/CKCameraPathTrack.h"

#include <cmath>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"

K_REGISTER_CLASS(CKCameraPathTrack, CKCameraPathTrack::c_uClassType, CKCameraPathTrack::c_uClassID, 8);

// Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
void CKCameraPathTrack::Destroy()
{
    std::vector<SRollKey>().swap(m_RollKeys);
}

// Having no path is not a failure; otherwise the path's own result decides.
int CKCameraPathTrack::RecursiveRegistration(ESerializationType a_eType)
{
    if (!IKCamera::RecursiveRegistration(a_eType))
    {
        return 0;
    }
    return m_pPath ? m_pPath->RecursiveRegistration(a_eType) : 1;
}

// Fields of this class are written only for the level type, in the order Load reads them: path
// handle, three floats, key count, keys, offset, mode. Changing one means changing both.
int CKCameraPathTrack::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Save(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float const afFields[3] = {m_fDistance, m_fSpeed, m_fTargetHeight};
    uint32_t const u32Count = uint32_t(m_RollKeys.size());
    unsigned const uKeyBytes = unsigned(m_RollKeys.size() * sizeof(SRollKey));
    // The chain stops at the first short write. With no keys the block write is skipped, as data()
    // may then be null.
    return KWriteReference(a_pFile, m_pPath) && WriteFloats(a_pFile, afFields, 3) &&
                   a_pFile->Write(&u32Count, 4) == 4 &&
                   (uKeyBytes == 0 || a_pFile->Write(m_RollKeys.data(), uKeyBytes) == uKeyBytes) &&
                   a_pFile->Write(&m_vTargetOffset, 12) == 12 && a_pFile->Write(&m_u8Mode, 1) == 1
               ? 1
               : 0;
}

// Everything is read into locals and assigned only after the last check, so a failed load leaves
// this class's own fields as they were.
int CKCameraPathTrack::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKCamera::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    IKPath* pPath = nullptr;
    float afFields[3];
    uint32_t u32Count = 0;
    if (!KReadTypedReference<IKPath>(a_pFile, pPath, IKPath::c_uIdent) || !ReadFiniteFloats(a_pFile, afFields, 3) ||
        !KFileReadExact(a_pFile, &u32Count, 4))
    {
        return 0;
    }
    // A count the file cannot hold fails before any reservation.
    if (!KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * sizeof(SRollKey)))
    {
        return 0;
    }
    std::vector<SRollKey> keys;
    // The size check above multiplies in 64 bits: in 32 bits a count of 536870912 times 8 would
    // wrap to 0 and pass.
    keys.reserve(u32Count);
    for (uint32_t u = 0; u < u32Count; ++u)
    {
        float afKey[2];
        if (!ReadFiniteFloats(a_pFile, afKey, 2))
        {
            return 0;
        }
        keys.push_back({afKey[0], afKey[1]});
    }
    float afOffset[3];
    uint8_t u8Mode = 0;
    if (!ReadFiniteFloats(a_pFile, afOffset, 3) || !KFileReadExact(a_pFile, &u8Mode, 1) || (u8Mode & ~eModeAll) != 0)
    {
        return 0;
    }
    m_pPath = pPath;
    m_fDistance = afFields[0];
    m_fSpeed = afFields[1];
    m_fTargetHeight = afFields[2];
    m_RollKeys.swap(keys);
    m_vTargetOffset = {afOffset[0], afOffset[1], afOffset[2]};
    m_u8Mode = u8Mode;
    return 1;
}

void CKCameraPathTrack::Start(CVector3 const*)
{
    if (!m_pPath)
    {
        return;
    }
    // Replaces any distance that came from the record; a run begins at the start of the path.
    m_fDistance = 0.0f;
    m_fElapsed = 0.0f;
    // A step of zero time places the camera and its target at once, without moving along the path.
    Update(0.0f);
}

void CKCameraPathTrack::Update(float a_fDt)
{
    if (!m_pPath)
    {
        return;
    }
    // The roll curve runs on this time, not on distance, so a new lap does not restart it.
    m_fElapsed += a_fDt;
    m_fDistance += m_fSpeed * a_fDt;
    float const fLength = m_pPath->GetTotalLenght();
    if (m_u8Mode & eModeLoop)
    {
        // On a length of 40, 41 becomes 1 and -2 becomes 38, so a negative speed also works on a
        // loop.
        m_fDistance = KCam::WrapOnLoop(m_fDistance, fLength);
    }
    else if (m_fDistance > fLength)
    {
        m_fDistance = fLength;  // only the far end is limited
    }
    CVector3 vTangent;
    switch (m_u8Mode & eModeTargetMask)
    {
    case 0:
        // Without a service the target keeps its last value, while the position still moves.
        if (CKSrvCamera const* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr)
        {
            m_vTarget = pService->m_vTargetedPosition;
            m_vTarget.y += m_fTargetHeight;
        }
        m_pPath->ComputePositionOnPath(&m_vPosition, m_fDistance, nullptr);
        break;
    case 1:
        // Here the offset is a point in the world, not relative to the camera.
        m_vTarget = m_vTargetOffset;
        m_vTarget.y += m_fTargetHeight;
        m_pPath->ComputePositionOnPath(&m_vPosition, m_fDistance, nullptr);
        break;
    case 2:
        // The position must come first, because the target is added to it. The target height is
        // not used in this mode or the next.
        m_pPath->ComputePositionOnPath(&m_vPosition, m_fDistance, nullptr);
        m_vTarget = KCam::Add(m_vPosition, m_vTargetOffset);
        break;
    default:
    {
        // Only this mode needs the tangent; it turns the frame, so the offset follows the path's
        // bends.
        m_pPath->ComputePositionOnPath(&m_vPosition, m_fDistance, &vTangent);
        CMatrix34 frame;
        frame.right = g_unitXVector;
        frame.up = g_unitYVector;
        frame.at = g_unitZVector;
        frame.SetLocalRightWithRespectToUp(vTangent, g_unitYVector);
        CVector3 vTarget = KCam::AddScaled(m_vPosition, CVector3(frame.right), m_vTargetOffset.x);
        vTarget = KCam::AddScaled(vTarget, CVector3(frame.up), m_vTargetOffset.y);
        m_vTarget = KCam::AddScaled(vTarget, CVector3(frame.at), m_vTargetOffset.z);
        break;
    }
    }
}

// Finds the first key at or after the elapsed time and blends from the one before it, so keys must
// be in ascending time. With keys (1, 0) and (3, 0.5), time 2 gives t = 0.5 and a roll of 0.25.
float CKCameraPathTrack::GetRollAngle() const
{
    size_t const uCount = m_RollKeys.size();
    for (size_t u = 0; u < uCount; ++u)
    {
        SRollKey const& key = m_RollKeys[u];
        if (key.m_fTime < m_fElapsed)
        {
            continue;
        }
        if (u == 0)
        {
            // Before the first key its roll is held.
            return key.m_fRoll;
        }
        SRollKey const& previous = m_RollKeys[u - 1];
        if (previous.m_fRoll == key.m_fRoll || previous.m_fTime == key.m_fTime)
        {
            return previous.m_fRoll;
        }
        float const t = (m_fElapsed - previous.m_fTime) / (key.m_fTime - previous.m_fTime);
        return previous.m_fRoll + (key.m_fRoll - previous.m_fRoll) * t;
    }
    // Past the last key its roll is held; without keys the roll is 0.
    return uCount ? m_RollKeys[uCount - 1].m_fRoll : 0.0f;
}
