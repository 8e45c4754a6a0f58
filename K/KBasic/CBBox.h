// The game engine's axis-aligned box (bounds, culling, detection) and the
// axis-aligned quad. A box is stored max corner first, then min corner; an
// empty box has max at -FLT_MAX and min at +FLT_MAX, so that adding points
// gives their bounds. Tests on the axes run x, then z, then y.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"

struct CMatrix34;
struct CLine;

// 0 and 1: perpendicular to x; 2 and 3: to y; 4 and 5: to z.
enum EAAQuadDirection : uint8_t
{
    eAAQuadXNeg = 0,
    eAAQuadXPos = 1,
    eAAQuadYNeg = 2,
    eAAQuadYPos = 3,
    eAAQuadZNeg = 4,
    eAAQuadZPos = 5,
};

struct CAAQuad
{
    CVector3 m_vCenter;
    CVector2 m_vHalfSize;  // the two in-plane half extents, in axis order
    uint8_t m_ui8Direction = 0;
};

struct CBBox
{
    static constexpr float c_fHuge = 3.4028235e38f;

    CVector3 m_vMax{-c_fHuge, -c_fHuge, -c_fHuge};
    CVector3 m_vMin{c_fHuge, c_fHuge, c_fHuge};

    void AddPoint(float a_fX, float a_fY, float a_fZ);
    void AddPoint(CVector3 const& a_vPoint);
    void AddPoint(CVector3 const* a_pPoints, int a_iCount);
    void Calculate(CVector3 const* a_pPoints, int a_iCount);  // grows; the box is not emptied first
    void AddBSphere(CVector3 const& a_vCenter, float a_fRadius);
    void AddAAQuad(CVector3 const& a_vCenter, CVector2 const& a_vHalfSize, uint8_t a_ui8Direction);  // other directions add nothing
    void AddBBox(CBBox const& a_Box, CMatrix34 const* a_pMatrix = nullptr);  // with a matrix: the transformed box's bounds
    void ComputeAABBox(CBBox const& a_Box, CMatrix34 const& a_Matrix);     // this = bounds of the transformed box

    bool ComputeAABBIntersection(CBBox const& a_Other, CBBox& a_rOut) const;  // touching overlaps
    bool IsInside(CBBox const& a_Box) const;                                    // this lies within a_Box
    void GetNearestFromPoint(CVector3 const& a_vPoint, CVector3& a_rOut) const;
    // The end point lies strictly inside and the origin outside on some axis.
    bool GetLineEntrance(CVector3 const& a_vOrigin, CVector3 const& a_vDirection) const;
    bool GetLineIntersection(CVector3 const& a_vOrigin, CVector3 const& a_vEnd) const;
    bool GetSegmentIntersection(CVector3 const& a_vOrigin, CVector3 const& a_vEnd) const;
    bool GetLineIntersection(CLine const& a_Line) const;
    bool GetLineIntersection(CLine const& a_Line, float a_fRadius) const;  // every bound widened by the radius

    void SetCenterAndExtent(CVector3 const& a_vCenter, CVector3 const& a_vExtent);
    void Scale(float a_fScale);  // about the centre: 1 keeps the box, 0 collapses it
    void Scale(CBBox const& a_Box, float a_fScale);
    void Inflate(float a_fX, float a_fY, float a_fZ);
    // n slabs along axis 0, 1 or 2; writes nothing for n < 1 or another axis.
    void DivideAlong(int a_iAxis, CBBox* a_pOut, int a_iCount) const;
    void DivideOctree(CBBox* a_pOut) const;  // 8 boxes; octant bit 0 upper x, bit 1 upper y, bit 2 upper z
    // Eight corners a_iStride bytes apart: the four of min y (min x min z,
    // max x min z, max x max z, min x max z), then the same four of max y.
    void GetCorners(void* a_pOut, int a_iStride) const;
};
static_assert(sizeof(CBBox) == 24, "a box is six floats, max first");
