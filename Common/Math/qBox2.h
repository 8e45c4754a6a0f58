// qCBox2: a 2D axis-aligned box, mostly footprints in the XZ plane (x holds
// world X, y holds world Z). The all-zero box counts as not set yet.
#pragma once

#include "Common/Math/qVec2.h"

class qCBox3;

class qCBox2
{
public:
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
    qCVec2 m_v2Min;
    qCVec2 m_v2Max;

    // All four values the most negative float: overlaps nothing, and sinks to
    // quarter 0 wherever it is placed. Fresh quadtree agents start with it.
    static const qCBox2 MinFloat;

    constexpr qCBox2() = default;
    constexpr qCBox2(qCVec2 const& a_vMin, qCVec2 const& a_vMax) : m_v2Min(a_vMin), m_v2Max(a_vMax) {}

    constexpr bool operator==(qCBox2 const&) const = default;

    void SetFromXZ(qCBox3 const& a_b);
    bool EqualsXZ(qCBox3 const& a_b) const;                           // exact
    // The square of half side r around p in XZ: replaces an all-zero box, else extends.
    void SetOrExtend(qCVec3 const& a_p, float a_fRadius);
    bool TriangleIntersects(qCVec2 const& a_a, qCVec2 const& a_b, qCVec2 const& a_c) const;
    // Borders count as inside.
    bool LineIntersects(qCVec2 a_p0, qCVec2 a_p1) const;
};

inline constexpr qCBox2 qCBox2::MinFloat{qCVec2(-3.40282347e+38f, -3.40282347e+38f), qCVec2(-3.40282347e+38f, -3.40282347e+38f)};

// The quarter of a cell split at the centre that wholly holds the box: 0 low x
// and low second axis, 1 low x and high second, 2 high x and low second, 3
// both high; 4 when the box straddles a split line. The second axis is y of a
// 2D box, z of a 3D one. A box touching a line from the low side straddles it;
// one touching it from the high side lies above it.
unsigned int qGetQuadQuater(qCBox2 const& a_b, qCVec2 const& a_vCentre);
unsigned int qGetQuadQuater(qCBox3 const& a_b, qCVec2 const& a_vCentre);
