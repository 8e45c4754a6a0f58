// Lumel maps of the lightmap baker: the rectangle packer that places charts
// (and, later, lumel maps in lightmaps), barycentric triangles for
// rasterising, and the lumel grid a sub-mesh's charts are rasterised into.
// The packing and rasterising steps are qCLmMesh members, in qLmLumelMap.cpp.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qRect.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qVec3.h"

class qCLmLumel
{
public:
    qCVec3 m_v3Position;
    qCVec3 m_v3Normal;
    bool m_bValid = false;
    qCColor m_oColor;                      // the chart's debug colour once valid
    unsigned int m_uTriangle = 0;          // meaningful once valid
};

class qCLmLumelMap
{
public:
    qCTVector<qCLmLumel> m_vLumels;        // row-major
    int m_iWidth = 0, m_iHeight = 0;

    unsigned int ComputeValidLumelsCount() const;
};

// A packing area. Rectangles are closed boxes [x, x + w] x [y, y + h], so
// packed rectangles keep one empty row or column between them.
class qCLmRegion2i
{
public:
    void SetBounds(qCIntRect const& a_roBounds);          // clears the exclusions
    void ExcludeRect(qCIntRect const& a_roRect) { m_vExcluded.AddParam(a_roRect); }
    // The first free spot right of, then below, an excluded rectangle; (0, 0)
    // in an empty region.
    bool FindPlace(int a_iWidth, int a_iHeight, qCInt2& a_rOut) const;

    qCIntRect m_oBounds;
    qCTVector<qCIntRect> m_vExcluded;
};

class qCBarycentricTriangle
{
public:
    void Set(qCVec3 const* a_pPoints, unsigned int a_uAxis);   // projected onto the axis's plane
    void Set(qCVec2 const* a_pPoints);
    // Not clamped: outside the triangle some are negative.
    void Compute(qCVec2 const& a_p, float& a_rfL0, float& a_rfL1, float& a_rfL2) const;

    qCVec2 m_av2Points[3];
    // Edge components of p1 - p0 and p2 - p0, each divided by the edges' determinant.
    float m_fE1X = 0.0f, m_fE1Y = 0.0f, m_fE2X = 0.0f, m_fE2Y = 0.0f;
};
