// The registration of the triangle mesh and its vertex layers: class ids,
// labels, the two count properties and the 1.1 versions of stored classes.
#include "Common/Math/qMathReflection_local.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClass.h"

qIMPLEMENT_CLASS(qSTriangleMesh);
qIMPLEMENT_CLASS(qIVertexLayer);
qIMPLEMENT_CLASS(qCVec2VertexLayer);
qIMPLEMENT_CLASS(qCVec3VertexLayer);
qIMPLEMENT_CLASS(qCVec4VertexLayer);
qIMPLEMENT_CLASS(qCSkinningVertexLayer);

namespace
{
// Data stored at minor version 0 take the old layer forms.
qCVersion const c_oVersion1_1(0x00010001u);
} // namespace

void qSTriangleMesh::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Triangle Mesh"_qs);
    a_roMetaClass.SetIcon(qIcons::Geometry);
    a_roMetaClass.SetVersion(c_oVersion1_1);
    // Read-only: the counts change through the mesh's operations only.
    _qRegisterAccessorProperty<qSTriangleMesh>(a_roMetaClass, 0, "GetNbVertices"_qs, &qSTriangleMesh::GetNbVertices,
                                               &qCNullClass::NullSetter)
        .SetLabel("Vertex count"_qs);
    _qRegisterAccessorProperty<qSTriangleMesh>(a_roMetaClass, 0, "GetNbTriangles"_qs, &qSTriangleMesh::GetNbTriangles,
                                               &qCNullClass::NullSetter)
        .SetLabel("Triangle count"_qs);
}

void qIVertexLayer::StaticConstructor(qCMetaClass&)
{
}

void qCVec2VertexLayer::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(c_oVersion1_1);
}

void qCVec3VertexLayer::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(c_oVersion1_1);
}

void qCVec4VertexLayer::StaticConstructor(qCMetaClass&)
{
}

void qCSkinningVertexLayer::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(c_oVersion1_1);
}
