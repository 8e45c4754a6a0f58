// The mesh's data model: layers, vertex and triangle counts, copies and
// transfers, and the instance sets. Layer lengths follow the vertex count here.
#include "Common/Math/qTriangleMesh.h"

#include "Common/Reflection/qMetaClass.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace
{
// Keeps a mesh's vertex array, triangles and owned layers in step, and manages sets of meshes
// placed by transforms. Vertex growth runs through SetVertexCount, which resizes the layers
// together with the array, so the functions that append go through it. CopyFrom assigns the array
// directly and therefore replaces or resizes the layers afterwards, while TransferFrom swaps
// arrays and layers together. An instance set owns each mesh once and may point to it from many
// instances, so the meshes must outlive those instances.
char const* const s_aszTriangleFormats[] = {"Plain", "SmallestInteger", "MinimumBits"};
// Both tables are indexed by the EType values of their format structs, so entries must stay in
// enum order; the bound of 3 in each GetName is the table length and must change with it.
char const* const s_aszVertexFormats[] = {"Plain", "P3F16_N3F16_T2F16_C4U8", "P3F16_NA16B15_T2F16_C4U8"};

// Vectors relocate as raw bytes, so exchanging two of them moves their blocks
// without copying an element.
template <class V>
void _SwapBytes(V& a_rA, V& a_rB)
{
    // Works only while V holds no pointer into itself. The arguments must be different objects, as
    // memcpy does not allow overlap.
    alignas(V) unsigned char aTemp[sizeof(V)];
    std::memcpy(aTemp, static_cast<void*>(&a_rA), sizeof(V));
    std::memcpy(static_cast<void*>(&a_rA), static_cast<void*>(&a_rB), sizeof(V));
    std::memcpy(static_cast<void*>(&a_rB), aTemp, sizeof(V));
}
} // namespace

char const* qSTriangleMeshTriangleSerializationFormat::GetName(unsigned int a_uIndex)
{
    return a_uIndex < 3 ? s_aszTriangleFormats[a_uIndex] : nullptr;
}

char const* qSTriangleMeshVertexSerializationFormat::GetName(unsigned int a_uIndex)
{
    return a_uIndex < 3 ? s_aszVertexFormats[a_uIndex] : nullptr;
}

qSTriangleMesh::~qSTriangleMesh()
{
    DeleteAllVertexLayers();
}

qSTriangleMesh* qSTriangleMesh::Create()
{
    // Goes through the registered meta-class, so registration must come first; the result is freed
    // with Destroy, not delete.
    return qCTRegisterClass<qSTriangleMesh>::ms_pMetaClass->CreateObjectPtrT<qSTriangleMesh>();
}

void qSTriangleMesh::Destroy(qSTriangleMesh* a_pMesh)
{
    if (a_pMesh)
        a_pMesh->GetMetaClass()->DestroyObject(a_pMesh);
}

void qSTriangleMesh::_AddVertexLayer(qIVertexLayer* a_pLayer)
{
    m_vpVertexLayers.Add() = a_pLayer;
}

qIVertexLayer* qSTriangleMesh::FindVeryexLayer(char const* a_szName)
{
    for (qIVertexLayer* pLayer : m_vpVertexLayers)
        if (pLayer->m_sName == a_szName)
            return pLayer;
    return nullptr;
}

qIVertexLayer const* qSTriangleMesh::FindVeryexLayer(char const* a_szName) const
{
    return const_cast<qSTriangleMesh*>(this)->FindVeryexLayer(a_szName);
}

void qSTriangleMesh::DeleteVertexLayer(qIVertexLayer* a_pLayer)
{
    // Only a layer found in this mesh's list is destroyed; a pointer to another mesh's layer is
    // left alone.
    if (m_vpVertexLayers.FindAndRemove(a_pLayer))
        qIVertexLayer::Destroy(a_pLayer);
}

void qSTriangleMesh::DeleteVertexLayer(char const* a_szName)
{
    DeleteVertexLayer(FindVeryexLayer(a_szName));   // an unknown name finds nothing to delete
}

