// Binding a skinned mesh's bone names to a skeleton's skin names.
#include "Common/Render/qAnimMapping.h"

#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/qAnimation.h"
#include "Common/Render/qSkeleton.h"

namespace qAnimMappingNames
{
// The text after the first ':' (all of it without one).
qCTStr<char> AfterFirstColon(qCTStr<char> const& a_rs)
{
    // The result can be empty: "Arm:" gives "", and two names that both end in their first colon
    // match each other. "A:B:Spine" gives "B:Spine" here but "Spine" from AfterLastColon, so the
    // two cuts are not interchangeable.
    for (unsigned int u = 0; u < a_rs.GetLength(); ++u)
        if (a_rs.GetAt(u) == ':')
            return a_rs + (u + 1);
    return a_rs;
}
// The text after the last ':' (all of it without one).
qCTStr<char> AfterLastColon(qCTStr<char> const& a_rs)
{
    // u runs one above the index it reads, so the unsigned counter stops at 0 instead of wrapping
    // round.
    for (unsigned int u = a_rs.GetLength(); u > 0; --u)
        if (a_rs.GetAt(u - 1) == ':')
            return a_rs + u;
    return a_rs;
}
}  // namespace qAnimMappingNames

bool qCMeshToSkeletonMapping::Bind(qSTriangleMesh const& a_roMesh, qCTResourcePtr<qCSkeleton> const& a_pSkeleton)
{
    return _Bind(a_roMesh, a_pSkeleton.Get());
}

bool qCMeshToSkeletonMapping::Bind(qSTriangleMesh const& a_roMesh, qCSkeleton const& a_roSkeleton)
{
    return _Bind(a_roMesh, &a_roSkeleton);
}

bool qCMeshToSkeletonMapping::_Bind(qSTriangleMesh const& a_roMesh, qCSkeleton const* a_pSkeleton)
{
    Clear();
    unsigned int const uNames = a_roMesh.m_vsBoneNames.GetLength();
    // A null skeleton counts as one with no bones: the search loop below never runs, j % uBones is
    // never evaluated, and the result is false unless the mesh has no bone names either.
    unsigned int const uBones = a_pSkeleton ? a_pSkeleton->GetBoneCount() : 0;
    m_vuMeshToSkeleton.SetLength(uNames, true);
    for (unsigned int u = 0; u < uNames; ++u)
        m_vuMeshToSkeleton[u] = c_uNone;
    m_vuSkeletonToMesh.SetLength(uBones, true);
    for (unsigned int u = 0; u < uBones; ++u)
        m_vuSkeletonToMesh[u] = c_uNone;
    bool bAll = true;
    for (unsigned int j = 0; j < uNames; ++j)
    {
        qCTStr<char> const sKey = qAnimMappingNames::AfterFirstColon(a_roMesh.m_vsBoneNames[j]);
        bool bFound = false;
        for (unsigned int n = 0; n < uBones && !bFound; ++n)
        {
            // Reducing j first keeps the sum below twice uBones and lets a mesh have more names
            // than the skeleton has bones. With 3 bones, j = 4 tries 1, 2, 0.
            unsigned int const k = (j % uBones + n) % uBones;
            if (qAnimMappingNames::AfterFirstColon(a_pSkeleton->m_vBones[k].m_sSkinName) == sKey)
            {
                m_vuMeshToSkeleton[j] = k;
                // When two mesh names match the same bone, both keep their forward entry, but this
                // reverse entry holds only the later one.
                m_vuSkeletonToMesh[k] = j;
                bFound = true;
            }
        }
        // A miss is noted without leaving the loop, so the names after it are still bound.
        bAll = bAll && bFound;
    }
    return bAll;
}

bool qCSkeletonToAnimMapping::Bind(qCTResourcePtr<qCAnimation> const& a_pAnimation,
                                   qCTResourcePtr<qCSkeleton> const& a_pSkeleton)
{
    // Both pointers are stored even when one is null, and the result is true in every case; a bone
    // without a track shows only as c_uNone in the table.
    m_pAnimation = a_pAnimation;
    m_pSkeleton = a_pSkeleton;
    if (a_pSkeleton.Get() == nullptr)
        m_vuBoneToTrack.SetLength(0, false);
    else if (a_pAnimation.Get() != nullptr)
        BindTable(*a_pAnimation, *a_pSkeleton, m_vuBoneToTrack);
    else
    {
        // No animation drives no bone, but the table keeps one entry per bone.
        m_vuBoneToTrack.SetLength(a_pSkeleton->GetBoneCount(), false);
        for (unsigned int u = 0; u < m_vuBoneToTrack.GetLength(); ++u)
            m_vuBoneToTrack[u] = c_uNone;
    }
    return true;
}

void qCSkeletonToAnimMapping::BindTable(qCAnimation const& a_roAnimation, qCSkeleton const& a_roSkeleton,
                                        qCTVector<unsigned int>& a_rvuTable)
{
    unsigned int const uBones = a_roSkeleton.GetBoneCount();
    unsigned int const uTracks = a_roAnimation.m_vTracks.GetLength();
    a_rvuTable.SetLength(uBones, false);
    for (unsigned int i = 0; i < uBones; ++i)
    {
        // Set before the search, so a miss or an animation without tracks leaves c_uNone.
        a_rvuTable[i] = c_uNone;
        qCTStr<char> const sBone = qAnimMappingNames::AfterLastColon(a_roSkeleton.m_vBones[i].m_sName);
        // Starting at the bone's own index finds the track at once when both
        // list their bones in the same order.
        for (unsigned int n = 0; n < uTracks; ++n)
        {
            // Evaluated only when uTracks is above 0, which keeps the modulo from dividing by
            // zero.
            unsigned int const t = (i % uTracks + n) % uTracks;
            if (qAnimMappingNames::AfterLastColon(a_roAnimation.m_vTracks[t].m_sName) == sBone)
            {
                a_rvuTable[i] = t;
                break;
            }
        }
    }
}

void qCSkeletonToAnimMapping::Clear()
{
    m_pSkeleton = qCTResourcePtr<qCSkeleton>();
    m_pAnimation = qCTResourcePtr<qCAnimation>();
    m_vuBoneToTrack.Clear();
}
