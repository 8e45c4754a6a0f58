// qSTriangleMesh: the engine's CPU indexed triangle mesh (vertices, triangles,
// bone names and owned vertex layers), and qCTriangleMeshInstances, meshes
// placed by transforms. Every operation keeps each layer at one element per
// vertex. Vertex and triangle indices given by callers are trusted.
#pragma once

#include "Common/Containers/qBuffer.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qBox2.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qVertexLayer.h"

class qCLine3d;
class qISerializer;

struct qSTriangle
{
    uint32_t m_auIndices[3] = {0, 0, 0};   // winding order

    void Set(uint32_t a_u0, uint32_t a_u1, uint32_t a_u2)
    {
        m_auIndices[0] = a_u0;
        m_auIndices[1] = a_u1;
        m_auIndices[2] = a_u2;
    }
    bool operator==(qSTriangle const&) const = default;
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
};

// A new vertex is all zero, its colour (0, 0, 0, 0) included.
struct qSVertex
{
    qCVec3 m_v3Position;
    qCVec3 m_v3Normal;
    qCVec2 m_v2TexCoord;
    qCColor m_cColor{0.0f, 0.0f, 0.0f, 0.0f};

    bool operator==(qSVertex const&) const = default;   // the twelve floats
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
};

struct qSTriangleMeshTriangleSerializationFormat
{
    enum EType { Plain = 0, SmallestInteger = 1, MinimumBits = 2 };
    static char const* GetName(unsigned int a_uIndex);   // null past the last
};
struct qSTriangleMeshVertexSerializationFormat
{
    enum EType { Plain = 0, P3F16_N3F16_T2F16_C4U8 = 1, P3F16_NA16B15_T2F16_C4U8 = 2 };
    static char const* GetName(unsigned int a_uIndex);
};

class qSTriangleMesh
{
public:
    qDECLARE_VIRTUAL_CLASS(qSTriangleMesh, qCNullClass, 1941987)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    enum EExtrudeType { eExtrudeTranslate = 0, eExtrudeRadial = 1, eExtrudeFollowPath = 2 };

    qCTVector<qSVertex> m_vVertices;
    qCTVector<qSTriangle> m_vTriangles;
    qCTVector<qCTString<char>> m_vsBoneNames;
    qCTVector<qIVertexLayer*> m_vpVertexLayers;   // owned, in the order added
    uint8_t m_uTriangleSerializationFormat = 0;
    uint8_t m_uVertexSerializationFormat = 0;

    qSTriangleMesh() = default;
    qSTriangleMesh(qSTriangleMesh const&) = delete;
    qSTriangleMesh& operator=(qSTriangleMesh const&) = delete;
    virtual unsigned int GetClassId() const { return c_uClassId; }
    virtual ~qSTriangleMesh();
    // Writes version 3 in the formats the mesh and its layers hold; reads
    // versions 0 to 3. A failed read leaves the mesh empty.
    virtual bool Serialize(qISerializer& a_roSerializer);

    // Created and freed through the meta-class, as layers are.
    static qSTriangleMesh* Create();
    static void Destroy(qSTriangleMesh* a_pMesh);   // null is fine

    void SetTrianglesSerializationFormat(qSTriangleMeshTriangleSerializationFormat::EType a_e) { m_uTriangleSerializationFormat = uint8_t(a_e); }
    void SetVertexSerializationFormat(qSTriangleMeshVertexSerializationFormat::EType a_e) { m_uVertexSerializationFormat = uint8_t(a_e); }

    // ---- layers
    template <class T>
    T* AddVertexLayerT(char const* a_szName)
    {
        T* const pLayer = qIVertexLayer::CreateT<T>();
        pLayer->m_sName = a_szName;
        pLayer->SetVerticesCount(GetNbVertices());
        _AddVertexLayer(pLayer);
        return pLayer;
    }
    // The first layer of that name and exactly class T, or a new one added
    // under the name: a layer of another class under it is left alone.
    template <class T>
    T* FindOrAddVertexLayerT(char const* a_szName)
    {
        if (T* const pFound = qIVertexLayer::FindT<T>(m_vpVertexLayers, a_szName))
            return pFound;
        return AddVertexLayerT<T>(a_szName);
    }
    void _AddVertexLayer(qIVertexLayer* a_pLayer);                 // takes ownership
    qIVertexLayer* FindVeryexLayer(char const* a_szName);          // the first of that name, or null
    qIVertexLayer const* FindVeryexLayer(char const* a_szName) const;
    void DeleteVertexLayer(qIVertexLayer* a_pLayer);
    void DeleteVertexLayer(char const* a_szName);                  // the first of that name, which must exist
    void DeleteAllVertexLayers();
    void ClearContent();                                           // bone names and formats stay