void qSTriangleMesh::DeleteAllVertexLayers()
{
    for (qIVertexLayer* pLayer : m_vpVertexLayers)
        qIVertexLayer::Destroy(pLayer);
    // Until this Clear the list still holds the destroyed pointers, so nothing may walk it in
    // between.
    m_vpVertexLayers.Clear();
}

void qSTriangleMesh::ClearContent()
{
    m_vTriangles.Clear();
    m_vVertices.Clear();
    DeleteAllVertexLayers();
}

qSVertex* qSTriangleMesh::AddVertices(unsigned int a_uCount)
{
    unsigned int const uFirst = GetNbVertices();
    SetVertexCount(uFirst + a_uCount);
    // Taken after the resize, which can move the block: vertex pointers obtained earlier are
    // stale. With a count of 0 this points one past the last vertex.
    return m_vVertices.GetData() + uFirst;
}

qCTVector<qSVertex>& qSTriangleMesh::SetVertexCount(unsigned int a_uCount)
{
    m_vVertices.SetLength(a_uCount, false);   // new vertices are value-initialised: all zero
    for (qIVertexLayer* pLayer : m_vpVertexLayers)
        pLayer->SetVerticesCount(a_uCount);
    return m_vVertices;
}

qCTVector<qSTriangle>& qSTriangleMesh::SetTriangleCount(unsigned int a_uCount)
{
    m_vTriangles.SetLength(a_uCount, false);
    return m_vTriangles;
}

qSVertex* qSTriangleMesh::AddTriangleAndVertices()
{
    unsigned int const uFirst = GetNbVertices();
    AddVertices(3);
    m_vTriangles.Add().Set(uFirst, uFirst + 1, uFirst + 2);
    return m_vVertices.GetData() + uFirst;
}

qSVertex* qSTriangleMesh::AddTrianglesAndVertices(qCTBuffer<qSVertex const> const& a_aVertices)
{
    unsigned int const uCount = a_aVertices.GetLength();
    if (uCount == 0)
        return nullptr;
    unsigned int const uFirst = GetNbVertices();
    // Through AddVertices, so that the layers keep one element per vertex.
    qSVertex* const pFirst = AddVertices(uCount);
    std::memcpy(static_cast<void*>(pFirst), a_aVertices.GetData(), sizeof(qSVertex) * uCount);
    // Whole triples only: 7 vertices give two triangles, and the seventh is added but used by
    // none.
    for (unsigned int k = 0; k + 3 <= uCount; k += 3)
        m_vTriangles.Add().Set(uFirst + k, uFirst + k + 1, uFirst + k + 2);
    return m_vVertices.GetData() + uFirst;
}

void qSTriangleMesh::CopyVertexByIndex(unsigned int a_uDestination, unsigned int a_uSource)
{
    m_vVertices[a_uDestination] = m_vVertices[a_uSource];
    for (qIVertexLayer* pLayer : m_vpVertexLayers)
        pLayer->CopyElementFrom(a_uDestination, *pLayer, a_uSource, 1);
}

void qSTriangleMesh::CopyVertexByIndex(unsigned int a_uDestination, qSTriangleMesh const& a_roSource,
                                       unsigned int a_uSource)
{
    m_vVertices[a_uDestination] = a_roSource.m_vVertices[a_uSource];
    for (unsigned int i = 0; i < m_vpVertexLayers.GetLength(); ++i)
        m_vpVertexLayers[i]->CopyElementFrom(a_uDestination, *a_roSource.m_vpVertexLayers[i], a_uSource, 1);
}

bool qSTriangleMesh::CompateVertexByIndex(unsigned int a_uA, unsigned int a_uB) const
{
    if (!(m_vVertices[a_uA] == m_vVertices[a_uB]))
        return false;
    for (qIVertexLayer const* pLayer : m_vpVertexLayers)
        if (!pLayer->CompareElementsByIndex(a_uA, a_uB))
            return false;
    return true;
}

void qSTriangleMesh::TransferFrom(qSTriangleMesh& a_roOther)
{
    if (&a_roOther == this)
        return;
    // Emptied first, so the swaps hand empty vectors to the other mesh and this mesh's old layers
    // are destroyed, not passed on. The self test above matters here: clearing would otherwise
    // wipe the content being taken.
    ClearContent();
    m_vsBoneNames.Clear();
    _SwapBytes(m_vVertices, a_roOther.m_vVertices);
    _SwapBytes(m_vTriangles, a_roOther.m_vTriangles);
    _SwapBytes(m_vsBoneNames, a_roOther.m_vsBoneNames);
    _SwapBytes(m_vpVertexLayers, a_roOther.m_vpVertexLayers);
}

