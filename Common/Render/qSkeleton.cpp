// The skeleton's bones, order, building, soft skinning, stored form and library.
#include "Common/Render/qSkeleton.h"

#include <cmath>

#include "Common/Containers/qBuffer.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/qAnimMapping.h"
#include "Common/Render/qAnimationTrack.h"
#include "Common/Render/qLocalAnimPose.h"
#include "Common/Serialization/qValueSerialization.h"

// Keeps bones in one flat array where each names its parent by index, and derives everything else
// from that: parent-first order, world and inverse bind poses, a box around the joints, and
// skinned vertices. A skeleton is either loaded, where Serialize checks the parent links before
// binding the converter, or built by hand with _AddBone and closed with EndModification. Bones
// reach their parent through m_pOwner, so hierarchy walks need that pointer set. Matrices hold
// translation in row 3, and Mul takes the outer transform first. The two-bone IK solver at the end
// shares no state with the skeleton.
qIMPLEMENT_CLASS(qCBone);
qIMPLEMENT_CLASS(qCSkeleton);
qIMPLEMENT_CLASS(qISkeletonProcessor);

qCTLibrary<qCSkeleton> g_oSkeletonLibrary;

bool qCBone::Serialize(qISerializer& a_roSerializer)
{
    // The order of these calls is the stored layout, and the chain stops at the first failure.
    // m_pOwner is not stored; qCSkeleton::Serialize sets it once the bones are read.
    return a_roSerializer.Serialize(m_sName, "") && a_roSerializer.Serialize(m_sSkinName, "") &&
           m_oInvBindPose.Serialize(a_roSerializer, "") && m_oWorldBindPose.Serialize(a_roSerializer, "") &&
           m_oLocalBindPose.Serialize(a_roSerializer, "") && a_roSerializer.Serialize(m_uParent, "");
}

void qCSkeleton::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Skeleton"_qs);
    // The minor number is what Serialize tests to know whether the stored data contains the bind
    // pose box.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

qCTResourcePtr<qCSkeleton> qCSkeleton::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCSkeleton> pSkeleton;
    g_oSkeletonLibrary.RequestResource(a_roRef, a_roRequest, pSkeleton, nullptr);
    return pSkeleton;
}

bool qCSkeleton::Serialize(qISerializer& a_roSerializer)
{
    if (!qIResource::Serialize(a_roSerializer))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    unsigned int const uMinor = bSaving ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qSTSerialize<qCTVector<qCBone>>::Serialize(a_roSerializer, m_vBones, ""))
        return false;
    if (bSaving || uMinor >= 1)
    {
        if (!m_oBindPoseBox.Serialize(a_roSerializer, ""))
            return false;
    }
    // Saving is complete here; the rest rebuilds and checks what a load cannot take from the data.
    if (bSaving)
        return true;
    // Minor 0 data has no box, so it is computed from the world bind poses, which have just been
    // read with the bones.
    if (uMinor < 1)
        RecomputeBindPoseBounding();
    // A parent outside the bones would be followed past them, and a cycle of
    // parents would never reach a root: such data is refused.
    for (qCBone& r : m_vBones)
    {
        r.m_pOwner = this;
        if (r.m_uParent != qCBone::c_uNone && r.m_uParent >= m_vBones.GetLength())
            return false;
    }
    qCTVector<unsigned int> vuOrder;
    // The three-argument overload writes no further than the vector's length, so it must be sized
    // before the call.
    vuOrder.SetLength(m_vBones.GetLength(), true);
    unsigned int uReached = 0;
    FlattenMatricesIndices(vuOrder, nullptr, uReached);
    // Only bones whose chain of parents ends at a root are reached. With parents none, 2 and 1,
    // bones 1 and 2 point at each other, uReached is 1 instead of 3, and the load fails.
    if (uReached != m_vBones.GetLength())
        return false;
    m_oConverter.BindSkeleton(*this);
    return true;
}

// ---- bones

qCBone* qCBone::GetParent() const
{
    // A bone with no owner counts as a root, and so does one whose parent index lies outside the
    // owner's bones. Every walk up the hierarchy relies on this null to stop.
    if (m_uParent == c_uNone || m_pOwner == nullptr || m_uParent >= m_pOwner->m_vBones.GetLength())
        return nullptr;
    return &m_pOwner->m_vBones[m_uParent];
}

