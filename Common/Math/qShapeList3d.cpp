// The shape list and its box and mesh shapes.
#include "Common/Math/qShapeList3d.h"

#include "Common/Kernel/qMemory.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"

#include <cfloat>
#include <new>

// Transforming the two extreme corners alone would not bound a turned box, so the placed box is
// computed first and a_rBox then grows by that. The result can be larger than the box itself when
// the frame is rotated.
void qCBox3dShape::ExtendBounding(qCBox3& a_rBox) const
{
    qCBox3 o;
    o.Transform(m_m4Local, m_oBox.m_v3Min, m_oBox.m_v3Max);
    a_rBox.Extend(o);
}

void qCBox3dShape::Draw3dInfo(qCMatrix4 const& a_mFrame, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    // The local matrix acts on a point first and a_mFrame second, although Mul takes them the
    // other way round. Swapping them would turn the piece's offset wrongly under a rotated frame.
    qCMatrix4 m;
    m.Mul(a_mFrame, m_m4Local);
    m_oBox.ImDraw(m, a_roRenderer, a_roInfo.m_oDefaultOptions);
}

void qCMesh3dShape::ExtendBounding(qCBox3& a_rBox) const
{
    // Starts inside out, so that the first vertex sets both the minimum and the maximum.
    qCBox3 oLocal(qCVec3(FLT_MAX), qCVec3(-FLT_MAX));
    for (qSVertex const& r : m_oMesh.m_vVertices)
        oLocal.Extend(r.m_v3Position);
    // A vertex moves the bounds on all axes together, so X alone tells whether there was one.
    // Without this return the huge inverted bounds would go through the matrix and spoil a_rBox.
    if (oLocal.m_v3Min.m_fX > oLocal.m_v3Max.m_fX)
        return;                                         // no vertex: nothing to add
    qCBox3 o;
    o.Transform(m_m4Local, oLocal.m_v3Min, oLocal.m_v3Max);
    a_rBox.Extend(o);
}

void qCMesh3dShape::Draw3dInfo(qCMatrix4 const& a_mFrame, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCMatrix4 m;
    m.Mul(a_mFrame, m_m4Local);
    a_roRenderer.DrawTriangleMesh(m_oMesh, m, a_roInfo.m_oDefaultOptions);
}

// The storage comes from qCBasicAllocator and the shape is built in place, so it must be released
// as Clear does and not with delete. The returned pointer stays owned by the list.
template <class T, class... A>
T* qC3dShapeList::_Add(A const&... a_args)
{
    T* const p = new (qCBasicAllocator::Allocate(sizeof(T), alignof(T))) T(a_args...);
    AddFirst(*p);
    return p;
}

qCBox3dShape* qC3dShapeList::AddBox() { return _Add<qCBox3dShape>(); }
qCBox3dShape* qC3dShapeList::AddBox(qCBox3 const& a_oBox) { return _Add<qCBox3dShape>(a_oBox); }
qCBox3dShape* qC3dShapeList::AddBox(qCMatrix4 const& a_m, qCBox3 const& a_oBox) { return _Add<qCBox3dShape>(a_m, a_oBox); }
qCSphere3dShape* qC3dShapeList::AddSphere() { return _Add<qCSphere3dShape>(); }
qCCylinder3dShape* qC3dShapeList::AddCylinder() { return _Add<qCCylinder3dShape>(); }
qCMesh3dShape* qC3dShapeList::AddMesh(qCMatrix4 const& a_m, qSTriangleMesh const& a_oMesh)
{
    return _Add<qCMesh3dShape>(a_m, a_oMesh);
}
qCMesh3dShape* qC3dShapeList::AddEmptyMesh() { return _Add<qCMesh3dShape>(qCMatrix4::Identity); }

void qC3dShapeList::Clear()
{
    while (GetLength() != 0)
    {
        // Unlinked before it is destroyed, because the list's links are part of the shape.
        qI3dShape* const p = RemoveFirst();
        p->~qI3dShape();
        // Receives the base pointer, so the qI3dShape part has to sit at the very start of each
        // shape for this to be the allocated address.
        qCBasicAllocator::Deallocate(p);
    }
}

// Grows a_rBox and does not reset it. For the bounds of the list alone, pass a box that starts
// inside out.
void qC3dShapeList::ExtendBounding(qCBox3& a_rBox) const
{
    for (qI3dShape* p = GetFirst(); !IsEnd(p); p = p->GetNext())
        p->ExtendBounding(a_rBox);
}
