// The 3D shape family (a listed kind word and placement around one primitive)
// with its sphere and cylinder members, and qCOExtentUnion: an extent union
// placed by its own matrix, answering bounds, random points and penetration
// in world space.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Math/qExtentUnion.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qShapes.h"

class qCDebugDrawInfo;
class qCImRenderer;
class qCOBox3;
class qCRandom;

class qI3dShape : public qCTNodeListNode<qI3dShape, 0>
{
public:
    uint32_t m_uShapeType = 0;                          // the wrapped primitive's class id
    qCMatrix4 m_m4Local = qCMatrix4::Identity;

    qI3dShape() = default;
    qI3dShape(uint32_t a_uType, qCMatrix4 const& a_m) : m_uShapeType(a_uType), m_m4Local(a_m) {}
    qI3dShape(qI3dShape const&) = default;              // the links start empty
    virtual ~qI3dShape() = default;
    virtual void ExtendBounding(qCBox3& a_rBox) const = 0;
    // Drawn with parent x placement, the placement applied first.
    virtual void Draw3dInfo(qCMatrix4 const&, qCImRenderer const&, qCDebugDrawInfo const&) const {}
};

class qCSphere3dShape : public qI3dShape
{
public:
    qCSphere m_oSphere;

    qCSphere3dShape() : qI3dShape(qCSphere::c_uClassId, qCMatrix4::Identity) {}
    explicit qCSphere3dShape(qCSphere const& a_o) : qI3dShape(qCSphere::c_uClassId, qCMatrix4::Identity), m_oSphere(a_o) {}
    qCSphere3dShape(qCMatrix4 const& a_m, qCSphere const& a_o) : qI3dShape(qCSphere::c_uClassId, a_m), m_oSphere(a_o) {}
    qCSphere3dShape(qCSphere3dShape const&) = default;

    // The placed centre +/- the radius: an orthonormal placement is expected,
    // scale does not reach the radius.
    void ExtendBounding(qCBox3& a_rBox) const override;
    void Draw3dInfo(qCMatrix4 const& a_mParent, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
};

class qCCylinder3dShape : public qI3dShape
{
public:
    qCCylinder m_oCylinder;

    qCCylinder3dShape() : qI3dShape(qCCylinder::c_uClassId, qCMatrix4::Identity) {}
    explicit qCCylinder3dShape(qCCylinder const& a_o) : qI3dShape(qCCylinder::c_uClassId, qCMatrix4::Identity), m_oCylinder(a_o) {}
    qCCylinder3dShape(qCMatrix4 const& a_m, qCCylinder const& a_o) : qI3dShape(qCCylinder::c_uClassId, a_m), m_oCylinder(a_o) {}
    qCCylinder3dShape(qCCylinder3dShape const&) = default;

    void ExtendBounding(qCBox3& a_rBox) const override;
    void Draw3dInfo(qCMatrix4 const& a_mParent, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
};

class qCOExtentUnion
{
public:
    qDECLARE_CLASS(qCOExtentUnion, qCNullClass, 8430)

    qCExtentUnion m_oExtent;
    qCMatrix4 m_m4Placement = qCMatrix4::Identity;

    qCOExtentUnion() = default;
    qCOExtentUnion(qCOExtentUnion const&) = default;
    qCOExtentUnion(qCExtentUnion const& a_oExtent, qCMatrix4 const& a_m) : m_oExtent(a_oExtent), m_m4Placement(a_m) {}

    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);   // the extent, then the placement
    // Extends the box's local box (not reset first) and takes the placement as its frame.
    void ComputeBounding(qCOBox3& a_roBox) const;
    // A cone draws no point: it answers the placement's translation.
    void ComputeRandomPoint(qCVec3& a_rOut, qCRandom& a_roRandom) const;
    float ComputePenetrationAndNormalOrthonormal(qCVec3 const& a_p, qCVec3& a_rNormal) const;   // unit normal
    float ComputePenetrationAndNormalOrthogonal(qCVec3 const& a_p, qCVec3& a_rNormal) const;    // normal as transformed
};