// True for an ancestor at any depth, but not for the bone itself. Ancestors are compared by
// address, so a_roOther must be the element inside the skeleton's array; a copy of it never
// matches.
bool qCBone::IsChildOf(qCBone const& a_roOther) const
{
    // Bounded by the bone count so that a cycle built by hand still ends.
    unsigned int uSteps = m_pOwner ? m_pOwner->m_vBones.GetLength() : 0;
    for (qCBone const* p = GetParent(); p != nullptr && uSteps > 0; p = p->GetParent(), --uSteps)
        if (p == &a_roOther)
            return true;
    return false;
}

qCMatrix4 qCBone::GetMatrixAtTime(qCAnimationTrack const& a_roTrack, float a_fTime, bool a_bLoop) const
{
    qCMatrix4 m;
    ComputeLocalMatrixAtTime(a_roTrack, a_fTime, m, a_bLoop);
    return m;
}

void qCBone::ComputeLocalMatrixAtTime(qCAnimationTrack const& a_roTrack, float a_fTime, qCMatrix4& a_rOut, bool a_bLoop) const
{
    qCAnimKeyTr oKey;
    // A track that yields no value leaves the bone in its local bind pose.
    if (!a_roTrack.ComputeValueAtTime(a_fTime, oKey, a_bLoop))
    {
        a_rOut = m_oLocalBindPose;
        return;
    }
    a_rOut.SetOrientation(oKey.m_qRotation);
    // The caller's matrix may hold anything on entry, so the last column is set explicitly to 0,
    // 0, 0, 1; row 3 then takes the translation.
    a_rOut.m_af[0][3] = a_rOut.m_af[1][3] = a_rOut.m_af[2][3] = 0.0f;
    a_rOut.m_af[3][3] = 1.0f;
    a_rOut.SetRow(3, oKey.m_v3Translation);
}

void qCBone::ComputeLocalMatrixAtTime(qCAnimationTrack const& a_roTrack, float a_fTime, qCAnimKeyTr& a_rOut, bool a_bLoop) const
{
    if (a_roTrack.ComputeValueAtTime(a_fTime, a_rOut, a_bLoop))
        return;
    // Same fallback as the matrix overload, split into rotation and translation so that both
    // overloads describe the same pose.
    a_rOut.m_qRotation.SetFromMatrix(m_oLocalBindPose);
    a_rOut.m_v3Translation = m_oLocalBindPose.GetTranslation();
}

// Sets the matrix and its key form together; assigning m_oLocalBindPose directly would leave
// m_oBindKey behind. The world pose is not touched and has to be recalculated separately.
void qCBone::_SetLocalBindPoseMatrix(qCMatrix4 const& a_m)
{
    m_oLocalBindPose = a_m;
    m_oBindKey.m_qRotation.SetFromMatrix(a_m);
    m_oBindKey.m_v3Translation = a_m.GetTranslation();
}

// Multiplies up through the local poses of all ancestors, so their world poses need not be
// current. For a chain A, B, C the result for C is A * (B * C): pure translations of 2 for the
// parent and 1 for the bone along x give 3. The step limit ends the walk if the parents form a
// cycle.
void qCBone::_CalcWorldBindPoseMatrixFromLocal()
{
    m_oWorldBindPose = m_oLocalBindPose;
    unsigned int uSteps = m_pOwner ? m_pOwner->m_vBones.GetLength() : 0;
    for (qCBone const* p = GetParent(); p != nullptr && uSteps > 0; p = p->GetParent(), --uSteps)
    {
        qCMatrix4 m;
        m.Mul(p->m_oLocalBindPose, m_oWorldBindPose);
        m_oWorldBindPose = m;
    }
}

// The reverse of the method above, but it reads the parent's world pose, which must already be
// right and invertible. For a root, local and world are the same.
void qCBone::_CalcLocalBindPoseMatrixFromWorld()
{
    qCBone const* const pParent = GetParent();
    qCMatrix4 mLocal = m_oWorldBindPose;
    if (pParent != nullptr)
    {
        qCMatrix4 mInverse = pParent->m_oWorldBindPose;
        mInverse.TryInvert(pParent->m_oWorldBindPose);
        mLocal.Mul(mInverse, m_oWorldBindPose);
    }
    _SetLocalBindPoseMatrix(mLocal);
}

