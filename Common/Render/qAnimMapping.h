// The binding of a skinned mesh's bone names to the bones of a skeleton, as
// the skinned draw and soft skinning read it, and the binding of a skeleton's
// bones to the tracks of an animation, as sampling reads it.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Resource/qResource.h"

class qCAnimation;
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
    bool Bind(qSTriangleMesh const& a_roMesh, qCSkeleton const& a_roSkeleton);   // a skeleton not held
    void Clear()
    {
        m_vuMeshToSkeleton.Clear();
        m_vuSkeletonToMesh.Clear();
    }

private:
    bool _Bind(qSTriangleMesh const& a_roMesh, qCSkeleton const* a_pSkeleton);
};

struct qCSkeletonToAnimMapping
{
    static constexpr unsigned int c_uNone = 0xFFFFFFFFu;

    qCTVector<unsigned int> m_vuBoneToTrack;        // per skeleton bone: the track, or c_uNone
    qCTResourcePtr<qCAnimation> m_pAnimation;
    qCTResourcePtr<qCSkeleton> m_pSkeleton;

    // Takes both; each bone name, cut after its last ':', is searched among
    // the track names cut the same way, from track i mod count round once.
    bool Bind(qCTResourcePtr<qCAnimation> const& a_pAnimation, qCTResourcePtr<qCSkeleton> const& a_pSkeleton);
    void Clear();
    // The table alone, for one-shot sampling of resources not held.
    static void BindTable(qCAnimation const& a_roAnimation, qCSkeleton const& a_roSkeleton, qCTVector<unsigned int>& a_rvuTable);
};
