// Binding a skinned mesh's bone names to a skeleton's skin names.
#include "Common/Render/qAnimMapping.h"

#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/qSkeleton.h"

namespace qAnimMappingNames
{
// The text after the first ':' (all of it without one).
qCTStr<char> AfterFirstColon(qCTStr<char> const& a_rs)
{
    for (unsigned int u = 0; u < a_rs.GetLength(); ++u)
        if (a_rs.GetAt(u) == ':')
            return a_rs + (u + 1);
    return a_rs;
}
}  // namespace qAnimMappingNames

bool qCMeshToSkeletonMapping::Bind(qSTriangleMesh const& a_roMesh, qCTResourcePtr<qCSkeleton> const& a_pSkeleton)
{
    Clear();
    unsigned int const uNames = a_roMesh.m_vsBoneNames.GetLength();
    unsigned int const uBones = a_pSkeleton.Get() ? a_pSkeleton->GetBoneCount() : 0;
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
            unsigned int const k = (j % uBones + n) % uBones;
            if (qAnimMappingNames::AfterFirstColon(a_pSkeleton->m_vBones[k].m_sSkinName) == sKey)
            {
                m_vuMeshToSkeleton[j] = k;
                m_vuSkeletonToMesh[k] = j;
                bFound = true;
            }
        }
        bAll = bAll && bFound;
    }
    return bAll;
}