// Needs the final world bind pose; run it again whenever that changes, because SoftSkinMesh uses
// the inverse to bring vertices into bone space.
void qCBone::_CalcInverseBindPoseMatrix()
{
    m_oInvBindPose = m_oWorldBindPose;
    m_oInvBindPose.TryInvert(m_oWorldBindPose);
}

// ---- order

void qCLocalWorldConverter::BindSkeleton(qCSkeleton const& a_roSkeleton)
{
    // m_vuOrder lists bone ids with parents before children, while m_vuParents is indexed by bone
    // id, not by position in that order. Both are copies, so the skeleton must be bound again
    // after its bones or parents change.
    a_roSkeleton.FlattenMatricesIndices(m_vuOrder);
    unsigned int const uCount = a_roSkeleton.m_vBones.GetLength();
    m_vuParents.SetLength(uCount, true);
    for (unsigned int u = 0; u < uCount; ++u)
        m_vuParents[u] = a_roSkeleton.m_vBones[u].m_uParent;
}

namespace qSkeletonOrder
{
// Children lists by parent (counting sort): the bones below parent p are
// aChildren[aFirst[p] .. aFirst[p + 1]), roots in the last slot, bone order kept.
struct qSChildren
{
    // Has one entry for each bone, one for the roots' slot and one closing end, so reading slot +
    // 1 stays in range even for the roots.
    qCTVector<unsigned int> vuFirst;
    qCTVector<unsigned int> vuChildren;

    explicit qSChildren(qCTVector<qCBone> const& a_rvBones)
    {
        unsigned int const uCount = a_rvBones.GetLength();
        vuFirst.SetLength(uCount + 2, true);
        for (unsigned int u = 0; u < uCount + 2; ++u)
            vuFirst[u] = 0;
        // Counts go one place to the right so that the running sum turns them into start offsets.
        // With parents none, 0 and 0 the counts are 0, 2, 0, 0, 1 and the sums 0, 2, 2, 2, 3: bone
        // 0 owns entries 0 and 1, the roots own entry 2, and vuChildren becomes 1, 2, 0.
        for (unsigned int u = 0; u < uCount; ++u)
            ++vuFirst[Slot(a_rvBones, u, uCount) + 1];
        for (unsigned int u = 1; u < uCount + 2; ++u)
            vuFirst[u] += vuFirst[u - 1];
        vuChildren.SetLength(uCount, true);
        // Write positions advance in a copy, since vuFirst must keep the starts for later readers.
        qCTVector<unsigned int> vuNext;
        vuNext.SetLength(uCount + 1, true);
        for (unsigned int u = 0; u < uCount + 1; ++u)
            vuNext[u] = vuFirst[u];
        for (unsigned int u = 0; u < uCount; ++u)
            vuChildren[vuNext[Slot(a_rvBones, u, uCount)]++] = u;
    }
    // A parent outside the bones counts as no parent here (a load refuses it).
    static unsigned int Slot(qCTVector<qCBone> const& a_rvBones, unsigned int a_uBone, unsigned int a_uCount)
    {
        unsigned int const uParent = a_rvBones[a_uBone].m_uParent;
        return uParent < a_uCount ? uParent : a_uCount;
    }
};
}  // namespace qSkeletonOrder

// Fills the output with each bone id exactly once, whatever the parents hold.
void qCSkeleton::FlattenMatricesIndices(qCTVector<unsigned int>& a_rvOut) const
{
    unsigned int const uCount = m_vBones.GetLength();
    a_rvOut.SetLength(uCount, true);
    unsigned int uWritten = 0;
    FlattenMatricesIndices(a_rvOut, nullptr, uWritten);
    // Bones in a cycle of parents are never reached: they go last in bone
    // order so that every entry still names a bone.
    if (uWritten < uCount)
    {
        qCTVector<bool> vbSeen;
        vbSeen.SetLength(uCount, true);
        for (unsigned int u = 0; u < uCount; ++u)
            vbSeen[u] = false;
        for (unsigned int u = 0; u < uWritten; ++u)
            vbSeen[a_rvOut[u]] = true;
        // With parents none, 2 and 1 the walk writes only 0, and this adds 1 and 2.
        for (unsigned int u = 0; u < uCount; ++u)
            if (!vbSeen[u])
                a_rvOut[uWritten++] = u;
    }
}