void qSTriangleMesh::CopyFrom(qSTriangleMesh const& a_roOther, bool a_bWithoutLayers)
{
    if (&a_roOther == this)
        return;
    m_vVertices = a_roOther.m_vVertices;
    m_vTriangles = a_roOther.m_vTriangles;
    m_vsBoneNames = a_roOther.m_vsBoneNames;
    if (!a_bWithoutLayers)
    {
        // Replacing the whole list keeps the source's layer order, which the two-mesh
        // CopyVertexByIndex matches by position.
        DeleteAllVertexLayers();
        for (qIVertexLayer const* pLayer : a_roOther.m_vpVertexLayers)
            _AddVertexLayer(pLayer->CloneVertexLayer(true));
    }
    else
    {
        // Kept layers follow the copied vertex count.
        for (qIVertexLayer* pLayer : m_vpVertexLayers)
            pLayer->SetVerticesCount(GetNbVertices());
    }
}

void qSTriangleMesh::ComputeVerticesBoundingBox(qCBox3& a_rBox) const
{
    // The box starts inside out, so the first vertex sets both corners. A mesh without vertices
    // leaves it that way, minimum above maximum.
    a_rBox.m_v3Min = qCVec3(FLT_MAX);
    a_rBox.m_v3Max = qCVec3(-FLT_MAX);
    for (qSVertex const& rVertex : m_vVertices)
        a_rBox.Extend(rVertex.m_v3Position);
}

// ------------------------------------------------------------ instances

void qCTriangleMeshInstances::Clear()
{
    for (qSTriangleMesh* pMesh : m_vpMeshes)
        qSTriangleMesh::Destroy(pMesh);
    ClearDontFreeMeshes();
}

void qCTriangleMeshInstances::ClearDontFreeMeshes()
{
    m_vpMeshes.Clear();
    m_vInstances.Clear();
}

void qCTriangleMeshInstances::AddMesh(qSTriangleMesh* a_pMesh, qCMatrix4 const& a_mTransform)
{
    // Entered once however often it is placed: Clear destroys each entry of m_vpMeshes, and a
    // duplicate would be destroyed twice. The set owns the mesh from here on.
    m_vpMeshes.AddCopyIfNotFound(a_pMesh);
    qSInstance& rInstance = m_vInstances.Add();
    rInstance.m_pMesh = a_pMesh;
    rInstance.m_mTransform = a_mTransform;
}

qSTriangleMesh* qCTriangleMeshInstances::AddNewMesh(qCMatrix4 const& a_mTransform)
{
    qSTriangleMesh* const pMesh = qSTriangleMesh::Create();
    AddMesh(pMesh, a_mTransform);
    return pMesh;
}

qSTriangleMesh const* qCTriangleMeshInstances::GetSingle() const
{
    // A const call can still change the set, since GrabSingle adds a mesh placed by the identity
    // when there is none.
    return const_cast<qCTriangleMeshInstances*>(this)->GrabSingle();
}

qSTriangleMesh* qCTriangleMeshInstances::GrabSingle()
{
    if (m_vpMeshes.GetLength() == 0)
        AddNewMesh(qCMatrix4::Identity);
    return m_vpMeshes[0];
}

bool qCTriangleMeshInstances::IsFlattened() const
{
    if (m_vInstances.GetLength() == 0)
        return true;
    // A byte comparison, so a transform that equals the identity by value but holds a -0.0 counts
    // as not flattened.
    return m_vInstances.GetLength() == 1 &&
           std::memcmp(&m_vInstances[0].m_mTransform, &qCMatrix4::Identity, sizeof(qCMatrix4)) == 0;
}

void qCTriangleMeshInstances::FlattenTo(qSTriangleMesh& a_roMesh) const
{
    for (qSInstance const& rInstance : m_vInstances)
        a_roMesh.AddMesh(*rInstance.m_pMesh, rInstance.m_mTransform, false);
}

