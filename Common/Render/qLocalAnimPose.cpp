// Local and world poses: the world pose from a local one, copying and blending.
#include "Common/Render/qLocalAnimPose.h"

#include <cfloat>

#include "Common/Render/qSkeleton.h"

// Turns a local pose, one rotation and translation per bone, into world matrices, and copies or
// blends local poses. ComputeWorldPose follows the skeleton's bone order and joins each key to its
// parent's finished matrix, so a parent must come before its children in that order. Translations
// sit in row 3, which means that points are row vectors and the local transform applies first. The
// world pose also receives a box around the bone positions and the root motion as a separate
// matrix that is not multiplied into the bones.
qCBox3 qCWorldAnimPose::EmptyBox()
{
    // Minimum and maximum are swapped to the extremes, so the first point added replaces both.
    return qCBox3(qCVec3(FLT_MAX, FLT_MAX, FLT_MAX), qCVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
}

namespace qLocalAnimPoseLocal
{
void KeyToMatrix(qCAnimKeyTr const& a_roKey, qCMatrix4& a_rOut)
{
    a_rOut.SetOrientation(a_roKey.m_qRotation);
    // The fourth column is written out so that the result is affine whatever a_rOut held before.
    a_rOut.m_af[0][3] = a_rOut.m_af[1][3] = a_rOut.m_af[2][3] = 0.0f;
    a_rOut.m_af[3][3] = 1.0f;
    a_rOut.SetRow(3, a_roKey.m_v3Translation);
}

void Blend(qCAnimKeyTr const& a_roA, qCAnimKeyTr const& a_roB, float a_fU, qCAnimKeyTr& a_rOut)
{
    a_rOut.m_qRotation.Slerp(a_roA.m_qRotation, a_roB.m_qRotation, a_fU);
    // Uses the same factor as the rotation: 0 gives A, 1 gives B, and 0.25 between 2 and 6 gives
    // 3.
    a_rOut.m_v3Translation = a_roA.m_v3Translation * (1.0f - a_fU) + a_roB.m_v3Translation * a_fU;
}
}  // namespace qLocalAnimPoseLocal

namespace qLocalAnimPoseLocal
{
// The key's matrix followed by the parent's, both affine: the rotation rows
// and the translation row of the key, each taken through the parent's rows.
// Written out rather than through qCMatrix4::Mul: this runs for every bone of
// every animated object each frame.
inline void KeyThenParent(qCAnimKeyTr const& a_roKey, float const (*a_pParent)[4], float (*a_pOut)[4])
{
    // The parent read once (the output may not alias it, but the compiler
    // cannot tell), each output row four lanes wide.
    float aafParent[4][4];
    for (unsigned int i = 0; i < 4; ++i)
        for (unsigned int j = 0; j < 4; ++j)
            aafParent[i][j] = a_pParent[i][j];
    qCQuaternion const& q = a_roKey.m_qRotation;
    // Doubling the components first saves multiplications in the products below. The matrix is a
    // pure rotation only for a unit quaternion.
    float const x2 = q.m_fX + q.m_fX, y2 = q.m_fY + q.m_fY, z2 = q.m_fZ + q.m_fZ;
    float const xx = q.m_fX * x2, yy = q.m_fY * y2, zz = q.m_fZ * z2;
    float const xy = q.m_fX * y2, xz = q.m_fX * z2, yz = q.m_fY * z2;
    float const wx = q.m_fW * x2, wy = q.m_fW * y2, wz = q.m_fW * z2;
    // A quarter turn about Z has z = w = sqrt(0.5), so zz and wz are 1 and the first row becomes
    // (0, 1, 0): the X axis turns to +Y.
    float const aafLocal[4][4] = {{1.0f - (yy + zz), xy + wz, xz - wy, 0.0f},
                                  {xy - wz, 1.0f - (xx + zz), yz + wx, 0.0f},
                                  {xz + wy, yz - wx, 1.0f - (xx + yy), 0.0f},
                                  {a_roKey.m_v3Translation.m_fX, a_roKey.m_v3Translation.m_fY, a_roKey.m_v3Translation.m_fZ, 1.0f}};
    // The last column of the local matrix is 0 in the rotation rows and 1 in the translation row,
    // so the parent's translation is added to the position alone.
    for (unsigned int i = 0; i < 4; ++i)
        for (unsigned int j = 0; j < 4; ++j)
            a_pOut[i][j] = aafLocal[i][0] * aafParent[0][j] + aafLocal[i][1] * aafParent[1][j] +
                           aafLocal[i][2] * aafParent[2][j] + aafLocal[i][3] * aafParent[3][j];
}
}  // namespace qLocalAnimPoseLocal

void qCLocalAnimPose::ComputeWorldPose(qCWorldAnimPose& a_rOut, qCSkeleton const& a_roSkeleton) const
{
    qCLocalWorldConverter const& roConverter = a_roSkeleton.m_oConverter;
    unsigned int const uCount = m_vKeys.GetLength();
    // An empty pose or one that does not match the skeleton's bone count yields no matrices; the
    // box and the root motion of the output keep their former values.
    if (uCount == 0 || uCount != roConverter.m_vuOrder.GetLength() || uCount != roConverter.m_vuParents.GetLength())
    {
        a_rOut.m_vMatrices.SetLength(0, false);
        return;
    }
    a_rOut.m_vMatrices.SetLength(uCount, false);
    // Taken after SetLength, which may move the storage.
    qCMatrix4* const pOut = a_rOut.m_vMatrices.GetData();
    unsigned int const* const puOrder = roConverter.m_vuOrder.GetData();
    unsigned int const* const puParents = roConverter.m_vuParents.GetData();
    qCAnimKeyTr const* const pKeys = m_vKeys.GetData();
    float afMin[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, afMax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (unsigned int u = 0; u < uCount; ++u)
    {
        // Order entries are used as indices unchecked, so each must be below uCount.
        unsigned int const b = puOrder[u];
        unsigned int const p = puParents[b];
        // A parent index outside the pose marks a bone without a parent, which is placed by its
        // key alone. Otherwise pOut[p] must have been written earlier in this loop.
        float const (*const pParent)[4] = p < uCount ? pOut[p].m_af : qCMatrix4::Identity.m_af;
        qLocalAnimPoseLocal::KeyThenParent(pKeys[b], pParent, pOut[b].m_af);
        // Row 3 is the bone's world position. The box therefore covers the bone origins, not the
        // geometry around them.
        float const* const pf = pOut[b].m_af[3];
        for (unsigned int k = 0; k < 3; ++k)
        {
            afMin[k] = pf[k] < afMin[k] ? pf[k] : afMin[k];
            afMax[k] = pf[k] > afMax[k] ? pf[k] : afMax[k];
        }
    }
    a_rOut.m_oBox = qCBox3(qCVec3(afMin[0], afMin[1], afMin[2]), qCVec3(afMax[0], afMax[1], afMax[2]));
    qCAnimKeyTr const oRoot{m_qRootMotionRotation, m_v3RootMotionTranslation};
    qLocalAnimPoseLocal::KeyToMatrix(oRoot, a_rOut.m_oRootMotion);
}

void qCLocalAnimPose::ComputeWorldPose(qCWorldAnimPose& a_rOut, qCTResourcePtr<qCSkeleton> const& a_pSkeleton) const
{
    // Without a skeleton the result is emptied in the same way as for a bone count mismatch.
    if (a_pSkeleton.Get() == nullptr)
    {
        a_rOut.m_vMatrices.SetLength(0, false);
        return;
    }
    ComputeWorldPose(a_rOut, *a_pSkeleton);
}

void qCLocalAnimPose::CopyFrom(qCLocalAnimPose const& a_roOther)
{
    // Copying onto itself would hand the key buffer its own storage as the source.
    if (&a_roOther == this)
        return;
    m_vKeys.CopyFrom(a_roOther.m_vKeys.GetData(), a_roOther.m_vKeys.GetLength());
    m_qRootMotionRotation = a_roOther.m_qRootMotionRotation;
    m_v3RootMotionTranslation = a_roOther.m_v3RootMotionTranslation;
}

void qCLocalAnimPose::Lerp(qCLocalAnimPose const& a_roA, qCLocalAnimPose const& a_roB, float a_fT)
{
    unsigned int const uCount = a_roA.m_vKeys.GetLength();
    m_vKeys.SetLength(uCount, false);
    unsigned int const uB = a_roB.m_vKeys.GetLength();
    for (unsigned int u = 0; u < uCount; ++u)
    {
        qCAnimKeyTr const& roA = a_roA.m_vKeys[u];
        // The result has as many bones as A. A bone that B lacks is blended with itself and so
        // keeps A's key.
        qLocalAnimPoseLocal::Blend(roA, u < uB ? a_roB.m_vKeys[u] : roA, a_fT, m_vKeys[u]);
    }
    qCQuaternion q;
    q.Slerp(a_roA.m_qRootMotionRotation, a_roB.m_qRootMotionRotation, a_fT);
    m_qRootMotionRotation = q;
    m_v3RootMotionTranslation = a_roA.m_v3RootMotionTranslation * (1.0f - a_fT) + a_roB.m_v3RootMotionTranslation * a_fT;
}

void qCLocalAnimPose::Lerp(qCLocalAnimPose const& a_roA, qCLocalAnimPose const& a_roB, float a_fT,
                           qCTBuffer<float> const& a_afWeights)
{
    // Unlike the unweighted blend, this one does not resize: the pose must already have its keys,
    // and those beyond A's count stay untouched.
    unsigned int const uCount = m_vKeys.GetLength();
    unsigned int const uA = a_roA.m_vKeys.GetLength();
    unsigned int const uB = a_roB.m_vKeys.GetLength();
    unsigned int const uWeights = a_afWeights.GetLength();
    for (unsigned int u = 0; u < uCount && u < uA; ++u)
    {
        // A bone weight of 0.5 at a_fT = 0.5 blends by 0.25. A bone without a weight gets 0 and
        // takes A's key, not the one it had.
        float const fU = u < uWeights ? a_afWeights[u] * a_fT : 0.0f;
        qCAnimKeyTr const& roA = a_roA.m_vKeys[u];
        qLocalAnimPoseLocal::Blend(roA, u < uB ? a_roB.m_vKeys[u] : roA, fU, m_vKeys[u]);
    }
    unsigned int const uRoot = a_roA.m_uRootBone;
    // Root motion is blended only when both poses name the same root bone; 0xFFFFFFFF is excluded
    // so that two such values do not count as a match. Otherwise this pose keeps its own root
    // motion.
    if (uRoot != 0xFFFFFFFFu && uRoot == a_roB.m_uRootBone)
    {
        // The root bone's own weight applies, so the root motion is blended by the same factor as
        // that bone's key.
        float const fU = uRoot < uWeights ? a_afWeights[uRoot] * a_fT : 0.0f;
        qCQuaternion q;
        q.Slerp(a_roA.m_qRootMotionRotation, a_roB.m_qRootMotionRotation, fU);
        m_qRootMotionRotation = q;
        m_v3RootMotionTranslation =
            a_roA.m_v3RootMotionTranslation * (1.0f - fU) + a_roB.m_v3RootMotionTranslation * fU;
    }
}