// Appends the descendants of a_pParent, or the whole forest from its roots when it is null;
// a_pParent itself is not written. The caller sizes a_rvOut and sets a_ruCount to the first free
// entry. Siblings are written side by side, then each one's subtree in turn, so a parent comes
// before its children.
void qCSkeleton::FlattenMatricesIndices(qCTVector<unsigned int>& a_rvOut, qCBone const* a_pParent,
                                        unsigned int& a_ruCount) const
{
    // Written without recursion: a chain of bones from data may be very deep.
    unsigned int const uCount = m_vBones.GetLength();
    qSkeletonOrder::qSChildren const oChildren(m_vBones);
    auto const WriteGroup = [&](unsigned int a_uSlot, unsigned int& a_ruBegin, unsigned int& a_ruEnd)
    {
        a_ruBegin = a_ruCount;
        // The length test also guarantees an end: starting inside a cycle, the groups become empty
        // once the output is full.
        for (unsigned int u = oChildren.vuFirst[a_uSlot]; u < oChildren.vuFirst[a_uSlot + 1] && a_ruCount < a_rvOut.GetLength(); ++u)
            a_rvOut[a_ruCount++] = oChildren.vuChildren[u];
        a_ruEnd = a_ruCount;
    };
    // a_pParent must point into m_vBones, because its offset there is used as the slot.
    unsigned int const uFirstSlot = a_pParent ? static_cast<unsigned int>(a_pParent - m_vBones.GetData()) : uCount;
    if (uFirstSlot > uCount)
        return;
    struct qSRange
    {
        // Positions in a_rvOut, not bone ids: the output doubles as the list of bones whose
        // children are still to be written.
        unsigned int uNext, uEnd;
    };
    qCTVector<qSRange> vStack;
    qSRange oRange;
    WriteGroup(uFirstSlot, oRange.uNext, oRange.uEnd);
    vStack.AddParam(oRange);
    while (vStack.GetLength() > 0)
    {
        qSRange& rTop = vStack[vStack.GetLength() - 1];
        if (rTop.uNext == rTop.uEnd)
        {
            vStack.SetLength(vStack.GetLength() - 1, false);
            continue;
        }
        // The position advances before anything is pushed, and rTop is not used after the push, so
        // it does not matter if the stack moves as it grows. With 1 and 2 under 0, 3 under 1, 4
        // under 3 and 5 under 2, the order is 0, 1, 2, 3, 4, 5.
        unsigned int const uBone = a_rvOut[rTop.uNext++];
        WriteGroup(uBone, oRange.uNext, oRange.uEnd);
        if (oRange.uNext != oRange.uEnd)
            vStack.AddParam(oRange);
    }
}

// Appends without clearing a_rvNames. Roots get no indent, and bones caught in a cycle of parents
// are not listed, as no root leads to them.
void qCSkeleton::GetHierarchySortedBones(qCTVector<qCTString<char>>& a_rvNames, qCTStr<char> const& a_rsIndent) const
{
    for (unsigned int u = 0; u < m_vBones.GetLength(); ++u)
    {
        if (m_vBones[u].m_uParent != qCBone::c_uNone && m_vBones[u].m_uParent < m_vBones.GetLength())
            continue;
        a_rvNames.AddParam(m_vBones[u].m_sName);
        GetHierarchySortedBones(m_vBones[u], a_rvNames, a_rsIndent);
    }
}

// Appends only the bones below a_roBone, which must be an element of m_vBones since its index
// comes from its address.
void qCSkeleton::GetHierarchySortedBones(qCBone const& a_roBone, qCTVector<qCTString<char>>& a_rvNames,
                                         qCTStr<char> const& a_rsIndent) const
{
    unsigned int const uCount = m_vBones.GetLength();
    unsigned int const uTop = static_cast<unsigned int>(&a_roBone - m_vBones.GetData());
    if (uTop >= uCount)
        return;
    // Depth counts from the root, not from a_roBone, so indents match the full listing: children
    // of a bone one level down get two indents.
    unsigned int uTopDepth = 0;
    for (qCBone const* p = a_roBone.GetParent(); p != nullptr && uTopDepth < uCount; p = p->GetParent())
        ++uTopDepth;
    // Depth first without recursion; each entry a bone and its depth.
    qSkeletonOrder::qSChildren const oChildren(m_vBones);
    struct qSEntry
    {
        unsigned int uBone, uDepth;
    };
    qCTVector<qSEntry> vStack;
    auto const PushChildren = [&](unsigned int a_uBone, unsigned int a_uDepth)
    {
        // Pushed last to first, so that popping returns siblings in bone order.
        for (unsigned int u = oChildren.vuFirst[a_uBone + 1]; u > oChildren.vuFirst[a_uBone]; --u)
            vStack.AddParam(qSEntry{oChildren.vuChildren[u - 1], a_uDepth});
    };
    PushChildren(uTop, uTopDepth + 1);
    unsigned int uGuard = uCount;   // a cycle of parents would loop for ever
    while (vStack.GetLength() > 0 && uGuard-- > 0)
    {
        // Copied out before the stack shrinks, because PushChildren will reuse that entry.
        qSEntry const oEntry = vStack[vStack.GetLength() - 1];
        vStack.SetLength(vStack.GetLength() - 1, false);
        qCTString<char> s;
        for (unsigned int u = 0; a_rsIndent.GetLength() > 0 && u < oEntry.uDepth; ++u)
            s._AddStr(a_rsIndent);
        s._AddStr(m_vBones[oEntry.uBone].m_sName);
        a_rvNames.AddParam(s);
        PushChildren(oEntry.uBone, oEntry.uDepth + 1);
    }
}

