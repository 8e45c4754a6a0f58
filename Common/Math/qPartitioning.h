// The general space-partitioning interfaces: a partitioning owns agents of
// numbered kinds and hands out traversers that report the agents near a
// query. qCQuadTree2 is the ground-plane implementation.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qColor.h"

class qCBox3;
class qCDebugDrawInfo;
class qCFrustum;
class qCImRenderer;
class qCMatrix4;
class qCSphere;
class qCVec3;

class qIPartitioningAgent
{
public:
    void* m_pUserData = nullptr;
    unsigned int m_uKind = 0;
    qCColor m_cDebugColor{1.0f, 1.0f, 1.0f, 1.0f};

    virtual ~qIPartitioningAgent() = default;
    virtual void UpdateBoundingAlignedBox(qCBox3 const& a_oBox) = 0;
    virtual void UpdateBoundingBox(qCBox3 const& a_oBox, qCMatrix4 const& a_m) = 0;
    virtual void UpdateBoundingSphere(qCVec3 const& a_vCentre, float a_fRadius) = 0;
    virtual void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
};

class qIPartitioningTraverser
{
public:
    typedef void (*tFunction)(qIPartitioningTraverser&, qIPartitioningAgent&);

    qCTVector<unsigned int> m_vuKinds;                  // the kinds to visit; empty: all

    virtual ~qIPartitioningTraverser() = default;
    virtual void TraverseAgentNearbies(tFunction a_pfFunction, qIPartitioningAgent const& a_roQueryAgent, void* a_pUserData) = 0;
    // A traverser that is asked for these overrides them; here they report nothing.
    virtual void TraverseFrustumNearbies(tFunction, qCFrustum const&, void*) {}
    virtual void TraverseSphereNearbies(tFunction, qCSphere const&, void*) {}
};

class qIPartitioning
{
public:
    virtual ~qIPartitioning() = default;
    virtual unsigned int GetAgentCount() const = 0;
    virtual qIPartitioningAgent* CreateAgent(unsigned int a_uKind, qIPartitioningAgent* a_pNear) = 0;
    virtual void DestroyAgent(qIPartitioningAgent& a_roAgent) = 0;
    virtual qIPartitioningTraverser* CreateTraverser() = 0;
    virtual void DestroyTraverser(qIPartitioningTraverser& a_roTraverser) = 0;
    virtual void Update() = 0;
    virtual void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const = 0;
};
