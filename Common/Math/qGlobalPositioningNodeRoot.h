// qCGlobalPositioningNodeRoot: the ground-plane quadtree the positioning nodes
// are filed in, and the traversers that search it. A query files an inactive
// query agent whose box is the query region, walks from its cell and offers
// every overlapping node to the traverser's filters (flags, height, shape,
// user test). Results are appended in walk order, never cleared. Main thread
// only: a query adds and removes an agent in the root.
#pragma once

#include "Common/Math/qExtentUnion.h"
#include "Common/Math/qGlobalPositioningNode.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qTriBool.h"

typedef qCTVector<qCGlobalPositioningNode const*> qCGpnConstPtrVector;
typedef qCTCall1<qCGlobalPositioningNode const&, bool> qCGpnTest;

class qCGlobalPositioningNodeRoot : public qCBasicQuadTree2
{
public:
    qCGlobalPositioningNodeRoot() = default;
    ~qCGlobalPositioningNodeRoot() override = default;

    void AddGpn(qCGlobalPositioningNode& a_roNode);     // boxed as UpdatePosition, activated, filed
    void RemoveGpn(qCGlobalPositioningNode& a_roNode);  // unfiled and deactivated, no signal

    // a_pTest: an optional last filter. Each appends to a_rvOut.
    void GetAllGpn(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest);
    void GetAllGpnAroundPos(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest, qCVec3 const& a_vPos, float a_fRadius,
                            bool a_bIgnoreRadius);
    void GetAllGpnAroundPos(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest, qCVec3 const& a_vPos, float a_fRadiusMin,
                            float a_fRadiusMax, bool a_bIgnoreRadius);
    void GetAllGpnAroundPos(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest, qCVec3 const& a_vPos, float a_fRadiusMin,
                            float a_fRadiusMax, float a_fHeightMin, float a_fHeightMax, bool a_bIgnoreRadius);
    void GetAllGpnInCone(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest, qCVec3 const& a_vApex, qCVec3 const& a_vDirection,
                         float a_fDistanceMin, float a_fDistanceMax, float a_fHalfAngle, bool a_bIgnoreRadius);
    void GetAllGpnInCone(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest, qCVec3 const& a_vApex, qCVec3 const& a_vDirection,
                         float a_fDistanceMin, float a_fDistanceMax, float a_fHalfAngle, float a_fHeightMin, float a_fHeightMax,
                         bool a_bIgnoreRadius);
    void GetAllGpnInLine(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest, qCVec3 const& a_vStart, qCVec3 const& a_vEnd,
                         float a_fWidth, bool a_bIgnoreRadius);
    void GetAllGpnInExtent(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest, qCExtentUnion const& a_oExtent,
                           qCMatrix4 const& a_m, bool a_bIgnoreRadius);
    // a_rfDistance: the limit in, the best distance out (unchanged and a_rpOut untouched when none).
    void GetClosestGpnFromPos(qCGlobalPositioningNode const*& a_rpOut, float& a_rfDistance, qCGpnTest const* a_pTest,
                              qCVec3 const& a_vPos);
    // With the height test; a_rpOut is always written (null when none).
    void GetClosestGpnFromPos(qCGlobalPositioningNode const*& a_rpOut, float& a_rfDistance, qCGpnTest const* a_pTest,
                              qCVec3 const& a_vPos, float a_fHeightMin, float a_fHeightMax);
};

// The query parameters are public fields: write them, then call UpdateAgent.
class qIGpnTraverser
{
public:
    // The traverser's own state.
    uint32_t m_uFlagCount = 0;                          // 0: no flag test
    uint32_t m_uAndValues = 0;
    uint32_t m_uOrValues = 0;
    uint32_t m_uAndMask = 0;
    uint32_t m_uOrMask = 0;
    // The query.
    qCVec3 m_v3Position;
    bool m_bHeightTest = false;
    float m_fHeightMin = -1.0f;                         // of node Y minus query Y, inclusive
    float m_fHeightMax = 1.0f;
    bool m_bIgnoreRadius = false;
    // The traverser's own state.
    qCBasicQuadTree2Traverser::tCall m_oAgentFoundCall;
    qCGlobalPositioningNodeRoot* m_pRoot = nullptr;
    qCBasicQuadTree2Traverser m_oTraverser;
    qCBasicQuadTree2Agent m_oQueryAgent;                // never active, so never offered
    // The query: an optional last filter.
    qCGpnTest m_oUserTest;

    qIGpnTraverser();
    virtual ~qIGpnTraverser();
    qIGpnTraverser(qIGpnTraverser const&) = delete;
    qIGpnTraverser& operator=(qIGpnTraverser const&) = delete;