// ---- look-up

namespace qSkeletonNames
{
// The text after the last ':' (all of it without one).
qCTStr<char> AfterLastColon(qCTStr<char> const& a_rs)
{
    unsigned int const uLength = a_rs.GetLength();
    // u is one past the tested character, so the result starts just after the colon: "a:b:hand"
    // gives "hand", and a trailing colon gives empty text.
    for (unsigned int u = uLength; u > 0; --u)
        if (a_rs.GetAt(u - 1) == ':')
            return a_rs + u;
    return a_rs;
}
bool HasColon(qCTStr<char> const& a_rs)
{
    for (unsigned int u = 0; u < a_rs.GetLength(); ++u)
        if (a_rs.GetAt(u) == ':')
            return true;
    return false;
}
}  // namespace qSkeletonNames

// A name with a colon must match a bone's whole name; one without is compared with the part after
// each bone's last colon. "hand" therefore finds both "a:hand" and "b:hand", and the lower index
// wins.
unsigned int qCSkeleton::FindBoneId(qCTStr<char> const& a_rsName) const
{
    // Empty text would otherwise match a bone whose name is empty or ends in a colon.
    if (a_rsName.GetLength() == 0)
        return qCBone::c_uNone;
    bool const bWhole = qSkeletonNames::HasColon(a_rsName);
    for (unsigned int u = 0; u < m_vBones.GetLength(); ++u)
    {
        qCTStr<char> const sBone = bWhole ? m_vBones[u].m_sName.Str() : qSkeletonNames::AfterLastColon(m_vBones[u].m_sName);
        if (sBone == a_rsName)
            return u;
    }
    return qCBone::c_uNone;
}

unsigned int qCSkeleton::GetFirstRootBoneId() const
{
    for (unsigned int u = 0; u < m_vBones.GetLength(); ++u)
        if (m_vBones[u].m_uParent == qCBone::c_uNone)
            return u;
    // Also the answer when there is no root or no bone at all, so check the bone count before
    // using it as an index.
    return 0;
}

void qCSkeleton::GetBindPose(qCWorldAnimPose& a_rPose) const
{
    unsigned int const uCount = m_vBones.GetLength();
    a_rPose.m_vMatrices.SetLength(uCount, false);
    for (unsigned int u = 0; u < uCount; ++u)
        a_rPose.m_vMatrices[u] = m_vBones[u].m_oWorldBindPose;
}

// ---- building

qCBone* qCSkeleton::_AddBone(qCTStr<char> const& a_rsName)
{
    qCBone& r = m_vBones.Add();
    // Starts the entry from a default bone. Parent and poses are left to the caller, who ends the
    // building with EndModification.
    r = qCBone();
    r.m_sName = a_rsName;
    r.m_pOwner = this;
    return &r;
}

// Refreshes what is derived from the bones. World bind poses must be set before this call, as the
// box is read from them and they are not calculated here.
void qCSkeleton::EndModification()
{
    m_bBeingModified = false;
    m_oConverter.BindSkeleton(*this);
    RecomputeBindPoseBounding();
}

// ---- soft skinning

