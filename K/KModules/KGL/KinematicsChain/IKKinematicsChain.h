// Kinematic chains: a few bones of an animated node whose animated rotations
// are overridden after the animation was evaluated. The node keeps its
// chains in a list through the chain's own link.
#pragma once

#include "K/KBasic/KNode.h"
#include "K/KCore/IKBaseClass.h"

class IKTime;

class IKKinematicsChain : public IKSerializable, public CSBaseNode<IKKinematicsChain*>
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 4);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 13; }

    virtual unsigned GetBoneNumInHierarchy(unsigned a_uIndex) const = 0;  // the i-th driven bone's hierarchy index
    virtual void UpdateChain(IKTime* a_pTime) = 0;                         // after the node's animation
};
