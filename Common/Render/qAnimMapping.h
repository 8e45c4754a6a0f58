// The binding of a skinned mesh's bone names to the bones of a skeleton, as
// the skinned draw and soft skinning read it.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Resource/qResource.h"

class qCSkeleton;
class qSTriangleMesh;

struct qCMeshToSkeletonMapping
{
    static constexpr unsigned int c_uNone = 0xFFFFFFFFu;

    qCTVector<unsigned int> m_vuMeshToSkeleton;     // per mesh bone name: the skeleton bone, or c_uNone
    qCTVector<unsigned int> m_vuSkeletonToMesh;     // per skeleton bone: the mesh bone, or c_uNone

    // Each mesh bone name, cut after its first ':', is searched among the skin
    // names cut the same way, from bone j mod count round once. False when a
    // mesh bone finds none (the tables hold the matches found).
    bool Bind(qSTriangleMesh const& a_roMesh, qCTResourcePtr<qCSkeleton> const& a_pSkeleton);
    void Clear()
    {
        m_vuMeshToSkeleton.Clear();
        m_vuSkeletonToMesh.Clear();
    }
};