void qCSkeleton::SoftSkinMesh(qSTriangleMesh const& a_roSource, qSTriangleMesh& a_roTarget,
                              qCTBuffer<qCMatrix4> const& a_roPose, qCMeshToSkeletonMapping const& a_roMapping) const
{
    // The smaller count keeps every accepted bone index valid for both the pose and the skeleton.
    unsigned int const uBones = a_roPose.GetLength() < m_vBones.GetLength() ? a_roPose.GetLength() : m_vBones.GetLength();
    qCTVector<qCMatrix4> vmSkin;
    vmSkin.SetLength(uBones, true);
    // Inverse bind first, then the pose: a vertex goes from bind position to bone space and out to
    // the posed place. In the bind pose the two cancel out.
    for (unsigned int u = 0; u < uBones; ++u)
        vmSkin[u].Mul(a_roPose[u], m_vBones[u].m_oInvBindPose);
    qIVertexLayer const* const pLayer = a_roSource.FindVeryexLayer(qIVertexLayer::c_sNameSkinning);
    // Without skinning weights of the expected size the target is left as it was.
    if (pLayer == nullptr || pLayer->GetDataElementSize() != sizeof(qSSkinningWeights))
        return;
    qSSkinningWeights const* const pWeights = static_cast<qSSkinningWeights const*>(pLayer->GetDataBuffer());
    // Limited to the shortest of source, target and weight data; further target vertices keep
    // their values.
    unsigned int uVertices = a_roSource.GetNbVertices();
    if (a_roTarget.GetNbVertices() < uVertices)
        uVertices = a_roTarget.GetNbVertices();
    if (pLayer->GetDataCount() < uVertices)
        uVertices = pLayer->GetDataCount();
    unsigned int const uMapped = a_roMapping.m_vuMeshToSkeleton.GetLength();
    for (unsigned int v = 0; v < uVertices; ++v)
    {
        qSVertex const& rSource = a_roSource.m_vVertices[v];
        qCVec3 vPosition(0.0f, 0.0f, 0.0f);
        qCVec3 vNormal(0.0f, 0.0f, 0.0f);
        for (unsigned int k = 0; k < 4; ++k)
        {
            unsigned int const uMesh = pWeights[v].m_auIndices[k];
            // Weights name bones by the mesh's own numbering. An index beyond the mapping becomes
            // c_uNone and is dropped by the range test below.
            unsigned int const uBone = uMesh < uMapped ? a_roMapping.m_vuMeshToSkeleton[uMesh] : qCBone::c_uNone;
            if (uBone >= uBones)
                continue;
            // Written out: this runs for every influence of every vertex.
            float const fWeight = pWeights[v].m_afWeights[k];
            float const (*const m)[4] = vmSkin[uBone].m_af;
            qCVec3 const& p = rSource.m_v3Position;
            qCVec3 const& n = rSource.m_v3Normal;
            // Row vector times matrix, with row 3 adding the translation. Weights are used as
            // stored, so they need to sum to 1 for the result to be a true average.
            vPosition.m_fX += (p.m_fX * m[0][0] + p.m_fY * m[1][0] + p.m_fZ * m[2][0] + m[3][0]) * fWeight;
            vPosition.m_fY += (p.m_fX * m[0][1] + p.m_fY * m[1][1] + p.m_fZ * m[2][1] + m[3][1]) * fWeight;
            vPosition.m_fZ += (p.m_fX * m[0][2] + p.m_fY * m[1][2] + p.m_fZ * m[2][2] + m[3][2]) * fWeight;
            // Normals are directions, so row 3 is left out. The blended normal is not brought back
            // to unit length.
            vNormal.m_fX += (n.m_fX * m[0][0] + n.m_fY * m[1][0] + n.m_fZ * m[2][0]) * fWeight;
            vNormal.m_fY += (n.m_fX * m[0][1] + n.m_fY * m[1][1] + n.m_fZ * m[2][1]) * fWeight;
            vNormal.m_fZ += (n.m_fX * m[0][2] + n.m_fY * m[1][2] + n.m_fZ * m[2][2]) * fWeight;
        }
        // Written only after all four influences are summed, so source and target may be the same
        // mesh.
        a_roTarget.m_vVertices[v].m_v3Position = vPosition;
        a_roTarget.m_vVertices[v].m_v3Normal = vNormal;
    }
}