    // ---- vertices and triangles
    unsigned int GetNbVertices() const { return m_vVertices.GetLength(); }
    unsigned int GetNbTriangles() const { return m_vTriangles.GetLength(); }
    qSVertex* AddVertices(unsigned int a_uCount);                 // the first new one; layers grow with zeros
    qCTVector<qSVertex>& SetVertexCount(unsigned int a_uCount);   // layers follow
    qCTVector<qSTriangle>& SetTriangleCount(unsigned int a_uCount);
    qSVertex* AddTriangleAndVertices();
    qSVertex* AddTrianglesAndVertices(qCTBuffer<qSVertex const> const& a_aVertices);   // null when empty
    void CopyVertexByIndex(unsigned int a_uDestination, unsigned int a_uSource);
    // Layers matched by position: both meshes hold the same layer classes in the same order.
    void CopyVertexByIndex(unsigned int a_uDestination, qSTriangleMesh const& a_roSource, unsigned int a_uSource);
    bool CompateVertexByIndex(unsigned int a_uA, unsigned int a_uB) const;
    void TransferFrom(qSTriangleMesh& a_roOther);                  // the other is left empty; formats stay
    void CopyFrom(qSTriangleMesh const& a_roOther, bool a_bWithoutLayers);

    // ---- shape builders (the Build forms empty the mesh first)
    void AddIcosahedron(qCVec3 const& a_vCenter, float a_fRadius, qCColor const& a_cColor);
    void BuildIcosahedron(qCVec3 const& a_vCenter, float a_fRadius, qCColor const& a_cColor);
    void AddSphere(qCVec3 const& a_vCenter, float a_fRadius, unsigned int a_uSegments, unsigned int a_uRings);
    void BuildSphere(qCVec3 const& a_vCenter, float a_fRadius, unsigned int a_uSegments, unsigned int a_uRings);
    void BuildDisk(qCVec3 const& a_vCenter, float a_fRadius, qCVec3 const& a_vNormal, unsigned int a_uSegments);
    void BuildDisk(qCVec3 const& a_vCenter, qCVec3 const& a_vAxisA, qCVec3 const& a_vAxisB, unsigned int a_uSegments);
    void AddBox(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCColor const& a_cColor, bool a_bSized);
    void BuildBox(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCColor const& a_cColor, bool a_bSized);
    void AddCenteredBox(qCVec3 const& a_vSize, qCColor const& a_cColor, bool a_bSized);
    void BuildCenteredBox(qCVec3 const& a_vSize, qCColor const& a_cColor, bool a_bSized);
    qSVertex* AddTube(float a_fRadius, float a_fHalfHeight, unsigned int a_uSegments, qCColor const& a_cColor);
    qSVertex* AddStrip(unsigned int a_uQuads, bool a_bDoubleSided);
    qCTVector<qSVertex>& SetAsStrip(unsigned int a_uQuads, bool a_bDoubleSided);
    static void _FillStripTriangles(qSTriangle* a_pTriangles, unsigned int a_uFirst, unsigned int a_uQuads, bool a_bDoubleSided);
    qSVertex* AddFan(unsigned int a_uCount);
    qSVertex* AddQuads(unsigned int a_uCount);
    qSVertex* AddBackfaceQuads(unsigned int a_uCount);
    qSVertex* Add2dQuadXY(qCVec2 const& a_vCenter, qCVec2 const& a_vHalfSize, float a_fAngle);
    qSVertex* Add2dQuadXY(qCVec2 const& a_vCenter, qCVec2 const& a_vHalfSize, float a_fAngle, qCBox2 const& a_bTexture);
    void SetAllVerticesColor(qCColor const& a_cColor);
    void SetAllVerticesTexCoord(qCVec2 const& a_vUV);
    void CreateExtrusion(qCLine3d const& a_oProfile, qCLine3d const& a_oPath, EExtrudeType a_eType, qCVec3 const& a_vPivot);

