// The binding of a skinned mesh's bone names to the bones of a skeleton, as
// the skinned draw reads it. Building the binding comes with the skeletal
// animation module.
#pragma once

#include "Common/Containers/qVector.h"

struct qCMeshToSkeletonMapping
{
    static constexpr unsigned int c_uNone = 0xFFFFFFFFu;

    qCTVector<unsigned int> m_vuMeshToSkeleton;     // per mesh bone name: the skeleton bone, or c_uNone
};
