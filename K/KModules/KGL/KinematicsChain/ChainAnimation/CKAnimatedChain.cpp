// The animated chain's file form, its aim angles, its grid of key rotations
// and the three ways it moves the bones (aim, blend back, mix).
#include "K/KModules/KGL/KinematicsChain/ChainAnimation/CKAnimatedChain.h"

#include <algorithm>
#include <cmath>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/LwFrame.h"

K_REGISTER_CLASS(CKAnimatedChain, 13, 6, 1);

namespace animatedchain
{
constexpr float c_fDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr float c_fRadiansToDegrees = 180.0f / 3.14159265358979f;

// A zero vector comes back unchanged instead of being divided by its length. ComputeTargetAngles
// counts on that: a flattened direction of zero stays exactly zero and can be tested for.
CVector3 Normalised(CVector3 const& a_v)
{
    float const fLength = std::sqrt(a_v.x * a_v.x + a_v.y * a_v.y + a_v.z * a_v.z);
    return fLength > 0.0f ? CVector3(a_v.x / fLength, a_v.y / fLength, a_v.z / fLength) : a_v;
}

// Returns by value so that calls can be nested, as the second grid does in EvaluateGrid.
CQuaternion Slerp(CQuaternion const& a_q1, CQuaternion const& a_q2, float a_fT)
{
    CQuaternion q;
    q.Slerp(a_q1, a_q2, a_fT);
    return q;
}

// The node frame's world matrix, identity without a frame.
CMatrix34 NodeWorld(CAnimatedNode const* a_pNode)
{
    CMatrix34 m;
    if (a_pNode && a_pNode->m_pFrame)
    {
        m = CMatrix34(*LwFrameGetLTM(a_pNode->m_pFrame));
    }
    else
    {
        // Just the diagonal is written, so the identity relies on a default-constructed matrix
        // holding zeros elsewhere.
        m.right.x = m.up.y = m.at.z = 1.0f;
    }
    return m;
}

// Bone matrix (node-relative) times the node frame's world matrix.
CMatrix34 BoneWorld(CAnimatedNode const* a_pNode, unsigned a_uBone)
{
    CMatrix34 world = NodeWorld(a_pNode);
    LwMatrix const* pBone = a_pNode->GetNodeRelativeBoneMatrix(a_uBone);
    // Without a bone matrix the bone is taken to sit at the node itself, so callers still get a
    // usable position and orientation.
    if (!pBone)
    {
        return world;
    }
    CMatrix34 out;
    out.MultiplyMatrix(CMatrix34(*pBone), world);
    return out;
}
}  // namespace animatedchain

using namespace animatedchain;

// Empties the arrays but leaves the node, the hierarchy, the grids and the flags alone. With no
// bones left IsUsable fails, so a destroyed chain can be neither activated nor updated until it is
// filled again.
void CKAnimatedChain::Destroy()
{
    m_Bones = {};
    m_ResultRotations = {};
    m_FinalRotations = {};
    m_HorizontalAngles = {};
    m_VerticalAngles = {};
}