    // ---- editing
    unsigned int WeldCoincident();                                 // vertices merged away
    static unsigned int _qWeldCoincident_Sort(qCTVector<qSVertex>& a_rvVertices, qCTVector<qSTriangle>& a_rvTriangles,
                                              qCBox3 const& a_bBounds);   // merges nothing
    static bool _qCompareVerts(qSVertex const& a_a, qSVertex const& a_b);
    unsigned int RemoveEmptyFaces(float a_fMinArea);
    unsigned int RemoveUnusedVertices();                           // layers compacted alike
    void GenerateNormals();
    void ComputeTangentBinormals();
    void ApplyVertexColorLighting(float a_fAmbient, float a_fLight, qCVec3 const& a_vDirection);
    static float PointOnSegment(qCVec3 const& a_p, qCVec3 const& a_a, qCVec3 const& a_b);   // -1 when off
    void SplitEdgesAtPoint(qCVec3 const& a_p);
    void SplitEdge(unsigned int a_uA, unsigned int a_uB, qCVec3 const& a_p);
    void SplitEdge(unsigned int a_uA, unsigned int a_uB, unsigned int a_uMiddle);
    bool ComputeIsMeshFullySplitted() const;
    void SplitVertices();

    // ---- merging
    void AddMesh(qSTriangleMesh const& a_roOther, bool a_bWithoutLayers);
    void AddMesh(qSTriangleMesh const& a_roOther, qCMatrix4 const& a_mTransform, bool a_bWithoutLayers);
    void FastAddMesh(qSTriangleMesh const& a_roOther, qCMatrix4 const& a_mTransform);

    // ---- skinning
    void CheckSkinningIndices() const;
    unsigned int RemoveUnusedBones(bool a_bUnused);
    bool SplitMaxBones(unsigned int a_uMaxBones, qCTVector<qSTriangleMesh*>& a_rvpOut) const;   // new meshes: Destroy them
    void SoftSkin(qCTBuffer<qCVec3 const> const& a_av3Bones, float a_fPower, unsigned int a_uInfluences);

    // ---- queries and casts
    float GetTriangleArea(unsigned int a_uTriangle) const;
    qCVec3 GetRandomPointOnTriangle(unsigned int a_uTriangle) const;
    void ComputeVerticesBoundingBox(qCBox3& a_rBox) const;
    bool RayCast(qCVec3 const& a_vStart, qCVec3 const& a_vEnd, qCVec3& a_rPoint) const;
    bool RayCastFrontFaceCulling(qCVec3 const& a_vStart, qCVec3 const& a_vEnd, qCVec3* a_pPoint) const;
    bool RayCastClosest(qCVec3 const& a_vStart, qCVec3 const& a_vEnd, qCVec3& a_rPoint) const;
    bool RayCastY(qCVec2 const& a_vXZ, qCMatrix4 a_mTransform, bool a_bAll, qCVec3& a_rPoint, qCColor* a_pColor) const;
};

// The classic plane-then-barycentric segment test: 1 hit (r written), 0 miss,
// 2 the segment lies in the plane, -1 degenerate triangle. No upper bound on r.
int intersect_RayTriangle(qCVec3 const& a_vStart, qCVec3 const& a_vEnd, qCVec3 const& a_p0, qCVec3 const& a_p1,
                          qCVec3 const& a_p2, float& a_rfRatio);

class qCTriangleMeshInstances
{
public:
    struct qSInstance
    {
        qSTriangleMesh* m_pMesh = nullptr;
        qCMatrix4 m_mTransform = qCMatrix4::Identity;
    };

    qCTVector<qSTriangleMesh*> m_vpMeshes;   // owned, each once
    qCTVector<qSInstance> m_vInstances;

    qCTriangleMeshInstances() = default;
    qCTriangleMeshInstances(qCTriangleMeshInstances const&) = delete;
    qCTriangleMeshInstances& operator=(qCTriangleMeshInstances const&) = delete;
    ~qCTriangleMeshInstances() { Clear(); }

    // The meshes once each, then each instance's mesh index and transform; a
    // failed read leaves no mesh and no instance.
    bool Serialize(qISerializer& a_roSerializer);
    void Clear();
    void ClearDontFreeMeshes();                                   // the meshes pass to whoever holds them
    void AddMesh(qSTriangleMesh* a_pMesh, qCMatrix4 const& a_mTransform);
    qSTriangleMesh* AddNewMesh(qCMatrix4 const& a_mTransform);
    qSTriangleMesh const* GetSingle() const;
    qSTriangleMesh* GrabSingle();
    bool IsFlattened() const;
    void FlattenTo(qSTriangleMesh& a_roMesh) const;
    void SelfFlatten();
    unsigned int GetTriangleCount() const;
    unsigned int GetVertexCount() const;
    void ComputeBBox(qCBox3& a_rBox) const;
};