    virtual void Init(qCGlobalPositioningNodeRoot& a_roRoot);   // files the query agent
    virtual void Destroy();                                     // unfiles it, forgets the root
    virtual void UpdateAgent();                                 // the query region; base: the root box
    virtual void InitTraverse() {}
    virtual void GpnFound(qCGlobalPositioningNode& a_roNode) = 0;

    void SetDefaultAgentBounding();
    void Traverse();                                    // InitTraverse, then the walk
    bool TestFlag(qCGlobalPositioningNode const& a_roNode) const;
    bool TestHeight(qCGlobalPositioningNode const& a_roNode) const;
    bool TestUserCall(qCGlobalPositioningNode const& a_roNode) const;
    // Bit i from element i: True and False set the mask bit and the value, Default leaves the bit out.
    void SetOrFlags(qCTVector<qCTriBool> const& a_vFlags);
    void SetAndFlags(qCTVector<qCTriBool> const& a_vFlags);

private:
    void _AgentFound(qCBasicQuadTree2Traverser& a_roTraverser, qCBasicQuadTree2Agent& a_roAgent);

    // The flag count is the longer list: an empty list set after the other
    // must not switch the other's test off.
    uint32_t m_uOrFlagCount = 0;
    uint32_t m_uAndFlagCount = 0;
    bool m_bForming = false;                            // in Init, before the query agent is filed
};

// Collects every node that passes.
class qCGpnTraverser : public qIGpnTraverser
{
public:
    qCGpnConstPtrVector* m_pvResult = nullptr;

    void GpnFound(qCGlobalPositioningNode& a_roNode) override;   // flags, height, user test
    void GetAllGpn(qCGpnConstPtrVector& a_rvOut);
    void AddToResult(qCGlobalPositioningNode const& a_roNode) { m_pvResult->Add() = &a_roNode; }
};

// Keeps one node; this plain form tests no flags and the last offered wins.
class qCBestGpnTraverser : public qIGpnTraverser
{
public:
    qCGlobalPositioningNode const* m_pBest = nullptr;

    void GpnFound(qCGlobalPositioningNode& a_roNode) override;
    qCGlobalPositioningNode const* GetBestGpn();
};

class qCGpnAroundPosTraverser : public qCGpnTraverser
{
public:
    float m_fRadiusMin = 0.0f;                          // above 0: a ring, valid positions only
    float m_fRadiusMax = 0.0f;

    void UpdateAgent() override;
    void GpnFound(qCGlobalPositioningNode& a_roNode) override;
};

class qCGpnInConeTraverser : public qCGpnTraverser
{
public:
    qCVec3 m_v3Direction{0.0f, 0.0f, 1.0f};
    float m_fHalfAngle = 0.0f;
    float m_fDistanceMin = 0.0f;
    float m_fDistanceMax = 0.0f;

    void UpdateAgent() override;
    void GpnFound(qCGlobalPositioningNode& a_roNode) override;
};

class qCGpnInLineTraverser : public qCGpnTraverser
{
public:
    qCVec3 m_v3End;
    float m_fWidth = 0.0f;                              // the whole width

    void UpdateAgent() override;
    void GpnFound(qCGlobalPositioningNode& a_roNode) override;
};

class qCGpnInExtentTraverser : public qCGpnTraverser
{
public:
    qCExtentUnion m_oExtent;
    qCMatrix4 m_m4Matrix;

    void UpdateAgent() override;
    void GpnFound(qCGlobalPositioningNode& a_roNode) override;
};

// The nearest node whose circle edge is strictly closer than the best so far.
class qCClosestGpnTraverser : public qCBestGpnTraverser
{
public:
    float m_fDistanceMax = 0.0f;
    float m_fBestDistance = 0.0f;

    void UpdateAgent() override;
    void InitTraverse() override;
    void GpnFound(qCGlobalPositioningNode& a_roNode) override;
};

// The node best placed ahead along a direction, scored on distance and angle.
class qCBestFacingGpnTraverser : public qCBestGpnTraverser
{
public:
    qCVec3 m_v3Direction{0.0f, 0.0f, 1.0f};
    float m_fDistanceMax = 0.0f;
    float m_fAngleMax = 0.0f;
    float m_fDistanceWeight = 1.0f;
    float m_fAngleWeight = 1.0f;
    float m_fBestScore = 0.0f;

    void UpdateAgent() override;
    void InitTraverse() override;
    void GpnFound(qCGlobalPositioningNode& a_roNode) override;
};
