// qC3dShapeList: a solid described by placed pieces (boxes, spheres,
// cylinders, triangle meshes) that the list owns: added at the front, freed
// by Clear and by the list's destructor. Also the box and mesh shapes.
#pragma once

#include "Common/Math/qShapes3d.h"
#include "Common/Math/qTriangleMesh.h"

class qCBox3dShape : public qI3dShape
{
public:
    qCBox3 m_oBox;                                      // in the local frame

    qCBox3dShape() : qI3dShape(qCBox3::c_uClassId, qCMatrix4::Identity) {}
    explicit qCBox3dShape(qCBox3 const& a_o) : qI3dShape(qCBox3::c_uClassId, qCMatrix4::Identity), m_oBox(a_o) {}
    qCBox3dShape(qCMatrix4 const& a_m, qCBox3 const& a_o) : qI3dShape(qCBox3::c_uClassId, a_m), m_oBox(a_o) {}
    qCBox3dShape(qCBox3dShape const&) = default;        // not linked into any list

    void ExtendBounding(qCBox3& a_rBox) const override;   // the box of the placed corners
    void Draw3dInfo(qCMatrix4 const& a_mFrame, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
};

class qCMesh3dShape : public qI3dShape
{
public:
    static constexpr uint32_t c_uShapeType = 48514439;
    qSTriangleMesh m_oMesh;                             // owned

    qCMesh3dShape() : qI3dShape(c_uShapeType, qCMatrix4::Identity) {}
    explicit qCMesh3dShape(qSTriangleMesh const& a_o) : qCMesh3dShape(qCMatrix4::Identity, a_o) {}
    explicit qCMesh3dShape(qCMatrix4 const& a_m) : qI3dShape(c_uShapeType, a_m) {}
    qCMesh3dShape(qCMatrix4 const& a_m, qSTriangleMesh const& a_o) : qI3dShape(c_uShapeType, a_m) { m_oMesh.CopyFrom(a_o, false); }
    qCMesh3dShape(qCMesh3dShape const& a_o) : qI3dShape(a_o) { m_oMesh.CopyFrom(a_o.m_oMesh, false); }

    void ExtendBounding(qCBox3& a_rBox) const override;   // the vertices' box, placed
    void Draw3dInfo(qCMatrix4 const& a_mFrame, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
};

class qC3dShapeList : public qCTNodeList<qI3dShape, 0>
{
public:
    qC3dShapeList() = default;
    ~qC3dShapeList() { Clear(); }                       // the list owns its shapes
    qC3dShapeList(qC3dShapeList const&) = delete;
    qC3dShapeList& operator=(qC3dShapeList const&) = delete;

    // Each links the new shape first and answers it for the caller to fill.
    qCBox3dShape* AddBox();
    qCBox3dShape* AddBox(qCBox3 const& a_oBox);
    qCBox3dShape* AddBox(qCMatrix4 const& a_m, qCBox3 const& a_oBox);
    qCSphere3dShape* AddSphere();
    qCCylinder3dShape* AddCylinder();
    qCMesh3dShape* AddMesh(qCMatrix4 const& a_m, qSTriangleMesh const& a_oMesh);
    qCMesh3dShape* AddEmptyMesh();
    void Clear();                                       // unlinks, destroys and frees every shape
    void ExtendBounding(qCBox3& a_rBox) const;          // first to last; untouched when empty

private:
    template <class T, class... A> T* _Add(A const&... a_args);
};
