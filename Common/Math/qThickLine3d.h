// qCThickLine3d: a polyline whose points each carry a width, so it describes
// a corridor. One width per point, kept beside the point list through every
// edit and every load.
#pragma once

#include "Common/Math/qLine3d.h"

class qCThickLine3d : public qCLine3d
{
public:
    qDECLARE_CLASS(qCThickLine3d, qCLine3d, 30204819)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCTVector<float> m_vfWidth;                         // one per point

    qCThickLine3d() = default;
    qCThickLine3d(qCThickLine3d const&) = default;

    // The points, then the widths; widths that do not match the points are
    // padded with 1 or cut on load.
    bool Serialize(qISerializer& a_roSerializer) override;
    // A plain line's points get widths of 1.
    void CopyFrom(qCLine3d const& a_roOther) override;
    void Clear() override;
    void AddPoint(qCVec3 const& a_v) override;          // width 1
    void InsertPoint(unsigned int a_uIndex, qCVec3 const& a_v) override;   // width 1
    void RemovePoint(unsigned int a_uIndex) override;
    // The width acts as a half extent on every axis; all zero when empty.
    void ComputeBoundingBox(qCBox3& a_rBox) const override;
    // Along the segment; an index past the last segment is taken as the last one.
    float ComputeWidth(qCLine3dPosition const& a_oPosition) const;
};
