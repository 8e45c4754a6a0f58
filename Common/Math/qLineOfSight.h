// Line of sight in the ground plane (world X and Z): occluders turn a placed
// 2D edge mesh into segments kept in one quadtree per scene, and two query
// objects ask that tree which segments lie near a point and how far a ray
// goes before one blocks it. Main thread only.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Math/qMatrix2.h"
#include "Common/Math/qQuadTree2.h"

class qC2dEdgeMesh;

struct qCLosSegment
{
    qCVec2 m_v2Start;
    qCVec2 m_v2Dir;                                     // end minus start
};

class qCLineOfSightOccluderNode : public qCBasicQuadTree2Agent
{
public:
    qCVec2 m_v2Start;
    qCVec2 m_v2Dir;

    // The bounding is the box of the two ends (unchanged: not relocated).
    void SetStartEnd(qCVec2 const& a_vStart, qCVec2 const& a_vEnd);
    void SetPosDir(qCVec2 const& a_vStart, qCVec2 const& a_vDir) { SetStartEnd(a_vStart, a_vStart + a_vDir); }
};

// Active agents are occluder nodes; inactive ones the queries' own agents.
class qCLineOfSightOccluderNodeTree : public qCBasicQuadTree2
{
public:
    ~qCLineOfSightOccluderNodeTree() override = default;
};

class qCLineOfSightOccluder
{
public:
    qC2dEdgeMesh const* m_pEdgeMesh = nullptr;          // not owned
    qCMatrix2 m_oMatrix;
    qCLineOfSightOccluderNodeTree* m_pNodeTree = nullptr;
    qCTVector<qCLineOfSightOccluderNode> m_vNodes;      // one per mesh edge, in edge order

    qCLineOfSightOccluder() = default;
    ~qCLineOfSightOccluder() { ClearAllNode(); }
    qCLineOfSightOccluder(qCLineOfSightOccluder const&) = delete;
    qCLineOfSightOccluder& operator=(qCLineOfSightOccluder const&) = delete;

    void Set2dEdgeMesh(qC2dEdgeMesh const& a_roMesh) { m_pEdgeMesh = &a_roMesh; }
    void SetMatrix(qCMatrix2 const& a_oMatrix) { m_oMatrix = a_oMatrix; }
    // Same edge count: the nodes move (relocated only when their box changed);
    // another count: they are rebuilt. An edge naming a missing vertex gives
    // a node that blocks nothing.
    void UpdateOccluder();
    void AddToOccluderNodeTree(qCLineOfSightOccluderNodeTree& a_roTree);
    void RemoveToOccluderNodeTree(qCLineOfSightOccluderNodeTree& a_roTree);   // drops the nodes
    void ClearAllNode();
};

class qCLosSegmentInRangeTraverser
{
public:
    qCVec2 m_v2Center;
    float m_fRadius = 1.0f;
    qCLineOfSightOccluderNodeTree* m_pTree = nullptr;
    qCBasicQuadTree2Traverser m_oTraverser;
    qCBasicQuadTree2Agent m_oQueryAgent;
    qCTVector<qCLosSegment>* m_pOutput = nullptr;       // the current query's
    qCBasicQuadTree2Traverser::tCall m_oAppendCall{this, &qCLosSegmentInRangeTraverser::_Append};

    virtual ~qCLosSegmentInRangeTraverser() = default;
    void Init(qCLineOfSightOccluderNodeTree& a_roTree);
    void Destroy();
    virtual void UpdateAgent();                         // the square of half side radius around the centre
    // Appends the segments whose box meets the square; the vector is not cleared.
    void GetAllSegmentInRange(qCTVector<qCLosSegment>* a_pvOut);

private:
    void _Append(qCBasicQuadTree2Traverser&, qCBasicQuadTree2Agent& a_roAgent);
};

class qCLosRayCastTraverser
{
public:
    qCVec2 m_v2Origin;
    qCVec2 m_v2Dir;                                     // its length is the reach
    float m_fSpreadAngle = 0.0f;                        // radians; above 0: a double cast
    qCLineOfSightOccluderNodeTree* m_pTree = nullptr;
    qCBasicQuadTree2Traverser::tCall m_oSingleCall{this, &qCLosRayCastTraverser::_TestSingle};
    qCBasicQuadTree2Traverser::tCall m_oDoubleCall{this, &qCLosRayCastTraverser::_TestDouble};
    qCBasicQuadTree2Traverser m_oTraverser;
    qCBasicQuadTree2Agent m_oQueryAgent;
    qCVec2 m_v2RayA;                                    // the side rays of the last double cast
    qCVec2 m_v2RayB;
    float m_fTimeOfImpact = 1.0f;                       // fractions of the ray; 1: not blocked
    float m_fTimeOfImpactA = 1.0f;
    float m_fTimeOfImpactB = 1.0f;

    virtual ~qCLosRayCastTraverser() = default;
    void Init(qCLineOfSightOccluderNodeTree& a_roTree);
    void Destroy();
    virtual void UpdateAgent();                         // the box of the central ray
    // Writes where the ray stops and answers whether something blocked it. A
    // double cast stops only as far as the farther of its two side rays.
    bool RayCast(qCVec2& a_rvOut);
    qCVec2 GetLastRayCastClosestRayDir() const { return m_fTimeOfImpactB > m_fTimeOfImpactA ? m_v2RayA : m_v2RayB; }
    qCVec2 GetLastRayCastFurthestRayDir() const { return m_fTimeOfImpactA >= m_fTimeOfImpactB ? m_v2RayA : m_v2RayB; }

    // A floor under every fraction below 1 that ComputeTimeOfImpact can give
    // the ray p + t d against a segment lying in a box whose coordinates all
    // lie within +-M (the tree's root box, fixed for one cast).
    struct qSRayFloor
    {
        unsigned int m_uF = 0;                          // the axis the fraction is computed on (0: x)
        bool m_bNever = false;                          // no step on it: never below 1
        bool m_bMinF = true;                            // the step is positive on it: the box's low side is met first
        bool m_bMinO = true;
        float m_fOriginF = 0.0f;
        float m_fOriginO = 0.0f;
        float m_fInvF = 0.0f;                           // 1/d on that axis and on the other (0 for no step)
        float m_fInvO = 0.0f;
        float m_fWidenF = 0.0f;                         // room for rounding, in coordinates
        float m_fWidenO = 0.0f;

        void Set(qCVec2 const& a_vOrigin, qCVec2 const& a_vDir, float a_fMagnitude);
        // Floors of the four sub-cells (all within +-M), and where the ray
        // leaves each of them unwidened, to walk first those it runs through.
        void Quarters(qCBasicQuadTree2Cell const* a_aSub, float* a_afLow, float* a_afHigh) const;
        float Lower(qCBox2 const& a_oBox) const;        // the same floor for one box
    };

private:
    void _TestSingle(qCBasicQuadTree2Traverser&, qCBasicQuadTree2Agent& a_roAgent);
    void _TestDouble(qCBasicQuadTree2Traverser&, qCBasicQuadTree2Agent& a_roAgent);
    // The same agents as the plain query, nearest cells first, skipping those
    // whose floor is not below the ray's present stop.
    void _CastOwn(qCBasicQuadTree2Cell& a_roCell);
    void _CastSubtree(qCBasicQuadTree2Cell& a_roCell);
    void _TestAgent(qCBasicQuadTree2Agent& a_roAgent);

    qSRayFloor m_oFloorA;                               // the single ray, or the double cast's side rays
    qSRayFloor m_oFloorB;
    qCBox2 m_oRootBox;                                  // the tree's, while a cast walks the cells
    bool m_bDouble = false;
};