void qCTriangleMeshInstances::SelfFlatten()
{
    if (IsFlattened())
        return;
    // The merged mesh is finished before Clear, because FlattenTo reads the old meshes that Clear
    // destroys. Pointers to those meshes are invalid afterwards.
    qSTriangleMesh* const pMesh = qSTriangleMesh::Create();
    FlattenTo(*pMesh);
    Clear();
    AddMesh(pMesh, qCMatrix4::Identity);
}

unsigned int qCTriangleMeshInstances::GetTriangleCount() const
{
    // Counted per instance, not per mesh: a mesh of 100 triangles placed twice gives 200.
    unsigned int uCount = 0;
    for (qSInstance const& rInstance : m_vInstances)
        uCount += rInstance.m_pMesh->GetNbTriangles();
    return uCount;
}

unsigned int qCTriangleMeshInstances::GetVertexCount() const
{
    unsigned int uCount = 0;
    for (qSInstance const& rInstance : m_vInstances)
        uCount += rInstance.m_pMesh->GetNbVertices();
    return uCount;
}

void qCTriangleMeshInstances::ComputeBBox(qCBox3& a_rBox) const
{
    // Every unlock of a mesh buffer comes here: TransformPoint and Extend
    // written out, in the same order of operations, with even and odd
    // vertices on their own bounds. The bounds start finite and std::min and
    // std::max keep the bound over a NaN, so the split gives the same box bit
    // for bit.
    qCVec3 vMinA(FLT_MAX), vMaxA(-FLT_MAX), vMinB(FLT_MAX), vMaxB(-FLT_MAX);
    auto const Extend = [](qCVec3& a_rMin, qCVec3& a_rMax, float const (&m)[4][4], qCVec3 const& p) {
        float const x = (p.m_fX * m[0][0] + p.m_fY * m[1][0] + p.m_fZ * m[2][0]) + m[3][0];
        float const y = (p.m_fX * m[0][1] + p.m_fY * m[1][1] + p.m_fZ * m[2][1]) + m[3][1];
        float const z = (p.m_fX * m[0][2] + p.m_fY * m[1][2] + p.m_fZ * m[2][2]) + m[3][2];
        // The running bound goes first because std::min and std::max return their first argument
        // when the comparison fails, as it does with a NaN.
        a_rMin = qCVec3(std::min(a_rMin.m_fX, x), std::min(a_rMin.m_fY, y), std::min(a_rMin.m_fZ, z));
        a_rMax = qCVec3(std::max(a_rMax.m_fX, x), std::max(a_rMax.m_fY, y), std::max(a_rMax.m_fZ, z));
    };
    for (qSInstance const& rInstance : m_vInstances)
    {
        float const(&m)[4][4] = rInstance.m_mTransform.m_af;
        qSVertex const* const pVertices = rInstance.m_pMesh->m_vVertices.GetData();
        unsigned int const uCount = rInstance.m_pMesh->m_vVertices.GetLength();
        unsigned int u = 0;
        // With 5 vertices the pairs are (0, 1) and (2, 3), and vertex 4 is left for the test after
        // the loop. The condition adds to u because uCount - 1 would wrap for an empty mesh.
        for (; u + 1 < uCount; u += 2)
        {
            Extend(vMinA, vMaxA, m, pVertices[u].m_v3Position);
            Extend(vMinB, vMaxB, m, pVertices[u + 1].m_v3Position);
        }
        if (u < uCount)
            Extend(vMinA, vMaxA, m, pVertices[u].m_v3Position);
    }
    // Joins the two halves; with no vertices the box stays inverted, as in
    // ComputeVerticesBoundingBox.
    a_rBox.m_v3Min = qCVec3(std::min(vMinA.m_fX, vMinB.m_fX), std::min(vMinA.m_fY, vMinB.m_fY),
                            std::min(vMinA.m_fZ, vMinB.m_fZ));
    a_rBox.m_v3Max = qCVec3(std::max(vMaxA.m_fX, vMaxB.m_fX), std::max(vMaxA.m_fY, vMaxB.m_fY),
                            std::max(vMaxA.m_fZ, vMaxB.m_fZ));
}