// The box encloses the joint origins, not the skinned surface, and is a point at the origin when
// there are no bones.
void qCSkeleton::RecomputeBindPoseBounding()
{
    m_oBindPoseBox = qCBox3(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f));
    for (unsigned int u = 0; u < m_vBones.GetLength(); ++u)
    {
        qCMatrix4 const& r = m_vBones[u].m_oWorldBindPose;
        qCVec3 const v(r.m_af[3][0], r.m_af[3][1], r.m_af[3][2]);
        // The first joint replaces the zero box; extending that box instead would always include
        // the origin, giving 0 to 8 rather than 5 to 8 for joints at 5 and 8.
        if (u == 0)
            m_oBindPoseBox = qCBox3(v, v);
        else
            m_oBindPoseBox.Extend(v);
    }
}

void qCSkeleton::LoadDefault()
{
    m_bDefaultLoaded = true;
    // The default is a skeleton without bones, so name look-ups return c_uNone and the bind pose
    // is empty.
    m_vBones.Clear();
}

void qCSkeleton::Unload()
{
    m_vBones.Clear();
    qIResource::Unload();
}

// ------------------------------------------------------------------------ IK

bool qCIkSlover::_ResolveIk3d(qCVec3 const& a_vRoot, qCVec3 const& a_vTarget, qCVec3 const& a_vAxis, float a_fLengthA,
                              float a_fLengthB, qCVec3& a_rvJoint1, qCVec3& a_rvJoint2, float& a_rfAngle1,
                              float& a_rfAngle2)
{
    // Zero or negative lengths, and NaN anywhere, would pass the range test
    // below with a meaningless cosine.
    if (!(a_fLengthA > 0.0f) || !(a_fLengthB > 0.0f))
        return false;
    qCVec3 const vToTarget = a_vTarget - a_vRoot;
    float const fDist = vToTarget.GetNorm();
    // Law of cosines for the angle at the root between the first segment and the line to the
    // target. Lengths 3 and 4 with distance 5 give (16 - 9 - 25) / -30 = 0.6, about 53 degrees.
    float const c = (a_fLengthB * a_fLengthB - a_fLengthA * a_fLengthA - fDist * fDist) / (-2.0f * a_fLengthA * fDist);
    // Rejects a target out of reach, such as lengths 1 and 1 at distance 3, where c is 1.5, and a
    // target on the root, where the division gives no finite value. Outputs stay unwritten.
    if (!std::isfinite(c) || c < -1.0f || c > 1.0f)
        return false;
    float const fAlpha = std::acos(c);
    qCVec3 const v = vToTarget * (a_fLengthA / fDist);
    float const fSin = std::sin(fAlpha * 0.5f);
    // A quaternion takes half the angle, and a_vAxis must have unit length. It should also be
    // perpendicular to the line to the target, or the joints will not lie at the solved angle.
    qCQuaternion const q(a_vAxis.m_fX * fSin, a_vAxis.m_fY * fSin, a_vAxis.m_fZ * fSin, std::cos(fAlpha * 0.5f));
    // Turning either way about the axis gives the two mirrored solutions; the caller chooses.
    a_rvJoint1 = a_vRoot + q.TransformVector(v);
    a_rvJoint2 = a_vRoot + q.InvTransformVector(v);
    a_rfAngle1 = fAlpha;
    a_rfAngle2 = -fAlpha;
    return true;
}

// Moves the chain A, B, C so that it starts at D while C stays put, and finds the new middle joint
// with both segment lengths kept. a_rvJoint is written only on success.
bool qCIkSlover::ResolveIk3dPatch(qCVec3 const& a_vA, qCVec3 const& a_vB, qCVec3 const& a_vC, qCVec3 const& a_vD,
                                  qCVec3& a_rvJoint)
{
    qCVec3 n = (a_vC - a_vA).Cross(a_vB - a_vA);
    // Points nearly on one line define no bending plane. With A and C one unit apart, B must be
    // more than about 0.0017 off their line. The negated comparison also refuses NaN.
    if (!(n.GetSquareNorm() > 3e-6f))
        return false;
    n = n / n.GetNorm();
    qCVec3 vJoint1, vJoint2;
    float fAngle1, fAngle2;
    if (!_ResolveIk3d(a_vD, a_vC, n, (a_vA - a_vB).GetNorm(), (a_vC - a_vB).GetNorm(), vJoint1, vJoint2, fAngle1, fAngle2))
        return false;
    // Takes the solution nearer the old B so that the joint keeps bending to the same side; a tie
    // gives the first.
    a_rvJoint = (vJoint2 - a_vB).GetSquareNorm() < (vJoint1 - a_vB).GetSquareNorm() ? vJoint2 : vJoint1;
    return true;
}