// Registers this chain alone and reports success even when no saving interface is there.
int CKAnimatedChain::RecursiveRegistration(ESerializationType)
{
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

// The setup is reset before the first read, so a short file can't leave values of an earlier load
// behind. Grids, reference bone and target are not touched. After a good load the result arrays
// are still empty: InitValues has to run before Activate can succeed.
int CKAnimatedChain::Load(IKFile* a_pFile, ESerializationType)
{
    Destroy();
    m_pNode = nullptr;
    m_pHierarchy = nullptr;
    m_i8AimBone = -1;
    // Speeds are in radians per second. These defaults differ from those of a newly constructed
    // chain, whose base speed is 50.
    m_fBaseSpeed = 2.0f;
    m_fMinSpeed = 0.0f;
    m_fMaxSpeed = 2.0f;
    m_fSecondSetWeight = 0.0f;
    m_fAcceleration = 0.0f;
    m_fAnimationWeight = 0.0f;
    m_u16Flags = 0;
    m_afCurrentAngles[0] = m_afCurrentAngles[1] = 0.0f;
    m_fCurrentSpeed = m_fBaseSpeed;
    uint8_t u8Bones = 0, u8Size = 0;
    if (!KReadReferenceOfKind(a_pFile, m_pNext, IKKinematicsChain::c_uIdent, false) ||
        !KFileReadExact(a_pFile, &u8Bones, 1) ||
        !KReadReferenceOfKind(a_pFile, m_pNode, CAnimatedNode::c_uIdent, false))
    {
        return 0;
    }
    // Taken from the node at this moment; a node that has no hierarchy yet leaves the chain
    // unusable.
    m_pHierarchy = m_pNode ? m_pNode->m_pHierarchy : nullptr;
    // The array must have its final size before the raw read: two bones take 8 bytes straight into
    // it.
    m_Bones.resize(u8Bones);
    if (u8Bones && !KFileReadExact(a_pFile, m_Bones.data(), 4u * u8Bones))
    {
        Destroy();
        return 0;
    }
    if (!KFileReadExact(a_pFile, &u8Size, 1))
    {
        Destroy();
        return 0;
    }
    // One count serves both tables, which keeps the grid square; IsUsable insists on equal sizes
    // later.
    m_HorizontalAngles.resize(u8Size);
    m_VerticalAngles.resize(u8Size);
    if (u8Size && (!KFileReadExact(a_pFile, m_HorizontalAngles.data(), 4u * u8Size) ||
                   !KFileReadExact(a_pFile, m_VerticalAngles.data(), 4u * u8Size)))
    {
        Destroy();
        return 0;
    }
    return 1;
}

// Mirrors the order in which Load reads. The vertical table is written with the horizontal table's
// size, so both must be equally long, and the one-byte counts limit bones and angles to 255 each.
// The first failed write stops the rest.
int CKAnimatedChain::Save(IKFile* a_pFile, ESerializationType)
{
    uint8_t const u8Bones = uint8_t(m_Bones.size()), u8Size = uint8_t(m_HorizontalAngles.size());
    bool bOk = KWriteReference(a_pFile, m_pNext) && a_pFile->Write(&u8Bones, 1) == 1 &&
               KWriteReference(a_pFile, m_pNode) &&
               (!u8Bones || a_pFile->Write(m_Bones.data(), 4u * u8Bones) == 4u * u8Bones) &&
               a_pFile->Write(&u8Size, 1) == 1 &&
               (!u8Size || (a_pFile->Write(m_HorizontalAngles.data(), 4u * u8Size) == 4u * u8Size &&
                            a_pFile->Write(m_VerticalAngles.data(), 4u * u8Size) == 4u * u8Size));
    return bOk ? 1 : 0;
}

// The 0 given past the end is also a valid bone number, so a caller has to know the bone count to
// tell them apart.
unsigned CKAnimatedChain::GetBoneNumInHierarchy(unsigned a_uIndex) const
{
    return a_uIndex < m_Bones.size() ? m_Bones[a_uIndex] : 0;
}

void CKAnimatedChain::InitValues(uint8_t a_u8TableSize)
{
    // Tables that already have this size keep their angles, so calling this after Load with the
    // loaded size preserves the file's values. A different size discards them.
    if (a_u8TableSize != m_HorizontalAngles.size())
    {
        m_HorizontalAngles.assign(a_u8TableSize, 0.0f);
        m_VerticalAngles.assign(a_u8TableSize, 0.0f);
    }
    // Sized to the bones, so this has to run again whenever the bone list changes length; IsUsable
    // compares the sizes.
    m_ResultRotations.assign(m_Bones.size(), CQuaternion());
    m_FinalRotations.assign(m_Bones.size(), CQuaternion());
}

// Guards the unchecked indexing in BoneRotation, EvaluateGrid and ComputeTargetAngles. It can't
// check the grid's extent: the caller must supply one entry per driven bone, each with as many
// rows and columns as the tables have angles.
bool CKAnimatedChain::IsUsable() const
{
    if (!m_pNode || !m_pHierarchy || !m_pHierarchy->interpolator || !m_pppKeyFrames || m_Bones.empty() ||
        m_HorizontalAngles.empty() || m_VerticalAngles.size() != m_HorizontalAngles.size() ||
        m_ResultRotations.size() != m_Bones.size() || m_FinalRotations.size() != m_Bones.size())
    {
        return false;
    }
    uint32_t const u32Count = uint32_t(m_pHierarchy->nodeCount);
    bool bBones = std::all_of(m_Bones.begin(), m_Bones.end(), [u32Count](uint32_t b) { return b < u32Count; });
    // A negative aim bone passes because it selects the first driven bone, which was checked just
    // before.
    return bBones && m_u8ReferenceBone < u32Count && (m_i8AimBone < 0 || uint32_t(m_i8AimBone) < u32Count);
}

// Turning on an unusable chain turns it off instead. Both on and off clear the reached bit, and
// activating a chain that is already active does not restart its blend.
void CKAnimatedChain::Activate(bool a_bOn)
{
    if (a_bOn && !IsUsable())
    {
        a_bOn = false;
    }
    if (!(m_u16Flags & eFlagActive) && a_bOn)
    {
        // The blend-back bit is set on activation, not on deactivation. UpdateChain tests the
        // active bit first, so it lies dormant until the chain is switched off and then starts the
        // return to the animation.
        m_u16Flags |= eFlagBlendBack | eFlagFirstUpdate;
    }
    m_u16Flags = uint16_t((m_u16Flags & ~(eFlagActive | eFlagReached)) | (a_bOn ? eFlagActive : 0));
}

// The angles are in degrees and stay in force until a vector target is set, because the flag makes
// UpdateChain skip ComputeTargetAngles. Smooth or jump mode is kept.
void CKAnimatedChain::SetTarget(float a_fHorizontal, float a_fVertical)
{
    m_afTargetAngles[0] = a_fHorizontal;
    m_afTargetAngles[1] = a_fVertical;
    m_u16Flags |= eFlagAnglesGiven;
}

// Leaves the smooth and direction bits as they are, so the vector is read in the same way as the
// one before it.
void CKAnimatedChain::SetTarget(CVector3 const& a_vTarget)
{
    m_vTarget = a_vTarget;
    m_u16Flags &= uint16_t(~eFlagAnglesGiven);
}

void CKAnimatedChain::SetTarget(CVector3 const& a_vTarget, bool a_bSmooth)
{
    m_vTarget = a_vTarget;
    m_u16Flags = uint16_t((m_u16Flags & ~(eFlagSmooth | eFlagAnglesGiven | eFlagDirection)) |
                          (a_bSmooth ? eFlagSmooth : 0));
}

void CKAnimatedChain::SetTargetByDirection(CVector3 const& a_vDirection, bool a_bSmooth)
{
    // Has to come first, since it clears the direction bit that is set next.
    SetTarget(a_vDirection, a_bSmooth);
    m_u16Flags |= eFlagDirection;
}

void CKAnimatedChain::GetInterKey(CQuaternion const& a_q1, CQuaternion const& a_q2, CQuaternion& a_rOut, float a_fT)
{
    a_rOut.Slerp(a_q1, a_q2, a_fT);
}

// Puts the chain's own state at the given angles with no blend. The bones are not written here;
// that is left to UpdateChain.
void CKAnimatedChain::InitializeChainPosition(float a_fHorizontal, float a_fVertical)
{
    if (!IsUsable())
    {
        return;
    }
    m_afCurrentAngles[0] = m_afTargetAngles[0] = a_fHorizontal;
    m_afCurrentAngles[1] = m_afTargetAngles[1] = a_fVertical;
    EvaluateGrid();
    // EvaluateGrid may have clamped the targets, so they are copied back: 50 with a table ending
    // at 30 becomes 30 in both. Otherwise the current angles would lie outside the grid.
    m_afCurrentAngles[0] = m_afTargetAngles[0];
    m_afCurrentAngles[1] = m_afTargetAngles[1];
    m_FinalRotations = m_ResultRotations;
}

// Points into the interpolator's current frame, so writing through it changes the pose from which
// the matrices are built. IsUsable must have passed, as neither the interpolator nor the bone
// number is checked here.
CQuaternion* CKAnimatedChain::BoneRotation(unsigned a_uIndex) const
{
    auto* pFrame = static_cast<LpHAnimInterpKeyFrame*>(_ltAnimInterpolatorFrame(m_pHierarchy->interpolator,
                                                                                LwInt32(m_Bones[a_uIndex])));
    return static_cast<CQuaternion*>(&pFrame->rotation);
}

// The table must ascend. With -30, -10, 10, 30 an angle of 0 gives index 1 and fraction 10 / 20 =
// 0.5. The clamped bit is rewritten by each call and so describes the latest one.
void CKAnimatedChain::FindTableIndex(std::vector<float> const& a_Table, float& a_rfAngle, unsigned& a_ruIndex,
                                     float& a_rfFraction)
{
    size_t const n = a_Table.size();
    a_ruIndex = 0;
    a_rfFraction = 0.0f;
    // One entry has no segment: its only rotation, whatever the angle.
    if (n < 2)
    {
        m_u16Flags &= uint16_t(~eFlagClamped);
        return;
    }
    if (a_rfAngle < a_Table[0])
    {
        a_rfAngle = a_Table[0];
        m_u16Flags |= eFlagClamped;
        return;
    }
    if (a_rfAngle > a_Table[n - 1])
    {
        a_rfAngle = a_Table[n - 1];
        // The last segment at its far end, so that index + 1 is still an entry: 50 in a four-entry
        // table ending at 30 gives index 2 and fraction 1.
        a_ruIndex = unsigned(n - 2);
        a_rfFraction = 1.0f;
        m_u16Flags |= eFlagClamped;
        return;
    }
    m_u16Flags &= uint16_t(~eFlagClamped);
    size_t i = 1;
    // The strict comparison assigns an angle equal to an inner entry to the segment ending there,
    // and the bound keeps i on the last entry at most.
    while (i < n - 1 && a_rfAngle > a_Table[i])
    {
        ++i;
    }
    a_ruIndex = unsigned(i - 1);
    float const fSpan = a_Table[i] - a_Table[i - 1];
    // Two equal neighbouring entries would otherwise divide by zero.
    float const fFraction = fSpan > 0.0f ? (a_rfAngle - a_Table[i - 1]) / fSpan : 0.0f;
    a_rfFraction = std::clamp(fFraction, 0.0f, 1.0f);
}

// Blends the four keys around the target for each bone. With tables -30, 0, 30 and -20, 0, 20, the
// target (-15, 10) lies half way along columns 0 to 1 and half way along rows 1 to 2. The target
// angles are clamped in place, which the callers rely on.
void CKAnimatedChain::EvaluateGrid()
{
    unsigned h = 0, v = 0;
    float fh = 0.0f, fv = 0.0f;
    FindTableIndex(m_HorizontalAngles, m_afTargetAngles[0], h, fh);
    FindTableIndex(m_VerticalAngles, m_afTargetAngles[1], v, fv);
    unsigned const uLast = unsigned(m_HorizontalAngles.size() - 1);
    // With one-entry tables the neighbour would be index 1, past the end; here it falls back to 0
    // and the key is blended with itself.
    unsigned const h1 = std::min(h + 1, uLast), v1 = std::min(v + 1, uLast);
    for (size_t b = 0; b < m_Bones.size(); ++b)
    {
        CQuaternion** K = m_pppKeyFrames[b];
        CQuaternion const A = Slerp(K[v][h], K[v1][h], fv);
        CQuaternion const B = Slerp(K[v][h1], K[v1][h1], fv);
        m_ResultRotations[b] = Slerp(A, B, fh);
        if ((m_u16Flags & eFlagSecondGrid) && m_pppSecondKeyFrames && m_fSecondSetWeight > 0.0f)
        {
            CQuaternion** L = m_pppSecondKeyFrames[b];
            // This grid is blended along the horizontal first and the main one along the vertical
            // first. Nested slerps depend on that order, so swapping it would change the poses.
            CQuaternion const second = Slerp(Slerp(L[v][h], L[v][h1], fh), Slerp(L[v1][h], L[v1][h1], fh), fv);
            m_ResultRotations[b] = Slerp(m_ResultRotations[b], second, m_fSecondSetWeight);
        }
    }
}

// Works in the reference bone's frame, where +z is straight ahead and +y is up. The results are
// degrees and not yet limited to the tables; EvaluateGrid does that.
void CKAnimatedChain::ComputeTargetAngles()
{
    unsigned const uAimBone = m_i8AimBone < 0 ? m_Bones[0] : unsigned(m_i8AimBone);
    CMatrix34 const aim = BoneWorld(m_pNode, uAimBone);
    CVector3 vDirection = m_u16Flags & eFlagDirection
                              ? Normalised(m_vTarget)
                              : CVector3(m_vTarget.x - aim.pos.x, m_vTarget.y - aim.pos.y, m_vTarget.z - aim.pos.z);
    CMatrix34 inverse;
    inverse.GetInverseOfMatrix(BoneWorld(m_pNode, m_u8ReferenceBone));
    CVector3 d;
    inverse.TransformVectors(&d, &vDirection, 1);
    d = Normalised(d);
    CVector3 const flat = Normalised(CVector3(d.x, 0.0f, d.z));
    float fHorizontal = 0.0f;
    // Directions within about 0.8 degrees of straight ahead count as 0, as do those with no
    // horizontal part, for which no heading exists.
    if (flat.z < 0.9999f && (flat.x != 0.0f || flat.z != 0.0f))
    {
        fHorizontal = std::acos(std::clamp(flat.z, -1.0f, 1.0f)) * c_fRadiansToDegrees;
        // The arc cosine gives 0 to 180 without a side, so x supplies the sign: a target at +x
        // reads as -90.
        fHorizontal = flat.x > 0.0f ? -fHorizontal : fHorizontal;
    }
    // Between the direction and its horizontal projection; positive above.
    float fVertical = 0.0f;
    bool const bFlat = flat.x == 0.0f && flat.z == 0.0f;
    // Both vectors have unit length, so this is the cosine of the elevation: (0, 5, 5) gives 0.707
    // and hence 45 degrees. Straight up or down has no projection and takes 0, which gives 90
    // degrees.
    float const fCos = bFlat ? 0.0f : d.x * flat.x + d.z * flat.z;
    if (fCos < 0.9999f)
    {
        fVertical = std::acos(std::clamp(fCos, -1.0f, 1.0f)) * c_fRadiansToDegrees;
        fVertical = d.y < 0.0f ? -fVertical : fVertical;
    }
    m_afTargetAngles[0] = fHorizontal;
    m_afTargetAngles[1] = fVertical;
}

bool CKAnimatedChain::StepAngles(float a_fDelta, float& a_rfFraction)
{
    float const fDh = (m_afTargetAngles[0] - m_afCurrentAngles[0]) * c_fDegreesToRadians;
    float const fDv = (m_afTargetAngles[1] - m_afCurrentAngles[1]) * c_fDegreesToRadians;
    float const fDistance = std::sqrt(fDh * fDh + fDv * fDv);
    // The gain grows with the square of the speed: from 1 with acceleration 2 over 0.1 s it is 1 +
    // 2 x 1 x 0.1 = 1.2. A speed of 0 therefore can't grow by itself; a minimum above 0 gets it
    // moving.
    m_fCurrentSpeed = std::clamp(m_fCurrentSpeed + m_fAcceleration * m_fCurrentSpeed * m_fCurrentSpeed * a_fDelta,
                                 m_fMinSpeed, m_fMaxSpeed);
    float const fStep = m_fCurrentSpeed * a_fDelta;
    if (fDistance > fStep)
    {
        // Thirty degrees are 0.524 rad, so a step of 0.12 covers 0.229 of the way. The caller uses
        // the same fraction on the bone rotations, which keeps pose and angles in step.
        a_rfFraction = fStep / fDistance;
        m_afCurrentAngles[0] += a_rfFraction * (m_afTargetAngles[0] - m_afCurrentAngles[0]);
        m_afCurrentAngles[1] += a_rfFraction * (m_afTargetAngles[1] - m_afCurrentAngles[1]);
        return false;
    }
    a_rfFraction = 1.0f;
    m_afCurrentAngles[0] = m_afTargetAngles[0];
    m_afCurrentAngles[1] = m_afTargetAngles[1];
    return true;
}

// Runs after the animation has written this frame's pose and replaces the driven bones' rotations
// in it. Anything but running time, or an unusable chain, leaves pose and flags untouched.
void CKAnimatedChain::UpdateChain(IKTime* a_pTime)
{
    if (!a_pTime || a_pTime->GetState() != IKTime::eRunning || !IsUsable())
    {
        return;
    }
    float const fDelta = a_pTime->GetDelta(IKTime::eGame);
    size_t const uBones = m_Bones.size();
    if (m_u16Flags & eFlagActive)
    {
        if (m_u16Flags & eFlagWithAnimation)
        {
            for (unsigned b = 0; b < uBones; ++b)
            {
                // Starts from last update's result, so the weight says how far the chain moves
                // towards the animation in each update: 0 holds the pose and 1 follows the
                // animation. Targets and grids play no part.
                m_FinalRotations[b] = Slerp(m_FinalRotations[b], *BoneRotation(b), m_fAnimationWeight);
                *BoneRotation(b) = m_FinalRotations[b];
            }
        }
        else
        {
            // The blend has to start from the pose the animation shows now; stale final rotations
            // would make the bones jump on activation.
            if (m_u16Flags & eFlagFirstUpdate)
            {
                for (unsigned b = 0; b < uBones; ++b)
                {
                    m_FinalRotations[b] = *BoneRotation(b);
                }
                m_u16Flags &= uint16_t(~eFlagFirstUpdate);
                m_fCurrentSpeed = m_fBaseSpeed;
            }
            if (!(m_u16Flags & eFlagAnglesGiven))
            {
                ComputeTargetAngles();
            }
            // Must precede StepAngles, which measures the distance to the targets after clamping.
            EvaluateGrid();
            float fFraction = 1.0f;
            if (!(m_u16Flags & eFlagSmooth))
            {
                m_u16Flags |= m_u16Flags & eFlagClamped ? 0 : eFlagReached;
                m_fCurrentSpeed = m_fBaseSpeed;
                m_afCurrentAngles[0] = m_afTargetAngles[0];
                m_afCurrentAngles[1] = m_afTargetAngles[1];
            }
            else if (StepAngles(fDelta, fFraction))
            {
                m_fCurrentSpeed = m_fBaseSpeed;
                m_u16Flags |= m_u16Flags & eFlagClamped ? 0 : eFlagReached;
            }
            else
            {
                m_u16Flags &= uint16_t(~eFlagReached);
            }
            bool const bJump = !(m_u16Flags & eFlagSmooth);
            for (unsigned b = 0; b < uBones; ++b)
            {
                m_FinalRotations[b] =
                    bJump ? m_ResultRotations[b] : Slerp(m_FinalRotations[b], m_ResultRotations[b], fFraction);
                *BoneRotation(b) = m_FinalRotations[b];
            }
        }
    }
    else if (m_u16Flags & eFlagBlendBack)
    {
        // The angles left between current and target set how long the return takes; the rotations
        // themselves head for the animation's pose of this frame. On the last step the fraction is
        // 1, so the bones land exactly on the animation.
        m_u16Flags &= uint16_t(~eFlagReached);
        float fFraction = 1.0f;
        if (StepAngles(fDelta, fFraction))
        {
            m_u16Flags &= uint16_t(~eFlagBlendBack);
        }
        for (unsigned b = 0; b < uBones; ++b)
        {
            m_FinalRotations[b] = Slerp(m_FinalRotations[b], *BoneRotation(b), fFraction);
            *BoneRotation(b) = m_FinalRotations[b];
        }
    }
    else
    {
        return;
    }
    // The rotations written above reach the bone matrices only through this call, so it has to
    // follow the writes.
    LpHAnimHierarchyUpdateMatrices(m_pHierarchy);
}
